/*
 * Runs the entry dialog of the hybrid transformer without drawing anything: its controls are named
 * texts, check marks, indexes and grids that a user interface can show. Begin clones the
 * component, FillControls spreads the clone's record over the controls, and ReadAndCheck collects
 * them back into it; Finish copies the clone over the original when the dialog is accepted. The
 * pages for inductance, resistance, capacitance and core hold twin copies of some entries, so
 * pcXFMRChanging has to spread the current page's copies before the controls are read. FUpdating
 * blocks that reading while the controls are being filled. Model building, the curve views and
 * file export work on the clone's record after such a reading, and report trouble through the UI
 * services.
 */
#include "transformers/hybrid/XfmrDialog.h"
#include "transformers/TransformerChecks.h"

#include "model/ExprHelpers.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "services/UiServices.h"
#include "transformers/hybrid/XfmrCore.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace rz {

using transformers::tBasedOn;
using transformers::tXFMR;

namespace {

// The steel table of the core page: a, b, c, d, e and the density.
struct TSteel {
    // The row's position is its meaning: cbCoreMaterial's index selects the row and is stored as
    // Core.Material, so inserting or reordering rows changes the steel of records already saved.
    const char* name;
    double a, b, c, d, e, s;
};
// Row 0 stands for manual entry. SetDefaults takes starting constants from it, while
// cbCoreMaterialChange returns before copying it, so that a switch to manual keeps the texts for
// editing.
constexpr TSteel kSteelTable[6] = {
    {"Manual", 6.0, 0.5, 0.0, 0.35, 0.001, 7500},
    {"M2", 6.0, 0.5, 0.0, 0.274, 0.00125, 7650},
    {"M4", 6.0, 0.523, 0.0, 0.339, 0.00125, 7650},
    {"M6", 6.0, 0.5, 0.0, 0.451, 0.00125, 7650},
    {"METGLASS 2605TCA", 0.4, 0.66, 0.0, 0.339, 0.00125, 7180},
    {"XYZ", 5.0, 0.5, 0.0, 0.4, 0.001, 7500},
};

// These letters are also data: ReadAndCheck finds a winding's place in the sequence by comparing
// the SeqBtn texts with them, so the four must stay distinct.
const char* const kWindingNames[4] = {"P", "S", "T", "Q"};
// The order is cumulative, so the first n(n-1)/2 names cover exactly the pairs of n windings: one
// for two windings, three for three, six for four. The same order indexes the short-circuit rows
// and the typical X and R values.
const char* const kPairNames[6] = {"P-S", "P-T", "S-T", "P-Q", "S-Q", "T-Q"};
// Cumulative like the pair names: the first n(n+1)/2 rows cover the ground and pair capacitances
// of n windings, which gives 3, 6 and 10 rows for two, three and four windings.
const char* const kCapRows[10] = {"P-G", "S-G", "P-S", "T-G", "S-T", "T-P", "Q-G", "P-Q", "S-Q", "T-Q"};
// Limbs are listed so that a core type needs a leading part of the list. cbTypeOfCoreChange shows
// the first 3, 5, 7 or 10 of them for types 0 to 3.
const char* const kInitialRows[10] = {"leg-A",   "leg-B",   "leg-C", "yoke-AB", "yoke-BC",
                                      "out-A",   "out-C",   "limb-A", "limb-B", "limb-C"};
// ShowViewPictures picks by position: 0 to 2 are the first winding type with two to four windings,
// 3 to 5 the same for pancakes, 6 and 7 the tank views of both, and 8 to 12 core types 0 to 4.
const char* const kPictures[13] = {"iCSyl2", "iCSyl3", "iCSyl4", "iCPan2", "iCPan3", "iCPan4", "iTsyl",
                                   "iTpan",  "iCoreT", "iCore3", "iCore5", "iCoreSA", "iCoreSB"};

QString S(const char* s) { return QString::fromLatin1(s); }
QString general(double x) { return FormatGeneral(x); }
// Serves the phase shifts and the resistance portion, which the record takes from a float; about
// seven significant digits are all that type carries.
QString general7(double x) { return FormatFloatGeneral(x, 7, 1); }

// A value shown as a number: the text evaluated, `old` when it does not.
double value(const QString& text, double old) { return EvaluateDefault(text, old); }

// The value of a text that evaluates; `v` stays as it was when the text
// does not.
bool tryValue(const QString& text, double& v)
{
    // The evaluation goes into a local first, so the caller's value is untouched on failure
    // whatever TryEvaluate does with its output.
    double x = 0;
    if (!TryEvaluate(text, x))
        return false;
    v = x;
    return true;
}

// An integer edit: the old value unless the text is an integer.
int32_t integer(const QString& text, int32_t old)
{
    // Unlike value(), this takes no expressions: "2+3" or "4.0" does not convert and leaves the
    // old count in place.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : old;
}

// Rounds to three decimals, so 12.3456 becomes 12.346 and anything below 0.0005 in size becomes 0.
// SetDefaults uses it on stored data values before they are shown as entries.
double r3(double x) { return std::nearbyint(x * 1000.0) / 1000.0; }

// The position in the letter string is the code the record stores: Y is 0, D is 1, A is 2 and Z is
// 3. Empty, longer or lower-case text gives 4, which connLetter turns back into an empty cell.
// ReadAndCheck relies on D being 1 for the phase voltages.
uint8_t connCode(const QString& text)
{
    static const QString letters = QStringLiteral("YDAZ");
    if (text.size() == 1) {
        const int k = int(letters.indexOf(text));
        if (k >= 0)
            return uint8_t(k);
    }
    return 4;
}

// Inverse of connCode and bound to the same letter order. The range test also keeps the index
// inside the literal for a damaged code.
QString connLetter(uint8_t code)
{
    return code <= 3 ? QString(QLatin1Char("YDAZ"[code])) : QString();
}

void message(UiServices& ui, std::string_view text)
{
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    ShowError(ui, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// A fault of the data the user must mend: its message is shown.
class EDialogCheck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// ---- TXfmrGrid

QString TXfmrGrid::Cell(int c, int r) const
{
    // A position outside the grid reads as an empty text rather than failing.
    return Inside(c, r) ? Cells[size_t(c)][size_t(r)] : QString();
}

void TXfmrGrid::SetCell(int c, int r, const QString& text)
{
    // Writes outside the grid are dropped silently, so loops may run over a fixed number of rows
    // or columns.
    if (Inside(c, r))
        Cells[size_t(c)][size_t(r)] = text;
}

// Both ranges are inclusive and the rows come first: Clear(1, 9, 0, 4) empties rows 1 to 9 in
// columns 0 to 4 and leaves the headings in row 0.
void TXfmrGrid::Clear(int r1, int r2, int c1, int c2)
{
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r)
            SetCell(c, r, QString());
}

// ---- the core settings window

bool TXfmrCoreSettings::CoreSettings(transformers::tCore& core, bool allowSetLa,
                                     const std::function<bool(TXfmrCoreSettings&)>& modal)
{
    // Six significant digits suit these settings, which go back into the core as single-precision
    // values.
    auto six = [](double x) { return FormatFloatGeneral(x, 6, 1); };
    rgFrolich = core.FrolichOrder;
    rgTypeL = core.TypeInductance;
    // A loss of 0 under inductance type 2 counts as not yet set. The default goes into the core
    // before the window opens, so it remains even if the window is then cancelled.
    if (core.TypeInductance == 2 && core.HystLoss == 0)
        core.HystLoss = 50;
    leCoreLossHyst = six(core.HystLoss);
    cbCoreCurrent = core.CurrentOutput;
    cbCoreFlux = core.FluxOutput;
    // Has to follow the line that fills leCoreLossHyst, because for a type other than 2 it
    // replaces that text with "0", which is then what an accepted window stores.
    rgTypeLClick();
    // A zero-sequence inductance of 0 is the stored form of "omitted". On acceptance the ticked
    // box writes 0 again, whatever the hidden edit still holds. The damping resistance below works
    // in the same way.
    cbOmitZeroSeq = core.ZeroInductance == 0;
    eZeroValue = six(core.ZeroInductance);
    cbOmitZeroSeqClick();
    leLinf = six(core.FinalSlopeInductance);
    cbRDampFinalSlope = core.DampingResistance == 0;
    eDampingValue = six(core.DampingResistance);
    cbRDampFinalSlopeClick();
    eNumPoints = QString::number(std::clamp(core.SaturationPointSetting(), kMinPoints, kMaxPoints));
    cbFinalSeg = core.FinalSeg;
    rbLaUnitsmH = !core.LaUnits;
    // Exactly one of the two panels shows. Only with the first one can the estimate be requested,
    // as the test for the -1 marker below looks at its visibility.
    LaPanelVisible = allowSetLa;
    DesignLaPanelVisible = !allowSetLa;
    cbLaEstimateClick();
    // Without a modal callback the window counts as cancelled. The entries move into the core only
    // past this point.
    if (!modal || !modal(*this))
        return false;
    core.FrolichOrder = int8_t(rgFrolich);
    core.TypeInductance = uint8_t(rgTypeL);
    core.ZeroInductance = cbOmitZeroSeq ? 0.0f : float(EvaluateDefault(eZeroValue, 0));
    core.DampingResistance = cbRDampFinalSlope ? 0.0f : float(EvaluateDefault(eDampingValue, 0));
    core.FinalSlopeInductance = float(EvaluateDefault(leLinf, 0.1));
    core.HystLoss = float(EvaluateDefault(leCoreLossHyst, 50));
    core.CurrentOutput = uint8_t(cbCoreCurrent);
    core.FluxOutput = uint8_t(cbCoreFlux);
    // -1 is a request and not an inductance: cbCoreSettingsClick sees the negative value, runs a
    // core fit and replaces it. The line must come after the one that stores leLinf, or the marker
    // would be overwritten.
    if (LaPanelVisible && cbLaEstimate)
        core.FinalSlopeInductance = -1;
    // The settings object outlives the call, so the box is cleared and the edit enabled again;
    // otherwise the next accepted window would request another estimate.
    cbLaEstimate = false;
    cbLaEstimateClick();
    bool ok = false;
    // Text that is not an integer gives two points, not the previous count; a number out of range
    // is pulled to the nearest limit.
    const int n = eNumPoints.trimmed().toInt(&ok);
    // The saturation curves hold ten points and the fit's exponent table
    // eight: the count stays within 1..8.
    core.CurvePoints = uint16_t(ok ? std::clamp(n, kMinPoints, kMaxPoints) : 2);
    core.FinalSeg = cbFinalSeg;
    core.LaUnits = !rbLaUnitsmH;
    return true;
}

void TXfmrCoreSettings::rgTypeLClick()
{
    // The hysteresis share applies to inductance type 2 alone. Leaving that type sets the text to
    // "0", and coming back to it within the window does not restore the earlier number.
    leCoreLossHystEnabled = rgTypeL == 2;
    if (!leCoreLossHystEnabled)
        leCoreLossHyst = QStringLiteral("0");
}

void TXfmrCoreSettings::cbLaEstimateClick() { leLinfEnabled = !cbLaEstimate; }
void TXfmrCoreSettings::cbOmitZeroSeqClick() { eZeroValueVisible = !cbOmitZeroSeq; }
void TXfmrCoreSettings::cbRDampFinalSlopeClick() { eDampingValueVisible = !cbRDampFinalSlope; }

// ---- the dialog

TXfmrDialogLogic::TXfmrDialogLogic(UiServices& ui) : ui_(ui)
{
    // Has to run first: windings() looks up its index with at(), which throws for a control that
    // has not been declared, and the calls below all build on declared controls.
    declare();
    SetupGrids();
    cbNumWindingsChange();
    cbTypeOfCoreChange();
    cbAverageCurrClick();
    cbRFreqDepClick();
}

TXfmrDialogLogic::~TXfmrDialogLogic() = default;

// Creates the entries of the control maps with their starting values: first a blanket value for a
// whole list of names, then the few that differ. A new control must be added to the map of its
// kind here before any handler uses it.
void TXfmrDialogLogic::declare()
{
    for (const char* n :
         {"eFreq", "leLPancakes", "leLIturns", "leLCoreDiam", "leRIturns", "leCCoreDiam", "leCTankdiam",
          "leCPhaseDist", "leCe_er", "leCPancakes", "leCTankDist", "leCCouplingFactor", "leCoreA", "leCoreB",
          "leCoreD", "leCoreE", "leCoreS", "leCoreIturns", "leBIL", "leBmax", "lePmax", "lePResPortion",
          "lCoreTestPower", "EditComment", "LabelEdit", "OrderEdit", "eHide", "rbRf1", "rbRf1.hint", "SeqBtn1",
          "SeqBtn2", "SeqBtn3", "SeqBtn4", "lRfFitError"})
        Text[S(n)] = QString();
    T(S("lePResPortion")) = QStringLiteral("0.5");
    T(S("leBmax")) = QStringLiteral("1.7");
    T(S("lePmax")) = QStringLiteral("1.46");
    T(S("leCCouplingFactor")) = QStringLiteral("0.3");
    T(S("rbRf1")) = QStringLiteral("R~Cigre");
    T(S("OrderEdit")) = QStringLiteral("0");
    for (int k = 0; k < 4; ++k)
        Text[QStringLiteral("SeqBtn%1").arg(k + 1)] = S(kWindingNames[k]);
    for (const char* n :
         {"cbExtNeutral", "cbHideCoreNodes", "cbLEstimateA1", "cbCEstimateA1", "cbRFreqDep", "rbLf0", "rbLf1",
          "rbRf0", "rbRf1", "cbLZeroAvail", "cbRZeroAvail", "cbCoreZeroAvail", "cbAverageCurr",
          "cbLTypicalVisible", "cbRTypicalVisible", "cbCTypicalVisible", "cbCoreTypicalVisible", "cbBILavail",
          "cbIndividualCore", "cbInitializeCore", "cbCouplingRatioAvail", "cbHide"})
        Checked[S(n)] = false;
    C(S("rbLf0")) = true;
    C(S("rbRf0")) = true;
    C(S("cbAverageCurr")) = true;
    for (const char* n : {"cbNumPhases", "cbNumWindings", "cbTypeOfCore", "cbLBasedOn", "cbRBasedOn", "cbCBasedOn",
                          "cbCoreBasedOn", "cbLTypeOfWinding", "cbCTypeOfWinding", "cbCoreMaterial",
                          "cbExcitationAt", "cbPhaseCapAt", "cbCooling"})
        Index[S(n)] = 0;
    // Indexes are not the values themselves: cbNumPhases 1 means three phases (2*1+1) and
    // cbNumWindings 1 means three windings (1+2).
    I(S("cbNumPhases")) = 1;
    I(S("cbNumWindings")) = 1;
    I(S("cbTypeOfCore")) = 1;
    for (const char* n :
         {"pCTestReportP", "pLDesign", "pLTestReport", "pLTypical", "pRDesign", "pRTestReport", "pRTypical",
          "pCDesign", "pCTestReport", "pCTypical", "pCoreAll", "pCoreDesign", "pCoreTestReport", "pCoreTypical",
          "SeqBtn3", "SeqBtn4", "leLPancakes", "leCPancakes", "leCTankDist", "pLZero", "pRZero", "pCoreZero",
          "bViewRf", "bViewXf", "RfPanel", "LfPanel", "lRfFitError", "leBIL", "leCCouplingFactor", "cbIndividualCore", "eHide",
          "gbL", "gbR", "gbC", "gbIm"})
        Visible[S(n)] = true;
    // ShowViewPictures turns on the one picture that fits the chosen view; with vt at 0 none is
    // shown.
    for (const char* n : kPictures)
        Visible[S(n)] = false;
    for (const char* n : {"leCoreA", "leCoreB", "leCoreD", "leCoreE", "leCoreS", "cbNumPhases", "Help",
                          "bEditDefinitions"})
        Enabled[S(n)] = true;
    E(S("cbNumPhases")) = false;
    for (const char* n :
         {"sgLDesign", "sgCDesign", "sgRDesign", "sgShortPos", "sgShortZero", "sgRShortPos", "sgRShortZero",
          "sgLTypical", "sgRTypical", "sgCTypical", "sgCTestReportW", "sgCTestReportP", "sgOpenPos", "sgOpenZero",
          "sgCoreRatios", "sgCoreDim", "sgCoreInitial", "sgCoreIndividual", "sgCoreTypical",
          "sgRatingsConnections"})
        Grids[S(n)] = TXfmrGrid{};
    ConnItems = {S("Y"), S("D"), S("A"), S("Z")};
}

// With no component open the angle reads as 0.
int16_t TXfmrDialogLogic::CapAngle() const { return op_ ? op_->CapAngl : 0; }

// The list begins at two windings, so indexes 0, 1 and 2 give 2, 3 and 4. Grid sizes and loop
// limits throughout the dialog hang on this number.
int TXfmrDialogLogic::windings() const { return Index.at(S("cbNumWindings")) + 2; }

// ---- opening and closing

void TXfmrDialogLogic::Begin(TRorazodXFMR& obj)
{
    // Arms BasedOnContextPopup to swallow its first call after opening, so that this call does not
    // clear a selection.
    FPreventContext = true;
    // Editing happens on a clone, so cancelling needs no undo: the original stays as it was until
    // Finish assigns the clone to it.
    auto copy = obj.Clone();
    op_.reset(dynamic_cast<TRorazodXFMR*>(copy.release()));
    // SetDefaults reads data numbers up to 23 (19 + 2*2 for the last core ratio), and the winding
    // nodes reach number 9, so the counts are set before either is used.
    op_->SetDataCount(23);
    op_->SetNodeCount(10);
    // Kept as a plain pointer that is not owned. The object must outlive the dialog session,
    // because Finish, BuildModel and bViewFiClick use it.
    old_ = &obj;
    vt = 0;
    Caption = HdrTitle + QStringLiteral(": ") + op_->Id;
    // A component that was never opened has no record of its own entries yet, so one is made from
    // its data values. Its Id is cleared and the caption goes back to the bare title.
    if (op_->Unopened) {
        op_->Id.clear();
        SetDefaults();
        SetupGrids();
        Caption = HdrTitle;
    }
    // Clears what an earlier session may have left, since Finish reads the flag to decide whether
    // the component needs an update.
    Modified = false;
    FillControls();
}

// The clone is assigned only on acceptance and before it is released. NeedsUpdate is raised on the
// clone first, so that the assignment can carry it over. Either way op_ ends empty, which is what
// the handlers test before touching the record.
void TXfmrDialogLogic::Finish(bool ok)
{
    if (ok && op_ && old_) {
        op_->Unopened = false;
        if (Modified)
            op_->NeedsUpdate = true;
        old_->Assign(*op_);
    }
    op_.reset();
    old_ = nullptr;
}

// Begin and Finish enclose the modal call, and Finish must run after a cancel too, to drop the
// clone. Without a Modal callback the session counts as cancelled.
bool TXfmrDialogLogic::OpenXFMR(TRorazodXFMR& obj)
{
    Begin(obj);
    const bool ok = Modal ? Modal(*this) : false;
    Finish(ok);
    return ok;
}

void TXfmrDialogLogic::SetDefaults()
{
    tXFMR& x = op_->Record;
    // Starts from the zero record, so a field not named below keeps the value ZeroXfmr gave it.
    x = transformers::ZeroXfmr();
    x.Ident = {'Q', 'X', 'F', 'M'};
    x.Version = 512;
    // A missing data item counts as 0, so a component with fewer items still gives a complete
    // record.
    auto data = [this](int n) -> double {
        const TData* d = op_->GetData(n);
        return d ? double(d->GetStoredValue()) : 0.0;
    };
    // Items 1 to 4 are the winding voltages and 5 to 8 the powers.
    for (int w = 0; w < 4; ++w) {
        x.Ur[size_t(w)] = r3(data(w + 1));
        x.Sr[size_t(w)] = r3(data(w + 5));
    }
    x.Freq = SysFreq;
    auto& t = x.TestReport;
    // One open-circuit point at 100 % voltage is set up, with its current and losses from items 9
    // and 10; items 11 to 13 fill the short-circuit row of the first winding pair.
    t.nop = 1;
    t.OpenPos[0].Voltage = 100;
    t.OpenPos[0].Curr[0] = r3(data(9));
    t.OpenPos[0].Losses = r3(data(10));
    t.ShortPos[0] = {r3(data(11)), r3(data(12)), r3(data(13))};
    t.AverageCurrents = true;
    t.ExcitationAt = 0;
    t.PhaseCapAt = 0;
    x.NumPhases = 3;
    x.NumWindings = 3;
    I(S("cbNumWindings")) = 1;
    x.TypeOfCore = 1;
    for (int w = 0; w < 3; ++w) {
        x.Coupl[size_t(w)] = 0;
        x.PhaseShift[size_t(w)] = 0;
    }
    // Rounds the item and holds it within 0 to 3 before the cast, so no value outside the range
    // reaches the enum. FillControls subtracts one: 2 selects index 1, the test report, and 0
    // gives -1, meaning no selection.
    auto based = [&](int n) {
        const long v = std::lround(data(n));
        return tBasedOn(uint8_t(std::clamp(v, 0L, 3L)));
    };
    x.LBasedOn = based(14);
    x.RBasedOn = based(15);
    x.CBasedOn = based(16);
    x.CoreBasedOn = based(17);
    // Areas and lengths alternate from item 18 on: k = 0 takes 18 and 19, k = 1 takes 20 and 21, k
    // = 2 takes 22 and 23.
    for (int k = 0; k < 3; ++k)
        x.Core.CoreRelDim[size_t(k)] = {r3(data(18 + 2 * k)), r3(data(19 + 2 * k))};
    x.Core.a = kSteelTable[0].a;
    x.Core.b = kSteelTable[0].b;
    x.Core.c = kSteelTable[0].c;
    x.Core.d = kSteelTable[0].d;
    x.Core.Density = 7500;
    x.Core.Material = 0;
    x.Core.Bmax = 1.7;
    x.Core.Pmax = 1.46;
    x.Core.CurvePoints = 7;
    x.Core.TypeInductance = 0;
    x.Core.ZeroInductance = 10.0f;
    x.Core.DampingResistance = 0;
}

// Sets sizes, widths and headings for the present number of windings and leaves the entered cells
// alone, apart from the label row and column. It can therefore run again whenever that number
// changes.
void TXfmrDialogLogic::SetupGrids()
{
    const int n = windings();
    // Winding pairs and capacitance rows: three windings give p = 3 and nc = 6, four give 6 and
    // 10. The RowCount values add one for the heading row.
    const int p = n * (n - 1) / 2;
    const int nc = n * (n + 1) / 2;
    auto heads = [](TXfmrGrid& g, std::initializer_list<const char*> cols) {
        int c = 0;
        for (const char* h : cols)
            g.SetCell(c++, 0, S(h));
    };
    auto rowHeads = [](TXfmrGrid& g, const char* const* names, int count, int from = 1) {
        for (int r = 0; r < count; ++r)
            g.SetCell(0, r + from, S(names[r]));
    };
    auto windingRows = [&](TXfmrGrid& g) {
        for (int r = 1; r <= 4; ++r)
            g.SetCell(0, r, QStringLiteral("Winding %1").arg(r));
    };
    {
        TXfmrGrid& g = G(S("sgLDesign"));
        g.ColCount = 4;
        g.RowCount = n + 1;
        g.Widths.fill(50);
        g.Widths[0] = 70;
        heads(g, {"Data", "a [m]", "b [m]", "h or w [m]"});
        windingRows(g);
    }
    {
        TXfmrGrid& g = G(S("sgCDesign"));
        g.ColCount = 6;
        g.RowCount = n + 1;
        g.Widths.fill(50);
        g.Widths[0] = 70;
        g.Widths[5] = 65;
        heads(g, {"Data", "a [m]", "b [m]", "h or w [m]", "eps_r", "Bushing [nF]"});
        windingRows(g);
    }
    {
        TXfmrGrid& g = G(S("sgRDesign"));
        g.RowCount = n + 1;
        heads(g, {"", "Cond. [S/m]", "Width [mm]", "Height [mm]", "#parallel", "Len. [m/turn]", "#layer"});
        windingRows(g);
    }
    // The L and R pages show the same short-circuit tests, so all four grids share one layout;
    // pcXFMRChanging copies columns 1 to 3 between them cell by cell.
    for (const char* name : {"sgShortPos", "sgShortZero", "sgRShortPos", "sgRShortZero"}) {
        TXfmrGrid& g = G(S(name));
        g.ColCount = 4;
        g.RowCount = p + 1;
        g.Widths[0] = 40;
        heads(g, {" ", "Imp. (%) ", "Pow. (MVA)", "Loss (kW)"});
        rowHeads(g, kPairNames, 6);
    }
    for (const char* name : {"sgLTypical", "sgRTypical"}) {
        TXfmrGrid& g = G(S(name));
        g.ColCount = 2;
        g.RowCount = p + 1;
        g.Widths[0] = 70;
        // One side is a string_view so that the characters are compared; two plain char pointers
        // would be compared by address.
        heads(g, {"", name == std::string_view("sgLTypical") ? "X[%]" : "R[%]"});
        for (int r = 0; r < 6; ++r)
            g.SetCell(0, r + 1, QStringLiteral("Winding ") + S(kPairNames[r]));
    }
    for (const char* name : {"sgCTypical", "sgCTestReportW"}) {
        TXfmrGrid& g = G(S(name));
        g.ColCount = 2;
        g.RowCount = nc + 1;
        g.Widths[0] = 70;
        heads(g, {"", "C[nF]"});
        rowHeads(g, kCapRows, 10);
    }
    {
        TXfmrGrid& g = G(S("sgCTestReportP"));
        g.ColCount = 2;
        g.RowCount = 4;
        g.Widths[0] = 70;
        heads(g, {"", "C[nF]"});
        const char* const rows[3] = {"A-B", "B-C", "C-A"};
        rowHeads(g, rows, 3);
    }
    for (const char* name : {"sgOpenPos", "sgOpenZero"}) {
        TXfmrGrid& g = G(S(name));
        // A heading and nine rows, matching the nine points the record's arrays can hold.
        g.RowCount = 10;
        heads(g, {"Volt [%] ", "Loss [kW]", "Iav [%]", "IB [%]", "IC [%]"});
    }
    {
        TXfmrGrid& g = G(S("sgCoreRatios"));
        g.ColCount = 3;
        g.Widths[0] = 80;
        heads(g, {"Ratios ref. leg", "Area", "Length"});
        const char* const rows[3] = {"Yoke", "Outer leg", "Middle limb"};
        rowHeads(g, rows, 3);
    }
    {
        TXfmrGrid& g = G(S("sgCoreDim"));
        g.ColCount = 3;
        g.RowCount = 2;
        g.Widths[0] = 80;
        heads(g, {"Core dim.", "Area [m^2]", "Length [m]"});
        g.SetCell(0, 1, S("Leg"));
    }
    {
        TXfmrGrid& g = G(S("sgCoreInitial"));
        g.ColCount = 2;
        g.Widths[0] = 50;
        heads(g, {"Limb", "fl(0)"});
        rowHeads(g, kInitialRows, 10);
    }
    {
        TXfmrGrid& g = G(S("sgCoreIndividual"));
        g.RowCount = 11;
        g.Widths[0] = 50;
        heads(g, {"i [A]", "fl-leg", "fl-yoke", "fl-out", "fl-limb"});
    }
    {
        TXfmrGrid& g = G(S("sgCoreTypical"));
        g.ColCount = 3;
        g.RowCount = 10;
        heads(g, {"Volt. [%]", "Im [%]", "Loss [kW]"});
    }
    {
        // One column per winding. The row numbers are fixed across the dialog: 1 voltage, 2 power,
        // 3 connection, 4 phase shift, 5 node name.
        TXfmrGrid& g = G(S("sgRatingsConnections"));
        g.RowCount = 6;
        g.ColCount = n + 1;
        g.Widths[0] = 83;
        heads(g, {"", "Prim.", "Sec.", "Tert.", "Quart."});
        const char* const rows[5] = {"L-L voltage [kV]", "Power [MVA]", "Connections", "Phase shifts",
                                     "Node names"};
        rowHeads(g, rows, 5);
    }
    // Puts the current cell back to the first entry. The two design grids and the ratings grid
    // keep theirs, so the user's place in them survives a rebuild.
    for (auto& [name, g] : Grids)
        if (name != QLatin1String("sgLDesign") && name != QLatin1String("sgCDesign") &&
            name != QLatin1String("sgRatingsConnections")) {
            g.Col = 1;
            g.Row = 1;
        }
}

void TXfmrDialogLogic::FillControls()
{
    tXFMR& x = op_->Record;
    // While this is set ReadAndCheck returns at once, so nothing started from here can write
    // half-filled controls back into the record being shown.
    FUpdating = true;
    FocusedGrid.clear();
    // 2. the structure
    I(S("cbNumPhases")) = (x.NumPhases - 1) / 2;
    I(S("cbNumWindings")) = std::clamp(int(x.NumWindings), 2, 4) - 2;
    // Must precede the two counts below and the sequence buttons further down: it sizes the grids
    // for the new number and resets the buttons to P, S, T, Q, which the stored sequence then
    // overwrites.
    cbNumWindingsChange();
    const int n = windings();
    const int p = pairs();
    // 3.
    I(S("cbTypeOfCore")) = std::min(int(x.TypeOfCore), 4);
    // The row and column counts of the core grids follow the core type
    // before the grids are filled.
    cbTypeOfCoreChange();
    // The record counts the sources from 1 and keeps 0 for none, so an unselected source becomes
    // index -1. ReadAndCheck adds the one again.
    I(S("cbLBasedOn")) = int(x.LBasedOn) - 1;
    I(S("cbRBasedOn")) = int(x.RBasedOn) - 1;
    I(S("cbCBasedOn")) = int(x.CBasedOn) - 1;
    I(S("cbCoreBasedOn")) = int(x.CoreBasedOn) - 1;
    T(S("eFreq")) = general(x.Freq);
    // 4. ratings and connections
    TXfmrGrid& rc = G(S("sgRatingsConnections"));
    // Node numbers of the winding terminals, indexed by winding. ReadAndCheck has the same table,
    // and the two must agree or names would move to other nodes.
    const int nodes[4] = {1, 2, 5, 9};
    for (int w = 1; w <= 4; ++w) {
        const size_t i = size_t(w - 1);
        rc.SetCell(w, 1, general(x.Ur[i]));
        rc.SetCell(w, 2, general(x.Sr[i]));
        rc.SetCell(w, 3, connLetter(x.Coupl[i]));
        rc.SetCell(w, 4, general7(x.PhaseShift[i]));
        const TNode* node = op_->GetNode(nodes[i]);
        rc.SetCell(w, 5, node ? node->Name.get() : QString());
        // WindingNo holds the button position of each winding. With 2, 1, 3 stored, button 2 shows
        // P, button 1 shows S and button 3 shows T. A number outside 1 to 4 leaves the default
        // letter standing.
        if (w <= n && x.WindingNo[i] >= 1 && x.WindingNo[i] <= 4)
            T(QStringLiteral("SeqBtn%1").arg(x.WindingNo[i])) = S(kWindingNames[i]);
    }
    // 5.
    C(S("cbExtNeutral")) = x.ExtNeutral;
    C(S("cbHideCoreNodes")) = x.HideCoreNodes;
    TXfmrGrid& ratios = G(S("sgCoreRatios"));
    for (int r = 1; r <= 3; ++r) {
        ratios.SetCell(1, r, general(x.Core.CoreRelDim[size_t(r - 1)].Area));
        ratios.SetCell(2, r, general(x.Core.CoreRelDim[size_t(r - 1)].Length));
    }
    C(S("cbInitializeCore")) = x.Core.Initialize;
    C(S("cbIndividualCore")) = x.Core.Individual;
    TXfmrGrid& initial = G(S("sgCoreInitial"));
    for (int r = 1; r <= 10; ++r)
        initial.SetCell(1, r, general(x.Core.Initial[size_t(r - 1)]));
    TXfmrGrid& indiv = G(S("sgCoreIndividual"));
    // Emptied first because an imported record may hold fewer points than the one shown before,
    // whose last rows would otherwise remain.
    indiv.Clear(1, 10, 0, 4);
    for (int k = 1; k <= 4; ++k) {
        const auto& curve = x.Core.Saturation[size_t(k - 1)];
        for (int i = 1; i <= std::min(int(curve.Count), 10); ++i) {
            // The four curves share one current column, so each curve with points writes it again;
            // Y holds the current and X the flux linkage.
            indiv.SetCell(0, i, general(curve.Y[size_t(i - 1)]));
            indiv.SetCell(k, i, general(curve.X[size_t(i - 1)]));
        }
    }
    // 6.
    const auto& dd = x.DesignData;
    I(S("cbLTypeOfWinding")) = int(dd.TypeOfWinding);
    I(S("cbCTypeOfWinding")) = int(dd.TypeOfWinding);
    T(S("leLCoreDiam")) = general(dd.CoreDiam);
    T(S("leCCoreDiam")) = general(dd.CoreDiam);
    T(S("leCTankdiam")) = general(dd.TankDiameter);
    T(S("leCTankDist")) = general(dd.TankEndDistance);
    T(S("leCPhaseDist")) = general(dd.PhaseDistance);
    T(S("leCe_er")) = general(dd.er_ext);
    T(S("leLPancakes")) = QString::number(dd.sHV);
    T(S("leCPancakes")) = QString::number(dd.sHV);
    T(S("leLIturns")) = QString::number(dd.nIturns);
    T(S("leRIturns")) = QString::number(dd.nIturns);
    // 7.
    C(S("cbRFreqDep")) = x.RFReqDep > 0;
    if (x.RFReqDep == 3 || x.RFReqDep == 4)
        C(S("rbLf1")) = true;
    else
        C(S("rbLf1")) = false; // "L~const" unless the code chooses the other
    C(S("rbLf0")) = !C(S("rbLf1"));
    C(S("rbRf1")) = x.RFReqDep == 2 || x.RFReqDep == 4;
    C(S("rbRf0")) = !C(S("rbRf1"));
    // Cleared only after the last box has been taken from it. The next successful reading of the
    // controls builds the code anew.
    x.RFReqDep = 0;
    // The column count of the resistance grid before it is filled.
    cbRFreqDepClick();
    // 8.
    C(S("cbLEstimateA1")) = dd.EstimateA1;
    C(S("cbCEstimateA1")) = dd.EstimateA1;
    // A portion of practically 0 is taken as unset and becomes one half in the record itself, so a
    // stored 0 does not come back as an entry.
    if (std::fabs(x.PResPortion) <= 0.0001f)
        x.PResPortion = 0.5f;
    T(S("lePResPortion")) = general7(x.PResPortion);
    // 9. design grids, by position
    TXfmrGrid& cd = G(S("sgCDesign"));
    TXfmrGrid& ld = G(S("sgLDesign"));
    TXfmrGrid& rd = G(S("sgRDesign"));
    for (int k = 1; k <= n; ++k) {
        const auto& wd = dd.Winding[size_t(k - 1)];
        const auto& lc = dd.LeakChan[size_t(k - 1)];
        cd.SetCell(1, k, general(lc.a));
        cd.SetCell(2, k, general(wd.b));
        cd.SetCell(3, k, general(wd.h));
        cd.SetCell(4, k, general(lc.eps_r));
        // The record's unit is a thousand times the shown nF: 0.0025 appears as 2.5, and
        // ReadAndCheck divides by 1000 again. The other capacitances follow the same rule.
        cd.SetCell(5, k, general(wd.Bushing * 1000));
        ld.SetCell(1, k, general(lc.a));
        ld.SetCell(2, k, general(wd.b));
        ld.SetCell(3, k, general(wd.h));
        rd.SetCell(1, k, general(wd.Cond));
        rd.SetCell(2, k, general(wd.CondWidth));
        rd.SetCell(3, k, general(wd.CondHeight));
        rd.SetCell(4, k, QString::number(wd.Parallel));
        rd.SetCell(5, k, general(wd.TurnLength));
        rd.SetCell(6, k, QString::number(wd.Layers));
    }
    G(S("sgCoreDim")).SetCell(1, 1, general(dd.LegDim.Area));
    G(S("sgCoreDim")).SetCell(2, 1, general(dd.LegDim.Length));
    // 10.
    I(S("cbCoreMaterial")) = std::clamp(int(x.Core.Material), 0, 5);
    // The constants can be edited only for manual material. The texts below come from the record
    // and not from the steel table, so values saved with the record are shown as they are.
    const bool manual = I(S("cbCoreMaterial")) == 0;
    for (const char* e : {"leCoreA", "leCoreB", "leCoreD", "leCoreE"})
        E(S(e)) = manual;
    T(S("leCoreA")) = general(x.Core.a);
    T(S("leCoreB")) = general(x.Core.b);
    T(S("leCoreD")) = general(x.Core.d);
    T(S("leCoreE")) = general(x.Core.e);
    T(S("leCoreS")) = general(x.Core.Density);
    T(S("leCoreIturns")) = QString::number(dd.nIturns);
    // 11. test report
    const auto& t = x.TestReport;
    // The record has a single flag for zero-sequence leakage data, so the boxes and panels of both
    // the L and the R page follow it.
    C(S("cbLZeroAvail")) = t.ZeroLAvail;
    C(S("cbRZeroAvail")) = t.ZeroLAvail;
    I(S("cbExcitationAt")) = std::min(int(t.ExcitationAt), 3);
    I(S("cbPhaseCapAt")) = std::min(int(t.PhaseCapAt), 3);
    C(S("cbCoreZeroAvail")) = t.ZeroCoreAvail;
    V(S("pLZero")) = t.ZeroLAvail;
    V(S("pRZero")) = t.ZeroLAvail;
    C(S("cbAverageCurr")) = t.AverageCurrents;
    // The open-circuit grids' columns follow the box before they are filled.
    cbAverageCurrClick();
    auto shortRows = [&](const char* name, const auto& rows) {
        TXfmrGrid& g = G(S(name));
        for (int r = 1; r <= p; ++r) {
            g.SetCell(1, r, general(rows[size_t(r - 1)].Impedance));
            g.SetCell(2, r, general(rows[size_t(r - 1)].BasePower));
            g.SetCell(3, r, general(rows[size_t(r - 1)].Losses));
        }
    };
    // Each set of rows goes into the grids of both pages, so the twins start equal and whichever
    // page is edited first can serve as the source.
    shortRows("sgShortPos", t.ShortPos);
    shortRows("sgRShortPos", t.ShortPos);
    shortRows("sgShortZero", t.ShortZero);
    shortRows("sgRShortZero", t.ShortZero);
    fillOpenPoints(S("sgOpenPos"), t.OpenPos, t.nop, t.AverageCurrents);
    fillOpenPoints(S("sgOpenZero"), t.OpenZero, t.noz, t.AverageCurrents);
    for (int r = 1; r <= 6; ++r)
        G(S("sgCTestReportW")).SetCell(1, r, general(t.CW[size_t(r - 1)] * 1000));
    for (int r = 1; r <= 3; ++r)
        G(S("sgCTestReportP")).SetCell(1, r, general(t.CP[size_t(r - 1)] * 1000));
    // 12. typical values
    const auto& ty = x.Typical;
    C(S("cbLTypicalVisible")) = ty.LUSP;
    C(S("cbRTypicalVisible")) = ty.RUSP;
    C(S("cbCTypicalVisible")) = ty.CUSP;
    C(S("cbCoreTypicalVisible")) = ty.CoreUSP;
    // Visibility is set directly and not through the click handlers, since showing a grid by click
    // replaces its cells with freshly formed values and would lose the stored ones.
    G(S("sgLTypical")).Visible = ty.LUSP;
    G(S("sgRTypical")).Visible = ty.RUSP;
    G(S("sgCTypical")).Visible = ty.CUSP;
    G(S("sgCoreTypical")).Visible = ty.CoreUSP;
    I(S("cbCooling")) = std::min(int(ty.Cooling), 2);
    C(S("cbBILavail")) = ty.BILavail;
    T(S("leBIL")) = general(ty.BIL);
    T(S("leBmax")) = general(x.Core.Bmax);
    T(S("lePmax")) = general(x.Core.Pmax);
    C(S("cbCouplingRatioAvail")) = ty.CCoupAvail;
    T(S("leCCouplingFactor")) = general(ty.CCoupFact[0]);
    for (int r = 1; r <= p; ++r) {
        G(S("sgLTypical")).SetCell(1, r, general(ty.X[size_t(r - 1)]));
        G(S("sgRTypical")).SetCell(1, r, general(ty.R[size_t(r - 1)]));
    }
    for (int r = 1; r <= 6; ++r)
        G(S("sgCTypical")).SetCell(1, r, general(ty.CW[size_t(r - 1)] * 1000));
    TXfmrGrid& ct = G(S("sgCoreTypical"));
    ct.Clear(1, 9, 0, 2);
    for (int r = 1; r <= std::min(int(ty.nop), 9); ++r) {
        const auto& pt = ty.OpenPos[size_t(r - 1)];
        // A point at zero voltage marks the end of the data even when the count says more.
        if (pt.Voltage == 0)
            break;
        ct.SetCell(0, r, general(pt.Voltage));
        ct.SetCell(1, r, general(pt.Curr[0]));
        ct.SetCell(2, r, general(pt.Losses));
    }
    // 13. the component's own fields
    T(S("EditComment")) = op_->Comment.left(78);
    T(S("LabelEdit")) = op_->Caption;
    T(S("OrderEdit")) = QString::number(op_->Order);
    bool hidden = false;
    QString hideName;
    op_->HiddenToControls(hidden, hideName);
    C(S("cbHide")) = hidden;
    T(S("eHide")) = hideName;
    cbHideClick();
    // 14.
    cbNumPhasesChange();
    cbLBasedOnChange();
    cbRBasedOnChange();
    cbCBasedOnChange();
    cbCoreBasedOnChange();
    cbAverageCurrClick();
    cbTypeOfWindingChange(S("cbLTypeOfWinding"));
    cbTypeOfWindingChange(S("cbCTypeOfWinding"));
    cbTypeOfCoreChange();
    cbRFreqDepClick();
    cbRZeroAvailClick();
    cbBILavailClick(false);
    cbCouplingRatioAvailClick(false);
    cbIndividualCoreClick();
    cbInitializeCoreClick();
    cbCoreZeroAvailClick();
    eSrPExit();
    // Lifted only at the very end; from here on ReadAndCheck works again.
    FUpdating = false;
}

void TXfmrDialogLogic::fillOpenPoints(const QString& grid, const std::array<transformers::tOpenCirRec, 9>& pts,
                                      int count, bool average)
{
    TXfmrGrid& g = G(grid);
    // The rows are emptied first so that a shorter list leaves none of the previous one behind.
    g.Clear(1, 9, 0, 4);
    for (int r = 1; r <= std::min(count, 9); ++r) {
        const auto& pt = pts[size_t(r - 1)];
        if (pt.Voltage == 0)
            break;
        g.SetCell(0, r, general(pt.Voltage));
        g.SetCell(1, r, general(pt.Losses));
        g.SetCell(2, r, general(pt.Curr[0]));
        // With averaged currents only the first current means something, so the cells for phases B
        // and C stay empty.
        if (!average) {
            g.SetCell(3, r, general(pt.Curr[1]));
            g.SetCell(4, r, general(pt.Curr[2]));
        }
    }
}

// vt chooses the view and the controls choose the picture in it. With vt 1, three windings and no
// pancakes, k = 1 shows kPictures[1]; with pancakes it is kPictures[4]. With vt 3 and core type 2
// it is kPictures[10].
void TXfmrDialogLogic::ShowViewPictures()
{
    const int n = windings();
    const bool pancake = I(S("cbCTypeOfWinding")) == 1;
    const int core = I(S("cbTypeOfCore"));
    for (int k = 0; k < 3; ++k) {
        V(S(kPictures[k])) = vt == 1 && !pancake && n == k + 2;
        V(S(kPictures[3 + k])) = vt == 1 && pancake && n == k + 2;
    }
    V(S("iTsyl")) = vt == 2 && !pancake;
    V(S("iTpan")) = vt == 2 && pancake;
    for (int t = 0; t < 5; ++t)
        V(S(kPictures[8 + t])) = vt == 3 && core == t;
}

void TXfmrDialogLogic::ShowTypicalGroup()
{
    V(S("gbL")) = Page == 0;
    V(S("gbR")) = Page == 1;
    V(S("gbC")) = Page == 2;
    V(S("gbIm")) = Page == 3;
}

// ---- controls into the record

void TXfmrDialogLogic::readOpenPoints(const QString& grid, std::array<transformers::tOpenCirRec, 9>& pts,
                                      uint8_t& count, bool check, bool average)
{
    const TXfmrGrid& g = G(grid);
    // The count ends at the first row whose voltage does not evaluate; rows below such a gap are
    // not read.
    count = 0;
    for (int r = 1; r <= 9; ++r) {
        auto& pt = pts[size_t(r - 1)];
        if (!tryValue(g.Cell(0, r), pt.Voltage))
            break;
        pt.Losses = value(g.Cell(1, r), 0);
        pt.Curr[0] = value(g.Cell(2, r), 0);
        // With averaged currents the phase B and C values already in the record are left as they
        // are.
        if (!average) {
            pt.Curr[1] = value(g.Cell(3, r), 0);
            pt.Curr[2] = value(g.Cell(4, r), 0);
        }
        ++count;
    }
    // Neighbour exchange by voltage, one pass per point; points of equal
    // voltage keep their order. Each compared pair is checked in its order.
    for (int pass = 0; pass < count; ++pass)
        for (int i = 0; i + 1 < count; ++i) {
            auto& lo = pts[size_t(i)];
            auto& hi = pts[size_t(i + 1)];
            if (lo.Voltage > hi.Voltage)
                std::swap(lo, hi);
            // Runs after the exchange, so lo has the lower or equal voltage. Equal currents or
            // losses are accepted and a drop is refused. Of the currents only the first is
            // compared. The exception ends up in ReadAndCheck, which shows its text.
            if (check && (hi.Losses < lo.Losses || hi.Curr[0] < lo.Curr[0]))
                throw EDialogCheck("Open circuit current or losses is decreasing with voltage");
        }
}

// Transfers the controls into the clone's record and returns whether that succeeded. Numbers that
// do not evaluate mostly keep their earlier value; a fault shows a message and gives false, with
// the entries read up to then already in the record.
bool TXfmrDialogLogic::ReadAndCheck()
{
    if (FUpdating || !op_)
        return false;
    // The code below reads one control of each twin pair, such as sgShortPos but not sgRShortPos.
    // Without this call an edit made on the other page would be lost.
    pcXFMRChanging();
    tXFMR& x = op_->Record;
    bool result = true;
    try {
        // 2.
        x.Version = 512;
        x.NumPhases = uint8_t(2 * I(S("cbNumPhases")) + 1);
        x.NumWindings = uint8_t(I(S("cbNumWindings")) + 2);
        x.TypeOfCore = uint8_t(I(S("cbTypeOfCore")));
        x.LBasedOn = tBasedOn(uint8_t(I(S("cbLBasedOn")) + 1));
        x.RBasedOn = tBasedOn(uint8_t(I(S("cbRBasedOn")) + 1));
        x.CBasedOn = tBasedOn(uint8_t(I(S("cbCBasedOn")) + 1));
        x.CoreBasedOn = tBasedOn(uint8_t(I(S("cbCoreBasedOn")) + 1));
        x.Freq = value(T(S("eFreq")), x.Freq);
        const int n = x.NumWindings;
        const int p = n * (n - 1) / 2;
        // 3.
        const TXfmrGrid& rc = G(S("sgRatingsConnections"));
        const int nodes[4] = {1, 2, 5, 9};
        for (int w = 1; w <= n; ++w) {
            const size_t i = size_t(w - 1);
            x.Ur[i] = value(rc.Cell(w, 1), x.Ur[i]);
            x.Sr[i] = value(rc.Cell(w, 2), x.Sr[i]);
            x.Coupl[i] = connCode(rc.Cell(w, 3));
            bool ok = false;
            const double shift = rc.Cell(w, 4).trimmed().toDouble(&ok);
            if (ok)
                x.PhaseShift[i] = float(shift);
            // Node names are cut to six characters after the surrounding blanks are removed.
            if (TNode* node = op_->GetNode(nodes[i]))
                node->Name = rc.Cell(w, 5).trimmed().left(6);
        }
        // 4.
        for (int w = 1; w <= n; ++w)
            for (int k = 1; k <= 4; ++k)
                if (T(QStringLiteral("SeqBtn%1").arg(k)) == S(kWindingNames[w - 1]))
                    x.WindingNo[size_t(w - 1)] = uint8_t(k);
        // 5.
        Uph.fill(0);
        Upw.fill(0);
        // A delta winding, code 1, has its line voltage across the phase; the others are divided
        // by the square root of 3. So 132 kV in star gives 76.2 kV, while 11 kV in delta stays 11
        // kV. The array counts windings from 1.
        for (int w = 1; w <= n; ++w)
            Uph[size_t(w)] = x.Coupl[size_t(w - 1)] == 1 ? x.Ur[size_t(w - 1)] : x.Ur[size_t(w - 1)] / std::sqrt(3.0);
        for (int w = 1; w <= n; ++w) {
            // Looks the phase voltage up through the winding sequence. A sequence number outside 1
            // to 4 gives 0 instead of an index beyond the array.
            const int k = x.WindingNo[size_t(w - 1)];
            Upw[size_t(w)] = k >= 1 && k <= 4 ? Uph[size_t(k)] : 0;
        }
        // Slot 0, which belongs to no winding, repeats the first one.
        Upw[0] = Upw[1];
        // 6.
        x.ExtNeutral = C(S("cbExtNeutral"));
        x.HideCoreNodes = C(S("cbHideCoreNodes"));
        x.RFReqDep = !C(S("cbRFreqDep")) ? 0 : uint8_t(1 + (C(S("rbRf1")) ? 1 : 0) + (C(S("rbLf1")) ? 2 : 0));
        x.PResPortion = float(EvaluateDefault(T(S("lePResPortion")), 0.5));
        // 7.
        const TXfmrGrid& ratios = G(S("sgCoreRatios"));
        for (int r = 1; r <= 3; ++r) {
            auto& d = x.Core.CoreRelDim[size_t(r - 1)];
            d.Area = value(ratios.Cell(1, r), d.Area);
            d.Length = value(ratios.Cell(2, r), d.Length);
        }
        // The two flags are read before the grids they govern: with a flag off, its grid is not
        // read and the record keeps the earlier initial fluxes or curves.
        x.Core.Initialize = C(S("cbInitializeCore"));
        x.Core.Individual = C(S("cbIndividualCore"));
        // 8.
        if (x.Core.Initialize)
            for (int r = 1; r <= 10; ++r)
                x.Core.Initial[size_t(r - 1)] = value(G(S("sgCoreInitial")).Cell(1, r), x.Core.Initial[size_t(r - 1)]);
        // 9.
        if (x.Core.Individual) {
            const TXfmrGrid& g = G(S("sgCoreIndividual"));
            for (int k = 1; k <= 4; ++k) {
                auto& curve = x.Core.Saturation[size_t(k - 1)];
                curve.Count = 0;
                for (int r = 1; r <= 10; ++r)
                    if (tryValue(g.Cell(0, r), curve.Y[size_t(r - 1)]) &&
                        tryValue(g.Cell(k, r), curve.X[size_t(r - 1)]))
                        ++curve.Count;
            }
        }
        // 10.
        auto& dd = x.DesignData;
        // Reading one of the two boxes is enough, since cbTypeOfWindingChange keeps both at the
        // same index.
        dd.TypeOfWinding = transformers::tWinding(uint8_t(I(S("cbLTypeOfWinding"))));
        dd.CoreDiam = value(T(S("leLCoreDiam")), dd.CoreDiam);
        dd.TankDiameter = value(T(S("leCTankdiam")), dd.TankDiameter);
        dd.PhaseDistance = value(T(S("leCPhaseDist")), dd.PhaseDistance);
        dd.TankEndDistance = value(T(S("leCTankDist")), dd.TankEndDistance);
        dd.er_ext = value(T(S("leCe_er")), dd.er_ext);
        dd.sHV = integer(T(S("leLPancakes")), dd.sHV);
        dd.nIturns = integer(T(S("leLIturns")), dd.nIturns);
        // 11.
        const TXfmrGrid& cd = G(S("sgCDesign"));
        for (int k = 1; k <= n; ++k) {
            auto& wd = dd.Winding[size_t(k - 1)];
            auto& lc = dd.LeakChan[size_t(k - 1)];
            lc.a = value(cd.Cell(1, k), lc.a);
            wd.b = value(cd.Cell(2, k), wd.b);
            wd.h = value(cd.Cell(3, k), wd.h);
            lc.eps_r = value(cd.Cell(4, k), lc.eps_r);
            // The fallback is scaled up before the common division, so a text that does not
            // evaluate gives back the stored value and not a thousandth of it.
            wd.Bushing = value(cd.Cell(5, k), wd.Bushing * 1000) / 1000;
        }
        // 12.
        const TXfmrGrid& dim = G(S("sgCoreDim"));
        dd.LegDim.Area = value(dim.Cell(1, 1), dd.LegDim.Area);
        dd.LegDim.Length = value(dim.Cell(2, 1), dd.LegDim.Length);
        // 13.
        if (x.CoreBasedOn == tBasedOn::tbDesign) {
            x.Core.Material = I(S("cbCoreMaterial"));
            x.Core.a = value(T(S("leCoreA")), x.Core.a);
            x.Core.b = value(T(S("leCoreB")), x.Core.b);
            x.Core.d = value(T(S("leCoreD")), x.Core.d);
            x.Core.e = value(T(S("leCoreE")), x.Core.e);
            x.Core.Density = value(T(S("leCoreS")), x.Core.Density);
        }
        // 14.
        const TXfmrGrid& rd = G(S("sgRDesign"));
        for (int k = 1; k <= n; ++k) {
            auto& wd = dd.Winding[size_t(k - 1)];
            wd.Cond = value(rd.Cell(1, k), wd.Cond);
            wd.CondWidth = value(rd.Cell(2, k), wd.CondWidth);
            wd.CondHeight = value(rd.Cell(3, k), wd.CondHeight);
            const double par = value(rd.Cell(4, k), wd.Parallel);
            // The entry may be an expression and is rounded, so 2.6 gives 3. The test keeps
            // infinite, undefined and very large results away from the cast, as an int32_t ends at
            // 2147483647.
            if (std::isfinite(par) && std::fabs(par) < 2e9)
                wd.Parallel = int32_t(std::lround(par));
            wd.TurnLength = value(rd.Cell(5, k), wd.TurnLength);
            wd.Layers = integer(rd.Cell(6, k), wd.Layers);
        }
        // 15.
        auto& t = x.TestReport;
        // Estimating the first distance makes sense for design data only, so the flag is dropped
        // when the inductances come from another source, even if the box is still ticked.
        dd.EstimateA1 = C(S("cbLEstimateA1")) && x.LBasedOn == tBasedOn::tbDesign;
        t.ExcitationAt = uint8_t(I(S("cbExcitationAt")));
        t.PhaseCapAt = uint8_t(I(S("cbPhaseCapAt")));
        // Availability is taken from the panels' visibility, which the click handlers keep equal
        // to the check boxes. A box changed without its handler would therefore not count here.
        t.ZeroCoreAvail = V(S("pCoreZero"));
        t.ZeroLAvail = V(S("pLZero"));
        // Must be set before the open-circuit grids are read below, because it decides how many
        // current columns they use.
        t.AverageCurrents = C(S("cbAverageCurr"));
        // 16.
        auto shortRows = [&](const char* grid, auto& rows) {
            const TXfmrGrid& g = G(S(grid));
            for (int r = 1; r <= p; ++r) {
                auto& s = rows[size_t(r - 1)];
                s.Impedance = value(g.Cell(1, r), s.Impedance);
                s.BasePower = value(g.Cell(2, r), s.BasePower);
                s.Losses = value(g.Cell(3, r), s.Losses);
            }
        };
        shortRows("sgShortPos", t.ShortPos);
        shortRows("sgShortZero", t.ShortZero);
        // 17. and 18.
        readOpenPoints(S("sgOpenPos"), t.OpenPos, t.nop, true, t.AverageCurrents);
        readOpenPoints(S("sgOpenZero"), t.OpenZero, t.noz, false, t.AverageCurrents);
        // 19.
        for (int r = 1; r <= 6; ++r)
            t.CW[size_t(r - 1)] = value(G(S("sgCTestReportW")).Cell(1, r), t.CW[size_t(r - 1)] * 1000) / 1000;
        for (int r = 1; r <= 3; ++r)
            t.CP[size_t(r - 1)] = value(G(S("sgCTestReportP")).Cell(1, r), t.CP[size_t(r - 1)] * 1000) / 1000;
        // 20.
        auto& ty = x.Typical;
        ty.LUSP = C(S("cbLTypicalVisible"));
        ty.RUSP = C(S("cbRTypicalVisible"));
        ty.CUSP = C(S("cbCTypicalVisible"));
        ty.CoreUSP = C(S("cbCoreTypicalVisible"));
        ty.Cooling = uint8_t(I(S("cbCooling")));
        ty.BILavail = C(S("cbBILavail"));
        if (ty.BILavail)
            ty.BIL = value(T(S("leBIL")), ty.BIL);
        x.Core.Bmax = value(T(S("leBmax")), x.Core.Bmax);
        x.Core.Pmax = value(T(S("lePmax")), x.Core.Pmax);
        // A core from typical values works with fixed constants, whatever the design page shows
        // for the steel.
        if (x.CoreBasedOn == tBasedOn::tbTypical) {
            x.Core.Density = 7650;
            x.Core.a = 10;
            x.Core.b = 0.5;
        }
        ty.CCoupFact[0] = value(T(S("leCCouplingFactor")), ty.CCoupFact[0]);
        ty.CCoupAvail = C(S("cbCouplingRatioAvail"));
        // A typical value that cannot be formed (a zero power, say) is
        // stored as 0.
        // 21.
        if (C(S("cbLTypicalVisible"))) {
            for (int r = 1; r <= p; ++r)
                ty.X[size_t(r - 1)] = value(G(S("sgLTypical")).Cell(1, r), ty.X[size_t(r - 1)]);
        } else {
            // With its grid hidden, a typical value is formed afresh from the ratings at each
            // reading, so it follows changes of voltage and power. Once the grid is shown, the
            // user's cells count instead. Resistances, capacitances and the core point follow the
            // same pattern.
            transformers::DeriveTypicalReactances(x);
        }
        // 22.
        if (C(S("cbRTypicalVisible"))) {
            for (int r = 1; r <= p; ++r)
                ty.R[size_t(r - 1)] = value(G(S("sgRTypical")).Cell(1, r), ty.R[size_t(r - 1)]);
        } else {
            transformers::DeriveTypicalResistances(x);
        }
        // 23.
        if (G(S("sgCTypical")).Visible) {
            for (int r = 1; r <= 6; ++r)
                ty.CW[size_t(r - 1)] = value(G(S("sgCTypical")).Cell(1, r), ty.CW[size_t(r - 1)] * 1000) / 1000;
        } else if (std::array<double, 6> X{}; typicalPairReactances(x, X)) {
            // Only an enabled coupling factor counts; a disabled one leaves its text alone but
            // uses 0.3. If the pair reactances could not be formed, the branch is not entered and
            // the stored capacitances remain.
            const double k = C(S("cbCouplingRatioAvail")) ? EvaluateDefault(T(S("leCCouplingFactor")), 0.3) : 0.3;
            transformers::DeriveTypicalCapacitances(x, X, k);
        }
        // 24.
        if (G(S("sgCoreTypical")).Visible) {
            // The test is on the grid's visibility and not on the check box:
            // cbCoreTypicalVisibleClick calls this reading with the box already ticked but the
            // grid still hidden, which makes the point be derived before it is displayed.
            const TXfmrGrid& g = G(S("sgCoreTypical"));
            ty.nop = 0;
            for (int r = 1; r <= 9; ++r) {
                auto& pt = ty.OpenPos[size_t(r - 1)];
                if (!tryValue(g.Cell(0, r), pt.Voltage))
                    break;
                pt.Curr[0] = value(g.Cell(1, r), pt.Curr[0]);
                pt.Losses = value(g.Cell(2, r), 0);
                ++ty.nop;
            }
        } else {
            transformers::DeriveTypicalCorePoint(x);
        }
    } catch (const std::exception& e) {
        // Messages from the model code may begin in lower case, so the first letter is raised for
        // display. An empty text has no first letter to change.
        QString why = QString::fromUtf8(e.what());
        if (!why.isEmpty())
            why[0] = why[0].toUpper();
        ShowError(ui_, why);
        result = false;
    }
    // Comment, caption, order and hiding are taken over only after the record has been read
    // without a fault.
    if (!result)
        return false;
    // 26.
    op_->Comment = T(S("EditComment")).left(78);
    op_->Caption = T(S("LabelEdit"));
    bool ok = false;
    const int order = T(S("OrderEdit")).trimmed().toInt(&ok);
    // An order that is not an integer becomes 0 and does not keep the old one.
    op_->Order = ok ? order : 0;
    op_->HiddenFromControls(C(S("cbHide")), T(S("eHide")));
    return true;
}

bool TXfmrDialogLogic::typicalPairReactances(const tXFMR& x, std::array<double, 6>& X)
{
    // Only typical capacitances need them: for other capacitances a lack in
    // the leakage data is left to the model build to name, once.
    if (x.CBasedOn == tBasedOn::tbTypical) {
        // Here the reactances are really needed, so notes go to the user and an exception is left
        // to pass up to ReadAndCheck, which shows it and refuses the data.
        X = transformers::PairReactances(x, [this](std::string_view m) { message(ui_, m); });
        return true;
    }
    try {
        X = transformers::PairReactances(x);
    } catch (const transformers::EXfmrModelError&) {
        // A model error is swallowed on purpose: the caller then skips the derivation and the
        // dialog can go on. Other exceptions still pass through.
        return false;
    }
    return true;
}

// Accepts a shift strictly between -60 and 60 degrees other than 0: 59.9 and -30 pass, while 60
// and 0 are refused with a message. Text that does not evaluate is refused without one.
bool TXfmrDialogLogic::CheckZigzagShift(const QString& text)
{
    double x = 0;
    if (!tryValue(text, x))
        return false;
    if (x > -60 && x < 60 && x != 0)
        return true;
    ShowError2(ui_, QStringLiteral("Illegal ZigZag phase shift"), QStringLiteral("Regal range is <-60,0>,<0,60>"));
    return false;
}

// Looks at the windings in use only. An empty or unknown letter fails silently, whereas a bad
// zigzag shift has already shown its message when this returns.
bool TXfmrDialogLogic::CheckConnections()
{
    const TXfmrGrid& g = G(S("sgRatingsConnections"));
    for (int w = 1; w <= windings(); ++w) {
        const QString c = g.Cell(w, 3);
        if (c.size() != 1 || !QStringLiteral("ADYZ").contains(c))
            return false;
        if (c == QLatin1String("Z") && !CheckZigzagShift(g.Cell(w, 4)))
            return false;
    }
    return true;
}

// Gives the shifts on offer for a winding against the primary. A delta primary swaps the groups:
// star then gets 30, 90 and so on, and delta the multiples of 60, while for the other primaries
// star gets 0, 120 and 240 and delta the odd group. An auto winding allows 0 only. A zigzag
// winding gets an empty list because its shift is typed in.
QStringList TXfmrDialogLogic::PhaseShiftChoices(const QString& primary, const QString& winding)
{
    const QStringList star = {S("0"), S("120"), S("240")};
    const QStringList odd = {S("30"), S("90"), S("150"), S("210"), S("270"), S("330")};
    const QStringList even = {S("0"), S("60"), S("120"), S("180"), S("240"), S("300")};
    if (primary != QLatin1String("A") && primary != QLatin1String("D") && primary != QLatin1String("Y") &&
        primary != QLatin1String("Z"))
        return {};
    if (winding == QLatin1String("A"))
        return {S("0")};
    if (winding == QLatin1String("Y"))
        return primary == QLatin1String("D") ? odd : star;
    if (winding == QLatin1String("D"))
        return primary == QLatin1String("D") ? even : odd;
    return {};
}

void TXfmrDialogLogic::FillPhaseShifts(const QString& primary, const QString& winding)
{
    PhaseShiftItems = PhaseShiftChoices(primary, winding);
}

// The phase shift of the first winding can be typed only when that winding is zigzag; the other
// cells of the grid are always open.
void TXfmrDialogLogic::setRatingsEditable()
{
    TXfmrGrid& g = G(S("sgRatingsConnections"));
    g.Editable = !(g.Row == 4 && g.Col == 1) || g.Cell(1, 3) == QLatin1String("Z");
}

bool TXfmrDialogLogic::sgRatingsConnectionsSelectCell(int c, int r)
{
    TXfmrGrid& g = G(S("sgRatingsConnections"));
    // A zigzag shift is checked when its cell is left. Returning false keeps the selection where
    // it is until the value is valid; selecting the same cell again is not a departure and passes.
    if (g.Row == 4 && g.Cell(g.Col, 3) == QLatin1String("Z") && !(g.Col == c && g.Row == r) &&
        !CheckZigzagShift(g.Cell(g.Col, 4)))
        return false;
    ConnBox = {};
    PhaseShiftBox = {};
    if (r == 3 && c >= 1) {
        // A letter not found in the list preselects its last entry.
        const int k = int(ConnItems.indexOf(g.Cell(c, 3)));
        ConnBox = {true, c, r, k >= 0 ? k : int(ConnItems.size()) - 1};
    }
    // The list of shifts appears from the second winding on, because the choices are relative to
    // the first. A zigzag cell gets no list and is edited as text.
    if (r == 4 && c >= 2 && g.Cell(c, 3) != QLatin1String("Z")) {
        FillPhaseShifts(g.Cell(1, 3).left(1), g.Cell(c, 3).left(1));
        const int k = int(PhaseShiftItems.indexOf(g.Cell(c, 4)));
        PhaseShiftBox = {true, c, r, k >= 0 ? k : int(PhaseShiftItems.size()) - 1};
    }
    g.Col = c;
    g.Row = r;
    // Must follow the new position, since the answer depends on the current row and column.
    setRatingsEditable();
    return true;
}

void TXfmrDialogLogic::cbConnChange(const QString& letter)
{
    TXfmrGrid& g = G(S("sgRatingsConnections"));
    // An auto connection joins a winding with its neighbour to the right, so the last winding
    // cannot start one, and the letter is written into both cells.
    if (letter == QLatin1String("A") && g.Col == windings())
        return;
    g.SetCell(g.Col, g.Row, letter);
    if (letter == QLatin1String("A"))
        g.SetCell(g.Col + 1, g.Row, letter);
    ConnBox = {};
    // Moves on to the phase shift below, which opens the list that fits the letter just chosen.
    // The row is limited to the last one of the grid.
    sgRatingsConnectionsSelectCell(g.Col, std::min(g.Row + 1, g.RowCount - 1));
}

void TXfmrDialogLogic::cbPhaseShiftChange(const QString& item)
{
    TXfmrGrid& g = G(S("sgRatingsConnections"));
    g.SetCell(g.Col, g.Row, item);
    PhaseShiftBox = {};
}

// Copies the shared entries of the page being left to their twins on the other pages. Only the
// current page may act as the source, as it holds the latest edits; copying the other way would
// bring old values back.
void TXfmrDialogLogic::pcXFMRChanging()
{
    const int n = windings();
    const int p = pairs();
    auto copyGrid = [&](const char* from, const char* to, int rows) {
        const TXfmrGrid src = G(S(from));
        TXfmrGrid& dst = G(S(to));
        // The three leading data columns are the common ones. The permittivity and bushing columns
        // of sgCDesign have no twin and are not touched.
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= rows; ++r)
                dst.SetCell(c, r, src.Cell(c, r));
    };
    auto copyCheck = [&](const char* from, const char* to, void (TXfmrDialogLogic::*click)()) {
        const bool v = C(S(from));
        // The handler runs only on a real change, and it is what brings the twin page's panel into
        // line with the new check mark.
        if (C(S(to)) != v) {
            C(S(to)) = v;
            if (click)
                (this->*click)();
        }
    };
    switch (Page) {
    case 0:
        copyGrid("sgLDesign", "sgCDesign", n);
        T(S("leCCoreDiam")) = T(S("leLCoreDiam"));
        T(S("leCPancakes")) = T(S("leLPancakes"));
        T(S("leRIturns")) = T(S("leLIturns"));
        T(S("leCoreIturns")) = T(S("leLIturns"));
        copyGrid("sgShortPos", "sgRShortPos", p);
        copyGrid("sgShortZero", "sgRShortZero", p);
        copyCheck("cbLZeroAvail", "cbRZeroAvail", &TXfmrDialogLogic::cbRZeroAvailClick);
        copyCheck("cbLEstimateA1", "cbCEstimateA1", nullptr);
        break;
    case 1:
        copyGrid("sgRShortPos", "sgShortPos", p);
        copyGrid("sgRShortZero", "sgShortZero", p);
        copyCheck("cbRZeroAvail", "cbLZeroAvail", &TXfmrDialogLogic::cbLZeroAvailClick);
        T(S("leLIturns")) = T(S("leRIturns"));
        T(S("leCoreIturns")) = T(S("leRIturns"));
        break;
    case 2:
        copyGrid("sgCDesign", "sgLDesign", n);
        T(S("leLCoreDiam")) = T(S("leCCoreDiam"));
        T(S("leLPancakes")) = T(S("leCPancakes"));
        copyCheck("cbCEstimateA1", "cbLEstimateA1", nullptr);
        break;
    case 3:
        T(S("leRIturns")) = T(S("leCoreIturns"));
        T(S("leLIturns")) = T(S("leCoreIturns"));
        break;
    default:
        break;
    }
}

void TXfmrDialogLogic::SetPage(int page)
{
    // The copying depends on Page, so it has to happen before Page takes the new number.
    pcXFMRChanging();
    Page = std::clamp(page, 0, 3);
}

// ---- handlers

void TXfmrDialogLogic::cbNumPhasesChange() { V(S("pCTestReportP")) = I(S("cbNumPhases")) == 1; }

void TXfmrDialogLogic::cbNumWindingsChange()
{
    const int n = windings();
    G(S("sgLDesign")).RowCount = n + 1;
    G(S("sgRatingsConnections")).ColCount = n + 1;
    ShowViewPictures();
    V(S("SeqBtn3")) = n >= 3;
    V(S("SeqBtn4")) = n == 4;
    // A new number of windings puts the sequence back to P, S, T, Q; a stored sequence has to be
    // written after this call, as FillControls does.
    for (int k = 0; k < 4; ++k)
        T(QStringLiteral("SeqBtn%1").arg(k + 1)) = S(kWindingNames[k]);
    SetupGrids();
}

void TXfmrDialogLogic::cbTypeOfCoreChange()
{
    const int t = I(S("cbTypeOfCore"));
    // Types 3 and 4 share one layout, hence the limit of 3. A ratio grid has one row per limb kind
    // beyond the leg: yoke for type 1, outer leg added for type 2, middle limb for type 3. Type 0
    // has none and hides the grid.
    const int t1 = std::min(t, 3);
    TXfmrGrid& ratios = G(S("sgCoreRatios"));
    ratios.Visible = t1 > 0;
    ratios.RowCount = std::max(t1, 1) + 1;
    TXfmrGrid& initial = G(S("sgCoreInitial"));
    switch (t) {
    case 0: initial.RowCount = 4; break;
    case 1: initial.RowCount = 6; break;
    case 2: initial.RowCount = 8; break;
    case 3: initial.RowCount = 11; break;
    default: break;
    }
    // One column for the current, one for the leg and one per further limb kind, with at least the
    // yoke: type 0 or 1 gives 3 columns, type 2 gives 4, type 3 or 4 gives 5.
    G(S("sgCoreIndividual")).ColCount = std::max(t1, 1) + 2;
    ShowViewPictures();
}

// Shows the panel of the chosen source. An index of -1, no selection, matches none of the three
// and hides them all.
void TXfmrDialogLogic::basedOnPanels(const char* group, const char* design, const char* test, const char* typical)
{
    const int k = I(S(group));
    V(S(design)) = k == 0;
    V(S(test)) = k == 1;
    V(S(typical)) = k == 2;
}

void TXfmrDialogLogic::cbLBasedOnChange() { basedOnPanels("cbLBasedOn", "pLDesign", "pLTestReport", "pLTypical"); }

void TXfmrDialogLogic::cbRBasedOnChange()
{
    basedOnPanels("cbRBasedOn", "pRDesign", "pRTestReport", "pRTypical");
    // The same button stands for a different frequency law depending on the source, so its text
    // and hint have to change with the selection.
    if (I(S("cbRBasedOn")) == 0) {
        T(S("rbRf1")) = QStringLiteral("R~Formula");
        T(S("rbRf1.hint")) = QStringLiteral("AC resistance of rectangular conductors in layers (Dowell's formula)");
    } else {
        T(S("rbRf1")) = QStringLiteral("R~Cigre");
        T(S("rbRf1.hint")) = QStringLiteral("(100 MVA) from WG 13-05, Electra 32, p. 17-42, 1975");
    }
}

void TXfmrDialogLogic::cbCBasedOnChange()
{
    basedOnPanels("cbCBasedOn", "pCDesign", "pCTestReport", "pCTypical");
    G(S("sgCTypical")).Visible = C(S("cbCTypicalVisible"));
}

void TXfmrDialogLogic::cbCoreBasedOnChange()
{
    V(S("pCoreAll")) = I(S("cbCoreBasedOn")) != -1;
    basedOnPanels("cbCoreBasedOn", "pCoreDesign", "pCoreTestReport", "pCoreTypical");
}

// Clears the source of resistance, capacitance or core, which leaves that part out: index -1 is
// stored as 0 by ReadAndCheck. The inductance source has no case here and cannot be cleared this
// way.
void TXfmrDialogLogic::BasedOnContextPopup(int group)
{
    if (FPreventContext) {
        FPreventContext = false;
        return;
    }
    switch (group) {
    case 1:
        I(S("cbRBasedOn")) = -1;
        cbRBasedOnChange();
        break;
    case 2:
        I(S("cbCBasedOn")) = -1;
        cbCBasedOnChange();
        break;
    case 3:
        I(S("cbCoreBasedOn")) = -1;
        cbCoreBasedOnChange();
        break;
    default:
        break;
    }
}

void TXfmrDialogLogic::cbTypeOfWindingChange(const QString& sender)
{
    // Sets both boxes to the sender's index, so the L and C pages cannot disagree. The third data
    // column changes its meaning with the type, which is why both headings are rewritten between h
    // and w.
    const int k = I(sender);
    I(S("cbLTypeOfWinding")) = k;
    I(S("cbCTypeOfWinding")) = k;
    ShowViewPictures();
    const bool pancake = k == 1;
    V(S("leLPancakes")) = pancake;
    V(S("leCPancakes")) = pancake;
    V(S("leCTankDist")) = pancake;
    const QString head = pancake ? QStringLiteral("w [m]") : QStringLiteral("h [m]");
    G(S("sgLDesign")).SetCell(3, 0, head);
    G(S("sgCDesign")).SetCell(3, 0, head);
}

void TXfmrDialogLogic::ViewClick(int tag)
{
    // The view number must be set before the pictures are chosen from it.
    vt = tag;
    ShowViewPictures();
    if (ShowViewForm)
        ShowViewForm();
}

void TXfmrDialogLogic::TypicalClick()
{
    ShowTypicalGroup();
    if (ShowTypicalForm)
        ShowTypicalForm();
}

void TXfmrDialogLogic::cbLZeroAvailClick() { V(S("pLZero")) = C(S("cbLZeroAvail")); }
void TXfmrDialogLogic::cbRZeroAvailClick() { V(S("pRZero")) = C(S("cbRZeroAvail")); }

void TXfmrDialogLogic::cbCoreZeroAvailClick()
{
    V(S("pCoreZero")) = C(S("cbCoreZeroAvail"));
    // The positive-sequence grid gives up height to make room for the zero-sequence panel.
    G(S("sgOpenPos")).Height = V(S("pCoreZero")) ? 88 : 171;
}

void TXfmrDialogLogic::cbAverageCurrClick()
{
    const bool average = C(S("cbAverageCurr"));
    for (const char* name : {"sgOpenPos", "sgOpenZero"}) {
        TXfmrGrid& g = G(S(name));
        // Three columns end with the averaged current and five add phases B and C. fillOpenPoints
        // and readOpenPoints use the same column order.
        g.ColCount = average ? 3 : 5;
        g.SetCell(2, 0, average ? QStringLiteral("Iav (%)") : QStringLiteral("IA (%)"));
    }
}

void TXfmrDialogLogic::cbRFreqDepClick()
{
    const bool on = C(S("cbRFreqDep"));
    // The seventh column, the number of layers, is offered only when the resistance depends on
    // frequency.
    G(S("sgRDesign")).ColCount = on ? 7 : 6;
    for (const char* n : {"bViewRf", "bViewXf", "RfPanel", "LfPanel", "lRfFitError"})
        V(S(n)) = on;
}

void TXfmrDialogLogic::showRfFitErrors(const transformers::TRfFitReport& report)
{
    const QString errors = QString::fromStdString(transformers::RfFitErrorText(report));
    T(S("lRfFitError")) = errors.isEmpty() ? QString() : QStringLiteral("R(f) fit against the law:\n") + errors;
}

void TXfmrDialogLogic::cbCoreMaterialChange()
{
    const int k = std::clamp(I(S("cbCoreMaterial")), 0, 5);
    // A chosen steel locks its constants and overwrites the texts from the table; manual unlocks
    // them and keeps what is there as a starting point. An index of -1 counts as manual.
    for (const char* e : {"leCoreA", "leCoreB", "leCoreD", "leCoreE", "leCoreS"})
        E(S(e)) = k == 0;
    if (k == 0)
        return;
    const TSteel& s = kSteelTable[k];
    T(S("leCoreA")) = general(s.a);
    T(S("leCoreB")) = general(s.b);
    T(S("leCoreD")) = general(s.d);
    T(S("leCoreE")) = general(s.e);
    T(S("leCoreS")) = general(s.s);
}

void TXfmrDialogLogic::cbLTypicalVisibleClick()
{
    TXfmrGrid& g = G(S("sgLTypical"));
    const bool checked = C(S("cbLTypicalVisible"));
    // A grid already on display is left alone, so typed values survive a repeated call. Only the
    // change from hidden to shown fills the cells.
    if (checked && g.Visible)
        return;
    g.Visible = checked;
    if (!checked)
        return;
    const TXfmrGrid& rc = G(S("sgRatingsConnections"));
    double u[4];
    for (int w = 0; w < 4; ++w)
        u[w] = EvaluateDefault(rc.Cell(w + 1, 1), 0);
    const int c = I(S("cbCooling"));
    const int n = windings();
    std::array<double, 6> X{};
    X[0] = transformers::TypicalReactance(c, std::max(u[0], u[1]));
    if (n >= 3) {
        X[2] = transformers::TypicalReactance(c, std::max(u[1], u[2]));
        // Only neighbouring windings get a typical value from the higher of their voltages; the
        // wider pairs are sums. With P-S 10, S-T 8 and T-Q 6, P-T becomes 18, S-Q 14 and P-Q 24.
        // X[4] has to be ready before X[3] uses it.
        X[1] = X[0] + X[2];
    }
    if (n == 4) {
        X[5] = transformers::TypicalReactance(c, std::max(u[2], u[3]));
        X[4] = X[5] + X[2];
        X[3] = X[0] + X[4];
    }
    for (int r = 1; r <= pairs(); ++r)
        g.SetCell(1, r, general(X[size_t(r - 1)]));
}

void TXfmrDialogLogic::cbRTypicalVisibleClick()
{
    TXfmrGrid& g = G(S("sgRTypical"));
    const bool checked = C(S("cbRTypicalVisible"));
    if (checked && g.Visible)
        return;
    g.Visible = checked;
    if (!checked)
        return;
    const TXfmrGrid& rc = G(S("sgRatingsConnections"));
    for (int w = 1; w <= 4; ++w) {
        const double r = transformers::TypicalResistance(EvaluateDefault(rc.Cell(w, 1), 0),
                                                         EvaluateDefault(rc.Cell(w, 2), 0));
        // A resistance that cannot be formed, from a power of 0 for instance, is shown as 0 so
        // that no infinite or undefined number enters a cell.
        g.SetCell(1, w, std::isfinite(r) ? general(r) : QStringLiteral("0"));
    }
}

void TXfmrDialogLogic::cbCTypicalVisibleClick()
{
    TXfmrGrid& g = G(S("sgCTypical"));
    const bool checked = C(S("cbCTypicalVisible"));
    if ((checked && g.Visible) || I(S("cbCBasedOn")) != 2)
        return;
    if (checked) {
        // Read while the grid is still hidden: ReadAndCheck then derives the capacitances instead
        // of taking the old cells. Setting Visible first would reverse that. Negative results are
        // shown as 0.
        ReadAndCheck();
        if (op_)
            for (int r = 1; r <= 6; ++r) {
                const double v = 1000 * op_->Record.Typical.CW[size_t(r - 1)];
                g.SetCell(1, r, std::isfinite(v) ? general(std::max(v, 0.0)) : QStringLiteral("0"));
            }
    }
    g.Visible = checked;
}

void TXfmrDialogLogic::cbCoreTypicalVisibleClick()
{
    TXfmrGrid& g = G(S("sgCoreTypical"));
    const bool checked = C(S("cbCoreTypicalVisible"));
    if (checked && g.Visible)
        return;
    V(S("cbIndividualCore")) = checked;
    G(S("sgCoreIndividual")).Visible = checked && C(S("cbIndividualCore"));
    // As with the capacitances, the reading comes before the grid is shown, so that the derived
    // core point is in the record when the cells are filled from it.
    if (!g.Visible)
        ReadAndCheck();
    g.Visible = checked;
    if (checked && op_) {
        const auto& ty = op_->Record.Typical;
        for (int r = 1; r <= std::min(int(ty.nop), 9); ++r) {
            const auto& pt = ty.OpenPos[size_t(r - 1)];
            g.SetCell(0, r, general(pt.Voltage));
            g.SetCell(1, r, general(pt.Curr[0]));
            g.SetCell(2, r, general(pt.Losses));
        }
    }
}

void TXfmrDialogLogic::cbBILavailClick(bool byUser)
{
    V(S("leBIL")) = C(S("cbBILavail"));
    if (byUser && C(S("cbBILavail"))) {
        const double ur1 = op_ ? op_->Record.Ur[0] : 0;
        // Proposes three times the rated primary voltage, so 132 kV gives 396. It happens only on
        // a user's click; a loaded record keeps its own level.
        T(S("leBIL")) = general(3 * EvaluateDefault(G(S("sgRatingsConnections")).Cell(1, 1), ur1));
    }
}

void TXfmrDialogLogic::cbCouplingRatioAvailClick(bool byUser)
{
    V(S("leCCouplingFactor")) = C(S("cbCouplingRatioAvail"));
    if (byUser && C(S("cbCouplingRatioAvail")))
        T(S("leCCouplingFactor")) = QStringLiteral("0.3");
}

void TXfmrDialogLogic::cbInitializeCoreClick() { G(S("sgCoreInitial")).Visible = C(S("cbInitializeCore")); }

void TXfmrDialogLogic::cbIndividualCoreClick()
{
    G(S("sgCoreIndividual")).Visible = V(S("cbIndividualCore")) && C(S("cbIndividualCore"));
}

void TXfmrDialogLogic::cbHideClick() { V(S("eHide")) = !C(S("cbHide")); }

void TXfmrDialogLogic::sgClick(const QString& grid) { FocusedGrid = grid; }

void TXfmrDialogLogic::bCoreTestReportInsertClick()
{
    if (FocusedGrid.isEmpty())
        return;
    TXfmrGrid& g = G(FocusedGrid);
    // Works from the bottom up so that each row is copied before it is overwritten. The table
    // keeps its size, so the content of the last row drops out, and the current row is left blank
    // for the new point.
    for (int r = g.RowCount - 1; r > g.Row; --r)
        for (int c = 0; c < g.ColCount; ++c)
            g.SetCell(c, r, g.Cell(c, r - 1));
    for (int c = 0; c < g.ColCount; ++c)
        g.SetCell(c, g.Row, QString());
}

void TXfmrDialogLogic::bCoreTestReportDeleteClick()
{
    if (FocusedGrid.isEmpty())
        return;
    TXfmrGrid& g = G(FocusedGrid);
    if (g.RowCount < 2 || g.Row >= g.RowCount - 1)
        return;
    // Works downwards, each row taking the one below it. The guard above refuses the last row,
    // which has nothing below to move up.
    for (int r = g.Row; r < g.RowCount - 1; ++r)
        for (int c = 0; c < g.ColCount; ++c)
            g.SetCell(c, r, g.Cell(c, r + 1));
}

// The left button exchanges a winding with the one before it and the other button with the one
// after, if the transformer has that many. A left press on button 3 turns P, S, T into P, T, S,
// and ReadAndCheck then stores position 2 for T and 3 for S.
void TXfmrDialogLogic::SeqBtnMouseDown(int button, bool left)
{
    const int n = windings();
    int other = 0;
    if (!left && (button == 1 || (button == 2 && n >= 3) || (button == 3 && n == 4)))
        other = button + 1;
    else if (left && button >= 2 && button <= 4)
        other = button - 1;
    if (other == 0)
        return;
    std::swap(T(QStringLiteral("SeqBtn%1").arg(button)), T(QStringLiteral("SeqBtn%1").arg(other)));
    // The design grids name the winding in each position, so their row labels follow the exchange.
    // The entries themselves stay in their rows.
    for (const char* name : {"sgLDesign", "sgCDesign", "sgRDesign"})
        for (int r = 1; r <= 4; ++r)
            G(S(name)).SetCell(0, r, QStringLiteral("Winding %1 ").arg(r) + T(QStringLiteral("SeqBtn%1").arg(r)));
}

void TXfmrDialogLogic::bRDefLengthClick()
{
    ReadAndCheck();
    if (!op_)
        return;
    const auto& dd = op_->Record.DesignData;
    const double pi = std::numbers::pi;
    auto a = [&](int k) { return dd.LeakChan[size_t(k - 1)].a; };
    auto b = [&](int k) { return dd.Winding[size_t(k - 1)].b; };
    TXfmrGrid& g = G(S("sgRDesign"));
    // Mean turn length from the diameter at the middle of the winding: core, twice the gap, and
    // one winding width. With a 0.5 m core, a gap of 0.02 m and a width of 0.04 m this is pi times
    // 0.58, or 1.822 m.
    const double l1 = pi * (dd.CoreDiam + 2 * a(1) + b(1));
    g.SetCell(5, 1, general(l1));
    if (op_->Record.NumWindings > 1) {
        // The next mean diameter grows by twice its gap plus half of both widths on each side.
        // Continuing with a gap of 0.03 m and a width of 0.05 m adds pi times 0.15, giving 2.293
        // m.
        const double l2 = l1 + pi * (2 * a(2) + b(1) + b(2));
        const double l3 = l2 + pi * (2 * a(3) + b(2) + b(3));
        g.SetCell(5, 2, general(l2));
        g.SetCell(5, 3, general(l3));
    }
}

bool TXfmrDialogLogic::bViewRfClick(int which)
{
    if (!ReadAndCheck())
        return false;
    auto sink = [this](std::string_view m) { message(ui_, m); };
    transformers::TRfFitReport report;
    try {
        transformers::BuildLeakage(op_->Record, sink);
        // A copy of the hooks takes the default message sink, so FitHooks itself stays as its
        // owner set it.
        transformers::TFitHooks hooks = FitHooks;
        if (!hooks.message)
            hooks.message = sink;
        // Runs on the working record once the leakage has been built in it; an exception from
        // either step is shown and no chart opens.
        transformers::FitWindingResistance(op_->Record, which, &report, hooks);
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
        return false;
    }
    showRfFitErrors(report);
    if (ShowChart)
        ShowChart(report.curves, QStringLiteral("f [kHz]"),
                  which == 1 ? QStringLiteral("R [Ohm]") : QStringLiteral("-L [H]"));
    return true;
}

bool TXfmrDialogLogic::bViewFiClick()
{
    if (!ReadAndCheck())
        return false;
    tXFMR& x = op_->Record;
    // The curves are rebuilt only when something differs from the record as opened; otherwise the
    // stored curves are drawn, which spares a fit. When BuildCore returns false the curves in the
    // record stay as they were and are drawn too.
    if (Modified || !transformers::SameXfmr(x, old_->Record)) {
        double a = 0, b = 0, c = 0;
        transformers::TFitHooks hooks = FitHooks;
        if (!hooks.message)
            hooks.message = [this](std::string_view m) { message(ui_, m); };
        try {
            transformers::BuildCore(x, false, a, b, c, hooks);
        } catch (const std::exception& e) {
            ShowError(ui_, QString::fromUtf8(e.what()));
            return false;
        }
    }
    static const char* const names[4] = {"Leg", "Yoke", "Outer", "Limb"};
    std::vector<transformers::TXfmrCurve> curves;
    // The leg is followed by one curve per further limb kind: type 0 draws one curve, type 1 two,
    // type 2 three, and types 3 and 4 four.
    const int count = std::min(int(x.TypeOfCore), 3) + 1;
    // The leg's point count serves all the curves, limited to ten, the number of points a curve
    // holds.
    const int points = std::min(int(x.Core.Saturation[0].Count), 10);
    for (int k = 0; k < count; ++k) {
        transformers::TXfmrCurve curve;
        curve.name = names[k];
        curve.winding = k + 1;
        curve.line = true;
        // The stored points do not include the origin, so it is added for the chart. The axes are
        // exchanged as well: Y, the current, runs along the horizontal axis.
        curve.x.push_back(0);
        curve.y.push_back(0);
        const auto& s = x.Core.Saturation[size_t(k)];
        for (int i = 0; i < points; ++i) {
            curve.x.push_back(s.Y[size_t(i)]);
            curve.y.push_back(s.X[size_t(i)]);
        }
        curves.push_back(std::move(curve));
    }
    if (ShowChart)
        ShowChart(curves, QStringLiteral("Ipeak [A]"), QStringLiteral("Fluxlinkage [Wb]"));
    return true;
}

void TXfmrDialogLogic::cbCoreSettingsClick()
{
    if (!op_)
        return;
    auto& core = op_->Record.Core;
    // The final slope may be set by hand only when the inductances do not come from design data,
    // that is for an index above 0.
    CoreSettingsState.CoreSettings(core, I(S("cbLBasedOn")) > 0, CoreSettingsModal);
    // Only the window's estimate request is negative; any other setting is final and the work ends
    // here.
    if (core.FinalSlopeInductance >= 0)
        return;
    // The marker must be gone before the fit, which would otherwise meet a negative inductance.
    // The fit order is set to 0 for this one run and put back at the end, also after a fault,
    // since the exception is caught in between.
    core.FinalSlopeInductance = 0;
    const int8_t order = core.FrolichOrder;
    core.FrolichOrder = 0;
    double a = 0, b = 0, c = 0;
    transformers::TFitHooks hooks = FitHooks;
    if (!hooks.message)
        hooks.message = [this](std::string_view m) { message(ui_, m); };
    try {
        transformers::BuildCore(op_->Record, false, a, b, c, hooks);
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
        // A failed fit may have left a partial result in a; 0 makes the test below skip the
        // estimate.
        a = 0;
    }
    // The estimate needs a positive a; otherwise the final slope stays 0.
    if (a > 0 && std::isfinite(a))
        core.FinalSlopeInductance = float(0.007539822368615503 / a);
    // The slope stands in mH, which is what false means for this flag, so a unit chosen earlier is
    // replaced along with the value.
    core.LaUnits = false;
    core.FrolichOrder = order;
}

void TXfmrDialogLogic::CapAngleBtnClick()
{
    if (!op_)
        return;
    // Steps through 0, 90, 180 and 270 and back to 0, as 270 + 90 reaches 360.
    op_->CapAngl = int16_t(op_->CapAngl + 90 >= 360 ? 0 : op_->CapAngl + 90);
}

void TXfmrDialogLogic::eSrPExit()
{
    // Repeats the primary power beside the core test data, to show which base their percentages
    // refer to; it has to run again when that cell changes.
    T(S("lCoreTestPower")) = QStringLiteral("@") + G(S("sgRatingsConnections")).Cell(1, 2) + QStringLiteral(" [MVA]");
}

void TXfmrDialogLogic::HelpBtnClick()
{
    if (CompHelp && op_)
        CompHelp(*op_);
}

void TXfmrDialogLogic::bEditDefinitionsClick()
{
    if (EditDefinitions && op_)
        EditDefinitions(*op_);
}

// Checks the connections first and reads the controls second, so the model is built only from a
// record that passed both. Returns whether the build succeeded; on refusal, Refused and
// FocusControl tell the caller where to send the user.
bool TXfmrDialogLogic::BuildModel(bool build)
{
    FocusControl.clear();
    Refused = {};
    if (!op_ || !CheckConnections() || !ReadAndCheck())
        return false;
    transformers::TFitHooks hooks = FitHooks;
    if (!hooks.message)
        hooks.message = [this](std::string_view m) { message(ui_, m); };
    transformers::TRfFitReport report;
    const bool built = BuildXfmrModel(*op_, *old_, build, Modified, hooks, &report);
    if (built && op_->Record.RFReqDep != 0)
        showRfFitErrors(report);
    // A refused value: its cell becomes the grid's current one.
    if (!built)
        if (const auto fault = transformers::CheckXfmrRecord(op_->Record)) {
            Refused = fault;
            const QString control = QString::fromStdString(fault.Control);
            // The cell is moved only when the named control is a grid and the fault gives a
            // column; for an edit field the name alone is passed on.
            if (const auto g = Grids.find(control); g != Grids.end() && fault.Col > 0) {
                g->second.Col = fault.Col;
                g->second.Row = fault.Row;
            }
            FocusControl = control;
        }
    return built;
}

bool TXfmrDialogLogic::OKBtnClick() { return BuildModel(true); }

// An empty file name asks the user and hands the chosen name back through the reference; a given
// name is written to directly. False means cancelled or not written, and no message is shown here
// in either case.
bool TXfmrDialogLogic::SaveXfrFile(QString& fileName, const QString& name)
{
    if (fileName.isEmpty()) {
        QString folder = BctFileDir;
        // Trailing separators of both kinds are removed so that exactly one is put before the file
        // name.
        while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
            folder.chop(1);
        const QString start = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) +
                              QString::fromStdString(ExtractBaseName(name.toStdString())) + QStringLiteral(".xfr");
        QString chosen = ui_.saveFileName(QStringLiteral("Save XFMR As"), start,
                                          QStringLiteral("Transformer file (*.xfr)|*.xfr|Any file (*.*)|*"));
        if (chosen.isEmpty())
            return false;
        // The extension is added only when the user typed none; another extension is kept.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".xfr");
        fileName = chosen;
    }
    try {
        transformers::WriteXfrFile(PathFromFileName(fileName.toStdString()), op_->Record);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TXfmrDialogLogic::bImportClick()
{
    if (!op_)
        return;
    QString folder = BctFileDir;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    const QString file = ui_.openFileName(QStringLiteral("Import XFMR"), folder, QStringLiteral("XFRM file (*.xfr)|*.xfr"));
    if (file.isEmpty())
        return;
    try {
        // The assignment happens only after the file has been read completely, so a failed import
        // leaves the record as it was. Only the record is replaced; the component's Id, comment
        // and order stay.
        op_->Record = transformers::ReadXfrFile(PathFromFileName(file.toStdString()));
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
        return;
    }
    Caption = HdrTitle + QStringLiteral(": ") + op_->Id;
    // The controls show the imported record, so that the next transfer
    // does not write the old entries over it.
    FillControls();
}

void TXfmrDialogLogic::bExportClick()
{
    if (!op_)
        return;
    pcXFMRChanging();
    // Brings the record up to date with the controls, so that the file holds what the dialog
    // shows.
    ReadAndCheck();
    // A component without an Id, such as one just created, lends its support name to the proposed
    // file name.
    const QString name = op_->Id.isEmpty() ? op_->SupportName.get() : op_->Id;
    QString file;
    SaveXfrFile(file, name);
}

} // namespace rz
