// The cards and files of user-specified, library and line/cable components,
// written through the frame into a fresh result folder: file names and
// running numbers, file contents, include cards and their arguments, Noda
// lines, type-94 components, the lightning section's measuring switch, and
// names from the component that must keep every file in the run's folder.
#include "tests/deck/GoldenDeckFixture.h"

#include "deck/UserDefined.h"
#include "model/components/USP.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace deck_userdef_test {

using namespace rz;
using namespace rz::test;
namespace fs = std::filesystem;

namespace {

struct FakeLcc {
    bool Template = false;
    bool Embed = false;
    QString UseAs = {};
    int ModelType = 0;
    int Struck = 0;
    bool RenameOk = true;
};

// The line/cable component as the deck reads it: the model text gets one
// comment line naming the first node and the dummy counter it advanced.
class FakeLineCable : public TDeckLineCable {
public:
    FakeLineCable(const FakeLcc& d, const TRorazodComp& c) : d_(d), c_(c) {}
    bool Template() const override { return d_.Template; }
    bool Embed() const override { return d_.Embed; }
    QString UseAs() const override { return d_.UseAs; }
    TDeckLCCData GetLCCData() const override { return {d_.ModelType}; }
    bool GetNodeNames(int32_t& dummy, QByteArray& text) override
    {
        text = c_.DataString + "C named " + c_.GetNodeName(1, 1, false).toLatin1() + " " +
               QByteArray::number(++dummy) + "\r\n";
        return d_.RenameOk;
    }
    int EgmStruckPhase(double, double, double, double, double) override { return d_.Struck; }

private:
    FakeLcc d_;
    const TRorazodComp& c_;
};

// A bench whose line/cable components are fakes; the result folder is
// `sub` inside the bench's folder, so nothing written beside it goes
// unnoticed.
struct Bench {
    explicit Bench(const std::string& sub = "res")
    {
        result = b.dir / sub;
        fs::create_directories(result);
        b.doc.Settings.ResultDir = QString::fromStdString(result.string()) + "/";
        b.zod.SetFilePrefixes(QStringLiteral(" P "), QString());
        b.zod.Writers.LineCable = [this](TRorazodComp& c) -> std::unique_ptr<TDeckLineCable> {
            const auto it = fakes.find(&c);
            return it == fakes.end() ? nullptr : std::make_unique<FakeLineCable>(it->second, c);
        };
    }
    TRorazodComp* lcc(int kind, const char* id, const FakeLcc& d, const char* text = "C model\r\n",
                      const char* support = "LCC", std::vector<CardNode> nodes = {{"IN", 3}, {"OUT", 3}},
                      int phases = 3, std::vector<double> data = {1, 50, 100})
    {
        TRorazodComp* c = b.Add(kind, support, nodes, data, phases);
        c->Id = QString::fromLatin1(id);
        c->DataString = QByteArray(text);
        fakes[c] = d;
        return c;
    }
    TRorazodUSP* usp(int method, const char* id, const char* text, std::vector<CardNode> nodes = {{"A"}, {"B"}},
                     std::vector<double> data = {})
    {
        auto* c = b.Add<TRorazodUSP>(24, "LIB", nodes, data);
        c->UspMethod = uint8_t(method);
        c->Id = QString::fromLatin1(id);
        c->DataString = QByteArray(text);
        return c;
    }
    // Writes the deck; its text, or "" when the writer refused.
    std::string deck(int knt = 0)
    {
        const fs::path path = b.DeckPath();
        if (!b.zod.WriteZodFile(QString::fromStdString(path.string()), false, false, knt))
            return {};
        EXPECT_EQ(LintDeck(path), "");
        return testsupport::readFile(path);
    }
    std::string dir() const { return result.string() + "/"; }
    // The files of the result folder, sub-folders included, relative.
    std::set<std::string> files() const
    {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(result))
            if (e.is_regular_file())
                out.insert(fs::relative(e.path(), result).string());
        return out;
    }
    // Everything in the bench's folder but the deck and the result folder.
    std::set<std::string> strays() const
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(b.dir.path()))
            if (e.path() != result && e.path() != b.DeckPath())
                out.insert(e.path().filename().string());
        return out;
    }

    CardBench b;
    fs::path result;
    std::map<const TRorazodComp*, FakeLcc> fakes;
};

std::vector<std::string> deckLines(const std::string& deck)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < deck.size();) {
        const size_t end = deck.find("\r\n", at);
        out.push_back(deck.substr(at, end - at));
        at = end == std::string::npos ? deck.size() : end + 2;
    }
    return out;
}

// The include card starting with `head` and its continuation lines joined:
// every line within 80 columns, " $$" ending all but the last, "  ," leading
// all but the first.
std::string joinedCard(const std::string& deck, const std::string& head)
{
    const std::vector<std::string> lines = deckLines(deck);
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind(head, 0) != 0)
        ++at;
    std::string joined;
    for (size_t i = at; i < lines.size(); ++i) {
        std::string l = lines[i];
        EXPECT_LE(l.size(), 80u) << l;
        const bool more = l.size() >= 3 && l.substr(l.size() - 3) == " $$";
        if (more)
            l.resize(l.size() - 3);
        if (i > at) {
            EXPECT_EQ(l.substr(0, 3), "  ,") << l;
            l = l.substr(2);
        }
        joined += l;
        if (!more)
            break;
    }
    return joined;
}

bool hasLine(const std::string& deck, const std::string& line)
{
    return deck.find("\r\n" + line + "\r\n") != std::string::npos;
}

} // namespace

// Running numbers of kind 37, file identifiers of kind 53, a template that
// writes nothing and keeps the count, and the run folder of run 2.
TEST(DeckUserdef, LineCableFileNamesAndRunningNumbers)
{
    Bench t;
    t.lcc(37, "CABLE 1", {});
    t.lcc(37, "TPL", {.Template = true});
    t.lcc(37, "/lib/CABLE 1.lcc", {});
    t.lcc(53, "SEC", {.UseAs = QStringLiteral(" B ")});
    t.lcc(53, "SEC", {});
    const std::string deck = t.deck();
    ASSERT_FALSE(deck.empty()) << LastError(t.b);
    EXPECT_EQ(t.files(), (std::set<std::string>{"PCABLE_11.pch", "PCABLE_12.pch", "PSEC_B.pch", "PSEC_4.pch"}));
    for (const char* f : {"PCABLE_11.pch", "PCABLE_12.pch", "PSEC_B.pch", "PSEC_4.pch"})
        EXPECT_TRUE(hasLine(deck, "$INSERT, " + t.dir() + f)) << f;
    EXPECT_EQ(testsupport::readFile(t.result / "PCABLE_11.pch"), "C model\r\nC named INA 1\r\n");
    EXPECT_EQ(testsupport::readFile(t.result / "PSEC_4.pch"), "C model\r\nC named INA 4\r\n");
    EXPECT_EQ(deck.find("TPL"), std::string::npos);

    fs::create_directories(t.result / "2");
    ASSERT_FALSE(t.deck(2).empty()) << LastError(t.b);
    EXPECT_TRUE(t.files().count("2/PCABLE_12.pch"));
    EXPECT_EQ(testsupport::readFile(t.result / "2" / "PCABLE_11.pch"), "C model\r\nC named INA 1\r\n");
    EXPECT_TRUE(t.strays().empty());
}

// Library components: the method chooses the card, a blank text writes no
// file, the file holds the text's bytes as they stand.
TEST(DeckUserdef, LibraryFilesAndCards)
{
    Bench t;
    t.b.zod.SetFilePrefixes(QString(), QStringLiteral("U_"));
    t.usp(0, "LIB A", "* library\r\n\x80 end");
    t.usp(1, "LIBI", "* insert");
    t.usp(2, "OWN", "* supplied by the user");
    t.usp(0, "EMPTY", " \r\n\t");
    const std::string deck = t.deck();
    ASSERT_FALSE(deck.empty()) << LastError(t.b);
    EXPECT_EQ(t.files(), (std::set<std::string>{"U_LIB_A.lib", "U_LIBI.lib"}));
    EXPECT_EQ(testsupport::readFile(t.result / "U_LIB_A.lib"), "* library\r\n\x80 end");
    EXPECT_TRUE(hasLine(deck, "$INCLUDE, " + t.dir() + "U_LIB_A.lib"));
    EXPECT_TRUE(hasLine(deck, "$INSERT,  " + t.dir() + "U_LIBI.lib"));
    EXPECT_TRUE(hasLine(deck, "$INSERT,  " + t.dir() + "U_OWN.lib"));
    EXPECT_TRUE(hasLine(deck, "$INCLUDE, " + t.dir() + "U_EMPTY.lib"));
}

// The arguments of an include card: node names and data items, lines broken
// with " $$" within 80 columns; joined they give every argument.
TEST(DeckUserdef, IncludeArguments)
{
    Bench t;
    std::vector<CardNode> nodes;
    std::vector<std::string> want;
    static const char* names[] = {"BUSA", "BUSB", "X1", "LONGN", "Q", "R7", "S", "T", "U", "V"};
    for (const char* n : names) {
        nodes.push_back({n, 3});
        for (char p : {'A', 'B', 'C'}) {
            want.push_back((n + std::string(1, p) + "######").substr(0, 6));
        }
    }
    TRorazodUSP* c = t.usp(0, "ARGS", "* text", nodes, {2.5, 3.5, 1234.5, -0.25, 0});
    c->UspParams = true;
    for (int d = 1; d <= 2; ++d)
        c->GetData(d)->Digits = 2;
    for (int d = 3; d <= 5; ++d)
        c->GetData(d)->Digits = 8;
    for (const char* v : {" 2", " 4", "  1234.5", "   -0.25", "     0.0"})
        want.push_back(v);
    const std::string deck = t.deck();
    ASSERT_FALSE(deck.empty()) << LastError(t.b);
    const std::string joined = joinedCard(deck, "$INCLUDE, ");
    std::string expected = "$INCLUDE, " + t.dir() + "ARGS.lib";
    for (size_t i = 0; i < want.size(); ++i)
        expected += (i < 30 ? ", " : ",") + want[i];
    EXPECT_EQ(joined, expected);
}

// Three-phase nodes passed as 5-character roots; width-2 items rounded
// halves to even.
TEST(DeckUserdef, RootNamesAndRoundedItems)
{
    Bench t;
    TRorazodUSP* c = t.usp(1, "ROOTS", "* text", {{"bus", 3}, {"LONGR", 3}, {"G"}}, {2.5, 3.5});
    c->UspParams = true;
    c->Usp3ph5 = true;
    c->GetData(1)->Digits = 2;
    c->GetData(2)->Digits = 2;
    const std::string deck = t.deck();
    EXPECT_EQ(joinedCard(deck, "$INSERT,  "), "$INSERT,  " + t.dir() + "ROOTS.lib, BUS##, LONGR, G#####, 2, 4")
        << deck;
}

// A Noda line of four conductors and type-94 components.
TEST(DeckUserdef, NodaLinesAndType94)
{
    Bench t;
    t.lcc(37, "NODA", {.ModelType = 3}, "noda data", "LCC", {{"N", 3}, {"N2"}, {"M", 3}, {"M2"}}, 4);
    t.lcc(37, "ULM", {.ModelType = 5}, "ulm data", "LCC", {{"U", 3}, {"W", 3}}, 3);
    TRorazodComp* single = t.lcc(53, "ULM1", {.ModelType = 5}, "", "LCC_", {{"P1"}, {"P2"}, {"Q1"}, {"Q2"}}, 2);
    single->SinglePhaseIcon = true;
    const std::string deck = t.deck();
    ASSERT_FALSE(deck.empty()) << LastError(t.b);
    const std::string noda = "-1NA    MA              NODA LINE PNODA1.pch  SHOW 1\r\n"
                             "-2NB    MB    \r\n"
                             "-3NC    MC    \r\n"
                             "-4N2    M2    \r\n";
    EXPECT_NE(deck.find(noda), std::string::npos) << deck;
    const std::string ulm = "94UA    WA    TLPDVFNORT\r\n94UB    WB    \r\n94UC    WC    \r\n >END\r\n"
                            "94P1    Q1    TLPDVFNORT\r\n94P2    Q2    \r\n >END\r\n";
    EXPECT_NE(deck.find(ulm), std::string::npos) << deck;
    EXPECT_EQ(t.files(), (std::set<std::string>{"PNODA1.pch", "PULM2.pch"}));

    Bench f;
    f.b.zod.SetULMFMAvail(true);
    f.lcc(37, "ULM", {.ModelType = 5}, "ulm data", "LCC", {{"U"}, {"W"}}, 1)->AuxNumber = 3;
    fs::create_directories(f.result / "4");
    const std::string foreign = f.deck(4);
    EXPECT_NE(foreign.find("94U     W     ULMFM1NORT\r\n >DATA  NLINE         3.\r\n >DATA  CASE      000004\r\n"
                           " >DATA  STDMOD       0.0\r\n >END\r\n"),
              std::string::npos)
        << foreign;
    EXPECT_EQ(testsupport::readFile(f.result / "4" / "ULMData3.dat"), "ulm data");
}

// Embedded text takes the deck's line ends; a failed renaming is reported
// and the text returned is used.
TEST(DeckUserdef, EmbeddedTextAndRenamingFailure)
{
    Bench t;
    t.lcc(37, "EMB", {.Embed = true, .RenameOk = false}, "C first\nC second\r\n");
    const std::string deck = t.deck();
    EXPECT_NE(deck.find("\r\nC first\r\nC second\r\nC named INA 1\r\n"), std::string::npos) << deck;
    EXPECT_TRUE(t.files().empty());
    EXPECT_NE(t.b.ui.messages().join("|").indexOf("Error when updating pch file " + QString::fromStdString(t.dir()) +
                                                  "PEMB1.pch"),
              -1);
}

// The measuring switch at the struck conductor, at the end the stroke is
// nearer to; a phase the sending end lacks writes no card and warns.
TEST(DeckUserdef, LightningMeasuringSwitch)
{
    const std::vector<double> data = {1, 50, 100, 10, 1, 1, 0, 0, 10.8, 10};
    struct Case {
        int struck;
        double at;
        const char* card;
    };
    for (const Case& c : std::vector<Case>{{2, 10.8, "  HIT   OUTB  "}, {3, 10.2, "  HIT   INC   "},
                                          {2, 11.5, nullptr}, {4, 10.8, nullptr}, {0, 10.8, nullptr}}) {
        Bench t;
        std::vector<double> d = data;
        d[8] = c.at;
        t.lcc(53, "EGM", {.Struck = c.struck}, "C m\r\n", "LCC_EGM", {{"IN", 3}, {"OUT", 3}, {"HIT"}}, 3, d);
        const std::string deck = t.deck();
        ASSERT_FALSE(deck.empty()) << LastError(t.b);
        const size_t at = deck.find("MEASURING");
        if (c.card) {
            EXPECT_TRUE(hasLine(deck, c.card + std::string(40, ' ') + "MEASURING")) << deck;
        } else {
            EXPECT_EQ(at, std::string::npos) << c.struck;
        }
        const bool warned = t.b.ui.messages().join("|").contains("the stroke hits phase 4");
        EXPECT_EQ(warned, c.struck == 4);
    }
}

// Names from the component never place a file outside the run's folder:
// the base name of an Id is used, a file identifier with a separator or
// ".." stops the deck.
TEST(DeckUserdef, HostileNamesStayInTheFolder)
{
    for (const char* id : {"../x", "a/b", "..", "..\\..\\y", "c:\\w\\z.lib"}) {
        Bench t;
        t.usp(0, id, "* text");
        t.lcc(37, id, {});
        t.deck();
        EXPECT_TRUE(t.strays().empty()) << id;
        for (const std::string& f : t.files())
            EXPECT_EQ(f.find('/'), std::string::npos) << id << " " << f;
    }
    for (const char* useAs : {"../x", "a/b", "..", "a\\b"}) {
        Bench t;
        t.lcc(53, "SEC", {.UseAs = QString::fromLatin1(useAs)});
        EXPECT_EQ(t.deck(), "") << useAs;
        EXPECT_NE(LastError(t.b).find("outside the run's folder"), std::string::npos) << LastError(t.b);
        EXPECT_TRUE(t.strays().empty()) << useAs;
        EXPECT_TRUE(t.files().empty()) << useAs;
    }
}

// A result folder with a blank keeps its name; the cards then name the
// files relative to it, as they do when the full name would pass column 80.
TEST(DeckUserdef, FolderWithBlankOrLongName)
{
    Bench t("my runs");
    t.lcc(37, "CABLE 1", {});
    t.usp(0, "LIB A", "* text");
    const std::string deck = t.deck();
    ASSERT_FALSE(deck.empty()) << LastError(t.b);
    EXPECT_EQ(t.files(), (std::set<std::string>{"PCABLE_11.pch", "LIB_A.lib"}));
    EXPECT_TRUE(hasLine(deck, "$INSERT, PCABLE_11.pch")) << deck;
    EXPECT_TRUE(hasLine(deck, "$INCLUDE, LIB_A.lib")) << deck;

    Bench l(std::string(70, 'd'));
    l.lcc(37, "CABLE", {});
    const std::string longDeck = l.deck();
    EXPECT_TRUE(hasLine(longDeck, "$INSERT, PCABLE1.pch")) << longDeck;
}

// A protected library reference writes only the protection cards; a
// cancelled question about an include name stops the deck.
TEST(DeckUserdef, ReferenceAndCancelledInclude)
{
    Bench t;
    TRorazodComp* ref = t.b.Add(25, "LIBREF_1", {{"A"}, {"B"}}, {});
    ref->Protected = true;
    ref->Comment = QStringLiteral("reference");
    const std::string deck = t.deck();
    EXPECT_NE(deck.find("\r\nC reference\r\n$LISTOFF\r\n$LISTON\r\n"), std::string::npos) << deck;

    Bench c;
    c.b.doc.Header.AutoPath = true;
    c.lcc(37, "CABLE", {});
    c.b.ui.queueResult(ModalResult::Cancel);
    EXPECT_EQ(c.deck(), "");
    EXPECT_NE(LastError(c.b).find("Empty include file name."), std::string::npos) << LastError(c.b);
}

} // namespace deck_userdef_test
