/*
 * Solves the network's phasor system once per frequency and stores each solution as one result
 * row. The settings are checked first and turned into a list of frequencies, linear when Fnpd is
 * below 1 and logarithmic otherwise. For each frequency the elements stamp the matrix and the
 * current vector, the system is solved, the script pass runs, and the recorded elements are read
 * twice, for real and imaginary parts. The first row fixes the names and the number of columns
 * that later rows follow.
 */
#include "solver/FrequencyScan.h"

#include "solver/ElementMath.h"
#include "solver/RowRecorder.h"
#include "solver/ScriptPass.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace rz::solver {
namespace {

// The frequency a scan's row of 0 Hz is solved at: an inductor there is a
// short (its reactance 6e-5 ohm a henry) and a capacitor open.
constexpr double kScanDcFrequency = 1e-5;

} // namespace

// Returns the first problem found. Fmin and Fmax are tested for being finite before the ranges,
// and the tests are written as !(a > b) so that a NaN step is refused too.
std::string ScanSettingsProblem(const TRunSettings& s) {
    if (s.Output > 3)
        return "The frequency scan's output (Output " + std::to_string(s.Output) +
               ") must be 0 (Abs), 1 (Abs/Ang), 2 (Re/Im) or 3 (All).";
    for (const auto& [name, value] : {std::pair{"Fmin", s.Fmin}, std::pair{"Fmax", s.Fmax}})
        if (!std::isfinite(value))
            return std::string("The frequency scan's ") + name + " (" + GeneralFloat(value) + ") is not a frequency.";
    // Counted as a double, so that a huge range is caught by the limit below instead of
    // overflowing an int.
    double count = 0;
    if (s.Fnpd < 1) {
        if (!(s.Fdf > 0) || !std::isfinite(s.Fdf))
            return "The linear frequency scan (NPD " + std::to_string(s.Fnpd) + ", below 1) needs a step Fdf above 0; it is " +
                   GeneralFloat(s.Fdf) + ".";
        if (!(s.Fmin >= 0))
            return "The linear frequency scan starts at Fmin = " + GeneralFloat(s.Fmin) + " Hz; it must be 0 or more.";
        if (!(s.Fmax >= s.Fmin))
            return "The linear frequency scan ends at Fmax = " + GeneralFloat(s.Fmax) + " Hz, below Fmin = " +
                   GeneralFloat(s.Fmin) + " Hz.";
        // The last frequency can miss Fmax by up to half a step either way: 50 to 1000 Hz in steps
        // of 100 gives 9.5, rounded to 10, so 11 frequencies ending at 1050 Hz.
        count = std::nearbyint((s.Fmax - s.Fmin) / s.Fdf) + 1;
    } else {
        if (!(s.Fmin > 0))
            return "The logarithmic frequency scan (NPD " + std::to_string(s.Fnpd) + ") starts at Fmin = " +
                   GeneralFloat(s.Fmin) + " Hz; it must be above 0 (a linear scan, NPD 0, can start at 0).";
        if (!(s.Fmax >= s.Fmin))
            return "The logarithmic frequency scan ends at Fmax = " + GeneralFloat(s.Fmax) + " Hz, below Fmin = " +
                   GeneralFloat(s.Fmin) + " Hz.";
        // 10 to 1000 Hz at 10 points a decade is 2 decades, so 20 steps and 21 frequencies.
        count = std::nearbyint(std::log10(s.Fmax / s.Fmin) * s.Fnpd) + 1;
    }
    if (!(count <= kMostScanFrequencies))
        return "The frequency scan from " + GeneralFloat(s.Fmin) + " to " + GeneralFloat(s.Fmax) + " Hz " +
               (s.Fnpd < 1 ? "in steps of " + GeneralFloat(s.Fdf) + " Hz" : std::to_string(s.Fnpd) + " points a decade") +
               " has " + GeneralFloat(count) + " frequencies, more than the " + std::to_string(kMostScanFrequencies) +
               " a scan takes: " + (s.Fnpd < 1 ? "a larger Fdf" : "fewer points a decade") + " or a narrower range.";
    return {};
}

// The count repeats the formula of ScanSettingsProblem and the two must stay alike. Having passed
// that check it is at least 1, so f[0] exists, and small enough for RoundHalfEven, which gives 0
// for values out of range.
std::vector<double> ScanFrequencies(const TRunSettings& s) {
    if (const std::string why = ScanSettingsProblem(s); !why.empty())
        throw ESolverError(why);
    std::vector<double> f;
    if (s.Fnpd < 1) {
        const int c = RoundHalfEven((s.Fmax - s.Fmin) / s.Fdf) + 1;
        f.resize(static_cast<std::size_t>(c));
        f[0] = s.Fmin;
        for (std::size_t i = 1; i < f.size(); ++i)
            f[i] = f[i - 1] + s.Fdf;
    } else {
        // The constant ratio between neighbours, about 1.2589 for 10 points a decade. Each
        // frequency comes from the one before, so rounding errors add up slightly along the scan.
        const double q = std::pow(10.0, 1.0 / s.Fnpd);
        const int c = RoundHalfEven(std::log10(s.Fmax / s.Fmin) * s.Fnpd) + 1;
        f.resize(static_cast<std::size_t>(c));
        f[0] = s.Fmin;
        for (std::size_t i = 1; i < f.size(); ++i)
            f[i] = f[i - 1] * q;
    }
    return f;
}

// Must agree with the values Run pushes for each output: the magnitude alone for 0, a pair for 1
// and 2, all four for 3.
int ScanValuesPerOutput(uint8_t output) {
    switch (output) {
    case 0: return 1;
    case 3: return 4;
    default: return 2;
    }
}

void TFrequencyScan::Run() {
    TRunNetwork& n = net_;
    const TRunSettings& settings = n.Settings;
    TCSparseMatrix& y = *n.PhasorY;
    TCVector& i = n.PhasorI;
    TCVector& v = n.PhasorV;
    bool anySource = false;
    // Bad settings throw here, before the earlier results are cleared.
    const std::vector<double> freqs = ScanFrequencies(settings);
    const int c = static_cast<int>(freqs.size());
    host_.BeginTimings(static_cast<std::size_t>(c), settings.ShowDebugWindow);
    results_.OutputNames.clear();
    results_.Results.clear();
    results_.ResultRows = 0;
    results_.OutputCount = 0;
    bool first = true;
    std::vector<float> re, im;
    int row = 0;
    for (; row < c && !host_.StopAsked(); ++row) {
        const double f = freqs[static_cast<std::size_t>(row)];
        // Every element at the scan's frequency, a load's L and C sized at
        // its power frequency. At 0 Hz an inductor or a line is a short and
        // has no admittance: that row is the network's limit towards direct
        // current, solved at a frequency that low.
        const double at = f == 0 ? kScanDcFrequency : f;
        // Only a linear scan that starts at 0 gets here, and only in its first row.
        if (f == 0)
            host_.Line("The scan's row at 0 Hz is the network's limit towards direct current, solved at " +
                       GeneralFloat(at) + " Hz.");
        n.WorkSpace.SolveFrequency = at;
        // Both are emptied for every frequency, so that nothing stamped at the one before remains.
        std::fill(i.begin(), i.end(), TComplex{});
        y.Reset();
        try {
            for (int e = 0; e < n.NetworkElements.Count(); ++e)
                anySource = n.NetworkElements.Get(e)->StampPhasor(y, i, at, true) || anySource;
            // Without a source there is nothing to drive the network, and v is left as it was.
            if (anySource) {
                y.Solve(i, v, 0);
                for (const TComplex& z : v)
                    if (!std::isfinite(z.Re) || !std::isfinite(z.Im))
                        throw ESolverError("Floating-point error: the phasor solution is not finite");
            }
        } catch (const ESolverError& e) {
            throw ESolverError(std::string(e.what()) + " (the scan's row at " + GeneralFloat(f) + " Hz)");
        }
        // Only the real parts go into X, and no further than v reaches.
        for (int32_t k = 0; k < n.NetDim && static_cast<std::size_t>(k) < v.size(); ++k)
            n.X.SetValue(k, v[static_cast<std::size_t>(k)].Re);
        scripts_.Step(true, f, f);
        if (first && settings.ShowDebugWindow)
            PrintPhasorSystem(y, i);
        std::vector<float> values;
        for (int e = 0; e < n.RecordedElements.Count(); ++e) {
            TSolverComp* el = n.RecordedElements.Get(e);
            el->RecordOutputs(&results_.OutputNames, first, 0, 0, 1);
            // Copied out before the second call, which fills the element's buffer anew with the
            // imaginary parts. Names are asked for in the first call of the first row alone, or
            // they would be listed again.
            re = el->RecordBuffer();
            el->RecordOutputs(&results_.OutputNames, false, 0, 0, 2);
            im = el->RecordBuffer();
            for (std::size_t k = 0; k < re.size() && k < im.size(); ++k) {
                const double x = re[k], z = im[k];
                // Fixed order of magnitude, angle in degrees, real, imaginary: 3 + 4j gives 5,
                // 53.13, 3, 4 for Output 3, the first two for Output 1 and the last two for Output
                // 2.
                if (settings.Output != 2)
                    values.push_back(static_cast<float>(std::hypot(x, z)));
                if (settings.Output == 1 || settings.Output == 3)
                    values.push_back(static_cast<float>(std::atan2(z, x) * 180 / std::numbers::pi));
                if (settings.Output >= 2) {
                    values.push_back(static_cast<float>(x));
                    values.push_back(static_cast<float>(z));
                }
            }
        }
        if (first) {
            results_.OutputCount = static_cast<int>(values.size());
            recorder_.Begin(c);
        }
        // Keeps every row as wide as the first: a shorter one is filled with zeros, a longer one
        // cut.
        values.resize(static_cast<std::size_t>(results_.OutputCount), 0.0f);
        recorder_.Store(row, values.data());
        host_.Reached(row + 1, f);
        first = false;
        if (settings.ShowDebugWindow)
            host_.RecordTiming();
        // Progress in tenths of the scan, in whole numbers: 5 rows of 50 give 1. The limit on
        // frequencies keeps the product within an int.
        host_.Progress((row + 1) * 10 / c);
    }
    n.WorkSpace.SolveFrequency = -1;
    // True only after a stop. Row then counts the solved frequencies, so the last one solved is at
    // row - 1; a stop before any was solved names the first frequency.
    if (row < c) {
        const double f = freqs[static_cast<std::size_t>(std::max(row - 1, 0))];
        host_.CutAtStop(row, f, "f = " + GeneralFloat(f) + " Hz");
    }
}

// Writes one log line per row of the system: its label, its matrix entries, then its right-hand
// side, zero where i is shorter.
void TFrequencyScan::PrintPhasorSystem(TCSparseMatrix& y, const TCVector& i) {
    const TRunNetwork& n = net_;
    for (int32_t r = 0; r < n.NetDim; ++r) {
        // Source and switch rows are numbered among their own kind; rows are
        // ordered by kind, so the first row of a kind gives the offset.
        std::string label = n.RowName(r);
        const TNodeRef* ref =
            static_cast<std::size_t>(r) < n.RowRefs.size() ? n.RowRefs[static_cast<std::size_t>(r)] : nullptr;
        if (ref && (ref->Kind == 2 || ref->Kind == 3)) {
            // Walks back to the first row of the same kind: with kinds 1, 1, 2, 2, 3, row 3
            // becomes Volt1 and row 4 Swit0.
            int32_t first = r;
            while (first > 0 && n.RowRefs[static_cast<std::size_t>(first - 1)]->Kind == ref->Kind)
                --first;
            label = (ref->Kind == 2 ? "Volt" : "Swit") + std::to_string(r - first);
        }
        // Short labels are padded to line up the bars; longer ones stay whole.
        if (label.size() < 8)
            label.resize(8, ' ');
        std::string line = label + "|";
        for (int32_t col = 0; col < n.NetDim; ++col)
            line += y.GetValue(r, col).ToString();
        line += "| |" + (static_cast<std::size_t>(r) < i.size() ? i[static_cast<std::size_t>(r)] : TComplex{}).ToString() +
                "|";
        host_.Line(line);
    }
}

} // namespace rz::solver
