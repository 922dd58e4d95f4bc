// Whole decks of multimass shafts compared with goldens: one mass and three
// in several unit systems, output flags, a spring of 0 with a damping, two
// shafts in a row under one vintage card, and manual initialisation.
#include "tests/deck/GoldenDeckFixture.h"

#include "model/components/MultiMass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <sstream>

namespace deck_machines_multi_mass_test {

using namespace rz;
using namespace rz::test;

namespace {

TRorazodMultiMass* addShaft(CardBench& b, const char* tag, int masses, const std::map<int, double>& set)
{
    const std::string shaft = std::string(tag) + "S", torque = std::string(tag) + "T", m = std::string(tag) + "M";
    auto* c = b.Add<TRorazodMultiMass>(57, "MultiMass", {{shaft.c_str()}, {torque.c_str()}, {m.c_str(), masses}}, {});
    c->SetMassCount(masses);
    for (int i = 2; i <= c->DataCount(); ++i)
        c->SetDataValue(i, 0.5 + i / 8.0);
    c->SetDataValue(1, masses);
    c->SetDataValue(2, masses > 1 ? 2 : 1);
    c->SetDataValue(4, 0);
    for (int g = 1; g <= masses; ++g)
        c->SetDataValue(g == 1 ? 11 : 8 * g, 0);
    for (int g = 2; g <= masses; ++g)
        c->SetDataValue(8 * g + 3, 0);
    for (const auto& [k, x] : set)
        c->SetDataValue(k, x);
    return c;
}

} // namespace

TEST(DeckMachinesMultiMass, Shafts)
{
    CardBench d;
    // One mass in kg*m2 with a damping and its output flag.
    addShaft(d, "A", 1, {{8, 4}, {11, 1}});
    // Three masses in s, pu, pu: the spring of section 2-3 is 0 with a
    // mutual damping; section 1-2 and mass 3 request outputs.
    addShaft(d, "B", 3, {{4, 2}, {5, 100000}, {6, 3000}, {25, 0}, {26, 2}, {19, 1}, {24, 1}});
    // Two more in a row, English and per unit systems.
    addShaft(d, "C", 3, {{4, 1}});
    addShaft(d, "D", 3, {{4, 3}, {5, 5000}, {6, 1800}});
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_multimass.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
    // Shafts in a row share one switch to the wide cards.
    std::ifstream in(d.DeckPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t wide = 0;
    for (size_t at = text.find("$VINTAGE,1"); at != std::string::npos; at = text.find("$VINTAGE,1", at + 1))
        ++wide;
    EXPECT_EQ(wide, 1u);
}

TEST(DeckMachinesMultiMass, ManualInitialisationWritesOneMeasuringSwitch)
{
    CardBench d;
    d.doc.Header.INITUM = 1;
    addShaft(d, "A", 2, {});
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_multimass_manual.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

// The capacitance of a mass in microfarads is its inertia in kg*m2 (unit
// system 0) and 2 H S / w^2 (unit system 2, S in VA).
TEST(DeckMachinesMultiMass, CapacitanceIsInertia)
{
    for (const int units : {0, 2}) {
        CardBench d;
        addShaft(d, "A", 1, {{4, units}, {5, 2000}, {6, 1500}, {7, 3}});
        ASSERT_TRUE(d.WriteDeck()) << LastError(d);
        const QJsonArray cards = ReadDeckBack(d.DeckPath());
        std::string text;
        for (const auto& card : cards)
            if (text.empty() && card.toObject()["text"].toString().startsWith(QStringLiteral("  AM")))
                text = card.toObject()["text"].toString().toStdString();
        ASSERT_GE(text.size(), 74u);
        const double micro = std::stod(text.substr(58, 16));
        const double w = 1500 * std::numbers::pi / 30;
        const double want = units == 0 ? 3.0 : 2 * 3 * 2000e3 / (w * w);
        EXPECT_NEAR(micro / 1e6, want, want * 1e-6) << units;
    }
}

// Shaft data in lb ft2 and lbf ft s: the capacitance is the inertia times
// the mass factor, the damping conductance the damping times the torque
// factor, both as their definitions give them.
TEST(DeckMachinesMultiMass, EnglishUnits)
{
    std::string out;
    ASSERT_EQ(RunPythonTool("machine_units_ref.py", {}, &out), 0) << out;
    std::map<std::string, double> f;
    std::istringstream in(out);
    std::string name;
    double v = 0;
    while (in >> name >> v)
        f[name] = v;
    CardBench d;
    addShaft(d, "A", 1, {{4, 1}, {7, 7.5}, {8, 2.5}});
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    std::vector<std::string> mass;
    for (const auto& card : ReadDeckBack(d.DeckPath())) {
        const std::string text = card.toObject()["text"].toString().toStdString();
        if (text.rfind("  AM", 0) == 0)
            mass.push_back(text);
    }
    ASSERT_EQ(mass.size(), 2u);
    const double micro = std::stod(mass[0].substr(58, 16));
    EXPECT_NEAR(micro, 7.5 * f.at("lbft2") * 1e6, 7.5 * f.at("lbft2") * 1e6 * 1e-9);
    const double ohm = std::stod(mass[1].substr(26, 16));
    EXPECT_NEAR(ohm, 1 / (2.5 * f.at("lbfts")), 1e-9 / (2.5 * f.at("lbfts")));
}

struct RefusedShaft {
    const char* name;
    std::map<int, double> set;
    const char* message;
};

class DeckMachinesMultiMassRefused : public testing::TestWithParam<RefusedShaft> {};

TEST_P(DeckMachinesMultiMassRefused, StopsTheDeck)
{
    CardBench d;
    addShaft(d, "A", 2, GetParam().set);
    EXPECT_FALSE(d.WriteDeck());
    EXPECT_NE(LastError(d).find(GetParam().message), std::string::npos) << LastError(d);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeckMachinesMultiMassRefused,
                         testing::Values(RefusedShaft{"ZeroSpeed", {{4, 2}, {6, 0}}, "item 6 (rated speed) is zero"},
                                         RefusedShaft{"ZeroPower", {{4, 3}, {5, 0}}, "item 5 (rated power) is zero"},
                                         RefusedShaft{"UnitSystem", {{4, 4}}, "item 4 (unit system) is 4"}),
                         [](const testing::TestParamInfo<RefusedShaft>& i) { return std::string(i.param.name); });

} // namespace deck_machines_multi_mass_test
