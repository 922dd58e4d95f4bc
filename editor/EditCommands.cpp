// The circuit window's commands on the selection: selecting, turning,
// flipping, deleting, hiding, the clipboard commands, and finding nodes and
// Variables.
#include "services/MsgBoxes.h"
#include "editor/CircuitDocument.h"
#include "editor/Clipboard.h"
#include "editor/Grafix.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/components/Line3.h"
#include "model/decorations/Pict.h"
#include "services/PictureSize.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

TRorazodComp* AsComp(TRorazodObject* o)
{
    return o && IsComponentClass(o->Class()) ? static_cast<TRorazodComp*>(o) : nullptr;
}

// The size a picture is drawn at; empty when its header gives none.
QSize PictureSizeOf(const Picture* p)
{
    return p ? PictureSize(*p) : QSize();
}

// Adds a wire to the selection with the ends that joined it.
template <class Wire>
void AddWithEnds(TRorazodSelectList& sel, Wire* w, bool end1, bool end2)
{
    sel.Add(w);
    w->End1Selected = end1;
    w->End2Selected = end2;
    sel.UpdateFrame();
}

} // namespace

EditorServices& CircuitDocument::services()
{
    static EditorServices none;
    return Services ? *Services : none;
}

std::unique_ptr<TUndoRedo> CircuitDocument::newHistory()
{
    auto after = [this](TUndoRedo&, int kind, const TRorazodCustomList& objects, double zoom, int mode,
                        bool modified) {
        // The step may have changed what the selection covers (an icon's
        // scale, a resized shape): its frame is measured again.
        UndoWindowState window{&ZoomFactor, &EditMode, {}, [this] {
                                   SelectList.UpdateFrame();
                                   Repaint();
                               }};
        UndoAfterPerform(*this, window, kind, objects, zoom, mode, modified);
    };
    return std::make_unique<TUndoRedo>(*this, nullptr, after, Settings.UndoBuffers);
}

void CircuitDocument::Repaint()
{
    ++RepaintRequests;
    if (OnRepaint)
        OnRepaint();
}

QPoint CircuitDocument::GetViewCentre() const
{
    return ViewTopLeft + QPoint(ViewSize.width() / 2, ViewSize.height() / 2);
}

QPoint CircuitDocument::GetPlacePoint() const
{
    return TGrafix::SnapPt(PlacePoint.isNull() ? GetViewCentre() : PlacePoint, 10);
}

void CircuitDocument::centreViewOn(QPoint centre)
{
    ScrollToView(centre - QPoint(ViewSize.width() / 2, ViewSize.height() / 2));
}

// --- selecting ---

void CircuitDocument::SelectAll(bool repaint)
{
    if (!UnselectAll())
        return;
    // One frame for the whole level, not one per object.
    SelectList.Building = true;
    for (TRorazodObject* o : ListItems(*ActiveList))
        SelectList.Add(o);
    SelectList.Building = false;
    SelectList.UpdateFrame();
    if (repaint)
        Repaint();
}

bool CircuitDocument::UnselectAll()
{
    if (SelectList.Count() == 0)
        return true;
    if (SelectionOverlaps() &&
        ShowMessageBox2(ui_, QStringLiteral("Sub-circuits overlap."), QStringLiteral("OK to proceed?"),
                        DlgType::Warning, mbYesNo) == ModalResult::No)
        return false;
    if (!UndoRedo->IsBusy())
        UndoRedo->RecordAndCommit(ukUnselect, &SelectList, nullptr);
    SelectList.Clear();
    Repaint();
    return true;
}

bool CircuitDocument::SelectionOverlaps() const
{
    for (int i = 0; i < SelectList.Count(); ++i) {
        const TRorazodComp* s = AsComp(SelectList.GetItem(i));
        if (!s || s->Class() == ObjClass::Line3)
            continue;
        const Rect bounds = s->GetBounds();
        for (int j = 0; j < ActiveList->Count(); ++j) {
            const TRorazodComp* c = AsComp(ActiveList->GetItem(j));
            if (c && c != s && c->Class() != ObjClass::Line3 && !c->Selected && bounds.Contains(c->GetPosition()))
                return true;
        }
    }
    return false;
}

void CircuitDocument::SelectComponent(TRorazodObject* obj, bool toDialog)
{
    if (!obj || obj->IsSelected())
        return;
    TRorazodComp* comp = AsComp(obj);
    if (toDialog && comp) {
        services().PickComponent(*comp);
        return;
    }
    SelectList.Add(obj);
    if (comp && RubberBands) {
        std::vector<QPoint> nodes;
        for (int n = 1; n <= comp->NodeCount(); ++n)
            nodes.push_back(comp->GetNodePos(n));
        const auto touches = [&](QPoint p) { return std::find(nodes.begin(), nodes.end(), p) != nodes.end(); };
        for (TRorazodObject* o : ListItems(*ActiveList))
            if (auto* w = dynamic_cast<TRorazodConn*>(o); w && !w->Selected) {
                const bool e1 = touches(w->End1), e2 = touches(w->End2);
                if (e1 || e2)
                    AddWithEnds(SelectList, w, e1, e2);
            }
        if (comp->Class() != ObjClass::Line3)
            for (TRorazodObject* o : ListItems(*ActiveList))
                if (auto* l = dynamic_cast<TRorazodLine3*>(o); l && !l->Selected) {
                    const bool e1 = touches(l->GetEndPoint(1)), e2 = touches(l->GetEndPoint(2));
                    if (e1 || e2)
                        AddWithEnds(SelectList, l, e1, e2);
                }
    }
    Repaint();
}

void CircuitDocument::SelectOverlapped()
{
    for (TRorazodObject* o : ListItems(*ActiveList))
        if (TRorazodComp* c = AsComp(o); c && c->Highlighted)
            SelectComponent(c, false);
}

bool CircuitDocument::SelectByProperties()
{
    QStringList orders, names;
    std::vector<TRorazodComp*> comps;
    for (TRorazodObject* o : ListItems(*ActiveList))
        if (TRorazodComp* c = AsComp(o)) {
            comps.push_back(c);
            if (!names.contains(c->SupportName))
                names << c->SupportName;
            if (!orders.contains(QString::number(c->Order)))
                orders << QString::number(c->Order);
        }
    // With nothing to offer the dialog could show no first entry.
    if (comps.empty())
        return false;
    SelectChoice choice;
    if (!services().SelectGroup(orders, names, choice))
        return false;
    SelectList.Clear();
    for (TRorazodComp* c : comps) {
        const bool order = c->Order == choice.Order, name = c->SupportName == choice.Name;
        const bool take = choice.ByOrder && choice.ByName ? order && name
                                                          : (choice.ByOrder && order) || (choice.ByName && name);
        if (take)
            SelectList.Add(c);
    }
    if (SelectList.Count() > 0)
        Repaint();
    return true;
}

bool CircuitDocument::CanCompress() const
{
    if (SelectList.Count() > 1)
        return true;
    const TRorazodComp* g = AsComp(SelectList.FirstObject());
    return SelectList.Count() == 1 && g && g->Class() == ObjClass::Group && !g->IsProtected();
}

bool CircuitDocument::CanEditGroup() const
{
    const TRorazodComp* g = AsComp(SelectList.FirstObject());
    return SelectList.Count() == 1 && g && g->Class() == ObjClass::Group && !g->IsProtected() && !g->IsHidden();
}

// --- turning and flipping ---

void CircuitDocument::RotateObjects(int quarterTurns, TRorazodCustomList& list, Rect& frame)
{
    const int n = quarterTurns;
    for (int turn = 1; turn <= n; ++turn) {
        const bool last = turn == n;
        for (TRorazodObject* o : ListItems(list)) {
            if (TRorazodComp* c = AsComp(o)) {
                if (auto* line = dynamic_cast<TRorazodLine3*>(c)) {
                    if (line->End1Selected)
                        line->SetEndPoint(1, QuarterTurn(line->GetEndPoint(1), frame));
                    if (line->End2Selected)
                        line->SetEndPoint(2, QuarterTurn(line->GetEndPoint(2), frame));
                } else {
                    c->Pos = QuarterTurn(c->Pos, frame);
                    c->Angle = uint16_t((c->Angle + 90) % 360);
                }
                TRorazodImage& im = c->Image;
                if (im.Picture && im.Picture->hasGraphic()) {
                    const int w = PictureSizeOf(im.Picture.get()).width();
                    if (last && im.PictureRotate)
                        TGrafix::RotatePicture(im.Picture.get(), n * 90);
                    if (w > 0)
                        im.PictureWidth =
                            uint16_t(std::lround(double(PictureSizeOf(im.Picture.get()).width()) * im.PictureWidth / w));
                    im.PictureOffset = QPoint(im.PictureOffset.y(), -im.PictureOffset.x());
                }
            } else if (auto* w = dynamic_cast<TRorazodConn*>(o)) {
                if (w->End1Selected)
                    w->End1 = QuarterTurn(w->End1, frame);
                if (w->End2Selected)
                    w->End2 = QuarterTurn(w->End2, frame);
            } else if (auto* p = dynamic_cast<TRorazodPict*>(o)) {
                if (last && p->PictFlag != 0)
                    TGrafix::RotatePicture(p->Picture.get(), n * 90);
                const QSize size = PictureSizeOf(p->Picture.get());
                if (size.height() > 0)
                    p->Width = uint16_t(std::lround(double(size.width()) * p->Width / size.height()));
            }
        }
        SelectList.RotateFrame(frame);
        const int cx = (frame.Left + frame.Right) / 2, cy = (frame.Top + frame.Bottom) / 2;
        const int w = frame.Width(), h = frame.Height();
        frame = {cx - h / 2, cy - w / 2, cx - h / 2 + h, cy - w / 2 + w};
    }
}

void CircuitDocument::RotateSelection(int angle)
{
    const int quarters = std::abs(angle) / 90;
    if (SelectList.Count() == 0 || quarters == 0)
        return;
    const Rect& f = SelectList.FrameRect;
    // The entry keeps the centre, which the frame may not have by the time
    // the turn is undone.
    const QPoint centre((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2);
    RotateObjects(quarters, SelectList, SelectList.FrameRect);
    UndoRedo->RecordAndCommit(ukRotate, &SelectList, nullptr, angle, centre.x(), centre.y());
    SetModified(true);
    Repaint();
}

void CircuitDocument::UndoRotateSelection(int quarterTurns, QPoint centre)
{
    Rect about{centre.x(), centre.y(), centre.x(), centre.y()};
    RotateObjects(quarterTurns, SelectList, about);
    Rect frame;
    for (size_t i = 0; i < SelectList.FramePoly.size(); ++i) {
        const QPoint p = SelectList.FramePoly[i];
        const Rect r{p.x(), p.y(), p.x(), p.y()};
        frame = i == 0 ? r : frame.United(r);
    }
    SelectList.FrameRect = frame;
}

void CircuitDocument::flip(TRorazodComp& comp)
{
    const int left = comp.GetBounds().Left;
    comp.Image.FlipBitmap();
    comp.FlipLR = !comp.FlipLR;
    comp.MoveBy(QPoint(left - comp.GetBounds().Left, 0), false);
}

void CircuitDocument::FlipComponent()
{
    TRorazodComp* comp = AsComp(SelectList.FirstObject());
    if (SelectList.Count() != 1 || !comp)
        return;
    UndoRedo->RecordAndCommit(ukFlip, nullptr, comp, 1, 0, comp->Angle);
    flip(*comp);
    SelectList.UpdateFrame();
    SetModified(true);
    Repaint();
}

void CircuitDocument::UndoFlipComponent(TRorazodComp& comp)
{
    flip(comp);
    SelectList.UpdateFrame();
}

// --- deleting and hiding ---

void CircuitDocument::DeleteSelection()
{
    if (SelectList.Count() == 0)
        return;
    for (TRorazodObject* o : ListItems(SelectList)) {
        TRorazodComp* c = AsComp(o);
        if (!c || !c->HasInheritance())
            continue;
        const ModalResult r = ShowMessageBox(
            ui_, QStringLiteral("Selected object subscribes to compressed group's data or node, delete it?"),
            DlgType::Confirmation, mbYesNoCancel);
        if (r == ModalResult::Cancel)
            return;
        if (r == ModalResult::No)
            SelectList.ExtractObject(c);
    }
    // Every component kept: nothing is left to delete or to record.
    if (SelectList.Count() == 0)
        return;
    UndoRedo->RecordAndCommit(ukDelete, &SelectList, nullptr);
    Repaint();
    SetEditMode(0);
}

bool CircuitDocument::IsPopupObjectHidden() const
{
    return PopupObject && PopupObject->IsHidden();
}

void CircuitDocument::ToggleHideSelection()
{
    if (SelectList.Count() == 0)
        return;
    const bool hidden = IsPopupObjectHidden();
    UndoRedo->RecordAndCommit(ukHide, &SelectList, nullptr);
    bool changed = false;
    for (TRorazodObject* o : ListItems(SelectList)) {
        changed = changed || o->HiddenOwnValue() == hidden;
        o->SetHidden(!hidden);
    }
    if (changed)
        SetModified(true);
    Repaint();
}

// --- clipboard ---

bool CircuitDocument::CutSelection()
{
    if (!PutSelectionOnClipboard(*this))
        return false;
    DeleteSelection();
    return true;
}

bool CircuitDocument::CopySelection()
{
    if (!PutSelectionOnClipboard(*this))
        return false;
    if (UnselectAll())
        SetEditMode(0);
    return true;
}

bool CircuitDocument::DuplicateSelection()
{
    return PutSelectionOnClipboard(*this) && PasteClipboard(false);
}

bool CircuitDocument::PasteClipboard(bool keepNames)
{
    return PasteFromClipboard(*this, *UndoRedo, keepNames);
}

void CircuitDocument::SendConnectionsBack()
{
    for (TRorazodObject* o : ListItems(*ActiveList))
        if (o->Class() == ObjClass::Conn) {
            ActiveList->ExtractObject(o);
            ActiveList->AddObject(o);
        }
    Repaint();
}

// --- finding ---

namespace {

QString AskFindText(UiServices& ui, const QString& caption, const QString& prompt, bool& asked)
{
    QString answer;
    asked = ui.inputQuery(caption, prompt, answer);
    return answer.trimmed().toUpper().left(6);
}

} // namespace

void CircuitDocument::FindNode()
{
    bool asked = false;
    const QString text = AskFindText(ui_, QStringLiteral("Find node"), QStringLiteral("Type node name"), asked);
    if (!asked)
        return;
    FindText = text;
    nodeWalk_ = std::make_unique<TCircuitIterator>(RootList, ObjClass::Comp, true, false, false);
    // The mark of an earlier search would otherwise stay on its node.
    if (FoundComp && InCircuit(RootList, FoundComp))
        if (TNode* n = FoundComp->GetNode(PopupIndex))
            n->Marked = false;
    FoundComp = nullptr;
    if (!FindText.isEmpty())
        FindNextNode();
}

void CircuitDocument::FindNextNode()
{
    // What was found may have been deleted since.
    if (FoundComp && !InCircuit(RootList, FoundComp))
        FoundComp = nullptr;
    const auto clearMark = [this] {
        if (FoundComp)
            if (TNode* n = FoundComp->GetNode(PopupIndex))
                n->Marked = false;
    };
    while (nodeWalk_ && nodeWalk_->Next()) {
        TRorazodComp* c = nodeWalk_->CurrentComp();
        if (!c)
            continue;
        for (int n = 1; n <= c->NodeCount(); ++n) {
            if (c->GetNodeRawName(n).trimmed().toUpper() != FindText)
                continue;
            clearMark();
            FoundComp = c;
            PopupIndex = n;
            c->GetNode(n)->Marked = true;
            ShowObject(c);
            return;
        }
    }
    ShowError(ui_, QStringLiteral("Not found"));
    clearMark();
}

void CircuitDocument::FindVariable()
{
    bool asked = false;
    const QString text =
        AskFindText(ui_, QStringLiteral("Find variable"), QStringLiteral("Type variable name"), asked);
    if (!asked)
        return;
    FindText = text;
    variableWalk_ = 0;
    if (FoundComp && InCircuit(RootList, FoundComp))
        FoundComp->Highlighted = false;
    FoundComp = nullptr;
    if (!FindText.isEmpty())
        FindNextVariable();
}

void CircuitDocument::FindNextVariable()
{
    if (FoundComp && !InCircuit(RootList, FoundComp))
        FoundComp = nullptr;
    while (variableWalk_ >= 0 && variableWalk_ < RootList.Count()) {
        TRorazodComp* c = AsComp(RootList.GetItem(variableWalk_++));
        if (!c || c->IsHidden())
            continue;
        for (int d = 1; d <= c->DataCount(); ++d) {
            if (c->GetDataText(d).toUpper() != FindText)
                continue;
            if (FoundComp)
                FoundComp->Highlighted = false;
            FoundComp = c;
            c->Highlighted = true;
            ShowObject(c);
            return;
        }
    }
    variableWalk_ = -1;
    ShowError(ui_, QStringLiteral("Not found"));
    if (FoundComp)
        FoundComp->Highlighted = false;
}

} // namespace rz
