// What the line and cable readers hand to the plot routines: the modal
// tables they fill and the one interface through which every plot reaches
// CPPLOT and, when NOGNU is 0, GPPLOT.
#pragma once

#include "postproc/plot/ParameterPlot.h"

#include <array>
#include <string>
#include <vector>

namespace pp {

class Console;
struct Session;

constexpr int kMaxModes = 20;

// One quantity per frequency and mode; a cell no row filled stays NaN, which
// the plot routines leave out.
class ModalTable {
public:
    void set(std::size_t row, int mode, double v);
    // Curves 1..modes over rows 1..rows, ready for a plot.
    std::vector<std::vector<double>> curves(std::size_t rows, int modes) const;

private:
    std::vector<std::array<double, kMaxModes>> rows_;
};

// "MODE" and the number right-aligned in 3 columns.
std::string modeName(int m);
std::vector<std::string> modeNames(int count);

class ModalPlotter {
public:
    virtual ~ModalPlotter() = default;
    // Draws the plot; CPPLOT may set plot.yScale to 1. The gnuplot script
    // follows when gnu is true.
    virtual void draw(ParameterPlot& plot, bool gnu) = 0;
};

// The plotter of the running program: the session's settings and the two
// file counters the caller keeps for the whole run.
class SessionPlotter : public ModalPlotter {
public:
    SessionPlotter(Session& s, Console& con, int& cpCounter, int& gpCounter)
        : s_(s), con_(con), cp_(cpCounter), gp_(gpCounter) {}
    void draw(ParameterPlot& plot, bool gnu) override;

private:
    Session& s_;
    Console& con_;
    int& cp_;
    int& gp_;
};

} // namespace pp
