/*
 * Connects the widgets of three component dialogs to the logic objects that hold their state. Each
 * constructor hands a new logic object to TCompDataForm and builds the controls; Usp(), Cards()
 * and Tacs() give access to that object afterwards. ShowState copies the logic's fields into the
 * controls and ReadState copies them back, both after the base version has run. The edit buttons
 * read, call the logic and show again, in that order, because ShowState would otherwise put old
 * values over what was just typed. Clicks on Protect, caret moves and keys in the data grid arrive
 * through event filters.
 */
#include "dialogs/userdef/gui/UserDefForms.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

namespace rz {

using namespace formkit;

// ---------------------------------------------------------------- user-specified

TUSPDataForm::TUSPDataForm(UiServices& ui, CompDataServices services, PasswordPrompt& prompt, TMasterPassword master,
                           QWidget* parent)
    : TCompDataForm(std::make_unique<USPDataFormLogic>(ui, std::move(services), prompt, std::move(master)), parent),
      UserSpecGroup(new QGroupBox(QStringLiteral(" User specified "), AttributeSheet)),
      rgMethod("rgMethod", QStringLiteral("Method"), USPDataFormLogic::MethodItems(), UserSpecGroup)
{
    setObjectName(QStringLiteral("USPDataForm"));
    UserSpecGroup->setObjectName(QStringLiteral("UserSpecGroup"));
    auto* g = new QGridLayout(UserSpecGroup);
    NameEdit = Edit("NameEdit", UserSpecGroup, {}, 160);
    // The limit also cuts a longer text set from code: of a name with 85 characters the box keeps
    // the first 79, and ReadState returns those.
    NameEdit->setMaxLength(USPDataFormLogic::kNameLength);
    EditBtn = Button("EditBtn", QStringLiteral("&Edit..."), UserSpecGroup);
    EmptyBox = Box("EmptyBox", QStringLiteral("Empty"), UserSpecGroup);
    UspParamsBox = Box("UspParamsBox", QStringLiteral("&Send parameters"), UserSpecGroup);
    Usp3ph5Box = Box("Usp3ph5Box", QStringLiteral("Internal phase seq."), UserSpecGroup);
    ProtectBox = Box("ProtectBox", QStringLiteral("Protect"), UserSpecGroup);
    ProtectBox->installEventFilter(this);
    rgMethod.Box->setToolTip(
        QStringLiteral("$INCLUDE:Classical, $INSERT: Larger, Use file: Rely on external file Name.lib"));
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), UserSpecGroup);
    // The buddy makes the label's mnemonic work: Alt+N moves the focus to the name box.
    nameLabel->setBuddy(NameEdit);
    g->addWidget(nameLabel, 0, 0);
    g->addWidget(NameEdit, 0, 1);
    g->addWidget(EditBtn, 1, 0);
    g->addWidget(EmptyBox, 1, 1);
    g->addWidget(UspParamsBox, 2, 0, 1, 2);
    g->addWidget(Usp3ph5Box, 3, 0, 1, 2);
    g->addWidget(rgMethod.Box, 4, 0, 1, 2);
    g->addWidget(ProtectBox, 5, 0, 1, 2);
    SidePanels()->addWidget(UserSpecGroup);
    SidePanels()->addStretch();
    connect(EditBtn, &QPushButton::clicked, this, [this] { USPEditBtnClick(); });
    // Uses clicked, not toggled, because setChecked() from code does not emit it. Filling the box
    // in ShowState therefore does not run the logic's click handler.
    connect(UspParamsBox, &QCheckBox::clicked, this, [this](bool on) {
        Usp().UspParamsBoxClick(on);
        Usp3ph5Box->setEnabled(on);
    });
}

bool TUSPDataForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ProtectBox) {
        if (e->type() == QEvent::MouseButtonPress) {
            // The press is swallowed, so the box does not toggle itself. The logic decides, and
            // the tick is then set from ProtectChecked; if the logic leaves that value alone, the
            // tick stays as it was.
            ProtectBoxMouseDown();
            return true;
        }
        // Qt sends a double click in place of the second press, so a quick second click is dropped
        // here. The release is dropped as well, since the box never saw the press that belongs to
        // it.
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return TCompDataForm::eventFilter(watched, e);
}

// Updates just the tick and the two buttons that depend on it. A full ShowState would put the
// logic's old name over one typed since the last ReadState.
void TUSPDataForm::ProtectBoxMouseDown()
{
    Usp().ProtectBoxMouseDown();
    ProtectBox->setChecked(Usp().ProtectChecked);
    EditBtn->setEnabled(Usp().EditEnabled());
    SupBtn->setEnabled(Logic().SupEnabled() && Usp().EditEnabled());
}

void TUSPDataForm::USPEditBtnClick()
{
    // The logic must see the current name and options before it starts editing, and ShowState then
    // displays whatever the edit changed in them.
    ReadState();
    Usp().USPEditBtnClick();
    ShowState();
}

void TUSPDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    USPDataFormLogic& l = Usp();
    SetText(NameEdit, l.NameText);
    SetCheck(EmptyBox, l.EmptyChecked);
    SetCheck(UspParamsBox, l.SendParams);
    SetCheck(Usp3ph5Box, l.InternalSeq);
    Usp3ph5Box->setEnabled(l.SendParams);
    rgMethod.Box->setVisible(l.MethodVisible);
    rgMethod.SetIndex(l.MethodIndex);
    SetCheck(ProtectBox, l.ProtectChecked);
    EditBtn->setEnabled(l.EditEnabled());
    // Set after the base version so that protection counts too. With SupEnabled() true and Protect
    // ticked, this gives true && false, and the button is disabled.
    SupBtn->setEnabled(l.SupEnabled() && l.EditEnabled());
}

// ProtectBox is not read here: the logic's ProtectChecked is the state that counts, and the mouse
// handler has already updated it.
void TUSPDataForm::ReadState()
{
    TCompDataForm::ReadState();
    USPDataFormLogic& l = Usp();
    l.NameText = NameEdit->text();
    l.EmptyChecked = EmptyBox->isChecked();
    l.SendParams = UspParamsBox->isChecked();
    l.InternalSeq = Usp3ph5Box->isChecked();
    // A negative index, meaning no choice, becomes 0, so the logic gets the first method rather
    // than -1.
    l.MethodIndex = std::max(rgMethod.Index(), 0);
}

// ---------------------------------------------------------------- additional cards

TAdditionalDataForm::TAdditionalDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<AdditionalDataFormLogic>(ui, std::move(services)), parent)
{
    setObjectName(QStringLiteral("AdditionalDataForm"));
    auto* panel = new QWidget(AttributeSheet);
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    cbCard = Combo("cbCard", AdditionalDataFormLogic::SectionItems(), panel);
    auto* cardLabel = new QLabel(QStringLiteral("&Card:"), panel);
    cardLabel->setBuddy(cbCard);
    AdditionalEdit = Button("AdditionalEdit", QStringLiteral("&Edit..."), panel);
    pPosition = new QLabel(panel);
    pPosition->setObjectName(QStringLiteral("pPosition"));
    pPosition->setFrameShape(QFrame::Panel);
    pPosition->setMinimumWidth(60);
    top->addWidget(cardLabel);
    top->addWidget(cbCard);
    top->addWidget(AdditionalEdit);
    top->addStretch();
    top->addWidget(pPosition);
    mMemo = new QPlainTextEdit(panel);
    mMemo->setObjectName(QStringLiteral("mMemo"));
    // Without wrapping, a line on screen is a line of the text, so the position shown agrees with
    // what the user sees. The fixed-pitch font below keeps the columns aligned.
    mMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    mMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mMemo->setFont(QFont(QStringLiteral("Courier New"), 9));
    mMemo->setMinimumSize(560, 220);
    mMemo->installEventFilter(this);
    // A QPlainTextEdit receives keys itself but mouse events through its viewport, so both objects
    // need the filter.
    mMemo->viewport()->installEventFilter(this);
    l->addLayout(top);
    l->addWidget(mMemo);
    LowerPanels()->addWidget(panel);
    connect(AdditionalEdit, &QPushButton::clicked, this, [this] { AdditionalEditClick(); });
}

bool TAdditionalDataForm::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == mMemo && e->type() == QEvent::KeyRelease) ||
        (watched == mMemo->viewport() && e->type() == QEvent::MouseButtonRelease)) {
        // The base filter's result is returned unchanged, so following the caret does not swallow
        // the event. The release is a good moment to look, as the caret was already moved by the
        // press or the drag.
        const bool r = TCompDataForm::eventFilter(watched, e);
        CaretMoved();
        return r;
    }
    return TCompDataForm::eventFilter(watched, e);
}

void TAdditionalDataForm::CaretMoved()
{
    const QTextCursor c = mMemo->textCursor();
    // The text goes first because the position is an index into it. Line breaks count as one
    // character in both: with "AB" and "CD" on two lines, position 4 lies between C and D. With a
    // selection, position() is the end that moves, not the anchor.
    Cards().CardText = mMemo->toPlainText();
    Cards().MemoCaretMoved(c.position());
    pPosition->setText(Cards().PositionText);
}

void TAdditionalDataForm::AdditionalEditClick()
{
    ReadState();
    Cards().AdditionalEditClick();
    ShowState();
}

void TAdditionalDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    AdditionalDataFormLogic& l = Cards();
    // setPlainText() resets the caret and clears the undo history, so an unchanged text is left
    // alone.
    if (mMemo->toPlainText() != l.CardText)
        mMemo->setPlainText(l.CardText);
    SetCombo(cbCard, l.SectionIndex);
    pPosition->setText(l.PositionText);
    // These come after the base ShowState so that the grids and the phase field end up hidden
    // whatever it did with them. The card text takes their place.
    DataGrid->setVisible(false);
    NodeGrid->setVisible(false);
    pNumPhases->setVisible(false);
}

void TAdditionalDataForm::ReadState()
{
    TCompDataForm::ReadState();
    Cards().CardText = mMemo->toPlainText();
    Cards().SectionIndex = cbCard->currentIndex();
}

// ---------------------------------------------------------------- control-system devices

TTACSDataForm::TTACSDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<TACSDataFormLogic>(ui, std::move(services)), parent),
      CouplingGroup(new QGroupBox(QStringLiteral("TACS coupling to circuit"), AttributeSheet)),
      rgDREL_OUT92("rgDREL_OUT92", QStringLiteral("Internal variables"),
                   {QStringLiteral("Synchronous machines"), QStringLiteral("Universal machines")}, CouplingGroup)
{
    setObjectName(QStringLiteral("TACSDataForm"));
    FortranGroup = new QGroupBox(QStringLiteral(" FORTRAN "), AttributeSheet);
    FortranGroup->setObjectName(QStringLiteral("FortranGroup"));
    auto* fl = new QHBoxLayout(FortranGroup);
    mFortran = new QPlainTextEdit(FortranGroup);
    mFortran->setObjectName(QStringLiteral("mFortran"));
    auto* out = new QLabel(QStringLiteral("O&UT="), FortranGroup);
    out->setBuddy(mFortran);
    fl->addWidget(out, 0, Qt::AlignTop);
    fl->addWidget(mFortran);

    CouplingGroup->setObjectName(QStringLiteral("CouplingGroup"));
    auto* cl = new QVBoxLayout(CouplingGroup);
    cbDREL_OutKind = Combo("cbDREL_OutKind", TACSDataFormLogic::CouplingItems(), CouplingGroup);
    cl->addWidget(cbDREL_OutKind);
    cl->addWidget(rgDREL_OUT92.Box);
    UMPanel = new QWidget(CouplingGroup);
    UMPanel->setObjectName(QStringLiteral("UMPanel"));
    auto* ul = new QFormLayout(UMPanel);
    ul->addRow(new QLabel(QStringLiteral("For UM specify:"), UMPanel));
    cbVariable = Combo("cbVariable", TACSDataFormLogic::VariableItems(), UMPanel);
    ul->addRow(QStringLiteral("Variable type"), cbVariable);
    udMachine = Spin("udMachine", 1, 26, UMPanel);
    // With the line edit read-only, the number changes by stepping only and stays within 1 to 26,
    // with no half-typed value.
    udMachine->findChild<QLineEdit*>()->setReadOnly(true);
    ul->addRow(QStringLiteral("Machine number"), udMachine);
    cl->addWidget(UMPanel);
    SMNote = new QLabel(QStringLiteral("For synchronous machines:\nConnect to node of the machine"), CouplingGroup);
    SMNote->setObjectName(QStringLiteral("SMNote"));
    cl->addWidget(SMNote);

    pcInput = new QTabWidget(AttributeSheet);
    pcInput->setObjectName(QStringLiteral("pcInput"));
    // Created without a parent, as addTab() below makes the tab widget its owner.
    InputSheet = new QWidget;
    auto* il = new QFormLayout(InputSheet);
    for (int i = 0; i < 5; ++i) {
        cbSign[size_t(i)] = Combo("cbSign", TACSDataFormLogic::SignItems(), InputSheet);
        // Replaces the shared name given above, so that each box can be found by its own: index 0
        // becomes cbSign1 and index 4 becomes cbSign5. Box and label count from 1, but the logic's
        // Signs counts from 0.
        cbSign[size_t(i)]->setObjectName(QStringLiteral("cbSign%1").arg(i + 1));
        il->addRow(QStringLiteral("Input %1").arg(i + 1), cbSign[size_t(i)]);
    }
    pcInput->addTab(InputSheet, QStringLiteral("Input control"));
    TransferSheet = new QWidget;
    TransferSheet->setObjectName(QStringLiteral("TransferSheet"));
    TransferSheet->setAutoFillBackground(true);
    auto* tl = new QVBoxLayout(TransferSheet);
    auto label = [this](const char* name) {
        auto* l = new QLabel(TransferSheet);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lFixedLo = label("lFixedLo");
    lFixedHi = label("lFixedHi");
    lNumerator = label("lNumerator");
    lBar = label("lBar");
    lDenominator = label("lDenominator");
    tl->addWidget(lFixedHi);
    tl->addSpacing(8);
    // The lines of the fraction start right of "G(s)= ".
    const int indent = QFontMetrics(lBar->font()).horizontalAdvance(QStringLiteral("G(s)= "));
    // Measured once, with the font of lBar, which is also the font used to measure the texts for
    // the bar. Numerator and denominator would shift against the bar if lBar later got another
    // font.
    lNumerator->setIndent(indent);
    lDenominator->setIndent(indent);
    tl->addWidget(lNumerator);
    tl->addWidget(lBar);
    tl->addWidget(lDenominator);
    tl->addSpacing(8);
    tl->addWidget(lFixedLo);
    tl->addStretch();
    pcInput->addTab(TransferSheet, QStringLiteral("Transfer function"));

    SidePanels()->addWidget(CouplingGroup);
    SidePanels()->addWidget(pcInput);
    SidePanels()->addStretch();
    LowerPanels()->addWidget(FortranGroup);
    DataGrid->installEventFilter(this);

    connect(cbDREL_OutKind, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Setting the combo box from code emits this signal too. The test keeps such a change from
        // being handled as a choice by the user.
        if (Updating())
            return;
        Tacs().cbDREL_OutKindChange(i);
        showCoupling();
    });
    rgDREL_OUT92.OnClick(this, [this](int i) {
        Tacs().rgDREL_OUT92Click(i);
        showCoupling();
    });
    connect(pcInput, &QTabWidget::currentChanged, this, [this](int i) {
        // Hiding the current tab makes Qt select another and emit this signal. Let through during
        // an update, it would overwrite ShownTab before ShowState has used it.
        if (Updating())
            return;
        // Compares the page itself, not its index, so the result does not depend on the order of
        // the tabs.
        Tacs().ShownTab = pcInput->widget(i) == TransferSheet ? 1 : 0;
    });
}

bool TTACSDataForm::eventFilter(QObject* watched, QEvent* e)
{
    // The base filter runs first and its result is what gets returned, so refreshing the preview
    // does not hold the key release back from the grid.
    const bool r = TCompDataForm::eventFilter(watched, e);
    if (watched == DataGrid && e->type() == QEvent::KeyRelease) {
        const QString t = static_cast<QKeyEvent*>(e)->text();
        // Keys such as Shift or the arrows carry no text, and at(0) needs at least one character.
        // For the others the first character is passed on.
        if (!t.isEmpty()) {
            // The cell being typed in counts too.
            TCompDataForm::ReadState();
            // The call above names the base version on purpose: the preview needs the grid's
            // values, not the FORTRAN text or the coupling controls. The lambda is used during
            // this call, so capturing `this` is enough.
            Tacs().DataGridKeyUp(t.at(0), [this](const QString& s) {
                return QFontMetrics(lBar->font()).horizontalAdvance(s);
            });
            // Refreshes the five labels alone, so the other controls are not refilled while the
            // user is typing in the grid.
            ShowTransferFunction();
        }
    }
    return r;
}

// Applies the three visibility flags that the logic sets when the coupling or the machine type
// changes. It is shared by ShowState and both change handlers, and it leaves the chosen values
// alone.
void TTACSDataForm::showCoupling()
{
    TACSDataFormLogic& l = Tacs();
    rgDREL_OUT92.Box->setVisible(l.InternalVisible);
    UMPanel->setVisible(l.UMPanelVisible);
    SMNote->setVisible(l.SMNoteVisible);
}

// Copies texts the logic has already worked out and computes nothing itself. The logic's own
// ShowTransferFunction or DataGridKeyUp must run first, or the labels show the previous preview.
void TTACSDataForm::ShowTransferFunction()
{
    TACSDataFormLogic& l = Tacs();
    lFixedLo->setText(l.FixedLoText);
    lFixedHi->setText(l.FixedHiText);
    lNumerator->setText(l.Numerator);
    lBar->setText(l.Bar);
    lDenominator->setText(l.Denominator);
}

void TTACSDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    TACSDataFormLogic& l = Tacs();
    // The preview with this form's font.
    l.ShowTransferFunction([this](const QString& s) { return QFontMetrics(lBar->font()).horizontalAdvance(s); });
    FortranGroup->setVisible(l.FortranVisible);
    // As with the card text, rewriting an equal text would lose the caret and the undo history.
    if (mFortran->toPlainText() != l.FortranText)
        mFortran->setPlainText(l.FortranText);
    CouplingGroup->setVisible(l.CouplingVisible);
    SetCombo(cbDREL_OutKind, l.CouplingIndex);
    rgDREL_OUT92.SetIndex(l.InternalIndex);
    SetCombo(cbVariable, l.VariableIndex);
    SetSpin(udMachine, l.MachineNumber);
    showCoupling();
    pcInput->setVisible(l.InputPagesVisible);
    pcInput->setTabVisible(pcInput->indexOf(InputSheet), l.InputTabVisible);
    pcInput->setTabVisible(pcInput->indexOf(TransferSheet), l.TransferTabVisible);
    // The page is selected after the tabs are shown or hidden, because hiding the current tab
    // moves the selection and would undo an earlier choice.
    pcInput->setCurrentWidget(l.ShownTab == 1 ? TransferSheet : InputSheet);
    for (int i = 0; i < 5; ++i)
        SetCombo(cbSign[size_t(i)], l.Signs[size_t(i)]);
    ShowTransferFunction();
}

// ShownTab is not read here, since the tab handler records each change by the user as it happens.
void TTACSDataForm::ReadState()
{
    TCompDataForm::ReadState();
    TACSDataFormLogic& l = Tacs();
    l.FortranText = mFortran->toPlainText();
    l.CouplingIndex = cbDREL_OutKind->currentIndex();
    l.InternalIndex = std::max(rgDREL_OUT92.Index(), 0);
    l.VariableIndex = cbVariable->currentIndex();
    l.MachineNumber = udMachine->value();
    // A box with no selection reports -1, which is stored as 0, the first sign in the list. Input
    // 1 goes to Signs[0] and input 5 to Signs[4].
    for (int i = 0; i < 5; ++i)
        l.Signs[size_t(i)] = std::max(cbSign[size_t(i)]->currentIndex(), 0);
}

} // namespace rz
