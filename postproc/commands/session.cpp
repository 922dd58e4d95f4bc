#include "postproc/commands/session.h"

#include "postproc/plot/CurveTables.h"

namespace pp {

std::array<std::array<int, 20>, 12> DrawingTables::initialColours()
{
    std::array<std::array<int, 20>, 12> t{};
    for (int row = 1; row <= 12; ++row)
        for (int k = 1; k <= 20; ++k)
            t[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)] = curveColour(row, k, true);
    return t;
}

void CurveStore::allocate(int np, int nv)
{
    clear();
    const std::size_t p = np > 0 ? static_cast<std::size_t>(np) : 0;
    const std::size_t v = nv > 0 ? static_cast<std::size_t>(nv) : 0;
    npoint = p;
    std::fill_n(YDATA.freshDoubles(p * v), p * v, 0.0);
    TPOINT.assign(p, 0.0);
    VTYPE.assign(v, 0);
    BUS1.assign(v, std::string());
    BUS2.assign(v, std::string());
}

void CurveStore::clear()
{
    // Release, not just empty: nothing of the previous file may survive.
    YDATA.release();
    Samples().swap(TPOINT);
    std::vector<int>().swap(VTYPE);
    std::vector<int>().swap(LIST4);
    std::vector<int>().swap(LIST8);
    std::vector<int>().swap(LIST9);
    std::vector<std::string>().swap(BUS1);
    std::vector<std::string>().swap(BUS2);
    npoint = 0;
    finiteRows = 0;
}

void PlotArrays::allocate(int nrows, int ncols)
{
    rows = nrows > 0 ? nrows : 0;
    cols = ncols > 0 ? ncols : 0;
    XPLOT.assign(static_cast<std::size_t>(rows), 0.0);
    YPLOT.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
}

void NextPlotState::reset()
{
    IBODE = IPOLAR = IAVER = ISLOPE = II2T = IRMS = IINTEG = IKIZIL = ILOGX = ILOGY = ISEQ = IIMPED =
        ICOMTR = IEXTR = ILEVEL = IAUTO = IADF = -1;
    // NCACHE stays: the frames saved from the earlier file are still on disk,
    // and a reset would let the next SAVE overwrite them and STOP leave them.
    IFREQ = IALL = NCURVE = 0;
    TSCALE = 1.0;
    for (int k = 0; k < MAXCURVE; ++k) {
        FACT[k] = SIGNC[k] = 1.0;
        OFFS[k] = YLIM1[k] = YLIM2[k] = LEVELS[k] = 0.0;
    }
}

} // namespace pp
