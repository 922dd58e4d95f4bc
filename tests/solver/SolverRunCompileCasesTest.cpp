// rz-deck and rz-solve compile a circuit by one path: on circuits whose
// compile decides what runs, the node names rz-deck lists are those the
// solver's listing describes, or both refuse; and the solver's recorded
// current is the one of the circuit the deck describes, computed here by
// hand (series resistors, a balanced three-phase load, a transformer of
// ratio one without magnetising branch).
#include "SolverRunFixture.h"

#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace solver_run_compile_cases_test {

namespace fs = std::filesystem;
using solvertest::DumpPlotFile;
using solvertest::StoreDump;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

// The names rz-deck --nodes lists: after the support name and the node
// number, one name a phase, a blank one for ground.
std::set<std::string> DeckNames(const std::string& out) {
    std::set<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string support, node, name;
        if (!(words >> support >> node))
            continue;
        while (words >> name)
            names.insert(name);
    }
    return names;
}

// The terminal names of the listing's element descriptions, ground left out.
std::set<std::string> ListedNames(const std::string& listing) {
    std::set<std::string> names;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("  NODES:", 0) != 0)
            continue;
        for (std::size_t at = 8; at < line.size(); at += 6) {
            std::string n = line.substr(at, 6);
            n.erase(n.find_last_not_of(' ') + 1);
            if (!n.empty() && n != "TERRA")
                names.insert(n);
        }
    }
    return names;
}

} // namespace

TEST(CompileCases, DeckAndSolverCompileAlikeAndTheSolverRunsTheDecksCircuit) {
    const std::string library = libproject::Archive().string();
    for (const libproject::TCompileCase& c : libproject::CompileCases()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path project = dir / "case.qcp";
        {
            libproject::TLibraryProject p;
            c.draw(p);
            p.Write(project);
        }
        std::string deckOut, solveOut;
        const int deck = testsupport::runCommand(
            {Tool("rz-deck"), project.string(), "-o", (dir / "case.zod").string(), "--nodes", "--library", library},
            &deckOut, true);
        const int solve = testsupport::runCommand(
            {Tool("rz-solve"), "--library", library, "--out", (dir / "out").string(), project.string()}, &solveOut,
            true);
        EXPECT_EQ(solveOut.find("taken as ground"), std::string::npos) << solveOut;
        if (c.refused) {
            EXPECT_EQ(deck, 1) << deckOut;
            EXPECT_EQ(solve, 1) << solveOut;
            EXPECT_NE(deckOut.find(c.says), std::string::npos) << deckOut;
            EXPECT_NE(solveOut.find(c.says), std::string::npos) << solveOut;
            EXPECT_FALSE(fs::exists(dir / "out/caseI.pl4"));
            continue;
        }
        ASSERT_EQ(deck, 0) << deckOut;
        ASSERT_EQ(solve, 0) << solveOut;
        const std::set<std::string> deckNames = DeckNames(deckOut);
        const std::set<std::string> listed = ListedNames(testsupport::readFile(dir / "out/caseI.lis"));
        for (const std::string& n : c.names) {
            EXPECT_TRUE(deckNames.count(n)) << n << "\n" << deckOut;
            EXPECT_TRUE(listed.count(n)) << n;
        }
        for (const std::string& n : listed)
            EXPECT_TRUE(deckNames.count(n)) << n << " is a node the deck does not have\n" << deckOut;
        const StoreDump d = DumpPlotFile((dir / "out/caseI.pl4").string());
        ASSERT_EQ(d.t.size(), 21u) << d.text;
        double peak = 0;
        for (std::size_t r = 0; r < d.t.size(); ++r) {
            ASSERT_FALSE(d.y[r].empty());
            const double want = c.current(d.t[r]);
            peak = std::max(peak, std::fabs(want));
            EXPECT_NEAR(d.y[r][0], want, 1e-4 * std::fabs(c.current(0))) << "t = " << d.t[r];
            // The resistor to an end nobody named carries nothing.
            if (d.y[r].size() > 1 && c.names.size() == 3 && c.names[0] == "SA") {
                EXPECT_NEAR(d.y[r][1], 0.0, 1e-9) << "t = " << d.t[r];
            }
        }
        EXPECT_GT(peak, 1.0);
    }
}

} // namespace solver_run_compile_cases_test
