// AGFPLOT: reads the fitter's result file (.agf) and plots every fitted item
// in it: the order tables (SD and AIC against the model order), the theory
// against the fitted frequency response, and the step responses.
#pragma once

#include "postproc/studies/FittedPlots.h"

#include <string>

namespace pp {

class Console;
struct Session;

// Where the pages go: the running program draws them and writes their
// scripts; a test keeps them.
class FittedPlotter {
public:
    virtual ~FittedPlotter() = default;
    // One page of `agf`, numbered `counter`; the writer may turn a y mode linear.
    virtual void draw(FittedPage& page, const FittingArrays& agf, int counter) = 0;
};

struct AgfplotRun {
    std::string commandLine; // the line as typed
    int kfile = 0;           // 1: answers come from the command file
    int nolog = 0;
};

// The whole command. `agf` is re-made for every page and `counter` raised
// before each. A damaged file ends the command with a message naming the
// file and the line; the pages drawn before stay.
void AGFPLOT(const AgfplotRun& run, Console& con, FittingArrays& agf, int& counter, FittedPlotter& plotter);

// The plotter of the running program: the session's devices, and the
// scripts unless NOGNU is set.
class SessionFittedPlotter : public FittedPlotter {
public:
    SessionFittedPlotter(Session& s, Console& con) : s_(s), con_(con) {}
    void draw(FittedPage& page, const FittingArrays& agf, int counter) override;

private:
    Session& s_;
    Console& con_;
};

} // namespace pp
