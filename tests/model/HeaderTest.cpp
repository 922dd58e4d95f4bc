/*
 * Checks the binary project header, the solver header derived from it, and the conversion of curve
 * names to plot keys. The header tests build a byte pattern, read it with ReadProjectHeader and
 * compare the fields with Raw, a separate decoder working from fixed offsets, or write the header
 * again and compare bytes. A stored header is a fixed-size record followed by four length-prefixed
 * texts. The solver tests check when DeltaT and Tmax are taken as counts and when as seconds.
 */
#include "model/ProjectHeader.h"
#include "services/StreamReader.h"
#include "services/StreamHelpers.h"

#include <QBuffer>
#include <QDateTime>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

namespace header_test {

using namespace rz;

namespace {

// An independent reading of the stored record: each field fetched from its
// fixed offset, byte by byte, with no help from the header code.
struct Raw {
    // Held by reference, so the byte array must outlive the Raw.
    const QByteArray& b;
    // Reads n bytes, at most 8, as a little-endian number by starting from the highest: 05 07
    // gives 0x07, then 0x0705. The cast to unsigned char keeps a byte above 0x7F from being
    // sign-extended over the others.
    uint64_t u(int off, int n) const
    {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[off + i]);
        return v;
    }
    int16_t i16(int off) const { return static_cast<int16_t>(u(off, 2)); }
    uint16_t u16(int off) const { return static_cast<uint16_t>(u(off, 2)); }
    int32_t i32(int off) const { return static_cast<int32_t>(u(off, 4)); }
    uint8_t u8(int off) const { return static_cast<uint8_t>(b[off]); }
    bool b8(int off) const { return b[off] != 0; }
    double f64(int off) const
    {
        // Copying the bits keeps the stored double exactly; a numeric cast would convert the
        // integer's value instead.
        uint64_t bits = u(off, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
};

// Offsets of the stored bools. patternHeader puts 0 or 1 there, because a bool can't hold other
// byte values and they would be lost in the byte-for-byte round trip.
const int boolOffsets[] = {98, 99, 100, 101, 102, 129, 131, 132, 165, 166, 173, 176, 177, 178, 223, 224, 2281, 2282};

// Writes the count of UTF-16 units as four bytes, low byte first, then two bytes a unit without a
// terminator. "first" takes 4 + 10 = 14 bytes and an empty text takes 4.
void appendWide(QByteArray& b, const char16_t* s)
{
    std::u16string t(s);
    int32_t n = static_cast<int32_t>(t.size());
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    for (char16_t c : t) {
        b.append(static_cast<char>(c & 0xFF));
        b.append(static_cast<char>(c >> 8));
    }
}

// A stored header whose every byte differs from its neighbours, so a field
// read from a wrong offset or with a wrong width shows.
QByteArray patternHeader()
{
    // The bool bytes must be set after the pattern fill, which would overwrite them. Using the
    // offset's parity makes neighbouring bools differ: 98 gets 0 and 99 gets 1.
    QByteArray b(ProjectHeaderFixedSize, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    std::memcpy(b.data(), "ZEBP", 4);
    b[4] = 0x05;
    b[5] = 0x07;
    for (int off : boolOffsets)
        b[off] = static_cast<char>(off & 1);
    appendWide(b, u"first");
    appendWide(b, u"");
    appendWide(b, u"\u00e9\u20ac");
    appendWide(b, u"x");
    return b;
}

// Also expects the reader to be at its end, so a header read that stops short of the last text
// fails in whichever test called it.
TProjectHeader readFrom(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    TStreamReader buf(copy);
    TProjectHeader h;
    ReadProjectHeader(buf, h);
    EXPECT_EQ(buf.Left(), 0);
    return h;
}

QByteArray written(const TProjectHeader& h)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    WriteProjectHeader(buf, h);
    return out;
}

} // namespace

TEST(ProjectHeader, StoredHeaderRoundTripsByteForByte)
{
    const QByteArray stored = patternHeader();
    const TProjectHeader h = readFrom(stored);
    // Comparing bytes first catches a field that is read and written at the same wrong width or
    // dropped; comparing headers alone could miss that.
    EXPECT_EQ(written(h), stored);
    EXPECT_EQ(readFrom(written(h)), h);
}

TEST(ProjectHeader, FieldsSitAtTheirOffsets)
{
    const QByteArray stored = patternHeader();
    const Raw r{stored};
    const TProjectHeader h = readFrom(stored);

    EXPECT_TRUE(h.hasProjectMagic());
    EXPECT_EQ(h.Version, 0x0705);
    EXPECT_EQ(h.ObjectCount, r.i32(6));
    EXPECT_EQ(h.TopLeftX, r.i32(10));
    EXPECT_EQ(h.TopLeftY, r.i32(14));
    // Pairs each value with its stored offset, so a failure message can name the place in the
    // record.
    const std::pair<double, int> doubles[] = {
        {h.DeltaT, 18}, {h.Tmax, 26}, {h.Xopt, 34},    {h.Copt, 42},    {h.SysFreq, 50},
        {h.Epsiln, 58}, {h.Fmin, 103}, {h.Fmax, 111},   {h.Fdf, 119},    {h.RALCHK, 183},
        {h.CFITEV, 191}, {h.CFITEA, 199}, {h.VSCALE, 207}, {h.KTAPER, 215}, {h.TimeStamp, 2273},
    };
    for (const auto& [v, off] : doubles) {
        double expect = r.f64(off);
        // Compares bits, since the pattern isn't chosen to form ordinary numbers: == would reject
        // a NaN against itself and accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&v, &expect, 8), 0) << "double at " << off;
    }
    EXPECT_EQ(h.IOut, r.u16(66));
    EXPECT_EQ(h.IPlot, r.u16(68));
    const std::pair<int16_t, int> shorts[] = {
        {h.IDouble, 70}, {h.KssOut, 72}, {h.MaxOut, 74}, {h.IPun, 76},  {h.MemSave, 78}, {h.ICat, 80},
        {h.Nenerg, 82},  {h.ISW, 84},    {h.ITEST, 86},  {h.IDIST, 88}, {h.IMAX, 90},    {h.IDICE, 92},
        {h.KSTOUT, 94},  {h.NSEED, 96},  {h.Fnpd, 127},
    };
    for (const auto& [v, off] : shorts)
        EXPECT_EQ(v, r.i16(off)) << "int16 at " << off;
    const std::pair<bool, int> bools[] = {
        {h.AutoPath, 98},    {h.HighResolution, 99}, {h.SortByCard, 100},  {h.SortByGroup, 101},
        {h.SortByXpos, 102}, {h.PowFreqOn, 129},     {h.TACSHybrid, 131},  {h.PL4Comments, 132},
        {h.ExactPE, 165},    {h.PrintWidthOn, 166},  {h.AutoError, 173},   {h.CLF, 176},
        {h.NNNOUT, 177},     {h.NPRINT, 178},        {h.UseParser, 223},   {h.IntegerDT, 224},
        {h.CompileSkip1, 2281}, {h.CompileSkip2, 2282},
    };
    for (const auto& [v, off] : bools)
        EXPECT_EQ(v, r.b8(off)) << "bool at " << off;
    const std::pair<uint8_t, int> bytes[] = {
        {h.SimType, 130}, {h.PrintWidth, 167}, {h.PrintSpacing, 168}, {h.INITUM, 169},     {h.INPU, 170},
        {h.ICOMP, 171},   {h.Reserved1, 172},  {h.AutoErrorCode, 174}, {h.OutputCode, 175},
    };
    for (const auto& [v, off] : bytes)
        EXPECT_EQ(v, r.u8(off)) << "byte at " << off;
    EXPECT_EQ(h.NITERA, r.u16(179));
    EXPECT_EQ(h.NFLOUT, r.u16(181));
    // Two adjoining arrays of four 32-bit values: KCHG fills 133 to 148 and MULT 149 to 164.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.KCHG[i], r.i32(133 + 4 * i));
        EXPECT_EQ(h.MULT[i], r.i32(149 + 4 * i));
    }
    // Samples both ends and the middle of the table. Entry 255 starts at 225 + 8 x 255 = 2265 and
    // ends just before TimeStamp at 2273.
    for (int g : {0, 1, 128, 255}) {
        double expect = r.f64(225 + 8 * g);
        EXPECT_EQ(std::memcmp(&h.Scaling[g], &expect, 8), 0) << "scaling " << g;
    }
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(h.Reserved2[i], r.u8(2283 + i));
    EXPECT_EQ(h.Texts[0], "first");
    EXPECT_EQ(h.Texts[1], "");
    // The second character, 0x20AC, has a non-zero high byte, so a reader that kept one byte a
    // character would fail here.
    EXPECT_EQ(h.Texts[2], QString::fromUtf16(u"\u00e9\u20ac"));
    EXPECT_EQ(h.Texts[3], "x");
}

TEST(ProjectHeader, DefaultsAsStoredAndFieldsNoDialogShows)
{
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
    TProjectHeader h = MakeDefaultHeader(now);
    // The time stamp counts days, with the time of day as the fraction: noon adds 0.5.
    EXPECT_DOUBLE_EQ(h.TimeStamp, 45352.5);
    EXPECT_EQ(DayCountToDateTime(h.TimeStamp), now);
    h.KCHG = {1, -2, 3, -4};
    h.MULT = {5, 6, 7, 8};
    // Halves are exact in binary, so the stored values can be compared with ==. The last one is
    // 255 x 0.5 - 7 = 120.5.
    for (int g = 0; g < ScalingGroupCount; ++g)
        h.Scaling[g] = g * 0.5 - 7;

    const QByteArray out = written(h);
    // The 16 extra bytes are the length fields of four empty texts.
    ASSERT_EQ(out.size(), ProjectHeaderFixedSize + 16);
    const Raw r{out};
    EXPECT_EQ(out.left(6), QByteArray("ZEBP\x05\x07", 6));
    EXPECT_EQ(r.f64(18), 1e-6);
    EXPECT_EQ(r.f64(26), 0.001);
    EXPECT_EQ(r.f64(50), 50.0);
    EXPECT_EQ(r.u16(66), 500);
    EXPECT_EQ(r.i16(94), -1);
    EXPECT_EQ(r.u8(100), 1);
    EXPECT_EQ(r.u8(101), 1);
    EXPECT_EQ(r.u8(224), 1);
    // Offset 137 is 133 + 4, the second KCHG value; its minus sign checks that the sign survives.
    EXPECT_EQ(r.i32(137), -2);
    EXPECT_EQ(r.f64(225 + 8 * 255), 255 * 0.5 - 7);
    EXPECT_EQ(readFrom(out), h);
}

TEST(ProjectHeader, ShortStreamThrowsAndLeavesTheHeaderAlone)
{
    const QByteArray stored = patternHeader();
    // Cuts before the first byte, inside the fixed record, right before the texts, and in the
    // middle of the last character. In the last three ObjectCount, at offset 6, is already
    // available, so keeping 42 means the caller's header isn't filled until the whole read
    // succeeds.
    for (qsizetype cut : {qsizetype(0), qsizetype(100), qsizetype(ProjectHeaderFixedSize),
                          stored.size() - 1}) {
        QByteArray part = stored.left(cut);
        TStreamReader buf(part);
        TProjectHeader h;
        h.ObjectCount = 42;
        EXPECT_THROW(ReadProjectHeader(buf, h), EStreamError) << cut;
        EXPECT_EQ(h.ObjectCount, 42);
    }
}

TEST(SolverHeader, IntegerStepsBecomeSecondsAndSolverSettingsStay)
{
    TProjectHeader p;
    p.DeltaT = 200;  // samples per period
    p.Tmax = 5;      // periods
    p.SysFreq = 50;
    p.IPlot = 0;
    p.KssOut = 3;
    p.SimType = 1;
    TSolverHeader settings;
    settings.SwitchRes = 2e-3;
    settings.FilenameSuffix = "Z";
    // IntegerDT is on by default, so the step is 1 / (50 x 200) = 1e-4 s and the end time 5 / 50 =
    // 0.1 s. An IPlot of 0 becomes 1, while SwitchRes and the suffix come from settings.
    TSolverHeader s = MakeSolverHeader(p, settings);
    EXPECT_DOUBLE_EQ(s.DeltaT, 1e-4);
    EXPECT_DOUBLE_EQ(s.Tmax, 0.1);
    EXPECT_EQ(s.IPlot, 1);
    EXPECT_EQ(s.KssOut, 3);
    EXPECT_EQ(s.SimType, 1);
    EXPECT_EQ(s.SwitchRes, 2e-3);
    EXPECT_EQ(s.FilenameSuffix, "Z");

    // With the setting off, both times pass through unchanged as seconds.
    p.IntegerDT = false;
    p.DeltaT = 1e-6;
    p.Tmax = 0.02;
    s = MakeSolverHeader(p, settings);
    EXPECT_EQ(s.DeltaT, 1e-6);
    EXPECT_EQ(s.Tmax, 0.02);

    const TSolverHeader d;
    EXPECT_EQ(d.SwitchRes, 1e-6);
    EXPECT_EQ(d.InterpolTol, 0.001);
    EXPECT_TRUE(d.PrintSwitchTimes && d.IterateTACS && d.ShowDebugWindow && d.Interpolate && d.ScatterRemoval);
    EXPECT_FALSE(d.PrintInterpolTimes || d.IterateNonlin);
    EXPECT_EQ(d.FilenameSuffix, "I");
}

// IntegerDT counts samples per period only for a whole DeltaT: a header that
// keeps the setting on beside a step in seconds (an XML project read back
// gives one) runs that step, not 1 / (SysFreq x 1E-4) = 200 s.
TEST(SolverHeader, IntegerDTAppliesToAWholeStepOnly)
{
    // Zero and negative numbers count as whole; a fraction, infinity or NaN doesn't. CountsPeriods
    // needs both a whole step and the setting.
    const struct {
        double deltaT;
        bool applies;
    } cases[] = {{200, true},     {1, true},       {0, true}, {200.5, false},
                 {1e-4, false},   {-3, true},      {std::numeric_limits<double>::infinity(), false},
                 {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deltaT);
        EXPECT_EQ(IntegerDTApplies(c.deltaT), c.applies);
        TProjectHeader h;
        h.DeltaT = c.deltaT;
        h.IntegerDT = true;
        EXPECT_EQ(CountsPeriods(h), c.applies);
        h.IntegerDT = false;
        EXPECT_FALSE(CountsPeriods(h));
    }

    TProjectHeader p;
    p.IntegerDT = true;
    p.DeltaT = 1e-4;
    p.Tmax = 0.002;
    p.SysFreq = 50;
    const TSolverHeader s = MakeSolverHeader(p, TSolverHeader{});
    EXPECT_EQ(s.DeltaT, 1e-4);
    // Tmax follows the same decision as DeltaT: it stays 0.002 s and isn't divided by the
    // frequency.
    EXPECT_EQ(s.Tmax, 0.002);
}

TEST(ProjectHeader, VersionCodesBandsAndNodePositions)
{
    // The major number goes in the high byte and the minor in the low one, matching the stored
    // bytes 05 07.
    EXPECT_EQ(VersionCode(7, 5), 0x0705);
    EXPECT_EQ(VersionCode(7, 4), 0x0704);
    TPSColors bands{};
    // Set before the defaults are filled in, to show that they replace the limits but keep a
    // colour already chosen.
    bands[2].Color = 0x123456;
    SetDefaultVoltageBands(bands);
    EXPECT_EQ(bands[0].Vmin, 0);
    EXPECT_EQ(bands[0].Vmax, 47.5);
    EXPECT_EQ(bands[5].Vmin, 500);
    EXPECT_EQ(bands[5].Vmax, 1500);
    EXPECT_EQ(bands[2].Color, 0x123456u);
    EXPECT_EQ(NodePositions[0].x, -20);
    EXPECT_EQ(NodePositions[0].y, -10);
    EXPECT_EQ(NodePositions[11].x, -10);
    EXPECT_EQ(NodePositions[11].y, -20);
}

TEST(PlotKey, CurveNamesGiveEngineKeys)
{
    // A key is a digit, then a first part padded to at least six characters: ABC gains three
    // blanks, while LONGNAME keeps its eight. V gives 4 for one name and 8 for a pair. I, P and E
    // pad the second name as well, V doesn't. Machine numbers are right-aligned in two places, so
    // S1 gives "MACH 1". An unknown letter or an empty name gives an empty key.
    const std::pair<const char*, const char*> cases[] = {
        {"V:ABC-XYZ", "8ABC   XYZ"},
        {"V:ABC", "4ABC"},
        {"V: ABC", "4ABC"},
        {"I:ABC-XYZ", "9ABC   XYZ   "},
        {"P:LONGNAME-B", "6LONGNAMEB     "},
        {"E:A-B", "7A     B     "},
        {"S12:OMEGA", "1MACH12OMEGA"},
        {"S1:OMEGA", "1MACH 1OMEGA"},
        {"U3:TQGEN", "5UM-3  TQGEN"},
        {"T:GATE", "2TACS  GATE"},
        {"M:MOD", "3MODELSMOD"},
        {"X:ABC", ""},
        {"", ""},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(CurveNameToPlotKey(name), key) << name;
}

}  // namespace header_test
