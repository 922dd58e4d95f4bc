#pragma once
// The pictures of a document that is drawn: decoded as images, turned by the
// drawing context and measured again. The circuit window hands this to its
// document; a document read only to be saved or run has none.
#include "editor/CircuitDocument.h"

namespace rz {

const PictureTurning& DrawnPictureTurning();

} // namespace rz
