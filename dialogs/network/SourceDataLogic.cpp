/*
 * Adapts the general component dialog to sources: ordinary ones with radio groups for type,
 * phases, amplitude and grounding, and harmonic ones with a table of triples. Data item 1 holds
 * the type, -1 for current and 0 for voltage, which the code shifts by one to get the group index.
 * DataIndex maps grid rows to data items, with entry 0 unused, so rows must be stored before the
 * map changes and loaded again afterwards. Clicks write into the edited component at once, and
 * OkClick may finish by running the surge fit.
 */
#include "dialogs/network/SourceDataLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "dialogs/network/LinePIImport.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "services/MsgBoxes.h"

#include <cmath>

namespace rz {

namespace {

// Data item numbers of the AC sources' group choices; they are edited through the radio groups,
// not in the data grid.
constexpr int kAngleUnitItem = 17;
constexpr int kPhasesItem = 18;
constexpr int kAmplitudeItem = 19;
constexpr int kGroundingItem = 20;

std::set<int> range(int first, int last)
{
    std::set<int> s;
    for (int i = first; i <= last; ++i)
        s.insert(i);
    return s;
}

double valueOrZero(const QString& text)
{
    double v = 0;
    // Text that does not evaluate counts as 0, which the harmonic table also uses as its end mark.
    return TryEvaluate(text.trimmed(), v) ? v : 0.0;
}

} // namespace

const QStringList& SourceDataFormLogic::TypeItems()
{
    static const QStringList items = {QStringLiteral("Current"), QStringLiteral("Voltage")};
    return items;
}
const QStringList& SourceDataFormLogic::AngleUnitItems()
{
    static const QStringList items = {QStringLiteral("Degrees"), QStringLiteral("Seconds")};
    return items;
}
const QStringList& SourceDataFormLogic::PhaseItems()
{
    static const QStringList items = {QStringLiteral("Single"), QStringLiteral("3-phase"), QStringLiteral("3*1-phase")};
    return items;
}
const QStringList& SourceDataFormLogic::AmplitudeItems()
{
    static const QStringList items = {QStringLiteral("Peak L-G"), QStringLiteral("RMS L-G"), QStringLiteral("RMS L-L")};
    return items;
}
const QStringList& SourceDataFormLogic::GroundingItems()
{
    static const QStringList items = {QStringLiteral("Grounded"), QStringLiteral("Floating")};
    return items;
}
const QStringList& SourceDataFormLogic::FittingItems()
{
    static const QStringList items = {QStringLiteral("Zod's in-line method"), QStringLiteral("Rorazod optimization")};
    return items;
}

bool SourceDataFormLogic::IsAC() const
{
    return KindKey == QLatin1String("ACSOURCE") || KindKey == QLatin1String("ACSRCMOD");
}
bool SourceDataFormLogic::IsSurge() const
{
    return KindKey == QLatin1String("HEIDLERF") || KindKey == QLatin1String("TWOEXPF") ||
           KindKey == QLatin1String("STANDLERF");
}
bool SourceDataFormLogic::IsPlain() const
{
    return KindKey == QLatin1String("AC1PHUG") || KindKey == QLatin1String("DC1PHUG") ||
           KindKey == QLatin1String("CTRL_VOLT");
}

void SourceDataFormLogic::SelectSourceData()
{
    // Reads the phase choice from the component, not from PhasesIndex, so a caller has to store
    // that choice first.
    TRorazodComp& c = *EditedComp;
    FittingVisible = false;
    if (IsAC()) {
        const int phases = RoundEven(c.GetDataValue(kPhasesItem));
        // Single and 3-phase sources share one set of items. Three separate phases add their own
        // amplitudes and angles, and a value outside 0 to 2 shows no items.
        if (phases == 0 || phases == 1)
            SetShownData({2, 5, 6, 11, 14});
        else if (phases == 2) {
            std::set<int> s = range(2, 8);
            s.merge(range(11, 16));
            SetShownData(s);
        } else
            SetShownData({});
    } else if (IsSurge()) {
        // The last data item is the fitting choice. It is left out of the grid and shown through
        // FittingIndex.
        SetShownData(KindKey == QLatin1String("HEIDLERF") ? range(2, 8) : range(2, 7));
        FittingVisible = true;
        FittingIndex = std::clamp(RoundEven(c.GetDataValue(c.DataCount())), 0, 1);
    } else if (IsPlain() || KindKey == QLatin1String("TRAPCHRG")) {
        // Every item, as the dialog opened.
    } else {
        // Row 1 shows item 2, because item 1 is the type and has its own group. With five data
        // items, rows 1 to 4 map to items 2 to 5 and any later entries stay 0.
        std::fill(DataIndex.begin(), DataIndex.end(), 0);
        for (int i = 2; i <= c.DataCount() && size_t(i - 1) < DataIndex.size(); ++i)
            DataIndex[size_t(i - 1)] = i;
    }
}

void SourceDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    SelectSourceData();
    CompDataFormLogic::LoadForm(withData, withNodes);
    // For these kinds item 1 is ordinary data, so it must not be read as a type; StoreForm leaves
    // early for the same reason.
    if (IsPlain()) {
        PanelVisible = false;
        return;
    }
    PanelVisible = true;
    TypeVisible = KindKey != QLatin1String("TRAPCHRG");
    ACVisible = IsAC();
    // A stored -1 gives index 0, current, and 0 gives index 1, voltage; other values are clamped
    // to the nearer one.
    TypeIndex = std::clamp(RoundEven(c.GetDataValue(1)) + 1, 0, 1);
    if (ACVisible) {
        // As clicks on the groups would: units, shown items, nodes.
        AngleUnitIndex = std::clamp(RoundEven(c.GetDataValue(kAngleUnitItem)), 0, 1);
        // The angle items carry their unit in the component, so it has to be set before LoadData
        // shows the rows again.
        for (int n : {6, 7, 8})
            if (TData* d = c.GetData(n))
                d->Unit = AngleUnitIndex == 1 ? QStringLiteral("sec") : QStringLiteral("degrees");
        PhasesIndex = std::clamp(RoundEven(c.GetDataValue(kPhasesItem)), 0, 2);
        AmplitudeIndex = std::clamp(RoundEven(c.GetDataValue(kAmplitudeItem)), 0, 2);
        SelectSourceData();
        LoadData();
        GroundingClick(std::clamp(RoundEven(c.GetDataValue(kGroundingItem)), 0, 1));
    }
}

void SourceDataFormLogic::LoadData()
{
    CompDataFormLogic::LoadData();
    // A negative item 1 means a current source, so the placeholder SOURCE in a unit is shown as
    // Ampere, otherwise as Volt. Only the row text changes; the component keeps the placeholder,
    // which lets the next load choose again.
    const bool current = EditedComp->GetDataValue(1) < 0;
    for (size_t r = 1; r <= DataRows.size() && r < DataIndex.size(); ++r) {
        const TData* item = EditedComp->GetData(DataIndex[r]);
        if (!item || !item->Unit.get().trimmed().contains(QLatin1String("SOURCE")))
            continue;
        QString& unit = DataRows[r - 1].c1;
        // The component's unit and the row's text are separate strings, so the row is searched
        // again before six characters are replaced.
        const qsizetype at = unit.indexOf(QLatin1String("SOURCE"));
        if (at >= 0)
            unit.replace(at, 6, current ? QStringLiteral("Ampere") : QStringLiteral("Volt"));
    }
}

bool SourceDataFormLogic::StoreForm()
{
    bool result = CompDataFormLogic::StoreForm();
    if (IsPlain())
        return result;
    TRorazodComp& c = *EditedComp;
    try {
        // TRAPCHRG shows no type group, and its item 1 is therefore not overwritten from
        // TypeIndex.
        if (TypeVisible)
            c.SetDataValue(1, TypeIndex - 1);
        if (IsAC()) {
            c.SetDataValue(kAngleUnitItem, AngleUnitIndex);
            c.SetDataValue(kPhasesItem, PhasesIndex);
            c.SetDataValue(kAmplitudeItem, AmplitudeIndex);
            c.SetDataValue(kGroundingItem, GroundingIndex);
            // Index 0 is a single-phase source; the 3-phase and the 3*1-phase choice both give
            // every node three phases.
            for (int n = 1; n <= c.NodeCount(); ++n)
                c.GetNode(n)->NumPhases = PhasesIndex <= 0 ? 1 : 3;
        }
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        result = false;
    }
    return result;
}

void SourceDataFormLogic::SourceTypeClick(int index)
{
    TypeIndex = index;
    if (TypeVisible) {
        try {
            // The type goes in first because LoadData picks Volt or Ampere from item 1. StoreData
            // then saves the edited rows before the reload replaces them.
            EditedComp->SetDataValue(1, index - 1);
        } catch (const std::exception& e) {
            ShowError(Ui(), QString::fromUtf8(e.what()));
        }
    }
    StoreData();
    LoadData();
}

void SourceDataFormLogic::AngleUnitClick(int index)
{
    AngleUnitIndex = index;
    for (int n : {6, 7, 8})
        if (TData* d = EditedComp->GetData(n))
            d->Unit = index == 1 ? QStringLiteral("sec") : QStringLiteral("degrees");
    StoreData();
    LoadData();
}

void SourceDataFormLogic::PhasesClick(int index)
{
    PhasesIndex = index;
    try {
        // SelectSourceData reads this item, so it has to be written before the map is rebuilt.
        EditedComp->SetDataValue(kPhasesItem, index);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
    }
    // The rows still follow the old map here. Storing them after SelectSourceData would put values
    // into the wrong items.
    StoreData();
    SelectSourceData();
    LoadData();
    // The node grid shows the phases the choice gives at once, as OK
    // would store them.
    StoreNodes();
    for (int n = 1; n <= EditedComp->NodeCount(); ++n)
        EditedComp->GetNode(n)->NumPhases = index <= 0 ? 1 : 3;
    BuildNodeList();
    LoadNodes();
}

void SourceDataFormLogic::GroundingClick(int index)
{
    GroundingIndex = index;
    // Edits in the node grid are stored before the node list is rebuilt from the changed flags.
    StoreNodes();
    // The second node can be used only when the source is floating, index 1. The third, where
    // there is one, is disabled and internal in both cases.
    if (TNode* n2 = EditedComp->GetNode(2))
        n2->Enabled = index == 1;
    if (TNode* n3 = EditedComp->GetNode(3)) {
        n3->Enabled = false;
        n3->Internal = true;
    }
    BuildNodeList();
    LoadNodes();
}

void SourceDataFormLogic::PageChanging()
{
    if (KindKey != QLatin1String("SOUR_1"))
        return;
    const QString title = TypeIndex == 1 ? QStringLiteral("amplitude [V]") : QStringLiteral("amplitude [A]");
    // A first value that does not evaluate counts as 0.
    const double first = DataRows.empty() ? 0.0 : valueOrZero(DataRows.front().c2);
    // The first value is truncated, so 0.9 still selects one value per time step, with odd and
    // even columns, while 1 selects time and amplitude pairs. It comes from the grid, so an edit
    // not yet stored already counts.
    if (std::trunc(first) <= 0) {
        Characteristic.XHeader = title + QStringLiteral(" (odd)");
        Characteristic.YHeader = title + QStringLiteral(" (even)");
        Characteristic.Title = QStringLiteral(" Empirical source (each time step)");
    } else {
        Characteristic.XHeader = QStringLiteral("time [s]");
        Characteristic.YHeader = title;
        Characteristic.Title = QStringLiteral(" Empirical source (interpolation)");
    }
}

bool SourceDataFormLogic::OkClick()
{
    // The base dialog must accept first, so that the fit below works on the values just entered.
    if (!CompDataFormLogic::OkClick())
        return false;
    if (!FittingVisible)
        return true;
    TRorazodComp& c = *EditedComp;
    try {
        c.SetDataValue(c.DataCount(), FittingIndex);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        return false;
    }
    // Index 1 is "Rorazod optimization". Without a fitter the choice is still stored and the
    // dialog closes normally.
    if (FittingIndex == 1 && fitter_)
        fitter_->FitSurgeParameters(c, true);
    return true;
}

// ---------------------------------------------------------------- harmonic

const QStringList& HFSSourceDataFormLogic::Headers()
{
    static const QStringList items = {QStringLiteral("F/n"), QStringLiteral("Amplitude"), QStringLiteral("Angle")};
    return items;
}

void HFSSourceDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    CompDataFormLogic::LoadForm(withData, withNodes);
    TypeIndex = std::clamp(RoundEven(EditedComp->GetDataValue(1)) + 1, 0, 1);
}

void HFSSourceDataFormLogic::LoadData()
{
    const TRorazodComp& c = *EditedComp;
    // Items from 2 on form the triples. Seven items give (7 - 1) / 3 + 1 = 3 rows: two filled and
    // an empty one for the next entry.
    Triples.assign(size_t(std::max((c.DataCount() - 1) / 3, 0) + 1), {});
    // Item 5 lands in row (5 - 2) / 3 = 1 and column (5 - 2) % 3 = 0, the F/n of the second
    // triple.
    for (int b = 2; b <= c.DataCount(); ++b)
        Triples[size_t((b - 2) / 3)][size_t((b - 2) % 3)] = c.GetDataText(b);
    DataIndex.assign(Triples.size() + 1, 0);
    for (size_t r = 1; r < DataIndex.size(); ++r)
        DataIndex[r] = int(r);
    // The table shows Triples, so the base class's rows stay empty; GridKeyDown fills them for a
    // moment only.
    DataRows.clear();
    DataGridVisible = true;
    DataGridEnabled = true;
    DataRow = 1;
}

bool HFSSourceDataFormLogic::StoreData()
{
    TRorazodComp& c = *EditedComp;
    try {
        // Makes room for every triple before writing: three rows need 3 * 4 - 2 = 10 items, the
        // type included. The count is cut to what was really stored afterwards.
        c.SetDataCount(std::max(c.DataCount(), 3 * (int(Triples.size()) + 1) - 2));
        int stored = 0;
        for (const auto& row : Triples) {
            const double f = valueOrZero(row[0]);
            // The first row whose F/n is 0 or does not evaluate ends the list, and the rows below
            // it are not stored.
            if (f == 0)
                break;
            c.SetDataValue(2 + 3 * stored, f);
            c.SetDataValue(3 + 3 * stored, valueOrZero(row[1]));
            c.SetDataValue(4 + 3 * stored, valueOrZero(row[2]));
            ++stored;
        }
        // Two stored triples leave 1 + 3 * 2 = 7 items. With none, only the type remains.
        c.SetDataCount(1 + 3 * stored);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool HFSSourceDataFormLogic::StoreForm()
{
    bool result = CompDataFormLogic::StoreForm();
    try {
        // The type is written even when the base store failed, and an error here can only turn the
        // result to false.
        EditedComp->SetDataValue(1, TypeIndex - 1);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        result = false;
    }
    return result;
}

int HFSSourceDataFormLogic::GridKeyDown(bool nodeGrid, GridKey key, bool shift, bool ctrl, bool alt, bool& replaced)
{
    replaced = false;
    if (nodeGrid)
        return CompDataFormLogic::GridKeyDown(nodeGrid, key, shift, ctrl, alt, replaced);
    // The base grid rules work on the table's rows.
    DataRows.assign(Triples.size(), GridRow{});
    const int row = CompDataFormLogic::GridKeyDown(false, key, shift, ctrl, alt, replaced);
    DataRows.clear();
    // Rows count from 1, so this is the last one. Reaching it adds an empty triple below, and the
    // new DataIndex entry keeps row r mapped to r.
    if (row == int(Triples.size())) {
        Triples.push_back({});
        DataIndex.push_back(int(Triples.size()));
    }
    return row;
}

QString HFSSourceDataFormLogic::DataCopyClick()
{
    QStringList lines;
    for (const auto& row : Triples)
        lines << row[0] + u';' + row[1] + u';' + row[2];
    return lines.join(QStringLiteral("\r\n"));
}

void HFSSourceDataFormLogic::DataPasteSequenceClick(const QString& clipboard)
{
    if (!DataGridVisible)
        return;
    // The text is split before Triples is cleared, in the form DataCopyClick writes: one triple
    // per line, separated by semicolons.
    const QStringList lines = ImportLines(clipboard);
    Triples.clear();
    for (const QString& line : lines) {
        const QStringList parts = SplitDelimited(line, u';');
        // A line without an F/n ends the paste and becomes the empty entry row; lines after it are
        // ignored.
        if (parts.isEmpty() || parts[0].trimmed().isEmpty()) {
            Triples.push_back({});
            break;
        }
        std::array<QString, 3> row;
        // Missing fields stay empty and fields after the third are dropped.
        for (int k = 0; k < 3 && k < parts.size(); ++k)
            row[size_t(k)] = parts[k];
        Triples.push_back(row);
    }
    DataIndex.assign(Triples.size() + 1, 0);
    for (size_t r = 1; r < DataIndex.size(); ++r)
        DataIndex[r] = int(r);
}

} // namespace rz
