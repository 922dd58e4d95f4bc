#pragma once
// Curve computations shared by the arrester and magnetising-branch models:
// the piecewise power-law fit of an arrester characteristic and the peak
// flux-current curve of an RMS excitation curve. Plain functions, no state.
#include <functional>
#include <string_view>
#include <vector>

namespace rz::transformers {

struct PointRec {
    double X = 0;
    double Y = 0;
};
using tOpenPoints = std::vector<PointRec>;
using tOpenArray = std::vector<double>;

// Where a routine's error texts go (lines separated by '\n').
using TErrorSink = std::function<void(std::string_view)>;

// Least-squares fit of I = P·(V/Vref)^Q to the N points from index Start;
// the relative error of each point goes into Err at the same index.
void FitPowerLaw(int n, int start, const tOpenArray& v, double vref, const tOpenArray& i, double& p, double& q,
                 tOpenArray& err);

// Splits the N points (V in V, I in A) from index Start into consecutive
// power-law segments I = P[s]·(V/Vref)^Q[s] from the voltage Vseg[s] on, each
// within the relative tolerance Tol; the first segment starts where it
// carries Imin. P, Q and Vseg are sized by the routine. Fewer than two
// points report to `error` and give no segment.
void FitMovSegments(int n, int start, const tOpenArray& v, double vref, const tOpenArray& i, tOpenArray& p,
                    tOpenArray& q, tOpenArray& vseg, int& count, double tol, double imin, const TErrorSink& error);

// Replaces N points (RMS current, RMS voltage) of an excitation curve by the
// (peak current, peak flux linkage) points of the equivalent flux-current
// curve at `freq` Hz. N = 0 does nothing.
void RmsToPeakCurve(int n, tOpenPoints& points, double freq);

} // namespace rz::transformers
