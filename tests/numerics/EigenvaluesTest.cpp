// Eigenvalue routines: residuals of every eigenpair, the value sets of known
// matrices (symmetric, complex pairs, defective, isolated by balancing) and
// the fixed cases of the vector layout and its normalisation.
#include "numerics/Eigenvalues.h"
#include "numerics/MatrixObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace eigenvalues_test {

using namespace rz;
using cd = std::complex<double>;
using eigen::Square_Matrix;

namespace {

// Builds an n x n array of zeros. The tests use it to give the low-level routines outputs that
// already have their full size.
Square_Matrix square(int n) { return Square_Matrix(n, std::vector<double>(n, 0.0)); }

// Largest ‖A v − λ v‖ / (‖A‖·‖v‖) over all eigenpairs found by the object
// wrapper, for a real or complex matrix.
double worstResidual(const TMatrix& a, const TVector& values, const TMatrix& vectors) {
    // The norm used for the matrix is its largest entry magnitude, which is enough to make the
    // result independent of scale. The residual and vector norms are gathered as sums of squares
    // and get a single square root at the end.
    const int n = a.Rows;
    double anorm = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            anorm = std::max(anorm, std::abs(cd(a.GetValue(i, j), a.GetImag(i, j))));
    double worst = 0.0;
    for (int k = 0; k < n; ++k) {
        const cd lambda(values.GetValue(k), values.GetImag(k));
        double rnorm = 0.0;
        double vnorm = 0.0;
        for (int i = 0; i < n; ++i) {
            cd s = 0.0;
            for (int j = 0; j < n; ++j)
                s += cd(a.GetValue(i, j), a.GetImag(i, j)) * cd(vectors.GetValue(j, k), vectors.GetImag(j, k));
            const cd vi(vectors.GetValue(i, k), vectors.GetImag(i, k));
            rnorm += std::norm(s - lambda * vi);
            vnorm += std::norm(vi);
        }
        // A zero vector would give 0/0, and std::max keeps the old value when compared with NaN,
        // so the bad pair would vanish from the result. The floor of 1e-300 below avoids dividing
        // by zero for a zero matrix.
        EXPECT_GT(vnorm, 0.0) << "eigenvector " << k << " is zero";
        worst = std::max(worst, std::sqrt(rnorm / vnorm) / std::max(anorm, 1e-300));
    }
    return worst;
}

std::vector<cd> sortedValues(const TVector& v) {
    std::vector<cd> out;
    for (int i = 0; i < v.Count; ++i)
        out.emplace_back(v.GetValue(i), v.GetImag(i));
    // Ties in the real part are broken by the imaginary part, so -i comes before +i. The real
    // parts are compared exactly, so a conjugate pair lands in that order only if both carry the
    // identical real part.
    std::sort(out.begin(), out.end(), [](cd a, cd b) { return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag(); });
    return out;
}

TMatrix realMatrix(const std::vector<std::vector<double>>& rows) {
    // The width comes from the first row, so there must be at least one row and no later row may
    // be longer.
    TMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), false);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            m.SetValue(static_cast<int>(i), static_cast<int>(j), rows[i][j]);
    return m;
}

} // namespace

TEST(EigenReal, OneByOneAndEmpty) {
    Square_Matrix a{{4.5}}, z = square(1);
    // The outputs start at values that cannot be the answer, so the checks prove that each was
    // written, including the zero imaginary part and the zero iteration count.
    eigen::Real_Vector wr(1), wi(1, 9.0);
    eigen::Integer_Vector cnt(1, 7);
    int32_t rc = -1;
    eigen::EigenReal(false, true, 1, 1, a, z, wr, wi, cnt, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(wr[0], 4.5);
    EXPECT_EQ(wi[0], 0.0);
    EXPECT_EQ(z[0][0], 1.0);
    EXPECT_EQ(cnt[0], 0);
    // An order of 0 is refused with return code 1, not treated as an empty success.
    eigen::EigenReal(false, true, 1, 0, a, z, wr, wi, cnt, rc);
    EXPECT_EQ(rc, 1);
}

TEST(EigenReal, RotationPairLayoutAndNormalisation) {
    // Runs both normalisations: with 0 the largest component becomes 1, with 1 the vector gets
    // unit length.
    for (int parts : {0, 1}) {
        // Built anew for each pass, as the routine may use the input matrix as workspace. Its
        // eigenvalues are +i and -i.
        Square_Matrix a{{0, -1}, {1, 0}}, z = square(2);
        eigen::Real_Vector wr(2), wi(2);
        eigen::Integer_Vector cnt(2);
        int32_t rc = -1;
        eigen::EigenReal(true, true, static_cast<uint8_t>(parts), 2, a, z, wr, wi, cnt, rc);
        ASSERT_EQ(rc, 0);
        EXPECT_NEAR(wr[0], 0.0, 1e-15);
        EXPECT_NEAR(wr[1], 0.0, 1e-15);
        // The member of the pair with the positive imaginary part comes first, which decides how
        // the two columns of z are read.
        EXPECT_DOUBLE_EQ(wi[0], 1.0);
        EXPECT_DOUBLE_EQ(wi[1], -1.0);
        EXPECT_EQ(cnt[0], 0);
        EXPECT_EQ(cnt[1], 0);
        // Up to a factor the eigenvector is (1, -i), whose length is √2, so unit length makes each
        // component √0.5 in magnitude.
        const double h = parts == 0 ? 1.0 : std::sqrt(0.5);
        // Eigenvector of +i: column 0 + i·column 1.
        EXPECT_NEAR(z[0][0], parts == 0 ? 0.0 : h, 1e-12);
        // With 0 the vector read from the columns is (i, 1), and the matrix maps it to (-1, i),
        // which is i times it. With 1 it is (h, -ih), the same direction multiplied by -i and
        // scaled.
        EXPECT_NEAR(z[0][1], parts == 0 ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(z[1][0], parts == 0 ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(z[1][1], parts == 0 ? 0.0 : -h, 1e-12);
    }
}

TEST(EigenReal, ZeroMatrixAndTriangular) {
    {
        Square_Matrix a = square(3), z = square(3);
        // The 5s must be overwritten with zeros, so a zero matrix still has to fill its
        // eigenvalues.
        eigen::Real_Vector wr(3, 5.0), wi(3, 5.0);
        eigen::Integer_Vector cnt(3);
        int32_t rc = -1;
        eigen::EigenReal(false, true, 1, 3, a, z, wr, wi, cnt, rc);
        EXPECT_EQ(rc, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(wr[i], 0.0);
            EXPECT_EQ(wi[i], 0.0);
        }
        a = square(3);
        // The same zero matrix with the first flag set reports code 2, so that flag decides
        // whether a zero norm counts as an error.
        eigen::EigenReal(true, true, 1, 3, a, z, wr, wi, cnt, rc);
        EXPECT_EQ(rc, 2);
    }
    // Upper triangular: every eigenvalue isolated, no iteration at all.
    const TMatrix t = realMatrix({{1, 2, 3, 4}, {0, 5, 6, 7}, {0, 0, -2, 8}, {0, 0, 0, 3}});
    // Works on a copy of the entries because t is needed again for the residuals further down.
    Square_Matrix a = t.Re, z = square(4);
    eigen::Real_Vector wr(4), wi(4);
    eigen::Integer_Vector cnt(4, 9);
    int32_t rc = -1;
    eigen::EigenReal(true, true, 1, 4, a, z, wr, wi, cnt, rc);
    ASSERT_EQ(rc, 0);
    std::vector<double> got(wr.begin(), wr.end());
    // Sorting removes any dependence on the order found. The comparison is then exact, because
    // isolated eigenvalues are read off the diagonal without arithmetic.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<double>{-2, 1, 3, 5}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cnt[i], 0);
    TVector values;
    TMatrix vectors;
    t.EigenReal(values, &vectors);
    EXPECT_LT(worstResidual(t, values, vectors), 1e-14);
}

// Known value sets through the object wrapper, with every residual small.
TEST(EigenReal, KnownSpectraAndResiduals) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> a;
        std::vector<cd> expected;
        double tol;
    };
    const double r2 = std::sqrt(2.0);
    // Each expected list is in the order of sortedValues: real part first, then imaginary part.
    // The last case has entries near 1e-13, so its tolerance of 1e-26 asks for the same relative
    // accuracy as the others, and a fixed absolute cut-off would fail it.
    const std::vector<Case> cases = {
        {"symmetric tridiagonal", {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {2 - r2, 2, 2 + r2}, 1e-13},
        // Companion matrix of (x² + 1)(x − 2)(x − 3) = x⁴ − 5x³ + 7x² − 5x + 6.
        {"complex pair", {{5, -7, 5, -6}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {{0, -1}, {0, 1}, 2, 3}, 1e-12},
        // Two isolated at the top (Low = 2), then a 2 x 2 block with roots ±2i.
        {"isolated at the top", {{1, 2, 3, 4}, {0, 5, 6, 7}, {0, 0, 0, -4}, {0, 0, 1, 0}}, {{0, -2}, {0, 2}, 1, 5}, 1e-13},
        {"tiny entries", {{2e-13, -1e-13, 0}, {-1e-13, 2e-13, -1e-13}, {0, -1e-13, 2e-13}},
         {(2 - r2) * 1e-13, 2e-13, (2 + r2) * 1e-13}, 1e-26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMatrix a = realMatrix(c.a);
        TVector values;
        TMatrix vectors;
        a.EigenReal(values, &vectors);
        const auto got = sortedValues(values);
        // Stops here on a size mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LT(std::abs(got[i] - c.expected[i]), c.tol) << i << ": " << got[i];
        EXPECT_LT(worstResidual(a, values, vectors), 1e-13);
    }
}

TEST(EigenReal, DefectiveMatrixKeepsItsDoubleEigenvalue) {
    // A Jordan block of 2 hidden by a similarity transform, beside 5.
    const TMatrix a = realMatrix({{3, 1, 0}, {-1, 1, 0}, {0, 0, 5}}); // (x − 2)² (x − 5)
    TVector values;
    TMatrix vectors;
    a.EigenReal(values, &vectors);
    const auto got = sortedValues(values);
    // A perturbation of size e moves a double defective eigenvalue by about √e, so rounding near
    // 1e-16 shows up near 1e-8. The simple eigenvalue 5 has no such loss and keeps a tight bound.
    EXPECT_NEAR(got[0].real(), 2.0, 1e-7);
    EXPECT_NEAR(got[1].real(), 2.0, 1e-7);
    EXPECT_NEAR(got[2].real(), 5.0, 1e-14);
    EXPECT_LT(worstResidual(a, values, vectors), 1e-7);
}

TEST(EigenReal, RandomMatricesAndComplexEmbedding) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int n : {2, 5, 9, 16}) {
        TMatrix a(n, false);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a.SetValue(i, j, dist(gen));
        TVector values;
        TMatrix vectors;
        a.EigenReal(values, &vectors);
        EXPECT_LT(worstResidual(a, values, vectors), 1e-12) << n;
        // The eigenvalues sum to the trace. Only real parts are added, because the imaginary parts
        // of conjugate pairs cancel. This catches a lost or repeated eigenvalue that small
        // residuals alone would not reveal.
        double trace = 0.0, sum = 0.0;
        for (int i = 0; i < n; ++i) {
            trace += a.GetValue(i, i);
            sum += values.GetValue(i);
        }
        EXPECT_NEAR(sum, trace, 1e-12 * n);
    }
    // A complex Hermitian matrix through the real embedding: every value
    // taken from it is one of the matrix's real eigenvalues (the embedding
    // holds each of them twice).
    TMatrix h(3, true);
    h.SetComplex(0, 0, 2);
    h.SetComplex(1, 1, 3);
    h.SetComplex(2, 2, 7);
    // Entries across the diagonal are conjugates, i against -i and 1 + i against 1 - i, which
    // makes the matrix Hermitian and its eigenvalues real. The corner entries are not set and stay
    // at their initial value.
    h.SetComplex(0, 1, {0, 1});
    h.SetComplex(1, 0, {0, -1});
    h.SetComplex(1, 2, {1, 1});
    h.SetComplex(2, 1, {1, -1});
    TVector values;
    TVector reference;
    // A null second argument asks for eigenvalues only.
    h.EigenReal(values, nullptr);
    h.EigenComplex(reference, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(values.GetImag(i), 0.0, 1e-12);
        // Searches for the closest reference value instead of comparing by index, since the
        // doubled spectrum allows the same eigenvalue to be taken more than once.
        double nearest = 1e300;
        for (int j = 0; j < 3; ++j)
            nearest = std::min(nearest, std::abs(values.GetValue(i) - reference.GetValue(j)));
        EXPECT_LT(nearest, 1e-12) << values.GetValue(i);
    }
}

TEST(EigenComplex, RandomResidualsAndNormalisation) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int n : {1, 3, 8, 15}) {
        TMatrix a(n, true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a.SetComplex(i, j, {dist(gen), dist(gen)});
        TVector values;
        TMatrix vectors;
        a.EigenComplex(values, &vectors);
        EXPECT_LT(worstResidual(a, values, vectors), 1e-12) << n;
        for (int k = 0; k < n; ++k) {
            // Starting at -1 lets the first component be taken even if it is zero. The strict
            // comparison below keeps the earlier of two equal magnitudes.
            double norm = 0.0, big = -1.0;
            cd bigv;
            for (int i = 0; i < n; ++i) {
                const cd v(vectors.GetValue(i, k), vectors.GetImag(i, k));
                norm += std::norm(v);
                if (std::abs(v) > big) {
                    big = std::abs(v);
                    bigv = v;
                }
            }
            // An eigenvector is fixed only up to a complex factor. Unit length settles its size,
            // and a largest component that is real and positive settles its phase, so these three
            // checks describe one definite vector.
            EXPECT_NEAR(norm, 1.0, 1e-12);
            EXPECT_NEAR(bigv.imag(), 0.0, 1e-12);
            EXPECT_GT(bigv.real(), 0.0);
        }
    }
}

TEST(EigenComplex, EqualEigenvaluesGetIndependentVectors) {
    // A = S · diag(2, 2, 3) · S⁻¹ with a complex, non-unitary S.
    TMatrix s(3, true);
    // The columns of S are the eigenvectors of A, so the first two span the plane belonging to the
    // eigenvalue 2.
    const cd sv[3][3] = {{{1, 0.5}, {0.2, 0}, {0, 1}}, {{0.3, 0}, {1, -0.4}, {0.5, 0}}, {{0, 0.1}, {0.7, 0}, {1, 0.2}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.SetComplex(i, j, {sv[i][j].real(), sv[i][j].imag()});
    // Inverts a copy, since S itself is still needed for the product S·D.
    TMatrix sinv = s;
    sinv.Invert();
    TMatrix d(3, true);
    d.SetComplex(0, 0, 2);
    d.SetComplex(1, 1, 2);
    d.SetComplex(2, 2, 3);
    TMatrix a;
    a.Multiply(s, d);
    // False multiplies on the right, completing (S·D)·S⁻¹ in that order.
    a.MultiplyBy(sinv, false);
    TVector values;
    TMatrix vectors;
    a.EigenComplex(values, &vectors);
    EXPECT_LT(worstResidual(a, values, vectors), 1e-10);
    // The two vectors of eigenvalue 2 span a plane: their 2 x 2 minors are
    // not all small.
    std::vector<int> twos;
    for (int k = 0; k < 3; ++k)
        if (std::abs(cd(values.GetValue(k), values.GetImag(k)) - 2.0) < 1e-6)
            twos.push_back(k);
    // Both indices are used below, so the test cannot go on with fewer than two matches.
    ASSERT_EQ(twos.size(), 2u);
    // Two vectors are parallel exactly when all their 2 x 2 minors vanish. The residuals cannot
    // show this, because returning the same eigenvector twice would satisfy them. The bound of
    // 1e-3 also rules out vectors that are only nearly parallel.
    double largestMinor = 0.0;
    for (int r1 = 0; r1 < 3; ++r1)
        for (int r2 = r1 + 1; r2 < 3; ++r2) {
            auto v = [&](int r, int k) { return cd(vectors.GetValue(r, k), vectors.GetImag(r, k)); };
            largestMinor = std::max(largestMinor,
                                    std::abs(v(r1, twos[0]) * v(r2, twos[1]) - v(r2, twos[0]) * v(r1, twos[1])));
        }
    EXPECT_GT(largestMinor, 1e-3);
}

TEST(EigenComplex, HessenbergWithUnitaryQ) {
    const int n = 6;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Square_Matrix ar = square(n), ai = square(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            ar[i][j] = dist(gen);
            ai[i][j] = dist(gen);
        }
    // The reduction overwrites ar and ai with H, so the original must be copied first for the
    // check that multiplies everything back.
    const Square_Matrix a0r = ar, a0i = ai;
    Square_Matrix zr = square(n), zi = square(n);
    eigen::ComplexHessenbergQ(n, ar, ai, zr, zi);
    // Everything below the first subdiagonal must be exactly zero, not merely small. Row 2 is the
    // first with such an entry, at column 0.
    for (int i = 2; i < n; ++i)
        for (int j = 0; j < i - 1; ++j)
            EXPECT_EQ(cd(ar[i][j], ai[i][j]), cd(0.0)) << i << "," << j;
    auto h = [&](int i, int j) { return cd(ar[i][j], ai[i][j]); };
    auto q = [&](int i, int j) { return cd(zr[i][j], zi[i][j]); };
    // The subdiagonal must also be real.
    for (int i = 1; i < n; ++i)
        EXPECT_NEAR(ai[i][i - 1], 0.0, 1e-15);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Here qq is an entry of Q·Qᴴ, which must be the identity, and qhq an entry of Q·H·Qᴴ,
            // which must restore the original matrix. Both are needed: the second holds its
            // meaning as a similarity transform only if Q is unitary.
            cd qq = 0.0, qhq = 0.0;
            for (int k = 0; k < n; ++k) {
                qq += q(i, k) * std::conj(q(j, k));
                for (int l = 0; l < n; ++l)
                    qhq += q(i, k) * h(k, l) * std::conj(q(j, l));
            }
            EXPECT_NEAR(std::abs(qq - cd(i == j ? 1.0 : 0.0)), 0.0, 1e-13);
            EXPECT_NEAR(std::abs(qhq - cd(a0r[i][j], a0i[i][j])), 0.0, 1e-13);
        }
}

TEST(EigenHelpers, ComDivAndPythag) {
    double cr = 7, ci = 7;
    int32_t rc = -1;
    eigen::ComDiv(1, 2, 0, 0, cr, ci, rc);
    EXPECT_EQ(rc, 1);
    // On a zero divisor the outputs keep their earlier contents, so a caller has to look at the
    // return code before using them.
    EXPECT_EQ(cr, 7);
    // Multiplying by the conjugate gives (1 + 2i)(3 + 4i) / 25 = (-5 + 10i) / 25 = -0.2 + 0.4i.
    eigen::ComDiv(1, 2, 3, -4, cr, ci, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NEAR(cr, -0.2, 1e-16);
    EXPECT_NEAR(ci, 0.4, 1e-16);
    EXPECT_EQ(eigen::Pythag(0, 0), 0.0);
    // The squares, near 1e401, exceed the range of a double although the result fits, so the
    // length cannot be formed from a plain sum of squares.
    EXPECT_DOUBLE_EQ(eigen::Pythag(3e200, 4e200), 5e200);
}

}  // namespace eigenvalues_test
