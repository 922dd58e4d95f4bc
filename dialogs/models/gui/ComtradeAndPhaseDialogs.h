#pragma once
// Puts the recorder, three-phase and type-94 dialogs into a circuit's
// component editors.
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/models/Type94DataLogic.h"

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class TThreePhaseForm;
class UiServices;

struct ComtradeAndPhaseModals {
    // Replace exec() when given (tests drive the open dialogs).
    std::function<bool(TCompDataForm&)> Data;
    std::function<bool(TThreePhaseForm&)> ThreePhase;
};

void RegisterComtradeAndPhaseDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                                     std::function<QWidget*()> parent, Type94Services type94 = {},
                                     ComtradeAndPhaseModals modals = {});

} // namespace rz
