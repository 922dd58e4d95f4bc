#pragma once
// When the main window's actions are enabled: one pure function of what the
// open circuits look like at the moment, so that the rules can be checked as
// a table of states. The main window takes a snapshot and applies the result
// several times a second.
#include <QString>

#include <utility>
#include <vector>

namespace rz {

struct ActionState {
    int Circuits = 0;  // open circuit windows
    // Of the active circuit:
    bool ActiveModified = false;
    int Selected = 0;
    bool FirstSelectedIsComponent = false;
    bool FirstSelectedIsPictureOfKind = false;  // a picture whose kind byte is not 0
    bool CanCompress = false;
    bool CanEditGroup = false;
    bool InsideGroup = false;  // the active level is a group's member list
    int LevelObjects = 0;      // objects of the active level
    bool UndoEnabled = false;  // as the circuit's history set them
    bool RedoEnabled = false;
    bool PopupObjectHidden = false;
    bool Locked = false;  // the circuit is locked against every change
    // Of all circuits and the program:
    bool AnyModified = false;
    bool ClipboardHasCircuit = false;
};

// Every action that has a rule, with whether it is enabled now. The zoom
// and node-size boxes appear as "sbComboBoxZoom" and "sbComboBoxNode".
// Actions not in the result are always enabled.
std::vector<std::pair<QString, bool>> EvaluateActionRules(const ActionState& s);

// The caption of the hide action: "Unhide" over a hidden object.
QString HideActionCaption(const ActionState& s);

} // namespace rz
