#include "process/EngineEnding.h"

#include "process/EngineCommand.h"

#include <QFile>

namespace rz {

void TOutputTail::Append(QByteArrayView bytes)
{
    if (bytes.size() >= kCap) {
        bytes_ = bytes.last(kCap).toByteArray();
        return;
    }
    const qsizetype over = bytes_.size() + bytes.size() - kCap;
    if (over > 0)
        bytes_.remove(0, over);
    bytes_.append(bytes);
}

QString TEngineEnding::What(const QString& program) const
{
    if (Stopped)
        return {};
    if (!Started)
        return StartError.isEmpty() ? program + QStringLiteral(" could not be started.") : StartError;
    if (Killed)
        return program + QStringLiteral(" was killed before it ended.");
    if (ExitCode != 0)
        return program + QStringLiteral(" ended with status ") + QString::number(ExitCode) + QLatin1Char('.');
    return {};
}

QStringList TEngineEnding::LastLines(int n) const { return LastLinesOf(ConsoleText(Tail), n); }

QStringList TEngineEnding::Report(int n, const QString& listing, const QString& program) const
{
    QStringList out;
    const QString what = What(program);
    if (what.isEmpty())
        return out;
    out << what;
    QStringList last = LastLines(n);
    QString heading = QStringLiteral("Its last lines:");
    if (last.isEmpty() && Started && !listing.isEmpty()) {
        last = LastLinesOfFile(listing, n);
        heading = QStringLiteral("The last lines of its listing:");
    }
    if (!last.isEmpty()) {
        out << heading;
        for (const QString& l : last)
            out << QStringLiteral("  ") + l;
    }
    return out;
}

QStringList LastLinesOfFile(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 keep = TOutputTail::kCap;
    if (f.size() > keep && !f.seek(f.size() - keep))
        return {};
    return LastLinesOf(ConsoleText(f.read(keep)), n);
}

QStringList LastLinesOf(const QString& text, int n)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (n >= 0 && lines.size() > n)
        lines = lines.mid(lines.size() - n);
    return lines;
}

} // namespace rz
