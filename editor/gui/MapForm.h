#pragma once
// "Map": a small window on top that shows the whole drawing area of the
// active circuit window in miniature with a lime frame for the part the
// circuit window shows. Dragging the frame scrolls the circuit window.
#include "editor/gui/CircuitCanvas.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

namespace rz {

// A frame moved back inside (0, 0, size, size): past the top or left edge
// it moves down or right, past the bottom or right edge up or left; the
// bottom and right corrections win.
Rect ClampFrame(Rect frame, int size);

class TMapForm : public QWidget, public CircuitMap {
public:
    explicit TMapForm(QWidget* parent = nullptr);

    // The circuit the map shows: the active circuit window's canvas, null
    // when none is open. `open` tells whether any circuit window is open.
    void SetActiveCanvas(std::function<CircuitCanvas*()> active) { active_ = std::move(active); }
    // Told when the window is shown or closed (the "Map Window" check mark).
    void SetVisibilityHook(std::function<void(bool)> hook) { visibility_ = std::move(hook); }
    void SetBackground(QColor c);
    QColor Background() const { return back_; }
    // Size from the screen of `main`, placed at the top-right corner of its
    // client area (below `toolBarHeight`).
    void PlaceBeside(QWidget* main, int toolBarHeight);

    // --- CircuitMap ---
    void RefreshMap() override;
    void DrawRect() override;
    // Clears the map; whether it is in use.
    bool EraseMap();
    bool InUse() const;

    Rect MapWorld() const { return world_; }
    Rect MapRect() const { return frame_; }
    bool Dragging() const { return dragOn_; }
    // Map pixels to virtual units and back.
    QPoint ToVirtual(QPoint p) const;
    QPoint ToMap(QPoint v) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CircuitCanvas* canvas() const { return active_ ? active_() : nullptr; }
    void endDrag();

    std::function<CircuitCanvas*()> active_;
    std::function<void(bool)> visibility_;
    QColor back_ = Qt::white;
    QImage picture_;
    Rect world_{0, 0, 10000, 10000};
    Rect frame_;
    bool dragOn_ = false;
    QPoint lp_;
};

} // namespace rz
