// The answer of a reference script in tests/tools: for each case its column
// names and rows, or why it computed none. The scripts print
//   case NAME / col NAME / row V V ... / unknown WHY
// and are started with the file of cases they are to compute.
#pragma once

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace librun {

struct Reference {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    std::string unknown;
};

// `script` is the tool's path below the source folder.
inline std::map<std::string, Reference> RunReference(const std::string& script, const std::string& text)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "cases.txt", text);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / script).string(), (dir / "cases.txt").string()}, &out,
        false);
    EXPECT_EQ(rc, 0) << out.substr(0, 4000);
    std::map<std::string, Reference> refs;
    Reference* cur = nullptr;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("case ", 0) == 0) {
            cur = &refs[line.substr(5)];
        } else if (!cur) {
            continue;
        } else if (line.rfind("col ", 0) == 0) {
            cur->names.push_back(line.substr(4));
        } else if (line.rfind("unknown ", 0) == 0) {
            cur->unknown = line.substr(8);
        } else if (line.rfind("row ", 0) == 0) {
            std::istringstream r(line.substr(4));
            std::vector<double> row;
            for (double x; r >> x;)
                row.push_back(x);
            cur->rows.push_back(std::move(row));
        }
    }
    return refs;
}

} // namespace librun
