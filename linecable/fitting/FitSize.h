#pragma once
// How many fitting frequencies a fit of so many poles needs, and the refusal
// of a section whose frequency sweep is too short for the poles its fitting
// data allow. Vector fitting identifies, from two real equations per
// frequency, the residues of every pole, the asymptotic terms and the
// weighting function's own residues; with fewer equations than unknowns its
// least-squares systems have no solution to read.
#include "linecable/fitting/FitServices.h"
#include "linecable/params/SectionData.h"

#include <cstdint>
#include <string>

namespace rz {

// The relocation's 2·Ns equations cover 2·N + 2 unknowns (residues of the
// poles and of σ, the constant term) from one frequency more than poles.
constexpr int64_t FitFrequenciesNeeded(int64_t poles) { return poles + 1; }

// The fitting frequencies of a fitted model (FitSweep of the parameter
// calculation: Decades × Points/Dec + 1 with the decades added below F), or
// 0 when either is negative.
int64_t FitFrequencyCount(const TSectionData& section);

// The most poles a fitted function takes and the most vector-fitting
// iterations per pole count: enough for any line's functions over any band,
// and a fit that ends in a few seconds.
inline constexpr int32_t kMaxFitPoles = 100;
inline constexpr int32_t kMaxFitIterations = 100;

// A fitting value read as a count: rounded to the nearest integer, and held
// within the 32-bit range so that no conversion overflows.
int32_t FitCount(double value);
// Refuses a count outside lowest … highest, naming the field and the value
// as typed.
void CheckFitCount(double value, const std::string& field, int32_t lowest, int32_t highest, FitServices& services);

// The highest pole count a loop reaches that starts at `first` and grows by
// two until it is at least `max`.
int32_t HighestPoleCount(int32_t first, int32_t max);

// Refuses the fit, naming Decades, Points/Dec and `polesField` (empty for a
// count no field sets), when the section's sweep cannot carry `poles` poles
// or ends beyond any number.
void CheckFitSweep(const TSectionData& section, int32_t poles, const std::string& polesField, FitServices& services);

} // namespace rz
