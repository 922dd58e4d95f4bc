/*
 * Looks up an action's object name in constant tables and turns the row it finds into a QIcon,
 * taken from the icon theme with a compiled-in SVG as fallback, or from the SVG alone. icon()
 * reads the first table; setFace() picks a table by the action's state and remembers that choice
 * on the QAction itself. useDesktopTheme() belongs before both, because it may change the global
 * search paths and theme name that QIcon::fromTheme works with.
 */
#include "app/gui/ActionIcons.h"

#include <QAction>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace rz {

namespace {

// Full-colour pictures with dark outlines and light fills, in the manner of
// our own: they read on light and dark palettes alike.
const char* const kDefaultTheme = "Tango";

// The dynamic property in which setFace keeps the face it last put on an action; an action has no
// such property until the first call.
const char* const kFaceProperty = "rzIconFace";

// Each row is keyed by the action's object name. An empty theme name, as for "aSaveAll", makes
// pictureOf skip the theme and show save-all.svg at once. The search stops at the first match, so
// a second row with the same key would not be reached.
const ActionPicture kPictures[] = {
    // File
    {"aNew", "document-new", "document-new"},
    {"aOpen", "document-open", "document-open"},
    {"aSave", "document-save", "document-save"},
    {"aSaveAs", "document-save-as", "document-save-as"},
    {"aSaveAll", "", "save-all"},
    {"aClose", "window-close", "window-close"},
    {"aImport", "", "import-circuit"},
    {"aExport", "", "export-circuit"},
    {"aPrint", "document-print", "document-print"},
    {"aPrintSetup", "document-page-setup", "document-page-setup"},
    {"aExit", "application-exit", "application-exit"},
    // Edit
    {"aUndo", "edit-undo", "edit-undo"},
    {"aRedo", "edit-redo", "edit-redo"},
    {"aCut", "edit-cut", "edit-cut"},
    {"aCopy", "edit-copy", "edit-copy"},
    {"aPaste", "edit-paste", "edit-paste"},
    {"aPasteKeepNames", "", "paste-keep-names"},
    {"aDuplicate", "", "duplicate"},
    {"aDelete", "edit-delete", "edit-delete"},
    {"aSelectAll", "edit-select-all", "edit-select-all"},
    {"aBringForward", "", "bring-forward"},
    {"aSendBackward", "", "send-backward"},
    {"aBringToFront", "", "bring-to-front"},
    {"aSendToBack", "", "send-to-back"},
    {"aEditText", "", "edit-text"},
    {"aRotateR", "", "rotate-right"},
    {"aRotateL", "", "rotate-left"},
    {"aFlip", "", "flip"},
    {"aCopyGraphics", "", "copy-graphics"},
    {"aRubberBands", "", "rubber-bands"},
    {"aDrawLine3", "", "draw-line3"},
    {"aCompress", "", "group-compress"},
    {"aExtract", "", "group-extract"},
    {"aEditGroup", "", "group-edit"},
    {"aEditCircuit", "", "group-leave"},
    // View
    {"aZoomIn", "zoom-in", "zoom-in"},
    {"aZoomOut", "zoom-out", "zoom-out"},
    {"aCentreCircuit", "", "centre-circuit"},
    {"aLockCircuit", "", "lock-closed"},
    {"aRefresh", "view-refresh", "view-refresh"},
    // Zod
    {"aZodSettings", "", "zod-settings"},
    {"aRunZod", "", "run-zod"},
    {"aRunPlot", "", "run-plot"},
    {"aSolverSettings", "", "solver-settings"},
    {"aSolver", "", "run-solver"},
    {"aEditZodFile", "", "edit-deck"},
    {"aViewLISFile", "", "view-listing"},
    {"aFindNode", "edit-find", "edit-find"},
    {"aFindNextNode", "", "find-next"},
    {"aOptimize", "", "optimizer"},
    {"aLineCheck", "", "line-check"},
    {"aLinePhasors", "", "line-phasors"},
    {"aZodWizard", "", "zod-wizard"},
    // Tools
    {"aTextEditor", "accessories-text-editor", "accessories-text-editor"},
    {"aDrawLine", "", "draw-line"},
    {"aDrawArrow", "", "draw-arrow"},
    {"aDrawRectangle", "", "draw-rectangle"},
    {"aDrawEllipse", "", "draw-ellipse"},
    {"aDrawPicture", "", "add-picture"},
    {"aDrawFile", "", "add-file"},
    {"aDrawPlot", "", "add-plot"},
    {"aToolsOptions", "preferences-system", "preferences-system"},
    // Windows
    {"aTileH", "", "tile-horizontal"},
    {"aTileV", "", "tile-vertical"},
    {"aCascade", "", "cascade"},
    {"aMapWindow", "", "map-window"},
    // Help
    {"aHelpTopics", "help-contents", "help-contents"},
    {"aHelpMain", "help-browser", "help-browser"},
    {"aHelpAbout", "help-about", "help-about"},
    {"aWeb", "web-browser", "web-browser"},
    // The object pop-up and the result folder
    {"aHide", "", "hide"},
    {"aResultDir", "", "result-dir"},
};

// The faces an action shows while its state is the other one; the picture
// says what a click does.
const ActionPicture kSecondPictures[] = {
    {"aRunZod", "process-stop", "process-stop"},
    {"aLockCircuit", "", "lock-open"},
    {"aHide", "", "unhide"},
};

// Compares the names case-sensitively. The result points into a static table, so it stays valid as
// long as the program runs; it is null when no row matches.
const ActionPicture* find(std::span<const ActionPicture> table, const QString& action)
{
    for (const ActionPicture& p : table)
        if (action == QLatin1String(p.action))
            return &p;
    return nullptr;
}

QIcon pictureOf(const ActionPicture* p)
{
    // A name without a row ends here as a null icon, so callers can pass the result of find() on
    // unchecked.
    if (!p)
        return {};
    QIcon own(ActionIcons::resourcePath(p->file));
    // Tests the first character: the tables mark "no theme picture" with an empty string, not with
    // a null pointer.
    if (!*p->theme)
        return own;
    // The theme's picture wins; `own` comes back when the current theme has none of that name.
    return QIcon::fromTheme(QString::fromLatin1(p->theme), own);
}

} // namespace

void ActionIcons::useDesktopTheme()
{
    const QString named = QIcon::themeName();
    // An empty name or "hicolor", the bare fallback theme of the icon theme standard, counts as no
    // theme. Any other name is the desktop's choice and stays.
    if (!named.isEmpty() && named != QLatin1String("hicolor"))
        return;
    // The offscreen platform searches no folder of the system at all.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // A data folder /usr/share, for example, adds /usr/share/icons, provided that it is a
        // folder and not in the list yet.
        const QString icons = data + QLatin1String("/icons");
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    const QString theme = QString::fromLatin1(kDefaultTheme);
    for (const QString& folder : paths) {
        // The theme counts as installed where its index.theme lies, for example in
        // /usr/share/icons/Tango. The extended search paths are set only on such a find; otherwise
        // Qt's settings stay as they were and the pictures fall back on the SVG files.
        if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QLatin1String("/index.theme"))) {
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(theme);
            return;
        }
    }
}

QIcon ActionIcons::icon(const QString& action) { return pictureOf(find(kPictures, action)); }

void ActionIcons::setFace(QAction* action, bool second)
{
    const QVariant face(second);
    // On the first call the property is an invalid QVariant, which differs from false as well as
    // from true, so the first face is also put on once.
    if (action->property(kFaceProperty) == face)
        return;
    action->setProperty(kFaceProperty, face);
    // The span is spelled out because the two arrays differ in length and have no common type for
    // the ?: operator. Pass second = true only for actions listed in kSecondPictures: for another
    // one find() gives null and the action's icon is emptied.
    const ActionPicture* p = find(second ? std::span<const ActionPicture>(kSecondPictures) : kPictures,
                                  action->objectName());
    action->setIcon(pictureOf(p));
}

QIcon ActionIcons::programIcon() { return QIcon(resourcePath("rorazod")); }

// A view of the static table, without a copy; it may be kept for as long as the program runs.
std::span<const ActionPicture> ActionIcons::pictures() { return kPictures; }

std::span<const ActionPicture> ActionIcons::secondPictures() { return kSecondPictures; }

// Expects the bare file name in Latin-1: "edit-cut" becomes ":/actions/edit-cut.svg".
QString ActionIcons::resourcePath(const char* file)
{
    return QLatin1String(":/actions/") + QLatin1String(file) + QLatin1String(".svg");
}

} // namespace rz
