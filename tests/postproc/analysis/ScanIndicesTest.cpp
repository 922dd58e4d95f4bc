// Harmonic indices of a frequency scan: the report against a Python script
// written from the rules (interharmonic, subharmonic, a missing FREQFR row,
// the three synthesis modes, telephone weights at table frequencies), the
// report's golden, the refusals, and the derating and curve branches through
// the recording backend with the curve's script run by gnuplot.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/Idfourd.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

namespace scan_indices_test {

namespace {

using Rows = std::vector<std::array<double, 3>>;

// Feeds short frequency scans to IDFOURD and checks the harmonic indices it reports, the waveform
// it synthesises and the plots it records. Rows go into the first three columns of the plot arrays
// as frequency, amplitude and angle, and the fourth column receives the waveform. ScanRun performs
// the whole analysis in its constructor, so the tests just read what it left behind. The last
// tests reach the same analysis through a Session, where counters and labels come from the
// session's state.
pp::PlotArrays scan(const Rows& rows)
{
    pp::PlotArrays p;
    p.allocate(pp::kScanRows, 4);
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (int c = 0; c < 3; ++c)
            p.y(int(j) + 1, c + 1) = rows[j][std::size_t(c)];
    return p;
}

// R is the last row of the scan and is passed on unchecked, so a test can claim more rows than it
// filled. The label Percent names no physical quantity, which lets the tests see which one the
// analysis puts on the waveform.
pp::ScanRequest request(int R, double freqfr, int ifour = 0)
{
    pp::ScanRequest r;
    r.last = R;
    r.KPLOT = 12;
    r.titles = {"Scan", "Bus A", "", ""};
    r.legend = "V-node BUSA   ";
    r.FREQFR = freqfr;
    r.IFOUR = ifour;
    r.ylabel = "Percent";
    r.FILENAME = "scan.pl4";
    r.PLOTDATE = "13-Dec-26  10.00.00";
    return r;
}

// One analysis with all it touched: console, recorded calls, arrays, request and outcome stay
// together and can be examined after the run.
struct ScanRun {
    pptest::Harness h;
    plotkit::CallLog log;
    pp::PlotArrays plot;
    pp::ScanRequest req;
    pp::ScanOutcome o;

    // The request is kept as a member because the analysis changes it: the derating test reads the
    // raised NDERAT from it afterwards.
    ScanRun(const Rows& rows, pp::ScanRequest r, int nolog = 1, pp::PlotSwitches set = antest::pngOnly())
        : plot(scan(rows)), req(std::move(r))
    {
        // The nolog argument overrides whatever the given switches hold.
        set.NOLOG = nolog;
        o = pp::IDFOURD(h.con, set, req, plot, {&log, true});
    }
    // The report's lines, or the line that ended the analysis.
    std::string report() const
    {
        const std::string s = h.out.str();
        const auto at = s.find("Derived from table:\n");
        if (at != std::string::npos) {
            // 20 is the length of the heading with its line break, so the report starts on the
            // line after it and runs up to the prompt.
            const auto from = at + 20;
            return s.substr(from, s.find("<CR> to continue ") - from);
        }
        // Without the heading the analysis ended early. One of these two lines then stands for the
        // report, and the script has to arrive at the same line.
        for (const char* line : {"ALL ZERO VALUES. PROCESS ABORTED\n", "WARNING!, No fundamental found\n"})
            if (s.find(line) != std::string::npos)
                return line;
        // Neither a report nor a known ending: the whole output is returned, so that a failed
        // comparison shows what was printed.
        return s;
    }
};

// The recorded calls with each curve's points cut to their count.
std::string calls(const std::vector<std::string>& lines)
{
    // The text after the last comma of a curve call is its point count with the closing bracket.
    // Keeping just that frees the recording from the rounding of thousands of coordinates.
    std::vector<std::string> cut;
    for (const std::string& l : lines)
        cut.push_back(l.rfind("curve(", 0) == 0 ? "curve(" + l.substr(l.rfind(", ") + 2) : l);
    return plottest::joined(cut);
}

// 175 Hz is 3.5 times the fundamental and so falls between harmonics; the other rows are multiples
// 1, 2 and 3.
const Rows kHarmonics{{50, 100, 0}, {100, 10, 30}, {150, 8, -45}, {175, 5, 10}};

} // namespace

TEST(ScanIndices, ReportAgainstPython)
{
    struct Case {
        const char* name;
        Rows rows;
        double freqfr;
        int ifour;
    };
    // The names say what is special in the rows. The sine and ifour-2 cases reuse the rows of the
    // first, so any difference between their reports comes from IFOUR alone.
    const std::vector<Case> cases{
        {"interharmonic", kHarmonics, 50, 0},
        {"subharmonic", {{25, 4, 0}, {50, 100, 0}, {100, 10, 0}}, 50, 0},
        {"no-60-row", {{50, 100, 0}, {100, 5, 0}, {250, 7, 90}}, 60, 0},
        {"sine", kHarmonics, 50, 1},
        {"ifour-2", kHarmonics, 50, 2},
        {"weighted", {{60, 100, 0}, {180, 10, 20}, {300, 6, 0}, {420, 3, 50}, {660, 2, 0}}, 60, 0},
        {"no-fundamental", {{40, 1, 0}, {80, 1, 0}}, 55, 0},
    };
    testsupport::TempDir dir;
    std::string text;
    char buf[80];
    for (const Case& c : cases) {
        // A case is written as its name, then FREQFR, IFOUR and the row count, the rows, the
        // report and an end line. The count tells the reader where the rows stop and the report
        // begins.
        std::snprintf(buf, sizeof buf, "case %s\n%.17g %d %zu\n", c.name, c.freqfr, c.ifour, c.rows.size());
        text += buf;
        for (const auto& r : c.rows) {
            std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", r[0], r[1], r[2]);
            text += buf;
        }
        ScanRun run(c.rows, request(int(c.rows.size()), c.freqfr, c.ifour));
        text += run.report() + "end\n";
        if (std::string(c.name) == "interharmonic")
            antest::golden("idfourd-report.txt", run.report());
        if (std::string(c.name) == "subharmonic") {
            // The lowest row is 25 Hz, below the 50 Hz fundamental, so the time axis counts cycles
            // of the lowest frequency.
            EXPECT_EQ(run.o.plot.xtitle, "Cycles at lowest frequency");
        }
        if (std::string(c.name) == "no-60-row") {
            // No row has 60 Hz, so the 50 Hz row, which is row 1, serves as the fundamental.
            EXPECT_EQ(run.o.F, 1);
        }
    }
    testsupport::writeFile(dir.path() / "cases.txt", text);
    std::string out;
    const int rc = testsupport::runCommand({"/usr/bin/python3",
                                            (testsupport::sourceDir() / "tests/tools/scan_indices_ref.py").string(),
                                            (dir.path() / "cases.txt").string()},
                                           &out);
    EXPECT_EQ(rc, 0) << out;
    // The script must have read all seven cases; a mismatch count of 0 alone would also hold for
    // an empty file.
    EXPECT_NE(out.find("cases 7 mismatches 0"), std::string::npos) << out;
}

TEST(ScanIndices, Refusals)
{
    struct Case {
        Rows rows;
        int R;
        double freqfr;
        const char* says;
    };
    for (const Case& c : {Case{{{0, 1, 0}, {50, 100, 0}}, 2, 50, "not above 0 Hz"},
                          Case{kHarmonics, 2002, 50, "this one has 2002"},
                          Case{{{0.5, 100, 0}, {1.0, 3, 0}}, 2, 0.5, "below 1 Hz"},
                          // a sample that is no number, in each column
                          Case{{{50, 100, 0}, {100, NAN, 0}, {150, 3, 0}}, 3, 50,
                               "The amplitude of row 2 ( 1.00000E+02 Hz) of the scan is not a number."},
                          Case{{{50, 100, 0}, {100, 5, INFINITY}}, 2, 50,
                               "The angle of row 2 ( 1.00000E+02 Hz) of the scan is infinite."},
                          Case{{{50, 100, 0}, {NAN, 5, 0}}, 2, 50, "The frequency of row 2 of the scan is not a number."}}) {
        ScanRun run(c.rows, request(c.R, c.freqfr));
        EXPECT_EQ(run.o.status, pp::ScanStatus::Refused);
        EXPECT_EQ(run.h.count(c.says), 1) << run.h.out.str();
        // A refusal must come before any synthesis: the waveform column is still 0 and nothing was
        // drawn.
        EXPECT_EQ(run.plot.y(1, 4), 0.0);
        EXPECT_TRUE(run.log.lines().empty());
    }
    // A zero fundamental gives percentages 0 and says so.
    ScanRun zero({{50, 0, 0}, {100, 10, 0}}, request(2, 50));
    EXPECT_EQ(zero.o.status, pp::ScanStatus::Done);
    EXPECT_EQ(zero.o.ix.thd, 0.0);
    EXPECT_EQ(zero.o.ix.capacitor, 0.0);
    EXPECT_EQ(zero.h.count("The fundamental amplitude is 0"), 1);
}

TEST(ScanIndices, DeratingAndCurveBranches)
{
    plottest::InFolder dir;
    pp::ScanRequest curve = request(4, 50);
    curve.NOGNU = 0;
    ScanRun c(kHarmonics, curve);
    // The waveform has 2001 points over two cycles, a step of 0.001 cycle: index 1000 is the end
    // of the first cycle and index 2000 the end of the second.
    EXPECT_EQ(c.plot.XPLOT[2000], 2.0);
    EXPECT_EQ(c.plot.XPLOT[1000], 1.0);
    // The waveform is found in column 1 as well as column 4, so the scan's frequencies are
    // overwritten there after a run.
    EXPECT_EQ(c.plot.y(2001, 1), c.plot.y(2001, 4));
    EXPECT_EQ(c.o.plot.xtitle, "Cycles at fundamental frequency");
    EXPECT_EQ(c.o.plot.ytitle, "Voltage (V)");
    EXPECT_EQ(c.o.plot.FACT, std::vector<double>{1.0});
    antest::golden("idfourd-curve.txt", calls(c.log.lines()));
    // The script takes its number from the request's KPLOT, 12, and must be run while the folder
    // above still exists.
    plottest::runsInGnuplot("murvai12.gnu");

    pp::ScanRequest der = request(4, 50);
    der.NODERATE = 0;
    der.ylabel = "Current (A)";
    ScanRun d(kHarmonics, der);
    // The counter is raised by the run, from its initial value to 1.
    EXPECT_EQ(d.req.NDERAT, 1);
    EXPECT_EQ(d.o.plot.ytitle, "Current (A)");
    antest::golden("idfourd-derate.txt", calls(d.log.lines()));
}

TEST(ScanIndices, SessionCountersAndRequest)
{
    pp::Session s;
    s.shared.plot = scan(kHarmonics);
    s.set.NOSCREEN = 1;
    s.set.NOPNG = 0;
    s.next.NDERAT = 4;
    s.next.NPLOT = 3;
    s.next.YLABEL = "Current (A)";
    s.hdr().NOLOG = 1;
    pptest::Harness h;
    plotkit::CallLog log;
    const pp::ScanOutcome o = pp::scanSession(s, h.con, 4, 0, {&log, true});
    EXPECT_EQ(o.status, pp::ScanStatus::Done);
    // The counter goes up before the file is named, so a session at 4 writes derate05.png and is
    // left at 5.
    EXPECT_EQ(s.next.NDERAT, 5);
    EXPECT_TRUE(plottest::has(log.lines(), "setfil(\"derate05.png\")"));
}

// The synthesised waveform is labelled by the quantity scanned: a branch
// current's as a current, a voltage's as a voltage.
TEST(ScanIndices, TheWaveformIsLabelledByTheQuantityScanned)
{
    // Type 9 is the current among these and 4 and 8 are voltages. Neither label tried names a
    // quantity, so the title has to come from the curve's type.
    for (int vtype : {4, 8, 9})
        for (const char* ylabel : {"", "Percent"}) {
            pp::Session s;
            s.shared.plot = scan(kHarmonics);
            s.set.NOSCREEN = 1;
            s.hdr().NOLOG = 1;
            s.hdr().NUMVAR = 1;
            s.shared.curves.VTYPE = {vtype};
            // Curve 1 is the one scanned, so its type is the first entry of VTYPE.
            s.next.KPLOT[0] = 1;
            s.next.YLABEL = ylabel;
            pptest::Harness h;
            plotkit::CallLog log;
            const pp::ScanOutcome o = pp::scanSession(s, h.con, 4, 1, {&log, true});
            ASSERT_EQ(o.status, pp::ScanStatus::Done);
            EXPECT_EQ(o.plot.ytitle, vtype == 9 ? "Current (A)" : "Voltage (V)") << vtype << " '" << ylabel << "'";
        }
}

}  // namespace scan_indices_test
