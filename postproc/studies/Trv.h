// The recovery-voltage check: the curves of the last GO, taken as voltages
// across a breaker's poles, drawn beside the breaker's envelopes typed in two
// reply lines, with a results table per drawn device. TRV aligns every curve
// at its own start; TRV0 keeps the plot's time axis and one common start.
#pragma once

#include "postproc/plot/DevicePass.h"

#include <string_view>
#include <vector>

namespace pp {

class Console;
struct Session;
struct StudyRoutines;

// One reply line read into `count` values. Blanks beside a comma are dropped
// first, so "1, 2" reads as two values; a place left empty and the values a
// slash or the line's end leaves out read 0. Throws std::invalid_argument
// naming the field that is not a number.
std::vector<double> readTrvReply(std::string_view reply, int count);

// Runs the check on the session's plot window. `aligned` chooses TRV (each
// curve from its own start), else TRV0. The plot arrays are left as GO filled
// them. Returns false when a reply did not read (nothing drawn or written).
bool recoveryVoltageCheck(Session& s, Console& con, bool aligned, const PlotOutput& out = {});

// Puts both variants into the command loop's study slots.
void wireRecoveryVoltage(StudyRoutines& study);

} // namespace pp
