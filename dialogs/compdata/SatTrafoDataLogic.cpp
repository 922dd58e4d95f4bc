/*
 * Translates between the data items of a saturable transformer and a panel with a winding grid,
 * coupling choices and phase shifts. Three component types use the panel, each with its own item
 * numbers, so loading and storing branch in the same way and must keep matching numbers. For the
 * type with couplings, a winding's coupling and phase share one coded item. Coupling and winding
 * count also decide which nodes are enabled, so changing them rebuilds the node list. Other
 * components fall back to the base class's data grid.
 */
#include "dialogs/compdata/SatTrafoDataLogic.h"

#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "services/MsgBoxes.h"

#include <cmath>

namespace rz {

namespace {

constexpr int kMaxWindings = 6;
constexpr int kSatNodes = 12;

QString lHeader(double xopt) { return xopt != 0 ? QStringLiteral("L [ohm]") : QStringLiteral("L [mH]"); }

} // namespace

// Packs coupling and phase into one number whose sign follows the phase: coupling 1 with phase 30
// gives 2030, with phase -30 it gives -2030. Adding 1 keeps coupling 0 apart from a code of 0.
double CouplingCode(int coupling, double phi)
{
    const double sign = phi >= 0 ? 1 : -1;
    return sign * (coupling + 1) * 1000 + phi;
}

// Rounding to the nearest thousand splits the code again: -2030 gives k = -2, so coupling 1 and
// phase -30. This works while the phase stays below 500 in size. A code of 0 gives coupling -1,
// which is out of range and becomes Y with phase 0.
void DecodeCoupling(double code, int& coupling, double& phi)
{
    const int k = RoundEven(code / 1000);
    coupling = std::abs(k) - 1;
    phi = code - 1000.0 * k;
    if (coupling < cpY || coupling > cpZ) {
        coupling = cpY;
        phi = 0;
    }
}

// Z has no list because its phase is typed in an edit. Two D windings differ by multiples of 60,
// and Y against D by odd multiples of 30.
QStringList PhaseShiftItems(int primary, int other)
{
    static const QStringList wyeOdd = {QStringLiteral("30"),  QStringLiteral("90"),  QStringLiteral("150"),
                                       QStringLiteral("210"), QStringLiteral("270"), QStringLiteral("330")};
    if (other == cpZ)
        return {};
    if (other == cpA)
        return {QStringLiteral("0")};
    if (primary == cpD) {
        if (other == cpY)
            return wyeOdd;
        return {QStringLiteral("0"),   QStringLiteral("60"),  QStringLiteral("120"),
                QStringLiteral("180"), QStringLiteral("240"), QStringLiteral("300")};
    }
    if (other == cpY)
        return {QStringLiteral("0"), QStringLiteral("120"), QStringLiteral("240")};
    return wyeOdd;
}

const QStringList& SatTrafoDataFormLogic::CouplingItems()
{
    static const QStringList items = {QStringLiteral("Y"), QStringLiteral("D"), QStringLiteral("A"),
                                      QStringLiteral("Z")};
    return items;
}

// Selects the first entry of the new list, so a caller that wants to keep a phase must set the
// text afterwards, as LoadForm does.
void SatTrafoDataFormLogic::FillPhaseShifts(int winding, int primary, int other)
{
    PhaseList[size_t(winding)] = PhaseShiftItems(primary, other);
    const QStringList& l = PhaseList[size_t(winding)];
    PhaseListText[size_t(winding)] = l.isEmpty() ? QString() : l.first();
}

// The panel takes the place of the data grid, so no rows are loaded while it is visible.
void SatTrafoDataFormLogic::LoadData()
{
    if (PanelVisible) {
        DataGridVisible = false;
        return;
    }
    BranchDataFormLogic::LoadData();
}

// A winding shows either the phase edit (coupling Z) or the list, not both. The primary has no
// list, and the tertiary shows neither without a third winding.
void SatTrafoDataFormLogic::showPhaseControls()
{
    const bool three = Wind3Checked;
    for (int w = wP; w <= wT; ++w) {
        const bool shown = w != wT || three;
        PhaseEditVisible[size_t(w)] = shown && CouplingIndex[size_t(w)] == cpZ;
        PhaseListVisible[size_t(w)] = w != wP && shown && !PhaseEditVisible[size_t(w)];
    }
    TertiaryCouplingVisible = three;
}

namespace {

// The winding voltages' header in the unit the component's items carry (the
// deck passes them as typed): kV in the standard library.
QString voltageHeader(const TRorazodComp& c, int item)
{
    const TData* d = c.GetData(item);
    const QString unit = d ? static_cast<const QString&>(d->Unit).trimmed() : QString();
    // An item without a unit, or with "-", is labelled kV.
    return QStringLiteral("U [") + (unit.isEmpty() || unit == QLatin1String("-") ? QStringLiteral("kV") : unit) +
           QLatin1Char(']');
}

} // namespace

void SatTrafoDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    OutputIndex = std::clamp(int(c.Output), 0, 4);
    PanelVisible = isSat() || isTrafoS() || isSat1();
    if (PanelVisible) {
        I0 = c.GetDataText(1);
        F0 = c.GetDataText(2);
        const QString l = lHeader(Xopt());
        for (auto& row : Grid)
            row.fill(QString());
        if (isTrafoS() || isSat1()) {
            Grid[0] = {QStringLiteral("Wind"), voltageHeader(c, 6), QStringLiteral("R [ohm]"), l};
            for (int r = 1; r <= kMaxWindings; ++r)
                Grid[size_t(r)][0] = QString::number(r);
            Leg3Visible = false;
            R0Visible = false;
            Wind3Visible = false;
            CouplingVisible = false;
            Rm = c.GetDataText(3);
            GridCols = 4;
            if (isTrafoS()) {
                RmsChecked = c.GetDataValue(10) > 0;
                // The grid columns are U, R, L while the items run R, L, U, so the first winding
                // reads items 6, 4 and 5. StoreForm uses the same table.
                const int items[2][3] = {{6, 4, 5}, {9, 7, 8}};
                for (int r = 0; r < 2; ++r)
                    for (int k = 0; k < 3; ++k)
                        Grid[size_t(r) + 1][size_t(k) + 1] = c.GetDataText(items[r][k]);
                NumWindings = 2;
                GridRows = 3;
                WindingsVisible = false;
            } else {
                RmsChecked = c.GetDataValue(23) > 0;
                WindingsVisible = true;
                NumWindings = std::clamp(RoundEven(c.GetDataValue(22)), 2, kMaxWindings);
                for (int r = 1; r <= kMaxWindings; ++r) {
                    // Winding r has R, L and U in items 3r+1, 3r+2 and 3r+3; for winding 2 these
                    // are 7, 8 and 9. All six windings are read, even if fewer are shown.
                    Grid[size_t(r)][1] = c.GetDataText(3 * r + 3);
                    Grid[size_t(r)][2] = c.GetDataText(3 * r + 1);
                    Grid[size_t(r)][3] = c.GetDataText(3 * r + 2);
                }
                GridRows = NumWindings + 1;
                // Set only now that NumWindings is known, because BuildNodeList uses it once this
                // flag is true.
                panelLoaded_ = true;
                BuildNodeList();
            }
        } else {
            Leg3Visible = true;
            // Item 3 is both the R0 value and the switch: a value above 0 checks the box, and
            // StoreForm writes 0 for an unchecked one.
            Leg3Checked = c.GetDataValue(3) > 0;
            R0Visible = Leg3Checked;
            WindingsVisible = false;
            RmsChecked = c.GetDataValue(18) > 0;
            R0 = c.GetDataText(3);
            Rm = c.GetDataText(4);
            Wind3Visible = true;
            Wind3Checked = c.GetDataValue(17) > 0;
            CouplingVisible = true;
            const int codeItems[3] = {8, 12, 16};
            std::array<double, 3> phi{};
            for (int w = wP; w <= wT; ++w)
                DecodeCoupling(c.GetDataValue(codeItems[w]), CouplingIndex[size_t(w)], phi[size_t(w)]);
            // The lists are filled before the stored phases are selected, since filling overwrites
            // the selection. A stored phase that is not in its list leaves the text empty.
            FillPhaseShifts(wS, CouplingIndex[wP], CouplingIndex[wS]);
            FillPhaseShifts(wT, CouplingIndex[wP], CouplingIndex[wT]);
            for (int w = wP; w <= wT; ++w) {
                PhaseEdit[size_t(w)] = GeneralText(phi[size_t(w)]);
                if (w != wP)
                    PhaseListText[size_t(w)] =
                        PhaseList[size_t(w)].contains(PhaseEdit[size_t(w)]) ? PhaseEdit[size_t(w)] : QString();
            }
            SecListEnabled = CouplingIndex[wP] != cpA;
            showPhaseControls();
            Grid[0] = {QString(), QStringLiteral("Prim."), QStringLiteral("Sec."), QStringLiteral("Tert.")};
            Grid[1][0] = voltageHeader(c, 5);
            Grid[2][0] = QStringLiteral("R [ohm]");
            Grid[3][0] = l;
            // Each winding takes four items, the fourth being its coupling code: column 2 reads
            // items 9, 10 and 11, and item 12 holds the code.
            for (int col = 1; col <= 3; ++col)
                for (int r = 1; r <= 3; ++r)
                    Grid[size_t(r)][size_t(col)] = c.GetDataText(r + 4 * col);
            GridRows = 4;
            GridCols = Wind3Checked ? 4 : 3;
            panelLoaded_ = true;
            StoreNodes();
            BuildNodeList();
        }
    }
    // LoadData tests PanelVisible, so the panel is settled before the base class loads.
    BranchDataFormLogic::LoadForm(withData, withNodes);
    Caption = QStringLiteral("Saturable transformer: ") + TRorazodComp::BareSupportName(EditedComp->SupportName);
}

// Sets nodes 4 to 7 on or off afresh, so dropping the third winding also turns off 6 and 7. Nodes
// 1 to 3 are left as they are.
void SatTrafoDataFormLogic::enableSatNodes()
{
    TRorazodComp& c = *EditedComp;
    auto enable = [&](int n, bool on) {
        if (TNode* node = c.GetNode(n))
            node->Enabled = on;
    };
    const int p = CouplingIndex[wP], s = CouplingIndex[wS], t = CouplingIndex[wT];
    enable(4, p == cpY || p == cpA || p == cpZ);
    enable(5, s == cpY || s == cpZ);
    enable(6, Wind3Checked);
    enable(7, Wind3Checked && (t == cpY || t == cpZ));
}

// Until panelLoaded_ is set, the couplings and winding count do not yet reflect the component, so
// the node flags are left alone and only the base list is built.
void SatTrafoDataFormLogic::BuildNodeList()
{
    if (panelLoaded_) {
        TRorazodComp& c = *EditedComp;
        if (isSat()) {
            enableSatNodes();
        } else if (isSat1()) {
            for (int n = 1; n <= kSatNodes; ++n)
                if (TNode* node = c.GetNode(n)) {
                    // Each winding has two nodes: 3 windings enable nodes 1 to 6 and disable 7 to
                    // 12.
                    node->Enabled = n <= 2 * NumWindings;
                    node->Internal = false;
                }
        }
    }
    BranchDataFormLogic::BuildNodeList();
    if (panelLoaded_)
        LoadNodes();
}

// Does nothing once ok is false, so a chain of calls stops writing at its first failure while the
// earlier values stay stored.
bool SatTrafoDataFormLogic::put(bool& ok, const QString& text, int n)
{
    if (ok)
        ok = EditedComp->TrySetDataText(text, n);
    return ok;
}

bool SatTrafoDataFormLogic::putValue(bool& ok, double x, int n)
{
    if (!ok)
        return false;
    try {
        EditedComp->SetDataValue(n, x);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        ok = false;
    }
    return ok;
}

// A primary without a phase edit counts as 0. Otherwise the phase comes from the edit if it is
// shown, else from the list.
double SatTrafoDataFormLogic::phaseOf(int winding) const
{
    const QString& text = PhaseEditVisible[size_t(winding)] || winding == wP ? PhaseEdit[size_t(winding)]
                                                                             : PhaseListText[size_t(winding)];
    if (winding == wP && !PhaseEditVisible[wP])
        return 0;
    return EvaluateDefault(text, 0);
}

// The base result starts the chain, so a failed base store keeps the panel values from being
// written. Output is set regardless.
bool SatTrafoDataFormLogic::StoreForm()
{
    bool ok = BranchDataFormLogic::StoreForm();
    TRorazodComp& c = *EditedComp;
    c.Output = uint8_t(OutputIndex);
    if (!PanelVisible)
        return ok;
    put(ok, I0, 1);
    put(ok, F0, 2);
    if (isSat1()) {
        put(ok, Rm, 3);
        putValue(ok, RmsChecked ? 1 : 0, 23);
        putValue(ok, NumWindings, 22);
        // Windings beyond NumWindings are not written, so the component keeps their old values.
        for (int r = 1; r <= NumWindings; ++r) {
            put(ok, Grid[size_t(r)][1], 3 * r + 3);
            put(ok, Grid[size_t(r)][2], 3 * r + 1);
            put(ok, Grid[size_t(r)][3], 3 * r + 2);
        }
    } else if (isTrafoS()) {
        putValue(ok, RmsChecked ? 1 : 0, 10);
        put(ok, Rm, 3);
        const int items[2][3] = {{6, 4, 5}, {9, 7, 8}};
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                put(ok, Grid[size_t(r) + 1][size_t(k) + 1], items[r][k]);
    } else {
        put(ok, R0, 3);
        put(ok, Rm, 4);
        // Must follow the write of R0 to the same item, so that the 0 wins when the box is
        // unchecked.
        if (!Leg3Checked)
            putValue(ok, 0, 3);
        putValue(ok, Wind3Checked ? 1 : 0, 17);
        putValue(ok, RmsChecked ? 1 : 0, 18);
        putValue(ok, CouplingCode(CouplingIndex[wP], phaseOf(wP)), 8);
        putValue(ok, CouplingCode(CouplingIndex[wS], phaseOf(wS)), 12);
        if (Wind3Checked)
            putValue(ok, CouplingCode(CouplingIndex[wT], phaseOf(wT)), 16);
        // A two-winding transformer keeps its tertiary values.
        const int lastCol = Wind3Checked ? 3 : 2;
        for (int col = 1; col <= lastCol; ++col)
            for (int r = 1; r <= 3; ++r)
                put(ok, Grid[size_t(r)][size_t(col)], r + 4 * col);
        enableSatNodes();
    }
    return ok;
}

// Keeps A on both primary and secondary or on neither: an A primary forces an A secondary, and
// with another primary an A secondary becomes Y. Nodes are stored before the rebuild because
// BuildNodeList loads them again. Refilling the lists at the end resets both phase choices to
// their first entry, whichever winding changed.
void SatTrafoDataFormLogic::CouplingChange(int winding, int coupling)
{
    CouplingIndex[size_t(winding)] = coupling;
    if (CouplingIndex[wP] == cpA)
        CouplingIndex[wS] = cpA;
    else if (CouplingIndex[wS] == cpA)
        CouplingIndex[wS] = cpY;
    SecListEnabled = CouplingIndex[wP] != cpA;
    if (!SecListEnabled)
        PhaseListText[wS] = QStringLiteral("0");
    showPhaseControls();
    StoreNodes();
    BuildNodeList();
    FillPhaseShifts(wS, CouplingIndex[wP], CouplingIndex[wS]);
    FillPhaseShifts(wT, CouplingIndex[wP], CouplingIndex[wT]);
}

bool SatTrafoDataFormLogic::PhaseShiftEditExit(int winding)
{
    bool ok = false;
    const double v = EvaluateExpression(PhaseEdit[size_t(winding)], ok);
    // Both ends and 0 are excluded: -30 and 59.9 pass, while 60, 0 and text that does not evaluate
    // are refused.
    if (ok && v != 0 && std::abs(v) < 60)
        return true;
    ShowInformation(Ui(), QStringLiteral("Illegal phase shift value, legal range is <-60,0> & <0,60>"));
    return false;
}

// Changes only the dialog; the component's item 3 follows in StoreForm.
void SatTrafoDataFormLogic::Leg3Click(bool checked)
{
    Leg3Checked = checked;
    R0Visible = checked;
}

void SatTrafoDataFormLogic::Wind3Click(bool checked)
{
    Wind3Checked = checked;
    showPhaseControls();
    GridCols = checked ? 4 : 3;
    StoreNodes();
    BuildNodeList();
}

// A request for 7 gives 6 windings and 7 grid rows, one being the header. The grid texts are kept,
// so a winding hidden here shows its values again when the count rises.
void SatTrafoDataFormLogic::NumWindingsChange(int windings)
{
    NumWindings = std::clamp(windings, 2, kMaxWindings);
    GridRows = NumWindings + 1;
    BuildNodeList();
}

// Chooses the characteristic's axis titles from the rms flag. Without the panel, the flag is the
// last data row, read as typed so that an edit not yet stored counts; the stored value is the
// fallback. DataIndex is 1-based, so the row count is also the last row's index.
void SatTrafoDataFormLogic::PageChanging()
{
    bool rms = false;
    if (PanelVisible) {
        rms = RmsChecked;
    } else if (DataGridVisible && !DataRows.empty()) {
        const size_t last = DataRows.size();
        const int item = last < DataIndex.size() ? DataIndex[last] : 0;
        rms = EvaluateDefault(DataRows.back().c2, EditedComp->GetDataValue(item)) > 0;
    }
    Characteristic.XHeader = rms ? QStringLiteral("I [A]rms") : QStringLiteral("I [A]");
    Characteristic.YHeader = rms ? QStringLiteral("U [V]rms") : QStringLiteral("Fluxlinked [Wb-T]");
}

} // namespace rz
