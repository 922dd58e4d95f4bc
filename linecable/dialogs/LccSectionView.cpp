/*
 * Draws the cross section of a line, cable or pipe installation and maps between its world
 * coordinates and pixels. Reset takes the extents from the section, ZoomFit turns them and the
 * window size into Scale, Xoff and Yoff, and the drawing reads only these, so Reset has to run
 * again after the section's positions change. The drawing helpers share the painter, pen, brush,
 * font and current position as members, so the order in which a routine sets them matters.
 * Grounding decides both the colour of a conductor and the number written on it. The image and the
 * SVG output run the same drawing routine.
 */
#include "linecable/dialogs/LccSectionView.h"

#include "linecable/model/LCCData.h"
#include "model/Objects.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace rz {

namespace {

constexpr double kViewPixelLimit = 65536;
constexpr float kViewMinScale = 0.000244140625f; // 2^-12
constexpr float kViewMaxScale = 16384.0f;

// The conductors a cable has: its NumCond within 1 to 3.
int32_t ViewCondCount(const TCable& c)
{
    return std::clamp<int32_t>(c.NumCond, 1, 3);
}

// A pixel coordinate kept within the drawable range; NaN goes to its low end.
int32_t ViewClampPixel(double v)
{
    if (!(v >= -kViewPixelLimit))
        return int32_t(-kViewPixelLimit);
    if (v > kViewPixelLimit)
        return int32_t(kViewPixelLimit);
    return int32_t(std::lround(v));
}

// NaN fails both comparisons and so counts as out of range.
bool ViewInRange(double v)
{
    return v >= -kViewPixelLimit && v <= kViewPixelLimit;
}

// A scale that keeps the mapping finite: positive, and within float's range.
float ViewSafeScale(double s)
{
    // The negated test catches NaN as well as zero and negative values. A scale of 0 would make
    // the divisions by Scale in the mapping infinite.
    if (!(s > 0))
        return std::numeric_limits<float>::min();
    if (s >= double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::max();
    const float f = float(s);
    // A tiny positive double can become 0 when narrowed to float, so the result is tested again.
    return f > 0 ? f : std::numeric_limits<float>::min();
}

} // namespace

// The number in list order: all cores, then all sheaths, then all armours. For three cables with
// 3, 1 and 2 conductors the cores are 1 to 3, the sheaths of cables 1 and 3 are 4 and 5, and the
// armour of cable 1 is 3 + 2 + 1 = 6. A cable or conductor that does not exist gives 0.
int32_t LccListConductorNumber(const TLCCData& section, int32_t cable, int32_t kind)
{
    const TCable* c = section.Cable(cable);
    if (!c || kind < 1 || kind > ViewCondCount(*c))
        return 0;
    const int32_t n = section.CableCount();
    if (kind == lckCore)
        return cable;
    // The two "before" counts include the cable itself, which makes the results start at 1.
    // `sheaths` counts those of all cables, because the armours follow after the last sheath.
    int32_t sheathsBefore = 0, sheaths = 0, armoursBefore = 0;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t count = ViewCondCount(*section.Cable(j));
        if (count > 1) {
            ++sheaths;
            if (j <= cable)
                ++sheathsBefore;
        }
        if (count == 3 && j <= cable)
            ++armoursBefore;
    }
    if (kind == lckSheath)
        return n + sheathsBefore;
    return n + sheaths + armoursBefore;
}

TLccSectionView::TLccSectionView(const TLCCData& section) : section_(section) {}

double TLccSectionView::Val(const TValue& v) const
{
    return v.GetFloat(section_.Vars());
}

// Overhead conductor radii and bundle spacings are divided by this to match the positions:
// centimetres to metres, or inches to feet.
double TLccSectionView::UnitDivisor() const
{
    return section_.MetricUnit ? 100.0 : 12.0;
}

// The extents start inverted, each maximum below its minimum, so the first position taken replaces
// both. With nothing to take they can stay inverted, which ZoomFit allows for with std::abs.
void TLccSectionView::Reset()
{
    Scale = 1;
    Xoff = Yoff = xr = yr = 0;
    XXmax = -1000000;
    XXmin = 1000000;
    YYmax = -1000000;
    YYmin = 1000000;
    ComputeExtents();
}

void TLccSectionView::ComputeExtents()
{
    auto take = [this](double x, double y) {
        XXmax = std::max(XXmax, x);
        XXmin = std::min(XXmin, x);
        YYmax = std::max(YYmax, y);
        YYmin = std::min(YYmin, y);
    };
    switch (section_.LineCablePipe) {
    case 1:
        for (const TLine& l : section_.Lines)
            take(Val(l.Horiz), 2.0 / 3.0 * Val(l.Vmid) + 1.0 / 3.0 * Val(l.Vtow));
        // The towers stand on the ground: the view shows it below them.
        if (!section_.Lines.empty())
            YYmin = std::min(YYmin, 0.0);
        return;
    case 2:
        for (const TCable& c : section_.Cables)
            take(Val(c.PosX), Val(c.PosY));
        break;
    case 3:
        XXmax = XXmin = 0;
        // The pipe counts as a single point at its depth; its radii do not enter the extents.
        // Depth 2 underground ends as -2 to 0.
        YYmax = YYmin = Val(section_.Pipe.Depth);
        break;
    default:
        return; // imported matrices: no extents
    }
    // Cables and pipe: underground the extents reach up to the surface.
    if (section_.InAirGrnd == -1) {
        YYmin = -YYmin;
        YYmax = 0;
    } else {
        YYmin = 0;
    }
}

bool TLccSectionView::RefLineAllowed() const
{
    return section_.LineCablePipe < 3;
}

// Feet apply to overhead lines only; cables and pipes are labelled in metres whatever the unit
// setting is.
QString TLccSectionView::AxisCaption(bool yAxis) const
{
    const bool feet = section_.LineCablePipe == 1 && !section_.MetricUnit;
    const QString unit = feet ? QStringLiteral("[feet]") : QStringLiteral("[m]");
    return (yAxis ? QStringLiteral("Y ") : QStringLiteral("X ")) + unit;
}

void TLccSectionView::ZoomFit(int32_t trackPos, int32_t trackMax)
{
    // The track position shrinks the fitted scale in proportion. Position 0 gives a scale of 0,
    // which ViewSafeScale then replaces by a tiny positive one.
    const double f = trackMax > 0 ? double(trackPos) / double(trackMax) : 1.0;
    // The added 1 avoids a division by zero when all positions coincide. A height of 299 with
    // extents 0 to 29 gives 300 / 30 = 10 pixels per unit. The smaller of the two scales is used,
    // so both directions fit.
    const double sy = f * (Height + 1) / std::abs(YYmax - YYmin + 1);
    const double sx = f * (Width + 1) / std::abs(XXmax - XXmin + 1);
    Scale = ViewSafeScale(std::min(sy, sx));
    Xoff = (XXmax + XXmin) / 2 - (Width / 2) / double(Scale);
    Yoff = (YYmax + YYmin) / 2 + (Height / 2) / double(Scale);
}

// The inverse of WorldToPixel without its rounding and clamping; the result stays in xr and yr.
void TLccSectionView::MouseAt(int32_t x, int32_t y)
{
    xr = x / double(Scale) + Xoff;
    yr = Yoff - y / double(Scale);
}

void TLccSectionView::ZoomAt(int32_t x, int32_t y, bool zoomIn)
{
    // Has to come before Scale changes, since the pixel belongs to the old mapping. The offsets
    // below then put that world point in the middle of the window, also when the scale is already
    // at its limit.
    MouseAt(x, y);
    Scale = zoomIn ? Scale * 2 : Scale / 2;
    Scale = std::clamp(Scale, kViewMinScale, kViewMaxScale);
    Xoff = xr - (Width / 2) / double(Scale);
    Yoff = yr + (Height / 2) / double(Scale);
}

// World y grows upwards and pixel y downwards, hence the reversed difference. Far points are
// clamped and not dropped, so long lines keep an end to draw to.
QPoint TLccSectionView::WorldToPixel(double x, double y) const
{
    return {ViewClampPixel((x - Xoff) * double(Scale)), ViewClampPixel((Yoff - y) * double(Scale))};
}

QString TLccSectionView::CoordinateText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%10.4f", v);
    QString s = QString::fromLatin1(text);
    // A small negative value rounds to minus zero: shown as zero.
    if (s.trimmed() == QStringLiteral("-0.0000"))
        s = QStringLiteral("0.0000").rightJustified(10);
    return s;
}

// ---- grounding and numbering

int32_t TLccSectionView::UngroundedCableConductors() const
{
    int32_t n = 0;
    for (int32_t j = 1; j <= section_.CableCount(); ++j)
        for (int32_t b = 1; b <= ViewCondCount(*section_.Cable(j)); ++b)
            if (!IsGrounded(j, b))
                ++n;
    return n;
}

// The pipe is numbered after all ungrounded cable conductors and is grounded when NumPhases does
// not reach that number. Three cables with core and sheath and NumPhases 3 leave three cores
// ungrounded, and 3 < 4 grounds the pipe; with NumPhases 7 all six are ungrounded and 7 < 7 fails,
// so it is not grounded.
bool TLccSectionView::PipeGroundedByCount() const
{
    return section_.NumPhases < 1 + UngroundedCableConductors();
}

// With cable constants the Grounded flags decide. Without them the list number does: for three
// cables with core and sheath and NumPhases 3, cores 1 to 3 are phases and sheaths 4 to 6 are
// grounded. A cable that does not exist counts as grounded.
bool TLccSectionView::IsGrounded(int32_t k, int32_t a) const
{
    if (a == lckPipe) {
        if (section_.CableConstant)
            return section_.LineCablePipe == 3 && section_.Pipe.Grounded;
        return PipeGroundedByCount();
    }
    const TCable* c = section_.Cable(k);
    if (!c || a < 1 || a > 3)
        return true;
    if (section_.CableConstant)
        return c->Conductor(a)->Grounded;
    return LccListConductorNumber(section_, k, a) > section_.NumPhases;
}

QColor TLccSectionView::ConductorColour(int32_t k, int32_t a) const
{
    return IsGrounded(k, a) ? ButtonFace : QColor(Qt::black);
}

// The number written in the drawing, 0 for a grounded or absent conductor. It differs from the
// list number, because cables with more conductors come first. If cable 1 has only a core and
// cable 2 core and sheath, all ungrounded, cable 2's core is 1, cable 1's core is 2 and the sheath
// is 3.
int32_t TLccSectionView::ConductorNumber(int32_t k, int32_t a) const
{
    if (IsGrounded(k, a))
        return 0;
    if (a == lckPipe)
        return 1 + UngroundedCableConductors();
    // Not null here: IsGrounded reports a missing cable as grounded, so the function has already
    // returned.
    const TCable* c = section_.Cable(k);
    const int32_t own = ViewCondCount(*c);
    if (a > own)
        return 0;
    const bool cc = section_.CableConstant;
    // Cables ahead of this one when the engine's list is sorted by
    // descending conductor count (ties in list order).
    int32_t before = 0;
    for (int32_t j = 1; j <= section_.CableCount(); ++j) {
        if (j == k)
            continue;
        const TCable* o = section_.Cable(j);
        const int32_t n = ViewCondCount(*o);
        // Skips cables that sort after this one, and those that have no conductor of kind a.
        if (!(n > own || (n == own && j < k)) || n < a)
            continue;
        if (cc && o->Conductor(a)->Grounded)
            continue;
        ++before;
    }
    // The conductors of the lower kinds of all cables come first.
    int32_t lower = 0;
    for (int32_t j = 1; j <= section_.CableCount(); ++j) {
        const TCable* o = section_.Cable(j);
        for (int32_t b = 1; b < a && b <= ViewCondCount(*o); ++b)
            if (!cc || !o->Conductor(b)->Grounded)
                ++lower;
    }
    return 1 + before + lower;
}

// ---- drawing primitives

void TLccSectionView::MoveToWorld(double x, double y)
{
    pos_ = WorldToPixel(x, y);
}

void TLccSectionView::LineToWorld(double x, double y)
{
    const QPoint to = WorldToPixel(x, y);
    if (c_) {
        c_->setPen(pen_);
        c_->drawLine(pos_, to);
    }
    // The position moves on even without a painter, so a following segment starts at the right
    // place.
    pos_ = to;
}

void TLccSectionView::TextAtWorld(double x, double y, const QString& text)
{
    // The point is the top left corner of the text. Text outside the drawable range is left out,
    // because a clamped position would show it in the wrong place.
    const double px = (x - Xoff) * double(Scale);
    const double py = (Yoff - y) * double(Scale);
    if (!c_ || !ViewInRange(px) || !ViewInRange(py))
        return;
    const QFontMetrics fm(font_, c_->device());
    c_->setFont(font_);
    c_->setPen(fontColour_);
    // drawText takes the baseline, so the ascent is added to the top edge.
    c_->drawText(QPoint(int32_t(std::lround(px)), int32_t(std::lround(py)) + fm.ascent()), text);
}

void TLccSectionView::CircleAtWorld(double x, double y, double r, double minPixels)
{
    const double px = (x - Xoff) * double(Scale);
    const double py = (Yoff - y) * double(Scale);
    if (!c_ || !ViewInRange(px) || !ViewInRange(py))
        return;
    double h = r * double(Scale);
    // Written as a negation so that a NaN radius also becomes minPixels.
    if (!(h >= minPixels))
        h = minPixels;
    // Keeps the doubled radius below within a 32-bit integer.
    h = std::min(h, 16777216.0);
    const int32_t hw = int32_t(std::lround(h));
    const int32_t cx = int32_t(std::lround(px)), cy = int32_t(std::lround(py));
    c_->setPen(pen_);
    c_->setBrush(brush_);
    c_->drawEllipse(QRect(cx - hw, cy - hw, 2 * hw, 2 * hw));
}

int32_t TLccSectionView::TextWidth(const QString& text) const
{
    // While drawing, the metrics come from the painter's device, so that widths match the text as
    // that device draws it.
    const QFontMetrics fm = c_ ? QFontMetrics(font_, c_->device()) : QFontMetrics(font_);
    return fm.horizontalAdvance(text);
}

int32_t TLccSectionView::TextHeight(const QString&) const
{
    const QFontMetrics fm = c_ ? QFontMetrics(font_, c_->device()) : QFontMetrics(font_);
    return fm.height();
}

// ---- the section

void TLccSectionView::SetNumberFont()
{
    fontColour_ = Qt::red;
    brush_ = QBrush(Qt::NoBrush);
    font_ = BaseFont;
    font_.setBold(true);
    // The height follows the first cable's core: half its radius in pixels.
    double px = 0;
    if (const TCable* first = section_.Cable(1))
        px = std::abs(Val(first->Conductors[0].Rout) * double(Scale) / 2);
    // Below half a pixel the size would round to 0, which is no valid pixel size, so BaseFont's
    // own size stays; the same holds without cables. A core radius of 0.02 at Scale 1000 gives 10
    // pixels.
    if (px >= 0.5 && px == px)
        font_.setPixelSize(int32_t(std::lround(std::min(px, kViewPixelLimit))));
}

void TLccSectionView::SetNormalState()
{
    font_.setBold(false);
    brush_ = QBrush(Qt::black, Qt::SolidPattern);
}

void TLccSectionView::DrawOverhead()
{
    const double d = UnitDivisor();
    // Conductors of centimetres on a view of tens of metres stay visible:
    // never smaller than a dot of a few pixels.
    constexpr double kMinConductorPixels = 3;
    auto conductor = [&](const TLine& l, double x, double y) {
        brush_ = QBrush(Qt::black, Qt::SolidPattern);
        CircleAtWorld(x, y, Val(l.Rout) / d, kMinConductorPixels);
        const double rin = Val(l.Rin);
        // The hole of a hollow conductor is drawn only once its radius reaches a pixel; an Rin of
        // 1 cm needs a Scale of about 100.
        if (rin != 0 && rin / d * double(Scale) >= 1) {
            brush_ = QBrush(Qt::white, Qt::SolidPattern);
            CircleAtWorld(x, y, rin / d);
        }
    };
    for (const TLine& l : section_.Lines) {
        const double x = Val(l.Horiz);
        // The mean height of the sagging conductor: Vmid 10 and Vtow 16 give 12. ComputeExtents
        // uses the same formula, and the two have to agree for the fit to hold the conductors.
        const double y = 2.0 / 3.0 * Val(l.Vmid) + 1.0 / 3.0 * Val(l.Vtow);
        fontColour_ = Qt::red;
        brush_ = QBrush(Qt::NoBrush);
        if (Numbering)
            TextAtWorld(x - 0.04, y - 0.12, QString::number(l.PhNo));
        brush_ = QBrush(Qt::black, Qt::SolidPattern);
        if (l.NB > 1 && section_.AutoBundle) {
            const double step = 2 * std::numbers::pi / l.NB;
            // Separ is the distance between neighbouring subconductors, a chord of the bundle
            // circle, and this is that circle's radius. Four conductors 40 cm apart give 0.4 /
            // sqrt(2), about 0.283 m. NB = 1 would divide by zero, which the test above excludes.
            const double r = Val(l.Separ) / (d * std::sqrt(2 - 2 * std::cos(step)));
            for (int32_t k = 0; k < l.NB; ++k) {
                const double t = (Val(l.Alpha) + 360.0 * k / l.NB) * std::numbers::pi / 180.0;
                conductor(l, x + r * std::cos(t), y + r * std::sin(t));
            }
        } else {
            conductor(l, x, y);
        }
    }
}

// Paints from the outside in, each filled circle covering the middle of the one before and leaving
// a ring. k has to be an existing cable; cx and cy are its centre in world coordinates.
void TLccSectionView::DrawCable(int32_t k, double cx, double cy)
{
    const TCable& c = *section_.Cable(k);
    const int32_t n = ViewCondCount(c);
    const QBrush white(Qt::white, Qt::SolidPattern);
    const QBrush hatch(Qt::black, Qt::DiagCrossPattern);
    // The hatch brush paints only its lines, so a white circle goes first to cover what lies
    // below.
    brush_ = white;
    CircleAtWorld(cx, cy, Val(c.Rout));
    brush_ = hatch;
    CircleAtWorld(cx, cy, Val(c.Rout));
    for (int32_t a = n; a >= 2; --a) {
        const TConductor& t = c.Conductors[size_t(a - 1)];
        brush_ = QBrush(ConductorColour(k, a), Qt::SolidPattern);
        CircleAtWorld(cx, cy, Val(t.Rout));
        brush_ = white;
        CircleAtWorld(cx, cy, Val(t.Rin));
        brush_ = hatch;
        CircleAtWorld(cx, cy, Val(t.Rin));
    }
    brush_ = QBrush(ConductorColour(k, lckCore), Qt::SolidPattern);
    CircleAtWorld(cx, cy, Val(c.Conductors[0].Rout));
    brush_ = white;
    CircleAtWorld(cx, cy, Val(c.Conductors[0].Rin));
}

void TLccSectionView::DrawCableNumbers(int32_t k, double cx, double cy)
{
    const TCable& c = *section_.Cable(k);
    const int32_t n = ViewCondCount(c);
    const double scale = double(Scale);
    for (int32_t a = n; a >= 2; --a) {
        const TConductor& t = c.Conductors[size_t(a - 1)];
        const QString text = QString::number(ConductorNumber(k, a));
        // Text sizes are in pixels and are divided by the scale to become world lengths. The
        // number's right edge lies at the middle of the conductor's wall and its height is centred
        // on the cable.
        TextAtWorld(cx + (Val(t.Rin) + Val(t.Rout)) / 2 - TextWidth(text) / scale,
                    cy + TextHeight(text) / (2 * scale), text);
    }
    const QString core = QString::number(ConductorNumber(k, lckCore));
    TextAtWorld(cx - TextWidth(core) / (2 * scale), cy + TextHeight(core) / (2 * scale), core);
}

void TLccSectionView::DrawSection(QPainter& p)
{
    // The helpers draw through c_, which is valid only during this call and is cleared at the end.
    c_ = &p;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    pen_ = QPen(QColor(Qt::black), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    brush_ = QBrush(Qt::black, Qt::SolidPattern);
    font_ = BaseFont;
    fontColour_ = Qt::black;
    const double scale = double(Scale);

    // The ground line, then the reference line.
    MoveToWorld((XXmin - 4000) / scale, 0);
    LineToWorld((XXmax + 4000) / scale, 0);
    pen_.setWidth(1);
    if (RefLine && RefLineAllowed()) {
        MoveToWorld(0, (YYmin - 4000) / scale);
        LineToWorld(0, (YYmax + 4000) / scale);
    }

    // Used as the sign of the depths: -1 puts positive depths below the ground line at y = 0.
    const double s = section_.InAirGrnd;
    if (section_.LineCablePipe == 1) {
        DrawOverhead();
    } else if (section_.LineCablePipe == 2) {
        // All cables are drawn before any number, so that a neighbouring cable cannot cover one.
        for (int32_t k = 1; k <= section_.CableCount(); ++k)
            DrawCable(k, Val(section_.Cable(k)->PosX), s * Val(section_.Cable(k)->PosY));
        // Has to precede the numbers, because their placement measures text in the current font.
        SetNumberFont();
        if (Numbering)
            for (int32_t k = 1; k <= section_.CableCount(); ++k)
                DrawCableNumbers(k, Val(section_.Cable(k)->PosX), s * Val(section_.Cable(k)->PosY));
        SetNormalState();
    } else if (section_.LineCablePipe == 3) {
        const PipeData& pd = section_.Pipe;
        const double cy = s * Val(pd.Depth);
        const double rp1 = Val(pd.RP1), rp2 = Val(pd.RP2), rp3 = Val(pd.RP3);
        const QBrush hatch(Qt::black, Qt::FDiagPattern);
        brush_ = QBrush(ButtonFace, Qt::SolidPattern);
        CircleAtWorld(0, cy, rp3);
        brush_ = hatch;
        CircleAtWorld(0, cy, rp3);
        // Grounding takes precedence: an infinite pipe shows red only when it is not grounded.
        const QColor wall = IsGrounded(0, lckPipe) ? ButtonFace : pd.Infinite ? QColor(Qt::red) : QColor(Qt::black);
        brush_ = QBrush(wall, Qt::SolidPattern);
        CircleAtWorld(0, cy, rp2);
        brush_ = QBrush(bkColor, Qt::SolidPattern);
        CircleAtWorld(0, cy, rp1);
        brush_ = hatch;
        CircleAtWorld(0, cy, rp1);
        // Cables at a distance and an angle from the pipe centre.
        auto centre = [&](int32_t k) {
            const TCable& c = *section_.Cable(k);
            // Inside a pipe PosX is the angle in degrees and PosY the distance from the centre: 90
            // and 0.1 put the cable 0.1 straight above the centre.
            const double t = Val(c.PosX) * std::numbers::pi / 180.0;
            return std::pair<double, double>(Val(c.PosY) * std::cos(t), cy + Val(c.PosY) * std::sin(t));
        };
        for (int32_t k = 1; k <= section_.CableCount(); ++k) {
            const auto [x, y] = centre(k);
            DrawCable(k, x, y);
        }
        SetNumberFont();
        if (Numbering) {
            const QString text = QString::number(ConductorNumber(0, lckPipe));
            TextAtWorld((rp1 + rp2) / 2 - TextWidth(text) / scale, cy + TextHeight(text) / (2 * scale), text);
        }
        // Draws the outer edge again without filling, so that it shows over cables that reach
        // across it.
        brush_ = QBrush(Qt::NoBrush);
        CircleAtWorld(0, cy, rp3);
        if (Numbering)
            for (int32_t k = 1; k <= section_.CableCount(); ++k) {
                const auto [x, y] = centre(k);
                DrawCableNumbers(k, x, y);
            }
        SetNormalState();
    }
    c_ = nullptr;
}

QImage TLccSectionView::RenderImage()
{
    // At least one pixel each way, since a painter cannot work on an empty image.
    QImage image(std::max(Width, 1), std::max(Height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawSection(p);
    return image;
}

QByteArray TLccSectionView::RenderSvg()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    const QSize size(std::max(Width, 1), std::max(Height, 1));
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("View Model"));
    {
        // The inner block ends the painter before the buffer is read, because the generator
        // completes the SVG document only when painting ends.
        QPainter p(&generator);
        DrawSection(p);
    }
    return buffer.data();
}

} // namespace rz
