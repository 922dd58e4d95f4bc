// PHASOR: the steady-state phasors of a listing, listed, chosen by number or
// name, given titles and drawn as phasor diagrams, in a dialogue of its own
// under the prompt "PHASOR:".
#pragma once

#include "postproc/plot/DevicePass.h"

#include <array>
#include <string>

namespace pp {

class Console;
struct Session;
struct StudyRoutines;

// The whole command for the command line in s.run.TYPED. STOP at its
// prompt ends the program.
void HFASOR(Session& s, Console& con, const PlotOutput& out = {});

// The title dialogue over the four title lines.
void ETIFAS(Console& con, std::array<std::string, 4>& titles, const std::string& osname, int kfile);

// Puts PHASOR and SSO into the command loop's study slots.
void wireSteadyState(StudyRoutines& study);

} // namespace pp
