/*
 * Runs the line check from the selected components to the result tables. RunLineCheck writes the
 * circuit's deck, collects the line's nodes and opens the first dialog, where the user corrects
 * nodes, frequency and assumption. Once these are accepted, a callback runs the engine on a
 * working copy of the data, and only a successful run opens the second dialog. That one keeps its
 * own copy of the results and recalculates its tables whenever a unit control changes.
 */
#include "runs/gui/LineCheckForms.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "common/AtomicFile.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "process/OutsideProgram.h"
#include "runs/window/CircuitRuns.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace rz {

namespace linecheckforms {

QTableWidget* nodeGrid(const char* name)
{
    auto* g = new QTableWidget(0, 2);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels({QStringLiteral("Node"), QStringLiteral("Circuit")});
    g->verticalHeader()->hide();
    return g;
}

std::vector<TLineCheckRow> rowsOf(const QTableWidget& g)
{
    std::vector<TLineCheckRow> rows;
    // A table cell that was never given an item returns null, which is read here as empty text.
    for (int r = 0; r < g.rowCount(); ++r)
        rows.push_back({g.item(r, 0) ? g.item(r, 0)->text() : QString(), g.item(r, 1) ? g.item(r, 1)->text() : QString()});
    return rows;
}

// Makes a titled box of radio buttons whose ids are the positions in items, so checkedId can be
// used as an index. The first button starts checked, so items must not be empty. The box owns the
// button group.
QButtonGroup* radioGroup(QBoxLayout* into, const QString& title, const QStringList& items)
{
    auto* box = new QGroupBox(title);
    auto* h = new QHBoxLayout(box);
    auto* g = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i]);
        h->addWidget(r);
        g->addButton(r, i);
    }
    g->button(0)->setChecked(true);
    into->addWidget(box);
    return g;
}

void fill(QTableWidget& t, const TLineCheckGrid& g)
{
    // The header row as column titles; column 0 heads each row.
    t.setColumnCount(4);
    // The first grid row goes into the header, so a grid of 4 rows fills 3 table rows. An empty
    // grid leaves no rows, and the return below keeps g[0] from being read.
    t.setRowCount(g.empty() ? 0 : int(g.size()) - 1);
    t.verticalHeader()->hide();
    if (g.empty())
        return;
    t.setHorizontalHeaderLabels(g[0]);
    // Setting an item deletes the one it replaces, so the tables can be refilled as often as the
    // units change.
    for (size_t r = 1; r < g.size(); ++r)
        for (int c = 0; c < g[r].size(); ++c)
            t.setItem(int(r) - 1, c, new QTableWidgetItem(g[r][c]));
}

} // namespace linecheckforms

using namespace linecheckforms;

TInitLineCheckForm::TInitLineCheckForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("InitLineCheckForm"));
    setWindowTitle(QStringLiteral("Line Check Definitions"));
    auto* v = new QVBoxLayout(this);
    auto* grids = new QHBoxLayout;
    sgInput = nodeGrid("sgInput");
    sgOutput = nodeGrid("sgOutput");
    for (auto [title, grid] : {std::pair{"Input", sgInput}, std::pair{"Output", sgOutput}}) {
        auto* box = new QGroupBox(QString::fromLatin1(title));
        auto* bv = new QVBoxLayout(box);
        bv->addWidget(grid);
        auto* row = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("Add"));
        auto* del = new QPushButton(QStringLiteral("Delete"));
        row->addWidget(add);
        row->addWidget(del);
        bv->addLayout(row);
        grids->addWidget(box);
        // Structured bindings cannot be captured by a lambda before C++20, hence the plain
        // pointer. It is captured by value, since the loop variable is gone when a button is
        // clicked.
        QTableWidget* g = grid;
        connect(add, &QPushButton::clicked, this, [g] { AddRow(*g); });
        connect(del, &QPushButton::clicked, this, [g] { DeleteRow(*g); });
    }
    v->addLayout(grids);
    auto* form = new QFormLayout;
    cbAssumption = new QComboBox;
    cbAssumption->setObjectName(QStringLiteral("cbAssumption"));
    cbAssumption->addItems({QStringLiteral("Distributed parameters"), QStringLiteral("PI-equivalent"),
                            QStringLiteral("Sending end only")});
    form->addRow(QStringLiteral("Type of assumption:"), cbAssumption);
    eFreq = new QLineEdit;
    eFreq->setObjectName(QStringLiteral("eFreq"));
    form->addRow(QStringLiteral("Frequency:"), eFreq);
    cbExactPI = new QCheckBox(QStringLiteral("Exact phasor equivalent"));
    cbExactPI->setChecked(true);
    form->addRow(cbExactPI);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* help = new QPushButton(QStringLiteral("Help"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetHelpContext(*this, 2040508);
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(2040508); });
}

void TInitLineCheckForm::AddRow(QTableWidget& g)
{
    // A grid holds at most 12 rows; a further Add only beeps.
    if (g.rowCount() >= 12) {
        QApplication::beep();
        return;
    }
    // The new row goes below the current one, or at the end when none is current: with row 1
    // current it becomes row 2. It starts with an empty node name and circuit 0.
    const int at = g.currentRow() < 0 ? g.rowCount() : g.currentRow() + 1;
    g.insertRow(at);
    g.setItem(at, 0, new QTableWidgetItem(QString()));
    g.setItem(at, 1, new QTableWidgetItem(QStringLiteral("0")));
    g.setCurrentCell(at, 0);
    // A grid without rows is hidden, by DeleteRow or when the dialog is filled, so the first row
    // added has to bring it back.
    g.show();
}

void TInitLineCheckForm::DeleteRow(QTableWidget& g)
{
    const int r = g.currentRow();
    if (r < 0)
        return;
    g.removeRow(r);
    // The selection stays at the same position, or moves to the new last row: deleting row 3 of
    // rows 0 to 3 leaves three, and min(3, 2) selects row 2. That way repeated deletes need no new
    // click.
    if (g.rowCount() == 0)
        g.hide();
    else
        g.setCurrentCell(std::min(r, g.rowCount() - 1), 0);
}

bool TInitLineCheckForm::InitLineCheckData(TLineCheck& ld, const std::function<bool(TLineCheck&, int)>& run)
{
    // The dialog edits a copy, so cancelling leaves the caller's data untouched. ld_ lends that
    // copy to OkClick for as long as exec runs.
    TLineCheck work = ld;
    ld_ = &work;
    for (QTableWidget* g : {sgInput, sgOutput}) {
        const auto& entries = g == sgInput ? work.iNode : work.oNode;
        // Both grids start with nph rows, the first nph entries of the input and output nodes.
        // Rows of an earlier call are overwritten or cut off.
        g->setRowCount(work.nph);
        for (int e = 0; e < work.nph; ++e) {
            g->setItem(e, 0, new QTableWidgetItem(entries[size_t(e)].n.trimmed()));
            g->setItem(e, 1, new QTableWidgetItem(QString::number(entries[size_t(e)].c)));
        }
        g->setVisible(work.nph > 0);
    }
    eFreq->setText(FormatGeneral(work.Freq));
    const bool accepted = exec() == QDialog::Accepted;
    // The copy is local to this call, so the pointer must not outlast the dialog.
    ld_ = nullptr;
    if (!accepted)
        return false;
    // The run works on the copy and can put its results there, so the copy is handed back only
    // afterwards. This also happens when the run fails, and the return value alone tells the two
    // apart. An empty callback counts as failure.
    const bool ok = run && run(work, cbAssumption->currentIndex());
    ld = work;
    return ok;
}

void TInitLineCheckForm::OkClick()
{
    // Outside InitLineCheckData there is no data to write to, and OK does nothing.
    if (!ld_)
        return;
    // Reads both grids, the frequency and the check box into the working copy. A non-empty answer
    // is the reason for refusal: it is shown and the dialog stays open for correction.
    const QString refused = ReadLineCheckSetup(rowsOf(*sgInput), rowsOf(*sgOutput), eFreq->text(),
                                               cbExactPI->isChecked(), *ld_);
    if (!refused.isEmpty()) {
        ShowError(ui_, refused);
        return;
    }
    accept();
}

TShowLineCheckForm::TShowLineCheckForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("ShowLineCheckForm"));
    setWindowTitle(QStringLiteral("Result of Line Check Calculations"));
    resize(760, 560);
    auto* v = new QVBoxLayout(this);
    IFreq = new QLabel;
    IFreq->setObjectName(QStringLiteral("IFreq"));
    v->addWidget(IFreq);
    auto* units = new QHBoxLayout;
    PolarButton = new QCheckBox(QStringLiteral("Polar coordinates"));
    PolarButton->setChecked(true);
    units->addWidget(PolarButton);
    rgScale = radioGroup(units, QStringLiteral("Scale"), {"None", "/length", "*factor"});
    rgLength = radioGroup(units, QStringLiteral("Length units"), {"/km", "/miles"});
    rgAdmittance = radioGroup(units, QStringLiteral("Admittance units"), {"uF", "nF", "uS", "nS"});
    leFactor = new QLineEdit(QStringLiteral("1"));
    leFactor->setObjectName(QStringLiteral("leFactor"));
    units->addWidget(leFactor);
    v->addLayout(units);
    auto* pages = new QTabWidget;
    // Takes the addresses of the table members, because the tables are created here, one under
    // each caption. They must all exist before ApplyUnits fills them.
    auto page = [&](const char* title, std::initializer_list<std::pair<const char*, QTableWidget**>> grids) {
        auto* w = new QWidget;
        auto* pv = new QVBoxLayout(w);
        for (auto [caption, grid] : grids) {
            pv->addWidget(new QLabel(QString::fromUtf8(caption)));
            *grid = new QTableWidget;
            pv->addWidget(*grid);
        }
        pages->addTab(w, QString::fromLatin1(title));
    };
    page("Per. phase quantities", {{"Positive sequence serial impedance Z", &sgSPZ},
                                   {"Zero sequence serial impedance Z", &sgSZZ},
                                   {"Positive sequence shunt admittance Y/ω", &sgSPY},
                                   {"Zero sequence shunt admittance Y/ω", &sgSZY}});
    page("Symmetrical components", {{"Positive sequence self and mutual impedance", &sgMPZ},
                                    {"Zero sequence self and mutual impedance", &sgMZZ},
                                    {"Positive sequence self and mutual admittance Y/ω", &sgMPY},
                                    {"Zero sequence self and mutual admittance Y/ω", &sgMZY}});
    v->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* report = new QPushButton(QStringLiteral("Report"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* help = new QPushButton(QStringLiteral("Help"));
    buttons->addWidget(report);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    v->addLayout(buttons);
    connect(report, &QPushButton::clicked, this, [this] { Report(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetHelpContext(*this, 2040508);
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(2040508); });
    // The signals are connected after the starting values are set, so building the dialog does not
    // trigger a calculation without data. idClicked answers only the user's clicks, not checks set
    // by code.
    for (QButtonGroup* g : {rgScale, rgLength, rgAdmittance})
        connect(g, &QButtonGroup::idClicked, this, [this] { ApplyUnits(); });
    connect(leFactor, &QLineEdit::textChanged, this, [this] { ApplyUnits(); });
    connect(PolarButton, &QCheckBox::toggled, this, [this] { ApplyUnits(); });
}

// Carries the controls into units_, applies them for the line's frequency and rebuilds all eight
// tables. The tables are always made from the stored results, never from shown numbers, so
// repeated unit changes do not add up rounding errors.
void TShowLineCheckForm::ApplyUnits()
{
    units_.Scale = rgScale->checkedId();
    units_.Length = rgLength->checkedId();
    units_.Admittance = rgAdmittance->checkedId();
    units_.Factor = leFactor->text();
    // Has to follow the four assignments and precede the tables, which are passed units_ for their
    // values.
    units_.Apply(ld_.Freq);
    // The factor is hidden only for scale "None", while the length units show only for "/length".
    // The radio buttons' parent is their group box, so hiding it takes the title along.
    leFactor->setVisible(units_.Scale != 0);
    rgLength->buttons().first()->parentWidget()->setVisible(units_.Scale == 1);
    const bool polar = PolarButton->isChecked();
    // The number picks the positive (1) or zero (0) sequence, and the flag after it is true for
    // admittances.
    fill(*sgSPZ, PerConductorGrid(ld_, ld_.z, 1, false, units_, polar));
    fill(*sgSZZ, PerConductorGrid(ld_, ld_.z, 0, false, units_, polar));
    fill(*sgSPY, PerConductorGrid(ld_, ld_.y, 1, true, units_, polar));
    fill(*sgSZY, PerConductorGrid(ld_, ld_.y, 0, true, units_, polar));
    fill(*sgMPZ, SequenceGrid(ld_, ld_.zm, 1, false, units_, polar));
    fill(*sgMZZ, SequenceGrid(ld_, ld_.zm, 0, false, units_, polar));
    fill(*sgMPY, SequenceGrid(ld_, ld_.ym, 1, true, units_, polar));
    fill(*sgMZY, SequenceGrid(ld_, ld_.ym, 0, true, units_, polar));
}

void TShowLineCheckForm::ShowLineCheckData(const TLineCheck& ld, bool modal)
{
    // The copy lets later unit changes and the report work without the caller's object.
    ld_ = ld;
    IFreq->setText(LineCheckFrequencyText(ld.Freq));
    // Fills the tables before the dialog opens. With modal false they are filled and nothing is
    // shown from here.
    ApplyUnits();
    if (modal)
        exec();
}

bool TShowLineCheckForm::Report()
{
    QString name = ui_.saveFileName(QStringLiteral("Select file"), ReportFolder + QStringLiteral("LineCheck"),
                                    QStringLiteral("Text file (*.txt)|*.txt|Any file (*.*)|*.*"));
    if (name.isEmpty())
        return false;
    // Adds the extension only when the name has none: "LineCheck" becomes "LineCheck.txt", while
    // "a.dat" stays.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    bool written = true;
    try {
        // The three leading bytes are the UTF-8 byte order mark, by which editors recognise the
        // encoding of the text that follows. The atomic write is meant to spare an existing report
        // when writing fails; the exception then becomes a false result.
        common::writeFileAtomically(std::filesystem::path(name.toStdU16String()),
                                    "\xEF\xBB\xBF" + LineCheckReport(ld_, units_, PolarButton->isChecked()).toStdString());
    } catch (const std::exception&) {
        written = false;
    }
    if (OpenText)
        OpenText(name);
    return written;
}

void RunLineCheck(CircuitDocument& doc, TCircuitRuns& runs, const TSettings& settings, TOutsideProgram& programs,
                  UiServices& ui, QWidget* parent)
{
    std::vector<TRorazodComp*> selection;
    // Selected objects that are not components are passed over.
    for (int i = 0; i < doc.SelectList.Count(); ++i)
        if (auto* c = dynamic_cast<TRorazodComp*>(doc.SelectList.GetItem(i)))
            selection.push_back(c);
    // One visible protected component refuses the whole command, before any deck is written.
    for (TRorazodComp* c : selection)
        if (!c->IsHidden() && c->IsProtected()) {
            ShowError(ui, QStringLiteral("Not allowed command. Protected component in selection!"));
            return;
        }
    const QString folder = doc.ResultDir();
    if (!runs.CompileAndWriteDeck(true, true, folder + QStringLiteral("LineCheckX.dat")))
        return;
    TLineCheck ld;
    // The project's system frequency is only the starting value; the dialog shows it for editing.
    ld.Freq = doc.Header.SysFreq;
    CollectLineCheckNodes(selection, ld);
    TInitLineCheckForm init(ui, parent);
    const TLineCheckCaseOptions opt{doc.Header.Xopt, doc.Header.Copt, doc.Header.Epsiln};
    // Called inside InitLineCheckData after OK, while this function is still running, so capturing
    // its locals by reference holds. The assumption is the index of the combo box entry, 0 for
    // distributed parameters.
    const bool ok = init.InitLineCheckData(ld, [&](TLineCheck& work, int assumption) {
        TLineCheckRun run(ui);
        run.RunEngine = [&](const QString& file, const QString& dir) {
            if (programs.RunEngineProcess(settings.Zod_Cmd, file, dir, true, settings.Zebhidden, true))
                return true;
            // The line check has no results of a run that failed: it says why.
            const TEngineEnding& end = programs.LastEnding();
            // Reports only an engine that started and then failed. The message names the case file
            // and adds the ending's report, made with the .lis file of the same name: "x.dat"
            // leads to "x.lis".
            if (end.Started && end.Failed())
            {
                const QString caseFile = WithTrailingDelimiter(dir) + ExtractFileName(file);
                ShowError(ui, QStringLiteral("The line check's case ") + caseFile + QStringLiteral(":\n") +
                                  end.Report(12, ChangeFileExt(caseFile, QStringLiteral(".lis"))).join(QLatin1Char('\n')));
            }
            return false;
        };
        return run.Run(work, folder, opt, assumption);
    });
    // Reached on a cancelled dialog as well as on a failed run; no result window opens in either
    // case.
    if (!ok)
        return;
    TShowLineCheckForm show(ui, parent);
    show.ReportFolder = settings.LccFileDir;
    // The dialog knows nothing of outside programs; it gets the text editor as a callback, which
    // Report calls with the file's name.
    show.OpenText = [&programs](const QString& f) { programs.EditTextFile(f); };
    show.ShowLineCheckData(ld);
}

} // namespace rz
