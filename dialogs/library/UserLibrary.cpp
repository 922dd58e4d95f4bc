#include "dialogs/library/UserLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz {

QString UserLibraryCopy(const QString& shipped, const QString& userFolder)
{
    if (userFolder.isEmpty() || !QFileInfo::exists(shipped))
        return shipped;
    const QDir dir(userFolder);
    const QString copy = dir.filePath(QFileInfo(shipped).fileName());
    if (QFileInfo(copy).absoluteFilePath() == QFileInfo(shipped).absoluteFilePath())
        return shipped;
    if (QFileInfo::exists(copy))
        return copy;
    if (!dir.mkpath(QStringLiteral(".")))
        return shipped;
    // Copied under a temporary name first, so that a failed copy never
    // leaves half an archive for the next start to open.
    const QString part = copy + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(shipped, part))
        return shipped;
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!QFile::rename(part, copy)) {
        QFile::remove(part);
        return shipped;
    }
    return copy;
}

} // namespace rz
