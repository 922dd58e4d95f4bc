#pragma once
// Pictures of the windows for review: saved as <name>.png when RZ_SHOT_DIR
// names a folder, nothing otherwise.
#include <QString>
#include <QWidget>

namespace icon_editor_shots {

inline void shot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("RZ_SHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace icon_editor_shots
