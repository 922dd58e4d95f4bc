/*
 * Keeps a window wholly inside the usable part of a screen. The window is first shrunk to what
 * fits together with its frame; then a plain rectangle calculation places the frame by its owner
 * and pulls it back inside the room. The sizing has to come first, as the placing works with the
 * final frame size.
 */
#include "editor/gui/ScreenPlace.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace rz {

QRect PlacedFrame(const QRect& room, const QRect& owner, const QRect& frame, ScreenPlace where)
{
    const QRect over = owner.isValid() ? owner : room;
    QRect out(QPoint(0, 0), frame.size().boundedTo(room.size()));
    if (where == ScreenPlace::Beside) {
        out.moveTopLeft(QPoint(over.right() + 1, over.top()));
        // No room right of the owner: inside its right edge.
        if (out.right() > room.right())
            out.moveRight(std::min(over.right(), room.right()));
    } else {
        out.moveCenter(over.center());
    }
    // QRect::right() is left + width - 1, hence the + 1: in a room from 0 to 1919 a frame 800 wide
    // starts at 1120 at most.
    out.moveLeft(std::clamp(out.left(), room.left(), std::max(room.left(), room.right() - out.width() + 1)));
    out.moveTop(std::clamp(out.top(), room.top(), std::max(room.top(), room.bottom() - out.height() + 1)));
    return out;
}

void PlaceOnOwnersScreen(QWidget& window, const QWidget* owner, ScreenPlace where)
{
    const QWidget* top = owner ? owner->window() : nullptr;
    QScreen* screen = top ? top->screen() : window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // Before a window manager has framed the window its frame is unknown:
    // room for a title bar and borders is kept.
    QSize extra = window.frameGeometry().size() - window.size();
    if (extra.width() <= 0 && extra.height() <= 0)
        extra = QSize(16, 40);
    const QSize most = (room.size() - extra).expandedTo(QSize(1, 1));
    if (window.width() > most.width() || window.height() > most.height())
        window.resize(window.size().boundedTo(most));
    const QRect frame(QPoint(0, 0), window.size() + extra);
    const QRect placed = PlacedFrame(room, top ? top->frameGeometry() : QRect(), frame, where);
    // For a top-level window move() sets the corner of the frame, which is what was placed.
    window.move(placed.topLeft());
}

} // namespace rz
