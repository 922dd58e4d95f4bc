#pragma once
// The reference dialog's view of the program's line/cable component.
#include "dialogs/network/NetworkServices.h"

namespace rz {

// Gives an LccView for every line/cable component (kinds 37 and 53) and null
// for any other component. It holds nothing: one serves every circuit.
const LccLink& LineCableComponentLink();

} // namespace rz
