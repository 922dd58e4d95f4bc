#pragma once
// The component selection menu: built from the catalogue table, with the
// plug-in submenu appended, and the handlers that place what an item names
// in the active circuit.
#include "app/shell/Plugins.h"
#include "app/shell/SelectionCatalogue.h"

#include <QMenu>
#include <QStringList>

#include <functional>

namespace rz {

class CircuitWindow;

// What the menu's items do to a circuit; the defaults do nothing.
class SelectionTarget {
public:
    virtual ~SelectionTarget() = default;
    // Places a component from the library support file `supportFile`
    // ("RLC.SUP"); `itemName` is the menu item's name.
    virtual void AddComponentFromMenu(const QString& itemName, const QString& supportFile) {}
    virtual void AddStandardComponent() {}
    virtual void OpenPunchFile() {}
    virtual void OpenModelFile() {}
    virtual void OpenComponentFile() {}
    // Inserts a project file into the active level.
    virtual void InsertFile(const QString& fileName) {}
    // Inserts a project file at the centre of the view.
    virtual void InsertFileAtView(const QString& fileName) {}
};

// The target of a circuit window: placing and inserting files go to the window.
class CircuitSelectionTarget : public SelectionTarget {
public:
    explicit CircuitSelectionTarget(CircuitWindow& w) : w_(w) {}
    void AddComponentFromMenu(const QString& itemName, const QString& supportFile) override;
    void AddStandardComponent() override;
    void OpenPunchFile() override;
    void OpenModelFile() override;
    void OpenComponentFile() override;
    void InsertFile(const QString& fileName) override;
    void InsertFileAtView(const QString& fileName) override;

private:
    CircuitWindow& w_;
};

// Carries out the command of an item on `target`; null (no circuit open)
// does nothing.
void RunSelectionItem(const QString& itemName, const QString& groupFolder, SelectionTarget* target);

class SelectionMenu : public QMenu {
    Q_OBJECT
public:
    // activeTarget: the active circuit's target, or null when no circuit is
    // open; groupFolder: the group folder setting; mainAction: the main
    // window's action of a name ("aDrawLine"), or null.
    struct Hooks {
        std::function<SelectionTarget*()> activeTarget;
        std::function<QString()> groupFolder;
        std::function<QAction*(const QString&)> mainAction;
    };
    explicit SelectionMenu(Hooks hooks, QWidget* parent = nullptr);

    // Rebuilds the "Plugins" submenu from `pluginsDir` (replacing an earlier
    // one); an absent or empty folder leaves no visible submenu.
    void LoadPlugins(const QString& pluginsDir);
    const QStringList& PluginPaths() const { return plugins_.Paths; }
    QMenu* PluginsMenu() const { return pluginsMenu_; }

    // The item of a name, or null.
    QAction* Item(const QString& itemName) const;

    // What the menu's items do, also called by the selection tree.
    void ItemChosen(QAction* item);

private:
    void build();
    void addPluginEntries(QMenu& menu, const PluginEntry& entry);

    Hooks hooks_;
    PluginTree plugins_;
    QMenu* pluginsMenu_ = nullptr;
};

// Runs the handler of a menu item exactly as choosing it in the menu does:
// true when the item has one.
bool TriggerMenuItem(QAction* item);

} // namespace rz
