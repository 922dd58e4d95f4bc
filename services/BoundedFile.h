#pragma once
// Whole input files into memory, never more than their kind can hold: a
// damaged or endless input (a device, a pipe) is refused with a message
// that names the file and the limit instead of filling the memory.
#include "common/BoundedRead.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace rz {

// The most each kind of input may hold. A project container holds a packed
// project stream; an XML project is that stream's text form.
inline constexpr std::uint64_t kMaxProjectFileBytes = std::uint64_t(256) << 20;
inline constexpr std::uint64_t kMaxXmlProjectBytes = std::uint64_t(256) << 20;
// The project stream unpacked from a container: what the container's 32-bit
// size field holds (the writer refuses more). It is read a piece at a time.
inline constexpr std::uint64_t kMaxProjectStreamBytes = std::uint64_t(4) << 30;
// A support file: its tables, icon, picture and help text.
inline constexpr std::uint64_t kMaxSupportFileBytes = std::uint64_t(64) << 20;
// A Variables text, a line/cable section file, a model text: texts and
// records a person writes or a dialog keeps.
inline constexpr std::uint64_t kMaxVariablesFileBytes = std::uint64_t(16) << 20;
inline constexpr std::uint64_t kMaxSectionFileBytes = std::uint64_t(16) << 20;
inline constexpr std::uint64_t kMaxModelTextBytes = std::uint64_t(16) << 20;
// A component library archive: support files, each far below the 256 MiB
// the program unpacks from an entry at most.
inline constexpr std::uint64_t kMaxLibraryArchiveBytes = std::uint64_t(256) << 20;
// The settings file: some hundred keys.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t(16) << 20;
// A table of numbers a Variables text reads, an imported matrix file.
inline constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t(64) << 20;

// What the outside engine leaves: a listing (read a piece at a time; the
// cap keeps a runaway engine's file from being walked for minutes) and a
// punch file, model cards of a few kilobytes a phase.
inline constexpr std::uint64_t kMaxListingFileBytes = common::kMaxListingFileBytes;
inline constexpr std::uint64_t kMaxPunchFileBytes = std::uint64_t(64) << 20;

// The file by its name as the program holds it; throws
// common::FileReadError or common::InputTooLarge.
QByteArray ReadBoundedFile(const QString& fileName, std::uint64_t limit, std::string_view what);
// The same by the bytes of its name (a command-line argument kept as given).
QByteArray ReadBoundedFile(const std::filesystem::path& path, std::uint64_t limit, std::string_view what);

} // namespace rz
