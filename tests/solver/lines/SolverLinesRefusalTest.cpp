// Line data without a model stop the set-up with a message naming the
// component, before any value reaches a matrix.
#include "tests/solver/lines/SolverLinesFixture.h"

#include <gtest/gtest.h>

namespace solver_lines_refusal_test {

using namespace linestest;

namespace {

struct Refusal {
    const char* name;
    const char* support;
    int kind;
    std::vector<double> data;
    const char* message; // a part of the message
    double sysFreq = 50;
};

const Refusal kRefusals[] = {
    // Sequence values whose negative sequence is not the positive one: no
    // static three-phase branch has them.
    {"NegativeApartFromPositive", "LINERL012", drawn::kLineRL, {0, 0.01, 10, 0.02, 0, 0.01, 1},
     "differ by more than a part in 1E+6: a static three-phase branch has one impedance for the positive and the "
     "negative sequence"},
    {"SingularCompanion", "LINERL_3", drawn::kLineRL, std::vector<double>(13, 0.0), "Singular matrix"},
    // [R] + (2/dt)[L] has an inverse, [R] + jw[L] at 50 Hz none.
    {"SingularSteadyState", "LINERL_2", drawn::kLineRL, {1, 0, -1, 0, 1 / (2 * 3.141592653589793 * 50), 0, 1},
     "[R] + jw[L]"},
    {"ParameterForm", "LINEZT_1", drawn::kLineZ, {0, 400, 1e-5, 1, 3, 0}, "ILINE"},
    {"ZeroSurgeImpedance", "LINEZT_1", drawn::kLineZ, {0, 0, 1e-5, 1, 2, 0}, "surge impedance"},
    {"ZeroTravelTime", "LINEZT_1", drawn::kLineZ, {0, 400, 0, 1, 2, 0}, "travel time"},
    {"NegativeLC", "LINEZT_1", drawn::kLineZ, {0, 1e-6, -1e-8, 1, 0, 0}, "L' C'"},
    {"CableWithoutFrequency", "PI_CAB3S", drawn::kLinePI, {0.5, 3, 2e-7, 1}, "system frequency", 0},
};

} // namespace

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, SetUpStopsWithAMessageNamingTheComponent) {
    const Refusal& c = GetParam();
    LineRun r;
    TRunSettings s;
    std::string head = "dt 1e-6\ntmax 1e-5\nfreq " + std::to_string(c.sysFreq) + "\nV SA 0 1 0 50 -1\n";
    r.Start(head, s);
    const int phases = c.support == std::string("LINEZT_1") ? 1 : 3;
    TRorazodComp* comp = DrawLine(r.c, c.support, c.kind, c.data, {{"IN", phases, "S"}, {"OUT", phases, "R"}});
    try {
        // Data the run gate refuses stop the element being made.
        r.AddDrawn(comp);
        r.Build();
        FAIL() << "no refusal";
    } catch (const ESolverError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        EXPECT_NE(what.find(comp->Id.toStdString()), std::string::npos) << what;
    }
    EXPECT_TRUE(!r.run || r.run->Results.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// LINEPI_N names no kind, LINEPI_6 has no data layout: the factory refuses them.
TEST(RefusedKinds, PISectionsWithoutLayoutAreNotMade) {
    drawn::DrawnCircuit c;
    TRunContext run;
    for (const char* name : {"LINEPI_N", "LINEPI_6"}) {
        TRorazodComp* comp = DrawLine(c, name, drawn::kLinePI, {1, 2, 3}, {{"IN", 6, "S"}, {"OUT", 6, "R"}});
        try {
            MakeSolverComp(run, *comp);
            FAIL() << name;
        } catch (const ESolverError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(comp->Id.toStdString()), std::string::npos) << what;
            EXPECT_NE(what.find(name), std::string::npos) << what;
        }
    }
}

} // namespace solver_lines_refusal_test
