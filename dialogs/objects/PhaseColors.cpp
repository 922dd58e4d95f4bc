/*
 * Looks up wire colours by phase index and converts colour numbers: 0x00A5FF unpacks to red 255,
 * green 165, blue 0.
 */
#include "dialogs/objects/PhaseColors.h"

namespace rz {

uint32_t PhaseColor(int index)
{
    return index >= 1 && index <= int(kPhaseColors.size()) ? kPhaseColors[size_t(index - 1)] : 0;
}

QColor ColorFromRef(uint32_t ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

uint32_t ColorToRef(QColor c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

} // namespace rz
