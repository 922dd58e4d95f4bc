// PARAM over the listings tests/tools/gen_lis.py writes from the listing
// layouts alone: every captured plot against the generator's JSON, damaged
// copies of every listing, and the real plot files and scripts.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"
#include "postproc/studies/Param.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"
#include "tests/postproc/studies/Capture.h"
#include "tests/postproc/studies/Json.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace generated_listings_test {

namespace fs = std::filesystem;

namespace {

using studytest::Capture;

// These tests run PARAM and the listing readers over generated listings in three ways. First, a
// capturing plotter records each plot and expectPlot compares it with the JSON the generator wrote
// beside the listing. Then damaged copies go through all the readers, where a checking plotter
// only asks that the plots handed over are well formed. Last, the real session plotter writes its
// files, and outside tools must be able to read them. The modal listings are generated once and
// shared by the first two tests.
void generate(const fs::path& dir, const std::string& which)
{
    std::string out;
    const std::vector<std::string> argv = {testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/gen_lis.py").string(), which,
                                           dir.string()};
    if (testsupport::runCommand(argv, &out) != 0)
        throw std::runtime_error(out);
}

// The modal listings and their JSON, written once for the whole run.
struct Generated {
    testsupport::TempDir dir;
    std::vector<std::string> names;
    Generated()
    {
        generate(dir.path(), "modal");
        // A listing and its JSON share a stem, so taking the .json files alone gives each name
        // once.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".json")
                names.push_back(e.path().stem().string());
        std::sort(names.begin(), names.end());
    }
};

const Generated& generated()
{
    // Built at the first call and kept for the run; a generator failure therefore throws inside
    // the test that needed the listings.
    static const Generated g;
    return g;
}

// Null in the JSON stands for a value that must be NaN. Other values may differ by a relative
// 1e-12: for 500 that is 5e-10, while a wanted 0 must be met exactly. A NaN where a number is
// wanted fails too, since comparing with NaN is false.
void expectValues(const std::vector<double>& got, const jsontest::Value& want, const std::string& where)
{
    // Ends this function only, before the loop could index past the shorter list; the caller goes
    // on with its other checks.
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (want[i].kind == jsontest::Value::Null)
            EXPECT_TRUE(std::isnan(got[i])) << where << " point " << i + 1 << ": " << got[i];
        else
            EXPECT_LE(std::fabs(got[i] - want[i].number), 1e-12 * std::fabs(want[i].number))
                << where << " point " << i + 1 << ": " << got[i] << " against " << want[i].number;
    }
}

void expectPlot(const Capture::Call& c, const jsontest::Value& e, bool gnu, const std::string& where)
{
    const pp::ParameterPlot& p = c.plot;
    EXPECT_EQ(p.title1, e["title1"].text) << where;
    EXPECT_EQ(p.title2, e["title2"].text) << where;
    EXPECT_EQ(p.xName, e["xName"].text) << where;
    EXPECT_EQ(p.yName, e["yName"].text) << where;
    EXPECT_EQ(p.names, e["names"].strings()) << where;
    EXPECT_EQ(p.xScale, static_cast<int>(e["xScale"].number)) << where;
    // Two y scales are compared: the one recorded with the call against yScale, and the one held
    // by the plot against yScaleOut.
    EXPECT_EQ(c.yScaleIn, static_cast<int>(e["yScale"].number)) << where;
    EXPECT_EQ(p.yScale, static_cast<int>(e["yScaleOut"].number)) << where;
    EXPECT_EQ(p.legendPos, static_cast<int>(e["legend"].number)) << where;
    EXPECT_EQ(c.gnu, gnu) << where;
    expectValues(p.freq, e["freq"], where + " frequencies");
    ASSERT_EQ(p.curves.size(), e["curves"].size()) << where;
    for (std::size_t j = 0; j < p.curves.size(); ++j)
        expectValues(p.curves[j], e["curves"][j], where + " curve " + std::to_string(j + 1));
}

// Some line of the screen holds every text of the notice.
bool shown(const std::string& screen, const jsontest::Value& notice)
{
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        // The parts must meet on one line; parts spread over several lines do not count as the
        // notice.
        bool all = true;
        for (const auto& part : notice.strings())
            all = all && line.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

TEST(GeneratedListings, CapturedPlotsEqualTheGeneratorsJson)
{
    const Generated& g = generated();
    // Guards against a generator that writes fewer listings, which would otherwise pass with less
    // compared.
    ASSERT_EQ(g.names.size(), 13u);
    for (const std::string& name : g.names) {
        const jsontest::Value want = jsontest::parse(testsupport::readFile(g.dir / (name + ".json")));
        // Both settings must give the same plots and notices; only the gnu flag passed to the
        // plotter changes, and it is true for NOGNU 0.
        for (int nognu : {0, 1}) {
            pptest::Harness h;
            h.con.workDir = g.dir.path();
            Capture cap;
            pp::PARAM("PARAM " + name + ".lis", 0, nognu, h.con, cap, pp::standardListingReaders());
            const std::string where = name + " NOGNU " + std::to_string(nognu);
            // Must hold before the loop pairs the calls with the JSON plots by index. A mismatch
            // ends the whole test, leaving out the remaining listings.
            ASSERT_EQ(cap.calls.size(), want["plots"].size()) << where << "\n" << h.out.str();
            for (std::size_t i = 0; i < cap.calls.size(); ++i)
                expectPlot(cap.calls[i], want["plots"][i], nognu == 0, where + " plot " + std::to_string(i + 1));
            for (const auto& notice : want["notices"].items)
                EXPECT_TRUE(shown(h.out.str(), notice)) << where << ": " << notice.strings().front() << "\n"
                                                        << h.out.str();
        }
    }
}

// Every plot a reader hands over holds points and a name per curve.
struct Checked : pp::ModalPlotter {
    int plots = 0;
    void draw(pp::ParameterPlot& p, bool) override
    {
        ++plots;
        EXPECT_FALSE(p.freq.empty());
        EXPECT_FALSE(p.curves.empty());
        EXPECT_EQ(p.curves.size(), p.names.size());
        // Curves are paired with the frequencies by index, so each one needs exactly as many
        // points as there are frequencies.
        for (const auto& c : p.curves)
            EXPECT_EQ(c.size(), p.freq.size());
    }
};

// Gives the text to all six readers whatever kind of listing it came from, so each reader also
// meets layouts that are not its own. There is no expected result beyond the checks in Checked and
// coming back without a crash or an exception.
void readWithEveryReader(const std::string& text)
{
    const pp::ListingReaders readers = pp::standardListingReaders();
    std::ostringstream out, err;
    // No answers are queued, so a reader that asks the keyboard gets no scripted line.
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    Checked plotter;
    for (const auto* reader : {&readers.CABLEC, &readers.CABLEL, &readers.LINEC, &readers.CABLEP, &readers.JMARTI,
                               &readers.SEMLYEN}) {
        // A new source for each reader, so that each starts at the first line.
        pp::ListingSource lis(text);
        (*reader)(lis, "cut.lis", 1, con, plotter);
    }
}

TEST(GeneratedListings, CutAfterAnyLineOrLettersInItsNumbersNeverCrash)
{
    const Generated& g = generated();
    for (const std::string& name : g.names) {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::readFile(g.dir / (name + ".lis")));
        // getline drops the line end, so it is put back for the pieces to join into a listing
        // again.
        for (std::string l; std::getline(in, l);)
            lines.push_back(l + "\n");
        std::string head;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // At step i the head holds the i lines before this one, so the first cut is an empty
            // text.
            readWithEveryReader(head);
            std::string lettered = lines[i];
            // Digits become the letters a to j one for one, so 1.50 turns into b.fa. The line
            // keeps its length and the other fields stay in their columns.
            for (char& c : lettered)
                if (c >= '0' && c <= '9')
                    c = static_cast<char>('a' + (c - '0'));
            std::string damaged = head + lettered;
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                damaged += lines[j];
            readWithEveryReader(damaged);
            // The undamaged line is added, so each damaged text differs from the listing in one
            // line only. Each round rebuilds the rest of the listing, so the time grows with the
            // square of its length.
            head += lines[i];
        }
    }
}

// PNG and SVG on, scripts on: each plot file reads back and each script
// runs in gnuplot (which may warn of a flat curve, as for |Zc| = 500).
TEST(GeneratedListings, PlotFilesAndScriptsReadBack)
{
    for (const char* tool : {"/usr/bin/identify", "/usr/bin/rsvg-convert", "/usr/bin/gnuplot"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed";
    // The commands below name their files without a folder, so the test has to run inside this
    // one.
    plottest::InFolder dir;
    const char* const listings[] = {"cablec", "jmarti", "semlyen_noprop"};
    for (const char* which : listings)
        generate(dir.path(), which);
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s;
    // The switches are negative: 0 turns an output on, and 1 here keeps the screen off.
    s.set.NOSCREEN = 1;
    s.set.NOPNG = 0;
    s.set.NOSVG = 0;
    s.set.NOGNU = 0;
    // The plotter counts in these two variables across all three listings, so file numbers run on
    // instead of starting again with each listing.
    int cp = 0, gp = 0;
    pp::SessionPlotter plotter(s, h.con, cp, gp);
    for (const char* which : listings)
        pp::PARAM(std::string("PARAM ") + which + ".lis", 0, s.set.NOGNU, h.con, plotter,
                  pp::standardListingReaders());
    // Six, seven and nine plots in the order of the listings, 22 in all; the second check asks for
    // as many scripts as plots.
    ASSERT_EQ(cp, 6 + 7 + 9);
    ASSERT_EQ(gp, cp);
    std::vector<std::string> pngs = {"identify"};
    for (int i = 1; i <= cp; ++i) {
        char base[32];
        // The number has at least two digits, from parame01 to parame22. The PNG names are
        // gathered for a single identify call at the end.
        std::snprintf(base, sizeof base, "parame%02d", i);
        pngs.push_back(std::string(base) + ".png");
        std::string out;
        EXPECT_EQ(testsupport::runCommand({"rsvg-convert", "-o", "check.png", std::string(base) + ".svg"}, &out), 0)
            << base << out;
        // The shell is needed for the redirection: with empty input, a script that waits for a key
        // gets end of file instead of hanging the test. The dumb terminal is set before the script
        // loads, so no display is needed at the start.
        EXPECT_EQ(testsupport::runCommand(
                      {"/bin/sh", "-c", "gnuplot -e 'set term dumb' " + std::string(base) + ".gnu </dev/null"}, &out),
                  0)
            << base << out;
    }
    std::string out;
    EXPECT_EQ(testsupport::runCommand(pngs, &out), 0) << out;
}

} // namespace

}  // namespace generated_listings_test
