#pragma once
// How an engine process ended, as far as the program can tell before it
// looks at the files: started or not, stopped by the user, crashed or
// killed by a signal (which one), its exit status, and the last of what it
// wrote to its console. A run that ends in any other way than "status 0 by
// itself" has failed, whatever files it left; the user is told so with the
// engine's own last lines.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace rz {

// The last bytes of a child's console output; older ones are dropped, so a
// talkative engine costs no more than the cap (twice it at most while the
// front waits to be dropped: a byte is moved once, not at every append).
class TOutputTail {
public:
    static constexpr qsizetype kCap = 16 * 1024;
    explicit TOutputTail(qsizetype cap = kCap) : cap_(cap) {}
    void Append(QByteArrayView bytes);
    // The last cap bytes.
    QByteArray Bytes() const;
    qsizetype Size() const;
    void Clear() { bytes_.clear(); }

private:
    qsizetype cap_;
    QByteArray bytes_;
};

// A child's console output as it is kept to be shown: its head and its
// tail. What lies between is counted, not kept, so an engine that prints
// gigabytes costs no more than the two caps.
class TCapturedOutput {
public:
    static constexpr qsizetype kHeadCap = 256 * 1024;
    static constexpr qsizetype kTailCap = 1024 * 1024;
    explicit TCapturedOutput(qsizetype headCap = kHeadCap, qsizetype tailCap = kTailCap)
        : headCap_(headCap), tail_(tailCap)
    {
    }
    void Append(QByteArrayView bytes);
    // Every byte taken, kept or not.
    qint64 Total() const { return total_; }
    // The bytes between head and tail that are not kept.
    qint64 LeftOut() const { return total_ - head_.size() - tail_.Size(); }
    // The text shown: the whole output when all of it is kept; else the
    // head up to its last whole line, a line saying how much was left out,
    // and the tail from its first whole line.
    QString Text() const;
    void Clear();

private:
    qsizetype headCap_;
    QByteArray head_;
    TOutputTail tail_;
    qint64 total_ = 0;
};

// The name of a signal and what it means ("SIGSEGV, segmentation fault");
// "signal N" for one without a name here.
QString SignalName(int signal);
// Whether the signal is one a program gets for its own fault (a crash),
// not one another program sends to end it.
bool IsCrashSignal(int signal);

struct TEngineEnding {
    bool Started = false;
    // The user stopped it (Stop, Escape): no failure of the engine.
    bool Stopped = false;
    // Ended by a signal or a crash, not by itself.
    bool Killed = false;
    // The signal that ended it (0 when unknown).
    int Signal = 0;
    int ExitCode = 0;
    // Why it could not be started (empty when it started).
    QString StartError;
    // The end of its console output.
    QByteArray Tail;

    bool Failed() const { return !Stopped && (!Started || Killed || ExitCode != 0); }
    // What happened, one sentence naming the program ("Zod ended with
    // status 1.", "Zod crashed: signal 11 (SIGSEGV, segmentation
    // fault)."); empty for a run that ended well or was stopped.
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
