#pragma once
// A universal machine (kind 36). Older files hold its data in a 36-value
// layout that UpgradeData brings to the current 42 values.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodUM : public TCompClass<TRorazodUM, TRorazodComp, ObjClass::UM> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;

    // Given by the list's machine numbering; neither stored nor copied.
    int32_t MachineNumber = 0;

    bool EditData() override { return RunCompDialog(*this, CompDialog::UMData); }
    void UpgradeData() override;
};

} // namespace rz
