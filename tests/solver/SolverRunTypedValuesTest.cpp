// What a user types into a data value of an XML project reaches the deck of
// rz-deck and the run of rz-solve as one number, or both tools refuse it,
// naming the component, the item and the text, and write nothing: a word
// becomes a Variable of the item's default on both (named on stderr); a
// text that is no number, a number past what a double holds and one no
// card field carries stop both; an empty value is 0 on both, which is no
// resistor.
#include "SolverRunFixture.h"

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
        {"-4", NAN, "RESI2 (RESISTOR): its data item 1 R = -4 is not above 0: a resistor of 0 Ohm joins its nodes"},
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

namespace {

// The project's Variables, as typed into its text.
std::string WithVariables(std::string xml, const std::string& text) {
    const std::string empty = "UseParser=\"false\"></variables>";
    const auto at = xml.find(empty);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        xml.replace(at, empty.size(), "UseParser=\"false\">" + text + "</variables>");
    return xml;
}

// An item of a component, by its Id and the item's name, as typed.
std::string WithItem(std::string xml, const std::string& id, const std::string& item, const std::string& text) {
    const auto at = xml.find("Id=\"" + id + "\"");
    const auto end = xml.find("</comp>", at);
    const auto data = xml.find("<data Name=\"" + item + "\"", at);
    const auto value = xml.find("Value=\"", data);
    const auto close = xml.find('"', value + 7);
    EXPECT_TRUE(at != std::string::npos && data < end && close < end) << id << " " << item;
    if (at != std::string::npos && data < end && close < end)
        xml.replace(value + 7, close - value - 7, text);
    return xml;
}

struct Doors {
    int deckStatus = 0, solveStatus = 0;
    std::string deckLog, solveLog;
    fs::path deck, plot;
};

Doors RunDoors(const fs::path& sub, const std::string& xml) {
    fs::create_directories(sub);
    const fs::path project = sub / "typed.xml";
    testsupport::writeFile(project, xml);
    Doors d;
    d.deck = sub / "typed.zod";
    d.plot = sub / "out" / "typedI.pl4";
    d.deckStatus = testsupport::runCommand(
        {Tool("rz-deck"), project.string(), "--library", Library(), "-o", d.deck.string()}, &d.deckLog, true);
    d.solveStatus = testsupport::runCommand(
        {Tool("rz-solve"), "--library", Library(), "--out", (sub / "out").string(), project.string()}, &d.solveLog,
        true);
    return d;
}

} // namespace

// A Variable that gives no number (an overflow, a reference to itself, a
// name nothing defines, the negative of one) and an expression over a word
// no Variable defines: both tools refuse the project by one text naming
// the component, the item and the Variable or word, and write nothing; an
// empty item runs as 0 on both, and both say so once.
TEST(TypedValues, VariablesAndWordsThatGiveNoNumberAreRefusedAndAnEmptyItemIsNamed) {
    testsupport::TempDir dir;
    const std::string xml = RlcXml(dir.path());
    const struct {
        const char* variables;
        const char* r;
        const char* says;
    } refused[] = {
        {"RX=1e400", "RX", "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = 1E400 gives no number "
                           "(Floating point overflow)"},
        {"RX=RX", "RX", "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = RX gives no number (it refers "
                        "to itself)"},
        {"RX=2*abc", "RX", "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = 2*ABC gives no number (ABC "
                           "is defined by no Variable above it)"},
        {"RX=-abc", "RX", "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = -ABC gives no number (ABC is "
                          "defined by no Variable above it)"},
        {"", "2*abc", "RESI2 (RESISTOR): its data item 1 R = 2*abc: ABC is no Variable of the project"},
        {"", "-abc", "RESI2 (RESISTOR): its data item 1 R = -abc: ABC is no Variable of the project"},
        {"", "-nan", "RESI2 (RESISTOR): its data item 1 R = -nan: NAN is no Variable of the project"},
        {"", "-inf", "RESI2 (RESISTOR): its data item 1 R = -inf: INF is no Variable of the project"},
    };
    int n = 0;
    for (const auto& k : refused) {
        SCOPED_TRACE(std::string(k.variables) + " / R = " + k.r);
        const Doors d = RunDoors(dir / ("v" + std::to_string(++n)),
                                 WithR(WithVariables(xml, k.variables), k.r));
        EXPECT_EQ(d.deckStatus, 1) << d.deckLog;
        EXPECT_EQ(d.solveStatus, 1) << d.solveLog;
        EXPECT_NE(d.deckLog.find(k.says), std::string::npos) << d.deckLog;
        EXPECT_NE(d.solveLog.find(k.says), std::string::npos) << d.solveLog;
        EXPECT_FALSE(fs::exists(d.deck));
        EXPECT_FALSE(fs::exists(d.plot));
        // No question nobody answers stands in for the reason.
        EXPECT_EQ(d.deckLog.find("Switch to < v7.3 compatibility mode"), std::string::npos) << d.deckLog;
    }

    // The source's phase left empty: 0 degrees on both roads, said once on
    // each.
    const Doors d = RunDoors(dir / "empty", WithItem(xml, "AC1P1", "Pha", ""));
    ASSERT_EQ(d.deckStatus, 0) << d.deckLog;
    ASSERT_EQ(d.solveStatus, 0) << d.solveLog;
    for (const std::string* log : {&d.deckLog, &d.solveLog}) {
        const std::string note = "Pha of AC1P1 is empty: taken as 0";
        EXPECT_NE(log->find(note), std::string::npos) << *log;
        EXPECT_EQ(log->find(note), log->rfind(note)) << *log;
    }
    const std::string cards = testsupport::readFile(d.deck);
    const auto card = cards.find("\n14N1");
    ASSERT_NE(card, std::string::npos) << cards;
    EXPECT_EQ(cards.substr(card + 31, 10), std::string(10, ' ')) << cards.substr(card + 1, 80);
    const StoreDump run = DumpPlotFile(d.plot.string());
    ASSERT_FALSE(run.y.empty()) << run.text;
    // 100 V at the phase 0, between two resistors of 10 ohm.
    EXPECT_NEAR(run.y[0][0], 50, 1e-4 * 100);
}

// A typed value its card field cannot carry: rz-deck says once that it
// wrote no deck, and why.
TEST(TypedValues, AValueItsFieldCannotCarryMakesNoConsoleDeckSaidOnce) {
    testsupport::TempDir dir;
    const Doors d = RunDoors(dir / "field", WithR(RlcXml(dir.path()), "1.23456789E-7"));
    EXPECT_EQ(d.deckStatus, 1) << d.deckLog;
    EXPECT_FALSE(fs::exists(d.deck));
    EXPECT_NE(d.deckLog.find("was not written: these typed data values do not fit their card fields as typed"),
              std::string::npos)
        << d.deckLog;
    EXPECT_NE(d.deckLog.find("item 1 (R) = 1.23456789e-07 is written as 1.2E-7"), std::string::npos) << d.deckLog;
    EXPECT_EQ(d.deckLog.find("The deck was written"), std::string::npos) << d.deckLog;
}

// The surge the program fits, with the parameters of an older fit of other
// times left in the project: both tools run the typed 1.2/50 us, 10 kA.
TEST(TypedValues, ASurgeTheProgramFitsRunsItsTypedTimesOnBothTools) {
    testsupport::TempDir dir;
    const std::string xml = R"(<?xml version="1.0"?>
<project Application="Rorazod" Version="7" VersionXML="1">
  <header Timestep="1e-8" Tmax="8e-5" XOPT="0" COPT="0" EPSILN="0" SysFreq="50" TopLeftX="0" TopLeftY="0">
    <header_output IOUT="500" IPLOT="1" ICAT="1" MEMSAVE="0" AutoError="false" AutoCode="0" IDOUBLE="1" KSSOUT="1" MAXOUT="1"/>
    <header_format SORT_C="true" SORT_O="true" SORT_X="false" FORCE_V="false" AutoPath="false" AutoCode="0" ExactPE="false" PL4Comments="false" TACSHybrid="false"/>
  </header>
  <objects>
    <comp Name="STANDLERF" Id="SURGE1">
      <comp_content PosX="100" PosY="100" HighRes="false" Icon="default">
        <node Name="N" Value="N1" UserNamed="true" Kind="1" PosX="20" PosY="0" NamePosX="4" NamePosY="0"/>
        <data Name="Type" Value="-1"/><data Name="Amp" Value="10000"/><data Name="T_f" Value="1.2E-6"/>
        <data Name="T_h" Value="5E-5"/><data Name="T_fit" Value="0"/><data Name="Tsta" Value="0"/>
        <data Name="Tsto" Value="1000"/><data Name="n" Value="7"/><data Name="tau" Value="3E-6"/>
        <data Name="Divisor" Value="0.5"/><data Name="Fitting" Value="1"/>
      </comp_content>
    </comp>
    <comp Name="RESISTOR" Id="R1">
      <comp_content PosX="140" PosY="100" HighRes="false" Icon="default" Output="1">
        <node Name="From" Value="N1" UserNamed="true" Kind="1" PosX="-20" PosY="0" NamePosX="-4" NamePosY="0"/>
        <node Name="To" Value="" Kind="1" PosX="20" PosY="0" NamePosX="4" NamePosY="0" Ground="1"/>
        <data Name="R" Value="1"/>
      </comp_content>
    </comp>
  </objects>
  <variables NumSim="0" IOPCVP="0" UseParser="false"></variables>
</project>
)";
    const Doors d = RunDoors(dir / "surge", xml);
    ASSERT_EQ(d.deckStatus, 0) << d.deckLog;
    ASSERT_EQ(d.solveStatus, 0) << d.solveLog;
    // The card carries the fit of the typed times, not the older one.
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/surge_card_check.py").string(),
                                       d.deck.string(), "STANDLERF"},
                                      &out),
              0)
        << out;
    for (const char* key : {"\"t_peak\": 1.19", "\"t50\": 4.99", "\"peak\": 999"})
        EXPECT_NE(out.find(key), std::string::npos) << key << " in " << out;
    // The run: 10 kA at 1.2 us, half of it at 50 us.
    const StoreDump run = DumpPlotFile(d.plot.string());
    ASSERT_FALSE(run.y.empty()) << run.text;
    std::size_t top = 0;
    for (std::size_t k = 0; k < run.y.size(); ++k)
        if (std::fabs(run.y[k][0]) > std::fabs(run.y[top][0]))
            top = k;
    EXPECT_NEAR(std::fabs(run.y[top][0]), 10000, 10);
    EXPECT_NEAR(run.t[top], 1.2e-6, 2e-8);
    std::size_t half = top;
    while (half + 1 < run.y.size() && std::fabs(run.y[half][0]) > 5000)
        ++half;
    EXPECT_NEAR(run.t[half], 50e-6, 0.1e-6);
}

} // namespace solver_run_typed_values_test
