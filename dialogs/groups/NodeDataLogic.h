#pragma once
// The node dialog without its widgets: one terminal of a component with its
// deck name, name on screen, grounding, short circuit, a group node's phase
// index, and the role of a special node (control-system, MODELS and machine
// signal nodes) chosen from a list.
#include <QString>
#include <QStringList>

namespace rz {

class TRorazodComp;
class UiServices;

// The role lists; the chosen item's position is the node's kind byte.
QStringList TacsNodeItems();
QStringList ModelNodeItems();
QStringList MachNodeItems();
// The signals of a synchronous machine with `masses` shaft masses.
QStringList SMNodeItems(int masses);

class NodeDataFormLogic {
public:
    enum class RoleList { None, Tacs, Model, Mach, SM };
    static constexpr int kMaxPhaseIndex = 26;

    explicit NodeDataFormLogic(UiServices& ui) : ui_(ui) {}

    void Load(TRorazodComp& comp, int nodeNo);
    // The OK button: false when the user wants to change an automatic-looking
    // name first (the dialog stays open).
    bool OkClick();
    // Stores the controls into the node (after OK).
    void Store();
    void GroundClick(bool checked);
    // The ground symbol turns 1 -> 2 -> 3 -> 4 -> 1.
    void GroundSymbolClick();

    QString Caption;
    QString NameLabel;
    QString NameText;
    int MaxLength = 6;
    bool NameOnScreen = false;
    bool UserNamed = false;
    bool ShortCir = false;
    bool ShortCirVisible = false;
    QString PhaseText;
    bool PhaseIndexVisible = false;
    int PhaseIndex = 0;
    bool GroundVisible = false;
    bool GroundChecked = false;
    int GroundDir = 0;
    RoleList Shown = RoleList::None;
    QStringList Items;
    int ItemIndex = 0;
    bool Special = false;
    bool ControlChoice = false;

private:
    UiServices& ui_;
    TRorazodComp* comp_ = nullptr;
    int nodeNo_ = 0;
};

// The Windows colour of a control choice (Output, Positiv, Negative,
// Disconnected).
int ControlChoiceColour(int choice);

} // namespace rz
