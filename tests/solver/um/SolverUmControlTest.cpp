// A universal machine's internal variables as control signals: a
// network-quantity block of code 92 reads the variable of its number from
// the machine of its number, the values of the machine's latest update
// (the step before), and a block that names a machine the circuit does not
// hold stops the set-up.
#include "tests/solver/um/UmFixture.h"
#include "tests/solver/NamedSignals.h"

#include "solver/tacs/SolverTACS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace solver_um_control_test {

using namespace umtest;
const double kVpk = 400 * std::sqrt(2.0 / 3.0);

namespace {

using TSignals = solvertest::TNamedSignals;

// A block reading variable `variable` of universal machine `machine` into
// the control signal `node`.
std::unique_ptr<TSolverTACS> Reader(TRunContext& run, const char* node, int machine, int variable) {
    TDrawnData d = solvertest::Drawn("DREL_OUT", {92, 0, 0}, {{node}});
    d.Id = std::string("R") + node;
    d.OutputEnable = true;
    d.AuxNumber = machine;
    d.Output = static_cast<uint8_t>(variable);
    return std::make_unique<TSolverTACS>(run, d, TBuildOptions{});
}

} // namespace

TEST(MachineVariables, EachBlockReadsItsVariableOfTheStepBefore) {
    struct Read {
        const char* node;
        int variable;
        const char* recorded;
    };
    const Read reads[] = {{"OMG", 0, "U1:OMEGM"}, {"TQG", 1, "U1:TQGEN"}, {"IPA", 2, "U1:IPA"},
                          {"IMD", 7, "U1:IMD"},   {"FMD", 9, "U1:FLUXMD"}, {"THM", 11, "U1:THETAM"}};
    UmRun s;
    TRunSettings set;
    set.Tmax = 0.02;
    s.Start("dt 1e-4\nfreq 50\n" + Supply("GEN", kVpk), set);
    UmSpec m;
    m.output = 1 | 2 | 4 | 8 | 16 | 64;
    s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
    std::vector<std::string> names;
    for (const Read& r : reads) {
        s.Add(Reader(s.run->Context(), r.node, 1, r.variable));
        names.emplace_back(r.node);
    }
    auto capture = std::make_unique<TSignals>(s.run->Context(), names);
    TSignals* got = capture.get();
    s.Add(std::move(capture));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    ASSERT_EQ(got->Values.size(), 200u);
    for (std::size_t k = 0; k < std::size(reads); ++k) {
        const auto want = s.Column(reads[k].recorded);
        ASSERT_EQ(want.size(), 201u) << reads[k].recorded;
        double peak = 0;
        for (double x : want)
            peak = std::max(peak, std::fabs(x));
        ASSERT_GT(peak, 0) << reads[k].recorded;
        for (std::size_t n = 1; n < want.size(); ++n)
            ASSERT_NEAR(got->Values[n - 1][k], want[n - 1], 1e-6 * peak) << reads[k].recorded << " step " << n;
    }
}

TEST(MachineVariables, AMachineTheCircuitDoesNotHoldStopsTheSetUp) {
    struct Case {
        int machine, variable;
        const char* message;
    };
    for (const Case& c : {Case{2, 0, "reads OMEGM of universal machine 2, which the circuit does not hold"},
                          Case{1, 14, "reads variable 14 of a universal machine, which has no such variable"}}) {
        UmRun s;
        s.Start("dt 1e-4\ntmax 0.01\nfreq 50\n" + Supply("GEN", kVpk));
        s.AddDrawn(DrawUM(s.c, UmSpec{}, "GEN", "SH"));
        s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
        s.Add(Reader(s.run->Context(), "OMG", c.machine, c.variable));
        try {
            s.Build();
            ADD_FAILURE() << c.message;
        } catch (const ESolverError& e) {
            EXPECT_NE(std::string(e.what()).find("Control block ROMG (DREL_OUT) " + std::string(c.message)),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace solver_um_control_test
