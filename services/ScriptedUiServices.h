#pragma once
// UiServices for tests and batch use: answers come from a queue filled in
// advance, and every question asked is recorded. With the queue empty, a
// message box answers No where it is the default, else the first of OK, Yes,
// Close offered (else None), a list choice with Cancel, an input box and a
// file choice with "cancelled".
#include "services/UiServices.h"

#include <QList>

#include <deque>
#include <functional>

namespace rz {

class ScriptedUiServices : public UiServices {
public:
    struct Question {
        enum class Kind { Message, Choice, Input, OpenFile, SaveFile, Folder } kind;
        QString text;       // message text, or the caption of the other kinds
        QString prompt;     // prompt of a choice or input
        DlgType type = DlgType::Custom;
        Buttons buttons = mbNone;
        QStringList items;  // list-choice items
    };

    // Queued answers, taken in order by the question kind they fit.
    void queueResult(ModalResult r) { results_.push_back(r); }
    void queueChoice(int index) { choices_.push_back(index); }        // -1: Cancel
    void queueInput(const QString& text) { inputs_.push_back(text); }  // null QString: Cancel
    // File and folder choices take their answers from one queue.
    void queueFileName(const QString& path) { files_.push_back(path); }

    // Called as each message box is asked, before it is answered: what the
    // program shows while the box waits.
    std::function<void(const Question&)> OnMessage;

    const QList<Question>& questions() const { return questions_; }
    QStringList messages() const;
    void clear();

    ModalResult messageBox(const QString& msg, DlgType type, Buttons buttons) override;
    int chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                       ModalResult& result) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    // Records each change: "busy" and "normal", in order.
    void setBusyCursor(bool on) override { cursor_ << (on ? QStringLiteral("busy") : QStringLiteral("normal")); }
    const QStringList& cursorChanges() const { return cursor_; }
    // Records each help context asked for, in order.
    void showHelp(int context) override { help_ << context; }
    const QList<int>& helpContexts() const { return help_; }

private:
    QString nextFile(Question::Kind kind, const QString& caption);

    QList<Question> questions_;
    std::deque<ModalResult> results_;
    std::deque<int> choices_;
    std::deque<QString> inputs_;
    std::deque<QString> files_;
    QStringList cursor_;
    QList<int> help_;
};

} // namespace rz
