#pragma once
// The settings the options dialog can take back: a copy taken when the
// dialog shows and after every Apply, put back when it closes other than by
// OK. Settings outside this list (the plot program, four of the folders,
// the grid, the lock, zoom and node size, the bars and the circuit font)
// keep what the dialog last set.
#include "model/ProjectHeader.h"
#include "model/Variables.h"

#include <QString>

namespace rz {

class TSettings;
class UiServices;

class TOptionsSnapshot {
public:
    explicit TOptionsSnapshot(UiServices& ui) : hVariables(ui, nullptr, 100) {}
    void Take(const TSettings& s);
    void Restore(TSettings& s) const;

    bool AutoSave = false;
    int AutoSaveTime = 5;
    bool BackupFile = false, SaveToolbar = false, SaveSidebar = false, SaveStatusBar = false, SaveOnExit = false;
    QString StyleName;
    int UndoRedoSize = 100;
    uint32_t Back = 0;
    QString EditorProg, Zod_Cmd, Kelsmor_Cmd;
    bool ULMFMAvail = false, Zebhidden = false;
    bool NameOn = false, LabelOn = false, CompOn = false, TextOn = false, PictOn = false, ConnOn = false,
         ProbeOn = false, ShapeOn = false, DragInfo = false, NoData_Warning = false, BranchOutOn = false;
    int WorldScale = 100;
    QString ProFileDir, ZodFileDir, WebFileDir, UspFileDir, HlpFileDir, ModFileDir;
    bool ResInPrj = false;
    TProjectHeader DefaultHeader;
    bool DelResExit = false, DelTempZod = false;
    QString LCCPrefix, USPPrefix;
    TVariables hVariables;
    TPSColors PSColors{};
};

// A number box's text as an integer within [lo, hi]; a text that is not an
// integer gives `position` (the up-down's place).
int ClampedBoxValue(const QString& text, int position, int lo, int hi);

} // namespace rz
