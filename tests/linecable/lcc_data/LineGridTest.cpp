// The Data page's conductor grid without widgets: pasting clipboard lines
// (each delimiter, decimal commas, quotes, extra items, replace and append)
// and reading the rows back with the first failure's code, cell and message.
#include "linecable/dialogs/LineGrid.h"
#include "linecable/model/LCCData.h"
#include "model/Objects.h"
#include "model/Variables.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

// The least owner that TLCCData can be built on, without a circuit. Only the phase count holds
// state; the other overrides do nothing or return zero, null or empty.
class GridOwner : public TLCCOwner {
public:
    int32_t phases = 3;
    int32_t PhaseCount() const override { return phases; }
    void SetPhaseCount(int32_t n) override { phases = n; }
    TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(TValue&) override {}
    double DataValue(int) const override { return 0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return {}; }
};

TTextGrid TitledGrid(int dataRows)
{
    // Row 0 holds the titles, row 1 stays blank and the data starts at row 2, so three data rows
    // are rows 2 to 4 of five.
    TTextGrid g(11, 2 + dataRows);
    // The order matters twice: the error messages quote these titles, and a column's index is also
    // its failure code, such as 6 for Vtower.
    const char* titles[] = {"", "Ph.no.", "React", "Rout", "Resis", "Horiz", "Vtower", "Vmid", "Separ", "Alpha", "NB"};
    for (int c = 0; c < 11; ++c)
        g.SetCell(c, 0, QString::fromLatin1(titles[c]));
    return g;
}

QStringList Row(const TTextGrid& g, int row)
{
    QStringList out;
    // Starts at column 1, since column 0 has no title and pasted items do not go there.
    for (int c = 1; c < g.ColCount(); ++c)
        out << g.Cell(c, row);
    // Only trailing empty cells are cut, so expected lists can be short while a gap inside a row,
    // as in "1;;3", stays visible.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Plain numbers only; empty text is 0.
bool PlainValue(const QString& text, TValue& v)
{
    double x = 0;
    // Unreadable text returns before v is touched, so the caller's value keeps what it had.
    if (!text.trimmed().isEmpty() && !ReadDecimalText(text, x))
        return false;
    v.SetFloat(x);
    return true;
}

} // namespace

TEST(lcc_dialog_linegrid, PasteItemsAndDelimiters)
{
    struct Case {
        const char* line;
        char delimiter;
        QStringList row;
    };
    // With ';' two delimiters in a row leave an empty cell, but with Tab or blank a run counts as
    // one. Inside quotes the delimiter has no effect and a doubled quote gives one. Of twelve
    // items ten are kept, one for each column from 1 to 10.
    const Case cases[] = {
        {"1;0.5;2.3", ';', {"1", "0.5", "2.3"}},
        {"2;0,5;1,25", ';', {"2", "0.5", "1.25"}},        // decimal commas
        {"3,0,5", ',', {"3", "0", "5"}},                  // a decimal comma splits with Comma
        {"1\t2.5 3\t\t4", '\t', {"1", "2.5", "3", "4"}}, // Tab also splits at blanks
        {"1  2 3", ' ', {"1", "2", "3"}},
        {"\"1 2\";\"x\"\"y\";3", ';', {"1 2", "x\"y", "3"}}, // quotes group
        {"1;;3", ';', {"1", "", "3"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12", ' ', {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}, // extra items dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TTextGrid g = TitledGrid(3);
        // The false asks for a replacement, so the grid shrinks from five rows to three: the two
        // top rows and the one pasted line.
        ASSERT_TRUE(PasteIntoGrid(g, QString::fromLatin1(c.line), QChar(c.delimiter), false));
        EXPECT_EQ(g.RowCount(), 3);
        EXPECT_EQ(Row(g, 2), c.row);
        EXPECT_EQ(g.Cell(1, 0), "Ph.no.");
    }
}

// A paste that may have been read otherwise than meant says so, naming
// the line and the text: a thousands comma, a number split at its blank,
// items past the last column. Plain pastes say nothing.
TEST(lcc_dialog_linegrid, PasteNotesReadingsTheUserMayNotMean)
{
    struct Case {
        const char* memo;
        char delimiter;
        QStringList row;
        QStringList noteFragments; // one per note, in order
    };
    // Three digits after a comma could be meant as thousands, so "1,050" and "12,345" give a note
    // while "0,5" and "1,25" do not. A blank inside a Tab item splits it and shifts what follows:
    // the 2 lands in the fourth cell. A quoted "1 2" is taken as meant.
    const Case cases[] = {
        {"1;1,050;2.3", ';', {"1", "1.050", "2.3"}, {"Line 1: \"1,050\" is read as 1.050"}},
        {"1\t1 050\t2", '\t', {"1", "1", "050", "2"}, {"Line 1: \"1 050\" is split at its blank"}},
        {"1;0,5;2\n2;12,345", ';', {"1", "0.5", "2"}, {"Line 2: \"12,345\" is read as 12.345"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12", ' ', {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         {"Line 1: 2 items past the grid's last column are left out."}},
        {"1;0,5;1,25;\"1 2\"", ';', {"1", "0.5", "1.25", "1 2"}, {}},
        {"1  2 3", ' ', {"1", "2", "3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        TTextGrid g = TitledGrid(3);
        // The notes are an optional last argument; the other tests paste without it.
        QStringList notes;
        ASSERT_TRUE(PasteIntoGrid(g, QString::fromLatin1(c.memo), QChar(c.delimiter), false, &notes));
        // Only the first pasted line is compared; the two-line case uses its second line just for
        // the line number in the note.
        EXPECT_EQ(Row(g, 2), c.row);
        // An assertion, because the loop below indexes both lists by the same i.
        ASSERT_EQ(notes.size(), c.noteFragments.size()) << notes.join(u'\n').toStdString();
        // Compares only the start, so a note may go on with further words.
        for (int i = 0; i < notes.size(); ++i)
            EXPECT_TRUE(notes[i].startsWith(c.noteFragments[i])) << notes[i].toStdString();
    }
}

TEST(lcc_dialog_linegrid, PasteReplaceAppendAndNothing)
{
    TTextGrid g = TitledGrid(3);
    // Numbers the old rows 1 to 3 so that the checks below can tell kept rows from pasted ones.
    for (int r = 2; r < 5; ++r)
        g.SetCell(1, r, QString::number(r - 1));
    // A paste without any text reports false and leaves all five rows in place.
    EXPECT_FALSE(PasteIntoGrid(g, QString(), u';', false));
    EXPECT_EQ(g.RowCount(), 5);
    // Appending adds one row per line, 5 + 2 = 7. Both line endings are accepted and the final one
    // does not add an empty row.
    ASSERT_TRUE(PasteIntoGrid(g, QStringLiteral("7;1\r\n8;2\n"), u';', true));
    EXPECT_EQ(g.RowCount(), 7);
    EXPECT_EQ(g.Cell(1, 4), "3");
    EXPECT_EQ(Row(g, 5), (QStringList{"7", "1"}));
    EXPECT_EQ(Row(g, 6), (QStringList{"8", "2"}));
    // Replacing drops all data rows, also those appended before, and leaves 2 + 1 = 3 rows.
    ASSERT_TRUE(PasteIntoGrid(g, QStringLiteral("9;4"), u';', false));
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(Row(g, 2), (QStringList{"9", "4"}));
}

TEST(lcc_dialog_linegrid, StoreCodesCellsAndMessages)
{
    // Each case changes one cell, given by col and row, in an otherwise valid grid; the fields
    // from code on are what the store and its message must give.
    struct Case {
        const char* what;
        int col, row;
        const char* text;
        bool autoBundling;
        int code, failCol, failRow;
        const char* line1;
    };
    // Codes 1 to 10 are the column of a cell that can't be read. A missing phase gives 100 plus
    // its number, so 101 for phase 1, and a number out of range 200 plus the column, so 201 for
    // Ph.no. and 210 for NB.
    const Case cases[] = {
        {"valid", 1, 2, "1", true, 0, 0, 0, ""},
        {"phase 0 is accepted, phase 1 then missing", 1, 2, "0", false, 101, 1, 2,
         "You have to specify line data for all 3 phases."},
        {"phase not a number", 1, 3, "x", false, 1, 1, 3, "Illegal value in line parameter <Ph.no.>."},
        {"phase above the count", 1, 4, "4", false, 201, 1, 4,
         "Illegal phase number <Ph.no.> specified. Please ensure that"},
        {"a value", 6, 3, "abc", false, 6, 6, 3, "Illegal value in line parameter <Vtower>."},
        {"NB 256", 10, 2, "256", true, 210, 10, 2, "Illegal value in parameter <NB>."},
        {"NB not whole", 10, 2, "2.5", true, 10, 10, 2, "Illegal value in line parameter <NB>."},
        {"NB unread without bundling", 10, 2, "zz", false, 0, 0, 0, ""},
        {"Separ unread without bundling", 8, 2, "zz", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridOwner owner;
        TLCCData s(&owner);
        s.NumPhases = 3;
        s.Lines.emplace_back(uint8_t(1)); // fewer rows than the grid: the rest added
        TTextGrid g = TitledGrid(3);
        for (int r = 2; r < 5; ++r) {
            g.SetCell(1, r, QString::number(r - 1));
            // Gives each cell its own readable number, such as 36 for row 3 and column 6.
            for (int col = 2; col <= 9; ++col)
                g.SetCell(col, r, QString::number(r * 10 + col));
            g.SetCell(10, r, QStringLiteral("4"));
        }
        // Comes after the filling, so that it overwrites the valid text of this one cell.
        g.SetCell(c.col, c.row, QString::fromLatin1(c.text));
        const TLineStoreResult r = StoreLinePage(g, s, false, c.autoBundling, PlainValue);
        EXPECT_EQ(r.Code, c.code);
        // Checked before the success cases leave the loop: the lines are brought up to the grid's
        // three rows even when a cell fails.
        EXPECT_EQ(s.LineCount(), 3);
        if (c.code == 0)
            continue;
        // The message is made from the result, the titles in the grid and the phase count, so the
        // grid must still have its title row.
        const TGridError e = LineStoreError(r, g, 3);
        EXPECT_EQ(e.Line1.toStdString(), c.line1);
        EXPECT_EQ(e.Column, c.failCol);
        EXPECT_EQ(e.Row, c.failRow);
    }
}

TEST(lcc_dialog_linegrid, StoreWritesAllAndKeepsFirstFailure)
{
    GridOwner owner;
    TLCCData s(&owner);
    s.NumPhases = 2;
    TTextGrid g = TitledGrid(2);
    // Two rows each with a fault: row 2 has an unreadable Rout, row 3 a phase of 9 where only 2
    // exist. The good values in row 3 come after the first fault.
    g.SetCell(1, 2, QStringLiteral("1"));
    g.SetCell(3, 2, QStringLiteral("bad"));
    g.SetCell(1, 3, QStringLiteral("9"));
    g.SetCell(5, 3, QStringLiteral("12.5"));
    g.SetCell(2, 3, QStringLiteral("0.25"));
    const TLineStoreResult r = StoreLinePage(g, s, true, false, PlainValue);
    // Code 3 is the Rout column of row 2; the later phase fault in row 3 must not replace it.
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(r.Row, 2);
    // Read on after the failure: row 2's values are stored, its bad phase not.
    EXPECT_EQ(s.Line(2)->Horiz.GetFloat(nullptr), 12.5);
    // Line() counts from one while grid data starts at row 2, so Line(2) is grid row 3.
    EXPECT_EQ(s.Line(2)->Rin.GetFloat(nullptr), 0.25);
    EXPECT_EQ(s.Line(2)->PhNo, 1);
    // Built by hand as code, column and row, since the store above reported only its first failure
    // and never gave this code.
    const TGridError e = LineStoreError({201, 1, 3}, g, 2);
    EXPECT_EQ(e.Line2, "phase number is a positive number less or equal to 2.");
    EXPECT_EQ(LineStoreError({102, 1, 2}, g, 2).Line2, "Please specify data for missing phases before you continue.");
}
