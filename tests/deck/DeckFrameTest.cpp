// The deck frame: which cards stand where for the empty circuit, sorted and
// unsorted decks, body-only and marked-only decks; a failing writer or
// stream leaves the earlier deck and no section file; every deck written
// here passes the independent card check.
#include "deck/ZodFile.h"

#include "services/CardFields.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

namespace deck_frame_test {

using namespace rz;
using rz::test::CompileCircuit;
using testsupport::TempDir;

namespace {

std::filesystem::path goldenDir() { return testsupport::sourceDir() / "tests" / "deck" / "golden"; }

// The independent card check on one deck; its findings, empty when clean.
std::string lint(const std::filesystem::path& deck)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests" / "tools" / "card_lint.py").string(),
         deck.string()},
        &out);
    // A failing run without output still gives a text, so a check that could not run is not
    // mistaken for one without findings.
    return rc == 0 ? std::string() : out.empty() ? "card_lint failed" : out;
}

// Section files go to a folder of the test's own, so that none left behind
// can hide among other programs' files.
class TempFolder {
public:
    // An unset TMPDIR and an empty one both read as an empty array, so had_ keeps them apart for
    // the destructor. Both values are taken in the initializer list, before the body changes the
    // variable for the whole process.
    TempFolder() : had_(qEnvironmentVariableIsSet("TMPDIR")), old_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QByteArray::fromStdString(dir_.path().string()));
    }
    ~TempFolder()
    {
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }
    // Counts only files whose names start with Zod, the prefix of the section files; 0 means that
    // none was left behind.
    int zodFiles() const { return int(QDir(QString::fromStdString(dir_.path().string())).entryList({"Zod*"}, QDir::Files).size()); }

private:
    TempDir dir_;
    bool had_;
    QByteArray old_;
};

// A document with a fixed date, a result folder and card writers that put
// recognisable cards of each component into the files they are given.
struct Frame : CompileCircuit {
    TempDir dir;
    // Declared after dir, so that the result folder is made before TMPDIR is redirected; the deck
    // and the section files then lie in different folders and can be counted separately.
    TempFolder temps;
    TZodFile zod{doc};

    Frame()
    {
        // The result folder ends in a slash, since file names are appended to it. Project name and
        // date are fixed, because they would otherwise make the golden decks differ from run to
        // run.
        doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
        doc.FileName = QStringLiteral("/projects/frame.qcp");
        zod.Today = [] { return QDate(2026, 3, 5); };
        TCardWriters& w = zod.Writers;
        // In an unsorted deck the writer puts the heading in front of its own card, once for each
        // component; in a sorted deck it leaves the heading to the frame. The switch and source
        // writers follow the same rule.
        w.WriteBranchCards = [](TZodFile& z, TCardStream& out, TCardStream&, TCardStream&) {
            if (!z.Header.SortByCard)
                out.WriteLine(QStringLiteral("/BRANCH"));
            // Two blanks, two node names of 6 columns each, 12 blanks, then the value in columns
            // 27 to 32. The resistor from build() has BUS1 in columns 3 to 8, LOAD in 9 to 14 and
            // RLOAD_ as its value.
            out.WriteLine("  " + z.Cmp->GetNodeName(1, 1, true) + z.Cmp->GetNodeName(2, 1, true) + QString(12, u' ') +
                          z.DataFieldText(z.Cmp, 6, true, 1));
        };
        w.WriteSwitchCards = [](TZodFile& z, TCardStream& out, TCardStream&) {
            if (!z.Header.SortByCard)
                out.WriteLine(QStringLiteral("/SWITCH"));
            out.WriteLine("  " + z.Cmp->GetNodeName(1, 1, true) + z.Cmp->GetNodeName(2, 1, true) +
                          z.DataFieldText(z.Cmp, 10, false, 1));
            // The writer reports here that the circuit has a switch; the frame does not learn it
            // from the cards.
            z.SwitchPresent = true;
        };
        w.WriteSourceCards = [](TZodFile& z, TCardStream& out) {
            if (!z.Header.SortByCard)
                out.WriteLine(QStringLiteral("/SOURCE"));
            out.WriteLine("14" + z.Cmp->GetNodeName(1, 1, true) + "  " + z.DataFieldText(z.Cmp, 10, false, 1));
            // Reports a source to the frame. Where no source was written, the tests expect no
            // /SOURCE card in the deck.
            z.SourcePresent = true;
        };
        // Goes to the control stream and tells the two modes apart in its second card, so that a
        // test can read from the deck which mode the writer was in.
        w.WriteTacsSection = [](TZodFile& z, TCardStream& control, bool) {
            control.WriteLine(QStringLiteral("/TACS"));
            control.WriteLine(z.TacsStandAlone ? QStringLiteral("TACS STAND ALONE") : QStringLiteral("TACS HYBRID"));
        };
    }

    TRorazodComp* add(int kind, const char* support, const char* n1, const char* n2, const char* value,
                      TRorazodObjectList* list = nullptr)
    {
        // Shared by every Frame in the process, so each component stands 100 units to the right of
        // the one before it and no two touch. They are connected by node names alone, unless a
        // test draws a wire.
        static int x = 0;
        x += 100;
        rz::test::Term t1{{x, 0}, 1, n1};
        rz::test::Term t2{{x, 50}, 1, n2};
        // Without a second name the component gets a single terminal, as the sources and probes
        // need.
        TRorazodComp* c = n2 ? comp(kind, {t1, t2}, list) : comp(kind, {t1}, list);
        c->SupportName = QString::fromLatin1(support);
        c->SetDataCount(1);
        // Without this permission a value such as RLOAD could not stand for a variable in the
        // field.
        c->SetDataVarAllowed(1, true, 0);
        c->SetDataText(1, QString::fromLatin1(value));
        return c;
    }

    // A resistor with a variable, a switch and a source at the top level,
    // a second resistor and a switch inside a group.
    TRorazodGroup* build()
    {
        // RLOAD is the only variable, and only the top-level resistor uses it. A deck that leaves
        // this resistor out therefore has no parameter block.
        doc.Vars.SetText(QStringLiteral("RLOAD = 50\n"));
        doc.Vars.SetNumSim(1);
        doc.Vars.Evaluate(1, false, -1, -1);
        TRorazodComp* r = add(0, "RESISTOR", "BUS1", "LOAD", "RLOAD");
        r->Comment = QStringLiteral("load resistor");
        add(4, "SWITCH", "BUS1", "BUS2", "0.02");
        add(5, "ACSOURCE", "BUS2", nullptr, "10000");
        TRorazodGroup* g = group({});
        TRorazodComp* r2 = add(0, "RESISTOR", "LOAD", "END", "120.5", &g->Members);
        // Makes the group's resistor a wide branch, so every full deck from this circuit also has
        // to switch the precision on and off again.
        r2->HighRes = true;
        add(4, "SWITCH", "END", "GND1", "0.05", &g->Members);
        // The names join terminals drawn apart; the compiler asks about that.
        EXPECT_TRUE(compile());
        // Forgets the questions of the compile, so that a test counts only those asked while the
        // deck is written.
        ui.clear();
        return g;
    }

    std::filesystem::path deckPath() const { return dir / "frame.zod"; }
    // Each call writes to the same path, so a second deck replaces the first; a test that needs
    // both reads the first one before going on. Failures come back as false, not as an exception.
    bool write(bool marked = false, bool body = false)
    {
        return zod.WriteZodFile(QString::fromStdString(deckPath().string()), marked, body, 0);
    }
    std::string deck() const { return testsupport::readFile(deckPath()); }
};

// Compares with the golden (RZ_UPDATE_GOLDEN=1 rewrites it) and lints both.
// The deck's own folder (the "$PREFIX" card) is a fresh temporary one each
// run: the golden holds "<DECKDIR>/" in its place.
void expectGolden(std::string deck, const std::string& name, const std::filesystem::path& written)
{
    // Taken with its slash, so that the placeholder replaces the folder part exactly and the file
    // name after it stays.
    const std::string folder = written.parent_path().string() + "/";
    // The search resumes where the placeholder was put, so every occurrence is replaced, however
    // many cards name the folder.
    for (size_t at = deck.find(folder); at != std::string::npos; at = deck.find(folder, at))
        deck.replace(at, folder.size(), "<DECKDIR>/");
    const auto golden = goldenDir() / name;
    // In this mode the comparison below reads back what was just stored; the card check still
    // judges the deck. That check runs on the file as written, with the real folder in it.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(golden, deck);
    EXPECT_EQ(deck, testsupport::readFile(golden)) << name;
    EXPECT_EQ(lint(written), "") << name;
}

// Splits at CR LF only, so a bare LF stays inside its card. A deck that ends in CR LF gives no
// empty last card: "A\r\nB\r\n" gives A and B. A last card without a line end is kept, and an
// empty deck gives no cards.
std::vector<std::string> cards(const std::string& deck)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < deck.size()) {
        const size_t end = deck.find("\r\n", at);
        out.push_back(deck.substr(at, end - at));
        at = end == std::string::npos ? deck.size() : end + 2;
    }
    return out;
}

// Compares whole cards, so a comment that mentions /SOURCE does not count as the card /SOURCE.
bool has(const std::string& deck, const std::string& card)
{
    const auto c = cards(deck);
    return std::find(c.begin(), c.end(), card) != c.end();
}

} // namespace

TEST(DeckFrame, EmptyCircuitGivesTheWholeFrame)
{
    Frame f;
    ASSERT_TRUE(f.write());
    const std::string deck = f.deck();
    expectGolden(deck, "empty.zod", f.deckPath());
    // The frame's own cards, in order: no "/SOURCE" without a source.
    const std::vector<std::string> tail = {"BLANK BRANCH", "BLANK SWITCH", "BLANK SOURCE", "BLANK OUTPUT",
                                           "BLANK PLOT",   "BEGIN NEW DATA CASE", "BLANK"};
    const auto c = cards(deck);
    // Has to stop the test when the deck is too short, because the next line steps back from the
    // end by the length of tail.
    ASSERT_GE(c.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(c.end() - long(tail.size()), c.end()), tail);
    EXPECT_TRUE(has(deck, "/BRANCH") && has(deck, "/SWITCH") && has(deck, "/OUTPUT"));
    EXPECT_FALSE(has(deck, "/SOURCE"));
    EXPECT_TRUE(f.ui.questions().isEmpty());
}

TEST(DeckFrame, SortedAndUnsortedDecks)
{
    for (const bool sorted : {true, false}) {
        Frame f;
        f.build();
        // Set after build() and before the write; the card writers read the same switch through
        // the Header of the writer object.
        f.doc.Header.SortByCard = sorted;
        ASSERT_TRUE(f.write()) << sorted;
        const std::string deck = f.deck();
        expectGolden(deck, sorted ? "sorted.zod" : "unsorted.zod", f.deckPath());
        const auto c = cards(deck);
        // Gives the position of the first such card, or the number of cards if there is none. A
        // card that is absent on the left of a comparison therefore makes it fail.
        const auto at = [&](const std::string& card) { return std::find(c.begin(), c.end(), card) - c.begin(); };
        if (!sorted) {
            // Switch and source cards go straight into the deck, before the
            // parameter block.
            EXPECT_LT(at("/SWITCH"), at("$PARAMETER"));
            EXPECT_LT(at("/SOURCE"), at("$PARAMETER"));
            EXPECT_TRUE(has(deck, "/REQUEST"));
        } else {
            // Here the switch cards wait in a section file of their own and are added after the
            // block.
            EXPECT_LT(at("$PARAMETER"), at("/SWITCH"));
            EXPECT_FALSE(has(deck, "/REQUEST"));
        }
        EXPECT_TRUE(has(deck, "C load resistor"));
        // The branch field is 6 columns wide, so RLOAD gets one underscore, and the block ties
        // that text back to the variable.
        EXPECT_TRUE(has(deck, "RLOAD_=RLOAD"));
    }
}

TEST(DeckFrame, BodyOnlyAndMarkedOnly)
{
    Frame f;
    TRorazodGroup* g = f.build();
    f.doc.Header.AutoPath = true;
    // The first flag is marked-only, the second body-only: this deck has all components but none
    // of the outer frame.
    ASSERT_TRUE(f.write(false, true));
    const std::string body = f.deck();
    expectGolden(body, "body.zod", f.deckPath());
    EXPECT_FALSE(has(body, "BEGIN NEW DATA CASE"));
    EXPECT_FALSE(has(body, "/OUTPUT"));
    EXPECT_TRUE(has(body, "$PARAMETER") && has(body, "/BRANCH") && has(body, "/SWITCH"));

    // The group is selected, so its members count as selected; the top-level
    // components are left out (the source too, so no "/SOURCE").
    g->Selected = true;
    ASSERT_TRUE(f.write(true, true));
    const std::string marked = f.deck();
    expectGolden(marked, "marked.zod", f.deckPath());
    EXPECT_FALSE(has(marked, "C load resistor"));
    EXPECT_FALSE(has(marked, "/SOURCE"));
    // RLOAD belongs to the top-level resistor, which is left out, and the group holds plain
    // numbers. The same writer noted RLOAD during the deck before, so this also shows that the
    // notes are dropped between decks.
    EXPECT_FALSE(has(marked, "$PARAMETER"));
    // The group's own switch: END padded to 6 columns, directly followed by GND1.
    EXPECT_NE(marked.find("END   GND1"), std::string::npos);
    // Only top-level components use BUS1, so the name may not appear anywhere in the text, not
    // even inside a longer card.
    EXPECT_EQ(marked.find("BUS1"), std::string::npos);
}

TEST(DeckFrame, SecondCallStartsFromCleanFlags)
{
    Frame f;
    f.build();
    TRorazodComp* tacs = f.add(10, "TACS_PROBE", "BUS1", nullptr, "0");
    // The probe was added after build() had compiled the circuit, so the compile is repeated
    // before the deck.
    ASSERT_TRUE(f.compile());
    ASSERT_TRUE(f.write());
    const std::string first = f.deck();
    EXPECT_TRUE(has(first, "BLANK TACS"));
    EXPECT_TRUE(has(first, "TACS HYBRID"));
    EXPECT_EQ(lint(f.deckPath()), "");

    // With the only TACS component gone, anything about TACS in the next deck could only come from
    // flags left over from the first call.
    f.doc.RootList.RemoveObject(tacs);
    ASSERT_TRUE(f.write());
    const std::string second = f.deck();
    EXPECT_FALSE(has(second, "BLANK TACS"));
    // The same as what a fresh writer gives.
    TZodFile fresh(f.doc);
    // Frame set the date and the card writers on its own writer object only, so the fresh one
    // needs copies; otherwise the two decks could not be equal.
    fresh.Today = f.zod.Today;
    fresh.Writers = f.zod.Writers;
    // Writes over the same path, which is why the second deck was read into a string beforehand.
    ASSERT_TRUE(fresh.WriteZodFile(QString::fromStdString(f.deckPath().string()), false, false, 0));
    EXPECT_EQ(second, f.deck());
}

// The line/cable hooks of the pre-scan: a reference section (kind 53) is
// offered to the deck's run list, which is empty again after the deck; a
// section fitted as a universal line model asks for the MODELS section
// unless it is a template.
TEST(DeckFrame, LineCableSectionsInThePreScan)
{
    // ulm and isTemplate are what the hook answers for the section; models is whether a MODELS
    // section is then expected. Only the combination of ulm without template asks for it.
    const struct {
        const char* name;
        int kind;
        bool ulm, isTemplate;
        bool models;
    } rows[] = {
        {"ULM section", 37, true, false, true},
        {"ULM reference", 53, true, false, true},
        {"ULM template", 37, true, true, false},
        {"PI section", 37, false, false, false},
        {"PI reference", 53, false, false, false},
    };
    for (const auto& row : rows) {
        Frame f;
        f.add(row.kind, "LCC", "A", "B", "1");
        f.add(0, "RESISTOR", "B", nullptr, "1");
        ASSERT_TRUE(f.compile()) << row.name;
        TCardWriters& w = f.zod.Writers;
        // Frame installs no writer of this kind, and a deck that needs an absent writer fails. An
        // empty one is enough, since this test looks at the hooks and not at the cards.
        w.WriteUserDefined = [](TZodFile&, TCardStream&, TCardStream&, bool, int) {};
        int asked = 0;
        // Counts its calls and answers from the table. The resistor has kind 0, so the expected
        // count of 1 shows that it was not asked about.
        w.UlmLineCable = [&](const TRorazodComp& c, bool& isTemplate) {
            ++asked;
            isTemplate = row.isTemplate;
            return c.Kind != 0 && row.ulm;
        };
        std::vector<int> offered;
        w.ShareLineCableModel = [&](TZodFile& z, TRorazodComp& c) {
            offered.push_back(c.Kind);
            // Puts the component on the run list itself, so that the check for an empty list after
            // the deck has something to detect.
            z.LCCList.push_back(&c);
            return false;
        };
        bool models = false;
        // Notes the call and returns true in one step; a false return would make the whole deck
        // fail.
        w.WriteModelsSection = [&](TZodFile&, TCardStream&) { return models = true; };
        ASSERT_TRUE(f.write()) << row.name << ": " << f.ui.messages().join(" | ").toStdString();
        EXPECT_EQ(models, row.models) << row.name;
        // Kind 53 is offered exactly once and kind 37 not at all, whether or not the section is
        // fitted as a universal line model.
        EXPECT_EQ(offered, row.kind == 53 ? std::vector<int>{53} : std::vector<int>{}) << row.name;
        EXPECT_EQ(asked, 1) << row.name << ": only line/cable sections are asked";
        EXPECT_TRUE(f.zod.LCCList.empty()) << row.name;
    }
}

// The engine reads node names in upper case: "bus" and "BUS" on two nodes
// are one node in the deck. The compile before the deck asks, and the deck
// joins them only when the user accepts; the names stay as typed.
TEST(DeckFrame, NodeNamesDifferingInCaseAreAskedAboutBeforeTheDeckJoinsThem)
{
    const struct {
        ModalResult answer;  // None: the two terminals are wired, one node
        bool written;
    } table[] = {{ModalResult::OK, true}, {ModalResult::Abort, false}, {ModalResult::None, true}};
    for (const auto& row : table) {
        const std::string what = modalResultName(row.answer).toStdString();
        Frame f;
        TRorazodComp* r1 = f.add(0, "RESISTOR", "bus", "LOAD1", "10");
        TRorazodComp* r2 = f.add(0, "RESISTOR", "BUS", "LOAD2", "20");
        // The wire makes both terminals one node, so two spellings on it raise no question. In the
        // other rows the answer must be queued before the compile that asks.
        if (row.answer == ModalResult::None)
            f.wire(r1->GetNodePos(1), r2->GetNodePos(1));
        else
            f.ui.queueResult(row.answer);
        const bool compiled = f.compile();
        // Refusing the question makes the compile itself fail, so no deck is attempted for that
        // row.
        EXPECT_EQ(compiled, row.written) << what;
        if (row.answer == ModalResult::None) {
            EXPECT_TRUE(f.ui.questions().isEmpty()) << what;
        } else {
            ASSERT_EQ(f.ui.questions().size(), 1) << what;
            // The question quotes the spelling of the first component, "bus", and not the
            // upper-case form used in the deck.
            EXPECT_EQ(f.ui.questions()[0].text, "Same name on different nodes: \"bus\".\nAccept?");
        }
        // The nodes keep their own spelling even after the names are accepted; upper case comes in
        // only when the cards are written.
        EXPECT_EQ(r1->GetNode(1)->DeckName, "bus") << what;
        EXPECT_EQ(r2->GetNode(1)->DeckName, "BUS") << what;
        // Neither answer marks the nodes as faulty, not even Abort.
        EXPECT_FALSE(r1->GetNode(1)->Error || r2->GetNode(1)->Error) << what;
        if (!compiled)
            continue;
        ASSERT_TRUE(f.write()) << what;
        const std::string deck = f.deck();
        // The leading line end ties the match to the start of a card: two blanks, then BUS and
        // LOAD1 in 6 columns each. Both cards must show BUS, although one name was typed in lower
        // case.
        EXPECT_NE(deck.find("\n  BUS   LOAD1 "), std::string::npos) << what << "\n" << deck;
        EXPECT_NE(deck.find("\n  BUS   LOAD2 "), std::string::npos) << what << "\n" << deck;
    }
}

TEST(DeckFrame, VintageIsClosedWhereTheStreamStands)
{
    // Unsorted: a wide switch written straight into the deck is switched
    // back before the parameter block; the wide branch at the end of the
    // branch section is switched back before the next section.
    Frame f;
    f.build();
    f.doc.Header.SortByCard = false;
    TRorazodComp* sw = f.add(4, "SWITCH", "BUS2", "BUS3", "0.1");
    // The only wide switch in the circuit; the two from build() are normal, so the first pair of
    // $VINTAGE cards can only belong to this one.
    sw->HighRes = true;
    ASSERT_TRUE(f.compile());
    ASSERT_TRUE(f.write());
    const auto c = cards(f.deck());
    std::vector<std::string> vintage;
    // Keeps the precision cards and two landmarks, the parameter block and the column ruler. Each
    // is cut to 10 characters, which is all of "$VINTAGE,1" and "$PARAMETER" and shortens the
    // ruler to "C        1".
    for (const auto& card : c)
        if (card.rfind("$VINTAGE", 0) == 0 || card == "$PARAMETER" || card == "C        1         2         3         4         5         6         7         8")
            vintage.push_back(card.substr(0, 10));
    // Two on/off pairs: the switch is closed before the block, and the branch is opened and closed
    // after the ruler. A pair that stayed open across a landmark would change this order.
    EXPECT_EQ(vintage, (std::vector<std::string>{"$VINTAGE,1", "$VINTAGE,0", "$PARAMETER", "C        1", "$VINTAGE,1",
                                                 "$VINTAGE,0"}));
    EXPECT_EQ(lint(f.deckPath()), "");
}

TEST(DeckFrame, FailuresLeaveTheEarlierDeckAndNoSectionFile)
{
    // Each case breaks one call after a good deck was written.
    const struct {
        const char* name;
        bool sorted;
        // Changes the frame after its good deck was written, so the failure meets a writer that
        // has already been used and a deck that already exists.
        std::function<void(Frame&)> arm;
        const char* message;
    } cases[] = {
        {"throwing writer", true,
         [](Frame& f) {
             // Throws after part of a card has been written, so the section file already has
             // content that must not reach the deck.
             f.zod.Writers.WriteSwitchCards = [](TZodFile&, TCardStream& out, TCardStream&) {
                 out.WriteLine(QStringLiteral("  HALF  CARD"));
                 throw EDeckError("switch data out of range");
             };
         },
         "Error generating Zod file.\nswitch data out of range"},
        {"section file fails", true,
         [](Frame& f) {
             // Closes the device under the stream between two cards. The first write succeeds and
             // the second fails, which is reported as a failed write although the writer itself
             // never throws.
             f.zod.Writers.WriteSwitchCards = [](TZodFile&, TCardStream& out, TCardStream&) {
                 out.WriteLine(QStringLiteral("  FIRST CARD"));
                 out.Device().close();
                 out.WriteLine(QStringLiteral("  SECOND CARD"));
             };
         },
         "Error generating Zod file.\nWriting the deck failed"},
        {"deck stream fails", false,
         [](Frame& f) {
             // The deck is unsorted, so this stream is the deck's own and not a section file;
             // closing it must still leave the earlier deck in place.
             f.zod.Writers.WriteSourceCards = [](TZodFile&, TCardStream& out) {
                 out.Device().close();
                 out.WriteLine(QStringLiteral("14BUS2"));
             };
         },
         "Error generating Zod file.\nWriting the deck failed"},
        {"missing writer", true, [](Frame& f) { f.zod.Writers.WriteBranchCards = nullptr; },
         "Error generating Zod file.\nThe card writer WriteBranchCards is not available: component RESISTOR at node "
         "BUS1"},
        {"not a number", true,
         [](Frame& f) {
             // Infinity cannot be put on a card. The message has to name the component and its
             // node; what follows the colon is left open, because only the start of the text is
             // compared.
             f.zod.Writers.WriteSourceCards = [](TZodFile& z, TCardStream& out) {
                 out.WriteLine("14" + FormatCardReal(10, false, false, std::numeric_limits<double>::infinity()));
             };
         },
         "Error generating Zod file.\ncomponent ACSOURCE at node BUS2: "},
        {"MODELS section fails", true,
         [](Frame& f) {
             f.add(22, "MODEL", "BUS1", nullptr, "0");
             // Reports failure by its return value instead of throwing, after it has already
             // written a card; the deck must fail just the same.
             f.zod.Writers.WriteModelsSection = [](TZodFile&, TCardStream& control) {
                 control.WriteLine(QStringLiteral("MODELS"));
                 return false;
             };
         },
         "Error generating Zod file.\nError generating MODELS."},
        {"probe without its output writer", true,
         [](Frame& f) {
             f.add(9, "PROBE_V", "BUS1", nullptr, "0");
             // A writer is needed only when a component calls for it: the good deck had no probe,
             // so this one becomes necessary with the probe added here.
             f.zod.Writers.WriteNodeOutputs = nullptr;
         },
         "Error generating Zod file.\nThe card writer WriteNodeOutputs is not available"},
    };
    for (const auto& c : cases) {
        Frame f;
        f.build();
        f.doc.Header.SortByCard = c.sorted;
        ASSERT_TRUE(f.write()) << c.name;
        // The bytes of the good deck, which the failed attempt must leave unchanged under the same
        // path.
        const std::string before = f.deck();
        c.arm(f);
        EXPECT_FALSE(f.write()) << c.name;
        EXPECT_EQ(f.deck(), before) << c.name;
        EXPECT_EQ(f.temps.zodFiles(), 0) << c.name;
        // Exactly one message is expected: build() cleared those of the compile, and the good deck
        // asked nothing.
        ASSERT_EQ(f.ui.questions().size(), 1) << c.name;
        // Every failure names the deck it was for.
        QString expected = QLatin1String(c.message);
        // Puts the path into the expected text, so that it reads "Error generating Zod file.",
        // then on the next line "The deck <path> was not written: " and the reason from the table.
        expected.replace(QStringLiteral("Zod file.\n"), QStringLiteral("Zod file.\nThe deck ") +
                                                           QString::fromStdString(f.deckPath().string()) +
                                                           QStringLiteral(" was not written: "));
        EXPECT_TRUE(f.ui.questions()[0].text.startsWith(expected))
            << c.name << ": " << f.ui.questions()[0].text.toStdString();
        // Only the deck remains in the result folder: no temporary name of
        // the deck's own.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 1) << c.name;
    }
}

TEST(DeckFrame, WithoutAnOwnerNothingIsWritten)
{
    CompileCircuit cc;
    // Built from variables and options alone, as the field tests do. Such a writer has no document
    // to take components from, so the call returns false before any file is made.
    TZodFile fieldsOnly(cc.doc.Vars, TZodOptions{});
    TempDir dir;
    EXPECT_FALSE(fieldsOnly.WriteZodFile(QString::fromStdString((dir / "x.zod").string()), false, false, 0));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.zod"));
}

TEST(DeckFrame, LibraryPathsUnderAutoPath)
{
    const struct {
        const char* path;
        bool autoPath;
        ModalResult answer; // None: no question expected
        const char* result;
    } cases[] = {
        {"/runs/model.lib", false, ModalResult::None, "/runs/model.lib"},
        {"model", true, ModalResult::None, "model"},
        {"model.LIB", true, ModalResult::None, "model"},
        {"/RUNS/model.lib", true, ModalResult::None, "model"},
        {"/runs/model.pch", true, ModalResult::Yes, "model"},
        {"/other/model.lib", true, ModalResult::No, "/other/model.lib"},
        {"/other/model.lib", true, ModalResult::Cancel, ""},
    };
    for (const auto& c : cases) {
        CompileCircuit cc;
        TZodFile zod(cc.doc);
        // Sets the deck's folder to /runs/. With autoPath a .lib file there, or one without a
        // folder, is reduced to its bare name, and upper or lower case does not matter. Another
        // folder or extension leads to a question.
        zod.FileName = QStringLiteral("/runs/case.zod");
        if (c.answer != ModalResult::None)
            cc.ui.queueResult(c.answer);
        // Yes takes the bare name, No keeps the path as given, and Cancel gives an empty text.
        // Without autoPath the path passes through unchanged.
        EXPECT_EQ(zod.LibraryPath(QString::fromLatin1(c.path), c.autoPath), QString::fromLatin1(c.result)) << c.path;
        // An answer is queued only where a question is expected, so the count also catches a
        // question too many.
        EXPECT_EQ(cc.ui.questions().size(), c.answer == ModalResult::None ? 0 : 1) << c.path;
        if (!cc.ui.questions().isEmpty()) {
            EXPECT_TRUE(cc.ui.questions()[0].text.startsWith(
                "Unable to resolve path or extension of library file " + QString::fromLatin1(c.path) + "!\n"));
        }
    }
}

TEST(DeckFrame, NodaTailAndConnectedPhases)
{
    CompileCircuit cc;
    TZodFile zod(cc.doc);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TCardStream out(buffer);
    // Written without a line end: WriteNodaTail completes the card that was begun here.
    out.Write(QStringLiteral("-1IN___AOUT__A"));
    zod.WriteNodaTail(1, QStringLiteral("/runs/line.lib"), out);
    out.Write(QStringLiteral("-2IN___BOUT__B"));
    // For phase 2 the tail is nothing but the line end; only the card of phase 1 names the file.
    zod.WriteNodaTail(2, QStringLiteral("/runs/line.lib"), out);
    out.Write(QStringLiteral("-1IN___AOUT__A"));
    zod.WriteNodaTail(1, QStringLiteral("/runs/a_very_long_name.lib"), out);
    // The folder is dropped and the name padded to 12 columns, so line.lib gets 4 blanks before
    // SHOW. The name of 20 characters is not cut; SHOW follows it directly, and the user is told.
    EXPECT_EQ(buffer.data().toStdString(),
              "-1IN___AOUT__A          NODA LINE line.lib    SHOW 1\r\n"
              "-2IN___BOUT__B\r\n"
              "-1IN___AOUT__A          NODA LINE a_very_long_name.libSHOW 1\r\n");
    ASSERT_EQ(cc.ui.questions().size(), 1);
    EXPECT_EQ(cc.ui.questions()[0].text, "Name of file too long a_very_long_name.lib\nConsider Zod|Setting/Format-Insert "
                                         "prefix/suffix or a shorter component name");

    // Terminal 1 has three phases and terminal 2 has one. The first wire reaches only phase 2 of
    // terminal 1, which the first two checks below confirm.
    TRorazodComp* m = cc.comp(7, {{{0, 0}, 3}, {{0, 100}, 1}});
    cc.wire({0, 0}, {200, 0}, 1, 2);
    TRorazodConn* hidden = cc.wire({0, 100}, {200, 100}, 1, 0);
    // A hidden connection does not count, so terminal 2 stays unconnected until the visible wire
    // is drawn further down.
    hidden->SetHidden(true);
    EXPECT_TRUE(TZodFile::NodePhaseConnected(m, 1, 2));
    EXPECT_FALSE(TZodFile::NodePhaseConnected(m, 1, 1));
    EXPECT_FALSE(TZodFile::NodePhaseConnected(m, 2, 1));
    // Drawn towards the component instead of away from it, so that the other end of a wire is
    // tried as well.
    cc.wire({200, 100}, {0, 100}, 1, 0);
    EXPECT_TRUE(TZodFile::NodePhaseConnected(m, 2, 1)); // offset 0 carries phase 1, either end
    EXPECT_FALSE(TZodFile::NodePhaseConnected(nullptr, 1, 1));
}

TEST(DeckFrame, CardLintFindsBrokenDecks)
{
    Frame f;
    ASSERT_TRUE(f.write());
    const std::string good = f.deck();
    // Cards for the miscellaneous data, which the empty deck does not have. The last two cases
    // insert them with one card spoiled; reals and ints are the forms with each number
    // right-justified in its 8 columns.
    const std::string misc = "C  dT  >< Tmax >< Xopt >< Copt ><Epsiln>\r\n";
    const std::string reals = "   1.E-6    .001\r\n";
    const std::string ints = "     500       1\r\n";
    // Changes the first occurrence in a copy of the good deck. If the text is no longer there,
    // find gives npos and replace throws std::out_of_range, so a case cannot pass on an unchanged
    // deck unnoticed.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string d = good;
        d.replace(d.find(from), from.size(), to);
        return d;
    };
    const struct {
        const char* name;
        std::string deck;
        const char* finding;
    } cases[] = {
        {"bare LF", replace("BLANK PLOT\r\n", "BLANK PLOT\n"), "LF without CR"},
        {"wide card", replace("/OUTPUT\r\n", "/OUTPUT\r\n" + std::string(81, 'X') + "\r\n"), "81 columns"},
        {"control byte", replace("/OUTPUT", "/OUT\tPUT"), "control byte 0x09"},
        {"ruler", replace("C 3456789", "C 3456780"), "second column ruler missing"},
        {"ruler text", replace("C        1 ", "C        1  "), "column ruler not exact"},
        {"missing BLANK", replace("BLANK SWITCH\r\n", ""), "BLANK SWITCH missing"},
        {"BLANK without section", replace("BLANK BRANCH\r\n", "BLANK INITIAL\r\nBLANK BRANCH\r\n"),
         "BLANK INITIAL without its section"},
        {"order", replace("BLANK SWITCH\r\nBLANK SOURCE\r\n", "BLANK SOURCE\r\nBLANK SWITCH\r\n"), "out of its order"},
        {"open parameter", replace("/OUTPUT\r\n", "/OUTPUT\r\n$PARAMETER\r\n"), "$PARAMETER"},
        {"listing", replace("/OUTPUT\r\n", "/OUTPUT\r\n$LISTOFF\r\n"), "$LISTOFF not closed"},
        {"vintage", replace("/OUTPUT\r\n", "/OUTPUT\r\n$VINTAGE,1\r\n"), "section ends in high precision"},
        {"switch comment", replace("/SWITCH\r\nC < n 1", "/SWITCH\r\nC < n 2"), "column comment of /SWITCH not exact"},
        {"misc real field", replace("BEGIN NEW DATA CASE\r\nC ", "BEGIN NEW DATA CASE\r\n" + misc + "   1.E-6  .001 x\r\n" + ints + "C "),
         "columns 9-16 hold '  .001 x', not a number"},
        {"misc integer field", replace("BEGIN NEW DATA CASE\r\nC ", "BEGIN NEW DATA CASE\r\n" + misc + reals + "500     \r\nC "),
         "field in columns 1-8 is not right-justified"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testsupport::writeFile(dir / "bad.zod", c.deck);
        // Looks for the expected finding among all of them, since one broken card may well cause
        // several.
        EXPECT_NE(lint(dir / "bad.zod").find(c.finding), std::string::npos) << c.name << ": " << lint(dir / "bad.zod");
    }
}

namespace {

// name -> per KNT value, from "rz-vars FILE --knt 1..N", and the deck names.
struct VarsRun {
    // Index k holds the value for KNT = k + 1, because the runs are asked for in ascending order
    // and appended as they come.
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::string> deckName;
};

VarsRun runVars(const std::filesystem::path& var, int n)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {(testsupport::binaryDir() / "tools" / "rz-vars" / "rz-vars").string(), var.string(), "--knt",
         "1.." + std::to_string(n)},
        &out, false);
    // Not an ASSERT, which works only in functions that return void. After a failed run the
    // parsing goes on, and the caller notices the incomplete result.
    EXPECT_EQ(rc, 0) << out;
    VarsRun r;
    std::istringstream in(out);
    std::string line;
    bool names = false;
    while (std::getline(in, line)) {
        if (line == "Deck names:") {
            names = true;
        } else if (names) {
            // After the "Deck names:" line the layout changes: the variable stands before the
            // first blank and its deck name between that blank and the equals sign. "AB CD=1"
            // would map AB to CD.
            const size_t blank = line.find(' '), eq = line.find('=');
            r.deckName[line.substr(0, blank)] = line.substr(blank + 1, eq - blank - 1);
        } else if (line.rfind("Variables KNT=", 0) != 0) {
            const size_t eq = line.find('=');
            // The same name returns for each KNT, so its values collect in one vector; the
            // "Variables KNT=" headings between them are skipped.
            r.values[line.substr(0, eq)].push_back(std::stod(line.substr(eq + 1)));
        }
    }
    return r;
}

} // namespace

TEST(DeckFrame, ParameterBlockGivesTheValuesOfTheVariables)
{
    // Every law, a value list long enough for three sum lines, a value
    // file and plain expressions over them, for 21 simulations.
    const int n = 21;
    // ANGLE lists 22 values, one more than there are runs, while levels.txt below has only 5
    // lines, so the runs past its end are compared too. LOADCURRENT and LOADCURR2 share their
    // first eight letters, which puts the shortening of names to the test.
    const std::string text = "TCLOSE = @LIN, 0.010, 0.016\n"
                             "FREQ = @LOG, 10, 1000\n"
                             "GAIN = @POW, 1, 5, 2\n"
                             "DECAY = @EXP, 1, 100, E\n"
                             "RISE = @EXP, 1, 1024, 2\n"
                             "STEP = @EXP, 2, 6, 1\n"
                             "ANGLE = @[0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 360, 390, 420, 450, "
                             "480, 510, 520, 530, 540, 550]\n"
                             "LEVEL = @FILE levels.txt 2\n"
                             "RLOAD = 100 * 2\n"
                             "PHASEA = DEG(ANGLE)\n"
                             "LOADCURRENT = 20000 / RLOAD + LEVEL\n"
                             "LOADPOWER = LOADCURRENT ^ 2 * RLOAD / 1E3\n"
                             "LOADCURR2 = LOADCURRENT * IF(KNT > 2, 2, 1)\n";
    // Both ways of writing value lists, sum lines and SELECT, have to give the same numbers.
    for (const bool select : {false, true}) {
        Frame f;
        // The same text goes to a file for the separate tool and, below, into the document, so
        // both sides work from the same definitions. The value file lies in the result folder of
        // the frame.
        testsupport::writeFile(f.dir / "study.var", text);
        testsupport::writeFile(f.dir / "levels.txt", "1 0.5\n2 1.25\n3 -2\n4 1E3\n5 7.125\n");
        f.doc.Vars.SetText(QString::fromStdString(text));
        f.doc.Vars.SetNumSim(n);
        f.doc.Vars.Evaluate(1, false, -1, -1);
        // The circuit needs one field that holds a variable, since without one no parameter block
        // is written at all.
        f.add(0, "RESISTOR", "A", "B", "RLOAD");
        ASSERT_TRUE(f.compile());
        f.zod.SetSelectAvail(select);
        ASSERT_TRUE(f.write());
        EXPECT_EQ(lint(f.deckPath()), "");

        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests" / "tools" / "param_eval.py").string(),
                                           f.deckPath().string(), "--knt", "1.." + std::to_string(n)},
                                          &out, false),
                  0)
            << out;
        // Keyed by deck name, with the value and its rounding error for each run, as the
        // evaluating script prints them.
        std::map<std::string, std::vector<std::pair<double, double>>> deck;
        std::istringstream in(out);
        int knt = 0;
        std::string name;
        double value = 0, tol = 0;
        // Stops at the first entry that does not parse; a list cut short that way fails the size
        // check below.
        while (in >> knt >> name >> value >> tol)
            deck[name].push_back({value, tol});

        const VarsRun vars = runVars(f.dir / "study.var", n);
        // One entry for each line of the text above, so a variable lost on the way cannot go
        // unnoticed.
        ASSERT_EQ(vars.values.size(), 13u);
        for (const auto& [var, values] : vars.values) {
            const std::string d = vars.deckName.at(var);
            // Looking up a name that the deck does not define creates an empty list, which fails
            // here instead of being read past its end below.
            ASSERT_EQ(deck[d].size(), size_t(n)) << var << " as " << d << (select ? " (SELECT)" : "");
            for (int k = 0; k < n; ++k) {
                const auto [got, rounding] = deck[d][size_t(k)];
                const double want = values[size_t(k)];
                // The relative part follows the rounding of the numbers on the cards: for a value
                // of 20 and a rounding of 0.001 it allows about 0.04. The fixed 1e-12 matters
                // where the value is 0, as for the first ANGLE, because the relative part vanishes
                // there.
                EXPECT_LE(std::abs(got - want), 1e-12 + (1e-13 + 2 * rounding) * std::abs(want))
                    << var << " KNT=" << k + 1 << (select ? " (SELECT)" : "");
            }
        }
    }
}

TEST(DeckFrame, ToolWritesTheExampleDeck)
{
    // Run as a user would, from the checkout, so the project name in the
    // header is the one given.
    TempDir dir;
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(testsupport::sourceDir());
    const std::string tool = (testsupport::binaryDir() / "tools" / "rz-deck" / "rz-deck").string();
    std::string out;
    // SOURCE_DATE_EPOCH fixes the date in the header, so that the result can be compared with a
    // stored deck.
    const int rc = testsupport::runCommand(
        {"/usr/bin/env", "SOURCE_DATE_EPOCH=0", tool, "examples/deck/empty.qcp", "-o", (dir / "out.zod").string()},
        &out);
    std::string nodes;
    // The exit code is not checked at this point but kept, because the checks below depend on
    // whether this deck could be written.
    const int nodesRc = testsupport::runCommand({tool, "examples/rlc.qcp", "-o", (dir / "rlc.zod").string(), "--nodes"},
                                                &nodes, false);
    // Restored before the first ASSERT, which would leave the function at once and let the later
    // tests run in the wrong folder.
    std::filesystem::current_path(back);
    ASSERT_EQ(rc, 0) << out;
    const std::string deck = testsupport::readFile(dir / "out.zod");
    const auto golden = testsupport::sourceDir() / "examples" / "deck" / "empty.zod";
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(golden, deck);
    EXPECT_EQ(deck, testsupport::readFile(golden));
    EXPECT_EQ(lint(dir / "out.zod"), "");
    // The names are printed whether or not the deck can be written yet; a
    // deck that cannot be written leaves nothing behind.
    EXPECT_NE(nodes.find("AC1PH 1 N1\n"), std::string::npos) << nodes;
    // The file must exist exactly when the tool reported success.
    EXPECT_EQ(std::filesystem::exists(dir / "rlc.zod"), nodesRc == 0) << nodes;

    // A missing project and bad arguments fail without a deck.
    EXPECT_NE(testsupport::runCommand({tool, (dir / "none.qcp").string(), "-o", (dir / "none.zod").string()}, &out), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.zod"));
    // Wrong usage has its own exit code, 2, apart from the 1 that a deck refused after a question
    // gives below.
    EXPECT_EQ(testsupport::runCommand({tool}, &out), 2);
    // A question (here: a value file that is not there) is answered with
    // No: the deck from before stays as it was.
    testsupport::writeFile(dir / "ask.xml", "<?xml version=\"1.0\"?><project Application=\"Rorazod\" Version=\"7\" "
                                            "VersionXML=\"1\"><objects/><variables NumSim=\"2\">A = @FILE "
                                            "missing.txt 1</variables></project>");
    // An earlier deck under the project's own name; the call below gives no -o, so this is the
    // file that could be overwritten.
    testsupport::writeFile(dir / "ask.zod", "old deck\r\n");
    EXPECT_EQ(testsupport::runCommand({tool, (dir / "ask.xml").string()}, &out), 1) << out;
    EXPECT_NE(out.find("Specify new file?"), std::string::npos) << out;
    EXPECT_EQ(testsupport::readFile(dir / "ask.zod"), "old deck\r\n");
    // Expected are out.zod, ask.xml and ask.zod, and also rlc.zod if that deck could be written;
    // one more would be a leftover of a failed run.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3 + (nodesRc == 0 ? 1 : 0));
}

}  // namespace deck_frame_test
