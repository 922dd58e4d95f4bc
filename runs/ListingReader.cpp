/*
 * Walks a simulation listing once, line by line, and stores what it finds in the circuit's
 * components. ReadLisText and ReadLisFile wrap their input in ListingLines, which serves lines
 * from a small moving window, and ListingPass does the walk. Steady-state sections write their
 * phasors into probes and three-phase lines during the walk, while blocks of writer-model output
 * are gathered by header and handed out after the last line. The free functions around the pass
 * tell a caller what a listing has to be read for, find its path and clear earlier results; writer
 * texts grow from run to run, so clearing them belongs before the first run.
 */
#include "runs/ListingReader.h"

#include "services/BoundedFile.h"
#include "common/BoundedRead.h"
#include "services/CardFields.h"
#include "services/TextFileHelpers.h"
#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/Objects.h"
#include "model/Traversal.h"
#include "model/components/COMTRADE.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace rz {

// Takes its arguments in the order in which giveComtrade calls the WriteComtrade hook of the
// context.
void WriteComtradeFiles(TRorazodCOMTRADE& c, const QString& folder, const QByteArray& text, int run, double freq)
{
    c.WriteFiles(folder, text, run, freq);
}

bool ComtradeMergesFiles(const TRorazodCOMTRADE& c) { return c.MergeFiles; }

ELisError::ELisError(const QString& message, int line)
    : std::runtime_error((line > 0 ? message + QStringLiteral(" (line %1)").arg(line) : message).toStdString()),
      message_(message),
      line_(line)
{
}

namespace {

using std::string_view;

// Headers are searched for these names as substrings and the first hit in table order wins, so a
// name that contains another has to stand before it: W1RELAY51I before W1RELAY51. The order also
// carries kEveryRunNames and WriterIndex.
constexpr std::array<string_view, 21> kWriterNames = {
    "WRITEMAXMIN", "WRITEMONTECARLO", "COMTRADE",   "WRITESCREEN", "EXTRACT1",   "EXTRACT3",   "ENVELOPE1",
    "ENVELOPE3",   "WRITEPHASOR",     "W1RELAY51I", "W1RELAY51",   "W1RELAY21P", "W1RELAY21C", "W1RELAY87T",
    "W1RELAY87L",  "W1RELAY27",       "W1RELAY59",  "W1RELAY81",   "W1RELAY67N", "WRITEPROBEI", "WRITEPROBEV"};
// Writer names 1..6 print one block per run and are read for every run.
constexpr int kEveryRunNames = 6;
// Positions in kWriterNames, counted from 0; they have to move with the table.
enum WriterIndex { wComtrade = 2, wScreen = 3, wExtract1 = 4, wExtract3 = 5, wProbeI = 19, wProbeV = 20 };

struct DetectText {
    uint8_t bit;
    string_view text;
};
// A line may match several entries: "+++///" also contains "+++", so it raises the flag under
// either bit of the mask.
constexpr std::array<DetectText, 5> kDetect = {{{lisError, "ERROR/"},
                                                {lisKillCode, "KILL CODE"},
                                                {lisPlus3, "+++"},
                                                {lisPlus3Slash, "+++///"},
                                                {lisPercent3, "%%%"}}};

// The '@' at the end is the one modelNumber looks for directly in front of the writer name.
constexpr string_view kBlockBegin = "BEGIN WRITE @";
constexpr string_view kBlockEnd = "END WRITE @";
constexpr string_view kNodeMark = "Sinusoidal steady-state phasor solution";
constexpr string_view kKnownMark = "Solution at nodes with known voltage";
constexpr string_view kSwitchMark = "Output for steady-state phasor switch currents";
constexpr string_view kTotalLoss = "Total network loss";
constexpr string_view kSubnetwork = "Added subnetwork frequencies";
// The first four also end a known-voltage value pair.
constexpr std::array<string_view, 4> kKnownEnds = {"Card of names for time-step loop output",
                                                   "Data parameters and initial conditions",
                                                   "Initial flux of coil", kNodeMark};
constexpr string_view kHyphens39 = "---------------------------------------";

bool has(string_view line, string_view text) { return line.find(text) != string_view::npos; }

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

string_view trimmed(string_view s)
{
    while (!s.empty() && isBlankChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankChar(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isBlank(string_view line) { return trimmed(line).empty(); }

// Folds only a to z of the line, so upperText has to be given in capitals already; a small letter
// in it would match nothing.
bool hasIgnoringCase(string_view line, string_view upperText)
{
    if (upperText.size() > line.size())
        return false;
    for (size_t i = 0; i + upperText.size() <= line.size(); ++i) {
        size_t k = 0;
        while (k < upperText.size()) {
            char c = line[i + k];
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            if (c != upperText[k])
                break;
            ++k;
        }
        if (k == upperText.size())
            return true;
    }
    return false;
}

// Token i (1-based) of a line split at blanks and, when commas is set, at
// commas; empty when the line has fewer tokens.
string_view token(string_view line, int i, bool commas)
{
    auto sep = [commas](char c) { return isBlankChar(c) || (commas && c == ','); };
    size_t p = 0;
    for (int n = 1;; ++n) {
        // A run of separators counts as one, so an empty field between commas is no token: in
        // "A,,B" with commas set, B is token 2.
        while (p < line.size() && sep(line[p]))
            ++p;
        if (p >= line.size())
            return {};
        size_t e = p;
        while (e < line.size() && !sep(line[e]))
            ++e;
        if (n == i)
            return line.substr(p, e - p);
        p = e;
    }
}

// A whole text as a finite number with '.' as decimal separator.
bool readNumber(string_view text, double& value)
{
    text = trimmed(text);
    // from_chars takes a leading '-' but no '+', so one plus is removed by hand. The test below
    // then keeps "+-5" from being read as -5.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-'))
        return false;
    // The end pointer has to reach the end of the text, which turns down "12abc", and isfinite
    // turns down "inf" and "nan", which from_chars would accept.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// readNumber may have stored a value before it fails, such as 12 for "12abc", so a failure gives 0
// here and not v.
double numberOrZero(string_view text)
{
    double v = 0;
    return readNumber(text, v) ? v : 0.0;
}

QString text8(string_view s) { return QString::fromStdU16String(common::cp1252ToUtf16(s)); }
string_view view(const QByteArray& b) { return string_view(b.constData(), size_t(b.size())); }

// A node name of the listing as deck names compare with it.
QString nodeName(string_view s) { return text8(trimmed(s)).toUpper().left(18); }

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. A
// value outside int gives the smallest int, which modelNumber takes as the sign of no number.
int rounded(double x)
{
    const double r = std::nearbyint(x);
    // Written as a negated range test so that NaN, for which both comparisons are false, is caught
    // too.
    if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::min();
    return int(r);
}

// The cast is part of the test: callers use static_cast to TRorazodModel on whatever passes here.
bool isWriter(const TRorazodComp& c)
{
    return (c.Kind == ckModelWrite || c.Kind == ckComtrade) && dynamic_cast<const TRorazodModel*>(&c);
}

// Phases of node n as the steady-state values count them.
int phasesOf(const TRorazodComp& c, int n) { return std::max(1, c.GetNodeNumPhases(n)); }

// One block of writer-model output: every line under one header text.
struct BlockLine {
    std::string text;
    int line;  // 1-based
};
struct Block {
    std::string header;
    // 1-based line of the first block with this header; later blocks with the same header add
    // their lines to this entry.
    int headerLine;
    std::vector<BlockLine> lines;
};

// The lines of a listing as the pass walks them, read a piece at a time:
// only the lines near the furthest one asked for are kept (the pass looks
// back one line at most), so a listing of any length costs a few pieces of
// memory. A line longer than kLongestLine keeps its start only: every
// marker and number the pass reads stands near the start of its line.
class ListingLines {
public:
    // The next piece of the file into the buffer; false at the end.
    using Source = std::function<bool(QByteArray&)>;
    explicit ListingLines(Source source) : source_(std::move(source)) {}

    // Whether line v (0-based) exists; reads on to it.
    bool Has(int v)
    {
        // A piece may end before the line does, so reading goes on until line v is complete or the
        // source has run out.
        while (v >= first_ + int(lines_.size()) && !ended_)
            readPiece();
        const bool there = v < first_ + int(lines_.size());
        if (there && v > furthest_) {
            furthest_ = v;
            while (!lines_.empty() && first_ < furthest_ - kKeepBehind) {
                lines_.pop_front();
                ++first_;
            }
        }
        return there;
    }
    // Line v, which Has(v) found; valid until lines far beyond it are read.
    string_view At(int v)
    {
        // Has also answers true for a line that existed but has left the window, so the lower
        // bound needs its own test.
        if (!Has(v) || v < first_)
            throw std::logic_error("listing line read out of its window");
        return lines_[size_t(v - first_)];
    }
    // The lines read so far: all of them once Has met the end.
    int Count() const { return first_ + int(lines_.size()); }

private:
    static constexpr int kKeepBehind = 16;
    static constexpr size_t kLongestLine = size_t(1) << 20;

    void readPiece()
    {
        if (!source_(piece_)) {
            // A last line without a line end still counts as a line; a file that does end in '\n'
            // gets no empty line added.
            ended_ = true;
            if (!partial_.empty() || skipping_)
                pushLine();
            return;
        }
        size_t p = 0;
        const size_t n = size_t(piece_.size());
        while (p < n) {
            const void* nl = std::memchr(piece_.constData() + p, '\n', n - p);
            const size_t e = nl ? size_t(static_cast<const char*>(nl) - piece_.constData()) : n;
            take(piece_.constData() + p, e - p);
            // The rest of the piece waits in partial_, and the next piece continues the same line.
            if (!nl)
                break;
            pushLine();
            p = e + 1;
        }
    }
    void take(const char* data, size_t size)
    {
        if (skipping_)
            return;
        // Cannot go below zero, since partial_ never grows past kLongestLine. Once a line is cut,
        // skipping_ drops the rest of it until pushLine starts the next one.
        const size_t room = kLongestLine - partial_.size();
        partial_.append(data, std::min(size, room));
        if (size > room)
            skipping_ = true;
    }
    void pushLine()
    {
        // Tested on the assembled line, so a "\r\n" that was split between two pieces is handled
        // as well.
        if (!partial_.empty() && partial_.back() == '\r')
            partial_.pop_back();
        lines_.push_back(std::move(partial_));
        // A moved-from string has no defined content, so it is emptied before the next line is
        // built in it.
        partial_.clear();
        skipping_ = false;
    }

    Source source_;
    QByteArray piece_;
    // A deque leaves its other elements in place when one is added at the back or removed at the
    // front, so a view given out by At holds until its own line is dropped.
    std::deque<std::string> lines_;
    std::string partial_;
    int first_ = 0;
    int furthest_ = -1;
    bool ended_ = false;
    bool skipping_ = false;
};

// One walk over one listing for one run index, counted from 0. Error texts and steady-state
// sections are looked at in run 0 only, and only with scan set; blocks are read in any run when
// blocks is set. Context, object list, error list and lines are held by reference and have to
// outlive the pass.
class ListingPass {
public:
    ListingPass(ListingLines& lines, const TLisContext& ctx, TRorazodObjectList& objects, QStringList& errorLines,
                int runIndex, uint8_t mask, bool scan, bool blocks)
        : ctx_(ctx),
          objects_(objects),
          errorLines_(errorLines),
          run_(runIndex),
          mask_(mask),
          scan_(scan),
          blocks_(blocks),
          lines_(lines)
    {
        // Component pointers are gathered before the walk, so the object list must not lose
        // components until Run has returned.
        collectTargets();
    }

    bool Run()
    {
        for (int v = 0; lines_.Has(v); ++v) {
            // A line with a '|' opens no block even when it holds the marker; it goes on to
            // scanLine like an ordinary line.
            if (blocks_ && has(at(v), kBlockBegin) && !has(at(v), "|")) {
                // v becomes the line of the end marker and the loop steps past it, so the lines of
                // a block are never searched for error texts or sections.
                v = readBlock(v);
                continue;
            }
            if (run_ == 0 && scan_)
                v = scanLine(v);
        }
        if (errorLinesLeftOut_ > 0)
            errorLines_.append(QStringLiteral("... and %1 more lines of the listing.").arg(errorLinesLeftOut_));
        // Waits for the end of the walk because blocks with the same header may stand in several
        // places, and a caption or text is built from all their lines together.
        handOutBlocks();
        if (run_ == 0)
            refreshTexts();
        return flagged_;
    }

    // A flagged line was an error, not only a warning or a note.
    bool Errors() const { return errors_; }

private:
    // Past the end of the file (its line count is known then).
    bool past(int v) { return !lines_.Has(v); }
    string_view at(int v) { return lines_.At(v); }

    [[noreturn]] void endOfFile() const { throw ELisError(QStringLiteral("Unexpected end of file"), lines_.Count()); }

    // The components the sections write into, gathered once: hidden ones
    // take part in the steady-state sections, the blocks go to visible ones.
    void collectTargets()
    {
        TCompScan scan(objects_);
        while (TRorazodComp* c = scan.Next()) {
            all_.push_back(c);
            if (auto* p = dynamic_cast<TRorazodProbe*>(c)) {
                probes_.push_back(p);
                // Data value 3 decides where a probe gets its phasors: 0 means the steady-state
                // sections, a value above 0 means a writer block, which walkBlock deals with.
                const bool fromListing = p->CaptureSteadyState && p->GetDataValue(3) == 0;
                const TNode* n1 = p->GetNode(1);
                // A voltage probe without a first node, or with a ground setting other than 0 on
                // it, takes no part in the voltage sections.
                if (p->Kind == ckProbeV && fromListing && n1 && n1->Ground == 0)
                    voltProbes_.push_back(p);
                if (p->Kind == ckProbeI && fromListing)
                    currProbes_.push_back(p);
            } else if (auto* l = dynamic_cast<TRorazodLine3*>(c)) {
                lines3_.push_back(l);
            }
        }
    }

    // --- blocks ---

    static bool everyRunName(string_view header)
    {
        for (int i = 0; i < kEveryRunNames; ++i)
            if (has(header, kWriterNames[size_t(i)]))
                return true;
        return false;
    }

    // Collects the block whose header is line v; the index of its end line.
    int readBlock(int v)
    {
        // A copy, because the view of line v would go stale as soon as the block is longer than
        // the window of kept lines.
        const std::string header(at(v));
        // In later runs the other blocks are still walked to their end marker, just not stored.
        const bool keep = run_ == 0 || everyRunName(header);
        Block* block = nullptr;
        if (keep) {
            // The index is taken before the block is pushed, so it is the place the new block
            // gets. The pointer taken from the list below stays good because nothing is added to
            // the list before this method returns.
            auto [it, added] = blockIndex_.try_emplace(header, blockList_.size());
            if (added)
                blockList_.push_back(Block{header, v + 1, {}});
            block = &blockList_[it->second];
        }
        // The line after the header belongs to the block whatever it holds.
        for (int k = v + 1;; ++k) {
            if (past(k))
                endOfFile();
            if (block)
                block->lines.push_back({std::string(at(k)), k + 1});
            if (past(k + 1))
                endOfFile();
            if (has(at(k + 1), kBlockEnd))
                return k + 1;
        }
    }

    // Walks the circuit for the owner of block b of model n: phasor probes
    // of that model take their values on the way, the first writer
    // component of that number ends the walk and is returned.
    TRorazodComp* walkBlock(int n, int name, const Block& b)
    {
        // The order of the scan matters: a probe that comes after the matching writer is not
        // reached and gets no values from this block.
        for (TRorazodComp* c : all_) {
            if (c->IsHidden())
                continue;
            // A writer carries its model number in its last data value.
            if (isWriter(*c) && rounded(c->GetDataValue(c->DataCount())) == n)
                return c;
            auto* p = dynamic_cast<TRorazodProbe*>(c);
            if (!p || !(p->GetDataValue(3) > 0) || p->AuxNumber != n)
                continue;
            if (name == wProbeV && p->Kind == ckProbeV) {
                int k = 0;
                for (const BlockLine& l : b.lines) {
                    // Line k of the block holds the values of phase k, counted from 1.
                    ++k;
                    p->SetMagnitude(k, blockNumber(l, 1));
                    p->SetAngle(k, blockNumber(l, 2));
                }
            } else if (name == wProbeI && p->Kind == ckProbeI) {
                int k = 0;
                for (const BlockLine& l : b.lines) {
                    ++k;
                    p->SetMagnitude(k, blockNumber(l, 1));
                    p->SetAngle(k, blockNumber(l, 2));
                    p->SetActivePower(k, blockNumber(l, 3));
                    p->SetReactivePower(k, blockNumber(l, 4));
                }
            }
        }
        return nullptr;
    }

    // Stricter than numberOrZero: a missing or unreadable number ends the whole reading with an
    // error that names its line in the listing.
    static double blockNumber(const BlockLine& l, int i)
    {
        const string_view t = token(l.text, i, false);
        double v = 0;
        if (!readNumber(t, v))
            throw ELisError("\"" + text8(t) + "\" is not a valid number", l.line);
        return v;
    }

    // Puts the end text after each line, the last one included, so that a further block can be
    // appended directly.
    static QByteArray blockText(const Block& b, string_view end)
    {
        QByteArray t;
        for (const BlockLine& l : b.lines) {
            t.append(l.text.data(), qsizetype(l.text.size()));
            t.append(end.data(), qsizetype(end.size()));
        }
        return t;
    }

    void handOutBlocks()
    {
        for (const Block& b : blockList_) {
            int name = -1;
            for (size_t i = 0; i < kWriterNames.size() && name < 0; ++i)
                if (has(b.header, kWriterNames[i]))
                    name = int(i);
            if (name < 0)
                continue;
            if (run_ >= 1 && name >= kEveryRunNames)
                continue;
            const int n = modelNumber(b, kWriterNames[size_t(name)]);
            // The cast holds because walkBlock returns only components that passed isWriter.
            // Without such a writer the block may still have served probes on the way, and its
            // text is dropped.
            if (TRorazodComp* w = walkBlock(n, name, b))
                giveToWriter(*static_cast<TRorazodModel*>(w), name, b);
        }
    }

    static int modelNumber(const Block& b, string_view name)
    {
        // For "BEGIN WRITE @EXTRACT1 3" the key is "@EXTRACT1", the rest is "3" and the model
        // number is 3. Anything but blanks around that number makes the header invalid.
        std::string key = "@";
        key += name;
        const size_t p = b.header.find(key);
        const string_view rest =
            p == string_view::npos ? string_view() : trimmed(string_view(b.header).substr(p + key.size()));
        double v = 0;
        const int n = readNumber(rest, v) ? rounded(v) : std::numeric_limits<int>::min();
        // The smallest int stands for an unreadable number and for one that does not fit an int,
        // so both end in the same error.
        if (n == std::numeric_limits<int>::min())
            throw ELisError("\"" + text8(rest) + "\" is not a valid model number", b.headerLine);
        return n;
    }

    void giveToWriter(TRorazodModel& w, int name, const Block& b)
    {
        if (name == wScreen && run_ == 0)
            w.Caption = text8(view(blockText(b, "\n")));
        // Data value 6 names the run whose numbers the caption shows, counted from 1, while run_
        // counts from 0: a value of 3 picks run index 2.
        if ((name == wExtract1 || name == wExtract3) && rounded(w.GetDataValue(6)) == run_ + 1)
            w.Caption = extractCaption(w, name == wExtract3, b);
        if (name != wComtrade) {
            // Appended, so the text gathers over the blocks of a run and over the runs until
            // ClearWriterTexts empties it.
            w.WriteText += blockText(b, "\r\n");
            return;
        }
        giveComtrade(w, b);
    }

    // The caption of an extract model: its first number (three for the
    // three-value model) in the precision the component asks for. A number
    // with nothing after it is still that number, and a number ends at any
    // white space, line ends included, so values printed one a line count.
    static QString extractCaption(const TRorazodModel& w, bool three, const Block& b)
    {
        const QByteArray all = blockText(b, "\r\n");
        string_view rest = trimmed(view(all));
        const int precision = rounded(w.GetDataValue(7));
        QString caption;
        for (int i = 0; i < (three ? 3 : 1); ++i) {
            size_t cut = 0;
            while (cut < rest.size() && !isBlankChar(rest[cut]))
                ++cut;
            // When the block has too few numbers the text is empty and counts as 0, so a
            // three-value caption has three lines in any case.
            const double x = numberOrZero(rest.substr(0, cut));
            if (i > 0)
                caption += u'\n';
            caption += FormatFloatGeneral(x, precision, 2);
            rest = trimmed(rest.substr(cut));
        }
        return caption;
    }

    void giveComtrade(TRorazodModel& w, const Block& b)
    {
        const int f = w.MemberName() == QLatin1String("COMTRADE") ? 3 : 1;
        // The product is taken in long long because three times a large int would overflow.
        // Example: a COMTRADE member with data values 2 and 1 gives m = 3 * 3 = 9, so a line break
        // follows after every 10 values.
        const long long m = (long long)f * rounded(w.GetDataValue(2) + w.GetDataValue(3));
        // Channel counts below zero would make no line length at all: the
        // text stays one line rather than dividing by nothing.
        const long long perLine = m + 1;
        QByteArray t;
        long long k = 0;
        for (const BlockLine& l : b.lines) {
            t.append(l.text.data(), qsizetype(l.text.size()));
            t.append(',');
            if (perLine >= 1 && ++k % perLine == 0)
                t.append("\r\n");
        }
        // Null for a writer that is no COMTRADE component; such a writer keeps the text but no
        // files are written for it.
        auto* rec = dynamic_cast<TRorazodCOMTRADE*>(&w);
        const bool merge = rec && ctx_.MergeFiles && ctx_.MergeFiles(*rec);
        if (merge)
            w.WriteText += t;
        else
            w.WriteText = t;
        if (!rec || !ctx_.WriteComtrade)
            return;
        try {
            // The last run of a merged series writes the text gathered from all its runs, with
            // index 0. Earlier runs of the series, and runs that are not merged, write their own
            // text t under their own index.
            if ((merge && ctx_.RunCount == run_ + 1) || ctx_.RunCount == 1)
                ctx_.WriteComtrade(*rec, ctx_.ResultDir, w.WriteText, 0, ctx_.PowerFreq);
            else
                ctx_.WriteComtrade(*rec, ctx_.ResultDir, t, run_, ctx_.PowerFreq);
        } catch (const EComtradeWriteError& e) {
            // Caught here so that one failed write does not keep the remaining blocks from their
            // writers. The message joins the error lines without raising the flag that Run
            // returns.
            errorLines_.append(e.message());
        }
    }

    // --- error flags and steady-state sections ---

    int scanLine(int v)
    {
        // There is no early exit: a later entry may still turn a mere warning into an error.
        for (const DetectText& d : kDetect)
            if ((mask_ & d.bit) && has(at(v), d.text)) {
                flagged_ = true;
                if (d.bit == lisError || d.bit == lisKillCode)
                    errors_ = true;
            }
        // flagged_ stays set, so from the first flagged line on each line that reaches this method
        // is collected, not just the flagged ones.
        if (flagged_) {
            if (errorLines_.size() - errorLinesBefore_ < kMostErrorLines)
                errorLines_.append(text8(at(v)));
            else
                ++errorLinesLeftOut_;
        }
        // A section reader returns a line that exists, since a listing that ends inside a section
        // throws. The next test can therefore read at(v) at once and looks at the line where the
        // section before it stopped.
        if (has(at(v), kNodeMark))
            v = nodeVoltages(v);
        if (has(at(v), kKnownMark))
            v = knownVoltages(v);
        if (has(at(v), kSwitchMark))
            v = switchCurrents(v);
        return v;
    }

    // Does not stop at the first hit: several probes, or several phases of one probe, may sit on
    // the same node. Names are compared exactly, so the caller passes them in capitals and cut to
    // 18 characters.
    void setVoltage(const QString& name, double mag, double ang)
    {
        for (TRorazodProbe* p : voltProbes_) {
            const int phases = phasesOf(*p, 1);
            for (int k = 1; k <= phases; ++k) {
                if (p->GetNodeName(1, k, false) == name) {
                    p->SetMagnitude(k, mag);
                    p->SetAngle(k, ang);
                }
            }
        }
    }

    // Returns the line the section stopped at.
    int nodeVoltages(int v)
    {
        // Steps over the heading, then over any lines about added subnetworks and one line more,
        // to reach the first entry.
        v += 2;
        while (!past(v) && has(at(v), kSubnetwork))
            ++v;
        ++v;
        for (;;) {
            while (!past(v) && (isBlank(at(v)) || hasIgnoringCase(at(v), "FREQUENCY DISCONTINUITY")))
                ++v;
            if (past(v))
                endOfFile();
            if (has(at(v), kTotalLoss))
                return v;
            // An entry takes two lines: the name and magnitude are tokens 1 and 3 of the first,
            // the angle is token 2 of the second. "N1 1.5 2.5" followed by "2.0 53.1" stores 2.5
            // and 53.1.
            const QString name = nodeName(token(at(v), 1, true));
            const double mag = numberOrZero(token(at(v), 3, true));
            if (past(++v))
                endOfFile();
            // The loss line in place of a second line ends the section, and the half-read entry is
            // not stored.
            if (has(at(v), kTotalLoss))
                return v;
            const double ang = numberOrZero(token(at(v), 2, true));
            setVoltage(name, mag, ang);
            ++v;
        }
    }

    static bool knownEnd(string_view line, bool withHyphens)
    {
        for (string_view e : kKnownEnds)
            if (has(line, e))
                return true;
        // Hyphens end the section only where a new entry could start; in the second line of an
        // entry they are not looked for.
        return withHyphens && has(line, kHyphens39);
    }

    static bool evaluate(string_view text, double& value)
    {
        bool ok = false;
        value = EvaluateExpression(text8(text), ok);
        // An empty token counts as a failure whatever the evaluator reports for it.
        return ok && !text.empty();
    }

    int knownVoltages(int v)
    {
        // Names that stand alone on a line wait here for the next line with values. "A", then "B
        // 1.0 100.0", then "0.0 30.0" gives both A and B the magnitude 100 and the angle 30.
        QStringList pending;
        v += 4;
        for (;;) {
            while (!past(v) && isBlank(at(v)))
                ++v;
            if (past(v))
                endOfFile();
            if (knownEnd(at(v), true))
                return v;
            pending.append(text8(token(at(v), 1, true)));
            if (token(at(v), 2, true).empty()) {
                ++v;
                continue;
            }
            double mag = 0, ang = 0;
            if (!evaluate(token(at(v), 3, true), mag))
                return v - 1;
            if (past(v + 1))
                endOfFile();
            const string_view next = at(v + 1);
            if (isBlank(next) || knownEnd(next, false))
                return v + 1;
            if (!evaluate(token(next, 2, true), ang))
                return v;
            // The same form nodeName gives; blanks are already gone because the names came from
            // token.
            for (const QString& p : pending)
                setVoltage(p.toUpper().left(18), mag, ang);
            pending.clear();
            v += 2;
        }
    }

    // Whether phase k of node n answers to a listing name (a blank name is
    // a blank node).
    static bool matches(const TRorazodComp& c, int n, int k, const QString& name)
    {
        return c.GetNodeName(n, k, false) == name;
    }

    // Columns are counted from 1 and both ends are included: columns 2 to 4 of "ABCDEF" are "BCD".
    // A short line gives what it has, or nothing.
    static string_view columns(string_view line, size_t from, size_t to)
    {
        if (line.size() < from)
            return {};
        return line.substr(from - 1, std::min(line.size(), to) - (from - 1));
    }

    int switchCurrents(int v)
    {
        for (v += 2;; ++v) {
            if (past(v))
                endOfFile();
            const string_view line = at(v);
            const string_view rest = line.size() > 22 ? line.substr(22) : string_view();
            // The section has no end marker of its own: the first line with nothing after column
            // 22 closes it.
            if (isBlank(rest))
                return v;
            // An open switch is passed over, so probes and lines on it keep the values they had.
            if (token(rest, 1, true) == "Open")
                continue;
            // Names are cut by column and not by token, because a blank name is allowed and would
            // shift all the tokens after it.
            const QString k = nodeName(columns(line, 7, 12)), m = nodeName(columns(line, 17, 22));
            double value[4];
            // Tokens 3 to 6 after column 22 are magnitude, angle, active power and reactive power,
            // in the order the setters below take them.
            for (int i = 0; i < 4; ++i)
                value[i] = EvaluateDefault(text8(token(rest, 3 + i, true)), 0);
            for (TRorazodProbe* p : currProbes_) {
                const int second = p->CurrNode ? 3 : 2;
                const int phases = phasesOf(*p, 1);
                for (int ph = 1; ph <= phases; ++ph) {
                    // Both ends have to match in the order of the listing; a switch printed from m
                    // to k does not match a probe that runs from k to m.
                    if (matches(*p, 1, ph, k) && matches(*p, second, ph, m)) {
                        p->SetMagnitude(ph, value[0]);
                        p->SetAngle(ph, value[1]);
                        p->SetActivePower(ph, value[2]);
                        p->SetReactivePower(ph, value[3]);
                    }
                }
            }
            for (TRorazodLine3* l : lines3_) {
                // The left end is the switch between nodes 1 and 3 of the line component, the
                // right end the one between nodes 2 and 4.
                storeEnd(*l, l->LeftFlag != 0, 1, 3, k, m, l->End1Values, value);
                storeEnd(*l, l->RightFlag != 0, 2, 4, k, m, l->End2Values, value);
            }
        }
    }

    static void storeEnd(const TRorazodLine3& l, bool monitored, int from, int to, const QString& k,
                         const QString& m, TRorazodLine3::EndValues& end, const double (&value)[4])
    {
        if (!monitored)
            return;
        for (int ph = 1; ph <= 3; ++ph) {
            if (matches(l, from, ph, k) && matches(l, to, ph, m)) {
                // The array holds four groups of three phases: magnitudes at 0 to 2, angles at 3
                // to 5, active powers at 6 to 8, reactive powers at 9 to 11. Phase 2 fills 1, 4, 7
                // and 10.
                end[size_t(ph - 1)] = value[0];
                end[size_t(ph + 2)] = value[1];
                end[size_t(ph + 5)] = value[2];
                end[size_t(ph + 8)] = value[3];
            }
        }
    }

    // Runs after the blocks are handed out, so probe texts show values from blocks as well as from
    // sections. Probes and lines that received nothing are refreshed too.
    void refreshTexts()
    {
        for (TRorazodProbe* p : probes_)
            p->UpdateScreenText();
        for (TRorazodLine3* l : lines3_)
            l->UpdateScreenTexts();
    }

    const TLisContext& ctx_;
    TRorazodObjectList& objects_;
    QStringList& errorLines_;
    const int run_;
    const uint8_t mask_;
    const bool scan_, blocks_;
    bool flagged_ = false;
    bool errors_ = false;
    // The collected lines stop here: a listing that goes on for a gigabyte
    // after its first flag would otherwise be held whole.
    static constexpr qsizetype kMostErrorLines = 5000;
    // The caller's list may hold lines already; the limit counts only what this pass adds. It has
    // to be declared after errorLines_, which it reads while the members are initialised.
    const qsizetype errorLinesBefore_ = errorLines_.size();
    qsizetype errorLinesLeftOut_ = 0;

    ListingLines& lines_;
    std::vector<TRorazodComp*> all_;
    std::vector<TRorazodProbe*> probes_, voltProbes_, currProbes_;
    std::vector<TRorazodLine3*> lines3_;
    std::vector<Block> blockList_;
    // Header text to place in blockList_. An index and not a pointer, since the vector moves its
    // blocks when it grows.
    std::unordered_map<std::string, size_t> blockIndex_;
};

} // namespace

// Tells what a pass over the listing is needed for, from the visible components alone: Scan for
// steady-state sections and error texts, Blocks for writer output and for probes fed by a writer
// model. The results fit the scan and blocks arguments of the two readers.
TLisFlags ListingFlagsOf(TRorazodObjectList& objects)
{
    TLisFlags f;
    TCompScan scan(objects);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden())
            continue;
        if (const auto* p = dynamic_cast<const TRorazodProbe*>(c)) {
            if ((p->Kind == ckProbeI || p->Kind == ckProbeV) && p->CaptureSteadyState)
                f.Scan = true;
            if ((p->Kind == ckProbeI || p->Kind == ckProbeV) && p->GetDataValue(3) > 0)
                f.Blocks = true;
        } else if (const auto* l = dynamic_cast<const TRorazodLine3*>(c)) {
            if (l->LeftFlag != 0 || l->RightFlag != 0)
                f.Scan = true;
        } else if (isWriter(*c)) {
            f.Blocks = true;
            const QString name = c->MemberName();
            if (name == QLatin1String("WRITESCREEN") || name == QLatin1String("EXTRACT1") ||
                name == QLatin1String("EXTRACT3"))
                f.Scan = true;
        }
    }
    return f;
}

// Hidden components are cleared as well, because the steady-state sections write into them too.
void ClearSteadyStateResults(TRorazodObjectList& objects)
{
    TCompScan scan(objects);
    while (TRorazodComp* c = scan.Next()) {
        if (auto* p = dynamic_cast<TRorazodProbe*>(c); p && p->CaptureSteadyState)
            p->ClearSteadyState();
        else if (auto* l = dynamic_cast<TRorazodLine3*>(c); l && (l->LeftFlag != 0 || l->RightFlag != 0))
            l->ClearSteadyState();
    }
}

void ClearResultTexts(TRorazodObjectList& objects)
{
    TCompScan scan(objects);
    while (TRorazodComp* c = scan.Next()) {
        if (auto* p = dynamic_cast<TRorazodProbe*>(c); p && p->CaptureSteadyState) {
            p->Caption.clear();
        } else if (auto* l = dynamic_cast<TRorazodLine3*>(c); l && (l->LeftFlag != 0 || l->RightFlag != 0)) {
            l->LeftText.clear();
            l->RightText.clear();
        } else if (isWriter(*c)) {
            // Only these writers get their caption from a listing, in giveToWriter; the captions
            // of other writers are left alone.
            const QString name = c->MemberName();
            if (name == QLatin1String("WRITESCREEN") || name == QLatin1String("EXTRACT1") ||
                name == QLatin1String("EXTRACT3"))
                c->Caption.clear();
        }
    }
}

// Needed before the first run of a series, since giveToWriter appends to WriteText and a merged
// COMTRADE does so too.
void ClearWriterTexts(TRorazodObjectList& objects)
{
    TCompScan scan(objects);
    while (TRorazodComp* c = scan.Next())
        if (!c->IsHidden() && isWriter(*c))
            static_cast<TRorazodModel*>(c)->WriteText.clear();
}

// The name has to match as a whole here, not as a part of a header. With COMTRADE left out, five
// of the every-run names remain. The pointers belong to the object list.
std::vector<TRorazodModel*> RunLineWriters(TRorazodObjectList& objects)
{
    std::vector<TRorazodModel*> out;
    TCompScan scan(objects);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden() || c->Kind != ckModelWrite || !isWriter(*c))
            continue;
        const std::string name = c->MemberName().toUpper().toStdString();
        for (int i = 0; i < kEveryRunNames; ++i)
            if (i != wComtrade && name == kWriterNames[size_t(i)]) {
                out.push_back(static_cast<TRorazodModel*>(c));
                break;
            }
    }
    return out;
}

QString ListingFilePath(const QString& resultDir, const QString& listingName, int runIndex)
{
    // The run number is joined to resultDir directly, so resultDir has to end in a separator or be
    // empty. Run 0 reads from resultDir itself and run 3 from its subfolder "3/".
    const QString folder = runIndex < 1 ? resultDir : resultDir + QString::number(runIndex) + u'/';
    const QString base = QString::fromStdU16String(
        common::cp1252ToUtf16(ExtractBaseName(common::utf16ToCp1252(listingName.toStdU16String()))));
    for (const char* ext : {".lis", ".LIS"}) {
        const QString path = folder + base + QLatin1String(ext);
        if (QFileInfo(path).isFile())
            return path;
    }
    // Only reached when neither usual spelling exists: on a case-sensitive file system this finds
    // endings such as ".Lis". The base name still has to match in case.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.size() == base.size() + 4 && name.startsWith(base) &&
            name.mid(base.size()).compare(QLatin1String(".lis"), Qt::CaseInsensitive) == 0)
            return folder + name;
    }
    // Nothing was found; the usual path is returned all the same, so that the failed open in
    // ReadLisFile can name it.
    return folder + base + QStringLiteral(".lis");
}

bool ReadLisText(const QByteArray& listing, const TLisContext& context, TRorazodObjectList& objects,
                 QStringList& errorLines, int runIndex, uint8_t detectMask, bool scan, bool blocks, bool* errors)
{
    bool given = false;
    ListingLines lines([&](QByteArray& piece) {
        // The whole text is handed over as one piece on the first call; the second call reports
        // the end.
        if (std::exchange(given, true))
            return false;
        piece = listing;
        return true;
    });
    ListingPass pass(lines, context, objects, errorLines, runIndex, detectMask, scan, blocks);
    const bool flagged = pass.Run();
    // Written only after a complete pass: when Run throws, the caller's variable keeps its old
    // value.
    if (errors)
        *errors = pass.Errors();
    return flagged;
}

bool ReadLisFile(const TLisContext& context, TRorazodObjectList& objects, QStringList& errorLines, int runIndex,
                 uint8_t detectMask, bool scan, bool blocks, bool* errors)
{
    const QString path = ListingFilePath(context.ResultDir, context.ListingName, runIndex);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ELisError("Cannot open file \"" + QDir::toNativeSeparators(path) + "\": " + f.errorString(), 0);
    const auto tooLarge = [&] {
        return ELisError(QString::fromStdString(
                             common::TooLargeMessage(path.toStdString(), kMaxListingFileBytes, "listing file")),
                         0);
    };
    // Turns down an oversized file before anything is read. A sequential device has no size to ask
    // for, so the running total below has to catch that case.
    if (!f.isSequential() && std::uint64_t(f.size()) > kMaxListingFileBytes)
        throw tooLarge();
    // A piece at a time: the pass keeps only the lines it stands on.
    constexpr qint64 kPiece = qint64(1) << 20;
    std::uint64_t total = 0;
    ListingLines lines([&](QByteArray& piece) {
        // Back to full size each time, because the previous read may have shrunk the buffer to
        // what it got.
        piece.resize(kPiece);
        const qint64 n = f.read(piece.data(), kPiece);
        if (n < 0)
            throw ELisError("Cannot read file \"" + QDir::toNativeSeparators(path) + "\": " + f.errorString(), 0);
        piece.resize(n);
        total += std::uint64_t(n);
        // Counted while reading as well, since a file may still grow after its size was checked.
        if (total > kMaxListingFileBytes)
            throw tooLarge();
        return n > 0;
    });
    ListingPass pass(lines, context, objects, errorLines, runIndex, detectMask, scan, blocks);
    const bool flagged = pass.Run();
    if (errors)
        *errors = pass.Errors();
    return flagged;
}

} // namespace rz
