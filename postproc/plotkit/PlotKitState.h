/*
 * Gathers what a kit has to remember between calls in a single State struct, with the defaults
 * written as member initialisers. The first group outlives a plotting cycle, and the rest are
 * parameters that go back to their defaults, so a new member belongs in the group whose lifetime
 * it needs. Axis, LegendStyle and LegendOverride are the records that State holds in its array and
 * vectors.
 */
#pragma once
// Private state of a PlotKit, shared by its source files.
#include "postproc/plotkit/PlotKit.h"

#include <array>
#include <string>
#include <vector>

namespace plotkit {

struct PlotKit::Axis {
    bool log = false;
    // With log set, a = 0 and e = 3 stand for an axis from 1 to 1000.
    double a = 0, e = 1, orig = 0, step = 1;  // graf values; exponents on a log axis
    std::string labelType = "FLOAT";
    int digits = -2;
    int labelDistance = 20;
    int nameDistance = 30;
    int tickCount = 2;
    std::string tickPosition = "LABELS";
    std::string ends = "NONE";
    std::string name;
};

struct LegendStyle {
    int lineType = 0;
    bool line = true;
    int symbol = -1;
    Rgb colour;
    int pattern = -1;
};

// The style fields start at ordinary numbers, not at -1 as in LegendStyle, so set has to tell
// whether an entry was filled in.
struct LegendOverride {
    int lineType = 0, thickness = 1, symbol = 0, colour = 0, pattern = 0;
    bool set = false;
};

struct PlotKit::State {
    // kept across cycles: device, file and page set-up
    Device device = Device::None;
    std::string file;
    bool replace = true;
    // Page units are 0.1 mm, so the default is 297 x 210 mm, A4 landscape.
    double pageW = 2970, pageH = 2100;
    std::string pagmod = "NONE";
    std::string scrmod = "AUTO";
    // These match the defaults of ScreenSettings, where a negative position becomes 0 and a zero
    // size lets showOnScreen choose.
    int winX = -1, winY = -1, winW = 0, winH = 0;
    std::string winkey = "RETURN";
    bool open = false;

    // parameters that disini and reset("ALL") set back
    std::string vlt = "SMALL";
    int colour = 1;
    bool colourOverride = false;
    Rgb overrideRgb;
    int surfTop = -1, surfBottom = -1;
    int pattern = 16;
    std::string font = "DejaVu Sans";
    bool fontIsFile = false;
    FontKind fontKind = FontKind::Stroke;
    bool shaded = false;
    double chawth = 0.7;
    double fixspc = 1;
    int textHeight = 36, nameHeight = 36, titleHeight = 36;
    int angle = 0;
    int frameThickness = 1;

    double axX = 450, axY = 1800, axW = 2200, axH = 1200;
    std::array<Axis, 3> axes;
    std::string axstyp = "RECT";
    std::string logtic = "AUTO";
    std::array<std::string, 4> grf{"NAME", "NAME", "TICKS", "TICKS"};
    bool grafOpen = false;
    bool graf3dOpen = false;

    std::array<std::string, 4> titles;
    int vkytit = 0;

    int lineType = 0;
    int symbolHeight = 35;
    int markerSymbol = 0;
    int markerEvery = 0;
    std::string polcrv = "LINEAR";
    int circleSpacing = 10;
    Point pen;
    bool penSet = false;

    std::string numfmt = "FLOAT";
    double lastTextEndX = 0, lastTextTop = 0;

    int legLines = 0, legLength = 0;
    std::string legTitle = "Legend";
    // Needed because 0, 0 is itself a possible legend position.
    bool legPosSet = false;
    int legX = 0, legY = 0;
    std::vector<LegendOverride> legPatterns;
    std::vector<LegendStyle> curvesDrawn;

    double barWidth = 0.75;
    int barGroup = 1;
    double barGap = 0;
    int barMember = 0;

    std::string projection = "ORTHO";
    double viewX = 6, viewY = -5, viewZ = 4;
    // projection of the 3-D box onto the page
    std::array<double, 3> right{}, up{}, depth{};
    // The three vectors above start as zeros and span no plane, so they must be filled in before a
    // 3-D point can be placed.
    double projScale = 1, projCx = 0, projCy = 0;
};

std::string trimmed(std::string_view s);
std::string upper(std::string_view s);
bool axisSelected(std::string_view axes, char which);

} // namespace plotkit
