/*
 * Searches a box for a low-cost point, evaluating the cost through a callback. Run fills a
 * population, then repeats pass, which copies n+1 members into a working simplex, moves one vertex
 * and writes it back, until the budget, the cost spread, the abort flag or the escape callback
 * ends the loop. The temperature t_ carries over between passes and is never raised by them.
 * AnnealSimplexMinimize checks the sizes, runs one Search and evaluates the returned point a last
 * time.
 */
#include "runs/studies/AnnealSimplex.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

using Point = std::vector<double>;

class Search {
public:
    // The population never falls below n + 1, the size of a simplex: n = 2 with M = 0 gives m_ =
    // 3. Budget_ is computed from m_, so m_ must stay declared before it. Most arguments are kept
    // as references and must outlive the object.
    Search(int32_t n, const std::vector<double>& lower, const std::vector<double>& upper,
           const TAnnealCostFunction& cost, int32_t& nFunc, const TAnnealSettings& s, const bool& abort,
           TRandomGenerator& rng)
        : n_(size_t(n)), m_(size_t(std::max(s.M, n + 1))), lower_(lower), upper_(upper), cost_(cost),
          nFunc_(nFunc), s_(s), abort_(abort), rng_(rng), budget_(std::max(s.MaxEval - 1, int32_t(m_)))
    {
    }

    // Runs the search and returns the best member.
    Point Run(const Point& start, const std::function<bool()>& escapeDown);

private:
    double draw() { return rng_.Real(); }
    bool clamp(Point& p) const;
    // (1 + k)·c − k·base, clamped.
    Point reflect(const Point& base, double k, bool& clamped) const;
    // The evaluation number is passed before the count rises, so the cost function sees 1-based
    // numbers that continue those of the first population.
    double evaluate(const Point& p)
    {
        const double y = cost_(std::span<const double>(p), nFunc_ + 1);
        ++nFunc_;
        return y;
    }
    // The search stops: aborted, or the budget spent. The end step's
    // evaluation of the best member is kept out of the budget's last one,
    // so that the evaluations never pass MaxEval.
    bool halted() const { return abort_ || nFunc_ >= budget_; }
    // Simplex and population hold separate copies of a point, so both are written; idx_ leads from
    // the vertex back to its member. Updating one alone would lose the move when chooseSimplex
    // reloads the simplex.
    void replace(size_t w, const Point& p, double y)
    {
        simplex_[w] = p;
        ys_[w] = y;
        pop_[size_t(idx_[w])] = p;
        y_[size_t(idx_[w])] = y;
    }
    // The first lowest and the highest (a new lowest is never the highest).
    static void extremes(const std::vector<double>& c, size_t& lo, size_t& hi);
    void statistics();
    void chooseSimplex();
    // One pass after the abort and escape tests; false when the search ends.
    bool pass();
    void uphill(size_t w, const Point& trial);

    size_t n_, m_;
    const std::vector<double>& lower_;
    const std::vector<double>& upper_;
    const TAnnealCostFunction& cost_;
    int32_t& nFunc_;
    const TAnnealSettings& s_;
    // A reference, so that a change of the caller's flag during the search is seen by halted.
    const bool& abort_;
    TRandomGenerator& rng_;
    int32_t budget_;
    std::vector<Point> pop_;
    std::vector<double> y_;
    std::vector<Point> simplex_;
    std::vector<double> ys_;
    std::vector<int32_t> idx_;
    Point mean_, sd_, centroid_, pw_;
    double t_ = 0;
    size_t lo_ = 0;
};

bool Search::clamp(Point& p) const
{
    bool clamped = false;
    for (size_t j = 0; j < n_; ++j) {
        if (p[j] < lower_[j]) {
            p[j] = lower_[j];
            clamped = true;
        } else if (p[j] > upper_[j]) {
            p[j] = upper_[j];
            clamped = true;
        }
    }
    return clamped;
}

// With centroid 2 and base 1, k = 1 gives 3, the mirror image, and k = 2 gives 4. A k of 0 would
// give the centroid itself.
Point Search::reflect(const Point& base, double k, bool& clamped) const
{
    Point p(n_);
    for (size_t j = 0; j < n_; ++j)
        p[j] = (1 + k) * centroid_[j] - k * base[j];
    clamped = clamp(p);
    return p;
}

void Search::extremes(const std::vector<double>& c, size_t& lo, size_t& hi)
{
    lo = hi = 0;
    for (size_t s = 1; s < c.size(); ++s) {
        if (c[s] < c[lo])
            lo = s;
        else if (c[s] > c[hi])
            hi = s;
    }
}

// Mean and population standard deviation (divisor m_) of each coordinate. They are taken at the
// start of a pass, and uphill uses them for its mutant even though a vertex has been replaced
// since.
void Search::statistics()
{
    mean_.assign(n_, 0.0);
    sd_.assign(n_, 0.0);
    for (size_t j = 0; j < n_; ++j) {
        double sum = 0;
        for (const Point& p : pop_)
            sum += p[j];
        mean_[j] = sum / double(m_);
        double sq = 0;
        for (const Point& p : pop_)
            sq += (p[j] - mean_[j]) * (p[j] - mean_[j]);
        sd_[j] = std::sqrt(sq / double(m_));
    }
}

void Search::chooseSimplex()
{
    idx_.assign(n_ + 1, 0);
    // With no spare members the simplex is the whole population, and no random numbers are drawn.
    if (m_ == n_ + 1) {
        for (size_t s = 0; s <= n_; ++s)
            idx_[s] = int32_t(s);
    } else {
        // Rounded to nearest, halves to even.
        auto pick = [&] { return int32_t(std::nearbyint(draw() * double(m_ - 1))); };
        idx_[0] = pick();
        for (size_t s = 1; s <= n_; ++s) {
            int32_t candidate = 0;
            // The limit keeps repeated duplicates from looping endlessly; after the last try the
            // candidate is taken as it is.
            for (int tries = 0; tries < 1001; ++tries) {
                candidate = pick();
                if (std::find(idx_.begin(), idx_.begin() + std::ptrdiff_t(s), candidate) ==
                    idx_.begin() + std::ptrdiff_t(s))
                    break;
            }
            idx_[s] = candidate;
        }
    }
    simplex_.resize(n_ + 1);
    ys_.resize(n_ + 1);
    for (size_t s = 0; s <= n_; ++s) {
        simplex_[s] = pop_[size_t(idx_[s])];
        ys_[s] = y_[size_t(idx_[s])];
    }
}

bool Search::pass()
{
    statistics();
    chooseSimplex();
    size_t ilo = 0, ihi = 0;
    extremes(ys_, ilo, ihi);
    const double ylo = ys_[ilo], yhi = ys_[ihi];
    // The temperature can only be lowered here: with t_ = 4, a simplex spread of 10 and Beta = 0.2
    // it becomes 2. With Beta = 0 it is 0 and the noise below vanishes.
    t_ = std::min(t_, (yhi - ylo) * s_.Beta);

    // The vertex to replace: the worst with noise on the costs.
    size_t w = 0;
    // Starting from the lowest cost lets any noisy cost above it qualify. If none does, w stays 0.
    double reference = ylo;
    for (size_t s = 0; s <= n_; ++s) {
        const double v = ys_[s] + draw() * t_;
        if (v > reference && s != ilo) {
            w = s;
            reference = v;
        }
    }
    const double yw = ys_[w];
    // The old vertex is kept apart because replace overwrites simplex_[w], while later steps of
    // this pass still measure from the old position.
    pw_ = simplex_[w];
    centroid_.assign(n_, 0.0);
    for (size_t j = 0; j < n_; ++j) {
        double sum = 0;
        for (const Point& v : simplex_)
            sum += v[j];
        // The centroid is that of the face opposite w, hence the old vertex is subtracted and the
        // divisor is n_, not n_ + 1.
        centroid_[j] = (sum - pw_[j]) / double(n_);
    }

    double k = draw() + 0.5;
    bool clamped = false;
    const Point trial = reflect(pw_, k, clamped);
    const double ytry = evaluate(trial);
    if (halted()) {
        // What was evaluated last still counts.
        if (ytry < yw)
            replace(w, trial, ytry);
        return false;
    }
    if (ytry < yw) {
        replace(w, trial, ytry);
        // A new lowest point inside the box invites longer steps along the same line. A clamped
        // trial already touches a bound, so it goes to the shorter step instead.
        if (ytry < ylo && !clamped) {
            for (int expansions = 0; expansions < 101;) {
                k += draw() + 0.5;
                bool out = false;
                const Point p = reflect(pw_, k, out);
                const double ye = evaluate(p);
                // Compared with the vertex as it stands now, so the best point of the line is
                // kept, whereas the stop test below compares with the first trial.
                if (ye < ys_[w])
                    replace(w, p, ye);
                if (halted())
                    return false;
                ++expansions;
                if (ye > ytry || out)
                    break;
            }
        } else {
            // A second try at a random fraction of the step, on the same side of the centroid.
            k = draw() * k;
            bool out = false;
            const Point p = reflect(pw_, k, out);
            const double y2 = evaluate(p);
            if (y2 < ys_[w])
                replace(w, p, y2);
            if (halted())
                return false;
        }
    } else {
        // The noise favours the trial: with ytry = 12, yw = 10, t_ = 4 and draws 0.3 and 0.4, qt =
        // 10.8 does not exceed qw = 11.6 and the worse point is accepted. At temperature 0 only a
        // trial equal to yw gets through.
        const double qt = ytry - draw() * t_;
        const double qw = yw + draw() * t_;
        if (qt > qw) {
            k = draw();
            Point p(n_);
            // A random point between the old vertex and the centroid: k = 0.25 goes a quarter of
            // the way.
            for (size_t j = 0; j < n_; ++j)
                p[j] = k * centroid_[j] + (1 - k) * pw_[j];
            clamp(p);
            const double yc = evaluate(p);
            if (yc < ys_[w])
                replace(w, p, yc);
            if (halted())
                return false;
            t_ *= s_.Ratio;
            if (yc > yw) {
                // The contraction failed too, so the other vertices move halfway towards the
                // lowest one, whatever their new cost. Writing to the population alone is enough,
                // since the next pass reloads the simplex.
                for (size_t s = 0; s <= n_; ++s) {
                    if (s == ilo)
                        continue;
                    Point q(n_);
                    for (size_t j = 0; j < n_; ++j)
                        q[j] = 0.5 * simplex_[s][j] + 0.5 * simplex_[ilo][j];
                    clamp(q);
                    const double yq = evaluate(q);
                    pop_[size_t(idx_[s])] = q;
                    y_[size_t(idx_[s])] = yq;
                    if (halted())
                        return false;
                }
            }
        } else {
            // Done before the climb, so that uphill compares its points with the accepted cost and
            // not with the old one.
            replace(w, trial, ytry);
            uphill(w, trial);
            if (halted())
                return false;
        }
    }

    // Taken over the whole population, not the simplex; lo_ is what Run returns.
    size_t hi = 0;
    extremes(y_, lo_, hi);
    const double ymin = y_[lo_], ymax = y_[hi];
    if (s_.UseFtol) {
        const double denom = std::abs(ymax) + std::abs(ymin);
        // Costs 10.004 and 9.996 give 0.016 / 20 = 0.0008, which ends the search at Ftol = 0.001.
        // The zero case avoids 0 / 0.
        const double rtol = denom == 0 ? 2 * std::abs(ymax - ymin) : 2 * std::abs(ymax - ymin) / denom;
        if (rtol < s_.Ftol)
            return false;
    }
    return !halted();
}

void Search::uphill(size_t w, const Point& trial)
{
    // A climb along the reflection line from the accepted point.
    double reference = 1e20;
    double k = 1;
    int32_t step = 0, lastImproving = 0;
    Point best = trial;
    double bestCost = 1e20;
    for (;;) {
        ++step;
        k += draw() + 0.5;
        bool out = false;
        const Point p = reflect(trial, k, out);
        const double yv = evaluate(p);
        if (halted()) {
            if (yv < ys_[w])
                replace(w, p, yv);
            return;
        }
        if (yv < reference) {
            lastImproving = step;
            best = p;
            bestCost = yv;
        } else {
            reference = yv;
        }
        // Tested after the step, so one step is made even with MaxClimbs = 0; reaching a bound
        // also ends the climb.
        if (step >= s_.MaxClimbs || out)
            break;
    }
    if (lastImproving > 1 || bestCost < ys_[w]) {
        replace(w, best, bestCost);
        return;
    }
    // A mutant outside the population's one-sigma band.
    Point mutant(n_);
    for (size_t j = 0; j < n_; ++j) {
        if (draw() > 0.5) {
            // The room between the band and the bound, 0 if the band reaches past it. Mean 5,
            // deviation 1 and upper bound 10 leave 4, so a draw of 0.5 gives 8.
            const double d = std::max(0.0, upper_[j] - mean_[j] - sd_[j]);
            mutant[j] = mean_[j] + sd_[j] + draw() * d;
        } else {
            const double d = std::max(0.0, mean_[j] - sd_[j] - lower_[j]);
            mutant[j] = mean_[j] - sd_[j] - draw() * d;
        }
    }
    clamp(mutant);
    if (halted())
        return;
    const double ym = evaluate(mutant);
    if (ym < ys_[w])
        replace(w, mutant, ym);
    else if (draw() < s_.Pmut)
        replace(w, mutant, ym);
}

Point Search::Run(const Point& start, const std::function<bool()>& escapeDown)
{
    pop_.assign(m_, Point(n_, 0.0));
    y_.assign(m_, 0.0);
    double ymin = 1e100, ymax = -1e100;
    size_t first = 0;
    if (s_.UseStart) {
        // A start outside the box is brought into it: no evaluation is of a
        // point the bounds exclude.
        pop_[0] = start;
        // A start of another length is cut or filled with zeros, because clamp reads n_ values.
        pop_[0].resize(n_, 0.0);
        clamp(pop_[0]);
        y_[0] = cost_(std::span<const double>(pop_[0]), 1);
        ymin = ymax = y_[0];
        first = 1;
    }
    for (size_t i = first; i < m_; ++i) {
        for (size_t j = 0; j < n_; ++j)
            pop_[i][j] = lower_[j] + draw() * (upper_[j] - lower_[j]);
        y_[i] = cost_(std::span<const double>(pop_[i]), int32_t(i) + 1);
        ymin = std::min(ymin, y_[i]);
        ymax = std::max(ymax, y_[i]);
    }
    t_ = (ymax - ymin) * s_.Beta;
    // The first population is counted in one sum after it is complete, as it calls the cost
    // directly with its own numbers. Neither budget nor abort is tested before that.
    nFunc_ += int32_t(m_);
    lo_ = 0;
    for (;;) {
        if (halted() || (escapeDown && escapeDown()))
            break;
        if (!pass())
            break;
    }
    return pop_[lo_];
}

} // namespace

void AnnealSimplexMinimize(int32_t n, const std::vector<double>& lower, const std::vector<double>& upper,
                           std::vector<double>& x, const TAnnealCostFunction& cost, double& f, int32_t& nFunc,
                           const TAnnealSettings& settings, const bool& abort, TRandomGenerator& rng,
                           const std::function<bool()>& escapeDown)
{
    nFunc = 0;
    f = 1e100;
    // On such input x stays untouched, f remains 1e100 and no cost is evaluated.
    if (n <= 0 || lower.size() < size_t(n) || upper.size() < size_t(n))
        return;
    Search search(n, lower, upper, cost, nFunc, settings, abort, rng);
    x = search.Run(x, escapeDown);
    f = cost(std::span<const double>(x), nFunc);
}

} // namespace rz
