// The branch, saturable-transformer and diode dialogs' logic: coupling
// codes and phase shifts, winding layouts and node enabling, the diode's
// shown data and curves, and the DHM96 material.
#include "dialogs/compdata/BranchDataLogic.h"
#include "dialogs/compdata/DiodeNDataLogic.h"
#include "dialogs/compdata/SatTrafoDataLogic.h"
#include "model/Components.h"
#include "tests/dialogs/compdata/CompDataFixture.h"
#include "tests/support/TestFiles.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

namespace kind_dialogs_test {

using namespace rz;
using namespace compdatatest;

namespace {

using SL = SatTrafoDataFormLogic;

// Records what a dialog draws so that a test can read it after ViewClick. ShowModal returns at
// once, as a real window would block the test, and Clear drops the shapes of an earlier drawing so
// that the counts belong to the last one.
struct CaptureChart : ChartWindow {
    std::vector<ChartShape> shapes;
    QString bottom, left;
    void Clear() override { shapes.clear(); }
    void AddShape(const ChartShape& s) override { shapes.push_back(s); }
    void SetAxisTitles(const QString& b, const QString& l) override
    {
        bottom = b;
        left = l;
    }
    void ShowModal() override {}
};

// Collects the first column of the data grid, which shows both which items a dialog offers and
// their order.
QStringList names(const CompDataFormLogic& l)
{
    QStringList out;
    for (const GridRow& r : l.DataRows)
        out << r.c0;
    return out;
}

// Returns node numbers counted from 1, as GetNode uses them, although Nodes.GetItem counts from 0.
std::vector<int> enabledNodes(const TRorazodComp& c)
{
    std::vector<int> out;
    for (int i = 1; i <= c.NodeCount(); ++i)
        if (c.Nodes.GetItem(i - 1)->Enabled)
            out.push_back(i);
    return out;
}

} // namespace

// The expected values come from a separate Python script, so the C++ formula is not checked
// against itself. All cases go to one run as pairs of coupling and shift, and the script answers
// with three numbers for each pair in the same order.
TEST(SatTrafo, CouplingCodesMatchTheFormulaBothWays)
{
    const std::vector<std::pair<int, double>> cases = {{1, -30}, {0, 150}, {3, -30}, {0, 0},  {1, 330},
                                                       {2, 0},   {3, 45.5}, {0, -150}, {1, 210}, {3, -59}};
    std::vector<std::string> argv = {testsupport::python(),
                                      (testsupport::sourceDir() / "tests/dialogs/compdata/coupling_codes.py").string()};
    for (const auto& [c, phi] : cases) {
        argv.push_back(std::to_string(c));
        // std::to_string writes six decimals, which is exact for these shifts, 45.5 included. A
        // shift with more decimals would reach the script rounded and no longer match.
        argv.push_back(std::to_string(phi));
    }
    std::string out;
    ASSERT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
    std::istringstream in(out);
    for (const auto& [c, phi] : cases) {
        double code = 0, phiBack = 0;
        int cBack = 0;
        in >> code >> cBack >> phiBack;
        EXPECT_DOUBLE_EQ(CouplingCode(c, phi), code) << c << " " << phi;
        // Starts at -1, which is no coupling, so a DecodeCoupling that failed to set it would be
        // noticed.
        int coupling = -1;
        double shift = 0;
        DecodeCoupling(code, coupling, shift);
        EXPECT_EQ(coupling, cBack);
        EXPECT_DOUBLE_EQ(shift, phiBack);
    }
    // Three codes written out as a check that needs no script: the coupling gives the thousands,
    // the size of the shift is added, and the sign of the shift goes on the whole. For cpD and -30
    // that is -(2000 + 30) = -2030; for cpY and 150 it is 1000 + 150 = 1150.
    EXPECT_EQ(CouplingCode(cpD, -30), -2030);
    EXPECT_EQ(CouplingCode(cpY, 150), 1150);
    EXPECT_EQ(CouplingCode(cpZ, -30), -4030);
}

TEST(SatTrafo, FillPhaseShiftsTable)
{
    const QStringList odd = {"30", "90", "150", "210", "270", "330"};
    const QStringList even = {"0", "60", "120", "180", "240", "300"};
    const QStringList wye = {"0", "120", "240"};
    const QStringList zero = {"0"};
    // Rows are the primary coupling and columns the secondary, both in the order Y, D, A, Z. Equal
    // couplings allow shifts that include 0, Y against D gives the odd multiples of 30, and an
    // auto secondary has nothing but 0. A Z secondary has an empty list, since its shift is typed
    // into an edit box.
    const QStringList table[4][4] = {
        {wye, odd, zero, {}},  // Y primary
        {odd, even, zero, {}}, // D primary
        {wye, odd, zero, {}},  // A primary
        {wye, odd, zero, {}},  // Z primary
    };
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("SATTRAFO")), QStringLiteral("SATTRAFO"));
    SatTrafoDataFormLogic l(c.ui);
    c.Edit(*comp, l, [&](CompDataFormLogic&) {
        for (int p = 0; p < 4; ++p)
            for (int o = 0; o < 4; ++o) {
                l.FillPhaseShifts(SL::wS, p, o);
                EXPECT_EQ(l.PhaseList[SL::wS], table[p][o]) << p << o;
                // The first entry becomes the chosen text. For an empty list value(0) returns an
                // empty string instead of failing, so the same check covers the Z column.
                EXPECT_EQ(l.PhaseListText[SL::wS], table[p][o].value(0)) << p << o;
            }
        return false;
    });
}

// Follows the shifts from the boxes into the stored codes and back through a second dialog. The
// callbacks use the captured l, because their parameter has the base type and the winding boxes
// belong to the derived class.
TEST(SatTrafo, DeltaWyeShiftIsStoredAndReloaded)
{
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("SATTRAFO")), QStringLiteral("SATTRAFO"));
    SatTrafoDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_TRUE(l.PanelVisible);
        EXPECT_FALSE(l.DataGridVisible);
        EXPECT_EQ(l.Caption, QStringLiteral("Saturable transformer: SATTRAFO"));
        l.CouplingChange(SL::wP, cpD);
        l.CouplingChange(SL::wS, cpY);
        EXPECT_EQ(l.PhaseList[SL::wS], QStringList({"30", "90", "150", "210", "270", "330"}));
        l.Wind3Click(true);
        l.CouplingChange(SL::wT, cpZ);
        // Every coupling change refills the lists: the shift is chosen last.
        l.PhaseListText[SL::wS] = QStringLiteral("150");
        // With cpZ the shift is free, so the edit box replaces the list. That is why -30 goes into
        // PhaseEdit here, while the secondary's 150 is picked through PhaseListText.
        EXPECT_TRUE(l.PhaseEditVisible[SL::wT]);
        EXPECT_FALSE(l.PhaseListVisible[SL::wT]);
        l.PhaseEdit[SL::wT] = QStringLiteral("-30");
        l.Grid[1][1] = QStringLiteral("110000");
        return l.OkClick();
    }));
    // The coupling codes land in items 8, 12 and 16: delta without shift is 2000, wye with 150 is
    // 1150, and Z with -30 is -4030. Item 17 is the mark for the third winding, which also shows
    // as enabled nodes 6 and 7.
    EXPECT_EQ(comp->GetDataValue(8), 2000);
    EXPECT_EQ(comp->GetDataValue(12), 1150);
    EXPECT_EQ(comp->GetDataValue(16), -4030);
    EXPECT_EQ(comp->GetDataValue(5), 110000);
    EXPECT_EQ(comp->GetDataValue(17), 1);
    EXPECT_EQ(enabledNodes(*comp), std::vector<int>({1, 2, 3, 5, 6, 7}));
    // A new dialog object has no memory of the first, so what it shows was decoded from the stored
    // codes. The fourth grid column belongs to the third winding; with two windings there are
    // three.
    SatTrafoDataFormLogic again(c.ui);
    c.Edit(*comp, again, [&](CompDataFormLogic&) {
        EXPECT_EQ(again.CouplingIndex, (std::array<int, 3>{cpD, cpY, cpZ}));
        EXPECT_EQ(again.PhaseListText[SL::wS], QStringLiteral("150"));
        EXPECT_EQ(again.PhaseEdit[SL::wT], QStringLiteral("-30"));
        EXPECT_TRUE(again.Wind3Checked);
        EXPECT_EQ(again.GridCols, 4);
        return false;
    });
}

// Items 16 and 19 hold tertiary data while the third winding is off. The dialog hides them, and OK
// must write neither, so that the values are still there if the winding is switched on later.
TEST(SatTrafo, AutoPrimaryForcesAutoSecondaryAndTwoWindingsKeepTheTertiary)
{
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("SATTRAFO")), QStringLiteral("SATTRAFO"));
    comp->SetDataValue(16, 2030);
    comp->SetDataValue(19, 77);
    SatTrafoDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_FALSE(l.Wind3Checked);
        EXPECT_EQ(l.GridCols, 3);
        EXPECT_FALSE(l.TertiaryCouplingVisible);
        // An auto primary pulls the secondary to auto, locks its list and leaves 0 as its shift.
        // Going back to Y moves the secondary to Y as well, since auto on one side alone is not a
        // valid pair. The last change returns to auto, so both codes are stored as 3000.
        l.CouplingChange(SL::wP, cpA);
        EXPECT_EQ(l.CouplingIndex[SL::wS], cpA);
        EXPECT_FALSE(l.SecListEnabled);
        EXPECT_EQ(l.PhaseListText[SL::wS], QStringLiteral("0"));
        l.CouplingChange(SL::wP, cpY);
        EXPECT_EQ(l.CouplingIndex[SL::wS], cpY);
        l.CouplingChange(SL::wP, cpA);
        return l.OkClick();
    }));
    EXPECT_EQ(comp->GetDataValue(8), 3000);
    EXPECT_EQ(comp->GetDataValue(12), 3000);
    EXPECT_EQ(comp->GetDataValue(16), 2030);
    EXPECT_EQ(comp->GetDataValue(19), 77);
    const std::vector<int> on = enabledNodes(*comp);
    // The two counts are added, so a sum of 0 means that nodes 6 and 7 are both disabled.
    EXPECT_EQ(std::count(on.begin(), on.end(), 6) + std::count(on.begin(), on.end(), 7), 0);
}

// Item 22 holds the number of windings. Row 0 of the grid is the heading, so four windings give
// five rows, and each winding brings two nodes: eight for four windings, six for three.
TEST(SatTrafo, WindingsOfSatTrafo1ChooseRowsAndNodes)
{
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("SATTRAFO1")), QStringLiteral("SATTRAFO1"));
    comp->SetDataValue(22, 4);
    comp->SetDataValue(12, 33);  // U of winding 3
    SatTrafoDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_EQ(l.GridRows, 5);
        EXPECT_EQ(l.Grid[3][1], QStringLiteral("33"));
        EXPECT_EQ(l.Grid[0][3], QStringLiteral("L [mH]"));
        EXPECT_EQ(l.NodeRows.size(), 8u);
        EXPECT_TRUE(l.WindingsVisible);
        // Going down to three and up again must bring back the row and the nodes of winding 4. The
        // value is typed afterwards, into a row that has just been rebuilt, and has to reach item
        // 13.
        l.NumWindingsChange(3);
        EXPECT_EQ(l.NodeRows.size(), 6u);
        l.NumWindingsChange(4);
        l.Grid[4][2] = QStringLiteral("0.5");
        l.RmsChecked = true;
        return l.OkClick();
    }));
    EXPECT_EQ(enabledNodes(*comp), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(comp->GetDataValue(13), 0.5);
    EXPECT_EQ(comp->GetDataValue(23), 1);
    EXPECT_EQ(comp->GetDataValue(22), 4);
}

// This type has two windings and no coupling boxes, so the grid has a heading and two rows. Items
// 9 and 6 belong to the first value column of rows 2 and 1, and the I0 box is stored in item 1.
TEST(SatTrafo, TwoWindingTrafoAndPhaseShiftChecks)
{
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("TRAFO_S")), QStringLiteral("TRAFO_S"));
    comp->SetDataValue(9, 400);
    SatTrafoDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_EQ(l.GridRows, 3);
        EXPECT_EQ(l.Grid[2][1], QStringLiteral("400"));
        EXPECT_FALSE(l.WindingsVisible);
        EXPECT_FALSE(l.CouplingVisible);
        // Both ends of the range are shut out: 0 and 60 are refused just like -75 and the
        // unreadable "x+". Each refusal adds one message, and the accepted -30 adds none, which
        // makes the four counted below.
        for (const char* bad : {"0", "60", "-75", "x+"})
            {
            l.PhaseEdit[SL::wS] = QString::fromUtf8(bad);
            EXPECT_FALSE(l.PhaseShiftEditExit(SL::wS)) << bad;
        }
        l.PhaseEdit[SL::wS] = QStringLiteral("-30");
        EXPECT_TRUE(l.PhaseShiftEditExit(SL::wS));
        l.Grid[1][1] = QStringLiteral("10");
        l.I0 = QStringLiteral("2");
        return l.OkClick();
    }));
    EXPECT_EQ(c.ui.messages().size(), 4);
    EXPECT_EQ(c.ui.messages().first(), QStringLiteral("Illegal phase shift value, legal range is <-60,0> & <0,60>"));
    EXPECT_EQ(comp->GetDataValue(6), 10);
    EXPECT_EQ(comp->GetDataValue(1), 2);
}

// Each change of kind or of the snubber box rebuilds the data rows at once, so names() can be
// compared after every click. RS and CS follow the snubber box, IS, UMAX and NPTS come with the
// Shockley kind, and the point list drops VF and shows the characteristic instead.
TEST(Diode, BoxesShowTheirStoredValuesAndKindChoosesTheData)
{
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*DiodeTemplate(), QStringLiteral("DIODEN"));
    comp->SetDataValue(1, 1);
    comp->SetDataValue(14, 1);
    comp->SetDataValue(15, 1);
    DiodeNDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_TRUE(l.SnubChecked);
        EXPECT_TRUE(l.EchoChecked);
        EXPECT_FALSE(l.ExpZnOVisible);
        EXPECT_FALSE(l.CharacteristicVisible);
        EXPECT_EQ(names(l), QStringList({"VF", "RON", "X6", "ROFF", "RS", "CS"}));
        l.KindChange(DiodeNDataFormLogic::dkShockley);
        EXPECT_EQ(names(l), QStringList({"VF", "RON", "X6", "ROFF", "IS", "UMAX", "NPTS", "RS", "CS"}));
        EXPECT_TRUE(l.ExpZnOVisible);
        l.SnubClick(false);
        EXPECT_EQ(names(l), QStringList({"VF", "RON", "X6", "ROFF", "IS", "UMAX", "NPTS"}));
        l.KindChange(DiodeNDataFormLogic::dkPointList);
        EXPECT_TRUE(l.CharacteristicVisible);
        EXPECT_EQ(names(l), QStringList({"RON", "X6", "ROFF"}));
        // The kind is put back to ideal and the snubber on again before OK, so that item 1 must
        // change from 1 to 0 while items 14 and 15 both end as 1.
        l.KindChange(DiodeNDataFormLogic::dkIdeal);
        l.SnubClick(true);
        return l.OkClick();
    }));
    EXPECT_EQ(comp->GetDataValue(1), 0);
    EXPECT_EQ(comp->GetDataValue(14), 1);
    EXPECT_EQ(comp->GetDataValue(15), 1);
}

// Each case stores its items, presses View and compares the chart point by point. A divisor of 0
// either has a curve of its own or gives an error naming the item, and no chart is drawn then.
TEST(Diode, CurvesOfTheFormulasAndDivisorsOfZero)
{
    struct Case {
        int kind;
        std::vector<std::pair<int, double>> data;
        std::vector<ChartPoint> expected;
        const char* error;  // part of the error; "" for a chart
    };
    const double vf = 0.7, ih = 0.2, ron = 0.01, roff = 1e5, is = 1e-12, umax = 1;
    // For kind 0 the last point is (1.4, 0.7 / 0.01 + 0.2) = (1.4, 70.2); with RON 0 the curve
    // goes straight up instead, from 0.2 to 1.2 at 0.7 V. Kind 1 divides by both RON and ROFF and
    // accepts neither as 0. Kind 2 starts at -UMAX and then steps by UMAX / NPTS, here 0, 0.5 and
    // 1.
    const std::vector<Case> cases = {
        {0, {{2, vf}, {3, ih}, {4, ron}}, {{-vf, ih}, {vf, ih}, {2 * vf, vf / ron + ih}}, ""},
        {0, {{2, vf}, {3, ih}, {4, 0}}, {{-vf, ih}, {vf, ih}, {vf, ih + 1}}, ""},
        {1,
         {{2, vf}, {4, ron}, {7, roff}},
         {{-vf, -vf / roff}, {vf, vf / roff}, {2 * vf, (1 / roff + 1 / ron) * vf}},
         ""},
        {1, {{2, vf}, {4, ron}, {7, 0}}, {}, "Data item 7 (ROFF) is 0."},
        {1, {{2, vf}, {4, 0}, {7, roff}}, {}, "Data item 4 (RON) is 0."},
        {2, {{2, 0.05}, {8, is}, {9, umax}, {10, 0}}, {}, "Data item 10 (NPTS) is 0."},
        {2,
         {{2, 0.05}, {8, is}, {9, umax}, {10, 2}},
         {{-1, 0}, {0, 0}, {0.5, is * (std::exp(0.5 / 0.05) - 1)}, {1, is * (std::exp(1 / 0.05) - 1)}},
         ""},
        // A zero VF makes the exponent infinite: such points are left out.
        {2, {{2, 0}, {8, is}, {9, umax}, {10, 2}}, {{-1, 0}}, ""},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodComp* comp = c.AddTemplate(*DiodeTemplate(), QStringLiteral("DIODEN"));
        comp->SetDataValue(1, k.kind);
        for (const auto& [n, v] : k.data)
            comp->SetDataValue(n, v);
        CaptureChart chart;
        CompDataServices services;
        services.Chart = &chart;
        DiodeNDataFormLogic l(c.ui, services);
        c.Edit(*comp, l, [&](CompDataFormLogic&) {
            l.ViewClick();
            return false;
        });
        if (*k.error) {
            EXPECT_TRUE(chart.shapes.empty());
            ASSERT_FALSE(c.ui.messages().isEmpty());
            // Compares the end of the message alone, so the text in front of the item may change
            // without breaking the test.
            EXPECT_TRUE(c.ui.messages().last().endsWith(QString::fromUtf8(k.error))) << c.ui.messages().last().toStdString();
            continue;
        }
        // The number of shapes, and below it the number of points, is asserted before anything is
        // indexed, so a wrong count ends the test instead of reading past the end.
        ASSERT_EQ(chart.shapes.size(), 1u) << k.kind;
        EXPECT_EQ(chart.shapes[0].Legend, QStringLiteral("User points"));
        EXPECT_EQ(chart.bottom, QStringLiteral("u [V]"));
        EXPECT_EQ(chart.left, QStringLiteral("i [A]"));
        ASSERT_EQ(chart.shapes[0].Points.size(), k.expected.size()) << k.kind;
        for (size_t i = 0; i < k.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(chart.shapes[0].Points[i].X, k.expected[i].X) << k.kind << " " << i;
            EXPECT_DOUBLE_EQ(chart.shapes[0].Points[i].Y, k.expected[i].Y) << k.kind << " " << i;
        }
    }
}

TEST(Diode, ExponentialFitAgreesWithPolyfitOfLnI)
{
    // (I, U) points; the first has no positive current and stays out of the fit.
    const std::vector<std::pair<double, double>> pts = {
        {0, 0}, {1e-6, 300}, {1e-3, 420}, {0.1, 470}, {10, 520}, {1000, 610}};
    Circuit c;
    TRorazodComp* comp = c.AddTemplate(*DiodeTemplate(), QStringLiteral("DIODEN"));
    // Item 1 set to 3 chooses the point list, and item 13 ticks the box that adds the fitted
    // curve.
    comp->SetDataValue(1, 3);
    comp->SetDataValue(13, 1);
    comp->Nonlin.SetPointCount(int(pts.size()));
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     (testsupport::sourceDir() / "tests/dialogs/compdata/polyfit_ln.py").string()};
    for (size_t i = 0; i < pts.size(); ++i) {
        TValue x, y;
        x.SetFloat(pts[i].first);
        y.SetFloat(pts[i].second);
        // The points lie in pairs, current first and counted from 1: point i uses places 2i + 1
        // and 2i + 2, so (1e-6, 300) is in places 3 and 4.
        comp->Nonlin.SetValue(int(2 * i + 1), x);
        comp->Nonlin.SetValue(int(2 * i + 2), y);
        // Six decimals just hold the smallest current, 1e-6. Anything below half of that would be
        // passed on as 0 and drop out of the script's fit.
        argv.push_back(std::to_string(pts[i].first));
        argv.push_back(std::to_string(pts[i].second));
    }
    std::string out;
    // Asked before the script runs, with the same interpreter, so a machine without numpy skips
    // the test while any other failure of the script still counts as an error.
    if (testsupport::runCommand({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "numpy is not installed";
    ASSERT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
    double a = 0, b = 0;
    std::istringstream(out) >> a >> b;

    CaptureChart chart;
    CompDataServices services;
    services.Chart = &chart;
    DiodeNDataFormLogic l(c.ui, services);
    c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_TRUE(l.ExpZnOChecked);
        EXPECT_TRUE(l.CharacteristicVisible);
        l.ViewClick();
        return false;
    });
    ASSERT_EQ(chart.shapes.size(), 2u);
    EXPECT_EQ(chart.shapes[0].Points.size(), pts.size());
    EXPECT_EQ(chart.shapes[0].Points[1].X, 300);  // plotted as (U, I)
    const ChartShape& fit = chart.shapes[1];
    EXPECT_EQ(fit.Legend, QStringLiteral("Fitted to EXP"));
    EXPECT_EQ(fit.pen, ChartShape::Pen::Dash);
    EXPECT_EQ(fit.Colour, 0xFF0000u);
    ASSERT_EQ(fit.Points.size(), 5u);  // the last five points, as many as the fit used
    for (size_t i = 0; i < fit.Points.size(); ++i) {
        // The fitted curve begins at the second measured point, hence i + 1.
        const double u = pts[i + 1].second;
        EXPECT_DOUBLE_EQ(fit.Points[i].X, u);
        // Compared as logarithms because the currents run from 1e-6 to 1000. The tolerance grows
        // with the size of the logarithm, and the added 1 keeps it from shrinking to nothing near
        // ln I = 0.
        EXPECT_NEAR(std::log(fit.Points[i].Y), a + b * u, 1e-9 * (1 + std::abs(a + b * u)));
    }

    // One point with I > 0 gives no fitted curve.
    comp->Nonlin.SetPointCount(2);
    CaptureChart one;
    services.Chart = &one;
    DiodeNDataFormLogic l2(c.ui, services);
    c.Edit(*comp, l2, [&](CompDataFormLogic&) {
        l2.ViewClick();
        return false;
    });
    EXPECT_EQ(one.shapes.size(), 1u);
}

// Item 7, the material, has a box of its own and is therefore missing from the data rows. The file
// name shows while the material is 0 and disappears when another one is chosen.
TEST(Branch, DHM96MaterialAndOutputsAndFluxNode)
{
    Circuit c;
    auto t = MakeTemplate(0, {{"D1"}, {"D2"}, {"D3"}, {"D4"}, {"D5"}, {"D6"}, {"MAT", 0, 0, 15}, {"D8"}, {"D9"}, {"D10"}, {"D11"}},
                          {{"A"}, {"B"}});
    TRorazodComp* comp = c.AddTemplate(*t, QStringLiteral("DHM96"));
    comp->Id = QStringLiteral("steel.dat");
    // Each of the six boxes is one bit, the lowest first: 100101 ticks boxes 0, 2 and 5. Leaving
    // just box 1 ticked is stored as 2.
    comp->AuxNumber = 0b100101;
    BranchDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [&](CompDataFormLogic&) {
        EXPECT_EQ(names(l), QStringList({"D1", "D2", "D3", "D4", "D5", "D6", "D8", "D9", "D10", "D11"}));
        EXPECT_TRUE(l.DHM96Visible);
        EXPECT_TRUE(l.MaterialFileVisible);
        EXPECT_EQ(l.MaterialFile, QStringLiteral("steel.dat"));
        EXPECT_EQ(l.DHM96Checked, (std::array<bool, 6>{true, false, true, false, false, true}));
        l.MaterialChange(3);
        EXPECT_FALSE(l.MaterialFileVisible);
        l.DHM96Checked = {false, true, false, false, false, false};
        l.OutputIndex = 3;
        return l.OkClick();
    }));
    EXPECT_EQ(comp->GetDataValue(7), 3);
    EXPECT_EQ(comp->AuxNumber, 2);
    EXPECT_EQ(comp->Output, 3);
    EXPECT_EQ(comp->Data.GetItem(6)->Page, 1);

    // Kind 40: the flux output flag and node 4.
    auto t40 = MakeTemplate(40, {{"A"}}, {{"N1"}, {"N2"}, {"N3"}, {"N4"}}, true);
    TRorazodComp* flux = c.AddTemplate(*t40, QStringLiteral("NLINIT"));
    BranchDataFormLogic lf(c.ui);
    ASSERT_TRUE(c.Edit(*flux, lf, [&](CompDataFormLogic&) {
        EXPECT_TRUE(lf.OutputFluxVisible);
        EXPECT_FALSE(lf.OutputFluxChecked);
        lf.OutputFluxChecked = true;
        return lf.OkClick();
    }));
    // One tick has two effects that must go together: node 4 is switched on and the lowest bit of
    // the Flag is set.
    EXPECT_TRUE(flux->GetNode(4)->Enabled);
    EXPECT_NE(flux->Nonlin.Flag & 1, 0);
}

// The first data value of SELECTN is also the phase count of its first node, so OK has to carry
// the 5 over to the node as well as to the item.
TEST(Branch, SelectnGivesItsFirstNodeThePhaseCount)
{
    Circuit c;
    TRorazodComp* sel = c.AddLibrary(QStringLiteral("SELECTN"));
    BranchDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*sel, l, [&](CompDataFormLogic&) {
        l.DataRows[0].c2 = QStringLiteral("5");
        return l.OkClick();
    }));
    EXPECT_EQ(sel->GetNode(1)->NumPhases, 5);
}

TEST(Branch, MaterialFileIsReadWholeOrNotAtAll)
{
    testsupport::TempDir dir;
    // The length is given because the text contains a zero byte, where a plain C string would end
    // after ten bytes. The 13 counts the twelve written characters and the literal's own closing
    // zero, and the same 13 bytes must come back in DataString.
    testsupport::writeFile(dir.path() / "m.dat", std::string("B H\r\n1 2\r\n\0x", 13));
    Circuit c;
    auto t = MakeTemplate(0, {{"D1"}}, {{"A"}});
    TRorazodComp* comp = c.AddTemplate(*t, QStringLiteral("DHM96"));
    BranchDataFormLogic l(c.ui);
    c.Edit(*comp, l, [&](CompDataFormLogic&) {
        // The missing file is tried first, while DataString is still empty, to show that a failed
        // read leaves it so. After a good read the dialog shows the file's name without its
        // directory.
        EXPECT_FALSE(l.MaterialFileChosen(QString::fromStdString((dir.path() / "missing.dat").string())));
        EXPECT_TRUE(l.EditedComp->DataString.isEmpty());
        EXPECT_TRUE(l.MaterialFileChosen(QString::fromStdString((dir.path() / "m.dat").string())));
        EXPECT_EQ(l.EditedComp->DataString, QByteArray("B H\r\n1 2\r\n\0x", 13));
        EXPECT_EQ(l.MaterialFile, QStringLiteral("m.dat"));
        return false;
    });
}

} // namespace kind_dialogs_test
