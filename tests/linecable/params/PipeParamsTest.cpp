// Pipe-type cable systems: the structure the pipe adds to the cable matrices
// (infinite and finite walls, a hole in the earth, moment-method
// corrections), the image logarithms against the exact eccentric-cylinder
// result, and the proximity series coefficient against
// tests/tools/cable_ref.py (scipy's scaled Bessel functions).
#include "LCCFixture.h"

#include "linecable/params/CableImpedance.h"
#include "linecable/params/SectionText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace pipe_params_test {

using namespace rz;
using namespace lcctest;

namespace {

constexpr double kMu0 = 1.256637061e-6;
constexpr double kEps0 = 8.854187817e-12;
constexpr double kPi = 3.14159265358979323846;
constexpr double kF = 50.0;

cd C(TComplex z) { return {z.Re, z.Im}; }
TComplex T(cd z) { return {z.real(), z.imag()}; }

std::string Num(double x) {
    std::ostringstream s;
    s.precision(17);
    s << x;
    return s.str();
}

CMatrix Inverse(const CMatrix& m) {
    const int32_t n = static_cast<int32_t>(m.size());
    TMatrix t(n, true);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            t.SetComplex(i, j, T(m[i][j]));
    t.Invert();
    return ToComplex(t);
}

// Back to the normalized Z′ and P′ of the model from ohm/km and S/km.
CMatrix NormalizedZ(const CMatrix& z, double f) {
    CMatrix out = z;
    for (auto& row : out)
        for (cd& v : row)
            v /= cd(0, f * 1000 * kMu0);
    return out;
}
CMatrix NormalizedP(const CMatrix& y, double f) {
    CMatrix out = y;
    for (auto& row : out)
        for (cd& v : row)
            v /= cd(0, f * 1000 * 4 * kPi * kPi * kEps0);
    return Inverse(out);
}

double MaxDifference(const CMatrix& a, const CMatrix& b) {
    double worst = 0, scale = 0;
    for (size_t i = 0; i < b.size(); ++i)
        for (size_t j = 0; j < b[i].size(); ++j) {
            worst = std::max(worst, std::abs(a[i][j] - b[i][j]));
            scale = std::max(scale, std::abs(b[i][j]));
        }
    return worst / scale;
}

// Three solid single-conductor cables in trefoil around the pipe centre.
struct Pipe {
    double RP1 = 0.15, RP2 = 0.16, RP3 = 0.17, rho = 1.8e-7, mu = 300, eps1 = 2.5, eps2 = 3.0, depth = 1.5;
    bool infinite = false, momC = false, momZ = false;
    int side = -1, transposed = 0;
    double d[3] = {0.06, 0.06, 0.06};
    double theta[3] = {0, 120, 240};

    std::string Text() const {
        // Every conductor a phase: the three cables and a pipe with a wall.
        const int phases = RP1 < RP2 && !infinite ? 4 : 3;
        std::string t = "Name P\nLineCablePipe 3\nNumPhases " + std::to_string(phases) + "\nF 50\nRho 100\nInAirGrnd " +
                        std::to_string(side) +
                        "\nTransposed " + std::to_string(transposed) + "\n";
        for (int i = 0; i < 3; ++i)
            t += "cable 1 0.03 " + Num(theta[i]) + " " + Num(d[i]) + "\nconductor 0 0.01 1.7e-8 1 1 2.5 0 0 0 0\n";
        t += "pipe " + Num(RP1) + " " + Num(RP2) + " " + Num(RP3) + " " + Num(rho) + " " + Num(mu) + " " + Num(eps1) +
             " " + Num(eps2) + " " + Num(depth) + " 0 0 " + (infinite ? "1" : "0") + " 0 " + (momC ? "1" : "0") +
             " " + (momZ ? "1" : "0") + " 2\n";
        return t;
    }
};

// Z′ and P′ the pipe steps must give for three solid cables, from the
// routines: the cables' own loops, the pipe-interior pair terms and, for a
// wall of finite thickness, the pipe as a fourth conductor.
void Expected(const Pipe& p, CMatrix& Z, CMatrix& P) {
    const double w = 2 * kPi * kF;
    const TTubeContext tube{w, nullptr};
    const TEarthContext earth{w, false};
    const bool wall = p.RP1 < p.RP2;
    const double R1 = wall ? p.RP1 : p.RP3, R2 = wall ? p.RP2 : p.RP3, mu = wall ? p.mu : 1.0;
    const double sigma = wall ? 1 / p.rho : 1 / 100.0;
    const bool infinite = wall ? p.infinite : true;
    const cd loop = C(TubeOuterImpedance(tube, 0.01, 0, 1, 1 / 1.7e-8)) + std::log(3.0);
    const double ploop = std::log(3.0) / 2.5;
    Z.assign(3, std::vector<cd>(3));
    P = Z;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Z[i][j] = C(PipeInnerImpedance(tube, i != j, infinite, p.momZ, p.theta[i] - p.theta[j], p.d[j], p.d[i],
                                           0.03, R2, R1, mu, sigma)) +
                      (i == j ? loop : 0.0);
            P[i][j] = PipePotentialCoefficient(i != j, p.theta[i] - p.theta[j], p.d[j], p.d[i], 0.03, p.RP1, p.eps1) +
                      (i == j ? ploop : 0.0);
        }
    if (p.infinite)
        return;
    if (wall) {
        const cd Zp = C(PipeOuterLoopImpedance(tube, earth, p.side, 100, p.depth, p.RP3, p.RP2, p.RP1, p.mu, 1 / p.rho));
        const cd zm = C(TubeMutualImpedance(tube, p.RP2, p.RP1, p.mu, 1 / p.rho));
        for (auto* M : {&Z, &P})
            for (auto& row : *M)
                row.push_back(0.0);
        Z.emplace_back(4, Zp - zm);
        P.emplace_back(4, 0.0);
        for (int i = 0; i < 3; ++i) {
            Z[i][3] = Zp - zm;
            for (int j = 0; j < 3; ++j)
                Z[i][j] += Zp - 2.0 * zm;
        }
        Z[3][3] = Zp;
    }
    const double outside = std::log(p.RP3 / p.RP2) / p.eps2 + (p.side == 1 ? std::log(2 * p.depth / p.RP3) : 0.0);
    for (auto& row : P)
        for (cd& v : row)
            v += outside;
}

} // namespace

TEST(PipeParams, StructureOfPipeSystems) {
    struct Row {
        const char* what;
        Pipe pipe;
        size_t size;
    };
    Pipe infinite;
    infinite.infinite = true;
    Pipe finite;
    Pipe air;
    air.side = 1;
    Pipe eccentric; // unequal distances and angles exercise the series
    eccentric.d[0] = 0.02;
    eccentric.d[2] = 0.1;
    eccentric.theta[1] = 90;
    const Row rows[] = {{"infinite", infinite, 3},
                        {"finite", finite, 4},
                        {"finite in air", air, 4},
                        {"eccentric", eccentric, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Result r = RunText(row.pipe.Text(), {kF});
        ASSERT_EQ(r.z[0].size(), row.size);
        CMatrix Z, P;
        Expected(row.pipe, Z, P);
        EXPECT_LT(MaxDifference(NormalizedZ(r.z[0], kF), Z), 1e-12);
        EXPECT_LT(MaxDifference(NormalizedP(r.y[0], kF), P), 1e-10);
    }
}

TEST(PipeParams, SnakingAveragesThePairs) {
    Pipe p;
    p.d[0] = 0.09;
    p.theta[1] = 60;
    p.transposed = 1;
    const Result r = RunText(p.Text(), {kF});
    const CMatrix Z = NormalizedZ(r.z[0], kF), P = NormalizedP(r.y[0], kF);
    p.transposed = 0;
    CMatrix Z0, P0;
    Expected(p, Z0, P0);
    const cd selfZ = (Z0[0][0] + Z0[1][1] + Z0[2][2]) / 3.0, mutZ = (Z0[0][1] + Z0[0][2] + Z0[1][2]) / 3.0;
    const cd selfP = (P0[0][0] + P0[1][1] + P0[2][2]) / 3.0, mutP = (P0[0][1] + P0[0][2] + P0[1][2]) / 3.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_LT(std::abs(Z[i][j] - (i == j ? selfZ : mutZ)), 1e-12 * std::abs(selfZ));
            EXPECT_LT(std::abs(P[i][j] - (i == j ? selfP : mutP)), 1e-10 * std::abs(selfP));
        }
}

TEST(PipeParams, MomentMethodReplacesTheAnalyticTerms) {
    for (const int transposed : {0, 1}) {
        SCOPED_TRACE(transposed);
        Pipe p;
        p.infinite = true;
        p.momZ = p.momC = true;
        p.transposed = transposed;
        p.d[0] = 0.04;
        TSectionData section = ReadSectionText(p.Text());
        TLCCMessages messages;
        TLCCParams params(messages);
        TMatrixList z3, y3;
        Vector f;
        f.FromArray({kF});
        double fmtx, fss, length;
        int32_t ng;
        bool balanced;
        params.GetLCCParams(section, f, fmtx, fss, length, z3, y3, ng, balanced, 1);
        ASSERT_EQ(params.Zmom.size(), 1u);
        ASSERT_EQ(params.Pmom.Rows, 3);
        const CMatrix Z = NormalizedZ(ToComplex(z3.GetItem(0)), kF);
        const CMatrix P = NormalizedP(ToComplex(y3.GetItem(0)), kF);

        // The simple logarithm without the series, Zmom added to all; the
        // potentials inside the pipe are Pmom's, also when snaking.
        p.transposed = 0;
        CMatrix Ze, Pe;
        Expected(p, Ze, Pe);
        if (transposed) {
            const cd s = (Ze[0][0] + Ze[1][1] + Ze[2][2]) / 3.0, m = (Ze[0][1] + Ze[0][2] + Ze[1][2]) / 3.0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    Ze[i][j] = i == j ? s : m;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                Ze[i][j] += cd(params.Zmom[0].Get(i, j), params.Zmom[0].GetIm(i, j));
                Pe[i][j] = (i == j ? std::log(3.0) / 2.5 : 0.0) + params.Pmom.Get(i, j);
            }
        EXPECT_LT(MaxDifference(Z, Ze), 1e-12);
        EXPECT_LT(MaxDifference(P, Pe), 1e-10);

        // Both describe the same field: the analytic image terms lie close.
        Pipe analytic = p;
        analytic.momZ = analytic.momC = false;
        CMatrix Za, Pa;
        Expected(analytic, Za, Pa);
        // (Cables of 0.03 m radius 0.1 m apart: the line-charge images
        // miss their mutual proximity by several percent.)
        if (!transposed) {
            EXPECT_LT(MaxDifference(P, Pa), 0.1);
            EXPECT_LT(MaxDifference(Z, Za), 0.05);
        }
    }
}

TEST(PipeParams, InnerImpedanceLimits) {
    const double w = 2 * kPi * kF;
    const TTubeContext tube{w, nullptr};
    const double R1 = 0.15, R2 = 0.16, r = 0.03, sigma = 1 / 1.8e-7;
    // A centred cable: no series, the logarithm is ln(R1/r) with or without
    // the moment method's simplification.
    for (const double mu : {1.0, 300.0}) {
        const cd a = C(PipeInnerImpedance(tube, false, false, false, 0, 0, 0, r, R2, R1, mu, sigma));
        const cd b = C(PipeInnerImpedance(tube, false, false, true, 0, 0, 0, r, R2, R1, mu, sigma));
        EXPECT_EQ(a, b);
        EXPECT_NEAR((a - C(TubeInnerImpedance(tube, R2, R1, mu, sigma))).real(), std::log(R1 / r), 1e-14);
    }
    // Small arguments: the closed sum, ½·ln(1/(1 − 2qc + q²)) at μ = 1; the
    // series just above the switch agrees with it.
    const double di = 0.08, dj = 0.1, theta = 50;
    const double q = di * dj / (R1 * R1), c = std::cos(theta * kPi / 180);
    const double mr1 = 0.1 / R1; // |m·R1| = 0.1
    const double fSwitch = mr1 * mr1 / (2 * kPi * kMu0 * sigma);
    auto pairTerm = [&](double f, bool momZ) {
        const TTubeContext ctx{2 * kPi * f, nullptr};
        return C(PipeInnerImpedance(ctx, true, true, momZ, theta, dj, di, r, R2, R1, 1.0, sigma));
    };
    const double log = 0.5 * std::log((R1 * R1 + std::pow(di * dj / R1, 2) - 2 * di * dj * c) /
                                      (di * di + dj * dj - 2 * di * dj * c));
    const double logMom = 0.5 * std::log(R1 * R1 / (di * di + dj * dj - 2 * di * dj * c));
    const double closed = 0.5 * std::log(1 / (1 - 2 * q * c + q * q));
    const cd below = pairTerm(fSwitch * 0.99, false) - pairTerm(fSwitch * 0.99, true) - (log - logMom);
    EXPECT_NEAR(below.real(), closed, 1e-14);
    EXPECT_NEAR(below.imag(), 0.0, 1e-14);
    const cd above = pairTerm(fSwitch * 1.01, false) - pairTerm(fSwitch * 1.01, true) - (log - logMom);
    EXPECT_LT(std::abs(above - closed), 2e-3 * closed);
}

TEST(PipeParams, SelfPotentialAgainstEccentricCylinders) {
    // Exact: arccosh((R² + r² − d²)/(2Rr)); the image form drops (r/R)².
    const double R = 0.2;
    for (const double r : {0.002, 0.01, 0.04})
        for (const double d : {0.0, 0.05, 0.1, 0.15}) {
            SCOPED_TRACE(Num(r) + " " + Num(d));
            const double exact = std::acosh((R * R + r * r - d * d) / (2 * R * r));
            const double got = PipePotentialCoefficient(false, 0, d, d, r, R, 1.0);
            const double order = (r / R) * (r / R) / std::pow(1 - (d / R) * (d / R), 2);
            EXPECT_LT(std::fabs(got - exact), 1.5 * order);
            EXPECT_NEAR(PipePotentialCoefficient(false, 0, d, d, r, R, 4.0), got / 4.0, 1e-15);
        }
}

TEST(PipeParams, SeriesCoefficientAgainstScipy) {
    struct Row {
        double mu;
        cd x;
        double k;
    };
    const cd j45 = std::polar(1.0, kPi / 4);
    const Row rows[] = {{300, 5.0 * j45, 1.07}, {300, 40.0 * j45, 1.1}, {1, 2.0 * j45, 1.5}, {50, 1.2 * j45, 3.0},
                        {1000, 150.0 * j45, 1.05}};
    for (const Row& row : rows) {
        const cd y = row.x * row.k;
        SCOPED_TRACE(Num(row.mu) + " " + Num(std::abs(row.x)) + " " + Num(row.k));
        std::istringstream in(RunPython("cable_ref.py", {"pipe-g", Num(row.mu), Num(row.x.real()), Num(row.x.imag()),
                                                        Num(y.real()), Num(y.imag()), "1", "2", "5", "12"}));
        int n, count = 0;
        double gr, gi, lr, li;
        while (in >> n >> gr >> gi >> lr >> li) {
            SCOPED_TRACE(n);
            const cd g = C(PipeSeriesCoefficient(n, T(row.x), T(y), row.mu, row.k));
            EXPECT_LT(std::abs(g - cd(gr, gi)), 1e-10 * std::abs(cd(gr, gi)));
            ++count;
        }
        EXPECT_EQ(count, 4);
    }
    // An infinitely thick wall: Gn tends to 1/Q1, so the series term becomes
    // 2μqⁿcos(nθ)/(n(1 + μ) + x·Kn−1(x)/Kn(x)); above |y| = 200·√μ the
    // expansion takes over and agrees with the same limit to O(1/x⁴) (the
    // expansion as given had the signs of its nμ terms reversed: 2nμ/x² off).
    for (const double ax : {3.0, 60.0, 400.0}) {
        const double mu = 4;
        const cd x = ax * j45, y = x * (ax > 100 ? 10.0 : 300.0 / ax);
        std::istringstream in(RunPython("cable_ref.py", {"pipe-g", Num(mu), Num(x.real()), Num(x.imag()), "1", "0",
                                                        "1", "3"}));
        int n;
        double gr, gi, lr, li;
        while (in >> n >> gr >> gi >> lr >> li) {
            SCOPED_TRACE(Num(ax) + " n " + std::to_string(n));
            const cd g = C(PipeSeriesCoefficient(n, T(x), T(y), mu, std::abs(y) / ax));
            const double bound = ax > 100 ? std::pow((n * mu + 1) / ax, 4) : 1e-9;
            EXPECT_LT(std::abs(g - cd(lr, li)), bound * std::abs(cd(lr, li)));
        }
    }
}

}  // namespace pipe_params_test

namespace pipe_params_test {

// A three-core cable whose screened cores end at their screens (no wrap of
// their own) inside the armour: every core charges against its own screen
// only, 2π·ε0·ε/ln(b/a) per metre, with the screens kept as phases or
// earthed. (A layer of no thickness divided by zero.)
TEST(PipeParams, ScreenedCoresWithoutAWrapChargeAgainstTheirScreens) {
    for (const int phases : {3, 6}) {
        SCOPED_TRACE(phases);
        std::string t = "Name W\nLineCablePipe 3\nNumPhases " + std::to_string(phases) + "\nF 50\nRho 100\nInAirGrnd -1\n";
        for (const char* angle : {"90", "210", "330"})
            t += std::string("cable 2 0.0126 ") + angle +
                 " 0.0146\nconductor 0 0.0047 1.72e-8 1 1 2.5 0 0 0 0\nconductor 0.0118 0.0126 1.72e-8 1 1 2.3 0 0 0 0\n";
        t += "pipe 0.0285 0.0315 0.0345 1.8e-7 300 2.3 2.3 0.8 0 0 0 0 0 0 0\n";
        const Result r = RunText(t, {50.0});
        ASSERT_EQ(r.y.size(), 1u);
        const double c = 2 * kPi * kEps0 * 2.5 / std::log(0.0118 / 0.0047) * 1000; // F/km
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.y[0][i][i].imag(), 2 * kPi * 50 * c, 1e-9 * 2 * kPi * 50 * c);
            for (int j = 0; j < 3; ++j)
                if (j != i) {
                    EXPECT_NEAR(std::abs(r.y[0][i][j]), 0.0, 1e-9 * 2 * kPi * 50 * c);
                }
        }
    }
}

} // namespace pipe_params_test
