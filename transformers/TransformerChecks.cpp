#include "transformers/TransformerChecks.h"

#include "numerics/NumberText.h"
#include "numerics/EnergyCheck.h"
#include "numerics/SymmetricSpread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rz::transformers {

// Named: the library builds as one unit.
namespace xfchecks {

std::string Num(double v) { return numtext::Significant(v, 10); }

// Rounding leaves the symmetry of matrices built symmetric a few ulps
// off, relative to their largest entry.
constexpr double kModelSymmetrySlack = 1e-9;

// A dialog's control, a grid's cell given column first as the grids count.
TTransformerFault Fault(EDataFault code, const char* control, int col, int row, double value, std::string text)
{
    return MakeDataFault(code, control, row, col, value, std::move(text));
}

// The bounds of a short-circuit test against the ratings of its pair: the
// test's power lies within kTestPowerSpan of the pair's ratings (tests are
// made at or near a winding's rating), and the leakage it gives, referred
// to the smaller rating of the pair, lies between kLowestLeakage and
// kHighestImpedance. Beyond them no transformer is described: a leakage of
// nothing or one that passes nothing.
constexpr double kTestPowerSpan = 1000;
constexpr double kLowestLeakage = 1e-4;  // 0.01 %
constexpr double kHighestImpedance = 10; // 1000 %

// A short-circuit test row of the pair whose rated powers are sMin <= sMax
// (0 and 0 when not known): impedance and power above 0, the power within
// the bounds, the losses (withLosses) not negative and below what the
// impedance holds, so that a leakage reactance is left, and the impedance
// within its bounds. One rule for both sequences. `pairName` as the grid's
// row is labelled; withImpedance false checks only power and losses (a
// resistance from the test with the leakage from elsewhere).
TTransformerFault CheckShortRow(const char* control, int row, const char* grid, const char* pairName,
                                               double impedance, double power, double losses, bool withLosses,
                                               double sMin = 0, double sMax = 0, bool withImpedance = true)
{
    const std::string at = std::string(grid) + ", " + pairName + ": ";
    if (withImpedance && !(impedance > 0))
        return Fault(EDataFault::NotAbove, control, 1, row, impedance,
                     at + "Imp. (%) " + Num(impedance) + ": a short-circuit impedance must lie above 0" +
                         (impedance < 0 ? " (a negative one is not the same as a positive)." : "."));
    if (!(power > 0))
        return Fault(EDataFault::NotAbove, control, 2, row, power,
                     at + "Pow. (MVA) " + Num(power) + ": the test's power must lie above 0; the impedance is a "
                                                       "per-unit value on it.");
    const bool rated = sMin > 0 && sMax >= sMin && std::isfinite(sMax);
    if (rated && !(power <= kTestPowerSpan * sMax && power >= sMin / kTestPowerSpan))
        return Fault(EDataFault::OutOfRange, control, 2, row, power,
                     at + "Pow. (MVA) " + Num(power) + " lies beyond " + Num(kTestPowerSpan) +
                         " times the pair's ratings of " + Num(sMin) + " and " + Num(sMax) +
                         " MVA: a short-circuit test is made at a winding's rating, and its impedance is a "
                         "per-unit value on that power.");
    if (withLosses && !(losses >= 0))
        return Fault(EDataFault::Below, control, 3, row, losses,
                     at + "Loss (kW) " + Num(losses) + ": losses cannot be negative.");
    if (!withImpedance)
        return {};
    // The load losses are the test's resistance: in per unit of the test's
    // power they must stay below its impedance, or no leakage reactance is
    // left for the model.
    const double rpc = withLosses ? losses / (10 * power) : 0.0;
    if (withLosses && !(rpc < impedance))
        return Fault(EDataFault::Exceeds, control, 3, row, losses,
                     at + "Loss (kW) " + Num(losses) + " is a resistance of " + Num(rpc) + " % on " + Num(power) +
                         " MVA, " + (rpc == impedance ? "equal to" : "above") + " the impedance Imp. (%) " +
                         Num(impedance) + ": the losses cannot exceed what the impedance holds" +
                         (rpc == impedance ? ", and no leakage reactance would be left." : "."));
    if (rated) {
        const double refer = sMin / power;
        const double z = impedance / 100 * refer;
        const double q = rpc / impedance;
        const double x = impedance * std::sqrt(std::max(1 - q * q, 0.0)) / 100 * refer;
        if (!(z <= kHighestImpedance))
            return Fault(EDataFault::OutOfRange, control, 1, row, impedance,
                         at + "Imp. (%) " + Num(impedance) + " on " + Num(power) + " MVA is " + Num(100 * z) +
                             " % on the pair's smaller rating of " + Num(sMin) + " MVA, above " +
                             Num(100 * kHighestImpedance) + " %: a transformer of that leakage passes next to "
                                                            "nothing.");
        if (!(x >= kLowestLeakage))
            return Fault(EDataFault::OutOfRange, control,
                         withLosses && rpc > 0 && impedance * refer / 100 >= kLowestLeakage ? 3 : 1, row,
                         withLosses && rpc > 0 && impedance * refer / 100 >= kLowestLeakage ? losses : impedance,
                         at + "Imp. (%) " + Num(impedance) + " with Loss (kW) " + Num(losses) + " on " + Num(power) +
                             " MVA leaves a leakage reactance of " + Num(100 * x) +
                             " % on the pair's smaller rating of " + Num(sMin) + " MVA, below " +
                             Num(100 * kLowestLeakage) + " %: no transformer's windings are coupled that closely.");
    }
    return {};
}

const char* const kBctranWindings[3] = {"Primary", "Secondary", "Tertiary"};
const char* const kBctranPairs[3] = {"Prim-Sec", "Prim-Tert", "Sec-Tert"};

// Three windings on one core share their leakage flux: the pair reactances,
// referred to winding 1's power (and, for an autotransformer, to its series
// and common windings), must give a leakage matrix without a negative
// eigenvalue, i.e. √x23 ≤ √x12 + √x13 and its turns. Otherwise the model
// stores negative magnetic energy and a shorted winding's current grows
// without bound.
TTransformerFault CheckLeakage(const TBctranData& d, const std::array<TBctranShortCircuit, 3>& rows,
                                              bool withLosses, const char* control, const char* grid)
{
    const double mva1 = d.Windings[0].MVA;
    std::array<double, 3> x{};
    for (size_t j = 0; j < 3; ++j) {
        const TBctranShortCircuit& r = rows[j];
        const double z = r.Zpc / 100, rr = withLosses ? r.kW / (1000 * r.MVA) : 0.0;
        // Losses above the impedance leave no reactance to judge: their own
        // rule speaks for that row.
        if (!(rr <= z))
            return {};
        x[j] = std::sqrt(z * z - rr * rr) * mva1 / r.MVA;
    }
    if (d.Windings[0].Coupl == 0) {
        const double kv1 = d.Windings[0].kV, kv2 = d.Windings[1].kV;
        const double a = kv1 / (kv1 - kv2);
        x[0] *= a * a;
        x[1] = x[0] * kv2 / kv1 + x[1] * kv1 / (kv1 - kv2) - x[2] * kv2 / (kv1 - kv2);
    }
    // The 2 × 2 leakage seen from winding 1 with windings 2 and 3 shorted.
    const double a12 = (x[1] + x[2] - x[0]) / 2;
    const TEnergyFault leak = EnergyFault({x[1], a12, a12, x[2]}, 2, -1);
    if (!leak)
        return {};
    const double smallest = leak.Smallest;
    const std::array<const char*, 3> pairs = {kBctranPairs[0], kBctranPairs[1], kBctranPairs[2]};
    std::string text = std::string(grid) + ": Imp. (%) ";
    for (size_t j = 0; j < 3; ++j)
        text += std::string(j ? (j == 2 ? " and " : ", ") : "") + pairs[j] + " " + Num(rows[j].Zpc) + " (on " +
                Num(rows[j].MVA) + " MVA)";
    text += " give the windings a leakage of negative energy (eigenvalue " + Num(smallest * 100) + " % on " +
            Num(mva1) + " MVA): no three windings on one core have them, and the model would make energy. "
                        "The square roots of the three reactances on one base must form a triangle.";
    // The user is put on the largest pair, the one too large for the other two.
    size_t largest = 0;
    for (size_t j = 1; j < 3; ++j)
        if (rows[j].Zpc * mva1 / rows[j].MVA > rows[largest].Zpc * mva1 / rows[largest].MVA)
            largest = j;
    return Fault(EDataFault::MakesEnergy, control, 1, int(largest) + 1, rows[largest].Zpc, text);
}

} // namespace xfchecks

TTransformerFault CheckBctranData(const TBctranData& d)
{
    if (!(d.Freq > 0))
        return xfchecks::Fault(EDataFault::NotAbove, "eFreq", 0, 0, d.Freq,
                     "Test frequency [Hz] " + xfchecks::Num(d.Freq) + ": the tests' frequency must lie above 0.");
    const int n = d.WindingCount();
    const char* const voltCtl[3] = {"eUrH", "eUrL", "eUrT"};
    const char* const powCtl[3] = {"ePowH", "ePowL", "ePowT"};
    const char* voltage = d.Phases() == 3 ? "L-L voltage [kV]" : "Voltage [kV]";
    for (int w = 0; w < n; ++w) {
        const TBctranWinding& wd = d.Windings[size_t(w)];
        if (!(wd.kV > 0))
            return xfchecks::Fault(EDataFault::NotAbove, voltCtl[w], 0, 0, wd.kV,
                         std::string(xfchecks::kBctranWindings[w]) + " " + voltage + " " + xfchecks::Num(wd.kV) +
                             ": a winding's rated voltage must lie above 0.");
        if (!(wd.MVA > 0))
            return xfchecks::Fault(EDataFault::NotAbove, powCtl[w], 0, 0, wd.MVA,
                         std::string(xfchecks::kBctranWindings[w]) + " Power [MVA] " + xfchecks::Num(wd.MVA) +
                             ": a winding's rated power must lie above 0.");
        // The model works in ohms and siemens of the winding's base: both
        // must be numbers.
        const double base = wd.kV * wd.kV / wd.MVA;
        if (!std::isfinite(base) || !std::isfinite(1 / base) || !std::isfinite(wd.kV * wd.kV))
            return xfchecks::Fault(EDataFault::OutOfRange, wd.kV * wd.kV / wd.MVA > 1 ? voltCtl[w] : powCtl[w], 0, 0,
                                   wd.kV * wd.kV / wd.MVA > 1 ? wd.kV : wd.MVA,
                                   std::string(xfchecks::kBctranWindings[w]) + " " + voltage + " " +
                                       xfchecks::Num(wd.kV) + " and Power [MVA] " + xfchecks::Num(wd.MVA) +
                                       ": their base impedance is beyond any number.");
    }
    if (!std::isfinite(2 * 3.14159265358979 * d.Freq * d.Windings[0].MVA))
        return xfchecks::Fault(EDataFault::OutOfRange, "eFreq", 0, 0, d.Freq,
                               "Test frequency [Hz] " + xfchecks::Num(d.Freq) +
                                   ": the model's reactances at it are beyond any number.");
    // The autotransformer's series winding carries the difference of the
    // two voltages.
    if (d.Windings[0].Coupl == 0 && !(d.Windings[1].kV < d.Windings[0].kV))
        return xfchecks::Fault(EDataFault::Order, "eUrL", 0, 0, d.Windings[1].kV,
                     std::string("Secondary ") + voltage + " " + xfchecks::Num(d.Windings[1].kV) +
                         " is not below the Primary's " + xfchecks::Num(d.Windings[0].kV) +
                         ": an autotransformer's series winding would get " +
                         xfchecks::Num((d.Windings[0].kV - d.Windings[1].kV) / std::sqrt(3.0)) +
                         " kV; the primary (A) is the winding of the higher voltage.");
    const int pairs = n * (n - 1) / 2;
    // The winding pairs 1-2, 1-3, 2-3 and their ratings.
    static const int kPairWindings[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const auto pairRatings = [&](int j, double& sMin, double& sMax) {
        const double a = d.Windings[size_t(kPairWindings[j][0])].MVA, b = d.Windings[size_t(kPairWindings[j][1])].MVA;
        sMin = std::min(a, b);
        sMax = std::max(a, b);
    };
    for (const bool positive : {true, false}) {
        if (!positive && !d.HasZeroShort)
            continue;
        const auto& rows = positive ? d.Short1 : d.Short0;
        for (int j = 0; j < pairs; ++j) {
            const TBctranShortCircuit& r = rows[size_t(j)];
            double sMin = 0, sMax = 0;
            pairRatings(j, sMin, sMax);
            if (auto f = xfchecks::CheckShortRow(positive ? "sgShortPos" : "sgShortZero", j + 1,
                                                 positive ? "Short circuit, positive sequence"
                                                          : "Short circuit, zero sequence",
                                                 xfchecks::kBctranPairs[j], r.Zpc, r.MVA, r.kW, true, sMin, sMax))
                return f;
        }
    }
    if (d.ResistancesGiven) {
        const char* const resCtl[3] = {"eRP", "eRS", "eRT"};
        for (int w = 0; w < n; ++w)
            if (!(d.Resistances[size_t(w)] >= 0))
                return xfchecks::Fault(EDataFault::Below, resCtl[w], 0, 0, d.Resistances[size_t(w)],
                                       std::string("Resist. [ohm] ") + xfchecks::kBctranWindings[w] + " " +
                                           xfchecks::Num(d.Resistances[size_t(w)]) +
                                           ": a winding resistance cannot be negative.");
    }
    // The open-circuit tests: the core draws current and takes losses; a
    // negative one would make the core a source (a negative core resistance).
    // Both tests' percentages are on the rating of the winding they were
    // performed at, as the magnetising curve takes them.
    const size_t excited = size_t(std::min<int>(d.ExcitationAt, 2));
    const double excitedMVA = d.Windings[excited].MVA;
    const std::string excitedName = xfchecks::kBctranWindings[excited];
    for (const bool positive : {true, false}) {
        if (!positive && !d.HasZeroOpen)
            continue;
        const auto& rows = positive ? d.Open1 : d.Open0;
        const char* control = positive ? "sgOpenPos" : "sgOpenZero";
        const std::string grid = positive ? "Open circuit, positive sequence" : "Open circuit, zero sequence";
        for (size_t k = 0; k < rows.size() && rows[k].Vpc != 0; ++k) {
            const std::string at = grid + ", row " + std::to_string(k + 1) + ": ";
            if (!(rows[k].Ipc >= 0))
                return xfchecks::Fault(EDataFault::Below, control, 1, int(k) + 1, rows[k].Ipc,
                                       at + "Curr (%) " + xfchecks::Num(rows[k].Ipc) +
                                           ": an excitation current cannot be negative.");
            if (!(rows[k].kW >= 0))
                return xfchecks::Fault(EDataFault::Below, control, 2, int(k) + 1, rows[k].kW,
                                       at + "Loss (kW) " + xfchecks::Num(rows[k].kW) +
                                           ": core losses cannot be negative (the core would be a source).");
            // The losses are the in-phase part of what the excitation draws:
            // no more than the voltage times the current at the winding's
            // rating. Test data typed for one rating break this when the
            // rating alone is changed, so the refusal names the test to retype.
            const double apparent = rows[k].Vpc / 100 * rows[k].Ipc / 100 * excitedMVA * 1000;
            if (rows[k].kW > apparent * (1 + 1e-12))
                return xfchecks::Fault(EDataFault::Exceeds, control, 2, int(k) + 1, rows[k].kW,
                                       at + "Loss (kW) " + xfchecks::Num(rows[k].kW) + " is above the " +
                                           xfchecks::Num(apparent) + " kVA that Volt (%) " +
                                           xfchecks::Num(rows[k].Vpc) + " and Curr (%) " +
                                           xfchecks::Num(rows[k].Ipc) + " draw on the " + excitedName + "'s " +
                                           xfchecks::Num(excitedMVA) +
                                           " MVA: a core cannot lose more than the power it draws. The test "
                                           "data stay as typed when a rating changes: retype this open-circuit "
                                           "test for " + xfchecks::Num(excitedMVA) + " MVA.");
        }
    }
    if (n == 3) {
        if (auto f = xfchecks::CheckLeakage(d, d.Short1, true, "sgShortPos", "Short circuit, positive sequence"))
            return f;
        if (d.HasZeroShort)
            if (auto f = xfchecks::CheckLeakage(d, d.Short0, false, "sgShortZero", "Short circuit, zero sequence"))
                return f;
    }
    return {};
}

// Named: the library builds as one unit.
namespace xfrecord {

using xfchecks::Fault;
using xfchecks::Num;

const char* const kWindings[4] = {"Prim.", "Sec.", "Tert.", "Quart."};
const char* const kPairNames[6] = {"P-S", "P-T", "S-T", "P-Q", "S-Q", "T-Q"};
// The windings of each pair, in pair order.
const int kPairWindings[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};

int Pairs(const tXFMR& rec) { return rec.NumWindings * (rec.NumWindings - 1) / 2; }

// One number of the record and the rule it keeps: above 0, or (`zeroOk`)
// not below 0; `finite` refuses what is not a number at all as well. The
// refusal says `item` (the label as the dialog shows it, its place first,
// up to the number), the number and `why`; an above-0 rule with
// `whyNegative` says that of a negative value.
struct TFieldRule {
    const char* control;
    int col, row; // the grid's cell, column first, from 1; 0 for an edit
    std::string item;
    double value;
    bool zeroOk;
    bool finite;
    std::string why;
    std::string whyNegative = {};
};

TTransformerFault FirstBroken(const std::vector<TFieldRule>& rules)
{
    for (const TFieldRule& r : rules) {
        const bool kept = (r.zeroOk ? r.value >= 0 : r.value > 0) && (!r.finite || std::isfinite(r.value));
        if (kept)
            continue;
        const bool negative = !r.whyNegative.empty() && r.value < 0;
        const EDataFault code = r.zeroOk || negative ? EDataFault::Below : EDataFault::NotAbove;
        return Fault(code, r.control, r.col, r.row, r.value, r.item + Num(r.value) + (negative ? r.whyNegative : r.why));
    }
    return {};
}

TTransformerFault Frequency(const tXFMR& rec)
{
    return FirstBroken({{"eFreq", 0, 0, "Test frequency [Hz] ", rec.Freq, false, false,
                         ": the transformer's frequency must lie above 0."}});
}

TTransformerFault Ratings(const tXFMR& rec)
{
    std::vector<TFieldRule> rules;
    for (int w = 0; w < rec.NumWindings; ++w) {
        const std::string at = std::string("Ratings, ") + kWindings[w] + ": ";
        rules.push_back({"sgRatingsConnections", w + 1, 1, at + "L-L voltage [kV] ", rec.Ur[size_t(w)], false, false,
                         ": a winding's rated voltage must lie above 0."});
        rules.push_back({"sgRatingsConnections", w + 1, 2, at + "Power [MVA] ", rec.Sr[size_t(w)], false, false,
                         ": a winding's rated power must lie above 0."});
    }
    return FirstBroken(rules);
}

// An autotransformer winding (A) and the next winding share their turns:
// the series part carries the difference of their phase voltages.
TTransformerFault AutoVoltages(const tXFMR& rec)
{
    auto phase = [&](int w) {
        return rec.Coupl[size_t(w)] == 1 ? rec.Ur[size_t(w)] : rec.Ur[size_t(w)] / std::sqrt(3.0);
    };
    int w = 0;
    while (w + 1 < rec.NumWindings && rec.Coupl[size_t(w)] != 2)
        ++w;
    if (w + 1 >= rec.NumWindings || phase(w + 1) < phase(w))
        return {};
    return Fault(EDataFault::Order, "sgRatingsConnections", w + 2, 1, rec.Ur[size_t(w + 1)],
                 std::string("Ratings, ") + kWindings[w + 1] + ": L-L voltage [kV] " + Num(rec.Ur[size_t(w + 1)]) +
                     " is not below the " + kWindings[w] + " winding's " + Num(rec.Ur[size_t(w)]) +
                     ": the autotransformer's series winding would get " + Num(phase(w) - phase(w + 1)) +
                     " kV; the A winding is the one of the higher voltage.");
}

// The positive-sequence tests where the model takes them: the leakage
// their impedances, the windings' resistances their losses and powers.
TTransformerFault ShortCircuits(const tXFMR& rec)
{
    const bool leakage = rec.LBasedOn == tBasedOn::tbTestReport;
    const bool resistance = rec.RBasedOn == tBasedOn::tbTestReport;
    if (!leakage && !resistance)
        return {};
    const char* control = leakage ? "sgShortPos" : "sgRShortPos";
    for (int k = 0; k < Pairs(rec); ++k) {
        const tShortCirRec& t = rec.TestReport.ShortPos[size_t(k)];
        const double a = rec.Sr[size_t(kPairWindings[k][0])], b = rec.Sr[size_t(kPairWindings[k][1])];
        if (auto f = xfchecks::CheckShortRow(control, k + 1, "Short circuit, positive sequence", kPairNames[k],
                                             t.Impedance, t.BasePower, t.Losses, true, std::min(a, b), std::max(a, b),
                                             leakage))
            return f;
        // The windings' resistances are the test's losses: none leaves a
        // winding without the branch its resistance stands on.
        if (resistance)
            if (auto f = FirstBroken({{control, 3, k + 1,
                                       std::string("Short circuit, positive sequence, ") + kPairNames[k] +
                                           ": Loss (kW) ",
                                       t.Losses, false, false,
                                       ": the windings' resistances come from the load losses, which must lie above "
                                       "0."}}))
                return f;
    }
    return {};
}

// Two windings share the pair's resistance by the primary's portion.
TTransformerFault ResistancePortion(const tXFMR& rec)
{
    const bool pairResistances = rec.RBasedOn == tBasedOn::tbTestReport ||
                                 (rec.RBasedOn == tBasedOn::tbTypical && rec.Typical.RUSP);
    if (!pairResistances || rec.NumWindings != 2 || (rec.PResPortion > 0 && rec.PResPortion < 1))
        return {};
    return Fault(EDataFault::OutOfRange, "lePResPortion", 0, 0, rec.PResPortion,
                 "Portion on primary " + Num(rec.PResPortion) +
                     ": it must lie between 0 and 1 (both excluded), or a winding is left without resistance.");
}

// The windings' leakage seen from the primary with the others shorted:
// M(i, j) = (x1i + x1j − xij)/2 on one base, i, j = 2..n. A negative
// eigenvalue is a leakage of negative energy.
TTransformerFault TestLeakage(const tXFMR& rec)
{
    const int n = rec.NumWindings, pairs = Pairs(rec);
    if (rec.LBasedOn != tBasedOn::tbTestReport || n < 3)
        return {};
    static const int index[4][4] = {{-1, 0, 1, 3}, {0, -1, 2, 4}, {1, 2, -1, 5}, {3, 4, 5, -1}};
    std::array<double, 6> x{};
    for (int k = 0; k < pairs; ++k) {
        const tShortCirRec& t = rec.TestReport.ShortPos[size_t(k)];
        const double z = t.Impedance / 100, r = t.Losses / (1000 * t.BasePower);
        // Losses above the impedance leave no reactance to judge.
        if (!(r <= z))
            return {};
        x[size_t(k)] = std::sqrt(z * z - r * r) * rec.Sr[0] / t.BasePower;
    }
    const int m = n - 1;
    std::vector<double> a(size_t(m * m));
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= m; ++j)
            a[size_t((i - 1) * m + j - 1)] =
                i == j ? x[size_t(index[0][i])]
                       : (x[size_t(index[0][i])] + x[size_t(index[0][j])] - x[size_t(index[i][j])]) / 2;
    if (!EnergyFault(a, m, -1))
        return {};
    std::string text = "Short circuit, positive sequence: Impedance";
    int largest = 0;
    for (int k = 0; k < pairs; ++k) {
        text += std::string(k ? (k == pairs - 1 ? " and " : ", ") : " ") + kPairNames[k] + " " +
                Num(rec.TestReport.ShortPos[size_t(k)].Impedance) + " % (on " +
                Num(rec.TestReport.ShortPos[size_t(k)].BasePower) + " MVA)";
        if (x[size_t(k)] > x[size_t(largest)])
            largest = k;
    }
    text += " give the windings a leakage of negative energy: no windings on one core have them, and the model "
            "would make energy. The square roots of the reactances on one base must form triangles.";
    return Fault(EDataFault::MakesEnergy, "sgShortPos", 1, largest + 1,
                 rec.TestReport.ShortPos[size_t(largest)].Impedance, text);
}

// Design data the model takes: the core and the windings have a size, the
// channels between them are no narrower than nothing. A zero or negative
// one gives a model that stores negative energy.
TTransformerFault DesignGeometry(const tXFMR& rec)
{
    const bool leakage = rec.LBasedOn == tBasedOn::tbDesign;
    if (!leakage && rec.CBasedOn != tBasedOn::tbDesign)
        return {};
    const tDesignData& dd = rec.DesignData;
    const char* grid = leakage ? "sgLDesign" : "sgCDesign";
    std::vector<TFieldRule> rules = {
        {leakage ? "leLCoreDiam" : "leCCoreDiam", 0, 0, "Core diameter (c) ", dd.CoreDiam, false, true,
         " m: the core's diameter must lie above 0; the leakage flux paths are measured from it."}};
    for (int k = 0; k < rec.NumWindings; ++k) {
        const std::string at = "Design, Winding " + std::to_string(k + 1) + ": ";
        rules.push_back({grid, 1, k + 1, at + "a [m] ", dd.LeakChan[size_t(k)].a, true, true,
                         ": a channel's width cannot be negative (the leakage would store negative energy)."});
        rules.push_back({grid, 2, k + 1, at + "b [m] ", dd.Winding[size_t(k)].b, false, true,
                         ": a winding's radial build must lie above 0."});
        rules.push_back({grid, 3, k + 1, at + "h or w [m] ", dd.Winding[size_t(k)].h, false, true,
                         ": a winding's height must lie above 0."});
    }
    return FirstBroken(rules);
}

// The windings' turns scale every design value to the winding next to the
// core; a pancake winding's flux paths are counted per pancake.
TTransformerFault DesignTurns(const tXFMR& rec)
{
    const bool l = rec.LBasedOn == tBasedOn::tbDesign, r = rec.RBasedOn == tBasedOn::tbDesign;
    std::vector<TFieldRule> rules;
    if (l || r || rec.CoreBasedOn == tBasedOn::tbDesign)
        rules.push_back({l ? "leLIturns" : r ? "leRIturns" : "leCoreIturns", 0, 0, "#Wind. 1 turns ",
                         double(rec.DesignData.nIturns), false, false,
                         ": the winding next to the core has turns above 0; the design's inductances, resistances "
                         "and core flux all follow from them."});
    if (l && rec.DesignData.TypeOfWinding == tWinding::Pancake)
        rules.push_back({"leLPancakes", 0, 0, "#Wind. 1 pancakes ", double(rec.DesignData.sHV), false, false,
                         ": a pancake winding has pancakes above 0; its leakage is counted per pancake."});
    return FirstBroken(rules);
}

// The leg's flux crosses its area along its length: a core of no size, or
// a negative one, has a negative reluctance and a loss resistance that
// gives power. H = a·B/(1 - b·|B|) rises with B for a > 0 and b >= 0; the
// loss (f/50)^1.5·(d·B² + e·B^10) is no gain for d, e >= 0; the losses
// follow the steel's mass.
TTransformerFault CoreDesign(const tXFMR& rec)
{
    if (rec.CoreBasedOn != tBasedOn::tbDesign)
        return {};
    const tCoreDim& leg = rec.DesignData.LegDim;
    const tCore& c = rec.Core;
    const std::string size = ": the leg's size must lie above 0; its magnetising curve and losses follow from it.";
    const std::string falls = ": it cannot be negative, or the core's curve falls or its losses turn into a source.";
    return FirstBroken({{"sgCoreDim", 1, 1, "Core dim., Leg: Area [m^2] ", leg.Area, false, true, size},
                        {"sgCoreDim", 2, 1, "Core dim., Leg: Length [m] ", leg.Length, false, true, size},
                        {"leCoreA", 0, 0, "a= ", c.a, false, true,
                         ": it must lie above 0, or the core draws no magnetising current."},
                        {"leCoreB", 0, 0, "b= ", c.b, true, true, falls},
                        {"leCoreD", 0, 0, "d= ", c.d, true, true, falls},
                        {"leCoreE", 0, 0, "e= ", c.e, true, true, falls},
                        {"leCoreS", 0, 0, "Dens= ", c.Density, false, true,
                         ": the core steel's density must lie above 0; the core's losses follow its mass."}});
}

// The conductors conduct: a zero or negative one silently drops a loss.
TTransformerFault DesignResistances(const tXFMR& rec)
{
    if (rec.RBasedOn != tBasedOn::tbDesign)
        return {};
    std::vector<TFieldRule> rules;
    for (int k = 0; k < rec.NumWindings; ++k) {
        const tWindingDesign& w = rec.DesignData.Winding[size_t(k)];
        const std::string at = "Design resistances, Winding " + std::to_string(k + 1) + ": ";
        const std::pair<const char*, double> fields[] = {{"Cond. [S/m] ", w.Cond},
                                                         {"Width [mm] ", w.CondWidth},
                                                         {"Height [mm] ", w.CondHeight},
                                                         {"#parallel ", double(w.Parallel)},
                                                         {"Len. [m/turn] ", w.TurnLength}};
        for (int c = 0; c < 5; ++c)
            rules.push_back({"sgRDesign", c + 1, k + 1, at + fields[c].first, fields[c].second, false, true,
                             ": it must lie above 0, or the winding has no resistance of its own."});
    }
    return FirstBroken(rules);
}

// Typical values the user edited: pair resistances above 0, and leakage
// reactances above 0 that, referred to the pair's smaller rating, lie
// within the bounds of a test's.
TTransformerFault TypicalValues(const tXFMR& rec)
{
    std::vector<TFieldRule> rules;
    if (rec.RBasedOn == tBasedOn::tbTypical && rec.Typical.RUSP)
        for (int k = 0; k < Pairs(rec); ++k)
            rules.push_back({"sgRTypical", 1, k + 1, std::string("Typical resistances, ") + kPairNames[k] + ": R[%] ",
                             rec.Typical.R[size_t(k)], false, true,
                             ": it must lie above 0, or a winding is left without resistance.",
                             ": a resistance cannot be negative (the winding would make energy)."});
    if (auto f = FirstBroken(rules))
        return f;
    if (rec.LBasedOn != tBasedOn::tbTypical)
        return {};
    for (int k = 0; k < Pairs(rec); ++k) {
        const double x = rec.Typical.X[size_t(k)];
        const std::string at = std::string("Typical reactances, ") + kPairNames[k] + ": X[%] ";
        if (auto f = FirstBroken({{"sgLTypical", 1, k + 1, at, x, false, false,
                                   ": a leakage reactance must lie above 0."}}))
            return f;
        const double a = rec.Sr[size_t(kPairWindings[k][0])], b = rec.Sr[size_t(kPairWindings[k][1])];
        const double referred = x / 100 * std::min(a, b) / rec.Sr[0];
        if (!(referred >= xfchecks::kLowestLeakage && referred <= xfchecks::kHighestImpedance))
            return Fault(EDataFault::OutOfRange, "sgLTypical", 1, k + 1, x,
                         at + Num(x) + " on the Prim.'s " + Num(rec.Sr[0]) + " MVA is " + Num(100 * referred) +
                             " % on the pair's smaller rating: a leakage lies between " +
                             Num(100 * xfchecks::kLowestLeakage) + " % and " +
                             Num(100 * xfchecks::kHighestImpedance) + " % of it.");
    }
    return {};
}

// The leakage model is the transformer: without a basis it has none.
TTransformerFault LeakageBasis(const tXFMR& rec)
{
    if (rec.LBasedOn != tBasedOn::tbOmit)
        return {};
    return Fault(EDataFault::NoModel, "cbLBasedOn", 0, 0, 0,
                 "Ind. (the inductance source): none is chosen; the leakage model is the transformer's coupling and "
                 "must be built from design data, a test report or typical values.");
}

// The record's checks in the order the dialog's pages read, the first
// fault winning. Each takes a record of 2 to 4 windings.
using TRecordCheck = TTransformerFault (*)(const tXFMR&);
constexpr TRecordCheck kRecordChecks[] = {Ratings,        AutoVoltages,   ShortCircuits,     ResistancePortion,
                                          TestLeakage,    DesignGeometry, DesignTurns,       CoreDesign,
                                          DesignResistances, TypicalValues, LeakageBasis};

} // namespace xfrecord

TTransformerFault CheckXfmrRecord(const tXFMR& rec)
{
    if (auto f = xfrecord::Frequency(rec))
        return f;
    // The model build names a winding count outside 2..4 itself.
    if (rec.NumWindings < 2 || rec.NumWindings > 4)
        return {};
    for (const xfrecord::TRecordCheck check : xfrecord::kRecordChecks)
        if (auto f = check(rec))
            return f;
    return {};
}

TDataFault XfmrResistanceFault(const tXFMR& rec, int order)
{
    if (rec.RBasedOn == tBasedOn::tbOmit)
        return {};
    static const char* const what[6] = {"series resistance r1 [ohm]", "ladder resistance r2 [ohm]",
                                        "ladder resistance r3 [ohm]", "ladder inductance r4 [mH]",
                                        "ladder inductance r5 [mH]",  "ladder inductance r6 [mH]"};
    const int windings = std::min<int>(rec.NumWindings, 6);
    const bool ladder = rec.RFReqDep != 0;
    auto item = [&](int w, int k) {
        return "R[" + std::to_string(w + 1) + "] of winding " + std::to_string(w + 1) + ", its " + what[k] + " " +
               xfchecks::Num(rec.R[size_t(w)][size_t(k)]);
    };
    for (int w = 0; w < windings; ++w)
        for (int k = 0; k < (ladder ? 6 : 1); ++k) {
            const double v = rec.R[size_t(w)][size_t(k)];
            if (!std::isfinite(v))
                return MakeDataFault(EDataFault::NotANumber, "R", w + 1, k + 1, v,
                                            item(w, k) + ": it is not a number");
            if (k < 5 && !(v > 0))
                return MakeDataFault(EDataFault::NotAbove, "R", w + 1, k + 1, v,
                                     item(w, k) + ": it must lie above 0" +
                                         (k == 0
                                              ? std::string(", a winding without resistance has no branch to stand on")
                                              : std::string(", a cell of the fitted ladder has no model otherwise")));
        }
    if (!ladder)
        return {};
    const int phases = rec.NumPhases;
    if (phases < 1 || order < phases || order % phases != 0 || order > kXfmrMatrixOrder)
        return {}; // the matrix gate speaks for the order
    const int block = order / phases;
    // The conductor of each winding's terminal within a phase block: a
    // zigzag winding takes two, its first half at the terminal.
    std::vector<int> conductor(size_t(windings), 0);
    for (int w = 0, k = 0; w < windings; ++w) {
        conductor[size_t(w)] = k;
        k += rec.Coupl[size_t(w)] == 3 ? 2 : 1;
    }
    const size_t n = size_t(order);
    std::vector<double> a(n * n), e(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            a[i * n + j] = rec.A[i][j];
    std::vector<double> d(n, 0.0);
    for (int p = 0; p < phases; ++p)
        for (int w = 0; w < windings; ++w) {
            const int k = p * block + conductor[size_t(w)];
            if (k < order)
                d[size_t(k)] = rec.R[size_t(w)][5] / 1000;
        }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            double v = a[i * n + j];
            for (size_t k = 0; k < n; ++k)
                v += a[i * n + k] * d[k] * a[k * n + j];
            e[i * n + j] = v;
        }
    const TSymmetricSpread leakage = SymmetricSpread(a, order);
    const TSymmetricSpread whole = SymmetricSpread(e, order);
    const double floor = std::min(leakage.Smallest, 0.0) - kEnergySlack * std::max(leakage.Largest, whole.Largest);
    if (std::isfinite(whole.Smallest) && whole.Smallest >= floor)
        return {};
    // The winding whose compensation is the largest part of its own
    // short-circuit inductance is the one to name.
    int worst = 0;
    double share = -1;
    for (int w = 0; w < windings; ++w) {
        const size_t k = size_t(conductor[size_t(w)]);
        const double s = k < n ? -rec.R[size_t(w)][5] / 1000 * rec.A[k][k] : 0.0;
        if (s > share) {
            share = s;
            worst = w;
        }
    }
    return MakeDataFault(
        EDataFault::MakesEnergy, "R", worst + 1, 6, rec.R[size_t(worst)][5],
        item(worst, 5) + " with r4 " + xfchecks::Num(rec.R[size_t(worst)][3]) + " and r5 " +
            xfchecks::Num(rec.R[size_t(worst)][4]) +
            ": the ladder's compensating inductance is larger than the leakage it lies in series with, and the "
            "winding would store negative energy (eigenvalue " + xfchecks::Num(whole.Smallest) +
            " 1/H); the fitted cells must be smaller");
}


bool XfmrHasModel(const tXFMR& rec)
{
    const int order = std::min(rec.NumPhases * (rec.WindingPositions() + 1), kXfmrMatrixOrder);
    for (int i = 0; i < order; ++i)
        for (int j = 0; j < order; ++j)
            if (rec.A[size_t(i)][size_t(j)] != 0)
                return true;
    return false;
}

TDataFault XfmrModelFault(const tXFMR& x, int n)
{
    static const char* const role[4] = {"fl-leg", "fl-yoke", "fl-out", "fl-limb"};
    if (n < 1 || n > kXfmrMatrixOrder)
        return MakeDataFault(EDataFault::NoModel, "A", 0, 0, n,
                          "the model's order " + std::to_string(n) + " lies outside 1.." +
                              std::to_string(kXfmrMatrixOrder));
    if (!XfmrHasModel(x))
        return MakeDataFault(EDataFault::NoModel, "A", 0, 0, 0,
                          "the inverse inductance matrix A is empty: the transformer holds no model");
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(x.A[size_t(i)][size_t(j)]))
                return MakeDataFault(EDataFault::NotANumber, "A", i + 1, j + 1, x.A[size_t(i)][size_t(j)],
                                  "A[" + std::to_string(i + 1) + "][" + std::to_string(j + 1) +
                                      "] of the inverse inductance matrix is not a number: the leakage model must "
                                      "be built again");
    const int windings = std::min<int>(x.NumWindings, 6);
    const int cOrder = std::min(std::max<int>(x.NumPhases, 1) * windings, kXfmrMatrixOrder);
    if (x.CBasedOn != tBasedOn::tbOmit)
        for (int i = 0; i < cOrder; ++i)
            for (int j = 0; j < cOrder; ++j)
                if (!std::isfinite(x.C[size_t(i)][size_t(j)]))
                    return MakeDataFault(EDataFault::NotANumber, "C", i + 1, j + 1, x.C[size_t(i)][size_t(j)],
                                      "C[" + std::to_string(i + 1) + "][" + std::to_string(j + 1) +
                                          "] of the capacitance matrix is not a number: the capacitances must be "
                                          "built again");
    // Whatever the windings connect to, their flux linkages and charges
    // store energy: both matrices symmetric and of no negative energy, for
    // every connection. A model stored before this held is refused too.
    const struct {
        const tXFMRMatrix3* m;
        int order;
        const char* name;
        const char* field;
        const char* mend;
    } matrices[] = {{&x.A, n, "inverse inductance matrix", "A", "the leakage model must be built again"},
                    {&x.C, cOrder, "capacitance matrix", "C", "the capacitances must be built again"}};
    for (const auto& [m, order, name, field, mend] : matrices) {
        if (order < 1)
            continue;
        const size_t k = size_t(order);
        std::vector<double> a(k * k);
        for (size_t i = 0; i < k; ++i)
            for (size_t j = 0; j < k; ++j)
                a[i * k + j] = (*m)[i][j];
        const TEnergyFault f = EnergyFault(a, order, xfchecks::kModelSymmetrySlack);
        if (f.What == TEnergyFault::Kind::NotFinite)
            return MakeDataFault(EDataFault::NotANumber, field, f.Row, f.Column,
                                 (*m)[size_t(f.Row - 1)][size_t(f.Column - 1)],
                                 std::string("the ") + name + " is not a number at row " + std::to_string(f.Row) +
                                     ", column " + std::to_string(f.Column) + "; " + mend);
        if (f.What == TEnergyFault::Kind::NotSymmetric)
            return MakeDataFault(EDataFault::NotSymmetric, field, f.Row, f.Column,
                                 (*m)[size_t(f.Row - 1)][size_t(f.Column - 1)],
                                 std::string("the ") + name + " is not symmetric at row " + std::to_string(f.Row) +
                                     ", column " + std::to_string(f.Column) +
                                     ": the windings would not be reciprocal; " + mend);
        if (f)
            return MakeDataFault(EDataFault::MakesEnergy, field, 0, 0, f.Smallest,
                                 std::string("the ") + name + " has the negative eigenvalue " +
                                     xfchecks::Num(f.Smallest) + ": the model would make energy; " + mend);
    }
    if (auto fault = XfmrResistanceFault(x, n))
        return fault;
    if (x.CoreBasedOn == tBasedOn::tbOmit)
        return {};
    if (!(std::isfinite(x.Freq) && x.Freq > 0))
        return MakeDataFault(EDataFault::NotAbove, "Freq", 0, 0, x.Freq,
                          "Freq, the test frequency [Hz] " + xfchecks::Num(x.Freq) +
                              ": the core's damping and losses need one above 0");
    const auto& c = x.Core;
    const bool hysteresis = c.TypeInductance > 1;
    for (int k = 0; k < std::min<int>(x.TypeOfCore, 3) + 1; ++k) {
        const auto kk = size_t(k);
        const std::string sat = "Core.Saturation[" + std::to_string(k + 1) + "] (" + role[k] + ")";
        const std::string loss = "Core.Losses[" + std::to_string(k + 1) + "] (" + role[k] + ")";
        const auto point = [](const tCurve& t, int i, const char* xn, const char* yn) {
            return ", point " + std::to_string(i + 1) + " (" + xn + " " + xfchecks::Num(t.X[size_t(i)]) +
                   ", " + yn + " " + xfchecks::Num(t.Y[size_t(i)]) + ")";
        };
        // A curve of several points is mirrored through the origin: it
        // starts above 0 and rises from point to point, the loss current
        // of a resistance curve may stand still (no current for a rise of
        // the voltage), a magnetising current may not.
        // The curve's leg is its row, the point its column.
        const auto rising = [&](const tCurve& t, const char* field, const std::string& name, const char* xn,
                                const char* yn, bool currentMayRepeat) -> TDataFault {
            const int m = std::min<int>(t.Count, 10);
            for (int i = 0; i < m; ++i) {
                const auto ii = size_t(i);
                if (!std::isfinite(t.X[ii]) || !std::isfinite(t.Y[ii]))
                    return MakeDataFault(EDataFault::NotANumber, field, k + 1, i + 1,
                                      std::isfinite(t.X[ii]) ? t.Y[ii] : t.X[ii],
                                      name + point(t, i, xn, yn) + " is not a number");
                const double below = i == 0 ? 0.0 : t.Y[ii - 1];
                const bool up = t.X[ii] > (i == 0 ? 0.0 : t.X[ii - 1]) &&
                                (t.Y[ii] > below || (currentMayRepeat && t.Y[ii] == below));
                if (!up)
                    return MakeDataFault(i == 0 ? EDataFault::NotAbove : EDataFault::Order, field, k + 1, i + 1,
                                      t.X[ii],
                                      name + point(t, i, xn, yn) +
                                          (i == 0 ? std::string(": the first point must lie above 0")
                                                  : ": both values must rise from point " + std::to_string(i) +
                                                        " to point " + std::to_string(i + 1)));
            }
            return {};
        };
        const auto& s = c.Saturation[kk];
        const auto& l = c.Losses[kk];
        if (s.Count >= 2) {
            if (TDataFault why = rising(s, "Core.Saturation", sat, "flux", "current", false))
                return why;
        } else if (s.Y[0] != 0 && !(std::isfinite(s.X[0] / s.Y[0]) && s.X[0] / s.Y[0] > 0)) {
            return MakeDataFault(EDataFault::NotAbove, "Core.Saturation", k + 1, 1, s.X[0] / s.Y[0],
                              sat + point(s, 0, "flux", "current") + ": its inductance must lie above 0");
        }
        if (l.Count >= 2) {
            if (TDataFault why = rising(l, "Core.Losses", loss, "voltage", "current", true))
                return why;
        } else if (l.Y[0] != 0 && !(std::isfinite(l.X[0] / l.Y[0]) && l.X[0] / l.Y[0] > 0)) {
            return MakeDataFault(EDataFault::NotAbove, "Core.Losses", k + 1, 1, l.X[0] / l.Y[0],
                              loss + point(l, 0, "voltage", "current") + ": its resistance must lie above 0");
        }
        if (s.Count >= 2 && c.FinalSeg && !(std::isfinite(c.FinalSlopeInductance) && c.FinalSlopeInductance >= 0))
            return MakeDataFault(EDataFault::Below, "Core.FinalSlopeInductance", 0, 0, c.FinalSlopeInductance,
                              "Core.FinalSlopeInductance " + xfchecks::Num(c.FinalSlopeInductance) +
                                  " mH: the final segment of " + sat + " must not fall");
        if (s.Count >= 2 && hysteresis) {
            const int m = std::min<int>(s.Count, 10);
            if (!(std::isfinite(l.X[0]) && std::isfinite(l.Y[0]) && l.X[0] >= 0 && l.Y[0] >= 0))
                return MakeDataFault(EDataFault::Below, "Core.Losses", k + 1, 1, std::min(l.X[0], l.Y[0]),
                                  loss + point(l, 0, "voltage", "current") +
                                      ": the hysteresis loop takes its width from this loss, which must be a "
                                      "number of 0 or more");
            if (!(std::isfinite(c.HystLoss) && c.HystLoss >= 0))
                return MakeDataFault(EDataFault::Below, "Core.HystLoss", 0, 0, c.HystLoss,
                                  "Core.HystLoss " + xfchecks::Num(c.HystLoss) +
                                      " %: the hysteresis loss must be a number of 0 or more");
            if (m > 2) {
                // The loop's inner points move right by the loss current;
                // they must stay left of the knee they lead to.
                const double h = c.HystLoss > 0 ? c.HystLoss / 100 : 0.5;
                const double e = s.X[size_t(m - 2)] / s.X[size_t((m + 1) / 2 - 1)];
                const double di = l.X[0] * l.Y[0] * h * e * e / (2 * x.Freq) /
                                  (s.X[size_t(m - 2)] + s.X[size_t(m - 3)]);
                if (!(s.Y[size_t(m - 3)] + di < s.Y[size_t(m - 2)]))
                    return MakeDataFault(EDataFault::Exceeds, "Core.HystLoss", 0, 0, c.HystLoss,
                                      "Core.HystLoss " + xfchecks::Num(c.HystLoss) + " % with " + loss +
                                          point(l, 0, "voltage", "current") + ": the loop's width " +
                                          xfchecks::Num(di) + " A moves point " + std::to_string(m - 2) + " of " +
                                          sat + " beyond point " + std::to_string(m - 1) +
                                          ", and the loop would fall");
            }
        }
    }
    if (x.TypeOfCore >= 1) {
        if (!(std::isfinite(c.ZeroInductance) && c.ZeroInductance >= 0))
            return MakeDataFault(EDataFault::Below, "Core.ZeroInductance", 0, 0, c.ZeroInductance,
                              "Core.ZeroInductance " + xfchecks::Num(c.ZeroInductance) +
                                  " mH: the zero-sequence inductance must be a number of 0 or more");
        if (!(std::isfinite(c.DampingResistance) && c.DampingResistance >= 0))
            return MakeDataFault(EDataFault::Below, "Core.DampingResistance", 0, 0, c.DampingResistance,
                              "Core.DampingResistance " + xfchecks::Num(c.DampingResistance) +
                                  " ohm: the zero-sequence damping must be a number of 0 or more");
    }
    return {};
}


} // namespace rz::transformers
