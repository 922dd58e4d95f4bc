// Pieces the histogram and the probability plot share: the x axis over the
// table's rows, the page geometry and the legend of the table name.
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/multirun/StatPlots.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plotkit/PlotKit.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace pp::statplot {

inline int itrunc(double v) { return static_cast<int>(std::trunc(v)); }

inline bool intervalAxis(int NSTATI) { return NSTATI == 0 || NSTATI == 10 || NSTATI == -10; }
inline bool perUnitAxis(int NSTATI) { return NSTATI == 1 || NSTATI == 11 || NSTATI == -1 || NSTATI == -11; }

struct XAxis {
    double min = 0, max = 0, step = 1;
    int ticks = 2;
    int digits = 0;
};

// Interval numbers keep their ends and take a step by row count; values are
// rounded outwards to the ESCALA step.
inline XAxis xAxis(int NSTATI, int n, double lo, double hi, bool interval)
{
    XAxis a{lo, hi};
    if (interval) {
        a.step = 2, a.ticks = 2;
        if (n > 20)
            a.step = 5, a.ticks = 5;
        if (n > 100)
            a.step = 25, a.ticks = 5;
        if (n > 400)
            a.step = 100, a.ticks = 10;
        a.digits = 0;
        return a;
    }
    a.step = ESCALA(a.min, a.max, a.ticks);
    a.min = ROUNDD(a.min, a.step);
    a.max = ROUNDE(a.max, a.step);
    DIGIX(a.min, a.step, a.digits);
    if (a.digits == 0 && perUnitAxis(NSTATI))
        a.digits = 1;
    return a;
}

// Page geometry in plot units of the landscape page.
struct Geometry {
    int y0, ylen;
    int top() const { return y0 - ylen; }
};

inline Geometry geometry(double PROP, double yfactor)
{
    const int h = itrunc(2100 * PROP);
    return {itrunc(0.88 * 2100 - (1 - PROP) * 0.5 * 2100), itrunc(yfactor * h)};
}

inline void tableLegend(FramePass& pass, const StatPlot& p, int top)
{
    plotkit::PlotKit& kit = pass.kit;
    kit.height(pass.height(40));
    std::string buf;
    kit.legini(buf, 1, 15);
    kit.leglin(buf, rtrim(fixedText(p.name, 15)), 1);
    kit.legtit(fmtI(std::abs(static_cast<long long>(p.shots)), 6) + " Shots");
    kit.frame(0);
    kit.legpos(2300, top);
    kit.legend(buf, 3);
}

} // namespace pp::statplot
