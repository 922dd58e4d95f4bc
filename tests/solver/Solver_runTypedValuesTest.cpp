// What a user types into a data value of an XML project reaches the deck of
// rz-deck and the run of rz-solve as one number, or both tools refuse it,
// naming the component, the item and the text, and write nothing: a word
// becomes a Variable of the item's default on both (named on stderr); a
// text that is no number, a number past what a double holds and one no
// card field carries stop both; an empty value is 0 on both, which is no
// resistor.
#include "Solver_runFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace solver_run_typed_values_test {

namespace fs = std::filesystem;
using solvertest::DumpPlotFile;
using solvertest::StoreDump;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

std::string Library() { return (testsupport::binaryDir() / "library/Rorazod.scl").string(); }

// The RLC example in the XML form: a 100 V source on N1, the resistor RESI2
// and a second one of 10 ohm, and a probe on N2 between them.
std::string RlcXml(const fs::path& dir) {
    std::string log;
    const fs::path xml = dir / "rlc-source.xml";
    EXPECT_EQ(testsupport::runCommand({Tool("rz-proj"), "convert", (testsupport::sourceDir() / "examples/rlc.qcp").string(),
                                       xml.string()},
                                      &log, true),
              0)
        << log;
    return testsupport::readFile(xml);
}

// RESI2's R, as typed.
std::string WithR(std::string xml, const std::string& text) {
    const auto at = xml.find("Id=\"RESI2\"");
    const auto end = xml.find("</comp>", at);
    const auto hit = xml.find("Value=\"10\"", at);
    EXPECT_TRUE(at != std::string::npos && hit < end);
    if (at != std::string::npos && hit < end)
        xml.replace(hit, 10, "Value=\"" + text + "\"");
    return xml;
}

// Whether RESI2 lies between the source's node and the probed one.
bool InSeries(const std::string& xml) {
    const auto at = xml.find("Id=\"RESI2\"");
    const auto end = xml.find("</comp>", at);
    const auto n1 = xml.find("Value=\"N1\"", at);
    return n1 < end;
}

} // namespace

TEST(TypedValues, OneNumberOrOneRefusalOnTheDeckAndTheRun) {
    testsupport::TempDir dir;
    const std::string xml = RlcXml(dir.path());
    const bool series = InSeries(xml);
    const struct {
        const char* text;
        // The resistance both roads use; NaN: both refuse.
        double r;
        const char* says;
    } cases[] = {
        {"abc", 1, "Variable abc not found. Added automatically."},
        {"nan", 1, "Variable nan not found. Added automatically."},
        {"inf", 1, "Variable inf not found. Added automatically."},
        {"", NAN, "RESI2 (RESISTOR): its data item 1 R = 0 is not above 0"},
        {"2.5", 2.5, ""},
        {"1e400", NAN, "RESI2 (RESISTOR): its data item 1 R = \"1e400\" is not a number"},
        {"1,5", NAN, "RESI2 (RESISTOR): its data item 1 R = \"1,5\" is not a number"},
        {"0x10", NAN, "RESI2 (RESISTOR): its data item 1 R = \"0x10\" is not a number"},
        {"1.7976931348623157E308", NAN, "RESI2 (RESISTOR): its data item 1 R = 1.797693E+308 lies beyond 1E+100"},
        {"-4", NAN, "RESI2 (RESISTOR): its data item 1 R = -4 lies outside its range 0.."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("R = \"") + c.text + "\"");
        const fs::path sub = dir / ("case" + std::to_string(++n));
        fs::create_directories(sub);
        const fs::path project = sub / "typed.xml";
        testsupport::writeFile(project, WithR(xml, c.text));
        std::string deckLog, solveLog;
        const fs::path deck = sub / "typed.zod";
        const int deckStatus = testsupport::runCommand(
            {Tool("rz-deck"), project.string(), "--library", Library(), "-o", deck.string()}, &deckLog, true);
        const fs::path out = sub / "out";
        const int solveStatus = testsupport::runCommand(
            {Tool("rz-solve"), "--library", Library(), "--out", out.string(), project.string()}, &solveLog, true);
        EXPECT_NE(deckLog.find(c.says), std::string::npos) << deckLog;
        EXPECT_NE(solveLog.find(c.says), std::string::npos) << solveLog;
        if (std::isnan(c.r)) {
            EXPECT_EQ(deckStatus, 1) << deckLog;
            EXPECT_EQ(solveStatus, 1) << solveLog;
            EXPECT_FALSE(fs::exists(deck));
            EXPECT_FALSE(fs::exists(out / "typedI.pl4"));
            // The binary project keeps the text as typed, and its run is
            // refused the same way.
            std::string convertLog, binaryLog;
            const fs::path qcp = sub / "typed.qcp";
            ASSERT_EQ(testsupport::runCommand({Tool("rz-proj"), "convert", project.string(), qcp.string(), "--library",
                                               Library()},
                                              &convertLog, true),
                      0)
                << convertLog;
            EXPECT_EQ(testsupport::runCommand({Tool("rz-solve"), "--out", out.string(), qcp.string()}, &binaryLog, true),
                      1);
            EXPECT_NE(binaryLog.find(c.says), std::string::npos) << binaryLog;
            continue;
        }
        ASSERT_EQ(deckStatus, 0) << deckLog;
        ASSERT_EQ(solveStatus, 0) << solveLog;
        // The deck: a word stands as its Variable of the default's value.
        const std::string cards = testsupport::readFile(deck);
        if (std::string(c.text) == "abc") {
            EXPECT_NE(cards.find("ABC =1."), std::string::npos) << cards;
        }
        // The run: the probed node's voltage at t = 0 with this resistance.
        const StoreDump d = DumpPlotFile((out / "typedI.pl4").string());
        ASSERT_FALSE(d.y.empty()) << d.text;
        const double e = 100 * std::cos(std::numbers::pi / 6);
        const double want = series ? e * 10 / (10 + c.r) : e * c.r / (10 + c.r);
        EXPECT_NEAR(d.y[0][0], want, 1e-4 * 100);
    }
}

} // namespace solver_run_typed_values_test
