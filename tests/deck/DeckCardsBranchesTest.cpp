// The linear branch cards: every support name in the normal and the
// high-precision layout, column by column; the loads given by power, the
// IntegerDT time step of the damping resistors, protected components and a
// failing load; and whole decks of every row read back by the independent
// card reader.
#include "deck/BranchCards.h"

#include "services/CardFields.h"
#include "model/components/Model.h"
#include "tests/deck/CardsFixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace deck_cards_branches_test {

using namespace rz;
using rz::test::CardBench;
using rz::test::CardNode;
using rz::test::CardStreams;

namespace {

// A card of texts placed at their first columns, blanks between.
std::string at(std::initializer_list<std::pair<int, std::string>> parts)
{
    std::string card;
    for (const auto& [column, text] : parts) {
        // Columns count from 1. The card grows with blanks up to the part's column, and a part
        // that lands on earlier text overwrites it. After " 3N1    N2", which ends in column 10, a
        // part at column 15 first brings four blanks.
        if (int(card.size()) < column - 1)
            card.resize(size_t(column - 1), ' ');
        card.replace(size_t(column - 1), text.size(), text);
    }
    return card;
}

// A computed value as a field of w columns with zero blank.
std::string num(int w, double x) { return FormatCardReal(uint8_t(w), true, false, x).toStdString(); }

std::vector<std::string> strings(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& l : lines)
        out.push_back(l.toStdString());
    return out;
}

using Header = std::function<void(TProjectHeader&)>;

// One component and the text it must give in both layouts. The two initial-value files are
// expected to be the same in either layout, so they are given once. header runs after the defaults
// of run() and can override them.
struct Row {
    const char* what;
    int kind;
    const char* support;
    std::vector<CardNode> nodes;
    std::vector<double> data;
    int phases;
    std::vector<std::string> cards;      // normal layout
    std::vector<std::string> high;       // high-precision layout; empty: as normal
    std::vector<std::string> curr = {};  // initial-current file
    std::vector<std::string> volt = {};  // initial-voltage file
    Header header = nullptr;
};

struct Written {
    std::vector<std::string> cards, curr, volt;
    bool currFlag, voltFlag;
};

// Builds a new bench for each call, so no header setting or writer state passes from one row or
// layout to the next. The defaults must be set before the row's own header function runs, and the
// header must be complete before Prepare hands it to the writer.
Written run(const Row& r, bool high)
{
    CardBench b;
    b.doc.Header.SortByCard = true;
    b.doc.Header.Xopt = 0;
    b.doc.Header.Copt = 0;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.DeltaT = 1e-6;
    if (r.header)
        r.header(b.doc.Header);
    TRorazodComp* c = r.kind == 46 ? b.Add<TRorazodModel>(r.kind, r.support, r.nodes, r.data, r.phases)
                                   : b.Add(r.kind, r.support, r.nodes, r.data, r.phases);
    // This is the '3' that the expected cards carry in column 80. Cards the writer adds on its
    // own, such as a damping resistor, are expected without it.
    c->Output = 3;
    b.Prepare(c);
    CardStreams s(high);
    WriteBranchCards(b.zod, s[0], s[1], s[2]);
    return {strings(s.Lines(0)), strings(s.Lines(1)), strings(s.Lines(2)), b.zod.CurrFileExist,
            b.zod.VoltFileExist};
}

const CardNode kBus3{"BUS", 3};
const CardNode kLoad3{"LOAD", 3};
const CardNode kCtl3{"CTL", 3};
const std::vector<CardNode> kThree{kBus3, kLoad3};

// A branch card by its fields: the node names from column 3 (columns 3-26),
// the value texts right-justified in the R, L and C fields of the layout
// (empty: blank), and the output code in column 80; without one the card
// ends after its last value.
std::string br(const std::string& names, std::array<std::string, 3> v, bool high, char out = '3')
{
    // The names fill columns 3 to 26 in fields of six. R, L and C then take columns 27-32, 33-38
    // and 39-44 in the normal layout, and 27-42, 43-58 and 59-74 in the high-precision one.
    const int w = high ? 16 : 6;
    std::string card = "  " + names;
    card.resize(26, ' ');
    // Finds the last field with a value: blank fields before it are padded, those after it are
    // left off. With only L = "20." the normal card gets six blanks and then "   20.", and ends in
    // column 38 if no output code follows.
    int last = -1;
    for (int i = 0; i < 3; ++i)
        if (!v[size_t(i)].empty())
            last = i;
    // A value text must not be longer than w, because the padding is an unsigned difference and
    // would wrap round.
    for (int i = 0; i <= last; ++i)
        card += std::string(size_t(w) - v[size_t(i)].size(), ' ') + v[size_t(i)];
    // Only the char value 0 leaves column 80 out. The digit '0' is a code like the others and is
    // printed.
    if (out != 0) {
        card.resize(79, ' ');
        card += out;
    }
    return card;
}

// The same card in the normal and the high-precision layout.
struct Both {
    std::vector<std::string> normal, high;
};
struct Card {
    std::string names;
    std::array<std::string, 3> values;
    char out;
};
// Works only for values whose text does not depend on the field width. Where more digits appear in
// the wide field, the row gives its two card lists by hand with num(6, ...) and num(16, ...).
Both both(std::initializer_list<Card> cards)
{
    Both b;
    for (const Card& c : cards) {
        b.normal.push_back(br(c.names, c.values, false, c.out));
        b.high.push_back(br(c.names, c.values, true, c.out));
    }
    return b;
}

Row row(const char* what, int kind, const char* support, std::vector<CardNode> nodes, std::vector<double> data,
        int phases, const Both& cards, std::vector<std::string> curr = {}, std::vector<std::string> volt = {},
        Header header = nullptr)
{
    return {what, kind, support, std::move(nodes), std::move(data), phases, cards.normal, cards.high,
            std::move(curr), std::move(volt), std::move(header)};
}

// Cards that keep one layout in either state.
Row fixed(const char* what, int kind, const char* support, std::vector<CardNode> nodes, std::vector<double> data,
          int phases, std::vector<std::string> cards)
{
    return {what, kind, support, std::move(nodes), std::move(data), phases, cards, cards};
}

std::vector<Row> rows()
{
    // With Xopt = 50 the 10 is a reactance in ohms, so the parallel resistance is 2 * 10 / (DeltaT
    // * 50 * pi), about 127275. The expected text must use 3.1428 for pi as the writer does, since
    // the wide field shows enough digits to tell it from a closer value.
    const double rpXopt = 2 * 10 / (1e-6 * 50 * 3.1428);
    // With Copt = 50 the capacitance is given in uS, and the series resistance comes to 3 * 50 *
    // 3.1428 / 2 = 235.71. In uF the same row gives 3 * 1e-6 / (2 * 2e-6) = 0.75.
    const double rsCopt = 3 * 1e-6 * 1e6 * 50 * 3.1428 / 2;
    // With IntegerDT set, DeltaT is a number of samples per period: 200 at 50 Hz is a step of 1e-4
    // s. The damped inductor then gets 2 * 2 * 0.01 / 1e-4 = 400 ohms and the damped capacitor 3 *
    // 1e-4 / (2 * 2e-6) = 75.
    const auto periods = [](TProjectHeader& h) { h.IntegerDT = true, h.DeltaT = 200, h.Tmax = 10; };
    const std::array<std::string, 3> rlc{"1.", "2.", "3."};
    const char out = '3';
    const char none = 0;
    // Some rows pin down edge cases. An inductor or capacitor with three-phase nodes gives a card
    // for phase A alone. A damping factor of 0 drops the parallel resistor, and a capacitance of 0
    // leaves all three value fields blank, without a damping resistance. For initial voltages of
    // 100 and 30, the branch card in the current file holds the difference 70, and the voltage
    // file gets a card for each node; when the second node is ground, a single voltage card holds
    // the 70.
    return {
        row("two-phase resistor", 0, "RESISTOR", {{"BUS", 2}, {"LOAD", 2}}, {10}, 2,
            both({{"BUSA  LOADA", {"10.", "", ""}, out}, {"BUSB  LOADB", {"10.", "", ""}, out}})),
        row("resistor of no phases", 0, "RESISTOR", {{"N1"}, {"N2"}}, {0.5}, 0, both({{"N1    N2", {".5", "", ""}, out}})),
        row("resistor to infinity", 0, "RINF", {{"N1"}, {"N2"}}, {5}, 1, both({{"N1", {"5.", "", ""}, out}})),
        row("inductor writes phase 1 only", 0, "INDUCTOR", kThree, {20}, 3,
            both({{"BUSA  LOADA", {"", "20.", ""}, out}})),
        row("damped inductor in mH", 0, "IND_RP", {{"N1"}, {"N2"}}, {10, 2}, 1,
            both({{"N1    N2", {"", "10.", ""}, out}, {"N1    N2", {"4.E4", "", ""}, none}})),
        {"damped inductor in ohms", 0, "IND_RP", {{"N1"}, {"N2"}}, {10, 2}, 1,
         {br("N1    N2", {"", "10.", ""}, false), br("N1    N2", {num(6, rpXopt), "", ""}, false, none)},
         {br("N1    N2", {"", "10.", ""}, true), br("N1    N2", {num(16, rpXopt), "", ""}, true, none)}, {}, {},
         [](TProjectHeader& h) { h.Xopt = 50; }},
        row("damped inductor, samples per period", 0, "IND_RP", {{"N1"}, {"N2"}}, {10, 2}, 1,
            both({{"N1    N2", {"", "10.", ""}, out}, {"N1    N2", {"400.", "", ""}, none}}), {}, {}, periods),
        row("undamped inductor", 0, "IND_RP", {{"N1"}, {"N2"}}, {10, 0}, 1, both({{"N1    N2", {"", "10.", ""}, out}})),
        row("inductor with initial current", 0, "IND_I0", {{"N1"}, {"N2"}}, {10, 2.5}, 1,
            both({{"N1    N2", {"", "10.", ""}, out}}), {at({{1, " 3N1    N2"}, {15, "            2.5"}})}),
        row("capacitor writes phase 1 only", 0, "CAPACITO", kThree, {4.7}, 3,
            both({{"BUSA  LOADA", {"", "", "4.7"}, out}})),
        row("damped capacitor in uF", 0, "CAP_RS", {{"N1"}, {"N2"}}, {2, 3}, 1,
            both({{"N1    N2", {".75", "", "2."}, out}})),
        {"damped capacitor in uS", 0, "CAP_RS", {{"N1"}, {"N2"}}, {2, 3}, 1,
         {br("N1    N2", {num(6, rsCopt), "", "2."}, false)}, {br("N1    N2", {num(16, rsCopt), "", "2."}, true)},
         {}, {}, [](TProjectHeader& h) { h.Copt = 50; }},
        row("damped capacitor, samples per period", 0, "CAP_RS", {{"N1"}, {"N2"}}, {2, 3}, 1,
            both({{"N1    N2", {"75.", "", "2."}, out}}), {}, {}, periods),
        row("capacitor without capacitance", 0, "CAP_RS", {{"N1"}, {"N2"}}, {0, 3}, 1, both({{"N1    N2", {"", "", ""}, out}})),
        row("capacitor with initial voltages", 0, "CAP_U0", {{"N1"}, {"N2"}}, {4.7, 100, 30, 5}, 1,
            both({{"N1    N2", {"", "", "4.7"}, out}}),
            {at({{1, " 3N1    N2"}, {15, "             5."}, {30, "            70."}})},
            {at({{1, " 2N1"}, {9, "           100."}}), at({{1, " 2N2"}, {9, "            30."}})}),
        row("capacitor with initial voltage to ground", 0, "CAP_U0", {{"N1"}, {""}}, {4.7, 100, 30}, 1,
            both({{"N1", {"", "", "4.7"}, out}}), {at({{1, " 3N1"}, {30, "            70."}})},
            {at({{1, " 2N1"}, {9, "            70."}})}),
        row("series RLC", 0, "RLC", {{"N1"}, {"N2"}}, {1, 2, 3}, 1, both({{"N1    N2", rlc, out}})),
        row("frequency-dependent RLC", 0, "RLC_F", {{"N1"}, {"N2"}}, {1, 0, 3}, 1,
            both({{"N1    N2", {"1.", "", "3."}, out}})),
        row("phasor RLC", 0, "RLC_PHASOR", {{"N1"}, {"N2"}}, {1, 2, 3}, 1,
            both({{"N1    N2    NAME  PHASOR", rlc, out}})),
        row("three-phase RLC", 0, "RLC_3", kThree, {1, 2, 3}, 3,
            both({{"BUSA  LOADA", rlc, out}, {"BUSB  LOADB", rlc, out}, {"BUSC  LOADC", rlc, out}})),
        row("delta RLC", 0, "RLC_D3", {kBus3}, {1, 2, 3}, 3,
            both({{"BUSA  BUSB", rlc, out}, {"BUSB  BUSC", rlc, out}, {"BUSC  BUSA", rlc, out}})),
        row("unbalanced RLC", 0, "RLC3", kThree, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3,
            both({{"BUSA  LOADA", rlc, out}, {"BUSB  LOADB", {"4.", "5.", "6."}, out},
                  {"BUSC  LOADC", {"7.", "8.", "9."}, out}})),
        row("unbalanced RLC by matrix name", 0, "RLC_3X3", kThree, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3,
            both({{"BUSA  LOADA", rlc, out}, {"BUSB  LOADB", {"4.", "5.", "6."}, out},
                  {"BUSC  LOADC", {"7.", "8.", "9."}, out}})),
        row("unbalanced delta RLC", 0, "RLCD3", {kBus3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3,
            both({{"BUSA  BUSB", rlc, out}, {"BUSB  BUSC", {"4.", "5.", "6."}, out},
                  {"BUSC  BUSA", {"7.", "8.", "9."}, out}})),
        row("unbalanced wye RLC", 0, "RLCY3", {kBus3, {"STAR"}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3,
            both({{"BUSA  STAR", rlc, out}, {"BUSB  STAR", {"4.", "5.", "6."}, out},
                  {"BUSC  STAR", {"7.", "8.", "9."}, out}})),
        {"TACS-controlled resistor", 0, "TACSRES", {{"N1"}, {"N2"}, {"CTL"}}, {7, 0, 0}, 1,
         {at({{1, "91N1    N2    TACS  CTL"}, {80, "3"}}), br("N1    N2    NAME  PHASOR", {"7.", "", ""}, false, none)},
         {at({{1, "91N1    N2    TACS  CTL"}, {80, "3"}}), br("N1    N2    NAME  PHASOR", {"7.", "", ""}, true, none)}},
        fixed("TACS-controlled resistor without phasor value", 0, "TACSRES", {{"N1"}, {"N2"}, {"CTL"}}, {0, 0, 0}, 1,
              {at({{1, "91N1    N2    TACS  CTL"}, {80, "3"}})}),
        fixed("TACS-controlled inductor", 0, "TACSIND", {kBus3, kLoad3, kCtl3}, {1, 2, 0.01}, 2,
              {br("BUSA  LOADA", {"1.", "2.", ""}, false), at({{1, "  TACS CONTROL"}, {33, "CTLA"}, {45, "TOLERANCE=  0.01"}}),
               br("BUSB  LOADB", {"1.", "2.", ""}, false), at({{1, "  TACS CONTROL"}, {33, "CTLB"}, {45, "TOLERANCE=  0.01"}})}),
        fixed("TACS-controlled inductor without tolerance", 0, "TACSIND", {{"N1"}, {"N2"}, {"CTL"}}, {1, 2, 0}, 1,
              {br("N1    N2", {"1.", "2.", ""}, false), at({{1, "  TACS CONTROL"}, {33, "CTL   "}})}),
        fixed("TACS-controlled capacitor", 0, "TACSCAP", {{"N1"}, {"N2"}, {"CTL"}}, {1, 2, 0.01}, 1,
              {br("N1    N2", {"1.", "", "2."}, false), at({{1, "  TACS CONTROL"}, {39, "CTL   TOLERANCE=  0.01"}})}),
        row("reference branch", 0, "REFOBJ1", {{"N1"}, {"N2"}, {"R1"}, {"R2"}}, {}, 1,
            both({{"N1    N2    R1    R2", {"", "", ""}, out}})),
        fixed("CIGRE load", 0, "CIGRE_1", {{"BUS"}}, {1, 2, 3, 4, 5, 6}, 1,
              {at({{9, "<LOAD> CIGRE A,B,C"}, {27, "              1.              2.              3."}}),
               at({{3, "BUS   <LOAD>"}, {27, "              4.              5.              6."}, {80, "3"}})}),
        fixed("three-phase CIGRE load", 0, "CIGRE_3", {kBus3}, {1, 2, 3, 4, 5, 6}, 3,
              {at({{9, "<LOAD> CIGRE A,B,C"}, {27, "              1.              2.              3."}}),
               at({{3, "BUSA  <LOAD3BUSB  BUSC"}, {27, "              4.              5.              6."}, {80, "3"}})}),
    };
}

} // namespace

TEST(DeckCardsBranches, EveryNameInBothLayouts)
{
    for (const Row& r : rows()) {
        const Written normal = run(r, false);
        EXPECT_EQ(normal.cards, r.cards) << r.what;
        EXPECT_EQ(normal.curr, r.curr) << r.what;
        EXPECT_EQ(normal.volt, r.volt) << r.what;
        // The flag must be set exactly when an initial-current card is expected, so a writer that
        // sets it without writing a card fails too.
        EXPECT_EQ(normal.currFlag, !r.curr.empty()) << r.what;
        const Written high = run(r, true);
        EXPECT_EQ(high.cards, r.high.empty() ? r.cards : r.high) << r.what << " (high precision)";
        EXPECT_EQ(high.curr, r.curr) << r.what << " (high precision)";
        EXPECT_EQ(high.volt, r.volt) << r.what << " (high precision)";
    }
}

// A branch of a name the writer knows no card for would be left out of the
// network: it is refused by its Id and name in both layouts.
TEST(DeckCardsBranches, AnUnknownNameIsRefusedByItsIdAndName)
{
    const Row r = fixed("unknown name", 0, "WHATEVER", {{"N1"}, {"N2"}}, {1}, 1, {});
    for (const bool high : {false, true}) {
        try {
            // Must throw. If it returns, the next line records the failure, and the loop still
            // goes on to the other layout.
            run(r, high);
            ADD_FAILURE() << "written, high precision " << high;
        } catch (const EDeckError& e) {
            // rfind with start position 0 tests whether the message begins with this text; more
            // may follow. "(no Id)" appears because the row sets no Id.
            EXPECT_EQ(std::string(e.what()).rfind("Component (no Id) (WHATEVER): no member of the standard library has this name", 0),
                      0u)
                << e.what();
        }
    }
}

namespace {

// The cards of one component written on its own.
struct Bench : CardBench {
    Bench()
    {
        doc.Header.SortByCard = true;
        doc.Header.Xopt = 0;
        doc.Header.Copt = 0;
        doc.Header.SysFreq = 50;
    }
    // Prepare runs again for every call, so a test may change the component or the header between
    // two writes. The streams are new each time, while the zod object and its flags are shared by
    // all writes of one bench.
    Written write(TRorazodComp* c, bool high = false)
    {
        Prepare(c);
        CardStreams s(high);
        WriteBranchCards(zod, s[0], s[1], s[2]);
        return {strings(s.Lines(0)), strings(s.Lines(1)), strings(s.Lines(2)), zod.CurrFileExist, zod.VoltFileExist};
    }
};

} // namespace

TEST(DeckCardsBranches, LoadsGivenByPower)
{
    // The load becomes R and X in series, with R = w * P and X = w * Q. For 1000 and 500 at 100 V,
    // w is 0.008, so R is 8 ohms and X is 4. That gives about 12.73 mH when inductive, and about
    // 796 uF, or 250000 uS, when Q is negative.
    const double w = 100.0 * 100 / (1000.0 * 1000 + 500.0 * 500); // V^2 / |S|^2
    const double omega = 2 * 3.141592653589793 * 50;
    const struct {
        const char* what;
        const char* support;
        double q;
        double xopt, copt;
        std::array<std::string, 3> values; // R, L, C of each leg
    } cases[] = {
        {"inductive, mH", "PQU", 500, 0, 0, {num(6, w * 1000), num(6, 500 * w * 1000 / omega), ""}},
        {"inductive, ohms", "PQU", 500, 50, 0, {num(6, w * 1000), num(6, 500 * w), ""}},
        {"capacitive, uF", "PQU", -500, 0, 0, {num(6, w * 1000), "", num(6, 1e6 / omega / w / 500)}},
        {"capacitive, uS", "PQU", -500, 0, 50, {num(6, w * 1000), "", num(6, 1e6 / w / 500)}},
        {"resistive", "PQU", 0, 0, 0, {num(6, 100.0 * 100 / 1000), "", ""}},
    };
    for (const auto& c : cases) {
        Bench b;
        b.doc.Header.Xopt = c.xopt;
        b.doc.Header.Copt = c.copt;
        // The data items are P, Q and V. The second node has no name, so it is ground and its
        // columns stay blank, while the load still writes one card for each of its two phases.
        TRorazodComp* load = b.Add(0, c.support, {{"BUS", 2}, {"", 2}}, {1000, c.q, 100}, 2);
        load->Output = 1;
        const Written got = b.write(load);
        EXPECT_EQ(got.cards, (std::vector<std::string>{br("BUSA", c.values, false, '1'), br("BUSB", c.values, false, '1')}))
            << c.what;
    }
    // The phasor form names its cards; no power writes no card.
    Bench b;
    // Without active power the R field must stay blank. V^2 / Q^2 is 25, so the reactance is 25 *
    // 2 = 50 ohms and the capacitance about 63.7 uF. Output is not set here, which is why the card
    // ends in '0'.
    TRorazodComp* phasor = b.Add(0, "PQU_PHASOR", {{"N1"}, {"N2"}}, {0, -2, 10}, 1);
    const double wq = 100.0 / 4;
    EXPECT_EQ(b.write(phasor).cards,
              std::vector<std::string>{br("N1    N2    NAME  PHASOR", {"", "", num(6, 1e6 / omega / wq / 2)}, false, '0')});
    // Powers this small count as zero. Dividing by them would otherwise give an enormous
    // impedance.
    TRorazodComp* idle = b.Add(0, "PQU", {{"N1"}, {"N2"}}, {1e-13, -1e-13, 10}, 1);
    EXPECT_TRUE(b.write(idle).cards.empty());
    const Written high = b.write(phasor, true);
    EXPECT_EQ(high.cards,
              std::vector<std::string>{br("N1    N2    NAME  PHASOR", {"", "", num(16, 1e6 / omega / wq / 2)}, true, '0')});
}

TEST(DeckCardsBranches, ThreePhaseBusWithAndWithoutTransformer)
{
    const double omega = 2 * 3.141592653589793 * 50;
    // P and Q are the totals of the bus and are split over three legs. The voltage is not reduced,
    // because the legs lie between phases. This gives w = 0.128, R = 128 ohms and X = 64 ohms, or
    // about 203.7 mH.
    const double p = 3000.0 / 3, q = 1500.0 / 3, v = 400;
    const double w = v * v / (p * p + q * q);
    const std::array<std::string, 3> leg{num(6, w * p), num(6, q * w * 1000 / omega), ""};
    const std::vector<std::string> legs = {br("BUSA  BUSB", leg, false), br("BUSB  BUSC", leg, false),
                                           br("BUSC  BUSA", leg, false)};
    {
        Bench b;
        TRorazodComp* bus = b.Add(54, "BUS3", {kBus3, kBus3, {"LOW", 3}}, {3, v, 3000, 1500, 0}, 3);
        // The last data item is the transformer ratio. At 0 nothing but the three delta legs is
        // written.
        bus->Output = 3;
        EXPECT_EQ(b.write(bus).cards, legs);
    }
    Bench b;
    // With a ratio, each phase gets four cards ahead of the legs: a 1.E9 resistor from LOW to
    // ground, the transformer line, winding 1 on BUS with the ratio 2.5, and winding 2 on LOW with
    // 1. The first data item is 3 and the third node carries winding 2; in the round trip below
    // that item is 2 and the second node does.
    TRorazodComp* bus = b.Add(54, "BUS3", {kBus3, kBus3, {"LOW", 3}}, {3, v, 3000, 1500, 2.5}, 3);
    bus->Output = 3;
    std::vector<std::string> expected;
    for (const char* ph : {"A", "B", "C"}) {
        expected.push_back(br(std::string("LOW") + ph, {"1.E9", "", ""}, false, '2'));
        expected.push_back("  IDEAL TRANSFORMER");
        expected.push_back(at({{1, std::string(" 1BUS") + ph}, {39, "   2.5"}}));
        expected.push_back(at({{1, std::string(" 2LOW") + ph}, {39, "    1."}}));
    }
    expected.insert(expected.end(), legs.begin(), legs.end());
    EXPECT_EQ(b.write(bus).cards, expected);
}

TEST(DeckCardsBranches, TypeNinetyFourCards)
{
    Bench b;
    // The model name on the card is the Id without folder and extension, in capitals. Data names
    // are cut to six characters, so "resistance" becomes RESIST. Model name and type word stand on
    // the card of phase A alone, and the three phases of the second node give three SSV and three
    // SSI cards. Variant 2 gives the word NORT.
    auto* norton = b.Add<TRorazodModel>(46, "T94NORTH", {kBus3, {"OUT", 3}}, {1.5, -2}, 3);
    norton->ModelVariant = 2;
    norton->Id = QStringLiteral("C:\\models\\mymod.mod");
    norton->GetData(1)->Name = QStringLiteral("resistance");
    norton->GetData(2)->Name = QStringLiteral("k");
    norton->Output = 2;
    const std::vector<std::string> expected = {
        at({{1, "94BUSA        MYMOD NORT"}, {80, "2"}}),
        at({{1, "94BUSB"}, {80, "2"}}),
        at({{1, "94BUSC"}, {80, "2"}}),
        " >DATA  RESIST       1.5",
        " >DATA  K            -2.",
        " >SSV   OUTA  ",
        " >SSV   OUTB  ",
        " >SSV   OUTC  ",
        " >SSI   ",
        " >SSI   ",
        " >SSI   ",
        " >END",
    };
    EXPECT_EQ(b.write(norton).cards, expected);
    EXPECT_EQ(b.write(norton, true).cards, expected);

    // Thevenin: steady-state cards only when node 3, 4 or 5 is connected; a
    // long model name moves the type word.
    auto* thevenin = b.Add<TRorazodModel>(46, "T94THEVT", {{"A"}, {"B"}, {"C"}, {""}, {""}}, {}, 1);
    thevenin->ModelVariant = 0;
    thevenin->Id = QStringLiteral("longmodelname");
    EXPECT_EQ(b.write(thevenin).cards,
              (std::vector<std::string>{at({{1, "94A     B     LONGMODELNAMETHEV"}, {80, "0"}}), " >SSV   C     ", " >SSV   ",
                                        " >SSI   ", " >END"}));
    // Clearing UserNamed makes node 3 count as unconnected although its deck name remains, so the
    // SSV and SSI cards disappear. The variant changes in the same step, hence ITER in place of
    // THEV.
    thevenin->Nodes.GetItem(2)->UserNamed = false;
    thevenin->ModelVariant = 1;
    EXPECT_EQ(b.write(thevenin).cards,
              (std::vector<std::string>{at({{1, "94A     B     LONGMODELNAMEITER"}, {80, "0"}}), " >END"}));
}

TEST(DeckCardsBranches, DiodeResistorAndSnubberProtectedAndUnsorted)
{
    Bench b;
    // Without sorting by card type, the component brings its own /BRANCH line. Protected adds the
    // $LISTOFF and $LISTON frame around that.
    b.doc.Header.SortByCard = false;
    // The vector counts from 0 and the data items from 1, so data[3] is item 4 and data[13] is
    // item 14. The snubber lies between A and K, and the resistor between K and X is written with
    // half of item 4, here 0.01.
    std::vector<double> data(14, 0.0);
    data[3] = 0.02;   // resistance
    data[10] = 100;   // snubber R
    data[11] = 0.1;   // snubber C
    data[13] = 1;     // snubber on
    TRorazodComp* d = b.Add(47, "DIODE_N", {{"A"}, {"K"}, {"X"}}, {}, 1);
    d->SetDataCount(14);
    for (int i = 1; i <= 14; ++i)
        d->SetDataValue(i, data[size_t(i - 1)]);
    d->Protected = true;
    d->Output = 3;
    // Both cards are expected without an output code although Output is 3, and with the same
    // narrow fields in the high-precision state.
    const std::vector<std::string> expected = {"$LISTOFF", "/BRANCH", br("A     K", {"  100.", "", "   0.1"}, false, 0),
                                               br("K     X", {"  0.01", "", ""}, false, 0), "$LISTON"};
    EXPECT_EQ(b.write(d).cards, expected);
    EXPECT_EQ(b.write(d, true).cards, expected);
    // The resistor switch on: only the snubber; both off: nothing but the frame.
    d->SetDataValue(1, 1);
    EXPECT_EQ(b.write(d).cards, (std::vector<std::string>{"$LISTOFF", "/BRANCH", expected[2], "$LISTON"}));
    d->SetDataValue(14, 0);
    EXPECT_EQ(b.write(d).cards, (std::vector<std::string>{"$LISTOFF", "/BRANCH", "$LISTON"}));
}

TEST(DeckCardsBranches, AFailingLoadStopsTheDeckNamingIt)
{
    Bench b;
    // The inductance is the reactance divided by 2 * pi * SysFreq, so a frequency of 0 leaves no
    // finite value to write.
    b.doc.Header.SysFreq = 0; // no inductance follows from a reactance
    b.Add(0, "PQU", {{"LOAD1"}, {""}}, {1000, 500, 100}, 1);
    EXPECT_FALSE(b.WriteDeck());
    ASSERT_EQ(b.ui.questions().size(), 1);
    EXPECT_TRUE(b.ui.questions()[0].text.contains(QLatin1String("The constant-impedance load PQU at node LOAD1")))
        << b.ui.questions()[0].text.toStdString();
    // The failure must not leave a partly written deck where a later step could take it for a good
    // one.
    EXPECT_FALSE(std::filesystem::exists(b.DeckPath()));
}

namespace {

// One row of the round trip: the component and, as templates, the cards it
// must give. A template is a form name and fields "name=source"; sources:
// Nnk node n in the card's phase, Nn1..Nn3 a fixed phase, Nn+ the next phase;
// dI data item I, eJ item 3(k-1)+J of phase k, dI-dJ, dI/2; 'TEXT'; #number;
// o the output code. Fields not named are not compared (computed values are
// the known-values check's business).
struct TripRow {
    // The cards in perPhase are expected in full for phase 1, then again for phase 2 and so on.
    // Those in after follow once, with k = 1. fixed maps a data item number to the value it must
    // have where a random one would change which cards are written, such as the two switches of
    // DIODE_N.
    const char* support;
    int kind;
    int nodes;      // each of `phases` phases ("P" rows) or of one
    int items;
    char repeat;    // 'P' per phase (1..3 at random), '3' three legs, '1' once
    std::vector<const char*> perPhase;
    std::vector<const char*> after = {};
    std::map<int, double> fixed = {};
};

const std::vector<TripRow>& tripRows()
{
    // Static because the round trip keeps pointers to the rows until all decks have been read
    // back.
    static const std::vector<TripRow> rows = {
        {"RESISTOR", 0, 2, 1, 'P', {"branch n1=N1k n2=N2k R=d1 L=#0 C=#0 out=o"}},
        {"RINF", 0, 2, 1, 'P', {"branch n1=N1k n2='' R=d1 out=o"}},
        {"INDUCTOR", 0, 2, 1, '1', {"branch n1=N11 n2=N21 R=#0 L=d1 C=#0 out=o"}},
        {"IND_RP", 0, 2, 2, 'P', {"branch n1=N1k n2=N2k L=d1 out=o", "branch n1=N1k n2=N2k L=#0 C=#0 out=#0"}},
        {"IND_I0", 0, 2, 2, '1', {"branch n1=N11 n2=N21 L=d1 out=o"}, {"init_current n1=N11 n2=N21 I=d2 V=#0"}},
        {"CAPACITO", 0, 2, 1, '1', {"branch n1=N11 n2=N21 R=#0 L=#0 C=d1 out=o"}},
        {"CAP_RS", 0, 2, 2, 'P', {"branch n1=N1k n2=N2k L=#0 C=d1 out=o"}},
        {"CAP_U0", 0, 2, 4, '1', {"branch n1=N11 n2=N21 C=d1 out=o"},
         {"init_voltage node=N11 V=d2", "init_voltage node=N21 V=d3", "init_current n1=N11 n2=N21 I=d4 V=d2-d3"}},
        {"RLC", 0, 2, 3, 'P', {"branch n1=N1k n2=N2k ref1='' ref2='' R=d1 L=d2 C=d3 out=o"}},
        {"RLC_F", 0, 2, 3, 'P', {"branch n1=N1k n2=N2k R=d1 L=d2 C=d3 out=o"}},
        {"RLC_PHASOR", 0, 2, 3, 'P', {"branch n1=N1k n2=N2k ref1='NAME' ref2='PHASOR' R=d1 L=d2 C=d3 out=o"}},
        {"PQU", 0, 2, 3, 'P', {"branch n1=N1k n2=N2k ref1='' out=o"}},
        {"PQU_PHASOR", 0, 2, 3, 'P', {"branch n1=N1k n2=N2k ref1='NAME' ref2='PHASOR' out=o"}},
        {"BUS3", 54, 2, 5, '3',
         {"branch n1=N2k n2='' L=#0 C=#0 out=#2", "ideal_transformer", "ideal_winding winding=#1 node=N1k ratio=d5",
          "ideal_winding winding=#2 node=N2k ratio=#1"},
         {"branch n1=N11 n2=N12 out=o", "branch n1=N12 n2=N13 out=o", "branch n1=N13 n2=N11 out=o"},
         {{1, 2}}},
        {"CIGRE_1", 0, 1, 6, '1',
         {"cigre_abc A=d1 B=d2 C=d3", "cigre_load n1=N11 P4=d4 P5=d5 P6=d6 out=o"}},
        {"CIGRE_3", 0, 1, 6, '1',
         {"cigre_abc A=d1 B=d2 C=d3", "cigre_load3 n1=N11 n2=N12 n3=N13 P4=d4 P5=d5 P6=d6 out=o"}},
        {"RLC_3", 0, 2, 3, '3', {"branch n1=N1k n2=N2k R=d1 L=d2 C=d3 out=o"}},
        {"RLC_D3", 0, 1, 3, '3', {"branch n1=N1k n2=N1+ R=d1 L=d2 C=d3 out=o"}},
        {"RLC3", 0, 2, 9, '3', {"branch n1=N1k n2=N2k R=e1 L=e2 C=e3 out=o"}},
        {"RLC_3X3", 0, 2, 9, '3', {"branch n1=N1k n2=N2k R=e1 L=e2 C=e3 out=o"}},
        {"RLCD3", 0, 1, 9, '3', {"branch n1=N1k n2=N1+ R=e1 L=e2 C=e3 out=o"}},
        {"RLCY3", 0, 2, 9, '3', {"branch n1=N1k n2=N21 R=e1 L=e2 C=e3 out=o"}},
        {"TACSRES", 0, 3, 3, 'P',
         {"tacs_branch n1=N1k n2=N2k control=N3k out=o",
          "branch n1=N1k n2=N2k ref1='NAME' ref2='PHASOR' R=d1 L=#0 C=#0 out=#0"}},
        {"TACSIND", 0, 3, 3, 'P',
         {"branch n1=N1k n2=N2k R=d1 L=d2 C=#0 out=o", "tacs_control_l control=N3k tolerance=d3"}},
        {"TACSCAP", 0, 3, 3, 'P',
         {"branch n1=N1k n2=N2k R=d1 L=#0 C=d2 out=o", "tacs_control_c control=N3k tolerance=d3"}},
        // The branch it copies follows (a resistor the test adds): a deck
        // whose reference names no branch is refused.
        {"REFOBJ1", 0, 4, 0, '1', {"branch n1=N1k n2=N2k ref1=N3k ref2=N4k R=#0 out=o"},
         {"branch n1=N31 n2=N41 R=#1 out=#0"}},
        {"DIODE_N", 47, 3, 14, '1', {"branch n1=N11 n2=N21 R=d11 L=#0 C=d12 out=#0", "branch n1=N21 n2=N31 R=d4/2 out=#0"},
         {}, {{1, 0}, {14, 1}}},
        {"T94THEVT", 46, 2, 3, '1',
         {"t94 n1=N11 n2=N21 model='MYMOD' word='THEV' out=o", "t94_data item='X1' value=d1",
          "t94_data item='X2' value=d2", "t94_data item='X3' value=d3", "t94_end"}},
    };
    return rows;
}

// A random value of a few printed digits' worth: magnitudes from 1e-3 to
// 1e5, either sign, held in single precision as data items are.
double randomValue(std::mt19937& rng)
{
    // The exponent is drawn evenly, not the value itself. Small magnitudes therefore come up as
    // often as large ones, and the number formatting is tried over its whole range.
    std::uniform_real_distribution<double> exponent(-3, 5);
    std::bernoulli_distribution negative(0.3);
    const double v = std::pow(10.0, exponent(rng));
    return double(float(negative(rng) ? -v : v));
}

// A missing field gives an undefined value. It reads as empty text, which matches a template's '',
// but it is not a double, so a missing number is reported as a difference.
QJsonValue field(const QJsonObject& card, const QString& name) { return card["fields"].toObject()[name]; }

// Compares the named fields of a card read back with what the template
// says; "" when they agree, else the differences.
std::string compare(const QJsonObject& card, const std::string& tmpl, const TRorazodComp& c, int k, bool high)
{
    // The template is split at white space, so a quoted text in it cannot contain a blank.
    std::istringstream in(tmpl);
    std::string form, item;
    in >> form;
    // Wide cards in the high-precision state, except those of one layout.
    const QString support = TRorazodComp::BareSupportName(c.SupportName);
    if (high && form == "branch" && support != "TACSIND" && support != "TACSCAP" && c.Kind != 47)
        form = "branch_hp";
    std::string diff;
    // Stops at once, because the fields of another form would only add misleading differences.
    if (card["form"].toString().toStdString() != form)
        return "form " + card["form"].toString().toStdString() + " instead of " + form + " (" +
               card["text"].toString().toStdString() + ")";
    // Closes the delta: phase 1 goes to 2, 2 to 3, and 3 back to 1.
    const int next = k % 3 + 1;
    while (in >> item) {
        const size_t eq = item.find('=');
        const QString name = QString::fromStdString(item.substr(0, eq));
        const std::string src = item.substr(eq + 1);
        const QJsonValue got = field(card, name);
        if (src[0] == 'N' || src[0] == '\'') {
            QString want;
            if (src[0] == '\'')
                want = QString::fromStdString(src.substr(1, src.size() - 2));
            else {
                const int n = src[1] - '0';
                // N2k is node 2 in the card's own phase, N1+ is node 1 in the following phase, and
                // N21 is node 2 in phase 1 whatever the card's phase.
                const int phase = src[2] == 'k' ? k : src[2] == '+' ? next : src[2] - '0';
                want = c.GetNodeName(n, phase, false);
            }
            if (got.toString() != want)
                diff += " " + name.toStdString() + "=" + got.toString().toStdString() + " not " + want.toStdString();
            continue;
        }
        double want = 0;
        if (src[0] == '#')
            want = std::stod(src.substr(1));
        else if (src == "o")
            want = c.Output;
        else if (src[0] == 'e')
            want = c.GetDataValue(3 * (k - 1) + std::stoi(src.substr(1)));
        else {
            // stoi stops at the first character that is not a digit, so it reads 2 from "d2-d3"
            // and 4 from "d4/2". The item after "-d" is then subtracted, or the value halved.
            const size_t minus = src.find("-d"), half = src.find("/2");
            want = c.GetDataValue(std::stoi(src.substr(1)));
            if (minus != std::string::npos)
                want -= c.GetDataValue(std::stoi(src.substr(minus + 2)));
            if (half != std::string::npos)
                want /= 2;
        }
        if (!got.isDouble()) {
            diff += " " + name.toStdString() + " is not a number";
            continue;
        }
        const double step = card["steps"].toObject()[name].toDouble();
        // A value halfway between two printed ones may round either way.
        if (std::fabs(got.toDouble() - want) > step * (1 + 1e-6) + 1e-12 * std::fabs(want))
            diff += " " + name.toStdString() + "=" + std::to_string(got.toDouble()) + " not " + std::to_string(want);
    }
    return diff.empty() ? diff : diff + " (" + card["text"].toString().toStdString() + ")";
}

} // namespace

TEST(DeckCardsBranches, SeededRoundTripOfEveryRow)
{
    // The fixed seed makes a failure repeatable. All draws share this generator, so a new row, or
    // one more draw in a row, changes the values of everything after it.
    std::mt19937 rng(20261214);
    testsupport::TempDir dir;
    // Keeps what the comparison needs after all decks are written. The bench lives on the heap
    // because its document and writer are built on sibling members, so it must stay at its address
    // while the vector grows. The component is read again for its names, data and output code.
    struct Written {
        const TripRow* row;
        std::unique_ptr<CardBench> bench;
        TRorazodComp* comp;
        int repeats;
        std::filesystem::path deck;
    };
    std::vector<Written> written;
    for (bool high : {false, true}) {
        for (const TripRow& r : tripRows()) {
            auto b = std::make_unique<CardBench>();
            b->doc.Header.SortByCard = true;
            b->doc.Header.SysFreq = 50;
            // The writers of other sections are replaced by empty ones, so that a component which
            // also has nonlinear or switch cards is judged by its branch cards alone. The models
            // writer gives just the frame of its section and reports that it wrote something.
            b->zod.Writers.WriteNonlinear = [](TZodFile&, TCardStream&, TCardStream&, TCardStream&, TCardStream&,
                                               bool) {};
            b->zod.Writers.WriteSwitchCards = [](TZodFile&, TCardStream&, TCardStream&) {};
            b->zod.Writers.WriteModelsSection = [](TZodFile&, TCardStream& control) {
                control.WriteLine(QStringLiteral("MODELS"));
                control.WriteLine(QStringLiteral("ENDMODELS"));
                return true;
            };
            const int phases = r.repeat == 'P' ? std::uniform_int_distribution<int>(1, 3)(rng) : r.repeat == '3' ? 3 : 1;
            // Rows of kind 0 that write one card still get three-phase nodes, which shows that
            // only phase A is used. Single rows of other kinds get one-phase nodes, and the
            // remaining rows take the phase count of the component.
            const int nodePhases = r.repeat == '1' && r.kind != 0 ? 1 : std::max(phases, r.repeat == '1' ? 3 : phases);
            const size_t index = written.size();
            std::vector<std::string> names;
            // Component 27 gets the nodes Q27A, Q27B and so on. With at most two digits and one
            // phase letter added, a name stays within the six columns of a node field.
            for (int n = 1; n <= r.nodes; ++n)
                names.push_back("Q" + std::to_string(index % 100) + char('A' + n - 1));
            // CardNode stores a bare pointer, so names must be complete before this loop: a later
            // push_back could move the strings the pointers refer to.
            std::vector<CardNode> nodes;
            for (const std::string& name : names)
                nodes.push_back({name.c_str(), nodePhases});
            std::vector<double> data;
            for (int i = 1; i <= r.items; ++i)
                data.push_back(r.fixed.count(i) ? r.fixed.at(i) : randomValue(rng));
            TRorazodComp* c = r.kind == 46 ? b->Add<TRorazodModel>(r.kind, r.support, nodes, data, phases)
                                           : b->Add(r.kind, r.support, nodes, data, phases);
            if (r.kind == 46) {
                c->Id = QStringLiteral("mymod.mod");
                for (int i = 1; i <= r.items; ++i)
                    c->GetData(i)->Name = "x" + QString::number(i);
            }
            c->Output = uint8_t(std::uniform_int_distribution<int>(0, 4)(rng));
            // In a whole deck the wide layout is asked for by the component itself, not by the
            // state of a stream as in the tests above.
            c->HighRes = high;
            if (std::string(r.support) == "REFOBJ1")
                b->Add(0, "RESISTOR", {nodes[2], nodes[3]}, {1.0}, phases)->HighRes = high;
            // The suffix keeps the second pass from overwriting the decks of the first, as both
            // are read after the loops.
            const auto path = dir / (std::string(r.support) + (high ? "_high.zod" : ".zod"));
            EXPECT_TRUE(b->zod.WriteZodFile(QString::fromStdString(path.string()), false, false, 0))
                << r.support << (b->ui.questions().isEmpty() ? "" : b->ui.questions()[0].text.toStdString());
            written.push_back({&r, std::move(b), c, phases, path});
        }
    }
    // Collecting the paths lets the lint and the reader start once for all decks. The results come
    // back in the same order, so read[i] belongs to written[i].
    std::vector<std::filesystem::path> decks;
    for (const auto& w : written)
        decks.push_back(w.deck);
    EXPECT_EQ(rz::test::LintDecks(decks), "");
    const std::vector<QJsonArray> read = rz::test::ReadDecksBack(decks);
    ASSERT_EQ(read.size(), decks.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        std::vector<std::pair<std::string, int>> expected;
        // All cards of one phase come before those of the next. BUS3 therefore expects three times
        // four transformer cards and then its three legs, fifteen in all.
        for (int k = 1; k <= w.repeats; ++k)
            for (const char* t : w.row->perPhase)
                expected.emplace_back(t, k);
        for (const char* t : w.row->after)
            expected.emplace_back(t, 1);
        std::vector<QJsonObject> got;
        for (const auto& v : read[i]) {
            const QJsonObject card = v.toObject();
            const QString section = card["section"].toString();
            const QString group = card["group"].toString();
            // Only the component's own cards are compared. Comments, control lines, the blank
            // cards that end a section, and everything in other sections are passed over.
            if ((section == "BRANCH" || section == "INITIAL") && group != "comment" && group != "control" &&
                group != "blank")
                got.push_back(card);
        }
        const std::string what = w.deck.filename().string();
        // Must stop here on a mismatch, since the loop below indexes both lists with the same j.
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (size_t j = 0; j < got.size(); ++j)
            EXPECT_EQ(compare(got[j], expected[j].first, *w.comp, expected[j].second, w.comp->HighRes), "") << what << " card " << j;
    }
}

TEST(DeckCardsBranches, KnownValuesOfComputedRows)
{
    // Each deck: its header settings, then loads and damped elements whose
    // written values the stdlib check recomputes from the deck's own settings.
    const struct {
        const char* name;
        Header header;
        bool high;
    } decks[] = {
        {"mh_uf", [](TProjectHeader& h) { h.Xopt = 0, h.Copt = 0, h.SysFreq = 50, h.DeltaT = 1e-6; }, false},
        {"mh_uf_wide", [](TProjectHeader& h) { h.Xopt = 0, h.Copt = 0, h.SysFreq = 50, h.DeltaT = 1e-6; }, true},
        {"ohm_us", [](TProjectHeader& h) { h.Xopt = 60, h.Copt = 60, h.SysFreq = 60, h.DeltaT = 5e-6; }, false},
        {"periods", [](TProjectHeader& h) { h.IntegerDT = true, h.SysFreq = 50, h.DeltaT = 200, h.Tmax = 10; }, false},
    };
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> power(-5000, 5000), volts(100, 20000), positive(0.5, 50);
    for (const auto& d : decks) {
        CardBench b;
        b.doc.Header.PowFreqOn = true;
        b.doc.Header.SortByCard = true;
        d.header(b.doc.Header);
        b.zod.Writers.WriteNonlinear = [](TZodFile&, TCardStream&, TCardStream&, TCardStream&, TCardStream&, bool) {};
        QJsonArray cases;
        int serial = 0;
        // serial is captured by reference, so it must be raised before the names of a component
        // are made. All nodes with the same number belong to one component: K1A and K1B, then K2A
        // and K2B.
        auto name = [&serial](char letter) { return QStringLiteral("K%1%2").arg(serial).arg(QChar(letter)); };
        auto add = [&](int kind, const char* support, const std::vector<std::string>& nodes,
                       const std::vector<double>& data, int phases, int nodePhases) {
            std::vector<CardNode> wanted;
            for (const std::string& n : nodes)
                wanted.push_back({n.c_str(), nodePhases});
            TRorazodComp* c = b.Add(kind, support, wanted, data, phases);
            c->HighRes = d.high;
            return c;
        };
        // Loads given per leg, both signs of Q and none, one and three phases.
        std::vector<std::array<double, 3>> loads = {{1000, 500, 100}, {1000, -500, 100}, {1000, 0, 100}};
        for (int i = 0; i < 4; ++i)
            loads.push_back({power(rng), power(rng), volts(rng)});
        for (const auto& l : loads) {
            ++serial;
            // Odd numbers give one phase and even numbers three, so the seven loads cover both.
            const int phases = serial % 2 ? 1 : 3;
            TRorazodComp* c = add(0, "PQU", {name('A').toStdString(), name('B').toStdString()}, {l[0], l[1], l[2]},
                                  phases, phases);
            QJsonArray legs;
            for (int k = 1; k <= phases; ++k)
                legs.append(QJsonArray{c->GetNodeName(1, k, false), c->GetNodeName(2, k, false)});
            // The values are read back from the component instead of taken from l, so the script
            // starts from the same stored figures as the writer.
            cases.append(QJsonObject{{"row", "PQU"}, {"legs", legs}, {"P", c->GetDataValue(1)},
                                     {"Q", c->GetDataValue(2)}, {"V", c->GetDataValue(3)}});
        }
        // Three-phase buses, with and without their transformer.
        for (double ratio : {0.0, 2.5}) {
            ++serial;
            // The first two nodes share a name, while the third is the low side and matters only
            // with a ratio. The legs run from phase k to phase k % 3 + 1 of the first node.
            TRorazodComp* c = add(54, "BUS3", {name('A').toStdString(), name('A').toStdString(), name('L').toStdString()},
                                  {3, volts(rng), power(rng), power(rng), ratio}, 3, 3);
            QJsonArray legs;
            for (int k = 1; k <= 3; ++k)
                legs.append(QJsonArray{c->GetNodeName(1, k, false), c->GetNodeName(1, k % 3 + 1, false)});
            cases.append(QJsonObject{{"row", "BUS"}, {"legs", legs}, {"P", c->GetDataValue(3)},
                                     {"Q", c->GetDataValue(4)}, {"V", c->GetDataValue(2)}});
        }
        // Damped inductors and capacitors: the stated example and random ones.
        for (int i = 0; i < 3; ++i) {
            ++serial;
            const bool example = i == 0;
            const double l = example ? 10 : positive(rng), f = example ? 2 : positive(rng);
            TRorazodComp* c = add(0, "IND_RP", {name('A').toStdString(), name('B').toStdString()}, {l, f}, 1, 1);
            QJsonObject ind{{"row", "IND_RP"}, {"n1", name('A')}, {"n2", name('B')}, {"L", c->GetDataValue(1)},
                            {"factor", c->GetDataValue(2)}};
            // Matches mh_uf and mh_uf_wide. For 10 mH, a factor of 2 and a step of 1e-6 s, the
            // resistance is 2 * 2 * 0.01 / 1e-6 = 40000 ohms, a figure that depends on neither the
            // writer nor the script.
            if (example && std::string(d.name).rfind("mh_uf", 0) == 0)
                ind["expect"] = 40000;
            // The step here is 1e-4 s, so the same formula gives 2 * 2 * 0.01 / 1e-4 = 400.
            if (example && std::string(d.name) == "periods")
                ind["expect"] = 400; // 1 / (50 * 200) s, not 200 s
            cases.append(ind);
            ++serial;
            const double cap = positive(rng), fc = positive(rng);
            c = add(0, "CAP_RS", {name('A').toStdString(), name('B').toStdString()}, {cap, fc}, 1, 1);
            cases.append(QJsonObject{{"row", "CAP_RS"}, {"n1", name('A')}, {"n2", name('B')}, {"C", c->GetDataValue(1)},
                                     {"factor", c->GetDataValue(2)}});
        }
        // Without a deck the two tools below would have nothing to read, so the test ends here and
        // names the settings that failed.
        ASSERT_TRUE(b.WriteDeck()) << d.name;
        EXPECT_EQ(rz::test::LintDeck(b.DeckPath()), "") << d.name;
        const auto casesFile = b.dir / "cases.json";
        testsupport::writeFile(casesFile, QJsonDocument(cases).toJson().toStdString());
        std::string out;
        EXPECT_EQ(rz::test::RunPythonTool("branch_values_check.py", {b.DeckPath().string(), casesFile.string()}, &out), 0)
            << d.name << ":\n"
            << out;
    }
}

}  // namespace deck_cards_branches_test
