// Line cards, case by case: framing and dispatch, the packing of pi and R-L
// rows in both layouts, lengths and Variables, the forms that stay narrow,
// the distributed lines' options, length and matrix, and the three-phase
// line's sections, fault and CTs.
#include "tests/deck/lines/LinesFixture.h"

#include "model/components/Line3.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace deck_lines_cards_test {

using namespace rz;
using namespace rz::test;

namespace {

// Building blocks for expected cards. The tests compare whole cards as text, so a blank too many
// or too few fails just as a wrong number does.
std::string blanks(size_t n) { return std::string(n, ' '); }
// Left-justifies a node name in its six columns. The name may have at most six characters: the
// subtraction is unsigned, so a longer one would ask for a huge string and throw.
std::string n6(const std::string& name) { return name + blanks(6 - name.size()); }
// Right-justifies a value in a field of w columns: r(6, "12.") gives three blanks and "12.". As in
// n6, a text wider than the field throws.
std::string r(size_t w, const std::string& text) { return blanks(w - text.size()) + text; }
// A card head: type code, two nodes and the blank reference columns.
std::string head(const std::string& code, const std::string& a, const std::string& b)
{
    // With a type code of two characters the head is 2 + 6 + 6 + 12 = 26 columns, so the value
    // fields begin at column 27. Codes such as "1 " must carry their own blank.
    return code + n6(a) + n6(b) + blanks(12);
}
// Columns counted from 1 with both ends included, as card layouts are described: col(card, 27, 32)
// is substr(26, 6). A card that ends before `first` makes substr throw, and one that ends before
// `last` gives a shorter text.
std::string col(const std::string& card, size_t first, size_t last) { return card.substr(first - 1, last - first + 1); }

// One table entry: make builds the component in the bench it is handed and returns it, and cards
// is the complete expected output in order, framing cards included.
struct Case {
    const char* name;
    std::function<TRorazodComp*(CardBench&)> make;
    bool wide;
    std::vector<std::string> cards;
};

void runCases(const std::vector<Case>& cases)
{
    for (const Case& k : cases) {
        // A fresh bench for each case, so that components and header settings of one case cannot
        // show up in the next.
        CardBench d;
        TRorazodComp* c = k.make(d);
        EXPECT_EQ(LineCards(d, *c, k.wide), k.cards) << k.name;
    }
}

} // namespace

// A line of a name no card form is known for is refused by its Id and name,
// sorted or not, protected or not: no framing without its cards.
TEST(DeckLinesCards, ANameNoCardFormKnowsIsRefusedByIt)
{
    // Two of the four combinations run: sorted with an unprotected line, and unsorted with a
    // protected one.
    for (const bool sorted : {true, false}) {
        CardBench d;
        d.doc.Header.SortByCard = sorted;
        TRorazodComp* c = AddLine(d, 32, "LINEXX", LineNodes("LINEPI_1", "A"), {"1"});
        c->Protected = !sorted;
        c->Id = QStringLiteral("L4");
        try {
            LineCards(d, *c, false);
            ADD_FAILURE() << "written, sorted " << sorted;
        } catch (const EDeckError& e) {
            // rfind from position 0 compared with 0 is a prefix test: the message must begin with
            // this text, and what follows it is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Component L4 (LINEXX): no member of the standard library has this name", 0), 0u)
                << e.what();
        }
    }
}

TEST(DeckLinesCards, FramingAndDispatch)
{
    const std::string pi1 = head("1 ", "AS1", "AR1") + r(6, "1.") + r(6, "2.") + r(6, "3.");
    runCases({
        {"protected pi section, sorted",
         [](CardBench& d) {
             // The support name carries a folder, lower case and an extension, yet the expected
             // card is the plain LINEPI_1 one, so the lookup has to see through these three. The
             // fourth item is the length 1, which leaves 1, 2 and 3 as they are.
             TRorazodComp* c = AddLine(d, 32, "dir/linepi_1.sup", LineNodes("LINEPI_1", "A"), {"1", "2", "3", "1"});
             c->Protected = true;
             return c;
         },
         false, {"$LISTOFF", pi1, "$LISTON"}},
        {"a three-phase line with a pi key is that pi model",
         [](CardBench& d) {
             // Kind 55 instead of 32 with the same support name: the expected card does not
             // change, so the name decides the form here and not the kind.
             TRorazodComp* c = AddLine(d, 55, "LINEPI_1", LineNodes("LINEPI_1", "A"), {"1", "2", "3", "1"});
             return c;
         },
         false, {pi1}},
    });
}

TEST(DeckLinesCards, NPhasePi)
{
    // Adds a LINEPI_N whose items are the numbers 1, 2, 3 and so on, so that a printed value tells
    // which item it came from. Callers then set the last item, the length, to 0 to keep the values
    // unscaled.
    const auto nPhase = [](CardBench& d, int phases, int items, bool single) {
        std::vector<std::string> data;
        for (int i = 1; i <= items; ++i)
            data.push_back(std::to_string(i));
        // With the single-phase icon each phase has its own node, the left ends first and then the
        // right ends. Otherwise the left nodes A, B and C hold 3 + 3 + 1 = 7 phases and D, E and F
        // the same on the right, so phase 4 runs from BA to EA.
        std::vector<CardNode> nodes = single ? std::vector<CardNode>{{"P1"}, {"P2"}, {"Q1"}, {"Q2"}}
                                             : std::vector<CardNode>{{"A", 3}, {"B", 3}, {"C"}, {"D", 3}, {"E", 3}, {"F"}};
        TRorazodComp* c = AddLine(d, 32, "LINEPI_N", nodes, data, phases);
        c->SinglePhaseIcon = single;
        return c;
    };
    // Items 1..n, the last one the length 0: unscaled, so element k holds
    // 3k-2, 3k-1 and 3k until the items run out.
    const auto e = [](int k) {
        return r(6, std::to_string(3 * k - 2) + ".") + r(6, std::to_string(3 * k - 1) + ".") +
               r(6, std::to_string(3 * k) + ".");
    };
    CardBench d0;
    EXPECT_EQ(LineCards(d0, *nPhase(d0, 0, 4, false), false), std::vector<std::string>{}) << "no phases";

    CardBench d1;
    // Row p of the lower triangle has p elements, so two phases need three elements, nine values
    // and a length. With seven items the third element finds none of its values.
    TRorazodComp* two = nPhase(d1, 2, 7, true);
    two->SetDataText(7, QStringLiteral("0"));
    EXPECT_EQ(LineCards(d1, *two, false),
              (std::vector<std::string>{" 1" + n6("P1") + n6("Q1") + blanks(12) + e(1),
                                        " 2" + n6("P2") + n6("Q2") + blanks(12) + e(2) + blanks(18)}))
        << "single-phase icon, too few items: the missing fields blank (item 7 is the length)";

    CardBench d7;
    // Seven phases have 28 elements, which is 84 values. The length is taken from the last of the
    // 87 items, so items 85 and 86 appear on no card.
    TRorazodComp* seven = nPhase(d7, 7, 29 * 3, false);
    seven->SetDataText(87, QStringLiteral("0"));
    const std::vector<std::string> cards = LineCards(d7, *seven, false);
    // Narrow cards hold three elements: rows 1 to 3 take one card, rows 4 to 6 two and row 7
    // three, 3 + 6 + 3 = 12. The first card of each row is therefore at 0, 1, 2, 3, 5, 7 and 9, as
    // in rowCard below.
    ASSERT_EQ(cards.size(), 12u);
    const char* buses[7][2] = {{"AA", "DA"}, {"AB", "DB"}, {"AC", "DC"}, {"BA", "EA"}, {"BB", "EB"}, {"BC", "EC"},
                               {"C", "F"}};
    const size_t rowCard[7] = {0, 1, 2, 3, 5, 7, 9};
    for (int p = 1; p <= 7; ++p)
        EXPECT_EQ(cards[rowCard[p - 1]].substr(0, 26), r(2, std::to_string(p)) + n6(buses[p - 1][0]) +
                                                           n6(buses[p - 1][1]) + blanks(12))
            << "row " << p;
    // The element counter runs on: row 7 holds elements 22 to 28.
    EXPECT_EQ(cards[9], head(" 7", "C", "F") + e(22) + e(23) + e(24));
    // Continuation cards leave the 26 head columns blank, so their values stand under those of the
    // row's first card.
    EXPECT_EQ(cards[10], blanks(26) + e(25) + e(26) + e(27));
    EXPECT_EQ(cards[11], blanks(26) + e(28));

    CardBench dw;
    TRorazodComp* wideLine = nPhase(dw, 2, 10, true);
    wideLine->SetDataText(10, QStringLiteral("0"));
    // Three wide fields of 16 columns end at column 26 + 48 = 74, which leaves no room for a
    // second element. Row 1 gives one card and row 2 gives two.
    const std::vector<std::string> wide = LineCards(dw, *wideLine, true);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[2], blanks(26) + r(16, "7.") + r(16, "8.") + r(16, "9.")) << "wide: one element a card";
}

TEST(DeckLinesCards, LengthAndVariables)
{
    // R holds the Variable RV = 2.5, L the number 3.
    struct Row {
        // A length above 1e-9 and other than 1 multiplies the values: at length 4, R is 2.5 * 4 =
        // 10 and L is 3 * 4 = 12. A product can't be written as the Variable's name, so the name
        // survives just where nothing is scaled, filled with underscores to the width of its
        // field.
        const char* name;
        const char* length;
        std::string r, l;
    } rows[] = {
        {"length below 1e-9: unscaled, the Variable's name", "-3", "RV____", r(6, "3.")},
        {"length 0: unscaled, the Variable's name", "0", "RV____", r(6, "3.")},
        {"length exactly 1: the Variable's name", "1", "RV____", r(6, "3.")},
        {"any other length: the products", "4", r(6, "10."), r(6, "12.")},
    };
    for (const Row& row : rows) {
        CardBench d;
        SetVariables(d, QStringLiteral("RV=2.5\n"));
        TRorazodComp* c = AddLine(d, 32, "LINEPI_1", LineNodes("LINEPI_1", "A"), {"RV", "3", "0", row.length});
        const std::vector<std::string> cards = LineCards(d, *c, false);
        ASSERT_EQ(cards.size(), 1u) << row.name;
        EXPECT_EQ(col(cards[0], 27, 32), row.r) << row.name;
        EXPECT_EQ(col(cards[0], 33, 38), row.l) << row.name;
    }
    CardBench d;
    SetVariables(d, QStringLiteral("LX=0.7\n"));
    std::vector<std::string> items(28, "1");
    // The 28 items are six R, then 21 L by columns, then the length. Column 1 of L takes items 7
    // to 12, so L22 is item 13. The length is 1, so the name is kept.
    items[13 - 1] = "LX"; // L22
    TRorazodComp* c = AddLine(d, 31, "LINERL_6", LineNodes("LINERL_6", "A"), items);
    // Row 2 holds two elements of R (6 columns) and L (12 columns). The first fills columns 27 to
    // 44 and the R of the second 45 to 50, which puts L22 in 51 to 62. In the wide layout the
    // second element has a card of its own, with L in 43 to 58.
    EXPECT_EQ(col(LineCards(d, *c, false)[1], 51, 62), "LX__________") << "narrow LINERL_6";
    EXPECT_EQ(col(LineCards(d, *c, true)[2], 43, 58), "LX______________") << "wide LINERL_6";
}

// For these two models a length of 0 is a real zero: the items are 1.5, yet the cards must show
// 0.0. This differs from LINEPI_1, where a length of 0 leaves the values unscaled.
TEST(DeckLinesCards, ZeroLengthSequenceModels)
{
    for (const char* key : {"LINEPI6S", "LINERL6S"}) {
        CardBench d;
        const bool pi = std::string(key) == "LINEPI6S";
        std::vector<std::string> items(size_t(LineItemCount(key)), "1.5");
        items.back() = "0";
        TRorazodComp* c = AddLine(d, pi ? 32 : 31, key, LineNodes(key, "A"), items);
        for (bool wide : {false, true}) {
            const std::vector<std::string> cards = LineCards(d, *c, wide);
            // Six phases have 21 elements: one a card when wide, three a card when narrow, which
            // gives 1 + 1 + 1 + 2 + 2 + 2 = 9 cards.
            EXPECT_EQ(cards.size(), wide ? 21u : 9u) << key;
            for (const std::string& card : cards) {
                // Every value field right-justified "0.0": the fields split
                // at the blanks, and as many of them as the card has columns for.
                const size_t columns = card.size() - 26;
                // A narrow pi element is three fields of 6 columns, a narrow R-L element a field
                // of 6 and one of 12. An R-L card with 36 value columns thus has 36 / 18 * 2 = 4
                // fields.
                const size_t fields = wide ? columns / 16 : pi ? columns / 6 : columns / 18 * 2;
                std::istringstream in(card.substr(26));
                size_t zeros = 0;
                for (std::string t; in >> t;)
                    zeros += t == "0.0";
                EXPECT_EQ(zeros, fields) << key << ": " << card;
                // The count above would not notice blanks after the last value, so the card must
                // also end in the digit itself.
                EXPECT_EQ(card.back(), '0') << key << ": " << card;
            }
        }
    }
}

// The second item is a reactance. At length 2 it is 1.570796325 * 2 = 3.14159265 ohms, and with
// Xopt 0 it is divided by 2 * pi * 50 to give 0.01 H, printed as 10 mH. With Xopt 50 the ohms are
// printed, cut to what six or sixteen columns can hold.
TEST(DeckLinesCards, CablePhases)
{
    struct Row {
        const char* name;
        double xopt;
        bool wide;
        std::string first;
    } rows[] = {
        {"Xopt 0 at 50 Hz: mH", 0, false,
         head(" 1", "AS1A", "AR1A") + r(6, "2.") + r(6, "10.") + blanks(6) + blanks(35) + "1"},
        {"Xopt 50: the reactance itself", 50, false,
         head(" 1", "AS1A", "AR1A") + r(6, "2.") + r(6, "3.1416") + blanks(6) + blanks(35) + "1"},
        {"wide", 50, true,
         head(" 1", "AS1A", "AR1A") + r(16, "2.") + r(16, "3.14159265") + blanks(16) + blanks(5) + "1"},
    };
    for (const Row& row : rows) {
        CardBench d;
        d.doc.Header.Xopt = row.xopt;
        d.doc.Header.SysFreq = 50;
        TRorazodComp* c = AddLine(d, 32, "PI_CAB3S", LineNodes("PI_CAB3S", "A"), {"1", "1.570796325", "0", "2"});
        // The output request goes to column 80 in both layouts: 26 + 18 + 35 blanks when narrow,
        // 26 + 48 + 5 when wide.
        c->Output = 1;
        const std::vector<std::string> cards = LineCards(d, *c, row.wide);
        ASSERT_EQ(cards.size(), 3u) << row.name;
        EXPECT_EQ(cards[0], row.first) << row.name;
        EXPECT_EQ(cards[2].substr(0, 14), " 1" + n6("AS1C") + n6("AR1C")) << row.name;
    }
}

TEST(DeckLinesCards, RLSlots)
{
    // Items 1..T are R, T+1..2T are L; length 0 leaves them as they are.
    const auto items = [](int n) {
        // n phases have T = n(n+1)/2 elements, so n(n+1) numbers cover R and L: 20 for four phases
        // with T = 10, 30 for five with T = 15.
        std::vector<std::string> v;
        for (int i = 1; i <= n * (n + 1); ++i)
            v.push_back(std::to_string(i));
        v.push_back("0");
        return v;
    };
    // Element k as its R and L, where t is the T of the model: rl4(7, 10) gives "7." and "17.".
    const auto rl4 = [](int k, int t) { return r(6, std::to_string(k) + ".") + r(6, std::to_string(t + k) + "."); };
    CardBench d4;
    const std::vector<std::string> four = LineCards(d4, *AddLine(d4, 31, "LINERL_4", LineNodes("LINERL_4", "A"), items(4)), false);
    ASSERT_EQ(four.size(), 5u);
    // Row 4 begins at element 7, after the 1 + 2 + 3 elements of the rows above. The six blanks
    // between elements are a third slot left empty. LINERL_4 leaves it off after the last element
    // of a card, while LINERL_5 below keeps it there too.
    EXPECT_EQ(four[3], head("54", "AS4", "AR4") + rl4(7, 10) + blanks(6) + rl4(8, 10) + blanks(6) + rl4(9, 10));
    EXPECT_EQ(four[4], blanks(26) + rl4(10, 10));

    CardBench d5;
    const std::vector<std::string> five = LineCards(d5, *AddLine(d5, 31, "LINERL_5", LineNodes("LINERL_5", "A"), items(5)), false);
    ASSERT_EQ(five.size(), 7u);
    EXPECT_EQ(five[5], head("55", "AS5", "AR5") + rl4(11, 15) + blanks(6) + rl4(12, 15) + blanks(6) + rl4(13, 15) +
                           blanks(6));
    EXPECT_EQ(five[6], blanks(26) + rl4(14, 15) + blanks(6) + rl4(15, 15) + blanks(6));

    // The six-phase model: R on the diagonal only, L by columns.
    CardBench d6;
    // Items 1 to 6 are the diagonal R. The L columns begin at items 7, 13, 18, 22, 25 and 27, so
    // row 3 reads L31 = 9, L32 = 14 and L33 = 18, with R33 = 3 on the diagonal.
    std::vector<std::string> six;
    for (int i = 1; i <= 27; ++i)
        six.push_back(std::to_string(i));
    six.push_back("0");
    TRorazodComp* c6 = AddLine(d6, 31, "LINERL_6", LineNodes("LINERL_6", "A"), six);
    const auto l12 = [](const char* v) { return r(12, v); };
    const std::vector<std::string> narrow = LineCards(d6, *c6, false);
    ASSERT_EQ(narrow.size(), 9u);
    EXPECT_EQ(narrow[0], head("51", "AS1A", "AR1A") + r(6, "1.") + l12("7."));
    EXPECT_EQ(narrow[2], head("53", "AS1C", "AR1C") + blanks(6) + l12("9.") + blanks(6) + l12("14.") + r(6, "3.") +
                             l12("18."));
    EXPECT_EQ(narrow[7], head("56", "AS2C", "AR2C") + blanks(6) + l12("12.") + blanks(6) + l12("17.") + blanks(6) +
                             l12("21."));
    EXPECT_EQ(narrow[8], blanks(26) + blanks(6) + l12("24.") + blanks(6) + l12("26.") + r(6, "6.") + l12("27."));
    const std::vector<std::string> wide = LineCards(d6, *c6, true);
    // One element a card: row 2 takes cards 1 and 2, row 3 cards 3 to 5, and the last card is the
    // diagonal element of row 6.
    ASSERT_EQ(wide.size(), 21u);
    EXPECT_EQ(wide[1], head("52", "AS1B", "AR1B") + blanks(16) + r(16, "8."));
    EXPECT_EQ(wide[2], blanks(26) + r(16, "2.") + r(16, "13.")) << "the diagonal: R and L";
    EXPECT_EQ(wide[4], blanks(42) + r(16, "14.")) << "off the diagonal: R blank";
    EXPECT_EQ(wide[20], blanks(26) + r(16, "6.") + r(16, "27."));
}

// These four models must give the same narrow cards whether the wide layout is asked for or not,
// so the expected texts don't depend on `wide`.
TEST(DeckLinesCards, NarrowInEitherLayout)
{
    for (bool wide : {false, true}) {
        CardBench d;
        TRorazodComp* s3 = AddLine(d, 31, "LINESY_3", LineNodes("LINESY_3", "A"), {"1", "2", "3", "4", "0"});
        EXPECT_EQ(LineCards(d, *s3, wide), (std::vector<std::string>{head("51", "AS1A", "AR1A") + r(6, "1.") + r(12, "2."),
                                                                    head("52", "AS1B", "AR1B") + r(6, "3.") + r(12, "4."),
                                                                    "53" + n6("AS1C") + n6("AR1C")}));
        // The length 2 doubles items 3 and 4 to 6 and 8 on the second card. The last card carries
        // nodes alone and ends after them, without padding.
        TRorazodComp* s6 = AddLine(d, 31, "LINERL6N", LineNodes("LINERL6N", "B"), {"1", "2", "3", "4", "2"});
        const std::vector<std::string> six = LineCards(d, *s6, wide);
        ASSERT_EQ(six.size(), 6u);
        EXPECT_EQ(six[1], head("52", "BS1B", "BR1B") + r(6, "6.") + r(12, "8."));
        EXPECT_EQ(six[5], "56" + n6("BS2C") + n6("BR2C"));
        TRorazodComp* z = AddLine(d, 31, "LINERL012", LineNodes("LINERL012", "C"), {"1", "2", "3", "4", "5", "6", "0"});
        z->Output = 3;
        // "MODEL Z0Z1Z2" is twelve characters long and takes the place of the blank reference
        // columns on the first card, so the values still start at column 27.
        EXPECT_EQ(LineCards(d, *z, wide),
                  (std::vector<std::string>{"51" + n6("CS1A") + n6("CR1A") + "MODEL Z0Z1Z2" + r(6, "1.") + r(12, "2.") + blanks(35) + "3",
                                            head("52", "CS1B", "CR1B") + r(6, "3.") + r(12, "4.") + blanks(35) + "3",
                                            head("53", "CS1C", "CR1C") + r(6, "5.") + r(12, "6.") + blanks(35) + "3"}));
        std::vector<std::string> f(19, "1");
        // R22 is item 5, the middle of the second row of [R]. Its blank is expected on the third
        // of the six matrix cards, so the row cards of [R] and [L] alternate.
        f[4] = "0"; // R22
        TRorazodComp* full = AddLine(d, 31, "LINERL3F", LineNodes("LINERL3F", "D"), f);
        const std::vector<std::string> cards = LineCards(d, *full, wide);
        ASSERT_EQ(cards.size(), 9u);
        EXPECT_EQ(cards[0], "51" + n6("DS1A") + n6("DR1A") + "MODEL [R][L]" + blanks(53) + "0");
        EXPECT_EQ(cards[1], "52" + n6("DS1B") + n6("DR1B") + blanks(65) + "0");
        EXPECT_EQ(cards[5], r(12, "1.") + blanks(12) + r(12, "1.")) << "a zero entry leaves its field blank";
    }
}

// Items of the distributed lines come as mode values, length, two option digits and, for the
// LINEZU forms, the complex matrix: 9 + 1 + 2 + 18 = 30 items for three phases and 6 + 1 + 2 + 8 =
// 17 for two.
TEST(DeckLinesCards, DistributedOptionsLengthAndMatrix)
{
    CardBench d;
    TRorazodComp* t3 =
        AddLine(d, 33, "LINEZT_3", LineNodes("LINEZT_3", "A"), {"0.05", "0.01", "0.9", "1.1", "0.012", "0.011", "100", "1", "0"});
    t3->Output = 2;
    const std::vector<std::string> zt3 = LineCards(d, *t3, false);
    ASSERT_EQ(zt3.size(), 3u);
    EXPECT_EQ(zt3[0].size(), 80u);
    EXPECT_EQ(col(zt3[0], 51, 54), " 1 0");
    // The first card takes the second item of each pair, .01, 1.1 and .011. After the length in
    // columns 45 to 50 come the two options, and the output request stands in column 80.
    EXPECT_EQ(zt3[0], head("-1", "AS1A", "AR1A") + r(6, ".01") + r(6, "1.1") + r(6, ".011") + r(6, "100.") + " 1 0" +
                          blanks(25) + "2");
    EXPECT_EQ(zt3[2], "-3" + n6("AS1C") + n6("AR1C") + blanks(65) + "2");

    std::vector<std::string> u3(30, "0.5");
    u3[9] = "100";
    u3[10] = "0";
    u3[11] = "1";
    u3[12] = "0"; // T11 real part
    u3[0] = "0";  // R' of mode 3 (the third column of [Ti])
    TRorazodComp* zu3 = AddLine(d, 33, "LINEZU_3", LineNodes("LINEZU_3", "B"), u3);
    // Starts as true so that the check below proves LineCards has set it.
    bool wideAfter = true;
    const std::vector<std::string> wide = LineCards(d, *zu3, true, &wideAfter);
    // Three branch cards, the $VINTAGE card and six matrix cards, a real and an imaginary part for
    // each of the three rows.
    ASSERT_EQ(wide.size(), 10u);
    EXPECT_FALSE(wideAfter) << "the matrix leaves the stream narrow";
    for (int p = 0; p < 3; ++p) {
        // The item is 100 but the cards say -100. with options 0 and 1. Below, LINEZU_2 turns -100
        // with options 2 and 1 into 100., while 50 with options 0 and 0 stays 50., so the sign
        // does not follow from the item alone.
        EXPECT_EQ(col(wide[size_t(p)], 63, 74), r(12, "-100.")) << p;
        // Two columns for each option, then a 3 in column 79 and the output request in column 80.
        // The narrow LINEZU_2 card below has the matching number, 2, in columns 55 and 56 instead.
        EXPECT_EQ(col(wide[size_t(p)], 75, 80), " 0 130") << p;
    }
    EXPECT_EQ(col(wide[2], 27, 38), blanks(12)) << "a zero R' leaves its field blank";
    EXPECT_EQ(col(wide[1], 27, 38), r(12, ".5"));
    // The matrix rows are narrow cards, so the wide layout has to be switched off before them. A
    // narrow deck needs no such card, which is why LINEZU_2 below gives 2 + 4 = 6 cards.
    EXPECT_EQ(wide[3], "$VINTAGE,0");
    EXPECT_EQ(wide[4], r(12, "0.0") + r(12, "0.5") + r(12, "0.5")) << "a zero in the matrix is printed";
    for (size_t i = 5; i < 10; ++i)
        EXPECT_EQ(wide[i], r(12, "0.5") + r(12, "0.5") + r(12, "0.5"));

    std::vector<std::string> u2(17, "0.25");
    u2[6] = "-100";
    u2[7] = "2";
    u2[8] = "1";
    TRorazodComp* zu2 = AddLine(d, 33, "LINEZU_2", LineNodes("LINEZU_2", "C"), u2);
    const std::vector<std::string> narrow = LineCards(d, *zu2, false);
    ASSERT_EQ(narrow.size(), 6u);
    EXPECT_EQ(narrow[0], head("-1", "CS1", "CR1") + r(6, ".25") + r(6, ".25") + r(6, ".25") + r(6, "100.") + " 2 1" +
                             " 2" + blanks(23) + "0");
    EXPECT_EQ(narrow[1].substr(0, 14), "-2" + n6("CS2") + n6("CR2"));
    EXPECT_EQ(narrow[2], r(12, "0.25") + r(12, "0.25"));

    // The wide single-phase card carries its conductance option like the others.
    TRorazodComp* t1 = AddLine(d, 33, "LINEZT_1", LineNodes("LINEZT_1", "D"), {"0.05", "0.9", "0.012", "LEN", "0", "1"});
    SetVariables(d, QStringLiteral("LEN=50\n"));
    const std::vector<std::string> one = LineCards(d, *t1, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(col(one[0], 63, 80), "LEN_________ 0 1 0") << "a Variable length keeps its name";
    std::vector<std::string> u2v(17, "0.25");
    u2v[6] = "LEN";
    u2v[7] = "0";
    u2v[8] = "0";
    TRorazodComp* zu2v = AddLine(d, 33, "LINEZU_2", LineNodes("LINEZU_2", "E"), u2v);
    // Unlike LINEZT_1 above, this form writes the Variable's value, 50, in place of its name.
    EXPECT_EQ(col(LineCards(d, *zu2v, false)[0], 45, 50), r(6, "50.")) << "an untransposed length is a number";
}

TEST(DeckLinesCards, OptionsOfOneColumnOrTheDeckStops)
{
    // Both values need two characters where the option has room for one digit, so the deck is
    // refused and not written with a shifted or cut field.
    for (const char* value : {"10", "-1"}) {
        CardBench d;
        TRorazodComp* c = AddLine(d, 33, "LINEZT_1", LineNodes("LINEZT_1", "A"), {"0.05", "0.9", "0.012", "50", value, "0"});
        (void)c;
        EXPECT_FALSE(d.WriteDeck()) << value;
        EXPECT_NE(LastError(d).find("component LINEZT_1 at node AS1: the option ILINE (item 5)"), std::string::npos)
            << LastError(d);
    }
}

TEST(DeckLinesCards, ZeroDivisorsAndFaultsBeyondTheEndsStopTheDeck)
{
    struct Row {
        const char* name;
        std::function<void(CardBench&)> make;
        const char* message;
    } rows[] = {
        {"cable phases at 0 Hz",
         [](CardBench& d) {
             // Xopt 0 asks for millihenries, and that conversion divides the reactance by the
             // power frequency.
             d.doc.Header.Xopt = 0;
             d.doc.Header.SysFreq = 0;
             AddLine(d, 32, "PI_CAB3S", LineNodes("PI_CAB3S", "A"), {"1", "1", "0", "2"});
         },
         "component PI_CAB3S at node AS1A: the power frequency is 0"},
        {"CT without magnetising inductance", [](CardBench& d) { AddLine3(d, {{18, "0"}, {21, "0"}}); },
         "component LINE3 at node LA: the CT's magnetising inductance (item 21)"},
        {"CT without saturated inductance", [](CardBench& d) { AddLine3(d, {{24, "0"}, {29, "0"}}); },
         "component LINE3 at node LA: the CT's magnetising inductance (item 27) and saturated inductance (item 29)"},
        {"fault beyond the right end", [](CardBench& d) { AddLine3(d, {{30, "9"}, {31, "100.01"}}); },
         "component LINE3 at node LA: the fault position (item 31) must lie within 0 and 100 %"},
        {"fault before the left end", [](CardBench& d) { AddLine3(d, {{30, "1"}, {31, "-0.5"}}); },
         "component LINE3 at node LA: the fault position (item 31) must lie within 0 and 100 %"},
    };
    for (const Row& row : rows) {
        CardBench d;
        // The switch writer is replaced by one that writes nothing, so a refusal found here does
        // not come from the switch cards.
        d.zod.Writers.WriteSwitchCards = [](TZodFile&, TCardStream&, TCardStream&) {};
        row.make(d);
        EXPECT_FALSE(d.WriteDeck()) << row.name;
        EXPECT_NE(LastError(d).find(row.message), std::string::npos) << row.name << ": " << LastError(d);
    }
}

TEST(DeckLinesCards, ThreePhaseLineSectionsAndEnds)
{
    // Lumped sections: the first card of each phase row gives the section's
    // ends; the values of one section at 100 km are known numbers.
    struct Case {
        // Each entry changes some items of a default three-phase line, keyed by item number. A
        // breaker (item 10 at 0) or a label flag moves the end to an inner node such as LIA, a CT
        // (item 24 at 0) to RCA, and a fault strictly between the ends cuts the line into two
        // sections, giving six row cards.
        const char* name;
        std::map<int, std::string> items;
        uint8_t leftFlag, rightFlag;
        std::vector<std::string> buses; // BUS1 BUS2 of each row card, in order
        // The positions 0 and 100 % are allowed: the line stays in one section, but the three
        // fault resistances are still written.
        int faultCards;
    } cases[] = {
        {"no breakers, CTs, labels or fault", {}, 0, 0, {"LA RA", "LB RB", "LC RC"}, 0},
        {"left breaker", {{10, "0"}}, 0, 0, {"LIA RA", "LIB RB", "LIC RC"}, 0},
        {"left label without breaker", {}, 1, 0, {"LIA RA", "LIB RB", "LIC RC"}, 0},
        {"right CT", {{24, "0"}}, 0, 0, {"LA RCA", "LB RCB", "LC RCC"}, 0},
        {"type 9 at 30 %", {{30, "9"}, {31, "30"}}, 0, 0,
         {"LA FPA", "LB FPB", "LC FPC", "FPA RA", "FPB RB", "FPC RC"}, 3},
        {"type 12 at 50 %", {{30, "12"}, {31, "50"}}, 0, 0,
         {"LA FNA", "LB FPB", "LC FPC", "FPA RA", "FPB RB", "FPC RC"}, 3},
        {"type 17 at 50 %", {{30, "17"}, {31, "50"}}, 0, 0,
         {"LA FPA", "LB FNB", "LC FNC", "FPA RA", "FPB RB", "FPC RC"}, 3},
        {"type 1 at 0 %: one section, fault resistances all the same", {{30, "1"}, {31, "0"}}, 0, 0,
         {"LA RA", "LB RB", "LC RC"}, 3},
        {"type 15 at 100 %", {{30, "15"}, {31, "100"}}, 0, 0, {"LA RA", "LB RB", "LC RC"}, 3},
    };
    for (const Case& k : cases) {
        CardBench d;
        TRorazodComp* l = AddLine3(d, k.items, k.leftFlag, k.rightFlag);
        const std::vector<std::string> cards = LineCards(d, *l, false);
        std::vector<std::string> buses;
        int faults = 0;
        for (const std::string& card : cards) {
            const std::string code = card.substr(0, 2);
            // These codes mark the first card of a row of a lumped section. Continuation cards and
            // fault resistances have blanks there and are passed over.
            if (code == "1 " || code == "2 " || code == "3 ")
                buses.push_back(card.substr(2, 6).substr(0, card.substr(2, 6).find(' ')) + " " +
                                card.substr(8, 6).substr(0, card.substr(8, 6).find(' ')));
            // A fault resistance has no type code and ends at the common node FS, in columns 9 to
            // 14.
            if (code == "  " && card.substr(8, 6) == n6("FS"))
                ++faults;
        }
        EXPECT_EQ(buses, k.buses) << k.name;
        EXPECT_EQ(faults, k.faultCards) << k.name;
    }
    CardBench d;
    TRorazodComp* l = AddLine3(d, {});
    const std::vector<std::string> cards = LineCards(d, *l, false);
    ASSERT_EQ(cards.size(), 3u);
    // Self (100 km): R (0.3 + 0.06) / 3 * 100 = 12, L 150, C 1.067; mutual
    // R 9, L 60, C -0.1333.
    EXPECT_EQ(cards[0], head("1 ", "LA", "RA") + r(6, "12.") + r(6, "150.") + r(6, "1.0667"));
    // Self values are (first + 2 * second) / 3 and mutual ones (first - second) / 3, times 100 km,
    // from the two sets that the distributed form prints below. L is (2.7 + 1.8) / 3 * 100 = 150
    // and (2.7 - 0.9) / 3 * 100 = 60. Row 3 lists its two mutual elements and then the self one,
    // and -0.1333 loses a digit to fit six columns.
    EXPECT_EQ(cards[2], head("3 ", "LC", "RC") + r(6, "9.") + r(6, "60.") + r(6, "-0.133") + r(6, "9.") +
                            r(6, "60.") + r(6, "-0.133") + r(6, "12.") + r(6, "150.") + r(6, "1.0667"));
}

TEST(DeckLinesCards, ThreePhaseLineDistributedAndCTs)
{
    CardBench d;
    // Item 8 set to 2, and to 3 further down, gives distributed cards with the data per unit
    // length, so the length stands on the card and is not multiplied in.
    TRorazodComp* whole = AddLine3(d, {{8, "2"}});
    EXPECT_EQ(LineCards(d, *whole, false),
              (std::vector<std::string>{head("-1", "LA", "RA") + r(6, "0.3") + r(6, "2.7") + r(6, "0.008") + r(6, "100.") + " 0 0",
                                        head("-2", "LB", "RB") + r(6, "0.03") + r(6, "0.9") + r(6, "0.012") + r(6, "100.") + " 0 0",
                                        "-3" + n6("LC") + n6("RC")}));
    TRorazodComp* split = AddLine3(d, {{8, "3"}, {30, "9"}, {31, "25"}});
    const std::vector<std::string> wide = LineCards(d, *split, true);
    // The fault at 25 % splits the 100 km into sections of 25 and 75 km, three cards each,
    // followed by three fault resistances. Those start at the FN nodes, while the sections meet at
    // the FP nodes.
    ASSERT_EQ(wide.size(), 9u);
    EXPECT_EQ(wide[0], head("-1", "LA", "FPA") + r(12, "0.3") + r(12, "2.7") + r(12, "0.008") + r(12, "25.") + " 0 0");
    EXPECT_EQ(wide[4], head("-2", "FPB", "RB") + r(12, "0.03") + r(12, "0.9") + r(12, "0.012") + r(12, "75.") + " 0 0");
    EXPECT_EQ(wide[6], head("  ", "FNA", "FS") + r(16, ".5") + blanks(37) + "2");

    // Left CT behind a breaker: primary from the inner node to the CT's
    // line side; the characteristic points (2, 1) and (102, 2).
    TRorazodComp* ct = AddLine3(d, {{10, "0"}, {18, "0"}});
    const std::vector<std::string> cards = LineCards(d, *ct, false);
    // In order: three line cards, three secondary resistances, three transformer cards for each of
    // the three phases, the characteristic of phase A on four cards, and one card each for phases
    // B and C.
    ASSERT_EQ(cards.size(), 3u + 3u + 9u + 4u + 2u);
    EXPECT_EQ(cards[0].substr(0, 14), "1 " + n6("LCA") + n6("RA"));
    // The blank second node is ground: the resistance loads the CT's secondary node LSA.
    EXPECT_EQ(cards[3], head("  ", "LSA", "") + r(6, "2.") + blanks(47) + "2");
    EXPECT_EQ(cards[6], "  IDEAL TRANSFORMER");
    EXPECT_EQ(cards[7], " 1" + n6("LIA") + n6("LCA") + blanks(24) + r(6, "1."));
    // The windings have 1 and 400 as their ratio, with the secondary from LSA to ground.
    EXPECT_EQ(cards[8], " 2" + n6("LSA") + blanks(30) + r(6, "400."));
    EXPECT_EQ(cards[15], "98" + n6("LSA") + blanks(18) + r(6, "2.") + r(6, "1.") + blanks(41) + "2");
    EXPECT_EQ(cards[16], r(16, "2.") + r(16, "1."));
    EXPECT_EQ(cards[17], r(16, "102.") + r(16, "2."));
    // 9999 ends the list of points. Without it the cards that follow would be read as further
    // points.
    EXPECT_EQ(cards[18], r(16, "9999."));
    // Phases B and C name LSA in the reference columns and so take over the characteristic of
    // phase A without repeating its points.
    EXPECT_EQ(cards[20], "98" + n6("LSC") + blanks(6) + n6("LSA") + blanks(59) + "2");
}

} // namespace deck_lines_cards_test
