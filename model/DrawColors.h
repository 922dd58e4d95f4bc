#pragma once
// The named colours the components and connections draw with.
#include <QColor>

namespace rz {

inline const QColor kBlack(0, 0, 0);
inline const QColor kWhite(255, 255, 255);
inline const QColor kRed(255, 0, 0);
inline const QColor kLime(0, 255, 0);
inline const QColor kGreen(0, 128, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kTeal(0, 128, 128);
inline const QColor kSilver(192, 192, 192);
inline const QColor kGray(128, 128, 128);
inline const QColor kFuchsia(255, 0, 255);
inline const QColor kNavy(0, 0, 128);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kOrange(0xFF, 0x99, 0x00);

} // namespace rz
