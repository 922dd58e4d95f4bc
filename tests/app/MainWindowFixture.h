#pragma once
// The main window of a GUI test: a settings folder of its own, so that no
// user's file is read or written, and scripted answers.
#include "app/gui/MainWindow.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QAction;

namespace apptest {

QString q(const std::filesystem::path& p);

struct MainWindowHarness {
    testsupport::TempDir dir;
    QByteArray oldAppData = qgetenv("APPDATA");
    rz::ScriptedUiServices ui;
    std::unique_ptr<rz::TSettings> settings;
    std::unique_ptr<rz::MainWindow> main;

    // `prepare` runs before the window starts, with the user's folder base.
    explicit MainWindowHarness(const std::function<void(const QString& userBase)>& prepare = {});
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness&) = delete;
    MainWindowHarness& operator=(const MainWindowHarness&) = delete;

    // Shows the window at that size and lets it lay out.
    void show(int width, int height);
    QAction* action(const char* name) const;
    // An empty project saved by the program's own writer, in the test's folder.
    QString project(const char* name);
};

} // namespace apptest
