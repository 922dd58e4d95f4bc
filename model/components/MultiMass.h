#pragma once
// The shaft of masses and springs (kind 57), held in its data values alone;
// the accessors give every value in SI units from the user's unit system.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodMultiMass : public TCompClass<TRorazodMultiMass, TRorazodComp, ObjClass::MultiMass> {
public:
    using TCompClass::TCompClass;

    // Data layout: six header values, mass 1 (7..11), then for k = 1..n-1
    // mass k+1 (8k+4..8k+8) followed by the section k between masses k and
    // k+1 (8k+9..8k+11).
    static int MassDataIndex(int i) { return i == 1 ? 7 : 8 * i - 4; }
    static int SectionDataIndex(int k) { return 8 * k + 9; }

    void SetMassCount(int n);
    int MassCount() const;
    void SetRotorMass(int i) { SetDataValue(2, i); }
    int RotorMass() const;
    void SetExciterMass(int i) { SetDataValue(3, i); }
    int ExciterMass() const;
    void SetUnitSystem(int u) { SetDataValue(4, u); }
    int UnitSystem() const;
    void SetPower(double kva) { SetDataValue(5, kva); }
    double Power() const { return GetDataValue(5); }
    void SetSpeed(double rpm) { SetDataValue(6, rpm); }
    double Speed() const { return GetDataValue(6); }

    // From the unit system to kg*m^2, N*m*s and N*m/rad; 0 for an unknown system.
    double InertiaFactor() const;
    double DampingFactor() const;
    double SpringFactor() const;

    double Inertia(int i) const;
    double DampingAbs(int i) const;
    double DampingDev(int i) const;
    double SharePu(int i) const;
    bool MassOutput(int i) const;
    double Spring(int k) const;
    double SectionDamping(int k) const;
    bool SectionOutput(int k) const;

    bool EditData() override { return RunCompDialog(*this, CompDialog::MultiMass); }
    // Projects saved before the later masses' items were named get their names.
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;

private:
    int roundedData(int n) const;
    void nameMassItems();
    // Values of mass i and section k; 0 below the first.
    double massValue(int i, int offset) const;
    double sectionValue(int k, int offset) const;
};

} // namespace rz
