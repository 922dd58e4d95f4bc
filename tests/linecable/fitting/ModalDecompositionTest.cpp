// Fixed transformations, eigenvector tracking, minimum-phase angle, starting
// poles and phase-domain residues.
#include "linecable/fitting/ModalDecomposition.h"
#include "numerics/MatrixFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace modal_decomposition_test {

using namespace rz;

namespace {

// Balanced n × n matrix: self value on the diagonal, mutual elsewhere, and
// `circuit` between phases of different three-phase circuits.
TMatrix Balanced(int n, TComplex self, TComplex mutual, TComplex circuit) {
    TMatrix m(n, n, true);
    // Integer division by three groups the phases into circuits. With n = 6, phases 0 to 2 form
    // one circuit and 3 to 5 the next, so entry (1, 2) gets `mutual` and (2, 3) gets `circuit`. Up
    // to n = 3 the `circuit` value is not used.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            m.SetComplex(i, k, i == k ? self : (i / 3 == k / 3 ? mutual : circuit));
    return m;
}

// Every column of T is an eigenvector of Z·Y with its Lambda.
void ExpectEigenpairs(const TMatrix& z, const TMatrix& y, const TMatrix& t, const TVector& lambda) {
    TMatrix zy;
    zy.Multiply(z, y);
    const int n = t.Rows;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            // Compares (Z·Y)·t with lambda·t entry by entry instead of dividing by t, so zero
            // entries in a column do no harm.
            TComplex lhs;
            for (int k = 0; k < n; ++k)
                lhs = lhs + zy.GetComplex(r, k) * t.GetComplex(k, c);
            const TComplex rhs = lambda.GetComplex(c) * t.GetComplex(r, c);
            // The tolerance is absolute. The largest products of the sections passed in are a few
            // 1e-6, so 1e-12 is under one part in a million; a section of another scale needs
            // another bound.
            EXPECT_NEAR(lhs.Re, rhs.Re, 1e-12) << "col " << c << " row " << r;
            EXPECT_NEAR(lhs.Im, rhs.Im, 1e-12) << "col " << c << " row " << r;
        }
    // And Lambda holds the eigenvalues of Z·Y, as a set.
    Matrix a;
    // A zero column would satisfy the equation above with any lambda, so the lambdas are also
    // compared with those of a general solver.
    MatrixFromTMatrix(a, zy);
    Vector ev;
    MatrixEigenvalues(a, ev);
    for (int c = 0; c < n; ++c) {
        // The solver's order is free, so each lambda looks for its nearest eigenvalue. Several
        // lambdas may match the same one, as the repeated eigenvalues of balanced sections need.
        // The huge start value makes an empty result fail.
        double best = 1e300;
        for (int i = 0; i < ev.Count; ++i)
            best = std::min(best, TComplex::Abs(ev.GetC(i) - lambda.GetComplex(c)));
        EXPECT_LT(best, 1e-9) << "lambda " << c;
    }
}

// Largest deviation of any entry of Tᵀ·T from the identity. Only GetValue is read, so imaginary
// parts do not enter the sum; the caller checks through GetImag that they are zero.
double OrthonormalityError(const TMatrix& t) {
    double worst = 0.0;
    for (int i = 0; i < t.Cols; ++i)
        for (int j = 0; j < t.Cols; ++j) {
            double s = 0.0;
            for (int k = 0; k < t.Rows; ++k)
                s += t.GetValue(k, i) * t.GetValue(k, j);
            worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

} // namespace

TEST(ModalDecomposition, TransformationMatricesDiagonalizeBalancedSections) {
    const TComplex zs{0.1, 0.8}, zm{0.05, 0.3}, zc{0.04, 0.2};
    const TComplex ys{0.0, 4e-6}, ym{0.0, -6e-7}, yc{0.0, -2e-7};
    struct Case {
        int n;
        uint8_t mode;
        bool orthonormal;
    };
    // Six phases run in both modes, with and without a separate circuit value. The nine-phase
    // table holds only 0, 1 and -1, so its columns are not of unit length and the orthonormality
    // check is left out for it.
    for (const Case c : {Case{3, 1, true}, Case{6, 2, true}, Case{6, 1, true}, Case{9, 2, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " mode " << int(c.mode));
        // Mode 1 means one transposition over all phases: every mutual is equal.
        const TComplex zcc = c.mode == 2 ? zc : zm, ycc = c.mode == 2 ? yc : ym;
        const TMatrix z = Balanced(c.n, zs, zm, zcc), y = Balanced(c.n, ys, ym, ycc);
        TMatrix t(c.n, c.n, true);
        TVector lambda(c.n, true);
        CalcTransformationMatrix(z, y, t, c.mode, lambda);
        ExpectEigenpairs(z, y, t, lambda);
        if (c.orthonormal) {
            EXPECT_LT(OrthonormalityError(t), 1e-14);
        }
        // Exact zeros are expected although Z and Y are complex: balanced matrices have
        // eigenvectors that do not depend on the impedance values, so a constant real T serves.
        for (int r = 0; r < c.n; ++r)
            for (int k = 0; k < c.n; ++k)
                EXPECT_EQ(t.GetImag(r, k), 0.0);
    }
}

TEST(ModalDecomposition, ThreeSixAndNinePhaseTables) {
    TMatrix z = Balanced(3, {1, 2}, {0.5, 1}, {0.5, 1}), y = Balanced(3, {0, 3}, {0, -1}, {0, -1});
    TMatrix t(3, 3, true);
    TVector lambda(3, true);
    CalcTransformationMatrix(z, y, t, 1, lambda);
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    // The columns are (1, 1, 1), (1, -1, 0) and (1, 1, -2), each scaled to unit length. The last
    // two share one eigenvalue, so any rotation of them would also diagonalize; this pins the
    // particular choice.
    const double expected[3][3] = {{1 / r3, 1 / r2, 1 / r6}, {1 / r3, -1 / r2, 1 / r6}, {1 / r3, 0, -2 / r6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.GetValue(r, c), expected[r][c], 1e-15);
    // A balanced 3 × 3 matrix has the eigenvalue self + 2·mutual once and self - mutual twice. For
    // Z these are 2 + 4j and 0.5 + j, for Y they are j and 4j; both products come to -4 + 2j.
    const TComplex zero = TComplex(2, 4) * TComplex(0, 1), positive = TComplex(0.5, 1) * TComplex(0, 4);
    EXPECT_NEAR(TComplex::Abs(lambda.GetComplex(0) - zero), 0.0, 1e-15);
    EXPECT_NEAR(TComplex::Abs(lambda.GetComplex(1) - positive), 0.0, 1e-15);
    EXPECT_NEAR(TComplex::Abs(lambda.GetComplex(2) - positive), 0.0, 1e-15);

    TMatrix t6(6, 6, true);
    TVector l6(6, true);
    // Each row of a balanced matrix has the same sum, here 1 + 2·0.5 + 3·0.2 = 2.6 for Z, so a
    // vector of equal entries is an eigenvector. Unit length over six entries makes each 1/√6.
    CalcTransformationMatrix(Balanced(6, 1, 0.5, 0.2), Balanced(6, 1, 0.1, 0.05), t6, 2, l6);
    for (int r = 0; r < 6; ++r)
        EXPECT_NEAR(t6.GetValue(r, 0), 1 / r6, 1e-15);

    TMatrix t9(9, 9, true);
    TVector l9(9, true);
    CalcTransformationMatrix(Balanced(9, 1, 0.5, 0.2), Balanced(9, 1, 0.1, 0.05), t9, 2, l9);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // Compared exactly, because the nine-phase entries are whole numbers with no scaling
            // or rounding.
            const double v = t9.GetValue(r, c);
            EXPECT_TRUE(v == 0.0 || v == 1.0 || v == -1.0);
        }
    // Nine phases give one mode common to all, two between the circuits and six within them. With
    // these numbers their lambdas are 3.2·1.5 = 4.8, 1.4·1.05 = 1.47 and 0.5·0.9 = 0.45.
    EXPECT_EQ(l9.GetComplex(1), l9.GetComplex(2));
    for (int i = 4; i < 9; ++i)
        EXPECT_EQ(l9.GetComplex(i), l9.GetComplex(3));
}

TEST(ModalDecomposition, TrackingRestoresTheModeOrder) {
    TMatrix z = Balanced(3, {1, 2}, {0.5, 1}, {0.5, 1}), y = Balanced(3, {0, 3}, {0, -1}, {0, -1});
    TMatrix prev(3, 3, true);
    TVector lambda(3, true);
    CalcTransformationMatrix(z, y, prev, 1, lambda);
    TMatrix a;
    a.Multiply(z, y);
    RecordingFitServices services;

    // TrackEigenvalues changes T and lambda in place, so it gets copies and prev stays the
    // reference. Columns already in order must come back bit for bit.
    TMatrix same;
    same.Assign(prev);
    TVector sameLambda;
    sameLambda.Assign(lambda);
    TrackEigenvalues(same, prev, a, 50.0, 1, true, sameLambda, services);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(same.GetComplex(r, c), prev.GetComplex(r, c));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sameLambda.GetComplex(c), lambda.GetComplex(c));

    // Columns 0 and 2 exchanged (and sign-flipped, which the modulus ignores).
    TMatrix swapped;
    swapped.Assign(prev);
    swapped.SwapColumns(0, 2);
    // Column 0 now holds the negated old column 2, and column 2 the old column 0. After tracking,
    // column 0 must therefore match exactly, while column 2 is compared by modulus because its
    // sign may stay flipped.
    swapped.ScaleColumn(0, -1.0);
    TVector swappedLambda;
    swappedLambda.Assign(lambda);
    // The lambdas move with their columns, since each belongs to the eigenvector of the same
    // index.
    swappedLambda.Swap(0, 2);
    TrackEigenvalues(swapped, prev, a, 50.0, 1, false, swappedLambda, services);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(swapped.GetComplex(r, 0), prev.GetComplex(r, 0));
        EXPECT_NEAR(std::fabs(swapped.GetValue(r, 2)), std::fabs(prev.GetValue(r, 2)), 0.0);
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(swappedLambda.GetComplex(c), lambda.GetComplex(c));
    EXPECT_TRUE(services.Calls().empty());
}

TEST(ModalDecomposition, TrackingAcrossASweepKeepsModesApart) {
    // Two coupled modes whose eigenvalues cross: an eigen-solver returns them
    // by size, the tracker must follow the eigenvectors instead.
    RecordingFitServices services;
    TMatrix prev;
    TVector prevLambda;
    for (int step = 0; step < 20; ++step) {
        const double x = -1.0 + step * 0.1; // the two eigenvalues cross at x = 0
        const double angle = 0.3 + 0.02 * step;
        const double c = std::cos(angle), s = std::sin(angle);
        TMatrix t(2, 2, true);
        TVector lambda(2, true);
        // Sorted by value, as a solver would hand them over.
        const double l0 = 1.0 + x, l1 = 1.0 - x;
        const bool firstSmaller = l0 < l1;
        // The columns of v are the eigenvectors (c, s) and (-s, c). They turn by 0.02 rad a step,
        // so a vector overlaps its predecessor by cos 0.02 ≈ 0.9998 and the other mode's by only
        // about 0.02.
        const double v[2][2] = {{c, -s}, {s, c}};
        // Up to step 9 l0 is the smaller and the order is natural. From the tie at step 10 on the
        // columns are handed over exchanged: at step 11 l0 = 1.1 and l1 = 0.9, so l1 comes first.
        const int order[2] = {firstSmaller ? 0 : 1, firstSmaller ? 1 : 0};
        const double ls[2] = {l0, l1};
        TMatrix a(2, 2, true);
        // A = V·diag(l0, l1)·Vᵀ; V is a rotation, so its transpose is its inverse.
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                a.SetComplex(r, k, v[r][0] * l0 * v[k][0] + v[r][1] * l1 * v[k][1]);
        for (int col = 0; col < 2; ++col) {
            for (int r = 0; r < 2; ++r)
                t.SetComplex(r, col, v[r][order[col]]);
            lambda.SetComplex(col, ls[order[col]]);
        }
        // Step 0 has no predecessor and sets the reference: l0 = 0 lies below l1 = 2, so index 0
        // stands for l0 from then on.
        if (step > 0) {
            TrackEigenvalues(t, prev, a, 10.0 * step, step, true, lambda, services);
            EXPECT_NEAR(lambda.GetValue(0), l0, 1e-14) << "step " << step;
            EXPECT_NEAR(lambda.GetValue(1), l1, 1e-14) << "step " << step;
        }
        // The tracked columns, not the sorted ones, become the next reference; otherwise the order
        // would be lost after the crossing.
        prev.Assign(t);
        prevLambda.Assign(lambda);
    }
    EXPECT_TRUE(services.Calls().empty());
}

TEST(ModalDecomposition, UnresolvedSwitchoverIsReported) {
    TMatrix prev(2, 2, true), t(2, 2, true), a(2, 2, true);
    prev.SetComplex(0, 0, 1.0);
    prev.SetComplex(1, 1, 1.0);
    // Columns far too short to match any previous vector, and A − λ·I has no
    // near-null column to repair them from.
    t.SetComplex(0, 0, 0.3);
    t.SetComplex(1, 1, 0.3);
    a.SetComplex(0, 0, 5.0);
    a.SetComplex(1, 1, 7.0);
    TVector lambda(2, true);
    lambda.SetComplex(0, 1.0);
    lambda.SetComplex(1, 2.0);
    RecordingFitServices services;
    TrackEigenvalues(t, prev, a, 1500.0, 7, true, lambda, services);
    ASSERT_FALSE(services.Texts("error").empty());
    EXPECT_EQ(services.Texts("error")[0], "Eigenvalue switchover unresolved at (7) 1500 Hz");
}

TEST(ModalDecomposition, StartingPolesLayout) {
    const double w = 2 * std::numbers::pi;
    struct Case {
        int n;
        std::vector<TComplex> expected;
    };
    // Pairs are spread evenly in log frequency from 1 Hz to 1 MHz, with a real part of 1 % of the
    // imaginary one and the negative imaginary part first. An odd count puts a real pole at the
    // lowest frequency, so five poles give 1 Hz real and pairs at 1 kHz and 1 MHz.
    const Case cases[] = {
        {5, {{-w, 0}, {-0.01 * w * 1e3, -w * 1e3}, {-0.01 * w * 1e3, w * 1e3}, {-0.01 * w * 1e6, -w * 1e6},
             {-0.01 * w * 1e6, w * 1e6}}},
        {4, {{-0.01 * w, -w}, {-0.01 * w, w}, {-0.01 * w * 1e6, -w * 1e6}, {-0.01 * w * 1e6, w * 1e6}}},
        {1, {{-w, 0}}},
        {2, {{-0.01 * w, -w}, {-0.01 * w, w}}},
    };
    for (const Case& c : cases) {
        Vector p;
        StartingPoles(c.n, p, 1.0, 1e6);
        ASSERT_EQ(p.Count, c.n);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(p.GetC(i).Re, c.expected[i].Re, 1e-9 * std::fabs(c.expected[i].Re)) << c.n << "/" << i;
            // The tolerance is relative, so a real pole, with expected imaginary part 0, must have
            // exactly 0.
            EXPECT_NEAR(p.GetC(i).Im, c.expected[i].Im, 1e-9 * std::fabs(c.expected[i].Im)) << c.n << "/" << i;
        }
    }
}

namespace {

// IPNT points per decade from 1e-2 Hz to 1e8 Hz.
Vector Grid(int perDecade, double f0 = 1e-2, int decades = 10) {
    Vector f;
    // The extra point closes the range: 10 per decade over 10 decades gives 101 points, and index
    // 50 lies at 1 kHz.
    LogSpace(perDecade * decades + 1, f, f0, f0 * std::pow(10.0, decades));
    return f;
}

template <class Fn> Vector Sample(const Vector& f, Fn fn) {
    Vector h;
    h.SetSize(f.Count, true);
    for (int i = 0; i < f.Count; ++i)
        h.PutC(i, fn(f.Get(i)));
    return h;
}

} // namespace

TEST(ModalDecomposition, MinimumPhaseAngleOfKnownFunctions) {
    const Vector f = Grid(10);
    // The samples themselves have a phase of atan(4/3), yet the expected angle is 0: only the
    // modulus counts, and it is 0.5 throughout.
    const Vector flat = Sample(f, [](double) { return TComplex(0.3, 0.4); });
    // A constant log-log slope of m gives a minimum-phase angle of m·π/2; here m = -1/2, hence
    // -π/4.
    const Vector root = Sample(f, [](double x) { return TComplex(1.0 / std::sqrt(x), 0.0); });
    for (int idx : {0, 20, 50, 99}) {
        EXPECT_NEAR(MinimumPhaseAngle(flat, f, idx), 0.0, 1e-12);
        EXPECT_NEAR(MinimumPhaseAngle(root, f, idx), -std::numbers::pi / 4, 1e-9);
    }
    // A first-order low pass: exact phase −atan(f/fp).
    const double fp = 1e3;
    const Vector lowPass = Sample(f, [&](double x) { return 1.0 / TComplex(1.0, x / fp); });
    // The slope varies around the corner at index 50, so the grid spacing limits the accuracy and
    // the bound is looser than above. The indices run from 0.1 Hz to 100 kHz, away from both ends
    // of the grid.
    for (int idx = 10; idx <= 70; idx += 5)
        EXPECT_NEAR(MinimumPhaseAngle(lowPass, f, idx), -std::atan(f.Get(idx) / fp), 2e-3) << f.Get(idx);
}

TEST(ModalDecomposition, MinimumPhaseSlopesContinuePastADrop) {
    // log10|H| cubic in log10 f: its forward-difference slopes are exactly
    // quadratic, so the extrapolation past a drop below 1e-8 reproduces them.
    const Vector f = Grid(10, 1.0, 6);
    auto mag = [](double x) {
        const double u = std::log10(x);
        return std::pow(10.0, -0.1 * u - 0.05 * u * u - 0.02 * u * u * u);
    };
    const Vector full = Sample(f, [&](double x) { return TComplex(mag(x), 0.0); });
    Vector cut = full;
    // Index 40 is 10 kHz, where the uncut modulus is still about 3e-3. At the top, 1 MHz, it is
    // about 2e-7, so the full curve never reaches the 1e-8 limit by itself.
    for (int i = 40; i < cut.Count; ++i)
        cut.PutC(i, TComplex(1e-9, 0.0));
    // Index 38 starts the last slope between two kept samples, 38 and 39. The angle at the lower
    // indices depends on the extrapolated slopes too, since it gathers them over the whole range.
    for (int idx : {5, 20, 30, 38})
        EXPECT_NEAR(MinimumPhaseAngle(cut, f, idx), MinimumPhaseAngle(full, f, idx), 1e-9) << idx;
    // Two usable samples or fewer: no slope, no angle.
    Vector early = full;
    for (int i = 1; i < early.Count; ++i)
        early.PutC(i, TComplex(0.0, 0.0));
    EXPECT_EQ(MinimumPhaseAngle(early, f, 10), 0.0);
}

TEST(ModalDecomposition, ModalResiduesBecomePhaseMatrices) {
    TMatrix t(3, 3, true);
    TVector lambda(3, true);
    CalcTransformationMatrix(Balanced(3, 1, 0.5, 0.5), Balanced(3, 1, 0.1, 0.1), t, 1, lambda);
    t.SetComplex(0, 1, {0.4, 0.3}); // any invertible matrix will do
    TMatrix ti;
    // Inverted only after the entry above is changed. That entry is complex and breaks
    // orthonormality, so the transpose could not stand in for the inverse.
    ti.Assign(t);
    ti.Invert();
    Matrix r;
    // One row per mode; each column is transformed on its own.
    r.SetSize(3, 2, true);
    for (int i = 0; i < 3; ++i) {
        r.PutC(i, 0, {1.0 + i, -0.5 * i});
        r.PutC(i, 1, {-2.0, 0.25 + i});
    }
    for (bool invert : {false, true}) {
        Matrix p;
        p.SetSize(9, 2, true);
        ModalToPhaseResidues(t, ti, r, invert, p);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) {
                    TComplex e;
                    for (int m = 0; m < 3; ++m) {
                        // Expected value of T·diag(d)·T⁻¹, with d the residues of one column or
                        // their reciprocals. Phase entry (i, k) sits in row 3·i + k, so (1, 2) is
                        // row 5.
                        const TComplex d = invert ? 1.0 / r.GetC(m, c) : r.GetC(m, c);
                        e = e + t.GetComplex(i, m) * d * ti.GetComplex(m, k);
                    }
                    EXPECT_NEAR(TComplex::Abs(p.GetC(i * 3 + k, c) - e), 0.0, 1e-13);
                }
    }
    // A zero residue has no reciprocal, so the inverting form must throw.
    r.PutC(1, 1, {0.0, 0.0});
    Matrix p;
    p.SetSize(9, 2, true);
    EXPECT_THROW(ModalToPhaseResidues(t, ti, r, true, p), EZeroDivide);
}

}  // namespace modal_decomposition_test
