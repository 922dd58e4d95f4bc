/*
 * Draws, moves, hit-tests, stores and compares a straight wire given by its two end points.
 * Selection is kept for the whole wire and for each end, and moving, bounds and hit-testing depend
 * on it. The colour is the wire's own or, once a system voltage is set, comes from one shared
 * table of voltage bands that can be replaced at run time. The two stream methods must keep the
 * same field order, while the XML pair omits some default values on writing and fills them in on
 * reading.
 */
#include "model/Connections.h"
#include "services/StreamReader.h"

#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/DrawColors.h"
#include "model/RoundEven.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// The lowest byte is red, so 0x000080FF gives red 255, green 128, blue 0; the top byte is ignored.
Rgba fromColorRef(uint32_t c)
{
    return Rgba(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The table gets its defaults on first use and the setter overwrites it in place, so a reference
// taken earlier sees the new bands.
TPSColors& bands()
{
    static TPSColors b = [] {
        TPSColors d{};
        SetDefaultVoltageBands(d);
        return d;
    }();
    return b;
}

Rect around(QPoint p, int r)
{
    return {p.x() - r, p.y() - r, p.x() + r, p.y() + r};
}

std::unique_ptr<TRorazodObject> makeConn(TRorazodCustomList* ownerList)
{
    return std::make_unique<TRorazodConn>(ownerList);
}

} // namespace

void RegisterConnClass()
{
    RegisterObjectMaker(ObjClass::Conn, &makeConn);
}

const TPSColors& ConnectionVoltageBands()
{
    return bands();
}

void SetConnectionVoltageBands(const TPSColors& b)
{
    bands() = b;
}

// The box, grown by size, cuts the endless line down to the segment; the distance is then the
// cross product divided by the length. For (0,0)-(100,0), size 5 and p (50,3) that is 300 / 100 =
// 3, a hit.
bool PointOnSegment(QPoint p, QPoint p1, QPoint p2, int size)
{
    const Rect box{std::min(p1.x(), p2.x()) - size, std::min(p1.y(), p2.y()) - size,
                   std::max(p1.x(), p2.x()) + size, std::max(p1.y(), p2.y()) + size};
    if (!box.Contains(p))
        return false;
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    const double len = std::hypot(dx, dy);
    // A wire of no length has no direction and would divide by zero, so the distance to its point
    // counts.
    if (len == 0)
        return std::hypot(p.x() - p1.x(), p.y() - p1.y()) < size;
    const double dist = std::fabs(dy * (p.x() - p1.x()) - dx * (p.y() - p1.y())) / len;
    return dist < size;
}

Rgba TRorazodConn::WireColor(const TPSColors& b) const
{
    if (std::fabs(kV) <= 1e-12)
        return fromColorRef(Color);
    // Below the lowest band (only when the settings raise it above 0) the
    // wire keeps its own colour.
    Rgba c = fromColorRef(Color);
    // The last band that fits wins, so the table must rise by Vmin: with limits 0, 100 and 200, a
    // kV of 150 takes the second.
    for (const TPSColor& band : b)
        if (band.Vmin <= kV)
            c = fromColorRef(band.Color);
    return c;
}

void TRorazodConn::Draw(ObjectCanvas& g, int nodeSize, int mode)
{
    if (CircuitContext* ctx = Context(); ctx && !ctx->View().ShowComponents)
        return;
    const bool hidden = IsHidden();
    Rgba c = WireColor(ConnectionVoltageBands());
    if (mode == pmNotXor || Highlighted)
        c = kLime;
    // Tested after the highlight, so a hidden wire is silver even while highlighted.
    if (hidden)
        c = kSilver;
    g.PenColor(c);
    g.BackColor(c);
    g.SetPenMode(mode);
    g.SetPenStyle(PenStyle::Solid);
    // Width follows the phase count only up to 3: at zoom 2, a wire of three phases and one of
    // nine are both 6 wide.
    g.PenWidth(roundEven(g.ZoomFactor() * std::min<int>(NumPhases, 3)));
    g.MoveTo(End1.x(), End1.y());
    g.LineTo(End2.x(), End2.y());
    g.PenWidth(1);
    g.SetPenStyle(PenStyle::Solid);
    g.SetBrushStyle(BrushStyle::Solid);

    if (mode == pmNotXor) {
        // The window draws the end handles only while this is its one
        // selected object; it passes that through Selected alone.
        if (Selected)
            for (QPoint e : {End1, End2}) {
                const Rect r = around(e, 3);
                const QPoint box[5] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom},
                                       {r.Left, r.Top}};
                g.DrawPolyLine(box);
            }
        return;
    }
    if (hidden)
        return;
    // The line already has its own colour at this point; the black applies to the end dots.
    if (mode == pmCopy) {
        g.PenColor(kBlack);
        g.BackColor(kBlack);
    }
    // A nodeSize of 40 gives dots of 2 and a nodeSize of 0 gives none, while a marked end gets 5
    // whatever nodeSize is.
    const int plain = roundEven(nodeSize * 5 / 100.0);
    const int s1 = End1Dot ? 5 : plain;
    const int s2 = End2Dot ? 5 : plain;
    if (s1 > 0)
        g.PaintNodeDot(End1, s1);
    if (s2 > 0)
        g.PaintNodeDot(End2, s2);
    if (ShowLabel)
        DrawCaption(g, GetPosition(), 0, kNavy, mode);
}

// A source of another class passes on its base fields only. NodeName and CompiledNode are not
// copied.
void TRorazodConn::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    const auto* c = dynamic_cast<const TRorazodConn*>(&source);
    if (!c || c == this)
        return;
    End1Selected = c->End1Selected;
    End2Selected = c->End2Selected;
    NumPhases = c->NumPhases;
    PhaseOffs = c->PhaseOffs;
    End1 = c->End1;
    End2 = c->End2;
    Color = c->Color;
    ShowLabel = c->ShowLabel;
    End1Dot = c->End1Dot;
    End2Dot = c->End2Dot;
    kV = c->kV;
}

std::unique_ptr<TRorazodObject> TRorazodConn::Clone() const
{
    auto copy = std::make_unique<TRorazodConn>(OwnerList);
    copy->Assign(*this);
    return copy;
}

// An unselected wire moves as a whole. A selected one moves only its selected ends, so dragging a
// single end stretches the wire while the other end stays put.
void TRorazodConn::MoveBy(QPoint delta, bool snap)
{
    if (!Selected || End1Selected)
        End1 += delta;
    if (!Selected || End2Selected)
        End2 += delta;
    if (snap)
        SnapToGrid();
}

void TRorazodConn::MoveHandle(QPoint newPt, QPoint oldPt, int handle)
{
    // The end shifts by the drag distance instead of jumping to newPt, so the offset at which it
    // was grabbed is kept.
    if (handle == 1)
        End1 += newPt - oldPt;
    else if (handle == 2)
        End2 += newPt - oldPt;
}

void TRorazodConn::SnapToGrid()
{
    SnapPointToGrid(End1, 10);
    SnapPointToGrid(End2, 10);
}

Rect TRorazodConn::GetExtent() const
{
    return Rect{End1.x(), End1.y(), End2.x(), End2.y()}.Normalized();
}

// With a selection the bounds cover the selected ends, not the wire: end 2 alone at (100,50) gives
// (95,45)-(105,55).
Rect TRorazodConn::GetBounds() const
{
    const bool sel = IsSelected();
    if (sel || End1Selected) {
        Rect r = around(End1, 5);
        if (sel || End2Selected)
            r = r.United(around(End2, 5));
        return r;
    }
    if (End2Selected)
        return around(End2, 5);
    return GetExtent();
}

Rect TRorazodConn::GetHandleRect(int index) const
{
    QPoint p;
    if (index == 1)
        p = End1;
    else if (index == 2)
        p = End2;
    return {p.x(), p.y(), p.x() + 6, p.y() + 6};
}

// The midpoint anchors the caption. Integer division drops halves: (0,0) and (5,10) give (2,5).
QPoint TRorazodConn::GetPosition() const
{
    return {(End1.x() + End2.x()) / 2, (End1.y() + End2.y()) / 2};
}

Rect TRorazodConn::GetLabelRect(ObjectCanvas& g, int) const
{
    // The canvas measures text in its current font, so the wire's font is set for the measurement
    // and the caller's font put back.
    const FontSpec saved = g.Font();
    g.SetFont(Font());
    const Rect r = g.TextRect(GetPosition() + CapPos, Caption, 100);
    g.SetFont(saved);
    return RotateRectSize(r, CapAngl);
}

int TRorazodConn::HitTest(ObjectCanvas&, QPoint p, int& part, int size)
{
    const int onWire = PointOnSegment(p, End1, End2, size) ? htObject : htMiss;
    auto near = [&](QPoint e) {
        const double dx = p.x() - e.x(), dy = p.y() - e.y();
        return dx * dx + dy * dy <= double(size) * size;
    };
    // The part is reported even for an unselected wire, but only a selected one answers htSpecial.
    // End 1 wins when both ends are within reach.
    part = near(End1) ? 1 : near(End2) ? 2 : 0;
    return part != 0 && IsSelected() ? htSpecial : onWire;
}

bool TRorazodConn::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    if (!ShowLabel || Caption.get().trimmed().isEmpty())
        return false;
    if (!GetLabelRect(g, 0).Contains(p))
        return false;
    index = 0;
    return true;
}

// The order and widths written here are the record layout; LoadFromStream must change in step. The
// reserved bytes go out as they were read.
void TRorazodConn::SaveToStream(QIODevice& s) const
{
    WriteBaseRecord(s, *this);
    WriteUInt8(s, NumPhases);
    WriteUInt8(s, PhaseOffs);
    WritePoint(s, End1);
    WritePoint(s, End2);
    WriteUInt32(s, Color);
    const uint8_t flags[3] = {ShowLabel, End1Dot, End2Dot};
    WriteBytes(s, flags, 3);
    WriteSingle(s, kV);
    WriteBytes(s, ConnReserved.data(), qint64(ConnReserved.size()));
}

void TRorazodConn::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    ReadBaseRecord(s, *this, version);
    NumPhases = s.UInt8("phase count");
    PhaseOffs = s.UInt8("phase index");
    End1 = ReadPoint(s, "connection end");
    End2 = ReadPoint(s, "connection end");
    Color = s.UInt32("colour");
    uint8_t flags[3];
    s.Bytes(flags, 3, "connection flags");
    ShowLabel = flags[0] != 0;
    End1Dot = flags[1] != 0;
    End2Dot = flags[2] != 0;
    kV = s.Single("system voltage");
    s.Bytes(ConnReserved.data(), qint64(ConnReserved.size()), "connection record");
}

void TRorazodConn::WriteXML(QXmlStreamWriter& w) const
{
    // These attributes belong to the element the caller opened, so they must be written before the
    // child element starts.
    WriteBaseXmlAttributes(*this, w);
    w.writeStartElement(QStringLiteral("conn_content"));
    if (NumPhases > 1)
        w.writeAttribute(QStringLiteral("NumPhases"), QString::number(NumPhases));
    if (PhaseOffs != 0)
        w.writeAttribute(QStringLiteral("PhaseOffs"), QString::number(PhaseOffs));
    // NaN fails every comparison with 0, so it needs its own test to be written at all.
    if (kV > 0 || std::isnan(kV))
        w.writeAttribute(QStringLiteral("kV"), XmlDoubleText(kV));
    w.writeAttribute(QStringLiteral("Pos1X"), QString::number(End1.x()));
    w.writeAttribute(QStringLiteral("Pos1Y"), QString::number(End1.y()));
    w.writeAttribute(QStringLiteral("Pos2X"), QString::number(End2.x()));
    w.writeAttribute(QStringLiteral("Pos2Y"), QString::number(End2.y()));
    w.writeAttribute(QStringLiteral("Color"), QString::number(int32_t(Color)));
    w.writeEndElement();
}

void TRorazodConn::ReadXML(QXmlStreamReader& r, uint16_t, XmlLoadReport& report)
{
    // The attributes must be taken before the reader moves on to the first child.
    ReadBaseXmlAttributes(*this, r.attributes(), report);
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("conn_content")) {
            r.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = r.attributes();
        const XmlIntReader in(a, QStringLiteral("conn"), report);
        NumPhases = in.get<uint8_t>("NumPhases", 1);
        PhaseOffs = in.get<uint8_t>("PhaseOffs", 0);
        kV = float(in.real("kV", 0));
        End1 = QPoint(in.get<int>("Pos1X", 2500), in.get<int>("Pos1Y", 2500));
        End2 = QPoint(in.get<int>("Pos2X", 2500), in.get<int>("Pos2Y", 2500));
        // Written as the signed 32-bit form of the colour.
        Color = uint32_t(in.get<int>("Color", 0));
        // Consumes the end of conn_content; otherwise the loop would stop at that end tag and
        // leave the reader inside the object's element.
        r.skipCurrentElement();
    }
}

bool TRorazodConn::SameAs(const TRorazodObject& other) const
{
    return dynamic_cast<const TRorazodConn*>(&other) && TRorazodObject::SameAs(other);
}

// Both ends follow the wire, so MoveBy then shifts it whole.
void TRorazodConn::SetSelected(bool value)
{
    Selected = value;
    End1Selected = value;
    End2Selected = value;
}

} // namespace rz
