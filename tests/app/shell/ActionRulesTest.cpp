// The enabling rules as a table of circuit states.
#include "app/shell/ActionRules.h"

#include <gtest/gtest.h>

#include <map>

namespace action_rules_test {

using namespace rz;

namespace {

// Collects the name and flag pairs into a map so that a test can look an action up by name. An
// action without a rule stays absent from the map, which is why the tests use count() to tell "no
// rule" from "off".
std::map<QString, bool> rules(const ActionState& s)
{
    std::map<QString, bool> out;
    for (const auto& [name, on] : EvaluateActionRules(s))
        out[name] = on;
    return out;
}

// A state with one open circuit; every field not set here keeps the default of ActionState. Each
// test then sets just the fields its case is about, so a changed default in ActionState can shift
// many rows at once.
ActionState circuit(int levelObjects = 0)
{
    ActionState s;
    s.Circuits = 1;
    s.LevelObjects = levelObjects;
    return s;
}

} // namespace

TEST(ActionRules, TableOfStates)
{
    ActionState none;
    none.AnyModified = none.ActiveModified = none.ClipboardHasCircuit = true;  // no circuit outweighs them
    none.Selected = 2;
    none.UndoEnabled = true;

    ActionState open = circuit(1);

    ActionState oneComponent = circuit(3);
    oneComponent.Selected = 1;
    oneComponent.FirstSelectedIsComponent = true;

    // Differs from oneComponent only in FirstSelectedIsComponent, so the two rows together show
    // that a single object needs that flag before rotate and flip are on.
    ActionState oneText = circuit(3);
    oneText.Selected = 1;

    // Same as oneText but with two objects selected: the count alone turns rotate on, while flip
    // stays off.
    ActionState twoTexts = circuit(3);
    twoTexts.Selected = 2;

    // The second way for a single object to be rotated without being a component. Flip must stay
    // off, so the two actions cannot share one rule.
    ActionState picture = circuit(2);
    picture.Selected = 1;
    picture.FirstSelectedIsPictureOfKind = true;

    ActionState inGroup = circuit(2);
    inGroup.InsideGroup = true;
    inGroup.CanEditGroup = true;
    inGroup.CanCompress = true;

    ActionState modified = circuit(1);
    modified.ActiveModified = true;
    modified.AnyModified = true;

    // AnyModified without ActiveModified stands for a change in a circuit other than the active
    // one: aSaveAll is on and aSave is off.
    ActionState otherModified = circuit(1);
    otherModified.AnyModified = true;

    // RedoEnabled is left untouched, so the row also shows that undo being on does not bring redo
    // with it.
    ActionState clipboard = circuit(1);
    clipboard.ClipboardHasCircuit = true;
    clipboard.UndoEnabled = true;

    struct Row {
        const char* state;
        // A reference, so the states above must be named locals that outlive the table.
        const ActionState& s;
        // Only the actions listed are compared. A row is a sample of the result, and a new rule
        // does not break it.
        std::map<QString, bool> expected;
    } rows[] = {
        {"no circuit", none,
         {{"aSaveAs", false}, {"aResultDir", false}, {"sbComboBoxZoom", false}, {"aClose", false},
          {"aCut", false}, {"aSave", false}, {"aSaveAll", false}, {"aPaste", false}, {"aUndo", false},
          {"aRotateR", false}, {"aFlip", false}, {"aBringForward", false}, {"aEditCircuit", false}}},
        {"open, nothing selected", open,
         {{"aSaveAs", true}, {"aResultDir", true}, {"sbComboBoxNode", true}, {"aCloseAll", true},
          {"aCut", false}, {"aExport", false}, {"aSave", false}, {"aPaste", false}, {"aUndo", false},
          {"aRotateL", false}, {"aSendToBack", false}, {"aCompress", false}, {"aExtract", false}}},
        {"one component", oneComponent,
         {{"aCut", true}, {"aSaveMetafile", true}, {"aRotateR", true}, {"aFlip", true}, {"aSortModels", true}}},
        {"one text", oneText, {{"aCopy", true}, {"aRotateR", false}, {"aRotateL", false}, {"aFlip", false}}},
        {"two texts", twoTexts, {{"aRotateR", true}, {"aFlip", false}}},
        {"picture of a kind", picture, {{"aRotateL", true}, {"aFlip", false}, {"aBringToFront", true}}},
        {"group level", inGroup,
         {{"aEditCircuit", true}, {"aExtract", true}, {"aEditGroup", true}, {"aCompress", true}}},
        {"modified", modified, {{"aSave", true}, {"aSaveAll", true}}},
        {"another modified", otherModified, {{"aSave", false}, {"aSaveAll", true}}},
        {"clipboard", clipboard, {{"aPaste", true}, {"aPasteKeepNames", true}, {"aUndo", true}, {"aRedo", false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        const auto got = rules(row.s);
        for (const auto& [name, on] : row.expected) {
            // The presence check comes first because at() throws on a missing key. ASSERT also
            // ends the whole test here, so the rows after a missing name are not run.
            ASSERT_TRUE(got.count(name)) << name.toStdString();
            EXPECT_EQ(got.at(name), on) << name.toStdString();
        }
    }
    // Actions without a rule are not in the result: always enabled.
    EXPECT_FALSE(rules(none).count(QStringLiteral("aNew")));
    // The lock test below finds aHide in the result with the value false, so this action gets an
    // entry in some states and none in others.
    EXPECT_FALSE(rules(none).count(QStringLiteral("aHide")));
}

TEST(ActionRules, ALockedCircuitOffersNothingThatChangesItsDrawing)
{
    // Everything selected, a clipboard, a history and a group: each action
    // that would change the drawing is on before the lock and off with it.
    ActionState s = circuit(5);
    // Two selected objects with a component first satisfy the rotate and the order actions
    // together. InsideGroup is not set, yet aExtract is still expected on.
    s.Selected = 2;
    s.FirstSelectedIsComponent = true;
    s.CanCompress = s.CanEditGroup = true;
    s.ClipboardHasCircuit = s.UndoEnabled = s.RedoEnabled = true;
    // Each name here must be on for the state above, or the check before the lock fails. An action
    // added to the list may therefore need another field set in s.
    const char* const changing[] = {
        "aCut", "aPaste", "aPasteKeepNames", "aDuplicate", "aDelete", "aUndo", "aRedo", "aRotateR", "aRotateL",
        "aCompress", "aExtract", "aBringForward", "aSendBackward", "aBringToFront", "aSendToBack", "aSortModels",
        "aSendConnBack", "aEditText", "aDrawLine", "aDrawRectangle", "aDrawEllipse", "aDrawArrow", "aDrawPicture",
        "aDrawFile", "aImport", "aImportPowerSystem", "aReloadIcons", "aReloadDataProperties"};
    // Taken by value before Locked is set, so the two maps come from states that differ in that
    // one field and a changed flag can only be due to the lock.
    const auto open = rules(s);
    s.Locked = true;
    const auto locked = rules(s);
    for (const char* name : changing) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open.count(QLatin1String(name)));
        EXPECT_TRUE(open.at(QLatin1String(name)));
        EXPECT_FALSE(locked.at(QLatin1String(name)));
    }
    // These two are kept out of the list above because only their locked value is checked, not
    // that they were on before.
    EXPECT_FALSE(locked.at(QStringLiteral("aHide")));
    EXPECT_FALSE(locked.at(QStringLiteral("aDrawPlot")));
    // Looking, selecting, copying, saving, running and the lock itself stay.
    for (const char* name : {"aCopy", "aSelectAll", "aSelectNone", "aSaveAs", "aRunZod", "aSolver", "aFindNode",
                             "aLockCircuit", "aZoomIn", "aCopyGraphics", "aExport", "aEditGroup", "aRubberBands"})
        EXPECT_TRUE(locked.at(QLatin1String(name))) << name;
}

TEST(ActionRules, HideCaptionFollowsTheObjectUnderThePopup)
{
    // The caption names what a click would do, not how the object is now: an object already hidden
    // gives "Unhide".
    ActionState s = circuit(1);
    EXPECT_EQ(HideActionCaption(s), QStringLiteral("Hide"));
    s.PopupObjectHidden = true;
    EXPECT_EQ(HideActionCaption(s), QStringLiteral("Unhide"));
}

}  // namespace action_rules_test
