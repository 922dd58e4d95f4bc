// Source cards: every card form in one golden deck, the edge cases of the
// three-phase and general AC sources, the surge forms, sampled type-1
// sources, harmonic and load-flow sources, and the data that stop a deck.
#include "deck/SourceCards.h"

#include "model/components/LoadFlow.h"
#include "model/components/Source.h"
#include "tests/deck/GoldenDeckFixture.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

// Columns from..to (1-based, inclusive) of a card, blanks trimmed.
std::string col(const std::string& card, size_t from, size_t to)
{
    // A card may end before the wanted field, because trailing blanks need not be there; such a
    // field reads as empty, the same as one filled with blanks.
    if (card.size() < from)
        return {};
    // substr stops at the end of the card, so a field cut short by the card's end still gives the
    // part that is there.
    std::string s = card.substr(from - 1, to - from + 1);
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    // A field of blanks only has no first non-blank, so the npos check must come before the
    // positions are used in substr.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Writes the source cards of one component into a card stream, without a whole deck file, and
// returns them line by line. Several tests add one component after another to the same bench and
// still count only the cards of the one passed here, so Prepare has to run before each write.
std::vector<std::string> sourceCards(CardBench& d, TRorazodComp& c)
{
    d.Prepare(&c);
    CardStreams out;
    WriteSourceCards(d.zod, out[0]);
    std::vector<std::string> cards;
    for (const QString& line : out.Lines(0))
        cards.push_back(line.toStdString());
    return cards;
}

// One component of each card form, in the deck's order.
struct Row {
    // The kind is given along with the support name because the forms are spread over several
    // kinds: 5 for most, 6 for the two TRAFO rows, 34 for HFS and 49 for the load-flow rows.
    int kind;
    const char* support;
    std::vector<CardNode> nodes;
    std::vector<std::string> data;
    int numPhases = 1;
};

// Twenty items, numbered from 1 in the component, so item n is at index n - 1 here. The tests
// patch copies of this list by item number: 17 is the unit, 18 the phases, 19 the amplitude kind
// and 20 the grounding. Amplitudes 100, 90, 80 and the third angle 130 differ on purpose from what
// phase a would give, so a card shows whether it took its own phase's items or derived them from
// phase a.
const std::vector<std::string> kGeneralSource = {
    // kind, amplitudes a/b/c, frequency, angles a/b/c, node choice, -,
    "0", "100", "90", "80", "50", "10", "-110", "130", "0", "0",
    // start a/b/c, stop a/b/c, unit, phases, amplitude kind, grounding
    "-1", "-1", "-1", "1", "1", "1", "0", "1", "0", "0"};

// Each row has its own node names, so a differing card in the golden deck leads straight back to
// its row. TWOEXPF, HEIDLERF and STANDLERF appear twice with only the last item changed from 0 to
// 1, to cover both of their card forms. Reordering rows or changing a value alters the golden
// deck.
std::vector<Row> goldenRows()
{
    return {
        {5, "SAW10", {{"SAW"}}, {"0", "10", "0.02", "0", "0.1"}},
        {5, "PULSE10", {{"PULSE"}}, {"-1", "5", "0.01", "0.004", "0", "0.2"}},
        {5, "DC1PH", {{"DC"}}, {"0", "100", "0", "1"}},
        {5, "TRAPCHRG", {{"TRAP"}}, {"2000", "60"}},
        {5, "DC1PHUG", {{"DCP"}, {"DCN"}}, {"120", "0", "1"}},
        {5, "RAMP", {{"RAMP"}}, {"0", "10", "0.001", "0", "0.1"}},
        {5, "SLOPE_RA", {{"SLOPE"}}, {"0", "10", "0.001", "5", "0.002", "0", "0.1"}},
        {5, "AC1PH", {{"AC"}}, {"0", "325", "50", "-30", "0", "-1", "1"}},
        {5, "AC1PHUG", {{"ACP"}, {"ACN"}}, {"230", "50", "15", "0", "-1", "1"}},
        {5, "AC3PH", {{"AC3", 3}}, {"0", "100", "50", "30", "0", "-1", "1"}},
        {5, "ACSOURCE", {{"GEN", 3}, {"GENN", 3}, {"GENI", 3}}, kGeneralSource},
        {5, "ACSRCMOD", {{"MOD", 3}, {"MODN", 3}, {"MODI", 3}, {"MODC", 3}}, kGeneralSource},
        {5, "SURGE", {{"SURGE"}}, {"-1", "1E4", "-2E4", "-3E6", "0", "1E-3"}},
        {5, "TWOEXPF", {{"TWOI"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0.93", "0", "1E-3", "-2E4", "-3E6", "1.04", "0"}},
        {5, "TWOEXPF", {{"TWOF"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0.93", "0", "1E-3", "-2E4", "-3E6", "1.04", "1"}},
        {5, "HEIDLER", {{"HEID"}}, {"-1", "1E4", "1.2E-6", "50E-6", "2", "0", "1E-3"}},
        {5, "HEIDLERF", {{"HEII"}}, {"-1", "1E4", "1.2E-6", "50E-6", "10", "0.93", "0", "1E-3", "2E-6", "4E-5", "0"}},
        {5, "HEIDLERF", {{"HEIF"}}, {"-1", "1E4", "1.2E-6", "50E-6", "10", "0.93", "0", "1E-3", "2E-6", "4E-5", "1"}},
        {5, "STANDLER", {{"STAN"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0", "1E-3"}},
        {5, "STANDLERF", {{"STAI"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0.9", "0", "1E-3", "3E-6", "5E5", "1.1", "0"}},
        {5, "STANDLERF", {{"STAF"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0.9", "0", "1E-3", "3E-6", "5E5", "1.1", "1"}},
        {5, "CIGRE", {{"CIGRE"}}, {"-1", "1E4", "1.2E-6", "50E-6", "2E10", "0", "1E-3"}},
        {6, "TRAFO_I3", {{"TP", 3}, {"TQ"}, {"TS", 3}, {"TR"}}, {"2.5", "0"}},
        {6, "TRAFO_I", {{"T1P"}, {"T1Q"}, {"T1S"}, {"T1R"}}, {"2.5", "0"}},
        {5, "TACSSOUR", {{"TACS", 3}}, {"-1", "0", "0.1"}, 3},
        {5, "CTRL_VOLT", {{"CTRL"}, {"CTRLN"}}, {"0", "0.1"}},
        {34, "HFS", {{"HARM"}}, {"0", "150", "10", "-30", "250", "5", "45"}},
        {49, "LF_UP", {{"LFU", 3}}, {"110", "0", "0", "1"}},
        {49, "LF_PQ", {{"LFPQ", 3}}, {"0", "0", "0", "1", "100", "120"}},
    };
}

} // namespace

TEST(DeckCardsSources, EveryFormInOneGoldenDeck)
{
    CardBench d;
    for (const Row& r : goldenRows()) {
        TRorazodComp* c = AddWithTexts<TRorazodSource>(d, r.kind, r.support, r.nodes, r.data);
        c->NumPhases = uint8_t(r.numPhases);
        c->Comment = QString::fromLatin1(r.support);
    }
    // The write must succeed before going on, since the two checks below read the deck file from
    // disk.
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "sources.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

// With SortByCard off, the source brings its own /SOURCE line; the other tests leave the header's
// default and get bare cards. Protection puts its pair of list switches outside that line, so one
// DC source gives four lines.
TEST(DeckCardsSources, ProtectedUnsortedSourceIsBracketed)
{
    CardBench d;
    d.doc.Header.SortByCard = false;
    TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 5, "DC1PH", {{"DC"}}, {"0", "100", "0", "1"});
    c->Protected = true;
    const auto cards = sourceCards(d, *c);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0], "$LISTOFF");
    EXPECT_EQ(cards[1], "/SOURCE");
    // Columns 1-2 hold the card type 11, columns 3-8 the node name padded with blanks, and columns
    // 9-10 the right-aligned first data item.
    EXPECT_EQ(cards[2].substr(0, 10), "11DC     0");
    EXPECT_EQ(cards[3], "$LISTON");
    EXPECT_TRUE(d.zod.SourcePresent);
}

// Phases b and c are derived from the phase item as minus and plus a third of a turn: 30 gives -90
// and 150. Given in seconds at 50 Hz the period is 0.02, a third is 0.00666667, and 0.001 becomes
// -0.00566667 and 0.007666667. A variable keeps its name on the first card only, filled up to ten
// columns with underscores; the shifted cards need its value, here 30.
TEST(DeckCardsSources, ThreePhaseSourceShiftsItsPhasesAndKeepsItsData)
{
    CardBench d;
    SetVariables(d, QStringLiteral("ANGLE=30\n"));
    struct Case {
        const char* phase;
        const char* timeFlag;
        const char* frequency;
        std::vector<std::string> angles;
    } cases[] = {
        {"30", "0", "50", {"30.", "-90.", "150."}},
        {"ANGLE", "0", "50", {"ANGLE_____", "-90.", "150."}},
        // A phase in seconds is shifted by a third of a period.
        {"0.001", "1", "50", {".001", "-.00566667", ".007666667"}},
    };
    for (const Case& k : cases) {
        TRorazodComp* c =
            AddWithTexts<TRorazodSource>(d, 5, "AC3PH", {{"AC3", 3}}, {"0", "100", k.frequency, k.phase, k.timeFlag, "-1", "1"});
        const auto cards = sourceCards(d, *c);
        ASSERT_EQ(cards.size(), 3u) << k.phase;
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(col(cards[size_t(p)], 3, 8), std::string("AC3") + char('A' + p)) << k.phase;
            EXPECT_EQ(col(cards[size_t(p)], 31, 40), k.angles[size_t(p)]) << k.phase << " phase " << p + 1;
            EXPECT_EQ(col(cards[size_t(p)], 11, 20), "100.");
        }
        // Shifting the phase while writing must not leak into the component: item 4 still holds
        // the text that was entered, be it a number or a variable name.
        EXPECT_EQ(c->GetDataText(4), QString::fromLatin1(k.phase));
    }
}

// A floating current source is written as two groups of three: the current into the first node,
// then the same current with reversed sign at the second. The third node gets no card, as item 9
// is 0.
TEST(DeckCardsSources, GeneralSourceFloatingCurrentSourceGivesSixCards)
{
    CardBench d;
    std::vector<std::string> data = kGeneralSource;
    data[0] = "-1";  // current source
    data[19] = "1";  // floating
    TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 5, "ACSOURCE", {{"G", 3}, {"N", 3}, {"I", 3}}, data);
    const auto cards = sourceCards(d, *c);
    ASSERT_EQ(cards.size(), 6u);
    const char* nodes[] = {"GA", "GB", "GC", "NA", "NB", "NC"};
    // All three phases carry 100 although the items say 90 and 80 for b and c, because item 18 is
    // 1 and the three-phase form repeats phase a.
    const char* amplitudes[] = {"100.", "100.", "100.", "-100.", "-100.", "-100."};
    // Here the third phase is two steps of -120 from the first, 10 - 240 = -230, and is not
    // wrapped; AC3PH reaches its third phase by adding 120 instead.
    const char* angles[] = {"10.", "-110.", "-230.", "10.", "-110.", "-230."};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(col(cards[i], 1, 2), "14");
        EXPECT_EQ(col(cards[i], 3, 8), nodes[i]);
        EXPECT_EQ(col(cards[i], 9, 10), "-1");
        EXPECT_EQ(col(cards[i], 11, 20), amplitudes[i]) << i;
        EXPECT_EQ(col(cards[i], 21, 30), "50.");
        EXPECT_EQ(col(cards[i], 31, 40), angles[i]) << i;
        EXPECT_EQ(col(cards[i], 61, 70), "-1.");
        EXPECT_EQ(col(cards[i], 71, 80), "1.");
    }
}

// Each case patches a few items of the general source and compares a flat list of card fields. The
// RMS amplitudes are turned into peak values: line-to-line gives 100 * sqrt(2) / sqrt(3) =
// 81.6496581, line-to-ground 100 * sqrt(2) = 141.421356. With item 18 at 2 every phase uses its
// own amplitude and angle, hence 127.279221 from 90, 113.137085 from 80, and the angle 130. Item 9
// at 1 moves the source to the third node.
TEST(DeckCardsSources, GeneralSourceForms)
{
    CardBench d;
    SetVariables(d, QStringLiteral("VAMP=400\n"));
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> items;
        std::vector<std::string> expected; // node, amplitude, angle, A1 of each card
        bool modulated = false;
    } cases[] = {
        {"variable amplitude, parser off: its name in both passes",
         {{1, "-1"}, {2, "VAMP"}, {20, "1"}},
         {"GA", "VAMP______", "10.", "", "GB", "VAMP______", "-110.", "", "GC", "VAMP______", "-230.", "",
          "NA", "VAMP______", "10.", "", "NB", "VAMP______", "-110.", "", "NC", "VAMP______", "-230.", ""}},
        {"RMS line-to-line, floating voltage source: a ground card per phase",
         {{19, "2"}, {20, "1"}},
         {"GA", "81.6496581", "10.", "", "NA", "1.0", "", "", "GB", "81.6496581", "-110.", "", "NB", "1.0", "",
          "", "GC", "81.6496581", "-230.", "", "NC", "1.0", "", ""}},
        {"RMS line-to-ground, three single phases from node 3",
         {{19, "1"}, {18, "2"}, {9, "1"}},
         {"IA", "141.421356", "10.", "", "IB", "127.279221", "-110.", "", "IC", "113.137085", "130.", ""}},
        {"angles in seconds",
         {{17, "1"}, {6, "0.001"}},
         {"GA", "100.", ".001", "1.", "GB", "100.", "-.00566667", "1.", "GC", "100.", "-.01233333", "1."}},
        {"single phase", {{18, "0"}}, {"GA", "100.", "10.", ""}},
        {"modulated", {{18, "0"}}, {"MA", "GA", "100.", "10.", ""}, true},
    };
    for (const Case& k : cases) {
        // A fresh copy per case keeps one case's patches out of the next.
        std::vector<std::string> data = kGeneralSource;
        for (const auto& [n, v] : k.items)
            data[size_t(n - 1)] = v;
        // The modulated form takes a fourth node, and its support name comes in lower case with
        // the file ending, unlike the bare ACSRCMOD of the golden deck; both spellings must lead
        // to the same form.
        TRorazodComp* c = k.modulated ? AddWithTexts<TRorazodSource>(d, 5, "acsrcmod.sup", {{"G", 3}, {"N", 3}, {"I", 3}, {"M", 3}}, data)
                                      : AddWithTexts<TRorazodSource>(d, 5, "ACSOURCE", {{"G", 3}, {"N", 3}, {"I", 3}}, data);
        std::vector<std::string> got;
        for (const std::string& card : sourceCards(d, *c)) {
            // The type 17 card comes ahead of the source card it modulates and adds only its node,
            // so the expected list starts with a lone "MA" before the usual four fields.
            if (card.substr(0, 2) == "17") {
                got.push_back(col(card, 3, 8));
                continue;
            }
            got.push_back(col(card, 3, 8));
            got.push_back(col(card, 11, 20));
            got.push_back(col(card, 31, 40));
            got.push_back(col(card, 41, 50));
        }
        EXPECT_EQ(got, k.expected) << k.name;
    }
}

// The last item picks the form. At 0 the card keeps the curve's parameters in eight-column fields
// with a text label; at 1 it carries a fitted amplitude and two exponents in ten-column fields.
TEST(DeckCardsSources, SurgeFormsInLineAndFitted)
{
    CardBench d;
    const std::vector<std::string> twoExp = {"-1", "1E4", "1.2E-6", "50E-6", "0.93", "0", "1E-3", "-2E4", "-3E6", "2", "0"};
    TRorazodComp* inLine = AddWithTexts<TRorazodSource>(d, 5, "TWOEXPF", {{"S"}}, twoExp);
    auto cards = sourceCards(d, *inLine);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(col(cards[0], 11, 18), "1.2E-6");
    EXPECT_EQ(col(cards[0], 19, 26), "5.E-5");
    EXPECT_EQ(col(cards[0], 27, 34), ".93");
    EXPECT_EQ(col(cards[0], 35, 42), "1.E4");
    // substr counts from 0, so this is columns 43 to 60; the label is compared with its blanks,
    // which col would trim.
    EXPECT_EQ(cards[0].substr(42, 18), "Two exp  in-line  ");
    EXPECT_EQ(col(cards[0], 71, 80), ".001");

    std::vector<std::string> fitted = twoExp;
    fitted.back() = "1";
    TRorazodComp* f = AddWithTexts<TRorazodSource>(d, 5, "TWOEXPF", {{"S"}}, fitted);
    cards = sourceCards(d, *f);
    ASSERT_EQ(cards.size(), 1u);
    // The fitted amplitude is item 2 divided by item 10, 1E4 / 2 = 5E3, while the two exponents
    // from items 8 and 9 go through unchanged.
    EXPECT_EQ(col(cards[0], 11, 20), "5.E3");
    EXPECT_EQ(col(cards[0], 21, 30), "-2.E4");
    EXPECT_EQ(col(cards[0], 31, 40), "-3.E6");
    EXPECT_EQ(col(cards[0], 41, 60), "");
}

// A zero in an item that divides must refuse the whole deck with a message that leads to the
// component. For the AC sources it is the frequency, which divides only when the angle is in
// seconds and a third of the period is needed; for the two surge forms it is item 10 with the
// fitted form chosen.
TEST(DeckCardsSources, ZeroDivisorsStopTheDeckNamingTheComponent)
{
    struct Case {
        const char* support;
        std::vector<std::pair<int, const char*>> items;
        std::vector<std::string> data;
        const char* node;
    } cases[] = {
        {"AC3PH", {}, {"0", "100", "0", "0.001", "1", "-1", "1"}, "ZA"},
        {"ACSOURCE", {{5, "0"}, {17, "1"}}, kGeneralSource, "ZA"},
        {"TWOEXPF", {}, {"-1", "1E4", "1E-6", "5E-5", "1", "0", "1", "2", "3", "0", "1"}, "ZA"},
        {"STANDLERF", {}, {"-1", "1E4", "1E-6", "5E-5", "1", "0", "1", "2", "3", "0", "1"}, "ZA"},
    };
    for (const Case& k : cases) {
        // Each case needs its own bench, so that neither the last message nor a deck file can come
        // from the case before.
        CardBench d;
        std::vector<std::string> data = k.data;
        for (const auto& [n, v] : k.items)
            data[size_t(n - 1)] = v;
        // The node has three phases even for the single-phase forms; the message names the first
        // one, ZA.
        AddWithTexts<TRorazodSource>(d, 5, k.support, {{"Z", 3}}, data);
        EXPECT_FALSE(d.WriteDeck()) << k.support;
        EXPECT_NE(LastError(d).find(std::string("component ") + k.support + " at node " + k.node), std::string::npos)
            << LastError(d);
        EXPECT_NE(LastError(d).find("zero"), std::string::npos) << LastError(d);
        EXPECT_FALSE(std::filesystem::exists(d.DeckPath()));
    }
}

TEST(DeckCardsSources, HarmonicTriples)
{
    // Items 2-4 are frequency, amplitude and angle of one harmonic; the card
    // carries amplitude, frequency, angle, zeros printed.
    const struct {
        // One card per started triple after item 1, so (items - 1) / 3 rounded up: 7 items give 2
        // cards, 8 give 3.
        int items;
        size_t cards;
    } cases[] = {{4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}};
    for (const auto& k : cases) {
        CardBench d;
        std::vector<std::string> data = {"-1", "150", "10", "0", "250", "5", "45", "350"};
        data.resize(size_t(k.items));
        TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 34, "HFS", {{"H"}}, data);
        const auto cards = sourceCards(d, *c);
        ASSERT_EQ(cards.size(), k.cards) << k.items;
        EXPECT_EQ(cards[0], "14H     -1       10.      150.       0.0");
        // A triple cut off after its frequency still gives a card, with amplitude and angle left
        // blank. The missing items are not printed as zeros, unlike the angle 0 of the first card,
        // which was entered.
        if (k.items == 5) {
            EXPECT_EQ(cards[1], "14H     -1                250.          ");
        } else if (k.items == 7) {
            EXPECT_EQ(cards[1], "14H     -1        5.      250.       45.");
        }
    }
}

// The cards take their frequency from the deck header, set to 60 here so that it can't be mistaken
// for the 50 Hz used elsewhere, and the voltage is scaled by 1000, so 110 becomes 1.1E5.
TEST(DeckCardsSources, LoadFlowSources)
{
    CardBench d;
    d.doc.Header.SysFreq = 60;
    // Item 4 at 0 switches the source off, which leaves no card at all.
    TRorazodComp* off = AddWithTexts<TRorazodLoadFlow>(d, 49, "LF_UP", {{"L", 3}}, {"110", "0", "0", "0"});
    EXPECT_TRUE(sourceCards(d, *off).empty());
    TRorazodComp* up = AddWithTexts<TRorazodLoadFlow>(d, 49, "LF_UP", {{"L", 3}}, {"110", "0", "0", "1"});
    const auto cards = sourceCards(d, *up);
    ASSERT_EQ(cards.size(), 3u);
    // The first phase is the reference and its angle field stays blank instead of showing a zero.
    const char* angles[] = {"", "-120.", "-240."};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(col(cards[k], 3, 8), std::string("L") + char('A' + k));
        EXPECT_EQ(col(cards[k], 9, 10), "");
        EXPECT_EQ(col(cards[k], 11, 20), "1.1E5");
        EXPECT_EQ(col(cards[k], 21, 30), "60.");
        EXPECT_EQ(col(cards[k], 31, 40), angles[k]);
        EXPECT_EQ(col(cards[k], 61, 70), "-1.");
        EXPECT_EQ(col(cards[k], 71, 80), "1.E3");
    }
    TRorazodComp* pq = AddWithTexts<TRorazodLoadFlow>(d, 49, "LF_PQ", {{"L"}}, {"0", "0", "0", "1", "100", "121"});
    const auto one = sourceCards(d, *pq);
    ASSERT_EQ(one.size(), 1u);
    // With no voltage given, the amplitude is the mean of the last two items times 1000: (100 +
    // 121) / 2 = 110.5 gives 110500.
    EXPECT_EQ(col(one[0], 11, 20), "110500.");
}
