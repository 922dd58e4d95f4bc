// The harmonic contents of a frequency-scan plot: the fundamental point, the
// curves in percent of their fundamental with the total harmonic distortion
// in its place, and the table of contents written to the log.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pp {

struct PlotArrays;

// The fundamental among n abscissae: the last at FREQFR or at 1.0, else the
// last at 50, else the last at 60 (exact values, as a scan lists them).
// 1-based; 0 when there is none.
int fundamentalPoint(std::span<const double> x, double FREQFR);

// Columns 1..r over points first..last become percent of their value at
// point f of that window, and that value becomes the THD: the root of the
// sum of squares of all other percent values. Returns the THD of each curve.
// Every fundamental must be non-zero.
std::vector<double> percentAndThd(PlotArrays& p, int first, int last, int r, int f);

// The table of contents in percent, one line per point, as the log shows it.
// `labels` are the curves' legend texts (node names in 1..6 and 8..13).
std::string harmonicTable(const PlotArrays& p, int first, int last, int r, int f,
                          std::span<const std::string> labels, std::span<const double> thd);

} // namespace pp
