/*
 * Turns a working line into a command and runs it, with one static table as the source for
 * recognition, dispatch and the menu. recognise() walks the rows in the order of the line's source
 * and returns the first hit as a Cmd; runCommand() finds that row again and calls its handler or
 * the study slot it names. MENU lists the menu texts of the same rows, and HELP opens a pager on
 * the help file at the topic typed. Apart from the table and the two sorted lists of pointers into
 * it, nothing is kept between calls; the rest is in the session passed in.
 */
#include "postproc/commands/dispatch.h"

#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/command_loop.h"
#include "postproc/commands/control_commands.h"
#include "postproc/commands/frame_cache.h"
#include "postproc/commands/harmonic_commands.h"
#include "postproc/commands/next_plot.h"
#include "postproc/commands/plot_options.h"
#include "postproc/commands/startup.h"
#include "postproc/commands/study_commands.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <filesystem>

namespace pp {

// Rows are filled by position, so the order of the members of CommandRow matters here; members
// left out at the end take their defaults. The action converts from either a function such as
// onExport or a slot such as &StudyRoutines::DICE. A new row needs positions of its own in both
// orders, since two rows with the same number would be sorted in no fixed order, and a 0 keeps it
// out of that source: "@" has file position 0 and LOOP keyboard position 0.
const std::vector<CommandRow>& commandTable()
{
    // The keyboard and command-file positions decide between words that
    // begin alike ("type1" before "type", "time units" before "time ",
    // "endloop" before "loop"); the help text is the summary that heads the
    // word's topic in murvain.hlp, the arguments the form that topic shows.
    static const std::vector<CommandRow> table = {
        {Cmd::Type1, 1, 1, {"type1"}, "ALL", onExport,
         "write curves as type-1 source cards instead of drawing", {{72, "TYPE1"}}},
        {Cmd::Type, 2, 2, {"type"}, "NAME", onType,
         "show a text file", {{71, "TYPE"}}},
        {Cmd::At, 3, 0, {"@"}, "NAME", onAt,
         "@NAME  -  read commands from a file", {}},
        {Cmd::Choice, 4, 3, {"choice"}, "", onChoice,
         "list the variables of the open file", {{8, "CHOICE"}}},
        {Cmd::Stop, 5, 4, {"stop"}, "", onStop,
         "end Murvain", {{64, "STOP"}}},
        {Cmd::Request, 6, 5, {"#", "$", "/"}, "n m ...", onRequest,
         "#, $ and /  -  choose the curves of the next plot", {{52, "#, $, /"}}},
        {Cmd::Plot, 7, 6, {"plot"}, "n m ...", onPlot,
         "plot request with derived curves", {{48, "PLOT"}}},
        {Cmd::Help, 8, 7, {"help", "?"}, "WORD", onHelp,
         "this help file", {{21, "HELP, ?"}}},
        {Cmd::Go, 9, 8, {"go "}, "", onGo,
         "draw the requested curves", {{19, "GO"}}},
        {Cmd::Shaft, 10, 9, {"shaft"}, "", onShaft,
         "shaft loss-of-life study (switch)", {{62, "SHAFT"}}},
        {Cmd::Menu, 11, 10, {"menu"}, "", onMenu,
         "list the command words", {{38, "MENU"}}},
        {Cmd::Label, 12, 11, {"label"}, "", onLabel,
         "titles and axis labels of the next plots", {{28, "LABEL"}}},
        {Cmd::Factor, 13, 12, {"factor"}, "", onFactor,
         "multipliers of the requested curves", {{15, "FACTOR"}}},
        {Cmd::Offset, 14, 13, {"offset"}, "", onOffset,
         "offsets of the requested curves", {{41, "OFFSET"}}},
        {Cmd::Rescale, 15, 14, {"rescale"}, "", onRescale,
         "take back FACTOR and OFFSET", {{54, "RESCALE"}}},
        {Cmd::Limits, 16, 15, {"limits"}, "", onLimits,
         "vertical axis limits", {{30, "LIMITS"}}},
        {Cmd::AllTime, 17, 16, {"all time "}, "", onAllTime,
         "draw over the whole time range of the file", {{3, "ALL TIME"}}, Extra::None, "all time"},
        {Cmd::TimeUnits, 18, 17, {"time units"}, "n", onTimeUnits,
         "unit of the time axis", {{68, "TIME UNITS"}}},
        {Cmd::Timespan, 19, 18, {"timespan"}, "", onTimespan,
         "number of points and time range of the file", {{69, "TIMESPAN"}}},
        {Cmd::Time, 20, 19, {"time "}, "a b", onTime,
         "time window of the plot, then draw", {{67, "TIME"}}},
        {Cmd::Extrema, 21, 20, {"extrema"}, "", onExtrema,
         "table of the extrema of each plot (switch)", {{14, "EXTREMA"}}},
        {Cmd::Level, 22, 21, {"level"}, "", onLevel,
         "table of level crossings (switch)", {{29, "LEVEL"}}},
        {Cmd::Name, 23, 22, {"name"}, "", onName,
         "choose the curves by node and branch names", {{40, "NAME"}}},
        {Cmd::XyPlot, 24, 23, {"x-y plot"}, "", onXyPlot,
         "one variable against another", {{74, "X-Y PLOT"}}},
        {Cmd::Vector, 25, 24, {"vector"}, "", onVector,
         "back to curves against time", {{73, "VECTOR"}}},
        {Cmd::OsBang, 26, 26, {"os ", "!"}, "COMMAND", onShell,
         "run a shell command", {{42, "OS, !"}}},
        {Cmd::LinuxDos, 27, 25, {"linux", "ms-dos"}, "COMMAND", onShell,
         "run a shell command", {{31, "LINUX, !"}, {39, "MS-DOS, !"}}},
        {Cmd::File, 28, 38, {"file "}, "NAME", onFile,
         "open another input file", {{16, "FILE"}}},
        {Cmd::Pl4, 29, 37, {"pl4"}, "NAME", onPl4,
         "open another plot file", {{49, "PL4"}}, Extra::Pl4},
        {Cmd::ScanPl4, 30, 39, {"scan pl4"}, "", &StudyRoutines::SCANPL4,
         "page through the numbers of the open file", {{57, "SCAN PL4"}}},
        {Cmd::ScanPlot, 31, 40, {"scan plot"}, "", onScanPlot,
         "page through the numbers of the requested curves", {{58, "SCAN PLOT"}}},
        {Cmd::Fourier, 32, 27, {"fourier"}, "", onFourier,
         "Fourier analysis of the first requested curve", {{18, "FOURIER"}}},
        {Cmd::Hartley, 33, 28, {"hartley"}, "", onHartley,
         "Hartley analysis of the first requested curve", {{20, "HARTLEY"}}},
        {Cmd::Dice, 34, 29, {"dice"}, "[NAME.lis]", &StudyRoutines::DICE,
         "statistics tables of a statistical study", {{11, "DICE"}}},
        {Cmd::Set, 35, 30, {"set "}, "NAME = VALUE", onSet,
         "show and change the settings", {{61, "SET"}}},
        {Cmd::EndLoop, 0, 31, {"endloop"}, "", onEndLoop,
         "end of a repeated block of a command file", {{13, "ENDLOOP"}}},
        {Cmd::Loop, 0, 32, {"loop"}, "n", onLoop,
         "repeat a block of a command file", {{34, "LOOP"}}, Extra::LoopInactive},
        {Cmd::Zeroes, 36, 33, {"zeroes"}, "", onToggle,
         "list the zero crossings of the first curve at the next GO", {{75, "ZEROES"}}},
        {Cmd::Peaks, 37, 34, {"peaks"}, "", onToggle,
         "list the peaks of the first curve at the next GO (switch)", {{46, "PEAKS"}}},
        {Cmd::AutoScale, 38, 35, {"auto scale"}, "", onAutoScale,
         "equal peak sizes for the requested curves", {{4, "AUTO SCALE"}}},
        {Cmd::Cache, 39, 36, {"cache"}, "", onCache,
         "keep drawn plots as frames and draw them together", {{7, "CACHE"}}},
        {Cmd::Kizilcay, 40, 41, {"kizilcay"}, "", onToggle,
         "write the input of the frequency-dependent fitter (switch)", {{27, "KIZILCAY"}}},
        {Cmd::Bode, 41, 42, {"bode"}, "", onToggle,
         "next plots as Bode plots (switch)", {{6, "BODE"}}},
        {Cmd::Polar, 42, 43, {"polar"}, "", onToggle,
         "next plots as polar plots (switch)", {{50, "POLAR"}}},
        {Cmd::Join, 43, 44, {"join"}, "", onJoin,
         "put curves of two plot files into one file", {{26, "JOIN"}}},
        {Cmd::Relay, 44, 45, {"relay"}, "ALL", onExport,
         "write curves to a relay test file instead of drawing", {{53, "RELAY"}}},
        {Cmd::Csv, 45, 46, {"csv"}, "ALL", onExport,
         "write curves to a CSV file instead of drawing", {{10, "CSV"}}},
        {Cmd::Save, 46, 47, {"save"}, "ALL", onExport,
         "write curves to a binary plot file instead of drawing", {{56, "SAVE"}}},
        {Cmd::Comtrade, 47, 48, {"comtrade"}, "ALL", &StudyRoutines::COMTRADE,
         "write curves as a COMTRADE record (.cfg and .dat)", {{9, "COMTRADE"}}},
        {Cmd::Matlab, 48, 49, {"matlab"}, "ALL", onExport,
         "write curves to a MATLAB text matrix file instead of drawing", {{37, "MATLAB"}}},
        {Cmd::Mathcad, 49, 50, {"mathcad"}, "ALL", onExport,
         "write curves to a MATHCAD table instead of drawing", {{36, "MATHCAD"}}},
        {Cmd::Matka, 50, 51, {"matka"}, "ALL", onExport,
         "write curves to a Mathematica file instead of drawing", {{35, "MATKA"}}},
        {Cmd::Adf, 51, 52, {"adf"}, "", &StudyRoutines::ADF,
         "read an ASCII data table as the curves", {{1, "ADF"}}},
        {Cmd::Logx, 52, 53, {"logx"}, "", onToggle,
         "logarithmic horizontal axis (switch)", {{32, "LOGX"}}},
        {Cmd::Logy, 53, 54, {"logy"}, "", onToggle,
         "logarithmic vertical axis (switch)", {{33, "LOGY"}}},
        {Cmd::Agfplot, 54, 55, {"agfplot"}, "[NAME.agf]", &StudyRoutines::AGFPLOT,
         "plot the results of the frequency-dependent fitter", {{2, "AGFPLOT"}}},
        {Cmd::Slope, 55, 56, {"slope"}, "t", onMode,
         "slopes of the curves", {{63, "SLOPE"}}},
        {Cmd::I2t, 56, 57, {"i2t"}, "", onMode,
         "draw the I2T of the requested curves (switch)", {{23, "I2T"}}},
        {Cmd::Rms, 57, 58, {"rms"}, "", onMode,
         "draw the RMS of the requested curves (switch)", {{55, "RMS"}}},
        {Cmd::Integ, 58, 59, {"integ"}, "", onMode,
         "draw the integral of the requested curves (switch)", {{25, "INTEG"}}},
        {Cmd::Hsource, 59, 60, {"hsource"}, "", onMode,
         "harmonic source cards from the requested curves (switch)", {{22, "HSOURCE"}}},
        {Cmd::Sequence, 60, 61, {"sequence"}, "[n]", onMode,
         "symmetrical components of three curves (switch)", {{59, "SEQUENCE"}}},
        {Cmd::Seq012, 61, 62, {"012"}, "[n]", onMode,
         "symmetrical components of three curves (switch)", {{60, "012"}}},
        {Cmd::Impedance, 62, 63, {"impedance"}, "", onMode,
         "apparent impedance of a voltage and a current (switch)", {{24, "IMPEDANCE"}}},
        {Cmd::Param, 63, 64, {"param"}, "[NAME.lis]", &StudyRoutines::PARAM,
         "plot line and cable constants from an engine listing", {{43, "PARAM"}}},
        {Cmd::Dibclp, 64, 65, {"dibclp"}, "[NAME.dat]", &StudyRoutines::DIBCLP,
         "draw the cross-section of a line or cable system", {{12, "DIBCLP"}}},
        {Cmd::Phasor, 65, 66, {"phasor"}, "[NAME.lis]", &StudyRoutines::HFASOR,
         "phasor diagrams from an engine listing", {{47, "PHASOR"}}},
        {Cmd::Pss, 66, 67, {"pss"}, "ALL", onExport,
         "write curves to a PSS curve file instead of drawing", {{51, "PSS"}}},
        {Cmd::Trv, 67, 68, {"trv"}, "", onTrv,
         "compare curves with breaker recovery-voltage envelopes", {{70, "TRV"}}},
        {Cmd::Pcvp, 68, 69, {"pcvp"}, "", onPcvp,
         "one variable from a numbered series of plot files", {{45, "PCVP"}}},
        {Cmd::Thd, 69, 70, {"thd"}, "[k]", onThd,
         "total harmonic distortion against time", {{66, "THD"}}},
        {Cmd::Filter, 70, 71, {"filter"}, "[n]", onFilter,
         "design a harmonic filter from a frequency scan", {{17, "FILTER"}}},
        {Cmd::Average, 71, 72, {"average"}, "", onToggle,
         "smooth the drawn curves (switch)", {{5, "AVERAGE"}}},
        {Cmd::Sso, 72, 73, {"sso"}, "[NAME.lis]", &StudyRoutines::SSO,
         "table of the steady-state solution of an engine listing", {{65, "SSO"}}},
        {Cmd::Split, 73, 74, {"54321", "cmcp"}, "[NAME.pl4]", &StudyRoutines::LEE54,
         "split a plot file of many runs into one file per run", {{76, "54321"}, {77, "CMCP"}}},
        {Cmd::Pause, 0, 75, {"pause"}, "", onPause,
         "wait for the Enter key", {{44, "PAUSE"}}},
    };
    // Built at the first call and never changed after it, so pointers to its rows stay good for
    // the rest of the run; commandRow() and the sorted lists of recognise() rely on that.
    return table;
}

const CommandRow* commandRow(Cmd cmd)
{
    for (const CommandRow& row : commandTable())
        if (row.cmd == cmd)
            return &row;
    // Reached for Cmd::None, which has no row; callers have to test for null.
    return nullptr;
}

namespace {

// 1-based position of the first occurrence, 0 when absent.
std::size_t firstAt(std::string_view line, std::string_view word)
{
    const std::size_t p = line.find(word);
    // Counting from 1 leaves 0 free for "absent", which lets matches() add the positions up.
    return p == std::string_view::npos ? 0 : p + 1;
}

// The sum is 1 only when exactly one of the words occurs and it starts in column 1. For "scan
// plot" the word "plot" is found at 6, so the PLOT row refuses the line and the later SCAN PLOT
// row, found at 1, takes it. In a group, a second alternative anywhere on the line spoils the
// match: "help ?" gives 1 + 6 = 7. A leading blank also shifts the word to 2, which is why the
// line has to be left-justified.
bool matches(std::string_view padded, const std::vector<std::string>& words)
{
    std::size_t sum = 0;
    for (const std::string& w : words)
        sum += firstAt(padded, w);
    return sum == 1;
}

// Gives the rows that one source tests, sorted by that source's positions. Rows with position 0
// are left out, so ENDLOOP, LOOP and PAUSE are not recognised from the keyboard.
std::vector<const CommandRow*> ordered(Source src)
{
    std::vector<const CommandRow*> v;
    for (const CommandRow& t : commandTable())
        if ((src == Source::Keyboard ? t.keyboard : t.file) > 0)
            v.push_back(&t);
    std::sort(v.begin(), v.end(), [src](const CommandRow* a, const CommandRow* b) {
        return src == Source::Keyboard ? a->keyboard < b->keyboard : a->file < b->file;
    });
    return v;
}

} // namespace

// The first row that passes both the word test and its extra condition wins. A row refused by its
// extra condition does not end the search; the later rows are still tried, and a line that none of
// them takes gives Cmd::None.
Cmd recognise(std::string_view line, Source src, bool loopActive)
{
    // Each list is sorted once, at the first call, and holds pointers into the static table rather
    // than copies of the rows.
    static const std::vector<const CommandRow*> byKeyboard = ordered(Source::Keyboard);
    static const std::vector<const CommandRow*> byFile = ordered(Source::CommandFile);
    // The working line is a blank-padded field, so a word ending in a blank
    // also matches when it ends the line.
    std::string padded(line.substr(0, std::min<std::size_t>(254, line.size())));
    // Typed as "go" the line becomes "go" and blanks, so the word "go " is found in column 1,
    // while "gone" is not taken for it. Text beyond 254 characters plays no part in recognition.
    padded.resize(254, ' ');
    const std::string trimmed = rtrim(padded);
    for (const CommandRow* t : src == Source::Keyboard ? byKeyboard : byFile) {
        // A fileWord replaces the whole word list for command files. ALL TIME uses it: the
        // keyboard needs a blank after "all time", a command file does not.
        bool hit = (src == Source::CommandFile && !t->fileWord.empty()) ? matches(padded, {t->fileWord})
                                                                          : matches(padded, t->words);
        if (hit && t->extra == Extra::Pl4) {
            // From the keyboard a dot anywhere refuses the row: "pl4 run.pl4" has its word in
            // column 1 but is turned down, and as no later row begins that way the result is
            // Cmd::None.
            if (src == Source::Keyboard)
                hit = trimmed.find("scan") == std::string::npos && trimmed.find('.') == std::string::npos;
            else
                hit = trimmed.size() == 4 && trimmed.find('.') == std::string::npos;
        }
        // While a loop is active the word is turned down, and since no other row matches a line
        // beginning with "loop", a nested LOOP comes back as Cmd::None.
        if (hit && t->extra == Extra::LoopInactive)
            hit = !loopActive;
        if (hit)
            return t->cmd;
    }
    return Cmd::None;
}

// A value without a row, such as Cmd::None, is passed over without a message. Each constructor of
// CommandAction sets one of the two members, so a row without a handler is taken to name a slot.
void runCommand(const CommandCall& call)
{
    const CommandRow* row = commandRow(call.cmd);
    if (!row)
        return;
    if (row->action.handler) {
        row->action.handler(call);
        return;
    }
    // handOver is a pointer to a member, so the table can name the slot before any StudyRoutines
    // object exists; the object to look in comes with the call.
    const StudyRoutines::Plain& slot = call.r.study.*(row->action.handOver);
    if (slot) {
        slot(call.s, call.con);
        return;
    }
    // Every program wires every hand-over; a word that reaches an empty one
    // says so rather than pass in silence.
    std::string word = row->words.front();
    // The blank belongs to the matching rule, not to the name, so it is taken off for the message.
    // The first word stands for the whole group: an empty LEE54 slot is reported as 54321 even
    // when "cmcp" was typed.
    while (!word.empty() && word.back() == ' ')
        word.pop_back();
    call.con.message(" *** " + upper(word) + " is not part of this program.\n", call.s.shared.hdr.NOLOG);
}

// The null input marks a call from outside the command loop, so a handler that steers the loop has
// to test it before use.
void runCommand(Cmd cmd, Session& s, Console& con, const Routines& r) { runCommand({s, con, r, cmd, nullptr}); }

// The order comes from the place of each entry, not from the rows: ADF has place 1 though its row
// stands far down the table. One row can give several entries, as LINUX at 31 and MS-DOS at 39 do,
// or none, as "@" does.
std::vector<std::string> menuWords()
{
    std::vector<std::pair<int, std::string>> entries;
    for (const CommandRow& row : commandTable())
        for (const MenuEntry& e : row.menu)
            entries.emplace_back(e.place, e.text);
    // Pairs compare by place first; the text would decide only if two entries had the same place.
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> words;
    for (auto& e : entries)
        words.push_back(std::move(e.second));
    return words;
}

void onMenu(const CommandCall& c) { MENU(c.con, c.s.shared.hdr.NOLOG); }

void onHelp(const CommandCall& c)
{
    HELP(c.con, c.s.run.LINE, c.s.run.XDIR, c.s.shared.OSNAME, VUELVE(c.s.run.KFILE));
}

void onChoice(const CommandCall& c)
{
    // The family of the open file selects the listing; another family, or a hook that is not
    // wired, gives no output.
    if (c.s.run.KFAMILY == 1 && c.r.hooks.CHOICE)
        c.r.hooks.CHOICE(c.s, c.con);
    else if (c.s.run.KFAMILY == 2 && c.r.hooks.CHOICECOM)
        c.r.hooks.CHOICECOM(c.s, c.con);
}

void MENU(Console& con, int nolog)
{
    con.message("List of all possible command word follows ...\n\n", nolog);
    std::string lines;
    const std::vector<std::string> w = menuWords();
    for (std::size_t k = 0; k < w.size(); ++k) {
        std::string entry = w[k]; // 11-character texts: left-aligned in their field
        entry.resize(11, ' ');
        lines += entry + "  ";
        // Six fields of 11 characters and 2 blanks make a line of 78. The second test ends a short
        // last line: 77 entries fill 12 lines and leave 5 for the thirteenth, and a full last line
        // still gets just one line end.
        if (k % 6 == 5 || k + 1 == w.size())
            lines += '\n';
    }
    con.message(lines, nolog);
}

std::vector<std::string> helpArgv(std::string_view lineIn, const std::string& helpFile)
{
    // Upper case makes the topic agree with the capitals used in the search texts, and with the
    // trailing blanks gone the length test below can tell whether a topic was typed.
    const std::string line = rtrim(upper(lineIn));
    std::size_t topic;
    // topic is the index just past the sign or word and one blank: 2 for "? PLOT", 5 for "HELP
    // PLOT". The "?" is looked for first, so "HELP ?" gives 7, beyond its 6 characters, and opens
    // the file without a topic.
    if (const std::size_t q = line.find('?'); q != std::string::npos)
        topic = q + 2;
    else
        topic = line.find("HELP") + 5; // the group test put HELP at column 1
    std::vector<std::string> argv{"less"};
    // The test also keeps substr() within the line, as it throws for a start beyond the end. "HELP
    // TIME UNITS" becomes the single argument "TIME UNITS:", blank included; less takes the text
    // after -p as a pattern and opens at its first match, and the colon keeps it from stopping at
    // plain mentions of the word.
    if (line.size() > topic) {
        // Text after "@" or "#" is dropped: the pager opens at the sign's own entry.
        if (line.find('@') != std::string::npos)
            argv.insert(argv.end(), {"-p", "AT-SIGN"});
        else if (line.find('#') != std::string::npos)
            argv.insert(argv.end(), {"-p", "NUMBER-SIGN"});
        else
            argv.insert(argv.end(), {"-p", line.substr(topic) + ":"});
    }
    argv.push_back(helpFile);
    return argv;
}

int HELP(Console& con, std::string line, const std::string& xdir, const std::string& osname, int mode)
{
    // At most 80 characters of the directory are used, without trailing blanks. The file name is
    // joined on directly, so xdir has to end with its own separator; an empty one leaves the bare
    // name.
    const std::string dir = rtrim(xdir.substr(0, std::min<std::size_t>(80, xdir.size())));
    const std::string helpFile = dir + "murvain.hlp";
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no file and leads to the
    // message instead of an exception.
    if (std::filesystem::is_regular_file(con.resolve(helpFile), ec)) {
        con.runProgram(helpArgv(line, helpFile));
        // The screen is cleared only after the pager has been run; when the file is absent the
        // message stays in view.
        CLS(con, osname);
    } else {
        con.print("THE FILE " + dir + "murvain.hlp DOESN' EXIST!\n");
        con.print("YOU MUST OBTAIN THIS FILE\n");
    }
    return mode;
}

} // namespace pp
