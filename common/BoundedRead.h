#pragma once
// Reading a whole input file whose size is not ours to trust: a file, a pipe
// or a device may hold more than its format can, or never end. The reading
// stops one byte past the limit and refuses the input, naming the file, what
// it should have been and the limit, before memory runs out.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

// The file cannot be opened or read.
class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file holds more than its kind can.
class InputTooLarge : public FileReadError {
public:
    using FileReadError::FileReadError;
};

// What the outside engine's listing can be: a long case printing every step
// stays far below it; the programs that read one hold it whole.
inline constexpr std::uint64_t kMaxListingFileBytes = std::uint64_t(1) << 30;

// "NAME: larger than the LIMIT bytes a WHAT can hold" (LIMIT with a unit
// where it is a whole number of them).
std::string TooLargeMessage(const std::string& name, std::uint64_t limit, std::string_view what);

// The whole file named by `path` (its bytes as the file system knows it), at
// most `limit` bytes; `what` names the kind of file in the message
// ("project file"). Throws FileReadError or InputTooLarge.
std::string ReadBoundedFile(const std::filesystem::path& path, std::uint64_t limit, std::string_view what);

// The same from an open descriptor, which is left open; `name` names it in
// messages. `append(data, n)` takes each piece as it is read.
template <class Append>
void ReadBoundedDescriptor(int fd, std::uint64_t limit, const std::string& name, std::string_view what,
                           Append&& append);

namespace detail {
// The size of a regular file, or -1 for anything else; throws when the
// descriptor cannot be examined.
long long RegularSize(int fd, const std::string& name);
// One read(); throws FileReadError on failure. 0 at the end.
long long ReadSome(int fd, char* buffer, std::size_t size, const std::string& name);
} // namespace detail

template <class Append>
void ReadBoundedDescriptor(int fd, std::uint64_t limit, const std::string& name, std::string_view what,
                           Append&& append)
{
    const long long size = detail::RegularSize(fd, name);
    if (size >= 0 && std::uint64_t(size) > limit)
        throw InputTooLarge(TooLargeMessage(name, limit, what));
    char buffer[65536];
    std::uint64_t total = 0;
    for (;;) {
        const long long n = detail::ReadSome(fd, buffer, sizeof buffer, name);
        if (n == 0)
            return;
        total += std::uint64_t(n);
        if (total > limit)
            throw InputTooLarge(TooLargeMessage(name, limit, what));
        append(buffer, std::size_t(n));
    }
}

} // namespace common
