#pragma once
// A nonlinear branch (kinds 2 and 40). A metal-oxide arrester placed new
// (MOV, MOV_3, MOVN) starts with the characteristic of a typical arrester,
// so that it writes its cards and runs before the user gives the maker's
// data.
#include "model/components/CompClass.h"

#include <QPoint>
#include <QString>

namespace rz {

class TTemplate;

class TRorazodNLinBranch : public TCompClass<TRorazodNLinBranch, TRorazodComp, ObjClass::NLinBranch> {
public:
    using TCompClass::TCompClass;
    bool EditData() override { return RunCompDialog(*this, CompDialog::BranchData); }
    void LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary) override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;

    // Gives an arrester without points the typical characteristic: peak
    // voltages over currents of a station arrester of 96 kV rated voltage,
    // and V_ref the voltage at its 1 mA reference current. False (nothing
    // changed) for another branch or one that has points.
    bool GiveTypicalArrester();
};

} // namespace rz
