#pragma once
// The cards of the linear branch components: R, L and C alone or combined,
// per phase or as three-phase groups, TACS-controlled elements, loads given
// by their power, the CIGRE loads, reference branches, the n-diode's
// resistor and snubber, the three-phase bus's load and the type-94 element.
#include "deck/ZodFile.h"

namespace rz {

// The cards of the writer's current component into `cards` (the branch or
// the frequency-dependent section file) and its initial conditions into
// `curr` and `volt`.
void WriteBranchCards(TZodFile& z, TCardStream& cards, TCardStream& curr, TCardStream& volt);

} // namespace rz
