// The windows of one fundamental period that slide along the first curve of
// the plot arrays, and the samples each one hands to the Fourier sums.
//
// The sums of one period give a steady curve's harmonics exactly only when
// the window's samples are equally spaced and span exactly one period. When
// the plot's points are evenly spaced with a whole number of them in a period
// the window takes those points as they are; otherwise (a period of 166.7
// steps, a record with an uneven step) the window is sampled again at a whole
// number of equal instants over exactly one period, interpolated from the
// points around each instant.
#pragma once

#include <array>
#include <string>

namespace pp {

struct PlotArrays;

struct PeriodWindow {
    int IZERO = 0;   // first point after the window's start
    int IPERIOD = 0; // last point not after its end
    double t0 = 0;   // the instant it starts at
};

class PeriodWindows {
public:
    // Why the first `nplot` points of the plot arrays cannot carry windows of
    // `period` seconds (times that do not ascend, too few points); empty when
    // they can.
    static std::string problem(const PlotArrays& plot, int nplot, double period);

    // The plot arrays must pass problem() and outlive the windows.
    PeriodWindows(const PlotArrays& plot, int nplot, double period);

    int points() const { return n_; }        // samples a window hands over
    double step() const { return dt_; }      // the mean time step of the points
    bool resampled() const { return resampled_; }
    double period() const { return T_; }

    // Window k (from 1) when the windows start `istep` mean steps apart from
    // the first point not before `from` seconds (from the first point when
    // `from` lies before it); false when it would run past the last point.
    bool window(int k, int istep, PeriodWindow& w, double from = -1e300) const;

    // The one window a one-period analysis takes from `t0` seconds: the
    // points after the last one not later than t0, or, resampled, the
    // period from t0 itself (from the first point when t0 lies before it);
    // false when the period runs past the last point (the window as it
    // would stand is still given).
    bool windowFrom(double t0, PeriodWindow& w) const;

    // The window's `points()` instants and the samples of curves 1..`cols`
    // as curves 1..cols of `period` (sized anew): from the first instant
    // after its start up to and including the one at its end. With
    // `following`, the instant one sample after the end is added when the
    // record reaches it.
    void fill(const PeriodWindow& w, PlotArrays& period, int cols = 1, bool following = false) const;

private:
    // Points on each side of an instant that its value is interpolated from:
    // a fifth-degree polynomial through six points is exact to rounding for
    // the harmonics a period of a hundred or more points can resolve.
    static constexpr int kStencil = 6;
    // The points an instant is read from (0-based, `count` of them from
    // `from`) and the weight of each.
    struct Stencil {
        int from = 0, count = 0;
        std::array<double, kStencil> weight{};
    };
    Stencil stencilAt(double t) const;

    const PlotArrays& plot_;
    int nplot_;
    double T_;
    double dt_ = 0;
    int n_ = 0;
    bool resampled_ = false;
};

} // namespace pp
