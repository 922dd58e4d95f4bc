/*
 * Keeps a number in a dynamic property of a QObject and passes a help request on as an F1 key
 * press.
 */
#include "services/gui/HelpContext.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QVariant>

#include <algorithm>

namespace rz {

namespace {
constexpr char kProperty[] = "rzHelpContext";
}

void SetHelpContext(QObject& object, int context) { object.setProperty(kProperty, context); }

int HelpContextOf(const QObject& object)
{
    const QVariant v = object.property(kProperty);
    // A negative number reads as 0, the same as no property.
    return v.isValid() ? std::max(v.toInt(), 0) : 0;
}

void AskHelp(QObject& from)
{
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&from, &f1);
}

} // namespace rz
