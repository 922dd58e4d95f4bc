#pragma once
// Temporary files of the program's own making that a killed writer left
// behind, as large as what it had written. A name carrying its writer's
// process id is stale once that process is gone; a name of the older form,
// which carried none, once it has not been written to for an hour (a writer
// still at work keeps touching it). Every other name stays.
#include <filesystem>
#include <string>
#include <string_view>

namespace common {

struct TempNaming {
    // What every name begins with (".a.qcp.tmp", ".rz-deck-").
    std::string prefix;
    // The rest after "PID-" in the current form.
    bool (*tail)(std::string_view rest);
    // The whole rest after the prefix in the older form; null when none.
    bool (*older)(std::string_view rest) = nullptr;
};

// Removes the stale temporary files of `naming` in `folder`; the caller's
// own and those of live processes stay. Failures are ignored: what cannot
// be removed is left for the next time.
void RemoveStaleTemps(const std::filesystem::path& folder, const TempNaming& naming);

// Rests made of one to `n` decimal digits, or of exactly `n` letters and
// digits.
bool DigitsUpTo(std::string_view rest, std::size_t n);
bool LettersAndDigits(std::string_view rest, std::size_t n);

} // namespace common
