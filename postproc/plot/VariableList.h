// The variables of the open plot file by type, with the numbers that plot
// requests use, and the choice of curves by node and branch names.
#pragma once

#include <span>

namespace pp {

class Console;
struct Session;
struct SharedData;

// The listing: paged on the console (a page break waits for a keyboard
// line), whole in the log.
void CHOICE(Session& s, Console& con);

// The names dialogue: fills kplot and signc (20 entries each) and ncurve
// with the curves chosen, and lists them as a request line does. Answers
// come from the command file when `kfile` is 1.
void NAMES(Console& con, const SharedData& data, std::span<int> kplot, std::span<double> signc, int& ncurve, int kfile);

} // namespace pp
