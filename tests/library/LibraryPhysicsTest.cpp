// Every member of the standard library that the built-in solver runs, with
// data a user would type, in a small circuit of sources and resistors: its
// recorded columns (the member's own currents and voltages, named by its
// terminals, and the voltages of its nodes) against an independent
// computation of its own data (tests/tools/library_ref.py: the member read
// by the library's description of its items, the circuit solved as a
// descriptor system). Family by family as the member table gives them
// (tests/tools/library_members.txt, the "physics" walk); a member without
// such a check is named in the output with the reason, its own or its
// kind's, and a member of the archive the table neither checks nor gives a
// reason fails the walk. The reference steps its circuit
// on the run's grid; LibraryConvergence holds a member of each family to
// the continuous solution instead, at two steps.
#include "tests/library/LibraryRunFixture.h"
#include "tests/library/MemberTable.h"
#include "tests/library/ReferenceScript.h"

#include "model/components/Probe.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace library_physics_test {

using namespace librun;

namespace {

// One member's check: the role of each drawn node in the harness, the data
// typed over the member's defaults, and how closely the columns agree.
//   S  fed: a source on in the steady state behind 5 ohm and one switched
//      on at t = 0 behind 20 ohm, on every phase
//   T  fed by the switched source alone
//   E  fed by the source on in the steady state alone
//   R  loaded: 50 ohm to ground on every phase
//   N  a star point: 10 ohm to ground
//   G  ground
//   I  an inner node the member names itself
//   c  the control signal CTL of the check's control source
//   K  loaded as R, its name CTL the control signal's as well
//   D  fed as S, its voltage also recorded as a control signal
struct Check {
    std::string member;
    std::string roles;
    std::map<int, double> data;
    // Relative to the largest value of the column (or a thousandth of the
    // largest of the case, when that is more).
    double tolerance = 2e-6;
    double dt = 1e-5;
    int steps = 400;
    // The characteristic, x and y by turns.
    std::vector<double> points = {};
    // Control sources whose output is the signal CTL.
    std::vector<Feed> controls = {};
};

struct Family {
    std::string name;
    std::vector<Check> checks;
};

// A control block fed by control sources: per drawn node 'a' the signal of
// the first source, 'b' that of the second, 'o' the block's output, 'u'
// left unnamed.
struct ControlCheck {
    std::string member;
    std::string roles;
    std::map<int, double> data;
    std::vector<Feed> feeds;
    double tolerance = 2e-6;
};

// The family of the member table whose cases are control blocks.
const std::string kControlFamily = "control blocks";

// The walk's network cases of the member table, by family in the table's
// order.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = [] {
        std::vector<Family> out;
        for (const TableCase& t : MemberTable::Shared().Cases("physics")) {
            if (t.family == kControlFamily)
                continue;
            auto f = std::find_if(out.begin(), out.end(), [&](const Family& x) { return x.name == t.family; });
            if (f == out.end())
                f = out.insert(out.end(), Family{t.family, {}});
            Check c;
            c.member = t.member;
            c.roles = t.roles;
            c.data = t.data;
            c.tolerance = t.tolerance.value_or(c.tolerance);
            c.dt = t.dt.value_or(c.dt);
            c.steps = t.steps.value_or(c.steps);
            c.points = t.points;
            c.controls = t.feeds;
            f->checks.push_back(std::move(c));
        }
        return out;
    }();
    return families;
}

const std::vector<ControlCheck>& ControlChecks() {
    static const std::vector<ControlCheck> checks = [] {
        std::vector<ControlCheck> out;
        for (const TableCase& t : MemberTable::Shared().Cases("physics"))
            if (t.family == kControlFamily) {
                ControlCheck c;
                c.member = t.member;
                c.roles = t.roles;
                c.data = t.data;
                c.feeds = t.feeds;
                c.tolerance = t.tolerance.value_or(c.tolerance);
                out.push_back(std::move(c));
            }
        return out;
    }();
    return checks;
}

// The harness and the member of one check, built as a circuit and written
// for the reference.
struct Case {
    std::string id;
    std::string member;
    double tolerance = 0;
    const Family* family = nullptr;
    RunResult result;
    std::string oracle;
    std::set<std::string> memberColumns;
};

void Harness(Circuit& c, std::ostringstream& ref, const std::string& phase, char role, int k,
             std::vector<std::string>& probes, std::vector<std::string>& tprobes) {
    const auto source = [&](const std::string& node, double peak, double deg, double start, double r) {
        c.Add("AC1PH", {node}, {{2, peak}, {3, 50}, {4, deg}, {6, start}});
        c.Add("RESISTOR", {node, phase}, {{1, r}});
        ref << "V " << node << " 0 " << Fmt(peak) << ' ' << Fmt(deg) << " 50 " << Fmt(start) << '\n';
        ref << "R " << node << ' ' << phase << ' ' << Fmt(r) << '\n';
    };
    switch (role) {
    case 'D':
        tprobes.push_back(phase);
        [[fallthrough]];
    case 'S':
        source("E" + phase, 100, 10 - 120 * (k % 3) - 7 * (k / 3), -1, 5);
        [[fallthrough]];
    case 'T':
        source("D" + phase, 40, 60 - 120 * (k % 3) + 11 * (k / 3), 0, 20);
        break;
    case 'E':
        source("E" + phase, 100, 10 - 120 * (k % 3) - 7 * (k / 3), -1, 5);
        break;
    case 'R':
    case 'K':
        c.Add("RESISTOR", {phase, ""}, {{1, 50}});
        ref << "R " << phase << " 0 50\n";
        break;
    case 'N':
        c.Add("RESISTOR", {phase, ""}, {{1, 10}});
        ref << "R " << phase << " 0 10\n";
        break;
    default:
        return;
    }
    probes.push_back(phase);
}

Case Build(const Family& family, const Check& check, int serial) {
    Case k;
    k.family = &family;
    k.member = check.member;
    k.tolerance = check.tolerance;
    k.id = std::string(check.member) + "_" + std::to_string(serial);
    Circuit c;
    std::ostringstream ref;
    ref.precision(17);
    ref << "case " << k.id << "\ndt " << Fmt(check.dt) << "\nsteps " << check.steps << "\nfreq 50\nxopt 0\ncopt 0\n";
    const std::string roles = check.roles;
    std::vector<std::string> names;
    for (std::size_t n = 0; n < roles.size(); ++n)
        names.push_back(roles[n] == 'G' || roles[n] == 'I'  ? std::string()
                        : roles[n] == 'c' || roles[n] == 'K' ? std::string("CTL")
                                                              : "N" + std::to_string(n + 1));
    TRorazodComp* m = c.Add(check.member, names, check.data, 3);
    if (!m)
        return k;
    if (!check.points.empty()) {
        m->Nonlin.SetPointCount(static_cast<int>(check.points.size() / 2));
        for (std::size_t i = 0; i < check.points.size(); ++i) {
            TValue v;
            v.SetFloat(check.points[i]);
            m->Nonlin.SetValue(static_cast<int>(i) + 1, v);
        }
    }
    for (const Feed& f : check.controls) {
        TRorazodComp* src = c.Add(f.member, {"CTL"}, f.data);
        if (!src)
            continue;
        ref << "member " << f.member << "\nnodes OUT=CTL\ndata";
        for (int i = 1; i <= src->DataCount(); ++i)
            ref << ' ' << Fmt(src->GetDataValue(i));
        ref << '\n';
    }
    if (auto* probe = dynamic_cast<TRorazodProbe*>(m))
        for (int p = 1; p <= probe->PhaseCount(); ++p)
            probe->SetMonitor(p, true);
    // The member's reading for the reference: its nodes by terminal, its
    // data as typed with the items' names.
    std::ostringstream member;
    member << "member " << check.member << "\nnodes";
    std::vector<std::string> probes, tprobes;
    int phaseNo = 0;
    for (int n = 1; n <= m->NodeCount(); ++n) {
        const char role = static_cast<std::size_t>(n) <= roles.size() ? roles[static_cast<std::size_t>(n - 1)] : 'I';
        if (role == 'I')
            continue;
        const std::vector<std::string> phases = Circuit::Phases(*m, n);
        member << ' ' << m->GetNode(n)->Name.get().toStdString() << '=';
        for (std::size_t p = 0; p < phases.size(); ++p) {
            member << (p ? "," : "") << (phases[p].empty() ? "-" : phases[p]);
            if (!phases[p].empty())
                Harness(c, ref, phases[p], role, phaseNo++, probes, tprobes);
        }
    }
    member << "\ndata";
    for (int i = 1; i <= m->DataCount(); ++i)
        member << ' ' << Fmt(m->GetDataValue(i));
    member << "\nnames";
    for (int i = 1; i <= m->DataCount(); ++i) {
        std::string name = m->GetData(i)->Name.operator const QString&().toStdString();
        std::replace(name.begin(), name.end(), ' ', '_');
        member << ' ' << (name.empty() ? "-" : name);
    }
    if (!check.points.empty()) {
        member << "\npoints";
        for (double x : check.points)
            member << ' ' << Fmt(x);
    }
    ref << member.str() << '\n';
    for (const std::string& p : probes)
        c.Probe(p);
    for (const std::string& p : tprobes)
        if (auto* probe = dynamic_cast<TRorazodProbe*>(c.Add("PROBE_T", {p})))
            probe->SetMonitor(1, true);
    ref << "probe";
    for (const std::string& p : probes)
        ref << ' ' << p;
    ref << "\nend\n";
    k.oracle = ref.str();
    k.result = c.Run(check.dt, check.steps);
    return k;
}

Case BuildControl(const Family& family, const ControlCheck& check, int serial) {
    Case k;
    k.family = &family;
    k.id = std::string(check.member) + "_" + std::to_string(serial);
    Circuit c;
    std::ostringstream ref;
    ref.precision(17);
    const double dt = 1e-5;
    const int steps = 400;
    ref << "case " << k.id << "\ncontrol\ndt " << Fmt(dt) << "\nsteps " << steps << "\n";
    const auto write = [&](const TRorazodComp& m) {
        ref << "member " << TRorazodComp::BareSupportName(m.SupportName).toUpper().toStdString() << "\nnodes";
        for (int n = 1; n <= m.NodeCount(); ++n) {
            const std::vector<std::string> phases = Circuit::Phases(m, n);
            ref << ' ' << m.GetNode(n)->Name.get().toStdString() << '=' << (phases.empty() || phases[0].empty() ? "-" : phases[0]);
        }
        ref << "\ndata";
        for (int i = 1; i <= m.DataCount(); ++i)
            ref << ' ' << Fmt(m.GetDataValue(i));
        ref << '\n';
    };
    std::vector<std::string> probes;
    for (std::size_t f = 0; f < check.feeds.size(); ++f) {
        const std::string name = f == 0 ? "XA" : "XB";
        if (TRorazodComp* src = c.Add(check.feeds[f].member, {name}, check.feeds[f].data))
            write(*src);
        probes.push_back(name);
    }
    std::vector<std::string> names;
    for (const char role : std::string(check.roles))
        names.push_back(role == 'a' ? "XA" : role == 'b' ? "XB" : role == 'o' ? "Y" : "");
    if (TRorazodComp* m = c.Add(check.member, names, check.data))
        write(*m);
    probes.push_back("Y");
    for (const std::string& p : probes) {
        auto* probe = dynamic_cast<TRorazodProbe*>(c.Add("PROBE_T", {p}));
        if (probe)
            probe->SetMonitor(1, true);
    }
    ref << "probe";
    for (const std::string& p : probes)
        ref << ' ' << p;
    ref << "\nend\n";
    k.oracle = ref.str();
    k.tolerance = check.tolerance;
    k.member = check.member;
    k.result = c.Run(dt, steps);
    return k;
}

// Worst difference of the run from the reference, relative to the column's
// scale; an empty text when every column agrees within the tolerance.
std::string Compare(const Case& k, const Reference& ref, double& worst) {
    worst = 0;
    const RunResult& r = k.result;
    if (!r.Refused.empty())
        return "refused: " + r.Refused;
    if (r.Failed)
        return "the run failed: " + (r.Messages.empty() ? std::string() : r.Messages.front());
    if (!ref.unknown.empty())
        return "the reference has no reading of " + ref.unknown;
    if (ref.rows.size() != static_cast<std::size_t>(r.Rows))
        return "rows: " + std::to_string(r.Rows) + " recorded, " + std::to_string(ref.rows.size()) + " computed";
    std::ostringstream why;
    double caseScale = 0;
    for (const auto& row : ref.rows)
        for (std::size_t c = 1; c < row.size(); ++c)
            caseScale = std::max(caseScale, std::fabs(row[c]));
    std::set<std::string> known(ref.names.begin(), ref.names.end());
    for (const std::string& name : r.Names)
        if (!known.count(name) && name.rfind("i: ", 0) == 0)
            why << " recorded column \"" << name << "\" is no quantity of the member;";
    for (std::size_t c = 0; c < ref.names.size(); ++c) {
        const std::vector<double> got = r.Series(ref.names[c]);
        if (got.empty()) {
            why << " no recorded column \"" << ref.names[c] << "\";";
            continue;
        }
        double scale = 0;
        for (const auto& row : ref.rows)
            scale = std::max(scale, std::fabs(row[c + 1]));
        scale = std::max(scale, 1e-3 * caseScale);
        double err = 0;
        int at = 0;
        for (std::size_t s = 0; s < got.size(); ++s) {
            const double e = std::fabs(got[s] - ref.rows[s][c + 1]);
            if (e > err) {
                err = e;
                at = static_cast<int>(s);
            }
        }
        const double rel = scale > 0 ? err / scale : err;
        worst = std::max(worst, rel);
        if (rel > k.tolerance)
            why << " \"" << ref.names[c] << "\" differs by " << rel << " of " << scale << " at step " << at << " ("
                << got[static_cast<std::size_t>(at)] << " for " << ref.rows[static_cast<std::size_t>(at)][c + 1]
                << ");";
    }
    return why.str();
}

class LibraryPhysics : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

} // namespace

TEST_F(LibraryPhysics, EveryMemberTheSolverRunsGivesItsOwnPhysics) {
    std::vector<Case> cases;
    std::string text;
    int serial = 0;
    for (const Family& f : Families())
        for (const Check& c : f.checks) {
            cases.push_back(Build(f, c, ++serial));
            text += cases.back().oracle;
        }
    static const Family kControl{kControlFamily, {}};
    for (const ControlCheck& c : ControlChecks()) {
        cases.push_back(BuildControl(kControl, c, ++serial));
        text += cases.back().oracle;
    }
    const auto refs = RunReference("tests/tools/library_ref.py", text);
    std::map<std::string, std::vector<std::string>> report;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const auto at = refs.find(k.id);
        ASSERT_NE(at, refs.end()) << "no reference for " << k.id;
        double worst = 0;
        const std::string why = Compare(k, at->second, worst);
        EXPECT_TRUE(why.empty()) << k.member << ":" << why << "\n" << k.result.Log.substr(0, 3000);
        std::ostringstream line;
        line.precision(2);
        line << k.member << " " << worst;
        report[k.family->name].push_back(line.str());
    }
    for (const auto& [family, lines] : report) {
        std::cout << "[ physics  ] " << family << " (" << lines.size() << "): worst difference per member";
        for (const std::string& l : lines)
            std::cout << "\n    " << l;
        std::cout << "\n";
    }
}

TEST_F(LibraryPhysics, EveryMemberIsCheckedOrNamedWithItsReason) {
    const std::size_t members = ArchiveMembers().size();
    ASSERT_GT(members, 250u);
    const Coverage c = ExpectEveryMemberPlaced("physics", "checked");
    std::cout << "[ physics  ] checked against the reference: " << c.compared.size() << " of " << members
              << " members\n";
    std::map<std::string, std::vector<std::string>> byReason;
    for (const auto& [m, why] : c.reasons)
        byReason[why].push_back(m);
    for (const auto& [why, names] : byReason) {
        std::cout << "[ physics  ] not checked (" << names.size() << "), " << why << ":";
        for (const std::string& m : names)
            std::cout << ' ' << m;
        std::cout << "\n";
    }
}

} // namespace library_physics_test
