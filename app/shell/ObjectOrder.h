#pragma once
// The order commands of the active level: earlier in a level's list is drawn
// first and lies behind, so moving an object through the list moves it
// through the drawing's layers.
namespace rz {

class TRorazodCustomList;
class TRorazodObjectList;

enum class OrderCommand { BringForward, SendBackward, BringToFront, SendToBack };

// Moves every selected object of `level` (objects of other levels are
// passed over). BringForward and SendBackward move each selected object one
// place past its unselected neighbour, so that selected objects never pass
// one another; BringToFront takes the selection in selection order,
// SendToBack from the last to the first, so that both keep the selection's
// order among itself. False when nothing moved.
bool ApplyOrderCommand(TRorazodObjectList& level, const TRorazodCustomList& selection, OrderCommand cmd);

} // namespace rz
