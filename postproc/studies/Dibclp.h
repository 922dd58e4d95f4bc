// DIBCLP: the cross-sections of the line and cable cases of an engine data
// case, each drawn on equal axes on every enabled output device as soon as it
// has been read.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/studies/DataCase.h"

namespace pp {

class Console;
struct Session;
struct StudyRoutines;

// The axis system of one case and the radius of the conductor marks.
struct CrossSectionAxes {
    double XLO = 0, XHI = 0, XSTEP = 0, YLO = 0, YHI = 0, YSTEP = 0;
    double RMARK = 0.1;
};
CrossSectionAxes crossSectionAxes(const CrossSection& c);

// Draws the case on one device row, after the pass's opening.
void drawCrossSection(FramePass& pass, const CrossSection& c, const CrossSectionAxes& ax, Session& s);

// The whole command for the session's last command line. `counter` numbers
// the drawings of the program run.
void DIBCLP(Session& s, Console& con, int& counter, const PlotOutput& out = {});

// Puts the command into the command loop's study slot.
void wireCrossSections(StudyRoutines& study);

} // namespace pp
