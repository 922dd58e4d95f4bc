// The captured-results viewers of the MODELS and recorder dialogs: the
// shapes made from captured lines and component data.
#include "dialogs/models/CapturedViewer.h"
#include "dialogs/models/ComtradeDataLogic.h"

#include "model/Objects.h"
#include "model/components/COMTRADE.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rz;

namespace {

ModelViewInput input(const QString& tag, std::vector<double> data = {})
{
    ModelViewInput in;
    in.ModelText = QStringLiteral("MODEL m1\nEXEC\n  BEGIN WRITE @ %1' x\nENDEXEC\nENDMODEL\n").arg(tag);
    in.Data = std::move(data);
    in.Node1Name = QStringLiteral("BUS");
    in.Node2Name = QStringLiteral("GEN");
    return in;
}

// Shapes as text: legend, then the points rounded to 4 decimals.
QString dump(const ViewerPlot& p)
{
    QString t;
    for (const ViewerShape& s : p.Shapes) {
        t += s.Legend + u':';
        for (const ViewerPoint& pt : s.Points)
            t += QStringLiteral(" (%1,%2)").arg(pt.X, 0, 'g', 6).arg(pt.Y, 0, 'g', 6);
        t += u'\n';
    }
    return t;
}

int lineOfError(const ModelViewInput& in, const QString& captured)
{
    try {
        (void)ModelWriteView(in, captured);
    } catch (const EViewerLine& e) {
        EXPECT_TRUE(e.message().contains(QString::number(e.line()))) << e.message().toStdString();
        return e.line();
    }
    return 0;
}

} // namespace

TEST(CapturedViewer, TagAndItems)
{
    EXPECT_EQ(ModelWriteTag(QStringLiteral("x BEGIN WRITE @ w1relay51 ' y BEGIN WRITE @B'")), QStringLiteral("W1RELAY51"));
    EXPECT_EQ(ModelWriteTag(QStringLiteral("BEGIN WRITE @ABC no quote")), QString());
    EXPECT_EQ(ModelWriteTag(QStringLiteral("no write")), QString());

    EXPECT_EQ(CapturedItems(QStringLiteral("  1, 2  3,,\"a b\",")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QString(), QStringLiteral("a b"), QString()}));
    EXPECT_EQ(CapturedItems(QString()), QStringList());
    EXPECT_EQ(CapturedLines(QStringLiteral("a\r\nb\n\nc\r")), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
    EXPECT_EQ(CapturedLines(QString()), QStringList());
}

TEST(CapturedViewer, RelayTrajectoriesStopAtTheFirstZeroFlag)
{
    // Three phases (R, X pairs) and the flag in item 6; "2*1" evaluates.
    const ViewerPlot p = ModelWriteView(input(QStringLiteral("W1RELAY99")),
                                        QStringLiteral("1,2, 3,4, 5,6, 1\n2*1,3 4,5 6,7 1.4\n9,9,9,9,9,9,0\n8,8,8,8,8,8,1\n"));
    ASSERT_EQ(p.Shapes.size(), 3u);  // an unknown relay has no characteristic
    EXPECT_EQ(dump(p), QStringLiteral("Phase A: (1,2) (2,3)\nPhase B: (3,4) (4,5)\nPhase C: (5,6) (6,7)\n"));
    EXPECT_EQ(p.Shapes[1].Colour, 0x00FF00u);
    EXPECT_FALSE(p.HasTitles);

    // A first line with a zero flag leaves every trajectory empty.
    const ViewerPlot none = ModelWriteView(input(QStringLiteral("W1RELAY67N"), {0, 0, 0, 1, 90, 0}), QStringLiteral("1,2,0\n3,4,1\n"));
    EXPECT_TRUE(none.Shapes[0].Points.empty());
    EXPECT_EQ(none.Shapes[1].Points.size(), 103u);
}

TEST(CapturedViewer, ShortLinesAndBadFlagsNameTheLine)
{
    struct Case {
        const char* tag;
        const char* text;
        int line;
    } cases[] = {
        {"W1RELAY51", "1,2,3,4,5,6,1\n1,2,3,4,5,6\n", 2},
        {"W1RELAY51", "1,2,3,4,5,6,1\n1,2,3,4,5,6,x\n", 2},
        {"W1RELAY67N", "1,2,1e999\n", 1},
        {"W1RELAY67N", "1,2,0\n1\n", 0},  // lines after the end are not read
        {"ENVELOPE3", "1,2,3,4,5,6\n1,2,3,4,5\n", 2},
        {"EXTRACT3", "1,2,3\n1,2\n", 2},
        {"COMTRADE", "0,1,2\n", 1},
        // An empty line holds the place of a simulation that gave no value.
        {"WRITESCREEN", "1\n\n2\n", 0},
        {"ANYTHING", "1\n2\n \n", 0},
        {"WRITEMAXMIN", "1,2\n\"a\"\n", 0},
    };
    for (const Case& c : cases) {
        ModelViewInput in = input(QString::fromLatin1(c.tag), {1, 1, 1, 1, 1});
        EXPECT_EQ(lineOfError(in, QString::fromLatin1(c.text)), c.line) << c.tag << " " << c.text;
    }
}

TEST(CapturedViewer, InverseTimeCurveMatchesTheStandardInverseCurve)
{
    // Is 100 A, time multiplier 1, k 0.14, no added time, exponent 0.02.
    const ViewerPlot p = ModelWriteView(input(QStringLiteral("W1RELAY51I"), {100, 1, 0.14, 0, 0.02}), QString());
    ASSERT_EQ(p.Shapes.size(), 4u);
    const ViewerShape& trip = p.Shapes[3];
    EXPECT_EQ(trip.Legend, QStringLiteral("Trip zone"));
    EXPECT_EQ(trip.Colour, 0xAAAAAAu);
    ASSERT_EQ(trip.Points.size(), 100u);
    // At ten times the setting the standard inverse curve trips after 2.97 s,
    // at twice the setting (s = 100/9 is not a step) it is near 10 s.
    EXPECT_DOUBLE_EQ(trip.Points[99].X, 1000);
    EXPECT_NEAR(trip.Points[99].Y, 2.971, 0.001);
    EXPECT_NEAR(trip.Points[10].X, 199, 1e-9);
    EXPECT_NEAR(trip.Points[10].Y, 0.14 / (std::pow(1.99, 0.02) - 1), 1e-12);
    for (size_t i = 1; i < trip.Points.size(); ++i)
        EXPECT_LT(trip.Points[i].Y, trip.Points[i - 1].Y);
    EXPECT_EQ(p.Bottom, QStringLiteral("Is [A]"));
    EXPECT_EQ(p.Left, QStringLiteral("t [s]"));

    // Zero divisors leave the points out rather than drawing infinities.
    EXPECT_TRUE(ModelWriteView(input(QStringLiteral("W1RELAY51I"), {100, 1, 0.14, 0, 0}), QString()).Shapes[3].Points.empty());
    EXPECT_TRUE(ModelWriteView(input(QStringLiteral("W1RELAY51I"), {0, 1, 0.14, 0, 0.02}), QString()).Shapes[3].Points.empty());
}

TEST(CapturedViewer, RelayCharacteristics)
{
    std::vector<double> d(30);
    for (int i = 0; i < 30; ++i)
        d[size_t(i)] = i + 1;  // d(n) = n
    struct Case {
        const char* tag;
        const char* shapes;  // the shapes after the three trajectories
    } cases[] = {
        {"W1RELAY51", "Trip zone: (1,20) (1,2) (10,2)\n"},
        {"W1RELAY87L", "Trip zone: (0,3) (4,7) (8,15)\n"},
        {"W1RELAY27", "Trip zone: (0,5) (0.03,5) (0.03,4) (0.02,4) (0.02,60)\n"},
        {"W1RELAY59", "Trip zone: (2,5) (0.03,5) (0.03,4) (0.02,4) (0.02,60)\n"},
        {"W1RELAY81", "Trip zone: (3,6) (3,6) (3,5) (1,5) (1,60)\nTrip zone: (0,6) (4,6) (4,5) (2,5) (2,60)\n"},
        {"W1RELAY21P",
         "Zone 1: (4,5) (6,7) (8,9) (10,11)\nZone 2: (12,13) (14,15) (16,17) (18,19)\n"
         "Zone 3: (20,21) (22,23) (24,25) (26,27)\nline imp.: (0,0) (28,29)\n"},
    };
    for (const Case& c : cases) {
        const ViewerPlot p = ModelWriteView(input(QString::fromLatin1(c.tag), d), QString());
        QString tail = dump(p);
        tail = tail.mid(tail.indexOf(QStringLiteral("Phase C:\n")) + 9);
        EXPECT_EQ(tail, QString::fromLatin1(c.shapes)) << c.tag;
        EXPECT_TRUE(p.HasTitles);
    }
    // Circles: a negative centre abscissa puts the centre on the line angle.
    d[3] = -1;  // zone 1 centre
    d[12] = 3;  // d13, d14: line 3 + 4j
    d[13] = 4;
    d[5] = 10;  // zone 1 radius
    const ViewerPlot c = ModelWriteView(input(QStringLiteral("W1RELAY21C"), d), QString());
    ASSERT_EQ(c.Shapes.size(), 7u);
    EXPECT_EQ(c.Shapes[5].Legend, QStringLiteral("Zone 1"));
    EXPECT_EQ(c.Shapes[5].kind, ViewerShape::Kind::Ellipse);
    ASSERT_EQ(c.Shapes[5].Points.size(), 2u);
    EXPECT_NEAR(c.Shapes[5].Points[0].X, -4, 1e-12);
    EXPECT_NEAR(c.Shapes[5].Points[0].Y, 18, 1e-12);
    EXPECT_NEAR(c.Shapes[5].Points[1].X, 16, 1e-12);
    EXPECT_NEAR(c.Shapes[5].Points[1].Y, -2, 1e-12);
    EXPECT_EQ(c.Shapes[3].Legend, QStringLiteral("Zone 3"));
    EXPECT_EQ(c.Shapes[6].pen, ViewerShape::Pen::DashDot);
    EXPECT_EQ(c.Shapes[6].Points.back(), (ViewerPoint{3, 4}));
}

TEST(CapturedViewer, PointTags)
{
    ModelViewInput in = input(QStringLiteral("WRITEMAXMIN"), {1});
    EXPECT_EQ(dump(ModelWriteView(in, QStringLiteral("5,0.1\n7,0.2\n"))), QStringLiteral("KNT: (1,5) (2,7)\n"));
    in.Data1IsVariable = true;
    in.Data1Text = QStringLiteral("T");
    const ViewerPlot mm = ModelWriteView(in, QStringLiteral("5,0.1\n7\n"));
    EXPECT_EQ(dump(mm), QStringLiteral("T: (0.1,5) (2,7)\n"));
    EXPECT_EQ(mm.Bottom, QStringLiteral("T"));
    EXPECT_EQ(mm.Left, QStringLiteral("BUS"));

    const ViewerPlot ph = ModelWriteView(input(QStringLiteral("WRITEPHASOR")), QStringLiteral("1 2\n3 4\n"));
    EXPECT_EQ(dump(ph), QStringLiteral("BUSA: (0,0) (2,1)\nBUSB: (0,0) (4,3)\n"));
    EXPECT_EQ(ph.Shapes[0].kind, ViewerShape::Kind::Arrow);
    EXPECT_EQ(ph.Left, QStringLiteral("Im(GEN)"));

    EXPECT_EQ(dump(ModelWriteView(input(QStringLiteral("ENVELOPE1")), QStringLiteral("1,2\n3,4\n"))), QStringLiteral("Phase A: (1,2) (3,4)\n"));
    EXPECT_EQ(dump(ModelWriteView(input(QStringLiteral("EXTRACT1")), QStringLiteral("1,2\n3,4\n"))), QStringLiteral("BUSA: (1,1) (2,3)\n"));
    EXPECT_TRUE(ModelWriteView(input(QStringLiteral("OTHER")), QStringLiteral("1\n")).Shapes.empty());

    // The recorder's own tag: time divided by d(DataCount - 1); zero leaves
    // the points out.
    const ModelViewInput ct = input(QStringLiteral("COMTRADE"), {0, 1, 1, 2, 0});
    const ViewerPlot c = ModelWriteView(ct, QStringLiteral("0,4,10,20\n"));
    EXPECT_EQ(dump(c), QStringLiteral("Analog 1: (2,10)\nDigital 1: (2,20)\n"));
    EXPECT_EQ(ModelWriteView(input(QStringLiteral("COMTRADE"), {0, 1, 1, 0, 0}), QStringLiteral("0,4,10,20\n")).Shapes[0].Points.size(), 0u);
}

TEST(CapturedViewer, MonteCarloHistogram)
{
    struct Case {
        std::vector<double> data;  // d1 bins, d4 withstand level in thousands
        const char* text;
        const char* bins;
        const char* info;
    } cases[] = {
        {{4, 0, 0, 0.0025}, "1\n-2\n3\n4\n", "N: (0,0) (1,0.25) (2,0.25) (3,0.5)\n", "0.5"},
        {{3, 0, 0, 1}, "0\n0\n0\n", "N: (0,1)\n", "0"},
        {{0, 0, 0, 0}, "1\n2\n4\n", "N: (0,1)\n", "1"},
        {{-2, 0, 0, 0.001}, "1\n2\n4\n", "N: (0,1)\n", "0.666666666666667"},
        {{2, 0, 0, 1}, "", "N: (0,0)\n", "0"},
    };
    for (const Case& c : cases) {
        const ViewerPlot p = ModelWriteView(input(QStringLiteral("WRITEMONTECARLO"), c.data), QString::fromLatin1(c.text));
        EXPECT_EQ(dump(p), QString::fromLatin1(c.bins)) << c.text;
        EXPECT_EQ(p.Info, QStringLiteral("Withstand voltage violation ratio is ") + QString::fromLatin1(c.info));
        EXPECT_EQ(p.Bottom, QStringLiteral("Peak voltage at BUS [V]"));
        EXPECT_EQ(p.Left, QStringLiteral("Share of simulations [-]"));
    }
}

// The Monte Carlo writer's View takes its bins and withstand voltage from the
// items of those names; the writer's last item, IDX, numbers its block in the
// listing and is never taken for a voltage.
TEST(CapturedViewer, MonteCarloViewUsesTheItemsShown)
{
    struct Case {
        QStringList names;
        std::vector<double> data;
        const char* bins;
        QString info;
    } cases[] = {
        // Bins 4, Withstand 2.5 kV; IDX 7 plays no part.
        {{"Bins", "Mode", "Tstart", "Withstand", "IDX"}, {4, 1, 0, 2.5, 7}, "N: (0,0) (1000,0.25) (2000,0.25) (3000,0.5)\n",
         QStringLiteral("Withstand voltage violation ratio is 0.5")},
        // A component placed before: Value gives the bins, and its last item
        // (IDX, set by the deck writer) is no withstand voltage.
        {{"Value", "Mode", "Tstart", "IDX"}, {4, 1, 0, 3}, "N: (0,0) (1000,0.25) (2000,0.25) (3000,0.5)\n",
         QStringLiteral("No withstand voltage is given: the component has no item Withstand [kV].")},
    };
    for (const Case& c : cases) {
        ModelViewInput in = input(QStringLiteral("WRITEMONTECARLO"), c.data);
        in.DataNames = c.names;
        // The third simulation gave no value: it holds its place, and counts nowhere.
        const ViewerPlot p = ModelWriteView(in, QStringLiteral("1000 1\n-2000 1\n\n3000 1\n4000 1\n"));
        EXPECT_EQ(dump(p), QString::fromLatin1(c.bins)) << c.names.join(u',').toStdString();
        EXPECT_EQ(p.Info, c.info);
    }
    // A maximum writer: a simulation without a line keeps the others at their numbers.
    EXPECT_EQ(dump(ModelWriteView(input(QStringLiteral("WRITEMAXMIN")), QStringLiteral("5\n\n7\n"))),
              QStringLiteral("KNT: (1,5) (3,7)\n"));
    EXPECT_EQ(dump(ModelWriteView(input(QStringLiteral("EXTRACT1")), QStringLiteral("5\n\n7\n"))),
              QStringLiteral("BUSA: (1,5) (3,7)\n"));
}

TEST(CapturedViewer, RecorderViewAppliesTheChannelFactors)
{
    ComtradeViewInput in;
    in.Analogs = {{2, 1}, {1, 0}};
    in.DigitalCount = 1;
    const ViewerPlot p = ComtradeView(in, QStringLiteral("0,1,5,1\n0.001, 2, 6, 0\n"));
    EXPECT_EQ(dump(p), QStringLiteral("Analog 1: (0,3) (0.001,5)\nAnalog 2: (0,5) (0.001,6)\nDigital 1: (0,1) (0.001,0)\n"));
    EXPECT_EQ(p.Shapes[2].Colour, 0x0000FFu);
    EXPECT_EQ(p.Bottom, QStringLiteral("Time"));
    EXPECT_EQ(p.Left, QStringLiteral("Signal"));
    try {
        (void)ComtradeView(in, QStringLiteral("0,1,5,1\n0,1,5\n"));
        ADD_FAILURE() << "short line accepted";
    } catch (const EViewerLine& e) {
        EXPECT_EQ(e.line(), 2);
    }
    EXPECT_EQ(SeriesColour(25), SeriesColour(0));
}

TEST(CapturedViewer, TimeMultiplierField)
{
    EXPECT_EQ(TimeMultiplierText(0), QStringLiteral("1"));
    EXPECT_EQ(TimeMultiplierText(1e-6), QStringLiteral("1E-6"));
    EXPECT_EQ(TimeMultiplierText(0.001), QStringLiteral("0.001"));
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"0.5", 0.5}, {" 2 ", 2}, {"0", 0}, {"-1", 1e-6}, {"abc", 1e-6}, {"inf", 1e-6}, {"nan", 1e-6}, {"", 1e-6}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeMultiplierOfText(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(CapturedViewer, ComponentsGiveTheirDataNodesAndChannels)
{
    TRorazodObjectList top(nullptr, true, nullptr, nullptr);
    auto* c = new TRorazodCOMTRADE(&top);
    top.AddObject(c);
    c->Kind = 56;
    c->SupportName = QStringLiteral("lib/comtrade1.sup");
    c->DataString = "MODEL rec\nBEGIN WRITE @ comtrade'\n";
    c->SetNodeCount(2);
    c->Nodes.GetItem(0)->DeckName = QStringLiteral(" VA ");
    c->Nodes.GetItem(1)->DeckName = QStringLiteral("VB");
    c->SetDataCount(3);
    for (int n = 1; n <= 3; ++n)
        c->SetDataValue(n, n * 1.5);
    c->SetAnalogCount(2);
    TAChannel a;
    a.a = 3;
    a.b = -1;
    c->SetAnalogChannel(2, a);
    c->SetDigitalCount(1);

    const ModelViewInput in = ModelViewInputOf(*c);
    EXPECT_EQ(ModelWriteTag(in.ModelText), QStringLiteral("COMTRADE"));
    EXPECT_EQ(in.KindKey, QStringLiteral("COMTRADE1"));
    EXPECT_EQ(in.Data, (std::vector<double>{1.5, 3, 4.5}));
    EXPECT_FALSE(in.Data1IsVariable);
    EXPECT_EQ(in.Node1Name, QStringLiteral("VA"));
    EXPECT_EQ(in.Node2Name, QStringLiteral("VB"));

    const ComtradeViewInput ct = ComtradeViewInputOf(*c);
    ASSERT_EQ(ct.Analogs.size(), 2u);
    EXPECT_EQ(ct.Analogs[0].a, 0);  // as the recorder writes it
    EXPECT_EQ(ct.Analogs[1].a, 3);
    EXPECT_EQ(ct.Analogs[1].b, -1);
    EXPECT_EQ(ct.DigitalCount, 1);
}

// Channel counts come from data values, which may hold any number: the views
// make no more series than the recorder's data form holds channels.
TEST(CapturedViewer, ChannelCountsStopAtWhatTheDataFormHolds)
{
    const int most = ComtradeDataFormLogic::kMaxChannels;
    const struct {
        const char* kind;
        std::vector<double> data;  // d2 analog, d3 digital count
        size_t series;
    } cases[] = {
        {"COMTRADE1", {0, most + 1.0, most + 1.0, 1, 0}, size_t(most)},
        {"COMTRADE1", {0, 2, 2.0 * most, 1, 0}, size_t(most)},
        {"COMTRADE", {0, double(most), 0, 1, 0}, size_t(most / 3 * 3)},
        {"COMTRADE1", {0, 4, -1e9, 1, 0}, 0},
        {"COMTRADE1", {0, 2, 1, 1, 0}, 3},
    };
    for (const auto& c : cases) {
        ModelViewInput in = input(QStringLiteral("COMTRADE"), c.data);
        in.KindKey = QString::fromLatin1(c.kind);
        EXPECT_EQ(ModelWriteView(in, QString()).Shapes.size(), c.series) << c.kind << " " << c.data[1];
    }
    ComtradeViewInput recorder;
    recorder.Analogs = {{1, 0}, {1, 0}};
    recorder.DigitalCount = 2 * most;
    EXPECT_EQ(ComtradeView(recorder, QString()).Shapes.size(), size_t(most));
}
