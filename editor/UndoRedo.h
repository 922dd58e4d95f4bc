#pragma once
// The undo history of one circuit level. Every editing command files one
// entry; Undo and Redo carry out the head of one list and file the entry
// that reverses it at the head of the other, so one procedure serves both.
//
// Ownership: every object belongs to exactly one list, a circuit level or an
// entry's Clones. Objects lists only point. Whenever the history frees an
// object, every entry that points to it leaves both lists, so no entry can
// outlive what it refers to.
#include "model/Objects.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rz {

class TRorazodComp;

// What the history reads and changes of the circuit window it serves.
class UndoCircuit {
public:
    virtual ~UndoCircuit() = default;
    virtual TRorazodObjectList& UndoActiveList() = 0;
    virtual TRorazodCustomList& UndoSelectList() = 0;
    virtual double UndoZoom() const = 0;
    virtual bool UndoModified() const = 0;
    virtual void SetUndoModified(bool value) = 0;
    // Turns the current selection by quarter turns about `centre`, the
    // centre its frame had when the rotation was recorded.
    virtual void UndoRotateSelection(int quarterTurns, QPoint centre) = 0;
    // The window's Flip command on one component: flag toggled, icon turned
    // over, left edge of the bounds kept.
    virtual void UndoFlipComponent(TRorazodComp& comp) = 0;
    // Around a selection rebuilt object by object: its frame is measured
    // once, at the end, not once an object.
    virtual void UndoSelectionBatch(bool /*begin*/) {}
};

enum UndoKind : uint8_t {
    ukNewComponent = 0, ukNewConnection, ukNewShape, ukNewPicture, ukNewFile, ukNewPlot,
    ukRotate, ukOverlap, ukUnselect, ukMove, ukMoveLabel, ukResizeComponent, ukResizeObject,
    ukOpenComponent, ukOpenGroup, ukHide, ukInsert, ukDelete, ukCompress, ukExtract,
    ukOpenConnection, ukOpenShape, ukOpenText, ukOpenPicture, ukOpenFile, ukOpenPlot,
    ukEditLabel, ukFlip, ukRecompress
};
constexpr int kUndoKindCount = 29;

class TUndoRedoBuffer {
public:
    TUndoRedoBuffer();
    TUndoRedoBuffer(const TUndoRedoBuffer&) = delete;
    TUndoRedoBuffer& operator=(const TUndoRedoBuffer&) = delete;

    TRorazodObjectList Clones;    // owning
    TRorazodCustomList Objects;   // not owning
    QPoint Offset;
    QString Text;
    double Zoom = 1;
    bool Modified = false;
    int32_t Value1 = 0, Value2 = 0, Value3 = 0;
    uint8_t Kind = 0;
    uint8_t InverseKind = 0;
    // Of an entry that took objects out of the level: the index each object
    // of Clones had in the level when it was taken out, one after another.
    std::vector<int> Places;

    bool RefersTo(const std::vector<const TRorazodObject*>& objs) const;
};

// The state the main window's Undo or Redo action shows.
struct UndoActionState {
    bool Enabled = false;
    QString Caption;
};

class TUndoRedo {
public:
    using BeforePerform = std::function<void(TUndoRedo& sender, int kind, bool& proceed)>;
    using AfterPerform = std::function<void(TUndoRedo& sender, int kind, const TRorazodCustomList& objects,
                                            double zoom, int mode, bool modified)>;
    using ActionsChanged = std::function<void(const UndoActionState& undo, const UndoActionState& redo)>;

    TUndoRedo(UndoCircuit& circuit, BeforePerform before, AfterPerform after, int depth = 100);
    ~TUndoRedo();
    TUndoRedo(const TUndoRedo&) = delete;
    TUndoRedo& operator=(const TUndoRedo&) = delete;

    // "UndoBuffers", 1..100: the number of edits kept; selection steps
    // between them do not count.
    void SetDepth(int depth);
    int Depth() const { return depth_; }
    // Where the main window's actions learn their state.
    ActionsChanged OnActionsChanged;

    void Record(int kind, TRorazodCustomList* list, TRorazodObject* obj, int32_t value1 = 0, int32_t value2 = 0,
                int32_t value3 = 0);
    void AddObject(TRorazodObject* obj, bool withClone);
    bool FirstCloneDiffers(const TRorazodObject& obj) const;
    void Commit();
    void RecordAndCommit(int kind, TRorazodCustomList* list, TRorazodObject* obj, int32_t value1 = 0,
                         int32_t value2 = 0, int32_t value3 = 0);
    void Cancel();
    // Cancels an Open entry after putting its objects back as its clones
    // hold them: what a dialog changed is undone without a trace.
    void Revert();
    void Clear();
    // The circuit was saved: every step undone or redone from here leads
    // away from what the file holds, so each marks the circuit modified.
    void MarkSaved();
    bool IsBusy() const { return busy_; }
    void Undo();
    void Redo();
    void DropLastUndo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    static void ActionCaption(int kind, QString& s);
    QString UndoCaption() const;
    QString RedoCaption() const;
    UndoActionState UndoState() const { return {CanUndo(), UndoCaption()}; }
    UndoActionState RedoState() const { return {CanRedo(), RedoCaption()}; }
    void UpdateActions();

    // Read access for the window and for tests; newest first.
    const TUndoRedoBuffer* Current() const { return current_.get(); }
    int UndoCount() const { return int(undo_.size()); }
    int RedoCount() const { return int(redo_.size()); }
    const TUndoRedoBuffer* UndoHead() const { return undo_.empty() ? nullptr : undo_.front().get(); }
    const TUndoRedoBuffer* RedoHead() const { return redo_.empty() ? nullptr : redo_.front().get(); }

    // The inverse kind Record gives an entry of `kind`.
    static uint8_t InverseKindOf(int kind);

private:
    using Entry = std::unique_ptr<TUndoRedoBuffer>;
    void perform(std::vector<Entry>& from, std::vector<Entry>& to);
    void carryOut(TUndoRedoBuffer& h, TUndoRedoBuffer& n);
    // Frees an entry and, with it, every entry that pointed to what it owned.
    void release(Entry entry);
    // Moves obj from the level into the entry's Clones, noting its place.
    void takeOut(TRorazodObject* obj, TUndoRedoBuffer& into);
    // Every entry that names from[i] names to[i] instead.
    void retarget(const std::vector<TRorazodObject*>& from, const std::vector<TRorazodObject*>& to);

    UndoCircuit& circuit_;
    BeforePerform before_;
    AfterPerform after_;
    int depth_;
    Entry current_;
    std::vector<Entry> undo_, redo_;
    bool busy_ = false;
};

// The histories of the levels around the group level being edited.
class TUndoRedoStack {
public:
    void Push(std::unique_ptr<TUndoRedo> history) { items_.push_back(std::move(history)); }
    std::unique_ptr<TUndoRedo> Pop();
    int Count() const { return int(items_.size()); }
    // The enclosing levels' histories, outermost first.
    const std::vector<std::unique_ptr<TUndoRedo>>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

private:
    std::vector<std::unique_ptr<TUndoRedo>> items_;
};

// The circuit window's after-perform handling: modified flag, reselection
// for moves and compress, zoom and edit mode.
struct UndoWindowState {
    double* Zoom = nullptr;
    int* EditMode = nullptr;
    std::function<void()> ZoomChanged;
    std::function<void()> Repaint;
};
void UndoAfterPerform(UndoCircuit& circuit, UndoWindowState& window, int kind, const TRorazodCustomList& objects,
                      double zoom, int mode, bool modified);

} // namespace rz
