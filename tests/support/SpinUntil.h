#pragma once
// Waiting in a test for work that reports through the event loop.
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testsupport {

// Spins the event loop until `done` or `ms` have passed; the program's
// QCoreApplication must exist. Returns done().
inline bool SpinUntil(const std::function<bool()>& done, int ms = 60000)
{
    QEventLoop loop;
    QTimer poll, guard;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    guard.setSingleShot(true);
    guard.start(ms);
    if (!done())
        loop.exec();
    return done();
}

} // namespace testsupport
