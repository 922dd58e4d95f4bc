/*
 * Puts the Fusion style and a fixed light palette on the whole application when the name matches,
 * in upper or lower case, and touches nothing otherwise.
 */
#include "app/gui/AppStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace rz {

void ApplyStyleName(const QString& name)
{
    if (name.compare(QLatin1String("Iceberg Classico"), Qt::CaseInsensitive) != 0)
        return;
    // QApplication takes ownership of the style. Should Fusion be unavailable, the palette is
    // still set, on the current style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette p;
    const QColor ice(0xEE, 0xF3, 0xF8), frost(0xD9, 0xE4, 0xEF), deep(0x2F, 0x5A, 0x8A);
    p.setColor(QPalette::Window, ice);
    p.setColor(QPalette::WindowText, QColor(0x1E, 0x26, 0x30));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, frost);
    p.setColor(QPalette::Text, QColor(0x10, 0x18, 0x20));
    p.setColor(QPalette::Button, frost);
    p.setColor(QPalette::ButtonText, QColor(0x10, 0x20, 0x30));
    p.setColor(QPalette::Highlight, deep);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE8));
    p.setColor(QPalette::ToolTipText, Qt::black);
    // setColor without a group writes all groups, so these greys must follow the general colours
    // or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x98, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x90, 0x98, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x90, 0x98, 0xA0));
    QApplication::setPalette(p);
}

} // namespace rz
