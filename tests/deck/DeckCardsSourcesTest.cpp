// Source cards: every card form in one golden deck, the edge cases of the
// three-phase and general AC sources, the surge forms, sampled type-1
// sources, harmonic and load-flow sources, and the data that stop a deck.
#include "deck/SourceCards.h"

#include "model/components/LoadFlow.h"
#include "model/components/Source.h"
#include "numerics/SurgeFit.h"
#include "tests/deck/GoldenDeckFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace deck_cards_sources_test {

using namespace rz;
using namespace rz::test;

namespace {

// Columns from..to (1-based, inclusive) of a card, blanks trimmed.
std::string col(const std::string& card, size_t from, size_t to)
{
    // A card may end before a field does, so a field that starts past its end reads as blank.
    // Without this guard substr would throw once the start lies beyond the string.
    if (card.size() < from)
        return {};
    // The count may run past the end of the card: substr then stops at the last character, so a
    // field that is cut short still gives the text it has.
    std::string s = card.substr(from - 1, to - from + 1);
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    // An all-blank field has no first non-blank, so a is npos and the result is empty. Callers
    // therefore cannot tell blanks from a card that stops early.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Gives the source cards of one component without writing a deck file. Components added to the
// bench earlier give no cards here, but d.zod keeps what earlier calls put there:
// TypeOnePointsAsTheyAre finds its three sources at indexes 0, 1 and 2 of Sour1Data.
std::vector<std::string> sourceCards(CardBench& d, TRorazodComp& c)
{
    d.Prepare(&c);
    CardStreams out;
    // Only stream 0 is read back. Whatever a form writes to another stream goes unnoticed by the
    // tests that use this helper.
    WriteSourceCards(d.zod, out[0]);
    std::vector<std::string> cards;
    for (const QString& line : out.Lines(0))
        cards.push_back(line.toStdString());
    return cards;
}

// One component of each card form, in the deck's order.
struct Row {
    // The component number and the support name are handed on together, and both tell the forms
    // apart: kind 5 covers most rows, told apart by support alone.
    int kind;
    const char* support;
    std::vector<CardNode> nodes;
    // Texts of the data items in order. Items are numbered from 1 elsewhere in these tests, so
    // item n is data[n - 1].
    std::vector<std::string> data;
    // Only the TACSSOUR row sets this, to 3, to get a card for each phase of its node.
    int numPhases = 1;
};

// Twenty items that the tests alter by number: 1 is the kind, 2-4 the amplitudes, 5 the frequency,
// 6-8 the angles, 9 the node choice, 11-13 start, 14-16 stop, 17-20 the four choices. The
// amplitudes 100, 90 and 80 differ on purpose of checking: a card showing 90 proves that phase b's
// own item was used and not phase a's.
const std::vector<std::string> kGeneralSource = {
    // kind, amplitudes a/b/c, frequency, angles a/b/c, node choice, -,
    "0", "100", "90", "80", "50", "10", "-110", "130", "0", "0",
    // start a/b/c, stop a/b/c, unit, phases, amplitude kind, grounding
    "-1", "-1", "-1", "1", "1", "1", "0", "1", "0", "0"};

// The order of the rows is the order in which components are added, so moving or inserting a row
// changes the deck and the golden file with it. Forms that appear twice, such as TWOEXPF, differ
// in their last item: 0 leaves the surge in line, 1 writes fitted values.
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
        {5, "TWOEXPF", {{"TWOI"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0", "0", "1E-3", "-2E4", "-3E6", "1.04", "0"}},
        {5, "TWOEXPF", {{"TWOF"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0", "0", "1E-3", "-2E4", "-3E6", "1.04", "1"}},
        {5, "HEIDLER", {{"HEID"}}, {"-1", "1E4", "1.2E-6", "50E-6", "2", "0", "1E-3"}},
        {5, "HEIDLERF", {{"HEII"}}, {"-1", "1E4", "1.2E-6", "50E-6", "10", "10", "0", "1E-3", "2E-6", "4E-5", "0"}},
        {5, "HEIDLERF", {{"HEIF"}}, {"-1", "1E4", "1.2E-6", "50E-6", "10", "10", "0", "1E-3", "2E-6", "4E-5", "1"}},
        {5, "STANDLER", {{"STAN"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0", "1E-3"}},
        {5, "STANDLERF", {{"STAI"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0", "0", "1E-3", "3E-6", "5E5", "1.1", "0"}},
        {5, "STANDLERF", {{"STAF"}}, {"-1", "1E4", "1.2E-6", "50E-6", "0", "0", "1E-3", "3E-6", "5E5", "1.1", "1"}},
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
        // Set after the component is built, because the call above does not pass a phase count.
        // The cast narrows to the width of the field.
        c->NumPhases = uint8_t(r.numPhases);
        c->Comment = QString::fromLatin1(r.support);
    }
    // The two checks below read the deck file, so a failed write has to end the test here, with
    // the bench's error as the message.
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "sources.zod");
    // The lint returns its complaints as text, so an empty string means that it found none.
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

TEST(DeckCardsSources, ProtectedUnsortedSourceIsBracketed)
{
    CardBench d;
    // With sorting by card switched off, the component carries its own /SOURCE line. The tests
    // that leave this setting alone get nothing but the source's own cards.
    d.doc.Header.SortByCard = false;
    TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 5, "DC1PH", {{"DC"}}, {"0", "100", "0", "1"});
    c->Protected = true;
    const auto cards = sourceCards(d, *c);
    // Four cards are the $LISTOFF and $LISTON pair, the /SOURCE line and the one DC card. This has
    // to be an ASSERT, since the lines below index the vector.
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0], "$LISTOFF");
    EXPECT_EQ(cards[1], "/SOURCE");
    // Ten columns are compared: the card type 11 in columns 1-2, the node name padded to six in
    // 3-8 and the 0 of item 1 right-aligned in 9-10.
    EXPECT_EQ(cards[2].substr(0, 10), "11DC     0");
    EXPECT_EQ(cards[3], "$LISTON");
    // Writing cards also raises this flag in the bench's shared zod, not just in the text.
    EXPECT_TRUE(d.zod.SourcePresent);
}

TEST(DeckCardsSources, ThreePhaseSourceShiftsItsPhasesAndKeepsItsData)
{
    CardBench d;
    // ANGLE has the value 30, so the second case must give the same shifted angles as the first,
    // while phase a keeps the name padded with underscores to the ten columns of its field.
    SetVariables(d, QStringLiteral("ANGLE=30\n"));
    struct Case {
        const char* phase;
        // "0" means the phase is in degrees and "1" means seconds. It decides the shift: 120
        // degrees, or 1/(3 * 50) = .00666667 s, so .001 becomes -.00566667 in phase b and
        // .007666667 in phase c.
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
            // A three-phase node gets its phase letter appended: AC3 becomes AC3A, AC3B and AC3C.
            EXPECT_EQ(col(cards[size_t(p)], 3, 8), std::string("AC3") + char('A' + p)) << k.phase;
            // Phase c is phase a plus 120 degrees here, 150 for a phase of 30. The general source
            // instead subtracts 240, so the two forms print different angles for the same
            // direction.
            EXPECT_EQ(col(cards[size_t(p)], 31, 40), k.angles[size_t(p)]) << k.phase << " phase " << p + 1;
            EXPECT_EQ(col(cards[size_t(p)], 11, 20), "100.");
        }
        // The shifted angles are for the cards only. Item 4 must still hold the text the user
        // typed, or a second deck would start from a shifted phase and the name ANGLE would be
        // lost.
        EXPECT_EQ(c->GetDataText(4), QString::fromLatin1(k.phase));
    }
}

TEST(DeckCardsSources, GeneralSourceFloatingCurrentSourceGivesSixCards)
{
    CardBench d;
    std::vector<std::string> data = kGeneralSource;
    // Index 0 is item 1 and index 19 is item 20 of the list above. Together they ask for a current
    // that enters at one node and returns at another.
    data[0] = "-1";  // current source
    data[19] = "1";  // floating
    TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 5, "ACSOURCE", {{"G", 3}, {"N", 3}, {"I", 3}}, data);
    const auto cards = sourceCards(d, *c);
    // Three phases at node G and the same three at node N. A floating voltage source, by contrast,
    // pairs each card with a ground card, as GeneralSourceForms expects.
    ASSERT_EQ(cards.size(), 6u);
    const char* nodes[] = {"GA", "GB", "GC", "NA", "NB", "NC"};
    // The second pass repeats the sources at N with the sign turned, so that the current leaving
    // one side enters the other. All six are 100 in size although items 3 and 4 hold 90 and 80,
    // because item 18 is 1 and phase a then stands for all three.
    const char* amplitudes[] = {"100.", "100.", "100.", "-100.", "-100.", "-100."};
    // Angles follow from item 6 alone: 10, 10 - 120 = -110 and 10 - 240 = -230. The 130 in item 8
    // is ignored while item 18 is 1.
    const char* angles[] = {"10.", "-110.", "-230.", "10.", "-110.", "-230."};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(col(cards[i], 1, 2), "14");
        EXPECT_EQ(col(cards[i], 3, 8), nodes[i]);
        // For a current source columns 9-10 hold -1. The voltage forms have 0 there.
        EXPECT_EQ(col(cards[i], 9, 10), "-1");
        EXPECT_EQ(col(cards[i], 11, 20), amplitudes[i]) << i;
        EXPECT_EQ(col(cards[i], 21, 30), "50.");
        EXPECT_EQ(col(cards[i], 31, 40), angles[i]) << i;
        EXPECT_EQ(col(cards[i], 61, 70), "-1.");
        EXPECT_EQ(col(cards[i], 71, 80), "1.");
    }
}

TEST(DeckCardsSources, GeneralSourceForms)
{
    CardBench d;
    SetVariables(d, QStringLiteral("VAMP=400\n"));
    struct Case {
        const char* name;
        // Changes to kGeneralSource as pairs of item number, counted from 1, and new text. Items
        // not named keep their value from the list.
        std::vector<std::pair<int, const char*>> items;
        // All cards of a case in one flat list. The amplitudes can be worked out: line-to-line RMS
        // 100 gives 100 * sqrt(2) / sqrt(3) = 81.6496581, and line-to-ground RMS 90 gives 90 *
        // sqrt(2) = 127.279221. In seconds at 50 Hz, phase c is .001 - 2 * .00666667 = -.01233333.
        // A ground card shows as its node, 1.0 and two blanks.
        std::vector<std::string> expected; // node, amplitude, angle, A1 of each card
        // Picks the ACSRCMOD form, which needs a fourth node, the one whose name goes on the extra
        // card ahead of each source card.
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
        // A fresh copy for each case, so the changes of one case do not reach the next.
        std::vector<std::string> data = kGeneralSource;
        for (const auto& [n, v] : k.items)
            data[size_t(n - 1)] = v;
        // The support is spelled in lower case with an extension here, and the case passes only if
        // that is still taken for the ACSRCMOD form.
        TRorazodComp* c = k.modulated ? AddWithTexts<TRorazodSource>(d, 5, "acsrcmod.sup", {{"G", 3}, {"N", 3}, {"I", 3}, {"M", 3}}, data)
                                      : AddWithTexts<TRorazodSource>(d, 5, "ACSOURCE", {{"G", 3}, {"N", 3}, {"I", 3}}, data);
        std::vector<std::string> got;
        for (const std::string& card : sourceCards(d, *c)) {
            // A type 17 card adds only its node name to the list, so the modulated case expects MA
            // followed by the four entries of the source card. Without the continue, three more
            // entries would be pushed and the comparison would shift.
            if (card.substr(0, 2) == "17") {
                got.push_back(col(card, 3, 8));
                continue;
            }
            got.push_back(col(card, 3, 8));
            got.push_back(col(card, 11, 20));
            got.push_back(col(card, 31, 40));
            got.push_back(col(card, 41, 50));
        }
        // Comparing whole lists also checks the number and the order of the cards, which the loop
        // above does not do by itself.
        EXPECT_EQ(got, k.expected) << k.name;
    }
}

TEST(DeckCardsSources, SurgeFormsInLineAndFitted)
{
    CardBench d;
    // Item 2 is the amplitude, 3 and 4 the two times and 5 the third value of the in-line card.
    // Items 8 and 9 are the exponents and 10 the divisor of the fitted form, and item 11 chooses
    // between the two.
    const std::vector<std::string> twoExp = {"-1", "1E4", "1.2E-6", "50E-6", "0.93", "0", "1E-3", "-2E4", "-3E6", "2", "0"};
    TRorazodComp* inLine = AddWithTexts<TRorazodSource>(d, 5, "TWOEXPF", {{"S"}}, twoExp);
    auto cards = sourceCards(d, *inLine);
    ASSERT_EQ(cards.size(), 1u);
    // The in-line card packs its first four values in fields of eight columns, 11-18 to 35-42, and
    // not in the usual fields of ten.
    EXPECT_EQ(col(cards[0], 11, 18), "1.2E-6");
    EXPECT_EQ(col(cards[0], 19, 26), "5.E-5");
    EXPECT_EQ(col(cards[0], 27, 34), ".93");
    EXPECT_EQ(col(cards[0], 35, 42), "1.E4");
    // Read with substr and not with col, because the text must fill columns 43-60 exactly.
    // Trimming would hide a missing blank that moves the fields behind it.
    EXPECT_EQ(cards[0].substr(42, 18), "Two exp  in-line  ");
    EXPECT_EQ(col(cards[0], 71, 80), ".001");

    std::vector<std::string> fitted = twoExp;
    // Only the last item changes, so every difference between the two cards comes from this
    // choice.
    fitted.back() = "1";
    TRorazodComp* f = AddWithTexts<TRorazodSource>(d, 5, "TWOEXPF", {{"S"}}, fitted);
    cards = sourceCards(d, *f);
    ASSERT_EQ(cards.size(), 1u);
    // The amplitude is divided by item 10: 1E4 / 2 = 5E3. The 2 is the one given above, since no
    // deck is written here and so no new fit replaces it.
    EXPECT_EQ(col(cards[0], 11, 20), "5.E3");
    EXPECT_EQ(col(cards[0], 21, 30), "-2.E4");
    EXPECT_EQ(col(cards[0], 31, 40), "-3.E6");
    // The two-exponential form has no values for these twenty columns, and they must stay blank.
    EXPECT_EQ(col(cards[0], 41, 60), "");
}

// (The divisor of a surge the program fits is the fit's, made before every
// deck, whatever the component held.)
TEST(DeckCardsSources, ZeroDivisorsStopTheDeckNamingTheComponent)
{
    // Both cases give the phase in seconds with a frequency of zero, so the shift of a third of a
    // period has nothing to divide by. In degrees the shift is a plain 120 and a zero frequency
    // does no harm to it.
    struct Case {
        const char* support;
        std::vector<std::pair<int, const char*>> items;
        std::vector<std::string> data;
        const char* node;
    } cases[] = {
        {"AC3PH", {}, {"0", "100", "0", "0.001", "1", "-1", "1"}, "ZA"},
        {"ACSOURCE", {{5, "0"}, {17, "1"}}, kGeneralSource, "ZA"},
    };
    for (const Case& k : cases) {
        // Each case has its own bench, so neither an error text nor a deck file can be left over
        // from the case before.
        CardBench d;
        std::vector<std::string> data = k.data;
        for (const auto& [n, v] : k.items)
            data[size_t(n - 1)] = v;
        AddWithTexts<TRorazodSource>(d, 5, k.support, {{"Z", 3}}, data);
        EXPECT_FALSE(d.WriteDeck()) << k.support;
        // The message names the first phase of the node, ZA for the three-phase node Z, which lets
        // the user find the component.
        EXPECT_NE(LastError(d).find(std::string("component ") + k.support + " at node " + k.node), std::string::npos)
            << LastError(d);
        EXPECT_NE(LastError(d).find("zero"), std::string::npos) << LastError(d);
        // A refused deck must leave no file behind that could be taken for a finished one.
        EXPECT_FALSE(std::filesystem::exists(d.DeckPath()));
    }
}

TEST(DeckCardsSources, HarmonicTriples)
{
    // Items 2-4 are frequency, amplitude and angle of one harmonic; the card
    // carries amplitude, frequency, angle, zeros printed.
    const struct {
        // How many of the eight texts below are kept. After item 1 each started group of three
        // makes a card, so the count is (items - 1) / 3 rounded up: 5 items give 2 cards and 8
        // give 3.
        int items;
        size_t cards;
    } cases[] = {{4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}};
    for (const auto& k : cases) {
        CardBench d;
        std::vector<std::string> data = {"-1", "150", "10", "0", "250", "5", "45", "350"};
        // Cutting the list leaves the last harmonic incomplete when the count is 5, 6 or 8.
        data.resize(size_t(k.items));
        TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 34, "HFS", {{"H"}}, data);
        const auto cards = sourceCards(d, *c);
        ASSERT_EQ(cards.size(), k.cards) << k.items;
        // Items 150, 10, 0 come out as 10, 150, 0.0. The zero angle is printed, whereas the
        // load-flow source leaves a zero angle blank.
        EXPECT_EQ(cards[0], "14H     -1       10.      150.       0.0");
        if (k.items == 5) {
            // With five items the second harmonic has only its frequency. Missing amplitude and
            // angle are left blank, which keeps them distinct from a typed zero.
            EXPECT_EQ(cards[1], "14H     -1                250.          ");
        } else if (k.items == 7) {
            EXPECT_EQ(cards[1], "14H     -1        5.      250.       45.");
        }
    }
}

TEST(DeckCardsSources, LoadFlowSources)
{
    CardBench d;
    // Set to 60 so that the frequency on the cards can be seen to come from the deck header: the
    // component has no frequency item of its own.
    d.doc.Header.SysFreq = 60;
    TRorazodComp* off = AddWithTexts<TRorazodLoadFlow>(d, 49, "LF_UP", {{"L", 3}}, {"110", "0", "0", "0"});
    // Item 4 switches the source on. With 0 it writes no card at all.
    EXPECT_TRUE(sourceCards(d, *off).empty());
    TRorazodComp* up = AddWithTexts<TRorazodLoadFlow>(d, 49, "LF_UP", {{"L", 3}}, {"110", "0", "0", "1"});
    const auto cards = sourceCards(d, *up);
    ASSERT_EQ(cards.size(), 3u);
    // Phase a is at zero, which prints as blank, and the others lag by 120 and 240 degrees.
    const char* angles[] = {"", "-120.", "-240."};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(col(cards[k], 3, 8), std::string("L") + char('A' + k));
        EXPECT_EQ(col(cards[k], 9, 10), "");
        // The item is in kilovolts and the card in volts: 110 becomes 1.1E5.
        EXPECT_EQ(col(cards[k], 11, 20), "1.1E5");
        EXPECT_EQ(col(cards[k], 21, 30), "60.");
        EXPECT_EQ(col(cards[k], 31, 40), angles[k]);
        EXPECT_EQ(col(cards[k], 61, 70), "-1.");
        EXPECT_EQ(col(cards[k], 71, 80), "1.E3");
    }
    TRorazodComp* pq = AddWithTexts<TRorazodLoadFlow>(d, 49, "LF_PQ", {{"L"}}, {"0", "0", "0", "1", "100", "121"});
    const auto one = sourceCards(d, *pq);
    ASSERT_EQ(one.size(), 1u);
    // The LF_PQ amplitude is the middle of items 5 and 6, in volts: (100 + 121) / 2 * 1000 =
    // 110500. The node is single-phase here, hence one card.
    EXPECT_EQ(col(one[0], 11, 20), "110500.");
}

namespace {

// A "SOUR_1" source at node `node` with sampling mode `mode` (0: the points
// themselves), last time `limit` and the points as texts.
TRorazodComp* type1(CardBench& d, const char* node, const char* mode, const char* limit,
                    const std::vector<std::pair<const char*, const char*>>& points)
{
    TRorazodComp* c = AddWithTexts<TRorazodSource>(d, 5, "SOUR_1", {{node}}, {"0", mode, ".001", limit});
    // The count is set before the values are filled in, so that there is a place for each point.
    c->Nonlin.SetPointCount(int(points.size()));
    int i = 0;
    for (const auto& [x, y] : points) {
        // Values are numbered from 1 with x and y in turn, so point p sits at 2p - 1 and 2p. The
        // two increments must stay in this order.
        c->Nonlin.SetValueText(++i, x);
        c->Nonlin.SetValueText(++i, y);
    }
    return c;
}

// Converts to standard strings, so that the lists can be compared with plain literals and printed
// readably when they differ.
std::vector<std::string> texts(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

// The samples of every type-1 source in the deck's sample file as the
// independent known-values check computes them; its complaints fail the test.
std::vector<std::string> checkedSamples(CardBench& d, const std::vector<std::string>& sources)
{
    // The tool gets the deck, the sample file beside it and the system frequency, which it needs
    // when the time step is given as steps per period.
    std::vector<std::string> args = {d.DeckPath().string(), (d.dir / "Type1.src").string(),
                                     std::to_string(d.doc.Header.SysFreq)};
    // Each source is described as "mode;last time;x,y", in the order in which it was added to the
    // deck, because the results come back one line a source in that order.
    args.insert(args.end(), sources.begin(), sources.end());
    std::string out;
    // An EXPECT and not an ASSERT, since a function that returns a value cannot use ASSERT. After
    // a failure the tool's output is still split and returned.
    EXPECT_EQ(RunPythonTool("type1_ref.py", args, &out), 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(DeckCardsSources, TypeOneSourcesSampleTheirPoints)
{
    CardBench d;
    d.doc.Header.DeltaT = 0.5;
    // A step of 0.5 up to 2 gives five samples, at 0, 0.5, 1, 1.5 and 2.
    d.doc.Header.Tmax = 2;
    type1(d, "STEP", "1", "10", {{"1", "1"}});
    type1(d, "LINE", "2", "10", {{"1", "1"}});
    // A point far beyond the end adds no samples past the file's rows.
    type1(d, "FAR", "2", "10", {{"100", "200"}});
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
    const auto known = checkedSamples(d, {"1;10;1,1", "2;10;1,1", "2;10;100,200"});
    // Mode 1 holds the last point reached, so STEP jumps from 0 to 1 at time 1. Mode 2 draws lines
    // starting at the origin: LINE passes 0.5 and then stays at 1, and FAR climbs by 200 / 100 = 2
    // a second, reaching 4 at the end.
    EXPECT_EQ(known, (std::vector<std::string>{"0 0 1 1 1", "0 0.5 1 1 1", "0 1 2 3 4"}));
    const std::string deck = testsupport::readFile(d.DeckPath());
    // Matches the full line, with its line breaks: ten columns of head, fifty blanks, then start
    // and stop in columns 61-80. There is no amplitude, because the values come from the sample
    // file.
    EXPECT_NE(deck.find("\r\n 1STEP   0" + std::string(50, ' ') + "      .001       10.\r\n"), std::string::npos);
    // Type numbers are given out in the order of the sources, so the third one added starts its
    // card with 3.
    EXPECT_NE(deck.find("\r\n 3FAR    0"), std::string::npos);
    EXPECT_NE(deck.find("$INSERT, Type1.src"), std::string::npos);
}

TEST(DeckCardsSources, TypeOneSamplingCountsPeriodsWithIntegerSteps)
{
    // Four samples a period over two periods at 50 Hz: a step of 5 ms up to
    // 40 ms, nine samples; the point at 10 ms is the third sample.
    CardBench d;
    // This flag changes the meaning of the next two settings: DeltaT counts steps in a period and
    // Tmax counts periods. Read as seconds, a step of 4 would already lie past the end at 2.
    d.doc.Header.IntegerDT = true;
    d.doc.Header.DeltaT = 4;
    d.doc.Header.Tmax = 2;
    d.doc.Header.SysFreq = 50;
    type1(d, "S", "1", "1", {{"0.01", "1"}});
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    const auto known = checkedSamples(d, {"1;1;0.01,1"});
    EXPECT_EQ(known, (std::vector<std::string>{"0 0 1 1 1 1 1 1 1"}));
}

TEST(DeckCardsSources, TypeOnePointsAsTheyAre)
{
    CardBench d;
    TRorazodComp* c = type1(d, "P", "0", "1", {{"0", "0.5"}, {"2E-3", "-1"}});
    sourceCards(d, *c);
    ASSERT_EQ(d.zod.Sour1Data.size(), 1u);
    // Mode 0 does no sampling: x and y of each point go out one after the other as texts of eight
    // columns, with zero written as 0.0.
    EXPECT_EQ(texts(d.zod.Sour1Data[0]), (std::vector<std::string>{"     0.0", "     0.5", "   0.002", "     -1."}));
    // The user's own lines: as they are, or read as "x, y" points to sample.
    TRorazodComp* own = type1(d, "Q", "0", "1", {});
    // Include makes the source take its lines from DataString, so the point list can stay empty.
    own->Nonlin.Include = true;
    // The two lines end differently on purpose of checking: both endings must split the text, no
    // carriage return may remain, and the final break must not add an empty line.
    own->DataString = "1.5\r\n2.5\n";
    sourceCards(d, *own);
    EXPECT_EQ(texts(d.zod.Sour1Data[1]), (std::vector<std::string>{"1.5", "2.5"}));
    // The time grid is needed only now, because the two sources above are not sampled.
    d.doc.Header.DeltaT = 0.5;
    d.doc.Header.Tmax = 2;
    TRorazodComp* sampled = type1(d, "R", "2", "10", {});
    sampled->Nonlin.Include = true;
    // A coordinate may be an expression: 2*0.5 is worked out to 1. The line from the origin to (1,
    // 1) then gives 0, 0.5 and 1, and the last value is held to the end.
    sampled->DataString = "1, 2*0.5\n";
    sourceCards(d, *sampled);
    EXPECT_EQ(texts(d.zod.Sour1Data[2]), (std::vector<std::string>{"     0.0", "     0.5", "      1.", "      1.", "      1."}));
    // The count runs on over the three calls, which is why each list above is found at its own
    // index.
    EXPECT_EQ(d.zod.NumSour1, 3);
}

TEST(DeckCardsSources, TypeOneSourcesThatStopTheDeck)
{
    // Sampling steps through time by DeltaT, so zero or a negative step could never reach the end.
    // The deck must be refused before that starts.
    for (const double dt : {0.0, -0.5}) {
        CardBench d;
        d.doc.Header.DeltaT = dt;
        type1(d, "S", "1", "1", {{"0.01", "1"}});
        EXPECT_FALSE(d.WriteDeck()) << dt;
        EXPECT_NE(LastError(d).find("component SOUR_1 at node S: the time step"), std::string::npos) << LastError(d);
    }
    // The engine has ten type numbers: the eleventh source is refused.
    CardBench d;
    // Mode 0 keeps the time step out of this case, so the only thing that can go wrong is the
    // number of sources.
    for (int i = 1; i <= 11; ++i)
        type1(d, ("S" + std::to_string(i)).c_str(), "0", "1", {{"0", "1"}});
    EXPECT_FALSE(d.WriteDeck());
    // The error names S11, the first source over the limit, and not the deck as a whole.
    EXPECT_NE(LastError(d).find("component SOUR_1 at node S11: a deck holds at most 10 type-1 sources"),
              std::string::npos)
        << LastError(d);
    EXPECT_FALSE(std::filesystem::exists(d.DeckPath()));
}

namespace {

// Builds one row for each form: random item texts, and a function that works out from the item
// values what the cards must hold. In these functions d counts from 1 like the item numbers, while
// the text vectors count from 0. All rows draw from the same generator, so a new row in the middle
// changes the values of those behind it.
std::vector<TripRow> tripRows(RandomItems& r)
{
    const auto n = [&r](int count) { return r.Numbers(count); };
    // Drawn once and shared by the rows that have such an item, so one run tries either voltage or
    // current sources throughout.
    const std::string K = r.Pick({"0", "-1"});
    // A surge of times its waveform makes, by a front-time definition it
    // knows (item `definition`): the deck is refused otherwise. What the
    // program fits to them stands in the card of a surge it fits.
    const auto surgeItems = [&](int definition, std::initializer_list<std::pair<int, std::string>> set) {
        static const char* const kTimes[][2] = {{"1.2E-6", "5.E-5"}, {"2.5E-4", "2.5E-3"}, {"1.E-5", "3.5E-4"}};
        // One index is drawn for both times, because front and tail belong together. Drawn
        // separately, the pair could be one that no waveform fits.
        const int t = std::stoi(r.Pick({"0", "1", "2"}));
        std::vector<std::string> items = WithItems(n(11), set);
        // Written after WithItems, so these two texts replace the random items 3 and 4.
        items[2] = kTimes[t][0];
        items[3] = kTimes[t][1];
        // The position differs by form: item 5 for the two-exponential and Standler surges, item 6
        // for Heidler, whose item 5 is the exponent n.
        items[size_t(definition - 1)] = r.Pick({"0", "10"});
        return items;
    };
    const auto fit = [](int waveform, const std::vector<double>& d, int definition) {
        // Calls the same fit as the program does, so the rows check that the fitted values reach
        // the right fields and not that the fit is right. The exponent counts for Heidler only,
        // and the others pass 0.
        return FitSurge(waveform, int(d[size_t(definition)]), d[3], d[4], waveform == swHeidler ? d[5] : 0);
    };
    const double k = ItemValue(K);
    // Shared by the plain and the fitted surges. A shape value that a form does not use is
    // expected as 0.
    const auto surge = [](std::string node, double K, double a, double b, double c, double d, double e, double start,
                          double stop) {
        return WantCard{"surge", {{"node", node}, {"K", K}, {"amplitude", a}, {"f21", b}, {"f31", c}, {"f41", d},
                                  {"f51", e}, {"start", start}, {"stop", stop}}};
    };
    const auto ac = [](std::string node, double K, double a, double f, double phase, double a1, double start,
                       double stop) {
        return WantCard{"ac", {{"node", node}, {"K", K}, {"amplitude", a}, {"frequency", f}, {"phase", phase},
                               {"A1", a1}, {"start", start}, {"stop", stop}}};
    };
    // The card that ties the second node of an ungrounded voltage source to ground, always with
    // the value 1.
    const auto link = [](std::string node) { return WantCard{"ground_link", {{"node", node}, {"value", 1.0}}}; };
    std::vector<TripRow> rows = {
        {5, "SAW10", {{"SAW"}}, WithItems(n(5), {{1, K}}), [k](const auto& d) {
             // A sawtooth card holds the period in two fields, so both are expected from item 3.
             return std::vector<WantCard>{{"saw", {{"node", "SAW"}, {"K", k}, {"amplitude", d[2]}, {"period", d[3]},
                                                   {"period2", d[3]}, {"start", d[4]}, {"stop", d[5]}}}};
         }},
        {5, "PULSE10", {{"PULSE"}}, WithItems(n(6), {{1, K}}), [k](const auto& d) {
             // A pulse takes two cards. The period stands on both, and the width and the times
             // only on the second.
             return std::vector<WantCard>{
                 {"pulse", {{"node", "PULSE"}, {"K", k}, {"amplitude", d[2]}, {"period", d[3]}}},
                 {"pulse_end", {{"period", d[3]}, {"width", d[4]}, {"start", d[5]}, {"stop", d[6]}}}};
         }},
        {5, "DC1PH", {{"DC"}}, WithItems(n(4), {{1, K}}), [k](const auto& d) {
             return std::vector<WantCard>{
                 {"dc", {{"node", "DC"}, {"K", k}, {"amplitude", d[2]}, {"start", d[3]}, {"stop", d[4]}}}};
         }},
        {5, "TRAPCHRG", {{"TRAP"}}, n(2), [](const auto& d) {
             return std::vector<WantCard>{
                 {"trapped_charge", {{"node", "TRAP"}, {"amplitude", d[1]}, {"frequency", d[2]}}}};
         }},
        {5, "DC1PHUG", {{"DCP"}, {"DCN"}}, n(3), [link](const auto& d) {
             // The ungrounded form has no item for K, so its items start with the amplitude and
             // are numbered one lower than in DC1PH.
             return std::vector<WantCard>{
                 {"dc", {{"node", "DCP"}, {"K", 0.0}, {"amplitude", d[1]}, {"start", d[2]}, {"stop", d[3]}}},
                 link("DCN")};
         }},
        {5, "RAMP", {{"RAMP"}}, WithItems(n(5), {{1, K}}), [k](const auto& d) {
             return std::vector<WantCard>{{"ramp", {{"node", "RAMP"}, {"K", k}, {"amplitude", d[2]}, {"T0", d[3]},
                                                    {"start", d[4]}, {"stop", d[5]}}}};
         }},
        {5, "SLOPE_RA", {{"SLOPE"}}, WithItems(n(7), {{1, K}}), [k](const auto& d) {
             return std::vector<WantCard>{{"slope_ramp", {{"node", "SLOPE"}, {"K", k}, {"amplitude", d[2]},
                                                          {"T0", d[3]}, {"A1", d[4]}, {"T1", d[5]}, {"start", d[6]},
                                                          {"stop", d[7]}}}};
         }},
        // A variable keeps its name through the parameter block.
        {5, "AC1PH", {{"AC"}}, WithItems(n(7), {{1, K}, {2, "VAMP"}}), [k](const auto& d) {
             // The card must hold the name, filled up with underscores to ten characters, and not
             // the number 325 that the name stands for.
             return std::vector<WantCard>{{"ac", {{"node", "AC"}, {"K", k}, {"amplitude", "VAMP______"},
                                                  {"frequency", d[3]}, {"phase", d[4]}, {"A1", d[5]},
                                                  {"start", d[6]}, {"stop", d[7]}}}};
         }},
        {5, "AC1PHUG", {{"ACP"}, {"ACN"}}, n(6), [ac, link](const auto& d) {
             return std::vector<WantCard>{ac("ACP", 0, d[1], d[2], d[3], d[4], d[5], d[6]), link("ACN")};
         }},
        {5, "AC3PH", {{"AC3", 3}}, WithItems(n(7), {{1, K}}), [k, ac](const auto& d) {
             // The shift in the unit of the phase: a third of a period in seconds if item 5 is
             // above zero, otherwise 120 degrees.
             const double s = d[5] > 0 ? 1 / (3 * d[3]) : 120;
             return std::vector<WantCard>{ac("AC3A", k, d[2], d[3], d[4], d[5], d[6], d[7]),
                                          ac("AC3B", k, d[2], d[3], d[4] - s, d[5], d[6], d[7]),
                                          ac("AC3C", k, d[2], d[3], d[4] + s, d[5], d[6], d[7])};
         }},
        // A floating current source of three single phases in RMS values.
        {5, "ACSOURCE", {{"G", 3}, {"GN", 3}, {"GI", 3}},
         WithItems(n(20), {{1, "-1"}, {9, "0"}, {17, "0"}, {18, "2"}, {19, "1"}, {20, "1"}}), [ac](const auto& d) {
             // The factor 1 - 2 * j is 1 for node G and -1 for GN, and sqrt(2) turns RMS into
             // peak. Each phase uses its own items: for p = 2 these are amplitude 3, angle 7,
             // start 12 and stop 15.
             std::vector<WantCard> out;
             for (int j = 0; j < 2; ++j)
                 for (int p = 1; p <= 3; ++p)
                     out.push_back(ac(std::string(j ? "GN" : "G") + char('A' + p - 1), -1,
                                      d[size_t(p + 1)] * (1 - 2 * j) * std::sqrt(2.0), d[5], d[size_t(p + 5)], 0,
                                      d[size_t(p + 10)], d[size_t(p + 13)]));
             return out;
         }},
        // A floating three-phase voltage source, peak values, modulated.
        {5, "ACSRCMOD", {{"M", 3}, {"MN", 3}, {"MI", 3}, {"MC", 3}},
         WithItems(n(20), {{1, "0"}, {5, "60"}, {6, "15"}, {9, "0"}, {17, "0"}, {18, "1"}, {19, "0"}, {20, "1"}}),
         [ac, link](const auto& d) {
             // Each phase gives its modulation card, its source and its ground card before the
             // next phase begins. Phase a's items 2, 11 and 14 serve all three, and the angles are
             // 15, -105 and -225.
             std::vector<WantCard> out;
             for (int p = 1; p <= 3; ++p) {
                 const std::string phase(1, char('A' + p - 1));
                 out.push_back({"modulation", {{"node", "MC" + phase}}});
                 out.push_back(ac("M" + phase, 0, d[2], d[5], 15 - 120.0 * (p - 1), 0, d[11], d[14]));
                 out.push_back(link("MN" + phase));
             }
             return out;
         }},
        {5, "SURGE", {{"SURGE"}}, WithItems(n(6), {{1, K}}), [k, surge](const auto& d) {
             return std::vector<WantCard>{surge("SURGE", k, d[2], d[3], d[4], 0, 0, d[5], d[6])};
         }},
        {5, "TWOEXPF", {{"TWOI"}}, surgeItems(5, {{1, K}, {11, "0"}}), [k](const auto& d) {
             // In line, item 5 goes to the card as it is, and no fitted value appears.
             return std::vector<WantCard>{{"two_exp_in_line", {{"node", "TWOI"}, {"K", k}, {"tau1", d[3]},
                                                               {"tau2", d[4]}, {"third", d[5]}, {"amplitude", d[2]},
                                                               {"start", d[6]}, {"stop", d[7]}}}};
         }},
        {5, "TWOEXPF", {{"TWOF"}}, surgeItems(5, {{1, K}, {11, "1"}}), [k, surge, fit](const auto& d) {
             // The amplitude is divided by the fit's Item10, and Item8 and Item9 fill f21 and f31
             // in that order.
             const TSurgeFit f = fit(swTwoExp, d, 5);
             return std::vector<WantCard>{surge("TWOF", k, d[2] / f.Item10, f.Item8, f.Item9, 0, 0, d[6], d[7])};
         }},
        {5, "HEIDLER", {{"HEID"}}, WithItems(n(7), {{1, K}}), [k, surge](const auto& d) {
             return std::vector<WantCard>{surge("HEID", k, d[2], d[3], d[4], d[5], 0, d[6], d[7])};
         }},
        {5, "HEIDLERF", {{"HEII"}}, surgeItems(6, {{1, K}, {5, r.Pick({"2", "5", "9"})}, {11, "0"}}),
         [k](const auto& d) {
             // The exponent in item 5 moves the rest up by one: the third value is item 6 and the
             // times are items 7 and 8.
             return std::vector<WantCard>{{"heidler_in_line", {{"node", "HEII"}, {"K", k}, {"tau1", d[3]},
                                                               {"tau2", d[4]}, {"third", d[6]}, {"amplitude", d[2]},
                                                               {"n", d[5]}, {"start", d[7]}, {"stop", d[8]}}}};
         }},
        {5, "HEIDLERF", {{"HEIF"}}, surgeItems(6, {{1, K}, {5, r.Pick({"2", "5", "9"})}, {11, "1"}}),
         [k, surge, fit](const auto& d) {
             // Unlike the other two fitted forms, Heidler's amplitude is not divided. Here Item9
             // and Item10 are the shape values.
             const TSurgeFit f = fit(swHeidler, d, 6);
             return std::vector<WantCard>{surge("HEIF", k, d[2], f.Item9, f.Item10, d[5], 0, d[7], d[8])};
         }},
        {5, "STANDLER", {{"STAN"}}, WithItems(n(6), {{1, K}}), [k, surge](const auto& d) {
             // The f41 field holds a fixed -7777 for this form and not an item, so the shape has
             // only two values of its own.
             return std::vector<WantCard>{surge("STAN", k, d[2], d[3], d[4], -7777, 0, d[5], d[6])};
         }},
        {5, "STANDLERF", {{"STAI"}}, surgeItems(5, {{1, K}, {11, "0"}}), [k](const auto& d) {
             return std::vector<WantCard>{{"standler_in_line", {{"node", "STAI"}, {"K", k}, {"tau1", d[3]},
                                                                {"tau2", d[4]}, {"third", d[5]}, {"amplitude", d[2]},
                                                                {"start", d[6]}, {"stop", d[7]}}}};
         }},
        {5, "STANDLERF", {{"STAF"}}, surgeItems(5, {{1, K}, {11, "1"}}), [k, surge, fit](const auto& d) {
             // The fitted values are in the reverse order of the two-exponential form: Item9 goes
             // to f21 and Item8 to f31.
             const TSurgeFit f = fit(swStandler, d, 5);
             return std::vector<WantCard>{surge("STAF", k, d[2] / f.Item10, f.Item9, f.Item8, -7777, 0, d[6], d[7])};
         }},
        {5, "CIGRE", {{"CIGRE"}}, WithItems(n(7), {{1, K}}), [k, surge](const auto& d) {
             // CIGRE has its own fixed number, -8888, in f41, and its item 5 moves on to f51.
             return std::vector<WantCard>{surge("CIGRE", k, d[2], d[3], d[4], -8888, d[5], d[6], d[7])};
         }},
        {6, "TRAFO_I3", {{"TP", 3}, {"TQ"}, {"TS", 3}, {"TR"}}, WithItems(n(2), {{2, "0"}}), [ac](const auto& d) {
             // Each phase writes a source of the tiny amplitude 1e-20 and then the link card that
             // goes with it. TQ and TR are single nodes shared by the three phases, so their names
             // carry no phase letter.
             std::vector<WantCard> out;
             for (int p = 0; p < 3; ++p) {
                 out.push_back(ac(std::string("TP") + char('A' + p), 0, 1e-20, 50, 0, 0, -1, 10));
                 out.push_back({"ideal_link", {{"node", "TQ"}, {"ratio", d[1]}, {"n3", std::string("TS") + char('A' + p)},
                                               {"n4", "TR"}}});
             }
             return out;
         }},
        {6, "TRAFO_I", {{"UP"}, {"UQ"}, {"US"}, {"UR"}}, WithItems(n(2), {{2, "-1"}}), [ac](const auto& d) {
             // The same pair of cards for one phase. Item 2 is 0 in the row above and -1 here, and
             // it shows in neither row's cards.
             return std::vector<WantCard>{
                 ac("UP", 0, 1e-20, 50, 0, 0, -1, 10),
                 {"ideal_link", {{"node", "UQ"}, {"ratio", d[1]}, {"n3", "US"}, {"n4", "UR"}}}};
         }},
        {5, "TACSSOUR", {{"TAC", 3}}, WithItems(n(3), {{1, K}}), [k](const auto& d) {
             // One card a phase, which relies on the 3 that closes this row as its number of
             // phases.
             std::vector<WantCard> out;
             for (int p = 0; p < 3; ++p)
                 out.push_back({"tacs", {{"node", std::string("TAC") + char('A' + p)}, {"K", k}, {"start", d[2]},
                                         {"stop", d[3]}}});
             return out;
         }, 3},
        {5, "CTRL_VOLT", {{"CV"}, {"CVN"}}, n(2), [link](const auto& d) {
             return std::vector<WantCard>{
                 {"tacs", {{"node", "CV"}, {"K", 0.0}, {"start", d[1]}, {"stop", d[2]}}}, link("CVN")};
         }},
        {5, "SOUR_1", {{"T1"}}, WithItems(n(4), {{1, K}, {2, "0"}}), [k](const auto& d) {
             // The type is 1 because each row gets a deck of its own, where this is the first and
             // only type-1 source.
             return std::vector<WantCard>{
                 {"type1", {{"type", 1.0}, {"node", "T1"}, {"K", k}, {"start", d[3]}, {"stop", d[4]}}}};
         }},
        {34, "HFS", {{"H"}}, WithItems(n(7), {{1, K}}), [k, ac](const auto& d) {
             // Frequency comes before amplitude in the items, so they change places on the card:
             // d[3] and then d[2]. Seven items make two harmonics at the same node.
             return std::vector<WantCard>{ac("H", k, d[3], d[2], d[4], 0, 0, 0), ac("H", k, d[6], d[5], d[7], 0, 0, 0)};
         }},
        {49, "LF_PQ", {{"LF", 3}}, WithItems(n(6), {{4, "1"}}), [ac](const auto& d) {
             // The amplitude is the mean of the two limits, turned from kilovolts into volts.
             std::vector<WantCard> out;
             for (int p = 0; p < 3; ++p)
                 out.push_back(ac(std::string("LF") + char('A' + p), 0, (d[5] + d[6]) * 1000 / 2, 50, -120.0 * p, 0,
                                  -1, 1000));
             return out;
         }},
    };
    return rows;
}

} // namespace

TEST(DeckCardsSources, RandomValuesReadBackInTheirFields)
{
    // A fixed seed makes a failure repeatable. It is also handed to the round trip below.
    const unsigned seed = 20261214;
    RandomItems random(seed);
    const std::vector<TripRow> rows = tripRows(random);
    // One deck a component, so that every source card of a deck is its own.
    std::vector<std::unique_ptr<CardBench>> benches;
    // Filled in step with rows, so that decks[i] belongs to rows[i].
    std::vector<std::filesystem::path> decks;
    for (const TripRow& row : rows) {
        auto b = std::make_unique<CardBench>();
        // Every bench defines the variable, although only the AC1PH row uses it. The value must
        // agree with the 325 given to the round trip.
        SetVariables(*b, QStringLiteral("VAMP=325\n"));
        AddWithTexts<TRorazodSource>(*b, row.kind, row.support, row.nodes, row.items, row.phases);
        // Stops at the first form that is refused, since a missing deck would put the list of
        // paths out of step with the rows.
        ASSERT_TRUE(b->WriteDeck()) << row.support << ": " << LastError(*b);
        decks.push_back(b->DeckPath());
        // The list of decks holds only paths, so the bench that made each deck is kept until the
        // round trip has read them.
        benches.push_back(std::move(b));
    }
    ExpectRoundTrip(rows, decks, QStringLiteral("sources"), seed, {{"VAMP", 325}});
}

}  // namespace deck_cards_sources_test
