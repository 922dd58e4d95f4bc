#include "transformers/machine/InductionFit.h"

#include "numerics/NumberText.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>

namespace rz::machines {

using cplx = std::complex<double>;

namespace {

void cageImpedances(const TCageCircuit& c, cplx& zs, cplx& zr)
{
    if (c.DoubleCage) {
        const cplx a(c.Ra, 0), b(c.Rb, c.Xb);
        zr = a * b / (a + b);
        zs = cplx(c.Rs, c.Xs + c.Xr);
    } else {
        zr = cplx(c.Ra, c.Xr);
        zs = cplx(c.Rs, c.Xs);
    }
}

} // namespace

std::complex<double> MachineAdmittance(const TCageCircuit& c)
{
    cplx zs, zr;
    cageImpedances(c, zs, zr);
    const cplx zm(0, c.Xm);
    return 1.0 / (zs + zm * zr / (zm + zr));
}

double MachineTorque(const TCageCircuit& c)
{
    cplx zs, zr;
    cageImpedances(c, zs, zr);
    const cplx zm(0, c.Xm);
    const cplx ir = 1.0 / (zr + zs * (zr + zm) / zm);
    return std::norm(ir) * zr.real();
}

TCageCircuit CircuitAtSlip(double rs, double xs, double xm, double xr, double ra, double rb, double xb, bool doubleCage,
                           double slip)
{
    TCageCircuit c;
    c.Rs = rs;
    c.Xs = xs;
    c.Xm = xm;
    c.Xr = xr;
    c.Ra = ra / slip;
    c.DoubleCage = doubleCage;
    c.Rb = doubleCage ? rb / slip : 0;
    c.Xb = doubleCage ? xb : 0;
    return c;
}

double MachineMaxTorque(const TCageCircuit& c)
{
    auto at = [&](int k) {
        TCageCircuit t = c;
        const double slip = k / 100.0;
        t.Ra = c.Ra / slip;
        t.Rb = c.Rb / slip;
        return MachineTorque(t);
    };
    double last = at(1);
    // The torque falls towards 0 at large slips; the bound only guards
    // against data without a maximum.
    for (int k = 2; k <= 100000; ++k) {
        const double t = at(k);
        if (!(t >= last))
            break;
        last = t;
    }
    return last;
}

double TInductionFit::Omega() const { return 2 * std::numbers::pi * Freq; }

void TInductionFit::RotorValues(double slip)
{
    rr = slip * eff / ((1 - slip) * pf);
    rs = pf * (1 - eff / (1 - slip));
}

TCageCircuit TInductionFit::circuit(double xsv, double xmv, double xrv, double ra, double rb, double xb,
                                    double slip) const
{
    return CircuitAtSlip(rs, xsv, xmv, xrv, ra, rb, xb, Cage(), slip);
}

double TInductionFit::FitObjective(const std::array<double, 4>& x)
{
    RotorValues(x[3]);
    double ra = x[2], rb = 0, xb = 0;
    if (Cage()) {
        ra = (m * m + 1) * x[2] - m * m * rr;
        rb = ra * rr / (ra - rr);
        xb = (ra + rb) / m;
    }
    const TCageCircuit still = circuit(x[0], x[1], x[0], ra, rb, xb, 1);
    const double ic = std::abs(MachineAdmittance(still));
    const double tc = MachineTorque(still);
    const TCageCircuit rated = circuit(x[0], x[1], x[0], ra, rb, xb, x[3]);
    const cplx y = MachineAdmittance(rated);
    const double t = MachineTorque(rated);
    const double pc = y.real() / std::abs(y);
    const double ec = (1 - x[3]) * t / y.real();
    const double mc = MachineMaxTorque(still);
    // The catalogue's torques are multiples of its rated torque.
    const double tr = RatedTorquePu(pf, eff, s);
    const double computed[7] = {pc / pf,        ec / eff,           x[3] / s,       ic / Ist,
                                tc / (Tst * tr), std::abs(y) / Irat, mc / (Tmax * tr)};
    // A figure without weight takes no part, also where its quotient has no
    // value (a maximum torque not given).
    double f = 0;
    for (int k = 0; k < 7; ++k)
        if (w[size_t(k)] != 0)
            f += w[size_t(k)] * (1 - computed[k]) * (1 - computed[k]);
    return f;
}

void TInductionFit::FitGradient(const TReal1DArray& x, double& f, TReal1DArray& g)
{
    std::array<double, 4> p{x[1], x[2], x[3], x[4]};
    f = FitObjective(p);
    for (size_t i = 0; i < 4; ++i) {
        const double keep = p[i];
        p[i] = keep + 5e-8;
        const double up = FitObjective(p);
        p[i] = keep - 5e-8;
        const double down = FitObjective(p);
        p[i] = keep;
        g[i + 1] = (up - down) / 1e-7;
    }
}

const char* TInductionFit::FigureName(int target)
{
    static const char* const names[9] = {"Power factor",   "Efficiency",     "Slip",
                                         "Current start",  "Torque start",   "Current rated",
                                         "Maximum torque", "Input power at rated slip", "Torque at rated slip"};
    return target >= 0 && target < 9 ? names[target] : "";
}

namespace inductionfit {

std::string Num(double v, int digits = 6) { return numtext::Significant(v, digits); }

// A figure as typed: six digits, or as many more as it takes to read it
// back.
std::string Exact(double v)
{
    for (int digits = 6; digits < 17; ++digits) {
        const std::string t = Num(v, digits);
        if (std::strtod(t.c_str(), nullptr) == v)
            return t;
    }
    return Num(v, 17);
}

// Two numbers compared in a refusal, with as many digits as it takes to
// show that they differ (six at least).
std::pair<std::string, std::string> Differing(double a, double b)
{
    for (int digits = 6; digits < 17; ++digits) {
        std::string x = Num(a, digits), y = Num(b, digits);
        if (x != y || a == b)
            return {x, y};
    }
    return {Num(a, 17), Num(b, 17)};
}

} // namespace inductionfit

std::string TInductionFit::CheckTargets() const
{
    auto between = [](double v) { return v > 0 && v < 1; };
    if (!between(pf))
        return "Power factor " + inductionfit::Num(pf) + ": it must lie between 0 and 1 (both excluded).";
    if (!between(eff))
        return "Efficiency " + inductionfit::Num(eff) + ": it must lie between 0 and 1 (both excluded).";
    if (!between(s))
        return "Slip [%] " + inductionfit::Num(100 * s) + ": the rated slip must lie between 0 and 100 % (both excluded).";
    if (!(eff < 1 - s))
        return "Efficiency " + inductionfit::Num(eff) + " is not below 1 - slip = " + inductionfit::Num(1 - s) +
               ": the rotor loses the slip's share of the air-gap power, so no machine reaches it.";
    // Below these the fit would need a rotor and a stator of next to no
    // resistance: catalogue machines, the largest included, run their rated
    // load at 0.1 % slip or more and convert at most 99 % of their input.
    if (s < kLowestSlip)
        return "Slip [%] " + inductionfit::Num(100 * s) + ": a machine at its rated load runs at " +
               inductionfit::Num(100 * kLowestSlip) + " % slip or more; no rotor cage has the resistance it asks for.";
    if (eff > kHighestEfficiency)
        return "Efficiency " + inductionfit::Num(eff) + ": no induction machine converts more than " +
               inductionfit::Num(kHighestEfficiency) + " of its input at its rated load.";
    // The air gap takes a magnetising current no machine goes without: at
    // its rated load an induction machine draws it beside the active
    // current, and the circuit would need no magnetising branch at all.
    if (pf > kHighestPowerFactor)
        return "Power factor " + inductionfit::Num(pf) + ": no induction machine runs its rated load at a power "
               "factor above " + inductionfit::Num(kHighestPowerFactor) +
               "; its air gap's magnetising current alone keeps it below.";
    if (!(Irat > 0))
        return "Current rated " + inductionfit::Num(Irat) + ": it must lie above 0.";
    if (!(Ist > Irat))
        return "Current start " + inductionfit::Num(Ist) + " is not above Current rated " + inductionfit::Num(Irat) +
               ": a machine draws more current at standstill than at its rated load.";
    if (!(Tst > 0))
        return "Torque start " + inductionfit::Num(Tst) + ": the starting torque must lie above 0.";
    // A maximum torque not given (0) can only go without weight.
    if (!(Tmax > 1) && !(Tmax == 0 && w[ftMaxTorque] == 0))
        return "Maximum torque " + inductionfit::Num(Tmax) + ": it must lie above the rated torque (1)" +
               (w[ftMaxTorque] == 0 ? std::string(", or be 0 (not given)") : std::string()) + ".";
    // The torque curve's peak lies at or above its standstill value.
    if (Tmax != 0 && !(Tmax >= Tst)) {
        const auto [tmax, tst] = inductionfit::Differing(Tmax, Tst);
        return "Maximum torque " + tmax + " is below Torque start " + tst +
               ": the maximum of the torque curve cannot lie below its value at standstill.";
    }
    if (!(kv > 0))
        return "Voltage kv " + inductionfit::Num(kv) + " kV: the rated voltage must lie above 0.";
    if (!(hp > 0))
        return "Power hp " + inductionfit::Num(hp) + " hp: the rated power must lie above 0.";
    if (!(Freq > 0))
        return "Frequency f " + inductionfit::Num(Freq) + " Hz: the rated frequency must lie above 0.";
    if (!(rpm > 0))
        return "Speed rpm " + inductionfit::Num(rpm) + ": the rated speed must lie above 0.";
    // A motor at its rated load runs below its synchronous speed, which is
    // at most a two-pole machine's 60·f.
    if (!(rpm < 60 * Freq))
        return "Speed rpm " + inductionfit::Num(rpm) + ": the rated speed must lie below the synchronous speed of a "
               "two-pole machine at " + inductionfit::Num(Freq) + " Hz, " + inductionfit::Num(60 * Freq) + " rpm.";
    // The rated speed is a synchronous speed 120·f/P (P an even pole count)
    // less the rated slip: the nearest synchronous speed above it gives the
    // slip the nameplate implies, which is the catalogue's up to rounding.
    {
        const int poles = 2 * static_cast<int>(std::floor(60 * Freq / rpm));
        const double synchronous = 120 * Freq / poles;
        const double implied = 1 - rpm / synchronous;
        if (!(std::fabs(implied - s) <= kSlipSpeedSlack * s + kSlipSpeedFloor))
            return "Speed rpm " + inductionfit::Num(rpm) + " does not go with Slip [%] " + inductionfit::Num(100 * s) +
                   " at " + inductionfit::Num(Freq) + " Hz: the nearest synchronous speed above it, " +
                   inductionfit::Num(synchronous) + " rpm (" + std::to_string(poles) + " poles), gives a slip of " +
                   inductionfit::Num(100 * implied) + " %.";
    }
    if (!(m >= 0) || !std::isfinite(m))
        return "Cage factor " + inductionfit::Num(m) + ": 0 fits a single cage, above 0 a double cage.";
    for (int k = 0; k < 7; ++k)
        if (!(w[size_t(k)] >= 0) || !std::isfinite(w[size_t(k)]))
            return std::string("Weight of ") + FigureName(k) + " " + inductionfit::Num(w[size_t(k)]) + ": a weight is 0 or above.";
    return {};
}

bool TInductionFit::RunFit(const TLBFGSBStopHook& stop)
{
    Refusal = CheckTargets();
    if (!Refusal.empty()) {
        Info = kRefused;
        return false;
    }
    RotorValues(s);
    const double tr = RatedTorquePu(pf, eff, s);
    const double sinPhi = std::sqrt(1 - std::min(pf * pf, 1.0));
    const double xm0 = eff / (sinPhi * (1 - s));
    const double rst0 = rr * Tst * tr * (pf / Ist) * (pf / Ist) / s;
    const double q = 1 / (Ist * Ist) - (rs + rst0) * (rs + rst0);
    if (!(q >= 0) || !std::isfinite(xm0) || !std::isfinite(rst0)) {
        Info = kNoEstimate;
        Refusal = "The figures give no first estimate of the circuit: the starting current " + inductionfit::Num(Ist) +
                  " is too small for the resistances its starting torque and efficiency ask for.";
        return false;
    }
    CircuitFault.clear();
    xm = xm0;
    rst = rst0;
    xs = xr = std::sqrt(q) / 2;
    Entered = {pf, eff, s, Ist, Tst, Irat, Tmax};

    TReal1DArray x{0, xs, xm, rst, s};
    const TInteger1DArray nbd(5, kLowerOnly);
    TReal1DArray lower(5, 1e-6), upper(5, 0);
    // A double cage's standstill resistance lies above its rated one, or the
    // second cage's resistance Ra·rr/(Ra - rr) is none. A single cage's
    // rotor resistance is the standstill one itself, and rr (the rotor loss
    // over the active current's square) lies above the true one whenever
    // the magnetising current turns the rotor current: bounding by it
    // would keep the fit from the very circuit the figures come from.
    lower[3] = Cage() ? rr + 1e-6 : 1e-6;
    double f = 0;
    Info = 0;
    MinimizeLBFGSB(
        4, 4, x, 1e-18, 1e-18, 1e-18, 1000, nbd, lower, upper, Info, f,
        [this](const TReal1DArray& p, double& fv, TReal1DArray& g, int32_t) { FitGradient(p, fv, g); }, stop);
    // Tolerances this tight end a converged fit at the limit of the
    // arithmetic, where the line search finds no further decrease: that
    // counts as converged when the gradient (within the bounds) vanishes
    // there as far as its differences can tell.
    Converged = Info >= 1 && Info <= 4;
    if (Info == -2) {
        double fv = 0;
        TReal1DArray g(5, 0.0);
        FitGradient(x, fv, g);
        double largest = 0;
        for (size_t i = 1; i <= 4; ++i) {
            const bool atLower = x[i] <= lower[i] * (1 + 1e-12) + 1e-300;
            largest = std::max(largest, atLower && g[i] > 0 ? 0.0 : std::fabs(g[i]));
        }
        Converged = std::isfinite(fv) && largest <= kStationaryGradient * std::max(1.0, fv);
    }

    rst = x[3];
    s = x[4];
    RotorValues(s);
    r1 = (m * m + 1) * rst - m * m * rr;
    if (Cage()) {
        r2 = rr * r1 / (r1 - rr);
        x2 = (r1 + r2) / m;
    } else {
        r2 = x2 = 0;
    }
    xs = x1 = x[1];
    xm = x[2];

    const TCageCircuit still = circuit(xs, xm, x1, r1, r2, x2, 1);
    Ist = std::abs(MachineAdmittance(still));
    Ys = MachineAdmittance(circuit(xs, xm, x1, r1, r2, x2, s));
    Tst = MachineTorque(still);
    pf = Ys.real() / std::abs(Ys);
    // The air-gap power is the input less the stator's losses.
    eff = (1 - std::norm(Ys) * rs / Ys.real()) * (1 - s);
    RatedTorque = hp * 7120.91 / ((1 - s) * rpm) * eff;
    Tmax = MachineMaxTorque(still);
    Tst /= tr;
    Tmax /= tr;

    // What the written machine does at the catalogue's rated point: its
    // input (the catalogue's is the base power times the power factor) and
    // its torque.
    const double sCat = Entered[ftSlip];
    const TCageCircuit atRated = circuit(xs, xm, x1, r1, r2, x2, sCat);
    InputPowerRatio = MachineAdmittance(atRated).real() / Entered[ftPowerFactor];
    RatedTorqueRatio = MachineTorque(atRated) / tr;

    // A circuit with a resistance or reactance at or below 0 is no machine's.
    const std::pair<const char*, double> values[] = {{"Rs", rs}, {"Ls", xs}, {"Lm", xm}, {"R1", r1},
                                                     {"R2", Cage() ? r2 : 1}, {"L2", Cage() ? x2 : 1}};
    for (const auto& [name, v] : values)
        if (!(v > 0) || !std::isfinite(v)) {
            CircuitFault = std::string("The fit ends at a slip of ") + inductionfit::Num(100 * s) + " %, where " + name + " is " +
                           inductionfit::Num(v) + " pu: no machine has that circuit.";
            break;
        }
    // A weighted figure, or a maximum torque given, that the circuit misses
    // grossly is one the method cannot meet with these figures: the machine
    // written would be another.
    if (CircuitFault.empty())
        for (const TFitMiss& miss : Misses(kGrossMiss))
            if (miss.target < ftInputPower && (miss.weighted || miss.target == ftMaxTorque)) {
                const std::string want = inductionfit::Exact(miss.entered), got = inductionfit::Num(miss.adjusted);
                char part[64];
                std::snprintf(part, sizeof part, "%+.1f %%", 100 * (miss.adjusted / miss.entered - 1));
                CircuitFault = std::string("The fitted circuit misses ") + FigureName(miss.target) + " " + want +
                               " by " + part + " (its own is " + got + "): the method cannot meet it with the "
                               "other figures" +
                               (miss.target == ftMaxTorque && !miss.weighted
                                    ? std::string("; give it a weight, or 0 to leave it out")
                                    : std::string()) +
                               (Cage() ? std::string(".") : std::string(", a double cage may."));
                break;
            }
    // A circuit far off the catalogue's input power or torque at the
    // catalogue's own slip is another machine, however well it meets the
    // weighted figures.
    if (CircuitFault.empty()) {
        const std::pair<int, double> rated[] = {{ftInputPower, InputPowerRatio}, {ftRatedTorque, RatedTorqueRatio}};
        for (const auto& [target, ratio] : rated)
            if (!(std::fabs(ratio - 1) <= kGrossMiss)) {
                char part[64];
                std::snprintf(part, sizeof part, "%+.1f %%", 100 * (ratio - 1));
                CircuitFault = std::string("The fitted circuit misses ") + FigureName(target) + " by " + part +
                               ": it is not the catalogue's machine.";
                break;
            }
    }
    return Converged && CircuitFault.empty();
}

double TInductionFit::BaseMVA() const
{
    const bool fitted = Entered[ftPowerFactor] > 0 && Entered[ftEfficiency] > 0;
    const double p = fitted ? Entered[ftPowerFactor] : pf, e = fitted ? Entered[ftEfficiency] : eff;
    return hp * 0.7457 / (e * p * 1000);
}

std::vector<TFitMiss> TInductionFit::Misses(double tolerance) const
{
    // The input power and the torque at rated slip are per the catalogue's.
    const double adjusted[9] = {pf, eff, s, Ist, Tst, std::abs(Ys), Tmax, InputPowerRatio, RatedTorqueRatio};
    std::vector<TFitMiss> out;
    for (int k = 0; k < 9; ++k) {
        // A figure the catalogue does not give (0) is not missed.
        const double want = k < 7 ? Entered[size_t(k)] : 1.0, got = adjusted[k];
        if (want != 0 && !(std::fabs(got / want - 1) <= tolerance))
            out.push_back({k, want, got, k >= 7 || w[size_t(k)] > 0});
    }
    return out;
}

std::string TInductionFit::MissText() const
{
    const std::vector<TFitMiss> misses = Misses();
    if (misses.empty())
        return {};
    std::string text = "The fitted circuit misses";
    const char* sep = " ";
    for (const TFitMiss& miss : misses) {
        char part[128];
        std::snprintf(part, sizeof part, "%s%s by %+.1f %%%s", sep, FigureName(miss.target),
                      100 * (miss.adjusted / miss.entered - 1), miss.weighted ? "" : " (weight 0)");
        text += part;
        sep = ", ";
    }
    text += ".";
    if (!Cage())
        text += "\nA single cage cannot meet every catalogue figure: a cage factor above 0 fits a double cage.";
    return text;
}

std::array<double, 9> TInductionFit::ComponentValues() const
{
    const double z = BaseImpedance(), wz = z / Omega();
    return {rs * z, xs * wz, xm * wz, 0, xs * wz, r1 * z, 0, r2 * z, x2 * wz};
}

} // namespace rz::machines
