/*
 * Turns one snapshot of the program's state into a list of action names, each with its on or off
 * value. EvaluateActionRules starts from whether a circuit is open, narrows that by selection,
 * history, clipboard and group state, and then switches off what changes the drawing if the
 * circuit is locked. The lock pass must come last because it overrides entries already in the
 * list. Nothing is kept between calls.
 */
#include "app/shell/ActionRules.h"

namespace rz {

namespace {

const char* const kAnyCircuit[] = {
    "aSaveAs", "aImport", "aImportPowerSystem", "aDrawFile", "aPrint", "aSelectAll", "aSelectProperties",
    "aSelectOverlapped", "aEditText", "aDrawLine", "aDrawRectangle", "aDrawEllipse", "aDrawArrow", "aDrawPicture",
    "aRubberBands", "aDrawLine3", "aZoomIn", "aZoomOut", "aCentreCircuit", "aLockCircuit", "aRefresh",
    "aSetCircuitFont", "aViewOptions", "aZodSettings", "aRunZod", "aRunPlot", "aMakeZodFile", "aMakeNodeNames",
    "aOutput", "aEditZodFile", "aViewLISFile", "aFindNode", "aFindNextNode", "aFindVar", "aFindNextVar",
    "aOptimize", "aMapWindow", "aReloadIcons", "aReloadDataProperties", "aSolver", "aSolverSettings",
    "sbComboBoxZoom", "sbComboBoxNode", "aResultDir", "aClose", "aCloseAll", "aEditCommands"};

// Copying and exporting are absent from kChangesDrawing, so they stay enabled for a selection in a
// locked circuit.
const char* const kSelection[] = {"aExport", "aCut", "aDelete", "aCopy", "aDuplicate", "aCopyGraphics",
                                  "aSelectNone", "aLineCheck", "aLinePhasors", "aSaveMetafile"};

const char* const kOrder[] = {"aBringForward", "aSendBackward", "aBringToFront", "aSendToBack", "aSortModels",
                              "aSendConnBack"};

// What changes the drawing: off while the active circuit is locked. (The
// drawing toggles, Rubber Bands and Draw Line3, only choose how the next
// drawing is made.)
const char* const kChangesDrawing[] = {
    "aCut", "aPaste", "aPasteKeepNames", "aDuplicate", "aDelete", "aUndo", "aRedo", "aRotateR", "aRotateL", "aFlip",
    "aCompress", "aExtract", "aBringForward", "aSendBackward", "aBringToFront", "aSendToBack", "aSortModels",
    "aSendConnBack", "aHide", "aEditText", "aDrawLine", "aDrawRectangle", "aDrawEllipse", "aDrawArrow",
    "aDrawPicture", "aDrawFile", "aDrawPlot", "aImport", "aImportPowerSystem", "aReloadIcons",
    "aReloadDataProperties"};

} // namespace

std::vector<std::pair<QString, bool>> EvaluateActionRules(const ActionState& s)
{
    std::vector<std::pair<QString, bool>> out;
    // Appends without looking for an earlier entry, so a name must stand in just one of the lists
    // or calls that reach it.
    auto put = [&out](const char* name, bool on) { out.emplace_back(QString::fromLatin1(name), on); };
    // Every rule below includes this, so flags left set in a snapshot with no open circuit enable
    // nothing.
    const bool any = s.Circuits > 0;
    for (const char* a : kAnyCircuit)
        put(a, any);
    const bool selection = any && s.Selected > 0;
    for (const char* a : kSelection)
        put(a, selection);
    put("aSave", any && s.ActiveModified);
    put("aSaveAll", any && s.AnyModified);
    put("aPaste", any && s.ClipboardHasCircuit);
    put("aPasteKeepNames", any && s.ClipboardHasCircuit);
    put("aUndo", any && s.UndoEnabled);
    put("aRedo", any && s.RedoEnabled);
    put("aCompress", any && s.CanCompress);
    put("aExtract", any && s.CanEditGroup);
    put("aEditGroup", any && s.CanEditGroup);
    put("aEditCircuit", any && s.InsideGroup);
    // A single object must be a component or a picture of a kind, while two or more may be
    // anything: one plain text gives false, two texts give true.
    const bool rotate =
        selection && (s.FirstSelectedIsComponent || s.FirstSelectedIsPictureOfKind || s.Selected > 1);
    put("aRotateR", rotate);
    put("aRotateL", rotate);
    put("aFlip", any && s.Selected == 1 && s.FirstSelectedIsComponent);
    // The order actions depend on the level and not on the selection; with a single object there
    // is no order to change.
    for (const char* a : kOrder)
        put(a, any && s.LevelObjects > 1);
    if (s.Locked) {
        for (auto& [name, on] : out)
            for (const char* a : kChangesDrawing)
                if (name == QLatin1String(a))
                    on = false;
        // Always enabled but while locked.
        put("aHide", false);
        // Added after the loop, which can only change entries already present. While unlocked,
        // neither name is in the result.
        put("aDrawPlot", false);
    }
    return out;
}

QString HideActionCaption(const ActionState& s)
{
    return s.PopupObjectHidden ? QStringLiteral("Unhide") : QStringLiteral("Hide");
}

} // namespace rz
