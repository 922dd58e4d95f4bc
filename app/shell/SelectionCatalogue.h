#pragma once
// The catalogue of placeable components: one table that the component
// selection menu and the side bar's selection tree are built from. Item names
// carry what an item does: "pop" + kind letter + "_" + support name for a
// library component (C standard, M MODELS, T TACS, U user-specified),
// "popG_" + project name for a ready-made group from the group folder, and a
// few special names (punch file, MODELS files, user-specified files, the whole
// standard library).
#include <QString>

#include <span>

namespace rz {

enum class CatalogueRow : unsigned char {
    Submenu,    // a submenu; the rows after it one level deeper are its items
    Item,       // a menu item named by its item name
    Separator,
    Action,     // a main-window action, by its action name
};

struct CatalogueEntry {
    int Depth;          // 0: the menu's top level
    CatalogueRow Row;
    const char* Name;   // item or action name; empty for submenus and separators
    const char* Caption;
    bool Hidden = false;  // neither in the menu nor in the selection tree; hides a submenu's items too
};

// Every row of the menu, top to bottom; the plug-in submenu is appended
// after the last row at start-up.
std::span<const CatalogueEntry> SelectionCatalogue();

// What choosing an item does.
struct SelectionCommand {
    enum Kind { None, Component, Group, PunchFile, ModelFile, ComponentFile, StandardLibrary } What = None;
    // Component: the support file (support name + ".SUP"); Group: the
    // project file in the group folder.
    QString File;
};

// The command of a menu item; groupFolder ends with a path delimiter.
SelectionCommand SelectionItemCommand(const QString& itemName, const QString& groupFolder);

// The support name of a component item ("popC_RLC" gives "RLC"), empty for
// every other name.
QString CatalogueSupportName(const QString& itemName);

} // namespace rz
