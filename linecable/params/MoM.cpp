// Proximity correction of cables inside a pipe by the method of moments
// with surface operators: surface currents and charges expanded in angular
// harmonics on every circle, coupled through the logarithmic kernel.
#include "linecable/params/LCCParams.h"
#include "linecable/params/ParamConstants.h"
#include "numerics/NumberText.h"

#include <cmath>
#include <complex>

namespace rz {

using namespace lccconst;

namespace {

// The dense systems here reach a few hundred unknowns; inline arithmetic
// keeps their cubic cost down.
using cplx = std::complex<double>;

cplx ToStd(TComplex z) { return {z.Re, z.Im}; }
TComplex FromStd(cplx z) { return {z.real(), z.imag()}; }

cplx Reciprocal(cplx z) { return ToStd(GuardedDivide(1.0, FromStd(z))); }

// Dense complex system in row-major arrays: B := A⁻¹·B (A is destroyed).
// A vanishing pivot divides like every other complex quotient here, to the
// large sentinel rather than an error.
void SolveInPlace(std::vector<cplx>& a, int32_t n, std::vector<cplx>& b, int32_t m) {
    // Gaussian elimination with partial pivoting. The largest remaining entry of column c becomes
    // the pivot, and each row swap is applied to b as well, so the unknowns keep their order.
    for (int32_t c = 0; c < n; ++c) {
        int32_t piv = c;
        double best = std::abs(a[c * n + c]);
        for (int32_t r = c + 1; r < n; ++r)
            if (const double v = std::abs(a[r * n + c]); v > best) {
                best = v;
                piv = r;
            }
        if (piv != c) {
            for (int32_t j = 0; j < n; ++j)
                std::swap(a[c * n + j], a[piv * n + j]);
            for (int32_t j = 0; j < m; ++j)
                std::swap(b[c * m + j], b[piv * m + j]);
        }
        const cplx inv = Reciprocal(a[c * n + c]);
        for (int32_t r = c + 1; r < n; ++r) {
            const cplx factor = a[r * n + c] * inv;
            if (factor == cplx())
                continue;
            // Starts to the right of the pivot column: the entries below the pivot keep their old
            // values, which neither the later steps nor the back substitution use.
            for (int32_t j = c + 1; j < n; ++j)
                a[r * n + j] -= factor * a[c * n + j];
            for (int32_t j = 0; j < m; ++j)
                b[r * m + j] -= factor * b[c * m + j];
        }
    }
    // Runs upward because row c needs the solutions of the rows below it, which b holds by then.
    for (int32_t c = n - 1; c >= 0; --c) {
        const cplx inv = Reciprocal(a[c * n + c]);
        for (int32_t j = 0; j < m; ++j) {
            cplx s = b[c * m + j];
            for (int32_t k = c + 1; k < n; ++k)
                s -= a[c * n + k] * b[k * m + j];
            b[c * m + j] = s * inv;
        }
    }
}

void InvertInPlace(std::vector<cplx>& a, int32_t n) {
    std::vector<cplx> id(static_cast<size_t>(n) * n);
    for (int32_t i = 0; i < n; ++i)
        id[i * n + i] = 1.0;
    SolveInPlace(a, n, id, n);
    a.swap(id);
}

// Integer power with 0^0 = 1 and 0^e = 0 for e > 0.
TComplex IntPower(TComplex z, int32_t e) {
    if (e < 0)
        return GuardedDivide(1.0, IntPower(z, -e));
    // The empty product gives 1 even for z = 0. Concentric circles in MoMGreenBlock rely on this:
    // their base is 0, so just the terms with equal harmonics survive.
    TComplex r = 1.0;
    for (int32_t i = 0; i < e; ++i)
        r = r * z;
    return r;
}

int32_t CircleCount(const TMoMConductor& c) { return c.hollow ? 2 : 1; }

// Circle 0 of a tube is its inner surface and circle 1 its outer one. A solid conductor has a
// single circle at r[1], whatever s is.
double CircleRadius(const TMoMConductor& c, int32_t s) { return c.hollow ? c.r[s] : c.r[1]; }

TMoMConductor PlacedConductor(const TSectionConductor& c, const TSectionCable& cable) {
    TMoMConductor m;
    m.r[0] = c.Rin;
    m.r[1] = c.Rout;
    m.sigma = 1.0 / c.rho;
    m.mur = c.muC;
    // The position is polar about the pipe's centre, PosX being the angle in degrees and PosY the
    // distance: 90 and 0.1 give x = 0, y = 0.1.
    const double angle = cable.PosX * Pi / 180.0;
    m.x = cable.PosY * std::cos(angle);
    m.y = cable.PosY * std::sin(angle);
    m.hollow = c.Rin > 0.0;
    return m;
}

// The whole geometry matrix of the conductors at one order, row-major.
std::vector<cplx> AssembleGreen(TLCCParams& self, const TMomConductors& conductors, const Tnchoosek& binomial,
                                    int32_t order, int32_t size) {
    // Unknowns are laid out by conductor, then circle, then harmonic from −order to order. At
    // order 2 a solid conductor takes 5 rows and a tube 10; size must equal the sum over the
    // conductors.
    const int32_t k = 2 * order + 1;
    std::vector<cplx> g(static_cast<size_t>(size) * size);
    Matrix block;
    int32_t row = 0;
    for (int32_t p = 0; p < static_cast<int32_t>(conductors.size()); ++p) {
        int32_t col = 0;
        for (int32_t q = 0; q < static_cast<int32_t>(conductors.size()); ++q) {
            self.MoMGreenBlock(conductors, binomial, p, q, order, block);
            for (int32_t i = 0; i < block.Rows; ++i)
                for (int32_t j = 0; j < block.Cols; ++j)
                    g[(row + i) * size + col + j] = ToStd(block.GetC(i, j));
            col += CircleCount(conductors[q]) * k;
        }
        row += CircleCount(conductors[p]) * k;
    }
    return g;
}

} // namespace

// Pascal's triangle, with zeros to the right of the diagonal. Callers pass M = 2N because
// MoMGreenBlock looks up C(n + kk − 1, kk) with n and kk up to N, which reaches row 2N − 1.
void TLCCParams::BinomialTable(int32_t M, Tnchoosek& table) {
    table.assign(M + 1, std::vector<long double>(M + 1, 0.0L));
    table[0][0] = 1.0L;
    for (int32_t i = 1; i <= M; ++i) {
        table[i][0] = 1.0L;
        for (int32_t j = 1; j <= M; ++j)
            table[i][j] = table[i - 1][j - 1] + table[i - 1][j];
    }
}

// Rows are the harmonics of the potential on p's circles, columns the harmonics of the source on
// q's circles. Each pair of circles is separate, identical or nested, and each case has its own
// closed series for the logarithm. The kernel is real, so entry (−m, −n) is the conjugate of (m,
// n), and the loops compute one and store both. Entries not written stay at zero.
void TLCCParams::MoMGreenBlock(const TMomConductors& conductors, const Tnchoosek& binomial, int32_t p, int32_t q,
                               int32_t N, Matrix& Block) {
    const TMoMConductor& cp = conductors[p];
    const TMoMConductor& cq = conductors[q];
    const int32_t k = 2 * N + 1;
    Block = Matrix();
    Block.SetSize(CircleCount(cp) * k, CircleCount(cq) * k, true);
    const double dx = cp.x - cq.x, dy = cp.y - cq.y;
    const double d = std::hypot(dx, dy);
    auto C = [&binomial](int32_t n, int32_t r) { return static_cast<double>(binomial[n][r]); };
    for (int32_t s1 = 0; s1 < CircleCount(cp); ++s1)
        for (int32_t s2 = 0; s2 < CircleCount(cq); ++s2) {
            const double a1 = CircleRadius(cp, s1), a2 = CircleRadius(cq, s2);
            const auto R = [&](int32_t m) { return s1 * k + m + N; };
            const auto Cc = [&](int32_t n) { return s2 * k + n + N; };
            // Touching circles count as separate. Otherwise one is taken to enclose the other, and
            // the larger radius replaces the centre distance in the zero-order term.
            const bool separate = !(d < a1 + a2);
            double D = d;
            if (!separate) {
                D = std::max(a1, a2);
                // The larger circle does not contain the smaller one: radii 1 and 3 at distance
                // 2.5 cross, as 2.5 + 1 > 3, while at 1.5 they are nested. After the notice the
                // calculation goes on with the nested formulas.
                if (p != q && std::max(a1, a2) < d + std::min(a1, a2))
                    messages_.Show("Error in geometry conductors: " + std::to_string(p) + "-" + std::to_string(q));
            }
            if (D == 0.0)
                return;
            const bool sameCircle = p == q && s1 == s2;
            Block.PutC(R(0), Cc(0), std::log(D));
            const TComplex u = separate ? TComplex(-dx / d, dy / d) : TComplex();
            for (int32_t m = -N; m <= N; ++m) {
                if (m == 0)
                    continue;
                const int32_t am = std::abs(m);
                // On one circle each harmonic couples just with itself. Between separate circles
                // this fills column 0, the effect of q's net source on p, which fades as
                // (a1/d)^|m|.
                if (sameCircle)
                    Block.PutC(R(m), Cc(m), -1.0 / (2.0 * am));
                else if (separate)
                    Block.PutC(R(m), Cc(0), std::pow(a1 / d, am) / (-2.0 * am) * IntPower(u, m));
            }
            if (sameCircle)
                continue;
            if (separate) {
                // A positive source harmonic meets zero or negative field harmonics here, and the
                // reverse. Column 0 is already filled above, so n starts at 1.
                const TComplex base(dx, -dy);
                for (int32_t kk = 0; kk <= N; ++kk)
                    for (int32_t n = 1; n <= N; ++n) {
                        const TComplex g = -std::pow(a2, n) * std::pow(-a1, kk) * C(n + kk - 1, kk) / (2.0 * n) *
                                           IntPower(base, -(n + kk));
                        Block.PutC(R(-kk), Cc(n), g);
                        Block.PutC(R(kk), Cc(-n), TComplex(g.Re, -g.Im));
                    }
            } else if (a1 < a2) {
                // p's circle lies inside q's. There source harmonic n is a polynomial of degree n,
                // and moving it to p's centre yields harmonics up to n, hence kk ≤ n. Concentric
                // circles with a1 = 1, a2 = 2 and n = 1 give −1/4.
                const TComplex base(dx, dy);
                for (int32_t kk = 0; kk <= N; ++kk)
                    for (int32_t n = std::max(kk, 1); n <= N; ++n) {
                        const TComplex g =
                            -std::pow(a1, kk) / (2.0 * n * std::pow(a2, n)) * C(n, kk) * IntPower(base, n - kk);
                        Block.PutC(R(kk), Cc(n), g);
                        Block.PutC(R(-kk), Cc(-n), TComplex(g.Re, -g.Im));
                    }
            } else {
                // p's circle encloses q's, so the roles swap: source harmonic kk reaches field
                // harmonics n ≥ kk. With kk = 0 this also fills column 0, the net source of an
                // off-centre circle.
                const TComplex base(-dx, dy);
                for (int32_t kk = 0; kk <= N; ++kk)
                    for (int32_t n = std::max(kk, 1); n <= N; ++n) {
                        const TComplex g =
                            -std::pow(a2, kk) / (2.0 * n * std::pow(a1, n)) * C(n, kk) * IntPower(base, n - kk);
                        Block.PutC(R(n), Cc(kk), g);
                        Block.PutC(R(-n), Cc(-kk), TComplex(g.Re, -g.Im));
                    }
            }
        }
}

// Solves the system at order N and again at order 0 and keeps the difference, which is what the
// uneven current distribution adds to the impedance. zmom gets one matrix per frequency, with a
// row per cable conductor in the order of the cables.
void TLCCParams::MoMImpedanceCorrection(TMatrixArray& zmom, const Vector& f) {
    const TSectionData& s = *FLCCData;
    const int32_t N = s.Pipe.MomOrder;
    TMomConductors conductors;
    for (const TSectionCable& cable : s.Cables)
        for (int32_t i = 0; i < cable.NumCond; ++i) {
            TMoMConductor m = PlacedConductor(cable.Conductors[i], cable);
            if (m.hollow) {
                MoMTubeSeries(m, N);
            } else {
                m.r[0] = m.r[1];
                MoMSolidSeries(m, N);
            }
            conductors.push_back(std::move(m));
        }
    // Left at x = y = 0, the centre the cable positions refer to, and appended last, because the
    // return-path step below takes the last conductor as the pipe.
    TMoMConductor pipe;
    pipe.r[0] = s.Pipe.RP1;
    pipe.r[1] = s.Pipe.RP2;
    pipe.sigma = 1.0 / s.Pipe.rho;
    pipe.mur = s.Pipe.mu;
    pipe.hollow = true;
    MoMTubeSeries(pipe, N);
    conductors.push_back(std::move(pipe));

    const int32_t S = static_cast<int32_t>(conductors.size());
    // Each hollow conductor adds a second circle. Three solid cores and the pipe give S = 4 and H
    // = 1, so at order 3 size is 7·5 = 35.
    int32_t H = 0;
    for (const auto& c : conductors)
        H += c.hollow ? 1 : 0;
    zmom.assign(f.Count, Matrix());
    Tnchoosek binomial;
    BinomialTable(2 * N, binomial);

    bool first = true;
    for (int32_t order : {N, 0}) {
        const int32_t v = 2 * order + 1;
        const int32_t size = v * (S + H);
        // Depends on geometry and order but not on frequency, so it is built once per pass;
        // notices about crossing circles therefore do not repeat for each frequency.
        const std::vector<cplx> g = AssembleGreen(*this, conductors, binomial, order, size);
        // Order-0 coefficient of every circle, column per conductor.
        std::vector<int32_t> owner(size, -1);
        {
            // Other harmonics keep −1, as they carry no net current. At order 2, a solid conductor
            // followed by a tube gives owner[2] = 0 and owner[7] = owner[12] = 1.
            int32_t base = 0;
            for (int32_t c = 0; c < S; ++c)
                for (int32_t sc = 0; sc < CircleCount(conductors[c]); ++sc, base += v)
                    owner[base + order] = c;
        }
        Matrix ys;
        for (int32_t fi = 0; fi < f.Count; ++fi) {
            const double omega = static_cast<double>(TwoPi * f.Re[fi]);
            // Ys is block-diagonal: one harmonic couples only with itself
            // (and, in a tube, with the same harmonic of the other surface).
            std::vector<cplx> ysFull(static_cast<size_t>(size) * size);
            int32_t base = 0;
            for (const TMoMConductor& c : conductors) {
                const int32_t circles = CircleCount(c);
                for (int32_t m = -order; m <= order; ++m) {
                    MoMSurfaceAdmittance(c, m, ys, omega);
                    for (int32_t a = 0; a < circles; ++a)
                        for (int32_t b = 0; b < circles; ++b)
                            ysFull[(base + a * v + m + order) * size + base + b * v + m + order] = ToStd(ys.GetC(a, b));
                }
                base += circles * v;
            }
            // (I − Ys·G)·X = Ys
            std::vector<cplx> a(static_cast<size_t>(size) * size);
            // Skipping the zeros of Ys matters for the cost: a row has at most two nonzero
            // entries, so the product grows with the square of size and not its cube.
            for (int32_t i = 0; i < size; ++i) {
                a[i * size + i] = 1.0;
                for (int32_t l = 0; l < size; ++l)
                    if (const cplx y = ysFull[i * size + l]; y != cplx())
                        for (int32_t j = 0; j < size; ++j)
                            a[i * size + j] -= y * g[l * size + j];
            }
            std::vector<cplx> x = ysFull;
            SolveInPlace(a, size, x, size);
            // Adding the order-0 entries puts both surfaces of a tube at one voltage and sums
            // their currents. The result is an admittance per conductor, which the inversion turns
            // into impedances.
            std::vector<cplx> loop(static_cast<size_t>(S) * S);
            for (int32_t i = 0; i < size; ++i)
                if (owner[i] >= 0)
                    for (int32_t j = 0; j < size; ++j)
                        if (owner[j] >= 0)
                            loop[owner[i] * S + owner[j]] += x[i * size + j];
            InvertInPlace(loop, S);
            // The pipe carries the return current of every conductor.
            const int32_t p = S - 1;
            Matrix z;
            if (p > 0)
                z.SetSize(p, p, true);
            for (int32_t r = 0; r < p; ++r)
                for (int32_t c = 0; c < p; ++c)
                    z.PutC(r, c, FromStd(loop[r * S + c] - loop[r * S + p] - loop[p * S + c] + loop[p * S + p]));
            // The flag tells the passes apart when N is 0: both then have order 0, the first
            // stores and the second subtracts, leaving a zero correction.
            if (order == N && first) {
                zmom[fi] = z;
            } else {
                for (int32_t r = 0; r < p; ++r)
                    for (int32_t c = 0; c < p; ++c)
                        zmom[fi].PutC(r, c, zmom[fi].GetC(r, c) - z.GetC(r, c));
            }
        }
        first = false;
    }
}

void TLCCParams::MoMPotentialCoefficients(Matrix& P) {
    const TSectionData& s = *FLCCData;
    double rmin = 1e99, rmax = 0.0;
    for (const TSectionCable& c : s.Cables) {
        rmin = std::min(rmin, c.Rout);
        rmax = std::max(rmax, c.Rout);
    }
    // Small cables next to large ones need more harmonics for the same
    // accuracy.
    const double wanted = std::round(rmax / rmin) * s.Pipe.MomOrder;
    int32_t N = 0;
    // NaN, which arises from 0/0 when the radii are zero, fails an ordinary comparison and has to
    // be tested for by name to reach the cap.
    if (wanted > 50.0 || std::isnan(wanted)) {
        // The integer conversion is defined just for values in range, so huge, infinite and NaN
        // values are printed as floating point.
        const std::string text =
            wanted < 1e15 ? std::to_string(static_cast<long long>(wanted)) : numtext::General15(wanted);
        messages_.Show("Too large differences between radiuses for full accuracy.\nNumber of MoM-orders reduced from " +
                       text + " to 50.");
        N = 50;
    } else if (wanted > 0.0) {
        N = static_cast<int32_t>(wanted);
    }
    TMomConductors circles;
    for (const TSectionCable& c : s.Cables) {
        TMoMConductor m;
        m.r[0] = m.r[1] = c.Rout;
        const double angle = c.PosX * Pi / 180.0;
        m.x = c.PosY * std::cos(angle);
        m.y = c.PosY * std::sin(angle);
        circles.push_back(m);
    }
    TMoMConductor pipe;
    // The field between the cables ends at the pipe's inner surface, so one circle at RP1 is
    // enough; hollow stays false here and for the cables.
    pipe.r[0] = pipe.r[1] = s.Pipe.RP1;
    circles.push_back(pipe);
    const int32_t n = static_cast<int32_t>(circles.size());
    const int32_t K = 2 * N + 1;
    Tnchoosek binomial;
    BinomialTable(2 * N, binomial);
    std::vector<cplx> g = AssembleGreen(*this, circles, binomial, N, n * K);
    // C·G⁻¹·D picks the order-0 rows and columns of G⁻¹.
    InvertInPlace(g, n * K);
    // Leaving out the pipe's row and column of the inverse sets the pipe to zero potential, the
    // reference for the cables.
    const int32_t cables = n - 1;
    Matrix b;
    b.SetSize(cables, cables, false);
    // The minus sign turns the kernel +ln into the potential −ln. For one concentric cable of
    // radius a in a pipe of radius R, the entry of G⁻¹ is −1/ln(R/a), so P becomes ln(R/a)/eps1:
    // with 0.02, 0.1 and 2.5 about 0.644.
    for (int32_t i = 0; i < cables; ++i)
        for (int32_t j = 0; j < cables; ++j)
            b.Re[i][j] = -s.Pipe.eps1 * g[(i * K + N) * (n * K) + j * K + N].real();
    P = Matrix();
    if (cables > 0)
        b.Inverse(P);
}

} // namespace rz
