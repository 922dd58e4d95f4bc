/*
 * Moves the values of one component between its model object and the row texts of the dialog.
 * DataIndex and NodeIndex map a 1-based grid row to a 1-based item number, with 0 marking an
 * unused entry, so they must be built before anything is loaded or stored. EditComp builds them,
 * fills the state through LoadForm and hands over to the modal callback; OkClick writes the state
 * back through StoreForm. The paste handlers change only row texts, while reset and the angle
 * button write to the edited copy at once. EditComp sets EditedComp for its own duration, and
 * nearly all other methods rely on that pointer.
 */
#include "dialogs/compdata/CompDataLogic.h"

#include "common/ItemScale.h"
#include "model/CircuitContext.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "model/Variables.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "model/ObjectKinds.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace rz {

namespace {

// Serves both as the cut applied when names are stored and as the limit for typed names, so the
// two stay in step.
constexpr int kNodeNameLength = 6;

// Sets a flag for the lifetime of the guard, cleared also when an error
// leaves the scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    // A copy would clear the flag at its own end while the first guard is still alive. Two guards
    // on one flag must not nest either, because the destructor clears the flag instead of
    // restoring its earlier value.
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// Covers the control characters 1 to 31 and the space. NUL and the no-break space count as
// ordinary text.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

QStringList clipboardLines(const QString& text)
{
    // The pair "\r\n" has to come first in the pattern, or it would match as two breaks and add an
    // empty line between rows. "a\r\nb\r\n" gives "a" and "b". Empty lines in the middle stay,
    // which keeps later lines on their own rows in a sequence paste.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The line break after the last line makes no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString GeneralText(double x) { return FormatGeneral(x); }

// Each pass of the main loop reads one field, then skips the blanks and at most one delimiter
// behind it. With "=" as delimiter, `"R 1" = 5` gives "R 1" and "5", and "a==b" gives "a", an
// empty field and "b".
QStringList SplitDelimited(const QString& line, QChar delim)
{
    QStringList parts;
    const int n = int(line.size());
    int p = 0;
    while (p < n && isBlank(line[p]))
        ++p;
    while (p < n) {
        QString part;
        if (line[p] == u'"') {
            ++p;
            while (p < n) {
                if (line[p] == u'"') {
                    // A doubled quote inside a quoted field stands for one quote character and
                    // does not end the field. A field whose closing quote is missing runs to the
                    // end of the line.
                    if (p + 1 < n && line[p + 1] == u'"') {
                        part += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += line[p++];
            }
        } else {
            const int start = p;
            while (p < n && !isBlank(line[p]) && line[p] != delim)
                ++p;
            part = line.mid(start, p - start);
        }
        parts << part;
        while (p < n && isBlank(line[p]))
            ++p;
        if (p < n && line[p] == delim) {
            // The main loop ends with the line, so the empty field after a delimiter in last
            // position has to be added here: "R=" gives "R" and an empty text.
            if (p + 1 >= n)
                parts << QString();
            do
                ++p;
            while (p < n && isBlank(line[p]));
        }
    }
    return parts;
}

QStringList SplitPasteLine(const QString& line) { return SplitDelimited(line, u'='); }

CompDataFormLogic::CompDataFormLogic(UiServices& ui, CompDataServices services)
    : ui_(ui), services_(std::move(services))
{
}

CompDataFormLogic::~CompDataFormLogic() = default;

bool CompDataFormLogic::EditComp(TRorazodComp& copy, const std::function<bool()>& runModal)
{
    PopupSuppressed = true;
    if (!copy.Context())
        return false;
    TVariables* vars = copy.Vars();
    // A snapshot of the project's variables, taken before the form loads, so that a cancelled
    // dialog can put them back.
    TVariables varsBefore(ui_);
    if (vars)
        varsBefore.Assign(*vars);

    EditedComp = &copy;
    OpenedDataString = copy.DataString;
    // One entry more than there are items, because entry 0 is unused and rows count from 1. At
    // first each data item is shown in the row of its own number.
    DataIndex.assign(size_t(copy.DataCount()) + 1, 0);
    for (int i = 1; i <= copy.DataCount(); ++i)
        DataIndex[size_t(i)] = i;
    NodeIndex.assign(size_t(copy.NodeCount()) + 1, 0);
    BuildNodeList();
    // Has to be set before LoadForm, which passes the key on to the characteristic page.
    KindKey = copy.MemberName();
    Characteristic.PointsRow = -1;
    bool ok = false;
    try {
        LoadForm(true, true);
        Page = 0;
        ok = runModal();
    } catch (...) {
        // The index lists and the pointer belong to this one run, so they are reset before the
        // error travels on; otherwise EditedComp could outlive the component it points to.
        DataIndex.clear();
        NodeIndex.clear();
        EditedComp = nullptr;
        throw;
    }
    if (ok) {
        copy.Unopened = false;
    } else if (vars && (vars->GetText() != varsBefore.GetText() || vars->UseParser() != varsBefore.UseParser())) {
        // What the dialog added to the project goes with it.
        vars->Assign(varsBefore);
    }
    DataIndex.clear();
    NodeIndex.clear();
    EditedComp = nullptr;
    return ok;
}

GridRow NodeGridRow(TRorazodComp& c, int n)
{
    TNode* node = c.GetNode(n);
    // Showing a node can change it: a multi-phase node still at phase index 0 is moved to 1 in the
    // component itself, before its phase text is read.
    if (node->NumPhases > 1 && node->PhaseIndex == 0)
        node->PhaseIndex = 1;
    QString phase = c.GetNodePhaseText(n);
    // Without a phase text the cell shows the number of phases, for example "3". A short-circuited
    // node or one with a count of 0 shows "1".
    if (phase.isEmpty())
        phase = QString::number(node->ShortCir || node->NumPhases == 0 ? 1 : node->NumPhases);
    return {node->Name, phase, node->DeckName};
}

// Unlike BuildNodeList this lists disabled nodes too. It changes only the lists; the grids follow
// when LoadNodes and LoadData run again.
void CompDataFormLogic::ResetIndexLists()
{
    TRorazodComp& c = *EditedComp;
    DataIndex.assign(size_t(c.DataCount()) + 1, 0);
    for (int i = 1; i <= c.DataCount(); ++i)
        DataIndex[size_t(i)] = i;
    NodeIndex.assign(size_t(c.NodeCount()) + 1, 0);
    for (int i = 1; i <= c.NodeCount(); ++i)
        NodeIndex[size_t(i)] = i;
}

// Packs the numbers of the enabled nodes to the front and leaves 0 behind them. With nodes 1 and 3
// of three enabled, entries 1 to 3 become 1, 3, 0, and LoadNodes stops at that 0.
void CompDataFormLogic::BuildNodeList()
{
    TRorazodComp& c = *EditedComp;
    NodeIndex.assign(size_t(c.NodeCount()) + 1, 0);
    size_t next = 1;
    for (int j = 1; j <= c.NodeCount(); ++j)
        if (c.Nodes.GetItem(j - 1)->Enabled)
            NodeIndex[next++] = j;
}

void CompDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    if (withNodes)
        LoadNodes();
    if (withData)
        LoadData();
    CharacteristicVisible = c.Nonlinear;
    OrderText = QString::number(c.Order);
    LabelText = c.Caption;
    CommentText = c.Comment;
    HighChecked = c.HighRes;
    HighVisible = c.HighPrecision;
    PhasesVisible = c.MultiPhase;
    // Keeps a count outside 1 to 26 from reaching the control; StoreForm applies the same limits
    // on the way back.
    NumPhases = std::clamp(int(c.NumPhases), 1, kMaxPhases);
    c.HiddenToControls(HideChecked, HideName);
    LabelAngle = c.CapAngl;
    Caption = QStringLiteral("Component: ") + TRorazodComp::BareSupportName(c.SupportName);
    if (c.Nonlinear)
        Characteristic.Load(c, KindKey);
}

void CompDataFormLogic::LoadNodes()
{
    TRorazodComp& c = *EditedComp;
    NodeRows.clear();
    int firstSelectable = 0;
    for (size_t r = 1; r < NodeIndex.size() && NodeIndex[r] != 0; ++r) {
        const int n = NodeIndex[r];
        TNode* node = c.GetNode(n);
        if (!node)
            continue;
        // Inherited nodes get a row as well, but only a node with Inherited 0 can become the
        // current row. If there is none, the grid is shown disabled with current row 0.
        NodeRows.push_back(NodeGridRow(c, n));
        if (firstSelectable == 0 && node->Inherited == 0)
            firstSelectable = int(NodeRows.size());
    }
    NodeGridVisible = !NodeRows.empty();
    NodeGridEnabled = firstSelectable != 0;
    NodeRow = firstSelectable;
}

// Gives 0 when no component is being edited or it has no circuit, which makes UnitText choose the
// plain units.
double CompDataFormLogic::Xopt() const
{
    CircuitContext* ctx = EditedComp ? EditedComp->Context() : nullptr;
    return ctx ? ctx->ProjectHeader().Xopt : 0;
}

QString CompDataFormLogic::UnitText(const TData& item) const
{
    QString u = item.Unit;
    CircuitContext* ctx = EditedComp ? EditedComp->Context() : nullptr;
    const double copt = ctx ? ctx->ProjectHeader().Copt : 0;
    // Older support files name the scale in the unit, the library's items
    // in their names (with the unit at XOPT and COPT 0).
    const auto scaled = [&u](const QString& mark, const QString& plain, double frequency, const QString& atFrequency) {
        // A mark in the unit is always replaced, by the plain unit at frequency 0. Without a mark
        // the plain unit is exchanged only at a nonzero frequency. For an Xopt item, "XOPT"
        // becomes "mH" at 0 and "Ohm" at 50, while "mH" stays at 0 and becomes "Ohm" at 50.
        const qsizetype at = u.indexOf(mark);
        if (at >= 0)
            u.replace(at, mark.size(), frequency != 0 ? atFrequency : plain);
        else if (frequency != 0)
            u.replace(plain, atFrequency);
    };
    switch (common::ItemScaleOf(item.Name.get().toStdString(), item.Unit.get().toStdString())) {
    case common::ItemScale::Xopt:
        scaled(QStringLiteral("XOPT"), QStringLiteral("mH"), Xopt(), QStringLiteral("Ohm"));
        break;
    case common::ItemScale::Copt:
        scaled(QStringLiteral("COPT"), QStringLiteral("µF"), copt, QStringLiteral("µS"));
        break;
    default:
        break;
    }
    return u;
}

void CompDataFormLogic::LoadData()
{
    // While the flag is set, CanSelectDataRow accepts any row and GridKeyDown leaves the current
    // row where it is.
    FlagGuard loading(Loading);
    TRorazodComp& c = *EditedComp;
    DataRows.clear();
    int firstSelectable = 0;
    for (size_t r = 1; r < DataIndex.size() && DataIndex[r] != 0; ++r) {
        const int n = DataIndex[r];
        const TData* item = c.GetData(n);
        if (!item)
            continue;
        DataRows.push_back({item->Name, UnitText(*item), c.GetDataText(n)});
        if (firstSelectable == 0 && item->Inherited == 0)
            firstSelectable = int(DataRows.size());
    }
    DataGridVisible = !DataRows.empty();
    if (DataRows.empty())
        return;
    DataGridEnabled = firstSelectable != 0;
    DataRow = firstSelectable;
}

// Stops at the first value that is refused or throws. The rows before it are already in the edited
// copy by then.
bool CompDataFormLogic::StoreData()
{
    if (!DataGridVisible)
        return true;
    TRorazodComp& c = *EditedComp;
    for (size_t r = 1; r <= DataRows.size(); ++r) {
        const GridRow& row = DataRows[r - 1];
        // An emptied cell is the number an empty value reads as in a
        // project file, 0, not the value it held before.
        const QString text = row.c2.trimmed().isEmpty() ? QStringLiteral("0") : row.c2;
        try {
            // In a group the row is matched by name, so one text goes to every data item that
            // bears the name. Other components store each row into the single item its index entry
            // gives.
            if (c.Kind == ckGroup) {
                for (int i = 1; i <= c.DataCount(); ++i)
                    if (c.Data.GetItem(i - 1)->Name == row.c0 && !c.TrySetDataText(text, i))
                        return false;
            } else if (r < DataIndex.size() && DataIndex[r] != 0) {
                if (!c.TrySetDataText(text, DataIndex[r]))
                    return false;
            }
        } catch (const std::exception& e) {
            ShowError(ui_, QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

bool CompDataFormLogic::StoreNodes()
{
    TRorazodComp& c = *EditedComp;
    bool result = true;
    for (size_t r = 1; r <= NodeRows.size() && r < NodeIndex.size(); ++r) {
        if (NodeIndex[r] == 0)
            continue;
        TNode* node = c.GetNode(NodeIndex[r]);
        if (!node)
            continue;
        const QString name = NodeRows[r - 1].c2.trimmed().left(kNodeNameLength);
        // Unchanged names skip the check, so a name the node already has raises no question.
        if (name == node->DeckName)
            continue;
        // A name that fails the check is not stored. Answering Yes makes the whole store fail,
        // after the remaining rows have been handled; any other answer goes on with the node's old
        // name.
        if (IsUserNodeName(name.toStdString())) {
            node->DeckName = name;
            node->UserNamed = !name.isEmpty();
        } else if (ShowMessageBox3(ui_, QStringLiteral("Possible conflict with auto-generated node names: ") + name,
                                   QStringLiteral("Please consider selecting another name for this node."),
                                   QStringLiteral("Do you want to change node name now?"), DlgType::Warning,
                                   mbYesNo) == ModalResult::Yes) {
            result = false;
        }
    }
    return result;
}

// A failed data store skips the nodes, but the common attributes and the characteristic are still
// written. A false result therefore does not mean that the copy is unchanged.
bool CompDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    bool result = StoreData();
    if (result)
        result = StoreNodes();
    if (c.MultiPhase) {
        const int n = std::clamp(NumPhases, 1, kMaxPhases);
        c.NumPhases = uint8_t(n);
        for (int i = 0; i < c.Nodes.Count(); ++i) {
            TNode* node = c.Nodes.GetItem(i);
            // The phase count goes to every node, including disabled ones that have no grid row. A
            // single-phase node loses its phase index, since NodeGridRow gives one only to nodes
            // with several phases.
            node->NumPhases = uint8_t(n);
            if (n == 1)
                node->PhaseIndex = 0;
        }
    }
    bool isInt = false;
    const int order = OrderText.trimmed().toInt(&isInt);
    // Text that is not a whole number leaves the component's order as it was, without a message.
    if (isInt)
        c.Order = order;
    c.Caption = LabelText.trimmed();
    c.Comment = CommentText.left(kCommentLength);
    // A check mark on a hidden box does not count, so a component without HighPrecision ends up
    // with HighRes off.
    c.HighRes = HighChecked && HighVisible;
    c.HiddenFromControls(HideChecked, HideName);
    if (c.Nonlinear && CharacteristicVisible && !Characteristic.Store(c, ui_))
        result = false;
    return result;
}

void CompDataFormLogic::SetShownData(const std::set<int>& shown)
{
    TRorazodComp& c = *EditedComp;
    size_t next = 1;
    // Clearing first leaves zeros behind the packed numbers. For six items and the set {2, 5} the
    // entries from 1 on become 2, 5, 0, 0, 0, 0. Numbers in the set beyond the item count have no
    // effect. The rows change only with the next LoadData.
    for (size_t i = 1; i < DataIndex.size(); ++i)
        DataIndex[i] = 0;
    for (size_t i = 1; i < DataIndex.size(); ++i) {
        TData* item = c.Data.GetItem(int(i) - 1);
        const bool show = shown.count(int(i)) != 0;
        if (item)
            item->Page = show ? 0 : 1;
        if (show)
            DataIndex[next++] = int(i);
    }
}

QString CompDataFormLogic::LoadDataEdit(int n) const { return EditedComp->GetDataText(n); }

QString CompDataFormLogic::RangeText(int n) const
{
    const TData* item = EditedComp->Data.GetItem(n - 1);
    // Equal limits mean that the item has no range.
    if (!item || item->Min == item->Max)
        return QStringLiteral("No range specified.");
    // The limits are single-precision numbers: they are told to the seven
    // digits they hold (1E30, not 1.000000015E30).
    const auto limit = [](float v) { return FormatGeneral(QString::number(double(v), 'g', 7).toDouble()); };
    // An open end is told as the library writes it: "(0.." is above 0.
    if (item->Ends & kOpenEnds)
        return QStringLiteral("Legal range is ") + RangeNotation(limit(item->Min), limit(item->Max), item->Ends) +
               QStringLiteral("; a round bracket leaves its end out.");
    return QStringLiteral("Legal range is ") + limit(item->Min) + QStringLiteral(" to ") + limit(item->Max) +
           QStringLiteral(".");
}

void CompDataFormLogic::ShowDataRange(int n)
{
    if (EditedComp->Data.GetItem(n - 1))
        ShowInformation(ui_, RangeText(n));
}

bool CompDataFormLogic::OkClick() { return StoreForm(); }

QString CompDataFormLogic::DataCopyClick()
{
    if (!DataGridVisible)
        return {};
    return CopyRowsText(DataRows);
}

// The quotes keep a name with blanks in one field when SplitPasteLine reads the text back. A row R
// with value 5 becomes `"R"="5"`, and the last line gets no line break.
QString CopyRowsText(const std::vector<GridRow>& rows)
{
    QStringList lines;
    for (const GridRow& row : rows)
        lines << u'"' + row.c0 + QStringLiteral("\"=\"") + row.c2 + u'"';
    return lines.join(QStringLiteral("\r\n"));
}

void CompDataFormLogic::DataPasteSequenceClick(const QString& clipboard) { PasteRowsInSequence(DataRows, clipboard); }

// Pairs line k with row k and ignores names; surplus lines or rows are left alone.
void PasteRowsInSequence(std::vector<GridRow>& rows, const QString& clipboard)
{
    const QStringList lines = clipboardLines(clipboard);
    for (int k = 0; k < lines.size() && k < int(rows.size()); ++k) {
        const QStringList parts = SplitPasteLine(lines[k]);
        // A line without any part leaves its row alone.
        if (parts.isEmpty())
            continue;
        // The second part is the value only if the line has an "=", otherwise the first part is.
        // The first comma then becomes a decimal point, so both "R=1,5" and "1,5" put 1.5 into the
        // cell.
        QString value = parts.size() >= 2 && lines[k].contains(u'=') ? parts[1] : parts[0];
        if (const int comma = int(value.indexOf(u',')); comma >= 0)
            value[comma] = u'.';
        rows[size_t(k)].c2 = value;
    }
}

void CompDataFormLogic::DataPasteByNameClick(const QString& clipboard) { PasteRowsByName(DataRows, clipboard); }

void PasteRowsByName(std::vector<GridRow>& rows, const QString& clipboard)
{
    for (const QString& line : clipboardLines(clipboard)) {
        const QStringList parts = SplitPasteLine(line);
        // Lines without a value part name nothing to paste.
        if (parts.size() < 2)
            continue;
        // Names compare without regard to case, and every row of that name gets the value. If
        // several lines give the same name, the last one wins.
        for (GridRow& row : rows)
            if (row.c0.compare(parts[0], Qt::CaseInsensitive) == 0)
                row.c2 = parts[1];
    }
}

// Writes the stored values straight into the edited copy, leaving inherited items as they are.
void CompDataFormLogic::DataResetClick()
{
    if (!DataGridVisible)
        return;
    TRorazodComp& c = *EditedComp;
    try {
        for (int i = 1; i <= c.DataCount(); ++i) {
            const TData* item = c.Data.GetItem(i - 1);
            if (item->Inherited == 0)
                c.SetDataValue(i, item->GetStoredValue());
        }
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
    }
    // Runs after an error too, so the grid shows what the component now holds. Texts typed but not
    // yet stored are replaced.
    LoadData();
}

int CompDataFormLogic::GridKeyDown(bool nodeGrid, GridKey key, bool shift, bool ctrl, bool alt, bool& replaced)
{
    replaced = false;
    int& current = nodeGrid ? NodeRow : DataRow;
    if (Loading)
        return current;
    const int rows = int(nodeGrid ? NodeRows.size() : DataRows.size());
    const bool plain = !shift && !ctrl && !alt;
    // Tab is left to the grid with any modifier, whereas Enter, Up and Down count as navigation
    // only without one. Shift+Up, for instance, falls through to the part that saves the node
    // text.
    if (key == GridKey::Tab || (plain && key != GridKey::Other)) {
        if (key == GridKey::Tab || rows <= 1)
            return current;
        if (key == GridKey::Enter) {
            current = current >= rows ? 1 : current + 1;
        } else if (key == GridKey::Up) {
            // Up on the first row wraps to the last and Down on the last wraps to the first. Just
            // these two wraps set `replaced`; a normal step and the wrap on Enter do not.
            if (current <= 1) {
                current = rows;
                replaced = true;
            } else {
                --current;
            }
        } else if (key == GridKey::Down) {
            if (current >= rows) {
                current = 1;
                replaced = true;
            } else {
                ++current;
            }
        }
        return current;
    }
    // Keeps the name as it was before this key can change it, for the case that NodeTextAccepted
    // refuses the new text.
    if (nodeGrid && current >= 1 && current <= rows)
        SavedNodeText = NodeRows[size_t(current) - 1].c2;
    return current;
}

void CompDataFormLogic::GridRangeKey(int row, int col)
{
    // Column 2 is the VALUE column, and rows without an item have no range to show.
    if (col != 2 || row < 1 || size_t(row) >= DataIndex.size() || DataIndex[size_t(row)] == 0)
        return;
    ShowDataRange(DataIndex[size_t(row)]);
}

void CompDataFormLogic::CapAngleBtnClick()
{
    LabelAngle = LabelAngle >= 270 ? 0 : LabelAngle + 90;
    // The angle steps through 0, 90, 180, 270 and back to 0. It has to be written here because
    // StoreForm does not store it.
    EditedComp->CapAngl = int16_t(LabelAngle);
}

void CompDataFormLogic::HideClick(bool checked) { HideChecked = checked; }

void CompDataFormLogic::HelpBtnClick()
{
    if (services_.Help)
        services_.Help->CompHelp(*EditedComp);
}

void CompDataFormLogic::SupBtnClick()
{
    // Storing comes first because the reload below would overwrite the dialog's texts. If it
    // fails, the definitions editor does not open.
    if (!services_.Definitions || !StoreForm())
        return;
    if (!services_.Definitions->EditDefinitions(*EditedComp))
        return;
    TRorazodComp& c = *EditedComp;
    // The definitions may have changed the number of items, so the old row numbers cannot be kept.
    // Data starts again with all items in order, nodes with the enabled ones.
    DataIndex.assign(size_t(c.DataCount()) + 1, 0);
    for (int i = 1; i <= c.DataCount(); ++i)
        DataIndex[size_t(i)] = i;
    BuildNodeList();
    LoadForm(true, true);
}

bool CompDataFormLogic::CanSelectDataRow(int row) const
{
    if (Loading)
        return true;
    if (row < 1 || size_t(row) >= DataIndex.size() || DataIndex[size_t(row)] == 0)
        return false;
    const TData* item = EditedComp->Data.GetItem(DataIndex[size_t(row)] - 1);
    // Inherited items stay visible in their rows but cannot become current.
    return item && item->Inherited == 0;
}

bool CompDataFormLogic::CanSelectNodeRow(int row) const
{
    if (row < 1 || size_t(row) >= NodeIndex.size() || NodeIndex[size_t(row)] == 0)
        return false;
    const TNode* node = EditedComp->Nodes.GetItem(NodeIndex[size_t(row)] - 1);
    return node && node->Inherited == 0;
}

bool CompDataFormLogic::NodeTextAccepted(int row, const QString& text) const
{
    // A row that stands for no node accepts any text.
    if (row < 1 || size_t(row) >= NodeIndex.size() || NodeIndex[size_t(row)] == 0)
        return true;
    const TNode* node = EditedComp->Nodes.GetItem(NodeIndex[size_t(row)] - 1);
    const int limit = node && node->NumPhases >= 2 ? kNodeNameLength - 1 : kNodeNameLength;
    return text.size() <= limit;
}

} // namespace rz
