/*
 * Checks one MODELS text by running it through the host's engine and reporting what the listing
 * says. TestModel turns the text into setup_, fills the two grids from it, then either shows the
 * dialog, where the user starts the runs, or makes one run unseen. RunBtnClick joins setup_ with
 * the edited cells and times, passes them to RunTester and turns the scan into the error fields,
 * the messages and the button states. TestModel hands those fields to its caller afterwards, and
 * PlotBtnClick derives its file name from the one the last run left.
 */
#include "dialogs/models/gui/ModelDebugForm.h"
#include "services/gui/HelpContext.h"

#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

QTableWidget* makeGrid(const QStringList& headers, const char* name)
{
    auto* g = new QTableWidget(0, int(headers.size()));
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QString cell(const QTableWidget* g, int row, int col)
{
    // A place never given an item yields null, which reads here as an empty text.
    const QTableWidgetItem* it = g->item(row, col);
    return it ? it->text() : QString();
}

// The grid owns the item and deletes the one it replaces, so TestModel can fill the same cells
// again.
void setCell(QTableWidget* g, int row, int col, const QString& text, bool editable)
{
    auto* it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, col, it);
}

} // namespace

TModelDebugForm::TModelDebugForm(UiServices& ui, ModelTesterHost host, QWidget* parent)
    : QDialog(parent), ui_(ui), host_(std::move(host))
{
    setObjectName(QStringLiteral("ModelDebugForm"));
    setWindowTitle(QStringLiteral("Debug Model"));
    SetHelpContext(*this, 402);
    resize(560, 520);
    // An empty folder_ marks that no temporary folder could be made; RunBtnClick tests for it
    // before running.
    folder_ = temp_.isValid() ? temp_.path() : QString();

    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Specify INPUT and DATA attributes")));
    v->addWidget(new QLabel(QStringLiteral("INPUT is Ampl*cos(2*PI*(Freq*t+Angl/360)) ")));
    sgInputConfig = makeGrid({QStringLiteral("Input"), QStringLiteral("Amplitude"), QStringLiteral("Frequency"),
                              QStringLiteral("Phase [deg]")},
                             "sgInputConfig");
    v->addWidget(sgInputConfig, 2);
    sgDataConfig = makeGrid({QStringLiteral("Data"), QStringLiteral("Value")}, "sgDataConfig");
    v->addWidget(sgDataConfig, 1);

    auto* times = new QGridLayout;
    // Digits only, as typed: the characters of a number.
    auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.eE+-]*")), this);
    leTimestep = new QLineEdit(QStringLiteral("1.0e-5"));
    leTimestep->setObjectName(QStringLiteral("leTimestep"));
    // The pattern limits the characters, not their order: "1.0e-5" passes, and so does "1e-". The
    // text is handed to the run as typed.
    leTimestep->setValidator(numbers);
    leMaxTime = new QLineEdit(QStringLiteral("0.1"));
    leMaxTime->setObjectName(QStringLiteral("leMaxTime"));
    leMaxTime->setValidator(numbers);
    times->addWidget(new QLabel(QStringLiteral("timestep [s]")), 0, 0);
    times->addWidget(leTimestep, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("max time [s]")), 0, 2);
    times->addWidget(leMaxTime, 0, 3);
    v->addLayout(times);

    ErrorMessage = new QPlainTextEdit;
    ErrorMessage->setObjectName(QStringLiteral("ErrorMessage"));
    ErrorMessage->setReadOnly(true);
    ErrorMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(ErrorMessage, 2);

    auto* buttons = new QHBoxLayout;
    RunBtn = new QPushButton(QStringLiteral("Run"));
    ShowBtn = new QPushButton(QStringLiteral("Show syntax error"));
    PlotBtn = new QPushButton(QStringLiteral("Plot"));
    HelpBtn = new QPushButton(QStringLiteral("Help"));
    CancelBtn = new QPushButton(QStringLiteral("Exit"));
    for (QPushButton* b : {RunBtn, ShowBtn, PlotBtn, HelpBtn, CancelBtn}) {
        // In a dialog, Enter in an edit field would otherwise press an auto-default button, so
        // finishing a time value could start a run or close the window.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(PlotBtn, &QPushButton::clicked, this, [this] { PlotBtnClick(); });
    // The dialog closes before the help opens. HelpResult (2) is neither Accepted (1) nor Rejected
    // (0), so TestModel treats it like Exit and returns true.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        done(HelpResult);
        ui_.showHelp(402);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

// The temporary folder goes with the form (QTemporaryDir removes it).
TModelDebugForm::~TModelDebugForm() = default;

// Clears the previous result first, so an early close can't report an old error. The error line
// counts from 0, with -1 for none. A true result also covers a run that never reached a listing,
// so callers must look at Problem() before relying on it.
bool TModelDebugForm::TestModel(const QString& modelText, int& errorLine, bool diagnose)
{
    modelText_ = modelText;
    FSyntaxError = false;
    FErrorLine = -1;
    problem_.clear();
    ErrorMessage->clear();
    setup_ = PrepareTester(modelText);

    const int n = int(setup_.Inputs.size());
    // A model without inputs, or below without data, gets no empty grid.
    sgInputConfig->setVisible(n > 0);
    sgInputConfig->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const TesterInputRow& r = setup_.Inputs[size_t(i)];
        setCell(sgInputConfig, i, 0, r.Name, false);
        setCell(sgInputConfig, i, 1, r.Amplitude, true);
        setCell(sgInputConfig, i, 2, r.Frequency, true);
        setCell(sgInputConfig, i, 3, r.Phase, true);
    }
    const int q = int(setup_.Data.size());
    sgDataConfig->setVisible(q > 0);
    sgDataConfig->setRowCount(q);
    for (int j = 0; j < q; ++j) {
        setCell(sgDataConfig, j, 0, setup_.Data[size_t(j)].Name, false);
        setCell(sgDataConfig, j, 1, setup_.Data[size_t(j)].Value, true);
    }
    ShowBtn->setEnabled(false);
    PlotBtn->setEnabled(false);

    if (diagnose) {
        // Show syntax error and Plot accept the dialog and so pass on the last run's result. After
        // Exit or Help, errorLine keeps the caller's value.
        if (exec() == QDialog::Accepted) {
            errorLine = FErrorLine;
            return !FSyntaxError;
        }
        return true;
    }
    RunBtnClick();
    errorLine = FErrorLine;
    return !FSyntaxError;
}

TesterSetup TModelDebugForm::setupFromGrids() const
{
    // Starting from a copy keeps the names and whatever else PrepareTester stored; the editable
    // columns and the two times are overwritten. setup_ itself stays as prepared, so every run
    // begins from the same base.
    TesterSetup s = setup_;
    for (int i = 0; i < int(s.Inputs.size()) && i < sgInputConfig->rowCount(); ++i) {
        s.Inputs[size_t(i)].Amplitude = cell(sgInputConfig, i, 1);
        s.Inputs[size_t(i)].Frequency = cell(sgInputConfig, i, 2);
        s.Inputs[size_t(i)].Phase = cell(sgInputConfig, i, 3);
    }
    for (int j = 0; j < int(s.Data.size()) && j < sgDataConfig->rowCount(); ++j)
        s.Data[size_t(j)].Value = cell(sgDataConfig, j, 1);
    s.TimeStep = leTimestep->text();
    s.MaxTime = leMaxTime->text();
    return s;
}

void TModelDebugForm::RunBtnClick()
{
    ErrorMessage->clear();
    FSyntaxError = false;
    FErrorLine = -1;
    problem_.clear();
    ShowBtn->setEnabled(false);
    PlotBtn->setEnabled(false);
    // With diagnose off nobody sees ErrorMessage, so the reason is also kept in problem_ for the
    // caller.
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("Engine not run: no temporary folder could be made.");
        ErrorMessage->setPlainText(problem_);
        return;
    }
    const TesterRun run = RunTester(folder_, modelText_, setupFromGrids(), host_.RunEngine);
    FFileName = run.CaseFile;
    // FFileName stays on the data case here, since there is no listing to point to.
    if (!run.EngineRan) {
        problem_ = run.Problem;
        ErrorMessage->setPlainText(problem_);
        return;
    }
    const QFileInfo fi(run.CaseFile);
    // The listing lies beside the case under the same base name: case "x.dat" gives "x.lis".
    FFileName = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".lis");
    FSyntaxError = run.Scan.SyntaxError;
    FErrorLine = run.Scan.ErrorLine;
    // The two buttons follow different flags: an error that isn't one of syntax disables Plot
    // without enabling Show syntax error.
    ShowBtn->setEnabled(FSyntaxError);
    PlotBtn->setEnabled(!run.Scan.ErrorFound);
    ErrorMessage->setPlainText(run.Scan.Messages.join(QLatin1Char('\n')));
}

void TModelDebugForm::PlotBtnClick()
{
    const QFileInfo fi(FFileName);
    // Swaps the listing's extension for the plot file's, so "x.lis" gives "x.pl4" in the same
    // folder.
    const QString plotFile = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pl4");
    // An unset StartPlot counts as a failed start. The dialog closes in either case.
    if (!host_.StartPlot || !host_.StartPlot(plotFile))
        ShowError3(ui_, QStringLiteral("An error occurred when attempting to execute program"),
                   host_.PlotCommand ? host_.PlotCommand() : QString(),
                   QStringLiteral("Please verify that the file specified in the <Tool|Options/Preferences> exists."));
    accept();
}

} // namespace rz
