/*
 * Lays out and shows a widget, lets pending events run, grabs it as RGB32 and hides it.
 */
#include "tests/dialogs/machines/MachinesFixture.h"

#include <QApplication>
#include <QWidget>

namespace machinestest {

QImage Render(QWidget& w)
{
    w.adjustSize();
    w.show();
    QApplication::processEvents();
    QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    w.hide();
    return image;
}

} // namespace machinestest
