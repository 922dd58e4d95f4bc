// Overhead-line parameters: the preparation of the conductor list and the
// frequency list, the whole calculation against tests/tools/overhead_ref.py
// (textbook formulas in numpy), internal impedance and earth return against
// published closed forms (tests/tools/skin_ref.py), the notices, the
// reduction to phases and transposition.
#include "LCCFixture.h"

#include "tests/support/TestFiles.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace line_params_test {

using namespace rz;
using namespace lcctest;

namespace {

constexpr double kMu0 = 1.256637061e-6;

std::string Header(int phases, const std::string& extra = "") {
    return "LineCablePipe 1\nNumPhases " + std::to_string(phases) + "\nF 50\nRho 100\n" + extra;
}

std::vector<TLineCondData> Conductors(const std::string& text) {
    TLCCMessages messages;
    TLCCParams params(messages);
    params.PrepareLine(ReadSectionText(text));
    EXPECT_EQ(params.LineData.numL, static_cast<int32_t>(params.LineData.Line.size()));
    return params.LineData.Line;
}

// "F re im" lines of skin_ref.py.
std::vector<cd> Reference(const std::vector<std::string>& args) {
    std::istringstream in(RunPython("skin_ref.py", args));
    std::vector<cd> out;
    double f, re, im;
    while (in >> f >> re >> im)
        out.emplace_back(re, im);
    return out;
}

// Internal impedance of one conductor in ohm/m.
cd Internal(const TLineCondData& c, double f) {
    const TComplex z = TLCCParams::InternalImpedance(c, 2 * M_PI * f) * TComplex(0.0, f * kMu0);
    return {z.Re, z.Im};
}

} // namespace

TEST(LineParams, ConductorListPreparation) {
    // NB 4, Separ 40 cm under AutoBundle: radius 40/(2 sin 45°) cm.
    auto bundle = Conductors(Header(3, "AutoBundle 1\n") + "line 1 4 0 1 0.1 0.2 3 20 20 40 30\n");
    ASSERT_EQ(bundle.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const double a = (30.0 + 90.0 * k) * M_PI / 180.0;
        EXPECT_NEAR(bundle[k].x, 3 + 0.28284271247461906 * std::cos(a), 1e-14);
        EXPECT_NEAR(bundle[k].y, 20 + 0.28284271247461906 * std::sin(a), 1e-14);
        // The row is the bundle: each subconductor carries 4x its values.
        EXPECT_DOUBLE_EQ(bundle[k].resis, 4 * 0.1 / 1000);
        EXPECT_DOUBLE_EQ(bundle[k].react, 4 * 0.2 / (50 * kMu0) / 1000);
        EXPECT_DOUBLE_EQ(bundle[k].sigma, 1e7 / (4 * M_PI * 0.1 * 1.0));
    }
    // A row above the phase count adds nothing, not even as a ground wire;
    // rows 2, 0, 1 come out 0, 1, 2.
    auto order = Conductors(Header(2) + "line 2 1 0 1 0.1 0 0 10 10 0 0\nline 3 1 0 1 0.1 0 0 10 10 0 0\n"
                                        "line 0 1 0 1 0.1 0 0 10 10 0 0\nline 1 1 0 1 0.1 0 0 10 10 0 0\n");
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].PhNo, 0);
    EXPECT_EQ(order[1].PhNo, 1);
    EXPECT_EQ(order[2].PhNo, 2);
    // English units: inches, feet, ohm/mile, and the mean height over the span.
    // The inner radius counts only with skin effect (without it the column
    // holds React and a conductor is solid).
    auto english = Conductors(Header(1, "MetricUnit 0\nSkinEffect 1\n") + "line 1 1 0.5 1 0.3 0.6 10 60 30 0 0\n");
    EXPECT_DOUBLE_EQ(english[0].rout, 1 / 39.37008);
    EXPECT_DOUBLE_EQ(english[0].rin, 0.5 / 39.37008);
    EXPECT_DOUBLE_EQ(english[0].x, 10 / 3.28084);
    EXPECT_DOUBLE_EQ(english[0].y, 40 / 3.28084);
    EXPECT_DOUBLE_EQ(english[0].resis, 0.3 / 1609.344);
    EXPECT_DOUBLE_EQ(english[0].sigma, 2495428.383 / (M_PI * 0.3 * 0.75));
    auto solid = Conductors(Header(1, "MetricUnit 0\n") + "line 1 1 0.5 1 0.3 0 10 60 30 0 0\n");
    EXPECT_EQ(solid[0].rin, 0.0);
    EXPECT_DOUBLE_EQ(solid[0].sigma, 2495428.383 / (M_PI * 0.3 * 1.0));
    const Result mile = RunText(Header(1, "MetricUnit 0\nLength 1\n") + "line 1 1 0 1 0.3 0.6 0 60 30 0 0\n");
    EXPECT_EQ(mile.length, 1609.34398);
}

TEST(LineParams, FrequencyListAndScaling) {
    const std::string line = "line 1 1 0 1.2 0.07 0 0 20 15 0 0\nline 2 1 0 1.2 0.07 0 4 20 15 0 0\n";
    const std::string fitted = Header(2, "SkinEffect 1\nModelType 2\nIDEC 6\nIPNT 10\nFreqMatrix 5000\nFreqSS 60\n");
    std::string text = fitted + line;
    text.replace(text.find("F 50"), 4, "F 0.01");
    const Result r = RunText(text);
    ASSERT_EQ(r.f.Count, 61);
    EXPECT_DOUBLE_EQ(r.f.Re[0], 0.01);
    EXPECT_NEAR(r.f.Re[60], 1e4, 1e-8);
    EXPECT_NEAR(r.f.Re[10], 0.1, 1e-15);
    ASSERT_EQ(r.z.size(), 63u);
    EXPECT_EQ(r.fmtx, 5000);
    EXPECT_EQ(r.fss, 60);
    EXPECT_EQ(r.ng, 2);
    // The last two belong to FreqMatrix and FreqSS; a caller's list comes back unchanged.
    const Result own = RunText(text, {5000, 60});
    ASSERT_EQ(own.f.Count, 2);
    EXPECT_EQ(own.f.Re[0], 5000);
    EXPECT_EQ(own.f.Re[1], 60);
    ASSERT_EQ(own.z.size(), 4u);
    EXPECT_EQ(own.z[0], r.z[61]);
    EXPECT_EQ(own.y[1], r.y[62]);

    // Bergeron and PI: one matrix at F unless the caller gives a list.
    const Result single = RunText(Header(2, "SkinEffect 1\n") + line);
    ASSERT_EQ(single.f.Count, 1);
    EXPECT_EQ(single.f.Re[0], 50);
    EXPECT_EQ(single.z.size(), 1u);

    // ScaleOpt 1 is ScaleOpt 0 per km; 2 divides by ω·μ0 and ω·ε0.
    const Result perM = RunText(Header(2, "SkinEffect 1\n") + line, {50, 1e5}, 0);
    const Result perKm = RunText(Header(2, "SkinEffect 1\n") + line, {50, 1e5}, 1);
    const Result byOmega = RunText(Header(2, "SkinEffect 1\n") + line, {50, 1e5}, 2);
    for (size_t k = 0; k < 2; ++k)
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 2; ++j) {
                EXPECT_LT(std::abs(perKm.z[k][i][j] - 1000.0 * perM.z[k][i][j]), 1e-13 * std::abs(perKm.z[k][i][j]));
                EXPECT_LT(std::abs(perKm.y[k][i][j] - 1000.0 * perM.y[k][i][j]), 1e-13 * std::abs(perKm.y[k][i][j]));
                const double w = 2 * M_PI * perM.f.Re[k];
                EXPECT_LT(std::abs(byOmega.z[k][i][j] - perM.z[k][i][j] / (w * kMu0)),
                          1e-9 * std::abs(byOmega.z[k][i][j]));
                EXPECT_LT(std::abs(byOmega.y[k][i][j] - perM.y[k][i][j] / (w * 8.854187817e-12)),
                          1e-9 * std::abs(byOmega.y[k][i][j]));
            }
}

TEST(LineParams, CasesAgreeWithTextbookReference) {
    const std::vector<double> freqs{0.01, 1, 50, 1e3, 1e5, 1e6};
    std::vector<std::filesystem::path> cases;
    for (const auto& entry :
         std::filesystem::directory_iterator(testsupport::sourceDir() / "tests/linecable/params/cases"))
        if (entry.path().extension() == ".case")
            cases.push_back(entry.path());
    ASSERT_GE(cases.size(), 9u);
    std::vector<std::string> args;
    for (const auto& c : cases)
        args.push_back(c.string());
    args.push_back("/");
    for (double f : freqs) {
        std::ostringstream s;
        s.precision(17);
        s << f;
        args.push_back(s.str());
    }
    // One block of frequencies per case, in the order given.
    const std::string out = RunPython("overhead_ref.py", args);
    std::vector<std::string> blocks;
    for (size_t at = out.find("case "); at != std::string::npos;) {
        const size_t next = out.find("case ", at + 5);
        const size_t body = out.find('\n', at) + 1;
        blocks.push_back(out.substr(body, next == std::string::npos ? std::string::npos : next - body));
        at = next;
    }
    ASSERT_EQ(blocks.size(), cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].filename().string());
        const Printed ref = ParsePrinted(blocks[c]);
        const Result got = RunText(testsupport::readFile(cases[c]), freqs);
        ASSERT_EQ(ref.z.size(), freqs.size());
        ASSERT_EQ(got.z.size(), freqs.size());
        for (size_t k = 0; k < freqs.size(); ++k) {
            SCOPED_TRACE(freqs[k]);
            EXPECT_LT(RelativeDifference(got.z[k], ref.z[k]), 1e-10);
            EXPECT_LT(RelativeDifference(got.y[k], ref.y[k]), 1e-10);
        }
    }
}

TEST(LineParams, InternalImpedanceAgainstClosedForms) {
    // Solid wire against the Kelvin-function form, either side of the switch
    // to the large-argument expansion at |xo| = 400.
    TLineCondData wire;
    wire.rout = 0.01;
    wire.sigma = 3.5e7;
    const double fSwitch = std::pow(400.0 / wire.rout, 2) / (2 * M_PI * kMu0 * wire.sigma);
    const std::vector<double> fs{0.01, 50, 1e4, 1e6, fSwitch * 0.98, fSwitch * 1.02};
    std::vector<std::string> args{"kelvin", "0.01", "3.5e7"};
    for (double f : fs) {
        std::ostringstream s;
        s.precision(17);
        s << f;
        args.push_back(s.str());
    }
    args.insert(args.end(), {"/", "tube", "0.004", "0.01", "3.5e7", "1", "50", "1e4", "1e6"});
    const std::vector<cd> values = Reference(args);
    ASSERT_EQ(values.size(), fs.size() + 4);
    for (size_t i = 0; i < fs.size(); ++i)
        EXPECT_LT(std::abs(Internal(wire, fs[i]) - values[i]), 1e-9 * std::abs(values[i])) << fs[i];
    const cd below = Internal(wire, fSwitch * (1 - 1e-9)), above = Internal(wire, fSwitch * (1 + 1e-9));
    EXPECT_LT(std::abs(above - below), 1e-6 * std::abs(below));

    // DC limits: resistance 1/(σπr²), internal inductance μ0/8π.
    const cd dc = Internal(wire, 1e-3);
    EXPECT_NEAR(dc.real(), 1 / (wire.sigma * M_PI * 1e-4), 1e-9 * dc.real());
    EXPECT_NEAR(dc.imag() / (2 * M_PI * 1e-3), kMu0 / (8 * M_PI), 1e-6 * kMu0 / (8 * M_PI));

    // A tube against Schelkunoff's formula.
    TLineCondData tube = wire;
    tube.rin = 0.004;
    const double tf[] = {1, 50, 1e4, 1e6};
    for (size_t i = 0; i < 4; ++i) {
        const cd schelkunoff = values[fs.size() + i];
        EXPECT_LT(std::abs(Internal(tube, tf[i]) - schelkunoff), 1e-9 * std::abs(schelkunoff)) << tf[i];
    }

    // A tube whose wall is a millionth of its radius: its resistance stays
    // at or above the wall's direct-current value at every frequency, the
    // large-argument side of the switch included, and it keeps Schelkunoff's
    // value there.
    TLineCondData thin = wire;
    thin.rin = 0.01 * (1 - 1e-6);
    const double thinF[] = {50, 1e4, 1e6, 1e8};
    const std::vector<cd> thinRef =
        Reference({"tube", "0.009999990000000001", "0.01", "3.5e7", "50", "1e4", "1e6", "1e8"});
    ASSERT_EQ(thinRef.size(), 4u);
    const double thinDc = 1 / (thin.sigma * M_PI * (thin.rout * thin.rout - thin.rin * thin.rin));
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(thinF[i]);
        const cd z = Internal(thin, thinF[i]);
        EXPECT_GE(z.real(), thinDc * (1 - 1e-9));
        EXPECT_LT(std::abs(z - thinRef[i]), 1e-6 * std::abs(thinRef[i]));
    }

    // A given reactance X at F: resis + j(f/F)·X (the resistance through the
    // normalized form with μ0/2π as 2e-7, so to 1e-9).
    const std::string text = Header(1) + "line 1 1 0 1 0.2 0.5 0 10 10 0 0\n";
    const auto given = Conductors(text);
    for (double f : {1.0, 50.0, 1e4}) {
        const cd z = Internal(given[0], f);
        EXPECT_NEAR(z.real(), 0.2 / 1000, 1e-9 * 0.2 / 1000);
        EXPECT_NEAR(z.imag(), f / 50 * 0.5 / 1000, 1e-12 * f / 50 * 0.5 / 1000);
    }
}

TEST(LineParams, EarthReturnAgainstCarson) {
    // Mutual impedance of two conductors minus its perfect-ground part is the
    // earth-return correction; complex depth approximates Carson's integral
    // to a few percent.
    const double f[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    struct Geometry {
        double rho, x;
    };
    const Geometry geometries[] = {{10, 0}, {10, 12}, {100, 0}, {100, 12}, {1000, 0}, {1000, 12}};
    std::vector<std::string> args;
    for (const Geometry& g : geometries) {
        if (!args.empty())
            args.push_back("/");
        args.insert(args.end(), {"carson", "30", std::to_string(g.x), std::to_string(g.rho)});
        for (double fi : f)
            args.push_back(std::to_string(fi));
    }
    const std::vector<cd> carson = Reference(args);
    ASSERT_EQ(carson.size(), std::size(f) * std::size(geometries));
    double worst = 0;
    size_t n = 0;
    for (const Geometry& g : geometries) {
        std::ostringstream text;
        text << "LineCablePipe 1\nNumPhases 2\nF 50\nSkinEffect 1\nRho " << g.rho << "\n"
             << "line 1 1 0 1 0.1 0 0 10 10 0 0\nline 2 1 0 1 0.1 0 " << g.x << " 20 20 0 0\n";
        const Result r = RunText(text.str(), std::vector<double>(std::begin(f), std::end(f)), 0);
        const double dImage = std::hypot(g.x, 30.0), d = std::hypot(g.x, 10.0);
        for (size_t k = 0; k < std::size(f); ++k, ++n) {
            const cd perfect(0.0, f[k] * kMu0 * std::log(dImage / d));
            const double err = std::abs(r.z[k][0][1] - perfect - carson[n]) / std::abs(carson[n]);
            EXPECT_LT(err, 0.06) << "rho " << g.rho << " x " << g.x << " f " << f[k];
            worst = std::max(worst, err);
        }
    }
    // And it is an approximation, not the same formula.
    EXPECT_GT(worst, 1e-3);
}

TEST(LineParams, NoticesAndErrors) {
    struct Row {
        const char* what;
        std::string text;
        std::vector<double> f;
        const char* expected;
    };
    const std::string one = "line 1 1 0 1 0.1 0 0 10 10 0 0\n";
    const Row rows[] = {
        {"F 0", "LineCablePipe 1\nF 0\n" + one, {}, "The frequency F = 0 Hz is not positive"},
        {"list entry", Header(1) + one, {50, -1}, "The frequency of list entry 2 = -1 Hz is not positive"},
        {"FreqMatrix", Header(1, "ModelType 2\nFreqSS 50\n") + one, {}, "The frequency FreqMatrix = 0 Hz"},
        {"FreqSS", Header(1, "ModelType 5\nFreqMatrix 50\n") + one, {}, "The frequency FreqSS = 0 Hz"},
        {"ground wires only", "Name L1\n" + Header(1, "Transposed 1\n") + "line 0 1 0 1 0.1 0 0 10 10 0 0\n",
         {},
         "Section L1: phase 1 has no conductor row (Ph.no.); the 1 phases of the component each need one."},
        {"pipe on the surface line",
         "Name C1\nLineCablePipe 3\nNumPhases 1\ncable 1 0.02 0 0.05\nconductor 0 0.01 1.7e-8 1 1 2.3 0 0 0 0\n"
         "pipe 0.1 0.11 0.12 1e-7 100 1 1 0 0 0 0 0 0 0 1\n",
         {},
         "Section C1, pipe: Depth 0 lies on the surface line; with the pipe in the ground it has no earth-return "
         "impedance."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string message;
        try {
            RunText(row.text, row.f);
        } catch (const ELCCParamsError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind(row.expected, 0), 0u) << message;
    }
}

TEST(LineParams, ReductionAndTransposition) {
    const std::string phases = "line 1 1 0 1.5 0.05 0 -8 22 14 0 0\nline 2 1 0 1.5 0.05 0 0 22 14 0 0\n"
                               "line 3 1 0 1.5 0.05 0 8 22 14 0 0\n";
    const std::string ground = "line 0 1 0 0.5 0.9 0 -4 30 24 0 0\nline 0 1 0 0.5 0.9 0 4 30 24 0 0\n";
    // Segmented ground wires: Z is the phase block unchanged, P is still
    // reduced.
    const Result bare = RunText(Header(3, "SkinEffect 1\n") + phases);
    const Result seg = RunText(Header(3, "SkinEffect 1\nSegmGrnd 1\n") + ground + phases);
    const Result kron = RunText(Header(3, "SkinEffect 1\n") + ground + phases);
    EXPECT_LT(RelativeDifference(seg.z[0], bare.z[0]), 1e-14);
    EXPECT_LT(RelativeDifference(seg.y[0], kron.y[0]), 1e-14);
    EXPECT_GT(RelativeDifference(seg.y[0], bare.y[0]), 1e-3);

    // Four subconductors per phase still give 3 × 3.
    const Result quad = RunText(Header(3, "SkinEffect 1\nAutoBundle 1\n") +
                                "line 1 4 0 1 0.1 0 -8 20 20 45 0\nline 2 4 0 1 0.1 0 0 20 20 45 0\n"
                                "line 3 4 0 1 0.1 0 8 20 20 45 0\n");
    EXPECT_EQ(quad.ng, 3);
    EXPECT_EQ(quad.z[0].size(), 3u);

    // Transposed 0 leaves the line unbalanced; 1 balances all phases.
    EXPECT_FALSE(kron.balanced);
    const Result t1 = RunText(Header(3, "SkinEffect 1\nTransposed 1\n") + ground + phases);
    EXPECT_TRUE(t1.balanced);
    for (const CMatrix* m : {&t1.z[0], &t1.y[0]})
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_LT(std::abs((*m)[i][j] - (*m)[i == j ? 0 : 0][i == j ? 0 : 1]), 1e-12 * std::abs((*m)[0][0]));
            }

    // BalanceMatrix with blocks of three on seven phases: the one-phase block
    // keeps its diagonal, its couplings are averaged.
    TMatrix m(7, true);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            m.SetComplex(i, j, TComplex(1 + i + 7 * j + (i == j ? 50 : 0), 0.5 * i));
    const TMatrix before = m;
    EXPECT_TRUE(TLCCParams::BalanceMatrix(m, 3, true));
    EXPECT_EQ(m.GetComplex(6, 6), before.GetComplex(6, 6));
    EXPECT_EQ(m.GetComplex(0, 0), m.GetComplex(2, 2));
    EXPECT_EQ(m.GetComplex(0, 0).Re, (before.GetValue(0, 0) + before.GetValue(1, 1) + before.GetValue(2, 2)) / 3);
    EXPECT_EQ(m.GetComplex(1, 0), m.GetComplex(0, 2));
    EXPECT_EQ(m.GetComplex(1, 0).Re, (before.GetValue(0, 1) + before.GetValue(0, 2) + before.GetValue(1, 2)) / 3);
    double coupling = 0;
    for (int j = 3; j < 6; ++j)
        coupling += before.GetValue(6, j) / 3;
    for (int j = 3; j < 6; ++j)
        EXPECT_DOUBLE_EQ(m.GetValue(6, j), coupling);
}

}  // namespace line_params_test
