#pragma once
// "Compress Group" without its widgets: which member data and nodes a group
// offers, under which names, on which data page and at which border place,
// its characteristic and its icon. The dialog is not modal: the user picks
// members in the circuit while it shows, and may edit the level meanwhile,
// so every member the dialog refers to is looked up in the member list
// before use; a member gone leaves its entries unbound.
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rz {

class TextInput;
class TRorazodComp;
class TRorazodGroup;
class UiServices;

// One data item or node of a member component (1-based item number).
struct TRefObj {
    TRorazodComp* Comp = nullptr;
    int Item = 0;
};

// A line of a group list with the member item it stands for, if any.
struct GroupLine {
    QString Text;
    std::optional<TRefObj> Ref;
};

// The border places 1..12 of a node, relative to the icon centre.
extern const std::array<QPoint, 12> kBorderPositions;
// The predefined place of a point, 0 when it is none.
int BorderPositionOf(QPoint p);
// The leads of the used border places drawn into a 41 x 41 bitmap (column
// after column) in palette index 240.
void DrawBorderLeads(std::array<uint8_t, 1681>& cells, const std::vector<int>& positions);

class CompressFormLogic {
public:
    static constexpr uint8_t kLeadColour = 240;
    static constexpr int kNameLength = 12;

    CompressFormLogic(UiServices& ui, TextInput& input);
    ~CompressFormLogic();
    CompressFormLogic(const CompressFormLogic&) = delete;
    CompressFormLogic& operator=(const CompressFormLogic&) = delete;

    // Called when the dialog closes after OK, or in any other way.
    std::function<void(TRorazodGroup&, bool recompress)> OnAccept, OnCancel;
    // The circuit shows marks and highlights of the dialog.
    std::function<void()> OnRepaint;

    void OpenGroup(TRorazodGroup& group, bool recompress);
    void PickComponent(TRorazodComp& comp);

    // --- the lists ---
    void CmpDataClick(int index);
    void CmpNodeClick(int index);
    void AddData();
    void AddNode();
    void RemoveData();
    void RemoveNode();
    // Stores the typed page into the current item first; false (after an
    // error box naming the text) when it is no integer: nothing changes.
    bool ChooseGroupData(int index);
    void ChooseGroupNode(int index);
    // The up-down of the page: taken only with a current item and at most 2.
    bool PageStep(int value);
    void PosBoxChange(int position);
    void PosXChange(const QString& text);
    void PosYChange(const QString& text);
    void RenameData(int index);
    void RenameNode(int index);

    // --- the check boxes ---
    void NonlinAvailClick(bool checked);
    void AddNonlinClick(bool checked);
    void AutoPosClick(bool checked);
    void IconClick(bool vector);

    // OK: false while the name is missing or two nodes share a place (the
    // dialog stays open); else the group takes the result and the dialog closes.
    bool OkClick();
    // Cancel or the close button.
    void Close();

    // A line drawn in lime: it stands for an item of the current component.
    bool IsCurrentLine(const GroupLine& line) const;
    // The member a reference points at, null when it is gone.
    TRorazodComp* Alive(TRorazodComp* comp) const;
    TRorazodComp* CurrentComp() const { return Alive(current_); }
    TRorazodGroup* Group() const { return group_; }
    TRorazodGroup* Working() const { return work_.get(); }
    const std::vector<TRorazodComp*>& NonlinList() const { return nonlin_; }

    // --- what the controls show ---
    bool Visible = false;
    QStringList CmpData, CmpNodes;
    int CmpDataIndex = -1, CmpNodeIndex = -1;
    std::vector<GroupLine> GrpData, GrpNodes;
    int GrpDataIndex = -1, GrpNodeIndex = -1;
    bool DataAddEnabled = false, DataDelEnabled = false;
    bool NodeAddEnabled = false, NodeDelEnabled = false;
    QString PageEdit = QStringLiteral("0");
    QString PageTexts;
    bool NonlinAvail = false;
    bool AddNonlinVisible = false, AddNonlinChecked = false;
    int PosBox = 0;
    QString PosX = QStringLiteral("0"), PosY = QStringLiteral("0");
    bool PosEditsEnabled = false;
    bool AutoPos = false, AutoPosEnabled = false;
    QString Name;
    bool KeepIconVisible = false, KeepIcon = false;
    bool VectorIcon = true;
    bool Recompress = false;
    bool OkDone = false;

private:
    void unmarkCurrent();
    void storeNodePosition();
    bool storePage();
    void showNodePosition();
    void fillComponentLists();
    void rename(std::vector<GroupLine>& lines, int index, const QString& header);
    void makeIcon();
    // Where a member's terminal meets the level around the group: the
    // members keep their places, the group stands for their centre. None
    // for a turned or flipped group.
    std::optional<QPoint> outerPlace(const TRorazodComp& member, int node) const;
    // Something of the level around the group (not the group) is wired at p.
    bool wiredOutside(QPoint p) const;
    // Every member terminal wired outside has a node of the group where it
    // stands, or the user accepts the loss; false keeps the dialog open.
    bool keepsConnections();

    UiServices& ui_;
    TextInput& input_;
    TRorazodGroup* group_ = nullptr;
    QPoint centre_;  // the members' centre when the dialog opened
    std::unique_ptr<TRorazodGroup> work_;
    TRorazodComp* current_ = nullptr;
    bool currentNonlin_ = false;
    int curGrpNode_ = 0;
    int curGrpData_ = 0;
    std::vector<TRorazodComp*> nonlin_;
};

// The line of a component data item or node in the dialog's lists.
QString ComponentDataLine(const TRorazodComp& comp, int item);
QString ComponentNodeLine(const TRorazodComp& comp, int node);

} // namespace rz
