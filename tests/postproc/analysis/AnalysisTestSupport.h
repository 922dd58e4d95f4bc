// Shared by the analysis tests: plot arrays from sample vectors, goldens and
// the device switches of a recorded drawing.
#pragma once

#include "postproc/commands/session.h"
#include "postproc/plot/PlotSwitches.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

// Files of a drawing go to the PNG device only, with both footer lines.
inline pp::PlotSwitches pngOnly()
{
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    s.NODATE = 0;
    s.NOFILE = 0;
    return s;
}

} // namespace antest
