/*
 * Reads the weight of a frequency off two fixed parallel tables through DSHAPE; IDFOURD squares
 * the result into its TIF and C-message sums.
 */
#include "postproc/analysis/Hartif.h"

#include "postproc/analysis/ShapeSpline.h"

namespace pp {

// The last point closes the table far beyond any harmonic frequency.
const std::array<double, kWeightPoints> kWeightFreq = {
    0,    60,   180,  300,  360,  420,  540,  660,  720,  780,  900,  1000, 1020, 1080, 1140,
    1260, 1380, 1440, 1500, 1620, 1740, 1800, 1860, 1980, 2100, 2160, 2220, 2340, 2460, 2580,
    2820, 2940, 3000, 3180, 3300, 3540, 3660, 3900, 4020, 4260, 4380, 6000, 1e38};
// Entry i belongs to kWeightFreq[i], for example 5000 at 1000 Hz, so both tables must be edited
// together.
const std::array<double, kWeightPoints> kWeightValue = {
    0,    0.5,  30,   225,  400,  650,  1320, 2260, 2760, 3360, 4350, 5000, 5100, 5400,  5630,
    6050, 6370, 6560, 6680, 6970, 7320, 7570, 7820, 8330, 8830, 9080, 9330, 9840, 10340, 10600,
    10210, 9820, 9670, 8740, 8090, 6730, 6130, 4400, 3700, 2750, 2190, 840,  0};

double HARTIF(double f) { return DSHAPE(kWeightFreq, kWeightValue, f); }

} // namespace pp
