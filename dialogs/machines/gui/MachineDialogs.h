#pragma once
// Puts the synchronous, universal and rated-data machine dialogs and the
// multimass dialog into a circuit's component editors.
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/machines/MachineServices.h"

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class TMultiMassForm;
class UiServices;

struct MachineModals {
    // Replace exec() when given (tests and scripts drive the open dialogs).
    std::function<bool(TCompDataForm&)> Data;
    std::function<bool(TMultiMassForm&)> MultiMass;
};

// The induction-machine fitting window, made for each fit.
class WindowInductionFitter : public InductionFitter {
public:
    WindowInductionFitter(UiServices& ui, ChartWindow* chart, std::function<QWidget*()> parent)
        : ui_(ui), chart_(chart), parent_(std::move(parent))
    {
    }
    bool OptInductionMachine(TRorazodComp& comp) override;

private:
    UiServices& ui_;
    ChartWindow* chart_;
    std::function<QWidget*()> parent_;
};

// Without a fitter in `machines`, "&Fit && View" is disabled; without a
// diagram viewer, "View" shows nothing.
void RegisterMachineDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                            std::function<QWidget*()> parent, MachineModals modals = {},
                            MachineServices machines = {});

} // namespace rz
