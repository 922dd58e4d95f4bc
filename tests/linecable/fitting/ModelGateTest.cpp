// The gate of the line/cable models made inside the program: a section whose
// matrices or model numbers are not finite, or that would make energy, is
// refused with the quantity and the data that give it, and the model it
// would replace stays; valid sections of every kind pass it.
#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/InternalModels.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/params/SectionText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace model_gate_test {

namespace {

using namespace rz;

TSectionData LoadCase(const std::string& name) {
    return ReadSectionText(
        testsupport::readFile(testsupport::sourceDir() / "tests/linecable/fitting/cases" / (name + ".case")));
}

enum class Kind { Bergeron, Pi, ULM, JMarti };
const char* KindName(Kind k) {
    switch (k) {
    case Kind::Bergeron: return "Bergeron";
    case Kind::Pi: return "PI";
    case Kind::ULM: return "ULM";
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
        {"overhead line of 1e308 km", "bergeron_line3", [](TSectionData& s) { s.Length = 1e308; },
         "Check the section's length and data."},
        {"conductor height 1e308 m", "bergeron_line3", [](TSectionData& s) { s.Lines[0].Vtow = s.Lines[0].Vmid = 1e308; },
         "is not a number"},
        {"earth resistivity 1e308", "bergeron_line3", [](TSectionData& s) { s.Rho = 1e308; }, "The section's"},
        {"pipe of negative resistivity", "bergeron_pipe3", [](TSectionData& s) { s.Pipe.rho = -1.8e-7; },
         "pipe: the resistivity -1.8E-7 ohm*m is negative."},
        {"pipe filling of permittivity 0", "bergeron_pipe3", [](TSectionData& s) { s.Pipe.eps1 = 0; }, "shunt"},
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

} // namespace

} // namespace model_gate_test
