#pragma once
// The checks the BCTRAN and hybrid transformers' data pass before a model
// is made of them, on every road: their dialogs (Run and OK), the engine's
// data case, the built-in solver and the console tools. A refusal names the
// field as the dialog labels it, the winding or winding pair, and the value,
// and carries the control's name so that the dialog can put the user on it.
#include "transformers/TransformerRecords.h"

#include <optional>
#include <string>

namespace rz::transformers {

struct TTransformerFault {
    std::string Control; // the dialog's control ("eFreq", "sgShortPos", ...)
    // A grid's cell, its headings in row and column 0 (the pair or winding
    // counted from 1); 0 and 0 for an edit.
    int Col = 0, Row = 0;
    double Value = 0;
    std::string Message;
};

// The first fault of a BCTRAN transformer's test data, or none: a test
// frequency, voltage or power not above 0; an autotransformer whose
// secondary voltage is not below its primary's; a short-circuit test whose
// impedance or power is not above 0 or whose losses are negative; a given
// winding resistance below 0; an open-circuit test whose current or losses
// are negative or whose losses exceed the power its current draws.
std::optional<TTransformerFault> CheckBctranData(const TBctranData& d);

// The same for a hybrid transformer's record, before its model is built:
// frequency, ratings, the autotransformer's voltages and, where the model
// takes them, the short-circuit tests and typical reactances.
std::optional<TTransformerFault> CheckXfmrRecord(const tXFMR& rec);

} // namespace rz::transformers
