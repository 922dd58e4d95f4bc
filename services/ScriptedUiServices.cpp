/*
 * Answers the program's questions from queues and logs them. Each question is appended to
 * questions_ before its answer is taken, so the log also holds those that were cancelled or met an
 * empty queue. Message results, choices, inputs and file names have separate queues, so only the
 * order within one kind matters.
 */
#include "services/ScriptedUiServices.h"

namespace rz {

QStringList ScriptedUiServices::messages() const
{
    QStringList out;
    for (const auto& q : questions_)
        if (q.kind == Question::Kind::Message)
            out << q.text;
    return out;
}

// Drops the log and the unused answers, but leaves OnMessage in place.
void ScriptedUiServices::clear()
{
    questions_.clear();
    results_.clear();
    choices_.clear();
    inputs_.clear();
    files_.clear();
    cursor_.clear();
    help_.clear();
}

ModalResult ScriptedUiServices::messageBox(const QString& msg, DlgType type, Buttons buttons)
{
    questions_.push_back({Question::Kind::Message, msg, {}, type, buttons, {}});
    // Runs before the queue is looked at, so the handler can still queue the answer to this very
    // box.
    if (OnMessage)
        OnMessage(questions_.back());
    // A queued result is returned as it is, even if the box offers no such button.
    if (!results_.empty()) {
        ModalResult r = results_.front();
        results_.pop_front();
        return r;
    }
    if ((buttons & mbDefaultNo) && (buttons & mbNo))
        return ModalResult::No;
    if (buttons & mbOK)
        return ModalResult::OK;
    if (buttons & mbYes)
        return ModalResult::Yes;
    if (buttons & mbClose)
        return ModalResult::Close;
    return ModalResult::None;
}

int ScriptedUiServices::chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                                       ModalResult& result)
{
    questions_.push_back({Question::Kind::Choice, caption, prompt, DlgType::Custom, mbNone, items});
    int index = -1;
    if (!choices_.empty()) {
        index = choices_.front();
        choices_.pop_front();
    }
    if (index < 0) {
        result = ModalResult::Cancel;
        return -1;
    }
    result = ModalResult::Yes;
    // An index past the list returns -1 although result is already Yes, unlike a cancelled choice.
    return index < items.size() ? index : -1;
}

bool ScriptedUiServices::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    questions_.push_back({Question::Kind::Input, caption, prompt, DlgType::Custom, mbNone, {}});
    if (inputs_.empty())
        return false;
    QString answer = inputs_.front();
    inputs_.pop_front();
    // Null means cancelled and leaves value untouched; an empty but non-null string is a real
    // answer.
    if (answer.isNull())
        return false;
    value = answer;
    return true;
}

// Logs the caption alone; the folder and filter given to the callers are not recorded. An empty
// queue gives an empty path.
QString ScriptedUiServices::nextFile(Question::Kind kind, const QString& caption)
{
    questions_.push_back({kind, caption, {}, DlgType::Custom, mbNone, {}});
    if (files_.empty())
        return {};
    QString f = files_.front();
    files_.pop_front();
    return f;
}

QString ScriptedUiServices::openFileName(const QString& caption, const QString&, const QString&)
{
    return nextFile(Question::Kind::OpenFile, caption);
}

QString ScriptedUiServices::saveFileName(const QString& caption, const QString&, const QString&)
{
    return nextFile(Question::Kind::SaveFile, caption);
}

QString ScriptedUiServices::chooseFolder(const QString& caption, const QString&)
{
    return nextFile(Question::Kind::Folder, caption);
}

} // namespace rz
