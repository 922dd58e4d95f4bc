// The phasor choice of the PHASOR command: by numbers typed on one line, or
// by names in a four-phase dialogue. Both replace the whole choice list and
// end by printing the choice table.
#pragma once

#include "postproc/commands/session.h"

#include <string>

namespace pp {

class Console;

// A request line of phasor numbers; returns how many were chosen (0 after
// the error message).
int VGETVAR(Console& con, const std::string& line, PhasorStore& store, int nolog);

// The name dialogue: node names, then branch-voltage, branch-current and
// switch-current name pairs. Returns how many were chosen.
int VNAMES(Console& con, PhasorStore& store, int nolog, int kfile);

// The table of the first `chosen` entries of the choice list.
void printChoiceTable(Console& con, const PhasorStore& store, int chosen, int nolog);

} // namespace pp
