/*
 * Finds the data items that the selected components share, lets them be checked and changed on a
 * clone, and writes the outcome to the selection. Prepare has to come first: it clones the first
 * component into op_, strikes out the items another component lacks, and fills the row lists from
 * what remains. CheckRow and OkPressed test the texts in Values; the clone takes these texts only
 * in Apply, which copies its items by name or, for a chosen type, copies one edited component to
 * the others. Apply drops the clone at its end, so it works once per Prepare.
 */
#include "dialogs/objects/SelectionDataLogic.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/Variables.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"

#include <QSet>

#include <algorithm>

namespace rz {

namespace {

// Only laAll changes what CheckRow does: it silences the question for later names, while laNone
// and laYes both let it ask again.
enum : int { laNone = 0, laYes = 1, laAll = 2 };

QString baseName(const QString& name) { return QString::fromStdString(ExtractBaseName(name.toStdString())); }

QString general11(double x) { return QString::number(x, 'g', 11); }
// A single-precision limit told to the seven digits it holds.
QString limitText(float v) { return general11(QString::number(double(v), 'g', 7).toDouble()); }

// A range whose end is open in the library's notation, "(0..1E30".
QString openRange(const TData& item) { return RangeNotation(limitText(item.Min), limitText(item.Max), item.Ends); }

bool isComponent(const TRorazodObject* obj) { return obj && IsComponentClass(obj->Class()); }

// True only for two plain numbers of equal value. An item holding a variable never counts as the
// same, so Apply copies it even if nothing differs.
bool samePlainNumber(const TData& a, const TData& b)
{
    return a.Value.Kind == TValue::vkNumber && b.Value.Kind == TValue::vkNumber &&
           a.Value.GetFloat(nullptr) == b.Value.GetFloat(nullptr);
}

} // namespace

bool IsModelsComponent(const TRorazodComp& comp)
{
    return comp.Kind == ckModel || comp.Kind == ckType94 || comp.Kind == ckModelWrite || comp.Kind == ckComtrade;
}

QString ComponentTypeName(const TRorazodComp& comp)
{
    return baseName(IsModelsComponent(comp) ? comp.Id : comp.SupportName.get());
}

SelectionDataLogic::SelectionDataLogic(TRorazodCustomList& selection, TVariables& vars, UiServices& ui)
    : selection_(selection), vars_(vars), ui_(ui)
{
}

SelectionDataLogic::~SelectionDataLogic() = default;

bool SelectionDataLogic::Prepare()
{
    // A set, because several selected components may share one type and the list names each type
    // once.
    QSet<QString> types;
    for (int i = 0; i < selection_.Count(); ++i) {
        TRorazodObject* obj = selection_.GetItem(i);
        if (!isComponent(obj))
            continue;
        auto* c = static_cast<TRorazodComp*>(obj);
        types.insert(ComponentTypeName(*c));
        if (!op_) {
            std::unique_ptr<TRorazodObject> clone = c->Clone();
            // Clone returns the base class; the cast holds because isComponent has passed the
            // source object.
            op_.reset(static_cast<TRorazodComp*>(clone.release()));
            NumCut = op_->DataCount();
            OrderText = QString::number(c->Order);
            c->HiddenToControls(HideChecked, HideName);
            continue;
        }
        // The loop header does not advance p, because removeItem moves the next item into the
        // freed place. With items A, B, C and a component lacking B, p stays 2 and meets C there,
        // while NumCut drops to 2.
        for (int p = 1; p <= NumCut;) {
            const int u = c->DataIndexByName(op_->GetData(p)->Name);
            if (u == 0) {
                removeItem(p);
                continue;
            }
            // One component that refuses a variable for this item is enough to refuse it for the
            // common value, since that value goes to all of them.
            if (!c->GetData(u)->Param)
                op_->SetDataVarAllowed(p, false, c->GetDataValue(u));
            ++p;
        }
    }
    if (!op_) {
        ShowError(ui_, QStringLiteral("Error accessing information of group components."));
        return false;
    }
    op_->SetDataCount(NumCut);
    // A set has no fixed order; sorting gives the list one, and TypeIndex refers to the sorted
    // list.
    TypeNames = QStringList(types.begin(), types.end());
    TypeNames.sort();
    // Rows are appended, not replaced, so a second call would list them again.
    for (int p = 1; p <= NumCut; ++p) {
        RowNames << op_->GetData(p)->Name.get().trimmed();
        Values << op_->GetDataText(p);
    }
    la_ = laNone;
    return true;
}

// Moves each later item one place down and cuts the last one off; p counts from 1. NumCut and the
// clone's item count go down together.
void SelectionDataLogic::removeItem(int p)
{
    for (int i = p; i < NumCut; ++i)
        op_->GetData(i)->Assign(*op_->GetData(i + 1));
    --NumCut;
    op_->SetDataCount(std::max(NumCut, 0));
}

bool SelectionDataLogic::CheckRow(int r, bool report)
{
    // Row numbers outside the list pass as well, so a caller without a current row is not held up.
    if (!SetCommonData || r < 0 || r >= NumCut)
        return true;
    const TData& item = *op_->GetData(r + 1);
    const QString text = Values.value(r).trimmed();
    bool ok = false;
    double v = EvaluateExpression(text, ok);
    bool failed = !ok;
    // A text that does not evaluate may still be a variable name where the item allows one. A name
    // has no number to test, so the lower limit stands in for it.
    if (!ok && item.Param && TVariables::IsValidName(text)) {
        failed = false;
        v = item.Min;
        if (!vars_.Exists(text)) {
            ModalResult answer = ModalResult::All;
            if (la_ != laAll)
                answer = ShowMessageBox2(ui_, QStringLiteral("Undeclared variable \"") + text + QStringLiteral("\"."),
                                         QStringLiteral("Do you want to add it to your list of Zod variables?"),
                                         DlgType::Confirmation, mbYes | mbCancel | mbAll);
            // Cancel fails the row without a further box, whatever report says.
            if (answer != ModalResult::Yes && answer != ModalResult::All)
                return false;
            // The variable joins the list at once, before OK, with the item's stored number as its
            // value text.
            vars_.AddVariable(text, FormatValueNumber(item.GetStoredValue()), false);
            if (la_ != laAll)
                ShowInformation(ui_, QStringLiteral("Remember to assign a value before running Zod."));
            // Set after the reminder, so an answer of All still shows it once; later names are
            // then added without question or reminder.
            la_ = answer == ModalResult::All ? laAll : laYes;
        }
    }
    const bool outOfRange = !failed && !item.Admits(v);
    if (!failed && !outOfRange)
        return true;
    if (report) {
        if (outOfRange)
            ShowError2(ui_,
                       QStringLiteral("\"") + item.Name.get().trimmed() + QStringLiteral("\" data value out of range ") +
                           ((item.Ends & kOpenEnds) ? openRange(item)
                                                    : QStringLiteral("(") + limitText(item.Min) + QStringLiteral("..") +
                                                          limitText(item.Max) + QStringLiteral(")")) +
                           QStringLiteral("."),
                       QStringLiteral("Select <Objects/Edit Component> to specify a new range."));
        else
            ShowError(ui_, QStringLiteral("Illegal numeric specification!"));
    }
    return false;
}

void SelectionDataLogic::Now()
{
    for (int p = 1; p <= NumCut; ++p) {
        // Replaces whatever the value holds, a variable included, by the stored number, then
        // refreshes the row's text to match.
        op_->GetData(p)->Value.SetFloat(op_->GetData(p)->GetStoredValue());
        Values[p - 1] = op_->GetDataText(p);
    }
}

QString SelectionDataLogic::RangeInfo(int r) const
{
    const TData* item = op_ && r >= 0 && r < NumCut ? op_->GetData(r + 1) : nullptr;
    if (!item || !item->HasRange())
        return QStringLiteral("No range specified.");
    if (item->Ends & kOpenEnds)
        return QStringLiteral("Legal range is ") + openRange(*item) + QStringLiteral("; a round bracket leaves its end out.");
    return QStringLiteral("Legal range is ") + limitText(item->Min) + QStringLiteral(" to ") + limitText(item->Max) +
           QStringLiteral(".");
}

bool SelectionDataLogic::OkPressed(int currentRow)
{
    // Only the current row is tested here; the other rows count as checked when they were left.
    if (!CheckRow(currentRow, true))
        return false;
    bool ok = false;
    // The order text has to be a whole number even when SetOrder is off; Apply converts it without
    // testing again.
    OrderText.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(ui_, QStringLiteral("Legal GroupNo value."));
        return false;
    }
    return true;
}

bool SelectionDataLogic::Apply(const std::function<bool(TRorazodComp&)>& editTarget)
{
    if (!op_)
        return false;
    // Common data take precedence: when they are set, the chosen type is ignored and editTarget is
    // not called.
    const bool common = SetCommonData && NumCut > 0;
    if (common)
        for (int p = 1; p <= NumCut; ++p) {
            try {
                op_->SetDataText(p, Values.value(p - 1).trimmed());
            } catch (const EModelError&) {
                // Checked on the way out of every row; what still fails keeps
                // the prototype's value.
            }
        }
    // A TypeIndex outside the list gives an empty string, which means no type was chosen.
    const QString chosenType = SetTypeData && !common ? TypeNames.value(TypeIndex) : QString();
    const int order = OrderText.trimmed().toInt();
    bool changed = false;
    TRorazodComp* target = nullptr;
    for (int i = 0; i < selection_.Count(); ++i) {
        TRorazodObject* obj = selection_.GetItem(i);
        if (!isComponent(obj)) {
            if (SetHide) {
                obj->HiddenFromControls(HideChecked, HideName);
                changed = true;
            }
            continue;
        }
        auto* c = static_cast<TRorazodComp*>(obj);
        if (!chosenType.isEmpty() && !target && ComponentTypeName(*c) == chosenType)
            target = c;
        if (common)
            for (int p = 1; p <= NumCut; ++p) {
                const TData& from = *op_->GetData(p);
                const int u = c->DataIndexByName(from.Name);
                if (u == 0)
                    continue;
                TData& to = *c->GetData(u);
                // Equal numbers are skipped so that they do not count as a change, and a variable
                // is not put into an item that refuses one.
                if (samePlainNumber(from, to) || (from.Value.IsVariable() && !to.Param))
                    continue;
                to.Assign(from);
                changed = true;
            }
        if (SetOrder && c->Order != order) {
            c->Order = order;
            changed = true;
        }
        if (SetHide) {
            c->HiddenFromControls(HideChecked, HideName);
            changed = true;
        }
    }
    // Runs after the loop, so the edited component already has its new order and Hidden values. A
    // cancelled edit copies nothing to the others.
    if (target && editTarget && editTarget(*target)) {
        changed = true;
        for (int i = 0; i < selection_.Count(); ++i) {
            TRorazodObject* obj = selection_.GetItem(i);
            if (!isComponent(obj) || obj == target)
                continue;
            auto* c = static_cast<TRorazodComp*>(obj);
            if (ComponentTypeName(*c) != chosenType)
                continue;
            // Copies by position, not by name, up to the shorter list: a target with 5 items fills
            // the first 3 of a component that has 3.
            for (int n = 1; n <= c->DataCount() && n <= target->DataCount(); ++n)
                c->GetData(n)->Assign(*target->GetData(n));
        }
    }
    op_.reset();
    return changed;
}

} // namespace rz
