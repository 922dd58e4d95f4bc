#pragma once
// The select dialog and the one-line input box without their widgets.
#include "editor/CircuitDocument.h"

#include <QString>
#include <QStringList>

namespace rz {

class UiServices;

// "Select ": an order number and/or a component name to select by.
class SelectFormLogic {
public:
    // Fills both combo boxes; their first entries show. Both lists must
    // hold an entry.
    void Load(const QStringList& orders, const QStringList& names);
    // OK: the order text must read as an integer even when "Order number"
    // is unchecked; otherwise an error box names the text, the dialog stays
    // and false is returned.
    bool Ok(UiServices& ui, SelectChoice& choice) const;

    QStringList Orders, Names;
    bool ByOrder = false;  // cbGroupNo
    bool ByName = false;   // cbSupport
    QString OrderText;     // coGroupNo
    QString NameText;      // coSupport
};

// The message of a text that does not read as an integer.
QString NotAnIntegerMessage(const QString& text);
// Reads a whole integer (blanks around allowed).
bool ReadInteger(const QString& text, int& value);

// Asks for one line of text of limited length; true only when confirmed
// with a changed text, which `ret` then takes.
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual bool GetInput(const QString& header, int maxLen, QString& ret) = 0;
};

// The rule of the input box's answer: OK with a text that differs from the
// one it started with.
inline bool InputAccepted(bool ok, const QString& started, const QString& typed) { return ok && typed != started; }

} // namespace rz
