// SSO: the branch-by-branch steady-state solution of an engine listing as a
// comma-separated table, one row per branch.
#pragma once

#include <optional>
#include <string>

namespace pp {

class Console;
class ListingSource;

// The table file's name: the listing's name with the extension ".sso".
std::string ssoOutputName(const std::string& listing);

// The table of the listing's solution, header first; nothing when the
// listing holds no solution.
struct SolutionTable {
    std::string text;
    int rows = 0;
    std::string stop; // the line where the rows ended, trimmed
};
std::optional<SolutionTable> solutionTable(ListingSource& lis);

// The whole command for the command line as typed.
void SSO(const std::string& line, int nolog, int kfile, Console& con);

} // namespace pp
