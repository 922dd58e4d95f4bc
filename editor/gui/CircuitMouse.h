#pragma once
// Mouse and keyboard editing on a circuit canvas: an event filter on the
// canvas's viewport that turns its mouse, key and wheel events into the
// editing handlers' input, holds the mouse while an operation tracks it, and
// shows the cursors and the information box.
#include "editor/MouseEditing.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QWidget;

namespace rz {

class CircuitDocument;
class CircuitView;

class CircuitMouse : public QObject, public MouseEditHost {
    Q_OBJECT
public:
    // What the canvas does for the editing; unset hooks do nothing.
    struct Hooks {
        std::function<void()> Repaint;
        std::function<void(std::function<void(TGrafix&)>)> SetOverlay;
        // Scrolls so that the view's top-left is this virtual point.
        std::function<void(QPoint)> ScrollTo;
        // The zoom box of the main window shows and applies the percentage.
        std::function<void(int)> ShowZoomPercent;
    };

    // `keySource` also gets its key events watched (the scroll area, which
    // holds the keyboard focus of a canvas).
    CircuitMouse(QWidget* viewport, QWidget* keySource, CircuitDocument& doc, CircuitView& view,
                 EditingCalls& calls, Hooks hooks);
    ~CircuitMouse() override;

    MouseEditor& Editor() { return *editor_; }
    // The information box, for the window and for tests.
    QPlainTextEdit* InfoMemo() const { return info_; }
    void SetDoubleClickInterval(int ms) { dblClickMs_ = ms; }

    // --- MouseEditHost ---
    CircuitDocument& Document() override { return doc_; }
    CircuitView& View() override { return view_; }
    ObjectCanvas& Measure() override;
    QRect ClientArea() const override;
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
    void ShowZoomPercent(int percent) override;
    void ShowInfo(const InfoBox& box) override;
    void FocusCanvas() override;
    QPoint ToGlobal(QPoint pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> viewport_;
    QPointer<QWidget> keySource_;
    CircuitDocument& doc_;
    CircuitView& view_;
    Hooks hooks_;
    std::unique_ptr<MouseEditor> editor_;
    QTimer clickTimer_;
    QTimer repeatTimer_;
    QPlainTextEdit* info_ = nullptr;
    int dblClickMs_ = -1;
    bool grabbed_ = false;
    // What hit tests measure texts on.
    QImage measureImage_;
    std::unique_ptr<QPainter> measurePainter_;
    std::unique_ptr<TGrafix> measure_;
};

} // namespace rz
