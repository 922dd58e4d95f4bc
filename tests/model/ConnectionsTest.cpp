/*
 * Checks how a TRorazodConn draws, picks its colour, moves, answers hit tests and clones. Where a
 * circuit is needed, addConn puts a wire into the fixture's list and the test then sets fields
 * through the returned pointer. Drawing is judged through RecordingCanvas, which keeps pen
 * colours, widths and dots in call order, so front() is the first one the wire set.
 */
#include "CircuitFixture.h"

#include "model/Connections.h"

#include <gtest/gtest.h>

#include <vector>

namespace connections_test {

using namespace rz;

namespace {

// Records what a connection draws.
class RecordingCanvas : public ObjectCanvas {
public:
    std::vector<int> widths;
    std::vector<Rgba> pens;
    std::vector<std::pair<QPoint, int>> dots;
    int lines = 0;
    double zoom = 1;

    void PenColor(Rgba c) override { pens.push_back(c); }
    void BackColor(Rgba) override {}
    void PenWidth(int w) override { widths.push_back(w); }
    void SetPenStyle(PenStyle) override {}
    void SetBrushStyle(BrushStyle) override {}
    void SetPenMode(int) override {}
    int GetPenMode() const override { return pmCopy; }
    double ZoomFactor() const override { return zoom; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override { ++lines; }
    void DrawPolyLine(std::span<const QPoint>) override {}
    void DrawPolygonScale(std::span<const QPoint>, int) override {}
    void DrawArrow(std::span<const QPoint, 2>, std::span<const uint8_t, 2>, std::span<const int, 2>) override {}
    Rgba Background() const override { return {255, 255, 255}; }
    void DrawEllipse(const Rect&, double) override {}
    void PaintNodeDot(QPoint p, int size) override { dots.emplace_back(p, size); }
    void SetFont(const FontSpec&) override {}
    FontSpec Font() const override { return {}; }
    void TextAlign(HAlign, VAlign) override {}
    void DrawText(int, int, const QString&) override {}
    void DrawRotatedText(QPoint, const QString&, int) override {}
    void XORText(QPoint, const QString&, int) override {}
    // Fixed metrics, 6 units a character and 10 high with p at the bottom left, keep label tests
    // independent of fonts: "L1" is 12 wide.
    Rect TextRect(QPoint p, const QString& txt, int) override
    {
        return {p.x(), p.y() - 10, p.x() + 6 * int(txt.size()), p.y()};
    }
};

TRorazodConn* addConn(test::TestCircuit& c, QPoint a, QPoint b)
{
    auto* w = new TRorazodConn(&c.list);
    w->End1 = a;
    w->End2 = b;
    c.list.AddObject(w);
    return w;
}

} // namespace

TEST(Connections, PenWidthFollowsPhasesUpToThree)
{
    test::TestCircuit c;
    TRorazodConn* w = addConn(c, {0, 0}, {100, 0});
    // Width is the phase count, capped at 3, times the zoom: 5 phases at zoom 2 give 3 x 2 = 6,
    // and 1 phase at 2.5 gives 2. The first entry names std::tuple; the braced ones after it take
    // their type from it.
    for (auto [phases, zoom, width] : {std::tuple{1, 1.0, 1}, {3, 1.0, 3}, {5, 1.0, 3}, {5, 2.0, 6}, {1, 2.5, 2}}) {
        RecordingCanvas g;
        g.zoom = zoom;
        w->NumPhases = uint8_t(phases);
        w->Draw(g, 100, pmCopy);
        ASSERT_FALSE(g.widths.empty());
        EXPECT_EQ(g.widths.front(), width) << phases << " phases at zoom " << zoom;
        EXPECT_EQ(g.lines, 1);
    }
}

TEST(Connections, VoltageBandsChooseTheColour)
{
    TPSColors bands{};
    SetDefaultVoltageBands(bands);
    // Colours 10 to 15 land in the low byte, which is red, so the red value returned tells which
    // band was picked.
    for (int i = 0; i < 6; ++i)
        bands[size_t(i)].Color = uint32_t(10 + i);
    TRorazodConn w(nullptr);
    w.Color = 0x0000FF;
    EXPECT_EQ(w.WireColor(bands), Rgba(255, 0, 0));  // no voltage: own colour
    // A lower limit belongs to its own band: 150 picks band 2 (red 12), while 149.9 still falls in
    // band 1 (red 11).
    w.kV = 150;
    EXPECT_EQ(w.WireColor(bands), Rgba(12, 0, 0));
    w.kV = 149.9f;
    EXPECT_EQ(w.WireColor(bands), Rgba(11, 0, 0));
    w.kV = 1000;
    EXPECT_EQ(w.WireColor(bands), Rgba(15, 0, 0));
}

TEST(Connections, EndDotsFollowNodeSizeUnlessForced)
{
    test::TestCircuit c;
    TRorazodConn* w = addConn(c, {0, 0}, {100, 0});
    // End2Dot forces a dot of size 5 even at node size 0, where End1 gets none. At node size 100
    // both ends are dotted.
    w->End2Dot = true;
    RecordingCanvas g;
    w->Draw(g, 0, pmCopy);
    ASSERT_EQ(g.dots.size(), 1u);
    EXPECT_EQ(g.dots[0].first, QPoint(100, 0));
    EXPECT_EQ(g.dots[0].second, 5);
    RecordingCanvas h;
    w->Draw(h, 100, pmCopy);
    EXPECT_EQ(h.dots.size(), 2u);
    // Hidden wires are drawn silver and without dots.
    w->SetHidden(true);
    RecordingCanvas k;
    w->Draw(k, 100, pmCopy);
    EXPECT_TRUE(k.dots.empty());
    EXPECT_EQ(k.pens.front(), Rgba(192, 192, 192));
}

TEST(Connections, MovingASelectedWireMovesOnlyItsCaughtEnds)
{
    test::TestCircuit c;
    TRorazodConn* w = addConn(c, {0, 0}, {100, 0});
    w->Selected = true;
    w->End2Selected = true;
    w->MoveBy({10, 7}, false);
    EXPECT_EQ(w->End1, QPoint(0, 0));
    EXPECT_EQ(w->End2, QPoint(110, 7));
    // A zero move with the second argument true still snaps the caught end to the grid: y goes
    // from 7 to 10.
    w->MoveBy({0, 0}, true);
    EXPECT_EQ(w->End2, QPoint(110, 10));
    w->SetSelected(false);
    w->MoveBy({5, 5}, false);
    EXPECT_EQ(w->End1, QPoint(5, 5));
    EXPECT_EQ(w->End2, QPoint(115, 15));
    // Part 1 is End1, which goes from (5,5) to (15,15); part 3 must leave it alone.
    w->MoveHandle({20, 20}, {10, 10}, 1);
    EXPECT_EQ(w->End1, QPoint(15, 15));
    w->MoveHandle({20, 20}, {10, 10}, 3);
    EXPECT_EQ(w->End1, QPoint(15, 15));
}

TEST(Connections, HitTestAndBounds)
{
    test::TestCircuit c;
    TRorazodConn* w = addConn(c, {0, 0}, {100, 0});
    RecordingCanvas g;
    int part = -1;
    EXPECT_EQ(w->HitTest(g, {50, 2}, part, 3), TRorazodObject::htObject);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(w->HitTest(g, {50, 9}, part, 3), TRorazodObject::htMiss);
    EXPECT_EQ(w->HitTest(g, {99, 1}, part, 3), TRorazodObject::htObject);
    EXPECT_EQ(part, 2);
    // Selecting the wire turns the same point near End2 from htObject into htSpecial.
    w->SetSelected(true);
    EXPECT_EQ(w->HitTest(g, {99, 1}, part, 3), TRorazodObject::htSpecial);
    // Bounds reach 5 beyond the ends. With End2 alone caught they shrink to the square round that
    // end.
    EXPECT_EQ(w->GetBounds(), (Rect{-5, -5, 105, 5}));
    w->SetSelected(false);
    w->End2Selected = true;
    EXPECT_EQ(w->GetBounds(), (Rect{95, -5, 105, 5}));
    EXPECT_EQ(w->GetHandleRect(2), (Rect{100, 0, 106, 6}));
    EXPECT_EQ(w->GetPosition(), QPoint(50, 0));
    int index = -1;
    w->Caption = "L1";
    // A caption can't be hit until ShowLabel is on as well.
    EXPECT_FALSE(w->HitLabel(g, {52, -5}, index));
    w->ShowLabel = true;
    EXPECT_TRUE(w->HitLabel(g, {52, -5}, index));
    EXPECT_EQ(index, 0);
}

TEST(Connections, CloneCopiesEveryField)
{
    test::TestCircuit c;
    TRorazodConn* w = addConn(c, {10, 20}, {30, 40});
    w->NumPhases = 3;
    w->PhaseOffs = 2;
    w->Color = 0x123456;
    w->ShowLabel = true;
    w->End1Dot = true;
    w->kV = 22;
    auto copy = w->Clone();
    EXPECT_TRUE(copy->SameAs(*w));
    // SameAs has to notice a change in kV alone, or the check before this would prove little.
    static_cast<TRorazodConn*>(copy.get())->kV = 23;
    EXPECT_FALSE(copy->SameAs(*w));
}

}  // namespace connections_test
