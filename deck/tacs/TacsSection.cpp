/*
 * Writes the control-system section of the deck. WriteTacs emits the header, walks the circuit in
 * sorted order and lets a TTacsBlock write the cards of each control component, then adds the
 * output requests and initial values gathered in two further scans. A block finds its row by
 * support name through a chain of lookups and calls that member function. Network quantities pass
 * through one shared register in the deck file object, so a quantity used by several blocks gets a
 * single input card.
 */
#include "deck/tacs/TacsSection.h"

#include "deck/tacs/TacsBlock.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/Probe.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rz {

namespace {

// The machine variables a universal machine offers as control inputs, by
// the component's output index.
constexpr std::array<const char*, 14> kMachineVarNames = {"OMEGM ", "TQGEN ", "IPA   ", "IPB   ", "IPC   ",
                                                           "IE1   ", "IE2   ", "IMD   ", "IMQ   ", "FLUXMD",
                                                           "FLUXMQ", "THETAM", "IE3   ", "IE4   "};

// The flux integrator, its output request and its initial value all depend on this one test, so
// the three kinds of card appear or vanish together.
bool hasFluxOutput(const TRorazodComp& c) { return c.Kind == ckNonlinInit && c.Nonlin.Flag != 0; }

// The user's card text with leading and trailing blanks and control
// characters removed.
QByteArray trimmedText(const QByteArray& text)
{
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
    // trimmed like blanks. Text made of blanks alone makes a and b meet and gives an empty result.
    qsizetype a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text.at(a)) <= 0x20)
        ++a;
    while (b > a && static_cast<unsigned char>(text.at(b - 1)) <= 0x20)
        --b;
    return text.mid(a, b - a);
}

void writeOutputRequests(TZodFile& z, TCardStream& f)
{
    TCompScan scan(*z.ObjectList);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden())
            continue;
        if (c->Kind == ckProbeTacs) {
            const auto* probe = dynamic_cast<const TRorazodProbe*>(c);
            for (int k = 1; k <= c->GetNodeNumPhases(1); ++k)
                if (probe && probe->GetMonitor(k))
                    f.WriteLine("33" + c->GetNodeName(1, k, true));
        } else if (hasFluxOutput(*c)) {
            f.WriteLine("33" + c->GetNodeName(4, 1, true));
        }
    }
}

void writeInitialValues(TZodFile& z, TCardStream& f)
{
    TCompScan scan(*z.ObjectList);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden())
            continue;
        // Initial values come from INIT_T components and from inductors with flux output, whose
        // value sits in item 3 for NLIN98_I and in item 4 otherwise.
        if (c->Kind == ckTacs && c->MemberName() == QLatin1String("INIT_T"))
            f.WriteLine("77" + c->GetNodeName(1, 1, true) + "  " + z.DataField(c, 10, true, 1));
        else if (hasFluxOutput(*c))
            f.WriteLine("77" + c->GetNodeName(4, 1, true) + "  " +
                        z.DataField(c, 10, true, c->MemberName() == QLatin1String("NLIN98_I") ? 3 : 4));
    }
}

} // namespace

void WriteTacs(TZodFile& z, TCardStream& f, bool autoPath)
{
    f.WriteLine(QStringLiteral("/TACS"));
    f.WriteLine(z.TacsStandAlone ? QStringLiteral("TACS STAND ALONE") : QStringLiteral("TACS HYBRID"));
    if (!z.TACSPresent || !z.ObjectList)
        return;
    // The walk keeps its own visit marks; the components are not marked.
    TCircuitIterator it(*z.ObjectList, ObjClass::Comp, true, z.Header.SortByGroup, z.Header.SortByXpos);
    while (it.Next()) {
        TRorazodComp* c = it.CurrentComp();
        if (!c || c->IsHidden())
            continue;
        // Free text is placed in this section when item 1 rounds to 1. With another value the
        // component falls through to the kind test below, which skips it.
        if (c->Kind == ckAdditional && TComponentFields::Round(c->GetDataValue(1)) == 1) {
            if (!c->Comment.isEmpty())
                f.WriteLine("C " + c->Comment);
            WriteTextLines(f, trimmedText(c->DataString));
            continue;
        }
        const bool block = c->Kind == ckTacs || c->Kind == ckTacsTrans || c->Kind == ckTacsFortran || c->Kind == ckNonlinInit;
        // INIT_T has no block of its own; writeInitialValues writes it after the walk.
        if (!block || c->MemberName() == QLatin1String("INIT_T"))
            continue;
        z.Cmp = c;
        if (!c->Comment.isEmpty())
            f.WriteLine("C " + c->Comment);
        const bool isProtected = c->IsProtected();
        if (isProtected)
            f.WriteLine(QStringLiteral("$LISTOFF"));
        // The listing is switched back on even when a block fails, so $LISTOFF does not stay in
        // force for the rest of the deck. The exception then goes on to the caller.
        try {
            TTacsBlock(z, *c, f, autoPath).Write();
        } catch (...) {
            if (isProtected)
                f.WriteLine(QStringLiteral("$LISTON"));
            throw;
        }
        if (isProtected)
            f.WriteLine(QStringLiteral("$LISTON"));
    }
    z.Cmp = nullptr;
    writeOutputRequests(z, f);
    writeInitialValues(z, f);
}

// The order of the lookups is the rule: the first match wins. Flux output is tested before the
// late names, and the DEVICE prefix comes last so that an exact name beginning with DEVICE is
// found first.
void TTacsBlock::Write()
{
    const QString n = name();
    Row row = transferRow(n);
    if (!row)
        row = statementRow(n);
    if (!row && hasFluxOutput(Comp()))
        row = &TTacsBlock::fluxIntegrator;
    if (!row)
        row = lateRow(n);
    if (!row && n.startsWith(QLatin1String("DEVICE")))
        row = &TTacsBlock::device;
    if (row)
        (this->*row)();
    else if (Comp().Kind != ckNonlinInit)
        // A nonlinear inductor without flux output has no block here: its
        // cards are the nonlinear branch's.
        UnknownName("TACS");
}

TTacsBlock::Row TTacsBlock::transferRow(const QString& n) const
{
    static const struct {
        const char* name;
        Row row;
    } rows[] = {
        {"TRANSF", &TTacsBlock::transfer},     {"TRANSFK", &TTacsBlock::transfer},
        {"TRANSF1", &TTacsBlock::transfer1},   {"DC_01", &TTacsBlock::dc},
        {"AC_02", &TTacsBlock::ac},            {"PULSE_03", &TTacsBlock::pulse},
        {"RAMP_04", &TTacsBlock::ramp},        {"RAMPSTEP", &TTacsBlock::rampStep},
        {"DREL_OUT", &TTacsBlock::networkInput}, {"TMODVAR", &TTacsBlock::modelsVariable},
    };
    for (const auto& r : rows)
        if (n == QLatin1String(r.name))
            return r.row;
    return nullptr;
}

TTacsBlock::Row TTacsBlock::lateRow(const QString& n) const
{
    static const struct {
        const char* name;
        Row row;
    } rows[] = {
        {"INTEGRAL", &TTacsBlock::integral},
        {"DERIV", &TTacsBlock::derivative},
        {"LO_PASS", &TTacsBlock::lowPass},
        {"HI_PASS", &TTacsBlock::highPass},
    };
    for (const auto& r : rows)
        if (n == QLatin1String(r.name))
            return r.row;
    return nullptr;
}

bool TTacsBlock::connected(int n) const { return Comp().IsNodeReferenced(n) || Comp().IsNodeUserNamed(n); }

bool TTacsBlock::enabled(int n) const
{
    const TNode* node = Comp().GetNode(n);
    return node && node->Enabled;
}

// The node's kind gives the sign, 1 for plus and 2 for minus. The result has eight columns in
// either case, so an unused input leaves a gap and does not shift the inputs after it.
QString TTacsBlock::input(int n, int k) const
{
    const TNode* node = Comp().GetNode(n);
    if (node && (node->Kind == 1 || node->Kind == 2) && connected(n))
        return (node->Kind == 1 ? QStringLiteral("+") : QStringLiteral("-")) + Node(n, k) + u' ';
    return Blanks(8);
}

// This both asks and registers: the first call for a quantity returns true and later ones false,
// so call it once per card. A blank name is refused before it reaches the register.
bool TTacsBlock::newInput(const QString& name, int kind) const
{
    return !name.trimmed().isEmpty() && !Zod().AddTacsInput(name, static_cast<uint8_t>(kind));
}

void TTacsBlock::transfer()
{
    // TRANSF has numerator coefficients in items 2 to 9 and denominator coefficients in items 10
    // to 17, lowest power first. The order is the highest power with a nonzero coefficient: item 4
    // gives 2 and item 11 gives 1, so both together give 2. TRANSFK stays at order 0 and writes
    // item 1 as its gain.
    const bool general = name() == QLatin1String("TRANSF");
    int order = 0;
    if (general) {
        for (int i = 3; i <= 9; ++i)
            if (d(i) != 0)
                order = std::max(order, i - 2);
        for (int j = 11; j <= 17; ++j)
            if (d(j) != 0)
                order = std::max(order, j - 10);
    }
    QString gain;
    // Order 0 has no coefficient cards, so the constant terms are folded into the gain: gain 10,
    // numerator 3 and denominator 2 give 15. D0 divides here and must not be zero.
    if (general && order == 0) {
        if (d(10) == 0)
            Fail(QStringLiteral("the transfer function of order 0 has the denominator D0 = 0"));
        gain = Value(d(1) * d(2) / d(10), 6, QStringLiteral("gain"));
    } else {
        gain = Value(d(1), 6, QStringLiteral("item 1 (gain)"));
    }
    const int lo = general ? 18 : 2;
    QString card = QString::number(order).rightJustified(2) + Node(1) + Blanks(2);
    for (int n = 2; n <= 6; ++n)
        card += input(n);
    // The name from node 7 keeps its six columns even when unconnected because node 8 follows it;
    // node 8 ends the card and may simply be absent.
    card += gain + Field(lo, 6) + Field(lo + 1, 6) + orBlank(7) + orNothing(8);
    line(card);
    if (general && order > 0) {
        QString numerator, denominator;
        for (int i = 2; i <= 9; ++i)
            numerator += Field(i);
        for (int j = 10; j <= 17; ++j)
            denominator += Field(j);
        line(numerator);
        line(denominator);
    }
}

void TTacsBlock::transfer1()
{
    // The block drops to order 0 when both first-power coefficients, items 3 and 5, are within
    // 1e-12 of zero. Unlike transfer, it has its input on node 1 and its output on node 2.
    const int order = std::fabs(d(3)) <= 1e-12 && std::fabs(d(5)) <= 1e-12 ? 0 : 1;
    QString gain;
    if (order == 0) {
        if (d(4) == 0)
            Fail(QStringLiteral("the first-order block of order 0 has the denominator D0 = 0"));
        gain = ValueZero(d(1) * d(2) / d(4), 6, QStringLiteral("gain"));
    } else {
        gain = Field(1, 6);
    }
    // A limit node counts when it is both enabled and connected. The lower one is padded to hold
    // its columns for the upper one.
    const QString lower = enabled(4) && connected(4) ? Node(4) : Blanks(6);
    const QString upper = enabled(3) && connected(3) ? Node(3) : QString();
    line(QString::number(order).rightJustified(2) + Node(2) + "  +" + Node(1) + Blanks(33) + gain + Field(6, 6) +
         Field(7, 6) + lower + upper);
    if (order == 1) {
        line(Field(2) + Field(3));
        line(Field(4) + Field(5));
    }
}

// Shared by the four fixed blocks, which differ just in their coefficient cards. The 33 blanks
// stand for the four unused inputs and put the gain in column 51, as on the other transfer cards.
void TTacsBlock::fixedFirstOrder(const QString& numerator, const QString& denominator)
{
    line(" 1" + Node(2) + "  +" + Node(1) + Blanks(33) + Field(1, 6));
    line(numerator);
    line(denominator);
}

// The text "1." ends either in column 10, the constant term, or in column 20, the s term. Integral
// is thus 1/s and derivative s/1.
void TTacsBlock::integral() { fixedFirstOrder(Blanks(8) + "1.", Blanks(18) + "1."); }
void TTacsBlock::derivative() { fixedFirstOrder(Blanks(18) + "1.", Blanks(8) + "1."); }
// Item 2 is the time constant T in the s term of the denominator, giving 1/(1 + sT) here and s/(1
// + sT) for the high pass.
void TTacsBlock::lowPass() { fixedFirstOrder(Blanks(8) + "1.", Blanks(8) + "1." + Field(2)); }
void TTacsBlock::highPass() { fixedFirstOrder(Blanks(18) + "1.", Blanks(8) + "1." + Field(2)); }

void TTacsBlock::fluxIntegrator()
{
    // Integrates the voltage of node 1 minus that of node 3 into node 4. The type 90 cards for the
    // two voltages come before the integrator, and a voltage already registered by another block
    // is not requested again.
    const QString a = Node(1), b = Node(3);
    for (const QString& n : {a, b})
        if (newInput(n, 90))
            line("90" + n);
    const QString plus = a.trimmed().isEmpty() ? Blanks(8) : " +" + a;
    const QString minus = b.trimmed().isEmpty() ? Blanks(8) : " -" + b;
    line(" 1" + Node(4) + u' ' + plus + minus + Blanks(25) + NumberZero(1, 6));
    line(Blanks(8) + "1.");
    line(Blanks(18) + "1.");
}

void TTacsBlock::dc() { line("11" + Node(1) + Blanks(2) + Field(1) + Blanks(40) + Field(2) + Field(3)); }

void TTacsBlock::ac()
{
    line("14" + Node(1) + Blanks(2) + Field(1) + Field(2) + Field(3) + Blanks(20) + Field(4) + Field(5));
}

void TTacsBlock::pulse()
{
    line("23" + Node(1) + Blanks(2) + Field(1) + Field(2) + Field(3) + Blanks(20) + Field(4) + Field(5));
}

void TTacsBlock::ramp() { line("24" + Node(1) + Blanks(2) + Field(1) + Field(2) + Blanks(30) + Field(3) + Field(4)); }

void TTacsBlock::rampStep()
{
    // Item 2 is the ramp's duration and item 3 its start, so 0.1 and 0.02 give a stop at 0.12. The
    // ramp ends and the constant level begins at this same text, which leaves no gap or overlap
    // when the statement adds the two.
    const QString stop = Value(d(2) + d(3), 10, QStringLiteral("stop time (item 2 + item 3)"));
    line("24" + Node(2) + Blanks(2) + Field(1) + Field(2) + Blanks(30) + Field(3) + stop);
    line("11" + Node(3) + Blanks(2) + Field(1) + Blanks(40) + stop + Value(d(4), 10, QStringLiteral("item 4")));
    line("98" + Node(1) + "  =" + Node(2) + "+" + Node(3));
}

void TTacsBlock::networkInput()
{
    const int kind = R(1);
    const TRorazodComp& c = Comp();
    // A component with no phase count still gets one card.
    for (int k = 1; k <= std::max(1, int(c.NumPhases)); ++k) {
        const QString n = Node(1, k);
        if (!newInput(n, kind))
            continue;
        if (kind == 92 && c.OutputEnable) {
            // An output index past the table gives a blank variable name. The machine part fills
            // the 52 columns that are blank on the plain card (32 + 3 + 3 + 6 + 8), so items 2 and
            // 3 keep their place.
            const QString variable =
                c.Output < kMachineVarNames.size() ? QLatin1String(kMachineVarNames[c.Output]) : Blanks(6);
            line(Code(1) + n + Blanks(32) + "UM-" + QString::number(c.AuxNumber).leftJustified(3) + variable +
                 Blanks(8) + Field(2) + Field(3));
        } else {
            line(Code(1) + n + Blanks(52) + Field(2) + Field(3));
        }
    }
}

void TTacsBlock::modelsVariable()
{
    for (int k = 1; k <= std::max(1, int(Comp().NumPhases)); ++k)
        line("27" + Node(1, k));
}

} // namespace rz
