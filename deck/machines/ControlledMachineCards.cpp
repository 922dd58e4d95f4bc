/*
 * Turns the rated data of an induction (UMIND) or synchronous (UMSYN) machine into the cards of a
 * universal machine with its shaft, controls, switches and sources. Write fixes the machine type
 * and name tag, and Derive then fills the member values that Table and Block read, so it has to
 * run before both. Table writes the machine's coil data, while Block writes the TACS, branch,
 * switch and source cards, calling Governor and Exciter where their items ask for them. The shaft
 * is an electric circuit in which torque is a current, speed a voltage and inertia a capacitance.
 * The parts are tied together by node names and by TACS names ending in the machine's tag.
 */
#include "deck/machines/MachineCircuit.h"
#include "deck/machines/MachineWriters.h"

#include "model/ComponentKind.h"
#include "model/Traversal.h"
#include "model/components/UM.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace {

constexpr double kCmPi = std::numbers::pi;
constexpr double kCmHp = 745.7;                  // W per hp
constexpr double kCmLbFt2 = 0.0421401101;        // kg m^2 per lb ft^2
constexpr double kCmLbFtS = 1.3558179483;        // N m s per lb ft s
// From J = 2 H S / w^2 with S in kVA and w = n pi / 30, which gives 2 * 1000 * 900 / pi^2.
constexpr double kCmInertia = 182378;            // 1.8e6 / pi^2: kg m^2 from H [s], S [kVA], n [rpm]

// A controlled machine: a universal machine derived from rated data, with
// its shaft, breaker, start-up and optional governor and exciter.
class TControlledMachineWriter : public TMachineFields {
public:
    TControlledMachineWriter(TZodFile& z, TCardStream& um) : TMachineFields(z, um) {}

    void Write(TCardStream& source, TCardStream& volt, TCardStream& curr);

private:
    // F(x, w, mode): mode 1 writes zero as blanks, mode 0 as "0.0". A value
    // that is not finite stops the deck naming what it is.
    QString F(double x, int w, int mode, const char* what = "a derived value") const
    {
        // The check comes before the conversion to text, so an infinity or NaN from a division or
        // root is reported by name and not printed into a field.
        if (!std::isfinite(x))
            Fail(QStringLiteral("%1 is not a finite number").arg(QLatin1String(what)));
        return mode == 1 ? Value(x, w, QLatin1String(what)) : ValueZero(x, w, QLatin1String(what));
    }
    QString D(int k, int w = 14) const { return Field(k, w); }
    // A derived quantity's divisor: zero stops the deck naming it.
    double Nonzero(double v, const QString& what) const
    {
        // A NaN compares unequal to 0, so finiteness is tested as well.
        if (v == 0 || !std::isfinite(v))
            Fail(QStringLiteral("%1 is zero; it divides").arg(what));
        return v;
    }
    // The blank keeps the column filled when the output bit is off, so text appended after it
    // stays in place.
    QString Curr() const { return (Comp().Output & 0x20) ? QStringLiteral("1") : QStringLiteral(" "); }
    // The stems in use have four letters and tg_ has two characters, which fills a six-column
    // name. The padding in tg_ matters: machine 7 gives "KWAT7 ".
    QString TacsName(const char* stem) const { return QLatin1String(stem) + tg_; }

    void Derive();
    void CheckTag() const;
    void Table() const;
    void Block(TCardStream& s, TCardStream& volt, TCardStream& curr) const;
    void Tf(TCardStream& s, const QString& out, const QString& in, const QString* gain, const QString& comment,
            double t) const;
    void Governor(TCardStream& s) const;
    void Exciter(TCardStream& s) const;

    // Write sets the first two and lets exactly one of them be true; Derive sets manual_ and
    // start_.
    bool induction_ = false, umsyn_ = false, manual_ = false, start_ = false;
    int number_ = 0;
    QString tag_, tg_;
    TMachineCircuit mc_;
    // tb_ is the torque base in N m, wm_ the running speed in rad/s and j_ the inertia in kg m^2.
    // gd_ is a resistance, speed over torque, and so falls as the damping grows. kIf_, efb_ and
    // vf0_ are filled for the synchronous machine alone.
    double kIf_ = 0, efb_ = 0, vf0_ = 0, t0_ = 0, wm_ = 0, tb_ = 0, gd_ = 0, j_ = 0;
    // Shift between the two item lists, 0 for induction and 9 for synchronous: the main switch's
    // closing time is item 18 in one and item 27 in the other.
    int p_ = 0;
    bool extraLoad_ = false;
};

// The TACS card of a free-format statement or device. A card the engine
// would cut at column 80 loses its comment first; an expression that is
// still too long is written without the blanks of its number fields.
QString CmFit(const QString& card)
{
    if (card.size() <= 80)
        return card;
    // Everything from the brace on is comment. Blanks before it are dropped for the length test,
    // because padding alone may push a card past column 80.
    const qsizetype brace = card.indexOf(u'{');
    if (brace >= 0) {
        QString fields = card.left(brace);
        while (fields.endsWith(u' '))
            fields.chop(1);
        // With the brace inside the 80 columns the comment is merely cut short: a brace at index
        // 70 keeps ten characters. With the brace beyond them the bare fields are returned.
        if (fields.size() <= 80)
            return brace < 80 ? card.left(80) : fields;
    }
    if (brace >= 0 || !card.startsWith(QLatin1String("98")) || card.mid(8, 3) != QLatin1String("  ="))
        return card;
    // Blanks may go only after the "98", the name and the equals sign, where the text is free
    // format. Other cards place their values by column and would be misread if closed up.
    QString expr = card.mid(11);
    expr.remove(u' ');
    return card.left(11) + expr;
}

// Control names carry just the first two digits of the machine number, so machines 12 and 123
// would both define KWAT12. Hidden components and those of another kind are passed over.
void TControlledMachineWriter::CheckTag() const
{
    TCompScan scan(*Zod().ObjectList);
    while (TRorazodComp* c = scan.Next()) {
        auto* um = dynamic_cast<TRorazodUM*>(c);
        if (!um || c == &Comp() || c->Kind != ckTorvaneI || c->IsHidden())
            continue;
        if (QString::number(um->MachineNumber).left(2) == tag_)
            Fail(QStringLiteral("machines %1 and %2 (%3) have the same tag %4 in their control names")
                     .arg(number_)
                     .arg(um->MachineNumber)
                     .arg(DeckComponentName(c))
                     .arg(tag_));
    }
}

// Works out the speed, torque base, damping, inertia and starting values once, in units the cards
// can take. The order inside matters: the torque base needs wm_, and the damping of units 0 to 2
// needs the finished tb_.
void TControlledMachineWriter::Derive()
{
    const TZodFile& z = Zod();
    manual_ = z.Header.INITUM == 1;
    start_ = Comp().OutputEnable;
    if (induction_) {
        t0_ = d(20);
        // Item 33 is the slip in percent: 1500 rpm at 2 % runs at 1470 rpm, or 153.9 rad/s.
        wm_ = d(4) * (1 - d(33) / 100) * kCmPi / 30;
        // The sign of item 20 decides under manual initialisation, that of item 7 otherwise.
        const bool motor = (d(20) > 0 && manual_) || (d(7) > 0 && !manual_);
        Divisor(3, QStringLiteral("rated power"));
        Nonzero(wm_, QStringLiteral("the running speed (items 4 and 33)"));
        tb_ = d(3) * d(11) * kCmHp / wm_;
        // 100 hp at 153.9 rad/s with item 11 at 1 gives 484 N m. An efficiency of 0.9 makes that
        // 436 for a motor and 538 for a generator.
        tb_ = motor ? tb_ * d(6) : tb_ / Divisor(6, QStringLiteral("efficiency"));
        // One number holds two choices. The inertia is in seconds for 0 and 3, kg m^2 for 1 and 4,
        // lb ft^2 for 2 and 5, while 3 to 5 also change how the damping is read.
        const int u = R(22);
        if (u < 0 || u > 5)
            Fail(QStringLiteral("item 22 (inertia unit) is %1, not 0 to 5").arg(u));
        if (u <= 2)
            gd_ = d(17) * (wm_ / 0.3) / Nonzero(tb_, QStringLiteral("the torque base (items 3, 6 and 11)"));
        else {
            // Here the damping divides, so zero is refused; in units 0 to 2 item 17 is a factor
            // and may be zero. Unit 3 is per unit on rated VA over rated speed squared, and uses
            // the rated speed without slip.
            const double damping = Divisor(17, QStringLiteral("damping"));
            const double n = d(4) * kCmPi / 30;
            gd_ = u == 3 ? n * n / (damping * d(3) * kCmHp / Divisor(5, QStringLiteral("power factor")))
                  : u == 4 ? 1 / damping
                           : 1 / (damping * kCmLbFtS);
        }
        const double j0 = d(10);
        // 0.7457 / power factor turns hp into kVA. For 100 hp, 0.5 s, power factor 0.85 and 1500
        // rpm the result is about 3.56 kg m^2.
        j_ = u == 0 || u == 3 ? d(3) * j0 * kCmInertia * 0.7457 / Divisor(5, QStringLiteral("power factor")) /
                                    (d(4) * d(4))
             : u == 2 || u == 5 ? j0 * kCmLbFt2
                                : j0;
        p_ = 0;
    } else {
        const auto& calc = Zod().Writers.CalcMachineCircuitParams;
        if (!calc)
            ThrowMissingWriter("CalcMachineCircuitParams", &Comp());
        // Cleared first, so that nothing of an earlier conversion can remain in a field the
        // callback leaves alone.
        mc_ = TMachineCircuit{};
        // A circuit the conversion cannot make is not written: its zeros
        // would be a machine of no inductance.
        if (!calc(Comp(), mc_))
            Fail(QStringLiteral("Inconsistent data in synchronous machine! ") +
                 (mc_.Fault.empty() ? QString() : QString::fromStdString(mc_.Fault) + QStringLiteral(". ")) +
                 QStringLiteral("The data must give Xd>Xd'>Xd\">Xl, Xq>Xq'>Xq\">Xl, Td'> Td\", Tq'> Tq\" > 0, "
                                "0<eff<1"));
        // A zero item 21 asks for a derived field current base. 1000 kVA at 10 kV with Xd - Xl =
        // 1.6 gives 1.732 * 100 / 1.6 = 108 A.
        if (d(21) == 0)
            kIf_ = std::sqrt(3.0) * d(3) / Divisor(2, QStringLiteral("rated voltage")) /
                   Nonzero(d(7) - d(9), QStringLiteral("Xd - Xl (items 7 and 9)"));
        else
            kIf_ = d(21);
        efb_ = mc_.Rf * kIf_;
        vf0_ = d(28) * efb_;
        t0_ = d(29);
        wm_ = Divisor(4, QStringLiteral("rated speed")) * kCmPi / 30;
        tb_ = d(3) * 1000 / wm_ * d(5);
        // Efficiency enters the torque base only under manual initialisation, and the sign of t0_
        // chooses the direction: positive multiplies, zero or negative divides.
        if (manual_)
            tb_ = t0_ > 0 ? tb_ * d(6) : tb_ / Divisor(6, QStringLiteral("efficiency"));
        const int u = R(33);
        if (u == 3)
            gd_ = wm_ * wm_ / (Divisor(26, QStringLiteral("damping")) * Divisor(3, QStringLiteral("rated power")) * 1000);
        else if (u == 4)
            gd_ = 1 / Divisor(26, QStringLiteral("damping"));
        else if (u == 5)
            gd_ = 1 / (Divisor(26, QStringLiteral("damping")) * kCmLbFtS);
        else
            gd_ = d(26) * (wm_ / 0.3) / Nonzero(tb_, QStringLiteral("the torque base (items 3 and 5)"));
        const double j0 = d(18);
        j_ = u == 0 || u == 3 ? d(3) * j0 * kCmInertia / (d(4) * d(4)) : u == 2 || u == 5 ? j0 * kCmLbFt2 : j0;
        p_ = 9;
    }
    // A load that would begin at or after the end of the run is left out, and with it its sources
    // and its share in the type 60 card for the shaft.
    extraLoad_ = d(p_ + 14) != 0 && d(p_ + 15) < z.EndSeconds();
}

void TControlledMachineWriter::Table() const
{
    const int out = Comp().Output;
    if (induction_)
        Line("C -------------Induction machine UMIN" + tag_ + " data---------------");
    else
        Line("C -------------Synchronous machine UMSYN" + tag_ + " data---------------");
    const int model = induction_ ? R(21) : R(32);
    // The last two digits count the d-axis and q-axis rotor coils. They must agree with the number
    // of coil cards written further down, since the cards are read in sequence.
    QString head = Blanks(6);
    if (!induction_)
        head = model == 0 ? " 1 2 0" : model == 1 ? " 1 2 1" : model == 2 || model == 3 ? " 1 2 2" : head;
    else
        head = model == 0 ? " 4 0 0" : model == 1 ? " 3 1 1" : model == 2 || model == 3 ? " 3 2 2" : head;
    const QString c7 = (out & 2) ? "3" : (out & 1) ? "2" : "1";
    const QString c8 = (out & 8) ? "3" : (out & 4) ? "2" : "1";
    // A 50 Hz machine rated at 1470 rpm gives 3000 / 1470 = 2.04, which rounds to 2 pole pairs.
    const double pairs = d(1) * 60 / Divisor(4, QStringLiteral("rated speed"));
    Line(head + c7 + c8 + ((out & 16) ? "1" : "0") + Node(3) + Blanks(6) + Int(Round(pairs), 2) +
         Blanks(42) + D(1));
    Line(QStringLiteral("C Next comes magnetization"));
    if (induction_) {
        Line(Blanks(14) + D(26));
        Line(Blanks(14) + D(26));
    } else {
        Line(Blanks(14) + F(mc_.Lmd, 14, 1, "Lmd"));
        Line(Blanks(14) + F(mc_.Lmq, 14, 1, "Lmq"));
    }
    // This card belongs to automatic initialisation and names the nodes of the sources to be
    // adjusted: the torque node 6 and, for the synchronous machine, the field node 2 as well.
    if (!manual_) {
        if (induction_)
            Line(FieldZero(19, 14) + Blanks(20) + Node(6));
        else
            Line(F(d(2) * d(30) * 10 * std::sqrt(2.0 / 3), 14, 0) + F(d(31), 14, 0, "item 31") + Node(2) + Node(6));
    }
    Line(QStringLiteral("C Next comes stator coils"));
    const QString tail = Blanks(6) + Curr();
    if (induction_) {
        const double ls = d(25) * (model == 2 || model == 3 ? 2 : 1);
        Line(Blanks(28) + Node(5, 1) + Node(4) + tail);
        Line(D(24) + F(ls, 14, 1, "Ls") + Node(5, 2) + Node(4) + tail);
        Line(D(24) + F(ls, 14, 1, "Ls") + Node(5, 3) + Node(4) + tail);
    } else {
        const double f = Divisor(1, QStringLiteral("frequency"));
        // Per-unit reactance times base impedance over 2 pi f. For 10 kV and 1000 kVA the base is
        // 100 ohm, so 0.05 at 50 Hz is 5 / 314.16 = 0.0159 H. The value reaches a card for model 3
        // alone.
        const double l0 = d(19) * (d(2) * d(2) * 1000 / Divisor(3, QStringLiteral("rated power"))) / (2 * kCmPi * f);
        const QString first = model == 3 ? F(mc_.Ra, 14, 1, "Ra") + F(l0, 14, 1, "L0") : Blanks(28);
        Line(first + Node(5, 1) + Node(4) + tail + Blanks(14));
        Line(F(mc_.Ra, 14, 1, "Ra") + F(mc_.Ll, 14, 1, "Ll") + Node(5, 2) + Node(4) + tail + Blanks(14));
        Line(F(mc_.Ra, 14, 1, "Ra") + F(mc_.Ll, 14, 1, "Ll") + Node(5, 3) + Node(4) + tail + Blanks(14));
    }
    const QString none = Blanks(18) + Curr();
    if (!induction_) {
        if (model < 0 || model > 3)
            return;
        Line(model == 0   ? QStringLiteral("C Next comes salient rotor D-damped coils")
             : model == 1 ? QStringLiteral("C Next comes salient rotor DQ-damped coils")
                          : QStringLiteral("C Next comes round rotor DQ-damped coils"));
        // Since vf0_ is item 28 times Rf times kIf_, this comes down to minus item 28 times the
        // field current base, the current that the initial field voltage drives through Rf.
        const double if0 = start_ ? -vf0_ / Nonzero(mc_.Rf, QStringLiteral("the field resistance")) : 0;
        Line(F(mc_.Rf, 14, 1, "Rf") + F(mc_.Lf, 14, 1, "Lf") + Node(9) + Blanks(12) + Curr() + F(if0, 14, 1, "If0"));
        Line(F(mc_.Rkd, 14, 1, "Rkd") + F(mc_.Lkd, 14, 1, "Lkd") + none);
        // Field and Rkd are the two d-axis coils. The q axis gets none for model 0, Rkq2 for model
        // 1 and both for models 2 and 3, as the head announced.
        if (model >= 2)
            Line(F(mc_.Rkq1, 14, 1, "Rkq1") + F(mc_.Lkq1, 14, 1, "Lkq1") + none);
        if (model >= 1)
            Line(F(mc_.Rkq2, 14, 1, "Rkq2") + F(mc_.Lkq2, 14, 1, "Lkq2") + none);
        return;
    }
    // The first-cage inductance (item 30) is written as 0: the fitted
    // machine holds its cage in items 28, 29, 31 and 32.
    const QString cage1 = D(29) + Blanks(14) + none;
    const QString cage2 = D(31) + D(32) + none;
    switch (model) {
    case 0:
        Line(QStringLiteral("C Next comes wound rotor coils"));
        Line(D(29) + D(28) + Node(2, 1) + Blanks(12) + Curr());
        Line(D(29) + D(28) + Node(2, 2) + Blanks(12) + Curr());
        Line(Blanks(28) + Node(2, 3) + Blanks(12) + Curr());
        break;
    case 1:
        Line(QStringLiteral("C Next comes single-cage rotor coils"));
        Line(D(29) + D(28) + none);
        Line(D(29) + D(28) + none);
        break;
    case 2:
    case 3:
        Line(model == 2 ? QStringLiteral("C Next comes double-cage rotor coils")
                        : QStringLiteral("C Next comes deep-bar rotor coils"));
        // The d-axis pair comes first and then the same pair for the q axis, four cards for the "
        // 3 2 2" of the head.
        Line(cage1);
        Line(cage2);
        Line(cage1);
        Line(cage2);
        break;
    default:
        break;
    }
}

// Writes a first-order lag, gain / (1 + t s): the order card, then the numerator 1, then the
// denominator 1 and t.
void TControlledMachineWriter::Tf(TCardStream& s, const QString& out, const QString& in, const QString* gain,
                                  const QString& comment, double t) const
{
    QString a = " 1" + out + "  +" + in;
    if (gain)
        a += Blanks(33) + *gain + comment;
    else if (!comment.isEmpty())
        a += Blanks(39) + comment;
    s.WriteLine(CmFit(a));
    s.WriteLine(F(1, 10, 0));
    s.WriteLine(F(1, 10, 0) + F(t, 10, 0));
}

void TControlledMachineWriter::Governor(TCardStream& s) const
{
    // Types 1 and 3 regulate on power and the others on speed. Types 1 and 2 take the droop and
    // valve chain, the rest the servo and gate chain. Both chains end in n(7), a torque scaled by
    // tb_.
    const int g = R(34);
    const bool power = g == 1 || g == 3;
    auto n = [this](int p) { return Node(8, p); };
    auto w = [&s](const QString& card) { s.WriteLine(CmFit(card)); };
    w(QStringLiteral("C Start governor ---------------------------------------"));
    if (power) {
        const QString gain = F(1 / Divisor(3, QStringLiteral("rated power")), 6, 0, "transducer gain (1 / rated power)");
        Tf(s, n(1), TacsName("KWAT"), &gain, QStringLiteral("  {Transducer"), d(35));
    } else {
        Tf(s, n(1), TacsName("PUSP"), nullptr, QStringLiteral("  {Transducer"), d(35));
    }
    // An induction machine's item 3 is in hp while the measured power is in kW, so full load at
    // 100 hp reads 74.57 / 100 = 0.7457. The reference is scaled by the same factor to match.
    const double ref = induction_ && power ? d(43) * 0.7457 : d(43);
    w("98" + n(6) + "  =" + F(ref, 6, 0, "governor reference") + Blanks(41) + "{Reference");
    if (g == 1 || g == 2) {
        // The error is reference minus measurement. With Rp = 0.05 a speed of 0.98 against 1 asks
        // for 0.02 * 20 = 0.4.
        w(" 0" + n(2) + "  -" + n(1) + " +" + n(6) + Blanks(25) + F(1 / Divisor(36, QStringLiteral("Rp")), 6, 0, "droop gain (1 / Rp)"));
        w(" 1" + n(3) + "  +" + n(2) + Blanks(33) + F(d(37), 6, 0, "item 37") + F(d(39), 6, 0, "item 39") + F(d(40), 6, 0, "item 40") +
          "  {Valve-limiter");
        w(F(1, 10, 0));
        w(F(1, 10, 0) + F(d(38), 10, 0, "item 38"));
        w(" 1" + n(7) + "  +" + n(3) + Blanks(33) + F(tb_, 6, 0, "the torque base") + "  {Lead-Lag and pu-scaling");
        w(F(1, 10, 0) + F(d(41), 10, 0, "item 41"));
        w(F(1, 10, 0) + F(d(42), 10, 0, "item 42"));
    } else {
        w(" 1" + n(2) + "  +" + n(5) + Blanks(39) + "  {Droop feedback");
        // The fraction equals item 36 plus item 45 times sT / (1 + sT), T being item 46. Values of
        // 0.05 and 0.3 give a droop of 0.35 at the first instant that settles to 0.05.
        w(F(d(36), 10, 0, "item 36") + F(d(46) * (d(45) + d(36)), 10, 0));
        w(F(1, 10, 0) + F(d(46), 10, 0, "item 46"));
        w(" 1" + n(3) + "  -" + n(1) + " +" + n(6) + " -" + n(2) + Blanks(24) + " {Pilot valve/servo");
        w(F(1, 10, 0));
        w(F(1, 10, 0) + F(d(44), 10, 0, "item 44"));
        w(" 0" + n(4) + "  +" + n(3) + Blanks(33) + F(d(37), 6, 0, "item 37") + F(d(47), 6, 0, "item 47") + F(d(48), 6, 0, "item 48") +
          "  {Ks, Rmin-Rmax");
        w(" 1" + n(5) + "  +" + n(4) + Blanks(39) + F(d(39), 6, 0, "item 39") + F(d(40), 6, 0, "item 40") + "  {Integrator, Gmin-Gmax");
        w(F(1, 10, 0));
        // A denominator of 0 and 1 makes the block a pure integrator, 1 / s.
        w(F(0, 10, 0) + F(1, 10, 0));
        w(" 1" + n(7) + "  +" + n(5) + Blanks(33) + F(tb_, 6, 0, "the torque base") + "  {Gate and pu-scaling");
        w(F(1, 10, 0));
        w(F(1, 10, 0) + F(d(38), 10, 0, "item 38"));
    }
    // Dividing by the per-unit speed turns power into torque: the same gate output gives twice the
    // torque at half speed. PUSP comes from Block.
    w("98" + Node(6) + "  =" + n(7) + " * INVRS(PUSP" + tg_ + ")");
    w(QStringLiteral("C End governor -----------------------------------------"));
}

// Types 1 and 3 regulate on reactive power, the others on voltage; types 1 and 2 take the
// limiter's output directly, the rest add the DC1 stage. Either way n(6) is the per-unit field
// voltage, which feeds the loop back and is scaled for the field source.
void TControlledMachineWriter::Exciter(TCardStream& s) const
{
    const int e = R(49);
    auto n = [this](int p) { return Node(10, p); };
    auto w = [&s](const QString& card) { s.WriteLine(CmFit(card)); };
    w(QStringLiteral("C Start exciter ----------------------------------------"));
    if (e == 1 || e == 3) {
        const QString gain = F(1 / Divisor(3, QStringLiteral("rated power")), 6, 0, "transducer gain (1 / rated power)");
        Tf(s, n(1), TacsName("KVAR"), &gain, QStringLiteral("  {Transducer"), d(50));
    } else {
        Tf(s, n(1), TacsName("PUVT"), nullptr, QStringLiteral("  {Transducer"), d(50));
    }
    w(" 1" + n(2) + "  +" + n(6) + Blanks(39) + "  {Feedback");
    // With no constant term in the numerator this feedback vanishes in steady state and acts only
    // while n(6) changes.
    w(F(0, 10, 0) + F(d(58), 10, 0, "item 58"));
    w(F(1, 10, 0) + F(d(59), 10, 0, "item 59"));
    w("98" + n(8) + "  =" + F(d(64), 6, 0, "item 64") + Blanks(24) + "{Reference");
    w(" 1" + n(3) + "  -" + n(1) + " -" + n(2) + " +" + n(8) + Blanks(23) + "  {Lead-Lag");
    w(F(1, 10, 0) + F(d(51), 10, 0, "item 51"));
    w(F(1, 10, 0) + F(d(52), 10, 0, "item 52"));
    // A ceiling that moves with the field current. IE1C is negative for a positive field voltage:
    // at -kIf_, with items 57 and 56 at 0.1 and 5, the ceiling is 4.9.
    w("98" + n(7) + "  =" + F(d(57) / Nonzero(kIf_, QStringLiteral("the field current base")), 6, 0) + "*IE1C" + tg_ +
      "+" + F(d(56), 6, 0, "item 56"));
    const bool st1 = e == 1 || e == 2;
    // n(7) has to end in column 80, the place of a named upper limit: 17 + 33 + 6 + 6 + 12 + 6 =
    // 80. The comment then lies wholly outside, and CmFit drops it.
    const QString limiter = Blanks(33) + F(d(53), 6, 0, "item 53") + F(d(55), 6, 0, "item 55") + Blanks(12) + n(7) + "  {Exciter-limiter";
    w(" 1" + n(st1 ? 6 : 4) + "  +" + n(3) + limiter);
    w(F(1, 10, 0));
    w(F(1, 10, 0) + F(d(54), 10, 0, "item 54"));
    if (!st1) {
        // The saturation term grows with n(6) and is subtracted at the input of the integrator
        // that produces n(6).
        w("98" + n(5) + "  =" + F(d(60), 6, 0, "item 60") + "*" + n(6) + "+" + F(d(62), 6, 0, "item 62") + "*exp(" + n(6) + "*" +
          F(d(63), 6, 0, "item 63") + ")");
        w(" 1" + n(6) + "  +" + n(4) + " -" + n(5) + Blanks(31) + "  {DC1 integrator");
        w(F(1, 10, 0));
        w(F(0, 10, 0) + F(d(61), 10, 0, "item 61"));
    }
    w("98" + Node(2) + "  =" + F(efb_, 6, 0, "the field voltage base") + "*" + n(6));
    w(QStringLiteral("C End exciter ------------------------------------------"));
}

void TControlledMachineWriter::Block(TCardStream& s, TCardStream& volt, TCardStream& curr) const
{
    const int out = Comp().Output;
    auto w = [&s](const QString& card) { s.WriteLine(CmFit(card)); };
    if (induction_)
        w("C -------------Induction machine UMIND" + tag_ + " data-----------------");
    else
        w("C -------------Synchronous machine UMSYN" + tag_ + " data---------------");
    w("C " + Comp().Comment);
    w(QStringLiteral("/TACS"));
    w("92" + TacsName("TQGN") + Blanks(32) + "UM-" + tg_ + " TQGEN    {air gap torque [Nm]");
    w("92" + TacsName("OMEG") + Blanks(32) + "UM-" + tg_ + " OMEGM    {speed [rad/sec]");
    if (umsyn_)
        w("92" + TacsName("IE1C") + Blanks(32) + "UM-" + tg_ + " IE1      {field current [A]");
    w(QStringLiteral("C kVAR, kWAT and Vrms calculation"));
    for (int p = 1; p <= 3; ++p)
        w("90" + Node(5, p));
    w("91" + Node(1));
    // A quarter period, 0.005 s at 50 Hz, shifts a sine by 90 degrees. It supplies the second
    // component of current and voltage, from which steady powers follow without averaging.
    const QString q = F(1 / (4 * Divisor(1, QStringLiteral("frequency"))), 6, 0, "quarter-period delay");
    w("98" + Node(7, 1) + "53+" + Node(1) + Blanks(39) + q + q);
    w("98" + Node(7, 2) + "53+" + Node(5, 1) + Blanks(39) + q + q);
    // One phase stands for three: peak values of 100 V and 10 A in phase make 1.5 * 1000 = 1500 W,
    // negated here. Under unbalance the result does not hold.
    w("98" + TacsName("VARX") + "  = 1.5*(" + Node(5, 1) + "*" + Node(7, 1) + "-" + Node(1) + "*" + Node(7, 2) + ")");
    w("98" + TacsName("WATX") + "  = -1.5*(" + Node(5, 1) + "*" + Node(1) + "+" + Node(7, 1) + "*" + Node(7, 2) + ")");
    const QString milli = F(0.001, 6, 0);
    Tf(s, TacsName("KVAR"), TacsName("VARX"), &milli, QStringLiteral("  {kVAr reactive power"), 0.01);
    Tf(s, TacsName("KWAT"), TacsName("WATX"), &milli, QStringLiteral("  {kWatt active power"), 0.01);
    // For balanced voltages the root of the summed squares is the line-to-line rms value: a peak
    // of 8165 V gives 10000 V, which the next gain makes 1 at a rating of 10 kV.
    w("98" + TacsName("VRMS") + "  =SQRT(" + Node(5, 1) + "**2+" + Node(5, 2) + "**2+" + Node(5, 3) + "**2)");
    const QString pu = F(0.001 / Divisor(2, QStringLiteral("rated voltage")), 6, 0, "voltage gain (1 / rated voltage)");
    Tf(s, TacsName("PUVT"), TacsName("VRMS"), &pu, QStringLiteral("  {pu voltage"), 0.01);
    if (out & 0x40)
        w("33" + TacsName("PUVT") + TacsName("KWAT") + TacsName("KVAR"));
    // Written whatever the output bits say, because the governor and the ramp-up expressions read
    // it.
    w("98" + TacsName("PUSP") + "  =OMEG" + tg_ + "/" + F(d(4) * kCmPi / 30, 8, 0, "rated speed in rad/s"));
    if (out & 0x80) {
        w(induction_ ? QStringLiteral("C PU torque, and slip calculation")
                     : QStringLiteral("C PU torque, and PU Efld calculation"));
        w(" 1" + TacsName("PUTM") + "  +" + TacsName("TQGN"));
        w(F(1 / Nonzero(tb_, QStringLiteral("the torque base")), 10, 0, "torque gain (1 / torque base)"));
        w(F(1, 10, 0) + F(0.1, 10, 0));
        if (induction_) {
            w("98" + TacsName("SLIP") + "  =100*(1-" + TacsName("PUSP") + ")");
            w("33" + TacsName("PUSP") + TacsName("PUTM") + TacsName("SLIP"));
        } else {
            // Rf / efb_ is 1 / kIf_, so this is the field current in per unit with its sign turned
            // positive.
            w("98" + TacsName("PUEF") + "  =-" + TacsName("IE1C") + "*" +
              F(mc_.Rf / Nonzero(efb_, QStringLiteral("the field voltage base")), 6, 0));
            w("33" + TacsName("PUSP") + TacsName("PUTM") + TacsName("PUEF"));
        }
    }
    if (manual_) {
        if (!induction_) {
            w(QStringLiteral("C Manual ramp-up. Start with rated torque. Add low-pass filter."));
            w("98" + Node(7, 7) + "  =" + F(-tb_ * t0_, 8, 0) + "  {this is starting torque compensated for efficiency");
            w(" 1" + Node(7, 8) + "  +" + Node(7, 7) + "    {ensures a smooth switch to final torque");
            w(F(1, 10, 0));
            w(F(1, 10, 0) + F(start_ ? 0.1 : 1, 10, 0));
        } else {
            w(QStringLiteral("C Manual ramp-up. Start in generator mode with Tst of rated power"));
            if (d(20) <= 0) {
                // This block and the next expression form a latch: once the speed passes the set
                // point the flag feeds itself through the .OR. and stays high. Item 20 at -1 and
                // item 7 at 2 set it at 1.02.
                w(" 0" + Node(7, 5) + "  +" + Node(7, 6));
                w("98" + Node(7, 6) + "  =(" + TacsName("PUSP") + ".GT." + F(1 - d(20) * d(7) / 100, 8, 0, "speed set point") + ") .OR. " +
                  Node(7, 5) + "  {this flags goes high when speed reaches set point");
                w(" 1" + Node(7, 7) + "  +" + Node(7, 5) + "  {ensure a smooth switch to final torque");
                // Before the flag the torque is item 9 times tb_, afterwards (item 9 - (item 9 +
                // t0_)) * tb_ = -t0_ * tb_. With 0.3 and -1 it moves from 0.3 to 1 times the base,
                // smoothed by the lag.
                w(F(d(9) + t0_, 10, 0));
                w(F(1, 10, 0) + F(start_ ? 0.1 : 1, 10, 0));
                w("98" + Node(7, 8) + "  = (-" + Node(7, 7) + " + " + F(d(9), 8, 0, "item 9") + ")*" + F(tb_, 8, 0));
            } else {
                // A breakaway part that has dropped to 37 % at a speed of 0.03, plus a load
                // growing with the square of speed. At standstill the load is item 23 and at rated
                // speed practically item 20, both times -tb_.
                w("98" + Node(7, 5) + "  = -" + F(tb_, 10, 0) + "*(" + F(d(23), 10, 0, "item 23") + "*exp(-abs(" +
                  TacsName("PUSP") + ")/0.03)+" + F(d(20), 10, 0, "item 20") + "*" + TacsName("PUSP") + "**2)");
                w("98" + Node(7, 6) + "  = (0.2 .GE. " + TacsName("OMEG") + ") .AND. (" + Node(7, 5) + " .LE. " +
                  TacsName("TQGN") + ")");
                // While the flag is 0 the device passes the load. When it equals UNITY, near
                // standstill with the load outweighing the machine, it passes the air gap torque,
                // so that the load does no more than balance it.
                w("98" + Node(7, 8) + "60+" + Node(7, 5) + " +" + TacsName("TQGN") + " +" + TacsName("TQGN") +
                  Blanks(35) + Node(7, 6) + "UNITY");
            }
        }
    }
    const int p = p_;
    if (extraLoad_) {
        w(QStringLiteral("C Extra applied load"));
        const QString load = F(-d(p + 14) * tb_, 10, 0);
        const QString end = F(d(p + 15) + d(p + 16), 10, 0);
        // A single ramp and then a step that holds its final value. With a start at 2 s and a ramp
        // of 0.5 s the ramp stops at 2.5 s, where the step takes over; both use the same `end`, so
        // there is neither gap nor overlap.
        w("24" + Node(7, 3) + Blanks(2) + load + F(d(p + 16), 10, 0) + Blanks(30) + F(d(p + 15), 10, 0) + end);
        w("11" + Node(7, 4) + Blanks(2) + load + Blanks(40) + end + F(10000, 10, 0));
        w("98" + Node(3) + "  =" + Node(7, 3) + "+" + Node(7, 4) + (manual_ ? "+" + Node(7, 8) : QString()));
    } else if (manual_) {
        w("98" + Node(3) + "  =" + Node(7, 8));
    }
    if (R(34) > 0)
        Governor(s);
    if (umsyn_ && R(49) > 0)
        Exciter(s);

    w(QStringLiteral("/BRANCH"));
    // One kg m^2 corresponds to one farad, hence the factor 1000000 for a field in microfarads.
    w("  " + Node(3) + Blanks(30) + F(j_ * 1000000, 6, 0, "the inertia") + " {inertia in uF");
    w("  " + Node(3) + Blanks(18) + F(gd_, 6, 0, "the damping") + Blanks(12) + " {damping 1/ohm");
    for (int i = 1; i <= 3; ++i)
        w("  " + Node(5, i) + Blanks(18) + F(100000000, 6, 0));
    w("  " + Node(3) + Node(6) + Blanks(12) + F(0.000001, 6, 0) + "  {connection to torque sources");

    w(QStringLiteral("/SWITCH"));
    for (int i = 1; i <= 3; ++i)
        w("  " + Node(1, i) + Node(5, i) + FieldZero(p + 18, 10) + F(10000, 10, 0) +
          (i == 1 ? QStringLiteral("{main machine switch") : QString()));
    if (umsyn_ && Comp().GetNode(9) && Comp().GetNode(9)->Internal) {
        const QString head = "  " + Node(2) + Node(9) + F(-1, 10, 0);
        // Without a positive item 20 the field stays connected for the whole run. Otherwise the
        // switch opens at that time, and the current margin of 1000000 lets it open without
        // waiting for a current zero.
        if (d(20) <= 0)
            w(head + F(1000000, 10, 0) + "{connection to field sources");
        else
            w(head + F(d(20), 10, 0, "item 20") + F(1000000, 10, 1) + "{connection to field sources");
    }
    if (start_) {
        // The flags go with the two cards below: they record that the initial-condition files have
        // content. The speed is entered as the voltage of shaft node 3.
        Zod().VoltFileExist = true;
        Zod().CurrFileExist = true;
        volt.WriteLine(" 2" + Node(3) + F(wm_, 15, 0, "the initial speed"));
        curr.WriteLine(" 3" + Node(3) + Blanks(21) + F(wm_, 15, 0, "the initial speed"));
    }

    w(QStringLiteral("/SOURCE"));
    const QString tailSrc = Blanks(30) + F(-1, 10, 0) + F(1000000, 10, 0);
    // As a frequency this makes the type 14 cosine practically constant; as an amplitude it keeps
    // the source present for automatic initialisation to set. The start at -1 in the tail includes
    // it in the steady-state solution.
    const QString tiny = F(0.000001, 10, 0);
    if (umsyn_) {
        if (manual_ && vf0_ != 0)
            w("14" + Node(2) + "  " + F(vf0_, 10, 0, "the initial field voltage") + tiny + tailSrc);
        else if (!manual_)
            w("14" + Node(2) + "  " + tiny + tiny + tailSrc);
    }
    if (manual_ && t0_ != 0)
        w("14" + Node(6) + "-1" + F(-t0_ * tb_, 10, 0, "the initial torque") + tiny + tailSrc);
    else if (!manual_)
        w("14" + Node(6) + "-1" + tiny + tiny + tailSrc);
    // Each type 60 source takes its value from the TACS variable of the same name, so these three
    // conditions must match the ones under which node 3, Governor and Exciter define theirs.
    if (manual_ || extraLoad_)
        w("60" + Node(3) + "-1");
    if (R(34) > 0)
        w("60" + Node(6) + "-1");
    if (umsyn_ && R(49) > 0)
        w("60" + Node(2));
    if (induction_)
        w("C -------------End induction machine UMIND" + tg_ + " ------------------");
    else
        w("C -------------End synchronous machine UMSYN" + tg_ + " ----------------");
}

void TControlledMachineWriter::Write(TCardStream& source, TCardStream& volt, TCardStream& curr)
{
    const QString key = Key();
    induction_ = key == QLatin1String("UMIND");
    umsyn_ = key == QLatin1String("UMSYN");
    if (!induction_ && !umsyn_)
        UnknownName("controlled machine");
    // The synchronous machine also uses node 9 for its field coil and node 10 for the exciter
    // signals.
    NeedNodes(induction_ ? 8 : 10);
    const auto* um = dynamic_cast<const TRorazodUM*>(&Comp());
    number_ = um ? um->MachineNumber : 0;
    tag_ = QString::number(number_).left(2);
    tg_ = tag_.leftJustified(2);
    // A tag clash stops the deck before any card of this machine is written.
    CheckTag();
    Derive();
    Table();
    Block(source, volt, curr);
}

} // namespace

void WriteControlledMachine(TZodFile& z, TCardStream& um, TCardStream& source, TCardStream& volt, TCardStream& curr)
{
    TControlledMachineWriter(z, um).Write(source, volt, curr);
}

} // namespace rz
