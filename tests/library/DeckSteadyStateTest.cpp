// The engine's deck and the built-in solver give the same steady state for
// every member of the standard library that a steady state has. Each such
// member sits in a small circuit of sinusoidal sources (on in the steady
// state, behind resistors) and loads, once at the library's defaults and
// once with data a user would type: the circuit's deck is read back by
// deck_steady.py (the cards by their columns alone, solved by numpy as
// nodal phasor equations) and its node voltages compared with what the
// built-in solver records at t = 0, its steady state: once as drawn (the
// real parts) and once with every source turned a quarter period back (the
// imaginary parts). The members, their circuits and data are the member
// table's "steady" walk (tests/tools/library_members.txt). A member either
// road refuses carries its reason in the table, and the other road must
// refuse it too (or the table names the difference); every member of the
// archive is in the table or named with the reason, its own or its kind's,
// it has no steady state to compare.
#include "tests/library/LibraryRunFixture.h"
#include "tests/library/MemberTable.h"

#include "deck/ZodFile.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"

#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace deck_steady_state_test {

using namespace librun;
namespace fs = std::filesystem;

namespace {

// One member in its circuit. Roles of the drawn nodes, in order:
//   E  fed: a source on in the steady state behind 5 ohm, every phase
//   R  loaded: 50 ohm to ground on every phase
//   N  a star point: 10 ohm to ground
//   G  ground
//   O  named, left open
//   I  an inner node the member names itself
struct Check {
    std::string member;
    std::string roles;
    // Typed over the defaults for the second run (the first keeps them).
    std::map<int, double> data;
    // Relative to the largest voltage of the case.
    double tolerance = 1e-6;
    // Set when a road refuses the member: the ruling, which the test holds
    // to.
    std::string ruling;
    // With a ruling, what the roads do.
    enum Roads { BothRefuse, SolverRefuses };
    Roads roads = BothRefuse;
    // The characteristic of a nonlinear member, x and y by turns.
    std::vector<double> points = {};
    // A source's phase angles in degrees: turned with the harness's.
    std::vector<int> phaseItems = {};
    // The resistance items of a distributed line, typed 0 for the scan.
    std::vector<int> lossless = {};
};

struct Family {
    std::string name;
    std::vector<Check> checks;
};

// The walk's cases of the member table, by family in the table's order.
const std::vector<Family>& Families()
{
    static const std::vector<Family> families = [] {
        std::vector<Family> out;
        for (const TableCase& t : MemberTable::Shared().Cases("steady")) {
            auto f = std::find_if(out.begin(), out.end(), [&](const Family& x) { return x.name == t.family; });
            if (f == out.end())
                f = out.insert(out.end(), Family{t.family, {}});
            Check c;
            c.member = t.member;
            c.roles = t.roles;
            c.data = t.data;
            c.tolerance = t.tolerance.value_or(c.tolerance);
            c.ruling = t.ruling;
            c.roads = t.solverOnly ? Check::SolverRefuses : Check::BothRefuse;
            c.points = t.points;
            c.phaseItems = t.phaseItems;
            c.lossless = t.lossless;
            f->checks.push_back(std::move(c));
        }
        return out;
    }();
    return families;
}

constexpr double kDt = 1e-5;
constexpr int kSteps = 2;

struct Case {
    std::string id;
    std::string member;
    const Check* check = nullptr;
    const Family* family = nullptr;
    bool typed = false;
    bool turned = false;
    std::vector<std::string> probes;
    RunResult result;
};

// The member and its harness, its deck written into `folder` and its job
// for the deck's road into `jobs`. Turned, every source lags a quarter
// period more: what the run records at t = 0 is then the imaginary part
// of the phasor it records the real part of unturned.
// With `scan`, the run is a frequency scan of those frequencies (real and
// imaginary parts recorded), and the deck's road has one job a frequency,
// "ID@k", the deck's network at that frequency with its sources driving it.
Case Build(const Family& family, const Check& check, bool typed, bool turned, int serial, const fs::path& folder,
           std::ostringstream& jobs, const solver::TRunSettings* scan = nullptr)
{
    Case k;
    k.family = &family;
    k.check = &check;
    k.member = check.member;
    k.typed = typed;
    k.turned = turned;
    k.id = std::string(check.member) + (typed ? "_typed" : "_default") + (turned ? "_turned_" : "_") +
           std::to_string(serial);
    Circuit c;
    c.doc->Settings.ResultDir = QString::fromStdString(folder.string()) + "/";
    c.doc->FileName = QString::fromStdString((folder / (k.id + ".qcp")).string());
    // The deck of the run's own time step: the damping resistors of the
    // cards are made from it.
    c.doc->Header.DeltaT = kDt;
    c.doc->Header.Tmax = kDt * kSteps;
    const std::string roles = check.roles;
    std::vector<std::string> names;
    for (std::size_t n = 0; n < roles.size(); ++n)
        names.push_back(roles[n] == 'G' || roles[n] == 'I' ? std::string() : "N" + std::to_string(n + 1));
    TRorazodComp* m = c.Add(check.member, names, typed ? check.data : std::map<int, double>{});
    if (!m)
        return k;
    const double turn = turned ? -90 : 0;
    for (const int item : check.phaseItems)
        m->GetData(item)->Value.SetFloat(m->GetDataValue(item) + turn);
    if (!check.points.empty()) {
        m->Nonlin.SetPointCount(static_cast<int>(check.points.size() / 2));
        for (std::size_t i = 0; i < check.points.size(); ++i) {
            TValue v;
            v.SetFloat(check.points[i]);
            m->Nonlin.SetValue(static_cast<int>(i) + 1, v);
        }
    }
    int phaseNo = 0;
    for (int n = 1; n <= m->NodeCount(); ++n) {
        const char role = static_cast<std::size_t>(n) <= roles.size() ? roles[static_cast<std::size_t>(n - 1)] : 'I';
        if (role == 'I' || role == 'G')
            continue;
        for (const std::string& phase : Circuit::Phases(*m, n)) {
            if (phase.empty())
                continue;
            const int p = phaseNo++;
            if (role == 'E') {
                const std::string source = "E" + phase;
                c.Add("AC1PH", {source}, {{2, 100}, {3, 50}, {4, 10 - 120 * (p % 3) - 7 * (p / 3) + turn}, {6, -1}});
                c.Add("RESISTOR", {source, phase}, {{1, 5}});
            } else if (role == 'R') {
                c.Add("RESISTOR", {phase, ""}, {{1, 50}});
            } else if (role == 'N') {
                c.Add("RESISTOR", {phase, ""}, {{1, 10}});
            }
            k.probes.push_back(phase);
            c.Probe(phase);
        }
    }
    // The deck as the run command writes it.
    const fs::path deck = folder / (k.id + ".zod");
    {
        TZodFile zod(*c.doc);
        InstallLineCableWriters(zod.Writers);
        InstallMachineCircuitWriter(zod.Writers);
        zod.Today = [] { return QDate(2026, 12, 14); };
        if (!zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0))
            fs::remove(deck);
    }
    const auto job = [&](const std::string& id, const std::string& extra) {
        jobs << "case " << id << "\ndeck " << deck.string() << "\nfreq 50\n" << extra << "xopt "
             << Fmt(c.doc->Header.Xopt) << "\ncopt " << Fmt(c.doc->Header.Copt) << "\nprobe";
        for (const std::string& p : k.probes)
            jobs << ' ' << p;
        jobs << "\nend\n";
    };
    if (!scan) {
        job(k.id, "");
        k.result = c.Run(kDt, kSteps);
        return k;
    }
    const std::vector<double> freqs = solver::ScanFrequencies(*scan);
    for (std::size_t i = 0; i < freqs.size(); ++i)
        job(k.id + "@" + std::to_string(i), "scan " + Fmt(freqs[i]) + "\n");
    k.result = c.Run(kDt, kSteps, *scan);
    return k;
}

struct DeckAnswer {
    std::string refused;
    std::map<std::string, std::complex<double>> phasors;
};

std::map<std::string, DeckAnswer> ReadDecks(const std::string& jobs)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "jobs.txt", jobs);
    std::string out;
    const int rc = testsupport::runCommand({testsupport::python(),
                                            (testsupport::sourceDir() / "tests/tools/deck_steady.py").string(),
                                            (dir / "jobs.txt").string()},
                                           &out, false);
    EXPECT_EQ(rc, 0) << out.substr(0, 4000);
    std::map<std::string, DeckAnswer> answers;
    DeckAnswer* cur = nullptr;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "case") {
            std::string id;
            f >> id;
            cur = &answers[id];
        } else if (cur && word == "refused") {
            std::getline(f, cur->refused);
            if (cur->refused.empty())
                cur->refused = "(no reason)";
        } else if (cur && word == "phasor") {
            std::string node;
            double re = 0, im = 0;
            f >> node >> re >> im;
            cur->phasors[node] = {re, im};
        }
    }
    return answers;
}

std::string Upper(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The largest difference of the recorded voltages at t = 0 (the steady
// state) from the real parts of the deck's phasors, relative to the
// largest phasor.
std::string Compare(const Case& k, const DeckAnswer& deck, double& worst)
{
    worst = 0;
    const RunResult& r = k.result;
    double scale = 0;
    for (const auto& [node, v] : deck.phasors)
        scale = std::max(scale, std::abs(v));
    std::ostringstream why;
    for (const std::string& p : k.probes) {
        const std::vector<double> got = r.Series("v: " + p);
        const auto at = deck.phasors.find(Upper(p));
        if (got.empty() || at == deck.phasors.end()) {
            why << " no voltage of " << p << " on " << (at == deck.phasors.end() ? "the deck's road" : "the run's")
                << ";";
            continue;
        }
        const double rel = std::fabs(got[0] - at->second.real()) / std::max(scale, 1e-12);
        worst = std::max(worst, rel);
        if (rel > k.check->tolerance)
            why << " v(" << p << "): run " << got[0] << ", deck " << at->second.real() << " (phasor "
                << at->second.real() << " + j" << at->second.imag() << ");";
    }
    return why.str();
}

class DeckSteadyState : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

} // namespace

TEST_F(DeckSteadyState, EveryMemberHasOneSteadyStateOnBothRoads)
{
    testsupport::TempDir tmp;
    std::vector<Case> cases;
    std::ostringstream jobs;
    int serial = 0;
    for (const Family& f : Families())
        for (const Check& c : f.checks) {
            for (const bool typed : {false, true}) {
                if (typed && c.data.empty())
                    continue;
                for (const bool turned : {false, true})
                    cases.push_back(Build(f, c, typed, turned, ++serial, tmp.path(), jobs));
            }
        }
    const auto answers = ReadDecks(jobs.str());
    // By family and member with its data set: the largest difference of
    // its turned and unturned cases, or the ruling.
    std::map<std::string, std::map<std::string, std::string>> report;
    std::map<std::string, double> worstOf;
    std::set<std::string> agreeing, all;
    int refusedBoth = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const auto at = answers.find(k.id);
        ASSERT_NE(at, answers.end()) << "the deck's road gave nothing for " << k.id;
        const DeckAnswer& deck = at->second;
        const bool runRefused = !k.result.Refused.empty() || k.result.Failed;
        const bool deckRefused = !deck.refused.empty();
        const std::string label = k.member + (k.typed ? " typed" : " defaults");
        if (k.check->ruling.empty())
            all.insert(label);
        if (!k.check->ruling.empty()) {
            const bool both = k.check->roads == Check::BothRefuse;
            EXPECT_TRUE(runRefused && deckRefused == both)
                << k.member << (both ? " should be refused on both roads (" : " should be refused by the solver alone (")
                << k.check->ruling << "); run: " << (runRefused ? k.result.Refused : std::string("runs"))
                << "; deck: " << (deckRefused ? deck.refused : std::string("reads"));
            refusedBoth += both && !k.turned;
            report[k.family->name][label] = std::string(both ? "refused on both roads: " : "refused by the solver: ") +
                                            k.check->ruling + " (run: " + k.result.Refused + "; deck: " +
                                            (deckRefused ? deck.refused : std::string("reads")) + ")";
            continue;
        }
        if (runRefused || deckRefused) {
            ADD_FAILURE() << k.member << " refused with no ruling; run: "
                          << (runRefused ? k.result.Refused + (k.result.Messages.empty() ? "" : k.result.Messages[0])
                                         : std::string("runs"))
                          << "; deck: " << (deckRefused ? deck.refused : std::string("reads"));
            report[k.family->name][label] = "refused";
            continue;
        }
        double worst = 0;
        const std::string why = Compare(k, deck, worst);
        EXPECT_TRUE(why.empty()) << k.member << ":" << why;
        double& w = worstOf[label];
        w = std::max(w, worst);
        if (why.empty() && (k.turned || agreeing.count(label) == 0))
            agreeing.insert(label);
        if (!why.empty())
            agreeing.erase(label);
        std::ostringstream line;
        line.precision(2);
        line << w;
        report[k.family->name][label] = line.str();
    }
    for (const auto& [family, lines] : report) {
        std::cout << "[ steady   ] " << family << " (" << lines.size() << "): largest relative difference";
        for (const auto& [label, text] : lines)
            std::cout << "\n    " << label << ": " << text;
        std::cout << "\n";
    }
    std::cout << "[ steady   ] " << agreeing.size() << " of " << all.size()
              << " compared members and data sets agree, " << refusedBoth
              << " refused on both roads by ruling\n";
}

// The same members in a frequency scan from 1.3 Hz to 130 kHz, two points a
// decade: at every frequency the recorded phasors of the run are those of
// the deck's network at that frequency, read by deck_steady.py from the
// cards alone (loads given by their powers included: their L and C are the
// cards' values, fixed at the power frequency, taken at the scan's).
TEST_F(DeckSteadyState, EveryMemberScansAsItsDeckReadsAtEveryFrequency)
{
    testsupport::TempDir tmp;
    solver::TRunSettings scan;
    scan.SimType = 1;
    // Off the whole wave lengths of the default lines (their travel time
    // is 31.6 us), where the deck's two-port is singular; the scan's own
    // handling of them is tested in tests/solver.
    scan.Fmin = 1.3;
    scan.Fmax = 1.3e5;
    scan.Fnpd = 2;
    scan.Output = 2;
    const std::vector<double> freqs = solver::ScanFrequencies(scan);
    // The resistance items of the distributed lines, typed 0 (the table's
    // "lossless"): with resistance the solver's line is the one its time
    // loop runs, lumped in quarters at its ends and a half in its middle
    // (the steady state's ruling), which the deck's exact line leaves
    // further behind the more wave lengths it is long; lossless both are
    // the exact line.
    std::deque<Check> lossless;
    std::vector<Case> cases;
    std::ostringstream jobs;
    int serial = 0;
    for (const Family& f : Families())
        for (const Check& c : f.checks) {
            if (!c.ruling.empty())
                continue;
            const Check* check = &c;
            if (!c.lossless.empty()) {
                lossless.push_back(c);
                for (const int item : c.lossless)
                    lossless.back().data[item] = 0;
                check = &lossless.back();
            } else if (std::string(f.name) == "distributed lines") {
                ADD_FAILURE() << c.member << ": a distributed line whose resistance items the scan does not know";
            }
            for (const bool typed : {false, true})
                if (!typed || !check->data.empty())
                    cases.push_back(Build(f, *check, typed, false, ++serial, tmp.path(), jobs, &scan));
        }
    const auto answers = ReadDecks(jobs.str());
    int compared = 0;
    double worstAll = 0;
    std::string worstAt;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const RunResult& r = k.result;
        ASSERT_TRUE(r.Refused.empty() && !r.Failed)
            << k.member << ": " << r.Refused << (r.Messages.empty() ? "" : r.Messages[0]);
        // Each recorded output gives its real and imaginary part.
        const std::size_t width = 2 * r.Names.size();
        ASSERT_EQ(r.Rows, static_cast<int>(freqs.size()));
        double worst = 0;
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            const auto at = answers.find(k.id + "@" + std::to_string(i));
            ASSERT_NE(at, answers.end());
            const DeckAnswer& deck = at->second;
            ASSERT_TRUE(deck.refused.empty()) << k.member << " at " << freqs[i] << " Hz: " << deck.refused;
            double scale = 0;
            for (const auto& [node, v] : deck.phasors)
                scale = std::max(scale, std::abs(v));
            for (const std::string& p : k.probes) {
                const int col = r.Column("v: " + p);
                ASSERT_GE(col, 0) << p;
                const std::size_t base = i * width + 2 * static_cast<std::size_t>(col);
                const std::complex<double> got{r.Values[base], r.Values[base + 1]};
                const auto want = deck.phasors.find(Upper(p));
                ASSERT_NE(want, deck.phasors.end()) << p;
                const double rel = std::abs(got - want->second) / std::max(scale, 1e-12);
                // The cards hold six digits: near a resonance of the
                // member a rounded value weighs up to ten times more than
                // at the power frequency.
                EXPECT_LT(rel, std::max(10 * k.check->tolerance, 1e-5))
                    << k.member << " v(" << p << ") at " << freqs[i] << " Hz: run " << got << ", deck "
                    << want->second;
                worst = std::max(worst, rel);
                if (rel > worstAll) {
                    worstAll = rel;
                    worstAt = k.member + " at " + Fmt(freqs[i]) + " Hz";
                }
            }
        }
        ++compared;
    }
    std::cout << "[ scan     ] " << compared << " members and data sets, " << freqs.size()
              << " frequencies each: largest relative difference " << worstAll << " (" << worstAt << ")\n";
}

TEST_F(DeckSteadyState, EveryMemberIsComparedOrNamedWithItsReason)
{
    const std::size_t members = ArchiveMembers().size();
    ASSERT_GT(members, 250u);
    const Coverage c = ExpectEveryMemberPlaced("steady", "compared on both roads");
    std::cout << "[ steady   ] in the walk's table (compared, refused or harness): " << c.compared.size() << " of "
              << members << " members\n";
}

} // namespace deck_steady_state_test
