/*
 * Colours and folds the text of the attached editor. A styling request leads to one pass: the text
 * is fetched as bytes, StyleModelsText works out a style for each byte and a fold level for each
 * line, and both are sent back to the editor. The style numbers it sends are the same ones that
 * the name, colour and font lookups answer for.
 */
#include "dialogs/models/ModelsStyler.h"
#include "dialogs/models/gui/ModelsLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace rz {

ModelsLexer::ModelsLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString ModelsLexer::description(int style) const
{
    switch (style) {
    case msDefault:
        return QStringLiteral("Default");
    case msComment:
        return QStringLiteral("Comment");
    case msNumber:
        return QStringLiteral("Number");
    case msKeyword:
        return QStringLiteral("Models Standard Default");
    case msFunction:
        return QStringLiteral("Functions");
    case msQuote:
        return QStringLiteral("Quote");
    case msSymbol:
        return QStringLiteral("Symbol");
    case msDisabled:
        return QStringLiteral("Disabled");
    default:
        return {};
    }
}

QColor ModelsLexer::defaultColor(int style) const
{
    switch (style) {
    case msComment:
        return QColor(0, 128, 0);
    case msNumber:
        return QColor(255, 0, 0);
    case msFunction:
        return QColor(0, 0, 255);
    case msQuote:
        return QColor(0, 128, 128);
    case msSymbol:
        return QColor(128, 0, 128);
    default:
        return QColor(Qt::black);
    }
}

QFont ModelsLexer::defaultFont(int style) const
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(10);  // 13 pixels on a 96 dpi screen
    if (style == msKeyword || style == msNumber)
        f.setBold(true);
    if (style == msComment)
        f.setItalic(true);
    return f;
}

// The requested range is ignored, and without an attached editor nothing happens.
void ModelsLexer::styleText(int, int)
{
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    // A word far below can open or close a comment: the whole text is styled.
    const int length = int(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // The range copy also writes a closing zero after the text. It lands on the terminator byte
    // that QByteArray keeps beyond its size.
    QByteArray bytes(length, '\0');
    if (length > 0)
        ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, 0L, long(length), bytes.data());
    const ModelsStyling s = StyleModelsText(bytes);
    startStyling(0);
    int at = 0;
    // Neighbouring bytes of equal style go out as one run, so styles 1 1 1 2 2 become two calls,
    // of lengths 3 and 2. Styles must hold an entry for every byte of the text.
    while (at < length) {
        int run = 1;
        while (at + run < length && s.Styles[size_t(at + run)] == s.Styles[size_t(at)])
            ++run;
        setStyling(run, s.Styles[size_t(at)]);
        at += run;
    }
    const int lines = ed->lines();
    for (int line = 0; line < lines; ++line) {
        // The editor may count more lines than the result holds. Those get level 0 and no header
        // flag, which also clears what an earlier pass left there.
        const int level = line < int(s.FoldLevels.size()) ? s.FoldLevels[size_t(line)] : 0;
        int value = QsciScintillaBase::SC_FOLDLEVELBASE + level;
        if (line < int(s.FoldHeaders.size()) && s.FoldHeaders[size_t(line)])
            value |= QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
        ed->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, (unsigned long)line, long(value));
    }
}

} // namespace rz
