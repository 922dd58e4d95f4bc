#pragma once
// The gate of the line model a component holds from before: read with its
// project, copied with it, or made in an earlier run. It passes what a model
// just made passes before the deck or a run takes it: the text of an engine
// or internal model the punch file's gate, a universal line model its fitted
// functions' checks and a text that is that model's own.
#include "linecable/model/LCCComponent.h"

#include <QString>

namespace rz {

// Why the model `lcc` holds may not be used, in the user's words (what is
// wrong and where); empty when it passes.
QString HeldModelFault(const TRorazodLCC& lcc);

} // namespace rz
