#pragma once
// The drawing and hit-testing context of a circuit window, the overview map,
// the icon editors and printing. It keeps three coordinate spaces apart:
// screen ("global"), the control's client pixels ("local") and the zoomed
// world of the circuit ("virtual"). Object code draws and tests in virtual
// coordinates; the context maps them onto the painter.
#include "model/CircuitContext.h"
#include "services/gui/PictureImage.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSize>

#include <deque>
#include <functional>
#include <set>
#include <span>
#include <vector>

namespace rz {

struct Picture;

enum class MouseClick { ctHold, ctSingle, ctDouble };

// The screen cursor of a cursor value (see TGrafix::SetCursor); 256 is the
// hidden pointer.
Qt::CursorShape CursorShapeOf(int c);

inline constexpr int fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// The pointer, buttons and keys as the drag loops poll them. The window's
// event handlers feed it (they only call the setters below); the loops ask
// through TGrafix. Events that arrive while a loop is polling are also kept
// as pending, so a loop can take a double click, a button-down or a key-down
// out of them just once; events handled the ordinary way are never pending.
class GrafixInput {
public:
    // --- fed by the window's event handlers (client coordinates) ---
    void MouseMoved(QPoint pos, Qt::MouseButtons buttons);
    void MousePressed(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons);
    void MouseDoubleClicked(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons);
    void MouseReleased(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons);
    // Qt::Key codes; an auto-repeated key press is one more key-down.
    void KeyPressed(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void KeyReleased(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The window lost the pointer or the keyboard: nothing counts as held any
    // more, so a loop waiting for a release does not wait forever.
    void FocusLost();

    // True while a polling routine lets events through; the window's
    // handlers then only feed this state and start nothing of their own.
    bool Polling() const { return polling_ > 0; }

    // --- asked by the drag loops ---
    QPoint Pointer() const { return pointer_; }
    Qt::MouseButtons Buttons() const { return buttons_; }
    // Held now; the modifier keys also count when only the modifier state
    // of a mouse or key event said so.
    bool KeyIsDown(int key) const;
    // Set by every Escape key-down, cleared only by ClearCancel.
    bool Cancelled() const { return cancelled_; }
    void ClearCancel() { cancelled_ = false; }

    // Takes the oldest pending key-down out; -1 when there is none.
    int TakeKeyDown();
    // Takes a pending double click of the button out.
    bool TakeDoubleClick(Qt::MouseButton button);
    void DropButtonDowns();
    size_t PendingCount() const { return pending_.size(); }

    // Lets the window's events through once; waitMs > 0 also gives the
    // processor away for about that long. The default processes the
    // application's events (nothing without an application); tests script it.
    using Pump = std::function<void(int waitMs)>;
    void SetPump(Pump p) { pump_ = std::move(p); }
    void PumpOnce(int waitMs);
    // Whether pumping can deliver anything at all.
    bool CanPump() const;

private:
    enum class Kind { ButtonDown, DoubleClick, KeyDown };
    struct Pending {
        Kind kind;
        int code;  // the button or the key
    };
    void post(Kind k, int code);

    QPoint pointer_;
    Qt::MouseButtons buttons_;
    Qt::KeyboardModifiers mods_;
    std::set<int> keys_;
    std::deque<Pending> pending_;
    bool cancelled_ = false;
    int polling_ = 0;
    Pump pump_;
};

class TGrafix : public ObjectCanvas {
public:
    // The painter belongs to the caller; LR and VR both start as
    // (0, 0, lclDX, lclDY), so the zoom is 1 and virtual mode is on.
    TGrafix(QPainter* canvas, int lclDX, int lclDY);
    ~TGrafix() override;
    TGrafix(const TGrafix&) = delete;
    TGrafix& operator=(const TGrafix&) = delete;

    QPainter* Canvas() const { return cp_; }
    // Screen position of the client area's top-left pixel.
    void SetClientOrigin(QPoint p) { clientOrigin_ = p; }
    // The background colour rubber-band texts are combined with.
    void SetBackground(QColor c) { back_ = c; }
    Rgba Background() const override;
    QColor BackgroundColor() const { return back_; }
    // The screen's size, for the aspect correction of circles.
    void SetScreenSize(QSize s) { screen_ = s; }

    // --- coordinate spaces ---
    void SetLocalRect(const Rect& r);
    void SetVirtualRect(const Rect& r);
    void SetVirtual() { vm_ = true; }
    bool VirtualMode() const { return vm_; }
    Rect LocalRect() const { return lr_; }
    Rect VirtualRect() const { return vr_; }
    double ZoomFactor() const override;

    void Vir2LclPt(QPoint& p) const;
    void Lcl2VirPt(QPoint& p) const;
    void Gbl2VirPt(QPoint& p) const;
    void Gbl2LclRect(Rect& r) const;
    void Lcl2GblRect(Rect& r) const;
    void Lcl2VirRect(Rect& r) const;
    void Vir2LclRect(Rect& r) const;
    void Vir2GblRect(Rect& r) const;
    QPoint MapPt(QPoint p) const;
    Rect MapRect(const Rect& r) const;
    std::vector<QPoint> MapPts(std::span<const QPoint> pts) const;
    int GetLclDist(int x) const;

    // --- geometry ---
    static Rect CenterRect(QPoint p, int dx, int dy);
    Rect CircleRect(int x, int y, int radiusX) const;
    static QPoint SnapPt(QPoint p, uint8_t s);
    static QPoint RotatePoint(QPoint p, uint16_t angle);
    static QPoint RotatePoint(QPoint origo, QPoint p, double angle, int scale);
    static QPoint Rotate2DPoint(QPoint p, QPoint fix, double alpha);
    static std::array<QPoint, 4> RectToPoly(const Rect& r, double angle);
    static std::array<QPoint, 7> EllipseToBezier(const Rect& r, double alpha);
    static QPoint PointOnCubicBezier(std::span<const QPoint, 4> cp, double t);
    static Rect BezierRect(std::span<const QPoint> pts);
    static Rect EllipseRect(const Rect& r, double angle);

    // --- hit tests ---
    static bool PtOnLine(QPoint p, QPoint p1, QPoint p2, int size);
    static int PtOnRect(QPoint pt, const Rect& r, int sX, int sY);
    static int PtOnEllipse(QPoint pt, const Rect& r, double angle, int size);
    int HitRectOutline(QPoint pt, const Rect& r, int sX, int sY) override { return PtOnRect(pt, r, sX, sY); }
    int HitEllipseOutline(QPoint pt, const Rect& r, double angle, int size) override
    {
        return PtOnEllipse(pt, r, angle, size);
    }
    static bool PtOnBezier(QPoint pt, std::span<const QPoint> pts, int size);
    static bool PtInPoly(QPoint pt, std::span<const QPoint> pts);
    static bool RectInPoly(const Rect& tr, std::span<const QPoint> pts);
    // Whether the whole rectangle lies in the polygon's region.
    static bool RectWithinPoly(const Rect& tr, std::span<const QPoint> pts);
    static int PtOnPolygon(QPoint pt, std::span<const QPoint> pts, int dx);

    // --- pointer and keys (for drag loops) ---
    GrafixInput& Input() { return input_; }
    const GrafixInput& Input() const { return input_; }
    // The pointer in client coordinates (virtual in virtual mode) and the
    // buttons now down; Qt reports logical buttons, swapped ones honoured.
    void ReadMouse(QPoint& pt, Qt::MouseButtons& b);
    // Until no button is down; then every pending button-down is dropped.
    void WaitOnMouse();
    // With checkDbl, waits up to the double-click time for a double click of
    // the button; otherwise (or without one) held or released.
    MouseClick CheckClick(Qt::MouseButton button, bool checkDbl);
    // Takes one pending key-down out (whatever its key): was it `key`?
    bool KeyIsPressed(int key);
    void SetDoubleClickTime(int ms) { dblClickMs_ = ms; }
    int DoubleClickTime() const;
    void MoveCursor(int x, int y);
    // Cursor values: 0 default, the negative stock shapes (-2 arrow, -3
    // cross, -4 I-beam, -6/-8 diagonal, -7/-9 straight sizing, -11 wait,
    // -12 drag, -21 hand, -22 size all) and the program's own (101 arrow).
    void SetCursor(int16_t c);
    int16_t Cursor() const { return cs_; }
    void ResetCursor();

    // --- pens and brushes ---
    // The model's colours and fonts are taken in the painter's own kinds too.
    void PenColor(Rgba c) override;
    void BackColor(Rgba c) override;
    void PenBackColor(Rgba pen, Rgba back) override;
    void PenColor(QColor c);
    void BackColor(QColor c);
    void PenBackColor(QColor pen, QColor back);
    void PenWidth(int w) override;
    void SetPenStyle(PenStyle s) override;
    void SetBrushStyle(BrushStyle s) override;
    void SetPenMode(int mode) override;
    int GetPenMode() const override { return penMode_; }
    int PenSize() const;
    QPen Pen() const;
    void SetPen(const QPen& p);

    // --- lines and shapes ---
    void MoveTo(int x, int y) override;
    void MoveToP(QPoint p) { MoveTo(p.x(), p.y()); }
    void LineTo(int x, int y) override;
    void LineToP(QPoint p) { LineTo(p.x(), p.y()); }
    void LineSeg(QPoint a, QPoint b) override;
    void DrawRect(const Rect& r) override;
    void FrameRect(const Rect& r) override;
    void DrawRoundRect(const Rect& r, int x);
    void DrawRotatedRect(const Rect& r, double angle);
    void DrawRotRoundRect(const Rect& r, double angle, int x) override;
    void DrawEllipse(const Rect& r, double angle) override;
    void CentralRotatedEllipse(const Rect& r, double angle);
    void DrawPolyLine(std::span<const QPoint> pts) override;
    void DrawPolygon(std::span<const QPoint> pts) override;
    void DrawPolygonScale(std::span<const QPoint> pts, int scale) override;
    void FramePoly(std::span<const QPoint> pts, bool close);
    void DrawArc(std::span<const QPoint, 4> pts) override;
    void DrawPie(std::span<const QPoint, 4> pts) override;
    void DrawBezier(std::span<const QPoint> pts) override;
    void DrawNodeConn(QPoint p1, QPoint p2) override;
    void DrawArrow(std::span<const QPoint, 2> p, std::span<const uint8_t, 2> styles,
                   std::span<const int, 2> sizes) override;
    void PaintCircle(int x, int y, int radiusX);
    void PaintNodeDot(QPoint p, int size) override;
    void SetPixel(int x, int y) override;
    void SetPixColor(int x, int y, Rgba c, bool aSetPixel) override;
    void SetPixColor(int x, int y, QColor c, bool aSetPixel);
    void PaintRect(const Rect& r);
    void EraseRect(const Rect& r, bool setLcl);
    bool DrawPicture(QPoint pt, int w, const Picture& picture, bool transparentKey) override;
    void DrawPicture(QPoint pt, int w, const QImage& picture);
    // Gradient style 0 plain, 1 horizontal, 2 vertical from the brush colour
    // to brushCol2; blended with opacity 255 - transparency, then outlined.
    void DrawRectEx(const Rect& r, int gradientStyle, Rgba brushCol2, int transparency) override;
    void DrawEllipseEx(const Rect& r, int gradientStyle, Rgba brushCol2, int transparency) override;
    void DrawRectEx(const Rect& r, int gradientStyle, QColor brushCol2, int transparency);
    void DrawEllipseEx(const Rect& r, int gradientStyle, QColor brushCol2, int transparency);

    // --- pictures ---
    // A new image turned by angle degrees (nearest neighbour); corners take
    // the source's bottom-left pixel.
    static QImage RotateBitmap(int angle, const QImage& bitmap);
    // Bitmaps and PNG pictures are turned in their own form; other kinds and
    // a missing picture stay as they are.
    static void RotatePicture(Picture* picture, int angle);

    // --- text ---
    void SetFont(const FontSpec& f) override;
    FontSpec Font() const override;
    void SetFont(const QFont& f);
    QFont QtFont() const;
    int FontSize() const;
    void SetFontSize(int size);
    QString FontName() const;
    void SetFontName(const QString& name);
    // A set of the fs* flags.
    int FontStyle() const;
    void SetFontStyle(int style);
    void TextAlign(HAlign h, VAlign v) override;
    int ScaleFont(int percent);
    void DrawString(const QString& txt);
    void DrawText(int x, int y, const QString& txt) override;
    void DrawRotatedText(QPoint p, const QString& txt, int angle) override;
    void XORText(QPoint p, const QString& txt, int angle) override;
    QSize TextSize(const QString& txt, int fs) override;
    Rect TextRect(QPoint p, const QString& txt, int fs) override;

private:
    int mapX(int x) const;
    int mapY(int y) const;
    int unmapX(int x) const;
    int unmapY(int y) const;
    int zoomPercent() const;
    void textAt(QPoint localPt, const QString& txt, int angle);
    void strokeAndMaybeFill(const QPainterPath& path);
    void drawEx(const Rect& r, bool ellipse, int gradientStyle, QColor brushCol2, int transparency);

    QPainter* cp_;
    QPoint clientOrigin_;
    Rect lr_;
    Rect vr_;
    int vdx_ = 0, ldx_ = 0, vdy_ = 0, ldy_ = 0;
    bool vm_ = true;
    QPoint penPos_;
    int penMode_ = pmCopy;
    HAlign hAlign_ = HAlign::Left;
    VAlign vAlign_ = VAlign::Bottom;
    QColor back_ = Qt::white;
    QSize screen_{1024, 768};
    GrafixInput input_;
    int dblClickMs_ = -1;
    int16_t cs_ = 0;
    bool overrideCursor_ = false;
    PictureImageCache pictures_;
};

} // namespace rz
