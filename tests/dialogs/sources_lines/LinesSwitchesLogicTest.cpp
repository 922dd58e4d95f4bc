// The PI-line import against a reading written apart in Python, the line
// dialog's layouts, the statistic-switch dialog on a circuit of three
// switches, and the three-phase line and bus dialogs.
#include "dialogs/network/Line3Bus3Logic.h"
#include "dialogs/network/LineDataLogic.h"
#include "dialogs/network/StatSystLogic.h"
#include "editor/UndoRedo.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/ProjectHeader.h"
#include "model/components/Bus3.h"
#include "model/components/Line3.h"
#include "tests/dialogs/sources_lines/NetworkFixture.h"
#include "tests/support/TestFiles.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

namespace lines_switches_logic_test {

using namespace rz;
using namespace compdatatest;
using networktest::EditWith;
using L = PIImportSettings::Layout;
using D = PIImportSettings::Delimiter;

// ---------------------------------------------------------------- import

struct ImportCase {
    // Cases are filled by position and the defaults let each one name only what it is about, so a
    // new field belongs at the end. multiply and width are texts, as typed in the dialog, which
    // allows an empty or unreadable entry to be tried.
    const char* name;
    const char* text;
    L layout;
    D delim;
    int phases;
    int header = 0;
    int gutter = 0;
    int fromCol = 1;
    const char* multiply = "1";
    const char* width = "16";
};

const char* layoutArg(L l) { return l == L::SingleColumnFull ? "full" : l == L::SingleColumnHalf ? "half" : "rowcol"; }
const char* delimArg(D d)
{
    // FixedWidth has no label of its own and takes the default branch.
    switch (d) {
    case D::Tab: return "tab";
    case D::Semicolon: return "semicolon";
    case D::Comma: return "comma";
    case D::Space: return "space";
    default: return "fixed";
    }
}

// The values (or "error LINE FIELD") the Python reading gives.
std::string reference(const ImportCase& k, const testsupport::TempDir& tmp)
{
    // The file is named after the case, so the inputs of different cases don't overwrite each
    // other in the shared folder.
    const auto file = tmp.path() / (std::string(k.name) + ".txt");
    testsupport::writeFile(file, k.text);
    std::string out;
    // The script receives its settings by position, so this order has to match the one it reads.
    // Its output has the same form as that of ours(): one number per line, or a single error line.
    testsupport::runCommand({testsupport::python(),
                             (testsupport::sourceDir() / "tests/dialogs/sources_lines/pi_import_ref.py").string(),
                             file.string(), layoutArg(k.layout), delimArg(k.delim), k.width, std::to_string(k.gutter),
                             std::to_string(k.header), std::to_string(k.phases), std::to_string(k.fromCol), k.multiply},
                            &out, false);
    return out;
}

std::string ours(const ImportCase& k)
{
    // Runs the same case through the C++ import, straight from the text without a file.
    PIImportSettings s;
    s.layout = k.layout;
    s.delimiter = k.delim;
    s.widthText = QString::fromLatin1(k.width);
    s.gutter = k.gutter;
    s.header = k.header;
    s.phases = k.phases;
    s.fromCol = k.fromCol;
    s.multiply = QString::fromLatin1(k.multiply);
    try {
        const Matrix m = ImportPIMatrix(ImportLines(QString::fromLatin1(k.text)), s);
        std::ostringstream o;
        // Seventeen significant digits bring a double back unchanged from text, so printing adds
        // no difference of its own.
        o.precision(17);
        // Prints the lower triangle with its diagonal, row by row. A matrix of order 3 gives six
        // numbers.
        for (int i = 0; i < m.Rows; ++i)
            for (int j = 0; j <= i; ++j)
                o << m.Get(i, j) << "\n";
        return o.str();
    } catch (const EPIImportError& e) {
        // Same wording as the script's error line, newline included, because the two are compared
        // as plain strings.
        return "error " + std::to_string(e.Line) + " " + std::to_string(e.Field) + "\n";
    }
}

std::vector<double> numbers(const std::string& s)
{
    std::vector<double> v;
    std::istringstream in(s);
    double x;
    // Reading stops at the first token that is no number. The list is then too short, which the
    // caller's size check reports.
    while (in >> x)
        v.push_back(x);
    return v;
}

TEST(PIImport, MatchesTheReadingWrittenApartOverSmallFiles)
{
    // No expected values stand here, since they come from the script. The line count works
    // together with the phases: four lines in a full column make a 2 by 2 matrix, three lines in a
    // half column do too, and full_lowered asks for five phases although its nine lines only fill
    // a 3 by 3 matrix.
    const std::vector<ImportCase> cases = {
        {"full_space", "1\n2\n3\n4\n", L::SingleColumnFull, D::Space, 2},
        {"full_mirror", "1\n10\n20\n4\n", L::SingleColumnFull, D::Space, 2},
        {"full_lowered", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", L::SingleColumnFull, D::Space, 5},
        {"half", "1\n2\n3\n4\n5\n6\n", L::SingleColumnHalf, D::Space, 3},
        {"half_unsymmetric", "1\n2\n3\n", L::SingleColumnHalf, D::Space, 2},
        {"rowcol_tab", "1\t2\t3\n4\t5\t6\n7\t8\t9\n", L::RowAndCol, D::Tab, 3},
        {"rowcol_semicolon_empty", "1;;3\n4;5;6\n7;8;9\n", L::RowAndCol, D::Semicolon, 3},
        {"rowcol_comma_quoted", "\"1.5\",2,3\n\"4\", 5 ,6\n7,8,\"9\"\n", L::RowAndCol, D::Comma, 3},
        {"rowcol_short_line", "1 2 3\n4\n7 8 9\n", L::RowAndCol, D::Space, 3},
        {"rowcol_from_col", "R1 1 2\nR2 3 4\n", L::RowAndCol, D::Space, 2, 0, 0, 2},
        {"header_lines", "title\nunits\n1\n2\n3\n", L::SingleColumnHalf, D::Space, 2, 2},
        {"multiply", "0.001\n0.002\n0.003\n", L::SingleColumnHalf, D::Space, 2, 0, 0, 1, "1000"},
        {"multiply_empty", "1\n2\n3\n", L::SingleColumnHalf, D::Space, 2, 0, 0, 1, ""},
        {"fixed_width", "xx1.502.75\nxx3.004.25\n", L::RowAndCol, D::FixedWidth, 2, 0, 2, 1, "1", "4"},
        {"fixed_width_default", "1.5             2.5\n3               4\n", L::RowAndCol, D::FixedWidth, 2, 0, 0, 1,
         "1", "x"},
        {"gutter_delimited", "##1;2\n##3;4\n", L::RowAndCol, D::Semicolon, 2, 0, 2},
        {"short_file_zero_filled", "1\n2\n3\n", L::SingleColumnFull, D::Space, 2},
        {"surplus_lines", "1\n2\n3\n4\n5\n", L::SingleColumnHalf, D::Space, 2},
        {"bad_field", "1\n2\nabc\n", L::SingleColumnHalf, D::Space, 2},
        {"missing_field", "1 2\n\n3\n", L::SingleColumnFull, D::Space, 2, 0, 0, 1},
        {"missing_field_col2", "1 2\n3\n4 5\n6 7\n", L::SingleColumnFull, D::Space, 2, 0, 0, 2},
    };
    testsupport::TempDir tmp;
    for (const ImportCase& k : cases) {
        const std::string want = reference(k, tmp);
        const std::string got = ours(k);
        // For an error both the line and the field must agree, so the strings are compared whole
        // and there are no numbers to go through.
        if (want.rfind("error", 0) == 0) {
            EXPECT_EQ(got, want) << k.name;
            continue;
        }
        const std::vector<double> a = numbers(got), b = numbers(want);
        // Fatal on purpose: the loop below indexes both lists by the length of the first.
        ASSERT_EQ(a.size(), b.size()) << k.name << "\nours:\n" << got << "reference:\n" << want;
        // The tolerance is relative for values above 1 and absolute below, so an expected zero
        // does not demand a tolerance of zero.
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-12 * std::max(1.0, std::fabs(b[i]))) << k.name << " element " << i;
    }
}

TEST(PIImport, FixedWidthFieldsAndTheOrderOfEachLayout)
{
    PIImportSettings s;
    s.delimiter = D::FixedWidth;
    s.gutter = 2;
    s.widthText = QStringLiteral("4");
    // The gutter removes xx, then every four characters make a field: 1.50 and 2.75 need no
    // separator.
    EXPECT_EQ(ImportFields(QStringLiteral("xx1.502.75"), s), (QStringList{"1.50", "2.75"}));
    // A width of 0 would never advance through the line; it counts as 1, so 12 splits into two
    // fields.
    s.widthText = QStringLiteral("0");
    EXPECT_EQ(ImportFields(QStringLiteral("xx12"), s), (QStringList{"1", "2"}));
    // A delimiter inside quotes does not split. Two in a row give an empty field, and so does one
    // at the end of the line.
    EXPECT_EQ(SplitDelimited(QStringLiteral("1;;\"a;b\";"), u';'), (QStringList{"1", "", "a;b", ""}));
    // High enough that the phase setting does not limit any of the orders below.
    s.phases = 9;
    // A full column needs n*n lines, so nine give order 3 and the tenth is surplus. A half column
    // needs n(n+1)/2, so six give 3 and ten give 4. With rows and columns each line is one phase,
    // and no lines give order 0.
    for (const auto& [layout, lines, order] : std::vector<std::tuple<L, int, int>>{
             {L::SingleColumnFull, 9, 3}, {L::SingleColumnFull, 10, 3}, {L::SingleColumnHalf, 6, 3},
             {L::SingleColumnHalf, 10, 4}, {L::RowAndCol, 4, 4}, {L::RowAndCol, 0, 0}}) {
        s.layout = layout;
        EXPECT_EQ(ImportOrder(lines, s), order) << int(layout) << " " << lines;
    }
}

TEST(PIImport, ABadFieldIsNamedAndLeavesTheGridAsItWas)
{
    ScriptedUiServices ui;
    LinePIImportLogic l(ui);
    // A row already in the grid, to see that a failed import leaves it alone.
    l.Rows = {{"1", "2", "3"}};
    // The bad field comes last, after two good ones. The grid must therefore stay untouched until
    // the whole text has been read.
    l.Memo = QStringLiteral("1\n2\nx3\n");
    l.Settings.layout = L::SingleColumnHalf;
    l.Settings.phases = 2;
    EXPECT_FALSE(l.ImportBtnClick());
    ASSERT_EQ(ui.messages().size(), 1);
    // Line and field both count from 1, as a user would count them in the text.
    EXPECT_EQ(ui.messages()[0], "Line 3, field 1: \"x3\" is not a number.");
    EXPECT_EQ(l.Rows.size(), 1u);
    EXPECT_FALSE(l.OpenFile(QStringLiteral("/nonexistent/pi.txt")));
    EXPECT_TRUE(ui.messages().last().startsWith("Cannot read file /nonexistent/pi.txt")) << ui.messages().last().toStdString();
    // The failed open must not clear the text that was there before.
    EXPECT_EQ(l.Memo, "1\n2\nx3\n");
}

TEST(PIImport, EachQuantityFillsItsOwnColumn)
{
    ScriptedUiServices ui;
    LinePIImportLogic l(ui);
    // Two phases in a half column are three values, for the elements 11, 21 and 22, hence three
    // rows in the grid.
    l.Settings.layout = L::SingleColumnHalf;
    l.Settings.phases = 2;
    l.Memo = QStringLiteral("1\n2\n3\n");
    ASSERT_TRUE(l.ImportBtnClick());
    // The first import ran with the initial ImportType and filled the first column. Type 2 fills
    // the third and must leave the first as it is; the second column stays empty because nothing
    // is imported into it.
    l.ImportType = 2;
    l.Memo = QStringLiteral("0.01\n0.002\n0.01\n");
    ASSERT_TRUE(l.ImportBtnClick());
    const std::vector<PIRow> want = {{"1", "", "0.01"}, {"2", "", "0.002"}, {"3", "", "0.01"}};
    EXPECT_EQ(l.Rows, want);
    EXPECT_EQ(l.UnitLabel(0, 0), "[μF/km]");
    // The label follows ImportType at the time of the call, so the same object now answers with
    // another unit.
    l.ImportType = 1;
    EXPECT_EQ(l.UnitLabel(1, 0), "[Ω/km]");
}

// ---------------------------------------------------------------- line dialog

TEST(LineDialog, APiLineOfTenItemsOpensAsTwoPhasesAndTheImportMakesThreePhases)
{
    Circuit c;
    TRorazodComp* line = c.AddLibrary(QStringLiteral("LINEPI_N"));
    // A PI line has R, L and C for each element of the lower triangle, then the length. Two phases
    // make 3*3+1 = 10 items, three phases 6*3+1 = 19.
    line->SetDataCount(10);
    line->SetDataValue(10, 5);
    LineDataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<LineDataFormLogic>(c, *line, CompDialog::LineData, l, [&](LineDataFormLogic& d) {
        EXPECT_EQ(d.EditedComp->NumPhases, 2);
        EXPECT_EQ(d.PIRows.size(), 3u);
        EXPECT_TRUE(d.PIVisible);
        EXPECT_FALSE(d.DataGridVisible);
        EXPECT_EQ(d.LengthText, "5");
        EXPECT_EQ(d.LengthUnit, "[km]");
        EXPECT_EQ(d.PIHeaders, (QStringList{"R [ohm/km]", "L [mH/km]", "C [µF/km]"}));
        // The import has its own logic object but works on the component being edited, so its
        // result becomes part of the open dialog and is stored only by OK.
        LinePIImportLogic imp(c.ui);
        imp.ShowFile(*d.EditedComp);
        EXPECT_EQ(imp.Rows.size(), 3u);
        imp.Settings.layout = L::SingleColumnHalf;
        imp.Settings.phases = 3;
        // The lower triangle of three phases, row by row: 1, then 0.1 and 1, then 0.1, 0.1 and 1.
        imp.Memo = QStringLiteral("1\n0.1\n1\n0.1\n0.1\n1\n");
        EXPECT_TRUE(imp.ImportBtnClick());
        // Store has to come before ImportDone: the dialog rebuilds its rows and finds the new
        // place of the length from the enlarged component.
        imp.Store(*d.EditedComp);
        d.ImportDone();
        EXPECT_EQ(d.PIRows.size(), 6u);
        EXPECT_EQ(d.LengthItem, 19);
        return d.OkClick();
    }));
    EXPECT_EQ(line->DataCount(), 19);
    EXPECT_EQ(line->NumPhases, 3);
    // The length typed for two phases moved from item 10 to item 19 with its value.
    EXPECT_EQ(line->GetDataValue(19), 5);
    EXPECT_EQ(line->GetDataValue(1), 1);
    // Each element takes three items, so item 4 is the R of element 21, the second value imported.
    EXPECT_EQ(line->GetDataValue(4), 0.1);
}

TEST(LineDialog, UntransposedLinesHideIlineAndTheLengthFromTheGrid)
{
    // length is the number of the length item, and 0 means that the length is simply the last
    // item. rows lists the items expected in the grid; for length 0 it is filled in by the loop.
    struct Case {
        const char* sup;
        int length;
        std::vector<int> rows;
    };
    // With n phases the length is item 3n+1, so 7 for two phases and 4 for one. It is left out of
    // the grid together with the two items after it, which is why the first list jumps from 6 to
    // 10.
    for (const Case& k : {Case{"LINEZU_2", 7, {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17}},
                          Case{"LINEZT_1", 4, {1, 2, 3}}, Case{"LINERL_1", 0, {}}}) {
        Circuit c;
        TRorazodComp* line = c.AddLibrary(QLatin1String(k.sup));
        LineDataFormLogic l(c.ui);
        EditWith<LineDataFormLogic>(c, *line, CompDialog::LineData, l, [&](LineDataFormLogic& d) {
            std::vector<int> rows;
            // Entry 0 is skipped because the rows of data start at 1, and a zero entry marks the
            // first unused row.
            for (size_t r = 1; r < d.DataIndex.size() && d.DataIndex[r]; ++r)
                rows.push_back(d.DataIndex[r]);
            const int n = k.length ? k.length : line->DataCount();
            std::vector<int> want = k.rows;
            // An ordinary line hides only its last item, so everything before it is expected.
            if (!k.length)
                for (int i = 1; i < n; ++i)
                    want.push_back(i);
            EXPECT_EQ(d.LengthItem, n) << k.sup;
            EXPECT_EQ(rows, want) << k.sup;
            EXPECT_EQ(d.IsLineZ, k.length != 0) << k.sup;
            // Nothing is to be stored here; false ends the script like Cancel.
            return false;
        });
    }
    Circuit c;
    auto t = MakeTemplate(33, {{"R"}, {"A_ZA"}, {"B_ZB"}, {"X1"}, {"X2"}, {"X3"}, {"Len", 1}, {"ILINE", 0, 0, 2},
                               {"IPUNCH", 0, 0, 1}, {"T1"}, {"T2"}, {"T3"}, {"T4"}},
                          {{"IN"}, {"OUT"}});
    // The length is placed by the support name and not by the item called Len. LINEZU_3 gives
    // 3*3+1 = 10 although Len is seventh here, so items 10, 11 and 12 drop out of the grid and 13
    // remains.
    TRorazodComp* line = c.AddTemplate(*t, QStringLiteral("LINEZU_3"));
    LineDataFormLogic l(c.ui);
    EditWith<LineDataFormLogic>(c, *line, CompDialog::LineData, l, [&](LineDataFormLogic& d) {
        EXPECT_EQ(d.LengthItem, 10);
        std::vector<int> rows;
        for (size_t r = 1; r < d.DataIndex.size() && d.DataIndex[r]; ++r)
            rows.push_back(d.DataIndex[r]);
        EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 13}));
        return false;
    });
}

TEST(LineDialog, IlineRelabelsTheRowsOfAAndBWithoutChangingValues)
{
    Circuit c;
    // The numbers after an item name are its value, minimum and maximum, then its unit. That makes
    // Len item 4, ILINE item 5 and IPUNCH item 6, the numbers used in the checks at the end.
    auto t = MakeTemplate(33, {{"Rl", 0.1}, {"A_1", 1, 0, 0, "ZA"}, {"B_1", 2, 0, 0, "ZB"}, {"Len", 0},
                               {"ILINE", 0, 0, 2}, {"IPUNCH", 0, 0, 1}},
                          {{"IN"}, {"OUT"}});
    TRorazodComp* line = c.AddTemplate(*t, QStringLiteral("LINEZT_1"));
    line->SetDataValue(4, 0);
    // Xopt decides the unit of the inductance row, which reads Ohm/m here. The capacitance row is
    // in µF/m regardless.
    c.doc.ProjectHeader().Xopt = 50;
    LineDataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<LineDataFormLogic>(c, *line, CompDialog::LineData, l, [&](LineDataFormLogic& d) {
        EXPECT_EQ(d.LengthText, "1");  // a zero length opens as 1
        EXPECT_EQ(d.DataRows[1].c0, "L'_1");
        EXPECT_EQ(d.DataRows[1].c1, "Ohm/m");
        EXPECT_EQ(d.DataRows[2].c0, "C'_1");
        EXPECT_EQ(d.DataRows[2].c1, "µF/m");
        // For ILINE 1 and 2 the first row has the same label, and only the second changes, from a
        // speed to a travel time.
        for (const auto& [index, a, ua, b, ub] :
             std::vector<std::tuple<int, const char*, const char*, const char*, const char*>>{
                 {1, "Z_1", "ohm", "v_1", "m/s"}, {2, "Z_1", "ohm", "T_1", "s"}}) {
            d.IlineClick(index);
            EXPECT_EQ(d.DataRows[1].c0, a);
            EXPECT_EQ(d.DataRows[1].c1, ua);
            EXPECT_EQ(d.DataRows[2].c0, b);
            EXPECT_EQ(d.DataRows[2].c1, ub);
            // The text in the value column stays as typed. A click gives the number another
            // meaning but does not convert it.
            EXPECT_EQ(d.DataRows[1].c2, "1");
        }
        d.ConductanceIndex = 1;
        return d.OkClick();
    }));
    // The 1 shown in place of the zero length is also what OK stores.
    EXPECT_EQ(line->GetDataValue(4), 1);
    // ILINE keeps the last choice clicked, and the conductance choice goes into IPUNCH.
    EXPECT_EQ(line->GetDataValue(5), 2);
    EXPECT_EQ(line->GetDataValue(6), 1);
}

// ---------------------------------------------------------------- statistic switch

struct Switches : Circuit {
    // Item 1 of a switch is its type: 0 independent, 1 master, 2 slave. Item 5 is the
    // distribution: 0 uniform, 1 Gaussian, 2 linear. The tests below use these numbers throughout.
    std::array<TRorazodComp*, 3> sw;
    // type, distribution of each switch
    explicit Switches(std::array<std::pair<int, int>, 3> setup)
    {
        for (size_t i = 0; i < 3; ++i) {
            sw[i] = AddLibrary(QStringLiteral("SW_STAT"));
            sw[i]->SetDataValue(1, setup[i].first);
            sw[i]->SetDataValue(5, setup[i].second);
        }
    }
    bool edit(TRorazodComp& s, const std::function<bool(StatSystDataFormLogic&)>& script)
    {
        StatSystDataFormLogic l(ui);
        // Opened before the dialog so that the record holds the switch as it was. The dialog may
        // add other switches to the same record, and exactly one of Commit and Cancel must close
        // it afterwards.
        doc.UndoRedo->Record(ukOpenComponent, nullptr, &s);
        const bool ok = EditWith<StatSystDataFormLogic>(*this, s, CompDialog::StatSystData, l, script);
        if (ok)
            doc.UndoRedo->Commit();
        else
            doc.UndoRedo->Cancel();
        return ok;
    }
};

TEST(StatSwitch, LinearIsOfferedToAMasterOnlyAndSlavesShowTheirReferenceNodes)
{
    Switches c({{{0, 0}, {0, 0}, {0, 0}}});
    ASSERT_TRUE(c.edit(*c.sw[0], [](StatSystDataFormLogic& l) {
        EXPECT_TRUE(l.StatPanelVisible);
        EXPECT_EQ(l.Distributions, (QStringList{"Uniform", "Gaussian"}));
        EXPECT_EQ(l.NodeRows.size(), 2u);
        // The list of distributions is rebuilt on every change of type, and Linear is in it only
        // for a master.
        l.SwitchTypeChange(1);
        EXPECT_EQ(l.Distributions, (QStringList{"Uniform", "Gaussian", "Linear"}));
        l.SwitchTypeChange(2);
        EXPECT_EQ(l.Distributions, (QStringList{"Uniform", "Gaussian"}));
        // ASSERT macros return without a value and so don't compile in a lambda that returns bool.
        // The check is written out because NodeRows[3] must not be read when the row is missing.
        if (l.NodeRows.size() != 4u) {
            ADD_FAILURE() << l.NodeRows.size() << " node rows";
            return false;
        }
        EXPECT_EQ(l.NodeRows[3].c0, "Master_2");
        l.NodeRows[2].c2 = QStringLiteral("MA");
        // Leaves the slave type and comes back: the rows for the reference nodes disappear and
        // return, and the typed name has to survive that.
        l.SwitchTypeChange(0);
        l.SwitchTypeChange(2);
        EXPECT_EQ(l.NodeRows[2].c2, "MA");  // typed before the change, kept
        // The current Ie is offered for the first choice only and hidden for the second.
        l.OpenCloseClick(0);
        EXPECT_TRUE(l.IeVisible);
        l.OpenCloseClick(1);
        EXPECT_FALSE(l.IeVisible);
        return l.OkClick();
    }));
    EXPECT_EQ(c.sw[0]->GetDataValue(1), 2);
    // Row 2 of the node list is node 3. Storing a slave enables that node and gives it the typed
    // name.
    EXPECT_TRUE(c.sw[0]->GetNode(3)->Enabled);
    EXPECT_EQ(c.sw[0]->GetNode(3)->DeckName, "MA");
}

TEST(StatSwitch, AMasterGoingLinearForcesTheOtherFreeSwitchesUndoably)
{
    // A master can't be linear while the free switches are not, or the other way round. Each case
    // starts with such a mismatch between the chosen distribution and the others, and question is
    // the first line of the box it must bring up.
    struct Case {
        int masterType, masterDist;  // before the dialog
        int otherDist;
        int chosen;
        const char* question;
    };
    // The first and last cases also change the type on the way, from independent and from slave to
    // master. The second opens with a master already linear and leaves it so, and is still asked
    // because the others differ.
    for (const Case& k : {Case{0, 0, 0, 2, "Force all other (2) independent switches to LINEAR?"},
                          Case{1, 2, 0, 2, "Force all other (2) independent switches to LINEAR?"},
                          Case{1, 2, 2, 1, "Force all other (2) independent switches away from LINEAR?"},
                          Case{2, 0, 2, 0, "Force all other (2) independent switches away from LINEAR?"}}) {
        Switches c({{{k.masterType, k.masterDist}, {0, k.otherDist}, {0, k.otherDist}}});
        // OkClick asks its question while the script runs, so the answer has to be queued
        // beforehand.
        c.ui.queueResult(ModalResult::Yes);
        ASSERT_TRUE(c.edit(*c.sw[0], [&](StatSystDataFormLogic& l) {
            // The type goes first, because index 2 exists in the list only for a master.
            l.SwitchTypeChange(1);
            l.DistributionIndex = k.chosen;
            return l.OkClick();
        })) << k.question;
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_EQ(c.ui.messages()[0], QLatin1String(k.question) + "\nIf not change the distribution.");
        for (int i : {1, 2})
            EXPECT_EQ(c.sw[size_t(i)]->GetDataValue(5), k.chosen) << k.question;
        EXPECT_EQ(c.sw[0]->GetDataValue(5), k.chosen);
        ASSERT_NE(c.doc.UndoRedo->UndoHead(), nullptr);
        // The two forced switches share the record of the edited one, so a single Undo takes back
        // all three.
        EXPECT_EQ(c.doc.UndoRedo->UndoHead()->Objects.Count(), 3);
        c.doc.Undo();
        for (int i : {1, 2})
            EXPECT_EQ(c.sw[size_t(i)]->GetDataValue(5), k.otherDist) << k.question;
    }
}

TEST(StatSwitch, NoKeepsTheDialogOpenAndTheOtherSwitchesUnchanged)
{
    // The third switch is a slave and not independent, so the question counts one switch and not
    // two.
    Switches c({{{1, 0}, {0, 0}, {2, 0}}});
    c.ui.queueResult(ModalResult::No);
    EXPECT_FALSE(c.edit(*c.sw[0], [](StatSystDataFormLogic& l) {
        l.DistributionIndex = 2;
        // No is not a cancel: OkClick returns false, which keeps the dialog open for another
        // distribution. The script then gives up by returning false itself.
        EXPECT_FALSE(l.OkClick());
        return false;
    }));
    EXPECT_EQ(c.ui.messages()[0], "Force all other (1) independent switches to LINEAR?\nIf not change the distribution.");
    EXPECT_EQ(c.sw[1]->GetDataValue(5), 0);
    EXPECT_EQ(c.sw[0]->GetDataValue(5), 0);
}

TEST(StatSwitch, ARefusedTimeStopsBeforeTheForcing)
{
    Switches c({{{1, 0}, {0, 0}, {0, 0}}});
    EXPECT_FALSE(c.edit(*c.sw[0], [](StatSystDataFormLogic& l) {
        // Linear alone would bring up the question. The illegal deviation has to be found first,
        // or the other switches would be changed by a dialog that then refuses to close.
        l.DistributionIndex = 2;
        l.DevText = QStringLiteral("-1");  // Dev has the range 0..
        EXPECT_FALSE(l.OkClick());
        return false;
    }));
    for (const QString& m : c.ui.messages())
        EXPECT_FALSE(m.startsWith("Force")) << m.toStdString();
    EXPECT_EQ(c.sw[1]->GetDataValue(5), 0);
}

TEST(StatSwitch, AChoiceOutsideTheItemsLimitsIsAnErrorAndAFailedStore)
{
    Circuit c;
    // Type is limited to 0..1 here, so the slave type 2 can be chosen in the dialog but not
    // stored.
    auto t = MakeTemplate(29, {{"Type", 0, 0, 1}, {"T", 0.01}, {"Dev", 0.001}, {"Ie"}, {"Distrib", 0, 0, 2},
                               {"Closing", 1, 0, 1}},
                          {{"From"}, {"To"}, {"Master_1"}, {"Master_2"}});
    TRorazodComp* s = c.AddTemplate(*t, QStringLiteral("SW_STAT"));
    StatSystDataFormLogic l(c.ui);
    EXPECT_FALSE(EditWith<StatSystDataFormLogic>(c, *s, CompDialog::StatSystData, l, [](StatSystDataFormLogic& d) {
        d.SwitchTypeChange(2);
        EXPECT_FALSE(d.OkClick());
        return false;
    }));
    // The failed store is told once and the component keeps its old type.
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].contains("out of range")) << c.ui.messages()[0].toStdString();
    EXPECT_EQ(s->GetDataValue(1), 0);
}

TEST(StatSwitch, OneCaseWideDistributionShowsUniformAndStoresZero)
{
    // The stored distribution is linear, yet a case-wide setting overrides it. The other two
    // switches are slaves, so there is no independent one left that could raise the question.
    Switches c({{{1, 2}, {2, 0}, {2, 0}}});
    c.doc.ProjectHeader().IDIST = 1;
    ASSERT_TRUE(c.edit(*c.sw[0], [](StatSystDataFormLogic& l) {
        EXPECT_EQ(l.DistributionIndex, 0);
        EXPECT_FALSE(l.DistributionEnabled);
        // OK with the disabled control still writes: the stored 2 becomes the 0 on display.
        return l.OkClick();
    }));
    EXPECT_EQ(c.sw[0]->GetDataValue(5), 0);
}

TEST(StatSwitch, SystematicSlaveShowsOnlyItsDelay)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("SW_SYST"));
    c.doc.ProjectHeader().ITEST = 0;
    StatSystDataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<StatSystDataFormLogic>(c, *s, CompDialog::StatSystData, l, [](StatSystDataFormLogic& d) {
        EXPECT_TRUE(d.SystPanelVisible);
        EXPECT_EQ(d.TimeLabel, "Tmid");
        // For a slave the same time field means a delay behind its master, so the label changes
        // and the increment is hidden. The value still goes into item 2.
        d.SwitchTypeChange(2);
        EXPECT_EQ(d.TimeLabel, "Tdelay");
        EXPECT_FALSE(d.IncrementVisible);
        d.TimeText = QStringLiteral("0.05");
        d.OutputIndex = 3;
        return d.OkClick();
    }));
    EXPECT_EQ(s->GetDataValue(2), 0.05);
    EXPECT_EQ(s->Output, 3);
    EXPECT_EQ(s->GetNode(4)->Enabled, true);
}

// ---------------------------------------------------------------- three-phase line and bus

struct FakeDefinitions : DefinitionsEditor {
    // Accepts at once without changing the component, so whatever the caller does after an
    // accepted edit can be seen alone.
    bool EditDefinitions(TRorazodComp&) override { return true; }
};

TEST(Line3, ItemEightBothWaysAndTheSmallestFontSize)
{
    Circuit c;
    auto* line = dynamic_cast<TRorazodLine3*>(c.AddLibrary(QStringLiteral("LINE3")));
    ASSERT_NE(line, nullptr);
    // One item carries two choices of the dialog. 3 opens with both at 1, and both at 0 are stored
    // as 0.
    line->SetDataValue(8, 3);
    // Both settings are below what the dialog allows. They open as 5 and 2, and the font size is
    // stored that way by OK.
    line->Fontsize = 0;
    line->Precision = 1;
    Line3DataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<Line3DataFormLogic>(c, *line, CompDialog::Line3Data, l, [](Line3DataFormLogic& d) {
        EXPECT_EQ(d.TypeIndex, 1);
        EXPECT_EQ(d.ParamIndex, 1);
        EXPECT_EQ(d.FontSize, 5);
        EXPECT_EQ(d.Precision, 2);
        EXPECT_EQ(d.DataRows.size(), 6u);
        d.TypeIndex = 0;
        d.ParamIndex = 0;
        // Ends[0] is the left end and Ends[1] the right one. Showing power turns up as 2 in the
        // flag of that end.
        d.Ends[1].Power = true;
        d.Ends[0].Seq = 2;
        return d.OkClick();
    }));
    EXPECT_EQ(line->GetDataValue(8), 0);
    EXPECT_EQ(line->Fontsize, 5);
    EXPECT_EQ(line->RightFlag, 2);
    EXPECT_EQ(line->LeftSeq, 2);
}

TEST(Line3, EditDefinitionsPutsTheLineBetweenItsEnds)
{
    // The middle is computed in whole numbers and rounded towards zero: (40+41)/2 gives 40 and
    // (-3+0)/2 gives -1, not -2.
    for (const auto& [a, b, mid] : std::vector<std::tuple<QPoint, QPoint, QPoint>>{
             {{100, 40}, {300, 41}, {200, 40}}, {{-3, 0}, {0, 0}, {-1, 0}}}) {
        Circuit c;
        auto* line = dynamic_cast<TRorazodLine3*>(c.AddLibrary(QStringLiteral("LINE3")));
        line->SetEndPoint(1, a);
        line->SetEndPoint(2, b);
        FakeDefinitions defs;
        CompDataServices services;
        // The logic works with the address of defs, so defs is declared before it and outlives it.
        services.Definitions = &defs;
        Line3DataFormLogic l(c.ui, services);
        ASSERT_TRUE(EditWith<Line3DataFormLogic>(c, *line, CompDialog::Line3Data, l, [](Line3DataFormLogic& d) {
            // The accepted definitions trigger the move to the middle; the position itself is
            // never set by the test.
            d.SupBtnClick();
            return d.OkClick();
        }));
        EXPECT_EQ(line->Pos, mid);
    }
}

// Six bands of six colours for the test's time.
class Bands {
public:
    // The bands are shared by the whole program. The old ones are copied before the body replaces
    // them, and the destructor puts them back even when a failed ASSERT leaves the test early.
    Bands() : saved_(ConnectionVoltageBands())
    {
        TPSColors b;
        SetDefaultVoltageBands(b);
        // Every band gets another grey, from 0x202020 up to 0xC0C0C0 for the sixth, so a colour
        // alone tells which band was taken.
        for (size_t i = 0; i < b.size(); ++i)
            b[i].Color = uint32_t(0x202020 * (i + 1));
        SetConnectionVoltageBands(b);
    }
    ~Bands() { SetConnectionVoltageBands(saved_); }

private:
    TPSColors saved_;
};

TEST(Line3, TheSwatchTakesTheBandOfTheVoltageAndKeepsItForTextsThatDoNotEvaluate)
{
    Bands bands;
    Circuit c;
    auto* line = dynamic_cast<TRorazodLine3*>(c.AddLibrary(QStringLiteral("LINE3")));
    // Item 9 is the voltage. 132 falls in the same band as 100, and 20 in the same band as 1,
    // which is how the two colours are named below.
    line->SetDataValue(9, 132);
    Line3DataFormLogic l(c.ui);
    EditWith<Line3DataFormLogic>(c, *line, CompDialog::Line3Data, l, [](Line3DataFormLogic& d) {
        const QColor band2 = *BandColor(100), band1 = *BandColor(1);
        EXPECT_NE(band1, band2);
        EXPECT_EQ(d.Swatch, band2);
        d.VoltageChange(QStringLiteral("20"));
        EXPECT_EQ(d.Swatch, band1);
        // States that occur while a number is being typed. The swatch keeps its last colour
        // instead of flickering to a default.
        for (const char* t : {"-", "", "2*"}) {
            d.VoltageChange(QLatin1String(t));
            EXPECT_EQ(d.Swatch, band1) << t;
        }
        // An expression counts by its value: 66*2 is 132 and brings back the upper band.
        d.VoltageChange(QStringLiteral("66*2"));
        EXPECT_EQ(d.Swatch, band2);
        return false;
    });
}

TEST(Line3, AScaleThatIsNoNumberKeepsTheDialogOpen)
{
    Circuit c;
    auto* line = dynamic_cast<TRorazodLine3*>(c.AddLibrary(QStringLiteral("LINE3")));
    Line3DataFormLogic l(c.ui);
    EXPECT_FALSE(EditWith<Line3DataFormLogic>(c, *line, CompDialog::Line3Data, l, [](Line3DataFormLogic& d) {
        d.ScaleSText = QStringLiteral("big");
        EXPECT_FALSE(d.OkClick());
        // The refused dialog can be corrected and accepted in place. The script still returns
        // false afterwards, so EditWith reports false and the single message comes from the first
        // attempt.
        d.ScaleSText = QStringLiteral("1000");
        d.ScaleIText = QStringLiteral("0.5");
        EXPECT_TRUE(d.OkClick());
        return false;
    }));
    EXPECT_EQ(c.ui.messages().size(), 1);
}

TEST(Bus3, WithoutOnScreenThePQControlsHideAndTheTextIsKept)
{
    Bands bands;
    Circuit c;
    // U is item 2 of this template, the number DataValueChange gets below. Its 20 sets the first
    // colour of the swatch.
    auto t = MakeTemplate(54, {{"Points", 2}, {"U", 20, 0, 0, "kV"}, {"P", 10}, {"Q", -5}}, {{"N1", 3}, {"N2", 3}});
    auto* bus = dynamic_cast<TRorazodBus3*>(c.AddTemplate(*t, QStringLiteral("BUS3")));
    ASSERT_NE(bus, nullptr);
    bus->PQText = QStringLiteral("old");
    bus->PQUser = true;
    bus->PQFontSize = 0;
    Bus3DataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<Bus3DataFormLogic>(c, *bus, CompDialog::Bus3Data, l, [](Bus3DataFormLogic& d) {
        EXPECT_FALSE(d.PQControlsVisible);
        EXPECT_EQ(d.PQFontSize, 5);
        EXPECT_EQ(d.Swatch, *BandColor(20));
        d.DataValueChange(2, QStringLiteral("132"));
        EXPECT_EQ(d.Swatch, *BandColor(132));
        // Typed while the display is off. OK stores the corrected font size but passes over this
        // text, so the component keeps old.
        d.PQText = QStringLiteral("new");
        return d.OkClick();
    }));
    EXPECT_EQ(bus->PQText, "old");
    EXPECT_EQ(bus->PQFontSize, 5);
    ASSERT_TRUE(EditWith<Bus3DataFormLogic>(c, *bus, CompDialog::Bus3Data, l, [](Bus3DataFormLogic& d) {
        // Switching the display on enables the text field, and the same text is now stored.
        d.PQOnScreenClick(true);
        EXPECT_TRUE(d.PQEditEnabled);
        d.PQText = QStringLiteral("new");
        return d.OkClick();
    }));
    EXPECT_EQ(bus->PQText, "new");
    EXPECT_TRUE(bus->PQOnScreen);
}

// A word typed where a number belongs ("NaN", the slip "l00" for 100) makes
// a Variable, which starts at the item's library default as on every other
// road; the dialog says so at OK, naming the field and that value, so the
// 50 km line that became 100 km is seen at once.
TEST(Line3, AWordInANumberFieldIsToldAtOkNamingTheField)
{
    // NaN is here because common number parsers accept it; it must become a Variable name like any
    // other word.
    for (const char* word : {"l00", "NaN"}) {
        SCOPED_TRACE(word);
        Circuit c;
        auto* line = dynamic_cast<TRorazodLine3*>(c.AddLibrary(QStringLiteral("LINE3")));
        ASSERT_NE(line, nullptr);
        // 50 differs from the library default of 100, so the checks can tell which of the two the
        // new Variable starts with.
        line->SetDataValue(7, 50);
        Line3DataFormLogic l(c.ui);
        ASSERT_TRUE(EditWith<Line3DataFormLogic>(c, *line, CompDialog::Line3Data, l, [&](Line3DataFormLogic& d) {
            d.LengthText = QString::fromLatin1(word);
            return d.OkClick();
        }));
        // Names are stored in upper case: l00 becomes L00 and NaN becomes NAN.
        const QString name = QString::fromLatin1(word).toUpper();
        EXPECT_EQ(line->GetDataText(7), name);
        EXPECT_EQ(c.doc.Vars.GetExpression(c.doc.Vars.IndexOf(name)), QStringLiteral("100"));
        // Fatal, because first() on an empty list is not allowed.
        ASSERT_FALSE(c.ui.messages().isEmpty());
        EXPECT_EQ(c.ui.messages().first(), QStringLiteral("Length [km]: Variable ") + name +
                                               QStringLiteral(" not found. Added automatically.\nIt holds 100 until "
                                                              "the Variables give it another value."));
    }
    // A data grid row is named by its item.
    Circuit c;
    auto* bus = dynamic_cast<TRorazodBus3*>(c.AddLibrary(QStringLiteral("BUS3")));
    ASSERT_NE(bus, nullptr);
    Bus3DataFormLogic b(c.ui);
    ASSERT_TRUE(EditWith<Bus3DataFormLogic>(c, *bus, CompDialog::Bus3Data, b, [](Bus3DataFormLogic& d) {
        d.DataRows[1].c2 = QStringLiteral("vbus");
        return d.OkClick();
    }));
    // value(0) gives an empty string when there is no message, so the comparison fails instead of
    // crashing. Only the first 31 characters are compared, enough for the item name and the
    // Variable.
    EXPECT_EQ(c.ui.messages().value(0).left(31), QStringLiteral("V: Variable VBUS not found. Add"));
}

} // namespace lines_switches_logic_test
