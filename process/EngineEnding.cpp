/*
 * Keeps bounded pieces of a child's console output and turns the way a run ended into text for the
 * user. Raw bytes go into a tail, or into a head that fills first and passes the rest on to a
 * tail; they become text only when it is asked for. TEngineEnding holds plain fields: What picks
 * one sentence from them, and Report adds the last lines of Tail or, failing those, of a listing
 * file. Both sources are cut by LastLinesOf.
 */
#include "process/EngineEnding.h"

#include "process/EngineCommand.h"

#include <QFile>

#include <algorithm>
#include <csignal>

namespace rz {

void TOutputTail::Append(QByteArrayView bytes)
{
    // A piece this large supplies all of the last cap bytes itself, so what was held can go.
    if (bytes.size() >= cap_) {
        bytes_ = bytes.last(cap_).toByteArray();
        return;
    }
    // The front goes only when twice the cap is held: each byte is moved
    // once on its way out, however small the pieces come.
    if (bytes_.size() + bytes.size() > 2 * cap_)
        bytes_.remove(0, bytes_.size() + bytes.size() - cap_);
    // With a cap of 4, 7 bytes held and 2 arriving, 9 exceeds 8: 5 go from the front, 2 stay, and
    // 4 are held after this.
    bytes_.append(bytes);
}

// The buffer may hold up to twice the cap, so the surplus is cut on reading.
QByteArray TOutputTail::Bytes() const { return bytes_.size() > cap_ ? bytes_.right(cap_) : bytes_; }

// Must agree with the length of Bytes(), since LeftOut() subtracts it.
qsizetype TOutputTail::Size() const { return std::min(bytes_.size(), cap_); }

void TCapturedOutput::Append(QByteArrayView bytes)
{
    // Counted before the view is shortened below.
    total_ += bytes.size();
    if (head_.size() < headCap_) {
        // With a head cap of 10 and 8 bytes held, a piece of 5 gives 2 to the head and 3 to the
        // tail.
        const qsizetype take = std::min(bytes.size(), headCap_ - head_.size());
        head_.append(bytes.first(take));
        bytes = bytes.sliced(take);
    }
    if (!bytes.isEmpty())
        tail_.Append(bytes);
}

QString TCapturedOutput::Text() const
{
    // With nothing left out the two parts adjoin, and joining them before decoding keeps a letter
    // split between them whole.
    const QByteArray tail = tail_.Bytes();
    if (LeftOut() == 0)
        return ConsoleText(head_ + tail);
    // Whole lines on both sides of the gap: a line cut in two reads as two
    // wrong lines, and a letter cut in two as no letter.
    QByteArray head = head_;
    const qsizetype headEnd = head.lastIndexOf('\n');
    if (headEnd >= 0)
        head.truncate(headEnd + 1);
    QByteArrayView rest(tail);
    // A newline that is the tail's last byte does not count, as cutting there would leave nothing
    // to show.
    const qsizetype tailStart = rest.indexOf('\n');
    if (tailStart >= 0 && tailStart + 1 < rest.size())
        rest = rest.sliced(tailStart + 1);
    // Taken from the trimmed sizes, so the cut line pieces count as omitted too.
    const qint64 omitted = total_ - head.size() - rest.size();
    QString text = ConsoleText(head);
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += QStringLiteral("[... %1 bytes of output left out here; the first %2 and the last %3 are shown ...]\n")
                .arg(omitted)
                .arg(head.size())
                .arg(rest.size());
    text += ConsoleText(rest.toByteArray());
    return text;
}

void TCapturedOutput::Clear()
{
    head_.clear();
    tail_.Clear();
    total_ = 0;
}

namespace {

struct SignalText {
    int number;
    const char* name;
    // May be empty but not null: SignalName reads its first character.
    const char* meaning;
    bool crash;
};

const SignalText kSignals[] = {
    {SIGSEGV, "SIGSEGV", "segmentation fault", true},
    {SIGBUS, "SIGBUS", "bus error", true},
    {SIGFPE, "SIGFPE", "arithmetic exception", true},
    {SIGILL, "SIGILL", "illegal instruction", true},
    {SIGABRT, "SIGABRT", "aborted", true},
    {SIGTRAP, "SIGTRAP", "trap", true},
    {SIGSYS, "SIGSYS", "bad system call", true},
    {SIGKILL, "SIGKILL", "", false},
    {SIGTERM, "SIGTERM", "terminated", false},
    {SIGINT, "SIGINT", "interrupted", false},
    {SIGHUP, "SIGHUP", "hang-up", false},
    {SIGQUIT, "SIGQUIT", "quit", false},
    {SIGPIPE, "SIGPIPE", "broken pipe", false},
    {SIGALRM, "SIGALRM", "alarm clock", false},
    {SIGXCPU, "SIGXCPU", "processor time limit exceeded", false},
    {SIGXFSZ, "SIGXFSZ", "file size limit exceeded", false},
    {SIGUSR1, "SIGUSR1", "user signal 1", false},
    {SIGUSR2, "SIGUSR2", "user signal 2", false},
};

const SignalText* signalText(int signal)
{
    for (const SignalText& s : kSignals)
        if (s.number == signal)
            return &s;
    return nullptr;
}

} // namespace

QString SignalName(int signal)
{
    if (const SignalText* s = signalText(signal))
        return *s->meaning ? QLatin1String(s->name) + QStringLiteral(", ") + QLatin1String(s->meaning)
                           : QString(QLatin1String(s->name));
    return QStringLiteral("signal ") + QString::number(signal);
}

bool IsCrashSignal(int signal)
{
    const SignalText* s = signalText(signal);
    return s && s->crash;
}

// The order of the tests matters: a stop silences everything else, and the exit status counts only
// for a run that was not killed. The result is empty exactly when Failed() is false, so change the
// two together.
QString TEngineEnding::What(const QString& program) const
{
    if (Stopped)
        return {};
    if (!Started)
        return StartError.isEmpty() ? program + QStringLiteral(" could not be started.") : StartError;
    if (Killed && Signal > 0) {
        const QString which = QStringLiteral("signal ") + QString::number(Signal);
        // A signal outside the table gets no brackets, which would only repeat "signal N".
        const QString name = signalText(Signal) ? QStringLiteral(" (") + SignalName(Signal) + QLatin1Char(')')
                                                : QString();
        if (IsCrashSignal(Signal))
            return program + QStringLiteral(" crashed: ") + which + name + QLatin1Char('.');
        return program + QStringLiteral(" was killed by ") + which + name + QStringLiteral(" before it ended.");
    }
    if (Killed)
        return program + QStringLiteral(" was killed before it ended.");
    if (ExitCode != 0)
        return program + QStringLiteral(" ended with status ") + QString::number(ExitCode) + QLatin1Char('.');
    return {};
}

QStringList TEngineEnding::LastLines(int n) const { return LastLinesOf(ConsoleText(Tail), n); }

QStringList TEngineEnding::Report(int n, const QString& listing, const QString& program) const
{
    QStringList out;
    const QString what = What(program);
    if (what.isEmpty())
        return out;
    out << what;
    // The listing is tried only for a started run, since a run that never started cannot have
    // written it.
    QStringList last = LastLines(n);
    QString heading = QStringLiteral("Its last lines:");
    if (last.isEmpty() && Started && !listing.isEmpty()) {
        last = LastLinesOfFile(listing, n);
        heading = QStringLiteral("The last lines of its listing:");
    }
    if (!last.isEmpty()) {
        out << heading;
        for (const QString& l : last)
            out << QStringLiteral("  ") + l;
    }
    return out;
}

QStringList LastLinesOfFile(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 keep = TOutputTail::kCap;
    // A shorter file is read from its start, as the offset would be negative.
    if (f.size() > keep && !f.seek(f.size() - keep))
        return {};
    return LastLinesOf(ConsoleText(f.read(keep)), n);
}

QStringList LastLinesOf(const QString& text, int n)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Done before the cut to n, so blank lines at the end do not use up the count: "a\nb\n\n" with
    // n = 1 gives "b".
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    // A negative n keeps all lines.
    if (n >= 0 && lines.size() > n)
        lines = lines.mid(lines.size() - n);
    return lines;
}

} // namespace rz
