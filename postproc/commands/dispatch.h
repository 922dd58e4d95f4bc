// Command words of the command loop: the two dispatch tables (keyboard and
// command file) as data, the recognition rule, and the commands whose whole
// work lies in the dispatcher (CHOICE, MENU, HELP).
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <functional>
#include <map>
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
    Pss, Trv, Pcvp, Thd, Filter, Average, Sso, Split, Pause
};

enum class Source { Keyboard, CommandFile };

// Extra conditions of a test beyond the recognition rule.
enum class Extra { None, Pl4, LoopInactive };

struct CommandTest {
    CommandTest(Cmd c, int k, int f, std::vector<std::string> w, Extra x = Extra::None, std::string fw = {})
        : cmd(c), keyboard(k), file(f), words(std::move(w)), extra(x), fileWord(std::move(fw)) {}
    Cmd cmd;
    int keyboard;                   // position in the keyboard table, 0 not tested there
    int file;                       // position in the command-file table, 0 not tested there
    std::vector<std::string> words; // one word, or the alternatives of a group
    Extra extra;
    std::string fileWord;           // the file table's spelling when it differs
};

// Both tables in one list; each source tests its entries in its own order.
const std::vector<CommandTest>& commandTable();

// The recognition rule on a working line (lower-cased, left-justified, cut
// before "{"); `loopActive` is the LOOP state of the command file.
Cmd recognise(std::string_view line, Source src, bool loopActive);

// A handler runs with the working line in s.run.LINE.
using CommandHandler = std::function<void(Session&, Console&)>;
using CommandHandlers = std::map<Cmd, CommandHandler>;

// The 77 entries that MENU shows.
const std::vector<std::string>& menuWords();
void MENU(Console& con, int nolog);

// HELP on the working line; returns `mode`.
int HELP(Console& con, std::string line, const std::string& xdir, const std::string& osname, int mode);
// The pager's argument vector for a help line (empty topic: no -p option).
std::vector<std::string> helpArgv(std::string_view line, const std::string& helpFile);

} // namespace pp
