/*
 * Paints a vector icon's elements and the editor's marks through one drawing context, onto a given
 * painter, a bitmap or an SVG document. VectorDrawElements sets the painting order: picture,
 * guides, elements, selection handles, nodes, frame, with later steps covering earlier ones.
 * VectorDrawToCanvas wraps a painter in a context and calls it at zoom 1; the bitmap and SVG
 * functions supply that painter. A list passed in replaces the editor's own elements and leaves
 * out the selection marks.
 */
#include "dialogs/icons/VectorIconDraw.h"

#include "editor/Grafix.h"
#include "model/RoundEven.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace rz {

namespace vector_icon_draw {

// The red byte is the lowest: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor fromRef(int32_t ref)
{
    const auto c = uint32_t(ref);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont fontOf(TIconText& t)
{
    QFont f(t.GetFontName());
    // The style is a set of bits, so 5 means bold and underlined. A point size below 1 is raised
    // to 1, as QFont takes no size of zero or less.
    const uint8_t style = t.GetFontStyle();
    f.setBold((style & 1) != 0);
    f.setItalic((style & 2) != 0);
    f.setUnderline((style & 4) != 0);
    f.setStrikeOut((style & 8) != 0);
    f.setPointSize(std::max(1, int(t.FontSize)));
    return f;
}

void filledSquare(TGrafix& g, QPoint c, int d, QColor colour)
{
    g.PenColor(colour);
    g.BackColor(colour);
    g.SetPenStyle(PenStyle::Solid);
    g.SetBrushStyle(BrushStyle::Solid);
    g.PenWidth(1);
    g.DrawRect(TGrafix::CenterRect(c, d, d));
}

void guides(TGrafix& g, const VectorDrawOptions& o)
{
    if (!o.nodeGrid && !o.symmetry)
        return;
    g.PenWidth(1);
    g.SetPenStyle(PenStyle::Dot);
    g.SetBrushStyle(BrushStyle::Clear);
    // Starting at a multiple of 10 makes v reach exactly 0, where the red symmetry axes replace
    // the grey grid lines. With symmetry alone, the other values draw nothing.
    for (int v = -2040; v <= 2040; v += 10) {
        QColor c;
        if (v == 0 && o.symmetry)
            c = Qt::red;
        else if (o.nodeGrid)
            c = QColor(0xC0, 0xC0, 0xC0);
        else
            continue;
        g.PenColor(c);
        g.LineSeg(QPoint(v, -2040), QPoint(v, 2040));
        g.LineSeg(QPoint(-2040, v), QPoint(2040, v));
    }
}

void nodes(TGrafix& g, const TTemplate& t)
{
    const IconRect& fr = t.Image.Icon().BRect;
    const QFont saved = g.QtFont();
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(6);
    g.SetFont(f);
    const QColor grey(0x80, 0x80, 0x80);
    for (const SUPNode& n : t.Nodes) {
        const QPoint p(n.PosX, n.PosY);
        g.PenColor(grey);
        g.BackColor(grey);
        g.SetPenStyle(PenStyle::Solid);
        g.SetBrushStyle(BrushStyle::Solid);
        g.PenWidth(1);
        g.PaintNodeDot(p, 5);
        const QString name = n.Name.text();
        const QSize ext = g.TextSize(name, 100);
        const int w = ext.width(), h = ext.height();
        QPoint at;
        int angle = 0;
        // The name is set outside the frame edge that its node lies within 5 units of. The top and
        // bottom edges are tested first, so a node in a corner gets a turned name.
        if (std::abs(n.PosY - fr.Top) < 5) {
            at = p + QPoint(h / 2, -5);
            angle = 90;
        } else if (std::abs(n.PosY - fr.Bottom) < 5) {
            at = p + QPoint(-(h / 2), 5);
            angle = 270;
        } else if (std::abs(n.PosX - fr.Right) < 5) {
            at = p + QPoint(5, h / 2);
        } else if (std::abs(n.PosX - fr.Left) < 5) {
            at = p + QPoint(-w - 5, h / 2);
        }
        g.SetBrushStyle(BrushStyle::Clear);
        g.TextAlign(HAlign::Left, VAlign::Bottom);
        g.DrawRotatedText(at, name, angle);
    }
    g.SetFont(saved);
}

} // namespace vector_icon_draw

using namespace vector_icon_draw;

VectorDrawOptions VectorShownOptions(const VectorIconEditor& ed)
{
    return VectorDrawOptions{ed.showPicture, ed.nodeGrid, ed.symmetryLines, ed.showNodes, ed.showFrame};
}

QSize VectorTextExtent(TGrafix& g, const TIconText& t)
{
    // fontOf takes a text it may change, hence the copy of the const argument.
    TIconText copy = t;
    const QFont saved = g.QtFont();
    g.SetFont(fontOf(copy));
    const QSize s = g.TextSize(t.Text.trimmed(), 100);
    g.SetFont(saved);
    return s;
}

void VectorDrawElements(TGrafix& g, VectorIconEditor& ed, const VectorDrawOptions& o, TIconElementList* list)
{
    TIconElementList& elements = list ? *list : ed.elements();
    TRorazodImage& image = ed.tmpl().Image;
    g.SetPenMode(pmCopy);
    if (o.picture && image.Picture && image.Picture->hasGraphic())
        g.DrawPicture(image.PictureOffset, image.PictureWidth, *image.Picture, false);
    guides(g, o);

    const QFont saved = g.QtFont();
    for (int i = 0; i < elements.Count(); ++i) {
        TIconElement* e = elements.GetItem(i);
        if (!ed.onShownLayer(*e))
            continue;
        if (auto* s = dynamic_cast<TIconShape*>(e)) {
            TRorazodImage::DrawShape(g, QPoint(0, 0), 0, true, true, *s, 1, 1, false, 0);
            // Kind 8, the node connection, also gets a filled dot at its first point.
            if (s->Kind == 8 && s->PointCount() >= 1) {
                g.BackColor(fromRef(s->Color));
                g.SetBrushStyle(BrushStyle::Solid);
                g.PaintNodeDot(s->GetPoint(1), 8);
            }
        } else {
            auto& t = static_cast<TIconText&>(*e);
            g.SetFont(fontOf(t));
            TRorazodImage::DrawText(g, QPoint(0, 0), true, t, t.Text, 1, 1, false, 0);
        }
    }
    g.SetFont(saved);

    // A list may hold elements other than the selected ones, so no marks are drawn for it.
    if (!list && !ed.selection().empty()) {
        ed.updateFrame();
        const int d = ed.handleSize();
        for (QPoint c : VectorHandleCentres(ed.frame(), d))
            filledSquare(g, c, d, Qt::black);
        TIconShape* s = ed.singleShape();
        if (s && ed.tool() == VectorTool::EditPoints) {
            const int n = VectorPointHandleCount(*s);
            for (int i = 1; i <= n; ++i) {
                QColor c(0, 0xFF, 0);
                // Curve points 1, 4, 7 and so on lie on the curve and keep green squares; those
                // between steer it. Point 2 is joined to point 1 and point 3 to point 4. The
                // square is painted afterwards and covers the line's end.
                if (s->Kind == 6 && ((i - 1) % 3 == 1 || (i - 1) % 3 == 2)) {
                    c = Qt::red;
                    g.PenColor(Qt::red);
                    g.PenWidth(1);
                    g.SetPenStyle(PenStyle::Solid);
                    g.LineSeg(s->GetPoint(i), s->GetPoint((i - 1) % 3 == 1 ? i - 1 : i + 1));
                }
                filledSquare(g, s->GetPoint(i), d, c);
            }
        }
    }
    if (o.nodes)
        nodes(g, ed.tmpl());
    if (o.frame) {
        const TRorazodIcon& icon = ed.icon();
        g.PenColor(Qt::red);
        g.BackColor(Qt::red);
        g.SetBrushStyle(BrushStyle::Solid);
        g.PaintNodeDot(QPoint(icon.ExtPX, icon.ExtPY), 5);
        g.PenColor(QColor(0, 0xFF, 0));
        g.SetPenStyle(PenStyle::Dot);
        g.PenWidth(1);
        g.SetBrushStyle(BrushStyle::Clear);
        g.FrameRect(Rect{icon.BRect.Left, icon.BRect.Top, icon.BRect.Right, icon.BRect.Bottom});
    }
}

void VectorDrawToCanvas(QPainter& p, VectorIconEditor& ed, const Rect& r, const VectorDrawOptions& o,
                        TIconElementList* list)
{
    const double zf = ed.zoom();
    ed.setZoom(1);
    {
        // The inner block ends the context before the zoom is restored and before the caller
        // finishes the painter.
        TGrafix g(&p, std::max(r.Width(), 1), std::max(r.Height(), 1));
        g.SetVirtualRect(r);
        g.SetBackground(Qt::white);
        VectorDrawElements(g, ed, o, list);
    }
    ed.setZoom(zf);
}

QImage VectorExternalBitmap(VectorIconEditor& ed, TTemplate& t, const Rect& r)
{
    ed.clearSelection();
    QImage img(std::max(r.Width(), 1), std::max(r.Height(), 1), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // With the options off and a list given, no picture, guides, nodes, frame or handles reach the
    // bitmap.
    VectorDrawToCanvas(p, ed, r, VectorDrawOptions{false, false, false, false, false}, &t.Image.EditIcon().Elements);
    p.end();
    return img;
}

QByteArray VectorSvg(VectorIconEditor& ed, const Rect& r, const QString& description)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buf);
    gen.setSize(QSize(std::max(r.Width(), 1), std::max(r.Height(), 1)));
    gen.setViewBox(QRect(0, 0, std::max(r.Width(), 1), std::max(r.Height(), 1)));
    gen.setTitle(QStringLiteral("Rorazod"));
    gen.setDescription(description);
    QPainter p(&gen);
    VectorDrawToCanvas(p, ed, r, VectorShownOptions(ed));
    // QSvgGenerator writes the document when painting ends, so bytes is complete only after this
    // call.
    p.end();
    return bytes;
}

} // namespace rz
