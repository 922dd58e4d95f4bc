// Shape-preserving osculatory quadratic spline through a table of points:
// the slope at each point comes from the neighbouring secants (zero at a
// local extremum), and each data interval is covered by two or three
// quadratic pieces in Bernstein form whose control points lie on the end
// tangents, so monotone data stay monotone and extrema stay where the data
// put them. Works on any strictly increasing table of three or more points.
#pragma once

#include <span>
#include <vector>

namespace pp {

// Tolerance of the case test, held in single precision.
inline constexpr double kShapeEps = static_cast<double>(1.0e-4f);

// Slopes at the N points (N >= 3); `m` is resized to N.
void SLOPES(std::span<const double> x, std::span<const double> y, std::vector<double>& m);

// Index (1-based) of the interval that holds t, and whether t is a table
// abscissa (an exact hit returns the table value as it is).
void SEARCH(std::span<const double> x, double t, int& left, bool& found);

// Case 1 to 4 of the interval from (p1, p2) with slope m1 to (q1, q2) with
// slope m2.
int CHOOSE(double p1, double p2, double m1, double m2, double q1, double q2, double eps);

// The pieces of one interval: knot(s), their values and the control ordinates.
struct SplinePiece {
    int ncase = 2;
    double p1 = 0, p2 = 0, q1 = 0, q2 = 0;
    double c1 = 0, c1x = 0, c2 = 0, c2x = 0; // left and right control points
    double cm = 0, cmx = 0;                  // middle control point (case 4)
    double z = 0, yz = 0;                    // the knot (the second knot in case 4)
    double z1 = 0, v1 = 0;                   // the first knot (case 4)
};

SplinePiece CASES(double p1, double p2, double m1, double m2, double q1, double q2, int ncase);

// Value of the interval's spline at t.
double SPLINE(double t, const SplinePiece& piece);

// Values at the abscissae xx (non-decreasing). Returns 0, 1 when an abscissa
// lay outside the table (extrapolated with the end interval), 2 when xx is not
// in order (nothing evaluated).
int MEVAL(std::span<const double> xx, std::span<double> yy, std::span<const double> x, std::span<const double> y,
          std::span<const double> m, double eps = kShapeEps);

// One value: slopes, then MEVAL at t; the error flag is not looked at.
double DSHAPE(std::span<const double> x, std::span<const double> y, double t);

} // namespace pp
