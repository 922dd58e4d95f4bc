#pragma once
// The byte form of the BCTRAN data block (801 bytes, little-endian, every
// field at its fixed offset) and the ".bct" file that holds exactly those
// bytes. Every reader checks codes against their lists (phases, windings,
// couplings, shifts in steps of 30 degrees, windings named by the open-
// circuit test and the magnetising branch); a zero-filled block is valid.
// A wye winding 2 or 3 at 60, 180 or 300 degrees would have both ends on its
// neutral and is refused as well.
#include "transformers/RecordBytes.h"
#include "transformers/TransformerRecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace rz::transformers {

inline constexpr std::size_t kBctranBlockSize = 801;
using TBctranBytes = std::array<uint8_t, kBctranBlockSize>;

// The curves are not part of the block.
void EncodeBctran(const TBctranData& d, uint8_t* out);
TBctranBytes EncodeBctran(const TBctranData& d);
// Reads and checks the block into `d`, leaving its curves alone; throws
// ERecordError naming the field, `d` unchanged then.
void DecodeBctran(const uint8_t* in, TBctranData& d);
// A block of zero bytes, no curve points.
TBctranData ZeroBctran();
void CheckBctran(const TBctranData& d);

class EBctFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The block of a ".bct" file's content (`size` bytes, exactly a block)
// into `d` (curves kept), `file` naming it in messages.
void BctFromBytes(const uint8_t* data, std::size_t size, const std::string& file, TBctranData& d);
// Reads a ".bct" file, exactly 801 bytes starting with "QBCT", into the
// block of `d` (curves kept). Throws EBctFileError naming file and field,
// `d` unchanged then.
void ReadBctFile(const std::filesystem::path& file, TBctranData& d);
// Sets Magic "QBCT" and Version 256 in `d` and writes the block atomically.
void WriteBctFile(const std::filesystem::path& file, TBctranData& d);

// Every field of the bytes as "offset name value" lines, unchecked.
std::string DumpBctran(const uint8_t* in);

} // namespace rz::transformers
