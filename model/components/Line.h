#pragma once
// The single-phase and multi-phase line family (kind 1 of older files and the
// line kinds 31 to 33 derived from it).
#include "model/components/CompClass.h"

namespace rz {

class TRorazodLine : public TCompClass<TRorazodLine, TRorazodComp, ObjClass::Line> {
public:
    using TCompClass::TCompClass;
    bool EditData() override { return RunCompDialog(*this, CompDialog::LineData); }
    // The line's phase count follows its two ends: half the phases of all its nodes.
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
};

} // namespace rz
