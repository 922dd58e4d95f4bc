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

// Whether a file is there, and its identity and times: two stamps of one
// name differ once another writer has replaced or changed the file.
struct FileStamp {
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::filesystem::path& file);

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
    // commit() in its two halves, for files that are placed together: seal()
    // ends the writing (flushed, synced, closed, with its final permission
    // bits) and leaves the new content under tempPath(); place() renames it
    // over the target. A place() that fails removes the temporary file unless
    // asked to keep it, for someone else to place. Both throw FileWriteError.
    void seal();
    void place(bool keepOnFailure = false);
    void abandon();

    // From here on, commit() and place() refuse to replace a target that
    // another writer has replaced or made since this writer began, or since
    // `since` was taken (the start of a save that gathers its bytes first):
    // the other's content stays and this writer is told it lost.
    void refuseIfReplaced() { guardReplaced_ = true; }
    void refuseIfReplaced(const FileStamp& since)
    {
        guardReplaced_ = true;
        found_ = since;
    }

    const std::filesystem::path& target() const { return target_; }
    // The file written: the target with its links followed.
    const std::filesystem::path& file() const { return file_; }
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
    bool sealed_ = false;
    bool guardReplaced_ = false;
    FileStamp found_; // the target as found when the writer was made
    std::unique_ptr<Stream> stream_;
};

// One-shot form: writes all of `bytes` to `target` atomically; with
// `since`, refuses a target replaced after it (refuseIfReplaced).
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const FileStamp* since = nullptr);

} // namespace common
