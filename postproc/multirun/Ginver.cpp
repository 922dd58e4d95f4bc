/*
 * Turns a lower-tail probability into a standard normal deviate by rational approximation and
 * scales that deviate to a height on the 0.01 to 99.99 axis. probabilityOrdinate is a linear step
 * over GINVER, and probabilityAxis runs its tick and label percentages through it once and keeps
 * the result.
 */
#include "postproc/multirun/Ginver.h"

#include <cmath>
#include <stdexcept>

namespace pp {

namespace {

// Beasley and Springer's coefficients, rounded to single precision.
constexpr double A0 = 2.5066282749176025, A1 = -18.614999771118164, A2 = 41.391197204589844,
                 A3 = -25.44106101989746;
constexpr double B1 = -8.4735107421875, B2 = 23.0833683013916, B3 = -21.062240600585938, B4 = 3.130829095840454;
constexpr double C0 = -2.787189245223999, C1 = -2.2979648113250732, C2 = 4.8501410484313965,
                 C3 = 2.3212127685546875;
constexpr double D1 = 3.543889284133911, D2 = 1.6370677947998047;
constexpr double SPLIT = 0.41999998688697815;

// Half the axis height per three-odd standard deviations: p = 1e-4 lands
// near the bottom end 0.01.
constexpr double kScale = 13.4417256;

} // namespace

double GINVER(double p)
{
    // Written as a negated range so that a NaN fails too; p = 0 or 1 would take the logarithm of
    // zero below.
    if (!(p > 0.0 && p < 1.0))
        throw std::domain_error("probability outside 0 < p < 1");
    const double q = p - 0.5;
    if (std::fabs(q) <= SPLIT) {
        const double r = q * q;
        return q * (((A3 * r + A2) * r + A1) * r + A0) / ((((B4 * r + B3) * r + B2) * r + B1) * r + 1.0);
    }
    // The tail is worked from its smaller side and the sign put back at the end: p = 0.975 gives r
    // = 0.025, sqrt(-ln r) = 1.92 and z near 1.96; p = 0.025 gives -1.96.
    double r = q > 0 ? 1.0 - p : p;
    r = std::sqrt(-std::log(r));
    const double z = (((C3 * r + C2) * r + C1) * r + C0) / ((D2 * r + D1) * r + 1.0);
    return q < 0 ? -z : z;
}

double probabilityOrdinate(double p) { return 50.0 + kScale * GINVER(p); }

const ProbabilityAxis& probabilityAxis()
{
    static const ProbabilityAxis axis = [] {
        // The ends are set, not computed, because the approximation would only land near the
        // limits. In between, 10 percent has the deviate -1.28 and sits at about 32.8.
        const auto at = [](double percent) {
            if (percent <= 0.01)
                return 0.01f;
            if (percent >= 99.99)
                return 99.99f;
            return static_cast<float>(probabilityOrdinate(percent / 100.0));
        };
        constexpr double longs[11] = {0.01, 0.1, 1, 10, 30, 50, 70, 90, 99, 99.9, 99.99};
        constexpr double shorts[10] = {0.05, 0.5, 5, 20, 40, 60, 80, 95, 99.5, 99.95};
        constexpr double labelled[9] = {0.01, 0.1, 1, 10, 50, 90, 99, 99.9, 99.99};
        ProbabilityAxis a{};
        for (int i = 0; i < 11; ++i)
            a.longTicks[static_cast<std::size_t>(i)] = at(longs[i]);
        for (int i = 0; i < 10; ++i)
            a.shortTicks[static_cast<std::size_t>(i)] = at(shorts[i]);
        for (int i = 0; i < 9; ++i)
            a.labels[static_cast<std::size_t>(i)] = at(labelled[i]);
        a.labelTexts = {" 0.01", " 0.10", " 1.00", "10.00", "50.00", "90.00", "99.00", "99.90", "99.99"};
        return a;
    }();
    return axis;
}

} // namespace pp
