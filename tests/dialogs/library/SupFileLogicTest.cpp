// The support-file editor without widgets: its checks and messages, saving
// to disk and into the library archive, and what opening and closing keep.
#include "dialogs/library/SupFileFormLogic.h"
#include "dialogs/library/UserLibrary.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <tuple>

using namespace rz;
using testsupport::TempDir;

namespace {

// Calls the editor's logic the way its form would. A template comes in through OpenLocal or
// OpenSupportFile, StartEditor turns it into cell texts, edits change those texts, and
// SaveButtonClick checks them, stores them in sp and then closes or writes the file. Tests look at
// Closed, SupMod, the captions and the bytes on disk. Dialog answers are queued in ui before the
// call that asks, and messages pile up there until clear(). Rows count from 1 and columns from 0.
// The component library is shared program state, so the fixture opens a new archive for each of
// its tests.
QString qs(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A file that cannot be opened gives an empty array, so it shows up as a failed comparison or a
// failed read in the calling test.
QByteArray bytesOf(const std::filesystem::path& p)
{
    QFile f(qs(p));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion needs a function returning void. It ends this helper and marks the test as failed,
// but the caller carries on.
void writeBytes(const std::filesystem::path& p, const QByteArray& b)
{
    QFile f(qs(p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// Both digit counts get the same value, so the row looks alike with and without high precision.
SUPData def(const char* name, double dflt, double lo, double hi, int param = 1, int page = 0, int digits = 8)
{
    SUPData d;
    d.Name.setText(QString::fromLatin1(name));
    d.Default = dflt;
    d.Min = lo;
    d.Max = hi;
    d.Param = uint8_t(param);
    d.Page = int8_t(page);
    d.Digits = d.DigitsHigh = uint8_t(digits);
    return d;
}

// Positions must be multiples of 10 and phases between 1 and 26 for the editor to accept the node.
SUPNode node(const char* name, int kind, int x, int y, int phases = 1)
{
    SUPNode n;
    n.Name.setText(QString::fromLatin1(name));
    n.Kind = uint8_t(kind);
    n.PosX = x;
    n.PosY = y;
    n.NumPhases = uint8_t(phases);
    n.Pos = 1;
    return n;
}

// A user-specified support file with two data and two nodes; its first
// default has more digits than the grid shows.
TTemplate sample(int kind = 23)
{
    TTemplate t;
    t.Kind = uint8_t(kind);
    t.SetData(1, def("R", 1.23456789, 0, 10));
    // Equal limits switch the range check off for this row. Its param, page and digits differ from
    // those of the first row, so mixed-up rows would be noticed.
    t.SetData(2, def("L", 5, 5, 5, 0, 1, 6));
    t.SetNode(1, node("FROM", 1, -20, 0));
    t.SetNode(2, node("TO", 1, 20, 0));
    t.Image.EditIcon().SetVectorMode(false);
    t.Help = "Two data\r\n";
    return t;
}

// Every test works with an open library archive: saving needs one.
class SupFileLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComponentLibrary().Close();
        // Clears search folders that an earlier test may have set.
        ComponentLibrary().SetSearchFolders(QString(), {});
        std::filesystem::create_directories(dir / "usp");
        std::filesystem::create_directories(dir / "mod");
        // The folders end in a slash: the name of a new file is expected to be the folder followed
        // directly by Noname.sup.
        folders.UspFileDir = qs(dir / "usp") + u'/';
        folders.ModFileDir = qs(dir / "mod") + u'/';
        library = makeLibrary(dir / "Rorazod.scl");
        ASSERT_TRUE(OpenComponentLibrary(qs(library)));
    }
    // GoogleTest also calls this when an assertion in SetUp failed, so the shared library is
    // closed in that case too. Its file name is cleared because it points into this test's
    // temporary folder.
    void TearDown() override
    {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }

    // Builds an archive with one member, RESISTOR.sup, of kind 0 and marked as standard. It is
    // written straight from SaveToData, so no library has to be open yet.
    std::filesystem::path makeLibrary(const std::filesystem::path& p)
    {
        auto a = ZipArchive::createEmpty(qs(p));
        TTemplate member = sample(0);
        member.Standard = 1;
        a->setData(a->add("RESISTOR.sup"), member.SaveToData());
        a->saveToFile(qs(p));
        return p;
    }

    // Writes the template's bytes without going through the editor, which gives the tests an
    // independent starting point to compare a later save with.
    std::filesystem::path writeSample(const char* name, const TTemplate& t)
    {
        const auto p = dir / "usp" / name;
        writeBytes(p, t.SaveToData());
        return p;
    }

    // Gives a new editor without any of the optional callbacks. All editors of one test share ui,
    // so messages and questions of an earlier one remain until they are cleared.
    SupFileFormLogic editor() { return SupFileFormLogic(ui, {}, folders); }

    // Declared first and therefore destroyed last, after the members that refer to paths inside
    // it.
    TempDir dir;
    std::filesystem::path library;
    ScriptedUiServices ui;
    SupFileFolders folders;
};

TEST_F(SupFileLogic, MessagesAndTheCellTheyFocus)
{
    // One edit and the complaint it must cause. focusCol can differ from col, because the faulty
    // cell is not always the one that was typed in.
    struct Case {
        int kind;
        bool highPrecision;
        bool nodeGrid;
        int row, col;
        const char* text;
        const char* message;
        int focusCol;
    };
    // Every case spoils one cell of a template that is otherwise accepted. A Max of -1 is below
    // the Min of 0, and the focus goes to Min in column 3. A Min of 3.14159265358979 puts the
    // fault on the untouched Default in column 1, and the message shows the limit with eleven
    // digits. The limit of a node's second column depends on the kind: 3 for 19, 9 for 22 and 255
    // for 23, where the column is called Circuit.
    const Case cases[] = {
        {23, false, false, 1, 1, "abc", "Illegal \"Default\" value.", 1},
        {23, false, false, 2, 3, "", "Illegal \"Min\" value.", 3},
        {23, false, false, 1, 4, "1+", "Illegal \"Max\" value.", 4},
        {23, false, false, 1, 4, "-1", "Illegal \"Min/Max\" range.", 3},
        {23, false, false, 1, 3, "3.14159265358979", "\"Default\" value out of range (3.1415926536..10).", 1},
        {23, false, false, 1, 1, "123456789012.5", "\"Default\" value out of range (0..10).", 1},
        {23, false, false, 2, 5, "2", "\"Param\" value out of range (0..1).", 5},
        {23, false, false, 2, 5, "", "\"Param\" value out of range (0..1).", 5},
        {23, false, false, 1, 6, "128", "\"Page\" value out of range (-128..127).", 6},
        {23, false, false, 1, 7, "81", "\"Digits\" value out of range (0..80).", 7},
        {23, false, false, 1, 7, "", "\"Digits\" value out of range (0..80).", 7},
        {23, true, false, 1, 7, "-1", "\"Dig lo\" value out of range (0..80).", 7},
        {23, true, false, 2, 8, "99", "\"Dig hi\" value out of range (0..80).", 8},
        {19, false, true, 2, 1, "4", "\"Kind\" value out of range (0..3).", 1},
        {22, false, true, 1, 1, "10", "\"Kind\" value out of range (0..9).", 1},
        {23, false, true, 2, 1, "256", "\"Circuit\" value out of range (0..255).", 1},
        {23, false, true, 2, 2, "27", "\"#Phases\" value out of range (1..26).", 2},
        {23, false, true, 1, 3, "15", "\"Pos.x\" round to neares gridsize of 10", 3},
        {23, false, true, 2, 4, "-5", "\"Pos.y\" round to neares gridsize of 10", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui.clear();
        SupFileFormLogic e = editor();
        e.OpenLocal(sample(c.kind), QStringLiteral("X"));
        e.StartEditor();
        e.HighPrecision = c.highPrecision;
        // Starts on the page without the fault, so the check below proves that saving switched to
        // the page that has it.
        e.ActivePage = c.nodeGrid ? SupPage::Data : SupPage::Nodes;
        if (c.nodeGrid)
            e.NodeCellEdited(c.row, c.col, QString::fromLatin1(c.text));
        else
            e.DataCellEdited(c.row, c.col, QString::fromLatin1(c.text));
        e.SaveButtonClick();
        EXPECT_EQ(e.Closed, SupCloseResult::Open);
        // Exactly one message: checking stops at the first fault.
        ASSERT_EQ(ui.messages(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(e.ActivePage, c.nodeGrid ? SupPage::Nodes : SupPage::Data);
        EXPECT_EQ(e.FocusRow, c.row);
        EXPECT_EQ(e.FocusCol, c.focusCol);
    }
}

TEST_F(SupFileLogic, RowsBeforeTheFaultAreStoredEmptyPageIsMinusOneEqualLimitsNoRange)
{
    SupFileFormLogic e = editor();
    e.OpenLocal(sample(), QStringLiteral("X"));
    e.StartEditor();
    e.DataCellEdited(1, 6, QString());           // empty page: -1
    e.DataCellEdited(2, 1, QStringLiteral("99")); // Min = Max: no range check
    // A name holds twelve characters, so this one is cut after the blank that follows THAN.
    e.DataCellEdited(2, 0, QStringLiteral("LONGER THAN TWELVE"));
    // The only fault is in the node grid, since 12 is no multiple of 10.
    e.NodeCellEdited(1, 3, QStringLiteral("12"));
    e.SaveButtonClick();
    // The data were stored in sp before the node fault was found, so a refused save can still
    // leave the template changed in memory.
    EXPECT_EQ(e.sp.GetData(1).Page, -1);
    EXPECT_EQ(e.sp.GetData(2).Default, 99);
    EXPECT_EQ(e.sp.GetData(2).Name.text(), QStringLiteral("LONGER THAN "));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("\"Pos.x\" round to neares gridsize of 10")});
    EXPECT_EQ(e.Closed, SupCloseResult::Open);
}

TEST_F(SupFileLogic, NewFileIsNonameUntilSaveAs)
{
    SupFileFormLogic e = editor();
    // The arguments are whether the file is new, its kind and its name. A new file has no name
    // yet.
    ASSERT_TRUE(e.OpenSupportFile(true, 23, QString()));
    e.StartEditor();
    EXPECT_EQ(e.FName, qs(dir / "usp") + QStringLiteral("/Noname.sup"));
    EXPECT_EQ(e.Caption, QStringLiteral("Edit: ") + e.FName);
    EXPECT_EQ(e.SaveAsCaption, QStringLiteral("&Import"));
    EXPECT_EQ(e.DataRows.size(), 2u);
    // The rows of a new file already hold values the checks accept, here circuit 1 and, below, one
    // phase.
    EXPECT_EQ(e.NodeCell(1, 1), QStringLiteral("1"));
    EXPECT_EQ(e.NodeCell(2, 2), QStringLiteral("1"));
    EXPECT_FALSE(e.HighPrecision);
    EXPECT_TRUE(e.KindEnabled);
    e.DataCellEdited(1, 0, QStringLiteral("VOLT"));
    e.DataCellEdited(2, 0, QStringLiteral("FREQ"));
    EXPECT_EQ(e.DoneCaption, QStringLiteral("&Cancel"));

    // Save goes through Save As: first cancelled, then to a file.
    e.SaveButtonClick();
    // No file name was queued, so the scripted dialog counts as cancelled and the edits stay
    // unsaved.
    ASSERT_EQ(ui.questions().size(), 1);
    EXPECT_EQ(ui.questions()[0].kind, ScriptedUiServices::Question::Kind::SaveFile);
    EXPECT_EQ(ui.questions()[0].text, QStringLiteral("Save Object"));
    EXPECT_TRUE(e.SupMod);
    const auto target = dir / "usp" / "mine.sup";
    ui.queueFileName(qs(target));
    e.SaveButtonClick();
    EXPECT_FALSE(e.SupMod);
    EXPECT_EQ(e.DoneCaption, QStringLiteral("E&xit"));
    EXPECT_EQ(e.FName, qs(target));
    EXPECT_EQ(e.Caption, QStringLiteral("Edit: ") + qs(target));
    TTemplate back;
    ASSERT_TRUE(back.ReadFromData(bytesOf(target)));
    EXPECT_EQ(back.Kind, 23);
    EXPECT_EQ(back.GetData(2).Name.text(), QStringLiteral("FREQ"));
    // A file saved to disk is not marked as a library member.
    EXPECT_EQ(back.Standard, 0);

    // Save now writes in place without asking.
    ui.clear();
    e.DataCellEdited(1, 2, QStringLiteral("V"));
    // FName now names a real file, so the save no longer goes through the dialog.
    e.SaveButtonClick();
    EXPECT_TRUE(ui.questions().isEmpty());
    ASSERT_TRUE(back.ReadFromData(bytesOf(target)));
    EXPECT_EQ(back.GetData(1).Units.text(), QStringLiteral("V"));
}

TEST_F(SupFileLogic, ImportKeepsTheNameAndMarksModified)
{
    const auto other = writeSample("other.sup", sample());
    SupFileFormLogic e = editor();
    ASSERT_TRUE(e.OpenSupportFile(true, 0, QString()));
    e.StartEditor();
    ui.queueFileName(qs(other));
    // For a new file the third button imports: it asks for a file and takes over its contents.
    e.ThirdButtonClick();
    EXPECT_EQ(ui.questions().back().text, QStringLiteral("Import Object"));
    EXPECT_TRUE(e.SupMod);
    EXPECT_EQ(e.DataCell(1, 0), QStringLiteral("R"));
    EXPECT_EQ(e.sp.Standard, 1);  // still a new library member
    // The name stays Noname.sup, so a later save does not aim at the file that was imported.
    EXPECT_TRUE(e.FName.endsWith(QStringLiteral("Noname.sup")));
}

TEST_F(SupFileLogic, LibraryMemberKindAndCountsLocked)
{
    SupFileFormLogic member = editor();
    // Kind 0 with a bare name opens a member of the library archive. An existing member keeps its
    // kind and counts locked, while a new member and a file on disk leave them free.
    ASSERT_TRUE(member.OpenSupportFile(false, 0, QStringLiteral("RESISTOR.sup")));
    member.StartEditor();
    EXPECT_FALSE(member.KindEnabled);
    EXPECT_FALSE(member.CountsEnabled);
    EXPECT_EQ(member.Caption, QStringLiteral("Edit: Rorazod.scl - RESISTOR.sup"));

    SupFileFormLogic fresh = editor();
    ASSERT_TRUE(fresh.OpenSupportFile(true, 0, QString()));
    fresh.StartEditor();
    EXPECT_TRUE(fresh.KindEnabled);
    EXPECT_TRUE(fresh.CountsEnabled);

    SupFileFormLogic disk = editor();
    ASSERT_TRUE(disk.OpenSupportFile(false, 23, qs(writeSample("a.sup", sample()))));
    disk.StartEditor();
    EXPECT_TRUE(disk.KindEnabled);
    EXPECT_TRUE(disk.CountsEnabled);
}

TEST_F(SupFileLogic, UntouchedValuesSurviveOpenAndSaveRetypedOnesAreRounded)
{
    const auto path = writeSample("exact.sup", sample());
    const QByteArray before = bytesOf(path);
    SupFileFormLogic e = editor();
    ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(path)));
    e.StartEditor();
    EXPECT_EQ(e.DataCell(1, 1), QStringLiteral("1.2346"));
    e.FlagClick(e.OutputEnable, false);  // marks modified, changes nothing
    // The save writes the file only once something is marked as modified, which is why the flag
    // was clicked first.
    e.SaveButtonClick();
    EXPECT_FALSE(e.SupMod);
    // The cell shows 1.2346, but the file keeps 1.23456789: a cell nobody retyped does not write
    // its shortened text back.
    EXPECT_EQ(bytesOf(path), before);

    e.DataCellEdited(1, 1, QStringLiteral("1.2346"));  // the same text changes nothing
    EXPECT_FALSE(e.SupMod);
    // The text differs from what the cell shows although the number is the same, so it counts as
    // an edit and the value becomes exactly 1.2346.
    e.DataCellEdited(1, 1, QStringLiteral("1.23460"));
    e.SaveButtonClick();
    TTemplate back;
    ASSERT_TRUE(back.ReadFromData(bytesOf(path)));
    EXPECT_EQ(back.GetData(1).Default, 1.2346);
    EXPECT_EQ(back.GetData(2).Default, 5);
}

TEST_F(SupFileLogic, OpeningAndClosingAsksNothing)
{
    TTemplate flags = sample();
    // With all four flags set, StartEditor has to switch the form's options on, and that must not
    // count as a change by the user.
    flags.HighPrecision = flags.OutputEnable = flags.Nonlinear = flags.MultiPhase = 1;
    TTemplate vector = sample(22);
    vector.Image.EditIcon().SetVectorMode(true);
    int n = 0;
    for (const TTemplate* t : {&flags, &vector}) {
        const auto p = writeSample(("f" + std::to_string(n++) + ".sup").c_str(), *t);
        SupFileFormLogic e = editor();
        ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(p)));
        e.StartEditor();
        EXPECT_FALSE(e.SupMod);
        EXPECT_EQ(e.DoneCaption, QStringLiteral("E&xit"));
        // With nothing modified the query agrees at once and the result is Cancel.
        EXPECT_TRUE(e.CloseQuery());
        EXPECT_EQ(e.Closed, SupCloseResult::Cancel);
    }
    // Checked after the loop, so it covers both files.
    EXPECT_TRUE(ui.questions().isEmpty());
}

TEST_F(SupFileLogic, WrittenFixturesSaveByteForByte)
{
    // Files with bytes kept after their names and a vector icon.
    TempDir fx;
    // A Python script writes the sample files into the temporary folder. Its output is added to
    // the failure text if it ends with an error.
    const auto gen = (testsupport::sourceDir() / "tests/tools/gen_sup.py").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(), gen, fx.path().string()}, &out), 0) << out;
    for (const char* name : {"current_bitmap.sup", "current_vector.sup"}) {
        SCOPED_TRACE(name);
        const auto p = dir / "usp" / name;
        std::filesystem::copy_file(fx / name, p);
        QByteArray before = bytesOf(p);
        SupFileFormLogic e = editor();
        ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(p)));
        e.StartEditor();
        // Nothing was edited, so any difference in the bytes would come from opening and saving
        // alone.
        e.SaveButtonClick();
        ASSERT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
        // A file read from disk is no library member: only that byte may change.
        ASSERT_GT(before.size(), 7);
        before[7] = 0;
        EXPECT_EQ(bytesOf(p), before);
    }
}

// Every support file rz-libgen writes from the library's table, open range
// ends among them, is what the editor saves after opening it; the ends
// show in the Min and Max cells as the table writes them, and a bracket
// typed there sets an end's kind.
TEST_F(SupFileLogic, GeneratedFilesSaveByteForByteAndTheirEndsShowAndEditInTheLimits)
{
    // For a few files, the row to look at and the texts its Min and Max cells must show. A round
    // bracket marks an end that is not itself part of the range.
    const std::map<std::string, std::tuple<int, const char*, const char*>> limits = {
        {"RESISTOR.sup", {1, "(0", "1E30"}},  // above 0
        {"DEVICE50.sup", {3, "(0", "100"}},   // above 0, up to 100
        {"TARSK98.sup", {1, "0", "1E30"}},    // 0 or more
    };
    int files = 0, shown = 0;
    std::string offGrid;
    // These files come from the build folder, so the library files must have been generated before
    // this test runs.
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::binaryDir() / "library" / "sup")) {
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        ++files;
        const auto p = dir / "usp" / file;
        std::filesystem::copy_file(entry.path(), p);
        QByteArray before = bytesOf(p);
        SupFileFormLogic e = editor();
        ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(p)));
        e.StartEditor();
        if (const auto at = limits.find(file); at != limits.end()) {
            const auto& [row, min, max] = at->second;
            EXPECT_EQ(e.DataCell(row, 3), QString::fromLatin1(min));
            EXPECT_EQ(e.DataCell(row, 4), QString::fromLatin1(max));
            ++shown;
        }
        ui.clear();
        // Saved without an edit. ui was cleared just before, so a message now belongs to this
        // file.
        e.SaveButtonClick();
        // The editor places nodes on its grid of 10 pixels; a member the
        // table places between (a line's terminals) it will not save
        // unchanged, and says so.
        if (!ui.messages().isEmpty()) {
            EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("\"Pos.y\" round to neares gridsize of 10")});
            // A refused save must leave the file on disk as it was. Such files are listed in the
            // output and do not fail the test.
            EXPECT_EQ(bytesOf(p), before) << "written after all";
            offGrid += " " + file;
            continue;
        }
        // A file read from disk is no library member: only that byte may change.
        ASSERT_GT(before.size(), 7);
        before[7] = 0;
        EXPECT_EQ(bytesOf(p), before);
    }
    std::cout << "[ editor   ] " << files << " files, their nodes off the editor's grid:" << offGrid << "\n";
    // Guards against a folder that is nearly empty, for which the loop would pass without having
    // checked much.
    EXPECT_GT(files, 250);
    // All the files listed in limits must have turned up, otherwise their cells were never
    // compared.
    EXPECT_EQ(shown, int(limits.size()));

    const auto p = dir / "usp" / "RESISTOR.sup";
    SupFileFormLogic e = editor();
    ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(p)));
    e.StartEditor();
    // Without a bracket the lower end becomes part of the range, where the generated file had it
    // open.
    e.DataCellEdited(1, 3, QStringLiteral("0"));    // 0 or more
    e.DataCellEdited(1, 4, QStringLiteral("5)"));   // below 5
    e.SaveButtonClick();
    TTemplate back;
    ASSERT_TRUE(back.ReadFromData(bytesOf(p)));
    // The upper end is now the only open one, so typing a plain 0 really cleared the lower end's
    // mark.
    EXPECT_EQ(back.GetData(1).Ends(), kUpperEndOpen);
    EXPECT_EQ(back.GetData(1).Min, 0);
    EXPECT_EQ(back.GetData(1).Max, 5);
    // A default at an open end is none of the range's values.
    e.DataCellEdited(1, 3, QStringLiteral("(1"));
    e.SaveButtonClick();
    // The message gives the bare limits and leaves out the bracket.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("\"Default\" value out of range (1..5).")});
}

TEST_F(SupFileLogic, CloseQueryAsksWhenModified)
{
    const auto path = writeSample("q.sup", sample());
    SupFileFormLogic e = editor();
    ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(path)));
    e.StartEditor();
    e.DataCellEdited(1, 2, QStringLiteral("Ohm"));
    ui.queueResult(ModalResult::Cancel);
    // Cancel keeps the editor open and the edit unsaved, so the next query asks again.
    EXPECT_FALSE(e.CloseQuery());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Support file has been modified.\nSave changes?")});
    ui.queueResult(ModalResult::Yes);
    // Yes saves first and then lets the editor close, which is why the new unit is already in the
    // file read below.
    EXPECT_TRUE(e.CloseQuery());
    TTemplate back;
    ASSERT_TRUE(back.ReadFromData(bytesOf(path)));
    EXPECT_EQ(back.GetData(1).Units.text(), QStringLiteral("Ohm"));
    // Done never asks.
    SupFileFormLogic d = editor();
    ASSERT_TRUE(d.OpenSupportFile(false, 23, qs(path)));
    d.StartEditor();
    d.DataCellEdited(1, 2, QStringLiteral("x"));
    // ui still holds the questions of the first editor, which would spoil the check that this one
    // asks nothing.
    ui.clear();
    // Done settles the result as Cancel beforehand, so the query that follows lets the modified
    // editor go without asking.
    d.DoneButtonClick();
    EXPECT_TRUE(d.CloseQuery());
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(d.Closed, SupCloseResult::Cancel);
}

TEST_F(SupFileLogic, OlderLayoutsAreSavedInTheCurrentOne)
{
    TempDir fx;
    const auto gen = (testsupport::sourceDir() / "tests/tools/gen_sup.py").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(), gen, fx.path().string()}, &out), 0) << out;
    for (const char* name : {"v2.sup", "v3.sup", "v4.sup", "v5.sup"}) {
        SCOPED_TRACE(name);
        const auto p = dir / "usp" / name;
        std::filesystem::copy_file(fx / name, p);
        // Kept in memory for the comparison at the end, because the save replaces the file it was
        // read from.
        TTemplate old;
        ASSERT_TRUE(old.ReadFromData(bytesOf(p)));
        // Makes sure the sample really has an older layout; otherwise the test would prove nothing
        // about converting.
        ASSERT_LT(TTemplate::SupportFileVersion(bytesOf(p)), 7);
        SupFileFormLogic e = editor();
        ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(p)));
        e.StartEditor();
        // A range the editor refuses is mended first (v2.sup has Max < Min).
        for (int r = 1; r <= old.DataCount(); ++r)
            if (old.GetData(r).Max < old.GetData(r).Min)
                e.DataCellEdited(r, 4, e.DataCell(r, 3));
        e.SaveButtonClick();
        ASSERT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
        const QByteArray saved = bytesOf(p);
        // Four bytes of signature and two of version are read next.
        ASSERT_GE(saved.size(), 6);
        EXPECT_EQ(saved.left(4), QByteArray("ZEBS"));
        uint16_t version = 0;
        // Copying avoids reading a 16-bit number through a pointer that may not be aligned. The
        // expected 0x0700 has the 7 in its high byte.
        std::memcpy(&version, saved.constData() + 4, 2);
        EXPECT_EQ(version, 0x0700);
        TTemplate back;
        ASSERT_TRUE(back.ReadFromData(saved));
        EXPECT_EQ(back.DataCount(), old.DataCount());
        for (int i = 1; i <= old.DataCount(); ++i)
            EXPECT_EQ(back.GetData(i).Default, old.GetData(i).Default);
    }
}

TEST_F(SupFileLogic, LibraryMembersGoIntoTheUsersCopyOnly)
{
    // The shipped archive beside the program, read-only; the program works
    // on the user's copy.
    ComponentLibrary().Close();
    std::filesystem::create_directories(dir / "prog");
    std::filesystem::create_directories(dir / "user");
    const auto shipped = makeLibrary(dir / "prog" / "Rorazod.scl");
    // With no write permission on it, a save that went to the shipped archive by mistake could not
    // pass quietly.
    std::filesystem::permissions(shipped, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const QByteArray shippedBytes = bytesOf(shipped);
    const QString copy = UserLibraryCopy(qs(shipped), qs(dir / "user") + u'/');
    // A returned path equal to the shipped one would mean that no copy is in use, and the rest of
    // the test would work on the wrong file.
    ASSERT_NE(copy, qs(shipped));
    ASSERT_TRUE(OpenComponentLibrary(copy));

    SupFileFormLogic e = editor();
    ASSERT_TRUE(e.OpenSupportFile(false, 0, QStringLiteral("RESISTOR.sup")));
    e.StartEditor();
    e.DataCellEdited(1, 1, QStringLiteral("7"));
    e.SaveButtonClick();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(e.SupMod);
    // Save As asks for a member name; NONAME is refused.
    ui.queueInput(QStringLiteral("noname"));
    // For a library member Save As asks for a component name instead of opening a file dialog.
    e.SaveAsButtonClick();
    EXPECT_EQ(ui.questions().back().text, QStringLiteral("Standard library"));
    EXPECT_EQ(ui.questions().back().prompt, QStringLiteral("Component name:"));
    // The lower-case form is refused too, and a refused name leaves the editor on the member it
    // had.
    EXPECT_EQ(e.FName, QStringLiteral("RESISTOR.sup"));
    // A name with a folder part is refused, not cut to its last part.
    for (const char* name : {"lib/sub/Coil", "lib\\Coil"}) {
        // Both kinds of slash are tried, and the refusal must quote the name as it was typed.
        ui.queueInput(QString::fromLatin1(name));
        e.SaveAsButtonClick();
        EXPECT_EQ(e.FName, QStringLiteral("RESISTOR.sup")) << name;
        ASSERT_FALSE(ui.messages().isEmpty()) << name;
        EXPECT_TRUE(ui.messages().back().startsWith(QStringLiteral("A library component's name cannot hold")))
            << name;
        EXPECT_TRUE(ui.messages().back().contains(QString::fromLatin1(name))) << name;
    }
    ui.queueInput(QStringLiteral("Coil"));
    e.SaveAsButtonClick();
    // An accepted name is put in capitals and gets the .sup ending.
    EXPECT_EQ(e.FName, QStringLiteral("COIL.sup"));
    EXPECT_EQ(e.Caption, QStringLiteral("Edit: COIL.sup"));

    EXPECT_EQ(bytesOf(shipped), shippedBytes);
    // Closing and opening again makes the checks below read what was written to the archive, not
    // what is still in memory.
    ComponentLibrary().Close();
    ASSERT_TRUE(OpenComponentLibrary(copy));
    TTemplate saved;
    // The last argument asks for the member of that name in the library rather than for a file on
    // disk.
    ASSERT_TRUE(saved.LoadFromFile(ui, QStringLiteral("RESISTOR.sup"), true));
    EXPECT_EQ(saved.GetData(1).Default, 7);
    ASSERT_TRUE(saved.LoadFromFile(ui, QStringLiteral("COIL.sup"), true));
    EXPECT_EQ(saved.Standard, 1);
    // Gives the write permission back, since a read-only file can hinder clearing the temporary
    // folder, as on Windows.
    std::filesystem::permissions(shipped, std::filesystem::perms::owner_all);
}

TEST_F(SupFileLogic, FailedSaveChangesNothing)
{
    const auto path = writeSample("keep.sup", sample());
    SupFileFormLogic e = editor();
    ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(path)));
    e.StartEditor();
    e.DataCellEdited(1, 2, QStringLiteral("A"));
    // Even a file in an ordinary folder cannot be saved without an open library, which makes this
    // a simple way to force a failure.
    ComponentLibrary().Close();
    ComponentLibrary().ClearFileName();  // no archive: saving fails
    const QString caption = e.Caption;
    e.SaveButtonClick();
    // The edit still counts as unsaved, so closing would ask about it.
    EXPECT_TRUE(e.SupMod);
    EXPECT_EQ(e.Caption, caption);
    // The user learns it, and why.
    ASSERT_EQ(ui.messages().size(), 1);
    // The message names the file and gives the reason on its second line.
    EXPECT_EQ(ui.messages()[0],
              QStringLiteral("The support file ") + qs(path) + QStringLiteral(" was not saved.\nno component library is open"));
}

TEST_F(SupFileLogic, LocalDefinitionsOkAndExport)
{
    TTemplate t = sample();
    t.Standard = 1;
    SupFileFormLogic e = editor();
    e.OpenLocal(t, QStringLiteral("R1"));
    e.StartEditor();
    EXPECT_EQ(e.Caption, QStringLiteral("Edit local definitions: R1"));
    EXPECT_EQ(e.SaveCaption, QStringLiteral("&OK"));
    EXPECT_EQ(e.SaveAsCaption, QStringLiteral("&Export"));
    EXPECT_FALSE(e.KindEnabled);
    EXPECT_FALSE(e.FlagsEnabled);
    // Local definitions have no file of their own, so FName holds just the folder for their kind.
    EXPECT_EQ(e.FName, folders.UspFileDir);
    const auto target = dir / "usp" / "export.sup";
    ui.queueFileName(qs(target));
    e.SaveAsButtonClick();
    EXPECT_EQ(e.Closed, SupCloseResult::Open);
    // Exporting clears the library mark in the written file and then puts it back in the edited
    // definitions. It also leaves the editor open.
    EXPECT_EQ(e.sp.Standard, 1);  // back to its former value
    TTemplate exported;
    ASSERT_TRUE(exported.ReadFromData(bytesOf(target)));
    EXPECT_EQ(exported.Standard, 0);
    e.SaveButtonClick();
    // OK accepts the definitions and closes; no file name is asked for.
    EXPECT_EQ(e.Closed, SupCloseResult::OK);

    SupFileFormLogic m = editor();
    m.OpenLocal(sample(22), QStringLiteral("M"));
    // Kind 22 starts in the folder for models instead.
    EXPECT_EQ(m.FName, folders.ModFileDir);
}

TEST_F(SupFileLogic, PageTextsOneALineBackOnOk)
{
    TTemplate t = sample();
    t.PageTexts = QStringLiteral("Main\r\nExtra\r\n");
    SupFileFormLogic e = editor();
    e.OpenLocal(t, QStringLiteral("X"));
    e.StartEditor();
    // The line end after Extra does not produce a third, empty entry.
    EXPECT_EQ(e.PageTexts, (QStringList{QStringLiteral("Main"), QStringLiteral("Extra")}));
    // Asking for six pages gives four, the most the editor keeps.
    e.SetPageCount(6);
    EXPECT_EQ(e.PageTexts.size(), 4);
    e.SetPageCount(1);
    e.SaveButtonClick();
    // The texts go back into the template here, after OK, with a line end after each one. Extra is
    // gone because the count was lowered to one.
    e.FinishEditor();
    EXPECT_EQ(e.sp.PageTexts, QStringLiteral("Main\r\n"));
}

TEST_F(SupFileLogic, IconTypeNoKeepsBothYesReformats)
{
    SupFileFormLogic e = editor();
    e.OpenLocal(sample(), QStringLiteral("X"));
    e.StartEditor();
    // A copy of the bitmap, to show afterwards that answering No leaves the artwork alone.
    const IconBitmap before = e.sp.Image.Icon().GetBitmap();
    ui.queueResult(ModalResult::No);
    e.IconTypeClick(true);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral(
                                 "Are you sure you want to reformat icon?\nYou may loose your artwork (cancel possible).")});
    EXPECT_FALSE(e.VectorIcon);
    EXPECT_FALSE(e.sp.Image.Icon().IsVector);
    EXPECT_EQ(e.sp.Image.Icon().GetBitmap(), before);
    // The click marks the definitions as modified even though the answer was No.
    EXPECT_TRUE(e.SupMod);

    ui.queueResult(ModalResult::Yes);
    e.IconTypeClick(true);
    EXPECT_TRUE(e.VectorIcon);
    EXPECT_TRUE(e.sp.Image.Icon().IsVector);
    // The new vector icon is not blank: the reformatting gives it elements to start with.
    EXPECT_GT(e.sp.Image.Icon().Elements.Count(), 0);
    EXPECT_EQ(e.sp.Image.Icon().BRect, (IconRect{-20, -20, 20, 20}));

    // Back to a bitmap: the rendered picture's colours become palette bytes,
    // column after column.
    SupFileEditors ed;
    // Stands in for the drawing code and returns a white picture with a single black pixel at x =
    // 3, y = 1.
    ed.RenderVectorIcon = [](TTemplate&) {
        QImage img(42, 42, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixel(3, 1, qRgb(0, 0, 0));
        return img;
    };
    // Built directly, because editor() passes no callbacks and this conversion needs the rendered
    // picture.
    SupFileFormLogic b(ui, ed, folders);
    TTemplate v = sample();
    v.Image.EditIcon().SetVectorMode(true);
    b.OpenLocal(v, QStringLiteral("V"));
    b.StartEditor();
    ui.queueResult(ModalResult::Yes);
    b.IconTypeClick(false);
    ASSERT_FALSE(b.sp.Image.Icon().IsVector);
    const IconBitmap cells = b.sp.Image.Icon().GetBitmap();
    // A column has 41 cells, so x = 3, y = 1 is at index 3 * 41 + 1 = 124 and holds 240 for black.
    // The next line looks at the cell with x and y exchanged, which would be the black one if the
    // order were row after row; it holds 248 for white.
    EXPECT_EQ(cells[3 * 41 + 1], 240);
    EXPECT_EQ(cells[1 * 41 + 3], 248);
}

TEST_F(SupFileLogic, GridKeysRowsAndCounts)
{
    SupFileFormLogic e = editor();
    TTemplate t = sample();
    // Fills up to five rows. The temporary byte array lives until the end of the statement, long
    // enough for def to copy the name.
    for (int i = 3; i <= 5; ++i)
        t.SetData(i, def(QStringLiteral("D%1").arg(i).toLatin1().constData(), i, 0, 0));
    e.OpenLocal(t, QStringLiteral("X"));
    e.StartEditor();
    // Alt+F5 on a node row: 0, 20; nothing outside the node rows.
    EXPECT_TRUE(e.NodeBorderKey(2, 5));
    EXPECT_EQ(e.NodeCell(2, 3), QStringLiteral("0"));
    EXPECT_EQ(e.NodeCell(2, 4), QStringLiteral("20"));
    // Row 0 is the heading, so the key is not handled there.
    EXPECT_FALSE(e.NodeBorderKey(0, 5));
    // Insert on row 2 of five: rows 3..5 hold the former 2..4.
    e.InsertRow(2);
    EXPECT_EQ(e.DataCell(2, 0), QString());
    EXPECT_EQ(e.DataCell(3, 0), QStringLiteral("L"));
    // Inserting does not raise the count: D4 moves into the last row and D5 drops out.
    EXPECT_EQ(e.DataCell(5, 0), QStringLiteral("D4"));
    e.DeleteRow(2);
    EXPECT_EQ(e.DataCell(2, 0), QStringLiteral("L"));
    // Deleting moves the rows up again and leaves the last one empty, so D5 does not come back.
    EXPECT_EQ(e.DataCell(5, 0), QString());
    // Copy and paste.
    EXPECT_EQ(e.CopyCells(1, 0, 2, 2), QStringLiteral("R\t1.2346\t \r\nL\t5\t \r\n"));
    // Column 7 is the last one without high precision and row 5 is the last row. X and Y, which
    // would fall to the right of the grid, and the third line, which would fall below it, are
    // dropped.
    e.PasteCells(4, 7, QStringLiteral("3\tX\tY\r\n4\r\n9\r\n"));
    EXPECT_EQ(e.DataCell(4, 7), QStringLiteral("3"));
    EXPECT_EQ(e.DataCell(5, 7), QStringLiteral("4"));
    // Counts.
    EXPECT_FALSE(e.NumDataChanged(QStringLiteral("65537")));
    EXPECT_FALSE(e.NumNodeChanged(QStringLiteral("-1")));
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("\"Num. data\" value out of range (0..65536)."),
                                          QStringLiteral("\"Num. nodes\" value out of range >0")}));
    // Zero is an accepted count. It empties the template's data and hides the grid.
    EXPECT_TRUE(e.NumDataChanged(QStringLiteral("0")));
    EXPECT_FALSE(e.DataGridVisible());
    EXPECT_EQ(e.sp.DataCount(), 0);

    struct Nav {
        SupNavKey key;
        int row, rows;
        bool handled;
        int newRow, newCol;
    };
    // Rows count from 1. Up and Down are handled only where they wrap round and keep the column;
    // in the middle the key is left to the grid. Enter goes to the first column of the next row
    // and wraps after the last. With a single row, Up has nowhere to go and is not handled.
    const Nav nav[] = {
        {SupNavKey::Up, 1, 3, true, 3, 2},    {SupNavKey::Down, 3, 3, true, 1, 2},
        {SupNavKey::Down, 2, 3, false, 0, 0}, {SupNavKey::Enter, 2, 3, true, 3, 0},
        {SupNavKey::Enter, 3, 3, true, 1, 0}, {SupNavKey::Up, 1, 1, false, 0, 0},
    };
    for (const Nav& n : nav) {
        int r = 0, c = 0;
        EXPECT_EQ(SupGridNavigate(n.key, n.row, 2, n.rows, r, c), n.handled);
        // The new position is compared only when the key was handled.
        if (n.handled) {
            EXPECT_EQ(r, n.newRow);
            EXPECT_EQ(c, n.newCol);
        }
    }
}

TEST_F(SupFileLogic, RowsAddedByRaisingTheCountsAreRowsTheGridTakes)
{
    // Raised to a thousand, every new row is one the grids accept as it
    // stands: nothing to mend row by row before OK.
    SupFileFormLogic e = editor();
    e.OpenLocal(sample(), QStringLiteral("X"));
    e.StartEditor();
    const int nodesBefore = e.sp.NodeCount();
    ASSERT_TRUE(e.NumNodeChanged(QStringLiteral("1000")));
    ASSERT_TRUE(e.NumDataChanged(QStringLiteral("1000")));
    // Both readers run the same checks as OK, so true means that none of the added rows holds a
    // refused value.
    EXPECT_TRUE(e.ReadNodeGrid());
    EXPECT_TRUE(e.ReadDataGrid());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
    EXPECT_EQ(e.sp.NodeCount(), 1000);
    // A count of 0 phases would be out of range, so a new row has to start with 1.
    EXPECT_EQ(e.NodeCell(nodesBefore + 1, 2), QStringLiteral("1"));
    EXPECT_EQ(e.sp.GetNode(1000).NumPhases, 1);
}

TEST_F(SupFileLogic, HelpKindAndContexts)
{
    SupFileEditors ed;
    QByteArray seenModel;
    // Plays the model text editor: it notes the text it was given, replaces it in place and
    // returns true to accept the change.
    ed.EditModelText = [&](QByteArray& text, int& top) {
        seenModel = text;
        EXPECT_EQ(top, 0);
        text = "MODEL m\r\nENDMODEL\r\n";
        return true;
    };
    int richCalls = 0;
    // Counts the call and returns false, as if the user had cancelled the help editor.
    ed.EditRichHelp = [&](QByteArray&) { return ++richCalls, false; };
    int context = 0;
    ed.ShowHelp = [&](int c) { context = c; };
    SupFileFormLogic e(ui, ed, folders);
    ASSERT_TRUE(e.OpenSupportFile(false, 23, qs(writeSample("m.sup", sample(22)))));
    e.StartEditor();
    e.HelpEditBtnClick();
    // For kind 22 the help button opens the model text editor, which receives the help bytes of
    // the file.
    EXPECT_EQ(seenModel, QByteArray("Two data\r\n"));
    EXPECT_EQ(e.HelpStr, QByteArray("MODEL m\r\nENDMODEL\r\n"));
    EXPECT_TRUE(e.SupMod);
    e.KindTextChange(QStringLiteral("no such kind"));
    // Text that matches no kind leaves the choice as it was.
    EXPECT_EQ(e.KindIndex, 22);
    e.KindTextChange(QStringLiteral(" branch "));
    // Blanks around the name do not matter.
    EXPECT_EQ(e.KindIndex, 0);
    EXPECT_EQ(e.NodeHeaders()[1], QStringLiteral("Circuit"));
    e.HelpEditBtnClick();
    // The same button now opens the rich help editor, because the kind is no longer 22.
    EXPECT_EQ(richCalls, 1);
    // The help context follows the page that is active when the button is clicked.
    for (auto [page, expected] : {std::pair{SupPage::Data, 20601}, {SupPage::Nodes, 20602}, {SupPage::Pages, 206}}) {
        e.ActivePage = page;
        e.HelpButtonClick();
        EXPECT_EQ(context, expected);
    }
    e.HighPrecisionClick(true);
    // The first seven headings are skipped. With high precision two digit columns follow them,
    // otherwise just one.
    EXPECT_EQ(e.DataHeaders().mid(7), (QStringList{QStringLiteral("Dig lo"), QStringLiteral("Dig hi")}));
    e.HighPrecisionClick(false);
    EXPECT_EQ(e.DataHeaders().mid(7), QStringList{QStringLiteral("Digits")});
}

TEST(SupFileActions, EachLibraryCommandsArguments)
{
    struct Expect {
        const char* action;
        bool isNew;
        int kind;
        bool choose;
    };
    // The order counts, since the entries are compared by position. Each kind of support file has
    // a command for a new one and one for editing, and only editing a standard one lets the user
    // choose a member.
    const Expect expected[] = {
        {"aNewStandard", true, 0, false},       {"aEditStandard", false, 0, true},
        {"aNewUserSpecified", true, 23, false}, {"aEditUserSpecified", false, 23, false},
        {"aNewModelSup", true, 22, false},      {"aEditModelSup", false, 22, false},
    };
    // A different length ends the test here, before the loop could read past the end of the
    // shorter list.
    ASSERT_EQ(SupFileActions().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(SupFileActions()[i].Action, expected[i].action);
        EXPECT_EQ(SupFileActions()[i].New, expected[i].isNew);
        EXPECT_EQ(SupFileActions()[i].Kind, expected[i].kind);
        EXPECT_EQ(SupFileActions()[i].ChooseMember, expected[i].choose);
    }
}

TEST(SupFileCompDefinitions, CancelLeavesTheComponentByteIdenticalOkApplies)
{
    TRorazodComp comp(nullptr);
    TTemplate t = sample();
    comp.ApplyTemplate(t, true, true, true, false);
    comp.SupportName = QStringLiteral("SAMPLE.sup");
    comp.NumPhases = 3;
    comp.GetNode(1)->Enabled = false;
    // Captures the component by reference, so each call gives its bytes at that moment.
    auto stream = [&comp] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        comp.SaveToStream(buf);
        return b;
    };
    const QByteArray before = stream();
    QString seenName;
    // This form of EditCompDefinitions takes the editing step as a plain function, so no editor is
    // involved. The function changes the template and returns false, and none of that may reach
    // the component.
    EXPECT_FALSE(EditCompDefinitions(comp, [&](TTemplate& edited, const QString& name) {
        seenName = name;
        edited.SetDataCount(5);
        return false;
    }));
    EXPECT_EQ(seenName, QStringLiteral("SAMPLE.sup"));
    EXPECT_EQ(stream(), before);

    EXPECT_TRUE(EditCompDefinitions(comp, [](TTemplate& edited, const QString&) {
        // Setting the third datum of a template that has two makes it grow, so the component must
        // end up with three.
        edited.SetData(3, def("C", 1, 0, 0));
        return true;
    }));
    EXPECT_EQ(comp.DataCount(), 3);
    EXPECT_EQ(comp.GetData(3)->Name, QStringLiteral("C"));
}

} // namespace
