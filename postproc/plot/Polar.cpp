/*
 * Turns two columns of the plot arrays into a polar drawing of real against imaginary part. The
 * points of the window are copied into two vectors, rangeOf derives a rounded axis from each, and
 * a lambda holding the page commands goes to runDevicePass, whose result is returned. The lambda
 * refers to the locals of POLAR, so it must not outlive that call.
 */
#include "postproc/plot/Polar.h"

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <vector>

namespace pp {

namespace frames {
// clang-format off
const FrameLayout POLAR{.prefix = "polar", .shortPrefix = "polar", .threeDigits = true, .disalfFactor = double(1.2f),
                      .c1 = 0.7, .c2 = 0.8, .opening = false, .titles = TitleRule::A};
// clang-format on
} // namespace frames

namespace {

struct Range {
    double lo = 0, hi = 0, step = 1;
    int ticks = 1;
};

// The vector must hold at least one value, since both iterators are dereferenced. A constant
// vector is widened first, so 3 and 3 become 2 and 4 and the step is taken from a real span. The
// step has to exist before the ends are rounded, because both roundings use it.
Range rangeOf(const std::vector<double>& v)
{
    const auto [a, b] = std::minmax_element(v.begin(), v.end());
    Range r{*a, *b};
    if (r.lo == r.hi) {
        r.lo -= 1;
        r.hi += 1;
    }
    r.step = ESCALA(r.lo, r.hi, r.ticks);
    r.lo = ROUNDD(r.lo, r.step);
    r.hi = ROUNDE(r.hi, r.step);
    return r;
}

} // namespace

std::string POLAR(Console& con, const PlotSwitches& set, const PlotArrays& plot, const PolarPlot& a,
                  const PlotOutput& out)
{
    const int first = std::max(1, a.first), last = std::min(a.last, plot.rows);
    // Refusing an empty window here is what lets rangeOf and the vectors below rely on one point
    // or more.
    if (plot.cols < 2 || last < first) {
        con.print("The polar plot needs two curves and a point to draw. The polar plot is aborted\n");
        return {};
    }
    std::vector<double> re, im;
    for (int i = first; i <= last; ++i) {
        re.push_back(plot.y(i, 1));
        im.push_back(plot.y(i, 2));
    }
    const Range x = rangeOf(re), y = rangeOf(im);
    const int n = static_cast<int>(re.size());
    const std::string name = rtrim(fixedText(a.name, 15));
    const FrameTexts texts{a.titles, {}, {}};

    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.hsymbl(20);
        kit.marker(15);
        kit.incmrk(1);
        kit.winkey("RETURN");
        kit.chawth(pass.layout.c1);
        if (set.FONTNAME.substr(0, 6) != "DISALF")
            kit.fixspc(pass.layout.c2);
        kit.setvlt("SMALL");
        kit.setclr(pass.foreground());
        if (set.NOFRAME == 0)
            kit.pagera();
        kit.axsscl("LIN", "X");
        kit.axsscl("LIN", "Y");
        kit.nochek();
        FUENTES(kit, set.FONTNAME, set.FONTFILE);

        kit.height(pass.height(40));
        kit.axspos(500, 1900);
        kit.axslen(1500, 1500);
        // One variable serves both axes, so labdig for X has to come before DIGIX is called for Y.
        int digits = -2;
        DIGIX(x.lo, x.step, digits);
        kit.labdig(digits, "X");
        DIGIX(y.lo, y.step, digits);
        kit.labdig(digits, "Y");
        kit.ticks(x.ticks, "X");
        kit.ticks(y.ticks, "Y");
        kit.labels("FLOAT", "XY");
        kit.hname(pass.height(55));
        kit.name("Imaginary", "Y");
        kit.name("Real", "X");
        kit.graf(x.lo, x.hi, x.lo, x.step, y.lo, y.hi, y.lo, y.step);
        kit.dot();
        kit.grdpol(1, 16);
        kit.solid();
        // The colour applies to the curve alone; the foreground is set again before grid and
        // titles.
        if (set.NOCOLOR != 1)
            kit.setclr(2);
        kit.curve(re.data(), im.data(), n);
        if (set.NOCOLOR != 1)
            kit.setclr(pass.foreground());
        if (set.NOGRID == 0) {
            kit.dot();
            kit.dot();
            kit.grdpol(1, 16);
            kit.solid();
            kit.grid(1, 1);
            kit.solid();
        }
        pass.titleBlock();
        kit.height(pass.height(55));
        kit.messag(name, 2200, 600);
    };
    return runDevicePass(con, set, frames::POLAR, a.counter, texts, draw, out);
}

} // namespace pp
