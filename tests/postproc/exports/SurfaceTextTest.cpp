// The surface table as text files, byte for byte as the layout gives them,
// and each checked by tests/tools/surface_text_ref.py, written from the
// layout alone.
#include "postproc/exports/Bin2txt.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace surface_text_test {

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

// The stdlib checker's verdict on the two files BIN2TXT wrote.
std::string checked(const fs::path& dir, const pp::AnalysisResults& r, int n, int m, int axis, int nn)
{
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests/tools/surface_text_ref.py").string(),
                                  dir.string(), std::to_string(n), std::to_string(m), std::to_string(axis),
                                  std::to_string(nn)};
    auto add = [&](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        argv.emplace_back(buf);
    };
    if (axis == 1)
        for (int i = 0; i < n; ++i)
            add(r.SURFAXIS[static_cast<std::size_t>(i)]);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            add(r.SURFTAB[static_cast<std::size_t>(j * r.surfRows + i)]);
    std::string out;
    testsupport::runCommand(argv, &out);
    return out;
}

} // namespace

TEST(SurfaceText, LayoutWithAndWithoutTheAxisLine)
{
    testsupport::TempDir dir;
    const pp::AnalysisResults r = table();
    pp::BIN2TXT(r, 3, 2, 1, 12, dir.path());
    EXPECT_EQ(checked(dir.path(), r, 3, 2, 1, 12), "ok\n");
    const std::string rows = "         0.50000        -1.25000         3.00000\r\n"
                             "         2.00000         2.00000         2.00000\r\n";
    EXPECT_EQ(slurp(dir / "srfce012.txt"), "     0.500000000     1.000000000     1.500000000\r\n" + rows);
    EXPECT_EQ(slurp(dir / "extre012.txt"), "     1        -1.25000         3.00000\r\n"
                                           "     2         2.00000         2.00000\r\n");
    pp::BIN2TXT(r, 3, 2, 0, 7, dir.path());
    EXPECT_EQ(checked(dir.path(), r, 3, 2, 0, 7), "ok\n");
    EXPECT_EQ(slurp(dir / "srfce007.txt"), rows);
    pp::BIN2TXT(r, 3, 1, 0, 1000, dir.path());
    EXPECT_EQ(slurp(dir / "extre1000.txt"), "     1        -1.25000         3.00000\r\n");
    // No values: the starting extremes do not fit their fields.
    pp::BIN2TXT(r, 0, 1, 0, 5, dir.path());
    EXPECT_EQ(checked(dir.path(), r, 0, 1, 0, 5), "ok\n");
    EXPECT_EQ(slurp(dir / "extre005.txt"), "     1" + std::string(32, '*') + "\r\n");
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++n;
    EXPECT_EQ(n, 8u); // no temporary file left
    // A table smaller than asked for writes nothing.
    EXPECT_THROW(pp::BIN2TXT(r, 4, 2, 1, 9, dir.path()), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "srfce009.txt"));
}

TEST(SurfaceText, WideNegativeAndRoundedValuesAsTheLayoutHasThem)
{
    // Values and axis points too wide for their columns, negatives, and
    // rounding at the last decimal.
    testsupport::TempDir dir;
    pp::AnalysisResults r;
    r.surfRows = 4;
    r.surfCols = 2;
    r.SURFTAB = {1e12, -123456.789012, 2.000005, 4e-6, 7.25, 7.25, -3.5, 99999999.5};
    r.SURFAXIS = {1234567.0, 0.0000000004, -1.5, 12345678.123456789};
    for (int axis : {1, 0}) {
        pp::BIN2TXT(r, 4, 2, axis, 3 + axis, dir.path());
        EXPECT_EQ(checked(dir.path(), r, 4, 2, axis, 3 + axis), "ok\n") << axis;
    }
}

}  // namespace surface_text_test
