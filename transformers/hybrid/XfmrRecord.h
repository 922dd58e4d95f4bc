#pragma once
// The byte form of the hybrid transformer's record (12,995 bytes,
// little-endian, every field at its fixed offset) and the ".xfr" file that
// holds exactly those bytes. Every reader checks what it read: counts used
// as indexes against their arrays and codes against their lists, so that a
// damaged or hostile record is refused by the name of its field instead of
// reaching the model build, the deck writer or the solver. A zero-filled
// record (never edited) is valid.
#include "transformers/RecordBytes.h"
#include "transformers/TransformerRecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace rz::transformers {

inline constexpr std::size_t kXfmrRecordSize = 12995;
using TXfmrBytes = std::array<uint8_t, kXfmrRecordSize>;

void EncodeXfmr(const tXFMR& rec, uint8_t* out);
TXfmrBytes EncodeXfmr(const tXFMR& rec);
// Reads and checks; throws ERecordError naming the field.
tXFMR DecodeXfmr(const uint8_t* in);
// The record of a component never edited: all bytes zero.
tXFMR ZeroXfmr();
// Throws ERecordError for the first field outside its list or array.
void CheckXfmr(const tXFMR& rec);
// The same record byte for byte.
bool SameXfmr(const tXFMR& a, const tXFMR& b);

// A ".xfr" file refused or not written: the message names the file and,
// for a refused record, the field.
class EXfrFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record of a ".xfr" file's content (`size` bytes, exactly a record),
// `file` naming it in messages.
tXFMR XfrFromBytes(const uint8_t* data, std::size_t size, const std::string& file);
// Reads a ".xfr" file: exactly 12,995 bytes starting with "QXFM". Throws
// EXfrFileError; nothing is changed then.
tXFMR ReadXfrFile(const std::filesystem::path& file);
// Sets Ident "QXFM" and Version 512 in `rec` and writes its 12,995 bytes so
// that the file holds the old or the whole new content. Throws EXfrFileError.
void WriteXfrFile(const std::filesystem::path& file, tXFMR& rec);

// Every field of the bytes as "offset name value" lines, unchecked.
std::string DumpXfmr(const uint8_t* in);

} // namespace rz::transformers
