/*
 * Checks how TRorazodPlot keeps its curves, chart settings, geometry and drawing, and how plots
 * and unknown objects survive saving. Several tests change a plot in a TestCircuit, pass the list
 * through saveStream and loadStream into a second circuit and compare the two; others load sample
 * files and compare bytes. Helpers add plots, fill them with known points, cut the chart block out
 * of a record and pass a list through XML. The drawing test gives the circuit a fake chart host
 * whose log shows the order of calls. Subscription numbers start at 1 but Series() indexes at 0,
 * so curve 2 is Series()[1].
 */
#include "ComponentFixture.h"

#include "model/Groups.h"
#include "model/ObjectXml.h"
#include "model/Plot.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <climits>

namespace plot_test {

using namespace rz;
using namespace rz::test;

namespace {

TRorazodPlot* addPlot(TestCircuit& c, int subscriptions = 0)
{
    // The pointer goes to the list, and no test deletes it. It is used only while the circuit c is
    // alive.
    auto* p = new TRorazodPlot(&c.list);
    c.list.AddObject(p);
    p->SetSubscriptionCount(subscriptions);
    return p;
}

// Three curves of four points; series i has Y = 10 i + point index.
void fillCurves(TRorazodPlot& p)
{
    for (int i = 0; i < p.SubscriptionCount(); ++i) {
        QList<double> x, y;
        for (int k = 0; k < 4; ++k) {
            // Multiples of 0.5 are exact in binary, so tests can compare whole lists with
            // EXPECT_EQ. These values must stay equal to timeAxis().
            x.append(k * 0.5);
            y.append(10.0 * (i + 1) + k);
        }
        p.SetSeriesPoints(i, x, y);
    }
}

QList<double> timeAxis()
{
    return {0, 0.5, 1, 1.5};
}

TRorazodPlot* plotAt(const TestCircuit& c, int i)
{
    // Gives null when item i is not a plot; a test that may meet another type has to check before
    // using the result.
    return dynamic_cast<TRorazodPlot*>(c.list.GetItem(i));
}

// Relies on the chart block being the last part of a settings record, since everything from its
// start to the end of the data is returned.
QByteArray chartBlockOf(const TRorazodPlot& p)
{
    // The block follows the subscriptions; find it by writing the record
    // without and with it.
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    // The mode is passed as an argument, so both records come from the same const plot whatever
    // its own SaveMode is.
    p.SaveRecord(a, TRorazodPlot::smDefinitions);
    p.SaveRecord(b, TRorazodPlot::smSettings);
    qsizetype titles = 0;
    for (const TPlotSeries& s : p.Series())
        titles += 4 + 2 * s.Title.size();
    // A title counts as 4 bytes plus 2 per character, and the definitions record is longer by
    // these titles. Titles of 3 and 5 characters give 10 + 14 = 24, so the block starts at
    // a.data().size() - 16. A change in how either record stores titles must be followed here.
    return b.data().mid(a.data().size() - titles + 8);
}

// Writes the list as XML; the count of "unknown" elements, and the objects
// a reader takes back from it.
std::pair<qsizetype, int> xmlUnknownsAndReadBack(const TRorazodCustomList& list)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement("circuit");
    WriteObjectListXml(list, w);
    w.writeEndElement();
    QXmlStreamReader r(xml);
    // Moves the reader onto the circuit start tag, so the list reader begins inside the wrapper
    // element.
    r.readNextStartElement();
    TestCircuit fromXml;
    XmlLoadReport report;
    ReadObjectListXml(fromXml.list, r, kObjectStreamVersion, nullptr, report);
    // Counts text matches of the opening tag; closing tags start with "</" and are not counted
    // twice.
    return {xml.count("<unknown"), fromXml.list.Count()};
}

} // namespace

TEST(Plot, NewPlotHasNoCurvesTheAxisTitlesAndTheCursorAt200)
{
    TestCircuit c;
    TRorazodPlot* p = addPlot(c);
    EXPECT_EQ(p->SubscriptionCount(), 0);
    EXPECT_TRUE(p->Series().empty());
    EXPECT_EQ(p->ChartSettings().Bottom.Title, "Time [s]");
    EXPECT_EQ(p->ChartSettings().Left.Title, "Voltage [V]");
    EXPECT_EQ(p->ChartSettings().Right.Title, "Current [A]");
    EXPECT_EQ(p->CursorX, 200);
    EXPECT_EQ(p->CursorWindowName, "Plot0");
    EXPECT_TRUE(p->GetGDIPlus());
    EXPECT_FALSE(p->ChartVisible);
    EXPECT_EQ(p->GetXSeries(), 0);
}

TEST(Plot, SubscriptionCountGrowsAndShrinksFromTheEnd)
{
    TestCircuit c;
    TRorazodPlot* p = addPlot(c);
    // Has to be set before the curves are made: the check of DrawAllPoints below expects a new
    // curve to take its point drawing from the plot.
    p->Reduced = true;
    p->SetSubscriptionCount(3);
    TPL4Subscription s;
    s.CurveName = "v:A";
    s.Run = 7;
    p->SetSubscription(1, s);
    // A negative count is ignored, so the three curves stay.
    p->SetSubscriptionCount(-1);
    EXPECT_EQ(p->SubscriptionCount(), 3);
    p->SetSubscriptionCount(1);
    ASSERT_EQ(p->SubscriptionCount(), 1);
    ASSERT_EQ(p->Series().size(), 1u);
    // Shrinking from 3 to 1 drops curves 3 and 2, so the values set on curve 1 are still there.
    EXPECT_EQ(p->GetSubscription(1), s);
    EXPECT_FALSE(p->Series()[0].DrawAllPoints);

    // Setting number 3 while one curve exists grows the count to 3. Curve 2, which nobody set, is
    // the one checked for default values.
    p->SetSubscription(3, TPL4Subscription{});
    ASSERT_EQ(p->SubscriptionCount(), 3);
    const TPL4Subscription fresh = p->GetSubscription(2);
    EXPECT_TRUE(fresh.CurveName.isEmpty());
    EXPECT_EQ(fresh.Run, 1);
    EXPECT_EQ(fresh.Number, 1);
    EXPECT_EQ(fresh.Scale, 1.0);
    EXPECT_EQ(fresh.Offset, 0.0);
    EXPECT_EQ(fresh.Skew, 0.0);
    EXPECT_EQ(p->Series()[1].Color, ChartSeriesColor(1));
    p->SetSubscription(0, s);  // ignored
    EXPECT_EQ(p->SubscriptionCount(), 3);
}

TEST(Plot, ChoosingAnXAxisAndTimeAgainRestoresEveryCurve)
{
    TestCircuit c;
    TRorazodPlot* p = addPlot(c, 3);
    fillCurves(*p);
    p->SetXSeries(2);
    EXPECT_EQ(p->GetXSeries(), 2);
    // Curve 2 holds Y = 20, 21, 22, 23, and these become the X values of curves 1 and 3. Curve 2
    // itself keeps the time axis and is switched off, as it would only be drawn against itself.
    EXPECT_EQ(p->Series()[0].X, p->Series()[1].Y);
    EXPECT_EQ(p->Series()[2].X, p->Series()[1].Y);
    EXPECT_EQ(p->Series()[1].X, timeAxis());
    EXPECT_FALSE(p->Series()[1].Active);

    // From one X series to another, then back to time.
    p->SetXSeries(3);
    // Curve 3 had the Y values of curve 2 as its X. It must get its time axis back before it
    // serves as X for the others, or the original times would be lost.
    EXPECT_EQ(p->Series()[2].X, timeAxis());
    EXPECT_EQ(p->Series()[1].X, p->Series()[2].Y);
    EXPECT_TRUE(p->Series()[1].Active);
    EXPECT_FALSE(p->Series()[2].Active);
    p->SetXSeries(4);  // beyond the count: nothing
    EXPECT_EQ(p->GetXSeries(), 3);
    p->SetXSeries(0);
    for (const TPlotSeries& s : p->Series()) {
        EXPECT_EQ(s.X, timeAxis());
        EXPECT_TRUE(s.Active);
    }
    // Changing the count goes back to time first.
    p->SetXSeries(1);
    // The count drops while curve 1 is the X axis, so curve 2 holds borrowed X values at that
    // moment. The check on Series()[1].X shows that they were replaced by time.
    p->SetSubscriptionCount(2);
    EXPECT_EQ(p->GetXSeries(), 0);
    EXPECT_EQ(p->Series()[1].X, timeAxis());
}

TEST(Plot, GoldenPlotsOfEverySaveModeComeBackByteForByte)
{
    TestCircuit c;
    const QByteArray bytes = gold("plots.bin");
    ASSERT_EQ(loadStream(bytes, c.list), "");
    ASSERT_EQ(c.list.Count(), 4);
    // Saving the freshly loaded list must give the same bytes, which covers fields that the checks
    // below do not read one by one.
    EXPECT_EQ(saveStream(c.list), bytes);

    TRorazodPlot* defs = plotAt(c, 0);
    EXPECT_EQ(defs->SaveMode, TRorazodPlot::smDefinitions);
    EXPECT_EQ(defs->Series()[1].Title, "i:BUS1A-LOADA");
    // A definitions record brings titles and subscriptions but no points, so Y is empty.
    EXPECT_TRUE(defs->Series()[0].Y.isEmpty());
    EXPECT_EQ(defs->GetSubscription(1).PlotKey, "4BUS1A");
    // The title i:BUS1A-LOADA has the key 9BUS1A LOADA: the prefix differs and the dash becomes a
    // space.
    EXPECT_EQ(defs->GetSubscription(2).PlotKey, "9BUS1A LOADA");
    EXPECT_EQ(defs->GetSubscription(2).Number, 2);
    EXPECT_EQ(defs->GetSubscription(2).Run, 2);
    EXPECT_EQ(defs->GetSubscription(2).Skew, 1e-4);
    EXPECT_EQ(defs->CursorX, 200);

    TRorazodPlot* settings = plotAt(c, 1);
    EXPECT_TRUE(settings->Reduced);
    EXPECT_EQ(settings->ChartSettings().Title, "Fault");
    EXPECT_EQ(settings->Series()[1].Color, Rgba(255, 0, 0));
    EXPECT_TRUE(settings->ForeignChartBlock().isEmpty());
    const TPlotChartSettings& look = settings->ChartSettings();
    EXPECT_TRUE(look.Bottom.Grid);
    EXPECT_FALSE(look.Left.Grid);
    EXPECT_TRUE(look.Left.Logarithmic);
    // The parentheses are needed because the preprocessor would split the braced list at its
    // commas and hand the macro too many arguments.
    EXPECT_EQ(look.Legend, (TPlotLegend{true, TLegendAlign::Right, true, 12, -7, true, true}));
    EXPECT_EQ(look.BorderColor, Rgba(128, 0, 0));
    EXPECT_TRUE(look.BorderVisible);
    EXPECT_TRUE(look.Bevel3D);
    EXPECT_EQ(look.PanelColor, Rgba(192, 192, 192));
    EXPECT_FALSE(settings->Series()[0].RightAxis);
    EXPECT_TRUE(settings->Series()[1].RightAxis);

    TRorazodPlot* data = plotAt(c, 2);
    EXPECT_EQ(data->TopLeft(), QPoint(70, -50));
    EXPECT_EQ(data->GetXSeries(), 2);
    // The expected times are floats widened to double. 1e-4 has no exact binary form, so comparing
    // with the plain double 1e-4 would fail.
    EXPECT_EQ(data->Series()[1].X, (QList<double>{0, double(1e-4f), double(2e-4f)}));
    // Curve 2 is the X axis here, so curve 1 carries values other than time as X, while curve 2
    // keeps its times.
    EXPECT_EQ(data->Series()[0].X, (QList<double>{-2, -1, 3}));
    EXPECT_EQ(data->Series()[0].Y, (QList<double>{1, 1.5, 0.25}));

    EXPECT_FALSE(plotAt(c, 3)->ForeignChartBlock().isEmpty());

    // XML carries plots as unknown elements only, which its reader skips.
    EXPECT_EQ(xmlUnknownsAndReadBack(c.list), (std::pair<qsizetype, int>{4, 0}));
}

TEST(Plot, RecordsRoundTripForEachSaveMode)
{
    struct Case {
        uint8_t mode;
        bool keepsSettings;
        bool keepsPoints;
    };
    // The flags state what must come back: mode 0 keeps neither chart settings nor points, mode 1
    // the settings alone, mode 2 both.
    for (const Case k : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        TestCircuit c;
        TRorazodPlot* p = addPlot(c, 3);
        p->SaveMode = k.mode;
        p->SetPosition({-35, 120});
        p->Width = 320;
        p->Height = 180;
        p->Caption = "plot";
        for (int i = 1; i <= 3; ++i) {
            TPL4Subscription s;
            s.CurveName = QStringLiteral("v:N%1A").arg(i);
            s.Run = i;
            s.Number = uint8_t(i);
            s.Scale = 2.5;
            s.Offset = -i;
            s.Skew = 1e-5;
            p->SetSubscription(i, s);
            p->SetSeriesTitle(i - 1, s.CurveName);
        }
        TPlotChartSettings cs = p->ChartSettings();
        // A character outside ASCII shows that titles are stored as Unicode and not cut to single
        // bytes.
        cs.Title = "Ω";
        cs.Left.Automatic = false;
        cs.Left.Minimum = -2;
        cs.Left.Maximum = 5;
        p->SetChartSettings(cs);
        fillCurves(*p);
        // Done after fillCurves, since the other curves take their X from the Y values of curve 3,
        // here 30 to 33.
        p->SetXSeries(3);

        const QByteArray bytes = saveStream(c.list);
        TestCircuit again;
        ASSERT_EQ(loadStream(bytes, again.list), "") << int(k.mode);
        TRorazodPlot* q = plotAt(again, 0);
        ASSERT_NE(q, nullptr);
        // Compares a second save with the first, so a field that changes on loading shows up even
        // if no check below names it.
        EXPECT_EQ(saveStream(again.list), bytes) << int(k.mode);
        EXPECT_EQ(q->GetBounds(), p->GetBounds());
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(q->GetSubscription(i).CurveName, p->GetSubscription(i).CurveName);
            EXPECT_EQ(q->GetSubscription(i).Number, i);
            // The test never sets PlotKey, so the key is derived by the tested code: v:N1A gives
            // 4N1A.
            EXPECT_EQ(q->GetSubscription(i).PlotKey, QStringLiteral("4N%1A").arg(i));
            EXPECT_EQ(q->Series()[size_t(i - 1)].Title, p->Series()[size_t(i - 1)].Title);
        }
        EXPECT_EQ(q->ChartSettings() == cs, k.keepsSettings) << int(k.mode);
        // The choice of X series is kept with the chart settings; without them the loaded plot is
        // back on time, which is 0.
        EXPECT_EQ(q->GetXSeries(), k.keepsSettings ? 3 : 0);
        // Definitions alone leave the curves empty until results are loaded.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(q->Series()[i].Y.isEmpty(), !k.keepsPoints) << int(k.mode);
            if (k.keepsPoints) {
                // The filled values are whole or half numbers, exact as float too, so they compare
                // equal after being stored in single precision.
                EXPECT_EQ(q->Series()[i].Y, p->Series()[i].Y);
                EXPECT_EQ(q->Series()[i].X, p->Series()[i].X);
            }
        }
        // In mode 1 the loaded curves have no points and the plots must still be the same, so
        // SameAs does not depend on points. For mode 0 nothing is demanded.
        EXPECT_TRUE(q->SameAs(*p) || !k.keepsSettings) << int(k.mode);
    }
}

TEST(Plot, ForeignChartBlockIsKeptUntilTheChartIsEdited)
{
    TestCircuit c;
    const QByteArray bytes = gold("plots.bin");
    ASSERT_EQ(loadStream(bytes, c.list), "");
    TRorazodPlot* p = plotAt(c, 3);
    // A copy of the bytes, still there for comparison after the plot has given up its own block.
    const QByteArray foreign = p->ForeignChartBlock();
    ASSERT_TRUE(foreign.startsWith("TPF0"));
    EXPECT_EQ(chartBlockOf(*p), foreign);
    // Copies keep it; moving and loading points do not count as editing.
    std::unique_ptr<TRorazodObject> copy = p->Clone();
    EXPECT_EQ(static_cast<TRorazodPlot*>(copy.get())->ForeignChartBlock(), foreign);
    p->MoveBy({10, 10}, false);
    p->SetSeriesPoints(0, {0, 1}, {2, 3});
    EXPECT_EQ(chartBlockOf(*p), foreign);

    TPlotChartSettings cs = p->ChartSettings();
    cs.Title = "edited";
    // Setting the chart settings is what counts as editing: the foreign block is dropped, and from
    // then on the plot writes its own block, which begins with RZCHART1.
    p->SetChartSettings(cs);
    EXPECT_TRUE(p->ForeignChartBlock().isEmpty());
    EXPECT_TRUE(chartBlockOf(*p).startsWith("RZCHART1"));
    TestCircuit again;
    ASSERT_EQ(loadStream(saveStream(c.list), again.list), "");
    EXPECT_EQ(plotAt(again, 3)->ChartSettings().Title, "edited");
}

TEST(Plot, OldStreamsLoadAsTheCurrentWriterWouldStoreThem)
{
    for (const char* v : {"703", "704"}) {
        TestCircuit c;
        const QByteArray old = gold((std::string("plots") + v + ".bin").c_str());
        ASSERT_EQ(loadStream(old, c.list), "") << v;
        ASSERT_EQ(c.list.Count(), 4) << v;
        // The old bytes cannot come back unchanged, so each old file has a partner holding what
        // saving it now must give. A change to the written format means renewing these partners as
        // well.
        EXPECT_EQ(saveStream(c.list), gold((std::string("plots") + v + "_current.bin").c_str())) << v;
        // Every curve knows its plot-file key, stored or derived.
        EXPECT_EQ(plotAt(c, 0)->GetSubscription(2).PlotKey, "9BUS1A LOADA") << v;
        EXPECT_EQ(plotAt(c, 3)->GetSubscription(1).PlotKey, "4BUS1A") << v;
        EXPECT_EQ(plotAt(c, 2)->Series()[1].Y, (QList<double>{2, 4})) << v;
    }
}

TEST(Plot, ChartBlockCarriesEveryLookSettingThroughSaveAndLoad)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so a row cannot use local
        // variables of the test.
        void (*edit)(TPlotChartSettings&);
        bool secondOnTheRight;
    };
    const Case cases[] = {
        {"defaults", [](TPlotChartSettings&) {}, false},
        {"grid off, log scale", [](TPlotChartSettings& s) { s.Right.Grid = false; s.Bottom.Logarithmic = true; }, false},
        {"legend placed", [](TPlotChartSettings& s) { s.Legend = {false, TLegendAlign::Top, true, -3, 250, true, true}; },
         false},
        {"border and panel",
         [](TPlotChartSettings& s) {
             s.BorderColor = Rgba(1, 2, 3);
             s.BorderVisible = true;
             s.Bevel3D = true;
             s.PanelColor = Rgba(250, 240, 230);
         },
         false},
        {"right axis", [](TPlotChartSettings&) {}, true},
    };
    for (const Case& k : cases) {
        TestCircuit c;
        TRorazodPlot* p = addPlot(c, 2);
        p->SaveMode = TRorazodPlot::smSettings;
        TPlotChartSettings s = p->ChartSettings();
        k.edit(s);
        p->SetChartSettings(s);
        // The right axis belongs to a curve and not to TPlotChartSettings, so it has its own
        // column in the table and is set apart from edit.
        p->SetSeriesRightAxis(1, k.secondOnTheRight);
        TestCircuit again;
        ASSERT_EQ(loadStream(saveStream(c.list), again.list), "") << k.what;
        const TRorazodPlot* q = plotAt(again, 0);
        EXPECT_EQ(q->ChartSettings(), s) << k.what;
        EXPECT_EQ(q->Series()[1].RightAxis, k.secondOnTheRight) << k.what;
        EXPECT_FALSE(q->Series()[0].RightAxis) << k.what;
        TestCircuit plain;
        // Compares with an untouched plot of two curves. Only the row named "defaults" may match
        // it, so each other look setting counts in SameAs. Renaming that row breaks the check.
        EXPECT_EQ(q->SameAs(*addPlot(plain, 2)), std::string(k.what) == "defaults") << k.what;
    }
}

TEST(Plot, ChartBlockOfTheFirstLayoutLoadsWithTheDefaultLook)
{
    TestCircuit c;
    ASSERT_EQ(loadStream(gold("plots704.bin"), c.list), "");
    const TRorazodPlot* p = plotAt(c, 1);
    // Default-constructed settings stand for the look expected when the stored block has no such
    // values.
    const TPlotChartSettings fresh;
    const TPlotChartSettings& s = p->ChartSettings();
    EXPECT_EQ(s.Legend, fresh.Legend);
    for (const TPlotAxis* a : {&s.Bottom, &s.Left, &s.Right}) {
        EXPECT_TRUE(a->Grid);
        EXPECT_FALSE(a->Logarithmic);
    }
    EXPECT_EQ(s.PanelColor, fresh.PanelColor);
    EXPECT_FALSE(s.Bevel3D);
    EXPECT_EQ(p->Series()[1].Title, "i:BUS1A-LOADA");
    EXPECT_FALSE(p->Series()[1].RightAxis);
}

TEST(Plot, DamagedRecordsFailNamingThePlot)
{
    for (const char* name : {"bad_plot_mode.bin", "bad_plot_points.bin", "bad_plot_align.bin", "bad_plot_right.bin"}) {
        TestCircuit c;
        const QString msg = loadStream(gold(name), c.list);
        EXPECT_TRUE(msg.startsWith("Error reading file for object TRorazodPlot # 1")) << name << msg.toStdString();
        // A plot that fails to load must not stay in the list half read.
        EXPECT_EQ(c.list.Count(), 0);
    }
}

TEST(Plot, GeometryHandlesAndHits)
{
    struct Case {
        int handle;
        QPoint d;
        Rect bounds;
    };
    // Each row starts from Left 100, Top 200, Right 400, Bottom 350 and moves by (5, 7). Handle 1
    // shifts left and top to 105 and 207, handle 2 right and bottom to 405 and 357; 3 and 4 move
    // the two mixed corners. Number 9 is no handle and changes nothing.
    const Case cases[] = {
        {1, {5, 7}, {105, 207, 400, 350}},
        {2, {5, 7}, {100, 200, 405, 357}},
        {3, {5, 7}, {100, 207, 405, 350}},
        {4, {5, 7}, {105, 200, 400, 357}},
        {9, {5, 7}, {100, 200, 400, 350}},
    };
    for (const Case& k : cases) {
        TestCircuit c;
        TRorazodPlot* p = addPlot(c);
        p->SetPosition({100, 200});
        p->Width = 300;
        p->Height = 150;
        p->MoveHandle(QPoint(50, 50) + k.d, {50, 50}, k.handle);
        EXPECT_EQ(p->GetBounds(), k.bounds) << k.handle;
    }
    TestCircuit c;
    TRorazodPlot* p = addPlot(c);
    p->SetPosition({13, 27});
    p->Width = 100;
    p->Height = 60;
    p->MoveBy({4, 4}, true);
    // With snapping, 13 + 4 = 17 goes to 20 and 27 + 4 = 31 goes to 30.
    EXPECT_EQ(p->TopLeft(), QPoint(20, 30));
    // GetPosition gives the centre: 20 + 100 / 2 = 70 and 30 + 60 / 2 = 60.
    EXPECT_EQ(p->GetPosition(), QPoint(70, 60));
    RecordingCanvas g;
    int part = -1;
    EXPECT_EQ(p->HitTest(g, {50, 50}, part, 3), TRorazodObject::htObject);
    EXPECT_EQ(part, 0);
    // The point is one unit outside the corner (20, 30), within the tolerance of 3, yet misses:
    // handles can be hit only while the plot is selected. The part numbers 1 and 2 below are the
    // handle numbers of MoveHandle.
    EXPECT_EQ(p->HitTest(g, {19, 29}, part, 3), TRorazodObject::htMiss);
    p->Selected = true;
    EXPECT_EQ(p->HitTest(g, {19, 29}, part, 3), TRorazodObject::htSpecial);
    EXPECT_EQ(part, 1);
    EXPECT_EQ(p->HitTest(g, {121, 91}, part, 3), TRorazodObject::htSpecial);
    EXPECT_EQ(part, 2);
    int index = -1;
    // Without a caption there is no label to hit; the same point hits once a caption is set.
    EXPECT_FALSE(p->HitLabel(g, {25, 20}, index));
    p->Caption = "chart";
    p->CapPos = {0, -2};
    EXPECT_TRUE(p->HitLabel(g, {25, 20}, index));
    EXPECT_EQ(index, 0);

    // A stored rectangle reaching past the integers saturates.
    p->Left = INT_MAX - 5;
    // Left + Width would pass INT_MAX by 95, and signed overflow is undefined in C++, so the sum
    // has to be limited rather than wrapped.
    p->Width = 100;
    EXPECT_EQ(p->GetBounds().Right, INT_MAX);
}

namespace {

struct FakePeer : PlotChartPeer {
    std::vector<std::string>* log;
    // The peer only borrows the log of its host. It writes nothing on destruction, because the
    // host member of WindowCircuit is destroyed before the base circuit and its list.
    explicit FakePeer(std::vector<std::string>* l) : log(l) {}
    // The right edge alone is logged, as it shows whether the strip beside the chart was left out.
    void Show(ObjectCanvas&, const Rect& r) override { log->push_back("show " + std::to_string(r.Right)); }
    void Hide() override { log->push_back("hide"); }
    void Render(ObjectCanvas&, const Rect& r) override { log->push_back("render " + std::to_string(r.Right)); }
};

struct FakeHost : PlotChartHost {
    const ObjectCanvas* window = nullptr;
    std::vector<std::string> log;
    // A canvas counts as the window by its address, so none does until the test sets window.
    bool IsWindowCanvas(const ObjectCanvas& g) const override { return &g == window; }
    std::unique_ptr<PlotChartPeer> CreatePeer(TRorazodPlot&) override { return std::make_unique<FakePeer>(&log); }
};

struct WindowCircuit : TestCircuit {
    FakeHost host;
    PlotChartHost* PlotCharts() override { return &host; }
};

} // namespace

TEST(Plot, DrawShowsTheChartOnTheWindowAndRendersItElsewhere)
{
    WindowCircuit c;
    TRorazodPlot* p = new TRorazodPlot(&c.list);
    c.list.AddObject(p);
    p->SetSubscriptionCount(2);
    p->SetXSeries(1);
    p->SetPosition({100, 100});
    p->Width = 200;
    p->Height = 100;
    RecordingCanvas window, printer;
    c.host.window = &window;

    p->Draw(window, 100, pmCopy);
    EXPECT_TRUE(p->ChartVisible);
    EXPECT_FALSE(p->Series()[0].Active);
    EXPECT_TRUE(p->Series()[1].Active);
    ASSERT_EQ(window.polygons.size(), 1u);
    EXPECT_EQ(window.polygons[0].fill, Rgba(0xD9, 0xE4, 0xED));
    // The plot ends at 100 + 200 = 300 and the chart at 284, which leaves a strip 16 wide for the
    // grip. The log below shows 284 as well.
    EXPECT_EQ(window.polygons[0].pts[0], QPoint(284, 100));
    // White top, the edge on the right, three marks, three grip lines.
    EXPECT_EQ(window.strokes.size(), 1u + 1u + 3u + 3u);
    // The last grip line cuts the corner (300, 200) 6 units from it on both sides.
    EXPECT_EQ(window.strokes.back().from, QPoint(294, 200));
    EXPECT_EQ(window.strokes.back().to, QPoint(300, 194));

    p->Draw(printer, 100, pmCopy);
    p->SetHidden(true);
    p->Draw(window, 100, pmNotXor);
    EXPECT_FALSE(p->ChartVisible);
    EXPECT_EQ(window.polylines.back().front(), QPoint(100, 100));
    // The printer draw gives a render and leaves the window chart alone; the hidden plot then
    // takes its chart off the window and draws a frame.
    EXPECT_EQ(c.host.log, (std::vector<std::string>{"show 284", "render 284", "hide"}));
    p->Draw(window, 100, pmCopy);
    EXPECT_FALSE(p->ChartEnabled);
    EXPECT_FALSE(p->Series()[1].Active);

    c.view.ShowPictures = false;
    c.host.log.clear();
    p->Draw(window, 100, pmCopy);
    EXPECT_TRUE(c.host.log.empty());
}

TEST(Unknown, KeepsItsBytesInAGroupAndIsNeverSeen)
{
    TestCircuit c;
    ASSERT_EQ(loadStream(gold("unknown.bin"), c.list), "");
    auto* g = new TRorazodGroup(&c.list);
    c.list.AddObject(g);
    std::unique_ptr<TRorazodObject> unknown(c.list.ExtractObject(c.list.GetItem(1)));
    const QByteArray before = record(*unknown);
    // The object came from the circuit list, so its owner has to be set to the member list before
    // it goes in there.
    unknown->OwnerList = &g->Members;
    // Taken before the move, which leaves the unique_ptr null.
    TRorazodObject* u = unknown.get();
    g->Members.AddObject(std::move(unknown));

    TestCircuit again;
    ASSERT_EQ(loadStream(saveStream(c.list), again.list), "");
    // The group was added last, so it is the last object after loading too.
    auto* g2 = dynamic_cast<TRorazodGroup*>(again.list.GetItem(again.list.Count() - 1));
    ASSERT_NE(g2, nullptr);
    ASSERT_EQ(g2->MemberCount(), 1);
    EXPECT_EQ(record(*g2->GetMember(0)), before);
    EXPECT_EQ(g2->GetMember(0)->TypeCode, 36);

    RecordingCanvas canvas;
    int part = -1, index = -1;
    u->Draw(canvas, 100, pmCopy);
    EXPECT_TRUE(canvas.strokes.empty() && canvas.texts.empty() && canvas.polylines.empty());
    EXPECT_EQ(u->GetBounds(), Rect{});
    // Even the origin, where its empty bounds lie, is a miss.
    EXPECT_EQ(u->HitTest(canvas, {0, 0}, part, 5), TRorazodObject::htMiss);
    EXPECT_FALSE(u->HitLabel(canvas, u->CapPos, index));
    // An unknown object is not the same even as its own copy.
    EXPECT_FALSE(u->SameAs(*u->Clone()));
    const QPoint cap = u->CapPos;
    u->MoveLabel({5, 5}, 0, false);
    EXPECT_EQ(u->CapPos, cap);

    // In XML an unknown element, which the reader skips.
    EXPECT_EQ(xmlUnknownsAndReadBack(g->Members), (std::pair<qsizetype, int>{1, 0}));
}

}  // namespace plot_test
