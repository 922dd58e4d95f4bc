// Cable systems: tubular conductor impedances at their limits, earth return
// (closed forms and integrals), the whole calculation against
// tests/tools/cable_ref.py (published forms in physical units, scipy's quad
// for the integrals), and the edge cases of the loop and potential blocks.
#include "LCCFixture.h"

#include "linecable/params/Bessel.h"
#include "linecable/params/CableImpedance.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace cable_params_test {

using namespace rz;
using namespace lcctest;

namespace {

// The digits matter. 4π·1e-7 differs from this value by about 3.5e-10 relative, far more than the
// 1e-12 allowed where results are rebuilt from it below, so it has to agree with the constant in
// the calculation.
constexpr double kMu0 = 1.256637061e-6;
constexpr double kPi = 3.14159265358979323846;

cd C(TComplex z) { return {z.Re, z.Im}; }
double Omega(double f) { return 2 * kPi * f; }

std::string Num(double x) {
    std::ostringstream s;
    // Seventeen significant digits bring a double back unchanged, so the script works with exactly
    // the same input as the test.
    s.precision(17);
    s << x;
    return s.str();
}

std::vector<std::string> Args(const std::vector<double>& v) {
    std::vector<std::string> a;
    for (double x : v)
        a.push_back(Num(x));
    return a;
}

// The same list goes to the calculation and to the script, and index k stands for the same
// frequency in both results.
const std::vector<double> kFreqs{1, 1e3, 1e6};

// Per case, the matrices of cable_ref.py for kFreqs.
std::vector<Printed> Reference(const std::vector<std::filesystem::path>& cases) {
    std::vector<std::string> args;
    for (const auto& c : cases)
        args.push_back(c.string());
    // The slash separates the case files from the frequencies, as both lists vary in length.
    args.push_back("/");
    for (const auto& f : Args(kFreqs))
        args.push_back(f);
    const std::string out = RunPython("cable_ref.py", args);
    std::vector<Printed> blocks;
    // Each block runs from the line after its "case " heading to the next heading, the last one to
    // the end of the text. The search resumes 5 characters on, past the heading just found. The
    // text "case " may therefore occur only in headings. Output without a heading gives an empty
    // list, which the callers catch by checking the size.
    for (size_t at = out.find("case "); at != std::string::npos;) {
        const size_t next = out.find("case ", at + 5);
        const size_t body = out.find('\n', at) + 1;
        blocks.push_back(ParsePrinted(out.substr(body, next == std::string::npos ? std::string::npos : next - body)));
        at = next;
    }
    return blocks;
}

std::filesystem::path Case(const char* name) {
    return testsupport::sourceDir() / "tests/linecable/params/cases/cable" / (std::string(name) + ".case");
}

const char* const kCases[] = {"cable_solid_buried", "cable_cs_earth", "cable_cs_air", "cable_cs_flat",
                              "cable_csa_trefoil", "cable_mixed", "cable_thin_sheath"};

// Returns the message of the refusal, or an empty string if the text is accepted and calculated.
// Exceptions of other types are not caught and fail the test.
std::string Error(const std::string& text) {
    try {
        RunText(text);
    } catch (const ELCCParamsError& e) {
        return e.what();
    }
    return {};
}

// Header and cable are kept apart so that a test can put option lines between them. The cable line
// gives the number of conductors, the outer radius and the position; the conductor line starts
// with inner radius, outer radius and resistivity.
const std::string kSolidBuried = "LineCablePipe 2\nNumPhases 1\nF 50\nRho 100\n";
const std::string kSolidCable = "cable 1 0.02 0 1\nconductor 0 0.01 1.7e-8 1 1 2.5 0 0 0 0\n";

} // namespace

TEST(CableParams, AgainstReferenceClosedForms) {
    std::vector<std::filesystem::path> cases;
    for (const char* c : kCases)
        cases.push_back(Case(c));
    // One run of the script serves all cases, and its blocks come back in the order of the files.
    // The size check that follows must stop the test, since ref is indexed by case below.
    const auto ref = Reference(cases);
    ASSERT_EQ(ref.size(), cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].filename().string());
        const Result got = RunText(testsupport::readFile(cases[c]), kFreqs);
        ASSERT_EQ(got.z.size(), kFreqs.size());
        ASSERT_EQ(ref[c].z.size(), kFreqs.size());
        for (size_t k = 0; k < kFreqs.size(); ++k) {
            SCOPED_TRACE(kFreqs[k]);
            EXPECT_LT(RelativeDifference(got.z[k], ref[c].z[k]), 1e-9);
            EXPECT_LT(RelativeDifference(got.y[k], ref[c].y[k]), 1e-9);
        }
    }
}

TEST(CableParams, AgainstReferenceIntegrals) {
    testsupport::TempDir dir;
    std::vector<std::filesystem::path> cases;
    for (const char* c : kCases) {
        std::string text = testsupport::readFile(Case(c));
        // The option goes in ahead of the "F 50" line, which each case file must contain: insert
        // throws if find does not locate it. The changed text is saved so that the script and the
        // calculation both read the same input.
        text.insert(text.find("F 50"), "GroundOptions 1\n");
        cases.push_back(dir / (std::string(c) + ".case"));
        testsupport::writeFile(cases.back(), text);
    }
    const auto ref = Reference(cases);
    ASSERT_EQ(ref.size(), cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].filename().string());
        const Result got = RunText(testsupport::readFile(cases[c]), kFreqs);
        for (size_t k = 0; k < kFreqs.size(); ++k) {
            SCOPED_TRACE(kFreqs[k]);
            // Z is compared more loosely than in the closed-form test because both sides now
            // integrate numerically. The admittance keeps the tight limit of 1e-9.
            EXPECT_LT(RelativeDifference(got.z[k], ref[c].z[k]), 1e-6);
            EXPECT_LT(RelativeDifference(got.y[k], ref[c].y[k]), 1e-9);
        }
    }
}

TEST(CableParams, PipeAgainstReference) {
    // Three cables in a pipe of infinite thickness. The proximity series
    // stops at terms of 1e-6 of the sum; the reference sums it out.
    const auto ref = Reference({Case("pipe_infinite")});
    ASSERT_EQ(ref.size(), 1u);
    const Result got = RunText(testsupport::readFile(Case("pipe_infinite")), kFreqs);
    ASSERT_EQ(ref[0].z.size(), kFreqs.size());
    for (size_t k = 0; k < kFreqs.size(); ++k) {
        SCOPED_TRACE(kFreqs[k]);
        EXPECT_LT(RelativeDifference(got.z[k], ref[0].z[k]), 1e-6);
        // The shortened series shows in Z only, so the admittance is held to 1e-9.
        EXPECT_LT(RelativeDifference(got.y[k], ref[0].y[k]), 1e-9);
    }
}

TEST(CableParams, EarthIntegralsAgainstQuad) {
    struct Row {
        const char* kind;
        TEarthKind k;
        double hA, hB, X, rho;
    };
    // With equal depths X is the whole distance between the two points, 0.02 m for the self term,
    // and must not be 0 because the integral grows without bound there.
    const Row rows[] = {
        {"earth", TEarthKind::Earth, 1.0, 1.0, 0.02, 100},   // the Pollaczek self term
        {"earth", TEarthKind::Earth, 1.0, 1.3, 0.4, 100},
        {"air", TEarthKind::Air, 8.0, 9.0, 2.0, 1000},
        {"mixed", TEarthKind::Mixed, 1.0, 5.0, 1.5, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + Num(r.X));
        std::vector<std::string> args{"earth", r.kind, Num(r.hA), Num(r.hB), Num(r.X), Num(r.rho)};
        for (const auto& f : Args(kFreqs))
            args.push_back(f);
        std::istringstream in(RunPython("cable_ref.py", args));
        double f, re, im;
        int n = 0;
        // The script prints one line per frequency with f, real and imaginary part. The loop
        // simply ends when nothing more can be read, so the count after it is what proves that all
        // three frequencies were compared.
        while (in >> f >> re >> im) {
            SCOPED_TRACE(f);
            const cd got = C(EarthIntegral(r.k, 1e-12, r.hA, r.hB, 0.0, r.X, 1.0, r.rho, Omega(f)));
            EXPECT_LT(std::abs(got - cd(re, im)) / std::abs(cd(re, im)), 1e-6);
            ++n;
        }
        EXPECT_EQ(n, 3);
    }
}

TEST(CableParams, EarthReturnForms) {
    const double f = 1e3, rho = 100, w = Omega(f);
    // The propagation constant of the earth. Here ωμ0/ρ = 7.9e-5, so |m| is about 8.9e-3 per
    // metre, and the distances of a few metres used below are small against 1/|m|.
    const cd m = std::sqrt(cd(0, w * kMu0 / rho));
    // The flag in the context chooses the method: false takes the closed forms, true the
    // integrals.
    const TEarthContext closed{w, false}, integral{w, true};
    // A surface pair at one horizontal position: the guarded division.
    EXPECT_NEAR(EarthMutualImpedance(closed, 0, 0.5, 0.5, 2.0, 2.0, 1.0, rho).Re, std::log(1e24), 1e-9);
    // Buried pair at one depth: K0 with the exponential correction.
    const double d = 0.3, h = 1.0;
    const cd k0 = C(BesselK(0, {(m * d).real(), (m * d).imag()}, false));
    // With |m·d| of about 2.7e-3 the real part of K0 is about 6.0 and the correction about 2/4 =
    // 0.5. Dropping the correction would thus be noticed at once.
    const cd expect = k0 + 2.0 * std::exp(-2.0 * m * h) / (4.0 + m * m * d * d);
    EXPECT_LT(std::abs(C(EarthMutualImpedance(closed, -1, h, h, 0, d, 1, rho)) - expect), 1e-12 * std::abs(expect));

    // Closed forms against the integrals: buried pairs within the closed
    // forms' accuracy, air pairs (complex-depth image) within a few percent,
    // a pair across the surface (attenuated image) within about 1 %.
    struct Row {
        const char* what;
        int side;
        double yi, yj, xj, bound;
    };
    // Side −1 measures yi as depth and side 1 as height. The riser has yj = −0.4 with side −1,
    // which puts the second conductor 0.4 m above the ground. Each bound is the accuracy expected
    // of that closed form, not a rounding limit.
    const Row rows[] = {
        {"buried pair", -1, 1.0, 1.0, 0.3, 0.01},
        {"buried pair apart", -1, 1.0, 1.5, 2.0, 0.02},
        {"air pair", 1, 8.0, 9.0, 2.0, 0.05},
        {"air self", 1, 8.0, 8.0, 0.0, 0.05},
        {"riser over a buried cable", -1, 0.8, -0.4, 0.6, 0.02},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // An xj of 0 marks the self term, which takes the radius 0.02 in place of a second
        // position.
        const bool self = r.xj == 0.0;
        const cd a = self ? C(EarthSelfImpedance(closed, r.side, r.yi, 0.02, 1, rho))
                          : C(EarthMutualImpedance(closed, r.side, r.yi, r.yj, 0, r.xj, 1, rho));
        const cd b = self ? C(EarthSelfImpedance(integral, r.side, r.yi, 0.02, 1, rho))
                          : C(EarthMutualImpedance(integral, r.side, r.yi, r.yj, 0, r.xj, 1, rho));
        EXPECT_LT(std::abs(a - b) / std::abs(b), r.bound) << a << " " << b;
    }
    // Two cables in air keep the coupling ln(D/d) at high frequency.
    const TEarthContext high{Omega(1e8), false};
    // The expected value is ln(16.12/2) = 2.09. At 1e8 Hz and 1 Ohm·m the field enters the earth
    // by only a few centimetres, so the ground acts almost as a perfect mirror and the image term
    // is what remains.
    EXPECT_NEAR(EarthMutualImpedance(high, 1, 8, 8, 0, 2, 1, 1.0).Re, std::log(std::hypot(2.0, 16.0) / 2.0), 0.02);
}

TEST(CableParams, CarsonIntegralAgainstSeries) {
    // ω·10·ε0·ρ well below 1e-6: the earth's displacement current is negligible.
    const double hsum = 20, X = 4, rho = 100;
    // At 5 Hz the quantity above is 2.8e-7. It reaches 1e-6 at about 18 Hz, so higher frequencies
    // do not belong in this list.
    const std::vector<double> freqs{0.1, 1, 5};
    std::vector<std::string> args{"carson", Num(hsum), Num(X), Num(rho)};
    for (const auto& f : Args(freqs))
        args.push_back(f);
    std::istringstream in(RunPython("skin_ref.py", args));
    double f, re, im;
    int n = 0;
    while (in >> f >> re >> im) {
        SCOPED_TRACE(f);
        const double w = Omega(f);
        // The heights must add up to hsum, as the script is given only the sum; their difference
        // of 2 enters the image term alone.
        const double hA = 9, hB = 11;
        const cd z = C(EarthIntegral(TEarthKind::Air, 1e-12, hA, hB, 0, X, 1, rho, w));
        // EarthIntegral contains the logarithm of the image to direct distance, here ln(20.4/4.47)
        // = 1.52, whereas the script gives the earth correction alone. It is taken off before the
        // comparison.
        const cd image = std::log(std::hypot(X, hA + hB) / std::hypot(X, hB - hA));
        // Ohm/m of the correction, from the normalized integral.
        const cd corr = (z - image) * cd(0, w * kMu0 / (2 * kPi));
        EXPECT_LT(std::abs(corr - cd(re, im)) / std::abs(cd(re, im)), 1e-6) << corr;
        ++n;
    }
    EXPECT_EQ(n, 3);
}

TEST(CableParams, TubeImpedanceLimits) {
    const double sigma = 1 / 1.7e-8, r = 0.01, q = 0.008;
    // Solid conductor, low frequency: R_dc and μ0μ/8π.
    {
        const double w = Omega(1e-3);
        const TTubeContext ctx{w, nullptr};
        // The routines return impedances divided by jωμ0/2π; multiplying by it gives Ohm per
        // metre. The same factor comes back in the tests below.
        const cd z = C(TubeOuterImpedance(ctx, r, 0, 1, sigma)) * cd(0, w * kMu0 / (2 * kPi));
        // At 1e-3 Hz the current fills the whole section: R is 1.7e-8/(π·1e-4) = 5.4e-5 Ohm/m, and
        // the internal inductance checked next is 5e-8 H/m.
        EXPECT_NEAR(z.real(), 1 / (sigma * kPi * r * r), 1e-9 / (sigma * kPi * r * r));
        EXPECT_NEAR(z.imag() / w, kMu0 / (8 * kPi), 1e-6 * kMu0 / (8 * kPi));
    }
    // Solid conductor just above |m·r| = 800: μ/(m·r) leads; continuity across.
    auto mr = [&](double f) { return std::abs(std::sqrt(cd(0, Omega(f) * kMu0 * sigma))) * r; };
    // |m·r| grows with the square root of f. At 1 Hz it is 0.2155, so 800 is reached at
    // (800/0.2155)² or about 1.38e7 Hz.
    const double f800 = std::pow(800 / mr(1), 2);
    for (const double qq : {0.0, q}) {
        SCOPED_TRACE(qq);
        // The two frequencies lie 1e-9 to either side of the limit. The true impedance hardly
        // moves over that step, so a larger jump could only come from the change of formula.
        const TTubeContext below{Omega(f800 * (1 - 1e-9)), nullptr}, above{Omega(f800 * (1 + 1e-9)), nullptr};
        const cd a = C(TubeOuterImpedance(below, r, qq, 1, sigma)), b = C(TubeOuterImpedance(above, r, qq, 1, sigma));
        EXPECT_LT(std::abs(a - b) / std::abs(a), 1e-6);
        const cd m = std::sqrt(cd(0, Omega(f800) * kMu0 * sigma));
        // For a solid conductor the first term left out is 1/(2·m·r), or 6.25e-4 at 800, which is
        // why the bound is 1e-3 and not tighter.
        EXPECT_LT(std::abs(b - 1.0 / (m * r)) / std::abs(b), 1e-3);
    }
    // Inner and transfer impedance across 800 (the outer radius decides).
    {
        const TTubeContext below{Omega(f800 * (1 - 1e-9)), nullptr}, above{Omega(f800 * (1 + 1e-9)), nullptr};
        // f800 was derived from r, so at this frequency |m·q| is only 640. A switch governed by
        // the inner radius would not lie between the two points.
        const cd a = C(TubeInnerImpedance(below, r, q, 1, sigma)), b = C(TubeInnerImpedance(above, r, q, 1, sigma));
        EXPECT_LT(std::abs(a - b) / std::abs(a), 1e-6);
    }
    // Continuity across the trust switch: scan for the frequency where the
    // low-frequency form takes over and compare either side.
    const double tol = std::pow(10.0, -8.65355977452702);
    double lo = 1e-12, hi = 1.0; // Im K0/|K0| of the outer argument grows with f
    // Bisection on the geometric mean, because the interval spans twelve decades. lo keeps to the
    // side of the low-frequency form and hi to the trusted side, so at the end they enclose the
    // switch within rounding. I0 decides: its share is about |z|²/4 = 0.0116·f, which puts the
    // switch near 1.9e-7 Hz.
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        const cd z = std::sqrt(cd(0, Omega(mid) * kMu0 * sigma)) * r;
        const TComplex i0 = BesselI(0, {z.real(), z.imag()}, false), k0 = BesselK(0, {z.real(), z.imag()}, false);
        const bool trusted = std::fabs(i0.Im) / CAbs(i0) > tol && std::fabs(k0.Im) / CAbs(k0) > tol;
        (trusted ? hi : lo) = mid;
    }
    // The two contexts differ by next to nothing in frequency but use different forms, so the
    // difference tested below is the gap between the forms.
    const TTubeContext a{Omega(lo), nullptr}, b{Omega(hi), nullptr};
    const cd za = C(TubeOuterImpedance(a, r, 0, 1, sigma)), zb = C(TubeOuterImpedance(b, r, 0, 1, sigma));
    EXPECT_LT(std::abs(za - zb) / std::abs(za), 1e-6);

    // A thin tube at high frequency: the transfer impedance decays like
    // exp(−m(r − q)).
    {
        // At 1e5 Hz the skin depth is about 0.21 mm, so both walls are several times, or at least
        // more than twice, as thick. The added 0.5 mm cuts the transfer impedance to about 0.09 of
        // its value.
        const double t1 = 0.0005, t2 = 0.001, rr = 0.03, f = 1e5;
        const TTubeContext ctx{Omega(f), nullptr};
        const cd m = std::sqrt(cd(0, Omega(f) * kMu0 * sigma));
        const cd z1 = C(TubeMutualImpedance(ctx, rr, rr - t1, 1, sigma));
        const cd z2 = C(TubeMutualImpedance(ctx, rr, rr - t2, 1, sigma));
        EXPECT_LT(std::abs(z2 / z1 - std::exp(-m * (t2 - t1))), 0.02);
        // With a wall this thick each surface behaves like a flat conductor: the impedance tends
        // to 1/(m·radius), taken at the inner radius here and at the outer radius in the next
        // line.
        EXPECT_LT(std::abs(C(TubeInnerImpedance(ctx, rr, rr - t2, 1, sigma)) * (m * (rr - t2)) - 1.0), 0.05);
        EXPECT_LT(std::abs(C(TubeOuterImpedance(ctx, rr, rr - t2, 1, sigma)) * (m * rr) - 1.0), 0.05);
    }
    // Equal radii leave no insulation, and ln(1) has to come out as exactly 0.
    EXPECT_EQ(C(InsulationImpedance(0.02, 0.02, 3.0)), cd(0, 0));
}

TEST(CableParams, OneSolidConductorEdgeCases) {
    // Z′ = outer impedance + insulation + earth; P′ = ln(Rout/r)/ε + G·Z′earth.
    const Result plain = RunText(kSolidBuried + kSolidCable, {50});
    const double w = Omega(50);
    const TTubeContext tube{w, nullptr};
    // The ln 2 is the insulation between the conductor radius 0.01 and the cable radius 0.02. The
    // earth term takes the depth 1 and the cable's outer radius, not that of the conductor.
    const cd zn = C(TubeOuterImpedance(tube, 0.01, 0, 1, 1 / 1.7e-8)) + std::log(2.0) +
                  C(EarthSelfImpedance({w, false}, -1, 1, 0.02, 1, 100));
    // The factor 1000 turns Ohm/m into Ohm/km, the unit of the results; the admittance below is
    // likewise in S/km.
    const cd zphys = zn * cd(0, w * kMu0 / (2 * kPi)) * 1000.0;
    EXPECT_LT(std::abs(plain.z[0][0][0] - zphys) / std::abs(zphys), 1e-12);
    // With one conductor Y is simply jω divided by the potential coefficient ln 2/2.5, scaled by
    // 2π·ε0. It comes to about 6.3e-5 S/km.
    const cd y = cd(0, w * 2 * kPi * 8.854187817e-12) / (std::log(2.0) / 2.5) * 1000.0;
    EXPECT_LT(std::abs(plain.y[0][0][0] - y) / std::abs(y), 1e-12);
    // The ground capacitance adds G·Z′earth to P′.
    const Result cap = RunText(kSolidBuried + "GroundOptions 2\n" + kSolidCable, {50});
    // The option has to change Y and leave Z untouched to the last bit, hence the exact
    // comparisons.
    EXPECT_NE(cap.y[0][0][0], plain.y[0][0][0]);
    EXPECT_EQ(cap.z[0][0][0], plain.z[0][0][0]);

    // ExtraCG: bit 0 adds Cext, bit 1 adds −j·Gext/ω; none adds nothing.
    const std::string extra = "cable 1 0.02 0 1\nconductor 0 0.01 1.7e-8 1 1 2.5 0 0 1e-10 1e-6\n";
    // The extra cable differs from kSolidCable only in its last two fields, Cext and Gext, so y0
    // is the right base for every row.
    const cd y0 = plain.y[0][0][0];
    struct Row {
        int bits;
        cd added; // S/km
    };
    // Bit 0 adds ω·1e-10·1000 = 3.1e-5 S/km to the imaginary part, bit 1 adds 1e-3 S/km to the
    // real part. The row with 0 shows that the two fields are ignored unless a bit asks for them.
    const Row rows[] = {{0, {0, 0}}, {1, {0, w * 1e-10 * 1000}}, {2, {1e-6 * 1000, 0}},
                        {3, {1e-6 * 1000, w * 1e-10 * 1000}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bits);
        const Result r = RunText(kSolidBuried + "ExtraCG " + std::to_string(row.bits) + "\n" + extra, {50});
        EXPECT_LT(std::abs(r.y[0][0][0] - (y0 + row.added)), 1e-12 * std::abs(y0));
    }
}

TEST(CableParams, TwoConductorsAndOrder) {
    // T2·Zl·T: [[z11 + 2z12 + z22, z12 + z22], [z12 + z22, z22]].
    const std::string cs = "LineCablePipe 2\nNumPhases 2\nF 50\nRho 100\n"
                           "cable 2 0.04 0 1.2\nconductor 0 0.02 1.7e-8 1 1 3.5 0 0 0 0\n"
                           "conductor 0.032 0.034 2.8e-8 1 1 2.3 0 0 0 0\n";
    const Result r = RunText(cs, {50});
    const auto& z = r.z[0];
    EXPECT_LT(std::abs(z[0][1] - z[1][0]), 1e-15 * std::abs(z[0][0]));
    // Undoes the transformation above: z22 can be read directly, then z12 and z11 follow by
    // subtraction. The order matters, as each step needs the one before.
    const cd z22 = z[1][1], z12 = z[0][1] - z22;
    const cd z11 = z[0][0] - 2.0 * z12 - z22;
    const double w = Omega(50);
    const TTubeContext tube{w, nullptr};
    // The loop between core and sheath holds the core's outer surface, the insulation up to the
    // sheath and the sheath's inner surface. The earth is not part of it and belongs to z22 alone.
    const cd zl11 = (C(TubeOuterImpedance(tube, 0.02, 0, 1, 1 / 1.7e-8)) + std::log(0.032 / 0.02) +
                     C(TubeInnerImpedance(tube, 0.034, 0.032, 1, 1 / 2.8e-8))) *
                    cd(0, w * kMu0 / (2 * kPi)) * 1000.0;
    // The limit is wider than the 1e-12 used for one conductor, because the subtractions cancel
    // the large earth part and lose digits with it.
    EXPECT_LT(std::abs(z11 - zl11) / std::abs(zl11), 1e-10);
    // The two loops share the sheath wall, where their currents run in opposite directions; the
    // transfer impedance therefore enters with a minus sign.
    const cd zm = -C(TubeMutualImpedance(tube, 0.034, 0.032, 1, 1 / 2.8e-8)) * cd(0, w * kMu0 / (2 * kPi)) * 1000.0;
    EXPECT_LT(std::abs(z12 - zm) / std::abs(zm), 1e-10);

    // Three cables of three conductors keep cores, sheaths, armours in that
    // order: with all nine kept, rows 0-2 are the cores.
    std::string nine = testsupport::readFile(Case("cable_cs_flat"));
    // The 11 is the length of "NumPhases 3". The same cables are then calculated with nothing
    // eliminated, which makes the inner conductors visible.
    nine.replace(nine.find("NumPhases 3"), 11, "NumPhases 9");
    const Result all = RunText(nine, {50});
    ASSERT_EQ(all.z[0].size(), 9u);
    const Result cores = RunText(testsupport::readFile(Case("cable_cs_flat")), {50});
    ASSERT_EQ(cores.z[0].size(), 3u);
    // A core's potential row reaches its own sheath only: Y′ of core 1 to
    // sheath 1 is nonzero, to sheath 2 zero.
    EXPECT_NE(all.y[0][0][3], cd(0, 0));
    // With the order above, index 3 is the cable's own sheath, 4 the sheath of the next cable and
    // 1 the core of the next cable. The sheath screens the core, so these entries must be exactly
    // zero and not merely small.
    EXPECT_EQ(all.y[0][0][4], cd(0, 0));
    EXPECT_EQ(all.y[0][0][1], cd(0, 0));
}

TEST(CableParams, SnakingBalancesFlatFormation) {
    const std::string flat = testsupport::readFile(Case("cable_cs_flat"));
    const Result plain = RunText(flat, {50});
    EXPECT_FALSE(plain.balanced);
    std::string snaked = flat;
    // Apart from this one line the input is the same, so any difference between the two results
    // comes from the transposition.
    snaked.insert(snaked.find("F 50"), "Transposed 1\n");
    const Result s = RunText(snaked, {50});
    EXPECT_TRUE(s.balanced);
    EXPECT_LT(std::abs(s.z[0][0][0] - s.z[0][1][1]), 1e-12 * std::abs(s.z[0][0][0]));
    // In a flat row the outer cables lie farther apart than neighbours, so their mutual impedances
    // differ. After balancing, all three must agree. The difference is measured against the self
    // impedance.
    EXPECT_LT(std::abs(s.z[0][0][1] - s.z[0][1][2]), 1e-12 * std::abs(s.z[0][0][0]));
    EXPECT_LT(std::abs(s.z[0][0][2] - s.z[0][1][2]), 1e-12 * std::abs(s.z[0][0][0]));
}

TEST(CableParams, RefusedBeforeAnyFrequency) {
    struct Row {
        const char* what;
        std::string text;
        const char* expected;
    };
    // The name K is there to appear in the messages, which start with "Section K". Each row spoils
    // one value of an otherwise complete input.
    const std::string head = "Name K\nLineCablePipe 2\nNumPhases 1\nF 50\nRho 100\n";
    const std::string two = "conductor 0 0.01 1.7e-8 1 1 2.5 0 0 0 0\n";
    // The pipe line is left off so that each row can add its own, and options such as "Rho 0" or
    // "InAirGrnd 1" can go in front.
    const std::string pipeHead = "Name K\nLineCablePipe 3\nNumPhases 1\nF 50\ncable 1 0.02 0 0.05\n" + two;
    // The first row sets the outer radius of the sheath equal to the cable radius, 0.03, which
    // leaves no room for insulation. The solid sheath fails because an inner radius of 0 is
    // accepted for the core only.
    const Row rows[] = {
        {"zero-thickness outer layer",
         head + "cable 2 0.03 0 1\n" + two + "conductor 0.02 0.03 2.8e-8 1 1 2.3 0 0 0 0\n",
         "Section K, cable 1, sheath: the outermost insulation has zero thickness"},
        {"resistivity 0", head + "cable 1 0.02 0 1\nconductor 0 0.01 0 1 1 2.5 0 0 0 0\n",
         "Section K, cable 1, core: the resistivity is 0."},
        {"permeability 0", head + "cable 1 0.02 0 1\nconductor 0 0.01 1.7e-8 0 1 2.5 0 0 0 0\n",
         "Section K, cable 1, core: the relative permeability is 0."},
        {"solid sheath", head + "cable 2 0.04 0 1\n" + two + "conductor 0 0.03 2.8e-8 1 1 2.3 0 0 0 0\n",
         "Section K, cable 1, sheath: the inner radius is 0"},
        {"on the surface line", head + "cable 1 0.02 0 0\n" + two, "Section K, cable 1: PosY 0 lies on the surface"},
        {"earth resistivity 0", "Name K\nLineCablePipe 2\nNumPhases 1\nF 50\nRho 0\ncable 1 0.02 0 1\n" + two,
         "Section K: the earth resistivity is 0."},
        {"pipe resistivity 0", pipeHead + "pipe 0.1 0.11 0.12 0 100 1 1 1 0 0 0 0 0 0 1\n",
         "Section K, pipe: the resistivity is 0."},
        {"pipe permeability 0", pipeHead + "pipe 0.1 0.11 0.12 1e-7 0 1 1 1 0 0 0 0 0 0 1\n",
         "Section K, pipe: the relative permeability is 0."},
        {"pipe in air at height 0", "InAirGrnd 1\n" + pipeHead + "pipe 0.1 0.11 0.12 1e-7 100 1 1 0 0 0 0 0 0 0 1\n",
         "Section K, pipe: Depth 0 lies on the surface line; with the pipe in air"},
        {"pipe, earth resistivity 0", "Rho 0\n" + pipeHead + "pipe 0.11 0.1 0.12 1e-7 100 1 1 1 0 0 1 0 0 0 1\n",
         "Section K: the earth resistivity is 0."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string message = Error(row.text);
        // rfind from position 0 tests whether the message begins with the expected text, so
        // wording after it is free to change. An input that is accepted gives an empty message and
        // fails too.
        EXPECT_EQ(message.rfind(row.expected, 0), 0u) << message;
    }
    // On the surface (side 0) a cable at PosY 0 is fine.
    EXPECT_EQ(Error("LineCablePipe 2\nNumPhases 1\nF 50\nRho 100\nInAirGrnd 0\ncable 1 0.02 0 0\n" + two), "");
    // A pipe of infinite thickness never reaches the earth: neither its
    // depth nor the earth's resistivity matter; nor does a cable at the
    // pipe centre.
    EXPECT_EQ(Error("Rho 0\nLineCablePipe 3\nNumPhases 1\nF 50\ncable 1 0.02 0 0\n" + two +
                    "pipe 0.1 0.11 0.12 1e-7 100 1 1 0 0 0 1 0 0 0 1\n"),
              "");
}

}  // namespace cable_params_test
