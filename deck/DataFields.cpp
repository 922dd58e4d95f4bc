/*
 * Turns component data into fixed-width card fields and writes the parameter block that gives the
 * variable fields their values. A plain number goes through FitCardReal and reportFit, which
 * leaves a warning when the field carries it badly. A variable leaves a name of the field's width
 * on the card and an entry in ParamList instead, and WriteParameters later builds the block from
 * these entries. So the cards that use variables have to be built before WriteParameters runs.
 * There the @ laws and value lists become expressions in the run counter KNT.
 */
#include "services/CardFields.h"
#include "services/BoundedFile.h"
#include "common/Cp1252.h"
#include "deck/ZodFile.h"
#include "model/Components.h"
#include "model/Variables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rz {

namespace {

// The blanks are cut off because the number goes into the middle of an expression and not into
// columns.
QString trimmedCardReal(int w, double x)
{
    return FormatCardReal(static_cast<std::uint8_t>(w), false, false, x).trimmed();
}

QString T8(double x) { return trimmedCardReal(8, x); }
QString T10(double x) { return trimmedCardReal(10, x); }

// A law's numeric argument; the deck would carry a nonsense line otherwise.
double lawNumber(const QString& text, const QString& deckName)
{
    double v = 0;
    if (!ReadDecimalText(text, v))
        throw EDeckError(("Variable " + deckName + ": '" + text + "' is not a number").toStdString());
    return v;
}

QString twoDigits(int g) { return IntToZeroPadded(g, 2); }

} // namespace

QString FitCardReal(int w, bool blankZero, double x)
{
    QString text = FormatCardReal(static_cast<std::uint8_t>(std::clamp(w, 0, 255)), blankZero, false, x);
    // A number too wide for its field becomes a row of X instead of shifting the columns after it.
    // In six columns a negative one gives -XXXXX and a positive one XXXXXX; reportFit looks for
    // the X.
    if (w > 0 && text.size() > w)
        text = x < 0 && w > 1 ? u'-' + QString(w - 1, u'X') : QString(w, u'X');
    return text;
}

QString TZodFile::numberField(const TRorazodComp* cmp, int w, bool z, double value, int item)
{
    QString text;
    try {
        text = FitCardReal(w, z, value);
    } catch (const ECardFieldError&) {
        // The user must find the component: its support name and first node.
        throw EDeckError(("Component " + cmp->SupportName + " at node " + cmp->GetNodeName(1, 1, false).trimmed() +
                          ": a data value is not a finite number")
                             .toStdString());
    }
    const TData* data = cmp->GetData(item);
    const qsizetype before = FieldWarnings.size();
    reportFit(DeckComponentName(cmp) + ": item " + QString::number(item) +
                  (data ? " (" + data->Name.get().trimmed() + ")" : QString()),
              value, text, w);
    // reportFit adds at most one warning per call, so a longer list means this item got one.
    if (FieldWarnings.size() > before)
        TypedFieldWarnings << FieldWarnings.last();
    return text;
}

QString TZodFile::ComputedField(double x, int w, bool z, const QString& item)
{
    QString text;
    try {
        text = FitCardReal(w, z, x);
    } catch (const ECardFieldError&) {
        throw EDeckError(((Cmp ? DeckComponentName(Cmp) : QStringLiteral("the deck")) + ": " + item +
                          " is not a finite number")
                             .toStdString());
    }
    reportFit((Cmp ? DeckComponentName(Cmp) : QStringLiteral("the deck")) + ": " + item, x, text, w);
    return text;
}

void TZodFile::reportFit(const QString& what, double value, const QString& text, int w)
{
    const QString lead = what + " = " + QString::number(value, 'g', 12);
    const QString shown = text.trimmed();
    if (shown.contains(u'X')) {
        FieldWarnings << lead + " does not fit in " + QString::number(w) + " columns and is written as " + shown;
        return;
    }
    bool ok = true;
    const double written = shown.isEmpty() ? 0.0 : shown.toDouble(&ok);
    // The written text is read back and compared with the value: 1.26 written as 1.3 is 3.17 % off
    // and is reported, 1234.56 written as 1235. is 0.036 % off and passes. A value of 0 has no
    // relative error, so the written number itself is measured.
    const double change = value == 0 ? std::fabs(written) : std::fabs(written - value) / std::fabs(value);
    if (!ok || change > 1e-3)
        FieldWarnings << lead + " is written as " + shown + " in " + QString::number(w) + " columns (" +
                             QString::number(100 * change, 'g', 3) + " % off)";
}

QString TZodFile::DataField(const TRorazodComp* cmp, int w, bool z, int n)
{
    if (!cmp)
        return QStringLiteral("FERROR");
    if (n <= 0 || n > cmp->DataCount())
        return QString(w, u' ');
    if (!cmp->IsDataVariable(n) || aUseParser)
        return numberField(cmp, w, z, cmp->GetDataValue(n), n);
    // The name is cut or padded to the field width: rload gives RLOAD_ in six columns. ParamList
    // maps this text to the full name, so a variable used in fields of two widths has two entries.
    const QString t = cmp->GetDataText(n).trimmed().toUpper();
    QString field = t.left(w);
    field += QString(w - field.size(), u'_');
    const auto [it, added] = ParamList.emplace(field, t);
    // Two names alike in their first w characters would share one value in
    // the engine: the user must rename one.
    if (!added && it->second != t)
        throw EDeckError(("Variables " + it->second + " and " + t + " both give the field text " + field +
                          "; rename one of them")
                             .toStdString());
    return field;
}

QString TZodFile::ScaledDataField(const TRorazodComp* cmp, int w, bool z, int s, int n)
{
    if (!cmp)
        return QStringLiteral("FERROR");
    double scale = s >= 1 && s <= cmp->DataCount() ? cmp->GetDataValue(s) : 0.0;
    // The negated test also catches NaN, so a missing, zero, negative or NaN scale counts as 1.
    if (!(scale >= 1e-9))
        scale = 1;
    // A scaled item is written as a number, since a variable's name on the card could not carry
    // the factor. A variable reaches ParamList from here only with a scale of 1 and aUseParser
    // off.
    if (scale != 1 || aUseParser) {
        if (n <= 0 || n > cmp->DataCount())
            return QString(w, u' ');
        return numberField(cmp, w, z, cmp->GetDataValue(n) * scale, n);
    }
    return DataField(cmp, w, z, n);
}

int TZodFile::CountParameterLines() const
{
    // Sizes a value list as writeVariable lays it out without SELECT: two values on an F line,
    // then the lines adding them up. Twenty runs give h = 10 and h9 = 2, so 14 lines are counted
    // for a list that takes 10 F lines and 3 sums.
    const int h = (vars_->NumSim() + 1) / 2;
    const int h9 = (h + 8) / 9; // the ceiling of h/9
    int lines = 0;
    for (int i = 1; i <= vars_->Count(); ++i) {
        const QString x = vars_->GetExpression(i);
        lines += x.contains(QLatin1String("@[")) || x.contains(QLatin1String("@FILE")) ? h + h9 + 2 : 1;
    }
    return lines;
}

QStringList TZodFile::valueList(const QString& x) const
{
    if (!x.contains(QLatin1String("@["))) {
        const QStringList items = CommaTextItems(x);
        QString name = items.size() >= 2 ? items[1] : QString();
        // Found as the Variables find it for the values they show.
        name.replace(u'\\', u'/');
        const QString path = FindPathIgnoringCase(name.contains(u'/') ? name : options_.ResultDir + name);
        int column = 1;
        if (items.size() >= 3) {
            bool ok = false;
            column = items[2].trimmed().toInt(&ok);
            if (!ok || column < 1)
                throw EDeckError(("'" + items[2] + "' is not a column number of " + name).toStdString());
        }
        if (name.isEmpty())
            throw EDeckError(("Cannot read the value file " + path).toStdString());
        QByteArray bytes;
        try {
            bytes = ReadBoundedFile(path, kMaxDataFileBytes, "value file");
        } catch (const common::InputTooLarge& e) {
            throw EDeckError(e.what());
        } catch (const common::FileReadError&) {
            throw EDeckError(("Cannot read the value file " + path).toStdString());
        }
        const QStringList lines = SplitTextLines(QString::fromStdU16String(
            common::cp1252ToUtf16(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))));
        QStringList values;
        // No more lines are read than there are runs. A longer file is no error, and a shorter one
        // gives a shorter list.
        const int last = std::min<int>(static_cast<int>(lines.size()), vars_->NumSim());
        for (int ln = 0; ln < last; ++ln) {
            const QStringList cells = CommaTextItems(lines[ln]);
            if (cells.size() < column)
                throw EDeckError(("Line " + QString::number(ln + 1) + " of " + path + " has no column " +
                                  QString::number(column))
                                     .toStdString());
            double v = 0;
            if (!ReadDecimalText(cells[column - 1], v))
                throw EDeckError(("Line " + QString::number(ln + 1) + " of " + path + ": '" + cells[column - 1] +
                                  "' is not a number")
                                     .toStdString());
            values << cells[column - 1];
        }
        return values;
    }
    const int open = x.indexOf(u'[');
    const int close = x.indexOf(u']', open + 1);
    // Without a closing bracket the list runs to the end of the expression, as mid takes the rest
    // for a length of -1.
    return CommaTextItems(x.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed());
}

void TZodFile::writeVariable(TCardStream& f, int i, int& group) const
{
    const QString d = vars_->GetDeckName(i);
    const QString x = vars_->GetDeckExpression(i);
    const int n = vars_->NumSim();
    if (!x.contains(QLatin1String("@[")) && !x.contains(QLatin1String("@FILE"))) {
        const QStringList items = CommaTextItems(x);
        const int count = static_cast<int>(items.size());
        auto arg = [&](int k) { return lawNumber(items[k - 1], d); };
        if (x.contains(QLatin1String("@LIN"))) {
            // Item 1 is the law itself, items 2 and 3 are the limits. A single run gets no line,
            // because n - 1 is a divisor. With a = 1, b = 9 and five runs the factor is 2, and KNT
            // from 1 to 5 gives 1, 3, 5, 7, 9.
            if (count < 3 || n < 2)
                return;
            const double a = arg(2), b = arg(3);
            f.WriteLine(d + "=" + T8((b - a) / (n - 1)) + "*(KNT-1.)+" + T8(a) + " $$");
        } else if (x.contains(QLatin1String("@LOG"))) {
            if (count < 3 || n < 2)
                return;
            const double a = arg(2), b = arg(3);
            if (a <= 0)
                return;
            // The steps have equal ratios: a = 1, b = 100 and three runs give 1, 10 and 100. The
            // ratio b / a is why a must be above zero.
            f.WriteLine(d + " =" + T8(a) + "*" + T8(b / a) + "**((KNT -1.)/" + T8(n - 1) + ") $$");
        } else if (x.contains(QLatin1String("@POW"))) {
            if (count < 4 || n < 2)
                return;
            const double a = arg(2), b = arg(3), c = arg(4);
            f.WriteLine(d + " =" + T8(b - a) + "*((KNT -1.)/" + T8(n - 1) + ")**" + T8(c) + "+" + T8(a) + " $$");
        } else if (x.contains(QLatin1String("@EXP"))) {
            if (count < 4 || n < 2)
                return;
            const double a = arg(2), b = arg(3);
            const double base = items[3].trimmed().toUpper() == QLatin1String("E") ? std::exp(1.0) : arg(4);
            // Dividing by this makes run n end at b: with a = 1, b = 8, base 2 and four runs it is
            // 7, the factor is 1, and the runs give 1, 2, 4 and 8.
            const double denom = std::pow(base, n - 1) - 1;
            // A base whose power is 1 varies nothing: the straight line
            // between the limits is what the user asked for.
            if (denom == 0 || !std::isfinite(denom)) {
                if (denom == 0)
                    f.WriteLine(d + "=" + T8((b - a) / (n - 1)) + "*(KNT-1.)+" + T8(a) + " $$");
                else
                    throw EDeckError(("Variable " + d + ": the @EXP base overflows").toStdString());
                return;
            }
            f.WriteLine(d + " =" + T8((b - a) / denom) + "*(" + T8(base) + "**(KNT -1.)-1.)+" + T8(a) + " $$");
        } else {
            f.WriteLine(d + " =" + x + (x.contains(QLatin1String("$$")) ? QString() : QStringLiteral(" $$")));
        }
        return;
    }
    // The counter runs through the whole block, so the F and P helper names of two lists differ.
    const int g = ++group;
    const QStringList texts = valueList(x);
    std::vector<double> values;
    for (const QString& t : texts) {
        double v = 0;
        if (!ReadDecimalText(t, v))
            throw EDeckError(("Variable " + d + ": '" + t + "' is not a number").toStdString());
        values.push_back(v);
    }
    const int m = std::min<int>(n, static_cast<int>(values.size()));
    if (options_.SelectAvail) {
        f.WriteLine(d + "= SELECT ( KNT ) $$");
        QString line;
        for (int v = 1; v <= m; ++v) {
            line += FitCardReal(10, false, values[v - 1]);
            // Eight fields of ten columns fill an 80-column line.
            if (v % 8 == 0 || v == m) {
                f.WriteLine(line);
                line.clear();
            }
        }
        return;
    }
    const QString gg = twoDigits(g);
    int lines = 0;
    QString line;
    for (int v = 1; v <= m; ++v) {
        if (v % 2 == 1) {
            if (v > 1)
                f.WriteLine(line + " $$");
            ++lines;
            line = "F" + gg + IntToZeroPadded(lines, 3) + "=";
        } else {
            line += u'+';
        }
        // For a given KNT one comparison holds and picks its value. The last one is .GE. so that
        // runs beyond a short list keep its last value: with three values, run 5 still takes the
        // third.
        line += "(KNT" + QString(v == m ? ".GE." : ".EQ.") + QString::number(v) + ".)*" + T10(values[v - 1]);
    }
    if (m > 0)
        f.WriteLine(line + " $$");
    const int sums = (lines + 8) / 9 + 1;
    int nextF = 2;
    for (int p = 1; p <= sums; ++p) {
        QString s = (p == sums ? d : "P" + gg + IntToZeroPadded(p, 3)) + "=";
        s += p == 1 ? "F" + gg + "001" : "P" + gg + IntToZeroPadded(p - 1, 3);
        for (int k = 0; k < 8 && nextF <= lines; ++k, ++nextF)
            s += "+F" + gg + IntToZeroPadded(nextF, 3);
        f.WriteLine(s + " $$");
    }
}

void TZodFile::WriteParameters(TCardStream& f) const
{
    if (ParamList.empty())
        return;
    const int n = vars_->NumSim();
    if (!options_.SortByCard || n > 1)
        f.WriteLine(QStringLiteral("/REQUEST"));
    if (n > 1)
        f.WriteLine(QStringLiteral("POCKET CALCULATOR VARIES PARAMETERS") + QString(8, u' ') +
                    QString::number(n).rightJustified(5) + QString::number(vars_->IOPCVP));
    const int l = CountParameterLines();
    // Beyond 60 lines the card states the sizes itself: 61 lines give INDOFF=61 and KONST=122.
    if (l <= 60)
        f.WriteLine(QStringLiteral("$PARAMETER"));
    else
        f.WriteLine("$PARAMETER   INDOFF=" + QString::number(l) + "  KONST=" + QString::number(2 * l));
    int group = 0;
    for (int i = 1; i <= vars_->Count(); ++i)
        writeVariable(f, i, group);
    // These lines come last because they refer to the variables set above: the text on the cards,
    // such as RLOAD_, is set equal to the variable's deck name.
    for (const auto& [field, name] : ParamList) {
        const int i = vars_->IndexOf(name);
        if (i > 0)
            f.WriteLine(field + "=" + vars_->GetDeckName(i));
    }
    f.WriteLine(QStringLiteral("BLANK $PARAMETER"));
}

void TZodFile::SetVintage(const TRorazodComp* cmp, TCardStream& f) const
{
    if (!cmp)
        return;
    // HighRes asks for high precision by itself, while HighPrecision counts only when the deck's
    // option is on.
    f.SwitchVintage(cmp->HighRes || (options_.HighResolution && cmp->HighPrecision));
}

QString MakeTempFileName(const QString& prefix)
{
    QTemporaryFile file(QDir::tempPath() + "/" + prefix + "XXXXXX");
    // Otherwise the file would vanish with the local object. The caller gets the name of an
    // existing, empty file and has to remove it.
    file.setAutoRemove(false);
    if (!file.open())
        throw EDeckError(("Cannot make a temporary file in " + QDir::tempPath() + ": " + file.errorString()).toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.fileName();
}

} // namespace rz
