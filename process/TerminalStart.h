#pragma once
// A console program started from the window has no terminal of its own, so
// nothing of it would show: it runs inside a terminal emulator, found as a
// Debian desktop offers one (the "x-terminal-emulator" alternative), else the
// one $TERMINAL names, else the first common emulator on the PATH.
#include "process/EngineCommand.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace rz {

struct TTerminal {
    // Empty when no emulator was found.
    QString Program;
    // What goes between the emulator and the command it runs ("-e").
    QStringList Lead;
    // The emulator's own name where it is one whose window can be placed
    // from its command line (a link such as the Debian alternative resolved).
    QString Kind;
    bool Found() const { return !Program.isEmpty(); }
};

TTerminal FindTerminal();

// The command line that runs `line` inside the terminal. With a `room` (the
// part of the main window's screen that windows may take) the terminal's
// window is asked for over the middle of `over` (the main window's frame),
// wholly inside the room; emulators of unknown options are left to place
// their window themselves.
TCommandLine InTerminal(const TTerminal& terminal, const TCommandLine& line, const QRect& room = {},
                        const QRect& over = {});

// Where such a terminal's window goes, in screen pixels: its frame as large
// as the emulator's window may come out (80 x 24 cells of a large font, less
// on a small screen), over the middle of `over`, moved wholly into `room`.
// `cells` gets the columns and rows asked for.
QRect TerminalFrame(const QRect& room, const QRect& over, QSize* cells = nullptr);

// The plot programs that talk on a console: the Murvain shipped beside the
// program, under any folder and extension.
bool IsConsolePlotProgram(const QString& program);

// The emulators looked for after $TERMINAL, as a message names them.
QString TerminalNames();

} // namespace rz
