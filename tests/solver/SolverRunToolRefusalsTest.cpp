// tools/rz-solve and tools/rz-proj where a run or a conversion would go
// wrong: each case ends with its message and a non-zero status and writes
// nothing; Ctrl-C stops a run, which says where in its listing and whose
// plot file, cut at its last recorded row, reads back whole; what a new
// user meets besides: the usage on --help, the matrices' warnings on
// stderr naming what is drawn on the node, and no node taken as ground for
// want of a name.
#include "SolverRunFixture.h"

#include "tests/solver/LibraryProject.h"
#include "transformers/bctran/BctranComp.h"
#include "tests/support/TestFiles.h"

#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace solver_run_tool_refusals_test {

namespace fs = std::filesystem;
using rz::TRorazodComp;
using solvertest::DumpPlotFile;
using solvertest::StoreDump;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

std::string Library() { return (testsupport::binaryDir() / "library/Rorazod.scl").string(); }

int RunTool(const std::vector<std::string>& argv, std::string& out) { return testsupport::runCommand(argv, &out, true); }

// Within the element that starts at the first `anchor`, `from` becomes `to`.
std::string Edited(std::string xml, const std::string& anchor, const std::string& from, const std::string& to) {
    const auto at = xml.find(anchor);
    const auto end = xml.find("</comp>", at);
    const auto hit = xml.find(from, at);
    EXPECT_TRUE(at != std::string::npos && hit < end) << anchor << " " << from;
    if (at != std::string::npos && hit < end)
        xml.replace(hit, from.size(), to);
    return xml;
}

// The RLC example in the XML form: a source on N1, 10 ohm from N1 to N2, 10
// ohm from N2 to ground (a node without a name) and a probe on N2.
std::string RlcXml(const fs::path& dir) {
    std::string log;
    const fs::path xml = dir / "rlc-source.xml";
    EXPECT_EQ(RunTool({Tool("rz-proj"), "convert", (testsupport::sourceDir() / "examples/rlc.qcp").string(), xml.string()},
                  log),
              0)
        << log;
    return testsupport::readFile(xml);
}

std::vector<std::string> FilesUnder(const fs::path& dir) {
    std::vector<std::string> files;
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            files.push_back(fs::relative(e.path(), dir).string());
    return files;
}

// Whether process `pid` has a handler for `signal` in place.
bool CatchesInterrupt(pid_t pid, int signal = SIGINT) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1u;
        }
    }
    return false;
}

} // namespace

TEST(RzSolveRefusals, WrongRunsEndWithTheirMessageAndWriteNothing) {
    testsupport::TempDir dir;
    const std::string xml = RlcXml(dir.path());
    testsupport::writeFile(dir / "rlc.xml", xml);
    // 1e999 is no number a data value holds: it stays as typed and is
    // refused by its item.
    testsupport::writeFile(dir / "bad.xml", Edited(xml, "Id=\"RESI2\"", "Value=\"10\"", "Value=\"1e999\""));
    testsupport::writeFile(dir / "afile", "not a folder");
    const std::string out = (dir / "out").string();
    const std::string rlcXml = (dir / "rlc.xml").string(), badXml = (dir / "bad.xml").string();
    const std::string converted = (dir / "out/converted.qcp").string();
    const struct {
        const char* what;
        std::vector<std::string> argv;
        const char* message;
    } cases[] = {
        {"XML without the library", {Tool("rz-solve"), "--out", out, rlcXml},
         "4 component(s) could not be placed, their support files (AC1PH, RESISTOR, PROBE_V) were not found"},
        {"XML converted without the library", {Tool("rz-proj"), "convert", rlcXml, converted},
         "4 component(s) could not be placed"},
        {"a data value that is no number", {Tool("rz-solve"), "--library", Library(), "--out", out, badXml},
         "RESI2 (RESISTOR): its data item 1 R = \"1e999\" is not a number, so the run does not start."},
        {"a result folder that cannot be made",
         {Tool("rz-solve"), "--out", (dir / "afile/sub").string(), (testsupport::sourceDir() / "examples/rlc.qcp").string()},
         "/afile/sub/ not allowed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_EQ(RunTool(c.argv, log), 1) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(FilesUnder(dir / "out"), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(dir / "afile/sub"));
    }
}

// Two runs of one case name into one folder, one refused and one that
// succeeds, one after the other and at once: the refused run takes nothing
// of the other's, and every file a successful run names is there with its
// partner.
TEST(RzSolveRefusals, ARefusedRunBesideASucceedingOneRemovesNothingOfIt) {
    testsupport::TempDir dir;
    const std::string xml = RlcXml(dir.path());
    fs::create_directories(dir / "good");
    fs::create_directories(dir / "bad");
    testsupport::writeFile(dir / "good/rlc.xml", xml);
    std::string zeroStep = xml;
    const auto step = zeroStep.find("Timestep=\"");
    ASSERT_NE(step, std::string::npos);
    const auto value = step + std::string("Timestep=\"").size();
    zeroStep.replace(value, zeroStep.find('"', value) - value, "0");
    testsupport::writeFile(dir / "bad/rlc.xml", zeroStep);
    const std::string out = (dir / "out").string();
    const std::vector<std::string> good{Tool("rz-solve"), "--library", Library(), "--out", out,
                                        (dir / "good/rlc.xml").string()};
    const std::vector<std::string> bad{Tool("rz-solve"), "--library", Library(), "--out", out,
                                       (dir / "bad/rlc.xml").string()};
    const auto checkNamed = [&](const std::string& log) {
        std::istringstream lines(log);
        std::vector<fs::path> named;
        for (std::string line; std::getline(lines, line);)
            if (line.ends_with(".pl4") || line.ends_with(".lis")) {
                named.emplace_back(line);
                EXPECT_TRUE(fs::exists(line)) << line;
            }
        ASSERT_EQ(named.size(), 2u) << log;
        EXPECT_EQ(named[0].parent_path(), dir / "out");
        EXPECT_EQ(fs::path(named[0]).replace_extension(".lis"), named[1]);
    };
    std::string goodLog, badLog;
    ASSERT_EQ(RunTool(good, goodLog), 0) << goodLog;
    ASSERT_EQ(RunTool(bad, badLog), 1) << badLog;
    checkNamed(goodLog);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        int badStatus = -1;
        std::thread other([&] { badStatus = RunTool(bad, badLog); });
        const int goodStatus = RunTool(good, goodLog);
        other.join();
        EXPECT_EQ(goodStatus, 0) << goodLog;
        EXPECT_EQ(badStatus, 1) << badLog;
        checkNamed(goodLog);
    }
}

// Ctrl-C, and SIGTERM (a timeout, a kill) and SIGHUP (a closed terminal)
// alike, stop the run at its next step: its files are written whole and
// nothing else of the run stays in the folder.
TEST(RzSolveRefusals, InterruptedRunEndsItsFilesAtTheLastRecordedRow) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        testsupport::TempDir dir;
        // 1e8 steps, every hundredth recorded: far longer than the test waits.
        std::string xml = RlcXml(dir.path());
        const auto tmax = xml.find("Tmax=\"0.002\"");
        ASSERT_NE(tmax, std::string::npos);
        xml.replace(tmax, 12, "Tmax=\"10000\"");
        const auto iplot = xml.find("IPLOT=\"1\"");
        ASSERT_NE(iplot, std::string::npos);
        xml.replace(iplot, 9, "IPLOT=\"100\"");
        testsupport::writeFile(dir / "long.xml", xml);

        const std::vector<std::string> args{Tool("rz-solve"), "--library", Library(), "--out", (dir / "out").string(),
                                            (dir / "long.xml").string()};
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The signal once the tool listens for it: wherever it then is, the run
        // stops after its next accepted step.
        while (!CatchesInterrupt(pid, signal))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string err = testsupport::readFile(dir / "stderr");
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        EXPECT_NE(err.find("stopped at t = "), std::string::npos) << err;

        const std::string lis = testsupport::readFile(dir / "out/longI.lis");
        const auto said = lis.find("Run stopped at t = ");
        ASSERT_NE(said, std::string::npos) << lis;
        const double stoppedAt = std::stod(lis.substr(said + 19));
        const std::string pl4 = testsupport::readFile(dir / "out/longI.pl4");
        const StoreDump d = DumpPlotFile((dir / "out/longI.pl4").string());
        ASSERT_FALSE(d.t.empty()) << d.text;
        EXPECT_LT(d.t.size(), 1'000'001u);
        // One probe: rows of time and value; the file ends with the last of them.
        EXPECT_EQ(pl4.size(), 80 + 16 + 8 * d.t.size());
        EXPECT_NE(d.text.find("NPOINT=" + std::to_string(d.t.size())), std::string::npos) << d.text;
        EXPECT_NEAR(d.t.back(), 0.01 * static_cast<double>(d.t.size() - 1), 1e-6 * static_cast<double>(d.t.size()));
        // The abscissae are single floats: they carry a relative error of 1e-7.
        EXPECT_LE(d.t.back(), stoppedAt * (1 + 1e-6));
        EXPECT_GE(d.t.back() + 0.01, stoppedAt * (1 - 1e-6));
        std::vector<std::string> files = FilesUnder(dir / "out");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"longI.lis", "longI.pl4"}));
    }
}

// Ctrl-C during a series far longer than the processors can run at once:
// the runs going end with their files, and the simulations not yet built
// are named as not run.
TEST(RzSolveRefusals, AnInterruptedSeriesNamesWhatItDidNotRun) {
    testsupport::TempDir dir;
    std::string xml = RlcXml(dir.path());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Tmax=\"0.002\"", "Tmax=\"10000\""},
                                   {"IPLOT=\"1\"", "IPLOT=\"100\""},
                                   {"NumSim=\"0\"", "NumSim=\"200\""}}) {
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
    }
    testsupport::writeFile(dir / "series.xml", xml);
    const std::vector<std::string> args{Tool("rz-solve"), "--library", Library(), "--out", (dir / "out").string(),
                                        (dir / "series.xml").string()};
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    while (!CatchesInterrupt(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string err = testsupport::readFile(dir / "stderr");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    const auto said = err.find(" were not run: the run was stopped\n");
    ASSERT_NE(said, std::string::npos) << err;
    const auto from = err.rfind("simulations ", said);
    ASSERT_NE(from, std::string::npos) << err;
    int first = 0, last = 0;
    ASSERT_EQ(std::sscanf(err.c_str() + from, "simulations %d to %d", &first, &last), 2) << err;
    EXPECT_EQ(last, 200);
    EXPECT_GE(first, 2);
    // Every simulation before the first not run wrote its files; none after.
    EXPECT_TRUE(fs::exists(dir / "out/seriesI.pl4"));
    for (int k = 2; k < first; ++k)
        EXPECT_TRUE(fs::exists(dir / "out" / std::to_string(k - 1) / "seriesI.pl4")) << k;
    EXPECT_FALSE(fs::exists(dir / "out" / std::to_string(first - 1))) << err;
}

TEST(RzSolveRefusals, WhatANewUserMeets) {
    for (const char* help : {"--help", "-h"}) {
        std::string out;
        EXPECT_EQ(testsupport::runCommand({Tool("rz-solve"), help}, &out, false), 0);
        EXPECT_EQ(out.rfind("usage: rz-solve PROJECT [--out DIR] [--library FILE]\n", 0), 0u) << out;
    }

    // RESI2 drawn away from the rest with nodes N7 and N8 of its own: they
    // hang on it and nothing else. Node 1 of RESI3 has no name and no
    // ground sign: the compile names it, and it floats.
    testsupport::TempDir dir;
    std::string xml = Edited(RlcXml(dir.path()), "Id=\"RESI2\"", "Value=\"N1\"", "Value=\"N7\"");
    xml = Edited(xml, "Id=\"RESI2\"", "Value=\"N2\"", "Value=\"N8\"");
    xml = Edited(xml, "Id=\"RESI2\"", "PosY=\"100\"", "PosY=\"400\"");
    xml = Edited(xml, "Id=\"RESI3\"", " Ground=\"1\"", "");
    testsupport::writeFile(dir / "island.xml", xml);
    std::string log;
    ASSERT_EQ(RunTool({Tool("rz-solve"), "--library", Library(), "--out", (dir / "out").string(),
                   (dir / "island.xml").string()},
                  log),
              0)
        << log;
    EXPECT_NE(log.find("###WARNING. Pivot element is zero at node N"), std::string::npos) << log;
    EXPECT_NE(log.find("(on the node: RESISTOR RESI2)"), std::string::npos) << log;
    EXPECT_EQ(log.find("taken as ground"), std::string::npos) << log;
    EXPECT_NE(log.find("RESISTOR RESI3"), std::string::npos) << log;
    // The line example without the library runs on what the project holds:
    // its icon's support file is not missed aloud.
    ASSERT_EQ(RunTool({Tool("rz-solve"), "--out", (dir / "line").string(),
                       (testsupport::sourceDir() / "examples/line.qcp").string()},
                      log),
              0)
        << log;
    EXPECT_EQ(log.find("Support file"), std::string::npos) << log;

    // N2 and RESI3's unnamed node hang on RESI3 alone: nothing drives the
    // probe's node.
    const StoreDump d = DumpPlotFile((dir / "out/islandI.pl4").string());
    ASSERT_EQ(d.y.size(), 21u) << d.text;
    for (const auto& row : d.y)
        EXPECT_EQ(row[0], 0.0);
}

// What the solver cannot run as drawn, through the console: a line shorter
// than a time step, a voltage source shorted by a closed switch, a line/cable
// section its checks refuse. Each ends with status 1 and its message,
// once, and writes nothing; the line at a step of its own travel time runs
// and reaches the peak of the exact travelling-wave solution.
TEST(RzSolveRefusals, WhatTheSolverCannotRunAsDrawnIsRefusedByName) {
    testsupport::TempDir dir;
    const auto line = [&](double dt, const fs::path& file) {
        libproject::TLibraryProject p;
        p.doc.Header.DeltaT = dt;
        p.doc.Header.Tmax = 2.5e-5;
        // 100 kV switched on at 0 behind 1 ohm, a lossless line of 50 ohm and
        // 0.1 us, 1 uF at its end (a source on before 0 would start the
        // line charged).
        TRorazodComp* src = p.Add("DC1PH", "SRC", {0, 1e5, 0, 1});
        libproject::TLibraryProject::Name(src, 1, "S");
        TRorazodComp* r = p.Add("RESISTOR", "R1", {1});
        libproject::TLibraryProject::Put(r, 1, libproject::TLibraryProject::At(src, 1));
        libproject::TLibraryProject::Name(r, 1, "S");
        libproject::TLibraryProject::Name(r, 2, "A");
        TRorazodComp* l = p.Add("LINEZT_1", "L1", {0, 50, 1e-7, 1, 2, 0});
        libproject::TLibraryProject::Put(l, 1, libproject::TLibraryProject::At(r, 2));
        libproject::TLibraryProject::Name(l, 1, "A");
        libproject::TLibraryProject::Name(l, 2, "B");
        TRorazodComp* c = p.Add("CAPACITO", "C1", {1});
        libproject::TLibraryProject::Put(c, 1, libproject::TLibraryProject::At(l, 2));
        libproject::TLibraryProject::Name(c, 1, "B");
        libproject::TLibraryProject::Ground(c, 2);
        TRorazodComp* probe = p.Add("PROBE_V", "P1");
        libproject::TLibraryProject::Put(probe, 1, libproject::TLibraryProject::At(l, 2));
        libproject::TLibraryProject::Name(probe, 1, "B");
        p.Write(file);
    };
    line(1e-6, dir / "short.qcp");
    line(1e-7, dir / "atstep.qcp");
    {
        libproject::TLibraryProject p;
        TRorazodComp* src = p.Add("DC1PH", "V1", {0, 100, -1, 1});
        libproject::TLibraryProject::Name(src, 1, "A");
        TRorazodComp* sw = p.Add("TSWITCH", "S1", {-1, 1, 0, 0, 0});
        libproject::TLibraryProject::Put(sw, 1, libproject::TLibraryProject::At(src, 1));
        libproject::TLibraryProject::Name(sw, 1, "A");
        libproject::TLibraryProject::Ground(sw, 2);
        p.Write(dir / "shorted.qcp");
    }
    std::string log;
    ASSERT_EQ(RunTool({Tool("rz-proj"), "convert", (testsupport::sourceDir() / "examples/line.qcp").string(),
                       (dir / "line.xml").string()},
                      log),
              0)
        << log;
    testsupport::writeFile(dir / "section.xml", Edited(testsupport::readFile(dir / "line.xml"), "<line PhNo=\"2\"",
                                                       "Rout=\"1.5\"", "Rout=\"-1.5\""));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"short.qcp", "The travel time 1E-7 s of line A - B is below the time step 1E-6 s (the line would run as if a "
                      "whole step long): take a time step of at most 1E-7 s, or model the line as a PI section"},
        {"shorted.qcp", "Voltage source DC1PH V1 at A and the closed switch TSWITCH S1 (A-) form a loop without "
                        "impedance"},
        {"section.xml", "Section LCC3, conductor row 2: Rout -1.5 cm: a conductor needs a radius above 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(RunTool({Tool("rz-solve"), "--library", Library(), "--out", (dir / "out").string(),
                           (dir / c.file).string()},
                          log),
                  1)
            << log;
        const std::size_t at = log.find(c.message);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(c.message, at + 1), std::string::npos) << log;
        EXPECT_EQ(FilesUnder(dir / "out"), std::vector<std::string>{});
    }
    ASSERT_EQ(RunTool({Tool("rz-solve"), "--library", Library(), "--out", (dir / "out").string(),
                       (dir / "atstep.qcp").string()},
                      log),
              0)
        << log;
    const StoreDump d = DumpPlotFile((dir / "out/atstepI.pl4").string());
    ASSERT_EQ(d.y.size(), 251u) << d.text;
    double peak = 0, when = 0;
    for (std::size_t k = 0; k < d.y.size(); ++k)
        if (d.y[k][0] > peak) {
            peak = d.y[k][0];
            when = d.t[k];
        }
    // tests/tools/line_tw_ref.py: 148,624 V at 7.2 us.
    EXPECT_NEAR(peak, 148624, 0.002 * 148624);
    EXPECT_NEAR(when, 7.2e-6, 0.2e-6);
}

// A BCTRAN transformer's model is made by the engine: without one, rz-deck
// says which engine it looked for and which setting names it.
TEST(RzSolveRefusals, TheDeckOfABctranWithoutAnEngineSaysWhatToSet) {
    testsupport::TempDir dir;
    rz::RegisterBctranClass();
    {
        libproject::TLibraryProject p;
        TRorazodComp* t = p.Add("BCTRAN3", "T1");
        ASSERT_NE(t, nullptr);
        libproject::TLibraryProject::Name(t, 1, "P");
        libproject::TLibraryProject::Name(t, 2, "S");
        p.Write(dir / "bct.qcp");
    }
    // No settings file: no engine is named; then one that is not there.
    fs::create_directories(dir / "named/rorazod");
    testsupport::writeFile(dir / "named/rorazod/Rorazod.ini", "[Preferences]\nZodCommand=/nonexistent/zod\n");
    for (const auto& [appData, why] : {std::pair{"none", "no engine is set up"},
                                       std::pair{"named", "the engine /nonexistent/zod is not there"}}) {
        std::string log;
        EXPECT_EQ(testsupport::runCommand({"/usr/bin/env", "APPDATA=" + (dir / appData).string(), Tool("rz-deck"),
                                           (dir / "bct.qcp").string(), "--library", Library()},
                                          &log, true),
                  1);
        EXPECT_NE(log.find("is made into its model by the engine"), std::string::npos) << log;
        EXPECT_NE(log.find(why), std::string::npos) << log;
        EXPECT_NE(log.find("Tools > Options > Preferences, \"Zod:\" (ZodCommand in the settings file)"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(fs::exists(dir / "bct.zod"));
    }
}

// A run of the same case going on elsewhere (the window, another console)
// holds the case: rz-solve says who runs it and waits, writing nothing,
// until that run has ended; then it runs.
TEST(RzSolveRefusals, ACaseRunningElsewhereIsWaitedFor) {
    testsupport::TempDir dir;
    const std::string out = (dir / "res").string();
    fs::create_directories(out);
    // The case's lock beside its files, as the window takes it.
    const QString lock = QString::fromStdString(out) + "/.rlcI.runlock";
    auto held = std::make_unique<QLockFile>(lock);
    ASSERT_TRUE(held->tryLock(0));
    const std::vector<std::string> run{Tool("rz-solve"), "--out", out,
                                       (testsupport::sourceDir() / "examples/rlc.qcp").string()};
    std::string log;
    std::atomic<int> status{-1};
    std::thread other([&] { status = RunTool(run, log); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(status.load(), -1);
    EXPECT_FALSE(fs::exists(dir / "res" / "rlcI.pl4"));
    held.reset();
    other.join();
    EXPECT_EQ(status.load(), 0) << log;
    EXPECT_NE(log.find("is running the case rlcI.zod in"), std::string::npos) << log;
    EXPECT_NE(log.find("Waiting for it to end."), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(dir / "res" / "rlcI.pl4"));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// The console door that starts the engine (rz-deck, on a BCTRAN case): the
// deck is written only after an engine run that ended by itself with status
// 0 and left its punch file; every other ending says what happened, with the
// engine's own last lines, and leaves no deck.
TEST(RzSolveRefusals, TheDeckOfABctranSaysHowTheEngineEnded) {
    testsupport::TempDir dir;
    rz::RegisterBctranClass();
    {
        libproject::TLibraryProject p;
        TRorazodComp* t = p.Add("BCTRAN3", "T1");
        ASSERT_NE(t, nullptr);
        libproject::TLibraryProject::Name(t, 1, "P");
        libproject::TLibraryProject::Name(t, 2, "S");
        p.Write(dir / "bct.qcp");
    }
    fs::create_directories(dir / "user/rorazod");
    testsupport::writeFile(dir / "user/rorazod/Rorazod.ini",
                           "[Preferences]\nZodCommand=" +
                               (testsupport::sourceDir() / "tests" / "standins" / "zod-standin").string() + "\n");
    const struct {
        const char* what;
        const char* control;
        int status;
        const char* says;
    } endings[] = {
        {"status 0 with its punch file", "ZOD_STANDIN_ENDING=", 0, ""},
        {"status 1 before any file", "ZOD_STANDIN_ENDING=fail", 1, "Zod ended with status 1."},
        {"status 3 with all files", "ZOD_STANDIN_STATUS=3", 1, "Zod ended with status 3."},
        {"killed", "ZOD_STANDIN_ENDING=killed", 1, "Zod was killed by signal 9 (SIGKILL) before it ended."},
        {"crashed", "ZOD_STANDIN_ENDING=crash", 1, "Zod crashed: signal 11 (SIGSEGV, segmentation fault)."},
        {"no punch file", "ZOD_STANDIN_ENDING=nopch", 1, "T1"},
        // A punch the model gate refuses is a failed run too, named.
        {"a punch cut short", "ZOD_STANDIN_ENDING=cutpch", 1, "Component T1: the punch file"},
        {"a punch of comments only", "ZOD_STANDIN_PUNCH=COMMENTS", 1,
         "Component T1: the punch file holds no branch card"},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        fs::remove(dir / "bct.zod");
        std::string log;
        EXPECT_EQ(testsupport::runCommand({"/usr/bin/env", "APPDATA=" + (dir / "user").string(), e.control,
                                           Tool("rz-deck"), (dir / "bct.qcp").string(), "--library", Library()},
                                          &log, true),
                  e.status)
            << log;
        EXPECT_NE(log.find(e.says), std::string::npos) << log;
        EXPECT_EQ(fs::exists(dir / "bct.zod"), e.status == 0) << log;
        if (std::string(e.control) == "ZOD_STANDIN_ENDING=fail") {
            EXPECT_NE(log.find("Its last lines:\n  zod-standin: reading T1.dat"), std::string::npos) << log;
        }
    }
}

// Terminals joined by a shared name on different points, in an XML project
// (whose header holds no compile options): without the settings' "Skip
// 'Same node name' test" both console doors refuse and name that setting;
// with it, as the window reads such a project, both go on.
TEST(RzSolveRefusals, AnXmlProjectTakesTheSkipOptionsOfTheSettings) {
    testsupport::TempDir dir;
    {
        libproject::TLibraryProject p;
        TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 100, 50, 0, 0, -1, 1000});
        libproject::TLibraryProject::Name(src, 1, "BUS1");
        TRorazodComp* r = p.Add("RESISTOR", "R1", {10}, {400, 400});
        libproject::TLibraryProject::Name(r, 1, "BUS1");
        libproject::TLibraryProject::Ground(r, 2);
        r->Output = 1;
        p.Write(dir / "joined.qcp");
    }
    std::string log;
    ASSERT_EQ(RunTool({Tool("rz-proj"), "convert", (dir / "joined.qcp").string(), (dir / "joined.xml").string()}, log),
              0)
        << log;
    fs::create_directories(dir / "skip/rorazod");
    testsupport::writeFile(dir / "skip/rorazod/Rorazod.ini", "[Zod Settings]\nCompileSkip2=On\n");
    fs::create_directories(dir / "none");
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "asked");
        const std::string appData = "APPDATA=" + (dir / (skip ? "skip" : "none")).string();
        std::string deckLog, solveLog;
        const int deck =
            testsupport::runCommand({"/usr/bin/env", appData, Tool("rz-deck"), (dir / "joined.xml").string(), "-o",
                                     (dir / "joined.zod").string(), "--library", Library()},
                                    &deckLog, true);
        const int solve = testsupport::runCommand({"/usr/bin/env", appData, Tool("rz-solve"), "--library", Library(),
                                                   "--out", (dir / "out").string(), (dir / "joined.xml").string()},
                                                  &solveLog, true);
        if (skip) {
            EXPECT_EQ(deck, 0) << deckLog;
            EXPECT_EQ(solve, 0) << solveLog;
            EXPECT_TRUE(fs::exists(dir / "out/joinedI.pl4"));
            continue;
        }
        EXPECT_EQ(deck, 1) << deckLog;
        EXPECT_EQ(solve, 1) << solveLog;
        for (const std::string* out : {&deckLog, &solveLog}) {
            EXPECT_NE(out->find("Same name on different nodes"), std::string::npos) << *out;
            EXPECT_NE(out->find("CompileSkip2=On under [Zod Settings]"), std::string::npos) << *out;
        }
        EXPECT_FALSE(fs::exists(dir / "joined.zod"));
    }
}

}  // namespace solver_run_tool_refusals_test
