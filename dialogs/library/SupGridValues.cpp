/*
 * Turns the text cells of the data and node grids into definition values and back, checking them
 * on the way. A value cell holds the stored number beside its text, and the text is evaluated only
 * after an edit. The two row readers work on a copy of the definition and write it back once every
 * check has passed, so a refused row leaves the definition as it was. The first failed check ends
 * the read and gives the caller one column and one message to show.
 */
#include "dialogs/library/SupGridValues.h"

#include "model/ComponentKind.h"
#include "model/ExprHelpers.h"
#include "services/CardFields.h"

namespace rz {

namespace {

QString quoted(const QString& header) { return u'"' + header + u'"'; }

// Always returns false, so a reader can record the fault and leave in one statement.
bool fail(SupCellFault& fault, int column, const QString& message)
{
    fault.Column = column;
    fault.Message = message;
    return false;
}

// Leaves value untouched when the text is no whole number, blank text included; callers rely on
// this by presetting it.
bool integerOf(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

int integerOr(const QString& text, int otherwise)
{
    int v = otherwise;
    return integerOf(text, v) ? v : otherwise;
}

bool isModelKind(int kind) { return kind == ckModel || kind == ckType94 || kind == ckModelWrite || kind == ckComtrade; }

} // namespace

QString SupValueText(double value)
{
    return FormatFloatGeneral(value, 5, 0);
}

SupValueCell::SupValueCell(double stored) : stored_(stored), text_(SupValueText(stored)) {}

void SupValueCell::edit(const QString& text)
{
    text_ = text;
    edited_ = true;
}

// An unedited cell gives back the stored number, not its displayed text, so rounding in the
// display can't creep into the definition. An edited cell may hold an expression; if that fails,
// value stays unchanged.
bool SupValueCell::read(double& value) const
{
    if (!edited_) {
        value = stored_;
        return true;
    }
    bool ok = false;
    const double v = EvaluateExpression(text_, ok);
    if (ok)
        value = v;
    return ok;
}

QString SupDataRow::MinText() const { return (MinOpen ? QStringLiteral("(") : QString()) + Min.text(); }

QString SupDataRow::MaxText() const { return Max.text() + (MaxOpen ? QStringLiteral(")") : QString()); }

// The bracket is split off before the comparison. Typing "(5" over "5" sets only MinOpen, and the
// cell keeps its stored number.
void SupDataRow::EditMin(const QString& text)
{
    QString t = text.trimmed();
    MinOpen = t.startsWith(u'(');
    if (MinOpen)
        t = t.mid(1).trimmed();
    if (t != Min.text())
        Min.edit(t);
}

void SupDataRow::EditMax(const QString& text)
{
    QString t = text.trimmed();
    MaxOpen = t.endsWith(u')');
    if (MaxOpen)
        t = t.chopped(1).trimmed();
    if (t != Max.text())
        Max.edit(t);
}

// Case and outer blanks are ignored and the first match wins; text that matches no name keeps the
// current kind.
int SupKindOfText(const QStringList& kindNames, const QString& text, int current)
{
    const QString t = text.trimmed();
    for (int i = 0; i < int(kindNames.size()); ++i)
        if (kindNames[i].compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return current;
}

} // namespace rz

namespace rz {

bool ReadSupDataRow(const SupDataRow& row, bool highPrecision, SUPData& def, SupCellFault& fault)
{
    SUPData d = def;
    if (row.Name != d.Name.text())
        d.Name.setText(row.Name);
    if (!row.Default.read(d.Default))
        return fail(fault, 1, QStringLiteral("Illegal \"Default\" value."));
    if (row.Units != d.Units.text())
        d.Units.setText(row.Units);
    if (!row.Min.read(d.Min))
        return fail(fault, 3, QStringLiteral("Illegal \"Min\" value."));
    if (!row.Max.read(d.Max))
        return fail(fault, 4, QStringLiteral("Illegal \"Max\" value."));
    if (d.Max < d.Min)
        return fail(fault, 3, QStringLiteral("Illegal \"Min/Max\" range."));
    // The ends must be set before the default is checked, because RangeHolds takes them from
    // d.Ends().
    d.SetEnds(uint8_t((row.MinOpen ? kLowerEndOpen : 0) | (row.MaxOpen ? kUpperEndOpen : 0)));
    // Equal limits switch the check off: with Min and Max both 0, a Default of 7 passes. In the
    // message, closed ends also appear in round brackets.
    if (d.Max != d.Min && !RangeHolds(d.Default, d.Min, d.Max, d.Ends()))
        return fail(fault, 1,
                    QStringLiteral("\"Default\" value out of range ") +
                        (d.Ends() ? RangeNotation(FormatGeneral(d.Min), FormatGeneral(d.Max), d.Ends())
                                  : QStringLiteral("(") + FormatGeneral(d.Min) + QStringLiteral("..") +
                                        FormatGeneral(d.Max) + QStringLiteral(")")) +
                        QStringLiteral("."));
    int param = -1;
    if (!integerOf(row.Param, param) || param < 0 || param > 1)
        return fail(fault, 5, QStringLiteral("\"Param\" value out of range (0..1)."));
    d.Param = uint8_t(param);
    // Blank or non-numeric text becomes -1, which is in range, whereas Param and Digits refuse
    // such text.
    const int page = integerOr(row.Page, -1);
    if (page < -128 || page > 127)
        return fail(fault, 6, QStringLiteral("\"Page\" value out of range (-128..127)."));
    d.Page = int8_t(page);
    const QString digitsHeader = highPrecision ? QStringLiteral("Dig lo") : QStringLiteral("Digits");
    int digits = -1;
    if (!integerOf(row.Digits, digits) || digits < 0 || digits > 80)
        return fail(fault, 7, quoted(digitsHeader) + QStringLiteral(" value out of range (0..80)."));
    d.Digits = uint8_t(digits);
    if (highPrecision) {
        int high = -1;
        if (!integerOf(row.DigitsHigh, high) || high < 0 || high > 80)
            return fail(fault, 8, QStringLiteral("\"Dig hi\" value out of range (0..80)."));
        d.DigitsHigh = uint8_t(high);
    } else {
        // Without high precision there is one digits setting, so both fields get the same value.
        d.DigitsHigh = d.Digits;
    }
    def = d;
    return true;
}

QString SupNodeKindHeader(int compKind)
{
    return (compKind >= ckTacs && compKind <= ckTacsFortran) || isModelKind(compKind) ? QStringLiteral("Kind")
                                                                        : QStringLiteral("Circuit");
}

bool ReadSupNodeRow(const SupNodeRow& row, int compKind, SUPNode& def, SupCellFault& fault)
{
    SUPNode n = def;
    if (row.Name != n.Name.text())
        n.Name.setText(row.Name);
    // The upper limit depends on the component kind; even the widest, 255, still fits the uint8_t
    // cast below.
    const int maxKind = compKind >= ckTacs && compKind <= ckTacsFortran ? 3 : isModelKind(compKind) ? 9 : 255;
    const int kind = integerOr(row.Kind, 0);
    if (kind < 0 || kind > maxKind)
        return fail(fault, 1,
                    quoted(SupNodeKindHeader(compKind)) + QStringLiteral(" value out of range (0..%1).").arg(maxKind));
    n.Kind = uint8_t(kind);
    const int phases = integerOr(row.Phases, 1);
    if (phases < 1 || phases > 26)
        return fail(fault, 2, QStringLiteral("\"#Phases\" value out of range (1..26)."));
    n.NumPhases = uint8_t(phases);
    // A position typed off the grid is refused; one the definitions hold
    // already (the library's own icons place some nodes between its lines)
    // is kept, so that a member can be saved as it is.
    const int x = integerOr(row.PosX, 0);
    // The remainder is compared with zero because it is negative for negative positions: -15 gives
    // -5 and is refused, unless the definition already holds -15.
    if (x % 10 != 0 && x != def.PosX)
        return fail(fault, 3, QStringLiteral("\"Pos.x\" round to neares gridsize of 10"));
    const int y = integerOr(row.PosY, 0);
    if (y % 10 != 0 && y != def.PosY)
        return fail(fault, 4, QStringLiteral("\"Pos.y\" round to neares gridsize of 10"));
    n.PosX = x;
    n.PosY = y;
    // Only "1" marks the node internal; other text, blank included, counts as 0 and raises no
    // fault.
    n.Internal = row.Internal.trimmed() == QStringLiteral("1") ? 1 : 0;
    def = n;
    return true;
}

} // namespace rz
