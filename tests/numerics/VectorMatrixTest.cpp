/*
 * Pins down the arithmetic, resizing, binary streaming and text output of the numeric value types.
 * The helpers build operands from literals and turn values into byte strings, so a test can
 * compare whole results or exact stream contents. Outputs are often reused between calls, which
 * also checks that an operation replaces the old size and complex flag. Expected values are mostly
 * worked out by hand; two product tests compute them a second way instead.
 */
#include "numerics/VectorMatrix.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>

namespace vector_matrix_test {

using namespace rz;

namespace {

Vector realVector(std::initializer_list<double> values) {
    Vector v;
    v.FromArray(values);
    return v;
}

Vector complexVector(std::initializer_list<TComplex> values) {
    Vector v;
    // The vector has to be complex before the loop, because PutC on a real vector drops the
    // imaginary part.
    v.SetSize(static_cast<int32_t>(values.size()), true);
    int32_t i = 0;
    for (TComplex z : values)
        v.PutC(i++, z);
    return v;
}

// Values are given row by row. The list must hold at least rows * cols numbers, since the iterator
// is not checked against its end.
Matrix realMatrix(int32_t rows, int32_t cols, std::initializer_list<double> values) {
    Matrix m;
    m.SetSize(rows, cols, false);
    auto it = values.begin();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            m.Re[r][c] = *it++;
    return m;
}

std::string bytesOf(const Vector& v) {
    std::ostringstream s;
    v.SaveToStream(s);
    return s.str();
}

std::string bytesOf(const Matrix& m) {
    std::ostringstream s;
    m.SaveToStream(s);
    return s.str();
}

// Gives the eight raw bytes of a double, so expected streams are built without using SaveToStream.
std::string le64(double x) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &x, 8); // the test machine is little-endian
    return b;
}

TEST(VectorValues, ElementwiseOperationsUseTheShorterOperand) {
    const Vector a = realVector({1, 2, 3});
    const Vector b = realVector({10, 20, 30, 40, 50});
    Vector w;
    Vector::Add(a, b, w);
    EXPECT_EQ(w.Count, 3);
    EXPECT_FALSE(w.IsComplex);
    EXPECT_EQ(w.Re, (TDoubleVector{11, 22, 33}));

    const Vector c = complexVector({{1, 1}, {0, 2}});
    // w still holds three real elements here and must become two complex ones. The real operand
    // adds nothing to the imaginary parts, so c's 1 and 2 come through unchanged.
    Vector::Add(b, c, w);
    EXPECT_EQ(w.Count, 2);
    EXPECT_TRUE(w.IsComplex);
    EXPECT_EQ(w.Im, (TDoubleVector{1, 2}));

    Vector::Multiply(c, c, w); // (1+i)² = 2i, (2i)² = -4
    EXPECT_EQ(w.Re, (TDoubleVector{0, -4}));
    EXPECT_EQ(w.Im, (TDoubleVector{2, 0}));

    // The output may be an input.
    Vector x = a;
    Vector::Subtract(x, b, x);
    EXPECT_EQ(x.Re, (TDoubleVector{-9, -18, -27}));
}

TEST(VectorValues, DivisionsByZero) {
    Vector w;
    // A complex quotient with a zero divisor yields 1e24 + 0i, whereas the real division below
    // throws.
    Vector::Divide(complexVector({{1, 1}}), complexVector({{0, 0}}), w);
    EXPECT_EQ(w.GetC(0).Re, 1e24);
    EXPECT_EQ(w.GetC(0).Im, 0.0);
    EXPECT_THROW(Vector::Divide(realVector({1}), realVector({0}), w), EZeroDivide);
    EXPECT_THROW(Vector::DivReal(realVector({1, 2}), 0.0, w), EZeroDivide);
    EXPECT_THROW(Vector::RealDiv(1.0, realVector({2, 0}), w), EZeroDivide);
    // RealDiv throws even for a complex divisor, while ComplexDiv stores 1e24 for the same zero
    // element. Its first element is 1 / 2i = -0.5i.
    EXPECT_THROW(Vector::RealDiv(1.0, complexVector({{2, 0}, {0, 0}}), w), EZeroDivide);
    Vector::ComplexDiv({1, 0}, complexVector({{0, 2}, {0, 0}}), w);
    EXPECT_DOUBLE_EQ(w.GetIm(0), -0.5);
    EXPECT_EQ(w.Get(1), 1e24);
}

TEST(VectorValues, ElementAccessAndMeasures) {
    Vector v = realVector({-3, -1});
    // Both elements are negative, yet the signed maximum is 0, so the result does not drop below
    // zero. With true, magnitudes are compared and -3 counts as 3.
    EXPECT_EQ(v.MaxValue(false), 0.0);
    EXPECT_EQ(v.MaxValue(true), 3.0);
    EXPECT_EQ(v.MinValue(false), -3.0);
    EXPECT_EQ(Vector().MinValue(false), std::numeric_limits<double>::max());
    // Index 2 is one past the end and reads as zero instead of throwing.
    EXPECT_EQ(v.Get(2), 0.0);

    v.PutC(0, {5, 7});
    EXPECT_FALSE(v.IsComplex);
    EXPECT_EQ(v.Get(0), 5.0);
    v.PutIm(1, 9);
    EXPECT_FALSE(v.IsComplex);
    EXPECT_TRUE(v.Im.empty());

    Vector c = complexVector({{3, 4}, {1, 0}});
    // The magnitude of 3+4i is 5. Without magnitudes the answer is 4, an imaginary part, so both
    // parts take part in the comparison.
    EXPECT_DOUBLE_EQ(c.MaxValue(true), 5.0);
    EXPECT_DOUBLE_EQ(c.MaxValue(false), 4.0);

    Vector r = realVector({1, 2, 3});
    // 1 + 2*3 = 7 and 2 + 2*1 = 4; the third element has no partner in c and stays 3.
    r.AddScaled(c, 2.0); // stays real, c's imaginary parts ignored
    EXPECT_FALSE(r.IsComplex);
    EXPECT_EQ(r.Re, (TDoubleVector{7, 4, 3}));

    Vector t = realVector({0, 0, 0, 0});
    // Elements 0 and 1 of c land at 2 and 3. Unlike AddScaled, this turns a real target complex.
    t.CopyRange(c, 0, 2, 2);
    EXPECT_TRUE(t.IsComplex);
    EXPECT_EQ(t.Im, (TDoubleVector{0, 0, 4, 0}));
}

TEST(MatrixValues, SizeRulesAndCopies) {
    Matrix m = realMatrix(2, 2, {1, 2, 3, 4});
    // A zero dimension makes the whole call a no-op, including the request for complex storage.
    // Assigning an empty matrix likewise keeps the old contents.
    m.SetSize(0, 5, true);
    EXPECT_EQ(m.Rows, 2);
    EXPECT_FALSE(m.IsComplex);
    m.Assign(Matrix());
    EXPECT_EQ(m.Re[1][1], 4.0);

    // Imaginary parts kept while real do not come back.
    Matrix c;
    c.SetSize(1, 1, true);
    c.Im[0][0] = 9;
    c.SetSize(1, 1, false);
    c.SetSize(1, 2, true);
    EXPECT_EQ(c.Im[0][0], 0.0);

    Matrix big = realMatrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(big.Trace(), 15.0);
    Matrix sub;
    // The 3 × 3 block starts at row 1, column 1, where only 5, 6, 8 and 9 exist; the rest is
    // filled with zeros.
    big.SubMatrix(1, 1, 3, 3, sub);
    EXPECT_EQ(sub.Rows, 3);
    EXPECT_EQ(sub.Re[0], (TDoubleVector{5, 6, 0}));
    EXPECT_EQ(sub.Re[2], (TDoubleVector{0, 0, 0}));

    Matrix grow = realMatrix(1, 1, {1});
    // The top left 2 × 2 block of big, {1,2;4,5}, goes to row 1, column 1, so the target grows to
    // 3 × 3 and its last row is {0,4,5}.
    grow.CopyBlock(big, 0, 0, 1, 1, 2, 2);
    EXPECT_EQ(grow.Rows, 3);
    EXPECT_EQ(grow.Re[2], (TDoubleVector{0, 4, 5}));

    // Writing row 4 with four complex values extends both dimensions and turns the matrix complex;
    // elements that were there before get zero imaginary parts.
    grow.PutRow(complexVector({{1, 1}, {2, 2}, {3, 3}, {4, 4}}), 4);
    EXPECT_EQ(grow.Rows, 5);
    EXPECT_EQ(grow.Cols, 4);
    EXPECT_TRUE(grow.IsComplex);
    EXPECT_EQ(grow.Im[4][3], 4.0);
    EXPECT_EQ(grow.Im[2][2], 0.0);
}

TEST(MatrixValues, ProductsAndTranspose) {
    const Matrix a = realMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix c = realMatrix(1, 1, {42});
    // Three columns against two rows do not match, so the output is left untouched and keeps its
    // 42.
    Matrix::Multiply(a, realMatrix(2, 2, {1, 0, 0, 1}), c);
    EXPECT_EQ(c.Rows, 1);
    EXPECT_EQ(c.Re[0][0], 42.0);

    Matrix b;
    b.SetSize(3, 2, true);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 2; ++k) {
            b.Re[r][k] = r + 2 * k + 1;
            b.Im[r][k] = r - k;
        }
    Matrix::Multiply(a, b, c);
    // These are assertions because the loops below index c by the same sizes.
    ASSERT_EQ(c.Rows, 2);
    ASSERT_EQ(c.Cols, 2);
    ASSERT_TRUE(c.IsComplex);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Since a is real, the two parts are independent sums. For element (0,0) they are 1*1
            // + 2*2 + 3*3 = 14 and 1*0 + 2*1 + 3*2 = 8.
            double sr = 0, si = 0;
            for (int k = 0; k < 3; ++k) {
                sr += a.Re[i][k] * b.Re[k][j];
                si += a.Re[i][k] * b.Im[k][j];
            }
            EXPECT_DOUBLE_EQ(c.Re[i][j], sr);
            EXPECT_DOUBLE_EQ(c.Im[i][j], si);
        }

    Matrix t = c;
    t.Im[0][1] = 7;
    // Passing true also negates the imaginary parts, so the 7 at (0,1) arrives at (1,0) as -7.
    t.Transpose(true);
    EXPECT_EQ(t.Re[1][0], c.Re[0][1]);
    EXPECT_EQ(t.Im[1][0], -7.0);

    Matrix w = b;
    w.Transpose(true);
    EXPECT_EQ(w.Rows, 2);
    EXPECT_EQ(w.Cols, 3);
    EXPECT_EQ(w.Im[1][2], -(2 - 1));
}

TEST(IVectorValues, PutGrowsTheList) {
    IVector v;
    v.Put(5, 17);
    EXPECT_EQ(v.Count, 6);
    EXPECT_EQ(v.Get(5), 17);
    EXPECT_EQ(v.Get(4), 0);
    EXPECT_EQ(v.Get(6), 0);
}

TEST(BalancedMatrixValues, SequenceValuesAndProduct) {
    BalancedMatrix b;
    b.Init(3, 2, 0.5);
    // With diagonal 2 and off-diagonal 0.5, these are 2 - 0.5 and 2 + 2*0.5. The squared diagonal
    // below is 4 + 2*0.25 = 4.5, the off-diagonal 2*2*0.5 + 0.25 = 2.25.
    EXPECT_EQ(b.PosSeq(), 1.5);
    EXPECT_EQ(b.ZeroSeq(), 3.0);
    BalancedMatrix sq;
    BalancedMatrix::Multiply(b, b, sq);
    EXPECT_EQ(sq.Diagonal.Re, 4.5);
    EXPECT_EQ(sq.OffDiagonal.Re, 2.25);

    BalancedMatrix z;
    z.N = 3;
    z.IsComplex = true;
    z.SetDiagonal({2, 1});
    z.SetOffDiagonal({0.5, -0.5});
    BalancedMatrix::Multiply(z, z, sq);
    // Against the dense 3 × 3 product.
    Matrix d;
    d.SetSize(3, 3, true);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            d.PutC(r, c, r == c ? z.Diagonal : z.OffDiagonal);
    Matrix p;
    Matrix::Multiply(d, d, p);
    // One diagonal and one off-diagonal element stand for the whole product, because squaring a
    // balanced matrix gives a balanced one. Here they are 3+3i and 3-1.5i.
    EXPECT_DOUBLE_EQ(sq.Diagonal.Re, p.Re[0][0]);
    EXPECT_DOUBLE_EQ(sq.Diagonal.Im, p.Im[0][0]);
    EXPECT_DOUBLE_EQ(sq.OffDiagonal.Re, p.Re[0][1]);
    EXPECT_DOUBLE_EQ(sq.OffDiagonal.Im, p.Im[0][1]);
}

TEST(ValueStreams, ByteLayouts) {
    const Vector c = complexVector({{1.5, -2}, {3, 4}});
    // The layout is a four-byte little-endian count, a flag byte, all real parts, then all
    // imaginary parts. The explicit length 5 keeps the zero bytes in the literal.
    EXPECT_EQ(bytesOf(c), std::string("\x02\x00\x00\x00\x01", 5) + le64(1.5) + le64(3) + le64(-2) + le64(4));
    EXPECT_EQ(bytesOf(Vector()), std::string("\x00\x00\x00\x00\x00", 5));

    Matrix m;
    m.SetSize(1, 2, true);
    m.PutC(0, 0, {1, 2});
    m.PutC(0, 1, {3, 4});
    m.LURe = {{99}}; // factors are never stored
    EXPECT_EQ(bytesOf(m),
              std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x01", 9) + le64(1) + le64(3) + le64(2) + le64(4));

    // Two values share one stream, so the vector loads correctly only if the matrix consumes
    // exactly its own 9 + 32 bytes.
    std::istringstream in(bytesOf(m) + bytesOf(c));
    Matrix m2;
    Vector c2;
    m2.LoadFromStream(in);
    c2.LoadFromStream(in);
    EXPECT_EQ(m2.Rows, 1);
    EXPECT_EQ(m2.Cols, 2);
    EXPECT_EQ(m2.Re, m.Re);
    EXPECT_EQ(m2.Im, m.Im);
    EXPECT_EQ(c2.Re, c.Re);
    EXPECT_EQ(c2.Im, c.Im);

    // Any non-zero flag byte means complex.
    std::istringstream flag(std::string("\x01\x00\x00\x00\x07", 5) + le64(1) + le64(2));
    Vector f;
    f.LoadFromStream(flag);
    EXPECT_TRUE(f.IsComplex);
    EXPECT_EQ(f.GetIm(0), 2.0);
}

TEST(ValueStreams, HostileSizesAreRefusedAndLeaveTheValue) {
    const Vector keep = realVector({7, 8});
    const std::string cases[] = {
        std::string("\xFF\xFF\xFF\xFF\x00", 5),                   // negative count
        std::string("\x00\x00\x00\x40\x00", 5) + le64(1),         // count far beyond the data
        std::string("\x02\x00\x00\x00\x01", 5) + le64(1) + le64(2), // complex, imaginary parts missing
        std::string("\x02\x00\x00", 3),                           // header cut short
    };
    for (const auto& bytes : cases) {
        std::istringstream in(bytes);
        // Each case starts from a fresh copy, so a load that changed the value before throwing
        // would show up.
        Vector v = keep;
        EXPECT_THROW(v.LoadFromStream(in), ENumericStreamError);
        EXPECT_EQ(v.Re, keep.Re);
        EXPECT_EQ(v.Count, 2);
    }
    // In order: -2 columns; two dimensions of 2147483647, whose product does not fit in 32 bits;
    // and a 2 × 2 matrix with three of its four numbers.
    const std::string matrixCases[] = {
        std::string("\x01\x00\x00\x00\xFE\xFF\xFF\xFF\x00", 9),
        std::string("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F\x01", 9) + le64(1),
        std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00", 9) + le64(1) + le64(2) + le64(3),
    };
    for (const auto& bytes : matrixCases) {
        std::istringstream in(bytes);
        Matrix m = realMatrix(1, 1, {5});
        EXPECT_THROW(m.LoadFromStream(in), ENumericStreamError);
        EXPECT_EQ(m.Rows, 1);
        EXPECT_EQ(m.Re[0][0], 5.0);
    }
}

TEST(ValueText, LinesOfRealAndImaginaryParts) {
    testsupport::TempDir dir;
    const auto file = dir / "m.txt";
    realMatrix(2, 2, {1, 2, 3, 4}).SaveToFile(file, false);
    EXPECT_EQ(testsupport::readFile(file), "Re=[1,2;3,4];\r\n");

    // True appends, so the earlier line remains; false, used next, replaces the file.
    complexVector({{1, -0.5}, {2.5, 1e-7}}).SaveToFile(file, true);
    EXPECT_EQ(testsupport::readFile(file), "Re=[1,2;3,4];\r\nRe=[1,2.5];\r\nIm=[-0.5,1E-7];\r\n");

    realVector({1, 2.5, -3}).SaveToFile(file, false);
    EXPECT_EQ(testsupport::readFile(file), "Re=[1,2.5,-3];\r\n");

    // Appending to a file that does not exist creates it, and an empty vector still writes its
    // brackets.
    realVector({}).SaveToFile(dir / "missing.txt", true);
    EXPECT_EQ(testsupport::readFile(dir / "missing.txt"), "Re=[];\r\n");
}

} // namespace

}  // namespace vector_matrix_test
