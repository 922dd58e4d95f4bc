// The one-line view's dialogs walked field by field. Two three-phase lines
// feed a bus bar with its load from a 132 kV source; every item of the bus
// bar's and of the line's dialog is typed, as text, into its dialog (one
// field or a few that belong together per case), the circuit is compiled
// and written as the program writes its deck, and the deck, read back by its
// card columns alone and solved as phasors (deck_steady.py), must give the
// bus the voltages of the same network computed from the values as the
// dialogs label them (power_view_ref.py: Z = V^2 / conj(S / 3) for a load).
// Values that describe no network are refused by the dialog, naming the
// field, and by the deck, naming the component, when a file brings them.
#include "tests/library/LibraryRunFixture.h"

#include "deck/ZodFile.h"
#include "editor/commands/PowerSystemImport.h"
#include "dialogs/network/Line3Bus3Logic.h"
#include "model/components/Bus3.h"
#include "model/components/Line3.h"
#include "runs/Compile.h"
#include "solver/ElementFactory.h"

#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace power_view_walk_test {

using namespace librun;
using namespace rz;

namespace {

// Items typed into one component's dialog: item number to text.
using Typed = std::map<int, std::string>;

struct WalkCase {
    const char* id;
    Typed bus;
    Typed line;
    // The line's ends show their labels (a measuring switch each).
    bool leftLabel = false, rightLabel = false;
};

constexpr double kSourcePeak = 132e3 * 0.81649658092772603;  // 132 kV rms between phases

// The bus's typed load, under every case that does not type the bus.
const Typed kLoad = {{2, "132"}, {3, "40"}, {4, "15"}};

const std::vector<WalkCase>& Cases()
{
    static const std::vector<WalkCase> cases = {
        {"defaults", {}, {}},
        {"load", kLoad, {}},
        {"capacitive load", {{2, "132"}, {3, "25"}, {4, "-10"}}, {}},
        {"reactive load only", {{2, "132"}, {3, "0"}, {4, "12"}}, {}},
        {"bus points", {{1, "3"}, {2, "132"}, {3, "40"}, {4, "15"}, {6, "0"}}, {}},
        {"bus transformer ratio", {{2, "132"}, {3, "40"}, {4, "15"}, {5, "2.5"}}, {}},
        {"sequence values", kLoad,
         {{1, "0.05"}, {2, "1.1"}, {3, "0.0105"}, {4, "0.25"}, {5, "3.3"}, {6, "0.0062"}, {7, "80"}}},
        {"distributed line", kLoad, {{8, "2"}, {7, "150"}}},
        {"cable, lumped", kLoad, {{8, "1"}}},
        {"cable, distributed", kLoad, {{8, "3"}}},
        {"colour voltage", kLoad, {{9, "220"}}},
        {"left breaker closed", kLoad, {{10, "0"}, {11, "-1"}, {12, "0.1"}, {13, "5"}}},
        {"right breaker closing later", kLoad, {{14, "0"}, {15, "0.05"}, {16, "1"}, {17, "0"}}},
        {"left CT", kLoad, {{18, "0"}, {19, "5"}, {20, "2"}, {21, "0.5"}, {22, "1.5"}, {23, "0.02"}}},
        {"right CT", kLoad, {{24, "0"}, {25, "4"}, {26, "1.5"}, {27, "0.3"}, {28, "1"}, {29, "0.01"}}},
        {"CTs behind breakers", kLoad,
         {{10, "0"}, {11, "-1"}, {12, "1"}, {18, "0"}, {19, "5"}, {14, "0"}, {15, "-1"}, {16, "1"}, {24, "0"},
          {25, "6"}}},
        {"labels at both ends", kLoad, {}, true, true},
        {"fault to ground at 30 %", kLoad, {{30, "9"}, {31, "30"}, {32, "20"}, {33, "-1"}, {34, "1"}}},
        {"3-phase fault at the left end", kLoad, {{30, "1"}, {31, "0"}, {32, "50"}, {33, "-1"}, {34, "1"}}},
        {"isolated fault at the right end", kLoad, {{30, "7"}, {31, "100"}, {32, "15"}, {33, "-1"}, {34, "1"}}},
        {"2-phase fault to ground, distributed", kLoad,
         {{8, "2"}, {30, "5"}, {31, "60"}, {32, "30"}, {33, "-0.5"}, {34, "2"}}},
        {"fault later", kLoad, {{30, "3"}, {31, "40"}, {32, "1"}, {33, "0.02"}, {34, "0.1"}}},
        {"broken conductor later", kLoad, {{30, "12"}, {31, "45"}, {32, "100"}, {33, "0.02"}, {34, "0.1"}}},
    };
    return cases;
}

// Values that describe no network: the field the dialog names, and the item
// the deck names when a file brings them.
struct Refusal {
    const char* id;
    Typed bus;
    Typed line;
    const char* field;
    int item;
};

const std::vector<Refusal>& Refusals()
{
    static const std::vector<Refusal> refusals = {
        {"a load at no voltage", {{2, "0"}, {3, "40"}, {4, "15"}}, {}, "V [kV]", 2},
        {"an arrester without characteristic", {{2, "132"}, {6, "150"}}, {}, "V_arr [V]", 6},
        {"a load of negative P", {{2, "132"}, {3, "-40"}, {4, "15"}}, {}, "P [MW]", 3},
        {"a load of 4E7 MW", {{2, "132"}, {3, "4E7"}, {4, "15"}}, {}, "P [MW]", 3},
        {"a load of 4E7 Mvar", {{2, "132"}, {3, "40"}, {4, "-4E7"}}, {}, "Q [Mvar]", 4},
        {"a line of no length", kLoad, {{7, "0"}}, "Length [km]", 7},
        {"no zero-sequence impedance", kLoad, {{4, "0"}, {5, "0"}}, "R0", 4},
        {"no positive-sequence impedance", kLoad, {{1, "0"}, {2, "0"}}, "R1", 1},
        {"a breaker opening before it closes", kLoad, {{10, "0"}, {11, "0.05"}, {12, "0.02"}}, "CB Left Open [s]", 12},
        {"a CT without ratio", kLoad, {{24, "0"}, {25, "0"}}, "CT Right Ratio", 25},
        {"a CT without magnetising inductance", kLoad, {{18, "0"}, {21, "0"}}, "CT Left Lm", 21},
        {"a fault clearing before its onset", kLoad, {{30, "9"}, {33, "0.05"}, {34, "0.02"}}, "Fault Clearing [s]", 34},
        {"a fault through no resistance", kLoad, {{30, "1"}, {32, "0"}}, "Fault Rf [ohm]", 32},
    };
    return refusals;
}

// The row of the data grid that shows item n.
GridRow* RowOfItem(CompDataFormLogic& l, int n)
{
    for (std::size_t r = 1; r < l.DataIndex.size(); ++r)
        if (l.DataIndex[r] == n && r - 1 < l.DataRows.size())
            return &l.DataRows[r - 1];
    return nullptr;
}

// Types `text` into the control of the line dialog that edits item n.
void TypeLineItem(Line3DataFormLogic& d, int n, const QString& text)
{
    const bool on = text.trimmed() == QLatin1String("1");
    if (n <= 6) {
        GridRow* row = RowOfItem(d, n);
        ASSERT_NE(row, nullptr) << "item " << n;
        row->c2 = text;
    } else if (n == 7) {
        d.LengthText = text;
    } else if (n == 8) {
        const int code = text.toInt();
        d.TypeIndex = code & 1;
        d.ParamIndex = (code & 2) / 2;
    } else if (n == 9) {
        d.VoltageChange(text);
    } else if (n >= 10 && n <= 17) {
        auto& end = d.Ends[n >= 14 ? 1 : 0];
        const int k = (n - 10) % 4;
        if (k == 0)
            end.NoCB = on;
        else
            end.CB[std::size_t(k - 1)] = text;
    } else if (n >= 18 && n <= 29) {
        auto& end = d.Ends[n >= 24 ? 1 : 0];
        const int k = (n - 18) % 6;
        if (k == 0)
            end.NoCT = on;
        else
            end.CT[std::size_t(k - 1)] = text;
    } else if (n == 30) {
        d.FaultIndex = text.toInt();
    } else if (n <= 34) {
        d.FaultTexts[std::size_t(n - 31)] = text;
    } else {
        FAIL() << "the line dialog edits no item " << n;
    }
}

struct Built {
    Circuit c;
    TRorazodComp* bus = nullptr;
    TRorazodComp* line = nullptr;
    TRorazodComp* other = nullptr;
    std::string said;
    bool busOk = true, lineOk = true;
};

// The network of the walk with `k` typed into its dialogs; with `asFile`
// the texts are stored as a project file brings them, past the dialogs.
void Build(Built& b, const WalkCase& k, bool asFile = false)
{
    Circuit& c = b.c;
    c.Add("AC3PH", {"SRC"}, {{2, kSourcePeak}, {4, 0}});
    b.line = c.Add("LINE3", {"SRC", "BUSB"});
    b.other = c.Add("LINE3", {"SRC", "BUSB"});
    b.bus = c.Add("BUS3", {"BUSB"});
    ASSERT_TRUE(b.line && b.other && b.bus);
    // Apart from each other: the ends join the bus and the source by name.
    int row = 0;
    for (TRorazodComp* l : {b.line, b.other}) {
        auto* l3 = dynamic_cast<TRorazodLine3*>(l);
        ASSERT_NE(l3, nullptr);
        l3->SetEndPoint(1, QPoint(2000, 2000 + 300 * row));
        l3->SetEndPoint(2, QPoint(2600, 2000 + 300 * row++));
    }
    b.bus->Pos = QPoint(4000, 4000);
    if (asFile) {
        for (const auto& [n, text] : k.bus)
            b.bus->SetDataTextQuiet(n, QString::fromStdString(text));
        for (const auto& [n, text] : k.line)
            b.line->SetDataTextQuiet(n, QString::fromStdString(text));
        return;
    }
    Bus3DataFormLogic busDialog(c.ui);
    b.busOk = busDialog.EditComp(*b.bus, [&] {
        for (const auto& [n, text] : k.bus) {
            GridRow* row = RowOfItem(busDialog, n);
            EXPECT_NE(row, nullptr) << "bus item " << n;
            if (row)
                row->c2 = QString::fromStdString(text);
        }
        return busDialog.OkClick();
    });
    Line3DataFormLogic lineDialog(c.ui);
    b.lineOk = lineDialog.EditComp(*b.line, [&] {
        for (const auto& [n, text] : k.line)
            TypeLineItem(lineDialog, n, QString::fromStdString(text));
        lineDialog.Ends[0].Current = k.leftLabel;
        lineDialog.Ends[1].Power = k.rightLabel;
        return lineDialog.OkClick();
    });
    b.said = c.ui.messages().join(QStringLiteral("|")).toStdString();
}

// An item as the user reads it: the text shown and its unit.
QJsonObject Items(const TRorazodComp& c)
{
    QJsonObject items;
    for (int n = 1; n <= c.DataCount(); ++n) {
        const TData* item = c.GetData(n);
        items.insert(item->Name.get(), QJsonArray{c.GetDataText(n), item->Unit.get()});
    }
    return items;
}

std::map<std::string, std::complex<double>> Phasors(const std::string& out, std::string& refused)
{
    std::map<std::string, std::complex<double>> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "refused")
            std::getline(f, refused);
        if (word != "phasor")
            continue;
        std::string node;
        double re = 0, im = 0;
        f >> node >> re >> im;
        v[node] = {re, im};
    }
    return v;
}

std::string RunTool(const char* tool, const std::filesystem::path& input)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools" / tool).string(), input.string()}, &out,
        false);
    EXPECT_EQ(rc, 0) << tool << ": " << out.substr(0, 2000);
    return out;
}

class PowerViewWalk : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

} // namespace

TEST_F(PowerViewWalk, EveryFieldReachesTheDeckAsLabelled)
{
    testsupport::TempDir dir;
    for (const WalkCase& k : Cases()) {
        SCOPED_TRACE(k.id);
        Built b;
        Build(b, k);
        ASSERT_TRUE(b.busOk && b.lineOk) << b.said;
        ASSERT_TRUE(CompileDocument(*b.c.doc)) << b.c.ui.messages().join(u'|').toStdString();
        std::string said;
        const std::string deck = b.c.Deck(said, dir / "case.zod");
        ASSERT_FALSE(deck.empty()) << said;

        std::ostringstream job;
        job << "case walk\ndeck " << (dir / "case.zod").string() << "\nfreq 50\nxopt 0\ncopt 0\nprobe BUSBA BUSBB BUSBC\nend\n";
        testsupport::writeFile(dir / "jobs.txt", job.str());
        std::string deckRefused;
        const auto deckV = Phasors(RunTool("deck_steady.py", dir / "jobs.txt"), deckRefused);

        const auto* l3 = dynamic_cast<const TRorazodLine3*>(b.line);
        const QJsonObject network{
            {"freq", 50},
            {"sources", QJsonArray{QJsonObject{{"node", "SRC"}, {"amp", kSourcePeak}, {"pha", 0}}}},
            {"lines", QJsonArray{QJsonObject{{"left", "SRC"}, {"right", "BUSB"}, {"items", Items(*b.line)},
                                             {"left_label", l3->LeftFlag != 0}, {"right_label", l3->RightFlag != 0}},
                                 QJsonObject{{"left", "SRC"}, {"right", "BUSB"}, {"items", Items(*b.other)}}}},
            {"buses", QJsonArray{QJsonObject{{"node", "BUSB"}, {"items", Items(*b.bus)}}}},
            {"probes", QJsonArray{"BUSB"}}};
        testsupport::writeFile(dir / "network.json", QJsonDocument(network).toJson().toStdString());
        std::string refRefused;
        const auto refV = Phasors(RunTool("power_view_ref.py", dir / "network.json"), refRefused);
        ASSERT_EQ(deckRefused, "") << deck;
        ASSERT_EQ(refRefused, "");

        double scale = 0;
        for (const auto& [node, v] : refV)
            scale = std::max(scale, std::abs(v));
        ASSERT_GT(scale, 0);
        for (const char* node : {"BUSBA", "BUSBB", "BUSBC"}) {
            ASSERT_TRUE(deckV.count(node) && refV.count(node)) << node;
            // Six-column fields carry five digits of the load's legs.
            EXPECT_LT(std::abs(deckV.at(node) - refV.at(node)) / scale, 2e-4)
                << node << ": deck " << deckV.at(node) << ", as labelled " << refV.at(node) << "\n"
                << deck;
        }
    }
}

// Each value that describes no network keeps its dialog open, naming the
// field, and stops the deck, naming the component's item, when a file
// brings it; the reading as labelled has no network for it either.
TEST_F(PowerViewWalk, ValuesThatDescribeNoNetworkAreRefusedOnEveryRoad)
{
    testsupport::TempDir dir;
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.id);
        const WalkCase k{r.id, r.bus, r.line};
        {
            Built b;
            Build(b, k);
            EXPECT_FALSE(b.busOk && b.lineOk);
            EXPECT_EQ(b.said.rfind(std::string(r.field) + ": ", 0), 0u) << b.said;
        }
        Built b;
        Build(b, k, true);
        ASSERT_TRUE(CompileDocument(*b.c.doc));
        std::string said;
        EXPECT_EQ(b.c.Deck(said), "");
        const TRorazodComp* comp = r.bus.count(r.item) && !r.line.count(r.item) ? b.bus : b.line;
        EXPECT_NE(said.find("(" + comp->SupportName.get().toStdString() + "): its "), std::string::npos) << said;
        EXPECT_NE(said.find("data item " + std::to_string(r.item) + " "), std::string::npos) << said;

        const QJsonObject network{
            {"freq", 50},
            {"sources", QJsonArray{QJsonObject{{"node", "SRC"}, {"amp", kSourcePeak}, {"pha", 0}}}},
            {"lines", QJsonArray{QJsonObject{{"left", "SRC"}, {"right", "BUSB"}, {"items", Items(*b.line)}}}},
            {"buses", QJsonArray{QJsonObject{{"node", "BUSB"}, {"items", Items(*b.bus)}}}},
            {"probes", QJsonArray{"BUSB"}}};
        testsupport::writeFile(dir / "network.json", QJsonDocument(network).toJson().toStdString());
        std::string refused;
        Phasors(RunTool("power_view_ref.py", dir / "network.json"), refused);
        // The arrester is open below its knee in the steady state.
        if (r.item != 6) {
            EXPECT_NE(refused, "");
        }
    }
}

// The import names each bus's node as a three-phase node takes it: five
// characters at most, no blank, none twice and none the circuit has; the
// names it changed are listed, and the deck is written with them.
TEST_F(PowerViewWalk, TheImportMakesNamesTheDeckTakes)
{
    Circuit c;
    c.Add("AC3PH", {"SOUT1"}, {{2, kSourcePeak}});
    TPowerSystemImport im;
    im.Read({"7;3;50", "1;SOUTHERN1;132;1;0;10;2;1;2;0;0", "2;SOUTHERN2;132;1;0;10;2;1;2;100;0",
             "3;\"BUS ONE\";132;1;0;10;2;1;2;200;0", "4;NORTHERN;132;1;0;10;2;1;2;300;0",
             "5;NORTHERNX;132;1;0;10;2;1;2;400;0", "6;\" \";132;1;0;10;2;1;2;500;0", "7;ABC;132;1;0;10;2;1;2;600;0",
             "1;2;0;0.03;0.3;0.012;0.3;0.9;0.008;10", "2;3;0;0.03;0.3;0.012;0.3;0.9;0.008;10",
             "4;5;0;0.03;0.3;0.012;0.3;0.9;0.008;10"},
            {QLatin1Char(';'), QLatin1Char('"'), 1}, QPoint(400, 300));
    QString error;
    ASSERT_TRUE(im.AddTo(*c.doc, error)) << error.toStdString();
    std::vector<QString> names;
    for (int i = 0; i < c.doc->RootList.Count(); ++i)
        if (auto* bus = dynamic_cast<TRorazodBus3*>(c.doc->RootList.GetItem(i)))
            names.push_back(bus->GetNode(1)->DeckName);
    const std::vector<QString> expected = {"SOUT2", "SOUT3", "BUSON", "NORTH", "NORT1", "B6", "ABC"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(im.Renamed, QStringList({"SOUTHERN1 -> SOUT2", "SOUTHERN2 -> SOUT3", "BUS ONE -> BUSON",
                                       "NORTHERN -> NORTH", "NORTHERNX -> NORT1", "bus 6 (no name) -> B6"}));
    ASSERT_TRUE(CompileDocument(*c.doc)) << c.ui.messages().join(u'|').toStdString();
    std::string said;
    const std::string deck = c.Deck(said);
    ASSERT_FALSE(deck.empty()) << said;
    for (const QString& n : expected)
        for (const char phase : {'A', 'B', 'C'})
            EXPECT_NE(deck.find(n.toStdString() + phase), std::string::npos) << n.toStdString() << phase;
}

// The built-in solver has no model of the one-line view: its refusal names
// every such component of the circuit, not only the first, and its help
// page lists every member it has no model of.
TEST_F(PowerViewWalk, TheSolverNamesEveryComponentItCannotRun)
{
    Built b;
    Build(b, Cases()[1]);
    ASSERT_TRUE(b.busOk && b.lineOk);
    b.c.Add("RESISTOR", {"BUSBA", ""}, {{1, 10}});
    const RunResult r = b.c.Run(1e-5, 10);
    EXPECT_EQ(r.Refused, "The built-in solver has no model for the components C2 (LINE3), C3 (LINE3) and C4 (BUS3): "
                         "the run does not start.");
    const std::string help = testsupport::readFile(testsupport::sourceDir() / "app/help/book/solver-limits.html");
    for (const std::string& member : solver::MembersWithoutSolverModel())
        EXPECT_NE(help.find(member), std::string::npos) << member << " is not in the solver's help";
}

// Every item of both members is typed by some case: a new item joins the
// walk or this fails.
TEST_F(PowerViewWalk, EveryItemOfBothDialogsIsWalked)
{
    std::set<int> bus, line;
    for (const WalkCase& k : Cases()) {
        for (const auto& [n, text] : k.bus)
            bus.insert(n);
        for (const auto& [n, text] : k.line)
            line.insert(n);
    }
    Circuit c;
    const TRorazodComp* b = c.Add("BUS3", {"B"});
    const TRorazodComp* l = c.Add("LINE3", {"A", "B"});
    ASSERT_TRUE(b && l);
    for (int n = 1; n <= b->DataCount(); ++n)
        EXPECT_TRUE(bus.count(n)) << "bus item " << n << " " << b->GetData(n)->Name.get().toStdString();
    for (int n = 1; n <= l->DataCount(); ++n)
        EXPECT_TRUE(line.count(n)) << "line item " << n << " " << l->GetData(n)->Name.get().toStdString();
}

} // namespace power_view_walk_test
