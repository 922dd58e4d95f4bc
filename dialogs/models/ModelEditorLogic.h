#pragma once
// The MODELS editor's text operations without widgets: naming the model and
// the insert menu's texts. A text is a list of lines; positions are line and
// column, both from 0.
#include <QString>
#include <QStringList>

namespace rz {

struct TextSpot {
    int Line = 0;
    int Column = 0;
};

class ModelEditorText {
public:
    // The first line that opens the model (MODEL as a keyword at its start)
    // becomes "MODEL " + name, with the line's "--" comment kept after a
    // blank. False, nothing changed, when no line opens a model.
    static bool RenameModel(QStringList& lines, const QString& name);

    static QString BlankText(int count) { return QString(count, QLatin1Char(' ')); }

    // Inserts text at spot, the line padded with blanks when it is shorter;
    // the text may hold line breaks.
    static void InsertAt(QStringList& lines, TextSpot spot, const QString& text);

    // A function call: without a selection name + args at the caret; with one
    // (from..to) name + "(" before it and ")" after it.
    static void InsertCall(QStringList& lines, TextSpot from, TextSpot to, bool hasSelection, const QString& name,
                           const QString& args);

    // A calculus text at spot, then its reminder as a new line at spot's line.
    static void InsertWithReminder(QStringList& lines, TextSpot spot, const QString& text, const QString& reminder);

    enum class Statement { For, IfThen, IfElse, IfElsif, While, Combine };
    // A statement template at spot: its first text at (X, Y), the following
    // lines each at column X (the body lines as X blanks and the text).
    static void InsertStatement(QStringList& lines, TextSpot spot, Statement which);

    // The calculus items' texts and reminders by caption ("integral",
    // "integral lim", "laplace", "laplace lim", "diffeq"); false for others.
    static bool CalculusText(const QString& caption, QString& text, QString& reminder);
};

} // namespace rz
