// The phasor diagram: the chosen phasors as arrows from the origin of a
// square plane symmetric about it, labelled at their tips, over an optional
// polar grid, drawn on every enabled device.
#pragma once

#include "postproc/commands/session.h"
#include "postproc/plot/DevicePass.h"

#include <array>
#include <string>

namespace pp {

class Console;

// The arrow-head code of the kit's vector routine for a symbol size.
int arrowHeadCode(double ssize);

// Draws entries 1..chosen of the choice list; `counter` is the diagram's
// plot counter, advanced before the files are named. Arrow colours come
// from the current colour table.
void WECTOR(Console& con, const PhasorStore& store, int chosen, const PlotSwitches& set,
            const std::array<std::array<int, 20>, 12>& colours, const std::array<std::string, 4>& titles, int& counter,
            const PlotOutput& out = {});

} // namespace pp
