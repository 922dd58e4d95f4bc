/*
 * Turns a transformer record into the matrices of its circuit model: inverse leakage inductance,
 * winding resistance, capacitance and core. BuildModel runs the steps in a fixed order on a copy
 * of the record and stores the copy when all of them and the final check succeed. BuildLeakage
 * comes first, because the matrix order it returns is needed by the resistance and model checks.
 * PairReactances feeds both the leakage matrix and the typical capacitances. Windings are counted
 * three ways here: by winding number, by position outward from the core, and by branch. Most
 * helpers refuse bad data by throwing EXfmrModelError, which BuildModel turns into a message.
 */
#include "transformers/hybrid/XfmrModel.h"

#include "numerics/NumberText.h"
#include "transformers/hybrid/XfmrCore.h"
#include "transformers/TransformerChecks.h"
#include "common/MathConstants.h"
#include "numerics/EnergyCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>
#include <cmath>
#include <numbers>
#include <string>

namespace rz::transformers {

namespace {

using rz::math::kMu0;
// Cylinder formulas use the constant whole, while formulas that need π·ε0 take half of it. With
// lengths in metres the capacitances come out in µF.
constexpr double kK0 = 5.5632503948605806e-05; // 2π·ε0·1e6, µF/m
using rz::math::kTwoPi;

// An unset sink drops the text, so the calculations can report without asking whether anyone
// listens.
void Say(const TErrorSink& message, std::string_view text) {
    if (message)
        message(text);
}

std::string Number(double v) { return numtext::Significant(v, 10); }

// The items a model part is built from, as the dialog labels them, for a
// refusal that would otherwise name only the matrix that failed.
std::string PartItems(const tXFMR& rec, const std::string& part) {
    // The clamp keeps the pair list within the six pair names even when the record's winding count
    // is out of range: 2 windings give 1 pair, 3 give 3 and 4 give 6.
    const int n = std::clamp<int>(rec.NumWindings, 2, 4);
    const int pairs = n * (n - 1) / 2;
    auto list = [&](const char* head, auto value) {
        std::string t = head;
        for (int k = 0; k < pairs; ++k)
            t += std::string(k ? ", " : " ") + kXfmrPairNames[k] + " " + value(k);
        return t;
    };
    const auto basis = [&](tBasedOn on) -> std::string {
        switch (on) {
        case tBasedOn::tbTestReport:
            return list("Short circuit, positive sequence:", [&](int k) {
                const tShortCirRec& t = rec.TestReport.ShortPos[std::size_t(k)];
                return "Imp. (%) " + Number(t.Impedance) + ", Pow. (MVA) " + Number(t.BasePower) + ", Loss (kW) " +
                       Number(t.Losses);
            });
        case tBasedOn::tbTypical:
            return list("Typical values:", [&](int k) {
                return "X[%] " + Number(rec.Typical.X[std::size_t(k)]) + ", R[%] " + Number(rec.Typical.R[std::size_t(k)]);
            });
        case tBasedOn::tbDesign:
            return "Design: Core diameter (c) " + Number(rec.DesignData.CoreDiam) + " m, #Wind. 1 turns " +
                   std::to_string(rec.DesignData.nIturns) + " and the windings' a, b, h";
        case tBasedOn::tbOmit:
            break;
        }
        return "nothing (omitted)";
    };
    // The part texts are compared literally with those BuildModel assigns to its variable part.
    // Changing the wording in one place makes this lookup fall through to the empty result, and
    // the message loses its list of items.
    if (part == "the leakage model")
        return "the leakage comes from " + basis(rec.LBasedOn) + "; Ratings: L-L voltage [kV] " + Number(rec.Ur[0]) +
               " ... and Power [MVA] " + Number(rec.Sr[0]) + " of Prim.";
    if (part == "the winding resistances")
        return "the resistances come from " + basis(rec.RBasedOn);
    if (part == "the core") {
        if (rec.CoreBasedOn == tBasedOn::tbDesign)
            return "the core comes from Design: Core dim. Leg Area [m^2] " + Number(rec.DesignData.LegDim.Area) +
                   ", Length [m] " + Number(rec.DesignData.LegDim.Length) + ", #Wind. 1 turns " +
                   std::to_string(rec.DesignData.nIturns) + ", a= " + Number(rec.Core.a) + ", b= " + Number(rec.Core.b);
        const bool typical = rec.CoreBasedOn == tBasedOn::tbTypical;
        const auto& points = typical ? rec.Typical.OpenPos : rec.TestReport.OpenPos;
        // The stored point count is capped at the array's capacity, so a wrong count cannot read
        // past the points while a message is being put together.
        const int count = std::min<int>(typical ? rec.Typical.nop : rec.TestReport.nop, kXfmrOpenPoints);
        std::string t = typical ? "the core comes from Typical magnetization:" : "the core comes from Open circuit, positive sequence:";
        for (int k = 0; k < count; ++k)
            t += std::string(k ? "; " : " ") + "row " + std::to_string(k + 1) + " Volt (%) " +
                 Number(points[std::size_t(k)].Voltage) + ", Curr (%) " + Number(points[std::size_t(k)].Curr[0]) +
                 ", Loss (kW) " + Number(points[std::size_t(k)].Losses);
        return t;
    }
    // Parts without a list of their own, such as the capacitances, get an empty text, and
    // BuildModel then leaves out the brackets.
    return {};
}

// Stops an infinity or NaN, for instance from a zero height or voltage, before it spreads into a
// matrix. BuildModel recognises the opening words of this message and adds the data items behind
// the part, so the wording is part of the contract.
double Finite(double v, const char* what) {
    if (!std::isfinite(v))
        throw EXfmrModelError(std::string("no finite value for ") + what);
    return v;
}

// The loops and pair tables of the build rely on a count of 2 to 4, so each builder asks here
// before it indexes anything.
int Windings(const tXFMR& rec) {
    const int n = rec.NumWindings;
    if (n < 2 || n > 4)
        throw EXfmrModelError("the number of windings must be 2 to 4");
    return n;
}

int Phases(const tXFMR& rec) {
    if (rec.NumPhases != 1 && rec.NumPhases != 3)
        throw EXfmrModelError("the number of phases must be 1 or 3");
    return rec.NumPhases;
}

// Pair number (1-based) of windings or positions i != j.
int PairIndex(int i, int j) {
    // The swap makes the pair symmetric, so (3,1) and (1,3) find the same entry.
    if (i > j)
        std::swap(i, j);
    // Pairs are numbered 12, 13, 23, 14, 24, 34. For example (2,4) gives 3·2/2 + 2 = 5. Callers
    // subtract 1 for the arrays, and i = j has no meaning here.
    return (j - 1) * (j - 2) / 2 + i;
}

// First winding (1-based) with the connection code, 0 when none.
int FirstWith(const tXFMR& rec, int n, uint8_t code) {
    // Connection codes used in this code: 1 for a winding that takes the full line voltage, 2 for
    // an autotransformer winding, 3 for a zigzag. With several windings of one code, the lowest
    // number wins.
    for (int w = 1; w <= n; ++w)
        if (rec.Coupl[w - 1] == code)
            return w;
    return 0;
}

// A 1-based square work matrix that refuses indexes past its order.
class Square {
public:
    explicit Square(int n) : n_(n), v_(std::size_t(n * n), 0.0) {}
    double& operator()(int r, int c) {
        // The indexes are checked before the offset is formed, because a column past the order
        // would otherwise land silently in the next row.
        if (r < 1 || c < 1 || r > n_ || c > n_)
            throw std::out_of_range("matrix index past its order");
        return v_[std::size_t((r - 1) * n_ + c - 1)];
    }
    int order() const { return n_; }

private:
    int n_;
    std::vector<double> v_;
};

// A branch is one coil of the leakage model. Branches follow the winding numbers, but a zigzag
// winding R takes two, R and R + 1, which moves every later winding up by one. The two vectors are
// inverses of each other.
struct Branches {
    int S = 0;                       // leakage branches
    int R = 0;                       // first zigzag winding, 0 when none
    std::vector<int> position;       // by branch (1-based, element 0 unused)
    std::vector<int> branchAt;       // by position
};

// Gives every branch its place in the sequence from the core. Example: three windings at positions
// 1, 2, 3 with winding 2 a zigzag give S = 4. Winding 2 becomes branches 2 and 3 at places 2 and
// 3, and winding 3 becomes branch 4 at place 4.
Branches LayBranches(const tXFMR& rec, int n) {
    Branches b;
    b.R = FirstWith(rec, n, 3);
    b.S = b.R > 0 ? n + 1 : n;
    b.position.assign(std::size_t(b.S + 1), 0);
    for (int w = 1; w <= n; ++w) {
        const int no = rec.WindingNo[w - 1];
        if (w == b.R) {
            b.position.at(std::size_t(w)) = no;
            b.position.at(std::size_t(w + 1)) = no + 1;
            continue;
        }
        int pos = no;
        // A zigzag nearer the core occupies two places, so each one found inside this winding
        // pushes it one place outward.
        for (int j = 1; j <= n; ++j)
            if (rec.Coupl[j - 1] == 3 && rec.WindingNo[j - 1] < no)
                ++pos;
        b.position.at(std::size_t(b.R > 0 && w > b.R ? w + 1 : w)) = pos;
    }
    b.branchAt.assign(std::size_t(b.S + 1), 0);
    for (int a = 1; a <= b.S; ++a) {
        const int p = b.position[std::size_t(a)];
        // Filling the inverse table also proves the sequence: a place out of range or taken twice
        // is refused. After the loop each place from 1 to S has exactly one branch, which the
        // later lookups depend on.
        if (p < 1 || p > b.S || b.branchAt[std::size_t(p)] != 0)
            throw EXfmrModelError("the winding positions do not form a sequence from the core");
        b.branchAt[std::size_t(p)] = a;
    }
    return b;
}

} // namespace

// Voltage across each winding's own coil. Code 1 sits between lines and keeps the line voltage,
// the others get it divided by √3. For example 132 kV becomes 76.2 kV unless the code is 1.
std::vector<double> Uph(const tXFMR& rec) {
    const int n = Windings(rec);
    std::vector<double> u(static_cast<std::size_t>(n));
    for (int w = 0; w < n; ++w)
        u[std::size_t(w)] = rec.Coupl[std::size_t(w)] == 1 ? rec.Ur[std::size_t(w)] : rec.Ur[std::size_t(w)] / std::sqrt(3.0);
    return u;
}

// Returns the 1-based winding number, or 0 when no winding has the position. If two windings share
// a position, the higher number is returned.
int WindingAtPosition(const tXFMR& rec, int p) {
    int found = 0;
    const int n = std::min<int>(rec.NumWindings, 6);
    for (int w = 1; w <= n; ++w)
        if (rec.WindingNo[std::size_t(w - 1)] == p)
            found = w;
    return found;
}

// Coaxial cylinders, 2π·ε·l / ln(r2/r1). Only the ratio of the radii counts, so callers may pass
// two diameters instead, as DesignCapacitances does for the tank. Radii that are not positive, or
// equal ones, give 0 instead of an infinity.
double CylinderCapacitance(double r1, double r2, double l, double er) {
    if (!(r1 > 0) || !(r2 > 0))
        return 0;
    const double ln = std::log(r2 / r1);
    const double c = kK0 * er * l / ln;
    return ln != 0 && std::isfinite(c) ? c : 0;
}

// Two equal parallel cylinders, π·ε·l / arcosh(r2/r1), where r1 is the cylinder diameter and r2
// the distance between axes, both in the same unit. A ratio whose square is below 1 means
// overlapping cylinders and gives 0, as does a ratio of exactly 1, where the logarithm vanishes.
double ParallelCylinderCapacitance(double r1, double r2, double l, double er) {
    if (r1 == 0)
        return 0;
    const double e = r2 / r1;
    if (!(e * e - 1 >= 0))
        return 0;
    const double ln = std::log(e + std::sqrt(e * e - 1));
    const double c = kK0 / 2 * er * l / ln;
    return ln != 0 && std::isfinite(c) ? c : 0;
}

// Flat ring plates at distance g: ring area times ε over g, the factor π·ε0 being kK0 / 2. A gap
// of 0 gives 0.
double AnnulusCapacitance(double r1, double r2, double g, double er) {
    const double c = (r2 * r2 - r1 * r1) * (kK0 / 2) * er / g;
    return g != 0 && std::isfinite(c) ? c : 0;
}

// Reactance in percent, read from a table over the voltage, with cooling 2 choosing the higher
// row. At 138 the rows hold 6 and 10. The sign of the voltage does not matter.
double TypicalReactance(int cooling, double u) {
    static const std::vector<double> kU{0, 34.5, 69, 115, 138, 161, 230, 345, 500, 700};
    static const std::vector<double> kX{5, 5, 6, 6, 6, 6, 7, 8, 10, 11};
    static const std::vector<double> kXOil{9, 9, 10, 10, 10, 11, 12, 13, 16, 19};
    return InterpolateLinear(cooling == 2 ? kXOil : kX, kU, std::fabs(u));
}

// Gives 0.7537 at u = 15 and s = 1. A zero power makes the result infinite or NaN, so
// DeriveTypicalResistances filters it.
double TypicalResistance(double u, double s) { return 0.7537 * std::pow(u / 15, 0.0859) * std::pow(s, -0.2759); }

// The meaning of v depends on the flag: the BIL value when there is one, otherwise the rated
// voltage. Each branch has its own reference, so a BIL of 350 at s = 20 gives 0.73 percent and a
// voltage of 150 at s = 20 gives 0.855.
double TypicalExcitationCurrent(bool bilAvailable, double s, double v) {
    if (bilAvailable)
        return 0.73 * std::pow(v / 350, 0.2933) * std::pow(s / 20, -0.2154);
    return 0.855 * std::pow(v / 150, 0.2283) * std::pow(s / 20, -0.2134);
}

double EmpiricalFrequency(double u, double q) {
    return 31.6 * std::pow(u, -0.469) +
           45.9 * std::pow(u, -0.55) * std::pow(q, 1 / (1 + 0.552 * std::pow(u, 0.062) * std::log10(q)));
}

// Capacitance that resonates at the empirical frequency m with the leakage inductance
// x·u²/(2π·f·s). Here x is per unit, not percent. With u in kV, s in MVA and m in kHz the result
// is in µF.
double TypicalWindingCapacitance(double u, double s, double x, double f) {
    const double m = EmpiricalFrequency(u, s / (3 * u * x));
    return (f / kTwoPi) / (m * m * u * u * x / s);
}

namespace {
// For estimates, a value that cannot be formed becomes 0 and the derivation goes on. The model
// build uses Finite instead, which refuses.
double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }
} // namespace

// Only adjacent pairs are looked up, each at the higher of its two voltages. The others are sums
// along the winding sequence, so X13 = X12 + X23. Pairs of four windings build on those of three,
// hence the order of the two blocks.
void DeriveTypicalReactances(tXFMR& x) {
    const int n = std::clamp<int>(x.NumWindings, 2, 4);
    const int c = x.Typical.Cooling;
    auto& X = x.Typical.X;
    X[0] = TypicalReactance(c, std::max(x.Ur[0], x.Ur[1]));
    if (n >= 3) {
        X[2] = TypicalReactance(c, std::max(x.Ur[1], x.Ur[2]));
        X[1] = X[0] + X[2];
    }
    if (n == 4) {
        X[5] = TypicalReactance(c, std::max(x.Ur[2], x.Ur[3]));
        X[4] = X[5] + X[2];
        X[3] = X[0] + X[4];
    }
}

void DeriveTypicalResistances(tXFMR& x) {
    for (std::size_t i = 0; i < 4; ++i)
        x.Typical.R[i] = FiniteOrZero(TypicalResistance(x.Ur[i], x.Sr[i]));
}

// Splits each winding's total capacitance into a part to ground and a part to its neighbour. The
// share k of winding 2's total goes to the coupling and the rest to ground: with k = 0.3 and a
// total of 10, CW[2] is 3 and CW[1] is 7. Since k is a divisor it must not be 0. X is per unit and
// in PairIndex order.
void DeriveTypicalCapacitances(tXFMR& x, const std::array<double, 6>& X, double k) {
    auto cap = [&](double u, double s, double xx) { return TypicalWindingCapacitance(u, s, xx, x.Freq); };
    auto& CW = x.Typical.CW;
    CW[2] = FiniteOrZero(k * cap(x.Ur[1], x.Sr[1], X[0]));
    CW[0] = FiniteOrZero(cap(x.Ur[0], x.Sr[0], X[0]) - CW[2]);
    CW[1] = FiniteOrZero((1 / k - 1) * CW[2]);
    if (x.NumWindings >= 3) {
        // The second winding's ground part from above is taken off its total for the pair 2-3, and
        // what remains couples windings 2 and 3. CW[1] must therefore be set first.
        CW[4] = FiniteOrZero(cap(x.Ur[1], x.Sr[1], X[2]) - CW[1]);
        CW[3] = FiniteOrZero(cap(x.Ur[2], x.Sr[2], X[2]) - CW[4]);
        CW[5] = 0;
    }
}

// Makes a single open-circuit point at 100 percent voltage. Its current comes from the excitation
// formula, and its losses from the core volume which that magnetising power implies, times density
// and Pmax.
void DeriveTypicalCorePoint(tXFMR& x) {
    auto& ty = x.Typical;
    ty.nop = 1;
    auto& pt = ty.OpenPos[0];
    pt.Voltage = 100;
    const double im = ty.BILavail ? TypicalExcitationCurrent(true, x.Sr[0], ty.BIL)
                                  : TypicalExcitationCurrent(false, x.Sr[0], x.Ur[0]);
    pt.Curr[0] = FiniteOrZero(im);
    const double bmax = x.Core.Bmax;
    const double den = 1 - x.Core.b * bmax;
    // Field strength at Bmax from the curve H = a·B / (1 - b·B). With a = 10, b = 0.5 and Bmax =
    // 1.6 it is 16 / 0.2 = 80. At B = 1/b the curve has no finite value and 10000 stands in.
    double hm = den != 0 ? x.Core.a * bmax / den : 10000;
    if (!std::isfinite(hm))
        hm = 10000;
    const double losses = x.Core.Pmax * x.Core.Density * 2 * (pt.Curr[0] / 100) * x.Sr[0] * 1000000 / 3 /
                          (kTwoPi * x.Freq * hm * bmax) / 1000;
    pt.Losses = FiniteOrZero(losses);
}

// Fills in the typical data whose USP flag is clear and leaves the other groups as entered.
// Reactances must come before capacitances, because PairReactances may read the typical reactances
// just set, and the core constants must be set before the core point that uses them.
void DeriveTypicalValues(tXFMR& x, const TErrorSink& message) {
    auto& ty = x.Typical;
    if (x.CoreBasedOn == tBasedOn::tbTypical) {
        x.Core.Density = 7650;
        x.Core.a = 10;
        x.Core.b = 0.5;
    }
    if (!ty.LUSP)
        DeriveTypicalReactances(x);
    if (!ty.RUSP)
        DeriveTypicalResistances(x);
    if (!ty.CUSP) {
        std::array<double, 6> X{};
        bool have = true;
        if (x.CBasedOn == tBasedOn::tbTypical) {
            // A lack in the leakage data is the build's to name.
            try {
                X = PairReactances(x, message);
            } catch (const std::exception&) {
                // Without pair reactances the capacitances keep their previous values; the
                // derivation itself does not fail.
                have = false;
            }
        } else {
            // When the capacitances are not taken from the typical data, the same attempt is made
            // without the message sink, so the user is not told about values that the model will
            // not use.
            try {
                X = PairReactances(x);
            } catch (const std::exception&) {
                have = false;
            }
        }
        const double given = ty.CCoupFact[0];
        // A coupling factor that is absent, zero or not finite is replaced by 0.3, because the
        // derivation divides by it.
        const double k = ty.CCoupAvail && std::isfinite(given) && given != 0 ? given : 0.3;
        if (have)
            DeriveTypicalCapacitances(x, X, k);
    }
    if (!ty.CoreUSP)
        DeriveTypicalCorePoint(x);
}

// Leakage inductance of each pair for a single turn, with i and j meaning positions from the core,
// not winding numbers. PairReactances brings in the turns and translates the positions.
std::array<double, 6> DesignPairInductances(const tXFMR& rec) {
    const int n = Windings(rec);
    const tDesignData& d = rec.DesignData;
    auto a = [&](int k) { return d.LeakChan.at(std::size_t(k - 1)).a; };
    auto b = [&](int k) { return d.Winding.at(std::size_t(k - 1)).b; };
    auto h = [&](int k) { return d.Winding.at(std::size_t(k - 1)).h; };
    const double c = d.CoreDiam;
    std::array<double, 6> l{};
    for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i) {
            double v = 0;
            if (d.TypeOfWinding == tWinding::Cylindrical) {
                // Inner radius of a position: the core, then channel and build.
                auto inner = [&](int k) {
                    // Example: core diameter 0.5, first channel 0.02, first build 0.05 and second
                    // channel 0.04 put the inner radii at 0.27 and 0.36.
                    double r = c / 2;
                    for (int m = 1; m <= k; ++m)
                        r += a(m) + (m < k ? b(m) : 0);
                    return r;
                };
                const double ri = inner(i) + b(i) / 2, rj = inner(j) + b(j) / 2;
                // The gap runs from the outer face of coil i to the inner face of coil j, so it
                // includes any winding in between. G is the sum of the two gap radii and H the sum
                // of two heights; the factors of two cancel in G / H.
                const double g = inner(j) - (inner(i) + b(i));
                const double G = (inner(i) + b(i)) + inner(j);
                const bool outerPair = (i == 1 || i == 2) && j == 4;
                const double H = outerPair ? h(3) + h(4) : h(i) + h(j);
                v = kTwoPi * kMu0 * (G * g / H + ri * b(i) / (3 * h(i)) + rj * b(j) / (3 * h(j)));
            } else {
                // For pancake coils h is the radial height and b the axial build. The mean radius
                // is taken from the first coil for all pairs, and the leakage path s adds the
                // channels between the two coils and half the build of each coil lying between
                // them.
                const double rm = c / 2 + a(1) + h(1) / 2;
                const double k = kMu0 * kTwoPi * rm / (2.0 * d.sHV);
                double s = 0;
                for (int m = i + 1; m <= j; ++m)
                    s += a(m);
                for (int m = i + 1; m < j; ++m)
                    s += b(m) / 2;
                v = k * (2 * s / (h(j - 1) + h(j)) + b(i) / (6 * h(i)) + b(j) / (6 * h(j)));
            }
            l[std::size_t(PairIndex(i, j) - 1)] = Finite(v, "a design leakage inductance");
        }
    return l;
}

// Returns per-unit reactances in PairIndex order; unused entries and the omitted case stay 0.
// Test-report values are rescaled to the primary's power, design values are computed on it, and
// typical percentages are only divided by 100.
std::array<double, 6> PairReactances(const tXFMR& rec, const TErrorSink& message) {
    const int n = Windings(rec);
    const int pairs = n * (n - 1) / 2;
    std::array<double, 6> x{};
    switch (rec.LBasedOn) {
    case tBasedOn::tbTypical:
        for (int k = 0; k < pairs; ++k)
            x[std::size_t(k)] = rec.Typical.X[std::size_t(k)] / 100;
        break;
    case tBasedOn::tbTestReport:
        for (int k = 0; k < pairs; ++k) {
            const tShortCirRec& t = rec.TestReport.ShortPos[std::size_t(k)];
            // Written as a negated comparison so that a NaN power is refused along with zero and
            // negative ones.
            if (!(t.BasePower > 0))
                throw EXfmrModelError(std::string("the short-circuit test ") + kXfmrPairNames[k] +
                                      " has no power (MVA)");
            // Example: 10 percent impedance and 3000 kW on 50 MVA give z = 0.1 and r = 0.06, so
            // the reactance is 0.08 on 50 MVA. For a primary of 100 MVA it becomes 0.16.
            const double z = t.Impedance / 100, r = t.Losses / (1000 * t.BasePower);
            const double q = z * z - r * r;
            if (q < 0) {
                // Losses larger than the impedance leave no real root. A small reactance of 0.001
                // is used in its place and the user is told, so the build goes on.
                x[std::size_t(k)] = 0.001;
                char text[200];
                std::snprintf(text, sizeof text,
                              "Inconsistent data.\nResistance larger than impedance: Short circuit, positive "
                              "sequence, %s: Losses %.10g kW on %.10g MVA exceed Impedance %.10g %%.",
                              kXfmrPairNames[k], t.Losses, t.BasePower, t.Impedance);
                Say(message, text);
                continue;
            }
            x[std::size_t(k)] = Finite(std::sqrt(q) * rec.Sr[0] / t.BasePower, "a pair reactance");
        }
        break;
    case tBasedOn::tbDesign: {
        const std::array<double, 6> l = DesignPairInductances(rec);
        const int w1 = WindingAtPosition(rec, 1);
        if (w1 == 0)
            throw EXfmrModelError("no winding lies next to the core");
        // Turns per unit of voltage of the innermost winding. Squared, it turns the one-turn
        // inductance into a per-unit value once multiplied by ω and the primary's power, which is
        // why nIturns has to belong to the winding at position 1.
        const double f = double(rec.DesignData.nIturns) / rec.Ur[std::size_t(w1 - 1)];
        for (int j = 2; j <= n; ++j)
            for (int i = 1; i < j; ++i) {
                const int pi = rec.WindingNo[std::size_t(i - 1)], pj = rec.WindingNo[std::size_t(j - 1)];
                // Equal positions are refused too, since PairIndex has no entry for a position
                // paired with itself.
                if (pi < 1 || pj < 1 || pi > n || pj > n || pi == pj)
                    throw EXfmrModelError("the winding positions do not form a sequence from the core");
                const double v = f * f * l[std::size_t(PairIndex(pi, pj) - 1)] * kTwoPi * rec.Freq * rec.Sr[0];
                x[std::size_t(PairIndex(i, j) - 1)] = Finite(v, "a pair reactance");
            }
        break;
    }
    case tBasedOn::tbOmit:
        break;
    }
    return x;
}

// Fills rec.A with the inverse inductance matrix, one block per phase, and returns its order. The
// path is pair reactances by winding, then by branch, then by position with an added core node,
// then inversion, and back to branch numbering in physical units.
int BuildLeakage(tXFMR& rec, const TErrorSink& message) {
    const int n = Windings(rec);
    const int phases = Phases(rec);
    const std::vector<double> uph = Uph(rec);
    auto U = [&](int w) { return uph.at(std::size_t(w - 1)); };
    // Distance from the core surface to the innermost winding as a fraction of the first pair's
    // leakage. Design data give it as the ratio of the first two channels; otherwise half is
    // assumed.
    const double rhoc =
        rec.LBasedOn == tBasedOn::tbDesign ? rec.DesignData.LeakChan[0].a / rec.DesignData.LeakChan[1].a : 0.5;
    Finite(rhoc, "the core-side ratio");

    // Pair reactances as a winding matrix.
    const std::array<double, 6> x = PairReactances(rec, message);
    Square z(n);
    for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i)
            z(i, j) = z(j, i) = x[std::size_t(PairIndex(i, j) - 1)];

    // An autotransformer's test-report values refer to its terminals.
    const int J = FirstWith(rec, n, 2);
    // The common part of an autotransformer is the winding numbered directly after it, so J + 1
    // must exist.
    if (J == n)
        throw EXfmrModelError("an autotransformer winding needs a winding after it");
    if (rec.LBasedOn == tBasedOn::tbTestReport && J > 0) {
        // Example: phase voltages of 300 and 100 give s = 0.5. A pair reactance of 0.1 between
        // them then becomes 2.25 · 0.1 = 0.225 between the series and common coils.
        const double s = U(J + 1) / (U(J) - U(J + 1));
        z(J, J + 1) = z(J + 1, J) = (1 + s) * (1 + s) * z(J, J + 1);
        // The pair J, J + 1 was converted just above and this formula expects the converted value,
        // so the two steps cannot change places. With s = 0.5, z(J,i) = 0.2, z(J+1,i) = 0.1 and
        // the converted 0.225, the result is 0.3 + 0.075 - 0.05 = 0.325.
        for (int i = 1; i <= n; ++i)
            if (i != J && i != J + 1)
                z(J, i) = z(i, J) = (1 + s) * z(J, i) + s * z(J, J + 1) / (1 + s) - s * z(J + 1, i);
    }

    const Branches br = LayBranches(rec, n);
    const int S = br.S, R = br.R;
    auto branchOf = [&](int w) { return R > 0 && w > R ? w + 1 : w; };

    // Branch voltages, the core node's last.
    std::vector<double> v(std::size_t(S + 2), 0.0);
    double t = 0;
    for (int w = 1; w <= n; ++w)
        v.at(std::size_t(branchOf(w))) = U(w);
    // The series coil carries only the difference of the two terminal voltages.
    if (J > 0)
        v.at(std::size_t(branchOf(J))) = U(J) - U(J + 1);
    if (R > 0) {
        const double phi = std::fabs(double(rec.PhaseShift[std::size_t(R - 1)])) * std::numbers::pi / 180;
        // t is the ratio of the second zigzag part's voltage to the first's. A shift of 30 degrees
        // gives t = 1, and both parts get U / √3. A shift of 0 leaves the second part without
        // voltage, which ends in a refusal when the matrix is scaled.
        t = std::sin(phi) / std::sin(std::numbers::pi / 3 - phi);
        const double v1 = U(R) / (std::cos(phi) + t * std::cos(std::numbers::pi / 3 - phi));
        v.at(std::size_t(R)) = v1;
        v.at(std::size_t(R + 1)) = t * v1;
    }
    {
        const int b1 = br.branchAt.at(1);
        // The core node takes the full voltage of the innermost winding, even if that winding is
        // split as a zigzag or reduced to a series coil. Branches above R are moved back by one to
        // find the winding number.
        v.at(std::size_t(S + 1)) = U(R > 0 && b1 > R ? b1 - 1 : b1);
    }

    // The zigzag winding splits into its two legs' parts.
    Square zb(S);
    if (R > 0) {
        std::vector<double> star(std::size_t(n + 1), 0.0);
        if (n == 2) {
            star[1] = star[2] = z(1, 2) / 2;
        } else {
            double sum = 0;
            for (int j = 2; j <= n; ++j)
                for (int i = 1; i < j; ++i)
                    sum += z(i, j);
            for (int i = 1; i <= n; ++i) {
                double row = 0;
                for (int j = 1; j <= n; ++j)
                    row += z(i, j);
                // Least-squares star equivalent, exact for three windings. With pairs 12, 13 and
                // 23 of 0.10, 0.20 and 0.14 the sum is 0.44, and the shares are 0.08, 0.02 and
                // 0.12, which add up to the pairs again.
                star[std::size_t(i)] = (row - sum / (n - 1)) / (n - 2);
            }
        }
        // Each half takes the zigzag's star share (scaled by the halves'
        // angle) and the two halves the sum of theirs between them: a
        // negative share is a negative short-circuit reactance between two
        // coils, which no windings have and whose model makes energy.
        if (star[std::size_t(R)] < 0)
            throw EXfmrModelError("the zigzag winding " + std::string(kXfmrWindingNames[R - 1]) +
                                  " gets the negative share " + Number(100 * star[std::size_t(R)]) +
                                  " % of the star equivalent of the pair reactances: its two halves would be "
                                  "coupled by a negative leakage and the model would make energy; a zigzag "
                                  "winding must not lie between two others in the pair reactances");
        // For equal halves, t = 1, the factor is 1.5, so the two halves see 3 times the star share
        // between them.
        const double xz = (t * t + t + 1) * star[std::size_t(R)] / (t * t + 1);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                if (i != R && j != R)
                    zb(branchOf(i), branchOf(j)) = z(i, j);
        zb(R, R + 1) = zb(R + 1, R) = 2 * xz;
        for (int w = 1; w <= n; ++w)
            if (w != R) {
                const int b = branchOf(w);
                zb(b, R) = zb(R, b) = zb(b, R + 1) = zb(R + 1, b) = star[std::size_t(w)] + xz;
            }
    } else {
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                zb(i, j) = z(i, j);
    }

    // Short-circuit values by position, the core node last.
    const double omega = kTwoPi * rec.Freq;
    Square y(S + 1);
    for (int p = 1; p <= S; ++p)
        for (int q = 1; q <= S; ++q)
            if (p != q)
                y(p, q) = zb(br.branchAt.at(std::size_t(p)), br.branchAt.at(std::size_t(q))) / omega;
    // The core node is a winding on the core's surface. Its short-circuit
    // values grow outward through the adjacent pairs, as concentric
    // windings' do; pair reactances that do not follow the winding sequence
    // make that an (n+1)-winding system of negative energy. The core is then
    // joined behind the innermost winding (its values to the others those
    // of the innermost winding plus its own), which stores energy whenever
    // the pair reactances do; the tested pairs are the same either way.
    std::vector<std::vector<double>> m(static_cast<std::size_t>(S), std::vector<double>(static_cast<std::size_t>(S)));
    // Writes the core column of y and then fills m with (y_pc + y_qc - y_pq) / 2, where c is the
    // core node. With rhoc = 0.5, y12 = 0.10, y23 = 0.06 and y13 = 0.18, the outward sum gives
    // position 3 the value 0.21, and joining behind the innermost winding gives 0.23.
    const auto referToCore = [&](bool behindInnermost) {
        y(1, S + 1) = y(S + 1, 1) = rhoc * y(1, 2);
        for (int p = 2; p <= S; ++p)
            y(p, S + 1) = y(S + 1, p) = behindInnermost ? y(1, S + 1) + y(1, p) : y(p - 1, S + 1) + y(p - 1, p);
        std::vector<double> flat;
        for (int p = 1; p <= S; ++p)
            for (int q = 1; q <= S; ++q) {
                const double e = Finite((y(p, S + 1) + y(q, S + 1) - y(p, q)) / 2, "the leakage matrix");
                m[std::size_t(p - 1)][std::size_t(q - 1)] = e;
                flat.push_back(e);
            }
        // Inverted next: stored energy for every current, none left at 0.
        const TEnergyFault f = EnergyFault(flat, S, -1);
        // An empty result means the matrix is accepted; a value is the smallest eigenvalue of a
        // refused one. The limit is relative to the largest eigenvalue, so it does not depend on
        // the transformer's size.
        return !f && f.Smallest > kEnergySlack * f.Largest ? std::nullopt : std::optional<double>(f.Smallest);
    };
    // The second variant is tried only after the first is refused. Each call overwrites m, so the
    // inversion below works on the variant that was accepted.
    if (referToCore(false)) {
        if (const std::optional<double> smallest = referToCore(true)) {
            std::string pairs;
            for (int j = 2; j <= n; ++j)
                for (int i = 1; i < j; ++i)
                    pairs += std::string(pairs.empty() ? "" : ", ") + kXfmrPairNames[PairIndex(i, j) - 1] + " " +
                             Number(100 * z(i, j)) + " %";
            throw EXfmrModelError("the pair reactances on the primary's power (" + pairs +
                                  (J > 0 ? ", referred to the autotransformer's series and common windings" : "") +
                                  ") give the windings a leakage of negative energy (eigenvalue " +
                                  Number(omega * *smallest * 100) +
                                  " %): no windings on one core have them, and the model would make energy");
        }
        std::string order;
        for (int p = 1; p <= S; ++p) {
            const int b = br.branchAt.at(std::size_t(p));
            const int w = R > 0 && b > R ? b - 1 : b;
            order += std::string(p > 1 ? ", " : "") + kXfmrWindingNames[w - 1];
        }
        Say(message, "Winding sequence from the core (" + order +
                         ") does not fit the short-circuit reactances.\nThe core is joined behind the innermost "
                         "winding.");
    }
    // The inverse replaces m in place, still ordered by position.
    if (!InvertMatrix(S, m, message))
        throw EXfmrModelError("the leakage matrix cannot be inverted");

    // Branch numbering with the core node, each row and column summing to zero.
    Square g(S + 1);
    for (int a = 1; a <= S; ++a)
        for (int b = 1; b <= S; ++b)
            g(a, b) = m[std::size_t(br.position[std::size_t(a)] - 1)][std::size_t(br.position[std::size_t(b)] - 1)];
    double corner = 0;
    for (int a = 1; a <= S; ++a) {
        double row = 0;
        for (int b = 1; b <= S; ++b)
            row += g(a, b);
        // The core node carries the return of all branch currents. If the inverse is {30, -10;
        // -10, 20}, the core column gets -20 and -10 and the corner 30. This must happen before
        // the voltage scaling, after which the plain row sums are no longer zero.
        g(a, S + 1) = g(S + 1, a) = -row;
        corner += -row;
    }
    g(S + 1, S + 1) = -corner;
    // The matrix is per unit up to here. Power per phase divided by the two branch voltages turns
    // each entry into a physical value, and a branch with zero voltage is caught by Finite.
    const double sb = phases == 3 ? rec.Sr[0] / 3 : rec.Sr[0];
    for (int a = 1; a <= S + 1; ++a)
        for (int b = 1; b <= S + 1; ++b)
            g(a, b) = Finite(g(a, b) * sb / (v[std::size_t(a)] * v[std::size_t(b)]), "the inverse inductance matrix");

    const int order = phases * (S + 1);
    if (order > kXfmrMatrixOrder)
        throw EXfmrModelError("the leakage model does not fit its matrix");
    // Clearing the whole matrix first removes entries of an earlier, larger model and leaves zeros
    // between the phase blocks, since the leakage does not couple phases.
    rec.A = {};
    for (int p = 0; p < phases; ++p)
        for (int a = 1; a <= S + 1; ++a)
            for (int b = 1; b <= S + 1; ++b)
                rec.A[std::size_t(p * (S + 1) + a - 1)][std::size_t(p * (S + 1) + b - 1)] = g(a, b);
    return order;
}

// Fills w with the capacitances among the first three positions of one leg, and p with those
// between legs and to the tank. The signs differ: w is already in nodal form with negative
// off-diagonals, while p holds plain positive couplings that BuildCapacitance turns into nodal
// form.
void DesignCapacitances(const tXFMR& rec, std::array<std::array<double, 3>, 3>& w,
                        std::array<std::array<double, 3>, 3>& p) {
    const int n = Windings(rec);
    const int phases = Phases(rec);
    const tDesignData& d = rec.DesignData;
    auto a = [&](int k) { return d.LeakChan.at(std::size_t(k - 1)).a; };
    auto er = [&](int k) { return d.LeakChan.at(std::size_t(k - 1)).eps_r; };
    auto b = [&](int k) { return d.Winding.at(std::size_t(k - 1)).b; };
    auto h = [&](int k) { return d.Winding.at(std::size_t(k - 1)).h; };
    auto cb = [&](int k) { return d.Winding.at(std::size_t(k - 1)).Bushing; };
    const double c = d.CoreDiam, T = d.TankDiameter, q = d.TankEndDistance, pd = d.PhaseDistance, ext = d.er_ext;
    w = {};
    p = {};
    const double r0 = c / 2 + a(1);
    if (d.TypeOfWinding == tWinding::Cylindrical) {
        const double ro1 = r0 + b(1), ri2 = ro1 + a(2), ro2 = ri2 + b(2);
        const double c12 = CylinderCapacitance(ro1, ri2, a(2) + (h(1) + h(2)) / 2, er(2));
        w[0][1] = w[1][0] = -c12;
        w[0][0] = CylinderCapacitance(c / 2, r0, h(1) + a(1), er(1)) + c12 + cb(1);
        w[1][1] = c12 + cb(2);
        // Kept as a diameter because it is compared with the tank diameter and the phase distance
        // below.
        double outer = 2 * ro2;
        if (n >= 3) {
            const double c23 = CylinderCapacitance(ro2, ro2 + a(3), (h(2) + h(3)) / 2 + a(3), er(3));
            w[1][2] = w[2][1] = -c23;
            w[1][1] += c23;
            w[2][2] = c23 + cb(3);
            outer = 2 * (ro2 + a(3) + b(3));
        }
        const double hn = h(n);
        if (phases == 1) {
            p[0][0] = CylinderCapacitance(outer, T, (T - outer) / 2 + hn, ext);
        } else {
            // The outer legs get three quarters of a full cylinder to the tank and the middle leg
            // a quarter of the parallel-cylinder value. Coupling exists between neighbouring legs
            // only; p[0][2] stays 0.
            p[0][0] = p[2][2] = 0.75 * CylinderCapacitance(outer, T, (T - outer) / 2 + hn, ext);
            p[1][1] = 0.25 * ParallelCylinderCapacitance(outer, T, (T - outer) / 2 + hn, ext);
            p[0][1] = p[1][0] = p[1][2] = p[2][1] = ParallelCylinderCapacitance(outer, pd, pd + hn - outer, ext);
        }
    } else {
        const double np = d.sHV;
        // Each of the np groups faces the neighbouring winding on two sides, hence the factor 2.
        const double c12 = 2 * np * AnnulusCapacitance(r0, r0 + (h(1) + h(2)) / 2, a(2), er(2));
        w[0][1] = w[1][0] = -c12;
        auto own = [&](int k) {
            return 0.25 * CylinderCapacitance(r0 + h(k), T / 2, b(k), ext) +
                   CylinderCapacitance(c / 2, r0, b(k) + a(1), er(1)) + cb(k);
        };
        w[0][0] = own(1) + c12;
        w[1][1] = own(2) + c12;
        // Axial length of the coil stack. Subtracted from the phase distance it leaves the gap
        // between the end faces of neighbouring phases.
        double e = b(1) + b(2) + np * a(2);
        if (n >= 3) {
            const double c23 = 2 * np * AnnulusCapacitance(r0, r0 + (h(2) + h(3)) / 2, a(3), er(3));
            w[1][2] = w[2][1] = -c23;
            w[1][1] += c23;
            w[2][2] = own(3) + c23;
            e += b(3) + np * a(3);
        }
        if (phases == 1) {
            p[0][0] = 2 * AnnulusCapacitance(r0, r0 + h(1), q, ext);
        } else {
            p[0][0] = p[2][2] = AnnulusCapacitance(r0, r0 + h(1), q, ext);
            p[0][1] = p[1][0] = p[1][2] = p[2][1] = AnnulusCapacitance(r0, r0 + h(1), pd - e, ext);
        }
    }
    for (const auto* mtx : {&w, &p})
        for (const auto& row : *mtx)
            for (double e : row)
                Finite(e, "a design capacitance");
}

void BuildCapacitance(tXFMR& rec) {
    const int n = Windings(rec);
    const int phases = Phases(rec);
    tXFMRMatrix3 c{};
    // Phases follow each other in steps of n, so with three windings phase 2 starts at index 3.
    // Unlike the leakage matrix there is no core node, and the two matrices cannot share indexes.
    auto at = [&](int ph, int i) { return std::size_t((ph - 1) * n + i - 1); };
    switch (rec.CBasedOn) {
    case tBasedOn::tbOmit:
        break;
    case tBasedOn::tbDesign: {
        std::array<std::array<double, 3>, 3> w, p;
        DesignCapacitances(rec, w, p);
        // Position whose coil faces the tank and the other phases: the first for pancake coils,
        // the outermost for cylindrical ones. With four cylindrical windings it is 4, and the test
        // below then leaves these couplings out.
        const int r = rec.DesignData.TypeOfWinding == tWinding::Pancake ? 1 : n;
        // By position first; a fourth position has no capacitance.
        tXFMRMatrix3 byPos{};
        for (int ph = 1; ph <= phases; ++ph) {
            for (int i = 1; i <= std::min(n, 3); ++i)
                for (int j = 1; j <= std::min(n, 3); ++j)
                    byPos[at(ph, i)][at(ph, j)] = w[std::size_t(i - 1)][std::size_t(j - 1)];
            if (r <= 3) {
                for (int k = 1; k <= phases; ++k) {
                    const double pk = p[std::size_t(ph - 1)][std::size_t(k - 1)];
                    if (k == ph)
                        continue;
                    byPos[at(ph, r)][at(ph, r)] += pk;
                    byPos[at(ph, r)][at(k, r)] = -pk;
                }
                byPos[at(ph, r)][at(ph, r)] += p[std::size_t(ph - 1)][std::size_t(ph - 1)];
            }
        }
        // Moves the matrix from positions to winding numbers, for all phase combinations, so that
        // the couplings between phases move along with the rest.
        for (int ph = 1; ph <= phases; ++ph)
            for (int k = 1; k <= phases; ++k)
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j) {
                        const int pi = rec.WindingNo[std::size_t(i - 1)], pj = rec.WindingNo[std::size_t(j - 1)];
                        if (pi < 1 || pj < 1 || pi > n || pj > n)
                            throw EXfmrModelError("the winding positions do not form a sequence from the core");
                        c[at(ph, i)][at(k, j)] = byPos[at(ph, pi)][at(k, pj)];
                    }
        break;
    }
    case tBasedOn::tbTestReport:
    case tBasedOn::tbTypical: {
        const bool report = rec.CBasedOn == tBasedOn::tbTestReport;
        const std::array<double, 12>& cw = report ? rec.TestReport.CW : rec.Typical.CW;
        const std::array<double, 6>& cp = report ? rec.TestReport.CP : rec.Typical.CP;
        // The order must match the one DeriveTypicalCapacitances writes: the first two go to
        // ground from windings 1 and 2, the third couples them, and the last three belong to
        // winding 3. A fourth winding gets no capacitance of its own.
        const double pg = cw[0], sg = cw[1], ps = cw[2], tg = cw[3], st = cw[4], tp = cw[5];
        for (int ph = 1; ph <= phases; ++ph) {
            c[at(ph, 1)][at(ph, 1)] = pg + ps;
            c[at(ph, 1)][at(ph, 2)] = c[at(ph, 2)][at(ph, 1)] = -ps;
            c[at(ph, 2)][at(ph, 2)] = sg + ps;
            if (n > 2) {
                c[at(ph, 1)][at(ph, 1)] += tp;
                c[at(ph, 2)][at(ph, 2)] += st;
                c[at(ph, 1)][at(ph, 3)] = c[at(ph, 3)][at(ph, 1)] = -tp;
                c[at(ph, 2)][at(ph, 3)] = c[at(ph, 3)][at(ph, 2)] = -st;
                c[at(ph, 3)][at(ph, 3)] = tg + st + tp;
            }
        }
        const double ab = cp[0], bc = cp[1], ca = cp[2];
        const double pm[3][3] = {{ab + ca, -ab, -ca}, {-ab, ab + bc, -bc}, {-ca, -bc, ca + bc}};
        // PhaseCapAt counts from 0, K from 1. Typical data place the phase couplings at winding 1.
        const int K = report ? rec.TestReport.PhaseCapAt + 1 : 1;
        if (K < 1 || K > n)
            throw EXfmrModelError("the phase capacitances lie at a winding the transformer does not have");
        for (int ph = 1; ph <= phases; ++ph)
            for (int k = 1; k <= phases; ++k)
                c[at(ph, K)][at(k, K)] += pm[ph - 1][k - 1];
        break;
    }
    }
    for (const auto& row : c)
        for (double e : row)
            Finite(e, "the capacitance matrix");
    // Stored only after every entry has proved finite. With the capacitances omitted this writes
    // zeros over the earlier matrix.
    rec.C = c;
}


TDataFault CheckXfmrModel(const tXFMR& rec, int order) { return XfmrModelFault(rec, order); }

void ClearModel(tXFMR& rec) {
    rec.A = {};
    rec.C = {};
    rec.R = {};
    // A core with its own curves keeps them, because BuildModel does not fit such a core again and
    // could not restore them.
    if (!rec.Core.Individual) {
        rec.Core.Saturation = {};
        rec.Core.Losses = {};
    }
}

// Returns true with rec holding the new model, or false with the reason in result.fault and rec as
// it was. The order and the resistance report in result may already be filled when a later step
// fails.
bool BuildModel(tXFMR& rec, TModelBuild& result, const TFitHooks& hooks) {
    result.fault.clear();
    // `sentence`: a message of the build's own, which starts lower-case; a
    // refusal by field is said as the dialog labels it.
    const auto fail = [&](std::string why, bool sentence = true) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        if (sentence && !why.empty())
            why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
        if (!why.empty() && why.back() != '.')
            why += '.';
        result.fault = why;
        Say(hooks.message, "Error building the matrices" + (why.empty() ? std::string() : "\n" + why));
        return false;
    };
    // Data no transformer has are refused by field before anything is built:
    // the record keeps its earlier model.
    if (const auto fault = CheckXfmrRecord(rec))
        return fail(fault.Message, false);
    // Built on a copy: a failed step or a model the gate refuses leaves the
    // record's earlier model whole.
    tXFMR work = rec;
    // What a fit said last: the core fit names the open-circuit point it
    // cannot take.
    std::string said;
    // The copy keeps the caller's other hooks working. Only the message hook is replaced, by one
    // that remembers the last text and passes it on.
    TFitHooks inner = hooks;
    inner.message = [&](std::string_view text) {
        said = text;
        Say(hooks.message, text);
    };
    // Tells the handlers below which step was running, so it has to be updated before each step
    // starts.
    std::string part = "the leakage model";
    try {
        result.order = BuildLeakage(work, inner.message);
        part = "the winding resistances";
        FitWindingResistance(work, 0, &result.resistance, inner);
        // Said here, with the items the resistances come from.
        if (const auto fault = XfmrResistanceFault(work, result.order))
            throw EXfmrModelError(fault.Message);
        part = "the capacitances";
        BuildCapacitance(work);
        part = "the core";
        double a = 0, b = 0, c = 0;
        // Forgets what the earlier steps said, such as the note on the winding sequence, so that
        // it cannot be quoted as the reason for a failed core fit.
        said.clear();
        if (!work.Core.Individual && work.CoreBasedOn != tBasedOn::tbOmit && !BuildCore(work, true, a, b, c, inner)) {
            // The fit's own box named the open-circuit point; its lines
            // after the first say which.
            const std::size_t cut = said.find('\n');
            // A text of one line is quoted whole; otherwise its heading line is dropped.
            const std::string why = cut == std::string::npos ? said : said.substr(cut + 1);
            throw EXfmrModelError("the core cannot be fitted to its open-circuit test" +
                                  (why.empty() ? std::string() : ": " + why));
        }
        part = "the model";
        if (const auto fault = CheckXfmrModel(work, result.order))
            throw EXfmrModelError(fault.Message);
        // The one place where the caller's record changes.
        rec = work;
    } catch (const EXfmrModelError& e) {
        // What the data lack, so that the user can mend them: a fault found
        // in a matrix or a resistance also names the items it came from.
        const std::string why = e.what();
        // These three kinds of message tell which value or matrix failed but not which input
        // caused it, so the data items are added. The test goes by wording: rephrasing the
        // messages at their source would silently drop the items.
        const bool named = why.rfind("no finite value", 0) != 0 && why.find("cannot be inverted") == std::string::npos &&
                           why.rfind("R[", 0) != 0;
        const std::string items = named ? std::string() : PartItems(rec, part);
        return fail(why + (items.empty() ? std::string() : " (" + items + ")"));
    } catch (const std::exception& e) {
        // Other exceptions, such as an index past a matrix's order, say nothing about the
        // transformer, so the step's name is put in front.
        const std::string items = PartItems(rec, part);
        return fail(part + " cannot be built: " + e.what() + (items.empty() ? std::string() : " (" + items + ")"));
    }
    return true;
}

// Shorter form for callers that need just the order and the messages; the other hooks stay unset.
// The order is written on failure too, so check the return value before using it.
bool BuildModel(tXFMR& rec, int& order, const TErrorSink& message) {
    TModelBuild result;
    const bool ok = BuildModel(rec, result, {message, {}, {}});
    order = result.order;
    return ok;
}

} // namespace rz::transformers
