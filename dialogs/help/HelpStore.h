#pragma once
// Where help texts are stored: a support file on disk in place, a member of
// the component library into the user's copy of the archive. The shipped
// archive is never written: the first store copies it to the user's copy,
// which is opened in its place from then on.
#include <QByteArray>
#include <QString>

namespace rz {

class UiServices;

// The archive to open at start: the user's copy when there is one, else the
// shipped archive.
QString LibraryToOpen(const QString& shipped, const QString& userCopy);

// Makes the open library the user's copy (made from the open archive when it
// does not exist yet). False, with an error box, when the copy cannot be
// made or opened; the open library is then left as it was.
bool UseUserLibraryCopy(UiServices& ui, const QString& userCopy);

// The rich text as the help text of support file `name`: a library member
// goes into the user's copy of the archive, any other support file is
// written back where it is. False (the library or loader reported why) when
// the file cannot be loaded or written; a support file that does not exist
// yet is refused.
bool StoreSupportHelp(UiServices& ui, const QByteArray& rtf, const QString& name, const QString& userCopy);

} // namespace rz
