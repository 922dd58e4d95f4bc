#pragma once
// The cards of the rotating machines: the synchronous machines of type 59
// and of type 58/59 with shaft masses, and the type-56 induction machine.
#include "deck/ZodFile.h"

namespace rz {

// Writes the cards of the deck writer's current component (kinds 7, 36 and
// 51) into `machine`; the family follows from the support name.
void WriteMachineCards(TZodFile& z, TCardStream& machine, TCardStream& source, TCardStream& volt,
                       TCardStream& curr);

} // namespace rz

namespace rz {

// Writes the shaft of the current multimass component: its masses, springs
// and dampings as branch cards of the electrical analogue, the measuring
// switches and, with automatic initialisation, the torque source.
void WriteMultiMass(TZodFile& z, TCardStream& branch, TCardStream& source, TCardStream& sw);

} // namespace rz
