// The phasor models: the eight- and sixteen-sample transforms against
// numpy's FFT, the steady state from t = 0, the sequences against the
// Fortescue script, the meters against complex arithmetic, and the sliding
// Fourier series against integrals over one period.
#include "tests/solver/phasors_relays/PhasorsRelaysFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace phasors_test {

using namespace prtest;

// Three inputs: a fundamental phasor each plus harmonics (h, phasor).
struct Waves {
    double f = 50;
    std::vector<Cx> fund;
    std::vector<std::vector<std::pair<int, Cx>>> harm;
    double offset = 0;
    // Phasors are peak values on a cosine reference: each contributes the real part of itself
    // turned by its own frequency, h times the fundamental for a harmonic. `fund` needs an entry
    // for every input asked for.
    double operator()(int i, double t) const
    {
        const double w = 2 * kPi * f;
        double x = offset + std::real(fund[size_t(i)] * std::polar(1.0, w * t));
        // `harm` may be shorter than `fund`; inputs beyond its end carry no harmonics.
        if (size_t(i) < harm.size())
            for (const auto& [h, X] : harm[size_t(i)])
                x += std::real(X * std::polar(1.0, h * w * t));
        return x;
    }
};

Cx Rand(std::mt19937_64& g, double lo, double hi)
{
    std::uniform_real_distribution<double> m(lo, hi), a(-kPi, kPi);
    return std::polar(m(g), a(g));
}

// Three-phase terminals, inputs first. Two output nodes give outputs 0 to 2 and 3 to 5, which the
// phasor tests read as real and imaginary parts.
std::vector<Term> ThreeIn(int outputs, int inputs = 1)
{
    std::vector<Term> t;
    for (int i = 0; i < inputs; ++i)
        t.push_back({"IN", 3, true});
    for (int i = 0; i < outputs; ++i)
        t.push_back({"OUT", 3, false});
    return t;
}

// Runs `e` and calls `onEval` with the instant of every evaluation.
void DriveEvals(TPhasors& e, double dt, double tEnd, const std::function<void(double)>& onEval)
{
    // NextEval moves on when an evaluation is done, so the value remembered from before the change
    // is the instant that the present outputs belong to. Reading it here means the element must
    // already be prepared.
    double next = e.NextEval;
    e.Drive(dt, tEnd, e.Decimation, [&](double) {
        if (e.NextEval != next) {
            onEval(next);
            next = e.NextEval;
        }
    });
}

// The window samples are computed directly from the waveform and handed to numpy, so the model's
// own sampling and storage are tested along with its transform.
TEST(Phasors, EightSampleTransformMatchesNumpyFft)
{
    // An eighth of a period is 2.5 ms, or 20 steps of dt, so the window's samples fall on
    // simulated instants and need no interpolation.
    const double f = 50, fs = 1000, dt = 1.25e-4, T = 1 / f;
    std::mt19937_64 g(87);
    Waves w;
    w.offset = 5;
    for (int i = 0; i < 3; ++i) {
        w.fund.push_back(Rand(g, 50, 150));
        // With eight samples a period, the offset and harmonics 2, 3 and 5 all land outside bin 1
        // and must leave the fundamental untouched.
        w.harm.push_back({{2, Rand(g, 1, 20)}, {3, Rand(g, 1, 20)}, {5, Rand(g, 1, 20)}});
    }
    TBench b(dt, 0.06);
    TPhasors e(b.c.run, b.Drawn("ABC2PHR", {{"FREQ", f}, {"SAMPLEFREQ", fs}, {"METHOD", 0}}, ThreeIn(2)));
    e.Input = w;
    e.Prepare();
    EXPECT_EQ(e.Decimation, 1);
    std::ostringstream in;
    in.precision(17);
    std::vector<double> ours;
    DriveEvals(e, dt, 0.06, [&](double te) {
        // No steady state is given here, so evaluations within the first period are left out. The
        // small margin keeps rounding from dropping the one at exactly T.
        if (te < T - 1e-9)
            return;
        for (int i = 0; i < 3; ++i) {
            // The window's oldest sample: at te = 20 ms it lies at 2.5 ms, and the eighth sample
            // is te itself.
            const double t0 = te - 7 * T / 8;
            in << f << ' ' << t0;
            for (int m = 0; m < 8; ++m)
                in << ' ' << w(i, t0 + m * T / 8);
            in << '\n';
            ours.push_back(e.Out[i]);
            ours.push_back(e.Out[i + 3]);
        }
    });
    // Bin 1 scaled by 2/8 is the peak phasor seen from the window's start; turning it back by the
    // angle of t0 refers it to t = 0, so it stands still as the window slides.
    const auto theirs = Numpy(R"(
import sys, numpy as np
for row in np.loadtxt(sys.argv[1], ndmin=2):
    f, t0, u = row[0], row[1], row[2:]
    x = 2 / 8 * np.exp(-2j * np.pi * f * t0) * np.fft.fft(u)[1]
    print('%.17g %.17g' % (x.real, x.imag))
)",
                              in.str());
    ASSERT_EQ(theirs.size() * 2, ours.size());
    // One evaluation a millisecond from 20 to 60 ms, for three inputs, gives about 123 rows; far
    // fewer would mean that evaluations were missed.
    ASSERT_GT(theirs.size(), 100u);
    for (std::size_t k = 0; k < theirs.size(); ++k)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(ours[2 * k + j], theirs[k][size_t(j)], 1e-12 * 150) << k;
}

// With the history filled from the given phasors, the outputs must be right at the first
// evaluation, without a period of settling.
TEST(Phasors, SteadyCosineGivesItsPhasorFromTimeZeroWithEitherMethod)
{
    const double f = 50, fs = 1000;
    Waves w;
    w.fund = {100.0, std::polar(100.0, -2 * kPi / 3), std::polar(100.0, 2 * kPi / 3)};
    for (const char* kind : {"ABC2PHR", "ABC2PHRI"})
        for (int method : {0, 1})
            for (double dt : {1.25e-4, 6.25e-5}) {
                TBench b(dt, 0.05);
                TPhasors e(b.c.run, b.Drawn(kind, {{"FREQ", f}, {"SAMPLEFREQ", fs}, {"METHOD", double(method)}},
                                            ThreeIn(2)));
                e.Input = w;
                // Must be filled before Init(), since InputPhasor() hands out these values and
                // gives zero for positions beyond the list.
                e.Steady = w.fund;
                e.Prepare();
                e.Init();
                // The coarser step is used as it is; at 62.5 µs only every second step counts.
                EXPECT_EQ(e.Decimation, dt < 1e-4 ? 2 : 1);
                int evals = 0;
                DriveEvals(e, dt, 0.05, [&](double te) {
                    ++evals;
                    for (int i = 0; i < 3; ++i) {
                        // The outputs are the real and imaginary parts: phase b, 100 at -120
                        // degrees, shows about -50 here and -86.6 three places further on.
                        EXPECT_NEAR(e.Out[i], w.fund[size_t(i)].real(), 1e-9) << kind << method << dt << " " << te;
                        EXPECT_NEAR(e.Out[i + 3], w.fund[size_t(i)].imag(), 1e-9) << kind << method << dt << " " << te;
                    }
                });
                // One evaluation a millisecond over 50 ms, with the one at t = 0 included.
                EXPECT_EQ(evals, 51) << kind;
            }
}

TEST(Phasors, SequencesMatchTheFortescueScript)
{
    const double f = 50, fs = 1000, dt = 1.25e-4;
    std::mt19937_64 g(1987);
    // The first set is balanced, with a result known without the script; the random ones contain
    // all three sequences.
    std::vector<std::vector<Cx>> sets = {{100.0, std::polar(100.0, -2 * kPi / 3), std::polar(100.0, 2 * kPi / 3)}};
    for (int k = 0; k < 3; ++k)
        sets.push_back({Rand(g, 10, 200), Rand(g, 10, 200), Rand(g, 10, 200)});
    for (std::size_t s = 0; s < sets.size(); ++s) {
        Waves w;
        w.fund = sets[s];
        TBench b(dt, 0.03);
        TPhasors e(b.c.run, b.Drawn("ABC2SEQ", {{"FREQ", f}, {"SAMPLEFREQ", fs}, {"METHOD", 0}}, ThreeIn(2)));
        e.Input = w;
        e.Steady = w.fund;
        e.Prepare();
        e.Init();
        e.Drive(dt, 0.03);
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         (testsupport::sourceDir() / "tests/tools/fortescue.py").string()};
        // The script takes a magnitude and an angle in degrees for each phase, in the order a, b,
        // c.
        for (const Cx& x : w.fund) {
            std::ostringstream a, m;
            a.precision(17);
            m.precision(17);
            m << std::abs(x);
            a << std::arg(x) * 180 / kPi;
            argv.push_back(m.str());
            argv.push_back(a.str());
        }
        std::string out;
        ASSERT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
        const auto rows = testsupport::numberRows(out);
        ASSERT_EQ(rows.size(), 3u);
        // The script prints positive, negative, zero; the model writes zero,
        // positive, negative.
        const int order[3] = {1, 2, 0};
        // Row 0, the positive sequence, is compared with outputs 1 and 4, row 1 with 2 and 5, and
        // row 2 with 0 and 3.
        for (int r = 0; r < 3; ++r) {
            const Cx want = std::polar(rows[size_t(r)][0], rows[size_t(r)][1] * kPi / 180);
            const Cx got{e.Out[order[r]], e.Out[order[r] + 3]};
            // The distance between complex numbers is compared, not the angles, which mean nothing
            // for a vanishing sequence and jump at 180 degrees.
            EXPECT_NEAR(std::abs(got - want), 0, 1e-9) << s << " " << r;
        }
        // In the balanced set the positive sequence equals phase a, and the other two vanish.
        if (s == 0) {
            EXPECT_NEAR(std::abs(Cx(e.Out[1], e.Out[4]) - w.fund[0]), 0, 1e-9);
            EXPECT_NEAR(std::hypot(e.Out[0], e.Out[3]) + std::hypot(e.Out[2], e.Out[5]), 0, 1e-9);
        }
    }
}

// The U-I models' items: k0 at 2 and 3, the factors and the method last.
std::vector<Item> MeterItems(double f, double fs, Cx k0, double kU, double kI, int method)
{
    return {{"FREQ", f}, {"K0R", k0.real()}, {"K0I", k0.imag()}, {"SAMPLEFREQ", fs},
            {"KU", kU},  {"KI", kI},         {"METHOD", double(method)}};
}

// Each meter's outputs are worked out again from the input phasors: positions 0 to 2 are the
// voltages and 3 to 5 the currents.
TEST(Phasors, MetersMatchComplexArithmetic)
{
    const double f = 50, fs = 1000, dt = 1.25e-4, kU = 2, kI = 3;
    const Cx k0{0.7, -0.2};
    std::mt19937_64 g(8787);
    Waves w;
    for (int i = 0; i < 6; ++i)
        w.fund.push_back(Rand(g, 1, 100));
    // These pointers reach into the vector's storage, so `fund` must not grow after this point.
    const Cx* V = w.fund.data();
    const Cx* I = w.fund.data() + 3;
    struct Model {
        const char* name;
        int outputs; // three-phase output nodes
    };
    for (const Model m : {Model{"UI2PQ", 2}, Model{"UI2PQ3", 1}, Model{"UI2RX", 2}, Model{"UI2RXE", 2},
                          Model{"UI2RXEN", 2}, Model{"UI2RXL", 2}})
        for (int method : {0, 1}) {
            const std::string name = m.name;
            TBench b(dt, 0.03);
            // Only UI2RXEN gets a complex k0; the other models get its real part with K0I at zero,
            // and the expected values below follow the same split.
            TPhasors e(b.c.run, b.Drawn(name, MeterItems(f, fs, name == "UI2RXEN" ? k0 : Cx(k0.real(), 0), kU, kI,
                                                         method),
                                        ThreeIn(m.outputs, 2)));
            EXPECT_EQ(e.InputCount, 6);
            e.Input = w;
            e.Steady = w.fund;
            e.Prepare();
            e.Init();
            e.Drive(dt, 0.03);
            std::vector<Cx> want;
            if (name == "UI2PQ")
                for (int i = 0; i < 3; ++i)
                    want.push_back(kU * kI * V[i] * std::conj(I[i]) / 2.0);
            if (name == "UI2PQ3") {
                // This model gives just the three-phase sum, P at output 0 and Q at 1, so it is
                // checked here and skips the per-phase comparison.
                Cx s;
                for (int i = 0; i < 3; ++i)
                    s += kU * kI * V[i] * std::conj(I[i]) / 2.0;
                EXPECT_NEAR(e.Out[0], s.real(), 1e-12 * std::abs(s)) << method;
                EXPECT_NEAR(e.Out[1], s.imag(), 1e-12 * std::abs(s)) << method;
                continue;
            }
            if (name == "UI2RX")
                for (int i = 0; i < 3; ++i)
                    want.push_back(kU / kI * V[i] / I[i]);
            if (name == "UI2RXE" || name == "UI2RXEN") {
                const Cx kk = name == "UI2RXEN" ? k0 : Cx(k0.real(), 0);
                // The sum is three times the zero-sequence current, so kk * sum / 3 adds k0 times
                // that current to each phase current.
                const Cx sum = I[0] + I[1] + I[2];
                for (int i = 0; i < 3; ++i)
                    want.push_back(kU / kI * V[i] / (I[i] + kk * sum / 3.0));
            }
            // The loops are a-b, b-c and c-a; the modulo leads the last one back to phase a.
            if (name == "UI2RXL")
                for (int i = 0; i < 3; ++i)
                    want.push_back(kU / kI * (V[i] - V[(i + 1) % 3]) / (I[i] - I[(i + 1) % 3]));
            // Stops a model that is in the list but has no formula above.
            ASSERT_EQ(want.size(), 3u) << name;
            for (int i = 0; i < 3; ++i) {
                const double scale = std::max(1.0, std::abs(want[size_t(i)]));
                EXPECT_NEAR(e.Out[i], want[size_t(i)].real(), 1e-9 * scale) << name << method << i;
                EXPECT_NEAR(e.Out[i + 3], want[size_t(i)].imag(), 1e-9 * scale) << name << method << i;
            }
        }
}

// Holding a value means here that the model does not write the output at all, so the test looks at
// which outputs were written, not at their values.
TEST(Phasors, ImpedanceKeepsItsValuesWhileTheCurrentIsZero)
{
    const double f = 50, fs = 1000, dt = 1.25e-4;
    Waves w;
    w.fund = {100.0, std::polar(100.0, -2.0), std::polar(100.0, 2.0), 10.0, std::polar(5.0, -2.5), 7.0};
    TBench b(dt, 0.08);
    TPhasors e(b.c.run, b.Drawn("UI2RX", MeterItems(f, fs, 0, 1, 1, 0), ThreeIn(2, 2)));
    // Phase b's current stops at 40 ms.
    e.Input = [&](int pos, double t) { return pos == 4 && t >= 0.04 ? 0.0 : w(pos, t); };
    e.Steady = w.fund;
    e.Prepare();
    e.Init();
    int quiet = 0;
    double next = e.NextEval;
    e.Drive(dt, 0.08, 1, [&](double t) {
        // Only evaluations more than a period after the current stops count; before that the
        // window still holds samples of the old current.
        if (e.NextEval != next && t > 0.04 + 0.02) {
            ++quiet;
            EXPECT_TRUE(e.Out.count(0) && e.Out.count(3)) << t;
            EXPECT_FALSE(e.Out.count(1) || e.Out.count(4)) << t;
        }
        next = e.NextEval;
        // Emptied after every step, so that an entry found at an evaluation was written by that
        // very evaluation.
        e.Out.clear();
    });
    EXPECT_GT(quiet, 10);
}

// Method 2 must show the instantaneous power through the first period and one-period means after
// it; the means are worked out from the sequence components.
TEST(Phasors, ThreePhasePowerShowsInstantsThenMeansWithMethodTwo)
{
    const double f = 50, fs = 1000, dt = 1.25e-4, kU = 2, kI = 0.5;
    std::mt19937_64 g(3);
    // Unbalanced sets without a zero sequence.
    Waves w;
    for (int k = 0; k < 2; ++k) {
        const Cx a = Rand(g, 20, 100), bb = Rand(g, 20, 100);
        w.fund.insert(w.fund.end(), {a, bb, -a - bb});
    }
    // The one-period means of the alpha-beta powers: P of both sequences
    // adds up, the negative sequence's Q counts against the positive one's.
    const Cx a = std::polar(1.0, 2 * kPi / 3);
    // Takes the three phasors from position `at`, 0 for the voltages and 3 for the currents; k = 1
    // gives the positive sequence and k = 2 the negative.
    auto seq = [&](int at, int k) {
        const Cx* x = &w.fund[size_t(at)];
        return (x[0] + (k == 1 ? a : a * a) * x[1] + (k == 1 ? a * a : a) * x[2]) / 3.0;
    };
    const Cx s1 = seq(0, 1) * std::conj(seq(3, 1)), s2 = seq(0, 2) * std::conj(seq(3, 2));
    // Peak phasors give the factor 3/2: three phases, each with half the product of the peaks.
    const Cx s = 1.5 * kU * kI * Cx(s1.real() + s2.real(), s1.imag() - s2.imag());
    Cx plain;
    // The plain sum over the phases must agree in P, which checks the expected value itself. Q is
    // not compared, because the negative sequence enters it with the opposite sign there.
    for (int i = 0; i < 3; ++i)
        plain += kU * kI * w.fund[size_t(i)] * std::conj(w.fund[size_t(i) + 3]) / 2.0;
    EXPECT_NEAR(s.real(), plain.real(), 1e-9 * std::abs(s));
    TBench b(dt, 0.06);
    TPhasors e(b.c.run, b.Drawn("UI2PQ3", MeterItems(f, fs, 0, kU, kI, 2), ThreeIn(1, 2)));
    e.Input = w;
    e.Steady = w.fund;
    e.Prepare();
    e.Init();
    int first = 0, later = 0;
    double spread = 0;
    DriveEvals(e, dt, 0.06, [&](double te) {
        if (te <= 0.02 + 1e-12) {
            // The instantaneous three-phase power.
            double p = 0;
            for (int i = 0; i < 3; ++i)
                p += kU * kI * w(i, te) * w(i + 3, te);
            EXPECT_NEAR(e.Out[0], p, 1e-9 * std::fabs(p) + 1e-9) << te;
            // Records how far the instantaneous power strays from the mean. Without a clear
            // difference, showing means from the start would pass as well.
            spread = std::max(spread, std::fabs(p - s.real()));
            ++first;
        } else {
            EXPECT_NEAR(e.Out[0], s.real(), 1e-9 * std::abs(s)) << te;
            EXPECT_NEAR(e.Out[1], s.imag(), 1e-9 * std::abs(s)) << te;
            ++later;
        }
    });
    // The evaluations at 0, 1, ... 20 ms, the one at exactly one period included.
    EXPECT_EQ(first, 21);
    EXPECT_GT(later, 30);
    EXPECT_GT(spread, 1.0);
}

// The model gives the fundamental and one chosen harmonic. The neighbouring harmonic h + 1 is
// added to the waves to show that it does not leak into either.
TEST(Phasors, FundamentalAndHarmonicMatchASixteenPointDft)
{
    // A sixteenth of a period is 1.25 ms, which is both the sampling interval and eight steps of
    // dt.
    const double f = 50, fs = 800, dt = 1.0 / 6400, T = 1 / f, gain = 1.5;
    for (int h : {2, 3, 5}) {
        std::mt19937_64 g(100 + h);
        Waves w;
        for (int i = 0; i < 3; ++i) {
            w.fund.push_back(Rand(g, 50, 150));
            w.harm.push_back({{h, Rand(g, 5, 30)}, {h + 1, Rand(g, 1, 10)}});
        }
        TBench b(dt, 0.06);
        TPhasors e(b.c.run, b.Drawn("ABC2PHRH", {{"FREQ", f}, {"H", double(h)}, {"GAIN", gain}, {"SAMPLEFREQ", fs}},
                                    ThreeIn(4)));
        e.Input = w;
        e.Prepare();
        EXPECT_EQ(e.Decimation, 1);
        std::ostringstream in;
        in.precision(17);
        std::vector<double> ours;
        DriveEvals(e, dt, 0.06, [&](double te) {
            if (te < T - 1e-9)
                return;
            for (int i = 0; i < 3; ++i) {
                const double t0 = te - 15 * T / 16;
                in << f << ' ' << h << ' ' << gain << ' ' << t0;
                for (int m = 0; m < 16; ++m)
                    in << ' ' << w(i, t0 + m * T / 16);
                in << '\n';
                // For each phase, the fundamental's real and imaginary parts and then the
                // harmonic's, matching the four numbers in numpy's row.
                for (int j : {i, i + 3, i + 6, i + 9})
                    ours.push_back(e.Out[j]);
            }
        });
        // The harmonic turns h times as fast, so referring it to t = 0 takes h times the
        // fundamental's angle at t0.
        const auto theirs = Numpy(R"(
import sys, numpy as np
for row in np.loadtxt(sys.argv[1], ndmin=2):
    f, h, g, t0, u = row[0], int(row[1]), row[2], row[3], row[4:]
    F = np.fft.fft(u)
    x1 = g * 2 / 16 * np.exp(-2j * np.pi * f * t0) * F[1]
    xh = g * 2 / 16 * np.exp(-2j * np.pi * h * f * t0) * F[h]
    print('%.17g %.17g %.17g %.17g' % (x1.real, x1.imag, xh.real, xh.imag))
)",
                                  in.str());
        ASSERT_EQ(theirs.size() * 4, ours.size()) << h;
        for (std::size_t k = 0; k < theirs.size(); ++k)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(ours[4 * k + size_t(j)], theirs[k][size_t(j)], 1e-9) << h << " " << k << " " << j;
    }
}

TEST(Phasors, HarmonicSeriesMatchesIntegralsOverOnePeriod)
{
    const double f = 50, dt = 5e-5, T = 1 / f;
    const int H = 5;
    Waves w;
    w.offset = 3;
    // A purely real negative fundamental, then harmonics at other angles.
    w.fund = {-4.0};
    w.harm = {{{2, std::polar(2.0, 0.7)}, {3, std::polar(1.5, -2.2)}, {5, std::polar(0.5, 3.0)}}};
    TBench b(dt, 0.05);
    // The terminals fix the output numbers: magnitudes at 0 to 4, angles at 5 to 9, and the mean
    // at 10.
    TPhasors e(b.c.run, b.Drawn("HARMONICS", {{"H", H}, {"FREQ", f}, {"GAIN", 2}},
                                {{"X", 1, true}, {"MAG", H, false}, {"ANG", H, false}, {"MEAN", 1, false}}));
    e.Input = w;
    e.Prepare();
    // The window is one period of 20 ms in steps of 50 µs.
    EXPECT_EQ(e.N, 400);
    std::ostringstream in;
    in.precision(17);
    std::vector<std::vector<double>> ours;
    e.Drive(dt, 0.05, 1, [&](double t) {
        // Works on the whole step number, since t carries rounding. Every 97th step from 24 ms on
        // gives six rows, 485, 582, ... 970, at different places within the 400-step period.
        const long k = std::lround(t / dt);
        if (t < 1.2 * T || k % 97 != 0)
            return;
        in << f << ' ' << t << ' ' << dt;
        // Oldest first, with 401 samples because 400 intervals need both ends.
        for (int m = 400; m >= 0; --m)
            in << ' ' << w(0, (k - m) * dt);
        in << '\n';
        std::vector<double> row;
        for (int j = 0; j <= 2 * H; ++j)
            row.push_back(e.Out[j]);
        ours.push_back(row);
    });
    // The input as the model sees it, linear between samples, integrated
    // over the last period on a fine grid.
    const auto theirs = Numpy(R"(
import sys, numpy as np
H = 5
for row in np.loadtxt(sys.argv[1], ndmin=2):
    f, t, dt, x = row[0], row[1], row[2], row[3:]
    T = 1 / f
    grid = t - dt * np.arange(len(x) - 1, -1, -1)
    s = np.linspace(t - T, t, 400 * 1000 + 1)
    y = np.interp(s, grid, x)
    out = []
    ph = []
    for h in range(1, H + 1):
        c = 2 / T * np.trapz(y * np.exp(-2j * np.pi * h * f * s), s)
        out.append(2 * abs(c))
        ph.append(0.0 if abs(c.imag) < 1e-10 else np.angle(c))
    mean = np.trapz(y, s) / T
    print(' '.join('%.17g' % v for v in out + ph + [mean]))
)",
                              in.str());
    ASSERT_EQ(theirs.size(), ours.size());
    ASSERT_GT(ours.size(), 5u);
    for (std::size_t k = 0; k < ours.size(); ++k) {
        for (int j = 0; j <= 2 * H; ++j)
            EXPECT_NEAR(ours[k][size_t(j)], theirs[k][size_t(j)], 1e-6) << k << " " << j;
        // Gain 2 on the magnitudes; the mean without it.
        EXPECT_NEAR(ours[k][0], 8, 1e-2);
        EXPECT_EQ(ours[k][H], 0.0) << "a negative real phasor shows angle 0";
        // Output 6 is the angle of the second harmonic, given as 0.7 rad.
        EXPECT_NEAR(ours[k][H + 1], 0.7, 1e-3);
        EXPECT_NEAR(ours[k][2 * H], 3, 1e-9);
    }
}

// The bad values are an absent SAMPLEFREQ, a negative one, a zero FREQ and a negative FREQ.
TEST(Phasors, SetUpRefusesAFrequencyOrSampleRateThatIsNotPositive)
{
    struct Case {
        const char* kind;
        std::vector<Item> items;
        const char* item;
    };
    const std::vector<Case> cases = {
        {"ABC2PHR", {{"FREQ", 50}, {"METHOD", 0}}, "SAMPLEFREQ"},
        {"ABC2PHRH", {{"FREQ", 50}, {"H", 2}, {"GAIN", 1}, {"SAMPLEFREQ", -5}}, "SAMPLEFREQ"},
        {"UI2PQ", {{"FREQ", 0}, {"SAMPLEFREQ", 1000}, {"KU", 1}, {"KI", 1}, {"METHOD", 0}}, "FREQ"},
        {"HARMONICS", {{"H", 3}, {"FREQ", -50}, {"GAIN", 1}}, "FREQ"},
    };
    for (const Case& c : cases) {
        TBench b(1e-4, 0.01);
        TPhasors e(b.c.run, b.Drawn(c.kind, c.items, ThreeIn(2)));
        // Prepare() itself must throw; returning normally is recorded as a failure, and the
        // remaining cases still run.
        try {
            e.Prepare();
            ADD_FAILURE() << c.kind;
        } catch (const ESolverError& err) {
            const std::string what = err.what();
            // The message has to name both the element and the item, so that a user can find the
            // wrong entry.
            EXPECT_NE(what.find(e.Id), std::string::npos) << what;
            EXPECT_NE(what.find(c.item), std::string::npos) << what;
        }
    }
}

} // namespace phasors_test
