#pragma once
// A user-specified component (kinds 23 and 24) with the three settings its
// dialog and the deck writer use.
#include "model/components/CompClass.h"

namespace rz {

class TRorazodUSP : public TCompClass<TRorazodUSP, TRorazodComp, ObjClass::USP> {
public:
    using TCompClass::TCompClass;

    bool UspParams = false;
    bool Usp3ph5 = false;
    uint8_t UspMethod = 0;

    bool EditData() override { return RunCompDialog(*this, CompDialog::USPData); }
    void Assign(const TRorazodObject& source, bool deep = false) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
    // The method is a run setting, not part of what the component is.
    bool SameAs(const TRorazodObject& other) const override;
};

} // namespace rz
