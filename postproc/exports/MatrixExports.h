#pragma once
// The curves as named column vectors for matrix programs: the text matrix
// file of MATLAB (.mat, loaded by Octave as well) and the list assignments
// of MATKA (.m, Mathematica). Both are named by the loaded file and the
// export counter NEXPORT, which the command loop has just raised.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <ctime>
#include <string>
#include <vector>

namespace pp {

// Today's date and the time of day of a clock reading (the clock is a seam:
// tests fix it).
void GETDAT(const std::tm& clock, int& day, int& month, int& year);
void GETTIM(const std::tm& clock, int& hour, int& minute, int& second);
// Day of the week of a Gregorian date: 0 Saturday, 1 Sunday, ..., 6 Friday.
int JDAY(int day, int month, int year);

// The shortest text that reads back to the same double, as each program
// reads numbers (Mathematica: a point in every number and "*^" before the
// exponent).
std::string matlabNumber(double v);
std::string mathematicaNumber(double v);

void MATLAB(Session& s, Console& con, const std::vector<int>& vars, const std::tm& now);
void MATKA(Session& s, Console& con, const std::vector<int>& vars);

} // namespace pp
