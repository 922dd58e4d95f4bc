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

PointRec CurvePoint(const tOpenPoints& points, int count, int i) {
    if (i < 1 || i > count || static_cast<std::size_t>(i) > points.size())
        return {};
    return points[static_cast<std::size_t>(i - 1)];
}

} // namespace

void TBctranData::GetRatedExcitation(bool positive, double& i, double& p) const {
    const std::array<TBctranOpenCircuit, 6>& rows = positive ? Open1 : Open0;
    i = 0;
    p = 0;
    const TBctranOpenCircuit* last = nullptr;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TBctranOpenCircuit& r = rows[k];
        if (r.Vpc == 0)
            break;
        if (r.Vpc == 100) {
            i = r.Ipc;
            p = r.kW;
            return;
        }
        if (r.Vpc > 100) {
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
    if (last) {
        i = last->Ipc * 100 / last->Vpc;
        p = last->kW * 100 / last->Vpc;
    }
}

PointRec TBctranData::GetCoreLossPoint(int i) const { return CurvePoint(CoreLoss, CurvePointCount, i); }
PointRec TBctranData::GetMagnetizingPoint(int i) const { return CurvePoint(Magnetizing, CurvePointCount, i); }

std::string TBctranComponent::GetWindingNodeName(int phase, int winding, bool atStart) const {
    const TBctranData& d = BctranData();
    if (winding < 1 || winding > 3)
        return std::string(6, ' ');
    const TBctranWinding& w = d.Windings[static_cast<std::size_t>(winding - 1)];
    const double turns = std::isfinite(w.Shift) ? std::clamp(w.Shift / 30, -1e6, 1e6) : 0.0;
    int clock = static_cast<int>(std::nearbyint(turns));
    clock = ((clock % 12) + 12) % 12;
    const auto at = static_cast<std::size_t>(clock);
    int startNode = 0, endNode = 0, startOffset = 1, endOffset = 0;
    // Terminal and neutral node of each winding.
    constexpr int kTerminal[] = {1, 2, 5};
    constexpr int kNeutral[] = {3, 4, 6};
    const int terminal = kTerminal[winding - 1];
    switch (w.Coupl) {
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
    const int offset = atStart ? startOffset : endOffset;
    const int onPhase = ((phase + offset - 2) % 3 + 3) % 3 + 1;
    std::string name = DeckNodeName(node, onPhase);
    name.resize(6, ' ');
    return name;
}

int tXFMR::WindingPositions() const {
    int w = NumWindings;
    for (int k = 0; k < NumWindings && k < 6; ++k)
        if (Coupl[static_cast<std::size_t>(k)] == 3)
            ++w;
    return w;
}

} // namespace rz::transformers
