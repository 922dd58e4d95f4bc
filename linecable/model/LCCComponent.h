#pragma once
// The line/cable component: kind 37 "LCC", a section with its own data, and
// kind 53 "LCC_", a reference to a template section whose data it takes
// before every run. It owns its section, the imported matrices and the
// model made from them, and makes that model before a run when it is out of
// date, through the circuit's model maker.
#include "linecable/fitting/FitData.h"
#include "linecable/model/LCCData.h"
#include "model/Template.h"
#include "model/V50Record.h"
#include "model/components/CompClass.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TRorazodLCC;

// Why model making failed: a message, a detail and a hint.
struct TLccError {
    QString Message;
    QString Detail;
    QString Hint;
};

// Makes the model of a line/cable component, inside the program or through
// the engine; the circuit gives it (CircuitContext::LccModelMaker).
class TLCCModelMaker {
public:
    virtual ~TLCCModelMaker() = default;
    // The model computed inside the program; true on success.
    virtual bool MakeInternalModel(TRorazodLCC& lcc, bool verbose) = 0;
    // Writes the engine's constants data case of the section into `resultDir`.
    virtual bool MakeLccDataCase(TRorazodLCC& lcc, const QString& resultDir, int runNo) = 0;
    // Runs the engine on that case and takes its punch file as the model text.
    virtual bool RunZodForPunch(TRorazodLCC& lcc, const QString& resultDir, int runNo) = 0;
    // The cause of the last failure.
    virtual TLccError GetLccError() const = 0;
    // Why the model the component holds from before (read with its project,
    // copied, made by an earlier run) may not be used: what is wrong and
    // where; empty when it passes the gate a model just made passes.
    virtual QString HeldModelFault(const TRorazodLCC& lcc) = 0;
};

class TRorazodLCC : public TCompClass<TRorazodLCC, TRorazodComp, ObjClass::LCC>,
                    public TLCCOwner,
                    public TV50RecordData {
public:
    explicit TRorazodLCC(TRorazodCustomList* ownerList);
    ~TRorazodLCC() override;

    bool Template = false;
    bool Embed = false;
    bool InternalLCC = false;
    bool InheritFreq = false;
    bool InheritRho = false;
    bool LengthInIcon = false;
    // The 13 stored bytes stay as read; setting a name zeroes the rest.
    ShortName12 UseAs;
    TLCCData LCCData{this};
    TMatrixData MatrixData;
    TULMData ULMData;
    TMatrix PiSeries{0, true};
    TMatrix PiShunt{0, true};
    TMatrix ModalTransform{0, false};
    TVector ModalLosses{0, true};
    TVector ModalTravelTimes{0, false};
    // Why the last PrepareRun made no model (empty after one that did): the
    // deck names it when it stops for want of the model. Not stored.
    QString ModelFailure;
    // The model held when it last passed the gate (or was made): the held
    // model is checked once, not at every use. Not stored.
    QByteArray GatePassed;
    // The held model as the gate sees it: its text, fitted model and the
    // section it is the model of.
    QByteArray HeldModelKey() const;
    // Whether the model held passes the gate (asked of the circuit's model
    // maker once per model and remembered); no message. Copies take the
    // answer along, so a run on a copy of the circuit does not ask again.
    bool HeldModelPasses(QString* fault = nullptr);

    TLCCData& GetLCCData() { return LCCData; }
    const TLCCData& GetLCCData() const { return LCCData; }
    // Takes the made model of `source`: model text, fitted model, imported
    // matrices and the internal models' matrices and vectors.
    void CopyModel(const TRorazodLCC& source);
    // The deck name (6 characters) of conductor i at the IN side (atStart)
    // or the OUT side; false when no node holds its phase.
    bool GetPhaseNodeName(int i, bool atStart, QString& name) const;
    // The model text with the branch node names put in, by the card layout
    // of the model type: from `names` (IN and OUT per phase) when given,
    // else the deck names of the nodes. dummyCounter numbers the internal
    // nodes of cable-constants PI models across a deck. True, but false
    // when a new internal node would be numbered past 9999; a Semlyen text
    // with a count or value that is no number throws ELCCDataError.
    bool GetNodeNames(int& dummyCounter, QByteArray& text, const TNodeNames* names) const;
    // The phase number of the overhead conductor a stroke of current I
    // strikes (striking distance A·I^b, lowest height K times it, at
    // horizontal place X); 0 for none and for any section other than an
    // overhead line.
    int EgmStruckPhase(double I, double A, double b, double K, double X) const;

    // The data text of the version-5 object record: the section as a ".qlc"
    // record. Rows beyond 42 and cables beyond 16 do not fit it; a warning
    // through the circuit's messages names the component and what is left
    // out.
    QByteArray V50DataText() const override;
    // Takes the section back from that text (a ".qlc" record of either
    // layout) with length, frequency and ground resistivity as data values
    // 1 to 3; the model is to be made again. An empty text changes nothing;
    // a short one, or one without the record's "QLCM" mark, throws
    // ELCCDataError "Illegal QLC file format!" and changes nothing.
    void SetV50DataText(const QByteArray& text) override;
    // The record's data records carry the conductor of each phase (the
    // node-to-conductor assignment), one byte each.
    bool V50RecordBytes(std::vector<uint8_t>& bytes) const override;
    // The section takes the component's phase count when it differs (a
    // record without a data text) and the conductor of phase i from byte i;
    // bytes beyond the phase count are ignored.
    void SetV50RecordBytes(const std::vector<uint8_t>& bytes) override;
    uint8_t V50Template() const override { return Template ? 1 : 0; }
    void SetV50Template(uint8_t value) override { Template = value != 0; }

    // --- TRorazodComp ---
    void Assign(const TRorazodObject& source, bool deep = false) override;
    bool SameAs(const TRorazodObject& other) const override;
    bool EditData() override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
    void UpdateIcon() override;
    // The nodes at each end: one per three phases (per phase with the
    // single-phase icon) and one per phase left over.
    int EndNodeCount() const;
    // Both ends' nodes, and the EGM section's lightning node.
    int NodeCountForPhases() const;
    // The node list for the phase count: sending ends first, then the
    // receiving ends (and the EGM section's lightning node). Each end keeps
    // the nodes and names it had; a node it gains comes unnamed.
    void ArrangeNodes();
    void UpdateVarRefs(int count) override;
    bool PrepareRun(const QString& folder, int runNumber, bool force, bool messages) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;

    // --- TLCCOwner ---
    int32_t PhaseCount() const override { return NumPhases; }
    void SetPhaseCount(int32_t n) override { NumPhases = uint8_t(n); }
    TVariables* OwnerVars() const override { return Vars(); }
    void ResolveValue(TValue& v) override { v.ResolveVariable(*this); }
    double DataValue(int i) const override { return GetDataValue(i); }
    int32_t OutputValue() const override { return Output; }
    QString OwnerName() const override { return Id; }
    void SetStandardData(double length, double freq, double rho) override;

private:
    // After reading: an old library text is dropped, and an empty model
    // text asks for the model to be made again.
    void settleModelText();
    // The held model before a run takes it: refused, told to the user and
    // named in ModelFailure, when it fails the gate.
    bool checkHeldModel(UiServices& ui);
    QString runLogLine(int runNumber) const;
    int phaseOfConductor(int i) const;
    QByteArray conductorName(int i, bool in, const TNodeNames* names) const;
};

// The line/cable components of one deck or built-in solver run (not owned).
using TLCC_List = std::vector<TRorazodLCC*>;

// Adds `lcc` to the list and gives its index, unless a component of the same
// model name (case-sensitive) with exactly equal data values 1 to 3 is there:
// then `lcc` takes that one's model and the result is -1.
int AddLccOrCopyModel(TLCC_List& list, TRorazodLCC& lcc);

// The deck writer's hooks. For a line/cable component: true when its section
// is fitted as a universal line model, isTemplate set for a template (which
// only lends its data). Any other component gives false.
bool UlmLineCable(const TRorazodComp& c, bool& isTemplate);
// Offers a component to the deck's run list (TZodFile::LCCList, which holds
// only line/cable components): true when it is a line/cable component that
// took the model of an equal section prepared before; else a line/cable
// component joins the list.
bool ShareLineCableModel(std::vector<TRorazodComp*>& list, TRorazodComp& c);

// The template sections of a circuit with their upper-cased model names.
class TLCCTemplateList {
public:
    explicit TLCCTemplateList(UiServices& ui) : ui_(ui) {}
    int Count() const { return int(items_.size()); }
    TRorazodLCC* GetItem(int i) const { return items_.at(size_t(i)); }
    // Its index; -1 after "Duplicate LCC Templates " and the new name when a
    // template of the same name (any letter case) is there.
    int AddTemplate(TRorazodLCC& lcc);
    bool FindTemplate(const QString& name, TRorazodLCC*& lcc) const;

private:
    UiServices& ui_;
    std::vector<TRorazodLCC*> items_;
    QStringList names_;
};

// A reference section takes the data of its template: the section and the
// imported matrices, the regenerate flag when the template's is set, and
// data value 2 (3) when it inherits the frequency (resistivity).
void TakeTemplateData(TRorazodLCC& reference, const TRorazodLCC& tmpl);

// The template step before a run: every visible reference section (kind 53)
// of the circuit takes the data of the template (a visible kind-37 section
// marked Template) its model name names, in any letter case. For a missing
// one "Template name does not exist!" asks: Yes chooses a template, Ignore
// passes the section, Cancel stops. False when the user stopped or chose
// none.
bool SyncLCCTemplates(TRorazodCustomList& circuit, UiServices& ui);

// Makes CreateObject build TRorazodLCC for kinds 37 and 53, and has a
// poorer project form's save name the section's settings it leaves out (the
// Model page's options, a fitted model) by the page's names. The program,
// the tools and the harnesses that read circuits call it once at start.
void RegisterLCCClass();

} // namespace rz
