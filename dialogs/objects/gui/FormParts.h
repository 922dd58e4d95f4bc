#pragma once
// Pieces the object dialogs share: colour swatches, the caption-direction
// button's face, the Hide box with its Variable name edit, and the colour
// choice.
#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

namespace rz {

class UiServices;

// The platform's colour dialog, starting from `colour`; false when cancelled.
using ColorChooser = std::function<bool(QColor& colour)>;
ColorChooser DesktopColorChooser(QWidget* parent);

QFrame* MakeSwatch(const QString& objectName, QWidget* parent);
void SetSwatch(QFrame* swatch, uint32_t colorRef);

// The face of the caption-direction button for an angle of 0, 90, 180, 270.
QString DirectionText(int angle);

// The name edit follows the box: shown only while it is unchecked.
void BindHideControls(QCheckBox* box, QLineEdit* name);

} // namespace rz
