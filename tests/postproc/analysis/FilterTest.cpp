// The harmonic filter design: the solver against numpy and its own cases, the
// engine cards by column, the synthesis on hand-written branch lists (numpy
// checks the pole-zero identity), the impedance data files against ngspice,
// and FILTER's first stage on scans read from plot files.
#include "postproc/analysis/Dsinzet.h"
#include "postproc/analysis/FilterCards.h"
#include "postproc/analysis/Gauss.h"
#include "postproc/analysis/Plotzz.h"
#include "postproc/analysis/Xfilter.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/readers/Leea.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace filter_test {

namespace {

namespace fs = std::filesystem;
using plottest::starting;
constexpr double kTwoPi = 6.283185307179586;

// A closing newline adds no empty entry, so the number of entries equals the number of lines;
// empty lines in between are kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// Runs the Python reference with the given arguments and returns what it prints. A failing run
// throws with that output as its text, so the test ends there instead of reading missing numbers.
std::string oracle(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/filter_ref.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    if (testsupport::runCommand(argv, &out) != 0)
        throw std::runtime_error(out);
    return out;
}

// Puts the rows into the upper left corner of the solver's fixed-size matrix; the rest stays zero,
// and GAUSS is told the order separately.
pp::GaussMatrix matrix(const std::vector<std::vector<double>>& rows)
{
    pp::GaussMatrix a{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            a[i][j] = rows[i][j];
    return a;
}

// A branch list as XFILTER writes it, from hand-written fields.
std::string branchList(const std::string& header, const std::vector<std::string>& branches, bool end = true)
{
    // The list starts with a ruler, the header values and a second ruler. Numbers take ten columns
    // each: REAC, FREAC, FREF, FMIN, FMAX, ANP. Six of them fill 60 columns, so the bus names of
    // six characters start at index 60. A branch line has three such fields: R, F0 and Foo.
    std::string t = "REAC-----+FREAC----+FREF-----+-FMIN----+FMAX-----+ANP------+BUS1-+BUS2-+\n" + header +
                    "\nR--------+F0-------+Foo------+\n";
    for (const auto& b : branches)
        t += b + "\n";
    // Without END the reader has to cope with a text that just stops.
    return end ? t + "END\n" : t;
}

// One filter design in a temporary folder of its own, so that each test can count the files left
// there. `ctx` points to the labels and the log of the same object, so a Design must not be copied
// or moved: the copy would write into the old one. The filter number is passed by reference and is
// 2 after a successful first design.
struct Design {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::FilterContext ctx;
    std::string xaxtit = "Time", ylabel = "Volts";
    plotkit::CallLog log;
    int nfilter = 1;

    Design()
    {
        h.con.workDir = dir.path();
        ctx.set = antest::pngOnly();
        ctx.XAXTIT = &xaxtit;
        ctx.YLABEL = &ylabel;
        ctx.FILENAME = "feeder_scan.pl4";
        ctx.out = {&log, true};
    }
    pp::FilterDesign run(const std::string& list) { return pp::DSINZET(h.con, list, nfilter, ctx); }
    bool has(const std::string& name) const { return fs::exists(dir / name); }
    std::string file(const std::string& name) const { return testsupport::readFile(dir / name); }
};

// Reactance of the designed branches in parallel at f (resistances left out).
double reactance(const std::vector<pp::FilterBranch>& b, double f)
{
    const double w = kTwoPi * f;
    double s = 0;
    // L is in mH and C in µF. C = 0 means that the branch has no capacitor, so its term is left
    // out instead of dividing by zero. Each branch adds 1/(wL - 1/(wC)), and the reactance of the
    // whole is the reciprocal of that sum.
    for (const auto& k : b)
        s += 1 / (w * k.L * 1e-3 - (k.C != 0 ? 1 / (w * k.C * 1e-6) : 0));
    return 1 / s;
}

} // namespace

// ---------------------------------------------------------------- solver

TEST(FilterGauss, AgreesWithNumpyUpToOrder22)
{
    testsupport::TempDir dir;
    oracle({"gauss", (dir / "cases.txt").string()});
    std::ifstream in(dir / "cases.txt");
    pptest::Harness h;
    int n = 0, cases = 0;
    // The file holds one system after another: the order, the matrix by rows, the right side, the
    // expected solution. Reading the next order fails at the end of the file and ends the loop.
    while (in >> n) {
        // The arrays are made new for each system so that no numbers of a larger one before it
        // stay outside the current order.
        pp::GaussMatrix a{};
        pp::GaussVector b{}, want{}, x{};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                in >> a[i][j];
        for (int i = 0; i < n; ++i)
            in >> b[i];
        for (int i = 0; i < n; ++i)
            in >> want[i];
        // The residual below is formed from a and b again, so it also relies on GAUSS leaving the
        // caller's matrix and right side as they were.
        EXPECT_FALSE(pp::GAUSS(h.con, n, a, b, x).any());
        double err = 0, size = 0, res = 0;
        for (int i = 0; i < n; ++i) {
            err = std::max(err, std::fabs(x[i] - want[i]));
            size = std::max(size, std::fabs(want[i]));
            // s adds up the sizes of all terms of the equation, so r/s is a residual that does not
            // depend on how the row is scaled.
            double r = -b[i], s = std::fabs(b[i]);
            for (int j = 0; j < n; ++j) {
                r += a[i][j] * x[j];
                s += std::fabs(a[i][j] * x[j]);
            }
            res = std::max(res, std::fabs(r) / s);
        }
        EXPECT_LE(err / size, 1e-12) << "order " << n;
        EXPECT_LE(res, 1e-12) << "order " << n;
        ++cases;
    }
    // A reference file that is empty or cut short would otherwise let the loop pass without
    // testing anything.
    EXPECT_EQ(cases, 22);
    EXPECT_EQ(h.out.str(), "");
}

TEST(FilterGauss, PivotsAndWarnings)
{
    struct Case {
        const char* what;
        std::vector<std::vector<double>> a;
        std::vector<double> b, x;
        std::vector<int> order;
        const char* screen;
    };
    // `order` lists, from 0, which row each elimination step uses. In "exchange" the first row has
    // 0 in its first column, so row 1 comes first: it gives x = 9, and row 0 then gives 5. In
    // "scaled pivot" the solution 1, 1 follows from 2 + 1e5 and 1 + 1.
    const std::vector<Case> cases{
        {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {3, -2, 7}, {3, -2, 7}, {0, 1, 2}, ""},
        {"exchange", {{0, 1}, {1, 0}}, {5, 9}, {9, 5}, {1, 0}, ""},
        // 2/100000 against 1/1: the scaled choice takes row 2, unscaled would take row 1.
        {"scaled pivot", {{2, 1e5}, {1, 1}}, {1e5 + 2, 2}, {1, 1}, {1, 0}, ""},
        {"order one", {{4}}, {2}, {0.5}, {0}, ""},
        // Both candidates scale to 1: the first in the row order stays.
        {"equal candidates", {{1, 1}, {2, 1}}, {2, 3}, {1, 1}, {0, 1}, ""},
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        const int n = static_cast<int>(c.b.size());
        pp::GaussVector b{}, x{};
        // Only the first n places are filled; the vector has a fixed size and is zero beyond them.
        std::copy(c.b.begin(), c.b.end(), b.begin());
        const pp::GaussCodes codes = pp::GAUSS(h.con, n, matrix(c.a), b, x);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], c.x[static_cast<std::size_t>(i)], 1e-12) << c.what;
            EXPECT_EQ(codes.order[i], c.order[static_cast<std::size_t>(i)]) << c.what;
        }
        EXPECT_EQ(h.out.str(), c.screen) << c.what;
    }

    pptest::Harness h;
    pp::GaussVector b{1, 1}, x{};
    // The second row is all zero. Both codes are set and both messages appear, yet the solver
    // returns normally, so a caller has to look at the codes.
    const pp::GaussCodes codes = pp::GAUSS(h.con, 2, matrix({{1, 2}, {0, 0}}), b, x);
    EXPECT_TRUE(codes.zeroRow);
    EXPECT_TRUE(codes.singular);
    EXPECT_EQ(h.out.str(), "   ZERO ROW MATRIX      \n   SINGULAR MATRIX. DIVIDE BY ZERO\n");
    // At least one unknown is infinite or not a number, so x must not be used after a singular
    // result.
    EXPECT_FALSE(std::isfinite(x[0]) && std::isfinite(x[1]));
    h.out.str("");
    pp::SING(h.con, 3);
    // Number 3 has a text of its own; 7 prints the same text as the zero row above.
    pp::SING(h.con, 7);
    EXPECT_EQ(h.out.str(), "   NO CONVERGENCE. NEAR SINGULAR MATRIX\n   ZERO ROW MATRIX      \n");
}

// ---------------------------------------------------------------- cards

TEST(FilterCards, DirectAndHomopolarColumns)
{
    // Two branches of R in ohm, L in mH and C in µF. The second has no capacitor, which tests the
    // zero field of the card.
    const std::vector<pp::FilterBranch> b{{1, 10, 100}, {0.5, 2, 0}};
    struct Case {
        bool homopolar;
        double FREF;
        std::vector<std::vector<double>> fields; // per branch: R, inductance field, capacitance field
    };
    // With FREF above 0 the fields hold w·L in ohm and w·C in µS, with FREF 0 the plain mH and µF.
    // The homopolar card carries three times the branch impedance: R 1 becomes 3, L 10 becomes 30,
    // and C 100 is divided to 33.3.
    const std::vector<Case> cases{
        {false, 50, {{1, 10 * kTwoPi * 50 * 1e-3, 100 * kTwoPi * 50}, {0.5, 2 * kTwoPi * 50 * 1e-3, 0}}},
        {false, 0, {{1, 10, 100}, {0.5, 2, 0}}},
        {true, 0, {{3, 30, 100.0 / 3}, {1.5, 6, 0}}},
    };
    for (const Case& c : cases) {
        const std::string text = pp::filterCardText(b, {c.homopolar, "FROM  ", "TO    ", c.FREF, "scan_of_feeder.pl4"});
        const auto l = lines(text);
        const std::string tag = std::string(c.homopolar ? "homopolar" : "direct") + " FREF " + std::to_string(c.FREF);
        ASSERT_GE(l.size(), 12u) << tag;
        // The file name is cut to 12 characters.
        EXPECT_EQ(l[2], "C DATA FROM                      scan_of_feed") << tag;
        EXPECT_EQ(l[3], c.FREF > 0 ? "C VALUES IN OHM- uS AT     50.0000 HZ" : "C VALUES IN  mH- uF   ") << tag;
        EXPECT_EQ(l[7], c.FREF > 0 ? "$UNITS,     50.00000000,     50.00000000" : "$UNITS,      0.00000000,      0.00000000");
        // A direct branch gives three cards, one for each phase, with the phase letter in the
        // sixth place of both names. A homopolar branch gives one: H replaces the first letter, N
        // stands in the sixth place, and the second name stays blank although TO was passed.
        const std::vector<std::string> names =
            c.homopolar ? std::vector<std::string>{"HROM N      "}
                        : std::vector<std::string>{"FROM ATO   A", "FROM BTO   B", "FROM CTO   C"};
        // The first card is the ninth line. `at` moves on with each card, 6 for the direct and 2
        // for the homopolar case, and so ends on the line after the last branch.
        std::size_t at = 8;
        for (const auto& want : c.fields) {
            for (const auto& name : names) {
                const std::string& card = l.at(at++);
                // A card is 2 blanks, two names of 6, 12 blanks and three fields of 16, which
                // makes 74. The engine reads by column, so a shift by one character would change
                // the values.
                ASSERT_EQ(card.size(), 74u) << card;
                EXPECT_EQ(card.substr(0, 14), "  " + name) << tag;
                EXPECT_EQ(card.substr(14, 12), std::string(12, ' ')) << tag;
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::string f = card.substr(26 + 16 * k, 16);
                    EXPECT_NEAR(pp::readFixedReal(f), want[k], 1e-6 * std::max(1.0, std::fabs(want[k]))) << f;
                    // A missing element has to read 0.0 at the right edge of its field, not a zero
                    // with many decimals.
                    if (want[k] == 0) {
                        EXPECT_EQ(f, std::string(13, ' ') + "0.0");
                    }
                }
            }
        }
        EXPECT_EQ(l[at], l[5]) << "ruler after the branches";
        EXPECT_EQ(l.back(), "$UNITS,     -1.00000000,     -1.00000000");
        EXPECT_EQ(l[l.size() - 2], "$VINTAGE,-1");
    }
    // 10 mH and 100 µF at 50 Hz: 3.14159 ohm and 31415.9 µS.
    const auto direct = lines(pp::filterCardText(b, {false, "FROM", "TO", 50, "x"}));
    EXPECT_NE(direct[8].find("3.14159"), std::string::npos) << direct[8];
    EXPECT_NE(direct[8].find("31415.9"), std::string::npos) << direct[8];
    antest::golden("filter-homopolar.pch", pp::filterCardText(b, {true, "FROM  ", "", 0, "scan.pl4"}));
}

// ---------------------------------------------------------------- synthesis

TEST(FilterSynthesis, OneBranchAndZeroFrequencyBranch)
{
    Design d;
    // One branch tuned at 250 Hz with -5 ohm at 50 Hz.
    auto r = d.run(branchList("      -5.0      50.0       0.0       0.0       0.0       0.0FROM  TO",
                              {"       0.1     250.0       0.0"}));
    ASSERT_EQ(r.status, pp::DesignStatus::Designed);
    ASSERT_EQ(r.branches.size(), 1u);
    // The shares of the branches add up to 1, so a single branch takes all of it.
    EXPECT_DOUBLE_EQ(r.x[0], 1.0);
    const auto& b = r.branches[0];
    // The tuning fixes only the product of L and C; the -5 ohm wanted at 50 Hz then fixes their
    // size, as the next check shows.
    EXPECT_NEAR(1 / (kTwoPi * std::sqrt(b.L * 1e-3 * b.C * 1e-6)), 250, 1e-9);
    EXPECT_NEAR(reactance(r.branches, 50), -5, 1e-9);
    // The cards and the table carry the number before the design, 01, and the impedance files the
    // raised one, 002.
    EXPECT_EQ(d.nfilter, 2);
    // Defaults 1, 1000, 100: the data grid ends below 1000 Hz, the plot has 100 points.
    EXPECT_EQ(lines(d.file("filtp002.adf")).size(), 2u + 99u);
    EXPECT_EQ(r.NP, 100);
    EXPECT_TRUE(d.has("filter01.out") && d.has("filter01.pch") && d.has("filtr002.adf"));
    // FREF 0: the table says so and its XL and BC columns are zero.
    const auto table = lines(d.file("filter01.out"));
    // With one branch the table has 3 + 1 + 5 lines before the four heading lines of the results,
    // so index 11 is the third heading line and 13 the first result row.
    EXPECT_EQ(table.at(11), std::string(57, ' ') + "AT    0.0000 Hz");
    EXPECT_EQ(table.at(13).substr(47), "        0.0000        0.0000");
    // Both labels are changed through the pointers in the context, so they also stay changed for
    // later plots of the caller.
    EXPECT_EQ(d.xaxtit, "Frequency (Hz)");
    EXPECT_EQ(d.ylabel, "Resistance - Reactance");

    // F0 = 0 on the first branch: no capacitor, the reactance is wL only.
    Design z;
    // ANP is 150.7 here and is cut to 150 points, not rounded. Only one bus is named, which makes
    // it a homopolar design, as the title below shows.
    r = z.run(branchList("       2.0      50.0       0.0       0.0       0.0     150.7FROM", {
                                                                                    "       0.5       0.0     200.0",
                                                                                    "       0.2     300.0       0.0",
                                                                                }));
    ASSERT_EQ(r.status, pp::DesignStatus::Designed);
    EXPECT_EQ(r.branches[0].C, 0);
    EXPECT_EQ(r.NP, 150);
    // The branch without a capacitor counts as an inductance in parallel with the tuned branch,
    // and together they still have to give the 2 ohm asked for.
    EXPECT_NEAR(reactance(r.branches, 50), 2, 1e-9);
    EXPECT_EQ(r.title, "Homopolar Sequence  ");
}

TEST(FilterSynthesis, TwoTunedBranchesCancelAtTheirParallelResonance)
{
    Design d;
    const auto r = d.run(branchList("     -12.5      50.0      50.0       0.0       0.0       0.0FROM  TO", {
                                                                                              "       0.1     250.0     300.0",
                                                                                              "       0.1     350.0       0.0",
                                                                                          }));
    ASSERT_EQ(r.status, pp::DesignStatus::Designed);
    // These are squares of angular frequencies, because the branch equations are linear in them.
    const double w1 = std::pow(kTwoPi * 250, 2), w2 = std::pow(kTwoPi * 350, 2), wp = std::pow(kTwoPi * 300, 2);
    // Without resistances the admittance is proportional to x0/(w1 - w²) + x1/(w2 - w²). With
    // shares adding to 1 its numerator is x0·w2 + x1·w1 - w², which is zero at the parallel
    // resonance when x0·w2 + x1·w1 = wp. In squared Hz that is 122500·x0 + 62500·x1 = 90000, so x0
    // = 0.458 and x1 = 0.542.
    EXPECT_NEAR(r.x[0] + r.x[1], 1, 1e-12);
    EXPECT_NEAR((r.x[0] * w2 + r.x[1] * w1) / wp, 1, 1e-12);
    // The two L-C circuits alone: admittance 0 at 300 Hz.
    const double w = kTwoPi * 300;
    double y = 0;
    for (const auto& b : r.branches)
        y += 1 / (w * b.L * 1e-3 - 1 / (w * b.C * 1e-6));
    // Multiplying by the inductance makes the tolerance independent of the impedance level of the
    // design.
    EXPECT_NEAR(y * std::fabs(r.branches[0].L), 0, 1e-9);
    EXPECT_NEAR(reactance(r.branches, 50), -12.5, 1e-9);
    // A positive scale factor keeps the inductances and capacitances positive, so that the
    // branches can be built.
    EXPECT_GT(r.FACT, 0);
    EXPECT_GT(r.branches[0].L, 0);
    EXPECT_GT(r.branches[1].C, 0);
    antest::golden("filter01.out", d.file("filter01.out"));
}

TEST(FilterSynthesis, TwentyTwoBranchesAgainstNumpy)
{
    Design d;
    std::vector<std::string> rows;
    // 23 lines are written but the design takes 22 branches; the last line tests that limit.
    for (int i = 1; i <= 23; ++i) {
        // F0 at 100, 200, ... Hz, Foo halfway up: poles and zeros interlace.
        char buf[64];
        // The fields keep one decimal, so the first resistance, 0.01, reaches the design as 0.0.
        // The frequencies are whole numbers and lose nothing.
        std::snprintf(buf, sizeof buf, "%10.1f%10.1f%10.1f", 0.01 * i, 100.0 * i, 100.0 * i + 50);
        rows.push_back(buf);
    }
    const auto r = d.run(branchList("      30.0      50.0       0.0       1.0    2000.0      50.0FROM  TO", rows));
    ASSERT_EQ(r.status, pp::DesignStatus::Designed) << d.h.out.str();
    ASSERT_EQ(r.branches.size(), 22u);
    // The table lists the branches twice: 22 lines of input after 3 heading lines, then 9 lines
    // between, 22 lines of results and 4 at the end.
    EXPECT_EQ(lines(d.file("filter01.out")).size(), 3u + 22u + 5u + 4u + 22u + 4u);
    EXPECT_NEAR(reactance(r.branches, 50), 30, 1e-6);

    std::string in = "x", w0 = "w0sq", woo = "woosq";
    char buf[40];
    for (int i = 1; i <= 22; ++i) {
        // 17 significant digits carry a double through text without loss, so a difference in the
        // check comes from the solution and not from the printing.
        std::snprintf(buf, sizeof buf, " %.17g", r.x[static_cast<std::size_t>(i - 1)]);
        in += buf;
        std::snprintf(buf, sizeof buf, " %.17g", std::pow(kTwoPi * 100 * i, 2));
        w0 += buf;
        // 22 branches have only 21 parallel resonances between them; the Foo of the last branch
        // takes no part.
        if (i < 22) {
            std::snprintf(buf, sizeof buf, " %.17g", std::pow(kTwoPi * (100.0 * i + 50), 2));
            woo += buf;
        }
    }
    testsupport::writeFile(d.dir / "roots.txt", in + "\n" + w0 + "\n" + woo + "\n");
    std::istringstream got(oracle({"roots", (d.dir / "roots.txt").string()}));
    // The start values fail both checks, so an answer that cannot be read does not pass.
    double worst = 1, lead = 0;
    got >> worst >> lead;
    EXPECT_LE(worst, 1e-6);
    EXPECT_NEAR(lead, 1, 1e-9);
}

TEST(FilterSynthesis, RefusalsLeaveNoCards)
{
    struct Case {
        const char* what;
        std::string list;
        const char* cause;
        bool table; // filter01.out written
    };
    // A valid header with 10 ohm at 50 Hz and both buses. Each case that uses it is refused
    // because of its branch lines alone.
    const std::string head = "      10.0      50.0       0.0       0.0       0.0       0.0FROM  TO";
    // `table` is true where the fault shows only after the branch data have been listed. In
    // "singular" both branches have 250 Hz, so the first equation asks for x0 + x1 = 1 and the
    // second for the same sum to be (300/250)², which cannot both hold. A reference reactance of 0
    // is refused with the text for a negative one.
    const std::vector<Case> cases{
        {"FREF zero reactance", branchList("       0.0      50.0       0.0       0.0       0.0       0.0FROM",
                                           {"       0.1     250.0       0.0"}),
         "Reference reactance negative", false},
        {"no branch line", branchList(head, {}), "The branch list holds no branch", false},
        {"no END either", branchList(head, {}, false), "The branch list holds no branch", false},
        {"negative resistance", branchList(head, {"       0.1     250.0     300.0", "      -0.1     350.0       0.0"}),
         "Resistance negative", true},
        // Two branches tuned alike: the system has no solution.
        {"singular", branchList(head, {"       0.1     250.0     300.0", "       0.1     250.0       0.0"}),
         "Singular system of branch equations", true},
        // Tuned at the base frequency itself: that branch has no reactance there.
        {"zero branch reactance", branchList(head, {"       0.1      50.0       0.0"}),
         "Branch 1 has no reactance at the base frequency", true},
        {"unreadable", branchList(head, {"       0.1     2x0.0       0.0"}), "Unreadable branch list: ", false},
    };
    for (const Case& c : cases) {
        Design d;
        // Cards of an earlier design under the same number. A refused design must neither replace
        // nor delete them.
        testsupport::writeFile(d.dir / "filter01.pch", "old cards\n");
        const auto r = d.run(c.list);
        EXPECT_EQ(r.status, pp::DesignStatus::Refused) << c.what;
        EXPECT_NE(d.h.out.str().find(std::string("Incompatible data with filter calculation\n") + c.cause),
                  std::string::npos)
            << c.what << ": " << d.h.out.str();
        // The number is not used up, so the next attempt writes under the same one.
        EXPECT_EQ(d.nfilter, 1) << c.what;
        EXPECT_EQ(d.file("filter01.pch"), "old cards\n") << c.what;
        EXPECT_EQ(d.has("filter01.out"), c.table) << c.what;
        EXPECT_FALSE(d.has("filtp002.adf")) << c.what;
        EXPECT_TRUE(d.log.lines().empty()) << c.what;
        // The old cards, and the table where one is expected, are the only files allowed in the
        // folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.dir.path()), fs::directory_iterator()), c.table ? 2 : 1)
            << c.what << ": no temporary file stays";
    }
    Design neg;
    neg.run(branchList(head, {"       0.1     250.0     300.0", "      -0.1     350.0       0.0"}));
    // The table ends after the input rows: the negative resistance stops the design before any
    // result line. The row with that resistance is still listed, so the user can find it.
    EXPECT_EQ(neg.file("filter01.out"), "DATA FOR Direct Sequence     \n\n NRO. RESISTANCE   FZERO (HZ)   FPOLE(HZ)\n"
                                        "    1      0.1000    250.0000    300.0000\n"
                                        "    2     -0.1000    350.0000      0.0000\n");

    // A closing word on the first line: nothing at all.
    Design fin;
    // This is the status Closed and not Refused: the user ended the input, so there is no message,
    // and no file either.
    EXPECT_EQ(fin.run("END of the list\n").status, pp::DesignStatus::Closed);
    EXPECT_EQ(fin.h.out.str(), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(fin.dir.path()), fs::directory_iterator()), 0);
}

// ---------------------------------------------------------------- impedance plots

TEST(FilterImpedance, DataFilesAgainstNgspice)
{
    Design d;
    // Tuned off the 10 Hz grid: at a grid line on a resonance the single-precision
    // reactance of that branch would be rounding noise against its resistance.
    const auto r = d.run(branchList("       4.0      50.0       0.0       0.0    1000.0      50.0FROM  TO", {
                                                                                              "       0.5       0.0     200.0",
                                                                                              "       0.2     255.0     300.0",
                                                                                              "       0.3     345.0       0.0",
                                                                                          }));
    ASSERT_EQ(r.status, pp::DesignStatus::Designed);
    std::string net;
    char buf[120];
    for (const auto& b : r.branches) {
        // Each line gives R, L and C of a designed branch with all digits, so ngspice computes the
        // same network the data files describe.
        std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", b.R, b.L, b.C);
        net += buf;
    }
    testsupport::writeFile(d.dir / "net.txt", net);
    oracle({"spice", (d.dir / "net.txt").string(), (d.dir / "spice.txt").string(), "99"});
    std::ifstream sp(d.dir / "spice.txt");
    const auto polar = lines(d.file("filtp002.adf")), rect = lines(d.file("filtr002.adf"));
    // Two heading lines and 99 rows. The comparison below reads rows and spice results side by
    // side and needs the same count in both.
    ASSERT_EQ(polar.size(), 101u);
    ASSERT_EQ(rect.size(), 101u);
    EXPECT_EQ(polar[0], "// generated by dsinzet");
    EXPECT_EQ(polar[1], "  f   |z|(Ohm)    Phase");
    EXPECT_EQ(rect[0], "// generated by murvain");
    EXPECT_EQ(rect[1], "  f    r(Ohm)   x(Ohm)");
    // The grid starts at 1.0E-5 Hz in single precision.
    EXPECT_EQ(polar[2].substr(0, 16), "  0.99999997E-05");
    // Row m lies at 10·m Hz, counted from 0, plus the small start value. The 99th row is therefore
    // at 980 Hz and the end frequency of 1000 is not reached.
    EXPECT_EQ(polar[100].substr(0, 16), "  0.98000001E+03");
    for (std::size_t m = 2; m < 101; ++m) {
        double f, mag, deg, re, im;
        sp >> f >> mag >> deg >> re >> im;
        const auto field = [](const std::string& l, int k) { return pp::readFixedReal(l.substr(16 * k, 16)); };
        EXPECT_NEAR(field(polar[m], 0), f, 1e-5 * f);
        EXPECT_NEAR(field(polar[m], 1), mag, 1e-5 * mag) << polar[m];
        // The angle passes near zero, where a relative tolerance would be far too tight, so it is
        // taken as a share of 180 degrees. Resistance and reactance are measured against the
        // magnitude for the same reason.
        EXPECT_NEAR(field(polar[m], 2), deg, 1e-5 * 180) << polar[m];
        EXPECT_NEAR(field(rect[m], 1), re, 1e-5 * mag) << rect[m];
        EXPECT_NEAR(field(rect[m], 2), im, 1e-5 * mag) << rect[m];
    }
    // Both files read back as the ADF command reads them.
    for (const char* name : {"filtp002.adf", "filtr002.adf"}) {
        // A new session for each file, so that the counts below cannot be left over from the other
        // one.
        pp::Session s;
        s.shared.FILENAME = (d.dir / name).string();
        s.shared.KFORM = 7;
        EXPECT_TRUE(pp::LEEA(s, d.h.con)) << name;
        EXPECT_EQ(s.hdr().NPOINT, 99) << name;
        EXPECT_EQ(s.hdr().NUMVAR, 2) << name;
    }
}

TEST(FilterImpedance, SimpleNetworksAndRecordings)
{
    pptest::Harness h;
    plottest::InFolder in;
    const fs::path dir = fs::current_path();
    // Draws one plot into a log of its own and returns the calls. The members of `p` are the two
    // ends, the number of points, the title, the number in the file name and the kind: 1 writes
    // filtp with magnitude and angle, 2 writes filtr with resistance and reactance.
    const auto plot = [&](const std::vector<pp::FilterBranch>& b, pp::ImpedancePlot p, pp::PlotSwitches set = antest::pngOnly()) {
        plotkit::CallLog log;
        pp::PLOTZZ(h.con, set, b, p, {&log, true});
        return log.lines();
    };
    // One resistive branch: |Z| = 1, phase 0, Re 1, Im 0 everywhere.
    plot({{1, 0, 0}}, {1, 1000, 100, "Direct Sequence", 7, 1});
    plot({{1, 0, 0}}, {1, 1000, 100, "Direct Sequence", 7, 2});
    for (const char* name : {"filtp007.adf", "filtr007.adf"}) {
        const auto l = lines(testsupport::readFile(dir / name));
        ASSERT_EQ(l.size(), 101u);
        for (std::size_t m = 2; m < l.size(); ++m)
            EXPECT_EQ(l[m].substr(16), "  0.10000000E+01  0.00000000E+00") << name;
    }
    // Series R-L-C: the smallest |Z| on the nearest grid line to 1/(2 pi sqrt(LC)).
    const double L = 10, C = 1e9 / (std::pow(kTwoPi * 503.0, 2) * L); // tuned to 503 Hz
    // The capacitance comes from C = 1/(w²L); with L in mH and C in µF the units bring in 1e9,
    // which gives about 10 µF. The grid has a line every 10 Hz, so the smallest value has to be at
    // 500 Hz and not at 503.
    plot({{0.25, L, C}}, {1, 1000, 100, "Direct Sequence", 8, 1});
    const auto l = lines(testsupport::readFile(dir / "filtp008.adf"));
    std::size_t best = 2;
    for (std::size_t m = 2; m < l.size(); ++m)
        if (pp::readFixedReal(l[m].substr(16, 16)) < pp::readFixedReal(l[best].substr(16, 16)))
            best = m;
    EXPECT_NEAR(pp::readFixedReal(l[best].substr(0, 16)), 500, 1e-3);
    const double w = kTwoPi * 500.00001, x = w * L * 1e-3 - 1e6 / (w * C);
    EXPECT_NEAR(pp::readFixedReal(l[best].substr(16, 16)), std::hypot(0.25, x), 1e-5);

    // A capacitor branch at 0 Hz is open, a branch of nothing a short.
    EXPECT_EQ(pp::networkImpedance({{1, 0, 0}, {0, 5, 10}}, 0, 0.001, false), std::complex<double>(1, 0));
    EXPECT_EQ(pp::networkImpedance({{1, 0, 0}, {0, 0, 0}}, 50, 0.001, false), std::complex<double>(0, 0));

    // Recordings: -0.5 .. 0.8 labelled with one decimal; markers every second point at NP 25.
    pp::PlotSwitches marks = antest::pngOnly();
    // Recording with markers: 25 points give a spacing of 2, and 9 points with the same switches
    // give 0.
    marks.NOSYMBOL = 0;
    const std::vector<pp::FilterBranch> tenth{{0.5, 0, 0}, {0.5, 0, 0}}; // 0.25 ohm
    auto rec = plot(tenth, {1, 101, 25, "Direct Sequence", 9, 2}, marks);
    EXPECT_EQ(starting(rec, "incmrk("), (std::vector<std::string>{"incmrk(2)"}));
    antest::golden("filtr009-np25.txt", plottest::joined(rec));
    rec = plot(tenth, {1, 101, 9, "Direct Sequence", 9, 2}, marks);
    EXPECT_EQ(starting(rec, "incmrk("), (std::vector<std::string>{"incmrk(0)"}));
    antest::golden("filtr009-np9.txt", plottest::joined(rec));
    // Near a series resonance the reactance sweeps through a small range:
    // labels get one decimal exactly when the rounded range lies within
    // -1 .. -0.1 below and 0.1 .. 1 above.
    const std::vector<pp::FilterBranch> tuned{{0.3, 1, 1e9 / std::pow(kTwoPi * 100, 2)}};
    int oneDecimal = 0;
    // Five windows around the resonance at 100 Hz. The wider the window, the further the reactance
    // moves from zero, so the windows fall on both sides of the rule for one decimal.
    for (const auto& [f0, f1] : std::vector<std::pair<double, double>>{{60, 170}, {70, 165}, {75, 160}, {90, 110}, {20, 1000}}) {
        rec = plot(tuned, {f0, f1, 10, "x", 10, 2});
        double xa, xe, xo, xs, ya, ye, yo, ys;
        // The limits are read back from the recorded call, so the rule is applied to the rounded
        // range the plot really used. All eight numbers have to be found, or the variables below
        // would hold nothing.
        ASSERT_EQ(std::sscanf(starting(rec, "graf(").at(0).c_str(), "graf(%lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf)", &xa, &xe,
                              &xo, &xs, &ya, &ye, &yo, &ys),
                  8);
        const bool one = ye > 0.1 && ye <= 1 && ya >= -1 && ya < -0.1;
        oneDecimal += one;
        // Only the first window with one decimal is recorded, as the golden has one name.
        if (one && oneDecimal == 1)
            antest::golden("filtr010-one-decimal.txt", plottest::joined(rec));
        // The second labdig call is the one for the vertical axis.
        EXPECT_EQ(starting(rec, "labdig(").at(1), one ? "labdig(1, \"Y\")" : "labdig(-2, \"Y\")") << f0 << " " << ya << " " << ye;
    }
    // If no window met the rule, the loop would have checked only the other label format.
    EXPECT_GE(oneDecimal, 1);

    // NP below 1 draws nothing but still writes the data file; FMIN = FMAX draws.
    h.out.str("");
    EXPECT_TRUE(plot({{1, 0, 0}}, {1, 1000, 0, "x", 11, 1}).empty());
    EXPECT_NE(h.out.str().find("No point of the impedance to draw"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "filtp011.adf"));
    // Equal ends give an axis of no width, which still has to end in one graph and not in a
    // division by zero.
    rec = plot({{1, 0, 0}}, {50, 50, 10, "x", 12, 1});
    EXPECT_EQ(starting(rec, "graf(").size(), 1u);
}

// ---------------------------------------------------------------- FILTER's first stage

namespace {

// The network of gen_pl4.py's filter scans: R ohm, L H, C F.
std::complex<double> knownNetwork(double f)
{
    const double w = kTwoPi * f;
    // The capacitors follow from the tuning, C = 1/(w²L): 8 mH at 250 Hz needs 50.7 µF and 5 mH at
    // 350 Hz needs 41.4 µF. The first branch has no capacitor, so the network looks inductive at
    // low frequency.
    const double c2 = 1 / (std::pow(kTwoPi * 250, 2) * 8e-3), c3 = 1 / (std::pow(kTwoPi * 350, 2) * 5e-3);
    const std::complex<double> y = 1.0 / std::complex<double>(0.5, w * 20e-3) +
                                   1.0 / std::complex<double>(0.2, w * 8e-3 - 1 / (w * c2)) +
                                   1.0 / std::complex<double>(0.3, w * 5e-3 - 1 / (w * c3));
    return 1.0 / y;
}

// Local maxima of |Z| and minima of R on a fine grid.
void fineResonances(std::vector<double>& poles, std::vector<double>& zeros)
{
    // The grid runs from 1 to 1000 Hz in steps of 0.01. The whole-number counter keeps rounding
    // errors from adding up over the 99901 points.
    std::vector<double> f, m, r;
    for (int q = 100; q <= 100000; ++q) {
        f.push_back(q * 0.01);
        const auto z = knownNetwork(f.back());
        m.push_back(std::abs(z));
        r.push_back(z.real());
    }
    // Only inner points can be an extremum, and both neighbours have to differ strictly, so a flat
    // stretch counts as none.
    for (std::size_t i = 1; i + 1 < f.size(); ++i) {
        if (m[i] > m[i - 1] && m[i] > m[i + 1])
            poles.push_back(f[i]);
        if (r[i] < r[i - 1] && r[i] < r[i + 1])
            zeros.push_back(f[i]);
    }
}

// One impedance scan. What a and b mean depends on the mode passed with it: magnitude and angle in
// degrees for 1, resistance and reactance for 2.
struct Scan {
    std::vector<double> f, a, b; // the pair of columns 1 and 2
};

// Copies the scan into new plot arrays and runs the filter command on them. The three vectors need
// equal lengths, since the number of points is taken from f. `code` is passed by reference and may
// come back changed, and so is the filter number inside the Design.
pp::FilterRun runFilter(Design& d, Scan s, int modhfs, int& code, double freqfr = 50)
{
    pp::PlotArrays plot = antest::arrays({s.a, s.b});
    plot.XPLOT = s.f;
    return pp::XFILTER(d.h.con, plot, static_cast<int>(s.f.size()), freqfr, modhfs, d.nfilter, code, d.ctx);
}

// Real-imaginary scan from resistances and reactances at 10, 20, ... Hz.
Scan rect(const std::vector<double>& r, const std::vector<double>& x)
{
    // The first value belongs to 10 Hz, not to 0.
    Scan s{{}, r, x};
    for (std::size_t i = 0; i < r.size(); ++i)
        s.f.push_back(10.0 * static_cast<double>(i + 1));
    return s;
}

} // namespace

TEST(FilterCommand, ClosedLoopOnScansOfAKnownNetwork)
{
    std::vector<double> poles, zeros;
    fineResonances(poles, zeros);
    // Three branches in parallel have two parallel resonances between them. This guards the
    // reference itself before anything is compared with it.
    ASSERT_EQ(poles.size(), 2u);
    // Both files describe the same network, once by magnitude and angle and once by real and
    // imaginary part, so each expectation below holds for both.
    for (const char* fixture : {"filter_scan_polar", "filter_scan_rect"}) {
        Design d;
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                           fixture, d.dir.path().string()},
                                          &out),
                  0)
            << out;
        // The plot arrays as FILTER finds them after GO: the pair in columns 1 and 2.
        pp::Session s;
        s.shared.FILENAME = (d.dir / (std::string(fixture) + ".pl4")).string();
        pp::readForMurvain(s, d.h.con, 2);
        ASSERT_EQ(s.hdr().NPOINT, 1000) << fixture;
        ASSERT_EQ(s.hdr().IHSPL4, 2) << fixture;
        auto& p = s.shared.plot;
        p.allocate(s.hdr().NPOINT, 2);
        p.XPLOT.assign(s.curves().TPOINT.begin(), s.curves().TPOINT.end());
        for (int i = 1; i <= p.rows; ++i)
            for (int k = 1; k <= 2; ++k)
                p.y(i, k) = s.curves().y(i, k);
        // Network code 3 asks for both buses, which is why the list read back further down names
        // TO as well.
        int code = 3;
        d.nfilter = 1;
        const auto run = pp::filterFromSession(s, d.h.con, d.nfilter, code, {&d.log, true});
        EXPECT_EQ(s.next.XAXTIT, "Frequency (Hz)");
        EXPECT_EQ(s.next.YLABEL, "Resistance - Reactance");

        // The arrays widened to four columns: magnitude, angle, resistance, reactance.
        ASSERT_EQ(p.cols, 4);
        // Row 100 is 100 Hz in this scan. Whichever pair the file held, the other one is computed
        // from it and all four columns are filled.
        const auto z = knownNetwork(100);
        EXPECT_NEAR(p.y(100, 1), std::abs(z), 1e-9);
        EXPECT_NEAR(p.y(100, 2), std::arg(z) * 57.29577951308232, 1e-7);
        EXPECT_NEAR(p.y(100, 3), z.real(), 1e-9);
        EXPECT_NEAR(p.y(100, 4), z.imag(), 1e-9);

        const auto& found = run.found;
        // The count has to match before the loop, which reads FPOLE by the index of the reference.
        // The tolerance of 1 Hz is the spacing of the scan, since a resonance is found only on a
        // scan point.
        ASSERT_EQ(found.FPOLE.size(), poles.size()) << fixture;
        for (std::size_t k = 0; k < poles.size(); ++k)
            EXPECT_NEAR(found.FPOLE[k], poles[k], 1.0) << fixture;
        // An inductive start: the path at zero frequency, then the resistance minima.
        ASSERT_EQ(found.FZERO.size(), zeros.size() + 1) << fixture;
        EXPECT_EQ(found.FZERO[0], 0);
        for (std::size_t k = 0; k < zeros.size(); ++k)
            EXPECT_NEAR(found.FZERO[k + 1], zeros[k], 1.0) << fixture;
        EXPECT_NEAR(found.REAC, knownNetwork(50).imag(), 1e-9);

        // The text handed back and the file on disk have to agree, as the user may edit the file
        // and run the design from it.
        EXPECT_EQ(d.file("filter01.dat"), run.branchList);
        const pp::BranchList list = pp::readBranchList(run.branchList);
        EXPECT_EQ(list.FMAX, 1000);
        EXPECT_EQ(list.BUS2, "TO    ");
        // The reactance passes through a text field of ten columns and loses digits there. The
        // design works from the list, so the check of the branches below compares with list.REAC
        // and not with found.REAC.
        EXPECT_NEAR(list.REAC, found.REAC, 1e-6 * std::fabs(found.REAC));
        ASSERT_EQ(run.design.status, pp::DesignStatus::Designed) << d.h.out.str();
        EXPECT_NEAR(reactance(run.design.branches, 50), list.REAC, 1e-9);
        EXPECT_EQ(d.nfilter, 2);
        EXPECT_TRUE(d.has("filter01.out") && d.has("filter01.pch") && d.has("filtp002.adf") && d.has("filtr002.adf"));
        // The command adds one before the next design: filter03.
        ++d.nfilter;
        // Mode 1 is right for both fixtures now, because columns 1 and 2 hold magnitude and angle
        // since the first run. Each design uses two numbers: 01 with 002, then 03 with 004.
        pp::XFILTER(d.h.con, p, s.hdr().NPOINT, 50, 1, d.nfilter, code, d.ctx);
        EXPECT_TRUE(d.has("filter03.dat") && d.has("filter03.pch") && d.has("filtp004.adf"));
    }
}

TEST(FilterCommand, BranchListEdgeCases)
{
    struct Case {
        const char* what;
        Scan scan;
        int modhfs;
        std::vector<std::vector<double>> lines; // R, F0, Foo of each branch line read
    };
    // In "one pole" the reactance is 0, so the magnitude equals the resistance: minima at 20 and
    // 60 Hz, a maximum at 40. In "inductive start" the resistances are 0.174, 0.174, 0.5 and 2 and
    // keep rising, so there is no minimum; the list has the path at 0 Hz, the pole at 20 and a
    // closing line from the last sample. In "capacitive start" they are 0.174, 1, 0.5 and 1, with
    // the minimum at 30 Hz above the pole at 20.
    const std::vector<Case> cases{
        // Two series resonances with one parallel resonance between: no closing line.
        {"one pole", rect({5, 1, 5, 9, 5, 1, 5}, {0, 0, 0, 0, 0, 0, 0}), 2, {{1, 20, 40}, {1, 60, 0}}},
        // A second pole above the last series resonance adds the closing line.
        {"closing line", rect({5, 1, 5, 9, 5, 1, 5, 9, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 0}), 2,
         {{1, 20, 40}, {1, 60, 80}, {4, 90, 0}}},
        // Equal neighbours form no resonance.
        {"equal neighbours", rect({5, 1, 1, 5, 9, 9, 5, 2, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 0}), 2, {{2, 80, 0}}},
        // Inductive start: the first resistance lies below the second angle.
        {"inductive start", {{10, 20, 30, 40}, {1, 2, 0.5, 2}, {80, 85, 0, 0}}, 1,
         {{std::cos(80 / 57.29577951308232), 0, 20}, {2, 40, 0}}},
        // Capacitive start: no branch at zero frequency.
        {"capacitive start", {{10, 20, 30, 40}, {1, 2, 0.5, 2}, {-80, -60, 0, -60}}, 1, {{0.5, 30, 20}, {1, 40, 0}}},
    };
    for (const Case& c : cases) {
        Design d;
        // A code other than 1 and 3, so the check after the run also shows that it is replaced by
        // 1.
        int code = 2;
        const auto run = runFilter(d, c.scan, c.modhfs, code);
        EXPECT_EQ(code, 1) << c.what;
        const pp::BranchList list = pp::readBranchList(run.branchList);
        EXPECT_EQ(lines(run.branchList).at(1).substr(60), "FROM") << c.what;
        // FMIN, ANP and FREF are fixed values that the command writes into the list for the user
        // to change; they do not come from the scan.
        EXPECT_EQ(list.FMIN, 0.001);
        EXPECT_EQ(list.ANP, 10000);
        EXPECT_EQ(list.FREF, 0);
        ASSERT_EQ(list.branches.size(), c.lines.size()) << c.what << "\n" << run.branchList;
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            // The resistance is written with a limited number of digits and needs a tolerance. The
            // frequencies are multiples of 10 and come back exactly.
            EXPECT_NEAR(list.branches[k].R, c.lines[k][0], 1e-6) << c.what;
            EXPECT_EQ(list.branches[k].F0, c.lines[k][1]) << c.what;
            EXPECT_EQ(list.branches[k].Foo, c.lines[k][2]) << c.what;
        }
        EXPECT_EQ(lines(run.branchList).back(), "END");
    }

    // Network codes: 1 and 3 stay, anything else becomes 1.
    for (const auto& [given, want] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {0, 1}, {3, 3}, {-4, 1}}) {
        // A new Design for each code, so every run writes filter01.dat into an empty folder.
        Design d;
        int code = given;
        const auto run = runFilter(d, rect({5, 1, 5}, {0, 0, 0}), 2, code);
        EXPECT_EQ(code, want);
        EXPECT_EQ(lines(run.branchList).at(1).substr(60), want == 3 ? "FROM  TO" : "FROM");
    }

    // The fundamental: 50.4 Hz lies within 1 % of 50 Hz, 50.6 Hz does not; no
    // such point (or no fundamental) leaves REAC 0 and the design is refused.
    struct Fund {
        double f, freqfr, reac;
    };
    // The limit is 1 % of the fundamental, 0.5 Hz at 50 Hz: 0.4 Hz away is accepted and 0.6 Hz is
    // not. The 7 expected in the first case is the reactance of the middle sample.
    for (const Fund& c : std::vector<Fund>{{50.4, 50, 7}, {50.6, 50, 0}, {50.4, 0, 0}, {50.4, -50, 0}}) {
        Design d;
        int code = 1;
        const auto run = runFilter(d, {{10, c.f, 90}, {5, 1, 5}, {3, 7, 3}}, 2, code, c.freqfr);
        EXPECT_EQ(run.found.REAC, c.reac) << c.f << " " << c.freqfr;
        if (c.reac == 0) {
            EXPECT_EQ(run.design.status, pp::DesignStatus::Refused);
            EXPECT_NE(d.h.out.str().find("Incompatible data with filter calculation"), std::string::npos);
            EXPECT_EQ(d.nfilter, 1);
            // The branch list is written before the design is tried, so it stays on disk after the
            // refusal and can be corrected by hand. The table and the cards are not written.
            EXPECT_TRUE(d.has("filter01.dat"));
            EXPECT_FALSE(d.has("filter01.out") || d.has("filter01.pch"));
        }
    }

    // No series resonance: the branch list has no branch line and only it stays on disk.
    Design none;
    int code = 1;
    // The resistance rises from 1 to 4 without a minimum and the reactance stays at -5, so there
    // is neither a series resonance nor an inductive start that would give a path at 0 Hz.
    const auto run = runFilter(none, rect({1, 2, 3, 4}, {-5, -5, -5, -5}), 2, code);
    EXPECT_TRUE(run.found.FZERO.empty());
    EXPECT_EQ(run.design.status, pp::DesignStatus::Refused);
    EXPECT_EQ(std::distance(fs::directory_iterator(none.dir.path()), fs::directory_iterator()), 1);

    // Filter numbers above 99 widen the name.
    Design wide;
    // Two digits are the least width of the number, not the greatest: 101 is written in full and
    // not cut to 01, which would replace the files of the first filter.
    wide.nfilter = 101;
    runFilter(wide, rect({5, 1, 5}, {0, 0, 0}), 2, code);
    EXPECT_TRUE(wide.has("filter101.dat"));
}

}  // namespace filter_test
