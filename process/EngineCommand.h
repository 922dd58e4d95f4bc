#pragma once
// The argument vectors outside programs are started with. Every form the
// command settings allow (a template with "$$", a batch file, the engine's own
// form and a plain program) becomes a program and its arguments, never a shell
// string, so a blank or a quote in a path stays inside its argument.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace rz {

class TSettings;

// A program to start and the arguments it gets, one element each.
struct TCommandLine {
    QString Program;
    QStringList Arguments;
    // The engine's own form ("DISK"/"BOTH", deck, deck with ".", "-r"): only
    // this form may have its console output captured.
    bool EngineForm = false;

    bool operator==(const TCommandLine&) const = default;
};

// Who asks for the engine's mode word. Each caller keeps its own rule: the
// synchronous start lists to the screen only without capture, the run
// controller whenever the screen or the progress estimate wants the listing,
// the user commands whenever the screen does.
enum class EngineModeRule { WaitedStart, CaseRun, UserCommand };

// "BOTH" or "DISK" for that caller under the settings.
QString EngineModeWord(EngineModeRule rule, const TSettings& settings);

// The engine's arguments for a deck: mode, deck, the deck with its extension
// replaced by ".", "-r".
QStringList EngineArguments(const QString& modeWord, const QString& deck);

// The command line of `command` run on `file`, by the first form that applies:
// - template (the command holds "$$"): the text before the later of " disk "
//   and " both " (any letter case) is the program, one element; without
//   either word it is the first word, or, when that is a path to no file,
//   the shortest text before "$$" up to a blank that names a file (a path
//   with blanks left unquoted); the rest splits into words and its first
//   "$$" becomes the file;
// - batch (extension ".bat" or ".sh", any case): the command and the file;
// - engine (engineRun): the command and EngineArguments(modeWord, file);
// - plain: the command split into words, the file appended.
TCommandLine BuildCommandLine(const QString& command, const QString& file, bool engineRun, const QString& modeWord);

// Words of a command text: blanks and tabs separate, double quotes group (and
// are dropped), a doubled quote inside quotes stands for one quote.
QStringList SplitCommandWords(QStringView text);

// The file name with its extension (after the last '.' of the name part)
// replaced by ext; ext is appended when the name has none.
QString ChangeFileExt(const QString& fileName, const QString& ext);

// The name without its folder ('\' or '/').
QString ExtractFileName(const QString& fileName);

// The folder part with its trailing delimiter; empty when there is none.
QString ExtractFilePath(const QString& fileName);

// A folder with a trailing delimiter ('/' added unless it ends in '/' or
// '\'); an empty folder stays empty.
QString WithTrailingDelimiter(const QString& folder);

// A child's console output: UTF-8 when the bytes are valid UTF-8, else 8-bit
// text of the ANSI code page.
QString ConsoleText(const QByteArray& bytes);

} // namespace rz
