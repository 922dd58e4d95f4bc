#pragma once
// The device over a stream held in pieces lives with the stream's field
// readers, which take their bytes straight from its pieces.
#include "services/ChunkedDevice.h"
