// The impedance curve: the first plotted curve taken as a voltage, the second
// as a current, and their fundamental phasors over a sliding window of one
// period turned into resistance and reactance.
#pragma once

namespace pp {

class Console;
struct SharedData;

// Start time (seconds; points before it are drawn as 0) and analysis
// frequency (0 or below: FPOWER), offered again at the next drawing.
struct ImpedState {
    double TZ = 0.0, FZ = 0.0;
};

// Asks for a new TZ and FZ, then overwrites columns 1 and 2 of the plot
// arrays with resistance and reactance. The step is that of the stored
// abscissa, in seconds. Refused (message, arrays unchanged) without two
// curves, with fewer than two points, or without a positive step.
void IMPED(Console& con, SharedData& data, double FPOWER, int KFILE, ImpedState& st);

} // namespace pp
