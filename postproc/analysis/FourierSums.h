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

// The sines and cosines of one harmonic over a window of n samples, laid out
// sample by sample: a routine that slides the same window along a curve
// forms its sums as plain dot products.
class PhasorKernel {
public:
    PhasorKernel(int n, int k);
    int size() const { return static_cast<int>(sin_.size()); }
    // Σ y(i)·sin, Σ y(i)·cos and Σ |y(i)| over the n samples from y[0].
    void sums(const double* y, double& sinSum, double& cosSum, double& absSum) const;

private:
    std::vector<double> sin_, cos_;
};

// One third of the phasor of harmonic k of rows p..p+n-1 of column j:
// re = S/(1.5 n), im = C/(1.5 n) with S the sine sum and C minus the cosine
// sum, ready to be added into symmetrical components; both 0 for a period
// whose samples are all zero or a window outside the arrays. The kernel
// must be made for n and k.
void DFOUR2(const PlotArrays& plot, int p, int n, int j, double& re, double& im, const PhasorKernel& kernel);
void DFOUR2(const PlotArrays& plot, int p, int n, int k, int j, double& re, double& im);

} // namespace pp
