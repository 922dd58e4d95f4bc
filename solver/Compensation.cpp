#include "solver/Compensation.h"

#include "common/ComponentName.h"
#include "solver/CompNames.h"
#include "solver/RunNetwork.h"
#include "solver/Stamps.h"
#include "solver/elements/scripts/SolverCustomScript.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace rz::solver {
namespace {

// An element as the user finds it: its component's Id and its kind without
// the prefix of the kind names.
std::string CompensatedName(const TSolverComp& e) {
    std::string kind(CompNameText(e.Kind));
    if (kind.rfind("cn", 0) == 0)
        kind.erase(0, 2);
    return common::IdOrNoId(e.Id) + (kind.empty() || kind == "Unknown" ? "" : " (" + kind + ")");
}

} // namespace

void TCompensation::Solve(TSparseMatrix& y, const TVector& xOld, TVector& x, TVector& b, double t, bool refresh) {
    struct Phase {
        TSolverComp* element;
        int k;
        int32_t a, b;
    };
    std::vector<Phase> phases;
    for (int e = 0; e < elements_.Count(); ++e) {
        TSolverComp* c = elements_.Get(e);
        for (int k = 0; k < c->NumPhases; ++k)
            phases.push_back({c, k, c->NodeIndex(k), c->NodeIndex(k + c->NumPhases)});
    }
    const int q = static_cast<int>(phases.size());
    if (q > 0 && matrix_.Rows != q) {
        matrix_.SetSize(q, q, false);
        open_.SetSize(q, false);
    }
    const auto inject = [](TVector& v, int32_t a, int32_t bRow, double value) {
        if (a >= 0)
            v.SetValue(a, v.GetValue(a) - value);
        if (bRow >= 0)
            v.SetValue(bRow, v.GetValue(bRow) + value);
    };
    const auto across = [](const TVector& v, const Phase& p) { return v.GetValue(p.a) - v.GetValue(p.b); };
    Vector vv;
    vv.SetSize(q, false);
    TVector d, e;
    for (int r = 0; r < q; ++r) {
        const Phase& p = phases[static_cast<std::size_t>(r)];
        if (refresh) {
            d.SetSize(0, false);
            d.SetSize(y.Dim(), false);
            inject(d, p.a, p.b, -1);
            y.Solve(d, e, kNoRowChanged);
            for (int c = 0; c < q; ++c)
                matrix_.Put(c, r, across(e, phases[static_cast<std::size_t>(c)]));
        }
        open_.Put(r, across(x, p));
        vv.Put(r, across(xOld, p));
    }
    // A compensated script (a type-94 model) is handed its own block.
    for (int r = 0; r < q; r += phases[static_cast<std::size_t>(r)].element->NumPhases)
        if (auto* s = dynamic_cast<TSolverCustomScript*>(phases[static_cast<std::size_t>(r)].element))
            s->TakeThevenin(matrix_, open_, r);
    std::vector<double> current(static_cast<std::size_t>(q)), slope(static_cast<std::size_t>(q));
    Vector f, qv, corr;
    f.SetSize(q, false);
    qv.SetSize(q, false);
    Matrix z;
    bool settled = false;
    for (int iter = 0; iter <= 100; ++iter) {
        z.Assign(matrix_);
        for (int r = 0; r < q; ++r) {
            const Phase& p = phases[static_cast<std::size_t>(r)];
            double deriv = 0, value = 0;
            p.element->IterateNonlinear(p.k, deriv, vv.Get(r), t, value, iter == 0);
            current[static_cast<std::size_t>(r)] = value;
            slope[static_cast<std::size_t>(r)] = deriv;
            if (std::fabs(deriv) <= 1e-12) {
                qv.Put(r, 0);
            } else {
                z.Put(r, r, z.Get(r, r) + 1 / deriv);
                qv.Put(r, 1 / deriv);
            }
        }
        for (int r = 0; r < q; ++r) {
            double s = 0;
            for (int c = 0; c < q; ++c)
                s += matrix_.Get(r, c) * current[static_cast<std::size_t>(c)];
            f.Put(r, open_.Get(r) - vv.Get(r) - s);
        }
        double change = 0;
        double qNorm = 0;
        for (int r = 0; r < q; ++r)
            qNorm += qv.Get(r) * qv.Get(r);
        if (std::sqrt(qNorm) <= 1e-24) {
            for (int r = 0; r < q; ++r) {
                vv.Put(r, vv.Get(r) + f.Get(r));
                change += f.Get(r) * f.Get(r);
            }
        } else {
            corr.SetSize(q, false);
            z.Solve(f, corr, true);
            for (int r = 0; r < q; ++r) {
                const double dv = qv.Get(r) * corr.Get(r);
                vv.Put(r, vv.Get(r) + dv);
                change += dv * dv;
            }
        }
        double norm = 0;
        for (int r = 0; r < q; ++r)
            norm += vv.Get(r) * vv.Get(r);
        const double ratio = norm == 0 ? 0 : std::sqrt(change) / std::sqrt(norm);
        if (!std::isfinite(ratio)) {
            // The first phase whose voltage or current is no number is the
            // element the user has to look at; without one, the first.
            int bad = 0;
            for (int r = q - 1; r >= 0; --r)
                if (!std::isfinite(vv.Get(r)) || !std::isfinite(current[static_cast<std::size_t>(r)]) ||
                    !std::isfinite(slope[static_cast<std::size_t>(r)]))
                    bad = r;
            const TSolverComp& element = *phases[static_cast<std::size_t>(bad)].element;
            throw ESolverError("Floating-point error in the compensation method at time " + GeneralFloat(t) +
                               " in component " + CompensatedName(element));
        }
        // A change below the tolerance may still have crossed a kink of a
        // characteristic, landing off the new segment by as much as the
        // change itself: one further pass from there settles it.
        if (ratio < 0.001) {
            if (settled)
                break;
            settled = true;
        }
    }
    for (int r = 0; r < q; ++r) {
        const Phase& p = phases[static_cast<std::size_t>(r)];
        double deriv = 0, value = 0;
        p.element->IterateNonlinear(p.k, deriv, vv.Get(r), t, value, false);
        inject(b, p.a, p.b, value);
    }
    y.Solve(b, x, kNoRowChanged);
}

bool TCompensation::Restart(TSparseMatrix& y, TVector& x, TVector& b, const TVector& before, double t) {
    // Only elements whose iteration keeps nothing but their current are
    // solved again; with another one, every current stays as it was.
    std::vector<double> currents;
    for (int e = 0; e < elements_.Count(); ++e) {
        const TSolverComp* c = elements_.Get(e);
        for (int k = 0; k < c->NumPhases; ++k) {
            double i = 0;
            if (!c->InjectedCurrent(k, i))
                return false;
            currents.push_back(i);
        }
    }
    // The solution without their currents, then the compensation method
    // at the instant.
    d_.SetSize(y.Dim(), false);
    d_.Clear();
    std::size_t r = 0;
    for (int e = 0; e < elements_.Count(); ++e) {
        const TSolverComp* c = elements_.Get(e);
        for (int k = 0; k < c->NumPhases; ++k)
            InjectCurrent(d_, c->NodeIndex(k), c->NodeIndex(k + c->NumPhases), -currents[r++]);
    }
    y.Solve(d_, e_, kNoRowChanged);
    x.AddScaled(e_, 1);
    b.AddScaled(d_, 1);
    Solve(y, before, x, b, t, true);
    return true;
}

} // namespace rz::solver
