#pragma once
// A circuit for the component data dialogs' tests: components from the
// standard library or from templates made here, scripted answers, and the
// dialogs' logic run through the circuit's component editors.
#include "dialogs/compdata/CompDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace compdatatest {

struct DataDef {
    const char* name;
    double def = 0, min = 0, max = 0;
    const char* unit = "";
};
struct NodeDef {
    const char* name;
    int phases = 1;
};

// A support template of `kind` with these items and nodes.
std::unique_ptr<rz::TTemplate> MakeTemplate(int kind, const std::vector<DataDef>& data,
                                            const std::vector<NodeDef>& nodes, bool nonlinear = false,
                                            bool outputEnable = true);
std::unique_ptr<rz::TTemplate> SatTrafoTemplate(const QString& name);
std::unique_ptr<rz::TTemplate> DiodeTemplate();

struct Circuit {
    rz::ScriptedUiServices ui;
    rz::CircuitDocument doc{ui};

    // A component of the standard library (Rorazod.scl, built with the program).
    rz::TRorazodComp* AddLibrary(const QString& name);
    rz::TRorazodComp* AddTemplate(const rz::TTemplate& t, const QString& supName);
    QByteArray Stream();

    // Opens the component's dialog with `logic`; `script` acts in the open
    // dialog and returns whether it closes with OK.
    bool Edit(rz::TRorazodComp& comp, rz::CompDataFormLogic& logic,
              const std::function<bool(rz::CompDataFormLogic&)>& script);
};

// The row of the data grid showing `name`; 0 when none.
int RowOf(const rz::CompDataFormLogic& l, const QString& name);

} // namespace compdatatest
