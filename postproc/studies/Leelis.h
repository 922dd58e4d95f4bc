// The steady-state phasor printout of an engine listing: the switch-current,
// node-voltage and selective-branch blocks read into the phasor store, and
// the one numbering that runs through them.
#pragma once

#include "postproc/commands/session.h"

#include <optional>
#include <string>

namespace pp {

class Console;
class ListingSource;

struct PhasorCounts {
    int NNODE = 0, NBRANCH = 0, NSWITCH = 0;
    int total() const { return NNODE + 2 * NBRANCH + NSWITCH; }
};
PhasorCounts phasorCounts(const PhasorStore& store);

// Refills the store from the listing's blocks and returns the counts. With
// nothing read it says so and pauses, and the counts are 0.
PhasorCounts LEELIS(ListingSource& lis, PhasorStore& store, Console& con, int nolog);

// Phasor `number` (1-based through nodes, branch voltages, branch currents
// and switch currents); nothing for a number outside the store.
struct PhasorEntry {
    enum Kind { Node, BranchVoltage, BranchCurrent, Switch } kind = Node;
    std::string name1, name2; // 6 characters each; name2 blank for a node
    double mag = 0, ang = 0;
    // The diagram's label: the node name, or the two names joined by "-";
    // a branch's voltage and current share their names, so "V " and "I "
    // tell the arrows apart.
    std::string label() const;
};
std::optional<PhasorEntry> phasorAt(const PhasorStore& store, int number);

} // namespace pp
