#pragma once
// How a data item's number depends on the project's XOPT and COPT. The
// component table (library/components.txt) marks the items by their names:
// an inductance carries XOPT (mH, or Ohm at the frequency XOPT when it is
// above 0), a capacitance COPT (µF, or µS at the frequency COPT); the
// parameter form of a line carries ZA and ZB, its inductance and
// capacitance where the line's form item is 0 (else a surge impedance and a
// travel time). Support files of older programs carry XOPT and COPT in the
// unit instead. Every reader of a number by its unit asks here.
#include <string_view>

namespace common {

enum class ItemScale {
    None,
    Xopt,
    Copt,
    // By XOPT or COPT only in the line's parameter form.
    XoptInLineForm,
    CoptInLineForm,
};

inline ItemScale ItemScaleOf(std::string_view name, std::string_view unit = {})
{
    const auto has = [&](std::string_view mark) {
        return name.find(mark) != std::string_view::npos || unit.find(mark) != std::string_view::npos;
    };
    if (has("XOPT"))
        return ItemScale::Xopt;
    if (has("COPT"))
        return ItemScale::Copt;
    if (has("ZA"))
        return ItemScale::XoptInLineForm;
    if (has("ZB"))
        return ItemScale::CoptInLineForm;
    return ItemScale::None;
}

} // namespace common
