// Bergeron and nominal PI models made inside the program: their cards column
// by column, their numbers against numpy, and the refusals that come before
// any text.
#include "linecable/fitting/InternalModels.h"
#include "linecable/params/SectionText.h"
#include "tests/linecable/fitting/FitCasesFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace internal_models_test {

namespace {

using namespace rz;
using fitcases::CasePath;
using fitcases::SplitLines;

TSectionData LoadCase(const std::string& name) {
    return ReadSectionText(testsupport::readFile(CasePath(name)));
}

// A "Matrix Import" section of n phases with the same Z and Y on the
// diagonal of every phase and `offDiagonal` coupling, at frequency f.
struct Imported {
    TSectionData section;
    TMatrixData data;
};

Imported Diagonal(int32_t n, TComplex z, TComplex y, double f, uint8_t modelType, TComplex yOff = {0, 0}) {
    Imported m;
    m.section.LineCablePipe = 4;
    m.section.NumPhases = n;
    m.section.F = f;
    m.section.Length = 10;
    m.section.ModelType = modelType;
    auto zm = std::make_unique<TMatrix>(n, true);
    auto ym = std::make_unique<TMatrix>(n, true);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k) {
            zm->SetComplex(i, k, i == k ? z : TComplex{0, 0});
            ym->SetComplex(i, k, i == k ? y : yOff);
        }
    m.data.ZMatrices.Add(std::move(zm));
    m.data.YMatrices.Add(std::move(ym));
    m.data.Frequencies.SetSize(1, false);
    m.data.Frequencies.Put(0, f);
    return m;
}

TEST(InternalModels, AgainstNumpy) {
    testsupport::TempDir dir;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-model/lcc-model").string();
    for (const char* kind : {"bergeron", "pi"})
        for (const char* name : {"bergeron_line3", "bergeron_line3_transposed", "bergeron_line12", "pi_line3_short",
                                 "bergeron_cable3_trefoil", "bergeron_cable6_screens", "bergeron_pipe3",
                                 "bergeron_line3_groundwires", "bergeron_pipe138", "bergeron_threecore11",
                                 "bergeron_armoured9"}) {
            SCOPED_TRACE(std::string(kind) + " " + name);
            std::string fields, text, out;
            ASSERT_EQ(testsupport::runCommand({tool, CasePath(name).string(), kind, "--fields"}, &fields, false), 0);
            ASSERT_EQ(testsupport::runCommand({tool, CasePath(name).string(), kind}, &text, false), 0);
            testsupport::writeFile(dir / "fields.txt", fields);
            testsupport::writeFile(dir / "text.txt", text);
            EXPECT_EQ(testsupport::runCommand(
                          {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/line_model_ref.py").string(),
                           kind, (dir / "fields.txt").string(), (dir / "text.txt").string()},
                          &out),
                      0)
                << out;
            EXPECT_EQ(out, "ok\n");
        }
}

// The Model page's "Modal impedance calculation" of a cable's Bergeron
// model: sqrt(Im Z / Im Y) (the mode's own L and C), or Re sqrt(Z / Y) of
// the lossy mode. One imported phase of typed Z and Y carries its mode as it
// is; its surge impedance is the typed numbers' own.
TEST(InternalModels, BergeronModalImpedanceAsThePageAsks) {
    const TComplex z{0.5, 0.3}, y{2e-6, 2.5e-4};
    const std::complex<double> zc(z.Re, z.Im), yc(y.Re, y.Im);
    const struct {
        uint8_t irsep;
        double expected;
    } rows[] = {{0, std::sqrt(z.Im / y.Im)}, {1, std::sqrt(zc / yc).real()}};
    ASSERT_GT(std::fabs(rows[0].expected - rows[1].expected), 1e-3 * rows[0].expected);
    for (const auto& row : rows) {
        Imported m = Diagonal(1, z, y, 50, 0);
        m.section.IRSEP = row.irsep;
        RecordingFitServices services;
        TBergeronModel model;
        std::string failure;
        ASSERT_TRUE(MakeBergeronModel(m.section, &m.data, services, model, failure)) << failure;
        EXPECT_NEAR(model.ModalLosses.GetImag(0), row.expected, 1e-9 * row.expected) << int(row.irsep);
    }
}

TEST(InternalModels, BergeronCards) {
    struct Row {
        const char* name;
        int32_t phases, withValues;
        const char* tail; // columns 75 on of a card with values
        size_t matrixLines;
    };
    const Row rows[] = {
        {"bergeron_line3", 3, 3, " 1  32", 6},            // count code 3, Output 2
        {"bergeron_line3_transposed", 3, 2, " 1     2", 0}, // three blanks for the code
        {"bergeron_line12", 12, 12, " 1  C0", 2 * 12 * 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSectionData s = LoadCase(row.name);
        RecordingFitServices services;
        TBergeronModel model;
        std::string failure;
        ASSERT_TRUE(MakeBergeronModel(s, nullptr, services, model, failure)) << failure;
        const std::vector<std::string> lines = SplitLines(model.Text);
        ASSERT_EQ(lines.size(), 2 + row.phases + row.matrixLines + 2);
        EXPECT_EQ(lines[0], "$UNITS,0.,0.");
        EXPECT_EQ(lines[1], "$VINTAGE,1");
        EXPECT_EQ(lines[lines.size() - 2], "$UNITS,-1,-1");
        EXPECT_EQ(lines.back(), "$VINTAGE,-1");
        for (int32_t k = 1; k <= row.phases; ++k) {
            const std::string& card = lines[static_cast<size_t>(k + 1)];
            const std::string num = k <= 9 ? "-" + std::to_string(k) : std::to_string(k);
            const std::string pad = (k < 10 ? "00" : "0") + std::to_string(k);
            EXPECT_EQ(card.substr(0, 26), num + "IN_" + pad + "OUT" + pad + std::string(12, ' '));
            if (k > row.withValues) {
                EXPECT_EQ(card.size(), 26u);
                continue;
            }
            for (size_t blank : {26u, 38u, 50u, 62u})
                EXPECT_EQ(card[blank], ' ') << card;
            EXPECT_EQ(card.substr(74), row.tail);
            // R' (0 for a negative modal resistance, which the field keeps)
            const double r = model.ModalLosses.GetValue(k - 1);
            EXPECT_EQ(std::stod(card.substr(27, 11)) == 0.0, r < 0.0) << card;
            EXPECT_NEAR(std::stod(card.substr(39, 11)), model.ModalLosses.GetImag(k - 1),
                        1e-8 * model.ModalLosses.GetImag(k - 1));
            EXPECT_EQ(std::stod(card.substr(63, 11)), -s.Length);
        }
        EXPECT_EQ(model.ModalTransform.Rows, row.phases);
        EXPECT_EQ(model.ModalLosses.Count, row.phases);
        EXPECT_EQ(model.ModalTravelTimes.Count, row.phases);
    }
    // The twelve-phase line has negative modal resistances.
    TSectionData s = LoadCase("bergeron_line12");
    RecordingFitServices services;
    TBergeronModel model;
    std::string failure;
    ASSERT_TRUE(MakeBergeronModel(s, nullptr, services, model, failure));
    int negative = 0;
    for (int32_t i = 0; i < 12; ++i)
        negative += model.ModalLosses.GetValue(i) < 0.0;
    EXPECT_GT(negative, 0);
}

// Every mode travels on its own L = Zc/v and C = 1/(Zc·v); taken back to
// phases through the model's transformation they are the section's L and C,
// whatever the losses. The cable's cores are coaxial with grounded screens:
// C is 2π·ε0·εr/ln(b/a) on the diagonal and nothing between phases.
TEST(InternalModels, BergeronModesCarryTheSectionsLAndC) {
    // Sections whose modes decouple by a nearly real transformation: the
    // modes' own L and C back in phases are the section's within 1 %. (A
    // strongly lossy coupling makes T complex; the complex modal Z and Y
    // still give the section's back, which line_model_ref.py checks for
    // every case.)
    // A cable's modes come from the real eigenvectors of C·L: every cable
    // whose L and C store energy gets its model (pipe-type, three-core and
    // armoured cables with screens, sheaths and armours kept among them), and
    // its L and C come back in phases to rounding.
    const char* names[] = {"bergeron_cable3_trefoil", "bergeron_line3_groundwires", "bergeron_line3",
                           "bergeron_line3_transposed", "bergeron_cable6_screens", "bergeron_pipe3",
                           "bergeron_pipe138", "bergeron_threecore11", "bergeron_armoured9"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const bool cable = std::string(name).find("line") == std::string::npos;
        TSectionData s = LoadCase(name);
        RecordingFitServices services;
        TBergeronModel bergeron;
        TPiModel pi;
        std::string failure;
        ASSERT_TRUE(MakeBergeronModel(s, nullptr, services, bergeron, failure)) << failure;
        ASSERT_TRUE(MakePiModel(s, nullptr, services, pi, failure)) << failure;
        const int32_t n = bergeron.ModalTransform.Rows;
        const double w = 2.0 * std::numbers::pi * bergeron.Frequency, lenKm = bergeron.LengthM / 1000.0;
        TMatrix t = bergeron.ModalTransform, tt = t, lm(n, true), cm(n, true);
        t.MakeComplex();
        tt.MakeComplex();
        tt.Transpose(false);
        for (int32_t k = 0; k < n; ++k) {
            const double zc = bergeron.ModalLosses.GetImag(k);
            const double v = lenKm / bergeron.ModalTravelTimes.GetValue(k);
            lm.SetComplex(k, k, {zc / v, 0.0});
            cm.SetComplex(k, k, {1.0 / (zc * v), 0.0});
        }
        // C = T·Cm·Tᵀ and L = T⁻ᵀ·Lm·T⁻¹.
        TMatrix ti = t;
        ti.Invert();
        TMatrix tit = ti;
        tit.Transpose(false);
        TMatrix a, c, b, l;
        a.Multiply(t, cm);
        c.Multiply(a, tt);
        b.Multiply(tit, lm);
        l.Multiply(b, ti);
        double cMax = 0.0, lMax = 0.0;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                cMax = std::max(cMax, std::fabs(pi.PiShunt.GetImag(i, j)) / w);
                lMax = std::max(lMax, std::fabs(pi.PiSeries.GetImag(i, j)) / w);
            }
        const double tolerance = cable ? 1e-9 : 1e-2;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                EXPECT_NEAR(c.GetValue(i, j), pi.PiShunt.GetImag(i, j) / w, tolerance * cMax) << i << " " << j;
                EXPECT_NEAR(c.GetImag(i, j), 0.0, tolerance * cMax) << i << " " << j;
                EXPECT_NEAR(l.GetValue(i, j), pi.PiSeries.GetImag(i, j) / w, tolerance * lMax) << i << " " << j;
                EXPECT_NEAR(l.GetImag(i, j), 0.0, tolerance * lMax) << i << " " << j;
            }
        // Every mode travels, below the speed of light.
        for (int32_t k = 0; k < n; ++k) {
            const double v = lenKm / bergeron.ModalTravelTimes.GetValue(k);
            EXPECT_GT(v, 1e3) << k;
            EXPECT_LT(v, 299792.458 * (1 + 1e-6)) << k;
        }
        if (std::string(name) == "bergeron_cable3_trefoil") {
            const double coax = 2.0 * std::numbers::pi * 8.8541878128e-12 * 2.5 / std::log(16.5 / 9.2) * 1000.0;
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j)
                    EXPECT_NEAR(c.GetValue(i, j), i == j ? coax : 0.0, 1e-4 * coax) << i << " " << j;
        }
    }
}

TEST(InternalModels, PiCards) {
    // Lossless overhead line of 1.5 km: the comment, six cards, no shunt cards.
    TSectionData s = LoadCase("pi_line3_short");
    RecordingFitServices services;
    TPiModel model;
    std::string failure;
    ASSERT_TRUE(MakePiModel(s, nullptr, services, model, failure)) << failure;
    std::vector<std::string> lines = SplitLines(model.Text);
    ASSERT_EQ(lines.size(), 3u + 6u + 2u);
    EXPECT_EQ(lines[0], "C Nominal Pi-equivalent model by Rorazod with length = 1500 (meter)");
    EXPECT_EQ(lines[3].substr(0, 26), "01IN_001OUT001            ");
    EXPECT_EQ(lines[4].substr(0, 26), "02IN_002OUT002            ");
    EXPECT_EQ(lines[5].substr(0, 26), std::string(26, ' '));
    EXPECT_EQ(lines[6].substr(0, 26), "03IN_003OUT003            ");
    EXPECT_EQ(model.PiSeries.Rows, 3);
    EXPECT_EQ(model.PiShunt.Rows, 3);

    // Shunt conductance: two cards per phase sum and per coupling, 2/(G·ℓ).
    Imported m = Diagonal(2, {0.05, 0.4}, {1e-6, 3e-6}, 50, 1, {-2e-7, -5e-7});
    ASSERT_TRUE(MakePiModel(m.section, &m.data, services, model, failure)) << failure;
    lines = SplitLines(model.Text);
    const std::vector<std::string> shunt(lines.begin() + 6, lines.end() - 2);
    ASSERT_EQ(shunt.size(), 6u);
    EXPECT_EQ(shunt[0].substr(0, 26), "  IN_001" + std::string(18, ' '));
    EXPECT_EQ(shunt[1].substr(0, 26), "  OUT001" + std::string(18, ' '));
    EXPECT_EQ(shunt[2].substr(0, 26), "  IN_001IN_002" + std::string(12, ' '));
    EXPECT_EQ(shunt[3].substr(0, 26), "  OUT001OUT002" + std::string(12, ' '));
    EXPECT_EQ(shunt[4].substr(0, 26), "  IN_002" + std::string(18, ' '));
    EXPECT_DOUBLE_EQ(std::stod(shunt[0].substr(26)), 2.0 / (8e-7 * 10)); // |1e-6 − 2e-7|·10 km
    EXPECT_DOUBLE_EQ(std::stod(shunt[2].substr(26)), -2.0 / (-2e-7 * 10));
    EXPECT_EQ(shunt[0].size(), 42u);
}

TEST(InternalModels, RefusedBeforeAnyText) {
    struct Row {
        const char* what;
        Imported data;
        bool bergeron;
        const char* message;
    };
    const Row rows[] = {
        {"PI of 100 phases", Diagonal(100, {0.05, 0.4}, {0, 3e-6}, 50, 1), false,
         "Phase 100 cannot be named on the cards of a PI model (at most 99 phases)."},
        {"Bergeron of 62 phases", Diagonal(62, {0.05, 0.4}, {0, 3e-6}, 50, 0), true,
         "Phase 62 cannot be named on the cards of a Bergeron model (at most 61 phases)."},
        {"no capacitance", Diagonal(1, {0.05, 0.4}, {1e-6, 0}, 50, 0), true,
         "The section's shunt capacitance is not positive definite (phase 1): that phase has no travelling mode, so "
         "no Bergeron model is made of it."},
        {"no travelling part", Diagonal(1, {0.05, 0}, {1e-6, 3e-6}, 50, 0), true,
         "Mode 1 has no travelling part (its inductance or capacitance is not above 0): its velocity and surge "
         "impedance cannot be computed."},
        {"Bergeron at 0 Hz", Diagonal(1, {0.05, 0.4}, {0, 3e-6}, 0, 0), true,
         "The calculation frequency is 0 Hz: the model needs a frequency above 0 Hz."},
        {"PI at 0 Hz", Diagonal(1, {0.05, 0.4}, {0, 3e-6}, 0, 1), false,
         "The calculation frequency is 0 Hz: the model needs a frequency above 0 Hz."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingFitServices services;
        TSectionData s = row.data.section;
        std::string failure;
        TBergeronModel bergeron;
        bergeron.Text = "old";
        TPiModel pi;
        pi.Text = "old";
        const bool ok = row.bergeron ? MakeBergeronModel(s, &row.data.data, services, bergeron, failure)
                                     : MakePiModel(s, &row.data.data, services, pi, failure);
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure, row.message);
        EXPECT_EQ(services.Texts("error"), std::vector<std::string>{row.message});
        EXPECT_EQ(bergeron.Text, "old");
        EXPECT_EQ(pi.Text, "old");
        EXPECT_EQ(bergeron.ModalLosses.Count, 0);
    }
    // The limits themselves still get their cards: 61 phases give code 'z',
    // 99 PI rows give "99".
    Imported b = Diagonal(61, {0.05, 0.4}, {0, 3e-6}, 50, 0);
    RecordingFitServices services;
    TBergeronModel bergeron;
    std::string failure;
    ASSERT_TRUE(MakeBergeronModel(b.section, &b.data, services, bergeron, failure)) << failure;
    EXPECT_EQ(SplitLines(bergeron.Text)[2].substr(78, 1), "z");
    Imported p = Diagonal(99, {0.05, 0.4}, {0, 3e-6}, 50, 1);
    TPiModel pi;
    ASSERT_TRUE(MakePiModel(p.section, &p.data, services, pi, failure)) << failure;
    EXPECT_NE(pi.Text.find("\r\n99IN_099OUT099"), std::string::npos);
}

} // namespace

namespace {

// The PI cards of a 3-phase section as a circuit-simulator netlist: its
// six-port admittance at the calculation frequency is the nominal PI of
// Z·ℓ and Y·ℓ/2.
TEST(InternalModels, PiCardsInNgspice) {
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v ngspice"}) != 0)
        GTEST_SKIP() << "ngspice not installed";
    testsupport::TempDir dir;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-model/lcc-model").string();
    std::string fields, text, out;
    ASSERT_EQ(testsupport::runCommand({tool, CasePath("bergeron_line3").string(), "pi", "--fields"}, &fields, false),
              0);
    ASSERT_EQ(testsupport::runCommand({tool, CasePath("bergeron_line3").string(), "pi"}, &text, false), 0);
    testsupport::writeFile(dir / "fields.txt", fields);
    testsupport::writeFile(dir / "text.txt", text);
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                       (testsupport::sourceDir() / "tests/tools/pi_ngspice_check.py").string(),
                                       (dir / "fields.txt").string(), (dir / "text.txt").string(),
                                       dir.path().string()},
                                      &out),
              0)
        << out;
    EXPECT_NE(out.find("\nok\n"), std::string::npos) << out;
}

} // namespace

}  // namespace internal_models_test
