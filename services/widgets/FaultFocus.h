#pragma once
// A dialog that refuses a value puts the user on the control that holds it,
// whichever gate found the fault: the control is looked up by the name the
// fault gives, so every dialog does it the same way.
#include "common/DataFault.h"

class QWidget;

namespace rz {

// The control of `form` whose object name is the fault's Control: its tab
// or stacked page brought forward, the focus given to it, an edit's text
// selected, a grid's current cell the fault's (a grid counts its headings
// as row and column 0, whether they are cells or the table's own header).
// False, with nothing changed, when the form holds no such control.
bool FocusDataFault(QWidget& form, const TDataFault& fault);

} // namespace rz
