// The routines the command loop calls to parse requests, write the outputs
// that replace a drawing, and draw. Each is a function slot that main wires
// to the module that builds it; tests wire recording fakes. A slot left
// empty does nothing (a parser left empty finds no curve).
//
// Every routine takes the session: the request state (s.next), the plot
// arrays (s.shared.plot: XPLOT, YPLOT as GO left them), the curve store and
// the settings are read from there. What differs per drawing is handed over
// in one DrawSettings value that GO builds.
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pp {

// Calls a slot when it is wired; an empty slot does nothing.
template <class F, class... A>
void callSlot(const F& f, A&&... a)
{
    if (f)
        f(std::forward<A>(a)...);
}

using CurveList = std::array<int, NextPlotState::MAXCURVE>;
using SignList = std::array<double, NextPlotState::MAXCURVE>;

// The arguments of one drawing, as GO hands them to COMPLOT, MCCPLOT,
// COMMCCPLOT, MGGPLOT, GGPLOT, BODE, GBODE, POLAR and WRITECSV.
struct DrawSettings {
    int IFIRST = 1, ILAST = 0; // plotted window within the plot arrays
    int NCURVE = 0;            // curves (columns of YPLOT) to draw
    int NPLOT = 0;             // plot counter: numbers the output files
    std::string SUPTIT, TITLE2, TITLE3, TITLE4; // 60 characters each
    // Legend of each curve: LEGEND (15) for plot-file input, LEGCOM (32)
    // for COMTRADE input.
    std::array<std::string, NextPlotState::MAXCURVE> LEGEND;
    std::array<std::string, 9> VARLAB; // panel labels, 15 each
    std::string XAXTIT;                // 60
    std::string YLABEL;                // 50
    int IXY = 0;
    int ILOGF = 0;  // -1 when the abscissa is log frequency
    int IFREQ = 0;  // 1 when the abscissa is hertz
    int ILOGX = -1, ILOGY = -1;
    int IHSPL4 = 0, JGABOR = 0;
    SignList FACT{}, OFFS{}, YLIM1{}, YLIM2{};
    double PTMIN = 0.0, PTMAX = 0.0; // window in the display unit
    double YMIN = 0.0, YMAX = 0.0;   // common vertical range; 0 and 0 automatic
    Settings set;                    // device and drawing switches, sizes
    std::string FONTNAME, FONTFILE;
    std::string FILENAME, TIME19;
    int NOLOG = 0;
};

// Result of GETFUNC: one entry per curve.
struct FuncRequest {
    CurveList KFUNC{};  // 0 plain, 1 RMS, 2 INTEGRAL, 3 DERIVATIVE, 4 I2T, 5 POWER, 6 ENERGY, 7 sum
    CurveList KPLOT{};  // variable (signed: a negative number reverses the names)
    CurveList KPLOT2{}; // second variable of POWER and ENERGY
    std::array<std::vector<int>, NextPlotState::MAXCURVE> SUMLIST; // signed variables a sum adds
};

// The period a one-period analysis takes, as the FOURIER dialogue fixed it:
// from the plot arrays' row ICERO on, `origin` to TEND seconds, and its
// IPOINTS samples of every curve the analysis needs, equally spaced over
// exactly one period (the plot's own points when they are, else
// interpolated), in rows 1..IPOINTS of `samples`; a row after them holds the
// next sample when the record reaches it.
struct FourierWindow {
    int ICERO = 1, IPOINTS = 0;
    double TIME0 = 0.0, TEND = 0.0;
    double origin = 0.0; // the time the samples' phases refer to: sample i at origin + i·T/IPOINTS
    PlotArrays samples;
};

struct PlotRoutines {
    using Plain = std::function<void(Session&, Console&)>;
    using Draw = std::function<void(Session&, Console&, const DrawSettings&)>;

    // Request parsers: fill the curve list and signs, return the count
    // (0 when nothing valid was named; the parser gives its own message).
    std::function<int(Session&, Console&, const std::string& line, CurveList& kplot, SignList& signc)> GETVAR, GETCOM;
    // Function request: returns the curve count.
    std::function<int(Session&, Console&, const std::string& line, FuncRequest& req)> GETFUNC;

    // Lists of the first curve of the last drawing (XPLOT, column 1 of YPLOT).
    std::function<void(Session&, Console&, const std::string& name1, const std::string& name2)> ZEROES, PEAKS;

    // Exports that replace a drawing; they read the request and the curve store.
    Plain RELAY, CSV, MATLAB, SAVE, TYPE1, MATHCAD, MATKA, WRITEPSS;

    // Automatic scaling and the tables of extrema (s.next CMIN, CMAX, TCMIN, TCMAX).
    std::function<void(Session&, int ncurve)> AUTFACT; // sets s.next.FACT
    Plain EXTREMA;
    std::function<void(Session&, Console&, int logSwitch)> AUTLIST;

    // Special plots and outputs of GO.
    Draw BODE, GBODE, POLAR;
    Plain JOIN;  // s.next.KJOIN tells the half
    Plain KIZIL; // s.next.NKIZ numbers the file
    Plain IMPED; // leaves resistance and reactance in columns 1 and 2 of YPLOT

    // Drawing routines and the scripts and files written after a drawing.
    Draw COMPLOT, MCCPLOT, COMMCCPLOT, MGGPLOT, GGPLOT, WRITECSV;

    // Paths of other commands that GO hands over to.
    Plain harmonicSources; // GO with the harmonic-source switch on
    Plain comtradeExport;  // GO with the COMTRADE export switch on
    // Sequence components replace the three curves; false stops the command.
    std::function<bool(Session&, Console&)> sequence;
    Plain shaftGo; // GO with the shaft switch on
    // The shaft loss-of-life study of one curve's values within the window.
    std::function<void(Session&, Console&, const std::vector<double>& values, int KFILE)> SHAFT;

    // FOURIER on a time-domain file once its window is known, the plot
    // arrays filled: the one-period analysis of the first curve with its
    // spectrum, derating plot and scripts; or, with the harmonic-source
    // switch on, every requested curve analysed silently into a card file.
    using Fourier = std::function<void(Session&, Console&, const FourierWindow&)>;
    Fourier fourierPeriod, fourierSources;

    // SLOPE with a time: the slopes of the request's curves at that time,
    // within the window s.next.IFIRST .. s.next.ILAST.
    std::function<void(Session&, Console&, double time)> SLOPE;
    // SCAN PLOT: the request's curves of a frequency scan within PTMIN .. PTMAX.
    Plain SCANPLOT;
};

} // namespace pp
