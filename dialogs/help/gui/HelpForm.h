#pragma once
// The help window "Helper": the viewer of a component's help, the editor of
// a help text held by a caller, and the free editor of support-file help
// texts and text files. One instance serves the whole program; every use
// configures its mode, shows the form modally and empties it afterwards.
#include "dialogs/help/HelpLogic.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTextEdit;

namespace rz {

class TRorazodComp;
class UiServices;
class TFindReplaceBox;

class THelpForm : public QDialog {
public:
    enum class Mode { Viewer, TextEditor, FileEditor };

    explicit THelpForm(UiServices& ui, QWidget* parent = nullptr);
    ~THelpForm() override;

    // The component's help: its library support file's help text, its own
    // help text and the help folder's text file, read-only.
    void CompHelp(const TRorazodComp& comp);
    // Edits text as rich text; true when closed with Done after a change.
    bool EditHelp(QByteArray& text, const QString& caption = QString());
    // The free editor of support-file help texts and text files.
    void OpenHelp();

    // The folders: help text files, the user's support files (each ending
    // in a delimiter), and the user's copy of the component library.
    QString HlpFileDir, UspFileDir, UserLibrary;

    // ---- inner operations, reachable for tests ----
    void Configure(Mode mode, const QString& caption);
    void SetRichText(const QByteArray& text);
    QByteArray GetRichText() const;
    void AppendRichText(const QByteArray& text);
    bool OpenFile(const QString& fileName);  // a ".sup" as its help text, else as text
    bool SaveFile();
    bool SaveFileAs();
    // Find Next: true when found and selected; else the information box.
    bool FindNext(const QString& search, const FindOptions& options);
    // Replace (all): replaces matches of search after the selection's start.
    void ReplaceText(const QString& search, const QString& with, const FindOptions& options, bool all);
    void UpdateStatus(bool force = false);
    // The "Find..." and "Replace..." items: the box of each, shown beside
    // the window with the selected text to look for (made on first use).
    TFindReplaceBox* ShowFind();
    TFindReplaceBox* ShowReplace();
    TFindReplaceBox* FindDlg = nullptr;
    TFindReplaceBox* ReplaceDlg = nullptr;
    void Open();      // the "Open..." item
    void Exit();      // the "Exit"/"Cancel" item
    void Done();      // the "Done" item
    void SetWordWrap(bool on);

    Mode mode() const { return mode_; }
    const QString& fileName() const { return fn_; }
    bool textModifiable() const { return tm_; }
    QTextEdit* HelpMemo = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QStatusBar* StatusBar = nullptr;
    QAction* action(const QString& caption) const;

    // Escape closes as the close box does, asking about changes first.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> fn);
    void buildMenus();
    void showContextMenu(const QPoint& at);
    bool openSupportHelp(const QString& fileName);
    bool openTextFile(const QString& fileName);
    bool askSaveChanges(bool& proceed);
    TFindReplaceBox* openBox(bool replace);
    FindOptions boxOptions(const TFindReplaceBox& box) const;
    void print();
    void chooseFont(bool selectionOnly);
    int runModal();

    UiServices& ui_;
    Mode mode_ = Mode::Viewer;
    bool tm_ = false;
    bool closing_ = false;
    bool ww_ = false;
    int cp_ = -1;
    bool ms_ = false;
    QString fn_;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QAction* doneMenu_ = nullptr;
    QAction* printSeparator_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace rz
