// Multipliers, offsets and per-window limits of the current request, and
// the automatic multipliers that bring every curve to the same peak size.
// The vectors hold one entry per curve; only the first `ncurve` are touched.
#pragma once

#include <span>
#include <string_view>

namespace pp {

class Console;

// Shows the multipliers and reads new ones. `autoreq` is 1 on return when
// the answer asked for automatic scaling, else -1.
void FACTORS(Console& con, std::span<double> fact, int ncurve, int& autoreq, int kfile, int nolog);

// Shows the offsets and reads new ones.
void OFFSETS(Console& con, std::span<double> offs, int ncurve, int kfile, int nolog);

// Shows the lower and upper limit of each window and reads a new pair per curve.
void LIMITS(Console& con, std::span<double> lower, std::span<double> upper, int ncurve, std::string_view osname,
            int kfile, int nolog);

// Multipliers from the extremes of the last drawing: the largest curve keeps
// 1, the others are stretched to its peak; a curve that is zero keeps 1.
void AUTFACT(int ncurve, std::span<const double> cmin, std::span<const double> cmax, std::span<double> fact);

// Lists the automatic multipliers; `quiet` other than 0 keeps the log out.
void AUTLIST(Console& con, int ncurve, std::span<const double> fact, int quiet);

} // namespace pp
