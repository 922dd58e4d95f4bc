/*
 * Takes the program from launch to its first prompt and picks the input file on the way.
 * runMurvain calls startUp, which finds the program folder, loads the settings, lets DISPOS choose
 * a file and normally ends in resetAndConnect; the command loop then starts from the prompt it
 * returns. The choice travels in s.shared: the first character of FILENAME tells startUp whether
 * no file ('#') or a command file ('@') was picked, and KFORM selects the reader in connect. A
 * ProgramStop thrown along the way becomes the exit code in runMurvain.
 */
#include "postproc/commands/startup.h"

#include "postproc/commands/command_loop.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/settings.h"
#include "postproc/commands/utilities.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace pp {

// Scans back from the end and returns the 1-based position of the last separator, which is also
// the length of the folder part including it: "a/b.pl4" gives 2. Empty text, or text without a
// separator, gives 0.
int LENDIR(std::string_view text)
{
    for (std::size_t k = text.size(); k > 0; --k)
        if (text[k - 1] == '/' || text[k - 1] == '\\')
            return static_cast<int>(k);
    return 0;
}

std::string GETXDIR()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure returns -1 and leaves the path empty, and then the MURVAIN variable decides.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    const int k = LENDIR(path);
    if (k > 0)
        return rtrim(path.substr(0, static_cast<std::size_t>(k)));
    const char* env = std::getenv("MURVAIN");
    return env ? rtrim(env) : std::string();
}

void CLEAN(Console& con)
{
    // The error_code overload keeps remove from throwing on a file system error, and ec is not
    // looked at, so names that do not exist or cannot be deleted are passed over.
    auto del = [&](const std::string& name) {
        std::error_code ec;
        std::filesystem::remove(con.workDir / name, ec);
    };
    // Width and minimum number of digits are the same, which pads with zeros: nn(7, 2) gives "07".
    auto nn = [](int k, int w) { return fmtI(k, w, w); };
    static const char* exts[11] = {".plt", ".cgm", ".wmf", ".jav", ".png", ".pdf", ".ppm", ".eps", ".bmp", ".gif", ".svg"};
    static const char* prefixes[6] = {"murvai", "bodepl", "derate", "dibclp", "phasor", "parame"};
    for (const char* e : exts)
        for (int k = 1; k <= 99; ++k)
            for (const char* p : prefixes)
                del(std::string(p) + nn(k, 2) + e);
    for (int k = 1; k <= 999; ++k)
        del("kizil" + nn(k, 3) + ".aft");
    for (int k = 1; k <= 99; ++k) {
        del("hsourc" + nn(k, 2) + ".pch");
        del("save" + nn(k, 2) + ".bin");
        del("agfplo" + nn(k, 2));
        del("sequence" + nn(k, 2) + ".csv");
        del("murvai" + nn(k, 2) + ".csv");
    }
    // From 100 on the stem is one letter shorter, so the name stays at eight characters: agfplo99
    // is followed by agfpl100.
    for (int k = 100; k <= 999; ++k)
        del("agfpl" + nn(k, 3));
    del("bin.bin");
    del("SCANPL4.XYZ");
    del("SCANPLOT.XYZ");
}

namespace {

std::string lastComponent(std::string_view name)
{
    const int k = LENDIR(name);
    return std::string(name.substr(static_cast<std::size_t>(k)));
}

// Extension of the last path component, with its point; empty when none.
std::string extensionOf(std::string_view name)
{
    const std::string last = lastComponent(name);
    const std::size_t dot = last.rfind('.');
    // A point in first place starts a hidden name, not an extension: ".csv" has none, while
    // "a.csv" has ".csv".
    if (dot == std::string::npos || dot == 0)
        return {};
    return last.substr(dot);
}

} // namespace

int kindFromExtension(std::string_view name)
{
    // Compared in upper case, so "x.cfg" and "x.CFG" are the same kind.
    const std::string e = upper(extensionOf(name));
    if (e == ".CFG")
        return 9;
    if (e == ".CFF")
        return 10;
    if (e == ".PSS")
        return 8;
    if (e == ".CSV")
        return 11;
    return 0;
}

void DISPOS(Session& s, Console& con, const ReaderHooks& hooks)
{
    const int noclean = s.set.NOCLEAN;
    if (noclean != 1)
        CLEAN(con);
    s.shared.OSNAME = GETSYSOP();
    if (!con.openLog(con.workDir / "murvain.log"))
        con.error(" murvain.log cannot be written; the run goes on without a log\n");
    std::string folder; // folder of a DIR answer, with its separator
    std::string answer = ARGUM(con, 1);
    // A command-line argument stands in for the first answer only; when it leads to no file, the
    // loop goes on with the prompt.
    bool skipPrompt = !answer.empty();
    auto finish = [&](std::string name) {
        if (noclean != 1)
            CLEAN(con);
        s.shared.FILENAME = std::move(name);
    };
    for (;;) {
        if (!skipPrompt) {
            DSP_FILE(con, "pl4");
            con.print("SEND @@COMMAND FILE OR\n");
            con.print("SEND .PL4 FILE NAME [<CR> to PLOT: prompt, DIR, END] ");
            std::optional<std::string> l = con.keyboardLine();
            if (!l)
                throw ProgramStop(0); // end of input ends it as END does
            answer = rtrim(*l);
            if (answer == "END" || answer == "end")
                throw ProgramStop(0);
        }
        skipPrompt = false;
        if (rtrim(answer).empty()) {
            finish("########.###");
            return;
        }
        // The added blank lets a bare DIR at the end of the answer match "DIR " too.
        const std::string up = upper(answer) + " ";
        const std::size_t dirAt = up.find("DIR ");
        if (dirAt != std::string::npos) {
            // With a separator, the text up to the last one is the folder and the rest is dropped:
            // "DIR a/b" gives "a/". Without one the whole text is the folder: "DIR a" gives "a",
            // and the '/' is added below.
            std::string after = answer.size() > dirAt + 3 ? answer.substr(dirAt + 3) : std::string();
            const int k = LENDIR(after);
            folder = ltrim(k > 0 ? after.substr(0, static_cast<std::size_t>(k)) : rtrim(after));
            if (!folder.empty() && LENDIR(folder) != static_cast<int>(folder.size()))
                folder += '/';
            const std::filesystem::path dir = folder.empty() ? con.workDir : con.resolve(folder);
            std::string chosen = answer;
            std::string ext = "pl4";
            SEL_FILE(con, chosen, ext, &dir);
            answer = chosen;
            // An answer that still contains DIR names no file, so the prompt comes again.
            if (answer.find("DIR") != std::string::npos || answer.find("dir") != std::string::npos)
                continue;
        } else {
            con.print("File = " + answer + "\n");
        }
        const bool command = answer.compare(0, 2, "@@") == 0;
        // Command files are kept out of the extension test, so "@@x.csv" is not taken for a curve
        // file. A kind known by its extension returns at once, without the existence check and the
        // header test further down.
        if (!command) {
            if (const int kind = kindFromExtension(answer); kind != 0) {
                s.shared.FILENAME = answer;
                s.shared.KFORM = kind;
                return;
            }
        }
        if (command) {
            const std::string name = rtrim(answer.substr(2));
            std::error_code ec;
            if (!name.empty() && std::filesystem::is_regular_file(con.resolve(name), ec)) {
                // One '@' stays in front as the mark that startUp looks for.
                finish("@" + name);
                return;
            }
            con.print("THE FILE " + name + " DOESN'T EXIST!\n");
            continue;
        }
        const std::string name = folder + (extensionOf(answer).empty() ? answer + ".pl4" : answer);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(con.resolve(name), ec)) {
            con.print("THE FILE " + name + " DOESN'T EXIST!\n");
            WAIT(con, 3.0);
            continue;
        }
        // An unset hook counts as 0 and so ends in the unknown-format stop below.
        const int kform = hooks.TESTTI ? hooks.TESTTI(s, con, con.resolve(name).string()) : 0;
        if (kform < 0)
            throw ProgramStop(1);
        if (kform == 0)
            throw ProgramStop(1, "UNKNOWN FILE FORMAT");
        s.shared.KFORM = kform;
        finish(name);
        return;
    }
}

void connect(Session& s, Console& con, const ReaderHooks& hooks)
{
    con.print("\n           === Ok, ready to connect " + rtrim(s.shared.FILENAME) + "\n");
    if (s.shared.KFORM != 7 && s.shared.KFORM != 0 && hooks.read)
        hooks.read(s, con, s.shared.KFORM);
    PlotHeader& h = s.shared.hdr;
    // A negative NPOINT would wrap to a huge size in the cast, so it counts as zero.
    s.next.IWORK.assign(h.NPOINT > 0 ? static_cast<std::size_t>(h.NPOINT) : 0, 0);
    if (h.IHSPL4 == 0)
        con.message(fformat("(I10,' Timepoints,  T-min, T-max(sec)',1P,2E14.5)", {h.NPOINT, h.TMIN, h.TMAX}), h.NOLOG);
    if (s.set.NOCHOICE == 0) {
        if (s.run.KFAMILY == 1 && hooks.CHOICE)
            hooks.CHOICE(s, con);
        else if (s.run.KFAMILY == 2 && hooks.CHOICECOM)
            hooks.CHOICECOM(s, con);
    }
    s.next.FTMIN = s.next.PTMIN = h.TMIN;
    s.next.FTMAX = s.next.PTMAX = h.TMAX;
    int& ntime = s.set.NTIME;
    // Codes 6 and 7 belong to scans, so only another code is stored. With NTIME 3, a first scan
    // keeps 3 and sets 6; a second scan finds 6 and leaves the kept 3 alone; the next record in
    // time gets 3 back.
    if (h.IHSPL4 == 2 || h.IHSPL4 == 3) {
        if (ntime != 6 && ntime != 7)
            s.run.NTIMEKEPT = ntime;
    } else if (ntime == 6 || ntime == 7) {
        // A scan opened before gave the axis its frequency code: a record in
        // time takes back the unit the scan replaced.
        ntime = s.run.NTIMEKEPT > 0 ? s.run.NTIMEKEPT : 3;
    }
    if (h.IHSPL4 == 2) {
        s.set.NTIME = 6;
        con.message(fformat("(I7,' Freqpoints,  F-min, F-max  (Hz)',1P,2E14.5)", {h.NPOINT, h.TMIN, h.TMAX}), h.NOLOG);
    } else if (h.IHSPL4 == 3) {
        s.set.NTIME = 7;
        // For this kind the limits are base-10 exponents and are raised for the message only: a
        // TMIN of 2 prints as 100 Hz, while FTMIN and PTMIN keep 2.
        con.message(fformat("(I5,' Freqpoints,  F-min, F-max  (Hz)',1P,2E14.5)",
                            {h.NPOINT, std::pow(10.0, h.TMIN), std::pow(10.0, h.TMAX)}),
                    h.NOLOG);
    }
    if (h.MODHFS == 1)
        con.print(" Variables: Mag Angle Mag Angle...\n");
    else if (h.MODHFS == 2)
        con.print(" Variables: Real Imag Real Imag...\n");
    else if (h.MODHFS == 3)
        con.print(" Variables: Mag Angle Real Imag...\n");
    s.run.LINE.clear();
    s.next.TSCALE = 1.0;
    s.next.NCURVE = 0;
    s.next.IXY = 0;
}

NextPrompt resetAndConnect(Session& s, Console& con, const ReaderHooks& hooks)
{
    s.next.reset();
    // With no file open there is nothing to connect, so the freshly reset state goes straight to
    // the keyboard.
    if (s.run.IOPEN == 0)
        return NextPrompt::Keyboard;
    connect(s, con, hooks);
    return VUELVE(s.run.KFILE) == 2 ? NextPrompt::CommandFile : NextPrompt::Keyboard;
}

NextPrompt startUp(Session& s, Console& con, const ReaderHooks& hooks)
{
    s.shared.OSNAME = GETSYSOP();
    s.next = NextPlotState();
    s.shared.hdr.NUMVAR = 0;
    s.shared.hdr.TMAX = static_cast<double>(1.0e38f);
    s.run.KFILE = 0;
    s.run.KREREAD = 0;
    // The order matters: loadSettings reads from XDIR, and DISPOS needs the loaded NOCLEAN before
    // it deletes work files.
    s.run.XDIR = con.programFolder ? *con.programFolder : GETXDIR();
    loadSettings(s, con);
    DISPOS(s, con, hooks);
    // DISPOS sets KFORM, so the family can only be settled after it; 9 and 10 come from .cfg and
    // .cff names.
    s.run.KFAMILY = (s.shared.KFORM == 9 || s.shared.KFORM == 10) ? 2 : 1;
    const std::string& f = s.shared.FILENAME;
    if (!f.empty() && f[0] == '#') {
        s.shared.FILENAME = std::string(12, ' ');
        s.run.IOPEN = 0;
        s.run.KREREAD = 0;
        return resetAndConnect(s, con, hooks);
    }
    s.run.IOPEN = 1;
    // A command file is not connected here; the loop is told to read its commands first.
    if (!f.empty() && f[0] == '@')
        return NextPrompt::CommandFile;
    return resetAndConnect(s, con, hooks);
}

// Shown for --help: what a new user needs to start, the rest is in HELP.
const char* const kMurvainUsage =
    "Murvain: plots, analyses and exports the curves of plot files.\n"
    "Usage: murvain [FILE | @@COMMANDFILE]\n"
    "  FILE          a plot file (.pl4 is added to a name without extension), a\n"
    "                COMTRADE record (.cfg, or .cff for a single file), a PSS\n"
    "                (.pss) or CSV (.csv) curve file\n"
    "  @@COMMANDFILE runs the commands of that file, one a line, with the\n"
    "                answers to their questions on the lines after them\n"
    "Without FILE, Murvain lists the .pl4 files of the working folder and asks\n"
    "for one (Enter: no file, END: quit). At the PLOT: prompt, HELP shows the\n"
    "help on the commands and MENU lists them; STOP ends Murvain.\n"
    "Tessiva converts a plot file to COMTRADE files: tessiva --help.\n";

int runMurvain(Session& s, Console& con, const ReaderHooks& hooks, const PlotRoutines& plot,
               const StudyRoutines& study)
{
    // Tested before startUp, so that asking for the usage neither deletes work files nor opens the
    // log.
    if (asksForUsage(con)) {
        con.print(kMurvainUsage);
        con.flush();
        return 0;
    }
    try {
        const NextPrompt first = startUp(s, con, hooks);
        runCommandLoop(s, con, first, {hooks, plot, study});
    } catch (const ProgramStop& stop) {
        // A stop without a message still hands on its exit code.
        if (!stop.message().empty())
            con.print(" " + stop.message() + "\n");
        con.flush();
        return stop.code();
    }
    con.flush();
    return 0;
}

} // namespace pp
