/*
 * Two modal dialogs: one edits a single terminal of a component, the other settles clashing node
 * names. The node dialog keeps its data in logic_ and uses the widgets as a view: InputNode loads
 * the logic, showState copies it to the controls, the dialog runs, readState copies the controls
 * back and Store ends the edit. Ground clicks go straight to the logic, which is why readState
 * leaves them out. The conflict dialog has no such state: Load fills its grids and Answer reads
 * the controls. Both can be run by a passed-in function instead of exec().
 */
#include "dialogs/groups/gui/NodeForms.h"
#include "services/gui/HelpContext.h"

#include "model/Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rz {

namespace {

// The ground sign for directions 1 down, 2 up, 3 left, 4 right.
QString groundGlyph(int dir)
{
    switch (dir) {
    case 1: return QStringLiteral("⏚ ↓");
    case 2: return QStringLiteral("⏚ ↑");
    case 3: return QStringLiteral("⏚ ←");
    case 4: return QStringLiteral("⏚ →");
    default: return QString();
    }
}

// The list starts hidden; showState later shows the one that fits the node, if there is one. The
// parent owns it, so the form keeps a plain pointer.
QComboBox* roleList(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->hide();
    return c;
}

QTableWidget* nameGrid(const char* name, const QString& header, bool editable, QWidget* parent)
{
    auto* g = new QTableWidget(0, 1, parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels({header});
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setMinimumSize(160, 180);
    if (!editable)
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// One row more than there are names: three names give rows 0 to 3, with row 3 blank. Answer relies
// on this extra row and stops before it, so the two must change together.
void fillGrid(QTableWidget* g, const QStringList& names)
{
    g->setRowCount(int(names.size()) + 1);
    for (int r = 0; r < names.size(); ++r)
        g->setItem(r, 0, new QTableWidgetItem(names[r]));
    g->setItem(int(names.size()), 0, new QTableWidgetItem(QString()));
}

} // namespace

TNodeDataForm::TNodeDataForm(UiServices& ui, QWidget* owner) : QDialog(owner), logic_(ui)
{
    setObjectName(QStringLiteral("NodeDataForm"));
    setWindowTitle(QStringLiteral("Node data"));
    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    NameLabel = new QLabel(QStringLiteral("&Name:"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setMaximumWidth(90);
    NameLabel->setBuddy(NameEdit);
    nameRow->addWidget(NameLabel);
    nameRow->addWidget(NameEdit);
    nameRow->addStretch();
    top->addLayout(nameRow);
    DisplayBtn = new QCheckBox(QStringLiteral("&Name on screen"), this);
    UserNamedBtn = new QCheckBox(QStringLiteral("UserNamed"), this);
    // Disabled because it just reports: showState sets it and readState does not read it back.
    UserNamedBtn->setEnabled(false);
    ShortCirBtn = new QCheckBox(QStringLiteral("&Short circuit"), this);
    PhaseLabel = new QLabel(this);
    top->addWidget(DisplayBtn);
    top->addWidget(UserNamedBtn);
    top->addWidget(ShortCirBtn);
    top->addWidget(PhaseLabel);
    PhaseIndexPanel = new QWidget(this);
    auto* pi = new QHBoxLayout(PhaseIndexPanel);
    pi->setContentsMargins(0, 0, 0, 0);
    pi->addWidget(new QLabel(QStringLiteral("Phase index:"), PhaseIndexPanel));
    udPhaseIndex = new QSpinBox(PhaseIndexPanel);
    udPhaseIndex->setObjectName(QStringLiteral("udPhaseIndex"));
    udPhaseIndex->setRange(0, NodeDataFormLogic::kMaxPhaseIndex);
    PhaseIndexPanel->setToolTip(
        QStringLiteral("Override automatic phase index 0..26, inspect expected value inside group"));
    pi->addWidget(udPhaseIndex);
    pi->addStretch();
    top->addWidget(PhaseIndexPanel);
    auto* groundRow = new QHBoxLayout;
    GroundBtn = new QCheckBox(QStringLiteral("&Ground"), this);
    GroundBtn->setObjectName(QStringLiteral("GroundBtn"));
    spGround = new QToolButton(this);
    spGround->setObjectName(QStringLiteral("spGround"));
    groundRow->addWidget(GroundBtn);
    groundRow->addWidget(spGround);
    groundRow->addStretch();
    top->addLayout(groundRow);
    // The items given to these four lists are placeholders; showState replaces those of the list
    // it shows with the ones the logic holds for the loaded node.
    cbTacsNode = roleList("cbTacsNode", TacsNodeItems(), this);
    cbModelNode = roleList("cbModelNode", ModelNodeItems(), this);
    cbMachNode = roleList("cbMachNode", MachNodeItems(), this);
    cbSMNode = roleList("cbSMNode", SMNodeItems(4), this);
    for (QComboBox* c : {cbTacsNode, cbModelNode, cbMachNode, cbSMNode})
        top->addWidget(c);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setDefault(true);
    // Escape and the close box leave the node as it was; Cancel says so.
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    SetHelpContext(*this, 20402);
    connect(HelpButton, &QPushButton::clicked, this, [this] { AskHelp(*this); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(HelpButton);
    top->addLayout(buttons);
    // The window follows its layout's size hint, so it shrinks and grows as rows are hidden or
    // shown, and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // OK is not tied to accept() directly, since OkClick may refuse the input and keep the dialog
    // open.
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    // clicked comes from the user and not from setChecked, so showGround can set the box without
    // calling this handler again.
    connect(GroundBtn, &QCheckBox::clicked, this, [this](bool on) {
        logic_.GroundClick(on);
        showGround();
    });
    connect(spGround, &QToolButton::clicked, this, [this] {
        logic_.GroundSymbolClick();
        showGround();
    });
}

// Null when the node has no role list; both callers test for that before they use the result.
QComboBox* TNodeDataForm::shownList() const
{
    switch (logic_.Shown) {
    case NodeDataFormLogic::RoleList::Tacs: return cbTacsNode;
    case NodeDataFormLogic::RoleList::Model: return cbModelNode;
    case NodeDataFormLogic::RoleList::Mach: return cbMachNode;
    case NodeDataFormLogic::RoleList::SM: return cbSMNode;
    default: return nullptr;
    }
}

// Runs after each ground click as well as from showState. The direction button needs both a
// visible and a ticked ground box; a direction outside 1 to 4 leaves its text empty.
void TNodeDataForm::showGround()
{
    GroundBtn->setVisible(logic_.GroundVisible);
    GroundBtn->setChecked(logic_.GroundChecked);
    spGround->setVisible(logic_.GroundVisible && logic_.GroundChecked);
    spGround->setText(groundGlyph(logic_.GroundDir));
}

void TNodeDataForm::showState()
{
    const NodeDataFormLogic& l = logic_;
    setWindowTitle(l.Caption);
    NameLabel->setText(l.NameLabel);
    // The limit comes before the text: with the limit of an earlier node still set, a longer new
    // name would be cut.
    NameEdit->setMaxLength(l.MaxLength);
    NameEdit->setText(l.NameText);
    DisplayBtn->setChecked(l.NameOnScreen);
    UserNamedBtn->setChecked(l.UserNamed);
    ShortCirBtn->setChecked(l.ShortCir);
    ShortCirBtn->setVisible(l.ShortCirVisible);
    PhaseLabel->setText(l.PhaseText);
    PhaseLabel->setVisible(!l.PhaseText.isEmpty());
    PhaseIndexPanel->setVisible(l.PhaseIndexVisible);
    udPhaseIndex->setValue(l.PhaseIndex);
    for (QComboBox* c : {cbTacsNode, cbModelNode, cbMachNode, cbSMNode})
        c->hide();
    // The list is refilled on each load, as its items can differ between nodes; an index of -1
    // would leave it with no selection.
    if (QComboBox* c = shownList()) {
        c->clear();
        c->addItems(l.Items);
        c->setCurrentIndex(l.ItemIndex);
        c->show();
    }
    showGround();
}

void TNodeDataForm::readState()
{
    NodeDataFormLogic& l = logic_;
    l.NameText = NameEdit->text();
    l.NameOnScreen = DisplayBtn->isChecked();
    l.ShortCir = ShortCirBtn->isChecked();
    l.PhaseIndex = udPhaseIndex->value();
    if (QComboBox* c = shownList())
        l.ItemIndex = c->currentIndex();
}

// Input is checked on the logic's copy, so the controls are read first. When the logic refuses,
// accept() is not called and the user can go on editing.
void TNodeDataForm::OkClick()
{
    readState();
    if (logic_.OkClick())
        accept();
}

// False for a missing node, before anything is loaded, and for a cancelled dialog, before Store is
// called. The form can be used again, since Load and showState run anew for the next node.
bool TNodeDataForm::InputNode(TRorazodComp& comp, int nodeNo, const std::function<int(TNodeDataForm&)>& modal)
{
    if (!comp.GetNode(nodeNo))
        return false;
    logic_.Load(comp, nodeNo);
    showState();
    // Centres the dialog over its parent. adjustSize comes first because rows were just hidden or
    // shown: an 800 by 600 parent and a 300 by 200 dialog give the offset (250, 200), which
    // mapToGlobal turns into screen coordinates.
    if (QWidget* w = parentWidget()) {
        const QRect g = w->geometry();
        adjustSize();
        move(w->mapToGlobal(QPoint(g.width() / 2 - width() / 2, g.height() / 2 - height() / 2)));
    }
    OkButton->setFocus();
    const int r = modal ? modal(*this) : exec();
    if (r != QDialog::Accepted)
        return false;
    // Read again because a passed-in `modal` may return Accepted without going through OkClick.
    readState();
    logic_.Store();
    return true;
}

TNodeConflictForm::TNodeConflictForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NodeConflictForm"));
    setWindowTitle(QStringLiteral("Node Conflicts"));
    auto* top = new QVBoxLayout(this);
    auto* grids = new QHBoxLayout;
    sgOriginal = nameGrid("sgOriginal", QStringLiteral("Original circuit"), false, this);
    sgImported = nameGrid("sgImported", QStringLiteral("Imported circuit"), true, this);
    grids->addWidget(sgOriginal);
    grids->addWidget(sgImported);
    auto* side = new QVBoxLayout;
    auto* actions = new QGroupBox(QStringLiteral("Actions"), this);
    actions->setObjectName(QStringLiteral("rgActions"));
    actions->setToolTip(
        QStringLiteral("Keep names (risky), Set blank (same as Paste/Import), Add identifier (#char limitations)"));
    auto* a = new QVBoxLayout(actions);
    rbKeep = new QRadioButton(QStringLiteral("Keep names"), actions);
    rbBlank = new QRadioButton(QStringLiteral("Set blank"), actions);
    rbIdentifier = new QRadioButton(QStringLiteral("Add identifier"), actions);
    rbKeep->setChecked(true);
    a->addWidget(rbKeep);
    a->addWidget(rbBlank);
    a->addWidget(rbIdentifier);
    side->addWidget(actions);
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel(QStringLiteral("Identifier"), this));
    leIdentifier = new QLineEdit(this);
    leIdentifier->setObjectName(QStringLiteral("leIdentifier"));
    leIdentifier->setMaxLength(1);
    leIdentifier->setMaximumWidth(40);
    idRow->addWidget(leIdentifier);
    idRow->addStretch();
    side->addLayout(idRow);
    cbConnect = new QCheckBox(QStringLiteral("Connect duplicate sub-circuit nodes"), this);
    cbConnect->setObjectName(QStringLiteral("cbConnect"));
    cbConnect->setToolTip(QStringLiteral("Works with 'Set blank'"));
    side->addWidget(cbConnect);
    side->addStretch();
    grids->addLayout(side);
    top->addLayout(grids);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    SetHelpContext(*this, 20417);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { AskHelp(*this); });
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    top->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TNodeConflictForm::Load(const QStringList& original, const QStringList& imported)
{
    fillGrid(sgOriginal, original);
    fillGrid(sgImported, imported);
}

// Row r of the result belongs to imported[r]: a cleared cell or a missing item gives an empty
// string instead of being skipped, so positions hold. Text typed in the last, extra row is not
// returned.
NodeConflictAnswer TNodeConflictForm::Answer() const
{
    NodeConflictAnswer a;
    a.Action = rbBlank->isChecked()        ? NodeConflictAction::SetBlank
               : rbIdentifier->isChecked() ? NodeConflictAction::AddIdentifier
                                           : NodeConflictAction::KeepNames;
    a.Identifier = leIdentifier->text();
    a.Connect = cbConnect->isChecked();
    for (int r = 0; r + 1 < sgImported->rowCount(); ++r)
        a.Imported << (sgImported->item(r, 0) ? sgImported->item(r, 0)->text() : QString());
    return a;
}

// A new form is built for each call, so no choice carries over from an earlier merge. `answer` is
// written only after OK.
bool QtNodeConflictResolver::ResolveConflicts(const QStringList& original, const QStringList& imported,
                                              NodeConflictAnswer& answer)
{
    TNodeConflictForm form(owner_);
    form.Load(original, imported);
    // The geometry of the owner's top-level window is in screen coordinates, so no mapping is
    // needed: a window 1000 wide at left 100 and a form 400 wide give x = 100 + 500 - 200 = 400.
    // Without an owner this step is passed over.
    if (QWidget* w = owner_ ? owner_->window() : nullptr) {
        form.adjustSize();
        const QRect g = w->geometry();
        form.move(g.left() + g.width() / 2 - form.width() / 2, g.top() + g.height() / 2 - form.height() / 2);
    }
    const int r = modal_ ? modal_(form) : form.exec();
    if (r != QDialog::Accepted)
        return false;
    answer = form.Answer();
    return true;
}

} // namespace rz
