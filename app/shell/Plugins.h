#pragma once
// The plug-in folder as a menu tree: every ".qcp" project file becomes an
// item that inserts it, every sub-folder a submenu of its own contents.
#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

struct PluginEntry {
    QString Caption;   // the entry's name without its last extension
    int Tag = -1;      // index of the entry's full path in PluginTree::Paths
    bool Folder = false;
    bool Visible = true;  // a folder only when it has at least one entry
    std::vector<PluginEntry> Children;
};

struct PluginTree {
    // False when the plug-in folder does not exist: no "Plugins" submenu.
    bool Present = false;
    // The "Plugins" submenu itself.
    PluginEntry Root;
    QStringList Paths;
};

// Walks `pluginsDir`, each folder's entries sorted by name with letter case
// ignored, so the menu reads the same on every file system.
PluginTree LoadPlugins(const QString& pluginsDir);

} // namespace rz
