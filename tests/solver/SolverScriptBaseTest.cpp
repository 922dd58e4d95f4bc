// The script element base in a run: terminals bound by their kind, the
// inputs each kind reads, decimation and sub-steps.
#include "tests/solver/SolverRunFixture.h"
#include "solver/elements/scripts/SolverCustomScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_script_base_test {

using namespace solvertest;

constexpr double kDt = 1e-4;

struct TRead {
    double T, Fraction;
    std::vector<double> Inputs;
};

// Reads every input position at every run.
class TReader : public TSolverCustomScript {
public:
    TReader(TRunContext& run, const TDrawnData& drawn) : TSolverCustomScript(run, drawn) {}
    void Prepare() override
    {
        TSolverCustomScript::Prepare();
        Decimation = s_decimation;
        SubSteps = s_subSteps;
    }
    bool RunStep(bool, double t, double, double, double fraction) override
    {
        TRead r{t, fraction, {}};
        for (int i = 0; i < InputCount; ++i)
            r.Inputs.push_back(GetInput(i));
        Reads.push_back(r);
        return true;
    }
    std::vector<TRead> Reads;
    static inline int s_decimation = 1, s_subSteps = 1;
};

// Terminal 0 N2 voltage; 1 an unconnected one; 2, 3, 4 machine, outside
// engine and plot-file kinds, unconnected; 5 N1 voltage; 6 a grounded
// voltage. With `connected` one of the kinds 4, 9, 10 and 12 is drawn on N1
// at position 2.
TDrawnData Terminals(uint8_t connected = 0)
{
    TDrawnData d = Drawn("ABC2FRQ", {}, {{"N2"}, {"N9"}, {"N1"}, {"N1"}, {"N1"}, {"N1"}, {"0"}});
    const uint8_t kinds[] = {2, 2, 4, 9, 10, 2, 2};
    for (std::size_t i = 0; i < d.Nodes.size(); ++i) {
        d.Nodes[i].Kind = kinds[i];
        d.Nodes[i].Connected = i == 0 || i >= 5;
    }
    if (connected) {
        d.Nodes[2].Kind = connected;
        d.Nodes[2].Connected = true;
    }
    return d;
}

TReader* RunReader(NetRun& r)
{
    r.run->Execute();
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
    for (int i = 0; i < r.run->ScriptElements.Count(); ++i)
        if (auto* e = dynamic_cast<TReader*>(r.run->ScriptElements.Get(i)))
            return e;
    return nullptr;
}

// The source's voltage at N1, and half of it at N2.
double V1(double t) { return 100 * std::cos(2 * std::numbers::pi * 50 * t); }

const char* kNet = "dt 1e-4\ntmax 0.001\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\nR N2 0 10\n";

std::vector<std::unique_ptr<TSolverComp>> Reader(TRunContext& run)
{
    std::vector<std::unique_ptr<TSolverComp>> v;
    v.push_back(std::make_unique<TReader>(run, Terminals()));
    return v;
}

TEST(ScriptBase, EachKindReadsItsQuantity)
{
    TReader::s_decimation = 1;
    TReader::s_subSteps = 1;
    NetRun r = MakeNetRun(kNet, {}, Reader);
    TReader* e = RunReader(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->InputCount, 7);
    ASSERT_EQ(e->Reads.size(), 11u);
    for (const TRead& read : e->Reads) {
        ASSERT_EQ(read.Inputs.size(), 7u);
        EXPECT_NEAR(read.Inputs[0], V1(read.T) / 2, 1e-9) << read.T;
        for (int i : {1, 2, 3, 4, 6})
            EXPECT_EQ(read.Inputs[static_cast<std::size_t>(i)], 0) << i << " at " << read.T;
        EXPECT_NEAR(read.Inputs[5], V1(read.T), 1e-9) << read.T;
    }
}

// Drawn on a network node, a kind the built-in solver reads nothing of
// would read 0 in place of what the drawing joins: the set-up stops, naming
// the element and the input.
TEST(ScriptBase, KindsTheSolverDoesNotReadAreRefusedWhereTheyAreConnected)
{
    for (const uint8_t kind : {4, 9, 10, 12}) {
        SCOPED_TRACE(int(kind));
        static uint8_t s_kind = 0;
        s_kind = kind;
        try {
            NetRun r = MakeNetRun(kNet, {}, [](TRunContext& run) {
                std::vector<std::unique_ptr<TSolverComp>> v;
                v.push_back(std::make_unique<TReader>(run, Terminals(s_kind)));
                return v;
            });
            ADD_FAILURE() << "the run was made";
        } catch (const ESolverError& e) {
            EXPECT_NE(std::string(e.what()).find("its input number 3 at node N1 has the kind " + std::to_string(kind)), std::string::npos)
                << e.what();
        }
    }
}

TEST(ScriptBase, DecimationRunsEveryThirdStep)
{
    TReader::s_decimation = 3;
    TReader::s_subSteps = 1;
    NetRun r = MakeNetRun(kNet, {}, Reader);
    TReader* e = RunReader(r);
    ASSERT_NE(e, nullptr);
    std::vector<double> times;
    for (const TRead& read : e->Reads)
        times.push_back(std::round(read.T / kDt));
    EXPECT_EQ(times, (std::vector<double>{0, 3, 6, 9}));
    EXPECT_NEAR(r.capture->Times.back(), 10 * kDt, 1e-12);  // the skipped steps do not stop the run
}

TEST(ScriptBase, SubStepsReadBetweenTheSolutions)
{
    TReader::s_decimation = 1;
    TReader::s_subSteps = 4;
    NetRun r = MakeNetRun(kNet, {}, Reader);
    TReader* e = RunReader(r);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Reads.size(), 44u);
    for (std::size_t k = 4; k < e->Reads.size(); ++k) {
        const TRead& read = e->Reads[k];
        const double f = static_cast<double>(k % 4 + 1) / 4;
        EXPECT_EQ(read.Fraction, f);
        const double end = std::round((read.T + (1 - f) * kDt) / kDt) * kDt;
        const double want = V1(end - kDt) + f * (V1(end) - V1(end - kDt));
        EXPECT_NEAR(read.Inputs[5], want, 1e-9) << k;
        EXPECT_NEAR(read.Inputs[0], want / 2, 1e-9) << k;
    }
    TReader::s_subSteps = 1;
}

TEST(ScriptBase, BuffersAreTheElementsOwnAndEachPreparationStartsWithout)
{
    TReader::s_decimation = 1;
    TReader::s_subSteps = 1;
    TWorkSpace ws;
    ws.Dt = kDt;
    TRunContext run;
    run.WorkSpace = &ws;
    TReader e(run, Terminals());
    e.Prepare();
    EXPECT_EQ(e.Buffers.Count(), 0);
    TRingBuffer& b = e.AddBuffer(1, kDt);
    EXPECT_EQ(b.Size, TRingBuffer::kMinSize);
    e.AddBuffer(10, kDt).SetNext(true, 2.5);
    ASSERT_EQ(e.Buffers.Count(), 2);
    EXPECT_EQ(e.Buffers.Items(1)->Newest(), 2.5);
    e.Prepare();
    EXPECT_EQ(e.Buffers.Count(), 0);
    EXPECT_EQ(e.SampleDt, kDt);
}

} // namespace solver_script_base_test
