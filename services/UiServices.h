#pragma once
// Every message box, question, input box and file choice of the program goes
// through this interface: the program installs the Qt implementation, tests a
// scripted one. Callers pass one, two or three lines and get the pressed button.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace rz {

enum class DlgType { Warning, Error, Information, Confirmation, Custom };

// The standard buttons, combined as a set.
enum Button : uint32_t {
    mbNone = 0,
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
    mbClose = 1u << 11,
    // Not a button: No is the default, the answer Return and a hasty user
    // give (a question whose Yes keeps something doubtful).
    mbDefaultNo = 1u << 12,
};
using Buttons = uint32_t;
inline constexpr Buttons mbYesNo = mbYes | mbNo;
inline constexpr Buttons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr Buttons mbOKCancel = mbOK | mbCancel;
inline constexpr Buttons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// The modal result of the pressed button.
enum class ModalResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No, Close, Help, All, NoToAll, YesToAll };

// Name of a result as the scripted services and logs show it ("OK", "NoToAll").
QString modalResultName(ModalResult r);

class UiServices {
public:
    virtual ~UiServices() = default;

    // The standard message dialog: Msg shown as given (lines joined by '\n').
    virtual ModalResult messageBox(const QString& msg, DlgType type, Buttons buttons) = 0;

    // A modal choice from a drop-down list: the chosen index, or -1 when the
    // user cancels (result Cancel) or the list is empty.
    virtual int chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                               ModalResult& result) = 0;

    // A one-line text input; false when cancelled (value then unchanged).
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value) = 0;

    // File choices: the chosen path, or an empty text when cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    // A folder choice (with a button for a new folder) starting at `folder`;
    // empty when cancelled. Without one, every choice is cancelled.
    virtual QString chooseFolder(const QString& /*caption*/, const QString& /*folder*/) { return QString(); }

    // The busy (hourglass) cursor over the whole program while `on`; calls
    // nest, each true matched by one false.
    virtual void setBusyCursor(bool /*on*/) {}

    // The program's help book at the topic of a help context number (the
    // window's or dialog's own); 0 opens the book's contents. Without a book
    // the implementation says which file it looked for.
    virtual void showHelp(int /*context*/) {}
};

// Shows the busy cursor for its lifetime, on every way out.
class BusyCursor {
public:
    explicit BusyCursor(UiServices& ui) : ui_(ui) { ui_.setBusyCursor(true); }
    ~BusyCursor() { ui_.setBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    UiServices& ui_;
};

} // namespace rz
