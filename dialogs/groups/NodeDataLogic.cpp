/*
 * Works out what the node dialog shows for one node of a component and writes the user's edits
 * back to that node. Load copies the node into the fields and picks one of four role lists, or the
 * ground controls instead. The click handlers change only the fields, OkClick checks the name and
 * may ask the user, and Store makes the changes to the component. Store relies on Special, Shown
 * and the visibility flags that Load has set, so Load must come first. A list position doubles as
 * the node's Kind, which ties the order of each list to the stored values.
 */
#include "dialogs/groups/NodeDataLogic.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "model/ObjectKinds.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// Number of the data item from which Load takes the mass count for SMNodeItems.
constexpr int kMassesItem = 40;

// Exact, case-sensitive match of the whole name; a longer name that merely starts with an entry
// does not count.
bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

} // namespace

// Positions 1 to 3 are also the choices ControlChoiceColour tells apart, so a change of order here
// has to be made there too.
QStringList TacsNodeItems()
{
    return {QStringLiteral("Output"), QStringLiteral("Positiv"), QStringLiteral("Negative"),
            QStringLiteral("Disconnected")};
}

QStringList ModelNodeItems()
{
    return {QStringLiteral("Output"),        QStringLiteral("Input Current"), QStringLiteral("Input Voltage"),
            QStringLiteral("Input Switch"),  QStringLiteral("Input Machine"), QStringLiteral("Input TACS"),
            QStringLiteral("Input Im(SSU)"), QStringLiteral("Input Im(SSI)"), QStringLiteral("Input MODEL"),
            QStringLiteral("Input Zod"),     QStringLiteral("Input PL4")};
}

// "Not in use." holds position 15 so that the entries behind it keep their numbers; the two inputs
// stand last, at 21 and 22.
QStringList MachNodeItems()
{
    return {QStringLiteral("No control."),
            QStringLiteral("D-axis armature current. Out."),
            QStringLiteral("Q-axis armature current. Out."),
            QStringLiteral("Zero-sequence armature current. Out."),
            QStringLiteral("Field winding current. Out."),
            QStringLiteral("D-axis damper current. Out."),
            QStringLiteral("Current in eddy-current winding. Out."),
            QStringLiteral("Q-axis damper current. Out."),
            QStringLiteral("Voltage applied to d-axis. Out."),
            QStringLiteral("Voltage applied to q-axis. Out."),
            QStringLiteral("Zero-sequence voltage. Out."),
            QStringLiteral("Voltage applied to field winding. Out."),
            QStringLiteral("Total mmf in the machines air-gap. Out."),
            QStringLiteral("Angle between q- and d-axis component of mmf. Out."),
            QStringLiteral("Electromagnetic torque of the machine. Out."),
            QStringLiteral("Not in use."),
            QStringLiteral("d-axis flux linkage. Out."),
            QStringLiteral("q-axis flux linkage. Out."),
            QStringLiteral("Angle mass. Out."),
            QStringLiteral("Angular velocity mass. Out."),
            QStringLiteral("Shaft torque mass. Out."),
            QStringLiteral("Field voltage. In."),
            QStringLiteral("Mechanical power. In.")};
}

// 18 fixed entries, then three for each mass, so mass k starts at 18 + 3 * (k - 1): the angle of
// mass 2 is entry 21.
QStringList SMNodeItems(int masses)
{
    QStringList items = {QStringLiteral("No control."),
                         QStringLiteral("D-axis armature current"),
                         QStringLiteral("Q-axis armature current"),
                         QStringLiteral("Zero-sequence armature current"),
                         QStringLiteral("Field winding current "),
                         QStringLiteral("D-axis damper current"),
                         QStringLiteral("Current in eddy-current winding"),
                         QStringLiteral("Q-axis damper current"),
                         QStringLiteral("Voltage applied to d-axis"),
                         QStringLiteral("Voltage applied to q-axis"),
                         QStringLiteral("Zero-sequence voltage"),
                         QStringLiteral("Voltage applied to field winding"),
                         QStringLiteral("Total mmf in the machines air-gap"),
                         QStringLiteral("Angle between q- and d-axis component of mmf"),
                         QStringLiteral("Electromagnetic torque of the machine."),
                         QStringLiteral("Not in use"),
                         QStringLiteral("d-axis flux linkage"),
                         QStringLiteral("q-axis flux linkage")};
    for (int k = 1; k <= 4; ++k)
        items << QStringLiteral("Angle mass %1").arg(k) << QStringLiteral("Angular velocity mass %1").arg(k)
              << QStringLiteral("Shaft torque mass %1").arg(k);
    // Four masses, 30 entries in all, are already in the list and the surplus is cut off: 2 masses
    // leave 24 entries, zero or a negative count leaves the 18 fixed ones.
    if (masses <= 3)
        items = items.mid(0, 18 + 3 * std::max(0, masses));
    for (int k = 5; k <= masses; ++k)
        items << QStringLiteral("Angle mass %1").arg(k) << QStringLiteral("Angluar velocity mass %1").arg(k)
              << QStringLiteral("Shaft torque mass %1").arg(k);
    return items;
}

// Takes a position in TacsNodeItems; position 0, Output, falls to the default as does anything out
// of range.
int ControlChoiceColour(int choice)
{
    switch (choice) {
    case 1: return 255;
    case 2: return 16711680;
    case 3: return 16777215;
    default: return 0;
    }
}

// Keeps a pointer to the component, which must stay alive until Store is done. The node itself is
// looked up again by number in OkClick and Store. If the number gives no node, the fields keep
// their former values and both later calls do nothing to the component.
void NodeDataFormLogic::Load(TRorazodComp& comp, int nodeNo)
{
    comp_ = &comp;
    nodeNo_ = nodeNo;
    TNode* node = comp.GetNode(nodeNo);
    if (!node)
        return;
    PhaseIndexVisible = comp.Kind == ckGroup;
    PhaseIndex = node->PhaseIndex;

    const QString name = comp.MemberName();
    ControlChoice = (isOneOf(name, {"DEVICE50", "DEVICE51", "DEVICE52", "DEVICE53", "DEVICE54", "DEVICE55",
                                    "DEVICE56", "DEVICE58", "DEVICE59", "DEVICE61", "DEVICE62", "DEVICE63",
                                    "DEVICE64", "DEVICE65", "DEVICE66", "TRANSF"}) &&
                     nodeNo >= 2 && nodeNo <= 6) ||
                    (name == QLatin1String("DEVICE60") && nodeNo >= 2 && nodeNo <= 4);
    const bool machControl = isOneOf(name, {"SM59_FC", "SM59_SAT"}) && nodeNo >= 2 && nodeNo <= 9;
    const bool machSignal = name == QLatin1String("SM") && nodeNo >= 4 && nodeNo <= 8;
    const bool models = comp.Kind == ckModel || comp.Kind == ckModelWrite || comp.Kind == ckComtrade;
    // Decides the path in Store: a special node can have its Kind written and ends without ground,
    // the others go through the ground handling.
    Special = ControlChoice || machControl || machSignal || models;

    NameLabel = node->Name + QLatin1Char(':');
    NameText = node->DeckName;
    // Limits the typing only; Store cuts the name at 6 characters whatever the phase count.
    MaxLength = comp.GetNodeNumPhases(nodeNo) > 1 ? 5 : 6;
    NameOnScreen = node->NameOut;
    UserNamed = node->UserNamed;
    ShortCir = node->ShortCir;
    ShortCirVisible = comp.GetNodeNumPhases(nodeNo) > 1;
    PhaseText = comp.GetNodePhaseText(nodeNo);
    if (!PhaseText.isEmpty())
        PhaseText = QStringLiteral("Sequence ") + PhaseText;
    // Reset first, because only some of the branches below set these and a second Load would
    // otherwise show values of the previous node.
    Shown = RoleList::None;
    Items.clear();
    GroundVisible = false;
    GroundChecked = false;
    GroundDir = 0;
    ItemIndex = node->Kind;

    if (models) {
        Caption = QStringLiteral("Model node");
        Shown = RoleList::Model;
        Items = ModelNodeItems();
    } else if (comp.Kind == ckTacs || comp.Kind == ckTacsTrans || comp.Kind == ckTacsFortran || (comp.Kind == ckNonlinInit && nodeNo == 4)) {
        Caption = QStringLiteral("TACS node");
        Items = TacsNodeItems();
        // With RoleList::None the items are filled in but Store leaves the node's Kind alone.
        Shown = ControlChoice ? RoleList::Tacs : RoleList::None;
    } else if (machControl) {
        Caption = QStringLiteral("Machine control");
        Shown = RoleList::Mach;
        Items = MachNodeItems();
    } else if (machSignal) {
        Caption = QStringLiteral("Machine control");
        Shown = RoleList::SM;
        // The data value is a double; rounding keeps a 2.9999 from being truncated to 2 masses,
        // which would drop three entries.
        const double masses = comp.GetDataValue(kMassesItem);
        Items = SMNodeItems(int(std::nearbyint(masses)));
    } else {
        Caption = QStringLiteral("Node data");
        GroundVisible = true;
        GroundChecked = node->Ground != 0;
        GroundDir = node->Ground;
    }
    // A Kind beyond the list falls back to the last entry, so 7 with the four TACS items becomes
    // 3; without a list the index is 0.
    if (ItemIndex >= Items.size())
        ItemIndex = Items.isEmpty() ? 0 : int(Items.size()) - 1;
}

// Checking the box starts at direction 1 again; an earlier direction is not remembered.
void NodeDataFormLogic::GroundClick(bool checked)
{
    GroundChecked = checked;
    GroundDir = checked ? 1 : 0;
}

void NodeDataFormLogic::GroundSymbolClick()
{
    // Steps 1, 2, 3, 4 and back to 1, as 4 % 4 + 1 is 1. Direction 0 means no ground, hence the
    // test.
    if (GroundChecked)
        GroundDir = GroundDir % 4 + 1;
}

// True lets the dialog close. An unchanged name passes without a question, even if it would fail
// the name test. Nothing is written here; that is left to Store.
bool NodeDataFormLogic::OkClick()
{
    const TNode* node = comp_ ? comp_->GetNode(nodeNo_) : nullptr;
    if (!node)
        return true;
    const QString name = NameText.trimmed().left(6);
    if (name == node->DeckName || IsUserNodeName(name.toUpper().toStdString()))
        return true;
    // Yes means the user wants to go back and edit the name, so it gives false; any other answer
    // accepts the name.
    return ShowMessageBox3(ui_, QStringLiteral("Possible conflict with auto-generated node names: ") + name,
                           QStringLiteral("Please consider selecting another name for this node."),
                           QStringLiteral("Do you want to change node name now?"), DlgType::Warning,
                           mbYesNo) != ModalResult::Yes;
}

void NodeDataFormLogic::Store()
{
    TNode* node = comp_ ? comp_->GetNode(nodeNo_) : nullptr;
    if (!node)
        return;
    // Clamped before the cast, since a negative or large number would wrap in the uint8_t.
    if (PhaseIndexVisible)
        node->PhaseIndex = uint8_t(std::clamp(PhaseIndex, 0, kMaxPhaseIndex));
    const QString name = NameText.trimmed();
    if (name != node->DeckName) {
        node->UserNamed = true;
        node->DeckName = name.left(6);
        // An emptied name counts as not given by the user, which undoes the flag set just above.
        if (node->DeckName.isEmpty())
            node->UserNamed = false;
    }
    node->NameOut = NameOnScreen;
    // A node with a single phase has the check box hidden and is stored as false, whatever the
    // field holds.
    node->ShortCir = ShortCirVisible && ShortCir;
    if (Special) {
        // No selection, index -1, is stored as 0; the bare cast would make it 255.
        if (Shown != RoleList::None)
            node->Kind = uint8_t(std::max(0, ItemIndex));
        node->Ground = 0;
        // Only a vector icon is recoloured, at the tag with the node's number, so that the symbol
        // shows the chosen role.
        if (ControlChoice && Shown == RoleList::Tacs && comp_->Image.Icon().IsVector)
            comp_->Image.SetTagColor(uint8_t(nodeNo_), ControlChoiceColour(ItemIndex));
        return;
    }
    // Compares the old ground with the check box, so it must run before node->Ground is
    // overwritten. Taking the ground away clears the name, including one typed in the same
    // session.
    if (node->Ground != 0 && GroundVisible && !GroundChecked)
        node->DeckName.clear();
    node->Ground = GroundVisible ? uint8_t(GroundDir) : 0;
    if (node->Ground != 0 && node->DeckName != QLatin1String("      "))
        node->DeckName.clear();
}

} // namespace rz
