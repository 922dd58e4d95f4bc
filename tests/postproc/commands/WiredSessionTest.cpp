// FOURIER on a scan, the sliding window, THD and FILTER through the program's
// own wiring: a generated plot file, a command file, and the routines the
// program calls (no recording fakes).
#include "postproc/analysis/Idfourd.h"
#include "postproc/analysis/Wthd.h"
#include "postproc/commands/MurvainWiring.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace wired_session_test {

namespace fs = std::filesystem;

namespace {

// The program over a scratch folder holding one generated plot file; the
// commands come from "run.txt", after which the keyboard ends the program.
struct WiredRun {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::PlotRoutines plot;
    pp::StudyRoutines study;
    int rc = -1;

    // `adjust` may replace routines that are not built yet.
    WiredRun(const std::string& fixture, const std::string& commands,
             const std::function<void(pp::StudyRoutines&)>& adjust = {})
        : WiredRun({"gen_pl4.py", fixture}, fixture + ".pl4", commands, adjust)
    {
    }
    // The generator of tests/tools with its arguments before the folder it
    // writes into, and the file of those it wrote that the program opens.
    WiredRun(const std::vector<std::string>& generator, const std::string& file, const std::string& commands,
             const std::function<void(pp::StudyRoutines&)>& adjust = {})
    {
        std::vector<std::string> argv{testsupport::python(),
                                      (testsupport::sourceDir() / "tests/tools" / generator.at(0)).string()};
        argv.insert(argv.end(), generator.begin() + 1, generator.end());
        argv.push_back(dir.path().string());
        std::string out;
        if (testsupport::runCommand(argv, &out) != 0)
            throw std::runtime_error(out);
        testsupport::writeFile(dir / "run.txt", "SET NOSCREEN = 1\n" + commands);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", file};
        h.keys.push("@run.txt");
        pp::wireMurvain(hooks, plot, study);
        if (adjust)
            adjust(study);
        rc = pp::runMurvain(s, h.con, hooks, plot, study);
    }
    std::string screen() const { return h.out.str(); }
    std::string log()
    {
        h.con.flush();
        return file("murvain.log");
    }
    bool has(const std::string& name) const { return fs::exists(dir / name); }
    std::string file(const std::string& name) const { return testsupport::readFile(dir / name); }
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        r.push_back(l);
    return r;
}

// Field k (0-based) of a line of 16-character fields.
double field16(const std::string& line, std::size_t k) { return std::stod(line.substr(16 * k, 16)); }

} // namespace

TEST(HarmonicSession, ScanFourierReportsTheIndicesOfTheRequestedPair)
{
    // Magnitude and angle of the scanned impedance, 1 to 1000 Hz; a node
    // voltage, so the bar plot follows rather than the derating plot.
    WiredRun r("filter_scan_polar", "#1 2\nFOURIER\n\n");
    ASSERT_EQ(r.rc, 0) << r.screen();

    // The same table handed to the routine directly: the report must match.
    pp::Session direct;
    direct.shared.FILENAME = (r.dir / "filter_scan_polar.pl4").string();
    pptest::Harness h;
    pp::readForMurvain(direct, h.con, 2);
    const int np = direct.hdr().NPOINT;
    ASSERT_EQ(np, 1000);
    pp::PlotArrays table;
    table.allocate(pp::kScanRows, 4);
    for (int i = 1; i <= np; ++i) {
        table.XPLOT[std::size_t(i - 1)] = table.y(i, 1) = direct.curves().TPOINT[std::size_t(i - 1)];
        table.y(i, 2) = direct.curves().y(i, 1);
        table.y(i, 3) = direct.curves().y(i, 2);
    }
    pp::ScanRequest req;
    req.last = np;
    req.FREQFR = 50;
    h.keys.push("");
    const pp::ScanOutcome want = pp::IDFOURD(h.con, {}, req, table);
    ASSERT_EQ(want.status, pp::ScanStatus::Done) << h.out.str();
    EXPECT_NE(r.screen().find(pp::scanReport(want.ix)), std::string::npos) << r.screen();
    EXPECT_EQ(r.s.next.KPLOT[1], 2);
}

TEST(HarmonicSession, SlidingWindowWritesItsHarmonicsTableAsText)
{
    // Variable 1: 100 sin(wt) + 3 sin(5wt) at 50 Hz, 64 points a period.
    for (const int nosave : {0, 1}) {
        WiredRun r("harmonic_feeder", "SET NOSAVE = " + std::to_string(nosave) + "\n#1\nGO\nFOURIER\n-1 50 4\n");
        ASSERT_EQ(r.rc, 0) << r.screen();
        // GO counted plot 1, FOURIER plot 2: the tables are numbered 002.
        EXPECT_EQ(r.has("srfce002.txt"), nosave == 0) << r.screen();
        EXPECT_EQ(r.has("extre002.txt"), nosave == 0);
        if (nosave != 0)
            continue;
        const auto rows = lines(r.file("srfce002.txt"));
        const auto extremes = lines(r.file("extre002.txt"));
        // int(64 (TEND - T) / T / 4) + 1 windows: TEND 199/3200 s, T 0.02 s.
        ASSERT_EQ(rows.size(), 34u);
        ASSERT_EQ(extremes.size(), rows.size());
        // Harmonic 0, 1, 2 ... per row, peak amplitudes: every window holds
        // exactly one period, though the file's times are single precision.
        for (std::size_t j = 0; j < rows.size(); ++j) {
            EXPECT_NEAR(field16(rows[j], 1), 100.0, 1e-5) << j;
            EXPECT_NEAR(field16(rows[j], 5), 3.0, 1e-5) << j;
            EXPECT_NEAR(field16(rows[j], 2), 0.0, 1e-5) << j;
            EXPECT_EQ(extremes[j].substr(22, 16), rows[j].substr(16, 16)) << j;
        }
    }
}

// The sliding analyses run over the plot's time window, as its drawing
// does: the first window starts where TIME put the window, the last ends
// within it.
TEST(HarmonicSession, SlidingWindowsRunOverTheTimeWindow)
{
    // 64 points a period at 50 Hz, 200 points to 199/3200 s.
    WiredRun r("harmonic_feeder", "#1\nTIME 0.01 0.05\nFOURIER\n-1 50 4\n");
    ASSERT_EQ(r.rc, 0) << r.screen();
    const std::vector<double>& starts = r.s.analysis.SURFAXIS;
    ASSERT_FALSE(starts.empty()) << r.screen();
    EXPECT_NEAR(starts.front(), 0.01, 1e-6);
    EXPECT_LE(starts.back() + 0.02, 0.05 + 1e-6);
    // Windows 4 points (1.25 ms) apart from 10 ms whose period ends by 50 ms.
    EXPECT_EQ(starts.size(), 17u);
}

TEST(HarmonicSession, ThdSlidesAtTheSettingWithItsStep)
{
    // THD before any dialogue runs at the setting (50 Hz), 8 points a step.
    WiredRun r("harmonic_feeder", "#1\nGO\nTHD 8\n");
    ASSERT_EQ(r.rc, 0) << r.screen();
    ASSERT_NE(r.screen().find("OK, next plot is THD plot."), std::string::npos) << r.screen();
    EXPECT_EQ(r.s.cmds.ITHD, -1);
    EXPECT_EQ(r.s.next.IGO, 0);
    // A steady 3 % in every window, each one period from its start, 8 points
    // apart (to the single precision of the file's values).
    EXPECT_NE(r.screen().find("Minimum THD   3.00000"), std::string::npos) << r.screen();
    const pp::PlotArrays& p = r.s.shared.plot;
    ASSERT_GE(p.rows, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(p.y(k, 1), 3.0, 1e-5) << k;
        EXPECT_NEAR(p.XPLOT[std::size_t(k - 1)], (k - 1) * 8.0 / 3200, 1e-9) << k;
    }
    EXPECT_FALSE(r.has("srfce002.txt"));

    // A plot drawn in milliseconds or cycles slides the same periods.
    for (const char* units : {"4", "2"}) {
        WiredRun u("harmonic_feeder", std::string("TIME UNITS ") + units + "\n#1\nGO\nTHD 8\n");
        ASSERT_EQ(u.rc, 0) << u.screen();
        EXPECT_NE(u.screen().find("Minimum THD   3.00000"), std::string::npos) << units << u.screen();
    }
}

// Every sliding-window analysis, on records of a steady curve that are and
// are not a whole number of points a period, from 0 s and later, evenly and
// unevenly sampled, in plot files and CSV files: each window's harmonics are
// the curve's own and the time axis is the windows' starts, as the scripts
// and the screen give them (tests/tools/slide_walk_ref.py).
TEST(HarmonicSession, SlidingWindowsOfASteadyCurveGiveItsHarmonics)
{
    struct Output {
        const char* kind;
        const char* file; // the script, or the screen
        int istep;
    };
    // GO draws plot 1; THD is plot 2 (a constant THD draws nothing); FOURIER
    // harmonics 3, HARTLEY 4, the third harmonic's FOURIER component 5.
    const Output outputs[] = {{"thd", "screen.txt", 10},
                              {"surface", "murvai03.gnu", 10},
                              {"surface", "murvai04.gnu", 1},
                              {"component", "murvai05.gnu", 10}};
    const std::pair<const char*, int> records[] = {
        {"walk_plot.pl4", 50},  {"walk_plot_odd.pl4", 50}, {"walk_csv.csv", 50}, {"walk_csv60.csv", 60},
        {"walk_late.csv", 50}, {"walk_gap.csv", 50},       {"walk_steps.csv", 50}};
    for (const auto& [record, f] : records) {
        const std::string F = std::to_string(f);
        WiredRun r({"slide_walk_ref.py", "write"}, record,
                   "SET NOGNU = 0\nSET NFORSP = 12\nSET FREQFR = " + F + "\n#1\nGO\nTHD 10\n#1\nFOURIER\n-1 " + F +
                       " 10\nHARTLEY\n-1 " + F + "\nFOURIER\n-1 -" + std::to_string(3 * f) + " 10\n");
        ASSERT_EQ(r.rc, 0) << r.screen();
        testsupport::writeFile(r.dir / "screen.txt", r.screen());
        for (const Output& o : outputs) {
            std::string out;
            const int rc = testsupport::runCommand(
                {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/slide_walk_ref.py").string(), "check",
                 o.kind, (r.dir / record).string(), (r.dir / o.file).string(), F, std::to_string(o.istep), "12"},
                &out);
            EXPECT_EQ(rc, 0) << record << " " << o.kind << " " << o.file << "\n" << out.substr(0, 2000);
            EXPECT_NE(out.find(" mismatches 0"), std::string::npos) << out.substr(0, 300);
        }
    }
}

// A plot that cannot draw a logarithmic value axis over values not above 0
// draws a linear one and leaves the LOGY switch as the user set it, on every
// path that draws a curve: the next LOGY then turns it off, as meant. The
// scripts take the log axis only where the picture could.
TEST(PlotSession, ARefusedLogAxisKeepsTheSwitch)
{
    struct Path {
        const char* commands;
        const char* script; // the script of the curve drawn, or none
        bool logScale;      // that script sets a logarithmic value axis
    };
    const Path paths[] = {{"GO\n", "murvai01.gnu", false},
                          {"FOURIER\n-1 -250 4\n", "murvai01.gnu", true},
                          {"GO\nTHD 4\n", "murvai02.gnu", false}};
    for (const Path& p : paths) {
        WiredRun r("harmonic_feeder", std::string("SET NOGNU = 0\n#2\nLOGY\n") + p.commands + "LOGY\n");
        ASSERT_EQ(r.rc, 0) << r.screen();
        EXPECT_EQ(r.s.next.ILOGY, -1) << p.commands;
        EXPECT_NE(r.screen().find("   --- OK, Log-y axis is cancelled"), std::string::npos) << p.commands << r.screen();
        ASSERT_TRUE(r.has(p.script)) << p.commands;
        EXPECT_EQ(r.file(p.script).find("set logscale y") != std::string::npos, p.logScale) << p.commands;
    }
}

// A time record opened after a frequency scan is drawn against time, and
// after VECTOR the value axis has no title of its own, in the script as in
// the drawing's request.
TEST(PlotSession, AxisTitlesFollowTheFileAndTheMode)
{
    WiredRun r({"gen_pl4.py", "all"}, "clike_fscan_mod2.pl4",
               "SET NOGNU = 0\n#1\nGO\nFILE harmonic_feeder.pl4\n#1\nGO\nX-Y PLOT\n#1 2\nGO\n\nVECTOR\n#1\nGO\n");
    ASSERT_EQ(r.rc, 0) << r.screen();
    const std::pair<const char*, const char*> scripts[] = {{"murvai01.gnu", "Frequency (Hz)"},
                                                           {"murvai02.gnu", "Time(s)"},
                                                           {"murvai04.gnu", "Time(s)"}};
    for (const auto& [script, title] : scripts) {
        ASSERT_TRUE(r.has(script)) << script << r.screen();
        const std::string text = r.file(script);
        EXPECT_NE(text.find(std::string("set xlabel '") + title + "'"), std::string::npos) << script << text.substr(0, 600);
        EXPECT_NE(text.find("set ylabel ''"), std::string::npos) << script << text.substr(0, 600);
    }
    EXPECT_EQ(pp::rtrim(r.s.next.YLABEL), "");
}

// The four title lines LABEL asks for reach every script of a drawing, each
// on a line of its own, with nothing between them but the newline.
TEST(PlotSession, LabelLinesReachEveryScript)
{
    const std::string label = "LABEL\nSuper\nVolts\nTime\nSecond\nThird\nLast\n";
    // One curve (its script), two curves in two windows (theirs), and the
    // spectrum of one period.
    const std::pair<const char*, const char*> drawings[] = {
        {"#1\nGO\n", "murvai01.gnu"}, {"#1 2\nGO\n", "murvai01.gnu"}, {"#1\nFOURIER\n0 50 0\n", "murvai01.gnu"}};
    const std::string want = "set title 'Super'.\"\\n\".'Second'.\"\\n\".'Third'.\"\\n\".'Last'\n";
    for (const auto& [commands, script] : drawings) {
        WiredRun r("harmonic_feeder", std::string("SET NOGNU = 0\n") + label + commands);
        ASSERT_EQ(r.rc, 0) << r.screen();
        ASSERT_TRUE(r.has(script)) << commands << r.screen();
        const std::string text = r.file(script);
        EXPECT_NE(text.find(want), std::string::npos) << commands << text.substr(0, 400);
        EXPECT_EQ(text.find('\\' + std::string("S")), std::string::npos) << commands;
    }
}

TEST(HarmonicSession, FilterDesignsAreNumberedOneThreeFive)
{
    // Each command adds one and each finished design one more; a design the
    // synthesis refuses (no point within 1 % of a 5 kHz fundamental, so no
    // reactance) adds only the command's one.
    WiredRun r("filter_scan_polar", "#1 2\nGO\nFILTER 3\n#1 2\nGO\nFILTER\nSET FREQFR = 5000\n#1 2\nGO\nFILTER\n");
    ASSERT_EQ(r.rc, 0) << r.screen();
    for (const char* f : {"filter01.dat", "filter01.out", "filter01.pch", "filtp002.adf", "filtr002.adf",
                          "filter03.dat", "filter03.out", "filter03.pch", "filtp004.adf", "filter05.dat"})
        EXPECT_TRUE(r.has(f)) << f << "\n" << r.screen();
    for (const char* f : {"filter02.dat", "filter04.dat", "filtp006.adf", "filter05.pch"})
        EXPECT_FALSE(r.has(f)) << f;
    EXPECT_EQ(r.s.cmds.KFILT, 5);
    EXPECT_EQ(r.s.cmds.NFILT, 1);
    // Code 3 names both buses, a bare FILTER the homopolar one.
    EXPECT_NE(r.file("filter01.dat").find("FROM  TO"), std::string::npos);
    EXPECT_EQ(r.file("filter03.dat").find("FROM  TO"), std::string::npos);
    EXPECT_NE(r.screen().find("Incompatible data with filter calculation"), std::string::npos);
}

TEST(FrameCacheSession, FramesOfAnEarlierFileSurviveTheNextFile)
{
    // Connecting a file again must not restart the frame numbers: the second
    // SAVE writes save02.bin beside the first, and STOP removes both.
    const std::string commands = "#1 2\nGO\nCACHE\nSAVE\nEND\nFILE filter_scan_polar.pl4\n#1\nGO\nCACHE\nSAVE\nEND\n";
    for (const bool stop : {false, true}) {
        WiredRun r("filter_scan_polar", commands + (stop ? "STOP\n" : ""));
        ASSERT_EQ(r.rc, 0) << r.screen();
        if (stop) {
            EXPECT_FALSE(r.has("save01.bin") || r.has("save02.bin")) << r.screen();
            continue;
        }
        ASSERT_TRUE(r.has("save01.bin") && r.has("save02.bin")) << r.screen();
        EXPECT_EQ(r.s.next.NCACHE, 2);
        // Field n (curves) at offset 12: two, then one.
        const auto curves = [&](const char* name) { return static_cast<unsigned char>(r.file(name)[12]); };
        EXPECT_EQ(curves("save01.bin"), 2);
        EXPECT_EQ(curves("save02.bin"), 1);
    }
}

TEST(HarmonicSession, PcvpOnAScanSeriesGivesTheDistortionStatistics)
{
    // Three runs of a spectrum at 25, 50, 100 and 150 Hz in the surface
    // table, as the series reader leaves it (that reader is not wired here).
    const std::vector<double> freqs{25, 50, 100, 150};
    const auto fill = [&](pp::AnalysisResults& res) {
        res.surfRows = 4;
        res.surfCols = 3;
        res.SURFAXIS = freqs;
        res.SURFTAB.clear();
        for (int j = 1; j <= 3; ++j)
            for (const double a : {1.0, 100.0, 4.0 + j, 2.0})
                res.SURFTAB.push_back(a);
    };
    WiredRun r("filter_scan_polar", "#1 2\nGO\nPCVP\n", [&](pp::StudyRoutines& st) {
        st.LEE00 = [&](pp::Session& s, pp::Console&, int variable, int& files, int& points) {
            EXPECT_EQ(variable, 1);
            fill(s.analysis);
            files = 3;
            points = 4;
            return true;
        };
    });
    ASSERT_EQ(r.rc, 0) << r.screen();

    // The same series handed to the routine directly writes the same tables.
    pptest::Harness h;
    testsupport::TempDir dir;
    h.con.openLog(dir / "direct.log");
    pp::AnalysisResults res;
    fill(res);
    pp::PlotSwitches set;
    set.NOSCREEN = 1;
    const pp::SeriesStatistics want =
        pp::WTHD(h.con, set, res, {4, 3, r.s.next.NPLOT, r.s.next.LEGEND[0], 50.0});
    ASSERT_EQ(want.R, 2);
    h.con.flush();
    const std::string tables = testsupport::readFile(dir / "direct.log");
    ASSERT_FALSE(tables.empty());
    EXPECT_NE(r.log().find(tables), std::string::npos) << r.log();
    // The open file is read again and a new request is needed.
    EXPECT_EQ(r.s.next.NCURVE, 0);
    EXPECT_EQ(r.s.hdr().NPOINT, 1000);
}

}  // namespace wired_session_test
