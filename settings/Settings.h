#pragma once
// The user settings of Rorazod and their file Rorazod.ini: every setting in
// memory with its built-in default, where the file is found, and the reading
// and writing of each section.
//
// The file names programs that get run (engine, plot and editor commands,
// user commands), so it is looked for only in the user's own configuration
// folder and, read-only, beside the program: never in the working folder or
// on the search path, where anyone's file could be picked up.
#include "model/ProjectHeader.h"
#include "services/UiServices.h"
#include "model/Variables.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace rz {

class TRorazodINI;

// The system window colour of the original platform's colour numbering
// (0x00BBGGRR, system colours 0xFF0000nn).
inline constexpr uint32_t clWindow = 0xFF000005;

struct FontSetting {
    QString Name = QStringLiteral("Arial");
    int CharSet = 1;
    int Color = 0;
    int Size = 8;
    int Style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    bool operator==(const FontSetting&) const = default;
};

struct TBatchJob {
    QString Name;
    QString FileName;
    uint8_t Option = 0;
    bool operator==(const TBatchJob&) const = default;
};

inline constexpr int kBatchJobSlots = 10;
inline constexpr int kRecentFileSlots = 5;

class TSettings {
public:
    // Every setting at its built-in default; folders under progDir (which
    // ends in a path delimiter).
    explicit TSettings(UiServices& ui, const QString& progDir = QString());
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Where the program lives, ending in a path delimiter; empty before the
    // main window exists.
    QString ProgDir;

    // [Rorazod]
    bool AutoSave = false;
    uint16_t AutoSaveTime = 5;  // minutes, 1..60
    bool BackupFile = false;
    bool SaveToolbar = false;
    bool SaveSidebar = false;
    bool SaveStatusBar = true;
    bool SaveOnExit = false;
    QString StyleName = QStringLiteral("Iceberg Classico");

    // [Preferences]
    int UndoRedoSize = 100;  // 1..100: the edits each level can undo (selection steps aside)
    // The salted hash of the master value that unprotects every protected
    // component (MakeMasterPasswordHash); empty: there is none.
    QString MasterPassword;
    uint32_t Back = clWindow;
    QString EditorProg;
    QString Zod_Cmd;
    bool ULMFMAvail = false;
    QString Kelsmor_Cmd;
    QString Plot_Cmd;
    bool Zebhidden = false;
    int ProcessPerCore = 1;
    QString ZodDir;
    bool ZodDirSameAsSolver = true;
    bool CapturePrintout = false;
    bool Lis2Screen = false;
    bool CaptureOutput = false;
    bool ProgressZod = false;
    bool EnvVarZod = false;
    bool DelTempDumFile = true;

    // [Directories], each ending in a path delimiter
    QString ProFileDir, ZodFileDir, WebFileDir, UspFileDir, HlpFileDir, ModFileDir, LccFileDir, BctFileDir,
        PluginsDir, GrpFileDir;
    bool ResInPrj = false;
    // The one folder that model FOREIGN calls load their libraries from;
    // "foreign" beside the settings file by default.
    QString ForeignLibraryFolder;

    // [View Options]
    bool NameOn = false, LabelOn = true, CompOn = true, TextOn = true, PictOn = true, ConnOn = true, ProbeOn = true,
         ShapeOn = true, GridOn = false, DragInfo = false, NoData_Warning = true, BranchOutOn = true,
         CircuitLocked = false;
    int ZoomSize = 100, NodeSize = 100, WorldScale = 100;
    FontSetting CircuitFont;
    TPSColors PSColors;

    // [Zod Settings]
    TProjectHeader DefaultHeader;
    bool DelResExit = false;
    bool DelTempZod = false;
    QString LCCPrefix, USPPrefix;
    std::array<TBatchJob, kBatchJobSlots> BatchJobs;
    int BatchJobCount = 0;
    // The Variables every new circuit copies.
    TVariables Variables;
    // Value lists of the deck's parameter block in the engine's SELECT form;
    // set in the simulation settings, never stored.
    bool SelectAvail = false;

    // [Objects]: the bars shown at start, and (for the writer) the main
    // window's bars as they are now.
    bool ToolbarOn = true, SidebarOn = true, StatusBarOn = true;
    bool ToolbarVisible = true, SidebarVisible = true, StatusBarVisible = true;

    // [Reload]: at most five, newest first
    QStringList RecentFiles;

    // [EnvVar]: "name=value" per extra environment variable of engine runs
    QStringList EnvVarList;

    // [Solver]
    TSolverHeader SolverSettings;

    // The whole file in the sections' order; false (nothing changed) when
    // there is no settings file.
    bool LoadFrom(const TRorazodINI& ini);
    void SaveTo(TRorazodINI& ini);
};

// The folder the settings file lives in: $APPDATA/rorazod when APPDATA is
// set, else $XDG_CONFIG_HOME/rorazod (default ~/.config/rorazod).
QString SettingsFolder();
// The file to read: the one in the settings folder, else a read-only one
// beside the program (progDir, when not empty); empty when there is none.
QString SettingsFileForReading(const QString& progDir);
// The file to write, in the settings folder (which is created when missing).
QString SettingsFileForWriting();

// False when there is no settings file or it cannot be read; the program's
// defaults then stay. A file that is there but cannot be read (larger than
// a settings file can hold, unreadable) puts its reason, naming the file,
// into `problem` when given.
bool LoadAllSettings(TSettings& s, QString* problem = nullptr);
// Writes the whole file at once; on failure the old file stays and the user
// is told "Error while writing to <path>". False then.
bool SaveAllSettings(TSettings& s, UiServices& ui);
// StyleName before any window exists; empty when there is no settings file.
QString ReadStyleName();

// Where a support file not found under its own name is looked for: the
// program folder, then the folders of the user's own components and
// models (TComponentLibrary::SetSearchFolders).
void UseSupportFolders(const TSettings& s);

// The program's one settings object.
TSettings& ProgramSettings();

// Value forms of the file.
QString BoolToOnOff(bool b);
// True for ON/TRUE/YES/1, false for OFF/FALSE/NO/0 (any letter case); else `def`.
bool IniTextToBool(const QString& text, bool def);
// The shortest text of the file's real layout (blank or "-", a digit, ".",
// digits, "E", sign, four exponent digits) that reads back to the same
// value; `single` tests the read-back in single precision.
QString IniRealText(double v, bool single);
bool IniTextToReal(const QString& text, double& v);
QString IniColorText(uint32_t color);
bool IniTextToColor(const QString& text, uint32_t& color);
// The platform's integer reading: decimal, or hexadecimal after "$" or "0x".
bool IniTextToInt(const QString& text, int64_t& v);

} // namespace rz
