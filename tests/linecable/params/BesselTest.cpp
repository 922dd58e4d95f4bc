// Bessel functions of complex argument: the error table with its exact
// messages, the machine constants and small routines, the constant tables
// against their rules (tests/tools/bessel_ref.py, exact rationals where the
// rule is rational), and values in every region against mpmath at 30 digits.
#include "linecable/params/Bessel.h"
#include "linecable/params/BesselRoutines.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace bessel_test {

using namespace rz;
using cd = std::complex<double>;

namespace {

// The expected text is looked up through BesselErrorText instead of being spelled out for each
// row, so the table rows prove which code was raised. The wording itself is pinned by the literal
// comparisons further down. With a code outside the table only the prefix comes back, since text
// stays empty.
std::string Message(int code) {
    std::string text;
    BesselErrorText(code, text);
    return "Overflow error " + text;
}

// Runs f and returns the error it raised ("" when none).
std::string Raised(const std::function<void()>& f, int* ierr = nullptr, int* nz = nullptr) {
    // Only EBesselError is turned into text; any other exception escapes and fails the test. ierr
    // and nz are written only when an error is raised, so a caller that passes them must preset
    // them or accept the values of an earlier call.
    try {
        f();
    } catch (const EBesselError& e) {
        if (ierr)
            *ierr = e.Ierr();
        if (nz)
            *nz = e.Nz();
        return e.what();
    }
    return "";
}

cd C(TComplex z) { return {z.Re, z.Im}; }

std::string RunReference(const std::string& mode, const std::filesystem::path& file) {
    std::string out;
    // The script writes its result to the given file, while its console output goes to out and is
    // shown if the exit code is not 0. EXPECT is used because ASSERT cannot return from a function
    // with a result; after a failure the file is still read.
    const int rc = testsupport::runCommand(
        {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/bessel_ref.py").string(), mode, file.string()},
        &out);
    EXPECT_EQ(rc, 0) << out;
    return testsupport::readFile(file);
}

// e^(−x)·I1(x) and e^x·K0(x) for large real x by their asymptotic series.
double ScaledLargeArgument(int order, double x, bool kFunction) {
    // Each term follows from the one before by the factor (mu − (2k − 1)²)/(8kx). For order 1 and
    // x = 750 the first term is (4 − 1)/6000 = 5e-4, and for order 0 and x = 800 it is −1/6400.
    const double mu = 4.0 * order * order;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (mu - (2.0 * k - 1) * (2.0 * k - 1)) / (k * 8.0 * x);
        sum += kFunction ? term : ((k % 2) ? -term : term);
        // The sum stays near 1, so a term under 1e-18 can no longer change it in double precision.
        if (std::fabs(term) < 1e-18)
            break;
    }
    return kFunction ? std::sqrt(M_PI / (2.0 * x)) * sum : sum / std::sqrt(2.0 * M_PI * x);
}

} // namespace

TEST(Bessel, ErrorTableWithExactMessages) {
    struct Row {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const TComplex zero{0.0, 0.0};
    // Code 0 is an error here too: a result lost to underflow is raised with the "NORMAL RETURN"
    // text. The scaled rows at 2e9 show that scaling removes overflow and underflow but not the
    // limit on the size of the argument.
    const Row rows[] = {
        {"K at z = 0", [&] { BesselK(0, zero, false); }, 1},
        {"H at z = 0", [&] { BesselH(0, 1, zero, false); }, 1},
        {"I of order -1", [] { BesselI(-1, {1.0, 0.0}, false); }, 1},
        {"K of order -1", [] { BesselK(-1, {1.0, 0.0}, false); }, 1},
        {"H of kind 3", [] { BesselH(0, 3, {1.0, 0.0}, false); }, 1},
        {"J1 below the underflow limit", [] { BesselJ(1, {1e-306, 0.0}, false); }, 0},
        {"J0 at 4e4", [] { BesselJ(0, {4e4, 0.0}, false); }, 3},
        {"J0 at 2e9", [] { BesselJ(0, {2e9, 0.0}, false); }, 4},
        {"I0 at 2e9", [] { BesselI(0, {0.0, 2e9}, true); }, 4},
        {"K0 at 2e9", [] { BesselK(0, {2e9, 0.0}, true); }, 4},
        {"H2 at 2e9", [] { BesselH(0, 2, {2e9, 0.0}, true); }, 4},
        {"K0 below 3.9e-305", [] { BesselK(0, {3e-305, 0.0}, false); }, 2},
        {"K0(800) underflows", [] { BesselK(0, {800.0, 0.0}, false); }, 0},
        {"I1(750) overflows", [] { BesselI(1, {750.0, 0.0}, false); }, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A call that raises nothing also fails its row, because Raised then returns "" and
        // Message has at least its prefix.
        EXPECT_EQ(Raised(r.call), Message(r.code));
    }
    // The presets of −1 matter: ierr is expected to be 0, which could not be told from an
    // untouched variable that started at 0.
    int ierr = -1, nz = -1;
    EXPECT_EQ(Raised([] { BesselK(0, {800.0, 0.0}, false); }, &ierr, &nz), Message(0));
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nz, 1);
    // This call must overwrite both values left by the underflow case, ierr from 0 to 2 and nz
    // from 1 to 0.
    Raised([] { BesselI(1, {750.0, 0.0}, false); }, &ierr, &nz);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(nz, 0);

    EXPECT_EQ(Message(0), "Overflow error NORMAL RETURN - COMPUTATION COMPLETED");
    std::string text = "kept";
    BesselErrorText(6, text);
    EXPECT_EQ(text, "kept");
    BesselErrorText(5, text);
    EXPECT_EQ(text, "ERROR - NO COMPUTATION, ALGORITHM TERMINATION CONDITION NOT MET");

    // The scaled forms of the failing cases compute.
    EXPECT_NEAR(BesselK(0, {800.0, 0.0}, true).Re, ScaledLargeArgument(0, 800.0, true), 1e-15);
    // The value is about 0.0146, so 1e-16 asks for a relative agreement of about 7e-15.
    EXPECT_NEAR(BesselI(1, {750.0, 0.0}, true).Re, ScaledLargeArgument(1, 750.0, false), 1e-16);

    // At z = 0 and just above the underflow limit.
    EXPECT_EQ(C(BesselJ(0, zero, false)), cd(1.0, 0.0));
    // An argument of exactly 0 gives J1 = 0 without an error, although 1e-306 raises one in the
    // table above.
    EXPECT_EQ(C(BesselJ(1, zero, false)), cd(0.0, 0.0));
    EXPECT_EQ(C(BesselI(0, zero, false)), cd(1.0, 0.0));
    EXPECT_EQ(C(BesselJ(0, {1e-306, 0.0}, false)), cd(1.0, 0.0));
}

TEST(Bessel, NegativeOrdersOfJAndH) {
    const TComplex z{2.5, -1.25};
    for (int n : {1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        const double sign = n % 2 ? -1.0 : 1.0;
        // Equality is exact on purpose: a negative order must be the positive one times (−1)^n,
        // with no rounding of its own.
        EXPECT_EQ(C(BesselJ(-n, z, false)), sign * C(BesselJ(n, z, false)));
        EXPECT_EQ(C(BesselH(-n, 1, z, false)), sign * C(BesselH(n, 1, z, false)));
        EXPECT_EQ(C(BesselH(-n, 2, z, true)), sign * C(BesselH(n, 2, z, true)));
    }
}

TEST(Bessel, MachineConstantsAndSmallRoutines) {
    using namespace bessel;
    // The bits are compared, not the printed values, so a difference in the last place fails.
    EXPECT_EQ(std::bit_cast<uint64_t>(D1MACH(1)), 0x001000F33BE6741EULL);
    EXPECT_EQ(std::bit_cast<uint64_t>(D1MACH(2)), 0x7FEFFE1E0B9AB3FCULL);
    EXPECT_EQ(std::bit_cast<uint64_t>(D1MACH(3)), 0x3CA000F2B4D5480DULL);
    EXPECT_EQ(std::bit_cast<uint64_t>(D1MACH(4)), 0x3CB000F2B4D5480DULL);
    EXPECT_EQ(std::bit_cast<uint64_t>(D1MACH(5)), 0x3FD34413509F79FFULL);
    // An index outside 1 to 5 yields 0 and no error; I1MACH does the same outside 1 to 16.
    EXPECT_EQ(D1MACH(0), 0.0);
    EXPECT_EQ(D1MACH(6), 0.0);
    const int32_t i1[16] = {5, 6, 0, 0, 32, 4, 2, 31, 2147483647, 2, 24, -125, 127, 53, -1021, 1023};
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(I1MACH(i), i1[i - 1]) << i;
    EXPECT_EQ(I1MACH(17), 0);

    const Limits lim = ComputeLimits();
    EXPECT_EQ(lim.tol, D1MACH(4));
    EXPECT_NEAR(lim.elim, 700.9217936944458, 1e-12);
    EXPECT_NEAR(lim.dig, 15.653559774527022, 1e-13);
    EXPECT_NEAR(lim.alim, 664.8716455337101, 1e-12);
    EXPECT_NEAR(lim.rl, 21.784271729432426, 1e-13);
    EXPECT_NEAR(lim.fnul, 85.92135864716212, 1e-12);
    // This is 2147483647/2, half of I1MACH(9). The error table fits it: 2e9 lies above aa and
    // gives code 4, 4e4 lies above its square root, about 32768, and gives code 3.
    EXPECT_EQ(lim.aa, 1073741823.5);

    EXPECT_EQ(LogGamma(1.0), 0.0);
    EXPECT_EQ(LogGamma(2.0), 0.0);
    EXPECT_NEAR(LogGamma(10.0), std::log(362880.0), 1e-15 * std::log(362880.0));
    EXPECT_NEAR(LogGamma(0.5), std::log(std::sqrt(M_PI)), 1e-15);
    // The tolerance is absolute while |lgamma| is below 1 and relative above: near x = 1.7 it is
    // 2e-15, at x = 1e5, where lgamma is about 1.05e6, it is 2.1e-9.
    for (double x : {0.1, 1.7, 6.9, 7.0, 33.3, 150.0, 1e5})
        EXPECT_NEAR(LogGamma(x), std::lgamma(x), 2e-15 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;

    Cx r = ComplexSqrt({0.0, 2.0});
    EXPECT_NEAR(r.re, 1.0, 1e-16);
    EXPECT_NEAR(r.im, 1.0, 1e-16);
    // On the negative real axis the principal root is expected, +2i, with a real part of exactly
    // 0.
    r = ComplexSqrt({-4.0, 0.0});
    EXPECT_EQ(r.re, 0.0);
    EXPECT_EQ(r.im, 2.0);
    int32_t err = 0;
    // The logarithm of 0 is reported through err and not by an exception, so a caller has to look
    // at it.
    ComplexLog({0.0, 0.0}, err);
    EXPECT_EQ(err, 1);

    Cx k[2];
    ASSERT_EQ(BesselKCore({1.0, 0.0}, 0.0, 1, 2, k, lim), 0);
    EXPECT_NEAR(k[0].re, 0.42102443824070834, 1e-16);
    EXPECT_NEAR(k[1].re, 0.6019072301972346, 1e-16);
    EXPECT_EQ(k[0].im, 0.0);

    // A member zeroed by the pair test is counted.
    Cx s1{1e-300, 0.0}, s2{1e-300, 0.0};
    int32_t iuf = 0;
    // The threshold works out to about 1e-289 and both members are 1e-300. Both are set to zero
    // through their references, yet the return value counts the pair as 1.
    EXPECT_EQ(PairUnderflowTest({500.0, 0.0}, s1, s2, 1e3 * D1MACH(1) / lim.tol, lim.alim, iuf), 1);
    EXPECT_EQ(s1.re, 0.0);
    EXPECT_EQ(s2.re, 0.0);
}

TEST(Bessel, ConstantTablesFollowTheirRules) {
    testsupport::TempDir dir;
    std::istringstream in(RunReference("tables", dir / "tables.txt"));
    const bessel::Tables& t = bessel::BesselTables();
    std::map<std::string, std::vector<double>> mine;
    mine["logFactorial"].assign(t.logFactorial.begin(), t.logFactorial.end());
    mine["stirling"].assign(t.stirling.begin(), t.stirling.end());
    mine["debye"].assign(t.debye.begin(), t.debye.end());
    mine["lambda"].assign(t.lambda.begin(), t.lambda.end());
    mine["mu"].assign(t.mu.begin(), t.mu.end());
    mine["zeta"].assign(t.zeta.begin(), t.zeta.end());
    mine["reciprocalGamma"].assign(t.reciprocalGamma.begin(), t.reciprocalGamma.end());
    // The names must match those the script prints: the a series count from 1 and are stored from
    // index 0, the b series count from 0.
    for (int k = 1; k <= 6; ++k)
        mine["a" + std::to_string(k)].assign(t.aSeries[k - 1].begin(), t.aSeries[k - 1].end());
    for (int k = 0; k <= 6; ++k)
        mine["b" + std::to_string(k)].assign(t.bSeries[k].begin(), t.bSeries[k].end());
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string name;
        row >> name;
        SCOPED_TRACE(name);
        // Checked before the lookup below, since operator[] on the map would quietly insert an
        // empty table for an unknown name.
        ASSERT_TRUE(mine.count(name));
        const std::vector<double>& got = mine[name];
        size_t i = 0;
        double want;
        while (row >> want) {
            ASSERT_LT(i, got.size());
            // The limit is about one unit in the last place; the 1e-300 keeps it above zero for
            // entries that are 0.
            EXPECT_NEAR(got[i], want, 2e-16 * std::fabs(want) + 1e-300) << "entry " << i;
            ++i;
        }
        // Catches a reference row that is shorter than the table; the ASSERT in the loop catches
        // one that is longer.
        EXPECT_EQ(i, got.size());
        ++seen;
    }
    // Seven named tables, six a series and seven b series.
    EXPECT_EQ(seen, 20);
}

TEST(Bessel, ValuesInEveryRegionAgainstMpmath) {
    testsupport::TempDir dir;
    std::istringstream in(RunReference("values", dir / "values.txt"));
    std::string line;
    int seen = 0, failures = 0;
    std::map<std::string, double> worst, worstScipy;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string f;
        row >> f;
        if (f == "SKIN") {
            double x, ber, bei;
            row >> x >> ber >> bei;
            // I0 on the ray at 45° gives ber x + i·bei x, the functions of the skin effect. These
            // rows leave the loop early and do not count in seen.
            const TComplex z{x * std::cos(M_PI / 4), x * std::sin(M_PI / 4)};
            const cd got = C(BesselI(0, z, false));
            EXPECT_LT(std::abs(got - cd(ber, bei)), 1e-13 * std::abs(cd(ber, bei))) << "ber/bei at " << x;
            continue;
        }
        int n, kode;
        double zr, zi, vr, vi, envelope;
        std::string region, scipyRe, scipyIm;
        row >> n >> kode >> zr >> zi >> vr >> vi >> envelope >> scipyRe >> scipyIm >> region;
        // The scipy fields are read as strings because stream extraction fails on "nan" and "inf",
        // which would spoil the rest of the row; strtod accepts both.
        const double sr = std::strtod(scipyRe.c_str(), nullptr), si = std::strtod(scipyIm.c_str(), nullptr);
        const TComplex z{zr, zi};
        const bool scaled = kode == 2;
        cd got;
        std::string error;
        try {
            if (f == "J")
                got = C(BesselJ(n, z, scaled));
            else if (f == "I")
                got = C(BesselI(n, z, scaled));
            else if (f == "K")
                got = C(BesselK(n, z, scaled));
            else
                got = C(BesselH(n, f == "H1" ? 1 : 2, z, scaled));
        } catch (const EBesselError& e) {
            error = e.what();
        }
        ++seen;
        const cd want(vr, vi);
        // Relative, except near a zero of J or I (on the real and the
        // imaginary axis), where the function's size nearby (its envelope
        // with the companion function) sets the scale.
        const bool oscillates = f == "J" || f == "I";
        // If J is 1e-9 beside a zero and its envelope 0.1, the error is measured against 1e-4.
        const double scale = std::max(std::abs(want), oscillates ? 1e-3 * envelope : 0.0);
        if (std::isnan(sr) || std::isinf(sr)) {
            // Beyond the range the published algorithm computes (scipy,
            // which runs it too, gives no value): the error is raised.
            EXPECT_FALSE(error.empty()) << line;
            continue;
        }
        // e^(±iz) alone is conditioned like |z|·eps: far out that, not the
        // method, bounds the agreement.
        const double tolerance = std::max(1e-13, 8.0 * std::abs(cd(zr, zi)) * 2.220446049250313e-16);
        // The error is rescaled so that 1e-13 is the limit for any |z|: at |z| = 1000 a relative
        // error of 8.9e-13 becomes 0.5e-13. An unexpected exception counts as 1.0 and so always
        // fails.
        const double err = error.empty() ? std::abs(got - want) / scale / tolerance * 1e-13 : 1.0;
        const std::string key = f + " " + region;
        worst[key] = std::max(worst[key], err);
        // The scipy error goes through the same scaling and is only printed for comparison, never
        // asserted.
        worstScipy[key] = std::max(worstScipy[key], std::abs(cd(sr, si) - want) / scale / tolerance * 1e-13);
        // The && counts a failure only when the limit is exceeded. All failures are counted but
        // only the first 40 are printed; the final check uses the full count.
        if (err > 1e-13 && ++failures <= 40)
            ADD_FAILURE() << line << "\n  got " << got << " " << error << " rel " << err;
    }
    // Without this an empty or truncated reference file would pass, as the loop would have little
    // or nothing to compare.
    EXPECT_GT(seen, 2000);
    EXPECT_EQ(failures, 0);
    for (const auto& [key, e] : worst)
        std::printf("%-24s worst %.2e   scipy %.2e\n", key.c_str(), e, worstScipy[key]);
}

}  // namespace bessel_test
