/*
 * Builds the data dialog and carries values between its widgets and the logic object, which makes
 * the decisions. ShowState, showGrids and showPoints copy from the logic to the widgets; ReadState
 * and readPoints copy back. Handlers that need typed text read first, then call the logic, then
 * show the result. Widget rows count from 0 and logic rows from 1, so each crossing adds or
 * subtracts one. Changes made by the program run under an UpdateGuard, and the cell slots return
 * at once while Updating() holds.
 */
#include "dialogs/compdata/gui/CompDataForm.h"
#include "services/gui/HelpContext.h"

#include "dialogs/compdata/gui/CellGrid.h"

#include "model/Components.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace rz {

namespace {

const QColor kInherited(0, 255, 0);
const QColor kInheritedCurrent(255, 0, 255);
// Used for nodes with UserNamed set; an inherited node keeps the inherited colour even if it is
// also user-named.
const QColor kUserNamed(255, 0, 0);
// Marks the cells of an item or node inherited from the group.
constexpr int kInheritedRole = Qt::UserRole + 1;

// Inherited text is lime, and fuchsia on the highlighted (current) row.
void markCurrentRow(QTableWidget* grid, int row, int previous)
{
    // The previous row comes first: when only the column changed, both rows are the same and the
    // highlight colour must be the one that remains.
    for (const auto& [r, colour] : {std::pair{previous, kInherited}, std::pair{row, kInheritedCurrent}}) {
        // The row is -1 when there was or is no current cell, and a previous row may lie past the
        // end after the grid has shrunk.
        if (r < 0 || r >= grid->rowCount())
            continue;
        // Only cells that carry the role are recoloured, so plain and user-named text keeps its
        // own colour.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QTableWidgetItem* it = grid->item(r, c); it && it->data(kInheritedRole).toBool())
                it->setForeground(colour);
    }
}

// Makes a cell that can be selected but not typed into. Without the editable flag no edit trigger
// opens an editor on it, which keeps the first two columns of the data and node grids fixed.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

// Makes an empty grid with one column per header; the show methods set the rows later.
CellGrid* makeGrid(const char* name, const QStringList& headers, QWidget* parent)
{
    auto* g = new CellGrid(0, int(headers.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // CellGrid::edit opens a clicked current cell at once only if DoubleClicked is among the
    // triggers, as it is here.
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The grid heights worked out in showGrids count on these 20 pixels per row.
    g->verticalHeader()->setDefaultSectionSize(20);
    return g;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
    // take Enter away from OK.
    b->setAutoDefault(false);
    return b;
}

// Reduces a Qt key code to what the logic tells apart. Both Enter keys give the same value, and an
// unlisted key becomes Other, which gridKey still passes on to the logic.
GridKey keyOf(int key)
{
    switch (key) {
    case Qt::Key_Tab: return GridKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return GridKey::Enter;
    case Qt::Key_Up: return GridKey::Up;
    case Qt::Key_Down: return GridKey::Down;
    default: return GridKey::Other;
    }
}

} // namespace

// Angles run anticlockwise from the right: 90 is up, 180 left, 270 down. Any other value, 0
// included, gives the right arrow.
QString LabelArrow(int angle)
{
    switch (angle) {
    case 90: return QStringLiteral("\u2191");
    case 180: return QStringLiteral("\u2190");
    case 270: return QStringLiteral("\u2193");
    default: return QStringLiteral("\u2192");
    }
}

// Takes ownership of the logic and builds the widgets once; their values come later from
// ShowState. Both sheets must exist before the build methods run, since these lay out their
// widgets inside them.
TCompDataForm::TCompDataForm(std::unique_ptr<CompDataFormLogic> logic, QWidget* parent)
    : QDialog(parent), logic_(std::move(logic))
{
    setObjectName(QStringLiteral("CompDataForm"));
    setWindowTitle(QStringLiteral("Component"));
    SetHelpContext(*this, 20404);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* top = new QVBoxLayout(this);
    pcComponent = new QTabWidget(this);
    pcComponent->setObjectName(QStringLiteral("pcComponent"));
    AttributeSheet = new QWidget;
    AttributeSheet->setObjectName(QStringLiteral("AttributeSheet"));
    CharacteristicSheet = new QWidget;
    CharacteristicSheet->setObjectName(QStringLiteral("CharacteristicSheet"));
    pcComponent->addTab(AttributeSheet, QStringLiteral("Attributes"));
    pcComponent->addTab(CharacteristicSheet, QStringLiteral("Characteristic"));
    top->addWidget(pcComponent);
    buildAttributes();
    buildCharacteristic();

    auto* buttons = new QHBoxLayout;
    OkBtn = button("OkBtn", QStringLiteral("&OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = button("CancelBtn", QStringLiteral("&Cancel"), this);
    HelpBtn = button("HelpBtn", QStringLiteral("&Help"), this);
    SupBtn = button("SupBtn", QStringLiteral("&Edit definitions"), this);
    buttons->addWidget(SupBtn);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    top->addLayout(buttons);
    // The window follows the size its layout asks for, so it shrinks or grows as rows and widgets
    // are shown or hidden, and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(SupBtn, &QPushButton::clicked, this, [this] { SupBtnClick(); });
    // Connected only after both tabs are in, because adding the first tab already emits this
    // signal. What was typed on the attributes page is read before PageChanging, so that the logic
    // works with current values, and the points are shown last to pick up anything it changed.
    connect(pcComponent, &QTabWidget::currentChanged, this, [this](int index) {
        if (!Updating() && index == pcComponent->indexOf(CharacteristicSheet)) {
            ReadState();
            PageChanging();
            showPoints();
        }
    });
}

TCompDataForm::~TCompDataForm() = default;

// Lays out the first page: the grids on top, then the comment, order, label and flag widgets, then
// the menu and the connections. The connections come last because they need the finished widgets.
void TCompDataForm::buildAttributes()
{
    auto* page = new QVBoxLayout(AttributeSheet);
    auto* gridsRow = new QHBoxLayout;
    auto* grids = new QVBoxLayout;
    DataGrid = makeGrid("DataGrid", {QStringLiteral("DATA"), QStringLiteral("UNIT"), QStringLiteral("VALUE")},
                        AttributeSheet);
    // This policy makes a right click emit customContextMenuRequested, which is handled further
    // down.
    DataGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    DataGrid->setColumnWidth(0, 110);
    DataGrid->setColumnWidth(1, 70);
    DataGrid->setColumnWidth(2, 130);
    DataGrid->setMinimumWidth(330);
    NodeGrid = makeGrid("NodeGrid", {QStringLiteral("NODE"), QStringLiteral("PHASE"), QStringLiteral("NAME")},
                        AttributeSheet);
    NodeGrid->setColumnWidth(0, 110);
    NodeGrid->setColumnWidth(1, 70);
    NodeGrid->setColumnWidth(2, 130);
    NodeGrid->setMinimumWidth(330);
    grids->addWidget(DataGrid);
    grids->addWidget(NodeGrid);
    grids->addStretch();
    gridsRow->addLayout(grids, 1);
    // Nothing is put into side_ here, nor into lower_ below; they keep a place beside the grids
    // and one between the grids and the comment line.
    side_ = new QVBoxLayout;
    gridsRow->addLayout(side_);
    page->addLayout(gridsRow);
    lower_ = new QVBoxLayout;
    page->addLayout(lower_);

    auto* form = new QGridLayout;
    CommentLine = new QLineEdit(AttributeSheet);
    CommentLine->setObjectName(QStringLiteral("CommentLine"));
    CommentLine->setMaxLength(CompDataFormLogic::kCommentLength);
    CommentLine->setToolTip(QStringLiteral("Written out to Zod-file"));
    // The labels are made without a parent; they get the sheet as theirs when form joins the page
    // layout.
    form->addWidget(new QLabel(QStringLiteral("Comment:")), 0, 0);
    form->addWidget(CommentLine, 0, 1, 1, 5);

    OrderEdit = new QLineEdit(AttributeSheet);
    OrderEdit->setObjectName(QStringLiteral("OrderEdit"));
    OrderEdit->setMaximumWidth(60);
    LabelEdit = new QLineEdit(AttributeSheet);
    LabelEdit->setObjectName(QStringLiteral("LabelEdit"));
    LabelEdit->setToolTip(QStringLiteral("Written on screen. Direction by arrow."));
    CapAngleBtn = button("CapAngleBtn", LabelArrow(0), AttributeSheet);
    CapAngleBtn->setToolTip(QStringLiteral("Gives the direction of the label."));
    CapAngleBtn->setFixedWidth(28);
    form->addWidget(new QLabel(QStringLiteral("Order:")), 1, 0);
    form->addWidget(OrderEdit, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Label:")), 1, 2);
    form->addWidget(LabelEdit, 1, 3);
    form->addWidget(CapAngleBtn, 1, 4);

    auto* flags = new QHBoxLayout;
    cbHide = new QCheckBox(QStringLiteral("Hi&de"), AttributeSheet);
    cbHide->setObjectName(QStringLiteral("cbHide"));
    cbHide->setToolTip(QStringLiteral("Not written to Zod-file"));
    eHide = new QLineEdit(AttributeSheet);
    eHide->setObjectName(QStringLiteral("eHide"));
    eHide->setToolTip(QStringLiteral("Specify a name to hide the component via Variables"));
    eHide->setMaximumWidth(90);
    pNumPhases = new QWidget(AttributeSheet);
    pNumPhases->setObjectName(QStringLiteral("pNumPhases"));
    pNumPhases->setToolTip(QStringLiteral("Number of phases. All phases are equal."));
    auto* ph = new QHBoxLayout(pNumPhases);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->addWidget(new QLabel(QStringLiteral("NumPh")));
    udNumPhases = new QSpinBox(pNumPhases);
    udNumPhases->setObjectName(QStringLiteral("udNumPhases"));
    // The spin box clamps to this range, so ReadState never hands back fewer than 1 or more than
    // kMaxPhases.
    udNumPhases->setRange(1, CompDataFormLogic::kMaxPhases);
    ph->addWidget(udNumPhases);
    HighBox = new QCheckBox(QStringLiteral("&$Vintage,1"), AttributeSheet);
    HighBox->setObjectName(QStringLiteral("HighBox"));
    flags->addWidget(cbHide);
    flags->addWidget(eHide);
    flags->addWidget(pNumPhases);
    flags->addWidget(HighBox);
    flags->addStretch();
    form->addLayout(flags, 2, 0, 1, 6);
    page->addLayout(form);

    CopyPasteMenu = new QMenu(this);
    CopyPasteMenu->setObjectName(QStringLiteral("CopyPasteMenu"));
    QAction* copyAll = CopyPasteMenu->addAction(QStringLiteral("Copy all"));
    copyAll->setToolTip(QStringLiteral("Copies all data in \"name=value\" style"));
    QAction* pasteSeq = CopyPasteMenu->addAction(QStringLiteral("Paste sequence"));
    pasteSeq->setToolTip(QStringLiteral("Paste the data in sequence"));
    QAction* pasteName = CopyPasteMenu->addAction(QStringLiteral("Paste by name"));
    pasteName->setToolTip(QStringLiteral("Paste the data given by the \"name\" part"));
    QAction* reset = CopyPasteMenu->addAction(QStringLiteral("Reset"));
    connect(copyAll, &QAction::triggered, this, [this] { DataCopyClick(); });
    connect(pasteSeq, &QAction::triggered, this, [this] { DataPasteSequenceClick(); });
    connect(pasteName, &QAction::triggered, this, [this] { DataPasteByNameClick(); });
    connect(reset, &QAction::triggered, this, [this] { DataResetClick(); });
    // A table reports the position in the coordinates of its viewport, so it is the viewport that
    // maps it to the screen. The logic can refuse the menu.
    connect(DataGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (logic_->DataMenuAllowed())
            CopyPasteMenu->popup(DataGrid->viewport()->mapToGlobal(p));
    });
    // Key presses reach the grid itself but mouse releases go to its viewport, so eventFilter has
    // to watch both. The node grid needs only the keys.
    DataGrid->installEventFilter(this);
    DataGrid->viewport()->installEventFilter(this);
    NodeGrid->installEventFilter(this);

    connect(CapAngleBtn, &QPushButton::clicked, this, [this] { CapAngleBtnClick(); });
    // clicked, unlike toggled, is not emitted by setChecked, so ShowState can set the box without
    // running the handler.
    connect(cbHide, &QCheckBox::clicked, this, [this] { HideClick(); });
    // This slot does not test Updating(): when dataCellChanging or nodeCellChanging sends the
    // current cell back under a guard, the colours must follow that second move too.
    for (QTableWidget* grid : {DataGrid, NodeGrid})
        connect(grid, &QTableWidget::currentCellChanged, this,
                [grid](int row, int, int previous, int) { markCurrentRow(grid, row, previous); });
    connect(DataGrid, &QTableWidget::currentCellChanged, this, &TCompDataForm::dataCellChanging);
    connect(NodeGrid, &QTableWidget::currentCellChanged, this, &TCompDataForm::nodeCellChanging);
    // cellChanged also fires when the program sets items, which is why showGrids fills the grid
    // under a guard.
    connect(NodeGrid, &QTableWidget::cellChanged, this, &TCompDataForm::nodeTextChanged);
}

// Lays out the second page: the points with the buttons that edit them, the external
// characteristic, and the row of transfer buttons.
void TCompDataForm::buildCharacteristic()
{
    auto* page = new QGridLayout(CharacteristicSheet);
    PointsGrp = new QGroupBox(QStringLiteral(" Points "), CharacteristicSheet);
    PointsGrp->setObjectName(QStringLiteral("PointsGrp"));
    auto* pg = new QGridLayout(PointsGrp);
    PointsGrid = makeGrid("PointsGrid", {QStringLiteral("X"), QStringLiteral("Y")}, PointsGrp);
    PointsGrid->setColumnWidth(0, 200);
    PointsGrid->setColumnWidth(1, 200);
    PointsGrid->setMinimumWidth(420);
    PointsGrid->setMinimumHeight(220);
    // The grid spans six rows so that the five buttons and the Move label stack beside it.
    pg->addWidget(PointsGrid, 0, 0, 6, 1);
    UpBtn = button("UpBtn", QStringLiteral("\u25B2"), PointsGrp);
    DownBtn = button("DownBtn", QStringLiteral("\u25BC"), PointsGrp);
    AddBtn = button("AddBtn", QStringLiteral("&Add"), PointsGrp);
    RemoveBtn = button("RemoveBtn", QStringLiteral("&Delete"), PointsGrp);
    SortBtn = button("SortBtn", QStringLiteral("&Sort"), PointsGrp);
    pg->addWidget(UpBtn, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Move")), 1, 1, Qt::AlignCenter);
    pg->addWidget(DownBtn, 2, 1);
    pg->addWidget(AddBtn, 3, 1);
    pg->addWidget(RemoveBtn, 4, 1);
    pg->addWidget(SortBtn, 5, 1);
    page->addWidget(PointsGrp, 0, 0, 1, 4);

    FileGroup = new QGroupBox(QStringLiteral("External characteristic"), CharacteristicSheet);
    FileGroup->setObjectName(QStringLiteral("FileGroup"));
    auto* fg = new QGridLayout(FileGroup);
    IncludeEdit3 = new QLineEdit(FileGroup);
    IncludeEdit3->setObjectName(QStringLiteral("IncludeEdit3"));
    // The name is display only: showPoints writes it from the logic and readPoints does not take
    // it back.
    IncludeEdit3->setReadOnly(true);
    IncludeEdit3->setMaxLength(79);
    cbIncludeNonlin = new QCheckBox(QStringLiteral("I&nclude characteristic"), FileGroup);
    cbIncludeNonlin->setObjectName(QStringLiteral("cbIncludeNonlin"));
    EditNonlin = button("EditNonlin", QStringLiteral("&Edit..."), FileGroup);
    fg->addWidget(new QLabel(QStringLiteral("Data source:")), 0, 0);
    fg->addWidget(IncludeEdit3, 0, 1, 1, 2);
    fg->addWidget(cbIncludeNonlin, 1, 1);
    fg->addWidget(EditNonlin, 1, 2);
    page->addWidget(FileGroup, 1, 0, 1, 4);

    bSavePoints = button("bSavePoints", QStringLiteral("&Export..."), CharacteristicSheet);
    bCopyPoints = button("bCopyPoints", QStringLiteral("&Copy"), CharacteristicSheet);
    bPastePoints = button("bPastePoints", QStringLiteral("&Paste"), CharacteristicSheet);
    bViewPoints = button("bViewPoints", QStringLiteral("&View"), CharacteristicSheet);
    page->addWidget(bSavePoints, 2, 0);
    page->addWidget(bCopyPoints, 2, 1);
    page->addWidget(bPastePoints, 2, 2);
    page->addWidget(bViewPoints, 2, 3);
    cbNlinIndRMS = new QCheckBox(QStringLiteral("Based on Irms/Urms"), CharacteristicSheet);
    cbNlinIndRMS->setObjectName(QStringLiteral("cbNlinIndRMS"));
    page->addWidget(cbNlinIndRMS, 3, 0, 1, 4);

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    connect(SortBtn, &QPushButton::clicked, this, [this] { SortBtnClick(); });
    connect(bCopyPoints, &QPushButton::clicked, this, [this] { CopyPointsClick(); });
    connect(bPastePoints, &QPushButton::clicked, this, [this] { PastePointsClick(); });
    connect(bSavePoints, &QPushButton::clicked, this, [this] { SavePointsClick(); });
    connect(bViewPoints, &QPushButton::clicked, this, [this] { ViewPointsClick(); });
    connect(EditNonlin, &QPushButton::clicked, this, [this] { EditNonlinClick(); });
    connect(cbNlinIndRMS, &QCheckBox::clicked, this, [this] { NlinIndRmsClick(); });
    connect(PointsGrid, &QTableWidget::currentCellChanged, this, &TCompDataForm::pointCellChanging);
}

// Hands the component to the logic's EditComp together with a function that shows the dialog and
// tells whether the user accepted it. With a modal function given, that one runs in place of
// exec() and its result counts as the answer.
bool TCompDataForm::Run(TRorazodComp& copy, const std::function<bool(TCompDataForm&)>& modal)
{
    return logic_->EditComp(copy, [&] {
        ShowState();
        {
            UpdateGuard g(*this);
            // One form can be run several times, so each run starts on the first page rather than
            // where the last one ended.
            pcComponent->setCurrentIndex(0);
        }
        // Comes after ShowState, since the rows and hidden widgets decide the size.
        FitToContents();
        return modal ? modal(*this) : exec() == QDialog::Accepted;
    });
}

void TCompDataForm::FitToContents() { adjustSize(); }

// Rebuilds both grids from the logic's rows. All cells are replaced, so text typed since the last
// ReadState is lost unless the caller has read it first.
void TCompDataForm::showGrids()
{
    UpdateGuard g(*this);
    CompDataFormLogic& l = *logic_;
    DataGrid->setRowCount(int(l.DataRows.size()));
    for (int r = 0; r < int(l.DataRows.size()); ++r) {
        const GridRow& row = l.DataRows[size_t(r)];
        // A row that cannot be selected counts as inherited only if it has an entry in DataIndex;
        // grid row 0 is looked up as row 1.
        const bool inherited = !l.CanSelectDataRow(r + 1) && size_t(r + 1) < l.DataIndex.size();
        QTableWidgetItem* items[3] = {fixedItem(row.c0), fixedItem(row.c1), new QTableWidgetItem(row.c2)};
        for (QTableWidgetItem* it : items) {
            // Besides the colour, the cells get the role that markCurrentRow looks for and lose
            // the editable flag, so the value column is locked as well.
            if (inherited) {
                it->setForeground(kInherited);
                it->setData(kInheritedRole, true);
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            }
        }
        for (int c = 0; c < 3; ++c)
            DataGrid->setItem(r, c, items[c]);
    }
    DataGrid->setVisible(l.DataGridVisible);
    DataGrid->setEnabled(l.DataGridEnabled);
    // A DataRow of 0 or past the end names no row, and the current cell is then left alone. Column
    // 2 is the value.
    if (l.DataRow >= 1 && l.DataRow <= int(l.DataRows.size()))
        DataGrid->setCurrentCell(l.DataRow - 1, 2);

    NodeGrid->setRowCount(int(l.NodeRows.size()));
    for (int r = 0; r < int(l.NodeRows.size()); ++r) {
        const GridRow& row = l.NodeRows[size_t(r)];
        // NodeIndex holds node numbers from 1, with 0 for no node, while GetItem counts from 0: an
        // entry of 3 fetches item 2. A row without a node keeps the plain colour.
        const int n = size_t(r + 1) < l.NodeIndex.size() ? l.NodeIndex[size_t(r + 1)] : 0;
        const TNode* node = l.EditedComp && n > 0 ? l.EditedComp->Nodes.GetItem(n - 1) : nullptr;
        QTableWidgetItem* items[3] = {fixedItem(row.c0), fixedItem(row.c1), new QTableWidgetItem(row.c2)};
        for (QTableWidgetItem* it : items) {
            if (node && node->Inherited != 0) {
                it->setForeground(kInherited);
                it->setData(kInheritedRole, true);
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            } else if (node && node->UserNamed) {
                it->setForeground(kUserNamed);
            }
        }
        for (int c = 0; c < 3; ++c)
            NodeGrid->setItem(r, c, items[c]);
    }
    NodeGrid->setVisible(l.NodeGridVisible);
    NodeGrid->setEnabled(l.NodeGridEnabled);
    if (l.NodeRow >= 1 && l.NodeRow <= int(l.NodeRows.size())) {
        NodeGrid->setCurrentCell(l.NodeRow - 1, 2);
        // nodeCellChanging normally keeps this text but is silent under the guard, so it is stored
        // here; otherwise a refused name would be replaced by the text of some earlier row.
        l.SavedNodeText = l.NodeRows[size_t(l.NodeRow) - 1].c2;
    }
    // The height is 26 pixels plus 20 per row, for at least 1 and at most 12 rows: 5 rows give
    // 126, none gives 46, and 30 give 266 with the rest reached by scrolling. The node grid stops
    // at 8 rows, or 186.
    const int dataRows = std::min(int(l.DataRows.size()), 12);
    DataGrid->setFixedHeight(26 + 20 * std::max(dataRows, 1));
    const int nodeRows = std::min(int(l.NodeRows.size()), 8);
    NodeGrid->setFixedHeight(26 + 20 * std::max(nodeRows, 1));
}

// Rewrites the whole characteristic page from the logic. As with showGrids, the caller has to read
// typed text beforehand if it is to survive.
void TCompDataForm::showPoints()
{
    UpdateGuard g(*this);
    const CharacteristicPage& p = logic_->Characteristic;
    PointsGrp->setTitle(p.Title);
    PointsGrid->setHorizontalHeaderLabels({p.XHeader, p.YHeader});
    PointsGrid->setRowCount(p.PointCount());
    for (int r = 0; r < p.PointCount(); ++r) {
        PointsGrid->setItem(r, 0, new QTableWidgetItem(p.Rows[size_t(r)].first));
        PointsGrid->setItem(r, 1, new QTableWidgetItem(p.Rows[size_t(r)].second));
    }
    // The table stays with no points, empty, on a form that has the page: a
    // hidden one would leave the user nothing to type into and a hole in the
    // page. Where the page is not shown, the table would only widen the form.
    PointsGrid->setVisible(p.GridVisible || logic_->CharacteristicVisible);
    // The page counts rows from 1 but columns from 0, so only the row is shifted; a row of 0
    // selects nothing.
    if (p.CurrentRow >= 1)
        PointsGrid->setCurrentCell(p.CurrentRow - 1, p.CurrentCol);
    cbNlinIndRMS->setVisible(p.RmsVisible);
    cbNlinIndRMS->setChecked(p.RmsChecked);
    IncludeEdit3->setText(p.IncludeName);
    cbIncludeNonlin->setChecked(p.IncludeChecked);
    // Without a string editor among the services EditNonlinClick has nothing to open, so the
    // button is greyed.
    EditNonlin->setEnabled(logic_->Services().Strings != nullptr);
}

// Copies the points and the two check boxes back into the logic. The open editor is committed
// first, because text still being typed is not in its cell yet.
void TCompDataForm::readPoints()
{
    PointsGrid->CommitOpenEditor();
    CharacteristicPage& p = logic_->Characteristic;
    // Bounded by both sides, since the grid may not have been refilled after the logic's points
    // changed in number. A cell without an item leaves the stored text as it was.
    for (int r = 0; r < p.PointCount() && r < PointsGrid->rowCount(); ++r) {
        if (QTableWidgetItem* x = PointsGrid->item(r, 0))
            p.Rows[size_t(r)].first = x->text();
        if (QTableWidgetItem* y = PointsGrid->item(r, 1))
            p.Rows[size_t(r)].second = y->text();
    }
    p.IncludeChecked = cbIncludeNonlin->isChecked();
    p.RmsChecked = cbNlinIndRMS->isChecked();
}

// Writes the logic's state into the widgets of both pages. The guard covers it all, so filling the
// grids is not taken for the user moving or typing.
void TCompDataForm::ShowState()
{
    UpdateGuard g(*this);
    CompDataFormLogic& l = *logic_;
    setWindowTitle(l.Caption);
    showGrids();
    OrderEdit->setText(l.OrderText);
    LabelEdit->setText(l.LabelText);
    CommentLine->setText(l.CommentText);
    HighBox->setChecked(l.HighChecked);
    HighBox->setVisible(l.HighVisible);
    pNumPhases->setVisible(l.PhasesVisible);
    udNumPhases->setValue(l.NumPhases);
    cbHide->setChecked(l.HideChecked);
    eHide->setText(l.HideName);
    // The name for hiding through a variable is offered only while the component is not hidden
    // outright; HideClick keeps the same rule.
    eHide->setVisible(!l.HideChecked);
    CapAngleBtn->setText(LabelArrow(l.LabelAngle));
    pcComponent->setTabVisible(pcComponent->indexOf(CharacteristicSheet), l.CharacteristicVisible);
    showPoints();
    HelpBtn->setEnabled(l.HelpEnabled());
    SupBtn->setEnabled(l.SupEnabled());
    // The arresters have a description of their own beside the general one;
    // the form serves other components next.
    const QString sup = l.EditedComp ? TRorazodComp::BareSupportName(l.EditedComp->SupportName.get()).toUpper()
                                     : QString();
    if (sup == QLatin1String("MOV") || sup == QLatin1String("MOVN") || sup == QLatin1String("MOV_3"))
        SetHelpContext(*this, kArresterHelpContext);
    else if (HelpContextOf(*this) == kArresterHelpContext)
        SetHelpContext(*this, 20404);
}

// The counterpart of ShowState. LabelAngle is missing here because CapAngleBtnClick changes it in
// the logic directly, and of the grids only the value and name columns are read, the others being
// fixed.
void TCompDataForm::ReadState()
{
    DataGrid->CommitOpenEditor();
    // Committing a node name runs nodeTextChanged at once, so a refused name has already been put
    // back when the rows are read below.
    NodeGrid->CommitOpenEditor();
    CompDataFormLogic& l = *logic_;
    for (int r = 0; r < int(l.DataRows.size()) && r < DataGrid->rowCount(); ++r)
        if (QTableWidgetItem* it = DataGrid->item(r, 2))
            l.DataRows[size_t(r)].c2 = it->text();
    for (int r = 0; r < int(l.NodeRows.size()) && r < NodeGrid->rowCount(); ++r)
        if (QTableWidgetItem* it = NodeGrid->item(r, 2))
            l.NodeRows[size_t(r)].c2 = it->text();
    l.OrderText = OrderEdit->text();
    l.LabelText = LabelEdit->text();
    l.CommentText = CommentLine->text();
    l.HighChecked = HighBox->isChecked();
    l.NumPhases = udNumPhases->value();
    l.HideChecked = cbHide->isChecked();
    l.HideName = eHide->text();
    readPoints();
}

// Closes the dialog only if the logic accepts the values. On a refusal the dialog stays open and
// is filled again, so that it shows what the logic now holds.
void TCompDataForm::OkClick()
{
    ReadState();
    if (logic_->OkClick())
        accept();
    else
        ShowState();
}

void TCompDataForm::DataCopyClick()
{
    // Brings in values typed since the last read, an open editor's included, so that the copy
    // matches the screen.
    ReadState();
    QApplication::clipboard()->setText(logic_->DataCopyClick());
}

void TCompDataForm::DataPasteSequenceClick()
{
    // showGrids rewrites every cell afterwards, so values the paste does not touch must be in the
    // logic first or the user's typing would vanish.
    ReadState();
    logic_->DataPasteSequenceClick(QApplication::clipboard()->text());
    showGrids();
}

void TCompDataForm::DataPasteByNameClick()
{
    ReadState();
    logic_->DataPasteByNameClick(QApplication::clipboard()->text());
    showGrids();
}

void TCompDataForm::DataResetClick()
{
    logic_->DataResetClick();
    showGrids();
}

// The angle lives only in the logic, so just the arrow has to be redrawn; no other widget is
// rewritten and nothing needs reading first.
void TCompDataForm::CapAngleBtnClick()
{
    logic_->CapAngleBtnClick();
    CapAngleBtn->setText(LabelArrow(logic_->LabelAngle));
}

void TCompDataForm::HideClick()
{
    logic_->HideClick(cbHide->isChecked());
    eHide->setVisible(!cbHide->isChecked());
}

void TCompDataForm::HelpBtnClick() { logic_->HelpBtnClick(); }

// Everything is read first because ShowState then overwrites all the widgets, not only those that
// depend on the definitions.
void TCompDataForm::SupBtnClick()
{
    ReadState();
    logic_->SupBtnClick();
    ShowState();
}

// The typed points are read before the change because showPoints rebuilds the grid from the
// logic's rows. Delete, the two moves and Sort keep the same order: read, change, show.
void TCompDataForm::AddBtnClick()
{
    readPoints();
    logic_->Characteristic.Add();
    showPoints();
}

void TCompDataForm::RemoveBtnClick()
{
    readPoints();
    logic_->Characteristic.Delete();
    showPoints();
}

void TCompDataForm::UpBtnClick()
{
    readPoints();
    logic_->Characteristic.MoveUp();
    showPoints();
}

void TCompDataForm::DownBtnClick()
{
    readPoints();
    logic_->Characteristic.MoveDown();
    showPoints();
}

void TCompDataForm::SortBtnClick()
{
    readPoints();
    logic_->Characteristic.Sort(logic_->Ui());
    showPoints();
}

void TCompDataForm::CopyPointsClick()
{
    readPoints();
    // With GridVisible off the clipboard keeps its content.
    if (logic_->Characteristic.GridVisible)
        QApplication::clipboard()->setText(logic_->Characteristic.CopyText());
}

void TCompDataForm::PastePointsClick()
{
    logic_->Characteristic.Paste(QApplication::clipboard()->text());
    showPoints();
}

void TCompDataForm::SavePointsClick()
{
    readPoints();
    logic_->Characteristic.ExportClick(logic_->Ui(), logic_->Services().UspFileDir);
}

void TCompDataForm::ViewPointsClick()
{
    readPoints();
    // Does nothing unless there is both a chart window and a component being edited.
    if (ChartWindow* chart = logic_->Services().Chart; chart && logic_->EditedComp)
        logic_->Characteristic.View(*logic_->EditedComp, *chart);
}

void TCompDataForm::EditNonlinClick()
{
    readPoints();
    // The editor can be null, as can the component; the page is shown again either way, which is
    // harmless because readPoints has stored its text.
    if (StringEditor* ed = logic_->Services().Strings; ed && logic_->EditedComp)
        logic_->Characteristic.EditNonlin(*logic_->EditedComp, *ed);
    showPoints();
}

void TCompDataForm::NlinIndRmsClick()
{
    // The box has already changed when clicked arrives, so this puts the new state into RmsChecked
    // before RmsClick runs; that field cannot serve there as the old state.
    readPoints();
    logic_->Characteristic.RmsClick(cbNlinIndRMS->isChecked());
    showPoints();
}

// Follows the current cell of the data grid and turns back from rows the logic will not select.
// Grid row 4 is asked for as row 5; if refused, the cell returns to where it was and DataRow keeps
// its value.
void TCompDataForm::dataCellChanging(int row, int, int prevRow, int prevCol)
{
    if (Updating() || row < 0)
        return;
    if (!logic_->CanSelectDataRow(row + 1)) {
        // Without the guard, moving back would enter this slot again.
        UpdateGuard g(*this);
        DataGrid->setCurrentCell(prevRow, prevCol);
        return;
    }
    logic_->DataRow = row + 1;
}

// Works as dataCellChanging does and also keeps the name of the row being entered, so that
// nodeTextChanged has something to restore.
void TCompDataForm::nodeCellChanging(int row, int, int prevRow, int prevCol)
{
    if (Updating() || row < 0)
        return;
    if (!logic_->CanSelectNodeRow(row + 1)) {
        UpdateGuard g(*this);
        NodeGrid->setCurrentCell(prevRow, prevCol);
        return;
    }
    logic_->NodeRow = row + 1;
    if (QTableWidgetItem* it = NodeGrid->item(row, 2))
        logic_->SavedNodeText = it->text();
}

// Checks a changed node name with the logic as soon as it reaches its cell. A refused name gives a
// beep and the last good text returns.
void TCompDataForm::nodeTextChanged(int row, int col)
{
    if (Updating() || col != 2)
        return;
    QTableWidgetItem* it = NodeGrid->item(row, col);
    if (!it)
        return;
    if (!logic_->NodeTextAccepted(row + 1, it->text())) {
        QApplication::beep();
        // setText emits cellChanged again; the guard stops the restored text from being checked in
        // turn.
        UpdateGuard g(*this);
        it->setText(logic_->SavedNodeText);
        return;
    }
    // The accepted name becomes the one to fall back on, so a later refusal in the same row
    // returns to it and not to the name found on entry.
    logic_->SavedNodeText = it->text();
}

// Lets the characteristic page decide on each move within the points. The points are read first so
// that it judges the text just typed. On a refusal the grid goes to the cell the page names as
// current, which need not be the one the user came from.
void TCompDataForm::pointCellChanging(int row, int col, int, int)
{
    if (Updating() || row < 0 || !logic_->EditedComp)
        return;
    readPoints();
    CharacteristicPage& p = logic_->Characteristic;
    if (!p.SelectCell(*logic_->EditedComp, logic_->Ui(), row + 1, col)) {
        UpdateGuard g(*this);
        PointsGrid->setCurrentCell(p.CurrentRow - 1, p.CurrentCol);
    }
}

// Passes a key pressed in a grid to the logic and moves the current cell if the logic answers with
// another row. eaten tells eventFilter whether the grid may still see the key.
void TCompDataForm::gridKey(QTableWidget* grid, bool nodeGrid, QKeyEvent* k, bool& eaten)
{
    eaten = false;
    const Qt::KeyboardModifiers m = k->modifiers();
    // Ctrl+F1 is for the data grid only and is handled before the read, since it needs just the
    // position of the cell.
    if (!nodeGrid && k->key() == Qt::Key_F1 && (m & Qt::ControlModifier)) {
        logic_->GridRangeKey(grid->currentRow() + 1, grid->currentColumn());
        eaten = true;
        return;
    }
    // GridKeyDown works on the logic's rows, so the text of the open editor has to be there before
    // the key is judged.
    ReadState();
    const GridKey key = keyOf(k->key());
    bool replaced = false;
    // Taken before the call, so that the comparison below still holds if the logic changes its row
    // while handling the key.
    const int before = nodeGrid ? logic_->NodeRow : logic_->DataRow;
    const int row = logic_->GridKeyDown(nodeGrid, key, m & Qt::ShiftModifier, m & Qt::ControlModifier,
                                        m & Qt::AltModifier, replaced);
    // Tab and the other keys always go on to the grid, as does a moving key that leaves the row
    // unchanged, such as one pressed where no further row is offered.
    if ((key == GridKey::Enter || key == GridKey::Up || key == GridKey::Down) && row != before) {
        // The column is kept; with no current cell it is -1 and the value column is used instead.
        grid->setCurrentCell(row - 1, grid->currentColumn() < 0 ? 2 : grid->currentColumn());
        eaten = true;
    }
}

// Puts the focus in the first grid that can take it, the data grid before the node grid. A hidden,
// disabled or empty grid is passed over, and if neither fits, the focus stays where Qt put it.
void TCompDataForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    for (QTableWidget* grid : {static_cast<QTableWidget*>(DataGrid), static_cast<QTableWidget*>(NodeGrid)})
        if (grid && grid->isVisibleTo(this) && grid->isEnabled() && grid->rowCount() > 0) {
            grid->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Sees the grids' events before they do. A mouse release in the data grid is only reported to the
// logic and then runs its normal course; a key press is stopped here if gridKey has dealt with it,
// as the grid would otherwise move a second time.
bool TCompDataForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == DataGrid->viewport() && e->type() == QEvent::MouseButtonRelease)
        logic_->DataGridMouseUp();
    if (e->type() == QEvent::KeyPress && (watched == DataGrid || watched == NodeGrid)) {
        bool eaten = false;
        gridKey(static_cast<QTableWidget*>(watched), watched == NodeGrid, static_cast<QKeyEvent*>(e), eaten);
        if (eaten)
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace rz
