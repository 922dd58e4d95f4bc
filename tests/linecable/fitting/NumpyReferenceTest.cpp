// The fitter and the fixed transformations against numpy: vector fitting
// iteration by iteration beside tests/tools/vf_ref.py (its own
// implementation of the published method), and the modal values of balanced
// sections against numpy.linalg.eig of Z·Y. Skipped when /usr/bin/python3
// has no numpy.
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/VectorFit.h"

#include "RationalFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace numpy_reference_test {

using namespace rz;
using namespace vftest;

namespace {

// A function-local static keeps the answer, so the interpreter is started once per process however
// many tests ask. Exit code 0 of the import is the whole criterion.
bool HaveNumpy() {
    static const bool have = testsupport::runCommand({"/usr/bin/python3", "-c", "import numpy"}) == 0;
    return have;
}

// The problems travel through a file, whose directory object lives until the script has finished.
// A non-zero exit is only a non-fatal expectation carrying the script's output, so the text still
// goes back, and the callers compare the number of results themselves.
std::string RunVfRef(const std::string& mode, const std::string& input) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.txt", input);
    std::string out;
    const int rc = testsupport::runCommand(
        {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/vf_ref.py").string(), mode,
         (dir / "in.txt").string()},
        &out, false);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// The leading space lets values follow a keyword or another value directly. The digits written are
// those of the stream, so callers set the precision first.
void PutComplex(std::ostream& o, TComplex z) { o << ' ' << z.Re << ' ' << z.Im; }

// Reads from where the stream stands, so a key must have been taken off before. Reading ends at
// the first incomplete pair: "1 2 3" gives the single value 1+2j.
std::vector<TComplex> ReadComplex(std::istringstream& in) {
    std::vector<TComplex> v;
    double re, im;
    while (in >> re >> im)
        v.push_back({re, im});
    return v;
}

// One parsed problem. An rms cannot be negative, so -1 still standing after parsing means that no
// rms line came.
struct RefResult {
    std::vector<TComplex> poles;
    double rms = -1;
    std::vector<std::vector<TComplex>> c;
    std::vector<double> d;
};

// One result per problem, in the order of the problems.
std::vector<RefResult> ParseFits(const std::string& text) {
    // Parsing begins with one empty result, and every "end" line opens the next. Two problems
    // therefore leave three elements, the last of them empty, which the final pop_back removes.
    // Text after the last "end" is dropped with it.
    std::vector<RefResult> all(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        RefResult& r = all.back();
        if (key == "end") {
            // Growing the vector may move its elements, so r must not be used after this. It is
            // taken afresh for every line.
            all.emplace_back();
        } else if (key == "poles") {
            r.poles = ReadComplex(words);
        } else if (key == "rms") {
            words >> r.rms;
        } else if (key == "C") {
            r.c.push_back(ReadComplex(words));
        } else if (key == "D") {
            double x;
            while (words >> x)
                r.d.push_back(x);
        }
    }
    all.pop_back();
    return all;
}

// Largest distance from a pole of `a` to its nearest pole in `b`, relative
// to the pole's modulus.
double PoleDistance(const std::vector<TComplex>& a, const std::vector<TComplex>& b) {
    double worst = 0.0;
    for (const TComplex& p : a) {
        // With an empty `b` this start value survives and the result is huge, so the callers'
        // limits fail. An empty `a` gives 0, which is why they compare the pole counts first. A
        // pole at -10 whose nearest twin is -10.001 gives 0.001 / 10 = 1e-4.
        double best = 1e300;
        for (const TComplex& q : b)
            best = std::min(best, TComplex::Abs(p - q));
        worst = std::max(worst, best / TComplex::Abs(p));
    }
    return worst;
}

} // namespace

TEST(NumpyReference, VectorFitMatchesReferenceIterationByIteration) {
    if (!HaveNumpy())
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    const Rational three = ThreeResponses();
    // Residues and constants are cut together because Eval indexes both by response. The poles
    // stay, since they are common to all responses.
    Rational one = three;
    one.residues.resize(1);
    one.d.resize(1);
    Rational realOnly;
    realOnly.poles = {{-10, 0}, {-700, 0}, {-9000, 0}, {-60000, 0}};
    realOnly.residues = {{{5, 0}, {300, 0}, {-2000, 0}, {40000, 0}}};
    // The constant is zero so that a fit without D can still reproduce the function. The entry
    // itself must exist, as the number of responses is taken from the size of d.
    realOnly.d = {0.0};

    struct Case {
        const char* name;
        Rational fn;
        bool ownWeights;
        uint8_t asymp;
        // The first relocation of the published 18-pole example is rank
        // deficient (condition ≈ 1e17): the two least-squares solvers take
        // different solutions there, and only the converged poles compare.
        bool sameFirstStep;
    };
    const Case cases[] = {
        {"real and complex poles, D, one response", one, false, 1, true},
        {"three responses, common weight", three, false, 1, true},
        {"three responses, own weights", three, true, 1, true},
        {"real poles only, no D", realOnly, false, 0, true},
        {"eighteen poles", EighteenPoles(), false, 1, false},
    };
    const int iterationCounts[] = {1, 5};
    // Holds the inputs of one fit, so that the script and VectorFitPlain work on the same numbers.
    // `c` points into the cases array, which must outlive the runs.
    struct Run {
        const Case* c;
        int iterations;
        Matrix f = {}, weight = {};
        Vector s = {}, start = {};
        double scale = 0.0;
    };
    std::vector<Run> runs;
    std::ostringstream problems;
    // Seventeen significant digits are enough to bring a double back exactly from text, so both
    // sides start from the same samples, weights and poles.
    problems.precision(17);
    for (const Case& c : cases)
        for (const int iterations : iterationCounts) {
            Run run{&c, iterations};
            const int ns = 200, nc = static_cast<int>(c.fn.d.size());
            run.s = Frequencies(ns, 1.0, 1e5);
            run.f = Responses(c.fn, run.s);
            // The weight has either one row shared by all responses or one row for each. In the
            // second form a sample of magnitude 4 gets 1/√4 = 0.5, so small responses are not
            // drowned by large ones.
            run.weight.SetSize(c.ownWeights ? nc : 1, ns, false);
            for (int k = 0; k < ns; ++k)
                for (int r = 0; r < nc; ++r)
                    run.scale = std::max(run.scale, TComplex::Abs(run.f.GetC(r, k)));
            for (int r = 0; r < run.weight.Rows; ++r)
                for (int k = 0; k < ns; ++k)
                    run.weight.Put(r, k, c.ownWeights ? 1.0 / std::sqrt(TComplex::Abs(run.f.GetC(r, k))) : 1.0);
            // Order counts both members of a pair, so the three-response function with one real
            // pole and two listed pairs starts from 1 + 2 + 2 = 5 poles.
            StartingPoles(c.fn.Order(), run.start, 1.0, 1e5);

            // Only the first option number changes with the case; it must agree with opt.Asymp set
            // below. Each later keyword brings the newline that ends the line before it, so only
            // the poles line needs one of its own.
            problems << "options " << int(c.asymp) << " 0 0 1 1 0\niterations " << iterations << "\ns";
            for (int k = 0; k < ns; ++k)
                PutComplex(problems, run.s.GetC(k));
            for (int r = 0; r < nc; ++r) {
                problems << "\nf";
                for (int k = 0; k < ns; ++k)
                    PutComplex(problems, run.f.GetC(r, k));
            }
            for (int r = 0; r < run.weight.Rows; ++r) {
                problems << "\nw";
                for (int k = 0; k < ns; ++k)
                    problems << ' ' << run.weight.Get(r, k);
            }
            problems << "\npoles";
            for (int i = 0; i < run.start.Count; ++i)
                PutComplex(problems, run.start.GetC(i));
            problems << '\n';
            // The run is moved from here and must not be read again. Its position in the vector is
            // the only link to its result, as results come back in the order of the problems.
            runs.push_back(std::move(run));
        }
    const std::vector<RefResult> refs = ParseFits(RunVfRef("fit", problems.str()));
    // Fatal, because refs is indexed by the run number below.
    ASSERT_EQ(refs.size(), runs.size());

    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const RefResult& ref = refs[i];
        SCOPED_TRACE(testing::Message() << run.c->name << ", " << run.iterations << " iterations");
        TVFOptions opt;
        opt.Asymp = run.c->asymp;
        Vector poles;
        poles.Assign(run.start);
        RecordingFitServices services;
        Matrix fit;
        TSER ser;
        double rms = 0.0;
        // The fitter replaces poles by the relocated ones, so each call goes on from the result of
        // the one before. That makes five calls comparable with five iterations of the script.
        for (int it = 0; it < run.iterations; ++it)
            ASSERT_TRUE(VectorFitPlain(run.f, run.weight, fit, run.s, poles, rms, ser, opt, services));
        std::vector<TComplex> ours;
        for (int k = 0; k < poles.Count; ++k)
            ours.push_back(poles.GetC(k));
        ASSERT_EQ(ref.poles.size(), ours.size());
        if (run.iterations == 1 && !run.c->sameFirstStep)
            continue;
        // Same iterations, same poles: both ways round, so no pole of either
        // is left without its twin.
        EXPECT_LT(PoleDistance(ours, ref.poles), 1e-7);
        EXPECT_LT(PoleDistance(ref.poles, ours), 1e-7);
        // The absolute part is needed once both fits have converged: the two rms values are then
        // rounding noise and may differ by a large factor. The relative part covers a fit that
        // still has a real error.
        EXPECT_NEAR(rms, ref.rms, 1e-6 * run.scale + 1e-3 * ref.rms);
        // The known poles list one member of each pair, so they are only looked up among the
        // fitted ones. The other direction would find the conjugate partners without a twin.
        if (run.iterations == 5) {
            // Both recover the function from the standard starting poles.
            EXPECT_LT(PoleDistance(run.c->fn.poles, ours), 1e-8);
            EXPECT_LT(PoleDistance(run.c->fn.poles, ref.poles), 1e-8);
            EXPECT_LT(rms / run.scale, 1e-10);
            EXPECT_LT(ref.rms / run.scale, 1e-10);
            for (int r = 0; r < ser.D.Count; ++r)
                EXPECT_NEAR(ser.D.Get(r), ref.d[r], 1e-8 * run.scale);
        }
    }
}

// The fixed transformation of a balanced section gives the eigenvalues that
// numpy finds for Z·Y.
TEST(NumpyReference, BalancedModalValuesMatchNumpyEig) {
    if (!HaveNumpy())
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    const TComplex zs{0.05, 0.78}, zm{0.048, 0.31}, zc{0.047, 0.21};
    const TComplex ys{0.0, 4.1e-6}, ym{0.0, -6.5e-7}, yc{0.0, -2.2e-7};
    struct Case {
        int n;
        uint8_t mode;
    };
    const Case cases[] = {{3, 1}, {4, 1}, {6, 1}, {6, 2}, {9, 2}};
    std::ostringstream input;
    input.precision(17);
    std::vector<TVector> ours;
    for (const Case& c : cases) {
        // Fills a symmetric matrix with one value on the diagonal. In mode 1 every other element
        // is mutual. In mode 2 integer division groups the indices by three: with n = 6, element
        // (0,2) is mutual as 0/3 = 2/3 = 0, and (0,3) is circuit as 3/3 = 1.
        auto balanced = [&c](TComplex self, TComplex mutual, TComplex circuit) {
            TMatrix m(c.n, c.n, true);
            for (int i = 0; i < c.n; ++i)
                for (int k = 0; k < c.n; ++k)
                    m.SetComplex(i, k, i == k ? self : (c.mode == 1 || i / 3 == k / 3 ? mutual : circuit));
            return m;
        };
        const TMatrix z = balanced(zs, zm, zc), y = balanced(ys, ym, yc);
        TMatrix t(c.n, c.n, true);
        TVector lambda;
        CalcTransformationMatrix(z, y, t, c.mode, lambda);
        // Stored in the order in which the problems are written, since the output lines are
        // matched to the cases by position alone.
        ours.push_back(lambda);
        input << "zy " << c.n << "\nZ";
        for (int i = 0; i < c.n; ++i)
            for (int k = 0; k < c.n; ++k)
                PutComplex(input, z.GetComplex(i, k));
        input << "\nY";
        for (int i = 0; i < c.n; ++i)
            for (int k = 0; k < c.n; ++k)
                PutComplex(input, y.GetComplex(i, k));
        input << '\n';
    }
    std::istringstream out(RunVfRef("eig", input.str()));
    std::string line;
    size_t index = 0;
    while (std::getline(out, line)) {
        // Stops at a surplus output line before cases and ours are indexed past their ends.
        ASSERT_LT(index, ours.size());
        SCOPED_TRACE(testing::Message() << "n " << cases[index].n << " mode " << int(cases[index].mode));
        // The first three characters of the line are skipped and the rest is read as number pairs.
        // substr throws on a line shorter than that.
        std::istringstream words(line.substr(3));
        std::vector<TComplex> numpy = ReadComplex(words), mine;
        for (int i = 0; i < ours[index].Count; ++i)
            mine.push_back(ours[index].GetComplex(i));
        ASSERT_EQ(numpy.size(), mine.size());
        // As multisets: each of ours has a twin in numpy's, and back.
        EXPECT_LT(PoleDistance(mine, numpy), 1e-12);
        EXPECT_LT(PoleDistance(numpy, mine), 1e-12);
        ++index;
    }
    // Too few output lines would just end the loop early and pass unnoticed without this count.
    EXPECT_EQ(index, ours.size());
}

}  // namespace numpy_reference_test
