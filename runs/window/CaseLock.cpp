/*
 * Keeps two runs of one case from writing the same files, by means of a QLockFile per case. Both
 * ways of taking the lock first give up what this object holds, then try without waiting and keep
 * the lock object when the try succeeds. They differ in what comes between two tries: a question
 * to the user, or a short sleep. True means "go on", which includes a folder where no lock file
 * could be made, so Held tells whether a lock is really owned.
 */
#include "runs/window/CaseLock.h"

#include "process/EngineCommand.h"
#include "services/MsgBoxes.h"

#include <QDir>
#include <QLockFile>
#include <QThread>

namespace rz {

// Defined here, where QLockFile is a complete type, because the unique_ptr must be able to delete
// it.
TCaseLock::TCaseLock() = default;
TCaseLock::~TCaseLock() = default;

QString TCaseLock::LockFileOf(const QString& folder, const QString& caseName)
{
    // For folder "res/" and case "net.zod" this gives "res/.net.runlock".
    return WithTrailingDelimiter(folder) + QLatin1Char('.') + ChangeFileExt(ExtractFileName(caseName), QString()) +
           QStringLiteral(".runlock");
}

namespace {

// Who holds the lock, and of what.
QString holder(QLockFile& lock, const QString& folder, const QString& caseName)
{
    qint64 pid = 0;
    QString host, app;
    lock.getLockInfo(&pid, &host, &app);
    const QString who = (app.isEmpty() ? QStringLiteral("Another program") : QStringLiteral("Another ") + app) +
                        (pid > 0 ? QStringLiteral(" (process ") + QString::number(pid) +
                                       (host.isEmpty() ? QString() : QStringLiteral(" on ") + host) + QLatin1Char(')')
                                 : QString());
    return who + QStringLiteral(" is running the case ") + ExtractFileName(caseName) + QStringLiteral(" in ") +
           QDir::toNativeSeparators(folder) + QLatin1Char('.');
}

} // namespace

bool TCaseLock::Take(const QString& folder, const QString& caseName, UiServices& ui)
{
    Release();
    auto lock = std::make_unique<QLockFile>(LockFileOf(folder, caseName));
    // A run may take hours: only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    for (;;) {
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            return true;
        }
        // Any error other than "held by another" lets the run go on unlocked, and lock_ stays
        // empty.
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        const ModalResult answer =
            ShowMessageBox3(ui, holder(*lock, folder, caseName),
                            QStringLiteral("A second run would overwrite its deck, listing and plot file."),
                            QStringLiteral("Retry once it has ended, or Cancel."), DlgType::Warning, mbRetry | mbCancel);
        if (answer != ModalResult::Retry)
            return false;
    }
}

bool TCaseLock::TakeWaiting(const QString& folder, const QString& caseName,
                            const std::function<void(const QString&)>& told, const std::function<bool()>& stop)
{
    Release();
    auto lock = std::make_unique<QLockFile>(LockFileOf(folder, caseName));
    lock->setStaleLockTime(0);
    bool said = false;
    for (;;) {
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            return true;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        if (!said && told)
            told(holder(*lock, folder, caseName) + QStringLiteral(" Waiting for it to end."));
        said = true;
        if (stop && stop())
            return false;
        QThread::msleep(100);
    }
}

void TCaseLock::Release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

bool TCaseLock::Held() const { return lock_ != nullptr; }

} // namespace rz
