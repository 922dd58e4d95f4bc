#pragma once
// Puts the source, harmonic-source, probe, line, statistic-switch,
// three-phase line and bus dialogs into a circuit's component editors, and
// the line/cable reference dialog under the reference kind 53.
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/network/NetworkServices.h"

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class TProbeForm;
class UiServices;

struct NetworkModals {
    // Replace exec() when given (tests and scripts drive the open dialogs).
    std::function<bool(TCompDataForm&)> Data;
    std::function<bool(TProbeForm&)> Probe;
};

void RegisterNetworkDialogs(CompEditors& editors, UiServices& ui, CompDataServices services, NetworkServices network,
                            std::function<QWidget*()> parent, NetworkModals modals = {});

} // namespace rz
