/*
 * Moves the settings of a statistic or systematic switch between the component and the dialog's
 * fields; the component's kind decides which of the two sets of fields is used. LoadForm fills the
 * fields from the data items, the click methods keep dependent fields in step, and StoreForm
 * writes them back. TypeIndex drives much of this: adjust derives the distribution list or the
 * time label from it, so adjust must run after TypeIndex changes. Storing a statistic master can
 * also alter other switches of the circuit, once the user has agreed.
 */
#include "dialogs/network/StatSystLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/CompEditors.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "model/Traversal.h"
#include "services/MsgBoxes.h"

namespace rz {

namespace {

// These are positions in TypeItems and also the values stored in item 1. kLinear shares the number
// 2 with kSlave but belongs to item 5, the distribution.
constexpr int kSlave = 2;
constexpr int kMaster = 1;
constexpr int kLinear = 2;

int type(const TRorazodComp& c) { return RoundEven(c.GetDataValue(1)); }

} // namespace

const QStringList& StatSystDataFormLogic::TypeItems()
{
    static const QStringList items = {QStringLiteral("Independent"), QStringLiteral("Master"),
                                      QStringLiteral("Slave")};
    return items;
}

const QStringList& StatSystDataFormLogic::OutputItems() { return BranchDataFormLogic::OutputItems(); }

// "Linear" has to stay last: then 0 and 1 mean the same for each type, and the position of
// "Linear" equals kLinear.
QStringList StatSystDataFormLogic::DistributionItems(int type)
{
    QStringList items = {QStringLiteral("Uniform"), QStringLiteral("Gaussian")};
    if (type == kMaster)
        items << QStringLiteral("Linear");
    return items;
}

bool StatSystDataFormLogic::NonLinearFree(const TRorazodComp* c)
{
    return c && c->Kind == ckStatSwitch && type(*c) != kSlave && RoundEven(c->GetDataValue(5)) != kLinear;
}

bool StatSystDataFormLogic::LinearFree(const TRorazodComp* c)
{
    return c && c->Kind == ckStatSwitch && type(*c) != kSlave && RoundEven(c->GetDataValue(5)) == kLinear;
}

bool StatSystDataFormLogic::Statistic() const { return EditedComp->Kind == ckStatSwitch; }

int StatSystDataFormLogic::idist() const
{
    CircuitContext* ctx = EditedComp->Context();
    return ctx ? ctx->ProjectHeader().IDIST : 0;
}

int StatSystDataFormLogic::itest() const
{
    CircuitContext* ctx = EditedComp->Context();
    return ctx ? ctx->ProjectHeader().ITEST : 0;
}

void StatSystDataFormLogic::adjust()
{
    if (Statistic()) {
        // The list keeps its choice while the item stays there.
        Distributions = DistributionItems(TypeIndex);
        // A master on "Linear" (2) that becomes a slave has two entries left, so the index drops
        // to 1, "Gaussian".
        DistributionIndex = std::clamp(DistributionIndex, 0, int(Distributions.size()) - 1);
        TypeIndex = std::max(TypeIndex, 0);
    } else {
        IncrementVisible = TypeIndex != kSlave;
        TimeLabel = TypeIndex == kSlave ? QStringLiteral("Tdelay")
                    : itest() != 0      ? QStringLiteral("Tbeg")
                                        : QStringLiteral("Tmid");
    }
}

void StatSystDataFormLogic::LoadForm(bool, bool)
{
    TRorazodComp& c = *EditedComp;
    // The reference nodes belong to a slave only.
    for (int n : {3, 4})
        if (TNode* node = c.GetNode(n))
            node->Enabled = type(c) == kSlave;
    // The node flags above come first, because the list is built for the nodes as they are enabled
    // now.
    BuildNodeList();
    CompDataFormLogic::LoadForm(false, true);
    DataGridVisible = false;
    StatPanelVisible = Statistic();
    SystPanelVisible = !Statistic();
    TypeIndex = std::clamp(type(c), 0, 2);
    if (Statistic()) {
        TText = LoadDataEdit(2);
        DevText = LoadDataEdit(3);
        IeText = LoadDataEdit(4);
        DistributionEnabled = idist() == 0;
        // With IDIST 1 the first entry is shown whatever item 5 holds. With another value item 5
        // is shown, but only IDIST 0 lets the user change it.
        DistributionIndex = idist() == 1 ? 0 : RoundEven(c.GetDataValue(5));
        adjust();
        OpenCloseClick(std::clamp(RoundEven(c.GetDataValue(6)), 0, 1));
    } else {
        TimeText = LoadDataEdit(2);
        InctText = LoadDataEdit(3);
        NstepText = LoadDataEdit(4);
        adjust();
    }
    OutputIndex = std::clamp(int(c.Output), 0, 4);
    Caption = QStringLiteral("Statistical/Systematic switch: ") + KindKey;
}

void StatSystDataFormLogic::OpenCloseClick(int index)
{
    OpenCloseIndex = index;
    IeVisible = index == 0;
}

void StatSystDataFormLogic::setReferenceNodes()
{
    // Names already typed are stored before the list is rebuilt, or LoadNodes would overwrite
    // them. The flags follow TypeIndex and not item 1, which still holds the old type until
    // StoreForm.
    StoreNodes();
    for (int n : {3, 4})
        if (TNode* node = EditedComp->GetNode(n))
            node->Enabled = TypeIndex == kSlave;
    BuildNodeList();
    LoadNodes();
}

void StatSystDataFormLogic::SwitchTypeChange(int index)
{
    TypeIndex = index;
    setReferenceNodes();
    adjust();
}

bool StatSystDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    bool result = CompDataFormLogic::StoreForm();
    try {
        c.SetDataValue(1, TypeIndex);
        const std::array<QString, 3> texts =
            Statistic() ? std::array<QString, 3>{TText, DevText, IeText} : std::array<QString, 3>{TimeText, InctText, NstepText};
        // The first refused text ends the loop; text 0 goes to item 2, text 2 to item 4.
        for (int i = 0; i < 3 && result; ++i)
            result = c.TrySetDataText(texts[size_t(i)], i + 2);
        if (Statistic()) {
            c.SetDataValue(5, DistributionIndex);
            c.SetDataValue(6, OpenCloseIndex);
        }
    } catch (const std::exception& e) {
        // A choice the item's limits refuse.
        ShowError(Ui(), QString::fromUtf8(e.what()));
        result = false;
    }
    c.Output = uint8_t(OutputIndex);
    // Runs last, when the switch's own values are accepted. A No here makes StoreForm return false
    // although those values are already written.
    if (result && Statistic() && TypeIndex == kMaster)
        result = force();
    return result;
}

bool StatSystDataFormLogic::force()
{
    auto* doc = dynamic_cast<CircuitDocument*>(EditedComp->Context());
    if (!doc)
        return true;
    const TRorazodComp* opened = doc->Editors().Opened();
    const bool linear = DistributionIndex == kLinear;
    // The switches Yes changes: every other free switch on the wrong side.
    std::vector<TRorazodComp*> others;
    // The switches are collected before the question, so the number shown is exactly the number
    // changed, and a No leaves them untouched.
    TCompScan scan(doc->RootList);
    while (TRorazodComp* s = scan.Next())
        if (s != opened && (linear ? NonLinearFree(s) : LinearFree(s)))
            others.push_back(s);
    if (others.empty())
        return true;
    const QString line1 = linear ? QStringLiteral("Force all other (%1) independent switches to LINEAR?")
                                 : QStringLiteral("Force all other (%1) independent switches away from LINEAR?");
    if (ShowMessageBox2(Ui(), line1.arg(others.size()), QStringLiteral("If not change the distribution."),
                        DlgType::Confirmation, mbYes | mbNo) != ModalResult::Yes)
        return false;
    for (TRorazodComp* s : others) {
        // The undo entry is made before the value changes, so that it can hold the old
        // distribution.
        if (doc->UndoRedo)
            doc->UndoRedo->AddObject(s, true);
        s->SetDataValue(5, DistributionIndex);
    }
    return true;
}

} // namespace rz
