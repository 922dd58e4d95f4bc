/*
 * Copies a text object's settings into editable fields and back; the object stays unchanged until
 * Accept, so dropping the form cancels the edit.
 */
#include "dialogs/objects/TextFormLogic.h"

namespace rz {

TextFormLogic::TextFormLogic(TRorazodText& text)
    : Font(text.TextFont), BackColor(text.BckCol), FrameColor(text.FrmCol), Pl4Comment(text.PL4Comment), text_(text)
{
    text.HiddenToControls(HideChecked, HideName);
}

void TextFormLogic::Accept()
{
    text_.TextFont = Font;
    text_.BckCol = BackColor;
    text_.FrmCol = FrameColor;
    text_.PL4Comment = Pl4Comment;
    text_.HiddenFromControls(HideChecked, HideName);
}

} // namespace rz
