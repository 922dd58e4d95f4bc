// A project saved before a library member gained its last item, opened now:
// the component takes the member's default for the item it lacks, on every
// road that item reaches, and the read's notice names the component and the
// item. Every member of more than one item is walked, from its binary and
// its XML form, so a member the library gains joins the walk; the fixture
// is the current writer's file of a component cut to its earlier items.
#include "LibraryRunFixture.h"

#include "model/Template.h"
#include "model/Traversal.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace older_project_items_walk_test {

using namespace librun;

namespace {

class OlderProjectItems : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenLibrary(); }
    static void TearDownTestSuite() { CloseLibrary(); }
};

enum class Form { Binary, Xml };

// The circuit's first component after the project at `path` was opened in
// `into`; null (and a failure) when it was not.
TRorazodComp* Open(Circuit& into, const std::filesystem::path& path, Form form)
{
    const QString file = QString::fromStdString(path.string());
    const bool opened = form == Form::Binary ? into.doc->OpenProjectFile(file) : into.doc->ReadXmlProject(file, true);
    EXPECT_TRUE(opened) << path << ": " << into.ui.messages().join(QStringLiteral(" | ")).toStdString();
    TCompScan scan(into.doc->RootList);
    TRorazodComp* c = scan.Next();
    EXPECT_NE(c, nullptr) << path;
    return c;
}

bool Save(Circuit& k, const std::filesystem::path& path, Form form)
{
    const QString file = QString::fromStdString(path.string());
    return form == Form::Binary ? k.doc->WriteProjectFile(file, false) : k.doc->WriteXmlProject(file, false);
}

std::string FormName(Form form) { return form == Form::Binary ? "binary" : "XML"; }

// Members whose class lays out the items after the table's own: their last
// item is not one an older project lacks.
const std::map<std::string, std::string> kOwnLayouts = {
    {"SM", "the items after the 42nd are the masses', six each, as many as the machine stores masses: an item "
           "the machine gains goes before them, by an upgrade of the class"},
};

} // namespace

TEST_F(OlderProjectItems, EveryMemberTakesTheDefaultOfItsLastItemAndTheNoticeNamesIt)
{
    testsupport::TempDir dir;
    int walked = 0;
    for (const std::string& member : ArchiveMembers()) {
        ScriptedUiServices quiet;
        bool loaded = false;
        const std::unique_ptr<TTemplate> t =
            TTemplate::CreateFromFile(quiet, QString::fromStdString(member + ".sup"), true, loaded);
        ASSERT_TRUE(loaded) << member;
        const int items = t->DataCount();
        if (items < 2 || kOwnLayouts.count(member))
            continue;
        ++walked;
        for (const Form form : {Form::Binary, Form::Xml}) {
            const std::string where = member + " (" + FormName(form) + ")";
            // What the user gets placing the member now: the item's name,
            // its value and the text the window shows.
            Circuit now;
            TRorazodComp* placed = now.Add(member, {});
            ASSERT_NE(placed, nullptr) << where;
            const QString name = placed->GetData(items)->Name.get().trimmed();
            const double value = placed->GetDataValue(items);
            const QString text = placed->GetDataText(items).trimmed();

            Circuit older;
            TRorazodComp* cut = older.Add(member, {});
            ASSERT_NE(cut, nullptr) << where;
            cut->SetDataCount(items - 1);
            const std::filesystem::path path = dir / (member + (form == Form::Binary ? ".qcp" : ".xml"));
            ASSERT_TRUE(Save(older, path, form)) << where << ": " << older.ui.messages().join(" | ").toStdString();

            Circuit read;
            TRorazodComp* c = Open(read, path, form);
            ASSERT_NE(c, nullptr) << where;
            ASSERT_GE(c->DataCount(), items) << where << ": the item the file lacks is missing";
            EXPECT_EQ(c->GetData(items)->Name.get().trimmed(), name) << where;
            EXPECT_EQ(c->GetDataValue(items), value) << where << " " << name.toStdString();
            EXPECT_EQ(c->GetDataText(items).trimmed(), text) << where << " " << name.toStdString();
            const QString said = read.ui.messages().join(QStringLiteral("\n"));
            const QString line = QStringLiteral("C1 (%1) at (0, 0): item %2 %3 = %4").arg(QString::fromStdString(member))
                                     .arg(items)
                                     .arg(name, text);
            EXPECT_TRUE(said.contains(line)) << where << ": the notice does not say \"" << line.toStdString()
                                             << "\"; it said: " << said.toStdString();
        }
    }
    EXPECT_GT(walked, 100);
}

// The whole file, not its last item only: a component of a member that
// had two items fewer takes both defaults; a complete one says nothing.
TEST_F(OlderProjectItems, EachMissingItemIsTakenAndACompleteProjectGivesNoNotice)
{
    testsupport::TempDir dir;
    Circuit older;
    TRorazodComp* pulse = older.Add("PULSE10", {"P"});
    ASSERT_NE(pulse, nullptr);
    ASSERT_EQ(pulse->DataCount(), 6);
    pulse->SetDataCount(4);
    older.Add("RESISTOR", {"P", ""}, {{1, 50}});
    ASSERT_TRUE(Save(older, dir / "older.qcp", Form::Binary));
    Circuit read;
    TRorazodComp* c = Open(read, dir / "older.qcp", Form::Binary);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->DataCount(), 6);
    const QString said = read.ui.messages().join(QStringLiteral("\n"));
    EXPECT_TRUE(said.contains(QStringLiteral("C1 (PULSE10) at (0, 0): item 5 Tsta = 0"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("C1 (PULSE10) at (0, 0): item 6 Tsto = 1000"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("(RESISTOR)"))) << said.toStdString();

    // Saved again, it is whole: no notice.
    ASSERT_TRUE(Save(read, dir / "again.qcp", Form::Binary));
    Circuit again;
    ASSERT_NE(Open(again, dir / "again.qcp", Form::Binary), nullptr);
    EXPECT_TRUE(again.ui.messages().isEmpty()) << again.ui.messages().join(" | ").toStdString();
}

// The roads past the window: a direct source saved before it had its stop
// time is on for the run, not off at t = 0, in the deck and in the built-in
// solver's run alike.
TEST_F(OlderProjectItems, TheDeckAndTheRunTakeTheDefaultAnOlderProjectLacks)
{
    testsupport::TempDir dir;
    Circuit older;
    TRorazodComp* dc = older.Add("DC1PH", {"S"}, {{2, 3}});
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(dc->DataCount(), 4);
    dc->SetDataCount(3);
    older.Add("RESISTOR", {"S", ""}, {{1, 100}});
    older.Probe("S");
    ASSERT_TRUE(Save(older, dir / "dc.qcp", Form::Binary));

    Circuit read;
    ASSERT_NE(Open(read, dir / "dc.qcp", Form::Binary), nullptr);
    std::string said;
    const std::string deck = read.Deck(said);
    ASSERT_FALSE(deck.empty()) << said;
    // The source card: type 11 on node S, its stop time in columns 71-80.
    bool found = false;
    std::istringstream lines(deck);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("11S ", 0) == 0) {
            found = true;
            ASSERT_GE(l.size(), 80u) << l;
            // A blank field is the engine's 0: the source would end at once.
            double stop = 0;
            std::istringstream(l.substr(70, 10)) >> stop;
            EXPECT_DOUBLE_EQ(stop, 1000.0) << l;
        }
    EXPECT_TRUE(found) << deck;

    const RunResult r = read.Run(1e-5, 50);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    ASSERT_FALSE(r.Failed) << r.Log;
    const std::vector<double> v = r.Series("v: S");
    ASSERT_EQ(v.size(), 51u);
    for (std::size_t i = 1; i < v.size(); ++i)
        ASSERT_NEAR(v[i], 3.0, 1e-9) << "step " << i;
}

} // namespace older_project_items_walk_test
