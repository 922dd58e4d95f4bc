// The studies the plot path runs on the requested curves (the symmetrical
// components of three curves with their CSV file, the shaft window), and the
// TYPE and SHAFT commands.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/dispatch.h"
#include "postproc/commands/session.h"

#include <string>
#include <vector>

namespace pp {

// GO with the sequence switch on: the three plotted curves become their
// zero, positive and negative sequence components (instantaneous values, or
// RMS values when KSEQIN is negative), each at the last point of its
// one-period window, the first period 0. False when the plot must not go on.
bool sequenceComponents(Session& s, Console& con);

// File name of the components of plot `nplot`: sequence07.csv, sequence123.csv.
std::string sequenceFileName(int nplot);

// GO, TIME and ALL TIME with the shaft switch on: the one requested curve's
// stored values within TMIN..TMAX handed to the study slot.
void shaftWindow(Session& s, Console& con, const PlotRoutines& r);

// The pager's argument vector for TYPE: the name is one argument, and a name
// beginning with "-" is passed as a path, never as an option.
std::vector<std::string> typeArgv(const std::string& name);

// TYPE and SHAFT.
void onType(const CommandCall& c);
void onShaft(const CommandCall& c);

// Fills `sequence` and `shaftGo`; `r` must outlive its slots.
void wireStudies(PlotRoutines& r);

} // namespace pp
