#pragma once
// The drawing and hit-testing context of a circuit window, the overview map,
// the icon editors and printing. It keeps three coordinate spaces apart:
// screen ("global"), the control's client pixels ("local") and the zoomed
// world of the circuit ("virtual"). Object code draws and tests in virtual
// coordinates; the context maps them onto the painter.
#include "model/CircuitContext.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSize>

#include <span>
#include <vector>

namespace rz {

enum class MouseClick { ctHold, ctSingle, ctDouble };

class TGrafix : public ObjectCanvas {
public:
    // The painter belongs to the caller; LR and VR both start as
    // (0, 0, lclDX, lclDY), so the zoom is 1 and virtual mode is on.
    TGrafix(QPainter* canvas, int lclDX, int lclDY);

    QPainter* Canvas() const { return cp_; }
    // Screen position of the client area's top-left pixel.
    void SetClientOrigin(QPoint p) { clientOrigin_ = p; }
    // The background colour rubber-band texts are combined with.
    void SetBackground(QColor c) { back_ = c; }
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
    static bool PtOnBezier(QPoint pt, std::span<const QPoint> pts, int size);
    static bool PtInPoly(QPoint pt, std::span<const QPoint> pts);
    static bool RectInPoly(const Rect& tr, std::span<const QPoint> pts);
    static int PtOnPolygon(QPoint pt, std::span<const QPoint> pts, int dx);

    // --- pointer (for drag loops) ---
    // The cursor in client coordinates (virtual in virtual mode) and the
    // buttons now down.
    void ReadMouse(QPoint& pt, Qt::MouseButtons& b) const;
    void MoveCursor(int x, int y) const;

    // --- pens and brushes ---
    void PenColor(QColor c) override;
    void BackColor(QColor c) override;
    void PenBackColor(QColor pen, QColor back);
    void PenWidth(int w) override;
    void SetPenStyle(PenStyle s) override;
    void SetBrushStyle(BrushStyle s) override;
    void SetPenMode(int mode) override;
    int GetPenMode() const override { return penMode_; }

    // --- lines and shapes ---
    void MoveTo(int x, int y) override;
    void MoveToP(QPoint p) { MoveTo(p.x(), p.y()); }
    void LineTo(int x, int y) override;
    void LineToP(QPoint p) { LineTo(p.x(), p.y()); }
    void LineSeg(QPoint a, QPoint b);
    void DrawRect(const Rect& r);
    void FrameRect(const Rect& r);
    void DrawRoundRect(const Rect& r, int x);
    void DrawRotatedRect(const Rect& r, double angle);
    void DrawRotRoundRect(const Rect& r, double angle, int x);
    void DrawEllipse(const Rect& r, double angle) override;
    void CentralRotatedEllipse(const Rect& r, double angle);
    void DrawPolyLine(std::span<const QPoint> pts) override;
    void DrawPolygon(std::span<const QPoint> pts);
    void DrawPolygonScale(std::span<const QPoint> pts, int scale);
    void FramePoly(std::span<const QPoint> pts, bool close);
    void DrawArc(std::span<const QPoint, 4> pts);
    void DrawPie(std::span<const QPoint, 4> pts);
    void DrawBezier(std::span<const QPoint> pts);
    void DrawNodeConn(QPoint p1, QPoint p2);
    void DrawArrow(std::span<const QPoint, 2> p, std::span<const uint8_t, 2> styles, std::span<const int, 2> sizes);
    void PaintCircle(int x, int y, int radiusX);
    void PaintNodeDot(QPoint p, int size) override;
    void SetPixel(int x, int y);
    void SetPixColor(int x, int y, QColor c, bool aSetPixel);
    void PaintRect(const Rect& r);
    void EraseRect(const Rect& r, bool setLcl);
    void DrawPicture(QPoint pt, int w, const QImage& picture);

    // --- text ---
    void SetFont(const QFont& f) override;
    QFont Font() const override;
    void TextAlign(HAlign h, VAlign v) override;
    int ScaleFont(int percent);
    void DrawString(const QString& txt);
    void DrawText(int x, int y, const QString& txt) override;
    void DrawRotatedText(QPoint p, const QString& txt, int angle) override;
    void XORText(QPoint p, const QString& txt, int angle) override;
    QSize TextSize(const QString& txt, int fs);
    Rect TextRect(QPoint p, const QString& txt, int fs) override;

private:
    int mapX(int x) const;
    int mapY(int y) const;
    int unmapX(int x) const;
    int unmapY(int y) const;
    int zoomPercent() const;
    void textAt(QPoint localPt, const QString& txt, int angle);
    void strokeAndMaybeFill(const QPainterPath& path);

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
};

} // namespace rz
