/*
 * Takes an exclusive flock on a descriptor of the folder itself, so that a lock is held exactly
 * while a finished object's fd_ is not negative: each constructor opens the folder and then either
 * locks it or closes it again, and the destructor's close lets the lock go.
 */
#include "common/FolderLock.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace common {

bool FolderLock::open(const std::filesystem::path& folder)
{
    // The parent path of a bare file name is empty, and means the current folder.
    const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0;
}

void FolderLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

FolderLock::FolderLock(const std::filesystem::path& folder)
{
    if (!open(folder))
        return;
    int r;
    // A signal can interrupt the wait before the lock is had, so it is asked for again.
    do
        r = ::flock(fd_, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0)
        release();
}

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience,
                       const std::function<void()>& onWait)
{
    if (!open(folder))
        return;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // No locks here: the writing goes on unlocked, as above.
            release();
            return;
        }
        // Tested after a try, so a patience of 0 still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            release();
            timedOut_ = true;
            return;
        }
        if (!told && onWait) {
            told = true;
            onWait();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FolderLock::~FolderLock() { release(); }

} // namespace common
