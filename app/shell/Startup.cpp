/*
 * Settles where the user's files and the program's state live and readies the folder settings
 * before the main window appears. LoadStartupSettings runs the fixed sequence: defaults, settings
 * file, defaults again for empty folders, then the checks of the project and deck folders. One
 * table of folder settings drives the defaulting, the refilling and the creation, so a new folder
 * needs only a new row there. The FolderChecker carries an answer of "All" from one question to
 * the next.
 */
#include "app/shell/Startup.h"

#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace rz {

namespace {

// Only '/' counts as a delimiter here, and an empty string becomes "/".
QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

struct FolderSetting {
    // A pointer to member, so that one loop can read and write the same setting in whichever
    // TSettings it is given.
    QString TSettings::*field;
    const char* startName;  // the default of every start
    const char* emptyName;  // what an empty key in the settings file becomes
};

// Both tables write "LCC/": on a file system that tells case apart a
// second spelling would be a second folder.
const std::array<FolderSetting, 10> kFolders = {{
    {&TSettings::ProFileDir, "Projects/", "Project/"},
    {&TSettings::ZodFileDir, "Zod/", "Zod/"},
    {&TSettings::WebFileDir, "Web/", "Web/"},
    {&TSettings::UspFileDir, "Usp/", "Usp/"},
    {&TSettings::HlpFileDir, "Hlp/", "Hlp/"},
    {&TSettings::ModFileDir, "Mod/", "Mod/"},
    {&TSettings::LccFileDir, "LCC/", "LCC/"},
    {&TSettings::BctFileDir, "Bct/", "Bct/"},
    {&TSettings::GrpFileDir, "Grp/", "Grp/"},
    {&TSettings::PluginsDir, "Plugins/", "Plugins/"},
}};

} // namespace

QString DocumentsFolder()
{
    // Cleaned, so that a home folder written with a trailing slash still equals the cleaned answer
    // below.
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
    if (!program.isEmpty()) {
        QProcess query;
        query.start(program, {QStringLiteral("DOCUMENTS")});
        // The start-up waits here for at most five seconds. A timeout, a crash or a non-zero exit
        // code all end in ~/Documents.
        if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0) {
            // The program ends its answer with a line feed, which must not become part of the
            // path, so only the first line is taken.
            const QString answer =
                QString::fromLocal8Bit(query.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
            // Without a documents folder set up the program answers the home
            // folder itself, and the user's files do not belong loose there.
            if (QDir::isAbsolutePath(answer) && QDir::cleanPath(answer) != home)
                return QDir::cleanPath(answer);
        } else {
            // After a timeout the process may still be running, and it has to be gone before
            // `query` is destroyed. After a plain failure it has already ended and both calls do
            // nothing.
            query.kill();
            query.waitForFinished();
        }
    }
    return home + QStringLiteral("/Documents");
}

QString UserFilesFolder() { return withSlash(DocumentsFolder()) + QStringLiteral("Rorazod/"); }

QString StateFolder()
{
    // An unset variable gives an empty string, which is not absolute either, so it takes the same
    // fallback.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value names no place; it counts as unset.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return withSlash(state) + QStringLiteral("rorazod/");
}

void SetDefaultFolders(TSettings& s, const QString& base)
{
    // Plain concatenation: with a base of "/home/u/Documents/Rorazod/" the project folder becomes
    // "/home/u/Documents/Rorazod/Projects/". A base without its final '/' would run into the
    // folder name.
    for (const FolderSetting& f : kFolders)
        s.*f.field = base + QLatin1String(f.startName);
}

void FillEmptyFolders(TSettings& s, const QString& base)
{
    for (const FolderSetting& f : kFolders)
        if ((s.*f.field).isEmpty())
            s.*f.field = base + QLatin1String(f.emptyName);
}

void CreateOwnFolders(const TSettings& s, const QString& base)
{
    for (const FolderSetting& f : kFolders) {
        // The project and deck folders are asked about at every start.
        if (f.field == &TSettings::ProFileDir || f.field == &TSettings::ZodFileDir)
            continue;
        // The comparison is by exact text, final '/' included, so a setting spelt in another way
        // counts as moved by the user. mkpath also makes missing parents and leaves an existing
        // folder alone.
        const QString folder = s.*f.field;
        if (folder == base + QLatin1String(f.startName) || folder == base + QLatin1String(f.emptyName))
            QDir().mkpath(folder);
    }
}

QString FolderChecker::Check(QString folder, bool offerOther)
{
    // Both kinds of delimiter go, and the return below puts back a single '/': "/data/decks//" is
    // checked as "/data/decks" and returned as "/data/decks/". Stopping at one character keeps the
    // root "/".
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    // A bare drive stays as it is.
    if (folder.size() == 2 && folder[1] == QLatin1Char(':'))
        return folder;
    if (!FolderExists(PathFromFileName(folder.toStdString()))) {
        // Yes is preset, so that once CreateAllFolders is set the creation below goes ahead
        // without a question.
        ModalResult answer = ModalResult::Yes;
        if (!CreateAllFolders) {
            answer = ShowMessageBox3(ui_, QStringLiteral("The following system folder does not exist:"), folder,
                                     QStringLiteral("Do you want to create it now?"), DlgType::Confirmation,
                                     mbYes | mbNo | mbAll);
            if (answer == ModalResult::All)
                CreateAllFolders = true;
        }
        // The order of the conditions matters: No skips the creation, and the folder chooser opens
        // only after a creation that was tried and failed.
        if (answer != ModalResult::No && !CreateFolderPath(folder.toStdString()) && offerOther) {
            const QString chosen =
                ui_.chooseFolder(QStringLiteral("Directory not created. Specify writable destination!"), folder);
            // An empty or unwritable choice is dropped, and the configured path is returned
            // although the folder does not exist.
            if (!chosen.isEmpty() && FolderWritable(PathFromFileName(chosen.toStdString())))
                folder = chosen;
        }
    }
    return withSlash(folder);
}

void FolderChecker::Report(const QString& problem)
{
    ShowError2(ui_, problem, QStringLiteral("The program's default settings are used."));
}

void LoadStartupSettings(TSettings& s, const QString& userBase, FolderChecker& checker)
{
    SetDefaultFolders(s, userBase);
    QString problem;
    // A load that fails without giving a problem passes silently.
    if (!LoadAllSettings(s, &problem) && !problem.isEmpty())
        checker.Report(problem);
    // This must come before the checks, because Check would return an empty project folder as "/".
    FillEmptyFolders(s, userBase);
    s.ProFileDir = checker.Check(s.ProFileDir, false);
    s.ZodFileDir = checker.Check(s.ZodFileDir, true);
}

bool UpdateRecentFiles(QStringList& list, const QString& fileName, bool exists, int max)
{
    if (!exists || fileName.isEmpty())
        return exists;
    // The old place is cleared first so the name does not appear twice: opening c in a, b, c gives
    // c, a, b. The trimming comes last and drops names from the old end of the list.
    const qsizetype k = list.indexOf(fileName);
    if (k >= 0)
        list.removeAt(k);
    list.prepend(fileName);
    while (list.size() > max)
        list.removeLast();
    return true;
}

} // namespace rz
