// Drawing a component's icon holder: the background picture, then the
// bitmap cells or the vector elements, with the markers of output requests,
// statistics entries and flux-linkage output.
#include "services/IconPalette.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Icon.h"
#include "model/decorations/Decorations.h"
#include "model/decorations/Pict.h"
#include "model/RoundEven.h"
#include "model/DrawColors.h"

#include <array>
#include <cmath>
#include <bitset>
#include <span>

namespace rz {

namespace {

// One byte per field is enough, because columns and rows stop at 41 and the palette index goes
// into a one-byte bitmap cell.
struct Triple {
    uint8_t col, row, index;
};

// The marker pixels written over a working copy of a bitmap icon, as
// (column, row, palette index), columns and rows 1..41.
struct MarkerTables {
    static constexpr Triple output1[25] = {
        {1, 1, 241}, {2, 1, 241}, {3, 1, 241}, {2, 2, 241}, {2, 3, 241}, {2, 4, 241}, {2, 5, 241},
        {2, 6, 241}, {2, 7, 241}, {2, 8, 241}, {1, 9, 241}, {2, 9, 241}, {3, 9, 241},
        {4, 5, 242}, {5, 5, 242}, {6, 5, 242}, {7, 5, 242}, {8, 5, 242}, {9, 5, 242}, {10, 5, 242},
        {11, 5, 242}, {9, 3, 242}, {10, 4, 242}, {10, 6, 242}, {9, 7, 242}};
    static constexpr Triple output2[17] = {
        {1, 1, 241}, {1, 2, 241}, {2, 3, 241}, {3, 4, 241}, {4, 3, 241}, {5, 2, 241}, {5, 1, 241},
        {7, 2, 242}, {8, 2, 242}, {9, 2, 242}, {10, 2, 242}, {11, 2, 242}, {12, 2, 242},
        {10, 1, 242}, {11, 1, 242}, {10, 3, 242}, {11, 3, 242}};
    static constexpr Triple output3[36] = {
        {1, 1, 241}, {2, 1, 241}, {3, 1, 241}, {2, 2, 241}, {2, 3, 241}, {2, 4, 241}, {2, 5, 241},
        {1, 6, 241}, {2, 6, 241}, {3, 6, 241},
        {5, 1, 241}, {5, 2, 241}, {6, 3, 241}, {7, 4, 241}, {8, 3, 241}, {9, 2, 241}, {9, 1, 241},
        {1, 8, 242}, {2, 8, 242}, {3, 8, 242}, {4, 8, 242}, {5, 8, 242}, {6, 8, 242}, {7, 8, 242},
        {8, 8, 242}, {9, 8, 242}, {10, 8, 242}, {11, 8, 242}, {12, 8, 242},
        {10, 6, 242}, {11, 7, 242}, {11, 9, 242}, {10, 10, 242}, {1, 7, 242}, {1, 9, 242}, {1, 10, 242}};
    static constexpr Triple output4[21] = {
        {1, 1, 242}, {1, 2, 242}, {1, 3, 242}, {1, 4, 242}, {1, 5, 242}, {2, 1, 242}, {3, 1, 242},
        {3, 2, 242}, {3, 3, 242}, {2, 3, 242},
        {5, 1, 242}, {5, 2, 242}, {5, 3, 242}, {5, 4, 242}, {5, 5, 242}, {6, 1, 242}, {7, 1, 242},
        {6, 3, 242}, {7, 3, 242}, {6, 5, 242}, {7, 5, 242}};
    // Also the second part of the flux marker.
    static constexpr Triple output5[18] = {
        {24, 2, 244}, {25, 2, 244}, {26, 2, 244}, {27, 2, 244}, {28, 2, 244},
        {24, 7, 244}, {25, 7, 244}, {26, 7, 244}, {27, 7, 244}, {28, 7, 244},
        {24, 3, 244}, {24, 4, 244}, {24, 5, 244}, {24, 6, 244},
        {28, 3, 244}, {28, 4, 244}, {28, 5, 244}, {28, 6, 244}};
    // Also the statistics marker.
    static constexpr Triple output6[21] = {
        {1, 1, 241}, {2, 1, 241}, {3, 1, 241}, {1, 2, 241}, {1, 3, 241}, {2, 3, 241}, {3, 3, 241},
        {3, 4, 241}, {1, 5, 241}, {2, 5, 241}, {3, 5, 241},
        {5, 5, 242}, {6, 4, 242}, {6, 5, 242}, {7, 2, 242}, {7, 3, 242}, {7, 4, 242}, {7, 5, 242},
        {8, 3, 242}, {8, 4, 242}, {8, 5, 242}};
    // Column 21 is the middle of the 41 columns, so this upright line stands over the component's
    // centre, from 20 to 11 pixels above it before rotation.
    static constexpr Triple flux1[10] = {{21, 1, 240}, {21, 2, 240}, {21, 3, 240}, {21, 4, 240},
                                         {21, 5, 240}, {21, 6, 240}, {21, 7, 240}, {21, 8, 240},
                                         {21, 9, 240}, {21, 10, 240}};
};

// The returned span points into static tables, so it stays valid after the call. A request outside
// 1..6 gives an empty span, for which putMarker writes nothing.
std::span<const Triple> outputMarker(int request)
{
    switch (request) {
    case 1: return MarkerTables::output1;
    case 2: return MarkerTables::output2;
    case 3: return MarkerTables::output3;
    case 4: return MarkerTables::output4;
    case 5: return MarkerTables::output5;
    case 6: return MarkerTables::output6;
    default: return {};
    }
}

// Cells are stored column by column: column 2, row 3 is cell 1 * 41 + 2 = 43. The range test must
// come before the index is formed, since a zero column or row would give a wrong or huge index.
// Later markers overwrite earlier ones where they share a cell.
void putMarker(std::span<const Triple> t, IconBitmap& cells)
{
    for (const Triple& p : t)
        if (p.col >= 1 && p.col <= 41 && p.row >= 1 && p.row <= 41)
            cells[size_t((p.col - 1) * 41 + (p.row - 1))] = p.index;
}

bool fluxOutput(const TRorazodComp& comp)
{
    return comp.Nonlin.Flag != 0;
}

} // namespace

// Picks the single colour that replaces an icon's own colours, or nothing when the icon keeps
// them. The order of the tests is the priority: dragging wins over hidden, hidden over selected,
// selected over unopened, so a component both hidden and selected is silver.
std::optional<Rgba> TRorazodImage::StateColor(const TRorazodComp& comp, int mode)
{
    if (mode == pmNotXor)
        return kLime;
    if (comp.IsHidden())
        return kSilver;
    if (comp.IsSelected())
        return kLime;
    if (comp.Unopened)
        return kRed;
    return {};
}

// Replaces the first "#@" mark and the token after it, which ends at the next space or the end of
// the text. "V#@2 kV" becomes "V", data text 2, then " kV", with the space kept. Later marks in
// the same text are left as they are.
QString TRorazodImage::ExpandText(const QString& text, const TRorazodComp& comp)
{
    const qsizetype at = text.indexOf(QLatin1String("#@"));
    if (at < 0)
        return text;
    qsizetype end = text.indexOf(QLatin1Char(' '), at + 2);
    if (end < 0)
        end = text.size();
    const QString token = text.mid(at + 2, end - at - 2);
    bool ok = false;
    int n = token.toInt(&ok);
    // A missing or non-numeric token counts as 0, so a bare "#@" shows the component's name in
    // lower case.
    if (!ok)
        n = 0;
    QString replacement;
    if (n == 0)
        replacement = comp.Id.toLower();
    else if (n >= 1 && n <= comp.DataCount())
        replacement = comp.GetDataText(n);
    else
        return text;
    return text.left(at) + replacement + text.mid(end);
}

// Turns an icon coordinate into a canvas point: mirror first, then scale, then rotate about the
// icon's origin, and add the position last. With scales of 2, angle 90 and no flip, (3, 1) becomes
// (2, -6), so a point on the right moves to the top. Flipped, it becomes (2, 6). For an angle that
// is not a quarter turn the point is neither scaled nor rotated, only mirrored and moved.
QPoint TRorazodImage::MapIconPoint(QPoint p, QPoint position, int sx, int sy, bool flip, int angle)
{
    const int x = flip ? -p.x() : p.x();
    const int y = p.y();
    QPoint q;
    switch (angle) {
    case 0: q = {sx * x, sy * y}; break;
    case 90: q = {sy * y, -sx * x}; break;
    case 180: q = {-sx * x, -sy * y}; break;
    case 270: q = {-sy * y, sx * x}; break;
    default: q = {x, y}; break;
    }
    return q + position;
}

// The picture is drawn first so that the icon's cells or elements lie on top of it. The state
// colour is worked out once here and handed to whichever drawing method suits the icon. Owner must
// be null or a TRorazodComp, because the cast does not check.
void TRorazodImage::Draw(ObjectCanvas& g, QPoint position, bool showOutput, bool showStatistics, int mode)
{
    auto* comp = static_cast<TRorazodComp*>(Owner);
    if (comp == nullptr)
        return;
    if (Picture && Picture->hasGraphic()) {
        if (mode == pmNotXor) {
            g.PenWidth(1);
            g.BackColor(kLime);
        }
        g.SetPenMode(mode);
        // During a drag the picture is never drawn transparent, whatever PictureTransparent says.
        const bool transparent = mode != pmNotXor && PictureTransparent;
        g.DrawPicture(position + PictureOffset, PictureWidth, *Picture, transparent);
    }
    const std::optional<Rgba> state = StateColor(*comp, mode);
    if (Icon().IsVector)
        DrawVector(g, *comp, position, showOutput, showStatistics, mode, state);
    else
        DrawBitmap(g, *comp, position, showOutput, showStatistics, mode, state);
}

// Writes the markers into the cells first and then plots the 41 by 41 grid, so the markers turn
// with the icon. Nothing is drawn for an icon without pixels or for an angle that is not a quarter
// turn.
void TRorazodImage::DrawBitmap(ObjectCanvas& g, const TRorazodComp& comp, QPoint position, bool showOutput,
                               bool showStatistics, int mode, std::optional<Rgba> state) const
{
    if (!Icon().Pixels)
        return;
    // This must be a copy: the markers are written into it and would otherwise stay in the icon
    // itself.
    IconBitmap cells = *Icon().Pixels;
    // Statistics come before output, so a component with both shows only the statistics marker.
    if (showStatistics && comp.HasStatTab())
        putMarker(MarkerTables::output6, cells);
    else if (showOutput && comp.OutputEnable && comp.Output >= 1 && comp.Output <= 6)
        putMarker(outputMarker(comp.Output), cells);
    // The flux marker is added on top of either marker above. It uses columns 21 to 28, clear of
    // the other markers, which end at column 12, except for output 5, whose cells are the same.
    if (comp.Nonlinear && fluxOutput(comp)) {
        putMarker(MarkerTables::flux1, cells);
        putMarker(MarkerTables::output5, cells);
    }
    g.SetPenMode(mode);
    const bool drag = mode == pmNotXor;
    if (drag)
        g.PenBackColor(kLime, kLime);
    const int angle = comp.Angle;
    // Since other angles leave here, the default branch of the switch below can only mean 270.
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return;
    const int l = position.x(), t = position.y();
    for (int c = 1; c <= 41; ++c)
        for (int r = 1; r <= 41; ++r) {
            const uint8_t index = cells[size_t((c - 1) * 41 + (r - 1))];
            if (index == kTransparentIndex)
                continue;
            // Cell (21, 21) falls on the component's position, and offsets run from -20 to 20.
            // Cell (24, 2) has x = 3 and y = -19, so at angle 90 it is plotted at (l - 19, t - 3).
            // The turns match those of MapIconPoint at scale 1.
            const int x = c - 21, y = r - 21;
            QPoint at;
            switch (angle) {
            case 0: at = {l + x, t + y}; break;
            case 90: at = {l + y, t - x}; break;
            case 180: at = {l - x, t - y}; break;
            default: at = {l - y, t + x}; break;
            }
            // A drag plots each cell in the pen colour set above and ignores its palette index.
            // Otherwise the state colour, if there is one, replaces the colour of every visible
            // cell, markers included.
            if (drag)
                g.SetPixel(at.x(), at.y());
            else
                g.SetPixColor(at.x(), at.y(), state.value_or(ColorFromRef(IconIndexToColor(index))), false);
        }
}

// Maps all the shape's points to the canvas, sets up pen and brush, then draws by kind. Clearing
// setPen keeps the pen colour the caller has set, which is how a state colour reaches the outline.
// Kinds that need two or four points draw nothing when the shape has fewer.
void TRorazodImage::DrawShape(ObjectCanvas& g, QPoint position, int phaseWidth, bool setBrush, bool setPen,
                              const TIconShape& shape, int scaleY, int scaleX, bool flip, int angle)
{
    std::vector<QPoint> pts(shape.Points.size());
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = MapIconPoint(shape.Points[i], position, scaleX, scaleY, flip, angle);
    if (setPen)
        g.PenColor(ColorFromRef(uint32_t(shape.Color)));
    if (setBrush)
        g.BackColor(ColorFromRef(uint32_t(shape.BrushColor)));
    const double zoom = g.ZoomFactor();
    g.PenWidth(roundEven(zoom * shape.PenWidth));
    g.SetPenStyle(PenStyleOfByte(shape.PenStyle));
    g.SetBrushStyle(shape.BrushStyle == 1 ? BrushStyle::Clear : BrushStyle::Solid);
    // Points 3 and 4 are also read unmapped, because for kinds 1, 2 and 9 they carry numbers such
    // as arrow styles and sizes, which must not be scaled, turned or moved.
    const QPoint stored3 = shape.GetPoint(3), stored4 = shape.GetPoint(4);
    // Flipping or rotating can swap the corners, so they are put back in order. Call this only
    // after checking `two`, as it reads the first two points.
    auto rectOf = [&] { return Rect{pts[0].x(), pts[0].y(), pts[1].x(), pts[1].y()}.Normalized(); };
    const bool two = pts.size() >= 2;
    const bool four = pts.size() >= 4;
    switch (shape.Kind) {
    case 0:
        if (two)
            g.LineSeg(pts[0], pts[1]);
        break;
    case 1:
        if (two)
            g.DrawRotRoundRect(rectOf(), stored3.x(), stored4.x());
        break;
    case 2:
        if (two)
            g.DrawEllipse(rectOf(), stored3.x());
        break;
    case 3: g.DrawPolyLine(pts); break;
    case 4: g.DrawPolygon(pts); break;
    case 5:
        if (four)
            g.DrawArc(std::span<const QPoint, 4>(pts.data(), 4));
        break;
    case 6: g.DrawBezier(pts); break;
    case 7:
        if (four)
            g.DrawPie(std::span<const QPoint, 4>(pts.data(), 4));
        break;
    case 8:
        if (two) {
            // A node connection takes the wider of its own pen and the phase width: at zoom 2, a
            // pen width of 1 with three phases gives max(2, 6) = 6. A phase width of 0 leaves the
            // shape's own width in force.
            g.PenWidth(std::max(roundEven(zoom * shape.PenWidth), roundEven(zoom * phaseWidth)));
            g.DrawNodeConn(pts[0], pts[1]);
        }
        break;
    case 9:
        if (two) {
            const std::array<QPoint, 2> ends{pts[0], pts[1]};
            const std::array<uint8_t, 2> styles{uint8_t(stored3.x() & 0xFF), uint8_t(stored3.y() & 0xFF)};
            const std::array<int, 2> sizes{stored4.x(), stored4.y()};
            g.DrawArrow(ends, styles, sizes);
        }
        break;
    default:
        break;
    }
}

// Draws `shown` centred on the text's mapped position. The size is measured with the font already
// selected, so SetFont must stay ahead of TextSize.
void TRorazodImage::DrawText(ObjectCanvas& g, QPoint position, bool setPen, const TIconText& text,
                             const QString& shown, int scaleY, int scaleX, bool flip, int angle)
{
    FontSpec f(text.FontName());
    const uint8_t style = text.GetFontStyle();
    f.Bold = (style & 1) != 0;
    f.Italic = (style & 2) != 0;
    f.Underline = (style & 4) != 0;
    f.StrikeOut = (style & 8) != 0;
    // The smaller of the two scales sets the font size, and the result is kept at 1 point or more.
    f.SetPointSize(std::max(1, roundEven(std::min(scaleX, scaleY) * double(text.FontSize))));
    g.SetFont(f);
    const QSize size = g.TextSize(shown.trimmed(), 100);
    const int w = size.width(), h = size.height();
    QPoint p = MapIconPoint(QPoint(text.PosX, text.PosY), position, scaleX, scaleY, flip, angle);
    int a = text.GetAngle();
    // Only texts marked to rotate take on the component's angle: 270 + 180 = 450 is brought back
    // to 90.
    if (text.GetRotate()) {
        a += angle;
        while (a >= 360)
            a -= 360;
    }
    // The text is anchored at its bottom left corner, so the point moves from the centre to that
    // corner. A text 20 wide and 10 high shifts by (-10, 5) at angle 0 and by (5, 10) at angle 90,
    // where it runs upwards. At other angles the text starts at the point itself.
    switch (a) {
    case 0: p += QPoint(-w / 2, h / 2); break;
    case 90: p += QPoint(h / 2, w / 2); break;
    case 180: p += QPoint(w / 2, -h / 2); break;
    case 270: p += QPoint(-h / 2, -w / 2); break;
    default: break;
    }
    g.BackColor(g.Background());
    g.SetBrushStyle(BrushStyle::Clear);
    if (setPen)
        g.PenColor(ColorFromRef(uint32_t(text.Color)));
    g.TextAlign(HAlign::Left, VAlign::Bottom);
    if (g.GetPenMode() == pmNotXor)
        g.XORText(p, shown, a);
    else
        g.DrawRotatedText(p, shown, a);
}

// A drawn text's font index above the table is mended to its last font, as
// reading its font name does; an icon without such texts stays shared.
void TRorazodImage::repairFontIndices()
{
    const TIconElementList& elements = Icon().Elements;
    for (int i = 0; i < elements.Count(); ++i) {
        const TIconElement* e = elements.GetItem(i);
        if (e->Visible && e->type() == TIconElement::Type::Text && static_cast<const TIconText*>(e)->FontIdx > 8) {
            // Asking for the editable icon may replace a shared one, so `elements` is not used
            // after this call. The inner loop starts at i because no earlier visible text needs
            // mending, and calls GetFontName only for its effect on the index.
            TIconElementList& own = EditIcon().Elements;
            for (int k = i; k < own.Count(); ++k)
                if (own.GetItem(k)->Visible && own.GetItem(k)->type() == TIconElement::Type::Text)
                    static_cast<TIconText*>(own.GetItem(k))->GetFontName();
            return;
        }
    }
}

// Draws the visible elements in list order, then the output or statistics tag, and finally resets
// pen width, pen style, brush style and font for the next drawing.
void TRorazodImage::DrawVector(ObjectCanvas& g, TRorazodComp& comp, QPoint position, bool showOutput,
                               bool showStatistics, int mode, std::optional<Rgba> state)
{
    g.SetPenMode(mode);
    g.BackColor(g.Background());
    const bool own = !state.has_value();
    const bool flip = comp.FlipLR;
    const int angle = comp.Angle;
    // The phase width stops at 3 and is 0 for components that are not multi-phase, which leaves
    // DrawShape to use the line's own width.
    const int phaseWidth = comp.MultiPhase ? std::min<int>(comp.NumPhases, 3) : 0;
    const FontSpec savedFont = g.Font();
    // This has to run before the element list is fetched, since it may switch to another copy of
    // the icon.
    repairFontIndices();
    const TIconElementList& elements = Icon().Elements;
    for (int i = 0; i < elements.Count(); ++i) {
        const TIconElement* e = elements.GetItem(i);
        if (!e->Visible)
            continue;
        // With a state colour the pen is set here for each element, and `own` being false stops
        // DrawShape and DrawText from changing it. Shapes still fill with their own brush colour.
        if (!own)
            g.PenColor(*state);
        if (e->type() == TIconElement::Type::Shape) {
            DrawShape(g, position, phaseWidth, true, own, static_cast<const TIconShape&>(*e), ScaleIconY, ScaleIconX,
                      flip, angle);
        } else {
            const auto& t = static_cast<const TIconText&>(*e);
            DrawText(g, position, own, t, ExpandText(t.Text, comp), ScaleIconY, ScaleIconX, flip, angle);
        }
    }
    if (showOutput && (showStatistics || comp.OutputEnable)) {
        const QPoint ext(roundEven(double(Icon().ExtPX) * ScaleIconX), roundEven(double(Icon().ExtPY) * ScaleIconY));
        // The offset is already scaled, so the mapping uses scale 1 to avoid scaling it twice.
        // With an offset of 10 and a scale of 2, the anchor lies 20 from the position.
        const QPoint anchor = MapIconPoint(ext, position, 1, 1, false, angle);
        const bool stats = showStatistics && comp.HasStatTab();
        if (stats || (comp.Output >= 1 && comp.Output <= 4)) {
            TIconShape arrow;
            arrow.Kind = 9;
            arrow.Points = {{0, 0}, {5, 0}, {0, 2}, {0, 2}};
            arrow.PenWidth = 1;
            DrawShape(g, anchor, 0, true, own, arrow, 1, 1, flip, angle);
            TIconText label;
            // The label is centred on this offset, left of the arrow, which runs from 0 to 5.
            // Outputs 3 and 4 sit two units further out.
            label.PosX = comp.Output >= 3 && !stats ? -6 : -4;
            label.FontIdx = 0;
            label.FontSize = 7;
            label.Color = 128;
            label.Flags = 0x82;
            // The text table is read only for outputs 1 to 4, as the test above ensures when no
            // statistics tag is drawn.
            label.Text = stats ? QStringLiteral("S") : QString::fromLatin1(OutputMarkerTexts[comp.Output]);
            if (!own)
                g.PenColor(*state);
            DrawText(g, anchor, own, label, label.Text, 1, 1, flip, angle);
        }
    }
    g.PenWidth(1);
    g.SetPenStyle(PenStyle::Solid);
    g.SetBrushStyle(BrushStyle::Solid);
    g.SetFont(savedFont);
    // This comes after the element loop, so it has no effect on what was just drawn.
    if (comp.Kind == ckNonlinInit) {
        std::bitset<256> show, hide;
        if (fluxOutput(comp)) {
            show.set(1);
        } else {
            show.set(0);
            hide.set(1);
        }
        ShowHideTags(show, hide);
    }
}

} // namespace rz
