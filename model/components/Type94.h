#pragma once
// The type-94 circuit element written as a model (kind 46).
#include "model/components/Model.h"

namespace rz {

class TRorazodType94 : public TCompClass<TRorazodType94, TRorazodModel, ObjClass::Type94> {
public:
    using TCompClass::TCompClass;
    bool EditData() override { return RunCompDialog(*this, CompDialog::Type94Data); }
};

} // namespace rz
