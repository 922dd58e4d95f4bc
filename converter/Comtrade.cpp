#include "converter/Comtrade.h"

#include "common/AtomicFile.h"
#include "common/Cores.h"
#include "converter/CffWriters.h"
#include "converter/DataWriters.h"
#include "converter/RecordFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/utilities.h"
#include "postproc/exports/ComtradeExport.h"
#include "postproc/exports/D2cu.h"
#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace cv {

const char* const TYPEWORD[5] = {"ASCII", "BINARY", "BINARY32", "FLOAT32", "CFF"};

namespace {

std::string pad6(const std::string& s)
{
    std::string r = s.substr(0, 6);
    r.resize(6, ' ');
    // A comma inside a name would split the configuration line's fields.
    std::replace(r.begin(), r.end(), ',', '_');
    return r;
}

std::string rightI(long long v, int w)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < w)
        s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string rightS(const std::string& s, int w)
{
    if (static_cast<int>(s.size()) >= w)
        return s;
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string fixed2(double v, int w)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.2f", w, v);
    return buf;
}

// Integer of a fixed field of TIME19; blanks read as 0, and so does a field
// holding anything but digits and blanks.
int timeField(const std::string& t, std::size_t pos, std::size_t len)
{
    int v = 0;
    for (std::size_t i = pos; i < pos + len && i < t.size(); ++i) {
        const char c = t[i];
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Revision 1991 writes the date month first with a two-digit year; the
// later revisions day first with four digits.
std::string dateText(const std::string& time19, int kform, bool rev1991)
{
    std::string t = time19;
    t.resize(19, ' ');
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::size_t at = months.find(t.substr(3, 3));
    const int month = at == std::string::npos ? 0 : (static_cast<int>(at) + 1 + 2) / 3;
    int day = 0, yy = 0, hour = 0, minute = 0, second = 0;
    if (kform != 8) {
        day = timeField(t, 0, 2);
        yy = timeField(t, 7, 2);
        hour = timeField(t, 11, 2);
        minute = timeField(t, 14, 2);
        second = timeField(t, 17, 2);
    }
    int year = yy < 70 ? yy + 2000 : yy + 1900;
    if (month == 0)
        year = 0;
    char buf[40];
    if (rev1991)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d,%02d:%02d:%02d.000000", month, day, year % 100, hour, minute,
                      second);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d,%02d:%02d:%02d.000000", day, month, year, hour, minute,
                      second);
    return buf;
}

// Shortest fixed text that reads back as the same double, with at least two
// decimals as the rate field always had.
std::string rateText(double rate)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, rate, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    const std::size_t dot = s.find('.');
    if (dot == std::string::npos)
        s += ".00";
    else if (s.size() - dot < 3)
        s.append(3 - (s.size() - dot), '0');
    return s;
}

void nameChannels(const pp::CurveStore& c, int nvar, ExportData& ex)
{
    ex.CHNAME.resize(static_cast<std::size_t>(nvar));
    ex.ccbm.assign(static_cast<std::size_t>(nvar), ' ');
    ex.unit.assign(static_cast<std::size_t>(nvar), ' ');
    ex.padded.assign(static_cast<std::size_t>(nvar), true);
    std::size_t n8 = 0, n9 = 0;
    for (int i = 0; i < nvar; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const std::string b1 = pad6(k < c.BUS1.size() ? c.BUS1[k] : std::string());
        const std::string b2 = pad6(k < c.BUS2.size() ? c.BUS2[k] : std::string());
        const bool blank2 = b2.find_first_not_of(' ') == std::string::npos;
        const int vt = k < c.VTYPE.size() ? c.VTYPE[k] : 0;
        std::string name;
        if (vt == 4) {
            name = b1 + ":V-node";
            ex.ccbm[k] = 'v';
            ex.unit[k] = 'V';
        } else if (vt == 8 || vt == 9) {
            const std::vector<int>& list = vt == 8 ? c.LIST8 : c.LIST9;
            std::size_t& counter = vt == 8 ? n8 : n9;
            const int entry = counter < list.size() ? list[counter] : 1;
            ++counter;
            // An entry 0 is taken as the plain quantity, so every variable
            // still gets its channel line.
            const bool plain = entry >= 0;
            name = b1 + (blank2 ? " " : "-") + b2;
            if (vt == 8) {
                name += plain ? ":V-branch" : ":P-branch";
                ex.ccbm[k] = plain ? 'v' : 'p';
                ex.unit[k] = plain ? 'V' : 'W';
                ex.padded[k] = !plain;
            } else {
                name += plain ? ":I-branch" : ":E-branch";
                ex.ccbm[k] = plain ? 'c' : 'e';
                ex.unit[k] = plain ? 'A' : 'J';
                if (b1 == "TACS  ")
                    name = b1 + "-" + b2 + ":TACS";
                else if (b1.compare(0, 4, "MACH") == 0)
                    name = b1 + "-" + b2 + ":MACH";
            }
        } else {
            // A variable the reader could not type keeps its node names only.
            name = b1 + (blank2 ? " " : "-") + b2;
        }
        ex.CHNAME[k] = name;
    }
}

// Timestamps in the coarsest unit that gives every sample its own time: whole
// microseconds when every time is one to within half a nanosecond, else
// nanoseconds; coarser still when the stamps would not fit 32 bits.
// Revision 1991 has no time multiplier: its stamps are whole microseconds,
// each time rounded (the rate line keeps the exact step).
void chooseStamps(const pp::CurveStore& c, int npoint, bool rev1991, ExportData& ex)
{
    const double t0 = c.TPOINT[0];
    bool micro = true;
    double span = 0.0;
    for (int k = 0; k < npoint; ++k) {
        const double rel = c.TPOINT[static_cast<std::size_t>(k)] - t0;
        span = std::max(span, std::fabs(rel));
        if (micro && std::fabs(rel * 1e6 - std::nearbyint(rel * 1e6)) * 1e-6 > 0.5e-9)
            micro = false;
    }
    constexpr double kLargestStamp = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (rev1991) {
        micro = true;
        if (std::nearbyint(span / 1e-6) > kLargestStamp)
            throw ExportError("The plot file runs longer than 2147 s, past the 32-bit microsecond stamps of"
                              " revision 1991: choose revision 1999 or 2013. No file was written.");
    }
    double unitSeconds = micro ? 1e-6 : 1e-9;
    double mult = micro ? 1.0 : 1e-3;
    while (std::nearbyint(span / unitSeconds) > kLargestStamp) {
        unitSeconds *= 10.0;
        mult *= 10.0;
        if (unitSeconds > 1e6)
            throw ExportError("The times of the plot file do not fit the COMTRADE timestamps.");
    }
    ex.TIMEMULT = mult;
    ex.STAMP.resize(static_cast<std::size_t>(npoint));
    for (int k = 0; k < npoint; ++k)
        ex.STAMP[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::nearbyint((c.TPOINT[static_cast<std::size_t>(k)] - t0) / unitSeconds));
}

std::string factorText(double v);

// Time stamps are whole numbers counted from the first time: a time that is
// not finite has none, and one that goes backwards would give the samples
// out of order.
void checkTimes(const pp::CurveStore& c, int npoint)
{
    for (int k = 0; k < npoint; ++k) {
        const double t = c.TPOINT[static_cast<std::size_t>(k)];
        if (!std::isfinite(t))
            throw ExportError("The time of point " + std::to_string(k + 1) +
                              " of the plot file is not a finite number. No file was written.");
        if (k > 0 && t < c.TPOINT[static_cast<std::size_t>(k - 1)])
            throw ExportError("The times of the plot file go backwards at point " + std::to_string(k + 1) +
                              ". No file was written.");
    }
}

// Revisions from 1999 on mark missing data in the integer forms; revision
// 1991 and FLOAT32 data have no mark, so there a sample that is not finite
// refuses the conversion.
std::string revisionOf(const ConverterOptions& opt)
{
    const std::string rev = opt.KCFF == 1 ? "2013" : pp::rtrim(opt.REV);
    return rev.empty() ? "1991" : rev;
}

// The separate files without a revision word are read as revision 1991.
bool isRev1991(const ConverterOptions& opt)
{
    return revisionOf(opt) == "1991";
}

bool hasMissingMark(const ConverterOptions& opt)
{
    const std::string rev = revisionOf(opt);
    return opt.DTYPE != 4 && (rev == "1999" || rev == "2013");
}

std::int32_t missingCode(int dtype)
{
    switch (dtype) {
    case 1: return 99999;
    case 2: return -32768;
    case 3: return std::numeric_limits<std::int32_t>::min();
    default: return 0;
    }
}

[[noreturn]] void refuseNonFinite(int variable, int point, const ConverterOptions& opt)
{
    throw ExportError("Variable " + std::to_string(variable) + " is not a finite number at point " +
                      std::to_string(point) + ", and " +
                      (opt.DTYPE == 4 ? std::string("FLOAT32 data have") : "revision " + revisionOf(opt) + " has") +
                      " no mark for a missing sample. No file was written.");
}

template <class T>
ColumnRange columnRange(const T* col, std::size_t n)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double largest = std::numeric_limits<double>::max();
    // Four independent lanes, no branch per sample; a sample that is not
    // finite counts as +inf for the minimum and -inf for the maximum.
    double mn[4] = {inf, inf, inf, inf}, mx[4] = {-inf, -inf, -inf, -inf};
    bool bad = false;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t l = 0; l < 4; ++l) {
            const double y = col[i + l];
            const bool finite = std::fabs(y) <= largest;
            bad |= !finite;
            mn[l] = std::min(mn[l], finite ? y : inf);
            mx[l] = std::max(mx[l], finite ? y : -inf);
        }
    for (; i < n; ++i) {
        const double y = col[i];
        const bool finite = std::fabs(y) <= largest;
        bad |= !finite;
        mn[0] = std::min(mn[0], finite ? y : inf);
        mx[0] = std::max(mx[0], finite ? y : -inf);
    }
    ColumnRange r{std::min({mn[0], mn[1], mn[2], mn[3]}), std::max({mx[0], mx[1], mx[2], mx[3]}), -1};
    if (r.mn == 0.0 || r.mx == 0.0) {
        const T* zero = std::find(col, col + n, T(0));
        if (r.mn == 0.0)
            r.mn = *zero;
        if (r.mx == 0.0)
            r.mx = *zero;
    }
    if (bad)
        r.firstMissing = std::find_if(col, col + n, [](T y) { return !std::isfinite(y); }) - col;
    return r;
}

// The ranges of all channels: each channel's samples are read once, several
// channels at a time where the machine has the cores for it.
std::vector<ColumnRange> channelRanges(const pp::CurveStore& c, int nvar, int npoint)
{
    std::vector<ColumnRange> ranges(static_cast<std::size_t>(nvar));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int k; (k = next++) < nvar;)
            ranges[static_cast<std::size_t>(k)] = c.YDATA.visit([&](auto all) {
                return columnRange(all.data() + static_cast<std::size_t>(k) * c.npoint,
                                   static_cast<std::size_t>(npoint));
            });
    };
    const int helpers = std::min({common::usableCores(), 4, nvar}) - 1;
    std::vector<std::jthread> pool;
    try {
        for (int h = 0; h < helpers; ++h)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones made and this one do it all.
    }
    work();
    return ranges;
}

void scaleChannels(const std::vector<ColumnRange>& ranges, int nvar, const ConverterOptions& opt, ExportData& ex)
{
    const int dtype = opt.DTYPE;
    const bool marked = hasMissingMark(opt);
    ex.missing = missingCode(dtype);
    ex.A.assign(static_cast<std::size_t>(nvar), 1.0);
    ex.B.assign(static_cast<std::size_t>(nvar), 0.0);
    ex.ATEXT.assign(static_cast<std::size_t>(nvar), factorText(1.0));
    ex.BTEXT.assign(static_cast<std::size_t>(nvar), factorText(0.0));
    if (dtype == 4) {
        ex.lowest = ex.highest = 0;
        for (int j = 1; j <= nvar; ++j) {
            const ColumnRange& range = ranges[static_cast<std::size_t>(j - 1)];
            if (range.firstMissing >= 0)
                refuseNonFinite(j, static_cast<int>(range.firstMissing) + 1, opt);
        }
        return;
    }
    const std::int32_t top = dtype == 3 ? std::numeric_limits<std::int32_t>::max() : 32767;
    ex.highest = top;
    ex.lowest = -top; // the most negative code means a missing sample
    for (int j = 1; j <= nvar; ++j) {
        const std::size_t k = static_cast<std::size_t>(j - 1);
        const ColumnRange& range = ranges[k];
        double mx = range.mx, mn = range.mn;
        if (range.firstMissing >= 0 && !marked)
            refuseNonFinite(j, static_cast<int>(range.firstMissing) + 1, opt);
        if (mx < mn)
            mx = mn = 0.0; // no finite value at all
        // b is the channel's middle as its text reads back, and a covers the
        // farther extreme from that b, so every code is in range.
        ex.BTEXT[k] = factorText(mn / 2 + mx / 2);
        const double b = pp::readNumberText(ex.BTEXT[k]);
        const double half = std::max(mx / 2 - b / 2, b / 2 - mn / 2);
        double a = half / static_cast<double>(top) * 2.0;
        if (!(a > 0.0) || !std::isfinite(a))
            a = 1.0; // a constant channel: every code 0 reads back as b
        ex.ATEXT[k] = factorText(a);
        a = pp::readNumberText(ex.ATEXT[k]);
        if (!(a > 0.0) || !std::isfinite(a)) {
            a = 1.0;
            ex.ATEXT[k] = factorText(a);
        }
        ex.A[k] = a;
        ex.B[k] = b;
    }
}

// The 17-character number text of a channel factor. A three-digit exponent
// gets back its letter, which the field had no room for: a reader of the
// configuration takes only standard real numbers.
std::string factorText(double v)
{
    std::string s = pp::D2CU(v, 17);
    if (s.find('E') == std::string::npos) {
        const std::size_t sign = s.find_last_of("+-");
        if (sign != std::string::npos && sign > 0 && s[sign - 1] != ' ')
            s.insert(sign, 1, 'E');
    }
    return s;
}

// Station line: the name cut so the revision field always stays on the line.
std::string stationLine(const std::string& filename, const std::string& rev)
{
    std::string name = "Created by Tessiva from " + pp::rtrim(filename);
    std::replace(name.begin(), name.end(), ',', '_');
    const std::string tail = ",999," + pp::rtrim(rev);
    if (name.size() + tail.size() > 80)
        name.resize(80 - tail.size());
    return pp::rtrim(name + tail);
}

std::string channelLine(const ExportData& ex, int i, int numberWidth)
{
    const std::size_t k = static_cast<std::size_t>(i - 1);
    std::string name = pp::rtrim(ex.CHNAME[k]);
    if (name.empty())
        name = " ";
    std::string line = rightI(i, numberWidth) + "," + (ex.padded[k] ? rightS(name, 24) : name) + ", ," +
                       ex.ccbm[k] + ", " + ex.unit[k] + ", " + ex.ATEXT[k] + "," + ex.BTEXT[k] + ", 0.0," +
                       rightI(ex.lowest, 14) + "," + rightI(ex.highest, 14) + ",1.0,1.0,P";
    return line;
}

std::string timemultCfg(double mult)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "1.000000E%d", static_cast<int>(std::lround(std::log10(mult))));
    return buf;
}

void addLine(std::string& out, const std::string& line)
{
    out += pp::rtrim(line);
    out += "\r\n";
}

} // namespace

std::string GETZONE()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long off = local.tm_gmtoff / 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%02ldh%02ld", off < 0 ? '-' : '+', std::labs(off) / 60, std::labs(off) % 60);
    return buf;
}

std::string baseName(const std::string& filename)
{
    const std::string f = pp::rtrim(filename);
    const std::size_t dot = f.rfind('.');
    const std::size_t slash = f.find_last_of('/');
    // A dot in a folder name is not the extension's.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return f;
    return f.substr(0, dot);
}

ExportData prepareExport(const pp::SharedData& data, const ConverterOptions& opt,
                         const std::vector<ColumnRange>* ranges)
{
    const pp::CurveStore& c = data.curves;
    const int npoint = data.hdr.NPOINT;
    const int nvar = data.hdr.NUMVAR;
    if (npoint < 2 || c.TPOINT.size() < static_cast<std::size_t>(npoint) ||
        c.npoint < static_cast<std::size_t>(npoint))
        throw ExportError("The plot file holds " + std::to_string(std::max(npoint, 0)) +
                          (npoint == 1 ? " point" : " points") +
                          ": at least two are needed for a sampling rate. No file was written.");
    if (nvar > kMaxChannels)
        throw ExportError("The plot file holds " + std::to_string(nvar) +
                          " variables: a conversion takes at most 2000 channels. No file was written.");
    checkTimes(c, npoint);
    ExportData ex;
    ex.NA = ex.NT = nvar;
    ex.ND = 0;
    ex.npoint = npoint;
    nameChannels(c, nvar, ex);
    chooseStamps(c, npoint, isRev1991(opt), ex);
    const double dt = (c.TPOINT[static_cast<std::size_t>(npoint - 1)] - c.TPOINT[0]) / (npoint - 1);
    if (!(dt > 0.0))
        throw ExportError("The times of the plot file do not advance: no sampling rate. No file was written.");
    ex.rateText = rateText(1.0 / dt);
    // A reader that follows a rate would misplace the samples of uneven
    // times: the stamps time them instead.
    const pp::Sampling sp = pp::sampling(c.TPOINT.data(), npoint);
    ex.uneven = sp.uneven;
    ex.stepFrom = sp.shortest;
    ex.stepTo = sp.longest;
    if (ex.uneven)
        ex.rateText = "0";
    ex.firstDate = dateText(data.hdr.TIME19, opt.KFORM, isRev1991(opt));
    if (ranges && ranges->size() != static_cast<std::size_t>(nvar))
        throw std::logic_error("prepareExport: one range per variable is needed");
    scaleChannels(ranges ? *ranges : channelRanges(c, nvar, npoint), nvar, opt, ex);
    return ex;
}

namespace {

// Column widths of the lines both configuration forms share.
struct ChannelBlockWidths {
    int channel;  // channel numbers
    int rates;    // the count of sampling rates
    int rate;     // the sampling rate
    int points;   // the last sample number
};

// The lines from the channels to the data type, alike in both forms but for
// their column widths.
void addChannelBlock(std::string& out, const pp::SharedData& data, const ConverterOptions& opt,
                     const ExportData& ex, double freq, ChannelBlockWidths w)
{
    for (int i = 1; i <= ex.NA; ++i)
        addLine(out, channelLine(ex, i, w.channel));
    addLine(out, fixed2(freq, 12));
    addLine(out, rightI(ex.uneven ? 0 : 1, w.rates));
    addLine(out, rightS(ex.rateText, w.rate) + "," + rightI(data.hdr.NPOINT, w.points));
    addLine(out, ex.firstDate);
    addLine(out, ex.firstDate);
    addLine(out, TYPEWORD[opt.DTYPE - 1]);
}

} // namespace

std::string cfgText(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex, double freq,
                    const std::string& zone)
{
    std::string out;
    addLine(out, stationLine(opt.FILENAME, opt.REV));
    std::string counts = rightI(ex.NT, 4) + "," + rightI(ex.NA, 4) + "A," + rightI(ex.ND, 4) + "D";
    pp::NOBLANK(counts);
    addLine(out, counts);
    addChannelBlock(out, data, opt, ex, freq, {.channel = 5, .rates = 3, .rate = 16, .points = 7});
    if (!isRev1991(opt))
        addLine(out, timemultCfg(ex.TIMEMULT));
    if (pp::rtrim(opt.REV) == "2013") {
        addLine(out, zone + "," + zone);
        addLine(out, "0,0");
    }
    return out;
}

std::string cffConfigText(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex,
                          double freq, const std::string& zone)
{
    std::string out;
    addLine(out, "--- file type: CFG ---");
    addLine(out, stationLine(opt.FILENAME, "2013"));
    addLine(out, rightI(ex.NT, 3) + "," + rightI(ex.NA, 3) + "A," + rightI(ex.ND, 3) + "D");
    addChannelBlock(out, data, opt, ex, freq, {.channel = 3, .rates = 6, .rate = 12, .points = 8});
    addLine(out, rightS(pp::fmtE(ex.TIMEMULT, 16, 8), 16));
    addLine(out, zone + "," + zone);
    addLine(out, "0,0");
    addLine(out, "--- file type: INF ---");
    addLine(out, "--- file type: HDR ---");
    return out;
}

std::vector<std::string> COMTRADE(const pp::SharedData& data, const ConverterOptions& opt, double freq,
                                  std::ostream& console, const std::string& zone, const RecordFile* file)
{
    if (file && file->count() != data.hdr.NPOINT)
        throw std::logic_error("COMTRADE: the records read are not the points of the store");
    const std::vector<ColumnRange> fileRanges = file ? file->ranges() : std::vector<ColumnRange>{};
    const ExportData ex = prepareExport(data, opt, file ? &fileRanges : nullptr);
    if (ex.uneven)
        console << "The time step of the plot file is uneven (" << ex.stepFrom << " s to " << ex.stepTo
                << " s): the configuration gives no sampling rate and the time stamps time the samples.\n";
    const std::string base = (opt.folder / baseName(opt.FILENAME)).string();
    const std::string cfgName = base + ".cfg";
    if (opt.KCFF == 1) {
        std::string cff = writeCff(data, opt, ex, freq, console, zone, file);
        // A configuration of an earlier conversion beside the new single
        // file would be read in its place; its data file is left alone.
        std::error_code ec;
        std::filesystem::remove(cfgName, ec);
        if (ec)
            throw common::FileWriteError("The older configuration file " + cfgName +
                                         " could not be deleted: " + ec.message());
        return {cff};
    }
    const std::string datName = base + ".dat";
    common::AtomicFileWriter dat(datName);
    writeRecords(dat, data.curves, ex, opt.DTYPE, console, 0, file);
    common::AtomicFileWriter cfg(cfgName);
    cfg.write(cfgText(data, opt, ex, freq, zone));
    dat.commit();
    cfg.commit();
    return {cfgName, datName};
}

} // namespace cv
