/*
 * Draws mouse cursors as vector paths on a transparent 32 by 32 pixmap. ProgramCursor checks the
 * id, takes the path from one of the shape functions and has outline fill it white with a thin
 * black edge. The pen and smoothing that outline sets on the painter stay in force for the black
 * drops added to the pen and the bucket.
 */
#include "services/gui/ProgramCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace rz {

namespace program_cursors {

QPixmap canvas()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    return pm;
}

void outline(QPainter& p, const QPainterPath& path)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

QPainterPath pointer()
{
    QPainterPath a;
    a.moveTo(1, 1);
    a.lineTo(1, 17);
    a.lineTo(5, 13);
    a.lineTo(8, 20);
    a.lineTo(11, 19);
    a.lineTo(8, 12);
    a.lineTo(13, 12);
    a.closeSubpath();
    return a;
}

QPainterPath hand(bool closed)
{
    QPainterPath h;
    h.addRoundedRect(QRectF(6, 12, 14, 12), 4, 4);
    const int fingers = 4;
    for (int i = 0; i < fingers; ++i) {
        const double x = 6.5 + i * 3.4;
        // Open, the outer fingers start at y 5 and the inner two at 3, all 11 high. Closed, all
        // four start at 9 and are 6 high, so they show just 3 above the palm at 12.
        h.addRoundedRect(QRectF(x, closed ? 9 : 3 + (i == 0 || i == 3 ? 2 : 0), 3, closed ? 6 : 11), 1.5, 1.5);
    }
    h.addRoundedRect(QRectF(2, closed ? 14 : 12, 6, 4), 2, 2);
    // Merges the overlapping parts, so outline strokes no edges inside the hand.
    return h.simplified();
}

QPainterPath pen()
{
    QPainterPath p;
    p.moveTo(1, 31);
    p.lineTo(3, 24);
    p.lineTo(22, 5);
    p.lineTo(27, 10);
    p.lineTo(8, 29);
    p.closeSubpath();
    return p;
}

QPainterPath bucket()
{
    QPainterPath b;
    b.moveTo(8, 10);
    b.lineTo(20, 4);
    b.lineTo(27, 16);
    b.lineTo(15, 22);
    b.closeSubpath();
    return b;
}

} // namespace program_cursors

using namespace program_cursors;

bool IsProgramCursor(int id) { return id >= kFirstProgramCursor && id <= kLastProgramCursor; }

QCursor ProgramCursor(int id)
{
    if (!IsProgramCursor(id))
        return QCursor(Qt::ArrowCursor);
    QPixmap pm = canvas();
    QPainter p(&pm);
    // The tip of the pointer's path; the other shapes set their own hot spot.
    QPoint hot(1, 1);
    switch (id) {
    case 101: outline(p, pointer()); break;
    case 102:
        outline(p, hand(false));
        hot = QPoint(13, 13);
        break;
    case 103:
        outline(p, hand(true));
        hot = QPoint(13, 15);
        break;
    case 104:
        outline(p, pen());
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(2.5, 29.5), 1.5, 1.5);
        hot = QPoint(1, 31);
        break;
    // Only 105 arrives here, but a raised kLastProgramCursor would bring new ids here as well.
    default:
        outline(p, bucket());
        // The paint running out of the bucket's lip.
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(6, 25), 2.5, 3.5);
        hot = QPoint(6, 29);
        break;
    }
    p.end();
    return QCursor(pm, hot.x(), hot.y());
}

} // namespace rz
