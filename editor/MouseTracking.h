#pragma once
// The tracking operations of mouse editing; each returns null when it has
// nothing to do (for instance an empty selection to move).
#include "editor/MouseEditing.h"

#include <memory>

namespace rz {

std::unique_ptr<MouseTracker> DragSelection(MouseEditor& ed, QPoint start);
std::unique_ptr<MouseTracker> DragHandle(MouseEditor& ed, QPoint start, TRorazodObject* obj, int handle);
std::unique_ptr<MouseTracker> DragIconScale(MouseEditor& ed, QPoint start);
std::unique_ptr<MouseTracker> DragLabel(MouseEditor& ed, QPoint start, TRorazodObject* obj, int index);
std::unique_ptr<MouseTracker> TrackSelectRect(MouseEditor& ed, QPoint start, bool autoScroll);
std::unique_ptr<MouseTracker> TrackSelectPolygon(MouseEditor& ed, bool autoScroll);
// Swallows the pointer until no button is down, leaving the mouse and
// keyboard to the pop-up menu the press opened.
std::unique_ptr<MouseTracker> WaitButtonsUp();

// Pen of every rubber band: lime in not-xor.
void FeedbackPen(TGrafix& g);

} // namespace rz
