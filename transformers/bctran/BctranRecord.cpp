/*
 * Moves the BCTRAN data between memory and its 801-byte block through one field list, Fields,
 * which a writer, a reader and a dumper each run, so the three share the same offsets. Decoding
 * fills a scratch object, checks its codes and only then replaces the caller's data, while
 * encoding checks nothing. The file functions wrap these steps: they test size and magic before
 * decoding, and turn a field error into one that also names the file.
 */
#include "transformers/bctran/BctranRecord.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace rz::transformers {
namespace {

// Handles both kinds of test table with a stride of 24 bytes, three doubles to a row. A row type
// with a Vpc member is taken as an open-circuit row, any other as a short-circuit row.
template <class IO, class Rows>
void Rows3(IO& io, std::size_t off, Rows& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        auto& r = rows[k];
        if constexpr (requires { r.Vpc; }) {
            io.Num(off + 24 * k, r.Vpc, "Vpc");
            io.Num(off + 24 * k + 8, r.Ipc, "Ipc");
            io.Num(off + 24 * k + 16, r.kW, "kW");
        } else {
            io.Num(off + 24 * k, r.Zpc, "Zpc");
            io.Num(off + 24 * k + 8, r.MVA, "MVA");
            io.Num(off + 24 * k + 16, r.kW, "kW");
        }
    }
}

// Shift2 and Shift3: whole degrees in the block, a double in memory.
template <class IO, class W>
void Shift(IO& io, std::size_t off, W& w, const char* name) {
    if constexpr (IO::kReading) {
        uint16_t v = 0;
        io.Num(off, v, name);
        w.Shift = v;
    } else {
        // Converting a double outside the 16-bit range would be undefined, so the value is rounded
        // and clamped first: 29.6 is stored as 30, -5 as 0, and NaN or infinity as 0.
        const double s = std::isfinite(w.Shift) ? std::clamp(std::nearbyint(w.Shift), 0.0, 65535.0) : 0.0;
        io.Num(off, static_cast<uint16_t>(s), name);
    }
}

// The couplings are signed bytes in the block: a negative one is read as a
// code above 2 and refused.
template <class IO, class W>
void Coupl(IO& io, std::size_t off, W& w) {
    if constexpr (IO::kReading) {
        int8_t v = 0;
        io.Num(off, v, "Coupl");
        w.Coupl = static_cast<uint8_t>(v);
    } else {
        io.Num(off, static_cast<int8_t>(w.Coupl), "Coupl");
    }
}

// The offsets are absolute, so the order of the calls does not place a field, but moving an offset
// makes existing blocks unreadable.
template <class IO, class D>
void Fields(IO& io, D& d) {
    io.Chars(0, d.Magic, "Magic");
    io.Num(4, d.Version, "Version");
    io.Num(6, d.NumPhases, "NumPhases");
    io.Num(7, d.NumWindings, "NumWindings");
    io.Num(8, d.CoreType, "CoreType");
    io.Num(9, d.Unused9, "unused byte 9");
    for (std::size_t k = 0; k < 3; ++k) {
        // Values are grouped by quantity, not by winding: three kV in bytes 10 to 33, three MVA in
        // 34 to 57, then one coupling byte each in 58 to 60.
        io.Num(10 + 8 * k, d.Windings[k].kV, "kV");
        io.Num(34 + 8 * k, d.Windings[k].MVA, "MVA");
        Coupl(io, 58 + k, d.Windings[k]);
    }
    // Only windings 2 and 3 have a shift in the block; that of Windings[0] is neither written nor
    // read.
    Shift(io, 61, d.Windings[1], "Shift2");
    Shift(io, 63, d.Windings[2], "Shift3");
    io.Num(65, d.CoreOutside, "CoreOutside");
    io.Num(66, d.ExcitationAt, "ExcitationAt");
    io.Num(67, d.ConnectAt, "ConnectAt");
    io.Num(68, d.OutputAR, "OutputAR");
    io.Num(69, d.HasZeroShort, "ShortZero");
    io.Num(70, d.HasZeroOpen, "OpenZero");
    // Six open-circuit rows take 144 bytes, so 71 leads to 215 and 359; three short-circuit rows
    // take 72, leading to 431 and 503.
    Rows3(io, 71, d.Open1);
    Rows3(io, 215, d.Open0);
    Rows3(io, 359, d.Short1);
    Rows3(io, 431, d.Short0);
    for (std::size_t k = 0; k < 6; ++k)
        io.Raw(503 + 7 * k, d.NodeNames[k], "NodeNames");
    io.Num(545, d.Freq, "Freq");
    io.Num(553, d.AutoAdd, "AutoAdd");
    io.Num(554, d.ViewCopy, "ViewCopy");
    io.Num(555, d.ExtNeutral, "ExtNeutral");
    io.Num(556, d.AutoByZod, "AutoByZod");
    io.Num(557, d.ResistancesGiven, "UseRes");
    io.Num(558, d.ClosedDelta, "ClosedDelta");
    io.Num(559, d.Unused559, "unused byte 559");
    io.Raw(560, d.NodePhase, "NodePhase");
    for (std::size_t k = 0; k < 3; ++k)
        io.Num(566 + 8 * k, d.Resistances[k], "Res");
    io.Raw(590, d.Reserved, "Reserved");
}

// Whole numbers are shown without decimals. The 1e15 limit keeps the cast within long long; larger
// values, fractions and NaN go through the plain double conversion.
[[noreturn]] void Refuse(const std::string& field, double value, const std::string& allowed) {
    std::string v = std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15
                        ? std::to_string(static_cast<long long>(value))
                        : std::to_string(value);
    throw ERecordError(field, "holds " + v + ", not " + allowed);
}

void UpTo(const std::string& field, int value, int top) {
    if (value < 0 || value > top)
        Refuse(field, value, "0 to " + std::to_string(top));
}

} // namespace

void EncodeBctran(const TBctranData& d, uint8_t* out) {
    bytes::Writer<kBctranBlockSize> w(out);
    Fields(w, d);
}

TBctranBytes EncodeBctran(const TBctranData& d) {
    TBctranBytes b{};
    EncodeBctran(d, b.data());
    return b;
}

void DecodeBctran(const uint8_t* in, TBctranData& d) {
    TBctranData x;
    bytes::Reader<kBctranBlockSize> r(in);
    Fields(r, x);
    // The check must come before the curves are moved out of `d`: it may throw, and `d` would then
    // have lost them.
    CheckBctran(x);
    x.CurvePointCount = d.CurvePointCount;
    x.CoreLoss = std::move(d.CoreLoss);
    x.Magnetizing = std::move(d.Magnetizing);
    d = std::move(x);
}

TBctranData ZeroBctran() {
    TBctranData d;
    const TBctranBytes zero{};
    DecodeBctran(zero.data(), d);
    return d;
}

// Checks codes, shifts and name lengths only, not ratings or test values. NumWindings is tested
// before WindingCount() is used as a limit further down.
void CheckBctran(const TBctranData& d) {
    UpTo("NumPhases", d.NumPhases, 1);
    UpTo("NumWindings", d.NumWindings, 1);
    UpTo("CoreType", d.CoreType, 1);
    for (std::size_t k = 0; k < 3; ++k)
        UpTo("Coupl[" + std::to_string(k + 1) + "]", d.Windings[k].Coupl, 2);
    for (std::size_t k = 1; k < 3; ++k) {
        const std::string name = "Shift" + std::to_string(k + 1);
        const double s = d.Windings[k].Shift;
        // Written as a negated condition so that NaN, for which each comparison is false, is
        // refused too. 360 is refused as well; a full turn has to be given as 0.
        if (!(s >= 0 && s <= 330 && std::fmod(s, 30) == 0))
            Refuse(name, s, "a multiple of 30 degrees in 0..330");
        // A wye winding at 60, 180 or 300 degrees would start and end on
        // its neutral.
        const int m = static_cast<int>(s / 30);
        // An unused third winding is spared the wye rule, though its shift must still be a
        // multiple of 30.
        const bool used = k == 1 || d.NumWindings != 0;
        if (used && d.Windings[k].Coupl == 1 && (m == 2 || m == 6 || m == 10))
            Refuse(name, s, "a shift a wye winding can take (not 60, 180 or 300 degrees)");
    }
    UpTo("CoreOutside", d.CoreOutside, 2);
    // These are zero-based winding indexes, so the highest one allowed is one below the winding
    // count.
    UpTo("ExcitationAt", d.ExcitationAt, d.WindingCount() - 1);
    UpTo("ConnectAt", d.ConnectAt, d.WindingCount() - 1);
    UpTo("ViewCopy", d.ViewCopy, 2);
    // The first byte of a name is its length, and only six characters follow it in the seven-byte
    // field.
    for (std::size_t k = 0; k < 6; ++k)
        UpTo("NodeNames[" + std::to_string(k + 1) + "]", d.NodeNames[k][0], 6);
}

void BctFromBytes(const uint8_t* data, std::size_t size, const std::string& file, TBctranData& d) {
    // Both size tests precede any access to the content, as the magic comparison and the decoder
    // read without looking at `size`.
    if (size < kBctranBlockSize)
        throw EBctFileError(file + " holds " + std::to_string(size) + " bytes, fewer than the " +
                            std::to_string(kBctranBlockSize) + " of a BCTRAN data block");
    if (size > kBctranBlockSize)
        throw EBctFileError(file + " holds bytes after the " + std::to_string(kBctranBlockSize) +
                            " of a BCTRAN data block: it is no BCTRAN file");
    if (std::string(data, data + 4) != "QBCT")
        throw EBctFileError(file + " is not a BCTRAN file: Magic is not \"QBCT\"");
    try {
        DecodeBctran(data, d);
    } catch (const ERecordError& e) {
        throw EBctFileError(file + ": field " + e.what());
    }
}

void ReadBctFile(const std::filesystem::path& file, TBctranData& d) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EBctFileError("Cannot open " + file.string());
    // One byte past the block tells a longer file.
    std::array<uint8_t, kBctranBlockSize + 1> b{};
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // A file of the right length ends before the 802 bytes asked for, which sets the stream's fail
    // state; the byte count is therefore what decides, 801 being accepted and 802 refused as too
    // long.
    BctFromBytes(b.data(), static_cast<std::size_t>(in.gcount()), file.string(), d);
}

// The codes are not checked before writing. `d` keeps the new Magic and Version even when the
// write fails.
void WriteBctFile(const std::filesystem::path& file, TBctranData& d) {
    d.Magic = {'Q', 'B', 'C', 'T'};
    d.Version = 256;
    const TBctranBytes b = EncodeBctran(d);
    try {
        common::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    } catch (const std::exception& e) {
        throw EBctFileError("Cannot write " + file.string() + ": " + e.what());
    }
}

std::string DumpBctran(const uint8_t* in) {
    // Serves only as a place for the fields to go; the text gathers in the dumper, so a block that
    // DecodeBctran refuses can still be listed.
    TBctranData x;
    bytes::Dumper<kBctranBlockSize> d(in);
    Fields(d, x);
    return d.Text;
}

} // namespace rz::transformers
