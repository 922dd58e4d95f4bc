/*
 * Shows the results of a solver run in a dialog with a plot page, a diagnosis log and a chart of
 * the time spent per step. Fill() takes a run, gives the charts reduced envelopes and keeps the
 * full points for the cursor values and the text export. Ranges flow from Fill() through Rescale()
 * to ApplyAutoRanges() and AxisChange(). The cursor is a thin frame laid over the chart view, tied
 * to a bottom-axis value in cursorValue_ and a pixel in CursorX. Mouse events of the view and of
 * that frame meet in the Chart1Mouse methods. Hiding the dialog drops the curves, so a new Fill()
 * must come before it is shown again.
 */
#include "solver/gui/SolverForm.h"
#include "editor/gui/RoundTicks.h"
#include "services/gui/HelpContext.h"

#include "services/MsgBoxes.h"
#include "services/UiServices.h"
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "editor/gui/ChartTools.h"
#include "editor/gui/PlotChartView.h"
#include "solver/SolverController.h"
#include "solver/SolverFormData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

namespace rz::solver {

namespace {

// An axis group: "Auto size", the limits and the label font size.
QGroupBox* AxisGroup(const QString& title, QCheckBox*& autoSize, QLineEdit*& min, QLineEdit*& max, QSpinBox*& font) {
    // The widgets come back through the reference parameters, while the group owns them through
    // its layout. Their start values are set before the constructor connects signals, so no
    // handler runs on a half-built form.
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout(group);
    autoSize = new QCheckBox(QStringLiteral("Auto size"));
    autoSize->setChecked(true);
    form->addRow(autoSize);
    // Looping over the addresses of the two references fills the caller's own pointers, and the
    // address also tells which label the row gets.
    for (QLineEdit** e : {&min, &max}) {
        *e = new QLineEdit(QStringLiteral("0"));
        form->addRow(e == &min ? QStringLiteral("Min") : QStringLiteral("Max"), *e);
    }
    font = new QSpinBox;
    font->setRange(1, 72);
    font->setValue(8);
    form->addRow(QStringLiteral("Font"), font);
    return group;
}

// The curves as the run gave them (`full`, one per series), else as drawn.
std::vector<TSeriesView> seriesViews(const std::vector<QLineSeries*>& series, const std::vector<QList<QPointF>>& full,
                                     std::vector<QList<QPointF>>& store) {
    store.clear();
    // The views keep pointers into store, so it must not reallocate while it grows; store must
    // also outlive the returned views.
    store.reserve(series.size());
    std::vector<TSeriesView> views;
    for (std::size_t i = 0; i < series.size(); ++i) {
        QLineSeries* s = series[i];
        const QList<QPointF>* points = nullptr;
        // The full points are used only if there is one list per series. On a mismatch every view
        // falls back to a copy of the drawn envelope.
        if (full.size() == series.size()) {
            points = &full[i];
        } else {
            store.push_back(s->points());
            points = &store.back();
        }
        views.push_back({s->isVisible(), points, s->name()});
    }
    return views;
}

// The test is on the prefix and ignores case, so "I:R1" counts as a current and "Vi:R1" does not.
bool IsCurrentName(const QString& name) { return name.startsWith(QLatin1String("i:"), Qt::CaseInsensitive); }

// A range a chart can draw: never empty, never flat.
void widen(double& lo, double& hi) {
    // The negated comparison also catches NaN. A flat 5..5 becomes 4..6, and the inf..-inf left by
    // a search over no points becomes -1..1.
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) {
        const double mid = std::isfinite(lo) ? lo : 0;
        lo = mid - 1;
        hi = mid + 1;
    }
}

} // namespace

// ---------------------------------------------------------------- views

TSolverChartView::TSolverChartView(QChart* chart, TSolverForm& form) : QChartView(chart), form_(form) {
    setRubberBand(QChartView::RectangleRubberBand);
    // Without tracking, moves arrive only while a button is held, and the pointer shape could not
    // change when hovering near the cursor line.
    setMouseTracking(true);
}

void TSolverChartView::mousePressEvent(QMouseEvent* e) {
    // The form goes first because it decides whether this press starts a drag and switches the
    // rubber band; the test below reads that result.
    form_.Chart1MouseDown(e->position().toPoint());
    // The right button opens the popup, so it never zooms out here.
    if (!form_.Dragging && e->button() != Qt::RightButton)
        QChartView::mousePressEvent(e);
}

void TSolverChartView::mouseMoveEvent(QMouseEvent* e) {
    // The form moves the line first. During a drag the base class gets no event, so no zoom
    // rectangle is drawn along with it.
    form_.Chart1MouseMove(e->position().toPoint());
    if (!form_.Dragging)
        QChartView::mouseMoveEvent(e);
}

void TSolverChartView::mouseReleaseEvent(QMouseEvent* e) {
    // Chart1MouseUp() clears Dragging, so its state is read beforehand; otherwise the end of a
    // drag would reach the base class as a zoom release.
    const bool dragged = form_.Dragging;
    if (!dragged && e->button() != Qt::RightButton)
        QChartView::mouseReleaseEvent(e);
    form_.Chart1MouseUp(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

// ---------------------------------------------------------------- form

TSolverForm::TSolverForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setWindowTitle(QStringLiteral("Solver"));
    SetHelpContext(*this, 2020406);
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    layout->addWidget(PageControl1);
    ExitBtn = new QPushButton(QStringLiteral("Exit"));
    HelpBtn = new QPushButton(QStringLiteral("Help"));
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch();
    bottomRow->addWidget(HelpBtn);
    bottomRow->addWidget(ExitBtn);
    layout->addLayout(bottomRow);
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, [this] { HelpBtnClick(); });

    // "Plot": the chart and its tools beside it.
    auto* plotPage = new QWidget;
    auto* plotLayout = new QHBoxLayout(plotPage);
    Chart1 = new QChart;
    Chart1View = new TSolverChartView(Chart1, *this);
    plotLayout->addWidget(Chart1View, 1);
    auto* tools = new QVBoxLayout;
    plotLayout->addLayout(tools);

    tools->addWidget(AxisGroup(QStringLiteral("Left axis"), LeftAuto, LeftMin, LeftMax, leLeftFont));
    tools->addWidget(AxisGroup(QStringLiteral("Bottom axis"), Bottomauto, BottomMin, BottomMax, leBottomFont));

    SelectBtn = new QPushButton(QStringLiteral("Unselect all"));
    tools->addWidget(SelectBtn);
    auto* legendGroup = new QGroupBox(QStringLiteral("Legend"));
    auto* legendLayout = new QVBoxLayout(legendGroup);
    rgLegend = new QButtonGroup(this);
    const QStringList legendItems{QStringLiteral("All series"), QStringLiteral("Active only"), QStringLiteral("None")};
    for (int i = 0; i < legendItems.size(); ++i) {
        auto* b = new QRadioButton(legendItems[i]);
        // The button ids 0, 1 and 2 are the modes rgLegendClick() tests, so the order of the
        // legend items matters.
        rgLegend->addButton(b, i);
        legendLayout->addWidget(b);
    }
    rgLegend->button(0)->setChecked(true);
    tools->addWidget(legendGroup);
    cbCursorOn = new QCheckBox(QStringLiteral("Cursor"));
    tools->addWidget(cbCursorOn);
    tools->addStretch();
    PageControl1->addTab(plotPage, QStringLiteral("Plot"));

    ErrorLog = new QPlainTextEdit(QStringLiteral("ErrorLog"));
    ErrorLog->setReadOnly(true);
    PageControl1->addTab(ErrorLog, QStringLiteral("Diagnosis"));

    Chart2 = new QChart;
    Chart2View = new QChartView(Chart2);
    PageControl1->addTab(Chart2View, QStringLiteral("Time"));
    PageControl1->setCurrentIndex(0);

    // Axes: Chart1's bottom axis turns logarithmic for a logarithmic scan.
    SetBottomAxis(false);
    // Both value axes belong to the chart from the start; Fill() only chooses which of them a
    // curve is attached to.
    left_ = NewRoundTickAxis();
    Chart1->addAxis(left_, Qt::AlignLeft);
    right_ = NewRoundTickAxis();
    right_->setTitleText(QStringLiteral("Current [A]"));
    Chart1->addAxis(right_, Qt::AlignRight);
    right_->hide();
    // The legend beside the chart has room for whole names.
    Chart1->legend()->setAlignment(Qt::AlignRight);
    Chart1->legend()->setShowToolTips(true);
    // The plot area moves on a resize and also when axis labels change width, so the pixel of the
    // cursor's value must be worked out again.
    connect(Chart1, &QChart::plotAreaChanged, this, [this] { PlaceCursor(); });
    TimingSeries = new QLineSeries;
    TimingSeries->setName(QStringLiteral("ticks"));
    Chart2->addSeries(TimingSeries);
    QValueAxis* timeAxis = NewRoundTickAxis();
    timeAxis->setTitleText(QStringLiteral("Time [s]"));
    QValueAxis* tickAxis = NewRoundTickAxis();
    tickAxis->setTitleText(QStringLiteral("Microseconds per timestep [us]"));
    Chart2->addAxis(timeAxis, Qt::AlignBottom);
    Chart2->addAxis(tickAxis, Qt::AlignLeft);
    TimingSeries->attachAxis(timeAxis);
    TimingSeries->attachAxis(tickAxis);

    ChartPopup = new QMenu(this);
    miSaveToFile = ChartPopup->addAction(QStringLiteral("Save to csv-file"));
    miEditChart = ChartPopup->addAction(QStringLiteral("Edit chart"));
    miCopyMetaFile = ChartPopup->addAction(QStringLiteral("Copy metafile"));
    miCopybitmap = ChartPopup->addAction(QStringLiteral("Copy bitmap"));
    connect(miSaveToFile, &QAction::triggered, this, [this] { miSaveToFileClick(); });
    connect(miEditChart, &QAction::triggered, this, [this] { miEditChartClick(); });
    connect(miCopyMetaFile, &QAction::triggered, this, [this] { miCopyMetaFileClick(); });
    connect(miCopybitmap, &QAction::triggered, this, [this] { miCopybitmapClick(); });

    // As a child of the view, the line is placed in the view's pixels, the same coordinates
    // PlotRect() returns.
    sCursor = new QFrame(Chart1View);
    sCursor->setFrameShape(QFrame::VLine);
    sCursor->setStyleSheet(QStringLiteral("background: black"));
    sCursor->setCursor(Qt::SizeHorCursor);
    sCursor->hide();
    // The frame receives the mouse events that fall on it, so eventFilter() passes them on to the
    // chart's handlers.
    sCursor->installEventFilter(this);
    // A name unique per window, so two windows' cursor windows never clash.
    CursorForm = new PlotCursorWindow(QStringLiteral("Plot") + QString::number(x()), this);

    // The clicked signal is not sent by setChecked(), so code that changes a check box itself must
    // also call the handler, as hideEvent() does.
    connect(LeftAuto, &QCheckBox::clicked, this, [this] { AxisAutoClick(LeftAuto); });
    connect(Bottomauto, &QCheckBox::clicked, this, [this] { AxisAutoClick(Bottomauto); });
    for (QLineEdit* e : {LeftMin, LeftMax, BottomMin, BottomMax})
        connect(e, &QLineEdit::textChanged, this, [this] { AxisChange(); });
    connect(leLeftFont, &QSpinBox::valueChanged, this, [this] { leLeftFontChange(); });
    connect(leBottomFont, &QSpinBox::valueChanged, this, [this] { leBottomFontChange(); });
    connect(rgLegend, &QButtonGroup::idClicked, this, [this] { rgLegendClick(); });
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(cbCursorOn, &QCheckBox::clicked, this, [this] { cbCursorOnClick(); });
}

TSolverForm::~TSolverForm() = default;

// Swaps the axis only if its kind changes. With no axis yet, the cast gives null, isLog is false
// and the creation below still runs.
void TSolverForm::SetBottomAxis(bool logarithmic) {
    const bool isLog = qobject_cast<QLogValueAxis*>(bottom_) != nullptr;
    if (bottom_ && isLog == logarithmic)
        return;
    if (bottom_) {
        // removeAxis() hands ownership back to the caller, so the axis must be deleted here.
        Chart1->removeAxis(bottom_);
        delete bottom_;
    }
    if (logarithmic) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat(QStringLiteral("%g"));
        bottom_ = axis;
    } else {
        bottom_ = NewRoundTickAxis();
    }
    bottom_->setTitleText(QStringLiteral("Time [ms]"));
    // The axis has to be in the chart before a series can be attached to it, so the curves are
    // attached after this.
    Chart1->addAxis(bottom_, Qt::AlignBottom);
    for (QLineSeries* s : LineSeries)
        s->attachAxis(bottom_);
    // After a zoom the cursor line stays at its time.
    if (auto* v = qobject_cast<QValueAxis*>(bottom_))
        connect(v, &QValueAxis::rangeChanged, this, [this] { PlaceCursor(); });
    else if (auto* l = qobject_cast<QLogValueAxis*>(bottom_))
        connect(l, &QLogValueAxis::rangeChanged, this, [this] { PlaceCursor(); });
    // A new axis starts with default fonts; this carries the size chosen in the spin box over to
    // it.
    leBottomFontChange();
}

// Depends on currentsRight_ and on the series' name, so both must be set before a curve is
// attached by this answer.
bool TSolverForm::OnRightAxis(const QLineSeries* s) const { return currentsRight_ && IsCurrentName(s->name()); }

void TSolverForm::AddWarnings(const QStringList& lines, bool failed) {
    // The lines are appended to the log, while Fill() replaces its whole text, so warnings added
    // before Fill() are lost.
    if (lines.isEmpty())
        return;
    ErrorLog->appendPlainText(failed ? QStringLiteral("\nThe run did not reach its end:")
                                     : QStringLiteral("\nWarnings (the run went on):"));
    for (const QString& line : lines)
        ErrorLog->appendPlainText(QStringLiteral("  ") + line);
}

void TSolverForm::Fill(const TSolverThread& run) {
    // The result is not const because the point lists are moved out of it into FullPoints further
    // down.
    TResultCurves curves = ResultCurves(run);
    ErrorLog->setPlainText(DiagnosisText(run.Log(), std::filesystem::path(run.FileName).replace_extension(".lis")));
    ResultFolder = QString::fromStdString(std::filesystem::path(run.FileName).parent_path().string());

    // The axis kind must be settled before the curves are attached to bottom_ below, and before
    // the title is set, since a swap makes a new axis.
    SetBottomAxis(curves.LogAxis);
    bottom_->setTitleText(curves.BottomTitle);

    // Each chart draws a curve's envelope, never millions of points.
    TimingSeries->replace(ChartEnvelope(curves.Timings));
    // The limits start inverted, so the first point sets both. With no timings they stay inverted
    // and widen() turns them into -1..1.
    double tLo = std::numeric_limits<double>::infinity(), tHi = -tLo, uLo = tLo, uHi = -tLo;
    for (const QPointF& p : curves.Timings) {
        tLo = std::min(tLo, p.x());
        tHi = std::max(tHi, p.x());
        uLo = std::min(uLo, p.y());
        uHi = std::max(uHi, p.y());
    }
    widen(tLo, tHi);
    widen(uLo, uHi);
    Chart2->axes(Qt::Horizontal).front()->setRange(tLo, tHi);
    Chart2->axes(Qt::Vertical).front()->setRange(uLo, uHi);

    // Existing curves are reused; the chart is not repainted per point.
    Chart1View->setUpdatesEnabled(false);
    FullPoints.clear();
    while (LineSeries.size() > curves.Curves.size()) {
        // A removed series belongs to the caller again and is deleted before its pointer leaves
        // the list.
        Chart1->removeSeries(LineSeries.back());
        delete LineSeries.back();
        LineSeries.pop_back();
    }
    // Amperes and volts on axes of their own when both are recorded.
    bool currents = false, others = false;
    // The conditional yields one of the two flags itself, so each curve sets the flag of its own
    // group.
    for (const TResultCurve& c : curves.Curves)
        (IsCurrentName(c.Title) ? currents : others) = true;
    // The right axis is for mixed results only. With currents alone they are drawn on the left
    // axis, which then gets the title for amperes.
    currentsRight_ = currents && others;
    left_->setTitleText(currents && !others ? QStringLiteral("Current [A]")
                                            : (others && !currents ? QStringLiteral("Voltage [V]")
                                                                   : QStringLiteral("Voltage [V], others")));
    right_->setVisible(currentsRight_);
    xLo_ = std::numeric_limits<double>::infinity();
    xHi_ = -xLo_;
    for (std::size_t j = 0; j < curves.Curves.size(); ++j) {
        if (j == LineSeries.size()) {
            auto* s = new QLineSeries;
            Chart1->addSeries(s);
            LineSeries.push_back(s);
        }
        QLineSeries* s = LineSeries[j];
        // The name has to be set before the axes, because OnRightAxis() reads it to tell a current
        // from the rest.
        s->setName(curves.Curves[j].Title);
        s->setColor(QColor::fromRgb(CurveRgb(j)));
        s->setVisible(true);
        // A reused curve may still hang on the other value axis from the last run. The loop runs
        // over a returned list, so detaching does not disturb it.
        for (QAbstractAxis* a : s->attachedAxes())
            s->detachAxis(a);
        s->attachAxis(bottom_);
        s->attachAxis(OnRightAxis(s) ? right_ : left_);
        // Only the envelope goes to the chart; the time range below is taken from the full points.
        s->replace(ChartEnvelope(curves.Curves[j].Points));
        for (const QPointF& p : curves.Curves[j].Points)
            if (std::isfinite(p.x())) {
                xLo_ = std::min(xLo_, p.x());
                xHi_ = std::max(xHi_, p.x());
            }
        // Moving the points comes last, since the envelope and the range above still read them.
        // The index in FullPoints stays equal to that in LineSeries.
        FullPoints.push_back(std::move(curves.Curves[j].Points));
    }
    if (curves.LogAxis) {
        // A logarithmic axis takes the scan's own limits. If they are not in order it spans one
        // decade, so 1..1 becomes 1..10; widen() would give 0..2, and zero has no place on such an
        // axis.
        xLo_ = curves.AxisMin;
        xHi_ = curves.AxisMax;
        if (!(xLo_ < xHi_))
            xHi_ = xLo_ * 10;
    } else {
        widen(xLo_, xHi_);
    }
    // The ranges come first, then the click handlers of the markers of any new curves, and last
    // the legend mode, which decides which markers show.
    Rescale();
    ConnectMarkers();
    rgLegendClick();
    Chart1View->setUpdatesEnabled(true);
}

// Finds the value ranges of the visible curves for both axes, from the points the chart draws.
// Values that are not finite are skipped so that one of them cannot spoil the range.
void TSolverForm::Rescale() {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, rlo = lo, rhi = -lo;
    for (QLineSeries* s : LineSeries) {
        if (!s->isVisible())
            continue;
        const bool right = OnRightAxis(s);
        for (const QPointF& p : s->points())
            if (std::isfinite(p.y())) {
                (right ? rlo : lo) = std::min(right ? rlo : lo, p.y());
                (right ? rhi : hi) = std::max(right ? rhi : hi, p.y());
            }
    }
    // Nothing shown on an axis: it keeps what it showed.
    if (lo <= hi) {
        // A constant curve gives lo equal to hi and would make a flat axis; at 3 it is shown from
        // 2 to 4.
        widen(lo, hi);
        yLo_ = lo;
        yHi_ = hi;
    }
    if (rlo <= rhi) {
        widen(rlo, rhi);
        rLo_ = rlo;
        rHi_ = rhi;
    }
    // The amperes' axis stands while a current is shown, and only then.
    right_->setVisible(currentsRight_ && std::any_of(LineSeries.begin(), LineSeries.end(), [this](QLineSeries* s) {
                           return s->isVisible() && OnRightAxis(s);
                       }));
    ApplyAutoRanges();
}

// Applies the stored ranges where "Auto size" is on; AxisChange() at the end handles the axes
// where it is off, so each of the two groups has one source.
void TSolverForm::ApplyAutoRanges() {
    if (LeftAuto->isChecked()) {
        left_->setRange(yLo_, yHi_);
        // The right axis has no fields of its own. It follows the left group's switch and keeps
        // its last range while that is off.
        right_->setRange(rLo_, rHi_);
    }
    if (Bottomauto->isChecked())
        bottom_->setRange(xLo_, xHi_);
    AxisChange();
}

// Runs after each Fill(), when reused curves may still have their markers. The unique connection
// prevents a second link, which would toggle the curve twice on one click.
void TSolverForm::ConnectMarkers() {
    // A click on a legend entry shows or hides its curve.
    for (QLegendMarker* m : Chart1->legend()->markers())
        connect(m, &QLegendMarker::clicked, this, &TSolverForm::MarkerClicked, Qt::UniqueConnection);
}

void TSolverForm::MarkerClicked() {
    if (auto* m = qobject_cast<QLegendMarker*>(sender())) {
        m->series()->setVisible(!m->series()->isVisible());
        // The legend hides a marker together with its series. It is shown again so that it can be
        // clicked to bring the curve back, then rgLegendClick() applies the chosen mode.
        m->setVisible(true);
        rgLegendClick();
        Rescale();
        ShowCursorValues();
    }
}

// Handles the mouse on the cursor line only. Returning true ends the event here; other events take
// the dialog's normal way.
bool TSolverForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched != sCursor)
        return QDialog::eventFilter(watched, e);
    // The line's own position plus CursorX stands for the chart's position.
    const auto chartPos = [this, e] {
        // The position is relative to the line, which itself moves during a drag, so the current
        // CursorX has to be added each time.
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        return QPoint(p.x() + CursorX, sCursor->y() + p.y());
    };
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // A press on the line itself takes it, whatever moved before.
        resizeCursor_ = true;
        Chart1MouseDown(chartPos());
        return true;
    case QEvent::MouseMove:
        Chart1MouseMove(chartPos());
        return true;
    case QEvent::MouseButtonRelease:
        // Only the drag ends here. The rubber band stays off until the next press, when
        // Chart1MouseDown() sets it again.
        Dragging = false;
        return true;
    default:
        return QDialog::eventFilter(watched, e);
    }
}

// Hiding also ends a running exec() and triggers hideEvent(), which drops the curves; the dialog
// object stays for the next run.
void TSolverForm::ExitBtnClick() {
    hide();
}

void TSolverForm::HelpBtnClick() {
    if (OnHelp)
        OnHelp();
}

void TSolverForm::hideEvent(QHideEvent* e) {
    // Closed, it shows the run no more: what it held goes back.
    for (QLineSeries* s : LineSeries) {
        // The series are taken out of the chart before deletion, and the list of pointers is
        // cleared right after so that none is left dangling.
        Chart1->removeSeries(s);
        delete s;
    }
    LineSeries.clear();
    FullPoints.clear();
    FullPoints.shrink_to_fit();
    TimingSeries->clear();
    // NaN means that no time is chosen. The next time the cursor is turned on, it takes its value
    // from its pixel position in the new chart.
    cursorValue_ = std::numeric_limits<double>::quiet_NaN();
    cbCursorOn->setChecked(false);
    // Called by hand because setChecked() sends no clicked signal; it hides the line and the value
    // window.
    cbCursorOnClick();
    QDialog::hideEvent(e);
}

void TSolverForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    cbCursorOnClick();
}

// Turned off, the typed limits apply at once. Turned on, the left axis is searched anew over the
// visible curves, while the bottom axis returns to the range Fill() stored.
void TSolverForm::AxisAutoClick(QCheckBox* sender) {
    if (!sender->isChecked()) {
        AxisChange();
        return;
    }
    if (sender == LeftAuto)
        Rescale();
    else
        bottom_->setRange(xLo_, xHi_);
}

// Runs on every change of the text in a limit field, so the chart follows while the user types.
// Axes on "Auto size" are left alone.
void TSolverForm::AxisChange() {
    if (!LeftAuto->isChecked())
        left_->setRange(AxisLimit(LeftMin->text()), AxisLimit(LeftMax->text()));
    if (!Bottomauto->isChecked())
        bottom_->setRange(AxisLimit(BottomMin->text()), AxisLimit(BottomMax->text()));
}

void TSolverForm::leLeftFontChange() {
    QFont f = left_->labelsFont();
    f.setPointSize(leLeftFont->value());
    left_->setLabelsFont(f);
}

void TSolverForm::leBottomFontChange() {
    if (!leBottomFont)
        return;
    QFont f = bottom_->labelsFont();
    f.setPointSize(leBottomFont->value());
    bottom_->setLabelsFont(f);
    QFont t = bottom_->titleFont();
    t.setPointSize(leBottomFont->value());
    bottom_->setTitleFont(t);
}

// Mode 0 shows a marker for each curve, mode 1 only for visible curves, and mode 2 hides the whole
// legend.
void TSolverForm::rgLegendClick() {
    const int mode = rgLegend->checkedId();
    Chart1->legend()->setVisible(mode != 2);
    for (QLegendMarker* m : Chart1->legend()->markers())
        m->setVisible(mode == 0 || m->series()->isVisible());
}

// The curves are hidden, not removed. Rescale() then finds no points and keeps the old ranges, but
// hides the amperes' axis.
void TSolverForm::SelectBtnClick() {
    for (QAbstractSeries* s : Chart1->series())
        s->setVisible(false);
    rgLegendClick();
    Rescale();
    ShowCursorValues();
}

// Goes from the chart's coordinates to the scene and then to view pixels. The second step gives a
// polygon, hence the bounding rectangle.
QRect TSolverForm::PlotRect() const {
    const QRectF scene = Chart1->mapRectToScene(Chart1->plotArea());
    return Chart1View->mapFromScene(scene).boundingRect();
}

// Also called from resizeEvent() and hideEvent(), so it must cope with any state of the check box,
// and with a call before the widgets exist.
void TSolverForm::cbCursorOnClick() {
    if (!cbCursorOn || !CursorForm)
        return;
    const bool on = cbCursorOn->isChecked();
    CursorForm->setVisible(on);
    sCursor->setVisible(on);
    const QRect plot = PlotRect();
    if (on && !std::isfinite(cursorValue_) && !LineSeries.empty()) {
        // No time is chosen yet, so it is read from the pixel CursorX. Only x of the result
        // counts; the plot's middle just gives a point inside it.
        const QPointF scene = Chart1View->mapToScene(QPoint(CursorX, plot.center().y()));
        cursorValue_ = Chart1->mapToValue(Chart1->mapFromScene(scene), LineSeries.front()).x();
    }
    sCursor->setGeometry(CursorX - 1, plot.top(), 2, std::max(plot.height(), 1));
    if (on)
        PlaceCursor();
}

// The reverse of a drag: the value is fixed and the pixel is found from it. Without a curve there
// is nothing to map through, and NaN has no position.
void TSolverForm::PlaceCursor() {
    if (!cbCursorOn || !cbCursorOn->isChecked() || LineSeries.empty() || !std::isfinite(cursorValue_))
        return;
    const QRect plot = PlotRect();
    // The zero is a filler, as only x is used. The first curve names the axes to map by, and all
    // curves share the bottom axis.
    const QPointF at = Chart1->mapToPosition(QPointF(cursorValue_, 0), LineSeries.front());
    const int x = Chart1View->mapFromScene(Chart1->mapToScene(at)).x();
    // Zoomed away from the cursor's time: the line waits out of sight and
    // comes back with its time when the view holds it again.
    const bool inside = x >= plot.left() && x <= plot.right();
    if (inside)
        CursorX = x;
    sCursor->setVisible(inside);
    sCursor->setGeometry(CursorX - 1, plot.top(), 2, std::max(plot.height(), 1));
    ShowCursorValues();
}

void TSolverForm::ShowCursorValues() {
    if (!CursorForm || !cbCursorOn->isChecked())
        return;
    QTextEdit* text = CursorForm->Text();
    text->clear();
    if (LineSeries.empty() || !std::isfinite(cursorValue_))
        return;
    // Holds copied points if the full ones do not match the curves, and must live as long as the
    // views that point into it.
    std::vector<QList<QPointF>> store;
    for (const TCursorLine& line : CursorLines(seriesViews(LineSeries, FullPoints, store), cursorValue_)) {
        // A negative index marks a line that belongs to no curve and is written in black. The
        // colour is set first because it applies to the text appended after it.
        text->setTextColor(line.Series < 0 ? QColor(Qt::black) : LineSeries[static_cast<std::size_t>(line.Series)]->color());
        text->append(line.Text);
    }
}

void TSolverForm::Chart1MouseMove(QPoint pos) {
    // The line covers the pixels CursorX - 1 and CursorX, and four pixels on either side also
    // count. With CursorX at 100 this is 95 to 103.
    resizeCursor_ = cbCursorOn->isChecked() && std::abs(pos.x() - CursorX + 1) < 5;
    if (resizeCursor_)
        Chart1View->setCursor(Qt::SizeHorCursor);
    else
        Chart1View->unsetCursor();
    // Dragging alone decides whether the line moves, so a quick move that leaves the narrow zone
    // does not lose it.
    if (!Dragging)
        return;
    const QRect plot = PlotRect();
    // An empty rectangle has its right edge one below its left, and std::clamp needs ordered
    // limits, hence the inner maximum.
    CursorX = std::clamp(pos.x(), plot.left(), std::max(plot.left(), plot.right()));
    sCursor->move(CursorX - 1, sCursor->y());
    if (LineSeries.empty()) {
        CursorForm->Text()->clear();
        return;
    }
    const QPointF scene = Chart1View->mapToScene(QPoint(CursorX, plot.center().y()));
    // The new value is stored so that a later zoom or resize puts the line back at this time and
    // not at this pixel.
    cursorValue_ = Chart1->mapToValue(Chart1->mapFromScene(scene), LineSeries.front()).x();
    ShowCursorValues();
}

void TSolverForm::Chart1MouseDown(QPoint pos) {
    // The place of the press is kept for Chart1MouseUp(), which compares it with the release to
    // tell a click from a drag.
    DownX = pos.x();
    DownY = pos.y();
    // The first press near the line takes it; no move has to come first.
    if (cbCursorOn->isChecked() && std::abs(pos.x() - CursorX + 1) < 5)
        resizeCursor_ = true;
    if (resizeCursor_)
        Dragging = true;
    // Set on every press, so a zoom rectangle is possible again after a drag of the line.
    Chart1View->setRubberBand(Dragging ? QChartView::NoRubberBand : QChartView::RectangleRubberBand);
}

void TSolverForm::Chart1MouseUp(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
    Dragging = false;
    // The popup opens only for a right click that stayed in place. Pressed at 40,40 and released
    // at 41,39 it opens; released at 42,40 it does not.
    if (button == Qt::RightButton && std::abs(DownX - pos.x()) <= 1 && std::abs(DownY - pos.y()) <= 1) {
        PopupChart = Chart1;
        ChartPopup->popup(globalPos);
    }
}

void TSolverForm::miSaveToFileClick() {
    // One trailing slash is cut so that the join below does not double it: "runs/" gives
    // "runs/Fitting.txt".
    const QString folder = ResultFolder.endsWith(u'/') ? ResultFolder.chopped(1) : ResultFolder;
    QString file = ui_.saveFileName(QStringLiteral("Save to csv-file"), folder + QStringLiteral("/Fitting.txt"),
                                    QStringLiteral("Text file (*.txt)"));
    if (file.isEmpty())
        return;
    // Only a name without a suffix is completed: "plot" becomes "plot.txt", while "plot.csv" stays
    // as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    std::vector<QList<QPointF>> store;
    try {
        // The export uses the full points where they are held, not the envelope on the screen. An
        // exception from here is shown as a message and does not leave the handler.
        WriteCsvFile(file.toStdString(), CsvLines(seriesViews(LineSeries, FullPoints, store), bottom_->titleText()));
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromStdString(e.what()));
    }
}

void TSolverForm::miEditChartClick() {
    QChart* chart = PopupChart ? PopupChart : Chart1;
    ChartEditDialog dialog(*chart, this);
    if (dialog.exec() == QDialog::Accepted) {
        // Changes reach the chart only after the dialog is accepted; the legend mode chosen in
        // this form is then applied again on top of them.
        dialog.Apply();
        if (chart == Chart1)
            rgLegendClick();
    }
}

void TSolverForm::CopyChart(bool asSvg) {
    QChart* chart = PopupChart ? PopupChart : Chart1;
    QChartView* view = chart == Chart1 ? static_cast<QChartView*>(Chart1View) : Chart2View;
    const bool cursorShown = sCursor->isVisible() && chart == Chart1;
    // The line is a child of the view and would appear in the copied picture, so it is hidden
    // while the picture is made.
    sCursor->hide();
    QMimeData* mime = ChartMimeData(*view, asSvg, !asSvg, QStringLiteral("Solver"));
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
    if (cursorShown)
        sCursor->show();
}

void TSolverForm::miCopyMetaFileClick() {
    CopyChart(true);
}

void TSolverForm::miCopybitmapClick() {
    CopyChart(false);
}

// Both callbacks hold the form by reference, so it must outlive any call the controller makes to
// them. Since exec() returns once the form is hidden and its curves are gone, each showing needs
// OnFill before OnShow.
void ConnectSolverForm(TSolverController& controller, TSolverForm& form) {
    controller.OnFill = [&form](TSolverThread& run) { form.Fill(run); };
    controller.OnShow = [&form] { form.exec(); };
}

} // namespace rz::solver
