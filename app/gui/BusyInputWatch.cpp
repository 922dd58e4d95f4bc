/*
 * Filters the application's events for as long as the object lives, so keys, clicks and window
 * closing are swallowed while a computation pumps events; Escape sets a flag that stays set.
 */
#include "app/gui/BusyInputWatch.h"

#include <QApplication>
#include <QKeyEvent>

namespace rz {

BusyInputWatch::BusyInputWatch() { qApp->installEventFilter(this); }

BusyInputWatch::~BusyInputWatch() { qApp->removeEventFilter(this); }

bool BusyInputWatch::PumpAndCheckEscape()
{
    QCoreApplication::processEvents();
    return escaped;
}

bool BusyInputWatch::eventFilter(QObject*, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            escaped = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
        return true;
    // Painting, timers and the rest pass, so windows keep updating.
    default:
        return false;
    }
}

} // namespace rz
