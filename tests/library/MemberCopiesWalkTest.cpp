// A member of the standard library that the user saves under a name of his
// own with the support file editor's Save As is the member it came from:
// each member, copied so into a user's copy of the archive and placed alone,
// gives through every door (the window's deck writer and run, and a project
// file read by rz-deck and rz-solve) what the member under its own name
// gives: the same cards, the same run, or the same refusal. A copy of older
// files that names no origin is taken by its kind where the kind has one
// layout, else refused on both roads with one text. A member that joins the
// library joins the walk.
#include "LibraryRunFixture.h"

#include "dialogs/library/SupFileFormLogic.h"
#include "dialogs/library/UserLibrary.h"
#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/RunDataCheck.h"
#include "model/Template.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace member_copies_walk_test {

using namespace rz;
using namespace librun;
namespace fs = std::filesystem;

namespace {

fs::path tool(const std::string& name) { return testsupport::binaryDir() / "tools" / name / name; }

// The program's road to a user's copy of the library: the shipped archive
// copied into the user's folder and opened there.
class UserArchive {
public:
    UserArchive()
    {
        OpenLibrary();
        CloseLibrary();
        fs::create_directories(dir_ / "user");
        file_ = UserLibraryCopy(QString::fromStdString(ArchivePath().string()),
                                QString::fromStdString((dir_ / "user").string()) + u'/');
        EXPECT_NE(file_.toStdString(), ArchivePath().string());
        EXPECT_TRUE(OpenComponentLibrary(file_));
    }
    ~UserArchive() { CloseLibrary(); }
    fs::path File() const { return fs::path(file_.toStdString()); }
    const fs::path& Dir() const { return dir_.path(); }

private:
    testsupport::TempDir dir_;
    QString file_;
};

// Member `member` opened in the support file editor and saved with Save
// As under `name`, as the user does it; the name it was saved under.
std::string SaveAsCopy(const std::string& member, const std::string& name)
{
    ScriptedUiServices ui;
    SupFileFormLogic editor(ui, {}, SupFileFolders{});
    if (!editor.OpenSupportFile(false, 0, QString::fromStdString(member + ".sup")))
        return {};
    editor.StartEditor();
    ui.queueInput(QString::fromStdString(name));
    editor.SaveAsButtonClick();
    const std::string saved = TRorazodComp::BareSupportName(editor.FName).toStdString();
    if (saved != name)
        return saved + ": " + ui.messages().join(QStringLiteral(" | ")).toStdString();
    return saved;
}

// `member` alone, each of its terminals on a node of its own with 1 kOhm
// to ground and its voltage recorded.
TRorazodComp* PlaceAlone(Circuit& c, const std::string& member, const std::vector<int>& phases)
{
    std::vector<std::string> nodes;
    for (std::size_t n = 1; n <= phases.size(); ++n)
        nodes.push_back("N" + std::to_string(n));
    TRorazodComp* m = c.Add(member, nodes);
    if (!m)
        return nullptr;
    for (int n = 1; n <= m->NodeCount(); ++n) {
        const TNode* node = m->GetNode(n);
        if (!node || !node->Enabled || node->Kind != 1)
            continue;
        for (const std::string& phase : Circuit::Phases(*m, n)) {
            c.Add("RESISTOR", {phase, ""}, {{1, 1000}});
            c.Probe(phase);
        }
    }
    return m;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A text without what differs from run to run: the folders a run works
// in and the time a plot file is written at.
std::string Steady(const std::string& text)
{
    static const QRegularExpression kFolder(QStringLiteral("/tmp/rztest-[^ \\r\\n]*/")),
        kTime(QStringLiteral("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{2}  [0-9.]{8}"));
    // Latin-1 keeps every byte of a plot file as one character.
    QString t = QString::fromLatin1(text.data(), qsizetype(text.size()));
    t.replace(kFolder, QStringLiteral("/TMP/")).replace(kTime, QStringLiteral("DATE"));
    const QByteArray back = t.toLatin1();
    return std::string(back.constData(), std::size_t(back.size()));
}

// The cards of a deck: its lines but the comment lines, which name the
// project and the date.
std::vector<std::string> Cards(const std::string& deck)
{
    std::vector<std::string> out;
    std::istringstream in(deck);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l.rfind("C ", 0) != 0 && l != "C" && l != "C\r")
            out.push_back(Steady(l));
    return out;
}

// What one door gave: the deck's cards or the words it refused with, and
// the run's recorded values or its refusal.
struct Outcome {
    std::vector<std::string> cards;
    std::string deckSaid;
    bool ran = false;
    std::string runSaid;
    std::vector<std::string> names;
    std::vector<float> values;
};

Outcome InProcess(Circuit& c)
{
    Outcome o;
    const std::string deck = c.Deck(o.deckSaid);
    o.cards = Cards(deck);
    const RunResult r = c.Run(1e-5, 3);
    o.ran = r.Refused.empty() && !r.Failed;
    o.runSaid = r.Refused;
    for (const std::string& m : r.Messages)
        o.runSaid += " | " + m;
    o.names = r.Names;
    o.values = r.Values;
    return o;
}

// The project file read by the console doors.
Outcome ThroughTools(Circuit& c, const fs::path& folder, const fs::path& archive)
{
    Outcome o;
    fs::create_directories(folder);
    const fs::path project = folder / "case.qcp";
    // The terminals meet by their names alone, as the test places them.
    c.doc->Header.CompileSkip2 = true;
    EXPECT_TRUE(c.doc->WriteProjectFile(QString::fromStdString(project.string()), false));
    const std::vector<std::string> env = {"/usr/bin/env", "-u", "APPDATA",
                                          "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                          "SOURCE_DATE_EPOCH=1797206400"};
    std::vector<std::string> deck = env;
    for (const std::string& a : {tool("rz-deck").string(), project.string(), std::string("-o"),
                                 (folder / "case.zod").string(), std::string("--library"), archive.string()})
        deck.push_back(a);
    if (testsupport::runCommand(deck, &o.deckSaid) == 0)
        o.cards = Cards(testsupport::readFile(folder / "case.zod"));
    std::vector<std::string> solve = env;
    for (const std::string& a : {tool("rz-solve").string(), std::string("--out"), (folder / "out").string(),
                                 project.string(), std::string("--library"), archive.string()})
        solve.push_back(a);
    o.ran = testsupport::runCommand(solve, &o.runSaid) == 0;
    if (o.ran)
        for (const fs::directory_entry& e : fs::directory_iterator(folder / "out"))
            if (e.path().extension() == ".pl4")
                o.names.push_back(Steady(testsupport::readFile(e.path())));
    return o;
}

// The two outcomes are one: a copy's words name the copy where the
// member's name the member.
void ExpectOne(const char* road, const Outcome& member, const Outcome& copy, const std::string& memberName,
               const std::string& copyName, bool compareWords = true)
{
    SCOPED_TRACE(road);
    EXPECT_EQ(copy.cards, member.cards) << "deck: " << copy.deckSaid << " | the member's: " << member.deckSaid;
    if (compareWords && copy.cards.empty()) {
        EXPECT_EQ(Steady(Replaced(copy.deckSaid, copyName, memberName)), Steady(member.deckSaid));
    }
    EXPECT_EQ(copy.ran, member.ran) << copy.runSaid << " | the member's: " << member.runSaid;
    if (compareWords && !copy.ran) {
        EXPECT_EQ(Steady(Replaced(copy.runSaid, copyName, memberName)), Steady(member.runSaid));
    }
    EXPECT_EQ(copy.names, member.names);
    EXPECT_EQ(copy.values, member.values);
}

} // namespace

// Every member, copied with Save As and placed alone, through every door.
TEST(MemberCopiesWalk, EveryMemberSavedUnderAUsersNameIsTheMemberItCameFromOnEveryDoor)
{
    UserArchive archive;
    int same = 0, refusedAlike = 0, runs = 0;
    std::map<std::string, int> olderCopies;
    int index = 0;
    for (const std::string& member : ArchiveMembers()) {
        SCOPED_TRACE(member);
        char name[16];
        std::snprintf(name, sizeof name, "MINE%04d", ++index);
        EXPECT_EQ(SaveAsCopy(member, name), name);

        std::vector<int> phases;
        {
            Circuit probe;
            TRorazodComp* m = probe.Add(member, {});
            ASSERT_NE(m, nullptr);
            phases.assign(std::size_t(m->NodeCount()), 1);
        }
        Circuit own, copied, older;
        TRorazodComp* m = PlaceAlone(own, member, phases);
        TRorazodComp* k = PlaceAlone(copied, name, phases);
        TRorazodComp* o = PlaceAlone(older, name, phases);
        ASSERT_TRUE(m && k && o);
        const bool isModel = m->Kind == 22 || m->Kind == 46 || m->Kind == 48 || m->Kind == 56;
        EXPECT_EQ(k->Origin.get().toStdString(), TRorazodComp::BareSupportName(m->SupportName).toStdString());
        // A copy saved before copies kept their origin.
        o->Origin.clear();

        const Outcome byMember = InProcess(own), byCopy = InProcess(copied);
        // A member under its own name is known to both roads.
        for (const std::string* said : {&byMember.deckSaid, &byMember.runSaid})
            EXPECT_EQ(said->find("no member of the standard library has this name"), std::string::npos) << *said;
        ExpectOne("the copy", byMember, byCopy, member, name);
        runs += byMember.ran;
        if (byMember.cards.empty() && !byMember.ran)
            ++refusedAlike;
        else
            ++same;

        // The console doors read the copy from its project file.
        const fs::path folder = archive.Dir() / member;
        const Outcome fileMember = ThroughTools(own, folder / "member", archive.File());
        const Outcome fileCopy = ThroughTools(copied, folder / "copy", archive.File());
        ExpectOne("the copy from its file", fileMember, fileCopy, member, name, false);

        // An older copy: the member where its kind has one layout, else one
        // refusal on both roads.
        const Outcome byOlder = InProcess(older);
        const std::string unknown = UnknownMemberRefusal(*o).toStdString();
        const bool deckRefusesName = byOlder.cards.empty() && byOlder.deckSaid.find(unknown) != std::string::npos;
        const bool runRefusesName = !byOlder.ran && byOlder.runSaid.find(unknown) != std::string::npos;
        EXPECT_EQ(deckRefusesName, runRefusesName) << byOlder.deckSaid << " | " << byOlder.runSaid;
        if (deckRefusesName) {
            ++olderCopies["refused by one text on both roads"];
            continue;
        }
        // A model is its text: the deck writes it, and the built-in solver
        // runs it through its MODELS compiler or says why it cannot.
        if (isModel) {
            EXPECT_EQ(byOlder.cards.empty(), byMember.cards.empty()) << byOlder.deckSaid;
            if (!byOlder.ran) {
                EXPECT_NE(byOlder.runSaid.find("C1"), std::string::npos) << byOlder.runSaid;
            }
            ++olderCopies["run by their model text"];
            continue;
        }
        // A writer and an element that do not go by the name take it as
        // the member (their words may name the element's inner kind).
        ExpectOne("an older copy", byMember, byOlder, member, name, false);
        ++olderCopies["run as the member"];
    }
    std::cout << "[ copies   ] " << same << " members written or run, " << refusedAlike
              << " refused on both roads under either name; " << runs << " runs; older copies:";
    for (const auto& [what, count] : olderCopies)
        std::cout << " " << count << " " << what << ";";
    std::cout << "\n";
    EXPECT_GT(same, 200);
}

// The user's copy of the three-phase saturable transformer in the circuit
// of the report: a 1000 V source, Yy windings of 10 and 4 kV and 40 Ohm per
// phase. The secondary current is that of the star circuit's phasor
// solution; before, the copy ran with every secondary quantity 0.
TEST(MemberCopiesWalk, ACopyOfTheSaturableTransformerRunsTheTransformersPhysics)
{
    UserArchive archive;
    ASSERT_EQ(SaveAsCopy("SATTRAFO", "MYTRAFO"), "MYTRAFO");
    const double dt = 2e-5, f = 50, w = 2 * std::numbers::pi * f;
    for (const std::string member : {"SATTRAFO", "MYTRAFO"}) {
        SCOPED_TRACE(member);
        Circuit c;
        c.Add("AC3PH", {"P"}, {{2, 1000}, {3, f}, {6, -1}});
        TRorazodComp* t = c.Add(member, {"P", "S", "X", "", "", "T", ""},
                                {{1, 0.1}, {2, 10}, {4, 5000}, {5, 10}, {6, 1}, {7, 10}, {8, 1000}, {9, 4}, {10, 0.3},
                                 {11, 2}, {12, 1000}});
        t->Id = QStringLiteral("TR1");
        for (const std::string& p : Circuit::Phases(*t, 2))
            c.Add("RESISTOR", {p, ""}, {{1, 40}}, 1);
        std::string said;
        EXPECT_NE(c.Deck(said), "") << said;
        const RunResult r = c.Run(dt, 2000);
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        // The star circuit: R1 + jwL1 to the star point, Rmag beside the
        // magnetising inductance F0/I0, the secondary through the ratio
        // 4/10 with its own R2 + jwL2 and the load.
        using C = std::complex<double>;
        const double n = 0.4;
        const C z1(1, w * 0.010), zm = 1.0 / (1.0 / 5000 + 1.0 / C(0, w * 10 / 0.1)), z2(40.3, w * 0.002);
        const C z2p = z2 / (n * n);
        const C i1 = 1000.0 / (z1 + zm * z2p / (zm + z2p));
        const double want = std::abs(i1 * zm / (zm + z2p) / n);
        std::vector<double> current;
        for (const std::string& name : r.Names)
            if (name.rfind("i: SA", 0) == 0 || name.find("SA") != std::string::npos)
                current = r.Series(name);
        ASSERT_FALSE(current.empty());
        double peak = 0;
        for (std::size_t k = current.size() / 2; k < current.size(); ++k)
            peak = std::max(peak, std::fabs(current[k]));
        EXPECT_NEAR(peak, want, 2e-3 * want) << "the phasor solution gives " << want << " A";
    }
}

} // namespace member_copies_walk_test
