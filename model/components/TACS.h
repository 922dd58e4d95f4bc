#pragma once
// A control-system component (kinds 19 to 21).
#include "model/components/CompClass.h"

namespace rz {

class TRorazodTACS : public TCompClass<TRorazodTACS, TRorazodComp, ObjClass::TACS> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::TACSData); }
};

} // namespace rz
