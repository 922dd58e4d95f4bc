#pragma once
// The drawing surface of a circuit window: a scroll area whose scroll bars
// span the whole square drawing area while only the viewport is ever painted
// (at the largest zoom the area is over 60,000 pixels a side). It owns the
// document it shows and the view arithmetic, paints the active level, the
// grid, the selection and an overlay, and leaves mouse and keys to whatever
// event filter is installed on its viewport.
#include "editor/CircuitDocument.h"
#include "editor/CircuitView.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

class QPainter;

namespace rz {

class TGrafix;

// The overview map as the circuit window drives it; the default does
// nothing, as when no map window is open.
class CircuitMap {
public:
    virtual ~CircuitMap() = default;
    // Draws or removes the frame of the view (drawn twice it is gone).
    virtual void DrawRect() {}
    // Redraws the whole map.
    virtual void RefreshMap() {}
};

// The drag format of a selection-menu item: its name as UTF-8.
inline constexpr char kSelectionItemMime[] = "application/x-rorazod-selection-item";

class CircuitCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CircuitCanvas(std::unique_ptr<CircuitDocument> doc, QWidget* parent = nullptr);
    ~CircuitCanvas() override;

    CircuitDocument& document() { return *doc_; }
    const CircuitDocument& document() const { return *doc_; }
    CircuitView& view() { return view_; }
    const CircuitView& view() const { return view_; }

    // --- what the mouse and keyboard handling drives ---
    // Repaints the part of the viewport that shows r (virtual units).
    void repaintVirtual(const Rect& r);
    void repaintAll();
    // The scroll bars' positions: the drawing-area pixel at the viewport's
    // top-left corner.
    QPoint scrollPos() const;
    // Scrolls so that the drawing-area pixel p is at the top-left (limited
    // to the scroll ranges); the view follows.
    void scrollTo(QPoint p);
    void scrollByPixels(int dx, int dy);
    // Moves the view's top-left to v (virtual units), its size kept; the
    // scroll bars stop at their ends and the view follows them.
    void scrollToVirtual(QPoint v);
    // Feedback drawn after everything else, in virtual coordinates; the
    // canvas repaints when it is set or cleared. A figure that changes
    // calls updateOverlay.
    void setOverlay(std::function<void(TGrafix&)> overlay);
    void clearOverlay() { setOverlay({}); }
    void updateOverlay() { repaintAll(); }
    // Repaints and tells the window that mouse editing may have changed the
    // document's flag, mode or history, which it changes directly.
    void documentEdited();
    bool hasOverlay() const { return bool(overlay_); }
    // Viewport pixels to virtual units and back.
    QPoint viewportToVirtual(QPoint p) const;
    QPoint virtualToViewport(QPoint v) const;
    // A drawing context mapped like the painted one, on a scratch surface:
    // for hit tests and text measures outside painting.
    TGrafix& measureGrafix();

    // --- view state ---
    int nodeSize() const { return nodeSizePct_; }
    void setNodeSize(int percent);
    bool gridOn() const { return gridOn_; }
    void setGridOn(bool on);
    QColor background() const { return back_; }
    void setBackground(QColor c);
    void setCircuitSize(int percent);
    void setZoomPercent(int percent);
    void setZoomFactor(double factor);
    // The zoom of the wheel: the circuit point under the viewport pixel
    // `pos` stays under it (as far as the scroll bars reach).
    void zoomAt(int percent, QPoint pos);
    // One step each, ending on a whole percentage as the zoom box applies it.
    void zoomIn();
    void zoomOut();
    // Scrolls so that the centre of the active level's objects is in the
    // middle of the view.
    void centreCircuit();
    // Centres the view on the middle of the circuit area (a new window);
    // it stays centred through the resizes before the first paint.
    void centreArea();
    // Scrolls so that v (virtual) is in the middle of the view.
    void centreOn(QPoint v);
    // Painting requests are ignored while set.
    void setNoPaint(bool on) { noPaint_ = on; }
    bool noPaint() const { return noPaint_; }
    // The selection is painted with the circuit (off while a file is inserted).
    void setDrawSelection(bool on) { drawSelection_ = on; }
    void setMap(CircuitMap* map) { map_ = map; }

    // Paints the viewport's part `exposed` (viewport pixels) onto p as the
    // paint event does; p starts at the viewport's top-left.
    void paintViewport(QPainter& p, const QRect& exposed);
    // The objects of `list` drawn with copy mode onto p, r (virtual) filling
    // p's device from its origin at one unit a pixel.
    void drawListToCanvas(const TRorazodCustomList& list, QPainter& p, const Rect& r);
    // The rectangle (virtual) that holds everything the objects of `list`
    // draw: icons, node signs, labels and captions, arrows. Pictures of a
    // part of the circuit for the outside world are framed by it.
    Rect drawnFrame(const TRorazodCustomList& list);
    // The objects of `list` cut to r (virtual) as an SVG picture of r's size
    // with `description`.
    QByteArray makeMetafile(const TRorazodCustomList& list, Rect r, const QString& description);
    // The selection within its frame as SVG and PNG on the clipboard; false
    // for an empty selection.
    bool copyGraphics(const QString& description);

signals:
    // The document asked for a repaint: its flag, mode or view may have changed.
    void documentChanged();
    // Files dropped at `at` (viewport pixels).
    void filesDropped(const QStringList& files, QPoint at);
    // An item of the selection menu (named as the menu names it) dragged
    // from the side bar and dropped at `at` (viewport pixels).
    void selectionItemDropped(const QString& itemName, QPoint at);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    // Pinch zooms about its centre, pan scrolls.
    bool viewportEvent(QEvent* e) override;

private:
    // The drawing context of the whole drawing area on a painter that the
    // caller has shifted so that the area's origin is where it belongs.
    void mapGrafix(TGrafix& g) const;
    void paintCircuit(TGrafix& g, const QRect& exposedLocal);
    void drawGrid(QPainter& p, const QRect& exposedLocal);
    // Draws list's objects; with `exposed` (virtual units) only those that
    // reach into it.
    void drawObjects(TGrafix& g, TRorazodCustomList& list, bool erasePhase, int mode, const Rect* exposed = nullptr);
    bool selectionFrameShown() const;
    // After the drawing area changed: scroll ranges, then the scroll bars to
    // the view's corner.
    void layoutScrollBars();
    void syncScrollBarsToView();
    // The document keeps the view's corner and size for its own commands.
    void pushViewToDocument();
    // The document moved the view or changed the zoom (undo, levels, find).
    void pullViewFromDocument();

    std::unique_ptr<CircuitDocument> doc_;
    CircuitView view_;
    std::function<void(TGrafix&)> overlay_;
    CircuitMap defaultMap_;
    CircuitMap* map_ = &defaultMap_;
    QColor back_ = Qt::white;
    int nodeSizePct_ = 100;
    bool gridOn_ = false;
    bool noPaint_ = false;
    bool mapInSync_ = true;
    bool drawSelection_ = true;
    bool syncing_ = false;
    bool centrePending_ = false;
    QImage measureSurface_;
    std::unique_ptr<QPainter> measurePainter_;
    std::unique_ptr<TGrafix> measureGrafix_;
};

} // namespace rz
