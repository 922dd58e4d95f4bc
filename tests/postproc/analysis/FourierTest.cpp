// The one-period analysis: every row and index against numpy's FFT, TIF and
// C message at table frequencies, the window refusals, the zero bases, the
// Part's edge cases, and a golden screen and log of one analysis.
#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/FourierSums.h"
#include "postproc/analysis/Hsource.h"
#include "postproc/commands/session.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace fourier_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The index runs from 1 to n, matching the 1-based rows that the analysis windows use. A
// one-period sine therefore starts one step after zero and closes on its last sample, where the
// angle is 2π.
std::vector<double> samples(int n, const std::function<double(int)>& f)
{
    std::vector<double> y;
    for (int i = 1; i <= n; ++i)
        y.push_back(f(i));
    return y;
}

// Seventeen significant digits bring a double back unchanged from text, so the reference script
// works on the very samples analysed here. The longest such text, like -1.7976931348623157e+308,
// has 24 characters and fits the buffer.
std::string g17(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// One run of DFOURD with a log in a scratch folder.
struct Analysis {
    // Declared first because the constructor opens the log inside this folder. Members are
    // destroyed in reverse order, so the folder also outlives the harness that writes the log.
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::AnalysisResults res;
    pp::PlotArrays plot;
    // Neither index can come out as -1, so a later check for 0 or 1 also proves that the analysis
    // wrote the value.
    double K = -1, THD = -1;
    pp::FourierStatus status{};

    explicit Analysis(std::vector<double> y) : plot(antest::arrays({std::move(y)})) { h.con.openLog(dir / "murvain.log"); }
    // nh goes by reference because the analysis may lower it, and callers check the lowered value.
    // The results stay in res between calls, so a second go() on the same object continues the
    // count in NFOUREX.
    pp::FourierStatus go(int p, int n, int& nh, int mode, int ithd = -1, double f1 = 50)
    {
        status = pp::DFOURD(h.con, plot, res, p, n, nh, f1, mode, K, THD, ithd);
        // Without the flush, log() could read the file before the last lines have reached it.
        h.con.flush();
        return status;
    }
    std::string log() const { return testsupport::readFile(dir / "murvain.log"); }
};

// A row of asterisks is what a Fortran-style number field shows when its value does not fit, so it
// counts as a bad number just like a NaN.
bool finiteText(const std::string& s)
{
    for (const char* bad : {"nan", "NaN", "****"})
        if (s.find(bad) != std::string::npos)
            return false;
    return true;
}

} // namespace

TEST(Fourier, RowsAndIndicesAgainstNumpy)
{
    testsupport::TempDir dir;
    std::string text;
    // Each case becomes a name line, a line with the sample count, harmonic count and frequency,
    // one line of samples, one line per harmonic row and one line of indices. The reference script
    // reads the fields by this layout, so a change in order here must be made there too.
    const auto add = [&](const std::string& name, const std::vector<double>& y, int nh) {
        const pp::FourierSeries fs = pp::fourierSeries(y, nh, 50);
        text += "case " + name + "\n" + std::to_string(y.size()) + " " + std::to_string(nh) + " 50\n";
        for (double v : y)
            text += g17(v) + " ";
        text += "\n";
        for (const auto& r : fs.rows)
            text += g17(r.B) + " " + g17(r.A) + " " + g17(r.M) + " " + g17(r.phase) + " " + g17(r.fraction) + " " +
                    g17(r.stored) + "\n";
        const auto& ix = fs.ix;
        // The weighted indices (it, tif, cmsg) are left out of this list; the two telephone tests
        // below check them against hand-made sums.
        for (double v : {ix.fund, ix.dist, ix.total, ix.thd, ix.thdEven, ix.thdOdd, ix.thdBal, ix.thdRes, ix.K, ix.din,
                         ix.vmean, ix.vpeakPos, ix.vpeakNeg, ix.crest, ix.capacitor, ix.form, ix.zeroFreq})
            text += g17(v) + " ";
        text += "\n";
    };
    // The fixed seed repeats the same samples on every run with a given standard library. Another
    // library may map the generator to other values, which does no harm since the samples travel
    // with the expected rows.
    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // The sizes mix powers of two, other even numbers and the prime 257. With an odd count, n / 2
    // = 128 lies below half the sampling rate, so that case has no Nyquist row.
    for (int n : {16, 64, 100, 257, 1000}) {
        const auto y = samples(n, [&](int) { return u(rng) * 100; });
        add("random" + std::to_string(n), y, n / 2);
        // Asking for fewer harmonics than the samples hold leaves content above the last row,
        // which matters for indices that compare the rows with the whole curve.
        add("random" + std::to_string(n) + "-few", y, std::min(7, n / 2));
    }
    // The second half is the negative of the first, so the mean and all even harmonics vanish and
    // only odd rows carry content.
    add("square", samples(128, [](int i) { return i <= 64 ? 10.0 : -10.0; }), 64);
    add("dc-fundamental", samples(96, [](int i) { return 3.0 + 2.0 * std::cos(2 * kPi * i / 96 + 0.3); }), 48);
    add("harmonics", samples(200, [](int i) {
            const double w = 2 * kPi * i / 200;
            return 5 * std::sin(w) + 0.7 * std::sin(3 * w + 1) + 0.2 * std::cos(6 * w) + 0.05 * std::sin(20 * w);
        }), 100);
    testsupport::writeFile(dir / "cases.txt", text);
    std::string out;
    const int rc = testsupport::runCommand(
        {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/fourier_ref.py").string(), (dir / "cases.txt").string()},
        &out);
    EXPECT_EQ(rc, 0) << out;
    // Thirteen is five sizes with two cases each, plus the three named curves. Checking the count
    // as well as the mismatches catches a script that skipped cases; a new case must raise it.
    EXPECT_NE(out.find("cases 13 mismatches 0"), std::string::npos) << out;
}

TEST(Fourier, TelephoneIndicesAtTableFrequencies)
{
    // 60 Hz with harmonics only where the weighting table has a point.
    const std::vector<std::pair<int, double>> parts{{1, 100.0}, {3, 10.0}, {5, 6.0}, {6, 2.0}, {13, 1.5}, {43, 0.5}};
    // The keys are harmonic numbers at 60 Hz, so 43 stands for 2580 Hz. Every harmonic in parts
    // needs an entry, because at() throws on a missing one.
    const std::map<int, double> weight{{1, 0.5}, {3, 30}, {5, 225}, {6, 400}, {13, 3360}, {43, 10600}};
    const int n = 256;
    const auto y = samples(n, [&](int i) {
        double v = 0;
        // Each harmonic gets its own phase, yet the sums below use amplitudes alone: the indices
        // must not depend on phase.
        for (auto [k, a] : parts)
            v += a * std::sin(2 * kPi * k * i / n + 0.1 * k);
        return v;
    });
    double P = 0, TT = 0, TTres = 0, CC = 0, CCres = 0;
    for (auto [k, a] : parts) {
        const double w = weight.at(k);
        P += a * a;
        TT += a * a * w * w;
        // The C-message weight is the TIF weight over 5 f.
        const double c = w / (5 * 60.0 * k);
        CC += a * a * c * c;
        // The residual sums take harmonics divisible by three, here 3 and 6. The other four are
        // the balanced part.
        if (k % 3 == 0) {
            TTres += a * a * w * w;
            CCres += a * a * c * c;
        }
    }
    // The amplitudes are peak values, so half the sum of squares gives the squared r.m.s. value: P
    // = 10142.5 leads to a total of about 71.21.
    const double total = std::sqrt(P / 2);
    const pp::FourierIndices ix = pp::fourierSeries(y, 100, 60).ix;
    // The tolerance is relative because the expected values run from small ratios to thousands.
    const auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-9 * std::fabs(want)); };
    near(ix.total, total);
    near(ix.it, std::sqrt(TT / 2));
    near(ix.itRes, std::sqrt(TTres / 2));
    // Balanced and residual parts add as squares, so the subtraction must happen before the root.
    near(ix.itBal, std::sqrt((TT - TTres) / 2));
    near(ix.tif, std::sqrt(TT / 2) / total);
    near(ix.tifRes, std::sqrt(TTres / 2) / total);
    near(ix.cmsg, std::sqrt(CC / 2) / total);
    near(ix.cmsgRes, std::sqrt(CCres / 2) / total);
    near(ix.cmsgBal, std::sqrt((CC - CCres) / 2) / total);
}

// The C-message index by its published definition: the harmonic amplitudes
// weighted by W/(5f), squared, summed, over the RMS value. 100, 20 and 10 at
// 60, 180 and 300 Hz (TIF weights 0.5, 30 and 225) give 0.0161015.
TEST(Fourier, CMessageIndexWeightsEachAmplitude)
{
    const int n = 240;
    const auto y = samples(n, [&](int i) {
        const double w = 2 * kPi * i / n;
        return 100 * std::sin(w) + 20 * std::sin(3 * w + 0.2) + 10 * std::sin(5 * w - 0.7);
    });
    const pp::FourierIndices ix = pp::fourierSeries(y, 20, 60).ix;
    // The weights are 0.5/300, 30/900 and 225/1500, giving weighted amplitudes 0.16667, 0.66667
    // and 1.5. Their squares sum to 2.72222, so the weighted r.m.s. value is 1.16667; over the
    // total of 72.457 that is 0.0161015.
    EXPECT_NEAR(ix.cmsg, 0.016101529717988266, 1e-12);
    // Only the 180 Hz part is residual: 0.66667/√2 over 72.457 gives 0.006506.
    EXPECT_NEAR(ix.cmsgRes, 0.006506000486323554, 1e-12);
    EXPECT_NEAR(ix.cmsgBal, 0.014728585028142279, 1e-12);
}

TEST(Fourier, WindowRefusals)
{
    struct Case {
        int p, n;
        double f1;
        const char* says;
    };
    // In the third case the window would end at row 5 + 40 - 1 = 44, beyond the 40 rows of the
    // curve.
    for (const Case& c : {Case{1, 1, 50, "a period needs at least 2 points"}, Case{0, 10, 50, "the first point must be 1"},
                          Case{5, 40, 50, "the curve has 40 points"}, Case{1, 40, 0, "at 0 Hz is refused"},
                          Case{1, 40, -50, "at -50 Hz is refused"}}) {
        Analysis r(samples(40, [](int i) { return std::sin(i * 0.3); }));
        int nh = 80;
        EXPECT_EQ(r.go(c.p, c.n, nh, 0, -1, c.f1), pp::FourierStatus::Refused);
        EXPECT_NE(r.h.out.str().find(c.says), std::string::npos) << r.h.out.str();
        // Forty points would allow only 20 harmonics, so an nh still at 80 shows that a refusal
        // comes before any reduction. The result table and the run counter stay untouched as well.
        EXPECT_EQ(nh, 80);
        EXPECT_TRUE(r.res.HARMAMP.empty());
        EXPECT_EQ(r.res.NFOUREX, 0);
    }
    // The last row of the curve may end the window; the log then shows three points.
    Analysis r(samples(40, [](int i) { return std::sin(2 * kPi * i / 20); }));
    int nh = 5;
    // The window ends at 21 + 20 - 1 = 40, exactly the last row, so it must be accepted.
    EXPECT_EQ(r.go(21, 20, nh, 0), pp::FourierStatus::Done);
    const std::string log = r.log();
    // Twelve is the length of the searched text with its newline, so at points to the start of the
    // following line. Its 60 characters are three points of 20 columns each.
    const auto at = log.find("follow  ...\n") + 12;
    EXPECT_EQ(log.substr(at, log.find('\n', at) - at).size(), 60u) << log;
}

TEST(Fourier, ReductionAndTableLength)
{
    Analysis r(samples(100, [](int i) { return std::sin(2 * kPi * i / 100) + 0.1 * std::sin(6 * kPi * i / 100); }));
    int nh = 80;
    r.go(1, 100, nh, 0);
    // One period of n points resolves at most n / 2 harmonics, so 80 becomes 50.
    EXPECT_EQ(nh, 50);
    EXPECT_EQ(r.h.out.str().substr(0, 49), "Number of harmonics reduced from     80 to    50\n");
    // The table runs from the mean at index 0 to harmonic 50, hence 51 entries. The last one, at
    // half the sampling rate, is held at 0 and gets no row in the log, which ends at 49.
    EXPECT_EQ(r.res.HARMAMP.size(), 51u);
    EXPECT_EQ(r.res.HARMAMP.back(), 0.0);
    const std::string log = r.log();
    EXPECT_NE(log.find("\n      49 "), std::string::npos);
    EXPECT_EQ(log.find("\n      50 "), std::string::npos);
    int big = 5000;
    Analysis q(samples(8000, [](int i) { return std::sin(2 * kPi * i / 8000); }));
    q.go(1, 8000, big, -1);
    // The 8000 samples would allow 4000 harmonics, so this shows a separate ceiling of 3000.
    EXPECT_EQ(big, 3000);
}

TEST(Fourier, SineCosineConstantAndZero)
{
    // The size matters for the form factor below: a plain mean of |sin| over n points is low by
    // about (π/n)²/3, or 8e-7 for 2000 points, which just fits the tolerance of 1e-6.
    const int n = 2000;
    {
        Analysis r(samples(n, [](int i) { return std::sin(2 * kPi * i / n); }));
        int nh = 10;
        r.go(1, n, nh, 1);
        // The stored phase refers to a cosine, and sin(wt) = cos(wt - 90°). The printed row refers
        // to a sine and shows 0 for the same curve, so the two differ by 90 degrees.
        EXPECT_EQ(r.res.HARMPHS[1], -90);
        EXPECT_NEAR(r.THD, 0, 1e-12);
        EXPECT_NEAR(r.K, 1, 1e-12);
        // go() hands back only K and THD, so the other indices come from a direct call on the same
        // samples.
        const auto ix = pp::fourierSeries(std::vector<double>(r.plot.YPLOT), 10, 50).ix;
        EXPECT_NEAR(ix.total, 0.70710678, 1e-8);
        EXPECT_NEAR(ix.fund, 0.70710678, 1e-8);
        EXPECT_NEAR(ix.crest, 1.41421356, 1e-6);
        EXPECT_NEAR(ix.form, 1.11072073, 1e-6);
        EXPECT_NE(r.h.out.str().find("       1   0.000000000E+00   1.000000000E+00   1.000000000E+00     0.0000000     1.0000000\n"),
                  std::string::npos) << r.h.out.str();
    }
    {
        Analysis r(samples(n, [](int i) { return std::cos(2 * kPi * i / n); }));
        int nh = 10;
        r.go(1, n, nh, 1);
        EXPECT_EQ(r.res.HARMPHS[1], 0); // A cos(wt) is the cosine source of phase 0
        EXPECT_NE(r.h.out.str().find("   1.000000000E+00   0.000000000E+00   1.000000000E+00    90.0000000     1.0000000\n"),
                  std::string::npos);
    }
    {
        // A constant: the mean is all there is, every ratio to the fundamental is 0.
        Analysis r(samples(64, [](int) { return -4.0; }));
        int nh = 8;
        EXPECT_EQ(r.go(1, 64, nh, 0), pp::FourierStatus::Done);
        // The mean is -4 but index 0 holds its magnitude.
        EXPECT_EQ(r.res.HARMAMP[0], 4.0);
        EXPECT_EQ(r.THD, 0);
        // K is a ratio to the alternating content; with none present it is set to 1 and a message
        // says so.
        EXPECT_EQ(r.K, 1);
        const std::string screen = r.h.out.str();
        EXPECT_TRUE(finiteText(screen)) << screen;
        EXPECT_TRUE(finiteText(r.log()));
        EXPECT_EQ(r.h.count("The fundamental amplitude is 0"), 1);
        EXPECT_EQ(r.h.count("There is no alternating content: the K factor is given as 1."), 1);
        EXPECT_NE(screen.find(" 7) K factor (for transformer derating, ANSI 57.110)         =   1.0000E+00"), std::string::npos);
    }
    for (int count : {64, 167, 333}) {
        // A constant's sums leave rounding in every harmonic: it is no
        // content, no card is written for it and the fundamental's r.m.s. is 0.
        SCOPED_TRACE(count);
        Analysis r(samples(count, [](int) { return 5.0; }));
        // For 64 samples this comes back as 32. The source cards below use the lowered nh, which
        // keeps them in step with the tables.
        int nh = 40;
        EXPECT_EQ(r.go(1, count, nh, 0), pp::FourierStatus::Done);
        EXPECT_EQ(r.res.HARMAMP[0], 5.0);
        for (std::size_t k = 1; k < r.res.HARMAMP.size(); ++k)
            EXPECT_EQ(r.res.HARMAMP[k], 0.0) << k;
        EXPECT_NE(r.h.out.str().find(" 1) RMS   Fund. =   0.0000E+00  Dist. =   0.0000E+00   Total =   5.0000E+00"),
                  std::string::npos);
        pp::SourceCards c;
        c.NH = nh;
        // A threshold of 0 leaves no margin that could hide rounding residue, so the absence of
        // type 14 lines rests on amplitudes that are exactly 0.
        c.THRES = 0;
        EXPECT_EQ(pp::sourceCardText(r.res.HARMAMP, r.res.HARMPHS, c).find("\n14"), std::string::npos);
    }
    {
        // Alternating samples: all content at the Nyquist row, outside the table.
        Analysis r(samples(32, [](int i) { return i % 2 ? 1.0 : -1.0; }));
        int nh = 16;
        r.go(1, 32, nh, 1);
        EXPECT_EQ(r.h.count("The RMS value is 0"), 1);
        EXPECT_TRUE(finiteText(r.h.out.str()));
    }
    for (int ithd : {-1, 1}) {
        Analysis r(std::vector<double>(50, 0.0));
        // Stale sevens in a longer table show that the all-zero exit really clears and resizes the
        // results to nh + 1 = 21 entries.
        r.res.HARMAMP.assign(30, 7.0);
        int nh = 20;
        EXPECT_EQ(r.go(1, 50, nh, 1, ithd), pp::FourierStatus::AllZero);
        EXPECT_EQ(r.res.HARMAMP, std::vector<double>(21, 0.0));
        EXPECT_EQ(r.res.HARMPHS, std::vector<double>(21, 0.0));
        // An all-zero period gives K = 0, unlike the nonzero constant above, which gives 1.
        EXPECT_EQ(r.K, 0);
        EXPECT_EQ(r.THD, 0);
        // With ithd at 1 the same exit prints nothing; the status is then the only sign of it.
        EXPECT_EQ(r.h.out.str(), ithd == -1 ? "All your values for this cycle are null.\nThe Fourier analysis is stopped\n" : "");
        EXPECT_EQ(r.res.NFOUREX, 0);
    }
}

TEST(Fourier, SilentModeAndExplanationOnce)
{
    Analysis r(samples(600, [](int i) { return std::sin(2 * kPi * i / 600) + 0.01 * i; }));
    int nh = 200;
    r.go(1, 600, nh, -1);
    EXPECT_EQ(r.h.out.str(), "More values, up to   200 in murvain.log\n");
    EXPECT_EQ(r.log(), "");
    EXPECT_EQ(r.res.NFOUREX, 1);
    // The silent analysis used up the explanation.
    nh = 10;
    r.go(1, 600, nh, 1);
    EXPECT_EQ(r.h.count("explained"), 0);
    // A new object has its own results and counter, so its first analysis prints the explanation
    // and the second does not.
    Analysis q(samples(60, [](int i) { return std::sin(2 * kPi * i / 60); }));
    for (int k = 0; k < 2; ++k) {
        nh = 10;
        q.go(1, 60, nh, 1);
    }
    EXPECT_EQ(q.h.count("Summary statistics  RMS  and  THD"), 1);
    EXPECT_EQ(q.res.NFOUREX, 2);
}

TEST(Fourier, PausesAndEndOfInput)
{
    // 40 rows: pauses after rows 18 and 36, after the table, after the
    // indices and after the explanation; the keyboard ends early and the
    // analysis goes on.
    Analysis r(samples(80, [](int i) { return std::sin(2 * kPi * i / 80) + 0.3 * std::cos(6 * kPi * i / 80); }));
    r.h.keys.push("");
    int nh = 40;
    EXPECT_EQ(r.go(1, 80, nh, 1), pp::FourierStatus::Done);
    EXPECT_EQ(r.h.count("<CR> to continue "), 5);
    // One key answers the first pause; the other four meet the end of input and are passed.
    EXPECT_EQ(r.h.keys.taken(), 1u);
    // 130 harmonics: no paging, rows up to 128 on the screen, the rest in the log.
    Analysis q(samples(300, [](int i) { return std::sin(2 * kPi * i / 300); }));
    nh = 130;
    q.go(1, 300, nh, 0);
    // These are the pauses after the table, the indices and the explanation; the two inside the
    // table are gone.
    EXPECT_EQ(q.h.count("<CR> to continue "), 3);
    EXPECT_EQ(q.h.count("Wait, please, I am working..."), 1);
    EXPECT_NE(q.h.out.str().find("\n     128 "), std::string::npos);
    EXPECT_EQ(q.h.out.str().find("\n     129 "), std::string::npos);
    EXPECT_NE(q.log().find("\n     129 "), std::string::npos);
    EXPECT_EQ(q.h.count("More values, up to   130 in murvain.log"), 1);
}

TEST(Fourier, GoldenScreenAndLog)
{
    Analysis r(samples(24, [](int i) {
        const double w = 2 * kPi * i / 24;
        return 1.5 + 10 * std::sin(w + 0.4) + 2 * std::cos(3 * w) - 0.5 * std::sin(5 * w);
    }));
    // Ten is below 24 / 2, so no reduction message enters the recordings.
    int nh = 10;
    r.go(1, 24, nh, 0);
    antest::golden("fourier-screen.txt", r.h.out.str());
    antest::golden("fourier-log.txt", r.log());
}

TEST(Fourier, SingleHarmonicKernel)
{
    const auto plot = antest::arrays({samples(50, [](int i) { return 2 + 3 * std::sin(2 * kPi * 4 * i / 50 + 1); })});
    double c = -1;
    pp::DFOUR1(plot, 1, 50, 4, c);
    // The kernel returns half the peak amplitude for a harmonic, 3 / 2 = 1.5, but the full mean of
    // 2 for order 0.
    EXPECT_NEAR(c, 1.5, 1e-12);
    pp::DFOUR1(plot, 1, 50, 0, c);
    EXPECT_NEAR(c, 2, 1e-12);
    pp::DFOUR1(plot, 1, 50, 54, c); // the same angles as harmonic 4
    EXPECT_NEAR(c, 1.5, 1e-12);
    const auto zero = antest::arrays({std::vector<double>(10, 0.0)});
    pp::DFOUR1(zero, 1, 10, 1, c);
    EXPECT_EQ(c, 0);
}

TEST(Fourier, Dfour2IsOneThirdOfThePhasor)
{
    // y(i) = A cos(2π h i/n + φ): re = -A sin φ / 3, im = -A cos φ / 3.
    const int n = 64;
    for (int h : {1, 5}) {
        for (double phi : {0.0, 0.7, -2.0}) {
            std::vector<double> y;
            for (int i = 1; i <= n; ++i)
                y.push_back(90.0 * std::cos(2 * M_PI * h * i / n + phi));
            std::vector<double> lead(3, 0.0); // the window starts at row 4
            lead.insert(lead.end(), y.begin(), y.end());
            // The first curve is all ones, whose harmonics sum to 0 over a period, so reading the
            // wrong curve could not give the expected 30.
            const pp::PlotArrays p = antest::arrays({std::vector<double>(lead.size(), 1.0), lead});
            double re, im;
            pp::DFOUR2(p, 4, n, h, 2, re, im);
            EXPECT_NEAR(re, -30.0 * std::sin(phi), 1e-12) << h << " " << phi;
            EXPECT_NEAR(im, -30.0 * std::cos(phi), 1e-12) << h << " " << phi;
        }
    }
    // A zero period and a window beyond the arrays give 0.
    const pp::PlotArrays z = antest::arrays({std::vector<double>(8, 0.0)});
    // Starting from 1 shows that both outputs are set to 0 and not just left alone.
    double re = 1, im = 1;
    pp::DFOUR2(z, 1, 8, 1, 1, re, im);
    EXPECT_EQ(re, 0.0);
    EXPECT_EQ(im, 0.0);
    re = im = 1;
    // The window would end at row 2 + 8 - 1 = 9 of 8.
    pp::DFOUR2(z, 2, 8, 1, 1, re, im);
    EXPECT_EQ(re + im, 0.0);
}

}  // namespace fourier_test
