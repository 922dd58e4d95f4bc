#pragma once
// A number edit with its up-down arrows attached: the edit keeps the text
// the dialog reads and checks, the spin box beside it shows only its two
// arrows, so the pair looks and works as one box.
#include <QWidget>

class QLineEdit;
class QSpinBox;

namespace rz {

// Takes `arrows` down to its arrow buttons and lays `edit` and `arrows` side
// by side without a gap in a widget of its own, which it returns (parented
// to `parent`) for the caller's layout.
QWidget* AttachUpDown(QLineEdit* edit, QSpinBox* arrows, QWidget* parent = nullptr);

} // namespace rz
