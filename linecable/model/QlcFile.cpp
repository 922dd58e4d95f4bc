/*
 * Converts a section to and from a fixed binary record in which each field has a set byte offset.
 * QlcVersion looks at the signature and version bytes; Read does not, so the caller has to choose
 * between ReadQlc and ReadQlcOld. Both run the same Read, steered by a Layout that holds the
 * offsets and the decoder for reals. Read fills a scratch section and copies it over the target
 * last. WriteQlc produces the current layout only, and shares the ordered value lists with Read,
 * so these orders are part of the format.
 */
#include "linecable/model/QlcFile.h"

#include "linecable/model/LCCData.h"
#include "model/Template.h"

#include <cstring>
#include <functional>

namespace rz {

namespace {

// Where the fields of one of the two layouts lie and how its reals read.
struct Layout {
    int realSize;
    int lineRows, lineSize, cableRows, cableSize;
    std::function<double(const uint8_t*)> real;
};

// The blocks lie end to end: 415 + 42 * 78 = 3691, where the cables start, and 3691 + 16 * 225 =
// 7291, the record size. A line row uses 2 + 9 * 8 = 74 of its 78 bytes.
const Layout& Current()
{
    static const Layout l{8, 415, 78, 3691, 225, [](const uint8_t* p) {
                              double d;
                              std::memcpy(&d, p, 8);
                              return d;
                          }};
    return l;
}

// Rows have no slack here: 2 + 9 * 6 = 56 and 1 + 27 * 6 = 163. The blocks end at 304 + 42 * 56 =
// 2656 and 2656 + 16 * 163 = 5264.
const Layout& Older()
{
    static const Layout l{6, 304, 56, 2656, 163, [](const uint8_t* p) { return Real48ToDouble(p); }};
    return l;
}

// Copied bytewise because fields sit at unaligned offsets such as 77; the caller keeps at + 8
// within the array.
void PutDouble(QByteArray& d, int at, double x) { std::memcpy(d.data() + at, &x, 8); }

void PutInt32(QByteArray& d, int at, int32_t x) { std::memcpy(d.data() + at, &x, 4); }

int32_t GetInt32(const uint8_t* p)
{
    int32_t x;
    std::memcpy(&x, p, 4);
    return x;
}

// The 27 values of a cable, in record order.
std::array<TValue*, 27> CableValues(TCable& c)
{
    auto& k = c.Conductors;
    return {&k[0].Rin, &k[0].Rout, &k[1].Rin, &k[1].Rout, &k[2].Rin, &k[2].Rout, &c.Rout,
            &k[0].rho, &k[0].muC, &k[1].rho, &k[1].muC, &k[2].rho, &k[2].muC,
            &k[0].epsI, &k[1].epsI, &k[2].epsI, &k[0].muI, &k[1].muI, &k[2].muI,
            &c.PosX, &c.PosY,
            &k[0].Cext, &k[0].Gext, &k[1].Cext, &k[1].Gext, &k[2].Cext, &k[2].Gext};
}

// The pointers lead into l and hold only while it lives. Moving an entry would misread existing
// records.
std::array<TValue*, 9> LineValues(TLine& l)
{
    return {&l.Rin, &l.Rout, &l.Resis, &l.React, &l.Horiz, &l.Vtow, &l.Vmid, &l.Separ, &l.Alpha};
}

std::array<TValue*, 10> PipeValues(PipeData& p)
{
    return {&p.RP1, &p.RP2, &p.RP3, &p.rho, &p.mu, &p.eps1, &p.eps2, &p.Depth, &p.C_P, &p.G_P};
}

TQlcStandardData Read(TLCCData& section, const QByteArray& data, bool older)
{
    const Layout& L = older ? Older() : Current();
    // Tested before any field is read; together with the row limits below it keeps the offsets
    // inside the data.
    if (data.size() < (older ? kQlcOldRecordSize : kQlcRecordSize))
        throw ELCCDataError(QStringLiteral("Illegal QLC file format!"));
    const auto* b = reinterpret_cast<const uint8_t*>(data.constData());
    const int phases = b[6];
    if (phases < 1)
        throw ELCCDataError(QStringLiteral("Number of phases %1 out of range 1 to 255").arg(phases));
    TLCCData d(nullptr);
    d.Assign(section);
    d.Clear();
    d.NumPhases = phases;
    d.LineCablePipe = b[7];
    // A count byte can hold up to 255; 200 lines are cut to 42, so the row loops stay inside their
    // block.
    const int lines = std::min<int>(b[8], kQlcMaxLines);
    const int cables = std::min<int>(b[9], kQlcMaxCables);
    d.CableConstant = b[10] != 0;
    d.MatrixOutput = b[12] != 0;
    d.ExtraCG = b[13];
    d.InAirGrnd = int8_t(b[14]);
    d.SegmGrnd = b[18] != 0;
    d.RealMtrx = b[19] != 0;
    d.SkinEffect = b[20] != 0;
    d.AutoBundle = b[21] != 0;
    d.MetricUnit = b[22] != 0;
    // Stored one higher: model type 0 is kept as 1.
    d.ModelType = uint8_t(b[23] - 1);
    const int r = L.realSize;
    TQlcStandardData std3{L.real(b + 24), L.real(b + 24 + r), L.real(b + 24 + 2 * r)};
    d.FreqMatrix = TValue::Number(L.real(b + 24 + 3 * r));
    d.FreqSS = TValue::Number(L.real(b + 24 + 4 * r));
    // Past the five reals: 24 + 5 * 8 = 64 in the current record, 24 + 5 * 6 = 54 in the older
    // one.
    int at = 24 + 5 * r;
    d.IDEC = GetInt32(b + at);
    d.IPNT = GetInt32(b + at + 4);
    d.DefFitting = b[at + 8] != 0;
    at += 9;
    if (older) {
        d.Transposed = (b[11] != 0 || b[10] != 0) ? 1 : 0;
        d.Pipe.Grounded = false;
    } else {
        d.Transposed = b[11];
        d.Homogenous = b[73] != 0;
        d.NCROS = b[74] != 0;
        d.IRSEP = b[75];
        d.NPAIS = b[76];
        d.RSG = TValue::Number(L.real(b + 77));
        d.IZPR = b[85];
        d.ICPR = b[86];
        d.NoICAP = b[87] != 0;
        d.StandAlone = b[88] != 0;
        at = 89;
    }
    // Entry 0 has no place in the record. The 30 reals start at 89 in the current layout and at 63
    // in the older one.
    for (int i = 1; i <= 30; ++i, at += r)
        d.FittingData[size_t(i)] = L.real(b + at);
    for (TValue* v : PipeValues(d.Pipe)) {
        *v = TValue::Number(L.real(b + at));
        at += r;
    }
    d.Pipe.Infinite = b[at] != 0;
    // In the older record at is 303 here, so the next byte already belongs to the first line row.
    if (!older)
        d.Pipe.Grounded = b[at + 1] != 0;
    for (int i = 0; i < lines; ++i) {
        const uint8_t* p = b + L.lineRows + i * L.lineSize;
        TLine& l = d.Lines.emplace_back(p[0]);
        l.NB = p[1];
        int k = 0;
        for (TValue* v : LineValues(l))
            *v = TValue::Number(L.real(p + 2 + r * k++));
    }
    for (int i = 0; i < cables; ++i) {
        const uint8_t* p = b + L.cableRows + i * L.cableSize;
        TCable& c = d.Cables.emplace_back();
        c.NumCond = int8_t(p[0]);
        int k = 0;
        for (TValue* v : CableValues(c))
            *v = TValue::Number(L.real(p + 1 + r * k++));
    }
    // The record holds no conductor order, so it restarts as 1, 2, up to the phase count.
    d.PhaseConductors.resize(size_t(phases));
    for (int j = 0; j < phases; ++j)
        d.PhaseConductors[size_t(j)] = j + 1;
    section.Assign(d);
    section.PhaseConductors = d.PhaseConductors;
    return std3;
}

} // namespace

int QlcVersion(const QByteArray& data)
{
    if (data.size() < 6 || !data.startsWith("QLCM"))
        return 0;
    // Low byte first: the bytes 0 and 2 that WriteQlc sets make 512, returned as 2. From 768 on
    // the whole word is returned.
    const int word = uint8_t(data[4]) | (uint8_t(data[5]) << 8);
    return word < 768 ? word >> 8 : word;
}

TQlcWriteResult WriteQlc(const TLCCData& s)
{
    TVariables* vars = s.Vars();
    // Values go out as numbers evaluated with the section's variables, and Read makes plain
    // numbers of them, so a dependence on variables does not survive a round trip.
    auto ev = [vars](const TValue& v) { return v.GetFloat(vars); };
    TQlcWriteResult out;
    QByteArray& d = out.Data;
    // The zero fill also settles the bytes no field covers, such as 411 to 414.
    d = QByteArray(kQlcRecordSize, '\0');
    std::memcpy(d.data(), "QLCM", 4);
    d[4] = 0;
    d[5] = 2;
    d[6] = char(uint8_t(s.NumPhases));
    d[7] = char(s.LineCablePipe);
    const int lines = std::min(s.LineCount(), kQlcMaxLines);
    const int cables = std::min(s.CableCount(), kQlcMaxCables);
    out.LinesLeftOut = s.LineCount() - lines;
    out.CablesLeftOut = s.CableCount() - cables;
    d[8] = char(lines);
    d[9] = char(cables);
    d[10] = char(s.CableConstant);
    d[11] = char(s.Transposed);
    d[12] = char(s.MatrixOutput);
    d[13] = char(s.ExtraCG);
    PutInt32(d, 14, s.InAirGrnd);
    d[18] = char(s.SegmGrnd);
    d[19] = char(s.RealMtrx);
    d[20] = char(s.SkinEffect);
    d[21] = char(s.AutoBundle);
    d[22] = char(s.MetricUnit);
    d[23] = char(s.ModelType + 1);
    // Data 3, 2 and 1 come back from Read as Rho, Freq and Length. Without an owner they stay
    // zero.
    if (TLCCOwner* o = s.Owner()) {
        PutDouble(d, 24, o->DataValue(3));
        PutDouble(d, 32, o->DataValue(2));
        PutDouble(d, 40, o->DataValue(1));
    }
    PutDouble(d, 48, ev(s.FreqMatrix));
    PutDouble(d, 56, ev(s.FreqSS));
    PutInt32(d, 64, s.IDEC);
    PutInt32(d, 68, s.IPNT);
    d[72] = char(s.DefFitting);
    d[73] = char(s.Homogenous);
    d[74] = char(s.NCROS);
    d[75] = char(s.IRSEP);
    d[76] = char(s.NPAIS);
    PutDouble(d, 77, ev(s.RSG));
    d[85] = char(s.IZPR);
    d[86] = char(s.ICPR);
    d[87] = char(s.NoICAP);
    d[88] = char(s.StandAlone);
    int at = 89;
    for (int i = 1; i <= 30; ++i, at += 8)
        PutDouble(d, at, s.FittingData[size_t(i)]);
    // PipeValues needs a non-const object, so a copy is listed; the line and cable loops do the
    // same.
    PipeData pipe = s.Pipe;
    for (TValue* v : PipeValues(pipe)) {
        PutDouble(d, at, ev(*v));
        at += 8;
    }
    d[409] = char(s.Pipe.Infinite);
    d[410] = char(s.Pipe.Grounded);
    for (int i = 0; i < lines; ++i) {
        const int p = 415 + i * 78;
        TLine l = s.Lines[size_t(i)];
        d[p] = char(l.PhNo);
        d[p + 1] = char(l.NB);
        int k = 0;
        for (TValue* v : LineValues(l))
            PutDouble(d, p + 2 + 8 * k++, ev(*v));
    }
    for (int i = 0; i < cables; ++i) {
        const int p = 3691 + i * 225;
        TCable c = s.Cables[size_t(i)];
        d[p] = char(c.NumCond);
        int k = 0;
        for (TValue* v : CableValues(c))
            PutDouble(d, p + 1 + 8 * k++, ev(*v));
    }
    return out;
}

TQlcStandardData ReadQlc(TLCCData& section, const QByteArray& data) { return Read(section, data, false); }

TQlcStandardData ReadQlcOld(TLCCData& section, const QByteArray& data) { return Read(section, data, true); }

} // namespace rz
