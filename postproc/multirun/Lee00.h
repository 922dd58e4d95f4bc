#pragma once
// A series of plot files (case.001, case.002, ...) beside the open file,
// one variable of each collected into the surface table.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <string>

namespace pp {

struct StudyRoutines;

// Name of file i of the series of `open`: its folder and the last
// component up to its first ".", then "." and i in `digits` digits.
std::string seriesName(const std::string& open, int i, int digits);

// Digits of the series of `open`: four when NENERG passes 999, or when
// stem.001 is missing and stem.0001 exists (run files of 1000 runs and
// more carry NENERG 0); else three.
int seriesDigits(const Console& con, const std::string& open, int nenerg);

// Reads every file of the series of FILENAME and keeps variable |curve| of
// each as a column of SURFTAB (rows NPOINT of the open file), the points'
// abscissa in SURFAXIS. The series ends before the first file that is
// missing, that a reader refuses, whose point count differs or that lacks
// the variable; the screen names such a file. Returns the rows in `points`
// and the columns in `files` (0 when file 1 is missing). FILENAME, KFORM
// and NOLOG are the open file's again on return; the store holds the last
// file read.
void LEE00(Session& s, Console& con, int curve, int& points, int& files);

// Hands PCVP's series and its text tables to LEE00 and BIN2TXT.
void wireSeries(StudyRoutines& routines);

} // namespace pp
