// A large C-LIKE plot file written once for the benchmarks that read or
// convert it, so every benchmark measures the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace benchsupport {

// Writes a C-LIKE plot file of about targetBytes at path: 99 node-voltage
// variables with the time, 100 reals per record. Aborts when the file cannot
// be written, since the benchmark has nothing to measure then. Returns the
// size of the written file.
std::int64_t writeBigClikePlot(const std::string& path, std::int64_t targetBytes);

// Writes a plot file of about targetBytes at path as the built-in solver
// writes one (the C-LIKE PISA layout): 99 recorded outputs, 4-byte values,
// 100 reals per row with the time. Aborts when the file cannot be written.
// Returns the size of the written file.
std::int64_t writeBigSolverPlot(const std::string& path, std::int64_t targetBytes);

// Keeps the calling process on the first core it may use, so that a
// one-core figure is measured on one core.
void pinToFirstCore();

} // namespace benchsupport
