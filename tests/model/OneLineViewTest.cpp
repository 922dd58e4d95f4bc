/*
 * Exercises the line and bus symbols of a drawing without a window. A helper puts an object into
 * the circuit's list, the test changes its fields or numbered data slots, and Draw goes to a
 * RecordingCanvas whose strokes, polygons, arrows and texts are compared with positions worked out
 * by hand. Slots count from 1, and the helpers set the slot count before any value. The bus is
 * also cloned, and written to XML and read back.
 */
#include "ComponentFixture.h"

#include "model/ProjectHeader.h"
#include "model/Connections.h"
#include "model/ObjectXml.h"
#include "model/components/Bus3.h"
#include "model/components/Line3.h"

#include <memory>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace one_line_view_test {

using namespace rz;

namespace {

// There are 31 slots because the breaker test writes slot 31. The end points come last, and the
// line derives its position from them.
TRorazodLine3* addLine(test::TestCircuit& c, QPoint a, QPoint b)
{
    auto* l = new TRorazodLine3(&c.list);
    c.list.AddObject(l);
    l->Kind = 55;
    l->SetNodeCount(2);
    l->SetDataCount(31);
    for (int d : {10, 14})
        l->SetDataValue(d, 1);  // no breakers unless a test asks
    l->SetEndPoint(1, a);
    l->SetEndPoint(2, b);
    return l;
}

// Every node starts enabled, so one found disabled after Draw was switched off by the drawing.
// Slot 1 takes n, the number of connection points.
TRorazodBus3* addBus(test::TestCircuit& c, int nodes, double n)
{
    auto* b = new TRorazodBus3(&c.list);
    c.list.AddObject(b);
    b->Kind = 54;
    b->SetNodeCount(nodes);
    for (int i = 1; i <= nodes; ++i)
        b->GetNode(i)->Enabled = true;
    b->SetDataCount(4);
    b->SetDataValue(1, n);
    b->Pos = {100, 100};
    return b;
}

} // namespace

TEST(Line3, EndsMoveAndThePositionStaysAtTheirMidpoint)
{
    test::TestCircuit c;
    // The midpoint of 0 and -3 is -1.5 and comes out as -1: the fraction is dropped towards zero.
    TRorazodLine3* l = addLine(c, {0, 0}, {-3, 0});
    EXPECT_EQ(l->Pos, QPoint(-1, 0));
    EXPECT_EQ(l->GetEndPoint(3), QPoint());

    l->SetEndPoint(2, {100, 50});
    l->SetSelected(true);
    // Clearing this flag after SetSelected holds end 1 still while end 2 moves by (10, 20), and
    // Pos follows to (110 / 2, 70 / 2). Once the line is unselected, MoveBy shifts both ends.
    l->End1Selected = false;
    l->MoveBy({10, 20}, false);
    EXPECT_EQ(l->GetEndPoint(1), QPoint(0, 0));
    EXPECT_EQ(l->GetEndPoint(2), QPoint(110, 70));
    EXPECT_EQ(l->Pos, QPoint(55, 35));
    l->SetSelected(false);
    l->MoveBy({1, 1}, false);
    EXPECT_EQ(l->GetEndPoint(1), QPoint(1, 1));
    EXPECT_EQ(l->GetEndPoint(2), QPoint(111, 71));

    // Halves go to the even multiple, with no offset added.
    l->SetEndPoint(1, {15, 25});
    l->SetEndPoint(2, {-15, 104});
    // On the grid of 10, both 15 and 25 go to 20, whereas SnapPointToGrid takes 25 to 30. Pos is
    // the midpoint of the snapped ends.
    l->SnapToGrid();
    EXPECT_EQ(l->GetEndPoint(1), QPoint(20, 20));
    EXPECT_EQ(l->GetEndPoint(2), QPoint(-20, 100));
    EXPECT_EQ(l->Pos, QPoint(0, 60));
    l->MoveHandle({5, 5}, {0, 0}, 2);
    EXPECT_EQ(l->GetEndPoint(2), QPoint(-15, 105));
}

TEST(Line3, BoundsAndHandlesFollowTheSelectedEnds)
{
    test::TestCircuit c;
    TRorazodLine3* l = addLine(c, {0, 0}, {100, 0});
    const Rect around1{-5, -5, 5, 5}, around2{95, -5, 105, 5};
    struct Case {
        bool line, e1, e2;
        Rect want;
    };
    // In these cases the bounds shrink to one end only when the line itself is unselected and
    // exactly one end is selected. Each end contributes 5 units on every side.
    const Rect both = around1.United(around2);
    for (const Case& k : {Case{false, false, false, both}, Case{true, false, false, both}, Case{true, false, true, both},
                          Case{false, true, false, around1}, Case{false, false, true, around2},
                          Case{false, true, true, both}}) {
        l->Selected = k.line;
        l->End1Selected = k.e1;
        l->End2Selected = k.e2;
        EXPECT_EQ(l->GetBounds(), k.want) << k.line << k.e1 << k.e2;
    }
    // A handle is 6 by 6 with its top left corner on the end.
    EXPECT_EQ(l->GetHandleRect(2), (Rect{100, 0, 106, 6}));
    for (int i : {0, 3, -2, -3})
        EXPECT_TRUE(l->GetHandleRect(i).IsEmpty()) << i;
    EXPECT_EQ(l->GetExtent(), (Rect{0, 0, 100, 0}));

    test::RecordingCanvas g;
    // Starting at -1 shows that the 0 for the body of the line was written. Near an end, part is
    // that end's number, and the hit becomes htSpecial once the line is selected.
    int part = -1;
    l->Selected = false;
    EXPECT_EQ(l->HitTest(g, {50, 1}, part, 3), TRorazodObject::htObject);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(l->HitTest(g, {99, 2}, part, 3), TRorazodObject::htObject);
    EXPECT_EQ(part, 2);
    l->Selected = true;
    EXPECT_EQ(l->HitTest(g, {99, 2}, part, 3), TRorazodObject::htSpecial);
}

TEST(Line3, EndLabelsShowSequenceCurrentAndPower)
{
    test::TestCircuit c;
    TRorazodLine3* l = addLine(c, {0, 0}, {100, 0});
    // Flag 3 gives a current and a power line, 2 gives power alone. Precision 6 is the width of
    // each number, padding included.
    l->LeftFlag = 3;
    l->LeftSeq = 1;
    l->RightFlag = 2;
    l->Precision = 6;
    l->ScaleI = 2;
    l->ScaleS = 0;
    // 30 A in phase 1 alone is 10 A in each sequence; 1, 2, 3 MW and -1 Mvar in total.
    l->End1Values = {30, 0, 0, 0, 0, 0, 1e6, 2e6, 3e6, -1e6, 0, 0};
    l->End2Values = {0, 0, 0, 0, 0, 0, 1e6, 0, 0, 5e5, 0, 0};
    l->UpdateScreenTexts();
    // A scale of 0 is replaced by 1. ScaleI divides, so 10 A shows as 5, and the phase powers add
    // up to 1 + 2 + 3 = 6 MW.
    EXPECT_EQ(l->ScaleS, 1);
    const QString angle(QChar(0x2220));
    EXPECT_EQ(l->LeftText, QStringLiteral("i1:    5.") + angle + QStringLiteral("   0.0\r\nS:    6.-j    1."));
    EXPECT_EQ(l->RightText, QStringLiteral("S:    1.+j   0.5"));
    l->ClearSteadyState();
    EXPECT_EQ(l->End1Values[6], 0);

    // Labels are drawn green at their ends while probes are shown.
    test::RecordingCanvas g;
    l->LeftOffset = {5, -5};
    l->UpdateScreenTexts();
    l->Draw(g, 100, pmCopy);
    ASSERT_GE(g.texts.size(), 3u);
    EXPECT_EQ(g.texts[0].text, QStringLiteral("i1:   0.0") + angle + QStringLiteral("   0.0"));
    EXPECT_EQ(g.texts[0].at, QPoint(5, -5));
    EXPECT_EQ(g.texts[0].pen, Rgba(0, 128, 0));
}

TEST(Line3, BreakerFillsFollowTheSwitchingTimes)
{
    // The fill depends on which of the two times fall within the run. Only the second inside gives
    // red, only the first green, and both yellow. A first time before the start with the second
    // past the end gives white; a first time past the end gives no fill.
    const double tMax = 0.1;
    EXPECT_EQ(TRorazodLine3::BreakerFill(-1, 0.05, tMax), Rgba(255, 0, 0));
    EXPECT_EQ(TRorazodLine3::BreakerFill(-1, 1, tMax), Rgba(255, 255, 255));
    EXPECT_EQ(TRorazodLine3::BreakerFill(0.02, 1, tMax), Rgba(0, 255, 0));
    EXPECT_EQ(TRorazodLine3::BreakerFill(0.02, 0.05, tMax), Rgba(255, 255, 0));
    EXPECT_FALSE(TRorazodLine3::BreakerFill(0.2, 1, tMax).has_value());

    // Drawn: Tmax of the case is 5 periods of 50 Hz.
    test::TestCircuit c;
    c.header.IntegerDT = true;
    c.header.Tmax = 5;
    c.header.SysFreq = 50;
    TRorazodLine3* l = addLine(c, {0, 0}, {0, 100});
    l->SetDataValue(10, 0);
    l->SetDataValue(11, 0.02);
    l->SetDataValue(12, 0.05);
    l->SetDataValue(30, 1);
    l->SetDataValue(31, 50);
    test::RecordingCanvas g;
    l->Draw(g, 100, pmCopy);
    ASSERT_EQ(g.polygons.size(), 1u);
    EXPECT_EQ(g.polygons[0].fill, Rgba(255, 255, 0));
    // Polygon points are hundredths of a unit at this scale, so the box spans 6 to 12 units down
    // from end 1 and 3 units to either side.
    EXPECT_EQ(g.polygons[0].scale, 100);
    // A vertical line down: x along the line is y on the screen.
    EXPECT_EQ(g.polygons[0].pts[0], QPoint(300, 600));
    EXPECT_EQ(g.polygons[0].pts[2], QPoint(-300, 1200));
    // The cross of a breaker open at the start, then the fault mark at 50 %.
    ASSERT_EQ(g.polylines.size(), 3u);
    EXPECT_EQ(g.polylines[2].front(), QPoint(4, 50));
}

TEST(Bus3, BarLengthNodesAndIconEdgeFollowTheConnectionPoints)
{
    test::TestCircuit c;
    TRorazodBus3* b = addBus(c, 8, 4);
    test::RecordingCanvas g;
    b->Draw(g, 100, pmCopy);
    ASSERT_FALSE(g.strokes.empty());
    // Four points 10 apart lie at 100 to 130, and the bar runs 5 beyond the outer ones.
    EXPECT_EQ(g.strokes[0].from, QPoint(95, 100));
    EXPECT_EQ(g.strokes[0].to, QPoint(135, 100));
    EXPECT_EQ(g.strokes[0].width, 3);
    EXPECT_EQ(b->Image.Icon().BRect.Right, 45);
    // Drawing switches off the nodes past the count, 5 to 7 here, but leaves node 8 enabled.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(b->GetNode(i)->Enabled, i <= 4 || i == 8) << i;
    EXPECT_TRUE(g.arrows.empty());  // no load

    b->Angle = 90;
    b->SetDataValue(3, 10);
    test::RecordingCanvas g2;
    b->Draw(g2, 100, pmCopy);
    // At 90 the bar runs upwards, to 100 - 35 = 65, and the load arrow reaches 10 further.
    EXPECT_EQ(g2.strokes[0].to, QPoint(100, 65));
    ASSERT_EQ(g2.arrows.size(), 1u);
    EXPECT_EQ(g2.arrows[0][1], QPoint(100, 55));

    // A damaged count cannot run past the nodes.
    b->SetDataValue(1, 1e9);
    test::RecordingCanvas g3;
    b->Draw(g3, 100, pmCopy);
    // The edge lies at 10 per point plus 5: 45 for four points, so 85 means the count was held at
    // 8.
    EXPECT_EQ(b->Image.Icon().BRect.Right, 85);
    EXPECT_TRUE(b->GetNode(7)->Enabled);
}

TEST(Bus3, LoadLabelTextCopyAndXml)
{
    test::TestCircuit c;
    TRorazodBus3* b = addBus(c, 2, 2);
    // A part that is zero is left out, and with both zero the text is empty.
    for (auto [p, q, want] : {std::tuple{10.0, -5.0, "10-j5"}, std::tuple{0.0, 2.0, "j2"}, std::tuple{0.0, 0.0, ""},
                              std::tuple{1.5, 0.25, "1.5+j0.25"}}) {
        b->SetDataValue(3, p);
        b->SetDataValue(4, q);
        EXPECT_EQ(b->GetPQText(), want);
    }
    b->PQUser = true;
    b->PQText = "mine";
    EXPECT_EQ(b->GetPQText(), "mine");

    b->PQUser = false;
    b->SetDataValue(3, 7);
    b->SetDataValue(4, 0);
    b->PQOffset = {30, -40};
    std::unique_ptr<TRorazodObject> copy = b->Clone();
    const auto& cb = dynamic_cast<const TRorazodBus3&>(*copy);
    EXPECT_EQ(cb.PQOffset, QPoint(30, -40));
    // With PQUser off, the copy holds the text made from P = 7 and Q = 0, not the earlier typed
    // one.
    EXPECT_EQ(cb.PQText, "7");

    b->PSColor = true;
    b->PQOnScreen = false;
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        w.writeStartElement(QStringLiteral("comp"));
        // WriteXML adds to an element that the caller has opened, and ReadXML likewise expects the
        // reader to stand on one.
        b->WriteXML(w);
        w.writeEndElement();
    }
    EXPECT_FALSE(xml.contains("PSColor"));
    TRorazodBus3 back(&c.list);
    // PSColor is absent from the XML, so starting from true shows that reading resets it.
    back.PSColor = true;
    QXmlStreamReader r(xml);
    ASSERT_TRUE(r.readNextStartElement());
    back.ReadXML(r, kObjectStreamVersion, *std::make_unique<XmlLoadReport>());
    EXPECT_FALSE(back.PSColor);
}

// The deck reads P and Q in MW and Mvar: a bar saved under the older labels
// W and var comes back with the labels its numbers mean.
TEST(Bus3, OlderLoadLabelsComeBackAsTheDeckReadsThem)
{
    test::TestCircuit c;
    TRorazodBus3* b = addBus(c, 2, 2);
    b->SetDataValue(3, 40);
    b->SetDataValue(4, 15);
    // Only the labels may change on loading: 40 has to stay 40, not be converted from W to MW.
    b->GetData(3)->Unit = QStringLiteral("W");
    b->GetData(4)->Unit = QStringLiteral("var");
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        w.writeStartElement(QStringLiteral("comp"));
        b->WriteXML(w);
        w.writeEndElement();
    }
    TRorazodBus3 back(&c.list);
    QXmlStreamReader r(xml);
    ASSERT_TRUE(r.readNextStartElement());
    back.ReadXML(r, kObjectStreamVersion, *std::make_unique<XmlLoadReport>());
    ASSERT_GE(back.DataCount(), 4);
    EXPECT_EQ(back.GetData(3)->Unit.get(), QStringLiteral("MW"));
    EXPECT_EQ(back.GetData(4)->Unit.get(), QStringLiteral("Mvar"));
    EXPECT_EQ(back.GetDataValue(3), 40);
    EXPECT_EQ(back.GetDataValue(4), 15);
}

TEST(Bus3, PQLabelRectangleScalesWithItsFontSize)
{
    test::TestCircuit c;
    TRorazodBus3* b = addBus(c, 2, 2);
    b->SetDataValue(3, 10);
    b->PQOffset = {10, 0};
    b->PQFontSize = 20;
    test::RecordingCanvas g;
    FontSpec f;
    f.SetPointSize(10);
    // The canvas font has size 10 and the label 20, so the measured width of 12 becomes 24, from
    // 110 to 134.
    g.SetFont(f);
    // 12 by 10 at font size 10, doubled, moved down by 10 - 20 + 2.
    EXPECT_EQ(b->GetLabelRect(g, -1), (Rect{110, 82, 134, 102}));
    int index = 0;
    EXPECT_TRUE(b->HitLabel(g, {120, 90}, index));
    EXPECT_EQ(index, -1);
    // The offset would become (13, 3) and is snapped to the nearest multiples of 5.
    b->MoveLabel({3, 3}, -1, true);
    EXPECT_EQ(b->PQOffset, QPoint(15, 5));
}

TEST(Line3, BandColourIsTheLastBandNotAboveTheVoltage)
{
    // The band table outlives this test, so the old one is kept and put back at the end.
    const TPSColors saved = ConnectionVoltageBands();
    TPSColors bands{};
    // Thresholds run from 10 to 60, and the colours from 0x10 to 0x60 in the lowest byte, which is
    // red. A voltage of 35 therefore takes the band of 30, red 0x30; below 10 no band applies and
    // the colour is black.
    for (int i = 0; i < 6; ++i)
        bands[size_t(i)] = {10.0 * (i + 1), 1.0, uint32_t(0x10 * (i + 1))};  // Vmax takes no part
    SetConnectionVoltageBands(bands);
    EXPECT_EQ(VoltageBandColor(5), Rgba(0, 0, 0));
    EXPECT_EQ(VoltageBandColor(10), Rgba(0x10, 0, 0));
    EXPECT_EQ(VoltageBandColor(35), Rgba(0x30, 0, 0));
    EXPECT_EQ(VoltageBandColor(1000), Rgba(0x60, 0, 0));

    test::TestCircuit c;
    TRorazodLine3* l = addLine(c, {0, 0}, {100, 0});
    l->SetDataValue(9, 45);
    test::RecordingCanvas g;
    l->Draw(g, 100, pmCopy);
    ASSERT_GE(g.strokes.size(), 3u);
    EXPECT_EQ(g.strokes[0].pen, Rgba(0x40, 0, 0));
    EXPECT_EQ(g.strokes[0].width, 5);
    // Hollow: the background, then the band colour again, thinner.
    EXPECT_EQ(g.strokes[1].pen, Rgba(255, 255, 255));
    EXPECT_EQ(g.strokes[1].width, 3);
    EXPECT_EQ(g.strokes[2].pen, Rgba(0x40, 0, 0));
    EXPECT_EQ(g.strokes[2].width, 1);
    SetConnectionVoltageBands(saved);
}

}  // namespace one_line_view_test
