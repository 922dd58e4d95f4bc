#pragma once
// Circuits for the source, probe, line and switch dialogs' tests: the
// dialogs' logic run on copies through the circuit's component editors, and
// a line/cable component stand-in that keeps its fields beside the circuit.
#include "dialogs/network/NetworkServices.h"
#include "model/CompEditors.h"
#include "tests/dialogs/compdata/CompDataFixture.h"

#include <map>

namespace networktest {

// Opens `comp`'s dialog `d` with `logic`; `script` acts in the open dialog
// and returns whether it closes with OK.
template <class Logic>
bool EditWith(compdatatest::Circuit& c, rz::TRorazodComp& comp, rz::CompDialog d, Logic& logic,
              const std::function<bool(Logic&)>& script);

struct LccState {
    bool Template = false, Embed = false, Internal = false, Freq = false, Rho = false, LengthInIcon = false,
         Regenerate = false;
    QString UseAs, Unit = QStringLiteral("km"), LineData;
};

// The line/cable side of kinds 37 and 53, kept per component.
class FakeLcc : public rz::LccLink {
public:
    std::unique_ptr<rz::LccView> Of(rz::TRorazodComp& comp) const override;
    LccState& State(const rz::TRorazodComp* c) const { return states_[c]; }
    // As the component's Assign will: the copy's fields go to the original.
    void CopyState(const rz::TRorazodComp* from, const rz::TRorazodComp* to) const { states_[to] = states_[from]; }

private:
    mutable std::map<const rz::TRorazodComp*, LccState> states_;
};

} // namespace networktest

#include "tests/dialogs/sources_lines/NetworkFixture.inl"
