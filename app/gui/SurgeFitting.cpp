/*
 * Runs a surge source's own parameter fit, polling for Escape through a callback; components of
 * another type are left unchanged.
 */
#include "app/gui/SurgeFitting.h"

#include "app/gui/BusyInputWatch.h"
#include "model/components/Source.h"

namespace rz {

void WindowSurgeFitter::FitSurgeParameters(TRorazodComp& source, bool report)
{
    auto* s = dynamic_cast<TRorazodSource*>(&source);
    if (!s)
        return;
    BusyInputWatch watch;
    s->FitSurgeParameters(report, [&watch] { return watch.PumpAndCheckEscape(); });
}

} // namespace rz
