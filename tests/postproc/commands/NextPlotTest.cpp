// The next-plot switches and the export commands as command sequences: the
// switches, counters and calls each sequence leaves, and what it wrote on
// the screen and in the log (one golden for the whole table;
// RZ_UPDATE_GOLDEN=1 rewrites it).
#include "postproc/commands/command_loop.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace next_plot_test {

namespace fs = std::filesystem;

namespace {

// Three node voltages of five points, 1 ms apart; the working line is
// made as the command loop makes it.
struct Rig {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pptest::FakeRoutines f;
    pp::ReaderHooks hooks;
    pp::StudyRoutines study;
    // Declared after hooks, f and study because members are initialised in declaration order and
    // this one is built from those three.
    pp::Routines routines{hooks, f.r, study};

    // The answers are queued as keyboard replies to prompts; the commands themselves go through
    // send and not through this queue. The fakes set below capture this, so a Rig has to stay
    // where it was built.
    Rig(int ihspl4, const std::vector<std::string>& answers)
    {
        h.con.openLog(dir / "murvain.log");
        s.run.IOPEN = 1;
        auto& c = s.shared.curves;
        s.shared.hdr.NPOINT = 5;
        s.shared.hdr.NUMVAR = 3;
        s.shared.hdr.IHSPL4 = ihspl4;
        c.allocate(5, 3);
        c.TPOINT = std::vector<double>{0.0, 1e-3, 2e-3, 3e-3, 4e-3};
        // Curve k holds 10k + i at point i, so curve 2 runs from 21 to 25. The plain vectors are
        // indexed from 0, hence k - 1, while yRef is given both numbers counted from 1.
        for (int k = 1; k <= 3; ++k) {
            c.VTYPE[static_cast<std::size_t>(k - 1)] = 4;
            c.BUS1[static_cast<std::size_t>(k - 1)] = "N" + std::to_string(k);
            for (int i = 1; i <= 5; ++i)
                c.yRef(i, k) = k * 10.0 + i;
        }
        s.shared.hdr.TMIN = 0.0;
        s.shared.hdr.TMAX = 4e-3;
        s.next.FTMAX = 4e-3;
        for (const std::string& a : answers)
            h.keys.push(a);
        // std::to_string writes six decimals, so a time of 0.0025 is recorded as 0.002500.
        f.r.SLOPE = [this](pp::Session&, pp::Console&, double t) { f.calls.push_back({"SLOPE", std::to_string(t), {}, {}, {}}); };
        f.r.SCANPLOT = [this](pp::Session& s, pp::Console&) {
            f.calls.push_back({"SCANPLOT", std::to_string(s.next.NCURVE), {}, {}, {}});
        };
        // Exports report the request they were handed.
        for (auto* slot : {&f.r.RELAY, &f.r.CSV, &f.r.MATLAB})
            *slot = [this, name = slot == &f.r.RELAY ? "RELAY" : slot == &f.r.CSV ? "CSV" : "MATLAB"](pp::Session& s, pp::Console&) {
                // The counters are written down during the call, because the command may change
                // them before the case's check runs: CSV ALL records NCURVE 3 here and leaves 0
                // behind.
                f.calls.push_back({name, "IALL " + std::to_string(s.next.IALL) + " NCURVE " + std::to_string(s.next.NCURVE) +
                                             " NEXPORT " + std::to_string(s.next.NEXPORT), {}, {}, {}});
            };
    }
    // Three forms of one input are kept: the recogniser gets the trimmed, lower-case line, LASTCMD
    // the text exactly as typed, and TYPED the trimmed text in its own case.
    void send(const std::string& typed)
    {
        std::string line = pp::ltrim(typed);
        pp::LOWSTR(line);
        s.run.LINE = line;
        s.run.LASTCMD = typed;
        // Text from the first { on is dropped. Without one, find gives npos and substr keeps the
        // whole line.
        s.run.TYPED = pp::rtrim(pp::ltrim(typed).substr(0, pp::ltrim(typed).find('{')));
        const pp::Cmd cmd = pp::recognise(line, pp::Source::Keyboard, false);
        // A failed ASSERT returns from send only, so the case still goes on to its next line.
        ASSERT_NE(cmd, pp::Cmd::None) << typed;
        pp::runCommand(cmd, s, h.con, routines);
    }
    std::string calls() const
    {
        std::string r;
        for (const pptest::Call& c : f.calls)
            r += (r.empty() ? "" : "; ") + c.name + (c.args.empty() ? "" : "(" + c.args + ")");
        return r;
    }
};

struct Case {
    const char* name;
    int ihspl4;
    std::vector<std::string> lines;
    std::vector<std::string> answers;
    std::function<void(const Rig&)> check;
};

} // namespace

TEST(NextPlot, CommandSequencesSetTheirSwitchesAndCounters)
{
    const pp::NextPlotState fresh;
    // The transcript is joined in table order under the case names, so adding, renaming or moving
    // a case changes the golden too.
    const std::vector<Case> cases = {
        {"RELAY 3", 0, {"RELAY"}, {"3"}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.KRELAY, 7);
             EXPECT_EQ(r.s.next.IRELAY, 1);
             EXPECT_EQ(r.s.next.IALL, 0);
         }},
        {"RELAY 40", 0, {"relay"}, {"40"}, [](const Rig& r) { EXPECT_EQ(r.s.next.KRELAY, 21); }},
        {"RELAY blank", 0, {"relay"}, {""}, [](const Rig& r) { EXPECT_EQ(r.s.next.KRELAY, 10); }},
        {"CSV ALL, then a request draws", 0, {"CSV ALL", "#1 2", "GO"}, {"12.9"}, [](const Rig& r) {
             // The fraction is cut off, not rounded: 12.9 gives 12.
             EXPECT_EQ(r.s.next.KCSV, 12);
             // The export runs at once on all three curves. ICSV is off again afterwards, so the
             // later GO reaches COMPLOT and NEXPORT stays at 1.
             EXPECT_EQ(r.calls(), "CSV(IALL 1 NCURVE 3 NEXPORT 1); GETVAR(#1 2); COMPLOT");
             EXPECT_EQ(r.s.next.ICSV, -1);
             EXPECT_EQ(r.s.next.NEXPORT, 1);
         }},
        {"CSV ALL leaves no curve", 0, {"csv all"}, {""}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.NCURVE, 0);
             EXPECT_EQ(r.s.next.IALL, 1);
         }},
        {"MATLAB alone", 0, {"MATLAB"}, {}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.IMATLB, 1);
             // With no curve requested the command only sets its switch; no routine is called and
             // nothing is counted as exported.
             EXPECT_EQ(r.calls(), "");
             EXPECT_EQ(r.s.next.NEXPORT, 0);
         }},
        {"BODE twice", 0, {"BODE", "BODE"}, {}, [](const Rig& r) { EXPECT_EQ(r.s.next.IBODE, -1); }},
        {"INTEG after SLOPE, INTEG again", 0, {"#1 2", "GO", "SLOPE", "INTEG", "factor", "INTEG"}, {"3 4"},
         [](const Rig& r) {
             EXPECT_EQ(r.s.next.ISLOPE, -1);
             EXPECT_EQ(r.s.next.IINTEG, -1);
             // The reply 3 4 answers the factor command, yet after the second INTEG both factors
             // are 1.
             EXPECT_EQ(r.s.next.FACT[0], 1.0);
             EXPECT_EQ(r.s.next.FACT[1], 1.0);
         }},
        {"INTEG after SLOPE", 0, {"#1", "GO", "SLOPE", "INTEG"}, {}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.ISLOPE, -1);
             EXPECT_EQ(r.s.next.IINTEG, 1);
         }},
        {"SLOPE before GO", 0, {"SLOPE"}, {}, [](const Rig& r) { EXPECT_EQ(r.s.next.ISLOPE, -1); }},
        {"SLOPE with a time", 0, {"#1", "GO", "SLOPE 0.0025"}, {}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.ISLOPE, -1);
             EXPECT_EQ(r.f.last("SLOPE").args, "0.002500");
         }},
        {"SLOPE on a scan", 2, {"SLOPE", "IMPEDANCE", "012 3"}, {}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.ISLOPE, -1);
             EXPECT_EQ(r.s.next.ISEQ, -1);
             // Each of the three commands is refused with one wait of 3, and the switches stay at
             // -1.
             EXPECT_EQ(r.h.waits, (std::vector<double>{3.0, 3.0, 3.0}));
         }},
        {"012 3", 0, {"012 3"}, {}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.ISEQ, 1);
             EXPECT_EQ(r.s.next.KSEQ, 3);
         }},
        {"012 0", 0, {"012 0"}, {}, [](const Rig& r) { EXPECT_EQ(r.s.next.KSEQ, 1); }},
        {"012 -2", 0, {"012 -2"}, {}, [](const Rig& r) {
             // KSEQ takes the size of the number and KSEQIN keeps its sign.
             EXPECT_EQ(r.s.next.KSEQ, 2);
             EXPECT_EQ(r.s.next.KSEQIN, -2);
         }},
        {"SEQUENCE 4, then off", 0, {"SEQUENCE 4", "sequence"}, {}, [](const Rig& r) {
             // Switching off without a number leaves the last KSEQ in place.
             EXPECT_EQ(r.s.next.KSEQ, 4);
             EXPECT_EQ(r.s.next.ISEQ, -1);
         }},
        {"ZEROES twice", 0, {"ZEROES", "zeroes"}, {}, [](const Rig& r) { EXPECT_EQ(r.s.next.IZEROS, -1); }},
        {"SCAN PLOT with no curve", 2, {"SCAN PLOT"}, {}, [](const Rig& r) { EXPECT_EQ(r.calls(), ""); }},
        {"SCAN PLOT with curves", 2, {"#2 3", "scan plot"}, {}, [](const Rig& r) {
             EXPECT_EQ(r.calls(), "GETVAR(#2 3); SCANPLOT(2)");
         }},
        {"JOIN, AVERAGE, LOGY and the others", 0, {"JOIN", "AVERAGE", "AVERAGE", "LOGX", "LOGY", "POLAR", "KIZILCAY", "PEAKS", "HSOURCE"},
         {}, [](const Rig& r) {
             EXPECT_EQ(r.s.next.IJOIN, 1);
             EXPECT_EQ(r.s.next.KJOIN, 0);
             EXPECT_EQ(r.s.next.IAVER, -1);
             EXPECT_EQ(r.s.next.ILOGX, 1);
             EXPECT_EQ(r.s.next.ILOGY, 1);
             EXPECT_EQ(r.s.next.IPOLAR, 1);
             EXPECT_EQ(r.s.next.IKIZIL, 1);
             EXPECT_EQ(r.s.next.IPEAKS, 1);
             EXPECT_EQ(r.s.next.IHSRC, 1);
         }},
    };
    std::string transcript;
    for (const Case& c : cases) {
        // Every case gets its own session, log directory and call list, so no switch carries over
        // from the case before.
        Rig r(c.ihspl4, c.answers);
        for (const std::string& l : c.lines)
            r.send(l);
        // Flushed before the screen and the log are read back for the transcript.
        r.h.con.flush();
        c.check(r);
        transcript += std::string("=== ") + c.name + "\n--- screen\n" + r.h.out.str() + "--- log\n" +
                      testsupport::readFile(r.dir / "murvain.log");
        // An answer left over means that a prompt the case counted on never came.
        EXPECT_EQ(r.h.keys.left(), 0u) << c.name;
    }
    const fs::path p = testsupport::sourceDir() / "tests/postproc/commands/golden/next_plot.txt";
    // Only the variable's presence counts, so even RZ_UPDATE_GOLDEN=0 rewrites the file. That run
    // compares no transcript, though the checks of each case still apply.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(p, transcript);
    else
        EXPECT_EQ(transcript, testsupport::readFile(p));
}

}  // namespace next_plot_test
