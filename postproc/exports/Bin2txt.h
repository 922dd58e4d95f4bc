#pragma once
// The surface table as text: srfceNNN.txt holds the table (after its axis
// line when asked), extreNNN.txt the smallest and largest value of each row.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <filesystem>

namespace pp {

// Writes rows j = 1..m of n values each, SURFTAB(1..n, j), into the working
// folder (or `folder`). axis = 1 writes SURFAXIS(1..n) first. nn numbers the
// files in three digits, more from 1000. Both files appear whole or not at
// all; a table smaller than n by m throws std::invalid_argument and writes
// nothing.
void BIN2TXT(const AnalysisResults& res, int n, int m, int axis, int nn, const std::filesystem::path& folder = {});

// BIN2TXT into the working folder for a command: a table that cannot be
// written is reported and the command goes on to its plots.
void writeSurfaceText(Console& con, const AnalysisResults& res, int n, int m, int axis, int nn);

} // namespace pp
