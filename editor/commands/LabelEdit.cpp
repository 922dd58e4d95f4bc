#include "editor/commands/LabelEdit.h"

#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/decorations/Text.h"

namespace rz {

namespace {

TNode* nodeOf(const TRorazodObject& obj, int index)
{
    if (index <= 0 || !IsComponentClass(obj.Class()))
        return nullptr;
    return static_cast<const TRorazodComp&>(obj).GetNode(index);
}

// The deck adds the phase letter to the name of a node of several phases:
// a sixth character would leave no room for it and join the phases.
int nodeNameLimit(const TRorazodObject& obj, int index)
{
    const bool lettered = nodeOf(obj, index) && static_cast<const TRorazodComp&>(obj).GetNodeNumPhases(index) >= 2;
    return lettered ? kNodeNameLength - 1 : kNodeNameLength;
}

} // namespace

QString LabelEditText(const TRorazodObject& obj, int index, int& maxLength)
{
    maxLength = 0;
    if (auto* text = dynamic_cast<const TRorazodText*>(&obj))
        return text->Text;
    if (IsComponentClass(obj.Class()) && index > 0) {
        const TNode* node = nodeOf(obj, index);
        maxLength = nodeNameLimit(obj, index);
        return node ? node->DeckName : QString();
    }
    return obj.Caption;
}

bool StoreLabelEdit(CircuitDocument& doc, TRorazodObject& obj, int index, const QString& edited, bool changed,
                    bool newText)
{
    const QString t = edited.trimmed();
    auto* text = dynamic_cast<TRorazodText*>(&obj);
    if (text && t.isEmpty()) {
        if (changed)
            doc.SetModified(true);
        doc.SelectList.ExtractObject(text);
        if (newText) {
            // Nothing names a text the click has just made.
            doc.ActiveList->RemoveObject(text);
        } else {
            // Entries of earlier edits may name the text: it goes the way a
            // deletion goes, so Undo brings it back.
            doc.UndoRedo->RecordAndCommit(ukDelete, nullptr, text);
        }
        return true;
    }
    if (changed && !t.isEmpty() && !newText)
        doc.UndoRedo->RecordAndCommit(ukEditLabel, nullptr, &obj, index);
    if (changed)
        doc.SetModified(true);
    if (text) {
        text->Text = t;
        // A text typed in place is an edit the user can take back.
        if (newText)
            doc.UndoRedo->RecordAndCommit(ukInsert, nullptr, text);
    } else if (IsComponentClass(obj.Class()) && index > 0) {
        if (TNode* node = nodeOf(obj, index)) {
            if (node->DeckName.toUpper() != t.toUpper())
                node->UserNamed = true;
            node->DeckName = t.left(nodeNameLimit(obj, index));
            if (node->DeckName.isEmpty())
                node->UserNamed = false;
        }
    } else {
        obj.Caption = t;
    }
    return false;
}

} // namespace rz
