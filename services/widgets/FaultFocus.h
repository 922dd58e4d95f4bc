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

// The same for a control the form finds itself, where a name would not
// tell it (edits of one name, one per end, or the control of a data item):
// false, with nothing changed, when `control` is null.
bool FocusDataFault(QWidget& form, QWidget* control, const TDataFault& fault);

} // namespace rz
