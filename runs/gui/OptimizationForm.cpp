/*
 * Collects the variables, bounds, objective and solver parameters of an optimization and hands
 * them to a TOptimizationRun. Each show event makes FormShow() fetch the active case and refill
 * the lists; RunBtnClick() then copies the grid and the settings as text and starts the run on
 * that case. Results and progress come back through callbacks that the constructor and
 * RunBtnClick() install on run_. The pointer case_ links the two steps, and the combo cbVar, laid
 * over the grid, supplies the variable names for both editing and running.
 */
#include "runs/gui/OptimizationForm.h"
#include "services/gui/HelpContext.h"

#include "model/Variables.h"
#include "services/MsgBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

QLineEdit* lineEdit(const char* name, const char* text)
{
    auto* e = new QLineEdit(QString::fromLatin1(text));
    e->setObjectName(QLatin1String(name));
    return e;
}

// A QTableWidget has no item for a cell that was never filled, so such cells read as empty text.
QString cell(const QTableWidget* g, int r, int c)
{
    const QTableWidgetItem* it = g->item(r, c);
    return it ? it->text() : QString();
}

} // namespace

TOptimizationForm::TOptimizationForm(UiServices& ui, TRandomGenerator& rng, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui_(ui),
      run_(std::make_unique<TOptimizationRun>(ui, rng))
{
    setWindowTitle(QStringLiteral("Optimization"));
    SetHelpContext(*this, 211);
    auto* layout = new QVBoxLayout(this);

    auto* vars = new QGroupBox(QStringLiteral("Variables"));
    auto* varsLayout = new QVBoxLayout(vars);
    sgVariables = new QTableWidget(1, 4);
    sgVariables->setObjectName(QStringLiteral("sgVariables"));
    sgVariables->setHorizontalHeaderLabels({"Variable", "Minimum", "Maximum", "Best fit"});
    sgVariables->verticalHeader()->hide();
    varsLayout->addWidget(sgVariables);
    // One combo serves all rows. As a child of the viewport it shares the coordinates of
    // visualRect(), which placeVarCombo() relies on.
    cbVar = new QComboBox(sgVariables->viewport());
    cbVar->setObjectName(QStringLiteral("cbVar"));
    cbVar->hide();
    layout->addWidget(vars);

    auto* obj = new QGroupBox(QStringLiteral("Object function"));
    auto* objLayout = new QHBoxLayout(obj);
    cbObjFunc = new QComboBox;
    cbObjFunc->setObjectName(QStringLiteral("cbObjFunc"));
    objLayout->addWidget(cbObjFunc, 1);
    auto* minMax = new QGroupBox(QStringLiteral("Min/Max"));
    auto* mm = new QHBoxLayout(minMax);
    // Radio buttons with the same parent exclude each other, so settings() needs to look at
    // rbMaximize only.
    rbMinimize = new QRadioButton(QStringLiteral("Minimize"));
    rbMaximize = new QRadioButton(QStringLiteral("Maximize"));
    rbMinimize->setChecked(true);
    mm->addWidget(rbMinimize);
    mm->addWidget(rbMaximize);
    objLayout->addWidget(minMax);
    layout->addWidget(obj);

    auto* sol = new QGroupBox(QStringLiteral("Solution"));
    auto* solLayout = new QFormLayout(sol);
    cbSolutionMethod = new QComboBox;
    // The order matters: settings() casts the index to TSolutionMethod, and
    // cbSolutionMethodChange() picks the settings group by 0, 1 or 2.
    cbSolutionMethod->addItems({"Genetic Algorithm", "Gradient Method", "Simplex Annealing"});
    leMaxIterations = lineEdit("leMaxIterations", "100");
    leSuitability = lineEdit("leSuitability", "");
    leSuitability->setReadOnly(true);
    solLayout->addRow(cbSolutionMethod);
    solLayout->addRow(QStringLiteral("Max iter"), leMaxIterations);
    solLayout->addRow(QStringLiteral("Extrema"), leSuitability);
    layout->addWidget(sol);

    gbGenetic = new QGroupBox(QStringLiteral("Genetic algorithm settings"));
    auto* g = new QFormLayout(gbGenetic);
    leChromosomeCount = lineEdit("leChromosomeCount", "100");
    leCrossover_P = lineEdit("leCrossover_P", "0.98");
    leInversion_P = lineEdit("leInversion_P", "0.1");
    leMutation_P = lineEdit("leMutation_P", "0.1");
    cbGeneDegree = new QComboBox;
    cbGeneDegree->addItems({"8-bits", "16-bits", "32-bits"});
    cbElitism = new QCheckBox(QStringLiteral("Preserve fittest"));
    cbSelection = new QComboBox;
    // Both wording and order matter here, since cbSelectionChange() compares the texts while
    // settings() passes on the index.
    cbSelection->addItems({"Random", "Roulette", "RndTournament", "RouTournament", "Elitism"});
    leRivalElite = lineEdit("leRivalElite", "5");
    g->addRow(QStringLiteral("Population"), leChromosomeCount);
    g->addRow(QStringLiteral("Crossover_P"), leCrossover_P);
    g->addRow(QStringLiteral("Inversion_P"), leInversion_P);
    g->addRow(QStringLiteral("Mutation_P"), leMutation_P);
    g->addRow(QStringLiteral("Resolution"), cbGeneDegree);
    g->addRow(cbElitism);
    g->addRow(QStringLiteral("Selection"), cbSelection);
    g->addRow(QStringLiteral("Rival count"), leRivalElite);
    // Matches the initial entry "Random". The constructor doesn't call cbSelectionChange(), so the
    // row has to be hidden by hand.
    g->setRowVisible(leRivalElite, false);
    layout->addWidget(gbGenetic);

    gbGradient = new QGroupBox(QStringLiteral("Gradient Method settings"));
    auto* gr = new QFormLayout(gbGradient);
    leepsX = lineEdit("leepsX", "1e-4");
    leDeltaX = lineEdit("leDeltaX", "0.001");
    gr->addRow(QStringLiteral("eps_X"), leepsX);
    gr->addRow(QStringLiteral("delta X"), leDeltaX);
    layout->addWidget(gbGradient);

    gbSimplex = new QGroupBox(QStringLiteral("Simplex Annealing settings"));
    auto* sa = new QFormLayout(gbSimplex);
    sa->addRow(new QLabel(QStringLiteral("Parameters=0: Nelder-Mead Simplex")));
    leSAM = lineEdit("leSAM", "4");
    leSAFtol = lineEdit("leSAFtol", "0.001");
    leSAratio = lineEdit("leSAratio", "0.5");
    leSAbeta = lineEdit("leSAbeta", "0.5");
    leSAPmut = lineEdit("leSAPmut", "0.01");
    leSAMaxClimbs = lineEdit("leSAMaxClimbs", "2");
    leSAM->setToolTip(QStringLiteral(
        "Points kept by the search. One more than the variables, with the other parameters 0, makes a plain "
        "Nelder-Mead simplex, which can collapse onto a line and stall short of the minimum; a larger "
        "population draws a fresh simplex from it every step. Max iter counts this population's first "
        "evaluations and the last one of the best point."));
    sa->addRow(QStringLiteral("Population"), leSAM);
    sa->addRow(QStringLiteral("Ftol"), leSAFtol);
    sa->addRow(QStringLiteral("ratio"), leSAratio);
    sa->addRow(QStringLiteral("beta"), leSAbeta);
    sa->addRow(QStringLiteral("Mutation_P"), leSAPmut);
    sa->addRow(QStringLiteral("Max climbs"), leSAMaxClimbs);
    layout->addWidget(gbSimplex);

    ProgressBar = new QProgressBar;
    ProgressBar->hide();
    cbContinue = new QCheckBox(QStringLiteral("Continue"));
    cbContinue->hide();
    layout->addWidget(ProgressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbContinue);
    buttons->addStretch();
    RunBtn = new QPushButton(QStringLiteral("Run"));
    ExitBtn = new QPushButton(QStringLiteral("Exit"));
    Button1 = new QPushButton(QStringLiteral("Help"));
    for (QPushButton* b : {RunBtn, ExitBtn, Button1})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(cbSolutionMethod, &QComboBox::currentIndexChanged, this, [this] { cbSolutionMethodChange(); });
    connect(cbSelection, &QComboBox::currentIndexChanged, this, [this] { cbSelectionChange(); });
    // The clicked signal comes from user action, not from setChecked(), which is why FormShow()
    // resets the button text itself.
    connect(cbContinue, &QCheckBox::clicked, this,
            [this] { RunBtn->setText(cbContinue->isChecked() ? QStringLiteral("Continue") : QStringLiteral("Run")); });
    connect(sgVariables, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { placeVarCombo(r, c); });
    // Clicking the cell that is already current emits no currentCellChanged; this connection
    // brings the combo up in that case too.
    connect(sgVariables, &QTableWidget::cellClicked, this, [this](int r, int c) { placeVarCombo(r, c); });
    // The activated signal fires only when the user picks an entry, so the selection
    // placeVarCombo() makes in code doesn't write to the grid. After a pick, the name goes into
    // column 0 and the cursor moves on to the minimum in column 1.
    connect(cbVar, &QComboBox::activated, this, [this] {
        const int r = sgVariables->currentRow();
        if (r >= 0)
            sgVariables->setItem(r, 0, new QTableWidgetItem(cbVar->currentText()));
        cbVar->hide();
        sgVariables->setFocus();
        sgVariables->setCurrentCell(r, 1);
    });
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::hide);
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(211);
    });

    TOptimizationRun& r = *run_;
    r.ShowExtrema = [this](const QString& t) { leSuitability->setText(t); };
    // Hiding the Continue box here doesn't affect the run being started, because RunBtnClick() has
    // already evaluated settings() by then. The box returns when the run calls ShowContinue.
    r.StartProgress = [this](int max) {
        ProgressBar->setRange(0, max);
        ProgressBar->setValue(0);
        ProgressBar->show();
        cbContinue->hide();
    };
    r.SetProgress = [this](int p) { ProgressBar->setValue(p); };
    r.EndProgress = [this] { ProgressBar->hide(); };
    r.ShowContinue = [this] { cbContinue->show(); };
    // Override cursors form a stack, so the end of the busy state pops until none is left, however
    // often busy was set before.
    r.SetBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    // The signals were connected after the combo was filled, so the first choice of settings group
    // needs this direct call.
    cbSolutionMethodChange();
    resize(520, 640);
}

TOptimizationForm::~TOptimizationForm() = default;

// Showing a hidden window leads through showEvent() to FormShow(), which refills the lists. If the
// window is already visible, show() changes nothing and the window is merely raised, with its
// entries intact.
void TOptimizationForm::EditOptimization()
{
    // Opened afresh, the window sits centred on the main window.
    if (!isVisible())
        if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
            // Works on outer frames, title bars included. With an owner centred at (800, 500) and
            // a frame of 520 by 640, the top left corner goes to (540, 180).
            const QSize frame = frameGeometry().size();
            move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
        }
    show();
    raise();
}

// The base class handles the event first. Show events also come from the window system, for
// example when a minimized window is restored, and those refill the lists as well.
void TOptimizationForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

// Reloads variables and objectives from the active case; without any objective it shows a message
// and returns false, leaving the grid untouched. Otherwise the grid gets one row per variable, and
// at least one: three variables make four combo entries with "None" and so three rows, while no
// variables still give one row. Texts in rows that remain are kept from the previous showing.
bool TOptimizationForm::FormShow()
{
    case_ = ActiveCase ? ActiveCase() : nullptr;
    cbVar->clear();
    cbVar->addItem(QStringLiteral("None"));
    cbObjFunc->clear();
    if (case_) {
        // Variables are numbered from 1, and "None" takes combo index 0, so a combo index equals
        // the variable's number.
        for (int i = 1; i <= case_->Vars().Count(); ++i)
            cbVar->addItem(case_->Vars().GetName(i));
        cbObjFunc->addItems(case_->ObjectiveNames());
    }
    if (cbObjFunc->count() == 0) {
        ShowMessageBox2(ui_, QStringLiteral("Add a ModelWrite component"),
                        QStringLiteral("specify in this the object function"), DlgType::Error, mbOK);
        return false;
    }
    cbObjFunc->setCurrentIndex(0);
    // The grid's header is a row of its own in the count.
    sgVariables->setRowCount(std::max(2, cbVar->count()) - 1);
    sgVariables->setHorizontalHeaderLabels({"Variable", "Minimum", "Maximum", "Best fit"});
    // Column 1 is chosen because a current cell in column 0 would open the variable combo.
    sgVariables->setCurrentCell(0, 1);
    cbContinue->setChecked(false);
    cbContinue->hide();
    RunBtn->setText(QStringLiteral("Run"));
    return true;
}

// Shows the settings group of the chosen method. The hidden groups keep their texts, and
// settings() still reads them.
void TOptimizationForm::cbSolutionMethodChange()
{
    const int m = cbSolutionMethod->currentIndex();
    gbGenetic->setVisible(m == 0);
    gbGradient->setVisible(m == 1);
    gbSimplex->setVisible(m == 2);
    RunBtn->setText(QStringLiteral("Run"));
}

// The same edit serves two meanings: a rival count for the two tournament selections and a
// percentage for "Elitism". For "Random" and "Roulette" the whole row, label included, is hidden.
void TOptimizationForm::cbSelectionChange()
{
    auto* form = static_cast<QFormLayout*>(gbGenetic->layout());
    const QString s = cbSelection->currentText();
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(leRivalElite)))
        label->setText(s == QLatin1String("Elitism") ? QStringLiteral("Elite %") : QStringLiteral("Rival count"));
    form->setRowVisible(leRivalElite, s == QLatin1String("RndTournament") || s == QLatin1String("RouTournament") ||
                                          s == QLatin1String("Elitism"));
}

// Lays the variable combo over column 0 of the given row and hides it for any other column. The
// row is negative when the grid has no current cell.
void TOptimizationForm::placeVarCombo(int row, int column)
{
    if (column != 0 || row < 0) {
        cbVar->hide();
        return;
    }
    const QRect r = sgVariables->visualRect(sgVariables->model()->index(row, 0));
    // Adding 1 to all four edges shifts the rectangle by one pixel right and down without changing
    // its size.
    cbVar->setGeometry(r.adjusted(1, 1, 1, 1));
    cbVar->setCurrentText(cell(sgVariables, row, 0));
    // An empty or unknown name gives -1, and the combo then keeps its last selection; the cell
    // itself stays as it is until the user picks an entry.
    const int i = cbVar->findText(cell(sgVariables, row, 0));
    if (i >= 0)
        cbVar->setCurrentIndex(i);
    cbVar->show();
    cbVar->setFocus();
}

// Takes a snapshot of the controls. Numeric fields are passed on as typed, with no parsing or
// range check at this point.
TOptSettings TOptimizationForm::settings() const
{
    TOptSettings s;
    // A combo without a selection reports -1, which max() turns into the first method.
    s.Method = TSolutionMethod(std::max(0, cbSolutionMethod->currentIndex()));
    s.Maximize = rbMaximize->isChecked();
    s.MaxIter = leMaxIterations->text();
    // Just the genetic method reads the chromosome count; the other two methods get the simplex
    // group's population text.
    s.Population = s.Method == TSolutionMethod::Genetic ? leChromosomeCount->text() : leSAM->text();
    s.Crossover_P = leCrossover_P->text();
    s.Inversion_P = leInversion_P->text();
    s.Mutation_P = leMutation_P->text();
    s.GeneDegree = cbGeneDegree->currentIndex();
    s.PreserveFittest = cbElitism->isChecked();
    s.Selection = std::max(0, cbSelection->currentIndex());
    s.RivalElite = leRivalElite->text();
    // A tick counts only while the box is on screen, that is, after a run has offered to continue.
    s.Continue = cbContinue->isVisible() && cbContinue->isChecked();
    s.EpsX = leepsX->text();
    s.DeltaX = leDeltaX->text();
    s.SAM = leSAM->text();
    s.SAFtol = leSAFtol->text();
    s.SAratio = leSAratio->text();
    s.SAbeta = leSAbeta->text();
    s.SAPmut = leSAPmut->text();
    s.SAMaxClimbs = leSAMaxClimbs->text();
    return s;
}

// Uses the case found by FormShow() and asks ActiveCase again only if there is none. Returns false
// when no case is available, otherwise the result of the run.
bool TOptimizationForm::RunBtnClick()
{
    if (!case_)
        case_ = ActiveCase ? ActiveCase() : nullptr;
    if (!case_) {
        ShowError(ui_, QStringLiteral("Select the Object Function"));
        return false;
    }
    // FormShow() filled the combo straight from ObjectiveNames(), so the index is a position in
    // that list.
    case_->SelectObjective(cbObjFunc->currentIndex());
    std::vector<TOptRow> rows;
    // Every grid row is copied, empty ones too, so that an index into rows is also the grid row
    // that BestFitChanged updates.
    for (int r = 0; r < sgVariables->rowCount(); ++r)
        rows.push_back({cell(sgVariables, r, 0), cell(sgVariables, r, 1), cell(sgVariables, r, 2),
                        cell(sgVariables, r, 3)});
    QStringList names;
    // Starts at 1 to leave out "None"; the names therefore keep the order of the case's variables.
    for (int i = 1; i < cbVar->count(); ++i)
        names << cbVar->itemText(i);
    // Captures rows by reference, so it shows the BestFit text present at the moment of the call.
    // Processing events lets the window repaint while Run() occupies this thread.
    run_->BestFitChanged = [&](int row) {
        sgVariables->setItem(row, 3, new QTableWidgetItem(rows[size_t(row)].BestFit));
        QApplication::processEvents();
    };
    // The settings are evaluated before Run() is entered, so edits made in the window during the
    // run don't change them.
    const bool done = run_->Run(*case_, rows, names, settings());
    return done;
}

} // namespace rz
