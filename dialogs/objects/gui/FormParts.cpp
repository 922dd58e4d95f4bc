/*
 * Stateless helpers that work on the widgets handed to them; a swatch made by MakeSwatch is later
 * coloured by SetSwatch through its object name.
 */
#include "dialogs/objects/gui/FormParts.h"

#include "dialogs/objects/PhaseColors.h"
#include "services/MsgBoxes.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QLineEdit>

namespace rz {

ColorChooser DesktopColorChooser(QWidget* parent)
{
    return [parent](QColor& colour) {
        const QColor chosen = QColorDialog::getColor(colour, parent);
        // A cancelled dialog returns an invalid colour; the caller's colour then stays as it was.
        if (!chosen.isValid())
            return false;
        colour = chosen;
        return true;
    };
}

QFrame* MakeSwatch(const QString& objectName, QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setFrameShape(QFrame::Box);
    f->setFixedSize(40, 20);
    f->setAutoFillBackground(true);
    return f;
}

void SetSwatch(QFrame* swatch, uint32_t colorRef)
{
    // The selector needs the object name set by MakeSwatch and keeps the style off other frames.
    swatch->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid black; }")
                              .arg(swatch->objectName(), ColorFromRef(colorRef).name()));
}

QString DirectionText(int angle)
{
    // The double modulo brings negative angles into 0..359: -90 becomes 270, the down arrow.
    switch (((angle % 360) + 360) % 360) {
    case 90: return QStringLiteral("Caption \u2191");
    case 180: return QStringLiteral("Caption \u2190");
    case 270: return QStringLiteral("Caption \u2193");
    default: return QStringLiteral("Caption \u2192");
    }
}

void BindHideControls(QCheckBox* box, QLineEdit* name)
{
    name->setToolTip(QStringLiteral("Specify a name to hide the component via Variables"));
    name->setVisible(!box->isChecked());
    QObject::connect(box, &QCheckBox::toggled, name, [name](bool on) { name->setVisible(!on); });
}

} // namespace rz
