/*
 * Lets the user load a text file, parse it into bus and branch rows and add the result to a
 * circuit. ImportInto runs the whole course: it resets the dialog, shows it and, on OK, hands the
 * rows to the document. In between, Open fills the preview, and Import parses that preview with
 * the chosen format into import_, which the grids then display. import_ is the shared state:
 * AddToCircuit works from it and not from the grid cells.
 */
#include "app/gui/ImportSystemForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "app/shell/TextFileCodec.h"
#include "editor/CircuitDocument.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace importform {

// 99 rows are just the empty starting size; ReadTextFile sets the real count. Both headers are
// hidden because row 0 carries the column titles as ordinary cells.
QTableWidget* makeGrid(int columns, QWidget* parent)
{
    auto* g = new QTableWidget(99, columns, parent);
    g->verticalHeader()->hide();
    g->horizontalHeader()->hide();
    return g;
}

// Writes every column of the row: missing cells become empty and surplus ones are ignored. Three
// cells in the 11-column grid leave eight blank. The table owns the new items and deletes those
// they replace.
void setRow(QTableWidget* g, int row, const QStringList& cells)
{
    for (int c = 0; c < g->columnCount(); ++c)
        g->setItem(row, c, new QTableWidgetItem(c < cells.size() ? cells[c] : QString()));
}

} // namespace importform

TImportSystemForm::TImportSystemForm(UiServices& ui, const TSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(ui), settings_(settings)
{
    setWindowTitle(QStringLiteral("Import power system"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    BusGrid = importform::makeGrid(11, this);
    BranchGrid = importform::makeGrid(10, this);
    Pages->addTab(BusGrid, QStringLiteral("Busses"));
    Pages->addTab(BranchGrid, QStringLiteral("Branches"));

    auto* text = new QWidget(this);
    auto* grid = new QGridLayout(text);
    auto* open = new QPushButton(QStringLiteral("Open"), text);
    auto* import = new QPushButton(QStringLiteral("Import"), text);
    eFilename = new QLineEdit(text);
    eFilename->setReadOnly(true);
    grid->addWidget(open, 0, 0);
    grid->addWidget(eFilename, 0, 1, 1, 3);
    grid->addWidget(import, 0, 4);
    auto* form = new QFormLayout;
    udImportFromRow = new QSpinBox(text);
    udImportFromRow->setRange(1, 1000000);
    udImportFromRow->setValue(1);
    leNumBus = new QLineEdit(QStringLiteral("1"), text);
    leNumBranch = new QLineEdit(QStringLiteral("1"), text);
    leFreq = new QLineEdit(QStringLiteral("1"), text);
    // Output only: ReadTextFile fills these three from the file's header.
    for (QLineEdit* e : {leNumBus, leNumBranch, leFreq})
        e->setReadOnly(true);
    form->addRow(QStringLiteral("Import from row:"), udImportFromRow);
    form->addRow(QStringLiteral("Busses:"), leNumBus);
    form->addRow(QStringLiteral("Branches:"), leNumBranch);
    form->addRow(QStringLiteral("Frequency:"), leFreq);
    TextQualifier = new QComboBox(text);
    TextQualifier->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("{none}")});
    TextQualifier->setEditable(true);
    form->addRow(QStringLiteral("Text qualifier:"), TextQualifier);
    grid->addLayout(form, 1, 0, 1, 2);
    auto* delimiters = new QGroupBox(QStringLiteral("Delimiter"), text);
    auto* dl = new QGridLayout(delimiters);
    rgDelimiter = new QButtonGroup(this);
    const char* names[] = {"Tab", "Semicolon", "Comma", "Space", "Other:"};
    // The index becomes the button's id, which format() switches on, so the order of names and the
    // cases there must stay in step.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(names[i]), delimiters);
        rgDelimiter->addButton(b, i);
        // Fills column by column, three to a column: "Other:" (i = 4) lands in row 1, column 1,
        // right beside its edit field in column 2.
        dl->addWidget(b, i % 3, i / 3);
    }
    eDelimiterOther = new QLineEdit(delimiters);
    eDelimiterOther->setMaxLength(1);
    dl->addWidget(eDelimiterOther, 1, 2);
    // Id 3 is "Space", which format() handles in its default branch.
    rgDelimiter->button(3)->setChecked(true);
    grid->addWidget(delimiters, 1, 2, 1, 3);
    PreviewMemo = new QPlainTextEdit(text);
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(PreviewMemo, 2, 0, 1, 5);
    Pages->addTab(text, QStringLiteral("Text file"));
    auto* base = new QLabel(QStringLiteral("Not yet supported"), this);
    Pages->addTab(base, QStringLiteral("Data base"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The same number serves F1 and the Help button; change both together.
    SetHelpContext(*this, 2020101);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ui_.showHelp(2020101); });
    connect(open, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
    connect(import, &QPushButton::clicked, this, [this] { ReadTextFile(); });
    resize(760, 480);
    // Comes after both grids exist, since it writes their title rows.
    FormCreate();
}

// Called from the constructor and again by ImportInto, because clearing the grids wipes the titles
// in row 0 too.
void TImportSystemForm::FormCreate()
{
    importform::setRow(BusGrid, 0,
                       {"#", "Name", "Vbase [kV]", "Vpu", "Vang [deg]", "PL [MW]", "QL [MVar]", "MOV 0..n", "coord",
                        "x", "y"});
    importform::setRow(BranchGrid, 0,
                       {"From", "To", "Kind", "R1 [ohm/km]", "X1 [ohm/km]", "C1 [uF/km]", "R0 [ohm/km]",
                        "X0 [ohm/km]", "C0 [uF/km]", "length [km]"});
    // Pairs of column index and width in pixels; columns not named keep the default width.
    const std::pair<int, int> busWidths[] = {{0, 30}, {2, 55}, {3, 40}, {5, 55}, {6, 55}, {7, 50}, {8, 40}};
    for (auto [c, w] : busWidths)
        BusGrid->setColumnWidth(c, w);
    for (int c = 0; c < 3; ++c)
        BranchGrid->setColumnWidth(c, 30);
}

TPowerSystemImport::Format TImportSystemForm::format() const
{
    TPowerSystemImport::Format f;
    switch (rgDelimiter->checkedId()) {
    case 0: f.Delimiter = QLatin1Char('\t'); break;
    case 1: f.Delimiter = QLatin1Char(';'); break;
    case 2: f.Delimiter = QLatin1Char(','); break;
    // An empty "Other:" field gives a null QChar rather than reading past the end of the text.
    case 4: f.Delimiter = eDelimiterOther->text().isEmpty() ? QChar() : eDelimiterOther->text()[0]; break;
    default: f.Delimiter = QLatin1Char(' '); break;
    }
    const QString qualifier = TextQualifier->currentText();
    // The box is editable, so longer text can be typed: only its first character counts. An empty
    // box and "{none}" both give a null QChar.
    f.Qualifier = qualifier.isEmpty() || qualifier == QLatin1String("{none}") ? QChar() : qualifier[0];
    f.FromRow = udImportFromRow->value();
    return f;
}

void TImportSystemForm::OpenBtnClick()
{
    QString folder = settings_.ProFileDir;
    // Strips all trailing separators of either kind: "cases//" becomes "cases".
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    const QString chosen = ui_.openFileName(QStringLiteral("Open power system text file"), folder,
                                            QStringLiteral("Text file (*.txt *.csv);;Any file (*)"));
    if (chosen.isEmpty())
        return;
    // Loaded into a local first, so a file that cannot be read leaves the earlier name and preview
    // in place.
    LoadedText t;
    if (!LoadTextFile(chosen, t)) {
        ShowError(ui_, QStringLiteral("Could not read ") + chosen);
        return;
    }
    eFilename->setText(chosen);
    PreviewMemo->setPlainText(t.Text);
}

// Parses the text of the preview, not the file again, so changing the delimiter, qualifier or
// first row and pressing Import once more is enough to retry.
void TImportSystemForm::ReadTextFile()
{
    const QStringList lines = PreviewMemo->toPlainText().split(QLatin1Char('\n'));
    QString failure;
    try {
        import_.Read(lines, format(), viewCentre_);
    } catch (const EImportError& e) {
        // The error is kept for the end, so that the grids first show whatever rows import_ holds
        // after the failure.
        failure = QString::fromUtf8(e.what());
    }
    const QStringList& h = import_.HeaderTexts;
    // The header fields change only when exactly three texts are there; otherwise they keep what
    // they showed.
    if (h.size() == 3) {
        leNumBus->setText(h[0]);
        leNumBranch->setText(h[1]);
        leFreq->setText(h[2]);
    }
    // One more than the data, for the title row: 14 busses make 15 rows, with bus 0 in row 1. A
    // smaller count also removes rows left from an earlier import.
    BusGrid->setRowCount(int(import_.BusRows.size()) + 1);
    BranchGrid->setRowCount(int(import_.BranchRows.size()) + 1);
    for (size_t i = 0; i < import_.BusRows.size(); ++i)
        importform::setRow(BusGrid, int(i) + 1, import_.BusRows[i]);
    for (size_t i = 0; i < import_.BranchRows.size(); ++i)
        importform::setRow(BranchGrid, int(i) + 1, import_.BranchRows[i]);
    if (!failure.isEmpty())
        ShowError(ui_, failure);
}

void TImportSystemForm::AddToCircuit(CircuitDocument& doc)
{
    QString error;
    if (!import_.AddTo(doc, error)) {
        // A refusal without a text passes silently.
        if (!error.isEmpty())
            ShowError(ui_, error);
    } else if (!import_.Renamed.isEmpty()) {
        // The deck takes five characters and a phase letter per node: the
        // user learns which bus carries which name.
        ShowInformation2(ui_,
                         QStringLiteral("Bus names were made into node names of at most five characters, each its "
                                        "own:"),
                         import_.Renamed.join(QLatin1Char('\n')));
    }
    // Repaints after a failure as well as after a success.
    doc.Repaint();
}

void TImportSystemForm::ImportInto(CircuitDocument& doc)
{
    // Taken before the dialog opens, because ReadTextFile passes it to the import while the dialog
    // is up.
    viewCentre_ = doc.GetViewCentre();
    import_ = TPowerSystemImport();
    eFilename->clear();
    PreviewMemo->clear();
    // Empties the cells but keeps the row count. The delimiter, qualifier and first row are not
    // reset either, so they carry over to the next import.
    BusGrid->clearContents();
    BranchGrid->clearContents();
    FormCreate();
    if (exec() == QDialog::Accepted)
        AddToCircuit(doc);
    // Drops the rows whichever way the dialog was closed, so nothing of them stays in memory until
    // the next import.
    import_ = TPowerSystemImport();
}

} // namespace rz
