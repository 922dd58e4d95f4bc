// Vector and matrix objects: growth and kind rules, blocks, Kron reduction,
// reordering, column rotation, list export and the stream layout.
#include "numerics/MatrixObjects.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace matrix_objects_test {

using namespace rz;

namespace {

// Builds a real matrix from nested lists. The first row sets the column count, so at least one row
// is needed.
TMatrix realMatrix(std::initializer_list<std::initializer_list<double>> rows) {
    TMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()), false);
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (double v : row)
            m.SetValue(r, c++, v);
        ++r;
    }
    return m;
}

// Compares size first, then elements to 1e-14. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void expectMatrix(const TMatrix& m, std::initializer_list<std::initializer_list<double>> rows) {
    ASSERT_EQ(m.Rows, static_cast<int>(rows.size()));
    int r = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(m.Cols, static_cast<int>(row.size()));
        int c = 0;
        // The message prints c - 1 because c++ has already moved on when the text is built.
        for (double v : row)
            EXPECT_NEAR(m.GetValue(r, c++), v, 1e-14) << r << "," << c - 1;
        ++r;
    }
}

} // namespace

TEST(TVectorObject, GrowthAndKind) {
    TVector v;
    // Writing past the end grows the vector and fills the gap with zeros: index 4 in an empty
    // vector gives five elements.
    v.SetValue(4, 2.5);
    EXPECT_EQ(v.Count, 5);
    EXPECT_FALSE(v.IsComplex);
    EXPECT_EQ(v.Re, (TDoubleVector{0, 0, 0, 0, 2.5}));
    // One complex write turns the whole vector complex and leaves its length alone.
    v.SetComplex(1, {1, -1});
    EXPECT_TRUE(v.IsComplex);
    EXPECT_EQ(v.Count, 5);
    EXPECT_EQ(v.GetComplex(1), TComplex(1, -1));
    // Reads outside the range give zero, unlike writes, which grow the vector.
    EXPECT_EQ(v.GetValue(-1), 0.0);
    EXPECT_EQ(v.GetComplex(9), TComplex());

    TVector real(3, false);
    real.Re = {1, 1, 1};
    TVector w(2, true);
    w.Re = {1, 2};
    w.Im = {3, 4};
    real.AddScaled(w, 2.0); // W's missing tail counts 0; the sum turns complex
    EXPECT_TRUE(real.IsComplex);
    // The real parts are 1 + 2 · 1, 1 + 2 · 2 and 1 + 0.
    EXPECT_EQ(real.Re, (TDoubleVector{3, 5, 1}));
    EXPECT_EQ(real.Im, (TDoubleVector{6, 8, 0}));
    EXPECT_THROW(real.SetSize(-1, false), std::out_of_range);
}

TEST(TMatrixObject, SizeBlocksAndArithmetic) {
    TMatrix m = realMatrix({{1, 2}, {3, 4}});
    m.SetSize(0, 0, false);
    EXPECT_EQ(m.Rows, 0);
    EXPECT_TRUE(m.Re.empty());
    TMatrix d = realMatrix({{1}});
    d.Assign(TMatrix());
    EXPECT_EQ(d.Rows, 0);

    TMatrix s = realMatrix({{1, 2}, {3, 4}});
    s.ScaleComplex({2, 0});
    EXPECT_TRUE(s.IsComplex);
    EXPECT_EQ(s.GetComplex(1, 1), TComplex(8, 0));

    TMatrix a = realMatrix({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    // The smaller matrix is added to the upper left corner; the rest keeps its ones and the size
    // stays 3 × 3.
    a.Add(realMatrix({{1, 2}, {3, 4}}));
    expectMatrix(a, {{2, 3, 1}, {4, 5, 1}, {1, 1, 1}});

    TMatrix p = realMatrix({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    // Rows and columns move together: new (i, j) is old (p[i], p[j]). So (0, 0) comes from old (2,
    // 2) = 8 and (1, 2) from old (0, 1) = 1.
    p.Permute({2, 0, 1});
    EXPECT_EQ(p.GetValue(0, 0), 8);
    EXPECT_EQ(p.GetValue(1, 2), 1);

    // Asks for 2 rows and 3 columns from (1, 1), where the source has only 5 and 6 left. The
    // result keeps the requested size, with zeros where the source ends.
    auto sub = realMatrix({{1, 2, 3}, {4, 5, 6}}).SubMatrix(1, 1, 2, 3); // clipped
    expectMatrix(*sub, {{5, 6, 0}, {0, 0, 0}});
    TMatrix grow;
    // Takes two rows and one column starting at source (0, 1), the values 2 and 4, and puts them
    // at (1, 1). The empty target grows to 3 × 2 to hold them.
    grow.CopyBlock(realMatrix({{1, 2}, {3, 4}}), 0, 1, 1, 1, 2, 1);
    expectMatrix(grow, {{0, 0}, {0, 2}, {0, 4}});
    // The same block added to itself doubles 2 and 4 and leaves the zeros.
    grow.AddBlock(realMatrix({{1, 2}, {3, 4}}), 0, 1, 1, 1, 2, 1);
    expectMatrix(grow, {{0, 0}, {0, 4}, {0, 8}});

    TMatrix c(2, true);
    c.SetComplex(0, 0, {1, 1});
    c.SetComplex(0, 1, {0, 2});
    c.SetComplex(1, 0, {3, 0});
    c.SetComplex(1, 1, {1, -1});
    TVector v(2, true), w(2, true);
    v.SetComplex(0, {1, 0});
    v.SetComplex(1, {0, 1});
    c.MultiplyVector(v, w);
    EXPECT_EQ(w.GetComplex(0), TComplex(-1, 1)); // (1+i) + 2i·i
    EXPECT_EQ(w.GetComplex(1), TComplex(4, 1));  // 3 + (1−i)·i

    TMatrix inv = realMatrix({{4, 7}, {2, 6}});
    inv.Invert();
    // The determinant is 4 · 6 - 7 · 2 = 10, so the inverse is {6, -7; -2, 4} / 10.
    expectMatrix(inv, {{0.6, -0.7}, {-0.2, 0.4}});
    TMatrix prod;
    prod.Multiply(realMatrix({{1, 2}}), realMatrix({{3}, {4}}));
    expectMatrix(prod, {{11}});
}

TEST(TMatrixObject, KronReduction) {
    const TMatrix base = realMatrix({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
    struct Case {
        int first, count;
        bool dropOnly;
        std::initializer_list<std::initializer_list<double>> expected;
    };
    // Removing the last node leaves 3 - 1 · 1 / 2 = 2.5 beside it, and removing the first leaves 3
    // - 1 · 1 / 4 = 2.75. With dropOnly the row and column go without that correction, so 3 stays.
    // A count of 0 changes nothing.
    const Case cases[] = {
        {2, 1, false, {{4, 1}, {1, 2.5}}},
        {2, 1, true, {{4, 1}, {1, 3}}},
        {0, 1, false, {{2.75, 1}, {1, 2}}},
        {0, 0, false, {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}}},
    };
    for (const auto& c : cases) {
        TMatrix m = base;
        m.KronReduce(c.first, c.count, c.dropOnly);
        expectMatrix(m, c.expected);
    }
}

TEST(TMatrixObject, EigenWrapperAndRealizeColumns) {
    TVector values;
    TMatrix vectors;
    realMatrix({{1, 0}, {0, 2}}).EigenReal(values, &vectors);
    // The eigenvalues come back as a complex vector even though the matrix is real and they are
    // too.
    EXPECT_TRUE(values.IsComplex);
    EXPECT_EQ(values.GetComplex(0), TComplex(1, 0));
    EXPECT_EQ(values.GetComplex(1), TComplex(2, 0));

    TMatrix col(2, 1, true);
    const double q = std::sqrt(0.5);
    // Both elements have an angle of 45° and the sizes 1 and 2. One common rotation makes the
    // column real and keeps the ratio, giving 1 and 2.
    col.SetComplex(0, 0, {q, q});
    col.SetComplex(1, 0, {2 * q, 2 * q});
    col.RealizeColumns(false);
    EXPECT_NEAR(col.GetValue(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(col.GetImag(0, 0), 0.0, 1e-15);
    EXPECT_NEAR(col.GetValue(1, 0), 2.0, 1e-15);
}

// Checks A·v = λ·v for each returned pair, so the test depends neither on the order of the pairs
// nor on how the vectors are scaled.
TEST(TMatrixObject, EigenOfComplexMatrixGivesItsOwnEigenpairs) {
    TMatrix a(3, 3, true);
    const TComplex e[3][3] = {{{2, 1}, {0.5, -1}, {0, 0.3}},
                              {{1, 0}, {-1, 2}, {0.2, 0}},
                              {{0, -0.4}, {0.7, 0.1}, {3, -1}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a.SetComplex(r, c, e[r][c]);
    TVector values;
    TMatrix vectors;
    a.EigenReal(values, &vectors);
    ASSERT_EQ(values.Count, 3);
    for (int k = 0; k < 3; ++k) {
        const TComplex lambda = values.GetComplex(k);
        double norm = 0;
        for (int r = 0; r < 3; ++r)
            norm += CAbs(vectors.GetComplex(r, k));
        // A zero vector would satisfy the equation for any λ, so it is ruled out first.
        ASSERT_GT(norm, 1e-6);
        for (int r = 0; r < 3; ++r) {
            TComplex av(0, 0);
            for (int c = 0; c < 3; ++c)
                av = av + e[r][c] * vectors.GetComplex(c, k);
            EXPECT_LT(CAbs(av - lambda * vectors.GetComplex(r, k)), 1e-9) << "pair " << k << " row " << r;
        }
    }
}

TEST(TMatrixObject, ListExportAndStream) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "list.txt";
    TMatrixList list;
    // Saving an empty list creates no file.
    list.SaveToFile(file);
    EXPECT_FALSE(std::filesystem::exists(file));
    list.Add(std::make_unique<TMatrix>(realMatrix({{1}, {2}})));
    list.Add(std::make_unique<TMatrix>(realMatrix({{3, 4}, {5, 6}})));
    list.SaveToFile(file);
    // The matrices stand side by side: each line joins the same row of both with commas and ends
    // in CR LF.
    EXPECT_EQ(testsupport::readFile(file), "1,3,4\r\n2,5,6\r\n");
    EXPECT_THROW(list.GetItem(2), std::out_of_range);

    TMatrix c(1, 2, true);
    c.SetComplex(0, 0, {1.5, -2});
    c.SetComplex(0, 1, {3, 4});
    std::stringstream s;
    c.SaveToStream(s);
    EXPECT_EQ(s.str().size(), 41u);
    // Matrix reads what TMatrix wrote, so the two types share one stream layout.
    Matrix value;
    value.LoadFromStream(s);
    EXPECT_EQ(value.GetC(0, 0), TComplex(1.5, -2));
    EXPECT_EQ(value.GetC(0, 1), TComplex(3, 4));
    // The first load has already consumed s, so a second stream is made from its text.
    std::stringstream again(s.str());
    TMatrix back;
    back.LoadFromStream(again);
    EXPECT_EQ(back.GetComplex(0, 1), TComplex(3, 4));
    // Only 30 of the 41 bytes are left. The load must throw and leave the earlier contents of back
    // as they were.
    std::stringstream cut(s.str().substr(0, 30));
    EXPECT_THROW(back.LoadFromStream(cut), ENumericStreamError);
    EXPECT_EQ(back.GetComplex(0, 0), TComplex(1.5, -2));
}

}  // namespace matrix_objects_test
