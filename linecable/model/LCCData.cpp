/*
 * Turns the editable inputs of a line or cable section into plain numbers and keeps the section's
 * phase count in step with its owner's. Values become numbers through Eval with the owner's
 * Variables, one at a time in the getters or all together in ToSectionRecord. UpdateVarRefs passes
 * the values in use to the owner to resolve, and comparison goes through the stream form. The node
 * name and circuit tables at the end count from 1, grow when written past their end and read as
 * empty or zero outside it. Circuit sizes are right only after CountCircuits has run on the
 * current circuit numbers.
 */
#include "linecable/model/LCCData.h"

#include "services/CardFields.h"

#include <QBuffer>

#include <algorithm>
#include <utility>

namespace rz {

namespace {

// vars is null when the section has no owner or its owner stands outside a circuit.
double Eval(const TValue& v, TVariables* vars) { return v.GetFloat(vars); }

TSectionConductor EvaluateConductor(const TConductor& c, TVariables* vars)
{
    TSectionConductor r;
    r.Rin = Eval(c.Rin, vars);
    r.Rout = Eval(c.Rout, vars);
    r.rho = Eval(c.rho, vars);
    r.muC = Eval(c.muC, vars);
    r.muI = Eval(c.muI, vars);
    r.epsI = Eval(c.epsI, vars);
    r.semicon1 = Eval(c.semicon1, vars);
    r.semicon2 = Eval(c.semicon2, vars);
    r.Cext = Eval(c.Cext, vars);
    r.Gext = Eval(c.Gext, vars);
    r.Grounded = c.Grounded;
    return r;
}

} // namespace

// ---- TConductor

TConductor::TConductor() : rho(TValue::Number(1.68e-8)), muC(TValue::Number(1)), muI(TValue::Number(1)), epsI(TValue::Number(2.3)) {}

void TConductor::Assign(const TConductor& src)
{
    Rin.Assign(src.Rin);
    Rout.Assign(src.Rout);
    rho.Assign(src.rho);
    muC.Assign(src.muC);
    muI.Assign(src.muI);
    epsI.Assign(src.epsI);
    semicon1.Assign(src.semicon1);
    semicon2.Assign(src.semicon2);
    Cext.Assign(src.Cext);
    Gext.Assign(src.Gext);
    Grounded = src.Grounded;
}

// ---- TCable

TCable::TCable()
{
    // The running radius leaves a gap of 0.01 after each conductor, so no conductor of a new cable
    // touches the next, and the cable's own radius ends up 0.01 beyond the last conductor.
    double r = 0;
    for (auto& c : Conductors) {
        c.Rin.SetFloat(r);
        r += 0.01;
        c.Rout.SetFloat(r);
        r += 0.01;
    }
    Rout.SetFloat(r);
    PosX.SetFloat(0);
    PosY.SetFloat(0);
}

// Copies conductor by conductor through TConductor::Assign, so the reserved bytes of this cable's
// conductors stay, which a plain copy with "=" would overwrite.
void TCable::Assign(const TCable& src)
{
    Rout.Assign(src.Rout);
    PosX.Assign(src.PosX);
    PosY.Assign(src.PosY);
    NumCond = src.NumCond;
    for (size_t i = 0; i < Conductors.size(); ++i)
        Conductors[i].Assign(src.Conductors[i]);
}

// Counts from 1 and reaches all three conductors whatever NumCond says, so callers that want only
// the conductors in use must check NumCond themselves. Null for any other index.
TConductor* TCable::Conductor(int32_t i)
{
    return i >= 1 && i <= ConductorCount() ? &Conductors[size_t(i - 1)] : nullptr;
}

const TConductor* TCable::Conductor(int32_t i) const
{
    return i >= 1 && i <= ConductorCount() ? &Conductors[size_t(i - 1)] : nullptr;
}

// Like the getters below, gives 0 for an index outside 1 to 3, which a caller cannot tell from a
// stored 0.
double TCable::GetRin(int32_t i, TVariables* vars) const
{
    const TConductor* c = Conductor(i);
    return c ? Eval(c->Rin, vars) : 0.0;
}

double TCable::GetRout(int32_t i, TVariables* vars) const
{
    const TConductor* c = Conductor(i);
    return c ? Eval(c->Rout, vars) : 0.0;
}

double TCable::GetRho(int32_t i, TVariables* vars) const
{
    const TConductor* c = Conductor(i);
    return c ? Eval(c->rho, vars) : 0.0;
}

double TCable::GetMuC(int32_t i, TVariables* vars) const
{
    const TConductor* c = Conductor(i);
    return c ? Eval(c->muC, vars) : 0.0;
}

double TCable::GetMuI(int32_t i, TVariables* vars) const
{
    const TConductor* c = Conductor(i);
    return c ? Eval(c->muI, vars) : 0.0;
}

// Evaluates the whole cable and lets the evaluated record work out the permittivity, so the
// semiconductor correction is not repeated here. The index is checked first, and a bad one costs
// no evaluation.
double TCable::GetEpsI(int32_t i, bool withSemicon, TVariables* vars) const
{
    if (!Conductor(i))
        return 0.0;
    return Evaluate(vars).GetEpsI(i, withSemicon);
}

// Evaluates all three conductors, also those beyond NumCond, so the record has the same shape for
// every cable.
TSectionCable TCable::Evaluate(TVariables* vars) const
{
    TSectionCable r;
    for (size_t i = 0; i < Conductors.size(); ++i)
        r.Conductors[i] = EvaluateConductor(Conductors[i], vars);
    r.NumCond = NumCond;
    r.Rout = Eval(Rout, vars);
    r.PosX = Eval(PosX, vars);
    r.PosY = Eval(PosY, vars);
    return r;
}

// ---- TLine

// React is the internal reactance alone (the flux outside the conductor comes
// from the geometry): a new row starts with a solid round conductor's,
// pi*f*1e-4 ohm/km at the component's default 50 Hz.
TLine::TLine(uint8_t phNo)
    : PhNo(phNo), Rout(TValue::Number(1)), Resis(TValue::Number(0.1)), React(TValue::Number(0.0157)), Vtow(TValue::Number(10)), Vmid(TValue::Number(8)), Separ(TValue::Number(1)),
      Alpha(TValue::Number(0))
{
}

// Delegates to the copy constructor, then overrides the phase number and the position. The source
// position is evaluated and stored as a number: a source at 5 gives a row at 7, and a Variable
// behind that 5 no longer moves the new row.
TLine::TLine(uint8_t phNo, const TLine& source, TVariables* vars) : TLine(source)
{
    PhNo = phNo;
    Horiz.SetFloat(Eval(source.Horiz, vars) + 2);
}

// Leaves the row's reserved bytes alone, whereas TLCCData::Assign copies whole rows and takes them
// along.
void TLine::Assign(const TLine& src)
{
    PhNo = src.PhNo;
    NB = src.NB;
    Rin.Assign(src.Rin);
    Rout.Assign(src.Rout);
    Resis.Assign(src.Resis);
    React.Assign(src.React);
    Horiz.Assign(src.Horiz);
    Vtow.Assign(src.Vtow);
    Vmid.Assign(src.Vmid);
    Separ.Assign(src.Separ);
    Alpha.Assign(src.Alpha);
}

// ---- PipeData

PipeData::PipeData() : mu(TValue::Number(1)), eps1(TValue::Number(1)), eps2(TValue::Number(1)) {}

// ---- TLCCData

TLCCData::TLCCData(TLCCOwner* owner) : owner_(owner)
{
    // A component builds its section as a member, so this call reaches an owner still under
    // construction. It works because the phase count lies in a base class, which is complete by
    // then; an owner's PhaseCount must not rely on members built later. Without an owner the
    // section starts with 3 phases.
    const int32_t n = owner ? owner->PhaseCount() : 3;
    NumPhases = n;
    PhaseConductors.resize(size_t(std::max(n, 0)));
    for (int32_t j = 0; j < n; ++j)
        PhaseConductors[size_t(j)] = j + 1;
}

void TLCCData::SetNumPhases(int32_t n)
{
    // The component keeps its count in one byte, where 256 would turn into 0, so the range is
    // checked before anything changes.
    if (n < 1 || n > 255)
        throw ELCCDataError(QStringLiteral("Number of phases %1 out of range 1 to 255").arg(n));
    // Done before the test for an unchanged count, so an assignment list of the wrong length is
    // brought to size even then. Entries added that way are 0, not the identity.
    PhaseConductors.resize(size_t(n));
    if (n == NumPhases)
        return;
    NumPhases = n;
    if (owner_)
        owner_->SetPhaseCount(n);
    for (int32_t j = 0; j < n; ++j)
        PhaseConductors[size_t(j)] = j + 1;
}

// The pointer leads into the vector: adding or removing cables can invalidate it, and after
// SortCables it may show another cable. The same holds for Line when rows are added or removed.
TCable* TLCCData::Cable(int32_t i)
{
    return i >= 1 && i <= CableCount() ? &Cables[size_t(i - 1)] : nullptr;
}

const TCable* TLCCData::Cable(int32_t i) const
{
    return i >= 1 && i <= CableCount() ? &Cables[size_t(i - 1)] : nullptr;
}

TLine* TLCCData::Line(int32_t i)
{
    return i >= 1 && i <= LineCount() ? &Lines[size_t(i - 1)] : nullptr;
}

const TLine* TLCCData::Line(int32_t i) const
{
    return i >= 1 && i <= LineCount() ? &Lines[size_t(i - 1)] : nullptr;
}

double TLCCData::CablePosX(int32_t i) const
{
    const TCable* c = Cable(i);
    return c ? Eval(c->PosX, Vars()) : 0.0;
}

double TLCCData::CablePosY(int32_t i) const
{
    const TCable* c = Cable(i);
    return c ? Eval(c->PosY, Vars()) : 0.0;
}

double TLCCData::CableRout(int32_t i) const
{
    const TCable* c = Cable(i);
    return c ? Eval(c->Rout, Vars()) : 0.0;
}

double TLCCData::GetEpsI(int32_t cable, int32_t conductor, bool withSemicon) const
{
    const TCable* c = Cable(cable);
    return c ? c->GetEpsI(conductor, withSemicon, Vars()) : 0.0;
}

// Insertion sort by falling conductor count. The strict comparison keeps cables with equal counts
// in their order, so counts 1, 3, 2, 3 become 3, 3, 2, 1 with the first 3 still ahead of the
// second.
void TLCCData::SortCables()
{
    for (size_t i = 1; i < Cables.size(); ++i)
        for (size_t j = i; j > 0 && Cables[j - 1].NumCond < Cables[j].NumCond; --j)
            std::swap(Cables[j - 1], Cables[j]);
}

// MetricUnit matters only for overhead lines; the other kinds give metres either way.
QString TLCCData::LengthUnitText() const
{
    if (LineCablePipe == 1)
        return MetricUnit ? QStringLiteral("km") : QStringLiteral("mile");
    return QStringLiteral("m");
}

void TLCCData::FormatCardValue(uint8_t width, const TValue& value, QString& text) const
{
    text = FormatCardReal(width, false, true, Eval(value, Vars()));
}

void TLCCData::FormatCardNumber(uint8_t width, QString& text, double x) const
{
    text = FormatCardReal(width, false, false, x);
}

void TLCCData::Assign(const TLCCData& src)
{
    if (&src == this)
        return;
    FileId = src.FileId;
    FileVersion = src.FileVersion;
    // Goes through the setter so that the owner's phase count follows. A source count outside 1 to
    // 255 throws here.
    SetNumPhases(src.NumPhases);
    Lines = src.Lines;
    Cables = src.Cables;
    LineCablePipe = src.LineCablePipe;
    CableConstant = src.CableConstant;
    Transposed = src.Transposed;
    MatrixOutput = src.MatrixOutput;
    ExtraCG = src.ExtraCG;
    InAirGrnd = src.InAirGrnd;
    SegmGrnd = src.SegmGrnd;
    RealMtrx = src.RealMtrx;
    SkinEffect = src.SkinEffect;
    AutoBundle = src.AutoBundle;
    MetricUnit = src.MetricUnit;
    ModelType = src.ModelType;
    FreqMatrix = src.FreqMatrix;
    FreqSS = src.FreqSS;
    IDEC = src.IDEC;
    IPNT = src.IPNT;
    DefFitting = src.DefFitting;
    Homogenous = src.Homogenous;
    NCROS = src.NCROS;
    IRSEP = src.IRSEP;
    NPAIS = src.NPAIS;
    RSG = src.RSG;
    IZPR = src.IZPR;
    ICPR = src.ICPR;
    NoICAP = src.NoICAP;
    StandAlone = src.StandAlone;
    GroundOptions = src.GroundOptions;
    FittingData = src.FittingData;
    Pipe = src.Pipe;
    // Must come after SetNumPhases, which resets the assignment to the identity when the count
    // changes.
    PhaseConductors = src.PhaseConductors;
}

// Compares the stream forms byte for byte, so a field that SaveToStream does not write cannot make
// two sections differ. Each call writes both sections out in full.
bool TLCCData::SameAs(const TLCCData& other) const
{
    return StreamBytes() == other.StreamBytes();
}

QByteArray TLCCData::StreamBytes() const
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    SaveToStream(b);
    return bytes;
}

// Resolves only what the current kind of section uses. After a change of LineCablePipe or
// AutoBundle other values come into use, and they are resolved only by another call.
void TLCCData::UpdateVarRefs()
{
    if (!owner_)
        return;
    auto resolve = [this](TValue& v) { owner_->ResolveValue(v); };
    resolve(FreqMatrix);
    resolve(FreqSS);
    if (LineCablePipe == 1) {
        for (auto& l : Lines) {
            for (TValue* v : {&l.Rin, &l.Rout, &l.Resis, &l.React, &l.Horiz, &l.Vtow, &l.Vmid})
                resolve(*v);
            if (AutoBundle) {
                resolve(l.Separ);
                resolve(l.Alpha);
            }
        }
        return;
    }
    for (auto& c : Cables) {
        resolve(c.Rout);
        resolve(c.PosX);
        resolve(c.PosY);
        for (auto& k : c.Conductors)
            for (TValue* v : {&k.Rin, &k.Rout, &k.rho, &k.muC, &k.muI, &k.epsI, &k.semicon1, &k.semicon2, &k.Cext,
                              &k.Gext})
                resolve(*v);
    }
    if (LineCablePipe == 3)
        for (TValue* v : {&Pipe.RP1, &Pipe.RP2, &Pipe.RP3, &Pipe.rho, &Pipe.mu, &Pipe.eps1, &Pipe.eps2, &Pipe.Depth,
                          &Pipe.C_P, &Pipe.G_P})
            resolve(*v);
}

// The result is a snapshot: later edits or Variable changes do not reach it. Rows, cables and pipe
// are all evaluated whatever the kind, and lengths are not converted, so a reader must heed
// MetricUnit.
TSectionData TLCCData::ToSectionRecord() const
{
    TVariables* vars = Vars();
    TSectionData r;
    r.NumPhases = NumPhases;
    // Without an owner the output, name, length, frequency and resistivity keep the defaults of
    // the record.
    if (owner_) {
        r.Output = owner_->OutputValue();
        r.Name = owner_->OwnerName().toStdString();
        r.Length = owner_->DataValue(1);
        r.F = owner_->DataValue(2);
        r.Rho = owner_->DataValue(3);
    }
    r.Cables.reserve(Cables.size());
    for (const auto& c : Cables)
        r.Cables.push_back(c.Evaluate(vars));
    r.Lines.reserve(Lines.size());
    for (const auto& l : Lines) {
        TSectionLine s;
        s.PhNo = l.PhNo;
        s.NB = l.NB;
        s.Rin = Eval(l.Rin, vars);
        s.Rout = Eval(l.Rout, vars);
        s.Resis = Eval(l.Resis, vars);
        s.React = Eval(l.React, vars);
        s.Horiz = Eval(l.Horiz, vars);
        s.Vtow = Eval(l.Vtow, vars);
        s.Vmid = Eval(l.Vmid, vars);
        s.Separ = Eval(l.Separ, vars);
        s.Alpha = Eval(l.Alpha, vars);
        r.Lines.push_back(s);
    }
    r.LineCablePipe = LineCablePipe;
    r.CableConstant = CableConstant;
    r.Transposed = Transposed;
    r.MatrixOutput = MatrixOutput;
    r.ExtraCG = ExtraCG;
    r.InAirGrnd = InAirGrnd;
    r.SegmGrnd = SegmGrnd;
    r.RealMtrx = RealMtrx;
    r.SkinEffect = SkinEffect;
    r.AutoBundle = AutoBundle;
    r.MetricUnit = MetricUnit;
    r.ModelType = ModelType;
    r.FreqMatrix = Eval(FreqMatrix, vars);
    r.FreqSS = Eval(FreqSS, vars);
    r.IDEC = IDEC;
    r.IPNT = IPNT;
    r.DefFitting = DefFitting;
    r.Homogenous = Homogenous;
    r.NCROS = NCROS;
    r.IRSEP = IRSEP;
    r.NPAIS = NPAIS;
    r.RSG = Eval(RSG, vars);
    r.IZPR = IZPR;
    r.ICPR = ICPR;
    r.NoICAP = NoICAP;
    r.StandAlone = StandAlone;
    r.GroundOptions = GroundOptions;
    r.FittingData = FittingData;
    r.Pipe.RP1 = Eval(Pipe.RP1, vars);
    r.Pipe.RP2 = Eval(Pipe.RP2, vars);
    r.Pipe.RP3 = Eval(Pipe.RP3, vars);
    r.Pipe.rho = Eval(Pipe.rho, vars);
    r.Pipe.mu = Eval(Pipe.mu, vars);
    r.Pipe.eps1 = Eval(Pipe.eps1, vars);
    r.Pipe.eps2 = Eval(Pipe.eps2, vars);
    r.Pipe.Depth = Eval(Pipe.Depth, vars);
    r.Pipe.C_P = Eval(Pipe.C_P, vars);
    r.Pipe.G_P = Eval(Pipe.G_P, vars);
    r.Pipe.Infinite = Pipe.Infinite;
    r.Pipe.Grounded = Pipe.Grounded;
    r.Pipe.MomC = Pipe.MomC;
    r.Pipe.MomZ = Pipe.MomZ;
    r.Pipe.MomOrder = Pipe.MomOrder;
    r.PhaseConductors = PhaseConductors;
    return r;
}

// ---- TNodeNames

void TNodeNames::SetCount(int32_t n)
{
    // Both name lists always get the same length, so one test against the count covers either.
    // Shrinking drops the names past the end; growing adds empty ones.
    count_ = std::max(n, 0);
    in_.resize(size_t(count_));
    out_.resize(size_t(count_));
}

QString TNodeNames::GetIn(int32_t i) const
{
    return i >= 1 && i <= count_ ? in_[size_t(i - 1)] : QString();
}

QString TNodeNames::GetOut(int32_t i) const
{
    return i >= 1 && i <= count_ ? out_[size_t(i - 1)] : QString();
}

void TNodeNames::SetIn(int32_t i, const QString& name)
{
    if (i < 1)
        return;
    // Writing past the end grows the table: setting name 3 in an empty one gives a count of 3,
    // with names 1 and 2 and all three OUT names empty.
    if (i > count_)
        SetCount(i);
    in_[size_t(i - 1)] = name.left(6);
}

void TNodeNames::SetOut(int32_t i, const QString& name)
{
    if (i < 1)
        return;
    if (i > count_)
        SetCount(i);
    out_[size_t(i - 1)] = name.left(6);
}

// ---- TVerify

void TVerify::SetCount(int32_t n)
{
    // Phases added here start with circuit 0. The circuit sizes and the highest circuit stay as
    // they were until CountCircuits runs.
    count_ = std::max(n, 0);
    circuits_.resize(size_t(count_));
}

uint8_t TVerify::Circuit(int32_t i) const
{
    return i >= 1 && i <= count_ ? circuits_[size_t(i - 1)] : uint8_t(0);
}

void TVerify::SetCircuit(int32_t i, uint8_t c)
{
    if (i < 1)
        return;
    if (i > count_)
        SetCount(i);
    circuits_[size_t(i - 1)] = c;
}

// Circuit numbers index the tables directly, hence one element more than the highest number.
// Circuits 1, 1, 2 give a highest circuit of 2 and sizes 0, 2, 1. With no phases the highest is 0
// and one size of 0 remains.
void TVerify::CountCircuits()
{
    maxCircuit_ = 0;
    for (uint8_t c : circuits_)
        maxCircuit_ = std::max<int32_t>(maxCircuit_, c);
    sizes_.assign(size_t(maxCircuit_ + 1), 0);
    for (uint8_t c : circuits_)
        ++sizes_[c];
    // Unlike the sizes, counters are not cleared: those up to the highest circuit keep their
    // values, and new ones start at 0.
    counters_.resize(size_t(maxCircuit_ + 1));
}

uint8_t TVerify::CircuitSize(int32_t c) const
{
    return c >= 0 && c < int32_t(sizes_.size()) ? sizes_[size_t(c)] : uint8_t(0);
}

uint8_t TVerify::CircuitCounter(int32_t c) const
{
    return c >= 0 && c < int32_t(counters_.size()) ? counters_[size_t(c)] : uint8_t(0);
}

void TVerify::SetCircuitCounter(int32_t c, uint8_t v)
{
    if (c < 0)
        return;
    // Counters may be set before CountCircuits or beyond the highest circuit; setting counter 5 in
    // an empty table makes elements 0 to 5.
    if (c >= int32_t(counters_.size()))
        counters_.resize(size_t(c + 1));
    counters_[size_t(c)] = v;
}

} // namespace rz
