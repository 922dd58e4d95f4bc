// The node merge against the rules read literally: every reference searches
// the node list from its start and the first entry that fits takes it. Many
// elements with names that differ only in case, many terminals on one node,
// blank and ground names, source and switch rows; the node list, every
// element's terminals and the log must come out as the rules give them.
#include "solver/SolverThread.h"
#include "solver/elements/SolverBranch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace solver_core_node_merge_test {

using namespace rz;
using namespace rz::solver;
using enum TCompName;

namespace {

// One terminal as a test asks for it. The names stay unprocessed here, so the same plan can feed
// both the real elements and Oracle, and each side does its own trimming and cutting.
struct RefPlan {
    std::string name, name2;
    uint8_t kind;
    int count;
};

// One element of a test. The order of refs is the order of its terminals, which is how the
// expected and actual terminals are paired later.
struct ElementPlan {
    TCompName kind;
    bool sinusoidal, startsBeforeZero;
    std::vector<RefPlan> refs;
};

// Turns a plan into a real element. It keeps a reference to the plan, so the vector of plans must
// be complete before the first Hand is made and must outlive the last one; a push_back in between
// could move the plans away.
class Hand : public TSolverComp {
public:
    Hand(TRunContext& run, const ElementPlan& plan) : TSolverComp(run), plan_(plan) {
        Kind = plan.kind;
        for (const RefPlan& r : plan.refs)
            AddOwnRef(std::make_unique<TNodeRef>(r.name, r.kind, this, r.name2, r.count));
    }
    bool IsSinusoidal() const override { return plan_.sinusoidal; }
    bool PhaseStartsBeforeZero(int) const override { return plan_.startsBeforeZero; }

private:
    const ElementPlan& plan_;
};

// What registration must give, worked out entry by entry.
struct Entry {
    std::string name, name2;
    uint8_t kind;
    int count;
    int comp; // element index
};

struct Expected {
    std::vector<Entry> nodes;
    // Holds positions in nodes rather than pointers, so that the result can be compared with a
    // list built elsewhere.
    std::vector<std::vector<int>> terminals; // per element, node positions
    std::string log;
};

// Trims first and cuts second, so leading blanks use up none of the six characters: "  LongName"
// gives "LongNa". A name of blanks alone gives an empty string, the mark of ground.
std::string Cut(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    std::string t = first == std::string::npos ? std::string{} : s.substr(first, s.find_last_not_of(' ') - first + 1);
    return t.substr(0, 6);
}

// Compares without regard to case; two empty names are equal. The cast is needed because toupper
// is undefined for a negative char.
bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Splits the kinds outside 2 to 4 into two groups that do not mix: 0, 1 and 5 on one side, the
// rest on the other. A kind 0 and a kind 6 reference of the same name therefore get separate
// entries.
bool Plain(uint8_t k) { return k < 2 || k == 5; }

// Works out the result by a plain linear search for each reference, slow but easy to check against
// the rules. Entries are appended and stay where they are, so a position stored in terminals
// remains valid to the end.
Expected Oracle(const std::vector<ElementPlan>& elements) {
    Expected x;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const ElementPlan& el = elements[e];
        // The row is added before the unknown kind is skipped, so that terminals[e] still belongs
        // to element e.
        x.terminals.emplace_back();
        if (el.kind == cnUnknown)
            continue;
        int merges = 0;
        for (const RefPlan& plan : el.refs) {
            Entry r{Cut(plan.name), Cut(plan.name2), plan.kind, plan.count, static_cast<int>(e)};
            // Ground is decided after cutting and overrides the planned kind, so even a switch or
            // source reference without names ends up as kind 14 and takes no part in the rules for
            // rows.
            if (r.name.empty() && r.name2.empty())
                r.kind = 14;
            int into = -1;
            for (std::size_t q = 0; q < x.nodes.size() && into < 0; ++q) {
                Entry& o = x.nodes[q];
                // A kind 5 reference fits a switch row by either end and leaves the row's count
                // alone. With a row A to B, the name "b" fits.
                if (r.kind == 5 && o.kind == 3) {
                    if (Same(o.name, r.name) || Same(o.name2, r.name))
                        into = static_cast<int>(q);
                    continue;
                }
                if (r.kind == 3 && o.kind == 3) {
                    if ((Same(o.name, r.name) && Same(o.name2, r.name2)) ||
                        (Same(o.name, r.name2) && Same(o.name2, r.name))) {
                        x.log += "%%%%%Parallel switches between " + o.name + " and " + o.name2 +
                                 ". Different state or forward resistance required.\r\n";
                        // Leaves into at -1, so the parallel switch still gets a row of its own.
                        // Stopping here also limits the log to one message per reference: a third
                        // switch between A and B reports the first row only.
                        break;
                    }
                    continue;
                }
                if (r.kind == 2 && o.kind == 2) {
                    // Unlike switches, source rows must agree in the order of their names; A to B
                    // and B to A remain two rows.
                    if (Same(o.name, r.name) && Same(o.name2, r.name2)) {
                        o.count += r.count;
                        // The row passes to the merging element only if that one is a sine already
                        // active before zero and the present owner is no sine. Once a sine owns
                        // the row, later sines add their count but do not take it.
                        const bool ownerSine = elements[static_cast<std::size_t>(o.comp)].sinusoidal;
                        if (el.startsBeforeZero && el.sinusoidal && !ownerSine)
                            o.comp = static_cast<int>(e);
                        ++merges;
                        into = static_cast<int>(q);
                    }
                    continue;
                }
                // A named kind 4 reference passes none of the tests, so it gets an entry of its
                // own each time.
                const bool outside = (r.kind < 2 || r.kind > 4) && (o.kind < 2 || o.kind > 4);
                // The last condition works one way: a kind 5 reference does not join a kind 0 or 1
                // entry, yet a later kind 0 or 1 reference may join a kind 5 entry.
                if (outside && Same(o.name, r.name) && Same(o.name2, r.name2) && Plain(r.kind) == Plain(o.kind) &&
                    !(r.kind == 5 && o.kind != 5)) {
                    o.count += r.count;
                    // The kind can rise but not fall: 12 onto 6 gives 12, and 6 onto 12 leaves 12.
                    // Kinds 13 and above add their count without changing the entry, so 13 onto 6
                    // leaves 6.
                    if (r.kind < 2 || (r.kind >= 6 && r.kind <= 12))
                        o.kind = std::max(o.kind, r.kind);
                    into = static_cast<int>(q);
                }
            }
            if (into < 0) {
                into = static_cast<int>(x.nodes.size());
                x.nodes.push_back(r);
            }
            x.terminals.back().push_back(into);
        }
    }
    return x;
}

// Registers the planned elements in order and compares the outcome with Oracle. Order matters,
// since the first reference to an entry fixes its spelling and its first owner.
void CheckRegistration(const std::vector<ElementPlan>& plans, const std::string& label) {
    TRunContext run;
    TNodeRefList nodes;
    std::vector<std::unique_ptr<Hand>> elements;
    for (const ElementPlan& s : plans)
        elements.push_back(std::make_unique<Hand>(run, s));
    for (auto& e : elements)
        e->RegisterNodes(nodes);
    const Expected want = Oracle(plans);
    // Pointers are translated into element numbers and list positions, the terms in which Oracle
    // answers.
    std::map<const TSolverComp*, int> index;
    for (std::size_t e = 0; e < elements.size(); ++e)
        index[elements[e].get()] = static_cast<int>(e);
    std::map<const TNodeRef*, int> position;
    for (int q = 0; q < nodes.Count(); ++q)
        position[nodes.Get(q)] = q;

    // Must stop here on a mismatch, because the loop below indexes want.nodes by the real list's
    // positions.
    ASSERT_EQ(nodes.Count(), static_cast<int>(want.nodes.size())) << label;
    for (int q = 0; q < nodes.Count(); ++q) {
        const TNodeRef& got = *nodes.Get(q);
        const Entry& w = want.nodes[static_cast<std::size_t>(q)];
        EXPECT_EQ(got.Name, w.name) << label << " node " << q;
        EXPECT_EQ(got.Name2, w.name2) << label << " node " << q;
        // Printed as numbers on failure; a uint8_t would come out as a character.
        EXPECT_EQ(int(got.Kind), int(w.kind)) << label << " node " << q;
        EXPECT_EQ(got.Count, w.count) << label << " node " << q;
        EXPECT_EQ(index[got.Comp], w.comp) << label << " node " << q;
    }
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (plans[e].kind == cnUnknown)
            continue;
        ASSERT_EQ(elements[e]->NodeRefs.size(), want.terminals[e].size()) << label << " element " << e;
        for (std::size_t t = 0; t < want.terminals[e].size(); ++t)
            EXPECT_EQ(position[elements[e]->NodeRefs[t]], want.terminals[e][t])
                << label << " element " << e << " terminal " << t;
    }
    EXPECT_EQ(run.Log, want.log) << label;
}

} // namespace

TEST(SolverNodeMerge, NamesDifferingInCaseManyTerminalsAndGround) {
    // Written out: the first spelling names the node, counts add up, every
    // blank terminal is the one ground.
    std::vector<ElementPlan> plans;
    for (const char* n : {"Bus1", "BUS1", "bus1", " bUs1 "})
        plans.push_back({cnRESISTOR, false, false, {{n, "", 0, 1}, {"", "", 0, 1}}});
    ElementPlan star{cnRESISTOR, false, false, {}};
    // The first terminal is "HUB" with kind 1, so the entry keeps that spelling, and the kind 0
    // terminals that follow cannot lower its kind.
    for (int t = 0; t < 60; ++t)
        star.refs.push_back({t % 2 ? "hub" : "HUB", "", static_cast<uint8_t>(t % 3 == 0), 1});
    plans.push_back(star);
    plans.push_back({cnRESISTOR, false, false, {{"      ", "", 0, 1}, {"Bus1XYZ", "", 0, 2}}});
    CheckRegistration(plans, "written out");

    // Registers again with results written by hand, independent of Oracle. Here each element
    // registers as soon as it is made, whereas CheckRegistration makes them all first.
    TRunContext run;
    TNodeRefList nodes;
    std::vector<std::unique_ptr<Hand>> elements;
    for (const ElementPlan& s : plans) {
        elements.push_back(std::make_unique<Hand>(run, s));
        elements.back()->RegisterNodes(nodes);
    }
    ASSERT_EQ(nodes.Count(), 4);
    EXPECT_EQ(nodes.Get(0)->Name, "Bus1");
    EXPECT_EQ(nodes.Get(0)->Count, 4);
    EXPECT_EQ(nodes.Get(1)->Kind, 14);
    // Four blanks from the Bus1 resistors and one from the name of six blanks.
    EXPECT_EQ(nodes.Get(1)->Count, 5);
    EXPECT_EQ(nodes.Get(2)->Name, "HUB");
    EXPECT_EQ(nodes.Get(2)->Count, 60);
    EXPECT_EQ(nodes.Get(2)->Kind, 1);
    // Cut to six characters, "Bus1XYZ" is "Bus1XY": a node of its own.
    EXPECT_EQ(nodes.Get(3)->Name, "Bus1XY");
}

TEST(SolverNodeMerge, EveryRuleAgainstTheLiteralSearch) {
    // Few names with case variants, so that entries meet often and in every
    // kind; seeds fixed, each a different mix.
    const std::vector<std::string> names = {"A",  "a", "Bus1", "BUS1",     "bus1",   "N2",    "n2",
                                            " N3 ", "", "   ",  "LongName", "longna", "T0001A"};
    // Repeated values weight the draw: kind 0 comes up three times in nineteen, kind 4 once.
    const std::vector<uint8_t> kinds = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7, 8, 12, 13, 14, 15};
    const std::vector<TCompName> elementKinds = {cnRESISTOR, cnAC1PH, cnDC1PH, cnTSWITCH, cnUnknown};
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 rng(seed);
        const auto pick = [&](const auto& v) {
            return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
        };
        std::vector<ElementPlan> plans;
        for (int e = 0; e < 400; ++e) {
            // Braces evaluate their parts from left to right, so the random draws happen in a
            // fixed order; function arguments would not promise that.
            ElementPlan s{pick(elementKinds), rng() % 2 == 0, rng() % 3 != 0, {}};
            const int refs = 1 + static_cast<int>(rng() % 6);
            for (int r = 0; r < refs; ++r) {
                const uint8_t kind = pick(kinds);
                // Rows name their far end; plain terminals mostly do not.
                const bool second = kind == 2 || kind == 3 || rng() % 8 == 0;
                // Zero is drawn too, a reference that merges without raising the count.
                const int count = static_cast<int>(rng() % 4);
                s.refs.push_back({pick(names), second ? pick(names) : std::string{}, kind, count});
            }
            plans.push_back(std::move(s));
        }
        CheckRegistration(plans, "seed " + std::to_string(seed));
    }
}

TEST(SolverNodeMerge, BuiltRunNumbersCaseVariantsAsOneNode) {
    // Through the whole build: the terminals named in different case share
    // their row, and a run numbers its nodes the same every time.
    const auto build = [] {
        TRunSettings s;
        s.Timestep = 1e-4;
        s.Tmax = 1e-3;
        auto run = std::make_unique<TSolverThread>(s, "case", 1);
        TRunContext& ctx = run->Context();
        std::vector<std::pair<std::string, std::string>> ends = {{"Src", "mid"}, {"MID", "load"}, {"Load", ""},
                                                                 {"mId", "LOAD"}, {"src", ""}};
        for (const auto& [a, b] : ends) {
            auto e = std::make_unique<TSolverBranch>(ctx, cnRESISTOR, 1, std::vector<double>{10});
            // One call for each end, so element i fills rows[2i] and rows[2i + 1] below.
            e->AddNodeRefs({a});
            e->AddNodeRefs({b});
            run->AddElement(std::move(e));
        }
        run->Build();
        std::vector<int32_t> rows;
        for (int i = 0; i < run->Elements.Count(); ++i)
            for (int t = 0; t < run->Elements.Get(i)->NodeCount(); ++t)
                rows.push_back(run->Elements.Get(i)->NodeIndex(t));
        return rows;
    };
    const std::vector<int32_t> rows = build();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1], rows[2]); // mid, MID
    EXPECT_EQ(rows[1], rows[6]); // mId
    EXPECT_EQ(rows[3], rows[4]); // load, Load
    EXPECT_EQ(rows[3], rows[7]); // LOAD
    EXPECT_EQ(rows[0], rows[8]); // Src, src
    EXPECT_EQ(rows[5], -1);
    EXPECT_EQ(rows[9], -1);
    // The second build starts from a new thread object and new elements, so equal rows cannot come
    // from kept state.
    EXPECT_EQ(build(), rows);
}

} // namespace solver_core_node_merge_test
