// Axis systems, grids, titles and curves of the kit.
#include "postproc/plotkit/PlotKit.h"
#include "postproc/plotkit/PlotKitState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace plotkit {

namespace {

// Upper limit of intervals on one axis: settleRange replaces a step that would give more, and
// stepsWithin returns nothing once a subdivision passes ten times this number.
constexpr int kMaxLabels = 200;
// Tick lengths are in page units. addlab and the 3-D axes use the major length too, so their texts
// line up with those of drawAxis.
constexpr double kMajorTick = 24;
constexpr double kMinorTick = 12;

// A round step giving about five intervals over the range.
double niceStep(double range)
{
    // Takes a fifth of the range and rounds it up to 1, 2, 5 or 10 times a power of ten. A range
    // of 7 gives raw 1.4 and mag 1, so the step is 2. A zero, infinite or NaN range gives 1,
    // because the logarithm below needs a positive finite number.
    range = std::fabs(range);
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    double raw = range / 5;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    // The factor 0.999 accepts a candidate that rounding has put just below raw: a range of 50 has
    // raw 10 and should keep the step 10, not jump to 20.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw * 0.999)
            return m * mag;
    return 10 * mag;
}

// Widens a zero-width range and replaces a step that would never reach the
// other end or would give an unreadable number of labels.
void settleRange(double& a, double& e, double& step)
{
    // The mapping divides by e - a, so equal limits must be spread first: 5 to 5 becomes 4.5 to
    // 5.5, and 0 to 0 becomes -1 to 1.
    if (a == e) {
        const double d = a == 0 ? 1 : std::fabs(a) * 0.1;
        a -= d;
        e += d;
    }
    const double span = std::fabs(e - a);
    // Written as "not greater than zero" so that NaN is caught as well as 0. A range of 0 to 1000
    // with step 1 would need 1000 intervals, so it gets niceStep(1000) = 200.
    if (!(std::fabs(step) > 0) || !std::isfinite(step) || span / std::fabs(step) > kMaxLabels)
        step = niceStep(span);
    // The direction of an axis lies in the order of a and e alone; stepsWithin and the label
    // tolerances need a positive step.
    step = std::fabs(step);
}

// Values orig + k * step that lie within [a, e] (either order).
std::vector<double> stepsWithin(double a, double e, double orig, double step)
{
    // The origin may lie anywhere, inside the range or not. For 0 to 10 with origin 1 and step 3,
    // k runs from 0 to 3 and gives 1, 4, 7 and 10. The step must be positive.
    std::vector<double> out;
    const double lo = std::min(a, e), hi = std::max(a, e);
    const double eps = step * 1e-7;
    // The tolerance of 1e-7 steps keeps end points that the division puts just outside: 0.3 / 0.1
    // comes out slightly below 3, and a bare floor would lose the last value.
    const double kFirst = std::ceil((lo - orig) / step - 1e-7);
    const double kLast = std::floor((hi - orig) / step + 1e-7);
    // This also keeps the difference small enough for the conversion to int below. Callers loop
    // over the result, so an empty list simply draws no ticks, labels or grid lines.
    if (!std::isfinite(kFirst) || !std::isfinite(kLast) || kLast - kFirst > 10 * kMaxLabels)
        return out;
    // Counted in integers: where k is so large that k + 1 rounds back to k,
    // a loop on k itself would never end.
    const int count = int(kLast - kFirst);
    for (int i = 0; i <= count; ++i) {
        double v = orig + (kFirst + i) * step;
        // Sums such as -0.3 + 3 * 0.1 leave a tiny remainder instead of zero, which would show up
        // as an odd label in exponent formats.
        if (std::fabs(v) < eps)
            v = 0;
        // The comparison with the last value drops repeats, which occur when the step is too small
        // to change a very large origin.
        if (v >= lo - eps && v <= hi + eps && (out.empty() || v != out.back()))
            out.push_back(v);
    }
    return out;
}

// Finds the smallest number of decimals at which step and origin both become whole numbers, so
// that all labels of an axis share one format. Step 0.25 with origin 0 gives 2.5 after one decimal
// and 25 after two, so the answer is 2. The origin counts too: step 1 from 0.5 needs one decimal.
int autoDecimals(double step, double orig)
{
    for (int d = 0; d <= 8; ++d) {
        const double f = std::pow(10.0, d);
        const double s = step * f, o = orig * f;
        if (std::fabs(s - std::round(s)) < 1e-6 * std::max(1.0, std::fabs(s)) &&
            std::fabs(o - std::round(o)) < 1e-6 * std::max(1.0, std::fabs(o)))
            return d;
    }
    return 8;
}

// The format must take an int precision followed by a double, as "%.*f" does.
std::string printf1(const char* fmt, int d, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, d, v);
    std::string s = buf;
    // A text made up of nothing but a sign, zeros, point and exponent marks is a zero after
    // rounding, so its minus goes: -0.004 with two decimals prints "0.00", not "-0.00".
    if (s[0] == '-' && s.find_first_not_of("-0.E+") == std::string::npos)
        s.erase(0, 1);
    return s;
}

} // namespace

// Turns an X value into a page position. On a log axis the limits a and e are exponents, so the
// logarithm is taken of v only: with limits 1 to 3, v = 100 gives t = 2 and lands in the middle.
// Zero or a negative value on a log axis gives NaN, which callers have to test for.
double PlotKit::mapX(double v) const
{
    const Axis& a = s_->axes[0];
    double t = a.log ? (v > 0 ? std::log10(v) : NAN) : v;
    return s_->axX + (t - a.a) / (a.e - a.a) * s_->axW;
}

// Same mapping as mapX, but subtracted from the lower edge, because page y grows downwards while
// axis values grow upwards.
double PlotKit::mapY(double v) const
{
    const Axis& a = s_->axes[1];
    double t = a.log ? (v > 0 ? std::log10(v) : NAN) : v;
    return s_->axY - (t - a.a) / (a.e - a.a) * s_->axH;
}

// Returns false for a point that cannot be drawn: a non-finite value, a non-positive one on a log
// axis, or a position beyond 1e7 page units. p may have been overwritten even then, so use it only
// after a true result.
bool PlotKit::toPage(double x, double y, Point& p) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    p = {mapX(x), mapY(y)};
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e7 && std::fabs(p.y) < 1e7;
}

// ---------------------------------------------------------------- axis parameters

void PlotKit::axspos(int x, int y) { log(CallLine("axspos").arg(x).arg(y)); s_->axX = x; s_->axY = y; }

// The call is logged before it is checked, here as in the other setters, so a rejected call has
// passed through the log too. Positive lengths matter later: grdpol divides by a scale derived
// from the width.
void PlotKit::axslen(int width, int height)
{
    log(CallLine("axslen").arg(width).arg(height));
    if (width < 1 || height < 1)
        throw PlotError("axslen: lengths must be positive");
    s_->axW = width;
    s_->axH = height;
}

// Index 0, 1 and 2 stand for X, Y and Z here and in the setters below. With "LOG", graf reads the
// limits, origin and step of the axis as exponents of ten. graf3d switches the flag off on all
// three axes, so a later logarithmic graf needs this call again.
void PlotKit::axsscl(std::string_view scale, std::string_view axes)
{
    log(CallLine("axsscl").arg(scale).arg(axes));
    const std::string sc = upper(scale);
    if (sc != "LIN" && sc != "LOG")
        throw PlotError("axsscl: unknown scale \"" + trimmed(scale) + "\"");
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].log = sc == "LOG";
}

// Read by graf when it draws: "CROSS" leads the two axes through the zero point instead of along
// the frame, so set it before graf.
void PlotKit::axstyp(std::string_view type)
{
    log(CallLine("axstyp").arg(type));
    const std::string t = upper(type);
    if (t != "RECT" && t != "CROSS")
        throw PlotError("axstyp: unknown type \"" + trimmed(type) + "\"");
    s_->axstyp = t;
}

// Affects labels, not ticks. "NOENDS" drops labels lying on the limits, "FIRST", "LAST" and "ENDS"
// add the limits even when no step falls there, and "NONE" leaves the stepped labels as they are.
void PlotKit::axends(std::string_view option, std::string_view axes)
{
    log(CallLine("axends").arg(option).arg(axes));
    const std::string o = upper(option);
    if (o != "NONE" && o != "ENDS" && o != "FIRST" && o != "LAST" && o != "NOENDS")
        throw PlotError("axends: unknown option \"" + trimmed(option) + "\"");
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].ends = o;
}

void PlotKit::labels(std::string_view type, std::string_view axes)
{
    log(CallLine("labels").arg(type).arg(axes));
    const std::string t = upper(type);
    if (t != "FLOAT" && t != "EXP" && t != "FEXP" && t != "LOG" && t != "NONE")
        throw PlotError("labels: unknown label type \"" + trimmed(type) + "\"");
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].labelType = t;
}

// -1 prints no decimals, 0 to 12 that many, and -2 lets formatLabel choose: from step and origin
// for "FLOAT", one decimal for "EXP" and "FEXP".
void PlotKit::labdig(int digits, std::string_view axes)
{
    log(CallLine("labdig").arg(digits).arg(axes));
    if (digits < -2 || digits > 12)
        throw PlotError("labdig: digits " + std::to_string(digits) + " are outside -2 to 12");
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].digits = digits;
}

// The distance is measured from the outer end of the tick. A value beyond 500 either way is
// limited rather than refused.
void PlotKit::labdis(int distance, std::string_view axes)
{
    log(CallLine("labdis").arg(distance).arg(axes));
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].labelDistance = std::clamp(distance, -500, 500);
}

// Each type is padded or cut to five characters, so "LOG" comes back with two blanks. The log line
// comes last here because it records the results.
void PlotKit::getlab(std::string& x, std::string& y, std::string& z)
{
    auto pad = [](std::string s) { s.resize(5, ' '); return s; };
    x = pad(s_->axes[0].labelType);
    y = pad(s_->axes[1].labelType);
    z = pad(s_->axes[2].labelType);
    log(CallLine("getlab").arg(x).arg(y).arg(z));
}

// The count is the number of parts a major step is divided into: 5 gives four minor ticks between
// two major ones, 0 and 1 give none. drawAxis uses it on linear axes; log axes take their minor
// ticks from logtic.
void PlotKit::ticks(int count, std::string_view axes)
{
    log(CallLine("ticks").arg(count).arg(axes));
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].tickCount = std::clamp(count, 0, 100);
}

// "LABELS" puts ticks on the label side, "REVERS" inside the frame, and "CENTER" half on either
// side. drawAxis moves the labels to match.
void PlotKit::ticpos(std::string_view position, std::string_view axes)
{
    log(CallLine("ticpos").arg(position).arg(axes));
    const std::string p = upper(position);
    if (p != "LABELS" && p != "REVERS" && p != "CENTER")
        throw PlotError("ticpos: unknown position \"" + trimmed(position) + "\"");
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].tickPosition = p;
}

void PlotKit::logtic(std::string_view mode)
{
    log(CallLine("logtic").arg(mode));
    const std::string m = upper(mode);
    if (m != "AUTO" && m != "FULL" && m != "NONE")
        throw PlotError("logtic: unknown mode \"" + trimmed(mode) + "\"");
    s_->logtic = m;
}

// The four options are checked together before they are stored, so a wrong one leaves the earlier
// setting whole. On the upper and right sides graf treats "NAME" and "LABELS" as "TICKS".
void PlotKit::setgrf(std::string_view lowerX, std::string_view leftY, std::string_view upperX, std::string_view rightY)
{
    log(CallLine("setgrf").arg(lowerX).arg(leftY).arg(upperX).arg(rightY));
    std::array<std::string, 4> g{upper(lowerX), upper(leftY), upper(upperX), upper(rightY)};
    for (const auto& v : g)
        if (v != "NAME" && v != "LABELS" && v != "TICKS" && v != "LINE" && v != "NONE")
            throw PlotError("setgrf: unknown option \"" + v + "\"");
    s_->grf = g;
}

void PlotKit::name(std::string_view text, std::string_view axes)
{
    log(CallLine("name").arg(text).arg(axes));
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].name = trimmed(text);
}

// Measured from the far edge of the labels, so a name moves outwards by itself when labels get
// longer.
void PlotKit::namdis(int distance, std::string_view axes)
{
    log(CallLine("namdis").arg(distance).arg(axes));
    for (int i = 0; i < 3; ++i)
        if (axisSelected(axes, char('X' + i)))
            s_->axes[size_t(i)].nameDistance = std::clamp(distance, -2000, 2000);
}

// ---------------------------------------------------------------- labels

std::string PlotKit::formatLabel(const Axis& a, double value, std::string& sup) const
{
    // Returns the number and hands its raised exponent back in sup, which is empty when there is
    // none. An empty result means that no label is to be drawn.
    sup.clear();
    const std::string& t = a.labelType;
    if (t == "NONE")
        return {};
    const bool logAxis = a.log;
    // Positions on a log axis are exponents, so the number to print is ten to that power: value 2
    // prints as 100.
    const double v = logAxis ? std::pow(10.0, value) : value;
    if (t == "LOG") {
        // 10 raised to the label's exponent
        const double ex = logAxis ? value : value;
        // Whole exponents print without decimals, others with three significant digits, so 2.5
        // shows as "2.5" above the 10.
        sup = std::fabs(ex - std::round(ex)) < 1e-9 ? printf1("%.*f", 0, std::round(ex)) : printf1("%.*g", 3, ex);
        return "10";
    }
    if (t == "EXP" || t == "FEXP") {
        int d = a.digits >= 0 ? a.digits : 1;
        if (a.digits == -1)
            d = 0;
        if (t == "FEXP") {
            // Zero has no logarithm, so it must leave before the exponent is worked out.
            if (v == 0)
                return "0";
            // The small addition stops an exact power of ten from dropping to the exponent below
            // through rounding. With one decimal, 2500 gives exponent 3 and the text "2.5x10" with
            // "3" raised.
            int ex = int(std::floor(std::log10(std::fabs(v)) + 1e-12));
            sup = std::to_string(ex);
            return printf1("%.*f", d, v / std::pow(10.0, ex)) + "x10";
        }
        return printf1("%.*E", d, v);
    }
    // FLOAT
    int d;
    // With automatic decimals a log axis prints whole numbers from 1 upwards and below that as
    // many places as the exponent needs: value -3 is 0.001 and gets three. The limit is 12.
    if (a.digits == -1)
        d = 0;
    else if (a.digits >= 0)
        d = a.digits;
    else if (logAxis)
        d = v >= 1 ? 0 : std::min(12, int(std::ceil(-value - 1e-9)));
    else
        d = autoDecimals(a.step, a.orig);
    return printf1("%.*f", d, v);
}

// Draws one side of an axis system. horizontal: an X axis at page y = pos;
// otherwise a Y axis at page x = pos. side: +1 labels below / right, -1 above / left.
void PlotKit::drawAxis(Axis& a, bool horizontal, double pos, int side, std::string_view mode)
{
    // The modes build on each other: "LINE" draws the line, "TICKS" adds ticks, "LABELS" the
    // numbers and "NAME" the axis name.
    if (mode == "NONE")
        return;
    // Axes are drawn with line type 0 whatever type is set for curves. Every return after this
    // point has to restore the saved type.
    const int saved = s_->lineType;
    s_->lineType = 0;
    const double start = horizontal ? s_->axX : s_->axY;
    const double end = horizontal ? s_->axX + s_->axW : s_->axY - s_->axH;
    // Takes positions in axis units, which are exponents on a log axis. Using mapX or mapY here
    // would take the logarithm twice.
    auto at = [&](double v) { return start + (v - a.a) / (a.e - a.a) * (end - start); };
    if (horizontal)
        strokeLine({{start, pos}, {end, pos}});
    else
        strokeLine({{pos, start}, {pos, end}});
    if (mode == "LINE") {
        s_->lineType = saved;
        return;
    }
    const std::vector<double> majors = stepsWithin(a.a, a.e, a.orig, a.step);
    // side gives the outward direction: +1 is down the page for an X axis and to the right for a Y
    // axis. In the centred position a major tick of 24 reaches 12 each way.
    auto tick = [&](double v, double len) {
        const double p = at(v);
        double out = 0, in = 0;
        if (a.tickPosition == "LABELS") out = len;
        else if (a.tickPosition == "REVERS") in = len;
        else out = in = len / 2;
        if (horizontal)
            strokeLine({{p, pos - side * in}, {p, pos + side * out}});
        else
            strokeLine({{pos - side * in, p}, {pos + side * out, p}});
    };
    for (double v : majors)
        tick(v, kMajorTick);
    // minor ticks
    if (a.log && s_->logtic != "NONE" && a.step <= 1.0 + 1e-9) {
        const double lo = std::min(a.a, a.e), hi = std::max(a.a, a.e);
        // Counted in integers, so decades too large to step by one still end.
        const double first = std::floor(lo);
        for (int d = 0; d < 401 && first + d <= hi && first + d - lo < 400; ++d)
            for (int m = 2; m <= 9; ++m) {
                const double dec = first + d;
                // The ticks bunch up towards the next decade: in the decade from 10, m = 2 sits at
                // 1.301 and m = 9 at 1.954, the places of 20 and 90.
                double v = dec + std::log10(double(m));
                if (v > lo && v < hi)
                    tick(v, kMinorTick);
            }
    } else if (!a.log && a.tickCount > 1) {
        const double sub = a.step / a.tickCount;
        // The finer steps hit the major positions as well, and the remainder test skips those.
        // With step 10 and five parts, sub is 2: 8 is 2 away from the nearest major tick and is
        // drawn, 10 is 0 away and is not.
        for (double v : stepsWithin(a.a, a.e, a.orig, sub))
            if (std::fabs(std::remainder(v - a.orig, a.step)) > sub * 1e-3)
                tick(v, kMinorTick);
    }
    if (mode == "TICKS") {
        s_->lineType = saved;
        return;
    }
    // labels
    std::vector<double> labelled = majors;
    const double lo = std::min(a.a, a.e), hi = std::max(a.a, a.e);
    const double eps = a.step * 1e-6;
    // Compared with a tolerance because the labelled values are computed sums and may miss a limit
    // by a rounding error.
    auto isEnd = [&](double v) { return std::fabs(v - lo) < eps || std::fabs(v - hi) < eps; };
    if (a.ends == "NOENDS")
        std::erase_if(labelled, isEnd);
    // Adds a limit unless a label already stands there, which would print the number twice. On an
    // axis from 0 to 9.5 with step 2, "LAST" adds 9.5, without a tick since those are already
    // drawn.
    auto addEnd = [&](double v) {
        if (std::none_of(labelled.begin(), labelled.end(), [&](double w) { return std::fabs(w - v) < eps; }))
            labelled.push_back(v);
    };
    if (a.ends == "ENDS" || a.ends == "FIRST")
        addEnd(a.a);
    if (a.ends == "ENDS" || a.ends == "LAST")
        addEnd(a.e);
    const double h = s_->textHeight;
    // Labels start beyond the part of the tick that points towards them: 24, 12 or 0 units, plus
    // the distance set by labdis.
    const double tickOut = a.tickPosition == "LABELS" ? kMajorTick : a.tickPosition == "CENTER" ? kMajorTick / 2 : 0;
    const double gap = tickOut + a.labelDistance;
    double extent = 0;  // how far labels reach from the axis
    for (double v : labelled) {
        std::string sup;
        std::string text = formatLabel(a, v, sup);
        if (text.empty())
            continue;
        const double p = at(v);
        const double supW = sup.empty() ? 0 : textWidth(sup, 0.6 * h);
        // Number and exponent are measured together so that the pair, not the number alone, is
        // centred on its tick or set against the axis.
        const double w = textWidth(text, h) + supW;
        if (horizontal) {
            // With an exponent the number moves 0.4 of the text height down from the top of the
            // label, which leaves room for the raised part. Above an axis the whole label moves up
            // by the same amount, so the gap stays free.
            const double top = side > 0 ? pos + gap : pos - gap - h - (sup.empty() ? 0 : 0.4 * h);
            const double baseTop = top + (sup.empty() ? 0 : 0.4 * h);
            putText(text, p - w / 2, baseTop, h, 0, 2);
            // The exponent starts where the number ended. lastTextEndX belongs to the text put
            // last, so nothing else may be written between the two calls.
            if (!sup.empty())
                putText(sup, s_->lastTextEndX, top, 0.6 * h, 0, 2);
            extent = std::max(extent, gap + h + (sup.empty() ? 0 : 0.4 * h));
        } else {
            const double x0 = side < 0 ? pos - gap - w : pos + gap;
            putText(text, x0, p, h, 0, 1);
            if (!sup.empty())
                putText(sup, s_->lastTextEndX, p - 0.5 * h, 0.6 * h, 0, 1);
            // Keeps the reach of the widest label, so the name set below clears them all.
            extent = std::max(extent, gap + w);
        }
    }
    if (mode == "NAME" && !a.name.empty()) {
        const double hn = s_->nameHeight;
        const double mid = (start + end) / 2;
        // Without labels extent is 0 and the name still clears the ticks through gap. For example,
        // gap 48 and text height 36 reach 84, and a name distance of 30 puts the name 114 from the
        // axis.
        const double d = std::max(extent, gap) + a.nameDistance;
        if (horizontal) {
            if (side > 0)
                putText(a.name, mid, pos + d, hn, 1, 2);
            else
                putText(a.name, mid, pos - d, hn, 1, 0);
        } else {
            // read from bottom to top, left of the labels
            const double x = side < 0 ? pos - d : pos + d + hn;
            putText(a.name, x, mid, hn, 1, 0, 90);
        }
    }
    s_->lineType = saved;
}

// ---------------------------------------------------------------- axis system

void PlotKit::graf(double xa, double xe, double xor_, double xstep, double ya, double ye, double yor, double ystep)
{
    log(CallLine("graf").arg(xa).arg(xe).arg(xor_).arg(xstep).arg(ya).arg(ye).arg(yor).arg(ystep));
    requireOpen("graf");
    if (s_->grafOpen || s_->graf3dOpen)
        throw PlotError("graf: an axis system is already open (endgrf was not called)");
    // Checked before settleRange, which compares and divides the values and could not settle a NaN
    // limit.
    for (double v : {xa, xe, xor_, xstep, ya, ye, yor, ystep})
        if (!std::isfinite(v))
            throw PlotError("graf: axis values must be finite numbers");
    Axis& ax = s_->axes[0];
    Axis& ay = s_->axes[1];
    // Must come before the values are stored, since mapX, mapY and drawAxis divide by e - a.
    settleRange(xa, xe, xstep);
    settleRange(ya, ye, ystep);
    ax.a = xa; ax.e = xe; ax.orig = xor_; ax.step = xstep;
    ay.a = ya; ay.e = ye; ay.orig = yor; ay.step = ystep;
    s_->grafOpen = true;
    // curve() adds one style per call, so the list covers just the curves of the current axis
    // system.
    s_->curvesDrawn.clear();
    const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
    if (s_->axstyp == "CROSS") {
        // The axes meet at 0, or on a log axis at 1, whose exponent is 0. Where that point is
        // outside the range the axis falls back to the left or lower edge; the negated test
        // catches NaN as well.
        double px = mapX(ax.log ? 1 : 0), py = mapY(ay.log ? 1 : 0);
        if (!(px >= L && px <= R)) px = L;
        if (!(py >= T && py <= B)) py = B;
        // Any mode but "NONE" becomes "LABELS" here, which keeps drawAxis from setting the name
        // next to an axis in the middle of the picture.
        drawAxis(ax, true, py, +1, s_->grf[0] == "NONE" ? "NONE" : "LABELS");
        drawAxis(ay, false, px, -1, s_->grf[1] == "NONE" ? "NONE" : "LABELS");
        // names stay at the outer edges
        if (s_->grf[0] == "NAME" && !ax.name.empty())
            putText(ax.name, (L + R) / 2, B + ax.labelDistance + kMajorTick + 1.5 * s_->textHeight + ax.nameDistance,
                    s_->nameHeight, 1, 2);
        if (s_->grf[1] == "NAME" && !ay.name.empty())
            putText(ay.name, L - ay.nameDistance - 4 * s_->textHeight, (T + B) / 2, s_->nameHeight, 1, 0, 90);
        return;
    }
    drawAxis(ax, true, B, +1, s_->grf[0]);
    drawAxis(ay, false, L, -1, s_->grf[1]);
    // Works on copies, so the upper and right sides lose their name and labels without changing
    // the settings stored for the lower and left ones.
    Axis upperX = ax, rightY = ay;
    upperX.name.clear();
    rightY.name.clear();
    upperX.labelType = rightY.labelType = "NONE";
    drawAxis(upperX, true, T, -1, s_->grf[2] == "NAME" || s_->grf[2] == "LABELS" ? "TICKS" : s_->grf[2]);
    drawAxis(rightY, false, R, +1, s_->grf[3] == "NAME" || s_->grf[3] == "LABELS" ? "TICKS" : s_->grf[3]);
}

// Closes a 2-D or a 3-D axis system; graf and graf3d refuse to start while one is open. The axis
// limits and settings are not cleared here.
void PlotKit::endgrf()
{
    log(CallLine("endgrf"));
    requireOpen("endgrf");
    s_->grafOpen = false;
    s_->graf3dOpen = false;
}

// Needs an open page but no axis system, as the frame comes from axspos and axslen alone.
void PlotKit::box2d()
{
    log(CallLine("box2d"));
    requireOpen("box2d");
    const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
    const int saved = s_->lineType;
    s_->lineType = 0;
    strokeLine({{L, T}, {R, T}, {R, B}, {L, B}}, true);
    s_->lineType = saved;
}

void PlotKit::grid(int nx, int ny)
{
    log(CallLine("grid").arg(nx).arg(ny));
    requireAxes("grid");
    const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
    if (s_->graf3dOpen)
        return;  // the 3-D grid is grid3d
    auto lines = [&](const Axis& a, int n, bool vertical) {
        if (n < 1)
            return;
        // n counts the parts of one major step: step 10 with n = 2 draws a line every 5 units.
        // More than 50 parts are cut to 50.
        n = std::min(n, 50);
        const double sub = a.step / n;
        for (double v : stepsWithin(a.a, a.e, a.orig, sub)) {
            // The step values are already in axis units, exponents on a log axis, so a plain
            // fraction of the range is right and mapX must not be used.
            const double f = (v - a.a) / (a.e - a.a);
            if (vertical) {
                const double x = L + f * (R - L);
                // Leaves out lines within half a page unit of the frame, which would otherwise be
                // drawn over it.
                if (x > L + 0.5 && x < R - 0.5)
                    strokeLine({{x, T}, {x, B}});
            } else {
                const double y = B - f * (B - T);
                if (y > T + 0.5 && y < B - 0.5)
                    strokeLine({{L, y}, {R, y}});
            }
        }
    };
    lines(s_->axes[0], nx, true);
    lines(s_->axes[1], ny, false);
}

void PlotKit::grdpol(int ncircles, int nrays)
{
    log(CallLine("grdpol").arg(ncircles).arg(nrays));
    requireAxes("grdpol");
    const Axis& ax = s_->axes[0];
    const Axis& ay = s_->axes[1];
    // The pattern is centred on the zero point, which has no place on a logarithmic axis.
    if (ax.log || ay.log)
        return;
    const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
    Point c{mapX(0), mapY(0)};
    // The distance to the farthest corner of the frame is enough for circles and rays to cover it
    // wherever the zero point lies, even outside.
    const double far = std::max({std::hypot(L - c.x, T - c.y), std::hypot(R - c.x, T - c.y),
                                 std::hypot(L - c.x, B - c.y), std::hypot(R - c.x, B - c.y)});
    const double unitX = s_->axW / std::fabs(ax.e - ax.a);
    if (ncircles > 0) {
        // ncircles is the number of circles per major X step. With 100 page units per axis unit,
        // step 5 and two circles, the radii grow by 250 page units.
        const double dr = ax.step / std::min(ncircles, 50) * unitX;
        for (int k = 1; k * dr <= far && k < 500; ++k) {
            std::vector<Point> pts;
            const int n = 180;
            for (int i = 0; i <= n; ++i) {
                double a = 2 * std::numbers::pi * i / n;
                // The radius is converted back to axis units and scaled with the Y axis, so a
                // circle of equal values becomes an ellipse on the page when the two scales
                // differ.
                pts.push_back({c.x + k * dr * std::cos(a), c.y - k * dr * std::sin(a) * (s_->axH / std::fabs(ay.e - ay.a)) / unitX});
            }
            clippedPolyline(pts);
        }
    }
    if (nrays > 0) {
        nrays = std::min(nrays, 360);
        for (int i = 0; i < nrays; ++i) {
            double a = 2 * std::numbers::pi * i / nrays;
            clippedPolyline({c, {c.x + far * std::cos(a), c.y - far * std::sin(a)}});
        }
    }
}

void PlotKit::cross()
{
    log(CallLine("cross"));
    requireAxes("cross");
    const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
    // As in graf, the zero point of a log axis is the value 1. Each line is drawn only if it falls
    // within the frame.
    const double x0 = mapX(s_->axes[0].log ? 1 : 0), y0 = mapY(s_->axes[1].log ? 1 : 0);
    if (x0 >= L && x0 <= R)
        strokeLine({{x0, T}, {x0, B}});
    if (y0 >= T && y0 <= B)
        strokeLine({{L, y0}, {R, y0}});
}

// Places an extra label on the lower or left side. value is a plain axis value, not an exponent,
// because mapX and mapY take the logarithm themselves. If axis selects both X and Y, X is used.
void PlotKit::addlab(std::string_view text, double value, int tick, std::string_view axis)
{
    log(CallLine("addlab").arg(text).arg(value).arg(tick).arg(axis));
    requireAxes("addlab");
    const double h = s_->textHeight;
    const std::string t = trimmed(text);
    if (axisSelected(axis, 'X')) {
        const double x = mapX(value);
        // On a log axis a value of zero or below has no position, so the label is left out without
        // an error.
        if (!std::isfinite(x))
            return;
        if (tick)
            strokeLine({{x, s_->axY}, {x, s_->axY + kMajorTick}});
        putText(t, x, s_->axY + kMajorTick + s_->axes[0].labelDistance, h, 1, 2);
    } else if (axisSelected(axis, 'Y')) {
        const double y = mapY(value);
        if (!std::isfinite(y))
            return;
        if (tick)
            strokeLine({{s_->axX - kMajorTick, y}, {s_->axX, y}});
        putText(t, s_->axX - kMajorTick - s_->axes[1].labelDistance, y, h, 2, 1);
    }
}

// ---------------------------------------------------------------- titles

void PlotKit::titlin(std::string_view text, int line)
{
    log(CallLine("titlin").arg(text).arg(line));
    if (line < 1 || line > 4)
        throw PlotError("titlin: line " + std::to_string(line) + " is outside 1 to 4");
    s_->titles[size_t(line - 1)] = trimmed(text);
}

void PlotKit::vkytit(int shift) { log(CallLine("vkytit").arg(shift)); s_->vkytit = shift; }

void PlotKit::title()
{
    log(CallLine("title"));
    requireOpen("title");
    // Four fixed slots above the axis system, line 4 lowest; vkytit moves them up.
    const double h = s_->titleHeight;
    const double cx = s_->axX + s_->axW / 2;
    const double bottom = s_->axY - s_->axH - 1.5 * h - s_->vkytit;
    for (int k = 0; k < 4; ++k) {
        // An empty line still keeps its slot, so the others do not move.
        if (s_->titles[size_t(k)].empty())
            continue;
        const double base = bottom - (3 - k) * 1.6 * h;
        putText(s_->titles[size_t(k)], cx, base, h, 1, 0);
    }
}

// ---------------------------------------------------------------- curves

namespace {

// Thins a long polyline: of each run of points inside one quarter page unit
// column it keeps the first, the lowest, the highest and the last, in their
// order, which leaves the drawn line unchanged at every device's resolution.
std::vector<Point> thinned(std::vector<Point> pts)
{
    // Short lines are passed on unchanged. Coordinates must be finite: a NaN column never equals
    // itself, and the loop below would not move on.
    if (pts.size() < 1000)
        return pts;
    std::vector<Point> out;
    out.reserve(pts.size() / 4 + 8);
    size_t i = 0;
    while (i < pts.size()) {
        // Four columns make one page unit, so x = 10.3 falls into column 41.
        const double col = std::floor(pts[i].x * 4);
        size_t j = i, lo = i, hi = i;
        // Takes only consecutive points. A line that comes back to the same column later starts a
        // new group, which keeps the order of drawing.
        while (j < pts.size() && std::floor(pts[j].x * 4) == col) {
            if (pts[j].y < pts[lo].y) lo = j;
            if (pts[j].y > pts[hi].y) hi = j;
            ++j;
        }
        const size_t last = j - 1;
        // The indices are in rising order, so equal ones are neighbours, and comparing with the
        // previous one is enough to avoid storing a point twice.
        size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), last};
        size_t prev = SIZE_MAX;
        for (size_t k : keep)
            if (k != prev) {
                out.push_back(pts[k]);
                prev = k;
            }
        i = j;
    }
    return out;
}

} // namespace

// Clips a page polyline to the axis system and adds the visible pieces.
void PlotKit::clippedPolyline(const std::vector<Point>& pts)
{
    const double L = std::min(s_->axX, s_->axX + s_->axW), R = std::max(s_->axX, s_->axX + s_->axW);
    const double T = s_->axY - s_->axH, B = s_->axY;
    std::vector<Point> out;
    // Ends the current visible piece. A single point makes no line and is dropped. clear() is
    // needed after the move as well, to bring out back to a known empty state.
    auto flush = [&] {
        if (out.size() >= 2)
            strokeLine(thinned(std::move(out)));
        out.clear();
    };
    for (size_t i = 1; i < pts.size(); ++i) {
        const double x0 = pts[i - 1].x, y0 = pts[i - 1].y;
        const double dx = pts[i].x - x0, dy = pts[i].y - y0;
        // t0 and t1 bound the visible part of the segment, 0 at its start and 1 at its end; each
        // of the four frame edges can narrow it.
        double t0 = 0, t1 = 1;
        auto clip = [&](double p, double q) {  // Liang-Barsky
            // A segment parallel to this edge never crosses it, so it is either wholly inside or
            // wholly outside. This also avoids the division by zero.
            if (p == 0)
                return q >= 0;
            const double r = q / p;
            // Negative p means the segment enters across this edge, positive that it leaves. From
            // x = 0 to 10 with the left edge at 4, p = -10 and q = -4 give r = 0.4, and the line
            // starts at x = 4.
            if (p < 0) {
                if (r > t1) return false;
                if (r > t0) t0 = r;
            } else {
                if (r < t0) return false;
                if (r < t1) t1 = r;
            }
            return true;
        };
        if (!(clip(-dx, x0 - L) && clip(dx, R - x0) && clip(-dy, y0 - T) && clip(dy, B - y0))) {
            flush();
            continue;
        }
        // t0 above 0 means the line comes in from outside here, so a new piece begins. Otherwise
        // the start is the end point already stored from the previous segment.
        if (out.empty() || t0 > 0) {
            flush();
            out.push_back({x0 + t0 * dx, y0 + t0 * dy});
        }
        out.push_back({x0 + t1 * dx, y0 + t1 * dy});
        if (t1 < 1)
            flush();
    }
    flush();
}

void PlotKit::curve(const double* x, const double* y, int n)
{
    {
        // Logging comes before the argument checks, so a negative count or a missing array is
        // turned into an empty span here.
        const size_t m = n > 0 ? size_t(n) : 0;
        log(std::move(CallLine("curve").arg(std::span<const double>(x, x ? m : 0))
                          .arg(std::span<const double>(y, y ? m : 0)).arg(n)));
    }
    requireAxes("curve");
    if (n < 0 || (n > 0 && (!x || !y)))
        throw PlotError("curve: bad point count or missing arrays");
    // The sign of markerEvery selects the look: 0 draws the line alone, a positive value line and
    // symbols, a negative value symbols alone. The style is stored even when no point can be
    // drawn, so its place in the list follows the order of the curve calls.
    LegendStyle style;
    style.colour = current();
    style.lineType = s_->lineType;
    style.line = s_->markerEvery >= 0;
    style.symbol = s_->markerEvery != 0 ? s_->markerSymbol : -1;
    s_->curvesDrawn.push_back(style);
    // Within a 3-D axis system only the style is noted; there are no 2-D axes to map the points
    // to.
    if (s_->graf3dOpen)
        return;
    if (s_->markerEvery >= 0) {
        std::vector<Point> run;
        // The reservation is capped at about a million points; longer curves let the vector grow
        // as needed.
        run.reserve(size_t(std::min(n, 1 << 20)));
        auto finish = [&] {
            if (run.size() >= 2)
                clippedPolyline(run);
            run.clear();
        };
        Point prev;
        bool havePrev = false;
        for (int i = 0; i < n; ++i) {
            Point p;
            // A point without a page position breaks the line. havePrev must be cleared too, or a
            // stair corner would reach back across the gap.
            if (!toPage(x[i], y[i], p)) {
                finish();
                havePrev = false;
                continue;
            }
            // "STAIRS" goes across first and then up or down, "STEP" the other way round. From (0,
            // 0) to (1, 5) the extra corner is (1, 0) for the first and (0, 5) for the second.
            if (havePrev && s_->polcrv == "STAIRS")
                run.push_back({p.x, prev.y});
            else if (havePrev && s_->polcrv == "STEP")
                run.push_back({prev.x, p.y});
            run.push_back(p);
            prev = p;
            havePrev = true;
        }
        finish();
    }
    if (s_->markerEvery != 0) {
        // Counting starts at the first point, so 3 and -3 both mark points 0, 3, 6 and so on.
        // Symbols come after the line and lie on top of it.
        const int every = std::abs(s_->markerEvery);
        const double L = s_->axX, R = s_->axX + s_->axW, B = s_->axY, T = s_->axY - s_->axH;
        for (int i = 0; i < n; i += every) {
            Point p;
            // A symbol is drawn whole or not at all, depending on whether its centre lies in the
            // frame.
            if (toPage(x[i], y[i], p) && p.x >= L && p.x <= R && p.y >= T && p.y <= B)
                drawSymbol(s_->markerSymbol, p, s_->symbolHeight);
        }
    }
}

// ---------------------------------------------------------------- 3-D

void PlotKit::proj3d(std::string_view projection)
{
    log(CallLine("proj3d").arg(projection));
    const std::string p = upper(projection);
    if (p != "ORTHO" && p != "PERSP")
        throw PlotError("proj3d: unknown projection \"" + trimmed(projection) + "\"");
    s_->projection = p;
}

// Takes effect at the next graf3d, which works out the projection. Only the direction from the
// centre counts there: (1, 1, 1) and (5, 5, 5) give the same picture. The centre itself has no
// direction and is refused.
void PlotKit::view3d(double x, double y, double z, std::string_view mode)
{
    log(CallLine("view3d").arg(x).arg(y).arg(z).arg(mode));
    const std::string m = upper(mode);
    if (m != "ABS" && m != "USER")
        throw PlotError("view3d: unknown mode \"" + trimmed(mode) + "\"");
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || (x == 0 && y == 0 && z == 0))
        throw PlotError("view3d: the view point must be finite and away from the centre");
    s_->viewX = x;
    s_->viewY = y;
    s_->viewZ = z;
}

// Takes coordinates of the box [-1, 1] in each direction, not axis values, and depends on the
// vectors, scale and centre that graf3d has stored.
Point PlotKit::project3d(double x, double y, double z) const
{
    const auto& r = s_->right;
    const auto& u = s_->up;
    const double px = x * r[0] + y * r[1] + z * r[2];
    const double py = x * u[0] + y * u[1] + z * u[2];
    return {s_->projCx + s_->projScale * px, s_->projCy - s_->projScale * py};
}

// The direction d points away from the viewer, so a larger result means farther away.
static double depthOf(const std::array<double, 3>& d, double x, double y, double z)
{
    return x * d[0] + y * d[1] + z * d[2];
}

void PlotKit::graf3d(double xa, double xe, double xor_, double xstep, double ya, double ye, double yor, double ystep,
                     double za, double ze, double zor, double zstep)
{
    log(CallLine("graf3d").arg(xa).arg(xe).arg(xor_).arg(xstep).arg(ya).arg(ye).arg(yor).arg(ystep).arg(za).arg(ze)
            .arg(zor).arg(zstep));
    requireOpen("graf3d");
    if (s_->grafOpen || s_->graf3dOpen)
        throw PlotError("graf3d: an axis system is already open (endgrf was not called)");
    for (double v : {xa, xe, xor_, xstep, ya, ye, yor, ystep, za, ze, zor, zstep})
        if (!std::isfinite(v))
            throw PlotError("graf3d: axis values must be finite numbers");
    settleRange(xa, xe, xstep);
    settleRange(ya, ye, ystep);
    settleRange(za, ze, zstep);
    // 3-D axes are linear: the log flag is switched off for all three and stays off after endgrf.
    auto set = [](Axis& a, double lo, double hi, double o, double st) { a.a = lo; a.e = hi; a.orig = o; a.step = st; a.log = false; };
    set(s_->axes[0], xa, xe, xor_, xstep);
    set(s_->axes[1], ya, ye, yor, ystep);
    set(s_->axes[2], za, ze, zor, zstep);
    // viewing direction from the view point towards the centre of the box [-1, 1]^3
    const double n = std::hypot(s_->viewX, s_->viewY, s_->viewZ);
    std::array<double, 3> d{-s_->viewX / n, -s_->viewY / n, -s_->viewZ / n};
    // The page's right-hand direction is the viewing direction crossed with the vertical, so it is
    // horizontal and Z stays upright. Seen from (0, -5, 0), d is (0, 1, 0), r is (1, 0, 0) and u
    // below becomes (0, 0, 1).
    std::array<double, 3> r{d[1] * 1 - d[2] * 0, d[2] * 0 - d[0] * 1, 0};  // d x (0,0,1)
    double rn = std::hypot(r[0], r[1]);
    // Looking straight up or down makes the cross product vanish; X is then taken as the
    // right-hand direction.
    if (rn < 1e-9) { r = {1, 0, 0}; rn = 1; }
    r = {r[0] / rn, r[1] / rn, 0};
    std::array<double, 3> u{r[1] * d[2] - r[2] * d[1], r[2] * d[0] - r[0] * d[2], r[0] * d[1] - r[1] * d[0]};
    s_->right = r;
    s_->up = u;
    s_->depth = d;
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    // The three bits of c give the signs of a corner: 5 is binary 101, which is X = 1, Y = -1, Z =
    // 1. The loop finds the extent of the projected box.
    for (int c = 0; c < 8; ++c) {
        const double X = c & 1 ? 1 : -1, Y = c & 2 ? 1 : -1, Z = c & 4 ? 1 : -1;
        const double px = X * r[0] + Y * r[1] + Z * r[2], py = X * u[0] + Y * u[1] + Z * u[2];
        minX = std::min(minX, px); maxX = std::max(maxX, px);
        minY = std::min(minY, py); maxY = std::max(maxY, py);
    }
    // leave room for labels and names around the box
    const double margin = 4 * s_->textHeight;
    // The lower limit of 10 keeps the scale positive when the axis lengths are smaller than the
    // margins.
    const double w = std::max(s_->axW - 2 * margin, 10.0), h = std::max(s_->axH - 2 * margin, 10.0);
    // One scale serves both directions, so the box keeps its proportions; the tighter direction
    // decides.
    s_->projScale = std::min(w / (maxX - minX), h / (maxY - minY));
    // Puts the middle of the projected extent, not the box centre, in the middle of the frame. The
    // sign differs for Y because project3d subtracts there.
    s_->projCx = s_->axX + s_->axW / 2 - s_->projScale * (minX + maxX) / 2;
    s_->projCy = s_->axY - s_->axH / 2 + s_->projScale * (minY + maxY) / 2;
    s_->graf3dOpen = true;
    s_->curvesDrawn.clear();
    // Has to come last, since drawing the axes uses the stored vectors, scale and centre.
    drawGraf3dAxes();
}

void PlotKit::drawGraf3dAxes()
{
    const auto& d = s_->depth;
    const int saved = s_->lineType;
    s_->lineType = 0;
    // the corner farthest from the viewer: its three walls are the back of the box
    int farC = 0;
    double farD = -1e30;
    for (int c = 0; c < 8; ++c) {
        const double X = c & 1 ? 1 : -1, Y = c & 2 ? 1 : -1, Z = c & 4 ? 1 : -1;
        const double dd = depthOf(d, X, Y, Z);
        // Only the four floor corners compete, as just the X and Y signs are wanted: they tell
        // which two walls are at the back.
        if (Z < 0 && dd > farD) { farD = dd; farC = c; }
    }
    const double fx = farC & 1 ? 1 : -1, fy = farC & 2 ? 1 : -1;
    auto P = [&](double X, double Y, double Z) { return project3d(X, Y, Z); };
    // bottom face and the back edges
    strokeLine({P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1)}, true);
    // Together with the next three calls this outlines the two back walls; the front of the box
    // stays open.
    strokeLine({P(fx, fy, -1), P(fx, fy, 1)});
    strokeLine({P(-fx, fy, 1), P(fx, fy, 1), P(fx, -fy, 1)});
    strokeLine({P(-fx, fy, -1), P(-fx, fy, 1)});
    strokeLine({P(fx, -fy, -1), P(fx, -fy, 1)});
    const Point centre = P(0, 0, 0);
    const double h = s_->textHeight;
    // Draws ticks, labels and name along one box edge, given by its two end points in box
    // coordinates.
    auto axisAlong = [&](int which, Point a3[2], std::array<double, 3> from, std::array<double, 3> to) {
        Axis& ax = s_->axes[size_t(which)];
        (void)a3;
        for (double v : stepsWithin(ax.a, ax.e, ax.orig, ax.step)) {
            const double t = (v - ax.a) / (ax.e - ax.a);
            const double X = from[0] + t * (to[0] - from[0]), Y = from[1] + t * (to[1] - from[1]),
                         Z = from[2] + t * (to[2] - from[2]);
            Point p = P(X, Y, Z);
            // Ticks and texts point away from the projected box centre, so they stay outside
            // whatever the viewing direction. For Z only the sideways part is used, which keeps
            // its labels level with their ticks.
            double ox = p.x - centre.x, oy = p.y - centre.y;
            if (which == 2) { ox = p.x - centre.x; oy = 0; }
            const double on = std::hypot(ox, oy);
            // A point projected right onto the centre has no outward direction; the test avoids
            // dividing by zero.
            if (on > 0) { ox /= on; oy /= on; }
            strokeLine({p, {p.x + ox * kMajorTick, p.y + oy * kMajorTick}});
            std::string sup;
            std::string text = formatLabel(ax, v, sup);
            if (text.empty())
                continue;
            // The label is centred on its point, so two text heights are added to keep it off the
            // tick.
            const double dist = kMajorTick + ax.labelDistance + 2 * h;
            putText(text, p.x + ox * dist, p.y + oy * dist, h, 1, 1);
        }
        if (!ax.name.empty()) {
            const double X = (from[0] + to[0]) / 2, Y = (from[1] + to[1]) / 2, Z = (from[2] + to[2]) / 2;
            Point p = P(X, Y, Z);
            double ox = p.x - centre.x, oy = p.y - centre.y;
            if (which == 2) oy = 0;
            const double on = std::hypot(ox, oy);
            if (on > 0) { ox /= on; oy /= on; }
            const double dist = kMajorTick + ax.labelDistance + 4 * h + ax.nameDistance;
            putText(ax.name, p.x + ox * dist, p.y + oy * dist, s_->nameHeight, 1, 1, which == 2 ? 90 : 0);
        }
    };
    // X along the front bottom edge parallel to X, Y along the front one parallel to Y, Z on a front vertical edge
    Point dummy[2];
    // The front edges are the ones opposite the far corner.
    const double ny = -fy, nx = -fx;
    strokeLine({P(-1, ny, -1), P(1, ny, -1)});
    axisAlong(0, dummy, {-1, ny, -1}, {1, ny, -1});
    strokeLine({P(nx, -1, -1), P(nx, 1, -1)});
    axisAlong(1, dummy, {nx, -1, -1}, {nx, 1, -1});
    // the vertical edge farthest left on the page carries the Z axis
    double bestX = 1e30, zx = -1, zy = -1;
    for (double X : {-1.0, 1.0})
        for (double Y : {-1.0, 1.0}) {
            Point p = P(X, Y, -1);
            if (p.x < bestX) { bestX = p.x; zx = X; zy = Y; }
        }
    strokeLine({P(zx, zy, -1), P(zx, zy, 1)});
    axisAlong(2, dummy, {zx, zy, -1}, {zx, zy, 1});
    s_->lineType = saved;
}

void PlotKit::surmat(const double* zmat, int xCount, int yCount, int xStep, int yStep)
{
    {
        CallLine l("surmat");
        // The product is formed in size_t so that it cannot overflow int. A matrix of more than
        // 2^26 values, or a missing one, is logged as an empty list, because logging runs before
        // the checks below.
        if (zmat && xCount > 0 && yCount > 0 && size_t(xCount) * size_t(yCount) <= (size_t(1) << 26))
            l.matrix(zmat, xCount, yCount);
        else
            l.arg(std::span<const double>());
        log(std::move(l.arg(xCount).arg(yCount).arg(xStep).arg(yStep)));
    }
    requireOpen("surmat");
    if (!s_->graf3dOpen)
        throw PlotError("surmat: no 3-D axis system is open (graf3d was not called)");
    if (xCount < 0 || yCount < 0 || (xCount > 0 && yCount > 0 && !zmat))
        throw PlotError("surmat: bad matrix size or missing matrix");
    // One row or column encloses no cell. Returning here also keeps the divisions by xCount - 1
    // and yCount - 1 valid.
    if (xCount < 2 || yCount < 2)
        return;
    const Axis& az = s_->axes[2];
    // Converts a height to box coordinates: on an axis from 0 to 10, 7.5 becomes 0.5. Values
    // beyond the axis are held at floor or lid, so 12 lies at 1.
    auto nz = [&](double z) {
        double t = (z - az.a) / (az.e - az.a);
        return std::clamp(2 * t - 1, -1.0, 1.0);
    };
    struct Cell { double depth; int i, j; };
    std::vector<Cell> cells;
    cells.reserve(size_t(xCount - 1) * size_t(yCount - 1));
    auto Z = [&](int i, int j) { return zmat[size_t(i) * size_t(yCount) + size_t(j)]; };
    for (int i = 0; i + 1 < xCount; ++i)
        for (int j = 0; j + 1 < yCount; ++j) {
            const double z[4] = {Z(i, j), Z(i + 1, j), Z(i + 1, j + 1), Z(i, j + 1)};
            // One missing corner leaves the whole cell out, so the surface shows a hole there. It
            // also keeps NaN out of the sort below.
            if (!std::isfinite(z[0]) || !std::isfinite(z[1]) || !std::isfinite(z[2]) || !std::isfinite(z[3]))
                continue;
            // The matrix is spread evenly over the full width and depth of the box, whatever the X
            // and Y axis limits. With three points, cell 0 has its centre at -0.5.
            const double X = 2.0 * (i + 0.5) / (xCount - 1) - 1, Y = 2.0 * (j + 0.5) / (yCount - 1) - 1;
            const double zc = nz((z[0] + z[1] + z[2] + z[3]) / 4);
            cells.push_back({depthOf(s_->depth, X, Y, zc), i, j});
        }
    // Hidden parts are covered rather than computed: cells are painted from the farthest to the
    // nearest, and each fill hides what lies behind it.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.depth > b.depth; });
    // Cells are filled with the background so that they cover the mesh behind them. If the pen has
    // that same colour the lines would disappear, so white is used.
    const Rgb bg = colour(0) == current() ? Rgb{255, 255, 255} : colour(0);
    for (const Cell& c : cells) {
        // The corners run round the cell, so the polygon does not cross itself. Corner 1 lies
        // along X and corner 3 along Y from corner 0, which the normal below relies on.
        const int is[4] = {c.i, c.i + 1, c.i + 1, c.i};
        const int js[4] = {c.j, c.j, c.j + 1, c.j + 1};
        double v[4][3];
        std::vector<Point> poly;
        for (int k = 0; k < 4; ++k) {
            v[k][0] = 2.0 * is[k] / (xCount - 1) - 1;
            v[k][1] = 2.0 * js[k] / (yCount - 1) - 1;
            v[k][2] = nz(Z(is[k], js[k]));
            poly.push_back(project3d(v[k][0], v[k][1], v[k][2]));
        }
        Rgb fillColour = bg;
        // A negative surfTop means no surface colours, and the cell keeps the plain fill.
        if (s_->surfTop >= 0) {
            const double ax = v[1][0] - v[0][0], ay = v[1][1] - v[0][1], azz = v[1][2] - v[0][2];
            const double bx = v[3][0] - v[0][0], by = v[3][1] - v[0][1], bz = v[3][2] - v[0][2];
            // The X edge crossed with the Y edge points upwards: a flat cell gives a normal with
            // only a positive third part. Since depth points away from the viewer, a positive
            // facing value means the upper side is seen.
            const double nx = ay * bz - azz * by, ny = azz * bx - ax * bz, nzv = ax * by - ay * bx;
            const double facing = -(nx * s_->depth[0] + ny * s_->depth[1] + nzv * s_->depth[2]);
            fillColour = colour(facing >= 0 ? s_->surfTop : s_->surfBottom);
        }
        fillPolygon(poly, fillColour);
        // The outline is added right after its own fill, so a nearer cell still covers it.
        // fillPolygon received a copy of the points, which is why they can be moved now.
        Stroke st;
        st.points = std::move(poly);
        st.colour = current();
        st.width = 1;
        st.closed = true;
        page_.add(std::move(st));
    }
}

void PlotKit::grid3d(int nx, int ny, std::string_view option)
{
    log(CallLine("grid3d").arg(nx).arg(ny).arg(option));
    requireOpen("grid3d");
    if (!s_->graf3dOpen)
        throw PlotError("grid3d: no 3-D axis system is open (graf3d was not called)");
    const std::string o = upper(option);
    if (o != "BOTTOM" && o != "BACK" && o != "ALL")
        throw PlotError("grid3d: unknown option \"" + trimmed(option) + "\"");
    // Returns box coordinates for n lines per major step: on an axis from 0 to 10 the value 2.5
    // becomes -0.5. A count below 1 gives no lines in that direction.
    auto positions = [&](const Axis& a, int n) {
        std::vector<double> out;
        if (n < 1)
            return out;
        for (double v : stepsWithin(a.a, a.e, a.orig, a.step / std::min(n, 50)))
            out.push_back(2 * (v - a.a) / (a.e - a.a) - 1);
        return out;
    };
    const auto xs = positions(s_->axes[0], nx), ys = positions(s_->axes[1], ny);
    if (o == "BOTTOM" || o == "ALL") {
        for (double X : xs) strokeLine({project3d(X, -1, -1), project3d(X, 1, -1)});
        for (double Y : ys) strokeLine({project3d(-1, Y, -1), project3d(1, Y, -1)});
    }
    if (o == "BACK" || o == "ALL") {
        // Height lines follow the major Z steps alone; nx and ny do not change them.
        const auto zs = positions(s_->axes[2], 1);
        int farC = 0;
        double farD = -1e30;
        // The same search for the far floor corner as in drawGraf3dAxes. The two must agree, or
        // the lines would lie on walls other than the outlined ones.
        for (int c = 0; c < 4; ++c) {
            const double dd = depthOf(s_->depth, c & 1 ? 1 : -1, c & 2 ? 1 : -1, -1);
            if (dd > farD) { farD = dd; farC = c; }
        }
        const double fx = farC & 1 ? 1 : -1, fy = farC & 2 ? 1 : -1;
        for (double Z : zs) {
            strokeLine({project3d(-1, fy, Z), project3d(1, fy, Z)});
            strokeLine({project3d(fx, -1, Z), project3d(fx, 1, Z)});
        }
    }
}

} // namespace plotkit
