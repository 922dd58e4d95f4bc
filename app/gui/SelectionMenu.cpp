/*
 * Turns the catalogue table into nested menus and routes a chosen item to the active circuit. A
 * catalogue item keeps its name as the action's object name; ItemChosen reads it back, asks the
 * hooks for the target, and RunSelectionItem maps the name to one call on it. Plug-in entries go
 * another way: their action carries an index into plugins_.Paths, and choosing one inserts that
 * file at the view. The target is asked for at the moment of choosing, so the menu keeps no
 * circuit of its own.
 */
#include "app/gui/SelectionMenu.h"

#include "editor/gui/CircuitWindow.h"

#include <vector>

namespace rz {

// The window applies the menu's naming rule itself, so an item name the
// window does not take places nothing.
void CircuitSelectionTarget::AddComponentFromMenu(const QString& itemName, const QString&)
{
    w_.placing().AddComponentFromMenu(itemName);
}

void CircuitSelectionTarget::AddStandardComponent() { w_.placing().AddStandardComponent(); }
void CircuitSelectionTarget::OpenPunchFile() { w_.placing().OpenPunchFile(); }
void CircuitSelectionTarget::OpenModelFile() { w_.placing().OpenModelFile(); }
void CircuitSelectionTarget::OpenComponentFile() { w_.placing().OpenComponentFile(); }

void CircuitSelectionTarget::InsertFile(const QString& fileName)
{
    w_.InsertFile(fileName);
}

void CircuitSelectionTarget::InsertFileAtView(const QString& fileName)
{
    w_.InsertFileAtView(fileName);
}

void RunSelectionItem(const QString& itemName, const QString& groupFolder, SelectionTarget* target)
{
    if (!target)
        return;
    const SelectionCommand c = SelectionItemCommand(itemName, groupFolder);
    switch (c.What) {
    case SelectionCommand::None:
        break;
    case SelectionCommand::Component:
        target->AddComponentFromMenu(itemName, c.File);
        break;
    case SelectionCommand::Group:
        target->InsertFile(c.File);
        break;
    case SelectionCommand::PunchFile:
        target->OpenPunchFile();
        break;
    case SelectionCommand::ModelFile:
        target->OpenModelFile();
        break;
    case SelectionCommand::ComponentFile:
        target->OpenComponentFile();
        break;
    case SelectionCommand::StandardLibrary:
        target->AddStandardComponent();
        break;
    }
}

bool TriggerMenuItem(QAction* item)
{
    // A separator and the action that opens a submenu have no handler to run, so they are refused
    // like a null.
    if (!item || item->isSeparator() || item->menu())
        return false;
    item->trigger();
    return true;
}

SelectionMenu::SelectionMenu(Hooks hooks, QWidget* parent) : QMenu(parent), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("SelectionMenu"));
    build();
}

void SelectionMenu::build()
{
    // menus[d]: the menu that rows of depth d go into.
    std::vector<QMenu*> menus{this};
    for (const CatalogueEntry& e : SelectionCatalogue()) {
        // A row can go at most one level below the last submenu opened; one whose parent menu was
        // not built is skipped.
        if (e.Depth < 0 || size_t(e.Depth) >= menus.size())
            continue;
        // Cutting the list back closes the deeper submenus: after a submenu row of depth 1 has
        // left {this, A, B}, another row of depth 1 cuts it to {this, A} and goes into A.
        menus.resize(size_t(e.Depth) + 1);
        QMenu* into = menus.back();
        const QString caption = QString::fromUtf8(e.Caption);
        switch (e.Row) {
        case CatalogueRow::Submenu: {
            QMenu* sub = into->addMenu(caption);
            sub->menuAction()->setVisible(!e.Hidden);
            menus.push_back(sub);
            break;
        }
        case CatalogueRow::Separator:
            into->addSeparator()->setVisible(!e.Hidden);
            break;
        case CatalogueRow::Action:
            // The action comes with its own handler, so nothing is connected here; without the
            // hook or a match the row adds nothing.
            if (QAction* a = hooks_.mainAction ? hooks_.mainAction(QString::fromLatin1(e.Name)) : nullptr)
                into->addAction(a);
            break;
        case CatalogueRow::Item: {
            QAction* a = into->addAction(caption);
            a->setObjectName(QString::fromLatin1(e.Name));
            a->setVisible(!e.Hidden);
            connect(a, &QAction::triggered, this, [this, a] { ItemChosen(a); });
            break;
        }
        }
    }
}

QAction* SelectionMenu::Item(const QString& itemName) const
{
    // findChild searches recursively, which is what reaches the items inside submenus.
    return findChild<QAction*>(itemName);
}

void SelectionMenu::ItemChosen(QAction* item)
{
    if (!item || !hooks_.activeTarget)
        return;
    SelectionTarget* target = hooks_.activeTarget();
    if (!target)
        return;
    RunSelectionItem(item->objectName(), hooks_.groupFolder ? hooks_.groupFolder() : QString(), target);
}

void SelectionMenu::LoadPlugins(const QString& pluginsDir)
{
    PluginTree tree = rz::LoadPlugins(pluginsDir);
    if (!tree.Present)
        return;
    // The old submenu goes before plugins_ is replaced, so no action is left holding an index into
    // the old Paths.
    if (pluginsMenu_) {
        removeAction(pluginsMenu_->menuAction());
        delete pluginsMenu_;
        pluginsMenu_ = nullptr;
    }
    plugins_ = std::move(tree);
    pluginsMenu_ = addMenu(plugins_.Root.Caption);
    pluginsMenu_->setObjectName(QStringLiteral("popPlugins"));
    addPluginEntries(*pluginsMenu_, plugins_.Root);
}

void SelectionMenu::addPluginEntries(QMenu& menu, const PluginEntry& entry)
{
    menu.menuAction()->setVisible(entry.Visible);
    for (const PluginEntry& child : entry.Children) {
        if (child.Folder) {
            QMenu* sub = menu.addMenu(child.Caption);
            sub->menuAction()->setData(child.Tag);
            addPluginEntries(*sub, child);
            continue;
        }
        QAction* a = menu.addAction(child.Caption);
        a->setData(child.Tag);
        // The index is checked when the entry is chosen; one outside Paths, such as a negative
        // tag, inserts nothing.
        connect(a, &QAction::triggered, this, [this, tag = child.Tag] {
            SelectionTarget* target = hooks_.activeTarget ? hooks_.activeTarget() : nullptr;
            if (target && tag >= 0 && tag < plugins_.Paths.size())
                target->InsertFileAtView(plugins_.Paths.at(tag));
        });
    }
}

} // namespace rz
