#pragma once
// Tessiva's main program: file choice, options, reading and export.
#include "postproc/commands/console.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cv {

// One conversion with the console's arguments; returns the exit status.
// Throws pp::ProgramStop where the file choice ends the program.
int runTessiva(pp::Console& con);

// Files in the input's folder that share its base name (up to the first "."
// of the file's own name), sorted by name, with their sizes.
std::vector<std::pair<std::string, std::uintmax_t>> sameBaseFiles(const std::string& path);

} // namespace cv
