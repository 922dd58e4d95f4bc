#pragma once
// The synchronous machine (kind 7) with the masses of its shaft: the data
// list grows with the number of masses, and every mass carries three output
// requests.
#include "model/components/CompClass.h"

#include <vector>

namespace rz {

struct MassOutputType {
    bool Angle = false;
    bool Speed = false;
    bool Torque = false;
    bool operator==(const MassOutputType&) const = default;
};

class TRorazodSM : public TCompClass<TRorazodSM, TRorazodComp, ObjClass::SM> {
public:
    using TCompClass::TCompClass;

    // Given by the list's machine numbering; neither stored nor copied.
    int32_t MachineNumber = 0;

    int MassCount() const { return int(masses_.size()); }
    // Also sizes the data list (by support name) and the mass node.
    void SetMassCount(int n);
    bool IsType58() const;
    bool IsDelta() const;
    // Electrical output variable k (1..15) requested.
    bool OutputRequested(int k) const;
    // Mass i from 1; all false outside the shaft.
    MassOutputType GetMassOutput(int i) const;
    // Nothing below mass 1; beyond the shaft it grows first.
    void SetMassOutput(int i, const MassOutputType& flags);

    bool EditData() override { return RunCompDialog(*this, CompDialog::SMData); }
    // The shaft of a machine placed from its support file holds the masses
    // its data give, so that a saved machine keeps them.
    void LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;

private:
    int roundedData(int n) const;
    // The mass count a file brings.
    void setStoredMassCount(int n);
    std::vector<MassOutputType> masses_;
};

} // namespace rz
