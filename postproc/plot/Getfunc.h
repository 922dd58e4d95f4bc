// The derived-curve request: function names with their curve numbers in
// parentheses ("rms(1) var(1 2) pow(3 4)") parsed into the plot request.
#pragma once

#include <string_view>

namespace pp {

class Console;
struct FuncRequest;

// Fills `req` from the request line and returns the number of curves (at
// most 20). `numvar` is the connected file's variable count. A sum call
// gives one curve whose addends are its numbers; a POWER or ENERGY call
// without a valid second variable, and every curve beyond the twentieth,
// is dropped with one line on the console (and the log unless `nolog`).
int GETFUNC(Console& con, std::string_view line, FuncRequest& req, int numvar, int nolog);

} // namespace pp
