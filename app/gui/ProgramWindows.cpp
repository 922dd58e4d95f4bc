/*
 * Builds the program's long-lived windows around the main window, connects them to its settings,
 * circuits and engine, and publishes plain pointers to them in one shared set. The pointers own
 * nothing: the SingletonWindows object does, so the set is valid only between its constructor and
 * destructor. Most connections are callbacks that look up the active circuit or a setting when
 * called, so they follow later changes, and the main window must outlive them. Construction order
 * matters where one window takes another object, as the optimisation window takes the random
 * generator.
 */
#include "app/gui/ProgramWindows.h"

#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "app/gui/MainWindow.h"
#include "app/gui/MemoEditorForm.h"
#include "app/gui/WindowRuns.h"
#include "dialogs/help/gui/HelpForm.h"
#include "dialogs/icons/gui/VectorForm.h"
#include "dialogs/objects/gui/FormParts.h"
#include "editor/gui/SettingsColour.h"
#include "dialogs/models/gui/ModelEditorForm.h"
#include "model/Template.h"
#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "editor/gui/MapForm.h"
#include "numerics/gui/SpyForm.h"
#include "runs/gui/CircuitOptimization.h"
#include "runs/gui/MyChart.h"
#include "runs/gui/OptimizationForm.h"
#include "runs/gui/OutputForm.h"
#include "runs/gui/ScriptEditorForm.h"
#include "app/gui/VariablesLexer.h"
#include "runs/gui/ViewDiagrams.h"
#include "runs/studies/Random.h"

#include <QAction>
#include <QToolBar>

namespace rz {

// The set is made on the first call with null pointers and stays so until SingletonWindows fills
// it, so a caller that may run earlier has to test what it takes.
ProgramWindows& Singletons()
{
    static ProgramWindows windows;
    return windows;
}

void WireVectorEditor(TVectorForm& form, MainWindow& main)
{
    TSettings& settings = main.settings();
    // The colour is worked out from the setting at each call, so a changed background shows
    // without wiring the form again.
    form.Background = [&settings] { return SettingsColour(settings.Back); };
    form.ChooseColor = DesktopColorChooser(&main);
}

SingletonWindows::SingletonWindows(MainWindow& main)
{
    // Each pointer is published right after its window is made; code running inside a later
    // constructor finds the earlier windows here and null for the rest.
    ProgramWindows& w = Singletons();
    w.Main = &main;
    map_ = std::make_unique<TMapForm>();
    // The map asks for the canvas instead of holding one, because the active circuit changes and
    // there may be none, which gives null.
    map_->SetActiveCanvas([&main]() -> CircuitCanvas* {
        CircuitWindow* c = main.ActiveCircuit();
        return c ? &c->canvas() : nullptr;
    });
    // Keeps the check mark of the action in step with the map, however the map was shown or
    // hidden.
    map_->SetVisibilityHook([&main](bool shown) {
        if (QAction* a = main.action(QStringLiteral("aMapWindow")))
            a->setChecked(shown);
    });
    map_->PlaceBeside(&main, main.toolBarHeight());
    SetHelpContext(*map_, 201);
    w.Map = map_.get();
    textEditor_ = std::make_unique<TMemoEditorForm>(main.ui(), main.settings(), &main);
    w.TextEditor = textEditor_.get();
    vectorEditor_ = std::make_unique<TVectorForm>(&main, main.ui());
    WireVectorEditor(*vectorEditor_, main);
    w.VectorEditor = vectorEditor_.get();
    spy_ = std::make_unique<TSpyform>();
    w.Spy = spy_.get();
    // The generator comes before the optimisation window, which is given a reference to it. It is
    // also declared earlier in the class, so it is destroyed after that window.
    random_ = std::make_unique<TRandomGenerator>(TRandomGenerator::FromClock());
    w.Random = random_.get();
    output_ = std::make_unique<TOutputForm>(main.ui(), &main);
    w.Output = output_.get();
    optimization_ = std::make_unique<TOptimizationForm>(main.ui(), *random_, &main);
    // Each call makes a fresh case for the circuit active at that moment, joined to that circuit's
    // own runs; null means that no circuit is open to optimise.
    optimization_->ActiveCase = [&main]() -> std::unique_ptr<TOptimizationCase> {
        CircuitWindow* c = main.ActiveCircuit();
        if (!c)
            return nullptr;
        return std::make_unique<TCircuitOptimization>(c->document(), main.runs().of(*c));
    };
    optimization_->ShowHelp = [&main](int c) { main.ui().showHelp(c); };
    w.Optimization = optimization_.get();
    viewDiagram_ = std::make_unique<TViewDiagramForm>(&main);
    w.ViewDiagram = viewDiagram_.get();
    chart_ = std::make_unique<TChartForm>(&main);
    chart_->ShowHelp = [&main](int c) { main.ui().showHelp(c); };
    w.Chart = chart_.get();
    scriptEditor_ = std::make_unique<TScriptEditorForm>(main.ui(), new VariablesLexer, &main);
    scriptEditor_->SetKeyWords = [](QsciLexer* lexer, const QStringList& words) {
        // The callback gets the lexer by its base type, so the cast finds the one that can take
        // key words; another kind is left as it is.
        if (auto* v = dynamic_cast<VariablesLexer*>(lexer))
            v->setKeyWords(words);
    };
    w.ScriptEditor = scriptEditor_.get();
    help_ = std::make_unique<THelpForm>(main.ui(), &main);
    w.Help = help_.get();
    modelEditor_ = std::make_unique<TModelEditorForm>(main.ui(), &main);
    TSettings& settings = main.settings();
    // The tester runs the engine with an argument vector in the tester's
    // own folder, waiting for its end, and starts the plot program.
    modelEditor_->TesterHost.RunEngine = [&main, &settings](const QString& file, const QString& folder, QString& reason) {
        // A command of blanks counts as none. The test comes before the start so that the user
        // reads where to set the engine, not that a start failed.
        if (settings.Zod_Cmd.trimmed().isEmpty()) {
            reason = QStringLiteral("no engine is set (Zod > Setup Zod connection).");
            return false;
        }
        TOutsideProgram outside(settings, main);
        if (outside.RunEngineProcess(settings.Zod_Cmd, file, folder, true, settings.Zebhidden, true))
            return true;
        // The ending is read while the local runner still exists, and the reason is put together
        // as a string of its own before the return.
        const TEngineEnding& end = outside.LastEnding();
        reason = end.Started && end.Failed()
                     ? end.Report().join(QLatin1Char('\n'))
                     : QStringLiteral("the engine command \"%1\" could not be started.").arg(settings.Zod_Cmd);
        return false;
    };
    modelEditor_->TesterHost.StartPlot = [&main, &settings](const QString& plotFile) {
        TOutsideProgram outside(settings, main);
        return outside.RunEngineProcess(settings.Plot_Cmd, plotFile, QString(), false, false, false);
    };
    modelEditor_->TesterHost.PlotCommand = [&settings] { return settings.Plot_Cmd; };
    // The same test as in RunEngine, so the tester's view of whether an engine is set agrees with
    // what a run would do.
    modelEditor_->TesterHost.EngineSet = [&settings] { return !settings.Zod_Cmd.trimmed().isEmpty(); };
    modelEditor_->ShowOutcome = [&main](const QString& outcome) { main.ShowStatus(outcome); };
    // The caller's help text is replaced only when the template was read; on failure it keeps what
    // it held and gets false.
    modelEditor_->LoadModelTemplate = [&main](QByteArray& help) {
        bool ok = false;
        auto t = TTemplate::CreateFromFile(main.ui(), QStringLiteral("ModelDef.sup"), true, ok);
        if (ok)
            help = t->Help;
        return ok;
    };
    w.ModelEditor = modelEditor_.get();
}

// This body runs before the members are destroyed. The map's hook goes first, so that a map hiding
// as it is destroyed no longer reaches the main window's action, and the shared set is emptied so
// that no pointer in it outlasts its window.
SingletonWindows::~SingletonWindows()
{
    if (map_)
        map_->SetVisibilityHook({});
    Singletons() = ProgramWindows{};
}

} // namespace rz
