#pragma once
// A source (kinds 5 and 34). The harmonic source of kind 34 has a dialog of
// its own; the kind is looked at when the dialog opens, since a source may
// change kind with a new support file.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodSource : public TCompClass<TRorazodSource, TRorazodComp, ObjClass::Source> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override
    {
        return RunCompDialog(*this, Kind == 34 ? CompDialog::HFSSourceData : CompDialog::SourceData);
    }
};

} // namespace rz
