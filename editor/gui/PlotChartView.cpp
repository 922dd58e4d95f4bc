/*
 * Draws a plot's data as a Qt chart over the circuit and turns mouse input on it into cursor
 * moves, zooming and menu commands. A peer ties one plot to one view and one read-out window:
 * showing or rendering first syncs the view, which rebuilds series and axes from the plot only
 * when its revision moved. Mouse events pass through the handlers object, which keeps the drag
 * state, while the cursor position itself lives in the plot. The cursor line is painted over the
 * finished chart, so whatever changes the plotting area has to place the line again.
 */
#include "editor/gui/PlotChartView.h"
#include "editor/gui/ScreenPlace.h"
#include "editor/gui/RoundTicks.h"

#include "editor/Grafix.h"
#include "services/gui/QtDrawTypes.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMargins>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace rz {

namespace {

// Starts inverted, so the first finite value sets both ends. With no values lo stays above hi,
// which makeAxis recognises as an empty range.
struct Span {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    // The smallest value above 0, for a logarithmic axis.
    double positive = std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            if (v > 0)
                positive = std::min(positive, v);
        }
    }
};

// The left axis labels its ticks in the values' format; its labels follow
// every change of range or tick count.
void labelTicks(QCategoryAxis* axis)
{
    // The old labels have to go first: a category axis takes a new label only beyond the end of
    // its last one, and the start value counts from an empty list.
    const QStringList old = axis->categoriesLabels();
    for (const QString& label : old)
        axis->remove(label);
    const int n = std::max(axis->tickCount(), 2);
    const double lo = axis->min(), hi = axis->max();
    axis->setStartValue(lo);
    QSet<QString> used;
    for (int i = 0; i < n; ++i) {
        // The last tick takes hi itself, so rounding in the division cannot move it off the end. 0
        // .. 10 with 5 ticks gives 0, 2.5, 5, 7.5 and 10.
        const double v = i == n - 1 ? hi : lo + (hi - lo) * i / (n - 1);
        QString label = FormatChartValue(v);
        // Labels must differ; neighbours that read the same stay apart by
        // an invisible mark.
        while (used.contains(label))
            label += QChar(0x200B);
        used.insert(label);
        axis->append(label, v);
    }
}

QValueAxis* makeLeftAxis()
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The axis is also the context object of both connections, so they end with it and the
    // captured pointer cannot outlive it.
    auto relabel = [axis] { labelTicks(axis); };
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, relabel);
    QObject::connect(axis, &QValueAxis::tickCountChanged, axis, relabel);
    return axis;
}

// An automatic axis spans the shown data, widened to whole steps of its
// ticks; an empty or flat one still gets a range, as a chart cannot draw a
// zero-width axis. A logarithmic axis spans positive values only. Every
// axis has 1-pixel lines and a dotted grid.
QAbstractAxis* makeAxis(const TPlotAxis& a, Span data, bool left = false)
{
    double lo = a.Minimum, hi = a.Maximum;
    if (a.Automatic) {
        lo = data.lo;
        hi = data.hi;
    }
    QAbstractAxis* axis = nullptr;
    if (a.Logarithmic) {
        auto* log = new QLogValueAxis;
        // A logarithmic axis cannot start at or below 0. Automatic data of -5, 0.1 and 100 starts
        // at 0.1, the smallest positive value; a fixed range of 0 .. 100 starts at 1.
        if (!(lo > 0) || !std::isfinite(lo))
            lo = a.Automatic && data.positive < data.hi ? data.positive : 1;
        // An upper limit not above the lower one is replaced by one decade: a fixed 5 .. 5 becomes
        // 5 .. 50.
        if (!(hi > lo) || !std::isfinite(hi))
            hi = lo * 10;
        log->setRange(lo, hi);
        axis = log;
    } else {
        QValueAxis* value = left ? makeLeftAxis() : NewRoundTickAxis();
        // Written as !(lo < hi) so that NaN fails too. A flat 5 .. 5 becomes 4 .. 6, and the
        // infinite limits of an empty Span become -1 .. 1.
        if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) {
            const double mid = std::isfinite(lo) ? lo : 0;
            lo = mid - 1;
            hi = mid + 1;
        }
        value->setRange(lo, hi);
        // Only an automatic range may be widened; limits set by the user stand exactly as given.
        // For the left axis this also triggers relabelling through its signals.
        if (a.Automatic)
            value->applyNiceNumbers();
        axis = value;
    }
    QFont f = axis->labelsFont();
    f.setPointSize(7);
    axis->setLabelsFont(f);
    axis->setTitleFont(f);
    axis->setTitleText(a.Title);
    axis->setVisible(a.Visible);
    axis->setLinePen(QPen(Qt::black, 1));
    axis->setGridLinePen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    axis->setGridLineVisible(a.Grid);
    axis->setMinorGridLineVisible(false);
    return axis;
}

Qt::Alignment legendAlignment(TLegendAlign a)
{
    switch (a) {
    case TLegendAlign::Left: return Qt::AlignLeft;
    case TLegendAlign::Right: return Qt::AlignRight;
    case TLegendAlign::Top: return Qt::AlignTop;
    default: return Qt::AlignBottom;
    }
}

// A click on a legend entry switches its curve; the entry stays, dimmed
// while its curve is off.
void makeLegendSwitches(QChart& c)
{
    for (QLegendMarker* m : c.legend()->markers()) {
        // The marker is the connection's context, so the connection goes when a rebuild replaces
        // the entries. The click changes only the drawn line, not the plot's Active flag, which
        // Sync applies again at the next rebuild.
        QObject::connect(m, &QLegendMarker::clicked, m, [m] {
            QAbstractSeries* series = m->series();
            series->setVisible(!series->isVisible());
            // Qt hides a marker together with its series; without this the entry would vanish and
            // the curve could not be switched on again.
            m->setVisible(true);
            QBrush label = m->labelBrush();
            QColor ink = label.color();
            ink.setAlphaF(series->isVisible() ? 1.0 : 0.4);
            label.setColor(ink);
            m->setLabelBrush(label);
        });
    }
}

// A legend placed by the user has no layout to size it: room for its
// entries, one under the other on the left or right, else side by side.
QSizeF placedLegendSize(const QLegend& legend)
{
    const QFontMetricsF fm(legend.font());
    const double box = fm.height() + 12;  // the marker and the gaps around it
    const bool column = legend.alignment() & (Qt::AlignLeft | Qt::AlignRight);
    double w = 0, h = 0;
    for (QLegendMarker* m : legend.markers()) {
        // With a font 16 high, box is 28 and a label 40 wide needs 68. Two such entries side by
        // side make 136 by 30, in a column 68 by 60, before the 12 added for the border.
        const double entry = fm.horizontalAdvance(m->label()) + box;
        w = column ? std::max(w, entry) : w + entry;
        h = column ? h + fm.height() + 14 : fm.height() + 14;
    }
    const QSizeF hint = legend.effectiveSizeHint(Qt::PreferredSize);
    // Qt's own preferred size is the lower bound in both directions, so an empty legend still gets
    // a usable rectangle.
    return {std::max(w + 12, hint.width()), std::max(h + 12, hint.height())};
}

void applyLook(QChart& c, const TPlotChartSettings& s)
{
    QLegend* legend = c.legend();
    legend->setVisible(s.Legend.Visible);
    legend->setAlignment(legendAlignment(s.Legend.Align));
    // Detaching comes before setGeometry, as the chart's layout would otherwise place the legend
    // itself. The alignment is set above because placedLegendSize reads it to choose between
    // column and row.
    if (s.Legend.Custom) {
        legend->detachFromChart();
        legend->setGeometry(QRectF(QPointF(s.Legend.Left, s.Legend.Top), placedLegendSize(*legend)));
    } else if (!legend->isAttachedToChart()) {
        legend->attachToChart();
    }
    c.setBackgroundBrush(ToQColor(s.PanelColor));
    c.setBackgroundPen(s.BorderVisible ? QPen(ToQColor(s.BorderColor), 1) : QPen(Qt::NoPen));
    // The raised bevel: the chart stands off its place with a shadow.
    c.setDropShadowEnabled(s.Bevel3D);
}

} // namespace

// ---------------------------------------------------------------- cursor window

PlotCursorWindow::PlotCursorWindow(const QString& name, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      text_(new QTextEdit(this))
{
    // The window flags leave a caption without a close button, so the window is shown and hidden
    // by the program.
    setObjectName(name);
    setWindowTitle(QStringLiteral("Cursor"));
    resize(100, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    text_->setReadOnly(true);
    hide();
}

void PlotCursorWindow::showEvent(QShowEvent* e)
{
    // Beside the window it reads for, on that window's screen; later the
    // user's own place stands.
    if (!placed_)
        PlaceOnOwnersScreen(*this, parentWidget(), ScreenPlace::Beside);
    placed_ = true;
    QWidget::showEvent(e);
}

// ---------------------------------------------------------------- chart view

QList<QPointF> ShownPoints(const TPlotSeries& s, int columns)
{
    // X and Y may differ in length; only complete pairs are drawn.
    const qsizetype n = std::min(s.X.size(), s.Y.size());
    QList<QPointF> out;
    columns = std::max(columns, 1);
    // Reduction yields up to two points per column, so it saves nothing until there are more than
    // that.
    if (s.DrawAllPoints || n <= 2 * qsizetype(columns)) {
        out.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            out.append(QPointF(s.X[i], s.Y[i]));
        return out;
    }
    out.reserve(2 * columns);
    for (int c = 0; c < columns; ++c) {
        // The slices join without gaps or overlap: 1000 points in 300 columns give 0-2, 3-5, 6-9
        // and so on. As n is above 2 * columns here, each slice holds at least two points.
        const qsizetype from = n * c / columns, to = n * (c + 1) / columns;
        qsizetype lo = from, hi = from;
        for (qsizetype i = from + 1; i < to; ++i) {
            if (s.Y[i] < s.Y[lo])
                lo = i;
            if (s.Y[i] > s.Y[hi])
                hi = i;
        }
        // The two extremes go out by index, not by height, so the line keeps running forward
        // through the data. A flat slice has lo equal to hi and adds one point.
        const qsizetype first = std::min(lo, hi), second = std::max(lo, hi);
        out.append(QPointF(s.X[first], s.Y[first]));
        if (second != first)
            out.append(QPointF(s.X[second], s.Y[second]));
    }
    return out;
}

PlotChartView::PlotChartView(QWidget* parent) : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing, false);
    // Moves must arrive with no button held, because mouseMoveEvent sets the pointer shape that
    // the next press reads to recognise the cursor line.
    setMouseTracking(true);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupChart"));
    // The order must match PlotChartCommandTag: a caption's index plus 1 is its tag, and
    // mousePressEvent finds the cursor item at pcCursor - 1.
    const char* items[] = {"Open", "Chart settings", "Select", "Hide", "Cursor", "Copy wmf", "Copy bmp"};
    for (int tag = 1; tag <= 7; ++tag) {
        QAction* a = menu_->addAction(QString::fromLatin1(items[tag - 1]));
        a->setData(tag);
        if (tag == pcCursor)
            a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, tag](bool checked) {
            if (OnCommand)
                OnCommand(tag, checked);
        });
    }
    // A chart on a circuit is small: thin margins, as the template's.
    QChart* c = chart();
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setMargins(QMargins(3, 3, 3, 3));
    c->setBackgroundRoundness(0);
    if (QGraphicsLayout* l = c->layout())
        l->setContentsMargins(0, 0, 0, 0);
}

void PlotChartView::Sync(const TRorazodPlot& plot)
{
    // Both the plot's address and its revision must match. plot_ starts null, so the first call
    // rebuilds whatever the revision is.
    if (plot_ == &plot && synced_ == plot.Revision())
        return;
    plot_ = &plot;
    synced_ = plot.Revision();
    QChart* c = chart();
    c->removeAllSeries();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, so it
    // is deleted here or each rebuild would leak the old ones.
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    const TPlotChartSettings& s = plot.ChartSettings();
    // A previous run's curves stand grey under a caption that says so until
    // the new run's come.
    const bool previous = plot.PreviousRun();
    c->setTitle(!previous ? s.Title
                : s.Title.trimmed().isEmpty() ? kPreviousRunCaption
                                              : s.Title + QLatin1Char(' ') + kPreviousRunCaption);
    Span xs, ys[2];
    // One slice per pixel of the plot's width without its bar, and at least one when the plot is
    // narrower than the bar.
    const int columns = std::max(plot.Width - kPlotBarWidth, 1);
    std::vector<std::pair<QLineSeries*, bool>> lines;
    bool anyRight = false;
    for (const TPlotSeries& ser : plot.Series()) {
        auto* line = new QLineSeries;
        line->setName(ser.Title);
        line->setPen(previous ? QPen(QColor(160, 160, 160), 1, Qt::DashLine) : QPen(ToQColor(ser.Color), 1));
        const QList<QPointF> pts = ShownPoints(ser, columns);
        line->replace(pts);
        // Inactive series are added too and only hidden, so the chart's series stay in the order
        // of plot.Series(); showReadout relies on this when it looks one up by index.
        c->addSeries(line);
        line->setVisible(ser.Active);
        lines.emplace_back(line, ser.RightAxis);
        anyRight |= ser.RightAxis;
        // Only active series stretch the axes. RightAxis serves as the index: false counts for the
        // left span, true for the right.
        if (ser.Active)
            for (const QPointF& p : pts) {
                xs.add(p.x());
                ys[ser.RightAxis].add(p.y());
            }
    }
    QAbstractAxis* x = makeAxis(s.Bottom, xs);
    // y[1] stays null unless some series uses the right axis, so y[right] is never null when the
    // lines are attached below.
    QAbstractAxis* y[2] = {makeAxis(s.Left, ys[0], true), anyRight ? makeAxis(s.Right, ys[1]) : nullptr};
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y[0], Qt::AlignLeft);
    if (y[1])
        c->addAxis(y[1], Qt::AlignRight);
    // Round labels stand on their values: the last one, at the right end of
    // the time axis, needs half its width beyond the plot to show whole.
    int rightRoom = 3;
    // A last label 30 pixels wide raises the margin from 3 to 19. With a right axis there is room
    // already, and a logarithmic bottom axis fails the cast and keeps 3.
    if (auto* round = qobject_cast<QCategoryAxis*>(x); round && !y[1] && !round->categoriesLabels().isEmpty())
        rightRoom += QFontMetrics(round->labelsFont()).horizontalAdvance(round->categoriesLabels().constLast()) / 2 + 1;
    c->setMargins(QMargins(3, 3, rightRoom, 3));
    // A series can be attached only to axes the chart already has, hence the separate pass after
    // addAxis.
    for (auto [line, right] : lines) {
        line->attachAxis(x);
        line->attachAxis(y[right]);
    }
    // The legend's entries exist now, for a legend placed by the user.
    applyLook(*c, s);
    if (s.Legend.CheckBoxes)
        makeLegendSwitches(*c);
    // A disabled view gets no mouse input, so cursor, zoom and menu are off while the chart is
    // still drawn.
    setEnabled(plot.ChartEnabled);
    UpdateCursorLine();
}

void PlotChartView::Attach(TRorazodPlot& plot, PlotCursorWindow* readout)
{
    // The view keeps a pointer it may write through, as dragging stores the cursor in the plot.
    // The plot must outlive the view. Until this call live_ is null and the cursor, zoom and
    // commands stay off.
    live_ = &plot;
    readout_ = readout;
    // Zooming by dragging a rectangle; the axes round afterwards.
    setRubberBand(QChartView::RectangleRubberBand);
}

QRect PlotChartView::PlotRect() const
{
    // plotArea is in the chart's coordinates; it goes through the scene to reach the view's
    // pixels, where CursorX and the mouse positions are measured.
    const QRectF scene = chart()->mapToScene(chart()->plotArea()).boundingRect();
    return mapFromScene(scene).boundingRect();
}

void PlotChartView::UpdateCursorLine()
{
    QRect line;
    if (live_ && live_->CursorOn) {
        const QRect r = PlotRect();
        // Two pixels wide, covering CursorX - 1 and CursorX.
        line = QRect(live_->CursorX - 1, r.top(), 2, std::max(r.height(), 1));
    }
    if (line == cursorRect_)
        return;
    // The old place is repainted to remove the line and the new one to draw it; nothing else of
    // the chart needs an update.
    viewport()->update(cursorRect_);
    cursorRect_ = line;
    viewport()->update(cursorRect_);
}

void PlotChartView::paintEvent(QPaintEvent* e)
{
    QChartView::paintEvent(e);
    if (cursorRect_.isEmpty() || !e->rect().intersects(cursorRect_))
        return;
    // An inverting pen: black xor the panel's colour, so the line is black
    // over the panel and drawing it twice would give the picture back.
    QPainter p(viewport());
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Over a white panel the ink is white: white pixels turn black, and a red curve crossing the
    // line shows cyan there.
    const QRgb panel = chart()->backgroundBrush().color().rgb();
    p.fillRect(cursorRect_, QColor::fromRgb((qRgb(0, 0, 0) ^ panel) | 0xFF000000u));
}

void PlotChartView::mousePressEvent(QMouseEvent* e)
{
    // The pointer shape was set by the last mouse move, so a press counts as on the line exactly
    // when the user saw the sizing pointer.
    const bool over = live_ && viewport()->cursor().shape() == Qt::SizeHorCursor;
    const bool zoom = handlers_.MouseDown(e->position().toPoint(), over);
    // The cursor may have been switched elsewhere, so the menu's check mark is taken from the plot
    // at each press, before the release can open the menu.
    if (live_)
        if (QAction* a = menu_->actions().value(pcCursor - 1))
            a->setChecked(live_->CursorOn);
    setRubberBand(live_ && zoom ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    // The base class starts its rubber band on this event, so it gets only left presses that do
    // not grab the cursor line.
    if (e->button() == Qt::LeftButton && zoom)
        QChartView::mousePressEvent(e);
    else
        e->accept();
}

void PlotChartView::mouseMoveEvent(QMouseEvent* e)
{
    if (!live_) {
        QChartView::mouseMoveEvent(e);
        return;
    }
    const int x = int(e->position().x());
    // Set during a drag as well; the shape is judged against the cursor position before this move.
    viewport()->setCursor(PlotChartHandlers::NearCursor(*live_, x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (!handlers_.Dragging()) {
        QChartView::mouseMoveEvent(e);
        return;
    }
    const QRect r = PlotRect();
    handlers_.DragCursor(*live_, x, r.left(), r.right());
    UpdateCursorLine();
    showReadout();
    e->accept();
}

void PlotChartView::mouseReleaseEvent(QMouseEvent* e)
{
    // Read before MouseUp, which clears the drag flag.
    const bool wasDragging = handlers_.Dragging();
    const bool menu = handlers_.MouseUp(e->button() == Qt::RightButton, e->position().toPoint());
    if (e->button() == Qt::LeftButton && !wasDragging) {
        // The base class applies the zoom on release, so the ranges before and after tell a zoom
        // from a plain click. Without the comparison every click would round the axes. Logarithmic
        // axes are not QValueAxis and take no part.
        QList<QPair<double, double>> ranges;
        for (QAbstractAxis* a : chart()->axes())
            if (auto* v = qobject_cast<QValueAxis*>(a))
                ranges.append({v->min(), v->max()});
        QChartView::mouseReleaseEvent(e);
        QList<QPair<double, double>> after;
        for (QAbstractAxis* a : chart()->axes())
            if (auto* v = qobject_cast<QValueAxis*>(a))
                after.append({v->min(), v->max()});
        if (after != ranges)
            roundAxes();
        return;
    }
    // Other releases stay away from the base class, which would take a right click with the rubber
    // band on as zooming out.
    e->accept();
    if (menu && live_)
        menu_->popup(mapToGlobal(e->position().toPoint()));
}

void PlotChartView::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (live_ && OnCommand)
        OnCommand(pcOpen, false);
}

void PlotChartView::resizeEvent(QResizeEvent* e)
{
    QChartView::resizeEvent(e);
    // The plotting rectangle changed with the size, so the line needs its new top and height.
    UpdateCursorLine();
}

void PlotChartView::roundAxes()
{
    for (QAbstractAxis* a : chart()->axes()) {
        auto* v = qobject_cast<QValueAxis*>(a);
        if (!v || a->alignment() == Qt::AlignTop)
            continue;
        double lo = v->min(), hi = v->max();
        // Works on copies of the limits; setRange then applies both at once, and the left axis
        // renews its labels through its signals.
        RoundAxisRange(lo, hi);
        v->setRange(lo, hi);
    }
    UpdateCursorLine();
}

void PlotChartView::showReadout()
{
    if (!readout_ || !live_)
        return;
    QTextEdit* text = readout_->Text();
    text->clear();
    const QList<QAbstractSeries*> shown = chart()->series();
    // The index counts in plot.Series() and is used on the chart's series, which Sync adds in the
    // same order.
    const int ref = PlotChartHandlers::ReferenceSeries(*live_);
    double x = 0;
    if (ref < shown.size()) {
        // From the viewport's pixel through the scene to the chart, then to the series' own axes.
        // Only X is used, so the height of the point does not matter and the middle is taken.
        const QPointF inChart = chart()->mapFromScene(mapToScene(QPoint(live_->CursorX, PlotRect().center().y())));
        x = chart()->mapToValue(inChart, shown[ref]).x();
    }
    for (const ChartReadoutLine& line : PlotChartHandlers::Readout(*live_, x)) {
        text->setTextColor(line.Color);
        text->append(line.Text);
    }
    // An already visible window is left alone, so dragging on does not show it again at each move.
    if (!readout_->isVisible())
        readout_->show();
}

void PlotChartView::RenderInto(QPainter& painter, const QRectF& target)
{
    const QRectF area(QPointF(0, 0), target.size());
    QChart* c = chart();
    // Geometry and scene rectangle are saved here, as the chart on the window and the rendered one
    // are the same object.
    const QRectF shown = c->geometry();
    const QRectF shownScene = scene()->sceneRect();
    c->setGeometry(area);
    // A layout normally waits for the event loop; rendering follows at once, so it has to be done
    // now or the old arrangement would be painted.
    if (QGraphicsLayout* l = c->layout())
        l->activate();
    scene()->setSceneRect(area);
    scene()->render(&painter, target, area, Qt::IgnoreAspectRatio);
    // The view on the window keeps its own layout.
    c->setGeometry(shown);
    scene()->setSceneRect(shownScene);
}

// ---------------------------------------------------------------- host and peer

bool PlotChartWidgets::IsWindowCanvas(const ObjectCanvas& g) const
{
    // Compares identity: another canvas, even of the same type, is not the window's. Without a
    // window canvas the answer is false.
    return canvas_ && &g == static_cast<const ObjectCanvas*>(canvas_);
}

std::unique_ptr<PlotChartPeer> PlotChartWidgets::CreatePeer(TRorazodPlot& plot)
{
    auto peer = std::make_unique<PlotChartWidgetPeer>(plot, area_, main_);
    // The view holds plain pointers to the peer and to this host. The peer deletes its view in its
    // destructor, so p stays valid for the view's life; this host must outlive the view too. The
    // arguments change order on the way out.
    if (PlotChartView* view = peer->View())
        view->OnCommand = [this, p = peer.get()](int command, bool checked) {
            if (OnCommand)
                OnCommand(p, checked, command);
        };
    return peer;
}

PlotChartWidgetPeer::PlotChartWidgetPeer(TRorazodPlot& plot, QWidget* drawingArea, QWidget* mainWindow)
    : plot_(plot), view_(new PlotChartView(drawingArea)),
      cursor_(new PlotCursorWindow(plot.CursorWindowName, mainWindow))
{
    // Stays hidden until Show gives it a place.
    view_->hide();
    view_->Attach(plot, cursor_);
}

PlotChartWidgetPeer::~PlotChartWidgetPeer()
{
    // Both widgets also have Qt parents that may delete them first. The QPointers are then null,
    // and deleting null does nothing.
    delete cursor_.data();
    delete view_.data();
}

void PlotChartWidgetPeer::Show(ObjectCanvas& g, const Rect& r)
{
    // Only a TGrafix can map the rectangle to pixels; for other canvases the view stays as it is.
    auto* tg = dynamic_cast<TGrafix*>(&g);
    if (!view_ || !tg)
        return;
    const Rect m = tg->MapRect(r);
    QRect shown(m.Left, m.Top, std::max(m.Width(), 0), std::max(m.Height(), 0));
    // The window paints with its painter shifted by the scroll position; the
    // view sits in the widget's own pixels.
    if (tg->Canvas())
        shown = tg->Canvas()->transform().mapRect(shown);
    view_->setGeometry(shown);
    view_->Sync(plot_);
    view_->show();
}

void PlotChartWidgetPeer::Hide()
{
    if (view_)
        view_->hide();
}

void PlotChartWidgetPeer::Render(ObjectCanvas& g, const Rect& r)
{
    auto* tg = dynamic_cast<TGrafix*>(&g);
    if (!view_ || !tg || !tg->Canvas())
        return;
    const Rect m = tg->MapRect(r);
    if (m.Width() <= 0 || m.Height() <= 0)
        return;
    // Syncs by itself, so a chart that was never shown on the window still renders current data.
    // The mapped rectangle goes in without the painter's transform, which the painter applies
    // itself.
    view_->Sync(plot_);
    view_->RenderInto(*tg->Canvas(), QRectF(m.Left, m.Top, m.Width(), m.Height()));
}

} // namespace rz
