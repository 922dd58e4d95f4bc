#pragma once
// Drawn transformers for the transformer element tests: saturable
// transformers from support files, and BCTRAN and hybrid transformers whose
// test data and records the tests fill in.
#include "tests/solver/lines/SolverLinesFixture.h"

#include "model/Components.h"
#include "transformers/TransformerRecords.h"

#include <string>
#include <vector>

namespace xfmrtest {

using namespace rz;
using namespace rz::solver;
using linestest::LineRun;

class TestBctran : public TRorazodComp, public transformers::TBctranComponent {
public:
    explicit TestBctran(TRorazodCustomList* list) : TRorazodComp(ObjClass::BCTRAN, list) {}
    const transformers::TBctranData& BctranData() const override { return Data; }
    std::string DeckNodeName(int node, int phase) const override {
        return GetNodeName(node, phase, true).left(6).toStdString();
    }
    void SetOutputAR(bool value) override { Data.OutputAR = value; }
    transformers::TBctranData Data;
};

class TestXfmr : public TRorazodComp, public transformers::TXfmrComponent {
public:
    explicit TestXfmr(TRorazodCustomList* list) : TRorazodComp(ObjClass::XFMR, list) {}
    const transformers::tXFMR& XfmrRecord() const override { return Record; }
    transformers::tXFMR Record;
};

// A node of a drawn transformer: its phases and deck name; a multi-phase
// node (or `letters`) carries the phase letters.
struct XNode {
    int phases;
    const char* deck;
    bool letters = false;
};

// A saturable transformer of support `support` ("SATTRAFO1", "SATTRAFO",
// "TRAFO_S") with data items D1..Dn and the characteristic points (x, y).
TRorazodComp* DrawSatTrafo(drawn::DrawnCircuit& c, const std::string& support, const std::vector<double>& data,
                           const std::vector<XNode>& nodes, const std::vector<double>& points);
// A BCTRAN transformer: six nodes (1 H, 2 L, 3 H neutral, 4 L neutral,
// 5 tertiary, 6 its neutral).
TestBctran* DrawBctran(drawn::DrawnCircuit& c, const std::vector<XNode>& nodes);
// A hybrid transformer: ten nodes.
TestXfmr* DrawXfmr(drawn::DrawnCircuit& c, const std::vector<XNode>& nodes);

// The names of an element's terminals in order.
std::vector<std::string> Names(const TSolverComp& e);

} // namespace xfmrtest
