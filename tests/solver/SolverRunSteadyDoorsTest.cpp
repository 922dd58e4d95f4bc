// rz-solve on drawn projects whose steady state is not of one frequency, or
// comes from a load flow: a harmonic current into a filter tuned to it
// starts in its steady state (the plot file's first point), a direct current
// beside a nonlinear element is left out with a word on stderr, a load the
// network cannot carry ends the run at status 1 naming its bus.
#include "SolverRunFixture.h"

#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include "model/components/Probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace solver_run_steady_doors_test {

namespace fs = std::filesystem;
using namespace rz;
using P = libproject::TLibraryProject;
using solvertest::DumpPlotFile;
using solvertest::StoreDump;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

int Solve(const fs::path& project, const fs::path& out, std::string& log) {
    return testsupport::runCommand({Tool("rz-solve"), "--library", libproject::Archive().string(), "--out",
                                    out.string(), project.string()},
                                   &log, true);
}

void Probe(P& p, QPoint at) {
    auto* probe = dynamic_cast<TRorazodProbe*>(p.Add("PROBE_V", "PV"));
    ASSERT_NE(probe, nullptr);
    P::Put(probe, 1, at);
    probe->SetMonitor(1, true);
}

// 100 V at 50 Hz on N1, 4 mH to N2, 101.3 uF and 200 ohm from N2 to ground
// (tuned to 250 Hz), and into N2 `extra` (the source under test), all on
// before t = 0. Returns N2's point.
QPoint TunedFilter(P& p) {
    TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 100, 50, 0, 0, -1, 1000});
    P::Name(src, 1, "N1");
    TRorazodComp* l = p.Add("INDUCTOR", "L1", {4});
    P::Put(l, 1, P::At(src, 1));
    P::Name(l, 2, "N2");
    const QPoint n2 = P::At(l, 2);
    TRorazodComp* c = p.Add("CAPACITO", "C1", {101.3});
    P::Put(c, 1, n2);
    P::Ground(c, 2);
    TRorazodComp* r = p.Add("RESISTOR", "R1", {200});
    P::Put(r, 1, n2);
    P::Ground(r, 2);
    return n2;
}

} // namespace

TEST(SteadyDoors, HarmonicCurrentStartsInItsSteadyStateThroughTheConsole) {
    testsupport::TempDir dir;
    {
        P p;
        p.doc.Header.DeltaT = 1e-5;
        p.doc.Header.Tmax = 0.02;
        const QPoint n2 = TunedFilter(p);
        TRorazodComp* h = p.Add("AC1PH", "H250", {-1, 10, 250, 0, 0, -1, 1000});
        P::Put(h, 1, n2);
        Probe(p, n2);
        p.Write(dir / "tuned.qcp");
    }
    std::string log;
    ASSERT_EQ(Solve(dir / "tuned.qcp", dir / "out", log), 0) << log;
    EXPECT_EQ(log.find("Different subcircuit"), std::string::npos) << log;
    const StoreDump d = DumpPlotFile((dir / "out" / "tunedI.pl4").string());
    ASSERT_EQ(d.t.size(), 2001u) << d.text;
    // 104 V of the 50 Hz source and 10 A into the filter's 200 ohm at its
    // resonance: the superposition at t = 0 (tests/tools/superposition_ref.py
    // gives 104.16 + 1999.91 V).
    EXPECT_NEAR(d.y[0][0], 2104.07, 0.05) << d.text.substr(0, 2000);
    // A period of 250 Hz later the harmonic is where it was, the 50 Hz
    // part a fifth of its period on.
    const double w = 2 * M_PI * 50 * 4e-3;
    EXPECT_NEAR(d.y[400][0], 1999.911 + 104.161 * std::cos(w) + 0.6817 * std::sin(w), 1.0);
}

TEST(SteadyDoors, DirectCurrentBesideANonlinearElementIsLeftOutWithAWord) {
    testsupport::TempDir dir;
    {
        P p;
        p.doc.Header.DeltaT = 1e-5;
        p.doc.Header.Tmax = 1e-3;
        const QPoint n2 = TunedFilter(p);
        TRorazodComp* dc = p.Add("DC1PH", "DC1", {-1, 3, -1, 1000});
        P::Put(dc, 1, n2);
        TRorazodComp* gap = p.Add("NLINRES", "GAP", {1e6});
        P::Put(gap, 1, n2);
        P::Ground(gap, 2);
        Probe(p, n2);
        p.Write(dir / "dc.qcp");
    }
    std::string log;
    EXPECT_EQ(Solve(dir / "dc.qcp", dir / "out", log), 0) << log;
    EXPECT_NE(log.find("The direct current of DC1PH DC1, on before t = 0, is left out of the steady state: NLINRES GAP"),
              std::string::npos)
        << log;
}

TEST(SteadyDoors, ALoadTheNetworkCannotCarryEndsTheRunAtStatusOne) {
    testsupport::TempDir dir;
    {
        P p;
        p.doc.Header.DeltaT = 1e-5;
        p.doc.Header.Tmax = 1e-3;
        TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 10000, 50, 0, 0, -1, 1000});
        P::Name(src, 1, "S");
        TRorazodComp* line = p.Add("RLC", "LINE", {2, 20, 0});
        P::Put(line, 1, P::At(src, 1));
        P::Name(line, 2, "B");
        TRorazodComp* bus = p.Add("LF_PQ", "LOAD", {-50, -10, 1, 0, 9, 11});
        P::Put(bus, 1, P::At(line, 2));
        Probe(p, P::At(line, 2));
        p.Write(dir / "lf.qcp");
    }
    std::string log;
    EXPECT_EQ(Solve(dir / "lf.qcp", dir / "out", log), 1) << log;
    EXPECT_NE(log.find("The load flow did not converge in 50 iterations: the mismatches left are LF_PQ LOAD at node B P "),
              std::string::npos)
        << log;
}

// Scan settings the scan cannot run with are refused before anything runs;
// an NPD below 1 (-10 stored) scans linearly.
TEST(SteadyDoors, ScanSettingsAreRefusedBeforeTheRunOrScanAsGiven) {
    testsupport::TempDir dir;
    const auto write = [&](const char* name, uint8_t output, int16_t npd) {
        P p;
        p.doc.Header.SimType = 1;
        p.doc.Header.Fmin = 50;
        p.doc.Header.Fmax = 500;
        p.doc.Header.Fdf = 50;
        p.doc.Header.Fnpd = npd;
        p.doc.Header.OutputCode = output;
        const QPoint n2 = TunedFilter(p);
        Probe(p, n2);
        p.Write(dir / name);
    };
    write("bad.qcp", 7, 0);
    write("linear.qcp", 1, -10);
    std::string log;
    EXPECT_EQ(Solve(dir / "bad.qcp", dir / "out", log), 1) << log;
    EXPECT_NE(log.find("The frequency scan's output (Output 7) must be 0 (Abs), 1 (Abs/Ang), 2 (Re/Im) or 3 (All)."),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(dir / "out" / "badI.pl4"));
    ASSERT_EQ(Solve(dir / "linear.qcp", dir / "out", log), 0) << log;
    const StoreDump d = DumpPlotFile((dir / "out" / "linearI.pl4").string());
    ASSERT_EQ(d.t.size(), 10u) << d.text.substr(0, 2000);
    EXPECT_FLOAT_EQ(static_cast<float>(d.t[9]), 500.0f);
}

} // namespace solver_run_steady_doors_test
