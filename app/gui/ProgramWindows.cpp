#include "app/gui/ProgramWindows.h"

#include "numerics/gui/SpyForm.h"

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
    spy_ = std::make_unique<TSpyform>();
    w.Spy = spy_.get();
}

SingletonWindows::~SingletonWindows()
{
    Singletons() = ProgramWindows{};
}

} // namespace rz
