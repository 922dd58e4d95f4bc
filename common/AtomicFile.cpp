#include "common/AtomicFile.h"

#include "common/StaleTemps.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

namespace common {

namespace {
std::string errnoText() { return std::strerror(errno); }

} // namespace

std::filesystem::path resolveWriteTarget(const std::filesystem::path& target)
{
    // The system's own bound on a chain of links.
    constexpr int kMaxHops = 40;
    std::filesystem::path p = target;
    for (int hops = 0; hops <= kMaxHops; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(p, ec))
            return p;
        const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
        if (ec)
            return p;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    // A loop leads to no file: writing would put a file in place of a link
    // the user made.
    throw FileWriteError("Cannot write " + target.string() +
                         ": it is a symbolic link that leads round in a loop to no file");
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target)
    : target_(std::move(target)), file_(resolveWriteTarget(target_))
{
    // The new file keeps who may read it: a private project stays private.
    mode_t mode = 0644;
    struct stat st{};
    const bool replaces = ::stat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (replaces)
        mode = st.st_mode & 07777;
    auto folder = file_.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string prefix = "." + file_.filename().string() + ".tmp";
    // Names of the older form ended in up to six digits, without the pid.
    RemoveStaleTemps(folder, {prefix, [](std::string_view rest) { return DigitsUpTo(rest, 6); },
                              [](std::string_view rest) { return DigitsUpTo(rest, 6); }});
    const std::string own = prefix + std::to_string(::getpid()) + "-";
    std::random_device rd;
    for (int attempt = 0; attempt < 50 && fd_ < 0; ++attempt) {
        temp_ = folder / (own + std::to_string(rd() % 1000000));
        // Created no wider than the file it replaces, and without leave to
        // write until it is that file.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? (mode & 0666 & ~0222) : mode);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        throw FileWriteError("Cannot write in folder " + folder.string() + ": " + errnoText());
    if (replaces)
        mode_ = static_cast<int>(mode);
    found_ = fileStamp(file_);
}

FileStamp fileStamp(const std::filesystem::path& p)
{
    struct stat st{};
    FileStamp id;
    if (::stat(p.c_str(), &st) != 0)
        return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return id;
}

#ifdef __linux__
// The streaming of a large file. The writing thread starts the disk writes of
// each whole window as soon as it is written; a thread of its own waits for
// them, makes them durable and drops them from the page cache, so the disk's
// flushing overlaps the writing. A failure there is kept and reported by the
// next write() or commit(): the sync that meets it consumes the error, so the
// final fsync would not see it (a failure reported as success otherwise).
struct AtomicFileWriter::Stream {
    static constexpr long long kWindow = 16LL << 20;
    // The most that may be written and not yet on disk.
    static constexpr long long kInFlight = 128LL << 20;

    explicit Stream(int fd)
        : fd_(fd), thread_([this] { run(); })
    {
    }
    ~Stream() { stop(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // After a write that brought the file to `total` bytes: starts the new
    // whole windows on their way, then waits while too much is in flight.
    // Gives the reason of a failure, or an empty text.
    std::string wrote(long long total)
    {
        for (; total - started_ >= kWindow && !off_; started_ += kWindow)
            if (::sync_file_range(fd_, started_, kWindow, SYNC_FILE_RANGE_WRITE) != 0)
                note(errno);
        std::unique_lock lock(m_);
        written_ = total;
        changed_.notify_all();
        changed_.wait(lock, [&] { return off_ || !error_.empty() || written_ - retired_ <= kInFlight; });
        return error_;
    }

    // Ends the thread; what is left is for the caller's fsync. Gives the
    // reason of a failure, or an empty text.
    std::string stop()
    {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return error_;
    }

private:
    // Where the file system cannot do this, the bytes simply wait for the
    // final fsync; any other failure is a write error.
    void note(int err)
    {
        std::lock_guard lock(m_);
        if (err == EINVAL || err == ESPIPE || err == ENOSYS || err == EOPNOTSUPP)
            off_ = true;
        else if (error_.empty())
            error_ = std::strerror(err);
        changed_.notify_all();
    }

    void run()
    {
        for (;;) {
            long long from, upto;
            {
                std::unique_lock lock(m_);
                changed_.wait(lock, [&] { return stopping_ || off_ || written_ - retired_ >= kWindow; });
                if (stopping_ || off_ || !error_.empty())
                    return;
                from = retired_;
                upto = from + (written_ - from) / kWindow * kWindow;
            }
            // Everything written so far goes to disk, the range included.
            if (::fdatasync(fd_) != 0) {
                note(errno);
                return;
            }
            ::posix_fadvise(fd_, from, upto - from, POSIX_FADV_DONTNEED);
            {
                std::lock_guard lock(m_);
                retired_ = upto;
            }
            changed_.notify_all();
        }
    }

    const int fd_;
    long long started_ = 0; // the writing thread's: up to here on the way to disk
    std::mutex m_;
    std::condition_variable changed_;
    long long written_ = 0; // bytes written so far
    long long retired_ = 0; // up to here on disk and out of the cache
    bool stopping_ = false;
    std::atomic<bool> off_ = false; // the file system cannot stream: nothing more to do
    std::string error_;
    std::thread thread_; // last: it starts once the rest is made
};
#else
struct AtomicFileWriter::Stream {
    explicit Stream(int) {}
    std::string wrote(long long) { return {}; }
    std::string stop() { return {}; }
};
#endif

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::streamToDisk()
{
    if (fd_ >= 0 && !stream_)
        stream_ = std::make_unique<Stream>(fd_);
}

void AtomicFileWriter::failWith(const std::string& why)
{
    abandon();
    throw FileWriteError("Cannot write " + target_.string() + ": " + why);
}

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
            failWith(errnoText());
        }
        p += n;
        size -= static_cast<size_t>(n);
        written_ += n;
    }
    if (stream_) {
        const std::string why = stream_->wrote(written_);
        if (!why.empty())
            failWith(why);
    }
}

void AtomicFileWriter::writeAt(long long offset, const void* data, size_t size)
{
    if (fd_ < 0)
        throw FileWriteError("File " + target_.string() + " is closed");
    if (offset < 0 || offset + static_cast<long long>(size) > written_)
        failWith("a rewrite beyond what was written");
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(errnoText());
        }
        p += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
}

void AtomicFileWriter::commit()
{
    seal();
    place();
}

void AtomicFileWriter::seal()
{
    if (sealed_)
        return;
    if (fd_ < 0)
        throw FileWriteError("File " + target_.string() + " is closed");
    if (stream_) {
        const std::string why = stream_->stop();
        stream_.reset();
        if (!why.empty())
            failWith(why);
    }
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        std::string why = errnoText();
        fd_ = -1;
        abandon();
        throw FileWriteError("Cannot write " + target_.string() + ": " + why);
    }
    fd_ = -1;
    if (mode_ >= 0 && ::chmod(temp_.c_str(), static_cast<mode_t>(mode_)) != 0) {
        std::string why = errnoText();
        abandon();
        throw FileWriteError("Cannot write " + target_.string() + ": " + why);
    }
    sealed_ = true;
}

void AtomicFileWriter::place(bool keepOnFailure)
{
    if (!sealed_ || temp_.empty())
        throw FileWriteError("File " + target_.string() + " is not ready to be placed");
    if (guardReplaced_ && fileStamp(file_) != found_) {
        abandon();
        throw FileWriteError("Cannot replace " + target_.string() +
                             ": another program wrote it while this one did; its file stays and this "
                             "one was not written");
    }
    if (::rename(temp_.c_str(), file_.c_str()) != 0) {
        std::string why = errnoText();
        // Kept, the file is no longer this writer's to remove.
        if (!keepOnFailure)
            ::unlink(temp_.c_str());
        temp_.clear();
        throw FileWriteError("Cannot replace " + target_.string() + ": " + why);
    }
    temp_.clear();
}

void AtomicFileWriter::abandon()
{
    stream_.reset(); // before its file is closed
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, const FileStamp* since)
{
    AtomicFileWriter w(target);
    if (since)
        w.refuseIfReplaced(*since);
    w.write(bytes);
    w.commit();
}

} // namespace common
