#pragma once
// A statistic or systematic switch (kinds 28 and 29).
#include "model/components/CompClass.h"

namespace rz {

class TRorazodStatSyst : public TCompClass<TRorazodStatSyst, TRorazodComp, ObjClass::StatSyst> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override { return RunCompDialog(*this, CompDialog::StatSystData); }
};

} // namespace rz
