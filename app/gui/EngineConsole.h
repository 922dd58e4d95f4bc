#pragma once
// The engine's captured console output as it comes, in a window of its own
// beside the main window: what a case's runs print is appended a tenth of a
// second at a time, so an engine that floods its console neither stalls the
// program nor fills its memory. The window holds the last lines; when a
// case of one run has printed more than that, its head and tail take their
// place once it ends.
#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace rz {

class EngineConsole : public QWidget {
public:
    // The lines the window holds while output comes in.
    static constexpr int kMostLines = 20000;
    // What waits for the next tenth of a second at most; more is dropped
    // from its front (and said so).
    static constexpr qsizetype kMostWaiting = 512 * 1024;

    explicit EngineConsole(QWidget* mainWindow);

    // A new case (its deck's name, its run count): the window empties and
    // shows, without taking the keyboard.
    void Begin(const QString& caseName, int runs);
    // More of run `run`'s (0-based) output.
    void Output(int run, const QByteArray& bytes);
    // Run `run` ended; kept is its output as the run kept it.
    void Ended(int run, const QString& kept);

    QPlainTextEdit* Text() const { return text_; }
    QLabel* Caption() const { return caption_; }

private:
    void flush();
    void append(const QString& text);

    QLabel* caption_;
    QPlainTextEdit* text_;
    QTimer* timer_;
    QString caseName_;
    QByteArray waiting_;
    int runs_ = 1, ended_ = 0, lastRun_ = -1, waitingRun_ = -1;
    // Output was dropped before it was shown, from the window's front or
    // from what waited.
    bool cut_ = false;
};

} // namespace rz
