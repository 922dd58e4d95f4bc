#pragma once
// The model an engine run punches for a BCTRAN transformer, read back and
// held to what the program asks of a model it makes itself: a coupled
// branch of one conductor per winding phase, each conductor between the
// transformer's own terminals of that winding phase, every value a number,
// the resistance matrix dissipating and the inductance (or inverse
// inductance) matrix storing energy, never giving any.
//
// The cards read: lines starting with "C" are comments, "$VINTAGE, 1" and
// "$VINTAGE, 0" switch between the high-precision and the normal field
// widths, other "$" lines and "USE RL" are taken as they come, "USE AR"
// says the matrix is the inverse inductance [A]. A branch card carries in
// columns 1-2 its number (or blanks) and in columns 3-8 and 9-14 the
// conductor's start and end node; it begins row k of the lower triangle,
// which holds k pairs (R, then L or A). A pair takes columns 27-42 and
// 43-58 under "$VINTAGE, 1"; otherwise a card holds up to three pairs in
// columns 27-32/33-44, 45-50/51-62 and 63-68/69-80. Cards blank in columns
// 1-26 continue the row.
#include "common/DataFault.h"
#include "transformers/TransformerRecords.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rz::transformers {

struct TBctranPunchModel {
    int Order = 0;
    bool Inverse = false;            // [A] rather than [L]
    std::vector<double> R, X;        // Order × Order, symmetric, row by row
    std::vector<std::pair<std::string, std::string>> Terminals; // start and end of each conductor
};

// Reads the branch of a punch text. Throws std::runtime_error with the
// line number for a card it cannot read.
TBctranPunchModel ReadBctranPunch(std::string_view text);

// What makes the punch text `text` no model of the transformer whose
// winding phases run between the terminals `terminals` (start and end
// names, trimmed, one pair per winding phase, in any order), or
// nothing: no branch card at all (a punch of comments, a failed run), a
// card that cannot be read, a conductor count or terminals not the
// transformer's, a value that is no number, a negative self value, a
// matrix of negative energy.
TDataFault BctranPunchFault(std::string_view text, const std::vector<std::pair<std::string, std::string>>& terminals);

} // namespace rz::transformers
