// The result table of plot files: sorted (name, occurrence) entries, codes
// that stay with their names, the table's sizes and what lies outside them.
#include "runs/PL4FileData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>

namespace pl4_table_test {

using rz::TPL4FileData;

// The later addition sorts to the front, and its code 2 must move with it; a code left at its old
// index would now belong to the other name.
TEST(PL4Table, EntriesSortByNameAndKeepTheirCodes)
{
    TPL4FileData t(0, 1, 10);
    t.AddCurve(QStringLiteral("B"), 1);
    t.AddCurve(QStringLiteral("A"), 2);
    ASSERT_EQ(t.CurveCount(), 2);
    EXPECT_EQ(t.GetCurveName(0), "A");
    EXPECT_EQ(t.GetCurveCode(0), 2);
    EXPECT_EQ(t.GetCurveName(1), "B");
    EXPECT_EQ(t.GetCurveCode(1), 1);
}

// An entry is identified by its name without regard to case together with its code. Adding the
// same pair again changes nothing, and the first spelling stays.
TEST(PL4Table, DuplicatesNeedTheSameNameWithoutCaseAndTheSameCode)
{
    TPL4FileData t(0, 1, 4);
    t.AddCurve(QStringLiteral("A"), 1);
    t.AddCurve(QStringLiteral("a"), 1);
    EXPECT_EQ(t.CurveCount(), 1);
    EXPECT_EQ(t.GetCurveName(0), "A");

    // The second occurrence of a name is a curve of its own.
    t.AddCurve(QStringLiteral("v:bus"), 2);
    // Added last but listed before "v:bus": the names are equal without case, so the lower code
    // goes first.
    t.AddCurve(QStringLiteral("V:BUS"), 1);
    ASSERT_EQ(t.CurveCount(), 3);
    EXPECT_EQ(t.GetCurveName(1), "V:BUS");
    EXPECT_EQ(t.GetCurveCode(1), 1);
    EXPECT_EQ(t.GetCurveName(2), "v:bus");
    EXPECT_EQ(t.GetCurveCode(2), 2);
    // The table has a row per curve and the axis.
    t.SetValue(3, 0, 1.5f);
    EXPECT_EQ(t.GetValue(3, 0), 1.5f);
}

// Access outside the table is harmless by rule: names read as empty, codes and values as 0, run
// flags as false, and writes are dropped.
TEST(PL4Table, OutsideTheTable)
{
    TPL4FileData t(0, 3, 5);
    for (const char* n : {"A", "B", "C"})
        t.AddCurve(QString::fromLatin1(n), 1);
    EXPECT_EQ(t.GetCurveName(5), "");
    EXPECT_EQ(t.GetCurveCode(5), 0);
    EXPECT_EQ(t.GetCurveName(-1), "");
    EXPECT_EQ(t.GetCurveCode(-1), 0);

    t.SetRunLoaded(1, true);
    t.SetRunLoaded(10, true);
    t.SetRunLoaded(-1, true);
    EXPECT_FALSE(t.GetRunLoaded(0));
    EXPECT_TRUE(t.GetRunLoaded(1));
    EXPECT_FALSE(t.GetRunLoaded(10));
    EXPECT_FALSE(t.GetRunLoaded(-1));

    // Three curves and the axis make rows 0 to 3, with points 0 to 4. Each pair lies one step past
    // one edge.
    const std::pair<int, int> outside[] = {{4, 0}, {-1, 0}, {0, 5}, {0, -1}};
    for (auto [row, point] : outside) {
        t.SetValue(row, point, 7.0f);
        EXPECT_EQ(t.GetValue(row, point), 0.0f) << row << "," << point;
    }
    // The last valid cell, to show that the limits do not cut off a real row or point.
    t.SetValue(3, 4, 7.0f);
    EXPECT_EQ(t.GetValue(3, 4), 7.0f);
}

TEST(PL4Table, PointCountChangeKeepsTheOverlap)
{
    TPL4FileData t(0, 1, 100);
    t.AddCurve(QStringLiteral("A"), 1);
    // Row times 1000 plus point gives each cell its own value, so a cell taken from the wrong row
    // or point after the resize would show: row 1, point 49 is 1049.
    for (int row = 0; row < 2; ++row)
        for (int p = 0; p < 100; ++p)
            t.SetValue(row, p, float(row * 1000 + p));
    t.SetPointCount(50);
    ASSERT_EQ(t.PointCount(), 50);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(t.GetValue(row, 0), float(row * 1000));
        EXPECT_EQ(t.GetValue(row, 49), float(row * 1000 + 49));
        EXPECT_EQ(t.GetValue(row, 50), 0.0f);
    }
    // Growing again must not bring back old data: point 55 of row 1 held 1055 before the table was
    // cut to 50 points and now reads 0.
    t.SetPointCount(60);
    EXPECT_EQ(t.GetValue(1, 49), 1049.0f);
    EXPECT_EQ(t.GetValue(1, 55), 0.0f);
}

// Clear empties names, values and run flags but leaves the number of curves and their codes. After
// sorting, B with code 4 is at index 1, so that is the code still found there.
TEST(PL4Table, ClearKeepsCountAndCodesUntilTheNextCurve)
{
    TPL4FileData t(0, 2, 3);
    t.AddCurve(QStringLiteral("B"), 4);
    t.AddCurve(QStringLiteral("A"), 3);
    t.SetValue(2, 1, 9.0f);
    t.SetRunLoaded(1, true);
    t.Clear();
    EXPECT_EQ(t.CurveCount(), 2);
    EXPECT_EQ(t.GetCurveName(0), "");
    EXPECT_EQ(t.GetCurveName(1), "");
    EXPECT_EQ(t.GetCurveCode(1), 4);
    EXPECT_EQ(t.GetValue(2, 1), 0.0f);
    EXPECT_FALSE(t.GetRunLoaded(1));

    // The first curve after Clear starts a new list: the count becomes 1, not 3, and the old code
    // at index 1 is gone.
    t.AddCurve(QStringLiteral("C"), 7);
    EXPECT_EQ(t.CurveCount(), 1);
    EXPECT_EQ(t.GetCurveName(0), "C");
    EXPECT_EQ(t.GetCurveCode(0), 7);
    EXPECT_EQ(t.GetCurveCode(1), 0);
}

// Compares the table with a sorted map over random additions. The 12 names and 3 codes allow 36
// different entries, so 60 additions must contain duplicates.
TEST(PL4Table, RandomAdditionsKeepEveryCode)
{
    // The fixed seed repeats the same sequence on each test run, so a failing round can be
    // reproduced.
    std::mt19937 rng(24);
    for (int round = 0; round < 20; ++round) {
        TPL4FileData t(0, 1, 2);
        // The entries as a model: upper-case name and code.
        std::map<std::pair<QString, int>, QString> model;
        for (int i = 0; i < 60; ++i) {
            QString name = QStringLiteral("n%1").arg(rng() % 12);
            if (rng() % 2)
                name = name.toUpper();
            const int code = int(rng() % 3) + 1;
            t.AddCurve(name, code);
            // try_emplace leaves an existing entry as it is, which matches the table's rule that
            // the first spelling is kept.
            model.try_emplace({name.toUpper(), code}, name);
        }
        ASSERT_EQ(t.CurveCount(), int(model.size()));
        int i = 0;
        // The map runs through its keys by upper-case name and then by code, which must be the
        // table's order, so i is the expected index.
        for (const auto& [key, first] : model) {
            EXPECT_EQ(t.GetCurveName(i), first) << round << " " << i;
            EXPECT_EQ(t.GetCurveCode(i), key.second) << round << " " << i;
            ++i;
        }
    }
}

}  // namespace pl4_table_test
