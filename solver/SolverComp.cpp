/*
 * Builds a solver element from its drawn component and holds what element kinds share: data,
 * terminals, state, log and report. The constructor settles the kind first, since the unit
 * conversion and the terminals depend on it. A terminal becomes a TNodeRef owned by the run's
 * pool; RegisterNodes then appends it to the node list or redirects the element to an entry
 * already there, found through the name index of TNodeRefList. BindRows afterwards copies the row
 * numbers into the element and must run again when they change. The run's random generator is here
 * too.
 */
#include "common/ComponentName.h"
#include "common/ItemScale.h"
#include "SolverComp.h"


#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>

namespace rz::solver {
namespace {

// Cuts blanks only, not tabs. The result is a view into the caller's characters and lives no
// longer than they do; a text of blanks alone gives an empty view.
std::string_view CutName(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first, last - first + 1);
}

bool Plain(uint8_t kind) { return kind < 2 || kind == 5; }

} // namespace

// A longer text is cut at kMaxLength without notice, so two names that differ only beyond that
// length become the same node.
TNodeName::TNodeName(std::string_view text) {
    size_ = static_cast<uint8_t>(std::min(text.size(), kMaxLength));
    std::copy_n(text.data(), size_, chars_);
}

std::ostream& operator<<(std::ostream& os, const TNodeName& name) { return os << name.view(); }

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for letters outside ASCII.
std::string FoldNodeName(std::string_view name) {
    std::string folded(name);
    for (char& ch : folded)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return folded;
}

// The key ignores case but not order: ("A", "B") and ("B", "A") give different keys, so a search
// for either direction must ask twice, as RegisterNodes does for switches.
std::string NodeKey(std::string_view name, std::string_view name2) {
    // The first name's length keeps ("AB", "C") apart from ("A", "BC").
    std::string key(1, static_cast<char>(name.size()));
    key += FoldNodeName(name);
    key += FoldNodeName(name2);
    return key;
}

// A large circuit holds a reference for every terminal and an element for
// every component.
static_assert(sizeof(TNodeRef) <= 40);
static_assert(sizeof(TSolverComp) <= 208);

// A reference with both names blank gets kind 14 whatever kind was asked for.
TNodeRef::TNodeRef(std::string_view name, uint8_t kind, TSolverComp* comp, std::string_view name2, int32_t count)
    : Name(CutName(name)), Name2(CutName(name2)), Kind(kind), Count(count), Comp(comp) {
    if (Name.empty() && Name2.empty())
        Kind = 14;
}

// Indexes just the entries appended since the last call, from `indexed_` on. Entries of the same
// names form a chain in list order: for positions 0, 2 and 5 the chain starts at 0,
// nextSameNames_[0] is 2, nextSameNames_[2] is 5, and -1 ends it. RegisterNodes relies on this
// order, since the earliest fitting entry wins.
void TNodeRefList::IndexNewEntries() {
    const auto count = static_cast<int32_t>(items_.size());
    nextSameNames_.resize(items_.size(), -1);
    for (; indexed_ < count; ++indexed_) {
        const TNodeRef& r = *items_[static_cast<std::size_t>(indexed_)];
        Chain& chain = byNames_[NodeKey(r.Name, r.Name2)];
        if (chain.last >= 0)
            nextSameNames_[static_cast<std::size_t>(chain.last)] = indexed_;
        else
            chain.first = indexed_;
        chain.last = indexed_;
        // A switch row is also filed under each of its two names alone, so that a single node can
        // find it; a switch with the same name at both ends is filed once.
        if (r.Kind == 3) {
            const std::string a = FoldNodeName(r.Name);
            const std::string b = FoldNodeName(r.Name2);
            switchRowsAt_[a].push_back(indexed_);
            if (b != a)
                switchRowsAt_[b].push_back(indexed_);
        }
    }
}

// order[k] is the old position of the entry that moves to position k: with entries A, B, C the
// order {2, 0, 1} gives C, A, B. The whole order is checked before the list is touched, so a throw
// leaves the list as it was.
void TNodeRefList::Reorder(const std::vector<int32_t>& order) {
    std::vector<char> seen(items_.size(), 0);
    if (order.size() != items_.size())
        throw std::invalid_argument("node order is not a permutation");
    // With the size already equal, values in range and without repeats are enough to prove a
    // permutation.
    for (int32_t i : order) {
        if (i < 0 || static_cast<std::size_t>(i) >= items_.size() || seen[static_cast<std::size_t>(i)])
            throw std::invalid_argument("node order is not a permutation");
        seen[static_cast<std::size_t>(i)] = 1;
    }
    std::vector<TNodeRef*> sorted;
    sorted.reserve(items_.size());
    for (int32_t i : order)
        sorted.push_back(items_[static_cast<std::size_t>(i)]);
    items_ = std::move(sorted);
    // The index holds positions, which the new order makes wrong; it has to be built again from
    // the start.
    ForgetNames();
}

// Destroys the merged references, so no raw pointer to one may be used afterwards. RegisterNodes
// redirects the element's own pointer before it marks a reference kMerged.
void TNodeRefPool::DropMerged() {
    std::erase_if(refs_, [](const std::unique_ptr<TNodeRef>& r) { return r->Place == TNodeRef::kMerged; });
    refs_.shrink_to_fit();
}

// Setting `indexed_` to 0 goes together with emptying the maps: without it the old entries would
// not be indexed again, and without emptying them they would be chained twice.
void TNodeRefList::ForgetNames() {
    indexed_ = 0;
    byNames_ = {};
    nextSameNames_ = {};
    switchRowsAt_ = {};
}

// The object's address is mixed in so that two generators living at the same clock reading still
// start differently.
TRunRandom::TRunRandom() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    Seed(static_cast<uint64_t>(now) ^ reinterpret_cast<uintptr_t>(this));
}

// The same seed gives the same sequence, which makes a run repeatable.
void TRunRandom::Seed(uint64_t seed) {
    // The state from the seed by splitmix64, as its authors advise.
    for (uint64_t& s : s_) {
        // The mixing below maps distinct inputs to distinct outputs, so four steps of the seed
        // give four different words. The state can therefore not be all zero, a state xoshiro256**
        // would never leave.
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        s = z ^ (z >> 31);
    }
}

// Gives a value from 0 up to but not including 1: the top 53 bits are at most 2^53 - 1 and are
// scaled by 2^-53, which a double holds exactly.
double TRunRandom::Uniform() {
    // xoshiro256**: 53 random bits make the fraction.
    const auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // The result and `t` both need s_[1] as it was before the update, so they are taken before the
    // exclusive-ors.
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return static_cast<double>(result >> 11) * 0x1.0p-53;
}

TSolverComp::TSolverComp(TRunContext& run) : Thread(&run), WorkSpace(run.WorkSpace) { UseArena("TSolverComp"); }

// Copies what the solver needs from the drawn component. The phase count starts from the drawn
// one, at least 1, and is then overruled by the kinds whose count is fixed or follows from their
// data.
TSolverComp::TSolverComp(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : DrawComp(comp.Comp), Thread(&run), WorkSpace(run.WorkSpace) {
    using enum TCompName;
    UseArena("TSolverComp");
    std::string bare = BareSupportName(comp.SupportName);
    Kind = BareNameToCompName(bare);
    // Most components are their kind's own member; the others keep the
    // name they are known by.
    if (!bare.empty() && !IsKindLibraryName(Kind, bare))
        Extras().LibraryName = std::move(bare);
    Id = comp.Id;
    Output = comp.Output;
    NumPhases = std::max(comp.NumPhases, 1);
    switch (Kind) {
    case cnACSOURCE:
    case cnACSRCMOD:
        // The 18th data value switches the source to three phases once its whole part is positive:
        // 1 does, 0.9 does not. A shorter data list keeps the drawn count.
        if (comp.Data.size() >= 18 && std::trunc(comp.Data[17]) > 0)
            NumPhases = 3;
        break;
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
    case cnSWIT_3XT:
    case cnSWITCH_3:
        NumPhases = 3;
        break;
    case cnSATTRAFO:
        NumPhases = comp.SupportName == "SATTRAFO" ? 3 : 1;
        break;
    default:
        break;
    }
    // Decided by the support name, so it holds whatever kind the name was mapped to.
    if (comp.SupportName == "RLC_3")
        NumPhases = 3;
    switch (Kind) {
    case cnLINERL_2: case cnLINEPI_2: case cnLINEZT_2: case cnLINEZU_2:
        NumPhases = 2;
        break;
    case cnLINERL_3: case cnLINERL3S: case cnLINEPI_3: case cnLINEPI3S: case cnPI_CAB3S: case cnLINEZT_3:
    case cnLINEZU_3: case cnLINERL3F: case cnLINERL012:
        NumPhases = 3;
        break;
    case cnLINERL_4: case cnLINEPI_4:
        NumPhases = 4;
        break;
    case cnLINERL_5: case cnLINEPI_5:
        NumPhases = 5;
        break;
    case cnLINERL_6: case cnLINERL6S: case cnLINERL6N: case cnLINEPI_6: case cnLINEPI6S: case cnLINEZT_6:
    case cnLINEZT6N:
        NumPhases = 6;
        break;
    case cnLINEZT_9:
        NumPhases = 9;
        break;
    default:
        break;
    }
    if (!comp.DataString.empty())
        DataString() = comp.DataString;
    const int count = static_cast<int>(comp.Data.size());
    // Room for the second value the one-value forms below take as well.
    const bool secondValue = (Kind == cnIND_RP || Kind == cnCAP_RS) && count == 1;
    Data.reserve(Thread->Lists, static_cast<std::size_t>(secondValue ? 2 : count * std::max(options.DataFactor, 1)));
    // DataFactor makes room for several sets of the drawn values: 5 values with factor 2 give 10
    // places, of which the loop below fills the first 5.
    SetDataCount(count * std::max(options.DataFactor, 1));
    for (int i = 1; i <= count; ++i) {
        double x = comp.Data[static_cast<std::size_t>(i - 1)];
        if (options.ConvertUnits) {
            const std::string name = static_cast<std::size_t>(i) <= comp.DataNames.size() ? comp.DataNames[static_cast<std::size_t>(i - 1)] : std::string{};
            // The parameter form of a line: the data value before the last,
            // of an untransposed line the one before its matrix.
            const int formAt = Kind == cnLINEZU_2 ? 8 : (Kind == cnLINEZU_3 ? 11 : count - 1);
            // Reads the drawn value, not the converted one, so the outcome is the same for each
            // item of the element. The limit 1e-12 takes a rounded zero as zero.
            const bool beforeLastZero =
                count >= 2 && formAt <= count && std::fabs(comp.Data[static_cast<std::size_t>(formAt - 1)]) <= 1e-12;
            const common::ItemScale scale = common::ItemScaleOf(name);
            // A positive Xopt is a frequency at which the value is a reactance: 314.159 at 50 Hz
            // becomes an inductance of about 1. Otherwise the value is divided by 1000, so 5
            // becomes 0.005. Copt works alike with a factor of 1e-6: 314.159 at 50 Hz becomes
            // about 1e-6, and without a frequency 5 becomes 5e-6.
            if (scale == common::ItemScale::Xopt || (scale == common::ItemScale::XoptInLineForm && beforeLastZero))
                x = run.Xopt > 0 ? x / (2 * std::numbers::pi * run.Xopt) : x / 1000;
            else if (scale == common::ItemScale::Copt || (scale == common::ItemScale::CoptInLineForm && beforeLastZero))
                x = run.Copt > 0 ? x * 1e-6 / (2 * std::numbers::pi * run.Copt) : x * 1e-6;
        }
        SetData(i, x);
    }
    // The missing second value is stored as 0, so that code walking the data finds both.
    if ((Kind == cnIND_RP || Kind == cnCAP_RS) && DataCount() == 1)
        SetData(2, 0.0);
    const int nodes = static_cast<int>(comp.Nodes.size());
    if (options.AddNodes && (Kind != cnUnknown || options.NodesForAnyKind)) {
        std::size_t terminals = 0;
        for (const TDrawnNode& n : comp.Nodes)
            terminals += n.PhaseNames.size();
        NodeRefs.reserve(Thread->Lists, terminals);
        if (options.LineTerminals) {
            // Adds the terminals whose upper-cased name contains either word. The two calls below
            // put the IN or FROM side ahead of the OUT or TO side, whatever order they were drawn
            // in.
            const auto addWhere = [&](const char* a, const char* b) {
                for (int n = 1; n <= nodes; ++n) {
                    std::string t = comp.Nodes[static_cast<std::size_t>(n - 1)].Terminal;
                    for (char& ch : t)
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    if (t.find(a) != std::string::npos || t.find(b) != std::string::npos)
                        AddNodeRefs(comp, n);
                }
            };
            addWhere("IN", "FROM");
            addWhere("OUT", "TO");
            // Done after both sides are in, since NodeCount is complete only then.
            for (TNodeRef* r : NodeRefs)
                r->Count = NodeCount();
        } else {
            for (int n = 1; n <= nodes; ++n)
                if (comp.Nodes[static_cast<std::size_t>(n - 1)].Enabled)
                    AddNodeRefs(comp, n);
        }
    }
    if (comp.HasNonlin && options.WithNonlin) {
        if (!comp.Points.empty())
            Points() = comp.Points;
        NonlinType = comp.NonlinType;
    }
}

TSolverComp::~TSolverComp() = default;

// Made on first use, so an element that needs none of the rarer fields spends just a pointer on
// them. Code that only reads should not come through here, as the call allocates.
TElementExtras& TSolverComp::Extras() {
    if (!extras_)
        extras_ = std::make_unique<TElementExtras>();
    return *extras_;
}

// One shared, constant empty set that a reader can be given where an element has none of its own.
const TElementExtras& TSolverComp::NoExtras() {
    static const TElementExtras none;
    return none;
}

// Data is counted from 1 here; an index outside the list reads as 0 rather than failing, so an
// absent parameter looks the same as a zero one.
double TSolverComp::GetData(int i) const { return i >= 1 && i <= DataCount() ? Data[static_cast<std::size_t>(i - 1)] : 0.0; }

// Writing past the end lengthens the list, while an index below 1 is ignored.
void TSolverComp::SetData(int i, double x) {
    if (i < 1)
        return;
    if (i > DataCount())
        SetDataCount(i);
    Data[static_cast<std::size_t>(i - 1)] = x;
}

std::string TSolverComp::GetNodeName(int i) const {
    return i >= 1 && i <= NodeCount() ? std::string(NodeRefs[static_cast<std::size_t>(i - 1)]->Name) : std::string{};
}

// Points lie as x, y pairs in one array and are counted from 1: point 3 has its x at position 4
// and its y at position 5.
double TSolverComp::PointX(int i) const { return i >= 1 && i <= PointCount() ? Points()[static_cast<std::size_t>(2 * i - 2)] : 0.0; }
double TSolverComp::PointY(int i) const { return i >= 1 && i <= PointCount() ? Points()[static_cast<std::size_t>(2 * i - 1)] : 0.0; }

// Grows the array just far enough for this x, which leaves its size odd until SetPointY adds the
// matching y.
void TSolverComp::SetPointX(int i, double x) {
    if (i < 1)
        return;
    std::vector<double>& points = Points();
    if (static_cast<int>(points.size()) < 2 * i - 1)
        points.resize(static_cast<std::size_t>(2 * i - 1), 0.0);
    points[static_cast<std::size_t>(2 * i - 2)] = x;
}

void TSolverComp::SetPointY(int i, double y) {
    if (i < 1)
        return;
    std::vector<double>& points = Points();
    if (static_cast<int>(points.size()) < 2 * i)
        points.resize(static_cast<std::size_t>(2 * i), 0.0);
    points[static_cast<std::size_t>(2 * i - 1)] = y;
}

// The two states are sized together, as Interpolate pairs them entry by entry; a negative count is
// taken as 0.
void TSolverComp::SetStateCount(int n) {
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    State.resize(size, 0.0);
    OldState.resize(size, 0.0);
}

// Both constructors call this first: BindRows allocates from `arena_` and would otherwise have
// nothing to allocate from.
void TSolverComp::UseArena(const char* elementClass) {
    arena_ = &Thread->Arenas.Of(elementClass);
    State.UseArena(*arena_);
    OldState.UseArena(*arena_);
}

// Reads the row through the reference itself, not through the copy made by BindRows. The terminal
// is counted from 0, unlike in GetNodeName.
int32_t TSolverComp::UnboundNodeIndex(int i) const {
    return i >= 0 && i < NodeCount() ? NodeRefs[static_cast<std::size_t>(i)]->Index : -1;
}

// The rows are copied, so a later change of a reference's Index, or a reference replaced by a
// merge, reaches `rows_` only when this runs again.
void TSolverComp::BindRows() {
    const int n = NodeCount();
    // Binding again reuses the room unless the terminals grew in number.
    if (n > boundRows_)
        rows_ = arena_->Allocate<int32_t>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        rows_[i] = NodeRefs[static_cast<std::size_t>(i)]->Index;
    boundRows_ = n;
}

// A terminal without a row, or with one beyond the vector, reads as zero voltage, so callers need
// no special case for ground.
TComplex TSolverComp::NodeComplex(const TCVector& v, int i) const {
    const int32_t row = NodeIndex(i);
    return row < 0 || static_cast<std::size_t>(row) >= v.size() ? TComplex{} : v[static_cast<std::size_t>(row)];
}

TComplex TSolverComp::NodeComplexDiff(const TCVector& v, int a, int b) const {
    return NodeComplex(v, a) - NodeComplex(v, b);
}

void TSolverComp::AddNodeRefs(const std::vector<std::string>& phaseNames) {
    for (const std::string& name : phaseNames)
        AddOwnRef(std::make_unique<TNodeRef>(name, 0, this, std::string{}, 1));
}

void TSolverComp::AddNodeRefs(const TDrawnData& comp, int node) {
    if (node >= 1 && node <= static_cast<int>(comp.Nodes.size()))
        AddNodeRefs(comp.Nodes[static_cast<std::size_t>(node - 1)].PhaseNames);
}

// The pool takes ownership and the element keeps a plain pointer, which lets several elements
// point at one reference after a merge.
void TSolverComp::AddOwnRef(std::unique_ptr<TNodeRef> ref) {
    NodeRefs.push_back(Thread->Lists, Thread->Refs.Take(std::move(ref)));
}

// Gives each reference its own entry in the node list or replaces it by an earlier entry that fits
// its kind and names. The earliest entry wins, so the order in which elements register decides
// which reference survives. Kind 2 joins its own kind, kind 3 stays separate, kind 5 may also join
// a switch row, kind 4 is appended without a search, and the other kinds are matched in the
// default case.
void TSolverComp::RegisterNodes(TNodeRefList& nodeList) {
    if (Kind == TCompName::cnUnknown || LeftOut())
        return;
    // The first entry in list order that fits ends a reference's search;
    // the index gives the entries of the same names in that order.
    const auto outside = [](uint8_t kind) { return kind < 2 || kind > 4; };
    // A negative position means not found: (-1, 4) gives 4, (7, 4) gives 4, and two negatives stay
    // negative.
    const auto earlier = [](int p, int q) { return p < 0 ? q : (q < 0 ? p : std::min(p, q)); };
    int merges = 0; // voltage-source rows merged so far: the phase in hand
    for (std::size_t pos = 0; pos < NodeRefs.size(); ++pos) {
        TNodeRef* r = NodeRefs[pos];
        if (r->Place != TNodeRef::kMade)
            continue; // already shared
        const std::string key = NodeKey(r->Name, r->Name2);
        TNodeRef* into = nullptr;
        switch (r->Kind) {
        case 2: {
            // Two voltage sources between the same nodes share one row.
            const int q = nodeList.FirstNamed(key, [](const TNodeRef& o) { return o.Kind == 2; });
            if (q >= 0) {
                into = nodeList.Get(q);
                into->Count += r->Count;
                // The shared row's Comp passes to this source when this one is sinusoidal, its
                // phase starts before zero and the present one is not sinusoidal.
                if (PhaseStartsBeforeZero(merges) && IsSinusoidal() && into->Comp && !into->Comp->IsSinusoidal())
                    into->Comp = this;
                ++merges;
            }
            break;
        }
        case 3: {
            // Two switches between the same nodes keep their rows; the user hears of it.
            const auto isSwitch = [](const TNodeRef& o) { return o.Kind == 3; };
            // Both directions are searched because the key depends on the order of the names.
            const int q = earlier(nodeList.FirstNamed(key, isSwitch),
                                  nodeList.FirstNamed(NodeKey(r->Name2, r->Name), isSwitch));
            if (q >= 0) {
                const TNodeRef* other = nodeList.Get(q);
                const std::string line = "%%%%%Parallel switches between " + other->Name + " and " + other->Name2 +
                                         ". Different state or forward resistance required.";
                LogLine(line);
                NoteNotAsDrawn(line + (other->Comp ? " (with " + other->Comp->Named() + ")" : std::string()));
            }
            break;
        }
        case 4:
            break;
        case 5: {
            // Into the row of a switch at its node, or onto a node of its own kind.
            const int q = earlier(
                nodeList.FirstSwitchRowAt(FoldNodeName(r->Name), [](const TNodeRef& o) { return o.Kind == 3; }),
                nodeList.FirstNamed(key, [](const TNodeRef& o) { return o.Kind == 5; }));
            if (q >= 0) {
                into = nodeList.Get(q);
                // Count is added just for a node of the same kind; a switch row keeps its own.
                if (into->Kind == 5)
                    into->Count += r->Count;
            }
            break;
        }
        default: {
            const bool plain = Plain(r->Kind);
            // Kinds 2 to 4 are ruled out here. Plain kinds (0, 1 and 5) match plain ones and the
            // rest match the rest, so a kind 0 reference can join a kind 5 node but not one of
            // kind 7.
            const int q = nodeList.FirstNamed(
                key, [&](const TNodeRef& o) { return outside(o.Kind) && Plain(o.Kind) == plain; });
            if (q >= 0) {
                into = nodeList.Get(q);
                into->Count += r->Count;
                // The higher kind stays: a 1 joining a 0 makes the entry 1, and a 0 joining a 1
                // leaves it 1.
                if (r->Kind < 2 || (r->Kind >= 6 && r->Kind <= 12))
                    into->Kind = std::max(into->Kind, r->Kind);
            }
            break;
        }
        }
        if (into) {
            // The pointer is moved before the old reference is marked, as DropMerged later frees
            // what is marked.
            NodeRefs[pos] = into;
            r->Place = TNodeRef::kMerged;
        } else {
            if (r->Name.empty() && r->Name2.empty())
                r->Kind = 14;
            nodeList.Append(r);
        }
    }
}

// Fraction 1 keeps the new state and 0 goes back to the old one: with old 2, new 6 and fraction
// 0.25 the state becomes 0.25 * 6 + 0.75 * 2 = 3. OldState is left alone, so a second call would
// start from the already interpolated values.
void TSolverComp::Interpolate(double fraction) {
    const std::size_t n = std::min(State.size(), OldState.size());
    for (std::size_t i = 0; i < n; ++i)
        State[i] = fraction * State[i] + (1 - fraction) * OldState[i];
}

// The defaults from here on are for an element that takes no part in a phase of the run: they
// stamp nothing and report no changed row.
bool TSolverComp::StampPhasor(TCSparseMatrix&, TCVector&, double, bool) { return false; }
void TSolverComp::InitFromPhasors(const TCVector&, double, double) {}
int TSolverComp::TimeStep(bool, int, double, double, double, bool&) { return kNoRowChanged; }
bool TSolverComp::FindStateChange(TVector&, double, double, double) { return false; }
int TSolverComp::ChangeState(int, double, double) { return kNoRowChanged; }
void TSolverComp::RecordOutputs(std::vector<std::string>*, bool, double, double, uint8_t) { ClearRecord(); }
void TSolverComp::ReportPhasors(const TCVector&, double) {}

// A solve frequency of 0 counts as set and is returned; only a negative one falls back to the
// subnet's power frequency.
double TSolverComp::NodeFrequency(int i) const {
    if (WorkSpace && WorkSpace->SolveFrequency >= 0)
        return WorkSpace->SolveFrequency;
    return PowerFrequency(i);
}

// The frequency is that of the subnet of a terminal with a row. A negative `i` takes the first
// such terminal; otherwise a terminal without a row is replaced by the one NumPhases further on,
// so terminal 0 of a three-phase element gives way to 3. If neither has a row, subnet 0 is used.
double TSolverComp::PowerFrequency(int i) const {
    int use = -1;
    if (i < 0) {
        for (int t = 0; t < NodeCount(); ++t)
            if (NodeIndex(t) >= 0) {
                use = t;
                break;
            }
    } else {
        use = i;
        if (NodeIndex(use) < 0)
            use = i + NumPhases;
        if (NodeIndex(use) < 0)
            use = -1;
    }
    const int subnet = use >= 0 ? NodeRefs[static_cast<std::size_t>(use)]->Subnet : 0;
    return WorkSpace ? WorkSpace->Frequencies.GetValue(subnet) : 0.0;
}

// On entry `n` is the place of the branch's first value and on return that of its last, so a
// caller with more branches must step it on by one between them. A phasor record holds no power or
// energy, hence the cut to output 3.
void TSolverComp::RecordBranchOutput(int& n, int terminal, double current, double voltage, double dt,
                                     std::vector<std::string>* names, bool addNames, bool phasor, int farEnd) {
    int k = Output;
    if (phasor && k > 3)
        k = 3;
    const std::string name = GetNodeName(terminal) + "-" + GetNodeName(farEnd > 0 ? farEnd : terminal + NumPhases);
    std::vector<float>& record = RecordBuffer();
    // The record grows only in a pass that adds names; in other passes `at` throws when a place
    // was not made before.
    const auto grow = [&] {
        if (addNames && record.size() < static_cast<std::size_t>(n + 1))
            record.resize(static_cast<std::size_t>(n + 1), 0.0f);
    };
    const auto name2 = [&](const char* p) {
        if (addNames && names)
            names->push_back(p + name);
    };
    const auto at = [&](int j) -> float& { return record.at(static_cast<std::size_t>(j)); };
    switch (k) {
    case 1:
        grow();
        name2("i: ");
        at(n) = static_cast<float>(current);
        break;
    case 2:
        grow();
        name2("v: ");
        at(n) = static_cast<float>(voltage);
        break;
    case 3:
        ++n;
        grow();
        name2("i: ");
        name2("v: ");
        at(n - 1) = static_cast<float>(current);
        at(n) = static_cast<float>(voltage);
        break;
    case 4: {
        ++n;
        grow();
        name2("p: ");
        name2("e: ");
        const double p = current * voltage;
        const int every = Thread ? Thread->PlotEvery : 1;
        // Energy is summed in the record itself, so the buffer must keep its values between calls.
        // Each recorded power stands for PlotEvery steps: 100 with every 5th step recorded and dt
        // 0.001 adds 0.5.
        at(n) = static_cast<float>(at(n) + p * every * dt);
        at(n - 1) = static_cast<float>(p);
        break;
    }
    default:
        break;
    }
}

void TSolverComp::LogLine(const std::string& text) {
    if (Thread) {
        Thread->Log += text;
        Thread->Log += "\r\n";
    }
}

// With a limit of 3, calls 1 to 3 return true, call 4 logs the notice and later ones are just
// counted. The count meets limit + 1 once, so the element enters FoldedEvents once.
bool TSolverComp::EventListed() {
    if (!Thread)
        return false;
    // An element that changes state every step writes gigabytes of lines
    // in a long run; its first ones tell what it does.
    const uint64_t n = ++Extras().EventLines;
    if (n <= Thread->EventLinesListed)
        return true;
    if (n == Thread->EventLinesListed + 1) {
        LogLine("... further event lines of " + Named() + " are counted, not listed: their number follows at the end "
                "of the run");
        Thread->FoldedEvents.push_back(this);
    }
    return false;
}

// Gives the number left out, so 10 events with a limit of 3 make 7; the text is empty when nothing
// was left out. `extras_` is read directly to avoid creating it.
std::string TSolverComp::FoldedEventsLine() const {
    const uint64_t n = extras_ ? extras_->EventLines : 0;
    if (!Thread || n <= Thread->EventLinesListed)
        return {};
    return "... " + std::to_string(n - Thread->EventLinesListed) + " more event lines of " + Named();
}

std::string TSolverComp::LibraryName() const {
    return extras_ && !extras_->LibraryName.empty() ? extras_->LibraryName : KindLibraryName(Kind);
}

std::string TSolverComp::Named() const { return LibraryName() + " " + common::IdOrNoId(Id); }

void TSolverComp::LogWarning(const std::string& text, bool noted) {
    // The frame is built on the first call and reused: fifteen times ERROR, joined by slashes.
    static const std::string kFrame = [] {
        std::string f;
        for (int i = 0; i < 15; ++i)
            f += i == 0 ? "ERROR" : "/ERROR";
        return f;
    }();
    LogLine(kFrame);
    LogLine(text);
    LogLine(kFrame);
    if (noted)
        NoteNotAsDrawn(text);
}

// The check for an empty Id is needed because searching for an empty string succeeds in any text,
// which would pass a text without its heading.
void TSolverComp::NoteNotAsDrawn(const std::string& text) {
    if (!Thread || !Thread->Sink)
        return;
    // A text that names the component by its library name and Id goes as
    // it is; another is headed by them.
    const bool named = text.find(LibraryName()) != std::string::npos && !Id.empty() &&
                       text.find(Id) != std::string::npos;
    Thread->Sink->Note(named ? text : Named() + ": " + text);
}

void TSolverComp::Fail(const std::string& what) const {
    throw ESolverError(what + " in element " + std::string(CompNameText(Kind)) + (Id.empty() ? "" : " " + Id));
}

// The description and the phasor report go straight into the log: a run
// of many elements writes megabytes of them.
void TSolverComp::WriteDescription() {
    if (!Thread)
        return;
    std::string& log = Thread->Log;
    log += ClassName();
    log += '.';
    log += CompNameText(Kind);
    log += " created.\r\n  NODES:";
    for (const TNodeRef* r : NodeRefs) {
        // A terminal without a name is printed as TERRA; names are padded to six characters to
        // keep the columns, and longer ones run on.
        const std::string_view name = r->Name.empty() ? std::string_view("TERRA") : r->Name.view();
        log += name;
        if (name.size() < 6)
            log.append(6 - name.size(), ' ');
    }
    log += "\r\n  DATA: ";
    for (double x : Data)
        log += Thread->ReportTexts.Text(8, x, true);
    log += "\r\n";
}

// The branch's six lines keep the fixed fields of the report's readers (the
// steady-state table takes each number from its own columns, K side and M
// side alike), and a sixth, empty line ends the group as in the engine's
// listing.
void TSolverComp::WriteBranchPhasors(const TCVector& v, TComplex currentK, TComplex currentM, int k, int m) {
    if (!Thread)
        return;
    std::string& log = Thread->Log;
    const auto num = [&](double x) -> const std::string& { return Thread->ReportTexts.Text(12, x); };
    const auto deg = [](TComplex z) { return CArg(z) * 180.0 / std::numbers::pi; };
    // Terminals out of range and blank names also come out as TERRA, with a blank to fill the six
    // characters.
    const auto busName = [&](int t) -> std::string {
        const TNodeName* name = t >= 0 && t < NodeCount() ? &NodeRefs[static_cast<std::size_t>(t)]->Name : nullptr;
        if (!name || name->view().find_first_not_of(' ') == std::string_view::npos)
            return "TERRA ";
        std::string n(name->view());
        if (n.size() < 6)
            n.append(6 - n.size(), ' ');
        return n;
    };
    // Each number ends at the last column of its field; a text that runs
    // past a field start is kept apart from the next by one blank.
    std::size_t lineStart = log.size();
    // Pads so that the text ends at `lastColumn`: a 12-character number for column 37 starts after
    // 25 characters, so a line holding 18 gets 7 blanks. A line already longer than 25 gets one.
    const auto place = [&](int lastColumn, const std::string& text) {
        const std::size_t used = log.size() - lineStart;
        const std::size_t want = static_cast<std::size_t>(lastColumn) >= text.size() ? lastColumn - text.size() : 0;
        log.append(used < want ? want - used : (used > 0 ? 1 : 0), ' ');
        log += text;
    };
    const auto endLine = [&] {
        log += "\r\n";
        lineStart = log.size();
    };
    static constexpr int kSide[6] = {37, 54, 75, 93, 114, 131}; // K side: V re/mag, I re/mag, P or Q, loss
    static constexpr int mSide[6] = {37, 54, 75, 92, 113, 130}; // M side
    const TComplex vk = NodeComplex(v, k);
    const TComplex vm = NodeComplex(v, m);
    // Complex power is the voltage times the conjugate of the current, hence the negated imaginary
    // parts.
    const TComplex sk = vk * TComplex{currentK.Re, -currentK.Im};
    const TComplex sm = vm * TComplex{currentM.Re, -currentM.Im};
    // The loss is the sum of the powers at both ends, which holds with both currents counted into
    // the branch: 10 at K and -9 at M leave 1.
    const std::string lossP = num(sk.Re + sm.Re);
    const std::string lossQ = num(sk.Im + sm.Im);
    const auto fields = [&](const int (&at)[6], std::initializer_list<std::string> texts) {
        int q = 0;
        for (const std::string& t : texts)
            place(at[q++], t);
        endLine();
    };
    log += ' ';
    log += busName(k);
    fields(kSide, {num(vk.Re), num(CAbs(vk)), num(currentK.Re), num(CAbs(currentK)), num(sk.Re), lossP});
    fields(kSide, {num(vk.Im), num(deg(vk)), num(currentK.Im), num(deg(currentK)), num(sk.Im), lossQ});
    endLine();
    log.append(12, ' ');
    log += busName(m);
    fields(mSide, {num(vm.Re), num(CAbs(vm)), num(currentM.Re), num(CAbs(currentM)), num(sm.Re), lossP});
    fields(mSide, {num(vm.Im), num(deg(vm)), num(currentM.Im), num(deg(currentM)), num(sm.Im), lossQ});
    endLine();
}

// A single part that is not passive makes the whole kWatched. Null parts are skipped, and an empty
// list is passive.
TSolverComp::TEnergyRole TSolverComp::CompositeRole(const std::vector<const TSolverComp*>& parts) {
    for (const TSolverComp* p : parts)
        if (p && p->EnergyRole() != TEnergyRole::kPassive)
            return TEnergyRole::kWatched;
    return TEnergyRole::kPassive;
}

} // namespace rz::solver
