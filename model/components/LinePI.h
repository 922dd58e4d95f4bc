#pragma once
// A pi-section line (kind 32); its icon follows its data.
#include "model/components/Line.h"

namespace rz {

class TRorazodLinePI : public TCompClass<TRorazodLinePI, TRorazodLine, ObjClass::LinePI> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
};

} // namespace rz
