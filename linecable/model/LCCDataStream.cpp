// The stream form of a section, as it stands inside the line/cable
// component's record and in a ".qlc" file of the current form.
#include "linecable/model/LCCData.h"
#include "services/StreamReader.h"

#include "model/ObjectStream.h"
#include "services/StreamHelpers.h"

namespace rz {

namespace {

// The smallest stored value: kind byte, empty text length and stored float
// (also the size of the older 9-byte form).
constexpr qint64 kMinValueBytes = 9;
// Two single bytes, nine values and four reserved bytes make 2 + 81 + 4 = 87. This must stay a
// lower bound on what ReadFresh takes for a row, or whole records would be refused.
constexpr qint64 kMinLineBytes = 2 + 9 * kMinValueBytes + 4;
// Three conductors of ten values, a flag byte and four reserved bytes (95 each), then the
// conductor count and three values: 285 + 1 + 27 = 313.
constexpr qint64 kMinCableBytes = 3 * (10 * kMinValueBytes + 1 + 4) + 1 + 3 * kMinValueBytes;

// The order of the list is the order in the stream, and no field name is stored. The matching
// ReadValues call has to list the same members in the same order.
void WriteValues(QIODevice& s, std::initializer_list<const TValue*> values)
{
    for (const TValue* v : values)
        WriteValueRecord(s, *v);
}

void ReadValues(TStreamReader& s, uint16_t version, std::initializer_list<TValue*> values)
{
    for (TValue* v : values)
        ReadValueRecord(s, *v, version);
}

void WriteBytes4(QIODevice& s, const std::array<uint8_t, 4>& b) { WriteBytes(s, b.data(), 4); }
void ReadBytes4(TStreamReader& s, std::array<uint8_t, 4>& b) { s.Bytes(b.data(), 4, "reserved bytes"); }

} // namespace

// Fields go out without offsets, so each write here has its read at the same place in ReadFresh. A
// field added or moved on one side alone shifts everything after it.
void TLCCData::SaveToStream(QIODevice& s) const
{
    WriteBytes(s, FileId.data(), 4);
    WriteUInt16(s, FileVersion);
    // The three counts stand ahead of the data they size, so that the reader can check them before
    // it makes room for rows.
    WriteInt32(s, NumPhases);
    WriteInt32(s, LineCount());
    WriteInt32(s, CableCount());
    for (uint8_t b : {LineCablePipe, uint8_t(CableConstant), Transposed, uint8_t(MatrixOutput), ExtraCG,
                      uint8_t(InAirGrnd), uint8_t(SegmGrnd), uint8_t(RealMtrx), uint8_t(SkinEffect),
                      uint8_t(AutoBundle), uint8_t(MetricUnit), ModelType})
        WriteUInt8(s, b);
    WriteValues(s, {&FreqMatrix, &FreqSS});
    WriteInt32(s, IDEC);
    WriteInt32(s, IPNT);
    for (uint8_t b : {uint8_t(DefFitting), uint8_t(Homogenous), uint8_t(NCROS), IRSEP, NPAIS})
        WriteUInt8(s, b);
    WriteValueRecord(s, RSG);
    for (uint8_t b : {IZPR, ICPR, uint8_t(NoICAP), uint8_t(StandAlone), GroundOptions})
        WriteUInt8(s, b);
    // Slot 0 of the array is not stored; the values stand in 1 to 30 here, in ReadFresh and in the
    // XML form.
    for (int i = 1; i <= 30; ++i)
        WriteDouble(s, FittingData[size_t(i)]);
    WriteValues(s, {&Pipe.RP1, &Pipe.RP2, &Pipe.RP3, &Pipe.rho, &Pipe.mu, &Pipe.eps1, &Pipe.eps2, &Pipe.Depth,
                    &Pipe.C_P, &Pipe.G_P});
    for (uint8_t b : {uint8_t(Pipe.Infinite), uint8_t(Pipe.Grounded), uint8_t(Pipe.MomC), uint8_t(Pipe.MomZ),
                      Pipe.MomOrder, Pipe.Spare})
        WriteUInt8(s, b);
    for (const auto& l : Lines) {
        WriteUInt8(s, l.PhNo);
        WriteUInt8(s, l.NB);
        WriteValues(s, {&l.Rin, &l.Rout, &l.Resis, &l.React, &l.Horiz, &l.Vtow, &l.Vmid, &l.Separ, &l.Alpha});
        WriteBytes4(s, l.Reserved);
    }
    for (const auto& c : Cables) {
        // Every conductor is written whatever NumCond says, so a cable's record has the same
        // fields for one conductor as for three.
        for (const auto& k : c.Conductors) {
            WriteValues(s, {&k.Rin, &k.Rout, &k.rho, &k.muC, &k.muI, &k.epsI, &k.semicon1, &k.semicon2, &k.Cext,
                            &k.Gext});
            WriteUInt8(s, uint8_t(k.Grounded));
            WriteBytes4(s, k.Reserved);
        }
        WriteUInt8(s, uint8_t(c.NumCond));
        WriteValues(s, {&c.Rout, &c.PosX, &c.PosY});
    }
    // No count of their own precedes these numbers: the reader takes NumPhases of them, so the
    // list must have that length when the section is saved.
    for (int32_t p : PhaseConductors)
        WriteInt32(s, p);
}

// Turns a stream fault into the section's own error type and keeps the stream's text in the
// message. The section is unchanged then, because ReadFresh assigns as its last step.
void TLCCData::LoadFromStream(TStreamReader& s, uint16_t version)
{
    try {
        ReadFresh(s, version);
    } catch (const EStreamError& e) {
        throw ELCCDataError(QStringLiteral("Line/cable data: %1").arg(QString::fromStdString(e.what())));
    }
}

void TLCCData::ReadFresh(TStreamReader& s, uint16_t version)
{
    // A scratch section without owner: the owner's phase count changes only
    // once everything has read.
    TLCCData d(nullptr);
    s.Bytes(d.FileId.data(), 4, "line/cable file id");
    d.FileVersion = s.UInt16("line/cable version");
    const int32_t phases = s.Int32("number of phases");
    const int32_t lines = s.Int32("number of line rows");
    const int32_t cables = s.Int32("number of cables");
    if (phases < 1 || phases > 255)
        throw ELCCDataError(QStringLiteral("Line/cable data: number of phases %1 out of range 1 to 255").arg(phases));
    // The upper limits come first, so the products in the next test stay small. Negative counts
    // pass here and are caught there.
    if (lines > kMaxSectionRows || cables > kMaxSectionCables)
        throw ELCCDataError(QStringLiteral("Line/cable data: %1 conductor rows and %2 cables; a section holds at most "
                                           "%3 rows and %4 cables")
                                .arg(lines)
                                .arg(cables)
                                .arg(kMaxSectionRows)
                                .arg(kMaxSectionCables));
    // Rows, cables and phase numbers must fit in what is left: 2 rows, 1 cable and 3 phases need
    // at least 174 + 313 + 12 = 499 bytes. The settings in between are not counted, so a record
    // that passes can still run short in a later read. The test keeps a false count from reserving
    // memory for rows that cannot be there.
    if (lines < 0 || cables < 0 ||
        qint64(lines) * kMinLineBytes + qint64(cables) * kMinCableBytes + qint64(phases) * 4 > s.Left())
        throw ELCCDataError(QStringLiteral("Line/cable data: counts beyond the end of the record"));
    uint8_t b[12];
    s.Bytes(b, 12, "line/cable settings");
    d.LineCablePipe = b[0];
    d.CableConstant = b[1] != 0;
    d.Transposed = b[2];
    d.MatrixOutput = b[3] != 0;
    d.ExtraCG = b[4];
    // The byte is taken back as signed: a stored 255 reads as -1.
    d.InAirGrnd = int8_t(b[5]);
    d.SegmGrnd = b[6] != 0;
    d.RealMtrx = b[7] != 0;
    d.SkinEffect = b[8] != 0;
    d.AutoBundle = b[9] != 0;
    d.MetricUnit = b[10] != 0;
    d.ModelType = b[11];
    ReadValues(s, version, {&d.FreqMatrix, &d.FreqSS});
    d.IDEC = s.Int32("IDEC");
    d.IPNT = s.Int32("IPNT");
    // The buffer is used again: this group fills the first five bytes, and the rest still hold the
    // earlier settings.
    s.Bytes(b, 5, "model settings");
    d.DefFitting = b[0] != 0;
    d.Homogenous = b[1] != 0;
    d.NCROS = b[2] != 0;
    d.IRSEP = b[3];
    d.NPAIS = b[4];
    ReadValueRecord(s, d.RSG, version);
    s.Bytes(b, 5, "output settings");
    d.IZPR = b[0];
    d.ICPR = b[1];
    d.NoICAP = b[2] != 0;
    d.StandAlone = b[3] != 0;
    d.GroundOptions = b[4];
    for (int i = 1; i <= 30; ++i)
        d.FittingData[size_t(i)] = s.Double("fitting data");
    auto& p = d.Pipe;
    ReadValues(s, version, {&p.RP1, &p.RP2, &p.RP3, &p.rho, &p.mu, &p.eps1, &p.eps2, &p.Depth, &p.C_P, &p.G_P});
    s.Bytes(b, 6, "pipe settings");
    p.Infinite = b[0] != 0;
    p.Grounded = b[1] != 0;
    p.MomC = b[2] != 0;
    p.MomZ = b[3] != 0;
    p.MomOrder = b[4];
    p.Spare = b[5];
    d.Lines.reserve(size_t(lines));
    for (int32_t i = 0; i < lines; ++i) {
        TLine l;
        l.PhNo = s.UInt8("phase number");
        l.NB = s.UInt8("bundle count");
        ReadValues(s, version,
                   {&l.Rin, &l.Rout, &l.Resis, &l.React, &l.Horiz, &l.Vtow, &l.Vmid, &l.Separ, &l.Alpha});
        ReadBytes4(s, l.Reserved);
        d.Lines.push_back(std::move(l));
    }
    d.Cables.reserve(size_t(cables));
    for (int32_t i = 0; i < cables; ++i) {
        TCable c;
        for (auto& k : c.Conductors) {
            ReadValues(s, version,
                       {&k.Rin, &k.Rout, &k.rho, &k.muC, &k.muI, &k.epsI, &k.semicon1, &k.semicon2, &k.Cext, &k.Gext});
            k.Grounded = s.UInt8("grounded flag") != 0;
            ReadBytes4(s, k.Reserved);
        }
        c.NumCond = int8_t(s.UInt8("conductor count"));
        ReadValues(s, version, {&c.Rout, &c.PosX, &c.PosY});
        d.Cables.push_back(std::move(c));
    }
    // Set directly, together with the length of the list, so that the two agree before Assign sees
    // them.
    d.NumPhases = phases;
    d.PhaseConductors.resize(size_t(phases));
    for (auto& pc : d.PhaseConductors)
        pc = s.Int32("phase conductor");

    // Everything read: take it over.
    Assign(d);
}

} // namespace rz
