#pragma once
// The control-system section of a deck: the section request, the stand-alone
// or hybrid card, one block of cards per control component in the circuit's
// ordered walk, the user cards placed in the section, and at the end the
// output requests and the initial values of the section's variables.
#include "deck/ZodFile.h"

namespace rz {

// Writes the section into f. autoPath is the project's setting, used for
// the characteristic files that a point-by-point device includes.
void WriteTacs(TZodFile& z, TCardStream& f, bool autoPath);

} // namespace rz
