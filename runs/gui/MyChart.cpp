/*
 * Turns the shapes queued with AddShape into Qt chart series and shows them in a window that
 * paints its own labels, grid, ticks, legend and arrow heads. FormShow builds series i from shape
 * i and sets the axes to the data; FormClose drops shapes and series when the window hides, so
 * they must be added again before the next showing. A changed axis range reaches Chart1Zoom, which
 * rewrites the range edits and calls Relabel. Relabel fills the label and tick lists in
 * ChartPanel, and the paint methods only read them.
 */
#include "runs/gui/MyChart.h"
#include "services/gui/HelpContext.h"

#include "editor/gui/ChartTools.h"
#include "model/ExprHelpers.h"
#include "runs/gui/MySeriesEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtCharts/QChartView>

#include <cmath>
#include <numbers>
#include <optional>

namespace rz {

// ---------------------------------------------------------------- shapes

TMyChartShape::TMyChartShape(TShapeType aKind, std::span<const PointRec> aPoints, const QColor& aColor,
                             Qt::PenStyle aPenStyle, TShapeStyle aStyle, const QString& aLegend)
    : pKind(aKind), pPoints(aPoints.begin(), aPoints.end()), pPen(aColor), pLegend(aLegend), pStyle(aStyle)
{
    pPen.setStyle(aPenStyle);
}

PointRec TMyChartShape::GetFloatPoint(int aIndex) const
{
    // An index out of range gives a default point, so FormShow can ask for points 0 and 1 of an
    // arrow or ellipse without checking how many there are.
    return aIndex >= 0 && aIndex < NumPoints() ? pPoints[size_t(aIndex)] : PointRec{};
}

QString ChartFloatText(double v, int digits, int expDigits)
{
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? QStringLiteral("0") : QString::number(v);
    // The exponent is rewritten with a capital E, no plus sign and at least expDigits digits. With
    // 4 digits and expDigits 2, 1234567 becomes 1.235e+06 and then 1.235E06, while 0.00001234
    // becomes 1.234E-05. Text without an exponent is returned as it is.
    const QString g = QString::number(v, 'g', digits);
    const qsizetype e = g.indexOf(QLatin1Char('e'));
    if (e < 0)
        return g;
    const int exponent = g.mid(e + 1).toInt();
    QString digitsText = QString::number(std::abs(exponent)).rightJustified(expDigits, QLatin1Char('0'));
    return g.left(e) + QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : QString()) + digitsText;
}

// ---------------------------------------------------------------- the chart view

namespace {

bool isLog(const QAbstractAxis* a) { return a && a->type() == QAbstractAxis::AxisTypeLogValue; }

double axisMin(const QAbstractAxis* a)
{
    // The common axis class has no getter for its range, so the concrete class is looked up. Null
    // and other axis types give 0.
    if (auto* v = qobject_cast<const QValueAxis*>(a))
        return v->min();
    if (auto* l = qobject_cast<const QLogValueAxis*>(a))
        return l->min();
    return 0;
}

double axisMax(const QAbstractAxis* a)
{
    if (auto* v = qobject_cast<const QValueAxis*>(a))
        return v->max();
    if (auto* l = qobject_cast<const QLogValueAxis*>(a))
        return l->max();
    return 0;
}

// Qt's axes make one graphics item per tick; with ticks placed by interval
// a wide range met while the interval still suits a narrow one makes
// millions of them. The axes keep two fixed ticks and draw nothing of
// their own: the window draws labels, grid and ticks at the values it
// chose, whose number is bounded by the plot's size.
void setAxisRange(QAbstractAxis* a, double min, double max)
{
    // A limit that is not finite leaves the axis as it was. This can come from the user, since the
    // text inf in a range edit parses as a number.
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    a->setRange(min, max);
}

void quietAxis(QAbstractAxis* a)
{
    // The number of major ticks can be fixed on a linear axis only; a logarithmic one derives it
    // from its range and base.
    if (auto* v = qobject_cast<QValueAxis*>(a)) {
        v->setTickType(QValueAxis::TicksFixed);
        v->setTickCount(2);
        v->setMinorTickCount(0);
    } else if (auto* l = qobject_cast<QLogValueAxis*>(a)) {
        l->setMinorTickCount(0);
    }
    // Qt's grid is hidden by empty pens and not by its visibility flag, because drawBackground
    // reads that flag to decide whether to draw the window's own grid.
    QPen none(Qt::NoPen);
    a->setGridLinePen(none);
    a->setMinorGridLinePen(none);
}

// The pen of the window's own grid: dotted across the bottom axis' values,
// dashed across the left axis' values.
QPen gridPen(bool bottom)
{
    QPen p(QColor(160, 160, 160));
    p.setStyle(bottom ? Qt::DotLine : Qt::DashLine);
    return p;
}

// A round label step for a range.
double niceStep(double range, int count = 5)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative ranges.
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    // The raw step is split into a power of ten and a factor from 1 to 10, and the factor is
    // rounded to 1, 2, 5 or 10. A range of 870 with count 10 gives 87, that is 8.7 times 10, and
    // so a step of 100.
    const double raw = range / std::max(count, 1);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    return p * (m < 1.5 ? 1 : m < 3 ? 2 : m < 7 ? 5 : 10);
}

// The values labelled on a linear axis: multiples of step within the range.
std::vector<double> linearTicks(double min, double max, double step)
{
    std::vector<double> out;
    // An empty range, a useless step or more than 1000 steps give no ticks at all, which bounds
    // the loop below.
    if (!(step > 0) || !(max > min) || (max - min) / step > 1000)
        return out;
    // Each value is a whole multiple of step and not a running sum, so rounding errors do not add
    // up. The small tolerances keep a tick that lies exactly on an end: 3 * 0.1 comes out slightly
    // above 0.3 and would otherwise be lost on an axis ending at 0.3.
    for (double k = std::ceil(min / step - 1e-9);; k += 1) {
        const double v = k * step;
        if (v > max + step * 1e-9)
            break;
        // Near zero the value becomes plain 0.0. This also removes a negative zero, which ceil
        // returns for a start such as -0.5.
        out.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return out;
}

} // namespace

// The chart with the labels the axes get in this window, and the heads of
// arrows and the minor ticks of a logarithmic bottom axis drawn over it.
class ChartPanel : public QChartView {
public:
    ChartPanel(QChart* chart, TChartForm& form, QWidget* parent) : QChartView(chart, parent), form_(form)
    {
        setRubberBand(QChartView::RectangleRubberBand);
        setRenderHint(QPainter::Antialiasing);
        // Labels, ticks and legend are drawn over the scene: a moved plot
        // area must repaint all of them.
        connect(chart, &QChart::plotAreaChanged, viewport(), qOverload<>(&QWidget::update));
    }

    double incX = 0, incY = 0;  // 0: automatic
    std::vector<TAxisLabel> bottomLabels;
    std::vector<double> minorTicks;
    std::vector<std::pair<QXYSeries*, bool>> arrows;  // series, whether an arrow

    // Recomputes the labels of both axes from their ranges, and the room
    // the legend takes beside the chart.
    void Relabel()
    {
        QAbstractAxis& b = form_.BottomAxis();
        const double min = axisMin(&b), max = axisMax(&b);
        bottomLabels.clear();
        minorTicks.clear();
        if (isLog(&b)) {
            // The increment typed by the user counts on a logarithmic axis only when LogAxisLabels
            // returns no labels of its own.
            if (auto labels = LogAxisLabels(min, max))
                bottomLabels = *labels;
            else
                bottomLabels = logLabels(min, max, incX);
            minorTicks = LogMinorTicks(min, max);
        } else {
            bottomLabels = linearLabels(b, incX, labelCount(false));
            // Four minor ticks between labels.
            if (bottomLabels.size() >= 2) {
                // These ticks run over the whole axis and also fall on the labels, where the
                // longer tick covers them. Labels at 0 and 20 give a step of 4 and ticks at 0, 4,
                // 8, 12, 16 and 20.
                const double step = (bottomLabels[1].Value - bottomLabels[0].Value) / 5;
                for (double v : linearTicks(min, max, step))
                    minorTicks.push_back(v);
            }
        }
        QAbstractAxis& l = form_.LeftAxis();
        leftLabels = isLog(&l) ? logLabels(axisMin(&l), axisMax(&l), incY) : linearLabels(l, incY, labelCount(true));
        layoutLegend();
        // The repaint is requested here because layoutLegend often leaves the plot area unchanged,
        // and then no signal of the chart asks for one.
        viewport()->update();
    }

    std::vector<TAxisLabel> leftLabels;

    // --- the legend: one entry per series with a check box that shows or
    // hides it; a copy lists the shown series only, without boxes.
    bool legendVisible = true;
    // Set by CopyClick just while the picture for the clipboard is made.
    bool legendForCopy = false;
    struct LegendEntry {
        QXYSeries* series;
        QRectF rect;  // scene units
    };
    // Refilled by drawLegend at each paint, so a click is tested against the rows last drawn. The
    // series are not owned here.
    std::vector<LegendEntry> legendEntries;

    // Shows or hides the series whose legend entry lies at p (scene units).
    bool ToggleLegendAt(QPointF p)
    {
        for (const LegendEntry& e : legendEntries)
            if (e.rect.contains(p)) {
                // For a series built by FormShow the change of visibility also leads to Relabel,
                // through the signal connected there.
                e.series->setVisible(!e.series->isVisible());
                viewport()->update();
                return true;
            }
        return false;
    }

protected:
    // The grid lies under the curves: the chart draws no background of its
    // own, the view paints it white and the grid over it.
    void drawBackground(QPainter* p, const QRectF& rect) override
    {
        QChartView::drawBackground(p, rect);
        QChart* c = chart();
        // The plot area is given in the chart's coordinates, but the painter of a view works in
        // those of the scene.
        const QRectF area = c->mapRectToScene(c->plotArea());
        if (area.width() <= 0 || area.height() <= 0)
            return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        QAbstractAxis& b = form_.BottomAxis();
        QAbstractAxis& l = form_.LeftAxis();
        if (b.isGridLineVisible()) {
            p->setPen(gridPen(true));
            for (const TAxisLabel& lab : bottomLabels) {
                const double x = toPixel(b, lab.Value, area.left(), area.width(), false);
                // toPixel gives NaN for a value the axis cannot place. Lines within half a unit of
                // the plot's edges are left out, since the frame of the plot lies there.
                if (std::isfinite(x) && x > area.left() + 0.5 && x < area.right() - 0.5)
                    p->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            }
        }
        if (l.isGridLineVisible()) {
            p->setPen(gridPen(false));
            for (const TAxisLabel& lab : leftLabels) {
                const double y = toPixel(l, lab.Value, area.top(), area.height(), true);
                if (std::isfinite(y) && y > area.top() + 0.5 && y < area.bottom() - 0.5)
                    p->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            }
        }
        p->restore();
    }

    void drawForeground(QPainter* p, const QRectF& rect) override
    {
        QChartView::drawForeground(p, rect);
        QChart* c = chart();
        const QRectF area = c->mapRectToScene(c->plotArea());
        if (area.width() <= 0 || area.height() <= 0)
            return;
        p->save();
        QAbstractAxis& b = form_.BottomAxis();
        QAbstractAxis& l = form_.LeftAxis();
        p->setFont(b.labelsFont());
        // styleAxis makes the label brush fully transparent to hide Qt's labels, so its colour
        // serves here only if it has become visible again; otherwise the text is black.
        p->setPen(b.labelsBrush().color().alpha() ? b.labelsBrush().color() : QColor(Qt::black));
        const QFontMetricsF fm(b.labelsFont());
        for (const TAxisLabel& lab : bottomLabels) {
            const double x = toPixel(b, lab.Value, area.left(), area.width(), false);
            // One unit of slack keeps a label whose position was rounded just past the end of the
            // axis.
            if (!std::isfinite(x) || x < area.left() - 1 || x > area.right() + 1)
                continue;
            const double w = fm.horizontalAdvance(lab.Text);
            p->drawText(QPointF(x - w / 2, area.bottom() + 6 + fm.ascent()), lab.Text);
        }
        p->setFont(l.labelsFont());
        const QFontMetricsF fl(l.labelsFont());
        for (const TAxisLabel& lab : leftLabels) {
            const double y = toPixel(l, lab.Value, area.top(), area.height(), true);
            if (!std::isfinite(y) || y < area.top() - 1 || y > area.bottom() + 1)
                continue;
            const double w = fl.horizontalAdvance(lab.Text);
            p->drawText(QPointF(area.left() - 6 - w, y + fl.ascent() / 2 - 1), lab.Text);
        }
        // Ticks below the bottom axis line and left of the left one: long
        // at the labels, short between them.
        QPen tick(b.linePen());
        // The ticks take the colour of the axis line but stay thin, whatever axis thickness is
        // chosen.
        tick.setWidth(1);
        p->setPen(tick);
        for (double v : minorTicks) {
            const double x = toPixel(b, v, area.left(), area.width(), false);
            if (std::isfinite(x))
                p->drawLine(QPointF(x, area.bottom() + 1), QPointF(x, area.bottom() + 1 + 3));
        }
        for (const TAxisLabel& lab : bottomLabels) {
            const double x = toPixel(b, lab.Value, area.left(), area.width(), false);
            if (std::isfinite(x) && x >= area.left() - 1 && x <= area.right() + 1)
                p->drawLine(QPointF(x, area.bottom() + 1), QPointF(x, area.bottom() + 1 + 5));
        }
        for (const TAxisLabel& lab : leftLabels) {
            const double y = toPixel(l, lab.Value, area.top(), area.height(), true);
            if (std::isfinite(y) && y >= area.top() - 1 && y <= area.bottom() + 1)
                p->drawLine(QPointF(area.left() - 1, y), QPointF(area.left() - 1 - 5, y));
        }
        // Arrow heads of 8 pixels.
        for (auto [s, arrow] : arrows) {
            if (!arrow || !s->isVisible() || s->count() < 2)
                continue;
            // Point 0 is the tail and point 1 the tip. The angle is taken from drawn positions and
            // not from data values, so the head keeps its shape when the axes have different
            // scales. For an arrow pointing right the two rear corners lie about 7.4 behind the
            // tip and 3.1 above and below it.
            const QPointF t = c->mapToScene(c->mapToPosition(s->at(0), s));
            const QPointF h = c->mapToScene(c->mapToPosition(s->at(1), s));
            const double a = std::atan2(h.y() - t.y(), h.x() - t.x());
            QPolygonF head;
            head << h << h - QPointF(8 * std::cos(a - 0.4), 8 * std::sin(a - 0.4))
                 << h - QPointF(8 * std::cos(a + 0.4), 8 * std::sin(a + 0.4));
            p->setPen(QPen(s->color(), 1));
            p->setBrush(s->color());
            p->drawPolygon(head);
        }
        p->restore();
        drawLegend(p);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            // The press is kept from QChartView. Whether it becomes a scroll or a click is decided
            // by the movement that follows.
            panFrom_ = e->position();
            panning_ = true;
            panned_ = false;
            e->accept();
            return;
        }
        if (e->button() == Qt::LeftButton) {
            // A click on a legend row ends here, so it does not start a zoom rectangle.
            if (ToggleLegendAt(mapToScene(e->position().toPoint()))) {
                e->accept();
                return;
            }
            zoomFrom_ = e->position();
        }
        QChartView::mousePressEvent(e);
    }

    // Dragging with the right button scrolls the chart.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (panning_ && (e->buttons() & Qt::RightButton)) {
            const QPointF d = e->position() - panFrom_;
            // Less than 3 pixels of movement still counts as a click, so an unsteady hand can zoom
            // out.
            if (!panned_ && d.manhattanLength() < 3)
                return;
            panned_ = true;
            // The start point moves along, so each event scrolls by the distance since the last
            // one. The signs differ because pixels count downwards and the y axis upwards: the
            // curves follow the mouse in both directions.
            panFrom_ = e->position();
            chart()->scroll(-d.x(), d.y());
            e->accept();
            return;
        }
        QChartView::mouseMoveEvent(e);
    }

    // A right click without dragging zooms out; a zoom rectangle drawn
    // towards the upper left undoes all zooming.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (panning_ && e->button() == Qt::RightButton) {
            panning_ = false;
            // After a drag the release is swallowed. Without one it goes on to QChartView, which
            // zooms out on a right release while a rubber band is set.
            if (panned_) {
                e->accept();
                return;
            }
        }
        // This has to be worked out before zoomFrom_ is reset. QChartView then handles the release
        // as an ordinary zoom, and zoomReset afterwards takes back that zoom together with the
        // earlier ones.
        const bool undo = e->button() == Qt::LeftButton && zoomFrom_ && e->position().x() < zoomFrom_->x() - 2 &&
                          e->position().y() < zoomFrom_->y() - 2;
        if (e->button() == Qt::LeftButton)
            zoomFrom_.reset();
        QChartView::mouseReleaseEvent(e);
        if (undo)
            chart()->zoomReset();
    }

private:
    static double toPixel(const QAbstractAxis& a, double v, double start, double length, bool vertical)
    {
        // Finds the share of the axis that lies below v and spreads it over length; a vertical
        // axis is turned round because y grows downwards. On a logarithmic axis from 1 to 1000 the
        // value 10 gives 1/3, which with start 0 and length 300 is 100 across or 200 down. Values
        // outside the range are not clamped, so callers check the result.
        const double min = axisMin(&a), max = axisMax(&a);
        double f = 0;
        if (isLog(&a)) {
            if (v <= 0 || min <= 0 || max <= min)
                return NAN;
            f = (std::log10(v) - std::log10(min)) / (std::log10(max) - std::log10(min));
        } else {
            if (max <= min)
                return NAN;
            f = (v - min) / (max - min);
        }
        return vertical ? start + length * (1 - f) : start + length * f;
    }

    // About one label per 90 pixels across, 40 pixels up.
    int labelCount(bool vertical) const
    {
        const QRectF area = chart()->plotArea();
        const double pixels = vertical ? area.height() : area.width();
        // A width of 450 gives 5 labels, a height of 450 would give 11 and is held at 10. The
        // lower bound of 2 also covers a plot that has no size yet.
        return std::clamp(int(pixels / (vertical ? 40 : 90)), 2, 10);
    }

    static std::vector<TAxisLabel> linearLabels(QAbstractAxis& a, double inc, int count)
    {
        auto* axis = qobject_cast<QValueAxis*>(&a);
        std::vector<TAxisLabel> out;
        if (!axis)
            return out;
        // A typed increment wins over the automatic step. The loop below multiplies by 2, 2.5 and
        // 2 in turn, so 1 grows to 2, 5 and 10, until at most 4 * count steps fit. With range 100,
        // count 5 and increment 1 it stops at 5, which makes 20 steps.
        double step = inc > 0 ? inc : niceStep(axis->max() - axis->min(), count);
        // An increment too small for the axis is widened until the labels
        // have room.
        for (int k = 0; (axis->max() - axis->min()) / step > 4.0 * count; ++k)
            step *= k % 3 == 1 ? 2.5 : 2;
        for (double v : linearTicks(axis->min(), axis->max(), step)) {
            out.push_back({v, ChartLabelText(ChartValueText(v))});
        }
        return out;
    }

    static std::vector<TAxisLabel> logLabels(double min, double max, double inc)
    {
        std::vector<TAxisLabel> out;
        for (double v : LogLabelValues(min, max, inc))
            out.push_back({v, ChartLabelText(ChartValueText(v))});
        return out;
    }

    QFont legendFont() const { return chart()->legend()->font(); }

    int boxSize() const { return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this); }

    std::vector<QXYSeries*> legendSeries() const
    {
        std::vector<QXYSeries*> out;
        // Slots without a series are skipped. For a copy the hidden series are left out too.
        for (QXYSeries* s : form_.MySeries())
            if (s && (!legendForCopy || s->isVisible()))
                out.push_back(s);
        return out;
    }

    static constexpr double kSample = 24, kPad = 6;

    // The legend's width; the chart's right margin makes room for it.
    void layoutLegend()
    {
        // Starts from the margins the chart had at first and not from the current ones; otherwise
        // each call would push the plot further to the left.
        QMargins m = baseMargins_;
        legendWidth_ = 0;
        if (legendVisible && !form_.MySeries().empty()) {
            const QFontMetricsF fm(legendFont());
            double text = 0;
            // Hidden series are measured as well, so the plot keeps its width when one is switched
            // off in the legend.
            for (QXYSeries* s : form_.MySeries())
                if (s)
                    text = std::max(text, fm.horizontalAdvance(s->name()));
            legendWidth_ = kPad + boxSize() + kPad + kSample + kPad + text + kPad;
            m.setRight(m.right() + int(std::ceil(legendWidth_)) + int(kPad));
        }
        if (chart()->margins() != m)
            chart()->setMargins(m);
    }

    void drawLegend(QPainter* p)
    {
        // Cleared before the early returns, so a legend that is not drawn cannot be clicked.
        legendEntries.clear();
        if (!legendVisible || legendWidth_ <= 0)
            return;
        const std::vector<QXYSeries*> list = legendSeries();
        if (list.empty())
            return;
        const QFontMetricsF fm(legendFont());
        const double box = legendForCopy ? 0 : boxSize();
        const double row = std::max(fm.height(), box) + 4;
        const QRectF area = chart()->mapRectToScene(chart()->plotArea());
        // A copy has no check boxes, so its frame is narrower by one box and its padding. The left
        // edge stays where it is on screen.
        const double width = legendForCopy ? legendWidth_ - boxSize() - kPad : legendWidth_;
        const QRectF frame(chart()->size().width() - legendWidth_ - kPad, area.top(), width,
                           row * double(list.size()) + kPad);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QColor(128, 128, 128));
        p->setBrush(Qt::white);
        p->drawRect(frame);
        p->setFont(legendFont());
        double y = frame.top() + kPad / 2;
        for (QXYSeries* s : list) {
            const QRectF line(frame.left(), y, frame.width(), row);
            double x = frame.left() + kPad;
            if (!legendForCopy) {
                QStyleOptionButton opt;
                opt.rect = QRect(int(x), int(line.center().y() - box / 2), int(box), int(box));
                opt.state = QStyle::State_Enabled | (s->isVisible() ? QStyle::State_On : QStyle::State_Off);
                opt.palette = palette();
                style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, this);
                x += box + kPad;
                // The entry covers the whole row, so a click on the sample line or the name works
                // like one on the box.
                legendEntries.push_back({s, line});
            }
            QPen pen = s->pen();
            pen.setColor(s->color());
            // Thin curves get a sample at least 2 wide, so that their colour can be recognised.
            pen.setWidthF(std::max(pen.widthF(), 2.0));
            p->setPen(pen);
            const double cy = line.center().y();
            if (qobject_cast<QScatterSeries*>(s)) {
                p->setBrush(s->color());
                p->drawEllipse(QPointF(x + kSample / 2, cy), 3, 3);
            } else {
                p->drawLine(QPointF(x, cy), QPointF(x + kSample, cy));
            }
            x += kSample + kPad;
            p->setPen(Qt::black);
            p->drawText(QPointF(x, cy + fm.ascent() / 2 - 1), s->name());
            y += row;
        }
        p->restore();
    }

    TChartForm& form_;
    // Taken while the panel is constructed, before layoutLegend has widened the right margin.
    QMargins baseMargins_ = chart()->margins();
    double legendWidth_ = 0;
    QPointF panFrom_;
    bool panning_ = false, panned_ = false;
    // Holds a value only between a left press outside the legend rows and its release.
    std::optional<QPointF> zoomFrom_;
};

// ---------------------------------------------------------------- the window

TChartForm::TChartForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("View Charts"));
    SetHelpContext(*this, 212);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(100, 100);
    resize(900, 600);

    chart_ = new QChart;
    chart_->setTitle(QString());
    // The window draws its own legend, with a check box per series.
    chart_->legend()->setVisible(false);
    chart_->setBackgroundRoundness(0);
    chart_->setBackgroundVisible(false);
    view_ = new ChartPanel(chart_, *this, this);
    view_->setBackgroundBrush(Qt::white);
    // The spin box for the thickness is not built yet, so makeAxis uses a line width of 2, the
    // same value the box starts with.
    bottom_ = makeAxis(false, nullptr, Qt::AlignBottom);
    left_ = makeAxis(false, nullptr, Qt::AlignLeft);

    auto* side = new QVBoxLayout;
    auto edit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto box = [](const char* name, const char* text, bool checked) {
        auto* c = new QCheckBox(QString::fromUtf8(text));
        c->setObjectName(QLatin1String(name));
        c->setChecked(checked);
        return c;
    };
    // The edits and the check box come in as references to the form's pointers, so one helper
    // fills the members of both axes.
    auto axisGroup = [&](const char* title, QLineEdit*& lo, QLineEdit*& hi, QCheckBox*& log, QLineEdit*& axisTitle,
                         QLineEdit*& inc, bool x) {
        auto* g = new QGroupBox(QString::fromUtf8(title));
        auto* f = new QFormLayout(g);
        lo = edit(x ? "ex1" : "ey1");
        hi = edit(x ? "ex2" : "ey2");
        log = box(x ? "cbxlog" : "cbylog", "log scale", false);
        axisTitle = edit(x ? "eBottomAxisTitle" : "eLeftAxisTitle");
        inc = edit(x ? "Xinc" : "Yinc");
        f->addRow(QStringLiteral("min:"), lo);
        f->addRow(QStringLiteral("max:"), hi);
        f->addRow(log);
        f->addRow(QStringLiteral("title:"), axisTitle);
        f->addRow(QStringLiteral("label inc:"), inc);
        side->addWidget(g);
    };
    axisGroup("x-axis", ex1, ex2, cbxlog, eBottomAxisTitle, Xinc, true);
    axisGroup("y-axis", ey1, ey2, cbylog, eLeftAxisTitle, Yinc, false);
    cbShowLegend = box("cbShowLegend", "Show legend", true);
    cbShowGrid = box("cbShowGrid", "Show grid", true);
    cbKeepScaling = box("cbKeepScaling", "Keep scaling", false);
    cbAdd00 = box("cbAdd00", "Add (0,0)", false);
    FirstQuad = box("FirstQuad", "1st quad", false);
    cbAdd00->hide();
    FirstQuad->hide();
    for (QWidget* w : {static_cast<QWidget*>(cbShowLegend), static_cast<QWidget*>(cbShowGrid),
                       static_cast<QWidget*>(cbKeepScaling), static_cast<QWidget*>(cbAdd00),
                       static_cast<QWidget*>(FirstQuad)})
        side->addWidget(w);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(QStringLiteral("Axis thickness:")));
    udAxisWidth = new QSpinBox;
    udAxisWidth->setObjectName(QStringLiteral("udAxisWidth"));
    udAxisWidth->setRange(0, 20);
    udAxisWidth->setValue(2);
    widthRow->addWidget(udAxisWidth);
    side->addLayout(widthRow);
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter in a range edit would also press one of the dialog's buttons.
        b->setAutoDefault(false);
        side->addWidget(b);
        return b;
    };
    SetFont = button("SetFont", "Font...");
    cbCopy = button("cbCopy", "Copy wmf");
    HelpBtn = button("HelpBtn", "Help");
    Button1 = button("Button1", "Done");
    side->addStretch();

    auto* panel = new QWidget;
    panel->setLayout(side);
    panel->setFixedWidth(220);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(panel);

    // editingFinished comes from Enter or from leaving the field, not from setText. Chart1Zoom can
    // therefore write these edits without starting ScaleChange.
    for (QLineEdit* e : {ex1, ex2, ey1, ey2})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { ScaleChange(e); });
    connect(eBottomAxisTitle, &QLineEdit::textEdited, this, [this](const QString& t) { bottom_->setTitleText(t); });
    connect(eLeftAxisTitle, &QLineEdit::textEdited, this, [this](const QString& t) { left_->setTitleText(t); });
    // The axis is looked up when the text changes and not when the signal is connected, because
    // LogClick replaces the axis objects.
    connect(Xinc, &QLineEdit::textChanged, this, [this](const QString& t) { applyIncrement(bottom_, t); });
    connect(Yinc, &QLineEdit::textChanged, this, [this](const QString& t) { applyIncrement(left_, t); });
    // clicked is not sent when code sets the box, so only the user's click swaps the axis.
    connect(cbxlog, &QCheckBox::clicked, this, [this] { LogClick(true); });
    connect(cbylog, &QCheckBox::clicked, this, [this] { LogClick(false); });
    auto grid = [this] {
        bottom_->setGridLineVisible(cbShowGrid->isChecked());
        left_->setGridLineVisible(cbShowGrid->isChecked());
        view_->viewport()->update();
    };
    connect(cbShowGrid, &QCheckBox::clicked, this, grid);
    connect(cbKeepScaling, &QCheckBox::clicked, this, grid);
    connect(cbShowLegend, &QCheckBox::clicked, this,
            [this] {
                view_->legendVisible = cbShowLegend->isChecked();
                view_->Relabel();
            });
    connect(udAxisWidth, &QSpinBox::valueChanged, this, [this](int w) {
        for (QAbstractAxis* a : {bottom_, left_}) {
            QPen p = a->linePen();
            p.setWidth(w);
            a->setLinePen(p);
        }
    });
    connect(SetFont, &QPushButton::clicked, this, [this] {
        QFont f = bottom_->titleFont();
        // ChooseFont, when set, is asked in place of Qt's font dialog. A refusal leaves all fonts
        // as they were.
        const bool ok = ChooseFont ? ChooseFont(f) : [&] {
            bool chosen = false;
            f = QFontDialog::getFont(&chosen, f, this);
            return chosen;
        }();
        if (!ok)
            return;
        left_->setLabelsFont(f);
        left_->setTitleFont(f);
        bottom_->setLabelsFont(f);
        bottom_->setTitleFont(f);
        view_->Relabel();
    });
    connect(cbCopy, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(212);
    });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // The default editor for a clicked series. It can be replaced, since Chart1ClickSeries calls
    // it through this member; ChooseColor is read at each call, so it may be set later.
    EditSeries = [this](QXYSeries& s, double& scale, double& offset) {
        TSeriesEditForm editor(this);
        editor.ChooseColor = ChooseColor;
        return editor.EditSeries(s, scale, offset);
    };
}

// The series are removed while chart and view still exist; as children of the dialog those go only
// after this body has run.
TChartForm::~TChartForm() { FormClose(); }

QChartView& TChartForm::View() const { return *view_; }

std::vector<TAxisLabel> TChartForm::BottomLabels() const { return view_->bottomLabels; }
std::vector<double> TChartForm::BottomMinorTicks() const { return view_->minorTicks; }
std::vector<TAxisLabel> TChartForm::LeftLabels() const { return view_->leftLabels; }

QRect TChartForm::LegendEntryRect(int i) const
{
    // Rows exist only after the legend has been painted with its check boxes. Before that, or for
    // an index out of range, the result is an empty rectangle.
    if (i < 0 || size_t(i) >= view_->legendEntries.size())
        return {};
    return view_->mapFromScene(view_->legendEntries[size_t(i)].rect).boundingRect();
}

// Drops the shapes alone. Series already on screen stay until FormClose, which is why
// Chart1ClickSeries checks its index against both lists.
void TChartForm::Clear() { pShapes.Clear(); }

void TChartForm::AddShape(std::unique_ptr<TMyChartShape> aShape)
{
    // The form takes ownership, and null is ignored. A shape added while the window is open gets
    // no series until FormShow runs again.
    if (aShape)
        pShapes.Add(std::move(aShape));
}

void TChartForm::SetAxisTitles(const QString& xt, const QString& yt)
{
    bottom_->setTitleText(xt);
    left_->setTitleText(yt);
}

void TChartForm::styleAxis(QAbstractAxis* axis)
{
    // Qt's own labels keep their room but stay unseen: the window draws them.
    QColor c = axis->labelsBrush().color();
    c.setAlpha(0);
    axis->setLabelsBrush(c);
}

QAbstractAxis* TChartForm::makeAxis(bool log, const QAbstractAxis* from, Qt::Alignment where)
{
    // Builds an axis of the wanted kind, takes over titles, fonts, line and range from the old one
    // if given, and stores it as bottom_ or left_. The old axis stays in the chart, and removing
    // it is left to the caller.
    QAbstractAxis* a = nullptr;
    double min = from ? axisMin(from) : 0, max = from ? axisMax(from) : 1;
    if (log) {
        auto* l = new QLogValueAxis;
        l->setBase(10);
        l->setLabelFormat(QStringLiteral("%g"));
        l->setMinorTickCount(0);
        // A logarithmic axis needs limits above zero. A range of -5 to 200 becomes 0.2 to 200, and
        // -5 to -1 becomes 0.01 to 10.
        if (!(max > 0))
            max = 10;
        if (!(min > 0) || min >= max)
            min = max / 1000;
        a = l;
    } else {
        auto* v = new QValueAxis;
        v->setLabelFormat(QStringLiteral("%.3E"));
        a = v;
    }
    quietAxis(a);
    QPen line(Qt::black);
    line.setWidth(udAxisWidth ? udAxisWidth->value() : 2);
    a->setLinePen(line);
    if (from) {
        a->setTitleText(from->titleText());
        a->setTitleFont(from->titleFont());
        a->setLabelsFont(from->labelsFont());
        a->setGridLineVisible(from->isGridLineVisible());
        a->setLinePen(from->linePen());
    }
    chart_->addAxis(a, where);
    if (where == Qt::AlignBottom)
        bottom_ = a;
    else
        left_ = a;
    styleAxis(a);
    setAxisRange(a, min, max);
    // Connected after the first range is set, so that setting it does not run Chart1Zoom during
    // construction or a swap of axes. The signal belongs to the concrete classes, hence the two
    // branches.
    if (auto* v = qobject_cast<QValueAxis*>(a))
        connect(v, &QValueAxis::rangeChanged, this, [this] { Chart1Zoom(); });
    else if (auto* l = qobject_cast<QLogValueAxis*>(a))
        connect(l, &QLogValueAxis::rangeChanged, this, [this] { Chart1Zoom(); });
    return a;
}

void TChartForm::attach(QXYSeries* s)
{
    // A series must be in the chart before it can be attached. Detaching it from its former axes
    // first leaves it scaled by the current pair alone.
    if (!s->chart())
        chart_->addSeries(s);
    for (QAbstractAxis* a : s->attachedAxes())
        s->detachAxis(a);
    s->attachAxis(bottom_);
    s->attachAxis(left_);
}

void TChartForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // shown_ lets one show event build the series; further ones do nothing until FormClose has
    // run.
    if (!shown_)
        FormShow();
}

void TChartForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (shown_)
        FormClose();
}

void TChartForm::FormShow()
{
    shown_ = true;
    const int n = pShapes.Count();
    // Entry i of mySeries_, of arrows and of pShapes belong together, and the click handler
    // depends on that. Series already present are kept and refilled, new slots start as null.
    mySeries_.resize(size_t(n), nullptr);
    view_->arrows.assign(size_t(n), {nullptr, false});
    view_->legendVisible = cbShowLegend->isChecked();
    for (int i = 0; i < n; ++i) {
        const TMyChartShape& shape = pShapes.GetItem(i);
        QXYSeries*& s = mySeries_[size_t(i)];
        const bool dots = shape.Style() == TShapeStyle::ssDots;
        const bool polyKind = shape.Kind() == TShapeType::Polyline || shape.Kind() == TShapeType::Polygon;
        if (!s) {
            // Dots need another series class than lines, so the choice is made when the series is
            // created.
            if (polyKind && dots) {
                auto* scatter = new QScatterSeries(chart_);
                scatter->setMarkerShape(QScatterSeries::MarkerShapeCircle);
                scatter->setMarkerSize(4);
                s = scatter;
            } else {
                s = new QLineSeries(chart_);
            }
        }
        s->clear();
        s->setName(shape.Legend());
        s->setColor(shape.Pen().color());
        QPen pen = s->pen();
        pen.setColor(shape.Pen().color());
        s->setVisible(true);
        switch (shape.Kind()) {
        case TShapeType::Arrow: {
            const PointRec t = shape.GetFloatPoint(0), h = shape.GetFloatPoint(1);
            s->append(t.x, t.y);
            s->append(h.x, h.y);
            view_->arrows[size_t(i)] = {s, true};
            break;
        }
        case TShapeType::Ellipse: {
            const PointRec a = shape.GetFloatPoint(0), b = shape.GetFloatPoint(1);
            const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
            const double rx = std::abs(b.x - a.x) / 2, ry = std::abs(b.y - a.y) / 2;
            // Points 0 and 1 are opposite corners of the enclosing box. The outline has 73 points,
            // one every 5 degrees, and the last falls on the first to close it. Corners (0,0) and
            // (4,2) give centre (2,1), radii 2 and 1, and a start at (4,1).
            for (int k = 0; k <= 72; ++k) {
                const double t = 2 * std::numbers::pi * k / 72;
                s->append(cx + rx * std::cos(t), cy + ry * std::sin(t));
            }
            break;
        }
        case TShapeType::Polyline:
        case TShapeType::Polygon:
            for (int k = 0; k < shape.NumPoints(); ++k) {
                const PointRec p = shape.GetFloatPoint(k);
                s->append(p.x, p.y);
            }
            // A polygon is closed by repeating its first point, so three corners make four points.
            if (shape.Kind() == TShapeType::Polygon && shape.NumPoints() > 0)
                s->append(shape.GetFloatPoint(0).x, shape.GetFloatPoint(0).y);
            // Only polylines and polygons take over the dash style; arrows and ellipses keep the
            // pen style of the series.
            pen.setStyle(shape.Pen().style());
            if (shape.Style() == TShapeStyle::ssBoth) {
                s->setPointsVisible(true);
                s->setMarkerSize(4);
            }
            break;
        }
        s->setPen(pen);
        attach(s);
    }
    for (int i = 0; i < n; ++i) {
        QXYSeries* s = mySeries_[size_t(i)];
        // A series that is reused would otherwise keep its old connections and answer one click
        // several times. Connecting after the loop above also spares a Relabel for each colour and
        // pen set there.
        disconnect(s, nullptr, this, nullptr);
        connect(s, &QXYSeries::clicked, this, [this, i](const QPointF& p) { Chart1ClickSeries(i, p); });
        // The legend follows the series' title, colour and visibility.
        for (auto changed : {&QXYSeries::visibleChanged, &QXYSeries::nameChanged})
            connect(s, changed, this, [this] { view_->Relabel(); });
        connect(s, &QXYSeries::colorChanged, this, [this] { view_->Relabel(); });
        connect(s, &QXYSeries::penChanged, this, [this] { view_->Relabel(); });
    }

    // The data range.
    double x1 = 1e99, x2 = -1e99, y1 = 1e99, y2 = -1e99;
    for (QXYSeries* s : mySeries_)
        for (const QPointF& p : s->points()) {
            x1 = std::min(x1, p.x());
            x2 = std::max(x2, p.x());
            y1 = std::min(y1, p.y());
            y2 = std::max(y2, p.y());
        }
    // The start values are crossed over, so x1 <= x2 holds only if a point was found. With Keep
    // scaling the axes stay as they are.
    if (!cbKeepScaling->isChecked() && x1 <= x2) {
        auto widen = [](double& lo, double& hi) {
            if (lo == hi) {
                // A range without width is opened by a tenth of its value each way, or by 1 at
                // zero: 50 becomes 45 to 55, and 0 becomes -1 to 1.
                const double d = lo == 0 ? 1 : std::abs(lo) * 0.1;
                lo -= d;
                hi += d;
            }
        };
        // Copies are widened, so x1 to y2 still hold the data's own range for the edits below.
        double bx1 = x1, bx2 = x2, by1 = y1, by2 = y2;
        widen(bx1, bx2);
        widen(by1, by2);
        // A logarithmic axis cannot start at or below zero; in that case it keeps its present
        // range.
        if (!isLog(bottom_) || bx1 > 0)
            setAxisRange(bottom_, bx1, bx2);
        if (!isLog(left_) || by1 > 0)
            setAxisRange(left_, by1, by2);
    }
    // Without a point the edits tell the range the axes show.
    if (x1 > x2) {
        x1 = axisMin(bottom_);
        x2 = axisMax(bottom_);
        y1 = axisMin(left_);
        y2 = axisMax(left_);
    }
    // Written after the axes are set, because their range signal has Chart1Zoom fill the same
    // edits.
    ex1->setText(ChartFloatText(x1, 11, 2));
    ex2->setText(ChartFloatText(x2, 11, 2));
    ey1->setText(ChartFloatText(y1, 11, 2));
    ey2->setText(ChartFloatText(y2, 11, 2));
    eBottomAxisTitle->setText(bottom_->titleText());
    eLeftAxisTitle->setText(left_->titleText());
    view_->Relabel();
}

void TChartForm::FormClose()
{
    shown_ = false;
    pShapes.Clear();
    // The list holds plain pointers that drawForeground follows, so it is emptied before the
    // series are deleted.
    view_->arrows.clear();
    for (QXYSeries* s : mySeries_) {
        if (!s)
            continue;
        // The chart gives up ownership with this call, so the series has to be deleted here.
        chart_->removeSeries(s);
        delete s;
    }
    mySeries_.clear();
}

void TChartForm::ScaleChange(QLineEdit* sender)
{
    // Text that is not a number counts as 0. Both ends of the axis are read again, whichever edit
    // was left.
    auto number = [](const QLineEdit* e) {
        bool ok = false;
        const double v = e->text().trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    };
    if (sender == ey1 || sender == ey2)
        setAxisRange(left_, number(ey1), number(ey2));
    else if (sender == ex1 || sender == ex2)
        setAxisRange(bottom_, number(ex1), number(ex2));
}

void TChartForm::Chart1Zoom()
{
    // A range signal can only be handled once both axes and the edits exist.
    if (!bottom_ || !left_ || !ex1)
        return;
    ex1->setText(ChartFloatText(axisMin(bottom_)));
    ex2->setText(ChartFloatText(axisMax(bottom_)));
    ey1->setText(ChartFloatText(axisMin(left_)));
    ey2->setText(ChartFloatText(axisMax(left_)));
    view_->Relabel();
}

void TChartForm::applyIncrement(QAbstractAxis* axis, const QString& text)
{
    // Empty text and results that are not above zero leave the increment in force. The present
    // value is also handed to EvaluateDefault as its default.
    double& inc = axis == bottom_ ? view_->incX : view_->incY;
    if (!text.trimmed().isEmpty()) {
        const double v = EvaluateDefault(text, inc);
        if (v > 0)
            inc = v;
    }
    view_->Relabel();
}

void TChartForm::LogClick(bool bottom)
{
    QAbstractAxis* old = bottom ? bottom_ : left_;
    const bool log = bottom ? cbxlog->isChecked() : cbylog->isChecked();
    if (isLog(old) == log)
        return;
    // The new axis copies from the old one, so the old one has to live until this call is done. It
    // is taken out and deleted only after the series have moved over.
    makeAxis(log, old, bottom ? Qt::AlignBottom : Qt::AlignLeft);
    for (QXYSeries* s : mySeries_)
        if (s)
            attach(s);
    chart_->removeAxis(old);
    delete old;
    // makeAxis sets the range before it connects the signal, so the labels for the new scale are
    // asked for here.
    view_->Relabel();
}

void TChartForm::CopyClick()
{
    const QBrush saved = chart_->backgroundBrush();
    chart_->setBackgroundBrush(Qt::white);
    // The copy's legend lists the shown series only, without check boxes.
    view_->legendForCopy = true;
    // The flag is on for this call alone. A paint made with it records no legend rows, and the
    // repaint requested below fills them again for clicks.
    QMimeData* mime = ChartMimeData(*view_, true, true, windowTitle());
    view_->legendForCopy = false;
    QApplication::clipboard()->setMimeData(mime);
    view_->viewport()->update();
    chart_->setBackgroundBrush(saved);
}

void TChartForm::Chart1ClickSeries(int i, QPointF p)
{
    if (i < 0 || size_t(i) >= mySeries_.size() || i >= pShapes.Count())
        return;
    QXYSeries* s = mySeries_[size_t(i)];
    const TMyChartShape& shape = pShapes.GetItem(i);
    if (shape.Kind() == TShapeType::Ellipse) {
        const PointRec a = shape.GetFloatPoint(0), b = shape.GetFloatPoint(1);
        // The width of 10 pixels in x units: on a plot 600 pixels wide running from 0 to 60 it is
        // 1. NearEllipseOutline gets it along with the click, and a click it refuses opens no
        // editor.
        const double g = std::abs(chart_->mapToValue(QPointF(10, 0), s).x() - chart_->mapToValue(QPointF(20, 0), s).x());
        if (!NearEllipseOutline(QPointF(a.x, a.y), QPointF(b.x, b.y), p, g))
            return;
    }
    // These values change nothing; the editor overwrites them. If it returns false, the points
    // stay untouched.
    double scale = 1, offset = 0;
    if (!EditSeries || !EditSeries(*s, scale, offset))
        return;
    QList<QPointF> points = s->points();
    // The scale is applied before the offset: y = 3 with scale 2 and offset 1 becomes 7. Only the
    // series changes, the points in the shape keep their values.
    for (QPointF& q : points)
        q.setY(q.y() * scale + offset);
    // Replacing all points at once sends one change signal instead of one per point.
    s->replace(points);
    view_->Relabel();
}

} // namespace rz
