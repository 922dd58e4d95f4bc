#pragma once
// Mouse and keyboard editing on a circuit canvas: an event filter on the
// canvas's viewport that turns its mouse, key and wheel events into the
// editing handlers' input, holds the mouse while an operation tracks it, and
// shows the cursors and the information box.
#include "editor/MouseEditing.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QWidget;

namespace rz {

class CircuitCanvas;

class CircuitMouse : public QObject, public MouseEditHost {
    Q_OBJECT
public:
    // Installs itself on the canvas's viewport (mouse, wheel, keys) and on
    // the canvas (keys: the scroll area holds the keyboard focus).
    CircuitMouse(CircuitCanvas& canvas, EditingCalls& calls);
    ~CircuitMouse() override;

    MouseEditor& Editor() { return *editor_; }
    // The information box, for the window and for tests.
    QPlainTextEdit* InfoMemo() const { return info_; }
    void SetDoubleClickInterval(int ms) { dblClickMs_ = ms; }
    // The main window's zoom box shows the wheel's percentage, which the
    // canvas has applied already.
    std::function<void(int)> OnZoomPercent;

    // --- MouseEditHost ---
    CircuitDocument& Document() override;
    CircuitView& View() override;
    ObjectCanvas& Measure() override;
    QRect ClientArea() const override;
    QPoint ViewportToVirtual(QPoint pos) override;
    QPoint VirtualToViewport(QPoint v) override;
    int NodeSizePct() const override;
    void Repaint() override;
    void SetFeedback(std::function<void(TGrafix&)> draw) override;
    void ScrollTo(QPoint topLeft) override;
    void Grab(bool on) override;
    void SetCursor(int cursor) override;
    void MovePointer(QPoint pos) override;
    void StartClickTimer(int ms) override;
    void SetRepeat(bool on) override;
    int DoubleClickInterval() const override;
    int DragDistance() const override;
    void ZoomAt(int percent, QPoint pos) override;
    void ShowInfo(const InfoBox& box) override;
    void FocusCanvas() override;
    QPoint ToGlobal(QPoint pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one editing step and shows a mode it changed.
    void showingMode(const std::function<void()>& handle);

    CircuitCanvas& canvas_;
    QWidget* viewport_;
    std::unique_ptr<MouseEditor> editor_;
    QTimer clickTimer_;
    QTimer repeatTimer_;
    QPlainTextEdit* info_ = nullptr;
    int dblClickMs_ = -1;
    bool grabbed_ = false;
};

} // namespace rz
