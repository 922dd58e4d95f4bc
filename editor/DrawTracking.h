#pragma once
// Drawing a new wire, 3-phase line or shape: a rubber figure follows the
// pointer from the start point until a click; a left click makes the object
// between the two points, a right click or Escape makes nothing.
#include "editor/MouseEditing.h"

#include <functional>
#include <memory>

namespace rz {

// Makes the object of `tool` (0 wire or 3-phase line, 1 to 4 the shapes)
// between start and end (snapped to 10); true when a new wire opened its
// dialog, which leaves the mode as it is.
using DrawToolAction = std::function<bool(int tool, QPoint start, QPoint end, int width)>;

// `width`: the phase count of a wire, also the rubber pen's width (at most 3).
std::unique_ptr<MouseTracker> TrackDrawTool(MouseEditor& ed, int tool, QPoint start, int width, DrawToolAction make);

} // namespace rz
