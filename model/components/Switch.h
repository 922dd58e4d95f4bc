#pragma once
// A switch (kind 4); its icon follows its data.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodSwitch : public TCompClass<TRorazodSwitch, TRorazodComp, ObjClass::Switch> {
public:
    using TCompClass::TCompClass;
    bool EditData() override { return RunCompDialog(*this, CompDialog::BranchData); }
};

} // namespace rz
