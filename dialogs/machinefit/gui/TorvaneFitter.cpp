/*
 * Lets the user fit an induction machine's circuit to its catalogue figures and write the result
 * back to the component. OptInductionMachine copies the figures from the component into fit_, runs
 * a first fit and only then opens the window. Refit reads the grid and the cage factor back into
 * fit_ and fits again. Both ways go through runFit, which sets fitted_, and OKBtnClick refuses to
 * write while that flag is false. The component pointer op_ is set only while OptInductionMachine
 * runs.
 */
#include "dialogs/machinefit/gui/TorvaneFitter.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/compdata/CompDataServices.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/Objects.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace rz {

namespace torvanefit {

// A number in a fixed field; a value no field can carry shows as "?".
QString field(int width, double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("?");
    return FormatCardReal(uint8_t(width), false, false, x).trimmed();
}

// Only column 0 gets items here, enabled but not editable, so the row titles can't be overtyped.
// The other cells stay without an item until setCell makes one. The table has no parent yet; the
// layout it is added to gives it one.
QTableWidget* grid(const QStringList& columns, const QStringList& rows)
{
    auto* g = new QTableWidget(int(rows.size()), int(columns.size()));
    g->setHorizontalHeaderLabels(columns);
    g->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        auto* title = new QTableWidgetItem(rows[r]);
        title->setFlags(Qt::ItemIsEnabled);
        g->setItem(r, 0, title);
    }
    g->setColumnWidth(0, 100);
    return g;
}

} // namespace torvanefit

using torvanefit::field;

TTorvaneIMForm::TTorvaneIMForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setWindowTitle(QStringLiteral("Induction machine fitting"));
    SetHelpContext(*this, 2020409);
    sgFittingParams = torvanefit::grid({"Input", "Entered", "Adjusted", "Weight"},
                                       {"Power factor", "Efficiency", "Slip [%]", "Current start", "Torque start",
                                        "Current rated", "Maximum torque", "Cage factor", "Rated torque"});
    // The first six figures start with weight 1 and the seventh, the maximum torque, with 0. The
    // last two rows get no weight, and readWeights doesn't read them.
    for (int r = 0; r < 7; ++r)
        setCell(sgFittingParams, r, 3, r < 6 ? QStringLiteral("1") : QStringLiteral("0"));
    for (int r = 0; r < 9; ++r)
        if (auto* adjusted = new QTableWidgetItem) {
            // The adjusted column is made read-only through the flags of its items, so the items
            // must exist before any result is shown: setCell then changes only their text, while
            // an item it had to create itself would be editable.
            adjusted->setFlags(Qt::ItemIsEnabled);
            sgFittingParams->setItem(r, 2, adjusted);
        }
    sgFittingOutput = torvanefit::grid({"Output", "pu", "Ohm/H"}, {"Rs", "Ls", "Lm", "Lr", "R1", "R2", "L2"});
    sgFittingOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leCageFactor = new QLineEdit;
    leRatedTorque = new QLineEdit;
    leRatedTorque->setReadOnly(true);

    auto* figures = new QHBoxLayout;
    figures->addWidget(new QLabel(QStringLiteral("Cage factor:")));
    figures->addWidget(leCageFactor);
    figures->addWidget(new QLabel(QStringLiteral("Rated torque:")));
    figures->addWidget(leRatedTorque);
    figures->addWidget(new QLabel(QStringLiteral("[Nm]")));
    auto button = [](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        // In a dialog, an auto-default button is pressed by Enter; without this, Enter in one of
        // the edit fields could start a fit or close the window.
        b->setAutoDefault(false);
        return b;
    };
    OKBtn = button("OK");
    CancelBtn = button("Cancel");
    PlotBtn = button("Plot");
    HlpBtn = button("Help");
    FitBtn = button("Refit");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {FitBtn, PlotBtn, HlpBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Currents per unit of the rated current, torques in multiples of the "
                                                "rated torque.")));
    layout->addWidget(sgFittingParams);
    layout->addLayout(figures);
    layout->addWidget(sgFittingOutput);
    layout->addLayout(buttons);
    resize(460, 640);

    connect(FitBtn, &QPushButton::clicked, this, [this] { FitBtnClick(); });
    connect(PlotBtn, &QPushButton::clicked, this, [this] { PlotBtnClick(); });
    connect(HlpBtn, &QPushButton::clicked, this, [this] { HlpBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // A refused OK leaves the window open, so the figures can be changed and fitted again.
        if (OKBtnClick())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TTorvaneIMForm::cell(QTableWidget* g, int row, int column) const
{
    // A cell that was never filled has no item and reads as an empty text.
    const QTableWidgetItem* item = g->item(row, column);
    return item ? item->text() : QString();
}

void TTorvaneIMForm::setCell(QTableWidget* g, int row, int column, const QString& text)
{
    // An existing item is changed in place, which keeps its flags; a new one belongs to the table
    // after setItem.
    if (QTableWidgetItem* item = g->item(row, column))
        item->setText(text);
    else
        g->setItem(row, column, new QTableWidgetItem(text));
}

void TTorvaneIMForm::readWeights()
{
    for (int r = 0; r < 7; ++r)
        fit_.w[size_t(r)] = EvaluateDefault(cell(sgFittingParams, r, 3), 0);
}

// While a fit runs this filter sits on the application, so it sees key presses meant for other
// widgets too. Escape is swallowed here because QDialog would otherwise take it as a reject and
// close the window instead of just ending the fit.
bool TTorvaneIMForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        escape_ = true;
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Returns true only for a converged fit, and keeps fitted_ in step with that. Info and the texts
// in fit_ decide which message is shown.
bool TTorvaneIMForm::runFit()
{
    // Escape, held or pressed while the fit runs, ends it.
    escape_ = false;
    qApp->installEventFilter(this);
    const bool ok = fit_.RunFit([this] {
        // The fit runs in the GUI thread, so a key press can reach eventFilter only if events are
        // handled between its steps.
        QCoreApplication::processEvents();
        return escape_;
    });
    qApp->removeEventFilter(this);
    // Refused figures are fitted not at all: the grids stay, and OK has
    // nothing to write until a fit converges.
    if (fit_.Info == machines::TInductionFit::kRefused || fit_.Info == machines::TInductionFit::kNoEstimate) {
        fitted_ = false;
        ShowError2(ui_, QString::fromStdString(fit_.Refusal),
                   QStringLiteral("Nothing is fitted; the machine's circuit stays as it is."));
        return false;
    }
    // The result is shown even when the fit did not converge, so the user can judge how far it
    // got; fitted_ stays false then and OK won't write it.
    showResults();
    fitted_ = ok;
    if (!ok) {
        const QString why = !fit_.CircuitFault.empty()
                                ? QString::fromStdString(fit_.CircuitFault)
                                : QStringLiteral("The fit did not converge (result code %1).").arg(fit_.Info);
        ShowMessageBox2(ui_, why,
                        QStringLiteral("The circuit shown is not written; change the figures, weights or cage factor "
                                       "and Refit."),
                        DlgType::Warning, mbOK);
        return false;
    }
    // A converged fit can still miss some figures. That is only a warning: the circuit may be
    // written and the result stays true.
    const std::string misses = fit_.MissText();
    if (!misses.empty())
        ShowMessageBox(ui_, QString::fromStdString(misses), DlgType::Warning, mbOK);
    return ok;
}

void TTorvaneIMForm::clearResults()
{
    for (int r = 0; r < 7; ++r) {
        setCell(sgFittingParams, r, 2, QString());
        setCell(sgFittingOutput, r, 1, QString());
        setCell(sgFittingOutput, r, 2, QString());
    }
    leRatedTorque->clear();
}

void TTorvaneIMForm::showResults()
{
    const machines::TInductionFit& f = fit_;
    // The order follows the row titles of the grid. The slip is a fraction in fit_ and a
    // percentage on screen, so 0.02 shows as 2.
    const double adjusted[7] = {f.pf, f.eff, 100 * f.s, f.Ist, f.Tst, std::abs(f.Ys), f.Tmax};
    for (int r = 0; r < 7; ++r)
        setCell(sgFittingParams, r, 2, field(5, adjusted[r]));
    leRatedTorque->setText(field(8, f.RatedTorque));
    // Resistances are scaled by the base impedance to ohms; reactances are also divided by the
    // angular frequency to give henries. With z = 10 and Omega = 314, a reactance of 0.1 pu
    // becomes about 0.0032 H.
    const double z = f.BaseImpedance(), wz = z / f.Omega();
    const double pu[7] = {f.rs, f.xs, f.xm, f.xs, f.r1, f.r2, f.x2};
    const double si[7] = {f.rs * z, f.xs * wz, f.xm * wz, f.xs * wz, f.r1 * z, f.r2 * z, f.x2 * wz};
    for (int r = 0; r < 7; ++r) {
        setCell(sgFittingOutput, r, 1, field(8, pu[r]));
        setCell(sgFittingOutput, r, 2, field(8, si[r]));
    }
}

bool TTorvaneIMForm::OptInductionMachine(TRorazodComp& op)
{
    op_ = &op;
    // Nothing of an earlier machine's fit is shown or written for this one.
    fitted_ = false;
    clearResults();
    auto v = [&](int n) { return op.GetDataValue(n); };
    fit_.pf = v(5);
    fit_.eff = v(6);
    // Item 7 holds the slip in percent: 2 becomes 0.02.
    fit_.s = v(7) / 100;
    fit_.Ist = v(8);
    fit_.Tst = v(9);
    fit_.Tmax = v(12);
    // Currents are per unit of the rated current, so the rated current itself is 1 and its cell
    // starts as "1.0".
    fit_.Irat = 1;
    // The cage factor of item 13 counts only when item 21 rounds to more than 1; otherwise the fit
    // starts with 0.
    fit_.m = std::round(v(21)) > 1 ? v(13) : 0;
    const QString entered[7] = {FormatGeneral(fit_.pf),  FormatGeneral(fit_.eff), FormatGeneral(100 * fit_.s),
                                FormatGeneral(fit_.Ist), FormatGeneral(fit_.Tst), QStringLiteral("1.0"),
                                FormatGeneral(fit_.Tmax)};
    for (int r = 0; r < 7; ++r)
        setCell(sgFittingParams, r, 1, entered[r]);
    leCageFactor->setText(FormatGeneral(fit_.m));
    fit_.Freq = v(1);
    fit_.kv = v(2);
    fit_.hp = v(3);
    fit_.rpm = v(4);
    tr_ = v(11);
    // The first fit takes the weights the grid shows.
    readWeights();
    // The outcome is not checked here: the window opens after a failed fit too, so that the
    // figures can be changed.
    runFit();
    PlotBtn->setEnabled(Chart != nullptr);
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
    const bool ok = exec() == QDialog::Accepted;
    op_ = nullptr;
    return ok;
}

bool TTorvaneIMForm::FitBtnClick()
{
    // One target for each of the first seven rows, in row order. A cell that can't be evaluated
    // falls back on the value fit_ holds now. For the slip that value is first turned into
    // percent, as the cell is, and the result is divided by 100 again.
    double* targets[7] = {&fit_.pf, &fit_.eff, &fit_.s, &fit_.Ist, &fit_.Tst, &fit_.Irat, &fit_.Tmax};
    for (int r = 0; r < 7; ++r) {
        const double scale = r == 2 ? 100 : 1;
        *targets[r] = EvaluateDefault(cell(sgFittingParams, r, 1), *targets[r] * scale) / scale;
    }
    fit_.m = EvaluateDefault(leCageFactor->text(), 1);
    readWeights();
    return runFit();
}

void TTorvaneIMForm::PlotBtnClick()
{
    if (!Chart)
        return;
    const machines::TInductionFit& f = fit_;
    // In multiples of the rated torque, as the figures are.
    const double rated = machines::TInductionFit::RatedTorquePu(f.Entered[machines::ftPowerFactor],
                                                                f.Entered[machines::ftEfficiency],
                                                                f.Entered[machines::ftSlip]);
    ChartShape shape;
    shape.Legend = QStringLiteral("T(s)");
    shape.Colour = 0xFF0000;
    // 101 points from standstill to twice synchronous speed in steps of 0.02, so the slip runs
    // from 1 down to -1.
    for (int i = 0; i <= 100; ++i) {
        const double speed = i / 50.0, slip = 1 - speed;
        machines::TCageCircuit c = machines::CircuitAtSlip(f.rs, f.xs, f.xm, f.x1, f.r1, f.r2, f.x2, f.Cage(), 1);
        // Rotor resistances are divided by the slip: at i = 25 the slip is 0.5 and r1 counts
        // double. At i = 50 the slip is exactly 0, and the huge value stands for an open rotor
        // branch in place of a division by zero.
        c.Ra = slip == 0 ? 1e99 : f.r1 / slip;
        c.Rb = f.Cage() ? (slip == 0 ? 1e99 : f.r2 / slip) : 0;
        shape.Points.push_back({speed, machines::MachineTorque(c) / rated});
    }
    Chart->AddShape(shape);
    Chart->SetAxisTitles(QStringLiteral("Omega [pu]"), QStringLiteral("Torque [pu]"));
    Chart->ShowModal();
}

void TTorvaneIMForm::HlpBtnClick()
{
    if (ShowHelp)
        ShowHelp(2020409);
    else
        ui_.showHelp(2020409);
}

bool TTorvaneIMForm::OKBtnClick()
{
    // With no component set there is nothing to write, and the window may close.
    if (!op_)
        return true;
    if (!fitted_) {
        ShowError2(ui_, QStringLiteral("There is no converged fit of the figures shown: nothing is written."),
                   QStringLiteral("Mend the figures and Refit, or Cancel to keep the machine's circuit as it is."));
        return false;
    }
    const std::array<double, 9> values = fit_.ComponentValues();
    // The slip is taken as the text of the adjusted column, already in percent as item 33 needs
    // it.
    const QString slip = cell(sgFittingParams, 2, 2);
    // Every value is tried on a copy first, so that a refused one leaves the
    // component as it was; the refusal names the item.
    int item = 33;
    try {
        std::unique_ptr<TRorazodObject> probe = op_->Clone();
        auto* copy = dynamic_cast<TRorazodComp*>(probe.get());
        // The copy comes first: an exception from it leaves the loop before op_ is touched. The
        // variable item follows each write, so the handler knows which value was refused.
        for (TRorazodComp* target : {copy, op_}) {
            if (!target)
                continue;
            item = 33;
            target->SetDataText(33, slip);
            // values[0] belongs to item 24, so item 28 takes values[4]. Items 27 and 30 are not
            // written.
            for (int n : {24, 25, 26, 28, 29, 31, 32}) {
                item = n;
                target->SetDataValue(n, values[size_t(n - 24)]);
            }
        }
    } catch (const EModelError& e) {
        const TData* data = op_->GetData(item);
        const QString name = data ? data->Name.get().trimmed() : QString();
        ShowError(ui_, (name.isEmpty() ? QString() : name + QLatin1Char(' ')) +
                           QStringLiteral("(item %1): ").arg(item) + e.message());
        return false;
    }
    return true;
}

} // namespace rz
