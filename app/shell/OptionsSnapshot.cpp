/*
 * Copies the options between the program's settings and a snapshot, using a single field list for
 * both directions so that Take and Restore cannot drift apart. The variables travel separately
 * through Assign. ClampedBoxValue stands alone and turns a number box's text into a value within
 * its limits.
 */
#include "app/shell/OptionsSnapshot.h"

#include "services/TextFileHelpers.h"
#include "settings/Settings.h"

#include <algorithm>

namespace rz {

namespace optionsnapshot {

// One list of the fields both ways: from settings into the snapshot, or back.
template<class From, class To>
void copyFields(const From& f, To& t)
{
    // A field must have the same name in both types to be listed here. One left out is neither
    // saved nor put back.
    t.AutoSave = f.AutoSave;
    // The cast goes to the target's own type, so the same line serves both directions even where
    // the two integer types differ.
    t.AutoSaveTime = decltype(t.AutoSaveTime)(f.AutoSaveTime);
    t.BackupFile = f.BackupFile;
    t.SaveToolbar = f.SaveToolbar;
    t.SaveSidebar = f.SaveSidebar;
    t.SaveStatusBar = f.SaveStatusBar;
    t.SaveOnExit = f.SaveOnExit;
    t.StyleName = f.StyleName;
    t.UndoRedoSize = f.UndoRedoSize;
    t.Back = f.Back;
    t.EditorProg = f.EditorProg;
    t.Zod_Cmd = f.Zod_Cmd;
    t.ULMFMAvail = f.ULMFMAvail;
    t.Kelsmor_Cmd = f.Kelsmor_Cmd;
    t.Zebhidden = f.Zebhidden;
    t.NameOn = f.NameOn;
    t.LabelOn = f.LabelOn;
    t.CompOn = f.CompOn;
    t.TextOn = f.TextOn;
    t.PictOn = f.PictOn;
    t.ConnOn = f.ConnOn;
    t.ProbeOn = f.ProbeOn;
    t.ShapeOn = f.ShapeOn;
    t.DragInfo = f.DragInfo;
    t.NoData_Warning = f.NoData_Warning;
    t.BranchOutOn = f.BranchOutOn;
    t.WorldScale = f.WorldScale;
    t.ProFileDir = f.ProFileDir;
    t.ZodFileDir = f.ZodFileDir;
    t.WebFileDir = f.WebFileDir;
    t.UspFileDir = f.UspFileDir;
    t.HlpFileDir = f.HlpFileDir;
    t.ModFileDir = f.ModFileDir;
    t.ResInPrj = f.ResInPrj;
    t.DefaultHeader = f.DefaultHeader;
    t.DelResExit = f.DelResExit;
    t.DelTempZod = f.DelTempZod;
    t.LCCPrefix = f.LCCPrefix;
    t.USPPrefix = f.USPPrefix;
    t.PSColors = f.PSColors;
}

} // namespace optionsnapshot

void TOptionsSnapshot::Take(const TSettings& s)
{
    optionsnapshot::copyFields(s, *this);
    hVariables.Assign(s.Variables);
}

void TOptionsSnapshot::Restore(TSettings& s) const
{
    optionsnapshot::copyFields(*this, s);
    s.Variables.Assign(hVariables);
}

// The fallback is clamped too: with limits 1 to 10, "50" gives 10, and a non-number with position
// 12 also gives 10. `lo` must not exceed `hi`, as std::clamp requires.
int ClampedBoxValue(const QString& text, int position, int lo, int hi)
{
    const int v = StrToIntDefault(QStringView(text), position);
    return std::clamp(v, lo, hi);
}

} // namespace rz
