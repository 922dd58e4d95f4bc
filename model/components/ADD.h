/*
 * Declares the component class for kind ObjClass::ADD, which updates its own icon and is edited
 * through the AdditionalData dialog.
 */
#pragma once
// Additional engine cards (kind 44).
#include "model/components/CompClass.h"

namespace rz {

class TRorazodADD : public TCompClass<TRorazodADD, TRorazodComp, ObjClass::ADD> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::AdditionalData); }
};

} // namespace rz
