#include "app/gui/ProgramWindows.h"

#include "app/gui/MainWindow.h"
#include "editor/gui/MapForm.h"
#include "numerics/gui/SpyForm.h"

#include <QAction>
#include <QToolBar>

namespace rz {

ProgramWindows& Singletons()
{
    static ProgramWindows windows;
    return windows;
}

SingletonWindows::SingletonWindows(MainWindow& main)
{
    ProgramWindows& w = Singletons();
    w.Main = &main;
    map_ = std::make_unique<TMapForm>();
    map_->SetActiveCanvas([&main]() -> CircuitCanvas* {
        CircuitWindow* c = main.ActiveCircuit();
        return c ? &c->canvas() : nullptr;
    });
    map_->SetVisibilityHook([&main](bool shown) {
        if (QAction* a = main.action(QStringLiteral("aMapWindow")))
            a->setChecked(shown);
    });
    map_->PlaceBeside(&main, main.toolBarHeight());
    w.Map = map_.get();
    spy_ = std::make_unique<TSpyform>();
    w.Spy = spy_.get();
}

SingletonWindows::~SingletonWindows()
{
    if (map_)
        map_->SetVisibilityHook({});
    Singletons() = ProgramWindows{};
}

} // namespace rz
