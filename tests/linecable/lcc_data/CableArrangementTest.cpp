// The cable arrangement buttons: trefoil and cradle against their closed
// forms (every pair of cables 2d apart, the cradle's lower pair on the pipe
// wall), a cradle that does not fit refused with nothing moved, and when the
// buttons are enabled.
#include "linecable/dialogs/CableArrangement.h"
#include "linecable/model/LCCData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace rz;

namespace {

class ArrangeOwner : public TLCCOwner {
public:
    int32_t phases = 3;
    int32_t PhaseCount() const override { return phases; }
    void SetPhaseCount(int32_t n) override { phases = n; }
    TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(TValue&) override {}
    double DataValue(int) const override { return 0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return {}; }
};

struct XY {
    double x, y;
};

XY Cartesian(const TCablePlace& p, bool inPipe)
{
    if (!inPipe)
        return {p.PosX, p.PosY};
    const double a = p.PosX * std::numbers::pi / 180;
    return {p.PosY * std::cos(a), p.PosY * std::sin(a)};
}

void ExpectTouching(const std::array<TCablePlace, 3>& p, bool inPipe, double d)
{
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const XY a = Cartesian(p[size_t(i)], inPipe), b = Cartesian(p[size_t(j)], inPipe);
            EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 2 * d, 1e-12) << i << ',' << j;
        }
}

} // namespace

TEST(lcc_dialog_cables, TrefoilAndCradleClosedForms)
{
    const double d = 0.05 + 10 / 1000.0;
    std::array<TCablePlace, 3> p;
    QString error;
    ASSERT_TRUE(ArrangeThreeCables(TCableArrangement::Cradle, false, d, 0, 1.2, p, error));
    EXPECT_DOUBLE_EQ(p[0].PosX, -d);
    EXPECT_DOUBLE_EQ(p[1].PosY, 1.2);
    ExpectTouching(p, false, d);

    ASSERT_TRUE(ArrangeThreeCables(TCableArrangement::Trefoil, true, d, 0.5, 0, p, error));
    EXPECT_EQ(p[0].PosX, 210);
    EXPECT_EQ(p[1].PosX, -30);
    EXPECT_EQ(p[2].PosX, 90);
    ExpectTouching(p, true, d);

    const double R = 0.3;
    ASSERT_TRUE(ArrangeThreeCables(TCableArrangement::Cradle, true, d, R, 0, p, error));
    EXPECT_DOUBLE_EQ(p[0].PosY, R - d);
    EXPECT_DOUBLE_EQ(p[1].PosY, R - d);
    EXPECT_DOUBLE_EQ(p[0].PosX + p[1].PosX, -180);
    EXPECT_EQ(p[2].PosX, -90);
    ExpectTouching(p, true, d);
}

TEST(lcc_dialog_cables, CradleThatDoesNotFitMovesNothing)
{
    ArrangeOwner owner;
    TLCCData s(&owner);
    s.LineCablePipe = 3;
    s.Cables.resize(3);
    for (int i = 1; i <= 3; ++i) {
        s.Cable(i)->PosX.SetFloat(i);
        s.Cable(i)->PosY.SetFloat(10 * i);
    }
    EXPECT_TRUE(CableArrangementEnabled(s, 3));
    EXPECT_FALSE(CableArrangementEnabled(s, 2));
    // Cables of 6 cm and 1 cm spacing: two side by side need a radius above
    // 14 cm, the third on top of them a little more.
    for (double R : {0.15, 0.14, 0.1, 0.07, 0.0, -1.0}) {
        SCOPED_TRACE(R);
        s.Pipe.RP1.SetFloat(R);
        QString error;
        EXPECT_FALSE(ArrangeSectionCables(s, TCableArrangement::Cradle, 10, error));
        EXPECT_FALSE(error.isEmpty());
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(s.CablePosX(i), i);
            EXPECT_EQ(s.CablePosY(i), 10 * i);
        }
    }
    s.Pipe.RP1.SetFloat(0.5);
    QString error;
    ASSERT_TRUE(ArrangeSectionCables(s, TCableArrangement::Cradle, 10, error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(s.CablePosY(1), 0.5 - 0.07);
    EXPECT_EQ(s.CablePosX(3), -90);

    // Unequal radii or an overhead line: disabled.
    s.Cable(2)->Rout.SetFloat(0.061);
    EXPECT_FALSE(CableArrangementEnabled(s, 3));
    s.Cable(2)->Rout.SetFloat(0.06);
    s.LineCablePipe = 1;
    EXPECT_FALSE(CableArrangementEnabled(s, 3));
}
