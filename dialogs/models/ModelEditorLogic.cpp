/*
 * Changes a model text held as a list of lines, in place: it renames the model and inserts calls,
 * reminders and statement skeletons at a line and column. The insertions go through InsertAt,
 * which pads the text when the spot lies beyond its end. CalculusText changes no lines; it
 * supplies a text and reminder of the kind InsertWithReminder takes. No state is kept between
 * calls.
 */
#include "dialogs/models/ModelEditorLogic.h"

#include "dialogs/models/ModelReader.h"

namespace rz {

// Rewrites the first matching line only and returns false when there is none. Indentation and
// anything between the old name and a comment are lost: "  MODEL old -- note" renamed to new
// becomes "MODEL new -- note".
bool ModelEditorText::RenameModel(QStringList& lines, const QString& name)
{
    for (QString& line : lines) {
        QString t = line.trimmed();
        // Only a line that starts with the keyword opens the model; a comment
        // that mentions a model does not.
        if (!t.toUpper().startsWith(QStringLiteral("MODEL")) || !TModelReader::IsKeyword(QStringLiteral("MODEL"), t, false))
            continue;
        QString renamed = QStringLiteral("MODEL ") + name;
        if (const qsizetype d = line.indexOf(QStringLiteral("--")); d >= 0)
            renamed += QLatin1Char(' ') + line.mid(d);
        line = renamed;
        return true;
    }
    return false;
}

// Splits the line at the column and puts the text between the halves. With "abcd", column 2 and a
// text of "x", line feed, "y", the parts are "abx" and "y", and the tail "cd" goes to the last,
// giving "abx" and "ycd".
void ModelEditorText::InsertAt(QStringList& lines, TextSpot spot, const QString& text)
{
    while (lines.size() <= spot.Line)
        lines.append(QString());
    QString& line = lines[spot.Line];
    if (line.size() < spot.Column)
        line += BlankText(int(spot.Column - line.size()));
    const QString tail = line.mid(spot.Column);
    const QStringList parts = (line.left(spot.Column) + text).split(QLatin1Char('\n'));
    line = parts.first();
    for (qsizetype k = 1; k < parts.size(); ++k)
        lines.insert(spot.Line + k, parts.at(k));
    // Looked up again in the list, because the inserts above may have moved its storage and left
    // the reference line invalid.
    lines[spot.Line + parts.size() - 1] += tail;
}

// With a selection, args is ignored and the selected text becomes the argument: "x+y" with the
// name abs turns into "abs(x+y)". The spot to must not lie before from.
void ModelEditorText::InsertCall(QStringList& lines, TextSpot from, TextSpot to, bool hasSelection,
                                 const QString& name, const QString& args)
{
    if (!hasSelection) {
        InsertAt(lines, from, name + args);
        return;
    }
    // The closing bracket first, so that the start stays where it is.
    InsertAt(lines, to, QStringLiteral(")"));
    InsertAt(lines, from, name + QLatin1Char('('));
}

void ModelEditorText::InsertWithReminder(QStringList& lines, TextSpot spot, const QString& text,
                                         const QString& reminder)
{
    InsertAt(lines, spot, text);
    // The reminder goes in last and pushes the text down one line; put in first, it would itself
    // stand at spot.Line.
    lines.insert(spot.Line, reminder);
}

// Each case gives the opening line and the lines that follow it, the closing word last. The lines
// are opened first and then filled one by one.
void ModelEditorText::InsertStatement(QStringList& lines, TextSpot spot, Statement which)
{
    const QString body = QStringLiteral("--add code here");
    QString first;
    QStringList follow;
    switch (which) {
    case Statement::For:
        first = QStringLiteral("for i:= low to high do");
        follow = {body, QStringLiteral("endfor")};
        break;
    case Statement::IfThen:
        first = QStringLiteral("if x=y then");
        follow = {body, QStringLiteral("endif")};
        break;
    case Statement::IfElse:
        first = QStringLiteral("if x=y then");
        follow = {body, QStringLiteral("else"), body, QStringLiteral("endif")};
        break;
    case Statement::IfElsif:
        first = QStringLiteral("if x=y then");
        follow = {body, QStringLiteral("elsif x=z then"), QStringLiteral("--add code here, possibly more \"elsif\" and \"else\""),
                  QStringLiteral("endif")};
        break;
    case Statement::While:
        first = QStringLiteral("while x=y do");
        follow = {body, QStringLiteral("endwhile")};
        break;
    case Statement::Combine:
        first = QStringLiteral("combine AS Name");
        follow = {body, QStringLiteral("endcombine")};
        break;
    }
    // What stood after the caret moves behind the closing word.
    InsertAt(lines, spot, first + QString(follow.size(), QLatin1Char('\n')) + BlankText(spot.Column));
    // Every following line stands at the statement's column.
    for (qsizetype k = 0; k < follow.size(); ++k)
        InsertAt(lines, {int(spot.Line + 1 + k), spot.Column}, follow.at(k));
}

// Captions must match exactly, including case. An unknown one returns false and leaves text and
// reminder as they were.
bool ModelEditorText::CalculusText(const QString& caption, QString& text, QString& reminder)
{
    const QString integralNote = QStringLiteral(
        "-- remember to add \"histdef(integral(x)):=value\" to INIT section or \"HISTORY integral(x) {dflt:value}\" in front");
    const QString laplaceNote = QStringLiteral(
        "-- remember to add \"histdef(out):=value\" to INIT section or \"HISTORY out {dflt:value}\" in front");
    if (caption == QLatin1String("integral")) {
        text = QStringLiteral("y:= integral(x)");
        reminder = integralNote;
    } else if (caption == QLatin1String("integral lim")) {
        text = QStringLiteral("y:= integral(x) {dmin:-5 dmax:6.5} -- dmin, dmax or both");
        reminder = integralNote;
    } else if (caption == QLatin1String("laplace")) {
        text = QStringLiteral("laplace(out/in):= (1.0|s0)/(1|s0+10|s1) -- out=in*1/(1+10*s)");
        reminder = laplaceNote;
    } else if (caption == QLatin1String("laplace lim")) {
        text = QStringLiteral("laplace(out/in) {dmin:-5 dmax:5} := (1.0|s0)/(1|s0+10|s1) -- dmin, dmax or both");
        reminder = laplaceNote;
    } else if (caption == QLatin1String("diffeq")) {
        text = QStringLiteral("diffeq(1|d0+2|d1)|y := x  -- y+2*dy/dt=x");
        reminder = QStringLiteral(
            "-- remember to add \"histdef(y):=value\" to INIT section or \"HISTORY integral(x) {dflt:value}\" in front");
    } else {
        return false;
    }
    return true;
}

} // namespace rz
