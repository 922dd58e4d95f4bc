#pragma once
// What the objects of one circuit reach through the list they belong to: the
// circuit's own Variables, project header, result folder, caption font, view
// options, the user-interface services and the component editors. Objects
// never ask which window is active, so two open projects never mix.
// Also the drawing surface objects paint and hit-test through; the editor's
// drawing context answers it.
#include "services/DrawTypes.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace rz {

class TVariables;
struct TProjectHeader;
class UiServices;
class CompEditors;
class PlotChartHost;
class TLCCModelMaker;
struct Picture;

// Rectangle with the right and bottom edges outside the area (Right = Left +
// width), as every rectangle of the circuit model is.
struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(QPoint p) const { return p.x() >= Left && p.x() < Right && p.y() >= Top && p.y() < Bottom; }
    Rect Normalized() const;
    Rect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    Rect Offset(QPoint d) const { return Offset(d.x(), d.y()); }
    Rect United(const Rect& o) const;
    bool Intersects(const Rect& o) const;
    bool operator==(const Rect&) const = default;
};

// What the circuit window currently shows.
struct ViewOptions {
    bool ShowComponents = true;
    bool ShowLabels = true;
    bool ShowNodeNames = false;
    // Steady-state texts of probes and three-phase lines.
    bool ShowProbes = true;
    bool ShowTexts = true;
    bool ShowShapes = true;
    // Pictures and plots.
    bool ShowPictures = true;
    // The markers of icons: output requests, and statistics entries.
    bool ShowOutput = true;
    bool ShowStatistics = false;
};

class CircuitContext {
public:
    virtual ~CircuitContext() = default;
    virtual TVariables& Variables() = 0;
    virtual TProjectHeader& ProjectHeader() = 0;
    // Ends in a path delimiter.
    virtual QString ResultDir() const = 0;
    virtual UiServices& Ui() = 0;
    // The editors of the component data dialogs, per component kind.
    virtual CompEditors& Editors() = 0;
    virtual FontSpec CaptionFont() const = 0;
    virtual ViewOptions View() const = 0;
    // Objects in the window's selection; a circuit without a window has none.
    virtual int SelectedCount() const { return 0; }
    // Shows the charts of plot objects; a circuit without a window has none.
    virtual PlotChartHost* PlotCharts() { return nullptr; }
    // The lines of the window's run log; null for a circuit without one.
    virtual QStringList* RunLog() { return nullptr; }
    // The version word of the project stream the circuit was read from.
    virtual uint16_t StreamVersion() const { return 0x0705; }
    // Components read into the circuit keep their icons; a circuit read only
    // to be run (a console's) has them read past and dropped, as nothing
    // draws it.
    virtual bool KeepsIcons() const { return true; }
    // Makes the models of line/cable components; null where the program has
    // no model making.
    virtual TLCCModelMaker* LccModelMaker() { return nullptr; }
    // Measures texts for their bounds outside a drawing; null where nothing
    // can (a console's circuit), which then estimates from the font size.
    virtual const TextMeasurer* Measurer() const { return nullptr; }
};

// Pen modes of the drawing code: normal drawing, and the rubber band that a
// second identical drawing removes.
inline constexpr int pmCopy = 4;
inline constexpr int pmNotXor = 15;

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class BrushStyle { Solid, Clear };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Baseline, Bottom };

// Drawing and text measuring in the circuit's (virtual) coordinates.
class ObjectCanvas {
public:
    virtual ~ObjectCanvas() = default;
    virtual void PenColor(Rgba c) = 0;
    virtual void BackColor(Rgba c) = 0;
    virtual void PenWidth(int w) = 0;
    virtual void SetPenStyle(PenStyle s) = 0;
    virtual void SetBrushStyle(BrushStyle s) = 0;
    virtual void SetPenMode(int mode) = 0;
    virtual int GetPenMode() const = 0;
    virtual double ZoomFactor() const = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void DrawPolyLine(std::span<const QPoint> pts) = 0;
    // A filled polygon whose points are given `scale` times too large, so
    // that rotated shapes keep their fractions until they are drawn.
    virtual void DrawPolygonScale(std::span<const QPoint> pts, int scale) = 0;
    // A line with optional heads (style 0 none) of the given sizes at its ends.
    virtual void DrawArrow(std::span<const QPoint, 2> p, std::span<const uint8_t, 2> styles,
                           std::span<const int, 2> sizes) = 0;
    // The colour the circuit is painted on.
    virtual Rgba Background() const = 0;
    virtual void DrawEllipse(const Rect& r, double angle) = 0;
    virtual void PaintNodeDot(QPoint p, int size) = 0;

    virtual void SetFont(const FontSpec& f) = 0;
    virtual FontSpec Font() const = 0;
    virtual void TextAlign(HAlign h, VAlign v) = 0;
    virtual void DrawText(int x, int y, const QString& txt) = 0;
    virtual void DrawRotatedText(QPoint p, const QString& txt, int angle) = 0;
    virtual void XORText(QPoint p, const QString& txt, int angle) = 0;
    // p is the bottom-left corner of the first line; fs the font size in percent.
    virtual Rect TextRect(QPoint p, const QString& txt, int fs) = 0;

    // What icons, decorations and pictures need beyond the strokes above. A
    // surface that only records or measures may leave them doing nothing.
    // SetPixel sets one icon pixel in the pen colour; SetPixColor in `c`.
    virtual void SetPixel(int /*x*/, int /*y*/) {}
    virtual void SetPixColor(int /*x*/, int /*y*/, Rgba /*c*/, bool /*aSetPixel*/) {}
    virtual void PenBackColor(Rgba pen, Rgba back)
    {
        PenColor(pen);
        BackColor(back);
    }
    virtual void LineSeg(QPoint a, QPoint b)
    {
        MoveTo(a.x(), a.y());
        LineTo(b.x(), b.y());
    }
    virtual void DrawRect(const Rect& /*r*/) {}
    virtual void FrameRect(const Rect& /*r*/) {}
    virtual void DrawRotRoundRect(const Rect& /*r*/, double /*angle*/, int /*roundness*/) {}
    virtual void DrawPolygon(std::span<const QPoint> /*pts*/) {}
    virtual void DrawArc(std::span<const QPoint, 4> /*pts*/) {}
    virtual void DrawPie(std::span<const QPoint, 4> /*pts*/) {}
    virtual void DrawBezier(std::span<const QPoint> /*pts*/) {}
    virtual void DrawNodeConn(QPoint p1, QPoint p2) { LineSeg(p1, p2); }
    // Centred on pt, w wide, the height following the picture's aspect; a
    // transparent key leaves out every pixel of the bottom-left pixel's
    // colour. False when the surface cannot decode the picture (nothing is
    // drawn then), and on a surface that does not draw pictures.
    virtual bool DrawPicture(QPoint /*pt*/, int /*w*/, const Picture& /*picture*/, bool /*transparentKey*/) { return false; }
    virtual void DrawRectEx(const Rect& /*r*/, int /*gradientStyle*/, Rgba /*brushCol2*/, int /*transparency*/) {}
    virtual void DrawEllipseEx(const Rect& /*r*/, int /*gradientStyle*/, Rgba /*brushCol2*/, int /*transparency*/) {}
    // Width and height of one line of text at fs percent of the font size.
    virtual QSize TextSize(const QString& txt, int fs)
    {
        const Rect r = TextRect(QPoint(0, 0), txt, fs);
        return {r.Width(), r.Height()};
    }
    // Outline tests of the surface: 0 miss, 1 on the outline, 2 inside.
    virtual int HitRectOutline(QPoint /*pt*/, const Rect& /*r*/, int /*sX*/, int /*sY*/) { return 0; }
    virtual int HitEllipseOutline(QPoint /*pt*/, const Rect& /*r*/, double /*angle*/, int /*size*/) { return 0; }
};

} // namespace rz
