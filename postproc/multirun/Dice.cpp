/*
 * Searches a solver's text listing for tables of the statistical distribution of peak values and
 * plots those the user picks. run opens a listing and scan walks its lines, noting the shot count
 * and the kind of quantity on the way; at a table header it shows the header and asks. plotTable
 * then reads the rows, derives the statistics and hands them to the plot routines. shots_, kind_
 * and base_ carry what earlier lines said into the plot, so lines must be handled in file order.
 * The session keeps the last plotted table and the line shown above the next header.
 */
#include "postproc/multirun/Dice.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/multirun/Lee54.h"
#include "postproc/multirun/StatPlots.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace pp {

namespace {

constexpr std::size_t kLineLength = 254;

// header() compares these over the full 48 or 52 columns, so their inner blanks count; the order
// of the branch texts fixes the kinds 2 to 5.
const char* const kNodeHeader = "Statistical distribution of peak voltage at node";
const char* const kBranchHeaders[4] = {
    "Statistical distribution of peak voltage  for branch", "Statistical distribution of peak current  for branch",
    "Statistical distribution of peak  power   for branch", "Statistical distribution of peak energy   for branch"};

// Columns a..b (from 1) of a line, blank-padded where the line is shorter.
std::string col(const std::string& line, std::size_t a, std::size_t b)
{
    // The size is tested first because substr throws when it starts past the end; an end column
    // past the line is just cut short.
    std::string out = a <= line.size() ? line.substr(a - 1, b - a + 1) : std::string();
    out.resize(b - a + 1, ' ');
    return out;
}

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// A fixed-column number: blanks inside are ignored and an all-blank field is
// 0. False when what is left is no number of the kind.
bool fieldReal(const std::string& field, double& v)
{
    std::string t;
    for (char c : field)
        if (c != ' ')
            t += (c == 'D' || c == 'd') ? 'E' : c;
    if (t.empty()) {
        v = 0;
        return true;
    }
    // strtod alone would take inf, nan and hexadecimal text, so the characters are checked first.
    // "1.5D 03" has become 1.5E03 by now and reads as 1500; a value too large for a double comes
    // out infinite and is refused.
    if (t.find_first_not_of("0123456789+-.Ee") != std::string::npos)
        return false;
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(v);
}

bool fieldInt(const std::string& field, double& v)
{
    std::string t;
    for (char c : field)
        if (c != ' ')
            t += c;
    const std::size_t digits = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    // Up to 18 characters fit a 64-bit integer, so strtoll cannot overflow. A sign with no digit
    // is refused, and "- 12" reads as -12.
    if (t.size() > 18 || (t.size() > digits && t.find_first_not_of("0123456789", digits) != std::string::npos) ||
        (t.size() == digits && digits == 1))
        return false;
    v = t.empty() ? 0.0 : static_cast<double>(std::strtoll(t.c_str(), nullptr, 10));
    return true;
}

// Counts the lines as it reads them, so that a table fault can be reported with its line number;
// rewind starts the count anew.
class Listing {
public:
    bool open(const std::filesystem::path& p)
    {
        in_.open(p, std::ios::binary);
        lineNo_ = 0;
        return in_.is_open();
    }
    void close() { in_.close(); }
    bool read(std::string& line)
    {
        // One character past the width keeps the CR of a CR LF line.
        if (!getKeptLine(in_, line, kLineLength + 1))
            return false;
        ++lineNo_;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kLineLength)
            line.resize(kLineLength);
        return true;
    }
    void rewind()
    {
        // A stream left in a failed state by reading at the end would not seek until that state is
        // cleared.
        in_.clear();
        in_.seekg(0);
        lineNo_ = 0;
    }
    int lineNo() const { return lineNo_; }

private:
    std::ifstream in_;
    int lineNo_ = 0;
};

enum class Header { None, Node, Branch, Summary };

struct TableFault {
    int line;
    std::string what;
};

class DiceRun {
public:
    DiceRun(Session& s, Console& con, const PlotOutput& out) : s_(s), con_(con), out_(out), nolog_(s.hdr().NOLOG) {}

    void run()
    {
        std::optional<std::string> name = commandLineName();
        for (;;) {
            if (!name)
                name = fileDialogue();
            if (!name)
                return;
            fileName_ = *name;
            // A name from the command line serves one round only; after the answer FILE the next
            // name is asked for.
            name.reset();
            const std::filesystem::path p = con_.resolve(fileName_);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(p, ec) || !listing_.open(p)) {
                con_.print("THE FILE " + rtrim(fileName_) + "  DOESN'T EXIST!\n");
                return;
            }
            // scan tells the first line by this count, so it starts at 0 for each listing; shot
            // count and kind carry over.
            scanned_ = 0;
            builtIn_ = false;
            const Next next = scan();
            listing_.close();
            if (next != Next::File)
                return;
        }
    }

private:
    enum class Next { End, File };

    Session& s_;
    Console& con_;
    PlotOutput out_;
    int nolog_;
    Listing listing_;
    std::string fileName_;
    int shots_ = 0;
    int kind_ = 1;
    double base_ = 1;
    bool plotted_ = false;
    // The listing's first line names the built-in solver.
    long scanned_ = 0;
    bool builtIn_ = false;

    // A name given with the command: the text after the word, trimmed.
    std::optional<std::string> commandLineName() const
    {
        // Only a text with a dot counts as holding a name. The first four characters are taken as
        // the command word: "DICE run1.lis" gives run1.lis, and min keeps a shorter text from
        // making substr throw.
        const std::string& line = s_.run.TYPED;
        if (line.find('.') == std::string::npos)
            return std::nullopt;
        return rtrim(ltrim(line.substr(std::min<std::size_t>(4, line.size()))));
    }

    std::optional<std::string> fileDialogue()
    {
        for (;;) {
            DSP_FILE(con_, "lis");
            con_.print("SEND .lis FILENAME [ DIR, END ] ");
            const std::optional<std::string> got = con_.answer(s_.run.KFILE);
            if (!got)
                return std::nullopt; // an ended command file ends the command as END does
            std::string answer = *got;
            // Four columns with the blank tell the words from names that begin alike: END gives
            // "END ", while ENDING gives "ENDI" and is taken as a file.
            const std::string head = fixedText(answer, 4);
            if (head == "END " || head == "end ")
                return std::nullopt;
            // The extension of the last path component goes; folders may hold dots.
            const std::size_t slash = answer.find_last_of('/');
            // For dir.1/case.out the search starts after the slash at 5 and finds the dot at 10,
            // which leaves dir.1/case.
            const std::size_t dot = answer.find('.', slash == std::string::npos ? 0 : slash + 1);
            if (dot != std::string::npos)
                answer.resize(dot);
            std::string name = rtrim(ltrim(answer)) + ".lis";
            if (head == "DIR " || head == "dir ") {
                std::string chosen = answer, ext = "lis";
                SEL_FILE(con_, chosen, ext);
                if (contains(chosen, "DIR") || contains(chosen, "dir"))
                    continue;
                name = chosen;
            }
            return name;
        }
    }

    Next scan()
    {
        std::string line;
        for (;;) {
            if (!listing_.read(line)) {
                listing_.rewind();
                if (!plotted_) {
                    // The built-in solver runs no statistic switches and
                    // tabulates nothing: its studies keep their peaks
                    // elsewhere, which the user is told instead of the
                    // engine's case.
                    if (builtIn_)
                        con_.message("This listing is the built-in solver's, which writes no statistics "
                                     "tabulation:\nthe runs of a built-in study (random Variables, #Simulations) "
                                     "keep their peak values\nin the results of a Write Monte Carlo model (its View "
                                     "in the component dialog).\n",
                                     nolog_);
                    else
                        con_.message("No statistics tabulation required in Zod data case,\nthere is no data to plot.\n",
                                     nolog_);
                    return Next::End;
                }
                con_.message("  ===  End-of-file.   REWIND will make file circular.\n", nolog_);
                continue;
            }
            // scanned_ runs on across a rewind, so this test is made once per listing. It comes
            // before shotCount, which may overwrite the line.
            if (++scanned_ == 1)
                builtIn_ = line.rfind("Rorazod Solver ", 0) == 0;
            shotCount(line);
            const Header h = header(line);
            if (h == Header::None) {
                // Kept because offer shows the line above a header together with the header.
                s_.study.DICEPREV = line;
                continue;
            }
            offer(h, line);
            con_.print("  CHOOSE [ <CR> to plot;  SKIP;  ABORT;  FILE ] : ");
            con_.log("  CHOOSE [ <CR> to plot;  SKIP;  ABORT;  FILE ] : \n", nolog_);
            const std::optional<std::string> got = con_.answer(s_.run.KFILE);
            // An ended command file leaves as ABORT does.
            if (!got || contains(*got, "ABORT") || contains(*got, "abort"))
                return Next::End;
            if (contains(*got, "SKIP") || contains(*got, "skip"))
                continue;
            if (contains(*got, "FILE") || contains(*got, "file"))
                return Next::File;
            plotTable(h, line);
        }
    }

    // A matching line is cut down in place to the text of its number, so the caller goes on with
    // the shortened line.
    void shotCount(std::string& line)
    {
        if (const std::size_t at = line.find("involves  NENERG ="); at != std::string::npos) {
            line = line.substr(line.find('=') + 1);
            readShots(line);
        }
        if (contains(line, "Build loop")) {
            line = col(line, 38, 44);
            readShots(line);
        }
    }

    void readShots(const std::string& text)
    {
        std::array<double, 1> v{};
        if (IW33(con_, text, v) != 0)
            return;
        // The fraction is dropped and the value held within 2e9 either way before the cast, which
        // would be undefined beyond the range of int: 250.7 gives 250 and 5e9 gives 2000000000.
        // When IW33 returns nonzero the earlier count stays.
        const double t = std::trunc(v[0]);
        shots_ = t > 2.0e9 ? 2000000000 : t < -2.0e9 ? -2000000000 : static_cast<int>(t);
    }

    // Sets kind_ on the way: 1 for a node, 2 to 5 for the four branch quantities. A SUMMARY header
    // leaves it as an earlier table set it.
    Header header(const std::string& line)
    {
        if (col(line, 1, 48) == kNodeHeader) {
            kind_ = 1;
            return Header::Node;
        }
        if (col(line, 3, 9) == "SUMMARY")
            return Header::Summary;
        for (int k = 0; k < 4; ++k)
            if (col(line, 1, 52) == kBranchHeaders[k]) {
                kind_ = k + 2;
                return Header::Branch;
            }
        return Header::None;
    }

    void offer(Header h, const std::string& line)
    {
        const std::string& prev = s_.study.DICEPREV;
        std::string text;
        if (h == Header::Branch)
            text = col(prev, 1, 78) + "\n" + col(line, 1, 78) + "\n" + col(line, 81, 131) + "\n";
        else
            text = col(prev, 1, 60) + "\n" + col(line, 1, 60) + "\n" + (h == Header::Node ? col(line, 63, 131) + "\n" : "");
        con_.message(text, nolog_);
    }

    // Reads the table after its header; the listing stands after the
    // standard deviation line, or after the faulty line.
    std::optional<TableFault> readTable(Header h, const std::string& headerLine, StatisticsTable& tab,
                                        TableStatistics& st, std::string& last)
    {
        // No base value is read from a summary header, so base_ then keeps the one of an earlier
        // table.
        if (h != Header::Summary) {
            const bool node = h == Header::Node;
            if (!fieldReal(node ? col(headerLine, 114, 128) : col(headerLine, 116, 130), base_))
                return TableFault{listing_.lineNo(), "the base value is no number"};
        }
        std::string line;
        // Five lines are passed over between a summary header and its rows, two after the other
        // headers.
        for (int k = 0; k < (h == Header::Summary ? 5 : 2); ++k)
            if (!listing_.read(line))
                return TableFault{listing_.lineNo(), "the listing ends inside the table"};
        for (;;) {
            if (!listing_.read(line))
                return TableFault{listing_.lineNo(), "the listing ends inside the table"};
            if (col(line, 1, 7) == "Summary")
                break;
            // A row is six fixed fields, 98 columns in all. cum must be a number as well, but it
            // is not kept.
            double iv, pu, val, frq, cum, pct;
            if (!fieldInt(col(line, 1, 10), iv) || !fieldReal(col(line, 11, 30), pu) ||
                !fieldReal(col(line, 31, 50), val) || !fieldInt(col(line, 51, 64), frq) ||
                !fieldInt(col(line, 65, 78), cum) || !fieldReal(col(line, 79, 98), pct))
                return TableFault{listing_.lineNo(), "a field of the table row is no number"};
            tab.TABX.push_back(iv);
            tab.TABPU.push_back(pu);
            tab.TABVAL.push_back(val);
            tab.TABFRQ.push_back(frq);
            tab.TABPCT.push_back(pct);
        }
        if (tab.TABX.empty())
            return TableFault{listing_.lineNo(), "the table has no row"};
        // The three lines after the rows are taken in this order; in each pair [0] is the grouped
        // and [1] the ungrouped value.
        std::array<double, 2>* rows[3] = {&st.mean, &st.variance, &st.deviation};
        for (auto* r : rows) {
            if (!listing_.read(line))
                return TableFault{listing_.lineNo(), "the listing ends before the three lines after Summary"};
            if (!fieldReal(col(line, 40, 54), (*r)[0]) || !fieldReal(col(line, 55, 73), (*r)[1]))
                return TableFault{listing_.lineNo(), "a statistics value is no number"};
        }
        tab.n = static_cast<int>(tab.TABX.size());
        last = line;
        return std::nullopt;
    }

    std::string tableName(Header h, const std::string& line) const
    {
        if (h == Header::Node)
            return fixedText(col(line, 52, 57), 15);
        if (h == Header::Branch)
            return fixedText(col(line, 56, 61) + "-" + col(line, 70, 75), 15);
        return fixedText("SUMMARY", 15);
    }

    static std::string statisticsBlock(const TableStatistics& st, int NSTATI)
    {
        const bool physical = NSTATI == 2 || NSTATI == 12 || NSTATI == -2 || NSTATI == -12;
        const std::string unit = physical ? " V" : " p.u.";
        const char* const labels[4] = {"                        Mean = ", "                    Variance = ",
                                       "          Standard deviation = ", "              2% overvoltage = "};
        const std::array<double, 2>* values[4] = {&st.mean, &st.variance, &st.deviation, &st.twoPercent};
        std::string b = "\n                                      Grouped data     Ungrouped data\n";
        // The variance is in the square of the values' unit.
        for (int k = 0; k < 4; ++k)
            b += labels[k] + fmtE((*values[k])[0], 19, 8, 1) + fmtE((*values[k])[1], 19, 8, 1) + unit +
                 (k == 1 ? "^2" : "") + "\n";
        return b + "\n";
    }

    void plotTable(Header h, const std::string& headerLine)
    {
        const int NSTATI = s_.set.NSTATI;
        StatisticsTable tab;
        TableStatistics st;
        std::string last;
        const std::string name = tableName(h, headerLine);
        // A faulty table is reported and given up; scan goes on with the line after the fault, and
        // the session's table stays as it was.
        if (const auto fault = readTable(h, headerLine, tab, st, last)) {
            con_.message(rtrim(fileName_) + ", line " + std::to_string(fault->line) + ": " + fault->what +
                             "; the table is not plotted.\n",
                         nolog_);
            return;
        }
        // A blank base field reads as 0, which would wipe out the scaled statistics, so 1 is used
        // in its place.
        if (base_ == 0)
            base_ = 1;
        const bool voltage = kind_ == 1 || kind_ == 2;
        if (voltage && (NSTATI == 2 || NSTATI == 12 || NSTATI == -2 || NSTATI == -12)) {
            // With base 100, a mean of 1.5, a deviation of 0.1 and a variance of 0.01 become 150,
            // 10 and 100.
            for (int k = 0; k < 2; ++k) {
                st.mean[k] *= base_;
                st.deviation[k] *= base_;
                st.variance[k] *= base_ * base_; // a variance scales with the square
            }
        }
        // Has to follow the scaling, so that the 2% value is in the same unit as the mean and the
        // deviation.
        for (int k = 0; k < 2; ++k)
            st.twoPercent[k] = st.mean[k] + kTwoPercent * st.deviation[k];
        const bool block = voltage && NSTATI != 10 && NSTATI != -10;
        const std::string blockText = block ? statisticsBlock(st, NSTATI) : std::string();
        con_.log(blockText, nolog_);

        // Chooses the abscissa: the per-unit column, the value column or, for other settings, the
        // integers of the first column already in TABX.
        if (NSTATI == 1 || NSTATI == 11 || NSTATI == -1 || NSTATI == -11)
            tab.TABX = tab.TABPU;
        else if (NSTATI == 2 || NSTATI == 12 || NSTATI == -2 || NSTATI == -12)
            tab.TABX = tab.TABVAL;
        // A single row is framed by two points of frequency 0: x = 5 with frequency 20 and
        // percentage 0 gives 4, 5, 6 with 0, 20, 0 and 100, 0, 0. This has to come after TABX is
        // chosen; the last two lists are only lengthened so that they too hold n entries.
        if (tab.n == 1) {
            const double x = tab.TABX[0], f = tab.TABFRQ[0], pct = tab.TABPCT[0];
            tab.TABX = {x - 1, x, x + 1};
            tab.TABFRQ = {0, f, 0};
            tab.TABPCT = {100, pct, 0};
            tab.TABPU.resize(3, 0.0);
            tab.TABVAL.resize(3, 0.0);
            tab.n = 3;
        }
        s_.study.DICETAB = std::move(tab);
        // tab has been moved from, so from here on the plots use the session's table.
        StatisticsTable& t = s_.study.DICETAB;
        s_.next.LEGEND[0] = name;

        const PlotSwitches set = plotSwitches(s_.set, s_.run.FONTNAME, s_.run.FONTFILE, nolog_);
        StatPlot p;
        p.shots = shots_;
        p.kind = kind_;
        p.titles = {s_.next.SUPTIT, s_.next.TITLE2, s_.next.TITLE3, s_.next.TITLE4};
        p.name = name;
        p.NSTATI = NSTATI;
        p.NSHADS = s_.set.NSHADS;
        // HISTPLO and GHISTPLO share one plot number; the probability plot below takes the next.
        p.KPLOT = ++s_.next.NPLOT;
        HISTPLO(con_, set, t, p, st.mean[1], st.deviation[1], out_);
        if (s_.set.NOGNU != 1)
            GHISTPLO(con_, t, p, s_.set.NOGRID);
        if (NSTATI != 0) {
            p.KPLOT = ++s_.next.NPLOT;
            PROBPLO(con_, set, t, p, st, out_);
        }
        con_.print(blockText);
        plotted_ = true;
        // The listing now stands after the deviation line, so that line, not the header, is the
        // one before whatever comes next.
        s_.study.DICEPREV = last;
    }
};

} // namespace

void DICE(Session& s, Console& con, const PlotOutput& out)
{
    DiceRun(s, con, out).run();
}

void wireMultirun(StudyRoutines& study)
{
    // The lambda has the two-argument form that the table holds and leaves the plot output to
    // DICE's default.
    study.DICE = [](Session& s, Console& con) { DICE(s, con); };
    wireSplit(study);
}

} // namespace pp
