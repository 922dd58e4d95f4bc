/*
 * Holds one memfd for the object's lifetime and rewrites it in place, so the path built in the
 * constructor stays valid; a failed create, truncate or write aborts.
 */
#include "tests/fuzz/MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

MemoryFile::MemoryFile()
{
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile()
{
    close(fd_);
}

void MemoryFile::set(const uint8_t* data, size_t size)
{
    // Without this cut, 3 bytes written after 10 would keep the old last 7.
    if (ftruncate(fd_, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
        if (n <= 0) {
            std::perror("pwrite");
            std::abort();
        }
        done += size_t(n);
    }
}

} // namespace fuzz
