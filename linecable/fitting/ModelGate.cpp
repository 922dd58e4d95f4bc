/*
 * Stops a line model whose data or fit could not behave like a passive, stable line. One group of
 * checks ends a fit at the first fault, through Refuse and the fit's services: it covers the
 * section's Z and Y, then the fit's numbers, poles, passivity, error between samples, propagation
 * gain, residues and short energisation. HeldULMFault puts similar tests to a finished universal
 * model but hands the first fault back as a value. Its helpers throw a private exception for that,
 * which it catches itself.
 */
#include "linecable/fitting/ModelGate.h"

#include "numerics/EnergyCheck.h"
#include "numerics/NumberText.h"
#include "numerics/SymmetricSpread.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz {
namespace {

// The earth return's closed forms lose their footing when the earth's skin
// depth nears the conductors' (an earth of 1e-6 ohm·m at a kilohertz gives
// a resistance eigenvalue of −3 % of the impedance): a loss eigenvalue that
// far below 0, relative to the whole of Z or Y, is their error; beyond it the
// data make energy.
constexpr double kLossSlack = 5e-2;
// The tolerance EnergyFault is given when it compares a matrix part with its transpose.
constexpr double kSymmetrySlack = 1e-6;
// A passive fit's real part may dip below zero by rounding of the residue
// sums only, relative to its largest value over the band.
constexpr double kPassivitySlack = 1e-7;
// Samples per decade of the passivity sweep.
constexpr int kPassivityPerDecade = 60;
// A fit between its samples: ten times its error at them, or two parts in
// a hundred of the function's size.
constexpr double kBetweenFactor = 10.0;
constexpr double kBetweenFloor = 2e-2;
// A propagation function's gain above 1 that rounding and fitting leave.
constexpr double kGainSlack = 1e-2;
// Residues that cancel beyond this multiple of their function's size.
constexpr double kCancellationLimit = 1e13;

std::string Num(double x) { return numtext::General15(x); }

// A line model's fault lies in no one control: the words name the fields.
[[noreturn]] void Refuse(FitServices& services, EDataFault code, double value, std::string text, int row = 0,
                         int col = 0) {
    // Row and column count from 1 where a check gives them; 0 means that the fault belongs to no
    // single cell.
    RefuseFit(services, MakeDataFault(code, "", row, col, value, std::move(text)));
}

// One real matrix cut out of the section's data: series picks Z or Y, real picks the real or the
// imaginary part. The order of kParts matters, because CheckSectionMatrices finds the other part
// of the same matrix by flipping the lowest bit of the index: 0 with 1, 2 with 3.
struct Part {
    const char* name;
    const char* unit;
    const char* fields;
    bool series;
    bool real;
};

// The four parts of Z and Y and the data that make each.
const Part kParts[] = {
    {"series resistance", "ohm/km", "the conductors' resistances or resistivities, the pipe's resistivity or the "
                                    "earth resistivity",
     true, true},
    {"series reactance", "ohm/km", "the conductors' heights, positions, radii or permeabilities, or the pipe's", true,
     false},
    {"shunt susceptance", "S/km", "the insulation permittivities, the semiconducting layers, the pipe's filling or "
                                  "the cables' positions inside it",
     false, false},
    {"shunt conductance", "S/km", "the conductances G or the pipe's conductance", false, true},
};

} // namespace

// Works in two passes. The first refuses entries that are not numbers or not symmetric and records
// the eigenvalue range of each part; the second judges the signs, which needs the ranges of both
// parts of a matrix at once.
void CheckSectionMatrices(const TMatrix& z, const TMatrix& y, double f, FitServices& services) {
    const int n = z.Rows;
    const std::string at = " at " + Num(f) + " Hz";
    // Z must be square and Y of the same size, since the loops below index both with the one n.
    if (y.Rows != n || y.Cols != n || z.Cols != n)
        Refuse(services, EDataFault::NotTheModel, y.Rows,
               "The section's series impedance and shunt admittance matrices differ in size.");
    TSymmetricSpread spreads[4];
    for (int p = 0; p < 4; ++p) {
        const Part& part = kParts[p];
        const TMatrix& m = part.series ? z : y;
        std::vector<double> a(static_cast<size_t>(n) * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a[static_cast<size_t>(i) * n + j] = part.real ? m.GetValue(i, j) : m.GetImag(i, j);
        // This f hides the frequency f inside the loop, which is why the frequency text was built
        // beforehand.
        const TEnergyFault f = EnergyFault(a, n, kSymmetrySlack);
        const std::string cell = " (row " + std::to_string(f.Row) + ", column " + std::to_string(f.Column) + ")";
        // The fault's row and column count from 1, and a row of 0 means no cell is named, so the
        // entry is looked up only for a row above 0.
        const double entry = f.Row > 0 ? a[static_cast<size_t>(f.Row - 1) * n + (f.Column - 1)] : 0.0;
        if (f.What == TEnergyFault::Kind::NotFinite)
            Refuse(services, EDataFault::NotANumber, entry,
                   std::string("The section's ") + part.name + at + " is not a number" + cell +
                       ": no line is made of it. Check " + part.fields + ".",
                   f.Row, f.Column);
        if (f.What == TEnergyFault::Kind::NotSymmetric)
            Refuse(services, EDataFault::NotSymmetric, entry,
                   std::string("The section's ") + part.name + at + " is not symmetric" + cell +
                       ": the line would not be reciprocal.",
                   f.Row, f.Column);
        spreads[p] = {f.Smallest, f.Largest};
    }
    for (int p = 0; p < 4; ++p) {
        const Part& part = kParts[p];
        // Resistance against the whole of Z, conductance against Y.
        const int other = p ^ 1;
        // A real part may dip by 5 % of the larger of its matrix's two ranges. With a largest
        // resistance eigenvalue of 0.1 and a largest reactance eigenvalue of 0.5 the slack is
        // 0.025, so a resistance eigenvalue of -0.02 passes and -0.03 is refused. An imaginary
        // part is measured against its own largest eigenvalue alone.
        const double slack = part.real ? kLossSlack * std::max(spreads[p].Largest, spreads[other].Largest)
                                       : kEnergySlack * spreads[p].Largest;
        if (spreads[p].Smallest < -slack)
            Refuse(services, EDataFault::MakesEnergy, spreads[p].Smallest,
                   std::string("The section's ") + part.name + at + " has a negative eigenvalue (" +
                       Num(spreads[p].Smallest) + " " + part.unit +
                       "): the line would make energy instead of storing or dissipating it. Check " + part.fields +
                       ".");
    }
}

void CheckModelNumber(double x, const std::string& what, FitServices& services) {
    if (!std::isfinite(x))
        Refuse(services, EDataFault::NotANumber, x,
               "The model's " + what + " is " + Num(x) +
                   ": it cannot be written. Check the section's length and data.");
}

// A pole on the imaginary axis is refused as well, as its response would never die down.
void CheckStablePoles(const Vector& poles, const std::string& what, FitServices& services) {
    for (int32_t i = 0; i < poles.Count; ++i) {
        const TComplex p = poles.GetC(i);
        // The test is written as not below 0 so that 0 fails with the positive values. The message
        // puts the sign ahead of the j and prints the modulus after it, as in 5 - j300.
        if (!std::isfinite(p.Re) || !std::isfinite(p.Im) || !(p.Re < 0.0))
            Refuse(services, EDataFault::Unstable, p.Re,
                   "The fitted " + what + " has the pole " + Num(p.Re) + (p.Im < 0 ? " - j" : " + j") +
                       Num(std::fabs(p.Im)) + " rad/s outside the left half plane: the model would not be stable.",
                   i + 1);
    }
}

void CheckFiniteMatrix(const Matrix& m, const std::string& what, FitServices& services) {
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = 0; j < m.Cols; ++j) {
            const TComplex v = m.GetC(i, j);
            // The refusal carries the component at fault: the real part if that is not finite,
            // otherwise the imaginary part.
            if (!std::isfinite(v.Re) || !std::isfinite(v.Im))
                Refuse(services, EDataFault::NotANumber, std::isfinite(v.Re) ? v.Im : v.Re,
                       "The fitted " + what + " is not a number (row " + std::to_string(i + 1) + ", column " +
                           std::to_string(j + 1) + "): no model is made of it.",
                       i + 1, j + 1);
        }
}

void CheckFiniteVector(const Vector& v, const std::string& what, FitServices& services) {
    for (int32_t i = 0; i < v.Count; ++i) {
        const TComplex x = v.GetC(i);
        if (!std::isfinite(x.Re) || !std::isfinite(x.Im))
            Refuse(services, EDataFault::NotANumber, std::isfinite(x.Re) ? x.Im : x.Re,
                   "The fitted " + what + " is not a number (entry " + std::to_string(i + 1) +
                       "): no model is made of it.",
                   i + 1);
    }
}

// Sums the constant and the pole terms at each test frequency, takes the real part as a symmetric
// matrix and asks that its smallest eigenvalue stay above a small negative limit. The dip already
// present in the data, dataDip, widens that limit.
void CheckPassiveFit(const Vector& poles, const Matrix& residues, const Vector& constant, int n, double fLow,
                     double fHigh, double dataDip, const std::string& what, const std::string& unit,
                     const std::string& fields, FitServices& services) {
    // Residues and constants hold the upper triangle row by row: three phases take 6 rows, in the
    // order (1,1), (1,2), (1,3), (2,2), (2,3), (3,3).
    const int rows = n * (n + 1) / 2;
    if (n < 1 || residues.Rows < rows || constant.Count < rows || residues.Cols < poles.Count)
        Refuse(services, EDataFault::NotTheModel, n,
               "The fitted " + what + " does not match its " + std::to_string(n) + " phases.");
    // The frequencies: the sweep and each pole's own within the band. Above
    // the band a fit is free (its constant may even turn negative where the
    // data end): what it must meet is the band it was made for.
    std::vector<double> freqs;
    // The logarithm and the powers below need a positive, finite band in rising order.
    if (std::isfinite(fLow) && std::isfinite(fHigh) && fLow > 0.0 && fHigh >= fLow) {
        // From 10 Hz to 1000 Hz are two decades, so 2 · 60 + 1 = 121 samples, evenly spaced on a
        // logarithmic scale with both ends included. At least two are taken, so that the division
        // by count - 1 holds when both limits are equal.
        const int count = std::max(2, static_cast<int>(std::ceil(std::log10(fHigh / fLow) * kPassivityPerDecade)) + 1);
        for (int i = 0; i < count; ++i)
            freqs.push_back(fLow * std::pow(fHigh / fLow, static_cast<double>(i) / (count - 1)));
        for (int32_t p = 0; p < poles.Count; ++p) {
            // A pair's real part turns near its imaginary part, a real
            // pole's near its modulus.
            const TComplex pole = poles.GetC(p);
            // Poles are in rad/s and the sweep is in Hz: an imaginary part of 628.3 adds a sample
            // near 100 Hz. A narrow dip at a resonance could otherwise fall between two sweep
            // points.
            const double fp = (pole.Im != 0.0 ? std::fabs(pole.Im) : std::fabs(pole.Re)) / (2.0 * std::numbers::pi);
            if (fp > fLow && fp < fHigh)
                freqs.push_back(fp);
        }
    }
    // The smallest eigenvalues are kept per frequency because the limit depends on the largest
    // over the whole band, which is known only after the sweep.
    std::vector<double> smallest(freqs.size(), 0.0);
    double largest = 0.0;
    std::vector<double> re(static_cast<size_t>(n) * n);
    for (size_t m = 0; m < freqs.size(); ++m) {
        const TComplex s(0.0, 2.0 * std::numbers::pi * freqs[m]);
        int row = 0;
        for (int i = 0; i < n; ++i)
            for (int k = i; k < n; ++k, ++row) {
                double v = constant.Get(row);
                for (int32_t p = 0; p < poles.Count; ++p)
                    v += (residues.GetC(row, p) * (1.0 / (s - poles.GetC(p)))).Re;
                // The row runs over the upper triangle only, so the value is mirrored to fill the
                // full matrix that SymmetricSpread is given.
                re[static_cast<size_t>(i) * n + k] = re[static_cast<size_t>(k) * n + i] = v;
            }
        const TSymmetricSpread spread = SymmetricSpread(re, n);
        smallest[m] = spread.Smallest;
        // An infinite value here would push the limit to minus infinity and let every dip pass.
        if (std::isfinite(spread.Largest))
            largest = std::max(largest, spread.Largest);
    }
    // With a largest eigenvalue of 2e-3 and no dip in the data, the limit is -2e-10; a data dip of
    // 1e-9 moves it to -2.2e-9. The negated comparison also refuses an eigenvalue that is not a
    // number.
    for (size_t m = 0; m < freqs.size(); ++m)
        if (!(smallest[m] >= -kPassivitySlack * largest - 2.0 * std::max(dataDip, 0.0)))
            Refuse(services, EDataFault::MakesEnergy, smallest[m],
                   "The fitted " + what + " is not passive at " + Num(freqs[m]) +
                       " Hz: its real part has the eigenvalue " + Num(smallest[m]) + " " + unit +
                       " (the largest over the band is " + Num(largest) + " " + unit +
                       ") and the model would make energy. Check " + fields + ".");
}

// Gives the geometric mean of each neighbouring pair, the middle on a logarithmic axis: 10 and
// 1000 give 100. The result is one shorter than the input, and empty for fewer than two
// frequencies.
Vector MidFrequencies(const Vector& f) {
    Vector mid;
    mid.SetSize(std::max(f.Count - 1, 0), false);
    for (int32_t m = 0; m + 1 < f.Count; ++m)
        mid.Put(m, std::sqrt(f.Get(m) * f.Get(m + 1)));
    return mid;
}

void CheckFitBetweenSamples(double between, double at, double atSamples, double scale, const std::string& what,
                            const std::string& fields, FitServices& services) {
    // An error of 0.001 at the samples of a function of size 1 allows max(0.01, 0.02) = 0.02
    // between them. The floor keeps a nearly exact fit from being held to a needlessly tight
    // bound.
    const double bound = std::max(kBetweenFactor * atSamples, kBetweenFloor * scale);
    // An error that is not a number fails this comparison and goes on to the refusal.
    if (between <= bound)
        return;
    Refuse(services, EDataFault::FitMisses, between,
           "The fitted " + what + " misses the section's by " + Num(between) + " at " + Num(at) +
               " Hz, between its fitting frequencies, against at most " + Num(atSamples) +
               " at them: the model would not follow the section there. Check " + fields + ", or raise Points/Dec.");
}

void CheckPropagationGain(double gain, double at, double fitError, const std::string& what,
                          const std::string& fields, FitServices& services) {
    // The allowance grows with the fit's own error: an error of 0.002 leaves the limit at 1.01,
    // one of 0.05 raises it to 1.15.
    if (gain <= 1.0 + std::max(kGainSlack, 3.0 * fitError))
        return;
    Refuse(services, EDataFault::Unstable, gain,
           "The fitted " + what + " amplifies a travelling wave " + Num(gain) + " times at " + Num(at) +
               " Hz, where a line only attenuates it: the model would not be stable. Check " + fields +
               ", or raise Points/Dec.");
}

// On the imaginary axis a term r/(s - p) is never larger than |r|/|Re p|, so a row's sum of these
// bounds what its terms can reach before they cancel. The worst row is returned as a multiple of
// size: terms bounded by 2 and 2 in a function of size 0.001 give 4000.
double ResidueCancellation(const Vector& poles, const Matrix& residues, double size) {
    double worst = 0.0;
    for (int32_t r = 0; r < residues.Rows; ++r) {
        double sum = 0.0;
        // The floor avoids a division by zero for a pole without a real part.
        for (int32_t p = 0; p < poles.Count && p < residues.Cols; ++p)
            sum += residues.GetC(r, p).Modulus() / std::max(std::fabs(poles.GetC(p).Re), 1e-300);
        worst = std::max(worst, sum);
    }
    // A function of size 0 has no ratio: it counts as infinitely cancelling if it has residues
    // other than 0, and as 0 if it has none.
    return size > 0.0 ? worst / size : (worst > 0.0 ? HUGE_VAL : 0.0);
}

void CheckResidueCancellation(double cancellation, const std::string& what, const std::string& fields,
                              FitServices& services) {
    // A double carries about 16 digits, so terms 1e13 times the result leave it roughly three.
    if (cancellation <= kCancellationLimit)
        return;
    Refuse(services, EDataFault::FitMisses, cancellation,
           "The fitted " + what + " rests on residues that cancel one another (together up to " + Num(cancellation) +
               " times its own size): a run would lose it in rounding. Check " + fields + ", or raise Points/Dec.");
}

void CheckEnergisation(const TEnergisation& e, const std::string& what, const std::string& fields,
                       FitServices& services) {
    // Uses the default limit of EnergisationGrew, 100 volts per volt applied.
    if (!EnergisationGrew(e))
        return;
    Refuse(services, EDataFault::Unstable, e.Peak,
           "A short energisation of the " + what + " (a step at one end, the other open) grows to " + Num(e.Peak) +
               " times the step at " + Num(e.PeakTime * 1e3) + " ms: the model is not stable. Check " + fields +
               ", or raise Points/Dec.");
}

} // namespace rz

namespace rz {

namespace {

// Carries a fault from the Held helpers up to HeldULMFault. It has no base class, so a handler for
// std::exception would not catch it.
struct THeldRefusal {
    TDataFault fault;
};

// The texts are fragments that speak of the model as it, and name the cell in words, since row and
// column are passed as 0.
[[noreturn]] void RefuseHeld(EDataFault code, double value, const std::string& text)
{
    throw THeldRefusal{MakeDataFault(code, "", 0, 0, value, text)};
}

void HeldFinite(const Matrix& m, const std::string& what)
{
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t k = 0; k < m.Cols; ++k) {
            const TComplex v = m.GetC(i, k);
            if (!std::isfinite(v.Re) || !std::isfinite(v.Im))
                RefuseHeld(EDataFault::NotANumber, v.Re,
                           "entry (" + std::to_string(i + 1) + ", " + std::to_string(k + 1) + ") of its " + what +
                               " is not a number");
        }
}

void HeldFinite(const Vector& v, const std::string& what)
{
    for (int32_t i = 0; i < v.Count; ++i) {
        const TComplex x = v.GetC(i);
        if (!std::isfinite(x.Re) || !std::isfinite(x.Im))
            RefuseHeld(EDataFault::NotANumber, x.Re,
                       "entry " + std::to_string(i + 1) + " of its " + what + " is not a number");
    }
}

// Asks for an exact match: a longer list is refused like a shorter one, because either contradicts
// the counts the model states.
void HeldSize(int32_t have, int32_t want, const std::string& what)
{
    if (have != want)
        RefuseHeld(EDataFault::NoModel, have,
                   "its " + what + " holds " + std::to_string(have) + " entries where the model has " +
                       std::to_string(want));
}

void HeldStable(const Vector& poles, const std::string& what)
{
    // HeldULMFault calls this after HeldFinite, so the poles are already numbers. A real pole is
    // printed without a j part.
    for (int32_t i = 0; i < poles.Count; ++i)
        if (!(poles.GetC(i).Re < 0.0))
            RefuseHeld(EDataFault::Unstable, poles.GetC(i).Re,
                       "the pole " + Num(poles.GetC(i).Re) +
                           (poles.GetC(i).Im != 0.0 ? (poles.GetC(i).Im > 0 ? " + j" : " - j") +
                                                          Num(std::fabs(poles.GetC(i).Im))
                                                    : std::string()) +
                           " rad/s of its " + what + " lies outside the left half plane");
}

} // namespace

// The order of the tests matters: sizes first, so that later loops and the energisation can index
// by the model's own counts, then finite values, then poles and delays, and the time run last, as
// the costliest. A default fault means that nothing was found.
TDataFault HeldULMFault(const TULMData& u, int phases, double fMax)
{
    try {
        const int32_t n = u.NumPhases;
        if (n != phases)
            RefuseHeld(EDataFault::NotTheModel, n,
                       "it is a model of " + std::to_string(n) + " phases, the section has " + std::to_string(phases));
        // Yc is stored as an upper triangle, like the residues in CheckPassiveFit, while H below
        // has a row for each of the n · n entries.
        const int32_t rows = n * (n + 1) / 2;
        HeldSize(u.YcPoles.Count, u.PolesY, "list of Yc poles");
        HeldSize(u.YcResidues.Rows, rows, "Yc residue matrix (rows)");
        HeldSize(u.YcResidues.Cols, u.PolesY, "Yc residue matrix (columns)");
        HeldSize(u.YcD.Count, rows, "list of Yc constant terms");
        HeldSize(static_cast<int32_t>(u.GroupPoles.size()), u.ModesH, "list of delay groups");
        HeldSize(u.Tau.Count, u.ModesH, "list of group delays");
        HeldSize(u.HPoles.Count, u.PolesH, "list of H poles");
        int32_t grouped = 0;
        for (int32_t g : u.GroupPoles) {
            // Negative counts are refused one by one because the sum alone could hide them: groups
            // of 5 and -2 add up to 3 poles.
            if (g < 0)
                RefuseHeld(EDataFault::NoModel, g, "a delay group claims " + std::to_string(g) + " poles");
            grouped += g;
        }
        // EnergiseULM hands out the H poles to the groups in sequence, so the counts must add up
        // to exactly PolesH for each pole to get the delay of its own group.
        HeldSize(grouped, u.PolesH, "delay groups' poles");
        HeldSize(u.HResidues.Rows, n * n, "H residue matrix (rows)");
        HeldSize(u.HResidues.Cols, u.PolesH, "H residue matrix (columns)");
        if (n < 1 || u.ModesH < 1)
            RefuseHeld(EDataFault::NoModel, n, "it holds no fitted function");
        HeldFinite(u.YcPoles, "Yc poles");
        HeldFinite(u.HPoles, "H poles");
        HeldFinite(u.YcResidues, "Yc residues");
        HeldFinite(u.HResidues, "H residues");
        HeldFinite(u.YcD, "Yc constant terms");
        HeldFinite(u.Tau, "group delays");
        // The energisation does not read the steady-state matrices, so it could not reveal a bad
        // entry in them.
        HeldFinite(u.SteadyY, "steady-state admittance");
        HeldFinite(u.SteadyInv, "steady-state transfer admittance");
        HeldFinite(u.SteadyYc, "steady-state characteristic admittance");
        HeldStable(u.YcPoles, "characteristic admittance Yc");
        HeldStable(u.HPoles, "propagation function H");
        // The run reads each end's incoming wave from what the other end sent earlier; without a
        // positive delay it would need a wave of the step still being solved.
        for (int32_t g = 0; g < u.Tau.Count; ++g)
            if (!(u.Tau.Get(g) > 0.0))
                RefuseHeld(EDataFault::NotAbove, u.Tau.Get(g),
                           "the delay of group " + std::to_string(g + 1) + " is " + Num(u.Tau.Get(g)) +
                               " s: a wave takes time to travel");
        // fMax affects only the time step of this run, not the limits its result is judged by.
        const TEnergisation e = EnergiseULM(u, fMax);
        if (EnergisationGrew(e))
            RefuseHeld(EDataFault::Unstable, e.Peak,
                       "a short energisation of it grows to " + Num(e.Peak) + " times the step at " + Num(e.PeakTime) +
                           " s: it makes energy");
    } catch (const THeldRefusal& r) {
        // Other exceptions are not caught here and pass on to the caller.
        return r.fault;
    }
    return {};
}

} // namespace rz
