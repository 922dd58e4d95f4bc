#pragma once
// Puts the three-phase and type-94 dialogs into a circuit's component
// editors. The recorder's dialog is a MODELS dialog and comes with them
// (RegisterModelDataDialogs).
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/models/Type94DataLogic.h"

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class TThreePhaseForm;
class UiServices;

struct PhaseAndType94Modals {
    // Replace exec() when given (tests drive the open dialogs); Data is the
    // type-94 dialog's.
    std::function<bool(TCompDataForm&)> Data;
    std::function<bool(TThreePhaseForm&)> ThreePhase;
};

void RegisterPhaseAndType94Dialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                                   std::function<QWidget*()> parent, Type94Services type94 = {},
                                   PhaseAndType94Modals modals = {});

} // namespace rz
