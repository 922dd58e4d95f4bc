#pragma once
// Where a window of the program's own opens: wholly inside what the screen
// of the window it belongs to offers (no part under a panel or past an
// edge), so that no title bar or button is out of reach.
class QWidget;
class QRect;

namespace rz {

enum class ScreenPlace {
    // Over the middle of its owner.
    Centre,
    // Beside its owner's right edge, or just inside it where the screen
    // ends there.
    Beside,
};

// Sizes and moves the top-level `window` as `where` says; without an owner
// the window's own screen counts.
void PlaceOnOwnersScreen(QWidget& window, const QWidget* owner, ScreenPlace where);

// The top-left for a frame of `frame` size inside `room` as `where` says
// about `owner` (the owner's frame; an invalid one stands for the room).
QRect PlacedFrame(const QRect& room, const QRect& owner, const QRect& frame, ScreenPlace where);

} // namespace rz
