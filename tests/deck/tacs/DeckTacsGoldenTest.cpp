// Whole decks with a control-system section, written through the frame with
// a fixed date and compared with goldens: the section frame, transfer
// functions, sources, network inputs, protection and the closing passes;
// statements, conversions, PWM generators and devices. The conversions are
// evaluated by tacs_check.py, which also checks every name of the section.
#include "tests/deck/GoldenDeckFixture.h"

#include "model/components/Probe.h"
#include "model/components/TACS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deck_tacs_golden_test {

using namespace rz;
using namespace rz::test;

namespace {

TRorazodTACS* tacs(CardBench& b, const char* support, const std::vector<CardNode>& nodes,
                   const std::vector<double>& data, int phases = 1)
{
    return b.Add<TRorazodTACS>(19, support, nodes, data, phases);
}

void kinds(TRorazodComp& c, const std::vector<int>& k)
{
    for (size_t i = 0; i < k.size(); ++i)
        c.GetNode(int(i) + 1)->Kind = uint8_t(k[i]);
}

// A node that the compiler left without a name and without a connection.
void unconnected(TRorazodComp& c, int n)
{
    c.GetNode(n)->DeckName.clear();
    c.GetNode(n)->UserNamed = false;
    c.GetNode(n)->Referenced = false;
}

std::vector<double> transfItems(std::initializer_list<std::pair<int, double>> set)
{
    std::vector<double> v(19, 0.0);
    for (const auto& [i, x] : set)
        v[size_t(i - 1)] = x;
    return v;
}

void setText(TRorazodComp& c, const char* text) { c.DataString = QByteArray(text); }

std::string checkDeck(const std::filesystem::path& deck, std::vector<std::string> args)
{
    std::string out;
    args.insert(args.begin(), deck.string());
    const int rc = RunPythonTool("tacs_check.py", args, &out);
    return rc == 0 ? std::string() : out.empty() ? "tacs_check failed" : out;
}

void expectDeck(CardBench& b, const std::string& golden, const std::vector<std::string>& check = {})
{
    ASSERT_TRUE(b.WriteDeck()) << LastError(b);
    ExpectGoldenDeck(b, golden);
    EXPECT_EQ(LintDeck(b.DeckPath()), "");
    EXPECT_EQ(checkDeck(b.DeckPath(), check), "");
}

} // namespace

// TACSHybrid asks for the section in a circuit without control components:
// the two lines alone.
TEST(DeckTacsGolden, HybridSectionWithoutBlocks)
{
    CardBench b;
    b.doc.Header.TACSHybrid = true;
    b.Add(0, "RESISTOR", {{"A"}, {"B"}}, {10});
    expectDeck(b, "tacs_hybrid.zod");
    const std::string text = testsupport::readFile(b.DeckPath());
    EXPECT_NE(text.find("/TACS\r\nTACS HYBRID\r\n"), std::string::npos);
    EXPECT_EQ(text.find("TACS STAND ALONE"), std::string::npos);
}

// Transfer functions, fixed blocks, sources, network inputs, the flux
// integrator, probes and initial values.
TEST(DeckTacsGolden, TransferFunctionsSourcesAndInputs)
{
    CardBench b;
    b.zod.Writers.WriteNonlinear = [](TZodFile&, TCardStream&, TCardStream&, TCardStream&, TCardStream&, bool) {};
    // Order 0: gain d1 * N0 / D0 and no coefficient lines.
    TRorazodTACS* t0 = tacs(b, "TRANSF", {{"OUT0"}, {"IN1"}, {"IN2"}, {"IN3"}, {""}, {""}, {"LO"}, {"HI"}},
                            transfItems({{1, 2}, {2, 3}, {10, 4}, {18, -5}, {19, 5}}));
    kinds(*t0, {0, 1, 2, 3, 1, 1, 0, 0});
    t0->Comment = QStringLiteral("order 0, a negative and a disconnected input");
    // Order 2 from D2: two coefficient lines.
    TRorazodTACS* t2 = tacs(b, "TRANSF", {{"OUT2"}, {"IN1"}, {""}, {""}, {""}, {""}, {""}, {""}},
                            transfItems({{1, 1}, {2, 1}, {3, 0.5}, {10, 1}, {11, 0.2}, {12, 0.01}}));
    kinds(*t2, {0, 2, 1, 1, 1, 1, 0, 0});
    unconnected(*t2, 7);
    TRorazodTACS* k = tacs(b, "TRANSFK", {{"OUTK"}, {"IN1"}, {""}, {""}, {""}, {""}, {"LO"}, {""}}, {4, -1, 1});
    kinds(*k, {0, 1, 1, 1, 1, 1, 0, 0});
    // Items 3 and 5 at 1e-13 count as zero: order 0.
    tacs(b, "TRANSF1", {{"IN1"}, {"OUT1"}, {"HI"}, {"LO"}}, {2, 3, 1e-13, 4, 1e-13, -1, 1, 0, 0});
    tacs(b, "TRANSF1", {{"IN1"}, {"OUT1B"}, {"HI"}, {""}}, {2, 3, 0.1, 4, 0.5, -1, 1, 0, 0});
    TRorazodTACS* integral = tacs(b, "INTEGRAL", {{"IN1"}, {"INT"}}, {2});
    integral->Protected = true;
    integral->Comment = QStringLiteral("protected");
    tacs(b, "DERIV", {{"IN1"}, {"DER"}}, {1});
    tacs(b, "LO_PASS", {{"IN1"}, {"LOP"}}, {1, 0.02});
    tacs(b, "HI_PASS", {{"IN1"}, {"HIP"}}, {1, 0.02});
    tacs(b, "DC_01", {{"DC"}}, {11, 5, 0.1});
    tacs(b, "AC_02", {{"AC"}}, {14, 100, 50, 0, 0.01});
    tacs(b, "PULSE_03", {{"PULSE"}}, {23, 1, 0.02, 0.01, 0, 0.1});
    tacs(b, "RAMP_04", {{"RAMP"}}, {24, 2, 0.01, 0, 0.1});
    tacs(b, "RAMPSTEP", {{"RSTEP"}, {"RS1"}, {"RS2"}}, {1, 0.01, 0.02, 0.5});
    // The same node voltage twice and once as a switch current.
    tacs(b, "DREL_OUT", {{"BUS1"}}, {90, 0, 0});
    tacs(b, "DREL_OUT", {{"BUS1"}}, {90, 0, 0});
    tacs(b, "DREL_OUT", {{"BUS1"}}, {91, 0, 0});
    TRorazodTACS* um = tacs(b, "DREL_OUT", {{"UMVAR"}}, {92, 0, 0});
    um->OutputEnable = true;
    um->AuxNumber = 2;
    um->Output = 9;
    tacs(b, "DREL_OUT", {{"V", 3}}, {90, 0, 0}, 3);
    tacs(b, "TMODVAR", {{"MV", 3}}, {}, 3);
    TRorazodComp* flux = b.Add(40, "NLIN98_I", {{"FA"}, {"FX"}, {"FB"}, {"FLUX"}}, {0, 0, 0.5, 0.7});
    flux->Nonlin.Flag = 1;
    TRorazodComp* add = b.Add(44, "ADDITIONAL", {}, {1});
    add->DataString = QByteArray("  \r\n98USER    = IN1 + 1.\r\n\r\n ");
    add->Comment = QStringLiteral("user cards");
    tacs(b, "INIT_T", {{"INT"}}, {0.25});
    tacs(b, "INIT_T", {{"OUT2"}}, {0});
    auto* probe = b.Add<TRorazodProbe>(10, "PROBE_T", {{"INT"}}, {});
    probe->SetMonitor(1, true);
    auto* probe3 = b.Add<TRorazodProbe>(10, "PROBE_T", {{"P", 3}}, {}, 3);
    probe3->SetPhaseCount(3);
    probe3->SetMonitor(1, true);
    probe3->SetMonitor(3, true);
    expectDeck(b, "tacs_blocks.zod");
}

TEST(DeckTacsGolden, StatementsConversionsAndDevices)
{
    CardBench b;
    tacs(b, "TCONST", {{"K1"}}, {2.5});
    TRorazodTACS* f1 = tacs(b, "FORTRAN1", {{"F1"}}, {88});
    setText(*f1, "K1 * 2.0");
    // Two inputs, one parameter: a negative parameter after "+" becomes "-".
    TRorazodTACS* tf = tacs(b, "TFORTRAN", {{"TF"}, {"IN1"}, {"IN2"}}, {2, 1, -0.5});
    setText(*tf, "$I1*$I2+$D1+$I3-$D2");
    // Ten inputs: "$I10" names input 10.
    std::vector<CardNode> ten = {{"TF10"}};
    static const char* names[] = {"X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10"};
    for (const char* n : names)
        ten.push_back({n});
    TRorazodTACS* tf10 = tacs(b, "TFORTRAN", ten, {10, 0});
    setText(*tf10, "$I1+$I10-$I9");
    for (const char* op : {"AND", "OR", "NAND", "NOR", "GT", "GE", "EQ", "NEQ", "MULT2", "DIV2", "DIFF2", "SUM2", "POW"})
        tacs(b, op, {{"A1"}, {"A2"}, {"A3"}}, {});
    for (const char* fn : {"NOT", "SQR", "NEG", "ABS", "SQRT", "SIN", "COS", "TAN", "COTAN", "SINH", "COSH", "TANH",
                           "ASIN", "ACOS", "ATAN", "EXP", "LOG", "LOG10", "RAD", "DEG", "RND"})
        tacs(b, fn, {{"A1"}, {"B1"}}, {});
    tacs(b, "MULTK", {{"A1"}, {"MK"}}, {0});
    tacs(b, "MULTK", {{"A1"}, {"MK2"}}, {-1.5});
    tacs(b, "TABC2DQ0", {{"U", 3}, {"D", 3}, {"TH", 3}}, {90, 50}, 3);
    tacs(b, "TABC2ABG", {{"U", 3}, {"AB", 3}}, {90}, 3);
    // Two on one node: the inputs are declared by the first only.
    tacs(b, "TABC2RMS", {{"W", 3}, {"R", 3}}, {91, 50}, 3);
    tacs(b, "TABC2RMS", {{"W", 3}, {"S", 3}}, {91, 60}, 3);
    tacs(b, "TABC2FRQ", {{"W", 3}, {"FQ", 3}}, {91, 50, 10}, 3);
    tacs(b, "TPWM6", {{"CAR"}, {"INTG"}, {"TRI"}, {"REF", 3}, {"G", 6}}, {50, 0, -120, 120, 0.8, 1050});
    tacs(b, "TPWM6E", {{"CARE"}, {"INTE"}, {"TRIE"}, {"REF", 3}, {"GE", 6}}, {1050});
    std::vector<double> seq = {1, 2, 9999, 5};
    tacs(b, "DEVICE57", {{"SEQ"}, {"SEQIN"}}, seq);
    const std::vector<CardNode> dev = {{"DOUT"}, {"I1"}, {"I2"}, {"I3"}, {"I4"}, {"I5"}, {"C1"}, {"C2"}};
    TRorazodTACS* d55 = tacs(b, "DEVICE55", dev, {98, 0.1, 4, 10});
    kinds(*d55, {0, 1, 2, 3, 1, 1, 0, 0});
    unconnected(*d55, 5);
    TRorazodTACS* d56 = tacs(b, "DEVICE56", dev, {88, 1});
    d56->Nonlin.SetPointCount(2);
    d56->Nonlin.SetValueText(1, "-1");
    d56->Nonlin.SetValueText(2, "-2.5");
    d56->Nonlin.SetValueText(3, "1");
    d56->Nonlin.SetValueText(4, "2.5");
    for (const char* code : {"50", "51", "52", "53", "54", "58", "59", "60", "61", "62", "63", "64", "65", "66"}) {
        TRorazodTACS* d = tacs(b, ("DEVICE" + std::string(code)).c_str(), dev, {98, 0.5, 2, 1});
        kinds(*d, {0, 1, 2, 1, 3, 1, 0, 0});
        unconnected(*d, 8);
    }
    // The conversions on a balanced set: dq0 on D, alpha-beta on AB.
    expectDeck(b, "tacs_statements.zod", {"--balanced", "UA,UB,UC", "--dq0", "DA,DB,DC", "--abg", "ABA,ABB,ABC"});
}

// A division by zero in a block stops the deck with a message naming it.
TEST(DeckTacsGolden, ZeroDivisorsStopTheDeck)
{
    struct Case {
        const char* support;
        std::vector<double> items;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"TRANSF", transfItems({{1, 1}, {2, 1}}), "D0 = 0"},
        {"TRANSF1", {1, 1, 0, 0, 0, 0, 0, 0, 0}, "D0 = 0"},
        {"TPWM6", {50, 0, 0, 0, 1, 0}, "frequency is 0"},
        {"TPWM6E", {0}, "frequency is 0"},
        {"DEVICE55", {55, 0, 0, 10}, "0 levels"},
    };
    for (const Case& c : cases) {
        CardBench b;
        std::vector<CardNode> nodes(8, CardNode{"N"});
        tacs(b, c.support, nodes, c.items);
        EXPECT_FALSE(b.WriteDeck()) << c.support;
        const std::string error = LastError(b);
        EXPECT_NE(error.find(std::string("component ") + c.support), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(b.DeckPath())) << c.support;
    }
}

// A block of a name no row knows, a device code among them, would be left
// out of the control system: the deck is refused by the block's name.
TEST(DeckTacsGolden, ANameNoBlockKnowsIsRefusedByIt)
{
    for (const char* support : {"DEVICE70", "DEVICE5X", "MYBLOCK"}) {
        CardBench b;
        std::vector<CardNode> nodes(8, CardNode{"N"});
        tacs(b, support, nodes, {98});
        EXPECT_FALSE(b.WriteDeck()) << support;
        const std::string error = LastError(b);
        EXPECT_NE(error.find(std::string("Component (no Id) (") + support + "): no member of the standard library has this name"),
                  std::string::npos)
            << error;
        EXPECT_FALSE(std::filesystem::exists(b.DeckPath())) << support;
    }
}

// The marks of a statement: the whole digit run names the input or
// parameter, and a mark beyond the counts stays.
TEST(DeckTacsGolden, StatementMarks)
{
    struct Case {
        const char* text;
        int inputs;
        int params;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"$I1+$I2", 2, 0, "IN1+IN2"},
        {"$I3+$D2+$I01", 2, 1, "$I3+$D2+$I01"},
        {"$D1*$I2", 2, 1, "-0.5*IN2"},
        {"$I1+$D1", 2, 1, "IN1-0.5"},
        {"$I1--$I2", 2, 0, "IN1+IN2"},
        {"$i1+$I", 2, 0, "$i1+$I"},
    };
    for (const Case& c : cases) {
        CardBench b;
        TRorazodTACS* tf = tacs(b, "TFORTRAN", {{"TF"}, {"IN1"}, {"IN2"}}, {double(c.inputs), double(c.params), -0.5});
        setText(*tf, c.text);
        ASSERT_TRUE(b.WriteDeck()) << LastError(b);
        const std::string deck = testsupport::readFile(b.DeckPath());
        EXPECT_NE(deck.find(std::string("98TF      =") + c.want + "\r\n"), std::string::npos) << c.text << "\n" << deck;
    }
}

// A point-by-point device with an included characteristic names the file
// in the result folder; a name that would leave it stops the deck.
TEST(DeckTacsGolden, IncludedCharacteristic)
{
    struct Case {
        const char* id;
        bool written;
    };
    for (const Case& c : std::vector<Case>{{"curve.lib", true}, {"../curve.lib", false}, {"a\\b.lib", false},
                                          {"..", false}}) {
        CardBench b;
        TRorazodTACS* d = tacs(b, "DEVICE56", std::vector<CardNode>(8, CardNode{"N"}), {98, 1});
        d->Nonlin.Include = true;
        d->Id = QString::fromLatin1(c.id);
        EXPECT_EQ(b.WriteDeck(), c.written) << c.id;
        if (c.written) {
            const std::string deck = testsupport::readFile(b.DeckPath());
            EXPECT_NE(deck.find("\r\n$INCLUDE, " + b.dir.path().string() + "/curve.lib\r\n"),
                      std::string::npos)
                << deck;
            EXPECT_EQ(deck.find("9999."), std::string::npos);
        } else {
            EXPECT_NE(LastError(b).find("does not lie in the result folder"), std::string::npos) << LastError(b);
        }
    }
}

} // namespace deck_tacs_golden_test
