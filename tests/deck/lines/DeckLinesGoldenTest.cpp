// Whole decks of line components, written through the frame with a fixed
// date and compared with goldens: every key in the narrow and in the wide
// layout, and the three-phase line's scenarios with their switch cards.
#include "tests/deck/lines/LinesFixture.h"

#include "model/components/Line3.h"

#include <gtest/gtest.h>

namespace deck_lines_golden_test {

using namespace rz;
using namespace rz::test;

namespace {

// The order of the keys sets the node tags in addEveryKey. Moving or inserting a key renames the
// nodes of those after it, and so changes both goldens.
const char* const kKeys[] = {"LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5", "LINEPI3S", "LINEPI6S",
                             "PI_CAB3S", "LINERL_1", "LINERL_2", "LINERL_3", "LINERL_4", "LINERL_5", "LINERL_6",
                             "LINERL6S", "LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6", "LINERL012", "LINERL3F",
                             "LINEZT_1", "LINEZT_2", "LINEZT_3", "LINEZT6N", "LINEZT_9", "LINEZT_6", "LINEZU_2",
                             "LINEZU_3"};

int kindOf(const std::string& key)
{
    if (key.rfind("LINEPI", 0) == 0 || key == "PI_CAB3S")
        return 32;
    return key.rfind("LINEZ", 0) == 0 ? 33 : 31;
}

// Items 1.25 · i, the distributed lines' options 1 and 0, a length of 2.
std::vector<std::string> goldenItems(const std::string& key)
{
    // Rising multiples give each item a value of its own, so two items swapped by a writer show in
    // the golden.
    std::vector<std::string> items;
    const int n = LineItemCount(key);
    for (int i = 1; i <= n; ++i)
        items.push_back(std::to_string(1.25 * i));
    if (kindOf(key) == 33) {
        // The item number of the length, counted from 1; the two options follow it. For LINEZT_1
        // that is 4, so items 4, 5 and 6 become 2, 1 and 0.
        const int length = key == "LINEZT_1" ? 4 : key == "LINEZT_6" || key == "LINEZU_3" ? 10 : 7;
        items[size_t(length - 1)] = "2";
        items[size_t(length)] = "1";
        items[size_t(length + 1)] = "0";
    } else if (key != "PI_CAB3S") {
        items.back() = "2";
    }
    // This comes last so that the copies are taken from the final values: LINERL012 gets items 5
    // and 6 as 3.75 and 5, the values of items 3 and 4.
    MakeRunnable(key, items);
    return items;
}

void addEveryKey(CardBench& d, bool wide)
{
    char tag = 'A';
    for (const char* key : kKeys) {
        TRorazodComp* c = AddLine(d, kindOf(key), key, LineNodes(key, std::string(1, tag)), goldenItems(key));
        // The 29 keys outrun the capitals: LINEZT_9 gets Z, and LINEZT_6 goes on with a. Distinct
        // tags keep the lines from sharing nodes within the one deck.
        tag = tag == 'Z' ? 'a' : char(tag + 1);
        c->Comment = QString::fromLatin1(key);
        c->Output = 1;
        c->HighRes = wide;
    }
    // LINEPI_N stands outside kKeys because its size depends on the phase count, and LineItemCount
    // has no entry for it. With two phases it needs 3 · 2 · 3 / 2 + 1 = 10 items, just as many as
    // LINEPI_2.
    TRorazodComp* n = AddLine(d, 32, "LINEPI_N", {{"NA", 3}, {"NB", 3}}, goldenItems("LINEPI_2"), 2);
    n->Comment = QStringLiteral("LINEPI_N");
    n->HighRes = wide;
}

} // namespace

TEST(DeckLinesGolden, EveryKeyNarrow)
{
    CardBench d;
    d.doc.Header.Xopt = 50;
    addEveryKey(d, false);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "lines_narrow.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

TEST(DeckLinesGolden, EveryKeyWide)
{
    CardBench d;
    d.doc.Header.Xopt = 0;
    addEveryKey(d, true);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "lines_wide.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

TEST(DeckLinesGolden, ThreePhaseLines)
{
    CardBench d;
    d.doc.Header.SortByCard = false;
    const struct {
        const char* comment;
        // Keyed by item number from 1; items not listed keep the values AddLine3 gives them. A "0"
        // in item 10 or 14 puts in the left or right breaker, in 18 or 24 the left or right CT.
        std::map<int, std::string> items;
        uint8_t leftFlag, rightFlag;
        bool wide;
    } rows[] = {
        {"plain", {}, 0, 0, false},
        {"breakers, CTs, 1-phase to ground at 30 %", {{10, "0"}, {14, "0"}, {18, "0"}, {24, "0"}, {30, "9"}, {31, "30"}}, 0, 0, false},
        {"distributed, labels, 2-phase broken at 50 %", {{8, "2"}, {30, "15"}, {31, "50"}}, 1, 1, false},
        {"wide distributed, left CT, fault at 0 %", {{8, "2"}, {18, "0"}, {30, "1"}, {31, "0"}}, 0, 0, true},
        {"wide lumped, right breaker", {{14, "0"}}, 0, 0, true},
    };
    for (const auto& row : rows) {
        TRorazodComp* l = AddLine3(d, row.items, row.leftFlag, row.rightFlag);
        l->Comment = QString::fromLatin1(row.comment);
        l->HighRes = row.wide;
    }
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "lines_line3.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

} // namespace deck_lines_golden_test
