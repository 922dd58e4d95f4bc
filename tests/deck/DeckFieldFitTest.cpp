// What the deck does with values and names that do not fit their card: a
// field never grows into the next one, a value it cannot carry as it is
// reaches the user as a warning, and a name that leaves no room for the
// phase letter stops the deck before it joins the phases.
#include "tests/deck/CardsFixture.h"
#include "tests/deck/GoldenDeckFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deck_field_fit_test {

using namespace rz;
using namespace rz::test;

namespace {

QStringList deckLines(const CardBench& b)
{
    return QString::fromLatin1(QByteArray::fromStdString(testsupport::readFile(b.DeckPath())))
        .split(QStringLiteral("\r\n"));
}

QString branchCard(const QStringList& lines, const QString& head)
{
    for (const QString& l : lines)
        if (l.startsWith(head))
            return l;
    return {};
}

} // namespace

TEST(DeckFieldFit, FieldsNeverShiftAndChangedValuesAreReported)
{
    const struct {
        const char* what;
        double r, l;
        const char* rText;   // columns 27-32
        const char* lText;   // columns 33-38
        const char* warned;  // in the warning, empty for none
    } cases[] = {
        {"fits", 12.5, 0.5, "  12.5", "    .5", ""},
        {"rounded by 19 %", 1.23456789e-12, 0.5, "1.E-12", "    .5", "item 1 (R) = 1.23456789e-12 is written as 1.E-12"},
        {"negative overflow", -1e-120, 2, "-XXXXX", "    2.", "item 1 (R) = -1e-120 does not fit in 6 columns"},
        {"overflow", 1e-120, -1e-120, "XXXXXX", "-XXXXX", "item 2 (L) = -1e-120 does not fit"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CardBench b;
        TRorazodComp* c = b.Add(0, "RLC", {{"N1"}, {"N2"}}, {k.r, k.l, 3});
        c->GetData(1)->Name = QStringLiteral("R");
        c->GetData(2)->Name = QStringLiteral("L");
        ASSERT_TRUE(b.WriteDeck()) << b.ui.messages().join(u'|').toStdString();
        const QString card = branchCard(deckLines(b), QStringLiteral("  N1    N2    "));
        ASSERT_FALSE(card.isEmpty());
        EXPECT_EQ(card.mid(26, 6), QLatin1String(k.rText)) << card.toStdString();
        EXPECT_EQ(card.mid(32, 6), QLatin1String(k.lText)) << card.toStdString();
        EXPECT_EQ(card.mid(38, 6), QLatin1String("    3.")) << card.toStdString();
        EXPECT_EQ(card.size(), 80) << card.toStdString();
        const QString said = b.ui.messages().join(u'|');
        if (*k.warned) {
            EXPECT_TRUE(said.contains(QLatin1String("component RLC at node N1"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(k.warned))) << said.toStdString();
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        }
    }
}

// Numbers the writers compute from the data reach the user the same way:
// an impedance from a load's P, Q and V, a coupled line's matrix entry from
// sequence values, the damping resistance of an inductance.
TEST(DeckFieldFit, ComputedNumbersThatDoNotFitAreReported)
{
    const struct {
        const char* what;
        int kind;
        const char* key;
        std::vector<CardNode> nodes;
        std::vector<double> data;
        int phases;
        const char* warned;
    } cases[] = {
        {"load impedance", 0, "PQU", {{"N1"}, {"N2"}}, {1, 0, 1.11111e-6}, 1,
         "component PQU at node N1: R of phase 1 = 1.2345654321e-12 is written as 1.E-12"},
        {"line matrix", 32, "LINEPI3S", {{"N1", 3}, {"N2", 3}}, {3.7037037e-13, 1, 0, 0, 1, 0, 1}, 3,
         "component LINEPI3S at node N1A: R(1,1) = 1.2345679e-13 is written as 1.E-13"},
        {"damping resistance", 0, "IND_RP", {{"N1"}, {"N2"}}, {1, 1.23456789e-18}, 1,
         "component IND_RP at node N1: damping R = "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CardBench b;
        b.Add(k.kind, k.key, k.nodes, k.data, k.phases);
        ASSERT_TRUE(b.WriteDeck()) << b.ui.messages().join(u'|').toStdString();
        const QString said = b.ui.messages().join(u'|');
        EXPECT_TRUE(said.contains(QLatin1String(k.warned))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(" is written as "))) << said.toStdString();
    }
}

TEST(DeckFieldFit, SixCharacterNamesOfSeveralPhasesStopTheDeck)
{
    const struct {
        const char* name;
        int phases;
        bool written;
    } cases[] = {{"BUS5C", 3, true}, {"BUS6CH", 3, false}, {"BUS6CH", 1, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.phases));
        CardBench b;
        b.Add(0, k.phases == 3 ? "RLC3" : "RLC", {{k.name, k.phases}, {"", k.phases}},
              std::vector<double>(k.phases == 3 ? 9 : 3, 1.0), k.phases);
        EXPECT_EQ(b.WriteDeck(), k.written);
        if (k.written)
            continue;
        const std::string why = LastError(b);
        EXPECT_NE(why.find("component RLC3 at node BUS6CH: node 1"), std::string::npos) << why;
        EXPECT_NE(why.find("no room for the phase letter"), std::string::npos) << why;
    }
}

// Unsorted, the first branch component's "/BRANCH" follows the rulers with
// no column comments after it: the deck is still sound.
TEST(DeckFieldFit, AnUnsortedDeckPassesTheCardCheck)
{
    CardBench b;
    b.doc.Header.SortByCard = false;
    b.Add(0, "RLC", {{"N1"}, {"N2"}}, {1, 2, 3});
    b.Add(4, "TSWITCH", {{"N2"}, {""}}, {0, 1, 0, 0, 0});
    ASSERT_TRUE(b.WriteDeck()) << b.ui.messages().join(u'|').toStdString();
    EXPECT_EQ(LintDeck(b.DeckPath()), "");
}

// The row number of a coupled PI line is its card's two-column type code.
TEST(DeckFieldFit, CoupledPiOfAHundredPhasesStopsTheDeck)
{
    CardBench b;
    const int n = 100;
    b.Add(32, "LINEPI_N", {{"A", n}, {"B", n}}, std::vector<double>(size_t(3 * n * (n + 1) / 2 + 1), 1.0), n);
    ASSERT_FALSE(b.WriteDeck());
    const std::string why = LastError(b);
    EXPECT_NE(why.find("at most 99 phases"), std::string::npos) << why;
}

} // namespace deck_field_fit_test
