#pragma once
// Drawn transformers and nonlinear branches for the deck tests: hybrid
// transformers whose records the tests fill in, BCTRAN transformers whose
// punch text a fake generation hands over, and seeded random records.
#include "tests/deck/GoldenDeckFixture.h"

#include "transformers/TransformerRecords.h"

#include <QString>

#include <string>
#include <vector>

namespace rz::test {

class XfmrComp : public TRorazodComp, public transformers::TXfmrComponent {
public:
    explicit XfmrComp(TRorazodCustomList* list) : TRorazodComp(ObjClass::XFMR, list) {}
    const transformers::tXFMR& XfmrRecord() const override { return Record; }
    transformers::tXFMR Record;
};

class BctranComp : public TRorazodComp, public transformers::TBctranComponent {
public:
    explicit BctranComp(TRorazodCustomList* list) : TRorazodComp(ObjClass::BCTRAN, list) {}
    const transformers::TBctranData& BctranData() const override { return Data; }
    std::string DeckNodeName(int node, int phase) const override
    {
        return GetNodeName(node, phase, true).toStdString();
    }
    void SetOutputAR(bool value) override { Data.OutputAR = value; }
    transformers::TBctranData Data;
};

// What a hybrid transformer looks like: phases, winding connections (0 Y,
// 1 D, 2 auto, 3 zigzag) with their shifts, core type and inductance type.
struct XfmrShape {
    int phases = 3;
    std::vector<int> coupl{0, 1};
    std::vector<float> shift{0, 30};
    int core = 1;
    int inductance = 0;
    bool foster = false;
    bool withR = true;
    bool withC = true;
    bool withCore = true;
};

// A record of that shape with values from the seed: matrices of distinct
// numbers, three- to five-point curves, losses and resistances.
transformers::tXFMR MakeXfmrRecord(const XfmrShape& s, unsigned seed);

// A hybrid transformer on bus names prefix + "H", "X", "Y", "Q" (windings 1
// to 4, three-phase when the shape is), neutrals prefix + "HN", "XN" ...,
// core prefix + "C" and yoke prefix + "K"; namedNeutral false leaves the
// end of winding 2 unnamed (grounded).
XfmrComp* AddXfmr(CardBench& b, const XfmrShape& s, unsigned seed, const QString& prefix,
                  bool namedNeutral = true);

// A BCTRAN transformer on buses "BH", "BL" (three-phase unless single),
// neutrals "BHN", "BLN", tertiary "BT"/"BTN", with the given punch text.
BctranComp* AddBctran(CardBench& b, const QByteArray& punch, bool single = false);

// Sets the characteristic of c to the points (x1, y1, x2, y2, ...).
void SetPoints(TRorazodComp& c, const std::vector<double>& xy);

// The lines of a deck file.
QStringList DeckLines(const CardBench& b, const std::string& name = "cards.zod");

// The lines between the first line equal to `from` and the next line equal
// to `to` (both left out); empty when `from` is missing.
QStringList Between(const QStringList& lines, const QString& from, const QString& to);

// Runs the writer of kind-group `writer` on c alone into in-memory streams:
// branch (0), source or switch (1), switch or control (2), flux (3).
CardStreams RunTransformerWriter(CardBench& b, TRorazodComp* c, uint32_t trafoNo = 0);
CardStreams RunNonlinearWriter(CardBench& b, TRorazodComp* c);

} // namespace rz::test
