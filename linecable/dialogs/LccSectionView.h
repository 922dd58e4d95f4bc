#pragma once
// The cross-section of one line/cable section drawn to scale, without
// widgets: the world-to-pixel mapping and its zoom, the extents zoom fit uses,
// the grounding and numbering of cable conductors, and the drawing itself
// onto any QPainter (the view's paint box, a bitmap or an SVG picture). The
// view window (linecable/dialogs/gui/LccViewForm) holds one and forwards its
// size, mouse and zoom commands to it.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QBrush>
#include <QPoint>
#include <QString>

#include <cstdint>

class QPainter;

namespace rz {

class TLCCData;
struct TValue;

// The conductor kinds of a cable system as the view names them.
enum TLccConductorKind : int32_t { lckCore = 1, lckSheath = 2, lckArmour = 3, lckPipe = 4 };

// The number of conductor `kind` (1 core, 2 sheath, 3 armour) of cable
// `cable` (1-based) in the data page's numbering: cores 1 to N in list order,
// then the sheaths, then the armours, each in list order. 0 when the cable
// or that conductor does not exist.
int32_t LccListConductorNumber(const TLCCData& section, int32_t cable, int32_t kind);

class TLccSectionView {
public:
    explicit TLccSectionView(const TLCCData& section);

    // Pixels per length unit; world coordinates of the paint box's top-left
    // corner (world y grows upwards).
    float Scale = 1;
    double Xoff = 0, Yoff = 0;
    // World coordinates of the last mouse position.
    double xr = 0, yr = 0;
    // The extents zoom fit uses.
    double XXmax = -1000000, XXmin = 1000000, YYmax = -1000000, YYmin = 1000000;
    // The paint box's colour, and the face colour of grounded conductors.
    QColor bkColor = QColor(240, 240, 240);
    QColor ButtonFace = QColor(240, 240, 240);
    bool RefLine = false;
    bool Numbering = false;
    // The paint box's size in pixels.
    int32_t Width = 0, Height = 0;
    // The font of the overhead line's phase numbers (and base of the others).
    QFont BaseFont;

    const TLCCData& Section() const { return section_; }

    // Zoom state back to its start and the extents from the section.
    void Reset();
    void ComputeExtents();
    // Whether the reference line is offered: overhead line or single cables.
    bool RefLineAllowed() const;
    // The status bar's captions of the two coordinates: "X [m]", "Y [feet]".
    QString AxisCaption(bool yAxis) const;

    // Fits the extents into the paint box, track bar at pos of max.
    void ZoomFit(int32_t trackPos, int32_t trackMax);
    // The world point under pixel (x, y) into xr, yr.
    void MouseAt(int32_t x, int32_t y);
    // A click at pixel (x, y): the scale doubles (zoomIn) or halves within
    // 2^-12 to 16384 and the view centres on the clicked point, kept in xr, yr.
    void ZoomAt(int32_t x, int32_t y, bool zoomIn);
    // The pixel of a world point, each coordinate clamped to -65536..65536.
    QPoint WorldToPixel(double x, double y) const;
    // A coordinate for the status bar: 4 decimals, right-aligned in 10
    // characters; minus zero reads "0.0000" as zero does.
    static QString CoordinateText(double v);

    // Cable k (1-based), kind a (1 core, 2 sheath, 3 armour, 4 the pipe).
    bool IsGrounded(int32_t k, int32_t a) const;
    QColor ConductorColour(int32_t k, int32_t a) const;
    // The number written with numbering on; 0 for a grounded conductor.
    int32_t ConductorNumber(int32_t k, int32_t a) const;

    // Draws the whole section onto `p`, which stands on a device of the
    // paint box's size.
    void DrawSection(QPainter& p);
    // The copies: a bitmap on white, and an SVG picture, of the paint box's size.
    QImage RenderImage();
    QByteArray RenderSvg();

    // Drawing primitives on the current painter, in world coordinates.
    void MoveToWorld(double x, double y);
    void LineToWorld(double x, double y);
    void TextAtWorld(double x, double y, const QString& text);
    // A circle of radius r (world units), at least minPixels across its radius.
    void CircleAtWorld(double x, double y, double r, double minPixels = 1);

private:
    double Val(const TValue& v) const;
    double UnitDivisor() const;
    bool PipeGroundedByCount() const;
    int32_t UngroundedCableConductors() const;
    void DrawOverhead();
    void DrawCable(int32_t k, double cx, double cy);
    void DrawCableNumbers(int32_t k, double cx, double cy);
    void SetNumberFont();
    void SetNormalState();
    int32_t TextWidth(const QString& text) const;
    int32_t TextHeight(const QString& text) const;

    const TLCCData& section_;
    // The canvas: painter, pen, brush and font as the drawing sets them.
    QPainter* c_ = nullptr;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QColor fontColour_;
    QPoint pos_;
};

} // namespace rz
