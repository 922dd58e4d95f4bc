#pragma once
// Every command of the main window as one table: name, menu caption with its
// access key, shortcut and status-bar hint; and the layouts of the main menu,
// the tool bar and the object pop-up menu by action name. The main window
// gives the actions their handlers.
#include <QHash>
#include <QString>

class QAction;
class QWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;

namespace rz {

struct ActionDef {
    const char* name;
    const char* caption;   // "&" marks the access key
    const char* shortcut;  // portable text form, "" for none
};

// The program's actions, owned by `owner`, by name ("aNew", "aOpen" ...).
class MainActions {
public:
    explicit MainActions(QObject* owner);

    QAction* get(const QString& name) const;
    const QHash<QString, QAction*>& all() const { return actions_; }

    // The main menu; returns the "&Windows" menu, where the list of circuit
    // windows goes below the fixed entries.
    QMenu* buildMenus(QMenuBar* bar);
    // The tool bar: Open carries the recent files as a drop-down, Paste
    // "Paste Keep Names".
    void buildToolBar(QToolBar* bar);
    // The object pop-up menu the circuit windows show on an object.
    QMenu* buildObjectMenu(QWidget* parent);

    static const ActionDef* definitions(int& count);

private:
    QHash<QString, QAction*> actions_;
};

} // namespace rz
