// What the document's undo history records and replays on it: the history
// itself, unselecting, and turning and flipping the selection. A console
// that only reads, saves or runs a circuit links this and not the drawing
// side, so pictures are turned through the document's PictureTurning.
#include "services/MsgBoxes.h"
#include "services/PictureSize.h"
#include "services/StreamHelpers.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/components/Line3.h"
#include "model/decorations/Pict.h"

#include <QSize>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace rz {

namespace {

TRorazodComp* CompOf(TRorazodObject* o)
{
    return o && IsComponentClass(o->Class()) ? static_cast<TRorazodComp*>(o) : nullptr;
}

// Empty without a picture, without a graphic or without a drawing side to
// turn it: a picture that stays as it is keeps its width.
QSize PictureSizeOf(const PictureTurning* turning, const Picture* p)
{
    if (!turning || !p || !p->hasGraphic())
        return {};
    return PictureSize(*p);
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

void CircuitDocument::UndoSelectionBatch(bool begin)
{
    if (begin) {
        selectionBatchOuter_ = SelectList.Building;
        SelectList.Building = true;
        return;
    }
    SelectList.Building = selectionBatchOuter_;
    SelectList.UpdateFrame();
}

void CircuitDocument::Repaint()
{
    ++RepaintRequests;
    if (OnRepaint)
        OnRepaint();
}

bool CircuitDocument::EditRefused()
{
    if (!CircuitLocked)
        return false;
    if (OnEditRefused)
        OnEditRefused();
    return true;
}

// Taking back or bringing back an edit changes the drawing as much as the
// edit did.
void CircuitDocument::Undo()
{
    if (!EditRefused())
        UndoRedo->Undo();
}

void CircuitDocument::Redo()
{
    if (!EditRefused())
        UndoRedo->Redo();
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

namespace {

// Cells of the grid that finds the components under a selected one.
constexpr int kOverlapCell = 256;
int overlapCell(int v) { return v >= 0 ? v / kOverlapCell : (v + 1) / kOverlapCell - 1; }
int64_t overlapKey(int cx, int cy) { return (int64_t(cx) << 32) ^ int64_t(uint32_t(cy)); }

} // namespace

bool CircuitDocument::SelectionOverlaps() const
{
    // The unselected components' positions, by cell, so that each selected
    // component asks only the cells its bounds cover: linear in the level,
    // whatever is selected.
    std::unordered_map<int64_t, std::vector<const TRorazodComp*>> cells;
    for (int j = 0; j < ActiveList->Count(); ++j) {
        const TRorazodComp* c = CompOf(ActiveList->GetItem(j));
        if (c && c->Class() != ObjClass::Line3 && !c->Selected) {
            const QPoint p = c->GetPosition();
            cells[overlapKey(overlapCell(p.x()), overlapCell(p.y()))].push_back(c);
        }
    }
    if (cells.empty())
        return false;
    for (int i = 0; i < SelectList.Count(); ++i) {
        const TRorazodComp* s = CompOf(SelectList.GetItem(i));
        if (!s || s->Class() == ObjClass::Line3)
            continue;
        const Rect bounds = s->GetBounds();
        if (bounds.IsEmpty())
            continue;
        for (int cx = overlapCell(bounds.Left); cx <= overlapCell(bounds.Right - 1); ++cx)
            for (int cy = overlapCell(bounds.Top); cy <= overlapCell(bounds.Bottom - 1); ++cy) {
                const auto it = cells.find(overlapKey(cx, cy));
                if (it == cells.end())
                    continue;
                for (const TRorazodComp* c : it->second)
                    if (c != s && bounds.Contains(c->GetPosition()))
                        return true;
            }
    }
    return false;
}

void CircuitDocument::RotateObjects(int quarterTurns, TRorazodCustomList& list, Rect& frame)
{
    const int n = quarterTurns;
    for (int turn = 1; turn <= n; ++turn) {
        const bool last = turn == n;
        for (TRorazodObject* o : ListItems(list)) {
            if (TRorazodComp* c = CompOf(o)) {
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
                    const int w = PictureSizeOf(Pictures, im.Picture.get()).width();
                    if (last && im.PictureRotate && Pictures)
                        Pictures->Turn(*im.Picture, n * 90);
                    if (w > 0)
                        im.PictureWidth =
                            uint16_t(std::lround(double(PictureSizeOf(Pictures, im.Picture.get()).width()) * im.PictureWidth / w));
                    im.PictureOffset = QPoint(im.PictureOffset.y(), -im.PictureOffset.x());
                }
            } else if (auto* w = dynamic_cast<TRorazodConn*>(o)) {
                if (w->End1Selected)
                    w->End1 = QuarterTurn(w->End1, frame);
                if (w->End2Selected)
                    w->End2 = QuarterTurn(w->End2, frame);
            } else if (auto* p = dynamic_cast<TRorazodPict*>(o)) {
                // A picture with its rotate attribute turns a quarter at a
                // time, its drawn box with it; one without, or one this
                // program cannot turn, keeps its size and place.
                if (p->PictFlag != 0 && p->CanTurn()) {
                    const QSize before = PictureSizeOf(Pictures, p->Picture.get());
                    if (before.width() > 0 && before.height() > 0) {
                        const double scale = p->DrawScale(before.width());
                        Pictures->Turn(*p->Picture, 90);
                        const QSize after = PictureSizeOf(Pictures, p->Picture.get());
                        if (after.width() > 0)
                            p->KeepDrawScale(scale, std::lround(scale * after.width()));
                    }
                }
            }
        }
        SelectList.RotateFrame(frame);
        const int cx = (frame.Left + frame.Right) / 2, cy = (frame.Top + frame.Bottom) / 2;
        const int w = frame.Width(), h = frame.Height();
        frame = {cx - h / 2, cy - w / 2, cx - h / 2 + h, cy - w / 2 + w};
    }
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

void CircuitDocument::UndoFlipComponent(TRorazodComp& comp)
{
    flip(comp);
    SelectList.UpdateFrame();
}

} // namespace rz
