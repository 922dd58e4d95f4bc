/*
 * Displays the phasor values held in view_ for one phase at a time, as a seven-column grid and as
 * a chart with a left and a right y axis. Initialize has to succeed first: it loads the listing
 * into view_ and limits the phase spin box. After that a new phase goes through SetPhase, which
 * refreshes grid and chart, while a new quantity or unit only rebuilds the chart in cbTypeChange.
 * setting_ mutes the spin box handler while the code itself moves the box.
 */
#include "runs/gui/LinePhasorsForm.h"
#include "editor/gui/RoundTicks.h"

#include "editor/gui/ChartTools.h"
#include "services/MsgBoxes.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace rz {

TLinePhasorsForm::TLinePhasorsForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("LinePhasorsForm"));
    setWindowTitle(QStringLiteral("Line Phasors"));
    resize(860, 620);
    auto* v = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    auto* form = new QFormLayout;
    udPhase = new QSpinBox;
    udPhase->setObjectName(QStringLiteral("udPhase"));
    // A provisional range; Initialize narrows it to the phases found.
    udPhase->setRange(0, 255);
    form->addRow(QStringLiteral("Show phase"), udPhase);
    controls->addLayout(form);
    cbType = new QComboBox;
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({QStringLiteral("Voltage"), QStringLiteral("Current"), QStringLiteral("Power")});
    cbType->setCurrentIndex(1);
    cbVoltUnits = new QComboBox;
    cbVoltUnits->addItems({"mV", "V", "kV", "MV"});
    cbCurrUnits = new QComboBox;
    cbCurrUnits->addItems({"mA", "A", "kA", "MA"});
    cbPowUnits = new QComboBox;
    cbPowUnits->addItems({"mVA", "VA", "kVA", "MVA"});
    // Each start index is set before its signal is connected, because cbTypeChange draws into
    // ChartView, which is created further down.
    for (QComboBox* c : {cbType, cbVoltUnits, cbCurrUnits, cbPowUnits}) {
        if (c != cbType)
            c->setCurrentIndex(1);
        controls->addWidget(c);
        connect(c, &QComboBox::currentIndexChanged, this, [this] { cbTypeChange(); });
    }
    controls->addStretch(1);
    v->addLayout(controls);
    sgValues = new QTableWidget(0, 7);
    sgValues->setObjectName(QStringLiteral("sgValues"));
    sgValues->verticalHeader()->hide();
    sgValues->horizontalHeader()->hide();
    sgValues->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    v->addWidget(sgValues, 1);
    ChartView = new QChartView(new QChart);
    ChartView->setObjectName(QStringLiteral("Chart"));
    ChartView->chart()->legend()->setAlignment(Qt::AlignBottom);
    ChartView->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(ChartView, 2);
    // When SetPhase refuses the number, the box goes back to the phase still shown; setting_ keeps
    // that correction from calling SetPhase again.
    connect(udPhase, &QSpinBox::valueChanged, this, [this](int k) {
        if (!setting_ && !SetPhase(k)) {
            setting_ = true;
            udPhase->setValue(phase_);
            setting_ = false;
        }
    });
    connect(ChartView, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Save to file"), this, [this] { SaveToFile(); });
        menu.addAction(QStringLiteral("Edit chart"), this, [this] {
            ChartEditDialog d(*Chart(), this);
            if (d.exec() == QDialog::Accepted)
                d.Apply();
        });
        // The clipboard takes ownership of the mime data, so nothing is deleted here.
        menu.addAction(QStringLiteral("Copy metafile"), this, [this] {
            QApplication::clipboard()->setMimeData(ChartMimeData(*ChartView, true, false, windowTitle()));
        });
        menu.addAction(QStringLiteral("Copy bitmap"), this, [this] {
            QApplication::clipboard()->setMimeData(ChartMimeData(*ChartView, false, true, windowTitle()));
        });
        menu.exec(ChartView->mapToGlobal(at));
    });
}

QChart* TLinePhasorsForm::Chart() const { return ChartView->chart(); }

bool TLinePhasorsForm::Initialize(const std::vector<TRorazodComp*>& objects, const TPhasorLineSectionOf& sectionOf,
                                  const QString& listing, bool modal)
{
    QFile f(listing);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError2(ui_, QStringLiteral("Cannot open file"), listing);
        return false;
    }
    try {
        // Loading the listing is part of this expression, so a conversion error from either step
        // ends in the handler below.
        if (!view_.Initialize(objects, sectionOf, LoadPhasorLines(f))) {
            ShowError(ui_, QStringLiteral("Empty selection. No unhidden LCC objects in selection!"));
            return false;
        }
    } catch (const EPhasorConversion& e) {
        ShowError2(ui_, QString::fromStdString(e.what()), listing);
        return false;
    }
    // One row more than there are sections. The count has to be set before showValues, since
    // setItem adds no rows.
    sgValues->setRowCount(int(view_.Sections().size()) + 1);
    // Changing the range can move the value and fire the handler before phase_ is set. The handler
    // stays muted, and grid and chart are filled once afterwards.
    setting_ = true;
    udPhase->setRange(1, std::max(1, view_.NumPhases()));
    udPhase->setValue(1);
    setting_ = false;
    phase_ = 1;
    showValues();
    cbTypeChange();
    if (modal)
        exec();
    return true;
}

void TLinePhasorsForm::showValues()
{
    // setItem takes over the new item and deletes the one it replaces, so repeated calls do not
    // pile up items.
    const auto& table = view_.ShowPhaseValues(phase_);
    for (int r = 0; r < int(table.size()); ++r)
        for (int c = 0; c < 7; ++c)
            sgValues->setItem(r, c, new QTableWidgetItem(table[size_t(r)][c]));
}

bool TLinePhasorsForm::SetPhase(int k)
{
    if (k < 1 || k > view_.NumPhases())
        return false;
    phase_ = k;
    showValues();
    cbTypeChange();
    return true;
}

void TLinePhasorsForm::cbTypeChange()
{
    QChart* chart = Chart();
    // This deletes the series that left_ and right_ point to; both are replaced below. An axis
    // taken out of the chart belongs to the caller, hence the delete in the loop.
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes())
        chart->removeAxis(a), delete a;
    const int type = cbType->currentIndex();
    // The unit comes from the combo of the chosen quantity; the other two keep their choice
    // without effect.
    const int unit = (type == 0 ? cbVoltUnits : type == 1 ? cbCurrUnits : cbPowUnits)->currentIndex();
    const TLinePhasors::Chart c = view_.MakeChart(phase_, type, unit);
    left_ = new QLineSeries;
    left_->setName(c.Left.Name);
    left_->setColor(Qt::red);
    right_ = new QLineSeries;
    right_->setName(c.Right.Name);
    right_->setColor(Qt::blue);
    for (const auto& [x, y] : c.Left.Points)
        left_->append(x, y);
    for (const auto& [x, y] : c.Right.Points)
        right_->append(x, y);
    // A series can only be attached to an axis once both are in the chart, so the order is add
    // series, add axes, attach.
    chart->addSeries(left_);
    chart->addSeries(right_);
    QValueAxis* x = NewRoundTickAxis();
    QValueAxis* yl = NewRoundTickAxis();
    QValueAxis* yr = NewRoundTickAxis();
    yl->setTitleText(c.LeftTitle);
    yr->setTitleText(c.RightTitle);
    yr->setGridLineVisible(c.RightGrid);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(yl, Qt::AlignLeft);
    chart->addAxis(yr, Qt::AlignRight);
    left_->attachAxis(x);
    left_->attachAxis(yl);
    right_->attachAxis(x);
    right_->attachAxis(yr);
    // Each curve scales its own y axis to its extremes. A flat curve is widened by 1 each way, so
    // a constant 5 is shown on 4 to 6; an empty one leaves its axis alone.
    for (QLineSeries* s : {left_, right_}) {
        if (s->count() == 0)
            continue;
        double lo = s->at(0).y(), hi = lo;
        for (const QPointF& p : s->points())
            lo = std::min(lo, p.y()), hi = std::max(hi, p.y());
        if (hi == lo)
            hi += 1, lo -= 1;
        (s == left_ ? yl : yr)->setRange(lo, hi);
    }
    // The shared x axis follows the left curve from its first to its last point and is at least 1
    // wide: a single point at 0 gives 0 to 1.
    if (left_->count() > 0)
        x->setRange(left_->at(0).x(), std::max(left_->at(left_->count() - 1).x(), left_->at(0).x() + 1));
}

bool TLinePhasorsForm::SaveToFile()
{
    // The folder is joined to the name as it stands, so CsvFolder has to end with a separator.
    // Phase 2 suggests LinePhasor2. An empty answer means cancelled and returns false without a
    // message.
    QString name = ui_.saveFileName(QStringLiteral("Export Matrices"),
                                    CsvFolder + QStringLiteral("LinePhasor") + QString::number(phase_),
                                    QStringLiteral("Text file (*.csv)|*.csv|Any file (*.*)|*.*"));
    if (name.isEmpty())
        return false;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(view_.Csv().toUtf8()) < 0) {
        ShowError2(ui_, QStringLiteral("Cannot write file"), name);
        return false;
    }
    return true;
}

} // namespace rz
