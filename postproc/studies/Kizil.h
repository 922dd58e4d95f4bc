// KIZIL: the input file of the outside fitter, kizil001.aft, kizil002.aft, ...
// holding the fitting settings and the amplitude and phase of an admittance
// against frequency, taken from the first two curves of the plot request.
#pragma once

#include <string>

namespace pp {

class Console;
struct Session;

// "kizil", the counter in three digits (more when it needs them), ".aft".
std::string kizilFileName(int counter);

// Writes the file numbered by s.next.NKIZ from the plot arrays. Fewer than
// two requested curves: a message and no file. Returns the file name, or
// blank when nothing was written.
std::string KIZIL(Session& s, Console& con);

} // namespace pp
