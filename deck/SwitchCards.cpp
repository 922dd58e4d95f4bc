/*
 * Writes the switch cards of a component: timed, voltage-controlled and measuring switches,
 * diodes, valves, triacs, TACS switches, statistic and systematic switches, and the breakers and
 * fault switches of a line. The entry function writes the heading and the listing bracket, and the
 * writer chooses a row by member key or component kind. Cards are 80 columns wide with the output
 * request in the last, so optional fields are replaced by blanks of the same width. Statistic and
 * systematic cards can also be written through functions of their own, and those that depend on
 * another switch go to a separate stream.
 */
#include "deck/SwitchCards.h"

#include "deck/ComponentFields.h"
#include "model/ComponentKind.h"
#include "model/components/Line3.h"
#include "model/components/Probe.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace rz {

namespace {

bool among(int t, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), t) != set.end(); }

// The study functions further down use this class from outside, so studyCard() is public beside
// Write().
class SwitchWriter : public TComponentFields {
public:
    SwitchWriter(TZodFile& z, TRorazodComp& c, TCardStream& f) : TComponentFields(z, c), f_(f) {}

    // The cards of the first row the key (or, for two rows, the kind) selects.
    void Write(TCardStream& slave)
    {
        using Row = void (SwitchWriter::*)();
        static const struct {
            const char* key;
            Row row;
        } keyed[] = {
            {"TSWITCH", &SwitchWriter::timeSwitch},     {"SWITCHTC", &SwitchWriter::timeControlled},
            {"SWITCH_3", &SwitchWriter::threePhase},    {"SWIT_3XT", &SwitchWriter::threePhaseOwnTimes},
            {"SWITCHVC", &SwitchWriter::voltageControlled}, {"SWMEAS", &SwitchWriter::measuring},
            {"SELECTN", &SwitchWriter::phaseSelector},
        };
        const QString key = Key();
        // Keys in the table win over the tests below, some of which go by kind because no single
        // key stands for the component.
        for (const auto& r : keyed)
            if (key == QLatin1String(r.key)) {
                (this->*r.row)();
                return;
            }
        if (Comp().Kind == ckLine3)
            return line3();
        if (key == QLatin1String("PROBE_I"))
            return currentProbe();
        if (key == QLatin1String("DIODE"))
            return diode();
        if (Comp().Kind == ckDiodeN)
            return nDiode();
        if (key == QLatin1String("VALVE") || key == QLatin1String("SW_VALVE"))
            return valve(key == QLatin1String("SW_VALVE"));
        if (key == QLatin1String("TRIAC"))
            return triac();
        if (key == QLatin1String("TACSSWIT") || key == QLatin1String("SW_TACS"))
            return tacsSwitch(key == QLatin1String("SW_TACS"));
        if (key == QLatin1String("STATSWIT"))
            return statisticSingle();
        if (key == QLatin1String("SYSTSWIT"))
            return line("  " + Node(1) + Node(2) + Field(1) + Field(2) + Field(3) + Blanks(10) + "SYSTEMATIC" +
                        Blanks(15) + Out());
        // Item 1 at 2 marks a switch that refers to another one through nodes 3 and 4. Its card
        // goes to the slave stream, so that the caller can place it apart from the others.
        if (key == QLatin1String("SW_SYST"))
            return WriteSystematicCard(Zod(), R(1) == 2 ? slave : f_);
        if (key == QLatin1String("SW_STAT"))
            return WriteStatisticsCard(Zod(), R(1) == 2 ? slave : f_);
        UnknownName("switch");
    }

    // The tail of a statistic or systematic card from column 55 on.
    void studyCard(const QString& head, const char* word)
    {
        // Twelve columns wide in each of the three named cases, which brings the output request to
        // column 80.
        QString control;
        switch (R(1)) {
        case 0: control = Blanks(12); break;
        case 1: control = QStringLiteral("TARGET") + Blanks(6); break;
        case 2: control = Node(3) + Node(4); break;
        default: break; // no control field: what follows moves up
        }
        line(head + QLatin1String(word) + control + Blanks(3) + Out());
    }

private:
    void line(const QString& card) { f_.WriteLine(card); }
    int phases() const { return std::max(1, int(Comp().NumPhases)); }
    // The same three items serve every phase. With two nodes, three values and 35 blanks the card
    // is 79 columns long before the output request.
    QString plain(int k) const
    {
        return "  " + Node(1, k) + Node(2, k) + Field(1) + Field(2) + Field(3) + Blanks(35) + Out();
    }
    void measuringCard(const QString& a, const QString& b, const QString& out)
    {
        line("  " + a + b + Blanks(40) + "MEASURING" + Blanks(16) + out);
    }
    // Both flags keep their width when off, as the node names and output requests behind them are
    // read by column.
    static QString closed(bool on) { return on ? QStringLiteral("CLOSED") : Blanks(6); }
    static QString gifu(bool on) { return on ? QStringLiteral("GIFU") : Blanks(4); }

    void timeSwitch()
    {
        const TNonlin& nl = Comp().Nonlin;
        // Any second operation, whether from item 4, the point list or the included text, calls
        // for the RECLOSE form.
        const bool reclose = d(4) > 0 || nl.PointCount() >= 1 || nl.Include;
        for (int k = 1; k <= Comp().NumPhases; ++k) {
            if (!reclose) {
                line(plain(k));
                continue;
            }
            line("  " + Node(1, k) + Node(2, k) + Field(1) + Field(2) + Field(3) + Blanks(10) + "RECLOSE" +
                 Blanks(18) + Out());
            // The further operations follow their switch card at once, one pair of times a card,
            // and the list must be closed by a 9999 card before the next phase begins.
            line(Blanks(14) + Field(4) + Field(5));
            if (nl.Include) {
                // The user's own lines carry their own end line.
                WriteTextLines(f_, Comp().DataString);
                continue;
            }
            for (int i = 1; i <= nl.PointCount(); ++i)
                line(Blanks(14) + ValueZero(nl.GetX(i), 10, QStringLiteral("X of point %1").arg(i)) +
                     ValueZero(nl.GetY(i), 10, QStringLiteral("Y of point %1").arg(i)));
            line(Blanks(19) + "9999.");
        }
    }
    void timeControlled() { line(plain(1)); }
    void threePhase()
    {
        for (int p = 1; p <= 3; ++p)
            line(plain(p));
    }
    // Closing and opening times come in pairs: items 1 and 2 for phase 1, 3 and 4 for phase 2, 5
    // and 6 for phase 3. Item 7 is common to them.
    void threePhaseOwnTimes()
    {
        for (int p = 1; p <= 3; ++p)
            line("  " + Node(1, p) + Node(2, p) + Field(2 * p - 1) + Field(2 * p) + Field(7) + Blanks(35) + Out());
    }
    void voltageControlled()
    {
        line("  " + Node(1) + Node(2) + Field(1) + Field(2) + Field(3) + Field(4) + Blanks(25) + Out());
    }
    void measuring()
    {
        for (int k = 1; k <= phases(); ++k)
            measuringCard(Node(1, k), Node(2, k), Out());
    }
    // Item 2 is the phase number of node 1 that is passed through to the single-phase node 2.
    void phaseSelector() { measuringCard(Node(1, R(2)), Node(2, 1), Out()); }

    // Breakers or measuring switches at the ends, then the fault switches.
    void line3()
    {
        // A component that is not this class counts as having neither flag.
        const auto* l3 = dynamic_cast<const TRorazodLine3*>(&Comp());
        const bool leftFlag = l3 && l3->LeftFlag != 0;
        const bool rightFlag = l3 && l3->RightFlag != 0;
        // One end of the line, from its outer to its inner node. A breaker takes precedence over
        // the measuring flag; with neither there is no switch, and the line is joined to the outer
        // node directly.
        const auto end = [&](bool breaker, bool flag, int outer, int inner, int first) {
            if (!breaker && !flag)
                return;
            for (int p = 1; p <= 3; ++p) {
                if (breaker)
                    line("  " + Node(outer, p) + Node(inner, p) + Field(first) + Field(first + 1) + Field(first + 2) +
                         Blanks(35) + Out());
                else
                    measuringCard(Node(outer, p), Node(inner, p), Out());
            }
        };
        // An item of 0 means that the breaker is present. The left one takes its times from items
        // 11 to 13, the right one from items 15 to 17.
        end(R(10) == 0, leftFlag, 1, 3, 11);
        end(R(14) == 0, rightFlag, 2, 4, 15);

        // Fault types outside 1 to 17 mean no fault, so the end switches above are all that is
        // written.
        const int t = R(30);
        if (t < 1 || t > 17)
            return;
        // The condition below is written as a negated range so that a position that is not a
        // number is refused as well.
        const double at = d(31);
        // The line is split only inside; a fault beyond an end would hang
        // on a node no section reaches.
        if (!(at >= -1e-6 && at <= 100 + 1e-6))
            Fail(QStringLiteral("the fault position (item 31) must lie within 0 and 100 %"));
        // The node at which the line proper begins: 3 behind an end switch, 1 without one, and 7
        // when item 18 is 0. The right end follows the same pattern with 4, 2 and 8.
        int a = R(10) == 0 || leftFlag ? 3 : 1;
        if (R(18) == 0)
            a = 7;
        int b = R(14) == 0 || rightFlag ? 4 : 2;
        if (R(24) == 0)
            b = 8;
        // The same bounds as the split of the line's own cards, so that the
        // switch lands on the node where the sections meet.
        const bool split = at >= 1e-6 && at <= 99.999999;
        // A fault at 40 % hangs on node 9 between the two sections. At 0 % there is no split and
        // it goes to the left node, at 100 % to the right one.
        const int f = split ? 9 : at < 50 ? a : b;
        // The fault types that touch each phase. Types 1 and 2 take all three; 3 and 6 take phases
        // 1 and 2, 4 and 7 phases 1 and 3, 5 and 8 phases 2 and 3; 9 to 11 take one phase each.
        // Types 12 to 17 repeat the single phases and then the pairs.
        const bool faulted[3] = {among(t, {1, 2, 3, 4, 6, 7, 9, 12, 15, 16}), among(t, {1, 2, 3, 5, 6, 8, 10, 13, 15, 17}),
                                 among(t, {1, 2, 4, 5, 7, 8, 11, 14, 16, 17})};
        for (int p = 1; p <= 3; ++p) {
            if (!faulted[p - 1])
                continue;
            if (t < 12) {
                line("  " + Node(f, p) + Node(10, p) + Field(33) + Field(34));
                continue;
            }
            // Types from 12 on work the other way round: the switch is closed from the start, told
            // to open at item 33 and closed again at item 34. With 0.02 and 0.1 it is open in
            // between. The last card ends the list of operations.
            line("  " + Node(f, p) + Node(10, p) + Number(-1) + Field(33) + Blanks(20) + "RECLOSE");
            line(Blanks(14) + Field(34) + Number(9999));
            line(Blanks(14) + Number(9999));
        }
        // The common point is tied to ground for the types listed here. Types 2, 6, 7 and 8 stay
        // clear of ground, so their phases are joined to each other alone. The blank second node
        // stands for ground.
        if (among(t, {1, 3, 4, 5}) || (t >= 9 && t <= 17))
            line("  " + Node(11, 1) + Blanks(6) + Field(33) + Field(34) + Blanks(45) + Out());
    }

    void currentProbe()
    {
        const auto* probe = dynamic_cast<const TRorazodProbe*>(&Comp());
        const int n = Comp().GetNodeNumPhases(1);
        const auto monitor = [&](int k) { return probe && probe->GetMonitor(k) ? QStringLiteral("1") : QStringLiteral("0"); };
        // With CurrNode set, two measuring switches lie in series through node 3, which makes that
        // point available by name. The first set asks for no output, so that the current is not
        // reported twice.
        if (!(probe && probe->CurrNode)) {
            for (int k = 1; k <= n; ++k)
                measuringCard(Node(1, k), Node(2, k), monitor(k));
            return;
        }
        for (int k = 1; k <= n; ++k)
            measuringCard(Node(1, k), Node(3, k), QString());
        for (int k = 1; k <= n; ++k)
            measuringCard(Node(3, k), Node(2, k), monitor(k));
    }

    void diode()
    {
        for (int k = 1; k <= phases(); ++k)
            line("11" + Node(1, k) + Node(2, k) + Field(1) + Field(2) + Field(3) + Blanks(10) + closed(d(4) > 0) +
                 Blanks(19) + Out());
    }
    void nDiode()
    {
        // A diode with a characteristic is a nonlinear branch instead.
        if (R(1) > 0)
            return;
        // The diode ends at node 2 when item 4 is practically zero, and at node 3 otherwise.
        const int m = std::abs(d(4)) < 1e-10 ? 2 : 3;
        // Item 15 stands in column 79, just before the output request, and must be a single digit
        // to keep the latter in column 80.
        line("11" + Node(1) + Node(m) + Field(2) + Field(3) + Field(5) + Blanks(10) + closed(d(6) > 0) + Blanks(18) +
             QString::number(R(15)) + Out());
    }
    // Shared by two keys. The plain valve ignores item 5 and leaves the four GIFU columns blank,
    // so that node 3 begins at column 65 in both forms.
    void valve(bool gifuForm)
    {
        for (int k = 1; k <= phases(); ++k)
            line("11" + Node(1, k) + Node(2, k) + Field(1) + Field(2) + Field(3) + Blanks(10) + closed(d(4) > 0) +
                 gifu(gifuForm && d(5) > 0) + Node(3, k) + Blanks(9) + Out());
    }
    void triac()
    {
        for (int k = 1; k <= phases(); ++k)
            line("12" + Node(1, k) + Node(2, k) + Field(1) + Field(2) + Blanks(20) + closed(d(3) > 0) + Blanks(4) +
                 Node(3, k) + Node(4, k) + Blanks(3) + Out());
    }
    // The switch has no times of its own: the 40 columns are blank and node 3, in columns 71 to
    // 76, names the signal that drives it.
    void tacsSwitch(bool gifuForm)
    {
        for (int k = 1; k <= phases(); ++k)
            line("13" + Node(1, k) + Node(2, k) + Blanks(40) + closed(d(1) > 0) + gifu(gifuForm && d(2) > 0) +
                 Blanks(6) + Node(3, k) + Blanks(3) + Out());
    }
    void statisticSingle()
    {
        // The head is 34 columns long. Both branches add 20 more, so the word STATISTICS starts in
        // column 55 either way.
        const QString head = Code(1) + Node(1) + Node(2) + Field(2) + Field(3);
        if (R(5) == 3333)
            line(head + Field(4) + "     3333." + "STATISTICS" + Blanks(15) + Out());
        else
            line(head + Blanks(20) + "STATISTICS" + Blanks(15) + Out());
    }

    TCardStream& f_;
};

// The study card between the protection bracket a caller may not write.
template <class Head>
void writeStudyCard(TZodFile& z, TCardStream& f, const char* word, Head head)
{
    // The bracket is written here, to the same stream as the card, because these functions may be
    // called directly and the stream may be the slave one. The head must be exactly 54 columns
    // long.
    SwitchWriter w(z, *z.Cmp, f);
    const bool guarded = z.Cmp->IsProtected();
    if (guarded)
        f.WriteLine(QStringLiteral("$LISTOFF"));
    w.studyCard(head(w), word);
    if (guarded)
        f.WriteLine(QStringLiteral("$LISTON"));
}

} // namespace

void WriteSystematicCard(TZodFile& z, TCardStream& f)
{
    writeStudyCard(z, f, "SYSTEMATIC", [](const SwitchWriter& w) {
        // A switch that refers to another one leaves the columns of items 3 and 4 blank.
        const QString times = w.R(1) != 2 ? w.Field(3) + w.Field(4) : w.Blanks(20);
        return "  " + w.Node(1) + w.Node(2) + w.Field(2) + times + w.Blanks(10);
    });
}

void WriteStatisticsCard(TZodFile& z, TCardStream& f)
{
    writeStudyCard(z, f, "STATISTICS", [&z](const SwitchWriter& w) {
        // The type 76 is written when neither the deck's header nor item 5 of the switch asks for
        // anything but 0; otherwise the columns stay blank.
        const QString type = z.Header.IDIST == 0 && w.R(5) == 0 ? QStringLiteral("76") : w.Blanks(2);
        // Item 4 counts when item 6 is 0. Its 20 columns are kept as blanks in the other case.
        const QString margin = w.R(6) == 0 ? w.Field(4) + "     3333." : w.Blanks(20);
        return type + w.Node(1) + w.Node(2) + w.Field(2) + w.Field(3) + margin;
    });
}

// Both streams must be open for writing, since the component's items decide which one gets the
// card. The heading goes to f in either case.
void WriteSwitchCards(TZodFile& z, TCardStream& f, TCardStream& slave)
{
    TRorazodComp& c = *z.Cmp;
    z.SwitchPresent = true;
    if (!z.Header.SortByCard)
        f.WriteLine(QStringLiteral("/SWITCH"));
    // A bracket written here for those two would stand in f even when the card itself goes to the
    // slave stream, and would then enclose nothing.
    const QString key = c.MemberName();
    // Statistic and systematic switches bracket their own card.
    const bool guarded =
        key != QLatin1String("SW_STAT") && key != QLatin1String("SW_SYST") && c.IsProtected();
    if (guarded)
        f.WriteLine(QStringLiteral("$LISTOFF"));
    SwitchWriter(z, c, f).Write(slave);
    if (guarded)
        f.WriteLine(QStringLiteral("$LISTON"));
}

} // namespace rz
