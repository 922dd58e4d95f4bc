// A run that ends before its end time, whatever ends it, never passes for
// one that went through: its plot file ends at the last step it recorded,
// the header's counts and end time say so, rz-solve exits 1 and its line
// on stderr names the component and the time; a model that does not
// compile stops the run before it starts. The cases: a model's run-time
// error, a model that does not compile, a bound of the model interpreter,
// a control block's floating-point failure, and (in the run itself, as no
// library member ends a run so) a script's own false result.
#include "SolverRunFixture.h"

#include "solver/CircuitRun.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace solver_run_early_end_test {

namespace fs = std::filesystem;
using namespace rz;
using solvertest::FloatAt;
using solvertest::IntAt;
using solvertest::MakeNetRun;
using solvertest::NetRun;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

// What a plot file's header says of its rows, and what its bytes hold.
struct TPl4Shape {
    int headerRows = -1; // from the header's positions
    int fileRows = -1;   // from the file's length
    double endTime = -1; // the header's
    double lastTime = -1; // the abscissa of the last row
};

TPl4Shape ShapeOf(const std::string& b) {
    TPl4Shape s;
    const int values = IntAt(b, 48) / 2;
    const int first = IntAt(b, 52);
    const int width = 4 * (values + 1);
    if (b.size() < 80 || width <= 0 || first < 81)
        return s;
    s.headerRows = (IntAt(b, 56) - first) / width;
    const auto data = static_cast<long>(b.size()) - (first - 1);
    s.fileRows = data % width == 0 ? static_cast<int>(data / width) : -1;
    s.endTime = FloatAt(b, 36);
    if (s.fileRows > 0)
        s.lastTime = FloatAt(b, b.size() - static_cast<std::size_t>(width));
    return s;
}

// 100 V at N1 over 10 ohm, its voltage probed: every case records it.
// The point of N1.
QPoint Network(libproject::TLibraryProject& p) {
    using P = libproject::TLibraryProject;
    TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 100, 50, 0, 0, -1, 1000});
    P::Name(src, 1, "N1");
    TRorazodComp* r = p.Add("RESISTOR", "R1", {10});
    P::Put(r, 1, P::At(src, 1));
    P::Ground(r, 2);
    TRorazodComp* probe = p.Add("PROBE_V", "PV", {}, {}, 90);
    P::Put(probe, 1, P::At(src, 1));
    if (auto* pv = dynamic_cast<TRorazodProbe*>(probe))
        pv->SetMonitor(1, true);
    return P::At(src, 1);
}

// A model reading N1 (at `n1`), its output recorded.
void Model(libproject::TLibraryProject& p, QPoint n1, const std::string& text) {
    using P = libproject::TLibraryProject;
    auto* m = dynamic_cast<TRorazodModel*>(p.Add("ModelDef", "M1", {}, {300, 300}));
    ASSERT_NE(m, nullptr);
    m->DataString = QByteArray::fromStdString(text);
    m->RecordText = "y AS y\r\n";
    P::Put(m, 1, n1);
    P::Name(m, 2, "Y");
}

// "MODEL <name> ... EXEC <exec> ENDEXEC ENDMODEL" reading u, writing y.
std::string ModelText(const std::string& name, const std::string& exec) {
    return "MODEL " + name + "\r\nINPUT u\r\nOUTPUT y\r\nVAR z\r\nEXEC\r\n" + exec + "\r\nENDEXEC\r\nENDMODEL\r\n";
}

} // namespace

TEST(EarlyEnd, TheFileEndsAtTheLastStepTheStatusIsOneAndStderrSaysWhyAndWhen) {
    using P = libproject::TLibraryProject;
    const struct {
        const char* what;
        std::function<void(P&, QPoint)> draw;
        int rows;          // -1: no plot file at all
        double last;       // the last recorded time
        const char* line;  // on stderr
    } cases[] = {
        {"a model's run-time error",
         [](P& p, QPoint n1) { Model(p, n1, ModelText("RTE", "  y := u\r\n  IF t > 0.001 THEN z := 1 / (t - t) ENDIF")); }, 12,
         1.1e-3, "MODELDEF M1 ended the run at t = 0.0011 s: Division by zero"},
        {"a model that does not compile", [](P& p, QPoint n1) { Model(p, n1, ModelText("BAD", "  y := u + * 2")); }, -1, 0,
         "Syntax errors found in compilation of the Model BAD (component MODELDEF M1)"},
        {"a bound of the model interpreter",
         [](P& p, QPoint n1) { Model(p, n1, ModelText("LOOP", "  y := u\r\n  IF t > 0.001 THEN WHILE 1 DO z := z + 1 ENDWHILE ENDIF")); },
         12, 1.1e-3, "MODELDEF M1 ended the run at t = 0.0011 s: More than 10000000 loop passes in one step"},
        {"a control block's floating-point failure",
         [](P& p, QPoint) {
             // 1 until 1.05 ms, then 0: its logarithm fails at 1.1 ms.
             TRorazodComp* dc = p.Add("DC_01", "DC", {1, -1, 0.00105}, {300, 0});
             TRorazodComp* log = p.Add("LOG", "LOG1");
             P::Put(log, 1, P::At(dc, 1));
             P::Name(dc, 1, "IN");
             P::Name(log, 2, "OUT");
         },
         11, 1e-3, "Floating-point error in Control block LOG1 (LOG) at time 0.0011 (the run ended at t = 0.001 s, "
                   "before its end time 0.002 s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const fs::path project = dir / "case.qcp";
        {
            P p;
            c.draw(p, Network(p));
            p.Write(project);
        }
        std::string err;
        const int status = testsupport::runCommand({Tool("rz-solve"), "--library", libproject::Archive().string(),
                                                    "--out", (dir / "out").string(), project.string()},
                                                   &err, true);
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        if (c.rows < 0) {
            EXPECT_FALSE(fs::exists(dir / "out/caseI.pl4"));
            EXPECT_FALSE(fs::exists(dir / "out/caseI.lis"));
            continue;
        }
        const TPl4Shape s = ShapeOf(testsupport::readFile(dir / "out/caseI.pl4"));
        EXPECT_EQ(s.headerRows, c.rows);
        EXPECT_EQ(s.fileRows, c.rows);
        EXPECT_NEAR(s.lastTime, c.last, 1e-9);
        EXPECT_NEAR(s.endTime, c.last, 1e-9);
        EXPECT_NE(err.find("its files end at the last recorded row"), std::string::npos) << err;
    }
}

// A script whose own false result ends the run (none of the library's
// members does so today): the run ends normally in its model's sense, yet
// it did not reach its end time, and says so; its plot file ends there.
TEST(EarlyEnd, AScriptsFalseResultEndsTheRunThereAndSaysSo) {
    NetRun r = MakeNetRun("dt 1e-4\ntmax 2e-3\nfreq 50\nV N1 0 100 0 50 -1\nR N1 0 10\nPV N1 0\n");
    r.capture->StopAfter = 5;
    r.run->Execute();
    EXPECT_FALSE(r.run->Failed);
    ASSERT_TRUE(r.run->EndedEarly);
    // The capture answers false once it has seen steps 0 to 5.
    EXPECT_NEAR(r.run->EndedAt, 5e-4, 1e-12);
    EXPECT_NE(r.run->EndNote.find("ended the run at t = 0.0005 s with its false result, a normal end of its model"),
              std::string::npos)
        << r.run->EndNote;
    const TPl4Shape s = ShapeOf(Pl4Bytes(*r.run));
    EXPECT_EQ(s.headerRows, 6);
    EXPECT_EQ(s.fileRows, 6);
    EXPECT_NEAR(s.lastTime, 5e-4, 1e-9);
    EXPECT_NEAR(s.endTime, 5e-4, 1e-9);
}

} // namespace solver_run_early_end_test
