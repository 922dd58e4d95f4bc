/*
 * Guards a fit before any matrix is computed: typed fitting values become bounded integer counts,
 * and the frequency sweep is measured against the poles it must carry. FitULM range-checks the
 * typed counts first, then hands the largest count its pole loops can reach to the sweep check.
 * Nothing here keeps state, and refusals go out through FitServices.
 */
#include "linecable/fitting/FitSize.h"

#include "linecable/params/LCCParams.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rz {

int64_t FitFrequencyCount(const TSectionData& section) { return FitSweep(section).Count; }

// Closed form of the pole loops in FitYc and FitH, which may overshoot an odd gap by one: from 4
// with max 9, steps is 3 and the result 10; with max 8 it is 8.
int32_t HighestPoleCount(int32_t first, int32_t max) {
    if (first >= max)
        return first;
    // Widened before subtracting, since the difference of two 32-bit values can overflow 32 bits.
    const int64_t steps = (static_cast<int64_t>(max) - first + 1) / 2;
    return static_cast<int32_t>(std::min<int64_t>(first + 2 * steps, INT32_MAX));
}

void CheckFitSweep(const TSectionData& section, int32_t poles, const std::string& polesField, FitServices& services) {
    // The sweep ends at F·10^Decades; past the largest number it is no sweep.
    if (!std::isfinite(section.F * std::pow(10.0, section.IDEC)))
        RefuseFit(services, "The fitting frequencies end at F times 10^" + std::to_string(section.IDEC) +
                                " Hz, beyond any number: lower Decades.");
    if (const std::string fault = FitSweepBoundFault(section); !fault.empty())
        RefuseFit(services, fault);
    const int64_t have = FitFrequencyCount(section), need = FitFrequenciesNeeded(poles);
    if (have >= need)
        return;
    const std::string poleText = polesField.empty() ? std::to_string(poles) + " poles"
                                                    : "up to " + std::to_string(poles) + " poles (" + polesField + ")";
    const int32_t below = FitSweep(section).DecadesBelow;
    RefuseFit(services, "The fit has " + std::to_string(have) +
                            (have == 1 ? " fitting frequency" : " fitting frequencies") + " (Decades " +
                            std::to_string(section.IDEC) + ", Points/Dec " + std::to_string(section.IPNT) +
                            (below > 0 ? ", " + std::to_string(below) + " more below F" : std::string()) + ") for " +
                            poleText + "; it needs at least " + std::to_string(need) + ". Raise Decades or Points/Dec" +
                            (polesField.empty() ? "" : ", or lower " + polesField) + ".");
}

int32_t FitCount(double value) {
    // The negated comparisons also catch NaN, which ends up as INT32_MIN.
    if (!(value > INT32_MIN) || !(value < INT32_MAX))
        return value > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
}

void CheckFitCount(double value, const std::string& field, int32_t lowest, int32_t highest, FitServices& services) {
    // Compared as a rounded double, not through FitCount, so 0.6 passes a lowest of 1, while NaN
    // fails both comparisons and is refused as beyond.
    const double v = std::nearbyint(value);
    if (v >= lowest && v <= highest)
        return;
    RefuseFit(services, field + " " + numtext::General15(value) + (v < lowest ? " is below " : " is beyond ") +
                            std::to_string(v < lowest ? lowest : highest) + ": it lies from " + std::to_string(lowest) +
                            " to " + std::to_string(highest) + ".");
}

} // namespace rz
