// The commands of the command loop as one table: for each command its words
// and their places in the two dispatch tables (keyboard and command file),
// what may follow the word, the handler that does its work, its help topic's
// summary and its entries in MENU's list; the recognition rule; and the
// commands whose whole work lies in the dispatcher (CHOICE, MENU, HELP).
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

enum class Cmd {
    None,
    Type1, Type, At, Choice, Stop, Request, Plot, Help, Go, Shaft, Menu, Label, Factor, Offset, Rescale,
    Limits, AllTime, TimeUnits, Timespan, Time, Extrema, Level, Name, XyPlot, Vector, OsBang, LinuxDos,
    File, Pl4, ScanPl4, ScanPlot, Fourier, Hartley, Dice, Set, EndLoop, Loop, Zeroes, Peaks, AutoScale,
    Cache, Kizilcay, Bode, Polar, Join, Relay, Csv, Save, Comtrade, Matlab, Mathcad, Matka, Adf, Logx,
    Logy, Agfplot, Slope, I2t, Rms, Integ, Hsource, Sequence, Seq012, Impedance, Param, Dibclp, Phasor,
    Pss, Trv, Pcvp, Thd, Filter, Average, Sso, Split, Pause,
    Last = Pause // every value from Type1 to Last has its row
};

enum class Source { Keyboard, CommandFile };

// Extra conditions of a test beyond the recognition rule.
enum class Extra { None, Pl4, LoopInactive };

struct ReaderHooks;
struct PlotRoutines;
struct StudyRoutines;

// The routines the program wires in, as the handlers reach them.
struct Routines {
    const ReaderHooks& hooks;
    const PlotRoutines& plot;
    const StudyRoutines& study;
};

// What the command loop itself does for the commands that steer it.
class CommandInput {
public:
    virtual ~CommandInput() = default;
    virtual void readCommandFile(const std::string& name) = 0; // "@"
    virtual void beginLoop() = 0;                               // LOOP, the count on the working line
    virtual void endLoop() = 0;                                 // ENDLOOP
    virtual void pause() = 0;                                   // PAUSE
};

// One command as its handler sees it; the working line is in s.run.LINE
// (lower case) and s.run.TYPED (as typed).
struct CommandCall {
    Session& s;
    Console& con;
    const Routines& r;
    Cmd cmd;
    CommandInput* input; // none outside the command loop
};

using CommandHandler = void (*)(const CommandCall&);
// A command whose work lives in a module the command loop does not reach:
// the study slot the program wires it to.
using HandOver = std::function<void(Session&, Console&)> StudyRoutines::*;

// What a command does: a handler here, or a hand-over through a slot.
struct CommandAction {
    CommandAction(CommandHandler h) : handler(h) {}
    CommandAction(HandOver h) : handOver(h) {}
    CommandHandler handler = nullptr;
    HandOver handOver = nullptr;
};

// One entry of MENU's list: its place (from 1) and its text.
struct MenuEntry {
    int place;
    std::string text;
};

struct CommandRow {
    Cmd cmd;
    int keyboard;                   // position in the keyboard table, 0 not tested there
    int file;                       // position in the command-file table, 0 not tested there
    std::vector<std::string> words; // one word, or the alternatives of a group
    std::string arguments;          // what may follow the word, as the help topic writes it
    CommandAction action;
    std::string help;               // the summary that heads the word's help topic
    std::vector<MenuEntry> menu;    // its entries in MENU's list
    Extra extra = Extra::None;
    std::string fileWord = {};      // the file table's spelling when it differs
};

// Every command, one row each; each source tests its rows in its own order.
const std::vector<CommandRow>& commandTable();
const CommandRow* commandRow(Cmd cmd);

// The recognition rule on a working line (lower-cased, left-justified, cut
// before "{"); `loopActive` is the LOOP state of the command file.
Cmd recognise(std::string_view line, Source src, bool loopActive);

// Runs the command's handler, or its hand-over; a hand-over the program has
// not wired says so rather than pass in silence.
void runCommand(const CommandCall& call);
// The same outside the command loop (LOOP, ENDLOOP, PAUSE and "@" then do nothing).
void runCommand(Cmd cmd, Session& s, Console& con, const Routines& r);

// The 77 entries that MENU shows, in their order.
std::vector<std::string> menuWords();
void MENU(Console& con, int nolog);

// The handlers of the commands whose whole work lies here.
void onMenu(const CommandCall& c);
void onHelp(const CommandCall& c);
void onChoice(const CommandCall& c); // the listing of the open file's family

// HELP on the working line; returns `mode`.
int HELP(Console& con, std::string line, const std::string& xdir, const std::string& osname, int mode);
// The pager's argument vector for a help line (empty topic: no -p option).
std::vector<std::string> helpArgv(std::string_view line, const std::string& helpFile);

} // namespace pp
