/*
 * Turns the items of a multimass shaft component into cards for an equivalent electrical network.
 * Item 4 selects factors that bring inertia, damping and stiffness to one unit system. The masses
 * are then written in order to the branch stream, each as a shunt at its own node, with springs
 * and dampers between neighbours. Measuring switches and, unless initialization is manual, a
 * source card tie the network to the other nodes.
 */
#include "deck/ComponentFields.h"
#include "deck/machines/MachineCards.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace {

class TMultiMassWriter : public TComponentFields {
public:
    using TComponentFields::TComponentFields;

    // A value of a card field; a value that is not finite stops the deck.
    QString Wide(double x, int item) const
    {
        if (!std::isfinite(x))
            Fail(QStringLiteral("item %1 gives a value that is not a finite number").arg(item));
        return Value(x, 16, QStringLiteral("the value of item %1").arg(item));
    }
    // The digit wanted is the last one: % 10 drops tens and right(1) drops a minus sign. Flag 1
    // with scale 2 prints "2".
    QString Flag(int n, double scale) const { return QString::number(Round(scale * d(n)) % 10).right(1); }
};

} // namespace

void WriteMultiMass(TZodFile& z, TCardStream& branch, TCardStream& source, TCardStream& sw)
{
    if (!z.Cmp)
        return;
    TMultiMassWriter w(z, *z.Cmp);
    const TRorazodComp& c = w.Comp();
    if (c.NodeCount() < 3)
        w.Fail(QStringLiteral("the support file %1 has %2 nodes, its cards need 3").arg(c.SupportName).arg(c.NodeCount()));
    const int units = w.R(4);
    double kJ = 1, kD = 1, kK = 1;
    if (units == 1) {
        kJ = 0.0421401101;
        kD = 1.3558179483;
        kK = 1.3558179483;
    } else if (units == 2 || units == 3) {
        // Rated power and speed give the per-unit bases; speed is converted from rpm to rad/s.
        // With units 2, item 5 = 100 and item 6 = 3000, speed is 314.16, so kJ is about 2.03, kD
        // 1.01 and kK 318.3.
        const double s = w.d(5);
        const double speed = w.d(6) * std::numbers::pi / 30;
        if (speed == 0)
            w.Fail(QStringLiteral("item 6 (rated speed) is zero; it divides"));
        if (s == 0)
            w.Fail(QStringLiteral("item 5 (rated power) is zero; it divides"));
        kJ = units == 2 ? 2000 * s / (speed * speed) : 1000 * s / (speed * speed * speed);
        kD = 1000 * s / (speed * speed);
        kK = 1000 * s / speed;
    } else if (units != 0) {
        w.Fail(QStringLiteral("item 4 (unit system) is %1, not 0, 1, 2 or 3").arg(units));
    }
    const int n = w.R(1);
    auto node = [&](int g) { return w.Node(3, g); };
    auto mass = [&](int g, int item, int flag) {
        branch.WriteLine(TComponentFields::Blanks(2) + node(g) + TComponentFields::Blanks(50) +
                         w.Wide(w.d(item) * kJ * 1e6, item) + TComponentFields::Blanks(5) + w.Flag(flag, 2));
    };
    // Damping acts as a conductance, so its reciprocal is written as the resistance; a zero item
    // means no card and avoids the division. The padding depends on the length of nodes, so the
    // value starts in column 27 for one node or a pair.
    auto damping = [&](const QString& nodes, int item) {
        if (w.d(item) != 0)
            branch.WriteLine(TComponentFields::Blanks(2) + nodes + TComponentFields::Blanks(26 - 2 - nodes.size()) +
                             w.Wide(1 / (w.d(item) * kD), item));
    };

    branch.SwitchVintage(true);
    branch.WriteLine(QStringLiteral("C Multimass representation for universal machine"));
    mass(1, 7, 11);
    damping(node(1), 8);
    // From the second mass on, items repeat in blocks of eight: for g = 2 the mass is item 12, its
    // damping 13, its flag 16, the spring 17, the mutual damping 18 and the spring flag 19. Mass 1
    // does not fit this pattern and is written before the loop.
    for (int g = 2; g <= n; ++g) {
        const QString pair = node(g) + node(g - 1);
        if (w.d(8 * g + 1) != 0)
            branch.WriteLine(TComponentFields::Blanks(2) + pair + TComponentFields::Blanks(28) +
                             w.Wide(1 / (w.d(8 * g + 1) * 1000 * kK), 8 * g + 1) + TComponentFields::Blanks(21) +
                             w.Flag(8 * g + 3, 1));
        damping(pair, 8 * g + 2);
        mass(g, 8 * g - 4, 8 * g);
        damping(node(g), 8 * g - 3);
    }
    const int r = w.R(2);
    sw.WriteLine(TComponentFields::Blanks(2) + w.Node(1) + node(r) + TComponentFields::Blanks(40) + "MEASURING");
    if (z.Header.INITUM == 1)
        return;
    sw.WriteLine(TComponentFields::Blanks(2) + w.Node(2) + node(r) + TComponentFields::Blanks(40) + "MEASURING");
    source.WriteLine("14" + w.Node(2) + "-1" + TComponentFields::Number(1) + TComponentFields::Number(0.000001) +
                     TComponentFields::Blanks(30) + TComponentFields::Number(-1) + TComponentFields::Number(1000000));
}

} // namespace rz
