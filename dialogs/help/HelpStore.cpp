/*
 * Stores help texts, switching the open library to the user's copy before a member is written.
 * StoreSupportHelp finds out whether the name is a library member and, if so, calls
 * UseUserLibraryCopy first. The library is shared state, so it stays on the copy afterwards.
 */
#include "dialogs/help/HelpStore.h"

#include "model/ComponentLibrary.h"
#include "services/MsgBoxes.h"

#include <QFile>
#include <QFileInfo>

namespace rz {

// isFile() passes over a folder of that name.
QString LibraryToOpen(const QString& shipped, const QString& userCopy)
{
    return !userCopy.isEmpty() && QFileInfo(userCopy).isFile() ? userCopy : shipped;
}

bool UseUserLibraryCopy(UiServices& ui, const QString& userCopy)
{
    TComponentLibrary& lib = ComponentLibrary();
    if (userCopy.isEmpty()) {
        ShowError(ui, QStringLiteral("No folder for the user's copy of the component library."));
        return false;
    }
    const QFileInfo target(userCopy);
    // Absolute paths are compared, so a relative spelling of the same file does not cause a
    // reopening.
    if (lib.IsOpen() && QFileInfo(lib.FileName()).absoluteFilePath() == target.absoluteFilePath())
        return true;
    const QString previous = lib.FileName();
    if (!target.exists()) {
        if (!lib.IsOpen()) {
            ShowError(ui, QStringLiteral("Error loading Standard Component Library file ") + previous);
            return false;
        }
        // Copied beside the target first, so that a failed copy leaves no
        // half archive under the copy's name.
        const QString partial = userCopy + QStringLiteral(".part");
        // QFile::copy does not overwrite, so a leftover of an earlier attempt has to go first.
        QFile::remove(partial);
        // The copy takes over the permissions of its source, which may be read-only, so the
        // owner's write permission is added.
        const bool copied = QFile::copy(previous, partial) &&
                            QFile::setPermissions(partial, QFile::permissions(partial) | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadOwner) &&
                            QFile::rename(partial, userCopy);
        if (!copied) {
            QFile::remove(partial);
            ShowError2(ui, QStringLiteral("Cannot make the user's copy of the component library"), userCopy);
            return false;
        }
    }
    if (!lib.Open(userCopy)) {
        ShowError(ui, QStringLiteral("Error loading Standard Component Library file ") + userCopy);
        lib.Open(previous);
        return false;
    }
    return true;
}

bool StoreSupportHelp(UiServices& ui, const QByteArray& rtf, const QString& name, const QString& userCopy)
{
    TComponentLibrary& lib = ComponentLibrary();
    const bool member = lib.IsOpen() && lib.Archive()->indexOf(SupportBaseName(name)) >= 0;
    if (member && !UseUserLibraryCopy(ui, userCopy))
        return false;
    // fromLatin1 turns byte n into code n, so no byte is altered on the way.
    const bool ok = StoreLibraryHelp(ui, QString::fromLatin1(rtf), name);
    if (!ok && QFileInfo::exists(name))
        ShowError2(ui, QStringLiteral("Support file ") + name + QStringLiteral(" not saved."),
                   QStringLiteral("It could not be written."));
    return ok;
}

} // namespace rz
