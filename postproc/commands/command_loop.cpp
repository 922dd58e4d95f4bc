/*
 * Reads one line at a time from the keyboard or the open command file, normalises it, has it
 * recognised and runs its handler, until keyboard input ends. Handlers get the session, the
 * console, the routines and the loop itself as their input, through which the @, LOOP, ENDLOOP and
 * PAUSE handlers steer the reading. The session's KFILE tells whether lines come from the file,
 * and ILOOP, KLOOP and NLOOP hold the state of the active loop. A loop repeats by rewinding the
 * command file to just after its LOOP line, so no lines are stored.
 */
#include "postproc/commands/command_loop.h"

#include "postproc/commands/file_commands.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/next_plot.h"
#include "postproc/commands/plot_options.h"
#include "postproc/commands/plot_path.h"
#include "postproc/commands/settings.h"
#include "postproc/commands/study_commands.h"
#include "postproc/commands/utilities.h"

#include <array>
#include <fstream>
#include <memory>

namespace pp {

namespace {

constexpr std::size_t LINELEN = 254;

// The command file: read line by line, and restarted after a given line
// when a LOOP block repeats.
class CommandFile : public LineSource {
public:
    explicit CommandFile(const std::filesystem::path& p) : path_(p), in_(p) {}
    bool ok() const { return in_.is_open(); }
    std::optional<std::string> readLine() override
    {
        std::string l;
        if (!std::getline(in_, l))
            return std::nullopt;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.size() > LINELEN)
            l.resize(LINELEN);
        // Counted only after a successful read, so lineNo_ is the number of the last line handed
        // out.
        ++lineNo_;
        return l;
    }
    int lineNo() const { return lineNo_; }
    // Reading goes on with line `n` + 1.
    void restartAfter(int n)
    {
        // A read that met the end leaves the stream failed, and seekg does nothing on a failed
        // stream, so the state is cleared first.
        in_.clear();
        in_.seekg(0);
        lineNo_ = 0;
        for (int k = 0; k < n && readLine(); ++k) {
        }
    }
    // Reading goes on after the first line that is a LOOP command, looking
    // at most at `limit` lines.
    void restartAfterLoopLine(int limit)
    {
        in_.clear();
        in_.seekg(0);
        lineNo_ = 0;
        for (int k = 0; k < limit; ++k) {
            std::optional<std::string> l = readLine();
            if (!l)
                return;
            // The test works on a trimmed, lowered copy and looks at the first four characters
            // only, so an indented "LOOP 5" matches and "ENDLOOP" does not.
            std::string w = ltrim(*l);
            LOWSTR(w);
            if (w.compare(0, 4, "loop") == 0)
                return;
        }
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::ifstream in_;
    int lineNo_ = 0;
};

class Loop : public CommandInput {
public:
    Loop(Session& s, Console& con, const Routines& r) : s_(s), con_(con), routines_(r) {}

    void run(NextPrompt first)
    {
        if (first == NextPrompt::CommandFile) {
            // "@@name" at start-up: the name in the case it was given.
            openCommandFile(s_.shared.FILENAME.substr(1));
        }
        for (;;) {
            RunState& run = s_.run;
            prompt();
            // Settled before the read, since the same answer decides below what the end of input
            // means, whether "[]" is filled in and how an unknown line is treated.
            const bool fromFile = run.KFILE == 1 && file_;
            std::optional<std::string> raw = fromFile ? file_->readLine() : con_.keyboardLine();
            run.LINE.clear();
            run.LASTCMD.clear();
            run.TYPED.clear();
            if (!raw) {
                if (!fromFile)
                    return; // end of keyboard input ends the run as STOP does
                // The end of a command file hands control back to the keyboard instead of ending
                // the run.
                closeCommandFile();
                continue;
            }
            // LASTCMD keeps the line as read, with its "[]" and its comment; the changes below go
            // to the copies.
            run.LASTCMD = rtrim(*raw);
            std::string typed = ltrim(run.LASTCMD);
            if (typed.empty())
                continue;
            if (fromFile && run.ILOOP == 1)
                passNumber(typed);
            std::string line = typed;
            LOWSTR(line);
            if (line == "c" || line.compare(0, 2, "c ") == 0)
                continue;
            // Every handler sees the line without its comment, those that
            // keep the case as well as the others.
            if (const std::size_t brace = line.find('{'); brace != std::string::npos) {
                // The brace is found in the lowered copy and cuts both copies at the same place,
                // so LOWSTR must keep every character in its position.
                line = rtrim(line.substr(0, brace));
                typed = rtrim(typed.substr(0, brace));
            }
            run.LINE = line;
            run.TYPED = typed;
            const Cmd cmd = recognise(line, fromFile ? Source::CommandFile : Source::Keyboard, run.ILOOP == 1);
            // An unknown line in a command file is skipped without a message.
            if (cmd == Cmd::None) {
                if (!fromFile)
                    con_.message(" *** Unrecognizable  murvain  command. Try again.\n", s_.shared.hdr.NOLOG);
                continue;
            }
            execute(cmd);
        }
    }

    void readCommandFile(const std::string& name) override { openCommandFile(name); }

    void beginLoop() override
    {
        RunState& run = s_.run;
        run.ILOOP = 1;
        run.KLOOP = 1;
        IW33(con_, run.LINE, numbers_);
        const double v = numbers_[0];
        // Clamped before the cast, because converting a double beyond the range of int is
        // undefined. A count of 3e9 becomes 2000000000.
        run.NLOOP = v > 2.0e9 ? 2000000000 : v < -2.0e9 ? -2000000000 : static_cast<int>(v);
        loopFile_ = file_ ? file_->path() : std::filesystem::path();
        loopLine_ = file_ ? file_->lineNo() : 0;
    }

    void endLoop() override
    {
        RunState& run = s_.run;
        if (run.ILOOP != 1)
            return;
        // The count is tested at the end of a pass. LOOP 3 starts with KLOOP 1, goes back at 2 and
        // 3 and ends at 4; a count of 0 or less still gives one pass.
        ++run.KLOOP;
        if (run.KLOOP > run.NLOOP) {
            run.ILOOP = run.KLOOP = run.NLOOP = 0;
            run.LINE.clear();
            return;
        }
        if (!file_)
            return;
        // The saved line number means something only in the file that held the LOOP line. In
        // another file, the first LOOP line found there marks the start of the block.
        if (file_->path() == loopFile_)
            file_->restartAfter(loopLine_);
        else
            file_->restartAfterLoopLine(10000);
    }

    void pause() override
    {
        con_.print("<CR> to continue");
        // Read from the keyboard even while a command file is open, so the pause does not use up
        // the file's next line.
        con_.keyboardLine(); // end of input: go on
    }

private:
    Session& s_;
    Console& con_;
    const Routines& routines_;
    std::unique_ptr<CommandFile> file_;
    std::filesystem::path loopFile_; // command file whose LOOP line opened the active loop
    int loopLine_ = 0;
    std::array<double, 20> numbers_{};

    void prompt()
    {
        const int nolog = s_.shared.hdr.NOLOG;
        con_.message("\nLAST COMMAND:[" + rtrim(s_.run.LASTCMD) + "]\n", nolog);
        con_.print("PLOT: ");
        // The log gets its own line end here, while on the screen the cursor stays behind the
        // prompt for the typed command.
        con_.log("PLOT: \n", nolog);
    }

    // The first "[]" carries the pass number; the line keeps its length.
    void passNumber(std::string& line) const
    {
        const std::size_t at = line.find("[]");
        if (at == std::string::npos)
            return;
        const int k = s_.run.KLOOP;
        // Three characters take the place of two, so a line already at full length grows by one
        // and is cut again below. Passes above 999 show asterisks, as Fortran does for a number
        // too wide for its field.
        line.replace(at, 2, k >= 0 && k <= 999 ? fmtI(k, 3, 3) : std::string("***"));
        if (line.size() > LINELEN)
            line.resize(LINELEN);
    }

    void openCommandFile(const std::string& typed)
    {
        RunState& run = s_.run;
        const int nolog = s_.shared.hdr.NOLOG;
        run.KFILE = 1;
        run.CMDFNAME = rtrim(ltrim(typed));
        // The current file is closed before the new one is tried. Command files therefore do not
        // nest, and a name that fails leaves the run at the keyboard.
        closeFileOnly();
        con_.message("OK, READING COMMANDS FROM " + run.CMDFNAME + " \n", nolog);
        std::error_code ec;
        const std::filesystem::path p = con_.resolve(run.CMDFNAME);
        auto f = run.CMDFNAME.empty() ? nullptr : std::make_unique<CommandFile>(p);
        // An ifstream can open a folder on some systems, so being open is not enough and the path
        // must also be a regular file.
        if (!f || !std::filesystem::is_regular_file(p, ec) || !f->ok()) {
            con_.message("THE FILE " + run.CMDFNAME + "  DOESN'T EXIST.\n", nolog);
            run.KFILE = 0;
            return;
        }
        file_ = std::move(f);
        con_.setCommandFile(file_.get());
    }

    void closeFileOnly()
    {
        // The console holds a plain pointer to the file, so it is cleared before the file is
        // destroyed.
        con_.setCommandFile(nullptr);
        file_.reset();
    }

    // The loop state outlives the file on purpose: a file that ends inside
    // a loop leaves it active.
    void closeCommandFile()
    {
        closeFileOnly();
        s_.run.KFILE = 0;
    }

    void execute(Cmd cmd) { runCommand({s_, con_, routines_, cmd, this}); }
};

} // namespace

void onAt(const CommandCall& c)
{
    // The first character, the command sign, is dropped. TYPED is used because LINE is in lower
    // case and file names may depend on case.
    if (c.input)
        c.input->readCommandFile(c.s.run.TYPED.substr(1));
}

void onLoop(const CommandCall& c)
{
    if (c.input)
        c.input->beginLoop();
}

void onEndLoop(const CommandCall& c)
{
    if (c.input)
        c.input->endLoop();
}

void onPause(const CommandCall& c)
{
    if (c.input)
        c.input->pause();
}

void onRequest(const CommandCall& c)
{
    if (c.s.next.IXY == 1)
        xyRequest(c.s, c.con, c.r.plot, c.s.run.LINE);
    else
        plotRequest(c.s, c.con, c.r.plot, c.s.run.LINE);
}

// Unlike onRequest, this makes the normal plot request even in X-Y mode.
void onPlot(const CommandCall& c) { plotRequest(c.s, c.con, c.r.plot, c.s.run.LINE); }

void onGo(const CommandCall& c)
{
    if (c.s.next.ISHAFT == 1) {
        // Calling an empty std::function throws, so an unwired slot is passed over.
        if (c.r.plot.shaftGo)
            c.r.plot.shaftGo(c.s, c.con);
    } else {
        GO(c.s, c.con, c.r.plot);
    }
}

void onFile(const CommandCall& c) { fileCommand(c.s, c.con, c.r.hooks); }

void onPl4(const CommandCall& c) { pl4Command(c.s, c.con, c.r.hooks); }

void onAutoScale(const CommandCall& c) { autoScale(c.s, c.con, c.r.plot); }

void onSet(const CommandCall& c)
{
    Session& s = c.s;
    // SET takes a file name in the case it was typed.
    s.run.LINE = s.run.TYPED;
    SETTER(s, c.con);
    afterSet(s);
    if (s.run.KREREAD == 1) {
        s.run.LINE = s.run.LASTCMD = "SET (EDIT)";
        loadSettings(s, c.con);
        // Reset so that the next SET does not reread the settings again; afterSet then runs a
        // second time because the reread may have changed them.
        s.run.KREREAD = 0;
        afterSet(s);
        // The keyboard prompt follows the reread, as at start.
        s.run.KFILE = 0;
    }
}

void onShell(const CommandCall& c) { OSLIN(c.con, c.s.run.TYPED, c.s.shared.OSNAME, c.s.shared.hdr.NOLOG); }

void runCommandLoop(Session& s, Console& con, NextPrompt first, const Routines& routines)
{
    Loop(s, con, routines).run(first);
}

} // namespace pp
