/*
 * Shows and edits the definition of a component: its kind, flags, data rows, node rows and page
 * titles. The widgets hold no state of their own that counts: each handler passes the user's
 * action to logic_, and ShowState then writes the logic's state back into the widgets, with
 * filling_ set so that this does not look like new input. afterAction adds the jump to a faulty
 * cell and closes the dialog once the logic reports OK. The entry functions at the end open the
 * data first, then call RunEditor, which brackets the dialog with StartEditor and FinishEditor.
 * Grid rows count from 0 in Qt and from 1 in the logic; columns count from 0 in both.
 */
#include "dialogs/library/gui/SupFileForm.h"
#include "services/gui/HelpContext.h"

#include "model/Components.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rz {

namespace {

// The small picture of the icon axes beside "Pos.x/y:".
QPixmap axesPicture()
{
    QPixmap p(48, 40);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.drawLine(6, 8, 42, 8);
    g.drawLine(42, 8, 38, 5);
    g.drawLine(42, 8, 38, 11);
    // The y axis points down, as in borderPicture, where the position with y = 20 lies on the
    // lower edge.
    g.drawLine(8, 6, 8, 36);
    g.drawLine(8, 36, 5, 32);
    g.drawLine(8, 36, 11, 32);
    g.drawText(30, 22, QStringLiteral("x"));
    g.drawText(13, 34, QStringLiteral("y"));
    return p;
}

// The icon square with its twelve numbered border positions.
QPixmap borderPicture()
{
    QPixmap p(112, 112);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(Qt::black);
    const int c = 56, s = 2;  // centre, pixels per icon unit
    g.drawRect(c - 20 * s, c - 20 * s, 40 * s, 40 * s);
    QFont f = g.font();
    f.setPixelSize(9);
    g.setFont(f);
    // Offsets from the centre in icon units, counter-clockwise from the upper left edge. The order
    // matters: entry i is drawn with the number i + 1, and GridKeyDown passes the same numbers 1
    // to 12 for Alt+F1 to Alt+F12.
    const int pos[12][2] = {{-20, -10}, {-20, 0}, {-20, 10}, {-10, 20}, {0, 20},  {10, 20},
                            {20, 10},   {20, 0},  {20, -10}, {10, -20}, {0, -20}, {-10, -20}};
    for (int i = 0; i < 12; ++i) {
        const int x = c + pos[i][0] * s, y = c + pos[i][1] * s;
        g.fillRect(x - 1, y - 1, 3, 3, Qt::black);
        // A number is pushed 9 pixels outwards from the edge its dot lies on. Position 1 at (-20,
        // -10) has its dot at x = 56 - 40 = 16, y = 56 - 20 = 36; dx is -3 and dy is 0, so its
        // text is centred at about (7, 36), left of the square.
        const int dx = pos[i][0] <= -20 ? -3 : pos[i][0] >= 20 ? 3 : 0;
        const int dy = pos[i][1] <= -20 ? -3 : pos[i][1] >= 20 ? 3 : 0;
        const QRect box(x + dx * 3 - 8, y + dy * 3 - 6, 16, 12);
        g.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
    return p;
}

QTableWidget* makeGrid(QWidget* parent, const char* name)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    // One connected block at a time, which is why popCopyCellsClick can work with the first
    // selected range alone.
    g->setSelectionMode(QAbstractItemView::ContiguousSelection);
    return g;
}

} // namespace

TSupFileForm::TSupFileForm(QWidget* owner, UiServices& ui, SupFileEditors editors, SupFileFolders folders)
    : QDialog(owner), logic_(ui, std::move(editors), std::move(folders))
{
    // Needs logic_ to be complete, since the kind list is filled from logic_.KindNames.
    build();
}

void TSupFileForm::build()
{
    setObjectName(QStringLiteral("SupFileForm"));
    setWindowTitle(QStringLiteral("Support parameters"));
    SetHelpContext(*this, 206);
    auto* top = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    auto* group = new QGroupBox(QStringLiteral(" Standard data "), this);
    auto* gl = new QGridLayout(group);
    gl->addWidget(new QLabel(QStringLiteral("Type: "), group), 0, 0);
    cbKind = new QComboBox(group);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->setEditable(true);
    // Typed text is never added as an item, so an index in the list stays an index into
    // logic_.KindNames.
    cbKind->setInsertPolicy(QComboBox::NoInsert);
    cbKind->addItems(logic_.KindNames);
    gl->addWidget(cbKind, 0, 1, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Num. data:"), group), 1, 0);
    cbNumData = new QSpinBox(group);
    cbNumData->setObjectName(QStringLiteral("cbNumData"));
    cbNumData->setRange(0, 65536);
    // The value is reported when typing is finished and not at each digit. Otherwise typing 120
    // would set the number of rows to 1, then 12, then 120, and the handler would resize the table
    // at each step.
    cbNumData->setKeyboardTracking(false);
    gl->addWidget(cbNumData, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("Num. nodes:"), group), 1, 2);
    cbNumNode = new QSpinBox(group);
    cbNumNode->setObjectName(QStringLiteral("cbNumNode"));
    cbNumNode->setRange(0, 65536);
    cbNumNode->setKeyboardTracking(false);
    gl->addWidget(cbNumNode, 1, 3);
    cbHighPrEnable = new QCheckBox(QStringLiteral("High precision"), group);
    cbOutputEnable = new QCheckBox(QStringLiteral("Output enable"), group);
    cbNonlin = new QCheckBox(QStringLiteral("Nonlinear"), group);
    cbMultiPhase = new QCheckBox(QStringLiteral("Multi-phase enable"), group);
    cbHighPrEnable->setObjectName(QStringLiteral("cbHighPrEnable"));
    cbOutputEnable->setObjectName(QStringLiteral("cbOutputEnable"));
    cbNonlin->setObjectName(QStringLiteral("cbNonlin"));
    cbMultiPhase->setObjectName(QStringLiteral("cbMultiPhase"));
    gl->addWidget(cbHighPrEnable, 2, 0, 1, 2);
    gl->addWidget(cbOutputEnable, 2, 2, 1, 2);
    gl->addWidget(cbNonlin, 3, 0, 1, 2);
    gl->addWidget(cbMultiPhase, 3, 2, 1, 2);
    head->addWidget(group, 1);

    auto* iconGroup = new QGroupBox(QStringLiteral("Icon type"), this);
    auto* il = new QVBoxLayout(iconGroup);
    rbBitmap = new QRadioButton(QStringLiteral("Bitmap"), iconGroup);
    rbVector = new QRadioButton(QStringLiteral("Vector"), iconGroup);
    rbBitmap->setObjectName(QStringLiteral("rbBitmap"));
    rbVector->setObjectName(QStringLiteral("rbVector"));
    il->addWidget(rbBitmap);
    il->addWidget(rbVector);
    auto* speed = new QHBoxLayout;
    auto speedButton = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        speed->addWidget(b);
        return b;
    };
    HelpEditBtn = speedButton("HelpEditBtn", QStringLiteral("?"), QStringLiteral("Help Editor"));
    IconBtn = speedButton("IconBtn", QStringLiteral("Icon"), QStringLiteral("Icon Editor"));
    BitmapBtn = speedButton("BitmapBtn", QStringLiteral("Pict"), QStringLiteral("Add bitmap"));
    il->addLayout(speed);
    head->addWidget(iconGroup);
    top->addLayout(head);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto* dataSheet = new QWidget(Pages);
    dataSheet->setObjectName(QStringLiteral("DataSheet"));
    auto* dl = new QVBoxLayout(dataSheet);
    DataGrid = makeGrid(dataSheet, "DataGrid");
    dl->addWidget(DataGrid);
    Pages->addTab(dataSheet, QStringLiteral("Data"));

    auto* nodeSheet = new QWidget(Pages);
    nodeSheet->setObjectName(QStringLiteral("NodeSheet"));
    auto* nl = new QHBoxLayout(nodeSheet);
    NodeGrid = makeGrid(nodeSheet, "NodeGrid");
    nl->addWidget(NodeGrid, 1);
    auto* pics = new QVBoxLayout;
    pics->addWidget(new QLabel(QStringLiteral("Pos.x/y:"), nodeSheet));
    auto* axes = new QLabel(nodeSheet);
    axes->setPixmap(axesPicture());
    pics->addWidget(axes);
    pics->addWidget(new QLabel(QStringLiteral("Alt+F1..F12"), nodeSheet));
    auto* border = new QLabel(nodeSheet);
    border->setPixmap(borderPicture());
    pics->addWidget(border);
    pics->addStretch();
    nl->addLayout(pics);
    Pages->addTab(nodeSheet, QStringLiteral("Nodes"));

    auto* pageSheet = new QWidget(Pages);
    pageSheet->setObjectName(QStringLiteral("PageSheet"));
    auto* pl = new QGridLayout(pageSheet);
    pl->addWidget(new QLabel(QStringLiteral("#Pages:"), pageSheet), 0, 0);
    udNumPages = new QSpinBox(pageSheet);
    udNumPages->setObjectName(QStringLiteral("udNumPages"));
    udNumPages->setRange(0, 4);
    pl->addWidget(udNumPages, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Data page texts:"), pageSheet), 1, 0);
    sgPageTexts = makeGrid(pageSheet, "sgPageTexts");
    sgPageTexts->setColumnCount(1);
    sgPageTexts->horizontalHeader()->setVisible(false);
    sgPageTexts->horizontalHeader()->setStretchLastSection(true);
    pl->addWidget(sgPageTexts, 2, 0, 1, 2);
    PageTabs = new QTabBar(pageSheet);
    PageTabs->setObjectName(QStringLiteral("PageTabs"));
    pl->addWidget(PageTabs, 3, 0, 1, 2);
    auto* memo = new QPlainTextEdit(pageSheet);
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral(
        "Data input can be split up in multiple pages.\nProvide the title of each page here. 0-4 pages.\n"
        "Give the Page number to each data on the Data tab.\n"
        "Page=0: Standard value. If data titles are empty or all data has Page<=0. \nSingle page input.\n"
        "Page>0: Data available to separate pages.\n"
        "Page<0: Data excluded from the data grids and managed separately."));
    pl->addWidget(memo, 0, 2, 4, 1);
    Pages->addTab(pageSheet, QStringLiteral("Data pages"));
    Pages->setTabVisible(2, false);
    top->addWidget(Pages, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Without this, Return pressed in an input field of the dialog could trigger one of these
        // buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    DoneButton = button("DoneButton", QStringLiteral("&Done"));
    SaveButton = button("SaveButton", QStringLiteral("&Save"));
    HelpButton = button("HelpButton", QStringLiteral("&Help"));
    SaveAsButton = button("SaveAsButton", QStringLiteral("Save &As"));
    top->addLayout(buttons);

    dataMenu_ = new QMenu(this);
    popEditMode = dataMenu_->addAction(QStringLiteral("Edit mode"));
    popEditMode->setObjectName(QStringLiteral("popEditMode"));
    popEditMode->setCheckable(true);
    popEditMode->setChecked(true);
    QAction* ins = dataMenu_->addAction(QStringLiteral("Insert row"));
    QAction* del = dataMenu_->addAction(QStringLiteral("Delete row"));
    QAction* copy = dataMenu_->addAction(QStringLiteral("Copy cell(s)"));
    QAction* paste = dataMenu_->addAction(QStringLiteral("Paste cell(s)"));
    DataGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DataGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { dataMenu_->popup(DataGrid->viewport()->mapToGlobal(p)); });
    // The switch acts on the data grid alone; the node grid keeps its edit triggers. It is
    // connected after setChecked above, so the handler first runs when the user toggles the entry.
    connect(popEditMode, &QAction::toggled, this, [this](bool on) {
        logic_.EditMode = on;
        DataGrid->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    });
    connect(ins, &QAction::triggered, this, [this] {
        // The logic gets the current row counted from 1; with no current row, Qt's -1 becomes 0.
        logic_.InsertRow(DataGrid->currentRow() + 1);
        ShowState();
    });
    connect(del, &QAction::triggered, this, [this] {
        logic_.DeleteRow(DataGrid->currentRow() + 1);
        ShowState();
    });
    connect(copy, &QAction::triggered, this, &TSupFileForm::popCopyCellsClick);
    connect(paste, &QAction::triggered, this, &TSupFileForm::popPasteCellsClick);

    connect(DoneButton, &QPushButton::clicked, this, &TSupFileForm::DoneButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TSupFileForm::SaveButtonClick);
    connect(SaveAsButton, &QPushButton::clicked, this, &TSupFileForm::SaveAsButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, [this] {
        const int page = Pages->currentIndex();
        // The logic is told which tab is on show just before it handles the help request, because
        // switching tabs does not inform it.
        logic_.ActivePage = page == 0 ? SupPage::Data : page == 1 ? SupPage::Nodes : SupPage::Pages;
        logic_.HelpButtonClick();
    });
    connect(HelpEditBtn, &QToolButton::clicked, this, &TSupFileForm::HelpEditBtnClick);
    connect(IconBtn, &QToolButton::clicked, this, &TSupFileForm::IconBtnClick);
    connect(BitmapBtn, &QToolButton::clicked, this, &TSupFileForm::BitmapBtnClick);
    connect(rbVector, &QRadioButton::clicked, this, [this] { rgIconTypeClick(true); });
    connect(rbBitmap, &QRadioButton::clicked, this, [this] { rgIconTypeClick(false); });
    // activated comes only from a choice by the user, not from setCurrentIndex, so refilling the
    // form does not start a change of kind.
    connect(cbKind, &QComboBox::activated, this, [this](int index) {
        if (filling_)
            return;
        logic_.KindChange(index);
        afterAction();
    });
    connect(cbKind->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field merely loses the focus. Text that is still the
        // name of the current kind is therefore no change; for an index outside the list value()
        // gives an empty string to compare with.
        if (filling_ || cbKind->lineEdit()->text() == logic_.KindNames.value(logic_.KindIndex))
            return;
        logic_.KindTextChange(cbKind->lineEdit()->text());
        afterAction();
    });
    connect(cbHighPrEnable, &QCheckBox::clicked, this, [this](bool on) {
        logic_.HighPrecisionClick(on);
        afterAction();
    });
    // The member pointer says which flag of the logic a box stands for, so one handler serves
    // three boxes. clicked is not sent by setChecked, so ShowState can set the boxes without
    // getting here, and no test of filling_ is needed.
    auto flag = [this](QCheckBox* box, bool SupFileFormLogic::* field) {
        connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
            logic_.FlagClick(logic_.*field, on);
            afterAction();
        });
    };
    flag(cbOutputEnable, &SupFileFormLogic::OutputEnable);
    flag(cbNonlin, &SupFileFormLogic::Nonlinear);
    flag(cbMultiPhase, &SupFileFormLogic::MultiPhase);
    connect(cbNumData, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_)
            return;
        logic_.NumDataChanged(QString::number(v));
        afterAction();
    });
    connect(cbNumNode, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_)
            return;
        logic_.NumNodeChanged(QString::number(v));
        afterAction();
    });
    connect(udNumPages, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_)
            return;
        logic_.SetPageCount(v);
        afterAction();
    });
    connect(sgPageTexts, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (filling_ || row < 0 || row >= logic_.PageTexts.size())
            return;
        // The title must be stored before SetPageCount runs, which is called here with the
        // unchanged number of titles. The grid already shows the new text, so only the tab of this
        // row is renamed and the form is not refilled.
        logic_.PageTexts[row] = sgPageTexts->item(row, 0) ? sgPageTexts->item(row, 0)->text() : QString();
        logic_.SetPageCount(int(logic_.PageTexts.size()));
        PageTabs->setTabText(row, logic_.PageTexts[row]);
    });
    connect(DataGrid, &QTableWidget::cellChanged, this, &TSupFileForm::DataItemChanged);
    connect(NodeGrid, &QTableWidget::cellChanged, this, &TSupFileForm::NodeItemChanged);
    // A grid on a tab that was not on show may not have had its final width yet, so the columns
    // are laid out again at each change of tab.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { layoutDataColumns(); });
    DataGrid->installEventFilter(this);
    NodeGrid->installEventFilter(this);
    // With a fixed size the columns need a new layout only on showing, on a change of tab and
    // after a refill, and no resize handler is required.
    setFixedSize(640, 480);
}

// Gives the grid its headers and size and writes each cell's text. `cell` is asked with the row
// counted from 1 and the column from 0, so the top left cell is cell(1, 0). Existing items are
// reused and only missing ones are created; the grid owns them. setText makes the grid send
// cellChanged, so the caller has to block the grid's signals, as ShowState does.
void TSupFileForm::fillGrid(QTableWidget* grid, const QStringList& headers, int rows,
                            const std::function<QString(int, int)>& cell)
{
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < int(headers.size()); ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(cell(r + 1, c));
        }
}

void TSupFileForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Done after the base class has handled the event, as the grids have no dependable width
    // before the dialog is shown; the layout made by ShowState ahead of that is replaced here.
    layoutDataColumns();
}

void TSupFileForm::layoutDataColumns()
{
    // The grid's width less its frames and a scroll bar, one pixel per column.
    const int width = DataGrid->width() - 2 * DataGrid->frameWidth() -
                      DataGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int cols = DataGrid->columnCount();
    // The columns share the width in 59 parts: three of 9, four of 6 and two of 4. The remainder
    // of the division goes to the last two, so no pixels are lost. With width 600 and 9 columns,
    // usable is 593, part 10 and rest 3; d0w is 41 and d1w 42, and 270 + 240 + 83 gives 593 again.
    const int usable = width - cols + 2;
    const int part = usable / 59;
    const int rest = usable - 59 * part;
    const int d0w = 4 * part + rest / 2;
    const int d1w = 4 * part + rest - rest / 2;
    const int widths[9] = {9 * part, 9 * part, 9 * part, 6 * part, 6 * part, 6 * part, 6 * part, d0w, d1w};
    for (int c = 0; c < cols && c < 9; ++c)
        DataGrid->setColumnWidth(c, c == 7 && cols == 8 ? d0w + d1w + 1 : widths[c]);
    const int ncols = NodeGrid->columnCount();
    if (ncols > 0) {
        const int nw = NodeGrid->width() - 2 * NodeGrid->frameWidth() -
                       NodeGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int each = nw / ncols;
        // The node columns are equally wide and the first one also takes the remainder: 500 pixels
        // over 6 columns give 83 each and 500 - 415 = 85 for the first.
        for (int c = 0; c < ncols; ++c)
            NodeGrid->setColumnWidth(c, c == 0 ? nw - each * (ncols - 1) : each);
    }
}

// Writes the whole state of logic_ into the widgets. It can be called after any action, as it
// takes nothing from the widgets. Handlers that can be reached by a refill test filling_, so it
// must be set before the first widget is touched and reset only at the end.
void TSupFileForm::ShowState()
{
    filling_ = true;
    const SupFileFormLogic& L = logic_;
    setWindowTitle(L.Caption.isEmpty() ? QStringLiteral("Support parameters") : L.Caption);
    {
        // The blockers silence these widgets themselves. The line edit inside cbKind is a separate
        // object whose signals still come through, which is one reason for filling_ besides them.
        const QSignalBlocker b1(cbKind), b2(cbNumData), b3(cbNumNode), b4(udNumPages), b5(DataGrid), b6(NodeGrid),
            b7(sgPageTexts);
        cbKind->setCurrentIndex(L.KindIndex);
        cbKind->setEnabled(L.KindEnabled);
        cbNumData->setValue(int(L.DataRows.size()));
        cbNumNode->setValue(int(L.NodeRows.size()));
        cbNumData->setEnabled(L.CountsEnabled);
        cbNumNode->setEnabled(L.CountsEnabled);
        cbHighPrEnable->setChecked(L.HighPrecision);
        cbOutputEnable->setChecked(L.OutputEnable);
        cbNonlin->setChecked(L.Nonlinear);
        cbMultiPhase->setChecked(L.MultiPhase);
        for (QCheckBox* b : {cbHighPrEnable, cbOutputEnable, cbNonlin, cbMultiPhase})
            b->setEnabled(L.FlagsEnabled);
        rbVector->setChecked(L.VectorIcon);
        rbBitmap->setChecked(!L.VectorIcon);
        fillGrid(DataGrid, L.DataHeaders(), int(L.DataRows.size()),
                 [&L](int r, int c) { return L.DataCell(r, c); });
        DataGrid->setVisible(L.DataGridVisible());
        fillGrid(NodeGrid, L.NodeHeaders(), int(L.NodeRows.size()),
                 [&L](int r, int c) { return L.NodeCell(r, c); });
        NodeGrid->setVisible(L.NodeGridVisible());
        udNumPages->setValue(int(L.PageTexts.size()));
        sgPageTexts->setRowCount(int(L.PageTexts.size()));
        for (int r = 0; r < int(L.PageTexts.size()); ++r)
            sgPageTexts->setItem(r, 0, new QTableWidgetItem(L.PageTexts[r]));
        sgPageTexts->setVisible(!L.PageTexts.isEmpty());
        // The tabs are brought to the number of titles from the end, one loop shrinking and the
        // other growing, so at most one of them does anything. The loop after them names all tabs;
        // an empty title is shown as Page0, Page1 and so on, counted from 0.
        while (PageTabs->count() > int(L.PageTexts.size()))
            PageTabs->removeTab(PageTabs->count() - 1);
        while (PageTabs->count() < int(L.PageTexts.size()))
            PageTabs->addTab(QStringLiteral("Page%1").arg(PageTabs->count()));
        for (int r = 0; r < int(L.PageTexts.size()); ++r)
            PageTabs->setTabText(r, L.PageTexts[r].isEmpty() ? QStringLiteral("Page%1").arg(r) : L.PageTexts[r]);
        PageTabs->setVisible(!L.PageTexts.isEmpty());
    }
    layoutDataColumns();
    DoneButton->setText(L.DoneCaption);
    SaveButton->setText(L.SaveCaption);
    SaveAsButton->setText(L.SaveAsCaption);
    filling_ = false;
}

// Takes the user to the cell the logic has marked as faulty. FocusRow counts from 1, so anything
// below 1 means that there is none. ActivePage chooses between the two grids, with the data grid
// for every value but Nodes.
void TSupFileForm::showFaultCell()
{
    if (logic_.FocusRow < 1)
        return;
    QTableWidget* grid = logic_.ActivePage == SupPage::Nodes ? NodeGrid : DataGrid;
    // The tab comes first, because a grid on a hidden tab cannot take the focus.
    Pages->setCurrentIndex(logic_.ActivePage == SupPage::Nodes ? 1 : 0);
    grid->setCurrentCell(logic_.FocusRow - 1, logic_.FocusCol);
    grid->setFocus();
    // The mark is used up; otherwise each later action would throw the user back to this cell.
    logic_.FocusRow = logic_.FocusCol = -1;
}

// The common end of the handlers that may change much of the form or finish the dialog. The grids
// are refilled first, so that the marked row exists when showFaultCell goes to it. Only OK closes
// the dialog here; done is called directly and so does not pass through the CloseQuery in reject.
void TSupFileForm::afterAction()
{
    ShowState();
    showFaultCell();
    if (logic_.Closed == SupCloseResult::OK)
        QDialog::done(QDialog::Accepted);
}

// Runs one editing session and returns true when it ended with OK. `modal`, when given, takes the
// place of exec and gets the form already filled.
bool TSupFileForm::RunEditor(const Modal& modal)
{
    logic_.StartEditor();
    ShowState();
    if (modal)
        modal(*this);
    else
        exec();
    // Closed decides the outcome; the dialog's own result counts only when the logic has not set
    // it. It has to be settled before FinishEditor and the return value, which come after the
    // dialog has ended either way.
    if (logic_.Closed == SupCloseResult::Open)
        logic_.Closed = result() == QDialog::Accepted ? SupCloseResult::OK : SupCloseResult::Cancel;
    logic_.FinishEditor();
    return logic_.Closed == SupCloseResult::OK;
}

void TSupFileForm::DataItemChanged(int row, int col)
{
    if (filling_)
        return;
    QTableWidgetItem* item = DataGrid->item(row, col);
    // The logic is given the typed text, with an empty string for a cell without an item. Only the
    // caption of the Done button is renewed, so the grid is not refilled while the user works in
    // it.
    logic_.DataCellEdited(row + 1, col, item ? item->text() : QString());
    DoneButton->setText(logic_.DoneCaption);
}

void TSupFileForm::NodeItemChanged(int row, int col)
{
    if (filling_)
        return;
    QTableWidgetItem* item = NodeGrid->item(row, col);
    logic_.NodeCellEdited(row + 1, col, item ? item->text() : QString());
}

void TSupFileForm::popCopyCellsClick()
{
    const QList<QTableWidgetSelectionRange> ranges = DataGrid->selectedRanges();
    QString text;
    if (!ranges.isEmpty()) {
        const QTableWidgetSelectionRange& r = ranges.first();
        // The bounds are inclusive and only the rows are shifted: Qt rows 0 to 2 become 1 to 3.
        // Without a selection the current cell is copied as a block of one cell.
        text = logic_.CopyCells(r.topRow() + 1, r.leftColumn(), r.bottomRow() + 1, r.rightColumn());
    } else if (DataGrid->currentRow() >= 0) {
        const int row = DataGrid->currentRow() + 1, col = DataGrid->currentColumn();
        text = logic_.CopyCells(row, col, row, col);
    }
    QApplication::clipboard()->setText(text);
}

void TSupFileForm::popPasteCellsClick()
{
    if (DataGrid->currentRow() < 0)
        return;
    // The current cell is where the pasted block begins. The grid is refilled afterwards because
    // the logic's rows, not the items, receive the text.
    logic_.PasteCells(DataGrid->currentRow() + 1, DataGrid->currentColumn(), QApplication::clipboard()->text());
    ShowState();
}

void TSupFileForm::DoneButtonClick()
{
    logic_.DoneButtonClick();
    // The code passed here does not decide the outcome: RunEditor looks at it only while Closed is
    // still Open. Calling done of the base class also avoids the CloseQuery in reject.
    QDialog::done(QDialog::Rejected);
}

void TSupFileForm::SaveButtonClick()
{
    logic_.SaveButtonClick();
    afterAction();
}

void TSupFileForm::SaveAsButtonClick()
{
    logic_.ThirdButtonClick();
    afterAction();
}

void TSupFileForm::HelpEditBtnClick()
{
    logic_.HelpEditBtnClick();
    afterAction();
}

void TSupFileForm::IconBtnClick()
{
    logic_.IconBtnClick();
    afterAction();
}

void TSupFileForm::BitmapBtnClick() { logic_.BitmapBtnClick(); }

void TSupFileForm::rgIconTypeClick(bool vector)
{
    logic_.IconTypeClick(vector);
    afterAction();
}

// Handles a key pressed in one of the grids and returns true when it is used up. With false the
// key goes on to the grid's own handling, as Tab always does.
bool TSupFileForm::GridKeyDown(QTableWidget* grid, int key, Qt::KeyboardModifiers mods)
{
    const int dataRows = grid->rowCount();
    // Only Shift, Ctrl and Alt count, so Enter on the numeric keypad, which carries a keypad
    // modifier, is still a plain key.
    const bool plain = (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (key == Qt::Key_Tab)
        return false;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
        const SupNavKey k = key == Qt::Key_Up ? SupNavKey::Up : key == Qt::Key_Down ? SupNavKey::Down : SupNavKey::Enter;
        int row = 0, col = 0;
        // SupGridNavigate works with rows counted from 1 and writes the target into row and col.
        // When it returns false the current cell stays and the grid gets the key.
        if (!SupGridNavigate(k, grid->currentRow() + 1, grid->currentColumn(), dataRows, row, col))
            return false;
        grid->setCurrentCell(row - 1, col);
        return true;
    }
    if (grid == NodeGrid && (mods & Qt::AltModifier) && key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // The function keys have consecutive codes, so Alt+F3 gives 3, the position drawn with
        // that number in borderPicture. The table is refilled only when the logic accepts the
        // position.
        if (logic_.NodeBorderKey(grid->currentRow() + 1, key - Qt::Key_F1 + 1)) {
            ShowState();
            return true;
        }
    }
    return false;
}

bool TSupFileForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == DataGrid || watched == NodeGrid)) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (GridKeyDown(static_cast<QTableWidget*>(watched), k->key(), k->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Closing by the window frame. CloseQuery is asked only while Closed is Open, so a session that
// has already ended raises no second question. setResult is needed since this way does not go
// through done.
void TSupFileForm::closeEvent(QCloseEvent* e)
{
    if (logic_.Closed != SupCloseResult::Open || logic_.CloseQuery()) {
        e->accept();
        if (logic_.Closed == SupCloseResult::OK)
            setResult(QDialog::Accepted);
        return;
    }
    // Closing was refused, so the form stays open with the state shown anew and the cursor on a
    // faulty cell, if the logic has marked one.
    afterAction();
    e->ignore();
}

// Reached by Escape as well, so it asks the same question as closeEvent. CloseQuery may itself end
// with OK, for which the dialog has to finish as accepted in spite of the function's name.
void TSupFileForm::reject()
{
    if (logic_.Closed == SupCloseResult::Open && !logic_.CloseQuery()) {
        afterAction();
        return;
    }
    if (logic_.Closed == SupCloseResult::OK)
        QDialog::done(QDialog::Accepted);
    else
        QDialog::reject();
}

// ---- entries ----

void EditSupportFile(QWidget* owner, UiServices& ui, const SupFileEditors& editors, const SupFileFolders& folders,
                     bool isNew, int kind, const QString& fileName, const TSupFileForm::Modal& modal)
{
    TSupFileForm form(owner, ui, editors, folders);
    // When opening fails, no dialog is shown. Otherwise the form must hold the opened data before
    // RunEditor fills the widgets from it.
    if (!form.Logic().OpenSupportFile(isNew, kind, fileName))
        return;
    form.RunEditor(modal);
}

bool EditLocalDefinitions(QWidget* owner, UiServices& ui, const SupFileEditors& editors,
                          const SupFileFolders& folders, TTemplate& t, const QString& name,
                          const TSupFileForm::Modal& modal)
{
    TSupFileForm form(owner, ui, editors, folders);
    form.Logic().OpenLocal(t, name);
    if (!form.RunEditor(modal))
        return false;
    // The help text is edited in HelpStr, apart from sp, and must be put into sp before Assign
    // hands the definition over to t. After a cancelled session neither step is done.
    form.Logic().sp.Help = form.Logic().HelpStr;
    t.Assign(form.Logic().sp, true);
    return true;
}

bool EditCompDefinitions(QWidget* owner, UiServices& ui, const SupFileEditors& editors,
                         const SupFileFolders& folders, TRorazodComp& comp, const TSupFileForm::Modal& modal)
{
    // Not a recursion: this is the overload that takes a callback. It supplies the template and
    // the name, and the callback runs the editor on them and reports whether the user accepted.
    return EditCompDefinitions(comp, [&](TTemplate& t, const QString& name) {
        return EditLocalDefinitions(owner, ui, editors, folders, t, name, modal);
    });
}

} // namespace rz
