// Rorazod: the circuit editor. Qt takes its own platform options from the
// command line; every argument left is a project file to open.
#include "app/gui/AppStyle.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "app/settings/Settings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rorazod"));
    rz::ApplyStyleName(rz::ReadStyleName());

    rz::QtUiServices ui;
    rz::TSettings settings(ui, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    rz::MainWindow main(ui, settings);
    ui.setParent(&main);
    main.show();
    main.OpenCommandLineFiles(QApplication::arguments().mid(1));
    return app.exec();
}
