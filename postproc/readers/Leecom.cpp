/*
 * Reads a COMTRADE recording kept as a configuration file and a data file, and holds the decoding
 * core that the single-file reader uses too. LEECOM finds the pair of files, loads the
 * configuration into a CfgLines cursor and learns the revision from a copy of it.
 * readConfiguration then fills a Config with channel tables, rates and data form. decodeRecording
 * has DataReader put the samples into that Config's store, works out the times and moves the
 * results into the shared data as its last step. The cursor must stand behind the station line
 * when readConfiguration is called. Errors leave as PlotFileError, mostly with file and line.
 */
#include "postproc/readers/Leecom.h"
#include "common/BoundedRead.h"

#include "postproc/readers/ComtradeCore.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/readers/ConsoleLines.h"
#include "postproc/readers/PlotFile.h"
#include "postproc/readers/ReaderCommon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace pp {

namespace {

namespace fs = std::filesystem;
using comtrade::trimmed;

// The channel tables hold this many entries at most.
constexpr int kMaxChannels = 2000;
// A configuration: its station and count lines, a line of fields of bounded
// width per channel, at most 999 sampling rates and the closing lines. Far
// less than this; a file beyond it is no configuration and is not read.
constexpr std::uint64_t kMaxConfigBytes = std::uint64_t(4) << 20;
// A field of an ASCII data line: a sample number, a time stamp or a value,
// with its separator and blanks.
constexpr std::uint64_t kMaxAsciiFieldChars = 32;

// Shortens only; a text within the limit comes back as it is.
std::string cut(std::string s, std::size_t n)
{
    if (s.size() > n)
        s.resize(n);
    return s;
}

// Gives exactly `n` characters: resize fills short texts with blanks and cuts long ones.
std::string padTo(std::string s, std::size_t n)
{
    s.resize(n, ' ');
    return s;
}

// Empty fields are kept, so the number of fields is the number of commas plus one: "a,,b," gives
// "a", "", "b" and "". An empty text gives one empty field.
std::vector<std::string> splitCommas(const std::string& s)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t c = s.find(',', start);
        out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos)
            return out;
        start = c + 1;
    }
}

// Tokens separated by commas or blanks.
std::vector<std::string> tokens(std::string s)
{
    // With commas and tabs turned into blanks, a run of separators counts as one. Empty fields
    // vanish here, unlike in splitCommas: "3,,5" gives two tokens.
    std::replace(s.begin(), s.end(), ',', ' ');
    std::replace(s.begin(), s.end(), '\t', ' ');
    std::vector<std::string> out;
    std::size_t p = 0;
    while ((p = s.find_first_not_of(' ', p)) != std::string::npos) {
        const std::size_t e = s.find(' ', p);
        out.push_back(s.substr(p, e == std::string::npos ? std::string::npos : e - p));
        p = e;
    }
    return out;
}

// A number in free form; a blank text is 0. False when the text is not one
// number.
bool readNumber(std::string_view text, double& v)
{
    const std::string t = trimmed(text);
    if (t.empty()) {
        v = 0.0;
        return true;
    }
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    // strtod must have used the whole text, so "1.5x" fails. Infinities and NaN, including an
    // overflow such as 1e999, are refused so that they cannot reach the scaling or the times.
    return end == t.c_str() + t.size() && std::isfinite(v);
}

// Whole numbers only: "12.0" stops at the point and fails. A blank text fails as well, where
// readNumber would give 0.
bool readInteger(std::string_view text, long long& v)
{
    std::string t = trimmed(text);
    // from_chars accepts a minus sign but no plus sign, so a leading plus is taken off first.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty())
        return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// The next line of `in` without its LF; at most `max` + 1 characters are
// kept (more say the line is too long), and the reading stops there. False
// at the end of the stream.
bool boundedLine(std::istream& in, std::string& line, std::size_t max)
{
    // A last line without LF is still given, and a CR before the LF stays in the line for the
    // caller to remove.
    line.clear();
    std::streambuf* sb = in.rdbuf();
    int b = sb->sbumpc();
    if (b == std::char_traits<char>::eof())
        return false;
    while (b != std::char_traits<char>::eof() && b != '\n') {
        line.push_back(static_cast<char>(b));
        if (line.size() > max)
            return true;
        b = sb->sbumpc();
    }
    return true;
}

bool exists(const std::string& name)
{
    // The error_code form reports a path that cannot be examined as "no file" instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(name, ec);
}

} // namespace

namespace comtrade {

// `line_` is the number of the line given last. It starts one below `firstLine` because next()
// raises it with each line it takes.
CfgLines::CfgLines(std::string name, std::vector<std::string> lines, int firstLine, bool cutLong)
    : name_(std::move(name)), lines_(std::move(lines)), line_(firstLine - 1), cut_(cutLong)
{
}

CfgLines CfgLines::fromFile(const std::string& name)
{
    // The size is looked at before a byte is read.
    std::string text;
    try {
        // Both read errors are turned into PlotFileError, so the caller has a single error type to
        // handle.
        text = common::ReadBoundedFile(name, kMaxConfigBytes, "COMTRADE configuration");
    } catch (const common::InputTooLarge& e) {
        throw PlotFileError(e.what());
    } catch (const common::FileReadError&) {
        throw PlotFileError("The file " + name + " cannot be opened");
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final LF opens no further line: "a\nb\n" gives two lines, and "a\nb" gives the same two.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return CfgLines(name, std::move(lines), 1, true);
}

std::uint64_t CfgLines::maxBytes() { return kMaxConfigBytes; }

// Takes the next line and moves the cursor, also when the line is empty. The line number moves
// with it, so that a later fail() names the line just taken.
bool CfgLines::next(std::string& out, std::size_t maxLen)
{
    if (pos_ >= lines_.size())
        return false;
    out = lines_[pos_++];
    ++line_;
    // CRs and end marks are stripped from the tail first, so files with CR LF and with LF give the
    // same text.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\x1a'))
        out.pop_back();
    // An end-of-file mark ends the text where it stands.
    if (const std::size_t sub = out.find('\x1a'); sub != std::string::npos) {
        out.resize(sub);
        if (out.empty())
            return false;
    }
    // The limit applies to lines of a separate configuration file; lines handed over by LEECFF
    // keep their full length.
    if (cut_ && out.size() > maxLen)
        out.resize(maxLen);
    return true;
}

std::string CfgLines::need(const char* what, std::size_t maxLen)
{
    std::string l;
    if (!next(l, maxLen)) {
        // The missing line would have been the one after the last, so the number is raised before
        // the message is built.
        ++line_;
        fail(std::string("the configuration ends before the ") + what);
    }
    return l;
}

// Always throws. Callers rely on this and go on as if their check had passed; revisionOf has no
// return after it.
void CfgLines::fail(const std::string& what) const
{
    throw PlotFileError(name_ + ", line " + std::to_string(line_) + ": " + what);
}

namespace {

// Consumes the station line, so it is run on a copy of the cursor. The year is the third field,
// and the added commas make sure that this field exists on a short line. Years 0, 1991 and 1999
// share the 1999 rules.
int revisionOf(CfgLines& cfg)
{
    std::string l = cfg.need("station line", 80);
    NOBLANK(l);
    l += ",,,,,,,,";
    const std::vector<std::string> f = splitCommas(l);
    const long long year = IDC(cut(f[2], 20));
    if (year == 0 || year == 1991 || year == 1999)
        return 1999;
    if (year == 2013)
        return 2013;
    cfg.fail("a recording of revision " + std::to_string(year) + " is not read (1991, 1999 and 2013 are)");
}

void readCounts(CfgLines& cfg, Config& c)
{
    std::string l = cfg.need("channel counts", 80);
    // The counts carry letters, as in "8,5A,3D". Blanking the letters leaves the tokens 8, 5 and
    // 3, read as total, analog and digital.
    for (char& ch : l)
        if (ch == 'A' || ch == 'a' || ch == 'D' || ch == 'd')
            ch = ' ';
    const std::vector<std::string> t = tokens(l);
    long long v[3] = {0, 0, 0};
    if (t.size() < 3)
        cfg.fail("three channel counts are needed");
    // Negative counts are refused before the sum is tested; otherwise a pair such as 9 and -1
    // would add up to a total of 8.
    for (int k = 0; k < 3; ++k)
        if (!readInteger(t[static_cast<std::size_t>(k)], v[k]) || v[k] < 0)
            cfg.fail("the channel count \"" + t[static_cast<std::size_t>(k)] + "\" is not a count");
    if (v[1] + v[2] != v[0])
        cfg.fail("the channel counts do not fit: " + std::to_string(v[1]) + " analog and " + std::to_string(v[2]) +
                 " digital channels for " + std::to_string(v[0]) + " in all");
    // With the total in this range and neither part negative, the three casts to int below cannot
    // lose anything.
    if (v[0] < 1 || v[0] > kMaxChannels)
        cfg.fail("a recording holds 1 to " + std::to_string(kMaxChannels) + " channels, not " + std::to_string(v[0]));
    c.tt = static_cast<int>(v[0]);
    c.na = static_cast<int>(v[1]);
    c.nd = static_cast<int>(v[2]);
}

bool contains(const std::string& s, const char* what)
{
    return s.find(what) != std::string::npos;
}

// The name field of a channel line, with the blanks inside it: "phase A
// volts" stays three words. Blanks around it are dropped, and a "/" turns
// into "_" as in every other field.
std::string channelName(const std::string& raw)
{
    // The added commas give a line without a name field an empty name instead of an index beyond
    // the list.
    const std::vector<std::string> f = splitCommas(raw + ",,");
    std::string name = cut(trimmed(f[1]), 20);
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

void readAnalog(CfgLines& cfg, Config& c, int k)
{
    std::string line = cfg.need("analog channel lines");
    // The untouched line is kept because NOBLANK changes `line`, while the name and the "Type 8"
    // and "Type 9" texts are looked up with their blanks.
    const std::string raw = line;
    NOBLANK(line);
    // Counted before commas are added, so a short line is noticed. Ten fields reach as far as
    // "max"; "primary" and "secondary" may be absent and then read as 0.
    const std::size_t given = splitCommas(line).size();
    if (given < 10)
        cfg.fail("an analog channel line needs at least 10 fields, this one has " + std::to_string(given));
    std::vector<std::string> f = splitCommas(line + ",,,,,,,");
    for (std::size_t i = 0; i < 13; ++i) {
        // Under the 2013 rules fields 0, 2, 3, 4 and 12 keep 6 characters and the others 20;
        // otherwise the limit is 20 throughout. Field 4 is the unit, so this also limits the text
        // that the unit tests below search.
        const bool narrow = c.dialect.rev2013 && (i == 0 || i == 2 || i == 3 || i == 4 || i == 12);
        f[i] = cut(f[i], narrow ? 6 : 20);
    }
    // Channels count from 1 here and in the lists, the tables from 0.
    const auto i = static_cast<std::size_t>(k - 1);
    c.com.CHNAME[i] = padTo(channelName(raw), 20);
    c.com.CHUNIT[i] = padTo(cut(f[4], 6), 6);
    static const char* const names[] = {"a", "b", "skew", "min", "max", "primary", "secondary"};
    double v[7];
    // The seven fields must all be numbers, though just the first two are kept: a sample becomes
    // raw value times a plus b.
    for (std::size_t q = 0; q < 7; ++q)
        if (!readNumber(f[5 + q], v[q]))
            cfg.fail(std::string("the field ") + names[q] + " \"" + f[5 + q] + "\" is not a number");
    c.com.CHMULT[i] = static_cast<float>(v[0]);
    c.com.CHOFFS[i] = static_cast<float>(v[1]);

    // Each test is independent: a unit may enter a list more than once.
    const std::string& unit = f[4];
    int& type = c.store.VTYPE[i];
    type = 8;
    // The type is overwritten by each entry, so the last matching test decides it, while the lists
    // keep the earlier entries. With unit "VA", channel 3 enters LIST8 and then LIST9, and its
    // type ends as 9. Unit "rad" on channel 4 enters LIST9 twice, once for its "a" and once for
    // "rad", and the count rises by 2.
    auto enter = [&](std::vector<int>& list, int& count, int code, int entry) {
        type = code;
        list.push_back(entry);
        ++count;
    };
    // These words are looked for where the dialect asks for it, as LEECFF does.
    const bool words = c.dialect.typeWords;
    if (contains(line, "V-branch") || (words && contains(raw, "Type 8")) || contains(unit, "V") || contains(unit, "v"))
        enter(c.store.LIST8, c.ntype8, 8, k);
    // W and J channels are entered with a negative number, which tells them from the V and A
    // channels in the same lists.
    if (contains(unit, "W") || contains(unit, "w"))
        enter(c.store.LIST8, c.ntype8, 8, -k);
    if (contains(line, "I-branch") || (words && contains(raw, "Type 9")) || contains(unit, "A") || contains(unit, "a"))
        enter(c.store.LIST9, c.ntype9, 9, k);
    if (contains(unit, "J") || contains(unit, "j"))
        enter(c.store.LIST9, c.ntype9, 9, -k);
    if (contains(unit, "Hz"))
        enter(c.store.LIST9, c.ntype9, 9, k);
    if (contains(unit, "rad"))
        enter(c.store.LIST9, c.ntype9, 9, k);
    if (c.dialect.rev2013 && contains(unit, "Hz_s"))
        enter(c.store.LIST9, c.ntype9, 9, k);
}

void readDigital(CfgLines& cfg, Config& c, int k)
{
    std::string line = cfg.need("digital channel lines");
    const std::string raw = line;
    NOBLANK(line);
    if (splitCommas(line).size() < 2)
        cfg.fail("a digital channel line needs its channel name");
    const auto i = static_cast<std::size_t>(k - 1);
    c.com.CHNAME[i] = padTo(channelName(raw), 20);
    // The configuration gives status channels no unit, so the column is filled with blanks of the
    // usual width.
    c.com.CHUNIT[i] = std::string(6, ' ');
    // A status channel has no type of its own and enters no list.
    c.store.VTYPE[i] = 0;
}

// The first `count` numbers of the next line (blank fields read 0).
std::vector<double> numberLine(CfgLines& cfg, const char* what, std::size_t count = 1)
{
    const std::string l = cfg.need(what);
    const std::vector<std::string> t = tokens(l);
    // Tokens beyond `count` are ignored, so a line may carry more after its numbers.
    if (t.size() < count)
        cfg.fail(std::string("the ") + what + " line needs " + std::to_string(count) + " number(s)");
    std::vector<double> v(count, 0.0);
    for (std::size_t k = 0; k < count; ++k)
        if (!readNumber(t[k], v[k]))
            cfg.fail(std::string("the ") + what + " \"" + t[k] + "\" is not a number");
    return v;
}

// The unit of the stamps: microseconds for six decimals of the seconds,
// nanoseconds for nine.
double stampBaseOf(const std::string& stamp)
{
    // The point is looked for after the last colon, because a date written with points would
    // otherwise be taken for the start of the decimals. A stamp ending in "12:30:05.123456" has
    // six digits and gives 1e-6; "12:30:05.123456789" gives 1e-9. Anything below nine digits
    // counts as microseconds.
    const std::size_t colon = stamp.rfind(':');
    const std::size_t dot = stamp.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos)
        return 1e-6;
    std::size_t digits = 0;
    while (dot + 1 + digits < stamp.size() && std::isdigit(static_cast<unsigned char>(stamp[dot + 1 + digits])))
        ++digits;
    return digits >= 9 ? 1e-9 : 1e-6;
}

// A step in stamp units, rounded; a step beyond an int (a tiny multiplier,
// a huge rate gap) saturates instead of overflowing.
int stampSteps(double step, double unit)
{
    // A step of 0.00025 s in units of 1e-6 s gives 250. A unit of zero or below gives 0 instead of
    // a division.
    const double n = unit > 0.0 ? std::round(step / unit) : 0.0;
    if (std::isnan(n))
        return 0;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. NaN was sorted out above, since clamp would let it through.
    return static_cast<int>(std::clamp(n, -2147483647.0, 2147483647.0));
}

} // namespace

// Takes the lines strictly in file order, starting at the channel counts. The counts come first
// because they size every table and tell how many channel lines follow. Nothing outside the
// returned Config and the cursor is changed, so a failure costs the caller nothing.
Config readConfiguration(CfgLines& cfg, const Dialect& dialect)
{
    Config c;
    c.dialect = dialect;
    readCounts(cfg, c);
    c.com.NCHANNEL = c.tt;
    c.com.NANALOG = c.na;
    c.com.NDIGITAL = c.nd;
    c.com.CHNAME.assign(static_cast<std::size_t>(c.tt), std::string(20, ' '));
    c.com.CHUNIT.assign(static_cast<std::size_t>(c.tt), std::string(6, ' '));
    c.com.CHMULT.assign(static_cast<std::size_t>(c.tt), 0.0f);
    c.com.CHOFFS.assign(static_cast<std::size_t>(c.tt), 0.0f);
    allocateVariables(c.store, c.tt);
    // The channel readers append to these two lists, so they must be empty before the first
    // channel line.
    c.store.LIST8.clear();
    c.store.LIST9.clear();
    for (int k = 1; k <= c.na; ++k)
        readAnalog(cfg, c, k);
    for (int k = c.na + 1; k <= c.tt; ++k)
        readDigital(cfg, c, k);
    // The lists keep at least one entry per variable, as the readers of plot
    // files leave them; the counts say how many are meant.
    if (c.store.LIST8.size() < static_cast<std::size_t>(c.tt))
        c.store.LIST8.resize(static_cast<std::size_t>(c.tt), 0);
    // Grown only when shorter: channels entered twice can make a list longer than the number of
    // channels, and those entries must stay.
    if (c.store.LIST9.size() < static_cast<std::size_t>(c.tt))
        c.store.LIST9.resize(static_cast<std::size_t>(c.tt), 0);
    c.store.LIST4.assign(static_cast<std::size_t>(c.tt), 0);

    (void)numberLine(cfg, "line frequency");
    // The line frequency above has to be a number but is not stored.
    const double nr = numberLine(cfg, "number of sampling rates")[0];
    if (nr != std::trunc(nr) || nr > INT_MAX)
        cfg.fail("the number of sampling rates is not a whole number");
    const int nrates = static_cast<int>(nr);
    // A rate count of 0 is still followed by one line, which holds the last sample number:
    // "0,1200" means 1200 samples without a fixed rate.
    for (int r = 0; r < std::max(1, nrates); ++r) {
        RateSection sec;
        const std::vector<double> v = numberLine(cfg, "sampling rate", 2);
        sec.samp = v[0];
        const double e = v[1];
        // Checked before the cast, so the number fits both the long long here and the int of
        // ENDSAMP.
        if (e != std::trunc(e) || e > INT_MAX || e < 0)
            cfg.fail("the last sample number is not a whole number of samples");
        sec.endsamp = static_cast<long long>(e);
        c.rates.push_back(sec);
    }
    c.com.NRATES = nrates;
    // The last section stands for the whole recording: its end is the total number of samples and
    // its rate the nominal one. These values must be taken before the sections may be cleared
    // below.
    c.com.SAMP = static_cast<float>(c.rates.back().samp);
    c.com.SAMPRATE = c.com.SAMP;
    c.com.ENDSAMP = static_cast<int>(c.rates.back().endsamp);
    // An empty list is the signal for decodeRecording to time the samples by their stamps. The
    // sections also go when just the last rate is 0.
    if (nrates < 1 || c.com.SAMP == 0.0f)
        c.rates.clear(); // timed by the stamps alone
    // Rates are divisors when the times are worked out, so zero and negative ones are refused.
    // After the clearing above there is nothing left to test.
    for (const RateSection& r : c.rates)
        if (!(r.samp > 0.0))
            cfg.fail("a sampling rate must be above 0 where rates are given");
    // At least one sample is guaranteed from here on; decodeRecording reads the first and last
    // time without asking.
    if (c.com.ENDSAMP < 1)
        cfg.fail("the recording announces no samples");
    // The first stamp is kept for its number of decimals alone; the trigger stamp is required but
    // not used.
    const std::string first = cfg.need("time stamp of the first sample");
    (void)cfg.need("trigger time stamp");
    c.stampBase = stampBaseOf(first);

    std::string ft;
    // Eight characters are enough for the longest form word, BINARY32.
    if (!cfg.next(ft, 8))
        cfg.fail("the configuration has no file type line");
    if (!formOfWord(trimmed(ft), c.form) || (formInfo(c.form).rev2013 && !dialect.rev2013))
        cfg.fail("the file type \"" + trimmed(ft) + "\" is not read in a " + (dialect.rev2013 ? "2013" : "1999") +
                 " recording");
    // A missing, unreadable or zero multiplier is 1.
    c.com.TIMEMULT = 1.0;
    std::string tm;
    // The multiplier line is optional, hence next() and not need(). Lines after it are not read.
    if (cfg.next(tm)) {
        const std::vector<std::string> t = tokens(tm);
        double v = 0.0;
        if (!t.empty() && readNumber(t[0], v) && v != 0.0)
            c.com.TIMEMULT = v;
    }
    return c;
}

namespace {

// The data file read into the store's arrays.
class DataReader {
public:
    DataReader(Config& c, const DataSection& sec, const ReaderIo& io, const PlotHeader& hdr)
        : c_(c), sec_(sec), dat_(sec.file), io_(io), hdr_(hdr)
    {
    }

    // Returns the number of samples stored, which can be below ENDSAMP for FLOAT32 data. The store
    // is allocated on the way, after the size of the data was checked.
    int read()
    {
        return c_.form == Form::Ascii ? readAscii() : readBinary();
    }
    // The raw stamps, one per sample and not yet scaled to seconds. Both readers fill them, even
    // when the rates will give the times.
    std::vector<double> stamps;

private:
    void progress(int i)
    {
        if (formInfo(c_.form).rev2013) {
            if (i % 1000 == 0)
                TEXFIX(io_.console, "Reading", "points", 0.0f, i, 1);
        } else {
            showProgress(io_, hdr_, i);
        }
    }

    void allocate(int npoint)
    {
        // The per-variable tables were filled from the configuration and must survive the
        // allocation, which is made for the number of points. They are moved out before it and put
        // back after it.
        std::vector<int> vtype = std::move(c_.store.VTYPE);
        std::vector<int> l4 = std::move(c_.store.LIST4), l8 = std::move(c_.store.LIST8), l9 = std::move(c_.store.LIST9);
        std::vector<std::string> b1 = std::move(c_.store.BUS1), b2 = std::move(c_.store.BUS2);
        c_.store.allocate(npoint, c_.tt);
        c_.store.VTYPE = std::move(vtype);
        c_.store.LIST4 = std::move(l4);
        c_.store.LIST8 = std::move(l8);
        c_.store.LIST9 = std::move(l9);
        c_.store.BUS1 = std::move(b1);
        c_.store.BUS2 = std::move(b2);
        stamps.assign(static_cast<std::size_t>(npoint), 0.0);
    }

    int readAscii()
    {
        const int n = c_.com.ENDSAMP;
        const auto whole = static_cast<std::int64_t>(fs::file_size(dat_));
        const std::int64_t rest = std::max<std::int64_t>(0, whole - sec_.offset);
        // A negative length means up to the end of the file. A length from a marker is limited to
        // what the file really holds.
        const auto size = static_cast<std::uintmax_t>(sec_.length < 0 ? rest : std::min(rest, sec_.length));
        // Every value needs at least its separator, and takes no more than
        // a field's width: the size says at once whether the data can be
        // the configuration's samples.
        const std::uintmax_t perSample = static_cast<std::uintmax_t>(c_.tt + 2);
        if (static_cast<std::uintmax_t>(n) * perSample > size + 1)
            throw PlotFileError(dat_ + ": " + std::to_string(size) + " bytes cannot hold the " + std::to_string(n) +
                                " samples of the configuration");
        // The widest line that can belong to a sample: 5 fields give 5 * 32 + 2 = 162 characters.
        // It bounds the file size here and the length of a line in the loop.
        const std::uintmax_t lineChars = perSample * kMaxAsciiFieldChars + 2;
        if (size / lineChars > static_cast<std::uintmax_t>(n))
            throw PlotFileError(dat_ + ": " + std::to_string(size) + " bytes are more than the " + std::to_string(n) +
                                " samples of the configuration can take; the file is not read");
        std::ifstream in(dat_, std::ios::binary);
        if (!in || !in.seekg(sec_.offset))
            throw PlotFileError("The file " + dat_ + " cannot be opened");
        // Reached after both size tests, so the memory asked for stays in proportion to the file.
        allocate(n);
        const std::size_t fields = static_cast<std::size_t>(c_.tt) + 2;
        std::vector<long long> value(fields, 0); // an empty field repeats the sample before
        std::string line;
        long long lineNo = sec_.firstLine - 1;
        auto fail = [&](const std::string& what) {
            throw PlotFileError(dat_ + ", line " + std::to_string(lineNo) + ": " + what);
        };
        for (int i = 1; i <= n; ++i) {
            std::size_t got = 0;
            // A sample may run over several lines: lines are taken until the fields are complete.
            // The next sample starts on a new line, and surplus fields at the end of a line are
            // dropped.
            while (got < fields) {
                if (!boundedLine(in, line, lineChars)) {
                    ++lineNo;
                    fail("the data file ends at sample " + std::to_string(i) + " of " + std::to_string(n));
                }
                ++lineNo;
                if (line.size() > lineChars)
                    fail("a line of more than " + std::to_string(lineChars) + " characters holds no sample of " +
                         std::to_string(fields) + " fields");
                while (!line.empty() && (line.back() == '\r' || line.back() == '\x1a'))
                    line.pop_back();
                if (trimmed(line).empty())
                    continue;
                const std::vector<std::string> parts = splitCommas(line);
                for (std::size_t p = 0; p < parts.size() && got < fields; ++p) {
                    // Blanks separate values too, so one part between commas can supply several
                    // fields.
                    const std::vector<std::string> t = tokens(parts[p]);
                    // With two channels, "5,1000,,12" leaves the first channel at the value of the
                    // sample before. On the first sample that value is 0.
                    if (t.empty()) {
                        ++got; // an empty field keeps the value it had
                        continue;
                    }
                    for (const std::string& tok : t) {
                        if (got >= fields)
                            break;
                        long long v = 0;
                        if (!readInteger(tok, v))
                            fail("\"" + tok + "\" is not a whole number");
                        value[got++] = v;
                    }
                }
            }
            const auto row = static_cast<std::size_t>(i - 1);
            // The row comes from the position in the file; the sample number in value[0] is read
            // but does not decide where the sample goes.
            stamps[row] = static_cast<double>(value[1]);
            for (int k = 1; k <= c_.tt; ++k) {
                const auto q = static_cast<std::size_t>(k - 1);
                const double x = static_cast<double>(value[q + 2]);
                // Analog values are scaled, digital ones go in as written.
                c_.store.yRef(i, k) = k <= c_.na ? x * static_cast<double>(c_.com.CHMULT[q]) +
                                                    static_cast<double>(c_.com.CHOFFS[q])
                                              : x;
            }
            progress(i);
        }
        return n;
    }

    int readBinary()
    {
        const int width = c_.form == Form::Binary ? 2 : 4;
        // Status channels are packed 16 to a word: 16 channels take one word, 17 take two, none
        // takes none.
        const int words = c_.nd > 0 ? (c_.nd - 1) / 16 + 1 : 0;
        // The fixed 8 bytes are the sample number and the stamp, 4 bytes each. With 6 analog
        // channels of 2 bytes and 17 digital ones, a record has 8 + 12 + 4 = 24 bytes.
        const std::int64_t rs = 8 + std::int64_t(c_.na) * width + 2 * std::int64_t(words);
        PlotFile file(dat_);
        const std::int64_t rest = std::max<std::int64_t>(0, file.size() - sec_.offset);
        const std::int64_t bytes = sec_.length < 0 ? rest : std::min(rest, sec_.length);
        // Complete records only; a partial one at the end is not counted.
        const std::int64_t whole = bytes / rs;
        int n = c_.com.ENDSAMP;
        // More records than announced are left unread. Fewer are an error, except for FLOAT32
        // outside strict mode, where the recording is shortened to the records present.
        if (whole < n) {
            if (c_.form != Form::Float32 || sec_.strict)
                throw PlotFileError(dat_ + ": " + std::to_string(bytes) + " bytes cannot hold the " +
                                    std::to_string(n) + " samples of " + std::to_string(rs) +
                                    " bytes that the configuration announces (the data end at sample " +
                                    std::to_string(whole + 1) + ")");
            n = static_cast<int>(whole);
            if (n == 0)
                throw PlotFileError(dat_ + ": the data file holds no complete sample");
        }
        allocate(n);
        // About 1 MiB is read at a time, in whole records: 24-byte records give 43690 per chunk.
        // The lower limit of 1 keeps the loop moving when a single record is larger than that.
        const std::size_t perChunk = std::max<std::size_t>(1, (std::size_t(1) << 20) / static_cast<std::size_t>(rs));
        std::vector<unsigned char> buf;
        // YDATA holds one variable after the other, so channel k starts at k * rows. The records
        // hold one sample after the other, which is why each channel below steps through the chunk
        // by `rs`.
        const std::size_t rows = c_.store.npoint;
        double* y = c_.store.YDATA.doubles().data();
        for (int q = 0; q < n;) {
            const int cnt = static_cast<int>(std::min<std::int64_t>(n - q, static_cast<std::int64_t>(perChunk)));
            readChunk(file, sec_.offset + std::int64_t(q) * rs, buf, static_cast<std::size_t>(cnt) * static_cast<std::size_t>(rs));
            const unsigned char* p = buf.data();
            // The stamp sits behind the 4 bytes of the sample number, which are not used.
            for (int r = 0; r < cnt; ++r)
                stamps[static_cast<std::size_t>(q + r)] = le32(p + std::size_t(r) * std::size_t(rs) + 4);
            for (int k = 0; k < c_.na; ++k) {
                double* col = y + std::size_t(k) * rows + std::size_t(q);
                const unsigned char* v = p + 8 + std::size_t(k) * std::size_t(width);
                const float a = c_.com.CHMULT[std::size_t(k)], b = c_.com.CHOFFS[std::size_t(k)];
                // The form is chosen once per channel and chunk, outside the loops over the
                // samples.
                switch (c_.form) {
                case Form::Binary:
                    for (int r = 0; r < cnt; ++r) {
                        const unsigned char* e = v + std::size_t(r) * std::size_t(rs);
                        // Low byte first, put together unsigned and then turned into a signed
                        // value: the bytes FE FF give 0xFFFE, which is -2.
                        const auto x = static_cast<std::int16_t>(std::uint16_t(e[0]) | std::uint16_t(e[1]) << 8);
                        // Scaled in float and widened afterwards, whereas readAscii scales in
                        // double; the last digits can differ between the forms.
                        col[r] = static_cast<double>(static_cast<float>(x) * a + b);
                    }
                    break;
                case Form::Binary32:
                    for (int r = 0; r < cnt; ++r)
                        col[r] = static_cast<double>(static_cast<float>(le32(v + std::size_t(r) * std::size_t(rs))) * a + b);
                    break;
                default:
                    // FLOAT32 samples are stored as they stand; multiplier and offset are not
                    // applied.
                    for (int r = 0; r < cnt; ++r)
                        col[r] = static_cast<double>(lef32(v + std::size_t(r) * std::size_t(rs)));
                    break;
                }
            }
            for (int d = 0; d < c_.nd; ++d) {
                double* col = y + std::size_t(c_.na + d) * rows + std::size_t(q);
                const unsigned char* w = p + 8 + std::size_t(c_.na) * std::size_t(width) + std::size_t(d / 16) * 2;
                // Channel d is bit d % 16 of word d / 16, counted from the lowest bit: d = 17 is
                // bit 1 of the second word. Their columns follow those of the analog channels.
                const unsigned bit = 1u << (d % 16);
                for (int r = 0; r < cnt; ++r) {
                    const unsigned char* e = w + std::size_t(r) * std::size_t(rs);
                    col[r] = ((unsigned(e[0]) | unsigned(e[1]) << 8) & bit) ? 1.0 : 0.0;
                }
            }
            for (int r = 0; r < cnt; ++r)
                progress(q + r + 1);
            q += cnt;
        }
        return n;
    }

    // Held by reference: the samples go straight into the caller's Config, and the section, io and
    // header must outlive the reader.
    Config& c_;
    const DataSection& sec_;
    std::string dat_;
    const ReaderIo& io_;
    const PlotHeader& hdr_;
};

// The rows must stay in the order of the Form values, because formInfo uses the value as an index.
constexpr FormInfo kForms[] = {
    {Form::Ascii, "ASCII", 0, true, false},
    {Form::Binary, "BINARY", 2, true, false},
    {Form::Binary32, "BINARY32", 4, true, true},
    {Form::Float32, "FLOAT32", 4, false, true},
};

} // namespace

const FormInfo& formInfo(Form f)
{
    return kForms[static_cast<int>(f)];
}

// Removes blanks and tabs at both ends; a CR is not taken off here.
std::string trimmed(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return std::string(s.substr(a, b - a));
}

// Case does not matter. When no word matches, `f` keeps the value it had.
bool formOfWord(const std::string& word, Form& f)
{
    const std::string w = upper(word);
    for (const FormInfo& k : kForms)
        if (w == k.word) {
            f = k.form;
            return true;
        }
    return false;
}

void decodeRecording(SharedData& data, Config& c, const DataSection& section, const ReaderIo& io)
{
    // Work goes on in a copy, so an exception in the reader leaves the program's header untouched.
    PlotHeader hdr = data.hdr;
    DataReader reader(c, section, io, hdr);
    const int npoint = reader.read();

    // Times: by the sample number where rates are given, else by the stamps.
    Samples& t = c.store.TPOINT;
    // Example with 1000 Hz up to sample 100 and 500 Hz up to sample 300: sample 100 lies at 0.099
    // s. At sample 101 `start` becomes 100 / 1000 = 0.1 and `first` 101, so it lies at 0.1 s and
    // sample 102 at 0.102 s.
    if (!c.rates.empty()) {
        // A section starts one step of the section before after that
        // section's last sample.
        double start = 0.0;
        long long first = 1;
        std::size_t r = 0;
        for (int i = 1; i <= npoint; ++i) {
            // A loop, so that several sections can be passed at one sample. The last section is
            // not left, whatever its end.
            while (r + 1 < c.rates.size() && i > c.rates[r].endsamp) {
                // A section that ends before `first` holds no samples and adds no time; without
                // the test it would move the start backwards.
                if (c.rates[r].endsamp >= first) {
                    start += static_cast<double>(c.rates[r].endsamp - first + 1) / c.rates[r].samp;
                    first = c.rates[r].endsamp + 1;
                }
                ++r;
            }
            t[static_cast<std::size_t>(i - 1)] = start + static_cast<double>(i - first) / c.rates[r].samp;
        }
    } else {
        // The stamps count in units of this many seconds: the multiplier times 1e-6 or 1e-9.
        const double unit = c.com.TIMEMULT * c.stampBase;
        for (int i = 0; i < npoint; ++i)
            t[static_cast<std::size_t>(i)] = reader.stamps[static_cast<std::size_t>(i)] * unit;
    }
    // The nominal step follows the rate of the last section. Without a rate it is the distance of
    // the first two samples, and 0 for a single one.
    const double step = c.com.SAMP != 0.0f ? 1.0 / static_cast<double>(c.com.SAMP) : (npoint > 1 ? t[1] - t[0] : 0.0);
    c.com.DTCOM = static_cast<float>(step);
    c.com.ITSTEP = stampSteps(step, c.com.TIMEMULT * c.stampBase);
    // Units were read with "/" turned into "_", and the list test for "Hz_s" relied on that. The
    // first "_" is turned back here, so the unit shows as "Hz/s".
    if (c.dialect.rev2013)
        for (std::string& u : c.com.CHUNIT)
            if (const std::size_t us = u.find('_'); us != std::string::npos)
                u[us] = '/';
    for (std::string& b : c.store.BUS1)
        b = std::string(6, ' ');
    for (std::string& b : c.store.BUS2)
        b = std::string(6, ' ');

    // A fresh header state: nothing of an earlier plot file's keys stays.
    hdr.NPOINT = npoint;
    hdr.NUMVAR = c.tt;
    hdr.NTYPE4 = 0;
    hdr.NTYPE8 = c.ntype8;
    hdr.NTYPE9 = c.ntype9;
    hdr.IHSPL4 = hdr.MODHFS = hdr.NENERG = hdr.L4FULL = 0;
    hdr.JGABOR = hdr.NPOWER = hdr.LSHOT1 = 0;
    // First and last sample, not a search for the extremes.
    hdr.TMIN = t.front();
    hdr.TMAX = t[static_cast<std::size_t>(npoint - 1)];

    // The counts can differ just for a FLOAT32 data file that was shortened in readBinary.
    if (npoint != c.com.ENDSAMP)
        io.console << "The number of samples after " << (section.strict ? ".cff" : ".cfg") << " (" << fmtI(c.com.ENDSAMP, 8) << ")"
                   << " differs of the number of samples read (" << fmtI(npoint, 8) << ")\n";
    io.console << "\n";

    // The program's state is replaced here, after everything was decoded. The Config is emptied by
    // the moves and must not be used afterwards.
    data.hdr = std::move(hdr);
    data.curves = std::move(c.store);
    data.comtrade = std::move(c.com);
}

} // namespace comtrade

// "run/a.cfg" gives "run/a.dat" for the data. A name without an extension gets ".cfg"; one with an
// extension is kept as typed.
ComtradePair comtradePair(const std::string& cfgName)
{
    const std::string name = rtrim(cfgName);
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A point before the last slash belongs to a directory: "run.1/a" has no extension and gives
    // "run.1/a.cfg" and "run.1/a.dat".
    const std::string stem = dot == std::string::npos || dot < start ? name : name.substr(0, dot);
    ComtradePair p;
    p.cfg = dot == std::string::npos || dot < start ? name + ".cfg" : name;
    p.dat = stem + ".dat";
    // The capital form is taken only when it exists and the small one does not, so a missing data
    // file is reported under its ".dat" name.
    if (!exists(p.dat) && exists(stem + ".DAT"))
        p.dat = stem + ".DAT";
    return p;
}

ReadOutcome LEECOM(SharedData& data, const ReaderIo& io)
{
    using namespace comtrade;
    const ComtradePair pair = comtradePair(data.FILENAME);
    // Both files are looked for before either is read, so a missing data file is reported ahead of
    // any fault in the configuration.
    for (const std::string* n : {&pair.cfg, &pair.dat})
        if (!exists(*n))
            throw PlotFileError("The file " + *n + " does not exist");

    CfgLines cfg = CfgLines::fromFile(pair.cfg);
    Dialect dialect;
    {
        // The revision is read on a copy, which leaves `cfg` at its first line. The station line
        // is then taken again below, and the line numbers in messages stay right.
        CfgLines probe = cfg;
        dialect.rev2013 = revisionOf(probe) == 2013;
    }
    const std::string processing = "Processing files " + pair.cfg + " and " + pair.dat + "\n";
    io.console << processing;
    if (io.log)
        *io.log << processing;

    (void)cfg.need("station line", 80);
    Config c = readConfiguration(cfg, dialect);
    DataSection section;
    section.file = pair.dat;
    decodeRecording(data, c, section, io);
    return ReadOutcome::Read;
}

} // namespace pp
