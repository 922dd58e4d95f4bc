#pragma once
// The BCTRAN transformer component (kind 39, "bctran3.sup"): its test data
// block, the punch text of its model (the component's data string) and the
// two curves of the external magnetising branch. The deck writer and the
// solver read it through its accessors.
#include "model/V50Record.h"
#include "model/components/CompClass.h"
#include "transformers/TransformerRecords.h"

#include <QPoint>
#include <QString>

namespace rz {

class TRorazodBCTRAN : public TCompClass<TRorazodBCTRAN, TRorazodComp, ObjClass::BCTRAN>,
                       public transformers::TBctranComponent,
                       public TV50RecordData {
public:
    explicit TRorazodBCTRAN(TRorazodCustomList* ownerList);

    // The data block and the curves.
    transformers::TBctranData Data;
    // Why the engine's last punch for this transformer was refused (the
    // model text stayed as it was), kept while the component lives.
    std::string PunchFault;
    std::string ModelFault() const override { return PunchFault; }

    const transformers::TBctranData& BctranData() const override { return Data; }
    std::string DeckNodeName(int node, int phase) const override;
    void SetOutputAR(bool value) override { Data.OutputAR = value; }

    int CurvePointCount() const { return Data.CurvePointCount; }
    void SetCurvePointCount(int n) { Data.SetCurvePointCount(n); }
    void SetCoreLossPoint(int i, transformers::PointRec p) { Data.SetCoreLossPoint(i, p); }
    transformers::PointRec GetCoreLossPoint(int i) const { return Data.GetCoreLossPoint(i); }
    void SetMagnetizingPoint(int i, transformers::PointRec p) { Data.SetMagnetizingPoint(i, p); }
    transformers::PointRec GetMagnetizingPoint(int i) const { return Data.GetMagnetizingPoint(i); }
    // Up to six points of the positive-sequence open-circuit test (mode 0
    // loss current, 1 magnetising current, 2 peak current and flux).
    bool GetExcitationCurve(int mode, transformers::tOpenPoints& points) const;
    // Refills the curves from the open-circuit test; a conversion that fails
    // is shown through the circuit's message boxes and leaves both curves
    // empty.
    bool UpdateCurves();
    // A transformer placed new takes the test data of its support file's
    // items as the dialog's defaults do, for two Y-y windings, and its
    // curves are made from them: its model is then one engine run away.
    void LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary) override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
    // The typical data block of the data items and its curves; false for a
    // component whose data block was filled already.
    bool GiveTypicalData();

    void Assign(const TRorazodObject& source, bool deep = false) override;
    void SaveToStream(QIODevice& s) const override;
    // Streams of 7.1 and older hold the X of each point only: the curves are
    // made again from the test data.
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
    // The version-5 record holds the data block raw and, after the data
    // values, the points of both curves; read back, the curves are made
    // again from the test data and 11 data values are kept.
    QByteArray V50DataText() const override;
    void SetV50DataText(const QByteArray& text) override;
    std::vector<double> V50ExtraData() const override;
    // The curves and the model text are not compared.
    bool SameAs(const TRorazodObject& other) const override;
    void UpdateIcon() override;

private:
    transformers::TErrorSink errorSink() const;
};

void RegisterBctranClass();

} // namespace rz
