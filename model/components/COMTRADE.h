#pragma once
// The COMTRADE recorder (kind 56), a MODELS component. Its recorder settings
// and channel tables are kept as the bytes they were read as, after the
// model fields, so a circuit holding one is written back unchanged.
#include "model/components/Model.h"

namespace rz {

class TRorazodCOMTRADE : public TCompClass<TRorazodCOMTRADE, TRorazodModel, ObjClass::COMTRADE> {
public:
    using TCompClass::TCompClass;

    // The recorder's own fields in the current layout.
    QByteArray OwnFields;

    bool EditData() override { return RunCompDialog(*this, CompDialog::ComtradeData); }
    void Assign(const TRorazodObject& source, bool deep = false) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList* nodeNames) override;
};

} // namespace rz
