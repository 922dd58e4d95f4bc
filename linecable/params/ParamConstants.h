#pragma once
// Physical constants of the parameter calculation, held to extended precision
// so that products with them round once.
namespace rz::lccconst {

inline constexpr long double Mu0 = 1.256637061e-6L;
inline constexpr long double Eps0 = 8.854187817e-12L;
inline constexpr long double Mu0Eps0 = 1.1126500555896886e-17L;
inline constexpr long double TwoPi = 6.283185307179586477L;
inline constexpr long double TwoThousandPi = 6283.185307179586477L;
// μ0/2π as the separate constant the overhead model uses.
inline constexpr double Mu0Over2Pi = 2e-7;
inline constexpr double Pi = 3.14159265358979323846;

} // namespace rz::lccconst
