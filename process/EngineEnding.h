#pragma once
// How an engine process ended, as far as the program can tell before it
// looks at the files: started or not, stopped by the user, killed, its exit
// status, and the last of what it wrote to its console. A run that ends in
// any other way than "status 0 by itself" has failed, whatever files it
// left; the user is told so with the engine's own last lines.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace rz {

// The last bytes of a child's console output; older ones are dropped, so a
// talkative engine costs no more than the cap.
class TOutputTail {
public:
    static constexpr qsizetype kCap = 16 * 1024;
    void Append(QByteArrayView bytes);
    const QByteArray& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    QByteArray bytes_;
};

struct TEngineEnding {
    bool Started = false;
    // The user stopped it (Stop, Escape): no failure of the engine.
    bool Stopped = false;
    // Ended by a signal or a crash, not by itself.
    bool Killed = false;
    int ExitCode = 0;
    // Why it could not be started (empty when it started).
    QString StartError;
    // The end of its console output.
    QByteArray Tail;

    bool Failed() const { return !Stopped && (!Started || Killed || ExitCode != 0); }
    // What happened, one sentence naming the program ("Zod ended with
    // status 1."); empty for a run that ended well or was stopped.
    QString What(const QString& program = QStringLiteral("Zod")) const;
    // Its last console lines, at most n, without blank ones at the end.
    QStringList LastLines(int n) const;
    // What() and, when it wrote any, "Its last lines:" and those lines
    // (at most n), indented: the lines a message shows. An engine that said
    // nothing on its console is heard through the end of its listing, when
    // one is given and there.
    QStringList Report(int n = 12, const QString& listing = QString(),
                       const QString& program = QStringLiteral("Zod")) const;
};

// The last lines (at most n) of a file, read from its last kilobytes only;
// empty when it cannot be read.
QStringList LastLinesOfFile(const QString& path, int n);

// The last lines (at most n) of a text: blank lines at its end and
// carriage returns dropped.
QStringList LastLinesOf(const QString& text, int n);

} // namespace rz
