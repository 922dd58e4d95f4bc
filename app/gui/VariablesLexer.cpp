/*
 * Colours the Variables text one whole line at a time. styleText finds the lines a requested range
 * touches, fetches each line's bytes and hands them to VariablesLineStyles, which cuts them into
 * runs that cover the line without gaps. The only state passed from line to line is whether a
 * block comment is open; it is stored as the editor's line state, so restyling can start at any
 * line. Required names are picked out in styleText, since the line function knows nothing of the
 * key words.
 */
#include "app/gui/VariablesLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QFontDatabase>

namespace rz {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isNameChar(char c)
{
    // A byte with the high bit set counts as part of a name, so a UTF-8 letter of several bytes is
    // not split between runs.
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c & 0x80);
}

// Runs of equal style are joined so that the editor gets few calls.
void push(std::vector<VariablesStyleRun>& runs, int length, int style)
{
    if (length <= 0)
        return;
    if (!runs.empty() && runs.back().Style == style)
        runs.back().Length += length;
    else
        runs.push_back({length, style});
}

} // namespace

// Each byte must land in exactly one run, because the caller moves on by the run lengths. For
// example "DT=1.5E-3 % step" gives name 2, operator 1, number 6, default 1 and line comment 6,
// together its 16 bytes.
std::vector<VariablesStyleRun> VariablesLineStyles(const QByteArray& line, bool& inBlock)
{
    std::vector<VariablesStyleRun> runs;
    const int n = int(line.size());
    // Until the first "=" outside comments the line names its Variable.
    bool namePart = true;
    int i = 0;
    while (i < n) {
        const char c = line[i];
        if (inBlock) {
            // Without a closing mark the rest of the line, line end included, is comment and
            // inBlock stays true for the next line.
            const int close = line.indexOf("*/", i);
            const int stop = close < 0 ? n : close + 2;
            push(runs, stop - i, vsBlockComment);
            if (close >= 0)
                inBlock = false;
            i = stop;
            continue;
        }
        if (c == '\r' || c == '\n') {
            push(runs, 1, vsDefault);
            ++i;
        } else if (c == '%') {
            int stop = i;
            while (stop < n && line[stop] != '\r' && line[stop] != '\n')
                ++stop;
            push(runs, stop - i, vsLineComment);
            i = stop;
        } else if (c == '/' && i + 1 < n && line[i + 1] == '*') {
            inBlock = true;
            push(runs, 2, vsBlockComment);
            i += 2;
        } else if (namePart) {
            // Blanks and digits before the "=" belong to the name run too, and a line without "="
            // is name throughout, apart from its comments and line end.
            if (c == '=') {
                namePart = false;
                push(runs, 1, vsOperator);
            } else {
                push(runs, 1, vsName);
            }
            ++i;
        } else if (c == '@') {
            int stop = i + 1;
            while (stop < n && isNameChar(line[stop]))
                ++stop;
            push(runs, stop - i, vsSpecial);
            i = stop;
        } else if (isNameChar(c) && !isDigit(c)) {
            // The whole word is taken at once, so the digits in "X12" are not coloured as a
            // number.
            int stop = i;
            while (stop < n && isNameChar(line[stop]))
                ++stop;
            push(runs, stop - i, vsDefault);
            i = stop;
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(line[i + 1]))) {
            int stop = i;
            while (stop < n && (isDigit(line[stop]) || line[stop] == '.'))
                ++stop;
            if (stop < n && (line[stop] == 'E' || line[stop] == 'e' || line[stop] == 'D' || line[stop] == 'd')) {
                int e = stop + 1;
                if (e < n && (line[e] == '+' || line[e] == '-'))
                    ++e;
                // The exponent letter joins the number only when a digit follows it, after an
                // optional sign. In "2E+" the number is just "2"; "E" is then read as a word and
                // "+" as an operator.
                if (e < n && isDigit(line[e])) {
                    stop = e;
                    while (stop < n && isDigit(line[stop]))
                        ++stop;
                }
            }
            push(runs, stop - i, vsNumber);
            i = stop;
        } else if (c == ' ' || c == '\t') {
            push(runs, 1, vsDefault);
            ++i;
        } else {
            push(runs, 1, vsOperator);
            ++i;
        }
    }
    return runs;
}

VariablesLexer::VariablesLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString VariablesLexer::description(int style) const
{
    switch (style) {
    case vsDefault:
        return QStringLiteral("Default");
    case vsLineComment:
        return QStringLiteral("Line comment");
    case vsBlockComment:
        return QStringLiteral("Block comment");
    case vsName:
        return QStringLiteral("Variable name");
    case vsNumber:
        return QStringLiteral("Number");
    case vsOperator:
        return QStringLiteral("Operator");
    case vsSpecial:
        return QStringLiteral("Special form");
    case vsKeyWord:
        return QStringLiteral("Required variable");
    default:
        // An empty description tells QScintilla that the style number is not in use.
        return {};
    }
}

QColor VariablesLexer::defaultColor(int style) const
{
    switch (style) {
    case vsLineComment:
    case vsBlockComment:
        return QColor(0, 128, 0);
    case vsName:
        return QColor(0, 0, 128);
    case vsNumber:
        return QColor(128, 0, 128);
    case vsOperator:
        return QColor(128, 0, 0);
    case vsSpecial:
        return QColor(0, 96, 160);
    // Key words share black with default text; the bold font sets them apart.
    default:
        return QColor(Qt::black);
    }
}

QFont VariablesLexer::defaultFont(int style) const
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (style == vsName || style == vsSpecial || style == vsKeyWord)
        f.setBold(true);
    if (style == vsLineComment || style == vsBlockComment)
        f.setItalic(true);
    return f;
}

void VariablesLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed || start >= end)
        return;
    // Restart at the beginning of the line, with the comment state the line
    // above left.
    int line = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(start)));
    // end is exclusive: with end at the start of a line, that line is not part of the request,
    // hence the position before it.
    const int lastLine = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(end - 1)));
    bool inBlock = line > 0 && ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, long(line - 1)) != 0;
    const int lineStart = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line)));
    startStyling(lineStart);
    for (; line <= lastLine; ++line) {
        const int from = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line)));
        const int to = line + 1 < ed->lines()
                           ? int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line + 1)))
                           : int(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        // The editor writes a closing zero after the text; it falls on the terminator that
        // QByteArray keeps behind its data.
        QByteArray bytes(to - from, '\0');
        if (to > from)
            ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, long(from), long(to), bytes.data());
        int at = 0;
        for (const VariablesStyleRun& r : VariablesLineStyles(bytes, inBlock)) {
            int style = r.Style;
            // The name run holds the blanks around the name, so it is trimmed and upper-cased as
            // setKeyWords does: "dt " matches the key word "DT".
            if (style == vsName && !keyWords_.isEmpty() &&
                keyWords_.contains(QString::fromUtf8(bytes.mid(at, r.Length)).trimmed().toUpper()))
                style = vsKeyWord;
            setStyling(r.Length, style);
            at += r.Length;
        }
        // Stored after the runs are made, when inBlock tells how the line ends; a later call that
        // starts on the next line reads it back.
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, (unsigned long)line, long(inBlock ? 1 : 0));
    }
}

void VariablesLexer::setKeyWords(const QStringList& words)
{
    keyWords_.clear();
    for (const QString& w : words)
        keyWords_.insert(w.trimmed().toUpper());
    // Text already coloured keeps its old styles until it is recoloured; with no editor attached
    // the words simply wait for the first styling.
    if (QsciScintilla* ed = editor())
        ed->recolor();
}

} // namespace rz
