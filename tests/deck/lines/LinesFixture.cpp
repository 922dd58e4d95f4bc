/*
 * Builds line components on a card bench for the line tests and can render the cards of a single
 * one. A test gets its nodes from LineNodes or NamedNodes and an item vector of LineItemCount
 * entries, passes the items through MakeRunnable, and hands both to AddLine, which picks the model
 * class. AddLine3 does all of this for the three-phase line, from a table of usual values that the
 * caller overrides. Item numbers count from 1 throughout, while the vectors that hold them count
 * from 0.
 */
#include "tests/deck/lines/LinesFixture.h"

#include "deck/lines/LineCards.h"
#include "model/components/Line3.h"
#include "model/components/LinePI.h"
#include "model/components/LineRL.h"
#include "model/components/LineZ.h"

#include <deque>

namespace rz::test {

TRorazodComp* AddLine(CardBench& b, int kind, const char* key, const std::vector<CardNode>& nodes,
                      const std::vector<std::string>& items, int phases)
{
    switch (kind) {
    case 31: return AddWithTexts<TRorazodLineRL>(b, kind, key, nodes, items, phases);
    case 32: return AddWithTexts<TRorazodLinePI>(b, kind, key, nodes, items, phases);
    case 33: return AddWithTexts<TRorazodLineZ>(b, kind, key, nodes, items, phases);
    case 55: return AddWithTexts<TRorazodLine3>(b, kind, key, nodes, items, phases);
    default: return AddWithTexts(b, kind, key, nodes, items, phases);
    }
}

std::vector<CardNode> NamedNodes(const std::vector<std::pair<std::string, int>>& nodes)
{
    // A deque keeps the names in place as it grows.
    static std::deque<std::string> names;
    std::vector<CardNode> out;
    for (const auto& [name, phases] : nodes) {
        // The CardNode gets a bare pointer to this stored string. In a vector, growth would move
        // short strings and leave earlier pointers dangling. The store is static and nothing is
        // removed from it, so the pointers outlast the caller's own strings.
        names.push_back(name);
        out.push_back({names.back().c_str(), phases});
    }
    return out;
}

std::vector<CardNode> LineNodes(const std::string& key, const std::string& tag)
{
    static const std::map<std::string, int> single = {
        {"LINEPI_1", 1}, {"LINEPI_2", 2}, {"LINEPI_4", 4}, {"LINEPI_5", 5}, {"LINERL_1", 1}, {"LINERL_2", 2},
        {"LINERL_4", 4}, {"LINERL_5", 5}, {"LINEZT_1", 1}, {"LINEZT_2", 2}, {"LINEZU_2", 2}};
    static const std::map<std::string, int> circuits = {
        {"LINEPI6S", 2}, {"LINERL_6", 2}, {"LINERL6S", 2}, {"LINERL6N", 2}, {"LINESY_6", 2},
        {"LINEZT6N", 2}, {"LINEZT_6", 2}, {"LINEZT_9", 3}};
    std::vector<std::pair<std::string, int>> nodes;
    if (auto it = single.find(key); it != single.end()) {
        // All sending ends come before the receiving ones: LINEPI_2 with tag A gives AS1, AS2,
        // AR1, AR2.
        for (int end = 0; end < 2; ++end)
            for (int p = 1; p <= it->second; ++p)
                nodes.push_back({tag + (end ? "R" : "S") + std::to_string(p), 1});
    } else {
        // A key in neither table counts as one three-phase circuit. Here the two ends alternate,
        // unlike the single-phase order above: LINEZT_9 with tag A gives AS1, AR1, AS2, AR2, AS3,
        // AR3.
        const int n = circuits.count(key) ? circuits.at(key) : 1;
        for (int c = 1; c <= n; ++c) {
            nodes.push_back({tag + "S" + std::to_string(c), 3});
            nodes.push_back({tag + "R" + std::to_string(c), 3});
        }
    }
    return NamedNodes(nodes);
}

TRorazodComp* AddLine3(CardBench& b, const std::map<int, std::string>& items, uint8_t leftFlag, uint8_t rightFlag,
                       const char* key)
{
    // The 34 items are filled in layers, and the later one wins: zeros, then "1" for absent
    // breakers and CTs, then the usual values, then the caller's.
    std::vector<std::string> data(34, "0");
    for (int n : {10, 14, 18, 24})
        data[size_t(n - 1)] = "1";
    const std::map<int, std::string> usual = {
        {1, "0.03"}, {2, "0.9"},  {3, "0.012"}, {4, "0.3"},   {5, "2.7"},  {6, "0.008"}, {7, "100"},
        {19, "400"}, {20, "2"},   {21, "0.5"},  {22, "1"},    {23, "0.01"}, {25, "600"}, {26, "3"},
        {27, "0.8"}, {28, "1.2"}, {29, "0.02"}, {32, "0.5"}};
    for (const auto& [n, v] : usual)
        data[size_t(n - 1)] = v;
    // The caller's item numbers index the vector directly, so they must lie between 1 and 34.
    for (const auto& [n, v] : items)
        data[size_t(n - 1)] = v;
    auto* l = AddWithTexts<TRorazodLine3>(b, 55, key,
                                          {{"L", 3}, {"R", 3}, {"LI", 3}, {"RI", 3}, {"LS", 3}, {"RS", 3}, {"LC", 3},
                                           {"RC", 3}, {"FP", 3}, {"FN", 3}, {"FS", 1}},
                                          data, 3);
    l->LeftFlag = leftFlag;
    l->RightFlag = rightFlag;
    l->Output = 2;
    return l;
}

std::vector<std::string> LineCards(CardBench& b, TRorazodComp& c, bool wide, bool* wideAfter)
{
    // WriteLineCards is not given the component; it works from b.zod, so the bench has to be
    // prepared for c first.
    b.Prepare(&c);
    CardStreams out(wide);
    WriteLineCards(b.zod, out[0]);
    // Read after the writer has run, because the writer may leave the stream in another layout
    // than the one it started with.
    if (wideAfter)
        *wideAfter = out[0].NowHighPr;
    std::vector<std::string> cards;
    for (const QString& line : out.Lines(0))
        cards.push_back(line.toStdString());
    return cards;
}

void MakeRunnable(const std::string& key, std::vector<std::string>& items)
{
    if (key == "LINERL012" && items.size() >= 6) {
        items[4] = items[2];
        items[5] = items[3];
    } else if (key == "LINERL3F" && items.size() >= 18) {
        // Items 1 to 9 and 10 to 18 are two 3 × 3 matrices stored row by row. Each entry above the
        // diagonal takes its mirror image from below: in the first matrix item 2 becomes item 4,
        // in the second item 15 becomes item 17. Item 19 is left alone.
        for (int m = 0; m < 2; ++m)
            for (int i = 1; i <= 3; ++i)
                for (int j = i + 1; j <= 3; ++j)
                    items[size_t(9 * m + 3 * (i - 1) + j - 1)] = items[size_t(9 * m + 3 * (j - 1) + i - 1)];
    }
}

int LineItemCount(const std::string& key)
{
    // LINEPI_1 to LINEPI_5 hold three values per triangle entry and one more item, LINERL_1 to
    // LINERL_5 two per entry and one more: for 3 phases, 3 · 6 + 1 = 19 and 2 · 6 + 1 = 13.
    static const std::map<std::string, int> counts = {
        {"LINEPI_1", 4},  {"LINEPI_2", 10}, {"LINEPI_3", 19}, {"LINEPI_4", 31}, {"LINEPI_5", 46},
        {"LINEPI3S", 7},  {"LINEPI6S", 16}, {"PI_CAB3S", 4},  {"LINERL_1", 3},  {"LINERL_2", 7},
        {"LINERL_3", 13}, {"LINERL_4", 21}, {"LINERL_5", 31}, {"LINERL_6", 28}, {"LINERL6S", 11},
        {"LINERL3S", 5},  {"LINESY_3", 5},  {"LINERL6N", 5},  {"LINESY_6", 5},  {"LINERL012", 7},
        {"LINERL3F", 19}, {"LINEZT_1", 6},  {"LINEZT_2", 9},  {"LINEZT_3", 9},  {"LINEZT6N", 9},
        {"LINEZT_9", 9},  {"LINEZT_6", 12}, {"LINEZU_2", 17}, {"LINEZU_3", 30}};
    // A key missing from the table, such as LINEPI_N or LINE3, makes at() throw std::out_of_range;
    // the tests size those two themselves.
    return counts.at(key);
}

} // namespace rz::test
