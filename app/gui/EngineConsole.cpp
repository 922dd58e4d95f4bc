/*
 * Collects the engine's raw bytes in waiting_ and turns them into text in batches when a one-shot
 * timer fires. Begin resets everything for a case, Output feeds the buffer, and Ended empties it
 * for its run and updates the caption. flush() holds back an unfinished UTF-8 letter until more
 * bytes arrive. cut_ records lost output, which decides whether Ended replaces the window's text.
 */
#include "app/gui/EngineConsole.h"

#include "process/EngineCommand.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rz {

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 letter that the next
// piece completes (0 when the end is whole).
qsizetype openUtf8Tail(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = uchar(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        // The lead byte tells the letter's length. If the bytes end in E2 82, the lead is found at
        // back = 2 with length 3, so 2 bytes are held back; with the third byte there, back = 3
        // and the result is 0.
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? back : 0;
    }
    // Three continuation bytes in a row end a complete four-byte letter or are malformed; waiting
    // would help neither.
    return 0;
}

} // namespace

EngineConsole::EngineConsole(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), caption_(new QLabel(this)), text_(new QPlainTextEdit(this)),
      timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("ZodOutput"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(720, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    caption_->setObjectName(QStringLiteral("ZodOutputCaption"));
    text_->setObjectName(QStringLiteral("ZodOutputText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(caption_);
    layout->addWidget(text_, 1);
    // Output starts the timer only when it is idle, so a steady stream shows up every 100 ms
    // instead of pushing the moment back with each piece.
    timer_->setSingleShot(true);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { flush(); });
}

void EngineConsole::Begin(const QString& caseName, int runs)
{
    timer_->stop();
    caseName_ = caseName;
    runs_ = std::max(1, runs);
    ended_ = 0;
    // -1 matches no run, so with several runs the first flush writes a heading, "---- run 1 ----"
    // for run 0.
    lastRun_ = waitingRun_ = -1;
    waiting_.clear();
    cut_ = false;
    text_->clear();
    // Set for each case, because Ended may have lifted the limit.
    text_->setMaximumBlockCount(kMostLines);
    setWindowTitle(QStringLiteral("Zod output: ") + caseName);
    caption_->setText(QStringLiteral("Zod is running on ") + caseName + QLatin1Char('.'));
    if (!isVisible())
        show();
    raise();
}

void EngineConsole::Output(int run, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // The buffer belongs to one run at a time; what another run left is shown first, under its own
    // heading.
    if (run != waitingRun_ && !waiting_.isEmpty())
        flush();
    waitingRun_ = run;
    waiting_ += bytes;
    if (waiting_.size() > kMostWaiting) {
        // Faster than a window can follow: the newest is what counts.
        const qsizetype drop = waiting_.size() - kMostWaiting / 2;
        const qsizetype lineEnd = waiting_.indexOf('\n', drop);
        const qsizetype cut = lineEnd >= 0 && lineEnd - drop < 4096 ? lineEnd + 1 : drop;
        waiting_.remove(0, cut);
        cut_ = true;
        append(QStringLiteral("[... %1 bytes of output not shown here ...]\n").arg(cut));
    }
    if (!timer_->isActive())
        timer_->start();
}

void EngineConsole::append(const QString& text)
{
    if (text.isEmpty())
        return;
    // At the end, whatever was selected or scrolled: the newest stays in view
    // unless the user scrolled back to read.
    QScrollBar* bar = text_->verticalScrollBar();
    // Read before the insertion, which moves the maximum.
    const bool atEnd = bar->value() >= bar->maximum() - 1;
    QTextCursor c(text_->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    // A full document drops lines from its front by itself, so reaching the limit counts as having
    // lost some.
    if (text_->maximumBlockCount() > 0 && text_->blockCount() >= text_->maximumBlockCount())
        cut_ = true;
    if (atEnd)
        bar->setValue(bar->maximum());
}

void EngineConsole::flush()
{
    timer_->stop();
    if (waiting_.isEmpty())
        return;
    if (runs_ > 1 && waitingRun_ != lastRun_)
        append(QStringLiteral("---- run %1 ----\n").arg(waitingRun_ + 1));
    lastRun_ = waitingRun_;
    const qsizetype open = openUtf8Tail(waiting_);
    QByteArray whole = waiting_.first(waiting_.size() - open);
    waiting_.remove(0, whole.size());
    whole.replace("\r\n", "\n");
    append(ConsoleText(whole));
}

void EngineConsole::Ended(int run, const QString& kept)
{
    if (waitingRun_ == run)
        flush();
    ++ended_;
    // With several runs the window mixes their output, and the kept text of one run could not
    // stand in for it.
    if (runs_ == 1 && cut_) {
        // The window lost the head: the run's own head and tail instead.
        QString text = kept;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // 0 lifts the line limit, so that the kept text is not trimmed in turn.
        text_->setMaximumBlockCount(0);
        text_->setPlainText(text);
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    }
    caption_->setText(ended_ >= runs_ ? QStringLiteral("Zod has ended on ") + caseName_ + QLatin1Char('.')
                                      : QStringLiteral("Zod is running on %1: %2 of %3 runs ended.")
                                            .arg(caseName_)
                                            .arg(ended_)
                                            .arg(runs_));
}

} // namespace rz
