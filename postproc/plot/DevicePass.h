// The device pass: one picture drawn once per enabled output device (eleven
// plot-file formats, then the screen), the HP-GL file turned into a PCX
// picture, and an HP-GL file nobody asked for removed again. Every drawing
// routine of the post-processor goes through here; what differs between them
// is a FrameLayout, and the picture itself is a callback.
#pragma once

#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace plotkit {
class PlotKit;
class Recorder;
}

namespace pp {

class Console;

// The devices are walked in the order of the program's device table
// (DrawingTables::DEVICES, index 1 to 12); the screen, last, gets no file.
constexpr int kHpglDevice = 1;
constexpr int kCgmDevice = 2;
constexpr int kScreenDevice = 12;

// A file name of the working folder as the kit and outside programs get it:
// plain in the process's own folder, else joined to the console's folder.
std::string outputPath(const Console& con, const std::string& name);

// The PNG, PDF and PPM rows, which some drawings give reversed colours.
bool reversedRasterRow(int device);

// True when the settings switch device `index` (1..12) off.
bool deviceSuppressed(const PlotSwitches& set, int index);

// Base name of a picture's files: the six-letter prefix and two digits up to
// 99, else the short prefix and at least three digits (murvai07, murva123,
// murva1000). With `threeDigits` every counter takes the short form.
std::string plotBaseName(std::string_view prefix, std::string_view shortPrefix, int counter,
                         bool threeDigits = false);

// setpag("DA4L"), page(2970, 2100), or both. Every pass opens its own kit, so
// a routine that sets the page once before its loop gets it in each pass.
// SetpagAroundFile calls setpag right before and right after the file name
// (on the screen row too) and nothing before metafl. PageAfterFile gives the
// file name and its replacement mode first, then page() and winsiz(NX, NY),
// then metafl.
enum class PageSetup { Setpag, Page, SetpagAndPage, SetpagAroundFile, PageAfterFile };
enum class TitleRule { None, A, B };               // four-line title block: shift -h(1+b) or -30-100b
enum class Footer { None, DateAndFile, FileOnly };  // FileOnly: height 40 at the size factor

// What one drawing routine's frame looks like.
struct FrameLayout {
    const char* prefix = "murvai";
    const char* shortPrefix = "murva";
    bool threeDigits = false;
    double disalfFactor = 1.0;  // size factor when the font is "DISALF" (1 for none)
    double c1 = 0.72, c2 = 0.85; // chawth and fixspc of the opening; c1 0 makes neither call
    PageSetup page = PageSetup::Setpag;
    int pageWidth = 2970, pageHeight = 2100;  // the size page() is given
    bool landscape = true;      // pagmod("LAND")
    bool unrotated = true;      // pagmod("NONE") for NOPDF or NOPOST -1
    bool pageBorder = true;     // pagera when NOFRAME is 0
    bool opening = true;        // winkey, chawth, fixspc, colours, border, nochek, font after disini
    bool logticFull = false;    // logtic("FULL") right after disini
    TitleRule titles = TitleRule::None;
    Footer footer = Footer::None;
    int fileX = 5;              // x of the file-name footer line
    bool window = true;         // window(JX, JY, NX, NY) when JX is not -1
    bool convert = true;        // PCX conversion and .plt removal after the passes
    // scrmod("REVERS") on the PNG, PDF and PPM rows and scrmod("NOREV") on the
    // others, whatever NOREV says.
    bool reversedRasterRows = false;
    const char* removeAfter = nullptr;  // a work file the routine leaves behind
};

// Frame rows of the post-processor's drawing routines.
namespace frames {
extern const FrameLayout MCCPLOT;  // curves in separate windows: opening and footer drawn per window
extern const FrameLayout BODE;
extern const FrameLayout FFPLOT;
extern const FrameLayout DERATE;
extern const FrameLayout CCPLOT;
extern const FrameLayout WPLOT;
extern const FrameLayout HHPLOT;
extern const FrameLayout PLOTZZ;
extern const FrameLayout WTHD;
extern const FrameLayout WSURF;
extern const FrameLayout HISTPLO;
extern const FrameLayout PROBPLO;
} // namespace frames

// Texts of the title block and footer.
struct FrameTexts {
    std::array<std::string, 4> titles;  // super title and the three title lines
    std::string FILENAME;
    std::string PLOTDATE;               // 19-character date of the plot file
};

// Where pictures go: the devices, or only a recorder (tests).
struct PlotOutput {
    plotkit::Recorder* recorder = nullptr;
    bool recordOnly = false;
};

// One device's cycle, handed to the drawing callback.
class FramePass {
public:
    plotkit::PlotKit& kit;
    const PlotSwitches& set;
    const FrameLayout& layout;
    const FrameTexts& texts;
    int device;     // 1..12
    double s;       // size factor: CSIZE, times the "DISALF" factor for that font
    int footerY = 2050;  // a drawing that puts its footer below its axes sets it here

    bool cgm() const { return device == kCgmDevice; }
    int height(double k) const;   // int(k * s)
    int foreground() const { return cgm() ? 0 : 1; }
    // The frame's opening calls (also for routines that repeat them per window).
    void opening() const;
    // The four-line title block under the frame's rule.
    void titleBlock() const;
    // The footer lines of the frame.
    void footerLines() const;
};

using DrawFn = std::function<void(FramePass&)>;

// Draws the picture on every enabled device and finishes with the PCX
// conversion and the .plt removal. Returns the base name. A device whose file
// cannot be written is reported in one line and the others still draw.
std::string runDevicePass(Console& con, const PlotSwitches& set, const FrameLayout& layout, int counter,
                          const FrameTexts& texts, const DrawFn& draw, const PlotOutput& out = {});

} // namespace pp
