// The edge cases of the transformer and nonlinear branch writers, each
// group run on its writer alone or through a whole deck.
#include "tests/deck/xfmr/XfmrFixture.h"

#include "deck/transformers/TransformerCards.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>

namespace deck_xfmr_edge_test {

using namespace rz;
using namespace rz::test;
using transformers::tBasedOn;

namespace {

// Joining a list into one text lets a single comparison check content, order and count together,
// and a failure then prints the cards line by line.
std::string J(const QStringList& l) { return l.join(u'\n').toStdString(); }

// Columns count from 1 and both ends are included, as card formats are described: num(l, 27, 32)
// takes mid(26, 6). A blank or unreadable field gives 0, so an expected 0 cannot be told from an
// empty field.
double num(const QString& card, int first, int last) { return card.mid(first - 1, last - first + 1).trimmed().toDouble(); }

// Compares whole lines, trailing blanks included, so the expected text has to carry the exact
// padding of the card.
int countOf(const QStringList& lines, const QString& line) { return int(lines.count(line)); }

// Interleaved pairs, so six numbers make the three points (0.1, 1.0), (0.5, 1.2) and (5.0, 1.4).
const std::vector<double> kCurve = {0.1, 1.0, 0.5, 1.2, 5.0, 1.4};

} // namespace

// --- hybrid transformer ---

TEST(DeckXfmrHybrid, OmittedCoreStillGroundsTheCoreNodes)
{
    CardBench b;
    XfmrShape s;
    s.withCore = false;
    XfmrComp* c = AddXfmr(b, s, 1, QStringLiteral("A"));
    const QStringList lines = RunTransformerWriter(b, c).Lines(0);
    EXPECT_FALSE(lines.contains(QStringLiteral("C Nonlinear core representation")));
    // Two blanks, a name padded to six and 18 blanks fill columns 1 to 26, which puts the
    // resistance in columns 27 to 32. Without the core representation these resistors still tie
    // the core nodes to ground.
    for (const char* p : {"ACA", "ACB", "ACC"})
        EXPECT_TRUE(lines.contains("  " + QString::fromLatin1(p).leftJustified(6) + QString(18, u' ') + "  1.E7"))
            << p << "\n" << lines.join(u'\n').toStdString();
    // The wide card format has to be switched off by the last card, or the branches of the next
    // component would be read in the wrong columns.
    EXPECT_EQ(lines.back(), QStringLiteral("$VINTAGE, 0,"));
}

// A one-point curve is a straight line through the origin, so it becomes a plain inductance
// instead of a nonlinear branch. The test also covers the degenerate slope (zero current) and a
// damping resistance of zero.
TEST(DeckXfmrHybrid, OnePointCurvesAndTheDampingResistance)
{
    CardBench b;
    XfmrShape s;
    s.core = 1;
    XfmrComp* c = AddXfmr(b, s, 2, QStringLiteral("A"));
    auto& core = c->Record.Core;
    core.Saturation[0] = {1, {0.5}, {2.0}};      // a linear inductance
    // Dividing by this zero would give an infinite inductance, so the expected result is that no
    // branch with an inductance is written.
    core.Saturation[1] = {1, {0.5}, {0.0}};      // nothing
    core.DampingResistance = 0;
    const QStringList lines = RunTransformerWriter(b, c).Lines(0);
    // Curve 1 on the three legs: 1000 * 0.5 / 2 mH, no output digit.
    const QString linear = "  ACA   T0001A" + QString(18, u' ') + "  250.";
    // The 14 characters of node names and 18 blanks end at column 32, so the value stands in the
    // inductance field, columns 33 to 38.
    EXPECT_EQ(countOf(lines, linear), 1) << lines.join(u'\n').toStdString();
    // Looks for a short card between ACB and AK whose inductance field, columns 33 to 38, is
    // filled. Longer cards between the same nodes are left out of the check.
    for (const QString& l : lines)
        EXPECT_FALSE(l.startsWith(QLatin1String("  ACB   AK    ")) && l.size() <= 38 && l.mid(32, 6).trimmed().size())
            << "a one-point curve with zero current wrote " << l.toStdString();
    // R 0 of the damping branches is written "0.0", L = 2/3 of 12.5 mH.
    EXPECT_TRUE(lines.contains("  T0001AACB   " + QString(12, u' ') + "   0.0" + "8.3333"))
        << lines.join(u'\n').toStdString();
}

// The loss resistor starts from the first loss point, X / Y, and is raised by a factor that
// depends on the hysteresis share. The resistor is read back from its card and compared with that
// product.
TEST(DeckXfmrHybrid, LossResistorOfAHysteresisCore)
{
    // The expected factor at 50 is 2, which is 1 / (1 - 0.5), and 0 gives the same 2. At 100 and
    // 150 that quotient is infinite or negative, and the factor is held at 1e4. With a
    // FrolichOrder of -1 the resistor stays at X / Y, although 30 would otherwise give about 1.43.
    struct Case {
        float hyst;
        int frolich;
        double factor;
    } cases[] = {{0, 0, 2}, {150, 0, 1e4}, {100, 0, 1e4}, {50, 0, 2}, {30, -1, 1}};
    for (const Case& k : cases) {
        CardBench b;
        XfmrShape s;
        s.core = 0;
        s.inductance = 2;
        XfmrComp* c = AddXfmr(b, s, 3, QStringLiteral("A"));
        c->Record.Core.HystLoss = k.hyst;
        c->Record.Core.FrolichOrder = int8_t(k.frolich);
        const auto& loss = c->Record.Core.Losses[0];
        const QStringList lines = RunTransformerWriter(b, c).Lines(0);
        const QString head = "  ACA   T0001A" + QString(12, u' ');
        // If no card matches, r stays -1 and the comparison below fails, since the tolerance
        // becomes negative as well.
        double r = -1;
        // The head leaves columns 15 to 26 blank, and the full length of 80 columns separates the
        // loss resistor from shorter cards between the same two nodes.
        for (const QString& l : lines)
            if (l.startsWith(head) && l.size() == 80)
                r = num(l, 27, 32);
        // The resistance field is six columns wide and holds few digits, so the tolerance is
        // relative to the value.
        EXPECT_NEAR(r, loss.X[0] / loss.Y[0] * k.factor, 5e-4 * r) << k.hyst;
    }
}

// Runs the four combinations of resistance section and ladder, because both decide where the
// format and unit cards are placed. The format has to be opened once and closed at the end, and
// each change of units needs its reset.
TEST(DeckXfmrHybrid, VintageAndUnitsCards)
{
    for (const bool withR : {false, true})
        for (const bool foster : {false, true}) {
            CardBench b;
            XfmrShape s;
            s.withR = withR;
            s.foster = foster;
            XfmrComp* c = AddXfmr(b, s, 4, QStringLiteral("A"));
            const QStringList lines = RunTransformerWriter(b, c).Lines(0);
            const qsizetype a = lines.indexOf(QStringLiteral("C [A] matrix"));
            ASSERT_GE(a, 0);
            // A second opening card would mean that two sections each believe they are the first
            // to need the wide format.
            EXPECT_EQ(countOf(lines, QStringLiteral("$VINTAGE, 1,")), 1);
            // Without the [R] section the wide format opens two lines below the [A] heading. With
            // it, the format is already open by then and must not be opened there again.
            EXPECT_EQ(lines[a + 2] == QStringLiteral("$VINTAGE, 1,"), !withR);
            // The resistance section adds a units pair of its own when it writes the ladder, so
            // both flags together give two pairs and any other combination gives one.
            const int units = withR && foster ? 2 : 1;
            EXPECT_EQ(countOf(lines, QStringLiteral("$UNITS, 0, 0")), units);
            EXPECT_EQ(countOf(lines, QStringLiteral("$UNITS, -1, -1")), units);
            EXPECT_EQ(lines.back(), QStringLiteral("$VINTAGE, 0,"));
        }
}

// A winding whose neutral has no name still needs a node for the capacitance at its far end. The
// second half of [C] then names the winding's start node again and writes half of the recorded
// value.
TEST(DeckXfmrHybrid, UnnamedNeutralTakesHalfTheDiagonalCapacitance)
{
    CardBench b;
    XfmrShape s;
    s.coupl = {1, 0};
    s.shift = {30, 0};
    // The last argument leaves the neutrals unnamed, which is the condition under test.
    XfmrComp* c = AddXfmr(b, s, 5, QStringLiteral("A"), false);
    const QStringList lines = RunTransformerWriter(b, c).Lines(0);
    const QStringList second = Between(lines, QStringLiteral("C Second half at the end of the windings"),
                                       QStringLiteral("$UNITS, -1, -1"));
    ASSERT_FALSE(second.isEmpty());
    // Row 2 is winding 2 (Y, its neutral unnamed) of phase A: its start node
    // and half of C[2][1].
    const double c21 = c->Record.C[1][0];
    // Without this flag the test would pass when no card of row 2 is written at all, as the loop
    // would then check nothing.
    bool found = false;
    for (const QString& l : second)
        if (l.startsWith(QLatin1String("02AXA   "))) {
            found = true;
            // The wide format gives the value the 16 columns 59 to 74, hence the tight relative
            // tolerance.
            EXPECT_NEAR(num(l, 59, 74), c21 / 2, 1e-9 * std::fabs(c21));
        }
    EXPECT_TRUE(found) << second.join(u'\n').toStdString();
    // Row 1, the delta winding: its end is the next phase's start.
    EXPECT_TRUE(second[0].startsWith(QLatin1String("01AHB   "))) << second[0].toStdString();
}

// The flux is measured through switches and scaled by control cards, so this test reads the second
// and third stream beside the branches.
TEST(DeckXfmrHybrid, FluxMeasurementScaledToRatedFlux)
{
    CardBench b;
    XfmrShape s;
    s.core = 2;
    XfmrComp* c = AddXfmr(b, s, 6, QStringLiteral("A"));
    c->Record.Core.FluxOutput = 2;
    c->Record.Core.CurrentOutput = 1;
    CardStreams out = RunTransformerWriter(b, c);
    // The transformer writer puts switch cards in stream 1 and control cards in stream 2.
    const QStringList sw = out.Lines(1), ctl = out.Lines(2);
    ASSERT_FALSE(ctl.isEmpty());
    EXPECT_EQ(ctl[0], QStringLiteral("/TACS"));
    // Seven measuring switches, with no class card before them: three letters U V W, then X Y,
    // then Z Q, as the message lists them.
    EXPECT_EQ(sw.size(), 7) << "U V W, X Y, Z Q";
    // The two names and 40 blanks fill 54 columns, so the keyword begins in column 55.
    EXPECT_TRUE(sw.contains("  T0001QAK    " + QString(40, u' ') + "MEASURING")) << sw.join(u'\n').toStdString();
    // The factor is 1e6 divided by the rated peak flux, which is the peak phase voltage over the
    // angular frequency. With 110 kV line to line and 50 Hz the voltage is about 89815 V, the
    // angular frequency 314.16 and the factor about 3498.
    const double k = 2 * std::numbers::pi * 1e6 * 50 / (std::sqrt(2.0) * 1000 * 110 / std::sqrt(3.0));
    // The prefix is 12 characters long, so the factor fills columns 13 to 24 and the measured
    // signal follows from column 25.
    ASSERT_TRUE(ctl[2].startsWith(QLatin1String("98F0001U  = "))) << ctl[2].toStdString();
    EXPECT_NEAR(num(ctl[2], 13, 24), k, 1e-6 * k);
    EXPECT_EQ(ctl[2].mid(24), QStringLiteral("*T0001U"));
    // The scaled signal is requested as output by the card right after its definition, under the
    // same name.
    EXPECT_EQ(ctl[3], QStringLiteral("33F0001U"));
}

// Unsorted, the measuring switches follow the branch cards: they open their
// class once.
TEST(DeckXfmrHybrid, UnsortedFluxSwitchesOpenTheirClass)
{
    CardBench b;
    // With sorting off the class cards stand in the text itself, so the writer has to put /BRANCH
    // and /SWITCH where the class changes.
    b.doc.Header.SortByCard = false;
    XfmrComp* c = AddXfmr(b, XfmrShape{}, 6, QStringLiteral("A"));
    c->Record.Core.FluxOutput = 1;
    CardStreams out = RunTransformerWriter(b, c);
    EXPECT_EQ(out.Lines(0).first(), QStringLiteral("/BRANCH"));
    const QStringList sw = out.Lines(1);
    // One class card and three switches. A class card repeated for each switch would make the list
    // longer.
    ASSERT_EQ(sw.size(), 4) << J(sw);
    EXPECT_EQ(sw[0], QStringLiteral("/SWITCH"));
    // The writer also has to report that switches exist, since this flag on the shared deck state
    // is set during its run.
    EXPECT_TRUE(b.zod.SwitchPresent);
}

// Each record is one the writer cannot express in cards. The whole deck is written here, so the
// test sees both the message, with component and node, and that no deck file is left behind.
TEST(DeckXfmrHybrid, RecordsTheWriterRefuses)
{
    // The order 27 of the first case is 3 phases times 9: four windings of two parts each and one
    // core winding. The other cases are a curve that is too short, a connection code out of range
    // and an auto winding in third place.
    struct Case {
        const char* what;
        XfmrShape shape;
        const char* message;
    } cases[] = {
        {"slots", {3, {3, 3, 3, 3}, {30, 30, 30, 30}, 1, 0}, "need a matrix of order 27"},
        {"two-point loop", {3, {0, 1}, {0, 30}, 0, 2}, "needs three points"},
        {"code", {3, {0, 5}, {0, 0}, 0, 0}, "unknown connection code 5"},
        {"auto third", {3, {0, 1, 2}, {0, 30, 0}, 0, 0}, "auto winding must be winding 1 or 2"},
    };
    for (const Case& k : cases) {
        CardBench b;
        XfmrComp* c = AddXfmr(b, k.shape, 7, QStringLiteral("A"));
        // The shape cannot ask for a short curve, so the count is cut down after the fixture has
        // filled the record.
        if (std::string(k.what) == "two-point loop")
            c->Record.Core.Saturation[0].Count = 2;
        ASSERT_FALSE(b.WriteDeck()) << k.what;
        const std::string why = LastError(b);
        EXPECT_NE(why.find("component XFMR at node AHA"), std::string::npos) << why;
        EXPECT_NE(why.find(k.message), std::string::npos) << why;
        // A deck written in part could be mistaken for a finished one, so a refusal must leave no
        // file.
        EXPECT_FALSE(std::filesystem::exists(b.DeckPath())) << k.what;
    }
}

// One phase has one core winding and one core node: one leg with its loss
// resistor, one flux measurement, one resistor to ground, and none of the
// yoke or outer-leg branches that would join the core node to itself.
TEST(DeckXfmrHybrid, SinglePhaseCoreHasOneLeg)
{
    // Each core type adds its own yoke or outer-leg branches in three phases, so each one is tried
    // with a single phase.
    for (const int core : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(core);
        CardBench b;
        XfmrShape s;
        s.phases = 1;
        s.core = core;
        XfmrComp* c = AddXfmr(b, s, 3, QStringLiteral("A"));
        c->Record.Core.FluxOutput = 2;
        const CardStreams out = RunTransformerWriter(b, c);
        const QStringList lines = out.Lines(0);
        const QStringList legs = Between(lines, QStringLiteral("C Nonlinear core representation"),
                                         QStringLiteral("C [R] matrix"));
        for (const QString& l : legs) {
            // Internal nodes ending in B or C would belong to phases that this record does not
            // have.
            EXPECT_FALSE(l.contains(QLatin1String("T0001B")) || l.contains(QLatin1String("T0001C"))) << J(legs);
            // A branch with the core node at both ends is what yoke branches collapse to when
            // there is one leg.
            EXPECT_FALSE(l.mid(2, 12) == QLatin1String("AC    AC    ")) << J(legs);
        }
        EXPECT_EQ(countOf(lines, "  AC    " + QString(18, u' ') + "  1.E7"), 1) << J(lines);
        const QStringList control = out.Lines(2);
        // Control cards starting with 98 define the scaled flux, so one card means one
        // measurement.
        EXPECT_EQ(std::count_if(control.begin(), control.end(), [](const QString& l) { return l.startsWith(QLatin1String("98")); }),
                  1)
            << J(control);
    }
}

// A flux output alone must make the deck contain a TACS section, even though no other component
// asks for one.
TEST(DeckXfmrHybrid, FluxOutputOpensTheTacsSection)
{
    CardBench b;
    XfmrComp* c = AddXfmr(b, XfmrShape{}, 8, QStringLiteral("A"));
    c->Record.Core.FluxOutput = 1;
    bool tacs = false;
    // The replaced hook writes a marker line, which shows that it was called and where its text
    // lands in the deck.
    b.zod.Writers.WriteTacsSection = [&](TZodFile&, TCardStream& f, bool) {
        tacs = true;
        f.WriteLine(QStringLiteral("TACS HYBRID"));
    };
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    EXPECT_TRUE(tacs);
    const QStringList lines = DeckLines(b);
    // The hook's text has to come before the control cards that the transformer writer adds under
    // its own class card.
    EXPECT_LT(lines.indexOf(QStringLiteral("TACS HYBRID")), lines.indexOf(QStringLiteral("/TACS")));
    EXPECT_TRUE(lines.contains(QStringLiteral("BLANK TACS")));
}

// --- transformer cards ---

TEST(DeckXfmrTransformers, FrameCards)
{
    // The four flags are sorting, high resolution in the header, a stream that starts in the wide
    // format, and a protected component. The head lists the cards expected before the transformer
    // itself.
    struct Case {
        bool sorted, force, high, guarded;
        QStringList head;
    } cases[] = {
        {false, false, false, false, {"/BRANCH"}},
        {true, true, true, false, {"$VINTAGE,0"}},
        {true, true, false, false, {}},
        {true, false, true, true, {"$LISTOFF"}},
    };
    for (const Case& k : cases) {
        CardBench b;
        b.doc.Header.SortByCard = k.sorted;
        b.doc.Header.HighResolution = k.force;
        TRorazodComp* c = b.Add(6, "TRAFO_I", {{"IP"}, {"IPN"}, {"IS"}, {"ISN"}}, {2, 1});
        c->Protected = k.guarded;
        // The stream's starting format is part of the case, so the streams are built here and the
        // writer is called directly instead of through the fixture's runner.
        CardStreams s(k.high);
        b.Prepare(c);
        uint32_t n = 0;
        WriteTransformerCards(b.zod, s[0], s[1], s[2], n, false);
        const QStringList lines = s.Lines(0);
        EXPECT_EQ(J(lines.mid(0, k.head.size())), J(k.head));
        // Nothing may stand between the frame cards and the transformer, so its index equals the
        // number of head cards.
        EXPECT_EQ(lines[k.head.size()], QStringLiteral("  IDEAL TRANSFORMER"));
        // A protected component opens with $LISTOFF and has to end with $LISTON, or the listing
        // would stay off for what follows it.
        EXPECT_EQ(lines.back() == QStringLiteral("$LISTON"), k.guarded);
        // With both flags set the writer has issued $VINTAGE,0, so the stream must also record
        // that it left the wide format. Without the header flag the format stays as it was.
        EXPECT_EQ(s[0].NowHighPr, k.high && !k.force);
    }
}

// Zero and negative values drop the ideal transformer without an error: the deck is still written,
// and 1.0 is the one value of the three that produces the card.
TEST(DeckXfmrTransformers, IdealOfKindSixNeedsAPositiveSecondItem)
{
    for (const double item2 : {0.0, -1.0, 1.0}) {
        CardBench b;
        b.Add(6, "TRAFO_I", {{"IP"}, {"IPN"}, {"IS"}, {"ISN"}}, {2, item2});
        // An empty source hook keeps other source cards out of this deck.
        b.zod.Writers.WriteSourceCards = [](TZodFile&, TCardStream&) {};
        ASSERT_TRUE(b.WriteDeck()) << LastError(b);
        EXPECT_EQ(DeckLines(b).contains(QStringLiteral("  IDEAL TRANSFORMER")), item2 > 0) << item2;
    }
}

// An included characteristic is text that goes into the cards as it stands. It must appear for
// phase A alone, with phases B and C referring back to it, or the curve would be defined three
// times.
TEST(DeckXfmrTransformers, IncludedCharacteristicOncePerBank)
{
    CardBench b;
    TRorazodComp* c = b.Add(3, "TRAYY_3", {{"BA", 3}, {"BB", 3}, {"BN"}, {"BM"}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
    c->Nonlin.Include = true;
    // The trailing line break and empty line have to be trimmed, as a blank card in the deck would
    // have a meaning of its own.
    c->DataString = "  0.5  100.\r\n           9999\r\n\r\n";
    // The count passed in is 4, so the bank takes the next names, TX0005 to TX0007, one for each
    // phase.
    const QStringList lines = RunTransformerWriter(b, c, 4).Lines(0);
    EXPECT_EQ(countOf(lines, QStringLiteral("  0.5  100.")), 1);
    EXPECT_EQ(countOf(lines, QStringLiteral("           9999")), 1);
    EXPECT_TRUE(lines.contains("  TRANSFORMER TX0005" + QString(18, u' ') + "TX0006"));
    EXPECT_TRUE(lines.contains("  TRANSFORMER TX0005" + QString(18, u' ') + "TX0007"));
    // Phases B and C without items.
    EXPECT_TRUE(lines.contains(QStringLiteral(" 1BAB   BN    ")));
}

// The message names the data item as the user counts it, from 1, so the tenth value, 45, is item
// 10.
TEST(DeckXfmrTransformers, DeltaShiftOtherThanThirtyStopsTheDeck)
{
    CardBench b;
    TRorazodComp* c = b.Add(3, "TRAYD_3", {{"BA", 3}, {"BB", 3}, {"BN"}, {"BM"}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 45, 0});
    SetPoints(*c, kCurve);
    ASSERT_FALSE(b.WriteDeck());
    EXPECT_NE(LastError(b).find("data item 10  = 45: the bank's delta winding makes the shifts 30 and -30 degrees"),
              std::string::npos)
        << LastError(b);
}

// Phases B and C of the general form are reference cards followed by the winding cards. The zigzag
// winding takes two of them, so the second part of winding 2 is numbered 3.
TEST(DeckXfmrTransformers, GeneralFormRepeatsPairsForPhasesBAndC)
{
    CardBench b;
    const std::vector<CardNode> nodes = {{"GP", 3}, {"GS", 3}, {"GT", 3}, {"GPN"}, {"GSN"}, {"GR", 3}, {"GRN"}};
    std::vector<double> d(18, 1.0);
    d[7] = 1000;   // winding 1 Y
    // The thousands digit is the connection and the rest is the shift, so 4020 means code 4 and 20
    // degrees.
    d[11] = 4020;  // winding 2 zigzag +20
    d[16] = 0;
    d[2] = 0;
    TRorazodComp* c = b.Add(26, "SATTRAFO", nodes, d);
    SetPoints(*c, kCurve);
    const QStringList lines = RunTransformerWriter(b, c).Lines(0);
    // Phase B refers to GTA, the magnetising node of phase A, for its data and names its own node
    // GTB.
    const qsizetype refB = lines.indexOf("  TRANSFORMER GTA   " + QString(18, u' ') + "GTB   " + QString(35, u' ') + "0");
    ASSERT_GE(refB, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[refB + 1], QStringLiteral(" 1GPB   GPN   "));
    // The two parts on one leg do not meet: the first ends on T0002C, while the second runs from
    // the neutral to T0002B. Each is thus in series with a part on another leg, which is what
    // turns the phase voltage.
    EXPECT_EQ(lines[refB + 2], QStringLiteral(" 2GSB   T0002C"));
    EXPECT_EQ(lines[refB + 3], QStringLiteral(" 3GSN   T0002B"));
}

// The writer splits one zigzag winding into two parts on different legs. The test adds the two
// cards up again and has to arrive at the voltage, resistance, inductance and angle that went in.
TEST(DeckXfmrTransformers, ZigzagSplitSumsToTheWinding)
{
    for (const double shift : {5.0, 20.0, 30.0, 45.0, -20.0}) {
        CardBench b;
        const std::vector<CardNode> nodes = {{"GP", 3}, {"GS", 3}, {"GT", 3}, {"GPN"}, {"GSN"}, {"GR", 3}, {"GRN"}};
        std::vector<double> d(18, 1.0);
        d[7] = 1000;
        // A negative shift also turns the code negative: -20 is given as -4000 - 20 = -4020, and 5
        // as 4005.
        d[8] = 11.0, d[9] = 0.4, d[10] = 2.0, d[11] = (shift < 0 ? -4000 : 4000) + shift;
        d[16] = 0;
        d[2] = 0;
        TRorazodComp* c = b.Add(26, "SATTRAFO", nodes, d);
        SetPoints(*c, kCurve);
        const QStringList lines = RunTransformerWriter(b, c).Lines(0);
        // The letter of the inner node is left open, so the search does not depend on which leg
        // the shift pairs with the first one.
        const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("^ 2GSA   T0002..*")));
        ASSERT_GE(first, 0) << lines.join(u'\n').toStdString();
        const QString h1 = lines[first], h2 = lines[first + 1];
        // Resistance, inductance and voltage stand in three adjacent fields of six columns each,
        // from 27 to 44.
        const double r1 = num(h1, 27, 32), l1 = num(h1, 33, 38), u1 = num(h1, 39, 44);
        const double r2 = num(h2, 27, 32), l2 = num(h2, 33, 38), u2 = num(h2, 39, 44);
        // The sign of the shift decides the partner leg, not the size of the split, so the angle
        // is checked without its sign.
        const double x = std::fabs(shift) * std::numbers::pi / 180;
        // The second part is a coil of another leg laid in reverse, so it stands 60 degrees from
        // the first (-120 + 180). At a shift of 30 both parts are 11 / (2 cos 30) = 6.351, and
        // their sum is 11 at 30 degrees.
        const std::complex<double> sum = u1 + std::polar(u2, std::numbers::pi / 3);
        // Each voltage is rounded to its six-column field, so the tolerances allow for the
        // rounding of two fields.
        EXPECT_NEAR(std::abs(sum), 11.0, 2e-3) << shift;
        EXPECT_NEAR(std::arg(sum), x, 2e-4) << shift;
        EXPECT_NEAR(r1 + r2, 0.4, 2e-4) << shift;
        EXPECT_NEAR(l1 + l2, 2.0, 2e-3) << shift;
    }
}

// At 60 degrees the first part, proportional to sin(60 - shift), shrinks to zero and one coil
// alone would carry the winding. The limit is therefore excluded, and the message names the item,
// its value and the winding.
TEST(DeckXfmrTransformers, ZigzagAtSixtyDegreesStopsTheDeck)
{
    CardBench b;
    const std::vector<CardNode> nodes = {{"GP", 3}, {"GS", 3}, {"GT", 3}, {"GPN"}, {"GSN"}, {"GR", 3}, {"GRN"}};
    std::vector<double> d(18, 1.0);
    d[7] = 1000, d[11] = 4060, d[16] = 0, d[2] = 0;
    SetPoints(*b.Add(26, "SATTRAFO", nodes, d), kCurve);
    ASSERT_FALSE(b.WriteDeck());
    EXPECT_NE(LastError(b).find("(SATTRAFO): its data item 12  = 4060 of winding 2: a zigzag winding makes the shifts "
                                "between -60 and 60 degrees"),
              std::string::npos)
        << LastError(b);
}

// A Y secondary takes every multiple of 60 degrees: a third of a turn by
// the phase its line end takes, a half turn by lying reversed (the neutral
// first); a negative code turns the other way. What no Y winding can take
// (an odd multiple of 30 degrees is a delta winding's) stops the deck.
TEST(DeckXfmrTransformers, YWindingsTakeEveryShiftOfSixtyDegrees)
{
    struct Case {
        double code;
        const char* phaseA;  // winding 2's card of phase A: start and end
    };
    // 1060 is read as 240 + 180: the line end is GSB, as for 1240, and the reversed winding puts
    // the neutral first. -1060 equals 300 degrees and so gives the same card as 1300.
    const Case cases[] = {
        {1000, " 2GSA   GSN   "}, {1060, " 2GSN   GSB   "}, {1120, " 2GSC   GSN   "}, {1180, " 2GSN   GSA   "},
        {1240, " 2GSB   GSN   "}, {1300, " 2GSN   GSC   "}, {-1060, " 2GSN   GSC   "}, {-1180, " 2GSN   GSA   "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        CardBench b;
        const std::vector<CardNode> nodes = {{"GP", 3}, {"GS", 3}, {"GT", 3}, {"GPN"}, {"GSN"}, {"GR", 3}, {"GRN"}};
        std::vector<double> d(18, 1.0);
        d[7] = 1000, d[11] = k.code, d[16] = 0, d[2] = 0;
        TRorazodComp* c = b.Add(26, "SATTRAFO", nodes, d);
        SetPoints(*c, kCurve);
        const QStringList lines = RunTransformerWriter(b, c).Lines(0);
        const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("^ 1GPA   GPN   .*")));
        ASSERT_GE(first, 0) << lines.join(u'\n').toStdString();
        // The first 14 columns are the winding number and both node names. Winding 2 of phase A
        // follows directly after winding 1.
        EXPECT_EQ(lines[first + 1].left(14), QString::fromLatin1(k.phaseA)) << lines.join(u'\n').toStdString();
    }
    // 30, 90 and 330 are odd multiples of 30, while 45 and 100 are no multiples of 30 at all. Both
    // groups meet the same refusal.
    for (const double code : {1030.0, 1045.0, 1090.0, 1100.0, 1330.0}) {
        CardBench b;
        const std::vector<CardNode> nodes = {{"GP", 3}, {"GS", 3}, {"GT", 3}, {"GPN"}, {"GSN"}, {"GR", 3}, {"GRN"}};
        std::vector<double> d(18, 1.0);
        d[7] = 1000, d[11] = code, d[16] = 0, d[2] = 0;
        SetPoints(*b.Add(26, "SATTRAFO", nodes, d), kCurve);
        ASSERT_FALSE(b.WriteDeck()) << code;
        EXPECT_NE(LastError(b).find("of winding 2: a wye winding makes the shifts 0, 60, 120, 180, 240 and 300 degrees"),
                  std::string::npos)
            << LastError(b);
    }
}

// With every data item at zero the deck must stop with an error that names the component and its
// first node, rather than pass on a transformer without ratings.
TEST(DeckXfmrTransformers, TrayyhWithZeroDataStopsTheDeck)
{
    CardBench b;
    SetPoints(*b.Add(3, "TRAYYH_3", {{"YA", 3}, {"YB", 3}, {"YN"}, {"YM"}}, std::vector<double>(16, 0.0)), kCurve);
    ASSERT_FALSE(b.WriteDeck());
    EXPECT_NE(LastError(b).find("component TRAYYH_3 at node YAA"), std::string::npos) << LastError(b);
}

// --- BCTRAN ---

const QByteArray kPunch = "C header\r\n$VINTAGE, 1,\r\n$UNITS, -1, -1\r\nc lower comment\r\n1BH  A BHN  A 1.0\r\n"
                          "$UNITS, 0, 0\r\n2BL  A BLN  A 2.0\r\n$UNITS, -1, -1\r\n$VINTAGE, 0,\r\n"
                          "$VINTAGE, 1,\r\n3BT  A BTN  A 3.0\r\n$VINTAGE, 0,\r\n";

// Comment lines in either case are dropped, and so is the first units reset, which comes before
// any units change. The later reset follows $UNITS, 0, 0 and has to stay. In the single case the
// text ends after its first $VINTAGE block.
TEST(DeckXfmrBctran, PunchTextFiltering)
{
    for (const bool single : {false, true}) {
        CardBench b;
        BctranComp* c = AddBctran(b, kPunch, single);
        c->Data.AutoAdd = true; // with "Linear internal": punch lines only
        // The hook reports success without touching the punch text, so the component's own text is
        // what gets filtered.
        b.zod.Writers.RunBCTRAN = [](TZodFile&, TRorazodComp&) { return true; };
        const QStringList lines = RunTransformerWriter(b, c).Lines(0);
        QStringList want = {"$VINTAGE, 1,", "1BH  A BHN  A 1.0", "$UNITS, 0, 0", "2BL  A BLN  A 2.0",
                            "$UNITS, -1, -1", "$VINTAGE, 0,"};
        if (!single)
            want << "$VINTAGE, 1," << "3BT  A BTN  A 3.0" << "$VINTAGE, 0,";
        EXPECT_EQ(J(lines), J(want)) << single;
    }
}

// The core is attached outside the linear model, at the winding ConnectAt selects. Phase A carries
// the curve, and phases B and C refer to its two nodes.
TEST(DeckXfmrBctran, NonlinearitiesAddedOutside)
{
    // With coupling 1 each branch runs from a phase to the neutral BHN. With coupling 2 it runs
    // between phases: BLA to BLC, BLB to BLA and BLC to BLB.
    struct Case {
        int outside, at, coupl;
        QStringList want;
    } cases[] = {
        {1, 0, 1, {"98BHA   BHN                  0.5  100.", "             0.5            100.",
                   "             1.5            110.", "             10.            120.", "           9999.",
                   "98BHB   BHN   BHA   BHN      0.5  100.", "98BHC   BHN   BHA   BHN      0.5  100."}},
        {2, 1, 2, {"98BLA   BLC                  0.5  100.", "             0.5            100.",
                   "             1.5            110.", "             10.            120.", "           9999.",
                   "98BLB   BLA   BLA   BLC      0.5  100.", "98BLC   BLB   BLA   BLC      0.5  100."}},
    };
    for (const Case& k : cases) {
        CardBench b;
        BctranComp* c = AddBctran(b, "$VINTAGE, 1,\r\n$VINTAGE, 0,\r\n");
        c->Data.AutoAdd = true;
        c->Data.CoreOutside = uint8_t(k.outside);
        c->Data.ConnectAt = uint8_t(k.at);
        c->Data.Windings[size_t(k.at)].Coupl = uint8_t(k.coupl);
        b.zod.Writers.RunBCTRAN = [](TZodFile&, TRorazodComp&) { return true; };
        // Skips the two $VINTAGE cards of the punch text, so the list starts with the added
        // branches.
        const QStringList lines = RunTransformerWriter(b, c).Lines(0).mid(2);
        EXPECT_EQ(J(lines.mid(0, k.want.size())), J(k.want));
        // Rm: three resistors of the core-loss points, head and terminator each.
        const int resistors = int(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QLatin1String("99")); }));
        // Setting 1 adds the magnetising branches alone, while setting 2 also adds a loss resistor
        // for each phase.
        EXPECT_EQ(resistors, k.outside == 2 ? 3 : 0);
    }
}

// A BCTRAN whose curves were never made (read from an XML file) has no
// magnetising points: no branch without points reaches the deck.
TEST(DeckXfmrBctran, ExternalCoreWithoutCurveStopsTheDeck)
{
    CardBench b;
    BctranComp* c = AddBctran(b, "$VINTAGE, 1,\r\n$VINTAGE, 0,\r\n");
    c->Data.AutoAdd = true;
    c->Data.CoreOutside = 1;
    // Outside core and automatic adding are both on, so an empty curve is the single reason left
    // to refuse the deck.
    c->Data.SetCurvePointCount(0);
    b.zod.Writers.RunBCTRAN = [](TZodFile&, TRorazodComp&) { return true; };
    ASSERT_FALSE(b.WriteDeck());
    const std::string why = LastError(b);
    EXPECT_NE(why.find("no magnetising curve"), std::string::npos) << why;
}

// When the generating run fails the user decides. Abort leaves no deck, while Ignore goes on with
// the punch text the component already holds.
TEST(DeckXfmrBctran, FailedGenerationAbortOrIgnore)
{
    for (const ModalResult answer : {ModalResult::Abort, ModalResult::Ignore}) {
        CardBench b;
        BctranComp* c = AddBctran(b, "$VINTAGE, 1,\r\n1BH  A BHN  A 1.0\r\n$VINTAGE, 0,\r\n");
        c->Protected = true;
        int runs = 0;
        b.zod.Writers.RunBCTRAN = [&](TZodFile&, TRorazodComp&) {
            ++runs;
            return false;
        };
        // The answer is queued first because the question is asked inside WriteDeck.
        b.ui.queueResult(answer);
        const bool written = b.WriteDeck();
        // Neither answer may start the generation a second time.
        EXPECT_EQ(runs, 1);
        ASSERT_GE(b.ui.questions().size(), 1);
        // The fixture's test data are empty: the box names the first field.
        EXPECT_EQ(b.ui.questions()[0].text,
                  QStringLiteral("Failed to generate PCH file for BCTRAN model.\n(TR1)\nPrimary L-L voltage [kV] 0: a "
                                 "winding's rated voltage must lie above 0."));
        EXPECT_EQ(b.ui.questions()[0].buttons, mbAbort | mbIgnore);
        // The return value and the file on disk have to agree, so both are compared with the
        // answer.
        EXPECT_EQ(written, answer == ModalResult::Ignore);
        EXPECT_EQ(std::filesystem::exists(b.DeckPath()), written);
        if (written) {
            const QStringList lines = DeckLines(b);
            EXPECT_TRUE(lines.contains(QStringLiteral("1BH  A BHN  A 1.0")));
            EXPECT_EQ(LintDeck(b.DeckPath()), "");
        }
    }
}

// --- nonlinear branches ---

// A characteristic without the card that makes it a branch is no element
// the engine reads: a member of a name the writer does not know is refused
// by its Id and name, not written in part.
TEST(DeckXfmrNonlinear, AnUnlistedNameIsRefusedByItsIdAndName)
{
    CardBench b;
    b.doc.Header.SortByCard = false;
    TRorazodComp* c = b.Add(2, "NOSUCH", {{"NA"}, {"NB"}}, {1});
    SetPoints(*c, {1, 2});
    c->Protected = true;
    c->Id = QStringLiteral("R7");
    // The writer is called directly, so the exception arrives here with its text. Through
    // WriteDeck it would show up as a false result and a stored message.
    try {
        RunNonlinearWriter(b, c);
        ADD_FAILURE() << "an unlisted nonlinear member was written";
    } catch (const EDeckError& e) {
        const std::string what = e.what();
        // rfind with position 0 succeeds only at the start of the text, so the message has to
        // begin with the Id and the name.
        EXPECT_EQ(what.rfind("Component R7 (NOSUCH): no member of the standard library has this name", 0), 0u)
            << what;
        EXPECT_NE(what.find("or place the member itself."), std::string::npos)
            << what;
    }
}

// The same point (1, 2) is written differently by each member: NLRES91 puts the second value
// first, NLININD keeps the order, and KFD writes no 9999 terminator.
TEST(DeckXfmrNonlinear, CharacteristicForms)
{
    struct Case {
        const char* name;
        bool include;
        QStringList tail; // the cards after the head and extra cards
    } cases[] = {
        {"NLRES91", false, {"                       2.                       1.", "            9999"}},
        {"NLININD", false, {"              1.              2.", "            9999"}},
        {"NLININD", true, {"  1.0 2.0", "  9999"}}, // only the end trimmed
        {"KFD", false, {"                       1.                       2."}},
    };
    for (const Case& k : cases) {
        CardBench b;
        TRorazodComp* c = b.Add(2, k.name, {{"NA"}, {"NB"}}, {1, 1, 0});
        SetPoints(*c, {1, 2});
        c->Nonlin.Include = k.include;
        // The leading blanks are column positions and have to survive, whereas the blank line at
        // the end must go.
        c->DataString = "  1.0 2.0\r\n  9999\r\n \r\n";
        const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
        // Comparing from the end keeps the test independent of how many head cards a member
        // writes.
        EXPECT_EQ(J(lines.mid(lines.size() - k.tail.size())), J(k.tail)) << k.name;
    }
}

// The KFD card carries a count that has to match the lines that follow. Included text of three
// lines holds two breaks once trimmed, while the eight numbers are four points and give 3.
TEST(DeckXfmrNonlinear, KfdCountsLinesOrPoints)
{
    for (const bool include : {false, true}) {
        CardBench b;
        TRorazodComp* c = b.Add(2, "KFD", {{"KA"}, {"KB"}}, {3, 1});
        SetPoints(*c, {1, 2, 3, 4, 5, 6, 7, 8});
        c->Nonlin.Include = include;
        c->DataString = "a\r\nb\r\nc\r\n\r\n";
        const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[1].startsWith(QLatin1String("KIZILCAY F-DEPENDENT    ")));
        // The keyword and its padding take 24 columns, so the count fills columns 25 to 32.
        EXPECT_EQ(num(lines[1], 25, 32), include ? 2 : 3) << include; // line breaks of the trimmed text, or points - 1
        EXPECT_EQ(lines[1].mid(64), QStringLiteral("S"));
    }
}

// With zero initial flux the inductor connects straight from FA to FC. Otherwise it ends on FB,
// and two source cards between FB and FC bring in the flux.
TEST(DeckXfmrNonlinear, InitialFluxInductors)
{
    struct Case {
        const char* name;
        std::vector<double> items;
        const char* head;
        int sourceCards;
    } cases[] = {
        {"NLIN98_I", {1, 2, 0}, "98FA    FC    ", 0},
        {"NLIN98_I", {1, 2, 0.5}, "98FA    FB    ", 2},
        {"NLIN96_I", {1, 2, 3, 0}, "96FA    FC    ", 0},
        {"NLIN96_I", {1, 2, 3, 0.5}, "96FA    FB    ", 2},
    };
    for (const Case& k : cases) {
        CardBench b;
        // The expected source amplitude depends on the step, so the step is fixed here.
        b.doc.Header.DeltaT = 1e-4;
        TRorazodComp* c = b.Add(40, k.name, {{"FA"}, {"FB"}, {"FC"}}, k.items);
        SetPoints(*c, kCurve);
        CardStreams s = RunNonlinearWriter(b, c);
        EXPECT_TRUE(s.Lines(0)[0].startsWith(QLatin1String(k.head))) << s.Lines(0)[0].toStdString();
        // In the nonlinear writer stream 1 holds source cards, whereas the transformer writer uses
        // its stream 1 for switches.
        const QStringList src = s.Lines(1);
        ASSERT_EQ(src.size(), k.sourceCards) << k.name;
        if (k.sourceCards) {
            EXPECT_TRUE(src[0].startsWith(QLatin1String("11FB      ")));
            // The flux is brought in as a voltage over one time step: -0.5 / 1e-4 = -5000.
            EXPECT_DOUBLE_EQ(num(src[0], 11, 20), -5000);
            EXPECT_EQ(src[1], QStringLiteral("18FC             1.0"));
        }
    }
}

// Arrester segments are power laws, and the first one must begin at the voltage where the lowest
// current flows. MOVN takes that current from its last data item, while MOV is expected to use
// 1e-3 although the same item is given.
TEST(DeckXfmrNonlinear, ArresterLowestCurrent)
{
    // One power law I = 2 (V/Vref)^20: the first segment starts where it
    // carries Imin.
    const double vref = 1000, p = 2, q = 20;
    // The points follow the law exactly, from about 0.023 at 800 to 13.5 at 1100, so the fit needs
    // one segment.
    std::vector<double> pts;
    for (double v : {800.0, 900.0, 1000.0, 1100.0})
        pts.insert(pts.end(), {p * std::pow(v / vref, q), v});
    for (const char* name : {"MOV", "MOVN"}) {
        CardBench b;
        TRorazodComp* c = b.Add(2, name, {{"MA"}, {"MB"}}, {vref, 0, 1, 1, 1, 0.01, 1e-5});
        SetPoints(*c, pts);
        const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
        // Two cards come before the single segment and the terminator follows it.
        ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
        const double imin = std::string(name) == "MOVN" ? 1e-5 : 1e-3;
        // For MOV this is (1e-3 / 2)^(1/20), about 0.684 of the reference voltage, and for MOVN
        // (1e-5 / 2)^(1/20), about 0.543.
        EXPECT_NEAR(num(lines[2], 51, 75), std::pow(imin / p, 1 / q), 1e-9) << name;
        EXPECT_EQ(lines[3], QString(21, u' ') + "9999");
    }
}

// The last item of the bus is the arrester's reference voltage, and zero there means that the bus
// has no arrester and writes nothing.
TEST(DeckXfmrNonlinear, ArresterOfAThreePhaseBus)
{
    for (const double vref : {0.0, 100e3}) {
        CardBench b;
        TRorazodComp* c = b.Add(54, "BUS3", {{"BUS", 3}}, {1, 110, 0, 0, 0, vref});
        SetPoints(*c, {0.001, 90e3, 1, 110e3, 1e4, 180e3});
        const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
        if (vref == 0) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
            continue;
        }
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines[0], "92BUSA  " + QString(30, u' ') + " 5555." + QString(35, u' ') + "0");
        EXPECT_EQ(num(lines[1], 1, 25), 100e3);
        // The curve ends before the last two cards, which are the copies for phases B and C.
        EXPECT_EQ(lines[lines.size() - 3], QString(21, u' ') + "9999");
        // Columns 15 to 20 name BUSA, the node whose arrester supplies the characteristic, so the
        // copy needs no points of its own.
        EXPECT_EQ(lines[lines.size() - 2], "92BUSB  " + QString(6, u' ') + "BUSA  " + QString(18, u' ') + " 5555." +
                                               QString(35, u' ') + "0");
        EXPECT_TRUE(lines.back().startsWith(QLatin1String("92BUSC  ")));
    }
}

TEST(DeckXfmrNonlinear, ThreePhaseCopiesReferToPhaseA)
{
    CardBench b;
    TRorazodComp* c = b.Add(2, "NLINRES", {{"NA", 3}, {"NB", 3}}, {0, 0, 1, 0}, 3);
    c->MultiPhase = true;
    SetPoints(*c, {1, 2});
    const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
    // Three lines for phase A with its one point and terminator, then one card for each of the two
    // copies.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], "99NAB   NBB   NAA   NBA   " + QString(53, u' ') + "0");
    EXPECT_EQ(lines[4], "99NAC   NBC   NAA   NBA   " + QString(53, u' ') + "0");
}

// Model 0 has no nonlinear characteristic, so the diode is reduced to its switch card. A whole
// deck is written because that card belongs to another class than the branches.
TEST(DeckXfmrNonlinear, DiodeModelZeroAndItsSwitchCard)
{
    CardBench b;
    b.Add(47, "DIODEN", {{"DA"}, {"DB"}, {"DM"}}, {0, 0.7, 0, 0, 0, 0, 1e5, 1e-12, 1, 4, 100, 0.1, 0, 0});
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    const QStringList lines = DeckLines(b);
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QLatin1String("92")); }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QLatin1String("11DA    DB")); }));
    EXPECT_EQ(LintDeck(b.DeckPath()), "");
}

TEST(DeckXfmrNonlinear, BadCharacteristicsStopTheDeck)
{
    // The three diode cases fail for different reasons: the seventh item is zero with model 1, the
    // tenth item is zero with model 2, and model 3 gets a single point.
    struct Case {
        const char* name;
        int kind;
        std::vector<double> items;
        std::vector<double> points;
        const char* message;
    } cases[] = {
        // The run gate refuses it first, by the same words on both roads.
        {"MOV", 2, {1000, 0, 1, 1, 1, 0.01}, {1, 1000}, "(MOV): its characteristic has 1 point(s): an arrester needs at least two"},
        // The card holds a whole current multiplier, Columns times I_mult:
        // 1.4 would reach the engine as 1 while the built-in solver runs
        // 1.4.
        {"MOVN", 2, {1000, 0, 1, 1.4, 1, 0.01, 1e-3}, {1, 900, 2, 1000, 4, 1100},
         "Columns (data 3) times I_mult (data 4) is 1.4: the arrester card holds the current multiplier as a "
         "whole number"},
        {"DIODEN", 47, {1, 0.7, 0, 0.01, 0, 0, 0, 1e-12, 1, 4, 100, 0.1, 0, 0}, {}, "Error in characteristic"},
        {"DIODEN", 47, {2, 0.7, 0, 0.01, 0, 0, 1e3, 1e-12, 1, 0, 100, 0.1, 0, 0}, {}, "Error in characteristic"},
        {"DIODEN", 47, {3, 0.7, 0, 0.01, 0, 0, 1e3, 1e-12, 1, 4, 100, 0.1, 1, 0}, {1, 1}, "Error in characteristic"},
    };
    for (const Case& k : cases) {
        CardBench b;
        TRorazodComp* c = b.Add(k.kind, k.name, {{"XA"}, {"XB"}, {"XM"}}, k.items);
        c->Protected = true;
        if (!k.points.empty())
            SetPoints(*c, k.points);
        ASSERT_FALSE(b.WriteDeck()) << k.name;
        EXPECT_NE(LastError(b).find(k.message), std::string::npos) << LastError(b);
        // Messages that begin with the name in brackets name the component themselves. The others
        // must come with the component and its node in front.
        if (k.message[0] != '(') {
            EXPECT_NE(LastError(b).find(std::string("component ") + k.name + " at node XA"), std::string::npos);
        }
        EXPECT_FALSE(std::filesystem::exists(b.DeckPath()));
        // The writer alone closes the protected block before it stops.
        CardStreams s;
        b.Prepare(c);
        // The writer has opened a protected block by the time it throws, so it has to write
        // $LISTON on the way out.
        EXPECT_THROW(WriteNonlinear(b.zod, s[0], s[1], s[2], s[3], false), EDeckError);
        EXPECT_EQ(s.Lines(0).back(), QStringLiteral("$LISTON"));
    }
}

// The Id of a user-defined steel serves as a file name. Its folders, with either kind of slash,
// are stripped, so the file lands beside the deck and the card names it without a path.
TEST(DeckXfmrNonlinear, UserSteelFileBesideTheDeck)
{
    for (const char* id : {"steel.dat", "..\\up/steel.dat", "/abs/steel.dat"}) {
        CardBench b;
        TRorazodComp* c = b.Add(2, "DHM96", {{"DA"}, {"DB"}}, {1, 2, 3, 4, 5, 1, 0, 8, 9, 10, 11});
        c->Id = QString::fromLatin1(id);
        c->DataString = "B H\r\n1 2\r\n";
        SetPoints(*c, {0.1, 0.2});
        const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
        EXPECT_EQ(lines[3], "       1" + QString(7, u' ') + "0  User-defined steel") << id;
        EXPECT_EQ(lines[4], QStringLiteral("steel.dat")) << id;
        // The data text has to reach the file byte for byte, line ends included.
        EXPECT_EQ(testsupport::readFile(b.dir / "steel.dat"), "B H\r\n1 2\r\n");
    }
    CardBench b;
    TRorazodComp* c = b.Add(2, "DHM96", {{"DA"}, {"DB"}}, {1, 2, 3, 4, 5, 1, 0, 8, 9, 10, 11});
    // The last part of this path is "..", which names a folder, so no file name is left and the
    // deck is refused.
    c->Id = QStringLiteral("dir/..");
    ASSERT_FALSE(b.WriteDeck());
    EXPECT_NE(LastError(b).find("needs a file name"), std::string::npos) << LastError(b);
}

} // namespace deck_xfmr_edge_test


namespace deck_xfmr_edge_test {

// Over every core type and both couplings: row i of each [C] half carries
// the record's row i (phase (i - 1) div W + 1, winding (i - 1) mod W + 1)
// on that winding's own terminals, the start in the first half and the end
// in the second, as the [A] section names them.
TEST(DeckXfmrHybrid, CapacitanceHalvesLieOnTheirWindingsTerminals)
{
    for (int core = 0; core <= 4; ++core) {
        SCOPED_TRACE(core);
        CardBench b;
        XfmrShape s;
        s.core = core;
        // Without resistances the [A] rows name the windings' real terminals. With them, inner
        // nodes would take their place and could not be compared with [C].
        s.withR = false;
        XfmrComp* c = AddXfmr(b, s, 11 + unsigned(core), QStringLiteral("A"));
        const QStringList lines = RunTransformerWriter(b, c).Lines(0);
        const QStringList aRows = Between(lines, QStringLiteral("  USE AR"), QStringLiteral("  USE RL"));
        const QStringList first = Between(lines, QStringLiteral("C First half at the start of the windings"),
                                          QStringLiteral("C Second half at the end of the windings"));
        const QStringList second = Between(lines, QStringLiteral("C Second half at the end of the windings"),
                                           QStringLiteral("$UNITS, -1, -1"));
        const int w = int(s.coupl.size());
        // The first card of each row: two digits of the row number.
        const auto rowCards = [](const QStringList& cards) {
            QStringList out;
            for (const QString& l : cards)
                if (l.size() > 2 && l[0].isDigit() && l[1].isDigit())
                    out.push_back(l);
            return out;
        };
        const QStringList a = rowCards(aRows), c1 = rowCards(first), c2 = rowCards(second);
        // Each phase has one more row in [A] than in [C], because the core winding has no row in
        // the capacitance matrix.
        ASSERT_EQ(a.size(), 3 * (w + 1)) << aRows.join(u'\n').toStdString();
        ASSERT_EQ(c1.size(), 3 * w);
        ASSERT_EQ(c2.size(), 3 * w);
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < w; ++k) {
                // The two sections number their rows differently. With two windings, phase B's
                // first winding is row 3 of [C] but row 4 of [A].
                const int i = p * w + k;
                const QString pair = a[p * (w + 1) + k].mid(2, 12);
                EXPECT_EQ(c1[i].mid(2, 6), pair.left(6)) << "row " << i + 1;
                const QString end = pair.mid(6, 6);
                // A winding whose end is blank in [A] gives no name to compare, so the check of
                // the second half is skipped for it.
                if (!end.trimmed().isEmpty()) {
                    EXPECT_EQ(c2[i].mid(2, 6), end) << "row " << i + 1;
                }
                const double want = c->Record.C[size_t(i)][0];
                // The small absolute term keeps the tolerance above zero when the recorded value
                // is zero.
                EXPECT_NEAR(num(c1[i], 59, 74), want, 1e-6 * std::fabs(want) + 1e-12) << "row " << i + 1;
            }
    }
}

} // namespace deck_xfmr_edge_test

namespace deck_xfmr_edge_test {

// Over every connection and shift a winding takes, plain and with the
// frequency-dependent ladder: each winding's resistance lies in series with
// it. The node its branch ends on (the terminal's name with the letter X, Y
// or Z) is a node of exactly one [A] conductor; a node no conductor touches
// leaves the resistance hanging and the winding without it.
TEST(DeckXfmrHybrid, EveryWindingsResistanceLiesInSeriesWithIt)
{
    struct Case {
        std::vector<int> coupl;
        std::vector<float> shift;
    };
    std::vector<Case> cases;
    // Two windings of the same connection take the even multiples of 30 degrees and mixed ones the
    // odd multiples. That makes 6 shifts for each of the 4 pairs, 24 cases in all.
    for (int first : {0, 1})
        for (int second : {0, 1})
            for (int s = 0; s < 360; s += 30)
                if ((s % 60 == 0) == (first == second))
                    cases.push_back({{first, second}, {0, float(s)}});
    // The cases added by hand cover the codes 2 and 3 and three-winding records, which the loops
    // above do not reach.
    cases.push_back({{0, 3}, {0, 30}});
    cases.push_back({{1, 3}, {0, -30}});
    cases.push_back({{2, 2}, {0, 0}});
    cases.push_back({{2, 2, 1}, {0, 0, 30}});
    cases.push_back({{0, 0, 1}, {0, 180, 330}});
    unsigned seed = 40;
    for (const Case& k : cases)
        for (const bool foster : {false, true}) {
            SCOPED_TRACE(std::to_string(k.coupl[0]) + std::to_string(k.coupl[1]) + " shift " +
                         std::to_string(k.shift[1]) + (foster ? " ladder" : ""));
            CardBench b;
            XfmrShape s;
            s.coupl = k.coupl;
            s.shift = k.shift;
            s.core = 0;
            s.withC = false;
            s.foster = foster;
            // A new seed for every run gives each case its own data.
            XfmrComp* c = AddXfmr(b, s, ++seed, QStringLiteral("A"));
            const QStringList lines = RunTransformerWriter(b, c).Lines(0);
            const QStringList rRows = Between(lines, QStringLiteral("C [R] matrix"), QStringLiteral("C [A] matrix"));
            const QStringList aRows = Between(lines, QStringLiteral("  USE AR"), QStringLiteral("  USE RL"));
            // Both ends of every conductor are collected with repeats, so the count below shows
            // how many conductors touch a node.
            QStringList conductorNodes;
            for (const QString& l : aRows)
                if (l.size() > 14 && l[0].isDigit() && l[1].isDigit()) {
                    conductorNodes.push_back(l.mid(2, 6));
                    conductorNodes.push_back(l.mid(8, 6));
                }
            int resistances = 0;
            for (const QString& l : rRows) {
                if (!l.startsWith(QStringLiteral("  ")) || l.size() < 14)
                    continue;
                const QString end = l.mid(8, 6);
                // The last letter marks the node between a resistance and its winding. A blank end
                // goes to ground and gives a null character, which matches none of the three
                // letters.
                const QChar letter = end.trimmed().isEmpty() ? QChar() : end.trimmed().back();
                if (letter != u'X' && letter != u'Y' && letter != u'Z')
                    continue;
                ++resistances;
                // Zero would leave the resistance hanging, and two would tie a second conductor to
                // a node that belongs to one winding.
                EXPECT_EQ(conductorNodes.count(end), 1) << l.toStdString() << "\n"
                                                        << aRows.join(u'\n').toStdString();
            }
            // One resistance for each winding and phase. This also stops the test from passing
            // when the loop has found none.
            EXPECT_EQ(resistances, 3 * int(k.coupl.size())) << rRows.join(u'\n').toStdString();
        }
}

} // namespace deck_xfmr_edge_test
