#include "app/gui/SurgeFitting.h"

#include "model/components/Source.h"

#include <QApplication>
#include <QKeyEvent>

namespace rz {

namespace {

// Swallows the user's input while a fit runs; an Escape key-down is noted.
class SurgeFitEscapeWatch : public QObject {
public:
    SurgeFitEscapeWatch() { qApp->installEventFilter(this); }
    ~SurgeFitEscapeWatch() override { qApp->removeEventFilter(this); }
    bool escaped = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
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
        default:
            return false;
        }
    }
};

} // namespace

void WindowSurgeFitter::FitSurgeParameters(TRorazodComp& source, bool report)
{
    auto* s = dynamic_cast<TRorazodSource*>(&source);
    if (!s)
        return;
    SurgeFitEscapeWatch watch;
    s->FitSurgeParameters(report, [&watch] {
        QCoreApplication::processEvents();
        return watch.escaped;
    });
}

} // namespace rz
