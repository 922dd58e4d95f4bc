#include "model/RunDataCheck.h"

#include "common/ComponentName.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Parser.h"
#include "model/RoundEven.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "numerics/NumberText.h"
#include "numerics/SurgeFit.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string_view>
#include <functional>
#include <tuple>
#include <vector>

namespace rz {

namespace {

constexpr double kLargestCarried = 1e100;

QString number7(double x)
{
    return QString::fromStdString(numtext::Number(x, {7, true}));
}


// Items whose values outside the library's range have a meaning of their
// own: a probe's capture time below zero asks for no capture.
bool outsideRangeHasMeaning(QStringView bare, int item)
{
    return (bare == QLatin1String("PROBE_V") || bare == QLatin1String("PROBE_I")) && item == 3;
}

// Whether a number's text has a digit other than 0 before its exponent.
bool typedNonZero(QStringView text)
{
    for (QChar c : text) {
        if (c == u'e' || c == u'E')
            return false;
        if (c >= u'1' && c <= u'9')
            return true;
    }
    return false;
}

// A number's text whose value lies below the smallest a double holds.
bool underflows(const QString& text)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || !typedNonZero(text))
        return false;
    char* end = nullptr;
    errno = 0;
    const double x = std::strtod(t.constData(), &end);
    return end == t.constData() + t.size() && errno == ERANGE && std::fabs(x) < std::numeric_limits<double>::min();
}

// The number a value stands for, or why it stands for none: a text that
// follows the value's text (" is not a number") or, after a colon, the name
// or Variable that gives none. An empty text reads 0, as a stored value
// always has.
bool valueNumber(const TValue& value, const TRorazodComp& comp, double& x, QString& why, bool* blank = nullptr)
{
    x = 0;
    // Only a Variable or an expression needs the project's Variables.
    TVariables* vars = value.Kind == TValue::vkNumber ? nullptr : comp.Vars();
    switch (value.Kind) {
    case TValue::vkNumber:
        if (ReadValueNumber(value.Text, x)) {
            // A number typed other than 0 that a value cannot hold reads
            // as 0 or as less than its digits say.
            if (std::fabs(x) < std::numeric_limits<double>::min() && typedNonZero(value.Text)) {
                why = QStringLiteral(" lies below 2.2E-308, the smallest a value holds, so it would be taken as 0");
                return false;
            }
            return true;
        }
        x = 0;
        if (QStringView(value.Text).trimmed().isEmpty()) {
            if (blank)
                *blank = true;
            return true;
        }
        why = underflows(value.Text)
                  ? QStringLiteral(" lies below 2.2E-308, the smallest a value holds, so it would be taken as 0")
                  : QStringLiteral(" is not a number");
        return false;
    case TValue::vkVariable: {
        const int at = vars ? (value.VarIndex > 0 ? int(value.VarIndex) : vars->IndexOf(value.Text)) : 0;
        if (at <= 0) {
            // Not resolved yet: it is added with the item's stored number.
            x = double(value.Float);
            return true;
        }
        // A Variable whose evaluation failed keeps an older value, and one
        // over a name nothing defines reads 1.0: neither was typed.
        if (const QString fault = vars->GetFault(at); !fault.isEmpty()) {
            why = QStringLiteral(": the Variable ") + vars->GetName(at) + QStringLiteral(" = ") +
                  vars->GetExpression(at) + QStringLiteral(" gives no number (") + fault + QLatin1Char(')');
            return false;
        }
        x = vars->GetValue(at);
        if (std::isfinite(x))
            return true;
        why = QStringLiteral(" is not a finite number");
        return false;
    }
    case TValue::vkExpression: {
        QString fault;
        const ItemEvaluation e = vars ? vars->EvaluateItem(value.Text, x, fault) : ItemEvaluation::NoExpression;
        if (e == ItemEvaluation::Number)
            return true;
        why = e == ItemEvaluation::NameFault ? QStringLiteral(": ") + fault
              : e == ItemEvaluation::MathFault ? QStringLiteral(" does not evaluate to a number (") + fault + u')'
                                               : QStringLiteral(" does not evaluate to a number");
        return false;
    }
    default:
        try {
            x = value.GetFloat(vars);
            return true;
        } catch (const std::exception&) {
            why = QStringLiteral(" is not a number");
            return false;
        }
    }
}

// An item's name as messages give it; an item of no name (one a component
// adds beyond its library member's) is told by its number.
QString itemLabel(const TRorazodComp& c, int n)
{
    const TData* item = c.GetData(n);
    QString name = item ? item->Name.get().trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Item ") + QString::number(n) : name;
}

QString itemText(const TRorazodComp& c, int n)
{
    const TData* item = c.GetData(n);
    return QStringLiteral("data item %1 %2").arg(n).arg(item ? item->Name.get().trimmed() : QString());
}

QString valueText(const TRorazodComp& c, int n)
{
    return itemText(c, n) + QStringLiteral(" = ") + number7(c.GetDataValue(n));
}

// The fault of item i, named by the item's name.
TDataFault itemFault(const TRorazodComp& comp, int i, EDataFault code, double value, const QString& text)
{
    TDataFault f = MakeDataFault(code, itemLabel(comp, i).toStdString(), 0, 0, value, text.toStdString());
    f.Item = i;
    return f;
}

// A rule of values that belong together lies at the item its words begin
// with: the one the user is put on to mend it, with the value it holds.
TDataFault ruleFault(const TRorazodComp& c, int i, EDataFault code, const QString& text)
{
    return itemFault(c, i, code, c.GetDataValue(i), text);
}

// A characteristic point's fault: the data dialog's grid of points, the
// point's row under the heading (from 1) and its column, X 0 and Y 1.
constexpr const char* kPointsGrid = "PointsGrid";
TDataFault pointFault(EDataFault code, int point, int col, double value, const QString& text)
{
    return MakeDataFault(code, kPointsGrid, point, col, value, text.toStdString());
}

QString rangeText(const TData& item)
{
    constexpr double kNoLimit = 1e29;
    const double lo = item.Min, hi = item.Max;
    return RangeNotation(lo <= -kNoLimit ? QString() : number7(lo), hi >= kNoLimit ? QString() : number7(hi),
                         item.Ends);
}

// What a value below the lower end of an item's range would make of the
// member: the user's help where the range alone would tell only the number.
// The range itself is the library's.
struct LowerEndReason {
    const char* member;
    const char* item;
    const char* why;
};
constexpr const char* kJoinsByR = "a resistor of 0 Ohm joins its nodes; draw a connection or a switch";
constexpr const char* kJoinsByL = "an inductance of 0 joins its nodes; draw a connection or a switch";
constexpr const char* kDirectSine = "a sine of 0 Hz is a direct value; draw a DC source for one";
constexpr const char* kNoPickUp =
    "the pick-up current 10*IPICK*IBASE/sqrt(3) would be no current, and the relay start on none";
constexpr LowerEndReason kLowerEndReasons[] = {
    {"RESISTOR", "R", kJoinsByR},
    {"RINF", "R", kJoinsByR},
    {"INDUCTOR", "L_XOPT", kJoinsByL},
    {"IND_RP", "L_XOPT", kJoinsByL},
    {"IND_I0", "L_XOPT", kJoinsByL},
    {"TARSK98", "P_loss", "a hysteresis loop with a negative loss would deliver energy"},
    {"W1RELAY51I", "P", "the operating time TD*(A/(M^P - 1) + B) would never end"},
    {"DEVICE50", "Tol", "a window of 0 % around f0 holds no frequency"},
    {"W1RELAY67N", "IPICK", kNoPickUp},
    {"W1RELAY67N", "IBASE", kNoPickUp},
    {"RAMP", "T0", "a ramp of no rise time divides by it; a step is a DC source"},
    {"SLOPE_RA", "T0", "the first slope A/T0 of no rise time divides by it"},
    {"SAW10", "T", "a sawtooth of no period divides by it"},
    {"PULSE10", "T", "a pulse train of no period divides by it"},
    {"PULSE10", "Width", "a pulse of no width is on at no time"},
    {"AC1PH", "f", kDirectSine},
    {"AC1PHUG", "f", kDirectSine},
    {"AC3PH", "f", kDirectSine},
    {"HEIDLER", "T_f", "a front of no time divides by it"},
    {"HEIDLER", "tau", "a tail of no time divides by it"},
    {"STANDLER", "tau", "a wave of no time constant divides by it"},
    {"PULSE_03", "Period", "a pulse train of no period divides by it"},
    {"PULSE_03", "Width", "a pulse of no width is on at no time"},
    {"RAMP_04", "Period", "a sawtooth of no period divides by it"},
    {"DEVICE66", "f", "an RMS value over the period of 0 Hz has no window"},
};

bool itemNamed(const TRorazodComp& c, int n, std::string_view want);

const char* lowerEndReason(const TRorazodComp& c, QStringView bare, int n)
{
    for (const LowerEndReason& r : kLowerEndReasons)
        if (bare == QLatin1String(r.member) && itemNamed(c, n, r.item))
            return r.why;
    return nullptr;
}

// The words of a value outside its item's range where the end it passes
// says more than the range: an open end, or a lower end the member gives
// a reason for. Empty for every other value.
QString endRefusal(const TRorazodComp& c, QStringView bare, int n, double x)
{
    const TData* item = c.GetData(n);
    if (!item || item->Admits(x))
        return {};
    const bool lower = (item->Ends & kLowerEndOpen) ? x <= double(item->Min) : x < double(item->Min);
    const bool open = (item->Ends & (lower ? kLowerEndOpen : kUpperEndOpen)) != 0;
    const char* why = lower ? lowerEndReason(c, bare, n) : nullptr;
    if (!open && !why)
        return {};
    const QString passes = lower ? (open ? QStringLiteral(" is not above ") : QStringLiteral(" is below "))
                                 : (open ? QStringLiteral(" is not below ") : QStringLiteral(" is above "));
    return itemText(c, n) + QStringLiteral(" = ") + number7(x) + passes +
           number7(lower ? double(item->Min) : double(item->Max)) + QStringLiteral(": ") +
           (why ? QLatin1String(why) : QStringLiteral("its range is ") + rangeText(*item));
}

// The item of that name (DataIndexByName's matching), without making a
// text of either name: every rule of a member asks for its items.

int item(const TRorazodComp& c, const char* name)
{
    for (int i = 1; i <= c.DataCount(); ++i)
        if (itemNamed(c, i, name))
            return i;
    return 0;
}

// A load-flow bus starts its iteration from a voltage: without one it holds
// its node at 0 V (a bolted fault) or takes no power at all.
TDataFault loadFlowVoltage(const TRorazodComp& c, QStringView bare)
{
    if (bare == QLatin1String("LF_UP")) {
        const int u = item(c, "U");
        if (u == 0 || c.GetDataValue(u) > 0)
            return {};
        return ruleFault(c, u, EDataFault::NotAbove,
                         valueText(c, u) + QStringLiteral(" kV is no bus voltage: fill in the peak voltage to ground"));
    }
    const int lo = item(c, "U_min"), hi = item(c, "U_max");
    if (lo == 0 || hi == 0 || c.GetDataValue(lo) + c.GetDataValue(hi) > 0)
        return {};
    return ruleFault(c, lo, EDataFault::Inconsistent,
                     valueText(c, lo) + QStringLiteral(" and ") + valueText(c, hi) +
                         QStringLiteral(" kV give the bus no start voltage: fill in the range of its peak voltage to "
                                        "ground"));
}

// A load given by P and Q is sized as the impedance that draws them: a
// negative P makes its legs negative resistances, which give energy rather
// than take it.
TDataFault negativeLoad(const TRorazodComp& c, int p)
{
    if (p == 0 || !(c.GetDataValue(p) < 0))
        return {};
    return ruleFault(c, p, EDataFault::Below,
                     valueText(c, p) + QLatin1Char(' ') + c.GetData(p)->Unit.get().trimmed() +
                         QStringLiteral(" is below 0: the load's legs would be negative resistances, which give "
                                        "energy"));
}

TDataFault loadPower(const TRorazodComp& c, QStringView)
{
    return negativeLoad(c, item(c, "P"));
}

// A synchronous machine's d-axis reactances fall from the synchronous to the
// transient, subtransient and leakage ones; any other order is no machine.
// So do its q-axis ones from the synchronous to the subtransient.
TDataFault machineReactances(const TRorazodComp& c, QStringView)
{
    const int xd = item(c, "Xd"), xdt = item(c, "Xd_t"), xdst = item(c, "Xd_st"), xl = item(c, "Xl");
    if (xd == 0 || xdt == 0 || xdst == 0 || xl == 0)
        return {};
    const int order[] = {xd, xdt, xdst, xl};
    for (int k = 0; k + 1 < 4; ++k)
        if (!(c.GetDataValue(order[k]) > c.GetDataValue(order[k + 1])))
            return ruleFault(c, order[k], EDataFault::Order,
                             valueText(c, order[k]) + QStringLiteral(" is not above ") + valueText(c, order[k + 1]) +
                                 QStringLiteral(": a machine's reactances fall as Xd > Xd_t > Xd_st > Xl"));
    // On the q-axis a salient-pole machine has no transient circuit (Xq_t =
    // Xq); a subtransient reactance at or above the transient one gives a
    // circuit of negative resistance, a machine that makes energy.
    const int xq = item(c, "Xq"), xqt = item(c, "Xq_t"), xqst = item(c, "Xq_st");
    if (xq == 0 || xqt == 0 || xqst == 0)
        return {};
    const QString qOrder = QStringLiteral(": a machine's q-axis reactances fall as Xq >= Xq_t > Xq_st");
    if (!(c.GetDataValue(xq) >= c.GetDataValue(xqt)))
        return ruleFault(c, xq, EDataFault::Order,
                         valueText(c, xq) + QStringLiteral(" is below ") + valueText(c, xqt) + qOrder);
    if (!(c.GetDataValue(xqt) > c.GetDataValue(xqst)))
        return ruleFault(c, xqt, EDataFault::Order,
                         valueText(c, xqt) + QStringLiteral(" is not above ") + valueText(c, xqst) + qOrder);
    return {};
}

// A time-varying resistance goes through no point at or below 0 Ohm: the
// element would feed energy or short its nodes.
TDataFault resistanceOverTime(const TRorazodComp& c, QStringView)
{
    if (!c.Nonlinear)
        return {};
    for (int p = 1; p <= c.Nonlin.PointCount(); ++p) {
        const double r = c.Nonlin.GetY(p);
        if (!(r > 0))
            return pointFault(EDataFault::NotAbove, p, 1, r,
                              QStringLiteral("point %1 of its characteristic, R = %2 Ohm at t = %3 s, is not above 0")
                                  .arg(p)
                                  .arg(number7(r), number7(c.Nonlin.GetX(p))));
    }
    return {};
}

// A circular distance zone whose centre is left to the characteristic
// angle (a negative RC) needs an angle: RANG = XANG = 0 point nowhere.
TDataFault distanceAngle(const TRorazodComp& c, QStringView)
{
    const int r = item(c, "RANG"), x = item(c, "XANG");
    if (r == 0 || x == 0 || c.GetDataValue(r) != 0 || c.GetDataValue(x) != 0)
        return {};
    for (const char* centre : {"Z1RC", "Z2RC", "Z3RC"})
        if (const int k = item(c, centre); k > 0 && c.GetDataValue(k) < 0)
            return ruleFault(c, r, EDataFault::Inconsistent,
                             valueText(c, r) + QStringLiteral(" and ") + valueText(c, x) +
                                 QStringLiteral(" give the characteristic angle no direction, and ") + valueText(c, k) +
                                 QStringLiteral(" puts its zone's centre on that angle"));
    return {};
}

// A distance zone holds the points strictly left of each of its four
// edges (the corners counter-clockwise): corners that repeat, lie on one
// line or turn the other way leave it no area, and the relay would never
// see a fault in it. The area is that of a large square clipped by the four
// edges' half-planes.
double zoneArea(const std::array<std::pair<double, double>, 4>& v, double reach)
{
    std::vector<std::pair<double, double>> poly = {{-reach, -reach}, {reach, -reach}, {reach, reach}, {-reach, reach}};
    for (int e = 0; e < 4 && !poly.empty(); ++e) {
        const double ax = v[std::size_t(e)].first, ay = v[std::size_t(e)].second;
        const double bx = v[std::size_t((e + 1) % 4)].first, by = v[std::size_t((e + 1) % 4)].second;
        const auto side = [&](const std::pair<double, double>& p) {
            return (p.second - ay) * (bx - ax) - (by - ay) * (p.first - ax);
        };
        std::vector<std::pair<double, double>> kept;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp > 0)
                kept.push_back(p);
            if ((sp > 0) != (sq > 0) && sp != sq) {
                const double r = sp / (sp - sq);
                kept.emplace_back(p.first + r * (q.first - p.first), p.second + r * (q.second - p.second));
            }
        }
        poly = std::move(kept);
    }
    double twice = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        twice += p.first * q.second - q.first * p.second;
    }
    return std::fabs(twice) / 2;
}

TDataFault distanceZones(const TRorazodComp& c, QStringView bare)
{
    if (bare == QLatin1String("W1RELAY21C")) {
        for (const char* radius : {"Z1RAD", "Z2RAD", "Z3RAD"})
            if (const int k = item(c, radius); k > 0 && !(c.GetDataValue(k) > 0))
                return ruleFault(c, k, EDataFault::NotAbove,
                                 valueText(c, k) + QStringLiteral(": a circle of no radius holds no point, and the "
                                                                  "relay would never see a fault in its zone"));
        return {};
    }
    for (int zone = 1; zone <= 3; ++zone) {
        std::array<int, 8> at{};
        std::array<std::pair<double, double>, 4> v{};
        double largest = 0;
        for (int k = 0; k < 4; ++k) {
            at[std::size_t(2 * k)] = item(c, QStringLiteral("Z%1R%2").arg(zone).arg(k + 1).toLatin1().constData());
            at[std::size_t(2 * k + 1)] = item(c, QStringLiteral("Z%1X%2").arg(zone).arg(k + 1).toLatin1().constData());
            if (at[std::size_t(2 * k)] == 0 || at[std::size_t(2 * k + 1)] == 0)
                return {};
            v[std::size_t(k)] = {c.GetDataValue(at[std::size_t(2 * k)]), c.GetDataValue(at[std::size_t(2 * k + 1)])};
            largest = std::max({largest, std::fabs(v[std::size_t(k)].first), std::fabs(v[std::size_t(k)].second)});
        }
        const QString zoneText = QStringLiteral("zone %1").arg(zone);
        const auto corner = [&](int k) {
            return valueText(c, at[std::size_t(2 * k)]) + QStringLiteral(", ") + valueText(c, at[std::size_t(2 * k + 1)]);
        };
        for (int k = 0; k < 4; ++k) {
            const int next = (k + 1) % 4;
            if (v[std::size_t(k)] == v[std::size_t(next)])
                return ruleFault(c, at[std::size_t(2 * next)], EDataFault::Inconsistent,
                                 corner(next) + QStringLiteral(" repeat the corner before (") + corner(k) +
                                     QStringLiteral("): ") + zoneText +
                                     QStringLiteral(" has an edge of no length and holds no point; give its four "
                                                    "corners counter-clockwise"));
        }
        const double reach = 1e3 * (largest + 1);
        if (zoneArea(v, reach) > 1e-9 * (largest + 1) * (largest + 1))
            continue;
        const QString first = itemText(c, at[0]), last = itemText(c, at[7]);
        double twice = 0;
        for (int k = 0; k < 4; ++k) {
            const auto& p = v[std::size_t(k)];
            const auto& q = v[std::size_t((k + 1) % 4)];
            twice += p.first * q.second - q.first * p.second;
        }
        if (std::fabs(twice) <= 1e-12 * (largest + 1) * (largest + 1))
            return ruleFault(c, at[0], EDataFault::Inconsistent,
                             QStringLiteral("the corners of ") + zoneText + QStringLiteral(" (") + first +
                                 QStringLiteral(" to ") + last.section(u' ', 3) +
                                 QStringLiteral(") lie on one line: the zone has no area and holds no point"));
        return ruleFault(c, at[0], EDataFault::Inconsistent,
                         QStringLiteral("the corners of ") + zoneText + QStringLiteral(" (") + first +
                             QStringLiteral(" to ") + last.section(u' ', 3) +
                             QStringLiteral(") go clockwise or cross: no point lies left of all four edges, so the "
                                            "zone holds none; give its corners counter-clockwise"));
    }
    return {};
}

// The second slope of a slope-ramp runs from T0 to T1: at T1 = T0 it
// divides by 0, and before T0 it would run backwards.
TDataFault slopeTimes(const TRorazodComp& c, QStringView)
{
    const int t0 = item(c, "T0"), t1 = item(c, "T1");
    if (t0 == 0 || t1 == 0 || c.GetDataValue(t1) > c.GetDataValue(t0))
        return {};
    return ruleFault(c, t1, EDataFault::Order,
                     valueText(c, t1) + QStringLiteral(" s is not after ") + valueText(c, t0) +
                         QStringLiteral(" s: the second slope runs from T0 to T1"));
}

// The CIGRE wave is its peak's median wave (T_f, T_h and S_m all 0) or the
// wave of all three typed; one or two of them 0 is neither. A peak of 0 is
// no stroke at all.
TDataFault cigreWave(const TRorazodComp& c, QStringView)
{
    const int tf = item(c, "T_f"), th = item(c, "T_h"), sm = item(c, "S_m"), peak = item(c, "Amp");
    if (peak > 0 && c.GetDataValue(peak) == 0)
        return ruleFault(c, peak, EDataFault::Inconsistent,
                         valueText(c, peak) + QStringLiteral(" A: a lightning current of no peak has no wave"));
    if (tf == 0 || th == 0 || sm == 0)
        return {};
    const int zeros = int(c.GetDataValue(tf) == 0) + int(c.GetDataValue(th) == 0) + int(c.GetDataValue(sm) == 0);
    if (zeros == 0 || zeros == 3)
        return {};
    // The user is put on the one of the three that differs from the other
    // two: the 0 among typed values, the value typed among 0s.
    int odd = tf;
    for (const int k : {tf, th, sm})
        if ((c.GetDataValue(k) == 0) == (zeros == 1))
            odd = k;
    return ruleFault(c, odd, EDataFault::Inconsistent,
                     valueText(c, tf) + QStringLiteral(" s, ") + valueText(c, th) + QStringLiteral(" s and ") +
                         valueText(c, sm) +
                         QStringLiteral(" A/s: the wave of a peak alone has all three 0, a wave of its own all three "
                                        "above 0"));
}

// A transport delay reaches back as far as its line holds: a delay beyond
// Max would run Max instead.
TDataFault delayLine(const TRorazodComp& c, QStringView)
{
    const int delay = item(c, "Delay"), most = item(c, "Max");
    if (delay == 0 || most == 0 || c.GetDataValue(most) >= c.GetDataValue(delay))
        return {};
    return ruleFault(c, most, EDataFault::Exceeds,
                     valueText(c, most) + QStringLiteral(" s is below ") + valueText(c, delay) +
                         QStringLiteral(" s: the delay line holds Max seconds, and the delay would be cut to it"));
}

// The surges given by a front time and a time to half value, with the item
// of their front-time definition and the first of the parameters a fit
// gives them.
struct SurgeMember {
    const char* name;
    int waveform, definition, firstFitted;
};
constexpr SurgeMember kSurges[] = {
    {"HEIDLERF", swHeidler, 6, 9},
    {"TWOEXPF", swTwoExp, 5, 8},
    {"STANDLERF", swStandler, 5, 8},
};

const SurgeMember* surgeMember(const TRorazodComp& c, QStringView bare)
{
    // A project read gives every component of the member its eleven items;
    // one of fewer is of another layout (a support file of the member's
    // name that is not the library's), whose items are not these.
    if (c.DataCount() < 11)
        return nullptr;
    for (const SurgeMember& m : kSurges)
        if (bare == QLatin1String(m.name))
            return &m;
    return nullptr;
}

// Items a run computes before it takes them: the parameters of a surge the
// program fits (Fitting 1), whatever an older fit left in the file.
bool refittedByRun(const TRorazodComp& c, const SurgeMember* m, int n)
{
    return m && n >= m->firstFitted && n <= 10 && std::lround(c.GetDataValue(c.DataCount())) == 1;
}

// A surge runs as the waveform of its typed times or not at all: the fit
// both Fitting settings make (the engine's in line, the program's before
// the run) must meet them; a fit that misses runs another surge.
TDataFault surgeTimes(const TRorazodComp& c, QStringView bare)
{
    const SurgeMember* m = surgeMember(c, bare);
    if (!m)
        return {};
    const double tf = c.GetDataValue(3), th = c.GetDataValue(4);
    const QString times = valueText(c, 3) + QStringLiteral(" s and ") + valueText(c, 4) + QStringLiteral(" s");
    // A front time of 0 is mended at the front time, a tail not after it
    // at the time to half value.
    if (!(tf > 0))
        return ruleFault(c, 3, EDataFault::NotAbove,
                         times + QStringLiteral(": the time to half value comes after the front time, both after 0"));
    if (!(th > tf))
        return ruleFault(c, 4, EDataFault::Order,
                         times + QStringLiteral(": the time to half value comes after the front time, both after 0"));
    const double definition = c.GetDataValue(m->definition);
    if (definition != 0 && definition != 10 && definition != 30 && definition != 50)
        return ruleFault(c, m->definition, EDataFault::OutOfRange,
                         valueText(c, m->definition) +
                             QStringLiteral(" is no front-time definition: 0 (the time to the peak), 10 ((t90 - "
                                            "t10)/0.8), 30 ((t90 - t30)/0.6) or 50 (t90 - t10)"));
    const double n = m->waveform == swHeidler ? c.GetDataValue(5) : 0;
    const TSurgeFit fit = FitSurge(m->waveform, int(definition), tf, th, n);
    if (fit.Accurate())
        return {};
    return ruleFault(c, 3, EDataFault::FitMisses,
                     times + QStringLiteral(": not able to fit its waveform to T_f = ") + number7(tf) +
                         QStringLiteral(" s and T_h = ") + number7(th) + QStringLiteral(" s (objective ") +
                         number7(fit.Objective) + QStringLiteral("); the surge would run with other times"));
}


// Two items that should be equal, each with as many digits as tell them
// apart (at least seven).
QString unequalPair(const TRorazodComp& c, int i, int j)
{
    const double a = c.GetDataValue(i), b = c.GetDataValue(j);
    std::string ta, tb;
    for (int digits = 7; digits <= 17 && ta == tb; ++digits) {
        ta = numtext::Number(a, {digits, true});
        tb = numtext::Number(b, {digits, true});
    }
    return itemText(c, i) + QStringLiteral(" = ") + QString::fromStdString(ta) + QStringLiteral(" and ") +
           itemText(c, j) + QStringLiteral(" = ") + QString::fromStdString(tb);
}

// Values typed to the same few digits differ only in the rounding of their
// texts: two items that must be one value may differ by a part in 1E+6.
constexpr double kSameWithin = 1e-6;
bool nearlySame(double a, double b) { return std::fabs(a - b) <= kSameWithin * std::max(std::fabs(a), std::fabs(b)); }

// A coupled line's R and L matrices are symmetric: the lower triangle of
// the full-matrix member and its upper one are the same couplings.
TDataFault symmetricMatrices(const TRorazodComp& c, QStringView)
{
    if (c.DataCount() < 18)
        return {};
    for (int m = 0; m < 2; ++m)
        for (int i = 1; i <= 3; ++i)
            for (int j = i + 1; j <= 3; ++j) {
                const int upper = 9 * m + 3 * (i - 1) + j, lower = 9 * m + 3 * (j - 1) + i;
                if (nearlySame(c.GetDataValue(upper), c.GetDataValue(lower)))
                    continue;
                return ruleFault(c, upper, EDataFault::NotSymmetric,
                                 unequalPair(c, upper, lower) +
                                     QStringLiteral(" differ by more than a part in 1E+6: the cell (%1, %2) of a "
                                                    "coupled line's %3 matrix is its cell (%2, %1)")
                                         .arg(i)
                                         .arg(j)
                                         .arg(m == 0 ? QLatin1Char('R') : QLatin1Char('L')));
            }
    return {};
}

// A static three-phase branch has one impedance for both rotations: with
// two, its phase matrix would hold no real R and L.
TDataFault oneRotationImpedance(const TRorazodComp& c, QStringView)
{
    if (c.DataCount() < 6)
        return {};
    // The words ask for the negative sequence's value to be made the
    // positive's: the user is put on it.
    for (int k : {3, 4})
        if (!nearlySame(c.GetDataValue(k), c.GetDataValue(k + 2)))
            return ruleFault(c, k + 2, EDataFault::Inconsistent,
                             unequalPair(c, k, k + 2) +
                                 QStringLiteral(" differ by more than a part in 1E+6: a static three-phase branch has "
                                                "one impedance for the positive and the negative sequence (make R2 = "
                                                "R1 and L2 = L1)"));
    return {};
}

// The windings of the three-phase saturable transformer: each takes its
// connection and phase shift from a code, and the shifts a connection makes
// are few; a shift it cannot make would run as a neighbouring one.
TDataFault satTrafoWindings(const TRorazodComp& c, QStringView)
{
    if (c.DataCount() < 17)
        return {};
    const int windings = c.GetDataValue(17) > 0 ? 3 : 2;
    for (int w = 1; w <= windings; ++w) {
        const int u = 4 * w + 1, r = 4 * w + 2, l = 4 * w + 3, code = 4 * w + 4;
        const double x = c.GetDataValue(code);
        const int connection = std::abs(roundEven(x / 1000));
        const int shift = roundEven(x - 1000 * std::trunc(x / 1000));
        const int turn = (shift % 360 + 360) % 360;
        QString makes;
        switch (connection) {
        case 1:
            if (turn % 60 != 0)
                makes = QStringLiteral("a wye winding makes the shifts 0, 60, 120, 180, 240 and 300 degrees (codes "
                                       "1000 to 1300)");
            break;
        case 2:
            // A delta winding's shift picks the pair of lines it lies
            // across (0 and 330 the lines A-C, 30 and 60 A-B, ...): its
            // shift is relative to its partner's, so Dd0 is as sound as
            // Yd11. Between the pairs there is none.
            if (turn % 30 != 0)
                makes = QStringLiteral("a delta winding takes a multiple of 30 degrees, which picks the pair of "
                                       "lines it lies across (codes 2000 to 2330)");
            break;
        case 3:
            if (w > 2)
                makes = QStringLiteral("an autotransformer is windings 1 and 2");
            else if (shift != 0)
                makes = QStringLiteral("an autotransformer winding makes no phase shift (code 3000)");
            break;
        case 4:
            if (!(std::abs(shift) > 0 && std::abs(shift) < 60))
                makes = QStringLiteral("a zigzag winding makes the shifts between -60 and 60 degrees, 0 and the "
                                       "ends left out (codes 4001 to 4059)");
            break;
        default:
            makes = QStringLiteral("its connection is 1000 wye, 2000 delta, 3000 autotransformer or 4000 zigzag, "
                                   "plus the phase shift in degrees");
            break;
        }
        if (!makes.isEmpty())
            return ruleFault(c, code, EDataFault::Inconsistent,
                             valueText(c, code) + QStringLiteral(" of winding ") + QString::number(w) +
                                 QStringLiteral(": ") + makes);
        if (std::max(c.GetDataValue(r), 0.0) <= 1e-12 && std::fabs(c.GetDataValue(l)) <= 1e-12)
            return ruleFault(c, r, EDataFault::Inconsistent,
                             valueText(c, r) + QStringLiteral(" and ") + valueText(c, l) +
                                 QStringLiteral(": winding ") + QString::number(w) +
                                 QStringLiteral(" has no impedance; its branch needs a resistance or a leakage "
                                                "inductance"));
        if (std::fabs(c.GetDataValue(u)) <= 1e-12)
            return ruleFault(c, u, EDataFault::Inconsistent,
                             valueText(c, u) + QStringLiteral(": winding ") + QString::number(w) +
                                 QStringLiteral(" has no voltage: the windings' turns ratios are their voltages' "
                                                "ratios"));
    }
    return {};
}

// The delta winding of the three-phase banks of single-phase transformers
// lies 30 degrees ahead of or behind its wye partner; the deck leaves a
// delta winding of any other shift out.
TDataFault bankShift(const TRorazodComp& c, QStringView bare)
{
    const int n = bare == QLatin1String("TRAYD_3") || bare == QLatin1String("TRADY_3") ? 10
                  : bare == QLatin1String("TRAYYD_3")                                 ? 13
                                                                                      : 0;
    if (n == 0 || c.DataCount() < n)
        return {};
    const double shift = c.GetDataValue(n);
    if (shift == 30 || shift == -30)
        return {};
    return ruleFault(c, n, EDataFault::Inconsistent,
                     valueText(c, n) +
                         QStringLiteral(": the bank's delta winding makes the shifts 30 and -30 degrees"));
}

// An arrester's segments are power laws through its points: every point
// needs a current and a voltage above 0, and a segment two points.
TDataFault arresterPoints(const TRorazodComp& c, QStringView)
{
    if (!c.Nonlinear || c.Nonlin.Include)
        return {};
    const int count = c.Nonlin.PointCount();
    // Too few points are mended at the first row left empty.
    if (count < 2)
        return pointFault(EDataFault::Inconsistent, count + 1, 0, 0,
                          QStringLiteral("characteristic has %1 point(s): an arrester needs at least two").arg(count));
    for (int p = 1; p <= count; ++p) {
        const QString point = QStringLiteral("characteristic point %1").arg(p);
        if (c.Nonlin.GetValueText(2 * p - 1).trimmed().isEmpty())
            return pointFault(EDataFault::NotANumber, p, 0, 0,
                              point + QStringLiteral(" has no current (its X is empty)"));
        if (c.Nonlin.GetValueText(2 * p).trimmed().isEmpty())
            return pointFault(EDataFault::NotANumber, p, 1, 0,
                              point + QStringLiteral(" has no voltage (its Y is empty)"));
        const double i = c.Nonlin.GetX(p), v = c.Nonlin.GetY(p);
        if (!(i > 0) || !(v > 0))
            return pointFault(EDataFault::NotAbove, p, i > 0 ? 1 : 0, i > 0 ? v : i,
                              point + QStringLiteral(", I = %1 A at V = %2 V, is not above 0: an arrester's segments "
                                                     "are power laws of a current and a voltage above 0")
                                          .arg(number7(i), number7(v)));
    }
    return {};
}

// The one-line view's line and bus bar: values each of which its range
// holds but which together draw no network the cards could carry. The
// fault lies at the item the user mends, with the value it holds.
TDataFault line3Fault(const TRorazodComp& c)
{
    const auto at = [&c](const char* name) { return item(c, name); };
    const auto v = [&c](int n) { return c.GetDataValue(n); };
    const auto fault = [&c](int n, EDataFault code, const QString& why) {
        return itemFault(c, n, code, c.GetDataValue(n), valueText(c, n) + why);
    };
    const int length = at("Length");
    if (length > 0 && !(v(length) > 0))
        return fault(length, EDataFault::NotAbove,
                     QStringLiteral(" km is no line: a line of no length has no impedance"));
    const int r1 = at("R1"), l1 = at("L1_XOPT"), r0 = at("R0"), l0 = at("L0_XOPT");
    for (const auto& [r, l, seq] : {std::tuple{r1, l1, "positive"}, std::tuple{r0, l0, "zero"}})
        if (r > 0 && l > 0 && v(r) == 0 && v(l) == 0)
            return fault(r, EDataFault::Inconsistent,
                         QStringLiteral(" and ") + valueText(c, l) + QStringLiteral(": the line has no ") +
                             QLatin1String(seq) +
                             QStringLiteral("-sequence series impedance, which would join its ends"));
    for (const char* side : {"L", "R"}) {
        const QString end = QLatin1String(side) == QLatin1String("L") ? QStringLiteral("left") : QStringLiteral("right");
        const int noCB = at((QStringLiteral("NoCB_") + side).toLatin1().constData());
        const int tcl = at((QStringLiteral("Tcl_") + side).toLatin1().constData());
        const int top = at((QStringLiteral("Top_") + side).toLatin1().constData());
        if (noCB > 0 && tcl > 0 && top > 0 && roundEven(v(noCB)) == 0 && v(top) < v(tcl))
            return fault(top, EDataFault::Order,
                         QStringLiteral(" s comes before ") + valueText(c, tcl) +
                             QStringLiteral(" s: the breaker at the ") + end +
                             QStringLiteral(" end would open before it closes"));
        const int noCT = at((QStringLiteral("NoCT_") + side).toLatin1().constData());
        if (noCT <= 0 || roundEven(v(noCT)) != 0)
            continue;
        for (const char* name : {"Ratio_", "Lm_", "Fm_", "Linf_"}) {
            const int n = at((QLatin1String(name) + side).toLatin1().constData());
            if (n > 0 && !(v(n) > 0))
                return fault(n, EDataFault::NotAbove,
                             QStringLiteral(" is not above 0: the current transformer at the ") + end +
                                 QStringLiteral(" end needs a turns ratio, a magnetising inductance, a "
                                                "saturation flux and a saturated inductance"));
        }
    }
    const int type = at("Fault"), rf = at("Rf"), on = at("Tfon"), off = at("Tfoff");
    if (type > 0 && roundEven(v(type)) > 0) {
        if (rf > 0 && !(v(rf) > 0))
            return fault(rf, EDataFault::NotAbove,
                         QStringLiteral(" Ohm: a fault goes through a resistance above 0; a bolted fault takes "
                                        "a small one"));
        if (on > 0 && off > 0 && v(off) < v(on))
            return fault(off, EDataFault::Order,
                         QStringLiteral(" s comes before ") + valueText(c, on) +
                             QStringLiteral(" s: the fault would clear before its onset"));
    }
    return {};
}

TDataFault bus3Fault(const TRorazodComp& c)
{
    const auto fault = [&c](int n, const QString& why) {
        return itemFault(c, n, EDataFault::Inconsistent, c.GetDataValue(n), valueText(c, n) + why);
    };
    const int u = item(c, "V"), p = item(c, "P"), q = item(c, "Q"), arr = item(c, "V_arr");
    if (u > 0 && p > 0 && q > 0 && !(c.GetDataValue(u) > 0) &&
        (c.GetDataValue(p) != 0 || c.GetDataValue(q) != 0))
        return fault(u, QStringLiteral(" kV gives the load ") + valueText(c, p) + QStringLiteral(" MW, ") +
                            valueText(c, q) +
                            QStringLiteral(" Mvar no impedance: its legs take the voltage between phases"));
    if (TDataFault negative = negativeLoad(c, p))
        return negative;
    // A bus bar carries no more than a power system does: a load past that
    // is a slip of the exponent, and its legs would short the bus.
    constexpr double kLargestBusLoad = 1e5;  // MW and Mvar, several of the largest power stations
    for (const int n : {p, q})
        if (n > 0 && std::fabs(c.GetDataValue(n)) > kLargestBusLoad)
            return fault(n, QLatin1Char(' ') + c.GetData(n)->Unit.get().trimmed() + QStringLiteral(" lies beyond ") +
                                number7(kLargestBusLoad) + QLatin1Char(' ') + c.GetData(n)->Unit.get().trimmed() +
                                QStringLiteral(", more than any bus bar carries"));
    if (arr > 0 && c.GetDataValue(arr) > 0 && !(c.Nonlinear && c.Nonlin.Include) && c.Nonlin.PointCount() < 2)
        return fault(arr, QStringLiteral(" V asks for an arrester, and the bus bar has no characteristic for one "
                                         "(fewer than two points): 0 for none"));
    return {};
}

// A rule of values that belong together, for the members named (bare
// support names, separated by blanks): a function of the whole component
// that gives its fault at the item (or point) the user mends.
// A rule of one item alone is its range, in the library.
struct MemberRule {
    const char* members;
    TDataFault (*cross)(const TRorazodComp&, QStringView bare) = nullptr;
};

constexpr MemberRule cross(const char* members, TDataFault (*rule)(const TRorazodComp&, QStringView))
{
    return MemberRule{members, rule};
}

// In the order a member's faults are told, the first one found.
constexpr MemberRule kMemberRules[] = {
    cross("LF_UP LF_PQ LF_TQ", loadFlowVoltage),
    cross("PQU PQU_PHASOR", loadPower),
    cross("SM SM59_NC SM59_FC SM59_SAT UMSYN", machineReactances),
    cross("HEIDLERF TWOEXPF STANDLERF", surgeTimes),
    cross("LINERL3F", symmetricMatrices),
    cross("LINERL012", oneRotationImpedance),
    cross("SATTRAFO", satTrafoWindings),
    cross("TRAYD_3 TRADY_3 TRAYYD_3", bankShift),
    cross("MOV MOV_3 MOVN", arresterPoints),
    cross("NLINR_T NLRES91", resistanceOverTime),
    cross("W1RELAY21C", distanceAngle),
    cross("W1RELAY21P W1RELAY21C", distanceZones),
    cross("SLOPE_RA", slopeTimes),
    cross("CIGRE", cigreWave),
    cross("DEVICE53", delayLine),
};

// The items the item check found left empty.
struct ItemScan {
    QVarLengthArray<int, 4> empty;
};

// Whether item n of `c` has that name.
bool itemNamed(const TRorazodComp& c, int n, std::string_view want)
{
    const TData* d = c.GetData(n);
    if (!d)
        return false;
    QStringView have(d->Name.get());
    if (have.size() != qsizetype(want.size()))
        have = have.trimmed();
    return have.size() == qsizetype(want.size()) &&
           std::equal(want.begin(), want.end(), have.begin(), [](char a, QChar b) { return b.unicode() == uchar(a); });
}

// The rules of each member, looked up once per component: most members
// have none, and a check that walked every rule for each of them would
// cost a large circuit more than its one time step. A bucket is chosen by
// the name's length and its first and last letters, so that a member
// without rules is told by a compare or two.
class RulesByMember {
public:
    RulesByMember()
    {
        for (const MemberRule& rule : kMemberRules)
            for (const QString& member : QString::fromLatin1(rule.members).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                auto& bucket = buckets_[slot(member)];
                auto at = std::find_if(bucket.begin(), bucket.end(), [&](const Entry& e) { return e.name == member; });
                if (at == bucket.end())
                    at = bucket.insert(bucket.end(), Entry{member, {}});
                at->rules.push_back(&rule);
            }
    }
    const std::vector<const MemberRule*>* find(QStringView bare) const
    {
        if (bare.isEmpty())
            return nullptr;
        for (const Entry& e : buckets_[slot(bare)])
            if (e.name == bare)
                return &e.rules;
        return nullptr;
    }

private:
    struct Entry {
        QString name;
        std::vector<const MemberRule*> rules;
    };
    static std::size_t slot(QStringView name)
    {
        return (std::size_t(name.size()) * 31u + name.front().unicode() * 7u + name.back().unicode()) % kSlots;
    }
    static constexpr std::size_t kSlots = 64;
    std::array<std::vector<Entry>, kSlots> buckets_;
};

const RulesByMember& rulesByMember()
{
    static const RulesByMember table;
    return table;
}

// The components whose items that take no Variable are whole numbers: the
// library's members, but for the user-specified and MODELS kinds, whose
// items are the user's own.
bool wholeNumberItems(const TRorazodComp& comp)
{
    static constexpr int kOwnItems[] = {22, 23, 24, 46, 48, 56};
    return comp.Standard && std::find(std::begin(kOwnItems), std::end(kOwnItems), comp.Kind) == std::end(kOwnItems);
}

// An item of no unit: a quantity with a unit (a machine's speed in rpm, a
// shift in degrees) may lie between two whole numbers. (A choice also has
// a range: an item of none is a value the library leaves open.)
bool unitless(const TData& item)
{
    const QString unit = item.Unit.get().trimmed();
    return unit.isEmpty() || unit == QLatin1String("-");
}

TDataFault dataItemFault(const TRorazodComp& comp, QStringView bare, ItemScan& scan)
{
    const SurgeMember* surge = surgeMember(comp, bare);
    const int count = comp.DataCount();
    QString why;
    for (int i = 1; i <= count; ++i) {
        const TData* item = comp.GetData(i);
        if (!item || (surge && refittedByRun(comp, surge, i)))
            continue;
        double x = 0;
        bool blank = false;
        if (!valueNumber(item->Value, comp, x, why, &blank)) {
            const QString shown = item->Value.Kind == TValue::vkNumber
                                      ? QLatin1Char('"') + item->Value.Text + QLatin1Char('"')
                                      : item->Value.Text;
            return itemFault(comp, i, EDataFault::NotANumber, x,
                             itemText(comp, i) + QStringLiteral(" = ") + shown + why);
        }
        // No card field carries more than two exponent digits, and no
        // quantity of a network comes near: 1.7976931348623157E308 would
        // reach the deck as asterisks and the solver as itself.
        if (std::fabs(x) >= kLargestCarried)
            return itemFault(comp, i, EDataFault::OutOfRange, x,
                             itemText(comp, i) + QStringLiteral(" = ") + number7(x) +
                                 QStringLiteral(" lies beyond 1E+100, more than a card field carries"));
        if (blank)
            scan.empty.append(i);
        // An item a group passes on runs with the group's value.
        const double ran = item->Inherited >= 1 ? comp.GetDataValue(i) : x;
        if (item->Admits(ran) || outsideRangeHasMeaning(bare, i)) {
            // A library member's item that takes no Variable is a choice, a
            // code or a count: the deck writes it rounded, halves to even,
            // where the built-in solver asks some of them only whether they
            // are above 0. A value between two whole numbers would be two
            // circuits.
            if (!item->Param && item->HasRange() && unitless(*item) && wholeNumberItems(comp) &&
                ran != std::nearbyint(ran))
                return itemFault(comp, i, EDataFault::OutOfRange, ran,
                                 itemText(comp, i) + QStringLiteral(" = ") + number7(ran) +
                                     QStringLiteral(" is no whole number: the item is a choice, a code or a count"));
            continue;
        }
        // A value beyond an end of its library range, open or closed.
        QString refusal = endRefusal(comp, bare, i, ran);
        if (refusal.isEmpty())
            refusal = itemText(comp, i) + QStringLiteral(" = ") + number7(ran) +
                      QStringLiteral(" lies outside its range ") + rangeText(*item);
        return itemFault(comp, i, EDataFault::OutOfRange, ran, refusal);
    }
    return {};
}

TDataFault memberDataFault(const TRorazodComp& comp, QStringView bare)
{
    if (const std::vector<const MemberRule*>* rules = rulesByMember().find(bare))
        for (const MemberRule* rule : *rules)
            if (TDataFault fault = rule->cross(comp, bare))
                return fault;
    // The one-line view's line and bus bar are known by their kind, not by
    // a name.
    return OneLineViewFault(comp);
}

QString emptyNote(const TRorazodComp& comp, QStringView bare, int i)
{
    return itemLabel(comp, i) + QStringLiteral(" of ") +
           (comp.Id.isEmpty() ? bare.toString() + QLatin1Char(' ') + QLatin1String(common::kNoId) : comp.Id) +
           QStringLiteral(" is empty: taken as 0");
}

} // namespace

TDataFault OneLineViewFault(const TRorazodComp& comp)
{
    if (comp.Kind == ckLine3)
        return line3Fault(comp);
    if (comp.Kind == ckBus3)
        return bus3Fault(comp);
    return {};
}

QString DataItemFault(const TRorazodComp& comp)
{
    ItemScan scan;
    return QString::fromStdString(dataItemFault(comp, comp.MemberName(), scan).Message);
}

QString MemberDataFault(const TRorazodComp& comp)
{
    return QString::fromStdString(memberDataFault(comp, comp.MemberName()).Message);
}

QString UnknownMemberRefusal(const TRorazodComp& comp)
{
    const QString head = QString::fromStdString(common::ComponentHead(
        comp.Id.toStdString(), TRorazodComp::BareSupportName(comp.SupportName).toStdString()));
    const QString origin = comp.Origin.get();
    const QString why = origin.isEmpty()
                            ? QStringLiteral("no member of the standard library has this name, and the component "
                                             "names no member it was copied from (a copy saved before copies kept "
                                             "their origin)")
                            : QStringLiteral("it was copied from ") + origin +
                                  QStringLiteral(", and no member of the standard library has that name");
    return QStringLiteral("Component ") + head + QStringLiteral(": ") + why +
           QStringLiteral(", so neither a deck nor a run of the built-in solver can be made of it. Save it again "
                          "from the library member with Save As in the support file editor, or place the member "
                          "itself.");
}

QString RunDataFault(const TRorazodComp& comp)
{
    return QString::fromStdString(CheckRunData(comp).Fault.Message);
}

QString EndRefusal(const TRorazodComp& comp, int n, double x)
{
    return endRefusal(comp, comp.MemberName(), n, x);
}

TRunDataCheck CheckRunData(const TRorazodComp& comp)
{
    const QString member = comp.MemberName();
    const QStringView bare = member;
    ItemScan scan;
    TRunDataCheck check;
    check.Fault = dataItemFault(comp, bare, scan);
    if (!check.Fault)
        check.Fault = memberDataFault(comp, bare);
    if (!check.Fault)
        for (const int i : scan.empty)
            check.EmptyNotes << emptyNote(comp, bare, i);
    return check;
}

QStringList EmptyDataNotes(const TRorazodComp& comp)
{
    QStringList notes;
    const QString member = comp.MemberName();
    const QStringView bare = member;
    const SurgeMember* surge = surgeMember(comp, bare);
    for (int i = 1; i <= comp.DataCount(); ++i) {
        const TData* item = comp.GetData(i);
        if (!item || item->Value.Kind != TValue::vkNumber || !QStringView(item->Value.Text).trimmed().isEmpty() ||
            refittedByRun(comp, surge, i))
            continue;
        notes << emptyNote(comp, bare, i);
    }
    return notes;
}

const TRorazodComp* ReferencedBranch(const TRorazodCustomList& circuit, const TRorazodComp& reference,
                                     QString& why)
{
    // The members whose branch cards of phase k join phase k of their two
    // nodes; an inductor and a capacitor write one phase.
    static const char* const kCopyable[] = {"RESISTOR", "RLC", "RLC_3", "RLC3", "RLC_3X3"};
    static const char* const kOnePhase[] = {"INDUCTOR", "CAPACITO"};
    const int phases = std::max(reference.GetNodeNumPhases(3), 1);
    const auto name = [](const TRorazodComp& c, int n, int k) { return c.GetNodeName(n, k, false).trimmed().toUpper(); };
    TCompScan scan(circuit);
    while (const TRorazodComp* c = scan.Next()) {
        if (c == &reference || c->IsHidden() || c->NodeCount() < 2)
            continue;
        const QString bare = c->MemberName();
        const auto among = [&bare](const auto& names) {
            return std::any_of(std::begin(names), std::end(names), [&bare](const char* n) { return bare == QLatin1String(n); });
        };
        if (!among(kCopyable) && !(phases == 1 && among(kOnePhase)))
            continue;
        if (std::max(c->GetNodeNumPhases(1), 1) != phases)
            continue;
        bool joins = true;
        for (int k = 1; k <= phases && joins; ++k)
            joins = name(*c, 1, k) == name(reference, 3, k) && name(*c, 2, k) == name(reference, 4, k);
        if (joins)
            return c;
    }
    why = QStringLiteral("branch to copy, from RefFrom %1 to RefTo %2, is none the circuit holds (a resistor or an "
                         "R-L-C branch of %3 phase(s) between those nodes)")
              .arg(name(reference, 3, 1), name(reference, 4, 1))
              .arg(phases);
    return nullptr;
}

} // namespace rz
