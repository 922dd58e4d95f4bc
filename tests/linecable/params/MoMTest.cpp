// MoM-SO proximity correction of cables in a pipe: surface admittances of
// solid and tubular conductors (series, exact and limits), the geometry
// blocks, the capacitance and impedance corrections against the exact
// eccentric-cylinder results, and the notices.
#include "LCCFixture.h"
#include "linecable/params/LCCParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mom_test {

using namespace rz;
using namespace lcctest;

namespace {

constexpr double kMu0 = 1.256637061e-6;

TSectionCable Cable(int conductors, double rout, double angle, double distance) {
    TSectionCable c;
    c.NumCond = static_cast<int8_t>(conductors);
    c.Rout = rout;
    c.PosX = angle;
    c.PosY = distance;
    // Core, sheath: solid core up to 40 % of the radius, sheath from 60 to 75 %.
    c.Conductors[0].Rout = conductors == 1 ? rout : 0.4 * rout;
    c.Conductors[1].Rin = 0.6 * rout;
    c.Conductors[1].Rout = 0.75 * rout;
    c.Conductors[1].rho = 2.8e-8;
    return c;
}

TSectionData PipeSection(std::vector<TSectionCable> cables, uint8_t order, double rp1 = 0.1) {
    TSectionData s;
    s.LineCablePipe = 3;
    s.NumPhases = 1;
    s.Cables = std::move(cables);
    s.Pipe.RP1 = rp1;
    s.Pipe.RP2 = rp1 + 0.01;
    s.Pipe.rho = 1.8e-7;
    s.Pipe.mu = 1;
    s.Pipe.eps1 = 2.0;
    s.Pipe.MomOrder = order;
    return s;
}

struct MoM {
    TLCCMessages messages;
    TLCCParams params{messages};
    TSectionData section;

    explicit MoM(TSectionData s) : section(std::move(s)) { params.FLCCData = &section; }
    TMatrixArray Impedance(const std::vector<double>& f) {
        Vector fv;
        fv.FromArray(f);
        TMatrixArray z;
        params.MoMImpedanceCorrection(z, fv);
        return z;
    }
    Matrix Potential() {
        Matrix p;
        params.MoMPotentialCoefficients(p);
        return p;
    }
};

TMoMConductor Solid(double a, double sigma, double mur, int order) {
    TMoMConductor c;
    c.r[0] = c.r[1] = a;
    c.sigma = sigma;
    c.mur = mur;
    TLCCParams::MoMSolidSeries(c, order);
    return c;
}

TMoMConductor Tube(double ri, double ro, double sigma, double mur, int order) {
    TMoMConductor c;
    c.r[0] = ri;
    c.r[1] = ro;
    c.sigma = sigma;
    c.mur = mur;
    c.hollow = true;
    TLCCParams::MoMTubeSeries(c, order);
    return c;
}

// Angular frequency at which |k·a| of a conductor equals `size` (displacement
// current negligible).
double OmegaFor(double size, double a, double sigma, double mur) {
    return size * size / (a * a * kMu0 * mur * sigma);
}

double Eccentric(double R, double r, double d) { return std::acosh((R * R + r * r - d * d) / (2 * R * r)); }

} // namespace

TEST(MoM, SurfaceAdmittanceLimitsAndSymmetry) {
    // Low frequency: a solid conductor's harmonic n tends to n(1/μr − 1),
    // order 0 to 0; a tube with b = 0.5 at order 0 to −(1/ln 0.5)(1/μr − 1)
    // on both surfaces.
    TLCCMessages messages;
    TLCCParams params(messages);
    const double mur = 50;
    const TMoMConductor solid = Solid(0.01, 5e6, mur, 6);
    const TMoMConductor tube = Tube(0.01, 0.02, 5e6, mur, 6);
    Matrix m;
    for (int n = 0; n <= 6; ++n) {
        params.MoMSurfaceAdmittance(solid, n, m, 1e-7);
        EXPECT_NEAR(m.GetC(0, 0).Re, n * (1 / mur - 1), 1e-9) << n;
        EXPECT_NEAR(m.GetC(0, 0).Im, 0.0, 1e-9) << n;
    }
    params.MoMSurfaceAdmittance(tube, 0, m, 1e-7);
    const double tubeLimit = -(1 / std::log(0.5)) * (1 / mur - 1);
    EXPECT_NEAR(m.GetC(0, 0).Re, tubeLimit, 1e-9);
    EXPECT_NEAR(m.GetC(1, 1).Re, tubeLimit, 1e-9);
    EXPECT_EQ(m.GetC(0, 1), m.GetC(1, 0));

    // The sign of the order does not matter, in every range of |κ·ro|.
    for (const TMoMConductor* c : {&solid, &tube})
        for (double w : {1e2, 1e6, 1e9}) {
            Matrix plus, minus;
            params.MoMSurfaceAdmittance(*c, 3, plus, w);
            params.MoMSurfaceAdmittance(*c, -3, minus, w);
            for (int i = 0; i < plus.Rows; ++i)
                for (int j = 0; j < plus.Cols; ++j)
                    EXPECT_EQ(plus.GetC(i, j), minus.GetC(i, j)) << w;
        }
    EXPECT_TRUE(messages.Lines().empty());
}

TEST(MoM, SeriesMeetExactForms) {
    // Just below and above the switch from the power series to the Bessel
    // forms: |κ·ro| = 0.3 for a tube, |x²| = 0.1 for a solid conductor.
    TLCCMessages messages;
    TLCCParams params(messages);
    const double sigma = 5.8e7;
    const TMoMConductor tube = Tube(0.006, 0.01, sigma, 1, 6);
    const TMoMConductor solid = Solid(0.01, sigma, 1, 6);
    struct Side {
        const TMoMConductor* c;
        double size;
    };
    for (const Side& side : {Side{&tube, 0.3}, Side{&solid, std::sqrt(0.1)}})
        for (int n = 0; n <= 5; ++n) {
            const double w = OmegaFor(side.size, side.c->r[1], sigma, 1);
            Matrix below, above;
            params.MoMSurfaceAdmittance(*side.c, n, below, w * (1 - 1e-9));
            params.MoMSurfaceAdmittance(*side.c, n, above, w * (1 + 1e-9));
            for (int i = 0; i < below.Rows; ++i)
                for (int j = 0; j < below.Cols; ++j) {
                    const double scale = std::max(1.0, std::abs(below.GetC(i, j).Re) + std::abs(below.GetC(i, j).Im));
                    EXPECT_LT(CAbs(below.GetC(i, j) - above.GetC(i, j)), 1e-6 * scale)
                        << (side.c->hollow ? "tube" : "solid") << " order " << n << " (" << i << "," << j << ")";
                }
        }
}

TEST(MoM, SolidOrderZeroIsTheInternalImpedance) {
    // 1/(M00 + F(k0·a)) through J of complex argument equals the internal
    // impedance of the overhead model through I (to the truncation of the
    // four-term series below |x²| = 0.1, a few 1e-9 at |x| = 0.1).
    TLCCMessages messages;
    TLCCParams params(messages);
    const double a = 0.012, sigma = 3.5e7;
    const TMoMConductor solid = Solid(a, sigma, 1, 0);
    TLineCondData wire;
    wire.rout = a;
    wire.sigma = sigma;
    for (double size : {0.1, 0.5, 2.0, 10.0, 60.0, 300.0}) {
        const double w = OmegaFor(size, a, sigma, 1);
        Matrix m;
        params.MoMSurfaceAdmittance(solid, 0, m, w);
        const double k0a = w * std::sqrt(kMu0 * 8.854187817e-12) * a;
        const TComplex viaJ = GuardedDivide(1.0, m.GetC(0, 0) + TComplex(-k0a * k0a / 2));
        const TComplex viaI = TLCCParams::InternalImpedance(wire, w);
        EXPECT_LT(CAbs(viaJ - viaI), 1e-8 * CAbs(viaI)) << size;
    }
}

TEST(MoM, GeometryBlocksAndBinomials) {
    Tnchoosek c;
    TLCCParams::BinomialTable(8, c);
    EXPECT_EQ(c[0][0], 1);
    EXPECT_EQ(c[0][1], 0);
    EXPECT_EQ(c[8][4], 70);
    EXPECT_EQ(c[6][7], 0);

    // The two circles of one tube share a centre: they couple only in equal
    // orders, and never raise the geometry notice.
    TLCCMessages messages;
    TLCCParams params(messages);
    TMomConductors tube{Tube(0.01, 0.02, 5e7, 1, 3)};
    Matrix g;
    params.MoMGreenBlock(tube, c, 0, 0, 3, g);
    ASSERT_EQ(g.Rows, 14);
    for (int m = -3; m <= 3; ++m)
        for (int n = -3; n <= 3; ++n) {
            const TComplex cross = g.GetC(m + 3, 7 + n + 3);
            if (m != n) {
                EXPECT_EQ(cross, TComplex()) << m << " " << n;
            }
        }
    EXPECT_DOUBLE_EQ(g.GetC(3, 10).Re, std::log(0.02));
    EXPECT_DOUBLE_EQ(g.GetC(3 + 2, 7 + 3 + 2).Re, -std::pow(0.5, 2) / 4);
    EXPECT_TRUE(messages.Lines().empty());
}

TEST(MoM, PotentialCoefficientsOfAnEccentricCable) {
    // One solid cable of radius r at distance d from the axis of a pipe of
    // inner radius R: the exact result is arccosh((R² + r² − d²)/(2Rr))/ε1.
    MoM m(PipeSection({Cable(1, 0.02, 30, 0.04)}, 1));
    const double exact = Eccentric(0.1, 0.02, 0.04) / m.section.Pipe.eps1;
    double previous = 1;
    for (uint8_t order : {1, 2, 4, 8, 16}) {
        m.section.Pipe.MomOrder = order;
        const double err = std::fabs(m.Potential().Get(0, 0) - exact);
        EXPECT_LT(err, previous / 3) << int(order);
        previous = err;
    }
    EXPECT_LT(previous, 1e-12 * exact);
    // Centred, it is the coaxial ln(R/r)/ε1 at any order.
    MoM centred(PipeSection({Cable(1, 0.02, 0, 0)}, 4));
    EXPECT_NEAR(centred.Potential().Get(0, 0), std::log(0.1 / 0.02) / 2.0, 1e-14);
}

TEST(MoM, OrderOfThePotentialCalculation) {
    struct Row {
        double small, large;
        uint8_t order;
        const char* message;
    };
    // The order is the rounded radius ratio times MomOrder, at most 50.
    const Row rows[] = {
        {0.02, 0.06, 4, nullptr},
        {0.02, 0.06, 16, nullptr},
        {0.02, 0.06, 17, "Number of MoM-orders reduced from 51 to 50."},
        {0.02, 0.052, 17, "Number of MoM-orders reduced from 51 to 50."},
        {0.01, 0.2, 4, "Number of MoM-orders reduced from 80 to 50."},
    };
    for (const Row& row : rows) {
        MoM m(PipeSection({Cable(1, row.large, 0, 0.4 - row.large - 0.01), Cable(1, row.small, 180, 0.3)}, row.order,
                          0.4));
        const Matrix p = m.Potential();
        EXPECT_EQ(p.Rows, 2);
        if (!row.message) {
            EXPECT_TRUE(m.messages.Lines().empty()) << row.large << " " << int(row.order);
            continue;
        }
        ASSERT_EQ(m.messages.Lines().size(), 1u);
        EXPECT_EQ(m.messages.Lines()[0],
                  std::string("Too large differences between radiuses for full accuracy.\n") + row.message);
    }
}

TEST(MoM, ImpedanceCorrection) {
    // Order 0: both passes alike, the correction is zero.
    MoM zero(PipeSection({Cable(2, 0.03, 0, 0.05), Cable(2, 0.03, 180, 0.05)}, 0));
    for (const Matrix& z : zero.Impedance({50, 1e4}))
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(z.GetC(i, j), TComplex());

    // A centred cable has no proximity effect.
    MoM centred(PipeSection({Cable(2, 0.03, 0, 0)}, 4));
    for (const Matrix& z : centred.Impedance({50, 1e5}))
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_LT(CAbs(z.GetC(i, j)), 1e-10);

    // Three core-sheath cables: 6 × 6, the pipe without a row of its own,
    // symmetric, and the same for each cable of the symmetric layout.
    MoM three(PipeSection({Cable(2, 0.025, 90, 0.05), Cable(2, 0.025, 210, 0.05), Cable(2, 0.025, 330, 0.05)}, 3));
    const TMatrixArray z3 = three.Impedance({50, 1e3});
    ASSERT_EQ(z3.size(), 2u);
    for (const Matrix& z : z3) {
        ASSERT_EQ(z.Rows, 6);
        ASSERT_EQ(z.Cols, 6);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_LT(CAbs(z.GetC(i, j) - z.GetC(j, i)), 1e-9 * CAbs(z.GetC(0, 0)));
        EXPECT_LT(CAbs(z.GetC(0, 0) - z.GetC(4, 4)), 1e-9 * CAbs(z.GetC(0, 0)));
        EXPECT_GT(CAbs(z.GetC(0, 0)), 1e-6);
    }

    // An eccentric solid cable at high frequency: the conductors become
    // perfect and the correction tends to arccosh(…) − ln(R/r).
    MoM eccentric(PipeSection({Cable(1, 0.02, 0, 0.04)}, 16));
    const double target = Eccentric(0.1, 0.02, 0.04) - std::log(0.1 / 0.02);
    const TMatrixArray ze = eccentric.Impedance({1e4, 1e6, 1e8});
    double previous = 1;
    for (const Matrix& z : ze) {
        const double err = CAbs(z.GetC(0, 0) - TComplex(target));
        EXPECT_LT(err, previous);
        previous = err;
    }
    EXPECT_LT(previous, 2e-3 * std::fabs(target));
    EXPECT_TRUE(eccentric.messages.Lines().empty());
}

TEST(MoM, CrossingCirclesAreReportedInEveryPass) {
    const std::vector<std::string> pair{"Error in geometry conductors: 0-1", "Error in geometry conductors: 1-0"};
    MoM m(PipeSection({Cable(1, 0.03, 0, 0.02), Cable(1, 0.03, 180, 0.02)}, 2));
    m.Impedance({50});
    std::vector<std::string> twice = pair;
    twice.insert(twice.end(), pair.begin(), pair.end());
    EXPECT_EQ(m.messages.Lines(), twice);
    m.messages.Clear();
    m.Potential();
    EXPECT_EQ(m.messages.Lines(), pair);
}

}  // namespace mom_test
