#pragma once
// The program's plain-text editor: one shared window edits files (decks,
// listings, MODELS and library files) when no outside editor is set, and
// further windows edit a text modally or show one read-only. It can insert
// engine card keywords and request templates at the caret.
#include "app/shell/TextFileCodec.h"
#include "app/shell/TextSearch.h"
#include "dialogs/help/gui/FindReplaceBox.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace rz {

class UiServices;
class TSettings;

enum class TTextType { ttNone, ttText, ttModel, ttZod, ttLIS, ttLib, ttHelp };

// The type of a file by its extension.
TTextType TextTypeOf(const QString& fileName);
// The text the Insert menu entry with this tag (1 .. 52) puts at the caret.
QString InsertMenuText(int tag);

class TMemoEditorForm : public QDialog {
    Q_OBJECT
public:
    TMemoEditorForm(UiServices& ui, const TSettings& settings, QWidget* mainWindow);
    ~TMemoEditorForm() override;

    // The shared window, modeless, on a file.
    void TextEdit(const QString& fileName);
    // A new window edits `text` modally: true after Done, with the text and
    // the file name taken back; both unchanged otherwise.
    static bool EditStringModal(UiServices& ui, const TSettings& settings, QWidget* owner, QString& text,
                                QString& fileName, TTextType type);
    // A new read-only window shows `text` modally.
    static void ShowTextModal(UiServices& ui, const TSettings& settings, QWidget* owner, const QString& text);

    // --- commands, also for tests ---
    bool Load(const QString& fileName);
    bool Save();
    bool SaveAs();
    void New();
    void Open();
    // Asks before the text is dropped; false when the user cancels (or a
    // wanted save failed).
    bool AskToSave();
    void FindNext(const QString& what, const TextSearchOptions& o, bool report = true);
    void ReplaceNext(const QString& what, const QString& with, const TextSearchOptions& o);
    int ReplaceAll(const QString& what, const QString& with, const TextSearchOptions& o);
    void InsertText(int tag);
    void SetWordWrap(bool on);
    // The file changed on disk since it was loaded or saved: asks to reload.
    void CheckFileAge();
    void UpdateStatus();

    QPlainTextEdit* Memo() const { return memo_; }
    QString FileName() const { return fn_; }
    TTextType TextType() const { return tt_; }
    TextFileForm FileForm() const { return form_; }
    QLabel* StatusPosition() const { return position_; }
    QLabel* StatusModified() const { return modified_; }
    QMenu* InsertMenu() const { return insert_; }
    QAction* Action(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void showFresh(bool editable);
    void setCaptionFile(const QString& name);
    QString fileFilter() const;
    void openFind(bool replace);
    void print();

    UiServices& ui_;
    const TSettings& settings_;
    QWidget* main_;
    QPlainTextEdit* memo_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* insert_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* modified_ = nullptr;
    TFindReplaceBox* find_ = nullptr;
    TFindReplaceBox* replace_ = nullptr;
    bool ww_ = false;
    QString fn_ = QStringLiteral("noname.txt");
    TTextType tt_ = TTextType::ttText;
    TextFileForm form_ = TextFileForm::Utf8;
    bool crlf_ = false;
    QDateTime myFileAge_;
    bool updating_ = false;
    // Activation by the mouse: a press that came while the window was not
    // active, or the first press soon after an activation with no key
    // between.
    bool pressWhileInactive_ = false;
    bool awaitingPress_ = false;
    QElapsedTimer activatedAt_;
};

} // namespace rz
