#pragma once
// The complementary error function of the expression parser and of the
// control statements: the Chebyshev fit of Numerical Recipes (erfcc),
// fractional error below 1.2e-7 everywhere. Both keep this fit rather than
// the library's erfc, so that the values of stored circuits stay as they
// were.
#include <cmath>

namespace rz::math {

inline double Erfc(double x)
{
    const double z = std::fabs(x);
    const double t = 1.0 / (1.0 + z / 2.0);
    const double r =
        t * std::exp(-z * z - 1.26551223 +
                     t * (1.00002368 +
                          t * (0.37409196 +
                               t * (0.09678418 +
                                    t * (-0.18628806 +
                                         t * (0.27886807 +
                                              t * (-1.13520398 +
                                                   t * (1.48851587 + t * (-0.82215223 + t * 0.17087277)))))))));
    return x >= 0 ? r : 2.0 - r;
}

} // namespace rz::math
