/*
 * Derives the values a solver needs from transformer test data: excitation at rated voltage,
 * curves for a magnetising branch outside the model, and the deck node at either end of a winding.
 * UpdateCurves drives GetExcitationCurve, which reads the Open1 rows and in mode 2 passes them
 * through RmsToPeakCurve; the setters then store the points. Both stored curves share
 * CurvePointCount, so a change of size goes through SetCurvePointCount. Node names come from the
 * offset tables and the component's own DeckNodeName.
 */
#include "TransformerRecords.h"

#include <algorithm>
#include <cmath>

namespace rz::transformers {
namespace {

using TOffsets = std::array<std::array<int, 2>, 12>;

// (start, end) phase offsets of windings 2 and 3 by the clock number.
constexpr TOffsets kWyeOffsets = {{{1, 0}, {1, 0}, {0, 0}, {0, 2}, {3, 0}, {3, 0},
                                   {0, 0}, {0, 1}, {2, 0}, {2, 0}, {0, 0}, {0, 3}}};
constexpr TOffsets kDeltaOffsets = {{{1, 3}, {1, 2}, {1, 2}, {3, 2}, {3, 2}, {3, 1},
                                     {3, 1}, {2, 1}, {2, 1}, {2, 3}, {2, 3}, {1, 3}}};

// Checks the vector's size as well as the count, since both are public fields and need not agree.
PointRec CurvePoint(const tOpenPoints& points, int count, int i) {
    if (i < 1 || i > count || static_cast<std::size_t>(i) > points.size())
        return {};
    return points[static_cast<std::size_t>(i - 1)];
}

// Equal within a relative 1e-12, at least 1e-12 absolute.
bool Same(double a, double b) {
    // The absolute floor matters near zero, where a purely relative tolerance would shrink to
    // nothing; at 100 the tolerance is 1e-10.
    return std::fabs(a - b) <= std::max(1e-12, 1e-12 * std::max(std::fabs(a), std::fabs(b)));
}

} // namespace

// Walks the rows in order until one reaches 100 %, so they must be listed by rising voltage.
// Between two rows it interpolates: 90 % with 0.5 % current and 110 % with 1.5 % give f = 0.5 and
// a current of 1.0 %.
void TBctranData::GetRatedExcitation(bool positive, double& i, double& p) const {
    const std::array<TBctranOpenCircuit, 6>& rows = positive ? Open1 : Open0;
    i = 0;
    p = 0;
    const TBctranOpenCircuit* last = nullptr;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TBctranOpenCircuit& r = rows[k];
        if (Same(r.Vpc, 0))
            break;
        if (Same(r.Vpc, 100)) {
            i = r.Ipc;
            p = r.kW;
            return;
        }
        if (r.Vpc >= 100) {
            // With no lower row, the first one is scaled along a line through the origin: 1.1 % at
            // 110 % gives 1.0 %.
            if (!last) {
                i = r.Ipc * 100 / r.Vpc;
                p = r.kW * 100 / r.Vpc;
            } else {
                const double f = (100 - last->Vpc) / (r.Vpc - last->Vpc);
                i = last->Ipc + f * (r.Ipc - last->Ipc);
                p = last->kW + f * (r.kW - last->kW);
            }
            return;
        }
        last = &r;
    }
    // The table ended below 100 %, so its last row is scaled up in proportion: 0.4 % at 80 % gives
    // 0.5 %.
    if (last) {
        i = last->Ipc * 100 / last->Vpc;
        p = last->kW * 100 / last->Vpc;
    }
}

PointRec TBctranData::GetCoreLossPoint(int i) const { return CurvePoint(CoreLoss, CurvePointCount, i); }
PointRec TBctranData::GetMagnetizingPoint(int i) const { return CurvePoint(Magnetizing, CurvePointCount, i); }

void TBctranData::SetCurvePointCount(int n) {
    n = std::max(n, 0);
    CoreLoss.resize(static_cast<std::size_t>(n));
    Magnetizing.resize(static_cast<std::size_t>(n));
    CurvePointCount = n;
}

void TBctranData::SetCoreLossPoint(int i, PointRec p) {
    if (i < 1)
        return;
    // Growing goes through the shared count, so the other curve gets zero points too. Existing
    // points stay.
    if (CurvePointCount < i)
        SetCurvePointCount(i);
    CoreLoss[static_cast<std::size_t>(i - 1)] = p;
}

void TBctranData::SetMagnetizingPoint(int i, PointRec p) {
    if (i < 1)
        return;
    if (CurvePointCount < i)
        SetCurvePointCount(i);
    Magnetizing[static_cast<std::size_t>(i - 1)] = p;
}

bool TBctranData::GetExcitationCurve(int mode, tOpenPoints& points, const TErrorSink& error) const {
    // The winding byte comes from stored data; limiting it to 2 keeps the index inside the three
    // windings.
    const auto at = [](uint8_t w) { return static_cast<std::size_t>(std::min<int>(w, 2)); };
    const double s = Windings[at(ExcitationAt)].MVA;
    double u = Windings[at(ConnectAt)].kV;
    const double f = Phases() == 3 ? 3 : 1;
    // Autotransformer and wye windings carry line-to-neutral voltage, a delta winding the full
    // line-to-line voltage. With one phase the divisor is 1.
    if (Windings[at(ConnectAt)].Coupl <= 1)
        u /= std::sqrt(f);
    points.clear();
    for (const TBctranOpenCircuit& r : Open1) {
        if (r.Vpc == 0)
            break;
        PointRec p;
        // kV times percent times 10 is volts: 100 % of u = 76.2 gives 76,200 V.
        p.Y = u * r.Vpc * 10;
        if (mode == 0) {
            p.X = r.kW / (u * f);
        } else {
            // Apparent power in kVA: 0.5 % of 100 MVA is 500. With 300 kW of losses the reactive
            // part is 400 kvar.
            const double q = r.Ipc * 10 * s;
            const double arg = q * q - r.kW * r.kW;
            // Losses above the apparent power would make the root undefined, so the current
            // becomes 0. In mode 2 such a point at a nonzero voltage makes RmsToPeakCurve refuse
            // the curve.
            p.X = arg < 0 ? 0 : std::sqrt(arg) / (u * f);
        }
        points.push_back(p);
    }
    if (mode == 2 && !RmsToPeakCurve(static_cast<int>(points.size()), points, Freq, error)) {
        points.clear();
        return false;
    }
    return true;
}

bool TBctranData::UpdateCurves(const TErrorSink& error) {
    if (CoreOutside == 0 || !AutoAdd)
        return true;
    tOpenPoints points;
    if (!GetExcitationCurve(2, points, error)) {
        SetCurvePointCount(0);
        return false;
    }
    SetCurvePointCount(static_cast<int>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k)
        SetMagnetizingPoint(static_cast<int>(k + 1), points[k]);
    if (CoreOutside == 2) {
        // Mode 0 has no conversion that can fail, so its result is not tested. It walks the same
        // rows as the first pass, so the count stays equal and the magnetising points survive.
        GetExcitationCurve(0, points, error);
        SetCurvePointCount(static_cast<int>(points.size()));
        for (std::size_t k = 0; k < points.size(); ++k)
            SetCoreLossPoint(static_cast<int>(k + 1), points[k]);
    }
    return true;
}

std::string TBctranComponent::GetWindingNodeName(int phase, int winding, bool atStart) const {
    const TBctranData& d = BctranData();
    if (winding < 1 || winding > 3)
        return std::string(6, ' ');
    const TBctranWinding& w = d.Windings[static_cast<std::size_t>(winding - 1)];
    // The clamp keeps the conversion to int in range, and a shift that is not finite counts as 0.
    const double turns = std::isfinite(w.Shift) ? std::clamp(w.Shift / 30, -1e6, 1e6) : 0.0;
    int clock = static_cast<int>(std::nearbyint(turns));
    // Wraps negative and large shifts into 0..11: -30 degrees becomes 11, 390 becomes 1.
    clock = ((clock % 12) + 12) % 12;
    const auto at = static_cast<std::size_t>(clock);
    int startNode = 0, endNode = 0, startOffset = 1, endOffset = 0;
    // Terminal and neutral node of each winding.
    constexpr int kTerminal[] = {1, 2, 5};
    constexpr int kNeutral[] = {3, 4, 6};
    const int terminal = kTerminal[winding - 1];
    switch (w.Coupl) {
    // Windings 1 and 2 meet at node 2. The phase shift plays no part here.
    case 0: {
        constexpr int kFrom[] = {1, 2, 5};
        constexpr int kTo[] = {2, 3, 3};
        constexpr int kEndOffset[] = {1, 0, 1};
        startNode = kFrom[winding - 1];
        endNode = kTo[winding - 1];
        endOffset = kEndOffset[winding - 1];
        break;
    }
    case 2: {
        startNode = endNode = terminal;
        startOffset = winding == 1 ? 1 : kDeltaOffsets[at][0];
        endOffset = winding == 1 ? 3 : kDeltaOffsets[at][1];
        break;
    }
    default: {
        startOffset = winding == 1 ? 1 : kWyeOffsets[at][0];
        endOffset = winding == 1 ? 0 : kWyeOffsets[at][1];
        startNode = startOffset == 0 ? kNeutral[winding - 1] : terminal;
        endNode = endOffset == 0 ? kNeutral[winding - 1] : terminal;
        break;
    }
    }
    const int node = atStart ? startNode : endNode;
    // Offsets 1, 2 and 3 select the winding's own, the next and the preceding phase, cyclically:
    // phase 3 with offset 2 gives phase 1.
    const int offset = atStart ? startOffset : endOffset;
    // A neutral end (offset 0) of a three-phase neutral node takes the
    // winding's own phase.
    const int onPhase = offset == 0 ? phase : ((phase + offset - 2) % 3 + 3) % 3 + 1;
    std::string name = DeckNodeName(node, onPhase);
    name.resize(6, ' ');
    return name;
}

int tCore::SaturationPointSetting() const {
    // A word of an earlier version's reserve may hold anything.
    if (CurvePoints >= 1 && CurvePoints <= kMaxSaturationPoints)
        return CurvePoints;
    return Saturation[0].Count >= 2 ? Saturation[0].Count : 7;
}

// A zigzag winding takes two positions: couplings 0, 3, 1 give 4.
int tXFMR::WindingPositions() const {
    int w = NumWindings;
    for (int k = 0; k < NumWindings && k < 6; ++k)
        if (Coupl[static_cast<std::size_t>(k)] == 3)
            ++w;
    return w;
}

// The search does not stop at a match, so the last of several equal numbers wins. With WindingNo
// 2, 1, 3, number 1 is at position 2.
int tXFMR::WindingIndex(int n) const {
    int found = 1;
    for (int w = 1; w <= NumWindings && w <= 6; ++w)
        if (WindingNo[static_cast<std::size_t>(w - 1)] == n)
            found = w;
    return found;
}

} // namespace rz::transformers
