/*
 * Turns a fixed table of commands into QAction objects and builds the main menu, the tool bar and
 * the object pop-up from lists of tokens that name them. The constructor makes the actions first;
 * the build methods then only look them up by name, so a menu entry and a tool button share one
 * action and its state. The menus go through one recursive reader, while the tool bar has its own
 * loop. A name in a layout must match the table exactly.
 */
#include "app/gui/MainActions.h"

#include "app/gui/ActionIcons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace rz {

namespace {

// Ctrl+F3 belongs to the solver settings beside Ctrl+F2 "Run Solver", as F3
// does beside F2; drawing 3-phase lines has no key.
const ActionDef kActions[] = {
    // File
    {"aNew", "&New", ""},
    {"aOpen", "&Open", "Ctrl+O"},
    {"aSave", "&Save", "Ctrl+S"},
    {"aSaveAs", "S&ave As", ""},
    {"aSaveAll", "Sa&ve All", ""},
    {"aClose", "&Close", ""},
    {"aCloseAll", "C&lose All", ""},
    {"aImport", "&Import circuit file", ""},
    {"aExport", "&Export circuit file", ""},
    {"aImportPowerSystem", "Impor&t Power System", ""},
    {"aSaveMetafile", "Save &Metafile", ""},
    {"aPrint", "&Print", ""},
    {"aPrintSetup", "P&rint Setup", ""},
    {"aExit", "E&xit", ""},
    // Edit
    {"aUndo", "&Undo", "Ctrl+Z"},
    {"aRedo", "&Redo", "Ctrl+Y"},
    {"aCut", "&Cut", "Ctrl+X"},
    {"aCopy", "C&opy", "Ctrl+C"},
    {"aPaste", "&Paste", "Ctrl+V"},
    {"aPasteKeepNames", "Paste &Keep Names", "Ctrl+K"},
    {"aDuplicate", "&Duplicate", "Ctrl+D"},
    {"aDelete", "De&lete", "Del"},
    {"aSelectNone", "&None", "Ctrl+N"},
    {"aSelectAll", "&All", "Ctrl+A"},
    {"aSelectProperties", "&Properties", "Ctrl+P"},
    {"aSelectOverlapped", "&Overlapped", ""},
    {"aBringForward", "&Bring Forward", ""},
    {"aSendBackward", "&Send Backward", ""},
    {"aBringToFront", "B&ring to Front", ""},
    {"aSendToBack", "S&end to Back", ""},
    {"aSendConnBack", "Se&nd Connections Back", ""},
    {"aSortModels", "S&ort all Models", ""},
    {"aEditText", "&Edit Text", "Ctrl+T"},
    {"aRotateR", "Ro&tate R", "Ctrl+R"},
    {"aRotateL", "Rotat&e L", "Ctrl+L"},
    {"aFlip", "&Flip", "Ctrl+F"},
    {"aCopyGraphics", "Cop&y Graphics", "Ctrl+W"},
    {"aRubberBands", "Ru&bber Bands", "Ctrl+B"},
    {"aDrawLine3", "Dra&w Line3", ""},
    {"aCompress", "Co&mpress", ""},
    {"aExtract", "E&xtract", ""},
    {"aEditGroup", "Edit &Group", "Ctrl+G"},
    {"aEditCircuit", "Ed&it Circuit", "Ctrl+H"},
    // View
    {"aStatusBarToggle", "&Status Bar", ""},
    {"aSideBar", "S&ide Bar", ""},
    {"aToolBar", "&Tool Bar", ""},
    {"aZoomIn", "&Zoom in", ""},
    {"aZoomOut", "Z&oom out", ""},
    {"aCentreCircuit", "Ce&ntre circuit", ""},
    {"aLockCircuit", "&Lock circuit", ""},
    {"aRefresh", "&Refresh", "Ctrl+Q"},
    {"aSetCircuitFont", "S&et Circuit Font", ""},
    {"aViewOptions", "&View Options...", ""},
    // Zod
    {"aZodSettings", "&Settings", "F3"},
    {"aRunZod", "&run Zod", "F2"},
    {"aRunPlot", "r&un Plot", "F8"},
    {"aExecuteZod", "&Run Zod file", ""},
    {"aMakeZodFile", "M&ake Zod file", ""},
    {"aMakeNodeNames", "&Make node names", ""},
    {"aSolverSettings", "Solver settin&gs", "Ctrl+F3"},
    {"aSolver", "Run Solver", "Ctrl+F2"},
    {"aOutput", "&Output", "F9"},
    {"aEditZodFile", "&Edit Zod file", "F4"},
    {"aViewLISFile", "&View LIS file", "F5"},
    {"aFindNode", "&Find node", "F6"},
    {"aFindNextNode", "F&ind next node", "F7"},
    {"aFindVar", "Find variable", ""},
    {"aFindNextVar", "Find ne&xt variable", ""},
    {"aOptimize", "O&ptimizer", ""},
    {"aLineCheck", "&Line Check", ""},
    {"aLinePhasors", "Line P&hasors", ""},
    {"aZodWizard", "Se&tup Zod connection", "F10"},
    {"aEditCommands", "E&dit Commands...", ""},
    {"aCommand0", "", "Ctrl+0"},
    {"aCommand1", "", "Ctrl+1"},
    {"aCommand2", "", "Ctrl+2"},
    {"aCommand3", "", "Ctrl+3"},
    {"aCommand4", "", "Ctrl+4"},
    {"aCommand5", "", "Ctrl+5"},
    {"aCommand6", "", "Ctrl+6"},
    {"aCommand7", "", "Ctrl+7"},
    {"aCommand8", "", "Ctrl+8"},
    {"aCommand9", "", "Ctrl+9"},
    // Library
    {"aNewStandard", "&New Standard", ""},
    {"aEditStandard", "E&dit Standard", ""},
    {"aDeleteStandard", "Delete Standard", ""},
    {"aNewUserSpecified", "&New User Specified", ""},
    {"aEditUserSpecified", "E&dit User Specified", ""},
    {"aNewModelSup", "N&ew Model Sup-file", ""},
    {"aEditModelSup", "Ed&it Model Sup-file", ""},
    {"aNewModelMod", "Ne&w Model Mod-file", ""},
    {"aEditModelMod", "Edi&t Model Mod-file", ""},
    {"aReloadIcons", "&Reload Standard Icons", ""},
    {"aReloadDataProperties", "R&eload Standard Data", ""},
    // Tools
    {"aBitmapEditor", "&Bitmap Editor", ""},
    {"aVectorEditor", "&Vector Editor", ""},
    {"aHelpEditor", "&Help Editor", ""},
    {"aTextEditor", "&Text Editor", ""},
    {"aDrawLine", "&Draw Line", ""},
    {"aDrawArrow", "Dra&w Arrow", ""},
    {"aDrawRectangle", "D&raw Rectangle", ""},
    {"aDrawEllipse", "Dr&aw Ellipse", ""},
    {"aDrawPicture", "Add &Picture", ""},
    {"aDrawFile", "Add &File", ""},
    {"aDrawPlot", "Add P&lot", ""},
    {"aToolsOptions", "&Options", ""},
    {"aSaveOptions", "&Save Options", ""},
    // Windows
    {"aTileH", "&Tile horizontal", ""},
    {"aTileV", "T&ile vertical", ""},
    {"aCascade", "&Cascade", ""},
    {"aArrangeIcons", "&Arrange Icons", ""},
    {"aMapWindow", "&Map Window", "Ctrl+M"},
    // Help
    {"aHelpTopics", "&Help Topics", ""},
    {"aHelpMain", "&On Main window", "F1"},
    {"aHelpAbout", "&About", ""},
    {"aWeb", "Ho&mepage", ""},
    // Recent files, the object pop-up and the result folder
    {"aReload0", "", ""},
    {"aReload1", "", ""},
    {"aReload2", "", ""},
    {"aReload3", "", ""},
    {"aReload4", "", ""},
    {"aPop2open", "Open", ""},
    {"aHide", "Hide", ""},
    {"aResultDir", "Result Dir", ""},
};

// Menu layout: "#" starts a top-level menu, ">" a submenu, "<" ends it,
// "-" is a separator; anything else names an action.
const char* const kMenuLayout[] = {
    "#&File", "aNew", "aOpen", "-", "aSave", "aSaveAs", "aSaveAll", "-", "aClose", "aCloseAll", "-", "aImport",
    "aExport", "aImportPowerSystem", "-", "aSaveMetafile", "aPrint", "aPrintSetup", "aExit",
    "#&Edit", "aUndo", "aRedo", "-", "aCut", "aCopy", "aPaste", "aPasteKeepNames", "aDuplicate", "aDelete", "-",
    ">&Select", "aSelectNone", "aSelectAll", "aSelectProperties", "aSelectOverlapped", "<",
    ">&Arrange", "aBringForward", "aSendBackward", "aBringToFront", "aSendToBack", "-", "aSendConnBack",
    "aSortModels", "<", "!aEditText", "-", "aRotateR", "aRotateL", "aFlip", "-", "aCopyGraphics", "-",
    "aRubberBands", "aDrawLine3", "-", "aCompress", "aExtract", "aEditGroup", "aEditCircuit",
    "#&View", "aStatusBarToggle", "aSideBar", "aToolBar", "-", "aZoomIn", "aZoomOut", "-", "aCentreCircuit",
    "aLockCircuit", "aRefresh", "-", "aSetCircuitFont", "aViewOptions",
    "#&Zod", "aZodSettings", "aRunZod", "aRunPlot", "-", ">Su&b-process", "aExecuteZod", "aMakeZodFile",
    "aMakeNodeNames", "<", "-", "aSolverSettings", "aSolver", "-", "aOutput", "aEditZodFile", "aViewLISFile", "-",
    "aFindNode", "aFindNextNode", "aFindVar", "aFindNextVar", "-", "aOptimize", "aLineCheck", "aLinePhasors",
    "aZodWizard", "-", "aEditCommands", "aCommand0", "aCommand1", "aCommand2", "aCommand3", "aCommand4",
    "aCommand5", "aCommand6", "aCommand7", "aCommand8", "aCommand9",
    "#&Library", ">&Rorazod.scl", "aNewStandard", "aEditStandard", "aDeleteStandard", "<",
    ">&Templates on disk", "aNewUserSpecified", "aEditUserSpecified", "-", "aNewModelSup", "aEditModelSup", "-",
    "aNewModelMod", "aEditModelMod", "<", ">&Syncronize", "aReloadIcons", "aReloadDataProperties", "<",
    "#&Tools", "aBitmapEditor", "aVectorEditor", "aHelpEditor", "aTextEditor", "-", ">&Add objects", "aEditText",
    "aDrawLine", "aDrawArrow", "aDrawRectangle", "aDrawEllipse", "aDrawPicture", "aDrawFile", "aDrawPlot", "<", "-",
    "aToolsOptions", "aSaveOptions",
    "#&Windows", "aTileH", "aTileV", "aCascade", "aArrangeIcons", "-", "aMapWindow",
    "#&Help", "aHelpTopics", "aHelpMain", "aHelpAbout", "aWeb",
};

// Read by buildToolBar, which knows only names and "-": the menu marks "#", ">", "<" and "!" have
// no meaning here.
const char* const kToolBarLayout[] = {
    "aNew", "aOpen", "aSave", "aSaveAs", "-", "aImport", "aExport", "-", "aUndo", "aRedo", "-", "aCut", "aCopy",
    "aPaste", "aDuplicate", "-", "aEditText", "aSelectAll", "-", "aRotateR", "aRotateL", "aFlip", "-", "aRefresh",
    "aCentreCircuit", "aLockCircuit", "aRubberBands", "aDrawLine3", "-", "aRunZod", "aRunPlot", "aZodWizard",
    "aResultDir",
};

// Read by fillMenu like the main menu, but without a "#" heading, since the whole list fills one
// menu.
const char* const kObjectMenuLayout[] = {
    "aPop2open", "aHide", "-", "aCut", "aCopy", "aDelete", "aDuplicate", "-", "aRotateR", "aRotateL", "aFlip",
    ">Arrange", "aBringForward", "aSendBackward", "aBringToFront", "aSendToBack", "<", "-", "aEditGroup",
};

} // namespace

namespace {

// Strips the access-key marks, so "Sa&ve All" gives "Save All". Every '&' goes, a doubled one
// included.
QString plainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption;
}

// Adds entries to the menu from token i on and leaves i on the token that ended it: a "#" heading,
// a "<", or n at the end of the list. The position is shared by reference, so the caller goes on
// where this call stopped. For ">&Select", four names and "<", the inner call takes the names and
// returns with i on "<", and the outer loop's step moves past it.
void fillMenu(const char* const* layout, size_t n, size_t& i, QMenu* menu, const MainActions& actions)
{
    for (; i < n; ++i) {
        const QString token = QString::fromLatin1(layout[i]);
        // The end mark is not consumed here. buildMenus needs "#" still in place to open the next
        // menu, while after a submenu the outer loop steps over its "<". A submenu written without
        // its "<" would make that step swallow the next heading.
        if (token.startsWith(QLatin1Char('#')) || token == QLatin1String("<"))
            return;
        if (token == QLatin1String("-")) {
            menu->addSeparator();
        } else if (token.startsWith(QLatin1Char('>'))) {
            QMenu* sub = menu->addMenu(token.mid(1));
            // Steps past the ">" token itself; otherwise the inner call would meet it again and
            // open submenus without end.
            ++i;
            fillMenu(layout, n, i, sub, actions);
        } else if (token.startsWith(QLatin1Char('!'))) {
            // An entry kept in the menu but not shown: its shortcut still works
            // through the action.
            QAction* entry = menu->addAction(actions.get(token.mid(1))->text());
            entry->setVisible(false);
        } else if (QAction* a = actions.get(token)) {
            // A name the table lacks gives a null action and is passed over, so a misspelt entry
            // is simply absent from the menu.
            menu->addAction(a);
        }
    }
}

} // namespace

// The table is static, so the returned pointer stays good for the whole run.
const ActionDef* MainActions::definitions(int& count)
{
    count = int(std::size(kActions));
    return kActions;
}

// Makes one action per table row, owned by the given object and not by this one, and files it
// under its name for get. The names must differ, since a repeated one would replace the earlier
// action in the hash. Captions and tips set here are starting values: the main window later
// changes some of them, such as those of undo and run.
MainActions::MainActions(QObject* owner)
{
    ActionIcons::useDesktopTheme();
    for (const ActionDef& d : kActions) {
        auto* a = new QAction(QString::fromLatin1(d.caption), owner);
        a->setObjectName(QString::fromLatin1(d.name));
        if (*d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        ActionIcons::setFace(a, false);
        // The tip is the caption without its mark. The command slots and recent files have empty
        // captions and get no tip here.
        if (*d.caption)
            a->setStatusTip(plainCaption(a->text()));
        actions_.insert(a->objectName(), a);
    }
    // These commands stand for a state or a chosen tool, so they can show a tick. Being checkable,
    // each flips its own tick before its handler runs, which the handler must allow for. Every
    // name must be in the table, because the pointer is used without a test.
    for (const char* name : {"aStatusBarToggle", "aSideBar", "aToolBar", "aRubberBands", "aDrawLine3", "aMapWindow",
                             "aDrawLine", "aDrawRectangle", "aDrawEllipse", "aDrawArrow", "aEditText", "aLockCircuit"})
        get(QString::fromLatin1(name))->setCheckable(true);
    get(QStringLiteral("aRunZod"))->setStatusTip(QStringLiteral("Compile + Run current file"));
}

// Null for a name the table lacks; the lookup adds nothing to the hash.
QAction* MainActions::get(const QString& name) const { return actions_.value(name); }

// One index is shared with fillMenu: this loop takes a heading, fillMenu the entries up to the
// next one. The layout must begin with "#", as the first character of a heading is cut off without
// being looked at.
QMenu* MainActions::buildMenus(QMenuBar* bar)
{
    QMenu* windows = nullptr;
    size_t i = 0;
    const size_t n = std::size(kMenuLayout);
    while (i < n) {
        const QString title = QString::fromLatin1(kMenuLayout[i]).mid(1);
        QMenu* menu = bar->addMenu(title);
        menu->setObjectName(plainCaption(title));
        // Compared with the access mark still in it, since "#&Windows" has only lost its "#".
        if (title == QLatin1String("&Windows"))
            windows = menu;
        ++i;
        fillMenu(kMenuLayout, n, i, menu, *this);
    }
    return windows;
}

// Puts the shared actions on the bar in layout order. Unlike fillMenu it does not test for a
// missing action, so every name in its layout must be in the table.
void MainActions::buildToolBar(QToolBar* bar)
{
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const char* token : kToolBarLayout) {
        const QString name = QString::fromLatin1(token);
        if (name == QLatin1String("-")) {
            bar->addSeparator();
            continue;
        }
        QAction* a = get(name);
        bar->addAction(a);
        QMenu* drop = nullptr;
        if (name == QLatin1String("aOpen")) {
            drop = new QMenu(bar);
            // aReload0 to aReload4 are the entries the table holds. The main window hides the
            // slots without a file, which hides them in this menu too.
            for (int k = 0; k < 5; ++k)
                drop->addAction(get(QStringLiteral("aReload%1").arg(k)));
        } else if (name == QLatin1String("aPaste")) {
            drop = new QMenu(bar);
            drop->addAction(get(QStringLiteral("aPasteKeepNames")));
        }
        if (drop) {
            // The bar makes the button when the action is added, so this lookup works only after
            // addAction above.
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (button) {
                button->setMenu(drop);
                // Only the arrow opens the menu; a click on the rest of the button still triggers
                // the action.
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
    }
}

QMenu* MainActions::buildObjectMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("Popupmenu2"));
    // fillMenu needs an index, but nothing reads it afterwards: no heading stops this layout
    // early.
    size_t i = 0;
    fillMenu(kObjectMenuLayout, std::size(kObjectMenuLayout), i, menu, *this);
    return menu;
}

} // namespace rz
