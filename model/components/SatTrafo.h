#pragma once
// A saturable transformer (kinds 3 and 26).
#include "model/components/CompClass.h"

namespace rz {

class TRorazodSatTrafo : public TCompClass<TRorazodSatTrafo, TRorazodComp, ObjClass::SatTrafo> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::SatTrafoData); }
};

} // namespace rz
