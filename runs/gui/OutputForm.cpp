/*
 * Shows a circuit's output requests in a grid and writes the edited settings back to the circuit's
 * header on OK. EditOutput builds table_ from the document and chooses a wide or narrow grid, then
 * fillGrid copies the table to the cells and TakeGrid copies the cells back. Between those two
 * calls the grid can be ahead of the table, so code that needs the user's current entries calls
 * TakeGrid first. The document is changed in OkBtnClick alone, and a null doc_ means there is
 * nowhere to store.
 */
#include "runs/gui/OutputForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "editor/CircuitDocument.h"
#include "editor/gui/ScreenPlace.h"
#include "model/Components.h"
#include "services/MsgBoxes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

// The grid's headers for its column count: a grid narrowed to three columns
// and widened again has lost the others' titles.
void setHeaders(QTableWidget& grid)
{
    static const char* const titles[] = {"Type", "From", "To", "On", "Pu scaling", "Group"};
    QStringList labels;
    for (int c = 0; c < grid.columnCount() && c < 6; ++c)
        labels << QString::fromLatin1(titles[c]);
    grid.setHorizontalHeaderLabels(labels);
    // Column 3 holds a bare check box, so it can be narrow; the section exists only in the wide
    // grid.
    if (grid.columnCount() > 3)
        grid.horizontalHeader()->resizeSection(3, 30);
}

} // namespace

// A tool window of the main window: above it and the circuit windows, not
// above the dialogs opened after it (the engine set-up among them).
TOutputForm::TOutputForm(UiServices& ui, QWidget* parent) : QWidget(parent, Qt::Tool), ui_(ui)
{
    setObjectName(QStringLiteral("OutputForm"));
    setWindowTitle(QStringLiteral("Output Manager"));
    resize(520, 420);
    auto* v = new QVBoxLayout(this);
    OutputGrid = new QTableWidget(0, 6);
    OutputGrid->setObjectName(QStringLiteral("OutputGrid"));
    setHeaders(*OutputGrid);
    OutputGrid->verticalHeader()->hide();
    v->addWidget(OutputGrid, 1);
    auto* row = new QHBoxLayout;
    StaticText1 = new QLabel(QStringLiteral("Statistical tabulation control"));
    cbThemes = new QCheckBox(QStringLiteral("Themes"));
    cbThemes->setChecked(true);
    cbThemes->setToolTip(QStringLiteral("Uncheck if On-buttons do not appear"));
    row->addWidget(StaticText1);
    row->addWidget(cbThemes);
    row->addStretch(1);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    EditBtn = new QPushButton(QStringLiteral("Edit"));
    FindBtn = new QPushButton(QStringLiteral("Find"));
    OKBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    HelpBtn = new QPushButton(QStringLiteral("Help"));
    PreviewBtn = new QPushButton(QStringLiteral("Preview"));
    for (QPushButton* b : {EditBtn, FindBtn, PreviewBtn, OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    v->addLayout(buttons);

    // An edited Pu scaling cell changes other rows through the table. TakeGrid must come first:
    // edits in the On and Group columns are still only in the cells, and fillGrid would overwrite
    // them with the old values. After fillGrid, item is gone, since setItem deletes the cell it
    // replaces.
    connect(OutputGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 4)
            return;
        TakeGrid();
        table_.SpreadPuScaling(item->row());
        fillGrid();
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] {
        const QString text = PreviewText();
        if (ShowText)
            ShowText(text);
    });
    SetHelpContext(*this, 207);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ui_.showHelp(207); });
    connect(EditBtn, &QPushButton::clicked, this, [this] {
        TRorazodComp* c = currentComponent();
        if (!c)
            return;
        // Both conditions are needed: a protected component that stands outside a group can still
        // be edited.
        if (c->ParentGroup() && c->IsProtected()) {
            ShowInformation(ui_, QStringLiteral("Can't edit protected sub-component"));
            return;
        }
        if (EditComponent)
            EditComponent(c);
    });
    connect(FindBtn, &QPushButton::clicked, this, [this] {
        if (TRorazodComp* c = currentComponent(); c && ShowObject)
            ShowObject(c);
    });
}

// Null when no row is current (row -1) or the row lies beyond the table; the Edit and Find buttons
// rely on that to do nothing.
TRorazodComp* TOutputForm::currentComponent() const
{
    const int r = OutputGrid->currentRow();
    return r >= 0 && r < table_.Count() ? table_.Rows()[size_t(r)].Cmp : nullptr;
}

void TOutputForm::EditOutput(CircuitDocument& doc)
{
    doc_ = &doc;
    table_.Build(doc.RootList, doc.Header);
    const bool stats = doc.Header.Nenerg != 0;
    // The column count is set before setHeaders and fillGrid because both read it to decide what
    // to fill. With Nenerg 0 the three request columns remain and the tabulation controls are
    // hidden.
    OutputGrid->setColumnCount(stats ? 6 : 3);
    setHeaders(*OutputGrid);
    StaticText1->setVisible(stats);
    PreviewBtn->setVisible(stats);
    cbThemes->setVisible(stats);
    fillGrid();
    // Opened afresh, it comes up over the main window, wholly on its screen.
    if (!isVisible())
        PlaceOnOwnersScreen(*this, parentWidget(), ScreenPlace::Centre);
    show();
    raise();
    activateWindow();
}

void TOutputForm::keyPressEvent(QKeyEvent* e)
{
    // A plain QWidget does not close on Escape by itself. With a modifier held, the key goes on to
    // the base class.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        CancelBtnClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TOutputForm::Forget(const CircuitDocument* doc)
{
    if (doc != doc_)
        return;
    doc_ = nullptr;
    // The rows hold pointers to the circuit's components, so they are dropped along with it; the
    // refill then leaves no row for Edit or Find to use.
    table_.Clear();
    fillGrid();
    hide();
}

void TOutputForm::fillGrid()
{
    // setItem and the other cell changes raise itemChanged. Without this flag the handler would
    // read a half-filled grid back into the table and start another fill from within this one.
    filling_ = true;
    const auto& rows = table_.Rows();
    OutputGrid->setRowCount(int(rows.size()));
    OutputGrid->setVisible(!rows.empty());
    for (int r = 0; r < int(rows.size()); ++r) {
        const TOutputObject& o = rows[size_t(r)];
        const QString texts[3] = {o.Type, o.From, o.To};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Type, From and To describe the request and are read-only; Pu scaling and Group keep
            // the default editable flags.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            OutputGrid->setItem(r, c, item);
        }
        if (OutputGrid->columnCount() == 6) {
            auto* on = new QTableWidgetItem;
            on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            on->setCheckState(o.On ? Qt::Checked : Qt::Unchecked);
            OutputGrid->setItem(r, 3, on);
            OutputGrid->setItem(r, 4, new QTableWidgetItem(o.PuScaling));
            OutputGrid->setItem(r, 5, new QTableWidgetItem(o.Group));
        }
    }
    filling_ = false;
}

void TOutputForm::TakeGrid()
{
    // The narrow grid has no cells for these settings, so the table keeps the values it was built
    // with.
    if (OutputGrid->columnCount() != 6)
        return;
    auto& rows = table_.Rows();
    for (int r = 0; r < int(rows.size()) && r < OutputGrid->rowCount(); ++r) {
        TOutputObject& o = rows[size_t(r)];
        if (auto* on = OutputGrid->item(r, 3))
            o.On = on->checkState() == Qt::Checked;
        if (auto* pu = OutputGrid->item(r, 4))
            o.PuScaling = pu->text();
        if (auto* g = OutputGrid->item(r, 5))
            o.Group = g->text();
    }
}

void TOutputForm::OkBtnClick()
{
    // After Forget there is no document and OK just closes. Otherwise the cells go into the table
    // before the table goes into the header, or the last edits would be missed.
    if (doc_) {
        TakeGrid();
        table_.StoreOutputs(doc_->Header);
        doc_->SetModified(true);
        doc_->Repaint();
    }
    doc_ = nullptr;
    close();
}

// Nothing is undone here: edits have reached table_ at most, and the next EditOutput builds that
// anew.
void TOutputForm::CancelBtnClick() { close(); }

QString TOutputForm::PreviewText()
{
    // Brings the table up to date, not the circuit, so a preview can still be followed by Cancel.
    TakeGrid();
    return table_.StatisticalTabulation();
}

} // namespace rz
