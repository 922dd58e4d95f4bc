#pragma once
// The curves as a MATHCAD column table: a .prn data file (abscissa and one
// TAB-separated column per curve, node voltages first) and a .cfg file of
// column labels, both named by the loaded file and the export counter.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <vector>

namespace pp {

void MATHCAD(Session& s, Console& con, const std::vector<int>& vars);

} // namespace pp
