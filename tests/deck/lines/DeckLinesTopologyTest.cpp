// How the three-phase line's cards and its switch cards join the nodes,
// over breakers, labels and CTs at the ends and faults along the line
// (line3_topology.py: a graph of the cards, switches closed).
#include "tests/deck/lines/LinesFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace deck_lines_topology_test {

using namespace rz;
using namespace rz::test;

namespace {

// One end: breaker, label flag, CT.
struct End {
    bool breaker, flag, ct;
};

// These are the six combinations in which a breaker and a label flag do not meet at the same end;
// each of them occurs with and without a CT.
const End kEnds[] = {{false, false, false}, {true, false, false}, {false, true, false},
                     {false, false, true},  {true, false, true},  {false, true, true}};

} // namespace

TEST(DeckLinesTopology, EveryPhaseRunsFromItsLeftToItsRightTerminal)
{
    // Types and positions stay texts because they go into items 30 and 31 as they are. The first
    // pair is the line without a fault.
    const struct {
        const char* type;
        const char* position;
    } faults[] = {{"0", "0"}, {"9", "30"}, {"9", "50"}, {"12", "30"}, {"12", "50"}, {"15", "30"}, {"15", "50"}};
    std::vector<std::unique_ptr<CardBench>> benches;
    std::vector<std::filesystem::path> decks;
    QJsonArray cases;
    const size_t n = std::size(kEnds);
    for (size_t e = 0; e < n; ++e)
        for (const auto& f : faults) {
            const End& left = kEnds[e];
            // The right end is the next entry, and the last left end wraps round to the first.
            // Each kind of end thus stands once on either side for every fault, in 6 · 7 = 42
            // decks instead of 252.
            const End& right = kEnds[(e + 1) % n];
            auto b = std::make_unique<CardBench>();
            // For breakers and CTs "0" means present and "1" absent, hence the reversed choices.
            // Item 8 alternates with the end, so odd rows run the distributed line and even ones
            // the setting "0".
            AddLine3(*b,
                     {{10, left.breaker ? "0" : "1"},
                      {14, right.breaker ? "0" : "1"},
                      {18, left.ct ? "0" : "1"},
                      {24, right.ct ? "0" : "1"},
                      {30, f.type},
                      {31, f.position},
                      {8, e % 2 ? "2" : "0"}},
                     left.flag, right.flag);
            ASSERT_TRUE(b->WriteDeck()) << LastError(*b);
            decks.push_back(b->DeckPath());
            cases.append(QJsonObject{{"deck", QString::fromStdString(b->DeckPath().string())},
                                     {"type", std::stoi(f.type)},
                                     {"position", std::stod(f.position)}});
            benches.push_back(std::move(b));
        }
    EXPECT_EQ(LintDecks(decks), "");
    // One job file lists all the decks, so the script runs once, after the last deck is written.
    const auto job = benches.front()->dir / "topology.json";
    testsupport::writeFile(job, QJsonDocument(cases).toJson().toStdString());
    std::string out;
    EXPECT_EQ(RunPythonTool("line3_topology.py", {job.string()}, &out), 0) << out;
}

TEST(DeckLinesTopology, TheCheckSeesABrokenPhaseThatBypassesItsFaultNode)
{
    // Phase a's first section moved from the fault node to the fault point.
    CardBench b;
    AddLine3(b, {{30, "12"}, {31, "50"}});
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    std::string text = testsupport::readFile(b.DeckPath());
    // With neither breaker nor CT at the left end, phase a's first section starts at LA itself.
    // The assertion below stops the test if no such card is found, since the check would then see
    // an unchanged deck.
    const auto at = text.find("1 LA    FNA   ");
    ASSERT_NE(at, std::string::npos) << text;
    // Old and new text are both 14 characters long, so only the node name changes and the columns
    // behind it stay in place.
    text.replace(at, 14, "1 LA    FPA   ");
    testsupport::writeFile(b.DeckPath(), text);
    const QJsonArray job{QJsonObject{{"deck", QString::fromStdString(b.DeckPath().string())}, {"type", 12}, {"position", 50}}};
    const auto path = b.dir / "topology.json";
    testsupport::writeFile(path, QJsonDocument(job).toJson().toStdString());
    std::string out;
    EXPECT_EQ(RunPythonTool("line3_topology.py", {path.string()}, &out), 1) << out;
    // The exit code alone could come from some other failure; the message shows that the check
    // found this very fault.
    EXPECT_NE(out.find("phase A does not pass only through its fault node"), std::string::npos) << out;
}

} // namespace deck_lines_topology_test
