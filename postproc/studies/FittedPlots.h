// The pages of the fitted-model results: two diagrams one above the other
// (SD above AIC against the order, or magnitude above phase of the theory
// and the fit) and the one-diagram step response, drawn on every enabled
// device (AGFP2, AGFP1) and written as gnuplot scripts (GAGFP2, GAGFP1).
// All read the data group AGF; files are agfplo01 .. agfplo99, agfpl100 ...
#pragma once

#include "postproc/commands/session.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <string>

namespace pp {

class Console;

using FittingArrays = StudyTables::FittingArrays;

// What AGFPLOT hands to the writers for one page.
struct FittedPage {
    std::string title, subtitle, blockName;    // 60, 60, 13
    std::string xLabel, yUpper, yLower;        // 20 each
    std::string legend1, legend2;              // 20 each
    int xMode = 1, yUpperMode = 1, yLowerMode = 1; // 1 linear, -1 logarithmic
    int curves = 1;                            // NC, 1 or 2
    bool step = false;                         // the one-diagram step response
};

// Draws the two diagrams; a diagram holding a value of 0 or below gets a
// linear y axis, and its mode in `page` says so afterwards.
std::string AGFP2(Console& con, const PlotSwitches& set, const FittingArrays& agf, FittedPage& page, int counter,
                  const PlotOutput& out = {});
// Draws the step response, its times scaled to a readable unit.
std::string AGFP1(Console& con, const PlotSwitches& set, const FittingArrays& agf, const FittedPage& page,
                  int counter, const PlotOutput& out = {});

void GAGFP2(Console& con, const FittingArrays& agf, const FittedPage& page, int nogrid, int counter);
void GAGFP1(Console& con, const FittingArrays& agf, const FittedPage& page, int nogrid, int counter);

} // namespace pp
