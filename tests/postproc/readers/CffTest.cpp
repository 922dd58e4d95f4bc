// Single-file COMTRADE recordings: generated ones read as their .cfg/.dat
// twins read, the unit classification and the time axes checked by hand,
// refusals that keep the earlier store, the two outside recordings, and the
// line ends.
#include "postproc/readers/Leecff.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cff_test {

using testsupport::runCommand;
using testsupport::sourceDir;
namespace fs = std::filesystem;

namespace {

// Runs the generator once per process, on first use, and hands the same folder to every later
// caller. The flag is set only after success, so a failed run throws here and is tried again by
// the next caller.
const fs::path& recordings()
{
    static testsupport::TempDir dir;
    static bool made = false;
    if (!made) {
        std::string out;
        if (runCommand({testsupport::python(), (sourceDir() / "tests/tools/gen_comtrade.py").string(), "cff",
                        dir.path().string()},
                       &out) != 0)
            throw std::runtime_error("gen_comtrade.py failed: " + out);
        made = true;
    }
    return dir.path();
}

// Reads into a fresh store. KFORM selects the reader: 10 for a single .cff, 9 for a .cfg with its
// .dat.
pp::SharedData read(const std::string& file, int kform)
{
    std::ostringstream out;
    pp::SharedData d;
    d.FILENAME = file;
    d.KFORM = kform;
    pp::readPlotFile(d, pp::ReaderIo{out, nullptr, false, {}});
    return d;
}

std::string rec(const std::string& stem, const char* ext) { return (recordings() / (stem + ext)).string(); }

// Binary mode, here and in slurp, keeps carriage returns and sample bytes exactly as they are.
void write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(CffReader, ReadsAsItsPairReads)
{
    for (const char* stem : {"mix", "units", "rates", "float"}) {
        const pp::SharedData a = read(rec(stem, ".cff"), 10), b = read(rec(stem, ".cfg"), 9);
        EXPECT_EQ(a.hdr.NPOINT, b.hdr.NPOINT) << stem;
        // Without this, two empty stores would count as equal.
        EXPECT_GT(a.hdr.NPOINT, 0) << stem;
        EXPECT_EQ(a.curves.YDATA, std::vector<double>(b.curves.YDATA)) << stem;
        EXPECT_EQ(a.curves.TPOINT, std::vector<double>(b.curves.TPOINT)) << stem;
        EXPECT_EQ(a.curves.VTYPE, b.curves.VTYPE) << stem;
        EXPECT_EQ(a.curves.LIST8, b.curves.LIST8) << stem;
        EXPECT_EQ(a.curves.LIST9, b.curves.LIST9) << stem;
        EXPECT_EQ(a.comtrade.CHNAME, b.comtrade.CHNAME) << stem;
        EXPECT_EQ(a.comtrade.CHUNIT, b.comtrade.CHUNIT) << stem;
        EXPECT_EQ(a.comtrade.DTCOM, b.comtrade.DTCOM) << stem;
        EXPECT_EQ(a.comtrade.ITSTEP, b.comtrade.ITSTEP) << stem;
        EXPECT_EQ(a.hdr.NTYPE8, b.hdr.NTYPE8) << stem;
        EXPECT_EQ(a.hdr.NTYPE9, b.hdr.NTYPE9) << stem;
    }
}

// pp-storedump over each recording: the .cff's dump is its golden, and from
// the reader's outcome on it is the pair's dump but for the variant code.
TEST(CffReader, StoreDumpGoldensEqualThePairs)
{
    // Returns the dump with the temporary folder's path removed, since that path differs from run
    // to run and would not match a golden file.
    auto dump = [](const std::string& file) {
        std::string out;
        EXPECT_EQ(runCommand({(testsupport::binaryDir() / "tools/pp-storedump/pp-storedump").string(), file}, &out,
                             false),
                  0)
            << file;
        // The dump names the files by their place; keep only their own names.
        const std::string dir = recordings().string() + "/";
        for (std::size_t p; (p = out.find(dir)) != std::string::npos;)
            out.erase(p, dir.size());
        return out;
    };
    // Cuts away what stands before the outcome heading, and the KFORM line, whose value is 10 for
    // the .cff and 9 for the pair. The clamp to dump.size() turns a missing heading into an empty
    // string instead of an exception.
    auto store = [](const std::string& dump) {
        std::string s = dump.substr(std::min(dump.find("=== outcome"), dump.size()));
        if (const std::size_t k = s.find("KFORM="); k != std::string::npos)
            s.erase(k, s.find('\n', k) - k + 1);
        return s;
    };
    for (const char* stem : {"mix", "units", "rates", "float"}) {
        const std::string cff = dump(rec(stem, ".cff"));
        EXPECT_EQ(store(cff), store(dump(rec(stem, ".cfg")))) << stem;
        const fs::path golden = sourceDir() / "tests/postproc/readers/golden" / ("cff_" + std::string(stem) + ".txt");
        // With this variable set the golden file is rewritten first, so the comparison after it
        // passes by construction; the comparison with the pair still checks.
        if (std::getenv("RZ_UPDATE_GOLDEN"))
            testsupport::writeFile(golden, cff);
        EXPECT_EQ(cff, testsupport::readFile(golden)) << stem;
    }
}

TEST(CffReader, UnitsStatusWordsAndTimes)
{
    const pp::SharedData u = read(rec("units", ".cff"), 10);
    // kV MW kA MJ Hz rad Hz/s VA pu
    EXPECT_EQ(std::vector<int>(u.curves.LIST8.begin(), u.curves.LIST8.begin() + u.hdr.NTYPE8),
              (std::vector<int>{1, -2, 8}));
    // The absolute value of a list entry is the channel number. MW (2) and MJ (4) are entered
    // negative, VA (8) stands in both lists, rad (6) and Hz/s (7) stand twice, and pu (9) stands
    // in neither although its VTYPE is 8.
    EXPECT_EQ(std::vector<int>(u.curves.LIST9.begin(), u.curves.LIST9.begin() + u.hdr.NTYPE9),
              (std::vector<int>{3, -4, 5, 6, 6, 7, 7, 8}));
    EXPECT_EQ(std::vector<int>(u.curves.VTYPE.begin(), u.curves.VTYPE.begin() + 10),
              (std::vector<int>{8, 8, 9, 9, 9, 9, 9, 9, 8, 0}));
    EXPECT_EQ(u.comtrade.CHUNIT[6], "Hz/s  ");
    EXPECT_NEAR(u.comtrade.DTCOM, 1.0 / 3000.0, 1e-9);
    EXPECT_EQ(u.comtrade.ITSTEP, 333); // 1/3000 s in microseconds, rounded
    EXPECT_NEAR(u.curves.TPOINT[5], 5.0 / 3000.0, 1e-12);
    EXPECT_EQ(u.curves.y(2, 1), -32768.0 * 0.25 - 1.0); // a reserved code scaled like any value
    // Channels 10 to 26 are the 17 digital ones. Sixteen fill a status word, so channel 26 is the
    // first in the second word and shows that the reader moves on to it.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(u.curves.y(i, 10), (i + 0) % 2) << i;  // bit 0 of word 1
        EXPECT_EQ(u.curves.y(i, 26), (i + 16) % 2) << i; // bit 0 of word 2
    }
    EXPECT_EQ(u.hdr.NENERG + u.hdr.IHSPL4 + u.hdr.MODHFS + u.hdr.L4FULL, 0);

    // Stamps alone: stamp x 2 x 1 ns; values read whole; empty fields repeat.
    const pp::SharedData m = read(rec("mix", ".cff"), 10);
    EXPECT_EQ(m.comtrade.NCHANNEL, 4);
    EXPECT_EQ(m.comtrade.CHNAME[0], "IA phase_1          ");
    // The stamps behind these times are 0, 5, 12 and 20, counted in units of 2 ns.
    const double t[] = {0.0, 10e-9, 24e-9, 40e-9};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m.curves.TPOINT[i], t[i], 1e-18);
    EXPECT_EQ(m.comtrade.ITSTEP, 5); // SAMP 0: the first step, 10 ns, in units of 2 ns
    EXPECT_EQ(m.curves.y(1, 1), 20000.0);
    EXPECT_EQ(m.curves.y(2, 1), 20000.0);
    EXPECT_EQ(m.curves.y(3, 1), -20000.0);
    EXPECT_EQ(m.curves.y(2, 3), m.curves.y(1, 3));
    EXPECT_NEAR(m.curves.y(1, 2), -32768.0 * 0.001 + 1.0, 1e-5);

    // Two rate sections: two samples at 1 kHz, then 50 Hz steps of 20 ms; the
    // last line gives SAMP and ENDSAMP.
    const pp::SharedData r = read(rec("rates", ".cff"), 10);
    // The first rate covers the samples at 0 and 1 ms. The third sample still comes one 1 kHz step
    // later, at 2 ms; the 20 ms step counts from there and puts the fourth at 22 ms.
    EXPECT_NEAR(r.curves.TPOINT[2], 0.002, 1e-12);
    EXPECT_NEAR(r.curves.TPOINT[3], 0.022, 1e-12);
    EXPECT_EQ(r.comtrade.ENDSAMP, 4);
    EXPECT_NEAR(r.curves.y(3, 1), -2147483648.0 * 0.001, 1.0);
    const pp::SharedData f = read(rec("float", ".cff"), 10);
    EXPECT_EQ(f.curves.y(3, 1), 1.5);
    EXPECT_NEAR(f.curves.TPOINT[2], 0.04, 1e-12);
}

TEST(CffReader, RefusalsKeepTheEarlierStore)
{
    testsupport::TempDir dir;
    const std::string good = slurp(rec("units", ".cff"));
    // Splits the recording at its data marker line: cfg is everything before it, data everything
    // after the dashes and line end that close it. The five characters added are three dashes, CR
    // and LF.
    const std::size_t mark = good.find("--- file type: DAT");
    const std::string cfg = good.substr(0, mark), data = good.substr(good.find("---\r\n", mark) + 5);
    // Changes the first occurrence only. If the text is no longer in the generated recording,
    // replace throws out_of_range, so a case cannot silently test an unchanged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* said;
    };
    // The counts case announces 27 channels where 9 analog and 17 digital make 26, the count case
    // promises 10 data bytes, the short case loses the last three bytes, and longline inserts a
    // single line of 5 MiB.
    const Case cases[] = {
        {"counts", replaced("26,9A,17D", "27,9A,17D"), "do not fit"},
        {"type", replaced("\r\nBINARY\r\n", "\r\nBINARY64\r\n"), "file type"},
        {"marker", replaced("DAT BINARY:", "DAT BINARY32:"), "data marker names"},
        {"count", cfg + "--- file type: DAT BINARY: 10 ---\r\n" + data, "cannot hold"},
        {"short", good.substr(0, good.size() - 3), "cannot hold"},
        {"nomarker", cfg, "no data marker"},
        {"nocfg", "hello\n" + good, "configuration marker"},
        {"endsamp", replaced("3000,6", "3000,0"), "no samples"},
        {"analog", replaced("1,C1,,,kV,0.25", "1,C1,,,kV,x0.25"), "not a number"},
        // More text before the data than a configuration can be: refused as
        // it is met, not held.
        {"longline", replaced("\r\n", "\r\n" + std::string(std::size_t(5) << 20, 'x') + "\r\n"),
         "a line of more than"},
        {"widecfg", replaced("\r\n", [] {
             std::string lines = "\r\n";
             // A hundred thousand lines of 52 bytes make 5200000 bytes. No line is long by itself,
             // so it is the size of the whole section that is refused.
             for (int i = 0; i < 100000; ++i)
                 lines += std::string(50, 'y') + "\r\n";
             return lines;
         }()),
         "configuration section is larger"},
    };
    // The failing reads all go into this one filled store, so a reader that cleared it or wrote to
    // it before refusing would show in the checks on YDATA and NCHANNEL.
    pp::SharedData d = read(rec("mix", ".cff"), 10);
    const auto y = std::vector<double>(d.curves.YDATA);
    for (const Case& c : cases) {
        const fs::path p = dir.path() / (std::string(c.name) + ".cff");
        write(p, c.bytes);
        std::ostringstream out;
        d.FILENAME = p.string();
        d.KFORM = 10;
        try {
            pp::readPlotFile(d, pp::ReaderIo{out, nullptr, false, {}});
            ADD_FAILURE() << c.name << " read";
        } catch (const pp::PlotFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.said), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(p.string()), std::string::npos) << c.name << ": " << what;
        }
        EXPECT_EQ(d.curves.YDATA, y) << c.name;
        EXPECT_EQ(d.comtrade.NCHANNEL, 4) << c.name;
    }
    d.FILENAME = (dir.path() / "none.cff").string();
    EXPECT_THROW(pp::readPlotFile(d, pp::ReaderIo{std::cout, nullptr, false, {}}), pp::PlotFileError);
}

TEST(CffReader, LineEnds)
{
    // TESTLIN tells the kind of line end, 0 for CR LF and 1 for LF alone, and LEELIN takes that
    // answer as its last argument. The first LEELIN call still gets "ab", so TESTLIN leaves the
    // stream where it found it.
    std::istringstream crlf("ab\r\ncd\r\n"), lf(std::string(300, 'x') + "\nz");
    EXPECT_EQ(pp::TESTLIN(crlf), 0);
    EXPECT_EQ(pp::TESTLIN(lf), 1);
    std::string l;
    ASSERT_TRUE(pp::LEELIN(l, crlf, 0));
    EXPECT_EQ(l, "ab");
    ASSERT_TRUE(pp::LEELIN(l, crlf, 0));
    EXPECT_EQ(l, "cd");
    EXPECT_FALSE(pp::LEELIN(l, crlf, 0));
    ASSERT_TRUE(pp::LEELIN(l, lf, 1));
    EXPECT_EQ(l.size(), 300u); // lines of any length
    // The last line has no line end and is still delivered.
    ASSERT_TRUE(pp::LEELIN(l, lf, 1));
    EXPECT_EQ(l, "z");
}

// Recordings that no code of ours wrote; values taken by hand from the files.
TEST(CffReader, OutsideRecordings)
{
    const fs::path dir = sourceDir().parent_path() / "shared/comtrade-samples";
    if (!fs::exists(dir / "sample_float32.cff"))
        GTEST_SKIP() << "no samples beside the checkout";
    // FLOAT32 with stamps of 10 ns and a rate of 100 Hz: the rate times it.
    const pp::SharedData f = read((dir / "sample_float32.cff").string(), 10);
    ASSERT_EQ(f.hdr.NPOINT, 301);
    EXPECT_EQ(f.comtrade.NCHANNEL, 2);
    EXPECT_EQ(f.comtrade.CHNAME[0].substr(0, 9), "test_out1");
    // 301 samples at 100 Hz start at 0, so the last falls at 300 / 100 = 3 s.
    EXPECT_NEAR(f.curves.TPOINT[300], 3.0, 1e-9);
    EXPECT_NEAR(f.curves.y(1, 1), 2.8096930980682373, 1e-12);
    EXPECT_NEAR(f.curves.y(301, 1), 44.93144607543945, 1e-12);
    const pp::SharedData a = read((dir / "sample_ascii.cff").string(), 10);
    ASSERT_EQ(a.hdr.NPOINT, 40);
    EXPECT_EQ(a.comtrade.NANALOG, 4);
    EXPECT_EQ(a.comtrade.NDIGITAL, 4);
    EXPECT_NEAR(a.curves.TPOINT[39], 39.0 / 1200.0, 1e-12);
    EXPECT_NEAR(a.curves.y(1, 1), -83 * 0.1138916015625 + 0.05694580078125, 1e-5);
}

}  // namespace cff_test
