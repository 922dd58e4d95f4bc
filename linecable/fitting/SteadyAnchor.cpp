#include "linecable/fitting/SteadyAnchor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz {

namespace {

// A pole's own degrees of freedom: a real pole's real residue, or a pair's
// complex residue (two reals). `basis` holds what a unit step of each does
// to the function at s0; `reach` the largest change it makes anywhere on the
// jω axis per unit step, 1/|Re p| a pole.
struct TUnit {
    int32_t index = 0;
    bool pair = false;
    TComplex basis[2];
    double reach = 0.0;
    double distance = 0.0; // from s0
};

} // namespace

void AnchorRow(const Vector& poles, const std::vector<TComplex>& factors, TComplex s0, TComplex error,
               Matrix& residues, int32_t row, const TAnchorBand& band) {
    if (error.Re == 0.0 && error.Im == 0.0)
        return;
    std::vector<TUnit> units;
    for (int32_t i = 0; i < poles.Count; ++i) {
        const TComplex p = poles.GetC(i);
        const TComplex f = i < static_cast<int32_t>(factors.size()) ? factors[static_cast<size_t>(i)] : TComplex(1, 0);
        if (!(p.Re < 0.0) || !std::isfinite(p.Re) || !std::isfinite(p.Im))
            continue;
        TUnit u;
        u.index = i;
        u.distance = (s0 - p).Modulus();
        if (p.Im != 0.0 && i + 1 < poles.Count) {
            const TComplex q = poles.GetC(i + 1);
            const TComplex bp = f / (s0 - p), bq = f / (s0 - q);
            u.pair = true;
            u.basis[0] = bp + bq;
            u.basis[1] = TComplex(0, 1) * (bp - bq);
            u.reach = 2.0 / -p.Re;
            ++i;
        } else if (p.Im == 0.0) {
            u.basis[0] = f / (s0 - p);
            u.reach = 1.0 / -p.Re;
        } else {
            continue;
        }
        units.push_back(u);
    }
    // The units nearest s0 make the candidates: a pair alone, or two real
    // poles together.
    std::sort(units.begin(), units.end(), [](const TUnit& a, const TUnit& b) { return a.distance < b.distance; });
    if (units.size() > 16)
        units.resize(16);
    // The disturbance of a change (x, y) of units a and b: over the band's
    // points when given (weighted as the fit), else the largest change any
    // jω can see.
    auto shape = [&](const TUnit& u, int part, TComplex s) {
        const TComplex p = poles.GetC(u.index);
        if (!u.pair)
            return 1.0 / (s - p);
        const TComplex q = poles.GetC(u.index + 1);
        return part == 0 ? 1.0 / (s - p) + 1.0 / (s - q) : TComplex(0, 1) * (1.0 / (s - p) - 1.0 / (s - q));
    };
    auto disturbance = [&](const TUnit& a, double x, const TUnit* b, double y) {
        if (!band.S || band.S->Count == 0)
            return a.pair ? std::hypot(x, y) * a.reach : std::fabs(x) * a.reach + std::fabs(y) * b->reach;
        double sum = 0.0;
        for (int32_t k = 0; k < band.S->Count; ++k) {
            const TComplex s = band.S->GetC(k);
            const TComplex d = a.pair ? shape(a, 0, s) * x + shape(a, 1, s) * y : shape(a, 0, s) * x + shape(*b, 0, s) * y;
            const double w = band.Weights && k < static_cast<int32_t>(band.Weights->size())
                                 ? (*band.Weights)[static_cast<size_t>(k)]
                                 : 1.0;
            sum += (d.Re * d.Re + d.Im * d.Im) * w * w;
        }
        return sum;
    };
    double best = std::numeric_limits<double>::infinity();
    double bestX = 0.0, bestY = 0.0;
    const TUnit* bestA = nullptr;
    const TUnit* bestB = nullptr;
    auto solve = [&](TComplex b1, TComplex b2, double& x, double& y) {
        const double det = b1.Re * b2.Im - b2.Re * b1.Im;
        const double scale = b1.Modulus() * b2.Modulus();
        if (!(std::fabs(det) > 1e-9 * scale))
            return false;
        x = (error.Re * b2.Im - b2.Re * error.Im) / det;
        y = (b1.Re * error.Im - error.Re * b1.Im) / det;
        return std::isfinite(x) && std::isfinite(y);
    };
    for (size_t a = 0; a < units.size(); ++a) {
        double x = 0, y = 0;
        if (units[a].pair) {
            if (solve(units[a].basis[0], units[a].basis[1], x, y)) {
                const double cost = disturbance(units[a], x, nullptr, y);
                if (cost < best)
                    best = cost, bestX = x, bestY = y, bestA = &units[a], bestB = nullptr;
            }
            continue;
        }
        for (size_t b = a + 1; b < units.size(); ++b) {
            if (units[b].pair || !solve(units[a].basis[0], units[b].basis[0], x, y))
                continue;
            const double cost = disturbance(units[a], x, &units[b], y);
            if (cost < best)
                best = cost, bestX = x, bestY = y, bestA = &units[a], bestB = &units[b];
        }
    }
    if (!bestA)
        return;
    if (bestA->pair) {
        const TComplex r = residues.GetC(row, bestA->index);
        residues.PutC(row, bestA->index, {r.Re + bestX, r.Im + bestY});
        residues.PutC(row, bestA->index + 1, {r.Re + bestX, -(r.Im + bestY)});
        return;
    }
    const TComplex ra = residues.GetC(row, bestA->index), rb = residues.GetC(row, bestB->index);
    residues.PutC(row, bestA->index, {ra.Re + bestX, ra.Im});
    residues.PutC(row, bestB->index, {rb.Re + bestY, rb.Im});
}

} // namespace rz
