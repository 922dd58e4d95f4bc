// The drawings of a statistics table: the histogram (HISTPLO) with its
// gnuplot script (GHISTPLO), and the cumulative distribution on a
// normal-probability axis (PROBPLO).
#pragma once

#include "postproc/commands/session.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <string>

namespace pp {

// Standard deviations above the mean that 2 % of shots exceed.
inline constexpr double kTwoPercent = 2.0537494;

class Console;

using StatisticsTable = StudyTables::StatisticsTable;

// Grouped [0] and ungrouped [1] statistics of one table.
struct TableStatistics {
    std::array<double, 2> mean{}, variance{}, deviation{}, twoPercent{};
};

// What the three drawings of one table share.
struct StatPlot {
    int shots = 0;
    int KPLOT = 0;  // the general plot counter, already advanced
    int kind = 1;   // 1 node voltage, 2 branch voltage, 3 current, 4 power, 5 energy
    std::array<std::string, 4> titles;  // 60 each
    std::string name;                   // 15
    int NSTATI = 0;
    int NSHADS = 0;
};

// x-axis name of the drawings: "Interval", "P.U." or the kind's name.
std::string statAxisName(int NSTATI, int kind);

void HISTPLO(Console& con, const PlotSwitches& set, const StatisticsTable& tab, const StatPlot& plot,
             double mean, double deviation, const PlotOutput& out = {});
void GHISTPLO(Console& con, const StatisticsTable& tab, const StatPlot& plot, int NOGRID);

// Rows at 100 % and 0 % are left out; the rows drawn get their ordinates in
// TABPCT.
void PROBPLO(Console& con, const PlotSwitches& set, StatisticsTable& tab, const StatPlot& plot,
             const TableStatistics& st, const PlotOutput& out = {});

} // namespace pp
