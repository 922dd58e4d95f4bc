// The hybrid transformer: its core branches with their loss resistors and
// flux measurements, the winding resistances, the inverse inductance matrix
// [A] and the capacitance matrix [C], all formatted from the stored record.
#include "deck/transformers/TransformerCards.h"

#include "services/CardFields.h"
#include "deck/ComponentFields.h"
#include "model/Components.h"
#include "transformers/TransformerChecks.h"
#include "transformers/TransformerRecords.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace rz {

using transformers::tBasedOn;
using transformers::tCurve;
using transformers::tXFMR;

namespace {

using cards::F;
using cards::Fb;
using cards::blanks;
// Maps phase 1 to A, 2 to B and 3 to C, since character 64 stands just before A. The phase must be
// 1..3; wrapPhase brings a shifted phase back into that range.
QChar phaseLetter(int p) { return QChar(char16_t(64 + p)); }

const QString kDashes = QStringLiteral("C ") + QString(70, u'-');

// The winding node table of the hybrid transformer: start and end node of
// positions 1..4.
constexpr std::array<int, 8> kXfmrTable{1, 3, 2, 4, 5, 6, 9, 10};

// A Y winding reaches its shift by the phase its ends take and, for the
// odd multiples of 60 degrees, by lying reversed between its nodes; shifts
// pair as 0 and 30, 60 and 90 ... 300 and 330.
bool yReversed(int shift)
{
    // Expects a shift already brought into 0..359, as WindingNodePair does before asking. At 180
    // and 210 the reversal alone does the work, because yOffsets leaves both phases unchanged
    // there.
    return shift == 60 || shift == 90 || shift == 180 || shift == 210 || shift == 300 || shift == 330;
}

// (d1, d2) of a Y and of a D winding by phase shift.
std::pair<int, int> yOffsets(int shift)
{
    // The first offset belongs to the node named first in the pair, after any reversal, so in
    // effect the start node moves and the end keeps its phase. At 120 the start comes first and
    // takes phase + 2; at 60 the winding is reversed, the start comes second and takes phase + 1
    // through d2.
    switch (shift) {
    case 60:
    case 90: return {0, 1};
    case 120:
    case 150: return {2, 0};
    case 240:
    case 270: return {1, 0};
    case 300:
    case 330: return {0, 2};
    default: return {0, 0};
    }
}

std::pair<int, int> dOffsets(int shift)
{
    // Both ends of a delta leg lie on the start node, so the two offsets choose which two phases
    // the leg spans. For phase 1, shift 30 gives A to B, 210 gives B to A, and the default, which
    // serves 0 and 330, gives A to C.
    switch (shift) {
    case 30:
    case 60: return {0, 1};
    case 90:
    case 120: return {2, 1};
    case 150:
    case 180: return {2, 0};
    case 210:
    case 240: return {1, 0};
    case 270:
    case 300: return {1, 2};
    default: return {0, 2};
    }
}

// One subtraction is enough because a phase of 1..3 plus an offset of at most 2 never passes 5:
// phase 3 with offset 2 gives 5, which wraps to 2.
int wrapPhase(int p) { return p > 3 ? p - 3 : p; }

// Writes the cards of one transformer and is meant for a single Write. It keeps references to the
// streams, the running number and the record, so these must outlive it. Two numbers matter: n_
// stays fixed for the names of this transformer, while trafoNo_ moves on as zigzag windings need
// internal nodes.
class XfmrWriter {
public:
    XfmrWriter(TZodFile& z, TCardStream& br, TCardStream& sw, TCardStream& ctl, uint32_t& trafoNo,
               const tXFMR& x)
        : z_(z), c_(*z.Cmp), fields_(z, *z.Cmp), br_(br), sw_(sw), ctl_(ctl), trafoNo_(trafoNo), x_(x)
    {
    }

    void Write()
    {
        // Runs before the number is raised and before a card is written, so a refused record
        // leaves the streams and the numbering as they were.
        check();
        ++trafoNo_;
        n_ = trafoNo_;
        if (x_.CoreBasedOn != tBasedOn::tbOmit)
            core();
        // A large resistance from node 7 to ground in each phase. It is written even when the core
        // is omitted, because the core slot of [A] still ends on node 7 and would otherwise have
        // no path to ground there.
        for (int p = 1; p <= phases(); ++p)
            br_.WriteLine("  " + N(7, p) + blanks(18) + F(6, 1.0e7));
        // Decides two things in [A]: whether the wide-field format is already switched on, and
        // whether the windings start at the inner XYZ nodes behind their resistances or at the
        // terminals themselves.
        const bool withR = x_.RBasedOn != tBasedOn::tbOmit;
        if (withR)
            resistances();
        inverseInductances(withR);
        if (x_.CBasedOn != tBasedOn::tbOmit)
            capacitances();
        // Ends the wide-field format once for all the matrix blocks. It was switched on by
        // resistances() or, without them, by inverseInductances().
        br_.SwitchVintage(false, QStringLiteral("$VINTAGE, 0,"));
    }

private:
    QString N(int node, int phase) const { return c_.GetNodeName(node, phase, true); }
    // Gives a six-character name that fills one node field: with n_ = 12 and the letter A it is
    // T0012A. It is built from n_ and not trafoNo_, so core names stay the same while zigzag
    // windings advance the counter.
    QString T(QChar letter) const { return "T" + IntToZeroPadded(n_, 4) + letter; }
    QString T(int phase) const { return T(phaseLetter(phase)); }
    int windings() const { return x_.NumWindings; }
    int phases() const { return x_.NumPhases; }
    [[noreturn]] void fail(const QString& why) const { fields_.Fail(why); }

    // The record's bounds, so that nothing is read past its arrays.
    void check() const
    {
        if (phases() != 1 && phases() != 3)
            fail(QStringLiteral("a hybrid transformer has 1 or 3 phases, not %1").arg(phases()));
        if (windings() < 2 || windings() > 4)
            fail(QStringLiteral("a hybrid transformer has 2 to 4 windings, not %1").arg(windings()));
        // A zigzag winding takes two slots per phase in [A], one for each half, so it is counted
        // once more here. This count must agree with the slot list built in inverseInductances().
        // Three windings with one zigzag need 3 + 1 + 1 = 5 slots, which makes order 15 for three
        // phases.
        int zigzags = 0;
        for (int k = 0; k < windings(); ++k) {
            if (x_.Coupl[size_t(k)] > 3)
                fail(QStringLiteral("winding %1 has the unknown connection code %2").arg(k + 1).arg(x_.Coupl[size_t(k)]));
            if (x_.Coupl[size_t(k)] == 3)
                ++zigzags;
        }
        const int slotCount = windings() + zigzags + 1;
        if (slotCount * phases() > transformers::kXfmrMatrixOrder)
            fail(QStringLiteral("%1 phases of %2 windings, zigzag halves and core need a matrix of order %3; the "
                                "record holds %4")
                     .arg(phases())
                     .arg(windings())
                     .arg(slotCount * phases())
                     .arg(transformers::kXfmrMatrixOrder));
        for (int c = 0; c < 4; ++c)
            if (x_.Core.Saturation[size_t(c)].Count > 10)
                fail(QStringLiteral("magnetising curve %1 holds more than 10 points").arg(c + 1));
        // What the built-in solver takes of a stored model, the engine takes:
        // a model of negative energy (one stored before the build held to
        // it) is refused on both roads by one rule.
        if (const auto fault = transformers::XfmrModelFault(x_, slotCount * phases()))
            fail(QString::fromStdString(fault.Message));
    }

    // --- the core ---
    void core()
    {
        br_.WriteLine(kDashes);
        br_.WriteLine(QStringLiteral("C Nonlinear core representation"));
        br_.WriteLine(kDashes);
        // A single-phase transformer has one core winding (the [A] matrix
        // holds one core slot) and one core node: one leg, and no yokes or
        // outer legs that would join its phase to itself.
        const int o1 = x_.Core.CurrentOutput >= 1 ? 1 : 0;
        // The curve 1 branches run from node 7 to the transformer's own T node of the same phase,
        // the same pair that the core slot of [A] uses. That shared pair is what joins the core to
        // the windings.
        for (int p = 1; p <= phases(); ++p)
            branchAndLoss(N(7, p) + T(p), 1, o1);
        // The class card goes out here once. The later flux() calls need FluxOutput equal to 2,
        // which also passes this test, so their control cards always follow it.
        if (x_.Core.FluxOutput >= 1) {
            ctl_.WriteLine(QStringLiteral("/TACS"));
            static const char16_t letters[3] = {u'U', u'V', u'W'};
            for (int p = 1; p <= phases(); ++p)
                flux(N(7, p), T(p), QChar(letters[p - 1]));
        }
        const int type = x_.TypeOfCore;
        if (type == 0 || phases() == 1)
            return;
        // An output setting of 1 covers the curve 1 branches alone; 2 extends it to the remaining
        // core branches.
        const int o2 = x_.Core.CurrentOutput == 2 ? 1 : 0;
        const bool allFlux = x_.Core.FluxOutput == 2;
        const double rd = dampingResistance();
        const QString n8 = N(8, 1), ground = blanks(6);
        if (type == 1 || type == 2) {
            branchAndLoss(N(7, 2) + n8, 2, o2);
            branchAndLoss(N(7, 3) + n8, 2, o2);
            if (allFlux) {
                flux(N(7, 2), n8, u'X');
                flux(N(7, 3), n8, u'Y');
            }
        } else {
            for (int p = 1; p <= 3; ++p)
                branchAndLoss(N(7, p) + T(p), 2, o2);
        }
        // Type 1 ties node 8 to node 7 of phase 1 and to ground through tiny resistances, in the
        // very places where type 2 puts branches of curve 3. The rest of the network is the same
        // for both types.
        if (type == 1) {
            br_.WriteLine("  " + N(7, 1) + n8 + blanks(12) + F(6, 1e-6));
            br_.WriteLine("  " + ground + n8 + blanks(12) + F(6, 1e-6));
        } else if (type == 2) {
            branchAndLoss(N(7, 1) + n8, 3, o2);
            branchAndLoss(ground + n8, 3, o2);
            if (allFlux) {
                flux(N(7, 1), n8, u'Z');
                flux(ground, n8, u'Q');
            }
        } else {
            branchAndLoss(N(7, 1) + T(1), 3, o2);
            branchAndLoss(N(7, 3) + T(3), 3, o2);
            branchAndLoss(N(7, 1) + N(7, 2), 4, o2);
            branchAndLoss(N(7, 2) + N(7, 3), 4, o2);
            if (allFlux) {
                flux(N(7, 1), N(7, 2), u'X');
                flux(N(7, 2), N(7, 3), u'Y');
            }
        }
        // A card template: %1 takes the twelve characters of a node pair. Formatting the
        // resistance once means its field is checked once, not for every link.
        const QString r = "  %1" + blanks(12) + V(6, rd, QStringLiteral("damping R of the core"));
        // For types 1 and 2 the links join the phases into a chain: the T node of phase 1 to node
        // 7 of phase 2, that of phase 2 to node 7 of phase 3, and that of phase 3 to ground. Each
        // link carries two thirds of the zero-sequence inductance, so a stored 3 gives 2 per link.
        // The floor of 1e-6 keeps the inductance from being zero or negative.
        if (type == 1 || type == 2) {
            const double l0 = x_.Core.ZeroInductance <= 1e-6 ? 1e-6 : double(x_.Core.ZeroInductance);
            const QString l = V(6, 2.0 / 3.0 * l0, QStringLiteral("zero-sequence L of the core"));
            br_.WriteLine(r.arg(T(1) + N(7, 2)) + l);
            br_.WriteLine(r.arg(T(2) + N(7, 3)) + l);
            br_.WriteLine(r.arg(T(3) + ground) + l);
        } else {
            br_.WriteLine(r.arg(T(1) + T(2)));
            br_.WriteLine(r.arg(T(2) + T(3)));
        }
    }

    double dampingResistance() const
    {
        // A stored value other than zero wins. Otherwise the result is one hundredth of the
        // reactance on the last segment of curve 1, where X is flux and Y is current. A flux rise
        // of 0.1 over a current rise of 10 at 50 Hz gives 0.01 * 314.16 / 100 = 0.0314. With fewer
        // than two points there is no slope and the result is 0.
        if (x_.Core.DampingResistance != 0)
            return x_.Core.DampingResistance;
        const tCurve& c = x_.Core.Saturation[0];
        const int m = c.Count;
        if (m < 2)
            return 0;
        const double dy = c.Y[size_t(m - 1)] - c.Y[size_t(m - 2)];
        if (dy == 0)
            fail(QStringLiteral("the damping resistance follows from the last slope of curve 1, whose last two "
                                "currents are equal"));
        return (c.X[size_t(m - 1)] - c.X[size_t(m - 2)]) / dy * 2 * std::numbers::pi * x_.Freq / 100;
    }

    void branchAndLoss(const QString& pair, int curve, int output)
    {
        // The inductive branch and its loss resistor lie in parallel across the same pair and use
        // the same curve number, counted from 1. The resistor is written even when the inductive
        // part has no card.
        coreBranch(pair, curve, output);
        coreLoss(pair, curve, output);
    }

    void coreBranch(const QString& pair, int curve, int output)
    {
        const tCurve& c = x_.Core.Saturation[size_t(curve - 1)];
        const int m = c.Count;
        // These accessors count points from 1, so X(m) and Y(m) are the last point. X holds flux
        // and Y current, while point() writes the current first.
        auto X = [&](int i) { return c.X[size_t(i - 1)]; };
        auto Y = [&](int i) { return c.Y[size_t(i - 1)]; };
        const double la = x_.Core.FinalSlopeInductance;
        const QString digit = QString::number(output);
        int n = 0;
        auto point = [&](double i, double phi) {
            ++n;
            br_.WriteLine(V(16, i, QStringLiteral("current of point %1 of curve %2").arg(n).arg(curve)) +
                          V(16, phi, QStringLiteral("flux of point %1 of curve %2").arg(n).arg(curve)));
        };
        // One point cannot describe saturation, so the branch becomes a linear inductance of flux
        // over current, times 1000 for mH. A flux of 0.5 at 2 A gives 250. A zero current gives no
        // card at all, which also avoids the division by zero.
        if (m <= 1) {
            if (Y(1) == 0)
                return;
            const double x1 = X(1) <= 1e-6 ? 1e-6 : X(1);
            br_.WriteLine("  " + pair + blanks(18) +
                          V(6, 1000 * x1 / Y(1), QStringLiteral("L of curve %1").arg(curve)));
            return;
        }
        const int kind = x_.Core.TypeInductance;
        if (kind == 2) {
            // The loop formulas below read points m - 1 and m - 2, so a shorter curve would reach
            // before its first point.
            if (m < 3)
                fail(QStringLiteral("the hysteresis loop of curve %1 needs three points or more").arg(curve));
            br_.WriteLine("96" + pair + blanks(12) + Fb(6, 8888) + Fb(6, 0) + Fb(6, 0) + blanks(35) + digit);
            const tCurve& loss = x_.Core.Losses[size_t(curve - 1)];
            // The share of the core loss that the hysteresis loop carries, stored as a percentage;
            // zero or less stands for one half. coreLoss() takes the same share out of the
            // parallel resistor.
            const double h = x_.Core.HystLoss > 0 ? x_.Core.HystLoss / 100.0 : 0.5;
            // The loss point is taken to belong to the middle of the curve, for example point 5 of
            // 9 or of 10. The squared flux ratio carries that loss up to the flux of point m - 1,
            // where the loop closes.
            const int k = (m + 1) / 2;
            const double ratio = X(m - 1) / X(k);
            const double P = h * loss.X[0] * loss.Y[0] * ratio * ratio;
            // D is half the loop's width in current. The loop is 2D wide up to the flux X(m-2) and
            // narrows to nothing at X(m-1), so its area is 2D * (X(m-1) + X(m-2)). Setting that
            // equal to the energy per cycle, P / Freq, gives this line. With P = 100, 50 Hz and a
            // flux sum of 2, D is 0.5 and the area 2, which is 100 / 50.
            const double D = P / (2 * x_.Freq) / (X(m - 1) + X(m - 2));
            if (x_.Core.FinalSeg)
                point(-2 * Y(m), -X(m) - la * Y(m) / 1000);
            // The points run from negative to positive saturation and describe one side of the
            // loop. The two outermost points at each end carry no D, since the loop is closed
            // there; the inner ones are moved by +D on both the negative and the positive half.
            point(-Y(m), -X(m));
            point(-Y(m - 1), -X(m - 1));
            for (int i = m - 2; i >= 1; --i)
                point(D - Y(i), -X(i));
            for (int i = 1; i <= m - 2; ++i)
                point(Y(i) + D, X(i));
            point(Y(m - 1), X(m - 1));
            point(Y(m), X(m));
            if (x_.Core.FinalSeg)
                point(2 * Y(m), X(m) + la * Y(m) / 1000);
        } else {
            br_.WriteLine((kind == 1 ? "93" : "98") + pair + blanks(12) +
                          V(6, Y(3), QStringLiteral("steady-state current of curve %1").arg(curve)) +
                          V(6, X(3), QStringLiteral("steady-state flux of curve %1").arg(curve)) + blanks(41) + digit);
            // The 93 curve is given its origin here, ahead of the stored points.
            if (kind == 1)
                point(0, 0);
            for (int i = 1; i <= m; ++i)
                point(Y(i), X(i));
            // The optional last segment doubles the last current and raises the flux by the
            // final-slope inductance, in mH, times that current. With a last point of 100 A and
            // flux 50 and an inductance of 2, the added point is 200 A and 50.2.
            if (x_.Core.FinalSeg)
                point(2 * Y(m), X(m) + la * Y(m) / 1000);
        }
        // The value 9999 ends the list of points.
        br_.WriteLine(F(16, 9999));
    }

    void coreLoss(const QString& pair, int curve, int output)
    {
        const tCurve& l = x_.Core.Losses[size_t(curve - 1)];
        // The resistance comes from the first point of the loss curve. Without a positive current
        // there is no loss to represent, and 1e9 leaves the branch practically open.
        double r = l.Y[0] > 0 ? l.X[0] / l.Y[0] : 1e9;
        // The hysteresis loop already carries the share h of the loss, so the resistor is raised
        // until it carries the remaining 1 - h: at one half it doubles. The cap of 0.9999 keeps
        // the divisor above zero.
        if (x_.Core.TypeInductance == 2 && x_.Core.FrolichOrder >= 0) {
            double h = x_.Core.HystLoss / 100.0;
            if (h <= 0)
                h = 0.5;
            else if (h >= 1)
                h = 0.9999;
            r /= 1 - h;
        }
        // The blanks place the output digit in column 80, as on the nonlinear branch cards: 2 + 12
        // + 12 + 6 + 47 = 79 columns come before it.
        br_.WriteLine("  " + pair + blanks(12) + V(6, r, QStringLiteral("loss R of curve %1").arg(curve)) + blanks(47) +
                      QString::number(output));
    }

    void flux(const QString& a, const QString& b, QChar letter)
    {
        const QString c = T(letter);
        const QString d = "F" + IntToZeroPadded(n_, 4) + letter;
        // The flux is measured as a current. The 1e9 stands in the inductance field, so this
        // branch integrates the voltage from a to b while drawing almost nothing, and the
        // measuring switch in series with it hands the current to the control section under the
        // same node name.
        br_.WriteLine("  " + a + c + blanks(18) + F(6, 1e9));
        // Unsorted, the switch section file follows the branch cards
        // without a class card of its own.
        if (!z_.Header.SortByCard && !switchClass_)
            sw_.WriteLine(QStringLiteral("/SWITCH"));
        switchClass_ = true;
        z_.SwitchPresent = true;
        sw_.WriteLine("  " + c + b + blanks(40) + QStringLiteral("MEASURING"));
        ctl_.WriteLine("91" + c);
        // The reactance of the measuring inductance at system frequency. With Xopt 0 the card's
        // 1e9 is in mH, thus 1e6 H, and must be multiplied by 2 pi f; otherwise the card already
        // gives ohms.
        const double k1 = z_.Header.Xopt == 0 ? 2 * std::numbers::pi * 1e6 * z_.Header.SysFreq : 1e9;
        int w = x_.WindingIndex(1);
        if (w < 1 || w > windings())
            w = 1;
        // Finds the peak voltage across the winding, with the rating in kV. A delta winding sees
        // the full rated voltage, the others the rating over the square root of 3: 10 kV in Y
        // gives about 8165 V. Dividing k1 by this peak makes the output 1 at rated sinusoidal
        // voltage and system frequency.
        const double s = x_.Coupl[size_t(w - 1)] == 1 ? 1 : std::sqrt(3.0);
        const double vp = std::sqrt(2.0) * 1000 * x_.Ur[size_t(w - 1)] / s;
        if (vp == 0)
            fail(QStringLiteral("the flux output is scaled by the rated voltage of winding 1, which is 0"));
        ctl_.WriteLine("98" + d + "  = " + V(12, k1 / vp, QStringLiteral("flux output factor")) + "*" + c);
        ctl_.WriteLine("33" + d);
    }

    // --- the windings ---
    void resistances()
    {
        br_.WriteLine(kDashes);
        br_.WriteLine(QStringLiteral("C [R] matrix"));
        br_.WriteLine(kDashes);
        br_.SwitchVintage(true, QStringLiteral("$VINTAGE, 1,"));
        const bool foster = x_.RFReqDep != 0;
        // Inductances on the following cards are read in mH whatever the deck's own setting; the
        // closing card with -1 brings that setting back.
        if (foster)
            br_.WriteLine(QStringLiteral("$UNITS, 0, 0"));
        for (int k = 1; k <= windings(); ++k) {
            const int s = kXfmrTable[size_t(2 * k - 2)];
            const auto& R = x_.R[size_t(k - 1)];
            for (int p = 1; p <= phases(); ++p) {
                const QString np = N(s, p);
                // The winding's resistance lies between its terminal and an inner node with the
                // same name but X, Y or Z as phase letter. inverseInductances() starts the winding
                // from that inner node, which puts the two in series.
                const QString nx = SubstitutePhaseLetter(np, QStringLiteral("XYZ"));
                const auto r = [&](int j) {
                    return V(16, R[size_t(j)], QStringLiteral("R%1 of winding %2, phase %3").arg(j + 1).arg(k).arg(p));
                };
                if (!foster) {
                    br_.WriteLine("  " + np + nx + blanks(12) + r(0));
                    continue;
                }
                // The frequency-dependent resistance is a chain from the terminal to the inner
                // node: R1, then R2 parallel to an inductance, then R3 parallel to another, then a
                // last inductance in series. The letters O..W name the joints. Values after 28
                // blanks fall in the inductance field, those after 12 in the resistance field.
                const QString no = SubstitutePhaseLetter(np, QStringLiteral("OPQ"));
                const QString nr = SubstitutePhaseLetter(np, QStringLiteral("RST"));
                const QString nu = SubstitutePhaseLetter(np, QStringLiteral("UVW"));
                br_.WriteLine("  " + np + no + blanks(12) + r(0));
                br_.WriteLine("  " + no + nr + blanks(12) + r(1));
                br_.WriteLine("  " + no + nr + blanks(28) + r(3));
                br_.WriteLine("  " + nr + nu + blanks(12) + r(2));
                br_.WriteLine("  " + nr + nu + blanks(28) + r(4));
                br_.WriteLine("  " + nu + nx + blanks(28) + r(5));
            }
        }
        if (foster)
            br_.WriteLine(QStringLiteral("$UNITS, -1, -1"));
    }

    QString pair(int phase, int k, int connection, int position, const QString& first, bool zigzagEnd = false)
    {
        // The winding number k picks the phase shift, while position may be negative to ask for
        // the second half of a zigzag winding; the two must therefore be passed separately.
        return WindingNodePair(c_, phase, trafoNo_, kXfmrTable, int(std::lround(x_.PhaseShift[size_t(k - 1)])),
                               connection, position, first, QStringLiteral("ABC"), zigzagEnd);
    }

    // One slot of a phase in [A]: a winding position, the second half of a
    // zigzag winding, or the core (k = 0).
    struct Slot {
        int k;
        bool secondHalf;
        int zigzag; // 1-based number of the zigzag winding, else 0
    };

    void inverseInductances(bool withR)
    {
        br_.WriteLine(kDashes);
        br_.WriteLine(QStringLiteral("C [A] matrix"));
        br_.WriteLine(kDashes);
        if (!withR)
            br_.SwitchVintage(true, QStringLiteral("$VINTAGE, 1,"));
        br_.WriteLine(QStringLiteral("  USE AR"));
        std::vector<Slot> slotList;
        int zigzags = 0;
        for (int k = 1; k <= windings(); ++k) {
            if (x_.Coupl[size_t(k - 1)] == 3) {
                ++zigzags;
                slotList.push_back({k, false, zigzags});
                slotList.push_back({k, true, zigzags});
            } else {
                slotList.push_back({k, false, 0});
            }
        }
        // The core comes last in each phase, after the windings and zigzag halves. Rows of the
        // stored matrix follow this order, so the list must not be rearranged.
        slotList.push_back({0, false, 0});
        const int f = int(slotList.size());
        const uint32_t start = trafoNo_;
        const QString first = withR ? QStringLiteral("XYZ") : QStringLiteral("ABC");
        for (int i = 1; i <= phases() * f; ++i) {
            // Rows run through the slots of phase 1, then phase 2, then phase 3. With four slots
            // per phase, row 6 is phase 2 and its second slot.
            const int P = (i - 1) / f + 1;
            const Slot& s = slotList[size_t((i - 1) % f)];
            QString nodes;
            if (s.k == 0) {
                // For core type 4 the middle phase's core winding is written with its ends
                // exchanged, which reverses its polarity against the outer two.
                nodes = x_.TypeOfCore == 4 && P == 2 ? T(2) + N(7, 2) : N(7, P) + T(P);
            } else if (s.zigzag == 0) {
                nodes = pair(P, s.k, x_.Coupl[size_t(s.k - 1)], s.k, first);
            } else {
                // The g-th zigzag winding's halves meet at T{n+g}.
                trafoNo_ = start + uint32_t(s.zigzag) - 1;
                // WindingNodePair raises the number itself before using it, hence the value one
                // lower set above. Rewinding afterwards lets both halves and every phase of a
                // winding arrive at the same number. The connection 4 passed for the second half
                // has no effect, as a negative position forces zigzag there.
                nodes = s.secondHalf ? pair(P, s.k, 4, -s.k, first) : pair(P, s.k, 3, s.k, first);
                trafoNo_ = start;
            }
            const auto& row = x_.A[size_t(i - 1)];
            const auto a = [&](int j) { return V(16, row[size_t(j - 1)], QStringLiteral("A(%1,%2)").arg(i).arg(j)); };
            // The matrix is symmetric, so a row is written up to its diagonal, with further
            // elements on continuation cards that leave the first 26 columns blank. The zero
            // beside each element is the resistance, which has branches of its own where it is
            // given.
            br_.WriteLine(IntToZeroPadded(i, 2) + nodes + blanks(12) + a(1) + F(16, 0));
            for (int j = 2; j <= i; ++j)
                br_.WriteLine(blanks(26) + a(j) + F(16, 0));
        }
        br_.WriteLine(QStringLiteral("  USE RL"));
        // Counts one number for each zigzag winding as used, so that a later transformer does not
        // repeat these internal node names.
        trafoNo_ = start + uint32_t(zigzags);
    }

    void capacitances()
    {
        br_.WriteLine(kDashes);
        br_.WriteLine(QStringLiteral("C [C] matrix"));
        br_.WriteLine(kDashes);
        br_.WriteLine(QStringLiteral("$UNITS, 0, 0"));
        br_.WriteLine(QStringLiteral("C First half at the start of the windings"));
        capacitanceHalf(false);
        br_.WriteLine(QStringLiteral("C Second half at the end of the windings"));
        capacitanceHalf(true);
        br_.WriteLine(QStringLiteral("$UNITS, -1, -1"));
    }

    void capacitanceHalf(bool atEnd)
    {
        const int nw = windings();
        const uint32_t start = trafoNo_;
        const QString abc = QStringLiteral("ABC");
        for (int i = 1; i <= phases() * nw; ++i) {
            // Unlike [A], this matrix has one row per winding and phase, with no core slot and no
            // second zigzag half. With two windings, row 3 is phase 2, winding 1.
            const int P = (i - 1) / nw + 1;
            const int k = (i - 1) % nw + 1;
            const auto& row = x_.C[size_t(i - 1)];
            // A large resistance on the diagonal and zeros beside it keep the series path of these
            // branches to ground almost open, so that they act through their capacitance.
            auto rv = [&](int j) { return F(16, j == i ? 1e8 : 0.0); };
            int connection = x_.Coupl[size_t(k - 1)];
            // The end of a zigzag winding is needed here by name, but its zigzag pair would give
            // the internal node. Treating it as a Y winding yields the outer end instead.
            const bool zigzagEnd = atEnd && connection == 3;
            if (zigzagEnd)
                connection = 0;
            const QString nodes = pair(P, k, connection, k, abc, zigzagEnd);
            QString name = nodes.left(6);
            double c1 = row[0];
            if (atEnd) {
                const QString second = nodes.mid(6, 6);
                if (!second.trimmed().isEmpty())
                    name = second;
                else
                    c1 /= 2;
            }
            const auto cap = [&](int j, double x) { return Vb(16, x, QStringLiteral("C(%1,%2)").arg(i).arg(j)); };
            br_.WriteLine(IntToZeroPadded(i, 2) + name + blanks(18) + rv(1) + F(16, 0) + cap(1, c1));
            for (int j = 2; j <= i; ++j)
                br_.WriteLine(blanks(26) + rv(j) + F(16, 0) + cap(j, row[size_t(j - 1)]));
            // Undoes the number a zigzag winding raised in naming an internal node. Only the start
            // name of that pair is used here, so no new number is spent.
            trafoNo_ = start;
        }
    }

    // A number of the record in w columns, zero as "0.0" (V) or blanks (Vb):
    // reported when its field cannot carry it.
    QString V(int w, double x, const QString& item) { return z_.ComputedField(x, w, false, item); }
    QString Vb(int w, double x, const QString& item) { return z_.ComputedField(x, w, true, item); }

    TZodFile& z_;
    TRorazodComp& c_;
    TComponentFields fields_;
    TCardStream& br_;
    TCardStream& sw_;
    TCardStream& ctl_;
    uint32_t& trafoNo_;
    const tXFMR& x_;
    uint32_t n_ = 0;
    bool switchClass_ = false;
};

} // namespace

QString SubstitutePhaseLetter(const QString& name, const QString& letters)
{
    // A blank name stays six blanks, which keeps a grounded node grounded, and a name with another
    // last letter keeps it. With XYZ, BUS1E becomes BUS1Y: E is 69, and (69 - 65) mod 3 picks the
    // second letter.
    QString s = name.trimmed();
    if (!s.isEmpty()) {
        const char16_t last = s.back().unicode();
        if (last >= u'A' && last <= u'F' && letters.size() >= 3)
            s.back() = letters[(last - 65) % 3];
    }
    return s.leftJustified(6, u' ', true);
}

QString WindingNodePair(const TRorazodComp& c, int phase, uint32_t& trafoNo, std::span<const int> nodeTable,
                        int shift, int connection, int position, const QString& firstLetters,
                        const QString& secondLetters, bool zigzagEnd)
{
    // The connection is first turned into two nodes u and v and two phase offsets, and only then
    // into names. The refusals come before the naming, so a refused pair leaves trafoNo unchanged.
    const bool secondHalf = position < 0;
    if (secondHalf)
        connection = 3;
    const int k = secondHalf ? -position : position;
    const int windings = int(nodeTable.size()) / 2;
    auto refuse = [&](const QString& why) -> void {
        throw EDeckError((DeckComponentName(&c) + ": " + why).toStdString());
    };
    if (k < 1 || k > windings)
        refuse(QStringLiteral("winding position %1 is outside the node table").arg(k));
    const int ns = nodeTable[size_t(2 * k - 2)], ne = nodeTable[size_t(2 * k - 1)];
    int u = ns, v = ne, d1 = 0, d2 = 0;
    bool internal = false;
    switch (connection) {
    case 0: {
        if (zigzagEnd) {
            // The end of a zigzag winding named as a Y winding's: the Y
            // table as it stood, whatever the zigzag's shift.
            if (shift == 90 || shift == 210 || shift == 330)
                std::swap(u, v);
            if (shift != 60 && shift != 180 && shift != 300)
                std::tie(d1, d2) = yOffsets(shift);
            break;
        }
        // A shift of a whole turn more or less is the same shift.
        const int y = (shift % 360 + 360) % 360;
        // Offsets exist for multiples of 30 degrees alone. The shift was normalised first, so -30
        // is handled as 330 and 390 as 30.
        if (y % 30 != 0)
            refuse(QStringLiteral("winding %1 is Y with the phase shift %2: a Y winding takes a multiple of 30 "
                                  "degrees")
                       .arg(k)
                       .arg(shift));
        if (yReversed(y))
            std::swap(u, v);
        std::tie(d1, d2) = yOffsets(y);
        break;
    }
    case 1:
        v = ns;
        // A whole turn more or less picks the same pair of lines.
        std::tie(d1, d2) = dOffsets((shift % 360 + 360) % 360);
        break;
    case 2: {
        // The auto chain: winding 1 from the first start to the second
        // start, winding 2 from there to the first end.
        if (k > 2 || nodeTable.size() < 3)
            refuse(QStringLiteral("an auto winding must be winding 1 or 2, not %1").arg(k));
        // With the hybrid transformer's table the chain is nodes 1, 2, 3: winding 1 lies between 1
        // and 2, winding 2 between 2 and 3, and they share node 2 as the tap.
        const int chain[3] = {nodeTable[0], nodeTable[2], nodeTable[1]};
        u = chain[k - 1];
        v = chain[k];
        break;
    }
    case 3:
        internal = true;
        if (secondHalf) {
            u = ne;
        } else {
            u = ns;
            // The first half ends on the internal node of another phase, the second half on that
            // of its own, which links the halves across phases. For phase 1 a shift of zero or
            // more meets the second half of phase B, a negative one that of phase C.
            d2 = shift < 0 ? 2 : 1;
        }
        break;
    default:
        refuse(QStringLiteral("winding %1 has the unknown connection code %2").arg(k).arg(connection));
    }
    const int p1 = wrapPhase(phase + d1), p2 = wrapPhase(phase + d2);
    // Letters other than "ABC" name the winding's own terminal where its
    // resistance lies in series with it: at whichever end the shift puts
    // the terminal, once (a delta takes it at its start, each leg its own),
    // and no other node (a neutral brought out keeps its name).
    const bool own = firstLetters != QLatin1String("ABC");
    const bool firstOwn = own && !secondHalf && u == ns;
    const bool secondOwn = own && !secondHalf && !firstOwn && !internal && v == ns;
    QString first = c.GetNodeName(u, p1, true);
    if (c.GetNodePhaseIndex(u) != 0 && firstOwn)
        first = SubstitutePhaseLetter(first, firstLetters);
    QString second;
    if (internal) {
        ++trafoNo;
        second = "T" + IntToZeroPadded(trafoNo, 4) + phaseLetter(p2);
    } else {
        second = c.GetNodeName(v, p2, true);
        if (c.GetNodePhaseIndex(v) != 0 && secondOwn)
            second = SubstitutePhaseLetter(second, firstLetters);
        else if (c.GetNodePhaseIndex(v) != 0 && connection == 0)
            second = SubstitutePhaseLetter(second, secondLetters);
    }
    return first.leftJustified(6, u' ', true) + second.leftJustified(6, u' ', true);
}

void WriteXfmrCards(TZodFile& z, TCardStream& branch, TCardStream& sw, TCardStream& control, uint32_t& trafoNo)
{
    // Both refusals come before the writer exists, so neither a wrong component class nor a
    // refused model leaves cards behind or uses up a transformer number.
    const auto* xfmr = dynamic_cast<const transformers::TXfmrComponent*>(z.Cmp);
    // The record comes with the hybrid transformer's component class.
    if (!xfmr)
        ThrowMissingWriter("TRorazodXFMR", z.Cmp);
    // A record whose data made no model has none to write: the deck never
    // takes an earlier record's (the model build's gate has passed every
    // model it keeps).
    const std::string why = xfmr->XfmrModelRefusal();
    if (!why.empty())
        TComponentFields(z, *z.Cmp).Fail(QString::fromStdString(why));
    XfmrWriter(z, branch, sw, control, trafoNo, xfmr->XfmrRecord()).Write();
}

} // namespace rz
