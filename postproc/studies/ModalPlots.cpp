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
    if (rows_.size() < row) {
        std::array<double, kMaxModes> blank;
        blank.fill(std::numeric_limits<double>::quiet_NaN());
        rows_.resize(row, blank);
    }
    rows_[row - 1][static_cast<std::size_t>(mode - 1)] = v;
}

std::vector<std::vector<double>> ModalTable::curves(std::size_t rows, int modes) const
{
    std::vector<std::vector<double>> out(static_cast<std::size_t>(modes),
                                         std::vector<double>(rows, std::numeric_limits<double>::quiet_NaN()));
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

void SessionPlotter::draw(ParameterPlot& plot, bool gnu)
{
    const PlotSwitches set = plotSwitches(s_.set, s_.run.FONTNAME, s_.run.FONTFILE, s_.shared.hdr.NOLOG);
    CPPLOT(con_, set, cp_, plot);
    if (gnu)
        GPPLOT(con_, gp_, plot);
}

} // namespace pp
