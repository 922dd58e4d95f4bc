#pragma once
// The Variables editor window: the script of a project's Variables in a
// syntax-coloured editor with breakpoints in the gutter, the active line of a
// run, folding, the insert menus, and the workspace tree of the values
// evaluated so far. It works through TScriptRunner; one instance serves the
// whole program.
#include "runs/casetools/ScriptRunner.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QsciLexer;
class QsciPrinter;
class QsciScintilla;

namespace rz {

class TVariables;
class UiServices;

class TScriptEditorForm : public QDialog {
public:
    // lexer: the colouring of the script (owned by the window), or null.
    TScriptEditorForm(UiServices& ui, QsciLexer* lexer, QWidget* parent = nullptr);
    ~TScriptEditorForm() override;

    // Edits vars modally. On Done: true, changed tells whether the trimmed
    // text changed and topLine is the editor's first visible line. On Cancel:
    // false, and the Variables keep the text they had at the opening.
    bool EditVariables(TVariables& vars, const QStringList& keyWords, int& topLine, bool& changed);
    // Gives the key words (the names the circuit's components use) to the
    // colouring.
    std::function<void(QsciLexer*, const QStringList&)> SetKeyWords;
    // The folders of the import and export dialogs.
    QString ModFileDir;

    QsciScintilla* ScriptMemo = nullptr;
    QLineEdit* leParseKNT = nullptr;
    QSpinBox* udParseKNT = nullptr;
    QPushButton* btnParseKNT = nullptr;
    QTreeWidget* tvWorkSpace = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QAction* action(const QString& caption) const { return actions_.value(caption); }
    TScriptRunner* Runner() const { return runner_.get(); }

    // The actions' work, reachable for tests.
    void Run();
    void StepOver();
    void ParseKNT();
    void RefreshWorkspace(int limit);
    void UpdateEnabling();

private:
    QAction* addAction(const QString& caption, const QKeySequence& key, std::function<void()> fn);
    void buildMenus();
    void showActiveLine();
    void marginClicked(int margin, int line);
    void insertItem(const TInsertItem& item);
    void blockComment(bool comment);
    void importFile();
    void exportFile();
    // Prints the memo on the printer the user picks; the last settings stay.
    void printMemo();
    QString memo() const;

    UiServices& ui_;
    QsciLexer* lexer_;
    TVariables* vars_ = nullptr;
    std::unique_ptr<TScriptRunner> runner_;
    std::unique_ptr<QsciPrinter> printer_;
    QMap<QString, QAction*> actions_;
    int activeHandle_ = -1;
};

} // namespace rz
