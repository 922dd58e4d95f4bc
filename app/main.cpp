// Rorazod: the circuit editor. Qt takes its own platform options from the
// command line; every argument left is a project file to open.
#include "app/gui/ActionIcons.h"
#include "app/gui/AppStyle.h"
#include "app/gui/CaseTools.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/QtUiServices.h"
#include "app/gui/RorazodApplication.h"
#include "app/shell/Startup.h"
#include "model/Parser.h"
#include "runs/window/LineCableLinks.h"
#include "settings/Settings.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "solver/elements/models/ModelElements.h"

#include <QApplication>
#include <QScreen>

namespace {

// What the line phasors read of a line/cable component.
class LccPhasorSection : public rz::TPhasorLineSection {
public:
    explicit LccPhasorSection(const rz::TRorazodLCC& lcc) : lcc_(lcc) {}
    bool Template() const override { return lcc_.Template; }
    int PhaseCount() const override { return lcc_.GetLCCData().NumPhases; }
    int SystemType() const override { return lcc_.GetLCCData().LineCablePipe; }
    QString PhaseNodeName(int i, bool atStart) const override
    {
        QString name;
        lcc_.GetPhaseNodeName(i, atStart, name);
        return name.leftJustified(6);
    }

private:
    const rz::TRorazodLCC& lcc_;
};

} // namespace

int main(int argc, char** argv)
{
    rz::TRorazodApplication app(argc, argv);
    // The Variables' random laws draw new samples at every start.
    rz::TbcParser::Randomize();
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    QApplication::setApplicationName(QStringLiteral("Rorazod"));
    rz::ApplyStyleName(rz::ReadStyleName());
    rz::solver::InstallModelElements();
    // The line/cable component as the deck writer and the built-in solver read it.
    rz::RegisterRunLineCableClass();

    rz::QtUiServices ui;
    ui.setStateFile(rz::StateFolder() + QStringLiteral("Rorazod.state"));
    rz::TSettings settings(ui, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    QApplication::setWindowIcon(rz::ActionIcons::programIcon());
    rz::MainWindow main(ui, settings);
    main.caseTools().LineSections = [](rz::TRorazodComp& c) -> std::unique_ptr<rz::TPhasorLineSection> {
        if (const auto* lcc = dynamic_cast<const rz::TRorazodLCC*>(&c))
            return std::make_unique<LccPhasorSection>(*lcc);
        return nullptr;
    };
    ui.setParent(&main);
    ui.Help = [&main](int context) { main.ShowHelp(context); };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        main.resize(area.width() * 4 / 5, area.height() * 4 / 5);
    }
    main.show();
    rz::SingletonWindows windows(main);
    main.OpenCommandLineFiles(QApplication::arguments().mid(1));
    return app.exec();
}
