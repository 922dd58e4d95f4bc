/*
 * Builds the page's widgets and moves texts between them and logic_, which holds the section's
 * working copy and does the actual editing. Load fills logic_ from the component, shows the panels
 * its view asks for and pushes the texts into the widgets; Store pulls them back and lets logic_
 * write the component. In between, a typical handler pulls the widgets into logic_, calls one
 * operation there and pushes the result out again, so a push without a pull first drops what the
 * user has typed. The flag checking_ and signal blockers keep the spin boxes from treating such a
 * push as a user's change. A timer that runs from Load to Clear keeps the arrangement buttons up
 * to date.
 */
#include "linecable/dialogs/gui/LccDataPage.h"

#include "linecable/model/LCCComponent.h"
#include "services/MsgBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace rz {

namespace {

// Both headers are hidden because titles and row labels are ordinary cells, greyed by SetGridCell:
// rows 0 and 1 of the line grid, row 0 of the cable grid, and column 0 of both.
QTableWidget* MakeGrid(QWidget* parent)
{
    auto* g = new QTableWidget(parent);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// Puts a text into a cell; fixed cells are grey and read-only.
void SetGridCell(QTableWidget* g, int row, int col, const QString& text, bool fixed)
{
    // A cell of a newly added row has no item yet. It gets one on its first fill and keeps it
    // afterwards; setItem hands the item to the grid, which deletes it when the row goes.
    QTableWidgetItem* it = g->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        g->setItem(row, col, it);
    }
    it->setText(text);
    if (fixed) {
        // Without the selectable and editable flags the cell opens no editor, while the enabled
        // flag keeps its text from being drawn as disabled.
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(QApplication::palette().button());
    } else {
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        it->setBackground(QApplication::palette().base());
    }
}

// A cell without an item reads as empty text, so callers need no null check.
QString GridCell(const QTableWidget* g, int row, int col)
{
    const QTableWidgetItem* it = g->item(row, col);
    return it ? it->text() : QString();
}

QPushButton* MakeButton(const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // Inside a QDialog a push button is an auto-default button unless told otherwise, and Enter
    // could then press it while the user is entering data.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TLccDataPage::TLccDataPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataPage"));
    auto* top = new QVBoxLayout(this);
    // The panels must be built before the layout and the event filter below, which use the
    // pointers these calls set. The pipe group is built within the cable panel.
    buildLinePanel();
    buildCablePanel();
    ImportDataPanel = new QWidget(this);
    ImportDataPanel->setObjectName(QStringLiteral("ImportDataPanel"));
    // The layout belongs to the panel and starts empty; whoever fills the panel reaches it through
    // layout().
    new QVBoxLayout(ImportDataPanel);
    top->addWidget(LineDataPanel);
    top->addWidget(CableDataPanel);
    top->addWidget(ImportDataPanel);
    // Nothing shows until Load has decided which panels the section needs.
    LineDataPanel->hide();
    CableDataPanel->hide();
    ImportDataPanel->hide();
    for (QTableWidget* g : {LineGrid, CableGrid})
        g->installEventFilter(this);
    // The timer is only prepared here: Load starts it and Clear stops it. It fires about every 150
    // ms, and a tick is skipped while the page is hidden.
    idle_ = new QTimer(this);
    idle_->setInterval(150);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (isVisible())
            CableHelperUpdate();
    });
}

TLccDataPage::~TLccDataPage() = default;

void TLccDataPage::buildLinePanel()
{
    LineDataPanel = new QWidget(this);
    LineDataPanel->setObjectName(QStringLiteral("LineDataPanel"));
    auto* lay = new QHBoxLayout(LineDataPanel);
    LineGrid = MakeGrid(LineDataPanel);
    LineGrid->setObjectName(QStringLiteral("LineGrid"));
    // Column 0 holds the fixed labels, columns 1 to 10 the values. pullLines and pushLines loop to
    // the same 11, so the three places must change together.
    LineGrid->setColumnCount(11);
    LineGrid->horizontalHeader()->setDefaultSectionSize(64);
    for (int c = 0; c < 11; ++c)
        LineGrid->setColumnWidth(c, 64);
    const int w = 64;
    // These widths replace the even 64 pixels set above: column 0 gets 32, column 1 gets 51 (51.2
    // cut off) and column 2 gets 96. Column 4 is one and a half times column 3, again 96, so
    // column 3 must have its width first.
    LineGrid->setColumnWidth(0, w / 2);
    LineGrid->setColumnWidth(1, int(w * 0.8));
    LineGrid->setColumnWidth(2, int(w * 1.5));
    LineGrid->setColumnWidth(4, int(LineGrid->columnWidth(3) * 1.5));
    LineGrid->setColumnWidth(10, 35);
    lay->addWidget(LineGrid, 1);

    auto* side = new QVBoxLayout;
    auto* move = new QHBoxLayout;
    LineUpBtn = MakeButton(QStringLiteral("\u25B2"), LineDataPanel);
    LineDownBtn = MakeButton(QStringLiteral("\u25BC"), LineDataPanel);
    move->addWidget(new QLabel(QStringLiteral("Move"), LineDataPanel));
    move->addWidget(LineUpBtn);
    move->addWidget(LineDownBtn);
    side->addLayout(move);
    AddBtn = MakeButton(QStringLiteral("&Add row"), LineDataPanel);
    DeleteLastBtn = MakeButton(QStringLiteral("&Delete last row"), LineDataPanel);
    InsertBtn = MakeButton(QStringLiteral("&Insert copy row"), LineDataPanel);
    DeleteThisBtn = MakeButton(QStringLiteral("&Delete this row"), LineDataPanel);
    PasteReplaceBtn = MakeButton(QStringLiteral("&Paste replace"), LineDataPanel,
                             QStringLiteral("Replaces grid with data from clipboard. Specify delimiter dependent on "
                                            "source. CR+LF for each new conductor."));
    PasteAppendBtn = MakeButton(QStringLiteral("&Paste append"), LineDataPanel,
                            QStringLiteral("Appends grid with data from clipboard. Specify delimiter dependent on "
                                           "source. CR+LF for each new conductor."));
    for (QPushButton* b : {AddBtn, DeleteLastBtn, InsertBtn, DeleteThisBtn, PasteReplaceBtn, PasteAppendBtn})
        side->addWidget(b);
    side->addWidget(new QLabel(QStringLiteral("Delimiter:"), LineDataPanel));
    cbPasteDelimiter = new QComboBox(LineDataPanel);
    // The order matters: PasteLineBtnClick uses the chosen index to look up the character in its
    // own table, so a new entry needs its character at the same place there.
    cbPasteDelimiter->addItems({QStringLiteral("Tab"), QStringLiteral("Space"), QStringLiteral("Comma"),
                                QStringLiteral("Semicolon")});
    side->addWidget(cbPasteDelimiter);
    // Never shown: it serves as a buffer for pasted text, which comes back out of it with every
    // line end as a single newline.
    CopyMemo = new QPlainTextEdit(LineDataPanel);
    CopyMemo->hide();
    side->addStretch(1);
    lay->addLayout(side);

    connect(AddBtn, &QPushButton::clicked, this, &TLccDataPage::AddBtnClick);
    connect(InsertBtn, &QPushButton::clicked, this, &TLccDataPage::InsertBtnClick);
    connect(DeleteLastBtn, &QPushButton::clicked, this, &TLccDataPage::DeleteLastBtnClick);
    connect(DeleteThisBtn, &QPushButton::clicked, this, &TLccDataPage::DeleteThisBtnClick);
    connect(LineUpBtn, &QPushButton::clicked, this, &TLccDataPage::LineUpBtnClick);
    connect(LineDownBtn, &QPushButton::clicked, this, &TLccDataPage::LineDownBtnClick);
    connect(PasteReplaceBtn, &QPushButton::clicked, this, [this] { PasteLineBtnClick(false); });
    connect(PasteAppendBtn, &QPushButton::clicked, this, [this] { PasteLineBtnClick(true); });
}

void TLccDataPage::buildCablePanel()
{
    CableDataPanel = new QWidget(this);
    CableDataPanel->setObjectName(QStringLiteral("CableDataPanel"));
    auto* lay = new QGridLayout(CableDataPanel);

    auto* head = new QHBoxLayout;
    auto* indexLabel = new QLabel(QStringLiteral("Cable &number:"), CableDataPanel);
    head->addWidget(indexLabel);
    udCableIndex = new QSpinBox(CableDataPanel);
    // The upper end is only a starting value; pushCounts sets it to the cable count on each
    // refresh.
    udCableIndex->setRange(1, 16);
    indexLabel->setBuddy(udCableIndex);
    head->addWidget(udCableIndex);
    auto* countLabel = new QLabel(QStringLiteral("&# cables:"), CableDataPanel);
    head->addWidget(countLabel);
    CableUpDown2 = new QSpinBox(CableDataPanel);
    CableUpDown2->setRange(1, 99);
    countLabel->setBuddy(CableUpDown2);
    head->addWidget(CableUpDown2);
    head->addWidget(new QLabel(QStringLiteral("Move"), CableDataPanel));
    CableUpBtn = MakeButton(QStringLiteral("\u25B2"), CableDataPanel, QStringLiteral("Move current cable to a higher number"));
    CableDownBtn =
        MakeButton(QStringLiteral("\u25BC"), CableDataPanel, QStringLiteral("Move current cable to a lower number"));
    head->addWidget(CableUpBtn);
    head->addWidget(CableDownBtn);
    CopyBtn = MakeButton(QStringLiteral("&Copy"), CableDataPanel);
    PasteBtn = MakeButton(QStringLiteral("&Paste"), CableDataPanel);
    DeleteCBtn = MakeButton(QStringLiteral("&Delete"), CableDataPanel);
    head->addWidget(CopyBtn);
    head->addWidget(PasteBtn);
    head->addWidget(DeleteCBtn);
    head->addStretch(1);
    lay->addLayout(head, 0, 0, 1, 3);

    CableGrid = MakeGrid(CableDataPanel);
    CableGrid->setObjectName(QStringLiteral("CableGrid"));
    CableGrid->setColumnCount(4);
    CableGrid->setColumnWidth(0, 110);
    // The grid spans the three rows below the head line, while the radius, conductor and position
    // boxes take one row each in the next column and the pipe group spans all three on the right.
    lay->addWidget(CableGrid, 1, 0, 3, 1);

    auto* total = new QGroupBox(QStringLiteral(" Total radius "), CableDataPanel);
    auto* tl = new QHBoxLayout(total);
    RadiusLabel = new QLabel(QStringLiteral("&Rout [m]"), total);
    RadiusEdit = new QLineEdit(total);
    RadiusLabel->setBuddy(RadiusEdit);
    tl->addWidget(RadiusLabel);
    tl->addWidget(RadiusEdit);
    lay->addWidget(total, 1, 1);

    auto* conds = new QVBoxLayout;
    auto* core = new QGroupBox(QStringLiteral(" Core "), CableDataPanel);
    auto* cl = new QHBoxLayout(core);
    CheckBox1 = new QCheckBox(QStringLiteral("&On"), core);
    // A cable has a core in every case, so the box is ticked and locked, and pullCable does not
    // read it.
    CheckBox1->setChecked(true);
    CheckBox1->setEnabled(false);
    CoreGround = new QCheckBox(QStringLiteral("&Ground"), core);
    cl->addWidget(CheckBox1);
    cl->addWidget(CoreGround);
    SheathGroup = new QGroupBox(QStringLiteral(" Sheath "), CableDataPanel);
    auto* sl = new QHBoxLayout(SheathGroup);
    SheathBox = new QCheckBox(QStringLiteral("&On"), SheathGroup);
    SheathGround = new QCheckBox(QStringLiteral("&Ground"), SheathGroup);
    sl->addWidget(SheathBox);
    sl->addWidget(SheathGround);
    ArmorGroup = new QGroupBox(QStringLiteral(" Armor "), CableDataPanel);
    auto* al = new QHBoxLayout(ArmorGroup);
    ArmorBox = new QCheckBox(QStringLiteral("&On"), ArmorGroup);
    ArmorGround = new QCheckBox(QStringLiteral("&Ground"), ArmorGroup);
    al->addWidget(ArmorBox);
    al->addWidget(ArmorGround);
    conds->addWidget(core);
    conds->addWidget(SheathGroup);
    conds->addWidget(ArmorGroup);
    // The armour's group keeps its room while the cable has no sheath, so
    // that ticking the sheath's "On" moves nothing under the mouse.
    QSizePolicy keep = ArmorGroup->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ArmorGroup->setSizePolicy(keep);
    lay->addLayout(conds, 2, 1);

    auto* pos = new QGroupBox(QStringLiteral(" Position "), CableDataPanel);
    auto* pl = new QGridLayout(pos);
    VertDistLabel = new QLabel(QStringLiteral("&Vertical [m]"), pos);
    VertDistEdit = new QLineEdit(pos);
    VertDistLabel->setBuddy(VertDistEdit);
    HorzAngleLabel = new QLabel(QStringLiteral("&Horizontal [m]"), pos);
    HorzAngleEdit = new QLineEdit(pos);
    HorzAngleLabel->setBuddy(HorzAngleEdit);
    pl->addWidget(VertDistLabel, 0, 0);
    pl->addWidget(VertDistEdit, 0, 1);
    pl->addWidget(HorzAngleLabel, 1, 0);
    pl->addWidget(HorzAngleEdit, 1, 1);
    btnTreFoil = MakeButton(QStringLiteral("TreFoil"), pos,
                        QStringLiteral("Positions three equal cables in trefoil arrangement with given spacing"));
    btnTreFoil->setObjectName(QStringLiteral("btnTreFoil"));
    btnCradle = MakeButton(QStringLiteral("Cradle"), pos,
                       QStringLiteral("Positions three equal cables in cradle arrangement with given spacing"));
    btnCradle->setObjectName(QStringLiteral("btnCradle"));
    pl->addWidget(btnTreFoil, 2, 0);
    pl->addWidget(btnCradle, 2, 1);
    auto* sp = new QHBoxLayout;
    auto* spaceLabel = new QLabel(QStringLiteral("Space:"), pos);
    sp->addWidget(spaceLabel);
    lePosHelper = new QLineEdit(QStringLiteral("0.1"), pos);
    lePosHelper->setObjectName(QStringLiteral("lePosHelper"));
    // The space is added to each cable's outer radius: it is half the gap
    // between two cables, and no centre distance.
    const QString spaceHint =
        QStringLiteral("Space s [mm] added to each cable's outer radius Rout: the centres of two cables lie "
                       "2 (Rout + s) apart, their outer surfaces 2 s apart. 0 lets the cables touch.");
    spaceLabel->setToolTip(spaceHint);
    lePosHelper->setToolTip(spaceHint);
    sp->addWidget(lePosHelper);
    sp->addWidget(new QLabel(QStringLiteral("[mm]"), pos));
    pl->addLayout(sp, 3, 0, 1, 2);
    lay->addWidget(pos, 3, 1);

    buildPipeGroup();
    lay->addWidget(gbPipe, 1, 2, 3, 1);
    lay->setColumnStretch(0, 1);

    // valueChanged also fires when the code sets a value, unlike the clicked and textEdited
    // signals used below. That is why these two handlers test checking_ and the code that fills
    // the spin boxes blocks their signals.
    connect(udCableIndex, &QSpinBox::valueChanged, this, &TLccDataPage::eCableIndexChange);
    connect(CableUpDown2, &QSpinBox::valueChanged, this, &TLccDataPage::CableCountChange);
    connect(CopyBtn, &QPushButton::clicked, this, &TLccDataPage::CopyBtnClick);
    connect(PasteBtn, &QPushButton::clicked, this, &TLccDataPage::PasteBtnClick);
    connect(DeleteCBtn, &QPushButton::clicked, this, &TLccDataPage::DeleteCBtnClick);
    connect(CableUpBtn, &QPushButton::clicked, this, &TLccDataPage::CableUpBtnClick);
    connect(CableDownBtn, &QPushButton::clicked, this, &TLccDataPage::CableDownBtnClick);
    connect(SheathBox, &QCheckBox::clicked, this, &TLccDataPage::SheathBoxClick);
    connect(ArmorBox, &QCheckBox::clicked, this, &TLccDataPage::ArmorBoxClick);
    connect(btnTreFoil, &QPushButton::clicked, this, [this] { btnCableHelperClick(TCableArrangement::Trefoil); });
    connect(btnCradle, &QPushButton::clicked, this, [this] { btnCableHelperClick(TCableArrangement::Cradle); });
    // Reacts to typing at once instead of waiting for the next timer tick. textEdited stays silent
    // on setText, so pushCable does not trigger it.
    connect(RadiusEdit, &QLineEdit::textEdited, this, [this] { CableHelperUpdate(); });
}

void TLccDataPage::buildPipeGroup()
{
    gbPipe = new QGroupBox(QStringLiteral(" Pipe data "), CableDataPanel);
    auto* gl = new QGridLayout(gbPipe);
    // The order must be that of the pe... indexes: PipeEditLabel is asked for the same index, and
    // other methods pick single rows as peR3, peCond and peCap.
    const char* names[PipeEditCount] = {"ePipeDepth", "ePipeR1",     "ePipeR2",      "ePipeR3",  "ePipeRho",
                                        "ePipeMu",    "ePipeEpsIn", "ePipeEpsOut", "ePipeCond", "ePipeCap"};
    for (int e = 0; e < PipeEditCount; ++e) {
        PipeLabels[size_t(e)] = new QLabel(PipeEditLabel(e), gbPipe);
        PipeEdits[size_t(e)] = new QLineEdit(gbPipe);
        PipeEdits[size_t(e)]->setObjectName(QString::fromLatin1(names[e]));
        PipeLabels[size_t(e)]->setBuddy(PipeEdits[size_t(e)]);
        gl->addWidget(PipeLabels[size_t(e)], e, 0);
        gl->addWidget(PipeEdits[size_t(e)], e, 1);
    }
    cbPipeInf = new QCheckBox(QStringLiteral("Infinite thick"), gbPipe);
    cbPipeGround = new QCheckBox(QStringLiteral("Ground"), gbPipe);
    // The edits fill grid rows 0 to PipeEditCount - 1, so the two check boxes take the next row
    // and the MoM-SO group the one after it.
    gl->addWidget(cbPipeInf, PipeEditCount, 0);
    gl->addWidget(cbPipeGround, PipeEditCount, 1);
    gbMoM = new QGroupBox(QStringLiteral("MoM-SO"), gbPipe);
    gbMoM->setToolTip(QStringLiteral("Calculates proximity effect by MoM-SO method. Recommnded order=4."));
    auto* ml = new QHBoxLayout(gbMoM);
    const QString momHint =
        QStringLiteral("This enables calculation of pipe-internal capacitances by the boundary element method (MoM)");
    cbMomZ = new QCheckBox(QStringLiteral("Imp."), gbMoM);
    cbMomC = new QCheckBox(QStringLiteral("Cap."), gbMoM);
    cbMomZ->setToolTip(momHint);
    cbMomC->setToolTip(momHint);
    ml->addWidget(cbMomZ);
    ml->addWidget(cbMomC);
    ml->addWidget(new QLabel(QStringLiteral("Order:"), gbMoM));
    udMoMOrder = new QSpinBox(gbMoM);
    // A value outside 0 to 6 is clamped by the spin box, which also applies to an order that
    // pushCable reads from the section.
    udMoMOrder->setRange(0, 6);
    udMoMOrder->setValue(4);
    ml->addWidget(udMoMOrder);
    gl->addWidget(gbMoM, PipeEditCount + 1, 0, 1, 2);
    connect(cbPipeInf, &QCheckBox::clicked, this, &TLccDataPage::InfThickPipeBoxClick);
}

// The loaded section's own services win; otherwise those given by SetUiServices are used. The
// result can still be null, so callers test it before showing a message.
UiServices* TLccDataPage::ui() const
{
    UiServices* u = logic_.Loaded() ? logic_.Ui() : nullptr;
    return u ? u : ui_;
}

// ---- loading and storing

void TLccDataPage::Load(const TRorazodLCC& lcc, int section)
{
    // The logic must load first, because the view read next describes the section just loaded and
    // the push calls further down copy its texts.
    logic_.Load(lcc, section);
    const TLccFormView& v = logic_.View();
    LineDataPanel->setVisible(v.LinePanels);
    CableDataPanel->setVisible(v.CablePanels);
    ImportDataPanel->setVisible(v.ImportPanels);
    gbPipe->setVisible(v.gbPipe);
    gbMoM->setVisible(v.gbMoM);
    cbPipeInf->setVisible(v.cbPipeInf);
    cbPipeGround->setVisible(v.cbPipeGroundVisible);
    // This settles only whether the two rows are seen. Whether they can be edited is decided in
    // InfThickPipeBoxClick, called below.
    PipeLabels[peCond]->setVisible(v.PipeCondVisible);
    PipeEdits[peCond]->setVisible(v.PipeCondVisible);
    PipeLabels[peCap]->setVisible(v.PipeCapVisible);
    PipeEdits[peCap]->setVisible(v.PipeCapVisible);
    VertDistLabel->setText(v.PosLabel1);
    HorzAngleLabel->setText(v.PosLabel2);
    for (QCheckBox* b : {CoreGround, SheathGround, ArmorGround})
        b->setEnabled(v.GroundsEnabled);
    pushLines();
    pushCounts();
    pushCable();
    // pushCable sets the boxes without a clicked signal, so the handler is called by hand. It has
    // to come after pushCable, since it reads the infinite-thickness box.
    InfThickPipeBoxClick();
    // Must also follow pushCable: it copies the radius edit into the logic, and before the push
    // that edit would still hold the previous cable's text.
    CableHelperUpdate();
    idle_->start();
}

bool TLccDataPage::Store(TRorazodLCC& lcc, int section, UiServices& ui)
{
    (void)section; // the page stores what it loaded
    // With nothing loaded there is nothing to write, so the component is left as it is and the
    // dialog may go on.
    if (!logic_.Loaded())
        return true;
    // Both pulls are needed, as cells and edits changed since the last button press exist only in
    // the widgets.
    pullLines();
    pullCable();
    TDataFailure f;
    if (logic_.Store(lcc, f))
        return true;
    // The failure says which message to show and where the cursor goes; returning false tells the
    // caller that the page was not stored.
    showFailure(&ui, f);
    return false;
}

void TLccDataPage::ModelSettingsChanged(bool skinEffect, bool metric)
{
    if (!logic_.Loaded())
        return;
    // Takes over typed cells first, because pushLines rewrites the whole grid and would put the
    // older texts back.
    pullLines();
    logic_.SetModelSettings(skinEffect, metric);
    pushLines();
}

bool TLccDataPage::eventFilter(QObject* watched, QEvent* e)
{
    auto* grid = qobject_cast<QTableWidget*>(watched);
    if (grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // An open cell editor takes its keys itself: the grid sees Enter
        // only when nothing is being typed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Without a current cell row and column are -1: the row then steps to 0 and the column
            // is raised to 0.
            const int row = grid->currentRow(), col = std::max(grid->currentColumn(), 0);
            if (row + 1 < grid->rowCount())
                grid->setCurrentCell(row + 1, col);
            // The key is swallowed on the last row too, where the cursor has nowhere to go.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TLccDataPage::Clear()
{
    // Ends the polling until the next Load starts it again.
    idle_->stop();
    logic_.Clear();
    const QSignalBlocker b1(LineGrid), b2(CableGrid);
    LineGrid->setRowCount(0);
    CableGrid->setRowCount(0);
}

void TLccDataPage::ShowSectionFault(const TSectionFault& fault)
{
    if (!logic_.Loaded())
        return;
    // Remembers the cable on show, because looking up the fault's place may switch to another one.
    // If cable 1 shows and the fault lies in cable 3, the number and the panel are refilled before
    // the focus is set; otherwise the typed texts stay untouched.
    const int32_t shown = logic_.LastCPos;
    const TDataFailure f = logic_.SectionFaultPlace(fault);
    if (logic_.LastCPos != shown) {
        pushCounts();
        pushCable();
    }
    showFailure(nullptr, f);
}

void TLccDataPage::showFailure(UiServices* ui, const TDataFailure& f)
{
    if (ui)
        ShowError2(*ui, f.Line1, f.Line2);
    switch (f.Focus) {
    case TDataFocus::LineGrid:
        LineGrid->setFocus();
        LineGrid->setCurrentCell(f.Row, f.Column);
        // Keeps the logic's selected row in step with the grid, so that a later pushLines puts the
        // cursor back on this row.
        logic_.LineSel = f.Row;
        break;
    case TDataFocus::CableGrid:
        if (CableDataPanel->isVisible())
            CableGrid->setFocus();
        CableGrid->setCurrentCell(f.Row, f.Column);
        break;
    case TDataFocus::Radius:
        RadiusEdit->setFocus();
        break;
    case TDataFocus::Vert:
        VertDistEdit->setFocus();
        break;
    case TDataFocus::Horz:
        HorzAngleEdit->setFocus();
        break;
    case TDataFocus::Pipe:
        // For a pipe value the failure's column carries the index of the edit, not a grid column.
        PipeEdits[size_t(f.Column)]->setFocus();
        break;
    case TDataFocus::None:
        break;
    }
}

void TLccDataPage::pullLines()
{
    if (!logic_.Loaded())
        return;
    TTextGrid& g = logic_.Lines;
    // The row count follows the widget. Rows 0 and 1 and column 0 are fixed and are not read back.
    // Note the argument order: the text grid takes column then row, the widget row then column.
    g.SetRowCount(LineGrid->rowCount());
    for (int r = 2; r < g.RowCount(); ++r)
        for (int c = 1; c < 11; ++c)
            g.SetCell(c, r, GridCell(LineGrid, r, c));
    // A cursor in the title rows, or none at all (-1), leaves the earlier selection in place.
    if (LineGrid->currentRow() >= 2)
        logic_.LineSel = LineGrid->currentRow();
}

void TLccDataPage::pushLines()
{
    const TTextGrid& g = logic_.Lines;
    // Keeps the grid's own signals quiet while its rows are resized and refilled.
    const QSignalBlocker block(LineGrid);
    LineGrid->setRowCount(g.RowCount());
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < 11; ++c)
            SetGridCell(LineGrid, r, c, g.Cell(c, r), r < 2 || c == 0);
    // Columns 8 to 10 depend on the current settings. If LineColumns() gives 9, column 8 shows and
    // columns 9 and 10 are hidden; their texts are still filled and read.
    for (int c = 8; c < 11; ++c)
        LineGrid->setColumnHidden(c, logic_.LineColumns() <= c);
    // Keeps the cursor's column, but never puts it in the fixed column 0. A selection outside the
    // conductor rows leaves the cursor alone.
    const int col = LineGrid->currentColumn() >= 1 ? LineGrid->currentColumn() : 1;
    if (logic_.LineSel >= 2 && logic_.LineSel < g.RowCount())
        LineGrid->setCurrentCell(logic_.LineSel, col);
}

void TLccDataPage::pullCable()
{
    // A position below 1 means that no cable is on show, so the widgets hold nothing to take over.
    if (!logic_.Loaded() || logic_.LastCPos < 1)
        return;
    TCablePanel& p = logic_.Panel;
    // Row 0 holds the titles. The loop ends at the shorter of the two grids, so a difference in
    // row count cannot run past either. Hidden columns are read as well.
    for (int r = 1; r < p.Grid.RowCount() && r < CableGrid->rowCount(); ++r)
        for (int c = 1; c < 4; ++c)
            p.Grid.SetCell(c, r, GridCell(CableGrid, r, c));
    p.Radius = RadiusEdit->text();
    p.Vert = VertDistEdit->text();
    p.Horz = HorzAngleEdit->text();
    p.Sheath = SheathBox->isChecked();
    p.Armor = ArmorBox->isChecked();
    p.CoreGround = CoreGround->isChecked();
    p.SheathGround = SheathGround->isChecked();
    p.ArmorGround = ArmorGround->isChecked();
    for (int e = 0; e < PipeEditCount; ++e)
        p.Pipe[size_t(e)] = PipeEdits[size_t(e)]->text();
    p.PipeInfinite = cbPipeInf->isChecked();
    p.PipeGround = cbPipeGround->isChecked();
    p.MomZ = cbMomZ->isChecked();
    p.MomC = cbMomC->isChecked();
    // The panel keeps the order as text, so the spin box value is converted here and turned back
    // in pushCable.
    p.MomOrder = QString::number(udMoMOrder->value());
    p.Spacing = lePosHelper->text();
}

void TLccDataPage::pushCable()
{
    const TCablePanel& p = logic_.Panel;
    // Tells the spin box handlers that the page itself is writing. It is cleared at the end
    // whatever it was before, so a caller that still needs it must set it again.
    checking_ = true;
    {
        const QSignalBlocker block(CableGrid);
        CableGrid->setRowCount(p.Grid.RowCount());
        for (int r = 0; r < p.Grid.RowCount(); ++r)
            for (int c = 0; c < 4; ++c)
                SetGridCell(CableGrid, r, c, p.Grid.Cell(c, r), r == 0 || c == 0);
        // ShownCols counts the fixed column too: with 3, columns 1 and 2 show and column 3 is
        // hidden.
        for (int c = 1; c < 4; ++c)
            CableGrid->setColumnHidden(c, c >= p.ShownCols);
        // Moves the cursor out of a column that has just been hidden. With ShownCols 2 and the
        // cursor in column 3 it goes to column 1, and to row 1 at least, below the titles.
        if (CableGrid->currentColumn() >= p.ShownCols)
            CableGrid->setCurrentCell(std::max(1, CableGrid->currentRow()), p.ShownCols - 1);
    }
    RadiusEdit->setText(p.Radius);
    VertDistEdit->setText(p.Vert);
    HorzAngleEdit->setText(p.Horz);
    SheathBox->setChecked(p.Sheath);
    ArmorBox->setChecked(p.Armor);
    ArmorGroup->setVisible(p.Sheath);
    CoreGround->setChecked(p.CoreGround);
    SheathGround->setChecked(p.SheathGround);
    ArmorGround->setChecked(p.ArmorGround);
    for (int e = 0; e < PipeEditCount; ++e)
        PipeEdits[size_t(e)]->setText(p.Pipe[size_t(e)]);
    cbPipeInf->setChecked(p.PipeInfinite);
    cbPipeGround->setChecked(p.PipeGround);
    cbMomZ->setChecked(p.MomZ);
    cbMomC->setChecked(p.MomC);
    // Text that is no number converts to 0, which is within the spin box's range.
    udMoMOrder->setValue(p.MomOrder.toInt());
    lePosHelper->setText(p.Spacing);
    checking_ = false;
}

void TLccDataPage::pushCounts()
{
    checking_ = true;
    const QSignalBlocker b1(udCableIndex), b2(CableUpDown2);
    CableUpDown2->setValue(logic_.CableCount);
    // The maximum has to be set before the value, or the value would be clamped to the old one:
    // going from 3 cables to 5 with cable 5 on show would display 3. With no cables at all the
    // range stays at 1 to 1.
    udCableIndex->setMaximum(std::max(1, logic_.CableCount));
    udCableIndex->setEnabled(logic_.CableCount > 1);
    udCableIndex->setValue(std::max(1, logic_.LastCPos));
    checking_ = false;
}

// ---- conductor rows

void TLccDataPage::AddBtnClick()
{
    // Pull, change, push: the row handlers all work this way. The pull saves typed cells and hands
    // the current row to the logic as LineSel; the push redraws the grid and puts the cursor on
    // the row the logic has then selected.
    pullLines();
    logic_.AddRow();
    pushLines();
    // The click moved the focus to the button; this returns it so that typing can go on in the
    // grid.
    LineGrid->setFocus();
}

void TLccDataPage::InsertBtnClick()
{
    pullLines();
    logic_.InsertRow();
    pushLines();
}

void TLccDataPage::DeleteLastBtnClick()
{
    pullLines();
    logic_.DeleteLastRow();
    pushLines();
    LineGrid->setFocus();
}

void TLccDataPage::DeleteThisBtnClick()
{
    pullLines();
    // The call names no row: the logic knows the row only through LineSel, which pullLines has
    // just set from the cursor.
    logic_.DeleteThisRow();
    pushLines();
    LineGrid->setFocus();
}

void TLccDataPage::LineUpBtnClick()
{
    pullLines();
    // True moves the row up, false in the next handler moves it down.
    logic_.MoveRow(true);
    pushLines();
}

void TLccDataPage::LineDownBtnClick()
{
    pullLines();
    logic_.MoveRow(false);
    pushLines();
}

void TLccDataPage::PasteLineBtnClick(bool append)
{
    CopyMemo->clear();
    CopyMemo->setPlainText(QApplication::clipboard()->text());
    // Tab, space, comma and semicolon, in the order of the combo box entries.
    static const QChar delims[4] = {QChar(9), QChar(32), QChar(44), QChar(59)};
    // An empty selection gives index -1, which becomes 0, the tab.
    const int i = std::clamp(cbPasteDelimiter->currentIndex(), 0, 3);
    // Needed for appending, so that the rows already typed are in the logic before the new ones
    // are added.
    pullLines();
    QStringList notes;
    // On failure the method leaves before pushLines and the grid stays as it was.
    if (!logic_.Paste(CopyMemo->toPlainText(), delims[i], append, &notes)) {
        if (UiServices* u = ui())
            ShowInformation(*u, QStringLiteral("Nothing to paste."));
        return;
    }
    pushLines();
    // Notes do not mean failure: the rows are already in the grid, and the message lists the cells
    // worth checking.
    if (!notes.isEmpty())
        if (UiServices* u = ui())
            ShowMessageBox(*u,
                           QStringLiteral("The pasted rows were read as shown; check these cells:\n") +
                               notes.join(QLatin1Char('\n')),
                           DlgType::Warning, mbOK);
}

// ---- cables

void TLccDataPage::eCableIndexChange(int value)
{
    // Leaves at once when the page itself sets the number, or when no section is loaded.
    if (checking_ || !logic_.Loaded())
        return;
    checking_ = true;
    // The spin box already shows the new number, but the edits still belong to the cable at
    // LastCPos. They must be taken over before the logic moves on.
    pullCable();
    TDataFailure f;
    if (logic_.ChangeCableIndex(QString::number(value), f))
        pushCable();
    else
        showFailure(ui(), f);
    // pushCable has cleared the flag, so it is set again while the number is corrected.
    checking_ = true;
    {
        const QSignalBlocker block(udCableIndex);
        // If the change was refused, the number goes back to the cable still on show: with cable 1
        // on show and a bad radius, picking 2 ends at 1 with the focus on the radius.
        udCableIndex->setValue(logic_.LastCPos);
    }
    checking_ = false;
}

void TLccDataPage::CopyBtnClick()
{
    // Copies what is on the page now, typed changes included.
    pullCable();
    TDataFailure f;
    if (!logic_.CopyCable(f))
        showFailure(ui(), f);
}

void TLccDataPage::PasteBtnClick()
{
    logic_.PasteCable();
    pushCable();
}

void TLccDataPage::DeleteCBtnClick()
{
    logic_.DeleteCable();
    // The counts go first, as the number of cables and the position on show may both have changed.
    pushCounts();
    pushCable();
}

void TLccDataPage::CableUpBtnClick()
{
    // The maximum equals the cable count, so the last cable has no higher number to move to.
    if (logic_.LastCPos >= udCableIndex->maximum())
        return;
    logic_.MoveCable(true);
    // The edits keep their texts, because the same cable stays on show under its new number.
    pushCounts();
}

void TLccDataPage::CableDownBtnClick()
{
    logic_.MoveCable(false);
    pushCounts();
}

void TLccDataPage::CableCountChange(int value)
{
    if (checking_ || !logic_.Loaded())
        return;
    // Saves the edits of the cable on show before the count changes, since that cable may be left
    // out of the new count.
    pullCable();
    const int shown = logic_.LastCPos;
    logic_.SetCableCount(QString::number(value));
    pushCounts();
    // Refills the panel only if another cable is now on show, for example when cable 5 is on show
    // and the count drops to 3.
    if (logic_.LastCPos != shown)
        pushCable();
    // Sends the logic's count rather than the spin box value, so that listeners get the number
    // actually in force.
    emit CableCountChanged(logic_.CableCount);
}

void TLccDataPage::SheathBoxClick()
{
    // The pull carries the new tick into the panel, the logic adapts the panel to it, and the push
    // shows the result, including the columns and the armour group that depend on it. setChecked
    // sends no clicked signal, so the push does not call this handler again.
    pullCable();
    logic_.SheathBoxClick();
    pushCable();
}

void TLccDataPage::ArmorBoxClick()
{
    pullCable();
    logic_.ArmorBoxClick();
    pushCable();
}

void TLccDataPage::InfThickPipeBoxClick()
{
    const TLccFormView& v = logic_.View();
    // The third radius is hidden only in a pipe system, whereas the tick alone is enough to lock
    // the fields below.
    const bool inf = cbPipeInf->isChecked() && logic_.SysType() == TLccSysType::Pipe;
    PipeLabels[peR3]->setVisible(!inf);
    PipeEdits[peR3]->setVisible(!inf);
    cbPipeGround->setEnabled(!cbPipeInf->isChecked());
    // ExtraCG is a set of bits: 2 allows the conductance edit and 1 the capacitance edit, so 3
    // allows both. Each also needs its flag in the view. Loaded() is tested first, so Section() is
    // not called without a section.
    const bool addG = logic_.Loaded() && (logic_.Section().ExtraCG & 2) && v.AddGBox;
    const bool addC = logic_.Loaded() && (logic_.Section().ExtraCG & 1) && v.AddCBox;
    PipeLabels[peCond]->setEnabled(!cbPipeInf->isChecked() && addG);
    PipeEdits[peCond]->setEnabled(!cbPipeInf->isChecked() && addG);
    PipeLabels[peCap]->setEnabled(!cbPipeInf->isChecked() && addC);
    PipeEdits[peCap]->setEnabled(!cbPipeInf->isChecked() && addC);
}

void TLccDataPage::CableHelperUpdate()
{
    if (!logic_.Loaded())
        return;
    // Only the radius is copied, because this runs on each tick; the other edits wait for
    // pullCable.
    logic_.Panel.Radius = RadiusEdit->text();
    const bool on = logic_.CableHelperUpdate();
    btnTreFoil->setEnabled(on);
    btnCradle->setEnabled(on);
}

void TLccDataPage::btnCableHelperClick(TCableArrangement a)
{
    // The spacing, the radius and the position must be in the logic before it arranges the cables.
    pullCable();
    QString error;
    if (!logic_.ArrangeCables(a, error)) {
        if (UiServices* u = ui())
            ShowError(*u, error);
        return;
    }
    // Only the position is written back, so the other edits are left alone.
    VertDistEdit->setText(logic_.Panel.Vert);
    HorzAngleEdit->setText(logic_.Panel.Horz);
}

} // namespace rz

// A parent takes ownership in the usual Qt way; with a null parent the caller has to delete the
// page.
ILccDataPage* MakeLccDataPage(QWidget* parent) { return new rz::TLccDataPage(parent); }
