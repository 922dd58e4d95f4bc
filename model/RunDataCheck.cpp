#include "model/RunDataCheck.h"

#include "model/Components.h"
#include "model/Parser.h"
#include "model/Variables.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace rz {

namespace {

constexpr double kLargestCarried = 1e100;

QString number7(double x)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7G", x);
    return QString::fromLatin1(buf);
}

QString rangeText(const TData& item)
{
    constexpr double kNoLimit = 1e29;
    const double lo = item.Min, hi = item.Max;
    return (lo <= -kNoLimit ? QString() : number7(lo)) + QStringLiteral("..") +
           (hi >= kNoLimit ? QString() : number7(hi));
}

// Items whose values outside the library's range have a meaning of their
// own: a probe's capture time below zero asks for no capture.
bool outsideRangeHasMeaning(const QString& bare, int item)
{
    return (bare == QLatin1String("PROBE_V") || bare == QLatin1String("PROBE_I")) && item == 3;
}

// The number a value stands for, or why it stands for none. An empty text
// reads 0, as a stored value always has.
bool valueNumber(const TValue& value, TVariables* vars, double& x, QString& why)
{
    x = 0;
    switch (value.Kind) {
    case TValue::vkNumber:
        if (value.Text.trimmed().isEmpty())
            return true;
        if (ReadValueNumber(value.Text, x))
            return true;
        why = QStringLiteral("is not a number");
        return false;
    case TValue::vkVariable:
        if (!vars || vars->IndexOf(value.Text) <= 0) {
            // Not resolved yet: it is added with the item's stored number.
            x = double(value.Float);
            return true;
        }
        x = value.VarIndex > 0 ? vars->GetValue(value.VarIndex) : vars->ValueOf(value.Text);
        if (std::isfinite(x))
            return true;
        why = QStringLiteral("is not a finite number");
        return false;
    case TValue::vkExpression:
        try {
            if (vars && vars->EvaluateExpression(value.Text, x, 0) && std::isfinite(x))
                return true;
        } catch (const std::exception&) {
        }
        why = QStringLiteral("does not evaluate to a number");
        return false;
    default:
        try {
            x = value.GetFloat(vars);
            return true;
        } catch (const std::exception&) {
            why = QStringLiteral("is not a number");
            return false;
        }
    }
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

// A rule of values that belong together: the fault, or empty.
using MemberRule = std::function<QString(const TRorazodComp&)>;

int item(const TRorazodComp& c, const char* name) { return c.DataIndexByName(QString::fromLatin1(name)); }

// A load-flow bus starts its iteration from a voltage: without one it holds
// its node at 0 V (a bolted fault) or takes no power at all.
QString loadFlowVoltage(const TRorazodComp& c)
{
    const QString bare = TRorazodComp::BareSupportName(c.SupportName);
    if (bare == QLatin1String("LF_UP")) {
        const int u = item(c, "U");
        if (u == 0 || c.GetDataValue(u) > 0)
            return {};
        return valueText(c, u) + QStringLiteral(" kV is no bus voltage: fill in the peak voltage to ground");
    }
    if (bare != QLatin1String("LF_PQ") && bare != QLatin1String("LF_TQ"))
        return {};
    const int lo = item(c, "U_min"), hi = item(c, "U_max");
    if (lo == 0 || hi == 0 || c.GetDataValue(lo) + c.GetDataValue(hi) > 0)
        return {};
    return valueText(c, lo) + QStringLiteral(" and ") + valueText(c, hi) +
           QStringLiteral(" kV give the bus no start voltage: fill in the range of its peak voltage to ground");
}

// A synchronous machine's d-axis reactances fall from the synchronous to the
// transient, subtransient and leakage ones; any other order is no machine.
// So do its q-axis ones from the synchronous to the subtransient.
QString machineReactances(const TRorazodComp& c)
{
    const int xd = item(c, "Xd"), xdt = item(c, "Xd_t"), xdst = item(c, "Xd_st"), xl = item(c, "Xl");
    if (xd == 0 || xdt == 0 || xdst == 0 || xl == 0)
        return {};
    const int order[] = {xd, xdt, xdst, xl};
    for (int k = 0; k + 1 < 4; ++k)
        if (!(c.GetDataValue(order[k]) > c.GetDataValue(order[k + 1])))
            return valueText(c, order[k]) + QStringLiteral(" is not above ") + valueText(c, order[k + 1]) +
                   QStringLiteral(": a machine's reactances fall as Xd > Xd_t > Xd_st > Xl");
    // On the q-axis a salient-pole machine has no transient circuit (Xq_t =
    // Xq); a subtransient reactance at or above the transient one gives a
    // circuit of negative resistance, a machine that makes energy.
    const int xq = item(c, "Xq"), xqt = item(c, "Xq_t"), xqst = item(c, "Xq_st");
    if (xq == 0 || xqt == 0 || xqst == 0)
        return {};
    const QString qOrder = QStringLiteral(": a machine's q-axis reactances fall as Xq >= Xq_t > Xq_st");
    if (!(c.GetDataValue(xq) >= c.GetDataValue(xqt)))
        return valueText(c, xq) + QStringLiteral(" is below ") + valueText(c, xqt) + qOrder;
    if (!(c.GetDataValue(xqt) > c.GetDataValue(xqst)))
        return valueText(c, xqt) + QStringLiteral(" is not above ") + valueText(c, xqst) + qOrder;
    return {};
}

// A time-varying resistance goes through no point at or below 0 Ohm: the
// element would feed energy or short its nodes.
QString resistanceOverTime(const TRorazodComp& c)
{
    const QString bare = TRorazodComp::BareSupportName(c.SupportName);
    if (!c.Nonlinear || (bare != QLatin1String("NLINR_T") && bare != QLatin1String("NLRES91")))
        return {};
    for (int p = 1; p <= c.Nonlin.PointCount(); ++p) {
        const double r = c.Nonlin.GetY(p);
        if (!(r > 0))
            return QStringLiteral("point %1 of its characteristic, R = %2 Ohm at t = %3 s, is not above 0")
                .arg(p)
                .arg(number7(r), number7(c.Nonlin.GetX(p)));
    }
    return {};
}

// A circular distance zone whose centre is left to the characteristic
// angle (a negative RC) needs an angle: RANG = XANG = 0 point nowhere.
QString distanceAngle(const TRorazodComp& c)
{
    if (TRorazodComp::BareSupportName(c.SupportName) != QLatin1String("W1RELAY21C"))
        return {};
    const int r = item(c, "RANG"), x = item(c, "XANG");
    if (r == 0 || x == 0 || c.GetDataValue(r) != 0 || c.GetDataValue(x) != 0)
        return {};
    for (const char* centre : {"Z1RC", "Z2RC", "Z3RC"})
        if (const int k = item(c, centre); k > 0 && c.GetDataValue(k) < 0)
            return valueText(c, r) + QStringLiteral(" and ") + valueText(c, x) +
                   QStringLiteral(" give the characteristic angle no direction, and ") + valueText(c, k) +
                   QStringLiteral(" puts its zone's centre on that angle");
    return {};
}

// One item that must be above 0 (a loss, an exponent, a tolerance) for the
// member to be what its help says.
MemberRule positive(const char* member, const char* name, const char* why)
{
    return [=](const TRorazodComp& c) -> QString {
        if (TRorazodComp::BareSupportName(c.SupportName) != QLatin1String(member))
            return {};
        const int n = item(c, name);
        if (n == 0 || c.GetDataValue(n) > 0)
            return {};
        return valueText(c, n) + QStringLiteral(" is not above 0: ") + QLatin1String(why);
    };
}

MemberRule notNegative(const char* member, const char* name, const char* why)
{
    return [=](const TRorazodComp& c) -> QString {
        if (TRorazodComp::BareSupportName(c.SupportName) != QLatin1String(member))
            return {};
        const int n = item(c, name);
        if (n == 0 || c.GetDataValue(n) >= 0)
            return {};
        return valueText(c, n) + QStringLiteral(" is below 0: ") + QLatin1String(why);
    };
}

const std::vector<MemberRule>& memberRules()
{
    static const std::vector<MemberRule> rules = {
        loadFlowVoltage,
        machineReactances,
        resistanceOverTime,
        positive("RESISTOR", "R", "a resistor of 0 Ohm joins its nodes; draw a connection or a switch"),
        positive("RINF", "R", "a resistor of 0 Ohm joins its nodes; draw a connection or a switch"),
        positive("INDUCTOR", "L_XOPT", "an inductance of 0 joins its nodes; draw a connection or a switch"),
        positive("IND_RP", "L_XOPT", "an inductance of 0 joins its nodes; draw a connection or a switch"),
        positive("IND_I0", "L_XOPT", "an inductance of 0 joins its nodes; draw a connection or a switch"),
        notNegative("TARSK98", "P_loss", "a hysteresis loop with a negative loss would deliver energy"),
        positive("W1RELAY51I", "P", "the operating time TD*(A/(M^P - 1) + B) would never end"),
        positive("DEVICE50", "Tol", "a window of 0 % around f0 holds no frequency"),
        distanceAngle,
        positive("W1RELAY67N", "IPICK",
                 "the pick-up current 10*IPICK*IBASE/sqrt(3) would be no current, and the relay start on none"),
        positive("W1RELAY67N", "IBASE",
                 "the pick-up current 10*IPICK*IBASE/sqrt(3) would be no current, and the relay start on none"),
    };
    return rules;
}

} // namespace

QString DataItemFault(const TRorazodComp& comp)
{
    const QString bare = TRorazodComp::BareSupportName(comp.SupportName);
    TVariables* vars = comp.Vars();
    for (int i = 1; i <= comp.DataCount(); ++i) {
        const TData* item = comp.GetData(i);
        if (!item)
            continue;
        double x = 0;
        QString why;
        if (!valueNumber(item->Value, vars, x, why)) {
            const QString shown = item->Value.Kind == TValue::vkNumber
                                      ? QLatin1Char('"') + item->Value.Text + QLatin1Char('"')
                                      : item->Value.Text;
            return itemText(comp, i) + QStringLiteral(" = ") + shown + QLatin1Char(' ') + why;
        }
        // No card field carries more than two exponent digits, and no
        // quantity of a network comes near: 1.7976931348623157E308 would
        // reach the deck as asterisks and the solver as itself.
        if (std::fabs(x) >= kLargestCarried)
            return itemText(comp, i) + QStringLiteral(" = ") + number7(x) +
                   QStringLiteral(" lies beyond 1E+100, more than a card field carries");
        if (!item->HasRange() || (x >= double(item->Min) && x <= double(item->Max)) || outsideRangeHasMeaning(bare, i))
            continue;
        return itemText(comp, i) + QStringLiteral(" = ") + number7(x) + QStringLiteral(" lies outside its range ") +
               rangeText(*item);
    }
    return {};
}

QString MemberDataFault(const TRorazodComp& comp)
{
    for (const MemberRule& rule : memberRules())
        if (QString why = rule(comp); !why.isEmpty())
            return why;
    return {};
}

QString RunDataFault(const TRorazodComp& comp)
{
    QString why = DataItemFault(comp);
    return why.isEmpty() ? MemberDataFault(comp) : why;
}

} // namespace rz
