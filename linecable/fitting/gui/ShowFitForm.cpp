/*
 * Draws a magnitude chart above an angle chart from the series that TShowFitData prepares, with a
 * popup menu to save, edit or copy them. ShowFit and PlotZYmatrix both load data_ first and then
 * rebuild the two charts through Fill; saving goes back to data_, while copying and editing work
 * on the charts. The menu handlers depend on PopupChart, which is set just before the menu opens.
 * TFitWindowServices creates such a window for each result call, fills it and waits in Present
 * until it closes, while messages and cancel queries pass straight to the wrapped services.
 */
#include "linecable/fitting/gui/ShowFitForm.h"

#include "services/MsgBoxes.h"
#include "services/UiServices.h"
#include "editor/gui/ChartTools.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QMimeData>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace rz {
namespace {

// The chart is returned without an owner; NewView puts it into a view, which then owns it.
QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QChartView* NewView(QChart* chart, QWidget* parent) {
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    // Without this policy the view would not emit customContextMenuRequested, and the popup
    // connected in the constructor would never open.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from the lowest eight: 0xFF8000 gives
// (255, 128, 0). Higher bits are dropped and the colour is opaque.
QColor Colour(uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

} // namespace

TShowFitForm::TShowFitForm(UiServices& ui, const QString& resultFolder, QWidget* owner)
    : QDialog(owner), ui_(ui), resultFolder_(resultFolder) {
    // TFitWindowServices keeps the form as a local variable, so Qt must not delete it when it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Vector fitting results"));
    resize(816, 628);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    GridPanel1 = new QWidget(this);
    outer->addWidget(GridPanel1, 0, 0);
    auto* grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(0, 0, 0, 0);
    ChartAbs = NewChart(QStringLiteral("Magnitude"));
    ChartAng = NewChart(QStringLiteral("Angle"));
    ChartAbsView = NewView(ChartAbs, GridPanel1);
    ChartAngView = NewView(ChartAng, GridPanel1);
    grid->addWidget(ChartAbsView, 0, 0);
    grid->addWidget(ChartAngView, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);

    // One menu serves both views, so the actions cannot tell by themselves which chart was meant;
    // PopupChart carries that.
    ChartEdit = new QMenu(this);
    miSaveToFile = ChartEdit->addAction(QStringLiteral("Save to file"));
    miEditChart = ChartEdit->addAction(QStringLiteral("Edit chart"));
    miCopyMetaFile = ChartEdit->addAction(QStringLiteral("Copy metafile"));
    miCopybitmap = ChartEdit->addAction(QStringLiteral("Copy bitmap"));
    connect(miSaveToFile, &QAction::triggered, this, [this] { miSaveToFileClick(); });
    connect(miEditChart, &QAction::triggered, this, [this] { miEditChartClick(); });
    connect(miCopyMetaFile, &QAction::triggered, this, [this] { miCopyMetaFileClick(); });
    connect(miCopybitmap, &QAction::triggered, this, [this] { miCopybitmapClick(); });
    for (QChartView* view : {ChartAbsView, ChartAngView})
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // The chart is recorded first because popup() returns at once and the chosen action
            // runs later, reading PopupChart then.
            OpenPopupOn(view->chart());
            ChartEdit->popup(view->mapToGlobal(pos));
        });
}

void TShowFitForm::ShowFit(const std::string& title, const Matrix& f, const Matrix& fit, const Vector& s,
                           const std::vector<std::string>& captions) {
    data_.ShowFit(title, f, fit, s, captions);
    Fill(ChartAbs, data_.Abs());
    Fill(ChartAng, data_.Ang());
}

void TShowFitForm::PlotZYmatrix(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC) {
    data_.PlotZYmatrix(freq, z, y, yAsC);
    Fill(ChartAbs, data_.Abs());
    Fill(ChartAng, data_.Ang());
}

// Builds the chart's series and axes from scratch, so it can be called again on a filled chart.
// The ranges come only from points that are really plotted.
void TShowFitForm::Fill(QChart* chart, const TFitChart& shown) {
    // Removing the series also deletes them, but the axes stay and would pile up with each refill.
    // The series go first so that none is still attached to an axis being deleted.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);  // hands the axis back to us
        delete axis;
    }
    chart->setTitle(QString::fromStdString(shown.Title));
    auto* bottom = new QLogValueAxis;
    bottom->setBase(10);
    bottom->setLabelFormat(QStringLiteral("%g"));
    bottom->setTitleText(QString::fromStdString(shown.BottomAxis));
    auto* left = new QValueAxis;
    left->setLabelFormat(QStringLiteral("%.8g"));
    left->setTitleText(QString::fromStdString(shown.LeftAxis));
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    // The limits start inverted, so the first plotted point sets both ends. If no point is plotted
    // they stay inverted and both range settings below are skipped.
    double xLo = HUGE_VAL, xHi = -HUGE_VAL, yLo = HUGE_VAL, yHi = -HUGE_VAL;
    for (const TFitSeries& s : shown.Series) {
        QXYSeries* series = nullptr;
        if (s.Points) {
            auto* points = new QScatterSeries;
            points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            points->setMarkerSize(4); // radius 2
            series = points;
        } else {
            series = new QLineSeries;
        }
        series->setName(QString::fromStdString(s.Title));
        series->setColor(Colour(s.Colour));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(s.XY.size()));
        // The test is written as !(x > 0.0) so that a NaN frequency is rejected too. A NaN or
        // infinite y is dropped before it can reach the limits; a line series then joins the
        // neighbours of the gap.
        for (const auto& [x, y] : s.XY) {
            // The log axis shows positive frequencies only.
            if (!(x > 0.0) || !std::isfinite(y))
                continue;
            points.append(QPointF(x, y));
            xLo = std::min(xLo, x);
            xHi = std::max(xHi, x);
            yLo = std::min(yLo, y);
            yHi = std::max(yHi, y);
        }
        series->replace(points);
        // The series must belong to the chart before attachAxis, which refuses axes for a series
        // outside it.
        chart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    // A single frequency gives xLo == xHi, which spans nothing on a log axis, so the range is then
    // left alone.
    if (xLo < xHi)
        bottom->setRange(xLo, xHi);
    // Equal limits are allowed here because the padding opens them. Values from 10 to 60 get a pad
    // of 1 and show 9 to 61; a constant 5 gets a pad of 5 and shows 0 to 10; a constant 0.2 gets
    // the minimum pad of 1.
    if (yLo <= yHi) {
        const double pad = yHi > yLo ? 0.02 * (yHi - yLo) : std::max(1.0, std::abs(yLo));
        left->setRange(yLo - pad, yHi + pad);
    }
    // Line and scatter series have one legend marker each, so marker i stands for series i. The
    // markers are new after every refill, hence the connections are made here and not in the
    // constructor.
    const auto markers = chart->legend()->markers();
    for (int i = 0; i < markers.size(); ++i)
        connect(markers[i], &QLegendMarker::clicked, this, [this, chart, i] { ToggleSeries(chart, i); });
}

void TShowFitForm::ToggleSeries(QChart* chart, int index) {
    const auto series = chart->series();
    if (index < 0 || index >= series.size())
        return;
    QAbstractSeries* s = series[index];
    s->setVisible(!s->isVisible());
    // The entry stays in the legend (the legend hides it after the series, so
    // it is shown again once that has happened), dimmed while its series is
    // hidden.
    QTimer::singleShot(0, this, [chart, s] {
        // Visibility is read when the timer fires, not when the click came, so after two quick
        // clicks the dimming still matches the final state.
        for (QLegendMarker* m : chart->legend()->markers(s)) {
            m->setVisible(true);
            QColor c = m->labelBrush().color();
            c.setAlphaF(s->isVisible() ? 1.0 : 0.4);
            m->setLabelBrush(c);
        }
    });
}

// The choice stays until the next popup. Before the first one PopupChart is null, and the handlers
// then fall back to the magnitude chart.
void TShowFitForm::OpenPopupOn(QChart* chart) {
    PopupChart = chart;
}

void TShowFitForm::miSaveToFileClick() {
    // One trailing slash is cut, so "out/" and "out" both suggest "out/Fitting".
    const QString folder = resultFolder_.endsWith(u'/') ? resultFolder_.chopped(1) : resultFolder_;
    QString file = ui_.saveFileName(QStringLiteral("Export Matrices"), folder + QStringLiteral("/Fitting"),
                                    QStringLiteral("Text file (*.txt)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // Only a name without any suffix is extended: "fit" becomes "fit.txt", while "fit.dat" is
    // kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    try {
        // The flag is false only if the menu was opened on the angle chart; a null PopupChart
        // counts as magnitude.
        data_.Save(file.toStdString(), PopupChart != ChartAng);
    } catch (const std::exception& e) {
        // The failure is reported here because exceptions must not travel from a slot into Qt's
        // event loop.
        ShowError(ui_, QString::fromStdString(e.what()));
    }
}

void TShowFitForm::miEditChartClick() {
    // Changes to series or axes last only until the next Fill, which creates both anew.
    ChartEditDialog dialog(PopupChart ? *PopupChart : *ChartAbs, this);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Apply();
}

void TShowFitForm::CopyChart(bool metafile) {
    QChart* chart = PopupChart ? PopupChart : ChartAbs;
    // The clipboard data is made from a view, so the chart is mapped back to the view holding it.
    QChartView* view = chart == ChartAng ? ChartAngView : ChartAbsView;
    QApplication::clipboard()->setMimeData(
        ChartMimeData(*view, metafile, true, QStringLiteral("Vector fitting results")));
}

void TShowFitForm::miCopyMetaFileClick() {
    CopyChart(true);
}

void TShowFitForm::miCopybitmapClick() {
    CopyChart(false);
}

// The services and the owner are kept by reference or pointer and must outlive this object; the
// folder is its own copy.
TFitWindowServices::TFitWindowServices(FitServices& inner, UiServices& ui, QWidget* owner, QString resultFolder)
    : inner_(inner), ui_(ui), owner_(owner), resultFolder_(std::move(resultFolder)) {}

void TFitWindowServices::Status(const std::string& text, int percent) {
    inner_.Status(text, percent);
}

void TFitWindowServices::ErrorMessage(const std::string& text) {
    inner_.ErrorMessage(text);
}

void TFitWindowServices::InfoMessage(const std::string& text) {
    inner_.InfoMessage(text);
}

bool TFitWindowServices::Cancelled() {
    return inner_.Cancelled();
}

// Returns only after Present does, so with the default Present the calling fit waits until the
// user closes the window.
void TFitWindowServices::ShowFitResults(const Matrix& f, const Matrix& fit, const Vector& s,
                                        const std::string& title) {
    TShowFitForm form(ui_, resultFolder_, owner_);
    form.ShowFit(title, f, fit, s);
    Present(form);
}

void TFitWindowServices::ShowZYMatrices(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC) {
    TShowFitForm form(ui_, resultFolder_, owner_);
    form.PlotZYmatrix(freq, z, y, yAsC);
    Present(form);
}

// An override can handle the filled form without blocking, but must not keep the reference: the
// form is destroyed as soon as the caller returns.
void TFitWindowServices::Present(TShowFitForm& form) {
    form.exec();
}

// Any non-zero flag byte counts as capacitance.
void ShowLccMatrices(const TMatrixData& imported, TFitWindowServices& services) {
    services.ShowZYMatrices(imported.Frequencies, imported.ZMatrices, imported.YMatrices,
                            imported.YIsCapacitance != 0);
}

} // namespace rz
