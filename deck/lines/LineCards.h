#pragma once
// The branch cards of the line components: coupled pi sections, coupled R-L
// groups, constant-parameter distributed lines and the three-phase line of
// the one-line view with its CTs and fault.
#include "deck/ZodFile.h"

namespace rz {

// The cards of the writer's current component into the branch file.
void WriteLineCards(TZodFile& z, TCardStream& branch);

} // namespace rz
