#pragma once
// The side bar at the left of the main window: the "Selection" page (a tree
// of the selection menu), the "Simulation" page (the active circuit's main
// run settings and its Variables text, or the defaults of new circuits when
// no circuit is open) and the "Project" page (a tree of the active circuit's
// objects and the project's documentation).
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace rz {

class CircuitWindow;
class TRorazodComp;
class TRorazodObject;
class TRorazodObjectList;
class TSettings;
class UiServices;
struct TProjectHeader;
class VariablesLexer;

class SideBar : public QWidget {
    Q_OBJECT
public:
    // The circuit the side bar shows and edits: the active circuit window,
    // null when none is open. The side bar asks for it at each use.
    using ActiveCircuitFn = std::function<CircuitWindow*()>;
    // The owner's action of a name ("aZodSettings"), or null.
    using ActionFn = std::function<QAction*(const QString& name)>;

    SideBar(ActiveCircuitFn activeCircuit, TSettings& settings, UiServices& ui, QWidget* parent = nullptr);
    ~SideBar() override;

    // Puts the owner's actions on the side bar's buttons ("aZodSettings",
    // "aResultDir", "aSendConnBack"); call once they exist.
    void BindActions(const ActionFn& actionOf);

    // Fills the side bar from the active circuit, or from the defaults of
    // new circuits when none is open or `defaults` is set. What it held for
    // another circuit goes back into that circuit first.
    void SettingsToSideBar(bool defaults = false);
    // Writes the side bar into the circuit it shows, before a save, run or
    // compile of the active circuit; when that is another circuit (the side
    // bar had not followed a switch of windows yet) the side bar shows the
    // active one from then on. It never writes one circuit's values into
    // another.
    void SideBarToSettings();
    // The circuit whose values the side bar holds; null while it shows the
    // defaults of new circuits.
    CircuitWindow* ShownCircuit() const;
    // A circuit window is going away: its values are no longer the side
    // bar's to write.
    void CircuitGoing(const CircuitWindow& w);
    // An edit of one of the bound controls.
    void SidebarChange();
    // Builds the project tree now, shown or not (the "Update" button).
    void BuildProjectTree();
    // The project tree's page is in front: only then is the tree kept up
    // to date.
    bool ProjectTreeVisible() const;
    // The active circuit may have changed: the project tree follows once the
    // edits pause, when its undo history says something happened, keeping
    // what the user had opened in it.
    void CircuitEdited();
    // Mirrors the visible items of `menu` (the selection menu).
    void BuildSelectionTree(const QMenu& menu);

    // Set while the program fills the side bar or opens files: edits are
    // then not taken as the user's.
    bool Updating() const { return updating_; }
    void SetUpdating(bool value) { updating_ = value; }

    // The splitter between the side bar and the workspace: no narrower than
    // 200 pixels, and the revision column follows its moves.
    void AttachSplitter(QSplitter& splitter, int index);
    void SplitterMoved(int newLeft);

    // --- the Variables memo's find ---
    void FindVariable();
    void FindNextVariable();
    QAction* FindNextAction() const { return findNextAction_; }
    int FoundCount() const { return int(foundComps_.size()); }

    QTabWidget* Pages() const { return pages_; }
    QTreeWidget* SelectionTree() const { return selectionTree_; }
    QTreeWidget* ProjectTree() const { return projectTree_; }
    QListWidget* FilterList() const { return filterList_; }
    QTableWidget* RevisionGrid() const { return revisionGrid_; }
    QsciScintilla* ScriptMemo() const { return scriptMemo_; }

    // Moves the project tree's `node` in front of `target` when both stand
    // for objects of one list; false (nothing moved) otherwise.
    bool MoveTreeNode(QTreeWidgetItem* node, QTreeWidgetItem* target);
    // The tree accepts a drag of `node` over `target`.
    bool AcceptsTreeDrop(QTreeWidgetItem* node, QTreeWidgetItem* target) const;

signals:
    // The user asks for the dialog of an object of circuit `w`.
    void objectOpenRequested(rz::CircuitWindow* w, rz::TRorazodObject* obj);
    // The user asks for the Variables editor on `w`'s Variables, with
    // `keyWords` (the names the components use). A receiver edits them
    // before returning (a direct connection); the side bar then shows the
    // text and marks the circuit modified when it changed.
    void variablesEditRequested(rz::CircuitWindow* w, const QStringList& keyWords);

protected:
    void showEvent(QShowEvent* e) override;

private:
    class ProjectTreeView;
    class SelectionTreeView;
    void buildSelectionPage();
    void buildSimulationPage();
    void buildProjectPage();
    void connectChanges();
    void addProjectTreeItems(QTreeWidgetItem* parent, const TRorazodObjectList& list);
    // The lines under a component's node (data, nodes, characteristic,
    // members), made the first time it opens.
    void addLines(QTreeWidgetItem* node);
    // Whether obj has a node in the tree, with its caption and picture.
    bool showsInTree(const TRorazodObject* obj, QString* caption, int* image) const;
    // The top level holds the same objects in the same order: their nodes
    // are brought up to date where they stand. False when it does not.
    bool updateProjectTreeInPlace();
    // The picture of a tree node by its index, read once.
    QIcon treePicture(int index);
    // Builds the tree when it shows, else marks it for building when it does.
    void requestProjectTree();
    void projectTreeShown();
    bool filterChecked(int index) const;
    void showFound(TRorazodComp* comp);
    void updateFindNext(int remaining);
    void editVariables();
    void selectionTreeChosen(QTreeWidgetItem* item);
    void projectTreePressed(QTreeWidgetItem* item, Qt::MouseButton button);
    void revisionEdited();
    void scriptMenu(const QPoint& pos);
    void readHeaderInto(TProjectHeader& h, bool& integerShown);
    // The boxes of the first page into the circuit's header, Variables and counts.
    void storeCircuitSettings(CircuitWindow& w);
    // Everything the side bar holds for `w`, documentation included.
    void storeAll(CircuitWindow& w);

    ActiveCircuitFn activeCircuit_;
    // The circuit the simulation and documentation pages show.
    QPointer<CircuitWindow> shown_;
    TSettings& settings_;
    UiServices& ui_;
    bool updating_ = false;
    int splitterOldLeft_ = -1;
    bool splitterToggle_ = false;
    bool openFoundDialogs_ = false;
    std::vector<TRorazodComp*> foundComps_;

    QTabWidget* pages_ = nullptr;
    QTreeWidget* selectionTree_ = nullptr;
    // Simulation page
    QCheckBox* sAutoError_ = nullptr;
    QTabWidget* simPages_ = nullptr;
    QLineEdit* lesTstep_ = nullptr;
    QLineEdit* lesTmax_ = nullptr;
    QCheckBox* cbsIntegerDT_ = nullptr;
    QLineEdit* lesXopt_ = nullptr;
    QLineEdit* lesCopt_ = nullptr;
    QLineEdit* lesEpsilon_ = nullptr;
    QLineEdit* lesFreq_ = nullptr;
    QLineEdit* lesIPLOT_ = nullptr;
    QCheckBox* cbsICAT_ = nullptr;
    QCheckBox* cbsHFS_ = nullptr;
    QWidget* freqPanel_ = nullptr;
    std::vector<QRadioButton*> rgsOutput_;
    QLineEdit* lesFmin_ = nullptr;
    QLineEdit* lesFmax_ = nullptr;
    QLineEdit* lesFdf_ = nullptr;
    QLineEdit* lesFNPD_ = nullptr;
    QCheckBox* sCompileSkip2_ = nullptr;
    QLineEdit* lesNumSim_ = nullptr;
    QCheckBox* cbsUseParser_ = nullptr;
    QPushButton* btnEditVariables_ = nullptr;
    QsciScintilla* scriptMemo_ = nullptr;
    VariablesLexer* lexer_ = nullptr;
    QAction* findNextAction_ = nullptr;
    // Project page
    void refreshProjectTree();
    QTimer* treeTimer_ = nullptr;
    // What the project tree was built from: the circuit, its history and
    // where the history stood.
    struct TreeSource {
        const void* circuit = nullptr;
        const void* history = nullptr;
        const void* undoHead = nullptr;
        int undoCount = -1;
        int redoCount = -1;
        // The top level's objects in order, and the texts of its text
        // objects: a new text is no undo step of its own.
        size_t level = 0;
        bool operator==(const TreeSource&) const = default;
    };
    TreeSource treeSource() const;
    TreeSource treeBuiltFrom_;
    std::array<QIcon, 25> pictures_;
    QTabWidget* projectTabs_ = nullptr;
    QWidget* objectsPage_ = nullptr;
    // The tree lags behind its circuit: it is brought up to date when it shows.
    bool treeStale_ = false;
    QTreeWidget* projectTree_ = nullptr;
    QTreeWidgetItem* projectTreeRoot_ = nullptr;
    QListWidget* filterList_ = nullptr;
    QLineEdit* sProjectTitle_ = nullptr;
    QPlainTextEdit* sProjectDescription_ = nullptr;
    QLineEdit* sProjectAuthors_ = nullptr;
    QDateTimeEdit* sDateTimePicker_ = nullptr;
    QTableWidget* revisionGrid_ = nullptr;
};

// The revision text of a grid of (date, revision) rows: each row's date, and
// its revision while the date is not blank; the first blank date ends the
// text, kept as its last line.
QStringList RevisionTextFromRows(const std::vector<std::pair<QString, QString>>& rows);

} // namespace rz
