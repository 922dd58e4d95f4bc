/*
 * Turns the current component into its branch cards, choosing the layout by member name or, for
 * some, by component kind. A short-lived writer object holds the three target streams and the
 * field width; most layouts pass node names and value texts to one helper that places them in
 * fixed columns. Damping resistors and load impedances are computed from the data, the step and
 * the header's Xopt, Copt and frequency. Layouts with initial conditions also write to the current
 * and voltage streams and set the flags that say those files have content.
 */
#include "deck/BranchCards.h"

#include "services/CardFields.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/components/Model.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace {

// The damping resistances of "IND_RP" and "CAP_RS" are defined with this
// value rather than pi; decks written before must keep their numbers.
constexpr double kDampingPi = 3.1428;

// The value fields of one branch card; a null text is a field not written.
struct Values {
    QString R, L, C;
};

class BranchWriter {
public:
    // Needs z.Cmp set; the component and the field width, 16 columns in high precision and
    // otherwise 6, are fixed here for the whole write.
    BranchWriter(TZodFile& z, TCardStream& out, TCardStream& curr, TCardStream& volt)
        : z_(z), c_(*z.Cmp), out_(out), curr_(curr), volt_(volt), w_(out.NowHighPr ? 16 : 6),
          name_(z.Cmp->MemberName())
    {
    }

    void Write()
    {
        const bool isProtected = c_.IsProtected();
        if (isProtected)
            out_.WriteLine(QStringLiteral("$LISTOFF"));
        // The section card is left out when the header sorts by card.
        if (!z_.Header.SortByCard)
            out_.WriteLine(QStringLiteral("/BRANCH"));
        cards();
        if (isProtected)
            out_.WriteLine(QStringLiteral("$LISTON"));
    }

private:
    // The phase comes first here and the node second, the reverse of GetNodeName; swapping them
    // still compiles but names other nodes.
    QString N(int k, int n) const { return c_.GetNodeName(n, k, true); }
    QString D(int i, int w) { return z_.DataFieldText(&c_, w, true, i); }
    QString D0(int i, int w) { return z_.DataFieldText(&c_, w, false, i); }
    static QString F(int w, bool blankZero, double x) { return FitCardReal(w, blankZero, x); }
    // A number computed from the data: reported when its field cannot carry it.
    QString V(int w, bool blankZero, double x, const QString& item) { return z_.ComputedField(x, w, blankZero, item); }
    double d(int i) const { return c_.GetDataValue(i); }
    // A component with no phase count set is written as single-phase, so its loops still run once.
    int phases() const { return c_.NumPhases == 0 ? 1 : c_.NumPhases; }
    bool is(const char* n) const { return name_ == QLatin1String(n); }
    static QString blanks(int n) { return QString(n, u' '); }

    // Blanks up to column 79 and the output code in column 80.
    QString withOut(const QString& card, QChar code) const { return card.leftJustified(79, u' ') + code; }
    // The remainder keeps the code to one character: 13 gives 3. Padding does not shorten a card,
    // so text beyond column 79 would push the code out of column 80.
    QString withOut(const QString& card) const { return withOut(card, QChar(u'0' + c_.Output % 10)); }

    // A card of two nodes, columns 15-26 and the value fields of width w;
    // without the output code it ends after its last written field.
    void branch(const QString& n1, const QString& n2, const QString& mid, const Values& v, bool out = true,
                int w = 0)
    {
        w = w ? w : w_;
        const QString* f[3] = {&v.R, &v.L, &v.C};
        int last = -1;
        for (int i = 0; i < 3; ++i)
            if (!f[i]->isNull())
                last = i;
        QString card = QStringLiteral("  ") + n1 + n2;
        if (last >= 0 || !mid.isEmpty())
            card += mid.leftJustified(12, u' ');
        // Gaps before the last written field are filled with blanks, because a value is known by
        // its column. With width 6, R starts in column 27, L in 33 and C in 39, so a card with C
        // alone needs 12 blanks before it.
        for (int i = 0; i <= last; ++i)
            card += f[i]->isNull() ? blanks(w) : *f[i];
        out_.WriteLine(out ? withOut(card) : card);
    }

    // Names are compared whole, so RLC does not catch RLC_3, and the first matching test wins. A
    // component that matches none throws, unless it is a multimass.
    void cards()
    {
        const int P = phases();
        const int w = w_;
        if (is("RESISTOR")) {
            for (int k = 1; k <= P; ++k)
                branch(N(k, 1), N(k, 2), {}, {D(1, w), {}, {}});
        } else if (is("RINF")) {
            // The second node stays blank, so each phase has one named end.
            for (int k = 1; k <= P; ++k)
                branch(N(k, 1), blanks(6), {}, {D(1, w), {}, {}});
        } else if (c_.Kind == ckDiodeN) {
            nDiode();
        } else if (is("INDUCTOR")) {
            branch(N(1, 1), N(1, 2), {}, {{}, D(1, w), {}});
        } else if (is("IND_RP")) {
            const double xopt = z_.Header.Xopt;
            const double dt = z_.StepSeconds();
            // This is item 2 times 2L/dt. With Xopt zero, item 1 is in mH: items 1 and 5 at a step
            // of 1e-6 s give 5 * 1 * 2 / 0.001 = 10000. With Xopt set, item 1 is in ohms at that
            // frequency and 2L/dt becomes X / (pi * Xopt * dt); at 50 the same items give about
            // 31819.
            const double rp = xopt != 0 ? d(2) * d(1) / (dt * xopt * kDampingPi) : d(2) * d(1) * 2 / (dt * 1000);
            for (int k = 1; k <= P; ++k) {
                branch(N(k, 1), N(k, 2), {}, {{}, D(1, w), {}});
                // The resistor lies in parallel with the inductor, as a second card between the
                // same nodes, and carries no output code so that the branch is requested once.
                if (rp != 0)
                    branch(N(k, 1), N(k, 2), {}, {V(w, false, rp, QStringLiteral("damping R")), {}, {}}, false);
            }
        } else if (is("IND_I0")) {
            branch(N(1, 1), N(1, 2), {}, {{}, D(1, w), {}});
            curr_.WriteLine(QStringLiteral(" 3") + N(1, 1) + N(1, 2) + D0(2, 15));
            z_.CurrFileExist = true;
        } else if (is("CAPACITO")) {
            branch(N(1, 1), N(1, 2), {}, {{}, {}, D(1, w)});
        } else if (is("CAP_RS")) {
            const double copt = z_.Header.Copt;
            const double dt = z_.StepSeconds();
            double rs = 0;
            // A zero capacitance would divide by zero, so rs stays 0. Otherwise it is item 2 times
            // dt/(2C), C in uF, or in uS when Copt is set: items 1 and 0.1 at 1e-6 s give 0.05,
            // and about 15.7 with Copt at 50.
            if (d(1) != 0)
                rs = copt != 0 ? d(2) * dt * 1e6 * copt * kDampingPi / d(1) : d(2) * dt * 1e6 / (2 * d(1));
            for (int k = 1; k <= P; ++k)
                branch(N(k, 1), N(k, 2), {}, {V(w, true, rs, QStringLiteral("damping R")), {}, D(1, w)});
        } else if (is("CAP_U0")) {
            capU0();
        } else if (is("RLC") || is("RLC_F") || is("RLC_PHASOR")) {
            const QString mid = is("RLC_PHASOR") ? QStringLiteral("NAME  PHASOR") : QString();
            for (int k = 1; k <= P; ++k)
                branch(N(k, 1), N(k, 2), mid, {D(1, w), D(2, w), D(3, w)});
        } else if (is("PQU") || is("PQU_PHASOR") || c_.Kind == ckBus3) {
            constantImpedanceLoad();
        } else if (is("CIGRE_1") || is("CIGRE_3")) {
            cigre();
        } else if (is("RLC_3")) {
            for (int k = 1; k <= 3; ++k)
                branch(N(k, 1), N(k, 2), {}, {D(1, w), D(2, w), D(3, w)});
        } else if (is("RLC_D3")) {
            // Delta connection: the remainder closes the ring, joining phases 1-2, 2-3 and 3-1 of
            // the first node.
            for (int k = 1; k <= 3; ++k)
                branch(N(k, 1), N(k % 3 + 1, 1), {}, {D(1, w), D(2, w), D(3, w)});
        } else if (is("RLC3") || is("RLC_3X3")) {
            for (int k = 1; k <= 3; ++k)
                branch(N(k, 1), N(k, 2), {}, legValues(k));
        } else if (is("RLCD3")) {
            for (int k = 1; k <= 3; ++k)
                branch(N(k, 1), N(k % 3 + 1, 1), {}, legValues(k));
        } else if (is("RLCY3")) {
            // The three legs end in the same name, phase 1 of node 2, which forms the star point.
            for (int k = 1; k <= 3; ++k)
                branch(N(k, 1), N(1, 2), {}, legValues(k));
        } else if (is("TACSRES")) {
            for (int k = 1; k <= P; ++k) {
                out_.WriteLine(withOut(QStringLiteral("91") + N(k, 1) + N(k, 2) + QStringLiteral("TACS  ") + N(k, 3)));
                // A nonzero item 1 adds a fixed resistor in parallel with the controlled one,
                // without an output code of its own.
                if (d(1) != 0)
                    branch(N(k, 1), N(k, 2), QStringLiteral("NAME  PHASOR"), {D(1, w), {}, {}}, false);
            }
        } else if (is("TACSIND") || is("TACSCAP")) {
            tacsControlled(is("TACSCAP"));
        } else if (is("REFOBJ1")) {
            for (int k = 1; k <= P; ++k)
                out_.WriteLine(withOut(QStringLiteral("  ") + N(k, 1) + N(k, 2) + N(k, 3) + N(k, 4)));
        } else if (c_.Kind == ckType94) {
            type94();
        } else if (c_.Kind != ckMultiMass) {
            // A multimass writes its own cards after these.
            ThrowUnknownMemberName(c_, "branch");
        }
    }

    // Each leg owns three items in a row: leg 1 has 1 to 3, leg 2 has 4 to 6 and leg 3 has 7 to 9.
    Values legValues(int k) { return {D(3 * k - 2, w_), D(3 * k - 1, w_), D(3 * k, w_)}; }

    void nDiode()
    {
        // These cards keep six-column fields even in high precision. Items 11 and 12 go into the R
        // and C fields of one card, so they are in series between nodes 1 and 2.
        if (std::nearbyint(d(14)) > 0)
            branch(N(1, 1), N(1, 2), {}, {D0(11, 6), {}, D0(12, 6)}, false, 6);
        if (std::nearbyint(d(1)) <= 0 && std::fabs(d(4)) >= 1e-10)
            branch(N(1, 2), N(1, 3), {}, {V(6, false, d(4) / 2, QStringLiteral("R (item 4 / 2)")), {}, {}}, false, 6);
    }

    void capU0()
    {
        branch(N(1, 1), N(1, 2), {}, {{}, {}, D(1, w_)});
        const QString current = D(4, 15);
        curr_.WriteLine(QStringLiteral(" 3") + N(1, 1) + N(1, 2) + current +
                        V(15, false, d(2) - d(3), QStringLiteral("initial voltage across")));
        const bool ground1 = N(1, 1).trimmed().isEmpty();
        const bool ground2 = N(1, 2).trimmed().isEmpty();
        // A blank node name counts as ground, and the other node then takes the whole difference.
        // With items 2 and 3 at 100 and 20, two named nodes get 100 and 20; if node 2 is blank,
        // node 1 gets 80. The difference on the current card is 80 in both cases.
        const double v1 = ground2 ? d(2) - d(3) : d(2);
        const double v2 = ground1 ? d(3) - d(2) : d(3);
        if (!ground1 && v1 != 0)
            volt_.WriteLine(QStringLiteral(" 2") + N(1, 1) + V(15, true, v1, QStringLiteral("initial voltage of node 1")));
        if (!ground2 && v2 != 0)
            volt_.WriteLine(QStringLiteral(" 2") + N(1, 2) + V(15, true, v2, QStringLiteral("initial voltage of node 2")));
        z_.CurrFileExist = true;
        z_.VoltFileExist = true;
    }

    // A load given by P, Q and V per leg becomes Z = V^2 / conj(S): R, and
    // L (mH, or ohms with Xopt) or C (uF, or uS with Copt).
    void constantImpedanceLoad()
    {
        const bool pqu = is("PQU") || is("PQU_PHASOR");
        const int last = c_.NodeCount();
        if (!pqu && std::fabs(d(5)) > 1e-12) {
            for (int i = 1; i <= 3; ++i) {
                // The 18 blanks stand for an empty second node and columns 15 to 26, which puts
                // 1e9 into the R field. The output code is 2 here, whatever the component asks
                // for.
                out_.WriteLine(withOut(QStringLiteral("  ") + N(i, last) + blanks(18) + F(w_, false, 1e9), u'2'));
                out_.WriteLine(QStringLiteral("  IDEAL TRANSFORMER"));
                out_.WriteLine(QStringLiteral(" 1") + N(i, 1) + blanks(30) + D0(5, 6));
                out_.WriteLine(QStringLiteral(" 2") + N(i, last) + blanks(30) + F(6, false, 1));
            }
        }
        // Kinds other than PQU give P and Q for the three phases together, so each delta leg takes
        // a third; their voltage is item 2.
        const double p = pqu ? d(1) : d(3) / 3;
        const double q = pqu ? d(2) : d(4) / 3;
        const double v = pqu ? d(3) : d(2);
        const int legs = pqu ? phases() : 3;
        // No power means no load branch, but the transformer cards above have already been
        // written.
        if (std::fabs(p) <= 1e-12 && std::fabs(q) <= 1e-12)
            return;
        const double sysFreq = z_.Header.SysFreq;
        const double omega = sysFreq * 2 * std::numbers::pi;
        // w is V squared over the squared apparent power, so R = w * P and X = w * Q. P = 3, Q =
        // 4, V = 10 give w = 4, R = 12 and X = 16 ohms, written as it is with Xopt or as about
        // 50.9 mH at 50 Hz without. Q = -4 with Copt gives 1e6 / 16 = 62500 uS.
        const double w = v * v / (p * p + q * q);
        const double h = q > 0 ? (z_.Header.Xopt != 0 ? 1.0 : 1000 / omega) : (z_.Header.Copt != 0 ? 1e6 : 1e6 / omega);
        const double r = w * p;
        const double x = q > 0 ? q * h * w : q < 0 ? -h / w / q : 0.0;
        // A system frequency of 0 without Xopt or Copt, or zero voltage with negative Q, leads to
        // infinity or to no number; the deck stops here before such a value reaches a field.
        if (!std::isfinite(r) || !std::isfinite(x))
            throw EDeckError(("The constant-impedance load " + name_ + " at node " + N(1, 1).trimmed() +
                              QStringLiteral(": no impedance follows from P = %1, Q = %2, V = %3 at %4 Hz")
                                  .arg(p)
                                  .arg(q)
                                  .arg(v)
                                  .arg(sysFreq))
                                 .toStdString());
        const QString mid = is("PQU_PHASOR") ? QStringLiteral("NAME  PHASOR") : QString();
        for (int k = 1; k <= legs; ++k) {
            const QString n2 = pqu ? N(k, 2) : N(k % 3 + 1, 1);
            // The sign of Q decides between L and C, and the other stays null; with Q = 0 the card
            // ends after R.
            Values values{V(w_, true, r, QStringLiteral("R of phase %1").arg(k)), {}, {}};
            if (q > 0)
                values.L = V(w_, true, x, QStringLiteral("L of phase %1").arg(k));
            else if (q < 0)
                values.C = V(w_, true, x, QStringLiteral("C of phase %1").arg(k));
            branch(N(k, 1), n2, mid, values);
        }
    }

    void cigre()
    {
        out_.WriteLine(blanks(8) + QStringLiteral("<LOAD> CIGRE A,B,C") + D(1, 16) + D(2, 16) + D(3, 16));
        // Both forms fill columns 9 to 26, the single-phase one with blanks, so that items 4 to 6
        // start in column 27 either way.
        const QString nodes = is("CIGRE_3") ? QStringLiteral("<LOAD3") + N(2, 1) + N(3, 1)
                                            : QStringLiteral("<LOAD>") + blanks(12);
        out_.WriteLine(withOut(QStringLiteral("  ") + N(1, 1) + nodes + D(4, 16) + D(5, 16) + D(6, 16)));
    }

    void tacsControlled(bool capacitor)
    {
        for (int k = 1; k <= phases(); ++k) {
            if (capacitor)
                branch(N(k, 1), N(k, 2), {}, {D(1, 6), {}, D(2, 6)}, true, 6);
            else
                branch(N(k, 1), N(k, 2), {}, {D(1, 6), D(2, 6), {}}, true, 6);
            // The blanks put the control name under the field it governs on the branch card
            // before: columns 33 to 38 for L, 39 to 44 for C. TOLERANCE= then starts in column 45
            // for both.
            QString card = QStringLiteral("  TACS CONTROL") + blanks(capacitor ? 24 : 18) + N(k, 3);
            if (d(3) != 0)
                card += (capacitor ? QString() : blanks(6)) + QStringLiteral("TOLERANCE=") + D0(3, 6);
            out_.WriteLine(card);
        }
    }

    void type94()
    {
        const auto* m = dynamic_cast<const TRorazodModel*>(&c_);
        const int variant = m ? m->ModelVariant : 0;
        const bool norton = variant == 2;
        const bool transmission = variant == 3;
        static const char* const words[] = {"THEV", "ITER", "NORT", "NORT"};
        QString model = c_.Id;
        // Either kind of slash may separate folders. Without one both searches give -1 and the cut
        // starts at 0; lib/arrest.mod ends up as ARREST.
        model = model.mid(std::max(model.lastIndexOf(u'/'), model.lastIndexOf(u'\\')) + 1);
        if (const int dot = model.lastIndexOf(u'.'); dot >= 0)
            model.truncate(dot);
        model = model.toUpper().leftJustified(6, u' ');
        const QString word = QLatin1String(variant >= 0 && variant <= 3 ? words[variant] : words[0]);

        const int nodePhases = std::max(1, c_.GetNodeNumPhases(1));
        out_.WriteLine(withOut(QStringLiteral("94") + N(1, 1) + (norton ? blanks(6) : N(1, 2)) + model + word));
        // Further phases repeat the type number and nodes but not the model name and word, which
        // stand on the first card.
        for (int k = 2; k <= nodePhases; ++k)
            out_.WriteLine(withOut(QStringLiteral("94") + N(k, 1) + (norton ? QString() : N(k, 2))));
        for (int i = 1; i <= c_.DataCount(); ++i) {
            const TData* item = c_.GetData(i);
            const QString itemName = item ? item->Name.get().toUpper().left(6) : QString();
            out_.WriteLine(QStringLiteral(" >DATA  ") + itemName.leftJustified(6, u' ') + D0(i, 10));
        }
        auto connected = [this](int n) { return c_.IsNodeReferenced(n) || c_.IsNodeUserNamed(n); };
        const bool needed = norton         ? connected(2) || connected(3)
                            : transmission ? connected(3) || connected(4) || connected(5) || connected(6)
                                           : connected(3) || connected(4) || connected(5);
        // If none of the variant's control nodes is referenced or named by the user, both groups
        // are left out. Once one is, each group is written in full, and an unconnected node gives
        // cards with the bare key, so the order of entries still tells which is which.
        if (needed) {
            auto group = [&](const char* key, int node) {
                for (int k = 1; k <= nodePhases; ++k)
                    out_.WriteLine(QLatin1String(key) + (connected(node) ? N(k, node) : QString()));
            };
            group(" >SSV   ", norton ? 2 : 3);
            if (!norton)
                group(" >SSV   ", 4);
            group(" >SSI   ", norton ? 3 : 5);
            if (transmission)
                group(" >SSI   ", 6);
        }
        out_.WriteLine(QStringLiteral(" >END"));
    }

    TZodFile& z_;
    TRorazodComp& c_;
    TCardStream& out_;
    TCardStream& curr_;
    TCardStream& volt_;
    const int w_;
    const QString name_;
};

} // namespace

void WriteBranchCards(TZodFile& z, TCardStream& cards, TCardStream& curr, TCardStream& volt)
{
    BranchWriter(z, cards, curr, volt).Write();
}

} // namespace rz
