#pragma once
// An ideal transformer (kind 6); the general dialog edits it.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodTrfIdeal : public TCompClass<TRorazodTrfIdeal, TRorazodComp, ObjClass::TrfIdeal> {
public:
    using TCompClass::TCompClass;
};

} // namespace rz
