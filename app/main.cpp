// Rorazod: the circuit editor. Qt takes its own platform options from the
// command line; every argument left is a project file to open.
#include "app/gui/ActionIcons.h"
#include "app/gui/AppStyle.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/QtUiServices.h"
#include "app/gui/RorazodApplication.h"
#include "app/shell/Startup.h"
#include "linecable/model/LCCComponent.h"
#include "settings/Settings.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "solver/elements/models/ModelElements.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    rz::TRorazodApplication app(argc, argv);
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    QApplication::setApplicationName(QStringLiteral("Rorazod"));
    rz::ApplyStyleName(rz::ReadStyleName());
    rz::solver::InstallModelElements();
    rz::RegisterLCCClass();

    rz::QtUiServices ui;
    ui.setStateFile(rz::StateFolder() + QStringLiteral("Rorazod.state"));
    rz::TSettings settings(ui, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    QApplication::setWindowIcon(rz::ActionIcons::programIcon());
    rz::MainWindow main(ui, settings);
    ui.setParent(&main);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        main.resize(area.width() * 4 / 5, area.height() * 4 / 5);
    }
    main.show();
    rz::SingletonWindows windows(main);
    main.OpenCommandLineFiles(QApplication::arguments().mid(1));
    return app.exec();
}
