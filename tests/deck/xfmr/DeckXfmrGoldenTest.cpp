// Whole decks of hybrid, saturable, ideal and BCTRAN transformers and of the
// nonlinear branches, written through the frame with a fixed date and
// compared with goldens; every deck passes card_lint.py.
#include "tests/deck/xfmr/XfmrFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace deck_xfmr_golden_test {

using namespace rz;
using namespace rz::test;

namespace {

// One deck of hybrid transformers: core type `core`, the three inductance
// types in turn, with and without frequency-dependent resistances,
// zigzag windings and core outputs.
struct HybridDeck {
    const char* golden;
    std::vector<XfmrShape> shapes;
    std::vector<std::pair<int, int>> outputs; // current, flux per shape
};

const HybridDeck kHybridDecks[] = {
    {"xfmr_core0.zod",
     {{3, {0, 1}, {0, 30}, 0, 0, false}, {3, {0, 3}, {0, -30}, 0, 1, true}, {1, {0, 0}, {0, 0}, 0, 2, false}},
     {{1, 1}, {0, 0}, {2, 0}}},
    {"xfmr_core1.zod",
     {{3, {1, 0}, {30, 0}, 1, 1, false}, {3, {0, 3, 1}, {0, 30, 150}, 1, 2, true}, {3, {2, 2}, {0, 0}, 1, 0, false}},
     {{2, 2}, {1, 0}, {0, 1}}},
    {"xfmr_core2.zod",
     {{3, {0, 1, 0}, {0, 330, 90}, 2, 2, true}, {3, {3, 3}, {30, -30}, 2, 0, false}, {1, {0, 1}, {0, 0}, 2, 1, true}},
     {{2, 2}, {0, 1}, {1, 0}}},
    {"xfmr_core3.zod",
     {{3, {0, 1}, {0, 30}, 3, 0, true}, {3, {1, 3, 0}, {210, 30, 0}, 3, 2, false}, {3, {0, 0, 0, 1}, {0, 0, 0, 30}, 3, 1, false}},
     {{2, 2}, {1, 1}, {0, 0}}},
    {"xfmr_core4.zod",
     {{3, {0, 1}, {0, 30}, 4, 2, false}, {3, {3, 0}, {-30, 0}, 4, 0, true}, {1, {0, 0}, {0, 0}, 4, 1, false}},
     {{2, 2}, {1, 0}, {0, 2}}},
};

} // namespace

class DeckXfmrHybridGolden : public ::testing::TestWithParam<HybridDeck> {};

TEST_P(DeckXfmrHybridGolden, CoreTypeDeck)
{
    const HybridDeck& d = GetParam();
    CardBench b;
    // The TACS section's own cards are another writer's; a stand-in keeps
    // the goldens to this writer's cards.
    b.zod.Writers.WriteTacsSection = [](TZodFile&, TCardStream& f, bool) { f.WriteLine(QStringLiteral("TACS HYBRID")); };
    for (size_t i = 0; i < d.shapes.size(); ++i) {
        XfmrComp* c = AddXfmr(b, d.shapes[i], unsigned(i + 7), QStringLiteral("T%1").arg(i + 1));
        c->Comment = QStringLiteral("hybrid %1").arg(i + 1);
        c->Record.Core.CurrentOutput = uint8_t(d.outputs[i].first);
        c->Record.Core.FluxOutput = uint8_t(d.outputs[i].second);
        c->Record.Core.FinalSeg = i == 1;
    }
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    ExpectGoldenDeck(b, d.golden);
    EXPECT_EQ(LintDeck(b.DeckPath()), "");
}

INSTANTIATE_TEST_SUITE_P(CoreTypes, DeckXfmrHybridGolden, ::testing::ValuesIn(kHybridDecks),
                         [](const auto& info) { return std::string("Core") + char('0' + info.index); });

namespace {

// Items 1.5 + i / 4, with some replaced (index: item number).
std::vector<double> items(int n, const std::map<int, double>& set = {})
{
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(1.5 + i / 4.0);
    for (const auto& [k, x] : set)
        v[size_t(k - 1)] = x;
    return v;
}

const std::vector<double> kCurve = {0.1, 1.0, 0.5, 1.2, 5.0, 1.4};

} // namespace

// The ideal and saturable transformers of the support files, a general
// saturable transformer of each connection with a zigzag winding, and a
// BCTRAN transformer with its nonlinearities added outside.
TEST(DeckXfmrGolden, TransformerForms)
{
    CardBench b;
    const std::vector<CardNode> four = {{"P", 3}, {"PN"}, {"S", 3}, {"SN"}};
    b.Add(6, "TRAFO_I", {{"IP"}, {"IPN"}, {"IS"}, {"ISN"}}, {2.5, 1});
    b.Add(6, "TRAFO_I3", four, {0.5, 1});
    SetPoints(*b.Add(3, "TRAFO_S", {{"SP"}, {"SPN"}, {"SS"}, {"SSN"}}, items(10, {{10, 0}})), kCurve);
    TRorazodComp* s1 = b.Add(26, "SATTRAFO1", {{"W1"}, {"W1N"}, {"W2"}, {"W2N"}, {"W3"}, {"W3N"}}, items(23, {{22, 3}, {23, 1}}));
    SetPoints(*s1, {1, 100, 2, 110, 5, 120});
    const std::vector<CardNode> bank = {{"BA", 3}, {"BB", 3}, {"BN"}, {"BM"}, {"BC", 3}};
    for (const char* name : {"TRADD_3", "TRAYY_3", "TRAYD_3", "TRADY_3", "TRAYYD_3"}) {
        TRorazodComp* c = b.Add(3, name, bank, items(14, {{10, 30}, {13, -30}, {11, 0}, {14, 0}}));
        SetPoints(*c, kCurve);
    }
    TRorazodComp* h = b.Add(3, "TRAYYH_3", {{"YA", 3}, {"YB", 3}, {"YN"}, {"YM"}}, items(16, {{1, 50}, {16, 0}}));
    SetPoints(*h, kCurve);
    const std::vector<CardNode> general = {{"GP", 3}, {"GS", 3}, {"GT", 3}, {"GPN"}, {"GSN"}, {"GR", 3}, {"GRN"}};
    TRorazodComp* g = b.Add(26, "SATTRAFO", general,
                            items(18, {{3, 2}, {8, 1000}, {12, 2030}, {16, 4020}, {17, 1}, {18, 0}}));
    SetPoints(*g, kCurve);
    TRorazodComp* g2 = b.Add(26, "SATTRAFO", general, items(18, {{3, 0}, {8, -4015}, {12, 3000}, {17, 0}}));
    g2->Nonlin.Include = true;
    g2->DataString = "  0.5  100.\r\n  1.0  110.\r\n           9999\r\n  ";
    BctranComp* t = AddBctran(b, "C punch of a test\r\n$VINTAGE, 1,\r\n$UNITS, -1, -1\r\n1BH  A BHN  A  1.0 2.0\r\n"
                                 "$UNITS, 0, 0\r\n2BL  A BLN  A  3.0 4.0\r\n$UNITS, -1, -1\r\n$VINTAGE, 0,\r\n");
    t->Comment = QStringLiteral("bank T1");
    t->Data.AutoAdd = true;
    t->Data.CoreOutside = 2;
    t->Data.ConnectAt = 1;
    t->Data.Windings[1].Coupl = 2;
    b.zod.Writers.RunBCTRAN = [](TZodFile&, TRorazodComp&) { return true; };
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    ExpectGoldenDeck(b, "xfmr_transformers.zod");
    EXPECT_EQ(LintDeck(b.DeckPath()), "");
}

// Every nonlinear branch form, multi-phase copies, the initial-flux cards,
// an arrester on a three-phase bus and the diode models.
TEST(DeckXfmrGolden, NonlinearForms)
{
    CardBench b;
    b.doc.Header.DeltaT = 1e-5;
    const std::vector<CardNode> two = {{"NA", 3}, {"NB", 3}};
    for (const char* name : {"NLININD", "NLIND93", "NLIND96", "TARSK98", "NLINRES", "NLRES92", "NLINR_T", "NLRES91"}) {
        TRorazodComp* c = b.Add(2, name, two, items(4), 3);
        c->MultiPhase = true;
        c->Output = 1;
        SetPoints(*c, kCurve);
    }
    TRorazodComp* rms = b.Add(2, "NLININD", {{"RM"}, {"RMN"}}, items(2));
    SetPoints(*rms, {0, 0, 1, 100, 3, 120});
    rms->Nonlin.Kind = 10;
    for (const char* name : {"NLIN98_I", "NLIN96_I", "NLIN93_I"})
        SetPoints(*b.Add(40, name, {{"FA"}, {"FB"}, {"FC"}}, items(4)), kCurve);
    TRorazodComp* kfd = b.Add(2, "KFD", {{"KA"}, {"KB"}}, items(2, {{2, 0}}));
    SetPoints(*kfd, {1, 2, 3, 4, 5, 6});
    TRorazodComp* dhm = b.Add(2, "DHM96", {{"DA"}, {"DB"}}, items(11, {{6, 1}, {7, 3}}));
    dhm->AuxNumber = 0b100101;
    SetPoints(*dhm, {0.1, 0.2});
    const std::vector<double> mov = {0.001, 90e3, 0.01, 100e3, 0.1, 105e3, 1, 110e3, 100, 130e3, 1e4, 180e3};
    TRorazodComp* m = b.Add(2, "MOV_3", {{"MA", 3}, {"MB", 3}}, {100e3, 0, 1, 1, 1, 0.02, 5});
    SetPoints(*m, mov);
    TRorazodComp* mn = b.Add(2, "MOVN", two, {100e3, 0, 1, 1, 1, 0.05, 1e-4}, 3);
    mn->MultiPhase = true;
    SetPoints(*mn, mov);
    TRorazodComp* bus = b.Add(54, "BUS3", {{"BUS", 3}}, {1, 110, 0, 0, 0, 100e3});
    SetPoints(*bus, mov);
    b.Add(54, "BUS3", {{"BUS2", 3}}, {1, 110, 0, 0, 0, 0});
    // Diodes: two slopes, the exponential law, drawn points with leakage.
    const std::vector<CardNode> dn = {{"DN1"}, {"DN2"}, {"DN3"}};
    b.Add(47, "DIODEN", dn, {1, 0.7, 0, 0.01, 0, 1, 1e5, 1e-12, 1, 4, 100, 0.1, 0, 0});
    b.Add(47, "DIODEN", dn, {2, 0, 0, 0, 0, 0, 1e5, 1e-12, 1, 4, 100, 0.1, 0, 1});
    TRorazodComp* d3 = b.Add(47, "DIODEN", dn, {3, 0.7, 0, 0.01, 0, 0, 1e3, 1e-12, 1, 4, 100, 0.1, 1, 0});
    SetPoints(*d3, {-1, -1e-3, 0.001, 0.6, 0.01, 0.7, 0.1, 0.8, 1, 0.9, 10, 1.2, 100, 2.0});
    b.Add(47, "DIODEN", dn, {0, 0.7, 0, 0.01, 0, 0, 1e5, 1e-12, 1, 4, 100, 0.1, 0, 0});
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    ExpectGoldenDeck(b, "xfmr_nonlinear.zod");
    EXPECT_EQ(LintDeck(b.DeckPath()), "");
}

} // namespace deck_xfmr_golden_test
