/*
 * Turns plotting calls into a page of strokes, fills and texts and passes the finished page to the
 * writer of the chosen device. Set-up calls store values in the shared State; drawing calls read
 * them, resolve colours and positions at once, and append items to page_ in painting order. A
 * picture runs from disini, which resets the drawing parameters, to disfin, which moves the page
 * to last_ and has it written. Calls that take data coordinates also need an open axis system.
 * Calls are logged before their arguments are checked, so a recorder also sees a call that then
 * throws PlotError.
 */
#include "postproc/plotkit/PlotKit.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "postproc/plotkit/PlotKitState.h"
#include "postproc/plotkit/Writers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>

namespace plotkit {

// Only blanks are cut, not tabs or line ends, and a text of nothing but blanks gives an empty
// string. Inner blanks stay.
std::string trimmed(std::string_view s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Trims as well as folding case, so " da4l " compares equal to "DA4L". The mode and format
// arguments below are matched through it.
std::string upper(std::string_view s)
{
    std::string out = trimmed(s);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Only the characters of axes are folded, so which must be given in upper case: 'Y' is found in
// "xy", but 'y' would not be.
bool axisSelected(std::string_view axes, char which)
{
    for (char c : axes)
        if (std::toupper(static_cast<unsigned char>(c)) == which)
            return true;
    return false;
}

// Several names may lead to one device, as PS, POST, PSCL and EPS do. A name not in the table
// gives None, which metafl turns into an error.
Device deviceFromName(std::string_view name)
{
    const std::string n = upper(name);
    static const std::pair<const char*, Device> table[] = {
        {"HPGL", Device::Hpgl}, {"CGM", Device::Cgm},   {"WMF", Device::Wmf},   {"JAVA", Device::Java},
        {"PNG", Device::Png},   {"PDF", Device::Pdf},   {"PPM", Device::Ppm},   {"PSCL", Device::Eps},
        {"POST", Device::Eps},  {"PS", Device::Eps},    {"EPS", Device::Eps},   {"BMP", Device::Bmp},
        {"GIF", Device::Gif},   {"SVG", Device::Svg},   {"XWIN", Device::Screen}, {"CONS", Device::Screen},
    };
    for (const auto& [k, d] : table)
        if (n == k)
            return d;
    return Device::None;
}

// The numbers alternate between drawn and blank lengths: type 3 draws 30, skips 10, draws 4 and
// skips 10, repeating every 54 units. The DASHES table in the Java writer holds the same values
// and has to follow a change here.
std::vector<double> dashPattern(int lineType)
{
    switch (lineType) {
    case 1: return {3, 9};
    case 2: return {20, 12};
    case 3: return {30, 10, 4, 10};
    case 4: return {16, 8, 4, 8};
    case 5: return {40, 16};
    case 6: return {8, 8};
    case 7: return {40, 10, 4, 10, 4, 10};
    default: return {};
    }
}

PlotKit::PlotKit(Recorder* recorder, Output output)
    : s_(std::make_unique<State>()), recorder_(recorder), output_(output)
{
}

PlotKit::~PlotKit() = default;

// The recorder may be null, in which case the line is dropped.
void PlotKit::log(CallLine line)
{
    if (recorder_)
        recorder_->record(line.take());
}

// The routine name is put in front of the message so that the caller can see which call came too
// early.
void PlotKit::requireOpen(const char* routine) const
{
    if (!s_->open)
        throw PlotError(std::string(routine) + ": no picture is open (disini was not called)");
}

// Tests for the open picture first, so that a missing disini is reported as such and not as a
// missing axis system. Either a 2-D or a 3-D system satisfies it.
void PlotKit::requireAxes(const char* routine) const
{
    requireOpen(routine);
    if (!s_->grafOpen && !s_->graf3dOpen)
        throw PlotError(std::string(routine) + ": no axis system is open (graf was not called)");
}

// ---------------------------------------------------------------- set-up

void PlotKit::metafl(std::string_view device)
{
    log(CallLine("metafl").arg(device));
    Device d = deviceFromName(device);
    // Throwing before the assignment keeps the earlier device when the name is unknown.
    if (d == Device::None)
        throw PlotError("metafl: unknown device \"" + trimmed(device) + "\"");
    s_->device = d;
}

// Unlike the mode arguments, the name is only trimmed and keeps its case.
void PlotKit::setfil(std::string_view file)
{
    log(CallLine("setfil").arg(file));
    s_->file = trimmed(file);
}

// DELETE lets an existing file be replaced, while NEW makes disini refuse to start when the file
// is already there.
void PlotKit::filmod(std::string_view mode)
{
    log(CallLine("filmod").arg(mode));
    const std::string m = upper(mode);
    if (m == "DELETE")
        s_->replace = true;
    else if (m == "NEW")
        s_->replace = false;
    else
        throw PlotError("filmod: unknown mode \"" + trimmed(mode) + "\"");
}

// Sizes are in tenths of a millimetre, so DA4L is 297 mm by 210 mm. disini copies the size into
// the page, so a change while a picture is open does not resize that picture.
void PlotKit::setpag(std::string_view format)
{
    log(CallLine("setpag").arg(format));
    const std::string f = upper(format);
    if (f == "DA4L") { s_->pageW = 2970; s_->pageH = 2100; }
    else if (f == "DA4P") { s_->pageW = 2100; s_->pageH = 2970; }
    else if (f == "DA3L") { s_->pageW = 4200; s_->pageH = 2970; }
    else if (f == "DA3P") { s_->pageW = 2970; s_->pageH = 4200; }
    else if (f == "USAL") { s_->pageW = 2790; s_->pageH = 2160; }
    else if (f == "USAP") { s_->pageW = 2160; s_->pageH = 2790; }
    else
        throw PlotError("setpag: unknown page format \"" + trimmed(format) + "\"");
}

void PlotKit::page(int width, int height)
{
    log(CallLine("page").arg(width).arg(height));
    if (width < 10 || height < 10 || width > 100000 || height > 100000)
        throw PlotError("page: size out of range");
    s_->pageW = width;
    s_->pageH = height;
}

// disfin looks at this value: LAND turns a PDF or EPS page that is wider than tall.
void PlotKit::pagmod(std::string_view mode)
{
    log(CallLine("pagmod").arg(mode));
    const std::string m = upper(mode);
    if (m != "LAND" && m != "PORT" && m != "NONE")
        throw PlotError("pagmod: unknown mode \"" + trimmed(mode) + "\"");
    s_->pagmod = m;
}

// NOREV makes colour() swap black and white on the screen and the raster devices.
void PlotKit::scrmod(std::string_view mode)
{
    log(CallLine("scrmod").arg(mode));
    const std::string m = upper(mode);
    if (m != "REVERS" && m != "NOREV" && m != "AUTO")
        throw PlotError("scrmod: unknown mode \"" + trimmed(mode) + "\"");
    s_->scrmod = m;
}

void PlotKit::window(int x, int y, int width, int height)
{
    log(CallLine("window").arg(x).arg(y).arg(width).arg(height));
    s_->winX = x;
    s_->winY = y;
    // The size is limited to 0 to 16384, while the position above is taken as given.
    s_->winW = std::clamp(width, 0, 16384);
    s_->winH = std::clamp(height, 0, 16384);
}

void PlotKit::winsiz(int width, int height)
{
    log(CallLine("winsiz").arg(width).arg(height));
    s_->winW = std::clamp(width, 0, 16384);
    s_->winH = std::clamp(height, 0, 16384);
}

void PlotKit::winkey(std::string_view key)
{
    log(CallLine("winkey").arg(key));
    s_->winkey = upper(key);
}

// Builds a State with default values, copies over what has to survive and then replaces the old
// contents. A new set-up field must be copied here too, or disini will put it back to its default.
void PlotKit::resetParameters()
{
    State fresh;
    State& s = *s_;
    // Device, file, page and window set-up survive; drawing parameters do not.
    fresh.device = s.device;
    fresh.file = s.file;
    fresh.replace = s.replace;
    fresh.pageW = s.pageW;
    fresh.pageH = s.pageH;
    fresh.pagmod = s.pagmod;
    fresh.scrmod = s.scrmod;
    fresh.winX = s.winX;
    fresh.winY = s.winY;
    fresh.winW = s.winW;
    fresh.winH = s.winH;
    fresh.winkey = s.winkey;
    // These flags are carried over because reset("ALL") may come in the middle of a picture, which
    // must stay open along with its axes.
    fresh.open = s.open;
    fresh.grafOpen = s.grafOpen;
    fresh.graf3dOpen = s.graf3dOpen;
    // The axis origin is the lower-left corner of the axis rectangle and y grows downwards, so a
    // page 2100 high puts it at 450, 1800.
    fresh.axX = 450;
    fresh.axY = s.pageH - 300;
    s = std::move(fresh);
}

// Device, file and page must be chosen before this call. Drawing parameters such as colour, text
// height or colour table have to be set after it, because resetParameters puts them back to their
// defaults.
void PlotKit::disini()
{
    log(CallLine("disini"));
    if (s_->open)
        throw PlotError("disini: a picture is already open (disfin was not called)");
    // Without output to devices no file will be written, so neither a device nor a file name is
    // needed.
    if (output_ == Output::Devices) {
        if (s_->device == Device::None)
            throw PlotError("disini: no device chosen (metafl was not called)");
        if (s_->device != Device::Screen) {
            if (s_->file.empty())
                throw PlotError("disini: no file name given (setfil was not called)");
            // With an error code, exists reports a failed query as false instead of throwing, and
            // the picture is then opened.
            std::error_code ec;
            if (!s_->replace && std::filesystem::exists(s_->file, ec))
                throw PlotError("disini: file \"" + s_->file + "\" exists and filmod is \"NEW\"");
        }
    }
    // The flags must be set before resetParameters, which copies them into the new state.
    s_->open = true;
    s_->grafOpen = s_->graf3dOpen = false;
    resetParameters();
    page_ = Page{};
    page_.width = s_->pageW;
    page_.height = s_->pageH;
}

void PlotKit::disfin()
{
    log(CallLine("disfin"));
    requireOpen("disfin");
    // The picture counts as closed before anything is written, so if writing fails the next disini
    // is still accepted.
    s_->open = false;
    s_->grafOpen = s_->graf3dOpen = false;
    const bool paper = s_->device == Device::Pdf || s_->device == Device::Eps;
    // Three conditions must hold together: a paper device, LAND mode and a page wider than tall. A
    // DA4P page is therefore not turned even with LAND.
    page_.rotate = paper && s_->pagmod == "LAND" && page_.width > page_.height;
    // The background is resolved only now, so it follows the scrmod in force at the end of the
    // picture. For CGM colour(0) gives the pen colour, which would make the page black, hence the
    // white set below.
    page_.background = colour(0);
    if (s_->device == Device::Cgm)
        page_.background = Rgb{255, 255, 255};
    // last_ keeps the finished page for writeDevice, and page_ starts again empty.
    last_ = std::move(page_);
    page_ = Page{};
    if (output_ == Output::Devices)
        writeDevice();
}

// File devices are encoded completely in memory first, so an encoder that throws leaves the target
// file untouched. The screen has no file and returns before the writing step.
void PlotKit::writeDevice()
{
    const Page& p = last_;
    std::string bytes;
    // The file name without directory and extension, so "out/run1.java" gives "run1". It names the
    // Java class and is handed to the CGM writer.
    auto stem = std::filesystem::path(s_->file).stem().string();
    switch (s_->device) {
    case Device::Png: bytes = encodePng(p, fonts_); break;
    case Device::Pdf: bytes = encodePdf(p, fonts_); break;
    case Device::Svg: bytes = encodeSvg(p, fonts_); break;
    case Device::Eps: bytes = encodeEps(p, fonts_); break;
    case Device::Hpgl: bytes = encodeHpgl(p); break;
    case Device::Cgm: bytes = encodeCgm(p, stem); break;
    case Device::Wmf: bytes = encodeWmf(p); break;
    case Device::Java: bytes = encodeJava(p, stem); break;
    case Device::Ppm:
    case Device::Bmp:
    case Device::Gif: {
        int w, h;
        rasterSize(p, w, h);
        Raster r = renderRaster(p, fonts_, w, h, s_->device != Device::Gif);
        bytes = s_->device == Device::Ppm ? encodePpm(r) : s_->device == Device::Bmp ? encodeBmp(r) : encodeGif(r);
        break;
    }
    case Device::Screen: {
        ScreenSettings ss;
        ss.x = s_->winX;
        ss.y = s_->winY;
        ss.width = s_->winW;
        ss.height = s_->winH;
        ss.key = s_->winkey;
        showOnScreen(p, fonts_, ss);
        return;
    }
    case Device::None: return;
    }
    try {
        common::writeFileAtomically(s_->file, bytes);
    } catch (const std::exception& e) {
        // Any write failure is passed on as a PlotError that carries the file name and the cause.
        throw PlotError("disfin: cannot write \"" + s_->file + "\": " + e.what());
    }
}

// Puts one parameter back, or with ALL everything that resetParameters covers. An unknown name
// throws after the log entry and changes nothing.
void PlotKit::reset(std::string_view what)
{
    log(CallLine("reset").arg(what));
    const std::string w = upper(what);
    if (w == "ALL") {
        resetParameters();
        return;
    }
    // A default State supplies the values, so the defaults are not repeated here. AXSPOS is the
    // exception: it depends on the page height, and its numbers must match those in
    // resetParameters.
    State fresh;
    if (w == "SETCLR") s_->colour = fresh.colour;
    else if (w == "HEIGHT") s_->textHeight = fresh.textHeight;
    else if (w == "HNAME") s_->nameHeight = fresh.nameHeight;
    else if (w == "HTITLE") s_->titleHeight = fresh.titleHeight;
    else if (w == "LINTYP") s_->lineType = 0;
    else if (w == "ANGLE") s_->angle = 0;
    else if (w == "CHAWTH") s_->chawth = fresh.chawth;
    else if (w == "AXSPOS") { s_->axX = 450; s_->axY = s_->pageH - 300; }
    else if (w == "AXSLEN") { s_->axW = fresh.axW; s_->axH = fresh.axH; }
    else if (w == "TITLIN") s_->titles = {};
    else if (w == "BARGRP") { s_->barGroup = fresh.barGroup; s_->barGap = fresh.barGap; }
    else
        throw PlotError("reset: unknown parameter \"" + trimmed(what) + "\"");
}

void PlotKit::nochek() { log(CallLine("nochek")); }

void PlotKit::pagera()
{
    log(CallLine("pagera"));
    requireOpen("pagera");
    // The border lies one unit inside the page edge and takes the current colour and line type.
    strokeLine({{1, 1}, {page_.width - 1, 1}, {page_.width - 1, page_.height - 1}, {1, page_.height - 1}}, true);
}

void PlotKit::frame(int thickness)
{
    log(CallLine("frame").arg(thickness));
    // A thickness of 0 leaves out the frame around the legend.
    s_->frameThickness = std::clamp(thickness, 0, 50);
}

// ---------------------------------------------------------------- colours

void PlotKit::setvlt(std::string_view table)
{
    log(CallLine("setvlt").arg(table));
    const std::string t = upper(table);
    if (t != "SMALL" && t != "RAIN" && t != "GREY" && t != "VGA")
        throw PlotError("setvlt: unknown colour table \"" + trimmed(table) + "\"");
    // Items already on the page keep their colours, because they store the resolved RGB value and
    // not the index. A new table affects what is drawn afterwards.
    s_->vlt = t;
}

void PlotKit::setclr(int index)
{
    log(CallLine("setclr").arg(index));
    if (index < 0 || index > 255)
        throw PlotError("setclr: colour index " + std::to_string(index) + " is outside 0 to 255");
    s_->colour = index;
}

void PlotKit::surclr(int top, int bottom)
{
    log(CallLine("surclr").arg(top).arg(bottom));
    if (top < 0 || top > 255 || bottom < 0 || bottom > 255)
        throw PlotError("surclr: colour index outside 0 to 255");
    s_->surfTop = top;
    s_->surfBottom = bottom;
}

// drawBar reads the number as follows: 0 gives the outline alone, 1 to 15 hatching, 16 and 17 a
// solid area.
void PlotKit::shdpat(int pattern)
{
    log(CallLine("shdpat").arg(pattern));
    if (pattern < 0 || pattern > 17)
        throw PlotError("shdpat: pattern " + std::to_string(pattern) + " is outside 0 to 17");
    s_->pattern = pattern;
}

// The hue circle is split into six sectors of 60 degrees, and f is the position within one. Hue
// 270 with saturation 1 and value 0.9 gives sector 4 and f 0.5, so red is 0.45, green 0 and blue
// 0.9, or 115, 0, 230 in bytes. The hue must not be negative.
static Rgb hsv(double hueDeg, double sat, double val)
{
    double h = std::fmod(hueDeg, 360.0) / 60.0;
    int i = int(h);
    double f = h - i, p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
    double r, g, b;
    switch (i) {
    case 0: r = val; g = t; b = p; break;
    case 1: r = q; g = val; b = p; break;
    case 2: r = p; g = val; b = t; break;
    case 3: r = p; g = q; b = val; break;
    case 4: r = t; g = p; b = val; break;
    default: r = val; g = p; b = q; break;
    }
    return Rgb{uint8_t(std::lround(r * 255)), uint8_t(std::lround(g * 255)), uint8_t(std::lround(b * 255))};
}

// Indices 0, 1 and 255 are background and pen colours whatever the table, so they are settled
// first. For the rainbow, 2 to 254 run from hue 270 down to 0; index 128 gives 135. The index is
// expected to lie in 0 to 255, which setclr and legend check beforehand.
Rgb PlotKit::colour(int index) const
{
    const bool dark = s_->scrmod == "NOREV" &&
                      (s_->device == Device::Screen || s_->device == Device::Png || s_->device == Device::Ppm ||
                       s_->device == Device::Bmp || s_->device == Device::Gif);
    const Rgb bg = dark ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    const Rgb fg = dark ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    if (index == 0)
        return s_->device == Device::Cgm ? fg : bg;  // colour 0 is the pen colour on CGM pictures
    if (index == 1 || index == 255)
        return fg;
    if (s_->vlt == "GREY")
        return Rgb{uint8_t(index), uint8_t(index), uint8_t(index)};
    // Indices 2 to 8 pick the seven fixed colours, 2 being red and 8 the last entry. Higher
    // indices of these tables fall through to the rainbow.
    if (s_->vlt == "SMALL" || s_->vlt == "VGA") {
        static const Rgb small[] = {{255, 0, 0}, {0, 170, 0}, {0, 0, 255}, {230, 200, 0},
                                    {255, 140, 0}, {0, 190, 190}, {200, 0, 200}};
        if (index <= 8)
            return small[index - 2];
    }
    // the rainbow from violet (low indices) to red (high indices)
    return hsv(270.0 * (254 - index) / 252.0, 1.0, 0.9);
}

// The override lets legend draw a symbol in a curve's colour without touching the index chosen by
// setclr.
Rgb PlotKit::current() const { return s_->colourOverride ? s_->overrideRgb : colour(s_->colour); }

// ---------------------------------------------------------------- fonts

void PlotKit::simplx() { log(CallLine("simplx")); s_->font = "DejaVu Sans"; s_->fontIsFile = false; s_->fontKind = FontKind::Stroke; }
// The font calls must also clear fontIsFile, or after tffont the fontconfig pattern would be taken
// for a file path. Fonts of kind Stroke are drawn filled, since putText asks for outlines with
// kind Outline only.
void PlotKit::disalf() { log(CallLine("disalf")); s_->font = "DejaVu Sans Mono"; s_->fontIsFile = false; s_->fontKind = FontKind::Stroke; }
void PlotKit::complx() { log(CallLine("complx")); s_->font = "DejaVu Serif"; s_->fontIsFile = false; s_->fontKind = FontKind::Stroke; }
void PlotKit::duplx() { log(CallLine("duplx")); s_->font = "DejaVu Sans:bold"; s_->fontIsFile = false; s_->fontKind = FontKind::Stroke; }
void PlotKit::triplx() { log(CallLine("triplx")); s_->font = "DejaVu Serif:bold"; s_->fontIsFile = false; s_->fontKind = FontKind::Stroke; }
// Kind Outline gives hollow letters until shdcha switches shading on.
void PlotKit::serif() { log(CallLine("serif")); s_->font = "Liberation Serif"; s_->fontIsFile = false; s_->fontKind = FontKind::Outline; }
void PlotKit::helve() { log(CallLine("helve")); s_->font = "Liberation Sans"; s_->fontIsFile = false; s_->fontKind = FontKind::Outline; }

void PlotKit::tffont(std::string_view file)
{
    log(CallLine("tffont").arg(file));
    s_->font = trimmed(file);
    s_->fontIsFile = true;
    s_->fontKind = FontKind::Outline;
    // An unusable file is only reported, because FontBook then falls back to its default face. The
    // test is skipped when no device output is wanted.
    if (output_ == Output::Devices && !fonts_.fileUsable(s_->font))
        std::fprintf(stderr, "plotkit: font file \"%s\" cannot be loaded; the default font is used\n",
                     s_->font.c_str());
}

void PlotKit::shdcha() { log(CallLine("shdcha")); s_->shaded = true; }

void PlotKit::chawth(double ratio)
{
    log(CallLine("chawth").arg(ratio));
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(ratio > 0.05 && ratio < 5))
        throw PlotError("chawth: ratio out of range");
    s_->chawth = ratio;
}

void PlotKit::fixspc(double factor)
{
    log(CallLine("fixspc").arg(factor));
    if (!(factor > 0.05 && factor < 5))
        throw PlotError("fixspc: factor out of range");
    s_->fixspc = factor;
}

// Hands the height back so that the setters can check and assign in one statement. When it throws,
// the assignment does not take place and the old height stays.
static int checkedHeight(const char* routine, int h)
{
    if (h < 1 || h > 2000)
        throw PlotError(std::string(routine) + ": height " + std::to_string(h) + " is outside 1 to 2000");
    return h;
}

void PlotKit::height(int h) { log(CallLine("height").arg(h)); s_->textHeight = checkedHeight("height", h); }
void PlotKit::hname(int h) { log(CallLine("hname").arg(h)); s_->nameHeight = checkedHeight("hname", h); }
void PlotKit::htitle(int h) { log(CallLine("htitle").arg(h)); s_->titleHeight = checkedHeight("htitle", h); }
// The remainder keeps the sign of its operand, so 720 becomes 0 and -450 becomes -90.
void PlotKit::angle(int degrees) { log(CallLine("angle").arg(degrees)); s_->angle = degrees % 360; }

std::string PlotKit::fontFamily() const { return s_->font; }

// Converts the text and scales the width as putText does, so that measured and drawn widths agree.
// A chawth of 0.7 is the font's natural width; 1.4 doubles it.
double PlotKit::textWidth(const std::string& text8, double h) const
{
    return fonts_.textWidth(common::cp1252ToUtf8(text8), s_->font, s_->fontIsFile, h, s_->chawth / 0.7);
}

// hAlign: 0 left, 1 centre, 2 right; vAlign: 0 baseline, 1 centre, 2 top.
void PlotKit::putText(const std::string& text8, double x, double y, double h, int hAlign, int vAlign, double angle)
{
    // An empty text also leaves the remembered end position alone, so a following 999 coordinate
    // continues after the text before it.
    if (text8.empty())
        return;
    Text t;
    t.text = common::cp1252ToUtf8(text8);
    t.height = h;
    t.angle = angle;
    t.widthScale = s_->chawth / 0.7;
    // The colour is fixed at this moment, so a later setclr does not recolour the text.
    t.colour = current();
    t.family = s_->font;
    t.fontIsFile = s_->fontIsFile;
    t.outlineOnly = s_->fontKind == FontKind::Outline && !s_->shaded;
    // Centred and right-aligned texts need the width to find their start, as the page stores only
    // the start of the baseline.
    const double w = fonts_.textWidth(t.text, t.family, t.fontIsFile, h, t.widthScale);
    const double a = angle * std::numbers::pi / 180.0;
    // The sine is negated because y grows downwards while angles count counter-clockwise. At 90
    // degrees the text runs up the page and the direction across it points to the right.
    const double ux = std::cos(a), uy = -std::sin(a);  // along the text
    const double vx = std::sin(a), vy = std::cos(a);   // downwards across it
    const double along = hAlign == 0 ? 0 : hAlign == 1 ? -w / 2 : -w;
    const double down = vAlign == 0 ? 0 : vAlign == 1 ? h / 2 : h;
    // Moves the anchor to the start of the baseline. Level text 200 wide and 36 high, centred and
    // top-aligned at 500, 100, starts at 400, 136.
    t.at = {x + ux * along + vx * down, y + uy * along + vy * down};
    // Remembered for the coordinate 999 in messag and number. For level text the top is the
    // baseline less the height, so a next text of the same height lands on the same line.
    s_->lastTextEndX = t.at.x + ux * w;
    s_->lastTextTop = t.at.y - h;
    page_.add(std::move(t));
}

// ---------------------------------------------------------------- texts

void PlotKit::messag(std::string_view text, int x, int y)
{
    log(CallLine("messag").arg(text).arg(x).arg(y));
    requireOpen("messag");
    // 999 is a marker for continuing at the last text and is tested for x and y separately, so it
    // cannot serve as an ordinary position.
    double px = x == 999 ? s_->lastTextEndX : x;
    double py = y == 999 ? s_->lastTextTop : y;
    putText(std::string(text), px, py, s_->textHeight, 0, 2, s_->angle);
}

void PlotKit::numfmt(std::string_view format)
{
    log(CallLine("numfmt").arg(format));
    const std::string f = upper(format);
    if (f != "FLOAT" && f != "EXP" && f != "FEXP" && f != "LOG")
        throw PlotError("numfmt: unknown format \"" + trimmed(format) + "\"");
    s_->numfmt = f;
}

// Values from 1e15 up, infinities and NaN take the exponent form, which keeps fixed notation short
// enough for the buffer. Negative digits need their own branch, because printf treats a negative
// precision as missing and would print six decimals.
static std::string fixed(double v, int digits)
{
    char buf[64];
    if (!std::isfinite(v) || std::fabs(v) >= 1e15)
        std::snprintf(buf, sizeof buf, "%.*E", std::max(digits, 0), v);
    else if (digits < 0)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.*f", std::min(digits, 12), v);
    std::string s = buf;
    // Drops the sign of a value that rounds to zero: -0.04 with one digit prints as "-0.0" and
    // becomes "0.0".
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos)
        if (s[0] == '-')
            s.erase(0, 1);
    return s;
}

void PlotKit::number(double value, int digits, int x, int y)
{
    log(CallLine("number").arg(value).arg(digits).arg(x).arg(y));
    requireOpen("number");
    const double px = x == 999 ? s_->lastTextEndX : x;
    const double py = y == 999 ? s_->lastTextTop : y;
    const double h = s_->textHeight;
    char buf[64];
    // The value itself is taken as the exponent of ten, and no logarithm is formed. The first
    // putText must come before the second, which starts at the end position it leaves. At height
    // 36 the exponent is 21.6 high and begins 3.6 units higher.
    if (s_->numfmt == "LOG") {
        putText("10", px, py, h, 0, 2);
        putText(fixed(value, digits), s_->lastTextEndX, py - 0.1 * h, 0.6 * h, 0, 2);
        return;
    }
    if (s_->numfmt == "EXP" || s_->numfmt == "FEXP") {
        std::snprintf(buf, sizeof buf, "%.*E", std::clamp(digits, 0, 12), value);
        putText(buf, px, py, h, 0, 2, s_->angle);
        return;
    }
    putText(fixed(value, digits), px, py, h, 0, 2, s_->angle);
}

// ---------------------------------------------------------------- legends

void PlotKit::legini(std::string& buffer, int lines, int lineLength)
{
    log(CallLine("legini").arg(lines).arg(lineLength));
    if (lines < 1 || lineLength < 1 || lines > 1000 || lineLength > 1000)
        throw PlotError("legini: line count or length out of range");
    buffer.assign(size_t(lines) * size_t(lineLength), ' ');
    s_->legLines = lines;
    s_->legLength = lineLength;
    s_->legPatterns.assign(size_t(lines), LegendOverride{});
    s_->legPosSet = false;
}

// Lines count from 1. In legend a negative line type or symbol hides that part of the sample, and
// a colour outside 0 to 255 keeps the curve's own colour.
void PlotKit::legpat(int lineType, int thickness, int symbol, int colour, int pattern, int line)
{
    log(CallLine("legpat").arg(lineType).arg(thickness).arg(symbol).arg(colour).arg(pattern).arg(line));
    if (line < 1 || line > s_->legLines)
        throw PlotError("legpat: legend line " + std::to_string(line) + " does not exist (legini first)");
    s_->legPatterns[size_t(line - 1)] = LegendOverride{lineType, thickness, symbol, colour, pattern, true};
}

void PlotKit::leglin(std::string& buffer, std::string_view text, int line)
{
    log(CallLine("leglin").arg(text).arg(line));
    // The size test makes sure the replacement below stays inside the buffer, for instance when
    // another string than the one set up by legini is passed.
    if (line < 1 || line > s_->legLines || buffer.size() < size_t(s_->legLines) * size_t(s_->legLength))
        throw PlotError("leglin: legend line " + std::to_string(line) + " does not exist (legini first)");
    std::string t(text.substr(0, size_t(s_->legLength)));
    t.resize(size_t(s_->legLength), ' ');
    buffer.replace(size_t(line - 1) * size_t(s_->legLength), size_t(s_->legLength), t);
}

void PlotKit::legtit(std::string_view text)
{
    log(CallLine("legtit").arg(text));
    // A blank title becomes empty, and the legend then has no title row.
    s_->legTitle = trimmed(text);
}

// A position set here takes precedence over the corner given to legend. legini clears it, so this
// call belongs after legini.
void PlotKit::legpos(int x, int y)
{
    log(CallLine("legpos").arg(x).arg(y));
    s_->legPosSet = true;
    s_->legX = x;
    s_->legY = y;
}

namespace {
// The measured legend in page units: outer size, line pitch, sample width and padding, with the
// texts already split and freed of trailing blanks.
struct LegendBox {
    double w = 0, h = 0, lineH = 0, sample = 0, pad = 0;
    std::vector<std::string> lines;
};
}

// Shared by nxlegn, nylegn and legend so that the announced and the drawn size come from the same
// sums. All distances scale with the text height: at 36 the pitch is 57.6, the padding 21.6 and
// the sample 126.
static LegendBox legendLayout(const std::string& buffer, int lines, int len, double h, bool titled,
                              const std::function<double(const std::string&)>& width, bool samples)
{
    LegendBox b;
    b.lineH = 1.6 * h;
    b.pad = 0.6 * h;
    b.sample = samples ? 3.5 * h : 0;
    double tw = 0;
    for (int i = 0; i < lines; ++i) {
        // A line beyond the end of a short buffer counts as empty, where substr would throw.
        std::string l = size_t(i) * len < buffer.size() ? buffer.substr(size_t(i) * len, size_t(len)) : "";
        size_t e = l.find_last_not_of(' ');
        l = e == std::string::npos ? std::string() : l.substr(0, e + 1);
        tw = std::max(tw, width(l));
        b.lines.push_back(l);
    }
    b.w = 2 * b.pad + (samples ? b.sample + b.pad : 0) + tw;
    // The last line needs only its capital height and not the full pitch of 1.6, hence the 0.6
    // taken off. Two lines of height 36 without a title give 43.2 + 115.2 - 21.6 = 136.8.
    b.h = 2 * b.pad + b.lineH * (lines + (titled ? 1 : 0)) - 0.6 * h;
    return b;
}

// Always reckons with a sample column. When no line has a sample, the box that legend draws is
// narrower by 4.1 text heights.
int PlotKit::nxlegn(const std::string& buffer)
{
    log(CallLine("nxlegn"));
    auto b = legendLayout(buffer, s_->legLines, s_->legLength, s_->textHeight, !s_->legTitle.empty(),
                          [&](const std::string& t) { return textWidth(t, s_->textHeight); }, true);
    return int(std::lround(b.w));
}

// Samples do not affect the height, so this equals the height legend uses as long as text height,
// title and lines stay the same.
int PlotKit::nylegn(const std::string& buffer)
{
    log(CallLine("nylegn"));
    auto b = legendLayout(buffer, s_->legLines, s_->legLength, s_->textHeight, !s_->legTitle.empty(),
                          [&](const std::string& t) { return textWidth(t, s_->textHeight); }, true);
    return int(std::lround(b.h));
}

// Works out a style for each line, measures the box, places it, and then draws frame, title and
// lines from top to bottom. Curves should be drawn first, since the samples come from curvesDrawn.
void PlotKit::legend(const std::string& buffer, int corner)
{
    log(CallLine("legend").arg(corner));
    requireOpen("legend");
    if (s_->legLines < 1)
        throw PlotError("legend: no legend lines (legini was not called)");
    if (corner < 1 || corner > 8)
        throw PlotError("legend: corner " + std::to_string(corner) + " is outside 1 to 8");
    const double h = s_->textHeight;
    // A legend line shows a sample when its curve was drawn and legpat did not blank it.
    std::vector<LegendStyle> styles(size_t(s_->legLines));
    std::vector<bool> showLine(styles.size()), showSymbol(styles.size());
    bool anySample = false;
    for (size_t i = 0; i < styles.size(); ++i) {
        // Legend line i belongs to the i-th recorded curve. A line without a curve has no sample
        // unless legpat supplies one, and then takes the current colour.
        bool known = i < s_->curvesDrawn.size();
        if (known)
            styles[i] = s_->curvesDrawn[i];
        else
            styles[i].colour = current();
        showLine[i] = known && styles[i].line;
        showSymbol[i] = known && styles[i].symbol >= 0;
        const auto& o = s_->legPatterns[i];
        // An override wins over the curve in both directions: it can hide a sample or add one
        // where no curve was drawn.
        if (o.set) {
            if (o.lineType < 0) showLine[i] = false; else { showLine[i] = true; styles[i].lineType = o.lineType; }
            if (o.symbol < 0) showSymbol[i] = false; else { showSymbol[i] = true; styles[i].symbol = o.symbol; }
            if (o.colour >= 0 && o.colour <= 255) styles[i].colour = colour(o.colour);
        }
        anySample = anySample || showLine[i] || showSymbol[i];
    }
    const bool titled = !s_->legTitle.empty();
    auto box = legendLayout(buffer, s_->legLines, s_->legLength, h, titled,
                            [&](const std::string& t) { return textWidth(t, h); }, anySample);
    double x0, y0;
    if (s_->legPosSet) {
        x0 = s_->legX;
        y0 = s_->legY;
    } else {
        // Corners 1 to 4 are those of the page, counter-clockwise from the lower left, and 5 to 8
        // those of the axis rectangle in the same order, each 20 units inside. A box 390.8 wide at
        // corner 3 of a page 2970 wide starts at x 2559.2 and y 20.
        const double m = 20;
        const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
        switch (corner) {
        case 1: x0 = m; y0 = page_.height - m - box.h; break;
        case 2: x0 = page_.width - m - box.w; y0 = page_.height - m - box.h; break;
        case 3: x0 = page_.width - m - box.w; y0 = m; break;
        case 4: x0 = m; y0 = m; break;
        case 5: x0 = L + m; y0 = B - m - box.h; break;
        case 6: x0 = R - m - box.w; y0 = B - m - box.h; break;
        case 7: x0 = R - m - box.w; y0 = T + m; break;
        default: x0 = L + m; y0 = T + m; break;
        }
    }
    if (s_->frameThickness > 0)
        strokeLine({{x0, y0}, {x0 + box.w, y0}, {x0 + box.w, y0 + box.h}, {x0, y0 + box.h}}, true,
                   s_->frameThickness);
    double y = y0 + box.pad;
    if (titled) {
        putText(s_->legTitle, x0 + box.pad, y, h, 0, 2);
        y += box.lineH;
    }
    const int savedType = s_->lineType;
    for (size_t i = 0; i < box.lines.size(); ++i) {
        double tx = x0 + box.pad;
        if (anySample) {
            // The text hangs from y with height h, so this is the middle of its capitals.
            const double cy = y + h / 2;
            if (showLine[i]) {
                // The stroke is built by hand because strokeLine would use the current colour and
                // line type instead of the curve's.
                Stroke st;
                st.points = {{tx, cy}, {tx + box.sample, cy}};
                st.colour = styles[i].colour;
                st.lineType = styles[i].lineType;
                st.width = 2;
                page_.add(std::move(st));
            }
            if (showSymbol[i]) {
                // drawSymbol asks current() for its colour, so the override is switched on around
                // the call and off again before the line's text is drawn.
                s_->colourOverride = true;
                s_->overrideRgb = styles[i].colour;
                drawSymbol(styles[i].symbol, {tx + box.sample / 2, cy}, s_->symbolHeight);
                s_->colourOverride = false;
            }
            // Moves on even when this line has no sample, which keeps the texts in one column.
            tx += box.sample + box.pad;
        }
        putText(box.lines[i], tx, y, h, 0, 2);
        y += box.lineH;
    }
    s_->lineType = savedType;
}

// ---------------------------------------------------------------- lines and symbols

void PlotKit::strokeLine(std::vector<Point> pts, bool closed, double width)
{
    // A stroke needs two points, and anything shorter is dropped without an error.
    if (pts.size() < 2)
        return;
    Stroke s;
    s.points = std::move(pts);
    s.colour = current();
    // A width of zero or less stands for the normal width of 2 units.
    s.width = width > 0 ? width : 2;
    s.lineType = s_->lineType;
    s.closed = closed;
    page_.add(std::move(s));
}

// Paints the area alone in the colour given, so callers that want a border stroke it afterwards.
// Fewer than three points draw nothing.
void PlotKit::fillPolygon(std::vector<Point> pts, Rgb c)
{
    if (pts.size() < 3)
        return;
    Fill f;
    f.points = std::move(pts);
    f.colour = c;
    page_.add(std::move(f));
}

// The size is the diameter of the circle on which the corners lie. A square symbol of size 30 has
// corners 10.6 units from the centre in x and y, so its sides are about 21.2 long.
void PlotKit::drawSymbol(int sym, Point c, double size)
{
    const double r = size / 2;
    const int saved = s_->lineType;
    // Symbols are drawn solid even while a dashed type is set, and the old type is put back at the
    // end.
    s_->lineType = 0;
    auto ngon = [&](int n, double rot) {
        std::vector<Point> p;
        for (int k = 0; k < n; ++k) {
            double a = rot + 2 * std::numbers::pi * k / n;
            p.push_back({c.x + r * std::cos(a), c.y - r * std::sin(a)});
        }
        return p;
    };
    // Numbers from 16 up are the filled forms of shapes 0 to 5, and below 16 the eight shapes
    // repeat. Symbol 18 is a filled triangle, and 2 and 10 are both the open one.
    const bool filled = sym >= 16;
    const int shape = filled ? sym - 16 : sym % 16;
    std::vector<Point> outline;
    switch (shape % 8) {
    case 0: outline = ngon(4, std::numbers::pi / 4); break;
    case 1: outline = ngon(16, 0); break;
    case 2: outline = ngon(3, std::numbers::pi / 2); break;
    case 3:
        strokeLine({{c.x - r, c.y}, {c.x + r, c.y}});
        strokeLine({{c.x, c.y - r}, {c.x, c.y + r}});
        break;
    case 4:
        strokeLine({{c.x - r, c.y - r}, {c.x + r, c.y + r}});
        strokeLine({{c.x - r, c.y + r}, {c.x + r, c.y - r}});
        break;
    case 5: outline = ngon(4, 0); break;
    case 6: outline = ngon(3, -std::numbers::pi / 2); break;
    default:
        // A square with one diagonal; 0.7 is close to the cosine of 45 degrees, so the line ends
        // near the corners.
        outline = ngon(4, std::numbers::pi / 4);
        strokeLine({{c.x - r * 0.7, c.y - r * 0.7}, {c.x + r * 0.7, c.y + r * 0.7}});
        break;
    }
    // The two crosses leave the outline empty and are finished already, so filling does not apply
    // to them. The fill goes first so that the border lies on top of it.
    if (!outline.empty()) {
        if (filled)
            fillPolygon(outline, current());
        strokeLine(outline, true);
    }
    s_->lineType = saved;
}

void PlotKit::dot() { log(CallLine("dot")); s_->lineType = 1; }
void PlotKit::solid() { log(CallLine("solid")); s_->lineType = 0; }

void PlotKit::lintyp(int type)
{
    log(CallLine("lintyp").arg(type));
    if (type < 0 || type > 7)
        throw PlotError("lintyp: line type " + std::to_string(type) + " is outside 0 to 7");
    s_->lineType = type;
}

void PlotKit::hsymbl(int h) { log(CallLine("hsymbl").arg(h)); s_->symbolHeight = checkedHeight("hsymbl", h); }

void PlotKit::marker(int symbol)
{
    log(CallLine("marker").arg(symbol));
    if (symbol < 0 || symbol > 21)
        throw PlotError("marker: symbol " + std::to_string(symbol) + " is outside 0 to 21");
    s_->markerSymbol = symbol;
}

void PlotKit::incmrk(int every) { log(CallLine("incmrk").arg(every)); s_->markerEvery = every; }

void PlotKit::symbol(int sym, int x, int y)
{
    log(CallLine("symbol").arg(sym).arg(x).arg(y));
    requireOpen("symbol");
    if (sym < 0 || sym > 21)
        throw PlotError("symbol: symbol " + std::to_string(sym) + " is outside 0 to 21");
    drawSymbol(sym, {double(x), double(y)}, s_->symbolHeight);
}

void PlotKit::polcrv(std::string_view mode)
{
    log(CallLine("polcrv").arg(mode));
    const std::string m = upper(mode);
    if (m != "LINEAR" && m != "STAIRS" && m != "STEP")
        throw PlotError("polcrv: unknown mode \"" + trimmed(mode) + "\"");
    s_->polcrv = m;
}

void PlotKit::rline(double x1, double y1, double x2, double y2)
{
    log(CallLine("rline").arg(x1).arg(y1).arg(x2).arg(y2));
    requireAxes("rline");
    Point a, b;
    // Nothing is drawn when either end has no page position.
    if (toPage(x1, y1, a) && toPage(x2, y2, b))
        clippedPolyline({a, b});
}

void PlotKit::rlstrt(double x, double y)
{
    log(CallLine("rlstrt").arg(x).arg(y));
    requireAxes("rlstrt");
    // If the point has no page position the pen counts as lifted, and the next rlconn moves
    // without drawing.
    s_->penSet = toPage(x, y, s_->pen);
}

void PlotKit::rlconn(double x, double y)
{
    log(CallLine("rlconn").arg(x).arg(y));
    requireAxes("rlconn");
    Point p;
    if (!toPage(x, y, p)) {
        // A point that cannot be mapped breaks the line instead of being bridged. For A, a bad
        // point, C and D, only the piece from C to D is drawn.
        s_->penSet = false;
        return;
    }
    if (s_->penSet)
        clippedPolyline({s_->pen, p});
    s_->pen = p;
    s_->penSet = true;
}

void PlotKit::circsp(int spacing)
{
    log(CallLine("circsp").arg(spacing));
    s_->circleSpacing = std::clamp(spacing, 1, 1000);
}

void PlotKit::rlcirc(double x, double y, double r)
{
    log(CallLine("rlcirc").arg(x).arg(y).arg(r));
    requireAxes("rlcirc");
    Point c, e;
    if (!toPage(x, y, c) || !std::isfinite(r) || !toPage(x + r, y, e))
        return;
    // The radius is measured along the x axis and used in both directions, so the figure stays a
    // circle on the page even when the axes are scaled differently.
    const double pr = std::fabs(e.x - c.x);
    if (pr <= 0)
        return;
    // The spacing is the length of one segment in page units. A page radius of 100 with spacing 10
    // gives 62 segments, and the limits keep small circles round and large ones bounded.
    const int n = std::clamp(int(2 * std::numbers::pi * pr / s_->circleSpacing), 16, 2000);
    std::vector<Point> pts;
    // Running to k == n repeats the first point, which closes the circle as an open polyline.
    for (int k = 0; k <= n; ++k) {
        double a = 2 * std::numbers::pi * k / n;
        pts.push_back({c.x + pr * std::cos(a), c.y - pr * std::sin(a)});
    }
    clippedPolyline(pts);
}

void PlotKit::rlsymb(int sym, double x, double y)
{
    log(CallLine("rlsymb").arg(sym).arg(x).arg(y));
    requireAxes("rlsymb");
    if (sym < 0 || sym > 21)
        throw PlotError("rlsymb: symbol " + std::to_string(sym) + " is outside 0 to 21");
    Point p;
    if (toPage(x, y, p))
        drawSymbol(sym, p, s_->symbolHeight);
}

void PlotKit::rlvec(double x1, double y1, double x2, double y2, int arrow)
{
    log(CallLine("rlvec").arg(x1).arg(y1).arg(x2).arg(y2).arg(arrow));
    requireAxes("rlvec");
    Point a, b;
    if (!toPage(x1, y1, a) || !toPage(x2, y2, b))
        return;
    strokeLine({a, b});
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (arrow == 0 || len <= 0)
        return;
    // The thousands digit of arrow sets the head length, with 0 counted as 1: 2301 gives 10 + 5 *
    // 2 = 20 units. Half the vector length is the upper limit, so short vectors keep a visible
    // shaft.
    const double head = std::min(len / 2, 10.0 + 5.0 * std::clamp((arrow / 1000) % 10, 1, 9));
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    // The two rear corners lie one head length behind the tip and 0.35 of it to either side, so 7
    // units for a head of 20.
    Point l{b.x - head * ux + head * 0.35 * uy, b.y - head * uy - head * 0.35 * ux};
    Point r{b.x - head * ux - head * 0.35 * uy, b.y - head * uy + head * 0.35 * ux};
    fillPolygon({b, l, r}, current());
}

int PlotKit::nxposn(double x)
{
    log(CallLine("nxposn").arg(x));
    requireAxes("nxposn");
    double v = mapX(x);
    // The clamp keeps the rounded value within int, and a position that is not finite is returned
    // as 0.
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e9, 1e9))) : 0;
}

int PlotKit::nyposn(double y)
{
    log(CallLine("nyposn").arg(y));
    requireAxes("nyposn");
    double v = mapY(y);
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e9, 1e9))) : 0;
}

// ---------------------------------------------------------------- bars

void PlotKit::barwth(double width)
{
    log(CallLine("barwth").arg(width));
    // The sign carries meaning: bars takes a positive width as a fraction of the bar spacing and a
    // negative one as page units.
    if (!std::isfinite(width) || width == 0)
        throw PlotError("barwth: width must be a non-zero number");
    s_->barWidth = width;
}

void PlotKit::bargrp(int count, double gap)
{
    log(CallLine("bargrp").arg(count).arg(gap));
    if (count < 1 || count > 100 || !std::isfinite(gap))
        throw PlotError("bargrp: group size out of range");
    s_->barGroup = count;
    s_->barGap = gap;
    // The next call of bars starts again with the first member of the group.
    s_->barMember = 0;
}

void PlotKit::drawBar(double x, double y1, double y2, double halfWidth, double shift)
{
    Point a, b;
    if (!toPage(x, y1, a) || !toPage(x, y2, b))
        return;
    const double cx = a.x + shift;
    // The bar is cut to the axis rectangle by hand. T and B are sorted because y2 may lie on
    // either side of y1.
    const double L = std::max(cx - halfWidth, s_->axX), R = std::min(cx + halfWidth, s_->axX + s_->axW);
    const double T = std::max(std::min(a.y, b.y), s_->axY - s_->axH), B = std::min(std::max(a.y, b.y), s_->axY);
    // A bar without height passes, since B equals T, and shows as a line, while one pushed out
    // sideways is dropped.
    if (R <= L || B < T)
        return;
    std::vector<Point> box{{L, T}, {R, T}, {R, B}, {L, B}};
    const int pat = s_->pattern;
    if (pat >= 16) {
        fillPolygon(box, current());
    } else if (pat > 0) {
        // hatching: diagonal lines clipped to the bar, their direction and spacing by pattern
        const double spacing = 12.0 + 2.0 * (pat % 4);
        const bool rising = pat % 2 == 1;
        // d is the distance from a corner measured along the bar's sides, so it runs up to width
        // plus height. In a bar 40 wide and 100 high, an odd pattern at d = 60 joins the point 60
        // above the bottom on the left edge to the point 20 above it on the right edge.
        for (double d = spacing; d < (R - L) + (B - T); d += spacing) {
            std::vector<Point> line;
            if (rising) // x - L + (B - y) = d
                line = {{L + std::max(0.0, d - (B - T)), B - std::min(d, B - T)},
                        {L + std::min(d, R - L), B - std::max(0.0, d - (R - L))}};
            else        // x - L + (y - T) = d
                line = {{L + std::max(0.0, d - (B - T)), T + std::min(d, B - T)},
                        {L + std::min(d, R - L), T + std::max(0.0, d - (R - L))}};
            Stroke st;
            st.points = std::move(line);
            st.colour = current();
            st.width = 1;
            page_.add(std::move(st));
        }
    }
    const int saved = s_->lineType;
    // The outline stays solid whatever line type is set for curves.
    s_->lineType = 0;
    strokeLine(box, true);
    s_->lineType = saved;
}

void PlotKit::bars(const double* x, const double* y1, const double* y2, int n)
{
    {
        CallLine l("bars");
        size_t m = n > 0 ? size_t(n) : 0;
        // A null array is logged as empty, so the call can be recorded before the check below
        // refuses it.
        l.arg(std::span<const double>(x, x ? m : 0)).arg(std::span<const double>(y1, y1 ? m : 0));
        l.arg(std::span<const double>(y2, y2 ? m : 0)).arg(n);
        log(std::move(l));
    }
    requireAxes("bars");
    if (n < 0 || (n > 0 && (!x || !y1 || !y2)))
        throw PlotError("bars: bad point count or missing arrays");
    if (n == 0)
        return;
    // bar width: a fraction of the narrowest spacing of the bars, or page units when negative
    double spacing = 0;
    // Distances are taken on the page, so they suit any axis scaling. Neighbours are compared in
    // the order given, and equal positions are passed over because they would give zero width.
    for (int i = 1; i < n; ++i) {
        const double d = std::fabs(mapX(x[i]) - mapX(x[i - 1]));
        if (std::isfinite(d) && d > 0 && (spacing == 0 || d < spacing))
            spacing = d;
    }
    // With a single bar, or with all bars at one place, a tenth of the axis length stands in for
    // the spacing.
    if (spacing == 0)
        spacing = s_->axW / 10;
    // A width of 0.75 at a spacing of 100 gives 75 units for the whole group, and a width of -40
    // gives 40 units at any spacing.
    const double full = s_->barWidth > 0 ? s_->barWidth * spacing : -s_->barWidth;
    double half = full / 2 / s_->barGroup;
    double shift = 0;
    if (s_->barGroup > 1) {
        // Each call draws one member of the group, and the members are spread evenly around the x
        // position. With 75 units for three members each gets 25, and the shifts are -25, 0 and
        // 25.
        const int m = s_->barMember % s_->barGroup;
        // A positive gap is a fraction of a member's width and a negative one is in page units. A
        // gap of 0.2 on 25 units is 5, which cuts the half width from 12.5 to 10, and the floor of
        // 0.5 keeps a bar visible under a wide gap.
        const double gap = s_->barGap > 0 ? s_->barGap * 2 * half : -s_->barGap;
        shift = (m - (s_->barGroup - 1) / 2.0) * (2 * half);
        half = std::max(half - gap / 2, 0.5);
        // The count wraps after the last member, so the following call starts the next group at
        // the left again.
        s_->barMember = (s_->barMember + 1) % s_->barGroup;
    }
    for (int i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y1[i]) && std::isfinite(y2[i]))
            drawBar(x[i], y1[i], y2[i], half, shift);
}

} // namespace plotkit
