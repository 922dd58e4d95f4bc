/*
 * Converts the project settings record to and from its stored bytes, and derives from it what the
 * solver, the case's end time and plot-file lookups need. Reading and writing both pass through
 * walkFields, with Decoder or Encoder as the walker, so the two directions cannot disagree on
 * field order; the four texts follow the fixed bytes. DeltaT and Tmax have two meanings, seconds
 * or counts per period, and CountsPeriods settles which one holds for both CaseEndTime and
 * MakeSolverHeader. The remaining functions supply defaults and build plot-file keys from curve
 * names.
 */
#include "model/ProjectHeader.h"
#include "services/StreamReader.h"

#include "services/StreamHelpers.h"

#include <QDateTime>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace rz {

namespace {

// One pass over the fixed record, shared by reading and writing so that the
// field order is written down once. Encoder and Decoder walk a byte image of
// exactly ProjectHeaderFixedSize bytes.
class Encoder {
public:
    // Writes through p without a bounds check, so the buffer must hold all the bytes of the fields
    // walked.
    explicit Encoder(unsigned char* p) : p_(p) {}
    template <typename T>
    void field(const T& v)
    {
        // The value's type alone picks the stored width: one byte for bool and other single-byte
        // types, eight for double, sizeof(T) for the integers. Changing a field's type in the
        // header therefore changes the stored layout.
        if constexpr (std::is_same_v<T, bool>) {
            *p_++ = v ? 1 : 0;
        } else if constexpr (sizeof(T) == 1) {
            *p_++ = static_cast<unsigned char>(v);
        } else if constexpr (std::is_same_v<T, double>) {
            // The double's bit pattern is copied into an integer so that its byte order can be
            // fixed as little-endian.
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            qToLittleEndian(bits, p_);
            p_ += 8;
        } else {
            qToLittleEndian(v, p_);
            p_ += sizeof(T);
        }
    }
    // Elements follow one another with no count stored, so N is part of the format.
    template <typename T, size_t N>
    void field(const std::array<T, N>& a)
    {
        for (const T& v : a)
            field(v);
    }
    size_t used(const unsigned char* start) const { return static_cast<size_t>(p_ - start); }

private:
    unsigned char* p_;
};

// Mirror of Encoder: each branch must consume exactly as many bytes as the matching branch there
// writes.
class Decoder {
public:
    explicit Decoder(const unsigned char* p) : p_(p) {}
    template <typename T>
    void field(T& v)
    {
        if constexpr (std::is_same_v<T, bool>) {
            // Any non-zero byte reads as true, so a stored 2 would be written back as 1.
            v = *p_++ != 0;
        } else if constexpr (sizeof(T) == 1) {
            v = static_cast<T>(*p_++);
        } else if constexpr (std::is_same_v<T, double>) {
            uint64_t bits = qFromLittleEndian<uint64_t>(p_);
            std::memcpy(&v, &bits, 8);
            p_ += 8;
        } else {
            v = qFromLittleEndian<T>(p_);
            p_ += sizeof(T);
        }
    }
    template <typename T, size_t N>
    void field(std::array<T, N>& a)
    {
        for (T& v : a)
            field(v);
    }
    size_t used(const unsigned char* start) const { return static_cast<size_t>(p_ - start); }

private:
    const unsigned char* p_;
};

// The order of these calls is the stored format: inserting, removing or resizing a field shifts
// the ones after it. Header is deduced as const when encoding and as mutable when decoding, which
// lets one list serve both.
template <typename Walker, typename Header>
void walkFields(Walker& w, Header& h)
{
    w.field(h.Magic);
    w.field(h.Version);
    w.field(h.ObjectCount);
    w.field(h.TopLeftX);
    w.field(h.TopLeftY);
    w.field(h.DeltaT);
    w.field(h.Tmax);
    w.field(h.Xopt);
    w.field(h.Copt);
    w.field(h.SysFreq);
    w.field(h.Epsiln);
    w.field(h.IOut);
    w.field(h.IPlot);
    w.field(h.IDouble);
    w.field(h.KssOut);
    w.field(h.MaxOut);
    w.field(h.IPun);
    w.field(h.MemSave);
    w.field(h.ICat);
    w.field(h.Nenerg);
    w.field(h.ISW);
    w.field(h.ITEST);
    w.field(h.IDIST);
    w.field(h.IMAX);
    w.field(h.IDICE);
    w.field(h.KSTOUT);
    w.field(h.NSEED);
    w.field(h.AutoPath);
    w.field(h.HighResolution);
    w.field(h.SortByCard);
    w.field(h.SortByGroup);
    w.field(h.SortByXpos);
    w.field(h.Fmin);
    w.field(h.Fmax);
    w.field(h.Fdf);
    w.field(h.Fnpd);
    w.field(h.PowFreqOn);
    w.field(h.SimType);
    w.field(h.TACSHybrid);
    w.field(h.PL4Comments);
    w.field(h.KCHG);
    w.field(h.MULT);
    w.field(h.ExactPE);
    w.field(h.PrintWidthOn);
    w.field(h.PrintWidth);
    w.field(h.PrintSpacing);
    w.field(h.INITUM);
    w.field(h.INPU);
    w.field(h.ICOMP);
    w.field(h.Reserved1);
    w.field(h.AutoError);
    w.field(h.AutoErrorCode);
    w.field(h.OutputCode);
    w.field(h.CLF);
    w.field(h.NNNOUT);
    w.field(h.NPRINT);
    w.field(h.NITERA);
    w.field(h.NFLOUT);
    w.field(h.RALCHK);
    w.field(h.CFITEV);
    w.field(h.CFITEA);
    w.field(h.VSCALE);
    w.field(h.KTAPER);
    w.field(h.UseParser);
    w.field(h.IntegerDT);
    w.field(h.Scaling);
    w.field(h.TimeStamp);
    w.field(h.CompileSkip1);
    w.field(h.CompileSkip2);
    w.field(h.Reserved2);
}

// Day 1 is thus 31 December 1899, and noon on 1 January 1900 is 2.5.
QDate dayZero() { return QDate(1899, 12, 30); }

} // namespace

double DateTimeToDayCount(const QDateTime& t)
{
    // Local wall-clock time, as the stored stamps were made; counted from the
    // calendar date so that daylight-saving jumps do not shift the fraction.
    const QDate d = t.date();
    const QTime tm = t.time();
    double days = static_cast<double>(dayZero().daysTo(d));
    double frac = tm.msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction still measures time forward from midnight but is stored as
    // extra magnitude: 06:00 on 29 December 1899 gives -1 - 0.25 = -1.25.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DayCountToDateTime(double days)
{
    // Truncating toward zero and dropping the fraction's sign undoes that encoding: -1.25 splits
    // into day -1 and 0.25, which is 06:00 on 29 December 1899.
    double whole = std::trunc(days);
    double frac = std::fabs(days - whole);
    QDate d = dayZero().addDays(static_cast<qint64>(whole));
    QTime tm = QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::llround(frac * 86400000.0)) % 86400000);
    return QDateTime(d, tm);
}

void ReadProjectHeader(TStreamReader& s, TProjectHeader& header)
{
    unsigned char raw[ProjectHeaderFixedSize];
    s.Bytes(raw, ProjectHeaderFixedSize, "project header");
    // Every header written holds its time step, end time and time stamp:
    // one of nothing but zeros after its version is no project, and what
    // follows it is not read.
    constexpr int kAfterVersion = 6;
    // The 6 bytes skipped are Magic (4) and Version (2), the first two fields walked.
    if (std::all_of(raw + kAfterVersion, raw + ProjectHeaderFixedSize, [](unsigned char b) { return b == 0; }))
        throw EStreamError("the project header holds nothing but zeros after its version");
    // Decoding goes into a local, so the caller's header stays unchanged if a text read throws.
    // Magic is taken as found; hasProjectMagic tells the caller whether it matches.
    TProjectHeader h;
    Decoder d(raw);
    walkFields(d, h);
    // Compares only the total length, in builds with assertions on; two swapped fields of equal
    // size would pass.
    Q_ASSERT(d.used(raw) == ProjectHeaderFixedSize);
    for (QString& t : h.Texts)
        t = s.WideStr();
    header = std::move(h);
}

void WriteProjectHeader(QIODevice& s, const TProjectHeader& header)
{
    unsigned char raw[ProjectHeaderFixedSize];
    Encoder e(raw);
    // The fields are packed one by one rather than copied as a struct, so compiler padding never
    // reaches the stream.
    walkFields(e, header);
    Q_ASSERT(e.used(raw) == ProjectHeaderFixedSize);
    WriteBytes(s, raw, ProjectHeaderFixedSize);
    for (const QString& t : header.Texts)
        WriteWideStr(s, t);
}

TProjectHeader MakeDefaultHeader(const QDateTime& now)
{
    TProjectHeader h;
    // These fields are zero in a plain TProjectHeader, so a header that is only
    // default-constructed differs from the one made here.
    h.TimeStamp = DateTimeToDayCount(now);
    // The load flow's settings as the XML form takes them when it lacks
    // them: a new circuit's load flow runs with them.
    h.NITERA = 500;
    h.NFLOUT = 20;
    h.RALCHK = 0.01;
    h.CFITEV = 0.1;
    h.CFITEA = 2.5;
    h.VSCALE = std::sqrt(2.0);
    h.KTAPER = 2;
    return h;
}

bool IntegerDTApplies(double deltaT)
{
    // The finite test is needed because infinity equals its own rounding. 200 passes and 1e-6 does
    // not, so a default header counts seconds although its IntegerDT is on.
    return std::isfinite(deltaT) && deltaT == std::nearbyint(deltaT);
}

bool CountsPeriods(const TProjectHeader& h)
{
    return h.IntegerDT && IntegerDTApplies(h.DeltaT);
}

double CaseEndTime(const TProjectHeader& h)
{
    // With Tmax = 5 and SysFreq = 50 the case ends at 5 / 50 = 0.1 s.
    if (CountsPeriods(h))
        return h.SysFreq != 0 ? h.Tmax / h.SysFreq : 0;
    return h.Tmax;
}

TSolverHeader MakeSolverHeader(const TProjectHeader& project, const TSolverHeader& solverSettings)
{
    // Starting from the solver's settings keeps what the project does not hold, such as SwitchRes,
    // InterpolTol and the print switches; the assignments below overwrite the rest.
    TSolverHeader s = solverSettings;
    s.SysFreq = project.SysFreq;
    s.Epsiln = project.Epsiln;
    if (CountsPeriods(project)) {
        // Callers keep SysFreq and DeltaT positive; a zero here would give a
        // non-finite step, so the project values are passed on for the solver
        // to refuse.
        if (project.SysFreq > 0 && project.DeltaT > 0) {
            // At 50 Hz with DeltaT = 200 samples per period the step is 1 / (50 * 200) = 1e-4 s,
            // and Tmax = 5 periods becomes 0.1 s.
            s.DeltaT = 1.0 / (project.SysFreq * project.DeltaT);
            s.Tmax = project.Tmax / project.SysFreq;
        } else {
            s.DeltaT = project.DeltaT;
            s.Tmax = project.Tmax;
        }
    } else {
        s.DeltaT = project.DeltaT;
        s.Tmax = project.Tmax;
    }
    s.Fmin = project.Fmin;
    s.Fmax = project.Fmax;
    s.Fdf = project.Fdf;
    s.Xopt = project.Xopt;
    s.Copt = project.Copt;
    // IPlot is unsigned, so this only turns 0 into 1.
    s.IPlot = project.IPlot < 1 ? 1 : project.IPlot;
    // The project's field is signed: a negative value wraps, -1 becoming 65535.
    s.KssOut = static_cast<uint16_t>(project.KssOut);
    s.Fnpd = project.Fnpd;
    s.SimType = project.SimType;
    s.OutputCode = project.OutputCode;
    s.NITERA = project.NITERA;
    s.RALCHK = project.RALCHK;
    s.CFITEV = project.CFITEV;
    s.CFITEA = project.CFITEA;
    return s;
}

void SetDefaultVoltageBands(TPSColors& bands)
{
    // Seven limits bound six bands: each band's Vmax is the next one's Vmin, so no gap opens
    // between them. Resizing TPSColors needs a matching change here.
    static constexpr double limits[7] = {0, 47.5, 150, 225, 325, 500, 1500};
    for (size_t i = 0; i < bands.size(); ++i) {
        bands[i].Vmin = limits[i];
        bands[i].Vmax = limits[i + 1];
    }
}

namespace {

// Control characters count as blanks too. The cast to unsigned keeps bytes above 127 from
// comparing as negative and being stripped.
std::string_view trimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    return s.substr(i);
}

std::string_view trim(std::string_view s)
{
    s = trimLeft(s);
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ')
        --n;
    return s.substr(0, n);
}

// Trimmed, then blank-padded to at least 6 characters (never cut).
std::string p6(std::string_view s)
{
    std::string out(trim(s));
    if (out.size() < 6)
        out.append(6 - out.size(), ' ');
    return out;
}

} // namespace

// Apart from the "4" form, a key starts with a kind digit and a field blank-padded to six
// characters, so the text after it begins at the eighth character unless a name or number is
// longer. Padding is therefore significant when keys are compared.
std::string CurveNameToPlotKey(std::string_view name)
{
    if (name.empty())
        return {};
    const size_t colon = name.find(':');
    // Without a colon the whole name counts as the text after it.
    const std::string_view afterColon = colon == std::string_view::npos ? name : name.substr(colon + 1);
    // The characters between the kind letter and the colon: "12" in "S12:OMEGA", empty in
    // "V:ABC-XYZ".
    const std::string_view machine =
        colon == std::string_view::npos ? std::string_view() : name.substr(1, colon - 1);
    const size_t dash = afterColon.find('-');
    const std::string_view first = dash == std::string_view::npos ? afterColon : afterColon.substr(0, dash);
    const std::string_view second = dash == std::string_view::npos ? std::string_view() : afterColon.substr(dash + 1);

    std::string key;
    switch (name[0]) {
    case 'V':
        // "V:ABC-XYZ" gives "8ABC   XYZ", the second name left unpadded, while "V:ABC" gives
        // "4ABC".
        if (dash != std::string_view::npos)
            key = "8" + p6(first) + std::string(trimLeft(second));
        else
            key = "4" + std::string(trimLeft(afterColon));
        break;
    case 'I':
        // Unlike in the V form, both names are padded, so a missing second name still contributes
        // six blanks.
        key = "9" + p6(first) + p6(second);
        break;
    case 'P':
        key = "6" + p6(first) + p6(second);
        break;
    case 'E':
        key = "7" + p6(first) + p6(second);
        break;
    case 'T':
        key = "2TACS  " + std::string(trimLeft(afterColon));
        break;
    case 'M':
        key = "3MODELS" + std::string(trimLeft(afterColon));
        break;
    case 'S': {
        std::string num(machine);
        // The number is right-aligned in two characters: "S1:OMEGA" gives "1MACH 1OMEGA".
        if (num.size() < 2)
            num.insert(0, 2 - num.size(), ' ');
        key = "1MACH" + num + std::string(trimLeft(afterColon));
        break;
    }
    case 'U': {
        std::string num(machine);
        // Here the number is left-aligned in three characters, so "U1:X" gives "5UM-1  X".
        if (num.size() < 3)
            num.append(3 - num.size(), ' ');
        key = "5UM-" + num + std::string(trimLeft(afterColon));
        break;
    }
    // The kind letters match in upper case only; anything else leaves the key empty.
    default:
        break;
    }
    return key;
}

} // namespace rz
