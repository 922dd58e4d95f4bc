#pragma once
// Circuit parts on the clipboard: the selection as a project stream, packed
// as the one entry of a ZIP archive under the program's own MIME type, so
// that windows and running copies of the program exchange them.
#include <QByteArray>
#include <QString>

namespace rz {

class CircuitDocument;
class TUndoRedo;

// The program's two private formats: circuits and vector icon elements.
inline const QString kCircuitMime = QStringLiteral("application/x-rorazod");
inline const QString kIconMime = QStringLiteral("application/x-rorazodv");
inline const QString kClipboardEntryName = QStringLiteral("Rorazod project on clipboard.$$$");

// Puts the bytes on the clipboard under `format`, replacing what it held.
void StreamToClipboard(const QString& format, const QByteArray& bytes);
// The clipboard's bytes of `format`; empty when it holds none.
QByteArray ClipboardToStream(const QString& format);
bool ClipboardHasFormat(const QString& format);

// False, with nothing on the clipboard, for an empty selection.
bool PutSelectionOnClipboard(CircuitDocument& doc);
// Reads the clipboard's circuit into the active level, selected; false
// after "Error pasting from clipboard." when it cannot be read, and then
// nothing is inserted. An empty clipboard is a quiet false.
bool InsertFromClipboard(CircuitDocument& doc, bool keepNames);
// Paste: the insertion filed as one Insert entry.
bool PasteFromClipboard(CircuitDocument& doc, TUndoRedo& undo, bool keepNames);

} // namespace rz
