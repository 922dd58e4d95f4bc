#pragma once
// The COMTRADE export: curves of the curve store written as a configuration
// file and a data file, after a dialogue of tagged lines.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <vector>

namespace pp {

// What the export remembers from one export to the next.
struct ComtradeExportMemory {
    int bits = 16;
    bool binary = false;  // the remembered data form
    int lastDigital = 0;  // the last DIGITAL= value, for its confirmation line
};

// The notice of the COMTRADE command.
void comtradeNotice(Session& s, Console& con);
// Why a frequency scan becomes no COMTRADE record (Murvain and Tessiva).
std::string comtradeScanRefusal();

// Writes the variables `vars` (1-based, in channel order). Returns true when
// both files were written; a refusal or the end of input writes nothing.
bool COMTRADE(Session& s, Console& con, ComtradeExportMemory& mem, const std::vector<int>& vars);

// How the n times t[0..n-1] (ascending, n >= 2) are spaced: `uneven` when a
// time strays from the even grid of their mean step by more than a hundredth
// of a step, where a reader following one sampling rate would misplace
// samples; a COMTRADE configuration then gives no rate and the time stamps
// time the samples.
struct Sampling {
    bool uneven = false;
    double shortest = 0, longest = 0; // steps
};
Sampling sampling(const double* t, int n);

// The files of the folder that share the stem of `base`, each as its size in
// 14 columns, two blanks and its name.
std::vector<std::string> sameStemListing(const std::string& base);

} // namespace pp
