#pragma once
// What the curve exports share: the description of one exported variable,
// the type order of the column files, the refusal of the loaded file and the
// writer that puts a whole file in place or nothing.
#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pp::exports {

// What the exports write of one variable.
struct Var {
    int v = 0;
    int type = 0;       // 4, 8, 9 or another code
    bool power = false; // a power (type 8) or an energy (type 9)
    std::string bus1, bus2;
};

Var describe(const Session& s, int v);
std::vector<Var> describeAll(const Session& s, const std::vector<int>& vars);

// Curves by type: node voltages, then branch voltages, then branch currents,
// each in request order; other types have no column.
std::vector<std::size_t> typeOrder(const std::vector<Var>& vars);

// Prints which requested curves an export ordered by type leaves out
// (a recording's status channels have no type), naming each; nothing when
// every curve has its column.
void noteUntyped(const Session& s, Console& con, const std::vector<Var>& vars, const char* what);

// The column word of a type: "V-node", "V-bran" or "I-bran".
const char* typeLabel(int type);

// Which member of a frequency scan's pair or quadruple variable v is.
enum class ScanPart { Magnitude, Angle, Real, Imaginary };
ScanPart scanPart(int modhfs, int v);

// An integer right-aligned in `width` columns, wider when it needs more:
// a count never turns into asterisks that no reader takes.
std::string widened(long long v, int width);

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True (after saying so) when `path`, shown as `name`, is the loaded file:
// an export named by the loaded file must never replace it.
bool isLoadedFile(const Session& s, Console& con, const std::filesystem::path& path, const std::string& name);

// Streams the text of one file into its temporary name in large pieces. A
// folder that takes no file or a write that fails (a full disk) throws
// nothing here: commit() then says why and leaves no file.
class Output {
public:
    explicit Output(const std::filesystem::path& p);
    void put(std::string_view t)
    {
        buf_ += t;
        if (buf_.size() >= kChunk)
            flush();
    }
    void line(std::string_view t)
    {
        put(t);
        put("\r\n");
    }
    void bytes(const void* p, std::size_t n) { put(std::string_view(static_cast<const char*>(p), n)); }
    // Writes what is held back; false (with the reason kept) on failure.
    bool finish();
    // True when the whole file is in place; else says why and leaves nothing.
    bool commit(Console& con, int nolog);
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    void flush();
    std::optional<common::AtomicFileWriter> w_;
    std::string buf_;
    std::string error_;
};

} // namespace pp::exports
