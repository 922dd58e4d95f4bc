#pragma once
// Readers that open their input by name get it from an anonymous in-memory
// file reached through its /proc path: a fuzz run leaves nothing on disk and
// never touches the file system beyond that one descriptor.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the whole content; every later open by path sees exactly it.
    void set(const uint8_t* data, size_t size);
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace fuzz
