/*
 * Runs two-terminal nonlinear branches from a point list of current against voltage or flux, or of
 * resistance against time. Prepare turns the points into straight segments, or into power laws for
 * an arrester. The segment kinds then stand in the matrix as a conductance with a history current:
 * TimeStep injects the history, FindStateChange looks for a crossed break and notes it in
 * PendingChange, and ChangeState applies it and corrects the matrix. The compensated kinds are
 * evaluated in IterateNonlinear instead, and resistances that vary with time are restamped in
 * StepTimeVarying. SegmentG must match the conductance in the matrix, because later stamps are
 * differences to it.
 */
#include "SolverNLinBranch.h"

#include "common/ComponentName.h"
#include "numerics/NumberText.h"
#include "solver/Stamps.h"
#include "transformers/XfmrUtility.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>

namespace rz::solver {
namespace {

using enum TCompName;


std::string Format(const char* format, double x) {
    // The format must hold exactly one conversion for a double. Longer text is cut to the buffer.
    char buf[48];
    std::snprintf(buf, sizeof buf, format, x);
    return buf;
}
std::string Short(double x) { return numtext::Number(x, {7, true}); }

// The last line of a curve utility's message, without its full stop.
std::string ReasonOf(std::string_view text) {
    // A message of several lines gives its last one, and a message without a line break is taken
    // whole. The stripped full stops and spaces let the caller put the reason into a sentence of
    // its own.
    const auto line = text.find_last_of('\n');
    std::string why(line == std::string_view::npos ? text : text.substr(line + 1));
    while (!why.empty() && (why.back() == '.' || why.back() == ' '))
        why.pop_back();
    return why;
}

} // namespace

void TSolverNLinBranch::TakeLibraryForm(TDrawnData& comp) {
    const std::string name = BareSupportName(comp.SupportName);
    if (name != "MOV" && name != "MOV_3")
        return;
    constexpr std::size_t kItems = 6;
    // Cutting or padding to six items makes the added I_min item 7 however many items the drawing
    // gives. The arrester fit reads it there as GetData(7).
    comp.Data.resize(kItems, 0.0);
    comp.DataNames.resize(kItems);
    comp.Data.push_back(0.001);
    comp.DataNames.emplace_back("I_min");
    if (name == "MOV_3" && !comp.Nodes.empty())
        comp.NumPhases = std::max(static_cast<int>(comp.Nodes.front().PhaseNames.size()), 1);
}

TSolverNLinBranch::TSolverNLinBranch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, options) {
    UseArena("TSolverNLinBranch");
    const int n = NumPhases;
    const auto nn = static_cast<std::size_t>(n);
    // The third group of nodes carries the controlling signal of each phase, which
    // IterateNonlinear reads as the resistance at position 2 * n + k.
    if (Kind == cnTACSRES && NodeCount() > 2 * n)
        for (int k = 0; k < n; ++k)
            if (TNodeRef* r = NodeRefs[static_cast<std::size_t>(2 * n + k)]; r->Kind != 14)
                r->Kind = 7;
    // Three values for each phase: for the segment kinds the history current, the flux and the
    // branch current. A cnNLIND93 branch uses the first two for its iteration instead: the last
    // voltage and the scaled flux plus voltage. The third value is the current there too.
    SetStateCount(3 * n);
    SegmentG.UseArena(Arena());
    SegmentG.assign(nn, 0.0);
    SteadyY.assign(nn, TComplex{});
    SwitchTime.assign(nn, 0.0);
    Active.assign(nn, 0);
    LoopReady.assign(nn, 0);
    OnMajorLoop.assign(nn, 0);
    PendingChange.assign(nn, TSwap::swStay);
    Segment.assign(nn, 0);
    // For the hysteretic inductor this is the segment of the rising side, with Segment for the
    // falling side. A cnNLRES92 resistor counts its flashovers in it.
    UpSegment.assign(nn, 0);
    // Both kinds need the loop data, since Prepare turns a cnTARSK98 branch into a cnNLIND96 one.
    if (Kind == cnNLIND96 || Kind == cnTARSK98)
        for (auto* v : {&PrevReversalFlux, &ReversalFlux, &PrevDownOffset, &DownOffset, &PrevUpOffset, &UpOffset,
                        &OffsetSlope, &OffsetBase})
            v->assign(nn, 0.0);
    Dynamic = true;
    Compensated = Kind == cnNLRES92 || Kind == cnNLIND93 || Kind == cnMOVN || Kind == cnTACSRES;
    // An arrester has events only through its series gap; without the gap its curve is solved by
    // iteration alone.
    HasEvents = (!Compensated && SegmentKind()) || GappedArrester();
    Recorded = Output != 0;
    supportName_ = BareSupportName(comp.SupportName);
}

bool TSolverNLinBranch::GappedArrester() const { return Kind == cnMOVN && DataCount() >= 2 && GetData(2) > 0; }

bool TSolverNLinBranch::TimeVarying() const { return Kind == cnNLINR_T || Kind == cnNLRES91; }

void TSolverNLinBranch::Refuse(const std::string& why) const {
    throw ESolverError("Component " +
                       common::ComponentHead(Id, supportName_.empty() ? std::string(CompNameText(Kind)) : supportName_) +
                       ": " + why + ".");
}

double TSolverNLinBranch::ResistanceAt(double t) const {
    const int np = PointCount();
    // The resistance is held at the end values outside the given times and interpolated between
    // them. Points (0, 10) and (1E-3, 20) give 12.5 ohm at 0.25 ms. PrepareTimeVarying makes sure
    // that the times rise, so the division is by a positive interval.
    if (t <= PointX(1))
        return PointY(1);
    for (int i = 2; i <= np; ++i)
        if (t <= PointX(i)) {
            const double w = (t - PointX(i - 1)) / (PointX(i) - PointX(i - 1));
            return PointY(i - 1) + w * (PointY(i) - PointY(i - 1));
        }
    return PointY(np);
}

void TSolverNLinBranch::PrepareTimeVarying() {
    const int np = PointCount();
    if (np == 0)
        Refuse("its characteristic gives no resistance: at least one point (time, resistance) is needed");
    // A resistance of 0 is refused because the branch is stamped as 1/R. The negated comparison of
    // the times also catches equal ones, which would leave no interval to interpolate over.
    for (int i = 1; i <= np; ++i) {
        if (!std::isfinite(PointX(i)) || !std::isfinite(PointY(i)) || PointY(i) == 0)
            Refuse("point " + std::to_string(i) + " of its characteristic has the resistance " + Short(PointY(i)) +
                   ": a resistance must be a number other than 0");
        if (i > 1 && !(PointX(i) > PointX(i - 1)))
            Refuse("the times of its characteristic must rise from point to point; point " + std::to_string(i) +
                   " is at " + Short(PointX(i)) + " s after " + Short(PointX(i - 1)) + " s");
    }
    // The steady state's conductance until the first step stamps its own:
    // the point recorded at t = 0 carries the steady state's current.
    std::fill(SegmentG.begin(), SegmentG.end(), 1 / PointY(1));
}

bool TSolverNLinBranch::SegmentKind() const {
    return Kind == cnNLINRES || Kind == cnNLININD || Kind == cnNLIND96 || Kind == cnTARSK98;
}

bool TSolverNLinBranch::ModelledKind() const {
    switch (Kind) {
    case cnNLINRES: case cnNLRES92: case cnNLINR_T: case cnNLRES91: case cnNLININD: case cnNLIND93:
    case cnNLIND96: case cnTARSK98: case cnMOVN: case cnTACSRES:
        return true;
    default:
        return false;
    }
}

void TSolverNLinBranch::CheckRisingPoints(const char* what, bool currentMayRepeat) const {
    // Currents may repeat for a resistor: that segment has conductance 0, which is a valid stamp.
    // Inductors are stepped by their current or need the flux for a given current, and a segment
    // of constant current gives neither. Equal ordinates pass this check and are stopped later,
    // where the slope is formed.
    const int np = PointCount();
    const auto at = [this](int i) { return "(" + Short(PointX(i)) + ", " + Short(PointY(i)) + ")"; };
    for (int i = 1; i <= np; ++i)
        if (!std::isfinite(PointX(i)) || !std::isfinite(PointY(i)))
            Fail("Point " + std::to_string(i) + " of the characteristic is not a number,");
    for (int i = 2; i <= np; ++i) {
        const std::string pair = "point " + std::to_string(i) + " " + at(i) + " after point " +
                                 std::to_string(i - 1) + " " + at(i - 1);
        if (PointY(i) < PointY(i - 1))
            Fail("The characteristic falls: the " + std::string(what) + " of " + pair +
                     " is lower, and it must rise from point to point,");
        if (PointX(i) < PointX(i - 1))
            Fail("The characteristic falls: the current of " + pair +
                 " is lower, and it must rise from point to point,");
        if (!currentMayRepeat && PointX(i) == PointX(i - 1) && PointY(i) != PointY(i - 1))
            Fail("The characteristic stands still: " + pair +
                 " has the same current, and the current must rise from point to point,");
    }
}

void TSolverNLinBranch::CheckRisingCurve(const char* what, bool currentMayRepeat, double scale) const {
    // This looks at the assembled curve, because mirroring can create a fall that the drawn points
    // do not show. A first point of current -0.1 at 5 V gets the neighbour (0.1, -5), and the
    // current then falls from 0.1 to -0.1 across the joint.
    for (std::size_t k = 0; k + 1 < CurveX.size(); ++k) {
        const double x0 = CurveX[k], x1 = CurveX[k + 1], y0 = CurveY[k] * scale, y1 = CurveY[k + 1] * scale;
        const std::string pair = "(" + Short(x0) + ", " + Short(y0) + ") to (" + Short(x1) + ", " + Short(y1) + ")";
        if (y1 < y0)
            Fail("The characteristic falls where its halves meet: the " + std::string(what) + " goes down from " +
                 pair + ", and it must rise from point to point,");
        if (x1 < x0 || (!currentMayRepeat && x1 == x0 && y1 != y0))
            Fail("The characteristic falls where its halves meet: the current does not rise from " + pair +
                 ", and it must rise from point to point,");
    }
}

void TSolverNLinBranch::PrepareSegments(bool) {
    const std::size_t points = CurveX.size();
    const std::size_t segments = points > 0 ? points - 1 : 0;
    // Each segment becomes the line current = SegI + SegG * y. The points (1, 10) and (3, 20) give
    // SegG = 0.2 and SegI = -1, so y = 15 yields 2. Inductors come here with their flux already
    // scaled by 2/dt, which makes SegG the conductance to stamp.
    SegG.assign(segments, 0.0);
    SegI.assign(segments, 0.0);
    for (std::size_t k = 0; k < segments; ++k) {
        const double dy = CurveY[k + 1] - CurveY[k];
        if (dy == 0)
            Fail("Two points of the characteristic share the ordinate " + Short(CurveY[k]) + ",");
        SegG[k] = (CurveX[k + 1] - CurveX[k]) / dy;
        SegI[k] = CurveX[k] - SegG[k] * CurveY[k];
    }
}

void TSolverNLinBranch::Prepare() {
    // Set before anything else, because the scaling of the flux and the hysteresis slopes below
    // depend on the step length.
    dt_ = Dt();
    const int n = NumPhases;
    std::fill(Segment.begin(), Segment.end(), 0);
    // A kind without a model is warned about once, even if Prepare runs again. Its curve stays
    // empty, and the later methods pass over it.
    if (!ModelledKind()) {
        if (!noModelWarned_)
            LogWarning("Component " + common::IdOrNoId(Id) + " of kind " + LibraryName() +
                       " has no model in the built-in solver and is left out.");
        noModelWarned_ = true;
        return;
    }
    if (TimeVarying()) {
        PrepareTimeVarying();
        return;
    }
    if (Kind == cnMOVN && PointCount() < 2)
        Refuse("an arrester needs at least two points of its characteristic, it has " +
               std::to_string(PointCount()));
    // Without points the curve stays empty and the branch does not conduct. A cnTACSRES branch is
    // meant to come without them, as its resistance is a signal.
    if (PointCount() == 0)
        return;
    if (Kind == cnTARSK98 || Kind == cnNLIND96) {
        // One point gives no segment: the inductor would stay open.
        if (PointCount() < 2)
            Fail("A hysteretic inductor needs at least two points of its characteristic, it has " +
                 std::to_string(PointCount()) + ",");
        CheckRisingPoints("flux", false);
    }
    if (Kind == cnTARSK98) {
        // A single-valued curve with a loss figure becomes a loop: the
        // inner abscissae move by w.
        const int np = PointCount();
        const double w = (GetData(1) / GetData(2)) / 2 / (PointY(np - 2) + PointY(np - 1));
        std::vector<double> loop;
        loop.reserve(static_cast<std::size_t>(4 * np));
        // The mirrored points come first and in reverse, so the list rises from the most negative
        // point to the most positive and holds 2 * np points.
        for (int i = np; i >= 1; --i) {
            loop.push_back(-PointX(i));
            loop.push_back(-PointY(i));
        }
        for (int i = 1; i <= np; ++i) {
            loop.push_back(PointX(i));
            loop.push_back(PointY(i));
        }
        // The list holds pairs, so 2 * i - 2 is the current of point i counted from 1. The first
        // two and the last two points stay where they are; with np = 4 the points 3 to 6 are
        // shifted by w.
        for (int i = 3; i <= 2 * np - 2; ++i)
            loop[static_cast<std::size_t>(2 * i - 2)] += w;
        Points() = std::move(loop);
        // From here on the branch is an ordinary hysteretic inductor, and another Prepare does not
        // convert it again. Data 1 = 8888 with data 2 = 0 is the sign for PrepareHysteresis to
        // derive the steady-state slope from the curve.
        Kind = cnNLIND96;
        SetData(1, 8888);
        SetData(2, 0);
    }
    switch (Kind) {
    case cnNLINRES:
    case cnNLRES92:
    case cnNLININD:
    case cnNLIND93: {
        const int np = PointCount();
        const bool inductor = Kind == cnNLININD || Kind == cnNLIND93;
        const char* what = inductor ? "flux" : "voltage";
        // An RMS curve is checked by its conversion, and as peak values below.
        if (NonlinType != 10)
            CheckRisingPoints(what, !inductor);
        CurveX.clear();
        CurveY.clear();
        // A first point at or below zero means that the curve is given whole. Otherwise just the
        // positive half was drawn and is mirrored: (1, 10), (5, 20) becomes (-5, -20), (-1, -10),
        // (1, 10), (5, 20). For cnNLIND93 a first ordinate of 0 still means a half curve, and that
        // point is dropped, as mirroring would put two points on one ordinate.
        const bool given = Kind == cnNLIND93 ? PointY(1) < 0 : PointY(1) <= 0;
        if (given) {
            for (int i = 1; i <= np; ++i) {
                CurveX.push_back(PointX(i));
                CurveY.push_back(PointY(i));
            }
        } else {
            transformers::tOpenPoints half;
            for (int i = 1; i <= np; ++i)
                if (!(Kind == cnNLIND93 && i == 1 && PointY(1) == 0))
                    half.push_back({PointX(i), PointY(i)});
            // Points left as RMS values would be read as peak values: a
            // curve that cannot be converted stops the run.
            std::string why;
            if (NonlinType == 10 &&
                !transformers::RmsToPeakCurve(static_cast<int>(half.size()), half,
                                              WorkSpace ? WorkSpace->SysFreq : 50.0,
                                              [&why](std::string_view text) { why = ReasonOf(text); }))
                Fail("The RMS characteristic cannot be converted to peak values (" + why + ")");
            for (auto it = half.rbegin(); it != half.rend(); ++it) {
                CurveX.push_back(-it->X);
                CurveY.push_back(-it->Y);
            }
            for (const auto& p : half) {
                CurveX.push_back(p.X);
                CurveY.push_back(p.Y);
            }
        }
        CheckRisingCurve(what, !inductor, 1.0);
        const int segments = std::max(static_cast<int>(CurveX.size()) - 1, 0);
        // The branch starts on the middle segment: three segments give index 1, two give index 0.
        // A curve of one point has no segment, and the maximum keeps the index at 0.
        std::fill(Segment.begin(), Segment.end(), std::max((segments - 1) / 2, 0));
        if (Kind == cnNLINRES) {
            const double flash = GetData(1);
            if (!NearZero(flash)) {
                // A negative flashover voltage conducts from the start on the
                // middle segment and never acts as a gap.
                if (flash > 0)
                    std::fill(Segment.begin(), Segment.end(), -1);
                else
                    std::fill(Active.begin(), Active.end(), 1);
                // Data 3 is the one-based segment on which a flashover lands. ChangeState
                // subtracts 1 and uses it as an index, so it has to lie between 1 and the number
                // of segments.
                SetData(3, std::clamp(RoundHalfEven(GetData(3)), 1, std::max(segments, 1)));
            }
        } else if (Kind == cnNLRES92) {
            // A negative flashover level means that the resistor conducts from the start;
            // StampPhasor puts it into the steady state by the same test.
            std::fill(Active.begin(), Active.end(), GetData(3) < 0 ? 1 : 0);
        } else {
            // Flux times 2/dt has the unit of a voltage. With dt = 1E-4 s a flux of 0.5 becomes
            // 10000, and the slope of a segment becomes the conductance of the trapezoidal rule.
            // This must come before PrepareSegments. The curve is rebuilt from the points on each
            // Prepare, so the factor is not applied twice.
            for (double& y : CurveY)
                y *= 2 / dt_;
        }
        PrepareSegments(false);
        break;
    }
    case cnNLIND96:
        PrepareHysteresis();
        break;
    case cnMOVN: {
        // A falling stretch has no exponential segment of its own: the fit
        // would bend it into another arrester.
        CheckRisingPoints("voltage", false);
        const int np = PointCount();
        transformers::tOpenArray v, i;
        for (int k = 1; k <= np; ++k) {
            i.push_back(PointX(k));
            v.push_back(PointY(k));
        }
        int count = 0;
        // What the fit cannot make of the points stops the deck; the run
        // would go on with segments of no current.
        std::string unfit;
        // The fit returns power laws: coefficient MovP, exponent MovQ, and MovV as the voltage
        // above which each one holds. They are used in IterateNonlinear with the reference voltage
        // of data 1.
        transformers::FitMovSegments(np, 0, v, GetData(1), i, MovP, MovQ, MovV, count, GetData(6), GetData(7),
                                     [&unfit](std::string_view text) { unfit = text; });
        if (!unfit.empty())
            Refuse("its characteristic gives no segments: " + unfit);
        for (int s = 0; s < count; ++s)
            if (!std::isfinite(MovP[static_cast<std::size_t>(s)]) || !std::isfinite(MovQ[static_cast<std::size_t>(s)]) ||
                !std::isfinite(MovV[static_cast<std::size_t>(s)]))
                Refuse("segment " + std::to_string(s + 1) + " of its characteristic is no power law of numbers");
        MovP.resize(static_cast<std::size_t>(count));
        MovQ.resize(static_cast<std::size_t>(count));
        MovV.resize(static_cast<std::size_t>(count));
        // Columns in parallel share the voltage and add their currents.
        // The engine's card holds the multiplier as a whole number of five
        // columns; a run of another multiplier would be another arrester.
        const double columns = GetData(3) > 0 ? GetData(3) : 1.0;
        const double im = (GetData(4) > 0 ? GetData(4) : 1.0) * columns;
        if (!(std::nearbyint(im) == im) || im > 99999)
            Refuse("Columns times I_mult is " + Short(im) +
                   ": the arrester's current multiplier is a whole number up to 99999");
        const double vm = GetData(5) > 0 ? GetData(5) : 1.0;
        for (double& p : MovP)
            p *= im;
        // The thresholds and the reference voltage are scaled by the same factor. The ratio of
        // voltage to reference is then unchanged at each break, and the curve is stretched along
        // the voltage without changing its currents.
        for (double& x : MovV)
            x *= vm;
        SetData(1, GetData(1) * vm);
        break;
    }
    default:
        break;
    }
    (void)n;
}

void TSolverNLinBranch::PrepareHysteresis() {
    const int np = PointCount();
    if (np < 2)
        return;
    // The list is the rising side of the loop. The two outermost points, mirrored, lead in from
    // negative saturation, and the drawn points follow. The falling side is not stored: it is the
    // same curve turned about the origin, which is why the code below looks it up with -i.
    CurveX = {-PointX(np), -PointX(np - 1)};
    CurveY = {-PointY(np), -PointY(np - 1)};
    for (int i = 1; i <= np; ++i) {
        CurveX.push_back(PointX(i));
        CurveY.push_back(PointY(i));
    }
    const std::size_t segments = CurveX.size() - 1;
    SegG.assign(segments, 0.0);
    SegI.assign(segments, 0.0);
    for (std::size_t s = 0; s < segments; ++s) {
        const double dy = CurveY[s + 1] - CurveY[s];
        if (dy == 0)
            Fail("Two points of the characteristic share the ordinate " + Short(CurveY[s]) + ",");
        // SegG is the slope in current per flux times dt/2, and SegI the current at flux zero.
        // From (1, 0.5) to (3, 0.9) the slope is 5; with dt = 1E-4 s SegG is 2.5E-4 and SegI is 3
        // - 0.9 * 5 = -1.5.
        SegG[s] = (CurveX[s + 1] - CurveX[s]) / dy * dt_ / 2;
        SegI[s] = CurveX[s + 1] - CurveY[s + 1] * SegG[s] * 2 / dt_;
    }
    if (RoundHalfEven(GetData(1)) == 8888 && RoundHalfEven(GetData(2)) == 0) {
        // Finds the segment on which the rising side passes current zero. The two data values are
        // set so that their quotient, data 1 over data 2, is that segment's slope in current per
        // flux, which the steady state uses as the inverse inductance.
        std::size_t b = 0;
        while (b + 1 < segments && CurveX[b + 1] <= 0)
            ++b;
        SetData(2, SegI[b] / SegG[b] * dt_ / 2);
        SetData(1, SegI[b]);
    }
}

double TSolverNLinBranch::AscendingFlux(double x, int s, double dt) const {
    const auto ss = static_cast<std::size_t>(s);
    // The segment's line solved for the flux: with SegI = -1.5 and a slope of 5, a current of 2
    // belongs to flux 0.7. The falling side at current x has the flux -AscendingFlux(-x, ...). A
    // segment of constant current has SegG = 0 and no such flux.
    return dt * (x - SegI[ss]) / (2 * SegG[ss]);
}

int TSolverNLinBranch::SegmentHoldingY(double y) const {
    // The result counts from 1, as data 3 does. Values beyond either end of the curve give the
    // first or the last segment.
    const int segments = SegmentCount();
    for (int k = 0; k < segments; ++k)
        if (CurveY[static_cast<std::size_t>(k + 1)] >= y)
            return k + 1;
    return segments;
}

int TSolverNLinBranch::SegmentHoldingX(double x) const {
    // In contrast to SegmentHoldingY the result is an index from 0. Values beyond the curve are
    // again held at its end segments.
    const int segments = SegmentCount();
    for (int k = 0; k < segments; ++k)
        if (CurveX[static_cast<std::size_t>(k + 1)] >= x)
            return k;
    return std::max(segments - 1, 0);
}

void TSolverNLinBranch::InitHysteresis(int k, double dt, double psiMax, double i0, double psi0) {
    const auto kk = static_cast<std::size_t>(k);
    const int last = SegmentCount() - 1;
    const auto below = [&](double x) {
        int c = 0;
        while (c < last && CurveX[static_cast<std::size_t>(c + 1)] < x)
            ++c;
        return c;
    };
    LoopReady[kk] = 1;
    // The falling side is read with the current's sign turned, so both sides search the same
    // table.
    UpSegment[kk] = below(i0);
    Segment[kk] = below(-i0);
    // dUp is how far the starting flux lies above the rising side, dDown how far it lies below the
    // falling side at the same current. Both are at least 0 inside the loop. A point outside gets
    // the mean of the two for both, and the run goes on with a line in the log.
    double dUp = psi0 - AscendingFlux(i0, UpSegment[kk], dt);
    const auto sd = static_cast<std::size_t>(Segment[kk]);
    double dDown = dt * (i0 + SegI[sd]) / (2 * SegG[sd]) - psi0;
    const bool inside = !(dUp < 0 || dDown < 0);
    if (!inside) {
        dUp = dDown = (dUp + dDown) / 2;
        LogLine("Type 96 inductor between nodes" + GetNodeName(k + 1) + "-" + GetNodeName(Second(k) + 1) +
                " has initial operation point outside hysteresis loop.");
    }
    double slope = 0;
    if (Active[kk]) {
        UpOffset[kk] = dUp;
        DownOffset[kk] = inside ? 0.0 : dDown;
        // The distance to the loop side shrinks in a straight line with the flux and is gone at
        // psiMax. With psiMax = 1, psi0 = 0.2 and dUp = 0.08 the slope is -0.1 and the base 0.1:
        // the offset is 0.08 at 0.2 and 0 at 1. The branch conductance rises by the factor 1 +
        // |slope|, here 1.1.
        slope = psi0 - psiMax == 0 ? 0.0 : UpOffset[kk] / (psi0 - psiMax);
        OffsetBase[kk] = -slope * psiMax;
        ReversalFlux[kk] = -psiMax;
        SegmentG[kk] = SegG[static_cast<std::size_t>(UpSegment[kk])] * (1 + std::fabs(slope));
    } else {
        DownOffset[kk] = dDown;
        UpOffset[kk] = inside ? 0.0 : dUp;
        // The falling side mirrors this: its offset is gone at -psiMax, so the slope is positive
        // when dDown is.
        slope = psi0 + psiMax == 0 ? 0.0 : DownOffset[kk] / (psi0 + psiMax);
        OffsetBase[kk] = slope * psiMax;
        ReversalFlux[kk] = psiMax;
        SegmentG[kk] = SegG[sd] * (1 + std::fabs(slope));
    }
    OffsetSlope[kk] = slope;
}

bool TSolverNLinBranch::StampPhasor(TCSparseMatrix& y, TCVector&, double freq, bool) {
    if (PointCount() == 0 && Kind != cnTACSRES)
        return false;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const int s = Segment[kk];
        // An open gap has segment -1, and then the lookup gives 0 instead of reading outside the
        // curve.
        const auto at = [&](const std::vector<double>& c) {
            return s >= 0 && static_cast<std::size_t>(s) < c.size() ? c[static_cast<std::size_t>(s)] : 0.0;
        };
        bool stamp = false;
        TComplex adm;
        switch (Kind) {
        case cnNLINRES:
            // A resistor with a gap or without any flashover voltage is left out of the steady
            // state. With a negative one it takes part with the quotient of current and voltage at
            // the starting point of its segment.
            if (GetData(1) < 0 && !NearZero(at(CurveY))) {
                adm = TComplex{at(CurveX) / at(CurveY), 0};
                stamp = true;
            }
            break;
        case cnNLRES92: {
            // The series resistance of data 2 adds its drop to the characteristic's voltage, so
            // the admittance is the current over the whole branch voltage.
            const double den = at(CurveY) + at(CurveX) * GetData(2);
            if (GetData(3) < 0 && std::fabs(den) > 1e-16) {
                adm = TComplex{at(CurveX) / den, 0};
                stamp = true;
            }
            break;
        }
        case cnNLINR_T:
        case cnNLRES91:
            adm = TComplex{1 / PointY(1), 0};
            stamp = true;
            break;
        case cnNLININD:
        case cnNLIND93:
        case cnNLIND96:
            if (!NearZero(GetData(2))) {
                // Data 1 over data 2 is current per flux, the inverse of the inductance. With 2 A
                // at 1 Vs and 50 Hz the admittance is -j 2 / 314.16, about -j 0.00637 S.
                adm = TComplex{0, -GetData(1) / (GetData(2) * 2 * std::numbers::pi * freq)};
                stamp = true;
            }
            break;
        case cnTACSRES:
            if (!NearZero(GetData(1)))
                StampAdmittance(y, NodeIndex(k), NodeIndex(Second(k)), TComplex{1 / GetData(1), 0});
            break;
        default:
            break;
        }
        if (stamp) {
            // Kept because the current at t = 0 and the recorded phasor currents are calculated
            // from it.
            SteadyY[kk] = adm;
            StampAdmittance(y, NodeIndex(k), NodeIndex(Second(k)), adm);
        }
    }
    return false;
}

void TSolverNLinBranch::InitFromPhasors(const TCVector& v, double omega, double dt) {
    // Its current at t = 0 is the steady state's, through the resistance
    // of the steady state.
    if (Kind == cnTACSRES && !NearZero(GetData(1)))
        for (int k = 0; k < NumPhases; ++k)
            State[static_cast<std::size_t>(3 * k + 2)] =
                ComplexBranchVoltage(v, NodeIndex(k), NodeIndex(Second(k))).Re / GetData(1);
    if (PointCount() == 0)
        return;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const TComplex dv = ComplexBranchVoltage(v, NodeIndex(k), NodeIndex(Second(k)));
        // The flux is the integral of the voltage. Dividing the phasor by j * omega and taking the
        // real part gives its imaginary part over omega.
        const double psi0 = dv.Im / omega;
        const double d1 = GetData(1), d2 = GetData(2);
        if (Kind == cnNLININD && !NearZero(d2)) {
            // This flux runs half a step behind. TimeStep adds dt * v to it, which brings it half
            // a step ahead of the solved time, so that just the unknown voltage's share, dt/2
            // times it, is left for the conductance.
            State[3 * kk + 1] = psi0 - dt * dv.Re / 2;
            State[3 * kk] = d1 / d2 * State[3 * kk + 1];
            State[3 * kk + 2] = d1 * psi0 / d2;
        } else if (Kind == cnNLIND93 && !NearZero(d2)) {
            // The flux goes on from the steady state's: the history of the
            // first iteration (in the 2/dt scaling of the characteristic)
            // is the flux plus the voltage of t = 0.
            State[3 * kk] = dv.Re;
            State[3 * kk + 1] = psi0 * 2 / dt + dv.Re;
            State[3 * kk + 2] = d1 * psi0 / d2;
        } else if (Kind == cnNLRES92) {
            // Its current at t = 0 is the steady state's.
            State[3 * kk + 2] = (SteadyY[kk] * dv).Re;
        } else if (Kind == cnNLIND96 && !CurveX.empty() && !NearZero(d2)) {
            // A positive voltage means rising flux, so the branch starts on the rising side. The
            // peak flux is the voltage's magnitude over omega, which InitHysteresis takes as the
            // tip of the loop.
            Active[kk] = dv.Re > 0 ? 1 : 0;
            const double i0 = d1 * psi0 / d2;
            InitHysteresis(k, dt, CAbs(dv) / omega, i0, psi0);
            State[3 * kk] = d1 / d2 * (psi0 - dt * dv.Re / 2);
            State[3 * kk + 1] = psi0;
            State[3 * kk + 2] = i0;
        }
    }
}

int TSolverNLinBranch::TimeStep(bool first, int pass, double a, double b, double, bool&) {
    if (pass > 0)
        return kNoRowChanged;
    // The values at the start of the step must be saved before anything below changes them.
    // FindStateChange and ChangeState use them to place the crossing and the turning point inside
    // the step.
    std::copy(State.begin(), State.end(), OldState.begin());
    if (TimeVarying())
        return StepTimeVarying(first, a * b);
    // The compensated kinds have nothing to stamp here; their current comes from IterateNonlinear.
    if (!(Kind == cnNLINRES || Kind == cnNLININD || Kind == cnNLIND96) || CurveX.empty())
        return kNoRowChanged;
    const double t = a * b;
    const double dt = dt_;
    const TVector& x = *WorkSpace->X;
    const TVector& xOld = *WorkSpace->XOld;
    TVector& injections = *WorkSpace->B;
    TSparseMatrix& y = *WorkSpace->Y;
    int result = kNoRowChanged;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const int32_t ra = NodeIndex(k);
        const int32_t rb = NodeIndex(Second(k));
        const double v = x.GetValue(ra) - x.GetValue(rb);
        int s = Segment[kk];
        double g = 0, h = 0;
        switch (Kind) {
        case cnNLINRES:
            // An open gap adds neither a conductance nor a current.
            if (s < 0)
                continue;
            g = SegG[static_cast<std::size_t>(s)];
            h = SegI[static_cast<std::size_t>(s)];
            break;
        case cnNLININD:
            State[3 * kk + 1] += dt * v;
            g = SegG[static_cast<std::size_t>(s)];
            // g * 2 / dt is the slope in current per flux, so h is the current this segment would
            // carry at the flux known so far. The conductance adds the part that depends on the
            // new voltage.
            h = SegI[static_cast<std::size_t>(s)] + State[3 * kk + 1] * g * 2 / dt;
            break;
        default: { // the hysteretic inductor
            // Without a steady-state flux the phase stays out of the network until a voltage
            // appears across it. It then starts at current 0 from the flux of data 3, on the side
            // that matches the sign of the voltage.
            if (!LoopReady[kk]) {
                const double vOld = xOld.GetValue(ra) - xOld.GetValue(rb);
                if (std::fabs(v + vOld) <= 1e-16)
                    continue;
                Active[kk] = v + vOld > 0 ? 1 : 0;
                InitHysteresis(k, dt, std::fabs(CurveY[1]), 0, GetData(3));
                State[3 * kk] = -SegmentG[kk] * v;
                State[3 * kk + 1] = GetData(3);
                State[3 * kk + 2] = 0;
                // The step starts there: a turning point the step finds
                // lies at that flux, not at the flux the open phase held.
                OldState[3 * kk + 1] = GetData(3);
                OldState[3 * kk + 2] = 0;
                // The phase joins the matrix now; the first step stamps below.
                if (!first) {
                    StampConductance(y, ra, rb, SegmentG[kk]);
                    result = std::min(result, RowsChanged(k));
                }
            }
            const bool up = Active[kk] != 0;
            s = up ? UpSegment[kk] : Segment[kk];
            const double sigma = up ? 1.0 : -1.0;
            const double ks = OffsetSlope[kk], k0 = OffsetBase[kk];
            const double sg = SegG[static_cast<std::size_t>(s)];
            g = sg * (1 + std::fabs(ks));
            // The loop equation solved for the current: on the rising side the flux is that of the
            // curve plus the offset ks * flux + k0, on the falling side it is that of the curve
            // less the offset. sigma turns the sign of both constants for the falling side. The
            // flux is carried to the middle of the trapezoid here, and the unknown voltage's half
            // is in g.
            h = 2 / dt * sg * (1 + std::fabs(ks)) * (State[3 * kk + 1] + dt * v / 2) +
                sigma * (SegI[static_cast<std::size_t>(s)] - 2 / dt * sg * k0);
            break;
        }
        }
        // The first step stamps the whole conductance. Later changes go through ChangeState, which
        // stamps the difference to SegmentG.
        if (first && s >= 0) {
            StampConductance(y, ra, rb, g);
            SegmentG[kk] = g;
            LogLine("Nonlinear branch " + GetNodeName(k + 1) + "-" + GetNodeName(Second(k) + 1) +
                    " starts operating on segment " + std::to_string(s) + " @ time=" + Format("%.17G", t));
        }
        // FindStateChange needs this history current to work out the branch current from the
        // solved voltage.
        State[3 * kk] = h;
        InjectCurrent(injections, ra, rb, h);
    }
    if (first) {
        int smallest = kNoRowChanged;
        for (int i = 0; i < NodeCount(); ++i)
            if (NodeIndex(i) >= 0)
                smallest = std::min(smallest, NodeIndex(i));
        return std::min(result, smallest);
    }
    return result;
}

int TSolverNLinBranch::StepTimeVarying(bool first, double t) {
    if (PointCount() == 0)
        return kNoRowChanged;
    // A resistance without memory: the conductance of the time the step
    // solves for, stamped anew whenever it changed.
    const double g = 1 / ResistanceAt(t);
    TSparseMatrix& y = *WorkSpace->Y;
    int result = kNoRowChanged;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (!first && g == SegmentG[kk])
            continue;
        // After the first step just the change is added: going from 10 to 12.5 ohm stamps 0.08 -
        // 0.1 = -0.02 S. The first step stamps the full value, although SegmentG already holds the
        // steady state's conductance.
        StampConductance(y, NodeIndex(k), NodeIndex(Second(k)), first ? g : g - SegmentG[kk]);
        SegmentG[kk] = g;
        result = std::min(result, RowsChanged(k));
    }
    return result;
}

bool TSolverNLinBranch::FindArresterGap(TVector& times, double stepEnd, double stepStart) {
    // A series gap flashes over when the voltage across the open gap
    // reaches its level, and conducts until the arrester's current passes
    // zero; each change is an instant inside the step.
    const double l = stepEnd - stepStart;
    // Data 2 gives the flashover level as a multiple of the arrester's reference voltage.
    const double level = GetData(1) * GetData(2);
    const TVector& x = *WorkSpace->X;
    const TVector& xOld = *WorkSpace->XOld;
    bool any = false;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        PendingChange[kk] = TSwap::swStay;
        // A time beyond the end of the step stands for no event.
        double time = stepEnd + 1;
        if (!Active[kk]) {
            const double v = std::fabs(BranchVoltage(x, k)), vOld = std::fabs(BranchVoltage(xOld, k));
            if (v >= level) {
                // The crossing is interpolated between the two voltages: from 80 to 120 with a
                // level of 100 it lies at half the step. The added 1E-12 puts it just after the
                // crossing. A voltage that was already at the level when the step began flashes
                // over at once.
                time = vOld < level ? l * (level - vOld) / (v - vOld) + 1e-12 : 1e-12;
                PendingChange[kk] = TSwap::swJump;
            }
        } else {
            const double i = State[3 * kk + 2], iOld = OldState[3 * kk + 2];
            if (iOld != 0 && (i == 0 || i * iOld < 0)) {
                // The zero of the current by the same interpolation: from 3 A to -1 A it lies at
                // three quarters of the step. A phase without current at the start of the step is
                // not opened, so a gap that has just flashed over can build up its current.
                time = l * iOld / (iOld - i) + 1e-12;
                PendingChange[kk] = TSwap::swOpen;
            }
        }
        times.SetValue(k, time);
        any = any || PendingChange[kk] != TSwap::swStay;
    }
    return any;
}

bool TSolverNLinBranch::FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) {
    const int n = NumPhases;
    times.SetSize(n, false);
    for (int k = 0; k < n; ++k)
        times.SetValue(k, stepEnd + 1);
    if (GappedArrester())
        return FindArresterGap(times, stepEnd, stepStart);
    if (CurveX.empty() || !(Kind == cnNLINRES || Kind == cnNLININD || Kind == cnNLIND96))
        return false;
    const double l = stepEnd - stepStart;
    const TVector& x = *WorkSpace->X;
    const TVector& xOld = *WorkSpace->XOld;
    const int last = SegmentCount() - 1;
    bool any = false;
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        PendingChange[kk] = TSwap::swStay;
        if (Kind == cnNLIND96 && !LoopReady[kk])
            continue;
        const double v = BranchVoltage(x, k);
        const double vOld = BranchVoltage(xOld, k);
        // The current of the solved step follows from the stamped conductance and the injected
        // history, and it is stored here for the record and for the next step.
        const double i = SegmentG[kk] * v + State[3 * kk];
        State[3 * kk + 2] = i;
        const double iOld = OldState[3 * kk + 2];
        double time = stepEnd + 1;
        TSwap change = TSwap::swStay;
        if (Kind == cnNLINRES) {
            const double flash = GetData(1);
            if (flash > 0) {
                if (!Active[kk]) {
                    if (std::fabs(v) > flash) {
                        time = l * (std::fabs(vOld) - flash) / (std::fabs(vOld) - std::fabs(v)) + 1e-12;
                        // The segment is chosen by the voltage that fired the gap, and ChangeState
                        // takes it from data 3 when it carries out the jump.
                        SetData(3, SegmentHoldingY(v));
                        change = TSwap::swJump;
                    }
                } else {
                    const double ext = GetData(4);
                    const bool middle = Segment[kk] == (SegmentCount() - 1) / 2;
                    // The gap clears when the voltage drops below the level of data 4, or when the
                    // current changes sign on the middle segment. Either counts only after the gap
                    // has conducted for longer than the time of data 2. stepStart counts steps, so
                    // it is multiplied by dt to compare it with SwitchTime.
                    if ((std::fabs(v) < ext || (i * iOld < 0 && middle)) && stepStart * dt - SwitchTime[kk] > GetData(2)) {
                        change = TSwap::swOpen;
                        double f = 1e-12;
                        // If the voltage stayed above the level, the current zero sets the
                        // instant; if it fell through the level, that crossing does. Otherwise the
                        // gap opens at once, as it does when equal values leave the quotient
                        // without a finite result.
                        if (std::fabs(vOld) >= ext && std::fabs(v) >= ext)
                            f = l * iOld / (iOld - i) + 1e-12;
                        else if (std::fabs(vOld) >= ext)
                            f = l * (std::fabs(vOld) - ext) / (std::fabs(vOld) - std::fabs(v)) + 1e-12;
                        time = std::isfinite(f) ? f : 1e-12;
                    }
                }
            }
            // A voltage already beyond the segment at the start of the step
            // (the steady state, which the resistor is no part of) moves it
            // at once: its crossing lies before the step.
            const int s = Segment[kk];
            if (change == TSwap::swStay && s >= 0 && v != vOld) {
                // A crossed break moves the resistor by one segment. With a break at 10 V and a
                // voltage going from 8 to 12 V the change lies at half the step. If the voltage
                // has passed several breaks, the next one is found in a later search.
                if (s < last && v > CurveY[static_cast<std::size_t>(s + 1)]) {
                    const double w = CurveY[static_cast<std::size_t>(s + 1)];
                    time = vOld > w ? 1e-12 : l * (w - vOld) / (v - vOld) + 1e-12;
                    change = TSwap::swIncrease;
                } else if (s > 0 && v < CurveY[static_cast<std::size_t>(s)]) {
                    const double w = CurveY[static_cast<std::size_t>(s)];
                    time = vOld < w ? 1e-12 : l * (w - vOld) / (v - vOld) + 1e-12;
                    change = TSwap::swDecrease;
                }
            }
        } else if (Kind == cnNLININD) {
            const int s = std::max(Segment[kk], 0);
            // The inductor is followed by its current, because the stored flux is half a step away
            // from the solved time.
            if (s < last && i > CurveX[static_cast<std::size_t>(s + 1)]) {
                const double w = CurveX[static_cast<std::size_t>(s + 1)];
                time = w < iOld ? 1e-12 : l * (w - iOld) / (i - iOld) + 1e-12;
                change = TSwap::swIncrease;
            }
            if (s > 0 && i < CurveX[static_cast<std::size_t>(s)]) {
                const double w = CurveX[static_cast<std::size_t>(s)];
                time = iOld < w ? 1e-12 : l * (w - iOld) / (i - iOld) + 1e-12;
                change = TSwap::swDecrease;
            }
        } else {
            // Completes the trapezoid, so the flux now belongs to the end of the step. Each call
            // adds one such part, which means that the search may run just once for a solved step.
            State[3 * kk + 1] += dt_ * (v + vOld) / 2;
            // Without a noticeable change of flux the phase can neither turn nor reach a break,
            // and the divisions by the change are avoided.
            if (std::fabs(v + vOld) >= 1e-8) {
                PendingChange[kk] = TSwap::swStay;
                FindHysteresisChange(k, time, l, dt_);
                change = PendingChange[kk];
            }
        }
        PendingChange[kk] = change;
        if (change != TSwap::swStay) {
            times.SetValue(k, time);
            any = true;
        }
    }
    return any;
}

void TSolverNLinBranch::FindHysteresisChange(int k, double& time, double l, double dt) {
    const auto kk = static_cast<std::size_t>(k);
    const TVector& x = *WorkSpace->X;
    const TVector& xOld = *WorkSpace->XOld;
    const double v = BranchVoltage(x, k), vOld = BranchVoltage(xOld, k);
    const double psi = State[3 * kk + 1], psiOld = OldState[3 * kk + 1];
    const double i = State[3 * kk + 2], iOld = OldState[3 * kk + 2];
    const double ks = OffsetSlope[kk], k0 = OffsetBase[kk];
    const int last = SegmentCount() - 1;
    TSwap& change = PendingChange[kk];
    const double sum = v + vOld;
    // The offset to the loop side runs in a straight line with the flux. When it turns negative,
    // the path has reached that side, and the instant is where the line passes zero: from 0.02 to
    // -0.02 it is half the step. On the major loop the test is off until the next reversal.
    const auto offsetGone = [&] {
        if (psi * ks + k0 < 0 && !OnMajorLoop[kk]) {
            time = l * (psiOld * ks + k0) / ((psiOld - psi) * ks) + 1e-12;
            change = TSwap::swLoopViolationT96;
        }
    };
    if (Active[kk]) {
        // The mean voltage has turned against the direction of travel. No crossing is
        // interpolated, since ChangeState takes the flux at the start of the step as the turning
        // point.
        if (sum < 0) {
            time = 1.0;
            change = TSwap::swFluxReversalT96;
            return;
        }
        const int j = SegmentHoldingX(-i);
        const auto jj = static_cast<std::size_t>(j);
        // This tests the opposite side: the flux has risen above the falling side at the same
        // current and would leave the loop there.
        if (-psi - AscendingFlux(-i, j, dt) < 0 && !OnMajorLoop[kk]) {
            time = l * (SegI[jj] + iOld - psiOld * SegG[jj] * 2 / dt) / (SegG[jj] * sum - i + iOld) + 1e-12;
            change = TSwap::swLoopViolationT96;
        }
        offsetGone();
        const int up = UpSegment[kk];
        const double w = CurveX[static_cast<std::size_t>(up + 1)];
        if (up < last && i > w) {
            const double candidate = l * (w - iOld) / (i - iOld);
            // A break replaces a loop violation only if it is reached earlier in the step, so the
            // first of the two events is carried out.
            if (change == TSwap::swStay || candidate < time) {
                time = std::max(candidate, 1e-12);
                change = TSwap::swIncrease;
            }
        }
    } else {
        if (sum > 0) {
            time = 1.0;
            change = TSwap::swFluxReversalT96;
            return;
        }
        // From here on the tests are those of the rising side with flux and current mirrored, and
        // the breaks are read as -CurveX.
        const int j = SegmentHoldingX(i);
        const auto jj = static_cast<std::size_t>(j);
        if (psi - AscendingFlux(i, j, dt) < 0 && !OnMajorLoop[kk]) {
            time = l * (SegG[jj] * psiOld * 2 / dt - iOld + SegI[jj]) / (i - SegG[jj] * sum - iOld) + 1e-12;
            change = TSwap::swLoopViolationT96;
        }
        offsetGone();
        const int down = Segment[kk];
        const double w = -CurveX[static_cast<std::size_t>(down + 1)];
        if (i < w && down < last) {
            const double candidate = l * (w - iOld) / (i - iOld);
            if (change == TSwap::swStay || candidate <= time) {
                time = std::max(candidate, 1e-12);
                change = TSwap::swDecrease;
            }
        }
    }
}

int TSolverNLinBranch::RowsChanged(int k) const {
    const TSparseMatrix& y = *WorkSpace->Y;
    int result = kNoRowChanged;
    // Grounded terminals have no row. With both ends grounded the result stays kNoRowChanged;
    // otherwise it is the earlier of the two places in the factorization.
    for (int32_t r : {NodeIndex(k), NodeIndex(Second(k))})
        if (r >= 0)
            result = std::min(result, y.FactorPlace(r));
    return result;
}

void TSolverNLinBranch::LogChange(int k, const std::string& text, double t) {
    if (Thread && Thread->PrintNonlinTimes && EventListed())
        LogLine("Nonlinear branch " + GetNodeName(k + 1) + "-" + GetNodeName(Second(k) + 1) + " " + text +
                " @ time=" + Short(t));
}

int TSolverNLinBranch::ChangeHysteresis(int k, std::string& text) {
    const auto kk = static_cast<std::size_t>(k);
    const double dt = dt_;
    const int last = SegmentCount() - 1;
    const double psi = State[3 * kk + 1];
    const double i = State[3 * kk + 2];
    double& ks = OffsetSlope[kk];
    double& k0 = OffsetBase[kk];
    const auto at = [&](double flux, double current) { return "@flx=" + Short(flux) + " curr=" + Short(current) + " "; };
    switch (PendingChange[kk]) {
    case TSwap::swIncrease:
        // On the two end segments the loop has closed, so the offset is removed and the path
        // follows the curve itself.
        UpSegment[kk] = std::min(UpSegment[kk] + 1, last);
        if (UpSegment[kk] == 0 || UpSegment[kk] == last)
            ks = k0 = 0;
        text = "increase segment to " + std::to_string(UpSegment[kk]) + " " + at(psi, i);
        break;
    case TSwap::swDecrease:
        // The falling side is counted from its own start at positive saturation, so a falling
        // current raises this index too.
        Segment[kk] = std::min(Segment[kk] + 1, last);
        if (Segment[kk] == 0 || Segment[kk] == last)
            ks = k0 = 0;
        text = "decrease segment to " + std::to_string(Segment[kk]) + " " + at(psi, i);
        break;
    case TSwap::swFluxReversalT96: {
        OnMajorLoop[kk] = 0;
        // Active still holds the old direction at this point. The segment of the side that is
        // about to be taken is looked up, and the side just left keeps its own.
        if (Active[kk])
            Segment[kk] = SegmentHoldingX(-i);
        else
            UpSegment[kk] = SegmentHoldingX(i);
        PrevReversalFlux[kk] = ReversalFlux[kk];
        // The turning point is the flux at the start of the step, since the voltage changed its
        // sign during it.
        ReversalFlux[kk] = OldState[3 * kk + 1];
        // The offsets from before the last reversal are needed for the new slope and must be read
        // before the next two lines overwrite them.
        const double u = PrevUpOffset[kk], d = PrevDownOffset[kk];
        PrevUpOffset[kk] = UpOffset[kk];
        PrevDownOffset[kk] = DownOffset[kk];
        Active[kk] = Active[kk] ? 0 : 1;
        const double rev = ReversalFlux[kk];
        UpOffset[kk] = std::fabs(rev - AscendingFlux(i, UpSegment[kk], dt));
        DownOffset[kk] = std::fabs(rev + AscendingFlux(-i, Segment[kk], dt));
        const double span = rev - PrevReversalFlux[kk];
        // Two turning points at nearly the same flux give no usable distance for a slope, and the
        // offset then stays constant.
        if (std::fabs(span) <= 1e-6) {
            ks = 0;
        } else if (Active[kk]) {
            // The new offset shrinks on the way back to the previous turning point. Turning at
            // -0.5 after 0.5 with an offset of 0.2, and with 0 for both older offsets, gives a
            // slope of -0.2. The base becomes 0.2 - 0.2 * 0.5 = 0.1, and the offset is 0 again at
            // flux 0.5.
            ks = NearZero(u) ? -std::fabs((UpOffset[kk] - PrevUpOffset[kk]) / span)
                             : -std::fabs((UpOffset[kk] - UpOffset[kk] * PrevUpOffset[kk] / u) / span);
        } else {
            ks = NearZero(d) ? std::fabs((DownOffset[kk] - PrevDownOffset[kk]) / span)
                             : std::fabs((DownOffset[kk] - DownOffset[kk] * PrevDownOffset[kk] / d) / span);
        }
        // The base is chosen so that the line passes through the new offset at the turning point.
        k0 = (Active[kk] ? UpOffset[kk] : DownOffset[kk]) - ks * rev;
        text = "flux reversal " + at(rev, i);
        break;
    }
    case TSwap::swLoopViolationT96: {
        // Switches off the tests for further violations until a flux reversal clears the flag.
        OnMajorLoop[kk] = 1;
        const double y1 = CurveY[1];
        if (std::fabs(i) > std::fabs(CurveX[1])) {
            ks = k0 = 0;
        } else if (Active[kk]) {
            // The path now heads for the point where the offset ends, at flux -y1, which is the
            // last drawn point but one. With y1 = -0.9, flux 0.1 and 0.02 on the curve the slope
            // is 0.08 / -0.8 = -0.1 and the base 0.09, which gives an offset of 0.08 now and 0 at
            // 0.9. The limit at 0 keeps the offset from growing along the way.
            const double g = (psi - AscendingFlux(i, UpSegment[kk], dt)) / (y1 + psi);
            ks = std::min(g, 0.0);
            k0 = y1 * ks;
        } else {
            const double g = (-psi - AscendingFlux(-i, Segment[kk], dt)) / (psi - y1);
            ks = std::max(g, 0.0);
            k0 = -y1 * ks;
        }
        text = "loop violation " + at(psi, i);
        break;
    }
    default:
        return -1;
    }
    return Active[kk] ? UpSegment[kk] : Segment[kk];
}

int TSolverNLinBranch::ChangeState(int index, double, double t) {
    if (GappedArrester() && index >= 0 && index < NumPhases) {
        const auto kk = static_cast<std::size_t>(index);
        if (PendingChange[kk] == TSwap::swStay)
            return kNoRowChanged;
        const bool flash = PendingChange[kk] == TSwap::swJump;
        Active[kk] = flash ? 1 : 0;
        if (flash)
            SwitchTime[kk] = t;
        LogChange(index, flash ? "gap flashes over" : "gap clears at a current zero", t);
        // The network matrix is as it was, but the compensation must see the
        // change from its instant on: the run moves back to it.
        return RowsChanged(index);
    }
    if (CurveX.empty() || index < 0 || index >= NumPhases)
        return kNoRowChanged;
    const auto kk = static_cast<std::size_t>(index);
    const int segments = SegmentCount();
    std::string text;
    double g = 0;
    if (Kind == cnNLIND96) {
        const int s = ChangeHysteresis(index, text);
        if (s < 0)
            return kNoRowChanged;
        // The offset's slope stiffens the branch in the same way as in TimeStep, so the stamped
        // conductance and the history current belong together.
        g = SegG[static_cast<std::size_t>(s)] * (1 + std::fabs(OffsetSlope[kk]));
    } else {
        int& s = Segment[kk];
        switch (PendingChange[kk]) {
        case TSwap::swOpen:
            if (Kind != cnNLINRES)
                return kNoRowChanged;
            s = -1;
            text = "gap opens";
            break;
        case TSwap::swJump:
            if (Kind != cnNLINRES)
                return kNoRowChanged;
            // Data 3 counts segments from 1, the tables from 0.
            s = RoundHalfEven(GetData(3)) - 1;
            text = "gap closes on segment " + std::to_string(s);
            break;
        case TSwap::swIncrease:
            s = std::min(s + 1, segments - 1);
            text = "increase segment to " + std::to_string(s);
            break;
        case TSwap::swDecrease:
            s = std::max(s - 1, 0);
            text = "decrease segment to " + std::to_string(s);
            break;
        default:
            return kNoRowChanged;
        }
        if (s < 0) {
            // With g at 0 the difference stamped below takes the whole conductance out of the
            // matrix.
            g = 0;
            Active[kk] = 0;
        } else {
            g = SegG[static_cast<std::size_t>(s)];
            Active[kk] = 1;
            // The time is renewed on each change of segment, so the least conduction time of the
            // gap runs from the last change and not from the flashover.
            SwitchTime[kk] = t;
        }
    }
    // Equal slopes need no new factorization. The segment has still moved, and its own current
    // intercept enters with the next TimeStep.
    if (std::fabs(g - SegmentG[kk]) <= 1e-12)
        return kNoRowChanged;
    StampConductance(*WorkSpace->Y, NodeIndex(index), NodeIndex(Second(index)), g - SegmentG[kk]);
    SegmentG[kk] = g;
    LogChange(index, text, t);
    return RowsChanged(index);
}

void TSolverNLinBranch::IterateNonlinear(int index, double& deriv, double x, double, double& value, bool first) {
    const auto kk = static_cast<std::size_t>(index);
    const auto segmentAt = [&](double y) {
        const int segments = SegmentCount();
        for (int j = 0; j < segments; ++j)
            if (y <= CurveY[static_cast<std::size_t>(j + 1)])
                return static_cast<std::size_t>(j);
        return static_cast<std::size_t>(std::max(segments - 1, 0));
    };
    // The answer for a branch that carries no current: value 0, with 1E99 in deriv. The cases
    // below replace both when the branch conducts.
    value = 0;
    deriv = 1e99;
    switch (Kind) {
    case cnNLRES92: {
        if (SegG.empty())
            break;
        const double limit = GetData(1);
        int& c = UpSegment[kk];
        // A flashover is accepted on the first iteration only, so the state does not flip while
        // the solution is being sought. A limit of -1 allows a single flashover, 0 allows any
        // number, and another limit is compared with the count so far.
        if (!Active[kk] && first && std::fabs(x) > GetData(3) &&
            ((limit == -1 && c == 0) || limit == 0 || c <= limit)) {
            ++c;
            Active[kk] = 1;
        }
        if (Active[kk]) {
            // The segment is the characteristic's own voltage's: the
            // branch voltage also carries the drop on the series resistance.
            std::size_t j = static_cast<std::size_t>(std::max(SegmentCount() - 1, 0));
            for (int s = 0; s < SegmentCount(); ++s)
                if (x <= CurveY[static_cast<std::size_t>(s + 1)] + GetData(2) * CurveX[static_cast<std::size_t>(s + 1)]) {
                    j = static_cast<std::size_t>(s);
                    break;
                }
            // The drop on the series resistance is solved together with the segment. With SegG =
            // 0.2, SegI = -1, a resistance of 5 and x = 25 the factor is 0.5 and the current 2; 10
            // V fall on the resistance, and the segment gives 2 A at the remaining 15 V.
            const double kf = 1 / (1 + GetData(2) * SegG[j]);
            deriv = SegG[j] * kf;
            value = (SegI[j] + SegG[j] * x) * kf;
            // A change of sign against the stored current puts the resistor out. With a limit of
            // -1 this test fails, so the resistor stays on after its flashover.
            if (State[3 * kk + 2] * value < 0 && (limit == 0 || c <= limit))
                Active[kk] = 0;
        }
        if (!Active[kk]) {
            value = 0;
            deriv = 1e99;
        }
        break;
    }
    case cnNLIND93: {
        if (SegG.empty())
            break;
        double& s0 = State[3 * kk];
        double& s1 = State[3 * kk + 1];
        if (!first)
            s1 -= 2 * s0;
        // s1 holds the scaled flux plus the voltage. Later iterations first take back the share of
        // the previous trial: from 100, a trial of 10 gives s1 = 120 and y = 110, and a second
        // trial of 12 gives 120 - 20 + 24 = 124 and y = 112, as if the first had not been made.
        s1 += 2 * x;
        s0 = x;
        const double y = s1 - x;
        const std::size_t j = segmentAt(y);
        deriv = SegG[j];
        value = SegI[j] + SegG[j] * y;
        break;
    }
    case cnMOVN: {
        const double vref = GetData(1);
        if ((GappedArrester() && !Active[kk]) || MovP.empty())
            break;
        int m = -1;
        // The search runs from the top, so the highest threshold below the voltage's magnitude
        // decides which power law holds.
        for (int s = static_cast<int>(MovV.size()) - 1; s >= 0; --s)
            if (std::fabs(x) > MovV[static_cast<std::size_t>(s)]) {
                m = s;
                break;
            }
        if (m < 0) {
            // Below the first threshold the arrester is a plain resistance that meets the first
            // power law at MovV[0]. This gives a finite derivative at zero voltage, where the
            // quotient used above the threshold would divide by zero.
            deriv = MovP[0] * std::pow(MovV[0] / vref, MovQ[0]) / MovV[0];
            value = deriv * x;
        } else {
            const auto mm = static_cast<std::size_t>(m);
            // The law is applied to the magnitude and gets the sign of the voltage. With a
            // reference of 100, coefficient 1000 and exponent 2, x = -50 gives -250 A and a
            // derivative of 2 * -250 / -50 = 10 S.
            value = (x < 0 ? -1.0 : 1.0) * MovP[mm] * std::pow(std::fabs(x) / vref, MovQ[mm]);
            deriv = MovQ[mm] * value / x;
        }
        break;
    }
    case cnTACSRES: {
        // Without a signal source the resistance reads as 0. Values within 1E-12 of zero are
        // replaced by 1E-12 to keep the division finite; larger negative ones are used as they
        // are.
        double r = WorkSpace->Signals ? NodeValue(*WorkSpace->Signals, 2 * NumPhases + index) : 0.0;
        if (std::fabs(r) <= 1e-12)
            r = 1e-12;
        value = x / r;
        deriv = 1 / r;
        break;
    }
    default:
        return;
    }
    // The stored current is the one the sign tests compare with, and the one that InjectedCurrent
    // and the record report.
    State[3 * kk + 2] = value;
}

bool TSolverNLinBranch::InjectedCurrent(int k, double& current) const {
    // For other kinds and for phases out of range the caller's value is left untouched.
    if (!(Kind == cnMOVN || Kind == cnTACSRES) || k < 0 || k >= NumPhases)
        return false;
    current = State[static_cast<std::size_t>(3 * k + 2)];
    return true;
}

void TSolverNLinBranch::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double dt, uint8_t mode) {
    if (Output == 0 || (PointCount() == 0 && Kind != cnTACSRES))
        return;
    if (addNames)
        ClearRecord();
    int p = 0;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        double v = 0, i = 0;
        if (mode == 0) {
            v = BranchVoltage(*WorkSpace->X, k);
            // A resistance that varies with time stores no current, so it is worked out from the
            // conductance in the matrix. Before the first step this is the steady state's
            // conductance.
            i = TimeVarying() ? SegmentG[kk] * v : State[3 * kk + 2];
        } else {
            // In the phasor modes, mode 1 records the real parts and other nonzero modes the
            // imaginary ones, with the current from the admittance kept by StampPhasor.
            const TComplex dv = NodeComplexDiff(*WorkSpace->PhasorV, k, Second(k));
            const TComplex ci = SteadyY[kk] * dv;
            v = mode == 1 ? dv.Re : dv.Im;
            i = mode == 1 ? ci.Re : ci.Im;
        }
        RecordBranchOutput(p, k + 1, i, v, dt, names, addNames, mode != 0);
        ++p;
    }
}

} // namespace rz::solver
