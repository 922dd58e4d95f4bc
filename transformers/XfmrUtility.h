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
// curve at `freq` Hz. N = 0 does nothing. Voltages must be positive and
// rising and currents positive (a first point at the origin apart); a curve
// that breaks this, or for which no peak current gives a point its RMS
// value, is reported to `error` and left as it was (false).
bool RmsToPeakCurve(int n, tOpenPoints& points, double freq, const TErrorSink& error = {});

// Three-phase form: N RMS test points (I in A, V in V) become peak currents
// (in I) and peak flux linkages (in V), each current found by bisection on
// one period sampled at `samples` points; `delta` for a delta-connected
// excited winding. False (reported) when a point does not converge within
// 500 trials or the points break the rules of RmsToPeakCurve; V then holds
// the flux linkages when the trials failed, I is unchanged.
bool RmsToPeakCurve3(int n, int samples, std::vector<double>& i, std::vector<double>& v, double freq, bool delta,
                     const TErrorSink& error = {});

// Replaces the leading n x n square of `a` by its inverse (Gauss-Jordan with
// full pivoting). A singular matrix reports "Singular matrix", any other
// failure "Unidentified error occured while inverting the matrix"; `a` is
// then neither the input nor its inverse and the result is false.
bool InvertMatrix(int n, std::vector<std::vector<double>>& a, const TErrorSink& error = {});

// Piecewise-linear value at |x| of the curve (X[k], Y[k]), k = 0..n with n
// the highest index of Y; extended linearly beyond both ends.
double InterpolateLinear(const std::vector<double>& y, const std::vector<double>& x, double at);
// Shape-preserving piecewise-cubic value at |x| of the curve, k = 0..n with
// n the highest index of X; the end values outside [X[0], X[n]].
double InterpolateMonotone(const std::vector<double>& y, const std::vector<double>& x, double at);

// x rounded to three decimals, halves to the even thousandth.
double Round3(double x);

} // namespace rz::transformers
