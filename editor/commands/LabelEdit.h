#pragma once
// Captions, node names and texts edited in place: what an edit starts with
// and how its result goes back into the object.
#include <QString>

namespace rz {

class CircuitDocument;
class TRorazodObject;

// Node names are stored with at most this many characters.
inline constexpr int kNodeNameLength = 6;

// The text an edit of label `index` of obj starts with: a text object's
// text, node `index`'s deck name, or the caption. maxLength: what the editor
// accepts, 0 for no limit (a node of several phases takes 5, leaving the
// sixth column of its deck names to the phase letter; any other node 6).
QString LabelEditText(const TRorazodObject& obj, int index, int& maxLength);

// Stores the edited text (trimmed) into label `index` of obj, with the undo
// entry of a changed label. A text object ended empty leaves the circuit:
// through a Delete entry that Undo reverses, or, when it was made by the
// click that opened the edit, without any. True when obj left the circuit.
bool StoreLabelEdit(CircuitDocument& doc, TRorazodObject& obj, int index, const QString& edited, bool changed,
                    bool newText);

} // namespace rz
