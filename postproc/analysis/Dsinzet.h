// Filter network synthesis: from a branch list, a network of parallel series
// R-L-C branches tuned to the series resonances, with its parallel
// resonances where the list puts them and the list's reactance at the base
// frequency. Writes the branch table (filterNN.out), the impedance plots and
// the engine cards (filterNN.pch).
#pragma once

#include "postproc/analysis/FilterBranchList.h"
#include "postproc/analysis/FilterCards.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <string>
#include <string_view>
#include <vector>

namespace pp {

class Console;

// What a design hands on to its plots and cards.
struct FilterContext {
    PlotSwitches set;
    std::string* XAXTIT = nullptr; // the command loop's label texts (the plots overwrite them)
    std::string* YLABEL = nullptr;
    int ILOGX = 1, ILOGY = 1;      // -1 logarithmic
    std::string FILENAME;          // the scan's plot file
    PlotOutput out;
};

enum class DesignStatus { Designed, Closed, Refused };

struct FilterDesign {
    DesignStatus status = DesignStatus::Refused;
    std::string title;                   // 20 characters
    std::vector<FilterBranch> branches;  // ohm, mH, µF once designed
    std::vector<double> x;               // the solved reciprocal inductances
    std::vector<double> XL, BC;          // ohm and µS at FREF
    double FACT = 0;
    int NP = 0;
};

// The branch list is the whole text of filterNN.dat. NFILTER numbers the
// table and cards and is advanced by one when the design succeeds (the plots
// take the advanced number). A refused design gives "Incompatible data with
// filter calculation" and its cause on the screen and leaves no cards.
FilterDesign DSINZET(Console& con, std::string_view branchList, int& NFILTER, const FilterContext& ctx);

} // namespace pp
