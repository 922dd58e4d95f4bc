#pragma once
// The vector icon editor without widgets: the working template, the
// selection, the tools fed by pointer events in icon units (a state machine
// while a button is held), the keyboard moves and the element commands
// (clipboard bytes, arrangement, flipping, rotating, points).
#include "dialogs/icons/VectorIconGeometry.h"
#include "model/Template.h"

#include <QByteArray>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rz {

enum class VectorTool : int {
    Select = 0,
    EditPoints,
    MoveAll,
    MoveNodes,
    Text,
    Line,
    Rectangle,
    Ellipse,
    Polyline,
    Polygon,
    Arc,
    Bezier,
    Pie,
    NodeConn,
    Arrow
};
inline constexpr int kVectorToolCount = 15;
QString VectorToolCaption(VectorTool t);
QString VectorToolStatus(VectorTool t);

// How many coordinate points a shape has: P1 and P2 for rectangles,
// ellipses and arrows, all points otherwise.
int VectorCoordinateCount(const TIconShape& s);
// How many point handles Edit points shows for a shape.
int VectorPointHandleCount(const TIconShape& s);

enum class VectorArrange { BringUp, SendDown, BringToFront, SendToBack };
enum class VectorFlip { Vert, Horiz, RotateR, RotateL };

// What the pointer is over, for the cursor: 0 nothing, 1..8 a handle.
enum class VectorCursor { Default, SizeNWSE, SizeNESW, SizeNS, SizeWE, Drag, SizeAll };

// The clipboard's element bytes into `out`; false, with `out` empty, when
// any count or length runs past the bytes or bytes are left over.
bool VectorElementsFromBytes(const QByteArray& bytes, TIconElementList& out);

class VectorIconEditor {
public:
    // The extent of a text in its own font and size at 100 %.
    using TextExtent = std::function<QSize(const TIconText&)>;

    VectorIconEditor();

    // A copy of `t`, icon included; the first element selected.
    void loadTemplate(const TTemplate& t);
    // A new empty template with a vector icon.
    void newTemplate();
    // Done: an empty frame is inflated by 20 on each side.
    void finishForOk();

    TTemplate& tmpl() { return *su_; }
    const TTemplate& tmpl() const { return *su_; }
    TRorazodIcon& icon() { return ownIcon(); }
    TIconElementList& elements() { return ownIcon().Elements; }
    int indexOf(const TIconElement* e) const;

    void setTextExtent(TextExtent f) { extent_ = std::move(f); }
    QSize textExtent(const TIconText& t) const;

    // --- state ---
    VectorTool tool() const { return tool_; }
    // A tool change finishes an element under construction as it stands.
    void setTool(VectorTool t);
    int placed() const { return pn_; }
    TIconElement* underConstruction() const { return pn_ > 0 ? el_ : nullptr; }
    double zoom() const { return zf_; }
    void setZoom(double z) { zf_ = z; }
    void zoomIn() { zf_ = VectorZoomIn(zf_); }
    void zoomOut() { zf_ = VectorZoomOut(zf_); }
    int handleSize() const { return VectorHandleSize(zf_); }

    // 0 = "All", else the layer 1..32 shown.
    int shownLayer() const { return layer_; }
    void setShownLayer(int l) { layer_ = l; }
    bool onShownLayer(const TIconElement& e) const { return layer_ == 0 || e.Tag == layer_; }

    bool showNodes = true;
    bool showFrame = true;
    bool showPicture = true;
    bool nodeGrid = false;
    bool symmetryLines = true;
    int32_t penColor = 0;          // black
    int32_t brushColor = 0x808080; // grey

    // The number in the element box: the single selected element, 0 for
    // none, the count after a creation.
    int editElement() const { return editElement_; }
    // A change of the element box: with fewer than two elements selected,
    // element p (1-based) becomes the selection.
    void setEditElement(int p);

    // --- selection ---
    const std::vector<TIconElement*>& selection() const { return sel_; }
    void clearSelection();
    void select(TIconElement* e, bool add);
    void selectAll();
    bool isSelected(const TIconElement* e) const;
    TIconElement* single() const { return sel_.size() == 1 ? sel_.front() : nullptr; }
    TIconShape* singleShape() const;

    Rect elementBox(TIconElement& e) const;
    const Rect& frame() const { return fr_; }
    void updateFrame();
    bool hits(TIconElement& e, QPoint p) const;

    // --- pointer (icon units) ---
    // Pointer movement with no button held: the handle under the pointer.
    VectorCursor hover(QPoint p, bool shift);
    int handleUnderPointer() const { return cnr_; }
    // A press; true when the context menu of the points should open.
    bool press(QPoint p, bool leftButton, bool shift);
    // A move with a button held (or a construction running). `leftShift`
    // is read on every move.
    void move(QPoint p, bool leftShift);
    // A release; after a drag from the press that created a two-point shape
    // (line, rectangle, ellipse, node connection, arrow) it places the
    // shape's second point there and ends the shape, as a second press would.
    void release(QPoint p, bool shift = false);
    // Escape: a drag ends keeping its changes; a rubber band selects nothing.
    void escape();
    bool dragging() const { return drag_ != Drag::None; }
    bool rubberBandShown() const { return drag_ == Drag::Rubber && rubberMoved_; }
    Rect rubberBand() const;
    // The node being dragged by Move nodes (1-based), 0 for none.
    int draggedNode() const { return drag_ == Drag::Node ? node_ : 0; }
    // Node under p: the first whose 2 x 2 box holds it (1-based), 0 none.
    int nodeAt(QPoint p) const;

    // Shift + arrow: moves the selection by (dx, dy), node connections
    // excepted. False when nothing was moved.
    bool nudge(int dx, int dy);

    // --- commands ---
    QByteArray copySelection() const;
    // Removes the selection; returns its bytes for the clipboard.
    QByteArray cut();
    // Appends the elements of the bytes and selects them; bytes that cannot
    // be read change nothing and give false.
    bool paste(const QByteArray& bytes);
    void deleteAll();
    void arrange(VectorArrange a);
    void flip(VectorFlip f);
    bool canEditPoints() const;
    void addPoint(QPoint press);
    void deletePoint(QPoint press);
    // Moves the elements of `from` to the end of the icon, selected; with
    // takeTemplate the working template takes everything else of `from`.
    void appendTemplate(TTemplate& from, bool takeTemplate);

    bool modified = false;
    // Called when the node, frame or picture fields must be refilled.
    std::function<void()> gridsChanged;

private:
    enum class Drag { None, Selection, Point, Rubber, Resize, MoveAll, Node };
    using Owned = std::vector<std::unique_ptr<TIconElement>>;
    // The element list as owned copies, the selection following them; the
    // list is left empty until attach() puts them back in their new order.
    Owned detach();
    void attach(Owned& items);
    void addElement(QPoint p);
    void addPoint(QPoint p, bool refresh);
    void finishElement();
    void placeSecondPoint(QPoint p, bool shift);
    void followPointer(QPoint p, bool shift);
    QPoint diagonal(QPoint p, bool shift) const;
    void moveElement(TIconElement& e, QPoint d);
    void moveAllBy(QPoint d);
    void snapSelectedNodeConns();
    void endDrag();
    void selectInBand();
    int editPointHit(QPoint p) const;

    TRorazodIcon& ownIcon();

    std::unique_ptr<TTemplate> su_;
    std::vector<TIconElement*> sel_;
    TIconElement* el_ = nullptr;
    int pn_ = 0;
    // Where the press that created a two-point shape was, until its release.
    std::optional<QPoint> creatingPress_;
    QPoint gBezier_;
    VectorTool tool_ = VectorTool::Select;
    double zf_ = 2;
    int layer_ = 0;
    int editElement_ = 0;
    Rect fr_{20000, 20000, -20000, -20000};
    int cnr_ = 0;
    TextExtent extent_;

    Drag drag_ = Drag::None;
    QPoint press_, last_;
    int point_ = 0;
    int node_ = 0;
    bool rubberMoved_ = false;
    Rect frame0_;
    int handle_ = 0;
    std::vector<std::unique_ptr<TIconElement>> copy_;
};

} // namespace rz
