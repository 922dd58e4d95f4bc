#include "linecable/fitting/FitSize.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rz {

int64_t FitFrequencyCount(const TSectionData& section) {
    if (section.IDEC < 0 || section.IPNT < 0)
        return 0;
    return static_cast<int64_t>(section.IDEC) * section.IPNT + 1;
}

int32_t HighestPoleCount(int32_t first, int32_t max) {
    if (first >= max)
        return first;
    const int64_t steps = (static_cast<int64_t>(max) - first + 1) / 2;
    return static_cast<int32_t>(std::min<int64_t>(first + 2 * steps, INT32_MAX));
}

void CheckFitSweep(const TSectionData& section, int32_t poles, const std::string& polesField, FitServices& services) {
    // The sweep ends at F·10^Decades; past the largest number it is no sweep.
    if (!std::isfinite(section.F * std::pow(10.0, section.IDEC)))
        RefuseFit(services, "The fitting frequencies end at F times 10^" + std::to_string(section.IDEC) +
                                " Hz, beyond any number: lower Decades.");
    const int64_t have = FitFrequencyCount(section), need = FitFrequenciesNeeded(poles);
    if (have >= need)
        return;
    const std::string poleText = polesField.empty() ? std::to_string(poles) + " poles"
                                                    : "up to " + std::to_string(poles) + " poles (" + polesField + ")";
    RefuseFit(services, "The fit has " + std::to_string(have) + (have == 1 ? " fitting frequency" : " fitting frequencies") + " (Decades " +
                            std::to_string(section.IDEC) + ", Points/Dec " + std::to_string(section.IPNT) + ") for " + poleText + "; it needs at least " + std::to_string(need) +
                            ". Raise Decades or Points/Dec" + (polesField.empty() ? "" : ", or lower " + polesField) +
                            ".");
}

} // namespace rz
