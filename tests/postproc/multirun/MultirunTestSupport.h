// Shared by the statistics tests: goldens, small tables and the usual
// device switches.
#pragma once

#include "postproc/multirun/StatPlots.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace mrtest {

// Compares with tests/postproc/multirun/golden/NAME (RZ_UPDATE_GOLDEN=1 rewrites it).
inline void golden(const std::string& name, const std::string& text)
{
    const auto path = testsupport::sourceDir() / "tests/postproc/multirun/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        testsupport::writeFile(path, text);
        return;
    }
    EXPECT_EQ(text, testsupport::readFile(path)) << name;
}

// Rows 1..n with the given x values, frequencies and per cents.
inline pp::StatisticsTable table(std::vector<double> x, std::vector<double> f, std::vector<double> pct = {})
{
    pp::StatisticsTable t;
    t.n = static_cast<int>(x.size());
    if (pct.empty())
        pct.assign(x.size(), 50.0);
    t.TABX = x;
    t.TABPU = x;
    t.TABVAL = x;
    t.TABFRQ = std::move(f);
    t.TABPCT = std::move(pct);
    return t;
}

// One device (PNG) and no screen: one recorded cycle per drawing.
inline pp::PlotSwitches pngOnly()
{
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    return s;
}

} // namespace mrtest
