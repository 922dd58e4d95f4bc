// What the line and cable readers hand to the plot routines: the modal
// tables they fill and the one interface through which every plot reaches
// CPPLOT and, when NOGNU is 0, GPPLOT.
#pragma once

#include "postproc/plot/ParameterPlot.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace pp {

class Console;
struct Session;

constexpr int kMaxModes = 20;

// One quantity per frequency and mode; a cell no row filled holds the
// table's blank: NaN as a rule, which the plot routines leave out.
class ModalTable {
public:
    explicit ModalTable(double blank = std::numeric_limits<double>::quiet_NaN()) : blank_(blank) {}
    // Rows grow with the listing; modes outside 1..20 are not kept.
    void set(std::size_t row, int mode, double v);
    double at(std::size_t row, int mode) const;
    // Curves 1..modes over rows 1..rows, ready for a plot.
    std::vector<std::vector<double>> curves(std::size_t rows, int modes) const;
    // Every kept value multiplied by f.
    void scale(double f);

private:
    double blank_;
    std::vector<std::array<double, kMaxModes>> rows_;
};

// "MODE" and the number right-aligned in 3 columns.
std::string modeName(int m);
std::vector<std::string> modeNames(int count);

// The notices of a listing that leaves a plot empty or holds modes the
// tables cannot keep.
void nothingToPlot(Console& con, const std::string& listingName, const std::string& what);
void modesLeftOut(Console& con, const std::string& listingName);

// A plot against frequency with both scale requests at -1.
ParameterPlot modalPlot(const std::vector<double>& freq, std::vector<std::vector<double>> curves,
                        const std::string& title1, const std::string& title2, const std::string& yName,
                        const std::vector<std::string>& names, int legend);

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
