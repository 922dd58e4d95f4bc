#pragma once
// A linear branch (kind 0); its icon follows its data.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodBranch : public TCompClass<TRorazodBranch, TRorazodComp, ObjClass::Branch> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::BranchData); }
};

} // namespace rz
