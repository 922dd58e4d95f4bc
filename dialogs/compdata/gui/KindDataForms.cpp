/*
 * Builds the widgets of three component data dialogs and moves values between them and their logic
 * objects. ShowState copies the logic's fields to the widgets and ReadState copies them back, with
 * overrides running the base class's version first. A change that affects other fields goes
 * through ReadState, then the logic call, then a redraw, so that what the user has typed elsewhere
 * survives the redraw. Filling a combo box would fire the same signals as the user does, so
 * UpdateGuard, Updating() and QSignalBlocker keep the handlers quiet meanwhile. The transformer
 * form extends the branch form and shares its logic object.
 */
#include "dialogs/compdata/gui/KindDataForms.h"

#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "services/gui/HelpContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

// The forms connect their handlers after this returns, so the jump to item 0 that addItems causes
// reaches no handler.
QComboBox* combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QLineEdit* edit(const char* name, const QString& hint, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->setMaximumWidth(110);
    return e;
}

QCheckBox* box(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Selects an item without emitting currentIndexChanged, so a refresh is not taken for a choice by
// the user. An index of -1 leaves the box with nothing selected.
void setCombo(QComboBox* c, int index)
{
    const QSignalBlocker block(c);
    c->setCurrentIndex(index);
}

// The topics of a switch's dialog and of the rows of its data grid, by the
// item's name (the per-phase times of a three-phase switch with the others).
constexpr int kSwitchHelpContext = 2040404;

// Times match by prefix, so "T_cl" and a longer "T_cl_A" both give 204040401, while "Imar" has to
// match exactly. Other names give 0, the value showRowHelp also sets when no switch row is
// current.
int switchRowHelpContext(const QString& item)
{
    if (item.startsWith(QLatin1String("T_cl")) || item.startsWith(QLatin1String("T_op")))
        return 204040401;
    if (item == QLatin1String("Imar"))
        return 204040402;
    if (item.startsWith(QLatin1String("Rec_")))
        return 204040403;
    return 0;
}

// The blocker covers the clearing and the refilling as well, since both move the current index.
// The selection is found by text because the list itself may differ from the last one; a text that
// is not in it gives -1, nothing selected.
void setComboItems(QComboBox* c, const QStringList& items, const QString& text)
{
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(int(items.indexOf(text)));
}

} // namespace

// ---------------------------------------------------------------- branch

TBranchDataForm::TBranchDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TBranchDataForm(std::make_unique<BranchDataFormLogic>(ui, std::move(services)), parent)
{
}

// A derived form passes in its own logic object here, so that Branch() and the derived accessor
// cast the same object. build() needs AttributeSheet and SidePanels(), hence it runs after the
// base constructor.
TBranchDataForm::TBranchDataForm(std::unique_ptr<BranchDataFormLogic> logic, QWidget* parent)
    : TCompDataForm(std::move(logic), parent)
{
    build();
}

// Creates the output group and its DHM96 part once. Which of them show is decided later by
// ShowState, because one form can serve different components in turn.
void TBranchDataForm::build()
{
    OutputGroup = new QGroupBox(QStringLiteral(" Output "), AttributeSheet);
    OutputGroup->setObjectName(QStringLiteral("OutputGroup"));
    auto* og = new QVBoxLayout(OutputGroup);
    cbOutput = combo("cbOutput", BranchDataFormLogic::OutputItems(), OutputGroup);
    cbOutputFlux = box("cbOutputFlux", QStringLiteral("Fluxlinked"), OutputGroup);
    og->addWidget(cbOutput);
    og->addWidget(cbOutputFlux);
    DHM96Panel = new QWidget(OutputGroup);
    auto* dg = new QGridLayout(DHM96Panel);
    dg->setContentsMargins(0, 0, 0, 0);
    // Six boxes fill two columns of three from top to bottom: i = 4 lands in row 1, column 1. The
    // material and file rows therefore start at row 3.
    for (int i = 0; i < 6; ++i) {
        cbDHM96[size_t(i)] = new QCheckBox(BranchDataFormLogic::DHM96Items()[i], DHM96Panel);
        cbDHM96[size_t(i)]->setObjectName(QStringLiteral("cbDHM96_%1").arg(i));
        dg->addWidget(cbDHM96[size_t(i)], i % 3, i / 3);
    }
    lDHM96mat = new QLabel(QStringLiteral("Material:"), DHM96Panel);
    cbDHM96mat = combo("cbDHM96mat", BranchDataFormLogic::MaterialItems(), DHM96Panel);
    cbDHM96mat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    leDHM96file = edit("leDHM96file", QString(), DHM96Panel);
    btnDHM96file = new QPushButton(QStringLiteral("..."), DHM96Panel);
    btnDHM96file->setObjectName(QStringLiteral("btnDHM96file"));
    // In a QDialog a push button is auto-default, so without this Enter in an edit field could
    // open the file choice.
    btnDHM96file->setAutoDefault(false);
    dg->addWidget(lDHM96mat, 3, 0, 1, 2);
    dg->addWidget(cbDHM96mat, 4, 0, 1, 2);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File:"), DHM96Panel));
    fileRow->addWidget(leDHM96file);
    fileRow->addWidget(btnDHM96file);
    dg->addLayout(fileRow, 5, 0, 1, 2);
    og->addWidget(DHM96Panel);
    SidePanels()->addWidget(OutputGroup);
    SidePanels()->addStretch();

    // The material affects nothing else on the form but the file row, so the two file widgets are
    // updated directly instead of going through ReadState and ShowState.
    connect(cbDHM96mat, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Updating())
            return;
        Branch().MaterialChange(i);
        leDHM96file->setVisible(Branch().MaterialFileVisible);
        btnDHM96file->setVisible(Branch().MaterialFileVisible);
    });
    connect(btnDHM96file, &QPushButton::clicked, this, [this] {
        Branch().MaterialFileClick(QCoreApplication::applicationDirPath());
        leDHM96file->setText(Branch().MaterialFile);
    });
    // F1 in a switch's grid opens the description of the row's item.
    connect(DataGrid, &QTableWidget::currentCellChanged, this, [this](int row) { showRowHelp(row); });
}

// False also while no component is being edited.
bool TBranchDataForm::editsSwitch()
{
    const TRorazodComp* c = Branch().EditedComp;
    return c && c->Class() == ObjClass::Switch;
}

// The row is -1 when the grid has no current cell, and a cell may hold no item; both end in topic
// 0, as does a component that is not a switch.
void TBranchDataForm::showRowHelp(int row)
{
    const QTableWidgetItem* name = row >= 0 ? DataGrid->item(row, 0) : nullptr;
    SetHelpContext(*DataGrid, editsSwitch() && name ? switchRowHelpContext(name->text().trimmed()) : 0);
}

// Must run before the logic acts on the fields, since the widgets hold the newest values.
void TBranchDataForm::ReadState()
{
    TCompDataForm::ReadState();
    BranchDataFormLogic& l = Branch();
    // A combo box without a selection reports -1; the logic gets 0 instead, so it can use the
    // value as a list index.
    l.OutputIndex = std::max(cbOutput->currentIndex(), 0);
    l.OutputFluxChecked = cbOutputFlux->isChecked();
    for (size_t i = 0; i < cbDHM96.size(); ++i)
        l.DHM96Checked[i] = cbDHM96[i]->isChecked();
    l.MaterialIndex = std::max(cbDHM96mat->currentIndex(), 0);
    l.MaterialFile = leDHM96file->text();
}

// The base class fills its part first. The guard is taken after that and covers the branch widgets
// until the method ends.
void TBranchDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    // A switch has a topic of its own; the form may serve other branches next.
    if (editsSwitch())
        SetHelpContext(*this, kSwitchHelpContext);
    else if (HelpContextOf(*this) == kSwitchHelpContext)
        SetHelpContext(*this, 20404);
    // Loading another component can leave the current cell where it was, and then
    // currentCellChanged does not fire. The row's topic is therefore set again here.
    showRowHelp(DataGrid->currentRow());
    BranchDataFormLogic& l = Branch();
    setCombo(cbOutput, l.OutputIndex);
    cbOutputFlux->setVisible(l.OutputFluxVisible);
    cbOutputFlux->setChecked(l.OutputFluxChecked);
    DHM96Panel->setVisible(l.DHM96Visible);
    for (size_t i = 0; i < cbDHM96.size(); ++i)
        cbDHM96[i]->setChecked(l.DHM96Checked[i]);
    setCombo(cbDHM96mat, l.MaterialIndex);
    leDHM96file->setText(l.MaterialFile);
    leDHM96file->setVisible(l.MaterialFileVisible);
    btnDHM96file->setVisible(l.MaterialFileVisible);
}

// ---------------------------------------------------------------- transformer

TSatTrafoDataForm::TSatTrafoDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TBranchDataForm(std::make_unique<SatTrafoDataFormLogic>(ui, std::move(services)), parent)
{
    HighBox->hide();
    pNumPhases->hide();
    SatTrafoPanel = new QGroupBox(AttributeSheet);
    SatTrafoPanel->setObjectName(QStringLiteral("SatTrafoPanel"));
    auto* p = new QGridLayout(SatTrafoPanel);
    leI0_S = edit("leI0_S", QStringLiteral("Initial mag. current"), SatTrafoPanel);
    leF0_S = edit("leF0_S", QStringLiteral("Initial flux linkage"), SatTrafoPanel);
    leRm_S = edit("leRm_S", QStringLiteral("Magnetizing resistance"), SatTrafoPanel);
    leR0_S = edit("leR0_S", QStringLiteral("Zero sequence reluctance"), SatTrafoPanel);
    lR0_S = new QLabel(QStringLiteral("R0="), SatTrafoPanel);
    p->addWidget(new QLabel(QStringLiteral("I(0)="), SatTrafoPanel), 0, 0);
    p->addWidget(leI0_S, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("F(0)="), SatTrafoPanel), 0, 2);
    p->addWidget(leF0_S, 0, 3);
    p->addWidget(new QLabel(QStringLiteral("Rm="), SatTrafoPanel), 1, 0);
    p->addWidget(leRm_S, 1, 1);
    p->addWidget(lR0_S, 1, 2);
    p->addWidget(leR0_S, 1, 3);
    cb3leg_S = box("cb3leg_S", QStringLiteral("3-leg core"), SatTrafoPanel);
    cbRMS_S = box("cbRMS_S", QStringLiteral("RMS"), SatTrafoPanel);
    cb3wind_S = box("cb3wind_S", QStringLiteral("3-winding"), SatTrafoPanel);
    cb3wind_S->setChecked(true);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cb3leg_S);
    boxes->addWidget(cbRMS_S);
    boxes->addWidget(cb3wind_S);
    p->addLayout(boxes, 2, 0, 1, 4);
    // The size is a start value; showPanel sets the rows and columns from the logic's table.
    sgSatTrafo = new QTableWidget(4, 4, SatTrafoPanel);
    sgSatTrafo->setObjectName(QStringLiteral("sgSatTrafo"));
    sgSatTrafo->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // showPanel counts on this row height of 20 when it computes the height of the grid.
    sgSatTrafo->verticalHeader()->setDefaultSectionSize(20);
    sgSatTrafo->setMinimumWidth(330);
    sgSatTrafo->horizontalHeader()->setDefaultSectionSize(90);
    p->addWidget(sgSatTrafo, 3, 0, 1, 4);

    // Row 0 holds the headings, row 1 the couplings and row 2 the phase shifts. Column 0 holds the
    // captions, so winding w stands in column w + 1.
    CouplPhaseShiftPanel = new QWidget(SatTrafoPanel);
    CouplPhaseShiftPanel->setObjectName(QStringLiteral("CouplPhaseShiftPanel"));
    auto* cp = new QGridLayout(CouplPhaseShiftPanel);
    cp->addWidget(new QLabel(QStringLiteral("Coupling")), 1, 0);
    cp->addWidget(new QLabel(QStringLiteral("Phase shift")), 2, 0);
    const char* coupNames[3] = {"cbCoupP_S", "cbCoupS_S", "cbCoupT_S"};
    const char* editNames[3] = {"ePhaseShiftP_S", "ePhaseShiftS_S", "ePhaseShiftT_S"};
    // The primary has no list of phase shifts, so cbPhaseShift[0] stays null and loops over the
    // three windings must test for it.
    const char* listNames[3] = {nullptr, "cbPhaseShiftS_S", "cbPhaseShiftT_S"};
    const char* heads[3] = {"Prim.", "Sec.", "Tert."};
    for (int w = 0; w < 3; ++w) {
        cp->addWidget(new QLabel(QLatin1String(heads[w])), 0, w + 1);
        cbCoup[size_t(w)] = combo(coupNames[w], SatTrafoDataFormLogic::CouplingItems(), CouplPhaseShiftPanel);
        cp->addWidget(cbCoup[size_t(w)], 1, w + 1);
        ePhaseShift[size_t(w)] = edit(editNames[w], QString(), CouplPhaseShiftPanel);
        ePhaseShift[size_t(w)]->hide();
        ePhaseShift[size_t(w)]->installEventFilter(this);
        // The edit and the list share one cell of the grid; showPanel shows or hides them from the
        // logic's PhaseEditVisible and PhaseListVisible.
        auto* cell = new QHBoxLayout;
        cell->addWidget(ePhaseShift[size_t(w)]);
        cbPhaseShift[size_t(w)] = listNames[w] ? combo(listNames[w], {}, CouplPhaseShiftPanel) : nullptr;
        if (cbPhaseShift[size_t(w)])
            cell->addWidget(cbPhaseShift[size_t(w)]);
        cp->addLayout(cell, 2, w + 1);
        // The winding is captured by value: the handler runs long after the loop variable is gone.
        connect(cbCoup[size_t(w)], &QComboBox::currentIndexChanged, this, [this, w] {
            if (!Updating())
                CouplingChange(w);
        });
        // editingFinished comes on Enter or when the field loses focus, so a half-typed number
        // does not reach the logic.
        connect(ePhaseShift[size_t(w)], &QLineEdit::editingFinished, this, [this, w] {
            if (!Updating())
                PhaseShiftEditExit(w);
        });
    }
    p->addWidget(CouplPhaseShiftPanel, 4, 0, 1, 4);

    pNumWindings_S = new QWidget(SatTrafoPanel);
    pNumWindings_S->setObjectName(QStringLiteral("pNumWindings_S"));
    auto* nw = new QHBoxLayout(pNumWindings_S);
    nw->setContentsMargins(0, 0, 0, 0);
    nw->addWidget(new QLabel(QStringLiteral("#Windings")));
    // The list starts at "2", so the number of windings is the index + 2: index 0 is 2 windings
    // and index 4 is 6. showPanel, ReadState and NumWindingsChange rely on this offset, so a
    // change to the items must keep it or change all three.
    cbNumWind_S = combo("cbNumWind_S", {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                        QStringLiteral("5"), QStringLiteral("6")},
                        pNumWindings_S);
    nw->addWidget(cbNumWind_S);
    nw->addStretch();
    p->addWidget(pNumWindings_S, 5, 0, 1, 4);
    // The branch form's build() has already filled the side panels; index 0 puts this one above
    // the output group.
    SidePanels()->insertWidget(0, SatTrafoPanel);

    // clicked comes from the user and not from setChecked, so these two need no Updating() test.
    // currentIndexChanged comes from both, so the winding count below needs one.
    connect(cb3leg_S, &QCheckBox::clicked, this, [this] { Leg3Click(); });
    connect(cb3wind_S, &QCheckBox::clicked, this, [this] { Wind3Click(); });
    connect(cbNumWind_S, &QComboBox::currentIndexChanged, this, [this] {
        if (!Updating())
            NumWindingsChange();
    });
    // F1 opens the dialog's own topic, and on a field that field's description.
    SetHelpContext(*this, 2040403);
    for (QWidget* w : {static_cast<QWidget*>(leI0_S), static_cast<QWidget*>(leF0_S)})
        SetHelpContext(*w, 204040301);
    SetHelpContext(*leRm_S, 204040302);
    SetHelpContext(*leR0_S, 204040303);
    for (QWidget* w : {static_cast<QWidget*>(cb3leg_S), static_cast<QWidget*>(cbRMS_S), static_cast<QWidget*>(cb3wind_S)})
        SetHelpContext(*w, 204040304);
    SetHelpContext(*sgSatTrafo, 204040305);
}

// Fills the transformer panel from the logic. When the panel is hidden the widgets keep their old
// contents, which is why ReadState skips them in that case too.
void TSatTrafoDataForm::showPanel()
{
    UpdateGuard g(*this);
    SatTrafoDataFormLogic& l = Trafo();
    SatTrafoPanel->setVisible(l.PanelVisible);
    SatTrafoPanel->setTitle(QString());
    if (!l.PanelVisible)
        return;
    leI0_S->setText(l.I0);
    leF0_S->setText(l.F0);
    leRm_S->setText(l.Rm);
    leR0_S->setText(l.R0);
    leR0_S->setVisible(l.R0Visible);
    lR0_S->setVisible(l.R0Visible);
    cb3leg_S->setVisible(l.Leg3Visible);
    cb3leg_S->setChecked(l.Leg3Checked);
    cbRMS_S->setChecked(l.RmsChecked);
    cb3wind_S->setVisible(l.Wind3Visible);
    cb3wind_S->setChecked(l.Wind3Checked);
    CouplPhaseShiftPanel->setVisible(l.CouplingVisible);
    for (int w = 0; w < 3; ++w) {
        setCombo(cbCoup[size_t(w)], l.CouplingIndex[size_t(w)]);
        ePhaseShift[size_t(w)]->setText(l.PhaseEdit[size_t(w)]);
        ePhaseShift[size_t(w)]->setVisible(l.PhaseEditVisible[size_t(w)]);
        // Null for the primary winding.
        if (cbPhaseShift[size_t(w)]) {
            setComboItems(cbPhaseShift[size_t(w)], l.PhaseList[size_t(w)], l.PhaseListText[size_t(w)]);
            cbPhaseShift[size_t(w)]->setVisible(l.PhaseListVisible[size_t(w)]);
        }
    }
    cbCoup[2]->setVisible(l.TertiaryCouplingVisible);
    cbPhaseShift[1]->setEnabled(l.SecListEnabled);
    pNumWindings_S->setVisible(l.WindingsVisible);
    // Three windings select index 1, the reverse of the index + 2 used for reading.
    setCombo(cbNumWind_S, l.NumWindings - 2);
    // Row and column 0 of the logic's table are the headers.
    sgSatTrafo->setRowCount(l.GridRows - 1);
    sgSatTrafo->setColumnCount(l.GridCols - 1);
    // With GridCols = 4 the labels come from Grid[0][1] to Grid[0][3] and the widget has three
    // columns. Widget cell (0, 0) is Grid[1][1], an offset ReadState undoes.
    QStringList heads, rows;
    for (int c = 1; c < l.GridCols; ++c)
        heads << l.Grid[0][size_t(c)];
    for (int r = 1; r < l.GridRows; ++r)
        rows << l.Grid[size_t(r)][0];
    sgSatTrafo->setHorizontalHeaderLabels(heads);
    sgSatTrafo->setVerticalHeaderLabels(rows);
    // setItem takes ownership and deletes the item it replaces, so refilling on every refresh does
    // not pile up items.
    for (int r = 1; r < l.GridRows; ++r)
        for (int c = 1; c < l.GridCols; ++c)
            sgSatTrafo->setItem(r - 1, c - 1, new QTableWidgetItem(l.Grid[size_t(r)][size_t(c)]));
    // The grid is as high as its contents: with GridRows = 4 that is the header, 3 rows of 20 and
    // 4 more pixels.
    sgSatTrafo->setFixedHeight(sgSatTrafo->horizontalHeader()->sizeHint().height() + 20 * (l.GridRows - 1) + 4);
}

void TSatTrafoDataForm::ShowState()
{
    TBranchDataForm::ShowState();
    showPanel();
}

// With the panel hidden showPanel has not filled the widgets, and reading them would overwrite the
// logic's values with leftovers of an earlier state.
void TSatTrafoDataForm::ReadState()
{
    TBranchDataForm::ReadState();
    SatTrafoDataFormLogic& l = Trafo();
    if (!l.PanelVisible)
        return;
    l.I0 = leI0_S->text();
    l.F0 = leF0_S->text();
    l.Rm = leRm_S->text();
    l.R0 = leR0_S->text();
    l.Leg3Checked = cb3leg_S->isChecked();
    l.RmsChecked = cbRMS_S->isChecked();
    l.Wind3Checked = cb3wind_S->isChecked();
    for (int w = 0; w < 3; ++w) {
        l.CouplingIndex[size_t(w)] = std::max(cbCoup[size_t(w)]->currentIndex(), 0);
        l.PhaseEdit[size_t(w)] = ePhaseShift[size_t(w)]->text();
        // The phase shift is kept as text and not as an index, because the list can be refilled
        // with other items; setComboItems looks the text up again.
        if (cbPhaseShift[size_t(w)])
            l.PhaseListText[size_t(w)] = cbPhaseShift[size_t(w)]->currentText();
    }
    l.NumWindings = cbNumWind_S->currentIndex() + 2;
    // A cell without an item leaves the logic's value as it was.
    for (int r = 1; r < l.GridRows; ++r)
        for (int c = 1; c < l.GridCols; ++c)
            if (QTableWidgetItem* it = sgSatTrafo->item(r - 1, c - 1))
                l.Grid[size_t(r)][size_t(c)] = it->text();
}

// `winding` is 0 for the primary, 1 for the secondary and 2 for the tertiary. The whole form is
// redrawn, as the logic decides which phase shift fields each winding shows.
void TSatTrafoDataForm::CouplingChange(int winding)
{
    ReadState();
    Trafo().CouplingChange(winding, cbCoup[size_t(winding)]->currentIndex());
    ShowState();
}

// Redraws the transformer panel alone; the widgets of the base forms are left as they are.
void TSatTrafoDataForm::Leg3Click()
{
    ReadState();
    Trafo().Leg3Click(cb3leg_S->isChecked());
    showPanel();
}

void TSatTrafoDataForm::Wind3Click()
{
    ReadState();
    Trafo().Wind3Click(cb3wind_S->isChecked());
    ShowState();
}

// The new count reaches the logic before ShowState, which then sizes the grid from the logic's
// GridRows and GridCols.
void TSatTrafoDataForm::NumWindingsChange()
{
    ReadState();
    Trafo().NumWindingsChange(cbNumWind_S->currentIndex() + 2);
    ShowState();
}

// Hands over this one field without a full ReadState or a redraw, so leaving the field does not
// disturb the others.
void TSatTrafoDataForm::PhaseShiftEditExit(int winding)
{
    Trafo().PhaseEdit[size_t(winding)] = ePhaseShift[size_t(winding)]->text();
    Trafo().PhaseShiftEditExit(winding);
}

void TSatTrafoDataForm::PageChanging()
{
    Trafo().PageChanging();
}

// ---------------------------------------------------------------- diode

TDiodeNDataForm::TDiodeNDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<DiodeNDataFormLogic>(ui, std::move(services)), parent)
{
    DiodeNBox = new QGroupBox(QStringLiteral("Nonlinear diode"), AttributeSheet);
    DiodeNBox->setObjectName(QStringLiteral("DiodeNBox"));
    auto* g = new QGridLayout(DiodeNBox);
    DiodeNKind = combo("DiodeNKind", DiodeNDataFormLogic::KindItems(), DiodeNBox);
    DiodeNOutput = combo("DiodeNOutput", BranchDataFormLogic::OutputItems(), DiodeNBox);
    lDiodeNOutput = new QLabel(QStringLiteral("&Output:"), DiodeNBox);
    // The buddy makes Alt+O on the label move the focus to the combo box; the kind label works the
    // same way with Alt+K.
    lDiodeNOutput->setBuddy(DiodeNOutput);
    auto* lKind = new QLabel(QStringLiteral("&Kind:"), DiodeNBox);
    lKind->setBuddy(DiodeNKind);
    g->addWidget(lKind, 0, 0);
    g->addWidget(DiodeNKind, 0, 1);
    g->addWidget(lDiodeNOutput, 1, 0);
    g->addWidget(DiodeNOutput, 1, 1);
    cbDiodeNSnubOn = box("cbDiodeNSnubOn", QStringLiteral("Snubbers on"), DiodeNBox);
    cbDiodeNEchoOn = box("cbDiodeNEchoOn", QStringLiteral("Printout (echo)"), DiodeNBox);
    cbDiodeNExpZnO = box("cbDiodeNExpZnO", QStringLiteral("Exponential ZnO"), DiodeNBox);
    cbDiodeNExpZnO->setToolTip(QStringLiteral("Uses ZnO with reverse blocking. Requires Zod >2009"));
    ViewDiodeN = new QPushButton(QStringLiteral("&View"), DiodeNBox);
    ViewDiodeN->setObjectName(QStringLiteral("ViewDiodeN"));
    ViewDiodeN->setAutoDefault(false);
    g->addWidget(cbDiodeNSnubOn, 2, 0, 1, 2);
    g->addWidget(cbDiodeNEchoOn, 3, 0, 1, 2);
    g->addWidget(cbDiodeNExpZnO, 4, 0, 1, 2);
    g->addWidget(ViewDiodeN, 5, 0, 1, 2);
    SidePanels()->addWidget(DiodeNBox);
    SidePanels()->addStretch();

    // The kind, the snubber box and the echo box tell the logic at once. The output list and the
    // ZnO box have no handler and are picked up by the next ReadState.
    connect(DiodeNKind, &QComboBox::currentIndexChanged, this, [this] {
        if (!Updating())
            KindChange();
    });
    connect(cbDiodeNSnubOn, &QCheckBox::clicked, this, [this] { SnubClick(); });
    connect(cbDiodeNEchoOn, &QCheckBox::clicked, this, [this] { EchoClick(); });
    connect(ViewDiodeN, &QPushButton::clicked, this, [this] { ViewClick(); });
}

void TDiodeNDataForm::ReadState()
{
    TCompDataForm::ReadState();
    DiodeNDataFormLogic& l = Diode();
    l.KindIndex = std::max(DiodeNKind->currentIndex(), 0);
    l.OutputIndex = std::max(DiodeNOutput->currentIndex(), 0);
    l.SnubChecked = cbDiodeNSnubOn->isChecked();
    l.EchoChecked = cbDiodeNEchoOn->isChecked();
    l.ExpZnOChecked = cbDiodeNExpZnO->isChecked();
}

// The output list is hidden together with its label, so that no caption is left standing alone.
void TDiodeNDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    DiodeNDataFormLogic& l = Diode();
    setCombo(DiodeNKind, l.KindIndex);
    setCombo(DiodeNOutput, l.OutputIndex);
    DiodeNOutput->setVisible(l.OutputVisible);
    lDiodeNOutput->setVisible(l.OutputVisible);
    cbDiodeNSnubOn->setChecked(l.SnubChecked);
    cbDiodeNEchoOn->setChecked(l.EchoChecked);
    cbDiodeNExpZnO->setChecked(l.ExpZnOChecked);
    cbDiodeNExpZnO->setVisible(l.ExpZnOVisible);
    // Without a chart service there is nothing to view with, so the button is greyed.
    ViewDiodeN->setEnabled(l.Services().Chart != nullptr);
}

// Reads the other fields first, since the ShowState at the end rewrites them all from the logic.
void TDiodeNDataForm::KindChange()
{
    ReadState();
    Diode().KindChange(DiodeNKind->currentIndex());
    ShowState();
}

void TDiodeNDataForm::SnubClick()
{
    ReadState();
    Diode().SnubClick(cbDiodeNSnubOn->isChecked());
    ShowState();
}

void TDiodeNDataForm::EchoClick()
{
    ReadState();
    Diode().EchoClick(cbDiodeNEchoOn->isChecked());
    ShowState();
}

// ReadState comes first so that the view is made from the values on screen, including those not
// yet confirmed with OK.
void TDiodeNDataForm::ViewClick()
{
    ReadState();
    Diode().ViewClick();
    ShowState();
}

} // namespace rz
