/*
 * Walks one folder and deletes the regular files whose names begin with the given prefix and whose
 * writer is judged gone. What follows the prefix goes to stale(), which tries the process id form
 * first and then the older form with the file's age. The caller's tail and older functions say
 * whether a rest fits its form, so an unrelated name that shares the prefix is kept.
 */
#include "common/StaleTemps.h"

#include <cerrno>
#include <chrono>
#include <limits>
#include <signal.h>
#include <system_error>
#include <unistd.h>

namespace common {

namespace {

constexpr auto kOlderFormAge = std::chrono::hours(1);

// The digits at the start of `s` as a process id, removed from `s`; -1 when
// there are none.
long long leadingNumber(std::string_view& s)
{
    long long n = 0;
    std::size_t i = 0;
    // Eighteen digits fit a long long without overflow; a longer run leaves digits in `s`, and the
    // test for '-' in stale() then fails.
    for (; i < s.size() && i < 18 && s[i] >= '0' && s[i] <= '9'; ++i)
        n = n * 10 + (s[i] - '0');
    if (i == 0)
        return -1;
    s.remove_prefix(i);
    return n;
}

bool processGone(long long pid)
{
    if (pid <= 0 || pid == ::getpid() || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 is not delivered and only asks whether the process exists. Only ESRCH means gone:
    // EPERM comes from a live process of another user.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool stale(const std::filesystem::directory_entry& entry, std::string_view rest, const TempNaming& naming)
{
    std::string_view afterPid = rest;
    const long long pid = leadingNumber(afterPid);
    if (pid > 0 && !afterPid.empty() && afterPid.front() == '-') {
        afterPid.remove_prefix(1);
        // A rest that fits the current form is decided by its process alone, however old the file
        // is.
        if (naming.tail(afterPid))
            return processGone(pid);
    }
    if (!naming.older || !naming.older(rest))
        return false;
    std::error_code ec;
    const auto written = entry.last_write_time(ec);
    return !ec && std::filesystem::file_time_type::clock::now() - written > kOlderFormAge;
}

} // namespace

bool DigitsUpTo(std::string_view rest, std::size_t n)
{
    if (rest.empty() || rest.size() > n)
        return false;
    for (const char c : rest)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool LettersAndDigits(std::string_view rest, std::size_t n)
{
    if (rest.size() != n)
        return false;
    for (const char c : rest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

void RemoveStaleTemps(const std::filesystem::path& folder, const TempNaming& naming)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= naming.prefix.size() || name.compare(0, naming.prefix.size(), naming.prefix) != 0)
            continue;
        // Kept apart from `ec`, which ends the loop: one entry that cannot be examined or removed
        // does not stop the walk.
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored))
            continue;
        if (stale(*it, std::string_view(name).substr(naming.prefix.size()), naming))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace common
