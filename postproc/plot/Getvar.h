// The plot request line: curve numbers, a range or a list, chosen against the
// connected file's variables and listed.
#pragma once

#include <span>
#include <string_view>

namespace pp {

class Console;
struct SharedData;

// Fills kplot/signc (at least 20 entries each) and ncurve from the request
// line. `fileOpen` other than 1 chooses nothing and leaves ncurve as it was.
// Messages and the listing go to the console and, unless NOLOG, the log.
void GETVAR(Console& con, const SharedData& data, std::string_view line, std::span<int> kplot, int& ncurve,
            std::span<double> signc, int fileOpen);

// The table of the chosen curves that a request line shows (console and,
// unless NOLOG, the log).
void listRequest(Console& con, const SharedData& data, std::span<const int> kplot, int ncurve);

} // namespace pp
