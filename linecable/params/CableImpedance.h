#pragma once
// Per-unit-length impedances of the parts of a cable system, normalized by
// jωμ0/2π: the surfaces of a tubular conductor, an insulation layer, and the
// earth return of a cable or a pair of cables. ω is the angular frequency of
// the calculation; σ the conductivity (1/ρ).
#include "linecable/params/LCCParams.h"
#include "numerics/Complex.h"

namespace rz {

// A Bessel evaluation that failed inside a tube formula gives the value 0;
// the sink, when given, receives a line naming routine, frequency and radii.
struct TTubeContext {
    double omega = 0.0;
    TLCCMessages* messages = nullptr;
};

TComplex TubeInnerImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma);
TComplex TubeOuterImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma);
TComplex TubeMutualImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma);
TComplex InsulationImpedance(double b, double a, double mu);
// The surface (outer or inner) and transfer impedances of a tube of wave
// number m with exponentially scaled Bessel functions, finite at any
// argument; a tube too large for them takes the plane slab's forms.
TComplex TubeSurfaceImpedanceScaled(TComplex m, double r, double q, double mu, bool outer);
TComplex TubeMutualImpedanceScaled(TComplex m, double r, double q, double mu);

enum class TEarthKind { Air, Earth, Mixed };

// Earth-return terms. `pollaczek` selects the integrals over the closed forms.
struct TEarthContext {
    double omega = 0.0;
    bool pollaczek = false;
};

TComplex EarthSelfImpedance(const TEarthContext& ctx, int32_t side, double y, double r, double mu, double rho);
TComplex EarthMutualImpedance(const TEarthContext& ctx, int32_t side, double yi, double yj, double xi, double xj,
                              double mu, double rho);
TComplex EarthIntegral(TEarthKind kind, double tol, double yA, double yB, double xA, double xB, double mu,
                       double rho, double omega);

// Pipe-type systems. Inside the pipe a cable sits at the angle θ (degrees)
// and the distance d from the pipe centre; ri is its outer radius. R1 and R2
// are the pipe's inner and outer radii; an infinite pipe has no outer
// surface.
TComplex PipeInnerImpedance(const TTubeContext& ctx, bool mutual, bool infinite, bool momZ, double theta, double dj,
                            double di, double ri, double R2, double R1, double mu, double sigma);
double PipePotentialCoefficient(bool mutual, double theta, double dj, double di, double ri, double R, double eps);
TComplex PipeOuterLoopImpedance(const TTubeContext& tube, const TEarthContext& earth, int32_t side, double rho,
                                double depth, double RP3, double RP2, double RP1, double mu, double sigma);
// Coefficient Gn of the proximity series of an eccentric cable, with
// x = m·R1, y = m·R2 and k = R2/R1. 0 when its Bessel functions fail.
TComplex PipeSeriesCoefficient(int32_t n, TComplex x, TComplex y, double mu, double k);

} // namespace rz
