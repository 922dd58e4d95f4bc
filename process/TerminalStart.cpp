#include "process/TerminalStart.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstddef>

namespace rz {

namespace {

// How an emulator is told where its window goes.
enum class Placing {
    None,
    XGeometry,    // "-geometry" "COLSxROWS+X+Y"
    LongGeometry, // "--geometry=COLSxROWS+X+Y"
    QtGeometry,   // "-qwindowgeometry" "WxH+X+Y", in pixels
};

struct KnownTerminal {
    const char* name;
    const char* lead;
    Placing placing;
};

// Each takes the command as separate arguments after its lead. The emulators
// looked for on the PATH come first, in the order they are looked for.
constexpr std::size_t kLookedFor = 7;
constexpr std::array<KnownTerminal, 12> kKnown{{{"xterm", "-e", Placing::XGeometry},
                                                {"konsole", "-e", Placing::QtGeometry},
                                                {"gnome-terminal", "--", Placing::LongGeometry},
                                                {"xfce4-terminal", "-x", Placing::LongGeometry},
                                                {"mate-terminal", "-x", Placing::LongGeometry},
                                                {"urxvt", "-e", Placing::XGeometry},
                                                {"alacritty", "-e", Placing::None},
                                                // Where the Debian alternative may lead instead: xterm's
                                                // own wrappers (scripts, not links, that start xterm with
                                                // every option passed on) and the rxvt-unicode binary.
                                                {"lxterm", "-e", Placing::XGeometry},
                                                {"uxterm", "-e", Placing::XGeometry},
                                                {"koi8rxterm", "-e", Placing::XGeometry},
                                                {"rxvt-unicode", "-e", Placing::XGeometry},
                                                {"urxvtc", "-e", Placing::XGeometry}}};

// The largest cell and the widest frame a terminal's window is taken to have.
constexpr int kCellWidth = 10, kCellHeight = 20;
constexpr int kFrameWidth = 40, kFrameHeight = 80;

const KnownTerminal* knownOf(const QString& program)
{
    // The Debian alternative and the distributions' wrappers are links to,
    // or stand in for, the emulator itself.
    const QFileInfo info(program);
    QString name = QFileInfo(info.canonicalFilePath().isEmpty() ? program : info.canonicalFilePath()).fileName();
    if (name.endsWith(QLatin1String(".wrapper")))
        name.chop(8);
    for (const KnownTerminal& k : kKnown)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

QString leadOf(const QString& program)
{
    const KnownTerminal* k = knownOf(program);
    return k ? QLatin1String(k->lead) : QStringLiteral("-e");
}

QString kindOf(const QString& program)
{
    const KnownTerminal* k = knownOf(program);
    return k && k->placing != Placing::None ? QLatin1String(k->name) : QString();
}

} // namespace

TTerminal FindTerminal()
{
    // The Debian alternative is bound to take "-e command arguments".
    if (const QString debian = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")); !debian.isEmpty())
        return {debian, {QStringLiteral("-e")}, kindOf(debian)};
    const QStringList named = SplitCommandWords(qEnvironmentVariable("TERMINAL"));
    if (!named.isEmpty()) {
        const QString program = QStandardPaths::findExecutable(named.front());
        if (!program.isEmpty())
            return {program, named.mid(1) + QStringList{leadOf(program)}, kindOf(program)};
    }
    for (std::size_t i = 0; i < kLookedFor; ++i)
        if (const QString program = QStandardPaths::findExecutable(QLatin1String(kKnown[i].name)); !program.isEmpty())
            return {program, {QLatin1String(kKnown[i].lead)}, kindOf(program)};
    return {};
}

QRect TerminalFrame(const QRect& room, const QRect& over, QSize* cells)
{
    const int columns = std::clamp((room.width() - kFrameWidth) / kCellWidth, 20, 80);
    const int rows = std::clamp((room.height() - kFrameHeight) / kCellHeight, 5, 24);
    if (cells)
        *cells = QSize(columns, rows);
    QRect frame(0, 0, columns * kCellWidth + kFrameWidth, rows * kCellHeight + kFrameHeight);
    frame.moveCenter(over.isValid() ? over.center() : room.center());
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    return frame;
}

TCommandLine InTerminal(const TTerminal& terminal, const TCommandLine& line, const QRect& room, const QRect& over)
{
    QStringList place;
    const KnownTerminal* known = nullptr;
    for (const KnownTerminal& k : kKnown)
        if (terminal.Kind == QLatin1String(k.name))
            known = &k;
    if (known && room.isValid()) {
        QSize cells;
        const QRect frame = TerminalFrame(room, over, &cells);
        const QString at = QStringLiteral("+%1+%2").arg(frame.left()).arg(frame.top());
        const QString size = QStringLiteral("%1x%2").arg(cells.width()).arg(cells.height());
        switch (known->placing) {
        case Placing::XGeometry: place = {QStringLiteral("-geometry"), size + at}; break;
        case Placing::LongGeometry: place = {QStringLiteral("--geometry=") + size + at}; break;
        case Placing::QtGeometry:
            place = {QStringLiteral("-qwindowgeometry"),
                     QStringLiteral("%1x%2").arg(cells.width() * kCellWidth).arg(cells.height() * kCellHeight) + at};
            break;
        case Placing::None: break;
        }
    }
    // The placing comes before the lead, after which all is the command's.
    const qsizetype lead = std::max<qsizetype>(0, terminal.Lead.size() - 1);
    const QStringList args = terminal.Lead.mid(0, lead) + place + terminal.Lead.mid(lead);
    return TCommandLine{terminal.Program, args + QStringList{line.Program} + line.Arguments, false};
}

bool IsConsolePlotProgram(const QString& program)
{
    return QFileInfo(program).baseName().compare(QLatin1String("murvain"), Qt::CaseInsensitive) == 0;
}

QString TerminalNames()
{
    QStringList names{QStringLiteral("x-terminal-emulator"), QStringLiteral("$TERMINAL")};
    for (std::size_t i = 0; i < kLookedFor; ++i)
        names << QLatin1String(kKnown[i].name);
    return names.join(QStringLiteral(", "));
}

} // namespace rz
