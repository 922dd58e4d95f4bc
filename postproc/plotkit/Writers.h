#pragma once
// The device writers: each turns a finished page into the bytes of one file
// format (or, for the screen, a window). They never touch the file system; the
// kit writes their bytes to the caller's file name.
#include "postproc/plotkit/Page.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotkit {

class FontBook;

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // row-major, 0xAARRGGBB
};

// Pixel size of the raster devices for a page (the long side 1200 pixels).
void rasterSize(const Page& page, int& width, int& height);

Raster renderRaster(const Page& page, FontBook& fonts, int width, int height, bool antialias);
std::string encodePng(const Page& page, FontBook& fonts);
std::string encodePdf(const Page& page, FontBook& fonts);
std::string encodeSvg(const Page& page, FontBook& fonts);
std::string encodeEps(const Page& page, FontBook& fonts);
std::string encodePpm(const Raster& r);
std::string encodeBmp(const Raster& r);
std::string encodeGif(const Raster& r);
std::string encodeHpgl(const Page& page);
std::string encodeCgm(const Page& page, const std::string& description);
std::string encodeWmf(const Page& page);
std::string encodeJava(const Page& page, const std::string& className);

struct ScreenSettings {
    int x = -1, y = -1, width = 0, height = 0;
    std::string key = "RETURN";
    std::string title = "Plot";
};
// Shows the page in an X11 window until the key is pressed (or the window is
// closed). Returns false, after a one-line notice on stderr, when there is no
// display.
bool showOnScreen(const Page& page, FontBook& fonts, const ScreenSettings& settings);

} // namespace plotkit
