// Statements, signal conversions, PWM generators and supplemental devices
// of the control-system section.
#include "deck/tacs/TacsBlock.h"

#include "services/CardFields.h"
#include "common/Cp1252.h"
#include "model/Components.h"
#include "model/Variables.h"

#include <algorithm>
#include <iterator>
#include <numbers>

namespace rz {

namespace {

// Turns the current control component into cards of the control-system section. statementRow()
// maps a component name to the member function that writes its cards, while device() builds the
// numbered devices from the digits in their name. The row functions take node names and data
// values from the component and hand finished text to line(); the three-phase conversions first
// ask for their input cards, then write the statements that use them. Free statement text is
// stored as bytes, so it is decoded first, and then written by writeStatement(), which copes with
// several lines.
QString fromBytes(const QByteArray& b)
{
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(b.constData(), size_t(b.size()))));
}

// Replaces every mark `tag` + digits whose digit run is a number 1..count by
// value(number); other marks stay as written. The whole digit run counts, so
// "$I10" is mark 10 and never mark 1 followed by "0".
template <class Value>
QString replaceMarks(const QString& text, const QString& tag, int count, Value value)
{
    // One pass from left to right: text put in by value() is not scanned again, so a value that
    // happens to contain the tag cannot be replaced a second time. With count 3, "$I2+$I10"
    // becomes value(2) followed by "+$I10".
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype at = text.indexOf(tag, i);
        if (at < 0) {
            out += text.mid(i);
            break;
        }
        qsizetype end = at + tag.size();
        // isDigit() also accepts the decimal digits of other scripts, so the code limit keeps the
        // run to 0 to 9.
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
            ++end;
        const QString digits = text.mid(at + tag.size(), end - at - tag.size());
        out += text.mid(i, at - i);
        // A tag without digits, or a number too large for an int, leaves ok false, and the mark is
        // then copied as it stands.
        bool ok = false;
        const int p = digits.toInt(&ok);
        // Only the plain decimal form of a number names a mark: "$I01" stays.
        if (ok && p >= 1 && p <= count && digits == QString::number(p))
            out += value(p);
        else
            out += text.mid(at, end - at);
        i = end;
    }
    return out;
}

// Writes a statement whose text may hold several lines: the head goes before
// the first, the others stand as they are.
void writeStatement(TCardStream& f, const QString& head, const QString& text)
{
    // Empty text still has to give one card with the head, so an empty list gets one empty line;
    // front() below needs at least one element.
    QStringList lines = SplitTextLines(text);
    if (lines.isEmpty())
        lines.append(QString());
    f.WriteLine(head + lines.front());
    for (qsizetype i = 1; i < lines.size(); ++i)
        f.WriteLine(lines.at(i));
}

} // namespace

// Finds the writer by an exact, case-sensitive match and gives nullptr for a name outside the
// table. SIN, COS and their like share functionRow, so the pointer alone does not tell which
// function is meant. DEVICE57 is the one numbered device listed here.
TTacsBlock::Row TTacsBlock::statementRow(const QString& n) const
{
    static const struct {
        const char* name;
        Row row;
    } rows[] = {
        {"TABC2DQ0", &TTacsBlock::dq0},       {"TABC2ABG", &TTacsBlock::alphaBeta},
        {"TABC2RMS", &TTacsBlock::rms},       {"TABC2FRQ", &TTacsBlock::frequency},
        {"TCONST", &TTacsBlock::constant},    {"FORTRAN1", &TTacsBlock::fortran1},
        {"TFORTRAN", &TTacsBlock::tfortran},  {"TPWM6", &TTacsBlock::pwmRow},
        {"TPWM6E", &TTacsBlock::pwmExtendedRow}, {"AND", &TTacsBlock::andRow},
        {"OR", &TTacsBlock::orRow},           {"NAND", &TTacsBlock::nandRow},
        {"NOR", &TTacsBlock::norRow},         {"NOT", &TTacsBlock::notRow},
        {"GT", &TTacsBlock::gtRow},           {"GE", &TTacsBlock::geRow},
        {"EQ", &TTacsBlock::eqRow},           {"NEQ", &TTacsBlock::neqRow},
        {"MULT2", &TTacsBlock::multRow},      {"DIV2", &TTacsBlock::divRow},
        {"DIFF2", &TTacsBlock::diffRow},      {"SUM2", &TTacsBlock::sumRow},
        {"ABS", &TTacsBlock::functionRow},    {"SQRT", &TTacsBlock::functionRow},
        {"SQR", &TTacsBlock::sqrRow},         {"POW", &TTacsBlock::powRow},
        {"NEG", &TTacsBlock::negRow},         {"MULTK", &TTacsBlock::multkRow},
        {"SIN", &TTacsBlock::functionRow},    {"COS", &TTacsBlock::functionRow},
        {"TAN", &TTacsBlock::functionRow},    {"COTAN", &TTacsBlock::functionRow},
        {"SINH", &TTacsBlock::functionRow},   {"COSH", &TTacsBlock::functionRow},
        {"TANH", &TTacsBlock::functionRow},   {"ASIN", &TTacsBlock::functionRow},
        {"ACOS", &TTacsBlock::functionRow},   {"ATAN", &TTacsBlock::functionRow},
        {"EXP", &TTacsBlock::functionRow},    {"LOG", &TTacsBlock::functionRow},
        {"LOG10", &TTacsBlock::functionRow},  {"RAD", &TTacsBlock::functionRow},
        {"DEG", &TTacsBlock::functionRow},    {"RND", &TTacsBlock::randomRow},
        {"DEVICE57", &TTacsBlock::device57},
    };
    for (const auto& r : rows)
        if (n == QLatin1String(r.name))
            return r.row;
    return nullptr;
}

void TTacsBlock::constant() { line("98" + Node(1) + "  = " + G(1, 8)); }

// The head starts with Code(1) instead of the fixed "98" of tfortran(), and the text goes out as
// typed: no marks are replaced and no signs are folded.
void TTacsBlock::fortran1() { writeStatement(f_, Code(1) + Node(1) + "  =", fromBytes(Comp().DataString)); }

// Node 1 is the output and data 1 and 2 hold the numbers of inputs and values, hence the offsets:
// "$I1" becomes the name of node 2 and "$D1" becomes data 3.
void TTacsBlock::tfortran()
{
    QString text = fromBytes(Comp().DataString);
    text = replaceMarks(text, QStringLiteral("$I"), R(1), [this](int p) { return Node(p + 1).trimmed(); });
    text = replaceMarks(text, QStringLiteral("$D"), R(2), [this](int p) { return G(p + 2, 8).trimmed(); });
    // Must follow the replacement, since a negative value is what creates the doubled signs: with
    // data 3 at -5, "A+$D1" gives "A+-5" and then "A-5", and "A-$D1" gives "A--5" and then "A+5".
    // Folding "+-" first lets "+--5" pass through "--5" to "+5".
    text.replace(QLatin1String("+-"), QLatin1String("-"));
    text.replace(QLatin1String("--"), QLatin1String("+"));
    writeStatement(f_, "98" + Node(1) + "  =", text);
}

void TTacsBlock::logical(const char* op) { line("98" + Node(3) + "  =" + Node(1) + QLatin1String(op) + Node(2)); }

void TTacsBlock::notAnd(const char* op)
{
    // The parentheses make .NOT. act on the combined result; without them it would bind to the
    // first operand alone.
    line("98" + Node(3) + "  = .NOT. (" + Node(1) + QLatin1String(op) + Node(2) + ")");
}

void TTacsBlock::notRow() { line("98" + Node(2) + "  = .NOT. " + Node(1)); }

// Node 1 is the left operand, which matters for a difference or a quotient.
void TTacsBlock::binary(const char* op) { line("98" + Node(3) + "  = " + Node(1) + QLatin1String(op) + Node(2)); }

void TTacsBlock::powRow() { line("98" + Node(3) + "  = " + Node(1) + "**" + Node(2)); }
void TTacsBlock::sqrRow() { line("98" + Node(2) + "  = " + Node(1) + "**2"); }
void TTacsBlock::negRow() { line("98" + Node(2) + "  = - " + Node(1)); }
void TTacsBlock::multkRow() { line("98" + Node(2) + "  = " + G(1, 6) + " * " + Node(1)); }
void TTacsBlock::function(const QString& fn) { line("98" + Node(2) + "  = " + fn + "( " + Node(1) + " )"); }
void TTacsBlock::randomRow() { line("98" + Node(2) + "  = RAN( " + Node(1) + " )"); }

// Asks newInput() with the phase's signal name and data 1 before writing, so a caller may loop
// over the three phases without checking whether a card is due.
void TTacsBlock::phaseInputCard(int p)
{
    const QString n = Node(1, p);
    if (newInput(n, R(1)))
        line(Code(1) + n);
}

// Input cards come first, then the three angles on node 3, then the d, q and zero outputs on node
// 2, which refer to the angles by name. Data 2 is the frequency: 50 gives an angular frequency of
// about 314.16.
void TTacsBlock::dq0()
{
    for (int p = 1; p <= 3; ++p)
        phaseInputCard(p);
    const QString w = ValueZero(d(2) * 2 * std::numbers::pi, 6, QStringLiteral("angular frequency"));
    const QString a = Node(1, 1), b = Node(1, 2), c = Node(1, 3);
    const QString ta = Node(3, 1), tb = Node(3, 2), tc = Node(3, 3);
    line("98" + ta + "  =" + w + "*TIMEX");
    line("98" + tb + "  =" + w + "*TIMEX-2*PI/3");
    line("98" + tc + "  =" + w + "*TIMEX+2*PI/3");
    // The factor sqrt(2/3) scales the conversion so that power is kept. A balanced set of
    // amplitude 1 in step with the angles gives d = 0.8165 * 1.5 = 1.2247, with q and zero at 0.
    line("98" + Node(2, 1) + "  =sqrt(2/3)*(cos(" + ta + ")*" + a + "+cos(" + tb + ")*" + b + "+cos(" + tc + ")*" + c +
         ")");
    line("98" + Node(2, 2) + "  =sqrt(2/3)*(-sin(" + ta + ")*" + a + "-sin(" + tb + ")*" + b + "-sin(" + tc + ")*" +
         c + ")");
    line("98" + Node(2, 3) + "  =(" + a + "+" + b + "+" + c + ")/sqrt(3)");
}

// Same scaling as dq0() but with fixed axes, so no angles are needed: a = 1, b = c = -0.5 gives
// 0.8165 * 1.5 = 1.2247 on the first output and 0 on the other two.
void TTacsBlock::alphaBeta()
{
    for (int p = 1; p <= 3; ++p)
        phaseInputCard(p);
    const QString a = Node(1, 1), b = Node(1, 2), c = Node(1, 3);
    line("98" + Node(2, 1) + "  =sqrt(2/3)*(" + a + "-0.5*(" + b + "+" + c + "))");
    line("98" + Node(2, 2) + "  =sqrt(0.5)*(" + b + "-" + c + ")");
    line("98" + Node(2, 3) + "  =(" + a + "+" + b + "+" + c + ")/sqrt(3)");
}

void TTacsBlock::rms()
{
    for (int p = 1; p <= 3; ++p) {
        phaseInputCard(p);
        // The 33 blanks cover the input places this conversion leaves empty, so that data 2 lands
        // in the card's value field.
        line("98" + Node(2, p) + "66+" + Node(1, p) + Blanks(33) + Field(2, 6));
    }
}

void TTacsBlock::frequency()
{
    for (int p = 1; p <= 3; ++p) {
        phaseInputCard(p);
        line("98" + Node(2, p) + "50+" + Node(1, p) + Blanks(33) + Field(2, 6) + Field(3, 6));
    }
}

// Builds a carrier on nodes 1 to 3, compares the references on node 4 with it and writes six gate
// signals on node 5. The frequency is data 1 in the extended form and data 6 otherwise; it is
// checked first because the period is 1 / f.
void TTacsBlock::pwm(bool extended)
{
    const double f = extended ? d(1) : d(6);
    if (f == 0)
        Fail(QStringLiteral("the PWM generator's frequency is 0"));
    // With f = 1000 the period is 0.001, the half period 0.0005 and the quarter period 0.00025.
    line("23" + Node(1) + Blanks(2) + NumberZero(2) + ValueZero(1 / f, 10, QStringLiteral("period")) +
         ValueZero(0.5 / f, 10, QStringLiteral("half period")) + Blanks(20) +
         ValueZero(0.25 / f, 10, QStringLiteral("quarter period")));
    // The slope changes sign with node 1: the bracket is 1 while node 1 is 0, and -1 when it is 2.
    // A slope of 4f held for half a period, 0.5 / f, covers 2, the distance from -1 to +1.
    line("98" + Node(2) + "  =DELTAT*" + ValueZero(4 * f, 10, QStringLiteral("four times the frequency")) + "*(1.-" +
         Node(1) + ")");
    line("98" + Node(3) + "65+" + Node(2));
    if (!extended)
        for (int p = 1; p <= 3; ++p)
            line("14" + Node(4, p) + Blanks(2) + G(5) + G(1) + G(1 + p));
    for (int p = 1; p <= 3; ++p)
        line("98" + Node(5, p) + "  =" + Node(4, p) + ".GT." + Node(3));
    // Gates 4 to 6 are the complements of 1 to 3, so phase p drives outputs p and p + 3.
    for (int p = 1; p <= 3; ++p)
        line("98" + Node(5, p + 3) + "  =.NOT." + Node(5, p));
}

void TTacsBlock::device57()
{
    line("98" + Node(2) + "57+" + Node(1));
    // The end mark 9999 is itself written before the loop stops, and data after it are ignored:
    // 0.1, 0.5, 9999, 7 gives three cards.
    for (int i = 1; i <= Comp().DataCount(); ++i) {
        line(G(i, 16));
        if (d(i) == 9999)
            break;
    }
}

void TTacsBlock::device()
{
    bool ok = false;
    // Characters 7 and 8 of the name are the code, as in "DEVICE55". The length test below is
    // needed because a longer name such as "DEVICE551" would also read as 55.
    const int code = name().mid(6, 2).toInt(&ok);
    // 57 is absent because device57() writes that one.
    static const int known[] = {50, 51, 52, 53, 54, 55, 56, 58, 59, 60, 61, 62, 63, 64, 65, 66};
    // The library's devices are DEVICE50 to DEVICE66; a name that gives no
    // such number is none of them.
    if (!ok || code < 50 || code > 66 || name().size() != 8)
        UnknownName("TACS");
    if (std::find(std::begin(known), std::end(known), code) == std::end(known))
        return; // like a name that matches no entry
    int steps = 0;
    // Checked before a card goes out, as the levels further down are divided by this count.
    if (code == 55) {
        steps = R(3);
        if (steps == 0)
            Fail(QStringLiteral("the digitizer has 0 levels"));
    }
    QString card = Code(1) + Node(1) + name().mid(6, 2).leftJustified(2);
    // Code 60 takes three inputs here; its nodes 5 and 6 go behind the values instead.
    for (int n = 2; n <= (code == 60 ? 4 : 6); ++n) {
        const TNode* node = Comp().GetNode(n);
        const int kind = node ? node->Kind : 0;
        if (kind == 1 || kind == 2 || kind == 3)
            card += input(n);
    }
    const QString V7 = orBlank(7), V8 = orBlank(8), O7 = orNothing(7), O8 = orNothing(8);
    switch (code) {
    case 50:
    case 59:
    case 66:
        card += Field(2, 6) + (code == 50 ? Field(3, 6) : QString());
        break;
    case 51:
    case 52:
        // Data 4 is formatted in one column and then moved to the right end of a six-column field.
        card += Field(2, 6) + Field(3, 6) + Field(4, 1).rightJustified(6) + V7 + Node(8);
        break;
    case 53:
        card += Blanks(6) + Field(2, 6) + Field(3, 6) + O7;
        break;
    case 54:
        card += Field(2, 6) + Field(3, 6) + Field(4, 6) + O7;
        break;
    case 55:
    case 56:
        card += Field(2, 6);
        break;
    case 58:
        card += Field(2, 6) + Field(3, 6) + Field(4, 6) + V7 + O8;
        break;
    case 60:
        // The 16 blanks stand where the other codes have their fourth and fifth inputs.
        card += Blanks(16) + Field(2, 6) + Blanks(12) + Node(5) + orNothing(6);
        break;
    case 61:
        card += Blanks(6) + Field(2, 6) + Field(3, 6) + V7 + Node(8);
        break;
    case 62:
        card += Blanks(18) + V7 + V8;
        break;
    case 63:
        card += Blanks(6) + Field(2, 6);
        break;
    case 64:
        card += Blanks(6) + Field(2, 6) + Field(3, 6) + V7 + V8;
        break;
    case 65:
        card += Blanks(12) + Field(2, 6) + V7 + V8;
        break;
    default:
        break;
    }
    line(card);
    if (code == 55) {
        // Gives steps + 1 evenly spaced levels from -data 4 to +data 4: 4 steps and data 4 at 10
        // give -10, -5, 0, 5, 10. The 2.0 keeps the division from being done in integers.
        for (int i = 0; i <= steps; ++i)
            line(FormatCardReal(16, false, false, (2.0 * i / steps - 1) * d(4)));
        line(Blanks(11) + "9999.");
    } else if (code == 56) {
        const TNonlin& nl = Comp().Nonlin;
        if (nl.Include) {
            const QString& id = Comp().Id;
            // The id is appended to the result folder, so it has to be a bare file name without
            // separators or "..".
            if (id.contains(u'/') || id.contains(u'\\') || id.contains(QLatin1String("..")))
                Fail("the characteristic file " + id + " does not lie in the result folder");
            const QString path = Zod().LibraryPath(Zod().aResultDir + id, autoPath_);
            if (path.isEmpty())
                throw EDeckError("Empty include file name.");
            line("$INCLUDE, " + path);
        } else {
            for (int i = 1; i <= nl.PointCount(); ++i)
                line(FormatGeneral(nl.GetX(i)).rightJustified(16) + FormatGeneral(nl.GetY(i)).rightJustified(16));
            line(Blanks(11) + "9999.");
        }
    }
}

} // namespace rz
