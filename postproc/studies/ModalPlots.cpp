/*
 * Stores modal values by frequency row and mode and turns them into plots against frequency. A
 * reader fills a ModalTable with set, may rescale it, takes its curves and passes them through
 * modalPlot to a plotter. SessionPlotter gives the plot to CPPLOT with the session's current
 * switches and then, if asked, to GPPLOT.
 */
#include "postproc/studies/ModalPlots.h"

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plot/PlotSwitches.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace pp {

void ModalTable::set(std::size_t row, int mode, double v)
{
    if (row == 0 || mode < 1 || mode > kMaxModes)
        return;
    // Rows count from 1. A first value at row 3 creates rows 1 to 3, with the blank in their other
    // cells.
    if (rows_.size() < row) {
        std::array<double, kMaxModes> blank;
        blank.fill(blank_);
        rows_.resize(row, blank);
    }
    rows_[row - 1][static_cast<std::size_t>(mode - 1)] = v;
}

double ModalTable::at(std::size_t row, int mode) const
{
    if (row == 0 || row > rows_.size() || mode < 1 || mode > kMaxModes)
        return blank_;
    return rows_[row - 1][static_cast<std::size_t>(mode - 1)];
}

void ModalTable::scale(double f)
{
    // NaN blanks stay NaN, but a finite blank in an existing row is multiplied along with the
    // values.
    for (auto& r : rows_)
        for (double& v : r)
            v *= f;
}

std::vector<std::vector<double>> ModalTable::curves(std::size_t rows, int modes) const
{
    std::vector<std::vector<double>> out(static_cast<std::size_t>(modes),
                                         std::vector<double>(rows, blank_));
    // The mode index is not checked here, so modes has to lie within 0 to kMaxModes. Rows past the
    // end of the table keep the blank, which gives every curve the length asked for.
    for (std::size_t i = 0; i < rows && i < rows_.size(); ++i)
        for (int m = 0; m < modes; ++m)
            out[static_cast<std::size_t>(m)][i] = rows_[i][static_cast<std::size_t>(m)];
    return out;
}

std::string modeName(int m)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "MODE%3d", m);
    return buf;
}

std::vector<std::string> modeNames(int count)
{
    std::vector<std::string> names;
    for (int m = 1; m <= count; ++m)
        names.push_back(modeName(m));
    return names;
}

void nothingToPlot(Console& con, const std::string& listingName, const std::string& what)
{
    con.print(" Nothing to plot in " + listingName + ": " + what + ".\n");
}

void modesLeftOut(Console& con, const std::string& listingName)
{
    // The 20 is written out in the text and has to follow kMaxModes.
    con.print(" Mode numbers outside 1 to 20 in " + listingName + " are left out.\n");
}

ParameterPlot modalPlot(const std::vector<double>& freq, std::vector<std::vector<double>> curves,
                        const std::string& title1, const std::string& title2, const std::string& yName,
                        const std::vector<std::string>& names, int legend)
{
    ParameterPlot p;
    p.freq = freq;
    p.curves = std::move(curves);
    p.title1 = title1;
    p.title2 = title2;
    p.xName = "Frequency (Hz)";
    p.yName = yName;
    p.names = names;
    p.xScale = -1;
    p.yScale = -1;
    p.legendPos = legend;
    return p;
}

void SessionPlotter::draw(ParameterPlot& plot, bool gnu)
{
    const PlotSwitches set = plotSwitches(s_.set, s_.run.FONTNAME, s_.run.FONTFILE, s_.shared.hdr.NOLOG);
    // Both routines get the same plot object, so a y-scale set by CPPLOT reaches GPPLOT and the
    // caller.
    CPPLOT(con_, set, cp_, plot);
    if (gnu)
        GPPLOT(con_, gp_, plot);
}

} // namespace pp
