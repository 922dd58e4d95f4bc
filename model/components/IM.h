#pragma once
// An induction machine of older files (no kind of its own); the general dialog edits it.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodIM : public TCompClass<TRorazodIM, TRorazodComp, ObjClass::IM> {
public:
    using TCompClass::TCompClass;
};

} // namespace rz
