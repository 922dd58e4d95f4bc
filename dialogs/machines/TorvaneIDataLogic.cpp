/*
 * Edits an induction or a synchronous machine through its data grid, its start values and its
 * governor and exciter pages. KindKey decides between the two in LoadForm, and from then on syn_
 * selects the data items, since one number can mean different things in the two kinds. StoreForm
 * writes the base class's data first and the pages after them. The actions for the field, the
 * coils and the fit store the form before they compute, because they read the component and not
 * the texts.
 */
#include "dialogs/machines/TorvaneIDataLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "dialogs/machines/MachineDataLogic.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "transformers/machine/SyncCircuit.h"

#include <bitset>
#include <cmath>
#include <numbers>

namespace rz {

TorvaneIDataFormLogic::TorvaneIDataFormLogic(UiServices& ui, CompDataServices services, MachineServices machines)
    : CompDataFormLogic(ui, std::move(services)), machines_(machines)
{
}

const QStringList& TorvaneIDataFormLogic::InductionRotorItems()
{
    static const QStringList items = {QStringLiteral("Wound"), QStringLiteral("Single cage"),
                                      QStringLiteral("Double cage"), QStringLiteral("Deep bars")};
    return items;
}

const QStringList& TorvaneIDataFormLogic::SyncRotorItems()
{
    static const QStringList items = {QStringLiteral("Salient D damper"), QStringLiteral("Salient DQ damp"),
                                      QStringLiteral("Round DQ damp"), QStringLiteral("Full DQ damp (SM)")};
    return items;
}

const QStringList& TorvaneIDataFormLogic::InertiaUnitItems()
{
    static const QStringList items = {QStringLiteral("[s, DF]"),          QStringLiteral("[kgm\u00B2, DF]"),
                                      QStringLiteral("[lb*ft\u00B2, DF]"), QStringLiteral("[s, pu]"),
                                      QStringLiteral("[kgm\u00B2, Nm*s]"), QStringLiteral("[lb*ft\u00B2, lb*ft*s]")};
    return items;
}

const QStringList& TorvaneIDataFormLogic::OutputNames()
{
    static const QStringList items = {QStringLiteral("FluxDc"), QStringLiteral("ImD"),
                                      QStringLiteral("FluxQc"), QStringLiteral("ImQ"),
                                      QStringLiteral("THOUT"),  QStringLiteral("CURR"),
                                      QStringLiteral("Vrms/kW/kVA"), QStringLiteral("PU_OMG/TRQ/slip")};
    return items;
}

// Packs a control type and its reference into one number: 0 for no control, 1 and 2 for type 1, 3
// and 4 for type 2. Type 2 with reference 1 gives 2 * 2 - 1 + 1 = 4.
int TorvaneIDataFormLogic::ControlCode(int index, int reference)
{
    if (index <= 0)
        return 0;
    return 2 * index - 1 + std::clamp(reference, 0, 1);
}

// The inverse of ControlCode: code 3 gives index 2 and reference 0, code 4 index 2 and reference
// 1. For code 0 the remainder is -1 in C++, which the max turns into reference 0.
void TorvaneIDataFormLogic::ControlFromCode(int code, int& index, int& reference)
{
    index = (code + 1) / 2;
    reference = std::max((code - 1) % 2, 0);
}

// Decides which start items LoadFitPages shows and StoreFitPages writes. Without a component or a
// circuit it counts as automatic.
bool TorvaneIDataFormLogic::automatic() const
{
    CircuitContext* ctx = EditedComp ? EditedComp->Context() : nullptr;
    return !ctx || ctx->ProjectHeader().INITUM == 0;
}

// A quotient with a zero divisor can end up infinite or not a number, which no card field can
// hold; it is written as 0.0.
QString TorvaneIDataFormLogic::card(double v, int width) const
{
    if (!std::isfinite(v))
        return QStringLiteral("0.0");
    return FormatCardReal(uint8_t(width), false, false, v).trimmed();
}

// The rotor type is read from item 32 of the component, not from SyncRotor, so a new choice must
// be stored before it changes the set. An unknown type keeps the set shown last. The inertia, item
// 10 or 18, is left out because it has its own edit.
std::set<int> TorvaneIDataFormLogic::shownData() const
{
    auto range = [](std::set<int>& s, int a, int b) {
        for (int i = a; i <= b; ++i)
            s.insert(i);
    };
    std::set<int> s;
    if (!syn_) {
        range(s, 1, 9);
        range(s, 11, 13);
        return s;
    }
    switch (RoundEven(EditedComp->GetDataValue(32))) {
    case 0: range(s, 1, 10); s.insert({12, 14, 16, 21, 22}); break;
    case 1: range(s, 1, 10); range(s, 12, 14); s.insert({16, 17, 21, 22}); break;
    case 2: range(s, 1, 17); s.insert({21, 22}); break;
    case 3: range(s, 1, 17); s.insert({19, 21, 22}); break;
    default: return shown_;
    }
    return s;
}

void TorvaneIDataFormLogic::LoadData()
{
    // The set is handed over before the base class loads, so that its load can go by the new rotor
    // type.
    shown_ = shownData();
    SetShownData(shown_);
    CompDataFormLogic::LoadData();
}

void TorvaneIDataFormLogic::LoadForm(bool withData, bool)
{
    // Has to be settled before the base class loads, since shownData branches on it.
    syn_ = KindKey == QLatin1String("UMSYN");
    CompDataFormLogic::LoadForm(withData, withData);
    TRorazodComp& c = *EditedComp;
    InductionRotorVisible = FitVisible = !syn_;
    SyncRotorVisible = ExciterGroupVisible = syn_;
    ExciterTabVisible = false;
    // The clamp below catches codes beyond the known ones: 5 would give index 3 and is shown as
    // type 2.
    ControlFromCode(RoundEven(c.GetDataValue(34)), Governor, GovernorRef);
    Governor = std::clamp(Governor, 0, 2);
    if (syn_) {
        SyncRotor = std::clamp(RoundEven(c.GetDataValue(32)), 0, 3);
        InertiaUnit = std::clamp(RoundEven(c.GetDataValue(33)), 0, 5);
        ControlFromCode(RoundEven(c.GetDataValue(49)), Exciter, ExciterRef);
        Exciter = std::clamp(Exciter, 0, 2);
    } else {
        InductionRotor = std::clamp(RoundEven(c.GetDataValue(21)), 0, 3);
        InertiaUnit = std::clamp(RoundEven(c.GetDataValue(22)), 0, 5);
    }
    // Comes after the group visibility and both control types are set, since the visible tabs and
    // panels are worked out from them.
    rgExciterGovernorClick();
    MachineNumberText = QString::number(NumberOpenedMachine(c));
    LoadFitPages(automatic());
    Caption = QStringLiteral("Component: ") + KindKey;
}

// Reads only the start items that fit the initialisation: slip, or voltage and angle, when it is
// automatic; torque with field or breakaway text when it is manual. SyncRotor must be set already,
// because ShortTimesVisible depends on it.
void TorvaneIDataFormLogic::LoadFitPages(bool autoInit)
{
    TRorazodComp& c = *EditedComp;
    const int o = Offset();
    for (int i = 0; i < 5; ++i)
        StartTexts[size_t(i)] = LoadDataEdit(o + 14 + i);
    InertiaText = LoadDataEdit(syn_ ? 18 : 10);
    SlipVisible = autoInit && !syn_;
    TorqueVisible = !autoInit;
    VoltageVisible = AngleVisible = autoInit && syn_;
    FieldVisible = CalcVisible = !autoInit && syn_;
    BrkwyVisible = !autoInit && !syn_;
    if (autoInit) {
        if (syn_) {
            VoltageText = LoadDataEdit(30);
            AngleText = LoadDataEdit(31);
        } else {
            SlipText = LoadDataEdit(19);
        }
    } else {
        TorqueText = LoadDataEdit(o + 20);
        if (syn_)
            FieldText = LoadDataEdit(28);
        else
            BrkwyText = LoadDataEdit(23);
    }
    // Both governor pages share items 35-48, so each gets the same texts at index item - 35. Only
    // the page of the chosen governor is written back.
    for (int i = 0; i < 14; ++i)
        GTexts[size_t(i)] = HTexts[size_t(i)] = LoadDataEdit(35 + i);
    FBreakerVisible = syn_;
    if (syn_) {
        FBreakerText = LoadDataEdit(20);
        for (int i = 0; i < 15; ++i)
            ExciterTexts[size_t(i)] = LoadDataEdit(50 + i);
    }
    StartRated = c.OutputEnable;
    ShortTimesVisible = syn_ && SyncRotor == 3;
    ShortTimes = c.HighRes && ShortTimesVisible;
    // Output k is bit k: a stored 5 ticks outputs 0 and 2.
    for (int k = 0; k < 8; ++k)
        Outputs[size_t(k)] = (c.Output >> k) & 1;
}

bool TorvaneIDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    bool result = CompDataFormLogic::StoreForm();
    if (result)
        result = StoreFitPages(automatic());
    // These nodes become internal even when a value was refused. Node 9 is not among them, as
    // StoreFitPages sets it from the breaker item.
    for (int n : {5, 6, 7, 8})
        if (TNode* node = c.GetNode(n))
            node->Internal = true;
    if (syn_)
        if (TNode* node = c.GetNode(10))
            node->Internal = true;
    return result;
}

bool TorvaneIDataFormLogic::StoreFitPages(bool autoInit)
{
    TRorazodComp& c = *EditedComp;
    const int o = Offset();
    bool ok = true;
    // After the first refused text the later calls do nothing, so ok stays false to the end. The
    // rotor type, the inertia unit and the output flags do not pass through here and are written
    // all the same.
    auto text = [&](int item, const QString& t) {
        if (ok)
            ok = c.TrySetDataText(t, item);
    };
    try {
        for (int i = 0; i < 5; ++i)
            text(o + 14 + i, StartTexts[size_t(i)]);
        // Start items of the other initialisation are not touched and keep their stored values.
        if (autoInit) {
            if (syn_) {
                text(30, VoltageText);
                text(31, AngleText);
            } else {
                text(19, SlipText);
            }
        } else {
            text(o + 20, TorqueText);
            if (syn_)
                text(28, FieldText);
            else
                text(23, BrkwyText);
        }
        if (Governor == 1) {
            for (int i = 35; i <= 43; ++i)
                text(i, GTexts[size_t(i - 35)]);
        } else if (Governor == 2) {
            // This governor has no use for items 41 and 42, so they are skipped; index 8 is item
            // 43.
            for (int i = 35; i <= 40; ++i)
                text(i, HTexts[size_t(i - 35)]);
            text(43, HTexts[8]);
            for (int i = 44; i <= 48; ++i)
                text(i, HTexts[size_t(i - 35)]);
        }
        if (ok) {
            // Gives the same numbers as ControlCode: type 1 with reference 1 is 2, type 2 is 3 or
            // 4, and type 0 is 0.
            const int code = Governor == 2 && GovernorRef == 0 ? 3 : (GovernorRef + 1) * Governor;
            c.SetDataValue(34, code);
        }
        if (syn_) {
            text(20, FBreakerText);
            // Read back after the text was stored, so that the node follows the component's value.
            // A negative one brings node 9 out of the machine and shows image tag 1; otherwise the
            // node is internal and the tag hidden.
            const bool external = c.GetDataValue(20) < 0;
            if (TNode* node = c.GetNode(9))
                node->Internal = !external;
            std::bitset<256> show, hide;
            show.set(0);
            (external ? show : hide).set(1);
            c.Image.ShowHideTags(show, hide);
            c.SetDataValue(32, SyncRotor);
            c.SetDataValue(33, InertiaUnit);
            text(18, InertiaText);
            if (ExciterTabVisible) {
                for (int i = 0; i < 15; ++i)
                    text(50 + i, ExciterTexts[size_t(i)]);
                if (ok)
                    c.SetDataValue(49, Exciter == 2 && ExciterRef == 0 ? 3 : (ExciterRef + 1) * Exciter);
            } else {
                // Without an exciter only the code is cleared; items 50-64 keep their values.
                c.SetDataValue(49, 0);
            }
        } else {
            c.SetDataValue(21, InductionRotor);
            c.SetDataValue(22, InertiaUnit);
            text(10, InertiaText);
        }
        c.OutputEnable = StartRated;
        c.HighRes = ShortTimes && ShortTimesVisible;
        int bits = 0;
        for (int k = 0; k < 8; ++k)
            if (Outputs[size_t(k)])
                bits |= 1 << k;
        c.Output = uint8_t(bits);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        return false;
    }
    return ok;
}

// Works out the starting field as the length of the sum of a terminal voltage of 1 and the drop
// over x. With a power factor of 0.8 and x = 0.5 the sine is 0.6 and the result hypot(1 - 0.3,
// 0.4), about 0.806. It goes into FieldText only and reaches the component with the next store.
bool TorvaneIDataFormLogic::bUMFitInitFClick()
{
    if (!StoreForm())
        return false;
    TRorazodComp& c = *EditedComp;
    const double cosPhi = c.GetDataValue(5);
    // Written as a negated range so that a value that is not a number is refused too; beyond 1 the
    // root below would have a negative argument.
    if (!(cosPhi >= -1 && cosPhi <= 1)) {
        ShowError(Ui(), QStringLiteral("The power factor %1 lies outside -1..1.").arg(GeneralText(cosPhi)));
        return false;
    }
    const double sinPhi = std::sqrt(1 - cosPhi * cosPhi);
    const double x = c.GetDataValue(29) * c.GetDataValue(7);
    const double e = std::hypot(1 - x * sinPhi, x * cosPhi);
    FieldText = card(e, 6);
    return true;
}

// Writes one line per pair of numbers, in the order the universal machine's paste takes:
// magnetising inductances, stator 0, d and q, then the rotor coils. The result is empty when the
// synchronous data give no circuit.
QString TorvaneIDataFormLogic::CopyCoilBtnClick()
{
    StoreForm();
    TRorazodComp& c = *EditedComp;
    QString out;
    auto line = [&](double a, double b) { out += card(a, 14) + QStringLiteral("; ") + card(b, 14) + QStringLiteral("\r\n"); };
    auto item = [&](int n) { return c.GetDataValue(n); };
    if (syn_) {
        const machines::TSyncMachineData d = machines::SyncMachineData(item, c.HighRes);
        machines::TSyncCircuitParams p;
        // Coils of a circuit the data do not give would paste a machine of
        // no inductance: nothing is copied.
        if (!machines::CalcMachineCircuitParams(d, p)) {
            ShowError2(Ui(), QStringLiteral("Inconsistent data in synchronous machine!"),
                       QString::fromStdString(machines::SyncCircuitFault(d)) + QStringLiteral("."));
            return {};
        }
        const int r = RoundEven(item(32));
        line(p.Lad, p.Laq);
        // Item 19 is shown for type 3 only, so the other types get a zero line. It is scaled by
        // item 2 squared over item 3 and divided by 2 pi times item 1: 0.1 with 10, 100 and 50
        // gives about 0.318.
        if (r == 3)
            line(p.Ra, item(19) * item(2) * item(2) * 1000 / item(3) / (2 * std::numbers::pi * item(1)));
        else
            line(0, 0);
        line(p.Ra, p.Ll);
        line(p.Ra, p.Ll);
        line(p.Rf, p.Lf);
        line(p.R1d, p.L1d);
        // The field and one d coil are there for every type; type 1 adds one q coil, types 2 and 3
        // add two.
        if (r == 1) {
            line(p.R1q, p.L1q);
        } else if (r >= 2) {
            line(p.R1q, p.L1q);
            line(p.R2q, p.L2q);
        }
        return out;
    }
    // An induction machine's air gap is even: one magnetising inductance
    // on both axes, as its deck's cards give it.
    const int t = RoundEven(item(21));
    line(item(26), item(26));
    line(0, 0);
    // The circuit items used here are ones the fit writes. Types 0 and 1 have one rotor coil per
    // axis, type 0 with a zero line as a third; types 2 and 3 have two per axis, both d coils
    // before the q coils.
    if (t != 2 && t != 3) {
        line(item(24), item(25));
        line(item(24), item(25));
        line(item(29), item(28));
        line(item(29), item(28));
        if (t == 0)
            line(0, 0);
    } else {
        line(item(24), 2 * item(25));
        line(item(24), 2 * item(25));
        for (int i = 0; i < 2; ++i) {
            line(item(29), 0);
            line(item(31), item(32));
        }
    }
    return out;
}

// The fitter works on the component, so the typed data are stored first and a refusal stops here.
// The grid is loaded again even when the fit was cancelled.
bool TorvaneIDataFormLogic::IMFitBtnClick()
{
    if (!StoreForm() || !machines_.Fitter)
        return false;
    const bool ok = machines_.Fitter->OptInductionMachine(*EditedComp);
    LoadData();
    return ok;
}

void TorvaneIDataFormLogic::cbIMFitRotorChange(int index)
{
    InductionRotor = index;
    static const char* values[4] = {"0", "0", "1.0", "0.6"};
    // With items 1-9 and 11-13 shown, the twelfth row is item 13. Choosing a rotor type overwrites
    // its text with a starting value, 1.0 for type 2 and 0.6 for type 3, which is stored with the
    // form.
    if (DataGridVisible && DataRows.size() >= 12 && index >= 0 && index < 4)
        DataRows[11].c2 = QString::fromLatin1(values[index]);
}

void TorvaneIDataFormLogic::cbSMFitRotorChange(int index)
{
    SyncRotor = index;
    // Storing comes first: it puts the new type into item 32, from which LoadData picks the rows,
    // and keeps what was typed before the rows are loaded again.
    StoreForm();
    LoadData();
    ShortTimesVisible = index == 3;
}

void TorvaneIDataFormLogic::rgExciterGovernorClick()
{
    ExciterTabVisible = ExciterGroupVisible && Exciter != 0;
    GovernorTabVisible = Governor != 0;
    DC1PanelVisible = Exciter == 2;
    GPanelVisible = Governor == 1;
    HPanelVisible = Governor == 2;
    // A reference of -1 has to become 0, because the store multiplies by reference + 1 and would
    // otherwise write code 0, no control, for a chosen type.
    GovernorRef = std::max(GovernorRef, 0);
    ExciterRef = std::max(ExciterRef, 0);
}

void TorvaneIDataFormLogic::bUMFitViewExciterClick()
{
    if (machines_.Diagrams)
        machines_.Diagrams->ShowDiagram(QStringLiteral("Exciter control"), Exciter);
}

void TorvaneIDataFormLogic::bUMFitViewGovernorClick()
{
    // Tags 1 and 2 belong to the exciter types, so governor types 1 and 2 follow as 3 and 4.
    if (machines_.Diagrams)
        machines_.Diagrams->ShowDiagram(QStringLiteral("Governor control"), Governor + 2);
}

void TorvaneIDataFormLogic::UMFitPageControlChange()
{
    if (machines_.Diagrams)
        machines_.Diagrams->Hide();
}

} // namespace rz
