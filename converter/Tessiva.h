#pragma once
// Tessiva's main program: file choice, options, reading and export.
#include "postproc/commands/console.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cv {

// One conversion with the console's arguments; returns the exit status: 0
// for files written, 2 for an option word refused (with the usage line), 1
// for any other failure. Throws pp::ProgramStop where the file choice ends
// the program (status 0 only for "END" typed at the prompt).
int runTessiva(pp::Console& con);

// Files in the input's folder that share its base name (up to the first "."
// of the file's own name), sorted by name, with their sizes.
std::vector<std::pair<std::string, std::uintmax_t>> sameBaseFiles(const std::string& path);

} // namespace cv
