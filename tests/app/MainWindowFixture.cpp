#include "tests/app/MainWindowFixture.h"

#include "editor/CircuitDocument.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace apptest {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

MainWindowHarness::MainWindowHarness(const std::function<void(const QString& userBase)>& prepare)
{
    qputenv("APPDATA", dir.path().string().c_str());
    if (prepare)
        prepare(q(dir.path()) + "/user/");
    settings = std::make_unique<rz::TSettings>(ui);
    main = std::make_unique<rz::MainWindow>(
        ui, *settings, rz::MainWindow::Places{q(dir.path()) + "/prog/", q(dir.path()) + "/user/"});
    ui.clear();
}

MainWindowHarness::~MainWindowHarness()
{
    main.reset();
    qputenv("APPDATA", oldAppData);
}

void MainWindowHarness::show(int width, int height)
{
    main->resize(width, height);
    main->show();
    QApplication::processEvents();
}

QAction* MainWindowHarness::action(const char* name) const { return main->action(QString::fromLatin1(name)); }

QString MainWindowHarness::project(const char* name)
{
    rz::ScriptedUiServices quiet;
    rz::CircuitDocument doc(quiet);
    const QString path = q(dir.path() / name);
    EXPECT_TRUE(doc.WriteProjectFile(path, false));
    return path;
}

} // namespace apptest
