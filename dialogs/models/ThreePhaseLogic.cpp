/*
 * Edits a component's node names, label, comment, order and hiding on a clone. OpenObject makes
 * the clone, fills the public fields through SetCompData, runs the dialog and assigns the clone
 * back if it was confirmed. GetCompData carries the fields into the clone.
 */
#include "dialogs/models/ThreePhaseLogic.h"

#include "dialogs/compdata/CompDataLogic.h"

#include "model/Components.h"

#include <algorithm>

namespace rz {

ThreePhaseFormLogic::ThreePhaseFormLogic(UiServices& ui, HelpViewer* help) : ui_(ui), help_(help) {}

ThreePhaseFormLogic::~ThreePhaseFormLogic() = default;

bool ThreePhaseFormLogic::OpenObject(TRorazodComp& comp, const std::function<bool()>& runModal)
{
    holder_ = comp.Clone();
    op_ = dynamic_cast<TRorazodComp*>(holder_.get());
    if (!op_) {
        holder_.reset();
        return false;
    }
    Caption = QStringLiteral("Component: ") + TRorazodComp::BareSupportName(comp.SupportName);
    bool ok = false;
    try {
        SetCompData();
        // GetCompData is not called here: runModal must have run it, for instance through
        // OkBtnClick, before it returns true, or the edited fields never reach the clone.
        ok = runModal();
    } catch (...) {
        // holder_ owns the clone and op_ only points at it, so both are cleared on every way out.
        op_ = nullptr;
        holder_.reset();
        throw;
    }
    if (ok) {
        op_->Unopened = false;
        comp.Assign(*op_);
    }
    op_ = nullptr;
    holder_.reset();
    return ok;
}

void ThreePhaseFormLogic::SetCompData()
{
    SetNodeGrid();
    OrderText = QString::number(op_->Order);
    LabelText = op_->Caption;
    CommentText = op_->Comment;
    op_->HiddenToControls(HideChecked, HideName);
    LabelAngle = op_->CapAngl;
}

void ThreePhaseFormLogic::SetNodeGrid()
{
    TRorazodComp& c = *op_;
    NodeRows.clear();
    int firstSelectable = 0;
    for (int n = 1; n <= c.NodeCount(); ++n) {
        TNode* node = c.GetNode(n);
        if (!node)
            continue;
        const GridRow row = NodeGridRow(c, n);
        NodeRows.push_back({row.c0, row.c1, row.c2});
        // The first node that is not inherited becomes the current row; 0 means there is none, and
        // the grid is then disabled.
        if (firstSelectable == 0 && node->Inherited == 0)
            firstSelectable = n;
    }
    NodeGridVisible = !NodeRows.empty();
    NodeGridEnabled = firstSelectable != 0;
    NodeRow = firstSelectable;
}

void ThreePhaseFormLogic::GetNodeGrid()
{
    if (!NodeGridVisible)
        return;
    TRorazodComp& c = *op_;
    for (int n = 1; n <= c.NodeCount() && n <= int(NodeRows.size()); ++n) {
        TNode* node = c.GetNode(n);
        const QString t = NodeRows[size_t(n - 1)].Name.trimmed();
        // Only a changed name is stored and marked as the user's. An emptied name counts as
        // changed too, so the check for empty text must come second to take the mark away again.
        if (t != node->DeckName) {
            node->DeckName = t.left(kNodeNameLength);
            node->UserNamed = true;
        }
        if (t.isEmpty())
            node->UserNamed = false;
    }
}

bool ThreePhaseFormLogic::GetCompData()
{
    TRorazodComp& c = *op_;
    GetNodeGrid();
    c.HiddenFromControls(HideChecked, HideName);
    bool isInt = false;
    // Text that is no whole number leaves the old order in place, and the result is still true.
    const int order = OrderText.trimmed().toInt(&isInt);
    if (isInt)
        c.Order = order;
    c.Caption = LabelText.trimmed();
    c.Comment = CommentText.left(kCommentLength);
    c.CapAngl = int16_t(LabelAngle);
    return true;
}

void ThreePhaseFormLogic::CapAngleBtnClick()
{
    LabelAngle += 90;
    if (LabelAngle >= 360)
        LabelAngle = 0;
}

int ThreePhaseFormLogic::AngleImage(int angle)
{
    switch (angle) {
    case 90: return 30;
    case 180: return 115;
    case 270: return 29;
    default: return 114;
    }
}

void ThreePhaseFormLogic::HelpBtnClick()
{
    if (help_ && op_)
        help_->CompHelp(*op_);
}

// Inherited nodes are told first, whatever their text. For the others the colour follows what
// GetNodeGrid would do: a changed name gets the user's mark, an empty one loses it.
ThreePhaseFormLogic::NameColour ThreePhaseFormLogic::NameColourOf(int row) const
{
    const TNode* node = op_ ? op_->GetNode(row) : nullptr;
    if (!node || row > int(NodeRows.size()))
        return NameColour::Plain;
    if (node->Inherited != 0)
        return NameColour::Inherited;
    // As the name would be stored now.
    const QString t = NodeRows[size_t(row - 1)].Name.trimmed();
    if (t.isEmpty())
        return NameColour::Plain;
    return t != node->DeckName || op_->IsNodeUserNamed(row) ? NameColour::UserNamed : NameColour::Plain;
}

} // namespace rz
