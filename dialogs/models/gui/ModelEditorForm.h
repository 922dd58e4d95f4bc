#pragma once
// The MODELS editor "Model Editor": a model text held by a caller or a model
// file in a coloured, folding editor with the insert menus, find and replace,
// import and export of ".mod" files, printing, and the checks "Syntax" (F2)
// and "Test" (F3) through the model tester, which mark the line of a syntax
// error. One instance serves the whole program.
#include "dialogs/models/gui/ModelDebugForm.h"

#include <QByteArray>
#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QsciPrinter;
class QsciScintilla;

namespace rz {

class ModelsLexer;
class UiServices;

class TModelEditorForm : public QDialog {
public:
    explicit TModelEditorForm(UiServices& ui, QWidget* parent = nullptr);
    ~TModelEditorForm() override;

    // Edits an 8-bit (Windows-1252) model text from line topLine. Done: the
    // edited text and the first visible line, true. Cancel: false, nothing
    // changed.
    bool EditModelStr(QByteArray& text, int& topLine);
    // Edits a model file and saves it on Done; a new one starts from the
    // library's model template and is saved where the user says.
    void EditModelFile(const QString& fileName, bool isNew);

    // The checks: "Syntax" (show false) and "Test" (show true).
    void aDebugExecute(bool show);
    void Import();
    void Export();
    // The first line that opens the model becomes "MODEL " + name.
    bool RenameModel(const QString& name);

    // The insert menu's work at the caret or selection.
    void InsertCall(const QString& name, const QString& args);
    void InsertName(const QString& name);
    void InsertCalculus(const QString& caption);
    void InsertStatement(int which);  // ModelEditorText::Statement
    void UpdateEnabling();

    // Reads and writes model files as 8-bit text; an error box names the
    // file when that fails.
    bool LoadFile(const QString& fileName);
    bool SaveFile(const QString& fileName);

    QString ModFileDir;           // the folder of the import and export dialogs (ends with a delimiter)
    ModelTesterHost TesterHost;   // the engine and plot program the checks use
    // Where the program shows the outcome of a check beside the engine's
    // own "Zod finished": the check's finding, not the engine's end.
    std::function<void(const QString& outcome)> ShowOutcome;
    // The model template's help text for a new file: the library's
    // "ModelDef.sup"; false when it cannot be had.
    std::function<bool(QByteArray& help)> LoadModelTemplate;

    QsciScintilla* ModelsMemo = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QAction* action(const QString& caption) const { return actions_.value(caption); }
    ModelsLexer* Lexer() const { return lexer_; }
    // The line marked as the error line, or -1.
    int ErrorMarkLine() const;
    // The memo's text as 8-bit bytes.
    QByteArray MemoBytes() const;
    void SetMemoBytes(const QByteArray& bytes);

private:
    QAction* addAction(const QString& caption, const QKeySequence& key, std::function<void()> fn);
    void buildMenus();
    void showContextMenu(const QPoint& at);
    void clearErrorMarks();
    void markErrorLine(int line);
    // "Syntax" without an engine: the program's own MODELS compiler.
    void builtInSyntaxCheck();
    void find();
    void replace();
    void printMemo();
    QString eol() const;
    QStringList memoLines() const;
    void setMemoLines(const QStringList& lines, int caretLine, int caretColumn);
    bool memoBlank() const;

    UiServices& ui_;
    ModelsLexer* lexer_;
    std::unique_ptr<QsciPrinter> printer_;
    QMap<QString, QAction*> actions_;
    QString findText_, replaceText_;
    bool marking_ = false;
    int markedLine_ = -1;
};

} // namespace rz
