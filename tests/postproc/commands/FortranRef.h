// Builds a reference program with gfortran once per build folder and runs it.
#pragma once

#include <string>

namespace pptest {

// Path of gfortran on PATH, empty when it is not installed.
std::string gfortranPath();

// Compiles `source` (a file beside the tests) into the build folder unless an
// up-to-date binary is there, runs it in `workDir` and returns its output.
// Returns false with `error` set when compiling or running fails.
bool runFortranRef(const std::string& source, const std::string& workDir, std::string& output, std::string& error);

} // namespace pptest
