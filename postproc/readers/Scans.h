#pragma once
// The scan dumps: the curve store, or the curves of the last plot request, as
// text paged through "less", in a file of their own that is deleted after.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <vector>

namespace pp {

// Every variable at every point whose time lies in [first, last], six values
// to a line under a line naming the step.
void SCANPL4(Console& con, const SharedData& data, double first, double last);

// Each curve's points four to a line, the groups of four that lie wholly in
// [first, last]; `curves` holds the variable of each requested curve.
void SCANPLOT(Console& con, const SharedData& data, const std::vector<int>& curves, double first, double last);

} // namespace pp
