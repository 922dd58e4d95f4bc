// The ideal and saturable transformers, the BCTRAN punch text with the core
// nonlinearities added outside it, and the general saturable transformer of
// any winding connection; the hybrid transformer is handed on.
#include "deck/transformers/TransformerCards.h"
#include "deck/CardStream.h"

#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "deck/ComponentFields.h"
#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Variables.h"
#include "transformers/TransformerChecks.h"
#include "transformers/TransformerRecords.h"
#include "transformers/XfmrUtility.h"
#include "common/MathConstants.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace {

using rz::math::kPi;
// Writes the cards of one transformer component, from an ideal pair of windings to a BCTRAN model.
// Write() opens the branch section, and cards() reads the component's key and passes control to
// the routine that knows its layout. Saturable banks give phase 1 the full data and the curve;
// phases 2 and 3 refer to it by name. Those names come from a counter shared with the caller, so a
// routine has to advance it for the names it uses. A BCTRAN component is run first, its punch text
// copied, and the core then added outside it if asked for.
constexpr std::array<int, 6> kSatTable{1, 4, 2, 5, 6, 7};

using cards::F;
using cards::Fb;
using cards::blanks;
// Four digits make "TX" + T4(7) = "TX0007", six columns like a node name.
QString T4(uint32_t m) { return IntToZeroPadded(m, 4); }

class TransformerWriter {
public:
    // trafoNo is kept by reference, so numbers taken here are seen by the caller and are not given
    // out again for the next transformer.
    TransformerWriter(TZodFile& z, TCardStream& br, TCardStream& sw, TCardStream& ctl, uint32_t& trafoNo)
        : z_(z), c_(*z.Cmp), w_(z, *z.Cmp), br_(br), sw_(sw), ctl_(ctl), t_(trafoNo)
    {
    }

    void Write()
    {
        WriteListingOff(br_, c_.IsProtected(), [this] {
            if (!z_.Header.SortByCard)
                br_.WriteLine(QStringLiteral("/BRANCH"));
            else if (z_.Header.HighResolution)
                br_.SwitchVintage(false, QStringLiteral("$VINTAGE,0"));
            // Runs after the switch above, because the cards below are laid out in the narrow
            // six-column fields.
            cards();
        });
    }

private:
    QString N(int node, int phase = 1) const { return c_.GetNodeName(node, phase, true); }
    QString D6b(int k) const { return w_.Field(k, 6); }
    QString D6(int k) const { return w_.FieldZero(k, 6); }
    double v(int k) const { return c_.GetDataValue(k); }
    bool is(const char* name) const { return key_ == QLatin1String(name); }
    QString out() const { return QString::number(c_.Output); }
    [[noreturn]] void fail(const QString& why) const { w_.Fail(why); }
    void line(const QString& s) { br_.WriteLine(s); }

    // A divisor of a computed value that must not be 0.
    double nonZero(double x, const char* what) const
    {
        // Refuses infinity and NaN as well as 0, and returns the value so that it can stand
        // directly in a division.
        if (x == 0 || !std::isfinite(x))
            fail(QStringLiteral("%1 is 0, so the transformer's values cannot be computed").arg(QLatin1String(what)));
        return x;
    }

    void cards()
    {
        // Must come before the first is(), which compares with this field; the constructor leaves
        // it empty.
        key_ = w_.Key();
        if (c_.Kind == ckBctran)
            bctran();
        else if (is("TRAFO_I3") || is("TRAFO_I"))
            ideal(is("TRAFO_I3") ? 3 : 1);
        else if (is("TRAFO_S"))
            single(10, {{" 1", 1, 2, 4}, {" 2", 3, 4, 7}});
        else if (is("SATTRAFO1"))
            satTrafo1();
        else if (is("TRADD_3") || is("TRAYY_3") || is("TRAYD_3") || is("TRADY_3") || is("TRAYYD_3"))
            bank();
        else if (is("TRAYYH_3"))
            trayyh();
        else if (c_.Kind == ckXfmr)
            WriteXfmrCards(z_, br_, sw_, ctl_, t_);
        else if (is("SATTRAFO"))
            // Its layout is not SATTRAFO1's: another member of this kind
            // would have its items read as this one's.
            general();
        else
            w_.UnknownName("transformer");
    }

    // --- shared card shapes ---
    void head(int a, int b, int c, uint32_t n)
    {
        // With three six-column items and the six-column name, the 29 blanks bring the output
        // request to column 80.
        line("  TRANSFORMER " + blanks(12) + D6b(a) + D6b(b) + "TX" + T4(n) + D6b(c) + blanks(29) + out());
    }

    // r is the item that tells, when above 0, that the points are RMS values to be turned into
    // peak current and flux. Its number differs between layouts, so the caller passes it. Included
    // text gets no end card from here and must hold its own.
    void characteristic(int r)
    {
        if (c_.Nonlin.Include) {
            // Only the end is trimmed: the first card's leading blanks
            // place its numbers in their columns.
            WriteTextLines(br_, TrimmedRight(c_.DataString));
            return;
        }
        const int n = c_.Nonlin.PointCount();
        transformers::tOpenPoints points;
        for (const TPointD& p : c_.Nonlin.GetPointArray(n, 1))
            points.push_back({p.X, p.Y});
        if (v(r) > 0)
            transformers::RmsToPeakCurve(int(points.size()), points, z_.Header.SysFreq);
        int i = 0;
        for (const auto& p : points) {
            ++i;
            line(V(16, p.X, QStringLiteral("current of point %1").arg(i)) +
                 V(16, p.Y, QStringLiteral("flux of point %1").arg(i)));
        }
        line(blanks(12) + QStringLiteral("9999"));
    }

    // i is the first of three consecutive data items. With i = 0 just the label and nodes are
    // written, as a phase that refers to another takes its values from there.
    void winding(const QString& label, const QString& pair, int i = 0)
    {
        line(i ? label + pair + blanks(12) + D6b(i) + D6b(i + 1) + D6b(i + 2) : label + pair);
    }

    // m is the unit referred to and k the new one. The 18 blanks put the new name in columns 39 to
    // 44, the same place as in head().
    void reference(uint32_t m, uint32_t k) { line("  TRANSFORMER TX" + T4(m) + blanks(18) + "TX" + T4(k)); }

    // --- ideal ---
    void ideal(int phases)
    {
        // Data 1 against the fixed 1 of the second winding sets the ratio. Nodes 2 and 4 are read
        // without a phase, so the phases share these return nodes.
        for (int p = 1; p <= phases; ++p) {
            line(QStringLiteral("  IDEAL TRANSFORMER"));
            line(" 1" + N(1, p) + N(2) + blanks(24) + D6(1));
            line(" 2" + N(3, p) + N(4) + blanks(24) + F(6, 1));
        }
    }

    // --- single-phase saturable ---
    struct W {
        const char* label;
        int n1, n2, item;
    };
    // The number is taken before the head card, and the characteristic has to stand between the
    // head and the windings.
    void single(int r, std::initializer_list<W> windings)
    {
        const uint32_t n = ++t_;
        head(1, 2, 3, n);
        characteristic(r);
        for (const W& w : windings)
            winding(QLatin1String(w.label), N(w.n1) + N(w.n2), w.item);
    }

    void satTrafo1()
    {
        const uint32_t n = ++t_;
        head(1, 2, 3, n);
        characteristic(23);
        // Winding w uses nodes 2w - 1 and 2w and data 3w + 1 to 3w + 3: winding 3 has nodes 5 and
        // 6 and data 10 to 12. The check keeps the loop from asking for nodes the component does
        // not have.
        const int count = w_.R(22);
        if (2 * count > c_.NodeCount())
            fail(QStringLiteral("%1 windings need %2 nodes; the component has %3")
                     .arg(count)
                     .arg(2 * count)
                     .arg(c_.NodeCount()));
        for (int w = 1; w <= count; ++w)
            winding(" " + QString::number(w), N(2 * w - 1) + N(2 * w), 3 * w + 1);
    }

    // --- three-phase banks of single-phase transformers ---
    // The delta winding's pair of phase p (0-based) for a shift of +30 or
    // -30 degrees: its own phase and the next or the previous one.
    QString delta(int node, int p, bool plus) const
    {
        // For p = 0 a plus shift pairs phase 1 with phase 2, a minus shift phase 1 with phase 3;
        // the modulo closes the ring for the last phase.
        const int other = plus ? (p + 1) % 3 : (p + 2) % 3;
        return N(node, p + 1) + N(node, other + 1);
    }

    bool shiftPlus(int item) const
    {
        const double s = v(item);
        if (s != 30 && s != -30)
            fail(QStringLiteral("the phase shift of the delta winding must be 30 or -30, not %1").arg(s));
        return s == 30;
    }

    void bank()
    {
        const bool dd = is("TRADD_3"), yy = is("TRAYY_3"), yd = is("TRAYD_3"), dy = is("TRADY_3");
        // The item that marks RMS points moves with the layout: 10 after two windings without a
        // shift, 11 when item 10 is the shift, and 14 when a third winding takes 10 to 12 and the
        // shift 13.
        const int r = dd || yy ? 10 : (yd || dy ? 11 : 14);
        bool plus = true;
        // Checked before a number is taken or a card written, so a wrong shift leaves both
        // untouched.
        if (yd || dy)
            plus = shiftPlus(10);
        else if (!dd && !yy)
            plus = shiftPlus(13);
        const uint32_t n = ++t_;
        head(1, 2, 3, n);
        characteristic(r);
        for (int p = 0; p < 3; ++p) {
            // Phases 2 and 3 get the numbers n + 1 and n + 2 and refer back to n.
            if (p > 0)
                reference(n, ++t_);
            // Item 0 for the later phases makes winding() leave out the values, which the
            // reference supplies.
            const int items1 = p == 0 ? 4 : 0, items2 = p == 0 ? 7 : 0, items3 = p == 0 ? 10 : 0;
            const int P = p + 1;
            if (dd) {
                // P % 3 + 1 is the next phase: 1 to 2, 2 to 3, 3 to 1. Both windings are closed in
                // the same direction, which gives no shift between them.
                winding(" 1", N(1, P) + N(1, P % 3 + 1), items1);
                winding(" 2", N(2, P) + N(2, P % 3 + 1), items2);
            } else if (yy) {
                winding(" 1", N(1, P) + N(3), items1);
                winding(" 2", N(2, P) + N(4), items2);
            } else if (yd) {
                winding(" 1", N(1, P) + N(3), items1);
                winding(" 2", delta(2, p, plus), items2);
            } else if (dy) {
                // D-Y: the delta winding leads the other way round.
                winding(" 1", delta(1, p, !plus), items1);
                winding(" 2", N(2, P) + N(3), items2);
            } else {
                winding(" 1", N(1, P) + N(3), items1);
                winding(" 2", N(2, P) + N(4), items2);
                // The third winding is the delta on node 5; nodes 3 and 4 are the neutrals of the
                // two stars.
                winding(" 3", delta(5, p, plus), items3);
            }
        }
    }

    void trayyh()
    {
        const double sqrt3 = std::sqrt(3.0);
        // Five numbers are used in a row: n for the three-phase unit, n + 1 to n + 3 for the
        // phases and n + 4 for the inner star point. Starting from 0 that is TX0001, TX0002 to
        // TX0004 and X0005.
        const uint32_t n = ++t_;
        // Testing the whole product also covers items 9 and 13 for the divisions by them further
        // down.
        const double k0 = v(12) * v(10) / nonZero(6 * sqrt3 * v(13) * v(9), "item 9 or 13");
        const double ratio = v(4) / nonZero(v(3), "item 3");
        const double d = nonZero(27 * (1 - ratio * ratio * k0), "27 (1 - (item 4 / item 3)² K0)");
        const double p = 2 * kPi * v(4) * v(4) * v(12) / v(13);
        line("  TRANSFORMER THREE PHASE TX" + T4(n) + Vb(6, v(1) * p * 1e-6 / d, QStringLiteral("zero-sequence R")));
        const uint32_t n1 = ++t_;
        const double w = 2 * kPi * nonZero(v(1), "the frequency (item 1)");
        // Item 6 is turned from RMS to peak, and item 7 from a line voltage to the peak flux of
        // one phase: 11000 at 50 Hz gives 0.8165 * 11000 / 314.16, about 28.6.
        line("  TRANSFORMER " + blanks(12) + Vb(6, std::sqrt(2.0) * v(6), QStringLiteral("steady-state current")) +
             Vb(6, std::sqrt(2.0 / 3.0) * v(7) / w, QStringLiteral("steady-state flux")) +
             "TX" + T4(n1) + blanks(35) + out());
        characteristic(16);
        // The load loss is shared by three phases and two windings, hence the 6; the reactance is
        // halved in the same way by the 2 in the next line.
        const double rs = v(8) / (6 * v(9) * v(9));
        double ls = v(10) / (2 * sqrt3 * v(9));
        // With Xopt at 0 the deck takes inductance in mH, so the reactance is divided by the
        // angular frequency: 0.314 ohm at 50 Hz becomes 1 mH. Otherwise it stays in ohms.
        if (z_.Header.Xopt == 0)
            ls /= w * 0.001;
        // The squared ratio carries the values of winding 2 over to winding 1.
        const double a = ratio * ratio;
        const QString star = " X" + T4(n + 4);
        const QString n4 = N(4);
        line(" 1" + N(2, 1) + n4 + blanks(12) + Vb(6, a * rs, QStringLiteral("R of winding 1")) +
             Vb(6, a * ls, QStringLiteral("L of winding 1")) +
             Vb(6, v(4) / sqrt3 / 1000, QStringLiteral("voltage of winding 1")));
        // Winding 2 ends on the inner star point, not on a node of the component; the resistor at
        // the end of this method joins that point to node 3.
        line(" 2" + N(1, 1) + star + blanks(12) + Vb(6, rs, QStringLiteral("R of winding 2")) +
             Vb(6, ls, QStringLiteral("L of winding 2")) +
             Vb(6, v(3) / sqrt3 / 1000, QStringLiteral("voltage of winding 2")));
        // This p is the phase and hides the p computed above.
        for (int p = 2; p <= 3; ++p) {
            reference(n1, ++t_);
            line(" 1" + N(2, p) + n4);
            line(" 2" + N(1, p) + star);
        }
        line(QStringLiteral("C Magnetizing resistance added externally"));
        const double rp = v(7) * v(7) / nonZero(v(5), "item 5");
        const double rz = 3 * v(13) * v(13) / nonZero(v(11), "item 11");
        // Turns the phase and zero-sequence resistances into a coupled matrix with s on the
        // diagonal and m beside it, so that s - m = rp and s + 2m = rz. With rp = 900 and rz =
        // 300, s is 700 and m is -200.
        const QString s = Vb(6, (2 * rp + rz) / 3, QStringLiteral("magnetising R(1,1)")),
                      m = Vb(6, (rz - rp) / 3, QStringLiteral("magnetising R(1,2)"));
        const QString l0 = QStringLiteral("         0.0");
        // The three cards hold the lower triangle of the matrix row by row, with an inductance of
        // 0 after each resistance.
        line("51" + N(2, 1) + n4 + blanks(12) + s + l0);
        line("52" + N(2, 2) + n4 + blanks(12) + m + l0 + s + l0);
        line("53" + N(2, 3) + n4 + blanks(12) + m + l0 + m + l0 + s + l0);
        // Brings the counter to n + 4, the number already used for the star point, so that the
        // next transformer does not take it.
        ++t_;
        line(QStringLiteral("C Additional homopolar losses"));
        const double v3v2 = v(3) / nonZero(v(2), "item 2");
        // The winding resistance, carried over with the squared ratio of items 3 and 2, is taken
        // off because the windings already contain it.
        line("   X" + T4(n + 4) + N(3) + blanks(12) +
             Vb(6, v(14) / nonZero(v(15) * v(15), "item 15") - v(8) * v3v2 * v3v2 / 3,
                QStringLiteral("homopolar loss R")));
    }

    // --- BCTRAN ---
    void bctran()
    {
        // The cast is needed for the test data below; a component of another class has none and is
        // reported as having no writer.
        const auto* b = dynamic_cast<const transformers::TBctranComponent*>(&c_);
        // The test data come with the BCTRAN component class.
        if (!b)
            ThrowMissingWriter("TRorazodBCTRAN", &c_);
        if (!z_.Writers.RunBCTRAN)
            ThrowMissingWriter("RunBCTRAN", &c_);
        // When the run fails the user may choose Ignore, and the punch text the component holds is
        // then written. Without a user interface nobody can answer, so the deck is abandoned.
        if (!z_.Writers.RunBCTRAN(z_, c_)) {
            UiServices* ui = z_.Ui();
            // Test data no transformer has make no model: the field is named.
            const auto fault = transformers::CheckBctranData(b->BctranData());
            const std::string punchFault = b->ModelFault();
            // The reason shown is a fault in the test data if there is one, otherwise the model's
            // own message, otherwise just the component's id.
            const QString why = "(" + c_.Id + ")" +
                                (fault ? QLatin1Char('\n') + QString::fromStdString(fault.Message)
                                       : !punchFault.empty() ? QLatin1Char('\n') + QString::fromStdString(punchFault)
                                                             : QString());
            const ModalResult r =
                ui ? ShowMessageBox2(*ui, QStringLiteral("Failed to generate PCH file for BCTRAN model."), why,
                                     DlgType::Warning, mbAbort | mbIgnore)
                   : ModalResult::Abort;
            if (r != ModalResult::Ignore)
                fail(QStringLiteral("Failed to generate PCH file for BCTRAN model ") + QString(why).replace(u'\n', u' ') +
                     QStringLiteral(". The deck was abandoned."));
        }
        if (!c_.Comment.isEmpty())
            line("C " + c_.Comment);
        punch();
        const transformers::TBctranData& d = b->BctranData();
        if (d.AutoAdd)
            coreOutside(d);
    }

    // Copies the punch text line by line without its comment lines, dropping or rerouting the
    // width and unit switches on the way.
    void punch()
    {
        const QByteArray& bytes = c_.DataString;
        const QString text = QString::fromStdU16String(
            common::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size()))));
        const bool single = c_.GetNodeNumPhases(1) == 1;
        int vintages = 0, units = 0;
        for (const QString& raw : SplitTextLines(text)) {
            const QString up = raw.toUpper();
            if (up.startsWith(u'C'))
                continue;
            // For a single-phase transformer the text ends at its second switch to wide fields;
            // that line and what follows are left out. The counter also runs for three phases but
            // has no effect there.
            if (up.contains(QLatin1String("$VINTAGE, 1")) && ++vintages == 2 && single)
                break;
            if (up.contains(QLatin1String("$UNITS"))) {
                ++units;
                // A "$UNITS, -1" with no open $UNITS line before it is dropped, as it would
                // restore units that were not changed here. After "$UNITS, 50., 0." the count is 2
                // when the -1 comes, and the line is kept.
                if (up.contains(QLatin1String("$UNITS, -1")) && units == 1) {
                    units = 0;
                    continue;
                }
            }
            // The stream follows the punch text's own width switches, so that
            // the frame's next switch is not lost.
            const QString word = up.simplified().remove(u' ');
            // Blanks are removed first, so "$VINTAGE, 1" and "$VINTAGE,1" read alike; the
            // character after the nine of the keyword tells wide from narrow.
            if (word.startsWith(QLatin1String("$VINTAGE,"))) {
                const bool high = word.mid(9).startsWith(u'1');
                // Set to the opposite state so that the switch counts as a change and the raw line
                // is written, even if the stream already has that width.
                br_.NowHighPr = !high;
                br_.SwitchVintage(high, raw);
                continue;
            }
            line(raw);
        }
    }

    // Adds the magnetising inductances, and with CoreOutside at 2 also the core-loss resistors, at
    // the chosen winding. The connection is checked before it is used as an index.
    void coreOutside(const transformers::TBctranData& d)
    {
        // The two nodes of windings 0, 1 and 2. The second is the star side and is not used when
        // the winding is a delta.
        static const int ends[3][2] = {{1, 3}, {2, 4}, {5, 6}};
        if (d.ConnectAt > 2)
            fail(QStringLiteral("the core connects at an unknown winding %1").arg(int(d.ConnectAt)));
        const int s = ends[d.ConnectAt][0], e = ends[d.ConnectAt][1];
        const bool isDelta = d.Windings[d.ConnectAt].Coupl == 2;
        const bool three = c_.GetNodeNumPhases(s) == 3;
        // A magnetising branch without points is no branch the engine reads.
        if (d.CoreOutside >= 1 && d.CurvePointCount < 1)
            fail(QStringLiteral("the external core has no magnetising curve: open the BCTRAN dialog so that the "
                                "curves are made from the open-circuit test"));
        // A delta branch lies between two phases: 1-3 first, then 2-1 and 3-2. In a star the
        // second node is read at phase 1 throughout, since the phases share it.
        const QString first = isDelta ? N(s, 1) + N(s, 3) : N(s, 1) + N(e, 1);
        const QString others[2] = {isDelta ? N(s, 2) + N(s, 1) : N(s, 2) + N(e, 1),
                                   isDelta ? N(s, 3) + N(s, 2) : N(s, 3) + N(e, 1)};
        if (d.CoreOutside >= 1) {
            const transformers::PointRec p1 = d.GetMagnetizingPoint(1);
            const QString steady = V(6, p1.X, QStringLiteral("steady-state current")) +
                                   V(6, p1.Y, QStringLiteral("steady-state flux"));
            // The first curve point also serves as the steady-state values, and is written again
            // as the first point of the list.
            line("98" + first + blanks(12) + steady);
            for (int i = 1; i <= d.CurvePointCount; ++i) {
                const transformers::PointRec p = d.GetMagnetizingPoint(i);
                line(V(16, p.X, QStringLiteral("current of magnetising point %1").arg(i)) +
                     V(16, p.Y, QStringLiteral("flux of magnetising point %1").arg(i)));
            }
            line(F(16, 9999));
            // The other phases refer to the first pair and take over its curve. The resistors
            // below are different: there the points are repeated for each pair.
            if (three)
                for (const QString& pair : others)
                    line("98" + pair + first + steady);
        }
        if (d.CoreOutside == 2) {
            auto resistor = [&](const QString& pair) {
                line("99" + pair + blanks(24) + F(6, 1));
                for (int i = 1; i <= d.CurvePointCount; ++i) {
                    const transformers::PointRec p = d.GetCoreLossPoint(i);
                    line(V(16, p.X, QStringLiteral("current of core-loss point %1").arg(i)) +
                         V(16, p.Y, QStringLiteral("voltage of core-loss point %1").arg(i)));
                }
                line(F(16, 9999));
            };
            resistor(first);
            if (three)
                for (const QString& pair : others)
                    resistor(pair);
        }
    }

    // --- the general saturable transformer ---
    void general()
    {
        // Item 3 above 0 asks for a zero-sequence unit, which takes one number; the phases
        // themselves are named after node 3, not by number.
        if (v(3) > 0) {
            const uint32_t n = ++t_;
            line("  TRANSFORMER THREE PHASE TX" + T4(n) + D6b(3));
        }
        const QString name = N(3, 1);
        line("  TRANSFORMER " + blanks(12) + D6b(1) + D6b(2) + name + D6b(4) + blanks(29) + out());
        characteristic(18);
        const int count = v(17) > 0 ? 3 : 2;
        struct Winding {
            int connection, shift;
            double u, r, l;
        };
        std::vector<Winding> ws;
        for (int w = 1; w <= count; ++w) {
            // Winding w has its voltage, R, L and connection code in data 4w + 1 to 4w + 4. The
            // code holds the connection in its thousands and the shift in the rest, sharing one
            // sign: 2030 is connection 2 with a shift of 30, and -2030 is connection 2 with -30.
            const double code = v(4 * w + 4);
            const int connection = std::abs(TComponentFields::Round(code / 1000));
            if (connection < 1 || connection > 4)
                fail(QStringLiteral("winding %1 has the unknown connection code %2").arg(w).arg(code));
            const double shift = code - 1000 * std::trunc(code / 1000);
            // The connection is stored from 0, so code 4 becomes 3, the zigzag tested for below.
            ws.push_back({connection - 1, TComponentFields::Round(shift), v(4 * w + 1), v(4 * w + 2), v(4 * w + 3)});
        }
        const uint32_t after = t_;
        for (int p = 1; p <= 3; ++p) {
            // The phases start from the same counter value, so that WindingNodePair() is given the
            // same number for the same winding in phases 1, 2 and 3.
            t_ = after;
            if (p > 1)
                line("  TRANSFORMER " + name + blanks(18) + N(3, p) + blanks(35) + out());
            int counter = 0;
            for (int w = 1; w <= count; ++w) {
                const Winding& wd = ws[size_t(w - 1)];
                // Counts cards and not windings, because a zigzag winding takes two: if the first
                // winding is one, the second gets label 3.
                auto label = [&] { return QString::number(++counter).rightJustified(2); };
                auto pair = [&](int position) {
                    return WindingNodePair(c_, p, t_, kSatTable, wd.shift, wd.connection, position,
                                           QStringLiteral("ABC"), QStringLiteral("ABC"));
                };
                if (wd.connection != 3) {
                    const QString card = label() + pair(w);
                    // The card wants R, L and voltage, while the data hold the voltage first.
                    line(p == 1 ? card + blanks(12) + D6b(4 * w + 2) + D6b(4 * w + 3) + D6b(4 * w + 1) : card);
                    continue;
                }
                const double x = std::fabs(wd.shift) * kPi / 180;
                const double sixty = kPi / 3;
                // A zigzag winding is split into two parts on different legs, with k the ratio of
                // the second to the first. A shift of 30 degrees gives k = 1, u1 = u / 1.732 and
                // half of R and L for each part. The parts' R add up to r, as r1 + k * r1, and
                // their L to l, as l1 + k² * l1.
                const double k = std::sin(x) / nonZero(std::sin(sixty - x), "sin(60° - the zigzag shift)");
                const double u1 = wd.u / nonZero(k * std::cos(sixty - x) + std::cos(x), "the zigzag voltage divisor");
                const double r1 = wd.r / nonZero(k + 1, "k + 1 of the zigzag split");
                const double l1 = wd.l / (k * k + 1);
                // Raised just for the first part's node pair and lowered again for the second, so
                // the two calls see different numbers and the counter ends where it was.
                ++t_;
                QString card = label() + pair(w);
                line(p == 1 ? card + blanks(12) + Vb(6, r1, QStringLiteral("R of winding %1").arg(w)) +
                                  Vb(6, l1, QStringLiteral("L of winding %1").arg(w)) +
                                  Vb(6, u1, QStringLiteral("voltage of winding %1").arg(w))
                            : card);
                --t_;
                // The negative position asks for the second part of the same winding.
                card = label() + pair(-w);
                line(p == 1 ? card + blanks(12) + Vb(6, k * r1, QStringLiteral("R of winding %1b").arg(w)) +
                                  Vb(6, k * k * l1, QStringLiteral("L of winding %1b").arg(w)) +
                                  Vb(6, k * u1, QStringLiteral("voltage of winding %1b").arg(w))
                            : card);
            }
        }
    }

    // A number computed from the data in w columns, zero as "0.0" (V) or
    // blanks (Vb): reported when its field cannot carry it.
    QString V(int w, double x, const QString& item) const { return w_.ValueZero(x, w, item); }
    QString Vb(int w, double x, const QString& item) const { return w_.Value(x, w, item); }

    TZodFile& z_;
    TRorazodComp& c_;
    TComponentFields w_;
    TCardStream& br_;
    TCardStream& sw_;
    TCardStream& ctl_;
    // A reference to the caller's counter, not a copy.
    uint32_t& t_;
    QString key_;
};

} // namespace

// Writes the one component z.Cmp points to. trafoNo goes in as the last number taken and comes
// back advanced, so the same variable has to be passed for the whole deck.
void WriteTransformerCards(TZodFile& z, TCardStream& branch, TCardStream& sw, TCardStream& control,
                           uint32_t& trafoNo, bool /*autoPath*/)
{
    TransformerWriter(z, branch, sw, control, trafoNo).Write();
}

} // namespace rz
