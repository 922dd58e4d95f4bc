#include "runs/window/CaseLock.h"

#include "process/EngineCommand.h"
#include "services/MsgBoxes.h"

#include <QDir>
#include <QLockFile>

namespace rz {

TCaseLock::TCaseLock() = default;
TCaseLock::~TCaseLock() = default;

QString TCaseLock::LockFileOf(const QString& folder, const QString& caseName)
{
    return WithTrailingDelimiter(folder) + QLatin1Char('.') + ChangeFileExt(ExtractFileName(caseName), QString()) +
           QStringLiteral(".runlock");
}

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
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        qint64 pid = 0;
        QString host, app;
        lock->getLockInfo(&pid, &host, &app);
        const QString who = (app.isEmpty() ? QStringLiteral("Another program") : QStringLiteral("Another ") + app) +
                            (pid > 0 ? QStringLiteral(" (process ") + QString::number(pid) +
                                           (host.isEmpty() ? QString() : QStringLiteral(" on ") + host) +
                                           QLatin1Char(')')
                                     : QString());
        const ModalResult answer = ShowMessageBox3(
            ui,
            who + QStringLiteral(" is running the case ") + ExtractFileName(caseName) + QStringLiteral(" in ") +
                QDir::toNativeSeparators(folder) + QLatin1Char('.'),
            QStringLiteral("A second run would overwrite its deck, listing and plot file."),
            QStringLiteral("Retry once it has ended, or Cancel."), DlgType::Warning, mbRetry | mbCancel);
        if (answer != ModalResult::Retry)
            return false;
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
