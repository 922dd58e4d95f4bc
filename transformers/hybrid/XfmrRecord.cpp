/*
 * Maps the transformer record to and from its fixed-size byte image, checks its discrete settings
 * and reads and writes it as a file. One template walk, Fields, names each member with its byte
 * offset; a Writer, a Reader or a Dumper passed through it makes that same walk encode, decode or
 * print, so the three cannot disagree on the layout. Decoding ends in CheckXfmr, which throws
 * ERecordError for a value outside its list or range, and the file functions turn that into an
 * EXfrFileError naming the file. The offsets are the file format: moving one changes how existing
 * files are read.
 */
#include "transformers/hybrid/XfmrRecord.h"

#include "common/AtomicFile.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string>

namespace rz::transformers {
namespace {

// N is the distance in bytes between elements in the image, not the array's length. It comes first
// so that a call can give it alone and leave IO and T to deduction. It has to match the stored
// width: with Nums<4> at 116, element 2 lies at 124.
template <std::size_t N, class IO, class T>
void Nums(IO& io, std::size_t off, T& arr, const char* name) {
    for (std::size_t k = 0; k < arr.size(); ++k)
        io.Num(off + N * k, arr[k], name);
}

// One open-circuit point takes 64 bytes: voltage, losses, then the currents from byte 16 on.
// OpenTable relies on that size for its stride.
template <class IO, class O>
void OpenPoint(IO& io, std::size_t off, O& p) {
    io.Num(off, p.Voltage, "Voltage");
    io.Num(off + 8, p.Losses, "Losses");
    Nums<8>(io, off + 16, p.Curr, "Curr");
}

template <class IO, class O>
void OpenTable(IO& io, std::size_t off, O& t) {
    // Goes by the table's size and not by the number of points in use, so unused slots keep their
    // place and their content in the image.
    for (std::size_t k = 0; k < t.size(); ++k)
        OpenPoint(io, off + 64 * k, t[k]);
}

// Each entry is three 8-byte values, 24 bytes in all. In Test the two tables start at 1160 and
// 1664, which leaves 504 bytes or 21 entries for the first.
template <class IO, class S>
void ShortTable(IO& io, std::size_t off, S& t) {
    for (std::size_t k = 0; k < t.size(); ++k) {
        io.Num(off + 24 * k, t[k].Impedance, "Impedance");
        io.Num(off + 24 * k + 8, t[k].BasePower, "BasePower");
        io.Num(off + 24 * k + 16, t[k].Losses, "Losses");
    }
}

template <class IO, class C>
void Curves(IO& io, std::size_t off, C& curves, const char* name) {
    for (std::size_t k = 0; k < curves.size(); ++k) {
        // A curve is a one-byte count, then ten X and ten Y values of 8 bytes: 1 + 80 + 80 = 161.
        // The arrays are therefore unaligned; for the second curve of a block at 134 the count is
        // at 295 and X starts at 296.
        const std::size_t at = off + 161 * k;
        io.Num(at, curves[k].Count, name);
        Nums<8>(io, at + 1, curves[k].X, name);
        Nums<8>(io, at + 81, curves[k].Y, name);
    }
}

// Offsets are relative to the block's start, which Fields sets to 154. The block has to end where
// the next begins: 154 + 578 = 732, so Reserved at 546 has 32 bytes.
template <class IO, class D>
void Design(IO& io, std::size_t off, D& d) {
    io.Num(off, d.TypeOfWinding, "TypeOfWinding");
    for (std::size_t k = 0; k < d.Winding.size(); ++k) {
        auto& w = d.Winding[k];
        // The 1 skips the TypeOfWinding byte. Six windings of 64 bytes follow, which puts the
        // first leakage channel at 1 + 6·64 = 385.
        const std::size_t at = off + 1 + 64 * k;
        io.Num(at, w.b, "b");
        io.Num(at + 8, w.h, "h");
        io.Num(at + 16, w.Cond, "Cond");
        io.Num(at + 24, w.CondWidth, "CondWidth");
        io.Num(at + 32, w.CondHeight, "CondHeight");
        io.Num(at + 40, w.TurnLength, "TurnLength");
        io.Num(at + 48, w.Bushing, "Bushing");
        io.Num(at + 56, w.Parallel, "Parallel");
        io.Num(at + 60, w.Layers, "Layers");
    }
    // Each channel is a pair of a and eps_r, 16 bytes together; 393 is just 385 + 8. Six channels
    // end at 481, where er_ext begins.
    for (std::size_t k = 0; k < d.LeakChan.size(); ++k) {
        io.Num(off + 385 + 16 * k, d.LeakChan[k].a, "LeakChan.a");
        io.Num(off + 393 + 16 * k, d.LeakChan[k].eps_r, "LeakChan.eps_r");
    }
    io.Num(off + 481, d.er_ext, "er_ext");
    io.Num(off + 489, d.TankDiameter, "TankDiameter");
    io.Num(off + 497, d.TankEndDistance, "TankEndDistance");
    io.Num(off + 505, d.PhaseDistance, "PhaseDistance");
    io.Num(off + 513, d.EstimateA1, "DesignData.EstimateA1");
    io.Num(off + 514, d.nIturns, "nIturns");
    io.Num(off + 518, d.sHV, "sHV");
    io.Num(off + 522, d.CoreDiam, "Core.Diam");
    io.Num(off + 530, d.LegDim.Area, "LegDim.Area");
    io.Num(off + 538, d.LegDim.Length, "LegDim.Length");
    io.Raw(off + 546, d.Reserved, "DesignData.Reserved");
}

template <class IO, class T>
void Test(IO& io, std::size_t off, T& t) {
    io.Num(off, t.ZeroLAvail, "TestReport.ZeroLAvail");
    io.Num(off + 1, t.ZeroCoreAvail, "TestReport.ZeroCoreAvail");
    io.Num(off + 2, t.AverageCurrents, "TestReport.AverageCurrents");
    io.Num(off + 3, t.ExcitationAt, "ExcitationAt");
    io.Num(off + 4, t.PhaseCapAt, "PhaseCapAt");
    io.Num(off + 5, t.Reserved2, "Reserved2");
    io.Num(off + 6, t.nop, "nop");
    io.Num(off + 7, t.noz, "noz");
    // The positive and zero tables have equal room, 576 bytes or nine points of 64 each. nop and
    // noz do not shorten them, so the offsets after them are constants.
    OpenTable(io, off + 8, t.OpenPos);
    OpenTable(io, off + 584, t.OpenZero);
    ShortTable(io, off + 1160, t.ShortPos);
    ShortTable(io, off + 1664, t.ShortZero);
    Nums<8>(io, off + 2168, t.CW, "CW");
    Nums<8>(io, off + 2264, t.CP, "CP");
    io.Raw(off + 2312, t.Reserved, "TestReport.Reserved");
}

template <class IO, class T>
void Typical(IO& io, std::size_t off, T& t) {
    io.Num(off, t.BIL, "BIL");
    io.Num(off + 8, t.BILavail, "Typical.BILavail");
    io.Num(off + 9, t.LUSP, "Typical.LUSP");
    io.Num(off + 10, t.RUSP, "Typical.RUSP");
    io.Num(off + 11, t.CUSP, "Typical.CUSP");
    io.Num(off + 12, t.CoreUSP, "Typical.CoreUSP");
    io.Num(off + 13, t.Cooling, "Cooling");
    io.Num(off + 14, t.CCoupAvail, "Typical.CCoupAvail");
    Nums<8>(io, off + 15, t.X, "X");
    Nums<8>(io, off + 63, t.R, "R");
    Nums<8>(io, off + 111, t.CW, "CW");
    Nums<8>(io, off + 207, t.CP, "CP");
    Nums<8>(io, off + 255, t.CCoupFact, "CCoupFact");
    io.Num(off + 303, t.nop, "Typical.nop");
    // Laid out as the test report's open-circuit table, again nine points, ending at 304 + 576 =
    // 880.
    OpenTable(io, off + 304, t.OpenPos);
    io.Raw(off + 880, t.Reserved, "Typical.Reserved");
}

template <class IO, class C>
void Core(IO& io, std::size_t off, C& c) {
    for (std::size_t k = 0; k < c.CoreRelDim.size(); ++k) {
        io.Num(off + 16 * k, c.CoreRelDim[k].Area, "CoreRelDim");
        io.Num(off + 16 * k + 8, c.CoreRelDim[k].Length, "CoreRelDim");
    }
    io.Num(off + 48, c.Bmax, "Bmax");
    io.Num(off + 56, c.Pmax, "Pmax");
    io.Num(off + 64, c.Density, "Density");
    io.Num(off + 72, c.sFact, "sFact");
    io.Num(off + 80, c.Material, "Material");
    io.Num(off + 84, c.a, "a");
    io.Num(off + 92, c.b, "b");
    io.Num(off + 100, c.c, "c");
    io.Num(off + 108, c.d, "d");
    io.Num(off + 116, c.e, "e");
    io.Num(off + 124, c.f, "f");
    io.Num(off + 132, c.Individual, "Core.Individual");
    io.Num(off + 133, c.Initialize, "Core.Initialize");
    // Four curves of 161 bytes make 644, so the loss curves start at 134 + 644 = 778 and Initial
    // at 1422.
    Curves(io, off + 134, c.Saturation, "Saturation");
    Curves(io, off + 778, c.Losses, "Losses");
    Nums<8>(io, off + 1422, c.Initial, "Initial");
    io.Num(off + 1502, c.FrolichOrder, "FrolichOrder");
    io.Num(off + 1503, c.TypeInductance, "TypeInductance");
    io.Num(off + 1504, c.ZeroInductance, "ZeroInductance");
    io.Num(off + 1508, c.DampingResistance, "DampingResistance");
    io.Num(off + 1512, c.FinalSlopeInductance, "FinalSlopeInductance");
    io.Num(off + 1516, c.LaUnits, "Core.LaUnits");
    io.Num(off + 1517, c.FinalSeg, "Core.FinalSeg");
    io.Num(off + 1518, c.HystLoss, "HystLoss");
    io.Num(off + 1522, c.CurrentOutput, "CurrentOutput");
    io.Num(off + 1523, c.FluxOutput, "FluxOutput");
    io.Num(off + 1524, c.CurvePoints, "Core.CurvePoints");
    io.Raw(off + 1526, c.Reserved, "Core.Reserved");
}

// Stored row by row, 168 bytes or 21 values of 8 bytes to a row. A full 21 by 21 matrix takes 3528
// bytes, which is the distance from A at 5522 to C at 9050. The whole matrix is stored, whatever
// the order of the model in it.
template <class IO, class M>
void Matrix(IO& io, std::size_t off, M& m, const char* name) {
    for (std::size_t r = 0; r < m.size(); ++r)
        Nums<8>(io, off + 168 * r, m[r], name);
}

// X is deduced as const for encoding and as mutable for decoding and dumping, so one body serves
// all three. A new field needs one line here, at bytes no other line uses; the nested blocks get
// their absolute start from this list.
template <class IO, class X>
void Fields(IO& io, X& x) {
    io.Chars(0, x.Ident, "Ident");
    io.Num(4, x.Version, "Version");
    io.Num(6, x.NumPhases, "NumPhases");
    io.Num(7, x.NumWindings, "NumWindings");
    io.Num(8, x.TypeOfCore, "TypeOfCore");
    io.Num(9, x.ViewCopy, "ViewCopy");
    io.Num(10, x.LBasedOn, "LBasedOn");
    io.Num(11, x.CBasedOn, "CBasedOn");
    io.Num(12, x.RBasedOn, "RBasedOn");
    io.Num(13, x.CoreBasedOn, "CoreBasedOn");
    Nums<8>(io, 14, x.Ur, "Ur");
    Nums<8>(io, 62, x.Sr, "Sr");
    Nums<1>(io, 110, x.Coupl, "Coupl");
    Nums<4>(io, 116, x.PhaseShift, "PhaseShift");
    Nums<1>(io, 140, x.WindingNo, "WindingNo");
    io.Num(146, x.Freq, "Freq");
    Design(io, 154, x.DesignData);
    Test(io, 732, x.TestReport);
    Typical(io, 3076, x.Typical);
    Core(io, 3988, x.Core);
    Matrix(io, 5522, x.A, "A");
    Matrix(io, 9050, x.C, "C");
    io.Num(12578, x.RFReqDep, "RFReqDep");
    // Six values of 8 bytes make the 48-byte row; six rows end at 12867.
    for (std::size_t w = 0; w < x.R.size(); ++w)
        Nums<8>(io, 12579 + 48 * w, x.R[w], "R");
    io.Num(12867, x.ExtNeutral, "ExtNeutral");
    io.Num(12868, x.HideCoreNodes, "HideCoreNodes");
    io.Num(12869, x.PResPortion, "PResPortion");
    io.Num(12873, x.Kfactor, "Kfactor");
    io.Num(12877, x.Reserved1, "Reserved1");
    io.Raw(12879, x.Reserved, "Reserved");
}

// Throws for a field whose value is not allowed; the checks below count on it not returning.
[[noreturn]] void Refuse(const std::string& field, double value, const std::string& allowed) {
    std::string v = std::to_string(value);
    // Whole numbers are printed without decimals, so 7 reads "7" and not "7.000000". The limit of
    // 1e15 keeps the cast to long long in range.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        v = std::to_string(static_cast<long long>(value));
    throw ERecordError(field, "holds " + v + ", not " + allowed);
}

void InList(const std::string& field, int value, std::initializer_list<int> list, const std::string& allowed) {
    for (int v : list)
        if (v == value)
            return;
    Refuse(field, value, allowed);
}

void UpTo(const std::string& field, int value, int top) {
    if (value < 0 || value > top)
        Refuse(field, value, "0 to " + std::to_string(top));
}

// A winding's phase shift: a zigzag's lies strictly between -60 and 60
// degrees and is not 0; every other one is a multiple of 30 in 0..330.
void CheckShift(const std::string& field, uint8_t coupl, float shift) {
    const double s = shift;
    if (coupl == 3) {
        // Written as a negated condition so that a NaN, for which each comparison is false, is
        // refused too. The test below does the same.
        if (!(s > -60 && s < 60 && s != 0))
            Refuse(field, s, "a zigzag shift between -60 and 60 degrees other than 0");
        return;
    }
    if (coupl > 3)
        return; // an unknown connection: the dialog shows no shift for it
    // For example, 330 passes, while 45 leaves a remainder of 15 and -30 fails the lower bound.
    if (!(s >= 0 && s <= 330 && std::fmod(s, 30) == 0))
        Refuse(field, s, "a multiple of 30 degrees in 0..330");
}

} // namespace

void EncodeXfmr(const tXFMR& rec, uint8_t* out) {
    bytes::Writer<kXfmrRecordSize> w(out);
    Fields(w, rec);
}

TXfmrBytes EncodeXfmr(const tXFMR& rec) {
    // Zeroed first, so that a byte no field writes has a fixed value and SameXfmr can compare
    // whole images.
    TXfmrBytes b{};
    EncodeXfmr(rec, b.data());
    return b;
}

// Needs kXfmrRecordSize readable bytes at `in`. Ident is not examined here; XfrFromBytes does that
// for files, which lets ZeroXfmr decode a record without one.
tXFMR DecodeXfmr(const uint8_t* in) {
    tXFMR x;
    bytes::Reader<kXfmrRecordSize> r(in);
    Fields(r, x);
    CheckXfmr(x);
    return x;
}

tXFMR ZeroXfmr() {
    const TXfmrBytes zero{};
    return DecodeXfmr(zero.data());
}

// Compares the encoded images, so Ident, Version, the matrices and the reserved bytes count as
// well as the ratings.
bool SameXfmr(const tXFMR& a, const tXFMR& b) { return EncodeXfmr(a) == EncodeXfmr(b); }

void CheckXfmr(const tXFMR& x) {
    // The 0 here and in NumWindings is accepted though the message leaves it out: ZeroXfmr decodes
    // an all-zero record through this check and would throw without it.
    InList("NumPhases", x.NumPhases, {0, 1, 3}, "1 or 3");
    InList("NumWindings", x.NumWindings, {0, 2, 3, 4}, "2, 3 or 4");
    UpTo("TypeOfCore", x.TypeOfCore, 4);
    UpTo("LBasedOn", static_cast<int>(x.LBasedOn), 3);
    UpTo("CBasedOn", static_cast<int>(x.CBasedOn), 3);
    UpTo("RBasedOn", static_cast<int>(x.RBasedOn), 3);
    UpTo("CoreBasedOn", static_cast<int>(x.CoreBasedOn), 3);
    // Only the windings in use are checked. The list above has already limited NumWindings to 4,
    // so the index stays inside the arrays; with 0 windings nothing is looked at.
    for (int w = 0; w < x.NumWindings; ++w) {
        const auto k = static_cast<std::size_t>(w);
        const std::string n = "[" + std::to_string(w + 1) + "]";
        UpTo("Coupl" + n, x.Coupl[k], 4);
        CheckShift("PhaseShift" + n, x.Coupl[k], x.PhaseShift[k]);
    }
    UpTo("DesignData.TypeOfWinding", static_cast<int>(x.DesignData.TypeOfWinding), 1);
    UpTo("TestReport.ExcitationAt", x.TestReport.ExcitationAt, 3);
    UpTo("TestReport.PhaseCapAt", x.TestReport.PhaseCapAt, 3);
    UpTo("TestReport.nop", x.TestReport.nop, kXfmrOpenPoints);
    UpTo("TestReport.noz", x.TestReport.noz, kXfmrOpenPoints);
    UpTo("Typical.nop", x.Typical.nop, kXfmrOpenPoints);
    UpTo("Typical.Cooling", x.Typical.Cooling, 2);
    UpTo("Core.Material", x.Core.Material, 5);
    UpTo("Core.FrolichOrder", x.Core.FrolichOrder, 1);
    UpTo("Core.TypeInductance", x.Core.TypeInductance, 2);
    UpTo("Core.CurrentOutput", x.Core.CurrentOutput, 2);
    UpTo("Core.FluxOutput", x.Core.FluxOutput, 2);
    for (std::size_t k = 0; k < 4; ++k) {
        // A curve has room for ten points, so a larger count would point past its X and Y. The
        // message numbers curves from 1.
        UpTo("Core.Saturation[" + std::to_string(k + 1) + "].NumPoints", x.Core.Saturation[k].Count, 10);
        UpTo("Core.Losses[" + std::to_string(k + 1) + "].NumPoints", x.Core.Losses[k].Count, 10);
    }
    UpTo("RFReqDep", x.RFReqDep, 4);
}

tXFMR XfrFromBytes(const uint8_t* data, std::size_t size, const std::string& file) {
    // Both size tests come before the first look at the data: the Ident comparison reads four
    // bytes and DecodeXfmr a whole record.
    if (size < kXfmrRecordSize)
        throw EXfrFileError(file + " holds " + std::to_string(size) + " bytes, fewer than the " +
                            std::to_string(kXfmrRecordSize) + " of a transformer record");
    // The file is the record and nothing else: bytes after it are another
    // file's or a damage, and no field of the record says which.
    if (size > kXfmrRecordSize)
        throw EXfrFileError(file + " holds bytes after the " + std::to_string(kXfmrRecordSize) +
                            " of a transformer record: it is no transformer file");
    if (std::string(data, data + 4) != "QXFM")
        throw EXfrFileError(file + " is not a transformer file: Ident is not \"QXFM\"");
    try {
        return DecodeXfmr(data);
    } catch (const ERecordError& e) {
        throw EXfrFileError(file + ": field " + e.what());
    }
}

tXFMR ReadXfrFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EXfrFileError("Cannot open " + file.string());
    // One byte past the record tells a longer file.
    std::array<uint8_t, kXfmrRecordSize + 1> b{};
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // gcount gives the bytes really read: a short file shows its true size, a longer one exactly
    // one byte more than the record, and XfrFromBytes refuses both.
    return XfrFromBytes(b.data(), static_cast<std::size_t>(in.gcount()), file.string());
}

void WriteXfrFile(const std::filesystem::path& file, tXFMR& rec) {
    // Stamps the caller's record, hence the non-const reference, and does so before encoding so
    // that the file carries the Ident XfrFromBytes asks for. The stamp stays on the record even if
    // writing fails.
    rec.Ident = {'Q', 'X', 'F', 'M'};
    rec.Version = 512;
    const TXfmrBytes b = EncodeXfmr(rec);
    try {
        common::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    } catch (const std::exception& e) {
        throw EXfrFileError("Cannot write " + file.string() + ": " + e.what());
    }
}

// Does not call CheckXfmr, so a record that DecodeXfmr refuses can still be printed and its bad
// field found. The local record only gives the walk its members.
std::string DumpXfmr(const uint8_t* in) {
    tXFMR x;
    bytes::Dumper<kXfmrRecordSize> d(in);
    Fields(d, x);
    return d.Text;
}

} // namespace rz::transformers
