#pragma once
// Shared by the fitting tests: the section cases of this folder and the CR LF
// lines of a model text.
#include <filesystem>
#include <string>
#include <vector>

namespace fitcases {

std::filesystem::path CasePath(const std::string& name);

// The lines of a text whose every line ends with CR LF (a test failure
// otherwise).
std::vector<std::string> SplitLines(const std::string& text);

} // namespace fitcases
