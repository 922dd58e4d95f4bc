#pragma once
// What the engine stand-in (tests/standins/zod-standin) recorded of its
// starts, and the small waits the tests of child processes share. Every wait
// ends after a timeout, so a fault shows as a failure, never as a hang.
#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

struct StandinStart {
    QStringList argv;  // arguments after the program
    QString cwd;
    qint64 pid = 0;
    QJsonObject env;
};

inline QString standinPath()
{
    return QString::fromStdString((sourceDir() / "tests" / "standins" / "zod-standin").string());
}

inline std::vector<StandinStart> readStandinRecord(const QString& path)
{
    std::vector<StandinStart> starts;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        StandinStart s;
        const QJsonArray argv = o.value(QLatin1String("argv")).toArray();
        for (const QJsonValue& a : argv)
            s.argv.append(a.toString());
        s.cwd = o.value(QLatin1String("cwd")).toString();
        s.pid = o.value(QLatin1String("pid")).toInteger();
        s.env = o.value(QLatin1String("env")).toObject();
        starts.push_back(s);
    }
    return starts;
}

// The stand-in's controls for the next starts, through the settings' extra
// variables (the children's environment only grows, so every control is set,
// none left over from an earlier start): it records into record.
inline void setStandinEnvironment(rz::TSettings& settings, const QString& record, const QStringList& extra)
{
    settings.EnvVarZod = true;
    settings.EnvVarList = QStringList{QStringLiteral("ZOD_STANDIN_RECORD=") + record,
                                      QStringLiteral("ZOD_STANDIN_DELAY=0"), QStringLiteral("ZOD_STANDIN_FLOOD=0"),
                                      QStringLiteral("ZOD_STANDIN_EXTRA="), QStringLiteral("ZOD_STANDIN_STATUS=0"),
                                      QStringLiteral("ZOD_STANDIN_ENDING="), QStringLiteral("ZOD_STANDIN_ENDING_IN="),
                                      QStringLiteral("ZOD_STANDIN_SAY="),
                                      QStringLiteral("ZOD_STANDIN_SAYCODE=")} +
                          extra;
    rz::SetEngineEnvironment(settings);
}

// Processes events until cond holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Whether a process of that id exists (a reaped child does not).
inline bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace testsupport
