/*
 * Lays the type-94 controls into the side panels of the component data dialog and carries values
 * between those widgets and the logic object. Each button or click handler runs the same round:
 * ReadState copies the widgets into the logic, the logic acts, and ShowState writes the result
 * back. A handler that skips the first step would let ShowState overwrite what the user has just
 * typed.
 */
#include "dialogs/models/gui/Type94DataForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>

namespace rz {

using namespace formkit;

// The base receives a Type94DataFormLogic, and the static_cast in Type94() depends on that.
// Type94Group is declared before Type94Type, so the group exists when it is passed to the choice
// group.
TType94DataForm::TType94DataForm(UiServices& ui, CompDataServices services, Type94Services type94, QWidget* parent)
    : TCompDataForm(std::make_unique<Type94DataFormLogic>(ui, std::move(services), std::move(type94)), parent),
      Type94Group(new QGroupBox(QStringLiteral("Type 94"), AttributeSheet)),
      Type94Type("Type94Type", QString(), Type94DataFormLogic::VariantItems(), Type94Group)
{
    setObjectName(QStringLiteral("Type94DataForm"));
    Type94Group->setObjectName(QStringLiteral("Type94Group"));
    auto* g = new QGridLayout(Type94Group);
    g->addWidget(Type94Type.Box, 0, 0, 1, 2);
    cbOutput94 = Combo("cbOutput94", Type94DataFormLogic::OutputItems(), Type94Group);
    auto* lOutput = new QLabel(QStringLiteral("Output:"), Type94Group);
    lOutput->setBuddy(cbOutput94);
    g->addWidget(lOutput, 1, 0);
    g->addWidget(cbOutput94, 1, 1);
    Type94Modfile = Edit("Type94Modfile", Type94Group, {}, 140);
    Type94Modfile->setReadOnly(true);
    g->addWidget(new QLabel(QStringLiteral("Model:"), Type94Group), 2, 0);
    g->addWidget(Type94Modfile, 2, 1);
    EditModfile94 = formkit::Button("EditModfile94", QStringLiteral("&Edit"), Type94Group);
    RecordBtn2 = formkit::Button("RecordBtn2", QStringLiteral("&Record"), Type94Group);
    g->addWidget(EditModfile94, 3, 0);
    g->addWidget(RecordBtn2, 3, 1);
    SidePanels()->addWidget(Type94Group);
    ProtectBox = Box("ProtectBox", QStringLiteral("Protect"), AttributeSheet);
    ProtectBox->installEventFilter(this);
    SidePanels()->addWidget(ProtectBox);
    SidePanels()->addStretch();

    Type94Type.OnClick(this, [this](int index) { Type94TypeClick(index); });
    connect(EditModfile94, &QPushButton::clicked, this, [this] { EditModfile94Click(); });
    connect(RecordBtn2, &QPushButton::clicked, this, [this] { RecordBtn2Click(); });
}

bool TType94DataForm::eventFilter(QObject* watched, QEvent* e)
{
    // A mouse press goes to the logic instead of toggling the box, and ShowState then sets the
    // tick from ProtectChecked. Release and double click are swallowed too, or Qt could still
    // toggle the box after the logic has decided.
    if (watched == ProtectBox) {
        if (e->type() == QEvent::MouseButtonPress) {
            ProtectBoxMouseDown();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return TCompDataForm::eventFilter(watched, e);
}

void TType94DataForm::ReadState()
{
    TCompDataForm::ReadState();
    Type94DataFormLogic& l = Type94();
    // A combo without a selection reports -1, which is stored as 0.
    l.OutputIndex = std::max(cbOutput94->currentIndex(), 0);
    l.ModelName = Type94Modfile->text();
    if (Type94Type.Index() >= 0)
        l.VariantIndex = Type94Type.Index();
}

void TType94DataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    const Type94DataFormLogic& l = Type94();
    Type94Type.SetIndex(l.VariantIndex);
    SetCombo(cbOutput94, l.OutputIndex);
    SetText(Type94Modfile, l.ModelName);
    SetCheck(ProtectBox, l.ProtectChecked);
    EditModfile94->setEnabled(l.EditEnabled());
    // This comes after the base ShowState, so the stricter condition, both flags together, is the
    // one that stays.
    SupBtn->setEnabled(l.SupEnabled() && l.EditEnabled());
    RecordBtn2->setEnabled(l.RecordEnabled());
}

void TType94DataForm::ProtectBoxMouseDown()
{
    ReadState();
    Type94().ProtectBoxMouseDown();
    ShowState();
}

void TType94DataForm::EditModfile94Click()
{
    ReadState();
    Type94().EditModfile94Click();
    ShowState();
}

void TType94DataForm::RecordBtn2Click()
{
    ReadState();
    Type94().RecordBtn2Click();
    ShowState();
}

void TType94DataForm::Type94TypeClick(int index)
{
    // The choice in the logic is the one before the click.
    const int before = Type94().VariantIndex;
    ReadState();
    // ReadState has just stored the button now checked. Going from variant 0 to 2, it writes 2,
    // this line puts 0 back, and the logic gets index 2 while still seeing 0.
    Type94().VariantIndex = before;
    Type94().Type94TypeClick(index);
    ShowState();
}

} // namespace rz
