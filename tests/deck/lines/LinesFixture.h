#pragma once
// Line components for the line card tests, built through the model API: the
// class of each kind, node tables as the keys want them, and the cards the
// line writer gives for one of them.
#include "tests/deck/GoldenDeckFixture.h"

#include <map>
#include <string>
#include <vector>

namespace rz::test {

// A line of kind 31, 32, 33 or 55 with the given key, nodes and item texts.
TRorazodComp* AddLine(CardBench& b, int kind, const char* key, const std::vector<CardNode>& nodes,
                      const std::vector<std::string>& items, int phases = 1);

// The usual nodes of a key: single-phase nodes per phase (sending ends
// first) or three-phase node pairs per circuit, named from `tag`.
std::vector<CardNode> LineNodes(const std::string& key, const std::string& tag);

// Nodes of the given names and phase counts; the names live on.
std::vector<CardNode> NamedNodes(const std::vector<std::pair<std::string, int>>& nodes);

// A three-phase line of the one-line view: no breakers, no CTs, no fault,
// unless `items` (index: item number) says otherwise. Nodes L, R, LI, RI,
// LS, RS, LC, RC, FP, FN and FS; the output code 2.
TRorazodComp* AddLine3(CardBench& b, const std::map<int, std::string>& items, uint8_t leftFlag = 0,
                       uint8_t rightFlag = 0, const char* key = "LINE3");

// The cards the line writer gives for c, the stream narrow or wide; the
// stream's layout after the writer in `wideAfter`.
std::vector<std::string> LineCards(CardBench& b, TRorazodComp& c, bool wide, bool* wideAfter = nullptr);

// The data item count of each key.
// Items made a line both roads take: a static branch's impedances of the
// two rotations alike (LINERL012: items 5, 6 as 3, 4), a full matrix
// symmetric (LINERL3F: the upper triangles as the lower ones).
void MakeRunnable(const std::string& key, std::vector<std::string>& items);
int LineItemCount(const std::string& key);

} // namespace rz::test
