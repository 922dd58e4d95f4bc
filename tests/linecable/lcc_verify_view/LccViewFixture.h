#pragma once
// Small sections for the cross-section view's tests.
#include "linecable/model/LCCData.h"

#include <QColor>
#include <QImage>

#include <utility>
#include <vector>

namespace lcc_view_fixture {

rz::TValue Num(double x);

// One overhead row: phase, horizontal place, tower and mid-span heights
// (m), outer radius (cm).
rz::TLine Row(uint8_t phase, double horiz, double vtow, double vmid, double routCm);

// A cable at (posX, posY) with `conductors` conductors; core 0 to 0.02,
// sheath 0.03 to 0.035, armour 0.04 to 0.045, jacket 0.05.
rz::TCable Cable(double posX, double posY, int conductors);

// A cable section (single-core cables, or a pipe system with `pipe`).
void MakeCables(rz::TLCCData& d, const std::vector<std::pair<double, double>>& places, int conductors,
                int32_t phases, bool pipe = false);

bool SameColour(QRgb pixel, const QColor& c);

} // namespace lcc_view_fixture
