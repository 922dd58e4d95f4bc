/*
 * Lets the user choose which data and nodes of its members a group shows, with their names, pages,
 * places and the icon. OpenGroup makes a working copy and rebuilds the lists from the members'
 * Inherited numbers; PickComponent selects a member, whose items are then added to or removed from
 * the copy. OkClick checks the result, numbers the members' items and assigns the copy to the
 * group, and Close reports the outcome. GrpData and GrpNodes must stay in step with the copy: list
 * index i is item i + 1, and an Inherited of 0 means not shown.
 */
#include "dialogs/groups/CompressLogic.h"

#include "dialogs/groups/SelectLogic.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentKind.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "services/MsgBoxes.h"
#include "model/ObjectKinds.h"

#include <algorithm>

namespace rz {

namespace {

// The icon is a square of 41 by 41 cells, 1681 in all. Leads take the outer ten cells on a side.
constexpr int kIconSide = 41;
constexpr int kLeadLength = 10;

// The name without folder and extension.
QString bareName(const QString& name)
{
    QString s = name;
    const int slash = int(std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\')));
    if (slash >= 0)
        s = s.mid(slash + 1);
    const int dot = int(s.lastIndexOf(u'.'));
    // A dot in first place is kept, so ".abc" does not become empty. "x/motor.v2.grp" gives
    // "motor.v2", as the last dot counts.
    if (dot > 0)
        s.truncate(dot);
    return s;
}

// The text of a list line before " / ".
QString namePart(const QString& line)
{
    const int at = int(line.indexOf(QLatin1String(" / ")));
    return at < 0 ? line : line.left(at);
}

// Text that does not read as an integer counts as 0, so a half-typed coordinate raises no error.
int integerOrZero(const QString& text)
{
    int v = 0;
    return ReadInteger(text, v) ? v : 0;
}

// Columns and rows count from 1 and the cells are stored column by column: (2, 1) is index 41 and
// (41, 41) is 1680. The range is not checked, so callers must stay within 1 to 41.
void setCell(std::array<uint8_t, 1681>& cells, int col, int row, uint8_t value)
{
    cells[size_t((col - 1) * kIconSide + (row - 1))] = value;
}

} // namespace

// Places relative to the group's centre, y pointing down. They run down the left side, along the
// bottom to the right, up the right side and back along the top to the left. Place numbers are the
// index + 1, and DrawBorderLeads depends on this order.
const std::array<QPoint, 12> kBorderPositions = {QPoint(-20, -10), QPoint(-20, 0), QPoint(-20, 10), QPoint(-10, 20),
                                                 QPoint(0, 20),    QPoint(10, 20),  QPoint(20, 10),  QPoint(20, 0),
                                                 QPoint(20, -10),  QPoint(10, -20), QPoint(0, -20),  QPoint(-10, -20)};

// (0, 20) is index 4 and gives 5. A point that is none of the twelve gives 0, which stands for a
// free position.
int BorderPositionOf(QPoint p)
{
    for (size_t i = 0; i < kBorderPositions.size(); ++i)
        if (kBorderPositions[i] == p)
            return int(i) + 1;
    return 0;
}

// Draws a line from the edge inwards for each place. Position 7 gives side 2 and k = 0, so columns
// 32 to 41 of row kAcross[2] = 31, which matches its point (20, 10). The right and top sides are
// numbered backwards, hence 2 - k. Position 0, a node off the border, is skipped.
void DrawBorderLeads(std::array<uint8_t, 1681>& cells, const std::vector<int>& positions)
{
    static constexpr int kAcross[3] = {11, 21, 31};
    for (int pos : positions) {
        if (pos < 1 || pos > 12)
            continue;
        const int side = (pos - 1) / 3, k = (pos - 1) % 3;
        for (int t = 1; t <= kLeadLength; ++t) {
            switch (side) {
            case 0: setCell(cells, t, kAcross[k], CompressFormLogic::kLeadColour); break;
            case 1: setCell(cells, kAcross[k], kIconSide - kLeadLength + t, CompressFormLogic::kLeadColour); break;
            case 2: setCell(cells, kIconSide - kLeadLength + t, kAcross[2 - k], CompressFormLogic::kLeadColour); break;
            default: setCell(cells, kAcross[2 - k], t, CompressFormLogic::kLeadColour); break;
            }
        }
    }
}

// A datum "R" with the text "5." gives "R / 5", and a blank name shows as "?". AddData later cuts
// the line at " / " to get the name back. An item that does not exist gives an empty line.
QString ComponentDataLine(const TRorazodComp& comp, int item)
{
    const TData* d = comp.GetData(item);
    if (!d)
        return {};
    QString line = d->Name.get().trimmed().isEmpty() ? QStringLiteral("?") : d->Name.get().trimmed();
    QString value = comp.GetDataText(item).trimmed();
    if (value.endsWith(u'.'))
        value.chop(1);
    if (value == QLatin1String("0.0"))
        value = QStringLiteral("0");
    if (!value.isEmpty())
        line += QStringLiteral(" / ") + value;
    return line;
}

// A deck name of exactly six blanks means ground, as does the Ground flag. An empty deck name
// means that no name is known yet, and the line is then the node's name alone.
QString ComponentNodeLine(const TRorazodComp& comp, int node)
{
    const TNode* n = comp.GetNode(node);
    if (!n)
        return {};
    QString line = n->Name.get().trimmed().isEmpty() ? QStringLiteral("?") : n->Name.get().trimmed();
    const bool blankDeck = n->DeckName.size() == 6 && n->DeckName.trimmed().isEmpty();
    if (n->Ground != 0 || blankDeck)
        line += QStringLiteral(" / GROUND");
    else if (!n->DeckName.trimmed().isEmpty())
        line += QStringLiteral(" / ") + n->DeckName.trimmed();
    return line;
}

CompressFormLogic::CompressFormLogic(UiServices& ui, TextInput& input) : ui_(ui), input_(input) {}

CompressFormLogic::~CompressFormLogic() = default;

// The lists keep plain pointers to members. This passes one through only while InCircuit finds it
// among the open group's members, so it must be asked before such a pointer is used.
TRorazodComp* CompressFormLogic::Alive(TRorazodComp* comp) const
{
    return comp && group_ && InCircuit(group_->Members, comp) ? comp : nullptr;
}

bool CompressFormLogic::IsCurrentLine(const GroupLine& line) const
{
    return line.Ref && line.Ref->Comp && line.Ref->Comp == CurrentComp();
}

// Starts from a clean state and then works on a copy; the group itself is assigned in OkClick.
void CompressFormLogic::OpenGroup(TRorazodGroup& group, bool recompress)
{
    OkDone = false;
    GrpData.clear();
    GrpNodes.clear();
    CmpData.clear();
    CmpNodes.clear();
    CmpDataIndex = CmpNodeIndex = GrpDataIndex = GrpNodeIndex = -1;
    current_ = nullptr;
    nonlin_.clear();
    group_ = &group;
    // outerPlace measures the members' nodes from this centre.
    centre_ = GroupMembersCentre(group.Members);
    work_ = std::make_unique<TRorazodGroup>(group.OwnerList);
    work_->Assign(group, false);
    Recompress = recompress;

    Name = bareName(group.Id.isEmpty() ? group.SupportName.get() : group.Id);
    // Items count from 1, so 0 means that none is chosen.
    curGrpNode_ = curGrpData_ = 0;
    PageTexts = group.PageText;
    PageEdit = QStringLiteral("0");

    auto members = [&group] {
        std::vector<TRorazodComp*> out;
        for (int i = 0; i < group.MemberCount(); ++i)
            if (auto* c = dynamic_cast<TRorazodComp*>(group.GetMember(i)))
                out.push_back(c);
        return out;
    }();
    // Finds the first member datum whose Inherited equals i: if a member's datum 3 has Inherited
    // 2, it becomes the source of line index 1. A datum with no source still gets a line, since
    // skipping it would shift all later lines against the copy.
    for (int i = 1; i <= work_->DataCount(); ++i) {
        GroupLine line{work_->GetData(i)->Name, std::nullopt};
        for (TRorazodComp* m : members) {
            for (int k = 1; k <= m->DataCount() && !line.Ref; ++k)
                if (m->GetData(k)->Inherited == i)
                    line.Ref = TRefObj{m, k};
            if (line.Ref)
                break;
        }
        GrpData.push_back(line);
    }
    for (int j = 1; j <= work_->NodeCount(); ++j) {
        GroupLine line{work_->GetNode(j)->Name, std::nullopt};
        for (TRorazodComp* m : members) {
            for (int k = 1; k <= m->NodeCount() && !line.Ref; ++k)
                if (m->GetNode(k)->Inherited == j)
                    line.Ref = TRefObj{m, k};
            if (line.Ref)
                break;
        }
        GrpNodes.push_back(line);
        TNode* node = work_->GetNode(j);
        // The place number is worked out from the coordinates: (-20, 0) gives 2, any point off the
        // twelve places gives 0.
        node->BorderPos = uint8_t(BorderPositionOf(node->Position));
    }
    for (TRorazodComp* m : members)
        if (m->Nonlin.Inherited)
            nonlin_.push_back(m);

    // Keeping the icon is offered, and preset, when an existing group is edited again.
    KeepIconVisible = KeepIcon = recompress;
    VectorIcon = work_->Image.Icon().IsVector;
    AutoPosEnabled = VectorIcon;
    NonlinAvail = work_->Nonlinear;
    AddNonlinVisible = AddNonlinChecked = false;
    NodeDelEnabled = work_->NodeCount() > 0;
    DataDelEnabled = work_->DataCount() > 0;
    DataAddEnabled = NodeAddEnabled = false;
    PosBox = 0;
    PosX = PosY = QStringLiteral("0");
    PosEditsEnabled = false;
    Visible = true;
}

// Marks and highlight sit on the circuit's own components and not on the copy, so they have to be
// cleared before another member is picked or the window closes.
void CompressFormLogic::unmarkCurrent()
{
    if (TRorazodComp* c = CurrentComp()) {
        for (int n = 1; n <= c->NodeCount(); ++n)
            c->GetNode(n)->Marked = false;
        c->Highlighted = false;
    }
}

void CompressFormLogic::fillComponentLists()
{
    CmpData.clear();
    CmpNodes.clear();
    TRorazodComp* c = CurrentComp();
    if (!c)
        return;
    for (int i = 1; i <= c->DataCount(); ++i)
        CmpData << ComponentDataLine(*c, i);
    for (int i = 1; i <= c->NodeCount(); ++i)
        CmpNodes << ComponentNodeLine(*c, i);
}

void CompressFormLogic::PickComponent(TRorazodComp& comp)
{
    if (!Visible)
        return;
    // Has to come before current_ changes, because it clears the marks of the component that is
    // still current.
    unmarkCurrent();
    current_ = Alive(&comp);
    if (!current_)
        return;
    comp.Highlighted = true;
    fillComponentLists();
    currentNonlin_ = comp.Nonlinear;
    AddNonlinVisible = currentNonlin_ && NonlinAvail;
    AddNonlinChecked = std::find(nonlin_.begin(), nonlin_.end(), &comp) != nonlin_.end();
    DataAddEnabled = !CmpData.isEmpty();
    CmpDataIndex = DataAddEnabled ? 0 : -1;
    NodeAddEnabled = !CmpNodes.isEmpty();
    CmpNodeIndex = NodeAddEnabled ? 0 : -1;
    // The two clicks refine the flags set above: Add goes off when the first item is already in
    // the group. For an empty list the index is -1, the click returns at once and the flag stays
    // false.
    CmpDataClick(CmpDataIndex);
    CmpNodeClick(CmpNodeIndex);
    if (OnRepaint)
        OnRepaint();
}

// Looks for the group line that comes from this datum; index 0 corresponds to Item 1. When there
// is one it is selected and Add is turned off, so that the datum is not added twice.
void CompressFormLogic::CmpDataClick(int index)
{
    TRorazodComp* c = CurrentComp();
    if (!c || index < 0 || index >= CmpData.size())
        return;
    CmpDataIndex = index;
    GrpDataIndex = -1;
    for (size_t i = 0; i < GrpData.size(); ++i)
        if (GrpData[i].Ref && GrpData[i].Ref->Comp == c && GrpData[i].Ref->Item == index + 1)
            GrpDataIndex = int(i);
    DataAddEnabled = GrpDataIndex < 0;
}

void CompressFormLogic::CmpNodeClick(int index)
{
    TRorazodComp* c = CurrentComp();
    if (!c || index < 0 || index >= CmpNodes.size())
        return;
    CmpNodeIndex = index;
    // Marks the clicked node and unmarks the component's others, so that one shows on the circuit.
    for (int n = 1; n <= c->NodeCount(); ++n)
        c->GetNode(n)->Marked = n == index + 1;
    GrpNodeIndex = -1;
    for (size_t i = 0; i < GrpNodes.size(); ++i)
        if (GrpNodes[i].Ref && GrpNodes[i].Ref->Comp == c && GrpNodes[i].Ref->Item == index + 1)
            GrpNodeIndex = int(i);
    NodeAddEnabled = GrpNodeIndex < 0;
    if (OnRepaint)
        OnRepaint();
}

void CompressFormLogic::AddData()
{
    TRorazodComp* c = CurrentComp();
    if (!c || !work_ || CmpDataIndex < 0 || CmpDataIndex >= CmpData.size())
        return;
    const int item = CmpDataIndex + 1;
    // The line and the copy of the datum are both appended, which keeps their numbers equal.
    GrpData.push_back({namePart(CmpData[CmpDataIndex]), TRefObj{c, item}});
    GrpDataIndex = int(GrpData.size()) - 1;
    auto copy = std::make_unique<TData>();
    copy->Assign(*c->GetData(item));
    // The unit "SOURCE" is settled here from the sign of the source's first datum: below 0 gives
    // Ampere, 0 or more Volt.
    if (c->Kind == ckSource && copy->Unit.get().trimmed().toUpper() == QLatin1String("SOURCE"))
        copy->Unit = c->GetDataValue(1) < 0 ? QStringLiteral("Ampere") : QStringLiteral("Volt");
    work_->Data.Add(std::move(copy));
    DataDelEnabled = true;
    if (CmpDataIndex + 1 < CmpData.size())
        ++CmpDataIndex;
    else
        DataAddEnabled = false;
}

// Writes the position fields to the chosen node. The coordinates are taken from the edits for a
// free position alone; for a border place PosBoxChange has already set them. Does nothing when no
// node is chosen.
void CompressFormLogic::storeNodePosition()
{
    TNode* node = work_ ? work_->GetNode(curGrpNode_) : nullptr;
    if (!node)
        return;
    node->BorderPos = uint8_t(std::clamp(PosBox, 0, 12));
    if (PosBox == 0)
        node->Position = QPoint(integerOrZero(PosX), integerOrZero(PosY));
}

// X and Y can be edited for a free position (0); at a border place the coordinates follow from the
// place.
void CompressFormLogic::showNodePosition()
{
    const TNode* node = work_ ? work_->GetNode(curGrpNode_) : nullptr;
    if (!node) {
        PosEditsEnabled = false;
        return;
    }
    PosBox = node->BorderPos;
    PosEditsEnabled = PosBox == 0;
    PosX = QString::number(node->Position.x());
    PosY = QString::number(node->Position.y());
}

void CompressFormLogic::AddNode()
{
    TRorazodComp* c = CurrentComp();
    if (!c || !work_ || CmpNodeIndex < 0 || CmpNodeIndex >= CmpNodes.size())
        return;
    const int item = CmpNodeIndex + 1;
    GrpNodes.push_back({namePart(CmpNodes[CmpNodeIndex]), TRefObj{c, item}});
    GrpNodeIndex = int(GrpNodes.size()) - 1;
    auto copy = std::make_unique<TNode>();
    copy->Assign(*c->GetNode(item));
    // The default is the first border place. Number and coordinates are set together, as place 1
    // is index 0.
    copy->BorderPos = 1;
    copy->Position = kBorderPositions[0];
    // A terminal wired outside the group: the group's node stands where the
    // terminal stood, so the wiring holds (and Extract finds it again).
    if (const std::optional<QPoint> outer = outerPlace(*c, item); outer && wiredOutside(*outer)) {
        // Turns the absolute point into one relative to the group: a terminal at (120, 80) with
        // the group at (100, 80) gives (20, 0), which is border place 8. A point off the border
        // gives 0 and stays a free position.
        copy->Position = *outer - group_->Pos;
        copy->BorderPos = uint8_t(BorderPositionOf(copy->Position));
    }
    copy->Error = false;
    copy->Marked = false;
    work_->Nodes.Add(std::move(copy));
    NodeAddEnabled = false;
    NodeDelEnabled = true;
    // Saves what is typed for the node chosen before; it must run before curGrpNode_ moves to the
    // new one.
    storeNodePosition();
    curGrpNode_ = work_->NodeCount();
    showNodePosition();
    if (OnRepaint)
        OnRepaint();
}

void CompressFormLogic::RemoveData()
{
    if (!work_ || GrpDataIndex < 0 || GrpDataIndex >= int(GrpData.size()))
        return;
    const int idx = GrpDataIndex;
    if (const auto& ref = GrpData[size_t(idx)].Ref; ref && Alive(ref->Comp))
        if (TData* d = ref->Comp->GetData(ref->Item))
            d->Inherited = 0;
    GrpData.erase(GrpData.begin() + idx);
    work_->Data.RemoveAt(idx);
    // curGrpData_ counts from 1 and must follow the removal. Removing index 1 turns a chosen 4
    // into 3; removing the chosen datum itself leaves none chosen, so storePage has nothing to
    // write.
    if (curGrpData_ == idx + 1)
        curGrpData_ = 0;
    else if (curGrpData_ > idx + 1)
        --curGrpData_;
    GrpDataIndex = std::min(idx, int(GrpData.size()) - 1);
    DataDelEnabled = !GrpData.empty();
}

void CompressFormLogic::RemoveNode()
{
    if (!work_ || GrpNodeIndex < 0 || GrpNodeIndex >= int(GrpNodes.size()))
        return;
    const int idx = GrpNodeIndex;
    if (const auto& ref = GrpNodes[size_t(idx)].Ref; ref && Alive(ref->Comp))
        if (TNode* n = ref->Comp->GetNode(ref->Item))
            n->Inherited = 0;
    GrpNodes.erase(GrpNodes.begin() + idx);
    work_->Nodes.RemoveAt(idx);
    // The selection stays at the same index, moves to the last line if the end was removed, and
    // becomes -1 when the list is empty.
    GrpNodeIndex = std::min(idx, int(GrpNodes.size()) - 1);
    NodeDelEnabled = !GrpNodes.empty();
    // The position fields still hold the removed node's values. They are reloaded and not stored,
    // since another node now has its number.
    curGrpNode_ = GrpNodeIndex + 1;
    showNodePosition();
    if (OnRepaint)
        OnRepaint();
}

// Returns true when no datum is chosen. Text that is no integer is reported and gives false, so
// the caller stays where it is; a number outside 0 to 2 is pulled in, 5 becoming 2.
bool CompressFormLogic::storePage()
{
    TData* d = work_ ? work_->GetData(curGrpData_) : nullptr;
    if (!d)
        return true;
    int page = 0;
    if (!ReadInteger(PageEdit, page)) {
        ShowError(ui_, NotAnIntegerMessage(PageEdit));
        return false;
    }
    d->Page = uint8_t(std::clamp(page, 0, 2));
    return true;
}

// Stores the page of the datum chosen before. If that fails the old choice stays, so the user can
// correct the text.
bool CompressFormLogic::ChooseGroupData(int index)
{
    if (!storePage())
        return false;
    if (index < 0 || index >= int(GrpData.size()))
        return true;
    GrpDataIndex = index;
    curGrpData_ = index + 1;
    PageEdit = QString::number(work_->GetData(curGrpData_)->Page);
    return true;
}

// Unlike typed text, a step outside 0 to 2 is refused and not clamped.
bool CompressFormLogic::PageStep(int value)
{
    TData* d = work_ ? work_->GetData(curGrpData_) : nullptr;
    if (!d || value > 2 || value < 0)
        return false;
    d->Page = uint8_t(value);
    PageEdit = QString::number(value);
    return true;
}

void CompressFormLogic::ChooseGroupNode(int index)
{
    if (index < 0 || index >= int(GrpNodes.size()))
        return;
    // Uses curGrpNode_ of the node being left, so it has to precede the change below.
    storeNodePosition();
    GrpNodeIndex = index;
    curGrpNode_ = index + 1;
    showNodePosition();
}

// Position 8 takes kBorderPositions[7], (20, 0). Position 0 sets the node to the centre and opens
// the X and Y fields.
void CompressFormLogic::PosBoxChange(int position)
{
    TNode* node = work_ ? work_->GetNode(curGrpNode_) : nullptr;
    if (!node || position < 0 || position > 12)
        return;
    PosBox = position;
    node->BorderPos = uint8_t(position);
    node->Position = position == 0 ? QPoint(0, 0) : kBorderPositions[size_t(position - 1)];
    showNodePosition();
}

void CompressFormLogic::PosXChange(const QString& text)
{
    PosX = text;
    if (TNode* node = work_ ? work_->GetNode(curGrpNode_) : nullptr)
        node->Position.setX(integerOrZero(text));
}

void CompressFormLogic::PosYChange(const QString& text)
{
    PosY = text;
    if (TNode* node = work_ ? work_->GetNode(curGrpNode_) : nullptr)
        node->Position.setY(integerOrZero(text));
}

// Offers just the middle of a line for editing: "a**Volt / 5" splits into "a**", "Volt" and " /
// 5", and the outer parts are put back around the answer. The names in the copy change later, in
// OkClick. A line with an empty middle cannot be renamed.
void CompressFormLogic::rename(std::vector<GroupLine>& lines, int index, const QString& header)
{
    if (index < 0 || index >= int(lines.size()))
        return;
    const QString text = lines[size_t(index)].Text;
    const int star = int(text.indexOf(QLatin1String("**")));
    const QString marker = star < 0 ? QString() : text.left(star + 2);
    const QString rest = star < 0 ? text : text.mid(star + 2);
    const int slash = int(rest.indexOf(QLatin1String(" / ")));
    const QString editable = slash < 0 ? rest : rest.left(slash);
    const QString tail = slash < 0 ? QString() : rest.mid(slash);
    if (editable.isEmpty())
        return;
    QString answer = editable;
    if (input_.GetInput(header, kNameLength, answer))
        lines[size_t(index)].Text = marker + answer + tail;
}

void CompressFormLogic::RenameData(int index) { rename(GrpData, index, QStringLiteral("Data name")); }
void CompressFormLogic::RenameNode(int index) { rename(GrpNodes, index, QStringLiteral("Node name")); }

void CompressFormLogic::NonlinAvailClick(bool checked)
{
    NonlinAvail = checked;
    AddNonlinVisible = checked && CurrentComp() && currentNonlin_;
}

void CompressFormLogic::AddNonlinClick(bool checked)
{
    TRorazodComp* c = CurrentComp();
    if (!c || !currentNonlin_)
        return;
    AddNonlinChecked = checked;
    // Looked up first so that a member is listed once, however often the box is set.
    const auto at = std::find(nonlin_.begin(), nonlin_.end(), c);
    if (checked && at == nonlin_.end())
        nonlin_.push_back(c);
    else if (!checked && at != nonlin_.end())
        nonlin_.erase(at);
}

void CompressFormLogic::AutoPosClick(bool checked) { AutoPos = checked; }

void CompressFormLogic::IconClick(bool vector)
{
    VectorIcon = vector;
    // AutoPos keeps its value while the box is disabled, so code that asks for automatic placement
    // has to test both flags.
    AutoPosEnabled = vector;
}

// Gives the copy a default vector icon or a bitmap with leads. With automatic placement the whole
// template is applied to the copy; otherwise its icon alone is taken, which leaves the nodes where
// the user put them.
void CompressFormLogic::makeIcon()
{
    TRorazodGroup& w = *work_;
    if (VectorIcon) {
        const bool autoPos = AutoPosEnabled && AutoPos;
        TTemplate t;
        t.AssignFromComp(&w);
        t.MakeDefaultIcon(autoPos);
        if (autoPos)
            w.ApplyTemplate(t, false, false, false, false);
        else
            w.Image.SetIcon(t.Image.Icon());
        return;
    }
    IconBitmap cells;
    if (w.Image.Icon().IsVector || !w.Image.Icon().Pixels) {
        // A group that had no bitmap starts from a transparent square with
        // a frame, so that it shows on the circuit.
        cells.fill(kTransparentIndex);
        // The frame runs along 11 and 31, right where the leads end: they fill 1 to 10 and 32 to
        // 41.
        for (int t = 11; t <= 31; ++t) {
            setCell(cells, t, 11, kLeadColour);
            setCell(cells, t, 31, kLeadColour);
            setCell(cells, 11, t, kLeadColour);
            setCell(cells, 31, t, kLeadColour);
        }
    } else {
        cells = w.Image.Icon().GetBitmap();
    }
    std::vector<int> used;
    // A node that stands off the border gives 0 here and gets no lead.
    for (int j = 1; j <= w.NodeCount(); ++j)
        used.push_back(BorderPositionOf(w.GetNode(j)->Position));
    DrawBorderLeads(cells, used);
    w.Image.EditIcon().SetBitmap(cells);
}

// The checks come before anything is written to the group, and each one that fails returns false
// with the window still open.
bool CompressFormLogic::OkClick()
{
    if (!work_ || !group_)
        return false;
    unmarkCurrent();
    const QString name = Name.trimmed();
    if (name.isEmpty()) {
        ShowError(ui_, QStringLiteral("Specify a group name!"));
        return false;
    }
    if (!storePage())
        return false;
    // Takes in the position still in the edit fields, so that the comparison below sees it.
    storeNodePosition();
    TRorazodGroup& w = *work_;
    // With automatic placement the present positions are not final, so equal ones are accepted.
    if (!AutoPosEnabled || !AutoPos)
        for (int a = 1; a <= w.NodeCount(); ++a)
            for (int b = a + 1; b <= w.NodeCount(); ++b)
                if (w.GetNode(a)->Position == w.GetNode(b)->Position) {
                    ShowError(ui_, QStringLiteral("Two or more nodes share the same position."));
                    return false;
                }
    if (!keepsConnections())
        return false;
    w.Id = bareName(name);
    w.OutputEnable = false;
    w.HighPrecision = false;
    w.Kind = ckGroup;
    w.PageText = PageTexts;
    // Writes the edited names to the copy and the item numbers to the members: line index 0 gives
    // Inherited 1, which OpenGroup reads to rebuild the list. Lines without a living source keep
    // their datum but number nothing.
    for (size_t i = 0; i < GrpData.size(); ++i) {
        if (TData* d = w.GetData(int(i) + 1))
            d->Name = GrpData[i].Text.left(kNameLength);
        if (const auto& ref = GrpData[i].Ref; ref && Alive(ref->Comp))
            if (TData* m = ref->Comp->GetData(ref->Item))
                m->Inherited = int32_t(i) + 1;
    }
    for (size_t j = 0; j < GrpNodes.size(); ++j) {
        if (TNode* n = w.GetNode(int(j) + 1)) {
            n->Name = GrpNodes[j].Text.left(kNameLength);
            // Kind counts from 0 and Inherited from 1: the third node gets Kind 2 and its source
            // Inherited 3.
            n->Kind = uint8_t(j);
            n->Enabled = true;
        }
        if (const auto& ref = GrpNodes[j].Ref; ref && Alive(ref->Comp))
            if (TNode* m = ref->Comp->GetNode(ref->Item))
                m->Inherited = uint16_t(j + 1);
    }
    // Members may have left the group since they were listed, so the pointers are filtered before
    // use.
    std::vector<TRorazodComp*> listed;
    for (TRorazodComp* c : nonlin_)
        if (Alive(c))
            listed.push_back(c);
    w.Nonlinear = NonlinAvail && !listed.empty();
    for (TRorazodComp* c : listed)
        c->Nonlin.Inherited = true;
    // The group takes its kind from the first listed member; `listed` cannot be empty here, as
    // Nonlinear requires an entry.
    if (w.Nonlinear)
        w.Nonlin.Kind = listed.front()->Nonlin.Kind;
    // Runs after the node positions are stored, because the leads are drawn from them.
    if (!(KeepIconVisible && KeepIcon))
        makeIcon();
    group_->Assign(w, false);
    // Must be set before Close, which chooses between OnAccept and OnCancel by it. Close also
    // destroys the copy, so `w` may not be used after it.
    OkDone = true;
    Close();
    return true;
}

std::optional<QPoint> CompressFormLogic::outerPlace(const TRorazodComp& member, int node) const
{
    // A turned, flipped or stretched group maps its members' places otherwise.
    if (!group_ || group_->Angle != 0 || group_->FlipLR || group_->Image.ScaleIconX != 1 ||
        group_->Image.ScaleIconY != 1 || !member.GetNode(node))
        return std::nullopt;
    // With the group at (100, 100) and the members' centre at (50, 50), a node at (70, 50) stood
    // at (120, 100) on the group's own level.
    return group_->Pos + (member.GetNodePos(node) - centre_);
}

// Looks on the level that holds the group for a connection end or a component node at exactly this
// point. The group itself and hidden objects do not count, and neither does a connection that
// merely passes through.
bool CompressFormLogic::wiredOutside(QPoint p) const
{
    const auto* level = group_ ? dynamic_cast<const TRorazodCustomList*>(group_->OwnerList) : nullptr;
    if (!level)
        return false;
    for (int i = 0; i < level->Count(); ++i) {
        const TRorazodObject* o = level->GetItem(i);
        if (!o || o == group_ || o->IsHidden())
            continue;
        if (const auto* w = dynamic_cast<const TRorazodConn*>(o)) {
            if (w->End1 == p || w->End2 == p)
                return true;
        } else if (const auto* c = dynamic_cast<const TRorazodComp*>(o)) {
            for (int n = 1; n <= c->NodeCount(); ++n)
                if (c->GetNodePos(n) == p)
                    return true;
        }
    }
    return false;
}

// A terminal wired outside is kept when a group node comes from that same terminal and stands at
// its outer place. With automatic placement the final places are not known yet, so every wired
// terminal is listed. True when none is lost or the user answers Yes; No is the default.
bool CompressFormLogic::keepsConnections()
{
    const bool autoPlaced = AutoPosEnabled && AutoPos;
    QStringList lost;
    for (int i = 0; i < group_->MemberCount(); ++i) {
        auto* m = dynamic_cast<TRorazodComp*>(group_->GetMember(i));
        if (!m || m->IsHidden())
            continue;
        for (int k = 1; k <= m->NodeCount(); ++k) {
            const std::optional<QPoint> outer = outerPlace(*m, k);
            if (!outer || !wiredOutside(*outer))
                continue;
            bool kept = false;
            for (size_t j = 0; j < GrpNodes.size() && !kept; ++j) {
                const auto& ref = GrpNodes[j].Ref;
                const TNode* n = work_->GetNode(int(j) + 1);
                kept = ref && ref->Comp == m && ref->Item == k && n && !autoPlaced &&
                       group_->Pos + n->Position == *outer;
            }
            if (!kept)
                lost << ComponentNodeLine(*m, k) + QStringLiteral(" of ") +
                            (m->Id.isEmpty() ? m->SupportName.get() : m->Id);
        }
    }
    if (lost.isEmpty())
        return true;
    // What is wired to these terminals would hang loose; the user decides.
    return ShowMessageBox2(ui_,
                           QStringLiteral("Wired outside the group, with no node of the group where they stand: ") +
                               lost.join(QStringLiteral(", ")) + QLatin1Char('.'),
                           QStringLiteral("What is wired there would no longer be connected. Make the group so?"),
                           DlgType::Confirmation, mbYesNo | mbDefaultNo) == ModalResult::Yes;
}

// A second call does nothing, as Visible is already false.
void CompressFormLogic::Close()
{
    if (!Visible)
        return;
    unmarkCurrent();
    current_ = nullptr;
    work_.reset();
    GrpData.clear();
    GrpNodes.clear();
    CmpData.clear();
    CmpNodes.clear();
    nonlin_.clear();
    Visible = false;
    // The group is remembered and all state cleared before the callbacks run, so a callback finds
    // the window closed and can open another group.
    TRorazodGroup* g = group_;
    group_ = nullptr;
    if (g) {
        if (OkDone && OnAccept)
            OnAccept(*g, Recompress);
        else if (!OkDone && OnCancel)
            OnCancel(*g, Recompress);
    }
    if (OnRepaint)
        OnRepaint();
}

} // namespace rz
