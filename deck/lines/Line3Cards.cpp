// The three-phase line of the one-line view: the line itself (coupled pi or
// distributed, split at a fault), the fault resistances, the CT burdens and
// the CT models. Its breakers, measuring and fault switches are switch cards.
#include "deck/lines/LineWriter.h"

#include "model/components/Line3.h"

#include <array>

namespace rz {

namespace {

// Write settles the node numbers first, then puts out sections, fault resistances, burdens and
// current transformers. The cards meet only through their node names, so a node choice made at the
// head of Write has to hold for each later call.
class Line3Writer {
public:
    explicit Line3Writer(TLineWriter& w) : w_(w) {}

    void Write()
    {
        const auto* l3 = dynamic_cast<const TRorazodLine3*>(&w_.Comp());
        // For a component that is not a TRorazodLine3 both flags stay false, and items 10 and 14
        // alone choose the outer nodes.
        const bool leftFlag = l3 && l3->LeftFlag != 0;
        const bool rightFlag = l3 && l3->RightFlag != 0;

        const bool faulted = w_.d(30) > 0;
        bool split = false;
        double f = 1;
        // The node where the first section ends, per phase. The second section starts at node 9,
        // so a phase left at 9 runs through, while one moved to 10 has no line card joining the
        // two sections.
        std::array<int, 3> end1 = {9, 9, 9};
        if (faulted) {
            const double at = w_.d(31);
            // As the fault switches: a fault beyond an end hangs on a node no
            // section reaches.
            if (!(at >= -1e-6 && at <= 100 + 1e-6))
                w_.Fail(QStringLiteral("the fault position (item 31) must lie within 0 and 100 %"));
            // Within a millionth of a percent of either end the line stays whole, which avoids a
            // section of almost no length and impedance.
            split = at >= 1e-6 && at <= 99.999999;
            if (split) {
                f = at / 100;
                const int t = w_.R(30);
                const auto broken = [t](std::initializer_list<int> types) {
                    for (int x : types)
                        if (x == t)
                            return true;
                    return false;
                };
                // Types 12 to 14 move one phase and types 15 to 17 move two: type 16 gives {10, 9,
                // 10}.
                if (broken({12, 15, 16}))
                    end1[0] = 10;
                if (broken({13, 15, 17}))
                    end1[1] = 10;
                if (broken({14, 16, 17}))
                    end1[2] = 10;
            }
        }
        const bool leftCT = w_.R(18) == 0;
        const bool rightCT = w_.R(24) == 0;
        // a and b are the outer nodes, s and e the ends of the line proper. A CT's primary bridges
        // the gap between them: with items 10 and 18 both 0, a is 3 and s is 7. Without a CT the
        // two are the same node.
        const int a = w_.R(10) == 0 || leftFlag ? 3 : 1;
        const int s = leftCT ? 7 : a;
        const int b = w_.R(14) == 0 || rightFlag ? 4 : 2;
        const int e = rightCT ? 8 : b;

        if (split) {
            // A fault at 25 % of a line of length 80 gives sections of 20 and 60.
            section({s, s, s}, end1, f, 1);
            section({9, 9, 9}, {e, e, e}, 1 - f, 2);
        } else {
            section({s, s, s}, {e, e, e}, 1, 0);
        }
        // This tests faulted, not split, so a fault at a line end gets its resistances too. The
        // three phases meet in the single node name Node(11, 1).
        if (faulted)
            for (int p = 1; p <= 3; ++p)
                w_.Line(w_.WithOut(TLineWriter::Head(QStringLiteral("  "), w_.Node(10, p), w_.Node(11, 1)) +
                                   w_.Field(32, w_.W())));
        if (leftCT)
            burdens(5, 20);
        if (rightCT)
            burdens(6, 26);
        if (leftCT)
            currentTransformer(a, s, 5, 19);
        if (rightCT)
            currentTransformer(b, e, 6, 25);
    }

private:
    // One section from the nodes `from` to `to` (per phase) at a fraction of
    // the length; `part` 1 or 2 of a split line, 0 for the whole line.
    void section(const std::array<int, 3>& from, const std::array<int, 3>& to, double fraction, int part)
    {
        const bool distributed = (w_.R(8) & 2) != 0;
        if (!distributed) {
            const double l = w_.d(7) * fraction;
            const double r1 = w_.d(1), l1 = w_.d(2), c1 = w_.d(3), r0 = w_.d(4), l0 = w_.d(5), c0 = w_.d(6);
            const auto element = [&](double r, double ind, double c, const char* at) {
                const QString where = QLatin1String(at);
                return w_.ValueZero(r, w_.W(), "R" + where) + w_.ValueZero(ind, w_.W(), "L" + where) +
                       w_.ValueZero(c, w_.W(), "C" + where);
            };
            // With l = 10, x0 = 0.3 and x1 = 0.03 the self value is 10 * 0.36 / 3 = 1.2 and the
            // mutual value 10 * 0.27 / 3 = 0.9.
            const QString self = element(TLineWriter::Self(l, r0, r1), TLineWriter::Self(l, l0, l1),
                                         TLineWriter::Self(l, c0, c1), "(1,1)");
            const QString mutual = element(TLineWriter::Mutual(l, r0, r1), TLineWriter::Mutual(l, l0, l1),
                                           TLineWriter::Mutual(l, c0, c1), "(2,1)");
            for (int p = 1; p <= 3; ++p) {
                QStringList elements;
                for (int j = 1; j < p; ++j)
                    elements << mutual;
                elements << self;
                // Row p holds p - 1 mutual elements and then the self element. Narrow elements
                // take 18 columns, so three of them after the 26-column head end exactly at column
                // 80.
                w_.Row(TLineWriter::Head(QString::number(p) + u' ', w_.Node(from[p - 1], p), w_.Node(to[p - 1], p)),
                       elements, w_.Wide() ? 1 : 3);
            }
            return;
        }
        // The wide cards take the distributed models' wide layout, so that
        // they keep to 80 columns.
        const int fw = w_.Wide() ? 12 : 6;
        const QString length = part == 0 ? w_.FieldZero(7, fw)
                                         : w_.ValueZero(w_.d(7) * fraction, fw, QStringLiteral("section length"));
        // Card 1 carries the zero-sequence items 4 to 6 and card 2 the positive-sequence items 1
        // to 3, the reverse of the item order.
        const std::array<int, 3> items[2] = {{4, 5, 6}, {1, 2, 3}};
        for (int p = 1; p <= 3; ++p) {
            QString card = TLineWriter::Head(u'-' + QString::number(p), w_.Node(from[p - 1], p), w_.Node(to[p - 1], p));
            if (p <= 2) {
                for (int item : items[p - 1])
                    card += w_.FieldZero(item, fw);
                card += length + QStringLiteral(" 0 0");
            } else {
                // The third card is just the code and its two nodes, so the twelve reference
                // blanks added by Head come off again.
                card.chop(12);
            }
            w_.Line(card);
        }
    }

    void burdens(int node, int item)
    {
        for (int p = 1; p <= 3; ++p)
            w_.Line(w_.WithOut(TLineWriter::Head(QStringLiteral("  "), w_.Node(node, p), TComponentFields::Blanks(6)) +
                               w_.Field(item, w_.W())));
    }

    // Ideal transformers from the primary nodes to the secondary node and a
    // two-slope magnetising branch on the secondary.
    void currentTransformer(int from, int to, int secondary, int first)
    {
        // The items are counted from `first`, which is 19 for the left CT and 25 for the right
        // one. Both inductances divide below, hence the check before any card is written.
        const double lm = w_.d(first + 2), fm = w_.d(first + 3), linf = w_.d(first + 4);
        if (lm == 0 || linf == 0)
            w_.Fail(QStringLiteral("the CT's magnetising inductance (item %1) and saturated inductance (item %2) "
                                   "must not be 0")
                        .arg(first + 2)
                        .arg(first + 4));
        for (int p = 1; p <= 3; ++p) {
            w_.Line(QStringLiteral("  IDEAL TRANSFORMER"));
            w_.Line(QStringLiteral(" 1") + w_.Node(from, p) + w_.Node(to, p) + TComponentFields::Blanks(24) +
                    TComponentFields::NumberZero(1, 6));
            // The 30 blanks are an empty second node, which means ground, plus the 24 of the
            // winding 1 card, so both windings' values start in column 39.
            w_.Line(QStringLiteral(" 2") + w_.Node(secondary, p) + TComponentFields::Blanks(30) +
                    w_.FieldZero(first, 6));
        }
        const auto z16 = [&](double x, const char* what) { return w_.ValueZero(x, 16, QLatin1String(what)); };
        w_.Line(w_.WithOut(QStringLiteral("98") + w_.Node(secondary, 1) + TComponentFields::Blanks(18) +
                           w_.ValueZero(fm / lm, 6, QStringLiteral("CT steady-state current")) +
                           w_.ValueZero(fm, 6, QStringLiteral("CT steady-state flux"))));
        w_.Line(z16(fm / lm, "CT current of point 1") + z16(fm, "CT flux of point 1"));
        // The slope from point 1 to point 2 is linf. With lm = 2, fm = 1 and linf = 0.01 the
        // points are (0.5, 1) and (100.5, 2), and 1 / 100 = 0.01.
        w_.Line(z16(fm * (1 / lm + 1 / linf), "CT current of point 2") + z16(2 * fm, "CT flux of point 2"));
        w_.Line(TComponentFields::NumberZero(9999, 16));
        // Phases 2 and 3 name phase 1's node as their reference branch and take its curve, so
        // phase 1 must be written before them.
        for (int p = 2; p <= 3; ++p)
            w_.Line(w_.WithOut(QStringLiteral("98") + w_.Node(secondary, p) + TComponentFields::Blanks(6) +
                               w_.Node(secondary, 1)));
    }

    TLineWriter& w_;
};

} // namespace

void WriteLine3Cards(TLineWriter& w) { Line3Writer(w).Write(); }

} // namespace rz
