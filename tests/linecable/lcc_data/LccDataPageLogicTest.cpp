// The Data page's rules without widgets: the conductor numbering that
// decides the grounds shown without Cable Constants, and the unit labels of
// the conductor grid for both unit systems with and without skin effect.
#include "linecable/dialogs/LccDataPageLogic.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

class NoOwner : public TLCCOwner {
public:
    int32_t PhaseCount() const override { return 0; }
    void SetPhaseCount(int32_t) override {}
    TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(TValue&) override {}
    double DataValue(int) const override { return 0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return {}; }
};

} // namespace

TEST(lcc_dialog_datapage_rules, ConductorNumbering)
{
    NoOwner owner;
    TLCCData s(&owner);
    // Cables with 3, 1, 2 and 3 conductors: cores 1-4, sheaths of cables
    // 1, 3, 4 as 5, 6, 7, armours of cables 1 and 4 as 8 and 9.
    for (int8_t nc : {3, 1, 2, 3}) {
        s.Cables.emplace_back();
        s.Cables.back().NumCond = nc;
    }
    const int expect[4][3] = {{1, 5, 8}, {2, 5, 8}, {3, 6, 8}, {4, 7, 9}};
    for (int cab = 1; cab <= 4; ++cab)
        for (int cond = 1; cond <= 3; ++cond)
            EXPECT_EQ(CableConductorNumber(s, cab, cond), expect[cab - 1][cond - 1]) << cab << "/" << cond;
}

TEST(lcc_dialog_datapage_rules, UnitLabels)
{
    struct Case {
        bool metric, skin;
        const char* cols[9]; // columns 2 to 10
    };
    const Case cases[] = {
        {true, true, {"[cm]", "[cm]", "[ohm/km DC]", "[m]", "[m]", "[m]", "[cm]", "[deg]", ""}},
        {true, false, {"[ohm/km AC]", "[cm]", "[ohm/km AC]", "[m]", "[m]", "[m]", "[cm]", "[deg]", ""}},
        {false, true, {"[inch]", "[inch]", "[ohm/mile DC]", "[feet]", "[feet]", "[feet]", "[inch]", "[deg]", ""}},
        {false, false, {"[ohm/mile AC]", "[inch]", "[ohm/mile AC]", "[feet]", "[feet]", "[feet]", "[inch]", "[deg]", ""}},
    };
    for (const Case& k : cases)
        for (int col = 2; col <= 10; ++col)
            EXPECT_EQ(LineUnitText(col, k.metric, k.skin), QString::fromLatin1(k.cols[col - 2]))
                << k.metric << k.skin << " column " << col;
    EXPECT_EQ(LineColumnTitle(2, true), "Rin");
    EXPECT_EQ(LineColumnTitle(2, false), "React");
    // A row of an auto bundle carries the whole bundle's resistance.
    EXPECT_EQ(LineColumnTitle(4, true, false), "Resis");
    EXPECT_EQ(LineColumnTitle(4, true, true), "Resis (bundle)");
    EXPECT_EQ(LineUnitText(1, true, true), "");
}
