#pragma once
// The fitting-parameter tables of the fitted line models (JMarti, Noda,
// Semlyen, ULM): per entry its name, default text, kind and range, as the
// Model page's fitting grid shows and checks them.
#include "linecable/dialogs/LccFormRules.h"

#include <QString>

#include <span>

namespace rz {

// Kind 0: a whole number, min <= value <= max; kind 1: a real number,
// min <= value <= max; kind 2: a real number, min < value <= max.
struct TFitDef {
    const char* Name;
    const char* Default;
    int32_t Kind;
    double Min;
    double Max;
};

// The table of a fitted model type; empty for Bergeron and PI.
std::span<const TFitDef> FittingDefs(TLccModelType m);

// Whether a value read for the entry lies in its range (NaN never does).
bool FittingValueInRange(const TFitDef& d, double v);

// The range as the out-of-range message states it, e.g. "0 <= Idebug <= 4".
QString FittingRangeText(const TFitDef& d);

} // namespace rz
