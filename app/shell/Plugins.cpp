/*
 * Walks the plugins folder depth first and builds a menu tree of its subfolders and .qcp files.
 * Each entry's Tag is the index of its path in the tree's Paths list, so the two must grow
 * together.
 */
#include "app/shell/Plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace rz {

namespace {

class PluginWalk {
public:
    explicit PluginWalk(PluginTree& tree) : tree_(tree) {}

    void addItems(const QString& folder, PluginEntry& menu)
    {
        // A link back to a folder above would make the walk endless.
        const QString real = QFileInfo(folder).canonicalFilePath();
        // The canonical path is empty for a folder that does not exist, such as a broken link's
        // target.
        if (real.isEmpty() || visited_.contains(real)) {
            menu.Visible = false;
            return;
        }
        visited_.insert(real);
        QDir dir(folder);
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& e : entries) {
            const bool isFolder = e.isDir();
            if (!isFolder && e.suffix().compare(QLatin1String("qcp"), Qt::CaseInsensitive) != 0)
                continue;
            PluginEntry item;
            item.Caption = e.completeBaseName();
            // Numbered before its children: folder A holding x.qcp, followed by b.qcp, gives A 0,
            // x 1 and b 2.
            item.Tag = ++counter_;
            item.Folder = isFolder;
            tree_.Paths.append(e.absoluteFilePath());
            if (isFolder)
                addItems(e.absoluteFilePath(), item);
            menu.Children.push_back(std::move(item));
        }
        // The set holds just the folders on the current branch, so a folder reached by two
        // separate links is listed under both.
        visited_.remove(real);
        menu.Visible = !menu.Children.empty();
    }

private:
    PluginTree& tree_;
    int counter_ = -1;
    QSet<QString> visited_;
};

} // namespace

PluginTree LoadPlugins(const QString& pluginsDir)
{
    PluginTree tree;
    tree.Root.Caption = QStringLiteral("Plugins");
    tree.Root.Folder = true;
    tree.Root.Visible = false;
    // Without a folder the root stays hidden and has no children.
    if (pluginsDir.isEmpty() || !QFileInfo(pluginsDir).isDir())
        return tree;
    tree.Present = true;
    PluginWalk(tree).addItems(pluginsDir, tree.Root);
    return tree;
}

} // namespace rz
