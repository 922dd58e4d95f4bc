/*
 * Runs the program's main window: it makes the menus, bars, workspace and side bar, opens and
 * closes circuit windows, and sends commands to the active circuit. Commands are actions found by
 * name; wireActions connects them, and a timer calls UpdateActions, which enables them from a
 * snapshot of the active circuit. Circuit windows call back here, and the labels, boxes and ticks
 * they share are updated in one place. Settings are loaded at start-up and written back on exit or
 * on request. The circuit windows must go before the members they point to, which the destructor
 * sees to.
 */
#include "app/gui/MainWindow.h"

#include "common/LargeHeap.h"
#include "app/shell/Startup.h"
#include "services/gui/QtDrawTypes.h"

#include "app/gui/HelpDesk.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "services/MsgBoxes.h"
#include "app/gui/ActionIcons.h"
#include "app/gui/CaseTools.h"
#include "app/gui/MainActions.h"
#include "app/gui/MemoEditorForm.h"
#include "app/gui/ImportSystemForm.h"
#include "app/gui/options/OptionsForms.h"
#include "app/gui/options/ZodWizardForm.h"
#include "editor/Grafix.h"
#include "model/Traversal.h"
#include "app/gui/RorazodApplication.h"
#include "app/gui/SelectionMenu.h"
#include "app/gui/SideBar.h"
#include "app/gui/WindowRuns.h"
#include "runs/window/UserCommands.h"
#include "dialogs/compdata/gui/CompDataDialogs.h"
#include "dialogs/network/gui/NetworkDialogs.h"
#include "dialogs/network/gui/LccComponentLink.h"
#include "dialogs/compdata/gui/GroupDataForm.h"
#include "dialogs/compdata/gui/PasswordForm.h"
#include "dialogs/userdef/gui/UserDefDialogs.h"
#include "dialogs/groups/gui/GroupDialogs.h"
#include "dialogs/groups/gui/NodeForms.h"
#include "dialogs/models/ModelReader.h"
#include "dialogs/library/gui/StdSupportForm.h"
#include "dialogs/icons/gui/IconForm.h"
#include "editor/gui/SettingsColour.h"
#include "dialogs/icons/gui/VectorForm.h"
#include "dialogs/library/UserLibrary.h"
#include "app/gui/SupFileWiring.h"
#include "app/gui/ProgramWindows.h"
#include "dialogs/help/HelpStore.h"
#include "dialogs/help/gui/HelpForm.h"
#include "dialogs/models/gui/ModelEditorForm.h"
#include "dialogs/models/gui/PhaseAndType94Dialogs.h"
#include "dialogs/models/gui/ModelDataDialogs.h"
#include "dialogs/models/gui/ModelDataForm.h"
#include "model/components/Model.h"
#include "runs/gui/OptimizationForm.h"
#include "dialogs/bctran/gui/BcTranForm.h"
#include "dialogs/hybrid/gui/XfmrForm.h"
#include "linecable/dialogs/gui/LccDataForm.h"
#include "editor/gui/MapForm.h"
#include "runs/Compile.h"
#include "runs/OutputTable.h"
#include "runs/window/PlotFiles.h"
#include "services/MasterPassword.h"
#include "dialogs/objects/gui/WindowObjectDialogs.h"
#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "app/shell/ObjectOrder.h"
#include "editor/Clipboard.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/decorations/Pict.h"
#include "linecable/engine/Punch.h"
#include "solver/gui/SolverSettingsForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace rz {

namespace {

// The progress bar's width while its text fits.
constexpr int kProgressWidth = 180;

// The status text over the progress bar: cut at its right end with "..."
// when the field is narrower than the text (the tool tip holds it whole),
// never in the middle of a word at both ends.
class StatusText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        // A text shown whole keeps the label's own alignment. A cut one is drawn from the left, so
        // that its beginning stays readable and only the end is lost.
        const Qt::Alignment align = shown == text() ? alignment() : Qt::AlignLeft | Qt::AlignVCenter;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, int(align), shown);
    }
};

const QString kOpenFilter = QStringLiteral(
    "Project file (*.qcp;*.qd5;*.qdp)|*.qcp;*.qd5;*.qdp|Circuit file (*.cir)|*.cir|XML file|*.xml|Any file (*.*)|*.*");
const QString kExportFilter =
    QStringLiteral("Project file (*.qcp)|*.qcp|Version 5/6 compatible (*.qd5)|*.qd5|Any file (*.*)|*.*");

// Lets a file name be appended directly: "/data/prj" gives "/data/prj/". An empty folder stays
// empty, because a lone slash would name the root instead of no folder.
QString withSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The opposite of withSlash: "/data/prj//" gives "/data/prj". The size test keeps a plain "/"
// whole, so the root does not become an empty name.
QString withoutSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The commands that work today; every other action waits, disabled, for the
// window or command it opens.
const char* const kWired[] = {
    "aNew", "aOpen", "aSave", "aSaveAs", "aSaveAll", "aClose", "aCloseAll", "aImport", "aExport", "aExit",
    "aUndo", "aRedo", "aCut", "aCopy", "aPaste", "aPasteKeepNames", "aDuplicate", "aDelete", "aSelectNone",
    "aSelectAll", "aSelectProperties", "aSelectOverlapped", "aBringForward", "aSendBackward", "aBringToFront",
    "aSendToBack", "aSendConnBack", "aRotateR", "aRotateL", "aFlip", "aCopyGraphics", "aRubberBands", "aDrawLine3",
    "aCompress", "aExtract", "aEditGroup", "aEditCircuit", "aStatusBarToggle", "aSideBar", "aToolBar", "aZoomIn",
    "aZoomOut", "aCentreCircuit", "aLockCircuit", "aRefresh", "aSetCircuitFont", "aFindNode", "aFindNextNode",
    "aFindVar", "aFindNextVar", "aSaveOptions", "aTileH", "aTileV", "aCascade", "aArrangeIcons", "aHelpTopics",
    "aHelpMain", "aWeb", "aSolverSettings", "aReload0", "aReload1", "aReload2", "aReload3", "aReload4", "aHide", "aResultDir",
    "aSortModels", "aReloadIcons", "aReloadDataProperties", "aPop2open",
    "aEditText", "aDrawLine", "aDrawRectangle", "aDrawEllipse", "aDrawArrow", "aDrawPicture", "aDrawFile", "aDrawPlot",
    "aMapWindow",
};

// Forwards a circuit window's map requests to the program's map window,
// when there is one.
class MapForward : public CircuitMap {
public:
    void DrawRect() override
    {
        // Looked up at each request and not kept, so the circuit windows may hold this object
        // whether or not the map window exists at that moment.
        if (TMapForm* m = Singletons().Map)
            m->DrawRect();
    }
    void RefreshMap() override
    {
        if (TMapForm* m = Singletons().Map)
            m->RefreshMap();
    }
};

} // namespace

// The order of the steps matters. The action table comes first, because the menus, the tool bar
// and the zoom buttons of the status bar look their actions up in it. The side bar needs the
// splitter and its place widget. mainInit comes last, since it loads the settings into parts that
// must all exist by then, the side bar and the selection menu among them.
MainWindow::MainWindow(UiServices& ui, TSettings& settings, Places places, QWidget* parent)
    : QMainWindow(parent), ui_(ui), settings_(settings), places_(std::move(places))
{
    setWindowTitle(QStringLiteral("Rorazod"));
    setObjectName(QStringLiteral("MainForm"));
    actions_ = std::make_unique<MainActions>(this);
    // Added to the window itself, so that a shortcut works whichever menus or bars show the
    // action.
    for (QAction* a : actions_->all())
        addAction(a);

    QMenu* windows = actions_->buildMenus(menuBar());
    (void)windows;
    toolBar_ = addToolBar(QStringLiteral("ToolBar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    actions_->buildToolBar(toolBar_);
    objectMenu_ = actions_->buildObjectMenu(this);

    mdi_ = new QMdiArea;
    mdi_->setObjectName(QStringLiteral("ClientArea"));
    // Stepping to the next or previous window follows the order in which the windows were made,
    // not the order of their last use.
    mdi_->setActivationOrder(QMdiArea::CreationOrder);
    sideBarPlace_ = new QWidget;
    sideBarPlace_->setObjectName(QStringLiteral("pcSideBar"));
    sideBarPlace_->setLayout(new QVBoxLayout);
    sideBarPlace_->layout()->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("SideBarSplitter"));
    splitter_->addWidget(sideBarPlace_);
    splitter_->addWidget(mdi_);
    // Only the workspace has a stretch factor, so widening the main window gives the new room to
    // the circuits and leaves the side bar's width alone.
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
    buildStatusBar();
    // The callbacks are kept and called later. Each reads this window's members at that time, so
    // the running flag and the progress value it reports are the current ones.
    runs_ = new WindowRuns(*this,
                           {[this](const QString& text) { ShowStatus(text); }, [this](int p) { SetProgress(p); },
                            [this] { return progress_->value(); }, [this](int ms) { SetActionUpdateDelay(ms); },
                            [this] { return engineRunning_; }},
                           ui_, settings_, *this);
    caseTools_ = std::make_unique<CaseTools>(*this, ui_, settings_);
    wireActions();
    buildSideBar();

    // However the workspace's active window changed (the Windows menu,
    // Ctrl+Tab, a click, tiling), what shows the active circuit follows
    // it: a window's own activation report may not come while the main
    // window itself is not the active one.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        // The cast gives null when no window is active, and nothing happens then. The comparison
        // with the side bar's circuit keeps a window that is already shown from being activated a
        // second time.
        auto* c = qobject_cast<CircuitWindow*>(s);
        if (c && !c->isHidden() && sideBar_ && sideBar_->ShownCircuit() != c)
            c->Activate();
    });

    // The "&Windows" menu lists the open circuit windows below its entries.
    if (windows) {
        // The list is made anew each time the menu opens. The property "circuitEntry" marks what
        // this code added, its separator included, so that the next opening removes just those
        // entries and leaves the fixed ones. The loop runs over a copy of the action list, which
        // makes removing inside it possible.
        connect(windows, &QMenu::aboutToShow, this, [this, windows] {
            for (QAction* a : windows->actions())
                if (a->property("circuitEntry").toBool())
                    windows->removeAction(a), a->deleteLater();
            const QList<CircuitWindow*> list = circuitWindows();
            if (!list.isEmpty()) {
                QAction* sep = windows->addSeparator();
                sep->setProperty("circuitEntry", true);
            }
            for (int i = 0; i < list.size(); ++i) {
                CircuitWindow* w = list[i];
                // The number serves as the access key: the first window's entry begins with "&1",
                // the second's with "&2".
                QAction* a = windows->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
                a->setProperty("circuitEntry", true);
                a->setCheckable(true);
                a->setChecked(w == ActiveCircuit());
                connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
            }
        });
    }
    mainInit();
}

void MainWindow::buildSideBar()
{
    SelectionMenu::Hooks hooks;
    // Makes a fresh target for whichever circuit is active when a menu command asks. target_ owns
    // it, so the pointer handed out is good only until the next call replaces it. Null means that
    // no circuit is open.
    hooks.activeTarget = [this]() -> SelectionTarget* {
        CircuitWindow* w = ActiveCircuit();
        if (!w)
            return nullptr;
        target_ = std::make_unique<CircuitSelectionTarget>(*w);
        return target_.get();
    };
    hooks.groupFolder = [this] { return settings_.GrpFileDir; };
    hooks.mainAction = [this](const QString& name) { return action(name); };
    selectionMenu_ = new SelectionMenu(std::move(hooks), this);
    selectionMenu_->setObjectName(QStringLiteral("SelectionMenu"));

    sideBar_ = new SideBar([this] { return ActiveCircuit(); }, settings_, ui_, sideBarPlace_);
    sideBarPlace_->layout()->addWidget(sideBar_);
    // The side bar gets the window's own actions, so its entries follow the same enabling as the
    // menus.
    sideBar_->BindActions([this](const QString& name) { return action(name); });
    sideBar_->AttachSplitter(*splitter_, 0);
    connect(sideBar_, &SideBar::variablesEditRequested, this, [this](CircuitWindow* w, const QStringList& keyWords) {
        // The signal carries a plain pointer. Comparing it with the list of open windows does not
        // touch the object, so a window that has gone or is hidden is passed over.
        if (w && circuitWindows().contains(w))
            caseTools_->EditVariables(*w, keyWords);
    });
    connect(sideBar_, &SideBar::objectOpenRequested, this, [this](CircuitWindow* w, TRorazodObject* obj) {
        if (w && circuitWindows().contains(w))
            w->OpenObject(obj, 0);
    });
}

MainWindow::~MainWindow()
{
    // The circuit windows call back into this window while they go.
    updateTimer_->stop();
    // The application holds a plain pointer to logger_, which is destroyed with this window, so it
    // is taken back before anything else goes.
    if (auto* app = dynamic_cast<TRorazodApplication*>(QCoreApplication::instance()))
        app->SetExceptionLogger(nullptr);
    for (QMdiSubWindow* w : mdi_->subWindowList())
        delete w;
    // A circuit window outside the area's list (one being taken out of it)
    // would otherwise go with the base class's children, after this window
    // can take its last call.
    QList<QPointer<CircuitWindow>> rest;
    // Guarded pointers, because deleting one window may take another of the list with it. Its
    // entry then reads null, and deleting null does nothing.
    for (CircuitWindow* w : findChildren<CircuitWindow*>())
        rest.append(w);
    for (const QPointer<CircuitWindow>& w : rest)
        delete w.data();
}

// Builds the labels, the progress bar and the zoom panel, and places them from left to right. The
// help text takes the spare width, and the zoom panel sits at the right end as a permanent widget.
// The text inside the progress bar is added later, in mainInit.
void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    modeLabel_ = new QLabel(QStringLiteral("MODE: EDIT"));
    modeLabel_->setObjectName(QStringLiteral("sbModeLabel"));
    // As wide as the longest mode text, with 8 pixels to spare, so that the fields beside it do
    // not move when the mode changes.
    modeLabel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MODE: DRAW RECTANGLE")) + 8);
    modifiedLabel_ = new QLabel;
    modifiedLabel_->setObjectName(QStringLiteral("sbModifiedLabel"));
    modifiedLabel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Modified")) + 8);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setMinimumWidth(kProgressWidth);
    helpTextLabel_ = new QLabel;
    helpTextLabel_->setObjectName(QStringLiteral("sbHelpTextLabel"));

    auto* zoomPanel = new QWidget;
    auto* zl = new QHBoxLayout(zoomPanel);
    zl->setContentsMargins(0, 0, 0, 0);
    zl->setSpacing(2);
    for (const char* name : {"aZoomOut", "aZoomIn"}) {
        auto* b = new QToolButton;
        // The button takes its icon, tip and enabled state from the action, so UpdateActions needs
        // to deal only with the action.
        b->setDefaultAction(action(QString::fromLatin1(name)));
        b->setAutoRaise(true);
        zl->addWidget(b);
    }
    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("sbComboBoxZoom"));
    zoomBox_->setEditable(true);
    zoomBox_->addItems({"25", "50", "75", "100", "125", "150", "175", "200", "250", "300", "350", "400"});
    nodeBox_ = new QComboBox;
    nodeBox_->setObjectName(QStringLiteral("sbComboBoxNode"));
    nodeBox_->setEditable(true);
    nodeBox_->addItems({"0", "25", "50", "75", "100", "125", "150", "175", "200"});
    zl->addWidget(zoomBox_);
    zl->addWidget(nodeBox_);
    // Connected after the lists are filled. The first item added becomes the current text, and
    // that change should not reach the handler as if the user had chosen it.
    connect(zoomBox_, &QComboBox::currentTextChanged, this, &MainWindow::zoomBoxChanged);
    connect(nodeBox_, &QComboBox::currentTextChanged, this, &MainWindow::nodeBoxChanged);

    bar->addWidget(modeLabel_);
    bar->addWidget(modifiedLabel_);
    bar->addWidget(progress_);
    bar->addWidget(helpTextLabel_, 1);
    bar->addPermanentWidget(zoomPanel);
}

// ---------------------------------------------------------------- start-up

void MainWindow::mainInit()
{
    DisableWindowGhosting();
    // Numbers read and shown with '.' whatever the user's locale says.
    QLocale::setDefault(QLocale::c());
    updateTimer_ = new QTimer(this);
    // The enabling of the commands is polled, every 400 milliseconds unless SetActionUpdateDelay
    // says otherwise. The timer is only made here; it starts at the end of this method, when
    // everything UpdateActions reads is in place.
    updateTimer_->setInterval(400);
    connect(updateTimer_, &QTimer::timeout, this, &MainWindow::UpdateActions);
    autoSaveTimer_ = new QTimer(this);
    connect(autoSaveTimer_, &QTimer::timeout, this, &MainWindow::AutoSaveTimerTick);

    // Kept because CircuitWindowsOpen takes the key away while circuits are open and must be able
    // to give it back.
    helpShortCut_ = action(QStringLiteral("aHelpMain"))->shortcut();
    setAcceptDrops(true);

    // The progress bar carries its own text.
    statusLabel_ = new StatusText(QStringLiteral("Zod progress..."), progress_);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    statusLabel_->setAlignment(Qt::AlignCenter);
    auto* pl = new QHBoxLayout(progress_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(statusLabel_);

    // A place the caller has given stands; an empty one gets its default. Later code appends file
    // names directly to both, so each must end in a slash.
    if (places_.ProgDir.isEmpty())
        places_.ProgDir = withSlash(QCoreApplication::applicationDirPath());
    if (places_.UserBase.isEmpty())
        places_.UserBase = UserFilesFolder();
    startDir_ = withSlash(QDir::currentPath());
    startPath_ = qEnvironmentVariable("PATH");
    // Set before the settings are loaded, since the folders worked out there may depend on it.
    settings_.ProgDir = places_.ProgDir;
    wireHelp();

    sideBar_->SetUpdating(false);
    autoSaving_ = false;
    // Starting values for the load below: a bar is shown unless something read there says
    // otherwise.
    settings_.ToolbarOn = settings_.SidebarOn = settings_.StatusBarOn = true;

    // The load comes first because the next two calls take their folders from the settings, and
    // making the folders comes before putting them in use.
    FolderChecker checker(ui_);
    LoadStartupSettings(settings_, places_.UserBase, checker);
    CreateOwnFolders(settings_, places_.UserBase);
    UseSupportFolders(settings_);
    action(QStringLiteral("aDeleteStandard"))->setVisible(false);
    action(QStringLiteral("aNewStandard"))->setVisible(false);

    ShowZoomAndNode(100, 100);
    sideBar_->SettingsToSideBar(true);
    SetEngineEnvironment(settings_);
    // The plug-ins go into the selection menu before the side bar builds its tree from that menu;
    // in the other order the tree would lack them.
    selectionMenu_->LoadPlugins(settings_.PluginsDir);
    sideBar_->BuildSelectionTree(*selectionMenu_);

    // From here on the window's own flags hold what is shown. The settings get them back only in
    // mainClose or through "aSaveOptions".
    toolbarVisible_ = settings_.ToolbarOn;
    sidebarVisible_ = settings_.SidebarOn;
    statusBarVisible_ = settings_.StatusBarOn;
    setBarsVisible();

    // An empty name adds no file: the call only brings the stored list into the recent-file
    // actions.
    UpdateReloadList(QString());
    UpdateCommands();
    engineRunning_ = false;

    // Changed members and stored help go into the user's copy; the shipped
    // archive stays as it is.
    const QString library = UserLibraryCopy(places_.ProgDir + QStringLiteral("Rorazod.scl"), places_.UserBase);
    // A library that cannot be opened is reported with its reason, and the start goes on without
    // it.
    if (!OpenComponentLibrary(library))
        ShowError2(ui_, QStringLiteral("Error loading Standard Component Library file ") + library,
                   ComponentLibrary().OpenError());

    logFileName_ = StateFolder() + QStringLiteral("Rorazod.log");
    ApplyAutoSaveTimer();
    TExceptionLogger::Hooks hooks;
    // The flag stays set: the program ends after the report.
    hooks.SaveAll = [this] {
        autoSaving_ = true;
        SaveAll();
    };
    // Ends the process at once, with exit code 3. No destructors or exit handlers run, so nothing
    // further touches a state that may be damaged.
    hooks.End = [] { std::_Exit(3); };
    logger_ = std::make_unique<TExceptionLogger>(ui_, logFileName_, std::move(hooks));
    logger_->InstallTerminateHandler();
    if (auto* app = dynamic_cast<TRorazodApplication*>(QCoreApplication::instance()))
        app->SetExceptionLogger(logger_.get());

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // A full bar is the sign of finished work. It is cleared when the user comes back to the
        // program, and not before, so the end of a run in the background can still be seen. A bar
        // at 60 is left alone, since work is going on.
        if (s == Qt::ApplicationActive && progress_->value() == 100)
            SetProgress(0);
    });
    // Run once by hand, so that the commands are right before the first tick.
    UpdateActions();
    updateTimer_->start();
}

void MainWindow::OpenCommandLineFiles(const QStringList& files)
{
    for (const QString& f : files)
        OpenInNewWindow(f);
}

// The last work of the session, called from closeEvent when every circuit has agreed to close. The
// bar flags go into the settings first, because SaveAllSettings writes what the settings hold. The
// component library is closed only now, with no circuit window left open to draw on it.
void MainWindow::mainClose()
{
    if (settings_.SaveOnExit) {
        settings_.ToolbarVisible = toolbarVisible_;
        settings_.SidebarVisible = sidebarVisible_;
        settings_.StatusBarVisible = statusBarVisible_;
        SaveAllSettings(settings_, ui_);
    }
    CloseComponentLibrary();
    updateTimer_->stop();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // One circuit that refuses to close, as after a cancelled question, keeps the whole program
    // open. Circuits closed before it stay closed.
    if (!CloseAllCircuits()) {
        e->ignore();
        return;
    }
    mainClose();
    e->accept();
}

// ---------------------------------------------------------------- circuits

CircuitWindow* MainWindow::ActiveCircuit() const
{
    // The area has no active window while the main window itself is inactive; the current one then
    // still names the window the user worked in.
    QMdiSubWindow* w = mdi_->activeSubWindow();
    if (!w)
        w = mdi_->currentSubWindow();
    auto* c = qobject_cast<CircuitWindow*>(w);
    // A hidden window is one already closed and waiting to be deleted, so it does not count. The
    // same test stands in circuitWindows, and the two must agree.
    if (c && !c->isHidden())
        return c;
    // Without an active window (the main window itself not active), the
    // newest open one counts.
    const QList<CircuitWindow*> all = circuitWindows();
    return all.isEmpty() ? nullptr : all.last();
}

// Lists the open windows from the oldest to the newest. Callers rely on this order: ActiveCircuit
// takes the last as the newest, and CloseAllCircuits works backwards from it.
QList<CircuitWindow*> MainWindow::circuitWindows() const
{
    QList<CircuitWindow*> out;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<CircuitWindow*>(w); c && !c->isHidden())
            out.append(c);
    return out;
}

// Makes a circuit window, gives its document the dialogs and services it needs, and only then
// shows it. Everything is registered per window, because each document has its own set of editors.
// The services are mostly pointers to members of this window, or callbacks that capture it, so a
// circuit window must not outlive the main window.
CircuitWindow* MainWindow::NewCircuit()
{
    // A new window follows the workspace: maximised while the active one is.
    const CircuitWindow* active = ActiveCircuit();
    // Asked before the new window exists, because afterwards the new one would itself be the
    // active window.
    const bool maximised = active && active->isMaximized();
    auto* w = new CircuitWindow(*this, ui_, settings_);
    // Made with the first circuit and then shared by all of them. The documents keep only a
    // pointer to its maker.
    if (!lccModels_)
        lccModels_ = std::make_unique<TLccModelMakingLink>(*this, ui_, settings_);
    w->document().SetLccModelMaker(&lccModels_->Maker());
    w->placingHost().SelectStandardSupport = [this](QString& name) { return SelectStandardSupport(this, name); };
    CompDataServices dialogServices;
    dialogServices.Chart = &chart_;
    // The link needs its way back to this window before a dialog asks it for help. Setting it
    // again for each new circuit changes nothing.
    helpLink_.main = this;
    dialogServices.Help = &helpLink_;
    // The folder is taken as it stands when the window is made, while the callbacks further down
    // read the settings at the time they run.
    dialogServices.UspFileDir = settings_.UspFileDir;
    dialogServices.Strings = &strings_;
    dialogServices.Definitions = supLink_.get();
    RegisterCompDataDialogs(w->document().Editors(), ui_, dialogServices, [this] { return this; });
    NetworkServices network;
    network.Surge = &surgeFitter_;
    network.Lcc = &LineCableComponentLink();
    RegisterNetworkDialogs(w->document().Editors(), ui_, dialogServices, network, [this] { return this; });
    RegisterBctranDialog(
        w->document().Editors(), ui_, runs_->bctran(), dialogServices, [this] { return this; },
        [this](TBcTranForm& f) {
            // The system frequency and the file folder are filled in when the callback runs, so
            // they are the values of that moment and not those of the registration.
            f.DefaultFreq = settings_.DefaultHeader.SysFreq;
            f.BctFileDir = settings_.BctFileDir;
        });
    RegisterXfmrDialog(
        w->document().Editors(), ui_, dialogServices, [this] { return this; },
        [this](TXFMRForm& f) {
            f.Logic().SysFreq = settings_.DefaultHeader.SysFreq;
            f.Logic().BctFileDir = settings_.BctFileDir;
        });
    RegisterLccDataDialog(w->document().Editors(), ui_, complexText_, [this] { return this; },
                          [this](TLCC_DataForm& f) {
                              f.SysFreq = settings_.DefaultHeader.SysFreq;
                              f.LineCablesDir = settings_.ProgDir + QStringLiteral("LCC/");
                              f.Services.CompHelp = [this](TRorazodComp& c) { helpLink_.CompHelp(c); };
                              if (supLink_)
                                  f.Services.EditDefinitions = [this](TRorazodComp& c) { supLink_->EditDefinitions(c); };
                              f.Services.EngineRun = [this](const QString& file, const QString& folder) {
                                  // Each run makes its own outside-program object, which lives
                                  // until the engine run has returned.
                                  TOutsideProgram outside(settings_, *this);
                                  return EngineRunOf(outside, settings_)(file, folder);
                              };
                          });
    w->placingHost().PunchToLibrary = [this](const QString& pch, const QString& lib, PunchResult& r) {
        // The library name goes in as a copy, because the call may change it. The name really
        // written comes back in LibFile. On failure the result is left as the caller gave it.
        QString written = lib;
        int phases = 0, kind = 0;
        double length = 1;
        bool lengthParam = false;
        if (!rz::PunchToLibrary(ui_, pch, written, phases, true, length, lengthParam, kind))
            return false;
        r.Phases = phases;
        r.Length = length;
        r.IsLine = lengthParam;
        r.TypeNo = kind;
        r.TypeName = PunchKindName(kind);
        r.LibFile = written;
        return true;
    };
    w->placingHost().ModStrToSup = [this](const QString& text, TTemplate& t) {
        return supLink_->ModelTemplate(text, t);
    };
    RegisterGroupDataDialog(
        w->document().Editors(), ui_, dialogServices, [this] { return this; },
        [this](bool confirm) { return AskPassword(this, confirm); },
        [this] { return BuildMasterPassword(settings_.MasterPassword.toStdString()); });
    MachineServices machines;
    machines.Fitter = &inductionFitter_;
    machines.Diagrams = &diagrams_;
    RegisterMachineDialogs(w->document().Editors(), ui_, dialogServices, [this] { return this; }, {}, machines);
    // Without the program's model editor the edit reports false, as if it had been cancelled. The
    // cursor line starts at 0 and is dropped afterwards; the model dialogs below pass the caller's
    // own variable instead and so keep it.
    Type94Services type94{[this](QByteArray& t) { int top = 0; return Singletons().ModelEditor && Singletons().ModelEditor->EditModelStr(t, top); },
                          [this](const QString& text, TTemplate& t) { return TModelReader().ModStrToSup(ui_, text, t, false, true); },
                          [this](TRorazodComp& comp) {
                              if (auto* model = dynamic_cast<TRorazodModel*>(&comp)) {
                                  TModelRecordForm form(this);
                                  form.EditModelRecord(*model);
                              }
                          },
                          [this](bool confirm) { return AskPassword(this, confirm); },
                          [this] { return BuildMasterPassword(settings_.MasterPassword.toStdString()); }};
    RegisterPhaseAndType94Dialogs(w->document().Editors(), ui_, dialogServices, [this] { return this; }, type94);
    RegisterUserDefDialogs(
        w->document().Editors(), ui_, dialogServices, [this] { return this; },
        [this](bool confirm) { return AskPassword(this, confirm); },
        [this] { return BuildMasterPassword(settings_.MasterPassword.toStdString()); });
    ModelDialogServices models{
        [](QByteArray& text, int& top) { return Singletons().ModelEditor && Singletons().ModelEditor->EditModelStr(text, top); },
        [this](TTemplate& t, const QString& name) {
            if (supLink_)
                supLink_->EditLocal(t, name);
        },
        [this](const QString& caption, int tag) { diagrams_.ShowDiagram(caption, tag); }, [this] { diagrams_.Hide(); },
        {}, QCoreApplication::applicationDirPath()};
    RegisterModelDataDialogs(
        w->document().Editors(), ui_, dialogServices, [this] { return this; },
        [this](bool confirm) { return AskPassword(this, confirm); },
        [this] { return BuildMasterPassword(settings_.MasterPassword.toStdString()); }, models);
    auto* groups = new GroupDialogs(w->document(), ui_, w, this, [w](TRorazodObjectList& root) {
        TCompiler compiler(w->document());
        int counter = 0;
        compiler.CompileCircuit(root, counter, true, counter);
    });
    groups->Attach();
    // One forwarder serves all circuits. It holds no state, so it does not matter which window
    // calls it.
    if (!mapForward_)
        mapForward_ = std::make_unique<MapForward>();
    w->canvas().setMap(mapForward_.get());
    // A part dragged from the side bar's selection tree lands where it is
    // dropped, in the window it is dropped on.
    connect(&w->canvas(), &CircuitCanvas::selectionItemDropped, this, [this, w](const QString& item, QPoint at) {
        QAction* a = selectionMenu_ ? selectionMenu_->Item(item) : nullptr;
        // An item name the menu does not know is ignored, and so is a drop while there is no menu.
        if (!a)
            return;
        // The menu's commands go to the active circuit, so the window dropped on must be active
        // before the item is triggered. The place point is set before it too, turned from viewport
        // pixels into circuit coordinates, or the part would land at the previous point.
        mdi_->setActiveSubWindow(w);
        w->document().PlacePoint = w->canvas().viewportToVirtual(at);
        TriggerMenuItem(a);
    });
    // A closed circuit's objects go back to the system, not only to the
    // allocator: a large project closed leaves the program as small as
    // before it was opened. The window's children (its drawing with the
    // circuit) go after its destroyed signal, so the memory is handed back
    // once the event loop has them gone.
    connect(w, &QObject::destroyed, this, [] { QTimer::singleShot(0, [] { ReturnFreeMemory(); }); });
    // Gives the window to the workspace, which owns it from now on. Until it is added and shown,
    // circuitWindows does not list it.
    mdi_->addSubWindow(w);
    if (maximised)
        w->showMaximized();
    else
        w->show();
    mdi_->setActiveSubWindow(w);
    return w;
}

// Opens a project in a window of its own, or brings its window forward when it is open already.
// The recent-file list is not touched here; callers that want the file in it call UpdateReloadList
// first.
void MainWindow::OpenInNewWindow(const QString& fileName)
{
    // A project open twice would be saved twice, the later save over the
    // earlier: its window comes to the front instead.
    const QFileInfo wanted(fileName);
    for (CircuitWindow* open : circuitWindows()) {
        const QFileInfo has(open->document().FileName);
        // For files that exist, the canonical path sees through links and "..", so "/p/a/../x.qcp"
        // equals "/p/x.qcp". It is empty for a file that does not exist, and two missing files
        // would then compare equal, so in that case the absolute paths are compared.
        const bool same = wanted.exists() && has.exists()
                              ? wanted.canonicalFilePath() == has.canonicalFilePath()
                              : wanted.absoluteFilePath() == has.absoluteFilePath();
        if (same) {
            mdi_->setActiveSubWindow(open);
            ShowInformation2(ui_, QStringLiteral("The project ") + fileName + QStringLiteral(" is open already."),
                             QStringLiteral("Its window is brought to the front."));
            return;
        }
    }
    CircuitWindow* w = NewCircuit();
    sideBar_->SetUpdating(true);
    w->OpenProject(fileName);
    sideBar_->SetUpdating(false);
}

// Takes a bare name and adds folder and extension: "motor" is read from "motor.qcp" in the group
// folder. The folder setting must end in a slash. Without an open circuit nothing happens.
void MainWindow::InsertGroupFile(const QString& name)
{
    if (CircuitWindow* w = ActiveCircuit())
        w->InsertFile(settings_.GrpFileDir + name + QStringLiteral(".qcp"));
}

// Unlike InsertGroupFile this takes a full path, as the plug-in files are named by path.
void MainWindow::InsertPluginFile(const QString& path)
{
    if (CircuitWindow* w = ActiveCircuit())
        w->InsertFileAtView(path);
}

namespace {

// The number holds red in its lowest byte, then green, then blue: 0x00C08040 gives red 64, green
// 128 and blue 192. Any bit in the top byte means that it is not a plain colour, and white stands
// in for it.
QColor mainWindowColour(uint32_t c)
{
    if (c & 0xFF000000u)
        return Qt::white;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Starts from the circuit's root list and not from the level on display, so the marks go whichever
// group is open.
void clearUnopenedMarks(CircuitDocument& doc)
{
    TCompScan scan(doc.RootList);
    while (TRorazodComp* c = scan.Next())
        c->Unopened = false;
}

// The dialog's font on a circuit's text font; the colour stays.
TTextFont textFontFromQFont(const QFont& f, TTextFont t)
{
    t.Name = f.family();
    // A font given in pixels reports a point size of -1. Its pixel size is then stored as a
    // negative number: 12 points give 12, while 16 pixels give -16. The lower limit of 1 keeps the
    // stored size from being 0.
    t.Size = f.pointSize() > 0 ? f.pointSize() : -std::max(f.pixelSize(), 1);
    // One bit per style: 1 bold, 2 italic, 4 underlined, 8 struck out. Bold and underlined
    // together give 5.
    t.Style = uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
    return t;
}

} // namespace

// The callbacks through which the options dialog changes what is already on screen. They read the
// settings when called, so the dialog must have stored its new values there first.
ToolsOptionsHooks MainWindow::optionsHooks()
{
    ToolsOptionsHooks hooks;
    hooks.RecolourCircuits = [this](bool clearUnopened) {
        for (CircuitWindow* w : circuitWindows()) {
            // Clearing the marks changes only the data. The repaint at the end of the pass shows
            // it, together with the new colour and font.
            if (clearUnopened)
                clearUnopenedMarks(w->document());
            w->canvas().setBackground(mainWindowColour(settings_.Back));
            w->setTextFont(TextFontFromSetting(settings_.CircuitFont));
            w->canvas().viewport()->update();
        }
        // The map shows the same circuits, so it takes the same background.
        if (TMapForm* map = Singletons().Map) {
            map->SetBackground(mainWindowColour(settings_.Back));
            map->update();
        }
    };
    hooks.ApplyAutoSaveTimer = [this] { ApplyAutoSaveTimer(); };
    hooks.EditGlobalSettings = [this] { return caseTools_->EditGlobalSettings(this); };
    return hooks;
}

void MainWindow::EditOptions()
{
    TToolsOptionsForm form(ui_, settings_, optionsHooks(), this);
    form.ShowHelp = [this](int c) { ui_.showHelp(c); };
    form.EditIniOptions();
}

// Fills a set of fields, lets the dialog edit them, and applies them to one circuit or to all. The
// fields come from three places: the document's view and lock, the canvas's zoom and node size,
// and the program's settings. Only the first two kinds, the scale, the font and the printing
// colours are written back by the function below.
void MainWindow::EditViewOptions()
{
    CircuitWindow* w = ActiveCircuit();
    if (!w)
        return;
    const CircuitDocument& doc = w->document();
    ViewOptionFields f;
    const ViewOptions v = doc.View();
    f.pNameOn = v.ShowNodeNames;
    f.pLabelOn = v.ShowLabels;
    f.pCompOn = v.ShowComponents;
    f.pTextOn = v.ShowTexts;
    f.pPictOn = v.ShowPictures;
    f.pShapeOn = v.ShowShapes;
    f.pProbeOn = v.ShowProbes;
    f.pConnOn = settings_.ConnOn;
    f.pGridOn = settings_.GridOn;
    f.pDragInfo = settings_.DragInfo;
    f.pNoData_Warning = settings_.NoData_Warning;
    f.pBranchOutOn = settings_.BranchOutOn;
    f.pCircuitLocked = doc.CircuitLocked;
    // Rounded and not cut: a factor of 1.15 times 100 comes out just under 115 in floating point,
    // and a plain conversion would show 114.
    f.pZoomSize = int(std::lround(w->canvas().measureGrafix().ZoomFactor() * 100));
    f.pNodeSize = w->canvas().nodeSize();
    f.pWorldScale = settings_.WorldScale;
    f.pFont = ToQFont(w->textFont().ToFontSpec());
    // Shared by both callbacks, so that a circuit is treated alike whether it is changed alone or
    // with all the others.
    auto apply = [this](CircuitWindow& c, const ViewOptionFields& o, bool updated) {
        // Starts from the circuit's own view and replaces the fields the dialog has, so anything
        // else in the view stays as it was.
        ViewOptions view = c.document().View();
        view.ShowNodeNames = o.pNameOn;
        view.ShowLabels = o.pLabelOn;
        view.ShowComponents = o.pCompOn;
        view.ShowTexts = o.pTextOn;
        view.ShowPictures = o.pPictOn;
        view.ShowShapes = o.pShapeOn;
        view.ShowProbes = o.pProbeOn;
        c.document().SetView(view);
        c.document().CircuitLocked = o.pCircuitLocked;
        c.canvas().setZoomPercent(o.pZoomSize);
        c.canvas().setNodeSize(o.pNodeSize);
        c.canvas().setCircuitSize(o.pWorldScale);
        c.setTextFont(textFontFromQFont(o.pFont, c.textFont()));
        settings_.PSColors = o.pPSColors;
        // With the warning off, the marks have nothing to say and are removed. This changes the
        // picture too, which is why it forces a repaint even when the caller reports no update.
        if (!o.pNoData_Warning)
            clearUnopenedMarks(c.document());
        if (updated || !o.pNoData_Warning)
            c.canvas().viewport()->update();
    };
    ViewOptionsHooks hooks;
    hooks.ApplyToActive = [this, apply](const ViewOptionFields& o, bool updated) {
        // The active circuit is asked for at the time of applying, not taken over from the opening
        // of the dialog.
        if (CircuitWindow* c = ActiveCircuit())
            apply(*c, o, updated);
    };
    hooks.ApplyToAll = [this, apply](const ViewOptionFields& o) {
        for (CircuitWindow* c : circuitWindows())
            apply(*c, o, true);
    };
    TViewOptionsForm form(settings_, this);
    form.ShowHelp = [this](int c) { ui_.showHelp(c); };
    form.EditViewOptions(&f, hooks);
}

// Runs the connection set-up. With a circuit open the dialog may edit that document's result
// folder through the pointer; without one it gets null. The side bar then shows the program's own
// settings, so it must be filled again after an accepted change.
void MainWindow::RunZodWizard()
{
    TZodWizardForm form(ui_, settings_, this);
    form.ShowHelp = [this](int c) { ui_.showHelp(c); };
    CircuitWindow* w = ActiveCircuit();
    QString* resultDir = w ? &w->document().Settings.ResultDir : nullptr;
    const bool ok = form.Run(resultDir);
    if (ok && !w)
        sideBar_->SettingsToSideBar(true);
}

// Brings the timer in line with the settings, and must be called after either of them changes. The
// setting is in minutes: 10 gives 600000 milliseconds.
void MainWindow::ApplyAutoSaveTimer()
{
    autoSaveTimer_->setInterval(int(settings_.AutoSaveTime) * 60000);
    if (settings_.AutoSave)
        autoSaveTimer_->start();
    else
        autoSaveTimer_->stop();
}

// The flag tells SaveAll to write without asking anything, and it is dropped afterwards so that
// the next "Save All" by the user runs in the normal way.
void MainWindow::AutoSaveTimerTick()
{
    if (!settings_.AutoSave || circuitWindows().isEmpty())
        return;
    autoSaving_ = true;
    SaveAll();
    autoSaving_ = false;
}

// Saves each modified circuit in one of two ways. On the user's command it goes through
// SaveProject, which may ask for a name. With autoSaving_ set it writes directly and shows no
// dialog, since nobody may be there to answer; the timer and the exception logger use this way.
void MainWindow::SaveAll()
{
    // What stands in the side bar's fields is not in the document yet. It is read in first, and
    // before the test for changes, so that it is saved with the rest.
    if (CircuitWindow* active = ActiveCircuit())
        SideBarToSettings(*active);
    for (CircuitWindow* w : circuitWindows()) {
        if (!w->document().IsModified)
            continue;
        if (autoSaving_) {
            // The flag belongs to the class and not to one document, so it is raised only around
            // this one save. Catching the exception here makes sure that it falls again and that
            // one failed file does not keep the other circuits from being saved.
            CircuitDocument::AutoSaveMode = true;
            try {
                w->document().BackupAndSave();
            } catch (const std::exception&) {
            }
            CircuitDocument::AutoSaveMode = false;
            continue;
        }
        w->SaveProject();
        // A cancelled Save As of an unnamed circuit stops the round.
        if (!w->saveResult())
            break;
    }
}

// Closes from the newest window to the oldest and stops at the first that refuses, with false. The
// list is a copy, so windows leaving the workspace do not disturb the loop. With no circuit open
// it returns true.
bool MainWindow::CloseAllCircuits()
{
    if (CircuitWindow* active = ActiveCircuit())
        SideBarToSettings(*active);
    QList<CircuitWindow*> list = circuitWindows();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (!list[i]->close())
            return false;
    return true;
}

// Each file is judged alone: those with the extension qcp in any letter case open in turn, and
// each other one gets its own message. The recent-file list is brought up to date before the file
// is opened.
void MainWindow::DropFiles(const QStringList& files)
{
    for (const QString& f : files) {
        if (QFileInfo(f).suffix().toUpper() == QLatin1String("QCP")) {
            UpdateReloadList(f);
            OpenInNewWindow(f);
        } else {
            ShowError(ui_, QStringLiteral("Only '.qcp' project files accepted in main window"));
        }
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    // Accepts anything that carries addresses. dropEvent keeps the local files among them, and
    // DropFiles checks the extension.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e)
{
    QStringList files;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    e->acceptProposedAction();
    DropFiles(files);
}

bool MainWindow::event(QEvent* e)
{
    // Status tips go into the label. The status bar's own way of showing them would cover the
    // mode, the progress and the other left-hand fields while a tip is up. An empty tip, sent when
    // the pointer leaves an entry, clears the label.
    if (e->type() == QEvent::StatusTip) {
        helpTextLabel_->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------- status

void MainWindow::ShowStatus(const QString& text)
{
    statusLabel_->setText(text);
    statusLabel_->setToolTip(text);
    // The field widens to the text, up to half the status bar; a longer
    // text is cut at its end, whole in the tool tip.
    const int want = statusLabel_->fontMetrics().horizontalAdvance(text) + 24;
    // The upper limit is never below the lower one, which std::clamp requires. A bar 300 wide
    // gives 180 and not 150. With a bar 1000 wide the limit is 500, so a text that wants 620 gets
    // 500 and is cut.
    const int most = std::max(kProgressWidth, statusBar()->width() / 2);
    progress_->setMinimumWidth(std::clamp(want, kProgressWidth, most));
    // Shown at once during long work; user input waits for the loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::SetRunState(bool running)
{
    // Set before anything else, because ShowStatus lets timer events through. UpdateActions may
    // run during that call and must find the new state, or it could disable the action that stops
    // the run.
    engineRunning_ = running;
    QAction* run = action(QStringLiteral("aRunZod"));
    run->setCheckable(true);
    if (running) {
        ShowStatus(QStringLiteral("Zod running"));
        ActionIcons::setFace(run, true);
        // A click on a checkable action has already flipped its tick, so the tick is set outright
        // to match the real state.
        run->setChecked(true);
        run->setStatusTip(QStringLiteral("Cancel current execution process"));
        run->setText(QStringLiteral("Stop Zod"));
    } else {
        ShowStatus(QStringLiteral("Zod finished"));
        ActionIcons::setFace(run, false);
        run->setChecked(false);
        run->setStatusTip(QStringLiteral("Compile + Run current file"));
        run->setText(QStringLiteral("Run Zod"));
    }
}

// The limits keep a value such as 104 or -1 inside the bar's range; QProgressBar ignores values
// outside its range and would go on showing the old one.
void MainWindow::SetProgress(int percent) { progress_->setValue(std::clamp(percent, 0, 100)); }

void MainWindow::SetModifiedLabel(bool modified)
{
    modifiedLabel_->setText(modified ? QStringLiteral("Modified") : QString());
}

void MainWindow::SetModeLabel(int mode)
{
    // A locked circuit shows the lock text instead of any of the modes 0 to 8. showLock writes the
    // label in this case and does not call back here. It calls this method only when the lock
    // goes, so the two do not chase each other.
    if (const CircuitWindow* w = ActiveCircuit(); w && w->document().CircuitLocked && mode >= 0 && mode <= 8) {
        showLock(true);
        return;
    }
    static const char* const texts[] = {"MODE: EDIT", "MODE: DRAW LINE", "MODE: DRAW RECTANGLE",
                                        "MODE: DRAW ELLIPSE", "MODE: DRAW ARROW", "MODE: EDIT TEXT"};
    QString text;
    // Only the modes with a text are covered. Any other number leaves the label empty.
    if (mode >= 0 && mode <= 5)
        text = QString::fromLatin1(texts[mode]);
    else if (mode == 8)
        text = QStringLiteral("MODE: COMPRESS");
    modeLabel_->setText(text);
    const std::pair<const char*, int> tools[] = {
        {"aDrawLine", 1}, {"aDrawRectangle", 2}, {"aDrawEllipse", 3}, {"aDrawArrow", 4}, {"aEditText", 5}};
    // At most one tool button stays down. Mode 0 matches none of the numbers and so releases them
    // all.
    for (const auto& [name, m] : tools)
        action(QString::fromLatin1(name))->setChecked(mode == m);
}

// Writes both boxes without acting on the canvas. Setting a text sends the same signal as the
// user's typing, and the flag makes the two handlers ignore it; otherwise a rounded percentage
// would be sent back as a new zoom.
void MainWindow::ShowZoomAndNode(int zoomPercent, int nodeSize)
{
    settingBoxes_ = true;
    zoomBox_->setCurrentText(QString::number(zoomPercent));
    nodeBox_->setCurrentText(QString::number(nodeSize));
    settingBoxes_ = false;
}

// Runs at every change of the text, so typing 150 passes through 1 and 15 on the way. A text that
// is not a whole number, such as an empty one, counts as 100. Nothing happens while the program
// itself fills the box or when no circuit is open.
void MainWindow::zoomBoxChanged(const QString& text)
{
    CircuitWindow* w = ActiveCircuit();
    if (settingBoxes_ || !w)
        return;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    w->canvas().setZoomPercent(ok ? v : 100);
}

// Works like zoomBoxChanged, with 100 again standing in for text that is not a number.
void MainWindow::nodeBoxChanged(const QString& text)
{
    CircuitWindow* w = ActiveCircuit();
    if (settingBoxes_ || !w)
        return;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    w->canvas().setNodeSize(ok ? v : 100);
}

// Keeps both states for CurrentActionState and sets the two actions at once, without waiting for
// the next tick. An empty caption brings back the plain "&Undo" or "&Redo".
void MainWindow::UndoActionsChanged(const UndoActionState& undo, const UndoActionState& redo)
{
    undo_ = undo;
    redo_ = redo;
    QAction* u = action(QStringLiteral("aUndo"));
    QAction* r = action(QStringLiteral("aRedo"));
    u->setText(undo.Caption.isEmpty() ? QStringLiteral("&Undo") : undo.Caption);
    r->setText(redo.Caption.isEmpty() ? QStringLiteral("&Redo") : redo.Caption);
    u->setEnabled(undo.Enabled);
    r->setEnabled(redo.Enabled);
    // Every edit passes here: the project tree follows it.
    if (sideBar_)
        sideBar_->CircuitEdited();
}

void MainWindow::CircuitWindowsOpen(bool open)
{
    // While circuits are open they take F1 for their own help.
    action(QStringLiteral("aHelpMain"))->setShortcut(open ? QKeySequence() : helpShortCut_);
    // With the last circuit gone, the shared parts return to their state without a circuit: both
    // boxes at 100, the program's settings in the side bar, and the map hidden with its tick taken
    // off.
    if (!open) {
        ShowZoomAndNode(100, 100);
        sideBar_->SettingsToSideBar(true);
        if (TMapForm* m = Singletons().Map)
            m->hide();
        action(QStringLiteral("aMapWindow"))->setChecked(false);
    }
}

void MainWindow::CircuitWindowGoing(CircuitWindow& w)
{
    if (sideBar_)
        sideBar_->CircuitGoing(w);
}

// Asks before a window with running programs is closed. An empty text means that nothing runs and
// the window may go without a question. Anything but Yes returns false, and the runs go on.
bool MainWindow::MayCloseWhileRunning(CircuitWindow& w)
{
    const QString what = runs_->runningText(w);
    if (what.isEmpty())
        return true;
    if (ShowMessageBox2(ui_, what, QStringLiteral("Closing the project stops them. Close it?"), DlgType::Confirmation,
                        mbYesNo) != ModalResult::Yes)
        return false;
    // The runs end with the window and report nothing more: what they
    // showed goes now.
    runs_->of(w).Abandon();
    ShowStatus(QString());
    SetProgress(0);
    return true;
}

void MainWindow::RefreshMap()
{
    if (TMapForm* m = Singletons().Map)
        m->RefreshMap();
}

// A hidden bar counts as 0, so the map window placed with this number moves up when the bar is
// off.
int MainWindow::toolBarHeight() const { return toolBar_ && toolBar_->isVisible() ? toolBar_->height() : 0; }

void MainWindow::SetDrawingToggles(bool rubberBands, bool drawLine3)
{
    action(QStringLiteral("aRubberBands"))->setChecked(rubberBands);
    action(QStringLiteral("aDrawLine3"))->setChecked(drawLine3);
}

void MainWindow::ShowObjectMenu(CircuitWindow& w, QPoint globalPos)
{
    // The enabling and the hide caption as they stand for this object.
    UpdateActions();
    objectMenu_->popup(globalPos);
}

void MainWindow::ShowSelectionMenu(CircuitWindow& w, QPoint globalPos) { selectionMenu_->popup(globalPos); }

// Lends the editing keys to an in-place text editor and takes them back. Switching off stores an
// action's keys in a property of the action and clears them, so that Del or Ctrl+C reaches the
// text. Switching on restores them and removes the property.
void MainWindow::SetEditingShortcuts(bool on)
{
    // Each action keeps the keys it had while an in-place editor holds them.
    static const char* const names[] = {"aDelete", "aCopy", "aPaste", "aCut", "aZoomOut", "aZoomIn"};
    for (const char* name : names) {
        QAction* a = action(QString::fromLatin1(name));
        const QVariant kept = a->property("editingKeys");
        // The stored property shows which state the action is in. A second call with the same
        // value therefore does nothing; without this test, switching off twice would store the
        // empty list over the real keys.
        if (on && kept.isValid()) {
            a->setShortcuts(kept.value<QList<QKeySequence>>());
            a->setProperty("editingKeys", QVariant());
        } else if (!on && !kept.isValid()) {
            a->setProperty("editingKeys", QVariant::fromValue(a->shortcuts()));
            a->setShortcuts({});
        }
    }
}

// Makes the dialog helper for one command on one circuit. Callers use it as a temporary that lives
// until the statement ends, which covers the dialog they open. The callbacks hold the window by
// reference, so the helper must not be kept longer than the window.
std::unique_ptr<WindowObjectDialogs> MainWindow::ObjectDialogsOf(CircuitWindow& w)
{
    WindowObjectDialogs::Hooks hooks;
    hooks.SideBarToSettings = [this, &w] { SideBarToSettings(w); };
    hooks.TextEditor = [this](const QString& fileName) { TextEdit(fileName); };
    hooks.EditNode = [this](TRorazodComp& comp, int nodeNo) {
        TNodeDataForm form(ui_, this);
        return form.InputNode(comp, nodeNo);
    };
    hooks.EditOptimization = [] {
        if (TOptimizationForm* f = Singletons().Optimization)
            f->EditOptimization();
    };
    hooks.MakeNodeNames = [this, &w] { runs_->of(w).MakeNodeNames(); };
    // The variables of the last run first: they are what a plot can show now.
    hooks.OutputNames = [this, &w] {
        // The plot file and the circuit may write a name with other spacing
        // or letter case ("v: BUS" and "V:BUS"): one entry per name.
        const auto key = [](const QString& n) { return n.toUpper().remove(QLatin1Char(' ')); };
        QStringList names;
        QSet<QString> seen;
        // The plot file's names come first and the circuit's outputs after them. Of two spellings
        // of one name the first met is kept, so the one from the plot file wins. Blank names are
        // left out.
        for (const QStringList& from : {PlotFileCurveNames(runs_->of(w).LastRunFile(QStringLiteral(".pl4"))),
                                        GetOutputs(w.document().RootList, w.document().Header)})
            for (const QString& n : from)
                if (!n.trimmed().isEmpty() && !seen.contains(key(n))) {
                    seen.insert(key(n));
                    names << n;
                }
        return names;
    };
    hooks.PlotChosen = [this, &w] { runs_->of(w).ReloadLastResults(); };
    hooks.LocalSettings = [this, &w](bool& changed) { return caseTools_->EditSettings(w, changed); };
    hooks.EditOutput = [this, &w](TRorazodObjectList&) { caseTools_->EditOutputs(w); };
    hooks.LineCheck = [this, &w](double) { caseTools_->LineCheck(w); };
    hooks.ShowLinePhasors = [this, &w](const QString& lisFile) { caseTools_->ShowLinePhasors(w, lisFile); };
    return std::make_unique<WindowObjectDialogs>(w, ui_, settings_, this, std::move(hooks));
}

void MainWindow::OpenObject(CircuitWindow& w, TRorazodObject* obj, int part)
{
    ObjectDialogsOf(w)->Commands().OpenObject(obj, part);
}

void MainWindow::EditSelectionData(CircuitWindow& w) { ObjectDialogsOf(w)->Commands().EditSelectionData(); }

bool MainWindow::InputConnData(CircuitWindow& w, TRorazodConn& conn) { return ObjectDialogsOf(w)->InputConnData(conn); }

void MainWindow::PlotChartCommand(CircuitWindow& w, const PlotChartPeer* chart, bool checked, int command)
{
    ObjectDialogsOf(w)->Commands().PlotChartCommand(chart, checked, command);
}

void MainWindow::SettingsToSideBar(CircuitWindow& w) { sideBar_->SettingsToSideBar(); }

void MainWindow::SideBarToSettings(CircuitWindow& w) { sideBar_->SideBarToSettings(); }

// ---------------------------------------------------------------- recent files and user commands

bool MainWindow::UpdateReloadList(const QString& fileName)
{
    // Returns whether the file exists, which reloadRecent uses to decide between opening it and an
    // error message. An empty name counts as not existing, so a call with one only refreshes the
    // entries.
    const bool exists = !fileName.isEmpty() && QFileInfo(fileName).isFile();
    UpdateRecentFiles(settings_.RecentFiles, fileName, exists, kRecentFileSlots);
    // Goes through all slots and not only the filled ones. With two files in the list, the slots
    // after them get an empty name and are hidden, so entries of a longer list do not linger.
    for (int i = 0; i < kRecentFileSlots; ++i) {
        QAction* a = action(QStringLiteral("aReload%1").arg(i));
        const QString name = i < settings_.RecentFiles.size() ? settings_.RecentFiles[i] : QString();
        // The file name is the data; in the caption a '&' is a plain letter.
        a->setData(name);
        a->setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setVisible(i < settings_.RecentFiles.size());
    }
    return exists;
}

void MainWindow::DropRecentFile(const QString& fileName)
{
    // Every entry equal to the name goes, and the refresh moves the later files up into the freed
    // slots.
    settings_.RecentFiles.removeAll(fileName);
    UpdateReloadList(QString());
}

void MainWindow::reloadRecent(int index)
{
    // The path is read from the action's data and not from its caption, where each '&' has been
    // doubled.
    const QString name = action(QStringLiteral("aReload%1").arg(index))->data().toString();
    // The list is brought up to date before it is read: an existing file stands at its front after
    // this call, even though it may have been further down before.
    if (UpdateReloadList(name))
        OpenInNewWindow(settings_.RecentFiles.front());
    else
        ShowError(ui_, QStringLiteral("File does not exist in present system."));
}

// Shows the user's commands in the "aCommand" slots. Slots from BatchJobCount on are hidden. The
// table of actions must hold a name for every slot number up to kBatchJobSlots.
void MainWindow::UpdateCommands()
{
    for (int i = 0; i < kBatchJobSlots; ++i) {
        QAction* a = action(QStringLiteral("aCommand%1").arg(i));
        a->setText(settings_.BatchJobs[size_t(i)].Name);
        a->setVisible(i < settings_.BatchJobCount);
    }
}

// ---------------------------------------------------------------- enabling

QAction* MainWindow::action(const QString& name) const { return actions_->get(name); }

// Collects in one structure what the enabling rules need, so that the rules themselves touch
// neither windows nor documents. Without an active circuit, the fields about selection, group
// level and lock keep their default values.
ActionState MainWindow::CurrentActionState() const
{
    ActionState s;
    const QList<CircuitWindow*> all = circuitWindows();
    s.Circuits = int(all.size());
    for (CircuitWindow* w : all)
        s.AnyModified = s.AnyModified || w->document().IsModified;
    s.ClipboardHasCircuit = ClipboardHasFormat(kCircuitMime);
    if (CircuitWindow* w = ActiveCircuit()) {
        const CircuitDocument& doc = w->document();
        s.ActiveModified = doc.IsModified;
        s.Selected = doc.SelectList.Count();
        // An empty selection gives null here, and the fields about the first object then stay at
        // their defaults.
        if (const TRorazodObject* first = doc.SelectList.GetItem(0)) {
            s.FirstSelectedIsComponent = IsComponentClass(first->Class());
            if (first->Class() == ObjClass::Pict) {
                // A picture that a turn turns: one this program can turn,
                // with its rotate attribute.
                const auto* p = static_cast<const TRorazodPict*>(first);
                s.FirstSelectedIsPictureOfKind = p->PictFlag != 0 && p->CanTurn();
            }
        }
        s.CanCompress = doc.CanCompress();
        s.CanEditGroup = doc.CanEditGroup();
        // The list being edited is the root list at the top level and another one inside a group,
        // so comparing the addresses tells the two apart.
        s.InsideGroup = doc.ActiveList != &doc.RootList;
        s.LevelObjects = doc.ActiveList->Count();
        s.UndoEnabled = undo_.Enabled;
        s.RedoEnabled = redo_.Enabled;
        s.PopupObjectHidden = doc.IsPopupObjectHidden();
        s.Locked = doc.CircuitLocked;
    }
    return s;
}

// Works out which commands can be used and applies that to actions and boxes. It runs from the
// timer and also directly where a change must show at once, as before the object menu opens. A new
// command with no rule is enabled as soon as its name leaves missing_.
void MainWindow::UpdateActions()
{
    const ActionState s = CurrentActionState();
    // Each state is worked out whole and set only where it changes: an
    // action told its state again tells every menu and button that shows
    // it, and they repaint, several times a second in an idle window.
    QHash<QAction*, bool> want;
    // Every action starts as enabled unless it is still in missing_. Undo and redo are left out,
    // since UndoActionsChanged sets them; a rule that names them still applies.
    for (QAction* a : actions_->all())
        if (!a->objectName().startsWith(QLatin1String("aUndo")) && !a->objectName().startsWith(QLatin1String("aRedo")))
            want[a] = !missing_.contains(a->objectName());
    const auto setEnabled = [](QWidget* w, bool on) {
        if (w->isEnabled() != on)
            w->setEnabled(on);
    };
    for (const auto& [name, on] : EvaluateActionRules(s)) {
        // A rule can only narrow: a name still in missing_ stays disabled even when its rule
        // allows it.
        const bool enabled = on && !missing_.contains(name);
        if (name == QLatin1String("sbComboBoxZoom"))
            setEnabled(zoomBox_, enabled);
        else if (name == QLatin1String("sbComboBoxNode"))
            setEnabled(nodeBox_, enabled);
        else if (QAction* a = action(name))
            want[a] = enabled;
    }
    // The engine run can always be stopped.
    if (engineRunning_)
        want[action(QStringLiteral("aRunZod"))] = true;
    // Reading the current state first is what saves the repaints: in an idle window no action is
    // set at all.
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        if (it.key()->isEnabled() != it.value())
            it.key()->setEnabled(it.value());
    QAction* hide = action(QStringLiteral("aHide"));
    hide->setText(HideActionCaption(s));
    ActionIcons::setFace(hide, s.PopupObjectHidden);
    QAction* resultDir = action(QStringLiteral("aResultDir"));
    const CircuitWindow* w = ActiveCircuit();
    resultDir->setStatusTip(w ? w->document().ResultDir() : QString());
    resultDir->setToolTip(w ? w->document().ResultDir() : QStringLiteral("Result Dir"));
    // Without a circuit the lock counts as open, which also takes a leftover lock text off the
    // mode label.
    showLock(w && w->document().CircuitLocked);
}

// Makes the lock action and the mode label show the given state. The text names what the next
// click will do: a locked circuit offers "Unlock circuit".
void MainWindow::showLock(bool locked)
{
    QAction* lock = action(QStringLiteral("aLockCircuit"));
    lock->setText(locked ? QStringLiteral("Unlock circuit") : QStringLiteral("Lock circuit"));
    ActionIcons::setFace(lock, locked);
    if (lock->isChecked() != locked)
        lock->setChecked(locked);
    // The mode a locked circuit is in: no editing of any kind.
    static const QString kLocked = QStringLiteral("MODE: LOCKED");
    if (locked && modeLabel_->text() != kLocked) {
        modeLabel_->setText(kLocked);
    } else if (!locked && modeLabel_->text() == kLocked) {
        // Leaving the lock, the label returns to the circuit's own mode, or to the edit mode when
        // there is none. The label's text itself tells whether the lock was on show, so a normal
        // mode text is not rewritten at every tick.
        const CircuitWindow* w = ActiveCircuit();
        SetModeLabel(w ? w->document().EditMode : 0);
    }
}

// Tells the user why nothing happened. The text stays until another tip replaces it or the circuit
// is unlocked, which clears it.
void MainWindow::EditRefusedLocked(CircuitWindow& w)
{
    helpTextLabel_->setText(QStringLiteral("The circuit is locked: View > Unlock circuit lets it change."));
    QApplication::beep();
}

// ---------------------------------------------------------------- actions

void MainWindow::forward(const char* name, bool sync, std::function<void(CircuitWindow&)> fn)
{
    // The common path of commands that work on a circuit. The active window is looked up when the
    // action is triggered, and without one nothing is done. With sync set, the side bar's fields
    // are read into the document first, so saving and running see what was just typed. Afterwards
    // the circuit is repainted if its window is still open.
    connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, sync, fn = std::move(fn)] {
        CircuitWindow* w = ActiveCircuit();
        if (!w)
            return;
        if (sync)
            SideBarToSettings(*w);
        fn(*w);
        // The window may have closed itself.
        if (circuitWindows().contains(w))
            w->document().Repaint();
    });
}

// For commands that do not need a circuit or find it themselves. Unlike forward it neither reads
// the side bar nor repaints.
void MainWindow::handle(const char* name, std::function<void()> fn)
{
    connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
}

void MainWindow::wireActions()
{
    // Every action starts as missing, and a name leaves the set when its command has a handler:
    // here by way of kWired, later in wireRunActions and the methods it calls. A new command needs
    // both steps, the handler and the removal; with the handler alone UpdateActions keeps it
    // disabled.
    for (QAction* a : actions_->all())
        missing_.insert(a->objectName());
    for (const char* name : kWired)
        missing_.remove(QString::fromLatin1(name));

    using W = CircuitWindow;
    forward("aCut", false, [](W& w) { w.document().CutSelection(); });
    forward("aCopy", false, [](W& w) { w.document().CopySelection(); });
    // A plot copied holds its curves' names, not their points.
    forward("aPaste", false, [this](W& w) {
        // Plots are filled only when the paste took place.
        if (w.Paste(false))
            runs_->of(w).FillEmptyPlots();
    });
    forward("aPasteKeepNames", false, [this](W& w) {
        if (w.Paste(true))
            runs_->of(w).FillEmptyPlots();
    });
    forward("aDuplicate", false, [this](W& w) {
        w.document().DuplicateSelection();
        runs_->of(w).FillEmptyPlots();
    });
    forward("aDelete", false, [](W& w) { w.document().DeleteSelection(); });
    forward("aCopyGraphics", false, [](W& w) { w.CopyGraphics(); });
    forward("aUndo", false, [](W& w) { w.document().Undo(); });
    forward("aRedo", false, [](W& w) { w.document().Redo(); });
    forward("aSelectAll", false, [](W& w) { w.document().SelectAll(true); });
    forward("aSelectNone", false, [](W& w) { w.document().UnselectAll(); });
    forward("aSelectProperties", false, [](W& w) { w.document().SelectByProperties(); });
    forward("aSelectOverlapped", false, [](W& w) { w.document().SelectOverlapped(); });
    // Angles count anticlockwise, so a turn to the left is 90 and one to the right is 270 instead
    // of -90.
    forward("aRotateL", false, [](W& w) { w.document().RotateSelection(90); });
    forward("aRotateR", false, [](W& w) { w.document().RotateSelection(270); });
    forward("aFlip", false, [](W& w) { w.document().FlipComponent(); });
    forward("aCompress", false, [](W& w) { w.document().CompressSelection(); });
    forward("aExtract", false, [](W& w) { w.document().ExtractGroup(); });
    forward("aEditGroup", false, [](W& w) { w.document().EditGroup(); });
    forward("aEditCircuit", false, [](W& w) { w.document().EditCircuit(); });
    forward("aCentreCircuit", false, [](W& w) { w.canvas().centreCircuit(); });
    forward("aSendConnBack", false, [this](W& w) {
        w.document().SendConnectionsBack();
        // The command changes the order of the objects, and the project tree is built again to
        // match.
        sideBar_->BuildProjectTree();
    });
    forward("aFindNode", false, [](W& w) { w.document().FindNode(); });
    forward("aFindNextNode", false, [](W& w) { w.document().FindNextNode(); });
    forward("aFindVar", false, [](W& w) { w.document().FindVariable(); });
    forward("aFindNextVar", false, [](W& w) { w.document().FindNextVariable(); });
    forward("aHide", false, [](W& w) { w.document().ToggleHideSelection(); });
    forward("aImport", false, [](W& w) { w.ImportProject(); });
    forward("aSave", true, [](W& w) { w.SaveProject(); });
    forward("aSaveAs", true, [](W& w) { w.SaveProjectAs(); });
    // Edits the program's solver settings and not the circuit's, although it needs an open
    // circuit, as every forwarded command does.
    forward("aSolverSettings", true, [this](W&) {
        solver::TSolverSettingsForm dialog(this);
        dialog.ShowSolverSettings(settings_.SolverSettings);
    });
    forward("aRefresh", false, [](W& w) { w.canvas().repaintAll(); });
    forward("aZoomIn", false, [this](W& w) {
        w.canvas().zoomIn();
        // The canvas decides the new step, and the boxes are then set from it, with their handlers
        // held off by ShowZoomAndNode.
        ShowZoomAndNode(w.canvas().view().RoundedZoomPercent(), w.canvas().nodeSize());
    });
    forward("aZoomOut", false, [this](W& w) {
        w.canvas().zoomOut();
        ShowZoomAndNode(w.canvas().view().RoundedZoomPercent(), w.canvas().nodeSize());
    });
    forward("aLockCircuit", false, [this](W& w) {
        // Turns the lock over and then calls UpdateActions directly, so that the label, the icon
        // and the enabled commands change with the click and not at the next tick.
        CircuitDocument& doc = w.document();
        doc.CircuitLocked = !doc.CircuitLocked;
        // A drawing tool chosen before the lock is let go with it.
        if (doc.CircuitLocked && doc.EditMode >= 1 && doc.EditMode <= 5)
            w.SetDrawTool(0);
        if (!doc.CircuitLocked)
            helpTextLabel_->clear();
        UpdateActions();
    });
    forward("aRubberBands", false, [this](W& w) {
        w.document().RubberBands = !w.document().RubberBands;
        // The click has already flipped the tick. It is set again from the document, whose flag is
        // the one that counts, as each circuit has its own.
        action(QStringLiteral("aRubberBands"))->setChecked(w.document().RubberBands);
    });
    forward("aDrawLine3", false, [this](W& w) {
        w.document().DrawLine3 = !w.document().DrawLine3;
        action(QStringLiteral("aDrawLine3"))->setChecked(w.document().DrawLine3);
    });
    // A tool's button pressed again lets it go: back to the edit mode.
    const std::pair<const char*, int> tools[] = {
        {"aEditText", 5}, {"aDrawLine", 1}, {"aDrawRectangle", 2}, {"aDrawEllipse", 3}, {"aDrawArrow", 4}};
    for (const auto& tool : tools)
        forward(tool.first, false, [mode = tool.second](W& w) {
            w.SetDrawTool(w.document().EditMode == mode ? 0 : mode);
        });
    forward("aDrawPicture", false, [](W& w) { w.placing().AddPicture(); });
    forward("aDrawFile", false, [](W& w) { w.placing().AddFileObject(QString()); });
    forward("aDrawPlot", false, [](W& w) { w.placing().AddPlot(); });
    forward("aSortModels", false, [this](W& w) { ObjectDialogsOf(w)->Commands().SortModels(); });
    forward("aReloadIcons", false, [this](W& w) { ObjectDialogsOf(w)->Commands().ReloadIcons(); });
    forward("aReloadDataProperties", false, [this](W& w) { ObjectDialogsOf(w)->Commands().ReloadDataProperties(); });
    forward("aPop2open", false, [](W& w) { w.OpenPopupObject(); });
    forward("aBringForward", false, [this](W&) { orderCommand(int(OrderCommand::BringForward)); });
    forward("aSendBackward", false, [this](W&) { orderCommand(int(OrderCommand::SendBackward)); });
    forward("aBringToFront", false, [this](W&) { orderCommand(int(OrderCommand::BringToFront)); });
    forward("aSendToBack", false, [this](W&) { orderCommand(int(OrderCommand::SendToBack)); });
    forward("aResultDir", false, [this](W& w) {
        // A cancelled choice comes back empty and leaves the folder alone. The slash is added
        // because file names are appended directly to it.
        const QString chosen = ui_.chooseFolder(QStringLiteral("Specify result directory"), w.document().ResultDir());
        if (!chosen.isEmpty())
            w.document().Settings.ResultDir = withSlash(chosen);
    });
    forward("aSetCircuitFont", false, [this](W& w) {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, ToQFont(w.document().CaptionFont()), this);
        if (ok)
            w.document().SetCaptionFont(FromQFont(f));
        w.canvas().repaintAll();
    });

    handle("aNew", [this] {
        CircuitWindow* w = NewCircuit();
        // Only a new circuit is given its result folder here; a project opened from a file does
        // not pass this way.
        w->document().InitResultFolder(settings_.ResInPrj, settings_.ZodFileDir);
    });
    handle("aOpen", [this] { openChosenFile(); });
    handle("aExport", [this] { exportSelection(); });
    handle("aSaveAll", [this] { SaveAll(); });
    handle("aClose", [this] {
        if (CircuitWindow* w = ActiveCircuit())
            w->close();
    });
    handle("aCloseAll", [this] { CloseAllCircuits(); });
    handle("aMapWindow", [this] {
        TMapForm* m = Singletons().Map;
        if (!m)
            return;
        // Showing needs no tick, since the click has set it. Hiding clears it outright, which also
        // holds if the tick and the window were out of step before.
        if (m->isVisible()) {
            m->hide();
            action(QStringLiteral("aMapWindow"))->setChecked(false);
        } else {
            m->PlaceBeside(this, toolBarHeight());
            m->show();
        }
    });
    handle("aExit", [this] { close(); });
    handle("aTileH", [this] { tile(true); });
    handle("aTileV", [this] { tile(false); });
    handle("aCascade", [this] { cascade(); });
    handle("aArrangeIcons", [this] { arrangeIcons(); });
    handle("aStatusBarToggle", [this] {
        statusBarVisible_ = !statusBarVisible_;
        setBarsVisible();
    });
    handle("aSideBar", [this] {
        // Read from the tick, which the click has just changed, while the other two bars turn
        // their own flag over. setBarsVisible then brings ticks and bars together in all three
        // cases.
        sidebarVisible_ = action(QStringLiteral("aSideBar"))->isChecked();
        setBarsVisible();
    });
    handle("aToolBar", [this] {
        toolbarVisible_ = !toolbarVisible_;
        setBarsVisible();
    });
    handle("aSaveOptions", [this] {
        settings_.ToolbarVisible = toolbarVisible_;
        settings_.SidebarVisible = sidebarVisible_;
        settings_.StatusBarVisible = statusBarVisible_;
        SaveAllSettings(settings_, ui_);
    });
    handle("aHelpTopics", [this] { helpDesk_->ShowContents(); });
    handle("aHelpMain", [this] { ui_.showHelp(HelpContextOf(*this)); });
    // There is no outside address built in: the home page is the help
    // book's front page.
    handle("aWeb", [this] { helpDesk_->ShowFrontPage(); });
    for (int i = 0; i < kRecentFileSlots; ++i)
        connect(action(QStringLiteral("aReload%1").arg(i)), &QAction::triggered, this, [this, i] { reloadRecent(i); });
    wireRunActions();
}

// Connects the commands that run programs, print or open tools, and takes their names out of
// missing_. It must be called after wireActions has filled that set, or the removals would be
// undone.
void MainWindow::wireRunActions()
{
    for (const char* name : {"aRunZod", "aExecuteZod", "aMakeZodFile", "aMakeNodeNames", "aSolver", "aRunPlot",
                             "aSaveMetafile", "aPrint", "aPrintSetup"})
        missing_.remove(QString::fromLatin1(name));
    using W = CircuitWindow;
    // While the engine runs, the run action stops the runs of every window.
    handle("aRunZod", [this] {
        // One action both starts and stops. Connected with handle and not with forward, because
        // stopping must work whichever window is active. The cancel flag is raised before the runs
        // are stopped, so that work looking only at that flag ends too.
        if (engineRunning_) {
            runs_->raiseCancel();
            for (CircuitWindow* w : circuitWindows())
                if (runs_->of(*w).Running())
                    runs_->of(*w).StopZod();
            SetRunState(false);
            return;
        }
        CircuitWindow* w = ActiveCircuit();
        if (!w)
            return;
        SideBarToSettings(*w);
        // A cancel left over from earlier work is taken and dropped here, so that it does not stop
        // the new run at its first check.
        runs_->takeCancel();
        runs_->of(*w).RunZod();
    });
    forward("aExecuteZod", true, [this](W& w) {
        runs_->takeCancel();
        runs_->of(w).RunZodFile(0);
    });
    forward("aMakeZodFile", true, [this](W& w) { runs_->of(w).SaveDeckAs(); });
    forward("aMakeNodeNames", true, [this](W& w) { runs_->of(w).MakeNodeNames(); });
    forward("aSolver", true, [this](W& w) {
        runs_->takeCancel();
        runs_->of(w).RunSolver();
    });
    forward("aRunPlot", false, [this](W& w) { runs_->commandsOf(w).RunPlotProgram(); });
    for (const char* name : {"aEditZodFile", "aViewLISFile", "aTextEditor", "aImportPowerSystem", "aToolsOptions",
                             "aViewOptions", "aHelpAbout", "aZodWizard"})
        missing_.remove(QString::fromLatin1(name));
    forward("aEditZodFile", false,
            [this](W& w) { ObjectDialogsOf(w)->Commands().EditDeckFile(runs_->of(w).ZodNames().value(0)); });
    forward("aViewLISFile", false, [this](W& w) { runs_->commandsOf(w).ViewLisFile(); });
    forward("aImportPowerSystem", false, [this](W& w) {
        // Asked before the dialog opens, so that nobody goes through a whole import that a locked
        // circuit would then refuse.
        if (w.document().EditRefused())
            return;
        TImportSystemForm form(ui_, settings_, this);
        form.ImportInto(w.document());
    });
    handle("aToolsOptions", [this] { EditOptions(); });
    handle("aViewOptions", [this] { EditViewOptions(); });
    handle("aHelpAbout", [this] {
        TAboutBox about(this);
        about.ShowHelp = [this](int c) { ui_.showHelp(c); };
        about.exec();
    });
    handle("aZodWizard", [this] { RunZodWizard(); });
    handle("aTextEditor", [this] {
        TOutsideProgram outside(settings_, *this);
        outside.EditTextFile(QString());
    });
    missing_.remove(QStringLiteral("aOptimize"));
    handle("aOptimize", [] {
        if (TOptimizationForm* f = Singletons().Optimization)
            f->EditOptimization();
    });
    for (int i = 0; i < kBatchJobSlots; ++i) {
        const QString name = QStringLiteral("aCommand%1").arg(i);
        missing_.remove(name);
        connect(action(name), &QAction::triggered, this, [this, i] {
            // The slot number is bound when the action is connected, and the command behind it is
            // looked up at the click, so commands edited later need no new connection.
            if (CircuitWindow* w = ActiveCircuit())
                runs_->commandsOf(*w).RunCommand(i);
        });
    }
    for (const char* name : {"aZodSettings", "aOutput", "aLineCheck", "aLinePhasors", "aEditCommands"})
        missing_.remove(QString::fromLatin1(name));
    forward("aZodSettings", true, [this](W& w) { ObjectDialogsOf(w)->Commands().EditSettings(); });
    forward("aOutput", true, [this](W& w) { ObjectDialogsOf(w)->Commands().EditOutputs(); });
    forward("aLineCheck", true, [this](W& w) { ObjectDialogsOf(w)->Commands().LineCheck(); });
    forward("aLinePhasors", true, [this](W& w) {
        const TCircuitRuns& runs = runs_->of(w);
        // Passes both the name of the last listing file and whether a run took place, because a
        // name alone does not show that there are results.
        ObjectDialogsOf(w)->Commands().ShowLinePhasors(runs.LastRunFile(QStringLiteral(".lis")), runs.HasRun());
    });
    handle("aEditCommands", [this] {
        // The commands belong to the program, yet the dialog opens only while a circuit is open.
        if (ActiveCircuit())
            caseTools_->EditCommands();
    });
    handle("aSaveMetafile", [this] { saveMetafile(); });
    wireLibraryEditors();
    wireSupportEditor();
    wireModelTools();
    handle("aPrint", [this] { printCircuit(); });
    handle("aPrintSetup", [this] { printSetup(); });
}

// Proposes the project's folder with the circuit's own base name: a circuit "net.v2.qcp" is
// offered as "net.v2.svg", since only the last extension is dropped.
void MainWindow::saveMetafile()
{
    CircuitWindow* w = ActiveCircuit();
    if (!w)
        return;
    const QString base = QFileInfo(w->fileName()).completeBaseName();
    QString file = ui_.saveFileName(QStringLiteral("Save Metafile"), withSlash(settings_.ProFileDir) + base + ".svg",
                                    QStringLiteral("SVG pictures (*.svg)|*.svg|All files|*.*"));
    if (file.isEmpty())
        return;
    // Only a name without any extension gets ".svg"; another extension typed by the user is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".svg");
    if (!w->SaveMetafile(file))
        ShowError(ui_, QStringLiteral("Cannot write file ") + file);
}

void MainWindow::printCircuit()
{
    CircuitWindow* w = ActiveCircuit();
    if (!w)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The printer object lives only for this job. The layout chosen in printSetup reaches it
    // through pageLayout_; what is changed in the print dialog itself is not stored.
    printer.setPageLayout(pageLayout_);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    w->PrintCircuit(printer);
}

// Changes nothing but pageLayout_, and that only on OK. The printer is a carrier for the dialog,
// and the layout lasts until the program ends.
void MainWindow::printSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout_);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        pageLayout_ = printer.pageLayout();
}

void MainWindow::VariablesChanged(const TVariables& vars)
{
    // Expressions set from outside the side bar (an optimisation's "@FILE"
    // forms) reach its text, so that its next reading keeps them.
    CircuitWindow* w = ActiveCircuit();
    // Compares the addresses, not the contents: only the variables of the active circuit are the
    // ones the side bar shows.
    if (w && &w->document().Vars == &vars)
        SettingsToSideBar(*w);
}

void MainWindow::SetActionUpdateDelay(int ms) { updateTimer_->setInterval(ms); }

void MainWindow::ShowTextModal(const QString& text) { TMemoEditorForm::ShowTextModal(ui_, settings_, this, text); }

// Prefers the editor shared by the whole program. Where that does not exist, this window makes its
// own at the first request and keeps it, so later calls reach the same editor.
TMemoEditorForm* MainWindow::textEditor()
{
    if (TMemoEditorForm* shared = Singletons().TextEditor)
        return shared;
    if (!ownTextEditor_)
        ownTextEditor_ = std::make_unique<TMemoEditorForm>(ui_, settings_, this);
    return ownTextEditor_.get();
}

void MainWindow::TextEdit(const QString& fileName) { textEditor()->TextEdit(fileName); }

bool MainWindow::CancelRequested() { return runs_->takeCancel(); }

void MainWindow::openChosenFile()
{
    const QString file = ui_.openFileName(QStringLiteral("Open Project"), withoutSlash(settings_.ProFileDir), kOpenFilter);
    if (file.isEmpty())
        return;
    UpdateReloadList(file);
    OpenInNewWindow(file);
}

// Writes to a chosen file and does nothing with an empty selection. A name without an extension
// gets ".qcp". The circuit's own file name is not changed here, and a failed write ends in a
// message.
void MainWindow::exportSelection()
{
    CircuitWindow* w = ActiveCircuit();
    if (!w || w->document().SelectList.Count() == 0)
        return;
    QString file = ui_.saveFileName(QStringLiteral("Export As"), settings_.ProFileDir, kExportFilter);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".qcp");
    try {
        w->document().WriteProjectFile(file, true);
    } catch (const std::exception& e) {
        ShowError2(ui_, QStringLiteral("Cannot write file ") + file, QString::fromUtf8(e.what()));
    }
}

// Changes the drawing order of the selected objects within the level on display, which may be a
// group. The circuit counts as modified only when the order really changed, so sending an object
// back that is already at the back leaves it unmodified.
void MainWindow::orderCommand(int cmd)
{
    CircuitWindow* w = ActiveCircuit();
    if (!w)
        return;
    CircuitDocument& doc = w->document();
    if (doc.EditRefused())
        return;
    if (ApplyOrderCommand(*doc.ActiveList, doc.SelectList, OrderCommand(cmd)))
        w->SetModified(true);
    w->canvas().repaintAll();
}

void MainWindow::cascade()
{
    QList<CircuitWindow*> list;
    for (CircuitWindow* w : circuitWindows())
        if (!w->isMinimized())
            list.append(w);
    // The active window ends on top, the last of the cascade, where no
    // other window hides its title bar.
    if (CircuitWindow* active = ActiveCircuit(); list.removeOne(active))
        list.append(active);
    const QSize workspace = mdi_->viewport()->size();
    for (int i = 0; i < list.size(); ++i) {
        // A maximised window must return to its normal state before it takes a new place. Raising
        // the windows in the order of the list puts the last one, the active window, on top.
        list[i]->showNormal();
        list[i]->setGeometry(CascadeSlot(workspace, i, list[i]->cascadeStep()));
        list[i]->raise();
    }
}

// Horizontal means rows of full width, vertical means columns of full height. Minimised windows
// are left out. The division cuts: three windows in a height of 1000 get 333 each and start at 0,
// 333 and 666, with one pixel left free at the bottom.
void MainWindow::tile(bool horizontal)
{
    QList<CircuitWindow*> list;
    for (CircuitWindow* w : circuitWindows())
        if (!w->isMinimized())
            list.append(w);
    if (list.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        list[i]->showNormal();
        if (horizontal) {
            const int h = area.height() / n;
            list[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int wd = area.width() / n;
            list[i]->setGeometry(i * wd, 0, wd, area.height());
        }
    }
}

void MainWindow::arrangeIcons()
{
    const QRect area = mdi_->viewport()->rect();
    int x = 0;
    for (CircuitWindow* w : circuitWindows()) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        // QRect::bottom is the last row inside the area, hence the 1: in an area 600 high it is
        // 599, and a title 30 high is placed at 570, so that it ends exactly at the edge.
        w->move(x, area.bottom() - s.height() + 1);
        x += s.width();
    }
}

void MainWindow::ShowHelp(int context) { helpDesk_->ShowTopic(context); }

// The one place where the three flags reach the screen. It sets the ticks as well, and doing so
// does not trigger the actions, so their handlers do not run again.
void MainWindow::setBarsVisible()
{
    toolBar_->setVisible(toolbarVisible_);
    // Hides the place around the side bar and not the side bar alone, so that the workspace takes
    // over the whole width.
    sideBarPlace_->setVisible(sidebarVisible_);
    statusBar()->setVisible(statusBarVisible_);
    action(QStringLiteral("aToolBar"))->setChecked(toolbarVisible_);
    action(QStringLiteral("aSideBar"))->setChecked(sidebarVisible_);
    action(QStringLiteral("aStatusBarToggle"))->setChecked(statusBarVisible_);
}

QString MainWindow::userLibrary() const { return places_.UserBase + QStringLiteral("Rorazod.scl"); }

THelpForm* MainWindow::helpForm()
{
    THelpForm* f = Singletons().Help;
    // The folders are passed on at every call, since the settings may have changed after the help
    // window was made. Callers must allow for null.
    if (f) {
        f->HlpFileDir = settings_.HlpFileDir;
        f->UspFileDir = settings_.UspFileDir;
        f->UserLibrary = userLibrary();
    }
    return f;
}

void MainWindow::HelpLink::CompHelp(const TRorazodComp& comp)
{
    if (THelpForm* f = main->helpForm())
        f->CompHelp(comp);
}

void MainWindow::ComponentHelp(CircuitWindow&, TRorazodComp* comp)
{
    if (THelpForm* f = helpForm(); f && comp)
        f->CompHelp(*comp);
}

void MainWindow::wireModelTools()
{
    for (const char* name : {"aHelpEditor", "aNewModelMod", "aEditModelMod"})
        missing_.remove(QString::fromLatin1(name));
    handle("aHelpEditor", [this] {
        if (THelpForm* f = helpForm())
            f->OpenHelp();
    });
    // Reads the folder when a command runs and cuts slashes of both kinds from its end, so that
    // the "/default.mod" added below does not double them.
    auto modFolder = [this] {
        QString dir = settings_.ModFileDir;
        while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
            dir.chop(1);
        return dir;
    };
    handle("aNewModelMod", [this, modFolder] {
        if (TModelEditorForm* e = Singletons().ModelEditor) {
            // The editor is shared and keeps its folder between calls, so the current setting is
            // written into it before each file is opened.
            e->ModFileDir = settings_.ModFileDir;
            e->EditModelFile(modFolder() + QStringLiteral("/default.mod"), true);
        }
    });
    handle("aEditModelMod", [this, modFolder] {
        TModelEditorForm* e = Singletons().ModelEditor;
        if (!e)
            return;
        const QString name = ui_.openFileName(
            QStringLiteral("Open Model"), modFolder(),
            QStringLiteral("Models file (*.mod)|*.mod|Text file (*.txt)|*.txt|Any file (*.*)|*.*"));
        if (name.isEmpty())
            return;
        e->ModFileDir = settings_.ModFileDir;
        e->EditModelFile(name, false);
    });
}

void MainWindow::wireLibraryEditors()
{
    // The deletion of a standard component gets its handler here, although mainInit hides its
    // entry from the menus.
    for (const char* name : {"aBitmapEditor", "aVectorEditor", "aDeleteStandard"})
        missing_.remove(QString::fromLatin1(name));
    handle("aVectorEditor", [this] {
        // One editor for the whole run, made at start-up with the other
        // program windows: its tool and zoom carry over. A main window
        // without them makes its own once.
        TVectorForm* form = Singletons().VectorEditor;
        if (!form)
            form = findChild<TVectorForm*>(QStringLiteral("VectorForm"), Qt::FindDirectChildrenOnly);
        if (!form) {
            form = new TVectorForm(this, ui_);
            WireVectorEditor(*form, *this);
        }
        form->FileIcon(QString());
    });
    handle("aBitmapEditor", [this] {
        // Made anew for each use, unlike the vector editor above, so nothing carries over from one
        // icon to the next. The background is read from the settings whenever the form asks for
        // it.
        TIconForm form(this, ui_, settings_.UspFileDir);
        form.Background = [this] { return SettingsColour(settings_.Back); };
        form.OpenIcon();
    });
    handle("aDeleteStandard", [this] {
        QString name;
        // Deletes only what was picked in the dialog; a cancelled choice ends here.
        if (SelectStandardSupport(this, name))
            DeleteLibrarySupport(ui_, name);
    });
}

} // namespace rz
