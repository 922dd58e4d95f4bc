#pragma once
// One writer at a time in a folder, across processes: two programs that read,
// change and write the same files there (a library archive, the plot file and
// listing of one run) take turns instead of interleaving, so neither loses
// what the other wrote. The lock is the system's advisory lock on the folder
// itself, which the system drops when the process ends however it ends; no
// lock file is left behind.
#include <chrono>
#include <filesystem>
#include <functional>

namespace common {

class FolderLock {
public:
    // Waits until no other process holds the folder. A folder that cannot
    // be opened or locked (it is missing, or the file system keeps no locks)
    // is not locked: the writing that follows meets the same folder and
    // reports its own error.
    explicit FolderLock(const std::filesystem::path& folder);
    // Waits at most `patience` while another process holds the folder;
    // `onWait`, when given, hears once that it waits. TimedOut() tells a
    // lock not had in that time: the caller gives up.
    FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience,
               const std::function<void()>& onWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    bool TimedOut() const { return timedOut_; }

private:
    // Opens the folder; false when it cannot be locked at all.
    bool open(const std::filesystem::path& folder);
    void release();

    int fd_ = -1;
    bool timedOut_ = false;
};

} // namespace common
