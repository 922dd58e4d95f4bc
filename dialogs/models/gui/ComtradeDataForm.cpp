/*
 * Builds the recorder's page with its two channel tables and file settings, and carries values
 * between these widgets and ComtradeDataFormLogic, which does the work. ReadState copies widgets
 * to logic and ShowState copies logic to widgets, each after the base form's part. A handler reads
 * before it calls the logic, since the logic sees just what was last read. The table buttons move
 * the two grids alone and leave the other fields as typed. page_ holds the page to return to when
 * a page change is refused.
 */
#include "dialogs/models/gui/ComtradeDataForm.h"

#include "dialogs/compdata/gui/CellGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

namespace rz {

using namespace formkit;

namespace {

// Makes an empty grid with one column per heading; the rows come later from fillGrid. The minimum
// width follows from the column widths: for the digital table 60 + 70 + 40 + 30 plus 4 gives 204,
// and 20 more gives 224.
QTableWidget* channelGrid(const char* name, const QStringList& header, const std::vector<int>& widths, QWidget* parent)
{
    auto* g = new CellGrid(0, int(header.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(header);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setDefaultSectionSize(50);
    int total = 4;
    for (int c = 0; c < int(widths.size()); ++c) {
        g->setColumnWidth(c, widths[size_t(c)]);
        total += widths[size_t(c)];
    }
    g->setMinimumWidth(total + 20);
    g->setMinimumHeight(130);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return g;
}

// Makes the grid match `rows`, reusing cells that already have an item. Signals are blocked so
// that these writes do not pass for typing.
void fillGrid(QTableWidget* g, const std::vector<QStringList>& rows)
{
    const QSignalBlocker block(g);
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < g->columnCount(); ++c) {
            // A row may be shorter than the grid: with 3 texts and 4 columns the last cell becomes
            // empty instead of reading past the list.
            const QString text = c < rows[size_t(r)].size() ? rows[size_t(r)][c] : QString();
            if (QTableWidgetItem* it = g->item(r, c))
                it->setText(text);
            else
                g->setItem(r, c, new QTableWidgetItem(text));
        }
}

// Copies cell texts back into `rows` without changing the number of rows, which belongs to the
// logic. A grid not yet filled has 0 rows, so reading it changes nothing.
void readGrid(const QTableWidget* g, std::vector<QStringList>& rows)
{
    for (int r = 0; r < int(rows.size()) && r < g->rowCount(); ++r) {
        QStringList& row = rows[size_t(r)];
        // Short rows are padded first, since row[c] below needs an entry for each column.
        while (row.size() < g->columnCount())
            row << QString();
        for (int c = 0; c < g->columnCount(); ++c)
            if (const QTableWidgetItem* it = g->item(r, c))
                row[c] = it->text();
    }
}

} // namespace

// The base form gets the recorder's own logic, which is why Comtrade() can cast Logic() to it.
// TabSheetChannels is declared before rgFileType in the class and so exists when rgFileType is
// built on it; swapping the two members would hand over an unset pointer.
TComtradeDataForm::TComtradeDataForm(UiServices& ui, CompDataServices services, ModelDataServices models,
                                     PasswordPrompt& prompt, TMasterPassword master, QWidget* parent)
    : TModelDataForm(std::make_unique<ComtradeDataFormLogic>(ui, std::move(services), std::move(models), prompt,
                                                             std::move(master)),
                     parent),
      TabSheetChannels(new QWidget),
      rgFileType("rgFileType", QStringLiteral("Format data file"), ComtradeDataFormLogic::FileTypeItems(),
                 TabSheetChannels)
{
    setObjectName(QStringLiteral("ComtradeDataForm"));
    setWindowTitle(QStringLiteral("Comtrade"));
    TabSheetChannels->setObjectName(QStringLiteral("TabSheetChannels"));
    pcComponent->addTab(TabSheetChannels, QStringLiteral("Comtrade"));

    auto* page = new QGridLayout(TabSheetChannels);
    sgAChannels = channelGrid("sgAChannels", ComtradeDataFormLogic::AnalogHeader(),
                              {60, 70, 40, 45, 50, 50, 50, 50, 50, 30}, TabSheetChannels);
    sgDChannels = channelGrid("sgDChannels", ComtradeDataFormLogic::DigitalHeader(), {60, 70, 40, 30},
                              TabSheetChannels);
    const QString hint = QStringLiteral("Update channel specification based on MODEL connections and data");
    CopyAnalogBtn = formkit::Button("CopyAnalogBtn", QStringLiteral("Copy"), TabSheetChannels);
    PasteAnalogBtn = formkit::Button("PasteAnalogBtn", QStringLiteral("Paste"), TabSheetChannels);
    UpdateAnalogBtn = formkit::Button("UpdateAnalogBtn", QStringLiteral("Update"), TabSheetChannels, hint);
    CopyDigitalBtn = formkit::Button("CopyDigitalBtn", QStringLiteral("Copy"), TabSheetChannels);
    PasteDigitalBtn = formkit::Button("PasteDigitalBtn", QStringLiteral("Paste"), TabSheetChannels);
    UpdateDigitalBtn = formkit::Button("UpdateDigitalBtn", QStringLiteral("Update"), TabSheetChannels, hint);

    page->addWidget(new QLabel(QStringLiteral("Analog channels:"), TabSheetChannels), 0, 0);
    page->addWidget(sgAChannels, 1, 0, 1, 2);
    auto* analogButtons = new QHBoxLayout;
    analogButtons->addWidget(CopyAnalogBtn);
    analogButtons->addWidget(PasteAnalogBtn);
    analogButtons->addWidget(UpdateAnalogBtn);
    analogButtons->addStretch();
    page->addLayout(analogButtons, 2, 0, 1, 2);

    auto* lower = new QHBoxLayout;
    auto* digital = new QVBoxLayout;
    digital->addWidget(new QLabel(QStringLiteral("Digital channels:"), TabSheetChannels));
    digital->addWidget(sgDChannels);
    auto* digitalButtons = new QHBoxLayout;
    digitalButtons->addWidget(CopyDigitalBtn);
    digitalButtons->addWidget(PasteDigitalBtn);
    digitalButtons->addWidget(UpdateDigitalBtn);
    digitalButtons->addStretch();
    digital->addLayout(digitalButtons);
    lower->addLayout(digital);

    auto* settings = new QGridLayout;
    auto* follows = new QHBoxLayout;
    for (const char* t : {"Follows", "C7.111", "1999"})
        follows->addWidget(new QLabel(QLatin1String(t), TabSheetChannels));
    follows->addStretch();
    settings->addWidget(rgFileType.Box, 0, 0, 1, 2);
    settings->addLayout(follows, 1, 0, 1, 2);
    cbMergeFiles = Box("cbMergeFiles", QStringLiteral("Merge results in multiple runs"), TabSheetChannels);
    settings->addWidget(cbMergeFiles, 2, 0, 1, 2);
    leTimeMultiplier = Edit("leTimeMultiplier", TabSheetChannels, {}, 110);
    leTimeMultiplier->setText(QStringLiteral("1.0E-6"));
    leTestStr = Edit("leTestStr", TabSheetChannels, QStringLiteral("name of location of recording"), 200);
    leTestStr->setMaxLength(ComtradeDataFormLogic::kStationLength);
    leComtradeFile = Edit("leComtradeFile", TabSheetChannels, QStringLiteral("Files (cfg & dat) go to ResultDir"), 200);
    settings->addWidget(new QLabel(QStringLiteral("Time multiplier"), TabSheetChannels), 3, 0);
    settings->addWidget(leTimeMultiplier, 3, 1);
    settings->addWidget(new QLabel(QStringLiteral("Station:"), TabSheetChannels), 4, 0);
    settings->addWidget(leTestStr, 4, 1);
    settings->addWidget(new QLabel(QStringLiteral("Filename:"), TabSheetChannels), 5, 0);
    settings->addWidget(leComtradeFile, 5, 1);
    settings->setRowStretch(6, 1);
    lower->addLayout(settings);
    page->addLayout(lower, 3, 0, 1, 2);

    // currentChanged comes after the tab has changed, so a refusal has to switch back. When the
    // form itself changes the page under an UpdateGuard, the new index is just noted and the logic
    // is not asked.
    connect(pcComponent, &QTabWidget::currentChanged, this, [this](int index) {
        if (Updating()) {
            page_ = index;
            return;
        }
        pcComponentChanging(index);
    });
    connect(UpdateAnalogBtn, &QPushButton::clicked, this, [this] { UpdateAnalogBtnClick(); });
    connect(UpdateDigitalBtn, &QPushButton::clicked, this, [this] { UpdateDigitalBtnClick(); });
    connect(CopyAnalogBtn, &QPushButton::clicked, this, [this] { CopyAnalogBtnClick(); });
    connect(PasteAnalogBtn, &QPushButton::clicked, this, [this] { PasteAnalogBtnClick(); });
    connect(CopyDigitalBtn, &QPushButton::clicked, this, [this] { CopyDigitalBtnClick(); });
    connect(PasteDigitalBtn, &QPushButton::clicked, this, [this] { PasteDigitalBtnClick(); });
}

// Asks the logic whether the page may be left. page_ is still the old page while `index` is
// already showing: going from 0 to 2, PageChanging gets 0, and a refusal brings the tabs back to 0
// and returns false.
bool TComtradeDataForm::pcComponentChanging(int index)
{
    ReadState();
    const bool ok = Comtrade().PageChanging(page_);
    if (ok) {
        page_ = index;
    } else {
        // Without the guard setCurrentIndex would come back here through currentChanged and ask
        // the logic again.
        UpdateGuard g(*this);
        pcComponent->setCurrentIndex(page_);
    }
    ShowState();
    return ok;
}

// Reads both grids even when a button concerns one of them, because showChannels refills both and
// would undo typing that was not read.
void TComtradeDataForm::readChannels()
{
    ComtradeDataFormLogic& l = Comtrade();
    readGrid(sgAChannels, l.AnalogRows);
    readGrid(sgDChannels, l.DigitalRows);
}

void TComtradeDataForm::showChannels()
{
    const ComtradeDataFormLogic& l = Comtrade();
    fillGrid(sgAChannels, l.AnalogRows);
    fillGrid(sgDChannels, l.DigitalRows);
    sgAChannels->setVisible(l.AnalogVisible);
    sgDChannels->setVisible(l.DigitalVisible);
    UpdateAnalogBtn->setVisible(l.UpdateVisible);
    UpdateDigitalBtn->setVisible(l.UpdateVisible);
}

void TComtradeDataForm::ReadState()
{
    TModelDataForm::ReadState();
    ComtradeDataFormLogic& l = Comtrade();
    readChannels();
    l.StationText = leTestStr->text();
    // A negative index, as from a group with no choice, becomes 0, the first format.
    l.FileTypeIndex = std::max(rgFileType.Index(), 0);
    l.FileNameText = leComtradeFile->text();
    l.MergeChecked = cbMergeFiles->isChecked();
    l.TimeMultiplierEdit = leTimeMultiplier->text();
}

void TComtradeDataForm::ShowState()
{
    TModelDataForm::ShowState();
    UpdateGuard g(*this);
    const ComtradeDataFormLogic& l = Comtrade();
    SetText(leTestStr, l.StationText);
    rgFileType.SetIndex(l.FileTypeIndex);
    SetText(leComtradeFile, l.FileNameText);
    SetCheck(cbMergeFiles, l.MergeChecked);
    SetText(leTimeMultiplier, l.TimeMultiplierEdit);
    showChannels();
}

// Lets the logic update the analog rows and shows the tables again. A full ShowState here would
// put back the old station, file name and multiplier, since those fields have not been read.
void TComtradeDataForm::UpdateAnalogBtnClick()
{
    readChannels();
    Comtrade().UpdateAnalogBtnClick();
    showChannels();
}

void TComtradeDataForm::UpdateDigitalBtnClick()
{
    readChannels();
    Comtrade().UpdateDigitalBtnClick();
    showChannels();
}

// The rows are read first so that the copied text takes in typed cells; the grids already hold
// what was read and need no refill.
void TComtradeDataForm::CopyAnalogBtnClick()
{
    readChannels();
    QApplication::clipboard()->setText(Comtrade().CopyAnalogBtnClick());
}

void TComtradeDataForm::CopyDigitalBtnClick()
{
    readChannels();
    QApplication::clipboard()->setText(Comtrade().CopyDigitalBtnClick());
}

// The clipboard goes to the logic as plain text, and the grids are refilled from the rows the
// logic then holds, whatever it took from the text.
void TComtradeDataForm::PasteAnalogBtnClick()
{
    readChannels();
    Comtrade().PasteAnalogBtnClick(QApplication::clipboard()->text());
    showChannels();
}

void TComtradeDataForm::PasteDigitalBtnClick()
{
    readChannels();
    Comtrade().PasteDigitalBtnClick(QApplication::clipboard()->text());
    showChannels();
}

// Reads the whole form first, unlike the base handler, so that the logic sees the fields as they
// stand now.
void TComtradeDataForm::ModelWriteViewBtnClick()
{
    ReadState();
    Comtrade().ModelWriteViewBtnClick();
}

} // namespace rz
