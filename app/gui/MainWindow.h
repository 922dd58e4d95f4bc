#pragma once
// The program's main window: the frame of the circuit windows, the owner of
// every command (menus, tool bar, object pop-up), the status bar and the
// place of the side bar. Nearly every command forwards to the active
// circuit window; the enabling of the commands is worked out from a
// snapshot of the circuits several times a second.
#include "app/shell/ActionRules.h"
#include "app/shell/ExceptionLogger.h"
#include "app/gui/options/OptionsForms.h"
#include "app/gui/MachineWindows.h"
#include "app/gui/LccModelMakingLink.h"
#include "app/gui/MemoStrings.h"
#include "app/gui/SurgeFitting.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/SharedChart.h"
#include "dialogs/machines/gui/MachineDialogs.h"
#include "editor/UndoRedo.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComplexTextFormat.h"
#include "process/OutsideProgram.h"

#include <QMainWindow>
#include <QPageLayout>
#include <QSet>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;

namespace rz {

class THelpForm;
class HelpDesk;

class CaseTools;
class CircuitSelectionTarget;
class MainActions;
class SelectionMenu;
class SideBar;
class TMemoEditorForm;
class TSettings;
class WindowObjectDialogs;
class WindowRuns;

class MainWindow : public QMainWindow, public CircuitWindowHost, public TProgramStartHost {
    Q_OBJECT
public:
    // Where the program and the user's folders are; empty members take the
    // running program's (tests give their own).
    struct Places {
        QString ProgDir;   // the executable's folder, ending in '/'
        QString UserBase;  // the user's folders go below it, ending in '/'
    };

    // Runs the start-up of the window: settings, folders, bars, recent files.
    MainWindow(UiServices& ui, TSettings& settings, Places places = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- services of the main window ---
    CircuitWindow* ActiveCircuit() const;
    // The circuit windows in the order they were opened.
    QList<CircuitWindow*> circuitWindows() const;
    void ShowStatus(const QString& text);
    // The help book at the topic of a help context number (0: its contents);
    // the program's UiServices send every window's help here.
    void ShowHelp(int context = 0);
    HelpDesk& helpDesk() { return *helpDesk_; }
    void SetRunState(bool running) override;
    void SetProgress(int percent);
    // The delay between two rounds of the enabling rules (400 ms normally).
    void SetActionUpdateDelay(int ms);
    // --- TProgramStartHost: texts and files go to the text editor ---
    void ShowTextModal(const QString& text) override;
    void TextEdit(const QString& fileName) override;
    bool CancelRequested() override;
    // The runs of the circuit windows.
    WindowRuns& runs() { return *runs_; }
    // The case tools' commands.
    CaseTools& caseTools() { return *caseTools_; }
    UiServices& ui() { return ui_; }
    TSettings& settings() { return settings_; }
    // The shared text editor (the program's one, else one of this window's).
    TMemoEditorForm* textEditor();
    // Moves an existing file to the front of the recent files and refreshes
    // the five reload actions; the result tells whether the file exists.
    bool UpdateReloadList(const QString& fileName);
    void UpdateCommands();

    // Every argument is a project file, opened in its own window in order.
    void OpenCommandLineFiles(const QStringList& files);
    // Files dropped on the main window: project files open, others are refused.
    void DropFiles(const QStringList& files);
    // A new, empty circuit window.
    CircuitWindow* NewCircuit();
    // A file opened into a new circuit window; the window closes itself when
    // the file cannot be read.
    void OpenInNewWindow(const QString& fileName);
    // The group library and plug-in entries of the selection menu: the file
    // inserted into the active circuit (nothing without one).
    void InsertGroupFile(const QString& name);
    void InsertPluginFile(const QString& path);

    // One round of the enabling rules; the timer runs it every 400 ms.
    void UpdateActions();
    ActionState CurrentActionState() const;
    QAction* action(const QString& name) const;
    // Actions whose window or command is not in the program yet: kept in
    // place and disabled.
    const QSet<QString>& missingActions() const { return missing_; }

    void SaveAll();
    // The auto-save timer's round: with auto-save on and a circuit open, the
    // modified circuits write their auto-save copies.
    void AutoSaveTimerTick();
    // The timer's interval and state from the settings.
    void ApplyAutoSaveTimer();
    QTimer* autoSaveTimer() const { return autoSaveTimer_; }
    // The options dialog, the view options of the active circuit and the
    // engine set-up wizard.
    void EditOptions();
    void EditViewOptions();
    void RunZodWizard();
    // What the options dialog's Apply does to the windows.
    ToolsOptionsHooks optionsHooks();
    // Reports exceptions no handler caught (installed at the end of start-up).
    TExceptionLogger& exceptionLogger() { return *logger_; }
    // Asks the circuit windows from the last to the first; false at the first
    // that refuses.
    bool CloseAllCircuits();

    QMdiArea* mdiArea() const { return mdi_; }
    QMenu* objectMenu() const { return objectMenu_; }
    QWidget* sideBarPlace() const { return sideBarPlace_; }
    SideBar* sideBar() const { return sideBar_; }
    SelectionMenu* selectionMenu() const { return selectionMenu_; }
    QLabel* modeLabel() const { return modeLabel_; }
    QLabel* modifiedLabel() const { return modifiedLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QProgressBar* progressBar() const { return progress_; }
    QComboBox* zoomBox() const { return zoomBox_; }
    QComboBox* nodeBox() const { return nodeBox_; }
    bool engineRunning() const { return engineRunning_; }

    // --- CircuitWindowHost ---
    void SetModifiedLabel(bool modified) override;
    void SetModeLabel(int mode) override;
    void EditRefusedLocked(CircuitWindow& w) override;
    QLabel* helpTextLabel() const { return helpTextLabel_; }
    void ShowZoomAndNode(int zoomPercent, int nodeSize) override;
    void UpdateReload(const QString& fileName) override { UpdateReloadList(fileName); }
    void DropRecentFile(const QString& fileName) override;
    void SettingsToSideBar(CircuitWindow& w) override;
    void SideBarToSettings(CircuitWindow& w) override;
    bool IsActiveCircuit(const CircuitWindow& w) const override { return ActiveCircuit() == &w; }
    void UndoActionsChanged(const UndoActionState& undo, const UndoActionState& redo) override;
    void CircuitWindowsOpen(bool open) override;
    void CircuitWindowGoing(CircuitWindow& w) override;
    bool MayCloseWhileRunning(CircuitWindow& w) override;
    void RefreshMap() override;
    // The height the tool bar takes while shown.
    int toolBarHeight() const;
    void SetDrawingToggles(bool rubberBands, bool drawLine3) override;
    void VariablesChanged(const TVariables& vars) override;
    void ShowObjectMenu(CircuitWindow& w, QPoint globalPos) override;
    void ShowSelectionMenu(CircuitWindow& w, QPoint globalPos) override;
    void SetEditingShortcuts(bool on) override;
    void OpenObject(CircuitWindow& w, TRorazodObject* obj, int part) override;
    void ComponentHelp(CircuitWindow& w, TRorazodComp* comp) override;
    // The help window with the folders of the settings, or null.
    THelpForm* helpForm();
    // The user's copy of the component library.
    QString userLibrary() const;
    void EditSelectionData(CircuitWindow& w) override;
    bool InputConnData(CircuitWindow& w, TRorazodConn& conn) override;
    void PlotChartCommand(CircuitWindow& w, const PlotChartPeer* chart, bool checked, int command) override;
    // The object dialogs and object commands of a circuit window.
    std::unique_ptr<WindowObjectDialogs> ObjectDialogsOf(CircuitWindow& w);

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;

private:
    void mainInit();
    void mainClose();
    void buildStatusBar();
    void buildSideBar();
    void wireActions();
    // `fn` on the active circuit window, after the side bar's values reached
    // it when `sync` is set; nothing without a circuit.
    void forward(const char* name, bool sync, std::function<void(CircuitWindow&)> fn);
    void handle(const char* name, std::function<void()> fn);
    void openChosenFile();
    void exportSelection();
    void reloadRecent(int index);
    void orderCommand(int cmd);
    // The circuit windows one title bar apart, each of the size a new
    // window has, all inside the workspace.
    void cascade();
    void tile(bool horizontal);
    void arrangeIcons();
    void wireRunActions();
    void wireLibraryEditors();
    void wireSupportEditor();
    void wireModelTools();
    void wireHelp();  // MainWindowHelp.cpp
    void saveMetafile();
    void printCircuit();
    void printSetup();
    void setBarsVisible();
    void zoomBoxChanged(const QString& text);
    // The lock action's caption, picture and check mark and the mode label
    // as the active circuit's lock stands.
    void showLock(bool locked);
    void nodeBoxChanged(const QString& text);

    UiServices& ui_;
    TSettings& settings_;
    Places places_;
    std::unique_ptr<MainActions> actions_;
    WindowRuns* runs_ = nullptr;
    std::unique_ptr<CaseTools> caseTools_;
    QPageLayout pageLayout_;
    QSet<QString> missing_;
    QMdiArea* mdi_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* sideBarPlace_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* objectMenu_ = nullptr;
    SideBar* sideBar_ = nullptr;
    SelectionMenu* selectionMenu_ = nullptr;
    // What the selection menu's items work on: the active circuit.
    std::unique_ptr<CircuitSelectionTarget> target_;
    QLabel* modeLabel_ = nullptr;
    QLabel* modifiedLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* helpTextLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QComboBox* nodeBox_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    QTimer* autoSaveTimer_ = nullptr;
    UndoActionState undo_, redo_;
    // The circuit windows reach the program's map window through this.
    std::unique_ptr<CircuitMap> mapForward_;
    // Where the component dialogs show their curves.
    SharedChartWindow chart_{[] { return Singletons().Chart; }, this};
    // The component dialogs' Help buttons show the help window through this.
    struct HelpLink : HelpViewer {
        MainWindow* main = nullptr;
        void CompHelp(const TRorazodComp& comp) override;
    } helpLink_;
    // The fit the surge sources' dialogs ask for.
    WindowSurgeFitter surgeFitter_;
    // How the program writes and reads complex numbers; the line/cable
    // matrix import sets it.
    TComplexTextFormat complexText_;
    std::unique_ptr<TLccModelMakingLink> lccModels_;
    // The modal text editor of the dialogs' texts.
    MemoStringEditor strings_{ui_, settings_, this};
    // The induction-machine fit and the machine-controls window of the
    // machine dialogs.
    WindowInductionFitter inductionFitter_{ui_, &chart_, [this] { return this; }};
    ProgramDiagramViewer diagrams_;
    // The support-file editor's commands and the dialogs' "Edit definitions".
    std::unique_ptr<class SupFileLink> supLink_;
    std::unique_ptr<TMemoEditorForm> ownTextEditor_;
    std::unique_ptr<TExceptionLogger> logger_;
    QKeySequence helpShortCut_;
    std::unique_ptr<HelpDesk> helpDesk_;
    QString startDir_, startPath_, logFileName_;
    bool toolbarVisible_ = true, sidebarVisible_ = true, statusBarVisible_ = true;
    bool engineRunning_ = false;
    bool autoSaving_ = false;
    bool settingBoxes_ = false;
};

} // namespace rz
