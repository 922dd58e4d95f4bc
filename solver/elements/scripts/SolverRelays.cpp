/*
 * Runs eleven protective relay models, chosen by the support name of the drawn component. The
 * constructor takes the settings of the kind from a table, Prepare checks the data and sizes the
 * ring buffers and the record table, and RunStep hands each active step to the measuring method of
 * the kind. Those methods share Timers and TripLevels, whose layout depends on the kind, and the
 * latch NotTripped, which starts true and which nothing here sets back once it is cleared. Prepare
 * has to come before the first RunStep, because the measuring methods index buffers and divide by
 * data that it has set up or tested.
 */
#include "solver/elements/scripts/SolverRelays.h"

#include "common/ComponentName.h"
#include "common/CardField.h"
#include "solver/CompNames.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace rz::solver {

namespace relays_detail {


// blockPos is the zero-based input that carries the blocking signal. startItem is the one-based
// data item with the time up to which the relay stays idle.
struct KindRow {
    const char* name;
    uint8_t kind;
    int32_t blockPos;
    int startItem;
};

// The names stand in capitals because the constructor compares them with an upper-cased support
// name. A name found nowhere in this table leaves BlockPos at -1, so no block input is ever read.
constexpr KindRow kKinds[] = {
    {"W1RELAY51", TSolverRelays::k51, 3, 4},     {"W1RELAY51I", TSolverRelays::k51I, 3, 7},
    {"W1RELAY21P", TSolverRelays::k21P, 6, 31},  {"W1RELAY21C", TSolverRelays::k21C, 6, 16},
    {"W1RELAY27", TSolverRelays::k27, 3, 10},    {"W1RELAY59", TSolverRelays::k59, 3, 10},
    {"W1RELAY67N", TSolverRelays::k67N, 6, 14},  {"W1RELAY81", TSolverRelays::k81, 3, 7},
    {"W1RELAY87L", TSolverRelays::k87L, 24, 11}, {"W1RELAY87T", TSolverRelays::k87T, 24, 11},
    {"W1RELAY87TT", TSolverRelays::k87TT, 9, 18},
};

// Ceil of a ratio, where one a hair above a whole number counts as it.
int32_t CeilCount(double x) { return static_cast<int32_t>(std::ceil(x - 1e-9)); }

} // namespace relays_detail

using namespace relays_detail;

// The data must already be readable through GetData when this body runs, since TStart is taken
// from them here.
TSolverRelays::TSolverRelays(TRunContext& run, const TDrawnData& comp)
    : TSolverCustomScript(run, comp), itemNames_(comp.DataNames)
{
    for (std::size_t i = 0; i < comp.DataNames.size() && i < comp.Data.size(); ++i)
        if (TrimmedUpper(comp.DataNames[i]) == "DOWNSAMPL") {
            const double x = comp.Data[i];
            // RunStep divides by this number, so it is kept at 1 or more: 2.6 becomes 3, while 0
            // and a value that is not finite give 1.
            DownSample = std::isfinite(x) ? static_cast<int32_t>(std::max(1.0, std::nearbyint(x))) : 1;
            break;
        }
    // Support names are compared upper-cased, like every other kind's.
    const std::string name = BareSupportName(comp.SupportName);
    for (const KindRow& r : kKinds)
        if (name == r.name) {
            ScriptKind = r.kind;
            BlockPos = r.blockPos;
            TStart = GetData(r.startItem);
        }
}

// Stops the set-up with an error that gives the item's name, or its one-based number where the
// drawing has no name for it. With positive set the value must be finite and above 0, otherwise it
// only has to differ from 0.
void TSolverRelays::checkData(int item, bool positive) const
{
    const double x = GetData(item);
    if (positive ? (x > 0 && std::isfinite(x)) : x != 0)
        return;
    const std::size_t at = static_cast<std::size_t>(item - 1);
    const std::string name =
        at < itemNames_.size() && !itemNames_[at].empty() ? itemNames_[at] : "number " + std::to_string(item);
    throw ESolverError("Component " + common::IdOrNoId(Id) + ": its data item " + name +
                       (positive ? " must be a positive number." : " must not be 0."));
}

void TSolverRelays::Prepare()
{
    TSolverCustomScript::Prepare();
    const double dt = SampleDt;
    const double tmax = WorkSpace ? WorkSpace->TMax : 0.0;
    BlockUsed = false;
    // A block terminal counts only if it has a node and is driven by a TACS or MODELS signal.
    // Connected to any other kind of node it is ignored.
    if (BlockPos >= 0 && BlockPos < static_cast<int>(InputKinds.size()) && NodeIndex(BlockPos) >= 0) {
        const TScriptNodeKind k = InputKinds[static_cast<std::size_t>(BlockPos)];
        BlockUsed = k == TScriptNodeKind::nkTACS || k == TScriptNodeKind::nkMODELS;
    }
    // Cells start at 0, and a row that the run never writes keeps its zeros in the final text.
    auto table = [&](int32_t rows, std::size_t cols) {
        RecTable.assign(static_cast<std::size_t>(std::max(rows, 0)), std::vector<float>(cols, 0.0f));
    };
    // One row for every DownSample steps and two to spare: 0.1 s at a step of 1 ms with a divider
    // of 10 gives 10 + 2 = 12 rows.
    const int32_t rows = dt > 0 ? CeilCount(tmax / dt / DownSample) + 2 : 2;
    switch (ScriptKind) {
    case k51:
    case k51I:
        checkData(1, false);
        table(rows, 7);
        break;
    case k87L:
    case k87T:
        // A harmonic ratio of 0 (or below) would block the relay for good.
        checkData(9, true);
        table(rows, 8);
        break;
    case k21P:
    case k21C:
    case k81: table(rows, 8); break;
    case k27:
    case k59:
        checkData(1, false);
        checkData(2, false);
        checkData(3, false);
        table(rows, 8);
        // The nominal phase-to-phase value is given in thousands, the pick-ups in percent of the
        // phase value: 110 gives 63509, and a pick-up of 80 then lies at 50807.
        VnomPh = GetData(1) * 1000 / std::sqrt(3.0);
        Pick1 = GetData(2) * VnomPh / 100;
        Pick2 = GetData(3) * VnomPh / 100;
        break;
    case k87TT:
        // Items 6 to 8 divide the currents of the three windings, and the reciprocal of item 16 is
        // the length of a cycle.
        for (int w = 6; w <= 8; ++w)
            checkData(w, false);
        checkData(16, true);
        table(rows, 8);
        break;
    default: RecTable.clear(); break;
    }
    if (ScriptKind == k21P) {
        // A zone whose vertices run clockwise (or lie on a line) holds no
        // point at all: the relay would never see a fault in it.
        for (int zone = 1; zone <= 3; ++zone) {
            // A zone takes eight items, two coordinates for each of four vertices, so the zones
            // start at items 4, 12 and 20.
            const int k = 4 + 8 * (zone - 1);
            double twiceArea = 0;
            for (int e = 0; e < 4; ++e) {
                const int a = k + 2 * e, b = k + 2 * ((e + 1) % 4);
                // The sum of the cross products of neighbouring vertices is twice the signed area,
                // positive when they run counter-clockwise: (0,0), (1,0), (1,1), (0,1) gives 0 + 1
                // + 1 + 0 = 2.
                twiceArea += GetData(a) * GetData(b + 1) - GetData(b) * GetData(a + 1);
            }
            if (!(twiceArea > 0))
                throw ESolverError("Component " + common::IdOrNoId(Id) + ": the vertices of zone " +
                                   std::to_string(zone) + " (data " + std::to_string(k) + " to " +
                                   std::to_string(k + 7) + ") must enclose an area, given counter-clockwise.");
        }
    }
    // The radii are items 6, 9 and 12.
    if (ScriptKind == k21C)
        for (int zone = 1; zone <= 3; ++zone)
            checkData(3 * zone + 3, true);
    if (ScriptKind == k67N && !(GetData(6) > GetData(5)))
        throw ESolverError("Component " + common::IdOrNoId(Id) +
                           ": the angle window's upper bound (data 6) must lie above its lower bound (data 5).");
    if (ScriptKind == k21C) {
        const double phi = std::atan2(GetData(14), GetData(13));
        for (int i = 1; i <= 3; ++i) {
            const int k = 3 * i;
            auto& c = ZoneCenters[static_cast<std::size_t>(i - 1)];
            // A first coordinate below 0 asks for a circle through the origin: its centre is put
            // one radius away along the direction given by items 13 and 14. With 3 and 4 there and
            // a radius of 10 the centre is (6, 8).
            if (GetData(k + 1) >= 0)
                c = {GetData(k + 1), GetData(k + 2)};
            else
                c = {std::cos(phi) * GetData(k + 3), std::sin(phi) * GetData(k + 3)};
        }
    }
    if (ScriptKind == k67N) {
        checkData(2, true);
        checkData(9, true);
        const double f = GetData(2), fs = GetData(9);
        // The sampling interval is rounded up to whole steps, so it is never shorter than the one
        // asked for: 1000 samples per second at a step of 0.3 ms gives 3.33, hence 4 steps or 1.2
        // ms.
        Decimation = std::max(1, CeilCount(1 / (fs * dt)));
        SampleDt = Decimation * dt;
        Omega = 2 * kPi * f;
        SamplesPerCycle = fs / f;
        const double whole = std::trunc(SamplesPerCycle);
        const double same = std::max(1e-12 * std::min(std::fabs(SamplesPerCycle), std::fabs(whole)), 1e-12);
        if (std::fabs(SamplesPerCycle - whole) > same) {
            // This only warns; the run goes on with the ratio as it is.
            LogLine("%%%WARNING in W1RELAY67N: SAMPLEFREQ/FREQ is not an integer number");
            NoteNotAsDrawn("SAMPLEFREQ/FREQ is not an integer number");
        }
        // Eight points spread evenly over one cycle, as ages: at 50 Hz they are 0, 2.5 ms and so
        // on up to 17.5 ms.
        for (int k = 0; k < 8; ++k)
            SampleOffsets[static_cast<std::size_t>(k)] = k / (8 * f);
        // Sized only now, because the relay records at the stretched sampling interval and not at
        // the step of the run.
        table(CeilCount(tmax / (SampleDt * DownSample)) + 2, 4);
        // One cycle of samples and two to spare, 22 cells at 50 Hz and 1 ms. earthFault expects
        // the voltage in the first buffer and the current in the second.
        const auto cells = static_cast<int32_t>(std::lround(1 / (f * SampleDt))) + 2;
        AddBuffer(cells, SampleDt);
        AddBuffer(cells, SampleDt);
        ZeroSeqV = {};
        ZeroSeqI = {};
    }
    if (ScriptKind == k87L) {
        // TDELAY is the age of side 1's phasors when they arrive from the far
        // end. A phasor is referred to the run's time, so a steady current's
        // phasor is the same number however late it arrives: nothing is
        // turned. Side 2 is held back by the same time instead, so that both
        // ends are compared at one instant also while the currents change.
        SideFactor = 1;
        SideShift = 0;
        const double delay = GetData(7);
        if (!(delay >= 0) || !std::isfinite(delay))
            throw ESolverError("Component " + common::IdOrNoId(Id) + ": its data item " +
                               (itemNames_.size() >= 7 && !itemNames_[6].empty() ? itemNames_[6] : std::string("number 7")) +
                               " (the delay of side 1's phasors) must be 0 or more seconds.");
        // The delay in whole steps and two to spare: 5 ms at a step of 1 ms needs 7 cells. Each of
        // side 2's twelve inputs gets a buffer of its own, in input order.
        const auto cells = static_cast<int32_t>(std::ceil(delay / dt - 1e-9)) + 2;
        for (int k = 0; k < 12; ++k)
            AddBuffer(cells, dt);
        // Makes the next holdSideTwo fill the new buffers with its first sample.
        sideTwoFilled_ = false;
    }
    if (ScriptKind == k87T) {
        SideFactor = GetData(7);
        SideShift = GetData(8) * kPi / 180;
    }
    if (ScriptKind == k87TT) {
        for (int w = 1; w <= 3; ++w) {
            const double th = GetData(8 + w) * kPi / 180;
            // The three coefficients add up to g. So g = 1 passes the part common to all phases
            // and g = 0 removes it: at an angle of 0 they are 1, 0, 0 in the first case and 2/3,
            // -1/3, -1/3 in the second.
            const double g = GetData(11 + w) <= 0 ? 1 : 0;
            double* c = &WindingCoeffs[static_cast<std::size_t>(3 * (w - 1))];
            c[0] = (2 * std::cos(th) + g) / 3;
            c[1] = (2 * std::cos(th + 2 * kPi / 3) + g) / 3;
            c[2] = (2 * std::cos(th - 2 * kPi / 3) + g) / 3;
        }
        // One cell more than the steps in a cycle, since instantaneousDifferential reads ages 0 up
        // to and including a full cycle.
        const auto cells = static_cast<int32_t>(std::lround(1 / (GetData(16) * dt))) + 1;
        for (int p = 0; p < 3; ++p)
            AddBuffer(cells, dt);
        // With 0 here the first cycle of the run would count as one in which the relay had just
        // operated.
        lastOperate_.fill(-std::numeric_limits<double>::infinity());
    }
    if (ScriptKind != k67N)
        SampleDt = dt;
}

// BlockUsed is tested first so that the input is not read through a BlockPos of -1.
bool TSolverRelays::BlockActive() const { return BlockUsed && GetInput(BlockPos) > 0; }

// The cross product of the edge from a to b with the line from a to the point: above 0 when the
// point lies to the left of the edge, 0 when it lies on its line. For a = (0,0), b = (1,0) and the
// point (0,1) it is 1.
double TSolverRelays::EdgeSide(double px, double py, double ax, double ay, double bx, double by)
{
    return (py - ay) * (bx - ax) - (by - ay) * (px - ax);
}

// A point on the boundary counts as outside for both shapes. The quadrilateral test asks the point
// to lie to the left of all four edges, which is why Prepare insists on counter-clockwise vertices
// and why the outline should be convex.
bool TSolverRelays::insideZone(int zone, double r, double x) const
{
    if (ScriptKind == k21C) {
        const auto& c = ZoneCenters[static_cast<std::size_t>(zone - 1)];
        const double radius = GetData(3 * zone + 3);
        return (r - c[0]) * (r - c[0]) + (x - c[1]) * (x - c[1]) < radius * radius;
    }
    const int k = 4 + 8 * (zone - 1);
    for (int e = 0; e < 4; ++e) {
        const int a = k + 2 * e, b = k + 2 * ((e + 1) % 4);
        if (!(EdgeSide(r, x, GetData(a), GetData(a + 1), GetData(b), GetData(b + 1)) > 0))
            return false;
    }
    return true;
}

// Timers and ZoneFlags hold zone 1 in elements 0 to 2, zone 2 in 3 to 5 and zone 3 in 6 to 8. The
// zones are nested: an inner one is looked at only while the next outer one holds the point, so
// all timers of a lasting inner fault run together.
void TSolverRelays::distancePhase(int p)
{
    const double r = GetInput(p), x = GetInput(p + 3);
    const double d = SampleDt;
    const auto z1 = static_cast<std::size_t>(p), z2 = z1 + 3, z3 = z1 + 6;
    if (insideZone(3, r, x)) {
        ZoneFlags[z3] = true;
        Timers[z3] += d;
    } else {
        // Outside the outer zone the phase starts all its zones afresh.
        for (std::size_t z : {z1, z2, z3}) {
            ZoneFlags[z] = false;
            Timers[z] = 0;
        }
    }
    if (ZoneFlags[z3] && insideZone(2, r, x)) {
        ZoneFlags[z2] = true;
        Timers[z2] += d;
    } else {
        // Leaving zone 2 clears zone 1 as well, while the timer of zone 3 goes on.
        ZoneFlags[z2] = ZoneFlags[z1] = false;
        Timers[z2] = Timers[z1] = 0;
    }
    if (ZoneFlags[z2] && insideZone(1, r, x)) {
        ZoneFlags[z1] = true;
        Timers[z1] += d;
    } else {
        ZoneFlags[z1] = false;
        Timers[z1] = 0;
    }
    // The outermost zone whose time has run out decides. With times of 0.1, 0.3 and 0.6 s a fault
    // that stays in zone 1 shows 1, then 2, then 3. While no time has run out the level keeps its
    // last value, and only leaving zone 3 brings it back to 0.
    int32_t& level = TripLevels[z1];
    if (!ZoneFlags[z3])
        level = 0;
    else if (Timers[z3] > GetData(3))
        level = 3;
    else if (Timers[z2] > GetData(2))
        level = 2;
    else if (Timers[z1] > GetData(1))
        level = 1;
}

// Times how long the current stays above the pick-up in item 1. The trip level is set here but
// never taken back, so it outlasts the fault.
void TSolverRelays::overcurrentPhase(int p)
{
    const double m = std::fabs(GetInput(p) / GetData(1));
    double& timer = Timers[static_cast<std::size_t>(p)];
    const double d = SampleDt;
    if (m > 1) {
        timer += d;
        // The inverse-time limit shrinks as the current grows. With items 2 to 5 at 1, 8, 0.5 and
        // 2, three times the pick-up gives 8 / (9 - 1) + 0.5 = 1.5 s. It is worked out afresh from
        // the present current and compared with the whole time since pick-up.
        const double top =
            ScriptKind == k51 ? GetData(2) : GetData(2) * (GetData(3) / (std::pow(m, GetData(5)) - 1) + GetData(4));
        if (timer > top)
            TripLevels[static_cast<std::size_t>(p)] = 1;
        return;
    }
    // Below the pick-up the timer runs backwards and drops to 0 once it is under a limit. For the
    // definite-time relay that is its own delay, so a time not yet run out is lost at once. For
    // the inverse-time relay the limit is item 2 times item 6 over 1 - m * m: with 1, 6 and m =
    // 0.5 it is 8 s.
    timer -= d;
    if (ScriptKind == k51) {
        if (timer < GetData(2))
            timer = 0;
    } else if (m == 1) {
        // The reset rule's limit at the pick-up itself.
        timer = 0;
    } else if (timer < GetData(2) * GetData(6) / (1 - m * m)) {
        timer = 0;
    }
}

// Runs two independent stages on one phase, the first with Timers 0 to 2, the second with 3 to 5.
// A stage drops out in the very step in which the voltage is back, since nothing holds its result.
void TSolverRelays::voltagePhase(int p)
{
    const double v = GetInput(p);
    auto stage = [&](double pick, double& timer, long curve, double m, double td) {
        // How far the voltage's magnitude lies beyond the pick-up, as a part
        // of it: below it for the under-voltage relay, above it for the
        // over-voltage one. The sign of a sample says nothing of its level.
        const double u = ScriptKind == k27 ? 1 - std::fabs(v) / pick : std::fabs(v) / pick - 1;
        // Curve 1 gives a time inversely proportional to the excess: a multiplier of 0.5 and a
        // voltage 20 percent beyond the pick-up give 2.5 s. Numbers other than 1 and 2 select the
        // fixed delay.
        double top = td;
        if (curve == 1)
            top = m / u;
        else if (curve == 2)
            top = m * 480 / ((32 * u - 0.5) * (32 * u - 0.5)) + 0.055;
        // The under-voltage stage also picks up exactly at its limit. There u is 0, so with curve
        // 1 and a positive multiplier the required time is infinite and the stage does not trip.
        const bool picked = ScriptKind == k27 ? std::fabs(v) <= pick : std::fabs(v) > pick;
        if (!picked) {
            timer = 0;
            return false;
        }
        timer += SampleDt;
        return timer >= top;
    };
    const auto a = static_cast<std::size_t>(p), b = a + 3;
    const bool s1 = stage(Pick1, Timers[a], std::lround(GetData(6)), GetData(8), GetData(4));
    const bool s2 = stage(Pick2, Timers[b], std::lround(GetData(7)), GetData(9), GetData(5));
    // The level tells the stages apart: 1 for the first, 2 for the second, 3 for both.
    TripLevels[a] = (s1 ? 1 : 0) + (s2 ? 2 : 0);
    LongestTimer[a] = std::max(Timers[a], Timers[b]);
}

void TSolverRelays::frequencyPhase(int p)
{
    struct Band {
        int limit;
        std::size_t timers;
        int time;
        int32_t level;
    };
    static constexpr Band kBands[] = {{4, 3, 6, -2}, {2, 0, 5, -1}, {3, 9, 6, 2}, {1, 6, 6, 1}};
    const double f = GetInput(p);
    const auto a = static_cast<std::size_t>(p);
    bool any = false;
    for (const Band& band : kBands) {
        if (!(f <= GetData(band.limit)))
            continue;
        double& timer = Timers[band.timers + a];
        timer += SampleDt;
        if (timer >= GetData(band.time))
            TripLevels[a] = band.level;
        any = true;
        break;
    }
    if (!any)
        Timers.fill(0);
    LongestTimer[a] = std::max({Timers[a], Timers[a + 3], Timers[a + 6], Timers[a + 9]});
}

// Forms the zero-sequence voltage and current, estimates their phasors at the frequency in item 2
// and trips when the current is high enough and the angle between them stays in the window. Both
// samples are stored first, because the estimates read the buffers from the newest value back.
void TSolverRelays::earthFault(double t)
{
    TRingBuffer& bv = *Buffers.Items(0);
    TRingBuffer& bi = *Buffers.Items(1);
    bv.SetNext(true, (GetInput(0) + GetInput(1) + GetInput(2)) / 3);
    bi.SetNext(true, (GetInput(3) + GetInput(4) + GetInput(5)) / 3);
    const double f = GetData(2);
    const double wt = Omega * t;
    if (std::lround(GetData(12)) == 0) {
        auto full = [&](TRingBuffer& b, double factor, std::array<double, 2>& out) {
            double x[8];
            for (int k = 0; k < 8; ++k)
                x[k] = b.Delayed(1, SampleOffsets[static_cast<std::size_t>(k)]);
            // Samples half a cycle apart have opposite weights, so the eight products of the
            // Fourier sum reduce to these four differences, with the weights 1 and root 2 half.
            const double a = x[0] - x[4], bb = x[2] - x[6], c = x[1] - x[5], d = x[3] - x[7];
            const double cc = a + kRoot2Half * (c - d);
            const double ss = bb + kRoot2Half * (c + d);
            // Turning by the present angle refers the phasor to time 0, so it stands still in the
            // steady state: an input of cos(wt) gives cc = 4 cos(wt) and ss = 4 sin(wt), hence 1
            // and 0 at any t with a factor of 1.
            out[0] = factor * (cc * std::cos(wt) + ss * std::sin(wt)) / 4;
            out[1] = factor * (ss * std::cos(wt) - cc * std::sin(wt)) / 4;
        };
        full(bv, GetData(10), ZeroSeqV);
        full(bi, GetData(11), ZeroSeqI);
    } else {
        auto recursive = [&](TRingBuffer& b, std::array<double, 2>& out) {
            // Only the sample that enters the cycle and the one that leaves it change the sum. A
            // periodic input makes the difference 0 and the phasor stays put. The result is built
            // up from step to step, which is why Prepare sets both phasors to 0.
            const double dx = b.Newest() - b.Delayed(1, 1 / f);
            out[0] += 2 / SamplesPerCycle * dx * std::cos(wt);
            out[1] -= 2 / SamplesPerCycle * dx * std::sin(wt);
        };
        recursive(bi, ZeroSeqI);
        recursive(bv, ZeroSeqV);
    }
    const double iMag = std::hypot(ZeroSeqI[0], ZeroSeqI[1]);
    const double vMag = std::hypot(ZeroSeqV[0], ZeroSeqV[1]);
    const double delta = std::atan2(ZeroSeqV[1], ZeroSeqV[0]) - std::atan2(ZeroSeqI[1], ZeroSeqI[0]);
    const double deg = delta * 180 / kPi;
    // At or below the limit the start timer begins again and the direction is not judged in this
    // step.
    if (!(iMag > 10 * GetData(1) * GetData(3) / std::sqrt(3.0))) {
        OverTimer = 0;
        return;
    }
    OverTimer += SampleDt;
    if (OverTimer > GetData(8))
        Started = true;
    // The window is a sector of the circle: the difference is taken on it,
    // whatever turn the two phasors' own angles lie in.
    double past = std::fmod(deg - GetData(5), 360.0);
    // std::fmod keeps the sign of its first argument. With a window from 150 to 210 degrees, an
    // angle of -170 gives -320, then 40, which is less than 60 and so inside.
    if (past < 0)
        past += 360;
    if (vMag > GetData(4) && past > 0 && past < GetData(6) - GetData(5)) {
        DirTimer += SampleDt;
        if (DirTimer > GetData(7))
            NotTripped = false;
    } else {
        DirTimer = 0;
    }
}

// The differential current needed to operate, as two straight lines over the restraint that meet
// at the knee. With slopes 0.2 and 0.5, base 0.3 and knee 2 it is 0.5 at a restraint of 1, 0.7 at
// the knee and 1.7 at 4.
double TSolverRelays::threshold(double r) const
{
    const double s1 = GetData(1), s2 = GetData(2), base = GetData(3), knee = GetData(4);
    return r < knee ? s1 * r + base : s2 * r + base - (s2 - s1) * knee;
}

// The inputs come in groups of three phases: real and imaginary parts of side 1's fundamental and
// harmonic, then the same for side 2. Side 1 is scaled and turned before the two sides are added,
// so currents that are equal and opposite after that cancel.
void TSolverRelays::phasorDifferential(int p)
{
    using C = std::complex<double>;
    // For the line relay, side 2 comes from the values that holdSideTwo has stored in the same
    // step, not from the inputs.
    auto in = [&](int re, int im) {
        if (ScriptKind == k87L && re >= 12)
            return C{heldSideTwo_[static_cast<std::size_t>(re - 12 + p)], heldSideTwo_[static_cast<std::size_t>(im - 12 + p)]};
        return C{GetInput(re + p), GetInput(im + p)};
    };
    const C i1f = in(0, 3), i1h = in(6, 9), i2f = in(12, 15), i2h = in(18, 21);
    const C rot = SideFactor * std::polar(1.0, -SideShift);
    const C a = rot * i1f, b = rot * i1h;
    const auto k = static_cast<std::size_t>(p);
    Differential[k] = std::abs(i2f + a);
    const double dh = std::abs(i2h + b);
    Restraint[k] = std::abs(i2f) + std::abs(a);
    // No differential, no harmonic ratio to block on.
    if (Differential[k] != 0 && 100 * dh / Differential[k] >= GetData(9)) {
        // Blocking takes the level back but leaves the timer where it is. A harmonic of 0.4 in a
        // differential current of 2 is 20 percent and blocks with a limit of 15.
        TripLevels[k] = 0;
        return;
    }
    if (Differential[k] > threshold(Restraint[k])) {
        Timers[k] += SampleDt;
        if (Timers[k] > GetData(5))
            TripLevels[k] = 1;
    } else {
        Timers[k] = 0;
        // The level falls with the current, but a trip already latched in NotTripped stays.
        TripLevels[k] = 0;
    }
}

// Works on samples instead of phasors: the currents of three windings are turned to a common
// reference, divided by their bases and added up for each phase.
void TSolverRelays::instantaneousDifferential(double t)
{
    const double d = SampleDt;
    // Kept before the sums are cleared, because the slope below needs the value of the step
    // before.
    PrevDifferential = Differential;
    Differential = {};
    Restraint = {};
    for (int w = 1; w <= 3; ++w) {
        const int at = 3 * (w - 1);
        const double ia = GetInput(at), ib = GetInput(at + 1), ic = GetInput(at + 2);
        const double base = GetData(5 + w);
        const double* c = &WindingCoeffs[static_cast<std::size_t>(at)];
        // The three phases use the same coefficients, shifted round by one place each time.
        Differential[0] += (c[0] * ia + c[1] * ib + c[2] * ic) / base;
        Differential[1] += (c[2] * ia + c[0] * ib + c[1] * ic) / base;
        Differential[2] += (c[1] * ia + c[2] * ib + c[0] * ic) / base;
        Restraint[0] += std::fabs(ia) / base;
        Restraint[1] += std::fabs(ib) / base;
        Restraint[2] += std::fabs(ic) / base;
    }
    // The number of steps in a cycle, which matches the buffer size chosen in Prepare.
    const auto k = static_cast<int32_t>(std::lround(1 / (GetData(16) * d)));
    for (std::size_t p = 0; p < 3; ++p) {
        TRingBuffer& b = *Buffers.Items(static_cast<int>(p));
        b.SetNext(true, std::fabs(PrevDifferential[p] - Differential[p]) / d);
        // Ages of whole steps read the cells themselves.
        double flat = 0;
        for (int32_t j = 0; j <= k; ++j)
            if (b.Back(j) < GetData(15))
                flat += d;
        // Slopes below item 15 for a quarter of a cycle or more block the phase. At 50 Hz and a
        // step of 1 ms, 6 such samples give 0.3 and block, while 4 give 0.2 and do not.
        if (GetData(16) * flat >= 0.25) {
            TripLevels[p] = 0;
            continue;
        }
        // An alternating differential current stands beyond the threshold
        // in part of each cycle only: the relay operates while it did so
        // within the last cycle, in either direction, and drops off after
        // a whole cycle without.
        if (std::fabs(Differential[p]) > threshold(Restraint[p]))
            lastOperate_[p] = t;
        if (t - lastOperate_[p] < 1 / GetData(16)) {
            Timers[p] += d;
            if (Timers[p] > GetData(5))
                TripLevels[p] = 1;
        } else {
            Timers[p] = 0;
            TripLevels[p] = 0;
        }
    }
}

// Builds one row whose width matches the table made in Prepare for the kind: 8 cells for distance,
// voltage and frequency, 7 for overcurrent, 4 for the earth fault. The latch cell is 1 as long as
// the relay has not tripped.
std::vector<float> TSolverRelays::record(double t) const
{
    const float latch = NotTripped ? 1.0f : 0.0f;
    std::vector<float> row;
    switch (ScriptKind) {
    case k21P:
    case k21C:
        for (int p = 0; p < 3; ++p) {
            row.push_back(static_cast<float>(GetInput(p)));
            row.push_back(static_cast<float>(GetInput(p + 3)));
        }
        row.push_back(latch);
        row.push_back(static_cast<float>(t));
        break;
    case k51:
    case k51I:
        for (int p = 0; p < 3; ++p) {
            row.push_back(static_cast<float>(GetInput(p)));
            row.push_back(static_cast<float>(Timers[static_cast<std::size_t>(p)]));
        }
        row.push_back(latch);
        break;
    case k27:
    case k59:
    case k81:
        for (int p = 0; p < 3; ++p) {
            const double x = GetInput(p);
            row.push_back(static_cast<float>(ScriptKind == k81 ? x : x / VnomPh));
            row.push_back(static_cast<float>(LongestTimer[static_cast<std::size_t>(p)]));
        }
        row.push_back(latch);
        row.push_back(static_cast<float>(t));
        break;
    case k67N: {
        const double vMag = std::hypot(ZeroSeqV[0], ZeroSeqV[1]);
        const double delta = std::atan2(ZeroSeqV[1], ZeroSeqV[0]) - std::atan2(ZeroSeqI[1], ZeroSeqI[0]);
        // The voltage phasor as seen from the current: its magnitude at the angle between the two,
        // in rectangular form.
        row = {static_cast<float>(vMag * std::cos(delta)), static_cast<float>(vMag * std::sin(delta)), latch,
               static_cast<float>(t)};
        break;
    }
    default: break;
    }
    return row;
}

// Stores this step's side 2 inputs and reads back what they were one delay earlier. It must run
// once in each step, since the age of a cell is counted in steps.
void TSolverRelays::holdSideTwo()
{
    for (int k = 0; k < 12; ++k) {
        TRingBuffer& b = *Buffers.Items(k);
        const double x = GetInput(12 + k);
        // The past before the first sample is that sample: the phasor
        // members start from the steady state.
        if (!sideTwoFilled_)
            for (int32_t c = 0; c < b.Size; ++c)
                b.SetNext(true, x);
        b.SetNext(true, x);
        heldSideTwo_[static_cast<std::size_t>(k)] = b.Delayed(1, GetData(7));
    }
    sideTwoFilled_ = true;
}

bool TSolverRelays::RunStep(bool, double t, double, double, double fraction)
{
    Fraction = fraction;
    // Side 2 is sampled in every run, active or not, so that its held value
    // is there when the relay acts.
    if (ScriptKind == k87L)
        holdSideTwo();
    // An idle relay shows that it has not tripped, from the first step on,
    // as its model text does; blocked it keeps what it showed.
    if (t <= TStart || BlockActive()) {
        publish();
        return true;
    }
    switch (ScriptKind) {
    case k21P:
    case k21C:
        for (int p = 0; p < 3; ++p)
            distancePhase(p);
        break;
    case k51:
    case k51I:
        for (int p = 0; p < 3; ++p)
            overcurrentPhase(p);
        break;
    case k27:
    case k59:
        for (int p = 0; p < 3; ++p)
            voltagePhase(p);
        break;
    case k81:
        for (int p = 0; p < 3; ++p)
            frequencyPhase(p);
        break;
    case k67N: earthFault(t); break;
    case k87L:
    case k87T:
        for (int p = 0; p < 3; ++p)
            phasorDifferential(p);
        break;
    case k87TT: instantaneousDifferential(t); break;
    default: break;
    }
    // Only levels above 0 clear the latch. The earth-fault relay leaves the levels at 0 and clears
    // the latch itself.
    if (std::any_of(TripLevels.begin(), TripLevels.end(), [](int32_t l) { return l > 0; }))
        NotTripped = false;
    publish();
    if (RecCount % DownSample == 0) {
        // RecCount counts active steps only, so row 0 belongs to the first step after TStart and
        // blocked steps leave no gap. With a divider of 10 the counts 0, 10 and 20 fill rows 0, 1
        // and 2.
        const auto row = static_cast<std::size_t>(RecCount / DownSample);
        // A row beyond the table is not written.
        if (row < RecTable.size() && ScriptKind != k87L && ScriptKind != k87T && ScriptKind != k87TT)
            RecTable[row] = record(t);
    }
    ++RecCount;
    return true;
}

// Output 0 is 1 until the relay trips and 0 from then on.
void TSolverRelays::publish()
{
    SetOutput(0, NotTripped ? 1 : 0);
    if (ScriptKind == k67N) {
        // Started shows until the relay trips; the levels stay unused.
        SetOutput(1, Started && NotTripped ? 1 : 0);
        SetOutput(2, 0);
        SetOutput(3, 0);
    } else {
        for (int p = 0; p < 3; ++p)
            SetOutput(p + 1, TripLevels[static_cast<std::size_t>(p)]);
    }
}

// Writes one line for each row of the table, including those still filled with zeros, with a blank
// after each number.
std::string TSolverRelays::RecordText() const
{
    std::string text;
    for (const auto& row : RecTable) {
        for (float cell : row)
            text += cardfield::General(static_cast<double>(cell), 15, 0) + " ";
        text += "\r\n";
    }
    return text;
}

void TSolverRelays::StoreResults(int)
{
    // Without a write-back target or a drawn component there is nothing to store into.
    TDrawingWriteBack* w = Thread ? Thread->WriteBack : nullptr;
    if (!w || !DrawComp)
        return;
    // A run that did not reach its end leaves no record table.
    w->SetModelWriteText(DrawComp, Thread->NoResult ? std::string() : RecordText());
}

} // namespace rz::solver
