#pragma once
// The fit of a surge source's waveform parameters as the source dialog asks
// for it: the user's input is held back while the minimiser runs, and Escape
// interrupts it.
#include "dialogs/network/NetworkServices.h"

namespace rz {

class WindowSurgeFitter : public SurgeFitter {
public:
    void FitSurgeParameters(TRorazodComp& source, bool report) override;
};

} // namespace rz
