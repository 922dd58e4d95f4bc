#pragma once
// A console program started from the window has no terminal of its own, so
// nothing of it would show: it runs inside a terminal emulator, found as a
// Debian desktop offers one (the "x-terminal-emulator" alternative), else the
// one $TERMINAL names, else the first common emulator on the PATH.
#include "process/EngineCommand.h"

#include <QString>
#include <QStringList>

namespace rz {

struct TTerminal {
    // Empty when no emulator was found.
    QString Program;
    // What goes between the emulator and the command it runs ("-e").
    QStringList Lead;
    bool Found() const { return !Program.isEmpty(); }
};

TTerminal FindTerminal();

// The command line that runs `line` inside the terminal.
TCommandLine InTerminal(const TTerminal& terminal, const TCommandLine& line);

// The plot programs that talk on a console: the Murvain shipped beside the
// program, under any folder and extension.
bool IsConsolePlotProgram(const QString& program);

// The emulators looked for after $TERMINAL, as a message names them.
QString TerminalNames();

} // namespace rz
