/*
 * Turns the numbered data items of a synchronous or universal machine into the texts, flags and
 * indices its window shows, and packs them back on OK. Both classes extend CompDataFormLogic:
 * LoadForm calls the base and then fills the pages from EditedComp, handlers keep dependent fields
 * in step, and StoreForm calls the base and then writes the pages. Several items pack more than
 * one choice into one number, so the load and store code for an item must change together. For the
 * universal machine, Layout42 decides which items hold the later rotor coils.
 */
#include "dialogs/machines/MachineDataLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/ProjectHeader.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "model/components/SM.h"
#include "model/components/UM.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <bitset>
#include <cmath>

namespace rz {

// Renumbers the machines of the whole document, then reads the number of the component open in the
// editor; the component passed in serves when none is open. Gives 0 without a CircuitDocument or
// for a component that is neither machine type.
int NumberOpenedMachine(TRorazodComp& copy)
{
    auto* doc = dynamic_cast<CircuitDocument*>(copy.Context());
    if (!doc)
        return 0;
    const TProjectHeader& h = doc->ProjectHeader();
    NumberMachines(doc->RootList, h.SortByGroup, h.SortByXpos);
    TRorazodComp* opened = doc->Editors().Opened();
    if (!opened)
        opened = &copy;
    if (auto* sm = dynamic_cast<TRorazodSM*>(opened))
        return sm->MachineNumber;
    if (auto* um = dynamic_cast<TRorazodUM*>(opened))
        return um->MachineNumber;
    return 0;
}

// ---------------------------------------------------------------- synchronous machine

namespace {

// Masses are numbered from 1 and take six items each after this base: mass 1 has items 43 to 48,
// mass 2 starts at 49.
constexpr int kMassBase = 42;

} // namespace

const QStringList& SMDataFormLogic::OutputNames()
{
    // Position k belongs to Outputs[k] and so to bit k of item 38; a changed order would change
    // what stored components mean.
    static const QStringList names = {
        QStringLiteral("ID"),     QStringLiteral("IQ"),     QStringLiteral("I0"),  QStringLiteral("IF"),
        QStringLiteral("IkD"),    QStringLiteral("IG"),     QStringLiteral("IkQ"), QStringLiteral("IA"),
        QStringLiteral("IB"),     QStringLiteral("IC"),     QStringLiteral("VF"),  QStringLiteral("MFORCE"),
        QStringLiteral("MANGLE"), QStringLiteral("TEG"),    QStringLiteral("TEXC")};
    return names;
}

const QStringList& SMDataFormLogic::UnitItems()
{
    static const QStringList items = {QStringLiteral("English"), QStringLiteral("Metric"), QStringLiteral("s,pu,pu")};
    return items;
}

const QStringList& SMDataFormLogic::MassHeadings()
{
    static const QStringList items = {QStringLiteral("Mass"), QStringLiteral("EXTRS"), QStringLiteral("HICO"),
                                      QStringLiteral("DSR"),  QStringLiteral("DSD"),   QStringLiteral("DSM"),
                                      QStringLiteral("HSP")};
    return items;
}

void SMDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    if (KindKey == QLatin1String("SM")) {
        // The data grid of an SM keeps to items 1 to 20; the items after them are edited on the
        // pages LoadSMPages fills.
        std::set<int> shown;
        for (int i = 1; i <= 20; ++i)
            shown.insert(i);
        SetShownData(shown);
    }
    CompDataFormLogic::LoadForm(withData, withNodes);
    PagesVisible = EditedComp->Kind == ckMachine && KindKey == QLatin1String("SM");
    if (PagesVisible)
        LoadSMPages();
    MachineNumberText = QString::number(NumberOpenedMachine(*EditedComp));
}

void SMDataFormLogic::visibility()
{
    // The q-axis saturation values need both boxes: saturation on and the q curve known. Called
    // after each change of a box and after a load, so the flags never have to be set by hand.
    ShareVisible = ParallelChecked;
    DSatVisible = SaturationChecked;
    QKnownVisible = SaturationChecked;
    QSatVisible = QKnownVisible && QKnownChecked;
}

// Reads the mass rows from the given row, counted from 1, to the last. The last mass has no next
// one to couple to, so its columns 5 and 6 show "-"; with three masses that is row 3. The dash is
// only a placeholder, and the store skips those cells.
void SMDataFormLogic::fillMassRows(int from)
{
    MassRows.resize(size_t(NumMasses));
    for (int m = from; m <= NumMasses; ++m)
        for (int col = 1; col <= 6; ++col) {
            const bool none = m == NumMasses && col >= 5;
            MassRows[size_t(m - 1)][size_t(col - 1)] =
                none ? QStringLiteral("-") : LoadDataEdit(kMassBase + 6 * (m - 1) + col);
        }
}

void SMDataFormLogic::LoadSMPages()
{
    TRorazodComp& c = *EditedComp;
    auto* sm = dynamic_cast<TRorazodSM*>(&c);
    VoltText = LoadDataEdit(21);
    AnglText = LoadDataEdit(22);
    // Item 23 holds 2 or 3 for index 0 or 1; other values are clamped to the nearer one.
    TimeConstIndex = std::clamp(RoundEven(c.GetDataValue(23)) - 2, 0, 1);
    // Item 24 packs two choices: bit 0 is the delta connection, bit 1 type 58. A value of 3 means
    // both.
    const int conn = RoundEven(c.GetDataValue(24));
    DeltaChecked = conn & 1;
    Type58Checked = conn & 2;
    ParallelChecked = RoundEven(c.GetDataValue(25)) == 1;
    PShareText = LoadDataEdit(26);
    QShareText = LoadDataEdit(27);
    IfText = GeneralText(std::fabs(c.GetDataValue(28)));
    for (int i = 0; i < 4; ++i) {
        DSat[size_t(i)] = LoadDataEdit(29 + i);
        QSat[size_t(i)] = LoadDataEdit(34 + i);
    }
    // Packed like item 24: bit 0 switches saturation on, bit 1 says the q-axis curve is known.
    const int sat = RoundEven(c.GetDataValue(33));
    SaturationChecked = sat & 1;
    QKnownChecked = sat & 2;
    // One bit per output: a value of 5 sets bits 0 and 2, which are ID and I0.
    const int out = RoundEven(c.GetDataValue(38));
    for (int k = 0; k < 15; ++k)
        Outputs[size_t(k)] = (out >> k) & 1;
    UnitsIndex = std::clamp(RoundEven(c.GetDataValue(39)), 0, 2);
    visibility();
    TacsOut = std::clamp(int(c.Output), 0, 5);
    NumMasses = std::clamp(sm ? sm->MassCount() : 1, 1, 255);
    // MassMax must be set before the two clamps below, which use it as their upper limit. The
    // rotor needs a mass from 1 up, while the exciter may be 0.
    MassMax = NumMasses;
    RotorAt = std::clamp(RoundEven(c.GetDataValue(41)), 1, MassMax);
    ExciterAt = std::clamp(RoundEven(c.GetDataValue(42)), 0, MassMax);
    MassRows.clear();
    fillMassRows(1);
}

void SMDataFormLogic::SM_ParallelClick(bool checked)
{
    ParallelChecked = checked;
    visibility();
}

void SMDataFormLogic::SM_SaturationClick(bool checked)
{
    SaturationChecked = checked;
    visibility();
}

void SMDataFormLogic::SM_QSatknownClick(bool checked)
{
    QKnownChecked = checked;
    visibility();
}

// Changes the number of masses in the edited component at once. The count is set there before the
// rows are filled, because new rows are read from its data items. Rotor and exciter positions are
// pulled down to the new count: with the rotor at 4, going to 3 masses moves it to 3.
void SMDataFormLogic::SM_NUMAS_UpDownClick(int n)
{
    n = std::clamp(n, 1, 255);
    auto* sm = dynamic_cast<TRorazodSM*>(EditedComp);
    if (!sm)
        return;
    const int before = NumMasses;
    MassMax = n;
    RotorAt = std::min(RotorAt, MassMax);
    ExciterAt = std::min(ExciterAt, MassMax);
    sm->SetMassCount(n);
    NumMasses = n;
    // The rows kept keep what was typed; the old last row gets its DSM and
    // HSP back, new rows come from the copy.
    MassRows.resize(size_t(n));
    fillMassRows(std::min(before, n));
}

bool SMDataFormLogic::MassOutputFlag(int col, int row) const
{
    auto* sm = dynamic_cast<TRorazodSM*>(EditedComp);
    // Columns 1 to 3 are angle, speed and torque; any other column has no flag.
    if (!sm || col < 1 || col > 3)
        return false;
    const MassOutputType f = sm->GetMassOutput(row);
    return col == 1 ? f.Angle : col == 2 ? f.Speed : f.Torque;
}

void SMDataFormLogic::sgMassOutputClick(int col, int row)
{
    auto* sm = dynamic_cast<TRorazodSM*>(EditedComp);
    if (!sm || col < 1 || col > 3 || row < 1 || row > NumMasses)
        return;
    MassOutputType f = sm->GetMassOutput(row);
    // The reference points into the local copy f, so the toggled flag reaches the component only
    // through SetMassOutput. This happens on the click, not in StoreForm.
    bool& flag = col == 1 ? f.Angle : col == 2 ? f.Speed : f.Torque;
    flag = !flag;
    sm->SetMassOutput(row, f);
}

bool SMDataFormLogic::StoreForm()
{
    bool result = CompDataFormLogic::StoreForm();
    // The pages are stored even when the base class reported a failure; the result is true only
    // when both succeed.
    if (KindKey == QLatin1String("SM") && PagesVisible && !StoreSMPages())
        result = false;
    return result;
}

// Writes the pages back in the reverse of LoadSMPages. The first exception stops the store, shows
// its message and gives false.
bool SMDataFormLogic::StoreSMPages()
{
    TRorazodComp& c = *EditedComp;
    auto* sm = dynamic_cast<TRorazodSM*>(&c);
    try {
        const std::array<std::pair<int, QString>, 13> texts = {{{21, VoltText},
                                                                {22, AnglText},
                                                                {26, PShareText},
                                                                {27, QShareText},
                                                                {28, IfText},
                                                                {29, DSat[0]},
                                                                {30, DSat[1]},
                                                                {31, DSat[2]},
                                                                {32, DSat[3]},
                                                                {34, QSat[0]},
                                                                {35, QSat[1]},
                                                                {36, QSat[2]},
                                                                {37, QSat[3]}}};
        for (const auto& [item, text] : texts)
            c.SetDataText(item, text);
        // The index goes back to the stored 2 or 3, the opposite of the load.
        c.SetDataValue(23, TimeConstIndex + 2);
        c.SetDataValue(24, (DeltaChecked ? 1 : 0) + (Type58Checked ? 2 : 0));
        c.SetDataValue(25, ParallelChecked ? 1 : 0);
        c.SetDataValue(33, (SaturationChecked ? 1 : 0) + (QKnownChecked ? 2 : 0));
        int bits = 0;
        for (int k = 0; k < 15; ++k)
            if (Outputs[size_t(k)])
                bits |= 1 << k;
        c.SetDataValue(38, bits);
        c.SetDataValue(39, UnitsIndex);

        // The icon's eighth element names the machine's type, when it is a text.
        TIconElementList& elements = c.Image.EditIcon().Elements;
        if (elements.Count() >= 8)
            if (auto* text = dynamic_cast<TIconText*>(elements.GetItem(7)))
                text->Text = Type58Checked ? QStringLiteral("58") : QStringLiteral("59");

        std::bitset<256> shown, hidden;
        // Output i belongs to node i + 3 and to tag i of the icon. With TacsOut = 2, nodes 4 and 5
        // are enabled and tags 1 and 2 shown, while nodes 6 to 8 are disabled and tags 3 to 5
        // hidden.
        for (int i = 1; i <= 5; ++i) {
            TNode* node = c.GetNode(i + 3);
            const bool on = i <= TacsOut;
            if (node)
                node->Enabled = on;
            (on ? shown : hidden).set(size_t(i));
        }
        c.Image.ShowHideTags(shown, hidden);
        c.Output = uint8_t(std::clamp(TacsOut, 0, 5));

        // The count is set before the mass items are written, as it decides how many masses the
        // component has.
        if (sm)
            sm->SetMassCount(NumMasses);
        MassMax = NumMasses;
        c.SetDataValue(41, std::clamp(RotorAt, 1, MassMax));
        c.SetDataValue(42, std::clamp(ExciterAt, 0, MassMax));
        for (int m = 1; m <= NumMasses && m <= int(MassRows.size()); ++m)
            for (int col = 1; col <= 6; ++col)
                if (!(m == NumMasses && col >= 5))
                    c.SetDataText(kMassBase + 6 * (m - 1) + col, MassRows[size_t(m - 1)][size_t(col - 1)]);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- universal machine

const QStringList& UMDataFormLogic::CouplingItems()
{
    static const QStringList items = {QStringLiteral("Y"), QStringLiteral("Dlead"), QStringLiteral("Dlag"),
                                      QStringLiteral("External")};
    return items;
}

const QStringList& UMDataFormLogic::SaturationItems()
{
    static const QStringList items = {QStringLiteral("none"), QStringLiteral("d"), QStringLiteral("q"),
                                      QStringLiteral("both"), QStringLiteral("symm")};
    return items;
}

// Maps the i-th rotor value, two per coil and counted from 1, to its data item. The first six are
// items 21 to 26 in both layouts. Values 7 to 10 go to items 37 to 40 in the 42-item layout but to
// 9 to 12 in the shorter one, where saturation values use the same items.
int UMDataFormLogic::RotorItem(int i) const { return i <= 6 ? 20 + i : (Layout42 ? i + 30 : i + 2); }

// Coils 1 to 3 use items 30 to 32. Coils 4 and 5 use 41 and 42 in the long layout and 13 and 14 in
// the short one.
int UMDataFormLogic::RotorCurrentItem(int r) const { return r <= 3 ? 29 + r : (Layout42 ? r + 37 : r + 9); }

// Sets the number of rotor rows, at most 5. Rows that stay keep their texts, new ones are read
// from the component and surplus ones are dropped.
void UMDataFormLogic::resizeRotor(int coils)
{
    coils = std::clamp(coils, 0, 5);
    const int before = int(RotorRows.size());
    RotorRows.resize(size_t(coils));
    RotorCurrents.resize(size_t(coils));
    for (int r = before + 1; r <= coils; ++r) {
        RotorRows[size_t(r - 1)] = {LoadDataEdit(RotorItem(2 * r - 1)), LoadDataEdit(RotorItem(2 * r))};
        RotorCurrents[size_t(r - 1)] = LoadDataEdit(RotorCurrentItem(r));
    }
    RotorLabels.clear();
    // In a UM_4 the first three coils are named by axis; all others by their number.
    for (int r = 1; r <= coils; ++r)
        RotorLabels << (KindKey == QLatin1String("UM_4") && r <= 3
                            ? QStringList{QStringLiteral("0"), QStringLiteral("d"), QStringLiteral("q")}[r - 1]
                            : QString::number(r));
}

void UMDataFormLogic::LoadForm(bool, bool)
{
    CompDataFormLogic::LoadForm(false, true);
    TRorazodComp& c = *EditedComp;
    DataGridVisible = false;
    // More than 36 items means the long layout. This has to be known before any rotor item is
    // read, since RotorItem and RotorCurrentItem depend on it.
    Layout42 = c.DataCount() > 36;
    Page = 0;
    // Item 1 holds the q coils in the tens and the d coils in the units: 12 is one q coil and two
    // d coils, three rows in all.
    const int coils = RoundEven(c.GetDataValue(1));
    DText = QString::number(coils % 10);
    QText = QString::number(coils / 10);
    RotorCoilsVisible = KindKey != QLatin1String("UM_4");
    DEnabled = KindKey != QLatin1String("UM_6");
    CouplingVisible = KindKey != QLatin1String("UM_6") && KindKey != QLatin1String("UM_8");
    CouplingIndex = std::clamp(RoundEven(c.GetDataValue(2)), 0, 3);
    PolePairsText = QString::number(RoundEven(c.GetDataValue(3)));
    FreqText = LoadDataEdit(4);
    TolText = LoadDataEdit(5);
    for (int i = 0; i < 8; ++i)
        MagnetTexts[size_t(i)] = LoadDataEdit(7 + i);
    umSaturationClick(std::clamp(RoundEven(c.GetDataValue(6)), 0, 4));
    CircuitContext* ctx = c.Context();
    // A component without a context is treated as having INITUM 0, which shows the automatic
    // group.
    const int initum = ctx ? ctx->ProjectHeader().INITUM : 0;
    AutomaticChecked = initum == 0;
    PredictionChecked = ctx && ctx->ProjectHeader().ICOMP == 0;
    for (int r = 0; r < 3; ++r) {
        StatorRows[size_t(r)] = {LoadDataEdit(15 + 2 * r), LoadDataEdit(16 + 2 * r)};
        StatorCurrents[size_t(r)] = LoadDataEdit(27 + r);
    }
    // resizeRotor reads only rows beyond those present, so the rows of an earlier load must go
    // first.
    RotorRows.clear();
    RotorCurrents.clear();
    resizeRotor(coils % 10 + coils / 10);
    OmegmText = LoadDataEdit(33);
    ThetamText = LoadDataEdit(34);
    AmplumText = LoadDataEdit(35);
    AnglumText = LoadDataEdit(36);
    // The field edits item 35 for each kind; only its label changes, as UM_3 and UM_4 take a slip
    // there.
    AmplumLabel = KindKey == QLatin1String("UM_3") || KindKey == QLatin1String("UM_4") ? QStringLiteral("SLIP [%]:")
                                                                                       : QStringLiteral("AMPLUM [V]:");
    AnglumVisible = KindKey == QLatin1String("UM_1");
    AutoGroupVisible = initum == 0;
    ManualGroupVisible = initum == 1;
    // Output packs four settings: bits 0 and 1 for torque, bits 2 and 3 for speed, bits 4 and 5
    // for current and values from 64 up for angle. For example, 89 gives Tqout 1, Omout 2, Curr
    // and Thout.
    const int out = c.Output;
    Tqout = out & 3;
    Omout = (out >> 2) & 3;
    Curr = (out & 0x30) != 0;
    Thout = out >= 64;
    Caption = QStringLiteral("Universal machine: ") + KindKey;
    MachineNumberText = QString::number(NumberOpenedMachine(c));
}

void UMDataFormLogic::umCouplingChange(int index)
{
    CouplingIndex = index;
    // The node fields are stored before the list is rebuilt and loaded again, so that edits made
    // so far carry over.
    StoreNodes();
    TRorazodComp& c = *EditedComp;
    // The last node is in use only for Y (0) and External (3); the two delta couplings disable it.
    if (TNode* last = c.GetNode(c.NodeCount()))
        last->Enabled = index == 0 || index == 3;
    BuildNodeList();
    LoadNodes();
}

// Offers to widen the component to 42 items, which gives the later coils items of their own. False
// when the user declines. The new items get their definitions from the support file if it can be
// read; without it the upgrade still counts as done.
bool UMDataFormLogic::upgrade(int limit)
{
    TRorazodComp& c = *EditedComp;
    if (ShowMessageBox2(Ui(), QStringLiteral("Too many rotor coils. Maximum %1!").arg(limit),
                        QStringLiteral("Upgrade to new format?"), DlgType::Error, mbYesNo) != ModalResult::Yes)
        return false;
    c.SetDataCount(42);
    Layout42 = true;
    // Indices start at 1, so 42 items need 43 entries.
    DataIndex.resize(43, 0);
    bool read = false;
    const std::unique_ptr<TTemplate> t =
        TTemplate::CreateFromFile(Ui(), TRorazodComp::BareSupportName(c.SupportName) + QStringLiteral(".sup"), true, read);
    if (read && t)
        for (int i = 1; i <= c.DataCount() && i <= t->DataCount(); ++i)
            c.SetDataDefinition(false, i, t->GetData(i));
    return true;
}

// Checks the field that changed, q or d, and resizes the rotor rows to the sum of both. The other
// field counts as 0 if it can't be evaluated.
bool UMDataFormLogic::umRotorCoilsChange(bool q)
{
    double v = 0;
    if (!TryEvaluate(q ? QText : DText, v)) {
        ShowError(Ui(), QStringLiteral("Illegal data format!"));
        return false;
    }
    const int total = int(std::lround(EvaluateDefault(QText, 0))) + int(std::lround(EvaluateDefault(DText, 0)));
    // In the short layout, coils 4 and 5 share items 9 to 14 with the saturation values, so only
    // three coils fit while saturation is on. Two q and two d coils then ask for the upgrade,
    // after which the limit is 5 and the four pass.
    int limit = !Layout42 && SatIndex != 0 ? 3 : 5;
    if (total > limit) {
        if (!upgrade(limit))
            return false;
        limit = 5;
        if (total > limit)
            return false;
    }
    resizeRotor(total);
    return true;
}

void UMDataFormLogic::umSaturationClick(int index)
{
    SatIndex = index;
    // The d panel also serves "both" and "symm"; the q panel is needed only for "q" and "both".
    DPanelVisible = index == 1 || index == 3 || index == 4;
    QPanelVisible = index == 2 || index == 3;
    // Switching saturation on in the short layout claims the items of coils 4 and 5, so four or
    // more coils are cut to two d and one q.
    if (index != 0 && !Layout42 && RotorRows.size() + 1 >= 5) {
        DText = QStringLiteral("2");
        QText = QStringLiteral("1");
        resizeRotor(3);
    }
}

bool UMDataFormLogic::PasteCoilDataBtnClick(const QString& clipboard)
{
    QStringList lines = clipboard.split(u'\n');
    for (QString& l : lines)
        l.remove(u'\r');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // One line for the magnetizing branch, three for the stator and one per rotor coil: three
    // rotor coils need seven lines. Further lines are ignored.
    const int needed = 4 + RotorCoils();
    // Everything is read first; the grids change only when all is there.
    std::vector<std::array<QString, 2>> pairs;
    for (int i = 0; i < needed; ++i) {
        if (i >= lines.size()) {
            ShowError(Ui(), QStringLiteral("Coil data: line %1 is missing.").arg(i + 1));
            return false;
        }
        QStringList fields = SplitDelimited(lines[i], u';');
        fields.removeAll(QString());
        if (fields.size() < 2) {
            ShowError(Ui(), QStringLiteral("Coil data: line %1 needs two fields: %2").arg(i + 1).arg(lines[i]));
            return false;
        }
        pairs.push_back({fields[0], fields[1]});
    }
    MagnetTexts[0] = pairs[0][0];
    MagnetTexts[1] = pairs[0][1];
    for (int r = 0; r < 3; ++r)
        StatorRows[size_t(r)] = pairs[size_t(r + 1)];
    for (int r = 0; r < RotorCoils(); ++r)
        RotorRows[size_t(r)] = pairs[size_t(r + 4)];
    return true;
}

bool UMDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    bool result = CompDataFormLogic::StoreForm();
    auto coilValue = [](const QString& t) {
        double v = 0;
        return TryEvaluate(t, v) ? v : 1.0;
    };
    try {
        // The reverse of the split in LoadForm: one q and two d coils give 12. A count that can't
        // be evaluated is stored as 1.
        c.SetDataValue(1, 10 * std::lround(coilValue(QText)) + std::lround(coilValue(DText)));
        c.SetDataValue(2, CouplingIndex);
        if (TNode* last = c.GetNode(c.NodeCount())) {
            // With external coupling the last node is three-phase; otherwise it is single-phase
            // and its phase index is reset.
            last->NumPhases = CouplingIndex == 3 ? 3 : 1;
            if (last->NumPhases == 1)
                last->PhaseIndex = 0;
        }
        auto text = [&](int item, const QString& t) {
            // After the first refusal, or when the base class has failed, no further text is
            // stored; the values set by number are not affected.
            if (result)
                result = c.TrySetDataText(t, item);
        };
        text(3, PolePairsText);
        text(4, FreqText);
        text(5, TolText);
        c.SetDataValue(6, SatIndex);
        text(7, MagnetTexts[0]);
        text(8, MagnetTexts[1]);
        // Without saturation these texts are left alone, because in the short layout items 9 to 14
        // may hold the values of coils 4 and 5.
        if (SatIndex != 0)
            for (int i = 2; i < 8; ++i)
                text(7 + i, MagnetTexts[size_t(i)]);
        for (int r = 0; r < 3; ++r) {
            text(15 + 2 * r, StatorRows[size_t(r)][0]);
            text(16 + 2 * r, StatorRows[size_t(r)][1]);
        }
        for (int r = 1; r <= RotorCoils(); ++r) {
            text(RotorItem(2 * r - 1), RotorRows[size_t(r - 1)][0]);
            text(RotorItem(2 * r), RotorRows[size_t(r - 1)][1]);
        }
        for (int r = 1; r <= RotorCoils(); ++r)
            text(RotorCurrentItem(r), RotorCurrents[size_t(r - 1)]);
        for (int r = 0; r < 3; ++r)
            text(27 + r, StatorCurrents[size_t(r)]);
        text(33, OmegmText);
        text(34, ThetamText);
        text(35, AmplumText);
        text(36, AnglumText);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        result = false;
    }
    // Packs the four output settings as LoadForm unpacks them: 1 + 4 * 2 + 16 + 64 = 89.
    c.Output = uint8_t(std::clamp(Tqout, 0, 3) + 4 * std::clamp(Omout, 0, 3) + (Curr ? 16 : 0) + (Thout ? 64 : 0));
    return result;
}

} // namespace rz
