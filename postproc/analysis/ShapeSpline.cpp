/*
 * Builds and evaluates a piecewise quadratic curve through a table. SLOPES fills one slope per
 * point, and MEVAL then needs those slopes with the same table. For each abscissa MEVAL gets the
 * interval from SEARCH, has CHOOSE pick a case from the secant and the two end slopes, lets CASES
 * place knots and control points, and evaluates with SPLINE. DSHAPE runs the whole chain for a
 * single value. No state is kept between calls, so the pieces are rebuilt for each abscissa.
 */
#include "postproc/analysis/ShapeSpline.h"

#include <cmath>
#include <cstddef>

namespace pp {

namespace {

double secant(std::span<const double> x, std::span<const double> y, std::size_t i)
{
    return (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
}

// Bernstein quadratic from (x0, y0) to (x1, y1) with middle control ordinate c.
double bern(double x0, double y0, double c, double x1, double y1, double t)
{
    // Control ordinate c belongs to the middle of the piece: from (0, 0) to (1, 1) with c = 0, t =
    // 0.5 gives 0.25. The piece must have a width, since h squared divides.
    const double a = x1 - t, b = t - x0, h = x1 - x0;
    return (y0 * a * a + 2 * c * b * a + y1 * b * b) / (h * h);
}

} // namespace

void SLOPES(std::span<const double> x, std::span<const double> y, std::vector<double>& m)
{
    const std::size_t n = x.size();
    m.assign(n, 0.0);
    // With fewer than three points there are no two secants to compare, so the slopes stay zero.
    if (n < 3)
        return;
    for (std::size_t j = 1; j + 1 < n; ++j) {
        const double s1 = secant(x, y, j - 1), s2 = secant(x, y, j);
        const double d1 = y[j] - y[j - 1], d2 = y[j + 1] - y[j];
        // A flat side or a change of direction gives slope zero. Otherwise both formulas below
        // amount to the harmonic mean of the secants: 2 and 1 give 4/3, so the slope stays below
        // twice the flatter one.
        if (s1 == 0 || s2 == 0 || s1 * s2 <= 0)
            m[j] = 0;
        else if (std::fabs(s1) > std::fabs(s2))
            m[j] = d2 / (((x[j] + d2 / s1) + x[j + 1]) / 2 - x[j]);
        else
            m[j] = d1 / (x[j] - ((x[j] - d1 / s2) + x[j - 1]) / 2);
    }
    {
        // The ends come after the loop because they use the neighbouring interior slope. The inner
        // tangent is followed to the middle of the last interval and joined from there to the last
        // point.
        const double s1 = secant(x, y, n - 3), s2 = secant(x, y, n - 2);
        if (s1 * s2 < 0) {
            // The interior slope is zero here, so this equals what the midpoint construction would
            // give.
            m[n - 1] = 2 * s2;
        } else {
            const double h = (x[n - 2] + x[n - 1]) / 2;
            m[n - 1] = (y[n - 1] - (y[n - 2] + m[n - 2] * (h - x[n - 2]))) / (x[n - 1] - h);
            if (m[n - 1] * s2 < 0)
                m[n - 1] = 0;
        }
    }
    {
        const double s1 = secant(x, y, 0), s2 = secant(x, y, 1);
        if (s1 * s2 < 0) {
            m[0] = 2 * s1;
        } else {
            const double h = (x[0] + x[1]) / 2;
            m[0] = (y[1] + m[1] * (h - x[1]) - y[0]) / (h - x[0]);
            if (m[0] * s1 < 0)
                m[0] = 0;
        }
    }
}

void SEARCH(std::span<const double> x, double t, int& left, bool& found)
{
    const int n = static_cast<int>(x.size());
    found = false;
    if (t == x[0]) {
        left = 1;
        found = true;
        return;
    }
    if (t == x[static_cast<std::size_t>(n - 1)]) {
        left = n;
        found = true;
        return;
    }
    // lo and hi are 1-based and keep x(lo) < t < x(hi) for a t inside the table, which needs at
    // least two points.
    int lo = 1, hi = n;
    while (hi - lo != 1) {
        const int mid = (lo + hi) / 2;
        const double xm = x[static_cast<std::size_t>(mid - 1)];
        if (xm < t) {
            lo = mid;
        } else if (xm > t) {
            hi = mid;
        } else {
            left = mid;
            found = true;
            return;
        }
    }
    left = lo;
}

int CHOOSE(double p1, double p2, double m1, double m2, double q1, double q2, double eps)
{
    const double s = (q2 - p2) / (q1 - p1);
    int ncase;
    if (s == 0) {
        ncase = m1 * m2 >= 0 ? 2 : 1;
    } else {
        const double a = std::fabs(s), am1 = std::fabs(m1), am2 = std::fabs(m2);
        // Case 1 puts its knot where the end tangents cross. With an end slope equal to the secant
        // that crossing falls on an end point and leaves a piece without width, hence the relative
        // tolerance.
        const bool near = std::fabs(s - m1) <= eps * a || std::fabs(s - m2) <= eps * a;
        if (s * m1 < 0 || s * m2 < 0) {
            if (s * m1 < 0 && s * m2 < 0)
                ncase = 2;
            else if (s * m1 < 0)
                ncase = am2 <= (1 + eps) * a ? 2 : 1;
            else
                ncase = am1 <= (1 + eps) * a ? 2 : 1;
        } else if (!near && (a - am1) * (a - am2) < 0) {
            // The secant lies between the end slopes, so the tangents cross inside the interval.
            ncase = 1;
        } else if (am1 > 2 * a) {
            // Beyond twice the secant the middle knot of case 2 could let the curve overshoot.
            // With secant 1, slopes 3 and 1.5 give case 3, slopes 3 and 2.5 case 4.
            ncase = am2 <= (2 - eps) * a ? 3 : 4;
        } else if (am2 > 2 * a) {
            ncase = am1 <= (2 - eps) * a ? 3 : 4;
        } else {
            ncase = 2;
        }
    }
    // The knots of cases 1, 3 and 4 come from where the end tangents meet the
    // other end's level; equal or flat tangents never meet there, and the
    // middle knot of case 2 then serves.
    if ((ncase == 1 && m1 == m2) || (ncase >= 3 && (m1 == 0 || m2 == 0 || m1 == m2)))
        ncase = 2;
    return ncase;
}

SplinePiece CASES(double p1, double p2, double m1, double m2, double q1, double q2, int ncase)
{
    SplinePiece r;
    r.ncase = ncase;
    r.p1 = p1;
    r.p2 = p2;
    r.q1 = q1;
    r.q2 = q2;
    switch (ncase) {
    case 1: {
        r.z = (p2 - q2 + m2 * q1 - m1 * p1) / (m2 - m1);
        const double v = p2 + m1 * (r.z - p1);
        r.c1x = (p1 + r.z) / 2;
        r.c1 = (p2 + v) / 2;
        r.c2x = (r.z + q1) / 2;
        r.c2 = (v + q2) / 2;
        // Taking the knot's value on the line joining the two control points gives both pieces the
        // same slope there.
        r.yz = r.c1 + (r.c2 - r.c1) / (r.c2x - r.c1x) * (r.z - r.c1x);
        break;
    }
    case 2:
        r.z = (p1 + q1) / 2;
        r.c1x = (p1 + r.z) / 2;
        r.c1 = p2 + m1 * (r.c1x - p1);
        r.c2x = (r.z + q1) / 2;
        r.c2 = q2 + m2 * (r.c2x - q1);
        r.yz = (r.c1 + r.c2) / 2;
        break;
    case 3: {
        const double t1 = p1 + (q2 - p2) / m1, t2 = q1 + (p2 - q2) / m2;
        // a1 and a2 come out as half of m1 and m2, and rr is where lines of those slopes through
        // the end points cross.
        const double a1 = (q2 - p2) / (2 * t1 - 2 * p1), a2 = (p2 - q2) / (2 * t2 - 2 * q1);
        const double rr = (p2 - q2 + q1 * a2 - p1 * a1) / (a2 - a1);
        // The knot moves towards the steeper end. From (0, 0) to (1, 1) with slopes 3 and 1.5, rr
        // is 1/3 and z is 1/6.
        r.z = std::fabs(m1) > std::fabs(m2) ? (rr + p1) / 2 : (rr + q1) / 2;
        r.c1x = (p1 + r.z) / 2;
        r.c1 = p2 + m1 * (r.c1x - p1);
        r.c2x = (q1 + r.z) / 2;
        r.c2 = q2 + m2 * (r.c2x - q1);
        r.yz = r.c1 + (r.c2 - r.c1) / (r.c2x - r.c1x) * (r.z - r.c1x);
        break;
    }
    default: {
        const double t1 = p1 + (q2 - p2) / m1, t2 = q1 + (p2 - q2) / m2;
        // Each knot lies halfway from its end to where that end's tangent reaches the other end's
        // level, which puts c1 and c2 at a quarter and three quarters of the rise.
        r.z1 = (p1 + t1) / 2;
        r.z = (t2 + q1) / 2;
        r.c1x = (p1 + r.z1) / 2;
        r.c1 = m1 * (r.c1x - p1) + p2;
        r.c2x = (q1 + r.z) / 2;
        r.c2 = m2 * (r.c2x - q1) + q2;
        const double d = (r.c2 - r.c1) / (r.c2x - r.c1x);
        r.v1 = r.c1 + d * (r.z1 - r.c1x);
        r.yz = r.c1 + d * (r.z - r.c1x);
        r.cmx = (r.z1 + r.z) / 2;
        // The middle control point lies on the same line as both knots, so the middle piece is
        // straight.
        r.cm = r.c1 + d * (r.cmx - r.c1x);
        break;
    }
    }
    return r;
}

double SPLINE(double t, const SplinePiece& r)
{
    if (r.ncase != 4) {
        if (t == r.z)
            return r.yz;
        // A t before p1 also takes the first piece, and one beyond q1 the last; MEVAL extrapolates
        // this way.
        if (t < r.z)
            return bern(r.p1, r.p2, r.c1, r.z, r.yz, t);
        return bern(r.z, r.yz, r.c2, r.q1, r.q2, t);
    }
    if (t == r.z1)
        return r.v1;
    if (t == r.z)
        return r.yz;
    if (t < r.z1)
        return bern(r.p1, r.p2, r.c1, r.z1, r.v1, t);
    if (t < r.z)
        return bern(r.z1, r.v1, r.cm, r.z, r.yz, t);
    return bern(r.z, r.yz, r.c2, r.q1, r.q2, t);
}

int MEVAL(std::span<const double> xx, std::span<double> yy, std::span<const double> x, std::span<const double> y,
          std::span<const double> m, double eps)
{
    for (std::size_t i = 1; i < xx.size(); ++i)
        if (xx[i] < xx[i - 1])
            return 2;
    const int n = static_cast<int>(x.size());
    int err = 0;
    for (std::size_t i = 0; i < xx.size() && i < yy.size(); ++i) {
        const double t = xx[i];
        int left;
        if (t < x[0]) {
            left = 1;
            err = 1;
        } else if (t > x[static_cast<std::size_t>(n - 1)]) {
            // The last interval, not the last point, because the code below reads entry a + 1.
            left = n - 1;
            err = 1;
        } else {
            bool found;
            SEARCH(x, t, left, found);
            if (found) {
                // Leaving here also keeps a hit on the last point, where left is n, from reading
                // past the table.
                yy[i] = y[static_cast<std::size_t>(left - 1)];
                continue;
            }
        }
        const std::size_t a = static_cast<std::size_t>(left - 1);
        const int ncase = CHOOSE(x[a], y[a], m[a], m[a + 1], x[a + 1], y[a + 1], eps);
        yy[i] = SPLINE(t, CASES(x[a], y[a], m[a], m[a + 1], x[a + 1], y[a + 1], ncase));
    }
    return err;
}

double DSHAPE(std::span<const double> x, std::span<const double> y, double t)
{
    std::vector<double> m;
    // The slopes of the whole table are worked out anew on each call; for many abscissae, one
    // SLOPES and one MEVAL over the list avoid that.
    SLOPES(x, y, m);
    double v = 0;
    MEVAL(std::span<const double>(&t, 1), std::span<double>(&v, 1), x, y, m);
    return v;
}

} // namespace pp
