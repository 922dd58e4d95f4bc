/*
 * Keeps three things in step: the scroll bars, the view arithmetic in view_, and the corner, size
 * and zoom held by the document. A user's scroll enters through scrollContentsBy, a zoom through
 * setZoomFactor and a move by the document through pullViewFromDocument; these paths move view_
 * and copy the result back with pushViewToDocument. Painting shifts the painter by the scroll
 * position, so drawing code works in drawing-area pixels and TGrafix maps virtual units onto them.
 * Pictures for the clipboard go through drawListToCanvas instead, at one unit a pixel and without
 * selection marks.
 */
#include "editor/gui/CircuitCanvas.h"

#include "editor/DrawnPictures.h"
#include "editor/Grafix.h"
#include "editor/SelectList.h"
#include "editor/gui/DrawnBounds.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/components/Line3.h"
#include "services/gui/QtDrawTypes.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGestureEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace rz {

CircuitCanvas::CircuitCanvas(std::unique_ptr<CircuitDocument> doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::move(doc)), measureSurface_(4, 4, QImage::Format_RGB32)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Qt no longer clears the viewport before a paint, so paintViewport has to fill the exposed
    // part itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button down too.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    viewport()->grabGesture(Qt::PinchGesture);
    viewport()->grabGesture(Qt::PanGesture);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // Qt's rounding of halves differs from the drawing context's; the view
    // arithmetic rounds for both.
    view_.SetCircuitSize(100);
    // The document's zoom has to be taken over before layoutScrollBars below, which ends in
    // pushViewToDocument and writes the view's zoom back into the document.
    view_.SetZoomFactor(doc_->ZoomFactor);
    // The callback holds a bare pointer to this canvas; the destructor takes it out again.
    doc_->OnRepaint = [this] { pullViewFromDocument(); };
    doc_->Pictures = &DrawnPictureTurning();
    // Texts are measured in the fonts the window draws them in.
    doc_->SetMeasurer(std::make_unique<FontMetricsMeasurer>());
    // This painter stays active on the scratch image for the canvas's whole life, so that
    // measuring works outside a paint event.
    measurePainter_ = std::make_unique<QPainter>(&measureSurface_);
    measureGrafix_ = std::make_unique<TGrafix>(measurePainter_.get(), 4, 4);
    layoutScrollBars();
}

CircuitCanvas::~CircuitCanvas()
{
    // doc_ is destroyed after this body has run, and a repaint request from it by then would reach
    // a canvas that is partly gone.
    doc_->OnRepaint = nullptr;
    // The context draws through the painter and the painter on the image, so they are taken down
    // in that order.
    measureGrafix_.reset();
    measurePainter_->end();
}

// ---------------------------------------------------------------- mapping

void CircuitCanvas::mapGrafix(TGrafix& g) const
{
    // The whole drawing area is mapped, not the viewport: virtual 0 to s covers the full square.
    // The client origin is the screen position of the area's corner, so with the viewport at (300,
    // 200) on the screen and scrolled by (50, 0) it is (250, 200).
    g.SetLocalRect(view_.DrawArea());
    const int s = view_.VirtualSize();
    g.SetVirtualRect(Rect{0, 0, s, s});
    g.SetBackground(back_);
    g.SetClientOrigin(viewport()->mapToGlobal(QPoint(0, 0)) - scrollPos());
}

TGrafix& CircuitCanvas::measureGrafix()
{
    // Mapped afresh on each call, because zoom, scroll position or background may have changed
    // since the last one. Callers share this one context, so a pen or font set in it stays for the
    // next caller.
    mapGrafix(*measureGrafix_);
    return *measureGrafix_;
}

QPoint CircuitCanvas::scrollPos() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// view_ works in drawing-area pixels; adding the scroll position turns a viewport pixel into one,
// and virtualToViewport takes it off again.
QPoint CircuitCanvas::viewportToVirtual(QPoint p) const { return view_.ToVirtual(p + scrollPos()); }

QPoint CircuitCanvas::virtualToViewport(QPoint v) const { return view_.ToPixels(v) - scrollPos(); }

// ---------------------------------------------------------------- repaint requests

void CircuitCanvas::repaintVirtual(const Rect& r)
{
    const Rect n = r.Normalized();
    const QPoint a = virtualToViewport(QPoint(n.Left, n.Top));
    const QPoint b = virtualToViewport(QPoint(n.Right, n.Bottom));
    // Pens wider than one pixel and node dots reach past the bounds.
    viewport()->update(QRect(a, b).adjusted(-4, -4, 4, 4));
}

void CircuitCanvas::repaintAll() { viewport()->update(); }

void CircuitCanvas::documentEdited()
{
    repaintAll();
    emit documentChanged();
}

void CircuitCanvas::setOverlay(std::function<void(TGrafix&)> overlay)
{
    // Read before the move below overwrites it: clearing an overlay needs a repaint to remove the
    // old figure, clearing none needs nothing.
    const bool had = bool(overlay_);
    overlay_ = std::move(overlay);
    if (had || overlay_)
        repaintAll();
}

// ---------------------------------------------------------------- scrolling

void CircuitCanvas::layoutScrollBars()
{
    // An area of 1000 pixels in a viewport 600 wide gives the range 0 to 400; an area smaller than
    // the viewport gives 0 to 0 and cannot be scrolled.
    const int a = view_.DrawAreaSide();
    const QSize vp = viewport()->size();
    // Setting a range can clamp the bar's value and so call scrollContentsBy, which would take
    // that for a scroll by the user and move the view. The flag makes it return at once.
    syncing_ = true;
    horizontalScrollBar()->setRange(0, std::max(0, a - vp.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, a - vp.height()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
    syncing_ = false;
    syncScrollBarsToView();
}

void CircuitCanvas::syncScrollBarsToView()
{
    // The position is copied first, then both bars are set under the flag; otherwise the view
    // would follow to a halfway point with the new x and the old y.
    const QPoint want = view_.LastScrollPos();
    syncing_ = true;
    horizontalScrollBar()->setValue(want.x());
    verticalScrollBar()->setValue(want.y());
    syncing_ = false;
    // The scroll bars stop at their ends; the view follows where they are.
    view_.ScrolledTo(scrollPos());
    // Comes after ScrolledTo so that the document gets the corner really reached, not the one
    // asked for.
    pushViewToDocument();
    repaintAll();
}

void CircuitCanvas::scrollTo(QPoint p)
{
    // syncing_ is left alone here on purpose of the flow: a bar whose value changes calls
    // scrollContentsBy, and that is what moves the view and the document. A value already set does
    // nothing.
    horizontalScrollBar()->setValue(p.x());
    verticalScrollBar()->setValue(p.y());
}

void CircuitCanvas::scrollToVirtual(QPoint v)
{
    // The view's size is added to the new corner: v = (100, 50) with a view of 400 by 300 asks for
    // the rectangle from (100, 50) to (500, 350).
    const Rect r = view_.ViewRect();
    view_.ScrollToView(Rect{v.x(), v.y(), v.x() + r.Width(), v.y() + r.Height()});
    if (mapInSync_)
        map_->RefreshMap();
    syncScrollBarsToView();
}

void CircuitCanvas::scrollByPixels(int dx, int dy) { scrollTo(scrollPos() + QPoint(dx, dy)); }

bool CircuitCanvas::viewportEvent(QEvent* e)
{
    // Everything but gestures takes the normal way, which leads to the paint, resize and drag
    // handlers below.
    if (e->type() != QEvent::Gesture)
        return QAbstractScrollArea::viewportEvent(e);
    auto* g = static_cast<QGestureEvent*>(e);
    if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
        if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
            // The pinch's factor is the change since its last event, so it multiplies the current
            // zoom: 1.5 with a factor of 1.1 gives 165 percent. The lower limit is rounded up and
            // the upper one cut down, so the whole percentage stays within both.
            const int percent = int(std::lround(view_.ZoomFactor() * 100 * pinch->scaleFactor()));
            const int limited = std::clamp(percent, int(std::ceil(CircuitView::kZoomOutLimit * 100)),
                                           int(CircuitView::kZoomInLimit * 100));
            zoomAt(limited, viewport()->mapFromGlobal(pinch->centerPoint().toPoint()));
        }
        g->accept(pinch);
    }
    if (auto* pan = static_cast<QPanGesture*>(g->gesture(Qt::PanGesture))) {
        const QPointF d = pan->delta();
        // The circuit follows the fingers: a pan of 12 pixels to the right lowers the horizontal
        // scroll position by 12.
        scrollByPixels(-int(std::lround(d.x())), -int(std::lround(d.y())));
        g->accept(pan);
    }
    return true;
}

// The distances are ignored. The view takes the bars' absolute positions and the whole viewport is
// repainted, with no pixels shifted.
void CircuitCanvas::scrollContentsBy(int, int)
{
    // The bars are being set to match the view, and whoever set the flag updates the view
    // afterwards.
    if (syncing_)
        return;
    if (mapInSync_)
        map_->DrawRect();
    if (view_.ScrolledTo(scrollPos())) {
        pushViewToDocument();
        if (mapInSync_)
            map_->DrawRect();
    }
    mapInSync_ = true;
    repaintAll();
}

void CircuitCanvas::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The map's frame toggles, so it is taken off while view_ still describes the old view and
    // drawn again once the new one is settled. A change of the view between the two calls must
    // stay between them.
    map_->DrawRect();
    // The new size comes first because the clamping, the scroll position and the scroll ranges
    // that follow are worked out for it.
    view_.SetClientSize(viewport()->size());
    view_.ClampViewRect(centrePending_);
    view_.ScrollToView(view_.ViewRect());
    layoutScrollBars();
    map_->DrawRect();
}

void CircuitCanvas::pushViewToDocument()
{
    const Rect v = view_.ViewRect();
    doc_->ViewTopLeft = QPoint(v.Left, v.Top);
    const QPoint half = view_.ViewHalfSize();
    // Built from the half size, so both sides are even: a half of 150 by 100 is stored as 300 by
    // 200.
    doc_->ViewSize = QSize(half.x() * 2, half.y() * 2);
    doc_->ZoomFactor = view_.ZoomFactor();
}

// Runs for each repaint the document asks for, whether or not the view moved. The comparisons
// spare an ordinary repaint the work on the scroll bars, while the repaint and documentChanged
// follow in either case.
void CircuitCanvas::pullViewFromDocument()
{
    if (doc_->ZoomFactor != view_.ZoomFactor() && doc_->ZoomFactor > 0) {
        // The earlier value is put back afterwards, so a caller that has painting switched off
        // keeps it off.
        const bool was = noPaint_;
        noPaint_ = true;
        view_.SetZoomFactor(doc_->ZoomFactor);
        layoutScrollBars();
        noPaint_ = was;
    }
    const Rect v = view_.ViewRect();
    if (doc_->ViewTopLeft != QPoint(v.Left, v.Top))
        scrollToVirtual(doc_->ViewTopLeft);
    repaintAll();
    emit documentChanged();
}

// ---------------------------------------------------------------- view state

void CircuitCanvas::setNodeSize(int percent)
{
    nodeSizePct_ = percent;
    repaintAll();
}

void CircuitCanvas::setGridOn(bool on)
{
    gridOn_ = on;
    repaintAll();
}

void CircuitCanvas::setBackground(QColor c)
{
    back_ = c;
    repaintAll();
}

void CircuitCanvas::setCircuitSize(int percent)
{
    // The scroll ranges depend on the side of the drawing area, so the view learns the new size
    // before the bars are laid out.
    view_.SetCircuitSize(percent);
    layoutScrollBars();
    map_->RefreshMap();
    // While this is false the next scroll leaves the map's frame alone and then sets the flag
    // again; centreOn and scrollToVirtual skip their map refresh as well.
    mapInSync_ = false;
    repaintAll();
}

void CircuitCanvas::setZoomFactor(double factor)
{
    // A factor of zero or less is ignored and the present zoom stays.
    if (factor <= 0)
        return;
    // Takes the frame of the old view off the map; the second call draws that of the new one. No
    // signal is sent from here, so a caller that shows the zoom has to update its display itself.
    map_->DrawRect();
    view_.SetZoomFactor(factor);
    layoutScrollBars();
    map_->DrawRect();
}

void CircuitCanvas::setZoomPercent(int percent)
{
    if (percent > 0)
        setZoomFactor(percent / 100.0);
}

void CircuitCanvas::zoomAt(int percent, QPoint pos)
{
    if (percent <= 0)
        return;
    // Must be read before the zoom changes, as the mapping depends on it.
    const QPoint under = viewportToVirtual(pos);
    setZoomPercent(percent);
    // If the point lay at drawing pixel 500 under viewport x 200 and now lies at 1000, scrolling
    // to 800 puts it back under 200.
    scrollTo(view_.ToPixels(under) - pos);
}

void CircuitCanvas::zoomIn()
{
    view_.ZoomIn();
    // Sets the reported percentage again as the factor, so 141 is kept as 1.41, and brings the
    // scroll bars to the new area.
    setZoomPercent(view_.RoundedZoomPercent());
}

void CircuitCanvas::zoomOut()
{
    view_.ZoomOut();
    setZoomPercent(view_.RoundedZoomPercent());
}

void CircuitCanvas::centreOn(QPoint v)
{
    view_.CentreOn(v);
    if (mapInSync_)
        map_->RefreshMap();
    syncScrollBarsToView();
}

void CircuitCanvas::centreCircuit() { centreOn(doc_->ActiveList->GetCenter(true)); }

void CircuitCanvas::centreArea()
{
    const int s = view_.VirtualSize();
    centreOn(QPoint(s / 2, s / 2));
    // Set after centreOn; it is passed to ClampViewRect by each resize until the first paint
    // clears it.
    centrePending_ = true;
}

// ---------------------------------------------------------------- painting

void CircuitCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    // Qt sends the moves and the drop only after the enter event has been accepted, so the same
    // test stands in both handlers.
    if (e->mimeData()->hasUrls() || e->mimeData()->hasFormat(QString::fromLatin1(kSelectionItemMime)))
        e->acceptProposedAction();
}

void CircuitCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls() || e->mimeData()->hasFormat(QString::fromLatin1(kSelectionItemMime)))
        e->acceptProposedAction();
}

void CircuitCanvas::dropEvent(QDropEvent* e)
{
    // Tested before the files, so a drag that carries both forms counts as a menu item.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kSelectionItemMime))) {
        const QString item = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kSelectionItemMime)));
        e->acceptProposedAction();
        emit selectionItemDropped(item, e->position().toPoint());
        return;
    }
    QStringList files;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            files.append(u.toLocalFile());
    // Links that are not local files pass the enter test but are left out here; with nothing else
    // in the drag no signal is sent.
    if (files.isEmpty())
        return;
    e->acceptProposedAction();
    emit filesDropped(files, e->position().toPoint());
}

void CircuitCanvas::paintEvent(QPaintEvent* e)
{
    if (noPaint_)
        return;
    QPainter p(viewport());
    // Picks up a position of the scroll bars that the view has not followed yet, so that the
    // mapping used below agrees with what the bars show.
    if (view_.ScrolledTo(scrollPos())) {
        if (mapInSync_)
            map_->DrawRect();
        pushViewToDocument();
        if (mapInSync_)
            map_->DrawRect();
        else
            mapInSync_ = true;
    }
    drawSelection_ = true;
    // From the first paint on the user has seen a position, and later resizes no longer ask for
    // the centred one.
    centrePending_ = false;
    paintViewport(p, e->rect());
}

void CircuitCanvas::paintViewport(QPainter& p, const QRect& exposed)
{
    p.save();
    p.setClipRect(exposed);
    // Needed because the viewport is not cleared by Qt; without it old pixels would show through
    // and the inverting selection would be drawn over them.
    p.fillRect(exposed, back_);
    const QPoint sp = scrollPos();
    // From here the painter's coordinates are drawing-area pixels. With a scroll position of (300,
    // 100), viewport pixel (0, 0) is area pixel (300, 100), and the exposed rectangle is shifted
    // the same way for paintCircuit.
    p.translate(-sp);
    TGrafix g(&p, view_.DrawAreaSide(), view_.DrawAreaSide());
    mapGrafix(g);
    const bool was = noPaint_;
    // A paint event that arrives while the circuit is being drawn is dropped by paintEvent instead
    // of starting a second drawing inside the first.
    noPaint_ = true;
    paintCircuit(g, exposed.translated(sp));
    noPaint_ = was;
    p.restore();
}

namespace {

// How far a component's node dots, node names and markers may reach past its
// icon, and the room one caption character may take (virtual units).
constexpr int kReach = 80;
// outsideOf allows this for each character to every side of the caption's anchor, so neither the
// text's direction nor its alignment matters: five characters reach 80 + 5 * 24 = 200 units.
constexpr int kCaptionChar = 24;

// Painting the whole level for every exposed strip costs most at large
// zooms, where little of it is in view. Components are left out when
// nothing of theirs can reach the exposed part; every other object is
// always drawn, since its drawing may lie anywhere.
bool outsideOf(const TRorazodObject& o, const Rect& exposed)
{
    if (!IsComponentClass(o.Class()))
        return false;
    const auto& c = static_cast<const TRorazodComp&>(o);
    const Rect e = c.GetExtent().Normalized();
    Rect r{e.Left - kReach, e.Top - kReach, e.Right + kReach, e.Bottom + kReach};
    if (!c.Caption.isEmpty()) {
        const QPoint p = c.Pos + c.CapPos;
        const int w = kReach + kCaptionChar * int(c.Caption.get().size());
        r = r.United(Rect{p.x() - w, p.y() - w, p.x() + w, p.y() + w});
    }
    return !r.Intersects(exposed);
}

} // namespace

// The order sets what lies on top: grid, unselected objects, their nodes, the selection, then the
// overlay. The selection inverts what is beneath it and so has to follow everything it crosses.
void CircuitCanvas::paintCircuit(TGrafix& g, const QRect& exposedLocal)
{
    g.SetPenMode(pmCopy);
    if (gridOn_)
        drawGrid(*g.Canvas(), exposedLocal);
    TRorazodObjectList& list = *doc_->ActiveList;
    const int n = list.Count();
    const QPoint tl = view_.ToVirtual(exposedLocal.topLeft());
    // QRect's bottom right is the last pixel inside, 99 for a width of 100 from 0, so one is added
    // to reach the outer edge.
    const QPoint br = view_.ToVirtual(exposedLocal.bottomRight() + QPoint(1, 1));
    const Rect exposed{tl.x(), tl.y(), br.x(), br.y()};
    // Which components lie wholly outside, decided once for the three passes.
    std::vector<char> skip(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        TRorazodObject* o = list.GetItem(i);
        // Selected objects are left to drawObjects below; drawn here as well, they would be
        // inverted over their own picture.
        skip[size_t(i)] = o->Selected || outsideOf(*o, exposed);
        if (!skip[size_t(i)])
            o->Draw(g, nodeSizePct_, pmCopy);
    }
    // The first pass is finished for all components before the second begins, and both follow the
    // bodies, so no later body or wire covers a node.
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < n; ++i) {
            TRorazodObject* o = list.GetItem(i);
            if (!skip[size_t(i)] && IsComponentClass(o->Class()))
                static_cast<TRorazodComp*>(o)->DrawNodes(g, pass, pmCopy, nodeSizePct_);
        }
    // The selection keeps its inverting look, the feedback of every drag.
    if (doc_->SelectList.Count() > 0 && drawSelection_)
        drawObjects(g, doc_->SelectList, false, pmNotXor, &exposed);
    if (overlay_) {
        // Set before the overlay because it expects a known pen mode, and again after it because
        // it may leave another.
        g.SetPenMode(pmCopy);
        overlay_(g);
        g.SetPenMode(pmCopy);
    }
}

void CircuitCanvas::drawGrid(QPainter& p, const QRect& exposedLocal)
{
    // One black dot every 10 units inside the view; only what is exposed.
    const Rect view = view_.ViewRect();
    const QPoint tl = view_.ToVirtual(exposedLocal.topLeft());
    const QPoint br = view_.ToVirtual(exposedLocal.bottomRight() + QPoint(1, 1));
    // Turns the limits into dot numbers, cutting off the remainder: a visible stretch from 25 to
    // 57 gives 2 to 5, the dots at 20, 30, 40 and 50. The one at 20 lies just before the edge,
    // where the clip of the paint removes it.
    const int i0 = std::max(view.Left, tl.x()) / 10, i1 = std::min(view.Right, br.x()) / 10;
    const int j0 = std::max(view.Top, tl.y()) / 10, j1 = std::min(view.Bottom, br.y()) / 10;
    if (i1 < i0 || j1 < j0)
        return;
    QPolygon dots;
    dots.reserve((i1 - i0 + 1) * (j1 - j0 + 1));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            dots.append(view_.ToPixels(QPoint(10 * i, 10 * j)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen, one pixel wide whatever the painter's scale.
    p.setPen(QPen(Qt::black, 0));
    p.drawPoints(dots);
    p.restore();
}

bool CircuitCanvas::selectionFrameShown() const
{
    const TRorazodSelectList& sel = doc_->SelectList;
    // Several objects get the frame whatever their class; a single one depends on its class and on
    // the group dialog being closed.
    if (sel.Count() > 1)
        return true;
    if (sel.Count() != 1)
        return false;
    const ObjClass c = sel.GetItem(0)->Class();
    const bool groupDialog = doc_->Services && doc_->Services->GroupDialogVisible();
    // Line3 is ruled out by name, ahead of the component test that might let it in.
    return c != ObjClass::Line3 && !groupDialog &&
           (IsComponentClass(c) || c == ObjClass::Text || c == ObjClass::Pict || c == ObjClass::File);
}

void CircuitCanvas::drawObjects(TGrafix& g, TRorazodCustomList& list, bool erasePhase, int mode, const Rect* exposed)
{
    // The frame belongs to the inverting picture of the selection. Another list, or the selection
    // drawn in copy mode, goes without it.
    const bool frame = &list == &doc_->SelectList && mode == pmNotXor && selectionFrameShown();
    auto drawFrame = [&] {
        g.SetPenMode(pmNotXor);
        g.SetPenStyle(PenStyle::Solid);
        g.PenColor(QColor(0, 255, 0));
        g.FramePoly(doc_->SelectList.FramePoly, true);
    };
    // Drawn first when erasing and last when drawing, so an erasing call
    // takes away exactly what a drawing call put there.
    if (frame && erasePhase)
        drawFrame();
    // A large selection is drawn where it shows only: a repaint of the
    // view costs what is in view, whatever is selected.
    for (int i = 0; i < list.Count(); ++i)
        if (TRorazodObject* o = list.GetItem(i); !exposed || !outsideOf(*o, *exposed))
            o->Draw(g, nodeSizePct_, mode);
    if (frame && !erasePhase)
        drawFrame();
    // Callers go on drawing after this and rely on copy mode.
    g.SetPenMode(pmCopy);
}

// ---------------------------------------------------------------- metafile and clipboard

namespace {

// Pictures, prints and copies show the circuit as drawn: the marks of the
// editing (the selection's colour and dashed wires, a picked member's
// highlight) are taken off while they are drawn and put back after.
class EditingMarksOff {
public:
    // The list is const but its objects are changed. They must outlive this guard, and each must
    // be in the list once: a second entry would save the flags already cleared and put those back
    // last.
    explicit EditingMarksOff(const TRorazodCustomList& list)
    {
        saved_.reserve(size_t(list.Count()));
        for (int i = 0; i < list.Count(); ++i) {
            TRorazodObject* o = list.GetItem(i);
            Saved s{o, o->Selected, o->Highlighted, {nullptr, nullptr}};
            // Wires and Line3 objects mark their two ends separately; for other objects the
            // pointers stay null and just the two common flags are handled.
            if (auto* wire = dynamic_cast<TRorazodConn*>(o))
                s.ends = {&wire->End1Selected, &wire->End2Selected};
            else if (auto* line = dynamic_cast<TRorazodLine3*>(o))
                s.ends = {&line->End1Selected, &line->End2Selected};
            if (s.ends.first)
                s.endValues = {*s.ends.first, *s.ends.second};
            saved_.push_back(s);
            o->Selected = false;
            o->Highlighted = false;
            if (s.ends.first)
                *s.ends.first = *s.ends.second = false;
        }
    }
    // Working in the destructor restores the marks also when the drawing is left early.
    ~EditingMarksOff()
    {
        for (const Saved& s : saved_) {
            s.object->Selected = s.selected;
            s.object->Highlighted = s.highlighted;
            if (s.ends.first) {
                *s.ends.first = s.endValues.first;
                *s.ends.second = s.endValues.second;
            }
        }
    }
    // A copy would write the saved flags back a second time, perhaps over newer ones.
    EditingMarksOff(const EditingMarksOff&) = delete;
    EditingMarksOff& operator=(const EditingMarksOff&) = delete;

private:
    struct Saved {
        TRorazodObject* object;
        bool selected;
        bool highlighted;
        std::pair<bool*, bool*> ends;
        std::pair<bool, bool> endValues{false, false};
    };
    std::vector<Saved> saved_;
};

} // namespace

void CircuitCanvas::drawListToCanvas(const TRorazodCustomList& list, QPainter& p, const Rect& r)
{
    // A level line has bounds of height 0; the surface still needs at least one pixel each way.
    TGrafix g(&p, std::max(r.Width(), 1), std::max(r.Height(), 1));
    g.SetVirtualRect(r);
    g.SetBackground(back_);
    const EditingMarksOff asDrawn(list);
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->Draw(g, nodeSizePct_, pmCopy);
}

Rect CircuitCanvas::drawnFrame(const TRorazodCustomList& list)
{
    // The objects' bounds hold their icons and lines; node signs, labels,
    // captions and arrows may reach beyond them. The drawing is measured at
    // one unit a pixel, with the text sizes of the pictures made from it.
    const Rect bounds = GetListBounds(list).Normalized();
    // Made just to read its resolution, so that texts are measured at the size makeMetafile gives
    // them.
    const QSvgGenerator picture;
    DrawnBounds measure(picture.logicalDpiY());
    QPainter p(&measure);
    drawListToCanvas(list, p, bounds);
    p.end();
    // Measured from the corner of bounds, hence the sums below: with bounds.Left = 100 a drawing
    // that starts at -7.3 gives 100 - 8 - 1 = 91, and one that ends at 52.2 gives 100 + 53 + 1 =
    // 154.
    const QRectF drawn = measure.Bounds();
    // Nothing was drawn, so there is no extent to add.
    if (drawn.isNull())
        return bounds;
    // Antialiasing reaches a unit further.
    return Rect{bounds.Left + int(std::floor(drawn.left())) - 1, bounds.Top + int(std::floor(drawn.top())) - 1,
                bounds.Left + int(std::ceil(drawn.right())) + 1, bounds.Top + int(std::ceil(drawn.bottom())) + 1};
}

QByteArray CircuitCanvas::makeMetafile(const TRorazodCustomList& list, Rect r, const QString& description)
{
    r = r.Normalized();
    const int w = std::max(r.Width(), 1), h = std::max(r.Height(), 1);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buf);
    svg.setSize(QSize(w, h));
    // The view box equals the size, which keeps one virtual unit to one unit of the picture.
    svg.setViewBox(QRect(0, 0, w, h));
    svg.setTitle(QStringLiteral("Rorazod"));
    // The generator writes the text as it is: a caption with '&' or '<'
    // would make the file unreadable.
    svg.setDescription(description.toHtmlEscaped());
    QPainter p(&svg);
    // Objects are drawn whole, so what reaches past r has to be cut here.
    p.setClipRect(QRect(0, 0, w, h));
    drawListToCanvas(list, p, r);
    // The generator writes the picture to the buffer when painting ends; before this call out does
    // not hold it.
    p.end();
    return out;
}

bool CircuitCanvas::copyGraphics(const QString& description)
{
    TRorazodSelectList& sel = doc_->SelectList;
    // Returns before the clipboard is touched, so its contents stay.
    if (sel.Count() == 0)
        return false;
    const Rect r = drawnFrame(sel);
    const QByteArray svg = makeMetafile(sel, r, description);
    // The same picture as pixels for programs that take no vector form.
    const Rect cut = r.Normalized();
    QImage png(std::max(cut.Width(), 1), std::max(cut.Height(), 1), QImage::Format_RGB32);
    // A new QImage holds undefined pixels.
    png.fill(back_);
    QPainter p(&png);
    drawListToCanvas(sel, p, cut);
    p.end();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), svg);
    mime->setImageData(png);
    // The clipboard takes ownership of the data here, so it must not be deleted.
    QApplication::clipboard()->setMimeData(mime);
    return true;
}


} // namespace rz
