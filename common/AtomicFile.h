#pragma once
// Writing a file so that readers only ever see the old or the whole new
// content: the bytes go to a temporary name in the same folder, are flushed to
// disk, and the temporary file is renamed over the target.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file a write of `target` replaces: where `target` is a symbolic link,
// the file it leads to (through every link of a chain), so that a link to a
// shared file keeps pointing at it and the shared file gets the new content.
// Throws FileWriteError for a link whose chain loops (or runs past the
// system's 40 links) and so names no file.
std::filesystem::path resolveWriteTarget(const std::filesystem::path& target);

// Streams bytes into a temporary file next to the file `target` names (see
// resolveWriteTarget); commit() makes it that file, with the permission bits
// of the file it replaces. Destroying an uncommitted writer removes the
// temporary file and leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const void* data, size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written, at `offset` from the start (a header
    // whose counts are known only at the end); later writes still append.
    void writeAt(long long offset, const void* data, size_t size);
    // For a large file that nobody reads back soon: from here on, written
    // ranges go to disk while the writing goes on, are made durable by a
    // thread of their own and then leave the page cache. The cache then keeps
    // reusing a few warm pages instead of taking fresh memory for every byte,
    // the disk's flushing overlaps the making of the next bytes, and commit()
    // finds little left to flush. write() waits when too much is still on
    // its way. Only on Linux; elsewhere the bytes wait for commit().
    void streamToDisk();
    // Flushes, syncs and renames; throws FileWriteError on any failure (the
    // target then keeps its old content).
    void commit();
    void abandon();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    struct Stream;
    void failWith(const std::string& why);

    std::filesystem::path target_; // as the caller named it
    std::filesystem::path file_;   // the file written: target_ with its links followed
    std::filesystem::path temp_;
    int fd_ = -1;
    int mode_ = -1;         // permission bits of the file replaced, or -1
    long long written_ = 0; // bytes written so far
    std::unique_ptr<Stream> stream_;
};

// One-shot form: writes all of `bytes` to `target` atomically.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace common
