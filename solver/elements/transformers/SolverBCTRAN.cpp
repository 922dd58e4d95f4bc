/*
 * Turns a transformer's ratings and its short-circuit and open-circuit tests into a network
 * element made of up to three parts. BuildMatrices works in per unit on winding 1's power and then
 * scales to inverse inductances and ohms. The constructor wraps the result in a coupled leakage
 * branch and, where the data ask for them, adds core-loss and magnetising branches across one
 * winding. Matrices and node lists share one numbering, with the windings running inside each
 * phase, so the two must change together. The remaining methods pass the solver's calls on to the
 * parts or combine their answers.
 */
#include "SolverBCTRAN.h"

#include "common/CardField.h"
#include "numerics/EnergyCheck.h"
#include "numerics/NumberText.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/lines/SolverLineAR.h"
#include "solver/elements/lines/SolverLineRL.h"
#include "transformers/TransformerChecks.h"
#include "transformers/TransformerRecords.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

using transformers::TBctranData;
using transformers::TBctranShortCircuit;

// Per-unit reactances (and resistances) of the winding pairs 1-2, 1-3, 2-3.
struct TPairs {
    std::array<double, 3> x{};
    std::array<double, 3> r{};
};

// Each test gives r = kW / (1000 MVA) and z = percent / 100 on its own power; x is the root of z *
// z - r * r, and both are then referred to winding 1's power. With 300 kW and 10 % on 50 MVA and a
// winding 1 of 100 MVA, r goes from 0.006 to 0.012 and x from 0.0998 to 0.1996.
TPairs ShortCircuit(const TBctranData& d, const std::array<TBctranShortCircuit, 3>& rows, int pairs,
                    const char* test, const std::function<void(const std::string&)>& message, int& inconsistent) {
    static const char* const kPairs[3] = {"Prim-Sec", "Prim-Tert", "Sec-Tert"};
    TPairs out;
    const double mva1 = d.Windings[0].MVA;
    for (int j = 0; j < pairs; ++j) {
        const TBctranShortCircuit& row = rows[static_cast<std::size_t>(j)];
        double r = row.kW / (1000 * row.MVA);
        const double z = row.Zpc / 100;
        const double x2 = z * z - r * r;
        // The negated comparisons also catch NaN. A rejected row is reported and counted, and gets
        // a small positive reactance so that the remaining rows can still be examined.
        if (!(row.MVA != 0) || !std::isfinite(r) || !(x2 >= 0)) {
            message("Inconsistent data.\nResistance larger than impedance: " + std::string(test) + ", " + kPairs[j] +
                    ": Loss (kW) " + numtext::Number(row.kW, {10}) + " on Pow. (MVA) " +
                    numtext::Number(row.MVA, {10}) + " exceeds Imp. (%) " + numtext::Number(row.Zpc, {10}) + ".");
            ++inconsistent;
            out.x[static_cast<std::size_t>(j)] = 0.001;
            out.r[static_cast<std::size_t>(j)] = std::isfinite(r) ? r : 0.0;
            continue;
        }
        out.x[static_cast<std::size_t>(j)] = std::sqrt(x2) * mva1 / row.MVA;
        out.r[static_cast<std::size_t>(j)] = r * mva1 / row.MVA;
    }
    return out;
}

// The autotransformer's pair values referred to its series and common
// windings: the tests were made at its terminals. Reactances and
// resistances of the pairs convert alike, since both are sums over the
// windings weighted by the squares of their ampere-turns.
void Autotransformer(const TBctranData& d, int n, std::array<double, 3>& x) {
    const double kv1 = d.Windings[0].kV;
    const double kv2 = d.Windings[1].kV;
    // Grows without bound as the two voltages approach each other; BuildMatrices tests their
    // difference as winding 1's base voltage before it calls this. For 400 / 200 kV, a is 2 and a
    // pair 1-2 value of 0.1 becomes 0.4.
    const double a = kv1 / (kv1 - kv2);
    x[0] *= a * a;
    // Uses x[0] as already converted, so the two steps cannot be swapped. For 400 / 200 kV with
    // x[0] now 0.4, x[1] = 0.2 and x[2] = 0.15, the result is 0.2 + 0.4 - 0.15 = 0.45. Pair 2-3
    // stays as tested.
    if (n == 3)
        x[1] = x[0] * kv2 / kv1 + x[1] * kv1 / (kv1 - kv2) - x[2] * kv2 / (kv1 - kv2);
}

// BuildMatrices passes (s0 + 2 s1) / 3 and (s0 - s1) / 3, which makes a matrix that acts as s1 on
// positive-sequence and as s0 on zero-sequence quantities.
TLineMatrix Balanced(double diagonal, double off) {
    TLineMatrix m(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = i == j ? diagonal : off;
    return m;
}

TLineMatrix Sum(const TLineMatrix& a, const TLineMatrix& b, double f = 1) {
    TLineMatrix c(a.N);
    for (std::size_t k = 0; k < a.V.size(); ++k)
        c.V[k] = a.V[k] + f * b.V[k];
    return c;
}

TLineMatrix Negated(const TLineMatrix& a) {
    TLineMatrix c(a.N);
    for (std::size_t k = 0; k < a.V.size(); ++k)
        c.V[k] = -a.V[k];
    return c;
}

} // namespace

TBctranMatrices BuildMatrices(const TBctranData& d, const std::function<void(const std::string&)>& message,
                              const std::function<void(const std::string&)>& fail) {
    return BuildMatrices(d, message, [&fail](const TDataFault& f) { fail(f.Message); });
}

// No path here returns after a refusal, and later lines divide by the values just refused, so the
// callback has to throw if the building is to stop.
TBctranMatrices BuildMatrices(const TBctranData& d, const std::function<void(const std::string&)>& message,
                              const std::function<void(const TDataFault&)>& refuse) {
    const auto fail = [&refuse](EDataFault code, const char* control, double value, std::string text) {
        refuse(MakeDataFault(code, control, 0, 0, value, std::move(text)));
    };
    TBctranMatrices out;
    // Data no transformer has are refused by field before anything is built.
    if (const auto fault = transformers::CheckBctranData(d))
        refuse(fault);
    const int p = d.Phases();
    const int n = d.WindingCount();
    const int pairs = n * (n - 1) / 2;
    // Power per phase. Together with the winding voltages v it forms the bases: v * v / s, in kV
    // and MVA, is in ohms.
    const double s = d.Windings[0].MVA / 3;
    if (!(s > 0))
        fail(EDataFault::NotAbove, "ePowH", s, "The power of winding 1 is not positive");
    // Voltage across each winding, not at the terminals: the full kV when Coupl is 2, otherwise kV
    // / sqrt(3). An autotransformer's first winding is the series part, so 400 / 200 kV gives it
    // 200 / sqrt(3) = 115.5 kV.
    std::array<double, 3> v{};
    for (int i = 0; i < n; ++i) {
        const auto ii = static_cast<std::size_t>(i);
        const auto& w = d.Windings[ii];
        if (w.Coupl == 2)
            v[ii] = w.kV;
        else if (i == 0 && w.Coupl == 0)
            v[ii] = (d.Windings[0].kV - d.Windings[1].kV) / std::sqrt(3.0);
        else
            v[ii] = w.kV / std::sqrt(3.0);
        if (!(std::fabs(v[ii]) > 1e-12))
            fail(EDataFault::NotAbove, i == 0 ? "eUrH" : i == 1 ? "eUrL" : "eUrT", v[ii],
                 "The base voltage of winding " + std::to_string(i + 1) + " is zero");
    }
    const bool autoTransformer = d.Windings[0].Coupl == 0;

    // Positive sequence: pair reactances and the winding resistances. An
    // autotransformer's pair resistances are referred to its windings before
    // they are split, so that the windings carry the test losses together.
    TPairs pos = ShortCircuit(d, d.Short1, pairs, "Short circuit, positive sequence", message, out.InconsistentRows);
    if (autoTransformer) {
        Autotransformer(d, n, pos.x);
        Autotransformer(d, n, pos.r);
    }
    // Splits pair resistances over the windings so that each pair adds up to its test value. Pairs
    // 0.01, 0.02 and 0.015 give 0.0075, 0.0025 and 0.0125. Two windings have one pair only, which
    // cannot tell them apart, so each takes half.
    std::array<double, 3> r{};
    if (n == 2) {
        r[0] = r[1] = pos.r[0] / 2;
    } else {
        const double star[3] = {(pos.r[0] + pos.r[1] - pos.r[2]) / 2, (pos.r[0] + pos.r[2] - pos.r[1]) / 2,
                                (pos.r[1] + pos.r[2] - pos.r[0]) / 2};
        static const char* const names[3] = {"primary", "secondary", "tertiary"};
        for (int i = 0; i < 3; ++i) {
            r[static_cast<std::size_t>(i)] = std::max(star[i], 0.0);
            // The model's resistances cannot be negative: the pairs' losses
            // are then not all met, and the user is told which winding.
            if (star[i] < 0 && !d.ResistancesGiven) {
                message("The star resistance of the " + std::string(names[i]) +
                        " winding from the three short-circuit losses is negative (" + numtext::Number(star[i], {4}) +
                        " pu).\nIt is set to 0: the losses of the pairs with the " + names[i] +
                        " winding come out higher than the tests give.");
            }
        }
    }
    // Without zero-sequence tests both sequences use the same reactances, and the leakage between
    // phases then cancels out. The resistances of the zero-sequence tests are not used.
    std::array<double, 3> x0 = pos.x;
    if (d.HasZeroShort) {
        x0 = ShortCircuit(d, d.Short0, pairs, "Short circuit, zero sequence", message, out.InconsistentRows).x;
        if (autoTransformer)
            Autotransformer(d, n, x0);
    }
    // Winding resistances in ohms.
    std::array<double, 3> rOhm{};
    for (int i = 0; i < n; ++i) {
        const auto ii = static_cast<std::size_t>(i);
        // Given resistances are taken as ohms already. Otherwise 0.005 per unit on a 110 / sqrt(3)
        // kV winding with s = 100 / 3 MVA, whose base is 121 ohms, becomes 0.605 ohms.
        rOhm[ii] = d.ResistancesGiven ? d.Resistances[ii] : r[ii] * v[ii] * v[ii] / s;
    }

    // Both are zero-based winding numbers, held to the last winding so that a choice of the third
    // one still works with two windings.
    const int k = std::min<int>(d.ConnectAt, n - 1);
    const int e = std::min<int>(d.ExcitationAt, n - 1);
    // The open-circuit tests give per-unit values on the excited winding's
    // power; the matrices are on winding 1's.
    const double mvaE = d.Windings[static_cast<std::size_t>(e)].MVA;
    const double mva1 = d.Windings[0].MVA;
    double i1 = 0, p1 = 0;
    d.GetRatedExcitation(true, i1, p1);
    // Takes the loss part out of the excitation current, then moves the result to winding 1's
    // power. For 0.5 % and 30 kW on 50 MVA, g is 0.0006 and b is 0.00496, which becomes 0.00248
    // when winding 1 has 100 MVA. Losses above the current would need the root of a negative
    // number.
    const auto susceptance = [&](double ipc, double kw, const char* which) {
        const double g = kw / (1000 * mvaE);
        const double b2 = (ipc / 100) * (ipc / 100) - g * g;
        if (!(b2 >= 0))
            fail(EDataFault::Exceeds, "", kw,
                 std::string("The ") + which + " excitation losses are larger than the excitation current");
        const double b = std::sqrt(b2) * mvaE / mva1;
        if (!std::isfinite(b))
            fail(EDataFault::Inconsistent, "", mvaE,
                 std::string("The ") + which + " excitation test refers to a winding without power");
        return b;
    };
    // A core modelled outside the matrix adds nothing here. B1 is handed out because the
    // constructor decides from it whether [A] can have an inverse.
    const double b1 = d.CoreOutside == 0 ? susceptance(i1, p1, "positive-sequence") : 0.0;
    out.B1 = b1;
    const double w = 2 * std::numbers::pi * d.Freq;
    const int order = p * n;
    out.A.Resize(order);
    out.R.Resize(order);

    // The reduced (N-1) x (N-1) impedances of the pairs.
    const auto reduced = [&](const std::array<double, 3>& x) {
        // The last winding is the reference, so the diagonal holds its pairs with the others.
        // Pairs 0.1, 0.2 and 0.15 give 0.2 and 0.15 on the diagonal and (0.2 + 0.15 - 0.1) / 2 =
        // 0.125 off it.
        TLineMatrix b(n - 1);
        if (n == 2) {
            b(0, 0) = x[0];
        } else {
            b(0, 0) = x[1];
            b(1, 1) = x[2];
            b(0, 1) = b(1, 0) = (x[1] + x[2] - x[0]) / 2;
        }
        return b;
    };

    // In this branch the phases do not influence each other: one n x n block is worked out and
    // repeated per phase, and the zero-sequence values are not used.
    if (p == 1 || d.CoreType == 0) {
        TLineMatrix a(n);
        const TLineMatrix b = reduced(pos.x);
        if (n == 2) {
            if (!(std::fabs(b(0, 0)) > 0))
                fail(EDataFault::Inconsistent, "", 0, "The per-unit determinant is zero");
            a(0, 0) = 1 / b(0, 0);
        } else {
            const double det = b(0, 0) * b(1, 1) - b(0, 1) * b(0, 1);
            if (!(std::fabs(det) > 0))
                fail(EDataFault::Inconsistent, "", 0, "The per-unit determinant is zero");
            a(0, 0) = b(1, 1) / det;
            a(1, 1) = b(0, 0) / det;
            a(0, 1) = a(1, 0) = -b(0, 1) / det;
        }
        // Restores the reference winding by making each row sum to zero, since the per-unit
        // winding currents balance when there is no magnetising branch. Two windings with x = 0.1
        // give 10 and -10 in the first row, -10 and 10 in the second.
        double all = 0;
        for (int i = 0; i < n - 1; ++i) {
            double row = 0;
            for (int j = 0; j < n - 1; ++j)
                row += a(i, j);
            a(i, n - 1) = a(n - 1, i) = -row;
            all += row;
        }
        a(n - 1, n - 1) = all;
        // Added after the rows are closed; put in earlier, it would be spread over the last
        // winding's row and column as well.
        a(k, k) += b1;
        // Per-unit 1 / x times w and divided by the ohmic base v * v / s gives an inverse
        // inductance. An entry of 10 at 50 Hz on a base of 121 ohms becomes 10 * 314.16 / 121 = 26
        // per henry.
        for (int ph = 0; ph < p; ++ph)
            for (int i = 0; i < n; ++i) {
                const auto ii = static_cast<std::size_t>(i);
                for (int j = 0; j < n; ++j)
                    out.A(ph * n + i, ph * n + j) = a(i, j) * w * s / (v[ii] * v[static_cast<std::size_t>(j)]);
                out.R(ph * n + i, ph * n + i) = rOhm[ii];
            }
    } else {
        // Here the phases are coupled, so each number of the block above becomes a 3 x 3 matrix
        // over the phases, and the same inversion is done with matrices.
        const TLineMatrix b1m = reduced(pos.x);
        const TLineMatrix b0m = reduced(x0);
        std::vector<std::vector<TLineMatrix>> z(static_cast<std::size_t>(n - 1),
                                                std::vector<TLineMatrix>(static_cast<std::size_t>(n - 1)));
        // Positive 0.1 and zero 0.085 give 0.095 within a phase and -0.005 between phases; 0.095 +
        // 0.005 gives back 0.1 and 0.095 - 2 * 0.005 gives 0.085.
        for (int i = 0; i < n - 1; ++i)
            for (int j = 0; j < n - 1; ++j)
                z[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    Balanced((b0m(i, j) + 2 * b1m(i, j)) / 3, (b0m(i, j) - b1m(i, j)) / 3);
        std::vector<std::vector<TLineMatrix>> a(static_cast<std::size_t>(n), std::vector<TLineMatrix>(static_cast<std::size_t>(n)));
        const auto inverse = [&](TLineMatrix m) {
            if (!InvertMatrix(m))
                fail(EDataFault::Inconsistent, "", 0, "The per-unit determinant is zero");
            return m;
        };
        if (n == 2) {
            a[0][0] = inverse(z[0][0]);
            a[0][1] = a[1][0] = Negated(a[0][0]);
            a[1][1] = a[0][0];
        } else {
            // Inverts the partitioned 2 x 2 arrangement by eliminating the second winding first.
            // One matrix can serve as both a[0][1] and a[1][0] because balanced matrices are
            // symmetric and their products do not depend on the order. The last winding then
            // follows from rows that sum to zero.
            const TLineMatrix z22i = inverse(z[1][1]);
            const TLineMatrix& z12 = z[0][1];
            a[0][0] = inverse(Sum(z[0][0], Product(Product(z12, z22i), z12), -1));
            a[0][1] = a[1][0] = Negated(Product(Product(z22i, z12), a[0][0]));
            TLineMatrix identity(3);
            for (int i = 0; i < 3; ++i)
                identity(i, i) = 1;
            a[1][1] = Product(z22i, Sum(identity, Product(z12, a[0][1]), -1));
            a[0][2] = a[2][0] = Negated(Sum(a[0][0], a[0][1]));
            a[1][2] = a[2][1] = Negated(Sum(a[0][1], a[1][1]));
            a[2][2] = Negated(Sum(a[0][2], a[1][2]));
        }
        // Stays 0 without a zero-sequence open-circuit test, so the core then draws no
        // zero-sequence current. With b1 above 0 this still leaves [A] without an inverse, which
        // the constructor finds out when it tries.
        double b0 = 0;
        if (d.HasZeroOpen) {
            double i0 = 0, p0 = 0;
            d.GetRatedExcitation(false, i0, p0);
            b0 = susceptance(i0, p0, "zero-sequence");
        }
        a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)] =
            Sum(a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)], Balanced((2 * b1 + b0) / 3, (b0 - b1) / 3));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Same scaling as in the uncoupled case. Rows and columns are numbered ph * n + i,
                // the order in which the constructor adds the nodes.
                const double f = w * s / (v[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(j)]);
                for (int ph = 0; ph < 3; ++ph)
                    for (int q = 0; q < 3; ++q)
                        out.A(ph * n + i, q * n + j) = a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)](ph, q) * f;
            }
        for (int ph = 0; ph < 3; ++ph)
            for (int i = 0; i < n; ++i)
                out.R(ph * n + i, ph * n + i) = rOhm[static_cast<std::size_t>(i)];
    }

    // The linear core-loss part; zero losses leave it out.
    if (d.CoreOutside <= 1 && p1 != 0) {
        const double vk = v[static_cast<std::size_t>(k)];
        // Ohmic base of the winding that carries the core branch, so the resistance fits the
        // voltage there. For example, 50 kW on 100 MVA is a conductance of 0.0005, or 2000 per
        // unit; on a base of 121 ohms that makes 242 kilohms.
        const double base = vk * vk / s;
        out.CoreLossR.Resize(p);
        if (p == 1) {
            out.CoreLossR(0, 0) = 1000 * mva1 / p1 * base;
        } else {
            const double g1 = p1 / (1000 * mva1);
            // Zero-sequence losses that are missing or zero fall back on the positive-sequence
            // value. This avoids a division by zero below and makes the matrix diagonal.
            double g0 = g1;
            if (d.HasZeroOpen) {
                double i0 = 0, p0 = 0;
                d.GetRatedExcitation(false, i0, p0);
                if (p0 != 0)
                    g0 = p0 / (1000 * mva1);
            }
            out.CoreLossR = Balanced((1 / g0 + 2 / g1) / 3 * base, (1 / g0 - 1 / g1) / 3 * base);
        }
    }
    // Ratings and tests far beyond any transformer overflow on the way: no
    // model of numbers that are none.
    for (const TLineMatrix* m : {&out.A, &out.R, &out.CoreLossR})
        for (int i = 0; i < m->N; ++i)
            for (int j = 0; j < m->N; ++j)
                if (!std::isfinite((*m)(i, j)))
                    fail(EDataFault::NotANumber, "", (*m)(i, j),
                         "The model's matrices are not numbers: the ratings or test data lie beyond any "
                         "transformer's (check the kV, MVA, test frequency, impedances and losses).");
    // The checks of the test data keep the model one that stores and
    // dissipates energy; what slips past them is not built.
    const struct {
        const TLineMatrix* m;
        const char* name;
        const char* check;
    } parts[] = {{&out.A, "inverse leakage matrix [A]", "the short-circuit tests' impedances"},
                 {&out.R, "resistance matrix [R]", "the short-circuit tests' losses or the winding resistances"},
                 {&out.CoreLossR, "core-loss resistance matrix", "the open-circuit tests' losses"}};
    // A negative eigenvalue means that some set of winding quantities gives negative stored energy
    // or loss. The core-loss matrix is empty when there are no losses, and is passed over.
    for (const auto& part : parts) {
        if (part.m->N == 0)
            continue;
        // Built symmetric: what they store is their symmetric part's.
        const TEnergyFault f = EnergyFault(part.m->V, part.m->N, -1);
        if (f.What == TEnergyFault::Kind::Negative)
            fail(EDataFault::MakesEnergy, "", f.Smallest,
                 std::string("The model's ") + part.name + " has the negative eigenvalue " + ShortNumber(f.Smallest) +
                 ": the transformer would make energy (check " + part.check + ").");
    }
    return out;
}

TSolverBCTRAN::TSolverBCTRAN(TRunContext& run, const TDrawnData& comp, const transformers::TBctranComponent& bctran)
    : TSolverComp(run, comp, TBuildOptions{false, 0, true}) {
    UseArena("TSolverBCTRAN");
    const TBctranData& d = bctran.BctranData();
    const int p = d.Phases();
    const int n = d.WindingCount();
    NumPhases = p;
    WindingCount = n;
    const TCompName kind = TCompName::cnBCTRAN;

    const TBctranMatrices m = BuildMatrices(
        d,
        [this](const std::string& text) {
            if (Thread && Thread->Sink)
                Thread->Sink->Message(text);
        },
        [this](const TDataFault& fault) { Fail(fault.Message); });

    // The [A] form stays when the matrix holds no magnetising branch, and
    // when it holds one of the positive sequence only (a core of type other
    // tested without zero-sequence excitation): [L] does not exist then.
    SetsOutputAR = m.B1 == 0;
    // Works on a copy, because InvertMatrix changes its argument and m.A is still needed if the
    // inversion fails. The order of the conditions skips the inversion when the [A] form is
    // already settled.
    TLineMatrix l = m.A;
    if (!d.OutputAR && !SetsOutputAR && !InvertMatrix(l))
        SetsOutputAR = true;
    if (d.OutputAR || SetsOutputAR) {
        Leakage = std::make_unique<TSolverLineAR>(run, kind, p * n);
        Leakage->LMatrix = m.A;
    } else {
        Leakage = std::make_unique<TSolverLineRL>(run, kind, p * n);
        Leakage->LMatrix = l;
    }
    Leakage->RMatrix = m.R;
    Leakage->DrawComp = comp.Comp;
    Leakage->Id = Id;

    // A stand-alone description for the nonlinear parts, which are built like drawn elements of
    // their own. Only SupportName and Data change between the two.
    TDrawnData part;
    part.Comp = comp.Comp;
    part.Id = comp.Id;
    part.NumPhases = p;
    // CoreOutside 0 or 1 takes the linear resistance, if there are losses to build it from. With 2
    // the losses follow the curve points instead, and only when AutoAdd is set.
    if (d.CoreOutside <= 1 && m.CoreLossR.N == p) {
        auto loss = std::make_unique<TSolverLineRL>(run, kind, p);
        loss->RMatrix = m.CoreLossR;
        CoreLoss = std::move(loss);
    } else if (d.CoreOutside == 2 && d.AutoAdd) {
        part.SupportName = "NLINRES";
        part.Data.assign(4, 0.0);
        auto loss = std::make_unique<TSolverNLinBranch>(run, part, TBuildOptions{false, 1, false});
        std::vector<double> points;
        for (int i = 1; i <= d.CurvePointCount; ++i) {
            const auto pt = d.GetCoreLossPoint(i);
            points.push_back(pt.X);
            points.push_back(pt.Y);
        }
        loss->AssignPoints(points);
        CoreLoss = std::move(loss);
    }
    if (CoreLoss)
        CoreLoss->DrawComp = comp.Comp;
    // With CoreOutside 0 the magnetising branch is already inside the leakage matrix, and a second
    // one here would count the excitation current twice.
    if (d.CoreOutside != 0 && d.AutoAdd) {
        part.SupportName = "NLININD";
        const auto first = d.GetMagnetizingPoint(1);
        part.Data = {first.X, first.Y};
        Magnetizing = std::make_unique<TSolverNLinBranch>(run, part, TBuildOptions{false, 1, false});
        std::vector<double> points;
        for (int i = 1; i <= d.CurvePointCount; ++i) {
            const auto pt = d.GetMagnetizingPoint(i);
            points.push_back(pt.X);
            points.push_back(pt.Y);
        }
        Magnetizing->AssignPoints(points);
        Magnetizing->DrawComp = comp.Comp;
    }

    // Must be the same winding that BuildMatrices used for the magnetising and core-loss values,
    // since these are scaled to its voltage.
    const int k = std::min<int>(d.ConnectAt, n - 1);
    // All start nodes come first and then all end nodes, so row r of the matrices lies between
    // nodes r and r + p * n. WriteDescription depends on this as well.
    for (const bool atStart : {true, false})
        for (int ph = 1; ph <= p; ++ph)
            for (int i = 1; i <= n; ++i) {
                // Node names are matched as text, so blanks around them, lower case and anything
                // past six characters are removed: " bus12ab " becomes "BUS12A". A blank name
                // becomes empty.
                std::string name = bctran.GetWindingNodeName(ph, i, atStart);
                const auto first = name.find_first_not_of(' ');
                name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
                for (char& ch : name)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                if (name.size() > 6)
                    name.resize(6);
                Leakage->AddNodeRefs(std::vector<std::string>{name});
                if (i - 1 == k) {
                    if (CoreLoss)
                        CoreLoss->AddNodeRefs(std::vector<std::string>{name});
                    if (Magnetizing)
                        Magnetizing->AddNodeRefs(std::vector<std::string>{name});
                }
            }
    Dynamic = true;
    // Follows AddEventElements, which lists the magnetising branch alone; a core-loss branch is
    // not listed even when it is nonlinear.
    HasEvents = Magnetizing != nullptr;
    Recorded = false;
}

TSolverBCTRAN::~TSolverBCTRAN() = default;

TSolverComp::TEnergyRole TSolverBCTRAN::EnergyRole() const {
    return CompositeRole({Leakage.get(), CoreLoss.get(), Magnetizing.get()});
}

// Adds up the parts, with an absent one counting as 0, so the total covers the leakage resistances
// and the core together.
double TSolverBCTRAN::AbsorbedPower() const {
    const std::vector<const TSolverComp*> parts{Leakage.get(), CoreLoss.get(), Magnetizing.get()};
    double p = 0;
    for (const TSolverComp* c : parts)
        p += c ? c->AbsorbedPower() : 0.0;
    return p;
}

double TSolverBCTRAN::HeldEnergy() const {
    const std::vector<const TSolverComp*> parts{Leakage.get(), CoreLoss.get(), Magnetizing.get()};
    double e = 0;
    for (const TSolverComp* c : parts)
        e += c ? c->HeldEnergy() : 0.0;
    return e;
}

// The leakage part must exist, as the constructor ensures; the other two are optional. The
// forwarding methods go through here, so a new part added to this list reaches them, but
// EnergyRole, AbsorbedPower and HeldEnergy keep lists of their own.
void TSolverBCTRAN::ForEachPart(const std::function<void(TSolverComp&)>& f) {
    f(*Leakage);
    if (CoreLoss)
        f(*CoreLoss);
    if (Magnetizing)
        f(*Magnetizing);
}

void TSolverBCTRAN::RegisterNodes(TNodeRefList& nodeList) {
    ForEachPart([&](TSolverComp& c) { c.RegisterNodes(nodeList); });
}

void TSolverBCTRAN::BindRows() {
    TSolverComp::BindRows();
    ForEachPart([](TSolverComp& c) { c.BindRows(); });
}

void TSolverBCTRAN::Interpolate(double fraction) {
    ForEachPart([&](TSolverComp& c) { c.Interpolate(fraction); });
}

void TSolverBCTRAN::Prepare() {
    ForEachPart([](TSolverComp& c) { c.Prepare(); });
}

bool TSolverBCTRAN::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    bool any = false;
    // The call stands before the "or", since the other way round the first part that returns true
    // would keep the later ones from stamping.
    ForEachPart([&](TSolverComp& c) { any = c.StampPhasor(y, i, freq, flag) || any; });
    return any;
}

void TSolverBCTRAN::InitFromPhasors(const TCVector& v, double omega, double dt) {
    ForEachPart([&](TSolverComp& c) { c.InitFromPhasors(v, omega, dt); });
}

// Returns the smallest row reported by a part, which works only if kNoRowChanged compares above
// the row numbers. The parts share needIteration, so they can ask for another pass through the
// same flag.
int TSolverBCTRAN::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    int result = kNoRowChanged;
    ForEachPart([&](TSolverComp& part) { result = std::min(result, part.TimeStep(first, pass, a, b, c, needIteration)); });
    return result;
}

void TSolverBCTRAN::AddEventElements(TSolverCompList& list) {
    if (Magnetizing)
        list.Add(Magnetizing.get());
}

void TSolverBCTRAN::WriteDescription() {
    const auto name = [](const TSolverComp& c, int i) { return c.GetNodeName(i + 1); };
    LogLine(std::string(ClassName()) + "." + std::string(CompNameText(Kind)) + " created.");
    const int n = Leakage->NumPhases;
    LogLine("------Leakage (" + std::to_string(n) + "x" + std::to_string(n) + ") ------");
    LogLine("  NODES:");
    for (int i = 0; i < n; ++i)
        LogLine(name(*Leakage, i) + "-" + name(*Leakage, i + n));
    LogLine("  A-matrix:");
    for (int q = 0; q < n; ++q) {
        std::string line = "  ";
        // Only the lower triangle is written, because the matrix is symmetric.
        for (int c = 0; c <= q; ++c)
            line += Fcr(Leakage->LMatrix(q, c)) + " ";
        LogLine(line);
    }
    if (CoreLoss) {
        const int p = CoreLoss->NumPhases;
        LogLine("------Core loss (x" + std::to_string(p) + ") ------");
        LogLine("  NODES:  " + name(*CoreLoss, 0) + "-" + name(*CoreLoss, p));
        // The class of the part tells the two kinds of core loss apart: a linear one shows its
        // first resistance, a nonlinear one its curve. The first point shares the line with the
        // heading and the others get lines of their own.
        if (auto* rl = dynamic_cast<TSolverLineRL*>(CoreLoss.get())) {
            LogLine("  DATA:  " + Fcr(rl->RMatrix(0, 0)));
        } else {
            std::string line = "  DATA:";
            for (int i = 1; i <= CoreLoss->PointCount(); ++i) {
                line += "  " + Fcr(CoreLoss->PointX(i)) + " " + Fcr(CoreLoss->PointY(i));
                LogLine(line);
                line.clear();
            }
            if (CoreLoss->PointCount() == 0)
                LogLine(line);
        }
    }
    if (Magnetizing) {
        LogLine("------Core nonlinear magnetization (x" + std::to_string(NumPhases) + ") ------");
        LogLine("  NODES:   " + name(*Magnetizing, 0) + "-" + name(*Magnetizing, NumPhases));
        LogLine("  DATA:  " + Fcr(Magnetizing->GetData(1)) + " " + Fcr(Magnetizing->GetData(2)));
        for (int i = 1; i <= Magnetizing->PointCount(); ++i)
            LogLine("  " + Fcr(Magnetizing->PointX(i)) + " " + Fcr(Magnetizing->PointY(i)));
    }
    LogLine("------End of BCTRAN component------");
}

} // namespace rz::solver
