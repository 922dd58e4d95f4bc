#pragma once
// The hybrid transformer component (kind 42, "xfmr.sup"): one record of all
// its input and model, ten nodes, and an icon that follows the windings'
// connections. The deck writer and the solver read the record; the model
// build sets MatrixOrder.
#include "model/V50Record.h"
#include "model/components/CompClass.h"
#include "transformers/TransformerRecords.h"
#include "transformers/hybrid/XfmrResistance.h"

#include <QPoint>
#include <QString>

namespace rz {

class TRorazodXFMR : public TCompClass<TRorazodXFMR, TRorazodComp, ObjClass::XFMR>,
                     public transformers::TXfmrComponent,
                     public TV50RecordData {
public:
    explicit TRorazodXFMR(TRorazodCustomList* ownerList);

    transformers::tXFMR Record;
    // Order of the model's matrix A; copied, never stored.
    uint8_t MatrixOrder = 0;

    // Why the last build of this record failed (the items named), kept
    // while the component lives; a record from a file says it again when
    // asked (XfmrModelRefusal builds a copy).
    std::string ModelFault;

    const transformers::tXFMR& XfmrRecord() const override { return Record; }
    std::string XfmrModelRefusal() const override;
    // A transformer placed new takes the test data of its support file's
    // items as the dialog's defaults do, completed to a consistent
    // two-winding Y-y transformer, and its model is built at once: it writes
    // its cards and runs before the user opens the dialog.
    void LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary) override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
    // The typical record of the data items and its model; false (the record
    // left zero-filled) when the build fails.
    bool GiveTypicalRecord();
    // The record a component placed new starts from: the dialog's defaults
    // of the data items, the typical values derived from them; no model.
    transformers::tXFMR TypicalRecord() const;
    // The winding 1..NumWindings whose position from the core is n (the
    // last when several are); 1 when none is.
    int WindingIndex(int n) const;

    void Assign(const TRorazodObject& source, bool deep = false) override;
    void SaveToStream(QIODevice& s) const override;
    // Throws EStreamError for a record whose fields are out of their lists.
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    // Throws EModelError for a missing "Freq", "HideCore" or core "Type" and
    // for values out of their lists; the record is unchanged then. The form
    // carries the test data but no model: the model is built as the
    // dialog's OK builds it, from the record the component held (a new one:
    // TypicalRecord) with the element's items over it and the typical
    // values the user did not edit derived again. Data that make no model
    // leave the record without one (ModelFault says why).
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
    bool SameAs(const TRorazodObject& other) const override;
    void UpdateIcon() override;
    // The version-5 record holds the record raw.
    QByteArray V50DataText() const override;
    void SetV50DataText(const QByteArray& text) override;
};

// The model build of the dialog's OK on the working copy `op`: its record
// counts as changed when it differs from that of `old` in any byte or when
// op's model-must-be-rebuilt mark is set; `modified` accumulates that. A
// changed record is rebuilt when `build` is set: on success MatrixOrder
// takes the order of A and the mark is cleared; a failed build (after
// "Error building the matrices") returns false and leaves the mark set.
// `resistance` takes what the resistance fit of a build leaves.
bool BuildXfmrModel(TRorazodXFMR& op, const TRorazodXFMR& old, bool build, bool& modified,
                    const transformers::TFitHooks& hooks = {}, transformers::TRfFitReport* resistance = nullptr);

// Makes the object model create TRorazodXFMR for its type code and kind.
void RegisterXfmrClass();

} // namespace rz
