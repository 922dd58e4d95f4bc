/*
 * Checks how line/cable data is written to and read from the fixed-size binary QLC record, in its
 * current form and in an older one with 6-byte reals. WriteQlc takes the section's fields together
 * with the standard values and phase count its owner supplies; ReadQlc fills another section, sets
 * that owner's phase count and returns the standard values. The tests look at bytes at known
 * offsets as well as at values read back, so a reader and writer that are wrong in the same way do
 * not hide each other. The older form is built by hand, byte by byte.
 */
#include "linecable/model/LCCData.h"
#include "linecable/model/QlcFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace rz;

namespace {

// The phase count is a real variable, so that a reader's call of SetPhaseCount can be seen.
// DataValue gives 1.5 for item 1, 50 for item 2 and 100 otherwise; they return as length,
// frequency and resistivity.
class QlcOwner : public TLCCOwner {
public:
    int32_t phases = 3;
    int32_t PhaseCount() const override { return phases; }
    void SetPhaseCount(int32_t n) override { phases = n; }
    TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(TValue&) override {}
    double DataValue(int i) const override { return i == 1 ? 1.5 : i == 2 ? 50.0 : 100.0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return QStringLiteral("LCC1"); }
};

TValue QNum(double x)
{
    TValue v;
    v.SetFloat(x);
    return v;
}

// Copies the bytes because a record offset need not be aligned for a double. There is no bounds
// check: offset + 8 must lie within the data.
double RecordAt(const QByteArray& d, int offset)
{
    double x;
    std::memcpy(&x, d.constData() + offset, 8);
    return x;
}

// A 6-byte real: exponent biased by 129 (0 means zero), 39-bit fraction, sign on top.
void PutReal48(QByteArray& d, int at, double x)
{
    // Zero is six zero bytes, so clearing first also settles the early return.
    std::memset(d.data() + at, 0, 6);
    if (x == 0)
        return;
    int e = 0;
    const double m = std::frexp(std::abs(x), &e); // 0.5 <= m < 1
    // Doubling m gives 1 <= 2m < 2, and the leading 1 is implied, not stored. For -2.5, m = 0.625
    // and e = 2: the exponent byte is 130, the fraction 0.25 * 2^39, and the last byte 0x20, or
    // 0xA0 with the sign.
    const uint64_t f = uint64_t(std::llround((m * 2 - 1) * double(uint64_t(1) << 39)));
    d[at] = char(e - 1 + 129);
    for (int i = 0; i < 5; ++i)
        d[at + 1 + i] = char((f >> (8 * i)) & 0xff);
    if (x < 0)
        d[at + 5] = char(uint8_t(d[at + 5]) | 0x80);
}

} // namespace

TEST(Qlc, VersionOfEachForm)
{
    struct Case {
        QByteArray data;
        int version;
    };
    // The version is two bytes, high byte first: 5 * 256 + 7 = 1797. Data without the signature,
    // or too short for it, gives 0. The explicit length 6 is needed because the literals contain
    // zero bytes.
    const Case cases[] = {
        {QByteArray("QLCM\x00\x02", 6), 2},
        {QByteArray("QLCM\x00\x01", 6), 1},
        {QByteArray("QLCM\x05\x07", 6), 1797},
        {QByteArray("C line case\n"), 0},
        {QByteArray("QLC"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QlcVersion(c.data), c.version) << c.data.toHex().toStdString();
}

// The record has room for 42 rows and 16 cables. Surplus entries are dropped and counted in the
// result, 50 - 42 = 8 and 17 - 16 = 1, and the size stays the same.
TEST(Qlc, FiftyRowsKeepFortyTwo)
{
    QlcOwner o;
    TLCCData s(&o);
    for (int i = 0; i < 50; ++i)
        s.Lines.emplace_back(uint8_t(i % 4));
    for (int i = 0; i < 17; ++i)
        s.Cables.emplace_back();
    const TQlcWriteResult w = WriteQlc(s);
    ASSERT_EQ(w.Data.size(), kQlcRecordSize);
    EXPECT_EQ(w.LinesLeftOut, 8);
    EXPECT_EQ(w.CablesLeftOut, 1);
    QlcOwner o2;
    TLCCData back(&o2);
    ReadQlc(back, w.Data);
    EXPECT_EQ(back.LineCount(), 42);
    EXPECT_EQ(back.CableCount(), 16);
}

TEST(Qlc, WriteThenReadGivesTheRecordValues)
{
    QlcOwner o;
    TLCCData s(&o);
    s.LineCablePipe = 3;
    s.ModelType = 2;
    s.InAirGrnd = -1;
    s.Transposed = 2;
    s.IDEC = 7;
    s.FreqSS = QNum(60);
    s.RSG = QNum(0.25);
    s.NPAIS = 4;
    s.FittingData[30] = 3.5;
    s.Pipe.eps2 = QNum(3.3);
    s.Pipe.Grounded = true;
    s.Lines.emplace_back(2);
    s.Lines[0].Alpha = QNum(45);
    s.Cables.emplace_back();
    s.Cables[0].NumCond = 3;
    s.Cables[0].PosY = QNum(-1.2);
    s.Cables[0].Conductors[2].Gext = QNum(1e-9);
    // This value and the phase conductor order below do not survive the record: they read back as
    // 0 and as 1, 2, 3.
    s.Cables[0].Conductors[0].semicon1 = QNum(1e-3);
    s.PhaseConductors = {2, 1, 3};
    const QByteArray rec = WriteQlc(s).Data;
    EXPECT_EQ(rec.left(6), QByteArray("QLCM\x00\x02", 6));
    EXPECT_EQ(RecordAt(rec, 24), 100.0);
    EXPECT_EQ(RecordAt(rec, 32), 50.0);
    EXPECT_EQ(RecordAt(rec, 40), 1.5);
    EXPECT_EQ(uint8_t(rec[23]), 3);
    EXPECT_EQ(rec.mid(14, 4), QByteArray("\xff\xff\xff\xff", 4));

    QlcOwner o2;
    // Starts at a count other than the record's 3, so the check below proves that reading changed
    // it.
    o2.phases = 6;
    TLCCData back(&o2);
    const TQlcStandardData std3 = ReadQlc(back, rec);
    EXPECT_EQ(std3.Length, 1.5);
    EXPECT_EQ(std3.Freq, 50.0);
    EXPECT_EQ(std3.Rho, 100.0);
    EXPECT_EQ(o2.phases, 3);
    EXPECT_EQ(back.ModelType, 2);
    EXPECT_EQ(back.InAirGrnd, -1);
    EXPECT_EQ(back.Transposed, 2);
    EXPECT_EQ(back.IDEC, 7);
    EXPECT_EQ(back.NPAIS, 4);
    EXPECT_EQ(back.FreqSS.GetFloat(nullptr), 60.0);
    EXPECT_EQ(back.RSG.GetFloat(nullptr), 0.25);
    EXPECT_EQ(back.FittingData[30], 3.5);
    EXPECT_EQ(back.Pipe.eps2.GetFloat(nullptr), 3.3);
    EXPECT_TRUE(back.Pipe.Grounded);
    EXPECT_EQ(back.Line(1)->PhNo, 2);
    EXPECT_EQ(back.Line(1)->Alpha.GetFloat(nullptr), 45.0);
    EXPECT_EQ(back.Cable(1)->NumCond, 3);
    EXPECT_EQ(back.CablePosY(1), -1.2);
    EXPECT_EQ(back.Cable(1)->Conductors[2].Gext.GetFloat(nullptr), 1e-9);
    EXPECT_NEAR(back.Cable(1)->GetRout(3, nullptr), 0.05, 1e-15);
    EXPECT_EQ(back.Cable(1)->Conductors[0].semicon1.GetFloat(nullptr), 0.0);
    EXPECT_EQ(back.PhaseConductors, (std::vector<int32_t>{1, 2, 3}));
    // And written again, the same record.
    EXPECT_EQ(WriteQlc(back).Data, rec);
}

TEST(Qlc, ShortRecordChangesNothing)
{
    QlcOwner o;
    TLCCData s(&o);
    s.Lines.emplace_back(1);
    const QByteArray rec = WriteQlc(s).Data;
    QlcOwner o2;
    TLCCData back(&o2);
    // Gives the target some content, so a reader that cleared it before checking the size would be
    // caught.
    back.Cables.emplace_back();
    const QByteArray before = back.StreamBytes();
    // No data, the signature alone, and one byte short of a full record.
    for (int n : {0, 6, kQlcRecordSize - 1}) {
        try {
            ReadQlc(back, rec.left(n));
            FAIL() << n;
        } catch (const ELCCDataError& e) {
            EXPECT_EQ(e.message(), "Illegal QLC file format!");
        }
        EXPECT_EQ(back.StreamBytes(), before);
    }
    EXPECT_THROW(ReadQlcOld(back, QByteArray(kQlcOldRecordSize - 1, '\0')), ELCCDataError);
}

TEST(Qlc, OlderRecordWithSixByteReals)
{
    // Starts from zeros, so a field not set below reads as 0, as FreqSS does.
    QByteArray d(kQlcOldRecordSize, '\0');
    std::memcpy(d.data(), "QLCM\x00\x01", 6);
    d[6] = 2;
    d[7] = 2;
    d[8] = 1;
    d[9] = 1;
    d[11] = 1; // snaking
    d[14] = char(-1);
    d[23] = 1;
    // Reals lie 6 bytes apart here, where the current record has 8: resistivity, frequency and
    // length are at 24, 30 and 36 instead of 24, 32 and 40.
    PutReal48(d, 24, 100.0);
    PutReal48(d, 30, 50.0);
    PutReal48(d, 36, 0.1);
    PutReal48(d, 42, -2.5);
    d[54] = 6;
    d[58] = 10;
    PutReal48(d, 63, 1.0);
    // One row, then one cable whose radii r0..r6 are 0, 0.01, .., 0.06.
    d[304] = 1;
    d[305] = 2;
    PutReal48(d, 306 + 6 * 2, 0.1);
    d[2656] = 3;
    for (int k = 0; k < 7; ++k)
        PutReal48(d, 2657 + 6 * k, 0.01 * k);
    PutReal48(d, 2657 + 6 * 20, -2.5); // PosY
    QlcOwner o;
    TLCCData s(&o);
    const TQlcStandardData std3 = ReadQlcOld(s, d);
    EXPECT_EQ(std3.Rho, 100.0);
    EXPECT_EQ(std3.Freq, 50.0);
    // 0.1 has no exact 39-bit fraction, hence the tolerance; 100, 50 and -2.5 fit exactly and are
    // compared with EXPECT_EQ.
    EXPECT_NEAR(std3.Length, 0.1, 1e-12);
    EXPECT_EQ(s.FreqMatrix.GetFloat(nullptr), -2.5);
    EXPECT_EQ(s.FreqSS.GetFloat(nullptr), 0.0);
    EXPECT_EQ(s.NumPhases, 2);
    EXPECT_EQ(s.Transposed, 1);
    EXPECT_EQ(s.InAirGrnd, -1);
    EXPECT_EQ(s.ModelType, 0);
    EXPECT_EQ(s.FittingData[1], 1.0);
    ASSERT_EQ(s.LineCount(), 1);
    EXPECT_NEAR(s.Line(1)->Resis.GetFloat(nullptr), 0.1, 1e-12);
    ASSERT_EQ(s.CableCount(), 1);
    const TCable& c = *s.Cable(1);
    // The radii go outward in pairs: conductor 3 lies between r4 = 0.04 and r5 = 0.05, and r6 =
    // 0.06 is the outer radius of the cable.
    EXPECT_NEAR(c.GetRin(3, nullptr), 0.04, 1e-12);
    EXPECT_NEAR(c.GetRout(3, nullptr), 0.05, 1e-12);
    EXPECT_NEAR(c.Rout.GetFloat(nullptr), 0.06, 1e-12);
    EXPECT_EQ(s.CablePosY(1), -2.5);
}
