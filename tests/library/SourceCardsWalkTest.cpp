// Every network source and control source of the standard library with a
// start time, on both roads: its deck is written and read back by its
// columns (tests/tools/source_card_ref.py gives the value the engine takes
// from the cards at every step), and the built-in solver's run must show
// that value. A start time after t = 0, at it and before it, with a stop
// time; then every item whose library range holds 0, at 0: both roads
// refuse it naming the item, or both run it and the run is the card's
// wave. A source the library gains joins the walk, or the test fails.
#include "LibraryRunFixture.h"

#include "model/components/Model.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace source_cards_walk_test {

using namespace librun;

namespace {

class SourceCards : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenLibrary(); }
    static void TearDownTestSuite() { CloseLibrary(); }
};

enum class Road { Voltage, Current, Control };

struct Member {
    const char* name;
    Road road;
    std::map<int, double> data; // typed over the library's
    int start, stop;            // items
    int phases = 1;
    bool ungrounded = false;
    // The wave is fitted by the reference as the engine fits it: the same
    // published wave, not the same digits.
    bool fitted = false;
};

// The sources and their typed data: each wave's shape shows in 10 ms.
const std::vector<Member>& Members()
{
    static const std::vector<Member> members = {
        {"DC1PH", Road::Voltage, {{2, 3}}, 3, 4},
        {"DC1PHUG", Road::Voltage, {{1, 3}}, 2, 3, 1, true},
        {"RAMP", Road::Voltage, {{2, 5}, {3, 2e-3}}, 4, 5},
        {"SLOPE_RA", Road::Voltage, {{2, 5}, {3, 1e-3}, {4, 8}, {5, 3e-3}}, 6, 7},
        {"SAW10", Road::Voltage, {{2, 5}, {3, 4e-3}}, 4, 5},
        {"PULSE10", Road::Voltage, {{2, 5}, {3, 4e-3}, {4, 0.3}}, 5, 6},
        {"SURGE", Road::Voltage, {{2, 1000}, {3, -400}, {4, -4000}}, 5, 6},
        {"AC1PH", Road::Voltage, {{2, 100}, {3, 50}, {4, 30}}, 6, 7},
        {"AC1PHUG", Road::Voltage, {{1, 100}, {2, 50}, {3, 30}}, 5, 6, 1, true},
        {"AC3PH", Road::Voltage, {{2, 100}, {3, 50}, {4, 30}}, 6, 7, 3},
        {"HEIDLER", Road::Current, {{2, 1000}, {3, 1e-3}, {4, 4e-3}, {5, 2}}, 6, 7},
        {"STANDLER", Road::Current, {{2, 1000}, {3, 1e-3}, {4, 2}}, 5, 6},
        {"CIGRE", Road::Current, {{2, 10000}, {3, 2e-6}, {4, 5e-5}, {5, 1e10}}, 6, 7},
        {"TWOEXPF", Road::Current, {{2, 1000}, {3, 1e-3}, {4, 4e-3}}, 6, 7, 1, false, true},
        {"HEIDLERF", Road::Current, {{2, 1000}, {3, 1e-3}, {4, 4e-3}}, 7, 8, 1, false, true},
        {"STANDLERF", Road::Current, {{2, 1000}, {3, 1e-3}, {4, 4e-3}}, 6, 7, 1, false, true},
        {"TACSSOUR", Road::Voltage, {}, 2, 3},
        {"DC_01", Road::Control, {{1, 3}}, 2, 3},
        {"AC_02", Road::Control, {{1, 3}, {2, 50}, {3, 30}}, 4, 5},
        {"PULSE_03", Road::Control, {{1, 3}, {2, 4e-3}, {3, 1.3e-3}}, 4, 5},
        {"RAMP_04", Road::Control, {{1, 3}, {2, 4e-3}}, 3, 4},
        {"RAMPSTEP", Road::Control, {{1, 3}, {2, 2e-3}}, 3, 4},
    };
    return members;
}

// Sources the walk leaves to others, with the reason.
const std::map<std::string, std::string>& NotWalked()
{
    static const std::map<std::string, std::string> out = {
        {"ACSOURCE", "its amplitude and grounding items are walked with its own dialog's table"},
        {"ACSRCMOD", "as ACSOURCE, its modulating input besides"},
        {"CTRL_VOLT", "its second terminal is the layout's choice: no card pair to read it by"},
        {"TRAPCHRG", "no time-domain wave on the built-in road"},
        {"SOUR_1", "a sampled source: its wave is its points, walked with the type-1 cards"},
    };
    return out;
}

constexpr double kDt = 1e-5;
constexpr int kSteps = 1000;

// The circuit of a member: the source into 1 ohm a phase, its node "S"; a
// control source read by a model's input and recorded from there. `set`
// types items over the member's own.
void Draw(Circuit& k, const Member& m, const std::map<int, double>& set)
{
    std::map<int, double> data = m.data;
    for (const auto& [item, value] : set)
        data[item] = value;
    if (m.road == Road::Control) {
        // Every node named, as the circuit's compile names them (the ramp
        // step's two inner signals among them).
        k.Add(m.name, {"S", "S2", "S3"}, data);
        auto* pack = dynamic_cast<TRorazodModel*>(k.Add("PACKER", {"S", "", "", "PK"}));
        ASSERT_NE(pack, nullptr);
        pack->RecordText = QByteArray("X1 AS S");
        k.Add("RESISTOR", {"R", ""}, {{1, 1}});
        return;
    }
    if (std::string(m.name) == "TACSSOUR")
        k.Add("DC_01", {"S"}, {{1, 3}});
    TRorazodComp* s = k.Add(m.name, m.ungrounded ? std::vector<std::string>{"S", ""} : std::vector<std::string>{"S"}, data);
    ASSERT_NE(s, nullptr);
    if (m.phases == 3) {
        s->NumPhases = 3;
        s->GetNode(1)->NumPhases = 3;
        s->GetNode(1)->PhaseIndex = 1;
        k.Add("RLCY3", {"S", ""}, {{1, 1}, {4, 1}, {7, 1}});
        for (const char* p : {"SA", "SB", "SC"})
            k.Probe(p);
        return;
    }
    k.Add("RESISTOR", {"S", ""}, {{1, 1}});
    k.Probe("S");
}

// The recorded columns of a run: one per node the reference is asked for.
std::vector<std::string> Columns(const Member& m)
{
    if (m.road == Road::Control)
        return {"m: S"};
    if (m.phases == 3)
        return {"v: SA", "v: SB", "v: SC"};
    return {"v: S"};
}

std::vector<std::string> Nodes(const Member& m)
{
    if (m.phases == 3)
        return {"SA", "SB", "SC"};
    return {"S"};
}

struct Outcome {
    std::string deckRefusal; // empty: the deck was written
    std::string runRefusal;  // empty: the run went
    std::vector<std::vector<double>> run; // per column, per step
    std::vector<std::string> questions;   // for the reference, one per column
};

Outcome BothRoads(const Member& m, const std::map<int, double>& set, const testsupport::TempDir& dir, int n)
{
    Outcome o;
    Circuit k;
    Draw(k, m, set);
    if (testing::Test::HasFatalFailure())
        return o;
    std::string said;
    const std::filesystem::path deck = dir / ("case" + std::to_string(n) + ".zod");
    const std::string text = k.Deck(said, deck);
    if (text.empty())
        o.deckRefusal = said.empty() ? "no deck" : said;
    const RunResult r = k.Run(kDt, kSteps);
    if (!r.Refused.empty())
        o.runRefusal = r.Refused;
    else if (r.Failed)
        o.runRefusal = "failed: " + r.Log.substr(r.Log.size() > 600 ? r.Log.size() - 600 : 0);
    if (!o.runRefusal.empty() || !o.deckRefusal.empty())
        return o;
    const std::vector<std::string> nodes = Nodes(m);
    const std::vector<std::string> columns = Columns(m);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        o.run.push_back(r.Series(columns[c]));
        EXPECT_EQ(o.run.back().size(), std::size_t(kSteps + 1)) << columns[c];
        o.questions.push_back(deck.string() + " " + nodes[c] + " " + Fmt(kDt) + " " + std::to_string(kSteps) +
                              (m.road == Road::Control ? " control" : ""));
    }
    return o;
}

// A control device fed by a control sine, its output read by a model: the
// outcome of each road, the run's output finite when it ran.
Outcome DeviceRoads(const Member& m, int item)
{
    Outcome o;
    Circuit k;
    k.Add("AC_02", {"X"}, {{1, 3}, {2, 50}});
    std::map<int, double> data = m.data;
    data[item] = 0;
    k.Add(m.name, {"S", "X"}, data);
    auto* pack = dynamic_cast<TRorazodModel*>(k.Add("PACKER", {"S", "", "", "PK"}));
    EXPECT_NE(pack, nullptr);
    if (!pack)
        return o;
    pack->RecordText = QByteArray("X1 AS S");
    std::string said;
    if (k.Deck(said).empty())
        o.deckRefusal = said.empty() ? "no deck" : said;
    const RunResult r = k.Run(kDt, kSteps);
    o.runRefusal = r.Refused.empty() && r.Failed ? "failed" : r.Refused;
    if (o.runRefusal.empty())
        for (const double x : r.Series("m: S"))
            if (!std::isfinite(x)) {
                ADD_FAILURE() << m.name << ": the run shows " << x;
                break;
            }
    return o;
}

// The reference's answers to the questions, in order: the values, or the
// reason the cards give none.
std::vector<std::pair<std::vector<double>, std::string>> Reference(const std::vector<std::string>& questions,
                                                                   const testsupport::TempDir& dir)
{
    std::string all;
    for (const std::string& q : questions)
        all += q + "\n";
    testsupport::writeFile(dir / "questions.txt", all);
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/source_card_ref.py").string(),
                                       (dir / "questions.txt").string()},
                                      &out, false),
              0)
        << out;
    std::vector<std::pair<std::vector<double>, std::string>> answers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("none: ", 0) == 0) {
            answers.push_back({{}, line.substr(6)});
            continue;
        }
        std::vector<double> v;
        std::istringstream words(line);
        for (double x; words >> x;)
            v.push_back(x);
        answers.push_back({v, {}});
    }
    EXPECT_EQ(answers.size(), questions.size()) << out;
    return answers;
}

// The run against the cards' wave from the first step on (t = 0 is the
// steady state, in which waves on before it that have none are at rest).
void Compare(const Member& m, const std::vector<double>& run, const std::vector<double>& card, const std::string& what)
{
    ASSERT_EQ(run.size(), card.size()) << what;
    double peak = 0;
    for (double x : card)
        peak = std::max(peak, std::fabs(x));
    // The run records in single precision; a fitted wave is the published
    // one to its fit.
    const double tol = (m.fitted ? 3e-3 : 2e-6) * std::max(peak, 1.0);
    int shown = 0;
    for (std::size_t n = 1; n < run.size(); ++n)
        if (std::fabs(run[n] - card[n]) > tol && shown++ < 3)
            ADD_FAILURE() << what << ": at t = " << Fmt(double(n) * kDt) << " the run shows " << Fmt(run[n])
                          << ", the cards " << Fmt(card[n]);
}

} // namespace

TEST_F(SourceCards, EverySourceWithAStartTimeIsWalked)
{
    std::set<std::string> walked;
    for (const Member& m : Members())
        walked.insert(m.name);
    // The control sources are the kind-19 members with a start item (a
    // device's start is its state's).
    const auto ranges = TableRanges();
    for (const KindOf& k : ArchiveMemberKinds()) {
        const bool network = k.kind == 5;
        const bool control = k.kind == 19 && ranges.count({k.member, "T_start"}) && k.member.rfind("DEVICE", 0) != 0;
        if ((network || control) && !walked.count(k.member)) {
            EXPECT_TRUE(NotWalked().count(k.member)) << k.member << " is neither walked nor named as left out";
        }
    }
}

// After t = 0, at it and before it (the sines and direct values then in
// the steady state), each with a stop time and without: one wave on both
// roads, the card's.
TEST_F(SourceCards, AStartTimeMeansOneWaveOnBothRoads)
{
    testsupport::TempDir dir;
    struct Case {
        const Member* m;
        std::string what;
        std::vector<std::vector<double>> run;
    };
    std::vector<Case> cases;
    std::vector<std::string> questions;
    int n = 0;
    for (const Member& m : Members())
        for (const auto& [start, stop] : {std::pair{1.3e-3, 0.0}, std::pair{0.0, 7.3e-3}, std::pair{-1.3e-3, 0.0},
                                          std::pair{-1.3e-3, 6.1e-3}}) {
            const std::string what = std::string(m.name) + " start " + Fmt(start) + " stop " + Fmt(stop);
            SCOPED_TRACE(what);
            const Outcome o = BothRoads(m, {{m.start, start}, {m.stop, stop}}, dir, ++n);
            ASSERT_EQ(o.deckRefusal, "");
            ASSERT_EQ(o.runRefusal, "");
            cases.push_back({&m, what, o.run});
            questions.insert(questions.end(), o.questions.begin(), o.questions.end());
        }
    const auto answers = Reference(questions, dir);
    ASSERT_EQ(answers.size(), questions.size());
    std::size_t q = 0;
    for (const Case& c : cases)
        for (std::size_t col = 0; col < c.run.size(); ++col, ++q) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(answers[q].second, "") << "the cards give no value";
            Compare(*c.m, c.run[col], answers[q].first, c.what);
        }
}

// Every item of a walked source whose library range holds 0, at 0: both
// roads refuse it naming the item, or both run it as the cards say.
TEST_F(SourceCards, AnItemAtZeroHasOneOutcomeOnBothRoads)
{
    const auto ranges = TableRanges();
    const auto holdsZero = [](const std::string& range) {
        if (range == "any")
            return true;
        const auto dots = range.find("..");
        if (dots == std::string::npos)
            return false;
        std::string lo = range.substr(0, dots), hi = range.substr(dots + 2);
        const bool loOpen = !lo.empty() && lo.front() == '(';
        const bool hiOpen = !hi.empty() && hi.back() == ')';
        if (loOpen)
            lo.erase(0, 1);
        if (hiOpen)
            hi.pop_back();
        const double a = lo.empty() ? -HUGE_VAL : std::stod(lo), b = hi.empty() ? HUGE_VAL : std::stod(hi);
        return (loOpen ? a < 0 : a <= 0) && (hiOpen ? 0 < b : 0 <= b);
    };
    testsupport::TempDir dir;
    struct Case {
        const Member* m;
        std::string what;
        std::vector<std::vector<double>> run;
    };
    std::vector<Case> cases;
    std::vector<std::string> questions;
    int n = 0, refused = 0;
    std::vector<Member> all = Members();
    all.push_back({"DEVICE53", Road::Control, {{2, 2e-3}, {3, 5e-3}}, 0, 0});
    all.push_back({"DEVICE66", Road::Control, {}, 0, 0});
    for (const Member& m : all) {
        Circuit probe;
        TRorazodComp* c = probe.Add(m.name, {"S"});
        ASSERT_NE(c, nullptr);
        const bool device = std::string(m.name).rfind("DEVICE", 0) == 0;
        for (int item = 1; item <= c->DataCount(); ++item) {
            const std::string name = c->GetData(item)->Name.get().trimmed().toStdString();
            const auto range = ranges.find({m.name, name});
            ASSERT_NE(range, ranges.end()) << m.name << " " << name;
            if (!holdsZero(range->second))
                continue;
            const std::string what = std::string(m.name) + " " + name + " = 0";
            SCOPED_TRACE(what);
            const Outcome o = device ? DeviceRoads(m, item) : BothRoads(m, {{item, 0.0}}, dir, ++n);
            if (testing::Test::HasFatalFailure())
                return;
            EXPECT_EQ(o.deckRefusal.empty(), o.runRefusal.empty())
                << "the deck: " << (o.deckRefusal.empty() ? "written" : o.deckRefusal)
                << "; the run: " << (o.runRefusal.empty() ? "ran" : o.runRefusal);
            if (!o.deckRefusal.empty() && !o.runRefusal.empty()) {
                ++refused;
                const std::string said = "data item " + std::to_string(item) + " " + name;
                EXPECT_NE(o.deckRefusal.find(said), std::string::npos) << o.deckRefusal;
                EXPECT_NE(o.runRefusal.find(said), std::string::npos) << o.runRefusal;
                continue;
            }
            if (device || !o.runRefusal.empty() || !o.deckRefusal.empty())
                continue;
            cases.push_back({&m, what, o.run});
            questions.insert(questions.end(), o.questions.begin(), o.questions.end());
        }
    }
    EXPECT_GT(refused, 10);
    const auto answers = Reference(questions, dir);
    ASSERT_EQ(answers.size(), questions.size());
    std::size_t q = 0;
    for (const Case& c : cases)
        for (std::size_t col = 0; col < c.run.size(); ++col, ++q) {
            SCOPED_TRACE(c.what);
            // Both ran: the deck's cards must give the wave a meaning.
            ASSERT_EQ(answers[q].second, "") << "the deck was written, but its cards give no value";
            Compare(*c.m, c.run[col], answers[q].first, c.what);
        }
}

} // namespace source_cards_walk_test
