// Coupled R-L groups: type codes "51" to "56", no capacitance.
#include "deck/lines/LineWriter.h"

namespace rz {

namespace {

QString rowCode(int i) { return QStringLiteral("5") + QString::number(i); }

// The usual narrow slots: R in 6 columns, L in 12, three elements a card;
// the wide layout: both in 16 columns, one element a card.
struct Slots {
    int r, l, perCard;
};

Slots slotsOf(const TLineWriter& w) { return w.Wide() ? Slots{16, 16, 1} : Slots{6, 12, 3}; }

// "LINERL_1" to "_5": element k is R = item k and L = item T+k, scaled by
// item 2T+1. The narrow cards of 4 and 5 phases give L 6 columns and 6
// blanks after it, which the 5-phase cards keep at their end.
void fixedRL(TLineWriter& w, int n)
{
    const int t = n * (n + 1) / 2;
    const int scale = 2 * t + 1;
    Slots s = slotsOf(w);
    QString gap, tail;
    if (!w.Wide() && n >= 4) {
        s.l = 6;
        gap = TComponentFields::Blanks(6);
        if (n == 5)
            tail = gap;
    }
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        const QString bus1 = n == 3 ? w.Node(1, i) : w.Node(i);
        const QString bus2 = n == 3 ? w.Node(2, i) : w.Node(n + i);
        QStringList elements;
        for (int j = 1; j <= i; ++j) {
            ++k;
            elements << w.Scaled(s.r, scale, k) + w.Scaled(s.l, scale, t + k);
        }
        w.Row(TLineWriter::Head(rowCode(i), bus1, bus2), elements, s.perCard, gap, tail);
    }
}

// Six phases with resistances on the diagonal only; the inductances come
// by columns of the lower triangle.
void sixPhaseRL(TLineWriter& w)
{
    const Slots s = slotsOf(w);
    const auto lItem = [](int i, int j) {
        int at = 7;
        for (int c = 1; c < j; ++c)
            at += 7 - c;
        return at + i - j;
    };
    for (int i = 1; i <= 6; ++i) {
        const int node = i <= 3 ? 1 : 3;
        const int phase = i <= 3 ? i : i - 3;
        QStringList elements;
        for (int j = 1; j <= i; ++j)
            elements << (j == i ? w.Scaled(s.r, 28, i) : TComponentFields::Blanks(s.r)) +
                            w.Scaled(s.l, 28, lItem(i, j));
        w.Row(TLineWriter::Head(rowCode(i), w.Node(node, phase), w.Node(node + 1, phase)), elements, s.perCard);
    }
}

// Two coupled three-phase circuits from sequence values and the element
// between them.
void sequenceRL6(TLineWriter& w)
{
    const Slots s = slotsOf(w);
    const double l = w.d(11);
    const auto element = [&](double r, double ind, const QString& at) {
        return w.ValueZero(r, s.r, "R" + at) + w.ValueZero(ind, s.l, "L" + at);
    };
    const QString x = element(l * w.d(9), l * w.d(10), QStringLiteral("(4,1)"));
    for (int c = 0; c < 2; ++c) {
        const double r0 = w.d(1 + 2 * c), l0 = w.d(2 + 2 * c), r1 = w.d(5 + 2 * c), l1 = w.d(6 + 2 * c);
        const QString self = element(TLineWriter::Self(l, r0, r1), TLineWriter::Self(l, l0, l1),
                                     QStringLiteral("(%1,%1)").arg(1 + 3 * c));
        const QString mutual = element(TLineWriter::Mutual(l, r0, r1), TLineWriter::Mutual(l, l0, l1),
                                       QStringLiteral("(%1,%2)").arg(2 + 3 * c).arg(1 + 3 * c));
        for (int i = 1; i <= 3; ++i) {
            QStringList elements;
            if (c == 1)
                elements << x << x << x;
            for (int j = 1; j < i; ++j)
                elements << mutual;
            elements << self;
            w.Row(TLineWriter::Head(rowCode(3 * c + i), w.Node(1 + 2 * c, i), w.Node(2 + 2 * c, i)), elements,
                  s.perCard);
        }
    }
}

// The forms that are narrow in either layout.
QString narrowRL(const TLineWriter& w, int scale, int r, int l)
{
    return w.Scaled(6, scale, r) + w.Scaled(12, scale, l);
}

QString headOnly(const TLineWriter& w, int i, int from, int to, int phase)
{
    return rowCode(i) + w.Node(from, phase) + w.Node(to, phase);
}

void sequenceRL(TLineWriter& w, bool sixPhases)
{
    w.Line(TLineWriter::Head(rowCode(1), w.Node(1, 1), w.Node(2, 1)) + narrowRL(w, 5, 1, 2));
    w.Line(TLineWriter::Head(rowCode(2), w.Node(1, 2), w.Node(2, 2)) + narrowRL(w, 5, 3, 4));
    w.Line(headOnly(w, 3, 1, 2, 3));
    if (sixPhases)
        for (int i = 1; i <= 3; ++i)
            w.Line(headOnly(w, 3 + i, 3, 4, i));
}

void zeroPositiveNegativeRL(TLineWriter& w)
{
    for (int p = 1; p <= 3; ++p) {
        const QString mid = p == 1 ? QStringLiteral("MODEL Z0Z1Z2") : TComponentFields::Blanks(12);
        w.Line(w.WithOut(rowCode(p) + w.Node(1, p) + w.Node(2, p) + mid + narrowRL(w, 7, 2 * p - 1, 2 * p)));
    }
}

void fullMatrixRL(TLineWriter& w)
{
    for (int p = 1; p <= 3; ++p) {
        const QString mid = p == 1 ? QStringLiteral("MODEL [R][L]") : QString();
        w.Line(w.WithOut(rowCode(p) + w.Node(1, p) + w.Node(2, p) + mid));
    }
    for (int row = 0; row < 3; ++row)
        for (int first : {1 + 3 * row, 10 + 3 * row})
            w.Line(w.Scaled(12, 19, first) + w.Scaled(12, 19, first + 1) + w.Scaled(12, 19, first + 2));
}

} // namespace

bool IsRLKey(const QString& key)
{
    return KeyIs(key, {"LINERL_1", "LINERL_2", "LINERL_3", "LINERL_4", "LINERL_5", "LINERL_6", "LINERL3S", "LINESY_3",
                       "LINERL012", "LINERL3F", "LINERL6N", "LINESY_6", "LINERL6S"});
}

void WriteRLCards(TLineWriter& w, const QString& key)
{
    if (key == QLatin1String("LINERL_6"))
        sixPhaseRL(w);
    else if (key == QLatin1String("LINERL6S"))
        sequenceRL6(w);
    else if (KeyIs(key, {"LINERL3S", "LINESY_3"}))
        sequenceRL(w, false);
    else if (KeyIs(key, {"LINERL6N", "LINESY_6"}))
        sequenceRL(w, true);
    else if (key == QLatin1String("LINERL012"))
        zeroPositiveNegativeRL(w);
    else if (key == QLatin1String("LINERL3F"))
        fullMatrixRL(w);
    else
        fixedRL(w, key.right(1).toInt());
}

} // namespace rz
