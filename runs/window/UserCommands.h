#pragma once
// The user's own commands of the main window's command list and the plot
// program, started on the circuit's files and not waited for. Each gets an
// argument vector: the engine's own batch file gets the engine's arguments,
// any other program one element and the file its parameter kind names.
#include "process/EngineCommand.h"

#include <QRect>
#include <QString>

namespace rz {

class TCircuitRuns;
class TOutsideProgram;
class TSettings;
class UiServices;

class TUserCommands {
public:
    TUserCommands(TCircuitRuns& runs, const TSettings& settings, UiServices& ui, TOutsideProgram& programs)
        : runs_(runs), settings_(settings), ui_(ui), programs_(programs)
    {
    }

    // The command line of command i, or false when nothing is to start (a
    // cancelled choice, a protected circuit, a deck not written).
    bool CommandLineOf(int i, TCommandLine& line);
    // Starts command i; a start that fails is told.
    void RunCommand(int i);
    // The plot program on the plot file of the last run (the engine's or
    // the built-in solver's); a console plot program inside a terminal
    // window. Empty when there is no plot file.
    TCommandLine PlotCommandLine() const;
    // Starts it; what stands in the way (no plot file, no plot program, a
    // console program without a terminal window, a failed start) is told.
    void RunPlotProgram();
    // The listing of the last run in the text editor; without one, a message.
    void ViewLisFile();

    // Where a terminal window goes: the part of the main window's screen
    // that windows may take, and the main window's frame it goes over.
    QRect ScreenRoom;
    QRect MainFrame;

private:
    QString deckPath() const;

    TCircuitRuns& runs_;
    const TSettings& settings_;
    UiServices& ui_;
    TOutsideProgram& programs_;
};

} // namespace rz
