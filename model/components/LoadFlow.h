#pragma once
// A load-flow component (kind 49); the general dialog edits it.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodLoadFlow : public TCompClass<TRorazodLoadFlow, TRorazodComp, ObjClass::LoadFlow> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
};

} // namespace rz
