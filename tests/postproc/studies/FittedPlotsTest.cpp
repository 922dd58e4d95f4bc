// The fitted-model pages and their scripts: recorded kit calls against
// goldens for the edge cases, the devices and the converter on disk, and
// every script run by gnuplot.
#include "postproc/commands/console.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/plotkit/Recorder.h"
#include "postproc/studies/Agfplot.h"
#include "postproc/studies/FittedPlots.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"
#include "tests/postproc/studies/FittingSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fitted_plots_test {

namespace fs = std::filesystem;

namespace {

// The pages AGFPLOT makes of a generated file, with the arrays of each.
struct Page {
    pp::FittedPage page;
    pp::FittingArrays agf;
};

struct Keep : pp::FittedPlotter {
    std::vector<Page> pages;
    void draw(pp::FittedPage& p, const pp::FittingArrays& agf, int) override { pages.push_back({p, agf}); }
};

std::vector<Page> pagesOf(const std::string& name)
{
    testsupport::TempDir dir;
    fittest::generate("gen_agf.py", {"all", dir.path().string()});
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::FittingArrays agf;
    Keep keep;
    int counter = 0;
    pp::AGFPLOT({"AGFPLOT " + name + ".agf", 0, 1}, h.con, agf, counter, keep);
    return keep.pages;
}

pp::PlotSwitches pngOnly()
{
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    return s;
}

// The kit calls of one page on the PNG device.
std::string recorded(Page& p, int counter, const pp::PlotSwitches& s = pngOnly())
{
    pptest::Harness h;
    plotkit::CallLog log;
    if (p.page.step)
        pp::AGFP1(h.con, s, p.agf, p.page, counter, {&log, true});
    else
        pp::AGFP2(h.con, s, p.agf, p.page, counter, {&log, true});
    return log.text();
}

} // namespace

TEST(FittedPlots, RecordedPagesOfTheEdgeCases)
{
    struct Case {
        const char* file;
        std::size_t page;
        const char* golden;
    };
    const Case cases[] = {
        {"kizilcay", 0, "agfp2-orders"},       // order page: x step 1, markers
        {"kizilcay", 1, "agfp2-response"},     // log x, log magnitude, linear phase
        {"zero_magnitude", 1, "agfp2-zero"},   // a zero magnitude: linear upper diagram
        {"step_5ms", 2, "agfp1-5ms"},          // times x1000, the "*" note
        {"step_first", 0, "agfp1-blank-name"}, // a step response before any block
    };
    for (const Case& c : cases) {
        std::vector<Page> pages = pagesOf(c.file);
        ASSERT_GT(pages.size(), c.page) << c.file;
        fittest::golden(std::string("agfp/") + c.golden + ".txt", recorded(pages[c.page], 7));
    }
    // The model orders are labelled as the numbers they are, not as powers of ten.
    const std::string orders = recorded(pagesOf("kizilcay")[0], 7);
    EXPECT_NE(orders.find("labels(\"FLOAT\", \"X\")"), std::string::npos);
    EXPECT_EQ(orders.find("labels(\"LOG\", \"X\")"), std::string::npos);
    // The font "DISALF" draws the texts at 0.95.
    std::vector<Page> pages = pagesOf("kizilcay");
    pp::PlotSwitches s = pngOnly();
    s.FONTNAME = "DISALF";
    const std::string disalf = recorded(pages[0], 7, s);
    EXPECT_NE(disalf.find("htitle(95)"), std::string::npos);
    EXPECT_NE(disalf.find("disalf()"), std::string::npos);
    EXPECT_EQ(disalf.find("fixspc"), std::string::npos);
    EXPECT_NE(recorded(pages[0], 7).find("htitle(100)"), std::string::npos);
}

TEST(FittedPlots, ZeroMagnitudeTurnsTheUpperDiagramAndItsScriptLinear)
{
    plottest::InFolder dir;
    std::vector<Page> pages = pagesOf("zero_magnitude");
    Page& p = pages.at(1);
    EXPECT_EQ(p.page.yUpperMode, -1);
    pptest::Harness h;
    pp::AGFP2(h.con, pngOnly(), p.agf, p.page, 3, {nullptr, true});
    EXPECT_EQ(p.page.yUpperMode, 1);
    pp::GAGFP2(h.con, p.agf, p.page, 1, 3);
    const std::string script = testsupport::readFile(dir.path() / "agfplo03.gnu");
    EXPECT_NE(script.find("set logscale x\nunset logscale y\nset format"), std::string::npos) << script;
}

TEST(FittedPlots, DevicesNamesAndTheConverter)
{
    const plottest::StandInsOnPath standIns;
    std::vector<Page> pages = pagesOf("kizilcay");
    struct Case {
        int NOHPGL, NOPOST, NRPCX, NOPNG, counter;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 7, {"agfplo07.png"}},
        {0, 1, 0, 1, 100, {"agfpl100.plt"}},
        {1, 1, 150, 1, 7, {"agfplo07.pcx", "hp2xx.args"}},
        {1, 0, 0, 1, 1000, {"agfpl1000.eps"}}, // the HP-GL pass runs for PostScript, its file goes
    };
    for (const Case& c : cases) {
        plottest::InFolder dir;
        pptest::Harness h;
        h.con.runProgram = pp::runArgv;
        pp::PlotSwitches s;
        s.NOSCREEN = 1;
        s.NOHPGL = c.NOHPGL;
        s.NOPOST = c.NOPOST;
        s.NRPCX = c.NRPCX;
        s.NOPNG = c.NOPNG;
        pp::AGFP2(h.con, s, pages[0].agf, pages[0].page, c.counter);
        std::set<std::string> files = dir.files();
        EXPECT_EQ(files, c.files) << c.counter << " NRPCX " << c.NRPCX;
        if (c.NRPCX != 0) {
            EXPECT_EQ(testsupport::readFile(dir.path() / "hp2xx.args"),
                      "agfplo07.plt\n-d\n150\n-m\npcx\n-f\nagfplo07.pcx\n");
        }
    }
}

TEST(FittedScripts, GoldensAndGnuplotRuns)
{
    struct Case {
        const char* file;
        std::size_t page;
        int nogrid;
        const char* golden;
    };
    const Case cases[] = {
        {"kizilcay", 0, 0, "orders"},        // blank legends, nologscale both parts, grid
        {"kizilcay", 1, 1, "response"},      // logscale x and y above, x only below, no grid
        {"step_5ms", 2, 0, "step-5ms"},      // times in seconds
        {"step_first", 0, 1, "step-blank"},  // "Step Response " with a blank name
        {"quote_name", 2, 0, "step-quotes"}, // ' and " in the block name
        {"quote_name", 0, 0, "orders-quotes"},
        {"one_row", 0, 0, "one-row"},
    };
    for (const Case& c : cases) {
        plottest::InFolder dir;
        std::vector<Page> pages = pagesOf(c.file);
        ASSERT_GT(pages.size(), c.page) << c.file;
        Page& p = pages[c.page];
        pptest::Harness h;
        if (p.page.step)
            pp::GAGFP1(h.con, p.agf, p.page, c.nogrid, 12);
        else
            pp::GAGFP2(h.con, p.agf, p.page, c.nogrid, 12);
        EXPECT_EQ(h.out.str(), "Writing gnuplot plot to agfplo12.gnu\nDone.\n");
        fittest::golden(std::string("agfgnu/") + c.golden + ".gnu", testsupport::readFile(dir.path() / "agfplo12.gnu"));
        plottest::runsInGnuplot("agfplo12.gnu");
    }
}

}  // namespace fitted_plots_test
