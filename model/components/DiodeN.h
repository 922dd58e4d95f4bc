/*
 * Declares the diode component, whose icon parts follow its data and whose own dialog edits that
 * data.
 */
#pragma once
// A diode of kind 47.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodDiodeN : public TCompClass<TRorazodDiodeN, TRorazodComp, ObjClass::DiodeN> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::DiodeNData); }
};

} // namespace rz
