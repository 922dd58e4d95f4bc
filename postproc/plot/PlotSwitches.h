// The switches every drawing routine of the post-processor receives: output
// devices, drawing switches, sizes and the plot font, taken from the
// settings once per drawing.
#pragma once

#include <string>

namespace pp {

struct Settings;

struct PlotSwitches {
    // output devices (1 switches a device off; every other value draws)
    int NOHPGL = 1, NOCGM = 1, NOWMF = 1, NOJAVA = 1, NOPNG = 1, NOPDF = 1, NOPPM = 1, NOPOST = 1,
        NOBMP = 1, NOGIF = 1, NOSVG = 1, NOSCREEN = 0;
    int NRPCX = 0;  // PCX resolution of the converted HP-GL picture, 0 none
    int NOREV = 1;  // 0 reversed, 1 normal screen colours
    int JX = -1, JY = 0, NX = 0, NY = 0;  // screen window; JX -1 leaves it to the kit
    // drawing switches
    int NOGRID = 1, NOCOLOR = 1, NOCROSS = 1, NOFRAME = 1, NOZERO = 1, NOBOX = 1, NOSYMM = 1,
        NODATE = 1, NOFILE = 1, NODASH = 0, NOSYMBOL = 1, NOBARS = 1, NOPERC = 1, NSHADF = 0;
    int NOLOG = 0;
    double CSIZE = 1.0, SSIZE = 1.0, PROP = 1.0;
    std::string FONTNAME;  // 6 characters as stored
    std::string FONTFILE;  // 128 characters or blank
};

PlotSwitches plotSwitches(const Settings& set, const std::string& fontName, const std::string& fontFile,
                          int nolog);

} // namespace pp
