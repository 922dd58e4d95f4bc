/*
 * Reads a whole file into memory under a size limit, turning system errors into FileReadError with
 * the file's name. ReadBoundedFile opens the file, uses its reported size only to reserve memory,
 * and lets ReadBoundedDescriptor pass the bytes to a callback that appends them.
 */
#include "common/BoundedRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

std::string readErrorText() { return std::strerror(errno); }

// Closes the descriptor on every way out, exceptions included; copying is barred because two
// owners would close the same number twice.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string TooLargeMessage(const std::string& name, std::uint64_t limit, std::string_view what)
{
    std::string amount;
    // The largest unit that divides the limit exactly is used: 2097152 gives "2 MiB", 1536 gives
    // "1536 bytes".
    if (limit >= (1u << 20) && limit % (1u << 20) == 0)
        amount = std::to_string(limit >> 20) + " MiB";
    else if (limit >= 1024 && limit % 1024 == 0)
        amount = std::to_string(limit >> 10) + " KiB";
    else
        amount = std::to_string(limit) + " bytes";
    return name + ": larger than the " + amount + " a " + std::string(what) + " can hold";
}

namespace detail {

long long RegularSize(int fd, const std::string& name)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileReadError("Cannot read " + name + ": " + readErrorText());
    // Opening a folder read-only succeeds, so it has to be caught here.
    if (S_ISDIR(st.st_mode))
        throw FileReadError("Cannot read " + name + ": it is a folder");
    // -1 means the size is unknown, as for a pipe.
    return S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}

// May return fewer bytes than asked, and 0 at the end of the file; a read interrupted by a signal
// is repeated.
long long ReadSome(int fd, char* buffer, std::size_t size, const std::string& name)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            throw FileReadError("Cannot read " + name + ": " + readErrorText());
    }
}

} // namespace detail

std::string ReadBoundedFile(const std::filesystem::path& path, std::uint64_t limit, std::string_view what)
{
    const std::string name = path.string();
    const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileReadError("Cannot open " + name + ": " + readErrorText());
    std::string bytes;
    const long long size = detail::RegularSize(fd.get(), name);
    // A size above the limit reserves nothing.
    if (size > 0 && std::uint64_t(size) <= limit)
        bytes.reserve(std::size_t(size));
    ReadBoundedDescriptor(fd.get(), limit, name, what,
                          [&bytes](const char* data, std::size_t n) { bytes.append(data, n); });
    return bytes;
}

} // namespace common
