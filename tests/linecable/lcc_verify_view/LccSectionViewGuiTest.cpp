// The cross-section view's drawing without its window: the world mapping and
// zoom against their closed forms, the extents of each system type, the
// grounding and numbering of cable conductors, and renders sampled where the
// conductors must be.
#include "linecable/dialogs/LccSectionView.h"
#include "tests/linecable/lcc_verify_view/LccViewFixture.h"

#include <QPainter>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

namespace lcc_section_view_gui_test {

namespace {

using namespace rz;
using namespace lcc_view_fixture;

// A view of 800 x 600 pixels at 1000 pixels per metre centred on (cx, cy).
void Pin(TLccSectionView& v, double cx, double cy)
{
    v.Width = 800;
    v.Height = 600;
    v.Scale = 1000;
    v.Xoff = cx - 0.4;
    v.Yoff = cy + 0.3;
}

QRgb At(const QImage& img, const TLccSectionView& v, double x, double y)
{
    const QPoint p = v.WorldToPixel(x, y);
    return img.pixel(p);
}

TEST(LccSectionView, MappingAndMouse)
{
    TLCCData d(nullptr);
    TLccSectionView v(d);
    v.Scale = 2;
    v.Xoff = -10;
    v.Yoff = 5;
    EXPECT_EQ(v.WorldToPixel(0, 0), QPoint(20, 10));
    EXPECT_EQ(v.WorldToPixel(-10, 5), QPoint(0, 0));
    EXPECT_EQ(v.WorldToPixel(-9.3, 4.2), QPoint(1, 2)); // rounded: 1.4, 1.6
    // Far points are clamped to the drawable range; NaN too.
    EXPECT_EQ(v.WorldToPixel(1e12, -1e12), QPoint(65536, 65536));
    EXPECT_EQ(v.WorldToPixel(-1e12, 1e12), QPoint(-65536, -65536));
    EXPECT_EQ(v.WorldToPixel(std::nan(""), 5), QPoint(-65536, 0));
    v.MouseAt(20, 10);
    EXPECT_DOUBLE_EQ(v.xr, 0);
    EXPECT_DOUBLE_EQ(v.yr, 0);
    v.MouseAt(7, 3);
    EXPECT_DOUBLE_EQ(v.xr, 3.5 - 10);
    EXPECT_DOUBLE_EQ(v.yr, 5 - 1.5);
}

TEST(LccSectionView, CoordinateText)
{
    const std::pair<double, const char*> cases[] = {
        {1.5, "    1.5000"},  {-2.25, "   -2.2500"}, {0.0, "    0.0000"},        {-0.0, "    0.0000"},
        {-0.00004, "    0.0000"}, {-0.00005, "   -0.0001"}, {123456.789, "123456.7890"},
    };
    for (const auto& [x, text] : cases)
        EXPECT_EQ(TLccSectionView::CoordinateText(x).toStdString(), text) << x;
}

TEST(LccSectionView, ZoomFitOverheadLine)
{
    TLCCData d(nullptr);
    d.LineCablePipe = 1;
    d.Lines = {Row(1, -5, 16, 10, 2), Row(2, 5, 22, 16, 2)}; // heights 12 and 18
    TLccSectionView v(d);
    v.Width = 400;
    v.Height = 300;
    v.Reset();
    EXPECT_DOUBLE_EQ(v.XXmin, -5);
    EXPECT_DOUBLE_EQ(v.XXmax, 5);
    // The extents reach down to the ground the towers stand on.
    EXPECT_DOUBLE_EQ(v.YYmin, 0);
    EXPECT_DOUBLE_EQ(v.YYmax, 18);
    v.ZoomFit(5, 10);
    const float scale = float(std::min(0.5 * 301 / 19, 0.5 * 401 / 11));
    EXPECT_FLOAT_EQ(v.Scale, scale);
    EXPECT_DOUBLE_EQ(v.Xoff, 0 - 200 / double(scale));
    EXPECT_DOUBLE_EQ(v.Yoff, 9 + 150 / double(scale));
    // The centre of the extents lands on the centre pixel.
    EXPECT_EQ(v.WorldToPixel(0, 9), QPoint(200, 150));
    // The track bar at its top: the height still limits.
    v.ZoomFit(10, 10);
    EXPECT_FLOAT_EQ(v.Scale, float(301.0 / 19));
    // At that scale a conductor of 2 cm is a dot of 3 pixels' radius, and the
    // ground line lies inside the view.
    const QImage img = v.RenderImage();
    const QPoint c = v.WorldToPixel(-5, 12);
    EXPECT_TRUE(SameColour(img.pixel(c + QPoint(2, 0)), Qt::black));
    const int groundRow = v.WorldToPixel(0, 0).y();
    ASSERT_TRUE(groundRow >= 0 && groundRow < img.height());
    EXPECT_TRUE(SameColour(img.pixel(img.width() / 2, groundRow), Qt::black));
    EXPECT_EQ(v.AxisCaption(false), QStringLiteral("X [m]"));
    d.MetricUnit = false;
    EXPECT_EQ(v.AxisCaption(false), QStringLiteral("X [feet]"));
    EXPECT_EQ(v.AxisCaption(true), QStringLiteral("Y [feet]"));
}

TEST(LccSectionView, ExtentsOfCablesPipeAndEmpty)
{
    TLCCData d(nullptr);
    // Buried at 1.0 and 1.5: zoom fit reaches from -1.0 (the shallower) to
    // the surface, as the extents are turned round.
    MakeCables(d, {{-0.5, 1.0}, {0.5, 1.5}}, 1, 2);
    d.InAirGrnd = -1;
    TLccSectionView v(d);
    v.Reset();
    EXPECT_DOUBLE_EQ(v.YYmin, -1.0);
    EXPECT_DOUBLE_EQ(v.YYmax, 0);
    EXPECT_DOUBLE_EQ(v.XXmin, -0.5);
    EXPECT_DOUBLE_EQ(v.XXmax, 0.5);
    EXPECT_EQ(v.AxisCaption(true), QStringLiteral("Y [m]"));
    d.MetricUnit = false; // cables are always metric
    EXPECT_EQ(v.AxisCaption(true), QStringLiteral("Y [m]"));
    // In air or on the surface the extents start at the ground.
    d.InAirGrnd = 1;
    v.Reset();
    EXPECT_DOUBLE_EQ(v.YYmin, 0);
    EXPECT_DOUBLE_EQ(v.YYmax, 1.5);
    // A pipe: its centre only.
    MakeCables(d, {{90, 0.1}}, 1, 1, true);
    d.Pipe.Depth = Num(2);
    d.InAirGrnd = -1;
    v.Reset();
    EXPECT_DOUBLE_EQ(v.XXmin, 0);
    EXPECT_DOUBLE_EQ(v.XXmax, 0);
    EXPECT_DOUBLE_EQ(v.YYmin, -2);
    EXPECT_DOUBLE_EQ(v.YYmax, 0);
    EXPECT_FALSE(v.RefLineAllowed());
    // Nothing to draw: the initial extents stay.
    TLCCData empty(nullptr);
    empty.LineCablePipe = 1;
    TLccSectionView e(empty);
    e.Width = 400;
    e.Height = 300;
    e.Reset();
    EXPECT_DOUBLE_EQ(e.XXmax, -1000000);
    EXPECT_DOUBLE_EQ(e.YYmin, 1000000);
    EXPECT_TRUE(e.RefLineAllowed());
    e.ZoomFit(5, 10);
    EXPECT_FLOAT_EQ(e.Scale, float(std::min(0.5 * 301 / 1999999, 0.5 * 401 / 1999999)));
    // The ground line still shows across the picture.
    const QImage img = e.RenderImage();
    const int groundRow = e.WorldToPixel(0, 0).y();
    ASSERT_GE(groundRow, 0);
    ASSERT_LT(groundRow, 300);
    for (int x : {0, 200, 399})
        EXPECT_TRUE(SameColour(img.pixel(x, groundRow), Qt::black)) << x;
}

TEST(LccSectionView, ZoomClampsAndCentres)
{
    TLCCData d(nullptr);
    d.LineCablePipe = 1;
    d.Lines = {Row(1, -5, 16, 10, 2), Row(2, 5, 22, 16, 2)};
    TLccSectionView v(d);
    v.Width = 400;
    v.Height = 300;
    v.Reset();
    v.ZoomFit(5, 10);
    // A click centres the clicked point.
    v.ZoomAt(100, 50, true);
    const double x = v.xr, y = v.yr;
    EXPECT_EQ(v.WorldToPixel(x, y), QPoint(200, 150));
    for (int i = 0; i < 20; ++i)
        v.ZoomAt(200, 150, true);
    EXPECT_EQ(v.Scale, 16384.0f);
    for (int i = 0; i < 40; ++i)
        v.ZoomAt(200, 150, false);
    EXPECT_EQ(v.Scale, 0.000244140625f);
    v.ZoomAt(200, 150, true);
    EXPECT_EQ(v.Scale, 0.00048828125f);
}

TEST(LccSectionView, FourConductorBundle)
{
    // NB 4 at 40 cm and 45 degrees: sub-conductors on a circle of 0.4/sqrt(2)
    // m, the first at 45 degrees, i.e. at (+-0.2, 10 +- 0.2).
    for (const bool metric : {true, false}) {
        TLCCData d(nullptr);
        d.LineCablePipe = 1;
        d.AutoBundle = true;
        d.MetricUnit = metric;
        const double unit = metric ? 100 : 12; // cm or inch per length unit
        TLine l = Row(1, 0, 10, 10, 0.02 * unit);
        l.NB = 4;
        l.Separ = Num(0.4 * unit);
        l.Alpha = Num(45);
        d.Lines = {l};
        TLccSectionView v(d);
        v.Reset();
        Pin(v, 0, 10);
        const QImage img = v.RenderImage();
        for (const auto& [sx, sy] : std::vector<std::pair<double, double>>{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
            const double cx = 0.2 * sx, cy = 10 + 0.2 * sy;
            EXPECT_TRUE(SameColour(At(img, v, cx, cy), Qt::black)) << cx << " " << cy;
            EXPECT_TRUE(SameColour(At(img, v, cx + 0.015, cy), Qt::black));
            EXPECT_TRUE(SameColour(At(img, v, cx + 0.025, cy), Qt::white));
        }
        // Nothing on the axes of the bundle's circle, nor at its centre.
        const double r = 0.4 / std::sqrt(2.0);
        EXPECT_TRUE(SameColour(At(img, v, r, 10), Qt::white));
        EXPECT_TRUE(SameColour(At(img, v, 0, 10 + r), Qt::white));
        EXPECT_TRUE(SameColour(At(img, v, 0, 10), Qt::white));
        // Without auto bundling one conductor at the centre.
        d.AutoBundle = false;
        const QImage one = v.RenderImage();
        EXPECT_TRUE(SameColour(At(one, v, 0, 10), Qt::black));
        EXPECT_TRUE(SameColour(At(one, v, 0.2, 10.2), Qt::white));
    }
}

// Grounding and numbering of cable conductors: (cable, kind) ->
// grounded, number.
struct NumberCase {
    const char* name;
    std::vector<int> conductors; // per cable
    bool cableConstant;
    int32_t phases;
    std::vector<std::pair<int, int>> groundedFlags; // (cable, kind) flagged
    std::vector<std::tuple<int, int, bool, int>> expect;
};

TEST(LccSectionView, ConductorNumberAndGrounding)
{
    const NumberCase cases[] = {
        {"two cores, two phases", {1, 1}, false, 2, {}, {{1, 1, false, 1}, {2, 1, false, 2}}},
        {"third core beyond the phases", {1, 1, 1}, false, 2, {}, {{1, 1, false, 1}, {2, 1, false, 2}, {3, 1, true, 0}}},
        {"four phases, three sheathed cables",
         {2, 2, 2},
         false,
         4,
         {},
         {{1, 1, false, 1}, {3, 1, false, 3}, {1, 2, false, 4}, {2, 2, true, 0}, {3, 2, true, 0}}},
        {"sorted by conductor count",
         {1, 2},
         false,
         3,
         {},
         {{2, 1, false, 1}, {1, 1, false, 2}, {2, 2, false, 3}}},
        {"armour after all sheaths",
         {1, 3},
         false,
         4,
         {},
         {{2, 1, false, 1}, {1, 1, false, 2}, {2, 2, false, 3}, {2, 3, false, 4}}},
        {"flags with cable constants",
         {2, 2},
         true,
         1,
         {{1, 2}},
         {{1, 1, false, 1}, {2, 1, false, 2}, {1, 2, true, 0}, {2, 2, false, 3}}},
        {"grounded core skipped",
         {1, 1, 1},
         true,
         1,
         {{1, 1}},
         {{1, 1, true, 0}, {2, 1, false, 1}, {3, 1, false, 2}}},
    };
    for (const NumberCase& c : cases) {
        TLCCData d(nullptr);
        d.LineCablePipe = 2;
        d.CableConstant = c.cableConstant;
        d.NumPhases = c.phases;
        for (int n : c.conductors)
            d.Cables.push_back(Cable(0, 1, n));
        for (const auto& [k, a] : c.groundedFlags)
            d.Cable(k)->Conductor(a)->Grounded = true;
        TLccSectionView v(d);
        for (const auto& [k, a, grounded, number] : c.expect) {
            EXPECT_EQ(v.IsGrounded(k, a), grounded) << c.name << " cable " << k << " kind " << a;
            EXPECT_EQ(v.ConductorNumber(k, a), number) << c.name << " cable " << k << " kind " << a;
            EXPECT_EQ(v.ConductorColour(k, a), grounded ? v.ButtonFace : QColor(Qt::black)) << c.name;
        }
    }
    // The data page's numbering in list order.
    TLCCData d(nullptr);
    for (int n : {2, 1, 3})
        d.Cables.push_back(Cable(0, 1, n));
    EXPECT_EQ(LccListConductorNumber(d, 2, 1), 2);
    EXPECT_EQ(LccListConductorNumber(d, 1, 2), 4);
    EXPECT_EQ(LccListConductorNumber(d, 3, 2), 5);
    EXPECT_EQ(LccListConductorNumber(d, 3, 3), 6);
    EXPECT_EQ(LccListConductorNumber(d, 2, 2), 0); // no sheath
    EXPECT_EQ(LccListConductorNumber(d, 4, 1), 0); // no cable
}

TEST(LccSectionView, PipeGroundingAndNumber)
{
    struct PipeCase {
        bool cableConstant;
        uint8_t system;
        bool flag;
        int32_t phases;
        bool grounded;
        int number;
    };
    const PipeCase cases[] = {
        {false, 3, false, 3, false, 3}, // two cores: the pipe is conductor 3
        {false, 3, false, 2, true, 0},  // no phase left for it
        {false, 3, true, 3, false, 3},  // the flag counts only with cable constants
        {true, 3, true, 3, true, 0},
        {true, 3, false, 3, false, 3},
        {true, 2, true, 3, false, 3}, // no pipe in a single-core system
    };
    for (const PipeCase& c : cases) {
        TLCCData d(nullptr);
        MakeCables(d, {{0, 0.1}, {180, 0.1}}, 1, c.phases, true);
        d.LineCablePipe = c.system;
        d.CableConstant = c.cableConstant;
        d.Pipe.Grounded = c.flag;
        TLccSectionView v(d);
        EXPECT_EQ(v.IsGrounded(0, lckPipe), c.grounded) << c.cableConstant << int(c.system) << c.flag << c.phases;
        EXPECT_EQ(v.ConductorNumber(0, lckPipe), c.number) << c.cableConstant << int(c.system) << c.flag << c.phases;
    }
}

TEST(LccSectionView, CableRenders)
{
    // Three cores in two phases, buried 1 m: the third core in button face.
    TLCCData d(nullptr);
    MakeCables(d, {{-0.2, 1.0}, {0, 1.0}, {0.2, 1.0}}, 1, 2);
    d.InAirGrnd = -1;
    TLccSectionView v(d);
    v.ButtonFace = QColor(200, 201, 202);
    v.Reset();
    Pin(v, 0, -0.9);
    QImage img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, -0.2 + 0.01, -1.0), Qt::black));
    EXPECT_TRUE(SameColour(At(img, v, 0 + 0.01, -1.0), Qt::black));
    EXPECT_TRUE(SameColour(At(img, v, 0.2 + 0.01, -1.0), v.ButtonFace));
    // Below the ground line, which is drawn at y = 0.
    Pin(v, 0, -0.2);
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, 0.3, 0), Qt::black));
    EXPECT_TRUE(SameColour(At(img, v, 0.3, -0.4), Qt::white));
    Pin(v, 0, -0.9);
    // With two phases more the third core is black too; the sheath of a
    // sheathed cable follows its own number.
    d.NumPhases = 4;
    d.Cable(1)->NumCond = 2;
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, 0.2 + 0.01, -1.0), Qt::black));
    EXPECT_TRUE(SameColour(At(img, v, -0.2 + 0.0325, -1.0), Qt::black)); // sheath: conductor 4
    d.NumPhases = 3;
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, -0.2 + 0.0325, -1.0), v.ButtonFace));
    // On the surface all cables lie on the ground line.
    d.InAirGrnd = 0;
    Pin(v, 0, 0);
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, 0.01, 0.005), Qt::black));
    EXPECT_TRUE(SameColour(At(img, v, 0.01, -1.0 + 0.9), Qt::white)); // nothing 0.1 below

    // Numbers are red and only drawn with numbering on.
    auto reds = [](const QImage& i) {
        int n = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                n += QColor(i.pixel(x, y)).red() > 200 && QColor(i.pixel(x, y)).green() < 80;
        return n;
    };
    EXPECT_EQ(reds(v.RenderImage()), 0);
    v.Numbering = true;
    EXPECT_GT(reds(v.RenderImage()), 10);
}

TEST(LccSectionView, PipeRenders)
{
    TLCCData d(nullptr);
    MakeCables(d, {{90, 0.1}}, 1, 2, true);
    d.InAirGrnd = -1;
    d.Pipe.Depth = Num(1);
    d.Pipe.RP1 = Num(0.2);
    d.Pipe.RP2 = Num(0.22);
    d.Pipe.RP3 = Num(0.25);
    d.Pipe.Infinite = true;
    TLccSectionView v(d);
    v.ButtonFace = QColor(200, 201, 202);
    v.bkColor = QColor(10, 200, 10);
    v.Reset();
    Pin(v, 0, -1);
    QImage img = v.RenderImage();
    // The pipe wall: red when infinitely thick, black otherwise, button face
    // when grounded (one core, one phase: the pipe has no phase left).
    EXPECT_TRUE(SameColour(At(img, v, 0.21, -1), Qt::red));
    EXPECT_TRUE(SameColour(At(img, v, -0.21, -1), Qt::red));
    // The cable 0.1 above the pipe centre (angle 90), its core black.
    EXPECT_TRUE(SameColour(At(img, v, 0.01, -0.9), Qt::black));
    // The filling in the paint box's colour between the hatch lines.
    int filling = 0;
    for (int i = 0; i < 10; ++i)
        filling += SameColour(At(img, v, -0.15 + 0.003 * i, -1.1), v.bkColor);
    EXPECT_GT(filling, 3);
    d.Pipe.Infinite = false;
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, 0.21, -1), Qt::black));
    d.NumPhases = 1;
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, 0.21, -1), v.ButtonFace));
    // No reference line is drawn for a pipe, even when asked.
    v.RefLine = true;
    d.NumPhases = 2;
    img = v.RenderImage();
    EXPECT_TRUE(SameColour(At(img, v, 0, -0.72), Qt::white));
}

TEST(LccSectionView, ReferenceLine)
{
    TLCCData d(nullptr);
    d.LineCablePipe = 1;
    d.Lines = {Row(1, -0.3, 2, 2, 2)};
    TLccSectionView v(d);
    v.Reset();
    Pin(v, 0, 2);
    EXPECT_TRUE(SameColour(At(v.RenderImage(), v, 0, 2.1), Qt::white));
    v.RefLine = true;
    EXPECT_TRUE(SameColour(At(v.RenderImage(), v, 0, 2.1), Qt::black));
    // It reaches from (YYmin - 4000) / Scale to (YYmax + 4000) / Scale.
    EXPECT_TRUE(SameColour(At(v.RenderImage(), v, 0, 1.8), Qt::black));
}

TEST(LccSectionView, SvgCopyIsWellFormed)
{
    TLCCData d(nullptr);
    MakeCables(d, {{-0.2, 1.0}, {0.2, 1.0}}, 3, 5);
    TLccSectionView v(d);
    v.Numbering = true;
    v.Reset();
    Pin(v, 0, -1);
    const QByteArray svg = v.RenderSvg();
    ASSERT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("View Model"));
    QXmlStreamReader r(svg);
    int elements = 0;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_GT(elements, 10);
}

} // namespace

} // namespace lcc_section_view_gui_test
