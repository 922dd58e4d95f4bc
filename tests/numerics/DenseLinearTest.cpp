/*
 * Exercises the dense matrix, vector and balanced-matrix routines against sums written out by hand
 * and small systems with known answers. Random operands come from seeded generators, so each run
 * of a test draws the same sequence. The linear solves are judged by what remains after
 * substituting the solution back, and inverses by their distance from the identity. Several tests
 * factor a matrix once and then reuse the kept factors, so the order of those calls matters.
 * Singular input must give a false result or a large finite sentinel instead of an infinity.
 */
#include "numerics/VectorMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace dense_linear_test {

using namespace rz;

namespace {

// Real and imaginary draws alternate entry by entry from the shared generator, so changing the
// size or kind of one matrix changes all values drawn after it. The imaginary array is touched
// only for a complex matrix.
Matrix randomMatrix(int n, int m, bool complex, std::mt19937& gen) {
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Matrix a;
    a.SetSize(n, m, complex);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < m; ++c) {
            a.Re[r][c] = dist(gen);
            if (complex)
                a.Im[r][c] = dist(gen);
        }
    return a;
}

Vector randomVector(int n, bool complex, std::mt19937& gen) {
    std::uniform_real_distribution<double> dist(-5.0, 5.0);
    Vector v;
    v.SetSize(n, complex);
    for (int i = 0; i < n; ++i) {
        v.Re[i] = dist(gen);
        if (complex)
            v.Im[i] = dist(gen);
    }
    return v;
}

// ‖A·x − b‖ by direct sums, independent of the library's products.
double residual(const Matrix& a, const Vector& x, const Vector& b) {
    double s = 0.0;
    for (int i = 0; i < a.Rows; ++i) {
        // Starting at -b leaves the residual once the products are added. GetIm is also called on
        // real operands, where it has to read as zero for the sum to hold.
        double re = -b.Get(i), im = -b.GetIm(i);
        for (int j = 0; j < a.Cols; ++j) {
            const double ar = a.Re[i][j], ai = a.GetIm(i, j);
            re += ar * x.Get(j) - ai * x.GetIm(j);
            im += ar * x.GetIm(j) + ai * x.Get(j);
        }
        s += re * re + im * im;
    }
    return std::sqrt(s);
}

// max |A·B − I| by direct sums.
double identityError(const Matrix& a, const Matrix& b) {
    double worst = 0.0;
    for (int i = 0; i < a.Rows; ++i)
        for (int j = 0; j < b.Cols; ++j) {
            // Starting the diagonal at -1 subtracts the identity up front, so what remains after
            // the loop is the error itself.
            double re = i == j ? -1.0 : 0.0, im = 0.0;
            for (int k = 0; k < a.Cols; ++k) {
                re += a.Re[i][k] * b.Get(k, j) - a.GetIm(i, k) * b.GetIm(k, j);
                im += a.Re[i][k] * b.GetIm(k, j) + a.GetIm(i, k) * b.Get(k, j);
            }
            worst = std::max(worst, std::hypot(re, im));
        }
    return worst;
}

TEST(LUSolution, SeededRandomSystemsSolveToSmallResiduals) {
    std::mt19937 gen(20240607);
    struct Case {
        int n;
        bool complexA, complexB;
    };
    // Covers all four pairings of real and complex matrix and right-hand side, plus the 1 x 1
    // system.
    const Case cases[] = {{1, false, false}, {5, false, false},  {40, false, false}, {7, true, true},
                          {40, true, false}, {12, false, true}, {30, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " complex " << c.complexA << c.complexB);
        Matrix a = randomMatrix(c.n, c.n, c.complexA, gen);
        const Vector b = randomVector(c.n, c.complexB, gen);
        Vector x;
        // With true the matrix is factored first. Its entries must survive that, because the
        // residual below is computed from the same object.
        a.Solve(b, x, true);
        EXPECT_EQ(x.Count, c.n);
        // Either complex operand makes the solution complex.
        EXPECT_EQ(x.IsComplex, c.complexA || c.complexB);
        EXPECT_LT(residual(a, x, b), 1e-10 * c.n);

        // The kept factors serve another right-hand side.
        const Vector b2 = randomVector(c.n, c.complexB, gen);
        a.Solve(b2, x, false);
        EXPECT_LT(residual(a, x, b2), 1e-10 * c.n);

        Matrix inv;
        a.Inverse(inv);
        EXPECT_EQ(inv.IsComplex, c.complexA);
        EXPECT_LT(identityError(a, inv), 1e-10 * c.n);
        Matrix inv2;
        // Passing false inverts from the factors already held, a different route from Inverse that
        // has to meet the same bound.
        InvertMatrixLU(a, false, inv2);
        EXPECT_LT(identityError(a, inv2), 1e-10 * c.n);
    }
}

TEST(LUSolution, SmallExactSystems) {
    Matrix a;
    a.SetSize(2, 2, false);
    // The equations are 4x + 3y = 10 and 6x + 3y = 12, solved by x = 1 and y = 2. As 6 exceeds 4,
    // the second row becomes the first pivot, hence the expected pivot list {1, 0}.
    a.Re = {{4, 3}, {6, 3}};
    Vector b;
    b.FromArray({10, 12});
    Vector x;
    LUSolve(a, b, true, x);
    EXPECT_DOUBLE_EQ(x.Re[0], 1.0);
    EXPECT_DOUBLE_EQ(x.Re[1], 2.0);
    EXPECT_EQ(a.Pivot, (TIndexList{1, 0}));

    // Real matrix, complex right-hand side: A⁻¹·Re b + i·A⁻¹·Im b.
    b.MakeComplex();
    // These values are the first column of the matrix, so the imaginary solution is exactly {1,
    // 0}. The factors from the first call are reused.
    b.Im = {4, 6};
    LUSolve(a, b, false, x);
    ASSERT_TRUE(x.IsComplex);
    EXPECT_DOUBLE_EQ(x.Im[0], 1.0);
    EXPECT_DOUBLE_EQ(x.Im[1], 0.0);

    // (1+i)·x = 2 gives x = 1 − i.
    Matrix c;
    c.SetSize(1, 1, true);
    c.PutC(0, 0, {1, 1});
    Vector two;
    two.FromArray({2});
    LUSolve(c, two, true, x);
    EXPECT_DOUBLE_EQ(x.Re[0], 1.0);
    EXPECT_DOUBLE_EQ(x.Im[0], -1.0);
}

TEST(LUSolution, PivotChoiceAndSingularity) {
    Matrix tie;
    tie.SetSize(3, 3, false);
    tie.Re = {{1, 2, 0}, {-1, 1, 1}, {0.5, 0, 3}};
    EXPECT_TRUE(LUDecompose(tie));
    EXPECT_EQ(tie.Pivot[0], 1); // equal magnitudes: the later row wins

    Matrix small;
    small.SetSize(2, 2, false);
    // The matrix is diagonal, so each pivot is an entry itself: 1e-16 is rejected as singular,
    // while 2e-16 is accepted.
    small.Re = {{1e-16, 0}, {0, 1}};
    EXPECT_FALSE(LUDecompose(small));
    small.Re[0][0] = 2e-16;
    EXPECT_TRUE(LUDecompose(small));

    Matrix singular;
    singular.SetSize(2, 2, false);
    // The second row is twice the first. With 2 as the pivot, elimination leaves 2 - 0.5·4 = 0
    // exactly, so rounding cannot hide the singularity.
    singular.Re = {{1, 2}, {2, 4}};
    Matrix x;
    EXPECT_FALSE(singular.SolveMatrix(singular, x, true));
    // A zero pivot gives the sentinel, never an infinity or NaN.
    Vector b, sol;
    b.FromArray({1, 1});
    // Reuses the factors left by the failed SolveMatrix call, so the zero pivot is met during
    // substitution.
    singular.Solve(b, sol, false);
    for (double v : sol.Re)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(sol.Re[1], 1e24);
}

TEST(DenseProducts, MatrixVectorAndInPlaceProducts) {
    std::mt19937 gen(7);
    const Matrix a = randomMatrix(3, 4, true, gen);
    const Vector v = randomVector(4, true, gen);
    Vector w;
    MultiplyMatrixVector(a, v, true, w);
    ASSERT_EQ(w.Count, 3);
    for (int i = 0; i < 3; ++i) {
        double re = 0, im = 0;
        for (int j = 0; j < 4; ++j) {
            // These sums use the conjugate of v, which is what the true argument asks for: (ar +
            // i·ai)(vr - i·vi) = ar·vr + ai·vi + i(ai·vr - ar·vi).
            re += a.Re[i][j] * v.Re[j] + a.Im[i][j] * v.Im[j];
            im += -a.Re[i][j] * v.Im[j] + a.Im[i][j] * v.Re[j];
        }
        EXPECT_NEAR(w.Re[i], re, 1e-12);
        EXPECT_NEAR(w.Im[i], im, 1e-12);
    }

    const Matrix b = randomMatrix(4, 2, false, gen);
    Matrix ab = a;
    // False places b on the right, so the 3 x 4 matrix becomes 3 x 2 in place. Further down, true
    // places a on the left of b and must reach the same product.
    ab.MultiplyBy(b, false);
    Matrix expected;
    Matrix::Multiply(a, b, expected);
    ASSERT_EQ(ab.Rows, 3);
    ASSERT_EQ(ab.Cols, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(ab.Re[i][j], expected.Re[i][j], 1e-14);
            EXPECT_NEAR(ab.Im[i][j], expected.Im[i][j], 1e-14);
        }
    Matrix left = b;
    left.MultiplyBy(a, true);
    EXPECT_EQ(left.Rows, 3);
    EXPECT_NEAR(left.Im[2][1], expected.Im[2][1], 1e-14);

    TComplex dot;
    DotProductComplex(v, v, dot);
    double re = 0, im = 0;
    for (int j = 0; j < 4; ++j) {
        // The complex dot product does not conjugate: each term is the plain square of v[j].
        // DotProductAbs below gives the squared length instead.
        re += v.Re[j] * v.Re[j] - v.Im[j] * v.Im[j];
        im += 2 * v.Re[j] * v.Im[j];
    }
    EXPECT_NEAR(dot.Re, re, 1e-12);
    EXPECT_NEAR(dot.Im, im, 1e-12);
    EXPECT_NEAR(DotProductAbs(v, v, true, false), v.Norm() * v.Norm(), 1e-12);
}

TEST(DenseHelpers, ExtremaLogSpacingAndSorting) {
    // An empty array returns the starting value of the search, which any ordinary element would
    // replace.
    EXPECT_EQ(ArrayMax({}), -std::numeric_limits<double>::max());
    EXPECT_EQ(ArrayMin({}), std::numeric_limits<double>::max());
    EXPECT_EQ(ArrayMax({-2, 5, 1}), 5.0);

    Vector v;
    // Five points from 1 to 10000 have a constant ratio of 10. Exact comparison means that
    // rounding in the logarithms may not show in these values.
    LogSpace(5, v, 1, 10000);
    EXPECT_EQ(v.Re, (TDoubleVector{1, 10, 100, 1000, 10000}));
    LogSpace(1, v, 3, 10);
    EXPECT_EQ(v.Re, (TDoubleVector{3}));
    // A start of zero has no logarithm and is refused.
    EXPECT_THROW(LogSpace(4, v, 0, 10), std::invalid_argument);

    Vector r;
    r.FromArray({3, 1, 2});
    TIndexList order;
    r.Sort(order);
    EXPECT_EQ(r.Re, (TDoubleVector{1, 2, 3}));
    // Each entry is the original index of the value now in that place: 1 came from index 1, 2 from
    // index 2 and 3 from index 0.
    EXPECT_EQ(order, (TIndexList{1, 2, 0}));

    Vector c;
    c.SetSize(6, true);
    const TComplex values[] = {{2, 0}, {1, 1}, {-3, 0}, {-1, -1}, {-2, 0}, {0.5, 0}};
    for (int i = 0; i < 6; ++i)
        c.PutC(i, values[i]);
    c.Sort(order);
    // Entries without an imaginary part come first, ordered by magnitude, even though |1 + i| is
    // smaller than 3. The final pair changes places relative to the input, so equal magnitudes do
    // not simply keep their input order.
    const TComplex sorted[] = {{0.5, 0}, {2, 0}, {-2, 0}, {-3, 0}, {-1, -1}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c.Re[i], sorted[i].Re) << i;
        EXPECT_EQ(c.Im[i], sorted[i].Im) << i;
    }
    EXPECT_EQ(order, (TIndexList{5, 0, 4, 2, 3, 1}));
}

TEST(BalancedInverse, AgainstTheDenseInverse) {
    BalancedMatrix a;
    a.Init(3, 2, 1);
    BalancedMatrix inv;
    BalancedMatrix::Invert(a, inv);
    // The matrix has the modal values 2 + 2·1 = 4 and 2 - 1 = 1. The inverse diagonal is (1/4 +
    // 2/1) / 3 = 0.75 and the off-diagonal (1/4 - 1/1) / 3 = -0.25.
    EXPECT_DOUBLE_EQ(inv.Diagonal.Re, 0.75);
    EXPECT_DOUBLE_EQ(inv.OffDiagonal.Re, -0.25);
    EXPECT_FALSE(inv.IsComplex);

    BalancedMatrix z;
    z.N = 4;
    z.IsComplex = true;
    z.SetDiagonal({3, 0.5});
    z.SetOffDiagonal({-0.5, 0.25});
    BalancedMatrix::Invert(z, inv);
    Matrix dense;
    dense.SetSize(4, 4, true);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dense.PutC(r, c, r == c ? z.Diagonal : z.OffDiagonal);
    Matrix denseInv;
    InvertMatrixLU(dense, true, denseInv);
    // The inverse of such a matrix has one diagonal and one off-diagonal value as well, so one
    // entry of each kind is enough to compare.
    EXPECT_NEAR(inv.Diagonal.Re, denseInv.Re[0][0], 1e-14);
    EXPECT_NEAR(inv.Diagonal.Im, denseInv.Im[0][0], 1e-14);
    EXPECT_NEAR(inv.OffDiagonal.Re, denseInv.Re[2][1], 1e-14);
    EXPECT_NEAR(inv.OffDiagonal.Im, denseInv.Im[2][1], 1e-14);

    // A vanishing modal value gives the sentinel, not an infinity.
    BalancedMatrix s;
    // Equal diagonal and off-diagonal values make 1 - 1 = 0 the vanishing one, while 1 + 2·1 = 3
    // stays regular.
    s.Init(3, 1, 1);
    BalancedMatrix::Invert(s, inv);
    EXPECT_TRUE(std::isfinite(inv.Diagonal.Re));
    EXPECT_TRUE(std::isfinite(inv.OffDiagonal.Re));
}

} // namespace

}  // namespace dense_linear_test
