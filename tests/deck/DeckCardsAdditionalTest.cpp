// The user's free card blocks, the output requests of the voltage probes,
// the type-1 sample file and the TACS input registry, on their own and in
// whole decks that the independent card check passes.
#include "deck/AdditionalCards.h"

#include "model/Groups.h"
#include "model/components/ADD.h"
#include "model/components/Probe.h"
#include "tests/deck/CardsFixture.h"

#include <gtest/gtest.h>

namespace deck_cards_additional_test {

using namespace rz;
using rz::test::CardBench;
using rz::test::CardStreams;

namespace {

struct Bench : CardBench {
    // An additional-cards block has no nodes, and its position travels as its one data item. Order
    // and text are set directly afterwards. Passing a list puts the block into a group's members
    // instead of the document's root list.
    TRorazodADD* block(int position, int order, const char* text, const char* comment = "",
                       TRorazodObjectList* list = nullptr)
    {
        auto* c = Add<TRorazodADD>(44, "ADDCARDS", {}, {double(position)}, 1, list);
        c->Order = order;
        c->DataString = QByteArray(text);
        c->Comment = QString::fromLatin1(comment);
        return c;
    }
    // The numbers in monitored are phases counted from 1. The phase count is set before the
    // monitors are switched on, and an empty list leaves a probe that requests nothing.
    TRorazodProbe* probe(int kind, std::vector<rz::test::CardNode> nodes, int phases, std::vector<int> monitored)
    {
        auto* p = Add<TRorazodProbe>(kind, "PROBE", nodes, {}, phases);
        p->SetPhaseCount(phases);
        for (int k : monitored)
            p->SetMonitor(k, true);
        return p;
    }
    QStringList additional(int position, bool before)
    {
        // There is no current component here, because this writer gathers its blocks from the
        // whole document.
        Prepare(nullptr);
        CardStreams s;
        WriteAdditionalCards(zod, s[0], position, before);
        return s.Lines(0);
    }
    QStringList outputs(const char* prefix, int kind, int perLine, bool* written = nullptr)
    {
        Prepare(nullptr);
        CardStreams s;
        const bool any = WriteNodeOutputs(zod, s[0], QString::fromLatin1(prefix), kind, perLine);
        if (written)
            *written = any;
        return s.Lines(0);
    }
};

// Needs a deck that ends with a line end: the last two characters are dropped unchecked, so that
// the split gives no empty last card.
QStringList cardsOf(const std::string& deck)
{
    QString text = QString::fromLatin1(deck.data(), qsizetype(deck.size()));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

} // namespace

TEST(DeckCardsAdditional, BlocksByPositionOrderAndComment)
{
    Bench b;
    b.block(0, -5, "C minus five");
    // The blank lines and blanks at the end of this block must vanish, and its comment of two
    // blanks must not produce a comment card.
    b.block(0, 0, "C zero\r\nC zero again  \r\n\r\n", "  ");
    b.block(0, -1, "C minus one", "first request");
    b.block(0, 3, "C after the miscellaneous cards");
    b.block(8, -2, "C an output block");
    b.block(0, -9, "C hidden")->SetHidden(true);

    b.doc.Header.SortByGroup = false;
    // Without sorting, the blocks keep the order in which they were added: -5, 0, -1. Zero still
    // counts as before the miscellaneous cards, so only the block of order 3 is left for the call
    // with before = false. The hidden block shows up in neither.
    EXPECT_EQ(b.additional(0, true), (QStringList{"C minus five", "C zero", "C zero again", "C first request",
                                                  "C minus one"}));
    b.doc.Header.SortByGroup = true;
    // With sorting, the order number decides: -5, -1, 0. A block's comment card moves along with
    // it.
    EXPECT_EQ(b.additional(0, true), (QStringList{"C minus five", "C first request", "C minus one", "C zero",
                                                  "C zero again"}));
    EXPECT_EQ(b.additional(0, false), QStringList{"C after the miscellaneous cards"});
    EXPECT_EQ(b.additional(8, false), QStringList{});

    // "C " and the comment together are cut to 80 columns.
    Bench cut;
    // "C " and 79 letters make 81 columns, so one letter is lost and 78 remain.
    cut.block(5, 0, "STAT", std::string(79, 'x').c_str());
    EXPECT_EQ(cut.additional(5, true), (QStringList{"C " + QString(78, u'x'), "STAT"}));
}

TEST(DeckCardsAdditional, BlocksOfAComponentGoToTheFileOfTheirPosition)
{
    const struct {
        int position;
        int file; // stream index: 0 branch, 1 source, 2 switch, 3 frequency; -1 none
        bool sw, source;
    } cases[] = {{3, 0, false, false}, {4, 2, true, false}, {6, 1, false, true}, {12, 3, false, false},
                 {0, -1, false, false}, {7, -1, false, false}};
    for (const auto& c : cases) {
        Bench b;
        TRorazodADD* a = b.block(c.position, 5, "  CARD ONE   \r\nCARD TWO\r\n", "note");
        b.Prepare(a);
        CardStreams s;
        // The writer takes six streams and a CardStreams holds four, so the two machine streams
        // come from a second set.
        CardStreams machines;
        WriteAdditionalCardsComp(b.zod, s[0], s[1], s[2], s[3], machines[0], machines[1]);
        // Only the end of the block loses its blanks.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(s.Lines(i), int(i) == c.file ? (QStringList{"C note", "  CARD ONE   ", "CARD TWO"}) : QStringList())
                << c.position << " file " << i;
        EXPECT_EQ(b.zod.SwitchPresent, c.sw) << c.position;
        EXPECT_EQ(b.zod.SourcePresent, c.source) << c.position;
    }
    for (int position : {10, 11}) {
        Bench b;
        TRorazodADD* a = b.block(position, 0, "MACHINE CARD");
        b.Prepare(a);
        CardStreams s;
        // Streams 0 and 1 are passed a second time as the machine streams, so the card of position
        // 10 is looked for in stream 0 and that of position 11 in stream 1.
        WriteAdditionalCardsComp(b.zod, s[0], s[1], s[2], s[3], s[0], s[1]);
        EXPECT_EQ(s.Lines(position == 10 ? 0 : 1), QStringList{"MACHINE CARD"}) << position;
    }
}

TEST(DeckCardsAdditional, BlocksInWholeDecks)
{
    Bench b;
    b.doc.Header.SortByGroup = true;
    b.Add(0, "RESISTOR", {{"N1"}, {"N2"}}, {10}, 1);
    TRorazodGroup* g = new TRorazodGroup(&b.doc.RootList);
    b.doc.RootList.AddObject(g);
    // This card joins N2 to N3 and so links the resistors added before and after it. It sits in a
    // group, so it comes out between them only if the deck writer goes through the group's members
    // at the group's own place in the list.
    b.block(3, 7, "  N2    N3                 5.", "", &g->Members);
    b.Add(0, "RESISTOR", {{"N3"}, {""}}, {20}, 1);
    b.block(0, -1, "C request block");
    b.block(8, 1, "C output block after the requests");
    b.block(7, 0, "C initial block")->SetHidden(true);
    ASSERT_TRUE(b.WriteDeck()) << (b.ui.questions().isEmpty() ? "" : b.ui.questions()[0].text.toStdString());
    EXPECT_EQ(rz::test::LintDeck(b.DeckPath()), "");
    const QStringList cards = cardsOf(testsupport::readFile(b.DeckPath()));
    // After the header's comment lines, before the miscellaneous cards.
    EXPECT_EQ(cards.indexOf("C request block"), cards.indexOf("C from project /projects/cards.qcp") + 2);
    // The group's block at its place among the branches.
    const qsizetype n2 = cards.indexOf("  N2    N3                 5.");
    ASSERT_GT(n2, 0);
    EXPECT_TRUE(cards[n2 - 1].startsWith("  N1    N2")) << cards[n2 - 1].toStdString();
    EXPECT_TRUE(cards[n2 + 1].startsWith("  N3")) << cards[n2 + 1].toStdString();
    // A hidden initial block opens the section but is not written.
    EXPECT_TRUE(cards.contains("/INITIAL") && cards.contains("BLANK INITIAL"));
    EXPECT_FALSE(cards.contains("C initial block"));
    // No probe exists in this deck, so the block of order 1 directly follows the section line.
    EXPECT_EQ(cards.indexOf("C output block after the requests"), cards.indexOf("/OUTPUT") + 1);
}

TEST(DeckCardsAdditional, VoltageRequestsThirteenAndOne)
{
    Bench b;
    // Starts as true so that the check below proves the false result was really stored.
    bool written = true;
    EXPECT_TRUE(b.outputs("  ", 9, 13, &written).isEmpty());
    EXPECT_FALSE(written);
    QStringList names;
    for (int i = 1; i <= 14; ++i) {
        const std::string name = "N" + std::to_string(i);
        // The probe is added under a dummy name because setUp marks a node as user-named only when
        // its name is not empty. The real name then replaces it, and the card must show it padded
        // to six columns.
        b.probe(9, {{"X", 1}}, 1, {1})->Nodes.GetItem(0)->DeckName = QString::fromStdString(name);
        names << QString::fromStdString(name).leftJustified(6);
    }
    // Unmonitored phases and hidden probes ask for nothing.
    b.probe(9, {{"QUIET", 1}}, 1, {});
    b.probe(9, {{"HIDDEN", 1}}, 1, {1})->SetHidden(true);
    // Fourteen names at thirteen a card leave N14 alone on a second card.
    EXPECT_EQ(b.outputs("  ", 9, 13, &written), (QStringList{"  " + names.mid(0, 13).join(""), "  " + names[13]}));
    EXPECT_TRUE(written);
}

TEST(DeckCardsAdditional, LineToLineAndBranchVoltagePairs)
{
    Bench b;
    TRorazodProbe* lag = b.probe(52, {{"BUS", 3}}, 3, {1, 2, 3});
    // With CaptureSteadyState on, each phase is paired with the next one: AB, BC, CA. With it off,
    // the partner is the previous phase: AC, BA, CB.
    lag->CaptureSteadyState = true;
    EXPECT_EQ(b.outputs("-5", 52, 6), QStringList{"-5BUSA  BUSB  BUSB  BUSC  BUSC  BUSA  "});
    lag->CaptureSteadyState = false;
    EXPECT_EQ(b.outputs("-5", 52, 6), QStringList{"-5BUSA  BUSC  BUSB  BUSA  BUSC  BUSB  "});
    // One phase pairs with blanks; six entries a card.
    b.probe(52, {{"ONE", 1}}, 1, {1});
    // Phases 2 and 3 give the pairs BA and CB. With three pairs from BUS and one from ONE, that
    // makes six and exactly fills the card.
    b.probe(52, {{"MORE", 3}}, 3, {2, 3});
    EXPECT_EQ(b.outputs("-5", 52, 6),
              QStringList{"-5BUSA  BUSC  BUSB  BUSA  BUSC  BUSB  ONE         MOREB MOREA MOREC MOREB "});
}

TEST(DeckCardsAdditional, BranchVoltagePairsAndWholeDeck)
{
    Bench b;
    b.probe(30, {{"P", 2}, {"Q", 2}}, 2, {1, 2});
    for (int i = 0; i < 6; ++i)
        b.probe(30, {{"U", 1}, {"V", 1}}, 1, {1});
    // The two-phase probe gives two pairs and the six single-phase ones give six more. Eight pairs
    // at six a card leave two for the second card.
    EXPECT_EQ(b.outputs("-5", 30, 6), (QStringList{"-5PA    QA    PB    QB    U     V     U     V     U     V     U     V     ",
                                                   "-5U     V     U     V     "}));
    b.probe(9, {{"BUS", 3}}, 3, {1, 3});
    b.probe(52, {{"LL", 3}}, 3, {1});
    ASSERT_TRUE(b.WriteDeck());
    EXPECT_EQ(rz::test::LintDeck(b.DeckPath()), "");
    const QStringList cards = cardsOf(testsupport::readFile(b.DeckPath()));
    const qsizetype out = cards.indexOf("/OUTPUT");
    ASSERT_GT(out, 0);
    // The section puts node voltages first, then line-to-line pairs, then branch voltages,
    // although the probes were added in the order 30, 9, 52.
    EXPECT_EQ(cards.mid(out + 1, 4), (QStringList{"  BUSA  BUSC  ", "-5LLA   LLC   ",
                                                  "-5PA    QA    PB    QB    U     V     U     V     U     V     U     V     ",
                                                  "-5U     V     U     V     "}));
    // The independent reader finds the same names.
    const QJsonArray requests = rz::test::CardsOfGroup(rz::test::ReadDeckBack(b.DeckPath()), "outputs");
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].toObject()["form"].toString(), "node_voltages");
    EXPECT_EQ(requests[1].toObject()["fields"].toObject()["names"].toArray(), (QJsonArray{"LLA", "LLC"}));
}

TEST(DeckCardsAdditional, TypeOneSampleFile)
{
    // The shorter list is filled up with 0.0 to the length of the longer one. Three rows against a
    // Tmax of 4 are followed by a 9999. line, while five rows against 4, and one row against 0,
    // are not.
    const struct {
        const char* what;
        QStringList first, second;
        double tmax;
        int knt;
        std::string file;
    } cases[] = {
        {"longer last source", {"1", "2", "3"}, {"10", "20", "30", "40", "50"}, 4, 0,
         "      1.     10.\r\n      2.     20.\r\n      3.     30.\r\n     0.0     40.\r\n     0.0     50.\r\n"},
        {"shorter last source", {"1", "2", "3"}, {"10", "20"}, 4, 0,
         "      1.     10.\r\n      2.     20.\r\n      3.     0.0\r\n   9999.\r\n"},
        {"run folder", {"0.5"}, {"-1.5"}, 0, 3, "     0.5    -1.5\r\n"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.doc.Header.DeltaT = 1;
        b.doc.Header.Tmax = c.tmax;
        b.Prepare(nullptr);
        b.zod.NumSour1 = 2;
        b.zod.Sour1Data = {c.first, c.second};
        // A run number above zero selects a subfolder of that name, here "3"; zero means the
        // result folder itself. The test creates the folder because the writer refuses one that
        // does not exist.
        const auto folder = c.knt > 0 ? b.dir / std::to_string(c.knt) : b.dir.path();
        std::filesystem::create_directories(folder);
        CardStreams s;
        WriteSourceInserts(b.zod, s[0], c.knt);
        EXPECT_EQ(s.Lines(0), QStringList{"$INSERT, Type1.src"}) << c.what;
        EXPECT_EQ(testsupport::readFile(folder / "Type1.src"), c.file) << c.what;
        // Writing uses up the samples, so they cannot turn up again in a later file.
        EXPECT_TRUE(b.zod.Sour1Data.empty()) << c.what;
    }
    // A sample that is no number, and a folder that is not there, stop the deck.
    Bench b;
    b.Prepare(nullptr);
    b.zod.Sour1Data = {{"1", "x"}};
    CardStreams s;
    EXPECT_THROW(WriteSourceInserts(b.zod, s[0], 0), EDeckError);
    b.zod.Sour1Data = {{"1"}};
    // Folder 7 was not created, so this call fails although its sample is a valid number. Neither
    // failing call may leave an $INSERT card behind.
    EXPECT_THROW(WriteSourceInserts(b.zod, s[0], 7), EDeckError);
    EXPECT_TRUE(s.Lines(0).isEmpty());
}

TEST(DeckCardsAdditional, TacsInputsRegisteredOnce)
{
    Bench b;
    // The result tells whether the name was already registered with that type. A blank name counts
    // as known and is not stored, so nothing is asked for it.
    EXPECT_TRUE(b.zod.AddTacsInput(QStringLiteral("      "), 1));
    EXPECT_FALSE(b.zod.AddTacsInput(QStringLiteral("ABC"), 1));
    EXPECT_TRUE(b.zod.AddTacsInput(QStringLiteral("ABC"), 1));
    EXPECT_FALSE(b.zod.AddTacsInput(QStringLiteral("ABC"), 2));
    EXPECT_FALSE(b.zod.AddTacsInput(QStringLiteral("ABC   "), 1)); // another length is another name
    EXPECT_FALSE(b.zod.AddTacsInput(QStringLiteral("ABCDEFGH"), 3)); // registered by its first six characters
    EXPECT_TRUE(b.zod.AddTacsInput(QStringLiteral("ABCDEF"), 3));
    // The four entries are ABC with type 1, ABC with type 2, the padded ABC with type 1, and
    // ABCDEF with type 3.
    EXPECT_EQ(b.zod.TACSinputs.size(), 4u);
}

}  // namespace deck_cards_additional_test
