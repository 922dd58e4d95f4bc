#pragma once
// A MODELS component (kinds 22 and 48): the model text is the data string;
// the class adds the name the case uses it under, the type-94 variant and
// the record and write texts.
#include "model/Template.h"
#include "model/components/CompClass.h"

#include <QByteArray>

namespace rz {

class TRorazodModel : public TCompClass<TRorazodModel, TRorazodComp, ObjClass::Model> {
public:
    using TCompClass::TCompClass;

    // Bytes beyond the name stay as read, so a record reads back unchanged;
    // setting a name zeroes them.
    ShortName12 UseAs;
    uint8_t ModelVariant = 0;  // type 94: 0 Thevenin, 1 iterated, 2 other
    QByteArray RecordText;     // 8-bit, one variable a line
    QByteArray WriteText;      // 8-bit

    // The model's name from the first line of the model text.
    QString GetModelName() const;
    // The type-94 variant the eighth character of a support name stands for.
    static uint8_t VariantOfSupportName(const QString& supportName);

    bool EditData() override { return RunCompDialog(*this, CompDialog::ModelData); }
    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    bool SameAs(const TRorazodObject& other) const override;
    void LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary) override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
};

} // namespace rz
