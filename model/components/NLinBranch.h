#pragma once
// A nonlinear branch (kinds 2 and 40).
#include "model/components/CompClass.h"

namespace rz {

class TRorazodNLinBranch : public TCompClass<TRorazodNLinBranch, TRorazodComp, ObjClass::NLinBranch> {
public:
    using TCompClass::TCompClass;
    bool EditData() override { return RunCompDialog(*this, CompDialog::BranchData); }
};

} // namespace rz
