/*
 * Delivers events through the logger's Guard, or straight through QApplication while no logger is
 * set.
 */
#include "app/gui/RorazodApplication.h"

#include "app/shell/ExceptionLogger.h"

namespace rz {

bool TRorazodApplication::notify(QObject* receiver, QEvent* e)
{
    if (!logger_)
        return QApplication::notify(receiver, e);
    return logger_->Guard([&] { return QApplication::notify(receiver, e); });
}

} // namespace rz
