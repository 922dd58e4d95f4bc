#pragma once
class QComboBox;

namespace rz {

// Widens the drop-down list of a combo box whose items are wider than the box
// itself (8 pixels beside the widest text, plus a scroll bar when the list
// scrolls); the box keeps its own width.
void FitComboDropDownWidth(QComboBox* combo);

} // namespace rz
