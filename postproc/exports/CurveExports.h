#pragma once
// The curve exports armed by a command: the PISA plot file (SAVE), the relay
// test file (RELAY, a WIDE plot file), the CSV
// file of stored curves (CSV) and of the plot just drawn (WRITECSV), and the
// WIDE file joining the curves of two plot files (JOIN), the PSS curve file
// (WRITEPSS) and the type-1 source cards (TYPE1). Each writes its file
// whole under a temporary name or leaves nothing. wireCurveExports also puts
// the matrix and MATHCAD exports (MatrixExports.h, MathcadExport.h) in their
// slots.
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace pp {

// The request of an export: curve k is variable vars[k-1].
std::vector<int> requestedVariables(const Session& s);

// The date and time of writing; a seam so that tests fix the clock.
using ExportClock = std::function<std::tm()>;
std::tm localNow();

// "DD-MMM-YY  HH.MM.SS" of a calendar time.
std::string time19(const std::tm& t);

void SAVE(Session& s, Console& con, const std::vector<int>& vars, const std::tm& now);
void CSV(Session& s, Console& con, const std::vector<int>& vars);
void RELAY(Session& s, Console& con, const std::vector<int>& vars);
void TYPE1(Session& s, Console& con, const std::vector<int>& vars);
// Named by the loaded file and the export counter NEXPORT.
void WRITEPSS(Session& s, Console& con, const std::vector<int>& vars);
// The loaded file's folder and stem (up to the stem's first point), an
// 8-character stem cut to 6 and a 7-character one to 5 unless `shorten` is
// false; and the counter as the exports number their files.
std::string exportBase(const std::string& loadedName, bool shorten = true);
std::string exportNumber(int n);
void WRITECSV(Session& s, Console& con, const DrawSettings& d);

// The first half of a join, kept in memory until the second.
struct JoinHalf;
struct JoinMemory {
    std::shared_ptr<JoinHalf> first;
};
// Phase `phase` (1 or 2) of a join of the requested curves.
void JOIN(Session& s, Console& con, JoinMemory& mem, const std::vector<int>& vars, int phase);

// Puts the exports into their slots of the command loop.
void wireCurveExports(PlotRoutines& plot, ExportClock clock = localNow);

} // namespace pp
