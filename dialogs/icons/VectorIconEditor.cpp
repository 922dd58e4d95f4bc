/*
 * Holds a template being edited and turns pointer events and commands into changes of its
 * elements. With a drawing tool, press creates an element and adds points, hover drags the points
 * not yet placed, and finishElement trims the rest; el_ is the element under construction and pn_
 * counts its placed points, 0 when none is open. Otherwise press picks a kind of drag, move
 * applies it, and release or escape ends it. sel_ and el_ are plain pointers into the template's
 * element list, so code that replaces or frees elements has to redirect or clear them.
 */
#include "dialogs/icons/VectorIconEditor.h"
#include "services/StreamReader.h"
#include "dialogs/icons/VectorIconProperties.h"

#include "editor/Grafix.h"
#include "services/StreamHelpers.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace rz {

namespace vector_icon_editor {

// Indexed by the tool's number, so both tables must follow the order of the enum. at() throws for
// a number past the end.
constexpr std::array<const char*, kVectorToolCount> kCaptions{
    "Select", "Edit points", "Move all", "Move nodes", "Text", "Line", "Rectangle", "Ellipse",
    "Polyline", "Polygon", "Arc", "Curve", "Pie", "Node conn.", "Arrow"};
constexpr std::array<const char*, kVectorToolCount> kStatus{
    "Mode: Select", "Mode: Edit points", "Mode: Move all", "Mode: Move nodes", "Mode: Add text",
    "Mode: Add line", "Mode: Add rectangle", "Mode: Add ellipse", "Mode: Add polyline",
    "Mode: Add polygon", "Mode: Add arc", "Mode: Add curve", "Mode: Add pie",
    "Mode: Add node connection", "Mode: Add arrow"};

bool isDrawingTool(VectorTool t) { return int(t) >= int(VectorTool::Text); }

// The shapes of two points, which a second press or a drag ends.
bool isTwoPointTool(VectorTool t)
{
    return t == VectorTool::Line || t == VectorTool::Rectangle || t == VectorTool::Ellipse ||
           t == VectorTool::NodeConn || t == VectorTool::Arrow;
}

Rect boxOf(QPoint a, QPoint b) { return Rect{a.x(), a.y(), b.x(), b.y()}.Normalized(); }

Rect inflate(const Rect& r, int n) { return Rect{r.Left - n, r.Top - n, r.Right + n, r.Bottom + n}; }

QPoint snap10(QPoint p) { return QPoint(VectorNodeGrid(p.x()), VectorNodeGrid(p.y())); }

} // namespace vector_icon_editor

using namespace vector_icon_editor;

QString VectorToolCaption(VectorTool t) { return QString::fromLatin1(kCaptions.at(size_t(t))); }
QString VectorToolStatus(VectorTool t) { return QString::fromLatin1(kStatus.at(size_t(t))); }

int VectorCoordinateCount(const TIconShape& s)
{
    // In kinds 1 and 2 point 3 is not a position: hits passes its x on as a value of its own.
    // Moving, resizing and flipping must leave such points alone, so their loops stop at this
    // count.
    return (s.Kind == 1 || s.Kind == 2 || s.Kind == 9) ? 2 : s.PointCount();
}

int VectorPointHandleCount(const TIconShape& s)
{
    if (s.Kind == 1 || s.Kind == 2 || s.Kind == 9)
        return 2;
    // addElement gives kinds 5 to 7 four points, so four handles are offered even when fewer are
    // stored.
    if (s.Kind >= 5 && s.Kind <= 7)
        return std::max(s.PointCount(), 4);
    return s.PointCount();
}

VectorIconEditor::VectorIconEditor() { newTemplate(); }

// The template's icon may be shared with a copy taken of it (the template
// it was loaded from, a component it was applied to); the first change then
// gives the editor its own copy, and the element pointers it keeps follow
// into that copy.
TRorazodIcon& VectorIconEditor::ownIcon()
{
    // before is fetched without asking for a change, so comparing addresses shows whether EditIcon
    // made a copy. Pointers are redirected by index, which relies on the copy keeping the order of
    // the elements and on the old list still being alive through its other holder.
    const TIconElementList& before = su_->Image.Icon().Elements;
    TRorazodIcon& own = su_->Image.EditIcon();
    if (&own.Elements != &before) {
        auto follow = [&](TIconElement*& e) {
            for (int i = 0; i < before.Count() && i < own.Elements.Count(); ++i)
                if (before.GetItem(i) == e) {
                    e = own.Elements.GetItem(i);
                    return;
                }
        };
        for (TIconElement*& e : sel_)
            follow(e);
        if (el_)
            follow(el_);
    }
    return own;
}

void VectorIconEditor::loadTemplate(const TTemplate& t)
{
    su_ = std::make_unique<TTemplate>();
    su_->Assign(t, true);
    sel_.clear();
    pn_ = 0;
    el_ = nullptr;
    drag_ = Drag::None;
    editElement_ = 0;
    modified = false;
    if (elements().Count() > 0)
        select(elements().GetItem(0), false);
}

void VectorIconEditor::newTemplate()
{
    su_ = std::make_unique<TTemplate>();
    su_->Image.EditIcon().SetVectorMode(true);
    sel_.clear();
    pn_ = 0;
    el_ = nullptr;
    drag_ = Drag::None;
    editElement_ = 0;
    modified = false;
}

void VectorIconEditor::finishForOk()
{
    if (pn_ > 0)
        finishElement();
    IconRect& r = icon().BRect;
    // An empty or reversed frame grows by 20 on both axes, even if one of them had an extent; a
    // frame of zero size at (0, 0) becomes -20, -20, 20, 20.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        r = IconRect{r.Left - 20, r.Top - 20, r.Right + 20, r.Bottom + 20};
}

int VectorIconEditor::indexOf(const TIconElement* e) const
{
    const TIconElementList& l = su_->Image.Icon().Elements;
    for (int i = 0; i < l.Count(); ++i)
        if (l.GetItem(i) == e)
            return i;
    return -1;
}

// Takes the elements out of the template's list as clones, for commands that reorder or remove
// them, and redirects sel_ and el_ by index. Between detach and attach the list is empty and
// indexOf finds nothing.
VectorIconEditor::Owned VectorIconEditor::detach()
{
    TIconElementList& l = elements();
    Owned v;
    for (int i = 0; i < l.Count(); ++i)
        v.push_back(l.GetItem(i)->clone());
    // indexOf still searches the old elements, so Clear has to come after both redirections. A
    // selected element must be in the list, as a result of -1 would index far outside v.
    for (TIconElement*& e : sel_)
        e = v[size_t(indexOf(e))].get();
    if (el_ && indexOf(el_) >= 0)
        el_ = v[size_t(indexOf(el_))].get();
    l.Clear();
    return v;
}

void VectorIconEditor::attach(Owned& items)
{
    // Entries reset to null are skipped, which is how cut removes elements. Handing over ownership
    // leaves the addresses as they are, so sel_ stays valid.
    for (auto& e : items)
        if (e)
            elements().Add(std::move(e));
    items.clear();
}

QSize VectorIconEditor::textExtent(const TIconText& t) const
{
    if (extent_)
        return extent_(t);
    // Without a measuring surface: a rough extent of the text's font size.
    const int h = std::max(1, int(t.FontSize) * 4 / 3);
    // The text txt at size 6 gives a height of 8 and a width of 3 * 8 / 2 = 12.
    return QSize(std::max(1, int(t.Text.trimmed().size()) * h / 2), h);
}

void VectorIconEditor::setTool(VectorTool t)
{
    if (pn_ > 0 && t != tool_) {
        // A two-point shape ends as the user sees it: its second point where
        // the pointer took it, not collapsed onto the first.
        if (auto* s = dynamic_cast<TIconShape*>(el_); s && pn_ == 1 && isTwoPointTool(tool_) &&
                                                       s->PointCount() >= 2 && s->GetPoint(2) != s->GetPoint(1))
            pn_ = 2;
        // finishElement sets the tool back to Select, so the new tool must be stored after it.
        finishElement();
    }
    tool_ = t;
}

void VectorIconEditor::setEditElement(int p)
{
    editElement_ = p;
    // With two or more elements selected the selection stays; otherwise p, counted from 1, picks
    // the single selected element, and a number outside the list leaves none.
    if (sel_.size() >= 2)
        return;
    sel_.clear();
    if (p >= 1 && p <= elements().Count())
        sel_.push_back(elements().GetItem(p - 1));
    updateFrame();
}

// ---------------------------------------------------------------- selection

void VectorIconEditor::clearSelection()
{
    sel_.clear();
    updateFrame();
}

bool VectorIconEditor::isSelected(const TIconElement* e) const
{
    return std::find(sel_.begin(), sel_.end(), e) != sel_.end();
}

void VectorIconEditor::select(TIconElement* e, bool add)
{
    if (!add)
        sel_.clear();
    // An element already selected stays selected; adding it again does not take it out.
    if (!isSelected(e))
        sel_.push_back(e);
    updateFrame();
    editElement_ = sel_.size() == 1 ? indexOf(e) + 1 : 0;
}

void VectorIconEditor::selectAll()
{
    sel_.clear();
    for (int i = 0; i < elements().Count(); ++i)
        sel_.push_back(elements().GetItem(i));
    updateFrame();
    editElement_ = 0;
}

TIconShape* VectorIconEditor::singleShape() const { return dynamic_cast<TIconShape*>(single()); }

Rect VectorIconEditor::elementBox(TIconElement& e) const
{
    if (auto* s = dynamic_cast<TIconShape*>(&e))
        return VectorShapeBox(*s);
    auto& t = static_cast<TIconText&>(e);
    return VectorTextBox(t, textExtent(t), handleSize());
}

// fr_ is stored, not computed on demand: press, hover and flip read it, so a change of the
// selection or of coordinates has to be followed by this call.
void VectorIconEditor::updateFrame()
{
    std::vector<Rect> boxes;
    boxes.reserve(sel_.size());
    for (TIconElement* e : sel_)
        boxes.push_back(elementBox(*e));
    fr_ = VectorSelectionFrame(boxes);
}

bool VectorIconEditor::hits(TIconElement& e, QPoint p) const
{
    auto* s = dynamic_cast<TIconShape*>(&e);
    if (!s)
        return inflate(elementBox(e), 1).Contains(p);
    const QPoint p1 = s->GetPoint(1), p2 = s->GetPoint(2);
    // The polygon and ellipse tests are read as 1 for the outline and other positive values for
    // the inside. With brush style 1 the inside does not count, so a press there can reach an
    // element beneath.
    const bool clear = s->BrushStyle == 1;
    auto fillOrOutline = [clear](int h) { return clear ? h == 1 : h > 0; };
    switch (s->Kind) {
    case 0:
    case 8: return TGrafix::PtOnLine(p, p1, p2, 2);
    case 1: {
        const auto poly = TGrafix::RectToPoly(boxOf(p1, p2), s->GetPoint(3).x());
        return fillOrOutline(TGrafix::PtOnPolygon(p, poly, 2));
    }
    case 2: return fillOrOutline(TGrafix::PtOnEllipse(p, boxOf(p1, p2), s->GetPoint(3).x(), 2));
    case 3:
        // Points is indexed from 0 and GetPoint from 1; a polyline of one point has no segment and
        // is not hit.
        for (int i = 0; i + 1 < s->PointCount(); ++i)
            if (TGrafix::PtOnLine(p, s->Points[size_t(i)], s->Points[size_t(i + 1)], 2))
                return true;
        return false;
    case 4: return fillOrOutline(TGrafix::PtOnPolygon(p, s->Points, 2));
    case 5: return TGrafix::PtOnEllipse(p, boxOf(p1, p2), 0, 2) == 1;
    case 6: return TGrafix::PtOnBezier(p, s->Points, 2);
    case 7: return fillOrOutline(TGrafix::PtOnEllipse(p, boxOf(p1, p2), 0, 2));
    default: return inflate(elementBox(e), 1).Contains(p);
    }
}

int VectorIconEditor::editPointHit(QPoint p) const
{
    TIconShape* s = singleShape();
    if (tool_ != VectorTool::EditPoints || !s)
        return 0;
    const int d = handleSize();
    const int n = VectorPointHandleCount(*s);
    for (int i = 1; i <= n; ++i)
        if (inflate(TGrafix::CenterRect(s->GetPoint(i), d, d), 1).Contains(p))
            return i;
    return 0;
}

// ---------------------------------------------------------------- pointer

VectorCursor VectorIconEditor::hover(QPoint p, bool shift)
{
    if (pn_ > 0 && isDrawingTool(tool_)) {
        followPointer(p, shift);
        return VectorCursor::Default;
    }
    // press decides from cnr_ whether to resize, so it depends on a hover at the same place before
    // it.
    cnr_ = 0;
    if ((tool_ == VectorTool::Select || tool_ == VectorTool::EditPoints) && !sel_.empty())
        cnr_ = VectorHandleAt(fr_, handleSize(), p);
    switch (cnr_) {
    case 1:
    case 2: return VectorCursor::SizeNWSE;
    case 3:
    case 4: return VectorCursor::SizeNESW;
    case 5:
    case 6: return VectorCursor::SizeNS;
    case 7:
    case 8: return VectorCursor::SizeWE;
    default: return tool_ == VectorTool::MoveAll ? VectorCursor::Drag : VectorCursor::Default;
    }
}

QPoint VectorIconEditor::diagonal(QPoint p, bool shift) const
{
    if (!shift || sel_.size() != 1 || !el_)
        return p;
    auto* s = dynamic_cast<TIconShape*>(el_);
    if (!s)
        return p;
    const QPoint p1 = s->GetPoint(1);
    // The height decides: from (10, 10) with the pointer at (50, 30) the result is (30, 30), the
    // corner of a square.
    return QPoint(p1.x() + (p.y() - p1.y()), p.y());
}

void VectorIconEditor::addPoint(QPoint p, bool)
{
    auto* s = static_cast<TIconShape*>(el_);
    ++pn_;
    // Cutting to the new count drops provisional points beyond the one being placed.
    s->SetPointCount(pn_);
    s->SetPoint(pn_, p);
}

void VectorIconEditor::followPointer(QPoint p, bool shift)
{
    auto* s = dynamic_cast<TIconShape*>(el_);
    if (!s)
        return;
    const QPoint q = diagonal(p, shift);
    if (s->Kind == 5 || s->Kind == 7) {
        // The corners, then the start and the end point follow; the shape
        // keeps its four points.
        for (int i = pn_ + 1; i <= 4; ++i)
            s->SetPoint(i, q);
        return;
    }
    // Points past pn_ are provisional: the next hover or press overwrites them and finishElement
    // cuts them off. A curve shows two, its second control point and its end.
    s->SetPointCount(pn_);
    s->SetPoint(pn_ + 1, q);
    if (s->Kind == 6)
        s->SetPoint(pn_ + 2, q);
}

void VectorIconEditor::addElement(QPoint p)
{
    modified = true;
    if (tool_ == VectorTool::Text) {
        auto t = std::make_unique<TIconText>();
        t->Text = QStringLiteral("txt");
        t->FontSize = 6;
        t->Color = penColor;
        t->PosX = p.x();
        t->PosY = p.y();
        el_ = t.get();
        elements().Add(std::move(t));
        select(el_, false);
        return;
    }
    auto s = std::make_unique<TIconShape>();
    // Tools and kinds run in the same order, five apart: Line, number 5, gives kind 0, the node
    // connection 8 and the arrow 9.
    s->Kind = uint8_t(int(tool_) - 5);
    s->SetPoint(1, p);
    s->PenWidth = 1;
    s->Color = penColor;
    s->BrushColor = brushColor;
    s->SetPoint(2, p);
    if (s->Kind == 6)
        s->BrushStyle = 1;
    if (s->Kind == 5 || s->Kind == 6 || s->Kind == 7) {
        s->SetPoint(3, p);
        s->SetPoint(4, p);
    }
    el_ = s.get();
    pn_ = 1;
    elements().Add(std::move(s));
    select(el_, false);
}

void VectorIconEditor::finishElement()
{
    // A curve keeps its start and whole segments of three points: with pn_ at 5, after two left
    // presses, 3 * (4 / 3) + 1 leaves 4 points. Arcs and pies keep four however many were placed;
    // other shapes keep the placed ones, at least one.
    if (auto* s = dynamic_cast<TIconShape*>(el_)) {
        if (s->Kind == 5 || s->Kind == 7)
            s->SetPointCount(4);
        else if (s->Kind == 6)
            s->SetPointCount(std::max(1, 3 * ((pn_ - 1) / 3) + 1));
        else
            s->SetPointCount(std::max(pn_, 1));
    }
    editElement_ = elements().Count();
    pn_ = 0;
    el_ = nullptr;
    tool_ = VectorTool::Select;
    updateFrame();
}

// Handles construction first, then the tools that move the whole picture or a node, then selection
// and point editing. The result is true in one case: a press other than left with Edit points on a
// shape whose points can be edited, with the place kept in press_.
bool VectorIconEditor::press(QPoint p, bool left, bool shift)
{
    if (isDrawingTool(tool_)) {
        if (pn_ == 0) {
            // A drag from here ends a two-point shape where it is let go.
            creatingPress_ = isTwoPointTool(tool_) ? std::optional<QPoint>(p) : std::nullopt;
            // Snapping follows the copy into creatingPress_, because release compares that with an
            // unsnapped pointer position.
            if (tool_ == VectorTool::NodeConn)
                p = snap10(p);
            addElement(p);
            if (tool_ == VectorTool::Text)
                finishElement();
            else if (tool_ == VectorTool::Bezier) {
                // A curve's second point is its first control point, so the first press places two
                // points.
                addPoint(p, true);
                gBezier_ = p;
            }
            return false;
        }
        auto* s = static_cast<TIconShape*>(el_);
        modified = true;
        switch (tool_) {
        case VectorTool::Polyline:
        case VectorTool::Polygon:
            addPoint(p, true);
            if (!left)
                finishElement();
            break;
        case VectorTool::Arc:
        case VectorTool::Pie: {
            // Four presses make an arc or a pie: two corners, then start and end. Points not yet
            // placed follow q, so the shape keeps four points throughout.
            const QPoint q = pn_ < 3 ? diagonal(p, shift) : p;
            for (int i = pn_ + 1; i <= 4; ++i)
                s->SetPoint(i, q);
            ++pn_;
            if (pn_ >= 4)
                finishElement();
            break;
        }
        case VectorTool::Bezier:
            // The press supplies the second control point and the end of the segment, both of
            // which must be in place before VectorFinishCurveSegment runs. A left press goes on
            // with the first control point of the next segment, so pn_ runs 2, 5, 8.
            addPoint(p, true);
            addPoint(p, true);
            VectorFinishCurveSegment(*s, pn_, gBezier_, p);
            if (left) {
                addPoint(p, true);
                gBezier_ = p;
            } else {
                s->SetPointCount(pn_);
                finishElement();
            }
            break;
        default:
            placeSecondPoint(p, shift);
            break;
        }
        return false;
    }

    if (tool_ == VectorTool::MoveAll) {
        if (!left)
            return false;
        press_ = last_ = showNodes ? snap10(p) : p;
        drag_ = Drag::MoveAll;
        return false;
    }
    if (tool_ == VectorTool::MoveNodes) {
        if (!left)
            return false;
        node_ = nodeAt(p);
        if (node_ > 0) {
            press_ = last_ = snap10(p);
            drag_ = Drag::Node;
        }
        return false;
    }

    // Select and Edit points.
    if (!left) {
        if (tool_ == VectorTool::EditPoints && canEditPoints()) {
            press_ = p;
            return true;
        }
        return false;
    }
    press_ = last_ = p;
    if (cnr_ > 0) {
        auto* t = dynamic_cast<TIconText*>(single());
        // A single text is not resized, so a press on its handle starts no drag.
        if (t)
            return false;
        // Shift first makes the box square, with the height as measure: corners (0, 0) and (40,
        // 20) become (0, 0) and (20, 20). press_ is shifted by the same -20 in x.
        if (auto* s = singleShape(); s && shift && (s->Kind == 1 || s->Kind == 2 || s->Kind == 5 || s->Kind == 7)) {
            const QPoint p1 = s->GetPoint(1), p2 = s->GetPoint(2);
            const int nx = p1.x() + (p2.y() - p1.y());
            press_.rx() += nx - p2.x();
            last_ = press_;
            s->SetPoint(2, QPoint(nx, p2.y()));
            updateFrame();
        }
        handle_ = cnr_;
        // Resizing works from the frame and the elements as they were at the press, so rounding
        // does not add up over many moves. copy_ runs parallel to sel_, which must not change
        // during the drag.
        frame0_ = fr_;
        copy_.clear();
        for (TIconElement* e : sel_)
            copy_.push_back(e->clone());
        drag_ = Drag::Resize;
        modified = true;
        return false;
    }

    // SelectAt.
    bool selectionHit = false;
    point_ = 0;
    if (!sel_.empty()) {
        if (TGrafix::CenterRect(p, 2, 2).Intersects(fr_))
            selectionHit = true;
        if (auto* s = singleShape(); s && (s->Kind == 0 || s->Kind == 8)
            && TGrafix::PtOnLine(p, s->GetPoint(1), s->GetPoint(2), 2))
            selectionHit = true;
        point_ = editPointHit(p);
        if (point_ > 0)
            selectionHit = true;
        // Without shift the present selection is dragged at once, even from a spot between its
        // elements. With shift the search goes on, so another element under the pointer can be
        // added.
        if (selectionHit && !shift) {
            drag_ = point_ > 0 ? Drag::Point : Drag::Selection;
            return false;
        }
    }
    TIconElement* hit = nullptr;
    // Drawing runs from the first element to the last, so the search runs backwards and finds the
    // topmost.
    for (int i = elements().Count() - 1; i >= 0; --i) {
        TIconElement* e = elements().GetItem(i);
        if (onShownLayer(*e) && hits(*e, p)) {
            hit = e;
            break;
        }
    }
    if (hit) {
        select(hit, shift);
        drag_ = Drag::Selection;
        return false;
    }
    if (!selectionHit)
        clearSelection();
    editElement_ = 0;
    cnr_ = 0;
    if (selectionHit) {
        drag_ = point_ > 0 ? Drag::Point : Drag::Selection;
    } else {
        drag_ = Drag::Rubber;
        rubberMoved_ = false;
    }
    return false;
}

void VectorIconEditor::moveElement(TIconElement& e, QPoint d)
{
    if (auto* s = dynamic_cast<TIconShape*>(&e)) {
        const int n = VectorCoordinateCount(*s);
        for (int i = 1; i <= n; ++i)
            s->SetPoint(i, s->GetPoint(i) + d);
    } else {
        auto& t = static_cast<TIconText&>(e);
        t.PosX += d.x();
        t.PosY += d.y();
    }
}

void VectorIconEditor::moveAllBy(QPoint d)
{
    for (int i = 0; i < elements().Count(); ++i)
        moveElement(*elements().GetItem(i), d);
    // Nodes, frame and the point ExtPX, ExtPY move along only while nodes are shown.
    if (!showNodes)
        return;
    for (SUPNode& n : su_->Nodes) {
        n.PosX += d.x();
        n.PosY += d.y();
    }
    IconRect& r = icon().BRect;
    r = IconRect{r.Left + d.x(), r.Top + d.y(), r.Right + d.x(), r.Bottom + d.y()};
    icon().ExtPX += d.x();
    icon().ExtPY += d.y();
}

void VectorIconEditor::move(QPoint p, bool leftShift)
{
    switch (drag_) {
    case Drag::None:
        hover(p, leftShift);
        return;
    case Drag::Selection:
        if (p != last_) {
            for (TIconElement* e : sel_)
                moveElement(*e, p - last_);
            modified = true;
        }
        break;
    case Drag::Point:
        if (auto* s = singleShape(); s && p != last_) {
            s->SetPoint(point_, s->GetPoint(point_) + (p - last_));
            modified = true;
        }
        break;
    case Drag::Rubber:
        if (p != press_)
            rubberMoved_ = true;
        if (rubberMoved_ && !sel_.empty())
            clearSelection();
        break;
    case Drag::Resize:
        for (size_t k = 0; k < sel_.size() && k < copy_.size(); ++k) {
            TIconElement* e = sel_[k];
            if (auto* t = dynamic_cast<TIconText*>(e)) {
                const auto& t0 = static_cast<const TIconText&>(*copy_[k]);
                const QPoint n = VectorResizePoint(handle_, frame0_, p, QPoint(t0.PosX, t0.PosY));
                t->PosX = n.x();
                t->PosY = n.y();
                continue;
            }
            auto& s = static_cast<TIconShape&>(*e);
            const auto& s0 = static_cast<const TIconShape&>(*copy_[k]);
            const int n = VectorCoordinateCount(s);
            for (int i = 1; i <= n; ++i) {
                const QPoint np = VectorResizePoint(handle_, frame0_, p, s0.GetPoint(i));
                QPoint cur = s.GetPoint(i);
                // With shift both axes end up moving by the change in height: from (10, 10)
                // towards (14, 12) the first step gives (14, 14), then dy is -2 and the point ends
                // at (12, 12).
                const int dx = np.x() - cur.x();
                cur.rx() += dx;
                if (leftShift)
                    cur.ry() += dx;
                const int dy = np.y() - cur.y();
                cur.ry() += dy;
                if (leftShift)
                    cur.rx() += dy;
                s.SetPoint(i, cur);
            }
        }
        modified = true;
        break;
    case Drag::MoveAll: {
        const QPoint q = showNodes ? snap10(p) : p;
        if (q != last_) {
            moveAllBy(q - last_);
            modified = true;
        }
        // last_ keeps the snapped position, since the next difference is taken from it. The frame
        // waits for endDrag.
        last_ = q;
        return;
    }
    case Drag::Node: {
        const QPoint q = snap10(p);
        if (q != last_) {
            SUPNode n = su_->GetNode(node_);
            n.PosX += q.x() - last_.x();
            // n is a copy, so the change has to be written back with SetNode.
            n.PosY += q.y() - last_.y();
            su_->SetNode(node_, n);
            modified = true;
        }
        last_ = q;
        return;
    }
    }
    last_ = p;
    updateFrame();
}

Rect VectorIconEditor::rubberBand() const
{
    return Rect{press_.x(), press_.y(), last_.x() + 1, last_.y() + 1}.Normalized();
}

void VectorIconEditor::selectInBand()
{
    const Rect band = rubberBand();
    sel_.clear();
    for (int i = 0; i < elements().Count(); ++i) {
        TIconElement* e = elements().GetItem(i);
        if (!onShownLayer(*e))
            continue;
        const Rect b = elementBox(*e);
        // The whole box has to lie in the band; elements that are merely touched stay out.
        if (band.Contains(QPoint(b.Left, b.Top)) && band.Contains(QPoint(b.Right, b.Bottom)))
            sel_.push_back(e);
    }
    editElement_ = sel_.size() == 1 ? indexOf(sel_.front()) + 1 : 0;
    updateFrame();
}

void VectorIconEditor::snapSelectedNodeConns()
{
    for (TIconElement* e : sel_)
        if (auto* s = dynamic_cast<TIconShape*>(e); s && s->Kind == 8)
            VectorSnapNodeConn(*s);
}

void VectorIconEditor::endDrag()
{
    // Connections are snapped when the drag ends, so they follow the pointer freely until then.
    // Dragging a single point snaps when it is the connection's first.
    switch (drag_) {
    case Drag::Selection:
    case Drag::Resize: snapSelectedNodeConns(); break;
    case Drag::Point:
        if (auto* s = singleShape(); s && s->Kind == 8 && point_ == 1)
            VectorSnapNodeConn(*s);
        break;
    case Drag::MoveAll:
    case Drag::Node:
        // Moving the whole picture changes node positions only while nodes are shown, so the
        // callback, if set, depends on that; dragging a node calls it either way.
        if (gridsChanged && (drag_ == Drag::Node || showNodes))
            gridsChanged();
        break;
    default: break;
    }
    drag_ = Drag::None;
    copy_.clear();
    updateFrame();
}

void VectorIconEditor::placeSecondPoint(QPoint p, bool shift)
{
    auto* s = static_cast<TIconShape*>(el_);
    s->SetPointCount(1);
    pn_ = 1;
    addPoint(diagonal(p, shift), true);
    finishElement();
}

void VectorIconEditor::release(QPoint p, bool shift)
{
    // Read and cleared in one step, so a later release cannot count as the end of the creating
    // drag. A release where the press was leaves the element open, and a second press ends it.
    const std::optional<QPoint> created = std::exchange(creatingPress_, std::nullopt);
    if (created && pn_ == 1 && isTwoPointTool(tool_) && p != *created) {
        modified = true;
        placeSecondPoint(p, shift);
        return;
    }
    if (drag_ == Drag::None)
        return;
    // Catches up with a pointer that was let go at a place no move reported. The rubber band is
    // left to the branch below, which selects.
    if (p != last_ && drag_ != Drag::Rubber)
        move(p, false);
    if (drag_ == Drag::Rubber) {
        if (p != press_)
            rubberMoved_ = true;
        last_ = p;
        if (rubberMoved_)
            selectInBand();
        drag_ = Drag::None;
        rubberMoved_ = false;
        return;
    }
    endDrag();
}

// A rubber band is dropped without selecting. Other drags end where they stand with their changes
// kept, as copy_ is not written back; an element under construction is not touched.
void VectorIconEditor::escape()
{
    if (drag_ == Drag::Rubber) {
        drag_ = Drag::None;
        rubberMoved_ = false;
        return;
    }
    if (drag_ != Drag::None)
        endDrag();
}

int VectorIconEditor::nodeAt(QPoint p) const
{
    for (int i = 1; i <= su_->NodeCount(); ++i) {
        const SUPNode n = su_->GetNode(i);
        if (TGrafix::CenterRect(QPoint(n.PosX, n.PosY), 2, 2).Contains(p))
            return i;
    }
    return 0;
}

bool VectorIconEditor::nudge(int dx, int dy)
{
    if (sel_.empty())
        return false;
    for (TIconElement* e : sel_) {
        // Node connections stay where they are while the rest of the selection moves.
        if (auto* s = dynamic_cast<TIconShape*>(e); s && s->Kind == 8)
            continue;
        moveElement(*e, QPoint(dx, dy));
    }
    modified = true;
    updateFrame();
    return true;
}

// ---------------------------------------------------------------- commands

bool VectorElementsFromBytes(const QByteArray& bytes, TIconElementList& out)
{
    // Walk the layout first: every count and length against the bytes left,
    // the kinds 1 and 2 only, nothing after the last element.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 0;
    auto int32At = [&](qint64 i) { return qFromLittleEndian<int32_t>(b + i); };
    if (size < 4)
        return false;
    const int32_t n = int32At(0);
    at = 4;
    if (n < 0)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        if (at + 1 > size)
            return false;
        const uint8_t kind = b[at++];
        // An element of kind 1 has 18 bytes after its kind, the last 4 being the point count, then
        // 8 bytes a point: a list with one shape of 2 points takes 4 + 1 + 18 + 16 = 39 bytes.
        if (kind == 1) {
            if (size - at < 18)
                return false;
            const int32_t pc = int32At(at + 14);
            at += 18;
            // The product is formed in 64 bits, as a large count times 8 would overflow 32.
            if (pc < 0 || qint64(pc) * 8 > size - at)
                return false;
            at += qint64(pc) * 8;
        } else if (kind == 2) {
            // A text has 17 bytes, a length and 2 bytes a character: txt alone in a list takes 4 +
            // 1 + 21 + 6 = 32 bytes.
            if (size - at < 17 + 4)
                return false;
            const int32_t len = int32At(at + 17);
            at += 21;
            if (len < 0 || qint64(len) * 2 > size - at)
                return false;
            at += qint64(len) * 2;
        } else {
            return false;
        }
    }
    if (at != size)
        return false;
    TStreamReader buf(bytes);
    try {
        out.LoadFromStream(buf, TTemplate::kCurrentVersion, false);
    } catch (const std::exception&) {
        out.Clear();
        return false;
    }
    if (!VectorElementsFit(out)) {
        out.Clear();
        return false;
    }
    return true;
}

QByteArray VectorIconEditor::copySelection() const
{
    if (sel_.empty())
        return {};
    TIconElementList list;
    for (TIconElement* e : sel_)
        list.Add(e->clone());
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    list.SaveToStream(buf);
    return bytes;
}

QByteArray VectorIconEditor::cut()
{
    // An element under construction is finished before anything is freed.
    if (pn_ > 0)
        finishElement();
    const QByteArray bytes = copySelection();
    if (!sel_.empty()) {
        // After detach sel_ names the clones, so isSelected finds the ones to free. sel_ then
        // holds dangling pointers and is cleared before attach.
        Owned items = detach();
        for (auto& e : items)
            if (isSelected(e.get()))
                e.reset();
        sel_.clear();
        attach(items);
        modified = true;
    }
    editElement_ = 0;
    updateFrame();
    return bytes;
}

bool VectorIconEditor::paste(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    // Reading into a separate list first leaves elements and selection as they were when the bytes
    // are refused.
    TIconElementList list;
    if (!VectorElementsFromBytes(bytes, list))
        return false;
    sel_.clear();
    for (int i = 0; i < list.Count(); ++i) {
        auto e = list.GetItem(i)->clone();
        sel_.push_back(e.get());
        elements().Add(std::move(e));
    }
    modified = true;
    editElement_ = sel_.size() == 1 ? indexOf(sel_.front()) + 1 : 0;
    updateFrame();
    return true;
}

void VectorIconEditor::deleteAll()
{
    // Finishing resets el_, which would otherwise point to an element that Clear frees.
    if (pn_ > 0)
        finishElement();
    sel_.clear();
    elements().Clear();
    editElement_ = 0;
    modified = true;
    updateFrame();
}

void VectorIconEditor::arrange(VectorArrange a)
{
    if (sel_.empty())
        return;
    Owned items = detach();
    for (TIconElement* e : sel_) {
        // Found anew on each pass, since the previous one may have moved the elements. The
        // selection is handled in the order of sel_.
        auto it = std::find_if(items.begin(), items.end(), [e](const auto& u) { return u.get() == e; });
        const auto i = it - items.begin();
        switch (a) {
        case VectorArrange::BringUp:
            if (i + 1 < std::ptrdiff_t(items.size()))
                std::swap(items[size_t(i)], items[size_t(i + 1)]);
            break;
        case VectorArrange::SendDown:
            if (i > 0)
                std::swap(items[size_t(i)], items[size_t(i - 1)]);
            break;
        // In A B C D, bringing B to the front gives A C D B; sending C to the back gives C A B D.
        case VectorArrange::BringToFront: std::rotate(it, it + 1, items.end()); break;
        case VectorArrange::SendToBack: std::rotate(items.begin(), it, it + 1); break;
        }
    }
    attach(items);
    modified = true;
    editElement_ = indexOf(sel_.front()) + 1;
}

void VectorIconEditor::flip(VectorFlip f)
{
    if (sel_.empty())
        return;
    const Rect& r = fr_;
    // The centre is worked out before the loop, so the selected shapes turn about one common
    // point; texts are skipped.
    const int cx = r.Left + (r.Right - r.Left) / 2, cy = r.Top + (r.Bottom - r.Top) / 2;
    for (TIconElement* e : sel_) {
        auto* s = dynamic_cast<TIconShape*>(e);
        if (!s)
            continue;
        const int n = VectorCoordinateCount(*s);
        for (int i = 1; i <= n; ++i) {
            const QPoint p = s->GetPoint(i);
            const int x = p.x(), y = p.y();
            QPoint q;
            switch (f) {
            case VectorFlip::Vert: q = QPoint(2 * cx - x, y); break;
            case VectorFlip::Horiz: q = QPoint(x, 2 * cy - y); break;
            // About (50, 50) the point (60, 50) goes to (50, 60) with RotateR and to (50, 40) with
            // RotateL.
            case VectorFlip::RotateR: q = QPoint(cx + cy - y, x + cy - cx); break;
            case VectorFlip::RotateL: q = QPoint(y + cx - cy, cx + cy - x); break;
            }
            s->SetPoint(i, q);
        }
    }
    modified = true;
    updateFrame();
}

bool VectorIconEditor::canEditPoints() const
{
    const TIconShape* s = singleShape();
    return s && (s->Kind == 3 || s->Kind == 4 || s->Kind == 6);
}

void VectorIconEditor::addPoint(QPoint press)
{
    if (!canEditPoints())
        return;
    TIconShape& s = *singleShape();
    const int count = s.PointCount();
    if (s.Kind == 6) {
        if (count < 4)
            return;
        // Neighbouring segments share a point, so 7 points make 2 segments, starting at points 1
        // and 4. If no segment is under the press, the last one is split.
        const int segments = (count - 1) / 3;
        int p = 3 * segments - 2;
        for (int k = 1; k <= segments; ++k) {
            const std::span<const QPoint> seg(s.Points.data() + 3 * k - 3, 4);
            if (TGrafix::PtOnBezier(press, seg, 2)) {
                p = 3 * k - 2;
                break;
            }
        }
        // A B C D becomes A B B M M C C D ... then A B B M C C D.
        std::vector<QPoint>& pts = s.Points;
        // In A B C D with p = 1 the gap opens after B; the press becomes point 4, B is repeated at
        // 3 and C at 5.
        pts.insert(pts.begin() + (p + 1), 3, QPoint());
        // Old points p + 2 .. count now at p + 5 .. count + 3.
        s.SetPoint(p + 3, press);
        s.SetPoint(p + 2, s.GetPoint(p + 1));
        s.SetPoint(p + 4, s.GetPoint(p + 5));
    } else {
        if (count < 1)
            return;
        // Without a hit the new point goes before the last one. A press on the segment from point
        // 2 to 3 gives p = 2, and index 2 makes the new point number 3.
        int p = count - 1;
        for (int i = 1; i < count; ++i) {
            const QPoint a = s.GetPoint(i), b = s.GetPoint(i + 1);
            if (TGrafix::PtOnLine(press, a, b, 2)) {
                p = i;
                break;
            }
        }
        p = std::clamp(p, 0, count);
        s.Points.insert(s.Points.begin() + p, press);
    }
    modified = true;
    updateFrame();
}

void VectorIconEditor::deletePoint(QPoint press)
{
    if (!canEditPoints())
        return;
    TIconShape& s = *singleShape();
    const int count = s.PointCount();
    auto dist2 = [press](QPoint q) {
        const qint64 dx = q.x() - press.x(), dy = q.y() - press.y();
        return dx * dx + dy * dy;
    };
    if (s.Kind == 6) {
        if (count < 4)
            return;
        int best = 1;
        // Squared distances from 999999 up are not considered, so with no point within about 1000
        // units the first one is taken.
        qint64 bestD = 999999;
        for (int a = 1; a <= count; a += 3)
            if (dist2(s.GetPoint(a)) < bestD) {
                bestD = dist2(s.GetPoint(a));
                best = a;
            }
        // Three points go, so that the rest still forms whole segments. Of 7 points, deleting 1
        // removes 1 to 3, deleting 4 removes 3 to 5 and deleting 7 removes 5 to 7.
        int from = best - 1;  // first removed, 1-based
        if (best == 1)
            from = 1;
        else if (best + 2 > count)
            from = best - 2;
        s.Points.erase(s.Points.begin() + (from - 1), s.Points.begin() + (from + 2));
    } else {
        if (count < 1)
            return;
        int best = 1;
        qint64 bestD = 999999;
        for (int i = 1; i <= count; ++i)
            if (dist2(s.GetPoint(i)) < bestD) {
                bestD = dist2(s.GetPoint(i));
                best = i;
            }
        s.Points.erase(s.Points.begin() + (best - 1));
    }
    modified = true;
    updateFrame();
}

void VectorIconEditor::appendTemplate(TTemplate& from, bool takeTemplate)
{
    sel_.clear();
    // from gives up its elements: clones are appended here and become the selection, then its list
    // is cleared. Assign runs after that, so it sees from without elements.
    TIconElementList& src = from.Image.EditIcon().Elements;
    for (int i = 0; i < src.Count(); ++i) {
        auto e = src.GetItem(i)->clone();
        sel_.push_back(e.get());
        elements().Add(std::move(e));
    }
    src.Clear();
    if (takeTemplate)
        su_->Assign(from, false);
    modified = true;
    updateFrame();
}

} // namespace rz
