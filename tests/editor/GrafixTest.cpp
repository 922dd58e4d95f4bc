#include "editor/Grafix.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace rz;

TEST(Grafix, MappingBetweenVirtualAndLocal)
{
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter p(&img);
    TGrafix g(&p, 200, 100);
    EXPECT_DOUBLE_EQ(g.ZoomFactor(), 1.0);
    g.SetVirtualRect(Rect{-100, -50, 300, 150});  // half size
    EXPECT_DOUBLE_EQ(g.ZoomFactor(), 0.5);
    QPoint q(101, -49);
    g.Vir2LclPt(q);
    // 0.5 * 201 = 100.5 and 0.5 * 1 = 0.5: halves go to the even neighbour.
    EXPECT_EQ(q, QPoint(100, 0));
    g.Lcl2VirPt(q);
    EXPECT_EQ(q, QPoint(100, -50));
    EXPECT_EQ(g.GetLclDist(-30), 15);

    // An empty virtual rectangle passes coordinates through.
    g.SetVirtualRect(Rect{5, 5, 5, 5});
    QPoint r(17, -3);
    g.Vir2LclPt(r);
    EXPECT_EQ(r, QPoint(17, -3));
    g.SetLocalRect(Rect{10, 10, 10, 10});
    EXPECT_FALSE(g.VirtualMode());
    g.Lcl2VirPt(r);
    EXPECT_EQ(r, QPoint(17, -3));
}

TEST(Grafix, SnapAndRotate)
{
    EXPECT_EQ(TGrafix::SnapPt({5, -5}, 10), QPoint(10, 0));
    EXPECT_EQ(TGrafix::SnapPt({14, -16}, 10), QPoint(10, -20));
    EXPECT_EQ(TGrafix::SnapPt({7, 2}, 5), QPoint(5, 0));
    EXPECT_EQ(TGrafix::RotatePoint(QPoint(3, 4), uint16_t(90)), QPoint(4, -3));
    EXPECT_EQ(TGrafix::RotatePoint(QPoint(3, 4), uint16_t(270)), QPoint(-4, 3));
    EXPECT_EQ(TGrafix::Rotate2DPoint({20, 10}, {10, 10}, M_PI / 2), QPoint(10, 0));
    EXPECT_EQ(TGrafix::RotatePoint(QPoint(1, 1), QPoint(2, 1), M_PI, 10), QPoint(0, 10));
    EXPECT_EQ(TGrafix::CenterRect({10, 10}, 5, 4), (Rect{8, 8, 13, 12}));
}

TEST(Grafix, LineAndRectangleHits)
{
    // A vertical segment: the distance is effectively horizontal.
    EXPECT_TRUE(TGrafix::PtOnLine({12, 50}, {10, 0}, {10, 100}, 3));
    EXPECT_FALSE(TGrafix::PtOnLine({13, 50}, {10, 0}, {10, 100}, 3));  // exactly Size is a miss
    EXPECT_FALSE(TGrafix::PtOnLine({10, 110}, {10, 0}, {10, 100}, 3)); // beyond the widened box
    EXPECT_TRUE(TGrafix::PtOnLine({50, 52}, {0, 0}, {100, 100}, 3));   // 1.41 off the diagonal
    EXPECT_FALSE(TGrafix::PtOnLine({50, 55}, {100, 100}, {0, 0}, 3));  // 3.5 off

    const Rect r{0, 0, 10, 10};
    EXPECT_EQ(TGrafix::PtOnRect({9, 5}, r, 1, 1), 1);
    EXPECT_EQ(TGrafix::PtOnRect({5, 9}, r, 1, 1), 1);
    EXPECT_EQ(TGrafix::PtOnRect({0, 5}, r, 1, 1), 1);
    EXPECT_EQ(TGrafix::PtOnRect({5, 5}, r, 1, 1), 2);
    EXPECT_EQ(TGrafix::PtOnRect({10, 5}, r, 1, 1), 0);
    const Rect big{0, 0, 100, 100};
    EXPECT_EQ(TGrafix::PtOnRect({50, 50}, big, 4, 4), 2);
    EXPECT_EQ(TGrafix::PtOnRect({1, 50}, big, 4, 4), 1);
    EXPECT_EQ(TGrafix::PtOnRect({-5, 50}, big, 4, 4), 0);
}

TEST(Grafix, BezierPointsMatchTheBernsteinForm)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-200, 200);
    for (int n = 0; n < 200; ++n) {
        const std::array<QPoint, 4> cp{QPoint(coord(rng), coord(rng)), QPoint(coord(rng), coord(rng)),
                                       QPoint(coord(rng), coord(rng)), QPoint(coord(rng), coord(rng))};
        for (int i = 0; i <= 19; ++i) {
            const double t = i / 19.0, u = 1 - t;
            auto bern = [&](double a, double b, double c, double d) {
                return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
            };
            const double x = bern(cp[0].x(), cp[1].x(), cp[2].x(), cp[3].x());
            const double y = bern(cp[0].y(), cp[1].y(), cp[2].y(), cp[3].y());
            const QPoint got = TGrafix::PointOnCubicBezier(cp, t);
            EXPECT_LE(std::fabs(got.x() - x), 0.5 + 1e-9);
            EXPECT_LE(std::fabs(got.y() - y), 0.5 + 1e-9);
        }
        // The box holds every sampled point (its start values of +-255 lie
        // outside this coordinate range).
        const Rect box = TGrafix::BezierRect(cp);
        for (int i = 0; i <= 19; ++i)
            EXPECT_TRUE(box.Contains(TGrafix::PointOnCubicBezier(cp, i / 19.0)));
        EXPECT_TRUE(box.Contains(cp[0]));
        EXPECT_TRUE(box.Contains(cp[3]));
    }
    // Ends of the segment are exact, and a point near the curve hits it.
    const std::array<QPoint, 4> arc{QPoint(0, 0), QPoint(0, 30), QPoint(30, 30), QPoint(30, 0)};
    EXPECT_EQ(TGrafix::PointOnCubicBezier(arc, 0), QPoint(0, 0));
    EXPECT_EQ(TGrafix::PointOnCubicBezier(arc, 1), QPoint(30, 0));
    EXPECT_EQ(TGrafix::PointOnCubicBezier(arc, 0.5), QPoint(15, 22));  // 22.5 goes to the even neighbour
    EXPECT_TRUE(TGrafix::PtOnBezier({15, 21}, arc, 3));
    EXPECT_FALSE(TGrafix::PtOnBezier({15, 10}, arc, 3));
    EXPECT_FALSE(TGrafix::PtOnBezier({15, 21}, std::span<const QPoint>(arc.data(), 3), 3));
}

namespace {

// Winding number by summing the turning angle, independent of the crossing
// rule the context uses.
int windingByAngles(double px, double py, const std::vector<QPoint>& poly)
{
    double total = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const QPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const double a1 = std::atan2(a.y() - py, a.x() - px);
        const double a2 = std::atan2(b.y() - py, b.x() - px);
        double d = a2 - a1;
        while (d > M_PI)
            d -= 2 * M_PI;
        while (d < -M_PI)
            d += 2 * M_PI;
        total += d;
    }
    return int(std::lround(total / (2 * M_PI)));
}

} // namespace

TEST(Grafix, PointInPolygonUsesTheWindingRule)
{
    // A pentagram: its centre is wound twice, so it lies inside under the
    // winding rule though an even-odd test would leave it out.
    const std::vector<QPoint> star{{100, 0}, {159, 181}, {5, 69}, {195, 69}, {41, 181}};
    EXPECT_TRUE(TGrafix::PtInPoly({100, 100}, star));
    const std::vector<QPoint> blob{{-50, -40}, {80, -60}, {120, 30}, {30, 10}, {40, 90}, {-70, 60}};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-120, 220);
    for (const auto* poly : {&star, &blob})
        for (int n = 0; n < 3000; ++n) {
            const QPoint p(coord(rng), coord(rng));
            const bool expect = windingByAngles(p.x() + 0.5, p.y() + 0.5, *poly) != 0;
            EXPECT_EQ(TGrafix::PtInPoly(p, *poly), expect) << p.x() << "," << p.y();
        }
    EXPECT_FALSE(TGrafix::PtInPoly({0, 0}, std::vector<QPoint>{{0, 0}, {10, 10}}));
}

TEST(Grafix, RectangleInPolygonAndPolygonEdges)
{
    const std::vector<QPoint> tri{{0, 0}, {100, 0}, {0, 100}};
    EXPECT_TRUE(TGrafix::RectInPoly(Rect{10, 10, 20, 20}, tri));
    EXPECT_TRUE(TGrafix::RectInPoly(Rect{-10, -10, 5, 5}, tri));      // overlaps a corner
    EXPECT_TRUE(TGrafix::RectInPoly(Rect{-50, -50, 200, 200}, tri));  // holds the whole polygon
    EXPECT_FALSE(TGrafix::RectInPoly(Rect{60, 60, 90, 90}, tri));     // beyond the long edge
    EXPECT_FALSE(TGrafix::RectInPoly(Rect{-30, 10, -5, 20}, tri));
    EXPECT_EQ(TGrafix::PtOnPolygon({50, 1}, tri, 3), 1);
    EXPECT_EQ(TGrafix::PtOnPolygon({50, 50}, tri, 3), 1);  // the closing edge counts
    EXPECT_EQ(TGrafix::PtOnPolygon({20, 20}, tri, 3), 2);
    EXPECT_EQ(TGrafix::PtOnPolygon({80, 80}, tri, 3), 0);
}

TEST(Grafix, EllipseOutlineAndInside)
{
    const Rect r{0, 0, 100, 60};
    const auto pts = TGrafix::EllipseToBezier(r, 0);
    EXPECT_EQ(pts[0], QPoint(0, 29));
    EXPECT_EQ(pts[1], QPoint(0, 29 - 39));
    EXPECT_EQ(pts[3], QPoint(99, 29));
    EXPECT_EQ(pts[6], pts[0]);
    EXPECT_EQ(TGrafix::PtOnEllipse({50, 30}, r, 0, 3), 2);
    EXPECT_EQ(TGrafix::PtOnEllipse({1, 29}, r, 0, 3), 1);
    EXPECT_EQ(TGrafix::PtOnEllipse({2, 2}, r, 0, 3), 0);
    // Turned a quarter, the long axis stands upright.
    EXPECT_EQ(TGrafix::PtOnEllipse({50, -10}, r, 90, 3), 2);
    EXPECT_EQ(TGrafix::PtOnEllipse({5, 30}, r, 90, 3), 0);
}

TEST(Grafix, RubberBandDrawnTwiceRestoresTheCanvas)
{
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(QColor(200, 180, 40));
    {
        QPainter p(&img);
        p.fillRect(10, 10, 50, 30, QColor(20, 90, 220));
    }
    const QImage before = img.copy();
    QPainter p(&img);
    TGrafix g(&p, 120, 80);
    g.SetVirtualRect(Rect{0, 0, 240, 160});
    g.SetPenMode(pmNotXor);
    g.PenColor(Qt::black);
    const std::array<QPoint, 4> pts{QPoint(10, 10), QPoint(200, 30), QPoint(100, 150), QPoint(10, 10)};
    g.DrawPolyLine(pts);
    p.end();
    EXPECT_NE(img, before);
    p.begin(&img);
    g.SetPenMode(pmNotXor);
    g.PenColor(Qt::black);
    g.DrawPolyLine(pts);
    p.end();
    EXPECT_EQ(img, before);
}
