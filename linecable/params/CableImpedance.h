#pragma once
// Per-unit-length impedances of the parts of a cable system, normalized by
// jωμ0/2π: the surfaces of a tubular conductor, an insulation layer, and the
// earth return of a cable or a pair of cables. ω is the angular frequency of
// the calculation; σ the conductivity (1/ρ).
#include "linecable/params/LCCParams.h"
#include "numerics/Complex.h"

#include <string>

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

} // namespace rz
