#include "common/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace common {

namespace {
std::string errnoText() { return std::strerror(errno); }
} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(std::move(target))
{
    auto folder = target_.parent_path();
    if (folder.empty())
        folder = ".";
    std::random_device rd;
    for (int attempt = 0; attempt < 50 && fd_ < 0; ++attempt) {
        temp_ = folder / ("." + target_.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        throw FileWriteError("Cannot write in folder " + folder.string() + ": " + errnoText());
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::write(const void* data, size_t size)
{
    if (fd_ < 0)
        throw FileWriteError("File " + target_.string() + " is closed");
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::string why = errnoText();
            abandon();
            throw FileWriteError("Cannot write " + target_.string() + ": " + why);
        }
        p += n;
        size -= static_cast<size_t>(n);
        written_ += n;
    }
    if (streaming_)
        pushWritten();
}

void AtomicFileWriter::pushWritten()
{
#ifdef __linux__
    constexpr long long kWindow = 8LL << 20;
    auto failed = [&] {
        // Where the file system cannot do this, the bytes simply wait for
        // commit(); any other failure is a write error, and must be reported
        // here: waiting on the range consumes it, so fsync would not see it.
        if (errno == EINVAL || errno == ESPIPE || errno == ENOSYS || errno == EOPNOTSUPP) {
            streaming_ = false;
            return;
        }
        std::string why = errnoText();
        abandon();
        throw FileWriteError("Cannot write " + target_.string() + ": " + why);
    };
    for (; written_ - started_ >= kWindow; started_ += kWindow)
        if (::sync_file_range(fd_, started_, kWindow, SYNC_FILE_RANGE_WRITE) != 0)
            return failed();
    // One window stays in flight while the next one is written.
    for (; started_ - dropped_ >= 2 * kWindow; dropped_ += kWindow) {
        if (::sync_file_range(fd_, dropped_, kWindow,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            return failed();
        ::posix_fadvise(fd_, dropped_, kWindow, POSIX_FADV_DONTNEED);
    }
#else
    streaming_ = false;
#endif
}

void AtomicFileWriter::commit()
{
    if (fd_ < 0)
        throw FileWriteError("File " + target_.string() + " is closed");
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        std::string why = errnoText();
        fd_ = -1;
        abandon();
        throw FileWriteError("Cannot write " + target_.string() + ": " + why);
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        std::string why = errnoText();
        ::unlink(temp_.c_str());
        temp_.clear();
        throw FileWriteError("Cannot replace " + target_.string() + ": " + why);
    }
    temp_.clear();
}

void AtomicFileWriter::abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    AtomicFileWriter w(target);
    w.write(bytes);
    w.commit();
}

} // namespace common
