#pragma once
// A three-phase component (kinds 12 to 18), edited in place by its own dialog.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodThreePhase : public TCompClass<TRorazodThreePhase, TRorazodComp, ObjClass::ThreePhase> {
public:
    using TCompClass::TCompClass;
    bool EditData() override { return RunCompDialog(*this, CompDialog::ThreePhase); }
};

} // namespace rz
