// Shared by the analysis tests: plot arrays from sample vectors, goldens, and
// scripts run by gnuplot.
#pragma once

#include "postproc/commands/session.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace antest {

// Column 1 (and further columns) of the plot arrays from the given curves.
inline pp::PlotArrays arrays(const std::vector<std::vector<double>>& cols)
{
    pp::PlotArrays p;
    p.allocate(static_cast<int>(cols.front().size()), static_cast<int>(cols.size()));
    for (std::size_t j = 0; j < cols.size(); ++j)
        for (std::size_t i = 0; i < cols[j].size(); ++i)
            p.y(static_cast<int>(i + 1), static_cast<int>(j + 1)) = cols[j][i];
    return p;
}

// Compares with tests/postproc/analysis/golden/NAME (RZ_UPDATE_GOLDEN=1 rewrites it).
inline void golden(const std::string& name, const std::string& text)
{
    const auto path = testsupport::sourceDir() / "tests/postproc/analysis/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, text);
    EXPECT_EQ(text, testsupport::readFile(path)) << name;
}

// gnuplot draws the script on a text terminal, ends well and says nothing
// but the script's own pause text.
inline void runsInGnuplot(const std::string& file)
{
    if (::access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot is not installed";
    std::string out;
    const int status = testsupport::runCommand(
        {"/bin/sh", "-c", "gnuplot -e 'set term dumb' " + file + " </dev/null 2>&1 >/dev/null"}, &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "Send  <CR>  to end plot") << file;
}

} // namespace antest
