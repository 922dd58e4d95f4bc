#include "postproc/commands/dispatch.h"

#include "postproc/commands/utilities.h"

#include <algorithm>
#include <filesystem>

namespace pp {

const std::vector<CommandTest>& commandTable()
{
    static const std::vector<CommandTest> table = {
        {Cmd::Type1, 1, 1, {"type1"}},
        {Cmd::Type, 2, 2, {"type"}},
        {Cmd::At, 3, 0, {"@"}},
        {Cmd::Choice, 4, 3, {"choice"}},
        {Cmd::Stop, 5, 4, {"stop"}},
        {Cmd::Request, 6, 5, {"#", "$", "/"}},
        {Cmd::Plot, 7, 6, {"plot"}},
        {Cmd::Help, 8, 7, {"help", "?"}},
        {Cmd::Go, 9, 8, {"go "}},
        {Cmd::Shaft, 10, 9, {"shaft"}},
        {Cmd::Menu, 11, 10, {"menu"}},
        {Cmd::Label, 12, 11, {"label"}},
        {Cmd::Factor, 13, 12, {"factor"}},
        {Cmd::Offset, 14, 13, {"offset"}},
        {Cmd::Rescale, 15, 14, {"rescale"}},
        {Cmd::Limits, 16, 15, {"limits"}},
        {Cmd::AllTime, 17, 16, {"all time "}, Extra::None, "all time"},
        {Cmd::TimeUnits, 18, 17, {"time units"}},
        {Cmd::Timespan, 19, 18, {"timespan"}},
        {Cmd::Time, 20, 19, {"time "}},
        {Cmd::Extrema, 21, 20, {"extrema"}},
        {Cmd::Level, 22, 21, {"level"}},
        {Cmd::Name, 23, 22, {"name"}},
        {Cmd::XyPlot, 24, 23, {"x-y plot"}},
        {Cmd::Vector, 25, 24, {"vector"}},
        {Cmd::OsBang, 26, 26, {"os ", "!"}},
        {Cmd::LinuxDos, 27, 25, {"linux", "ms-dos"}},
        {Cmd::File, 28, 38, {"file "}},
        {Cmd::Pl4, 29, 37, {"pl4"}, Extra::Pl4},
        {Cmd::ScanPl4, 30, 39, {"scan pl4"}},
        {Cmd::ScanPlot, 31, 40, {"scan plot"}},
        {Cmd::Fourier, 32, 27, {"fourier"}},
        {Cmd::Hartley, 33, 28, {"hartley"}},
        {Cmd::Dice, 34, 29, {"dice"}},
        {Cmd::Set, 35, 30, {"set "}},
        {Cmd::EndLoop, 0, 31, {"endloop"}},
        {Cmd::Loop, 0, 32, {"loop"}, Extra::LoopInactive},
        {Cmd::Zeroes, 36, 33, {"zeroes"}},
        {Cmd::Peaks, 37, 34, {"peaks"}},
        {Cmd::AutoScale, 38, 35, {"auto scale"}},
        {Cmd::Cache, 39, 36, {"cache"}},
        {Cmd::Kizilcay, 40, 41, {"kizilcay"}},
        {Cmd::Bode, 41, 42, {"bode"}},
        {Cmd::Polar, 42, 43, {"polar"}},
        {Cmd::Join, 43, 44, {"join"}},
        {Cmd::Relay, 44, 45, {"relay"}},
        {Cmd::Csv, 45, 46, {"csv"}},
        {Cmd::Save, 46, 47, {"save"}},
        {Cmd::Comtrade, 47, 48, {"comtrade"}},
        {Cmd::Matlab, 48, 49, {"matlab"}},
        {Cmd::Mathcad, 49, 50, {"mathcad"}},
        {Cmd::Matka, 50, 51, {"matka"}},
        {Cmd::Adf, 51, 52, {"adf"}},
        {Cmd::Logx, 52, 53, {"logx"}},
        {Cmd::Logy, 53, 54, {"logy"}},
        {Cmd::Agfplot, 54, 55, {"agfplot"}},
        {Cmd::Slope, 55, 56, {"slope"}},
        {Cmd::I2t, 56, 57, {"i2t"}},
        {Cmd::Rms, 57, 58, {"rms"}},
        {Cmd::Integ, 58, 59, {"integ"}},
        {Cmd::Hsource, 59, 60, {"hsource"}},
        {Cmd::Sequence, 60, 61, {"sequence"}},
        {Cmd::Seq012, 61, 62, {"012"}},
        {Cmd::Impedance, 62, 63, {"impedance"}},
        {Cmd::Param, 63, 64, {"param"}},
        {Cmd::Dibclp, 64, 65, {"dibclp"}},
        {Cmd::Phasor, 65, 66, {"phasor"}},
        {Cmd::Pss, 66, 67, {"pss"}},
        {Cmd::Trv, 67, 68, {"trv"}},
        {Cmd::Pcvp, 68, 69, {"pcvp"}},
        {Cmd::Thd, 69, 70, {"thd"}},
        {Cmd::Filter, 70, 71, {"filter"}},
        {Cmd::Average, 71, 72, {"average"}},
        {Cmd::Sso, 72, 73, {"sso"}},
        {Cmd::Split, 73, 74, {"54321", "cmcp"}},
        {Cmd::Pause, 0, 75, {"pause"}},
    };
    return table;
}

namespace {

// 1-based position of the first occurrence, 0 when absent.
std::size_t firstAt(std::string_view line, std::string_view word)
{
    const std::size_t p = line.find(word);
    return p == std::string_view::npos ? 0 : p + 1;
}

bool matches(std::string_view padded, const std::vector<std::string>& words)
{
    std::size_t sum = 0;
    for (const std::string& w : words)
        sum += firstAt(padded, w);
    return sum == 1;
}

std::vector<const CommandTest*> ordered(Source src)
{
    std::vector<const CommandTest*> v;
    for (const CommandTest& t : commandTable())
        if ((src == Source::Keyboard ? t.keyboard : t.file) > 0)
            v.push_back(&t);
    std::sort(v.begin(), v.end(), [src](const CommandTest* a, const CommandTest* b) {
        return src == Source::Keyboard ? a->keyboard < b->keyboard : a->file < b->file;
    });
    return v;
}

} // namespace

Cmd recognise(std::string_view line, Source src, bool loopActive)
{
    static const std::vector<const CommandTest*> byKeyboard = ordered(Source::Keyboard);
    static const std::vector<const CommandTest*> byFile = ordered(Source::CommandFile);
    // The working line is a blank-padded field, so a word ending in a blank
    // also matches when it ends the line.
    std::string padded(line.substr(0, std::min<std::size_t>(254, line.size())));
    padded.resize(254, ' ');
    const std::string trimmed = rtrim(padded);
    for (const CommandTest* t : src == Source::Keyboard ? byKeyboard : byFile) {
        bool hit = (src == Source::CommandFile && !t->fileWord.empty()) ? matches(padded, {t->fileWord})
                                                                          : matches(padded, t->words);
        if (hit && t->extra == Extra::Pl4) {
            if (src == Source::Keyboard)
                hit = trimmed.find("scan") == std::string::npos && trimmed.find('.') == std::string::npos;
            else
                hit = trimmed.size() == 4 && trimmed.find('.') == std::string::npos;
        }
        if (hit && t->extra == Extra::LoopInactive)
            hit = !loopActive;
        if (hit)
            return t->cmd;
    }
    return Cmd::None;
}

const std::vector<std::string>& menuWords()
{
    static const std::vector<std::string> words = {
        "ADF", "AGFPLOT", "ALL TIME", "AUTO SCALE", "AVERAGE", "BODE", "CACHE", "CHOICE", "COMTRADE", "CSV",
        "DICE", "DIBCLP", "ENDLOOP", "EXTREMA", "FACTOR", "FILE", "FILTER", "FOURIER", "GO", "HARTLEY",
        "HELP, ?", "HSOURCE", "I2T", "IMPEDANCE", "INTEG", "JOIN", "KIZILCAY", "LABEL", "LEVEL", "LIMITS",
        "LINUX, !", "LOGX", "LOGY", "LOOP", "MATKA", "MATHCAD", "MATLAB", "MENU", "MS-DOS, !", "NAME",
        "OFFSET", "OS, !", "PARAM", "PAUSE", "PCVP", "PEAKS", "PHASOR", "PLOT", "PL4", "POLAR",
        "PSS", "#, $, /", "RELAY", "RESCALE", "RMS", "SAVE", "SCAN PL4", "SCAN PLOT", "SEQUENCE", "012",
        "SET", "SHAFT", "SLOPE", "STOP", "SSO", "THD", "TIME", "TIME UNITS", "TIMESPAN", "TRV",
        "TYPE", "TYPE1", "VECTOR", "X-Y PLOT", "ZEROES", "54321", "CMCP"};
    return words;
}

void MENU(Console& con, int nolog)
{
    con.message("List of all possible command word follows ...\n\n", nolog);
    std::string lines;
    const std::vector<std::string>& w = menuWords();
    for (std::size_t k = 0; k < w.size(); ++k) {
        std::string entry = w[k]; // 11-character texts: left-aligned in their field
        entry.resize(11, ' ');
        lines += entry + "  ";
        if (k % 6 == 5 || k + 1 == w.size())
            lines += '\n';
    }
    con.message(lines, nolog);
}

std::vector<std::string> helpArgv(std::string_view lineIn, const std::string& helpFile)
{
    const std::string line = rtrim(upper(lineIn));
    std::size_t topic;
    if (const std::size_t q = line.find('?'); q != std::string::npos)
        topic = q + 2;
    else
        topic = line.find("HELP") + 5; // the group test put HELP at column 1
    std::vector<std::string> argv{"less"};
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
    const std::string dir = rtrim(xdir.substr(0, std::min<std::size_t>(80, xdir.size())));
    const std::string helpFile = dir + "murvain.hlp";
    std::error_code ec;
    if (std::filesystem::is_regular_file(con.resolve(helpFile), ec)) {
        con.runProgram(helpArgv(line, helpFile));
        CLS(con, osname);
    } else {
        con.print("THE FILE " + dir + "murvain.hlp DOESN' EXIST!\n");
        con.print("YOU MUST OBTAIN THIS FILE\n");
    }
    return mode;
}

} // namespace pp
