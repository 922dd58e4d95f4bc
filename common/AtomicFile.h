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
    // Flushes, syncs and renames; throws FileWriteError on any failure (the
    // target then keeps its old content).
    void commit();
    void abandon();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::string error_;
};

// One-shot form: writes all of `bytes` to `target` atomically.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace common
