#pragma once
// What the Variables editor does besides plain editing, without its
// widgets: evaluating the script for a chosen KNT, running it to a
// breakpoint, stepping line by line, the workspace of values evaluated so
// far, block comments, the insert menus, the enabling of the actions, and
// the opening and closing of one edit with its "changed" answer.
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace rz {

class TVariables;

class TScriptRunner {
public:
    // Starts an edit of vars; the memo shows Text().
    explicit TScriptRunner(TVariables& vars);

    const QString& OpeningText() const { return opening_; }
    QString Text() const;

    // The active line (0-based) of a run in progress, -1 for none.
    int RunLine = -1;
    std::set<int> Breakpoints;
    void ToggleBreakpoint(int line);
    void ClearBreakpoints() { Breakpoints.clear(); }

    // "Parse @KNT": the memo's text evaluated for knt without messages; the
    // workspace refreshed without limit.
    void ParseAtKnt(const QString& memo, int knt);
    // "Run": to the next breakpoint after the active line, or to the end.
    void Run(const QString& memo, int knt);
    // "Step Over": the active line alone; the next line becomes active, or
    // the run ends after the last one.
    void StepOver(const QString& memo, int knt);
    bool StepOverEnabled(const QString& memo) const { return !memo.trimmed().isEmpty() && RunLine >= 0; }

    // The workspace: (name, "=" + value) in name order, of the variables
    // defined before line limit (all for -1); each name shows the value of
    // its last definition there.
    std::vector<std::pair<QString, QString>> Workspace(int limit) const;
    // The limit the last action refreshed the workspace with.
    int WorkspaceLimit() const { return RunLine; }

    // "Done": the memo's text becomes the Variables', evaluated for KNT 1
    // with messages; changed tells whether the trimmed text differs from the
    // opening's.
    bool Done(const QString& memo);
    // "Cancel": the Variables get back the text they had at the opening.
    void Cancel();

private:
    TVariables& vars_;
    QString opening_;      // trimmed
    QString openingFull_;  // as it was
    int numSim_ = 1;
};

// "%" put before every line from first to last (either order).
QStringList BlockComment(QStringList lines, int first, int last);
// The first "%" of every line from first to last removed.
QStringList BlockUncomment(QStringList lines, int first, int last);

// The insert menus' items.
enum class TInsertKind { Caption, OneArgument, TwoArguments };
struct TInsertItem {
    const char* Menu;     // "Insert math functions/common" ...
    const char* Caption;
    TInsertKind Kind;
};
const std::vector<TInsertItem>& InsertItems();
// The text that replaces the selection (selected) for an item.
QString InsertText(const TInsertItem& item, const QString& selected);

// The enabling of the editor's actions.
struct TScriptEditorState {
    bool MemoBlank = true;
    bool HasSelection = false;
    bool ClipboardHasText = false;
    bool CanUndo = false, CanRedo = false;
    int RunLine = -1;
};
std::map<QString, bool> ScriptEditorEnabling(const TScriptEditorState& s);

} // namespace rz
