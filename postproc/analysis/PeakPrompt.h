// The vertical-maximum dialogue of the bar plots that the user may redraw
// with another peak as often as wanted.
#pragma once

namespace pp {

class Console;

// Shows the present peak and asks for a new one (keyboard, or the command
// file while `kfile` is 1). A blank answer keeps `vmax`, 0 restores `amax`,
// another number replaces it; a number the numeric input refuses is asked
// for again. Returns false when the dialogue ends: an answer holding "END"
// or "end", a negative peak, or the end of input.
bool askPeak(Console& con, int kfile, double amax, double& vmax);

} // namespace pp
