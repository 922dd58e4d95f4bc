#pragma once
// What the program does with its settings and folders before the main
// window shows anything: the folder defaults, the settings file, the check
// of the folders the user's files go to, and the recent-file list.
#include "services/UiServices.h"

#include <QString>
#include <QStringList>

namespace rz {

class TSettings;

// The user's documents folder, without a trailing delimiter: what
// `xdg-user-dir DOCUMENTS` answers where that program is, else ~/Documents.
QString DocumentsFolder();
// The folder under which the user's own folders (projects, decks, models,
// libraries, plug-ins ...) lie by default, ending in '/': "Rorazod" in the
// documents folder, where the user sees them. The settings file and the
// program's state keep to their own folders, and the program's folder holds
// only what ships with it.
QString UserFilesFolder();
// Where the program keeps its state between runs (its log, the sizes of its
// dialogs), ending in '/': $XDG_STATE_HOME/rorazod, by default
// ~/.local/state/rorazod.
QString StateFolder();

// The folders every start begins with, under `base` (ending in '/').
void SetDefaultFolders(TSettings& s, const QString& base);
// A folder setting the settings file left empty falls back to its default
// under `base`; an empty project key means "Project/".
void FillEmptyFolders(TSettings& s, const QString& base);

// The folders still at their defaults under `base` (the program's own
// places) are made where missing, without a question: the editors save into
// them. A folder the settings moved elsewhere is the user's and is left.
void CreateOwnFolders(const TSettings& s, const QString& base);

// Makes sure the program's system folders exist, asking the user first.
// One checker lives through one start-up, so that "All" at one question
// creates the later missing folders without asking.
class FolderChecker {
public:
    explicit FolderChecker(UiServices& ui) : ui_(ui) {}

    // The folder with a trailing delimiter. A missing folder is created
    // unless the user answers No; when creation fails and `offerOther` is
    // set, the user may pick another folder, taken only when writable.
    // Otherwise the configured path stays as it was.
    QString Check(QString folder, bool offerOther);
    // A problem of start-up that the user is told of before the program
    // goes on.
    void Report(const QString& problem);

    bool CreateAllFolders = false;

private:
    UiServices& ui_;
};

// Start-up's share of the settings: defaults under `userBase`, the settings
// file, empty folders back to their defaults, then the project and deck
// folders checked (only the deck folder offers another one).
void LoadStartupSettings(TSettings& s, const QString& userBase, FolderChecker& checker);

// The recent-file list, newest first, at most `max` names. An existing file
// moves (or is added) to the front; names are compared exactly, letter case
// included. A file that does not exist changes nothing. The result tells
// whether the file exists.
bool UpdateRecentFiles(QStringList& list, const QString& fileName, bool exists, int max = 5);

} // namespace rz
