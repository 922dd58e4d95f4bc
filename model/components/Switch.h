#pragma once
// A switch (kind 4); its icon follows its data.
#include "model/components/CompClass.h"

namespace rz {

// Fill colour of a switch drawn by its state over the case: closing time tc,
// opening time to, case end time tMax (a COLORREF).
int32_t SwitchStateColor(double tc, double to, double tMax);

class TRorazodSwitch : public TCompClass<TRorazodSwitch, TRorazodComp, ObjClass::Switch> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::BranchData); }
};

} // namespace rz
