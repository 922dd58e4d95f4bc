/*
 * Turns the current component of the deck writer into fixed-column cards for a rotating machine.
 * WriteMachineCards builds a TMachineWriter over the component and the machine stream, then picks
 * a writer by key and, failing that, by component kind. The writers check the node count first,
 * then emit cards strictly in sequence, since the position of a card and the columns in it carry
 * the meaning. Parallel machines span several calls: the circuit iterator's PendingMachine and
 * LastOfMachines tell WriteSM whether a group is already open and when to close it.
 */
#include "deck/machines/MachineCards.h"
#include "deck/machines/MachineWriters.h"

#include "deck/ComponentFields.h"
#include "model/ComponentKind.h"
#include "model/Traversal.h"
#include "model/components/SM.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz {

// Called at the top of each writer here, before any card goes out. WriteSM59 depends on it: its
// control loop uses nodes 2 to 9 without a null test.
void TMachineFields::NeedNodes(int n) const
{
    if (Comp().NodeCount() < n)
        Fail(QStringLiteral("the support file %1 has %2 nodes, its cards need %3")
                 .arg(Comp().SupportName)
                 .arg(Comp().NodeCount())
                 .arg(n));
}

// Fetches an item that is about to be a denominator; zero, infinity and NaN all go to Fail, with
// the caller's wording for the item in the message.
double TMachineFields::Divisor(int n, const QString& what) const
{
    const double v = d(n);
    if (v == 0 || !std::isfinite(v))
        Fail(QStringLiteral("item %1 (%2) is zero; it divides").arg(n).arg(what));
    return v;
}

// Both ends are included, so Fields(5, 9) joins five items; a range with from above to gives an
// empty string.
QString TMachineFields::Fields(int from, int to, int w) const
{
    QString s;
    for (int k = from; k <= to; ++k)
        s += Field(k, w);
    return s;
}

namespace {

class TMachineWriter : public TMachineFields {
public:
    using TMachineFields::TMachineFields;

    // The control node cards of one node by its kind: machine quantities
    // ("73"), mass quantities ("74", code given), field voltage and
    // mechanical power inputs.
    void ControlCard(int node, int code73, int code74, bool inputs) const
    {
        // The first match wins: a positive code73 hides code74, and the node's own kind is looked
        // at only when both codes are zero and inputs is set. A node that matches nothing gets no
        // card.
        if (code73 > 0)
            Line("73" + Node(node) + Blanks(6) + Int(code73, 3));
        else if (code74 > 0)
            Line("74" + Node(node) + Blanks(6) + Int(code74, 3));
        else if (inputs && Comp().GetNode(node) && Comp().GetNode(node)->Kind == 21)
            Line("71" + Node(node));
        else if (inputs && Comp().GetNode(node) && Comp().GetNode(node)->Kind == 22)
            Line("72" + Node(node) + Blanks(6) + "  1");
    }

    void WriteSM59(const QString& key) const;
    void WriteSM() const;
    void WriteIM56A() const;
};

void TMachineWriter::WriteSM59(const QString& key) const
{
    const bool sat = key == QLatin1String("SM59_SAT");
    // The SM59_NC key needs node 1 alone and writes no control cards; the other keys need nine
    // nodes.
    const bool controls = key != QLatin1String("SM59_NC");
    NeedNodes(controls ? 9 : 1);
    Line("59" + Node(1) + Blanks(2) + Fields(1, 3));
    Line(Blanks(2) + Node(1, 2));
    Line(Blanks(2) + Node(1, 3));
    Line(QStringLiteral("PARAMETER FITTING") + Blanks(7) + FieldZero(29, 8));
    QString c5 = QStringLiteral(" 1 1  ") + Int(R(30), 1) + Int(R(4), 3) + Fields(5, 9);
    if (sat)
        c5 += Fields(31, 32);
    Line(c5);
    // With SM59_SAT the extra card depends on a negative item 9; at zero or above, neither it nor
    // BLANK is written.
    if (!sat)
        Line(QStringLiteral("BLANK"));
    else if (d(9) < 0)
        Line(Blanks(10) + Fields(33, 34) + Blanks(20) + NumberZero(-1));
    Line(Fields(10, 17));
    Line(Fields(18, 25));
    Line(QStringLiteral(" 1") + Blanks(15) + "1.0" + Fields(26, 27) + Blanks(20) + Field(28));
    for (const char* c : {"BLANK", "  11", "  21", "  31", "  41", "  51", "BLANK"})
        Line(QLatin1String(c));
    if (controls)
        for (int n = 2; n <= 9; ++n) {
            // Kinds 1 to 17 are the 73 code as they stand, and 18 to 20 become 74 codes 1 to 3, so
            // kind 19 gives 2. Kinds 21 and 22 leave both codes zero and reach the input branches
            // of ControlCard.
            const int k = Comp().GetNode(n)->Kind;
            ControlCard(n, k >= 1 && k <= 17 ? k : 0, k >= 18 && k <= 20 ? k - 17 : 0, true);
        }
    Line(QStringLiteral("  FINISH"));
}

void TMachineWriter::WriteSM() const
{
    NeedNodes(8);
    TZodFile& z = Zod();
    TCircuitIterator* it = z.Iterator;
    // An earlier machine of a parallel group is still pending, so this one leaves out the three
    // terminal cards and starts at its parameter cards.
    const bool open = it && it->PendingMachine;
    const int flags = R(24);
    const bool type58 = (flags & 2) != 0;
    const bool parallel = R(25) > 0;
    const int nmas = std::max(R(40), 0);
    const bool sat = (R(33) & 1) != 0;
    const bool qKnown = (R(33) & 2) != 0;
    if (!open) {
        Line((type58 ? "58" : "59") + Node(1) + Blanks(2) + Field(21) + Field(1) + Field(22));
        Line(Blanks(2) + Node(1, 2));
        Line(Blanks(2) + Node(1, 3));
    }
    Line(QStringLiteral("PARAMETER FITTING") + Blanks(7) + FieldZero(23, 8));
    if (flags & 1)
        Line(QStringLiteral("DELTA CONNECTION"));
    // Item 39 is capped at 1 because unit 2 is converted to the unit 1 form further down; the card
    // must match the converted values.
    QString c6 = Field(40, 2) + Field(41, 2) + Field(42, 2) + ValueZero(std::min(d(39), 1.0), 1, QStringLiteral("item 39")) + Field(4, 3);
    c6 += parallel ? Fields(26, 27) : Blanks(20);
    c6 += Fields(2, 3);
    // The minus sign takes one column, so item 28 is narrowed to nine to keep the field ten wide.
    c6 += sat ? "-" + Field(28, 9) + Fields(29, 30) : Field(28);
    Line(c6);
    if (sat)
        Line(Blanks(10) + Fields(31, 32) +
             (qKnown ? Fields(36, 37) + NumberZero(1) + Fields(34, 35) : Blanks(20) + NumberZero(-1)));
    else
        Line(QStringLiteral("BLANK"));
    Line(Field(5) + Field(8) + Field(6) + Field(7) + Fields(9, 12));
    Line(Fields(13, 20));

    // Mass data in seconds and per unit go in as inertia, damping and spring
    // values of the machine's base.
    double kH = 1, kD = 1, kS = 1;
    const int units = R(39);
    if (units < 0 || units > 2)
        Fail(QStringLiteral("item 39 (mass data units) is %1, not 0, 1 or 2").arg(units));
    // Without masses the conversion is skipped, so items 1 and 4 are not tested as divisors here.
    if (units == 2 && nmas > 0) {
        // Mechanical angular speed from frequency and pole number: 60 and 4 poles give 4π·60/4,
        // about 188.5. With item 2 at 100, kH is then about 0.00563, kD about 2814 and kS about
        // 0.53.
        const double w = 4 * std::numbers::pi * Divisor(1, QStringLiteral("rated frequency")) /
                         Divisor(4, QStringLiteral("number of poles"));
        kH = 2 * d(2) / (w * w);
        kD = 1e6 * d(2) / (w * w);
        kS = d(2) / w;
    }
    auto num = [this](double x, const QString& item) {
        if (!std::isfinite(x))
            Fail(QStringLiteral("a mass value is not a finite number"));
        return Value(x, 10, item);
    };
    for (int i = 1; i <= nmas; ++i) {
        // Each mass owns six consecutive items: mass 1 has 43 to 48, mass 2 has 49 to 54.
        const int b = 6 * i + 36;
        const auto of = [i](const char* what) { return QStringLiteral("%1 of mass %2").arg(QLatin1String(what)).arg(i); };
        QString m = Number(i, 2) + Blanks(8) + num(d(b + 1), of("torque share")) + num(d(b + 2) * kH, of("inertia")) +
                    num(d(b + 3) * kD, of("self damping"));
        // Mutual damping and spring constant couple a mass to the next one. The last has no
        // neighbour, and 20 blanks keep its damping in the same columns.
        if (i < nmas)
            m += num(d(b + 5) * kD, of("mutual damping")) + num(d(b + 6) * kS, of("spring constant"));
        else
            m += Blanks(20);
        Line(m + num(d(b + 4) * kD, of("damping")));
    }
    Line(QStringLiteral("BLANK"));

    if (R(38) > 0) {
        const auto* sm = dynamic_cast<const TRorazodSM*>(&Comp());
        QString card = QStringLiteral("  1     ");
        bool any = false;
        for (int k = 1; k <= 15; ++k) {
            const bool on = sm ? sm->OutputRequested(k) : ((R(38) >> (k - 1)) & 1) != 0;
            if (!on)
                continue;
            // Type 58 swaps two groups of codes: outputs 1 to 3 become 8 to 10 and 8 to 10 become
            // 1 to 3; the rest keep their number.
            int code = k;
            if (type58 && k <= 3)
                code = k + 7;
            else if (type58 && k >= 8 && k <= 10)
                code = k - 7;
            if (card.size() + 6 > 74) { // eleven codes a card, columns 9-74
                Line(card);
                card = QStringLiteral("  1     ");
            }
            card += QString::number(code).leftJustified(6);
            any = true;
        }
        // The mask may be positive with none of the 15 outputs selected; then no empty request
        // card is written.
        if (any)
            Line(card);
    }
    if (const auto* sm = dynamic_cast<const TRorazodSM*>(&Comp()))
        for (int u = 1; u <= nmas; ++u) {
            const MassOutputType o = sm->GetMassOutput(u);
            if (o.Angle)
                Line("  2     " + Int(u));
            if (o.Speed)
                Line("  3     " + Int(u));
            if (o.Torque)
                Line("  4     " + Int(u));
        }
    Line(QStringLiteral("  51"));
    Line(QStringLiteral("BLANK"));
    if (Comp().IsNodeReferenced(3))
        Line("71" + Node(3));
    // A single mass is tested through node 2 as a whole; otherwise each connected phase v of node
    // 2 gets a card carrying mass number v.
    if (nmas == 1 && Comp().IsNodeReferenced(2))
        Line("72" + Node(2) + Blanks(6) + "  1");
    else
        for (int v = 1; v <= nmas; ++v)
            if (TZodFile::NodePhaseConnected(&Comp(), 2, v))
                Line("72" + Node(2, v) + Blanks(6) + Int(v, 3));
    for (int n = 4; n <= 8; ++n) {
        const TNode* node = Comp().GetNode(n);
        if (!node || !node->Enabled)
            continue;
        const int k = node->Kind;
        // Kinds 18 to 29 run in threes, one group per mass, while the codes run through all masses
        // for one quantity before the next. Kind 22 with four masses is mass 2, second quantity:
        // 4/3 + 1·4 + 1 = 6.
        const int c74 = k >= 18 && k <= 29 ? (k - 18) / 3 + ((k - 18) % 3) * nmas + 1 : 0;
        // Inputs are off because the 71 and 72 cards were already written from nodes 3 and 2.
        ControlCard(n, k >= 1 && k <= 17 ? k : 0, c74, false);
    }

    QString finish = QStringLiteral("  FINISH");
    if (parallel) {
        const bool last = it && it->LastOfMachines;
        // In a group of three, the first two machines end with PART and the third, open and last,
        // with a plain FINISH.
        if (!(open && last))
            finish += QStringLiteral(" PART");
        if (it && !open)
            it->PendingMachine = &Comp();
        // Clearing comes after setting, so a machine that is both first and last leaves nothing
        // pending for the next one.
        if (it && last) {
            it->PendingMachine = nullptr;
            it->LastOfMachines = false;
        }
    }
    Line(finish);
}

void TMachineWriter::WriteIM56A() const
{
    NeedNodes(3);
    Line("56" + Node(1) + Blanks(2) + Field(6));
    Line("56" + Node(1, 2));
    Line("56" + Node(1, 3));
    Line(Int(R(1), 2) + Blanks(4) + Int(R(5), 4) + Fields(2, 4));
    Line(Fields(7, 13));
    Line(Blanks(10) + Fields(14, 16) + Int(R(17), 4) + " 1 1 1");
    const TNonlin& nl = Comp().Nonlin;
    // A referenced node 2 takes precedence over the stored curve, and the curve over the fixed -1,
    // 1 pair; the 9999 card follows in all three cases.
    if (Comp().IsNodeReferenced(2))
        Line(NumberZero(0) + NumberZero(1) + Blanks(4) + Node(2));
    else if (nl.PointCount() > 0)
        for (int j = 1; j <= nl.PointCount(); ++j)
            Line(ValueZero(nl.GetX(j), 10, QStringLiteral("X of point %1").arg(j)) +
                 ValueZero(nl.GetY(j), 10, QStringLiteral("Y of point %1").arg(j)));
    else
        Line(NumberZero(-1) + NumberZero(1));
    Line(Blanks(12) + "9999");
    if (Comp().IsNodeReferenced(3))
        for (int v = 1; v <= 12; ++v)
            Line("73" + Node(3, v) + Int(v, 2));
    Line(QStringLiteral("  FINISH"));
    Line(QStringLiteral("/TACS"));
    // Unlike the 73 cards above, these twelve go out whether or not node 3 is referenced.
    for (int i = 1; i <= 12; ++i)
        Line("92" + Node(3, i));
    Line(QStringLiteral("/SOURCE"));
}

} // namespace

void WriteMachineCards(TZodFile& z, TCardStream& machine, TCardStream& source, TCardStream& volt,
                       TCardStream& curr)
{
    // Set before the null test, so the flag is raised even when there is no component to write.
    z.SourcePresent = true;
    if (!z.Cmp)
        return;
    TMachineWriter w(z, machine);
    const QString key = w.Key();
    const bool isProtected = z.Cmp->IsProtected();
    auto family = [&]() -> void (TMachineWriter::*)() const {
        if (key == QLatin1String("SM"))
            return &TMachineWriter::WriteSM;
        if (key == QLatin1String("IM56A"))
            return &TMachineWriter::WriteIM56A;
        // A null pointer means the key has no member writer here and lets the dispatch below go
        // on.
        return nullptr;
    }();
    const bool sm59 = key == QLatin1String("SM59_NC") || key == QLatin1String("SM59_FC") ||
                      key == QLatin1String("SM59_SAT");
    if (isProtected)
        machine.WriteLine(QStringLiteral("$LISTOFF"));
    if (sm59)
        w.WriteSM59(key);
    else if (family)
        (w.*family)();
    else if (!WriteStandAloneMachine(z, machine, key)) {
        if (z.Cmp->Kind == ckUnivMach)
            WriteUniversalMachineTable(z, machine);
        else if (z.Cmp->Kind == ckTorvaneI)
            WriteControlledMachine(z, machine, source, volt, curr);
        else
            w.UnknownName("machine");
    }
    if (isProtected)
        machine.WriteLine(QStringLiteral("$LISTON"));
}

} // namespace rz
