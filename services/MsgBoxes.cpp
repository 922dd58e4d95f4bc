/*
 * Puts messages and list choices to the UiServices passed in. The error and information routines
 * fix the box type and a lone OK button, then go through the ShowMessageBox variant with the same
 * number of lines, which joins them and calls the service. The answer comes back unchanged, and
 * nothing is kept between calls. ChooseFromList differs in that it may replace the index it
 * receives.
 */
#include "services/MsgBoxes.h"

namespace rz {

// The switch has no default, so a compiler that checks enum switches can report an enumerator
// added without a name.
QString modalResultName(ModalResult r)
{
    switch (r) {
    case ModalResult::None: return QStringLiteral("None");
    case ModalResult::OK: return QStringLiteral("OK");
    case ModalResult::Cancel: return QStringLiteral("Cancel");
    case ModalResult::Abort: return QStringLiteral("Abort");
    case ModalResult::Retry: return QStringLiteral("Retry");
    case ModalResult::Ignore: return QStringLiteral("Ignore");
    case ModalResult::Yes: return QStringLiteral("Yes");
    case ModalResult::No: return QStringLiteral("No");
    case ModalResult::Close: return QStringLiteral("Close");
    case ModalResult::Help: return QStringLiteral("Help");
    case ModalResult::All: return QStringLiteral("All");
    case ModalResult::NoToAll: return QStringLiteral("NoToAll");
    case ModalResult::YesToAll: return QStringLiteral("YesToAll");
    }
    // Reached only by a value outside the cases above, such as one cast from an integer.
    return QStringLiteral("None");
}

ModalResult ShowMessageBox(UiServices& ui, const QString& msg, DlgType type, Buttons buttons)
{
    return ui.messageBox(msg, type, buttons);
}

// Lines are joined by a single line feed, never CR LF.
ModalResult ShowMessageBox2(UiServices& ui, const QString& line1, const QString& line2, DlgType type, Buttons buttons)
{
    // An empty line2 still leaves its line feed at the end of the text.
    return ui.messageBox(line1 + QLatin1Char('\n') + line2, type, buttons);
}

ModalResult ShowMessageBox3(UiServices& ui, const QString& line1, const QString& line2, const QString& line3,
                            DlgType type, Buttons buttons)
{
    // "a", "b" and "c" become "a\nb\nc"; an empty middle line shows as a blank one.
    return ui.messageBox(line1 + QLatin1Char('\n') + line2 + QLatin1Char('\n') + line3, type, buttons);
}

ModalResult ShowError(UiServices& ui, const QString& msg) { return ShowMessageBox(ui, msg, DlgType::Error, mbOK); }
ModalResult ShowError2(UiServices& ui, const QString& l1, const QString& l2)
{
    return ShowMessageBox2(ui, l1, l2, DlgType::Error, mbOK);
}
ModalResult ShowError3(UiServices& ui, const QString& l1, const QString& l2, const QString& l3)
{
    return ShowMessageBox3(ui, l1, l2, l3, DlgType::Error, mbOK);
}

ModalResult ShowInformation(UiServices& ui, const QString& msg)
{
    return ShowMessageBox(ui, msg, DlgType::Information, mbOK);
}
ModalResult ShowInformation2(UiServices& ui, const QString& l1, const QString& l2)
{
    return ShowMessageBox2(ui, l1, l2, DlgType::Information, mbOK);
}
ModalResult ShowInformation3(UiServices& ui, const QString& l1, const QString& l2, const QString& l3)
{
    return ShowMessageBox3(ui, l1, l2, l3, DlgType::Information, mbOK);
}

int ChooseFromList(UiServices& ui, const QString& caption, const QString& prompt, const QStringList& items,
                   ModalResult& modalResult)
{
    int index = ui.chooseFromList(caption, prompt, items, modalResult);
    // Forces -1 whatever index the service returned. modalResult is left as the service set it, so
    // with an empty list it need not be Cancel: callers should test the index too.
    if (modalResult == ModalResult::Cancel || items.isEmpty())
        return -1;
    return index;
}

} // namespace rz
