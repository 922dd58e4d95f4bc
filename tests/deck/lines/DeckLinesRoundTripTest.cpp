// Seeded random data for every line key in both layouts: each deck is
// linted, read back by the column tables alone and turned into matrices,
// mode values and, for the models given by sequence values, sequence values
// again (line_cards_check.py); a column slip in any writer shows there.
#include "tests/deck/lines/LinesFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace deck_lines_round_trip_test {

using namespace rz;
using namespace rz::test;

namespace {

// Each key is written in both layouts, so the 31 keys give 62 decks.
const char* const kKeys[] = {"LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5", "LINEPI_N", "LINEPI3S",
                             "LINEPI6S", "PI_CAB3S", "LINERL_1", "LINERL_2", "LINERL_3", "LINERL_4", "LINERL_5",
                             "LINERL_6", "LINERL6S", "LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6", "LINERL012",
                             "LINERL3F", "LINEZT_1", "LINEZT_2", "LINEZT_3", "LINEZT6N", "LINEZT_9", "LINEZT_6",
                             "LINEZU_2", "LINEZU_3", "LINE3"};

int kindOf(const std::string& key)
{
    if (key == "LINE3")
        return 55;
    if (key.rfind("LINEPI", 0) == 0 || key == "PI_CAB3S")
        return 32;
    return key.rfind("LINEZ", 0) == 0 ? 33 : 31;
}

} // namespace

TEST(DeckLinesRoundTrip, SeededRandomDataOfEveryKey)
{
    // A fixed seed makes a failure repeatable. All cases draw from the one generator in turn, so a
    // new key or an extra draw changes the data of the cases after it.
    const unsigned seed = 20261214;
    RandomItems random(seed);
    // The benches live until the end of the test because the decks are linted and checked after
    // the loop, and the first one's directory also takes cases.json.
    std::vector<std::unique_ptr<CardBench>> benches;
    std::vector<std::filesystem::path> decks;
    QJsonArray cases;
    for (const char* key : kKeys)
        for (bool wide : {false, true}) {
            const std::string k = key;
            auto b = std::make_unique<CardBench>();
            b->doc.Header.Xopt = std::stod(random.Pick({"0", "50"}));
            TRorazodComp* c = nullptr;
            int phases = 0;
            std::vector<std::string> items;
            // Random values go into items 1 to 7 and a picked code into item 8; AddLine3 fills in
            // the rest. The map counts items from 1, the vector from 0.
            if (k == "LINE3") {
                items = random.Numbers(7);
                std::map<int, std::string> set;
                for (int i = 1; i <= 7; ++i)
                    set[i] = items[size_t(i - 1)];
                set[8] = random.Pick({"0", "1", "2", "3"});
                c = AddLine3(*b, set);
            } else if (k == "LINEPI_N") {
                phases = std::stoi(random.Pick({"1", "2", "4", "7"}));
                // Three values for each entry of a triangle with the diagonal, and one more item:
                // 2 phases give 3 · 3 + 1 = 10 items, 7 phases give 3 · 28 + 1 = 85.
                items = random.Numbers(3 * phases * (phases + 1) / 2 + 1);
                std::vector<std::pair<std::string, int>> nodes;
                // The nodes of one end come first, then those of the other: for 2 phases P1, P2,
                // Q1, Q2, the same order LineNodes uses for its single-phase nodes.
                for (int end = 0; end < 2; ++end)
                    for (int p = 1; p <= phases; ++p)
                        nodes.push_back({(end ? "Q" : "P") + std::to_string(p), 1});
                c = AddLine(*b, 32, key, NamedNodes(nodes), items, phases);
                c->SinglePhaseIcon = true;
            } else {
                items = random.Numbers(LineItemCount(k));
                // Random items would break the equalities that LINERL012 and LINERL3F have to
                // keep, so they are restored after the draw and before the component is built.
                MakeRunnable(k, items);
                if (kindOf(k) == 33) {
                    // The item number of the length, counted from 1. As a vector index it
                    // therefore points at the item after the length: for LINEZT_1, 4 and 5 are
                    // items 5 and 6. These two options take codes from short lists, while the
                    // length keeps its random value.
                    const int length = k == "LINEZT_1" ? 4 : k == "LINEZT_6" || k == "LINEZU_3" ? 10 : 7;
                    items[size_t(length)] = random.Pick({"0", "1", "2"});
                    items[size_t(length + 1)] = random.Pick({"0", "1"});
                }
                c = AddLine(*b, kindOf(k), key, LineNodes(k, "A"), items, k == "LINE3" ? 3 : 1);
            }
            c->HighRes = wide;
            c->Output = 1;
            const std::string name = k + (wide ? "_wide.zod" : ".zod");
            ASSERT_TRUE(b->WriteDeck(name)) << k << ": " << LastError(*b);
            decks.push_back(b->DeckPath(name));
            QJsonArray values;
            // The values are read back from the component rather than taken from `items`, so for
            // LINE3 the list also holds what AddLine3 filled in. Data items count from 1.
            for (int i = 1; i <= c->DataCount(); ++i)
                values.append(c->GetDataValue(i));
            // The checker learns the layout and Xopt from the case, as both vary from deck to
            // deck. The phase count is 0 except for LINEPI_N, whose key does not tell its size.
            cases.append(QJsonObject{{"deck", QString::fromStdString(b->DeckPath(name).string())},
                                     {"key", QString::fromStdString(k)},
                                     {"items", values},
                                     {"wide", wide},
                                     {"phases", phases},
                                     {"xopt", b->doc.Header.Xopt}});
            benches.push_back(std::move(b));
        }
    EXPECT_EQ(LintDecks(decks), "");
    const auto job = benches.front()->dir / "cases.json";
    testsupport::writeFile(job, QJsonDocument(cases).toJson().toStdString());
    std::string out;
    // The seed goes into the message so that a failure can be traced to its data.
    EXPECT_EQ(RunPythonTool("line_cards_check.py", {job.string()}, &out), 0) << out << "(seed " << seed << ")";
}

TEST(DeckLinesRoundTrip, TheCheckerSeesAColumnSlip)
{
    // A deck whose card has its L shifted by one column must fail the check.
    CardBench b;
    TRorazodComp* c = AddLine(b, 31, "LINERL_1", LineNodes("LINERL_1", "A"), {"1.5", "2.5", "0"});
    ASSERT_TRUE(b.WriteDeck());
    std::string text = testsupport::readFile(b.DeckPath());
    // The tag A gives the nodes AS1 and AR1, and the values 1.5 and 2.5 are short enough to spell
    // out the whole card here.
    const std::string card = "51AS1   AR1                  1.5         2.5";
    const auto at = text.find(card);
    // If the writer's layout changes, the test stops here instead of handing the checker a deck
    // without the slip.
    ASSERT_NE(at, std::string::npos) << text;
    // One blank fewer before 2.5 and one more after it: the value moves one column to the left
    // while the card keeps its length, so nothing else in the deck shifts.
    text.replace(at, card.size(), "51AS1   AR1                  1.5        2.5 ");
    testsupport::writeFile(b.DeckPath(), text);
    const QJsonArray job{QJsonObject{{"deck", QString::fromStdString(b.DeckPath().string())},
                                      {"key", "LINERL_1"},
                                      {"items", QJsonArray{1.5, 2.5, 0.0}}}};
    const auto path = b.dir / "cases.json";
    testsupport::writeFile(path, QJsonDocument(job).toJson().toStdString());
    std::string out;
    EXPECT_EQ(RunPythonTool("line_cards_check.py", {path.string()}, &out), 1) << out;
    (void)c;
}

} // namespace deck_lines_round_trip_test
