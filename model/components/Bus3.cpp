/*
 * Draws, labels and stores a bar whose length and enabled nodes follow data value 1, while data
 * values 3 and 4 supply its load text and arrow. Draw takes the count from ConnectionPoints and
 * the geometry from BarEnds, then puts the text of GetPQText at Pos + PQOffset. Label index -1
 * stands for that text in GetLabelRect, MoveLabel and HitLabel. Both loaders call LabelLoadUnits
 * only after the base part has been read, since it edits data items that must already exist.
 */
#include "model/components/Bus3.h"
#include "services/StreamReader.h"

#include "services/StreamHelpers.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/components/Line3.h"
#include "model/DrawColors.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace rz {

QString TRorazodBus3::GetPQText() const
{
    if (PQUser)
        return PQText;
    const double p = GetDataValue(3);
    const double q = GetDataValue(4);
    QString s;
    if (std::fabs(p) > 1e-12)
        s = FormatValueNumber(p);
    // The sign is written here and the magnitude afterwards, so it stands before the j: P 10 with
    // Q -5 gives the text of 10, then "-j", then the text of 5. A plus appears only when a P part
    // precedes it, and two zero values give an empty text.
    if (std::fabs(q) > 1e-12) {
        if (q < 0)
            s += QLatin1Char('-');
        else if (!s.isEmpty())
            s += QLatin1Char('+');
        s += QLatin1Char('j') + FormatValueNumber(std::fabs(q));
    }
    return s;
}

int TRorazodBus3::ConnectionPoints() const
{
    const double v = GetDataValue(1);
    // A damaged value must not run the node loops or the bar length away.
    if (!(v > 0))
        return 0;
    // The limit is applied while the value is still a double, so a huge number cannot overflow the
    // conversion to int. The test above also turns NaN into 0.
    return int(std::min<double>(std::nearbyint(v), NodeCount()));
}

std::array<QPoint, 2> TRorazodBus3::BarEnds(int n) const
{
    // Nodes lie 10 units apart and the bar overhangs by 5 at both ends. With n = 3 and an icon
    // scale of 1, e is 25, so at angle 0 the bar runs from -5 to 25 around Pos.
    const int e = (n - 1) * Image.ScaleIconX * 10 + 5;
    switch (Angle) {
    case 90: return {Pos + QPoint(0, 5), Pos + QPoint(0, -e)};
    case 180: return {Pos + QPoint(5, 0), Pos + QPoint(-e, 0)};
    case 270: return {Pos + QPoint(0, -5), Pos + QPoint(0, e)};
    default: return {Pos + QPoint(-5, 0), Pos + QPoint(e, 0)};
    }
}

void TRorazodBus3::Draw(ObjectCanvas& g, int nodeSize, int mode)
{
    CircuitContext* ctx = Context();
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    if (!view.ShowComponents)
        return;
    const int n = ConnectionPoints();
    // The last node keeps its state.
    for (int i = 1; i < NodeCount(); ++i)
        Nodes.GetItem(i - 1)->Enabled = i <= n;

    // The order of these cases sets their priority: hidden wins over highlighting, and
    // highlighting over the voltage colour.
    const bool hidden = IsHidden();
    g.SetPenMode(mode);
    if (hidden) {
        g.PenColor(kSilver);
        g.BackColor(g.Background());
    } else if (mode == pmNotXor || Highlighted) {
        g.PenColor(kLime);
        g.BackColor(kLime);
    } else if (PSColor) {
        g.PenColor(VoltageBandColor(GetDataValue(2)));
    } else {
        g.PenColor(kBlack);
        g.BackColor(kBlack);
    }
    const std::array<QPoint, 2> bar = BarEnds(n);
    g.PenWidth(3);
    g.MoveTo(bar[0].x(), bar[0].y());
    g.LineTo(bar[1].x(), bar[1].y());
    // Pen and background are reset before the hidden bar returns, so later drawing doesn't inherit
    // the thick or coloured pen. A hidden bar gets no arrow, labels or nodes.
    g.PenWidth(1);
    g.PenColor(kBlack);
    g.BackColor(kBlack);
    if (hidden)
        return;

    if (GetDataValue(3) != 0 || GetDataValue(4) != 0) {
        const QPoint d = bar[1] - bar[0];
        const int len = std::max(std::abs(d.x()), std::abs(d.y()));
        // The arrow extends the bar by 10 units in its own direction. With n = 0 and an icon scale
        // of 1 both ends coincide, len is 0, and the fixed step to the right avoids a division by
        // zero.
        const QPoint step = len > 0 ? d * 10 / len : QPoint(10, 0);
        const std::array<QPoint, 2> arrow = {bar[1], bar[1] + step};
        const std::array<uint8_t, 2> styles = {0, 2};
        const std::array<int, 2> sizes = {0, 4};
        g.DrawArrow(arrow, styles, sizes);
    }
    if (PQOnScreen) {
        FontSpec f = Font();
        // Size 0 keeps the size of the component's own font.
        if (PQFontSize > 0)
            f.SetPointSize(PQFontSize);
        const FontSpec saved = g.Font();
        g.SetFont(f);
        const QPoint at = Pos + PQOffset;
        if (mode == pmNotXor) {
            g.XORText(at, GetPQText(), 0);
        } else {
            g.PenColor(kGreen);
            g.DrawText(at.x(), at.y(), GetPQText());
        }
        g.SetFont(saved);
    }
    // The icon's bounds must follow the bar length, 35 for three points; EditIcon is called only
    // when they differ.
    if (Image.Icon().BRect.Right != n * 10 + 5)
        Image.EditIcon().BRect.Right = n * 10 + 5;
    if (view.ShowLabels)
        DrawNodeNames(g, mode);
    DrawNodes(g, 0, mode, nodeSize);
}

void TRorazodBus3::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* b = dynamic_cast<const TRorazodBus3*>(&source);
    // Self-assignment has to stop here, because the last line would otherwise overwrite the stored
    // PQText with the generated text.
    if (!b || b == this)
        return;
    PQOnScreen = b->PQOnScreen;
    PQUser = b->PQUser;
    PQFontSize = b->PQFontSize;
    PSColor = b->PSColor;
    PQOffset = b->PQOffset;
    PQText = b->GetPQText();
}

Rect TRorazodBus3::GetLabelRect(ObjectCanvas& g, int index) const
{
    if (index >= 0)
        return TRorazodComp::GetLabelRect(g, index);
    // The text is measured in the canvas's current font and then scaled to PQFontSize. From size 8
    // to 16 both dimensions double and the rectangle moves up by 6.
    Rect r = index == -1 ? g.TextRect(Pos + PQOffset, GetPQText(), 100) : Rect{};
    const int fs = g.Font().PointSize;
    if (fs > 0) {
        r.Right = r.Left + r.Width() * PQFontSize / fs;
        r.Bottom = r.Top + r.Height() * PQFontSize / fs;
        r = r.Offset(0, fs - PQFontSize + 2);
    }
    return r;
}

void TRorazodBus3::MoveLabel(QPoint delta, int index, bool snap)
{
    if (index != -1) {
        TRorazodComp::MoveLabel(delta, index, snap);
        return;
    }
    PQOffset += delta;
    // Snapping acts on the offset from the component, not on the absolute position.
    if (snap)
        SnapPointToGrid(PQOffset, 5);
}

bool TRorazodBus3::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    if (TRorazodComp::HitLabel(g, p, index))
        return true;
    if (GetLabelRect(g, -1).Contains(p)) {
        index = -1;
        return true;
    }
    return false;
}

void TRorazodBus3::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    // LoadFromStream reads these fields in exactly this order, so a change here needs the same
    // change there.
    WritePoint(s, PQOffset);
    WriteUInt8(s, PQUser);
    WriteWideStr(s, PQText);
    WriteUInt8(s, PQOnScreen);
    WriteUInt8(s, PQFontSize);
    WriteUInt8(s, PSColor);
}

void TRorazodBus3::LabelLoadUnits()
{
    // The deck has always read P and Q in MW and Mvar (with V in kV); bars
    // saved while their items were labelled W and var keep their numbers
    // and get the labels those numbers mean.
    const std::pair<int, const char*> units[] = {{3, "MW"}, {4, "Mvar"}};
    for (const auto& [n, unit] : units) {
        // An absent item is skipped, and a unit other than W or var is left as it is.
        TData* item = GetData(n);
        const QString was = item ? item->Unit.get().trimmed() : QString();
        if (item && (was == QLatin1String("W") || was == QLatin1String("var")))
            item->Unit = QLatin1String(unit);
    }
}

void TRorazodBus3::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    LabelLoadUnits();
    PQOffset = ReadPoint(s, "PQ label offset");
    PQUser = s.UInt8("PQ user flag") != 0;
    PQText = s.WideStr();
    PQOnScreen = s.UInt8("PQ label flag") != 0;
    PQFontSize = s.UInt8("PQ font size");
    PSColor = s.UInt8("voltage colour flag") != 0;
}

void TRorazodBus3::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("BUS3"));
    if (PQOnScreen) {
        w.writeAttribute(QStringLiteral("PQOnScreen"), XmlBoolText(true));
        w.writeAttribute(QStringLiteral("PQPosX"), QString::number(PQOffset.x()));
        w.writeAttribute(QStringLiteral("PQPosY"), QString::number(PQOffset.y()));
        w.writeAttribute(QStringLiteral("PQUser"), XmlBoolText(PQUser));
        w.writeAttribute(QStringLiteral("PQFontSize"), QString::number(PQFontSize));
        w.writeAttribute(QStringLiteral("PSColor"), XmlBoolText(PSColor));
    }
    w.writeCharacters(PQText);
    w.writeEndElement();
}

void TRorazodBus3::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("BUS3"), [this, &report](QXmlStreamReader& e, const QString& where) {
        // The attributes are copied first because readElementText moves the reader past the
        // element. With PQOnScreen false, position, size and flags fall back to zero or false, as
        // WriteXML leaves them out in that case.
        const QXmlStreamAttributes a = e.attributes();
        const XmlIntReader in(a, where, report);
        PQOnScreen = XmlBool(a, "PQOnScreen");
        PQOffset = PQOnScreen ? QPoint(in.get<int>("PQPosX", 0), in.get<int>("PQPosY", 0)) : QPoint();
        PQUser = PQOnScreen && XmlBool(a, "PQUser");
        PQFontSize = PQOnScreen ? in.get<uint8_t>("PQFontSize", 0) : 0;
        PSColor = PQOnScreen && XmlBool(a, "PSColor");
        PQText = e.readElementText(QXmlStreamReader::SkipChildElements);
    });
    LabelLoadUnits();
}

} // namespace rz
