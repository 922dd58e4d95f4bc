// The support-file editor's Default, Min and Max cells and its kind text.
#include "dialogs/library/SupGridValues.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rz;

// A cell shows five significant digits but hands back the stored double until it is edited.
// 1.23456789 shows as "1.2346" and still reads as 1.23456789, so opening and saving a row loses no
// digits; 123456 needs six digits and turns into "1.2346E5".
TEST(SupGridValues, CellsShowFiveDigitsAndKeepUntouchedValues)
{
    struct Case {
        double stored;
        const char* text;
    } cases[] = {{1.23456789, "1.2346"}, {0, "0"}, {-2.5, "-2.5"}, {123456, "1.2346E5"},
                 {1e-7, "1E-7"},         {99999, "99999"}, {0.00012345678, "0.00012346"}};
    for (const Case& c : cases) {
        const SupValueCell cell(c.stored);
        EXPECT_EQ(cell.text(), QString::fromLatin1(c.text)) << c.stored;
        // A start value that no case stores, so a read that leaves v alone is noticed.
        double v = 42;
        ASSERT_TRUE(cell.read(v));
        EXPECT_EQ(std::memcmp(&v, &c.stored, sizeof v), 0) << c.text;  // bit for bit
    }

    SupValueCell cell(1.23456789);
    double v = 0;
    // After an edit the text counts, even when it equals what was shown: the result is 1.2346 and
    // the hidden digits are gone.
    cell.edit(QStringLiteral("1.2346"));  // retyped as shown
    ASSERT_TRUE(cell.read(v));
    EXPECT_EQ(v, 1.2346);
    cell.edit(QStringLiteral("2*3"));
    ASSERT_TRUE(cell.read(v));
    EXPECT_EQ(v, 6);
    // A text that cannot be evaluated gives false and leaves the caller's variable at the 6 from
    // "2*3".
    cell.edit(QStringLiteral("1..2"));
    EXPECT_FALSE(cell.read(v));
    EXPECT_EQ(v, 6);
}

// The result is the index in the list, found without regard to case or outer blanks. A part of a
// name is no match: "Swit" returns the kind passed in, 2, and not the 1 of "Switch".
TEST(SupGridValues, KindTextNamingNoItemKeepsTheKind)
{
    const QStringList kinds{QStringLiteral("Branch"), QStringLiteral("Switch"), QStringLiteral("Source")};
    EXPECT_EQ(SupKindOfText(kinds, QStringLiteral("Switch"), 0), 1);
    EXPECT_EQ(SupKindOfText(kinds, QStringLiteral(" source "), 0), 2);
    EXPECT_EQ(SupKindOfText(kinds, QStringLiteral("Swit"), 2), 2);
    EXPECT_EQ(SupKindOfText(kinds, QString(), 1), 1);
}

namespace {

// The texts set here pass the checks, so a case that spoils one cell gets the fault of that cell.
SupDataRow dataRow(double def, double min, double max)
{
    SupDataRow r;
    r.Name = QStringLiteral("R");
    r.Units = QStringLiteral("ohm");
    r.Default = SupValueCell(def);
    r.Min = SupValueCell(min);
    r.Max = SupValueCell(max);
    r.Param = QStringLiteral("0");
    r.Page = QStringLiteral("1");
    r.Digits = QStringLiteral("6");
    r.DigitsHigh = QStringLiteral("16");
    return r;
}

} // namespace

// A Max below Min is reported at the Min column, 3. The range message writes the lower limit with
// eleven significant digits, so 0.123456789012345 appears as 0.12345678901. With high precision
// on, column 7 is called "Dig lo" instead of "Digits", and column 8 is checked as well.
TEST(SupGridValues, DataRowFaultsNameTheirCell)
{
    struct Case {
        void (*change)(SupDataRow&);
        bool highPrecision;
        int column;
        const char* message;
    } cases[] = {
        {[](SupDataRow& r) { r.Default.edit(QStringLiteral("1+")); }, false, 1, "Illegal \"Default\" value."},
        {[](SupDataRow& r) { r.Min.edit(QStringLiteral("x")); }, false, 3, "Illegal \"Min\" value."},
        {[](SupDataRow& r) { r.Max.edit(QString()); }, false, 4, "Illegal \"Max\" value."},
        {[](SupDataRow& r) { r.Max.edit(QStringLiteral("-1")); }, false, 3, "Illegal \"Min/Max\" range."},
        {[](SupDataRow& r) { r.Default.edit(QStringLiteral("11")); }, false, 1,
         "\"Default\" value out of range (0.12345678901..10)."},
        {[](SupDataRow& r) { r.Param = QStringLiteral("2"); }, false, 5, "\"Param\" value out of range (0..1)."},
        {[](SupDataRow& r) { r.Param = QString(); }, false, 5, "\"Param\" value out of range (0..1)."},
        {[](SupDataRow& r) { r.Page = QStringLiteral("128"); }, false, 6, "\"Page\" value out of range (-128..127)."},
        {[](SupDataRow& r) { r.Digits = QStringLiteral("81"); }, false, 7, "\"Digits\" value out of range (0..80)."},
        {[](SupDataRow& r) { r.Digits = QString(); }, true, 7, "\"Dig lo\" value out of range (0..80)."},
        {[](SupDataRow& r) { r.DigitsHigh = QStringLiteral("-1"); }, true, 8, "\"Dig hi\" value out of range (0..80)."},
    };
    for (const Case& c : cases) {
        SupDataRow row = dataRow(1, 0.123456789012345, 10);
        c.change(row);
        SUPData def;
        def.Default = 7;
        SupCellFault fault;
        EXPECT_FALSE(ReadSupDataRow(row, c.highPrecision, def, fault)) << c.message;
        EXPECT_EQ(fault.Column, c.column) << c.message;
        EXPECT_EQ(fault.Message, QString::fromLatin1(c.message));
        EXPECT_EQ(def.Default, 7);  // a faulty row stores nothing
    }

    // Equal limits switch the range check off; an empty page is -1; without
    // high precision Dig hi takes the digits.
    SupDataRow row = dataRow(1.23456789, 0, 0);
    // With Min and Max both 0 there is no range, so a billion is accepted.
    row.Default.edit(QStringLiteral("1e9"));
    row.Page = QString();
    SUPData def;
    SupCellFault fault;
    ASSERT_TRUE(ReadSupDataRow(row, false, def, fault)) << fault.Message.toStdString();
    EXPECT_EQ(def.Default, 1e9);
    EXPECT_EQ(def.Page, -1);
    // The row holds "16" for this cell, but the 6 comes from Digits.
    EXPECT_EQ(def.DigitsHigh, 6);
    EXPECT_EQ(def.Name.text(), QStringLiteral("R"));
    EXPECT_EQ(def.Units.text(), QStringLiteral("ohm"));
}

// The component kind decides the caption and range of the second cell: 0..3 for 20, 0..9 for 48,
// and "Circuit" with 0..255 for 1. Positions must be multiples of 10, negative ones included: -20
// passes, so the last case fails at the 5 in Pos.y. A faulty row leaves the old definition, kind
// 7, in place.
TEST(SupGridValues, NodeRowFaultsNameTheirCell)
{
    struct Case {
        int compKind;
        SupNodeRow row;
        int column;
        const char* message;
    } cases[] = {
        {20, {"N", "4", "", "", "", ""}, 1, "\"Kind\" value out of range (0..3)."},
        {48, {"N", "10", "", "", "", ""}, 1, "\"Kind\" value out of range (0..9)."},
        {1, {"N", "256", "", "", "", ""}, 1, "\"Circuit\" value out of range (0..255)."},
        {1, {"N", "1", "27", "", "", ""}, 2, "\"#Phases\" value out of range (1..26)."},
        {1, {"N", "1", "0", "", "", ""}, 2, "\"#Phases\" value out of range (1..26)."},
        {1, {"N", "1", "3", "15", "", ""}, 3, "\"Pos.x\" round to neares gridsize of 10"},
        {1, {"N", "1", "3", "-20", "5", ""}, 4, "\"Pos.y\" round to neares gridsize of 10"},
    };
    for (const Case& c : cases) {
        SUPNode def;
        def.Kind = 7;
        SupCellFault fault;
        EXPECT_FALSE(ReadSupNodeRow(c.row, c.compKind, def, fault)) << c.message;
        EXPECT_EQ(fault.Column, c.column) << c.message;
        EXPECT_EQ(fault.Message, QString::fromLatin1(c.message));
        EXPECT_EQ(def.Kind, 7);
    }
    // Empty or non-integer cells count as kind 0, one phase, position 0.
    SUPNode def;
    SupCellFault fault;
    // The name is cut to twelve characters, "NODE12345678". The blank in " 1" does not hinder the
    // reading of the last cell as 1.
    ASSERT_TRUE(ReadSupNodeRow({"NODE1234567890", "x", "", "", "-30", " 1"}, 22, def, fault));
    EXPECT_EQ(def.Name.text(), QStringLiteral("NODE12345678"));
    EXPECT_EQ(def.Kind, 0);
    EXPECT_EQ(def.NumPhases, 1);
    EXPECT_EQ(def.PosY, -30);
    EXPECT_EQ(def.Internal, 1);
    EXPECT_EQ(SupNodeKindHeader(56), QStringLiteral("Kind"));
    EXPECT_EQ(SupNodeKindHeader(23), QStringLiteral("Circuit"));
}
