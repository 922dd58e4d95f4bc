/*
 * Lists the stored variables by type for the user and collects the names to plot. CHOICE runs a
 * Lister, which writes node voltages, branch voltages and branch currents to the screen in pages
 * and to the log unpaged. NAMES runs a NameDialogue over the same three lists, matching typed bus
 * names and filling the caller's kplot, signc and ncurve. Names are brought to six characters on
 * both sides so that plain string comparison works.
 */
#include "postproc/plot/VariableList.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/session.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/Getvar.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace pp {

namespace {

// k counts from 1, and a number the list does not cover is treated as an empty name rather than
// read out of bounds.
std::string busName(const std::vector<std::string>& names, int k)
{
    return fixedText(k >= 1 && static_cast<std::size_t>(k - 1) < names.size() ? names[static_cast<std::size_t>(k - 1)] : "", 6);
}

// The variables of one type, as the curve store lists them (at most `count`).
std::vector<int> listOf(const std::vector<int>& list, int count)
{
    // A negative count is treated as 0 before the unsigned cast, which would otherwise turn it
    // into a huge number.
    const std::size_t n = std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Frequency-scan header of a list: the text in its field, `repeat` times.
std::string scanHeader(int modhfs, bool node, int count)
{
    if (modhfs < 1 || modhfs > 3)
        return {};
    // In modes 1 and 2 a heading covers a pair of entries, so four node entries get two and five
    // or more get three, as many as a line of six holds. Mode 3 headings span four columns and
    // appear at most once.
    int repeat = 0;
    if (node)
        repeat = count == 2 ? 1 : count == 4 ? 2 : count >= 5 ? 3 : 0;
    else
        repeat = count == 2 ? 1 : count >= 4 ? 2 : 0;
    if (modhfs == 3)
        repeat = std::min(repeat, 1);
    static const char* const nodeText[] = {"     Mag        Angle", "     Real       Imag",
                                           "     Mag        Angle      Real       Imag"};
    static const char* const branchText[] = {"     Mag               Angle", "     Real              Imag",
                                             "     Mag               Angle             Real              Imag"};
    const std::size_t width = node ? (modhfs == 3 ? 44 : 22) : (modhfs == 3 ? 66 : 36);
    std::string one = fixedText(node ? nodeText[modhfs - 1] : branchText[modhfs - 1], width);
    std::string out;
    for (int k = 0; k < repeat; ++k)
        out += one;
    return rtrim(out);
}

class Lister {
public:
    Lister(Session& s, Console& con) : s_(s), con_(con), nolog_(s.shared.hdr.NOLOG) {}

    void run()
    {
        const PlotHeader& h = s_.shared.hdr;
        const CurveStore& c = s_.shared.curves;
        pageLength_ = h.MODHFS != 0 ? 17 : 20;
        con_.print("  Data file [ " + rtrim(s_.shared.FILENAME) + "]\n");
        counter_ = 1;
        // Node voltages.
        std::vector<std::string> nodes;
        for (int k : listOf(c.LIST4, h.NTYPE4))
            nodes.push_back(fmtI(k, 4) + " " + busName(c.BUS1, k));
        // Line lengths are multiples of the heading: three pairs in modes 1 and 2, one group of
        // four in mode 3. Without a scan there is no heading and a line takes seven.
        const int perLine = h.MODHFS == 3 ? 4 : (h.MODHFS == 1 || h.MODHFS == 2) ? 6 : 7;
        section("Type-4 entries (node voltages):", scanHeader(h.MODHFS, true, h.NTYPE4), nodes, perLine, 7, true);
        branches("Type-8 entries (branch voltages, * branch power):", c.LIST8, h.NTYPE8);
        branches("Type-9 entries (branch currents, * branch energy):", c.LIST9, h.NTYPE9);
    }

private:
    Session& s_;
    Console& con_;
    int nolog_;
    int pageLength_ = 20;
    // Runs on from section to section, so the pause falls by lines shown rather than by list.
    int counter_ = 1;

    static std::string joined(const std::vector<std::string>& e, std::size_t from, std::size_t to)
    {
        std::string l;
        // The end may lie past the list, which lets callers ask for whole lines; an empty range
        // still yields a line break.
        for (std::size_t k = from; k < to && k < e.size(); ++k)
            l += e[k];
        return l + "\n";
    }

    void branches(const std::string& title, const std::vector<int>& list, int count)
    {
        const CurveStore& c = s_.shared.curves;
        const std::vector<int> vars = listOf(list, count);
        // Above 999 a number needs four columns; its flag then follows it.
        const int width = vars.size() > 999 ? 4 : 3;
        std::vector<std::string> e;
        for (int v : vars) {
            // A negative entry marks power or energy; the number shown and looked up is its
            // absolute value.
            const int k = std::abs(v);
            e.push_back(fmtI(k, width) + (v < 0 ? "*" : " ") + " " + busName(c.BUS1, k) + "-" + busName(c.BUS2, k));
        }
        ++counter_;
        section(title, scanHeader(s_.shared.hdr.MODHFS, false, count), e, 4, 4, false);
    }

    // Screen and log are laid out separately. The title goes to the screen even for an empty list,
    // to the log only with entries. The log gets perLogLine entries a line without pauses; the
    // screen gets perLine and stops when a page is full.
    void section(const std::string& title, const std::string& header, const std::vector<std::string>& e, int perLine,
                 int perLogLine, bool emptyWhenNone)
    {
        const bool scan = s_.shared.hdr.MODHFS != 0;
        con_.print(title + "\n");
        if (!e.empty()) {
            con_.log(title + "\n", nolog_);
            if (scan) {
                con_.log(header + "\n", nolog_);
                con_.print(header + "\n");
            }
        }
        if (nolog_ == 0) {
            std::string log;
            for (std::size_t k = 0; k < e.size(); k += static_cast<std::size_t>(perLogLine))
                log += joined(e, k, k + static_cast<std::size_t>(perLogLine));
            con_.log(e.empty() ? std::string("\n") : log, 0);
        }
        const std::size_t r = static_cast<std::size_t>(perLine);
        if (e.size() <= r) {
            if (!e.empty() || emptyWhenNone)
                con_.print(joined(e, 0, e.size()));
            return;
        }
        const std::size_t full = e.size() / r;
        for (std::size_t line = 0; line < full; ++line) {
            // With a page length of 20 and the counter at 1, nineteen full lines pass and the
            // pause comes before the twentieth. The scan header is repeated because the old one
            // may have scrolled away.
            if (++counter_ > pageLength_) {
                counter_ = 0;
                con_.print("<CR> to continue");
                con_.keyboardLine();
                if (scan)
                    con_.print(header + "\n");
            }
            con_.print(joined(e, line * r, line * r + r));
        }
        if (e.size() % r != 0)
            con_.print(joined(e, full * r, e.size()));
    }
};

// The names dialogue of one run.
class NameDialogue {
public:
    // The spans and ncurve belong to the caller and are filled as names are accepted, so choices
    // made before the dialogue stops are kept.
    NameDialogue(Console& con, const SharedData& d, std::span<int> kplot, std::span<double> signc, int& ncurve, int kfile)
        : con_(con), d_(d), kplot_(kplot), signc_(signc), ncurve_(ncurve), kfile_(kfile), nolog_(d.hdr.NOLOG)
    {
    }

    void run()
    {
        std::fill(kplot_.begin(), kplot_.end(), 0);
        std::fill(signc_.begin(), signc_.end(), 1.0);
        ncurve_ = 0;
        const PlotHeader& h = d_.hdr;
        const CurveStore& c = d_.curves;
        // END leads on to the next type of variable. BACK, LAST, the end of input or a full
        // request gives Stop, which skips the remaining types; the request gathered so far is
        // still listed.
        Phase next = Phase::Next;
        if (h.NTYPE4 > 0)
            next = nodePhase(listOf(c.LIST4, h.NTYPE4));
        if (next == Phase::Next && h.NTYPE8 > 0)
            next = branchPhase(listOf(c.LIST8, h.NTYPE8), "SEND BRANCH VOLTAGE NAMES OR END [",
                               "---List of branch voltages does not include ");
        if (next == Phase::Next && h.NTYPE9 > 0)
            branchPhase(listOf(c.LIST9, h.NTYPE9), "SEND BRANCH CURRENT NAMES OR END [",
                        "---List of branch currents does not include ");
        if (ncurve_ > 0)
            listRequest(con_, d_, kplot_, ncurve_);
    }

private:
    enum class Phase { Next, Stop };
    Console& con_;
    const SharedData& d_;
    std::span<int> kplot_;
    std::span<double> signc_;
    int& ncurve_;
    int kfile_;
    int nolog_;
    std::string name1_ = std::string(6, ' '), name2_ = std::string(6, ' ');

    void prompt(const std::string& text, bool emptyLineFirst = true)
    {
        if (emptyLineFirst)
            con_.message("\n", nolog_);
        // No line break on the screen, so the answer is typed behind the question; the log gets
        // one.
        con_.print(text);
        con_.log(text + "\n", nolog_);
    }

    // A control word of the answer, or nothing.
    static std::optional<Phase> control(const std::string& name)
    {
        // Only the first letters are compared, so a name such as ENDBUS is taken as END. Lower
        // case is known for end alone.
        if (name.compare(0, 3, "END") == 0 || name.compare(0, 3, "end") == 0)
            return Phase::Next;
        if (name.compare(0, 4, "BACK") == 0 || name.compare(0, 4, "LAST") == 0)
            return Phase::Stop;
        return std::nullopt;
    }

    // False when the request is full: the dialogue then ends.
    bool add(int var, double sign)
    {
        // The limit is the smaller of the two spans, so neither write below can run past its end.
        if (ncurve_ >= static_cast<int>(std::min(kplot_.size(), signc_.size()))) {
            con_.message(" --- No more than 20 curves can be chosen.\n", nolog_);
            return false;
        }
        kplot_[static_cast<std::size_t>(ncurve_)] = var;
        signc_[static_cast<std::size_t>(ncurve_)] = sign;
        ++ncurve_;
        return true;
    }

    Phase nodePhase(const std::vector<int>& vars)
    {
        const CurveStore& c = d_.curves;
        for (;;) {
            prompt("SEND NODE NAME OR END [" + name1_ + "] : ");
            const std::optional<std::string> a = con_.answer(kfile_);
            if (!a)
                return Phase::Stop;
            name1_ = fixedText(*a, 6);
            if (const auto ctl = control(name1_))
                return *ctl;
            int found = 0;
            // The search runs to the end, so of several variables with the same name the last one
            // is taken.
            for (int v : vars)
                if (busName(c.BUS1, std::abs(v)) == name1_)
                    found = std::abs(v);
            if (found == 0)
                con_.message("---List of node voltages does not include \"" + name1_ + "\".  Try again.\n", nolog_);
            else if (!add(found, 1.0))
                return Phase::Stop;
        }
    }

    Phase branchPhase(const std::vector<int>& vars, const std::string& ask, const std::string& missing)
    {
        const CurveStore& c = d_.curves;
        // Clears what the previous type left, so its names are not shown in this prompt.
        name1_.assign(6, ' ');
        name2_.assign(6, ' ');
        for (;;) {
            prompt(ask + name1_ + "," + name2_ + "] : ");
            const std::optional<std::string> a = con_.answer(kfile_);
            if (!a)
                return Phase::Stop;
            // The answer is split by position: characters 1 to 6 are the first bus, 7 to 12 the
            // second, so the split relies on the first name filling six columns.
            const std::string twelve = fixedText(*a, 12);
            name1_ = twelve.substr(0, 6);
            name2_ = twelve.substr(6, 6);
            if (const auto ctl = control(name1_))
                return *ctl;
            std::vector<int> matches; // negative: matched in reverse order
            for (int v : vars) {
                const int k = std::abs(v);
                const std::string b1 = busName(c.BUS1, k), b2 = busName(c.BUS2, k);
                // The forward order is tested first, so a branch with the same name at both ends
                // matches once, as forward.
                if (b1 == name1_ && b2 == name2_)
                    matches.push_back(k);
                else if (b2 == name1_ && b1 == name2_)
                    matches.push_back(-k);
            }
            if (matches.empty()) {
                con_.message(missing + "\"" + name1_ + "-" + name2_ + "\".  Try again.\n", nolog_);
                continue;
            }
            int chosen = matches.front();
            if (matches.size() > 1) {
                const std::optional<int> pick = select(matches);
                if (!pick)
                    return Phase::Stop;
                chosen = *pick;
            }
            // A reversed match stores the positive number with sign -1, which carries the polarity
            // apart from the variable.
            if (!add(std::abs(chosen), chosen < 0 ? -1.0 : 1.0))
                return Phase::Stop;
        }
    }

    // The entry the user picks among several matches; nothing at the end of input.
    std::optional<int> select(const std::vector<int>& matches)
    {
        std::string numbers;
        for (int m : matches)
            numbers += fmtI(m, 12);
        con_.message("WARNING! Two  or  more output variables satisfy the\n"
                     "         user`s branch request. Indices of the Drel\n"
                     "         output vector for these follows, with a \"-\"\n"
                     "         sign indicating polarity reversal: " + numbers + "\n",
                     nolog_);
        for (;;) {
            prompt("SELECT THE DESIRED ENTRY AMONG THESE : ", false);
            const std::optional<std::string> a = con_.answer(kfile_);
            if (!a)
                return std::nullopt;
            int v = 0;
            bool read = false;
            try {
                ListInput in(*a);
                read = in.read(v) == ListInput::Got::Value;
            } catch (const ListInputError&) {
                con_.message("   ---  ???    Illegal data. Resend line \n", nolog_);
            }
            // A typed sign is ignored: with 12 and -15 offered, both 15 and -15 return -15, the
            // polarity found by the name match. After unreadable input nothing matches, and the
            // question is repeated unless kfile is 1.
            for (int m : matches)
                if (read && std::abs(m) == std::abs(v))
                    return m;
            // A command file's next line is its next command, not a second
            // try: the question ends without a choice.
            if (kfile_ == 1) {
                con_.message("   ---  The command file's answer is no entry of these: the question ends, nothing is "
                             "chosen.\n",
                             nolog_);
                return std::nullopt;
            }
        }
    }
};

} // namespace

void CHOICE(Session& s, Console& con) { Lister(s, con).run(); }

void NAMES(Console& con, const SharedData& data, std::span<int> kplot, std::span<double> signc, int& ncurve, int kfile)
{
    NameDialogue(con, data, kplot, signc, ncurve, kfile).run();
}

} // namespace pp
