#pragma once
// Colours as the settings keep them.
#include <QColor>

#include <cstdint>

namespace rz {

// The settings keep colours in the original platform's numbering: 0x00BBGGRR,
// or a system colour with the top byte set (the window colour: white).
inline QColor SettingsColour(uint32_t c)
{
    if (c & 0xFF000000u)
        return Qt::white;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace rz
