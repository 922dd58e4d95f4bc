// JMarti and Semlyen fits of transposed and untransposed overhead lines and a
// cable system: real stable poles, modal curves rebuilt from the result
// within the reported errors, delays of a nearly lossless cable against
// numpy's eigenvalues of Z·Y, the pole-count rules, refusals and a
// cancelled fit.
#include "linecable/fitting/FitModal.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>

namespace fit_modal_test {

using namespace rz;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum class Model { JMarti, Semlyen };

// Reads a section case and sets what the fits depend on, so the tests start alike whatever the
// file says. The length is passed on in the section's own unit, km for lines and m for cables.
TSectionData LoadCase(const std::string& name, Model model, double length) {
    const auto path = testsupport::sourceDir() / "tests/linecable/params/cases" / name;
    TSectionData s = ReadSectionText(testsupport::readFile(path));
    // The section carries its model as a number, 2 for JMarti and 4 for Semlyen; it has to agree
    // with the fit function that RunFit picks.
    s.ModelType = model == Model::JMarti ? 2 : 4;
    s.Length = length;
    s.FreqMatrix = 5000.0;
    // A decade above the first fitting frequency: the sweep starts at F.
    s.FreqSS = 10.0 * s.F;
    // Default fitting ignores the goals and counts in FittingData, so a test that sets those turns
    // this off first.
    s.DefFitting = true;
    return s;
}

// Gives both fits one signature. JMarti also takes imported matrices; they are empty here because
// the section computes its own, and the import test calls FitJMarti directly.
bool RunFit(Model model, TSectionData& s, bool show, FitServices& services, TModalModel& out, std::string& failure) {
    return model == Model::JMarti ? FitJMarti(s, TMatrixData{}, show, services, out, failure)
                                  : FitSemlyen(s, show, services, out, failure);
}

// Takes the section by value, so the caller can change and fit it again. A failed fit is recorded
// but does not end the test: the caller then gets whatever out holds, so check the mode count
// before indexing into it.
TModalModel MustFit(Model model, TSectionData s, bool show = false) {
    RecordingFitServices services;
    TModalModel out;
    std::string failure;
    EXPECT_TRUE(RunFit(model, s, show, services, out, failure)) << failure;
    return out;
}

// rms over the fitting frequencies of Σ r/(s − p) + d against a data row.
double RebuiltRms(const Vector& poles, const Vector& residues, double d, const TModalModel& m, const Matrix& data,
                  int32_t row) {
    double sum = 0.0;
    for (int32_t i = 0; i < m.Frequencies.Count; ++i) {
        const TComplex s{0.0, kTwoPi * m.Frequencies.Get(i)};
        TComplex v{d, 0.0};
        // Poles and residues belong together by index. One pole at −2 with residue 4 and d = 1
        // gives at s = j2 the value 4/(2 + j2) + 1 = 2 − j.
        for (int32_t p = 0; p < poles.Count; ++p)
            v = v + residues.GetC(p) / (s - poles.GetC(p));
        const double e = TComplex::Abs(v - data.GetC(row, i));
        sum += e * e;
    }
    // The mean is unweighted, so the result is in the units of the data row and comparable with
    // the rms values the model reports.
    return std::sqrt(sum / m.Frequencies.Count);
}

// The imaginary part must be exactly zero, not just small, and a pole at zero fails too, since it
// would not decay. An empty vector passes without any check.
void ExpectRealNegative(const Vector& poles) {
    for (int32_t i = 0; i < poles.Count; ++i) {
        EXPECT_EQ(poles.GetIm(i), 0.0) << "pole " << i;
        EXPECT_LT(poles.Get(i), 0.0) << "pole " << i;
    }
}

bool HaveNumpy() {
    // A static local, so Python is started once for the whole test run; a missing interpreter and
    // a missing numpy both count as not available.
    static const bool have = testsupport::runCommand({"/usr/bin/python3", "-c", "import numpy"}) == 0;
    return have;
}

// numpy.linalg.eig of Z·Y for every pair, in one run of the reference.
std::vector<std::vector<TComplex>> Eig(const std::vector<std::pair<const TMatrix*, const TMatrix*>>& pairs) {
    std::ostringstream in;
    // Seventeen significant digits bring every double back unchanged when the script reads it.
    in.precision(17);
    for (const auto& [z, y] : pairs) {
        const int n = z->Rows;
        in << "zy " << n << "\nZ";
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
                in << ' ' << z->GetValue(i, k) << ' ' << z->GetImag(i, k);
        in << "\nY";
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
                in << ' ' << y->GetValue(i, k) << ' ' << y->GetImag(i, k);
        in << '\n';
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "zy.txt", in.str());
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                       (testsupport::sourceDir() / "tests/tools/vf_ref.py").string(), "eig",
                                       (dir / "zy.txt").string()},
                                      &out, false),
              0);
    std::vector<std::vector<TComplex>> all;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Drops the three leading characters of each line before reading numbers; the min keeps
        // substr from throwing on a shorter line.
        std::istringstream words(line.substr(std::min<size_t>(3, line.size())));
        std::vector<TComplex> values;
        double re, im;
        while (words >> re >> im)
            values.push_back({re, im});
        // One entry per output line, in the order the pairs were written. Callers compare the
        // sizes before they index.
        all.push_back(std::move(values));
    }
    return all;
}

// The parameter calculation's matrices of a section, as the fits see them.
struct Computed {
    // The matrices in z and y are indexed like f: entry i belongs to frequency i. The delay test
    // relies on this when it looks up a mode's DelayIndex.
    Vector f;
    TMatrixList z, y;
    bool balanced = false;
};

// Runs the parameter calculation alone on a copy of the section. The matrix and steady-state
// frequencies, the length and the count it also returns are dropped.
std::unique_ptr<Computed> Compute(TSectionData s) {
    auto c = std::make_unique<Computed>();
    TLCCMessages messages;
    TLCCParams params(messages);
    double fmtx, fss, len;
    int32_t ng;
    params.GetLCCParams(s, c->f, fmtx, fss, len, c->z, c->y, ng, c->balanced, 1);
    return c;
}

struct Section {
    const char* name;
    const char* file;
    double length; // km for lines, m for cables
};

// One section of each kind, so both the fixed and the computed transformation are met. The cable's
// 5000 is in metres, that is 5 km.
const Section kSections[] = {
    {"untransposed line", "three_phase.case", 100.0},
    {"transposed line", "transposed_ground.case", 100.0},
    {"cable system", "cable/cable_cs_flat.case", 5000.0},
};

} // namespace

TEST(FitModal, LinesAndCableFitWithRealStablePolesWithinTheirErrors) {
    for (const Model model : {Model::JMarti, Model::Semlyen})
        for (const Section& sec : kSections) {
            SCOPED_TRACE(testing::Message() << (model == Model::JMarti ? "JMarti " : "Semlyen ") << sec.name);
            TSectionData s = LoadCase(sec.file, model, sec.length);
            const TModalModel m = MustFit(model, s);
            // The loops below index three modes and every frequency, so these checks end the test
            // instead of letting it read past a short result.
            ASSERT_EQ(m.NumPhases, 3);
            ASSERT_EQ(m.Modes.size(), 3u);
            const int32_t nf = m.Frequencies.Count;
            ASSERT_EQ(nf, 61);
            const double f0 = m.Frequencies.Get(0), fLast = m.Frequencies.Get(nf - 1);
            // The expected values of the two models differ only for a transposed section with
            // LineCablePipe 3: true for JMarti, false for Semlyen.
            EXPECT_EQ(m.U, model == Model::JMarti ? s.Transposed == 0 || s.LineCablePipe == 3 : s.Transposed == 0);
            for (int32_t k = 0; k < 3; ++k) {
                SCOPED_TRACE(testing::Message() << "mode " << k + 1);
                const TModeFit& mode = m.Modes[k];
                ExpectRealNegative(mode.CharPoles);
                ExpectRealNegative(mode.HPoles);
                EXPECT_GT(mode.Tau, 0.0);
                // The rational functions of the result give back what was
                // fitted, within the reported errors.
                const double charRms = RebuiltRms(mode.CharPoles, mode.CharResidues, mode.CharConstant, m,
                                                  m.CharData, k);
                // The propagation function is fitted without a constant term, so d is 0.
                const double hRms = RebuiltRms(mode.HPoles, mode.HResidues, 0.0, m, m.HData, k);
                // The bounds are one-sided: a rebuilt error below the reported one passes. The
                // relative slack covers rounding, and the tiny absolute term keeps the limit above
                // zero when the reported error is zero.
                EXPECT_LE(charRms, mode.CharRms * (1 + 1e-5) + 1e-300);
                EXPECT_LE(hRms, mode.HRms * (1 + 1e-9) + 1e-300);
                // A goal missed only where the count ran out.
                const double charGoal = model == Model::JMarti ? 0.1 : 1e-4;
                const double hGoal = model == Model::JMarti ? 0.01 : 1e-4;
                const int32_t maxCount = model == Model::JMarti ? 30 : 20;
                // The stricter of the default goal and the goal recorded in the mode counts. For
                // JMarti with a recorded goal of 0.1, an error of 0.05 passes at any count, while
                // 0.2 is accepted only with 30 poles or more.
                if (mode.CharRmsFitted > std::min(charGoal, mode.CharGoal)) {
                    EXPECT_GE(mode.CharPoleCount(), maxCount);
                }
                // The same rule for H, but applied only where the poles reach up to the usual top,
                // 10000/τ for JMarti or a hundred times the band for Semlyen. A fit made again
                // with another top is not held to it. The comparison is exact, so the expression
                // must stay the one the fit uses.
                if (mode.HRmsFitted > std::min(hGoal, mode.HGoal) && mode.HPoleTop == (model == Model::JMarti ? 10000.0 / mode.Tau : 100.0 * fLast)) {
                    EXPECT_GE(mode.HPolesCount(), maxCount);
                }
                if (model == Model::Semlyen) {
                    // Fixed poles: exactly −2π times the log-spaced grid (to
                    // a hundred times the band, or the band itself where the
                    // gate made the fit again).
                    Vector grid;
                    LogSpace(mode.HPoles.Count, grid, f0, mode.HPoleTop);
                    EXPECT_TRUE(mode.HPoleTop == 100.0 * fLast || mode.HPoleTop == fLast);
                    for (int32_t i = 0; i < grid.Count; ++i)
                        EXPECT_EQ(mode.HPoles.Get(i), -kTwoPi * grid.Get(i));
                    // The characteristic curve's grid ends at the last fitting frequency whatever
                    // top the propagation function got.
                    LogSpace(mode.CharPoles.Count, grid, f0, fLast);
                    for (int32_t i = 0; i < grid.Count; ++i)
                        EXPECT_EQ(mode.CharPoles.Get(i), -kTwoPi * grid.Get(i));
                    // The count lists hold the pole counts in the order they were tried, so their
                    // first entry shows where the search began: 4 for Semlyen, 6 for JMarti.
                    EXPECT_EQ(mode.HCounts.front(), 4);
                    EXPECT_EQ(mode.CharCounts.front(), 4);
                } else {
                    EXPECT_EQ(mode.HCounts.front(), 6);
                    EXPECT_EQ(mode.CharCounts.front(), 6);
                }
            }
            if (model == Model::JMarti && s.Transposed != 0) {
                // Balanced (JMarti; Semlyen always decomposes): the modal curves follow from the fixed
                // transformation alone, Zc = √(z/y) and H0 = e^(−γℓ + sτ).
                const auto c = Compute(s);
                const Vector& f = c->f;
                const TMatrixList &zl = c->z, &yl = c->y;
                ASSERT_TRUE(c->balanced);
                // Every sixth of the 61 frequencies, which takes in both the first and the last.
                for (int32_t i = 0; i < nf; i += 6) {
                    TMatrix zm, ym, nt = m.N;
                    nt.Transpose(false);
                    zm.Multiply(nt, zl.GetItem(i));
                    // The left factor is copied because the product is written into zm itself.
                    // After this step zm is NᵀZN, whose diagonal holds the modal impedances; ym is
                    // built the same way.
                    zm.Multiply(TMatrix(zm), m.N);
                    ym.Multiply(nt, yl.GetItem(i));
                    ym.Multiply(TMatrix(ym), m.N);
                    for (int32_t k = 0; k < 3; ++k) {
                        const TComplex z = zm.GetComplex(k, k), y = ym.GetComplex(k, k);
                        const TComplex zc = CSqrt(z / y), gamma = CSqrt(z * y);
                        const TComplex expect = model == Model::JMarti ? zc : 1.0 / zc;
                        // Relative to the expected value, because the characteristic curve has
                        // units and size; the check of H0 further down can be absolute, as H0 is
                        // of order one.
                        EXPECT_LT(TComplex::Abs(m.CharData.GetC(k, i) - expect), 1e-9 * TComplex::Abs(expect));
                        const TComplex sk{0.0, kTwoPi * f.Get(i)};
                        // The product sτ takes the travel time out of the curve. Without loss and
                        // with τ = ℓ/v the exponent is −jωℓ/v + jωτ = 0, so H0 is 1 at that
                        // frequency. The length is in km, as is the γ from matrices per km.
                        const TComplex h0 = CExp(-gamma * m.LengthKm + sk * m.Modes[k].Tau);
                        EXPECT_LT(TComplex::Abs(m.HData.GetC(k, i) - h0), 1e-9);
                    }
                }
            }
        }
}

// Conductors and earth of almost no loss: every mode travels unattenuated,
// its delay is ℓ/v with v = ω/Im √λ from the eigenvalues of Z·Y.
TEST(FitModal, NearlyLosslessDelaysAreLengthOverVelocity) {
    if (!HaveNumpy())
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    TSectionData s = LoadCase("cable/cable_cs_earth.case", Model::JMarti, 2000.0);
    // Earth and conductor resistivities are set close to zero but not to zero, so the losses
    // nearly vanish while the calculation still runs with finite conductivities.
    s.Rho = 1e-6;
    for (TSectionCable& c : s.Cables)
        for (TSectionConductor& cond : c.Conductors)
            cond.rho = 1e-13;
    s.IDEC = 3;
    // The delays do not depend on the fits: one pole count will do.
    s.DefFitting = false;
    // Entries 5 and 12 are the error goals and 6 and 13 the largest pole counts, for the
    // characteristic curve and for H. A goal of 1e30 is met by the first fit, so no further counts
    // are tried.
    s.FittingData[5] = s.FittingData[12] = 1e30;
    s.FittingData[6] = s.FittingData[13] = 6;
    const TModalModel jmarti = MustFit(Model::JMarti, s);
    // RunFit chooses the function, but the section's own model number has to follow it.
    s.ModelType = 4;
    // Semlyen's fixed poles leave this all but lossless sheath mode a
    // propagation function that amplifies far above the band, which the
    // gate refuses by name; its delays are checked where it is made.
    TModalModel semlyen;
    RecordingFitServices services;
    std::string failure;
    std::vector<const TModalModel*> made{&jmarti};
    // Semlyen joins the comparison only when its fit succeeds. A refusal is accepted as long as it
    // gives the expected reason; any other failure fails the test.
    if (RunFit(Model::Semlyen, s, false, services, semlyen, failure))
        made.push_back(&semlyen);
    else
        EXPECT_NE(failure.find("amplifies a travelling wave"), std::string::npos) << failure;
    // Computed once and used for both models, whose DelayIndex points into the same frequency
    // list.
    const auto c = Compute(s);
    std::vector<std::pair<const TMatrix*, const TMatrix*>> pairs;
    for (const TModalModel* m : made) {
        ASSERT_EQ(m->Modes.size(), 2u);
        // Pairs are written model by model and mode by mode; the loop after the reference run must
        // walk in the same order, because it takes the next eigenvalue set by position.
        for (const TModeFit& mode : m->Modes)
            pairs.emplace_back(&c->z.GetItem(mode.DelayIndex), &c->y.GetItem(mode.DelayIndex));
    }
    const auto eig = Eig(pairs);
    ASSERT_EQ(eig.size(), pairs.size());
    size_t next = 0;
    for (const TModalModel* m : made) {
        SCOPED_TRACE(m == &jmarti ? "JMarti" : "Semlyen");
        for (const TModeFit& mode : m->Modes) {
            const double omega = kTwoPi * c->f.Get(mode.DelayIndex);
            double best = 1e300;
            for (const TComplex& lambda : eig[next++]) {
                // The eigenvalues of Z·Y are γ² per km², so the velocity is in km/s. At 200000
                // km/s the 2 km of this cable take 10 µs, and the delay may then be off by 1 ns.
                const double v = omega / CSqrt(lambda).Im;
                // numpy returns the eigenvalues in no agreed order, so the mode is held against
                // the nearest one.
                best = std::min(best, std::fabs(mode.Tau - m->LengthKm / v));
            }
            // What little loss there is leaves JMarti a minimum-phase share.
            EXPECT_LT(best, 1e-4 * mode.Tau) << "delay " << mode.Tau;
        }
        // Two insulations, two velocities.
        EXPECT_GT(std::fabs(m->Modes[0].Tau - m->Modes[1].Tau), 0.05 * m->Modes[0].Tau);
    }
}

// Every final fit of a mode done again by tests/tools/vf_ref.py from the same
// starting poles with the same calls: same poles, same error. The JMarti H
// relocations are the exception: a relocated pair becomes two real poles
// 0.02 apart, whose basis functions all but coincide (condition 1e11 to
// 1e13), so there the two solvers part and only the size of the error
// compares.
TEST(FitModal, ModeFitsMatchNumpyReference) {
    if (!HaveNumpy())
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    // What is kept of one fit until the reference answers. The pole pointer leads into the model
    // of the current loop pass, so the problems must not outlive it.
    struct Problem {
        const Vector* poles;
        double rms;
        bool exact;
    };
    for (const Model model : {Model::JMarti, Model::Semlyen}) {
        SCOPED_TRACE(model == Model::JMarti ? "JMarti" : "Semlyen");
        const TModalModel m = MustFit(model, LoadCase("three_phase.case", model, 100.0));
        const int32_t nf = m.Frequencies.Count;
        const double f0 = m.Frequencies.Get(0);
        std::ostringstream in;
        in.precision(17);
        std::vector<Problem> problems;
        // Appends one fit to the script's input and remembers the result to compare. The flag
        // characteristic selects which poles, error and retry mark of the mode are used; text and
        // problems grow together, so answer n belongs to problem n.
        auto add = [&](const char* options, int iterations, const char* then, const Matrix& data, int32_t row,
                       const Matrix& weight, int32_t count, double fTop, const TModeFit& mode, bool characteristic) {
            in << "options " << options << "\niterations " << iterations << "\n";
            if (then)
                in << "then " << then << "\n";
            in << "s";
            // The samples lie on the imaginary axis, each written as a real part of 0 and ω = 2πf.
            for (int32_t i = 0; i < nf; ++i)
                in << " 0 " << kTwoPi * m.Frequencies.Get(i);
            in << "\nf";
            for (int32_t i = 0; i < nf; ++i)
                in << ' ' << data.Get(row, i) << ' ' << data.GetIm(row, i);
            in << "\nw";
            for (int32_t i = 0; i < nf; ++i)
                in << ' ' << weight.Get(0, i);
            in << "\npoles";
            Vector grid;
            // Rebuilds the starting poles: real, at −2π times frequencies spaced logarithmically
            // from the first fitting frequency to fTop. The count and top must be those of the
            // final fit, since earlier rounds of the search began from other poles.
            LogSpace(count, grid, f0, fTop);
            for (int32_t i = 0; i < count; ++i)
                in << ' ' << -kTwoPi * grid.Get(i) << " 0";
            in << '\n';
            // Fits the gate had made again (their residues cancelled, or
            // their gain rose above a line's) are ill-conditioned: their
            // errors only compare.
            const bool exact = (characteristic || model == Model::Semlyen) &&
                               !(characteristic ? mode.CharRetried : mode.HRetried);
            problems.push_back(characteristic ? Problem{&mode.CharPoles, mode.CharRmsFitted, exact}
                                              : Problem{&mode.HPoles, mode.HRmsFitted, exact});
        };
        for (int32_t k = 0; k < m.NumPhases; ++k) {
            const TModeFit& mode = m.Modes[k];
            Matrix ones, charWeight;
            ones.SetSize(1, nf, false);
            // The propagation function is fitted with the same weight at every frequency.
            ones.Fill(1.0);
            charWeight.SetSize(1, nf, false);
            // Weighting by 1/|Zc| makes the error relative: at 400 ohm the weight is 0.0025, so a
            // miss of 4 ohm counts as 0.01.
            for (int32_t i = 0; i < nf; ++i)
                charWeight.Put(0, i, 1.0 / TComplex::Abs(m.CharData.GetC(k, i)));
            if (model == Model::JMarti) {
                // The JMarti fits relocate their poles over four iterations and then finish with a
                // second set of options. These strings must stay in step with the calls in the
                // fit, or the reference solves another problem.
                add("1 0 1 1 1 1", 4, "1 1 0 1 1 0", m.CharData, k, charWeight, mode.CharPoleCount(),
                    mode.CharPoleTop, mode, true);
                add("0 0 1 1 1 1", 4, "0 1 0 1 1 0", m.HData, k, ones, mode.HPolesCount(), mode.HPoleTop, mode,
                    false);
            } else {
                // The weight function takes the curve as a matrix of its own, so the mode's row is
                // copied out first.
                Matrix row;
                row.SetSize(1, nf, true);
                for (int32_t i = 0; i < nf; ++i)
                    row.PutC(0, i, m.CharData.GetC(k, i));
                // Semlyen's poles are fixed, so one iteration without a second stage is enough and
                // the starting poles should come back as they are.
                add("1 1 0 1 1 0", 1, nullptr, m.CharData, k, SemlyenYcWeights(row), mode.CharPoleCount(),
                    mode.CharPoleTop, mode, true);
                add("0 1 0 0 1 0", 1, nullptr, m.HData, k, ones, mode.HPolesCount(), mode.HPoleTop, mode, false);
            }
        }
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "fits.txt", in.str());
        std::string out;
        ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                           (testsupport::sourceDir() / "tests/tools/vf_ref.py").string(), "fit",
                                           (dir / "fits.txt").string()},
                                          &out, false),
                  0)
            << out;
        std::istringstream lines(out);
        std::string line;
        size_t index = 0;
        std::vector<TComplex> refPoles;
        // The script answers with a poles line followed by an rms line for each fit. The rms line
        // closes the fit and is compared using the poles read last; lines with other keys are
        // skipped.
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "poles") {
                refPoles.clear();
                double re, im;
                while (words >> re >> im)
                    refPoles.push_back({re, im});
            } else if (key == "rms") {
                // More answers than problems must stop the test before the index runs past the
                // list.
                ASSERT_LT(index, problems.size());
                SCOPED_TRACE(testing::Message() << "fit " << index);
                const Problem& p = problems[index++];
                double rms;
                words >> rms;
                ASSERT_EQ(refPoles.size(), static_cast<size_t>(p.poles->Count));
                if (!p.exact) {
                    // No worse than the reference's (a fit made again to a
                    // tighter goal may be better).
                    EXPECT_LT(p.rms, 2.0 * rms);
                    // Even where only the size of the error counts, the reference poles must be
                    // real and stable like ours.
                    for (const TComplex& a : refPoles)
                        EXPECT_TRUE(a.Im == 0.0 && a.Re < 0.0);
                    continue;
                }
                // The relative part governs ordinary errors; the absolute 1e-14 matters only when
                // the error itself is close to rounding.
                EXPECT_NEAR(p.rms, rms, 1e-6 * rms + 1e-14);
                // Poles are compared by position, which works because both sides start from the
                // same ordered grid. Only the real parts are needed, as the earlier test demands
                // that ours have no imaginary part.
                for (int32_t i = 0; i < p.poles->Count; ++i)
                    EXPECT_NEAR(p.poles->Get(i), refPoles[i].Re, 1e-6 * std::fabs(refPoles[i].Re));
            }
        }
        // Output that broke off early would leave problems unchecked, and this catches it.
        EXPECT_EQ(index, problems.size());
    }
}

TEST(FitModal, JMartiPoleCountsStopAtNorMax) {
    struct Case {
        int norMax;
        std::vector<int32_t> counts;
    };
    // The expected lists fit a search that starts at the smaller of 6 and NorMax and adds 2 while
    // the last count is below NorMax. With 7 it tries 6, which is still below 7, then 8, and so
    // ends one above the limit; with 4 or 1 there is a single round.
    for (const Case& c : {Case{4, {4}}, Case{7, {6, 8}}, Case{1, {1}}}) {
        SCOPED_TRACE(testing::Message() << "NorMax " << c.norMax);
        TSectionData s = LoadCase("transposed_ground.case", Model::JMarti, 100.0);
        s.DefFitting = false;
        s.IDEC = 3;
        // Goals no fit can meet: only the counts stop the loops.
        s.FittingData[5] = 1e-300;
        s.FittingData[6] = c.norMax;
        s.FittingData[12] = 1e-300;
        s.FittingData[13] = c.norMax;
        const TModalModel m = MustFit(Model::JMarti, s);
        for (const TModeFit& mode : m.Modes) {
            EXPECT_EQ(mode.CharCounts, c.counts);
            EXPECT_EQ(mode.HCounts, c.counts);
            // The poles kept are those of the last round, even though no round met its goal.
            EXPECT_EQ(mode.CharPoleCount(), c.counts.back());
        }
    }
}

TEST(FitModal, SemlyenYcWeightsStopAtOneHundredMillion) {
    Matrix yc;
    // The last argument makes the matrix complex, which PutC needs.
    yc.SetSize(1, 4, true);
    yc.PutC(0, 0, {1e-3, 0.0});
    yc.PutC(0, 1, {0.0, 1e-8});
    yc.PutC(0, 2, {3e-9, -4e-9}); // modulus 5e-9
    yc.PutC(0, 3, {0.0, 0.0});
    // The weight is 1/|Y| cut off at 1e8. The first entry gives 1/1e-3 = 1e3 and the second
    // reaches the limit exactly. The third would be 1/5e-9 = 2e8 and is cut, and the zero entry
    // gets the limit rather than an infinite weight.
    const Matrix w = SemlyenYcWeights(yc);
    EXPECT_DOUBLE_EQ(w.Get(0, 0), 1e3);
    EXPECT_DOUBLE_EQ(w.Get(0, 1), 1e8);
    EXPECT_DOUBLE_EQ(w.Get(0, 2), 1e8);
    EXPECT_DOUBLE_EQ(w.Get(0, 3), 1e8);
}

TEST(FitModal, RefusalsLeaveTheModelAlone) {
    TSectionData noConductors;
    noConductors.ModelType = 2;
    noConductors.DefFitting = true;
    noConductors.FreqMatrix = noConductors.FreqSS = 50.0;
    TSectionData imported = LoadCase("transposed_ground.case", Model::Semlyen, 100.0);
    // LineCablePipe 4 marks a section whose matrices are imported rather than computed.
    imported.LineCablePipe = 4;
    TSectionData badCount = LoadCase("transposed_ground.case", Model::JMarti, 100.0);
    badCount.DefFitting = false;
    // Only the count for Zc is out of range; the one for H is set to a valid 6 so that the message
    // can only come from the first.
    badCount.FittingData[6] = 0;
    badCount.FittingData[13] = 6;
    struct Case {
        const char* name;
        Model model;
        TSectionData section;
        std::string message;
    };
    const Case cases[] = {
        {"JMarti, no conductors", Model::JMarti, noConductors,
         "Section: phase 1 has no conductor row (Ph.no.); the 3 phases of the component each need one."},
        {"Semlyen, no conductors", Model::Semlyen, noConductors,
         "Section: phase 1 has no conductor row (Ph.no.); the 3 phases of the component each need one."},
        {"Semlyen, imported matrices", Model::Semlyen, imported,
         "The Semlyen model needs computed parameters; it cannot be fitted to imported matrices."},
        {"JMarti, NorMax(Zc) 0", Model::JMarti, badCount, "NorMax(Zc) 0 is below 1: it lies from 1 to 100."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSectionData s = c.section;
        RecordingFitServices services;
        TModalModel out;
        // A marker no fit would produce: if a refused fit touched the result, the 77 would be
        // gone.
        out.NumPhases = 77;
        std::string failure;
        EXPECT_FALSE(RunFit(c.model, s, false, services, out, failure));
        EXPECT_EQ(failure, c.message);
        // The reason reaches the caller twice, as the failure text and as exactly one error
        // message to the user.
        EXPECT_EQ(services.Texts("error"), std::vector<std::string>{c.message});
        EXPECT_EQ(out.NumPhases, 77);
        EXPECT_TRUE(out.Modes.empty());
    }
}

// A "Matrix Import" section whose data sit on the fitting grid is fitted
// from copies of them: the model of the computed section; data of one
// frequency cannot be resampled and are refused.
TEST(FitModal, JMartiOfImportedMatrices) {
    TSectionData s = LoadCase("three_phase.case", Model::JMarti, 100.0);
    s.IDEC = 3;
    s.RealMtrx = true; // an imported section's matrix is made real as well
    const TModalModel computed = MustFit(Model::JMarti, s);
    const auto c = Compute(s);
    TMatrixData data;
    for (int32_t i = 0; i < c->f.Count; ++i) {
        // Clones give data its own matrices, so nothing is shared with the computed set.
        data.ZMatrices.Add(c->z.GetItem(i).Clone());
        data.YMatrices.Add(c->y.GetItem(i).Clone());
    }
    data.Frequencies = c->f;
    TSectionData imported = s;
    imported.LineCablePipe = 4;
    RecordingFitServices services;
    TModalModel fromData;
    std::string failure;
    // Called directly, because RunFit would pass empty matrix data.
    ASSERT_TRUE(FitJMarti(imported, data, false, services, fromData, failure)) << failure;
    ASSERT_EQ(fromData.Modes.size(), computed.Modes.size());
    for (size_t k = 0; k < computed.Modes.size(); ++k) {
        // Equal to the last bit and not just close: data already on the fitting grid must go
        // through without being resampled into slightly different numbers.
        EXPECT_EQ(fromData.Modes[k].Tau, computed.Modes[k].Tau);
        EXPECT_EQ(fromData.Modes[k].CharRms, computed.Modes[k].CharRms);
        EXPECT_EQ(fromData.Modes[k].HRms, computed.Modes[k].HRms);
    }

    TMatrixData one;
    one.ZMatrices.Add(c->z.GetItem(0).Clone());
    one.YMatrices.Add(c->y.GetItem(0).Clone());
    // A single frequency leaves nothing to interpolate between; two is the least that is accepted.
    one.Frequencies.FromArray({c->f.Get(0)});
    TModalModel untouched;
    untouched.NumPhases = 77;
    EXPECT_FALSE(FitJMarti(imported, one, false, services, untouched, failure));
    EXPECT_EQ(failure, "Imported matrices of fewer than two frequencies cannot be resampled.");
    EXPECT_EQ(untouched.NumPhases, 77);
}

TEST(FitModal, TransformationAndSteadyStateAboveTheLastFrequencyTakeTheLast) {
    for (const Model model : {Model::JMarti, Model::Semlyen}) {
        SCOPED_TRACE(model == Model::JMarti ? "JMarti" : "Semlyen");
        TSectionData s = LoadCase("three_phase.case", model, 100.0);
        s.IDEC = 3;
        // With IDEC at 3 the sweep covers three decades from F, so it ends at 1000 F.
        const double fLast = s.F * 1000.0;
        s.FreqMatrix = fLast;
        const TModalModel atLast = MustFit(model, s);
        s.FreqMatrix = 10.0 * fLast;
        // Both frequencies now lie above the sweep, the transformation's by a factor of ten and
        // the steady state's by two. The first model kept its steady-state frequency inside the
        // band, so only the transformations of the two can be compared.
        s.FreqSS = 2.0 * fLast;
        const TModalModel above = MustFit(model, s);
        ASSERT_EQ(above.N.Rows, 3);
        double largest = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Exact equality shows that the last matrix is taken as it is, with no
                // extrapolation.
                EXPECT_EQ(above.N.GetComplex(r, c), atLast.N.GetComplex(r, c));
                largest = std::max(largest, TComplex::Abs(above.N.GetComplex(r, c)));
            }
        // Two matrices of zeros would also be equal, so at least one entry has to be of real size.
        EXPECT_GT(largest, 0.1);
        if (model == Model::Semlyen)
            for (int k = 0; k < 3; ++k) {
                // Positive imaginary parts mean an inductive series impedance and a capacitive
                // shunt admittance, so the values were really filled in for a frequency outside
                // the sweep.
                EXPECT_GT(above.zSS.GetComplex(k).Im, 0.0);
                EXPECT_GT(above.ySS.GetComplex(k).Im, 0.0);
            }
    }
}

TEST(FitModal, ShownFitsGiveTheSameModelAndTheSummary) {
    for (const Model model : {Model::JMarti, Model::Semlyen}) {
        SCOPED_TRACE(model == Model::JMarti ? "JMarti" : "Semlyen");
        TSectionData s = LoadCase("three_phase.case", model, 100.0);
        s.IDEC = 3;
        const TModalModel quiet = MustFit(model, s);
        RecordingFitServices services;
        TModalModel shown;
        std::string failure;
        // The same section is fitted again with show set; showing may add curves and messages but
        // must not change a single number of the model.
        ASSERT_TRUE(RunFit(model, s, true, services, shown, failure)) << failure;
        for (size_t k = 0; k < shown.Modes.size(); ++k) {
            EXPECT_EQ(shown.Modes[k].Tau, quiet.Modes[k].Tau);
            ASSERT_EQ(shown.Modes[k].HPoles.Count, quiet.Modes[k].HPoles.Count);
            for (int i = 0; i < shown.Modes[k].HPoles.Count; ++i)
                EXPECT_EQ(shown.Modes[k].HPoles.Get(i), quiet.Modes[k].HPoles.Get(i));
        }
        std::vector<std::string> titles;
        for (const auto& fit : services.Fits())
            titles.push_back(fit.Title);
        // The order is part of the check: first the two modal curves, whose first title depends on
        // the model, then the two rebuilt in phase quantities.
        const std::vector<std::string> expected = {
            model == Model::JMarti ? "Modal characteristic impedance, Zcm" : "Modal characteristic admittance, Ycm",
            "Modal propagation function, H0m", "Characteristic admittance, Yc", "Propagation function, H"};
        EXPECT_EQ(titles, expected);
        ASSERT_EQ(services.Fits().size(), 4u);
        // A phase matrix of three conductors has 3 × 3 = 9 elements, one row each, with one column
        // for each fitting frequency.
        EXPECT_EQ(services.Fits()[2].F.Rows, 9);
        EXPECT_EQ(services.Fits()[2].F.Cols, shown.Frequencies.Count);
        const std::vector<std::string> info = services.Texts("info");
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0], ModalSummaryText(shown));
        // rfind with position 0 can match only at the start, so this tests how the text begins.
        EXPECT_EQ(info[0].rfind("Fitting Zc with poles (", 0), 0u);
        EXPECT_NE(info[0].find(") and accuracy "), std::string::npos);
        EXPECT_NE(info[0].find("\nFitting H with poles ("), std::string::npos);
        // Rebuilt in phase quantities, the modal fits stay close to Yc and H.
        EXPECT_GT(shown.AccuracyH, 0.0);
        // The lower bound shows the accuracy was computed at all, the upper one that the rebuilt
        // curves follow the data.
        EXPECT_LT(shown.AccuracyH, 0.1);
    }
}

TEST(FitModal, CancelledFitChangesNothing) {
    for (const Model model : {Model::JMarti, Model::Semlyen})
        for (const int after : {0, 1, 2, 6}) {
            SCOPED_TRACE(testing::Message() << (model == Model::JMarti ? "JMarti" : "Semlyen") << " after " << after);
            TSectionData s = LoadCase("three_phase.case", model, 100.0);
            s.IDEC = 3;
            RecordingFitServices services;
            services.CancelAfter(after);
            TModalModel out;
            out.NumPhases = 77;
            std::string failure;
            EXPECT_FALSE(RunFit(model, s, false, services, out, failure));
            EXPECT_EQ(failure, "Fit cancelled.");
            EXPECT_EQ(out.NumPhases, 77);
            EXPECT_TRUE(out.Modes.empty());
            // The result must be filled in only once the whole fit has succeeded. A partly written
            // model would show here as a transformation with rows, or above as a lost 77.
            EXPECT_EQ(out.N.Rows, 0);
        }
}

}  // namespace fit_modal_test
