/*
 * Draws the cross-sections read from a line or cable data case. DIBCLP takes the file name, reads
 * the file whole and asks DataCaseScan for one case at a time; a case outside the drawable range
 * is reported and passed over, and each overlap warning waits for a keyboard line. The axes are
 * computed once per case from its geometry, and the callback given to runDevicePass then sets the
 * colours and draws the axis system, the shapes and the grid.
 */
#include "postproc/studies/Dibclp.h"

#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/CurveTables.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/studies/Param.h"
#include "common/BoundedRead.h"
#include "common/MathConstants.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace pp {

namespace {

using rz::math::kPi;
constexpr double kRing = 0.02;  // ring circles lie 2% of the layer's thickness apart
// Radii up to this size are not drawn. It is also held against the ring step, which is 2% of a
// layer's thickness, so there it stands for a thickness of 0.00005.
constexpr double kTiny = 1.0e-6;

const FrameLayout kDibclpFrame{.prefix = "dibclp", .shortPrefix = "dibcl", .c1 = 0, .page = PageSetup::Page,
                               .pageWidth = 3000, .pageHeight = 3000, .reversedRasterRows = true};

// The first point sets both ends; without the flag the range would always take in 0. With no
// points all four limits stay 0.
struct Extremes {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any = false;
    void add(double x, double y)
    {
        if (!any) {
            xmin = xmax = x;
            ymin = ymax = y;
            any = true;
            return;
        }
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
};

double step(double& lo, double& hi)
{
    int ticks = 0;
    return ESCALA(lo, hi, ticks);
}

// Rounds a range out to whole steps; one that is still empty (every circle of
// radius 0 at 0) gets a step either side, so that the axis has a length.
void roundOut(double& lo, double& hi, double s)
{
    lo = ROUNDD(lo, s);
    hi = ROUNDE(hi, s);
    if (lo == hi) {
        lo -= s;
        hi += s;
    }
}

// Equal axis lengths, four steps on each, centred on xc (and on yc for the
// axes whose y range is centred too).
void square(CrossSectionAxes& a, double xc, const double* yc = nullptr)
{
    // The shorter axis grows from its low end to the length of the longer one. X 0 to 40 and Y 0
    // to 20 become 0 to 40 both, with steps of 10. Without yc the Y axis keeps its low end, so a
    // ground line at 0 stays in place.
    const double dx = a.XHI - a.XLO, dy = a.YHI - a.YLO;
    if (dx > dy)
        a.YHI = a.YLO + dx;
    if (dx < dy)
        a.XHI = a.XLO + dy;
    a.XSTEP = (a.XHI - a.XLO) / 4;
    a.YSTEP = (a.YHI - a.YLO) / 4;
    if (yc) {
        a.YLO = *yc - 2 * a.YSTEP;
        a.YHI = *yc + 2 * a.YSTEP;
    }
    a.XLO = xc - 2 * a.XSTEP;
    a.XHI = xc + 2 * a.XSTEP;
}

// The X range comes from the sub-conductors, and the Y range runs from 0 to the highest of them.
// The limits are rounded out to whole steps before the shorter axis is stretched, and square()
// then recentres X.
CrossSectionAxes lineAxes(const CrossSection& c)
{
    Extremes e;
    for (const Conductor& k : c.conductors)
        for (const Point& p : k.subs)
            e.add(p.x, p.y);
    CrossSectionAxes a;
    double xmin = e.xmin, xmax = e.xmax, ymax = e.ymax;
    if (xmin == xmax) {
        xmin -= 1;
        xmax += 1;
    }
    a.XSTEP = step(xmin, xmax);
    a.XLO = ROUNDD(xmin, a.XSTEP);
    a.XHI = ROUNDE(xmax, a.XSTEP);
    double zero = 0;
    a.YSTEP = step(zero, ymax);
    a.YLO = 0;
    a.YHI = ROUNDE(ymax, a.YSTEP);
    // A top conductor exactly on the upper limit gets one more step of room above it.
    if (a.YHI == ymax)
        a.YHI += a.YSTEP;
    const double xc = (xmin + xmax) / 2;
    const double dx = a.XHI - a.XLO, dy = a.YHI;
    if (dx > dy)
        a.YHI = dx;
    if (dx < dy) {
        a.XLO = xc - a.YHI / 2;
        a.XHI = xc + a.YHI / 2;
    }
    // The marker radius follows the width before the axes were made equal: 250 wide gives 0.25,
    // and up to 100 it is 0.1, so the two rules meet at 100.
    a.RMARK = dx > 100 ? 0.001 * dx : 0.1;
    square(a, xc);
    return a;
}

CrossSectionAxes cableFormAxes(const CrossSection& c)
{
    Extremes e;
    for (const Conductor& k : c.conductors)
        e.add(k.horiz, k.vtower);
    // hx is half the width, hy the full height, and 1 replaces a zero. Conductors at heights 10
    // and 14 give hy = 4 and a Y range of 8 to 16, whose low end then goes to 0 because they lie
    // above ground.
    const double hx = std::fabs(e.xmax - e.xmin) / 2 == 0 ? 1 : std::fabs(e.xmax - e.xmin) / 2;
    const double hy = std::fabs(e.ymax - e.ymin) == 0 ? 1 : std::fabs(e.ymax - e.ymin);
    const double xc = (e.xmax + e.xmin) / 2, yc = (e.ymax + e.ymin) / 2;
    CrossSectionAxes a;
    a.XLO = xc - hx, a.XHI = xc + hx, a.YLO = yc - hy, a.YHI = yc + hy;
    if (e.ymin > 0)
        a.YLO = 0;
    if (a.YLO > a.YHI)
        std::swap(a.YLO, a.YHI);
    a.YSTEP = step(a.YLO, a.YHI);
    a.YLO = ROUNDD(a.YLO, a.YSTEP);
    a.YHI = ROUNDE(a.YHI, a.YSTEP);
    if (a.XLO == a.XHI) {
        a.XLO -= 1;
        a.XHI += 1;
    }
    a.XSTEP = step(a.XLO, a.XHI);
    a.XLO = ROUNDD(a.XLO, a.XSTEP);
    a.XHI = ROUNDE(a.XHI, a.XSTEP);
    a.RMARK = a.XHI - a.XLO > 100 ? 0.001 * (a.XHI - a.XLO) : 0.1;
    square(a, xc);
    return a;
}

CrossSectionAxes singleCoreAxes(const CrossSection& c)
{
    double rall = 0;
    Extremes e;
    for (const Cable& k : c.cables) {
        rall = std::max(rall, *std::max_element(k.R.begin(), k.R.end()));
        e.add(k.x, k.y);
    }
    const double xc = (e.xmax + e.xmin) / 2, yc = (e.ymax + e.ymin) / 2;
    CrossSectionAxes a;
    // The largest radius among the cables is added on each side, so that the outline of a cable at
    // the edge fits in the axes.
    a.XLO = e.xmin - rall, a.XHI = e.xmax + rall, a.YLO = e.ymin - rall, a.YHI = e.ymax + rall;
    a.YSTEP = step(a.YLO, a.YHI);
    a.XSTEP = step(a.XLO, a.XHI);
    roundOut(a.YLO, a.YHI, a.YSTEP);
    roundOut(a.XLO, a.XHI, a.XSTEP);
    square(a, xc, &yc);
    return a;
}

CrossSectionAxes pipeAxes(const CrossSection& c)
{
    const double rp = std::max(0.0, *std::max_element(c.pipe.begin(), c.pipe.end()));
    CrossSectionAxes a;
    a.XLO = c.H - rp, a.XHI = c.H + rp;
    a.YLO = c.Y0 - rp, a.YHI = c.Y0 + rp;
    a.XSTEP = step(a.XLO, a.XHI);
    roundOut(a.XLO, a.XHI, a.XSTEP);
    // Both ranges are 2 rp long, so the X step serves for Y as well.
    a.YSTEP = a.XSTEP;
    roundOut(a.YLO, a.YHI, a.YSTEP);
    return a;
}

void circle(plotkit::PlotKit& kit, double x, double y, double r)
{
    if (r > kTiny)
        kit.rlcirc(x, y, r);
}

void axisSystem(FramePass& pass, const CrossSection& c, const CrossSectionAxes& a)
{
    plotkit::PlotKit& kit = pass.kit;
    const bool line = c.kind == CaseKind::LineConstants;
    if (line)
        kit.setclr(1);
    else if (c.kind == CaseKind::CableForm)
        kit.setclr(pass.foreground());
    kit.hname(pass.height(60));
    // Only a line-constants case without the metric mark is in feet; the cable kinds do not use
    // the mark.
    const bool feet = line && !c.metres;
    kit.name(feet ? "X (ft.)" : "X (m)", "X");
    kit.name(feet ? "Y (ft.)" : "Y (m)", "Y");
    kit.height(pass.height(40));
    if (c.kind != CaseKind::SingleCore)
        kit.circsp(1);
    kit.axspos(450, 2760);
    // Both axes are 2400 long on a page of 3000 by 3000, so equal data ranges get the same scale.
    kit.axslen(2400, 2400);
    if (c.kind == CaseKind::CableForm) {
        kit.ticks(10, "X");
        kit.ticks(10, "Y");
    } else if (!line) {
        kit.ticks(1, "X");
        kit.ticks(1, "Y");
    }
    if (line)
        kit.setclr(1);
    if (c.kind == CaseKind::CableForm || c.kind == CaseKind::SingleCore)
        kit.setvlt("SMALL");
    const double ylo = line ? 0.0 : a.YLO;
    int dx = 0, dy = 0;
    DIGIX(a.XLO, a.XSTEP, dx);
    DIGIX(ylo, a.YSTEP, dy);
    kit.labdig(dx, "X");
    kit.labdig(dy, "Y");
    kit.graf(a.XLO, a.XHI, a.XLO, a.XSTEP, ylo, a.YHI, ylo, a.YSTEP);
}

void drawLine(plotkit::PlotKit& kit, const CrossSection& c, double rmark)
{
    for (const Conductor& k : c.conductors) {
        kit.setclr(k.phase == 0 ? 3 : 2);
        // The markers share the size rmark, which is not the conductor's own. The sag line is
        // drawn once for the whole bundle, at its centre.
        for (const Point& p : k.subs)
            circle(kit, p.x, p.y, rmark);
        if (k.vtower != k.vmid)
            kit.rline(k.horiz, k.vtower, k.horiz, k.vmid);
    }
    kit.setclr(1);
}

// The sub-conductors of a bundle in the cable form, with their sag lines.
void drawBundle(plotkit::PlotKit& kit, const Conductor& k, int b, double d, double rmark)
{
    const double stepDeg = static_cast<double>(360.0f / static_cast<float>(b));
    // Angle of the first sub-conductor, chosen by their count. For b = 4 the corners lie at 45,
    // 135, 225 and 315 degrees, a square with level sides; counts not listed start at 0.
    const double start = b == 3 ? 30.0 : b == 4 ? 45.0 : b == 5 ? -18.0 : b == 7 ? 12.857 : 0.0;
    const double rb = d * 0.5 * std::sin(kPi / b) * 10;
    for (int i = 1; i <= b; ++i) {
        const double a = (start + (i - 1) * stepDeg) * kPi / 180.0;
        const double x = k.horiz + rb * std::cos(a), y = k.vtower + rb * std::sin(a);
        circle(kit, x, y, rmark);
        // Here each sub-conductor has its own sag line, with the same offset from the bundle's
        // centre at both ends.
        if (k.vtower != k.vmid)
            kit.rline(x, y, x, k.vmid + rb * std::sin(a));
    }
}

void drawCableForm(plotkit::PlotKit& kit, const CrossSection& c, double rmark)
{
    const std::size_t T = c.conductors.size();
    // Several groups draw all their conductors as phase conductors; no
    // ground wire lies past the conductors the case placed.
    const std::size_t phases = c.groups == 1 ? std::min<std::size_t>(T, static_cast<std::size_t>(std::max(0, c.N1))) : T;
    // One group with N1 = 3, N2 = 2 and five positions draws indices 0 to 2 as phases and 3 to 4
    // as ground wires. With several groups phases equals T and nothing is left for grounds.
    const std::size_t grounds = std::min<std::size_t>(T - phases, static_cast<std::size_t>(std::max(0, c.N2)));
    kit.setclr(2);
    for (std::size_t i = 0; i < phases; ++i) {
        const Conductor& k = c.conductors[i];
        if (c.B1 == 0 || c.B1 == 1)
            circle(kit, k.horiz, k.vtower, rmark);
        else if (c.B1 > 1)
            drawBundle(kit, k, c.B1, c.D1, rmark);
    }
    if (c.N2 != 0) {
        kit.setclr(3);
        for (std::size_t i = phases; i < phases + grounds; ++i) {
            const Conductor& k = c.conductors[i];
            if (c.B2 == 0 || c.B2 == 1) {
                circle(kit, k.horiz, k.vtower, rmark);
                if (k.vtower != k.vmid)
                    kit.rline(k.horiz, k.vtower, k.horiz, k.vmid);
            }
            if (c.B2 >= 1)
                drawBundle(kit, k, c.B2, c.D2, rmark);
        }
    }
    kit.setclr(1);
}

// Circles of one layer: ten for a single-core cable; in a pipe, as many as
// fit at the step (49 or 50), from `first`. A layer of no thickness in a
// pipe is one circle.
void ring(plotkit::PlotKit& kit, double x, double y, double inner, double outer, bool pipe, int first)
{
    const double dr = (outer - inner) * kRing;
    // Ten circles cover the inner 18% of the layer: radii 0.01 and 0.02 give circles from 0.01 to
    // 0.0118.
    if (!pipe) {
        for (int i = 0; i < 10; ++i)
            circle(kit, x, y, inner + i * dr);
        return;
    }
    if (dr == 0) {
        circle(kit, x, y, inner);
        return;
    }
    const double q = (outer - inner) / dr;
    // q is 50 but for rounding, which can leave it just below; the clamp bounds the loop, and a q
    // that is not finite draws nothing. With first = 1 the circles start one step outside the
    // inner radius.
    const int n = std::isfinite(q) ? static_cast<int>(std::clamp(std::trunc(q), 0.0, 50.0)) : 0;
    for (int i = first; i < n + first; ++i)
        circle(kit, x, y, inner + i * dr);
}

void drawCables(FramePass& pass, const CrossSection& c, const std::array<int, 20>& colours)
{
    plotkit::PlotKit& kit = pass.kit;
    const bool pipe = c.kind == CaseKind::PipeType;
    for (const Cable& k : c.cables) {
        // R holds inner and outer radii in pairs, and index 6 alone is the outermost circle. In
        // the second and third pair an outer radius up to kTiny means that the layer is absent.
        const auto& R = k.R;
        const double dr = (R[1] - R[0]) * kRing;
        if (!pipe) {
            kit.setclr(colours[0]);
            // A core with almost no thickness is drawn as its outer circle; in a pipe such a core
            // is left out.
            if (dr < kTiny)
                circle(kit, k.x, k.y, R[1]);
            else
                ring(kit, k.x, k.y, R[0], R[1], false, 0);
        } else if (dr > kTiny) {
            kit.setclr(colours[0]);
            ring(kit, k.x, k.y, R[0], R[1], true, 1);
        }
        if (R[3] > kTiny) {
            kit.setclr(colours[1]);
            ring(kit, k.x, k.y, R[2], R[3], pipe, 0);
        }
        if (R[5] > kTiny) {
            kit.setclr(colours[2]);
            ring(kit, k.x, k.y, R[4], R[5], pipe, 0);
        }
        kit.setclr(colours[3]);
        circle(kit, k.x, k.y, R[6]);
    }
    if (!pipe) {
        kit.setclr(1);
        return;
    }
    const auto& P = c.pipe;
    kit.setclr(colours[4]);
    if (P[1] > P[0])
        ring(kit, c.H, c.Y0, P[0], P[1], true, 0);
    else
        circle(kit, c.H, c.Y0, P[0]);
    if (P[2] > kTiny) {
        kit.setclr(pass.foreground());
        circle(kit, c.H, c.Y0, P[2]);
    }
    kit.setclr(pass.foreground());
}

// Positions and radii far beyond any real system would overflow the axis
// arithmetic and put non-numbers into the plot files.
bool drawable(const CrossSection& c)
{
    // The bound leaves room for squares: a difference of 2e100 squared is 4e200, well below the
    // double limit near 1.8e308. One test serves all kinds, as the fields a case does not use are
    // 0 and pass.
    auto ok = [](double v) { return std::isfinite(v) && std::fabs(v) <= 1.0e100; };
    bool good = ok(c.H) && ok(c.Y0) && ok(c.D1) && ok(c.D2);
    for (double r : c.pipe)
        good = good && ok(r);
    for (const Cable& k : c.cables) {
        good = good && ok(k.x) && ok(k.y);
        for (double r : k.R)
            good = good && ok(r);
    }
    for (const Conductor& k : c.conductors) {
        good = good && ok(k.horiz) && ok(k.vtower) && ok(k.vmid);
        for (const Point& p : k.subs)
            good = good && ok(p.x) && ok(p.y);
    }
    return good;
}


} // namespace

CrossSectionAxes crossSectionAxes(const CrossSection& c)
{
    switch (c.kind) {
    case CaseKind::LineConstants: return lineAxes(c);
    case CaseKind::CableForm: return cableFormAxes(c);
    case CaseKind::SingleCore: return singleCoreAxes(c);
    case CaseKind::PipeType: return pipeAxes(c);
    }
    return {};
}

void drawCrossSection(FramePass& pass, const CrossSection& c, const CrossSectionAxes& ax, Session& s)
{
    // Rows 5 to 7 draw reversed and take the colours meant for that mode.
    const bool normal = !reversedRasterRow(pass.device);
    // The whole table in the session is filled before the drawing, since drawCables() takes its
    // colours from the row of the current device, counted from 1.
    for (int row = 1; row <= 12; ++row)
        for (int k = 1; k <= 20; ++k)
            s.drawing.COLTAB[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)] =
                curveColour(row, k, normal);
    axisSystem(pass, c, ax);
    switch (c.kind) {
    case CaseKind::LineConstants: drawLine(pass.kit, c, ax.RMARK); break;
    case CaseKind::CableForm: drawCableForm(pass.kit, c, ax.RMARK); break;
    case CaseKind::SingleCore:
    case CaseKind::PipeType:
        drawCables(pass, c, s.drawing.COLTAB[static_cast<std::size_t>(pass.device - 1)]);
        break;
    }
    if (pass.set.NOGRID == 0) {
        pass.kit.dot();
        pass.kit.grid(1, 1);
    }
}

void DIBCLP(Session& s, Console& con, int& counter, const PlotOutput& out)
{
    const int nolog = s.hdr().NOLOG;
    const std::optional<std::string> name = studyFileName(s.run.TYPED, con, s.run.KFILE, "dat");
    if (!name)
        return;
    const std::string shown = rtrimmed(*name);
    const std::filesystem::path path = con.resolve(*name);
    std::error_code ec;
    // The form with an error code does not throw: a path that cannot be examined is treated as a
    // missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        con.print("FILE " + shown + " DOESN'T EXIST\n");
        return;
    }
    // The size is looked at before a byte is read: a file larger than any
    // data case is refused, not held.
    std::string text;
    try {
        text = common::ReadBoundedFile(path, common::kMaxListingFileBytes, "data case");
    } catch (const common::InputTooLarge& e) {
        con.message(std::string(e.what()) + "\n", nolog);
        return;
    } catch (const common::FileReadError&) {
        con.message("FILE " + shown + " cannot be read\n", nolog);
        return;
    }
    DataCaseScan scan(dataCaseCards(text));
    const PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, nolog);
    const FrameTexts texts;
    std::vector<std::string> notes;
    // Clears the notes after printing, so none is given twice. It runs after each case found, and
    // once more after the loop for notes from the call that found no further case.
    auto report = [&] {
        for (const std::string& n : notes)
            con.message(shown + ", " + n + "\n", nolog);
        notes.clear();
    };
    while (const std::optional<CrossSection> c = scan.next(notes)) {
        report();
        if (!drawable(*c)) {
            con.message(shown + ", the case that starts at line " + std::to_string(c->firstLine) +
                            " lies beyond any drawable range; it is not drawn\n",
                        nolog);
            continue;
        }
        for (const std::string& w : overlapWarnings(*c)) {
            con.message(w + "\n", nolog);
            con.keyboardLine();
        }
        // Computed outside the callback, so each device pass draws with the same axes.
        const CrossSectionAxes ax = crossSectionAxes(*c);
        // Raised only for a case that goes on to be drawn, so a rejected one leaves no gap in the
        // numbers.
        ++counter;
        runDevicePass(con, set, kDibclpFrame, counter, texts,
                      [&](FramePass& pass) { drawCrossSection(pass, *c, ax, s); }, out);
    }
    report();
}

void wireCrossSections(StudyRoutines& study)
{
    // The counter lives as long as the closure that shares it, so page numbers start at 1 and run
    // on from one command to the next.
    auto counter = std::make_shared<int>(0);
    study.DIBCLP = [counter](Session& s, Console& con) { DIBCLP(s, con, *counter); };
}

} // namespace pp
