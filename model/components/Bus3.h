#pragma once
// The three-phase bus bar of the one-line view (kind 54): a bar whose length
// follows its number of connection points, with the load's P + jQ label.
#include "model/components/CompClass.h"

#include <array>

namespace rz {

class TRorazodBus3 : public TCompClass<TRorazodBus3, TRorazodComp, ObjClass::Bus3> {
public:
    using TCompClass::TCompClass;

    QPoint PQOffset;  // relative to the component position
    bool PQUser = false;
    QString PQText;   // the user's label text
    bool PQOnScreen = false;
    uint8_t PQFontSize = 8;
    bool PSColor = false;

    // The user's text, or "P+jQ" built from data values 3 and 4.
    QString GetPQText() const;

    bool EditData() override { return RunCompDialog(*this, CompDialog::Bus3Data); }
    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    void MoveLabel(QPoint delta, int index, bool snap) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;

    // The two ends of the bar for n connection points.
    std::array<QPoint, 2> BarEnds(int n) const;
    // Round(data value 1) within the nodes the bar has.
    int ConnectionPoints() const;
    // P and Q labelled as the deck reads them (MW, Mvar), also on bars
    // saved under the older labels W and var.
    void LabelLoadUnits();
};

} // namespace rz
