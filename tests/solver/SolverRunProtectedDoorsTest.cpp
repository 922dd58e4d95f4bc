// A protected component on every door: the window's "Save Zod As" and
// rz-deck refuse a deck file (it would carry the component's data in
// clear), naming it; the window's solver and rz-solve run it as the same
// circuit unprotected, byte for byte; rz-proj converts the project to the
// compressed form with its data and refuses the XML form, which keeps none
// of it, and the version 5 form, which would keep it in clear, naming the
// component instead of writing another circuit.
#include "SolverRunFixture.h"

#include "model/components/Probe.h"
#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace solver_run_protected_doors_test {

namespace fs = std::filesystem;
using rz::TRorazodComp;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }
std::string Library() { return (testsupport::binaryDir() / "library/Rorazod.scl").string(); }

// 100 V at N1 over R1 = 10 ohm and 10 ohm to ground, N2 probed; R1 is
// protected when asked.
void Write(const fs::path& file, bool protect)
{
    using P = libproject::TLibraryProject;
    P p;
    TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 100, 50, 0, 0, -1, 1000});
    P::Name(src, 1, "N1");
    TRorazodComp* r1 = p.Add("RESISTOR", "R1", {10}, {200, 0});
    P::Put(r1, 1, P::At(src, 1));
    P::Name(r1, 2, "N2");
    TRorazodComp* r2 = p.Add("RESISTOR", "R2", {10}, {400, 0});
    P::Put(r2, 1, P::At(r1, 2));
    P::Ground(r2, 2);
    TRorazodComp* probe = p.Add("PROBE_V", "PV", {}, {}, 90);
    P::Put(probe, 1, P::At(r1, 2));
    if (auto* pv = dynamic_cast<rz::TRorazodProbe*>(probe))
        pv->SetMonitor(1, true);
    if (protect) {
        r1->Protected = true;
        r1->Password = QByteArray("secret");
    }
    p.Write(file);
}

int RunTool(const std::vector<std::string>& argv, std::string& out) { return testsupport::runCommand(argv, &out, true); }

} // namespace

TEST(ProtectedDoors, EveryDoorGivesTheSameOutcome)
{
    testsupport::TempDir dir;
    const fs::path open = dir / "open/case.qcp";
    const fs::path prot = dir / "prot/case.qcp";
    fs::create_directories(open.parent_path());
    fs::create_directories(prot.parent_path());
    Write(open, false);
    Write(prot, true);

    // rz-deck: the window's words, the component named, no deck.
    std::string log;
    EXPECT_EQ(RunTool({Tool("rz-deck"), "--library", Library(), open.string()}, log), 0) << log;
    EXPECT_TRUE(fs::exists(dir / "open/case.zod"));
    EXPECT_EQ(RunTool({Tool("rz-deck"), "--library", Library(), prot.string()}, log), 1) << log;
    EXPECT_NE(log.find("Can't make Zod-file since circuit contains protected elements: R1 (RESISTOR)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("no deck is written"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "prot/case.zod"));
    EXPECT_EQ(log.find("$LISTOFF"), std::string::npos);

    // rz-solve: the same run as the circuit unprotected.
    std::vector<std::string> dumps;
    for (const fs::path& project : {open, prot}) {
        const fs::path out = project.parent_path() / "run";
        ASSERT_EQ(RunTool({Tool("rz-solve"), "--library", Library(), "--out", out.string(), project.string()}, log), 0)
            << log;
        std::istringstream named(log);
        std::string pl4;
        for (std::string line; std::getline(named, line);)
            if (line.ends_with(".pl4"))
                pl4 = line;
        ASSERT_FALSE(pl4.empty()) << log;
        // The two runs may fall in different seconds: their date lines (the
        // dump shows the stamp twice) are left out.
        std::string text = solvertest::DumpPlotFile(pl4).text;
        for (auto at = text.find("TIME19="); at != std::string::npos; at = text.find("TIME19=", at))
            text.erase(at, text.find('\n', at) - at);
        dumps.push_back(text);
    }
    ASSERT_FALSE(dumps[0].empty());
    EXPECT_EQ(dumps[0], dumps[1]);

    // rz-proj: the compressed form keeps the data, the XML form is refused.
    const fs::path xml = dir / "prot/case.xml";
    EXPECT_EQ(RunTool({Tool("rz-proj"), "convert", prot.string(), xml.string(), "--library", Library()}, log), 1) << log;
    EXPECT_NE(log.find("the XML form keeps no data of protected components, and R1 (RESISTOR) would lose theirs"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(xml));
    // The version 5 form would hold the password in clear: refused alike.
    const fs::path qd5 = dir / "prot/case.qd5";
    EXPECT_EQ(RunTool({Tool("rz-proj"), "convert", prot.string(), qd5.string(), "--library", Library()}, log), 1) << log;
    EXPECT_NE(log.find("R1 (RESISTOR) cannot be written in it"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(qd5));
    const fs::path copy = dir / "prot/copy.qcp";
    ASSERT_EQ(RunTool({Tool("rz-proj"), "convert", prot.string(), copy.string(), "--library", Library()}, log), 0) << log;
    ASSERT_EQ(RunTool({Tool("rz-proj"), "dump", copy.string(), "--library", Library()}, log), 0) << log;
    EXPECT_NE(log.find("id=R1 pos="), std::string::npos) << log;
    EXPECT_NE(log.find(" R=10"), std::string::npos) << log;
    // The unprotected circuit converts to XML and back as itself.
    EXPECT_EQ(RunTool({Tool("rz-proj"), "convert", open.string(), (dir / "open/case.xml").string(), "--library", Library()},
                  log),
              0)
        << log;
}

} // namespace solver_run_protected_doors_test
