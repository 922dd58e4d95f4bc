#pragma once
// Writing a file so that readers only ever see the old or the whole new
// content: the bytes go to a temporary name in the same folder, are flushed to
// disk, and the temporary file is renamed over the target.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Streams bytes into a temporary file next to `target`; commit() makes it the
// target. Destroying an uncommitted writer removes the temporary file and
// leaves the target as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const void* data, size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // For a large file that nobody reads back soon: from here on, written
    // ranges go to disk while the writing goes on and then leave the page
    // cache. The cache then keeps reusing a few warm pages instead of taking
    // fresh memory for every byte, and commit() finds little left to flush.
    void streamToDisk() { streaming_ = true; }
    // Flushes, syncs and renames; throws FileWriteError on any failure (the
    // target then keeps its old content).
    void commit();
    void abandon();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    void pushWritten();

    int fd_ = -1;
    bool streaming_ = false;
    long long written_ = 0;  // bytes written so far
    long long started_ = 0;  // up to here the bytes are on their way to disk
    long long dropped_ = 0;  // up to here they are on disk and out of the cache
    bool failed_ = false;
    std::string error_;
};

// One-shot form: writes all of `bytes` to `target` atomically.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace common
