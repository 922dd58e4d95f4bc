#pragma once
// The editable data of one line/cable section: overhead conductor rows,
// single-core cables with their three conductors, the enclosing pipe and the
// model settings. Every numeric input is a value (number, Variable or
// expression), evaluated when it is used. The section belongs to one
// line/cable component, reached through TLCCOwner; the three standard data
// (length, frequency, earth resistivity) are the component's data values.
#include "linecable/params/SectionData.h"
#include "model/Objects.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace rz {

class TVariables;
struct XmlLoadReport;

// What a section needs of the component that owns it.
class TLCCOwner {
public:
    virtual ~TLCCOwner() = default;
    virtual int32_t PhaseCount() const = 0;
    virtual void SetPhaseCount(int32_t n) = 0;
    // The circuit's Variables; null outside a circuit.
    virtual TVariables* OwnerVars() const = 0;
    // Resolves a Variable reference of one of the section's values.
    virtual void ResolveValue(TValue& v) = 0;
    // Data value i (1 length, 2 frequency, 3 earth resistivity), evaluated.
    virtual double DataValue(int i) const = 0;
    virtual int32_t OutputValue() const = 0;
    virtual QString OwnerName() const = 0;
    // Takes over the standard data of an imported record: data values 1
    // length, 2 frequency, 3 earth resistivity. Throws when one is outside
    // its limits, with none of them changed.
    virtual void SetStandardData(double /*length*/, double /*freq*/, double /*rho*/) {}
};

// A section record that fails to load: a short or damaged stream.
class ELCCDataError : public EModelError {
public:
    using EModelError::EModelError;
};

struct TConductor {
    TValue Rin, Rout, rho, muC, muI, epsI, semicon1, semicon2, Cext, Gext;
    bool Grounded = false;
    std::array<uint8_t, 4> Reserved{};

    TConductor();
    // The ten values and Grounded; the reserved bytes stay.
    void Assign(const TConductor& src);
};

struct TCable {
    std::array<TConductor, 3> Conductors;
    int8_t NumCond = 1;
    TValue Rout, PosX, PosY;

    // Conductor radii 0-0.01, 0.02-0.03, 0.04-0.05 and an outer radius of 0.06.
    TCable();
    void Assign(const TCable& src);
    int32_t ConductorCount() const { return 3; }
    TConductor* Conductor(int32_t i);
    const TConductor* Conductor(int32_t i) const;
    double GetRin(int32_t i, TVariables* vars) const;
    double GetRout(int32_t i, TVariables* vars) const;
    double GetRho(int32_t i, TVariables* vars) const;
    double GetMuC(int32_t i, TVariables* vars) const;
    double GetMuI(int32_t i, TVariables* vars) const;
    // The insulation's permittivity outside conductor i, corrected for the
    // semiconducting layers when WithSemicon; never fails.
    double GetEpsI(int32_t i, bool withSemicon, TVariables* vars) const;
    TSectionCable Evaluate(TVariables* vars) const;
};

struct TLine {
    uint8_t PhNo = 1;
    uint8_t NB = 2;
    TValue Rin, Rout, Resis, React, Horiz, Vtow, Vmid, Separ, Alpha;
    std::array<uint8_t, 4> Reserved{};

    explicit TLine(uint8_t phNo = 1);
    // A row added after `source`: its copy, standing 2 units to its right.
    TLine(uint8_t phNo, const TLine& source, TVariables* vars);
    void Assign(const TLine& src);
};

struct PipeData {
    TValue RP1, RP2, RP3, rho, mu, eps1, eps2, Depth, C_P, G_P;
    bool Infinite = false;
    bool Grounded = false;
    bool MomC = false;
    bool MomZ = false;
    uint8_t MomOrder = 0;
    uint8_t Spare = 0;

    PipeData();
};

class TLCCData {
public:
    explicit TLCCData(TLCCOwner* owner);
    TLCCData(const TLCCData&) = delete;
    TLCCData& operator=(const TLCCData&) = delete;

    TLCCOwner* Owner() const { return owner_; }
    TVariables* Vars() const { return owner_ ? owner_->OwnerVars() : nullptr; }

    int32_t NumPhases = 0;
    std::vector<TCable> Cables;
    std::vector<TLine> Lines;
    std::array<char, 4> FileId{'Q', 'L', 'C', 'M'};
    uint16_t FileVersion = 0x0705;
    uint8_t LineCablePipe = 1;
    bool CableConstant = false;
    uint8_t Transposed = 0;
    bool MatrixOutput = false;
    uint8_t ExtraCG = 0;
    int8_t InAirGrnd = -1;
    bool SegmGrnd = false;
    bool RealMtrx = false;
    bool SkinEffect = false;
    bool AutoBundle = false;
    bool MetricUnit = true;
    uint8_t ModelType = 0;
    TValue FreqMatrix, FreqSS;
    int32_t IDEC = 6;
    int32_t IPNT = 10;
    bool DefFitting = false;
    bool Homogenous = false;
    bool NCROS = false;
    uint8_t IRSEP = 0;
    uint8_t NPAIS = 0;
    TValue RSG;
    uint8_t IZPR = 0;
    uint8_t ICPR = 0;
    bool NoICAP = false;
    bool StandAlone = false;
    uint8_t GroundOptions = 0;
    // 1-based; element 0 unused.
    std::array<double, 31> FittingData{};
    PipeData Pipe;
    std::vector<int32_t> PhaseConductors;

    void Clear() { Cables.clear(); Lines.clear(); }
    void ClearCables() { Cables.clear(); }
    void ClearLines() { Lines.clear(); }
    // Phases 1 to 255; others throw ELCCDataError. A changed count resets the
    // phase assignment to the identity and changes the owner's phase count.
    void SetNumPhases(int32_t n);

    TCable* Cable(int32_t i);
    const TCable* Cable(int32_t i) const;
    TLine* Line(int32_t i);
    const TLine* Line(int32_t i) const;
    int32_t CableCount() const { return int32_t(Cables.size()); }
    int32_t LineCount() const { return int32_t(Lines.size()); }
    double CablePosX(int32_t i) const;
    double CablePosY(int32_t i) const;
    double CableRout(int32_t i) const;
    double GetEpsI(int32_t cable, int32_t conductor, bool withSemicon) const;
    void SortCables();
    QString LengthUnitText() const;

    // The evaluated value (or the plain number) as a right-justified card field.
    void FormatCardValue(uint8_t width, const TValue& value, QString& text) const;
    void FormatCardNumber(uint8_t width, QString& text, double x) const;

    void Assign(const TLCCData& src);
    bool SameAs(const TLCCData& other) const;
    void UpdateVarRefs();
    // The evaluated section, with the owner's phases, output, name and data 1 to 3.
    TSectionData ToSectionRecord() const;

    // The stream form. The reader checks every count against the bytes left
    // and fills a fresh section, taken over only when the whole record read.
    void SaveToStream(QIODevice& s) const;
    void LoadFromStream(TStreamReader& s, uint16_t version);
    QByteArray StreamBytes() const;

    // The XML form on the component's "LCC" element: the attributes, then
    // the child elements (a fitted model adds its own attributes between
    // the two).
    void WriteXML(QXmlStreamWriter& w) const;
    void WriteXMLAttributes(QXmlStreamWriter& w) const;
    void WriteXMLChildren(QXmlStreamWriter& w) const;
    // Reads the element the reader stands on, up to its end tag, into a fresh
    // section taken over when the element read; throws ELCCDataError (for a
    // phase count outside 1 to 255) with the section unchanged.
    // Numbers that do not read, or that their fields cannot hold, take
    // their defaults and are named in `report` under `where`, if given.
    void ReadXML(QXmlStreamReader& r, XmlLoadReport* report = nullptr, const QString& where = {});

    // The ".qlc" records (see QlcFile.h). The readers hand the standard data
    // to the owner; a failure leaves section and owner unchanged.
    static int QlcVersion(const QByteArray& data);
    QByteArray WriteQlc() const;
    void ReadQlc(const QByteArray& data, double& rho, double& freq, double& length);
    void ReadQlcOld(const QByteArray& data, double& rho, double& freq, double& length);

private:
    void ReadFresh(TStreamReader& s, uint16_t version);
    TLCCOwner* owner_;
};

// The branch node names of a section, six characters at most, 1-based.
class TNodeNames {
public:
    int32_t Count() const { return count_; }
    void SetCount(int32_t n);
    QString GetIn(int32_t i) const;
    QString GetOut(int32_t i) const;
    void SetIn(int32_t i, const QString& name);
    void SetOut(int32_t i, const QString& name);

private:
    int32_t count_ = 0;
    std::vector<QString> in_, out_;
};

// Verification settings of a section; not persisted.
class TVerify {
public:
    explicit TVerify(int32_t n = 0) { SetCount(n); }
    uint8_t Kind = 0;
    int32_t PtsDec = 0;
    double PowFreq = 0, MinFreq = 0, MaxFreq = 0, Voltage = 0;

    int32_t Count() const { return count_; }
    int32_t MaxCircuit() const { return maxCircuit_; }
    void SetCount(int32_t n);
    uint8_t Circuit(int32_t i) const;
    void SetCircuit(int32_t i, uint8_t c);
    void CountCircuits();
    uint8_t CircuitSize(int32_t c) const;
    uint8_t CircuitCounter(int32_t c) const;
    void SetCircuitCounter(int32_t c, uint8_t v);

private:
    int32_t count_ = 0;
    int32_t maxCircuit_ = 0;
    std::vector<uint8_t> circuits_, sizes_, counters_;
};

} // namespace rz
