#include "transformers/TransformerChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace rz::transformers {

// Named: the library builds as one unit.
namespace xfchecks {

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

TTransformerFault Fault(const char* control, int col, int row, double value, std::string text)
{
    return TTransformerFault{control, col, row, value, std::move(text)};
}

// A short-circuit test row: impedance and power above 0, losses not
// negative. `pairName` as the grid's row is labelled.
std::optional<TTransformerFault> CheckShortRow(const char* control, int row, const char* grid, const char* pairName,
                                               double impedance, double power, double losses, bool withLosses)
{
    const std::string at = std::string(grid) + ", " + pairName + ": ";
    if (!(impedance > 0))
        return Fault(control, 1, row, impedance,
                     at + "Imp. (%) " + Num(impedance) + ": a short-circuit impedance must lie above 0" +
                         (impedance < 0 ? " (a negative one is not the same as a positive)." : "."));
    if (!(power > 0))
        return Fault(control, 2, row, power,
                     at + "Pow. (MVA) " + Num(power) + ": the test's power must lie above 0; the impedance is a "
                                                       "per-unit value on it.");
    if (withLosses && !(losses >= 0))
        return Fault(control, 3, row, losses, at + "Loss (kW) " + Num(losses) + ": losses cannot be negative.");
    return std::nullopt;
}

const char* const kBctranWindings[3] = {"Primary", "Secondary", "Tertiary"};
const char* const kBctranPairs[3] = {"Prim-Sec", "Prim-Tert", "Sec-Tert"};

// Three windings on one core share their leakage flux: the pair reactances,
// referred to winding 1's power (and, for an autotransformer, to its series
// and common windings), must give a leakage matrix without a negative
// eigenvalue, i.e. √x23 ≤ √x12 + √x13 and its turns. Otherwise the model
// stores negative magnetic energy and a shorted winding's current grows
// without bound.
std::optional<TTransformerFault> CheckLeakage(const TBctranData& d, const std::array<TBctranShortCircuit, 3>& rows,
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
            return std::nullopt;
        x[j] = std::sqrt(z * z - rr * rr) * mva1 / r.MVA;
    }
    if (d.Windings[0].Coupl == 0) {
        const double kv1 = d.Windings[0].kV, kv2 = d.Windings[1].kV;
        const double a = kv1 / (kv1 - kv2);
        x[0] *= a * a;
        x[1] = x[0] * kv2 / kv1 + x[1] * kv1 / (kv1 - kv2) - x[2] * kv2 / (kv1 - kv2);
    }
    // The 2 × 2 leakage seen from winding 1 with windings 2 and 3 shorted.
    const double a11 = x[1], a22 = x[2], a12 = (x[1] + x[2] - x[0]) / 2;
    const double mean = (a11 + a22) / 2, half = std::hypot((a11 - a22) / 2, a12);
    const double smallest = mean - half;
    if (smallest >= -1e-12 * (mean + half))
        return std::nullopt;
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
    return Fault(control, 1, int(largest) + 1, rows[largest].Zpc, text);
}

} // namespace xfchecks

std::optional<TTransformerFault> CheckBctranData(const TBctranData& d)
{
    if (!(d.Freq > 0))
        return xfchecks::Fault("eFreq", 0, 0, d.Freq,
                     "Test frequency [Hz] " + xfchecks::Num(d.Freq) + ": the tests' frequency must lie above 0.");
    const int n = d.WindingCount();
    const char* const voltCtl[3] = {"eUrH", "eUrL", "eUrT"};
    const char* const powCtl[3] = {"ePowH", "ePowL", "ePowT"};
    const char* voltage = d.Phases() == 3 ? "L-L voltage [kV]" : "Voltage [kV]";
    for (int w = 0; w < n; ++w) {
        const TBctranWinding& wd = d.Windings[size_t(w)];
        if (!(wd.kV > 0))
            return xfchecks::Fault(voltCtl[w], 0, 0, wd.kV,
                         std::string(xfchecks::kBctranWindings[w]) + " " + voltage + " " + xfchecks::Num(wd.kV) +
                             ": a winding's rated voltage must lie above 0.");
        if (!(wd.MVA > 0))
            return xfchecks::Fault(powCtl[w], 0, 0, wd.MVA,
                         std::string(xfchecks::kBctranWindings[w]) + " Power [MVA] " + xfchecks::Num(wd.MVA) +
                             ": a winding's rated power must lie above 0.");
        // The model works in ohms and siemens of the winding's base: both
        // must be numbers.
        const double base = wd.kV * wd.kV / wd.MVA;
        if (!std::isfinite(base) || !std::isfinite(1 / base) || !std::isfinite(wd.kV * wd.kV))
            return xfchecks::Fault(wd.kV * wd.kV / wd.MVA > 1 ? voltCtl[w] : powCtl[w], 0, 0,
                                   wd.kV * wd.kV / wd.MVA > 1 ? wd.kV : wd.MVA,
                                   std::string(xfchecks::kBctranWindings[w]) + " " + voltage + " " +
                                       xfchecks::Num(wd.kV) + " and Power [MVA] " + xfchecks::Num(wd.MVA) +
                                       ": their base impedance is beyond any number.");
    }
    if (!std::isfinite(2 * 3.14159265358979 * d.Freq * d.Windings[0].MVA))
        return xfchecks::Fault("eFreq", 0, 0, d.Freq,
                               "Test frequency [Hz] " + xfchecks::Num(d.Freq) +
                                   ": the model's reactances at it are beyond any number.");
    // The autotransformer's series winding carries the difference of the
    // two voltages.
    if (d.Windings[0].Coupl == 0 && !(d.Windings[1].kV < d.Windings[0].kV))
        return xfchecks::Fault("eUrL", 0, 0, d.Windings[1].kV,
                     std::string("Secondary ") + voltage + " " + xfchecks::Num(d.Windings[1].kV) +
                         " is not below the Primary's " + xfchecks::Num(d.Windings[0].kV) +
                         ": an autotransformer's series winding would get " +
                         xfchecks::Num((d.Windings[0].kV - d.Windings[1].kV) / std::sqrt(3.0)) +
                         " kV; the primary (A) is the winding of the higher voltage.");
    const int pairs = n * (n - 1) / 2;
    for (int j = 0; j < pairs; ++j) {
        const TBctranShortCircuit& r = d.Short1[size_t(j)];
        if (auto f = xfchecks::CheckShortRow("sgShortPos", j + 1, "Short circuit, positive sequence", xfchecks::kBctranPairs[j], r.Zpc,
                                   r.MVA, r.kW, true))
            return f;
        // The load losses are the test's resistance: in per unit of the
        // test's power they cannot exceed its impedance, or no reactance
        // is left for the model.
        const double rpc = r.kW / (10 * r.MVA);
        if (rpc > r.Zpc)
            return xfchecks::Fault("sgShortPos", 3, j + 1, r.kW,
                                   std::string("Short circuit, positive sequence, ") + xfchecks::kBctranPairs[j] +
                                       ": Loss (kW) " + xfchecks::Num(r.kW) + " is a resistance of " +
                                       xfchecks::Num(rpc) + " % on " + xfchecks::Num(r.MVA) +
                                       " MVA, above the impedance Imp. (%) " + xfchecks::Num(r.Zpc) +
                                       ": the losses cannot exceed what the impedance holds.");
    }
    if (d.HasZeroShort)
        for (int j = 0; j < pairs; ++j) {
            const TBctranShortCircuit& r = d.Short0[size_t(j)];
            if (auto f = xfchecks::CheckShortRow("sgShortZero", j + 1, "Short circuit, zero sequence", xfchecks::kBctranPairs[j], r.Zpc,
                                       r.MVA, r.kW, false))
                return f;
        }
    if (d.ResistancesGiven) {
        const char* const resCtl[3] = {"eRP", "eRS", "eRT"};
        for (int w = 0; w < n; ++w)
            if (!(d.Resistances[size_t(w)] >= 0))
                return xfchecks::Fault(resCtl[w], 0, 0, d.Resistances[size_t(w)],
                             std::string("Resist. [ohm] ") + xfchecks::kBctranWindings[w] + " " +
                                 xfchecks::Num(d.Resistances[size_t(w)]) + ": a winding resistance cannot be negative.");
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
                return xfchecks::Fault(control, 1, int(k) + 1, rows[k].Ipc,
                                       at + "Curr (%) " + xfchecks::Num(rows[k].Ipc) +
                                           ": an excitation current cannot be negative.");
            if (!(rows[k].kW >= 0))
                return xfchecks::Fault(control, 2, int(k) + 1, rows[k].kW,
                                       at + "Loss (kW) " + xfchecks::Num(rows[k].kW) +
                                           ": core losses cannot be negative (the core would be a source).");
            // The losses are the in-phase part of what the excitation draws:
            // no more than the voltage times the current at the winding's
            // rating. Test data typed for one rating break this when the
            // rating alone is changed, so the refusal names the test to retype.
            const double apparent = rows[k].Vpc / 100 * rows[k].Ipc / 100 * excitedMVA * 1000;
            if (rows[k].kW > apparent * (1 + 1e-12))
                return xfchecks::Fault(control, 2, int(k) + 1, rows[k].kW,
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
    return std::nullopt;
}

std::optional<TTransformerFault> CheckXfmrRecord(const tXFMR& rec)
{
    static const char* const windings[4] = {"Prim.", "Sec.", "Tert.", "Quart."};
    static const char* const pairNames[6] = {"P-S", "P-T", "S-T", "P-Q", "S-Q", "T-Q"};
    if (!(rec.Freq > 0))
        return xfchecks::Fault("eFreq", 0, 0, rec.Freq,
                     "Test frequency [Hz] " + xfchecks::Num(rec.Freq) + ": the transformer's frequency must lie above 0.");
    const int n = rec.NumWindings;
    if (n < 2 || n > 4)
        return std::nullopt; // the model build names the winding count itself
    for (int w = 0; w < n; ++w) {
        const std::string at = std::string("Ratings, ") + windings[w] + ": ";
        if (!(rec.Ur[size_t(w)] > 0))
            return xfchecks::Fault("sgRatingsConnections", w + 1, 1, rec.Ur[size_t(w)],
                         at + "L-L voltage [kV] " + xfchecks::Num(rec.Ur[size_t(w)]) +
                             ": a winding's rated voltage must lie above 0.");
        if (!(rec.Sr[size_t(w)] > 0))
            return xfchecks::Fault("sgRatingsConnections", w + 1, 2, rec.Sr[size_t(w)],
                         at + "Power [MVA] " + xfchecks::Num(rec.Sr[size_t(w)]) + ": a winding's rated power must lie above 0.");
    }
    // An autotransformer winding (A) and the next winding share their turns:
    // the series part carries the difference of their phase voltages.
    auto phase = [&](int w) {
        return rec.Coupl[size_t(w)] == 1 ? rec.Ur[size_t(w)] : rec.Ur[size_t(w)] / std::sqrt(3.0);
    };
    for (int w = 0; w + 1 < n; ++w)
        if (rec.Coupl[size_t(w)] == 2) {
            if (!(phase(w + 1) < phase(w)))
                return xfchecks::Fault("sgRatingsConnections", w + 2, 1, rec.Ur[size_t(w + 1)],
                             std::string("Ratings, ") + windings[w + 1] + ": L-L voltage [kV] " +
                                 xfchecks::Num(rec.Ur[size_t(w + 1)]) + " is not below the " + windings[w] +
                                 " winding's " + xfchecks::Num(rec.Ur[size_t(w)]) +
                                 ": the autotransformer's series winding would get " + xfchecks::Num(phase(w) - phase(w + 1)) +
                                 " kV; the A winding is the one of the higher voltage.");
            break;
        }
    const int pairs = n * (n - 1) / 2;
    const bool leakage = rec.LBasedOn == tBasedOn::tbTestReport;
    const bool resistance = rec.RBasedOn == tBasedOn::tbTestReport;
    if (leakage || resistance)
        for (int k = 0; k < pairs; ++k) {
            const tShortCirRec& t = rec.TestReport.ShortPos[size_t(k)];
            // The resistance takes the losses and the power alone.
            const double impedance = leakage ? t.Impedance : 1.0;
            if (auto f = xfchecks::CheckShortRow(leakage ? "sgShortPos" : "sgRShortPos", k + 1, "Short circuit, positive sequence",
                                       pairNames[k], impedance, t.BasePower, t.Losses, true))
                return f;
        }
    // The windings' leakage seen from the primary with the others shorted:
    // M(i, j) = (x1i + x1j − xij)/2 on one base, i, j = 2..n. A negative
    // principal minor is a leakage of negative energy.
    if (leakage && n >= 3) {
        auto pairOf = [](int i, int j) { // windings counted from 0, i < j
            static const int index[4][4] = {{-1, 0, 1, 3}, {0, -1, 2, 4}, {1, 2, -1, 5}, {3, 4, 5, -1}};
            return index[i][j];
        };
        std::array<double, 6> x{};
        bool usable = true;
        for (int k = 0; k < pairs; ++k) {
            const tShortCirRec& t = rec.TestReport.ShortPos[size_t(k)];
            const double z = t.Impedance / 100, r = t.Losses / (1000 * t.BasePower);
            usable = usable && r <= z;
            x[size_t(k)] = usable ? std::sqrt(z * z - r * r) * rec.Sr[0] / t.BasePower : 0.0;
        }
        const int m = n - 1;
        double a[3][3] = {};
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                a[i][j] = i == j ? x[size_t(pairOf(0, i + 1))]
                                 : (x[size_t(pairOf(0, i + 1))] + x[size_t(pairOf(0, j + 1))] -
                                    x[size_t(pairOf(std::min(i, j) + 1, std::max(i, j) + 1))]) /
                                       2;
        double scale = 0;
        for (int i = 0; i < m; ++i)
            scale = std::max(scale, std::fabs(a[i][i]));
        const double tol = 1e-12 * scale * scale;
        bool negative = false;
        for (int i = 0; i < m; ++i)
            for (int j = i + 1; j < m; ++j)
                negative = negative || a[i][i] * a[j][j] - a[i][j] * a[i][j] < -tol;
        if (m == 3) {
            const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
            negative = negative || det < -tol * scale;
        }
        if (usable && negative) {
            std::string text = "Short circuit, positive sequence: Impedance";
            for (int k = 0; k < pairs; ++k)
                text += std::string(k ? (k == pairs - 1 ? " and " : ", ") : " ") + pairNames[k] + " " +
                        xfchecks::Num(rec.TestReport.ShortPos[size_t(k)].Impedance) + " % (on " +
                        xfchecks::Num(rec.TestReport.ShortPos[size_t(k)].BasePower) + " MVA)";
            text += " give the windings a leakage of negative energy: no windings on one core have them, and the "
                    "model would make energy. The square roots of the reactances on one base must form triangles.";
            int largest = 0;
            for (int k = 1; k < pairs; ++k)
                if (x[size_t(k)] > x[size_t(largest)])
                    largest = k;
            return xfchecks::Fault("sgShortPos", 1, largest + 1, rec.TestReport.ShortPos[size_t(largest)].Impedance,
                                   text);
        }
    }
    // Design data the model takes: the core and the windings have a size,
    // the channels between them are no narrower than nothing, the core
    // steel has a mass, and the conductors conduct. A zero or negative one
    // gives a model that stores negative energy or silently drops a loss.
    const tDesignData& dd = rec.DesignData;
    const bool capDesign = rec.CBasedOn == tBasedOn::tbDesign;
    if (rec.LBasedOn == tBasedOn::tbDesign || capDesign) {
        const char* grid = rec.LBasedOn == tBasedOn::tbDesign ? "sgLDesign" : "sgCDesign";
        const char* edit = rec.LBasedOn == tBasedOn::tbDesign ? "leLCoreDiam" : "leCCoreDiam";
        if (!(dd.CoreDiam > 0) || !std::isfinite(dd.CoreDiam))
            return xfchecks::Fault(edit, 0, 0, dd.CoreDiam,
                                   "Core diameter (c) " + xfchecks::Num(dd.CoreDiam) +
                                       " m: the core's diameter must lie above 0; the leakage flux paths are "
                                       "measured from it.");
        for (int k = 0; k < n && k < 6; ++k) {
            const std::string at = "Design, Winding " + std::to_string(k + 1) + ": ";
            const double a = dd.LeakChan[size_t(k)].a, b = dd.Winding[size_t(k)].b, h = dd.Winding[size_t(k)].h;
            if (!(a >= 0) || !std::isfinite(a))
                return xfchecks::Fault(grid, 1, k + 1, a,
                                       at + "a [m] " + xfchecks::Num(a) +
                                           ": a channel's width cannot be negative (the leakage would store "
                                           "negative energy).");
            if (!(b > 0) || !std::isfinite(b))
                return xfchecks::Fault(grid, 2, k + 1, b,
                                       at + "b [m] " + xfchecks::Num(b) + ": a winding's radial build must lie above 0.");
            if (!(h > 0) || !std::isfinite(h))
                return xfchecks::Fault(grid, 3, k + 1, h,
                                       at + "h or w [m] " + xfchecks::Num(h) + ": a winding's height must lie above 0.");
        }
    }
    if (rec.CoreBasedOn == tBasedOn::tbDesign && (!(rec.Core.Density > 0) || !std::isfinite(rec.Core.Density)))
        return xfchecks::Fault("leCoreS", 0, 0, rec.Core.Density,
                               "Dens= " + xfchecks::Num(rec.Core.Density) +
                                   ": the core steel's density must lie above 0; the core's losses follow its mass.");
    if (rec.RBasedOn == tBasedOn::tbDesign)
        for (int k = 0; k < n && k < 6; ++k) {
            const tWindingDesign& w = dd.Winding[size_t(k)];
            const std::string at = "Design resistances, Winding " + std::to_string(k + 1) + ": ";
            const std::pair<const char*, double> fields[] = {
                {"Cond. [S/m]", w.Cond}, {"Width [mm]", w.CondWidth}, {"Height [mm]", w.CondHeight},
                {"#parallel", double(w.Parallel)}, {"Len. [m/turn]", w.TurnLength}};
            for (int c = 0; c < 5; ++c)
                if (!(fields[c].second > 0) || !std::isfinite(fields[c].second))
                    return xfchecks::Fault("sgRDesign", c + 1, k + 1, fields[c].second,
                                           at + fields[c].first + " " + xfchecks::Num(fields[c].second) +
                                               ": it must lie above 0, or the winding has no resistance of its own.");
        }
    if (rec.RBasedOn == tBasedOn::tbTypical && rec.Typical.RUSP)
        for (int k = 0; k < pairs; ++k)
            if (!(rec.Typical.R[size_t(k)] >= 0) || !std::isfinite(rec.Typical.R[size_t(k)]))
                return xfchecks::Fault("sgRTypical", 1, k + 1, rec.Typical.R[size_t(k)],
                                       std::string("Typical resistances, ") + pairNames[k] + ": R[%] " +
                                           xfchecks::Num(rec.Typical.R[size_t(k)]) +
                                           ": a resistance cannot be negative (the winding would make energy).");
    if (rec.LBasedOn == tBasedOn::tbTypical)
        for (int k = 0; k < pairs; ++k)
            if (!(rec.Typical.X[size_t(k)] > 0))
                return xfchecks::Fault("sgLTypical", 1, k + 1, rec.Typical.X[size_t(k)],
                             std::string("Typical reactances, ") + pairNames[k] + ": X[%] " +
                                 xfchecks::Num(rec.Typical.X[size_t(k)]) + ": a leakage reactance must lie above 0.");
    return std::nullopt;
}

} // namespace rz::transformers
