/*
 * Reads a fitter's result listing and draws its order diagrams, frequency responses and step
 * responses block by block. AGFPLOT loads the whole text, Records cuts it into fixed-width lines,
 * and Reader walks them as a state machine in which each block method returns the state to go on
 * with. The walk has no normal return: a thrown Stop ends it, and AGFPLOT shows its message if
 * there is one. The pages share one FittingArrays, so each diagram must be drawn before the next
 * set of data is read into it.
 */
#include "postproc/studies/Agfplot.h"

#include "common/BoundedRead.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/Param.h"

#include <cmath>
#include <cctype>
#include <cstring>
#include <limits>
#include <optional>
#include <filesystem>
#include <vector>

namespace pp {
namespace {

// Every record is padded or cut to this width, so the tests on fixed columns further down stay
// inside the string even for a short or blank line.
constexpr std::size_t kRecord = 80;

// The end of the command: quiet at the end of the file, with a message when
// the file is damaged.
struct Stop {
    // Empty for the quiet end; AGFPLOT prints only a text that is not empty.
    std::string message;
};

// The result file as 80-character records, with the byte offset of each so
// that a count can be checked against what is left.
class Records {
public:
    Records(const std::string& text, std::string name) : name_(std::move(name))
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, std::min(end - start, kRecord + 1));
            // With CR LF line ends the carriage return is still on the line. It goes before the
            // padding, so that "AB" and a carriage return become AB and 78 blanks.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            line.resize(kRecord, ' ');
            lines_.push_back(std::move(line));
            offsets_.push_back(start);
            // Steps over the newline. A text that ends in one gives no extra blank record: for
            // "A\n" start becomes 2, the size of the text, and the loop ends.
            start = end + 1;
        }
        size_ = text.size();
    }

    // The next record; the end of the file ends the command quietly.
    const std::string& next()
    {
        if (pos_ >= lines_.size())
            throw Stop{};
        // The reference stays good over later calls, since lines_ does not change after the
        // constructor; the block methods rely on this when they hold a line while reading on.
        return lines_[pos_++];
    }
    // The next record, where the end of the file is damage.
    const std::string& nextOrFail(const char* what)
    {
        if (pos_ >= lines_.size())
            fail(std::string("the file ends ") + what);
        return lines_[pos_++];
    }
    // The record last given. At least one record must have been read, as pos_ - 1 has no meaning
    // at the start.
    const std::string& current() const { return lines_[pos_ - 1]; }
    // Makes next() give the last record once more; at the start of the file it does nothing.
    void back()
    {
        if (pos_ > 0)
            --pos_;
    }
    // Bytes from the start of the next record to the end of the text. Line ends count, and so do
    // characters cut off beyond column 80, so this is an upper limit on what is left to read.
    std::size_t bytesLeft() const { return pos_ < offsets_.size() ? size_ - offsets_[pos_] : 0; }
    // pos_ is the index of the next record, which is also the number, from 1, of the one last
    // given; that is the line the message names.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw Stop{"File " + name_ + ", line " + std::to_string(pos_) + ": " + what + "."};
    }

private:
    std::string name_;
    std::vector<std::string> lines_;
    std::vector<std::size_t> offsets_;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

bool contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }
// Column a counts from 1, as in the listing's layout: a = 4 compares from index 3.
bool at(const std::string& line, std::size_t a, const char* text) { return line.compare(a - 1, std::strlen(text), text) == 0; }

bool charAdmittanceMarker(const std::string& l) { return at(l, 4, "*** CHARACTERISTIC ADMITTANCE"); }
bool kizilcayMarker(const std::string& l) { return at(l, 1, "KIZILCAY F-DEPENDENT"); }
bool stepLine(const std::string& l) { return at(l, 1, "STEP RESPONSE"); }
bool voltageMarker(const std::string& l) { return at(l, 4, "*** VOLTAGE DEFORMATION"); }

// The name stands in columns 4 to 16. Its trailing blanks stay, so titles pass it through rtrim.
std::string blockName(const std::string& l) { return l.substr(3, 13); }

// A number field of the fitter's tables; the words its run time writes for
// a number that is none (NaN, Infinity) read as such, so that the row is
// known and can be told about.
std::optional<double> fitterNumber(const std::string& line, Span s)
{
    if (const std::optional<double> v = realAt(line, s))
        return v;
    // Blanks are dropped and letters made small before the comparison, so a field holding "
    // -Infinity" becomes "-infinity".
    std::string w;
    for (char c : line.substr(s.a - 1, s.b - s.a + 1))
        if (c != ' ')
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The sign is noted before it is removed, as it decides between the two infinities; for a NaN
    // it has no effect.
    const bool negative = !w.empty() && w[0] == '-';
    if (!w.empty() && (w[0] == '-' || w[0] == '+'))
        w.erase(0, 1);
    if (w == "nan" || w == "nan(q)" || w == "nanq")
        return std::numeric_limits<double>::quiet_NaN();
    if (w == "inf" || w == "infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Any other text means that the line is no table row, which is how orderTable finds the end of
    // its table.
    return std::nullopt;
}

// A default row is all zeros; plotOrders uses such rows to fill up a short table.
struct OrderRow {
    double sd = 0, aic = 0;
    bool unstable = false; // the fitter found no stable model of this order
};

// The block whose data were read last, so that stepResponse knows where to go back to.
enum class Kind { None, Voltage, Admittance };
// The states of Reader::run. Voltage shows the block's heading and sets kind_ before the block is
// read; VoltageNext goes straight to the block, for a caller that has already shown the heading.
enum class Go { Scan, Voltage, VoltageNext, Admittance, Step, Kizilcay };

// Holds references only, so all that is passed in must outlive it. The counter is the caller's own
// and goes up just before each page is drawn; a diagram that is skipped takes no number.
class Reader {
public:
    Reader(Records& rec, Console& con, int nolog, FittingArrays& agf, int& counter, FittedPlotter& plotter)
        : r_(rec), con_(con), nolog_(nolog), agf_(agf), counter_(counter), plotter_(plotter)
    {
    }

    void run()
    {
        // Each pass runs one state and takes the next from its return value. The loop has no exit
        // of its own: it ends when a read runs past the last record or a block throws Stop.
        Go go = Go::Scan;
        for (;;) {
            switch (go) {
            case Go::Scan: go = scan(); break;
            case Go::Voltage:
                con_.message(" *** VOLTAGE DEFORMATION\n", nolog_);
                kind_ = Kind::Voltage;
                go = voltageBlock();
                break;
            case Go::VoltageNext: go = voltageBlock(); break;
            case Go::Admittance: go = admittanceBlock(); break;
            case Go::Step: go = stepResponse(); break;
            case Go::Kizilcay: go = kizilcayBlock(); break;
            }
        }
    }

private:
    Records& r_;
    Console& con_;
    int nolog_;
    FittingArrays& agf_;
    int& counter_;
    FittedPlotter& plotter_;
    Kind kind_ = Kind::None;
    // Name of the last voltage or admittance block. It outlives the block, because the step
    // response that follows uses it in its title.
    std::string name_;
    double dt_ = 0, tau_ = 0;
    std::vector<OrderRow> table_;

    Go scan()
    {
        for (;;) {
            const std::string& l = r_.next();
            if (charAdmittanceMarker(l))
                return Go::Admittance;
            if (kizilcayMarker(l))
                return Go::Kizilcay;
            if (stepLine(l))
                return Go::Step;
            if (voltageMarker(l))
                return Go::Voltage;
        }
    }

    // Rows until a line that is no row; that line stays the current one.
    // Returns the order number of the first line read.
    std::optional<int> orderTable(bool firstRowDue = false)
    {
        table_.clear();
        std::optional<int> first;
        for (bool firstLine = true;; firstLine = false) {
            const std::string& l = firstLine && firstRowDue ? r_.nextOrFail("at the first order row") : r_.next();
            // The number is taken before the UNSTABLE test, so a table that opens with an unstable
            // order still tells where its numbering starts.
            if (firstLine)
                first = intAt(l, {1, 2});
            if (at(l, 5, "UNSTABLE")) {
                table_.push_back({0, 0, true});
                continue;
            }
            const std::optional<int> order = intAt(l, {1, 2});
            const std::optional<double> sd = fitterNumber(l, {3, 17}), aic = fitterNumber(l, {18, 32});
            if (!order || !sd || !aic)
                return first;
            table_.push_back({*sd, *aic});
        }
    }

    void plotOrders(int firstOrder, const std::string& title, const std::string& subtitle)
    {
        // One row alone gets a second row of zeros, so the diagram has a line.
        while (table_.size() < 2)
            table_.push_back({});
        // An order without a stable model, or without numbers, has no fit
        // quality: drawn as 0 it would look the best of all.
        std::vector<std::pair<int, OrderRow>> drawn;
        // The order comes from the row's place in the table, not from the number printed on it.
        // Rows left out still take their place: with firstOrder 1 and the second row unstable,
        // orders 1 and 3 are drawn.
        for (std::size_t k = 0; k < table_.size(); ++k) {
            const OrderRow& row = table_[k];
            const int order = firstOrder + static_cast<int>(k);
            if (row.unstable || !std::isfinite(row.sd) || !std::isfinite(row.aic)) {
                con_.message(" Order " + std::to_string(order) + " of " + rtrim(title) +
                                 (row.unstable ? " was marked UNSTABLE by the fitter"
                                               : " has an SD or AIC that is not a number") +
                                 ": it is left out of the SD and AIC diagram.\n",
                             nolog_);
                continue;
            }
            drawn.emplace_back(order, row);
        }
        if (drawn.empty()) {
            con_.message(" No order of " + rtrim(title) + " has a fit to draw: the SD and AIC diagram is not drawn.\n",
                         nolog_);
            return;
        }
        const int n = static_cast<int>(drawn.size());
        // SD goes into column 1 for the upper diagram and AIC into column 3 for the lower one.
        // Columns 2 and 4 are left alone, as the page asks for one curve.
        agf_.allocate(n, 4);
        for (int k = 1; k <= n; ++k) {
            agf_.AGFX[static_cast<std::size_t>(k - 1)] = drawn[static_cast<std::size_t>(k - 1)].first;
            agf_.y(k, 1) = drawn[static_cast<std::size_t>(k - 1)].second.sd;
            agf_.y(k, 3) = drawn[static_cast<std::size_t>(k - 1)].second.aic;
        }
        FittedPage p;
        p.title = title;
        p.subtitle = subtitle;
        p.blockName = name_;
        p.xLabel = "ORDER";
        p.yUpper = "SD";
        p.yLower = "AIC";
        p.legend1 = " ";
        p.legend2 = " ";
        p.curves = 1;
        ++counter_;
        plotter_.draw(p, agf_, counter_);
    }

    // N from a number-of-points line; a line that does not read ends the command.
    int pointCount(const std::string& line)
    {
        double v[1] = {0};
        if (IW33(con_, line, v) != 0)
            r_.fail("no number of points");
        // Written as a negated "less than" so that a NaN fails as well. The limit lies below the
        // largest int, 2147483647, which keeps the cast below defined. A negative count passes
        // here, and records() treats it as no rows.
        if (!(std::fabs(v[0]) < 2.0e9))
            r_.fail("a number of points the file cannot hold");
        return static_cast<int>(std::trunc(v[0]));
    }

    // N free-form records of `width` numbers into AGF; a record may run over
    // several lines.
    void records(int n, int width)
    {
        // Every number takes a digit and a separator at least.
        if (n > 0 && static_cast<double>(n) * width * 2 > static_cast<double>(r_.bytesLeft()))
            r_.fail(std::to_string(n) + " points, more than the file can hold");
        const int rows = std::max(n, 0);
        agf_.allocate(rows, width - 1);
        std::vector<double> v(static_cast<std::size_t>(width));
        // Each record starts on a new line, and values left over on its last line are passed over.
        // With width 5, the lines "1 2 3" and "4 5 6" give 1 to 5; the 6 is not used.
        for (int k = 1; k <= rows; ++k) {
            // Cleared for each record, so values that a slash or an empty field leaves out are 0
            // and not those of the record before.
            std::fill(v.begin(), v.end(), 0.0);
            int got = 0;
            for (bool continued = false; got < width; continued = true) {
                const std::string& l = r_.nextOrFail("inside the data records");
                ListInput in(l, continued);
                try {
                    while (got < width) {
                        if (in.read(v[static_cast<std::size_t>(got)]) == ListInput::Got::End)
                            break;
                        ++got;
                    }
                } catch (const ListInputError& e) {
                    r_.fail(std::string("a record that does not read (") + e.what() + ")");
                }
                // A slash ends the record even when it is short; without this test the next
                // record's line would be taken to fill it up.
                if (in.slashSeen())
                    break;
            }
            // The first number is the abscissa; the other width - 1 go into columns 1 and up.
            agf_.AGFX[static_cast<std::size_t>(k - 1)] = v[0];
            for (int c = 1; c < width; ++c)
                agf_.y(k, c) = v[static_cast<std::size_t>(c)];
        }
        dropUnreadable(rows, width);
    }

    // A record holding a number that is not finite cannot be drawn: it is
    // left out, and said so.
    void dropUnreadable(int rows, int width)
    {
        // Row numbers from 1, in file order, so the rows kept stay in their sequence.
        std::vector<int> keep;
        for (int k = 1; k <= rows; ++k) {
            bool finite = std::isfinite(agf_.AGFX[static_cast<std::size_t>(k - 1)]);
            for (int c = 1; c < width; ++c)
                finite = finite && std::isfinite(agf_.y(k, c));
            if (finite)
                keep.push_back(k);
        }
        if (static_cast<int>(keep.size()) == rows)
            return;
        con_.message(" " + std::to_string(rows - static_cast<int>(keep.size())) + " of the " + std::to_string(rows) +
                         " data records of " + rtrim(name_) + " hold a number that is not finite: they are left out.\n",
                     nolog_);
        // The rows kept are copied into a store of their own size, which then replaces the old
        // one. Later code must therefore go by the rows in agf_, not by the count read from the
        // file.
        FittingArrays kept;
        kept.allocate(static_cast<int>(keep.size()), width - 1);
        for (std::size_t j = 0; j < keep.size(); ++j) {
            kept.AGFX[j] = agf_.AGFX[static_cast<std::size_t>(keep[j] - 1)];
            for (int c = 1; c < width; ++c)
                kept.y(static_cast<int>(j) + 1, c) = agf_.y(keep[j], c);
        }
        agf_ = std::move(kept);
    }

    // Draws what records() has just put into agf_, so it must follow a read of width 5: the
    // abscissa and four columns for two curves in two diagrams.
    void plotResponse(const std::string& title, const std::string& subtitle, const char* yUpper)
    {
        FittedPage p;
        p.title = title;
        p.subtitle = subtitle;
        p.blockName = name_;
        p.xLabel = "Frequency (Hz)";
        p.yUpper = yUpper;
        p.yLower = "Phase (Degrees)";
        p.legend1 = "Theory";
        p.legend2 = "Fitted";
        p.curves = 2;
        p.xMode = -1;
        p.yUpperMode = -1;
        p.yLowerMode = 1;
        ++counter_;
        plotter_.draw(p, agf_, counter_);
    }

    int readPoints(const std::string& line, const char* label)
    {
        const int n = pointCount(line);
        con_.message(std::string(label) + " " + std::to_string(n) + "\n", nolog_);
        return n;
    }

    // Entered after its marker line was shown; the marker is the current line.
    Go voltageBlock()
    {
        const std::string* l = &r_.next();
        if (charAdmittanceMarker(*l))
            return Go::Admittance;
        l = &r_.next();
        if (charAdmittanceMarker(*l))
            return Go::Admittance;
        name_ = blockName(*l);
        l = &r_.next();
        const std::optional<double> dt = realAt(*l, {1, 12}), tau = realAt(*l, {13, 26});
        // Without both numbers this is no block of the expected form, and the search for a marker
        // goes on from the next line.
        if (!dt || !tau)
            return Go::Scan;
        dt_ = *dt;
        tau_ = *tau;
        con_.message(" TIME STEP, TRAVEL TIME " + fmtE(dt_, 14, 6) + " " + fmtE(tau_, 14, 6) + "\n", nolog_);
        r_.next();
        r_.next();
        orderTable();
        // Starts with the line that ended the table, which may be the OPTIMUM line itself. One
        // more record is read after that line is found, so the current one is then the number of
        // points.
        for (;;) {
            const bool optimum = contains(r_.current(), "OPTIMUM");
            r_.next();
            if (optimum)
                break;
        }
        // Must come before records(), which overwrites agf_ with the response data.
        plotOrders(1, "Voltage Deformation matrix [H], " + rtrim(name_),
                   "DT= " + fmtE(dt_, 10, 4) + " TAU= " + fmtE(tau_, 10, 4));
        const int n = readPoints(r_.current(), " NUMBER OF POINTS :");
        records(n, 5);
        plotResponse("Voltage Deformation matrix [H] " + rtrim(name_), "", "Module (pu)");
        const std::string& next = r_.next();
        if (stepLine(next))
            return Go::Step;
        if (charAdmittanceMarker(next))
            return Go::Admittance;
        // Any other line is taken as the heading of a further voltage block and is used up by
        // that.
        return Go::Voltage;
    }

    // Each pass reads one block, and the next starts right after its data. Only a step response
    // leads out of the loop, apart from Stop.
    Go admittanceBlock()
    {
        for (;;) {
            con_.message(" Characteristic admittance\n", nolog_);
            kind_ = Kind::Admittance;
            const std::string* l = &r_.next();
            // Tested before the shorter text, because "NO STEP RESPONSE" contains "STEP RESPONSE"
            // and would otherwise be read as one.
            if (contains(*l, "NO STEP RESPONSE"))
                continue;
            if (contains(*l, "STEP RESPONSE"))
                return Go::Step;
            name_ = blockName(r_.next());
            l = &r_.next();
            if (contains(*l, "NO STEP RESPONSE"))
                continue;
            // Without such a line dt_ keeps the value of an earlier block.
            if (contains(*l, "time step")) {
                const std::optional<double> dt = realAt(*l, {1, 12});
                if (!dt)
                    r_.fail("a time step that does not read");
                dt_ = *dt;
            }
            r_.next();
            orderTable();
            for (;;) {
                // A heading line may stand before the OPTIMUM line. It is stepped over first, so
                // that the test below looks at the line after it.
                if (contains(r_.current(), "C  SD"))
                    r_.next();
                const bool optimum = contains(r_.current(), "OPTIMUM");
                r_.next();
                if (optimum)
                    break;
            }
            const std::string title = "Characteristic admittance [Y0], " + rtrim(name_);
            const std::string subtitle = "DT= " + fmtE(dt_, 10, 4);
            plotOrders(1, title, subtitle);
            const int n = readPoints(r_.current(), " NUMBER OF POINTS :");
            records(n, 5);
            plotResponse(title, subtitle, "Module (Siemens)");
        }
    }

    // Entered with the STEP RESPONSE line as the current one. The count is on the next line,
    // followed by records of a time and an amplitude.
    Go stepResponse()
    {
        con_.message(" Step response\n", nolog_);
        const std::string& l = r_.nextOrFail("at the step response's number of points");
        int n = 0;
        try {
            ListInput in(l);
            // A line without a value leaves this at 0, which gives no rows and so the message
            // about too few points.
            double v = 0;
            in.read(v);
            if (!(std::fabs(v) < 2.0e9))
                r_.fail("a number of points the file cannot hold");
            n = static_cast<int>(std::trunc(v));
        } catch (const ListInputError& e) {
            r_.fail(std::string("a number of points that does not read (") + e.what() + ")");
        }
        con_.message(" NUMBER OF POINTS  " + std::to_string(n) + "\n", nolog_);
        records(n, 2);
        // Goes by the rows kept, not by n: of 3 records with 2 not finite only one is left, and
        // that makes no curve.
        if (agf_.rows < 2) {
            con_.print("Sorry, only a point in step response. Plot aborted\n");
            WAIT(con_, 3.0);
        } else {
            FittedPage p;
            p.title = "Step response - " + rtrim(name_);
            p.blockName = name_;
            p.xLabel = "Time (s)";
            p.yUpper = "Amplitude (pu)";
            p.curves = 1;
            p.step = true;
            ++counter_;
            plotter_.draw(p, agf_, counter_);
        }
        // Returns to the kind of block that the response belongs to. For a voltage block the
        // heading is shown here, as VoltageNext does not show it.
        switch (kind_) {
        case Kind::Voltage:
            con_.message(" *** VOLTAGE DEFORMATION\n", nolog_);
            return Go::VoltageNext;
        case Kind::Admittance: return Go::Admittance;
        case Kind::None: break;
        }
        return Go::Scan;
    }

    Go kizilcayBlock()
    {
        con_.message(" Kizilcay F-Dependent\n", nolog_);
        int optimum = 0;
        while (!at(r_.next(), 1, "C  order determination")) {
        }
        const std::optional<int> first = orderTable(true);
        // The first order number is needed because this block's table is numbered from it, where
        // the other blocks start at 1.
        if (!first)
            r_.fail("a first order row without an order number");
        // One line may stand between the table and the OPTIMUM line. If neither holds the word in
        // column 1, optimum stays 0 and the command ends below.
        if (!contains(r_.current(), "OPTIMUM"))
            r_.next();
        if (at(r_.current(), 1, "OPTIMUM"))
            optimum = intAt(r_.current(), {14, 17}).value_or(0);
        if (optimum == 0)
            throw Stop{"The Kizilcay block names no optimum order: its plots are not drawn."};
        plotOrders(*first, "Kizilcay F-dependent admittance", "Optimum order: " + fmtI(optimum, 4));
        const int n = readPoints(r_.next(), " NUMBER OF POINTS ");
        records(n, 5);
        plotResponse("Kizilcay F-dependent admittance", "", "Module (pu)");
        r_.back();
        return Go::Scan;
    }
};

// The name from the dialogue or the command line; nothing when the user ends.
std::optional<std::string> resultFileName(const AgfplotRun& run, Console& con)
{
    return studyFileName(run.commandLine, con, run.kfile, "agf");
}

} // namespace

void AGFPLOT(const AgfplotRun& run, Console& con, FittingArrays& agf, int& counter, FittedPlotter& plotter)
{
    const std::optional<std::string> name = resultFileName(run, con);
    if (!name)
        return;
    const std::filesystem::path path = con.resolve(*name);
    std::error_code ec;
    // The form with an error code does not throw; a path that cannot be examined counts as a file
    // that does not exist.
    if (!std::filesystem::is_regular_file(path, ec)) {
        con.print("FILE " + rtrim(*name) + " DOESN'T EXIST\n");
        return;
    }
    // The size is looked at before a byte is read: the fitter writes a few
    // lines a pole, far below what the engine's largest output can be.
    std::string text;
    try {
        text = common::ReadBoundedFile(path, common::kMaxListingFileBytes, "fitter output file");
    } catch (const common::InputTooLarge& e) {
        con.message(std::string(e.what()) + "\n", run.nolog);
        return;
    } catch (const common::FileReadError&) {
        con.print("FILE " + rtrim(*name) + " DOESN'T EXIST\n");
        return;
    }
    con.message("=== OK. A plot of Brennik fitter graphic output\nwill be done reading data from " + rtrim(*name) +
                    "\n\n",
                run.nolog);
    Records rec(text, rtrim(*name));
    // Pages drawn before the Stop remain: damage late in the file costs only what comes after it.
    try {
        Reader(rec, con, run.nolog, agf, counter, plotter).run();
    } catch (const Stop& stop) {
        if (!stop.message.empty())
            con.message(" " + stop.message + "\n", run.nolog);
    }
}

void SessionFittedPlotter::draw(FittedPage& page, const FittingArrays& agf, int counter)
{
    // The switches are built anew for each page from the session's present settings.
    const PlotSwitches set = plotSwitches(s_.set, s_.run.FONTNAME, s_.run.FONTFILE, s_.shared.hdr.NOLOG);
    if (page.step) {
        AGFP1(con_, set, agf, page, counter);
        // The second output is made only while NOGNU is 0, after the first and from the same page
        // and arrays.
        if (s_.set.NOGNU == 0)
            GAGFP1(con_, agf, page, s_.set.NOGRID, counter);
        return;
    }
    AGFP2(con_, set, agf, page, counter);
    if (s_.set.NOGNU == 0)
        GAGFP2(con_, agf, page, s_.set.NOGRID, counter);
}

} // namespace pp
