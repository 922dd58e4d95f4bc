#pragma once
// The pictures of the main window's commands. Common commands (new, open,
// copy, zoom, help...) take the desktop's icon theme, so that they look like
// every other program's, and fall back on our own drawings; the commands of
// this program always show our own. Our drawings are SVG files compiled in
// under ":/actions/".
#include <QIcon>
#include <QString>

#include <span>

class QAction;

namespace rz {

struct ActionPicture {
    const char* action; // "aNew"
    const char* theme;  // the icon theme's name, "" for a picture of our own
    const char* file;   // our drawing, also the fallback of a theme picture
};

class ActionIcons {
public:
    // Where the platform names no icon theme (a bare X server, the offscreen
    // platform), the common pictures come from the default theme when it is
    // installed. Call before the first picture is asked for: the theme's
    // pictures are cached by name.
    static void useDesktopTheme();

    // The picture of an action; null for an action that has none.
    static QIcon icon(const QString& action);
    // Puts the picture of the action's first or second face on it: "Run Zod"
    // or "Stop Zod", "Lock circuit" or "Unlock circuit", "Hide" or "Unhide".
    // Nothing changes while the face stays the same, so that the tool bar is
    // not repainted by every round of the enabling rules.
    static void setFace(QAction* action, bool second);
    // The program's own picture, for its windows.
    static QIcon programIcon();

    static std::span<const ActionPicture> pictures();
    static std::span<const ActionPicture> secondPictures();
    static QString resourcePath(const char* file);
};

} // namespace rz
