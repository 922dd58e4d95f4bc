// tools/rz-solve on a project file: the RLC example is written as a project
// with its components in a library archive, run by the tool, and its plot
// file read back by the plot-file reader; the listing head against the
// command's golden file.
#include "SolverRunFixture.h"

#include "tests/solver/DrawnCircuit.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <sstream>

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/components/Probe.h"

namespace solver_run_tool_test {

using namespace drawn;
using solvertest::DumpPlotFile;
using solvertest::StoreDump;

namespace {

const std::filesystem::path kExample = testsupport::sourceDir() / "examples/rlc.qcp";

// A node the user named keeps its name through saving and opening.
void UserName(TRorazodComp* c, int n, const char* deck) {
    DrawnCircuit::Name(c, n, deck);
    c->GetNode(n)->UserNamed = true;
}

// The component at `pos`, its nodes at the points given: terminals on one
// point are one node, as the window's compile joins them.
void Place(TRorazodComp* c, QPoint pos, std::initializer_list<QPoint> nodes) {
    c->Pos = pos;
    int n = 0;
    for (const QPoint& at : nodes)
        c->GetNode(++n)->Position = at - pos;
}

std::filesystem::path Tool() { return testsupport::binaryDir() / "tools/rz-solve/rz-solve"; }

// Runs the tool; its exit status, standard output and error.
int RunTool(const std::vector<std::string>& args, std::string& out) {
    std::vector<std::string> argv{Tool().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv, &out, true);
}

// The plot file holds the probed node N2 of the example: half the source.
void CheckPlotFile(const std::filesystem::path& pl4) {
    const StoreDump d = DumpPlotFile(pl4.string());
    ASSERT_EQ(d.bus1.size(), 1u) << d.text;
    EXPECT_EQ(d.types[0], 4);
    EXPECT_EQ(d.bus1[0], "N2    ");
    ASSERT_EQ(d.t.size(), 21u) << d.text;
    for (std::size_t n = 0; n < d.t.size(); ++n) {
        const double t = 1e-4 * static_cast<double>(n);
        EXPECT_NEAR(d.y[n][0], 50 * std::cos(2 * std::numbers::pi * 50 * t + std::numbers::pi / 6), 1e-4) << n;
    }
}

// The listing up to its timing line, the result name and date masked.
std::string ListingHead(const std::filesystem::path& lis, const std::filesystem::path& base) {
    std::string text = testsupport::readFile(lis);
    const std::string name = base.string();
    const auto at = text.find(name);
    if (at != std::string::npos)
        text.replace(at, name.size(), "<RESULT>");
    const auto date = text.find("Rorazod Solver ");
    const auto dot = text.find(". Solving ", date);
    if (date == 0 && dot != std::string::npos)
        text.replace(15, dot - 15, "December, 14, 2026");
    return text.substr(0, text.find("Number of seconds used: "));
}

// The RLC example as a project with `numSim` simulations, its components
// in the library archive written beside it as stem + ".scl".
void WriteRlcProject(const std::filesystem::path& dir, const std::string& stem, int numSim) {
    // The example: the circuit of the solver command test, its
    // components from a library archive.
    DrawnCircuit c;
    const auto standard = [](SupportDef d) {
        d.standard = true;
        return d;
    };
    TRorazodComp* src = c.Load("AC1PH", kSource,
                               standard({{"TYPE", "AMP", "FREQ", "ANGLE", "UNIT", "TSTART", "TSTOP"}, {{"N", 1}}}));
    const double srcData[] = {0, 100, 50, 30, 0, -1, 0};
    for (int i = 0; i < 7; ++i)
        src->SetDataValue(i + 1, srcData[i]);
    UserName(src, 1, "N1");
    const QPoint n1(0, 0), n2(100, 0), ground(200, 0);
    Place(src, n1, {n1});
    for (const char* far : {"N2", ""}) {
        TRorazodComp* r = c.Load("RESISTOR", kBranch, standard({{"R"}, {{"From", 1}, {"To", 1}}}));
        r->SetDataValue(1, 10);
        UserName(r, 1, *far ? "N1" : "N2");
        if (*far) {
            UserName(r, 2, far);
            Place(r, n2, {n1, n2});
        } else {
            Place(r, ground, {n2, ground});
            r->GetNode(2)->Ground = 1;
        }
    }
    TRorazodComp* p = c.Load("PROBE_V", kProbeV, standard({{"D1", "FREQ", "TIME"}, {{"N", 1}}}));
    UserName(p, 1, "N2");
    Place(p, n2, {n2});
    auto* probe = dynamic_cast<TRorazodProbe*>(p);
    ASSERT_NE(probe, nullptr);
    probe->SetMonitor(1, true);
    probe->CaptureSteadyState = true;

    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    CircuitDocument::MoveObjects(c.circuit.list, doc.RootList, nullptr);
    doc.Header.DeltaT = 1e-4;
    doc.Header.Tmax = 2e-3;
    doc.Header.SysFreq = 50;
    doc.Header.IntegerDT = false;
    if (numSim > 0)
        doc.Vars.SetNumSim(numSim);
    const QString file = QString::fromStdString((dir / (stem + ".qcp")).string());
    doc.FileName = file;
    ASSERT_TRUE(doc.WriteProjectFile(file, false));
    std::filesystem::copy_file(c.dir / "Rorazod.scl", dir / (stem + ".scl"));
}

} // namespace

TEST(RzSolve, RunsTheRlcProjectAndWritesItsFiles) {
    testsupport::TempDir dir;
    WriteRlcProject(dir.path(), "rlc", 0);
    const auto golden = testsupport::readFile(testsupport::sourceDir() / "tests/solver/golden/rlc.lis.head");
    // The fresh project with its library, and the shipped example alone (the
    // project holds all the solver reads; the generator draws it from the
    // standard library, so the probe keeps that library's data), give the
    // same waveform.
    using Args = std::vector<std::string>;
    for (const Args& args : {Args{"--library", (dir / "rlc.scl").string(), (dir / "rlc.qcp").string()},
                             Args{kExample.string()}}) {
        testsupport::TempDir out;
        Args withOut{"--out", out.path().string()};
        withOut.insert(withOut.end(), args.begin(), args.end());
        std::string log;
        ASSERT_EQ(RunTool(withOut, log), 0) << log;
        EXPECT_NE(log.find((out / "rlcI.pl4").string()), std::string::npos) << log;
        CheckPlotFile(out / "rlcI.pl4");
        if (args.size() > 1) {
            EXPECT_EQ(ListingHead(out / "rlcI.lis", out / "rlcI.zod"), golden);
        }
    }
}

TEST(RzSolve, RefusesWhatItCannotRead) {
    testsupport::TempDir dir;
    std::string log;
    EXPECT_EQ(RunTool({}, log), 2);
    EXPECT_EQ(RunTool({(dir / "missing.qcp").string()}, log), 1);
    EXPECT_FALSE(log.empty());
    testsupport::writeFile(dir / "bad.qcp", "PK\x03\x04 not a zip");
    EXPECT_EQ(RunTool({"--out", dir.path().string(), (dir / "bad.qcp").string()}, log), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "badI.pl4"));
}

TEST(RzSolve, RunsEverySimulationOfAThreeSimulationProject) {
    testsupport::TempDir dir;
    const std::filesystem::path example = testsupport::sourceDir() / "examples/rlc3.qcp";
    testsupport::TempDir out;
    std::string log;
    ASSERT_EQ(RunTool({"--out", out.path().string(), example.string()}, log), 0) << log;
    // Simulation k > 1 one folder deeper, in the folder named k - 1.
    for (const char* sub : {"", "1/", "2/"}) {
        for (const char* ext : {".pl4", ".lis"}) {
            const std::filesystem::path f = out / (std::string(sub) + "rlc3I" + ext);
            EXPECT_NE(log.find(f.string()), std::string::npos) << log;
            EXPECT_TRUE(std::filesystem::exists(f)) << f;
        }
        CheckPlotFile(out / (std::string(sub) + "rlc3I.pl4"));
    }
    EXPECT_FALSE(std::filesystem::exists(out / "3"));
}

}  // namespace solver_run_tool_test
