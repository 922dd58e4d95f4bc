/*
 * Builds the window, wires its controls and turns their events into calls on view_, which holds
 * the zoom and does the drawing. Menu items, buttons and keys lead to the same handlers, so a
 * command behaves alike however it is given. Handlers that zoom or render first pass the paint
 * box's size to the view; those that change the picture then ask for a repaint, and the drawing
 * itself follows later in PBPaint. The first show copies the initial checks, colours and font into
 * the view.
 */
#include "linecable/dialogs/gui/LccViewForm.h"
#include "services/gui/HelpContext.h"

#include "linecable/model/LCCComponent.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

namespace rz {

// ---- the paint box

TLccPaintBox::TLccPaintBox(TLCC_ViewForm& form, QWidget* parent) : QWidget(parent), form_(form)
{
    // Without tracking, move events come only while a button is held, and the coordinates in the
    // status bar would stand still otherwise.
    setMouseTracking(true);
    // PBPaint fills the whole box with the view's own background colour, so no automatic fill is
    // wanted.
    setAutoFillBackground(false);
}

void TLccPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    form_.PBPaint(p);
}

void TLccPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    // Event positions are fractional; the handlers take whole pixels, rounded here to the nearest.
    const QPoint at = e->position().toPoint();
    form_.PBMouseMove(at.x(), at.y());
}

void TLccPaintBox::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    form_.PBMouseDown(at.x(), at.y(), e->button() == Qt::LeftButton);
}

void TLccPaintBox::resizeEvent(QResizeEvent*)
{
    form_.ViewResize();
}

// ---- the window

namespace {

QToolButton* ViewToolButton(QWidget* parent, const QString& glyph, const QString& hint, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setText(glyph);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    // A click on the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QAction* ViewMenuItem(QMenu* menu, const QString& caption, const QList<QKeySequence>& keys, bool checkable,
                      bool checked)
{
    QAction* a = menu->addAction(caption);
    // An item may have several keys: Zoom In takes both plus and equal, which share a key on many
    // layouts, so Shift is not needed.
    a->setShortcuts(keys);
    a->setCheckable(checkable);
    // setChecked emits toggled but not triggered, and the form listens to triggered, so setting a
    // check from code runs no handler.
    a->setChecked(checked);
    return a;
}

} // namespace

// Keeps lcc by pointer, so the component must outlive the window. The controls get their starting
// states here; the view takes them over in ViewShow.
TLCC_ViewForm::TLCC_ViewForm(TRorazodLCC& lcc, QWidget* owner)
    : QDialog(owner), op(&lcc), view_(lcc.GetLCCData())
{
    setWindowTitle(QStringLiteral("View Model"));
    SetHelpContext(*this, kHelpContext);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ViewMenu = new QMenuBar(this);
    layout->setMenuBar(ViewMenu);
    QMenu* edit = ViewMenu->addMenu(QStringLiteral("&Edit"));
    CopyBitmapItem = ViewMenuItem(edit, QStringLiteral("Copy &Bitmap"), {QKeySequence(Qt::CTRL | Qt::Key_C)}, false, false);
    CopyMetafileItem =
        ViewMenuItem(edit, QStringLiteral("Copy &Metafile"), {QKeySequence(Qt::CTRL | Qt::Key_X)}, false, false);
    MouseCenterItem =
        ViewMenuItem(edit, QStringLiteral("&Mouse Center"), {QKeySequence(Qt::CTRL | Qt::Key_M)}, true, true);
    QMenu* view = ViewMenu->addMenu(QStringLiteral("&View"));
    ZoomInItem = ViewMenuItem(view, QStringLiteral("Zoom &In"), {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
                              false, false);
    ZoomOutItem = ViewMenuItem(view, QStringLiteral("Zoom &Out"), {QKeySequence(Qt::Key_Minus)}, false, false);
    ZoomFitItem = ViewMenuItem(view, QStringLiteral("Zoom &Fit"), {QKeySequence(Qt::Key_0)}, false, false);
    RefLineItem =
        ViewMenuItem(view, QStringLiteral("Reference &Line"), {QKeySequence(Qt::CTRL | Qt::Key_R)}, true, false);
    ToolbarItem = ViewMenuItem(view, QStringLiteral("&Toolbar"), {QKeySequence(Qt::CTRL | Qt::Key_T)}, true, true);
    StatusBarItem =
        ViewMenuItem(view, QStringLiteral("&Status Bar"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, true, true);
    NumberingItem = ViewMenuItem(view, QStringLiteral("Numbering"), {QKeySequence(Qt::CTRL | Qt::Key_N)}, true, false);
    RefreshItem = ViewMenuItem(view, QStringLiteral("&Refresh"), {QKeySequence(Qt::CTRL | Qt::Key_L)}, false, false);

    ToolBox = new QWidget(this);
    auto* tools = new QHBoxLayout(ToolBox);
    tools->setContentsMargins(2, 2, 2, 2);
    ZoomInBtn = ViewToolButton(ToolBox, QStringLiteral("+"), QStringLiteral("Zoom in"));
    ZoomOutBtn = ViewToolButton(ToolBox, QStringLiteral("\u2212"), QStringLiteral("Zoom out"));
    ZoomFitBtn = ViewToolButton(ToolBox, QStringLiteral("[ ]"), QStringLiteral("Zoom fit"));
    CopyBMBtn = ViewToolButton(ToolBox, QStringLiteral("BMP"), QStringLiteral("Copy onto clipboard as bitmap"));
    CopyMFBtn = ViewToolButton(ToolBox, QStringLiteral("SVG"), QStringLiteral("Copy onto clipboard as metafile"));
    RefLineBtn = ViewToolButton(ToolBox, QStringLiteral("|"), QStringLiteral("Reference line on/off"), true);
    for (QToolButton* b : {ZoomInBtn, ZoomOutBtn, ZoomFitBtn, CopyBMBtn, CopyMFBtn, RefLineBtn})
        tools->addWidget(b);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("Scaling:"), ToolBox));
    ScaleTrackBar = new QSlider(Qt::Horizontal, ToolBox);
    // ZoomFit hands the view both the value and the maximum, so the first fit is made at 5 of 10.
    // Both are set before the signal is connected, so no fit runs during construction.
    ScaleTrackBar->setRange(1, 10);
    ScaleTrackBar->setValue(5);
    ScaleTrackBar->setPageStep(1);
    ScaleTrackBar->setTickPosition(QSlider::TicksBelow);
    ScaleTrackBar->setFixedWidth(150);
    ScaleTrackBar->setToolTip(QStringLiteral("Change scaling for zoom fit"));
    // With the focus on the slider, key presses go there and not to the window; the filter lets
    // ViewKeyPress see them first.
    ScaleTrackBar->installEventFilter(this);
    tools->addWidget(ScaleTrackBar);
    tools->addStretch(1);
    layout->addWidget(ToolBox);

    PaintPanel = new QWidget(this);
    auto* panel = new QVBoxLayout(PaintPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    PB = new TLccPaintBox(*this, PaintPanel);
    panel->addWidget(PB);
    // The stretch of 1 gives all spare height to the picture, while the tool bar and the status
    // bar keep their own.
    layout->addWidget(PaintPanel, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setToolTip(QStringLiteral("Shows relative distance from reference line and earth surface"));
    // Panels 1 and 3 show the coordinates. The captions in 0 and 2 are replaced by the view's axis
    // captions in ViewShow, and the empty panel 4 takes the rest of the width.
    const QStringList captions = {QStringLiteral("X:"), QString(), QStringLiteral("Y:"), QString(), QString()};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(captions[i], StatusBar);
        if (i < 4)
            l->setMinimumWidth(50);
        if (i == 1 || i == 3) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
        StatusBar->addWidget(l, i == 4 ? 1 : 0);
        StatusPanels[i] = l;
    }
    layout->addWidget(StatusBar);

    connect(ZoomInBtn, &QToolButton::clicked, this, [this] { ZoomInBtnClick(); });
    connect(ZoomOutBtn, &QToolButton::clicked, this, [this] { ZoomOutBtnClick(); });
    connect(ZoomFitBtn, &QToolButton::clicked, this, [this] { ZoomFitBtnClick(); });
    connect(CopyBMBtn, &QToolButton::clicked, this, [this] { CopyBMBtnClick(); });
    connect(CopyMFBtn, &QToolButton::clicked, this, [this] { CopyMFBtnClick(); });
    connect(RefLineBtn, &QToolButton::clicked, this, [this] { RefLineBtnClick(); });
    connect(ScaleTrackBar, &QSlider::valueChanged, this, [this] { ScaleTrackBarChange(); });
    connect(CopyBitmapItem, &QAction::triggered, this, [this] { CopyBMBtnClick(); });
    connect(CopyMetafileItem, &QAction::triggered, this, [this] { CopyMFBtnClick(); });
    // Checkable items: the handlers flip the check themselves.
    connect(MouseCenterItem, &QAction::triggered, this, [this] {
        MouseCenterItem->setChecked(!MouseCenterItem->isChecked());
        MouseCenterClick();
    });
    connect(ZoomInItem, &QAction::triggered, this, [this] { ZoomInBtnClick(); });
    connect(ZoomOutItem, &QAction::triggered, this, [this] { ZoomOutBtnClick(); });
    connect(ZoomFitItem, &QAction::triggered, this, [this] { ZoomFitBtnClick(); });
    // Needs no undoing of Qt's toggle: RefLineBtnClick sets the checks from view_.RefLine,
    // whatever they were before.
    connect(RefLineItem, &QAction::triggered, this, [this] { RefLineBtnClick(); });
    for (QAction* a : {ToolbarItem, StatusBarItem, NumberingItem})
        connect(a, &QAction::triggered, this, [this, a] {
            // Qt has toggled the item before triggered arrives, so this puts the old state back.
            // From off, Qt sets on, this line off and the handler on again. Without it the handler
            // would cancel Qt's toggle and the item would never change.
            a->setChecked(!a->isChecked());
            if (a == ToolbarItem)
                ToolbarClick();
            else if (a == StatusBarItem)
                StatusBarClick();
            else
                NumberingItemClick();
        });
    connect(RefreshItem, &QAction::triggered, this, [this] { RefreshClick(); });

    // Centred on the screen.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

// Show events can come again, for instance after hiding; shown_ keeps a later one from resetting
// the zoom and the reference line.
void TLCC_ViewForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        ViewShow();
    }
}

// Brings the view in line with the controls, then resets and fits it. It waits for the first show
// because the layout has given the paint box its real size by then, and the fit depends on that
// size.
void TLCC_ViewForm::ViewShow()
{
    MouseCenter = MouseCenterItem->isChecked();
    ToolBox->setVisible(ToolbarItem->isChecked());
    // The reference line starts off. Button and menu item are enabled together, and only where the
    // section allows the line.
    view_.RefLine = false;
    const bool refLine = view_.RefLineAllowed();
    RefLineBtn->setEnabled(refLine);
    RefLineBtn->setChecked(false);
    RefLineItem->setEnabled(refLine);
    RefLineItem->setChecked(false);
    StatusBar->setVisible(StatusBarItem->isChecked());

    view_.bkColor = PB->palette().color(QPalette::Window);
    view_.ButtonFace = PB->palette().color(QPalette::Button);
    view_.BaseFont = font();
    view_.Numbering = NumberingItem->isChecked();
    view_.Reset();
    StatusPanels[0]->setText(view_.AxisCaption(false));
    StatusPanels[2]->setText(view_.AxisCaption(true));
    ZoomFit();
}

// Sets the size first, as the fit is made for it. It does not repaint, so a caller that changes a
// visible picture must call Repaint afterwards.
void TLCC_ViewForm::ZoomFit()
{
    view_.Width = PB->width();
    view_.Height = PB->height();
    view_.ZoomFit(ScaleTrackBar->value(), ScaleTrackBar->maximum());
}

void TLCC_ViewForm::Repaint()
{
    // update() only queues a paint event, so several requests within one handler end in a single
    // drawing.
    PB->update();
}

// Any zoom the user had chosen is given up for a new fit when the size changes.
void TLCC_ViewForm::ViewResize()
{
    ZoomFit();
    Repaint();
}

void TLCC_ViewForm::PBPaint(QPainter& p)
{
    view_.Width = PB->width();
    view_.Height = PB->height();
    p.fillRect(PB->rect(), view_.bkColor);
    view_.DrawSection(p);
}

void TLCC_ViewForm::PBMouseMove(int x, int y)
{
    // MouseAt leaves the section coordinates of the pixel in xr and yr, which the panels then
    // show.
    view_.MouseAt(x, y);
    StatusPanels[1]->setText(TLccSectionView::CoordinateText(view_.xr));
    StatusPanels[3]->setText(TLccSectionView::CoordinateText(view_.yr));
}

// Zooms at a pixel, for mouse clicks and also for the zoom buttons and keys. With MouseCenter on,
// the pointer is then moved to the pixel of xr, yr under the new scale, so it leaves a zoom button
// that was just clicked.
void TLCC_ViewForm::PBMouseDown(int x, int y, bool left)
{
    view_.Width = PB->width();
    view_.Height = PB->height();
    view_.ZoomAt(x, y, left);
    Repaint();
    // Where the platform refuses to move the pointer, nothing happens.
    if (MouseCenter)
        QCursor::setPos(PB->mapToGlobal(view_.WorldToPixel(view_.xr, view_.yr)));
}

void TLCC_ViewForm::ZoomInBtnClick()
{
    // Acts as a left click in the middle of the box: at 320, 200 when it measures 640 by 400.
    PBMouseDown(PB->width() / 2, PB->height() / 2, true);
}

void TLCC_ViewForm::ZoomOutBtnClick()
{
    PBMouseDown(PB->width() / 2, PB->height() / 2, false);
}

void TLCC_ViewForm::ZoomFitBtnClick()
{
    ZoomFit();
    Repaint();
}

void TLCC_ViewForm::ScaleTrackBarChange()
{
    ZoomFit();
    Repaint();
}

void TLCC_ViewForm::CopyBMBtnClick()
{
    view_.Width = PB->width();
    view_.Height = PB->height();
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setImageData(view_.RenderImage());
    QApplication::clipboard()->setMimeData(mime);
}

void TLCC_ViewForm::CopyMFBtnClick()
{
    view_.Width = PB->width();
    view_.Height = PB->height();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), view_.RenderSvg());
    // As the system clipboard offers a metafile as a bitmap too.
    mime->setImageData(view_.RenderImage());
    QApplication::clipboard()->setMimeData(mime);
}

// The flag in the view is the real state; button and item are both set from it, so they agree
// whichever was used.
void TLCC_ViewForm::RefLineBtnClick()
{
    view_.RefLine = !view_.RefLine;
    RefLineItem->setChecked(view_.RefLine);
    RefLineBtn->setChecked(view_.RefLine);
    Repaint();
}

// MouseCenter is the state and the check follows it. For the tool bar, the status bar and the
// numbering it is the check itself that holds the state.
void TLCC_ViewForm::MouseCenterClick()
{
    MouseCenter = !MouseCenter;
    MouseCenterItem->setChecked(MouseCenter);
}

void TLCC_ViewForm::ToolbarClick()
{
    ToolbarItem->setChecked(!ToolbarItem->isChecked());
    // Showing or hiding the tool bar changes the height of the paint box, whose resize event then
    // fits the picture again.
    ToolBox->setVisible(ToolbarItem->isChecked());
    Repaint();
}

void TLCC_ViewForm::StatusBarClick()
{
    StatusBarItem->setChecked(!StatusBarItem->isChecked());
    StatusBar->setVisible(StatusBarItem->isChecked());
}

void TLCC_ViewForm::NumberingItemClick()
{
    NumberingItem->setChecked(!NumberingItem->isChecked());
    view_.Numbering = NumberingItem->isChecked();
    Repaint();
}

void TLCC_ViewForm::RefreshClick()
{
    Repaint();
}

// The result tells the callers whether the key was used up; a key that was not goes on to Qt's own
// handling.
bool TLCC_ViewForm::ViewKeyPress(QChar key)
{
    const ushort k = key.unicode();
    if (k == 4 || k == 21) {
        const int pos = ScaleTrackBar->value();
        if (k == 4 && pos > ScaleTrackBar->minimum())
            ScaleTrackBar->setValue(pos - 1); // its change handler fits
        else if (k == 21 && pos < ScaleTrackBar->maximum())
            ScaleTrackBar->setValue(pos + 1);
        // When the slider moved, its change handler has fitted already. At either end it does not
        // move and sends no signal, so this fit is the one that counts: Ctrl+D at 1 still returns
        // to the fitted picture.
        ZoomFit();
        Repaint();
        return true;
    }
    if (key == QLatin1Char('+')) {
        ZoomInBtnClick();
        return true;
    }
    if (key == QLatin1Char('-')) {
        ZoomOutBtnClick();
        return true;
    }
    return false;
}

namespace {

// The character a key press gives, with Ctrl+D and Ctrl+U as 4 and 21
// where the platform leaves them out of the text.
QChar ViewKeyChar(const QKeyEvent& e)
{
    // The control codes are the letters' places in the alphabet: D is the 4th, U the 21st.
    if (e.modifiers() & Qt::ControlModifier) {
        if (e.key() == Qt::Key_D)
            return QChar(4);
        if (e.key() == Qt::Key_U)
            return QChar(21);
    }
    // A key without text, such as an arrow, gives a null character, which ViewKeyPress does not
    // take.
    return e.text().isEmpty() ? QChar() : e.text().at(0);
}

} // namespace

// Keys not used here reach QDialog, so Escape still closes the window.
void TLCC_ViewForm::keyPressEvent(QKeyEvent* e)
{
    if (!ViewKeyPress(ViewKeyChar(*e)))
        QDialog::keyPressEvent(e);
}

// Returning true keeps a used key from the slider; others, such as the arrows, still move it as
// usual.
bool TLCC_ViewForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ScaleTrackBar && e->type() == QEvent::KeyPress)
        if (ViewKeyPress(ViewKeyChar(*static_cast<QKeyEvent*>(e))))
            return true;
    return QDialog::eventFilter(watched, e);
}

// exec() returns only when the window is closed, so the form can live on the stack and op need
// only last for this call.
void ShowCrossSection(QWidget* owner, TRorazodLCC& op)
{
    TLCC_ViewForm form(op, owner);
    form.exec();
}

} // namespace rz
