#pragma once
// The help context number of a window, dialog or part of one, kept on the
// object itself so that F1 can find the topic of whatever has the focus.
class QObject;

namespace rz {

void SetHelpContext(QObject& object, int context);
// The object's own number; 0 when it has none.
int HelpContextOf(const QObject& object);
// A Help button that has no services of its own at hand: the program's F1
// is sent to the object, which opens the topic F1 there would open.
void AskHelp(QObject& from);

} // namespace rz
