#pragma once
// "View Model": the modal window that shows the cross-section of a line/cable
// section to scale. Zoom with the mouse (left button in, any other out), the
// keys and the tool bar; the status bar reads the mouse position; the picture
// goes to the clipboard as a bitmap or as an SVG picture. What it draws and how
// it zooms is TLccSectionView's; the window keeps the controls.
#include "linecable/dialogs/LccSectionView.h"

#include <QDialog>
#include <QWidget>

class QAction;
class QLabel;
class QMenuBar;
class QSlider;
class QStatusBar;
class QToolButton;

namespace rz {

class TRorazodLCC;
class TLCC_ViewForm;

// The paint box: hands its paint, mouse and size events to the window.
class TLccPaintBox : public QWidget {
public:
    TLccPaintBox(TLCC_ViewForm& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TLCC_ViewForm& form_;
};

class TLCC_ViewForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 2040507;

    TLCC_ViewForm(TRorazodLCC& op, QWidget* owner = nullptr);

    TRorazodLCC* op = nullptr;
    bool MouseCenter = true;

    // Controls, named as in the window.
    QWidget* ToolBox = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* ZoomFitBtn = nullptr;
    QToolButton* CopyBMBtn = nullptr;
    QToolButton* CopyMFBtn = nullptr;
    QToolButton* RefLineBtn = nullptr;
    QSlider* ScaleTrackBar = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[5] = {};
    QWidget* PaintPanel = nullptr;
    TLccPaintBox* PB = nullptr;
    QMenuBar* ViewMenu = nullptr;
    QAction* CopyBitmapItem = nullptr;
    QAction* CopyMetafileItem = nullptr;
    QAction* MouseCenterItem = nullptr;
    QAction* ZoomInItem = nullptr;
    QAction* ZoomOutItem = nullptr;
    QAction* ZoomFitItem = nullptr;
    QAction* RefLineItem = nullptr;
    QAction* ToolbarItem = nullptr;
    QAction* StatusBarItem = nullptr;
    QAction* NumberingItem = nullptr;
    QAction* RefreshItem = nullptr;

    TLccSectionView& View() { return view_; }

    // Handlers, named as in the window.
    void ViewShow();
    void ViewResize();
    void PBPaint(QPainter& p);
    void PBMouseMove(int x, int y);
    void PBMouseDown(int x, int y, bool left);
    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void ZoomFitBtnClick();
    void ScaleTrackBarChange();
    void CopyBMBtnClick();
    void CopyMFBtnClick();
    void RefLineBtnClick();
    void MouseCenterClick();
    void ToolbarClick();
    void StatusBarClick();
    void NumberingItemClick();
    void RefreshClick();
    // Character 4 (Ctrl+D) and 21 (Ctrl+U) step the track bar, "+" and "-"
    // zoom; true when the key was one of them.
    bool ViewKeyPress(QChar key);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ZoomFit();
    void Repaint();

    TLccSectionView view_;
    bool shown_ = false;
};

// Opens the view modally on the component's section, owned by `owner`.
void ShowCrossSection(QWidget* owner, TRorazodLCC& op);

} // namespace rz
