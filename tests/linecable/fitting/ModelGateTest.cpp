// The gate of the line/cable models made inside the program: a section whose
// matrices or model numbers are not finite, or that would make energy, is
// refused with the quantity and the data that give it, and the model it
// would replace stays; valid sections of every kind pass it.
#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/InternalModels.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/params/SectionText.h"
#include "numerics/SymmetricSpread.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <random>
#include <string>

namespace model_gate_test {

namespace {

using namespace rz;

TSectionData LoadCase(const std::string& name) {
    return ReadSectionText(
        testsupport::readFile(testsupport::sourceDir() / "tests/linecable/fitting/cases" / (name + ".case")));
}

enum class Kind { Bergeron, Pi, ULM, JMarti, Semlyen };
const char* KindName(Kind k) {
    switch (k) {
    case Kind::Bergeron: return "Bergeron";
    case Kind::Pi: return "PI";
    case Kind::ULM: return "ULM";
    case Kind::Semlyen: return "Semlyen";
    default: return "JMarti";
    }
}

// Makes the model of `kind`; the failure text when refused, with whether
// the model kept its old text.
struct Made {
    bool ok = false;
    bool untouched = true;
    std::string failure;
    std::vector<std::string> errors;
};

Made Make(TSectionData s, Kind kind) {
    RecordingFitServices services;
    Made r;
    TMatrixData none;
    switch (kind) {
    case Kind::Bergeron: {
        s.ModelType = 0;
        TBergeronModel m;
        m.Text = "old";
        r.ok = MakeBergeronModel(s, nullptr, services, m, r.failure);
        r.untouched = m.Text == "old";
        break;
    }
    case Kind::Pi: {
        s.ModelType = 1;
        TPiModel m;
        m.Text = "old";
        r.ok = MakePiModel(s, nullptr, services, m, r.failure);
        r.untouched = m.Text == "old";
        break;
    }
    case Kind::ULM: {
        s.ModelType = 5;
        s.DefFitting = true;
        TULMData u;
        TULMFitSummary summary;
        r.ok = FitULM(s, none, false, services, u, summary, r.failure);
        r.untouched = u.NumPhases == 0;
        break;
    }
    case Kind::JMarti: {
        s.ModelType = 2;
        s.DefFitting = true;
        TModalModel m;
        r.ok = FitJMarti(s, none, false, services, m, r.failure);
        r.untouched = m.Modes.empty();
        break;
    }
    case Kind::Semlyen: {
        s.ModelType = 3;
        TModalModel m;
        r.ok = FitSemlyen(s, false, services, m, r.failure);
        r.untouched = m.Modes.empty();
        break;
    }
    }
    r.errors = services.Texts("error");
    return r;
}

struct GateCase {
    const char* what;
    const char* base;
    std::function<void(TSectionData&)> set;
    const char* fragment; // in the refusal
};

TEST(ModelGate, SectionsThatGiveNoPhysicalLineAreRefusedByEveryModel) {
    const GateCase cases[] = {
        // Values beyond any line are refused by the field typed, not by
        // whatever they break further on.
        {"overhead line of 1e308 km", "bergeron_line3", [](TSectionData& s) { s.Length = 1e308; },
         "Length 1E308 km is beyond 100000 km"},
        {"conductor height 1e308 m", "bergeron_line3", [](TSectionData& s) { s.Lines[0].Vtow = s.Lines[0].Vmid = 1e308; },
         "conductor row 1: Vtower 1E308 m is beyond"},
        {"conductor position 1e308 m", "bergeron_line3", [](TSectionData& s) { s.Lines[1].Horiz = 1e308; },
         "conductor row 2: Horiz 1E308 m is beyond"},
        {"internal reactance 1e308 ohm/km", "bergeron_line3", [](TSectionData& s) {
             s.SkinEffect = false;
             s.Lines[2].React = 1e308;
         },
         "conductor row 3: React 1E308 ohm/km is beyond"},
        {"earth resistivity 1e308", "bergeron_line3", [](TSectionData& s) { s.Rho = 1e308; },
         "Rho 1E308 ohm*m is beyond"},
        {"insulation permittivity 1e308", "bergeron_cable3_trefoil",
         [](TSectionData& s) { s.Cables[1].Conductors[0].epsI = 1e308; }, "cable 2, core: eps (ins) 1E308 is beyond"},
        {"insulation permittivity below the vacuum's", "bergeron_cable3_trefoil",
         [](TSectionData& s) { s.Cables[0].Conductors[1].epsI = 0.5; },
         "cable 1, sheath: the insulation's relative permittivity eps (ins) 0.5 is below 1"},
        {"cable length 1e308 m", "bergeron_cable3_trefoil", [](TSectionData& s) { s.Length = 1e308; },
         "Length 1E308 m is beyond"},
        {"pipe of negative resistivity", "bergeron_pipe3", [](TSectionData& s) { s.Pipe.rho = -1.8e-7; },
         "pipe: the resistivity -1.8E-7 ohm*m is negative."},
        {"pipe filling of permittivity 0", "bergeron_pipe3", [](TSectionData& s) { s.Pipe.eps1 = 0; },
         "pipe: eps (in) 0 is below 1"},
        {"core of negative resistivity", "bergeron_cable3_trefoil",
         [](TSectionData& s) {
             for (TSectionCable& c : s.Cables)
                 c.Conductors[0].rho = -2.826e-8;
         },
         "core: the resistivity Rho -2.826E-8 ohm*m is negative."},
    };
    for (const GateCase& c : cases)
        for (Kind kind : {Kind::Bergeron, Kind::Pi}) {
            SCOPED_TRACE(std::string(c.what) + ", " + KindName(kind));
            TSectionData s = LoadCase(c.base);
            c.set(s);
            const Made r = Make(s, kind);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.untouched);
            EXPECT_NE(r.failure.find(c.fragment), std::string::npos) << r.failure;
            EXPECT_EQ(r.errors.size(), 1u);
        }
}

// Sections drawn at random within what cables and lines are: none refused.
TEST(ModelGate, ValidRandomSectionsPass) {
    std::mt19937 rng(146);
    auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int trial = 0; trial < 24; ++trial) {
        SCOPED_TRACE(trial);
        TSectionData s;
        s.F = uni(20, 400);
        s.Rho = uni(5, 3000);
        if (trial % 2 == 0) {
            s = LoadCase("bergeron_line3");
            s.F = uni(20, 400);
            s.Length = uni(1, 300);
            s.Rho = uni(5, 3000);
            for (TSectionLine& l : s.Lines) {
                l.Rout = uni(0.5, 2.5);
                l.Rin = uni(0, 0.8) * l.Rout;
                l.Resis = uni(0.01, 0.5);
                l.Vtow = uni(8, 40);
                l.Vmid = uni(0.5, 1.0) * l.Vtow;
            }
        } else {
            s = LoadCase("bergeron_cable3_trefoil");
            s.F = uni(20, 400);
            s.Length = uni(100, 50000);
            const double a = uni(0.004, 0.03), b = a * uni(1.2, 3.0), eps = uni(2.0, 5.0);
            const double rout = b + 0.003, gap = uni(0.001, 0.2), depth = uni(0.5, 3.0);
            for (int i = 0; i < 3; ++i) {
                TSectionCable& c = s.Cables[static_cast<size_t>(i)];
                c.Conductors[0].Rout = a;
                c.Conductors[0].epsI = eps;
                c.Conductors[0].rho = uni(1.6e-8, 3e-8);
                c.Conductors[1].Rin = b;
                c.Conductors[1].Rout = b + uni(0.0001, 0.002);
                c.Rout = rout;
                c.PosX = i * (2 * rout + gap);
                c.PosY = depth;
            }
        }
        for (Kind kind : {Kind::Bergeron, Kind::Pi}) {
            const Made r = Make(s, kind);
            EXPECT_TRUE(r.ok) << KindName(kind) << ": " << r.failure;
        }
    }
}

TEST(ModelGate, FittedModelsOfValidSectionsPass) {
    for (const char* name : {"line3", "cable3"})
        for (Kind kind : {Kind::ULM, Kind::JMarti}) {
            SCOPED_TRACE(std::string(name) + ", " + KindName(kind));
            const Made r = Make(LoadCase(name), kind);
            EXPECT_TRUE(r.ok) << r.failure;
        }
}

// A fitted function F(s) = D + Σ r/(s − p) of an n-phase symmetric matrix,
// its upper triangle row by row.
struct Rational {
    int n = 1;
    std::vector<double> d;
    std::vector<TComplex> poles;
    std::vector<std::vector<TComplex>> residues; // per row of the triangle
};

std::string PassiveFailure(const Rational& f, double fLow, double fHigh, double dataDip = 0.0) {
    Vector poles, d;
    poles.SetSize(static_cast<int32_t>(f.poles.size()), true);
    for (size_t p = 0; p < f.poles.size(); ++p)
        poles.PutC(static_cast<int32_t>(p), f.poles[p]);
    d.SetSize(static_cast<int32_t>(f.d.size()), false);
    for (size_t i = 0; i < f.d.size(); ++i)
        d.Put(static_cast<int32_t>(i), f.d[i]);
    Matrix r;
    r.SetSize(static_cast<int32_t>(f.residues.size()), static_cast<int32_t>(f.poles.size()), true);
    for (size_t i = 0; i < f.residues.size(); ++i)
        for (size_t p = 0; p < f.poles.size(); ++p)
            r.PutC(static_cast<int32_t>(i), static_cast<int32_t>(p), f.residues[i][p]);
    RecordingFitServices services;
    try {
        CheckPassiveFit(poles, r, d, f.n, fLow, fHigh, dataDip, "characteristic admittance Yc", "S",
                        "YMin and YMax", services);
    } catch (const std::exception& e) {
        EXPECT_EQ(services.Texts("error").size(), 1u);
        return e.what();
    }
    EXPECT_TRUE(services.Texts("error").empty());
    return {};
}

constexpr double kW = 2.0 * 3.141592653589793;

// Fits that make energy somewhere in their band, each in its own way: all
// refused, naming the frequency and the fields.
TEST(ModelGate, FitsThatAreNotPassiveOverTheirBandAreRefused) {
    // A lightly damped pair at 5 kHz whose real part dips to −1 S within a
    // band of 0.05 Hz: only the pole's own frequency finds it.
    const double sigma = kW * 5e3 * 1e-5;
    const TComplex pair{-sigma, kW * 5e3};
    const struct {
        const char* what;
        Rational f;
        const char* where;
    } cases[] = {
        {"negative constant at the top of the band", {1, {-0.01}, {{-kW * 100, 0}}, {{{kW * 100, 0}}}},
         "not passive at"},
        {"negative residue at low frequency", {1, {1.0}, {{-kW * 100, 0}}, {{{-1000.0, 0}}}}, "at 0.1 Hz"},
        {"narrow resonance", {1, {1.0}, {pair, CConj(pair)}, {{{-2 * sigma, 0}, {-2 * sigma, 0}}}}, "at 5000"},
        {"coupling above the self terms",
         {2, {1.0, 0.0, 1.0}, {{-kW * 10, 0}}, {{{0, 0}}, {{kW * 30, 0}}, {{0, 0}}}},
         "at 0.1 Hz"},
        {"not a number", {1, {std::nan("")}, {{-kW * 100, 0}}, {{{1.0, 0}}}}, "not passive"},
        {"too few rows for its phases", {3, {1.0}, {}, {{}}}, "does not match its 3 phases"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string failure = PassiveFailure(c.f, 0.1, 1e6);
        EXPECT_NE(failure.find(c.where), std::string::npos) << failure;
        if (failure.find("not passive") != std::string::npos) {
            EXPECT_NE(failure.find("Check YMin and YMax."), std::string::npos) << failure;
        }
    }
}

// Data that dip below 0 themselves (closed forms at their limits, which the
// section's check judges) let the fit follow them twice as far, no further.
TEST(ModelGate, AFitMayFollowItsDataBelowZeroTwiceAsFar) {
    // Re F(jω) = −0.01 + 1/(1 + (f/100 Hz)²): a dip of 0.01 S at the top.
    const Rational dipping{1, {-0.01}, {{-kW * 100, 0}}, {{{kW * 100, 0}}}};
    EXPECT_NE(PassiveFailure(dipping, 0.1, 1e6, 0.0), "");
    EXPECT_NE(PassiveFailure(dipping, 0.1, 1e6, 0.004), "");
    EXPECT_EQ(PassiveFailure(dipping, 0.1, 1e6, 0.006), "");
}

// Positive-real functions drawn at random (positive constants, real poles
// with positive residues, pairs whose real part stays positive, and
// couplings that never outweigh the self terms) pass.
TEST(ModelGate, RandomPassiveFitsPass) {
    std::mt19937 rng(146);
    auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        Rational f;
        f.n = 1 + trial % 3;
        const int rows = f.n * (f.n + 1) / 2;
        f.residues.assign(static_cast<size_t>(rows), {});
        // Each pole's residues: a positive semi-definite matrix a·aᵀ for
        // a real pole, the same times (1 + j·b) with |b| below the pair's
        // damping ratio's bound for a pair, so each term is positive real.
        auto addTerm = [&](TComplex pole, bool pair) {
            std::vector<double> a(static_cast<size_t>(f.n));
            for (double& x : a)
                x = uni(-1, 1);
            const double scale = std::pow(10.0, uni(-3, 3));
            const double ratio = -pole.Re / std::fabs(pole.Im + 1e-300);
            const double b = pair ? uni(-1, 1) * std::min(ratio, 1.0) : 0.0;
            f.poles.push_back(pole);
            if (pair)
                f.poles.push_back(CConj(pole));
            int row = 0;
            for (int i = 0; i < f.n; ++i)
                for (int k = i; k < f.n; ++k, ++row) {
                    const double m = scale * a[static_cast<size_t>(i)] * a[static_cast<size_t>(k)];
                    f.residues[static_cast<size_t>(row)].push_back({m, m * b});
                    if (pair)
                        f.residues[static_cast<size_t>(row)].push_back({m, -m * b});
                }
        };
        for (int p = 0, count = 1 + trial % 7; p < count; ++p) {
            const double wp = kW * std::pow(10.0, uni(-1, 6));
            if (p % 2)
                addTerm({-wp * uni(0.05, 1.0), wp}, true);
            else
                addTerm({-wp, 0.0}, false);
        }
        // D: a diagonally dominant positive matrix.
        int row = 0;
        for (int i = 0; i < f.n; ++i)
            for (int k = i; k < f.n; ++k, ++row)
                f.d.push_back(i == k ? uni(1e-3, 1.0) * f.n : uni(-1e-3, 1e-3));
        const std::string failure = PassiveFailure(f, 0.1, 1e6);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// Lines and cables drawn at random: their fitted models all pass the gate.
TEST(ModelGate, FittedModelsOfRandomValidSectionsPass) {
    std::mt19937 rng(1146);
    auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        TSectionData s;
        if (trial % 2 == 0) {
            s = LoadCase("line3");
            s.Length = uni(5, 300);
            s.Rho = uni(10, 3000);
            for (TSectionLine& l : s.Lines) {
                l.Resis = l.Resis * uni(0.5, 2.0);
                l.Vtow = l.Vtow * uni(0.7, 1.5);
                l.Vmid = std::min(l.Vmid, l.Vtow) * uni(0.6, 1.0);
            }
        } else {
            s = LoadCase("cable3");
            s.Length = uni(1, 40);
            s.Rho = uni(10, 3000);
        }
        for (Kind kind : {Kind::ULM, Kind::JMarti, Kind::Semlyen}) {
            const Made r = Make(s, kind);
            EXPECT_TRUE(r.ok) << KindName(kind) << ": " << r.failure;
        }
    }
}

// Cables whose modes travel with nearly equal delays (a pipe-type cable with
// its screens kept, a three-core cable): their universal line model meets
// the section between its fitting frequencies as at them, checked by numpy
// on four points a decade more, and its H never amplifies a wave.
TEST(ModelGate, FittedPropagationStaysALineBetweenItsFittingFrequencies) {
    testsupport::TempDir dir;
    const std::string fit = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
    const std::string params = (testsupport::binaryDir() / "tools/lcc-params/lcc-params").string();
    for (const char* name : {"ulm_pipe138", "ulm_threecore11"}) {
        SCOPED_TRACE(name);
        const std::string path = (testsupport::sourceDir() / "tests/linecable/fitting/cases" / (std::string(name) + ".case")).string();
        std::string dump, zy, out;
        ASSERT_EQ(testsupport::runCommand({fit, path, "--model", "ulm"}, &dump, false), 0);
        ASSERT_NE(dump.find("result ok"), std::string::npos);
        // The fitting frequencies (0.1 Hz to 1 MHz, 10 a decade) and four
        // more between each pair.
        std::vector<std::string> argv{params, path};
        for (int k = 0; k <= 7 * 50; ++k) {
            std::ostringstream f;
            f.precision(17);
            f << 0.1 * std::pow(10.0, k / 50.0);
            argv.push_back(f.str());
        }
        ASSERT_EQ(testsupport::runCommand(argv, &zy, false), 0);
        testsupport::writeFile(dir / "dump.txt", dump);
        testsupport::writeFile(dir / "zy.txt", zy);
        ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                           (testsupport::sourceDir() / "tests/tools/fitted_h_ref.py").string(),
                                           (dir / "dump.txt").string(), (dir / "zy.txt").string(), "1"},
                                          &out, false),
                  0)
            << out;
        double gain = 0, hMax = 0, ycMax = 0, hAt = 0, ycAt = 0;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string a, b;
            words >> a >> b;
            if (a == "max" && b == "gain")
                words >> gain;
            else if (a == "max" && b == "hErr")
                words >> hMax;
            else if (a == "max" && b == "ycErr")
                words >> ycMax;
            else if (a == "samples") {
                words >> hAt >> b >> ycAt;
            }
        }
        EXPECT_LE(gain, 1.01) << out.substr(out.size() - 200);
        EXPECT_LE(hMax, std::max(10.0 * hAt, 0.02)) << out.substr(out.size() - 200);
        EXPECT_LE(ycMax, std::max(10.0 * ycAt, 0.02)) << out.substr(out.size() - 200);
    }
}

// A model whose propagation amplifies a wave rings up in a short
// energisation and is refused; the fitted models themselves stay bounded.
TEST(ModelGate, AmplifyingModelsGrowInTheirEnergisationAndAreRefused) {
    TSectionData s = LoadCase("line3");
    TULMData u;
    TULMFitSummary summary;
    RecordingFitServices services;
    std::string failure;
    ASSERT_TRUE(FitULM(s, TMatrixData{}, false, services, u, summary, failure)) << failure;
    const double fMax = summary.Frequencies.Get(summary.Frequencies.Count - 1);
    const TEnergisation good = EnergiseULM(u, fMax);
    EXPECT_FALSE(EnergisationGrew(good)) << good.Peak << " " << good.EarlyPeak << " " << good.LatePeak;
    EXPECT_LT(good.Peak, 3.0);
    EXPECT_GT(good.Duration, 19 * u.Tau.Get(u.ModesH - 1));
    TULMData loud = u;
    for (int32_t r = 0; r < loud.HResidues.Rows; ++r)
        for (int32_t p = 0; p < loud.HResidues.Cols; ++p)
            loud.HResidues.PutC(r, p, loud.HResidues.GetC(r, p) * 1.3);
    const TEnergisation grew = EnergiseULM(loud, fMax);
    EXPECT_TRUE(EnergisationGrew(grew)) << grew.Peak;
    try {
        CheckEnergisation(grew, "universal line model", "HMax", services);
        ADD_FAILURE() << "taken";
    } catch (const EFitRefused& e) {
        EXPECT_NE(std::string(e.what()).find("A short energisation of the universal line model (a step at one end, "
                                             "the other open) grows to"),
                  std::string::npos)
            << e.what();
    }

    // The modes of a JMarti and a Semlyen model alike.
    TSectionData m = LoadCase("modal_line3");
    TModalModel jm, sm;
    ASSERT_TRUE(FitJMarti(m, TMatrixData{}, false, services, jm, failure)) << failure;
    m.ModelType = 4;
    ASSERT_TRUE(FitSemlyen(m, false, services, sm, failure)) << failure;
    const double top = jm.Frequencies.Get(jm.Frequencies.Count - 1);
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        for (const double scale : {1.0, 1.3}) {
            TModeFit a = jm.Modes[static_cast<size_t>(k)], b = sm.Modes[static_cast<size_t>(k)];
            a.HResidues.Scale(scale);
            b.HResidues.Scale(scale);
            const TEnergisation ja = EnergiseImpedanceMode(a.CharPoles, a.CharResidues, a.CharConstant, a.HPoles,
                                                           a.HResidues, a.Tau, top);
            const TEnergisation sb = EnergiseAdmittanceMode(b.CharPoles, b.CharResidues, b.CharConstant, b.HPoles,
                                                            b.HResidues, b.Tau, top);
            EXPECT_EQ(EnergisationGrew(ja), scale > 1.0) << ja.Peak;
            EXPECT_EQ(EnergisationGrew(sb), scale > 1.0) << sb.Peak;
        }
    }
    // The frequency-domain checks by name.
    const auto refusal = [&](const std::function<void()>& check) {
        try {
            check();
        } catch (const EFitRefused& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal([&] { CheckPropagationGain(1.009, 100, 0, "propagation function H", "HMax", services); }), "");
    EXPECT_EQ(refusal([&] { CheckPropagationGain(1.1, 224000, 1e-4, "propagation function H", "HMax", services); }),
              "The fitted propagation function H amplifies a travelling wave 1.1 times at 224000 Hz, where a line "
              "only attenuates it: the model would not be stable. Check HMax, or raise Points/Dec.");
    EXPECT_EQ(refusal([&] { CheckFitBetweenSamples(0.5, 447000, 1e-3, 1.0, "propagation function H", "HMax", services); }),
              "The fitted propagation function H misses the section's by 0.5 at 447000 Hz, between its fitting "
              "frequencies, against at most 0.001 at them: the model would not follow the section there. Check "
              "HMax, or raise Points/Dec.");
    EXPECT_EQ(refusal([&] { CheckFitBetweenSamples(0.015, 447000, 1e-3, 1.0, "propagation function H", "HMax", services); }),
              "");
    Vector poles;
    poles.SetSize(2, true);
    poles.PutC(0, {-1.0, 0.0});
    poles.PutC(1, {-1.01, 0.0});
    Matrix residues;
    residues.SetSize(1, 2, true);
    residues.PutC(0, 0, {7e16, 0.0});
    residues.PutC(0, 1, {-7e16, 0.0});
    EXPECT_GT(ResidueCancellation(poles, residues, 1.0), 1e16);
    EXPECT_NE(refusal([&] {
                  CheckResidueCancellation(ResidueCancellation(poles, residues, 1.0), "propagation function H",
                                           "HMax", services);
              }).find("rests on residues that cancel one another"),
              std::string::npos);
}

// A line mode of constant surge impedance and a propagation that passes a
// share k of each wave after its travel time (a pole far above the run's
// band), switched onto an ideal 1 V step with its far end open: the waves
// add at the open end to 2k from the first arrival, 2k(1 - k^2) after the
// next round trip, and so on down towards 2k/(1 + k^2), the sending end
// holding 1 V. Forty steps of delay in runs of eight hundred: every arrival
// is read back from steps long gone. The real poles JMarti fits and the
// same mode in complex form (a pair of poles barely apart from the axis)
// give the same waves.
TEST(ModelGate, EnergisationFollowsTheWavesOfALossyLine) {
    constexpr double tau = 1e-4, fMax = 1e5, pole = -1e7;
    for (const bool complexForm : {false, true})
        for (const double k : {0.6, 0.7}) {
            SCOPED_TRACE(std::string(complexForm ? "complex" : "real") + " k " + std::to_string(k));
            Vector zPoles, zResidues, aPoles, aResidues;
            zPoles.SetSize(0, true);
            zResidues.SetSize(0, true);
            const int n = complexForm ? 2 : 1;
            aPoles.SetSize(n, true);
            aResidues.SetSize(n, true);
            for (int p = 0; p < n; ++p) {
                const double im = complexForm ? (p == 0 ? 1e2 : -1e2) : 0.0;
                aPoles.PutC(p, TComplex{pole, im});
                aResidues.PutC(p, TComplex{-k * pole / n, 0.0});
            }
            const TEnergisation e = EnergiseImpedanceMode(zPoles, zResidues, 400.0, aPoles, aResidues, tau, fMax);
            EXPECT_NEAR(e.Step, 1 / (4 * fMax), 1e-15);
            EXPECT_NEAR(e.Duration, 20 * tau, 1e-12);
            EXPECT_NEAR(e.Peak, std::max(1.0, 2 * k), 1e-4);
            // The last third: the sending end's 1 V above the far end's
            // 2k/(1 + k^2) and what is left of the waves.
            EXPECT_NEAR(e.LatePeak, 1.0, 1e-9);
            EXPECT_FALSE(EnergisationGrew(e));
            // A gain above one rings up round trip by round trip.
            aResidues.Scale(1.2 / k);
            EXPECT_TRUE(EnergisationGrew(EnergiseImpedanceMode(zPoles, zResidues, 400.0, aPoles, aResidues, tau, fMax)));
        }
}

TEST(ModelGate, SymmetricSpreadFindsTheSmallestEigenvalue) {
    // [[2, 1], [1, 2]]: 1 and 3; [[1, 2], [2, 1]]: −1 and 3; a 3×3 of −2, 1, 4.
    EXPECT_NEAR(SymmetricSpread({2, 1, 1, 2}, 2).Smallest, 1.0, 1e-14);
    EXPECT_NEAR(SymmetricSpread({1, 2, 2, 1}, 2).Smallest, -1.0, 1e-14);
    EXPECT_NEAR(SymmetricSpread({1, 2, 2, 1}, 2).Largest, 3.0, 1e-14);
    // Q·diag(−2, 1, 4)·Qᵀ with Q a rotation.
    const double c = std::cos(0.3), s = std::sin(0.3);
    const double q[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    const double d[3] = {-2, 1, 4};
    std::vector<double> a(9, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                a[static_cast<size_t>(i * 3 + j)] += q[i][k] * d[k] * q[j][k];
    EXPECT_NEAR(SymmetricSpread(a, 3).Smallest, -2.0, 1e-13);
    EXPECT_NEAR(SymmetricSpread(a, 3).Largest, 4.0, 1e-13);
}

// The gate's refusal carries its kind and, for a matrix entry, its row and
// column, for the window to read rather than the words.
TEST(ModelGate, RefusalsCarryTheirKindAndEntry) {
    const auto refusal = [](const std::function<void(FitServices&)>& check) {
        RecordingFitServices services;
        try {
            check(services);
        } catch (const EFitRefused& e) {
            EXPECT_EQ(services.Texts("error"), std::vector<std::string>{e.Fault().Message});
            return e.Fault();
        }
        return TDataFault{};
    };
    // A 2×2 section of R = 0.1, X = 0.5, B = 3e-6 (self), a third of each
    // mutual, G = 0; `set` spoils one entry.
    const auto section = [](const std::function<void(TMatrix&, TMatrix&)>& set) {
        return [set](FitServices& services) {
            TMatrix z(2, true), y(2, true);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    const double k = i == j ? 1.0 : 1.0 / 3.0;
                    z.SetComplex(i, j, TComplex(0.1 * k, 0.5 * k));
                    y.SetComplex(i, j, TComplex(0.0, 3e-6 * k));
                }
            set(z, y);
            CheckSectionMatrices(z, y, 50, services);
        };
    };
    const struct {
        const char* what;
        std::function<void(FitServices&)> check;
        EDataFault code;
        int row, col;
    } cases[] = {
        {"a sound section", section([](TMatrix&, TMatrix&) {}), EDataFault::None, 0, 0},
        {"resistance not a number", section([](TMatrix& z, TMatrix&) { z.SetComplex(1, 0, TComplex(NAN, 0.5 / 3)); }),
         EDataFault::NotANumber, 2, 1},
        {"reactance not symmetric", section([](TMatrix& z, TMatrix&) { z.SetComplex(0, 1, TComplex(0.1 / 3, 0.4)); }),
         EDataFault::NotSymmetric, 1, 2},
        {"susceptance of negative energy",
         section([](TMatrix&, TMatrix& y) {
             y.SetComplex(0, 1, TComplex(0, 6e-6));
             y.SetComplex(1, 0, TComplex(0, 6e-6));
         }),
         EDataFault::MakesEnergy, 0, 0},
        {"an unstable pole",
         [](FitServices& services) {
             Vector poles;
             poles.SetSize(2, true);
             poles.PutC(0, TComplex(-10, 0));
             poles.PutC(1, TComplex(5, 100));
             CheckStablePoles(poles, "characteristic admittance", services);
         },
         EDataFault::Unstable, 2, 0},
        {"a model number of none", [](FitServices& services) { CheckModelNumber(INFINITY, "delay", services); },
         EDataFault::NotANumber, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDataFault f = refusal(c.check);
        EXPECT_EQ(f.Code, c.code) << f.Message;
        EXPECT_EQ(f.Row, c.row);
        EXPECT_EQ(f.Col, c.col);
    }
}

} // namespace

} // namespace model_gate_test
