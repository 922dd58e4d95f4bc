// Differential surface admittance of circular conductors per angular
// harmonic, for the MoM-SO proximity model: the operator of the conductor
// material minus that of free space, normalized as the geometry matrix.
#include "linecable/params/Bessel.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/ParamConstants.h"
#include "numerics/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace rz {

using namespace lccconst;

namespace {

struct TubeValues {
    TComplex s00, s11, s01;
};

TComplex Div(TComplex a, TComplex b) { return GuardedDivide(a, b); }

// cot and 1/sin of arguments whose imaginary part may be far beyond the
// range of sinh: the large-argument forms meet such arguments in good
// conductors, where the exponentials would overflow to inf/inf.
TComplex Cot(TComplex w) {
    const double y = w.Im;
    if (std::fabs(y) > 30.0) {
        const double e = std::exp(-2.0 * std::fabs(y));
        return {2.0 * std::sin(2.0 * w.Re) * e, y > 0 ? -(1.0 + 2.0 * std::cos(2.0 * w.Re) * e) : 1.0 + 2.0 * std::cos(2.0 * w.Re) * e};
    }
    return GuardedDivide(1.0, CTan(w));
}

TComplex InvSin(TComplex w) {
    const double y = w.Im;
    if (y < -30.0)
        return TComplex(0.0, 2.0) * TComplex(std::cos(w.Re), -std::sin(w.Re)) * std::exp(y);
    if (y > 30.0)
        return TComplex(0.0, -2.0) * TComplex(std::cos(w.Re), std::sin(w.Re)) * std::exp(-y);
    return GuardedDivide(1.0, CSin(w));
}

// Cylinder functions of order n at one argument: the two Hankel functions
// and J, Y derived from them or computed directly, with their derivatives.
struct Cylinder {
    TComplex h1, h2, h1p, h2p;
};

Cylinder HankelPair(int32_t n, TComplex z) {
    Cylinder c;
    c.h1 = BesselH(n, 1, z, false);
    c.h2 = BesselH(n, 2, z, false);
    const TComplex nz = Div(TComplex(n), z);
    c.h1p = BesselH(n - 1, 1, z, false) - nz * c.h1;
    c.h2p = BesselH(n - 1, 2, z, false) - nz * c.h2;
    return c;
}

// D(a, b) = H1(a)·H2(b) − H1(b)·H2(a) and N(a, b) = b·(H1'(b)·H2(a) −
// H2'(b)·H1(a)). For arguments small against the order, the Hankel
// functions are dominated by Y and these cross products cancel to a few
// digits; there the same quantities are formed from J and Y, which is exact
// arithmetic on the same definitions: D = −2j(J(a)Y(b) − J(b)Y(a)),
// N = 2j·b·(Y'(b)J(a) − J'(b)Y(a)).
struct CrossProducts {
    int32_t n;
    bool small;
    TComplex j[2], y[2], jp[2], yp[2];
    Cylinder h[2];

    CrossProducts(int32_t order, TComplex a, TComplex b, bool smallArgs) : n(order), small(smallArgs) {
        const TComplex z[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
            h[i] = HankelPair(n, z[i]);
            if (!small)
                continue;
            const TComplex nz = Div(TComplex(n), z[i]);
            j[i] = BesselJ(n, z[i], false);
            jp[i] = BesselJ(n - 1, z[i], false) - nz * j[i];
            y[i] = (h[i].h1 - h[i].h2) * TComplex(0.0, -0.5);
            yp[i] = (h[i].h1p - h[i].h2p) * TComplex(0.0, -0.5);
        }
    }
    TComplex D() const {
        if (small)
            return TComplex(0.0, -2.0) * (j[0] * y[1] - j[1] * y[0]);
        return h[0].h1 * h[1].h2 - h[1].h1 * h[0].h2;
    }
    // N(u, v) with u, v indexes of the arguments (0: a, 1: b), zu, zv = v's value.
    TComplex N(int u, int v, TComplex zv) const {
        if (small)
            return TComplex(0.0, 2.0) * zv * (yp[v] * j[u] - jp[v] * y[u]);
        return zv * (h[v].h1p * h[u].h2 - h[v].h2p * h[u].h1);
    }
};

// Exact tube values; `store` takes each value as soon as it is known so
// that a failure further on keeps what was stored.
template <class Store>
void TubeExact(int32_t n, TComplex kappa, double ri, double ro, bool conductor, Store store) {
    const TComplex a = kappa * ro, b = kappa * ri;
    const CrossProducts x(n, a, b, CAbs(a) <= n + 2.0);
    const TComplex d = x.D();
    store(0, Div(x.N(0, 1, b), d));
    store(1, Div(x.N(1, 0, a), d));
    store(2, -Div(conductor ? x.N(1, 1, b) : x.N(0, 0, a), d));
}

template <class Store>
void TubeAsymptotic(int32_t n, TComplex kappa, double ri, double ro, bool conductor, Store store) {
    const double t = ro - ri;
    const TComplex kt = kappa * t;
    const TComplex cot = Cot(kt);
    if (conductor && CAbs(kt) > 200.0) {
        // Skin depth far below the wall: the two surfaces no longer see each
        // other.
        store(0, kappa * ri * cot + 0.5);
        store(1, kappa * ro * cot - 0.5);
        store(2, TComplex());
        return;
    }
    const double c = (n * n - 0.25) / 2.0;
    const TComplex is = InvSin(kt);
    const TComplex is2 = is * is;
    store(0, kappa * ri * cot + 0.5 - c * (ri / ro - 1.0) * is2);
    store(1, kappa * ro * cot - 0.5 - c * (1.0 - ro / ri) * is2);
    const double g = std::sqrt(ro * ri);
    store(2, -(kappa * g + (ro - ri) * (n * n - 0.25) / (2.0 * g) * cot) * is);
}

TComplex SeriesSum(const Matrix& bc, int32_t n, TComplex x2) {
    TComplex sum, power = 1.0;
    for (int32_t i = 0; i < 4; ++i) {
        sum = sum + bc.Get(n, i) * power;
        power = power * x2;
    }
    return sum;
}

// Tube values at wave number κ by the range of |κ·ro|.
template <class Store>
void TubeValuesAt(const TMoMConductor& c, int32_t n, TComplex kappa, bool conductor, Store store) {
    const double ri = c.r[0], ro = c.r[1];
    const double size = CAbs(kappa * ro);
    if (size < 0.3 && n < 6) {
        const TComplex x2 = CSqr(kappa * ro);
        store(0, SeriesSum(c.BC1, n, x2));
        store(1, SeriesSum(c.BC2, n, x2));
        store(2, -SeriesSum(c.BC3, n, x2));
    } else if (size <= 500.0) {
        TubeExact(n, kappa, ri, ro, conductor, store);
    } else {
        TubeAsymptotic(n, kappa, ri, ro, conductor, store);
    }
}

// z·J_n'(z)/J_n(z) of a solid conductor.
TComplex SolidF(const TMoMConductor& c, int32_t n, TComplex z) {
    const TComplex z2 = CSqr(z);
    const double m2 = CAbs(z2);
    if (m2 < 0.1 && n <= 6)
        return SeriesSum(c.BC1, n, z2);
    if (m2 <= 1e6) {
        // The scaled functions share their factor, so the ratio is the
        // unscaled one without leaving the double range.
        return Div(z * BesselJ(n - 1, z, true), BesselJ(n, z, true)) - static_cast<double>(n);
    }
    const TComplex w = z + (1.0 - 2.0 * n) * Pi / 4.0;
    const TComplex is = InvSin(w);
    return z * Cot(w) - 0.5 - (n * n - 0.25) / 2.0 * is * is;
}

} // namespace

void TLCCParams::MoMSolidSeries(TMoMConductor& C, int32_t N) {
    C.BC1 = Matrix();
    C.BC1.SetSize(N + 1, 4, false);
    for (int32_t n = 0; n <= N; ++n) {
        const double m = n + 1.0;
        C.BC1.Re[n][0] = n;
        C.BC1.Re[n][1] = -1.0 / (2.0 * m);
        if (n <= 7) {
            C.BC1.Re[n][2] = -1.0 / (8.0 * m * m * (n + 2.0));
            C.BC1.Re[n][3] = -1.0 / (16.0 * m * m * m * (n + 2.0) * (n + 3.0));
        }
    }
}

void TLCCParams::MoMTubeSeries(TMoMConductor& C, int32_t N) {
    Matrix* tables[] = {&C.BC1, &C.BC2, &C.BC3};
    for (Matrix* t : tables) {
        *t = Matrix();
        t->SetSize(N + 1, 4, false);
    }
    const double ri = C.r[0], ro = C.r[1];
    const double b = ri / ro;
    for (int32_t n = 0; n <= N; ++n) {
        if (n == 0) {
            const double v = -1.0 / std::log(b);
            C.BC1.Re[0][0] = C.BC2.Re[0][0] = C.BC3.Re[0][0] = v;
        } else {
            const double bn = std::pow(b, n), b2n = bn * bn;
            C.BC1.Re[n][0] = C.BC2.Re[n][0] = n * (1.0 + b2n) / (1.0 - b2n);
            C.BC3.Re[n][0] = 2.0 * n * bn / (1.0 - b2n);
        }
    }
    // Higher coefficients in s = (κ·ro)² by Cauchy's integral over a circle
    // |s| = 1 of the exact values, far inside the first resonance of the
    // wall (|κ·t| = π). The values depend on s only, so any root of s serves.
    constexpr int kPoints = 32;
    const int32_t rows = std::min<int32_t>(N, 6);
    for (int32_t n = 0; n <= rows; ++n) {
        TComplex sums[3][3];
        for (int k = 0; k < kPoints; ++k) {
            const double theta = 2.0 * Pi * (k + 0.5) / kPoints;
            const TComplex kappa = TComplex(std::cos(theta / 2.0), std::sin(theta / 2.0)) / ro;
            TComplex v[3];
            TubeExact(n, kappa, ri, ro, true, [&v](int i, TComplex x) { v[i] = x; });
            v[2] = -v[2];
            for (int i = 0; i < 3; ++i)
                for (int p = 1; p <= 3; ++p)
                    sums[i][p - 1] = sums[i][p - 1] + v[i] * TComplex(std::cos(p * theta), -std::sin(p * theta));
        }
        for (int i = 0; i < 3; ++i)
            for (int p = 1; p <= 3; ++p)
                tables[i]->Re[n][p] = sums[i][p - 1].Re / kPoints;
    }
}

void TLCCParams::MoMSurfaceAdmittance(const TMoMConductor& C, int32_t Order, Matrix& M, double Omega) {
    const int32_t size = C.hollow ? 2 : 1;
    M = Matrix();
    M.SetSize(size, size, true);
    const double mu = static_cast<double>(Mu0) * C.mur;
    const TComplex k = CSqrt(TComplex(Omega * Omega * mu * static_cast<double>(Eps0), -Omega * mu * C.sigma));
    const double k0 = Omega * std::sqrt(static_cast<double>(Mu0Eps0));
    const int32_t n = std::abs(Order);
    const double mur = C.mur;
    const std::string freq = numtext::General15(Omega / static_cast<double>(TwoPi));

    if (C.hollow) {
        const int idx[3][2] = {{0, 0}, {1, 1}, {0, 1}};
        try {
            TubeValuesAt(C, n, k, true, [&](int i, TComplex v) { M.PutC(idx[i][0], idx[i][1], Div(v, mur)); });
        } catch (const std::exception&) {
            messages_.Show("BesH function fails at k1 " + freq + " Hz." + " Arguments are " + (k * C.r[0]).ToString() +
                           " and " + (k * C.r[1]).ToString());
        }
        try {
            TubeValuesAt(C, n, k0, false, [&](int i, TComplex v) {
                M.PutC(idx[i][0], idx[i][1], M.GetC(idx[i][0], idx[i][1]) - v);
            });
        } catch (const std::exception&) {
            messages_.Show("BesH function fails at k0 " + freq + " Hz." + " Radiuses are " +
                           numtext::General15(C.r[0]) + " and " + numtext::General15(C.r[1]));
        }
        M.PutC(1, 0, M.GetC(0, 1));
        return;
    }
    const double a = C.r[1];
    M.PutC(0, 0, Div(SolidF(C, n, k * a), mur));
    M.PutC(0, 0, M.GetC(0, 0) - SolidF(C, n, TComplex(k0 * a)));
}

} // namespace rz
