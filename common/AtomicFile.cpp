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
    }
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
