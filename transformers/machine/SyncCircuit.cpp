/*
 * Turns per-unit machine data into resistances and inductances in ohms and henries.
 * CalcMachineCircuitParams fixes the impedance base and the stator elements. With three or more
 * rotor circuits it then tries the exact path, where convert completes the time constants of an
 * axis and rotorPair turns them into two circuits; otherwise, or if that path fails, it uses the
 * approximate formulas. One SyncGuard runs through each calculation, so the flag is tested at a
 * few points instead of after every division. SyncCircuitFault repeats the calculation and looks
 * for an item to name only when it fails.
 */
#include "transformers/machine/SyncCircuit.h"

#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <numbers>

namespace rz::machines {

namespace {

// Arithmetic that remembers its first fault instead of yielding infinities.
class SyncGuard {
public:
    double div(double a, double b)
    {
        // The flag is sticky: after one fault each later quotient is 0, so a chain of nested
        // divisions can run to its end and be judged once.
        if (b == 0 || !std::isfinite(a) || !std::isfinite(b))
            failed = true;
        return failed ? 0 : check(a / b);
    }
    double root(double a)
    {
        // The negated comparison also catches NaN, which a test for a < 0 would let through.
        if (!(a >= 0) || !std::isfinite(a))
            failed = true;
        return failed ? 0 : std::sqrt(a);
    }
    double check(double v)
    {
        if (!std::isfinite(v))
            failed = true;
        return v;
    }
    bool failed = false;
};

bool convert(double x, double x1, double x2, double g1, double g2, bool shortCircuit, TAxisTimes& t, SyncGuard& g)
{
    if (shortCircuit) {
        t.T1 = g1;
        t.T2 = g2;
        // T10 and T20 are the roots of s² - b s + c, so b is their sum and c their product. With x
        // = 2, x1 = 1, x2 = 0.5, T1 = 9 and T2 = 4: b = 30, c = 144, d = 18, giving T10 = 24 and
        // T20 = 6.
        const double b = t.T1 * g.div(x, x1) + (1 - g.div(x, x1) + g.div(x, x2)) * t.T2;
        const double c = t.T1 * t.T2 * g.div(x, x2);
        const double d = g.root(b * b - 4 * c);
        t.T10 = (b + d) / 2;
        t.T20 = (b - d) / 2;
    } else {
        t.T10 = g1;
        t.T20 = g2;
        const double a = 1 - g.div(x, x1) + g.div(x, x2);
        const double b = t.T10 + t.T20;
        const double c = g.div(x2 * t.T10 * t.T20, x1);
        const double d = g.root(b * b - 4 * a * c);
        // T2 is the smaller root of a s² - b s + c, and T1 follows from T1 x / x1 = b - a T2. The
        // example above runs back: a = 3, b = 30, c = 72, d = 6, so T2 = 4 and T1 = 9.
        t.T2 = g.div(b - d, 2 * a);
        t.T1 = g.div(b + d, 2 * g.div(x, x1));
    }
    return !g.failed;
}

bool rotorPair(double x, double xl, const TAxisTimes& t, TRotorPair& r, SyncGuard& g)
{
    const double xa = x - xl;
    const double l = t.T10 + t.T20 - t.T1 - t.T2;
    // Fails when the open-circuit and short-circuit times have equal sums, since l is then 0.
    const double k = g.div(g.div(xa * xa, x), l);
    const double b = g.div(x * (t.T1 + t.T2) - (t.T10 + t.T20) * xl, xa);
    const double c = g.div(t.T2 * x * t.T1 - t.T20 * t.T10 * xl, xa);
    const double tt = g.div(t.T10 * t.T20 - t.T1 * t.T2, l);
    const double d = g.root(b * b - 4 * c);
    // XA / RA and XB / RB come out as (b + d) / 2 and (b - d) / 2, so circuit A has the longer
    // time constant of its own. With x = 2, xl = 0 and the times 9, 4, 24, 6 the result is RA =
    // 2/9, XA = 2, RB = 1/4, XB = 1.
    r.RA = g.div(2 * k * d, d + b - 2 * tt);
    r.XA = (d + b) * r.RA / 2;
    r.RB = g.div(2 * k * d, d + 2 * tt - b);
    r.XB = (b - d) * r.RB / 2;
    // These products bypass the guard's division, so an overflow has to be caught here.
    g.check(r.XA);
    g.check(r.XB);
    return !g.failed;
}

// The exact conversion of both axes for three rotor circuits.
bool exactCircuits(const TSyncMachineData& d, double zb, double w, TSyncCircuitParams& out)
{
    SyncGuard g;
    TAxisTimes td, tq;
    TRotorPair pd, pq;
    // Multiplying by w puts the times in radians, as the per-unit circuits need. The short-circuit
    // evaluation matters: rotorPair reads the times that convert has filled in.
    if (!convert(d.Xd, d.Xd1, d.Xd2, d.Td1 * w, d.Td2 * w, d.ShortCircuitConstants, td, g) ||
        !convert(d.Xq, d.Xq1, d.Xq2, d.Tq1 * w, d.Tq2 * w, d.ShortCircuitConstants, tq, g) ||
        !rotorPair(d.Xd, d.Xl, td, pd, g) || !rotorPair(d.Xq, d.Xl, tq, pq, g))
        return false;
    const double xad = d.Xd - d.Xl;
    const double ratioA = g.div(xad + pd.XA, pd.RA), ratioB = g.div(xad + pd.XB, pd.RB);
    if (g.failed)
        return false;
    // The circuit of the longer time constant is the field; B wins ties.
    const bool fieldIsA = ratioA > ratioB;
    const double rf = fieldIsA ? pd.RA : pd.RB, xf = fieldIsA ? pd.XA : pd.XB;
    const double rk = fieldIsA ? pd.RB : pd.RA, xk = fieldIsA ? pd.XB : pd.XA;
    out.Rf = rf * zb;
    // The plain divisions by w rely on the caller having already divided by w through its own
    // guard.
    out.Lf = xf * zb / w;
    out.R1d = rk * zb;
    out.L1d = xk * zb / w;
    out.R1q = pq.RA * zb;
    out.L1q = pq.XA * zb / w;
    out.R2q = pq.RB * zb;
    out.L2q = pq.XB * zb / w;
    return true;
}

} // namespace

TSyncMachineData SyncMachineData(const std::function<double(int)>& item, bool shortCircuitConstants)
{
    TSyncMachineData d;
    d.Freq = item(1);
    d.Voltage = item(2);
    d.Power = item(3);
    d.Eff = item(6);
    d.Xd = item(7);
    d.Xq = item(8);
    d.Xl = item(9);
    d.Xd1 = item(10);
    d.Xq1 = item(11);
    d.Xd2 = item(12);
    d.Xq2 = item(13);
    d.Td1 = item(14);
    d.Tq1 = item(15);
    d.Td2 = item(16);
    d.Tq2 = item(17);
    d.FieldR = item(22);
    const double n = std::round(item(32));
    // Clamping before the cast keeps the value within int; NaN or infinity counts as no rotor
    // circuits.
    d.RotorCircuits = std::isfinite(n) ? int(std::clamp(n, -1e6, 1e6)) : 0;
    d.ShortCircuitConstants = shortCircuitConstants;
    return d;
}

// On false, out may hold partly computed values.
bool ConvertTimeConstants(double x, double x1, double x2, double given1, double given2, bool shortCircuit,
                          TAxisTimes& out)
{
    SyncGuard g;
    return convert(x, x1, x2, given1, given2, shortCircuit, out, g);
}

bool ExactRotorCircuits(double x, double xl, const TAxisTimes& t, TRotorPair& out)
{
    SyncGuard g;
    return rotorPair(x, xl, t, out, g);
}

// A circuit the solver builds from: a negative inductance or resistance (the
// reactances out of their order Xd > Xd' > Xd'' > Xl, an efficiency above 1)
// would make energy, however finite.
static bool NoNegativeElement(const TSyncCircuitParams& r)
{
    // Zero must pass, because the q-axis elements of absent circuits stay 0; NaN is rejected.
    for (double v : {r.Lad, r.Laq, r.R2q, r.R1q, r.L2q, r.L1q, r.R1d, r.Rf, r.L1d, r.Lf, r.Ll, r.Ra})
        if (!(v >= 0))
            return false;
    return true;
}

bool CalcMachineCircuitParams(const TSyncMachineData& d, TSyncCircuitParams& out)
{
    // Cleared first so that every failing return leaves zeros.
    out = {};
    SyncGuard g;
    TSyncCircuitParams r;
    // kV² over kVA needs the factor 1000 to give ohms: 10 kV and 10000 kVA make 10 Ω.
    const double zb = g.div(d.Voltage * d.Voltage, d.Power) * 1000;
    const double w = 2 * std::numbers::pi * d.Freq;
    r.Ra = g.check((1 - d.Eff) * zb);
    r.Ll = g.div(zb * d.Xl, w);
    r.Lad = g.div(zb * (d.Xd - d.Xl), w);
    r.Laq = g.div(zb * (d.Xq - d.Xl), w);
    if (g.failed)
        return false;
    const int n = d.RotorCircuits;
    if (n > 2) {
        // Works on a copy, so a failed exact conversion leaves r ready for the approximate
        // formulas.
        TSyncCircuitParams exact = r;
        if (exactCircuits(d, zb, w, exact) && NoNegativeElement(exact)) {
            out = exact;
            return true;
        }
    }
    // Chosen so that Lf in parallel with Lad gives Xd1 - Xl: 1.8 and 0.2 pu yield 0.36 / 1.6 =
    // 0.225 pu. L1d then brings Xd1 - Xl down to Xd2 - Xl in the same way.
    r.Lf = g.div(zb * g.div((d.Xd - d.Xl) * (d.Xd1 - d.Xl), d.Xd - d.Xd1), w);
    r.L1d = g.div(zb * g.div((d.Xd1 - d.Xl) * (d.Xd2 - d.Xl), d.Xd1 - d.Xd2), w);
    if (n > 1)
        r.L1q = g.div(zb * g.div((d.Xq - d.Xl) * (d.Xq1 - d.Xl), d.Xq - d.Xq1), w);
    if (n > 0)
        r.L2q = g.div(zb * g.div((d.Xq1 - d.Xl) * (d.Xq2 - d.Xl), d.Xq1 - d.Xq2), w);
    // The 0.001 s floor keeps a zero or negative time from giving an infinite or negative
    // resistance.
    r.Rf = d.FieldR > 0 ? d.FieldR : g.div(r.Lf + r.Lad, std::max(d.Td1, 0.001));
    r.R1d = g.div(r.L1d + g.div(zb * (d.Xd1 - d.Xl), w), std::max(d.Td2, 0.001));
    if (n > 1)
        r.R1q = g.div(r.L1q + r.Laq, std::max(d.Tq1, 0.001));
    if (n > 0)
        r.R2q = g.div(r.L2q + g.div(zb * (d.Xq1 - d.Xl), w), std::max(d.Tq2, 0.001));
    if (g.failed || !NoNegativeElement(r))
        return false;
    out = r;
    return true;
}

namespace {

struct NamedItem {
    const char* name;
    int item;
    double value;
};

std::string ItemText(const NamedItem& x)
{
    return std::string(x.name) + " (item " + std::to_string(x.item) + ") = " + numtext::Number(x.value, {6});
}

} // namespace

std::string SyncCircuitFault(const TSyncMachineData& d)
{
    TSyncCircuitParams unused;
    if (CalcMachineCircuitParams(d, unused))
        return {};
    for (const NamedItem& x : {NamedItem{"f", 1, d.Freq}, NamedItem{"U", 2, d.Voltage}, NamedItem{"S", 3, d.Power}})
        if (!(x.value > 0) || !std::isfinite(x.value))
            return ItemText(x) + " is not a positive number: the per-unit base needs it";
    if (!(d.Eff <= 1))
        return ItemText({"eff", 6, d.Eff}) + " is above 1: the stator resistance (1 - eff) Zb would be negative";
    const NamedItem xd{"Xd", 7, d.Xd}, xq{"Xq", 8, d.Xq}, xl{"Xl", 9, d.Xl};
    const NamedItem xd1{"Xd'", 10, d.Xd1}, xq1{"Xq'", 11, d.Xq1}, xd2{"Xd\"", 12, d.Xd2}, xq2{"Xq\"", 13, d.Xq2};
    if (!(d.Xl >= 0))
        return ItemText(xl) + " is below 0";
    // Each coil's leakage divides by the step between two reactances, and
    // no reactance of a chain may fall below the stator's leakage.
    struct Step {
        NamedItem upper, lower;
        bool strict;
        bool used;
    };
    const int n = d.RotorCircuits;
    // Strict steps are divisors above, so equality fails; the others may be equal and give a zero
    // inductance. The used flags must match the n tests in CalcMachineCircuitParams, and the first
    // broken step is the one reported.
    const Step steps[] = {
        {xd, xd1, true, true},      {xd1, xd2, true, true},   {xd2, xl, false, true}, {xq, xl, false, true},
        {xq, xq1, true, n > 1},     {xq1, xq2, true, n > 0},  {xq1, xl, false, n > 0}, {xq2, xl, false, n > 0},
    };
    for (const Step& s : steps) {
        if (!s.used)
            continue;
        const bool ok = s.strict ? s.upper.value > s.lower.value : s.upper.value >= s.lower.value;
        if (!ok)
            return ItemText(s.lower) + (s.strict ? " is not below " : " is above ") + ItemText(s.upper);
    }
    return "the reactances and time constants (items 7 to 17) give no circuit of positive inductances and "
           "resistances";
}

} // namespace rz::machines
