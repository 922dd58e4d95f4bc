// Vector fitting recovers known rational functions; the documented edge
// cases of one iteration.
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/VectorFit.h"

#include "RationalFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vector_fit_test {

using namespace rz;

using namespace vftest;

TEST(VectorFit, RecoversKnownRationalFunctions) {
    const Rational small = ThreeResponses();
    Rational single = small;
    // Keeps all the poles but only the first response; residues and d must stay equally long.
    single.residues.resize(1);
    single.d.resize(1);

    struct Case {
        const char* name;
        Rational fn;
        bool perResponseWeight;
        uint8_t relax;
    };
    const Case cases[] = {
        {"one response", single, false, 1},
        {"three responses, common weight", small, false, 1},
        {"three responses, own weights", small, true, 1},
        {"non-relaxed", small, false, 0},
        {"eighteen poles", EighteenPoles(), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector s = Frequencies(200, 1.0, 1e5);
        const Matrix f = Responses(c.fn, s);
        const int nc = f.Rows;
        Matrix weight;
        weight.SetSize(c.perResponseWeight ? nc : 1, s.Count, false);
        // Own weights are 1/√|f|, so a response of magnitude 100 is weighted by 0.1. The common
        // weight is a single row of ones.
        for (int r = 0; r < weight.Rows; ++r)
            for (int k = 0; k < s.Count; ++k)
                weight.Put(r, k, c.perResponseWeight ? 1.0 / std::sqrt(TComplex::Abs(f.GetC(r, k))) : 1.0);
        Vector poles;
        StartingPoles(c.fn.Order(), poles, 1.0, 1e5);
        TVFOptions opt;
        opt.Relax = c.relax;
        RecordingFitServices services;
        Matrix fit;
        TSER ser;
        // rms starts at 1 so that a fitter that never wrote it would fail the check. scale becomes
        // the largest sample magnitude, which makes the limits below relative to the size of the
        // data.
        double rms = 1.0, scale = 0.0;
        for (int r = 0; r < nc; ++r)
            for (int k = 0; k < s.Count; ++k)
                scale = std::max(scale, TComplex::Abs(f.GetC(r, k)));
        // Each call relocates the poles it is given, so the loop refines one set of poles. Five
        // calls must bring the standard starting poles to the known ones.
        for (int it = 0; it < 5; ++it)
            ASSERT_TRUE(VectorFitPlain(f, weight, fit, s, poles, rms, ser, opt, services));
        EXPECT_LT(rms / scale, 1e-10);
        EXPECT_TRUE(services.Calls().empty());
        // The function lists one member of each pair, while the fitted vector holds both. Hence
        // each known pole is looked up among the fitted ones, and not the other way round.
        for (const TComplex& a : c.fn.poles) {
            double best = 1e300;
            for (int i = 0; i < poles.Count; ++i)
                best = std::min(best, TComplex::Abs(poles.GetC(i) - a));
            EXPECT_LT(best / TComplex::Abs(a), 1e-8) << a.Re << " " << a.Im;
        }
        for (int r = 0; r < nc; ++r)
            EXPECT_NEAR(ser.D.Get(r), c.fn.d[r], 1e-8 * scale);
        // A pair comes out positive-imaginary member first, with conjugate residues.
        for (int i = 0; i + 1 < poles.Count; ++i)
            if (poles.GetIm(i) > 0.0) {
                EXPECT_EQ(poles.GetIm(i + 1), -poles.GetIm(i));
                EXPECT_EQ(ser.C.GetIm(0, i + 1), -ser.C.GetIm(0, i));
                // Steps over the partner just checked, so that the loop goes on with the next pole
                // and never takes a negative member for the start of a pair.
                ++i;
            }
    }
}

TEST(VectorFit, FixedPolesWithDelayFactors) {
    const std::vector<TComplex> poles = {{-50, 0}, {-400, 0}};
    const std::vector<double> res = {30.0, -700.0};
    const double tau = 2e-4;
    const Vector s = Frequencies(60, 1.0, 1e4);
    Matrix f, factors, weight;
    f.SetSize(1, s.Count, true);
    factors.SetSize(2, s.Count, true);
    weight.SetSize(1, s.Count, false);
    weight.Fill(1.0);
    Vector p;
    p.SetSize(2, true);
    for (int m = 0; m < 2; ++m)
        p.PutC(m, poles[m]);
    for (int k = 0; k < s.Count; ++k) {
        // The factor has modulus 1 on the imaginary axis and only turns the phase. At 1e4 Hz the
        // angle is 2π·1e4·2e-4 ≈ 12.6 rad, two full turns, which two real poles could not follow
        // without the factors.
        const TComplex sk = s.GetC(k), g = TComplex::Exp(-(sk * tau));
        TComplex v;
        for (int m = 0; m < 2; ++m) {
            // There is one row of factors per pole. Here both rows are equal, and the same factor
            // multiplies each term of the data.
            factors.PutC(m, k, g);
            v = v + res[m] * g / (sk - poles[m]);
        }
        f.PutC(0, k, v);
    }
    TVFOptions opt;
    // The data have no constant term, so none is fitted. The poles are already the right ones and
    // relocation is skipped, which leaves only the residues to find.
    opt.Asymp = 0;
    opt.SkipPole = 1;
    Matrix fit;
    TSER ser;
    double rms = 1.0;
    RecordingFitServices services;
    ASSERT_TRUE(VectorFit(f, weight, factors, fit, s, p, rms, ser, opt, services));
    EXPECT_LT(rms, 1e-12);
    for (int m = 0; m < 2; ++m) {
        // The residues come back without the delay, as the factors carry it. The poles are
        // compared exactly because nothing may have moved them, and every entry of B is 1.
        EXPECT_NEAR(ser.C.Get(0, m), res[m], 1e-9 * std::fabs(res[m]));
        EXPECT_EQ(ser.A.GetC(m, m), poles[m]);
        EXPECT_EQ(ser.B.Get(m), 1.0);
    }
}

TEST(VectorFit, MarksOfComplexPoles) {
    Vector p, marks;
    p.SetSize(5, true);
    p.PutC(0, {-1, 0});
    p.PutC(1, {-1, 2});
    p.PutC(2, {-1, -2});
    p.PutC(3, {-3, 0});
    p.PutC(4, {-2, 5});
    MarkComplexPoles(p, marks);
    // A real pole is marked 0, the first member of a pair 1 and its partner 2. The last pole is
    // complex with nothing after it and still gets 1, so the marking must not depend on a
    // following element.
    const double expected[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(marks.Get(i), expected[i]) << i;
}

TEST(VectorFit, RelocatedPoleArrangement) {
    struct Case {
        const char* name;
        uint8_t stable, realPoles;
        std::vector<TComplex> in, out;
    };
    // In "pair made real" the modulus of 3 ± 4j is 5, and the poles become -4.99 and -5.01. The
    // same step of 0.01 on a modulus of 0.006 would put one pole at +0.004, so the small pair is
    // spread by half its modulus instead, to -0.003 and -0.009. At equal moduli 3 comes before -3,
    // argument 0 before π.
    const Case cases[] = {
        {"mirrored", 1, 0, {{3, 4}, {3, -4}}, {{-3, 4}, {-3, -4}}},
        {"real first, pair positive member first", 0, 0, {{2, 0}, {-1, 0}, {-1, 2}, {-1, -2}},
         {{-1, 0}, {2, 0}, {-1, 2}, {-1, -2}}},
        {"equal moduli by argument", 0, 0, {{-3, 0}, {3, 0}}, {{3, 0}, {-3, 0}}},
        {"pair made real", 1, 1, {{3, 4}, {3, -4}}, {{-4.99, 0}, {-5.01, 0}}},
        {"small pair stays negative", 1, 1, {{0, 0.006}, {0, -0.006}}, {{-0.003, 0}, {-0.009, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arrangement works in place, so it gets a copy of the constant input.
        std::vector<TComplex> p = c.in;
        TVFOptions opt;
        opt.Stable = c.stable;
        opt.RealPoles = c.realPoles;
        ArrangeRelocatedPoles(p, opt);
        ASSERT_EQ(p.size(), c.out.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].Re, c.out[i].Re, 1e-14) << i;
            EXPECT_NEAR(p[i].Im, c.out[i].Im, 1e-14) << i;
        }
    }
}

TEST(VectorFit, EdgeCasesOfOneIteration) {
    const Vector s = Frequencies(20, 1.0, 1e3);
    Matrix f3;
    f3.SetSize(3, s.Count, true);
    // Three responses with one real pole each, at -10, -20 and -30. Three rows are needed so that
    // a weight of two rows fits neither allowed shape.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < s.Count; ++k)
            f3.PutC(r, k, 1.0 / (s.GetC(k) + 10.0 * (r + 1)));
    auto weightOf = [&](int rows, int cols) {
        Matrix w;
        w.SetSize(rows, cols, false);
        w.Fill(1.0);
        return w;
    };
    struct Case {
        const char* name;
        Matrix weight;
        int sCount;
        const char* message;
    };
    // Each case breaks one dimension and keeps the others right, so its message can come from one
    // check only: 19 samples against 20 columns of f, 19 weight columns against 20 samples, and 2
    // weight rows against 3 responses.
    const Case cases[] = {
        {"samples against responses", weightOf(1, s.Count), s.Count - 1,
         "Error in vectfit3.m!!! ==> Second dimension of f does not match length of s."},
        {"samples against weight", weightOf(1, s.Count - 1), s.Count,
         "Error in vectfit3.m!!! ==> Second dimension of weight does not match length of s."},
        {"weight rows", weightOf(2, s.Count), s.Count,
         "Error in vectfit3.m!!! ==> First dimension of weight is neither 1 nor matches first dimension of f."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector sc;
        sc.SetSize(c.sCount, true);
        for (int k = 0; k < c.sCount; ++k)
            sc.PutC(k, s.GetC(k));
        Vector poles;
        StartingPoles(2, poles, 1.0, 1e3);
        const Vector before = poles;
        Matrix fit;
        fit.SetSize(1, 1, true);
        // A recognisable value shows later whether the fit was touched. rms starts at 5 for the
        // opposite reason: it must be reset to 0 even when the call is refused.
        fit.PutC(0, 0, {7, 7});
        TSER ser;
        double rms = 5.0;
        RecordingFitServices services;
        EXPECT_FALSE(VectorFitPlain(f3, c.weight, fit, sc, poles, rms, ser, {}, services));
        EXPECT_EQ(rms, 0.0);
        EXPECT_EQ(services.Texts("error"), std::vector<std::string>{c.message});
        EXPECT_EQ(fit.GetC(0, 0), TComplex(7, 7));
        // A refused call leaves the result empty and the starting poles as they were, so the
        // caller can correct the input and call again with the same poles.
        EXPECT_EQ(ser.A.Rows, 0);
        for (int i = 0; i < poles.Count; ++i)
            EXPECT_EQ(poles.GetC(i), before.GetC(i));
    }

    // Relocation only: the residue fields are zeroed, the fit left alone.
    {
        Vector poles;
        StartingPoles(2, poles, 1.0, 1e3);
        TSER ser;
        ser.C.SetSize(3, 2, true);
        // Non-zero contents, so that the zeroing shows; fields that started at zero would prove
        // nothing.
        ser.C.FillComplex({1, 1});
        ser.D.SetSize(3, false);
        ser.D.Fill(4.0);
        ser.E.SetSize(3, false);
        ser.E.Fill(4.0);
        Matrix fit;
        fit.SetSize(1, 1, true);
        fit.PutC(0, 0, {7, 7});
        double rms = 5.0;
        TVFOptions opt;
        opt.SkipRes = 1;
        RecordingFitServices services;
        EXPECT_TRUE(VectorFitPlain(f3, weightOf(1, s.Count), fit, s, poles, rms, ser, opt, services));
        EXPECT_EQ(rms, 0.0);
        EXPECT_EQ(fit.GetC(0, 0), TComplex(7, 7));
        EXPECT_EQ(ser.C.Rows, 3);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(ser.C.GetC(r, 0), TComplex(0.0));
            EXPECT_EQ(ser.D.Get(r), 0.0);
            EXPECT_EQ(ser.E.Get(r), 0.0);
        }
        // The poles are still delivered: A has one row for each of the two, although no residues
        // were computed.
        EXPECT_EQ(ser.A.Rows, 2);
    }

    // A sample at s = 0 moves two zero starting poles off it first.
    {
        Vector s0 = s;
        s0.PutC(0, {0.0, 0.0});
        Vector poles;
        poles.SetSize(2, true);
        Matrix fit;
        TSER ser;
        double rms = 0.0;
        TVFOptions opt;
        // With relocation and residues both skipped, the shift of the starting poles is the only
        // change left to see. The two zeros become the conjugate pair -1 ± 10j, positive member
        // first.
        opt.SkipPole = 1;
        opt.SkipRes = 1;
        RecordingFitServices services;
        EXPECT_TRUE(VectorFitPlain(f3, weightOf(1, s.Count), fit, s0, poles, rms, ser, opt, services));
        EXPECT_EQ(poles.GetC(0), TComplex(-1, 10));
        EXPECT_EQ(poles.GetC(1), TComplex(-1, -10));
    }
}

}  // namespace vector_fit_test
