#pragma once
// A universal machine of kind 51 with its own dialog.
#include "model/components/UM.h"

namespace rz {

class TRorazodTorvaneI : public TCompClass<TRorazodTorvaneI, TRorazodUM, ObjClass::TorvaneI> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::TorvaneIData); }
};

} // namespace rz
