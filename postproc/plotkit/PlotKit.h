#pragma once
// The plotting kit: its routines under their own names, as members of one kit
// object, so that one PlotKit is one drawing and nothing is shared between
// drawings. A cycle runs from disini() to disfin(); disfin() writes the file
// named by setfil() in the format chosen by metafl(), or shows the picture in
// a window on the screen ("XWIN") until the key given to winkey() is pressed.
//
// Page units: the page is 2970 x 2100 by default ("DA4L"), origin in the
// upper-left corner, y downwards; axspos() gives the lower-left corner of an
// axis system. Texts are the post-processor's 8-bit (Windows-1252) texts.
//
// With a Recorder every call is logged as one line (the test seam of every
// drawing routine); with Output::RecordOnly no file and no window is made.
#include "postproc/plotkit/Fonts.h"
#include "postproc/plotkit/Page.h"
#include "postproc/plotkit/Recorder.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plotkit {

class PlotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Output { Devices, RecordOnly };

enum class Device { None, Hpgl, Cgm, Wmf, Java, Png, Pdf, Ppm, Eps, Bmp, Gif, Svg, Screen };

// Parses a metafl() keyword ("PNG ", "PSCL", "XWIN", ...); Device::None when unknown.
Device deviceFromName(std::string_view name);

class PlotKit {
public:
    explicit PlotKit(Recorder* recorder = nullptr, Output output = Output::Devices);
    ~PlotKit();
    PlotKit(const PlotKit&) = delete;
    PlotKit& operator=(const PlotKit&) = delete;

    // --- devices, files, page -------------------------------------------
    void metafl(std::string_view device);
    void setfil(std::string_view file);
    void filmod(std::string_view mode);    // "DELETE" replaces, "NEW" refuses an existing file
    void setpag(std::string_view format);  // "DA4L", "DA4P", "DA3L", "DA3P", "USAL", "USAP"
    void page(int width, int height);
    void pagmod(std::string_view mode);    // "LAND", "PORT", "NONE"
    void scrmod(std::string_view mode);    // "REVERS", "NOREV", "AUTO"
    void window(int x, int y, int width, int height);
    void winsiz(int width, int height);
    void winkey(std::string_view key);
    void disini();
    void disfin();
    void reset(std::string_view what);     // "ALL" or one routine's name
    void nochek();
    void pagera();
    void frame(int thickness);

    // --- colours and patterns ---------------------------------------------
    void setvlt(std::string_view table);   // "SMALL", "RAIN", "GREY", "VGA"
    void setclr(int index);
    void surclr(int top, int bottom);
    void shdpat(int pattern);

    // --- fonts and text sizes ---------------------------------------------
    void simplx();
    void disalf();
    void complx();
    void duplx();
    void triplx();
    void serif();
    void helve();
    void tffont(std::string_view file);
    void shdcha();
    void chawth(double ratio);
    void fixspc(double factor);
    void height(int h);
    void hname(int h);
    void htitle(int h);
    void angle(int degrees);

    // --- axis systems -----------------------------------------------------
    void axspos(int x, int y);
    void axslen(int width, int height);
    void axsscl(std::string_view scale, std::string_view axes);  // "LIN", "LOG"
    void axstyp(std::string_view type);                         // "RECT", "CROSS"
    void axends(std::string_view option, std::string_view axes);  // "NONE", "ENDS", "FIRST", "LAST", "NOENDS"
    void labels(std::string_view type, std::string_view axes);  // "FLOAT", "EXP", "FEXP", "LOG", "NONE"
    void labdig(int digits, std::string_view axes);
    void labdis(int distance, std::string_view axes);
    void getlab(std::string& x, std::string& y, std::string& z);  // label types, 5 characters each
    void ticks(int count, std::string_view axes);
    void ticpos(std::string_view position, std::string_view axes);  // "LABELS", "REVERS", "CENTER"
    void logtic(std::string_view mode);                              // "AUTO", "FULL", "NONE"
    void setgrf(std::string_view lowerX, std::string_view leftY, std::string_view upperX,
                std::string_view rightY);  // "NAME", "LABELS", "TICKS", "LINE", "NONE"
    void name(std::string_view text, std::string_view axes);
    void namdis(int distance, std::string_view axes);
    void graf(double xa, double xe, double xor_, double xstep, double ya, double ye, double yor, double ystep);
    void endgrf();
    void box2d();
    void grid(int nx, int ny);
    void grdpol(int ncircles, int nrays);
    void cross();
    void addlab(std::string_view text, double value, int tick, std::string_view axis);

    // --- titles -----------------------------------------------------------
    void titlin(std::string_view text, int line);
    void vkytit(int shift);
    void title();

    // --- curves, lines, symbols -------------------------------------------
    void curve(const double* x, const double* y, int n);
    void polcrv(std::string_view mode);  // "LINEAR", "STAIRS", "STEP"
    void dot();
    void solid();
    void lintyp(int type);
    void hsymbl(int h);
    void marker(int symbol);
    void incmrk(int every);
    void symbol(int symbol, int x, int y);
    void rline(double x1, double y1, double x2, double y2);
    void rlstrt(double x, double y);
    void rlconn(double x, double y);
    void rlcirc(double x, double y, double r);
    void circsp(int spacing);
    void rlsymb(int symbol, double x, double y);
    void rlvec(double x1, double y1, double x2, double y2, int arrow);
    int nxposn(double x);
    int nyposn(double y);

    // --- texts and numbers ------------------------------------------------
    void messag(std::string_view text, int x, int y);
    void numfmt(std::string_view format);  // "FLOAT", "EXP", "FEXP", "LOG"
    void number(double value, int digits, int x, int y);

    // --- legends ----------------------------------------------------------
    void legini(std::string& buffer, int lines, int lineLength);
    void legpat(int lineType, int thickness, int symbol, int colour, int pattern, int line);
    void leglin(std::string& buffer, std::string_view text, int line);
    void legtit(std::string_view text);
    void legpos(int x, int y);
    void legend(const std::string& buffer, int corner);
    int nxlegn(const std::string& buffer);
    int nylegn(const std::string& buffer);

    // --- bars -------------------------------------------------------------
    void bars(const double* x, const double* y1, const double* y2, int n);
    void barwth(double width);
    void bargrp(int count, double gap);

    // --- 3-D --------------------------------------------------------------
    void proj3d(std::string_view projection);  // "ORTHO", "PERSP"
    void view3d(double x, double y, double z, std::string_view mode);  // "ABS"
    void graf3d(double xa, double xe, double xor_, double xstep, double ya, double ye, double yor, double ystep,
                double za, double ze, double zor, double zstep);
    // zmat holds xCount x yCount values, row-major: element (i, j) at zmat[i * yCount + j].
    void surmat(const double* zmat, int xCount, int yCount, int xStep, int yStep);
    void grid3d(int nx, int ny, std::string_view option);  // "BOTTOM", "BACK", "ALL"

    // The last finished picture (kept after disfin for tests and tools).
    const Page& lastPage() const { return last_; }

private:
    struct State;
    struct Axis;
    std::unique_ptr<State> s_;
    Recorder* recorder_;
    Output output_;
    mutable FontBook fonts_;
    Page page_;
    Page last_;

    void log(CallLine line);
    void requireOpen(const char* routine) const;
    void requireAxes(const char* routine) const;
    void resetParameters();

    // layout helpers (PlotKitAxes.cpp, PlotKitDraw.cpp)
    Rgb colour(int index) const;
    Rgb current() const;
    void strokeLine(std::vector<Point> pts, bool closed = false, double width = 0);
    void fillPolygon(std::vector<Point> pts, Rgb colour);
    void putText(const std::string& text8, double x, double y, double h, int hAlign, int vAlign, double angle = 0);
    double textWidth(const std::string& text8, double h) const;
    double mapX(double v) const;
    double mapY(double v) const;
    bool toPage(double x, double y, Point& p) const;
    void drawSymbol(int symbol, Point at, double size);
    void clippedPolyline(const std::vector<Point>& pts);
    void drawAxis(Axis& a, bool horizontal, double pos, int side, std::string_view mode);
    void drawLabelsOf(Axis& a, bool horizontal, double pos, int side, bool withLabels, double& extent);
    void drawBar(double x, double y1, double y2, double halfWidth, double shift);
    std::string formatLabel(const Axis& a, double value, std::string& sup) const;
    void drawGraf3dAxes();
    Point project3d(double x, double y, double z) const;
    std::string fontFamily() const;
    void writeDevice();
};

} // namespace plotkit
