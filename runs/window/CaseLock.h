#pragma once
// One run of a case at a time, across program instances and windows: two
// runs of the same case in the same result folder would overwrite each
// other's deck, listing and plot file. A run holds the case's lock from its
// deck to its last result read; a second run of the case finds it held and
// asks the user to retry once the other has ended, or to give up. The lock
// is a small file beside the deck that goes when the run ends; one left by
// a program that died is known by its process id and taken over.
#include <QString>

#include <functional>
#include <memory>

class QLockFile;

namespace rz {

class UiServices;

class TCaseLock {
public:
    TCaseLock();
    ~TCaseLock();
    TCaseLock(const TCaseLock&) = delete;
    TCaseLock& operator=(const TCaseLock&) = delete;

    // Takes the lock of the case `caseName` (a deck name; its extension is
    // dropped) in folder (with its delimiter). While another run holds it the
    // user is asked: Retry tries again, Cancel gives up (false). A folder
    // where no lock can be made is not locked: the run meets that folder
    // itself and says what is wrong.
    bool Take(const QString& folder, const QString& caseName, UiServices& ui);
    // The same for a console run, which nobody answers: it waits while the
    // lock is held, telling once who holds it (through told); stop, when
    // given and true, gives up (false).
    bool TakeWaiting(const QString& folder, const QString& caseName, const std::function<void(const QString&)>& told,
                     const std::function<bool()>& stop = {});
    void Release();
    bool Held() const;

    // The lock file of a case.
    static QString LockFileOf(const QString& folder, const QString& caseName);

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace rz
