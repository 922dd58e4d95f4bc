// The fitter's input file against a writer built from its line table alone,
// and the result reader over generated result files: every page as text
// against goldens, damaged and lying files, the name rules.
#include "postproc/commands/session.h"
#include "postproc/studies/Agfplot.h"
#include "postproc/studies/Kizil.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/studies/FittingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <fstream>
#include <sstream>

namespace fitting_test {

namespace fs = std::filesystem;

namespace {

// These tests run the fitter's input writer, KIZIL, and its result reader, AGFPLOT, over generated
// files in scratch folders. For the writer, readCase parses a generated case and load copies it
// into a session; the file KIZIL writes is then compared with the generator's own. The reader
// tests share one folder of result files, built on first use, and judge a run by its screen text,
// its page counter and the pages a PageLog records. A test that adds files to that shared folder
// has to take them out again.
struct AftCase {
    std::vector<double> settings;
    int counter = 0;
    std::vector<std::array<double, 3>> points;
};

// Reads eight settings, the counter, then points as triples up to the end of the file. Values are
// matched by position alone, so the order in the file is the contract with load.
AftCase readCase(const fs::path& p)
{
    std::ifstream in(p);
    AftCase c;
    c.settings.resize(8);
    for (double& v : c.settings)
        in >> v;
    in >> c.counter;
    // The condition is tested after all three reads, so an incomplete last triple is dropped
    // instead of being stored half filled.
    for (std::array<double, 3> pt; in >> pt[0] >> pt[1] >> pt[2];)
        c.points.push_back(pt);
    return c;
}

// Puts a case into the session the way KIZIL expects to find it. Column 0 of a point is the
// frequency and columns 1 and up are the curves, so curves may be 2 at most.
void load(pp::Session& s, const AftCase& c, int curves = 2)
{
    pp::Settings& t = s.set;
    // The order here must follow the settings in the case file: settings[1] lands in Y0, which the
    // byte comparison test checks again after the run.
    double* const fields[] = {&t.SKIZIL, &t.Y0, &t.YINF, &t.ORDMIN, &t.ORDMAX, &t.ERROR, &t.WITER, &t.GAIN};
    for (std::size_t k = 0; k < 8; ++k)
        *fields[k] = c.settings[k];
    const int n = static_cast<int>(c.points.size());
    s.shared.hdr.NPOINT = n;
    s.next.NCURVE = curves;
    s.next.NKIZ = c.counter;
    // The arrays need their size before the loop below writes to them, and it must agree with
    // NPOINT and NCURVE.
    s.shared.plot.allocate(n, curves);
    for (int i = 1; i <= n; ++i) {
        // XPLOT is indexed from 0 but y(i, k) from 1. For i = 1 and k = 2, points[0][0] goes to
        // XPLOT[0] and points[0][2] to y(1, 2).
        s.shared.plot.XPLOT[static_cast<std::size_t>(i - 1)] = c.points[static_cast<std::size_t>(i - 1)][0];
        for (int k = 1; k <= curves; ++k)
            s.shared.plot.y(i, k) = c.points[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)];
    }
}

TEST(KizilFile, EqualsTheLineTableWriterByteForByte)
{
    testsupport::TempDir dir;
    // The references go to a subfolder, apart from the files KIZIL writes into the work folder.
    fittest::generate("aft_ref.py", {"all", (dir / "ref").string()});
    int cases = 0;
    for (const auto& e : fs::directory_iterator(dir / "ref")) {
        // Each case is a pair with one stem, .in for the input and .aft for the expected text; the
        // loop runs over the inputs only.
        if (e.path().extension() != ".in")
            continue;
        ++cases;
        const AftCase c = readCase(e.path());
        pptest::Harness h;
        h.con.workDir = dir.path();
        pp::Session s;
        load(s, c);
        const std::string name = pp::KIZIL(s, h.con);
        const std::string stem = e.path().stem().string();
        EXPECT_EQ(name, pp::kizilFileName(c.counter)) << stem;
        std::string want = testsupport::readFile(dir / "ref" / (stem + ".aft"));
        EXPECT_EQ(testsupport::readFile(dir / name), want) << stem;
        EXPECT_EQ(h.out.str(), "Your Kizilcay-F dependent data is in " + name + "\n") << stem;
        // The settings are only read.
        EXPECT_EQ(s.set.Y0, c.settings[1]) << stem;
        // The text wanted was just compared with KIZIL's output, so this fixed count of 45 lines
        // holds for both and does not rest on the generator.
        if (stem == "one_point") {
            EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 45);
        }
    }
    // Without the count, a generator that wrote no cases would let the loop pass with nothing
    // compared.
    EXPECT_EQ(cases, 10);
}

TEST(KizilFile, NamesWidenAndOneCurveWritesNothing)
{
    // The number is padded to three digits and grows past them, so 1000 is neither cut nor
    // wrapped.
    EXPECT_EQ(pp::kizilFileName(1), "kizil001.aft");
    EXPECT_EQ(pp::kizilFileName(999), "kizil999.aft");
    EXPECT_EQ(pp::kizilFileName(1000), "kizil1000.aft");
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s;
    // The point has values for two curves, but the last argument loads just the first, which is
    // what KIZIL must refuse with an empty name.
    load(s, AftCase{{1, -1, -1, 1, 15, 5, 0, 1}, 4, {{{50, 1, 2}}}}, 1);
    EXPECT_EQ(pp::KIZIL(s, h.con), "");
    EXPECT_NE(h.out.str().find("needs two curves"), std::string::npos) << h.out.str();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A point that is no number, in the frequency or either curve, is named and
// no fitter file is written.
TEST(KizilFile, ASampleThatIsNoNumberWritesNothing)
{
    // The column indexes a point as in load: 0 is the frequency, 1 and 2 are the curves.
    struct Case {
        std::size_t column;
        double bad;
        const char* says;
    };
    // Points are counted from 1 in the messages: the bad value sits in points[1], reported as
    // point 2, and its frequency of 100 prints as 1.00000E+02. When the frequency itself is bad,
    // no Hz value is expected.
    for (const Case& c : {Case{1, NAN, "curve 1 (BUSA  -) is not a number at point 2 (1.00000E+02 Hz)"},
                          Case{2, INFINITY, "curve 2 (BUSA  -) is infinite at point 2 (1.00000E+02 Hz)"},
                          Case{0, NAN, "the frequency is not a number at point 2:"}}) {
        testsupport::TempDir dir;
        pptest::Harness h;
        h.con.workDir = dir.path();
        pp::Session s;
        AftCase a{{1, -1, -1, 1, 15, 5, 0, 1}, 4, {{{50, 1, 2}}, {{100, 0.5, 3}}, {{150, 0.25, 4}}}};
        a.points[1][c.column] = c.bad;
        load(s, a);
        // The message quotes the curve's legend in brackets, so both are set before KIZIL runs.
        s.next.LEGEND[0] = s.next.LEGEND[1] = "BUSA  -";
        EXPECT_EQ(pp::KIZIL(s, h.con), "");
        EXPECT_NE(h.out.str().find(c.says), std::string::npos) << h.out.str();
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// AGFPLOT over the generated file NAME.agf: the screen and every page.
std::string agfRun(const fs::path& dir, const std::string& name, int& counter)
{
    pptest::Harness h;
    h.con.workDir = dir;
    pp::FittingArrays agf;
    fittest::PageLog pages;
    // The counter belongs to the caller, who can read from it how many pages were drawn even when
    // the file turns out damaged.
    pp::AGFPLOT({"AGFPLOT " + name + ".agf", 0, 0}, h.con, agf, counter, pages);
    return h.out.str() + "--- pages\n" + pages.text;
}

struct AgfFiles {
    testsupport::TempDir dir;
    std::vector<std::string> names;
    AgfFiles()
    {
        fittest::generate("gen_agf.py", {"all", dir.path().string()});
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().stem().string());
        // Directory order is unspecified; sorting makes the tests visit the files in the same
        // order each time.
        std::sort(names.begin(), names.end());
    }
};

const AgfFiles& agfFiles()
{
    // Built at the first call, so a failing generator throws inside the test that asked for the
    // files. The names are collected once and do not include files added later.
    static const AgfFiles f;
    return f;
}

TEST(AgfplotReader, EveryGeneratedFileAgainstItsGolden)
{
    const AgfFiles& f = agfFiles();
    ASSERT_EQ(f.names.size(), 26u);
    for (const std::string& name : f.names) {
        // Starts at 6 again for each file, so the page numbers in a golden do not depend on the
        // files read before it.
        int counter = 6;
        fittest::golden("agf/" + name + ".txt", agfRun(f.dir.path(), name, counter));
    }
}

TEST(AgfplotReader, PagesCountersAndDamage)
{
    const AgfFiles& f = agfFiles();
    // The page count says how much is still drawn before the reader gives up: a file that breaks
    // at its first order row gives 0 pages, one with a bad later step still gives 2.
    struct Damage {
        const char* name;
        int pages;
        const char* says;
    };
    const Damage damaged[] = {
        {"truncated", 1, "File truncated.agf, line 10: the file ends inside the data records."},
        {"lying", 1, "1000000000 points, more than the file can hold."},
        {"lying_step", 2, "1000000000 points, more than the file can hold."},
        {"bad_record", 1, "a record that does not read"},
        {"no_points_number", 1, "no number of points."},
        {"end_at_first_row", 0, "File end_at_first_row.agf, line 2: the file ends at the first order row."},
        {"first_row_not_order", 0, "line 3: a first order row without an order number."},
        {"step_count_unreadable", 2, "a number of points that does not read"},
    };
    for (const Damage& d : damaged) {
        int counter = 0;
        const std::string out = agfRun(f.dir.path(), d.name, counter);
        EXPECT_EQ(counter, d.pages) << d.name << "\n" << out;
        EXPECT_NE(out.find(d.says), std::string::npos) << d.name << "\n" << out;
    }
    int counter = 6;
    agfRun(f.dir.path(), "vd_step", counter);
    EXPECT_EQ(counter, 9); // each page raises the counter once
    counter = 0;
    EXPECT_NE(agfRun(f.dir.path(), "no_points_number", counter).find("Bad number, resend line"), std::string::npos);
}

TEST(AgfplotReader, NameRulesAndMissingFile)
{
    const AgfFiles& f = agfFiles();
    // A copy under a known name for the cases below; overwriting keeps a leftover fit.agf from
    // making the copy throw.
    fs::copy_file(f.dir / "one_row.agf", f.dir / "fit.agf", fs::copy_options::overwrite_existing);
    struct Case {
        const char* line;
        std::vector<std::string> keys;
        int pages;
        const char* says;
    };
    // The name is cut or completed to end in .agf: fit.agfx reads fit.agf, and fit.txt typed at
    // the prompt still draws the two pages of fit.agf.
    const Case cases[] = {
        {"AGFPLOT fit.agf", {}, 2, "will be done reading data from fit.agf"},
        {"AGFPLOT fit.agfx", {}, 2, "will be done reading data from fit.agf"},
        {"agfplot", {"fit.txt"}, 2, "SEND .agf FILENAME [ DIR, END ] "},
        {"AGFPLOT", {"END"}, 0, "SEND .agf FILENAME"},
        {"AGFPLOT nothere.agf", {}, 0, "FILE nothere.agf DOESN'T EXIST"},
        {"AGFPLOT sub/../fit.agf", {}, 2, "reading data from sub/../fit.agf"},
    };
    // The path sub/../fit.agf resolves on the file system only while sub exists.
    fs::create_directories(f.dir / "sub");
    for (const Case& c : cases) {
        pptest::Harness h;
        h.con.workDir = f.dir.path();
        for (const std::string& k : c.keys)
            h.keys.push(k);
        pp::FittingArrays agf;
        fittest::PageLog pages;
        int counter = 0;
        pp::AGFPLOT({c.line, 0, 1}, h.con, agf, counter, pages);
        EXPECT_EQ(counter, c.pages) << c.line << "\n" << h.out.str();
        EXPECT_NE(h.out.str().find(c.says), std::string::npos) << c.line << "\n" << h.out.str();
    }
    // The folder is shared through agfFiles, so the additions are removed for the tests that
    // follow.
    fs::remove(f.dir / "fit.agf");
    fs::remove(f.dir / "sub");
}

} // namespace

}  // namespace fitting_test
