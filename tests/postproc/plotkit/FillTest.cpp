// Filled areas on the devices the layer writes itself: an independent reader
// turns the file into pixels, and the inside of each area must carry paint, not
// just the paper that an outline would leave there.
#include "postproc/plotkit/Writers.h"
#include "tests/postproc/plotkit/OfficeConvert.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fill_test {

namespace fs = std::filesystem;
using namespace plotkit;
using testsupport::runCommand;

namespace {

bool have(const std::string& program)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A binary PBM (P4) or PPM (P6) as the readers write them, every pixel as RGB.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
    bool paper(int x, int y) const
    {
        const Rgb c = at(x, y);
        return c.r > 230 && c.g > 230 && c.b > 230;
    }
};

Image readPnm(const fs::path& file)
{
    const std::string d = testsupport::readFile(file);
    Image img;
    char kind = 0;
    int maxval = 1, used = 0;
    if (d.size() < 2 || d[0] != 'P')
        return img;
    kind = d[1];
    if (kind == '4') {
        if (std::sscanf(d.c_str(), "P4 %d %d%n", &img.width, &img.height, &used) != 2)
            return {};
    } else if (kind == '6') {
        if (std::sscanf(d.c_str(), "P6 %d %d %d%n", &img.width, &img.height, &maxval, &used) != 3 || maxval != 255)
            return {};
    } else {
        return {};
    }
    const size_t start = size_t(used) + 1;  // one whitespace byte after the header
    const size_t rowBytes = kind == '4' ? size_t(img.width + 7) / 8 : size_t(img.width) * 3;
    if (img.width <= 0 || img.height <= 0 || d.size() < start + rowBytes * size_t(img.height))
        return {};
    img.px.resize(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(d.data() + start + rowBytes * size_t(y));
        for (int x = 0; x < img.width; ++x) {
            Rgb& c = img.px[size_t(y) * size_t(img.width) + size_t(x)];
            if (kind == '4') {
                const bool ink = row[x / 8] & (0x80 >> (x % 8));
                c = ink ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
            } else {
                c = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
            }
        }
    }
    return img;
}

// A bar and a symbol-sized triangle, filled, as the kit hands them over: areas
// alone, with no outline of their own.
Page twoAreas()
{
    Page p;
    p.add(Fill{{{1200, 400}, {1700, 400}, {1700, 1200}, {1200, 1200}}, {0, 170, 0}});
    p.add(Fill{{{2000, 1200}, {2400, 1200}, {2200, 800}}, {0, 170, 0}});
    return p;
}

struct Probe {
    const char* what;
    Point inside;  // page units
};
const Probe kProbes[] = {{"bar", {1450, 800}}, {"triangle", {2200, 1070}}};

// The readers scale the drawing on their own; the painted extent of the raster
// stands for the extent of the areas on the page (1200..2400 by 400..1200).
// Only the left, top and right edges are used: a reader may clip the bottom.
void expectAreasFilled(const Image& img, bool checkColour)
{
    ASSERT_GT(img.width, 0);
    int left = img.width, right = -1, top = img.height;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (!img.paper(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    ASSERT_GT(right, left) << "nothing drawn";
    const double scale = double(right - left) / (2400 - 1200);
    for (const Probe& pr : kProbes) {
        const int x = int(left + (pr.inside.x - 1200) * scale);
        const int y = int(top + (pr.inside.y - 400) * scale);
        ASSERT_TRUE(x >= 0 && x < img.width && y >= 0 && y < img.height) << pr.what;
        const Rgb c = img.at(x, y);
        EXPECT_FALSE(img.paper(x, y)) << pr.what << " not filled at " << x << "," << y;
        if (checkColour) {
            EXPECT_TRUE(c.g > 100 && c.r < 100 && c.b < 100)
                << pr.what << " at " << x << "," << y << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b);
        }
    }
}

} // namespace

TEST(Fills, HpglAreasComeOutFilledInHp2xx)
{
    if (!have("hp2xx"))
        GTEST_SKIP() << "hp2xx not installed";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "areas.plt", encodeHpgl(twoAreas()));
    std::string out;
    ASSERT_EQ(runCommand({"hp2xx", "-q", "-m", "pbm", "-f", (dir / "areas.pbm").string(), (dir / "areas.plt").string()},
                         &out),
              0)
        << out;
    expectAreasFilled(readPnm(dir / "areas.pbm"), false);
}

TEST(Fills, HpglLeavesPaperColouredAreasToThePaper)
{
    // a pen plotter cannot paint white: such an area is left out, not drawn in black
    Page p;
    p.add(Fill{{{0, 0}, {100, 0}, {100, 100}}, {255, 255, 255}});
    p.add(Fill{{{0, 0}, {100, 0}, {100, 100}}, {0, 0, 255}});
    const std::string hpgl = encodeHpgl(p);
    size_t areas = 0;
    for (size_t at = hpgl.find("PM0"); at != std::string::npos; at = hpgl.find("PM0", at + 1))
        ++areas;
    EXPECT_EQ(areas, 1u) << hpgl;
    EXPECT_NE(hpgl.find("SP4;PU0,8400;PM0;PD400,8400,400,8000;PM2;FP;"), std::string::npos) << hpgl;
}

TEST(Fills, CgmAreasComeOutFilledThroughLibreOffice)
{
    for (const char* p : {"soffice", "pdftoppm"})
        if (!have(p))
            GTEST_SKIP() << p << " not installed";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "areas.cgm", encodeCgm(twoAreas(), "areas"));
    std::string out;
    ASSERT_TRUE(plotkit_test::convertToPdfWithOffice(dir / "areas.cgm", dir.path(), out)) << out;
    ASSERT_EQ(runCommand({"pdftoppm", "-r", "50", "-singlefile", (dir / "areas.pdf").string(),
                          (dir / "areas").string()},
                         &out),
              0)
        << out;
    expectAreasFilled(readPnm(dir / "areas.ppm"), true);
}

}  // namespace fill_test
