// COMTRADE recordings: the reader over generated and outside recordings,
// refusals that keep the earlier store, the channel list and requests, and
// the export read back by the reader and by the independent Python reader.
#include "postproc/commands/fortran_format.h"
#include "postproc/exports/ComtradeExport.h"
#include "postproc/readers/ComtradeChannels.h"
#include "postproc/readers/Leecom.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace comtrade_test {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::sourceDir;
namespace fs = std::filesystem;

namespace {

// Generates each set once per process, on first request, in a folder of its own. The static map
// keeps the folders for as long as the process runs, so the tests can share the files.
const fs::path& recordings(const char* set)
{
    static std::map<std::string, std::unique_ptr<testsupport::TempDir>> dirs;
    auto& d = dirs[set];
    if (!d) {
        d = std::make_unique<testsupport::TempDir>();
        std::string out;
        const int rc = runCommand({testsupport::python(), (sourceDir() / "tests/tools/gen_comtrade.py").string(), set,
                                   d->path().string()},
                                  &out);
        if (rc != 0)
            throw std::runtime_error("gen_comtrade.py failed: " + out);
    }
    return d->path();
}

std::string rec(const char* name) { return (recordings("all") / (std::string(name) + ".cfg")).string(); }
std::string fault(const char* name) { return (recordings("faults") / (std::string(name) + ".cfg")).string(); }

// Reads into the caller's store without resetting it, so a test can see what a read leaves of the
// earlier contents. On request the console text is handed back; the log is dropped.
void read(pp::SharedData& d, const std::string& cfg, std::string* console = nullptr)
{
    std::ostringstream out, log;
    d.FILENAME = cfg;
    // The extension picks the reader, 10 for .cff and 9 otherwise. The length test comes first so
    // that compare is not given a wrapped-around position for a short name.
    d.KFORM = cfg.size() > 4 && cfg.compare(cfg.size() - 4, 4, ".cff") == 0 ? 10 : 9;
    const pp::ReaderIo io{out, &log, false, {}};
    pp::readPlotFile(d, io);
    if (console)
        *console = out.str();
}

// The Python reader's samples: time (by the rates when it gives them) and
// the scaled values, analog then digital.
struct PySample {
    double t = 0.0;
    std::vector<double> v;
};

// Runs the Python reader and parses its sample lines. The script reads the recording without the
// code under test, so an error would have to occur in both to go unseen.
std::vector<PySample> pythonSamples(const std::string& cfg)
{
    std::string out;
    const int rc = runCommand({testsupport::python(), (sourceDir() / "tests/tools/comtrade_read.py").string(), cfg},
                              &out, false);
    EXPECT_EQ(rc, 0) << out;
    std::vector<PySample> samples;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("S\t", 0) != 0)
            continue;
        std::vector<std::string> f;
        std::istringstream ls(line);
        for (std::string x; std::getline(ls, x, '\t');)
            f.push_back(x);
        PySample s;
        // Field 3 is the time from the stamp, field 4 the time from the rates, empty when the
        // recording gives no rate. The rate time wins, as it does in the reader under test.
        s.t = f[4].empty() ? std::stod(f[3]) : std::stod(f[4]);
        // Values start at field 5. A nan is kept in its place so that positions still match the
        // channel numbers.
        for (std::size_t k = 5; k < f.size(); ++k)
            s.v.push_back(f[k] == "nan" ? std::nan("") : std::stod(f[k]));
        samples.push_back(s);
    }
    return samples;
}

// The allowed difference is tol times the larger of 1 and the value's size, plus absTol. With tol
// 1e-6 and absTol 1e-3, a value of 1000 may be off by 0.002.
void expectPythonAgrees(const std::string& cfg, double tol, double absTol = 0.0)
{
    pp::SharedData d;
    read(d, cfg);
    const std::vector<PySample> py = pythonSamples(cfg);
    // Must hold before py is indexed by sample number. A failed ASSERT leaves this helper only;
    // the calling test goes on.
    ASSERT_EQ(static_cast<int>(py.size()), d.hdr.NPOINT) << cfg;
    for (int i = 1; i <= d.hdr.NPOINT; ++i) {
        const PySample& s = py[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(d.curves.TPOINT[static_cast<std::size_t>(i - 1)], s.t, 1e-9) << cfg << " sample " << i;
        ASSERT_EQ(static_cast<int>(s.v.size()), d.hdr.NUMVAR);
        for (int k = 1; k <= d.hdr.NUMVAR; ++k) {
            const double v = s.v[static_cast<std::size_t>(k - 1)];
            // A nan gives no number to compare with; the reader itself fills an empty field with
            // the value before it.
            if (!std::isnan(v)) {
                EXPECT_NEAR(d.curves.y(i, k), v, tol * std::max(1.0, std::fabs(v)) + absTol)
                    << cfg << " sample " << i << " channel " << k;
            }
        }
    }
}

std::string trim(const std::string& s) { return pp::rtrim(s); }

// ---------------------------------------------------------------- reader

struct Expect {
    const char* name;
    int na, nd, npoint;
    double tmax;
    // list8 and list9 hold channel numbers and may name a channel twice; in rev1999 the negative
    // ones are the kW, MWh and kJ channels. vtype has one entry per channel, 8 or 9 for analog and
    // 0 for digital.
    std::vector<int> list8, list9, vtype;
    std::vector<std::pair<int, double>> first; // channel, value at sample 1
    std::vector<std::pair<int, double>> last;  // channel, value at the last sample
};

TEST(ComtradeReader, GeneratedRecordings)
{
    // In rev2013, 100 samples at 1200 Hz are followed by 200 at 600 Hz, so the last one lies at
    // 100/1200 + 199/600 = 0.415 s.
    const std::vector<Expect> cases = {
        {"rev1991", 2, 1, 10, 0.009, {2}, {1}, {9, 8, 0}, {{1, 30.9}, {2, 10.86}, {3, 1}}, {{3, 0}}},
        {"year1991", 2, 1, 10, 0.009, {2}, {1}, {9, 8, 0}, {{1, 30.9}}, {}},
        {"rev1999", 12, 4, 5, 0.002, {1, -2, -4, 5, 11}, {3, 5, 6, 6, 7, 10, -12},
         {8, 8, 9, 8, 9, 9, 9, 8, 8, 9, 8, 9, 0, 0, 0, 0}, {{1, 154.5}, {13, 1}, {14, 0}}, {{12, -10372.5}, {15, 1}}},
        {"rev2013", 2, 0, 300, 99.0 / 1200 + 1.0 / 1200 + 199.0 / 600, {}, {1, 2, 2}, {9, 9}, {{1, 50.003}},
         {{2, -3.0}}},
        {"bin3a20d", 3, 20, 4, 0.00075, {1, 2}, {3}, {8, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{1, -3276.8}, {2, 3276.7}, {4, 0}, {6, 1}},
         {{3, 20}, {23, 0}}},
        {"split", 2, 1, 4, 4e-8, {1}, {2}, {8, 9, 0}, {{1, 10}, {2, 40.5}}, {{1, 12}, {2, 42.5}, {3, 1}}},
        {"float250", 2, 1, 250, 0.0249, {-1, 2}, {2}, {8, 9, 0}, {{1, 0.5}, {3, 1}}, {{1, 125}, {2, -62.5}}},
        {"bin32", 1, 0, 3, 0.002, {}, {1}, {9}, {{1, -3000.0}}, {{1, -9000}}},
        {"upper", 1, 0, 2, 0.01, {1}, {}, {8}, {{1, 3}}, {{1, -4}}},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.name);
        pp::SharedData d;
        // These settings play the part of an earlier file's leftovers, together with a time step
        // that none of the recordings has. All must be gone after the read.
        d.hdr.IHSPL4 = 2;
        d.hdr.MODHFS = 3;
        d.hdr.NENERG = 1;
        d.hdr.L4FULL = 1;
        d.comtrade.DTCOM = 123.0f;
        read(d, rec(e.name));
        EXPECT_EQ(d.comtrade.NANALOG, e.na);
        EXPECT_EQ(d.comtrade.NDIGITAL, e.nd);
        EXPECT_EQ(d.hdr.NUMVAR, e.na + e.nd);
        EXPECT_EQ(d.hdr.NPOINT, e.npoint);
        EXPECT_NEAR(d.hdr.TMAX, e.tmax, 1e-12);
        EXPECT_EQ(d.hdr.TMIN, 0.0);
        // A fresh header state: none of the earlier file's keys stay.
        EXPECT_EQ(d.hdr.IHSPL4 + d.hdr.MODHFS + d.hdr.NENERG + d.hdr.L4FULL, 0);
        EXPECT_NE(d.comtrade.DTCOM, 123.0f);
        // Only the first NTYPE8 entries of LIST8 count, and likewise NTYPE9 for LIST9, so the
        // comparison is cut there.
        EXPECT_EQ(std::vector<int>(d.curves.LIST8.begin(), d.curves.LIST8.begin() + d.hdr.NTYPE8), e.list8);
        EXPECT_EQ(std::vector<int>(d.curves.LIST9.begin(), d.curves.LIST9.begin() + d.hdr.NTYPE9), e.list9);
        EXPECT_EQ(d.curves.VTYPE, e.vtype);
        for (const auto& [k, v] : e.first)
            EXPECT_NEAR(d.curves.y(1, k), v, 1e-4 * std::max(1.0, std::fabs(v))) << "channel " << k;
        for (const auto& [k, v] : e.last)
            EXPECT_NEAR(d.curves.y(d.hdr.NPOINT, k), v, 1e-4 * std::max(1.0, std::fabs(v))) << "channel " << k;
        for (const std::string& b : d.curves.BUS1)
            EXPECT_EQ(b, "      ");
    }
}

TEST(ComtradeReader, NamesUnitsAndTimes)
{
    pp::SharedData d;
    read(d, rec("rev1999"));
    EXPECT_EQ(d.comtrade.CHNAME[0], "Phase A_B           "); // blanks inside a name stay
    const char* units[] = {"kV", "kW", "A", "MWh", "var", "rad", "Hz", "pu", "deg", "mA", "V", "kJ"};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(trim(d.comtrade.CHUNIT[static_cast<std::size_t>(k)]), units[k]);
    EXPECT_EQ(trim(d.comtrade.CHNAME[12]), "Trip");
    EXPECT_EQ(trim(d.comtrade.CHUNIT[12]), "");
    EXPECT_FLOAT_EQ(d.comtrade.CHMULT[1], 1.5f);
    EXPECT_FLOAT_EQ(d.comtrade.CHOFFS[1], -1.0f);

    // Two rates: the second section starts one step of the first after its end.
    read(d, rec("rev2013"));
    EXPECT_EQ(trim(d.comtrade.CHUNIT[1]), "Hz/s");
    EXPECT_FLOAT_EQ(d.comtrade.SAMP, 600.0f);
    // ENDSAMP counts from the start of the recording: 300, not the 200 samples of the second
    // section.
    EXPECT_EQ(d.comtrade.ENDSAMP, 300);
    EXPECT_NEAR(d.curves.TPOINT[99], 99.0 / 1200, 1e-12);
    // A reader that used the new step at once would put this sample at 99/1200 + 1/600 instead.
    EXPECT_NEAR(d.curves.TPOINT[100], 100.0 / 1200, 1e-12);
    EXPECT_NEAR(d.curves.TPOINT[101], 100.0 / 1200 + 1.0 / 600, 1e-12);

    // Stamps alone, nine decimals, multiplier 2: nanoseconds times 2; an
    // empty stamp repeats the one before, DTCOM is the first step.
    std::string console;
    read(d, rec("split"), &console);
    EXPECT_DOUBLE_EQ(d.comtrade.TIMEMULT, 2.0);
    // Stamp 5 times 2 times 1 ns. The third sample has no stamp of its own, so two samples share
    // one time.
    EXPECT_NEAR(d.curves.TPOINT[1], 1e-8, 1e-20);
    EXPECT_NEAR(d.curves.TPOINT[2], 1e-8, 1e-20);
    EXPECT_NEAR(d.comtrade.DTCOM, 1e-8f, 1e-12);
    EXPECT_EQ(d.curves.y(2, 1), 10.0); // empty field: the value before
    EXPECT_EQ(d.curves.y(2, 2), 22.5);

    // 250 of 300 announced FLOAT32 samples.
    read(d, rec("float250"), &console);
    // Here a data file shorter than announced is read as far as it goes and reported on the
    // console, not refused. ENDSAMP keeps the announced 300 while NPOINT becomes 250.
    EXPECT_NE(console.find("The number of samples after .cfg (     300) differs of the number of samples read (     250)"),
              std::string::npos);
    EXPECT_EQ(d.comtrade.ENDSAMP, 300);
}

TEST(ComtradeReader, PythonReaderAgrees)
{
    for (const char* name : {"rev1991", "year1991", "rev1999", "rev2013", "bin3a20d", "bin32"})
        expectPythonAgrees(rec(name), 1e-6);
    // The single files: by their rates, or by the stamps alone ("mix").
    for (const char* name : {"mix", "units", "rates", "float"})
        expectPythonAgrees((recordings("cff") / (std::string(name) + ".cff")).string(), 1e-6);
}

TEST(ComtradeReader, RefusalsKeepTheEarlierStore)
{
    struct Case {
        const char* name;
        const char* said;
    };
    // The expected texts name the file at fault, and the line where there is one: badvalue points
    // into the .dat, badfield into the .cfg.
    const Case cases[] = {
        {"nodat", "nodat.dat does not exist"},
        {"year2001", "year2001.cfg, line 1: a recording of revision 2001"},
        {"bin32in1999", "bin32in1999.cfg, line 9: the file type \"BINARY32\" is not read in a 1999 recording"},
        {"lyingcounts", "lyingcounts.cfg, line 2: the channel counts do not fit"},
        {"shortbin", "shortbin.dat: 20 bytes cannot hold the 2000 samples"},
        {"shortascii", "shortascii.dat, line 3: the data file ends at sample 3"},
        {"badfield", "badfield.cfg, line 3: the field a \"x1\" is not a number"},
        {"badvalue", "badvalue.dat, line 2: \"2.5\" is not a whole number"},
        {"endsearly", "endsearly.cfg, line 7: the configuration ends before"},
    };
    pp::SharedData d;
    read(d, rec("rev1999"));
    const std::vector<double> y = d.curves.YDATA;
    const std::vector<std::string> names = d.comtrade.CHNAME;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.FILENAME = fault(c.name);
        std::ostringstream out;
        const pp::ReaderIo io{out, nullptr, false, {}};
        try {
            // LEECOM is called directly, so the guarantee is checked on the reader itself, without
            // readPlotFile around it.
            pp::LEECOM(d, io);
            ADD_FAILURE() << "read";
        } catch (const pp::PlotFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
        EXPECT_EQ(d.curves.YDATA, y);
        EXPECT_EQ(d.comtrade.CHNAME, names);
        EXPECT_EQ(d.hdr.NUMVAR, 16);
    }
}

TEST(ComtradeReader, StoreDumpGoldens)
{
    for (const char* name : {"rev1999", "split", "float250"}) {
        std::string out;
        const int rc = runCommand({(testsupport::binaryDir() / "tools/pp-storedump/pp-storedump").string(), rec(name)},
                                  &out, false);
        EXPECT_EQ(rc, 0);
        // The dump names the files by their place; keep only their own names.
        const std::string dir = recordings("all").string() + "/";
        for (std::size_t p; (p = out.find(dir)) != std::string::npos;)
            out.erase(p, dir.size());
        const fs::path golden = sourceDir() / "tests/postproc/readers/golden" / ("comtrade_" + std::string(name) + ".txt");
        if (std::getenv("RZ_UPDATE_GOLDEN"))
            testsupport::writeFile(golden, out);
        EXPECT_EQ(out, readFile(golden)) << name;
    }
}

// Recordings that no code of ours wrote; values taken by hand from the files.
TEST(ComtradeReader, OutsideRecordings)
{
    // Beside the checkout, as the converter's tests find them.
    const fs::path dir = sourceDir().parent_path() / "shared/comtrade-samples";
    // The samples lie outside the checkout, so a machine without them skips the test instead of
    // failing it.
    if (!fs::exists(dir / "sample_ascii.cfg"))
        GTEST_SKIP() << "no outside recordings here";
    pp::SharedData d;
    read(d, (dir / "sample_ascii.cfg").string());
    EXPECT_EQ(d.comtrade.NANALOG, 4);
    EXPECT_EQ(d.comtrade.NDIGITAL, 4);
    EXPECT_EQ(d.hdr.NPOINT, 40);
    EXPECT_EQ(trim(d.comtrade.CHNAME[3]), "3I0");
    EXPECT_EQ(trim(d.comtrade.CHNAME[7]), "51N");
    EXPECT_EQ(trim(d.comtrade.CHUNIT[0]), "A");
    // The multiplier is 933/8192 and the offset 933/16384, both exact in single precision; that is
    // why the values below can be checked to 1e-9.
    EXPECT_FLOAT_EQ(d.comtrade.CHMULT[0], 0.1138916015625f);
    EXPECT_FLOAT_EQ(d.comtrade.CHOFFS[0], 0.05694580078125f);
    EXPECT_DOUBLE_EQ(d.hdr.TMAX, 39.0 / 1200);
    // first line 1,72500,-83,68,7,-8,0,0,0,0; last 40,105000,-169,41,18,-110,1,1,0,1
    EXPECT_NEAR(d.curves.y(1, 1), -83 * 0.1138916015625 + 0.05694580078125, 1e-9);
    EXPECT_NEAR(d.curves.y(40, 4), -110 * 0.1138916015625 + 0.05694580078125, 1e-9);
    // The digital fields of the last line, 1,1,0,1, add up to 3.
    EXPECT_EQ(d.curves.y(40, 5) + d.curves.y(40, 6) + d.curves.y(40, 7) + d.curves.y(40, 8), 3.0);

    read(d, (dir / "sample_bin.cfg").string());
    EXPECT_EQ(d.comtrade.NANALOG, 4);
    EXPECT_EQ(d.comtrade.NDIGITAL, 16);
    EXPECT_EQ(d.hdr.NPOINT, 5);
    EXPECT_EQ(trim(d.comtrade.CHNAME[19]), "ST_16");
    EXPECT_EQ(trim(d.comtrade.CHUNIT[3]), "kV");
    EXPECT_DOUBLE_EQ(d.hdr.TMAX, 4.0 / 15360);
    // sample 1, VA: bytes 6d 9e = -24979
    EXPECT_NEAR(d.curves.y(1, 1), -24979 * 0.000361849, 1e-4);

    for (const char* name : {"sample_ascii", "sample_bin", "sample_iso8859-1", "sample_iso8859-1_bin"}) {
        SCOPED_TRACE(name);
        read(d, (dir / (std::string(name) + ".cfg")).string());
        EXPECT_EQ(d.hdr.NUMVAR, d.comtrade.NCHANNEL);
        expectPythonAgrees((dir / (std::string(name) + ".cfg")).string(), 1e-6);
    }
    // A configuration without its data file is refused.
    EXPECT_THROW(read(d, (dir / "sample_sub_char.cfg").string()), pp::PlotFileError);
}

// ---------------------------------------------------------- list, requests

pp::Session channels(int na, int nd)
{
    // Builds an open COMTRADE session in memory, without a file. The channels are called CH1, CH2
    // and so on, padded to 20 characters.
    pp::Session s;
    // GETCOM returns 0 while IOPEN is 0, so the session has to look open.
    s.run.IOPEN = 1;
    s.shared.FILENAME = "rec.cfg";
    auto& c = s.shared.comtrade;
    c.NANALOG = na;
    c.NDIGITAL = nd;
    c.NCHANNEL = na + nd;
    for (int k = 1; k <= na + nd; ++k) {
        std::string n = "CH" + std::to_string(k);
        n.resize(20, ' ');
        c.CHNAME.push_back(n);
        c.CHUNIT.push_back("kV    ");
    }
    s.shared.hdr.NUMVAR = na + nd;
    // The digital channels get type 8 here too; that is why channel 31 shows type 8 in the table
    // checked further down.
    s.shared.curves.VTYPE.assign(static_cast<std::size_t>(na + nd), 8);
    return s;
}

TEST(ComtradeChannels, ListOfSevenAndOfSixty)
{
    pptest::Harness h;
    pp::Session s = channels(7, 0);
    pp::CHOICECOM(s, h.con);
    // One cell of the list: the number in four places, a blank, the 20-character name and five
    // blanks. Cells stand three to a row, and a part-filled row ends in a newline too.
    auto e = [](int k) {
        std::string n = "CH" + std::to_string(k);
        n.resize(20, ' ');
        return pp::fmtI(k, 4) + " " + n + "     ";
    };
    EXPECT_EQ(h.out.str(), "  Data file [ rec.cfg]\nAnalogical channels:\n" + e(1) + e(2) + e(3) + "\n" + e(4) + e(5) +
                               e(6) + "\n" + e(7) + "\n");

    pptest::Harness h60;
    // The list of 60 stops once for the prompt, after 19 rows of three, that is after channel 57.
    // One key answers it, and none may be left over.
    h60.keys.push("");
    pp::Session s60 = channels(60, 2);
    pp::CHOICECOM(s60, h60.con);
    const std::string out = h60.out.str();
    EXPECT_EQ(h60.count("<CR> to continue"), 1);
    const std::size_t prompt = out.find("<CR> to continue");
    EXPECT_NE(out.rfind(e(57), prompt), std::string::npos);
    EXPECT_EQ(out.find(e(58)) > prompt, true);
    EXPECT_NE(out.find("Digital channels:\n" + e(61) + e(62) + "\n"), std::string::npos);
    EXPECT_EQ(h60.keys.left(), 0u);
}

TEST(ComtradeChannels, Requests)
{
    struct Case {
        const char* line;
        std::vector<int> list;
        std::vector<double> signs;
    };
    // A minus at the start or after a blank flips the sign; a minus between two numbers makes a
    // range. "#5-30" is cut at 20 entries, the size of the arrays, so it ends at 24. Zeros and
    // numbers beyond the 40 channels are dropped, and 3.9 counts as 3.
    const Case cases[] = {
        {"#1 3 -5", {1, 3, 5}, {1, 1, -1}},
        {"#2-6", {2, 3, 4, 5, 6}, {1, 1, 1, 1, 1}},
        {"#4,0,7", {4, 7}, {1, 1}},
        {"#5-30", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, {}},
        {"#7-3", {}, {}},
        {"#-3", {3}, {-1}},
        {"#3.9", {3}, {1}},
        {"#0 0 0", {}, {}},
        {"#99 100", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        pptest::Harness h;
        pp::Session s = channels(30, 10);
        std::array<int, 20> k{};
        std::array<double, 20> sg{};
        const int n = pp::GETCOM(s, h.con, c.line, k, sg);
        ASSERT_EQ(n, static_cast<int>(c.list.size()));
        EXPECT_EQ(std::vector<int>(k.begin(), k.begin() + n), c.list);
        // An empty signs list means that the signs are not checked, as for "#5-30".
        if (!c.signs.empty()) {
            EXPECT_EQ(std::vector<double>(sg.begin(), sg.begin() + n), c.signs);
        }
        const bool error = h.count("No valid plot variables") == 1;
        // A request that yields nothing is reported, except a falling range such as 7-3, which
        // gives an empty list without a message.
        EXPECT_EQ(error, n == 0 && std::string(c.line) != "#7-3");
    }
    // The table, and a bad number after a good request: the numbers after
    // the bad field are zero, nothing of the request before comes back.
    pptest::Harness h;
    pp::Session s = channels(30, 10);
    std::array<int, 20> k{};
    std::array<double, 20> sg{};
    EXPECT_EQ(pp::GETCOM(s, h.con, "#31 2 3 4", k, sg), 4);
    EXPECT_NE(h.out.str().find("           Request    Type   Curve    Name\n" + std::string(13, ' ') + "    1       8      31   CH31"),
              std::string::npos);
    // The arrays still hold 31, 2, 3 and 4 from the call before. The 6 ahead of the bad field is
    // kept, so the result is one entry, and the 31 is gone.
    EXPECT_EQ(pp::GETCOM(s, h.con, "#6 5e 8", k, sg), 1);
    EXPECT_EQ(k[0], 6);
    EXPECT_EQ(h.count("Bad number, resend line"), 1);
    s.run.IOPEN = 0;
    EXPECT_EQ(pp::GETCOM(s, h.con, "#1", k, sg), 0);
}

// ------------------------------------------------------------------ export

// A plot-file store: node voltage, branch voltage, power, current.
pp::Session plotSession(const fs::path& dir)
{
    pp::Session s;
    // The export names its files after the plot file, so a FILENAME in the test's folder puts
    // case.cfg and case.dat there.
    s.shared.FILENAME = (dir / "case.pl4").string();
    // Comes back in the configuration as 05/03/2021,14:07:09, day before month.
    s.shared.hdr.TIME19 = "05-Mar-21  14.07.09";
    const int np = 101, nv = 5;
    s.shared.hdr.NPOINT = np;
    s.shared.hdr.NUMVAR = nv;
    auto& c = s.shared.curves;
    c.allocate(np, nv);
    c.VTYPE = {4, 8, 8, 9, 9};
    c.BUS1 = {"BUSA  ", "BUSB  ", "BUSC  ", "BUSD  ", "GEN   "};
    c.BUS2 = {"      ", "BUSE  ", "BUSF  ", "BUSG  ", "GND   "};
    c.LIST4 = {1, 0, 0, 0, 0};
    // Curve 3 is entered negative, which marks it as a power: the export writes it as P-branch in
    // W, while curve 2 becomes a V-branch in V.
    c.LIST8 = {2, -3, 0, 0, 0};
    c.LIST9 = {4, 5, 0, 0, 0};
    s.shared.hdr.NTYPE4 = 1;
    s.shared.hdr.NTYPE8 = 2;
    s.shared.hdr.NTYPE9 = 2;
    for (int i = 1; i <= np; ++i) {
        // Times start at 0.01 and not at 0, so the tests see whether the export shifts them to
        // begin at zero.
        const double t = 0.01 + (i - 1) * 1e-4;
        c.TPOINT[static_cast<std::size_t>(i - 1)] = t;
        c.yRef(i, 1) = -std::fabs(std::sin(100 * M_PI * t));
        c.yRef(i, 2) = 1000 * std::sin(100 * M_PI * t);
        // A constant curve has no span to spread over the codes. The export gives it the
        // multiplier 0, and the offset must carry the value.
        c.yRef(i, 3) = 5.0;
        // Curves 4 and 5 have two levels each, one above 0 and one not, so they can also serve as
        // digital channels.
        c.yRef(i, 4) = (i % 3 == 0) ? 1.0 : 0.0;
        c.yRef(i, 5) = (i % 2 == 0) ? 2.5 : -1.0;
    }
    s.shared.hdr.TMIN = 0.01;
    s.shared.hdr.TMAX = 0.01 + 100 * 1e-4;
    return s;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

bool runExport(pp::Session& s, pptest::Harness& h, pp::ComtradeExportMemory& mem, std::vector<std::string> answers,
               std::vector<int> vars = {1, 2, 3, 4, 5})
{
    // The answers are queued before the call because COMTRADE reads them as it asks. If they run
    // out, that is the end of input and the export is abandoned.
    for (std::string& a : answers)
        h.keys.push(a);
    return pp::COMTRADE(s, h.con, mem, vars);
}

// Reads the exported pair back and checks every analog value to within one code.
void expectReadsBack(const pp::Session& s, const std::string& cfg, const std::vector<int>& vars, int digital)
{
    pp::SharedData d;
    read(d, cfg);
    const int na = static_cast<int>(vars.size()) - digital;
    ASSERT_EQ(d.hdr.NPOINT, s.shared.hdr.NPOINT);
    ASSERT_EQ(d.hdr.NUMVAR, static_cast<int>(vars.size()));
    for (int i = 1; i <= d.hdr.NPOINT; ++i) {
        EXPECT_NEAR(d.curves.TPOINT[static_cast<std::size_t>(i - 1)],
                    s.shared.curves.TPOINT[static_cast<std::size_t>(i - 1)] - s.shared.hdr.TMIN, 1e-9);
        for (int k = 1; k <= na; ++k) {
            // The multiplier is the width of one code, so rounding to a code cannot be off by
            // more. The extra hundredth and the 1e-6 leave room for factors in single precision.
            // For the constant curve, whose multiplier is 0, the 1e-6 is the whole allowance.
            const double a = d.comtrade.CHMULT[static_cast<std::size_t>(k - 1)];
            EXPECT_NEAR(d.curves.y(i, k), s.shared.curves.y(i, vars[static_cast<std::size_t>(k - 1)]),
                        std::fabs(a) * 1.01 + 1e-6)
                << "point " << i << " channel " << k;
        }
        // The digital channels are the last ones in vars and keep only whether the curve is above
        // 0: the levels 2.5 and -1 of curve 5 come back as 1 and 0.
        for (int k = na + 1; k <= d.hdr.NUMVAR; ++k)
            EXPECT_EQ(d.curves.y(i, k), s.shared.curves.y(i, vars[static_cast<std::size_t>(k - 1)]) > 0 ? 1.0 : 0.0);
    }
    // The scale factors are kept in single precision as the recordings give them.
    expectPythonAgrees(cfg, 1e-6, 1e-3);
}

TEST(ComtradeExport, BlankAnswerWritesAsciiBesideThePlotFile)
{
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s = plotSession(dir.path());
    pp::ComtradeExportMemory mem;
    ASSERT_TRUE(runExport(s, h, mem, {""}));
    const std::vector<std::string> cfg = lines(readFile(dir / "case.cfg"));
    // Five channels fix the indices used below: station 0, counts 1, channels 2 to 6, frequency 7,
    // number of rates 8, rate 9, the two times 10 and 11, file type 12, stamp multiplier 13.
    ASSERT_GE(cfg.size(), 14u);
    EXPECT_EQ(cfg[0].size(), 80u);
    EXPECT_EQ(cfg[0].rfind("MURVAIN creates from ", 0), 0u);
    EXPECT_EQ(cfg[1], " 5, 5A, 0D");
    EXPECT_EQ(cfg[2].rfind("  1,BUSA            V-node, ,v, V,", 0), 0u);
    EXPECT_NE(cfg[3].find("BUSB   BUSE   V-branch, ,v, V,"), std::string::npos);
    EXPECT_NE(cfg[4].find("BUSC   BUSF   P-branch, ,p, W,"), std::string::npos);
    EXPECT_NE(cfg[4].find("              0.0,"), std::string::npos); // a constant curve: a = 0
    EXPECT_NE(cfg[5].find("BUSD   BUSG   I-branch, ,c, A,"), std::string::npos);
    // 65535 is 2^16 - 1, the top code for the default 16 bits; in the ASCII form the codes count
    // from 0.
    EXPECT_EQ(cfg[2].substr(cfg[2].size() - 33), "0.0,        0,    65535,1.0,1.0,P");
    EXPECT_EQ(cfg[7], " 50"); // the power-frequency setting
    EXPECT_EQ(cfg[8], "1");
    // The step of 1e-4 s gives 10000 Hz, valid up to sample 101.
    EXPECT_EQ(cfg[9], "     10000,    101");
    EXPECT_EQ(cfg[10], "05/03/2021,14:07:09.000000");
    EXPECT_EQ(cfg[12], "ASCII ");
    EXPECT_NE(h.out.str().find("    101 Time points.  T-min, T-max(sec)=    0.100000E-01   0.200000E-01"),
              std::string::npos);
    EXPECT_NE(h.out.str().find("   ---  Done creating COMTRADE output file of     101 time steps."), std::string::npos);
    EXPECT_NE(h.out.str().find("  case.cfg"), std::string::npos); // the closing listing
    expectReadsBack(s, (dir / "case.cfg").string(), {1, 2, 3, 4, 5}, 0);
}

// Times of two steps: a reader that follows one rate would misplace every
// sample after the change, so the configuration gives no rate and the stamps
// time the samples (read back to within a nanosecond). A frequency scan is no
// record in time: refused, nothing written.
TEST(ComtradeExport, UnevenTimesGiveNoRateAndScansAreRefused)
{
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s = plotSession(dir.path());
    auto& t = s.shared.curves.TPOINT;
    // Samples after the 51st come 2.5e-4 s apart instead of 1e-4 s. The last time moves from 0.02
    // to 0.0275 s, and TMAX must follow.
    for (std::size_t i = 51; i < t.size(); ++i)
        t[i] = t[50] + static_cast<double>(i - 50) * 2.5e-4;
    s.shared.hdr.TMAX = t.back();
    pp::ComtradeExportMemory mem;
    ASSERT_TRUE(runExport(s, h, mem, {""}));
    const std::vector<std::string> cfg = lines(readFile(dir / "case.cfg"));
    ASSERT_GE(cfg.size(), 10u);
    EXPECT_EQ(cfg[8], "0");
    EXPECT_EQ(cfg[9], "0,    101");
    EXPECT_EQ(h.count("The time step of the curves is uneven"), 1);
    expectReadsBack(s, (dir / "case.cfg").string(), {1, 2, 3, 4, 5}, 0);

    // The files of the first run are removed, or the checks that the refused run wrote nothing
    // would find them.
    fs::remove(dir / "case.cfg");
    fs::remove(dir / "case.dat");
    pptest::Harness h2;
    h2.con.workDir = dir.path();
    s.shared.hdr.IHSPL4 = 2;
    EXPECT_FALSE(runExport(s, h2, mem, {""}));
    EXPECT_EQ(h2.count(" The file holds a frequency scan"), 1);
    EXPECT_FALSE(fs::exists(dir / "case.cfg"));
    EXPECT_FALSE(fs::exists(dir / "case.dat"));
}

TEST(ComtradeExport, TagsOfTheDialogue)
{
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s = plotSession(dir.path());
    // The brackets in FILE=run[] are replaced by this number in three digits, which gives run007.
    s.run.KLOOP = 7;
    pp::ComtradeExportMemory mem;
    // BITS=20 is held to 16. LABELS= takes lines up to END; the blank line, "9,nine" and "no
    // comma" draw two complaints between them. DIGITAL=5 is refused because it would turn all five
    // curves digital. The answer "go" carries no tag and ends the dialogue as a blank one does.
    ASSERT_TRUE(runExport(s, h, mem,
                          {"BITS=20", "MODE=BINARY", "DIGITAL=2", "FILE=run[]", "STATION=Sub 9", "TIME1=01/01/2001,00:00:00.000000",
                           "LABELS=", "2,Feeder volts", "", "9,nine", "no comma", "END", "BITS=0", "DIGITAL=5", "go"}));
    const std::string out = h.out.str();
    EXPECT_NE(out.find("changes the output precision from 16 to 16"), std::string::npos);
    EXPECT_NE(out.find("changes the output from ASCII  to BINARY mode"), std::string::npos);
    EXPECT_NE(out.find("changes digital signal count from  0 to  2"), std::string::npos);
    EXPECT_EQ(h.count("A label line is k,label"), 2);
    EXPECT_EQ(h.count("BITS= needs a bit count of 1 or more"), 1);
    EXPECT_EQ(h.count("DIGITAL= must leave at least one"), 1);
    ASSERT_TRUE(fs::exists(dir / "run007.cfg"));
    ASSERT_TRUE(fs::exists(dir / "run007.dat"));
    const std::vector<std::string> cfg = lines(readFile(dir / "run007.cfg"));
    EXPECT_EQ(pp::rtrim(cfg[0]), "Sub 9,999,1999");
    EXPECT_EQ(cfg[1], " 5, 3A, 2D");
    EXPECT_EQ(cfg[3].substr(0, 18), "  2,Feeder volts, ");
    // Signed 16-bit codes, never -32768.
    EXPECT_EQ(cfg[2].substr(cfg[2].size() - 33), "0.0,   -32767,    32767,1.0,1.0,P");
    // Digital channels are numbered on from the analog ones, 4 after 3, and their lines carry no
    // scale or code range.
    EXPECT_EQ(cfg[5], "  4,BUSD   BUSG   I-branch, , ,0");
    // TIME1= replaces the first time alone; the second still comes from the plot file's own date.
    EXPECT_EQ(cfg[10], "01/01/2001,00:00:00.000000");
    EXPECT_EQ(cfg[11], "05/03/2021,14:07:09.000000");
    EXPECT_EQ(cfg[12], "BINARY");
    // 0.01 s divided by 2147483647 is about 4.6566e-12 s, written in microseconds as 0.46566E-05.
    EXPECT_EQ(cfg[13], "    0.4656612875245797E-05"); // 0.01 s in 2^31 - 1 stamps
    // Two digital channels share one status word: 8 + 3 x 2 + 2 bytes a point.
    EXPECT_EQ(fs::file_size(dir / "run007.dat"), 101u * 16u);
    expectReadsBack(s, (dir / "run007.cfg").string(), {1, 2, 3, 4, 5}, 2);
    // The form in force before MODE= is remembered, the bit count as set.
    EXPECT_FALSE(mem.binary);
    EXPECT_EQ(mem.bits, 16);

    // Two tags on a line: only the first in order is served.
    pptest::Harness h2;
    h2.con.workDir = dir.path();
    // BITS=12 is served although it stands second on the line, and MODE=BINARY is not, so the file
    // stays ASCII and the codes end at 2^12 - 1 = 4095. The suffix .xyz gives way to .cfg.
    ASSERT_TRUE(runExport(s, h2, mem, {"MODE=BINARY BITS=12", "FILE=twelve.xyz", ""}));
    const std::vector<std::string> cfg2 = lines(readFile(dir / "twelve.cfg"));
    EXPECT_EQ(cfg2[12], "ASCII ");
    EXPECT_EQ(cfg2[2].substr(cfg2[2].size() - 33), "0.0,        0,     4095,1.0,1.0,P");
    expectReadsBack(s, (dir / "twelve.cfg").string(), {1, 2, 3, 4, 5}, 0);
    EXPECT_EQ(mem.bits, 12);
}

TEST(ComtradeExport, AbandonsAndRefusals)
{
    testsupport::TempDir dir;
    pp::Session s = plotSession(dir.path());
    pp::ComtradeExportMemory mem;
    // End of input inside the dialogue and inside LABELS=.
    for (std::vector<std::string> answers : {std::vector<std::string>{"BITS=8"}, {"LABELS=", "1,x"}}) {
        pptest::Harness h;
        h.con.workDir = dir.path();
        EXPECT_FALSE(runExport(s, h, mem, answers));
        EXPECT_EQ(h.count("the COMTRADE export is abandoned"), 1);
        EXPECT_FALSE(fs::exists(dir / "case.cfg"));
    }
    // COMTRADE input: a blank answer would replace the recording itself.
    pp::SharedData d;
    read(d, rec("rev1999"));
    const fs::path copy = dir / "rec.cfg";
    // The export is aimed at a copy, so the recording that other tests share stays out of its
    // reach whatever the outcome.
    fs::copy_file(rec("rev1999"), copy);
    fs::copy_file(recordings("all") / "rev1999.dat", dir / "rec.dat");
    pp::Session c;
    c.shared = d;
    c.shared.FILENAME = copy.string();
    c.run.KFAMILY = 2;
    const std::string before = readFile(dir / "rec.dat");
    pptest::Harness h;
    h.con.workDir = dir.path();
    EXPECT_FALSE(runExport(c, h, mem, {""}, {1, 2}));
    EXPECT_EQ(h.count("would replace the input file"), 1);
    EXPECT_EQ(readFile(dir / "rec.dat"), before);
    // Under another name the channels keep the recording's names and units.
    pptest::Harness h2;
    h2.con.workDir = dir.path();
    // Channel 13 is the digital Trip. Asked for without DIGITAL=, it becomes the third analog
    // channel, numbered 3 and without a unit.
    EXPECT_TRUE(runExport(c, h2, mem, {"FILE=copy", ""}, {1, 2, 13}));
    const std::vector<std::string> cfg = lines(readFile(dir / "copy.cfg"));
    EXPECT_EQ(cfg[2].substr(0, 21), "  1,Phase A_B, ,v, kV");
    EXPECT_EQ(cfg[4].substr(0, 12), "  3,Trip, , ");
}

} // namespace

}  // namespace comtrade_test
