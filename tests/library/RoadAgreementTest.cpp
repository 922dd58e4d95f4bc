// The engine's deck and the built-in solver read every part of the standard
// library alike. For each member that has both a card writer and a solver
// element, a component made from it with data that tell its items apart
// writes its deck, and road_check.py reads the cards back by their columns
// alone beside what the element holds and stamps: the nodal admittance of a
// linear branch, the R, L and C matrices of a coupled line, the modes and
// transformation of a distributed line, the settings and start states of a
// switch, the waveform data of a source. A member either road leaves out,
// and one compared elsewhere, carries its reason below.
#include "deck/ZodFile.h"

#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "services/ScriptedUiServices.h"
#include "solver/ElementFactory.h"
#include "solver/WorkSpace.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/elements/lines/SolverLinePI.h"
#include "solver/elements/lines/SolverLineRL.h"
#include "solver/elements/lines/SolverLineZ.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace road_agreement_test {

using namespace rz;
using namespace rz::solver;
namespace fs = std::filesystem;

namespace {

// Stands for a value that does not exist. Json::num turns it into null, so road_check.py receives
// a gap rather than a made-up number.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The archive lies in the build directory, as does the rz-lib tool that lists it, so both have to
// be built before the test runs.
fs::path archivePath() { return testsupport::binaryDir() / "library" / "Rorazod.scl"; }

// Asks the rz-lib tool for the members, one on each line of its output. A failing tool is only an
// EXPECT here, so a short or empty list still comes back; the lower limit on compared members at
// the end of the test catches that too.
std::vector<std::string> archiveMembers()
{
    std::string out;
    EXPECT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "tools" / "rz-lib" / "rz-lib").string(), "list",
                                       archivePath().string()},
                                      &out, false),
              0);
    std::vector<std::string> members;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            members.push_back(l);
    return members;
}

// Gives the key under which the tables below and the report know a member: no directory, no
// extension, upper case. The cast to unsigned char is needed because std::toupper is undefined for
// negative char values.
std::string upperStem(const std::string& member)
{
    std::string s = fs::path(member).stem().string();
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Items that must not keep their default for a mix-up between the roads to
// show (a zero hides which field an item goes to, equal defaults hide which
// mode or phase), by member: item (from 1) and value.
const std::map<std::string, std::map<int, double>> kData = {
    {"RLC", {{2, 2.5}, {3, 0.75}}},
    {"RLC_PHASOR", {{2, 2.5}, {3, 0.75}}},
    {"RLC3", {{2, 2.5}, {3, 0.75}, {5, 3.5}, {8, 4.5}, {9, 0.25}}},
    {"RLCY3", {{2, 2.5}, {3, 0.75}, {5, 3.5}, {8, 4.5}, {9, 0.25}}},
    {"RLCD3", {{2, 2.5}, {3, 0.75}, {5, 3.5}, {8, 4.5}, {9, 0.25}}},
    {"CAP_RS", {{2, 0.5}}},
    {"IND_RP", {{2, 0.5}}},
    {"PQU", {{2, 0.5}, {3, 2}}},
    {"PQU_PHASOR", {{2, 0.5}, {3, 2}}},
    {"LINEPI6S", {{13, 0.125}, {14, 0.5}, {15, -0.002}}},
    {"LINERL6S", {{9, 0.125}, {10, 0.5}}},
    {"LINERL3F", {{2, 0.25}, {3, 0.125}, {4, 0.25}, {6, 0.375}, {7, 0.125}, {8, 0.375},
                  {11, 0.5}, {12, 0.25}, {13, 0.5}, {15, 0.75}, {16, 0.25}, {17, 0.75}}},
    // Sequence values: a static branch has Z2 = Z1.
    {"LINERL012", {{1, 0.5}, {2, 5}, {3, 0.75}, {4, 1.5}, {5, 0.75}, {6, 1.5}}},
    {"LINEZU_3", {{1, 0.01}, {2, 0.02}, {3, 0.03}, {14, 0}, {15, 0.25}, {19, -0.5}, {29, 0.125}}},
    {"LINEZU_2", {{1, 0.01}, {2, 0.02}, {12, 0.5}, {14, -0.5}}},
    {"LINEZT_6", {{1, 0.01}, {2, 0.02}, {3, 0.03}}},
    {"TSWITCH", {{1, -1}, {2, 0.0375}, {3, 0.5}}},
    {"SWIT_3XT", {{1, -1}, {2, 0.025}, {3, 0.0125}, {4, 0.0375}, {5, 0.003}, {6, 0.05}, {7, 0.5}}},
    {"SWITCHVC", {{1, 0.0125}, {2, 0.0375}, {3, 0.5}, {4, 250}}},
    {"DIODE", {{1, 0.75}, {2, 0.25}, {3, 1e-4}, {4, 1}}},
    {"SW_VALVE", {{1, 0.75}, {2, 0.25}, {3, 1e-4}, {4, 1}, {5, 1}}},
    {"TRIAC", {{1, 0.25}, {2, 1e-4}, {3, 1}}},
    {"SW_TACS", {{1, 1}, {2, 1}}},
    {"TACSSWIT", {{1, 1}}},
    // The phase in seconds: the card's A1 field says so to the engine.
    {"AC3PH", {{4, 0.004}, {5, 1}}},
};

// Card forms of older circuits that both roads must read alike: each must
// be compared here, not left out.
const std::set<std::string> kMustCompare = {"AC3PH", "SWITCHTC", "SWITCH_3", "VALVE",
                                            "TACSSWIT", "INDUCTOR", "CAPACITO", "RLC_3"};

// Members a road leaves out, or whose roads other tests compare, by the
// element class their component would become.
const std::map<TSolverClass, const char*> kElsewhere = {
    {TSolverClass::None, "no element"},
    {TSolverClass::Comp, "the solver runs without it"},
    {TSolverClass::NLinBranch, "nonlinear characteristics: the same points on both roads"},
    {TSolverClass::Probe, "a probe stamps nothing"},
    {TSolverClass::LineLCC, "line/cable models: compared by the line/cable tests"},
    {TSolverClass::TrfIdeal, "ideal transformers: a ratio card"},
    {TSolverClass::DiodeN, "n-diodes: a switch with a branch"},
    {TSolverClass::SatTrafo, "transformers: compared by the transformer tests"},
    {TSolverClass::BCTRAN, "transformers: compared by the transformer tests"},
    {TSolverClass::XFMR, "transformers: compared by the transformer tests"},
    {TSolverClass::SM, "machines: compared by the machine tests"},
    {TSolverClass::UM, "machines: compared by the machine tests"},
    {TSolverClass::MultiMass, "machines: compared by the machine tests"},
    {TSolverClass::COMTRADE, "the recorder's model text runs on both roads"},
    {TSolverClass::Tracker, "the writer's model text runs on both roads"},
    {TSolverClass::SimpleScript, "signal models: compared with their model texts"},
    {TSolverClass::Phasors, "phasor models: compared with their model texts"},
    {TSolverClass::Relays, "relays: compared with their model texts"},
    {TSolverClass::Type94, "the model text runs on both roads"},
    {TSolverClass::Model, "the model text runs on both roads"},
    {TSolverClass::Fortran, "control statements: compared by the control tests"},
    {TSolverClass::TACS, "control blocks: compared by the control tests"},
    {TSolverClass::LoadFlow, "load-flow buses: compared by the load-flow tests"},
};

// Members of a compared class that this test leaves to others.
const std::map<std::string, const char*> kMembersElsewhere = {
    {"SELECTN", "phase selector: compared where its element is made"},
};

// The classes for which Describe has a case. Both have to change together: a class added only here
// would write a case without element data, and a class neither here nor in kElsewhere stops the
// test.
bool Compared(TSolverClass cls)
{
    using enum TSolverClass;
    return cls == Branch || cls == LineRL || cls == LinePI || cls == LineZ || cls == Switch || cls == Source;
}

// Numbers as JSON: 17 digits, null for what is not a number.
class Json {
public:
    // Setting fresh_ again keeps a comma from coming between the colon and the value that follows.
    Json& key(const std::string& k)
    {
        comma();
        out_ << '"' << k << "\":";
        fresh_ = true;
        return *this;
    }
    // Seventeen significant digits bring a double back exactly when it is read. NaN and infinity
    // have no form in JSON, hence null.
    Json& num(double x)
    {
        comma();
        if (std::isfinite(x)) {
            char b[40];
            std::snprintf(b, sizeof b, "%.17g", x);
            out_ << b;
        } else {
            out_ << "null";
        }
        return *this;
    }
    // Only the quote and the backslash are escaped, so the text must not contain line breaks or
    // other control characters.
    Json& str(const std::string& s)
    {
        comma();
        out_ << '"';
        for (char c : s)
            out_ << (c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c));
        out_ << '"';
        return *this;
    }
    Json& flag(bool b)
    {
        comma();
        out_ << (b ? "true" : "false");
        return *this;
    }
    // The caller passes the bracket and must close it with the matching one; nothing here keeps
    // track of the nesting.
    Json& open(char c)
    {
        comma();
        out_ << c;
        fresh_ = true;
        return *this;
    }
    // A whole value written by another Json.
    Json& raw(const std::string& text)
    {
        // The text was built with its own comma state, so only the separator before the whole
        // value is due here.
        comma();
        out_ << text;
        return *this;
    }
    // Takes no comma before the bracket, but leaves fresh_ false so that a following sibling gets
    // one. Thus open('[').num(1).num(2).close(']') gives [1,2], and another value after it starts
    // with a comma.
    Json& close(char c)
    {
        out_ << c;
        fresh_ = false;
        return *this;
    }
    std::string text() const { return out_.str(); }

private:
    // Runs before every value and key. It writes the separator unless fresh_ says that nothing
    // precedes at this level, then clears the mark for the next one.
    void comma()
    {
        if (!fresh_)
            out_ << ',';
        fresh_ = false;
    }
    std::ostringstream out_;
    // True at the start, after an opening bracket and after a key: the three places where the next
    // value takes no comma.
    bool fresh_ = true;
};

// Writes a square matrix row by row as nested arrays. M can be any type with a size N and an
// element access (row, column) counted from zero.
template <class M>
void matrix(Json& j, const char* name, const M& m)
{
    j.key(name).open('[');
    for (int i = 0; i < m.N; ++i) {
        j.open('[');
        for (int k = 0; k < m.N; ++k)
            j.num(m(i, k));
        j.close(']');
    }
    j.close(']');
}

// The element beside its own small network: every named terminal a row of
// its own by name, the element's extra rows after them.
struct Bench {
    // Sets a step of 1 microsecond, an end at 1 ms and 50 Hz as the only frequency, the same 50 at
    // which Describe stamps a branch. The run context keeps a pointer to ws, so a Bench must stay
    // where it was made: a copy would still point to the old work space.
    Bench()
    {
        ws.Dt = 1e-6;
        ws.TMax = 1e-3;
        ws.SysFreq = 50;
        ws.Frequencies.SetSize(1, false);
        ws.Frequencies.SetValue(0, 50);
        run.WorkSpace = &ws;
    }
    // Rows by name; the names of the rows in order.
    std::vector<std::string> Number(TSolverComp& e)
    {
        // Gives each reference of the element its row index and returns the row names in that
        // order. References named N1, N2, N1 get the indices 0, 1, 0, and the names are N1 and N2.
        std::map<std::string, int32_t> rows;
        std::vector<std::string> names;
        for (auto& ref : e.NodeRefs) {
            // These references get no row: the index -1 marks them, and they do not show up among
            // the names.
            if (ref->Kind == 14 || ref->Name.empty()) {
                ref->Index = -1;
                continue;
            }
            // Terminals of kind 0 with the same folded name share a row. For other kinds the key
            // is made from the number of rows so far, which grows with each new row, so every such
            // reference gets its own, such as #2 after two rows.
            const std::string key = ref->Kind == 0 ? FoldNodeName(ref->Name) : "#" + std::to_string(names.size());
            // The next free row is the current count of names. If the key is already there,
            // emplace leaves the old row in place and only returns it.
            auto [it, added] = rows.emplace(key, static_cast<int32_t>(names.size()));
            if (added)
                names.push_back(ref->Kind == 0 ? ref->Name : key);
            ref->Index = it->second;
        }
        return names;
    }
    TRunContext run;
    TWorkSpace ws;
};

// An index past the last terminal gives an empty name instead of an access out of range, so
// callers may ask for a terminal that a kind of element lacks. The index must not be negative.
std::string RefName(const TSolverComp& e, int at)
{
    return at < e.NodeCount() ? e.NodeRefs[static_cast<std::size_t>(at)]->Name : std::string();
}

// Pairs the two ends of each phase. The references hold all first ends and then all second ends,
// so with three phases, phase 0 joins references 0 and 3, and phase 2 joins 2 and 5.
void Phases(Json& j, const TSolverComp& e)
{
    j.key("phases").open('[');
    for (int k = 0; k < e.NumPhases; ++k)
        j.open('[').str(RefName(e, k)).str(RefName(e, e.NumPhases + k)).close(']');
    j.close(']');
}

// What the element of class `cls` holds and stamps, after Prepare.
void Describe(Json& j, TSolverClass cls, TSolverComp& e, Bench& b)
{
    // The indices have to be set before the element is stamped, because the matrix below has
    // exactly one row for each name returned here.
    const std::vector<std::string> names = b.Number(e);
    e.Prepare();
    switch (cls) {
    case TSolverClass::Branch: {
        const auto n = static_cast<int32_t>(names.size());
        TCSparseMatrix y(n, n, 8 * n + 8, nullptr);
        TCVector i(static_cast<std::size_t>(n));
        // The call also needs a right-hand side, but only the matrix is written out: the
        // comparison is about the admittance.
        e.StampPhasor(y, i, 50, false);
        j.key("nodes").open('[');
        for (const std::string& s : names)
            j.str(s);
        j.close(']');
        // The same matrix is written twice, first its real and then its imaginary parts. The
        // second letter of the key, r or i, selects the part.
        for (const char* part : {"yre", "yim"}) {
            j.key(part).open('[');
            for (int32_t r = 0; r < n; ++r) {
                j.open('[');
                for (int32_t c = 0; c < n; ++c)
                    j.num(part[1] == 'r' ? y.GetValue(r, c).Re : y.GetValue(r, c).Im);
                j.close(']');
            }
            j.close(']');
        }
        break;
    }
    case TSolverClass::LineRL:
    case TSolverClass::LinePI: {
        // A cast to a reference throws std::bad_cast if the element is not of the class that cls
        // promises. The pointer cast further down gives null instead, which is how a line without
        // a C matrix skips that entry.
        const auto& rl = dynamic_cast<const TSolverLineRL&>(e);
        Phases(j, e);
        matrix(j, "R", rl.RMatrix);
        matrix(j, "L", rl.LMatrix);
        if (const auto* pi = dynamic_cast<const TSolverLinePI*>(&e))
            matrix(j, "C", pi->CMatrix);
        break;
    }
    case TSolverClass::LineZ: {
        const auto& z = dynamic_cast<const TSolverLineZ&>(e);
        Phases(j, e);
        matrix(j, "ti", z.TiMatrix);
        j.key("iline").num(z.ParameterForm).key("exponential").flag(z.Exponential);
        j.key("modes").open('[');
        for (int k = 0; k < e.NumPhases; ++k) {
            // With a stored impedance of 310 and a mode resistance of 40, the value written is 310
            // - 40 / 4 = 300.
            const auto kk = static_cast<std::size_t>(k);
            // After Prepare the mode's impedance holds a quarter of its
            // resistance.
            j.open('{')
                .key("zc").num(z.ModeZ[kk] - z.ModeR[kk] / 4)
                .key("tau").num(z.ModeTau[kk])
                .key("r").num(z.ModeR[kk])
                .close('}');
        }
        j.close(']');
        break;
    }
    case TSolverClass::Switch: {
        const auto& sw = dynamic_cast<const TSolverSwitch&>(e);
        const int n = e.NumPhases;
        Phases(j, e);
        j.key("switch").open('[');
        for (int k = 0; k < n; ++k) {
            // The start state is asked for twice for each phase, once with true and once with
            // false, since a switch may answer differently; both answers go into the case beside
            // the settings.
            const TSolverSwitch::TSettings p = sw.Settings(k);
            j.open('{')
                .key("closed_steady").flag(sw.ClosedAtStart(k, true))
                .key("closed_first").flag(sw.ClosedAtStart(k, false))
                .key("close").num(p.Close)
                .key("open").num(p.Open)
                .key("margin").num(p.Margin)
                .key("reclose").num(p.Reclose)
                .key("second_open").num(p.SecondOpen)
                .key("level").num(p.Level)
                .key("hold").num(p.Hold)
                .key("recovery").num(p.Recovery)
                .key("gate_off").num(p.GateOff);
            // The control inputs of the phase, in the order the kind reads
            // them.
            j.key("controls").open('[');
            // Control references come after the 2n terminals. A triac has two for each phase, at
            // 2n + k and 3n + k, so 2 and 3 with one phase. The valve and the TACS switch take
            // reference 2, the first after the two ends of a single phase. Other kinds leave the
            // list empty.
            if (e.Kind == TCompName::cnTRIAC)
                j.str(RefName(e, 2 * n + k)).str(RefName(e, 3 * n + k));
            else if (e.Kind == TCompName::cnSW_VALVE || e.Kind == TCompName::cnSW_TACS)
                j.str(RefName(e, 2));
            j.close(']').close('}');
        }
        j.close(']');
        break;
    }
    case TSolverClass::Source: {
        const auto& s = dynamic_cast<const TSolverSource&>(e);
        j.key("voltage").flag(s.IsVoltageSource()).key("floating").flag(s.Floating);
        j.key("frequency").num(s.Frequency);
        j.key("phases").open('[');
        for (int k = 0; k < e.NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            // A start before time zero counts as zero, and the sample lies a quarter into the
            // window, of which at most 1 ms is used. From -1 to 1 s this gives 0.00025 s; from
            // 0.01 to 0.0104 s it gives 0.0101 s. If the window is empty, the value is written as
            // null.
            const double start = s.StartTime[kk], stop = s.StopTime[kk];
            // A value inside the window, away from its ends.
            const double inside = std::max(start, 0.0) + 0.25 * std::min(stop - std::max(start, 0.0), 1e-3);
            // Amplitude and angle are read only for the first three phases; further ones get null.
            // The second node is named only for a floating source, and is otherwise an empty
            // string.
            j.open('{')
                .key("node").str(RefName(e, k))
                .key("second").str(s.Floating ? RefName(e, e.NumPhases + k) : std::string())
                .key("amplitude").num(kk < 3 ? s.Amplitude[kk] : kNone)
                .key("angle").num(kk < 3 ? s.Angle[kk] : kNone)
                .key("start").num(start)
                .key("stop").num(stop)
                .key("t").num(inside)
                .key("value").num(stop > std::max(start, 0.0) ? s.Value(k, inside) : kNone)
                .close('}');
        }
        j.close(']');
        break;
    }
    default: break;
    }
}

// Registers the component classes and opens the built library before each test, and closes it
// again afterwards. The classes come first because the test creates objects by class. A missing
// archive ends SetUp with an ASSERT, so the test body does not run.
class RoadAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterComponentClasses();
        RegisterXfmrClass();
        RegisterBctranClass();
        RegisterRunLineCableClass();
        ASSERT_TRUE(fs::exists(archivePath())) << archivePath();
        ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString(archivePath().string())));
    }
    void TearDown() override
    {
        CloseComponentLibrary();
        // The library is reached through a global function, so its file name is cleared as well
        // and does not carry over into a later test.
        ComponentLibrary().ClearFileName();
    }
};

} // namespace

// Takes each member through the same steps: load it, sort it out or give it telling data, make its
// solver element, write its deck, describe the element. The cases gather in one JSON file, and
// road_check.py runs once at the end over all of them, so one bad member does not hide the others.
TEST_F(RoadAgreement, EveryLibraryPartReadsTheSameOnBothRoads)
{
    // Holds the decks and the JSON file. The cases name the decks only by path, so the directory
    // has to last until the script has finished.
    testsupport::TempDir tmp;
    Json cases;
    cases.open('[');
    std::map<std::string, std::vector<std::string>> left; // reason -> members
    int compared = 0;
    std::set<std::string> comparedMembers;
    for (const std::string& member : archiveMembers()) {
        const std::string key = upperStem(member);
        ScriptedUiServices ui;
        // A new document for each member, so that its deck holds the cards of this one component
        // alone.
        CircuitDocument doc(ui);
        doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + "/";
        doc.FileName = QString::fromStdString((tmp / "road.qcp").string());
        // Every component under its own section line, so that its cards read
        // back by section.
        doc.Header.SortByCard = false;
        const QString name = QString::fromStdString(member);
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
        ASSERT_TRUE(ok) << member;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        if (!c) {
            left["no component"].push_back(key);
            continue;
        }
        c->LoadSupport(name, QPoint(100, 100), false, true);
        const TSolverClass cls = CreateSolverComp(c);
        // The list by name is asked before the one by class, since its members belong to a class
        // that is otherwise compared.
        if (const auto other = kMembersElsewhere.find(key); other != kMembersElsewhere.end()) {
            left[other->second].push_back(key);
            continue;
        }
        if (!Compared(cls)) {
            const auto why = kElsewhere.find(cls);
            // A class that is in neither list ends the whole test at once, so a new kind of
            // element cannot drop out of the comparison unnoticed.
            ASSERT_NE(why, kElsewhere.end()) << key << " becomes " << SolverClassName(cls)
                                             << ", which this test neither compares nor names";
            Bench bench;
            bool refused = false;
            // Members not compared here are still tried, only so that the report can tell a
            // refusal by the solver from the reason in the table. Neither outcome is a failure.
            try {
                MakeSolverComp(bench.run, *c);
            } catch (const std::exception&) {
                refused = true;
            }
            left[refused ? std::string("refused by the solver") : std::string(why->second)].push_back(key);
            continue;
        }
        c->Id = QStringLiteral("C1");
        c->HighRes = false;
        // Grid items keep their order but not their defaults; choices stay.
        for (int i = 1; i <= c->DataCount(); ++i) {
            const TData* d = c->GetData(i);
            // The factor depends on the item number, so equal defaults come apart: a value of 10
            // becomes 10.625 as item 1 and 11.25 as item 2. Zeros would stay zero and are skipped,
            // and a range from 0 to 1 is taken for a choice, whose value must not change.
            const double x = c->GetDataValue(i);
            if (d && d->Page == 0 && x != 0 && !(d->Min == 0 && d->Max == 1))
                c->SetDataValue(i, x * (1 + i / 16.0));
        }
        // Comes after the scaling, so that the values of the table stand exactly as written, also
        // for items that the loop has just changed.
        if (const auto row = kData.find(key); row != kData.end())
            for (const auto& [item, value] : row->second)
                c->SetDataValue(item, value);
        // Every node gets a different name, counted from 1. Two swapped terminals would not show
        // if their names were alike.
        for (int n = 1; n <= c->NodeCount(); ++n) {
            TNode* node = c->GetNode(n);
            node->DeckName = QStringLiteral("N%1").arg(n);
            node->UserNamed = true;
            node->PhaseIndex = c->GetNodeNumPhases(n) > 1 ? 1 : 0;
        }
        // The document takes over the object, so obj is empty from here on. The reference stays
        // usable as long as doc lives, that is, to the end of this pass.
        TRorazodComp& comp = *c;
        doc.RootList.AddObject(obj.release());

        // Declared before the element, and so destroyed after it: the element is made with this
        // run context.
        Bench bench;
        std::unique_ptr<TSolverComp> e;
        try {
            e = MakeSolverComp(bench.run, comp);
        } catch (const ESolverError&) {
            // A refusal is only reported here, but a member of kMustCompare that lands in this
            // list still fails at the end.
            left[std::string("refused by the solver")].push_back(key);
            continue;
        }
        // A component read from an XML project keeps the phase count of 1 it
        // is made with: the element must not take it for another circuit.
        if (cls == TSolverClass::LineRL || cls == TSolverClass::LinePI || cls == TSolverClass::LineZ) {
            // The deck is written later from this same component, so the phase count has to be put
            // back. The trial element gets its own Bench and leaves the one to be described
            // untouched.
            const uint8_t drawn = comp.NumPhases;
            comp.NumPhases = 1;
            Bench other;
            try {
                const std::unique_ptr<TSolverComp> single = MakeSolverComp(other.run, comp);
                EXPECT_EQ(single->NumPhases, e->NumPhases) << key << " runs other phases at a phase count of 1";
                EXPECT_EQ(single->NodeCount(), e->NodeCount()) << key;
            } catch (const ESolverError& err) {
                ADD_FAILURE() << key << " refused at a phase count of 1: " << err.what();
            }
            // Reached after a refusal as well, because the handler above does not leave the loop.
            comp.NumPhases = drawn;
        }
        TZodFile zod(doc);
        // The writers for these kinds have to be in place before the deck is written.
        InstallLineCableWriters(zod.Writers);
        InstallMachineCircuitWriter(zod.Writers);
        // A fixed day keeps the deck the same whenever the test runs.
        zod.Today = [] { return QDate(2026, 12, 14); };
        const fs::path deck = tmp / (key + ".zod");
        if (!zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0)) {
            left[std::string("no cards")].push_back(key);
            continue;
        }
        // Each case is built in a Json of its own and added to the list only when complete. If
        // Describe throws halfway, the unclosed text is dropped and the list stays valid JSON.
        Json one;
        one.open('{').key("member").str(key).key("deck").str(deck.string()).key("class").str(SolverClassName(cls));
        one.key("xopt").num(doc.Header.Xopt).key("copt").num(doc.Header.Copt).key("freq").num(doc.Header.SysFreq);
        try {
            Describe(one, cls, *e, bench);
        } catch (const ESolverError& err) {
            // Unlike a refusal when the element is made, this counts as a failure, because the
            // deck has already been written from the same data. The loop goes on with the next
            // member.
            ADD_FAILURE() << key << ": the element refuses the data of its deck: " << err.what();
            continue;
        }
        one.close('}');
        cases.raw(one.text());
        ++compared;
        comparedMembers.insert(key);
    }
    cases.close(']');
    // Prints what was not compared, grouped by reason. The list is for the reader and does not
    // decide the result.
    for (const auto& [why, members] : left) {
        std::string list;
        for (const std::string& m : members)
            list += " " + m;
        std::cout << "[ not here ] " << why << ":" << list << "\n";
    }
    // Without a lower limit, an empty list of members would leave the script nothing to object to,
    // and the test would pass without comparing anything.
    EXPECT_GT(compared, 60);
    for (const std::string& key : kMustCompare)
        EXPECT_TRUE(comparedMembers.count(key)) << key << " is not compared";
    const fs::path json = tmp / "cases.json";
    testsupport::writeFile(json, cases.text());
    std::string out;
    // The exit code of the script is the verdict on all cases together; its output is captured and
    // shown only when that code is not 0.
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests" / "tools" / "road_check.py").string(),
                                       json.string()},
                                      &out),
              0)
        << out;
}

} // namespace road_agreement_test
