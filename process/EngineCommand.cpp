/*
 * Turns a command setting and a file into a program with separate arguments. BuildCommandLine
 * picks the form; templates go through TemplateForm, which cuts off the program text before the
 * rest is split into words. The file is put in only after splitting, so its blanks and quotes are
 * never parsed. The path helpers work on text alone and accept both slashes, while the search for
 * an unquoted program also asks the file system.
 */
#include "process/EngineCommand.h"

#include "settings/Settings.h"
#include "common/Cp1252.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace rz {

namespace {

// Gives -1 when there is no delimiter, so the callers' + 1 yields 0: the whole text is the name
// and the folder is empty.
int LastDelimiter(const QString& fileName)
{
    return std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
}

// Everything after the last dot counts, so "run.BAT" gives ".bat" but "run.bat -x" gives ".bat -x"
// and is not taken as a batch file.
QString LowerExtension(const QString& fileName)
{
    const QString name = ExtractFileName(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// A head the user quoted himself is one element already.
QString Unquoted(const QString& text)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

TCommandLine FromWords(QStringList words)
{
    TCommandLine line;
    if (!words.isEmpty())
        line.Program = words.takeFirst();
    line.Arguments = std::move(words);
    return line;
}

// Without a mode word the program is the template's first word; a path
// with blanks that the user did not quote is found by trying the text before
// "$$" up to each blank, shortest first, for a file that is there. The
// command is then split after it; none found leaves the text as it is.
qsizetype UnquotedProgramEnd(const QString& command)
{
    const qsizetype dollar = command.indexOf(QLatin1String("$$"));
    const QString before = command.left(dollar);
    qsizetype start = 0;
    while (start < before.size() && before[start].isSpace())
        ++start;
    // Blank text has no program to find, and a quoted start is left to the word splitter.
    if (start >= before.size() || before[start] == QLatin1Char('"'))
        return -1;
    const qsizetype first = before.indexOf(QLatin1Char(' '), start);
    if (first < 0)
        return -1;
    // A first word that is a file, or a bare name without a slash, is already the program and
    // needs no search.
    const QString firstWord = before.mid(start, first - start);
    if (QFileInfo(firstWord).isFile() ||
        (!firstWord.contains(QLatin1Char('/')) && !firstWord.contains(QLatin1Char('\\'))))
        return -1;
    // For "C:/My Tools/run.exe -i $$" the first word "C:/My" is no file; the next blank gives
    // "C:/My Tools/run.exe", and if that exists its end is returned. The last try is the whole
    // text before "$$".
    for (qsizetype end = before.indexOf(QLatin1Char(' '), first + 1);; end = before.indexOf(QLatin1Char(' '), end + 1)) {
        const qsizetype stop = end < 0 ? before.size() : end;
        if (QFileInfo(before.mid(start, stop - start).trimmed()).isFile())
            return stop;
        if (end < 0)
            return -1;
    }
}

TCommandLine TemplateForm(const QString& command, const QString& file)
{
    const QString lower = command.toLower();
    // A word not found gives -1, so the maximum is the one present or the later of the two. The
    // cut falls on the blank before it, which leaves the mode word as the first argument.
    qsizetype p = std::max(lower.indexOf(QLatin1String(" disk ")), lower.indexOf(QLatin1String(" both ")));
    if (p < 0)
        p = UnquotedProgramEnd(command);
    const QString head = p < 0 ? QString() : Unquoted(command.left(p).trimmed());
    QStringList words = SplitCommandWords(p < 0 ? QStringView(command) : QStringView(command).mid(p));
    // Without a head the program is still among these words. Only the first "$$" is replaced;
    // later ones stay as typed.
    for (QString& w : words) {
        const qsizetype at = w.indexOf(QLatin1String("$$"));
        if (at >= 0) {
            w.replace(at, 2, file);
            break;
        }
    }
    if (head.isEmpty())
        return FromWords(std::move(words));
    return TCommandLine{head, std::move(words), false};
}

} // namespace

// With Lis2Screen and CaptureOutput both on, WaitedStart gives "DISK" while CaseRun and
// UserCommand give "BOTH".
QString EngineModeWord(EngineModeRule rule, const TSettings& s)
{
    bool both = false;
    switch (rule) {
    case EngineModeRule::WaitedStart:
        both = s.Lis2Screen && !s.CaptureOutput;
        break;
    case EngineModeRule::CaseRun:
        both = s.Lis2Screen || s.ProgressZod;
        break;
    case EngineModeRule::UserCommand:
        both = s.Lis2Screen;
        break;
    }
    return both ? QStringLiteral("BOTH") : QStringLiteral("DISK");
}

QStringList EngineArguments(const QString& modeWord, const QString& deck)
{
    return {modeWord, deck, ChangeFileExt(deck, QStringLiteral(".")), QStringLiteral("-r")};
}

TCommandLine BuildCommandLine(const QString& command, const QString& file, bool engineRun, const QString& modeWord)
{
    // The order of the tests matters: "run.bat $$" is a template, and a batch file wins over
    // engineRun, so modeWord is then unused and EngineForm stays false.
    if (command.contains(QLatin1String("$$")))
        return TemplateForm(command, file);
    const QString ext = LowerExtension(command);
    if (ext == QLatin1String(".bat") || ext == QLatin1String(".sh"))
        return TCommandLine{command, {file}, false};
    if (engineRun)
        return TCommandLine{command, EngineArguments(modeWord, file), true};
    TCommandLine line = FromWords(SplitCommandWords(command));
    line.Arguments.append(file);
    return line;
}

// A quote sets inWord even with no text, so "" yields an empty word instead of vanishing. The
// input "a ""b""" comes out as the single word a "b", and an unclosed quote runs to the end of the
// text.
QStringList SplitCommandWords(QStringView text)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                word += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

// A dot before the last delimiter belongs to a folder, so "runs.v2/case" gets ext appended, while
// "runs/case.dat" with "." becomes "runs/case.".
QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < LastDelimiter(fileName))
        return fileName + ext;
    return fileName.left(dot) + ext;
}

QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(LastDelimiter(fileName) + 1);
}

QString ExtractFilePath(const QString& fileName)
{
    return fileName.left(LastDelimiter(fileName) + 1);
}

QString WithTrailingDelimiter(const QString& folder)
{
    // A slash added to an empty folder would turn a relative name into one at the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString ConsoleText(const QByteArray& bytes)
{
    // Today's engines and shells write UTF-8; a text that is not valid UTF-8
    // is the 8-bit text of the ANSI code page, where every byte is a letter.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString runs the decoding, so hasError is only meaningful after this
    // line. Being stateless, the decoder also reports a sequence cut off at the end as an error.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

} // namespace rz
