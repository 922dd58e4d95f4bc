// The surface table as text files, byte for byte as the layout gives them.
#include "postproc/exports/Bin2txt.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Three values per row: a mixed row, then a row of equal values.
pp::AnalysisResults table()
{
    pp::AnalysisResults r;
    r.surfRows = 3;
    r.surfCols = 2;
    r.SURFTAB = {0.5, -1.25, 3.0, 2.0, 2.0, 2.0};
    r.SURFAXIS = {0.5, 1.0, 1.5};
    return r;
}

} // namespace

TEST(SurfaceText, LayoutWithAndWithoutTheAxisLine)
{
    testsupport::TempDir dir;
    const pp::AnalysisResults r = table();
    pp::BIN2TXT(r, 3, 2, 1, 12, dir.path());
    const std::string rows = "         0.50000        -1.25000         3.00000\r\n"
                             "         2.00000         2.00000         2.00000\r\n";
    EXPECT_EQ(slurp(dir / "srfce012.txt"), "     0.500000000     1.000000000     1.500000000\r\n" + rows);
    EXPECT_EQ(slurp(dir / "extre012.txt"), "     1        -1.25000         3.00000\r\n"
                                           "     2         2.00000         2.00000\r\n");
    pp::BIN2TXT(r, 3, 2, 0, 7, dir.path());
    EXPECT_EQ(slurp(dir / "srfce007.txt"), rows);
    pp::BIN2TXT(r, 3, 1, 0, 1000, dir.path());
    EXPECT_EQ(slurp(dir / "extre1000.txt"), "     1        -1.25000         3.00000\r\n");
    // No values: the starting extremes do not fit their fields.
    pp::BIN2TXT(r, 0, 1, 0, 5, dir.path());
    EXPECT_EQ(slurp(dir / "extre005.txt"), "     1" + std::string(32, '*') + "\r\n");
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++n;
    EXPECT_EQ(n, 8u); // no temporary file left
    // A table smaller than asked for writes nothing.
    EXPECT_THROW(pp::BIN2TXT(r, 4, 2, 1, 9, dir.path()), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "srfce009.txt"));
}
