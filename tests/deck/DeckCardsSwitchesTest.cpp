// Switch cards: every card form in one golden deck; reclosing time switches,
// the three-phase line's breakers and fault switches, the current probe, the
// n-diode, statistic and systematic switches and their files, protection
// brackets, and the fault positions that stop a deck.
#include "deck/SwitchCards.h"

#include "model/components/DiodeN.h"
#include "model/components/Line3.h"
#include "model/components/Probe.h"
#include "model/components/StatSyst.h"
#include "model/components/Switch.h"
#include "tests/deck/GoldenDeckFixture.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <utility>

#include <map>

namespace deck_cards_switches_test {

using namespace rz;
using namespace rz::test;

namespace {

// The cards of c; what went to the slave file follows a marker line.
std::vector<std::string> switchCards(CardBench& d, TRorazodComp& c)
{
    // Works on one component and calls the switch writer directly, so WriteDeck's checks and the
    // other card writers take no part. The streams are local, so a second call on the same bench
    // returns just the new component's cards.
    d.Prepare(&c);
    CardStreams out;
    WriteSwitchCards(d.zod, out[0], out[1]);
    QStringList lines = out.Lines(0);
    // The marker appears when at least one line went to the second stream. A test that expects
    // plain cards therefore also proves that nothing reached the slave file.
    if (!out.Lines(1).isEmpty())
        lines << QStringLiteral("<slave>") << out.Lines(1);
    std::vector<std::string> cards;
    for (const QString& line : lines)
        cards.push_back(line.toStdString());
    return cards;
}

// The size is unsigned, so n6 needs names of at most six characters and r10 texts of at most ten:
// a longer one would wrap the subtraction round to a huge count.
std::string blanks(size_t n) { return std::string(n, ' '); }
// A node name in its six columns; a number's text right-justified in ten.
std::string n6(const std::string& name) { return name + blanks(6 - name.size()); }
// An empty text gives ten spaces, which is how the tests spell a blank field: r10("") keeps the
// column places of the fields after it.
std::string r10(const std::string& text) { return blanks(10 - text.size()) + text; }
// A card from its first two columns, two nodes and ten-column fields.
std::string card(const std::string& type, const std::string& a, const std::string& b,
                 std::initializer_list<const char*> fields, const std::string& tail = {})
{
    // A two-column type and two six-column names fill columns 1-14, so the first field is columns
    // 15-24 and the fourth 45-54. After four fields the tail starts in column 55; 25 characters of
    // tail then put the output digit in column 80.
    std::string s = type + n6(a) + n6(b);
    for (const char* f : fields)
        s += r10(f);
    // The tail is added without padding, so each caller counts its own blanks up to column 80: 35
    // after three fields (44 + 35 = 79), 45 after two.
    return s + tail;
}

// The eleven nodes of a three-phase line: left and right terminals, inner
// nodes, CT secondaries, CT line sides, fault point, fault node, star point.
TRorazodLine3* line3(CardBench& d, const std::map<int, std::string>& items, uint8_t leftFlag = 0,
                     uint8_t rightFlag = 0)
{
    // Data items are numbered from 1 as in the cases' maps, hence the n - 1 at each access. All 34
    // start at "0", and for items 10, 14, 18 and 24 that would mean a breaker or CT is present, so
    // they are set to "1" next.
    std::vector<std::string> data(34, "0");
    for (int n : {10, 14, 18, 24})
        data[size_t(n - 1)] = "1"; // no breakers, no CTs
    // Items 11 and 12 are the left breaker's times, 15 to 17 the right breaker's times and margin,
    // 33 and 34 the fault's two times. The two ends differ on purpose, so a writer that mixes them
    // up fails. Item 13, the left margin, stays "0" and shows as a blank field.
    data[10] = "0.01";
    data[11] = "0.1";
    data[14] = "0.02";
    data[15] = "0.2";
    data[16] = "5";
    data[32] = "0.03";
    data[33] = "0.08";
    // The caller's items go in last and so override the defaults above; a case states just what
    // differs from a line without breakers, CTs or fault.
    for (const auto& [n, v] : items)
        data[size_t(n - 1)] = v;
    auto* l = AddWithTexts<TRorazodLine3>(d, 55, "LINE3",
                                   {{"L", 3}, {"R", 3}, {"LI", 3}, {"RI", 3}, {"LS", 3}, {"RS", 3}, {"LC", 3},
                                    {"RC", 3}, {"FP", 3}, {"FN", 3}, {"FS", 1}},
                                   data);
    // A flag stands for a label at that end. With no breaker there, it brings measuring switches
    // between the terminal and the inner node.
    l->LeftFlag = leftFlag;
    l->RightFlag = rightFlag;
    // This is the "2" in column 80 of the breaker, measuring and ground cards that the tests
    // expect for a line.
    l->Output = 2;
    return l;
}

// Follows directly after the two node names: 40 blanks skip the four number fields, MEASURING
// starts in column 55, and 16 blanks bring the caller's output digit to column 80.
const std::string kMeasuring = blanks(40) + "MEASURING" + blanks(16);

} // namespace

TEST(DeckCardsSwitches, EveryFormInOneGoldenDeck)
{
    CardBench d;
    // One row per card form, with data texts in item order. The SW_SYST slave in row SS1/SS2 names
    // SM1 and SM2, the nodes of the master row just before it, so its master really exists in the
    // deck.
    const struct {
        int kind;
        const char* support;
        std::vector<CardNode> nodes;
        std::vector<std::string> data;
        int numPhases;
    } rows[] = {
        {4, "TSWITCH", {{"TS1"}, {"TS2"}}, {".01", ".05", "2", "0", "1"}, 1},
        {4, "SWITCHTC", {{"TC1"}, {"TC2"}}, {".01", ".05", "2"}, 1},
        {4, "SWITCH_3", {{"S3A", 3}, {"S3B", 3}}, {".01", ".05", "2"}, 3},
        {4, "SWIT_3XT", {{"XTA", 3}, {"XTB", 3}}, {".01", ".05", ".011", ".051", ".012", ".052", "2"}, 3},
        {4, "SWITCHVC", {{"VC1"}, {"VC2"}}, {".01", ".05", "2", "1E5"}, 1},
        {4, "SWMEAS", {{"MEA", 3}, {"MEB", 3}}, {}, 3},
        {4, "SELECTN", {{"SEL", 3}, {"SEO"}}, {"0", "2"}, 1},
        {8, "PROBE_I", {{"PI1"}, {"PI2"}}, {}, 1},
        {4, "DIODE", {{"D1"}, {"D2"}}, {"0", "1E3", "0", "1"}, 1},
        {4, "VALVE", {{"V1"}, {"V2"}, {"VG"}}, {"0", "1E3", "0", "0", "1"}, 1},
        {4, "SW_VALVE", {{"W1"}, {"W2"}, {"WG"}}, {"0", "1E3", "0", "1", "1"}, 1},
        {4, "TRIAC", {{"T1"}, {"T2"}, {"TG1"}, {"TG2"}}, {"0", "1E3", "1"}, 1},
        {4, "TACSSWIT", {{"TA1"}, {"TA2"}, {"TAG"}}, {"0", "0"}, 1},
        {4, "SW_TACS", {{"TB1"}, {"TB2"}, {"TBG"}}, {"1", "1"}, 1},
        {4, "STATSWIT", {{"ST1"}, {"ST2"}}, {"0", ".01", ".002", "5", "3333"}, 1},
        {4, "SYSTSWIT", {{"SY1"}, {"SY2"}}, {".01", ".001", "10"}, 1},
        {28, "SW_SYST", {{"SM1"}, {"SM2"}}, {"1", ".01", ".001", "10"}, 1},
        {28, "SW_SYST", {{"SS1"}, {"SS2"}, {"SM1"}, {"SM2"}}, {"2", ".012", ".001", "10"}, 1},
        {29, "SW_STAT", {{"SU1"}, {"SU2"}}, {"0", ".01", ".002", "5", "0", "0"}, 1},
    };
    for (const auto& r : rows) {
        // The probe needs its own class because the monitor setting further down belongs to it.
        // The other rows, kinds 28 and 29 included, are built as TRorazodSwitch. The cast gives
        // both arms of the conditional a common pointer type.
        TRorazodComp* c = r.kind == 8 ? static_cast<TRorazodComp*>(AddWithTexts<TRorazodProbe>(d, r.kind, r.support, r.nodes, r.data))
                                      : AddWithTexts<TRorazodSwitch>(d, r.kind, r.support, r.nodes, r.data);
        // Set from the table and not taken from the nodes: SELECTN has a three-phase node but
        // yields a single card, so its count is 1.
        c->NumPhases = uint8_t(r.numPhases);
        c->Output = 1;
        c->Comment = QString::fromLatin1(r.support);
        if (auto* p = dynamic_cast<TRorazodProbe*>(c))
            p->SetMonitor(1, true);
    }
    // The line's own cards are another writer's; its switches are here.
    TRorazodLine3* l = line3(d, {{10, "0"}, {30, "12"}, {31, "50"}}, 0, 1);
    // This line covers three forms at once: a left breaker (item 10 is 0), measuring switches at
    // the labelled right end, and a type 12 fault at 50 %, which brings the reclosing form and the
    // ground switch.
    l->Comment = QStringLiteral("LINE3");
    d.zod.Writers.WriteLineCards = [](TZodFile&, TCardStream&) {};
    // An assertion and not an expectation, because without a written deck the golden comparison
    // below would have nothing to read.
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "switches.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

TEST(DeckCardsSwitches, ThreePhaseLineEndsAndFaults)
{
    // The left breaker closes at item 11 and opens at item 12. The third field is blank since item
    // 13 is zero.
    const auto breaker = [](const char* a, const char* b) { return card("  ", a, b, {".01", ".1", ""}, blanks(35) + "2"); };
    const auto measuring = [](const char* a, const char* b) { return card("  ", a, b, {}, kMeasuring + "2"); };
    // A plain fault switch closes at item 33 and opens at item 34, and it carries no output digit,
    // unlike the breaker and measuring cards.
    const auto fault = [](const char* a, const char* b) { return card("  ", a, b, {".03", ".08"}); };
    // The two value lines after a reclosing card. The first recloses the conductor at item 34,
    // .08, with 9999. as its next opening; the second, with 9999. in the first field, ends the
    // list.
    const std::vector<std::string> broken = {blanks(14) + r10(".08") + r10("9999."), blanks(14) + r10("9999.")};
    // A broken conductor is the reverse of a fault switch: closing at -1. means it conducts from
    // the start, and it opens at item 33, .03. The value lines then close it again at .08.
    const auto reclose = [](const char* a, const char* b) { return card("  ", a, b, {"-1.", ".03", "", ""}, "RECLOSE"); };
    // The star point's switch to ground, with a blank second node. Among the cases it comes with
    // types 9, 11, 12 and 17 and is absent for 2 and 8, and it is the last card of the line.
    const std::string ground = card("  ", "FS", "", {".03", ".08"}, blanks(45) + "2");
    // Item 30 picks the phases and the form, item 31 the node on the line side. At 0 % that is LI
    // behind a breaker or LC with a left CT; at 100 % it is R, or RI at a labelled end; at 50 % or
    // 99.9 % it is the fault point FP. 100.0000005 counts as 100, being within 1e-6 of it.
    struct Case {
        const char* name;
        std::map<int, std::string> items;
        uint8_t leftFlag, rightFlag;
        std::vector<std::string> cards;
    } cases[] = {
        {"no breaker, no label, no fault", {}, 0, 0, {}},
        {"left breaker", {{10, "0"}}, 0, 0, {breaker("LA", "LIA"), breaker("LB", "LIB"), breaker("LC", "LIC")}},
        {"right label without breaker: measuring switches",
         {},
         0,
         1,
         {measuring("RA", "RIA"), measuring("RB", "RIB"), measuring("RC", "RIC")}},
        {"right breaker: its own times and margin",
         {{14, "0"}},
         0,
         0,
         {card("  ", "RA", "RIA", {".02", ".2", "5."}, blanks(35) + "2"),
          card("  ", "RB", "RIB", {".02", ".2", "5."}, blanks(35) + "2"),
          card("  ", "RC", "RIC", {".02", ".2", "5."}, blanks(35) + "2")}},
        {"type 9 at 0 %: near inner node, ground switch",
         {{10, "0"}, {30, "9"}, {31, "0"}},
         0,
         0,
         {breaker("LA", "LIA"), breaker("LB", "LIB"), breaker("LC", "LIC"), fault("LIA", "FNA"), ground}},
        {"type 12 at 50 %: reclosing form on phase a, ground switch",
         {{30, "12"}, {31, "50"}},
         0,
         0,
         {reclose("FPA", "FNA"), broken[0], broken[1], ground}},
        {"type 2 at 100.0000005 %: far end, no ground switch",
         {{30, "2"}, {31, "100.0000005"}},
         0,
         0,
         {fault("RA", "FNA"), fault("RB", "FNB"), fault("RC", "FNC")}},
        {"type 8 at 99.9 %: fault point", {{30, "8"}, {31, "99.9"}}, 0, 0, {fault("FPB", "FNB"), fault("FPC", "FNC")}},
        {"type 11 at 0 % with a left CT: the CT's line side",
         {{18, "0"}, {30, "11"}, {31, "0"}},
         0,
         0,
         {fault("LCC", "FNC"), ground}},
        {"type 17 at 100 % with a right label",
         {{30, "17"}, {31, "100"}},
         0,
         1,
         {measuring("RA", "RIA"), measuring("RB", "RIB"), measuring("RC", "RIC"), reclose("RIB", "FNB"), broken[0],
          broken[1], reclose("RIC", "FNC"), broken[0], broken[1], ground}},
        {"fault type 0: no fault switch", {{30, "0"}, {31, "150"}}, 0, 0, {}},
    };
    // Each case gets a new bench, so no component or setting carries over. The writer is called
    // directly, so the type 0 case can hold a position of 150 % and still just yield no cards.
    for (const Case& k : cases) {
        CardBench d;
        TRorazodLine3* l = line3(d, k.items, k.leftFlag, k.rightFlag);
        EXPECT_EQ(switchCards(d, *l), k.cards) << k.name;
    }
}

TEST(DeckCardsSwitches, FaultOutsideTheLineStopsTheDeck)
{
    // A position past any card field is refused before the cards, by its
    // item, as the built-in solver refuses it.
    for (const auto& [at, says] : {std::pair{"100.01", "component LINE3 at node LA: the fault position"},
                                   std::pair{"-0.5", "component LINE3 at node LA: the fault position"},
                                   std::pair{"1E300", "(LINE3): its data item 31  = 1E+300 lies beyond 1E+100"}}) {
        // Two limits are tested. 100.01 and -0.5 fit a card field but lie off the line, and are
        // reported by component and node. 1E300 is beyond 1E+100 and is reported by its item
        // number, with another message.
        CardBench d;
        line3(d, {{30, "9"}, {31, at}});
        d.zod.Writers.WriteLineCards = [](TZodFile&, TCardStream&) {};
        EXPECT_FALSE(d.WriteDeck()) << at;
        // The error is searched for a part of its text, so words around that part may change
        // without breaking the test.
        EXPECT_NE(LastError(d).find(says), std::string::npos) << LastError(d);
        // A refused deck must leave no file behind, not even a partly written one.
        EXPECT_FALSE(std::filesystem::exists(d.DeckPath()));
    }
    // Within 1e-6 of an end it is that end.
    CardBench d;
    // -0.0000005 is 5e-7 below zero and so inside the tolerance, while -0.5 above is refused. A
    // plain test for a negative position would reject this line.
    line3(d, {{30, "9"}, {31, "-0.0000005"}});
    d.zod.Writers.WriteLineCards = [](TZodFile&, TCardStream&) {};
    EXPECT_TRUE(d.WriteDeck()) << LastError(d);
}

TEST(DeckCardsSwitches, TimeSwitchWithReclosing)
{
    // The same switch card as the plain one, with a blank fourth field and RECLOSE from column 55;
    // 18 blanks then bring the output digit to column 80.
    const std::string reclose = card("  ", "S1", "S2", {".01", ".05", "", ""}, "RECLOSE" + blanks(18) + "1");
    // The line that ends the reclosing list: 9999. right-justified in columns 15-24. It must not
    // follow the user's own lines, which bring their own ending.
    const std::string end = blanks(19) + "9999.";
    struct Case {
        const char* name;
        int phases;
        const char* item4;
        int points;
        const char* include; // null: characteristic not included
        std::vector<std::string> cards;
    } cases[] = {
        {"no phases: no card", 0, "1", 2, nullptr, {}},
        {"plain", 1, "0", 0, nullptr, {card("  ", "S1", "S2", {".01", ".05", ""}, blanks(35) + "1")}},
        {"item 4 alone", 1, "1", 0, nullptr, {reclose, blanks(14) + r10("1.") + r10("2."), end}},
        {"two points",
         1,
         "0",
         2,
         nullptr,
         {reclose, blanks(14) + r10("") + r10("2."), blanks(14) + r10("0.0") + r10("0.5"),
          blanks(14) + r10("0.02") + r10("1.5"), end}},
        {"the user's own lines", 1, "0", 0, "              .1 .2\n             9999.\n",
         {reclose, blanks(14) + r10("") + r10("2."), "              .1 .2", "             9999."}},
    };
    // The reclosing form appears if item 4 is set, or the characteristic has points, or it is
    // included as text. Item 5 alone, "2" in all the cases, does not bring it, as the plain case
    // shows.
    for (const Case& k : cases) {
        CardBench d;
        // The lower-case name with its extension must be recognised as TSWITCH, just like the name
        // with a path and mixed case further down.
        TRorazodComp* c = AddWithTexts<TRorazodSwitch>(d, 4, "tswitch.sup", {{"S1"}, {"S2"}}, {".01", ".05", "0", k.item4, "2"});
        c->Output = 1;
        c->NumPhases = uint8_t(k.phases);
        c->Nonlin.SetPointCount(k.points);
        const char* values[] = {"0", "0.5", "0.02", "1.5"};
        for (int i = 1; i <= 2 * k.points; ++i)
            c->Nonlin.SetValueText(i, values[i - 1]);
        // Included text replaces the point lines and is copied as it stands, spacing and final
        // 9999. line too. The line made from items 4 and 5 still comes before it.
        if (k.include) {
            c->Nonlin.Include = true;
            c->DataString = k.include;
        }
        EXPECT_EQ(switchCards(d, *c), k.cards) << k.name;
    }
    // Each phase repeats the whole set.
    CardBench d;
    TRorazodComp* c = AddWithTexts<TRorazodSwitch>(d, 4, "C:\\lib\\TSwitch.SUP", {{"S", 3}, {"T", 3}}, {".01", ".05", "0", "1", "2"});
    c->NumPhases = 3;
    const auto cards = switchCards(d, *c);
    // Three cards per phase, namely the switch, its times 1. and 2., and the ending line, make
    // nine for three phases. Index 6 is thus the switch card of phase C. The assertion guards that
    // access.
    ASSERT_EQ(cards.size(), 9u);
    EXPECT_EQ(cards[6].substr(0, 14), "  SC    TC    ");
}

TEST(DeckCardsSwitches, CurrentProbe)
{
    // Without CurrNode a phase gives one card from P to Q. With it the current runs through the
    // third node: first the three P to M cards, then the three M to Q cards.
    for (const bool viaNode3 : {false, true}) {
        CardBench d;
        auto* p = AddWithTexts<TRorazodProbe>(d, 8, "PROBE_I", {{"P", 3}, {"Q", 3}, {"M", 3}}, {});
        // Phases 1 and 3 are monitored and phase 2 is not, so the digits read 1, 0, 1 and a mix-up
        // of phases would show. On the route through node 3 the digit stands on the M to Q cards
        // alone.
        p->SetMonitor(1, true);
        p->SetMonitor(2, false);
        p->SetMonitor(3, true);
        p->CurrNode = viaNode3;
        const std::vector<std::string> expected =
            viaNode3 ? std::vector<std::string>{"  PA    MA    " + kMeasuring, "  PB    MB    " + kMeasuring,
                                                "  PC    MC    " + kMeasuring, "  MA    QA    " + kMeasuring + "1",
                                                "  MB    QB    " + kMeasuring + "0", "  MC    QC    " + kMeasuring + "1"}
                     : std::vector<std::string>{"  PA    QA    " + kMeasuring + "1", "  PB    QB    " + kMeasuring + "0",
                                                "  PC    QC    " + kMeasuring + "1"};
        EXPECT_EQ(switchCards(d, *p), expected) << viaNode3;
    }
    CardBench d;
    // Nodes without phases must give no card at all, not one with blank names.
    auto* none = AddWithTexts<TRorazodProbe>(d, 8, "PROBE_I", {{"P", 0}, {"Q", 0}}, {});
    EXPECT_EQ(switchCards(d, *none), std::vector<std::string>{});
}

TEST(DeckCardsSwitches, NDiode)
{
    // The card's three fields come from items 2, 3 and 5. Item 4 chooses the second node, 0 for B
    // and 1 for C; item 6 above zero adds CLOSED; and item 15 is the "3" in column 79, just before
    // the output digit.
    std::vector<std::string> data(15, "0");
    data[1] = "0.001";
    data[2] = "-1";
    data[4] = "0.5";
    data[14] = "3";
    struct Case {
        const char* name;
        const char* item1;
        const char* item4;
        const char* item6;
        bool isProtected;
        std::vector<std::string> cards;
    } cases[] = {
        {"switch to node 2", "0", "0", "0", false, {card("11", "A", "B", {".001", "-1.", ".5"}, blanks(34) + "31")}},
        {"switch to node 3, closed", "0", "1", "1", false,
         {card("11", "A", "C", {".001", "-1.", ".5"}, blanks(10) + "CLOSED" + blanks(18) + "31")}},
        {"a nonlinear branch: no switch card", "1", "0", "0", true, {"$LISTOFF", "$LISTON"}},
    };
    for (const Case& k : cases) {
        CardBench d;
        // The shared items are copied before the case changes them, so one case cannot affect the
        // next.
        std::vector<std::string> items = data;
        items[0] = k.item1;
        items[3] = k.item4;
        items[5] = k.item6;
        auto* c = AddWithTexts<TRorazodDiodeN>(d, 47, "DIODE_N", {{"A"}, {"B"}, {"C"}}, items);
        c->Output = 1;
        // With item 1 set there is no switch card, yet a protected component still writes its pair
        // of brackets. The last case expects the two with nothing between them.
        c->Protected = k.isProtected;
        EXPECT_EQ(switchCards(d, *c), k.cards) << k.name;
    }
}

TEST(DeckCardsSwitches, StatisticAndSystematicSwitches)
{
    const auto study = [](const char* type, std::initializer_list<const char*> fields, const std::string& tail) {
        return card(type, "S1", "S2", fields, tail);
    };
    // For both kinds item 1 chooses the role: 0 independent, 1 master with TARGET, 2 slave. For
    // SW_STAT, item 5 at 0 is uniform and gives type 76 while IDIST is 0, and item 6 at 0 is
    // opening, which adds the margin and 3333. in the last two fields.
    struct Case {
        const char* name;
        const char* support;
        std::vector<std::string> data;
        int idist;
        std::vector<std::string> cards;
    } cases[] = {
        {"systematic master", "SW_SYST", {"1", ".01", ".001", "10"}, 0,
         {study("  ", {".01", ".001", "10.", ""}, "SYSTEMATICTARGET" + blanks(9) + "3")}},
        {"systematic independent", "SW_SYST", {"0", ".01", ".001", "10"}, 0,
         {study("  ", {".01", ".001", "10.", ""}, "SYSTEMATIC" + blanks(15) + "3")}},
        {"systematic slave: master names, into the slave file", "SW_SYST", {"2", ".01", ".001", "10"}, 0,
         {"<slave>", study("  ", {".01", "", "", ""}, "SYSTEMATICM1    M2       3")}},
        {"statistic uniform, IDIST 0: 76, opening with its margin", "SW_STAT", {"0", ".01", ".002", "5", "0", "0"}, 0,
         {study("76", {".01", ".002", "5.", "3333."}, "STATISTICS" + blanks(15) + "3")}},
        {"statistic uniform, IDIST 1", "SW_STAT", {"0", ".01", ".002", "5", "0", "1"}, 1,
         {study("  ", {".01", ".002", "", ""}, "STATISTICS" + blanks(15) + "3")}},
        {"statistic Gaussian master, closing", "SW_STAT", {"1", ".01", ".002", "5", "1", "1"}, 0,
         {study("  ", {".01", ".002", "", ""}, "STATISTICSTARGET" + blanks(9) + "3")}},
        {"switch type 3: no control field", "SW_STAT", {"3", ".01", ".002", "5", "1", "1"}, 0,
         {study("  ", {".01", ".002", "", ""}, "STATISTICS   3")}},
    };
    for (const Case& k : cases) {
        CardBench d;
        // Set before the cards are written because the type depends on it: with IDIST 1 a uniform
        // switch has blank type columns instead of 76.
        d.doc.Header.IDIST = int16_t(k.idist);
        // The support text is wrapped in a std::string so that the contents are compared;
        // comparing two char pointers would compare addresses.
        auto* c = AddWithTexts<TRorazodStatSyst>(d, k.support == std::string("SW_SYST") ? 28 : 29, k.support,
                                          {{"S1"}, {"S2"}, {"M1"}, {"M2"}}, k.data);
        c->Output = 3;
        EXPECT_EQ(switchCards(d, *c), k.cards) << k.name;
    }
}

TEST(DeckCardsSwitches, ProtectionAndSwitchHeaders)
{
    // Unsorted: "/SWITCH" comes before "$LISTOFF"; a statistic switch
    // brackets its own card in the file it writes.
    CardBench d;
    // With sorting off the writer puts out its own "/SWITCH" header, which the other tests' card
    // lists do not contain.
    d.doc.Header.SortByCard = false;
    TRorazodComp* sw = AddWithTexts<TRorazodSwitch>(d, 4, "SWITCHTC", {{"A"}, {"B"}}, {".01", ".02", "0"});
    sw->Protected = true;
    auto cards = switchCards(d, *sw);
    // Four cards: the header, the opening bracket, the switch card at index 2 and the closing
    // bracket. The header stays outside the brackets.
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0], "/SWITCH");
    EXPECT_EQ(cards[1], "$LISTOFF");
    EXPECT_EQ(cards[3], "$LISTON");
    EXPECT_TRUE(d.zod.SwitchPresent);

    // A slave statistic switch, since item 1 is 2. Its header still goes to the main stream, while
    // the brackets and the card go together to the slave stream, so they must appear after the
    // marker.
    auto* slave = AddWithTexts<TRorazodStatSyst>(d, 29, "SW_STAT", {{"A"}, {"B"}, {"C"}, {"D"}}, {"2", ".01", ".002", "5", "1", "1"});
    slave->Protected = true;
    cards = switchCards(d, *slave);
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0], "/SWITCH");
    EXPECT_EQ(cards[1], "<slave>");
    EXPECT_EQ(cards[2], "$LISTOFF");
    // Index 54 is column 55, where the keyword begins. The master names C and D take six columns
    // each and three blanks follow, so the digit, 0 because Output was not set here, is in column
    // 80.
    EXPECT_EQ(cards[3].substr(54), "STATISTICSC     D        0");
    EXPECT_EQ(cards[4], "$LISTON");
}

TEST(DeckCardsSwitches, StatisticSingleSwitch)
{
    struct Case {
        const char* item1;
        const char* item5;
        std::string card;
    } cases[] = {
        {"0", "3333.4", card(" 0", "A", "B", {".01", ".002", "5.", "3333."}, "STATISTICS" + blanks(15) + "0")},
        {"-1", "0", card("-1", "A", "B", {".01", ".002", "", ""}, "STATISTICS" + blanks(15) + "0")},
        {"123", "0", card("123", "A", "B", {".01", ".002", "", ""}, "STATISTICS" + blanks(15) + "0")},
    };
    // Item 1 goes into the type columns, "0" right-justified and "-1" as it stands. Item 5 decides
    // on the margin: 3333.4 prints as 3333. and brings item 4's "5." with it, while 0 leaves both
    // fields blank.
    for (const Case& k : cases) {
        CardBench d;
        TRorazodComp* c = AddWithTexts<TRorazodSwitch>(d, 4, "STATSWIT", {{"A"}, {"B"}}, {k.item1, ".01", ".002", "5", k.item5});
        EXPECT_EQ(switchCards(d, *c), std::vector<std::string>{k.card}) << k.item5;
    }
}

namespace {

// Phases count from 1, so phase 1 gets the letter A.
std::string phase(const char* node, int p) { return node + std::string(1, char('A' + p - 1)); }

// Each row pairs a switch with a function that turns its numbers into the cards expected back. The
// numbers are indexed by item, so d[1] is item 1. The rows draw from one generator in turn, so
// adding a row changes the values of the rows after it.
std::vector<TripRow> tripRows(RandomItems& r)
{
    const auto n = [&r](int count) { return r.Numbers(count); };
    const auto sw = [](std::string a, std::string b, double close, double open, double ie, double f45, double out) {
        return WantCard{"switch", {{"n1", a}, {"n2", b}, {"close", close}, {"open", open}, {"Ie", ie}, {"f45", f45},
                                   {"out", out}}};
    };
    const auto meas = [](std::string a, std::string b, double out) {
        return WantCard{"measuring", {{"n1", a}, {"n2", b}, {"out", out}}};
    };
    const auto values = [](double t1, double t2) { return WantCard{"reclose_values", {{"t1", t1}, {"t2", t2}}}; };
    // The first three items are number fields and the fourth, when above zero, means closed. The
    // caller passes gifu and the control name, because these are what tell DIODE, VALVE and
    // SW_VALVE apart.
    const auto valve = [](std::string a, std::string b, const auto& d, bool gifu, std::string control) {
        return WantCard{"valve", {{"n1", a}, {"n2", b}, {"f15", d[1]}, {"f25", d[2]}, {"f35", d[3]},
                                  {"closed", d[4] > 0}, {"gifu", gifu}, {"control", control}, {"out", 1.0}}};
    };
    // Adds what the four study switches share: the node names SS1 and SS2 in front and the output
    // at the end.
    const auto study = [](const char* form, std::vector<std::pair<std::string, FieldValue>> fields) {
        fields.insert(fields.begin(), {{"n1", "SS1"}, {"n2", "SS2"}});
        fields.push_back({"out", 1.0});
        return WantCard{form, fields};
    };
    // SM1 is padded to six columns before SM2, as the two names stand side by side on the card. An
    // independent switch expects an empty control field.
    const auto control = [](double type) {
        return type == 1 ? std::string("TARGET") : type == 2 ? std::string("SM1   SM2") : std::string();
    };
    return {
        {4, "TSWITCH", {{"TS1"}, {"TS2"}}, n(9), [values](const auto& d) {
             // Items 6-9 stand for the two characteristic points.
             return std::vector<WantCard>{
                 {"reclose", {{"n1", "TS1"}, {"n2", "TS2"}, {"close", d[1]}, {"open", d[2]}, {"Ie", d[3]}, {"out", 1.0}}},
                 values(d[4], d[5]), values(d[6], d[7]), values(d[8], d[9]), values(9999, 0)};
         }},
        {4, "SWITCHTC", {{"TC1"}, {"TC2"}}, n(3), [sw](const auto& d) {
             return std::vector<WantCard>{sw("TC1", "TC2", d[1], d[2], d[3], 0, 1)};
         }},
        {4, "SWITCH_3", {{"S3", 3}, {"S3B", 3}}, n(3), [sw](const auto& d) {
             std::vector<WantCard> out;
             for (int p = 1; p <= 3; ++p)
                 out.push_back(sw(phase("S3", p), phase("S3B", p), d[1], d[2], d[3], 0, 1));
             return out;
         }},
        {4, "SWIT_3XT", {{"XT", 3}, {"XTB", 3}}, n(7), [sw](const auto& d) {
             // Each phase has its own pair of times, while item 7 is shared by all three: phase 2
             // takes items 3 and 4, phase 3 items 5 and 6.
             std::vector<WantCard> out;
             for (int p = 1; p <= 3; ++p)
                 out.push_back(sw(phase("XT", p), phase("XTB", p), d[size_t(2 * p - 1)], d[size_t(2 * p)], d[7], 0, 1));
             return out;
         }},
        {4, "SWITCHVC", {{"VC1"}, {"VC2"}}, n(4), [sw](const auto& d) {
             return std::vector<WantCard>{sw("VC1", "VC2", d[1], d[2], d[3], d[4], 1)};
         }},
        {4, "SWMEAS", {{"ME", 3}, {"MEB", 3}}, {}, [meas](const auto&) {
             std::vector<WantCard> out;
             for (int p = 1; p <= 3; ++p)
                 out.push_back(meas(phase("ME", p), phase("MEB", p), 1));
             return out;
         }, 3},
        {4, "SELECTN", {{"SEL", 3}, {"SEO"}}, {"0", r.Pick({"1", "2", "3"})}, [meas](const auto& d) {
             // Item 2 is the number of the phase to connect, so 2 gives SELB. It is picked from 1
             // to 3 because another number would name no phase.
             return std::vector<WantCard>{meas(phase("SEL", int(d[2])), "SEO", 1)};
         }},
        {4, "DIODE", {{"D1"}, {"D2"}}, n(4), [valve](const auto& d) {
             return std::vector<WantCard>{valve("D1", "D2", d, false, "")};
         }},
        {4, "VALVE", {{"V1"}, {"V2"}, {"VG"}}, n(5), [valve](const auto& d) {
             // VALVE expects gifu false whatever its fifth item holds; in SW_VALVE below, the
             // fifth item sets it.
             return std::vector<WantCard>{valve("V1", "V2", d, false, "VG")};
         }},
        {4, "SW_VALVE", {{"W1"}, {"W2"}, {"WG"}}, n(5), [valve](const auto& d) {
             return std::vector<WantCard>{valve("W1", "W2", d, d[5] > 0, "WG")};
         }},
        {4, "TRIAC", {{"T1"}, {"T2"}, {"TG1"}, {"TG2"}}, n(3), [](const auto& d) {
             return std::vector<WantCard>{{"triac", {{"n1", "T1"}, {"n2", "T2"}, {"f15", d[1]}, {"f25", d[2]},
                                                     {"closed", d[3] > 0}, {"n3", "TG1"}, {"n4", "TG2"}, {"out", 1.0}}}};
         }},
        {4, "TACSSWIT", {{"TA1"}, {"TA2"}, {"TAG"}}, n(2), [](const auto& d) {
             return std::vector<WantCard>{{"tacs_switch", {{"n1", "TA1"}, {"n2", "TA2"}, {"closed", d[1] > 0},
                                                           {"gifu", false}, {"control", "TAG"}, {"out", 1.0}}}};
         }},
        {4, "SW_TACS", {{"TB1"}, {"TB2"}, {"TBG"}}, n(2), [](const auto& d) {
             return std::vector<WantCard>{{"tacs_switch", {{"n1", "TB1"}, {"n2", "TB2"}, {"closed", d[1] > 0},
                                                           {"gifu", d[2] > 0}, {"control", "TBG"}, {"out", 1.0}}}};
         }},
        {4, "STATSWIT", {{"SS1"}, {"SS2"}}, WithItems(n(5), {{1, r.Pick({"0", "1", "-1"})}, {5, r.Pick({"3333", "0"})}}),
         [study](const auto& d) {
             // The exact comparison works because item 5 is picked from the texts "3333" and "0".
             // The margin is expected on the card in the first case and zero in the second.
             const bool margin = d[5] == 3333;
             return std::vector<WantCard>{study("statistic_single", {{"type", d[1]}, {"T", d[2]}, {"f25", d[3]},
                                                                     {"f35", margin ? d[4] : 0.0}, {"f45", margin},
                                                                     {"control", ""}})};
         }},
        {4, "SYSTSWIT", {{"SS1"}, {"SS2"}}, n(3), [study](const auto& d) {
             return std::vector<WantCard>{study("systematic", {{"T", d[1]}, {"f25", d[2]}, {"f35", d[3]},
                                                               {"f45", false}, {"control", ""}})};
         }},
        {28, "SW_SYST", {{"SS1"}, {"SS2"}, {"SM1"}, {"SM2"}}, WithItems(n(4), {{1, r.Pick({"0", "1", "2"})}}),
         [study, control](const auto& d) {
             // A slave keeps its own time, but the next two fields are expected empty although the
             // items hold random numbers.
             const bool slave = d[1] == 2;
             return std::vector<WantCard>{study("systematic", {{"T", d[2]}, {"f25", slave ? 0.0 : d[3]},
                                                               {"f35", slave ? 0.0 : d[4]}, {"f45", false},
                                                               {"control", control(d[1])}})};
         }},
        {29, "SW_STAT", {{"SS1"}, {"SS2"}, {"SM1"}, {"SM2"}},
         WithItems(n(6), {{1, r.Pick({"0", "1", "2"})}, {5, r.Pick({"0", "1", "2"})}, {6, r.Pick({"0", "1"})}}),
         [study, control](const auto& d) {
             // The same rule as in the fixed cases: opening carries the margin and its mark,
             // closing leaves both out. The type is expected to be set for item 5 at 0 and clear
             // for 1 and 2.
             const bool opening = d[6] == 0;
             return std::vector<WantCard>{study("statistics", {{"type", d[5] == 0}, {"T", d[2]}, {"f25", d[3]},
                                                               {"f35", opening ? d[4] : 0.0}, {"f45", opening},
                                                               {"control", control(d[1])}})};
         }},
    };
}

} // namespace

TEST(DeckCardsSwitches, RandomValuesReadBackInTheirFields)
{
    // The fixed seed makes a failing run repeatable; it is also handed to the round-trip check at
    // the end.
    const unsigned seed = 20261214;
    RandomItems random(seed);
    std::vector<TripRow> rows = tripRows(random);
    // The three-phase line with a breaker, a labelled end and a broken
    // conductor; the n-diode with its switch.
    std::vector<std::string> line(34, "1");
    // These five items are the left breaker's times and margin and the fault's two times, the
    // numbers expected back from the cards. The others keep "1", which leaves the right breaker
    // and both CTs out.
    for (int i : {11, 12, 13, 33, 34})
        line[size_t(i - 1)] = random.Number();
    line[9] = "0";
    line[29] = "12";
    line[30] = "50";
    // Expected in the order the writer puts them out: left breaker, right measuring switches, the
    // reclosing card with its two value lines, then the ground switch. Item 33 opens the conductor
    // and closes the ground switch, item 34 does the reverse.
    rows.push_back({55, "LINE3", {}, line, [](const auto& d) {
                        std::vector<WantCard> out;
                        for (int p = 1; p <= 3; ++p)
                            out.push_back({"switch", {{"n1", phase("L", p)}, {"n2", phase("LI", p)}, {"close", d[11]},
                                                      {"open", d[12]}, {"Ie", d[13]}, {"out", 2.0}}});
                        for (int p = 1; p <= 3; ++p)
                            out.push_back({"measuring", {{"n1", phase("R", p)}, {"n2", phase("RI", p)}, {"out", 2.0}}});
                        out.push_back({"reclose", {{"n1", "FPA"}, {"n2", "FNA"}, {"close", -1.0}, {"open", d[33]},
                                                   {"Ie", 0.0}, {"out", 0.0}}});
                        out.push_back({"reclose_values", {{"t1", d[34]}, {"t2", 9999.0}}});
                        out.push_back({"reclose_values", {{"t1", 9999.0}, {"t2", 0.0}}});
                        out.push_back({"switch", {{"n1", "FS"}, {"n2", ""}, {"close", d[33]}, {"open", d[34]},
                                                  {"out", 2.0}}});
                        return out;
                    }});
    std::vector<std::string> diode = random.Numbers(15);
    // Item 1 must be 0, as otherwise the diode is a nonlinear branch with no switch card to read
    // back. Items 4 and 15 are picked from short lists because one chooses a node and the other
    // fills a single column.
    diode[0] = "0";
    diode[3] = random.Pick({"0", "1"});
    diode[14] = random.Pick({"0", "3", "9"});
    rows.push_back({47, "DIODE_N", {{"NA"}, {"NB"}, {"NC"}}, diode, [](const auto& d) {
                        return std::vector<WantCard>{{"n_diode", {{"n1", "NA"}, {"n2", d[4] == 0 ? "NB" : "NC"},
                                                                  {"f15", d[2]}, {"f25", d[3]}, {"f35", d[5]},
                                                                  {"closed", d[6] > 0}, {"mode", d[15]}, {"out", 1.0}}}};
                    }});

    // The benches are kept next to the paths, so that they outlive the loop and still exist when
    // the decks are read back.
    std::vector<std::unique_ptr<CardBench>> benches;
    std::vector<std::filesystem::path> decks;
    for (const TripRow& row : rows) {
        auto b = std::make_unique<CardBench>();
        TRorazodComp* c = nullptr;
        // Kinds 55 and 47 are tested first, because both would also pass the test for 28 and
        // above. The line is built with its right label, which the measuring cards in its row
        // need.
        if (row.kind == 55)
            c = line3(*b, {}, 0, 1);
        else if (row.kind == 47)
            c = AddWithTexts<TRorazodDiodeN>(*b, row.kind, row.support, row.nodes, {}, row.phases);
        else if (row.kind >= 28)
            c = AddWithTexts<TRorazodStatSyst>(*b, row.kind, row.support, row.nodes, {}, row.phases);
        else
            c = AddWithTexts<TRorazodSwitch>(*b, row.kind, row.support, row.nodes, {}, row.phases);
        // The components are built with empty or default data and get the row's items here, so the
        // texts on the cards and the numbers given to the expectation come from the same source.
        SetDataTexts(*c, row.items);
        // The line keeps the output 2 that line3 set, and its row expects 2.0; the other rows
        // expect 1.0.
        if (row.kind != 55)
            c->Output = 1;
        if (row.support == std::string("TSWITCH")) {
            // The points are the items past the fifth.
            c->Nonlin.SetPointCount(2);
            // Value i is the text at index 4 + i, so values 1 to 4 are items 6 to 9, the numbers
            // the TSWITCH row expects in its second and third value lines.
            for (int i = 1; i <= 4; ++i)
                c->Nonlin.SetValueText(i, QString::fromStdString(row.items[size_t(4 + i)]));
        }
        // Writers of the other cards these kinds have.
        b->zod.Writers.WriteLineCards = [](TZodFile&, TCardStream&) {};
        // Filled just when empty, so a writer already in place is kept. The line writer above is
        // replaced in any case.
        if (!b->zod.Writers.WriteNonlinear)
            b->zod.Writers.WriteNonlinear = [](TZodFile&, TCardStream&, TCardStream&, TCardStream&, TCardStream&,
                                               bool) {};
        // Stops at the first deck that fails, since the decks must match the rows one for one and
        // in the same order.
        ASSERT_TRUE(b->WriteDeck()) << row.support << ": " << LastError(*b);
        // The path has to be taken before the next line, which moves the bench away and leaves b
        // null.
        decks.push_back(b->DeckPath());
        benches.push_back(std::move(b));
    }
    ExpectRoundTrip(rows, decks, QStringLiteral("switches"), seed);
}

}  // namespace deck_cards_switches_test
