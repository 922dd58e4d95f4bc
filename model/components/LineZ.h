#pragma once
// A line given by its impedances (kind 33).
#include "model/components/Line.h"

namespace rz {

class TRorazodLineZ : public TCompClass<TRorazodLineZ, TRorazodLine, ObjClass::LineZ> {
public:
    using TCompClass::TCompClass;
};

} // namespace rz
