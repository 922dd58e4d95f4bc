// The hybrid transformer dialog's logic without a screen: defaults of a new
// component, records through the controls and back, the handlers' rules,
// the checks of the ratings grid and of the open-circuit table, the core
// settings, OK, Cancel, import and export, and a transformer typed from a
// test report whose model passes numpy's short-circuit check.
#include "transformers/hybrid/XfmrDialog.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

#include "services/ScriptedUiServices.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace xfmr_dialog_test {

using namespace rz;
using namespace rz::transformers;
using namespace testsupport;

namespace {

// Reads the literal as Latin-1, which suits the ASCII control names used here. Expected texts that
// may hold other characters go through fromUtf8 instead, as in ImpossibleDataAreRefusedByField.
QString Q(const char* s) { return QString::fromLatin1(s); }

// A dialog on one component of a circuit without a window.
struct Dialog {
    // Must stay the first member: comp takes the address of circuit.list and d takes circuit.ui,
    // and members are constructed in the order they are declared.
    test::TestCircuit circuit;
    TRorazodXFMR comp{&circuit.list};
    TXfmrDialogLogic d{circuit.ui};

    // The system frequency is what a new component's record gets as its Freq, so
    // NewComponentShowsTheDefaults expects 60. Records such as TwoWinding bring their own 50.
    Dialog() { d.SysFreq = 60; }
    // The short accessors return references to the dialog's own control state. Assigning through
    // them changes the plain value and runs no handler, so a test that wants a click or change
    // rule has to call the handler itself afterwards.
    TXfmrGrid& g(const char* name) { return d.G(Q(name)); }
    QString& t(const char* name) { return d.T(Q(name)); }
    bool& c(const char* name) { return d.C(Q(name)); }
    int& i(const char* name) { return d.I(Q(name)); }
    bool& v(const char* name) { return d.V(Q(name)); }
    // The dialog's working copy, not comp.Record. It exists only between opening and closing: Op()
    // is null once a cancelled OpenXFMR has returned, so this must not be called then.
    tXFMR& rec() { return d.Op()->Record; }
    // Everything reported since the fixture was made or since the last circuit.ui.clear(), so a
    // test that counts messages per step clears first.
    QStringList messages() const { return circuit.ui.messages(); }
};

// A plain two-winding three-phase record from a test report.
tXFMR TwoWinding()
{
    // Fields not set below keep the values of ZeroXfmr. Tests rely on that when they add a third
    // winding and leave its short-circuit tests unfilled.
    tXFMR r = ZeroXfmr();
    r.NumPhases = 3;
    r.NumWindings = 2;
    r.TypeOfCore = 1;
    r.Freq = 50;
    r.Ur[0] = 110;
    r.Ur[1] = 20;
    r.Sr[0] = 40;
    r.Sr[1] = 40;
    r.Coupl[0] = 0;
    r.Coupl[1] = 1;
    r.PhaseShift[1] = 30;
    r.WindingNo[0] = 1;
    r.WindingNo[1] = 2;
    r.LBasedOn = tBasedOn::tbTestReport;
    // Impedance in percent, power in MVA and losses in kW, the order of columns 1 to 3 of
    // sgShortPos. Entry 0 is the pair P-S, and with three windings entry 1 is P-T and entry 2 is
    // S-T.
    r.TestReport.ShortPos[0] = {10, 40, 80};
    r.TestReport.AverageCurrents = true;
    // The number of open-circuit points in use. Entries of OpenPos past it are not shown or read,
    // so a test that adds points has to raise it too.
    r.TestReport.nop = 1;
    r.TestReport.OpenPos[0].Voltage = 100;
    r.TestReport.OpenPos[0].Curr[0] = 0.5;
    r.TestReport.OpenPos[0].Losses = 20;
    r.PResPortion = 0.5f;
    return r;
}

// A record with a random value in every field the dialog shows, its codes
// within their lists and its open-circuit points rising.
tXFMR RandomRecord(std::mt19937& gen)
{
    // real draws from lo up to but not including hi, while pick includes both ends, so pick(0, 1)
    // is a coin toss and pick(2, 4) can give 4.
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    tXFMR r = ZeroXfmr();
    r.NumPhases = pick(0, 1) ? 3 : 1;
    const int n = pick(2, 4);
    r.NumWindings = uint8_t(n);
    r.TypeOfCore = uint8_t(pick(0, 4));
    // The leakage source is drawn from codes 1 to 3, while the other three sources may also be 0.
    r.LBasedOn = tBasedOn(uint8_t(pick(1, 3)));
    r.RBasedOn = tBasedOn(uint8_t(pick(0, 3)));
    r.CBasedOn = tBasedOn(uint8_t(pick(0, 3)));
    r.CoreBasedOn = tBasedOn(uint8_t(pick(0, 3)));
    r.Freq = real(40, 70);
    std::array<uint8_t, 4> pos{1, 2, 3, 4};
    // Shuffles only the first n places, so WindingNo stays a permutation of 1 to n. With n = 3 the
    // result may be 3, 1, 2, and the 4 stays last and unused.
    std::shuffle(pos.begin(), pos.begin() + n, gen);
    for (int w = 0; w < n; ++w) {
        r.Ur[size_t(w)] = real(1, 500);
        r.Sr[size_t(w)] = real(1, 300);
        r.Coupl[size_t(w)] = uint8_t(pick(0, 3));
        // Coupling 3 is the zigzag, whose shift must lie strictly between -60 and 0 or between 0
        // and 60. The added 5 keeps it off the forbidden 0: a draw of -5 gives -45, 0 gives 5 and
        // 5 gives 55. The other couplings get multiples of 10 from -50 to 50.
        r.PhaseShift[size_t(w)] = float(pick(-5, 5) * 10 + (r.Coupl[size_t(w)] == 3 ? 5 : 0));
        r.WindingNo[size_t(w)] = pos[size_t(w)];
    }
    r.ExtNeutral = pick(0, 1);
    r.HideCoreNodes = pick(0, 1);
    r.RFReqDep = uint8_t(pick(0, 4));
    r.PResPortion = float(real(0.1, 0.9));
    auto& dd = r.DesignData;
    dd.TypeOfWinding = tWinding(uint8_t(pick(0, 1)));
    for (int k = 0; k < 6; ++k) {
        auto& wd = dd.Winding[size_t(k)];
        // Elements of a braced list are evaluated from left to right, so each draw belongs to a
        // fixed field and a seed gives the same record again. Function arguments would not promise
        // that order.
        wd = {real(0.01, 0.2), real(0.5, 2), real(1e7, 6e7), real(1, 20), real(1, 20), real(1, 5),
              real(1e-4, 1e-2), pick(1, 8), pick(1, 30)};
        dd.LeakChan[size_t(k)] = {real(0.005, 0.1), real(1, 5)};
    }
    dd.er_ext = real(1, 4);
    dd.TankDiameter = real(2, 5);
    dd.TankEndDistance = real(0.1, 1);
    dd.PhaseDistance = real(1, 3);
    // Can be true only when the leakage comes from the design. For the other sources the && stops
    // early and draws nothing, so the draws that follow depend on the source as well.
    dd.EstimateA1 = r.LBasedOn == tBasedOn::tbDesign && pick(0, 1);
    dd.nIturns = pick(100, 2000);
    dd.sHV = pick(10, 80);
    dd.CoreDiam = real(0.2, 1);
    dd.LegDim = {real(0.1, 1), real(1, 4)};
    auto& t = r.TestReport;
    t.ZeroLAvail = pick(0, 1);
    t.ZeroCoreAvail = pick(0, 1);
    t.AverageCurrents = pick(0, 1);
    t.ExcitationAt = uint8_t(pick(0, n - 1));
    t.PhaseCapAt = uint8_t(pick(0, n - 1));
    // Fills 1 to 9 points, the rows the grid has, as running sums. Voltage rises by at least 5
    // each time, and losses and the phase A current do not fall, which the dialog's order check
    // demands. Phases B and C add a fresh random part to A and may fall from one point to the
    // next; such records are still expected to be accepted.
    auto points = [&](auto& pts, uint8_t& count) {
        count = uint8_t(pick(1, 9));
        double v = 0, l = 0, i = 0;
        for (int k = 0; k < count; ++k) {
            v += real(5, 20);
            l += real(0, 10);
            i += real(0, 1);
            pts[size_t(k)].Voltage = v;
            pts[size_t(k)].Losses = l;
            pts[size_t(k)].Curr = {i, i + real(0, 1), i + real(0, 1), 0, 0, 0};
        }
    };
    points(t.OpenPos, t.nop);
    points(t.OpenZero, t.noz);
    for (int k = 0; k < 6; ++k) {
        t.ShortPos[size_t(k)] = {real(5, 20), real(10, 100), real(10, 100)};
        t.ShortZero[size_t(k)] = {real(5, 20), real(10, 100), real(10, 100)};
    }
    for (auto& cw : t.CW)
        cw = real(1e-4, 1e-2);
    for (auto& cp : t.CP)
        cp = real(1e-4, 1e-2);
    auto& ty = r.Typical;
    ty.LUSP = pick(0, 1);
    ty.RUSP = pick(0, 1);
    ty.CUSP = pick(0, 1);
    ty.CoreUSP = pick(0, 1);
    ty.Cooling = uint8_t(pick(0, 2));
    ty.BILavail = pick(0, 1);
    ty.BIL = real(100, 1500);
    ty.CCoupAvail = pick(0, 1);
    // Kept above 0 and below 1, since the typical capacitances use the factor k as 1/k - 1, which
    // has no value at 0 and vanishes at 1.
    ty.CCoupFact[0] = real(0.1, 0.9);
    for (int k = 0; k < 6; ++k) {
        ty.X[size_t(k)] = real(5, 20);
        ty.R[size_t(k)] = real(0.1, 1);
        ty.CW[size_t(k)] = real(1e-4, 1e-2);
    }
    points(ty.OpenPos, ty.nop);
    auto& core = r.Core;
    for (auto& d : core.CoreRelDim)
        d = {real(0.5, 1.5), real(0.5, 1.5)};
    core.Bmax = real(1.2, 1.9);
    core.Pmax = real(0.5, 2);
    core.Material = pick(0, 5);
    core.Density = real(7000, 8000);
    core.a = real(1, 10);
    core.b = real(0.1, 0.5);
    core.d = real(0.1, 0.5);
    core.e = real(1e-4, 1e-2);
    core.Individual = pick(0, 1);
    core.Initialize = pick(0, 1);
    for (auto& s : core.Saturation) {
        // Only the first Count pairs get values, and Count may be 0, so empty and full curves both
        // go through the round trip.
        s.Count = uint8_t(pick(0, 10));
        for (int k = 0; k < s.Count; ++k) {
            s.X[size_t(k)] = real(0, 1000);
            s.Y[size_t(k)] = real(0, 100);
        }
    }
    for (auto& x : core.Initial)
        x = real(-1, 1);
    return r;
}

} // namespace

TEST(XfmrDialogLogic, NewComponentShowsTheDefaults) {
    Dialog t;
    // Marks the component as one never edited, so that Begin derives the record from the
    // component's data fields below instead of from comp.Record.
    t.comp.Unopened = true;
    t.comp.Id = Q("T1");
    // The fields must exist before values are stored in them. GetData counts from 1, hence data[k
    // - 1] in the loop.
    t.comp.SetDataCount(23);
    const double data[23] = {230.0004, 110, 20, 0, 100, 100, 30, 0, 0.31, 55, 12, 100, 250, 2, 2, 0, 2,
                             1, 1, 1.2, 0.8, 0, 0};
    for (int k = 1; k <= 23; ++k)
        t.comp.GetData(k)->SetStoredValue(float(data[k - 1]));
    t.d.Begin(t.comp);
    // The working copy starts without the component's name although comp.Id is T1, so the caption
    // ends after its fixed part.
    EXPECT_EQ(t.d.Caption, Q("Hybrid transformer "));
    EXPECT_TRUE(t.d.Op()->Id.isEmpty());
    const tXFMR& x = t.rec();
    // Takes exactly four characters by length, because the array need not end in a zero byte.
    EXPECT_EQ(std::string(x.Ident.data(), 4), "QXFM");
    EXPECT_EQ(x.Version, 512);
    EXPECT_EQ(x.NumPhases, 3);
    EXPECT_EQ(x.NumWindings, 3);
    EXPECT_EQ(x.TypeOfCore, 1);
    // The field held 230.0004 as a float. The record must hold exactly 230, so the default is a
    // rounded value and the float's stray digits do not reach the controls.
    EXPECT_DOUBLE_EQ(x.Ur[0], 230.0);
    EXPECT_DOUBLE_EQ(x.Freq, 60);
    EXPECT_EQ(x.Core.CurvePoints, 7); // the fit's setting, apart from a built curve's count
    EXPECT_FLOAT_EQ(x.Core.ZeroInductance, 10);
    EXPECT_EQ(x.Core.e, 0);
    EXPECT_EQ(x.LBasedOn, tBasedOn::tbTestReport);
    EXPECT_EQ(x.CBasedOn, tBasedOn::tbOmit);
    // The boxes hold list positions, not values: 0 is two windings, 1 is three and 2 is four. A
    // source that is omitted has no position and reads as -1, as cbCBasedOn shows below.
    EXPECT_EQ(t.i("cbNumWindings"), 1);
    EXPECT_EQ(t.i("cbNumPhases"), 1);
    EXPECT_EQ(t.i("cbTypeOfCore"), 1);
    EXPECT_EQ(t.i("cbCBasedOn"), -1);
    // One column of row headings and one for each of the three windings.
    EXPECT_EQ(t.g("sgRatingsConnections").ColCount, 4);
    for (int w = 1; w <= 3; ++w) {
        // Cells are addressed column first, then row. In this grid the column is the winding, row
        // 3 its connection and row 4 its phase shift.
        EXPECT_EQ(t.g("sgRatingsConnections").Cell(w, 3), Q("Y"));
        EXPECT_EQ(t.g("sgRatingsConnections").Cell(w, 4), Q("0"));
    }
    // Here each row from 1 on is a measured point: column 0 is the voltage, column 1 the losses
    // and column 2 the current. An empty voltage in row 2 means there is only one point.
    EXPECT_EQ(t.g("sgOpenPos").Cell(0, 1), Q("100"));
    EXPECT_EQ(t.g("sgOpenPos").Cell(2, 1), Q("0.31"));
    EXPECT_TRUE(t.g("sgOpenPos").Cell(0, 2).isEmpty());
    EXPECT_TRUE(t.c("cbAverageCurr"));
    // With averaged currents ticked the grid has a single current column after voltage and losses;
    // phases B and C have none.
    EXPECT_EQ(t.g("sgOpenPos").ColCount, 3);
    EXPECT_EQ(t.i("cbCoreMaterial"), 0);
    EXPECT_EQ(t.t("leCoreE"), Q("0"));
    EXPECT_EQ(t.t("leBmax"), Q("1.7"));
    EXPECT_EQ(t.t("lePmax"), Q("1.46"));
    EXPECT_EQ(t.t("lePResPortion"), Q("0.5"));
    EXPECT_EQ(t.t("lCoreTestPower"), Q("@100 [MVA]"));
    EXPECT_FALSE(t.d.FUpdating);
    t.d.Finish(false);
    // Cancelling must not clear the mark. TestReportTransformerPassesTheShortCircuitCheck covers
    // the other side, where OK clears it.
    EXPECT_TRUE(t.comp.Unopened);
}

// The first ReadAndCheck may change a record, since values pass through text and some fields are
// derived. What it yields must then be stable: filling the controls from it and reading them again
// has to give the same bytes, so opening a transformer and pressing OK repeatedly does not make it
// drift.
TEST(XfmrDialogLogic, RecordsComeBackByteForByteFromASecondPass) {
    // The fixed seed repeats the same 60 records on each run with a given standard library. The
    // distributions are not specified exactly, so another library may draw other records.
    std::mt19937 gen(106);
    for (int round = 0; round < 60; ++round) {
        Dialog t;
        t.comp.Record = RandomRecord(gen);
        t.d.Begin(t.comp);
        ASSERT_TRUE(t.d.ReadAndCheck()) << round << t.messages().join(Q("|")).toStdString();
        const TXfmrBytes first = EncodeXfmr(t.rec());
        t.d.FillControls();
        ASSERT_TRUE(t.d.ReadAndCheck()) << round;
        const TXfmrBytes second = EncodeXfmr(t.rec());
        // Bytes are compared first because that covers the whole record. The text dumps are made
        // only on a difference and walked in step, to report a field by name rather than a byte
        // offset.
        if (first != second) {
            const std::string a = DumpXfmr(first.data()), b = DumpXfmr(second.data());
            std::istringstream sa(a), sb(b);
            std::string la, lb;
            while (std::getline(sa, la) && std::getline(sb, lb))
                if (la != lb)
                    ADD_FAILURE() << "round " << round << ": " << la << " / " << lb;
        }
        EXPECT_TRUE(t.messages().isEmpty()) << t.messages().join(Q("|")).toStdString();
    }
}

TEST(XfmrDialogLogic, FillControlsEdgeCases) {
    {
        // RFReqDep 4 selects both second buttons; 0 hides the views; a later
        // code 1 resets the buttons to their first choices.
        Dialog t;
        t.comp.Record = TwoWinding();
        t.comp.Record.RFReqDep = 4;
        t.d.Begin(t.comp);
        EXPECT_TRUE(t.c("cbRFreqDep"));
        EXPECT_TRUE(t.c("rbLf1"));
        EXPECT_TRUE(t.c("rbRf1"));
        // The frequency-dependent resistance adds a seventh column to the design grid; without it
        // there are six, as checked further down.
        EXPECT_EQ(t.g("sgRDesign").ColCount, 7);
        // While the dialog is open the code lives in the tick box and the radio buttons. The
        // working record holds 0 until ReadAndCheck puts the code together again, here back to 4.
        EXPECT_EQ(t.rec().RFReqDep, 0);
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        EXPECT_EQ(t.rec().RFReqDep, 4);
        t.d.Finish(false);
        // The component's own record may be changed here because the dialog was finished first;
        // the next Begin takes a new working copy from it.
        t.comp.Record.RFReqDep = 0;
        t.d.Begin(t.comp);
        EXPECT_FALSE(t.v("bViewRf") || t.v("bViewXf") || t.v("RfPanel") || t.v("LfPanel"));
        EXPECT_EQ(t.g("sgRDesign").ColCount, 6);
        t.d.Finish(false);
        // The same dialog object is reused on purpose: its buttons still stand on the second
        // choices from code 4, so this shows that filling the controls sets both ways and not only
        // to the second.
        t.comp.Record.RFReqDep = 1;
        t.d.Begin(t.comp);
        EXPECT_TRUE(t.c("rbLf0"));
        EXPECT_TRUE(t.c("rbRf0"));
        t.d.Finish(false);
    }
    {
        // A zero third voltage ends the shown points; rows past the count
        // are not read either.
        Dialog t;
        t.comp.Record = TwoWinding();
        auto& tr = t.comp.Record.TestReport;
        // Four points are claimed, but the third is all zero. Filling stops there, so the valid
        // fourth point at 120 is not shown, and reading the controls back gives a count of 2.
        tr.nop = 4;
        tr.OpenPos[1] = {110, 25, {0.7}};
        tr.OpenPos[2] = {};
        tr.OpenPos[3] = {120, 30, {1}};
        t.d.Begin(t.comp);
        EXPECT_EQ(t.g("sgOpenPos").Cell(0, 2), Q("110"));
        EXPECT_TRUE(t.g("sgOpenPos").Cell(0, 3).isEmpty());
        EXPECT_TRUE(t.g("sgOpenPos").Cell(0, 4).isEmpty());
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        EXPECT_EQ(t.rec().TestReport.nop, 2);
        t.d.Finish(false);
    }
    {
        // Position 4 of a four-winding transformer in row 4 of the design
        // grids; the typical grids show and store p rows.
        Dialog t;
        tXFMR r = TwoWinding();
        // Four windings make 4 · 3 / 2 = 6 pairs, so the typical leakage grid has 7 rows with its
        // heading and Typical.X uses all six entries.
        r.NumWindings = 4;
        for (int k = 0; k < 4; ++k) {
            r.Ur[size_t(k)] = 100.0 - 20 * k;
            r.Sr[size_t(k)] = 40;
            r.WindingNo[size_t(k)] = uint8_t(k + 1);
            // Each winding gets its own value, so a swapped or shifted row shows: row 4 must read
            // 0.04 for a, 0.4 for b and 5.5 for the turn length.
            r.DesignData.LeakChan[size_t(k)].a = 0.01 * (k + 1);
            r.DesignData.Winding[size_t(k)].b = 0.1 * (k + 1);
            r.DesignData.Winding[size_t(k)].TurnLength = 2.5 + k;
        }
        r.Typical.LUSP = true;
        r.Typical.X = {1, 2, 3, 4, 5, 6};
        for (auto& sc : r.TestReport.ShortPos)
            sc = {10, 40, 80};
        t.comp.Record = r;
        t.d.Begin(t.comp);
        EXPECT_EQ(t.g("sgLDesign").Cell(1, 4), Q("0.04"));
        EXPECT_EQ(t.g("sgCDesign").Cell(2, 4), Q("0.4"));
        EXPECT_EQ(t.g("sgRDesign").Cell(5, 4), Q("5.5"));
        EXPECT_EQ(t.g("sgLTypical").RowCount, 7);
        EXPECT_EQ(t.g("sgLTypical").Cell(1, 6), Q("6"));
        t.g("sgLTypical").SetCell(1, 6, Q("7.5"));
        // This edit is meant to be lost: it is made while the Inductance page is current, and that
        // page's rows overwrite the capacitance page on the change.
        t.g("sgCDesign").SetCell(2, 4, Q("0.45"));
        t.d.SetPage(2); // leaving Inductance copies its rows over the capacitance page
        EXPECT_EQ(t.g("sgCDesign").Cell(2, 4), Q("0.4"));
        // Typed again with the capacitance page current, so now this grid is the source:
        // ReadAndCheck stores 0.45, and going back to page 0 copies it into sgLDesign.
        t.g("sgCDesign").SetCell(2, 4, Q("0.45"));
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        EXPECT_DOUBLE_EQ(t.rec().Typical.X[5], 7.5);
        EXPECT_DOUBLE_EQ(t.rec().DesignData.Winding[3].b, 0.45);
        t.d.SetPage(0);
        EXPECT_EQ(t.g("sgLDesign").Cell(2, 4), Q("0.45"));
        t.d.Finish(false);
    }
}

TEST(XfmrDialogLogic, HandlerRules) {
    Dialog t;
    t.comp.Record = TwoWinding();
    t.comp.Record.RBasedOn = tBasedOn::tbTestReport;
    t.d.Begin(t.comp);
    // BIL ticked: three times the primary voltage cell.
    t.g("sgRatingsConnections").SetCell(1, 1, Q("400"));
    // The tick alone changes nothing else. The handler computes the level from the cell as it
    // stands, 3 · 400 = 1200, and not from the record's 110.
    t.c("cbBILavail") = true;
    t.d.cbBILavailClick();
    EXPECT_EQ(t.t("leBIL"), Q("1200"));
    EXPECT_TRUE(t.v("leBIL"));
    // Right clicks: the first after opening only clears the guard.
    t.d.BasedOnContextPopup(1);
    EXPECT_EQ(t.i("cbRBasedOn"), 1);
    EXPECT_TRUE(t.v("pRTestReport"));
    t.d.BasedOnContextPopup(1);
    EXPECT_EQ(t.i("cbRBasedOn"), -1);
    EXPECT_FALSE(t.v("pRDesign") || t.v("pRTestReport") || t.v("pRTypical"));
    t.d.BasedOnContextPopup(3);
    EXPECT_FALSE(t.v("pCoreAll"));
    ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
    // An empty choice, position -1, is stored as tbOmit.
    EXPECT_EQ(t.rec().RBasedOn, tBasedOn::tbOmit);
    // Shell forms.
    t.i("cbTypeOfCore") = 3;
    t.d.cbTypeOfCoreChange();
    EXPECT_EQ(t.g("sgCoreInitial").RowCount, 11);
    t.i("cbTypeOfCore") = 4;
    t.d.cbTypeOfCoreChange();
    EXPECT_EQ(t.g("sgCoreInitial").RowCount, 11);
    EXPECT_EQ(t.g("sgCoreRatios").RowCount, 4);
    EXPECT_EQ(t.g("sgCoreIndividual").ColCount, 5);
    t.i("cbTypeOfCore") = 0;
    t.d.cbTypeOfCoreChange();
    EXPECT_FALSE(t.g("sgCoreRatios").Visible);
    EXPECT_EQ(t.g("sgCoreInitial").RowCount, 4);
    // Sequence buttons of a two-winding transformer.
    struct Seq {
        int button;
        bool left;
        const char* first;
        const char* second;
    };
    // The steps build on each other from the order P, S. A left click moves a winding one place
    // left and a right click one place right; at the end of the row nothing happens. So button 1
    // left and button 2 right change nothing, button 1 right gives S, P and button 2 left brings
    // back P, S.
    for (const Seq& s : {Seq{1, true, "P", "S"}, Seq{2, false, "P", "S"}, Seq{1, false, "S", "P"},
                         Seq{2, true, "P", "S"}}) {
        t.d.SeqBtnMouseDown(s.button, s.left);
        EXPECT_EQ(t.t("SeqBtn1"), Q(s.first)) << s.button << s.left;
        EXPECT_EQ(t.t("SeqBtn2"), Q(s.second)) << s.button << s.left;
    }
    t.d.SeqBtnMouseDown(1, false);
    // The row headings of the design grids follow the sequence, so row 1 now belongs to the
    // secondary.
    EXPECT_EQ(t.g("sgLDesign").Cell(0, 1), Q("Winding 1 S"));
    ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
    EXPECT_EQ(t.rec().WindingNo[0], 2);
    EXPECT_EQ(t.rec().WindingNo[1], 1);
    t.i("cbNumWindings") = 1;
    // Changing the number of windings also resets the sequence: the first button is P again
    // although the swap above had put S there.
    t.d.cbNumWindingsChange();
    EXPECT_EQ(t.t("SeqBtn1"), Q("P"));
    EXPECT_TRUE(t.v("SeqBtn3"));
    EXPECT_FALSE(t.v("SeqBtn4"));
    t.i("cbNumWindings") = 0;
    t.d.cbNumWindingsChange();
    // "Default" on two windings: the rows the grid has.
    t.t("leLCoreDiam") = Q("0.5");
    t.g("sgLDesign").SetCell(1, 1, Q("0.02"));
    t.g("sgLDesign").SetCell(2, 1, Q("0.1"));
    t.g("sgLDesign").SetCell(1, 2, Q("0.03"));
    t.g("sgLDesign").SetCell(2, 2, Q("0.12"));
    t.d.bRDefLengthClick();
    const double l1 = M_PI * (0.5 + 0.04 + 0.1);
    EXPECT_NEAR(t.g("sgRDesign").Cell(5, 1).toDouble(), l1, 1e-9);
    EXPECT_NEAR(t.g("sgRDesign").Cell(5, 2).toDouble(), l1 + M_PI * (0.06 + 0.1 + 0.12), 1e-9);
    EXPECT_EQ(t.g("sgRDesign").RowCount, 3);
    // Materials.
    t.i("cbCoreMaterial") = 2;
    t.d.cbCoreMaterialChange();
    EXPECT_EQ(t.t("leCoreA"), Q("6"));
    EXPECT_EQ(t.t("leCoreB"), Q("0.523"));
    EXPECT_EQ(t.t("leCoreD"), Q("0.339"));
    EXPECT_EQ(t.t("leCoreE"), Q("0.00125"));
    EXPECT_EQ(t.t("leCoreS"), Q("7650"));
    EXPECT_FALSE(t.d.E(Q("leCoreA")) || t.d.E(Q("leCoreS")));
    t.i("cbCoreMaterial") = 0;
    t.d.cbCoreMaterialChange();
    EXPECT_TRUE(t.d.E(Q("leCoreA")) && t.d.E(Q("leCoreS")));
    EXPECT_EQ(t.t("leCoreB"), Q("0.523"));
    // Insert and Delete on the clicked open-circuit grid.
    TXfmrGrid& op = t.g("sgOpenPos");
    for (int r = 1; r <= 9; ++r)
        op.SetCell(0, r, QString::number(r * 10));
    t.d.bCoreTestReportInsertClick(); // no grid clicked: nothing
    EXPECT_EQ(op.Cell(0, 1), Q("10"));
    // Insert and Delete work on the grid clicked last and on its current row, so both the click
    // and Row have to be set first.
    t.d.sgClick(Q("sgOpenPos"));
    op.Row = 2;
    t.d.bCoreTestReportInsertClick();
    EXPECT_TRUE(op.Cell(0, 2).isEmpty());
    // Rows from 2 on have moved down by one, 20 from row 2 to row 3. The last value, 90, has
    // fallen off the end, as the grid does not grow.
    EXPECT_EQ(op.Cell(0, 3), Q("20"));
    EXPECT_EQ(op.Cell(0, 9), Q("80"));
    t.d.bCoreTestReportDeleteClick();
    EXPECT_EQ(op.Cell(0, 2), Q("20"));
    EXPECT_EQ(op.Cell(0, 8), Q("80"));
    // Delete moves the rows below up by one but leaves the last row as it was, so 80 stands in
    // rows 8 and 9.
    EXPECT_EQ(op.Cell(0, 9), Q("80"));
    // Pictures follow the view kind.
    t.d.ViewClick(3);
    EXPECT_TRUE(t.v("iCoreT"));
    EXPECT_FALSE(t.v("iCore3"));
    t.d.ViewClick(1);
    EXPECT_TRUE(t.v("iCSyl2"));
    // Sets the field directly instead of calling SetPage, so no design rows are copied between
    // pages. TypicalClick looks at the page to choose which group to show.
    t.d.Page = 2;
    t.d.TypicalClick();
    EXPECT_TRUE(t.v("gbC"));
    EXPECT_FALSE(t.v("gbL"));
    t.d.Finish(false);
}

TEST(XfmrDialogLogic, OpenCircuitOrderAndRefusal) {
    struct Row {
        const char *v, *loss, *cur;
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        bool ok;
        std::vector<double> voltages;
    };
    // Points are first sorted by voltage and then losses and current must not fall. In "losses
    // falling" the sorted losses are 10, 20, 15. Points of equal voltage keep their typed order,
    // which is why 20 then 19 is refused and 19 then 20 passes. A voltage that is no number ends
    // the reading, so the point at 120 is dropped without a message.
    const std::vector<Case> cases{
        {"sorted by voltage", {{"110", "30", "1"}, {"90", "10", "0.3"}, {"100", "20", "0.5"}}, true, {90, 100, 110}},
        {"losses falling", {{"110", "15", "1"}, {"90", "10", "0.3"}, {"100", "20", "0.5"}}, false, {}},
        {"current falling", {{"100", "20", "0.5"}, {"110", "30", "0.4"}}, false, {}},
        {"equal voltage, later lower", {{"100", "20", "0.5"}, {"100", "19", "0.5"}}, false, {}},
        {"equal voltage, later higher", {{"100", "19", "0.5"}, {"100", "20", "0.5"}}, true, {100, 100}},
        {"row 3 not a number", {{"90", "1", "0.1"}, {"100", "2", "0.2"}, {"x", "3", "0.3"}, {"120", "4", "0.4"}},
         true, {90, 100}},
    };
    for (const Case& c : cases) {
        Dialog t;
        t.comp.Record = TwoWinding();
        t.d.Begin(t.comp);
        TXfmrGrid& g = t.g("sgOpenPos");
        // Begin has already shown TwoWinding's own point in row 1; without clearing, its cells
        // could mix with the typed rows.
        g.Clear(1, 9, 0, 4);
        for (size_t r = 0; r < c.rows.size(); ++r) {
            g.SetCell(0, int(r + 1), Q(c.rows[r].v));
            g.SetCell(1, int(r + 1), Q(c.rows[r].loss));
            g.SetCell(2, int(r + 1), Q(c.rows[r].cur));
        }
        EXPECT_EQ(t.d.ReadAndCheck(), c.ok) << c.what;
        if (c.ok) {
            ASSERT_EQ(t.rec().TestReport.nop, c.voltages.size()) << c.what;
            for (size_t k = 0; k < c.voltages.size(); ++k)
                EXPECT_EQ(t.rec().TestReport.OpenPos[k].Voltage, c.voltages[k]) << c.what;
            EXPECT_TRUE(t.messages().isEmpty()) << c.what;
        } else {
            EXPECT_EQ(t.messages(), QStringList{Q("Open circuit current or losses is decreasing with voltage")})
                << c.what;
        }
        t.d.Finish(false);
    }
    // Average currents: phases B and C are read only without averaging.
    Dialog t;
    t.comp.Record = TwoWinding();
    // With averaging on, the grid has no columns for B and C, so reading must keep these values
    // from the record instead of setting them to 0.
    t.comp.Record.TestReport.OpenPos[0].Curr = {0.5, 0.6, 0.7};
    t.d.Begin(t.comp);
    ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
    EXPECT_DOUBLE_EQ(t.rec().TestReport.OpenPos[0].Curr[1], 0.6);
    t.c("cbAverageCurr") = false;
    t.d.cbAverageCurrClick();
    // Column 3 is phase B. The cell for phase C stays empty and is read as 0, replacing the stored
    // 0.7.
    t.g("sgOpenPos").SetCell(3, 1, Q("0.55"));
    ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
    EXPECT_DOUBLE_EQ(t.rec().TestReport.OpenPos[0].Curr[1], 0.55);
    EXPECT_DOUBLE_EQ(t.rec().TestReport.OpenPos[0].Curr[2], 0);
    t.d.Finish(false);
}

TEST(XfmrDialogLogic, RatingsGridRules) {
    Dialog t;
    tXFMR r = TwoWinding();
    r.NumWindings = 3;
    r.Ur[2] = 10;
    r.Sr[2] = 10;
    r.WindingNo[2] = 3;
    r.TestReport.ShortPos[1] = {16, 10, 30};
    r.TestReport.ShortPos[2] = {7, 10, 20};
    t.comp.Record = r;
    t.d.Begin(t.comp);
    TXfmrGrid& g = t.g("sgRatingsConnections");
    // Zigzag shifts.
    struct Z {
        const char* text;
        bool ok;
        bool message;
    };
    // Both ranges are open, so -59 passes while 0, 60 and -60 do not. A text that is no number is
    // refused too, but silently.
    for (const Z& z : {Z{"30", true, false}, Z{"-59", true, false}, Z{"0", false, true}, Z{"60", false, true},
                       Z{"-60", false, true}, Z{"75", false, true}, Z{"abc", false, false}}) {
        // Cleared for each case, because the count below must cover this one call.
        t.circuit.ui.clear();
        EXPECT_EQ(t.d.CheckZigzagShift(Q(z.text)), z.ok) << z.text;
        EXPECT_EQ(t.messages().size(), z.message ? 1 : 0) << z.text;
        if (z.message) {
            EXPECT_EQ(t.messages()[0], Q("Illegal ZigZag phase shift\nRegal range is <-60,0>,<0,60>"));
        }
    }
    // Phase-shift choices.
    EXPECT_EQ(TXfmrDialogLogic::PhaseShiftChoices(Q("D"), Q("Y")),
              (QStringList{Q("30"), Q("90"), Q("150"), Q("210"), Q("270"), Q("330")}));
    EXPECT_EQ(TXfmrDialogLogic::PhaseShiftChoices(Q("D"), Q("D")).first(), Q("0"));
    EXPECT_EQ(TXfmrDialogLogic::PhaseShiftChoices(Q("Y"), Q("A")), QStringList{Q("0")});
    EXPECT_TRUE(TXfmrDialogLogic::PhaseShiftChoices(Q("Y"), Q("Z")).isEmpty());
    EXPECT_TRUE(TXfmrDialogLogic::PhaseShiftChoices(Q("X"), Q("Y")).isEmpty());
    // Primary D, secondary Y: the box covers the cell with its choices.
    g.SetCell(1, 3, Q("D"));
    g.SetCell(2, 3, Q("Y"));
    g.SetCell(2, 4, Q("30"));
    // Returns whether the grid may move to the cell. On the way it prepares the box for the new
    // cell, here at position 0, since 30 is the first choice for D with Y.
    ASSERT_TRUE(t.d.sgRatingsConnectionsSelectCell(2, 4));
    EXPECT_TRUE(t.d.PhaseShiftBox.shown);
    EXPECT_EQ(t.d.PhaseShiftItems.size(), 6);
    EXPECT_EQ(t.d.PhaseShiftBox.item, 0);
    t.d.cbPhaseShiftChange(Q("150"));
    EXPECT_EQ(g.Cell(2, 4), Q("150"));
    // Connections: "A" takes the next winding along, but not from the last.
    ASSERT_TRUE(t.d.sgRatingsConnectionsSelectCell(2, 3));
    EXPECT_TRUE(t.d.ConnBox.shown);
    EXPECT_EQ(t.d.ConnBox.item, 0);
    // Column 3 turns to A together with column 2, and the grid moves on to the phase-shift row.
    // Chosen in the last column there is no winding to pair with, and the cell keeps its Y.
    t.d.cbConnChange(Q("A"));
    EXPECT_EQ(g.Cell(2, 3), Q("A"));
    EXPECT_EQ(g.Cell(3, 3), Q("A"));
    EXPECT_EQ(g.Row, 4);
    g.SetCell(3, 3, Q("Y"));
    ASSERT_TRUE(t.d.sgRatingsConnectionsSelectCell(3, 3));
    t.d.cbConnChange(Q("A"));
    EXPECT_EQ(g.Cell(3, 3), Q("Y"));
    // A zigzag shift cell must be legal to be left; column 1's shift is
    // typed only for a zigzag primary.
    g.SetCell(3, 3, Q("Z"));
    g.SetCell(3, 4, Q("75"));
    ASSERT_TRUE(t.d.sgRatingsConnectionsSelectCell(3, 4));
    // A zigzag has no list of shifts, so the cell is left open for typing.
    EXPECT_FALSE(t.d.PhaseShiftBox.shown);
    t.circuit.ui.clear();
    // The check runs on the cell being left, not on the one selected: the 75 in column 3 blocks
    // the move and gives one message.
    EXPECT_FALSE(t.d.sgRatingsConnectionsSelectCell(3, 1));
    EXPECT_EQ(t.messages().size(), 1);
    EXPECT_FALSE(t.d.CheckConnections());
    g.SetCell(3, 4, Q("-20"));
    // The cell may be selected, but as the primary is D and not Z its shift cannot be edited.
    EXPECT_TRUE(t.d.sgRatingsConnectionsSelectCell(1, 4));
    EXPECT_FALSE(g.Editable);
    g.SetCell(2, 3, Q("Y"));
    EXPECT_TRUE(t.d.CheckConnections());
    g.SetCell(2, 3, Q(""));
    EXPECT_FALSE(t.d.CheckConnections());
    g.SetCell(2, 3, Q("X"));
    EXPECT_FALSE(t.d.CheckConnections());
    // Reading the controls does not repeat the test of the connections. The X that
    // CheckConnections just refused is read without complaint and stored as code 4.
    ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
    EXPECT_EQ(t.rec().Coupl[1], 4);
    EXPECT_FLOAT_EQ(t.rec().PhaseShift[2], -20);
    t.d.Finish(false);
}

TEST(XfmrDialogLogic, TypicalValues) {
    {
        // Two windings, capacitances not edited: k = 0.3 unless a factor is given.
        Dialog t;
        tXFMR r = TwoWinding();
        r.CBasedOn = tBasedOn::tbTypical;
        // Entries 3 to 5 must survive reading. Entries 0 to 2 are derived from the leakage data,
        // so the 9s stand for stale values to be replaced.
        r.Typical.CW = {9, 9, 9, 4, 5, 6};
        t.comp.Record = r;
        t.d.Begin(t.comp);
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        // A reference into the working record, so it shows the new values after the second
        // ReadAndCheck. That is why c2 is copied by value before.
        const auto& cw = t.rec().Typical.CW;
        EXPECT_EQ(cw[3], 4);
        EXPECT_EQ(cw[4], 5);
        EXPECT_EQ(cw[5], 6);
        EXPECT_NEAR(cw[1], (1 / 0.3 - 1) * cw[2], 1e-15);
        const double c2 = cw[2];
        t.c("cbCouplingRatioAvail") = true;
        t.d.cbCouplingRatioAvailClick();
        EXPECT_EQ(t.t("leCCouplingFactor"), Q("0.3"));
        t.t("leCCouplingFactor") = Q("0.5");
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        // The factor k splits a fixed sum: cw[2] is k times cw[1] + cw[2]. Going from 0.3 to 0.5
        // scales cw[2] by 0.5 / 0.3, about 1.667, and makes 1/k - 1 equal to 1, so both parts
        // become the same.
        EXPECT_NEAR(cw[2], c2 * 0.5 / 0.3, 1e-12);
        EXPECT_NEAR(cw[1], cw[2], 1e-15);
        EXPECT_TRUE(t.rec().Typical.CCoupAvail);
        // The capacitance grid shows the derived values when ticked.
        t.i("cbCBasedOn") = 2;
        t.c("cbCTypicalVisible") = true;
        t.d.cbCTypicalVisibleClick();
        EXPECT_TRUE(t.g("sgCTypical").Visible);
        // The grid shows the capacitances 1000 times as large as the record stores them. Row 3 is
        // entry 2, because row 0 is the heading.
        EXPECT_NEAR(t.g("sgCTypical").Cell(1, 3).toDouble(), 1000 * cw[2], 1e-6);
        t.d.Finish(false);
    }
    {
        // A bad portion, the typical core's material, Hm at b·Bmax = 1.
        Dialog t;
        tXFMR r = TwoWinding();
        r.CoreBasedOn = tBasedOn::tbTypical;
        r.Core = {};
        r.Core.Bmax = 1.7;
        r.Core.Pmax = 1.46;
        t.comp.Record = r;
        t.d.Begin(t.comp);
        // A portion that is no number falls back to 0.5 without a message, as the record check
        // below shows.
        t.t("lePResPortion") = Q("half");
        // Has no effect on purpose: with a typical core the material is fixed, so density, a and b
        // are set to 7650, 10 and 0.5 whatever the fields say.
        t.t("leCoreS") = Q("9000");
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        EXPECT_FLOAT_EQ(t.rec().PResPortion, 0.5f);
        EXPECT_EQ(t.rec().Core.Density, 7650);
        EXPECT_EQ(t.rec().Core.a, 10);
        EXPECT_EQ(t.rec().Core.b, 0.5);
        EXPECT_EQ(t.rec().Typical.nop, 1);
        const double im = TypicalExcitationCurrent(false, 40, 110);
        EXPECT_DOUBLE_EQ(t.rec().Typical.OpenPos[0].Curr[0], im);
        // With b = 0.5 this gives b·Bmax = 1, where a·B / (1 - b·B) would divide by zero. The
        // expected losses use 10000 for the field strength instead, so the result stays finite.
        t.t("leBmax") = Q("2");
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        const double want = 1.46 * 7650 * 2 * (im / 100) * 40 * 1e6 / 3 / (2 * M_PI * 50 * 10000 * 2) / 1000;
        EXPECT_NEAR(t.rec().Typical.OpenPos[0].Losses, want, 1e-12);
        // The magnetisation grid shows the derived point when ticked.
        t.c("cbCoreTypicalVisible") = true;
        t.d.cbCoreTypicalVisibleClick();
        EXPECT_EQ(t.g("sgCoreTypical").Cell(0, 1), Q("100"));
        t.d.Finish(false);
    }
}

TEST(XfmrDialogLogic, CoreSettings) {
    // One object serves all blocks below, so each opening also shows that the fields are set from
    // the core passed in and not left over from the block before.
    TXfmrCoreSettings s;
    // Plays the user who changes something and then presses OK. The action is captured by copy,
    // since the returned function is called after confirm has returned.
    auto confirm = [](std::function<void(TXfmrCoreSettings&)> act) {
        return [act](TXfmrCoreSettings& f) {
            if (act)
                act(f);
            return true;
        };
    };
    auto cancel = [](TXfmrCoreSettings&) { return false; };
    {
        tCore c;
        c.TypeInductance = 2;
        c.ZeroInductance = 10;
        // Even when cancelled, the missing hysteresis share has been filled in as 50 in the core
        // itself, because that default is set before the form is shown.
        EXPECT_FALSE(s.CoreSettings(c, true, cancel));
        EXPECT_EQ(s.leCoreLossHyst, Q("50"));
        EXPECT_FLOAT_EQ(c.HystLoss, 50);
        EXPECT_TRUE(s.leCoreLossHystEnabled);
        EXPECT_TRUE(s.eZeroValueVisible);
    }
    {
        tCore c;
        c.TypeInductance = 2;
        c.HystLoss = 30;
        ASSERT_TRUE(s.CoreSettings(c, true, confirm([](TXfmrCoreSettings& f) {
            // Type 0 has neither a hysteresis share nor an inductance at zero, so OK must store 0
            // for both instead of keeping the 30.
            f.rgTypeL = 0;
            f.rgTypeLClick();
        })));
        EXPECT_EQ(c.HystLoss, 0);
        EXPECT_EQ(c.TypeInductance, 0);
        EXPECT_FALSE(s.eZeroValueVisible);
        EXPECT_EQ(c.ZeroInductance, 0);
    }
    struct Points {
        const char* text;
        int want;
    };
    // The number is held between 1 and 9, so 0 becomes 1 and both 10 and 255 become 9. A text that
    // is no number gives 2.
    for (const Points& p : {Points{"x", 2}, Points{"9", 9}, Points{"10", 9}, Points{"255", 9}, Points{"0", 1}, Points{"5", 5}}) {
        tCore c;
        ASSERT_TRUE(s.CoreSettings(c, true, confirm([&](TXfmrCoreSettings& f) { f.eNumPoints = Q(p.text); })));
        EXPECT_EQ(c.CurvePoints, p.want) << p.text;
        EXPECT_EQ(c.Saturation[0].Count, 0) << "a built curve is not the setting";
    }
    {
        tCore c;
        c.FinalSlopeInductance = 0.2f;
        ASSERT_TRUE(s.CoreSettings(c, true, confirm([](TXfmrCoreSettings& f) {
            f.cbLaEstimate = true;
            f.cbLaEstimateClick();
            EXPECT_FALSE(f.leLinfEnabled);
        })));
        // The estimate is stored as -1 in place of a value; the slope itself is worked out later,
        // once the core's coefficients are known.
        EXPECT_EQ(c.FinalSlopeInductance, -1);
        // The tick does not outlast the form, so the next opening starts without it.
        EXPECT_FALSE(s.cbLaEstimate);
        // With the leakage from the design, the design panel replaces it and
        // Estimate has no effect.
        c.FinalSlopeInductance = 0.2f;
        ASSERT_TRUE(s.CoreSettings(c, false, confirm([](TXfmrCoreSettings& f) { f.cbLaEstimate = true; })));
        EXPECT_TRUE(s.DesignLaPanelVisible);
        EXPECT_FALSE(s.LaPanelVisible);
        EXPECT_FLOAT_EQ(c.FinalSlopeInductance, 0.2f);
    }
    // The dialog's "Settings..." with Estimate: a fit that gives no a
    // leaves the final slope at 0; a typical core gives 0.00754/a.
    for (bool typical : {false, true}) {
        Dialog t;
        tXFMR r = TwoWinding();
        r.CoreBasedOn = typical ? tBasedOn::tbTypical : tBasedOn::tbOmit;
        r.Core.Bmax = 1.7;
        r.Core.Pmax = 1.46;
        r.Core.Density = 7650;
        r.Core.a = 10;
        r.Core.b = 0.5;
        r.Core.FrolichOrder = 1;
        r.Core.Saturation[0].Count = 5;
        r.Typical.nop = 1;
        r.Typical.OpenPos[0] = {100, 10, {1.0}};
        r.Core.CoreRelDim[0] = {1, 1};
        t.comp.Record = r;
        t.d.Begin(t.comp);
        // Stands in for the settings form that cbCoreSettingsClick opens. Only the tick is set,
        // without its click handler, as the tick alone must decide on OK.
        t.d.CoreSettingsModal = confirm([](TXfmrCoreSettings& f) { f.cbLaEstimate = true; });
        t.d.cbCoreSettingsClick();
        const auto& core = t.rec().Core;
        EXPECT_EQ(core.FrolichOrder, 1);
        EXPECT_FALSE(core.LaUnits);
        if (typical)
            EXPECT_GT(core.FinalSlopeInductance, 0) << t.messages().join(Q("|")).toStdString();
        else
            EXPECT_EQ(core.FinalSlopeInductance, 0);
        t.d.Finish(false);
    }
}

TEST(XfmrDialogLogic, OkCancelImportExport) {
    TempDir dir;
    {
        // Cancel leaves the component byte-identical.
        Dialog t;
        t.comp.Record = TwoWinding();
        const TXfmrBytes before = EncodeXfmr(t.comp.Record);
        // Modal is called in place of showing the dialog, and its result stands for the button:
        // true for OK, false for Cancel. The 60 Hz read here reach only the working copy, which
        // Cancel throws away.
        t.d.Modal = [](TXfmrDialogLogic& d) {
            d.T(Q("eFreq")) = Q("60");
            d.ReadAndCheck();
            return false;
        };
        EXPECT_FALSE(t.d.OpenXFMR(t.comp));
        EXPECT_EQ(EncodeXfmr(t.comp.Record), before);
        EXPECT_EQ(t.d.Op(), nullptr);
    }
    {
        // OK after a failed check and after a failed build stays open and
        // leaves the component; a change then sets the rebuild mark.
        Dialog t;
        t.comp.Record = TwoWinding();
        t.comp.Record.TestReport.ShortPos[0] = {0, 40, 0}; // singular
        const TXfmrBytes before = EncodeXfmr(t.comp.Record);
        int okTries = 0;
        t.d.Modal = [&](TXfmrDialogLogic& d) {
            // No such connection exists, so the first OK stops at the check. The second has a
            // valid connection but the zero impedance makes the build fail, and the third has both
            // put right. An OK accepted too early would return at once and leave okTries below 3.
            d.G(Q("sgRatingsConnections")).SetCell(2, 3, Q("W"));
            ++okTries;
            if (d.OKBtnClick())
                return true;
            d.G(Q("sgRatingsConnections")).SetCell(2, 3, Q("D"));
            ++okTries;
            if (d.OKBtnClick())
                return true;
            EXPECT_TRUE(d.Op()->NeedsUpdate || d.Modified);
            d.G(Q("sgShortPos")).SetCell(1, 1, Q("10"));
            ++okTries;
            return d.OKBtnClick();
        };
        EXPECT_TRUE(t.d.OpenXFMR(t.comp));
        EXPECT_EQ(okTries, 3);
        EXPECT_FALSE(t.messages().filter(QRegularExpression(Q("^Error building the matrices"))).isEmpty())
            << t.messages().join(Q("|")).toStdString();
        EXPECT_NE(EncodeXfmr(t.comp.Record), before);
        EXPECT_TRUE(t.comp.NeedsUpdate);
        EXPECT_EQ(t.comp.MatrixOrder, 9);
        // The corrected value has reached the component's own record, which happens only through
        // the accepted OK.
        EXPECT_DOUBLE_EQ(t.comp.Record.TestReport.ShortPos[0].Impedance, 10);
    }
    {
        // Export writes a file the independent layout reads; import refills
        // the controls; a refused file changes nothing.
        Dialog t;
        t.comp.Record = TwoWinding();
        t.comp.Id = Q("Unit 7");
        t.d.BctFileDir = QString::fromStdString(dir.path().string()) + Q("/");
        t.d.Begin(t.comp);
        // Typed into the cell and not read by any check before the export. Finding 132 in the file
        // proves that exporting reads the controls first.
        t.g("sgRatingsConnections").SetCell(1, 1, Q("132"));
        const QString file = QString::fromStdString((dir / "unit.xfr").string());
        // The queued name answers the next file question, so it has to be queued before the click.
        t.circuit.ui.queueFileName(file);
        t.d.bExportClick();
        ASSERT_EQ(t.circuit.ui.questions().size(), 1);
        EXPECT_EQ(t.circuit.ui.questions()[0].text, Q("Save XFMR As"));
        std::string dump;
        // The file is read by a separate Python script and not by the program's own reader, so a
        // mistake shared by writer and reader cannot hide itself.
        ASSERT_EQ(runCommand({python(), (sourceDir() / "tests/tools/xfmr_struct.py").string(), "dump", "xfr",
                              file.toStdString()},
                             &dump, false),
                  0);
        EXPECT_NE(dump.find("14 Ur 132"), std::string::npos) << dump.substr(0, 400);
        EXPECT_NE(dump.find("QXFM"), std::string::npos);
        // A different value on screen, so that 132 afterwards can only have come from the file.
        t.g("sgRatingsConnections").SetCell(1, 1, Q("66"));
        t.circuit.ui.queueFileName(file);
        t.d.bImportClick();
        EXPECT_EQ(t.g("sgRatingsConnections").Cell(1, 1), Q("132"));
        // The name in the caption is the one of the component being edited, Unit 7.
        EXPECT_EQ(t.d.Caption, Q("Hybrid transformer : Unit 7"));
        ASSERT_TRUE(t.d.ReadAndCheck()) << t.messages().join(Q("|")).toStdString();
        EXPECT_DOUBLE_EQ(t.rec().Ur[0], 132);
        // A short file is refused.
        writeFile(dir / "short.xfr", "QXFM");
        const TXfmrBytes before = EncodeXfmr(t.rec());
        // Typed but not read, so the cell and the working record differ. The refused import has to
        // leave both alone, the 77 on screen as well as the record's bytes.
        t.g("sgRatingsConnections").SetCell(1, 1, Q("77"));
        t.circuit.ui.clear();
        t.circuit.ui.queueFileName(QString::fromStdString((dir / "short.xfr").string()));
        t.d.bImportClick();
        EXPECT_EQ(t.messages().size(), 1);
        EXPECT_EQ(EncodeXfmr(t.rec()), before);
        EXPECT_EQ(t.g("sgRatingsConnections").Cell(1, 1), Q("77"));
        t.d.Finish(false);
    }
}

TEST(XfmrDialogLogic, TestReportTransformerPassesTheShortCircuitCheck) {
    Dialog t;
    t.comp.Unopened = true;
    t.comp.SetDataCount(23);
    t.d.Modal = [](TXfmrDialogLogic& d) {
        // Typed from a test report: 110/21 kV, 40 MVA, YNd5, uk 10.5 %, Pk 160 kW.
        d.I(Q("cbNumWindings")) = 0;
        d.cbNumWindingsChange();
        d.I(Q("cbLBasedOn")) = 1;
        d.cbLBasedOnChange();
        // No position chosen: the core is left out, so no open-circuit data are needed for this
        // model.
        d.I(Q("cbCoreBasedOn")) = -1;
        d.cbCoreBasedOnChange();
        TXfmrGrid& g = d.G(Q("sgRatingsConnections"));
        // Column, row and text of each cell. The first entry spells out the tuple type and the
        // others convert to it. The shift of 150 is the clock number 5 of YNd5 times 30 degrees,
        // and row 5 holds the node names.
        for (auto [c, r, text] : {std::tuple{1, 1, "110"}, {2, 1, "21"}, {1, 2, "40"}, {2, 2, "40"}, {1, 3, "Y"},
                                  {2, 3, "D"}, {2, 4, "150"}, {1, 5, "HV"}, {2, 5, "LV"}})
            g.SetCell(c, r, Q(text));
        TXfmrGrid& s = d.G(Q("sgShortPos"));
        s.SetCell(1, 1, Q("10.5"));
        s.SetCell(2, 1, Q("40"));
        s.SetCell(3, 1, Q("160"));
        d.T(Q("eFreq")) = Q("50");
        return d.OKBtnClick();
    };
    ASSERT_TRUE(t.d.OpenXFMR(t.comp)) << t.messages().join(Q("|")).toStdString();
    EXPECT_FALSE(t.comp.Unopened);
    EXPECT_EQ(t.comp.MatrixOrder, 9);
    // The name typed in row 5 for the secondary has been passed on to the component's second node.
    EXPECT_EQ(t.comp.GetNode(2)->Name, Q("LV"));
    TempDir dir;
    WriteXfrFile(dir / "t.xfr", t.comp.Record);
    std::string report;
    // The script checks the stored model against the typed short-circuit test, apart from the C++
    // code that built it. The last argument is the matrix order, the same 9 as checked above, and
    // exit code 0 means it passed.
    EXPECT_EQ(runCommand({python(), (sourceDir() / "tests/tools/xfmr_model_ref.py").string(), "check",
                          (dir / "t.xfr").string(), "9"},
                         &report),
              0)
        << report;
}

// The typical capacitances are the only ones the dialog derives from the
// leakage data: with other capacitances a lack there is not the transfer's
// to refuse; the model build names it (here the S-T test never made).
TEST(XfmrDialogLogic, LeakageDataOnlyTypicalCapacitancesNeedPassTheTransfer) {
    for (const tBasedOn c : {tBasedOn::tbOmit, tBasedOn::tbTestReport, tBasedOn::tbTypical}) {
        Dialog t;
        tXFMR r = TwoWinding();
        r.NumWindings = 3;
        r.Ur[2] = 10;
        r.Sr[2] = 10;
        r.Coupl[2] = 1;
        r.WindingNo[2] = 3;
        // Fills the pair P-T. Entry 2, the pair S-T, stays at zero and is the gap this test is
        // about.
        r.TestReport.ShortPos[1] = {12, 10, 30};
        r.CBasedOn = c;
        t.comp.Record = r;
        t.d.Begin(t.comp);
        const bool typical = c == tBasedOn::tbTypical;
        // Only the typical capacitances need the leakage data while the controls are read, so only
        // they fail here, and on the missing power. The other two get through and are refused by
        // BuildModel, which names the impedance.
        EXPECT_EQ(t.d.ReadAndCheck(), !typical) << t.messages().join(Q("|")).toStdString();
        if (!typical) {
            EXPECT_FALSE(t.d.BuildModel(true));
            EXPECT_EQ(t.messages(), QStringList{Q("Error building the matrices\nShort circuit, positive sequence, "
                                                  "S-T: Imp. (%) 0: a short-circuit impedance must lie above 0.")});
            // The refused cell is the grid's current one.
            EXPECT_EQ(t.d.FocusControl, Q("sgShortPos"));
            // Row 3 is the pair S-T and column 1 its impedance, the first value the build finds
            // impossible.
            EXPECT_EQ(t.d.G(Q("sgShortPos")).Row, 3);
            EXPECT_EQ(t.d.G(Q("sgShortPos")).Col, 1);
        } else {
            EXPECT_EQ(t.messages(), QStringList{Q("The short-circuit test S-T has no power (MVA)")});
        }
        t.d.Finish(false);
    }
}

} // namespace xfmr_dialog_test

namespace xfmr_dialog_test {

// Data no transformer has, typed into the dialog: OK builds nothing, names
// the field (and winding or pair), makes its cell the current one and
// leaves the component's record and model as they were.
TEST(XfmrDialogLogic, ImpossibleDataAreRefusedByField) {
    struct Row {
        const char* what;
        std::function<void(TXfmrDialogLogic&)> type;
        const char* control;
        // Column 0 means that the control is a single field and not a grid, so no current cell is
        // checked.
        int col, row;
        const char* message;
    };
    const auto cell = [](const char* grid, int c, int r, const char* text) {
        // Captures by value, because the returned function runs after cell has returned. The
        // pointers stay valid since they come from string literals.
        return [=](TXfmrDialogLogic& d) { d.G(Q(grid)).SetCell(c, r, Q(text)); };
    };
    const auto autoPair = [](const char* secondary) {
        return [=](TXfmrDialogLogic& d) {
            // Makes both windings an autotransformer pair with shift 0 and leaves the primary at
            // 110, so only the secondary voltage decides. The series winding gets the difference
            // over the root of 3: (110 - 220) / 1.732 = -63.5 kV, and 0 for equal voltages.
            TXfmrGrid& g = d.G(Q("sgRatingsConnections"));
            g.SetCell(1, 3, Q("A"));
            g.SetCell(2, 3, Q("A"));
            g.SetCell(2, 4, Q("0"));
            g.SetCell(2, 1, Q(secondary));
        };
    };
    const Row rows[] = {
        {"test frequency 0", [](TXfmrDialogLogic& d) { d.T(Q("eFreq")) = Q("0"); }, "eFreq", 0, 0,
         "Test frequency [Hz] 0: the transformer's frequency must lie above 0."},
        {"autotransformer, secondary above primary", autoPair("220"), "sgRatingsConnections", 2, 1,
         "Ratings, Sec.: L-L voltage [kV] 220 is not below the Prim. winding's 110: the autotransformer's series "
         "winding would get -63.50852961 kV"},
        {"autotransformer, equal voltages", autoPair("110"), "sgRatingsConnections", 2, 1,
         "Ratings, Sec.: L-L voltage [kV] 110 is not below the Prim. winding's 110"},
        {"rated power 0", cell("sgRatingsConnections", 1, 2, "0"), "sgRatingsConnections", 1, 2,
         "Ratings, Prim.: Power [MVA] 0: a winding's rated power must lie above 0."},
        {"negative impedance", cell("sgShortPos", 1, 1, "-10"), "sgShortPos", 1, 1,
         "Short circuit, positive sequence, P-S: Imp. (%) -10: a short-circuit impedance must lie above 0 (a "
         "negative one is not the same as a positive)."},
        {"zero impedance", cell("sgShortPos", 1, 1, "0"), "sgShortPos", 1, 1,
         "Short circuit, positive sequence, P-S: Imp. (%) 0"},
        {"zero test power", cell("sgShortPos", 2, 1, "0"), "sgShortPos", 2, 1,
         "Short circuit, positive sequence, P-S: Pow. (MVA) 0"},
        {"negative losses", cell("sgShortPos", 3, 1, "-80"), "sgShortPos", 3, 1,
         "Short circuit, positive sequence, P-S: Loss (kW) -80: losses cannot be negative."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Dialog t;
        t.comp.Record = TwoWinding();
        int order = 0;
        // Gives the component a built model first, so that there is something the refused OK could
        // damage. The bytes for the comparison are taken after this.
        ASSERT_TRUE(BuildModel(t.comp.Record, order));
        t.comp.MatrixOrder = uint8_t(order);
        const TXfmrBytes before = EncodeXfmr(t.comp.Record);
        t.d.Modal = [&](TXfmrDialogLogic& d) {
            r.type(d);
            EXPECT_FALSE(d.OKBtnClick());
            EXPECT_EQ(d.FocusControl, Q(r.control));
            if (r.col > 0) {
                EXPECT_EQ(d.G(Q(r.control)).Col, r.col);
                EXPECT_EQ(d.G(Q(r.control)).Row, r.row);
            }
            // OK was refused, so the user is taken to cancel; OpenXFMR must then report false.
            return false;
        };
        EXPECT_FALSE(t.d.OpenXFMR(t.comp));
        const QStringList said = t.messages();
        // Exactly one message: the build stops at the first impossible value and does not list
        // what follows from it.
        ASSERT_EQ(said.size(), 1) << said.join(Q("|")).toStdString();
        // Compares only the beginning, since several rows give just the part up to the field and
        // its value.
        EXPECT_TRUE(said[0].startsWith(Q("Error building the matrices\n") + QString::fromUtf8(r.message)))
            << said[0].toStdString();
        EXPECT_EQ(EncodeXfmr(t.comp.Record), before);
        EXPECT_EQ(t.comp.MatrixOrder, order);
    }
}

} // namespace xfmr_dialog_test
