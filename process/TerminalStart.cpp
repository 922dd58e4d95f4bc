#include "process/TerminalStart.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <array>

namespace rz {

namespace {

struct KnownTerminal {
    const char* name;
    const char* lead;
};

// Each takes the command as separate arguments after its lead.
constexpr std::array<KnownTerminal, 7> kKnown{{{"xterm", "-e"},
                                               {"konsole", "-e"},
                                               {"gnome-terminal", "--"},
                                               {"xfce4-terminal", "-x"},
                                               {"mate-terminal", "-x"},
                                               {"urxvt", "-e"},
                                               {"alacritty", "-e"}}};

QString leadOf(const QString& program)
{
    const QString name = QFileInfo(program).fileName();
    for (const KnownTerminal& k : kKnown)
        if (name == QLatin1String(k.name))
            return QLatin1String(k.lead);
    return QStringLiteral("-e");
}

} // namespace

TTerminal FindTerminal()
{
    // The Debian alternative is bound to take "-e command arguments".
    if (const QString debian = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")); !debian.isEmpty())
        return {debian, {QStringLiteral("-e")}};
    const QStringList named = SplitCommandWords(qEnvironmentVariable("TERMINAL"));
    if (!named.isEmpty()) {
        const QString program = QStandardPaths::findExecutable(named.front());
        if (!program.isEmpty())
            return {program, named.mid(1) + QStringList{leadOf(program)}};
    }
    for (const KnownTerminal& k : kKnown)
        if (const QString program = QStandardPaths::findExecutable(QLatin1String(k.name)); !program.isEmpty())
            return {program, {QLatin1String(k.lead)}};
    return {};
}

TCommandLine InTerminal(const TTerminal& terminal, const TCommandLine& line)
{
    return TCommandLine{terminal.Program, terminal.Lead + QStringList{line.Program} + line.Arguments, false};
}

bool IsConsolePlotProgram(const QString& program)
{
    return QFileInfo(program).baseName().compare(QLatin1String("murvain"), Qt::CaseInsensitive) == 0;
}

QString TerminalNames()
{
    QStringList names{QStringLiteral("x-terminal-emulator"), QStringLiteral("$TERMINAL")};
    for (const KnownTerminal& k : kKnown)
        names << QLatin1String(k.name);
    return names.join(QStringLiteral(", "));
}

} // namespace rz
