/*
 * Draws, edits, hit-tests and stores a line whose geometry is held by its two nodes in circuit
 * coordinates. Pos is derived from them as their middle, so the methods that move an end finish
 * with recentre. The steady-state values of each end become label texts in UpdateScreenTexts;
 * Draw, GetLabelRect and HitLabel use those stored texts, which therefore need a refresh after
 * values, scales, flags or precision change. Breakers, voltage colour, dashes and the fault mark
 * come from the component's data values at each Draw.
 */
#include "model/components/Line3.h"
#include "services/StreamReader.h"

#include "model/ProjectHeader.h"
#include "services/StreamHelpers.h"
#include "model/Connections.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/DrawColors.h"
#include "model/RoundEven.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <numbers>

namespace rz {

namespace {

Rect square(QPoint c, int side)
{
    // The far edges are the near ones plus side, which keeps odd sizes whole: side 7 runs from c -
    // 3 to c + 4.
    return {c.x() - side / 2, c.y() - side / 2, c.x() - side / 2 + side, c.y() - side / 2 + side};
}

// A point given in the frame of a line (x along it) at `origin`, turned by
// `angle` and given `scale` times too large.
QPoint framePoint(QPoint origin, QPoint local, double angle, int scale)
{
    // Rounding comes after turning and scaling, so scale 100 keeps hundredths. Local (6, -3) at
    // origin (10, 20), angle 0 and scale 100 gives (1600, 1700).
    const double a = double(scale) * local.x();
    const double b = double(scale) * local.y();
    return {roundEven(a * std::cos(angle) - b * std::sin(angle)) + scale * origin.x(),
            roundEven(a * std::sin(angle) + b * std::cos(angle)) + scale * origin.y()};
}

void writeValues(QIODevice& s, const TRorazodLine3::EndValues& v)
{
    // No count is written: the fixed length of EndValues is part of the stream layout, and
    // readValues relies on it.
    for (double x : v)
        WriteDouble(s, x);
}

void readValues(TStreamReader& s, TRorazodLine3::EndValues& v)
{
    for (double& x : v)
        x = s.Double("line end value");
}

} // namespace

Rgba VoltageBandColor(double kv)
{
    Rgba c = kBlack;
    // There is no early exit, so a later matching band overrides an earlier one and the order of
    // the list matters. Color holds its components from the low byte upward.
    for (const TPSColor& band : ConnectionVoltageBands())
        if (band.Vmin <= kv)
            c = Rgba(int(band.Color & 0xFF), int((band.Color >> 8) & 0xFF), int((band.Color >> 16) & 0xFF));
    return c;
}

QPoint TRorazodLine3::GetEndPoint(int i) const
{
    // Ends count from 1 and Nodes from 0. A missing node is treated like a bad index.
    const TNode* n = (i == 1 || i == 2) ? Nodes.GetItem(i - 1) : nullptr;
    return n ? n->Position : QPoint();
}

void TRorazodLine3::SetEndPoint(int i, QPoint p)
{
    TNode* n = (i == 1 || i == 2) ? Nodes.GetItem(i - 1) : nullptr;
    if (!n)
        return;
    n->Position = p;
    recentre();
}

// Nodes 1 and 2 already hold circuit coordinates, so they bypass the base class's calculation.
QPoint TRorazodLine3::GetNodePos(int nodeNo) const
{
    if (nodeNo == 1 || nodeNo == 2)
        return GetEndPoint(nodeNo);
    return TRorazodComp::GetNodePos(nodeNo);
}

// Must follow a change to either end, or Pos goes stale. Ends (0, 0) and (15, -5) give (7, -2).
void TRorazodLine3::recentre()
{
    const QPoint a = GetEndPoint(1), b = GetEndPoint(2);
    // Integer division rounds toward zero, as the stored layout expects.
    Pos = QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

QString TRorazodLine3::endLabel(uint8_t flag, uint8_t seq, const EndValues& v) const
{
    const auto text = [this](double x) { return CardText(Precision, false, x); };
    QString label;
    if (flag & lfCurrent) {
        // k turns phase i by i * k * 120 degrees before averaging, which yields the symmetrical
        // component. Magnitudes of 100 at 0, -120 and 120 degrees all land on 0 for seq 1 and give
        // 100 at angle 0; for seq 0 they cancel. A seq other than 0 or 1 counts as negative.
        const int k = seq == 0 ? 0 : seq == 1 ? 1 : -1;
        double re = 0, im = 0;
        for (int i = 0; i < 3; ++i) {
            const double a = v[size_t(3 + i)] * std::numbers::pi / 180 + i * k * 2 * std::numbers::pi / 3;
            re += v[size_t(i)] * std::cos(a) / 3;
            im += v[size_t(i)] * std::sin(a) / 3;
        }
        // Only the magnitude is divided by ScaleI; the angle does not depend on it. Both scales
        // must be nonzero here, which UpdateScreenTexts ensures before it calls.
        label = QStringLiteral("i") + QString::number(seq) + QStringLiteral(":") +
                text(std::hypot(re, im) / ScaleI) + QChar(0x2220) +
                text(std::atan2(im, re) * 180 / std::numbers::pi);
    }
    if (flag & lfPower) {
        const double p = v[6] + v[7] + v[8];
        const double q = v[9] + v[10] + v[11];
        // With both flag bits set the power goes on a second line.
        if (!label.isEmpty())
            label += QStringLiteral("\r\n");
        label += QStringLiteral("S:") + text(p / ScaleS / 1e6);
        // The sign is written before the j, so the number itself goes in without one. A reactive
        // sum of exactly 0 takes the minus branch.
        label += q / ScaleS <= 0 ? QStringLiteral("-j") + text(std::fabs(q / ScaleS / 1e6))
                                 : QStringLiteral("+j") + text(q / ScaleS / 1e6);
    }
    return label;
}

void TRorazodLine3::UpdateScreenTexts()
{
    // The scales are divisors in endLabel, so one that is practically zero is replaced by 1, and
    // the replacement stays in the object.
    if (std::fabs(ScaleI) <= 1e-12)
        ScaleI = 1;
    if (std::fabs(ScaleS) <= 1e-12)
        ScaleS = 1;
    LeftText = endLabel(LeftFlag, LeftSeq, End1Values);
    RightText = endLabel(RightFlag, RightSeq, End2Values);
}

// Clears the values only; the label texts keep their old content until UpdateScreenTexts runs.
void TRorazodLine3::ClearSteadyState()
{
    End1Values.fill(0);
    End2Values.fill(0);
}

void TRorazodLine3::SetSelected(bool value)
{
    // Selecting the whole line selects both ends, so a following MoveBy shifts it in one piece. To
    // drag a single end, the other end's flag has to be cleared afterwards.
    TRorazodComp::SetSelected(value);
    End1Selected = value;
    End2Selected = value;
}

void TRorazodLine3::MoveBy(QPoint delta, bool snap)
{
    // A selected line moves only its selected ends; an unselected one moves whole.
    for (int i = 1; i <= 2; ++i)
        if (!Selected || (i == 1 ? End1Selected : End2Selected))
            if (TNode* n = Nodes.GetItem(i - 1))
                n->Position += delta;
    // Snapping covers both ends, even one that was not moved above.
    if (snap)
        SnapToGrid();
    recentre();
}

void TRorazodLine3::MoveHandle(QPoint newPt, QPoint oldPt, int handle)
{
    // Adds the pointer's travel instead of placing the end at newPt, so an end grabbed slightly
    // off centre does not jump. Other handle numbers leave the ends alone.
    if (handle == 1 || handle == 2)
        if (TNode* n = Nodes.GetItem(handle - 1))
            n->Position += newPt - oldPt;
    recentre();
}

void TRorazodLine3::SnapToGrid()
{
    // Each end snaps by itself to multiples of 10, so the line's slope and length can change: 14
    // becomes 10 and 16 becomes 20.
    for (int i = 0; i < 2; ++i)
        if (TNode* n = Nodes.GetItem(i))
            n->Position = QPoint(roundEven(n->Position.x() / 10.0) * 10, roundEven(n->Position.y() / 10.0) * 10);
    recentre();
}

Rect TRorazodLine3::GetExtent() const
{
    const QPoint a = GetEndPoint(1), b = GetEndPoint(2);
    // The ends may lie in any order, so the corners are sorted: (50, 10) and (20, 40) give left
    // 20, top 10, right 50, bottom 40.
    return Rect{a.x(), a.y(), b.x(), b.y()}.Normalized();
}

Rect TRorazodLine3::GetBounds() const
{
    const Rect r1 = square(GetEndPoint(1), 10);
    const Rect r2 = square(GetEndPoint(2), 10);
    // A single end's square is returned only when that end is selected and the line as a whole is
    // not. With neither or both, the result spans both ends.
    const bool with1 = Selected || End1Selected;
    const bool with2 = Selected || End2Selected;
    if (with1)
        return with2 ? r1.United(r2) : r1;
    if (with2)
        return r2;
    return r1.United(r2);
}

Rect TRorazodLine3::GetHandleRect(int index) const
{
    if (index != 1 && index != 2)
        return {};
    const QPoint e = GetEndPoint(index);
    // The end point is the top left corner of the handle, not its centre.
    return {e.x(), e.y(), e.x() + 6, e.y() + 6};
}

QPoint TRorazodLine3::GetPosition() const
{
    // Worked out from the ends and not read from Pos, so it is right even before recentre has run.
    const QPoint a = GetEndPoint(1), b = GetEndPoint(2);
    return QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

Rect TRorazodLine3::GetLabelRect(ObjectCanvas& g, int index) const
{
    // Index -1 is the left label and -2 the right one. A label that is switched off falls back to
    // index 0, which the base class answers.
    if ((index == -1 && LeftFlag == 0) || (index == -2 && RightFlag == 0))
        index = 0;
    if (index != -1 && index != -2)
        return TRorazodComp::GetLabelRect(g, index);
    // The canvas font is changed only for measuring and must be put back, as the caller may go on
    // drawing with it. A Fontsize of 0 keeps the current size.
    const FontSpec saved = g.Font();
    FontSpec f = saved;
    if (Fontsize > 0)
        f.SetPointSize(Fontsize);
    g.SetFont(f);
    const Rect r = index == -1 ? g.TextRect(GetEndPoint(1) + LeftOffset, LeftText, 100)
                               : g.TextRect(GetEndPoint(2) + RightOffset, RightText, 100);
    g.SetFont(saved);
    return r;
}

void TRorazodLine3::MoveLabel(QPoint delta, int index, bool snap)
{
    if (index != -1 && index != -2) {
        TRorazodComp::MoveLabel(delta, index, snap);
        return;
    }
    // The offset is relative to its end, so the label follows when that end moves. Snapping rounds
    // this offset, not the label's place in the circuit.
    QPoint& off = index == -1 ? LeftOffset : RightOffset;
    off += delta;
    if (snap)
        SnapPointToGrid(off, 5);
}

int TRorazodLine3::HitTest(ObjectCanvas&, QPoint p, int& part, int size)
{
    int result = PointOnSegment(p, GetEndPoint(1), GetEndPoint(2), size) ? htObject : htMiss;
    part = 0;
    // End 1 wins when the point is near both. The test is a box of size in each direction around
    // the end.
    for (int i = 1; i <= 2 && part == 0; ++i) {
        const QPoint e = GetEndPoint(i);
        if (std::abs(p.x() - e.x()) <= size && std::abs(p.y() - e.y()) <= size)
            part = i;
    }
    if (part != 0) {
        const TNode* n = GetNode(part);
        // Near an end, the hit becomes special only if the line is selected or the node is
        // user-named or grounded. Otherwise the result of the segment test stands, though part
        // still names the end.
        if (Selected || IsNodeUserNamed(part) || (n && n->Ground != 0))
            result = htSpecial;
    }
    return result;
}

bool TRorazodLine3::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    // The base class's labels take precedence where they overlap the end labels.
    if (TRorazodComp::HitLabel(g, p, index))
        return true;
    // A label whose flag is off is not there to hit.
    if (LeftFlag != 0 && GetLabelRect(g, -1).Contains(p)) {
        index = -1;
        return true;
    }
    if (RightFlag != 0 && GetLabelRect(g, -2).Contains(p)) {
        index = -2;
        return true;
    }
    return false;
}

void TRorazodLine3::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    // The base class leaves the node positions relative to Pos; adding it once turns them into
    // circuit coordinates, so the base call has to come first.
    for (int i = 0; i < 2; ++i)
        if (TNode* n = Nodes.GetItem(i))
            n->Position += Pos;
}

void TRorazodLine3::DrawNodes(ObjectCanvas& g, int which, int mode, int nodeSize)
{
    CircuitContext* ctx = Context();
    // Only a lone selected object being dragged gets the outline boxes. The fifth point repeats
    // the first to close the box.
    if (mode != pmNotXor || !ctx || ctx->SelectedCount() != 1) {
        TRorazodComp::DrawNodes(g, which, mode, nodeSize);
        return;
    }
    for (int i = 1; i <= 2; ++i) {
        const Rect r = square(GetEndPoint(i), 7);
        const QPoint box[] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom},
                              {r.Left, r.Top}};
        g.DrawPolyLine(box);
    }
}

std::optional<Rgba> TRorazodLine3::BreakerFill(double tc, double to, double tMax)
{
    // A negative tc means closed from the start. With tMax 0.1: tc -1 and to 1 give white, -1 and
    // 0.05 red, 0.02 and 0.05 yellow, 0.02 and 1 lime, and tc 0.2 no colour.
    if (tc < 0)
        return to < tMax ? kRed : kWhite;
    if (tc < tMax)
        return to < tMax ? kYellow : kLime;
    return std::nullopt;
}

void TRorazodLine3::drawBreaker(ObjectCanvas& g, QPoint end, double angle, int sign, int dataNo, Rgba stepFill,
                                double tMax)
{
    const double tc = GetDataValue(dataNo + 1);
    const double to = GetDataValue(dataNo + 2);
    // The box covers 6 to 12 units along the line and 3 to either side. Sign is 1 at end 1 and -1
    // at end 2, because the angle runs from end 1 to end 2 and both boxes must lie inward.
    const std::array<QPoint, 4> pts = {framePoint(end, {sign * 6, -3}, angle, 100),
                                       framePoint(end, {sign * 12, -3}, angle, 100),
                                       framePoint(end, {sign * 12, 3}, angle, 100),
                                       framePoint(end, {sign * 6, 3}, angle, 100)};
    g.BackColor(BreakerFill(tc, to, tMax).value_or(stepFill));
    g.DrawPolygonScale(pts, 100);
    g.BackColor(g.Background());
    // A breaker that is not closed from the start is crossed out. The corners go round the box, so
    // 0 to 2 and 1 to 3 are its diagonals, brought back to plain units for DrawPolyLine.
    if (tc >= 0) {
        auto unscale = [](QPoint p) { return QPoint(roundEven(p.x() / 100.0), roundEven(p.y() / 100.0)); };
        const QPoint d1[] = {unscale(pts[0]), unscale(pts[2])};
        const QPoint d2[] = {unscale(pts[1]), unscale(pts[3])};
        g.DrawPolyLine(d1);
        g.DrawPolyLine(d2);
    }
}

void TRorazodLine3::Draw(ObjectCanvas& g, int nodeSize, int mode)
{
    CircuitContext* ctx = Context();
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    if (!view.ShowComponents)
        return;
    const double zoom = g.ZoomFactor();
    const bool hidden = IsHidden();
    const bool dragged = mode == pmNotXor;
    const QPoint e1 = GetEndPoint(1), e2 = GetEndPoint(2);
    const Rgba band = VoltageBandColor(GetDataValue(9));
    // An odd data value 8 gives a dashed line, drawn as one stroke without the core below.
    const bool dashed = roundEven(GetDataValue(8)) % 2 != 0;

    g.SetPenMode(mode);
    g.PenWidth(roundEven(zoom * 5));
    g.SetPenStyle(PenStyle::Solid);
    Rgba pen, fill;
    if (hidden) {
        pen = kSilver;
        fill = g.Background();
    } else if (dragged || Highlighted) {
        pen = fill = kLime;
    } else {
        pen = band;
        fill = kWhite;
    }
    g.PenColor(pen);
    g.BackColor(fill);
    if (dashed) {
        g.SetPenStyle(PenStyle::Dash);
        g.PenWidth(roundEven(zoom * 3));
    }
    g.MoveTo(e1.x(), e1.y());
    g.LineTo(e2.x(), e2.y());
    g.SetPenStyle(PenStyle::Solid);
    g.PenWidth(1);
    // Narrower strokes over the first one make a striped line: at zoom 1, band colour 5 wide,
    // background 3 and band 1. The order matters, as each covers the middle of the last.
    if (!hidden && !Highlighted && !dragged && !dashed) {
        g.PenColor(g.Background());
        g.PenWidth(roundEven(zoom * 3));
        g.MoveTo(e1.x(), e1.y());
        g.LineTo(e2.x(), e2.y());
        g.PenColor(band);
        g.PenWidth(roundEven(zoom * 1));
        g.MoveTo(e1.x(), e1.y());
        g.LineTo(e2.x(), e2.y());
        g.PenWidth(1);
    }

    g.PenColor(kBlack);
    // Equal x is handled apart: the angle is a quarter turn up or down, or 0 when the ends
    // coincide.
    const double angle = e1.x() == e2.x() ? std::numbers::pi / 2 * ((e2.y() > e1.y()) - (e2.y() < e1.y()))
                                          : std::atan2(double(e2.y() - e1.y()), double(e2.x() - e1.x()));
    const double tMax = ctx ? CaseEndTime(ctx->ProjectHeader()) : 0;
    // Zero in data value 10 or 14 shows the breaker; the two values after it are its closing and
    // opening times.
    if (roundEven(GetDataValue(10)) == 0)
        drawBreaker(g, e1, angle, 1, 10, fill, tMax);
    if (roundEven(GetDataValue(14)) == 0)
        drawBreaker(g, e2, angle, -1, 14, fill, tMax);

    if (GetDataValue(30) > 0) {
        // Data value 31 is a percentage of the length left after 14 units at each end, which keeps
        // the mark clear of the breakers. Length 128 and value 50 give s = 50, so the mark centres
        // on 64, the middle.
        const double len = std::hypot(double(e2.x() - e1.x()), double(e2.y() - e1.y())) - 28;
        const int s = roundEven(GetDataValue(31) * len / 100);
        const QPoint mark[] = {framePoint(e1, {s + 14, -4}, angle, 1), framePoint(e1, {s + 12, 0}, angle, 1),
                               framePoint(e1, {s + 16, 0}, angle, 1), framePoint(e1, {s + 14, 4}, angle, 1)};
        if (!dragged)
            g.PenColor(kRed);
        g.PenWidth(2);
        g.DrawPolyLine(mark);
        g.PenWidth(1);
    }

    FontSpec f = Font();
    if (Fontsize > 0)
        f.SetPointSize(Fontsize);
    g.SetFont(f);
    if (view.ShowLabels)
        DrawNodeNames(g, mode);
    if (view.ShowProbes && !hidden) {
        if (LeftFlag != 0 && !LeftText.isEmpty())
            DrawMultilineText(LeftText, e1 + LeftOffset, g, mode, kGreen);
        if (RightFlag != 0 && !RightText.isEmpty())
            DrawMultilineText(RightText, e2 + RightOffset, g, mode, kGreen);
    }
    DrawNodes(g, 0, mode, nodeSize);
}

void TRorazodLine3::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* l = dynamic_cast<const TRorazodLine3*>(&source);
    // Self-assignment and sources of another class stop after the base copy. The end selection
    // flags are not copied here.
    if (!l || l == this)
        return;
    End1Values = l->End1Values;
    End2Values = l->End2Values;
    ScaleI = l->ScaleI;
    ScaleS = l->ScaleS;
    LeftFlag = l->LeftFlag;
    RightFlag = l->RightFlag;
    LeftSeq = l->LeftSeq;
    RightSeq = l->RightSeq;
    Fontsize = l->Fontsize;
    Precision = l->Precision;
    LeftOffset = l->LeftOffset;
    RightOffset = l->RightOffset;
    LeftText = l->LeftText;
    RightText = l->RightText;
}

void TRorazodLine3::SaveToStream(QIODevice& s) const
{
    // The fields carry no tags, so order and widths must match LoadFromStream exactly; a change to
    // one needs the same change in the other.
    TRorazodComp::SaveToStream(s);
    writeValues(s, End1Values);
    writeValues(s, End2Values);
    WriteDouble(s, ScaleI);
    WriteDouble(s, ScaleS);
    const uint8_t b[6] = {LeftFlag, RightFlag, LeftSeq, RightSeq, Fontsize, Precision};
    WriteBytes(s, b, 6);
    WritePoint(s, LeftOffset);
    WritePoint(s, RightOffset);
    WriteWideStr(s, LeftText);
    WriteWideStr(s, RightText);
}

void TRorazodLine3::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    readValues(s, End1Values);
    readValues(s, End2Values);
    ScaleI = s.Double("current scale");
    ScaleS = s.Double("power scale");
    uint8_t b[6];
    s.Bytes(b, 6, "line label settings");
    LeftFlag = b[0];
    RightFlag = b[1];
    LeftSeq = b[2];
    RightSeq = b[3];
    Fontsize = b[4];
    Precision = b[5];
    LeftOffset = ReadPoint(s, "left label offset");
    RightOffset = ReadPoint(s, "right label offset");
    LeftText = s.WideStr();
    RightText = s.WideStr();
}

void TRorazodLine3::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("LINE3"));
    w.writeAttribute(QStringLiteral("ScaleI"), XmlDoubleText(ScaleI));
    w.writeAttribute(QStringLiteral("ScaleS"), XmlDoubleText(ScaleS));
    w.writeAttribute(QStringLiteral("Fontsize"), QString::number(Fontsize));
    w.writeAttribute(QStringLiteral("Precision"), QString::number(Precision));
    // Only flags and sequences are written per side. End values, offsets and texts are not part of
    // this element.
    for (int side = 0; side < 2; ++side) {
        w.writeStartElement(side == 0 ? QStringLiteral("Left") : QStringLiteral("Right"));
        w.writeAttribute(QStringLiteral("Flag"), QString::number(side == 0 ? LeftFlag : RightFlag));
        w.writeAttribute(QStringLiteral("Seq"), QString::number(side == 0 ? LeftSeq : RightSeq));
        w.writeEndElement();
    }
    w.writeEndElement();
}

void TRorazodLine3::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("LINE3"), [this, &report](QXmlStreamReader& e, const QString& where) {
        const QXmlStreamAttributes a = e.attributes();
        const XmlIntReader in(a, where, report);
        ScaleI = in.real("ScaleI", 1.0);
        ScaleS = in.real("ScaleS", 1.0);
        Fontsize = in.get<uint8_t>("Fontsize", 1);
        Precision = in.get<uint8_t>("Precision", 1);
        bool left = false, right = false;
        while (e.readNextStartElement()) {
            const XmlIntReader side(e.attributes(), where + QLatin1Char(' ') + e.name().toString(), report);
            // The first Left and the first Right count; repeats and unknown elements are skipped.
            // The attributes are read before skipCurrentElement, which moves the reader past them.
            if (e.name() == QLatin1String("Left") && !left) {
                left = true;
                LeftFlag = side.get<uint8_t>("Flag", 0);
                LeftSeq = side.get<uint8_t>("Seq", 0);
            } else if (e.name() == QLatin1String("Right") && !right) {
                right = true;
                RightFlag = side.get<uint8_t>("Flag", 0);
                RightSeq = side.get<uint8_t>("Seq", 0);
            }
            e.skipCurrentElement();
        }
        // Both sides are required. If both are missing, the message names Left.
        if (!left || !right)
            throw EModelError(QStringLiteral("Element \"%1\" not found")
                                  .arg(left ? QStringLiteral("Right") : QStringLiteral("Left")));
    });
}

} // namespace rz
