// Whole decks of controlled machines (kind 51): the machine tables and their
// control, network, initial and source cards compared with goldens, their
// control blocks checked by machine_tacs_check.py, the inertia against its
// physical definition, and the machines the writer refuses. The machine
// circuit conversion is a fake with fixed values.
#include "tests/deck/GoldenDeckFixture.h"

#include "deck/machines/MachineCircuit.h"
#include "model/components/TorvaneI.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>

namespace deck_machines_controlled_test {

using namespace rz;
using namespace rz::test;

namespace {

// A conversion that gives fixed values, or reports inconsistent data.
void fakeConversion(CardBench& d, bool consistent = true)
{
    d.zod.Writers.CalcMachineCircuitParams = [consistent](const TRorazodComp& c, TMachineCircuit& m) {
        m = {};
        m.Lmd = 0.0125;
        m.Lmq = 0.0115;
        m.Ll = 0.00125;
        m.Ra = 0.0025;
        m.Rf = 0.75;
        m.Lf = 0.0375;
        m.Rkd = 1.5;
        m.Lkd = 0.00625;
        if (c.GetDataValue(32) > 1) {
            m.Rkq1 = 2.5;
            m.Lkq1 = 0.0075;
        }
        if (c.GetDataValue(32) > 0) {
            m.Rkq2 = 3.5;
            m.Lkq2 = 0.0085;
        }
        if (!consistent)
            m.Fault = "Xq' (item 11) = 1.8 is not below Xq (item 8) = 1.7";
        return consistent;
    };
}

std::vector<CardNode> machineNodes(const std::string& tag)
{
    static std::deque<std::string> keep; // the bench copies the names
    auto name = [&](const char* suffix) {
        keep.push_back(tag + suffix);
        return keep.back().c_str();
    };
    return {{name("B"), 3}, {name("F"), 3}, {name("S")}, {name("N")}, {name("T"), 3},
            {name("Q")},    {name("M"), 8}, {name("G"), 7}, {name("X")}, {name("E"), 8}};
}

// Rated data of a synchronous machine: 50 Hz, 13.8 kV, 100 MVA, 1500 rpm.
std::map<int, double> synchronous()
{
    return {{1, 50},    {2, 13.8},  {3, 100000}, {4, 1500}, {5, 0.9},  {6, 0.98},  {7, 1.8},   {8, 1.7},
            {9, 0.15},  {10, 0.3},  {11, 0.55},  {12, 0.25}, {13, 0.24}, {14, 1},    {15, 0.4},  {16, 0.03},
            {17, 0.05}, {18, 3.5},  {19, 0.1},   {20, 0},    {21, 0},    {22, 0},    {23, 0},    {24, 0},
            {25, 0},    {26, 0.05}, {27, 0.001}, {28, 1.2},  {29, 0.8},  {30, 100},  {31, 10},   {32, 2},
            {33, 0},    {34, 0},    {35, 0.02},  {36, 0.05}, {37, 1},    {38, 0.3},  {39, 0},    {40, 1.2},
            {41, 0.5},  {42, 2},    {43, 1},     {44, 0.04}, {45, 0.4},  {46, 5},    {47, -0.1}, {48, 0.1},
            {49, 0},    {50, 0.01}, {51, 1},     {52, 10},   {53, 200},  {54, 0.02}, {55, -5},   {56, 5},
            {57, 0.1},  {58, 0.03}, {59, 1},     {60, 1},    {61, 0.5},  {62, 0.01}, {63, 1.5},  {64, 1.05}};
}

// Rated data of an induction machine: 50 Hz, 0.4 kV, 200 hp, 1480 rpm.
std::map<int, double> induction()
{
    return {{1, 50},    {2, 0.4},   {3, 200},    {4, 1480},  {5, 0.88},  {6, 0.95},  {7, 1.5},   {8, 0},
            {9, 0.8},   {10, 12},   {11, 1},     {12, 0},    {13, 0},    {14, 0},    {15, 0},    {16, 0},
            {17, 0.02}, {18, 0.002}, {19, 1.2},  {20, 0},    {21, 1},    {22, 1},    {23, 0.5},  {24, 0.012},
            {25, 0.00025}, {26, 0.01}, {27, 0},  {28, 0.0003}, {29, 0.011}, {30, 0.0004}, {31, 0.02}, {32, 0.0002},
            {33, 1.3},  {34, 0},    {35, 0.02},  {36, 0.05}, {37, 1},    {38, 0.3},  {39, 0},    {40, 1.2},
            {41, 0.5},  {42, 2},    {43, 0.9},   {44, 0.04}, {45, 0.4},  {46, 5},    {47, -0.1}, {48, 0.1}};
}

TRorazodTorvaneI* addMachine(CardBench& d, const char* support, const std::string& tag, std::map<int, double> set,
                             const std::map<int, double>& change, int output = 0, bool start = false)
{
    for (const auto& [k, x] : change)
        set[k] = x;
    std::vector<double> v(set.rbegin()->first, 0.0);
    for (const auto& [k, x] : set)
        v[size_t(k - 1)] = x;
    std::vector<CardNode> nodes = machineNodes(tag);
    if (std::string(support) == "UMIND")
        nodes.resize(8);
    auto* m = d.Add<TRorazodTorvaneI>(51, support, nodes, v);
    m->Output = uint8_t(output);
    m->OutputEnable = start;
    m->Comment = QString::fromStdString("machine " + tag);
    if (m->NodeCount() >= 9)
        m->GetNode(9)->Internal = true;
    return m;
}

// Governor {none, G, H} x exciter {none, ST1, DC1} x start flag x output
// bits 6 and 7, over the synchronous and the induction machine.
void addMachines(CardBench& d)
{
    addMachine(d, "UMSYN", "A", synchronous(), {{32, 0}}, 0);
    addMachine(d, "UMSYN", "B", synchronous(), {{32, 1}, {33, 1}, {34, 2}, {49, 1}}, 0x40 | 0x21, true);
    addMachine(d, "UMSYN", "C", synchronous(), {{32, 3}, {33, 3}, {34, 3}, {49, 4}, {23, 0.5}, {24, 0.0002}, {25, 0.0001}},
               0x80 | 0x0C);
    addMachine(d, "UMSYN", "D", synchronous(), {{33, 4}, {34, 1}, {49, 3}, {20, 0.05}}, 0xC0, false);
    addMachine(d, "UMIND", "E", induction(), {{21, 0}, {22, 0}}, 0x12);
    addMachine(d, "UMIND", "F", induction(), {{21, 2}, {22, 3}, {34, 1}, {14, 0.5}, {15, 0.0001}}, 0x80, true);
    addMachine(d, "UMIND", "G", induction(), {{21, 3}, {22, 5}, {34, 4}, {20, 0.3}}, 0x40 | 0x20);
}

QStringList deckCards(const std::filesystem::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

std::string tacsCheck(const std::filesystem::path& deck)
{
    std::string out;
    const int rc = RunPythonTool("machine_tacs_check.py", {deck.string()}, &out);
    return rc == 0 ? std::string() : out.empty() ? "machine_tacs_check failed" : out;
}

} // namespace

TEST(DeckMachinesControlled, AutomaticInitialisation)
{
    CardBench d;
    fakeConversion(d);
    d.doc.Header.Tmax = 0.1;
    addMachines(d);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_controlled_auto.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
    EXPECT_EQ(tacsCheck(d.DeckPath()), "");
}

TEST(DeckMachinesControlled, ManualInitialisation)
{
    CardBench d;
    fakeConversion(d);
    d.doc.Header.INITUM = 1;
    d.doc.Header.Tmax = 0.1;
    addMachines(d);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_controlled_manual.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
    EXPECT_EQ(tacsCheck(d.DeckPath()), "");
}

// The edge cases read from the cards.
TEST(DeckMachinesControlled, EdgeCases)
{
    CardBench d;
    fakeConversion(d);
    d.doc.Header.Tmax = 0.1;
    // An extra load at the end time writes nothing for it.
    addMachine(d, "UMSYN", "L", synchronous(), {{23, 0.5}, {24, 0.1}}, 0);
    auto* im = addMachine(d, "UMIND", "I", induction(), {{21, 2}}, 0);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    const QStringList cards = deckCards(d.DeckPath());
    auto has = [&](const QString& prefix) {
        return std::any_of(cards.begin(), cards.end(), [&](const QString& c) { return c.startsWith(prefix); });
    };
    EXPECT_FALSE(has(QStringLiteral("C Extra applied load")));
    EXPECT_FALSE(has(QStringLiteral("98LS    ")));
    EXPECT_FALSE(has(QStringLiteral("60LS    ")));
    // The induction machine: no field current, exciter, field switch or source.
    EXPECT_FALSE(has(QStringLiteral("92IE1C2")));
    EXPECT_FALSE(has(QStringLiteral("14IFA   ")));
    // Its first-cage inductance is written as 0 and stays in the circuit.
    EXPECT_EQ(im->GetDataValue(30), 0.0004);
    const qsizetype cage = cards.indexOf(QStringLiteral("C Next comes double-cage rotor coils"));
    ASSERT_GE(cage, 0);
    EXPECT_EQ(cards[cage + 1].mid(14, 14), QString(14, u' '));
    // Tags: machine 1 writes "1" in its comments and "1 " in its names.
    EXPECT_TRUE(cards.contains(QStringLiteral("C -------------Synchronous machine UMSYN1 data---------------")));
    EXPECT_TRUE(has(QStringLiteral("92TQGN1 ")));
    EXPECT_TRUE(cards.contains(QStringLiteral("C -------------Induction machine UMIN2 data---------------")));
}

// The inertia card holds J in microfarads: J = 182378 H S / n^2 for H in
// seconds is the kinetic energy H S = J w^2 / 2 at rated speed.
TEST(DeckMachinesControlled, InertiaIsTheStoredEnergyAtRatedSpeed)
{
    for (const auto& [h, s, n] : {std::tuple{3.5, 100000.0, 1500.0}, {0.8, 2500.0, 3000.0}, {6.0, 500000.0, 187.5}}) {
        CardBench d;
        fakeConversion(d);
        addMachine(d, "UMSYN", "J", synchronous(), {{18, h}, {3, s}, {4, n}, {33, 0}});
        ASSERT_TRUE(d.WriteDeck()) << LastError(d);
        const QStringList cards = deckCards(d.DeckPath());
        const auto card = std::find_if(cards.begin(), cards.end(),
                                       [](const QString& c) { return c.endsWith(QLatin1String(" {inertia in uF")); });
        ASSERT_NE(card, cards.end());
        const double w = n * std::numbers::pi / 30;
        const double j = 2 * h * s * 1000 / (w * w); // kg m^2
        // Within half a unit of the field's last printed digit.
        const QString text = card->mid(38, 6).trimmed();
        const qsizetype e = text.indexOf(u'E');
        const QString mantissa = e < 0 ? text : text.left(e);
        const int decimals = mantissa.contains(u'.') ? int(mantissa.size() - mantissa.indexOf(u'.') - 1) : 0;
        const double ulp = std::pow(10.0, (e < 0 ? 0 : text.mid(e + 1).toInt()) - decimals);
        EXPECT_NEAR(text.toDouble(), j * 1e6, ulp / 2 * 1.0001) << card->toStdString();
    }
}

// The unit factors of the shaft data, from their definitions.
std::map<std::string, double> unitFactors()
{
    std::string out;
    EXPECT_EQ(RunPythonTool("machine_units_ref.py", {}, &out), 0) << out;
    std::map<std::string, double> f;
    std::istringstream in(out);
    std::string name;
    double v = 0;
    while (in >> name >> v)
        f[name] = v;
    return f;
}

// The torque base of an induction machine in N m from its rating in hp: the
// per-unit torque's gain is 1 / T_b with T_b = P [hp] x 745.7 W / w.
TEST(DeckMachinesControlled, TorqueBaseFromHorsepower)
{
    const double hp = unitFactors().at("hp");
    CardBench d;
    addMachine(d, "UMIND", "H", induction(), {{3, 250}, {11, 1}, {6, 1}}, 0x80);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    const QStringList cards = deckCards(d.DeckPath());
    const qsizetype at = cards.indexOf(QStringLiteral(" 1PUTM1   +TQGN1 "));
    ASSERT_GE(at, 0);
    const double w = 1480 * (1 - 1.3 / 100) * std::numbers::pi / 30;
    const double tb = 250 * hp / w;
    EXPECT_NEAR(cards[at + 1].toDouble(), 1 / tb, 1e-5 / tb);
}

// A circuit the conversion cannot make would be written as a machine of no
// inductance: the deck stops, naming the item that breaks the order.
TEST(DeckMachinesControlled, InconsistentDataStopTheDeckNamingTheItem)
{
    CardBench d;
    fakeConversion(d, false);
    addMachine(d, "UMSYN", "K", synchronous(), {});
    EXPECT_FALSE(d.WriteDeck());
    const std::string error = LastError(d);
    EXPECT_NE(error.find("Inconsistent data in synchronous machine! Xq' (item 11) = 1.8 is not below Xq (item 8) = "
                         "1.7. The data must give Xd>Xd'>Xd\">Xl"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(d.DeckPath()));
}

struct ControlledRefusedCase {
    const char* name;
    const char* key;
    int nodes;
    std::map<int, double> change;
    bool conversion;
    const char* message;
};

class DeckMachinesControlledRefused : public testing::TestWithParam<ControlledRefusedCase> {};

TEST_P(DeckMachinesControlledRefused, StopsTheDeck)
{
    const ControlledRefusedCase& p = GetParam();
    CardBench d;
    if (p.conversion)
        fakeConversion(d);
    const bool ind = std::string(p.key) == "UMIND";
    auto* m = addMachine(d, p.key, "R", ind ? induction() : synchronous(), p.change);
    m->SetNodeCount(p.nodes);
    ExpectRefusedDeck(d, p.key, p.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeckMachinesControlledRefused,
    testing::Values(
        ControlledRefusedCase{"SynFewNodes", "UMSYN", 9, {}, true, "has 9 nodes, its cards need 10"},
        ControlledRefusedCase{"IndFewNodes", "UMIND", 7, {}, true, "has 7 nodes, its cards need 8"},
        ControlledRefusedCase{"NoConversion", "UMSYN", 10, {}, false, "CalcMachineCircuitParams is not available"},
        ControlledRefusedCase{"ZeroSpeed", "UMSYN", 10, {{4, 0}}, true, "item 4 (rated speed) is zero"},
        ControlledRefusedCase{"XdEqualsXl", "UMSYN", 10, {{7, 0.15}}, true, "Xd - Xl (items 7 and 9) is zero"},
        ControlledRefusedCase{"ZeroRp", "UMSYN", 10, {{34, 1}, {36, 0}}, true, "item 36 (Rp) is zero"},
        ControlledRefusedCase{"ZeroDamping", "UMSYN", 10, {{33, 4}, {26, 0}}, true, "item 26 (damping) is zero"},
        ControlledRefusedCase{"InertiaUnit", "UMIND", 8, {{22, 6}}, true, "item 22 (inertia unit) is 6"},
        ControlledRefusedCase{"IndZeroEfficiency", "UMIND", 8, {{7, 0}, {6, 0}}, true, "item 6 (efficiency) is zero"}),
    [](const testing::TestParamInfo<ControlledRefusedCase>& i) { return std::string(i.param.name); });

// Machines 12 and 123 would both be tagged "12": their control names would
// merge, so the deck stops naming both.
TEST(DeckMachinesControlled, TwoMachinesWithOneTagStopTheDeck)
{
    CardBench d;
    fakeConversion(d);
    std::deque<std::string> shafts;
    auto plain = [&](int count) {
        for (int i = 0; i < count; ++i) {
            shafts.push_back("S" + std::to_string(shafts.size()));
            d.Add<TRorazodUM>(36, "UM_6", {{"UU", 3}, {shafts.back().c_str()}, {"UR"}, {"U4"}, {"UM"}}, {1});
        }
    };
    plain(11);
    addMachine(d, "UMSYN", "Y", synchronous(), {});
    plain(110);
    addMachine(d, "UMSYN", "Z", synchronous(), {});
    // Machine 12 is number 12 of the iteration, the last is 123.
    EXPECT_FALSE(d.WriteDeck());
    const std::string error = LastError(d);
    EXPECT_NE(error.find("have the same tag 12"), std::string::npos) << error;
}

} // namespace deck_machines_controlled_test
