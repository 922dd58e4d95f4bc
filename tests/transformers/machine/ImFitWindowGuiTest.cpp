// The induction-machine fitting window on a component: the figures it
// shows, OK writing items 24-33 (or nothing when one is refused), Refit with
// a cage factor, the torque-speed plot and help.
#include "dialogs/machinefit/gui/TorvaneFitter.h"

#include "dialogs/compdata/CompDataServices.h"
#include "tests/model/CircuitFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace rz;

namespace {

// Stands in for the plot window and records what it is given. ShowModal only counts the call and
// returns at once, so a test can click the plot button and go straight on to the recorded shapes.
// Clear empties the list, so shapes holds just what was added since the last Clear.
class Chart : public ChartWindow {
public:
    void Clear() override { shapes.clear(); }
    void AddShape(const ChartShape& s) override { shapes.push_back(s); }
    void SetAxisTitles(const QString& b, const QString& l) override { titles = {b, l}; }
    void ShowModal() override { ++shown; }
    std::vector<ChartShape> shapes;
    std::pair<QString, QString> titles;
    int shown = 0;
};

// A component with complete catalogue data for a 200 hp, 0.4 kV, 50 Hz machine. Item 7 holds the
// slip in percent, so 2.5 here is 0.025 in the fit. The result items 24-33 are not set, which lets
// the tests tell written from unwritten.
struct Machine {
    test::TestCircuit circuit;
    TRorazodComp* comp = circuit.addComp();
    Machine()
    {
        // Item 33 is the highest one the window writes, so the count has to reach it before any
        // value is set.
        comp->SetDataCount(33);
        const std::pair<int, double> items[] = {{1, 50},  {2, 0.4}, {3, 200}, {4, 1470}, {5, 0.86}, {6, 0.92},
                                                {7, 2.5}, {8, 6.5}, {9, 1.8}, {12, 2.6}, {13, 0.5}, {21, 1}};
        for (auto [n, v] : items)
            comp->SetDataValue(n, v);
    }
};

// A cell without an item reads as an empty string, so the tests treat an absent cell and a blank
// one alike.
QString text(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }

TEST(im_fit_window, OkWritesTheCircuitIntoItems24To33)
{
    Machine m;
    TTorvaneIMForm form(m.circuit.ui);
    // The callback must be in place before OptInductionMachine, which runs it while the window is
    // up. The click on OK closes the window and makes that call return true; Cancel makes it
    // return false.
    form.OnShown = [](TTorvaneIMForm& f) {
        EXPECT_EQ(text(f.sgFittingParams, 0, 1), "0.86");
        EXPECT_EQ(text(f.sgFittingParams, 2, 1), "2.5");
        EXPECT_EQ(text(f.sgFittingParams, 5, 1), "1.0");
        EXPECT_EQ(text(f.sgFittingParams, 0, 3), "1");
        EXPECT_EQ(text(f.sgFittingParams, 6, 3), "0");
        // Item 21 is 1: a single cage whatever item 13 holds.
        EXPECT_EQ(f.leCageFactor->text(), "0");
        EXPECT_FALSE(text(f.sgFittingParams, 0, 2).isEmpty());
        EXPECT_FALSE(f.leRatedTorque->text().isEmpty());
        f.OKBtn->click();
    };
    ASSERT_TRUE(form.OptInductionMachine(*m.comp));
    const auto& f = form.Fit();
    EXPECT_GT(f.xs, 0);
    // On the rated input: the catalogue's power factor and efficiency.
    const double mva = 200 * 0.7457 / (0.86 * 0.92 * 1000), z = 0.4 * 0.4 / mva, w = 2 * M_PI * 50;
    // With the figures above, mva is about 0.1885 and z about 0.849 ohm. Reactances are also
    // divided by w to give henries. Items 25 and 28 both come from xs, because the fit gives
    // stator and rotor the same leakage, and 31 and 32 are 0 for want of a second cage.
    const std::pair<int, double> want[] = {{24, f.rs * z}, {25, f.xs * z / w}, {26, f.xm * z / w}, {28, f.xs * z / w},
                                           {29, f.r1 * z}, {31, 0},            {32, 0}};
    for (auto [n, v] : want)
        EXPECT_NEAR(m.comp->GetDataValue(n), v, 1e-9 * std::max(1.0, std::abs(v))) << n;
    // The fit keeps slip as a fraction and the item holds percent, hence the factor 100.
    EXPECT_NEAR(m.comp->GetDataValue(33), 100 * f.s, 0.01);
    // A single cage misses these catalogue figures, and the window says so.
    ASSERT_EQ(m.circuit.ui.messages().size(), 1);
    EXPECT_EQ(m.circuit.ui.messages()[0], QString::fromStdString(f.MissText()));
    EXPECT_TRUE(m.circuit.ui.messages()[0].contains(QStringLiteral("double cage")));
}

TEST(im_fit_window, ARefusedValueWritesNothingAndKeepsTheWindowOpen)
{
    Machine m;
    // Item 26 (Lm, about 1 mH here) must lie within 1..2.
    m.comp->GetData(26)->Min = 1;
    // The limits are in henries. One per unit of xm is z / w, about 0.849 / 314 = 0.0027 H, so the
    // fitted value falls far below 1 and is refused.
    m.comp->GetData(26)->Max = 2;
    TTorvaneIMForm form(m.circuit.ui);
    form.OnShown = [&](TTorvaneIMForm& f) {
        f.OKBtn->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(m.circuit.ui.messages().size(), 2); // the fit's misses, then the refusal
        f.CancelBtn->click();
    };
    EXPECT_FALSE(form.OptInductionMachine(*m.comp));
    // Items 24 and 25 come before the refused item 26. Finding them still at 0 shows that no part
    // of the circuit is written when one value is out of range.
    for (int n : {24, 25, 26, 28, 29, 33})
        EXPECT_EQ(m.comp->GetDataValue(n), 0.0) << n;
    // The refusal names the item it concerns.
    ASSERT_EQ(m.circuit.ui.messages().size(), 2);
    EXPECT_TRUE(m.circuit.ui.messages()[1].startsWith(QStringLiteral("(item 26): Value out of range 1..2")))
        << m.circuit.ui.messages()[1].toStdString();
}

// Impossible figures in the machine's data: the window says which one and
// fits nothing, and OK writes nothing over the machine's earlier circuit.
TEST(im_fit_window, ImpossibleFiguresFitNothingAndOkWritesNothing)
{
    // One catalogue item replaced by an impossible value, in the item's own unit (100 for a slip
    // of 1), and the beginning of the message expected for it.
    struct Row {
        const char* what;
        int item;
        double value;
        const char* message;
    };
    const Row rows[] = {
        {"power factor 0", 5, 0, "Power factor 0: it must lie between 0 and 1"},
        {"efficiency 0", 6, 0, "Efficiency 0: it must lie between 0 and 1"},
        {"efficiency above 1 - s", 6, 0.99, "Efficiency 0.99 is not below 1 - slip = 0.975"},
        {"slip 100 %", 7, 100, "Slip [%] 100: the rated slip must lie between 0 and 100 %"},
        {"slip 0", 7, 0, "Slip [%] 0: the rated slip must lie between 0 and 100 %"},
        {"power factor 1", 5, 1, "Power factor 1: it must lie between 0 and 1"},
        {"starting current below rated", 8, 0.5, "Current start 0.5 is not above Current rated 1"},
        {"starting current 0", 8, 0, "Current start 0 is not above Current rated 1"},
        {"0 kV", 2, 0, "Voltage kv 0 kV: the rated voltage must lie above 0."},
        {"0 hp", 3, 0, "Power hp 0 hp: the rated power must lie above 0."},
        {"0 Hz", 1, 0, "Frequency f 0 Hz: the rated frequency must lie above 0."},
        {"0 rpm", 4, 0, "Speed rpm 0: the rated speed must lie above 0."},
    };
    // A circuit already stored in the machine. Its nonzero values would show any overwriting.
    const std::pair<int, double> earlier[] = {{24, 0.012}, {25, 0.00025}, {26, 0.01}, {28, 0.0003},
                                              {29, 0.011}, {31, 0},       {32, 0},    {33, 1.3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Machine m;
        for (auto [n, v] : earlier)
            m.comp->SetDataValue(n, v);
        // This has to follow the constructor of Machine, which fills in the valid figure for the
        // same item.
        m.comp->SetDataValue(r.item, r.value);
        TTorvaneIMForm form(m.circuit.ui);
        form.OnShown = [&](TTorvaneIMForm& f) {
            EXPECT_FALSE(f.HasFit());
            // Nothing fitted is shown.
            EXPECT_TRUE(text(f.sgFittingParams, 0, 2).isEmpty());
            EXPECT_TRUE(text(f.sgFittingOutput, 0, 1).isEmpty());
            f.OKBtn->click();
            EXPECT_TRUE(f.isVisible());
            f.CancelBtn->click();
        };
        EXPECT_FALSE(form.OptInductionMachine(*m.comp));
        const QStringList said = m.circuit.ui.messages();
        // One message comes from the fit tried on opening, the other from the click on OK.
        ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QString::fromUtf8(r.message))) << said[0].toStdString();
        EXPECT_TRUE(said[0].endsWith(QStringLiteral("\nNothing is fitted; the machine's circuit stays as it is.")));
        EXPECT_TRUE(said[1].startsWith(QStringLiteral("There is no converged fit of the figures shown")));
        for (auto [n, v] : earlier)
            EXPECT_EQ(m.comp->GetDataValue(n), v) << n;
    }
}

// A refit with an impossible figure takes back the window's fit: OK then
// writes nothing, and a good refit can be written again.
TEST(im_fit_window, ARefusedRefitLeavesNothingToWrite)
{
    Machine m;
    TTorvaneIMForm form(m.circuit.ui);
    form.OnShown = [&](TTorvaneIMForm& f) {
        ASSERT_TRUE(f.HasFit());
        const QString adjusted = text(f.sgFittingParams, 0, 2);
        f.sgFittingParams->item(0, 1)->setText(QStringLiteral("1.2"));
        EXPECT_FALSE(f.FitBtnClick());
        EXPECT_FALSE(f.HasFit());
        // The adjusted column still shows the last good fit, so filled cells do not mean there is
        // something to write; HasFit tells that.
        EXPECT_EQ(text(f.sgFittingParams, 0, 2), adjusted);
        f.OKBtn->click();
        EXPECT_TRUE(f.isVisible());
        f.sgFittingParams->item(0, 1)->setText(QStringLiteral("0.86"));
        f.FitBtnClick();
        EXPECT_TRUE(f.HasFit());
        f.OKBtn->click();
    };
    EXPECT_TRUE(form.OptInductionMachine(*m.comp));
    EXPECT_GT(m.comp->GetDataValue(26), 0);
}

TEST(im_fit_window, RefitWithACageFactorPlotAndHelp)
{
    Machine m;
    // Declared before the form, which keeps a plain pointer to it, so the chart outlives the form.
    Chart chart;
    TTorvaneIMForm form(m.circuit.ui);
    form.Chart = &chart;
    int help = 0;
    form.ShowHelp = [&](int context) { help = context; };
    form.OnShown = [&](TTorvaneIMForm& f) {
        // Item 21 makes the window open with cage factor 0; the value typed here turns the refit
        // into a double cage.
        f.leCageFactor->setText(QStringLiteral("0.5"));
        f.FitBtnClick();
        const auto& fit = f.Fit();
        EXPECT_GT(fit.r2, 0);
        EXPECT_NEAR(fit.r1 * fit.r2 / (fit.r1 + fit.r2), fit.rr, 1e-12);
        EXPECT_EQ(text(f.sgFittingOutput, 5, 1).toDouble() > 0, true);
        f.PlotBtn->click();
        ASSERT_EQ(chart.shapes.size(), 1u);
        const ChartShape& s = chart.shapes[0];
        EXPECT_EQ(s.Legend, "T(s)");
        ASSERT_EQ(s.Points.size(), 101u);
        EXPECT_EQ(s.Points[0].X, 0.0);
        // Speed 0 is slip 1, so the curve must begin at the starting torque of the fit.
        EXPECT_NEAR(s.Points[0].Y, fit.Tst, 1e-12);
        EXPECT_EQ(s.Points[50].X, 1.0);
        // Speed 1.0 is slip 0, where the torque vanishes; the tiny allowance accepts a value that
        // is not exactly 0.
        EXPECT_NEAR(s.Points[50].Y, 0, 1e-90);
        EXPECT_EQ(chart.titles, (std::pair<QString, QString>{"Omega [pu]", "Torque [pu]"}));
        EXPECT_EQ(chart.shown, 1);
        f.HlpBtn->click();
        // Figures that give no first estimate leave the grids as they are.
        const QString before = text(f.sgFittingParams, 0, 2);
        // Row 3 is the starting current, and 0.01 lies below the rated current of 1.
        f.sgFittingParams->item(3, 1)->setText(QStringLiteral("0.01"));
        EXPECT_FALSE(f.FitBtnClick());
        EXPECT_EQ(text(f.sgFittingParams, 0, 2), before);
        f.CancelBtn->click();
    };
    // Cancel gives false even though a refit succeeded while the window was open.
    EXPECT_FALSE(form.OptInductionMachine(*m.comp));
    EXPECT_EQ(help, 2020409);
}

} // namespace
