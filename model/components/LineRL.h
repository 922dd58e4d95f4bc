#pragma once
// A distributed-parameter line (kind 31).
#include "model/components/Line.h"

namespace rz {

class TRorazodLineRL : public TCompClass<TRorazodLineRL, TRorazodLine, ObjClass::LineRL> {
public:
    using TCompClass::TCompClass;
};

} // namespace rz
