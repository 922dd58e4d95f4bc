/*
 * Lets the user edit the engine settings in one dialog and carries the answers to the settings and
 * to the active circuit's result folder. Run drives it: it fills the controls from a
 * ZodWizardValues, shows the dialog modally and, once accepted, reads the controls back into a new
 * ZodWizardValues for ApplyZodWizard. Save takes the same way while the dialog stays open, and
 * both routes first ask about a solver that is not there. In between, edits live in the controls
 * alone, so nothing reaches the settings until one of the two applies them.
 */
#include "app/gui/options/ZodWizardForm.h"
#include "services/gui/HelpContext.h"

#include "app/gui/options/OptionsForms.h"

#include "process/OutsideProgram.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace zodwizardform {

// Builds a label, edit and "..." button in one row and hands the edit back through `edit`. The
// browse callbacks go through `this` to the member, so they read it at the click, when it has long
// been set.
QWidget* pathRow(QWidget* parent, const QString& label, QLineEdit*& edit, const std::function<void()>& browse)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(label, row));
    edit = new QLineEdit(row);
    h->addWidget(edit, 1);
    auto* b = new QPushButton(QStringLiteral("..."), row);
    b->setFixedWidth(28);
    // With the row as context, the connection ends when the row is destroyed.
    QObject::connect(b, &QPushButton::clicked, row, browse);
    h->addWidget(b);
    return row;
}

// Strips trailing slashes of either kind but keeps a lone one, so "/out//" gives "/out" while "/"
// stays "/".
QString withoutDelimiter(QString s)
{
    while (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'))))
        s.chop(1);
    return s;
}

// Asks for a name and a value; false when cancelled or either is empty.
bool askVariable(UiServices& ui, const QString& caption, QString& name, QString& value)
{
    // Works on copies, so cancelling the second question does not leave the caller with a new name
    // beside the old value.
    QString n = name, v = value;
    if (!ui.inputQuery(caption, QStringLiteral("Variable"), n) || !ui.inputQuery(caption, QStringLiteral("Value"), v))
        return false;
    // Trimming serves the emptiness test only; accepted text is handed back with its spaces.
    if (n.trimmed().isEmpty() || v.trimmed().isEmpty())
        return false;
    name = n;
    value = v;
    return true;
}

} // namespace zodwizardform

// Builds the six steps from top to bottom and leaves the controls without settings; SetValues
// fills them. Handlers that touch several controls are connected only after those controls exist.
TZodWizardForm::TZodWizardForm(UiServices& ui, TSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(ui), settings_(settings)
{
    using zodwizardform::pathRow;
    setWindowTitle(QStringLiteral("Zod setup Wizard"));
    SetHelpContext(*this, kHelpContext);
    auto* layout = new QVBoxLayout(this);
    const QString programFilter = QStringLiteral("Batch files (*.bat);;Executable files (*.exe);;Any file (*)");

    auto* step1 = new QGroupBox(QStringLiteral("Step 1: Select solver (Zod)"), this);
    auto* l1 = new QVBoxLayout(step1);
    l1->addWidget(pathRow(step1, QStringLiteral("Solver:"), Solver, [this, programFilter] {
        // The file dialog starts in the folder of the present solver, or in ProgDir when the text
        // has no folder part.
        const QString folder = FolderPartOf(Solver->text());
        const QString chosen = ui_.openFileName(QStringLiteral("Open"), folder.isEmpty() ? settings_.ProgDir : folder,
                                                programFilter);
        if (!chosen.isEmpty())
            Solver->setText(chosen);
    }));
    SolverNote = new QLabel(step1);
    SolverNote->setObjectName(QStringLiteral("SolverNote"));
    SolverNote->setStyleSheet(QStringLiteral("color: #b00000"));
    SolverNote->setWordWrap(true);
    l1->addWidget(SolverNote);
    // Connected after SolverNote is made, because the handler writes to that label on each change
    // of the text.
    connect(Solver, &QLineEdit::textChanged, this, [this] { showSolverProblem(); });
    ULM = new QCheckBox(QStringLiteral("ULM Foreign Model"), step1);
    l1->addWidget(ULM);
    layout->addWidget(step1);

    auto* step2 = new QGroupBox(QStringLiteral("Step 2: Set environment variables"), this);
    auto* l2 = new QVBoxLayout(step2);
    auto* tabs = new QTabWidget(step2);
    auto* startup = new QWidget(tabs);
    auto* ls = new QVBoxLayout(startup);
    SetExternally = new QCheckBox(QStringLiteral("Set externally (in bat-file or Windows)"), startup);
    SameAsSolver = new QCheckBox(QStringLiteral("Same as Solver"), startup);
    ls->addWidget(SetExternally);
    ls->addWidget(SameAsSolver);
    FolderPanel = pathRow(startup, QStringLiteral("ZEBDIR= GNUDIR="), Folder, [this] {
        // An empty folder field starts the search beside the solver.
        const QString start = Folder->text().isEmpty() ? FolderPartOf(Solver->text()) : Folder->text();
        const QString chosen = ui_.chooseFolder(QStringLiteral("ZEBDIR folder"), start);
        if (!chosen.isEmpty())
            Folder->setText(chosen);
    });
    ls->addWidget(FolderPanel);
    tabs->addTab(startup, QStringLiteral("STARTUP"));
    auto* extra = new QWidget(tabs);
    auto* le = new QGridLayout(extra);
    SetVariables = new QCheckBox(QStringLiteral("Set variables"), extra);
    le->addWidget(SetVariables, 0, 0, 1, 3);
    Grid = new QTableWidget(0, 2, extra);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
    Grid->setColumnWidth(0, 50);
    Grid->setColumnWidth(1, 300);
    Grid->verticalHeader()->hide();
    le->addWidget(Grid, 1, 0, 1, 3);
    auto* newB = new QPushButton(QStringLiteral("New..."), extra);
    auto* editB = new QPushButton(QStringLiteral("Edit..."), extra);
    auto* delB = new QPushButton(QStringLiteral("Delete"), extra);
    le->addWidget(newB, 2, 0);
    le->addWidget(editB, 2, 1);
    le->addWidget(delB, 2, 2);
    connect(newB, &QPushButton::clicked, this, [this] { NewVariable(); });
    connect(editB, &QPushButton::clicked, this, [this] { EditVariable(); });
    connect(delB, &QPushButton::clicked, this, [this] { DeleteVariable(); });
    tabs->addTab(extra, QStringLiteral("Extra variables"));
    l2->addWidget(tabs);
    layout->addWidget(step2);

    auto* step3 = new QGroupBox(QStringLiteral("Step 3: Set output (LIS-file) control"), this);
    auto* l3 = new QVBoxLayout(step3);
    Lis2Screen = new QCheckBox(QStringLiteral("Printout to screen"), step3);
    ProgressZod = new QCheckBox(QStringLiteral("Report progress"), step3);
    CaptureOutput = new QCheckBox(QStringLiteral("Capture screen output"), step3);
    SameFolder = new QCheckBox(QStringLiteral("Same folder as input"), step3);
    for (QCheckBox* c : {Lis2Screen, ProgressZod, CaptureOutput, SameFolder})
        l3->addWidget(c);
    layout->addWidget(step3);

    auto* step4 = new QGroupBox(QStringLiteral("Step 4: Set execution mode"), this);
    auto* l4 = new QGridLayout(step4);
    Hidden = new QCheckBox(QStringLiteral("Execute solver in hidden mode"), step4);
    DeleteTemp = new QCheckBox(QStringLiteral("Delete temporary files when done"), step4);
    AutoDetect = new QCheckBox(QStringLiteral("Auto-detect simulation errors"), step4);
    l4->addWidget(Hidden, 0, 0);
    l4->addWidget(DeleteTemp, 1, 0);
    l4->addWidget(AutoDetect, 2, 0);
    DetectBox = new QGroupBox(QStringLiteral("Detect"), step4);
    auto* ld = new QHBoxLayout(DetectBox);
    // The order here is fixed by the settings: box i stands for bit 1 << i of the Detect mask, so
    // "+++" at index 2 is the value 4. Reordering the texts would change the meaning of stored
    // masks.
    const char* texts[] = {"ERROR", "Warning", "+++", "//+", "%%%"};
    for (int i = 0; i < 5; ++i) {
        Detect[i] = new QCheckBox(QString::fromLatin1(texts[i]), DetectBox);
        ld->addWidget(Detect[i]);
    }
    l4->addWidget(DetectBox, 3, 0);
    auto* perCore = new QHBoxLayout;
    perCore->addWidget(new QLabel(QStringLiteral("#Simulations per core:"), step4));
    PerCore = new QSpinBox(step4);
    PerCore->setRange(1, 64);
    perCore->addWidget(PerCore);
    l4->addLayout(perCore, 4, 0);
    layout->addWidget(step4);

    auto* step5 = new QGroupBox(QStringLiteral("Step 5: Default result directory"), this);
    auto* l5 = new QVBoxLayout(step5);
    l5->addWidget(pathRow(step5, QStringLiteral("Results:"), Results, [this] {
        const QString chosen =
            ui_.chooseFolder(QStringLiteral("ResultDir folder"), zodwizardform::withoutDelimiter(Results->text()));
        // A chosen folder is given a closing slash, so "/data/out" is entered as "/data/out/"; the
        // slash is taken off again when the field is passed to the folder dialog.
        if (!chosen.isEmpty())
            Results->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
    }));
    layout->addWidget(step5);

    auto* step6 = new QGroupBox(QStringLiteral("Step 6: Plotting program"), this);
    auto* l6 = new QVBoxLayout(step6);
    l6->addWidget(pathRow(step6, QStringLiteral("Plotter:"), Plotter, [this] {
        const QString folder = FolderPartOf(Plotter->text());
        const QString chosen = ui_.openFileName(QStringLiteral("Open"), folder.isEmpty() ? settings_.ProgDir : folder,
                                                QStringLiteral("Executable files (*.exe);;Any file (*)"));
        if (!chosen.isEmpty())
            Plotter->setText(chosen);
    }));
    layout->addWidget(step6);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         this);
    // A button with ActionRole emits neither accepted nor rejected, so Save leaves the dialog open
    // and needs its own connection.
    auto* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("Save"));
    layout->addWidget(buttons);
    // accept is virtual, so this reaches the override below and its question about the solver.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    auto askHelp = [this] {
        // ShowHelp is tested at each request, since it can be set after construction and calling
        // an empty std::function throws.
        if (ShowHelp)
            ShowHelp(kHelpContext);
    };
    connect(buttons, &QDialogButtonBox::helpRequested, this, askHelp);
    AddHelpKey(this, askHelp);
    // Comes last because UpdateVisibility uses controls from steps 2 and 4, which must all exist
    // before a toggle can arrive.
    for (QCheckBox* c : {SetExternally, SameAsSolver, AutoDetect})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateVisibility(); });
}

// Derives what is shown from three boxes. The folder row needs both SetExternally and SameAsSolver
// off; with SetExternally on, SameAsSolver is hidden too but keeps its tick.
void TZodWizardForm::UpdateVisibility()
{
    SameAsSolver->setVisible(!SetExternally->isChecked());
    FolderPanel->setVisible(!SetExternally->isChecked() && !SameAsSolver->isChecked());
    DetectBox->setVisible(AutoDetect->isChecked());
}

void TZodWizardForm::SetValues(const ZodWizardValues& v)
{
    Solver->setText(v.Solver);
    // setText signals only when the text differs, so a solver equal to the text already there,
    // such as an empty one on a new form, would otherwise leave the note unset.
    showSolverProblem();
    ULM->setChecked(v.ULM);
    Results->setText(v.Results);
    Plotter->setText(v.Plotter);
    SetExternally->setChecked(v.SetExternally);
    SameAsSolver->setChecked(v.SameAsSolver);
    Folder->setText(v.Folder);
    SetVariables->setChecked(v.SetVariables);
    // Sets the exact row count, so rows of an earlier fill that go beyond the new list are
    // dropped.
    Grid->setRowCount(int(v.Variables.size()));
    for (int i = 0; i < int(v.Variables.size()); ++i) {
        Grid->setItem(i, 0, new QTableWidgetItem(v.Variables[size_t(i)].first));
        Grid->setItem(i, 1, new QTableWidgetItem(v.Variables[size_t(i)].second));
    }
    // The table is hidden while it has no rows; NewVariable and DeleteVariable keep to the same
    // rule.
    Grid->setVisible(!v.Variables.empty());
    Lis2Screen->setChecked(v.Lis2Screen);
    ProgressZod->setChecked(v.ProgressZod);
    CaptureOutput->setChecked(v.CaptureOutput);
    Hidden->setChecked(v.Hidden);
    DeleteTemp->setChecked(v.DeleteTemp);
    // The spin box clamps to its range of 1 to 64, so a stored 0 shows as 1 and is read back as 1.
    PerCore->setValue(v.PerCore);
    AutoDetect->setChecked(v.AutoDetect);
    // Unpacks the mask: a Detect of 5 ticks boxes 0 and 2, "ERROR" and "+++", and clears the other
    // three.
    for (int i = 0; i < 5; ++i)
        Detect[i]->setChecked(v.Detect & (1u << i));
    // toggled fires only for boxes whose state changed, so the visibility is worked out once more
    // for those that kept their state.
    UpdateVisibility();
}

// The counterpart of SetValues, reading the controls without changing them.
ZodWizardValues TZodWizardForm::Values() const
{
    ZodWizardValues v;
    v.Solver = Solver->text();
    v.ULM = ULM->isChecked();
    v.Results = Results->text();
    v.Plotter = Plotter->text();
    v.SetExternally = SetExternally->isChecked();
    v.SameAsSolver = SameAsSolver->isChecked();
    // isHidden tells whether UpdateVisibility hid the box itself. isVisible would also be false
    // behind the other tab, or after exec has returned and the dialog is closed.
    v.SameAsSolverShown = !SameAsSolver->isHidden();
    v.Folder = Folder->text();
    v.SetVariables = SetVariables->isChecked();
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const QTableWidgetItem* n = Grid->item(r, 0);
        const QTableWidgetItem* x = Grid->item(r, 1);
        // A cell can have no item, which counts as empty text. Rows left empty by a cancelled New
        // are passed on as well.
        v.Variables.emplace_back(n ? n->text() : QString(), x ? x->text() : QString());
    }
    v.Lis2Screen = Lis2Screen->isChecked();
    v.ProgressZod = ProgressZod->isChecked();
    v.CaptureOutput = CaptureOutput->isChecked();
    v.Hidden = Hidden->isChecked();
    v.DeleteTemp = DeleteTemp->isChecked();
    v.PerCore = PerCore->value();
    v.AutoDetect = AutoDetect->isChecked();
    for (int i = 0; i < 5; ++i)
        if (Detect[i]->isChecked())
            v.Detect |= 1u << i;
    return v;
}

void TZodWizardForm::NewVariable()
{
    // The row comes first; a cancelled question leaves it empty.
    const int row = Grid->rowCount();
    Grid->setRowCount(row + 1);
    // Both cells get items now, because the answer below is written through item(), which returns
    // null for a cell without one.
    Grid->setItem(row, 0, new QTableWidgetItem);
    Grid->setItem(row, 1, new QTableWidgetItem);
    // The table may be hidden until its first row arrives.
    Grid->show();
    QString name, value;
    if (zodwizardform::askVariable(ui_, QStringLiteral("New Environmental Variable"), name, value)) {
        Grid->item(row, 0)->setText(name);
        Grid->item(row, 1)->setText(value);
    }
    // Makes the new row current even after a cancelled question, so Edit or Delete acts on it
    // next.
    Grid->setCurrentCell(row, 0);
}

void TZodWizardForm::EditVariable()
{
    const int row = Grid->currentRow();
    if (!Grid->isVisible() && Grid->rowCount() == 0)
        return;
    // currentRow is -1 when no cell is current.
    if (row < 0 || row >= Grid->rowCount())
        return;
    QString name = Grid->item(row, 0) ? Grid->item(row, 0)->text() : QString();
    QString value = Grid->item(row, 1) ? Grid->item(row, 1)->text() : QString();
    if (zodwizardform::askVariable(ui_, QStringLiteral("Edit Environmental Variable"), name, value)) {
        // The table owns its items; setItem deletes the old one and takes the new.
        Grid->setItem(row, 0, new QTableWidgetItem(name));
        Grid->setItem(row, 1, new QTableWidgetItem(value));
    }
}

void TZodWizardForm::DeleteVariable()
{
    const int row = Grid->currentRow();
    if (Grid->rowCount() == 0 || row < 0)
        return;
    Grid->removeRow(row);
    if (Grid->rowCount() == 0)
        Grid->hide();
}

void TZodWizardForm::showSolverProblem()
{
    // An empty string means no problem, which both the note and engineAccepted rely on.
    const QString problem = EngineProgramProblem(Solver->text());
    SolverNote->setText(problem);
    SolverNote->setVisible(!problem.isEmpty());
}

bool TZodWizardForm::engineAccepted()
{
    // An empty field is the user's choice, said on the dialog; a program
    // that is not there is asked about, as the runs would not start it.
    const QString program = Solver->text().trimmed();
    if (program.isEmpty() || EngineProgramProblem(program).isEmpty())
        return true;
    // No is the default button, so keeping a program that does not exist takes a deliberate Yes.
    return ShowMessageBox2(ui_, QStringLiteral("The program ") + program + QStringLiteral(" does not exist."),
                           QStringLiteral("Keep it as the engine?"), DlgType::Warning,
                           mbYesNo | mbDefaultNo) == ModalResult::Yes;
}

void TZodWizardForm::accept()
{
    // When the user declines, the base accept is not called and the dialog stays open for a
    // correction.
    if (engineAccepted())
        QDialog::accept();
}

void TZodWizardForm::Save()
{
    if (!engineAccepted())
        return;
    // The settings must take the values before they are written out. circuitResultDir_ is what Run
    // stored, or null if Run was not called.
    ApplyZodWizard(Values(), settings_, circuitResultDir_);
    SaveAllSettings(settings_, ui_);
    ShowInformation(ui_, QStringLiteral("Saved to ") + SettingsFileForWriting());
}

bool TZodWizardForm::Run(QString* circuitResultDir)
{
    // Stored before exec, since Save can be clicked while the dialog runs and needs the same
    // folder pointer. The caller's string must outlive the dialog's use of it.
    circuitResultDir_ = circuitResultDir;
    SetValues(ZodWizardFromSettings(settings_, circuitResultDir));
    if (exec() != QDialog::Accepted)
        return false;
    // Cancel has returned above, so unsaved edits are dropped, while values that Save applied
    // earlier remain in the settings.
    ApplyZodWizard(Values(), settings_, circuitResultDir);
    // Follows ApplyZodWizard because it works from the settings just changed.
    SetEngineEnvironment(settings_);
    return true;
}

} // namespace rz
