/*
 * Checks the line/cable section model: its defaults and edits, its flattened record, its byte
 * stream and its XML form. The tests build a TLCCData on a FakeOwner, which supplies the phase
 * count and the data values without a circuit around it. Fill gives a section with many settings
 * changed; the stream tests turn it into bytes, alter or cut them, and feed them to another
 * section through Load. StreamField runs the copy, the comparison and the round trip over one
 * changed field at a time, so a field missed by any of them shows under its own name. Refused
 * loads are also checked for what they leave behind, since a section must not change until its
 * whole stream has been accepted.
 */
#include "linecable/model/LCCData.h"
#include "services/StreamReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

using namespace rz;

namespace {

// Takes the place of the component that holds a section. The phase count is kept both here and in
// the section, so a test can see whether the section passed a change on. OwnerVars gives null and
// ResolveValue leaves the value alone, so no variable is looked up in these tests.
class FakeOwner : public TLCCOwner {
public:
    int32_t phases = 3;
    // Counts the section's reports, which tells an owner left alone from one that was told the
    // same number again.
    int32_t setCalls = 0;
    int32_t PhaseCount() const override { return phases; }
    void SetPhaseCount(int32_t n) override { phases = n; ++setCalls; }
    TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(TValue&) override {}
    // Counts from 1. ToSectionRecord takes 1 as Length, 2 as F and 3 as Rho; the three numbers
    // differ, so a swapped index shows.
    double DataValue(int i) const override { return i == 1 ? 2.5 : i == 2 ? 60.0 : 250.0; }
    int32_t OutputValue() const override { return 3; }
    QString OwnerName() const override { return QStringLiteral("LCC1"); }
};

TValue Num(double x)
{
    TValue v;
    v.SetFloat(x);
    return v;
}

// A section touching every kind of field: two rows, two cables, a pipe.
void Fill(TLCCData& d)
{
    // 3 and 5 differ from a new section's 1 and 0, so a copy or stream that loses them cannot come
    // out right by default.
    d.LineCablePipe = 3;
    d.ModelType = 5;
    d.FreqMatrix = Num(5000);
    d.FreqSS = Num(50);
    d.RSG = Num(0.5);
    // Entries 1 and 30 are the two ends of the range used here. In the stream they span 30 doubles
    // of 8 bytes, the 240 in HeaderLayout, so a loop one short at either end loses a value.
    d.FittingData[1] = 1e-3;
    d.FittingData[30] = 7;
    d.Pipe.RP1 = Num(0.3);
    d.Pipe.MomOrder = 2;
    d.Lines.emplace_back(1);
    d.Lines.emplace_back(0);
    d.Lines[1].Horiz = Num(5);
    d.Cables.emplace_back();
    d.Cables.emplace_back();
    // Only the second cable is changed, and within it the third conductor, so the far end of the
    // nested arrays is covered. The first cable keeps its defaults, which the accessor test relies
    // on.
    d.Cables[1].NumCond = 3;
    d.Cables[1].PosX = Num(0.5);
    d.Cables[1].Conductors[2].semicon1 = Num(1e-3);
    // Deliberately out of order: a load that rebuilt the assignment from the phase count would
    // give 1, 2, 3 and be noticed.
    d.PhaseConductors = {3, 1, 2};
}

QByteArray Bytes(const TLCCData& d) { return d.StreamBytes(); }

// The version is passed apart from the two version bytes inside the stream, so a test can ask for
// an older value form than the header names. The reader gets a copy of the bytes, and the caller
// can still compare its own array afterwards.
void Load(TLCCData& d, const QByteArray& bytes, uint16_t version = 0x0705)
{
    QByteArray copy = bytes;
    TStreamReader b(copy);
    d.LoadFromStream(b, version);
}

} // namespace

TEST(Section, NewThreePhaseSectionHasTheDefaults)
{
    FakeOwner o;
    TLCCData d(&o);
    EXPECT_EQ(d.NumPhases, 3);
    // The count comes from the owner, and each phase starts with the conductor of its own number.
    EXPECT_EQ(d.PhaseConductors, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(d.LineCount(), 0);
    EXPECT_EQ(d.CableCount(), 0);
    EXPECT_EQ(d.LineCablePipe, 1);
    EXPECT_EQ(d.ModelType, 0);
    EXPECT_TRUE(d.MetricUnit);
    EXPECT_EQ(d.InAirGrnd, -1);
    EXPECT_EQ(d.IDEC, 6);
    EXPECT_EQ(d.IPNT, 10);
    EXPECT_EQ(d.LengthUnitText(), "km");
    d.MetricUnit = false;
    EXPECT_EQ(d.LengthUnitText(), "mile");
    // MetricUnit is still false here, yet the text is m and not mile: for type 2 the length unit
    // does not follow MetricUnit.
    d.LineCablePipe = 2;
    EXPECT_EQ(d.LengthUnitText(), "m");
}

TEST(Section, SetNumPhasesKeepsOrResetsTheAssignment)
{
    FakeOwner o;
    TLCCData d(&o);
    d.PhaseConductors = {2, 3, 1};
    // 3 is the count the section already has, so nothing is rebuilt: the custom order stays and
    // the owner is not told.
    d.SetNumPhases(3);
    EXPECT_EQ(d.PhaseConductors, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(o.setCalls, 0);
    // A real change drops the old order, which has no place for the fourth phase, starts again
    // with 1 to 4 and passes the count to the owner.
    d.SetNumPhases(4);
    EXPECT_EQ(d.PhaseConductors, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(o.phases, 4);
    // The range is checked before anything is assigned, so the section still has 4 phases after
    // each refusal. 256 lies just beyond what one byte can count.
    for (int32_t bad : {0, -1, 256}) {
        EXPECT_THROW(d.SetNumPhases(bad), ELCCDataError) << bad;
        EXPECT_EQ(d.NumPhases, 4);
    }
}

TEST(Section, AccessorsOutsideTheirRangeGiveNothing)
{
    FakeOwner o;
    TLCCData d(&o);
    Fill(d);
    // Cables, lines and conductors count from 1, so 0 and count + 1 are the nearest misses. The
    // accessors that return an object give null there, while those that return a number give 0.0,
    // as CablePosX(3) does with two cables.
    EXPECT_EQ(d.Cable(0), nullptr);
    EXPECT_EQ(d.Line(d.LineCount() + 1), nullptr);
    EXPECT_EQ(d.Cable(1)->Conductor(4), nullptr);
    EXPECT_EQ(d.Cable(1)->Conductor(0), nullptr);
    EXPECT_EQ(d.CablePosX(3), 0.0);
    EXPECT_EQ(d.CablePosX(2), 0.5);
    EXPECT_EQ(d.CableRout(1), 0.06);
}

TEST(Section, NewCableHasStackedConductors)
{
    TCable c;
    // Conductors are 0.01 thick with 0.01 between them: the second runs from 0.02 to 0.03, and the
    // cable's 0.06 leaves the same gap outside the third. All three hold these radii although
    // NumCond is 1, so raising the count finds usable conductors in place.
    const double rin[] = {0, 0.02, 0.04}, rout[] = {0.01, 0.03, 0.05};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(c.GetRin(i, nullptr), rin[i - 1], 1e-15);
        EXPECT_NEAR(c.GetRout(i, nullptr), rout[i - 1], 1e-15);
        EXPECT_EQ(c.GetRho(i, nullptr), 1.68e-8);
        EXPECT_EQ(c.GetEpsI(i, false, nullptr), 2.3);
    }
    EXPECT_NEAR(c.Rout.GetFloat(nullptr), 0.06, 1e-15);
    EXPECT_EQ(c.NumCond, 1);
}

TEST(Section, RowAddedAfterAnotherStandsTwoToItsRight)
{
    TLine src(1);
    src.Horiz = Num(5);
    src.NB = 4;
    src.Vtow = Num(22);
    // The new row takes its own phase number and stands at 5 + 2 = 7, while NB and Vtow come from
    // the source row. A row made from a phase number alone, as below, leaves Horiz and Rin without
    // a text.
    TLine l(3, src, nullptr);
    EXPECT_EQ(l.PhNo, 3);
    EXPECT_EQ(l.Horiz.GetFloat(nullptr), 7.0);
    EXPECT_EQ(l.NB, 4);
    EXPECT_EQ(l.Vtow.GetFloat(nullptr), 22.0);
    TLine fresh(2);
    EXPECT_TRUE(fresh.Horiz.Text.isEmpty());
    EXPECT_TRUE(fresh.Rin.Text.isEmpty());
}

// One case for GetEpsI with the layers counted. With a the conductor's outer radius and b the next
// radius outwards, s1 lies on a and s2 inside b, and the result is 2.3 * ln(b/a) / ln((b - s2)/(a
// + s1)). The first case has a = 0.01 and b = 0.02, giving 2.3 * 0.6931 / 0.5465, about 2.917.
struct EpsCase {
    const char* name;
    int8_t numCond;
    int32_t conductor;
    double cableRout;
    double s1, s2;
    double expected;
};

class EpsI : public testing::TestWithParam<EpsCase> {};

TEST_P(EpsI, FollowsTheSemiconLayers)
{
    const EpsCase& c = GetParam();
    FakeOwner o;
    TLCCData d(&o);
    d.Cables.emplace_back();
    TCable& cab = d.Cables[0];
    cab.NumCond = c.numCond;
    cab.Rout = Num(c.cableRout);
    // The case and GetEpsI count conductors from 1, the vector from 0.
    cab.Conductors[size_t(c.conductor - 1)].semicon1 = Num(c.s1);
    cab.Conductors[size_t(c.conductor - 1)].semicon2 = Num(c.s2);
    // The tolerance is relative because the result comes from two logarithms. With false the
    // layers are left out, and the plain 2.3 has to come back exactly, whatever s1 and s2 hold.
    EXPECT_NEAR(d.GetEpsI(1, c.conductor, true), c.expected, 1e-12 * std::abs(c.expected)) << c.name;
    EXPECT_EQ(d.GetEpsI(1, c.conductor, false), 2.3);
}

// Two cases sit on the edges of the formula. With b equal to a the upper logarithm is 0, and
// layers of 0.005 each in a gap of 0.01 put both inner radii at 0.015, which makes the lower one
// 0. Both must give the plain 2.3 instead of 0 or a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Section, EpsI,
    testing::Values(
        // Last conductor: b is the cable's outer radius.
        EpsCase{"last uses cable Rout", 1, 1, 0.02, 0.001, 0.001, 2.3 * std::log(2.0) / std::log(0.019 / 0.011)},
        EpsCase{"b equal to a", 1, 1, 0.01, 0.001, 0.001, 2.3},
        EpsCase{"no layers", 1, 1, 0.02, 0, 0, 2.3},
        // Not the last: b is the next conductor's inner radius (0.02).
        EpsCase{"next conductor", 2, 1, 0.06, 0.002, 0.0, 2.3 * std::log(2.0) / std::log(0.02 / 0.012)},
        EpsCase{"layers fill the gap", 1, 1, 0.02, 0.005, 0.005, 2.3}));

TEST(Section, SortCablesIsStableMostConductorsFirst)
{
    FakeOwner o;
    TLCCData d(&o);
    // PosX is the index before sorting and so marks each cable. The two cables with three
    // conductors stand at 1 and 3 and must stay in that order, which gives positions 1, 3, 2, 0.
    const int8_t counts[] = {1, 3, 2, 3};
    for (int i = 0; i < 4; ++i) {
        d.Cables.emplace_back();
        d.Cables.back().NumCond = counts[i];
        d.Cables.back().PosX = Num(i);
    }
    d.SortCables();
    const int8_t want[] = {3, 3, 2, 1};
    const double pos[] = {1, 3, 2, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.Cables[size_t(i)].NumCond, want[i]);
        EXPECT_EQ(d.CablePosX(i + 1), pos[i]);
    }
}

TEST(Section, AssignGivesIndependentCopies)
{
    FakeOwner o1, o2;
    TLCCData a(&o1), b(&o2);
    for (int i = 0; i < 5; ++i)
        a.Lines.emplace_back(uint8_t(i));
    b.Lines.emplace_back(1);
    b.Lines.emplace_back(2);
    // Five rows go over two, so b has to replace its rows and grow. The later change to b's last
    // row must leave a's at 8.0, which fails if the two sections share row storage.
    b.Assign(a);
    EXPECT_EQ(b.LineCount(), 5);
    EXPECT_TRUE(b.SameAs(a));
    b.Lines[4].Vmid = Num(3);
    EXPECT_FALSE(b.SameAs(a));
    EXPECT_EQ(a.Lines[4].Vmid.GetFloat(nullptr), 8.0);
    // A copy that clears the target first would lose the rows it is about to read when both sides
    // are the same object.
    b.Assign(b);
    EXPECT_EQ(b.LineCount(), 5);
}

TEST(Section, ToSectionRecordCarriesValuesAndOwnerData)
{
    FakeOwner o;
    o.phases = 3;
    TLCCData d(&o);
    Fill(d);
    // The record holds plain numbers instead of TValue objects, and adds what the section itself
    // does not store: the output choice, name, length, frequency and Rho, all asked from the
    // owner.
    const TSectionData r = d.ToSectionRecord();
    EXPECT_EQ(r.NumPhases, 3);
    EXPECT_EQ(r.Output, 3);
    EXPECT_EQ(r.Name, "LCC1");
    EXPECT_EQ(r.Length, 2.5);
    EXPECT_EQ(r.F, 60.0);
    EXPECT_EQ(r.Rho, 250.0);
    EXPECT_EQ(r.LineCablePipe, 3);
    EXPECT_EQ(r.ModelType, 5);
    EXPECT_EQ(r.FreqMatrix, 5000.0);
    EXPECT_EQ(r.RSG, 0.5);
    EXPECT_EQ(r.Pipe.RP1, 0.3);
    EXPECT_EQ(r.Pipe.mu, 1.0);
    ASSERT_EQ(r.Lines.size(), 2u);
    EXPECT_EQ(r.Lines[1].Horiz, 5.0);
    EXPECT_EQ(r.Lines[1].PhNo, 0);
    ASSERT_EQ(r.Cables.size(), 2u);
    EXPECT_EQ(r.Cables[1].PosX, 0.5);
    EXPECT_EQ(r.Cables[1].Conductors[2].semicon1, 1e-3);
    EXPECT_EQ(r.FittingData[30], 7.0);
    EXPECT_EQ(r.PhaseConductors, (std::vector<int32_t>{3, 1, 2}));
}

TEST(Section, CardFieldsEvaluateAndFormat)
{
    FakeOwner o;
    TLCCData d(&o);
    QString t;
    // Both texts fill the 8 columns from the right. The value form drops the zero before the
    // point, the number form keeps it.
    d.FormatCardValue(8, Num(0.5), t);
    EXPECT_EQ(t, "      .5");
    d.FormatCardNumber(8, t, 0.5);
    EXPECT_EQ(t, "     0.5");
}

TEST(NodeNames, SetInBeyondTheCountGrowsAndCuts)
{
    TNodeNames n;
    n.SetCount(3);
    // Writing at 8 with a count of 3 makes the list 8 long, and the eight letters are cut to six.
    // Reading past the end gives an empty name, and writing at 0 changes nothing, since names
    // count from 1.
    n.SetIn(8, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(n.Count(), 8);
    EXPECT_EQ(n.GetIn(8), "ABCDEF");
    EXPECT_EQ(n.GetOut(8), "");
    EXPECT_EQ(n.GetIn(9), "");
    n.SetOut(0, QStringLiteral("X"));
    EXPECT_EQ(n.Count(), 8);
}

TEST(Verify, CountCircuits)
{
    TVerify v(6);
    const uint8_t circuits[] = {1, 1, 1, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        v.SetCircuit(i + 1, circuits[i]);
    // The sizes come from the circuit numbers set just before, so the count has to run after them:
    // phases 1 to 3 give circuit 1 a size of 3, and 4 to 6 do the same for circuit 2. Indexes
    // outside the range read as 0.
    v.CountCircuits();
    EXPECT_EQ(v.MaxCircuit(), 2);
    EXPECT_EQ(v.CircuitSize(0), 0);
    EXPECT_EQ(v.CircuitSize(1), 3);
    EXPECT_EQ(v.CircuitSize(2), 3);
    EXPECT_EQ(v.CircuitSize(3), 0);
    EXPECT_EQ(v.Circuit(7), 0);
    v.SetCircuitCounter(5, 2);
    EXPECT_EQ(v.CircuitCounter(5), 2);
    EXPECT_EQ(v.CircuitCounter(-1), 0);
}

// ---- the stream form

TEST(Stream, RoundTripIsByteIdenticalAndSame)
{
    FakeOwner o1, o2;
    TLCCData a(&o1), b(&o2);
    Fill(a);
    const QByteArray bytes = Bytes(a);
    Load(b, bytes);
    // The two checks cover each other: equal bytes show that the reader kept all that the writer
    // wrote, and SameAs finds a field that the writer left out.
    EXPECT_EQ(Bytes(b), bytes);
    EXPECT_TRUE(b.SameAs(a));
    EXPECT_EQ(b.PhaseConductors, (std::vector<int32_t>{3, 1, 2}));
}

TEST(Stream, HeaderLayout)
{
    FakeOwner o;
    TLCCData d(&o);
    const QByteArray bytes = Bytes(d);
    EXPECT_EQ(bytes.left(4), "QLCM");
    // The version 0x0705 is stored low byte first; the phase count begins right after it, at
    // offset 6.
    EXPECT_EQ(uint8_t(bytes[4]), 0x05);
    EXPECT_EQ(uint8_t(bytes[5]), 0x07);
    EXPECT_EQ(uint8_t(bytes[6]), 3);
    // Header, settings and fixed parts; each value 9 bytes plus its text (the
    // pipe's mu, eps1, eps2 hold "1"); three phases.
    EXPECT_EQ(bytes.size(), 4 + 2 + 12 + 12 + 2 * 9 + 8 + 5 + 9 + 5 + 240 + 10 * 9 + 3 + 6 + 3 * 4);
}

// One named change to a filled section. The name also becomes part of the test's name.
struct Mutation {
    const char* name;
    std::function<void(TLCCData&)> change;
};

class StreamField : public testing::TestWithParam<Mutation> {};

TEST_P(StreamField, ChangeMakesSectionsDiffer)
{
    FakeOwner o1, o2;
    TLCCData a(&o1), b(&o2);
    Fill(a);
    b.Assign(a);
    ASSERT_TRUE(b.SameAs(a));
    // The sections were the same until here, so this is the only difference. A field that SameAs
    // skips fails on the next line, and one that the stream does not carry fails after the load
    // below.
    GetParam().change(b);
    EXPECT_FALSE(b.SameAs(a)) << GetParam().name;
    // And the changed one survives its own round trip.
    FakeOwner o3;
    TLCCData c(&o3);
    // Load still passes 0x0705 when the case has set FileVersion to 0x0706, so the changed version
    // has to come back from the bytes in the header.
    Load(c, Bytes(b));
    EXPECT_TRUE(c.SameAs(b)) << GetParam().name;
}

// A case is only worth something if its new value differs from what Fill or a new section left:
// LineCablePipe goes from 3 to 2, MomOrder from 2 to 3, and FittingData[15] lies between the two
// entries that Fill sets. A field added to the section needs a case here.
INSTANTIATE_TEST_SUITE_P(
    Stream, StreamField,
    testing::Values(
        Mutation{"FileVersion", [](TLCCData& d) { d.FileVersion = 0x0706; }},
        Mutation{"NumPhases", [](TLCCData& d) { d.SetNumPhases(4); }},
        Mutation{"line added", [](TLCCData& d) { d.Lines.emplace_back(2); }},
        Mutation{"cable removed", [](TLCCData& d) { d.Cables.pop_back(); }},
        Mutation{"LineCablePipe", [](TLCCData& d) { d.LineCablePipe = 2; }},
        Mutation{"CableConstant", [](TLCCData& d) { d.CableConstant = true; }},
        Mutation{"Transposed", [](TLCCData& d) { d.Transposed = 2; }},
        Mutation{"MatrixOutput", [](TLCCData& d) { d.MatrixOutput = true; }},
        Mutation{"ExtraCG", [](TLCCData& d) { d.ExtraCG = 3; }},
        Mutation{"InAirGrnd", [](TLCCData& d) { d.InAirGrnd = 1; }},
        Mutation{"SegmGrnd", [](TLCCData& d) { d.SegmGrnd = true; }},
        Mutation{"RealMtrx", [](TLCCData& d) { d.RealMtrx = true; }},
        Mutation{"SkinEffect", [](TLCCData& d) { d.SkinEffect = true; }},
        Mutation{"AutoBundle", [](TLCCData& d) { d.AutoBundle = true; }},
        Mutation{"MetricUnit", [](TLCCData& d) { d.MetricUnit = false; }},
        Mutation{"ModelType", [](TLCCData& d) { d.ModelType = 2; }},
        Mutation{"FreqMatrix", [](TLCCData& d) { d.FreqMatrix = Num(6000); }},
        Mutation{"FreqSS", [](TLCCData& d) { d.FreqSS.Text = QStringLiteral("F0"); d.FreqSS.Kind = TValue::vkVariable; }},
        Mutation{"IDEC", [](TLCCData& d) { d.IDEC = 7; }},
        Mutation{"IPNT", [](TLCCData& d) { d.IPNT = 11; }},
        Mutation{"DefFitting", [](TLCCData& d) { d.DefFitting = true; }},
        Mutation{"Homogenous", [](TLCCData& d) { d.Homogenous = true; }},
        Mutation{"NCROS", [](TLCCData& d) { d.NCROS = true; }},
        Mutation{"IRSEP", [](TLCCData& d) { d.IRSEP = 1; }},
        Mutation{"NPAIS", [](TLCCData& d) { d.NPAIS = 4; }},
        Mutation{"RSG", [](TLCCData& d) { d.RSG = Num(1); }},
        Mutation{"IZPR", [](TLCCData& d) { d.IZPR = 0x20; }},
        Mutation{"ICPR", [](TLCCData& d) { d.ICPR = 1; }},
        Mutation{"NoICAP", [](TLCCData& d) { d.NoICAP = true; }},
        Mutation{"StandAlone", [](TLCCData& d) { d.StandAlone = true; }},
        Mutation{"GroundOptions", [](TLCCData& d) { d.GroundOptions = 2; }},
        Mutation{"FittingData", [](TLCCData& d) { d.FittingData[15] = 1; }},
        Mutation{"Pipe value", [](TLCCData& d) { d.Pipe.G_P = Num(1e-9); }},
        Mutation{"Pipe.Infinite", [](TLCCData& d) { d.Pipe.Infinite = true; }},
        Mutation{"Pipe.Grounded", [](TLCCData& d) { d.Pipe.Grounded = true; }},
        Mutation{"Pipe.MomC", [](TLCCData& d) { d.Pipe.MomC = true; }},
        Mutation{"Pipe.MomZ", [](TLCCData& d) { d.Pipe.MomZ = true; }},
        Mutation{"Pipe.MomOrder", [](TLCCData& d) { d.Pipe.MomOrder = 3; }},
        Mutation{"line PhNo", [](TLCCData& d) { d.Lines[0].PhNo = 9; }},
        Mutation{"line NB", [](TLCCData& d) { d.Lines[0].NB = 3; }},
        Mutation{"line Alpha", [](TLCCData& d) { d.Lines[1].Alpha = Num(45); }},
        Mutation{"conductor value", [](TLCCData& d) { d.Cables[0].Conductors[1].Gext = Num(1e-6); }},
        Mutation{"conductor Grounded", [](TLCCData& d) { d.Cables[1].Conductors[2].Grounded = true; }},
        Mutation{"cable NumCond", [](TLCCData& d) { d.Cables[0].NumCond = 2; }},
        Mutation{"cable PosY", [](TLCCData& d) { d.Cables[0].PosY = Num(-1); }},
        Mutation{"PhaseConductors", [](TLCCData& d) { d.PhaseConductors = {1, 3, 2}; }}),
    [](const testing::TestParamInfo<Mutation>& i) {
        // Test names may hold only letters, digits and underscores, so Pipe.MomC becomes
        // Pipe_MomC. The names must still differ after this change.
        std::string n = i.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(Stream, EveryPrefixFailsAndLeavesTheSectionAsItWas)
{
    FakeOwner o1, o2;
    TLCCData a(&o1), b(&o2);
    Fill(a);
    const QByteArray bytes = Bytes(a);
    const QByteArray before = Bytes(b);
    // Cutting at each length from 0 to one byte short lets the stream end inside each of its
    // fields in turn. The phase count is among the first things read, yet neither the section nor
    // the owner may have taken it when a later part is missing.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        EXPECT_THROW(Load(b, bytes.left(n)), ELCCDataError) << n;
        ASSERT_EQ(Bytes(b), before) << n;
    }
    EXPECT_EQ(o2.setCalls, 0);
}

// A 4-byte count laid over a good stream. The phase count stands at offset 6, the rows at 10 and
// the cables at 14.
struct LyingCount {
    const char* name;
    int offset;
    int32_t value;
};

class StreamLie : public testing::TestWithParam<LyingCount> {};

TEST_P(StreamLie, RefusedWithAMessage)
{
    FakeOwner o1, o2;
    TLCCData a(&o1), b(&o2);
    Fill(a);
    QByteArray bytes = Bytes(a);
    std::memcpy(bytes.data() + GetParam().offset, &GetParam().value, 4);
    try {
        Load(b, bytes);
        FAIL() << GetParam().name;
    } catch (const ELCCDataError& e) {
        // Only ELCCDataError is caught, so a huge count that ended in a failed allocation would
        // fail the test. The row count is still 0 afterwards, as b was new.
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(b.LineCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stream, StreamLie,
                         testing::Values(LyingCount{"phases zero", 6, 0}, LyingCount{"phases 256", 6, 256},
                                         LyingCount{"phases huge", 6, 0x7fffffff},
                                         LyingCount{"lines negative", 10, -1},
                                         LyingCount{"lines huge", 10, 0x7fffffff},
                                         LyingCount{"cables huge", 14, 0x10000000}),
                         [](const testing::TestParamInfo<LyingCount>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// Counts that the stream can carry but no section holds are refused before
// the section is read; the most a section holds reads back.
TEST(Stream, RowsAndCablesStopAtWhatASectionHolds)
{
    // Each limit is tried at its exact value and one above, rows and cables apart, so a comparison
    // off by one fails on one side or the other.
    const struct {
        int32_t rows, cables;
        bool read;
    } cases[] = {
        {kMaxSectionRows, kMaxSectionCables, true},
        {kMaxSectionRows + 1, 0, false},
        {0, kMaxSectionCables + 1, false},
    };
    for (const auto& c : cases) {
        FakeOwner o1, o2;
        TLCCData a(&o1), b(&o2);
        // The vectors are filled directly and take more than a section may hold; that is how the
        // writer can produce a stream the reader has to refuse.
        a.Lines.assign(size_t(c.rows), TLine(1));
        a.Cables.resize(size_t(c.cables));
        if (c.read) {
            Load(b, Bytes(a));
            EXPECT_EQ(b.LineCount(), c.rows);
            EXPECT_EQ(b.CableCount(), c.cables);
            continue;
        }
        try {
            Load(b, Bytes(a));
            ADD_FAILURE() << c.rows << " rows, " << c.cables << " cables read";
        } catch (const ELCCDataError& e) {
            // The wording shows that the limit was the reason, and not a stream that ran out of
            // bytes.
            EXPECT_TRUE(e.message().contains(QStringLiteral("at most"))) << e.message().toStdString();
        }
        EXPECT_EQ(b.LineCount(), 0);
    }
}

TEST(Stream, OlderValueFormReadsAndWritesTheCurrentForm)
{
    // A section without rows, every value a number, and the same section with
    // its values in the 9-byte form of 7.4 files.
    FakeOwner o1, o2;
    TLCCData a(&o1), b(&o2);
    a.FreqMatrix = Num(5000);
    a.FreqSS = Num(50);
    a.RSG = Num(0);
    const double pipe[] = {0.1, 0.2, 0.3, 1e-7, 1, 1, 2.5, 1.5, 0, 0};
    TValue* pv[] = {&a.Pipe.RP1, &a.Pipe.RP2, &a.Pipe.RP3, &a.Pipe.rho, &a.Pipe.mu,
                    &a.Pipe.eps1, &a.Pipe.eps2, &a.Pipe.Depth, &a.Pipe.C_P, &a.Pipe.G_P};
    for (int i = 0; i < 10; ++i)
        *pv[i] = Num(pipe[i]);
    const QByteArray current = Bytes(a);

    // The older stream is put together from the current one: the fixed parts are copied and each
    // value between them is written anew. Here at is the position in the current bytes and moves
    // by the current size of a value, while the older stream grows by 9 bytes for each.
    QByteArray old;
    QBuffer w(&old);
    w.open(QIODevice::WriteOnly);
    auto value = [&](double x) {
        // The first byte stays 0 and the double fills the other eight.
        uint8_t rec[9] = {};
        std::memcpy(rec + 1, &x, 8);
        w.write(reinterpret_cast<const char*>(rec), 9);
    };
    const qsizetype valueSize = 1 + 4 + 4; // kind, text length, stored float, without the text
    // A text takes one byte per character, as HeaderLayout counts it too.
    auto currentValueSize = [&](const TValue& v) { return valueSize + v.Text.size(); };
    qsizetype at = 4 + 2 + 12 + 12;
    w.write(current.constData(), at);
    value(5000);
    value(50);
    at += currentValueSize(a.FreqMatrix) + currentValueSize(a.FreqSS);
    w.write(current.constData() + at, 8 + 5);
    at += 13;
    value(0);
    at += currentValueSize(a.RSG);
    w.write(current.constData() + at, 5 + 240);
    at += 245;
    for (int i = 0; i < 10; ++i) {
        value(pipe[i]);
        at += currentValueSize(*pv[i]);
    }
    w.write(current.constData() + at, current.size() - at);
    w.close();
    // The copied header still says 0x0705, so it is the argument 0x0704 that selects the older
    // value form. Written again, the section must give the current bytes exactly.
    Load(b, old, 0x0704);
    EXPECT_EQ(b.FreqMatrix.GetFloat(nullptr), 5000.0);
    EXPECT_EQ(b.Pipe.eps2.GetFloat(nullptr), 2.5);
    EXPECT_EQ(Bytes(b), current);
}

// ---- the XML form

namespace {

QByteArray XmlOf(const TLCCData& d)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // WriteXML fills an element that the caller has opened, so the start and the end are written
    // here.
    w.writeStartElement(QStringLiteral("LCC"));
    d.WriteXML(w);
    w.writeEndElement();
    return out;
}

void ReadXmlInto(TLCCData& d, const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    // ReadXML takes the reader standing on the section's own start element, whose attributes it
    // needs.
    ASSERT_TRUE(r.readNextStartElement());
    d.ReadXML(r);
}

} // namespace

// Every value of a pipe-type section's pipe comes back from its XML form:
// a buried pipe keeps its depth (it came back on the surface line and was
// refused), whichever of the pipe's optional values the form writes.
TEST(Xml, PipeValuesComeBackAndOlderFilesReadAsBefore)
{
    using Field = TValue PipeData::*;
    // The ten values all differ, so two attributes swapped by the writer or the reader show up.
    const std::pair<Field, double> values[] = {
        {&PipeData::RP1, 0.1032}, {&PipeData::RP2, 0.10955}, {&PipeData::RP3, 0.11255}, {&PipeData::rho, 1.8e-7},
        {&PipeData::mu, 400},     {&PipeData::eps1, 3.5},    {&PipeData::eps2, 2.5},    {&PipeData::Depth, 1.2},
        {&PipeData::C_P, 2e-9},   {&PipeData::G_P, 1e-12}};
    for (const bool cableConstant : {true, false}) {
        SCOPED_TRACE(cableConstant);
        FakeOwner o1, o2;
        TLCCData a(&o1), b(&o2);
        a.LineCablePipe = 3;
        a.CableConstant = cableConstant;
        a.Pipe.Grounded = cableConstant;
        a.Cables.emplace_back();
        for (const auto& [field, x] : values)
            (a.Pipe.*field) = Num(x);
        ReadXmlInto(b, XmlOf(a));
        EXPECT_EQ(b.Pipe.Grounded, cableConstant);
        for (const auto& [field, x] : values) {
            // The engine's pipe admittances are written only where it takes them.
            const bool written = cableConstant ? field != &PipeData::C_P && field != &PipeData::G_P : true;
            // Compared without a tolerance, so the XML text must carry enough digits to give the
            // same double back. With cable constants the two admittances are not in the text, and
            // b keeps the values of a new pipe.
            EXPECT_EQ((b.Pipe.*field).GetFloat(nullptr), written ? x : (PipeData().*field).GetFloat(nullptr))
                << (a.Pipe.*field).GetText().toStdString();
        }
    }
    // A file written before the depth was kept reads with the depth 0.
    FakeOwner o;
    TLCCData old(&o);
    ReadXmlInto(old, QByteArrayLiteral("<LCC NumPhases=\"3\" LineCablePipe=\"3\" ModelType=\"1\"><pipe Infinite=\"false\" "
                                       "RP1=\"0.1\" RP2=\"0.11\" RP3=\"0.12\"/></LCC>"));
    EXPECT_DOUBLE_EQ(old.Pipe.RP2.GetFloat(nullptr), 0.11);
    EXPECT_EQ(old.Pipe.Depth.GetFloat(nullptr), 0.0);
}
