/*
 * Lends a Latin-1 byte text to the modal text editor as Unicode and takes text and name back only
 * after Done.
 */
#include "app/gui/MemoStrings.h"

#include "app/gui/MemoEditorForm.h"

namespace rz {

bool MemoStringEditor::EditStringModal(QByteArray& text, QString& fileName)
{
    QString edited = QString::fromLatin1(text);
    QString name = fileName;
    if (!TMemoEditorForm::EditStringModal(ui_, settings_, owner_, edited, name, TTextType::ttLib))
        return false;
    text = edited.toLatin1();
    fileName = name;
    return true;
}

} // namespace rz
