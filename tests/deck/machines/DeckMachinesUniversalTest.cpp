// Whole decks of universal machine tables and stand-alone universal machine
// blocks compared with goldens, and the machines the writer refuses.
#include "tests/deck/GoldenDeckFixture.h"

#include "model/components/UM.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <deque>
#include <map>

namespace deck_machines_universal_test {

using namespace rz;
using namespace rz::test;

namespace {

// Items 0.25 + i / 8, with some replaced (index: item number).
std::vector<double> values(int n, const std::map<int, double>& set)
{
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(0.25 + i / 8.0);
    for (const auto& [k, x] : set)
        if (k <= n)
            v[size_t(k - 1)] = x;
    return v;
}

std::vector<CardNode> umNodes(const char* tag, const char* shaft, int rotorPhases = 1)
{
    static std::deque<std::string> keep; // the bench copies the names
    auto name = [&](const char* suffix) {
        keep.push_back(std::string(tag) + suffix);
        return keep.back().c_str();
    };
    return {{name("U"), 3}, {shaft}, {name("R"), rotorPhases}, {name("4")},
            {name("M")},    {name("F")}, {name("O")}, {name("N"), 3}};
}

TRorazodUM* addUM(CardBench& b, const char* support, const char* tag, const char* shaft,
                  const std::map<int, double>& set, int items = 42, int output = 0)
{
    const std::string key(support);
    auto* m = b.Add<TRorazodUM>(36, support, umNodes(tag, shaft, key == "UM_4" ? 3 : 1), values(items, set));
    m->Output = uint8_t(output);
    return m;
}

// One machine of each table: UM_1 with two d-axis coils and one q-axis coil
// sharing its shaft with UM_3 (36 items, four rotor coils: coil 4 from
// items 9 and 10), UM_4 with its fixed rotor, UM_6 and UM_8, each coupling
// and saturation variant once.
void addTables(CardBench& d)
{
    addUM(d, "UM_1", "A", "SH1", {{1, 12}, {2, 0}, {3, 2}, {6, 1}}, 42, 0x1D);
    addUM(d, "UM_3", "B", "SH1", {{1, 22}, {2, 1}, {3, 4}, {6, 3}}, 36, 0x62);
    addUM(d, "UM_4", "C", "SH4", {{1, 3}, {2, 2}, {3, 1}, {6, 4}}, 42, 0x20);
    addUM(d, "UM_6", "D", "SH6", {{1, 1}, {2, 3}, {3, 2}, {6, 2}}, 42, 0x10);
    addUM(d, "UM_8", "E", "SH8", {{1, 1}, {2, 0}, {3, 1}, {6, 0}}, 42, 0);
}

QStringList deckCards(const std::filesystem::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

} // namespace

TEST(DeckMachinesUniversal, TablesAutomaticInitialisation)
{
    CardBench d;
    addTables(d);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_um_auto.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

TEST(DeckMachinesUniversal, TablesManualInitialisation)
{
    CardBench d;
    d.doc.Header.INITUM = 1;
    addTables(d);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_um_manual.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

// The edge cases read back from the cards themselves.
TEST(DeckMachinesUniversal, SharingMachinesAndCoilLayout)
{
    CardBench d;
    addTables(d);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    const QStringList cards = deckCards(d.DeckPath());
    // Machines 1 and 2 share "SH1": each lists the other; only machine 1
    // names its node in columns 35-40 of its init card.
    EXPECT_EQ(cards.count(QStringLiteral("SHARE     2")), 1);
    EXPECT_EQ(cards.count(QStringLiteral("SHARE     1")), 1);
    QStringList inits;
    for (qsizetype i = 0; i + 1 < cards.size(); ++i)
        if (cards[i] == QLatin1String("C Initialization.."))
            inits << cards[i + 1];
    ASSERT_EQ(inits.size(), 5);
    EXPECT_EQ(inits[0].mid(34, 6), QStringLiteral("AM    "));
    EXPECT_EQ(inits[1].size(), 34) << "UM_3 second in its share group: no node";
    EXPECT_EQ(inits[2].mid(34, 6), QStringLiteral("C4    "));
    // UM_4: four blanks in columns 3-6, three rotor coils on node 3 in the
    // order of phases 2, 3, 1.
    const qsizetype um4 = cards.indexOf(QRegularExpression(QStringLiteral(" 4    .*")));
    ASSERT_GE(um4, 0);
    const qsizetype rotor = cards.indexOf(QStringLiteral("C Rotor coils"), um4);
    ASSERT_GE(rotor, 0);
    EXPECT_EQ(cards[rotor + 1].mid(28, 6), QStringLiteral("CRB   "));
    EXPECT_EQ(cards[rotor + 2].mid(28, 6), QStringLiteral("CRC   "));
    EXPECT_EQ(cards[rotor + 3].mid(28, 6), QStringLiteral("CRA   "));
}

// The six fixed stand-alone machines of kind 7 land in the machine file
// with their own "19 UM" block; the frame writes no universal-machine block.
TEST(DeckMachinesUniversal, StandAloneBlocks)
{
    CardBench d;
    const std::vector<CardNode> nodes = {{"SA", 3}, {"SB"}, {"SC"}, {"SD"}, {"SE"}, {"SF"}, {"SG"}};
    const std::map<std::string, int> counts = {{"SM_1MI", 29}, {"SM_1AI", 29}, {"DC_8MI", 23},
                                               {"DC_8AI", 24}, {"IM_3MI", 32}, {"IM_3AI", 30}};
    for (const char* key : {"SM_1MI", "SM_1AI", "DC_8MI", "DC_8AI", "IM_3MI", "IM_3AI"}) {
        std::map<int, double> set = {{1, 3}, {2, 1}, {3, 2}, {4, 1}, {5, 1}, {6, 2}, {29, 1}, {30, 1}};
        if (std::string(key).ends_with("MI"))
            set = {{1, 3}, {2, 1}, {3, 2}, {8, 1}, {14, 0}};
        d.Add(7, key, nodes, values(counts.at(key), set));
    }
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_standalone.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
    const QStringList cards = deckCards(d.DeckPath());
    EXPECT_EQ(cards.count(QStringLiteral("19 UM")), 6);
    EXPECT_FALSE(cards.contains(QStringLiteral("BLANK UM")));
}

struct UmRefusedCase {
    const char* name;
    const char* key;
    int nodes;
    int sharing; // further machines on the shaft node
    const char* message;
};

class DeckMachinesUniversalRefused : public testing::TestWithParam<UmRefusedCase> {};

TEST_P(DeckMachinesUniversalRefused, StopsTheDeck)
{
    const UmRefusedCase& p = GetParam();
    CardBench d;
    std::vector<CardNode> nodes = umNodes("Q", "SHQ");
    nodes.resize(size_t(p.nodes));
    d.Add<TRorazodUM>(36, p.key, nodes, values(42, {{1, 1}}));
    for (int i = 0; i < p.sharing; ++i)
        d.Add<TRorazodUM>(36, "UM_6", umNodes("P", "SHQ"), values(42, {{1, 1}}));
    ExpectRefusedDeck(d, p.key, p.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeckMachinesUniversalRefused,
    testing::Values(UmRefusedCase{"Um1FewNodes", "UM_1", 5, 0, "has 5 nodes, its cards need 6"},
                    UmRefusedCase{"Um4FewNodes", "UM_4", 3, 0, "has 3 nodes, its cards need 4"},
                    UmRefusedCase{"StandAloneFewNodes", "SM_1AI", 6, 0, "has 6 nodes, its cards need 7"},
                    UmRefusedCase{"ThirteenSharing", "UM_8", 8, 13, "13 machines share its shaft node SHQ"}),
    [](const testing::TestParamInfo<UmRefusedCase>& i) { return std::string(i.param.name); });

} // namespace deck_machines_universal_test
