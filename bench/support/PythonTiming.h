// A time measured by a short Python program in the same run, for benchmarks
// that set our code beside a numpy routine: the interpreter's start is not
// counted, only what the program times itself.
#pragma once

#include <string>
#include <vector>

namespace benchsupport {

// Runs /usr/bin/python3 -c code with `args` and one more argument, the path
// of a file the program writes its seconds into (repr of a float). Returns
// those seconds, or a negative value when Python, numpy or the program fails.
double pythonSeconds(const std::string& code, const std::vector<std::string>& args = {});

} // namespace benchsupport
