// The sums every single-period Fourier routine forms: the samples of one
// period against the sine and cosine of k·w·i, w = 2π/n, i = 1..n. The
// angles k·w·i repeat with k·i mod n, so one table of n sines and cosines
// serves every harmonic of a period.
#pragma once

#include <span>
#include <vector>

namespace pp {

struct PlotArrays;

class TrigTable {
public:
    explicit TrigTable(int n);
    int size() const { return n_; }
    double sinAt(int j) const { return sin_[static_cast<std::size_t>(j)]; }
    double cosAt(int j) const { return cos_[static_cast<std::size_t>(j)]; }

private:
    int n_;
    std::vector<double> sin_, cos_;
};

// Σ y(i)·sin(k·w·i) and Σ y(i)·cos(k·w·i) over the table's n samples of y
// (y(1) is y[0]); any integer k.
void harmonicSums(std::span<const double> y, int k, const TrigTable& t, double& sinSum, double& cosSum);

// Rows p..p+n-1 of column `col` of YPLOT, as one contiguous period.
std::span<const double> periodOf(const PlotArrays& plot, int p, int n, int col = 1);

// Half the amplitude of harmonic k (the magnitude of the mean for k = 0) of
// rows p..p+n-1 of column 1; 0 for a period whose samples are all zero.
void DFOUR1(const PlotArrays& plot, int p, int n, int k, double& c);

// One third of the phasor of harmonic k of rows p..p+n-1 of column j:
// re = S/(1.5 n), im = C/(1.5 n) with S the sine sum and C minus the cosine
// sum, ready to be added into symmetrical components; both 0 for a period
// whose samples are all zero or a window outside the arrays. `t` must hold n
// angles.
void DFOUR2(const PlotArrays& plot, int p, int n, int k, int j, double& re, double& im, const TrigTable& t);
void DFOUR2(const PlotArrays& plot, int p, int n, int k, int j, double& re, double& im);

} // namespace pp
