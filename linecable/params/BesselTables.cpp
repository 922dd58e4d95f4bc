// The constant tables of the Bessel routines, each computed once from its
// defining rule in extended precision and rounded to double.
#include "linecable/params/BesselRoutines.h"

#include <cmath>
#include <vector>

namespace rz::bessel {

namespace {

using Wide = __float128;

constexpr long double kPiL = 3.141592653589793238462643383279502884L;
constexpr long double kEulerGammaL = 0.577215664901532860606512090082402431L;

// ζ(s) for s >= 2 by a direct sum and the Euler–Maclaurin tail.
Wide RiemannZeta(int s) {
    // The sum runs to k = 999 and the tail covers the rest, starting with half the n-th term. s =
    // 1 would divide by zero in the integral term. For s = 2 the first Bernoulli term left out is
    // about (5/66)·1000^(−11), near 8e-35, which a 113-bit mantissa cannot resolve beside 1.64.
    constexpr int n = 1000;
    auto power = [](Wide x, int e) {
        Wide r = 1;
        for (int i = 0; i < e; ++i)
            r *= x;
        return r;
    };
    Wide sum = 0;
    // Smallest terms go in first, so they are not lost against a sum already near 1.
    for (int k = n - 1; k >= 1; --k)
        sum += power(Wide(1) / k, s);
    const Wide inv = Wide(1) / n;
    const Wide ns = power(inv, s);
    sum += ns * n / (s - 1) + ns / 2;
    // Σ B(2j)/(2j)!·s(s+1)…(s+2j−2)·n^(−s−2j+1), j = 1 … 4.
    const Wide bernoulli[4] = {Wide(1) / 6, Wide(-1) / 30, Wide(1) / 42, Wide(-1) / 30};
    Wide rising = s, fact = 2, np = ns * inv;
    for (int j = 1; j <= 4; ++j) {
        sum += bernoulli[j - 1] / fact * rising * np;
        // The updates follow the use of the factors and prepare j + 1: from j = 1 to 2, s becomes
        // s(s+1)(s+2), 2! becomes 4! and np gains n^(−2).
        rising *= Wide(s + 2 * j - 1) * (s + 2 * j);
        fact *= Wide(2 * j + 1) * (2 * j + 2);
        np *= inv * inv;
    }
    return sum;
}

// Coefficients of Q(w)^alpha for a series Q with Q[0] = 1.
std::vector<Wide> SeriesPower(const std::vector<Wide>& q, Wide alpha, size_t count) {
    // Recurrence from Q·R′ = α·Q′·R. With Q = 1 + w and α = 2 it gives r1 = 2, r2 = (2·1 −
    // 1)·1·2/2 = 1 and r3 = 0, that is (1 + w)². q[0] is taken as 1 without being read, and count
    // must be at least 1.
    std::vector<Wide> r(count, 0);
    r[0] = 1;
    for (size_t n = 1; n < count; ++n) {
        Wide s = 0;
        for (size_t k = 1; k <= n && k < q.size(); ++k)
            s += (alpha * static_cast<Wide>(k) - static_cast<Wide>(n - k)) * q[k] * r[n - k];
        r[n] = s / static_cast<Wide>(n);
    }
    return r;
}

// Debye polynomials u0 … u(count−1) as coefficient vectors in t.
std::vector<std::vector<Wide>> DebyePolynomials(int count) {
    std::vector<std::vector<Wide>> u(count);
    u[0] = {1};
    for (int k = 0; k + 1 < count; ++k) {
        const std::vector<Wide>& a = u[k];
        // A step raises the degree by 3, so u_k holds the powers k, k + 2, … 3k. From u0 = 1 the
        // loop gives u1 = t/8 − 5t³/24.
        std::vector<Wide> next(a.size() + 3, 0);
        for (size_t j = 0; j < a.size(); ++j) {
            if (a[j] == 0)
                continue;
            const Wide jj = static_cast<Wide>(j);
            // ½ t²(1 − t²) u′ and ⅛ ∫ (1 − 5s²) u.
            if (j > 0) {
                next[j + 1] += 0.5 * jj * a[j];
                next[j + 3] -= 0.5 * jj * a[j];
            }
            next[j + 1] += a[j] / (8 * (jj + 1));
            next[j + 3] -= 5 * a[j] / (8 * (jj + 3));
        }
        u[k + 1] = next;
    }
    return u;
}

Tables Build() {
    Tables t{};
    long double lf = 0.0L;
    for (int k = 1; k <= 100; ++k) {
        // Stored before ln k is added, so entry n holds ln n!: entries 0 and 1 are 0, entry 2 is
        // ln 2.
        t.logFactorial[k - 1] = static_cast<double>(lf);
        lf += std::log(static_cast<long double>(k));
    }
    // B(2k) = (−1)^(k+1)·2·(2k)!·ζ(2k)/(2π)^(2k).
    long double fact = 1.0L;
    for (int k = 1; k <= 22; ++k) {
        // fact becomes (2k)!. For k = 1, b = 2·2·(π²/6)/(4π²) = 1/6 and the entry is 1/12.
        fact *= (2.0L * k - 1) * (2.0L * k);
        const long double zeta = static_cast<long double>(RiemannZeta(2 * k));
        const long double b = (k % 2 ? 2.0L : -2.0L) * fact * zeta / std::pow(2.0L * kPiL, 2 * k);
        t.stirling[k - 1] = static_cast<double>(b / (2.0L * k * (2.0L * k - 1)));
    }

    const auto u = DebyePolynomials(15);
    // The polynomials are packed end to end, highest power first, without the zero powers: k + 1
    // values for u_k, 120 in all. u1 gives −5/24, then 1/8.
    size_t pos = 0;
    for (int k = 0; k < 15; ++k)
        for (int p = 3 * k; p >= k; p -= 2)
            t.debye[pos++] = static_cast<double>(u[k][p]);

    std::vector<Wide> lambda(14), mu(14);
    for (int s = 0; s < 14; ++s) {
        // λ_s = (2s+1)(2s+3)…(6s−1)/(s!·144^s). For s = 1 that is 15/144, and μ_1 is −7/5 of it,
        // −7/48. At s = 0 both loops are empty and leave 1.
        Wide l = 1;
        for (int f = 2 * s + 1; f <= 6 * s - 1; f += 2)
            l *= f;
        for (int f = 1; f <= s; ++f)
            l /= 144 * f;
        lambda[s] = l;
        mu[s] = s == 0 ? Wide(1) : -(6 * s + 1) * l / (6 * s - 1);
        t.lambda[s] = static_cast<double>(l);
        t.mu[s] = static_cast<double>(mu[s]);
    }

    // (2/3)ζ^(3/2) = artanh(√w) − √w = (1/3)·w^(3/2)·Q(w), Q = Σ 3w^j/(2j+3).
    constexpr size_t terms = 52;
    // 52 terms cover the highest index read below: 29 + 6 + 12 = 47 for aSeries and 29 + 1 + 6 +
    // 13 = 49 for bSeries. A larger p or k needs a longer q.
    std::vector<Wide> q(terms);
    for (size_t j = 0; j < terms; ++j)
        q[j] = Wide(3) / static_cast<Wide>(2 * j + 3);
    const long double cbrt2 = std::cbrt(2.0L);
    // Solving for ζ gives w·(Q/2)^(2/3), so entry k is the coefficient of w^(k+1) in ζ, and the
    // first is 2^(−2/3).
    const auto zq = SeriesPower(q, Wide(2) / 3, 30);
    for (int k = 0; k < 30; ++k)
        t.zeta[k] = static_cast<double>(zq[k] / static_cast<Wide>(cbrt2 * cbrt2));

    // ζ^(−3s/2) = 2^s·w^(−3s/2)·Q^(−s), ζ^(−1/2) = 2^(1/3)·w^(−1/2)·Q^(−1/3) and
    // u_j(w^(−1/2)) = w^(−j/2)·Σ c(j,i)·w^(−i): every term is a Laurent
    // series in w whose negative part cancels in the sums.
    auto c = [&](int j, int i) { return u[j][j + 2 * i]; };
    std::vector<std::vector<Wide>> qa, qb;
    for (int s = 0; s <= 13; ++s) {
        qa.push_back(SeriesPower(q, Wide(-s), terms));
        qb.push_back(SeriesPower(q, Wide(-1) / 3 - s, terms));
    }
    // The powers of w in one term add up to −(s + k + i), so the coefficient of w^p takes entry p
    // + s + k + i of Q^(−s). k = 0 would give the constant 1 and is left out.
    for (int k = 1; k <= 6; ++k) {
        for (int p = 0; p < 30; ++p) {
            Wide sum = 0;
            Wide two = 1;
            for (int s = 0; s <= 2 * k; ++s, two *= 2) {
                const auto& qs = qa[s];
                for (int i = 0; i <= 2 * k - s; ++i)
                    sum += mu[s] * two * c(2 * k - s, i) * qs[p + s + k + i];
            }
            t.aSeries[k - 1][p] = static_cast<double>(sum);
        }
    }
    // Here ζ^(−1/2) and the odd total order lower the power by a half apiece, hence the + 1 in the
    // index.
    for (int k = 0; k <= 6; ++k) {
        for (int p = 0; p < 30; ++p) {
            Wide sum = 0;
            Wide two = 1;
            for (int s = 0; s <= 2 * k + 1; ++s, two *= 2) {
                const auto& qs = qb[s];
                for (int i = 0; i <= 2 * k + 1 - s; ++i)
                    sum += lambda[s] * two * c(2 * k + 1 - s, i) * qs[p + 1 + s + k + i];
            }
            t.bSeries[k][p] = static_cast<double>(-sum * static_cast<Wide>(cbrt2));
        }
    }

    // 1/Γ(1+x) = exp(γx − Σ_{k≥2} (−1)^k ζ(k) x^k / k); its odd coefficients.
    std::vector<Wide> s(17, 0), e(17, 0);
    s[1] = kEulerGammaL;
    for (int k = 2; k < 17; ++k)
        s[k] = (k % 2 ? 1 : -1) * RiemannZeta(k) / k;
    e[0] = 1;
    // Exponential of a series by n·e_n = Σ k·s_k·e_(n−k): e1 = γ and e2 = (γ² − ζ(2))/2.
    for (int n = 1; n < 17; ++n) {
        Wide acc = 0;
        for (int k = 1; k <= n; ++k)
            acc += k * s[k] * e[n - k];
        e[n] = acc / n;
    }
    for (int j = 0; j < 8; ++j)
        t.reciprocalGamma[j] = static_cast<double>(e[2 * j + 1]);
    return t;
}

} // namespace

const Tables& BesselTables() {
    // Built on the first call; C++ lets one thread do it while others wait.
    static const Tables tables = Build();
    return tables;
}

} // namespace rz::bessel
