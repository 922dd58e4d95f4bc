#include "deck/lines/LineCards.h"

#include "deck/lines/LineWriter.h"
#include "model/ComponentKind.h"
#include "model/Components.h"

#include <array>
#include <cmath>

namespace rz {

TLineWriter::TLineWriter(TZodFile& z, TCardStream& out) : TComponentFields(z, *z.Cmp), out_(out) {}

void TLineWriter::Row(const QString& head, const QStringList& elements, int perCard, const QString& gap,
                      const QString& tail) const
{
    QString card = head;
    for (qsizetype j = 0; j < elements.size(); ++j) {
        if (j > 0 && j % perCard == 0) {
            Line(card + tail);
            card = Blanks(26);
        } else if (j > 0) {
            card += gap;
        }
        card += elements[j];
    }
    Line(card + tail);
}

namespace {

// A coupled-pi element (R, L, C) as computed numbers in the current width;
// `at` names its place in the matrices ("(2,1)").
QString piElement(const TLineWriter& w, double r, double l, double c, const QString& at)
{
    return w.ValueZero(r, w.W(), "R" + at) + w.ValueZero(l, w.W(), "L" + at) + w.ValueZero(c, w.W(), "C" + at);
}

// The number of elements of the lower triangle of an n-phase matrix.
int triangle(int n) { return n * (n + 1) / 2; }

// Coupled pi sections of fixed size: element k is R = item k, L = item T+k,
// C = item 2T+k, all scaled by the length item 3T+1.
void fixedPi(TLineWriter& w, int n)
{
    const int t = triangle(n);
    const int scale = 3 * t + 1;
    const int width = w.W();
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        // "LINEPI_3" has one three-phase node at each end, the others one
        // single-phase node per phase, the sending ends first.
        const QString bus1 = n == 3 ? w.Node(1, i) : w.Node(i);
        const QString bus2 = n == 3 ? w.Node(2, i) : w.Node(n + i);
        QStringList elements;
        for (int j = 1; j <= i; ++j) {
            ++k;
            elements << w.Scaled(width, scale, k) + w.Scaled(width, scale, t + k) + w.Scaled(width, scale, 2 * t + k);
        }
        w.Row(QString::number(i) + u' ' + bus1 + bus2 + TComponentFields::Blanks(12), elements, w.Wide() ? 1 : 3);
    }
}

// N coupled phases: triples in lower-triangle order, scaled by the last item.
void nPhasePi(TLineWriter& w)
{
    TRorazodComp& c = w.Comp();
    const int n = c.NumPhases;
    const int scale = c.DataCount();
    const int width = w.W();
    const int half = c.NodeCount() / 2;
    // The row number is the card's two-column type code.
    if (n > 99)
        w.Fail(QStringLiteral("a coupled PI line has at most 99 phases, its rows being numbered in two columns; "
                              "this one has %1").arg(n));
    int node = 1, phase = 1, k = 0;
    for (int p = 1; p <= n; ++p) {
        QString bus1, bus2;
        if (c.SinglePhaseIcon) {
            bus1 = w.Node(p);
            bus2 = w.Node(n + p);
        } else {
            bus1 = w.Node(node, phase);
            bus2 = w.Node(node + half, phase);
            if (++phase > c.GetNodeNumPhases(node)) {
                phase = 1;
                ++node;
            }
        }
        QStringList elements;
        for (int j = 1; j <= p; ++j) {
            ++k;
            elements << w.Scaled(width, scale, 3 * k - 2) + w.Scaled(width, scale, 3 * k - 1) +
                            w.Scaled(width, scale, 3 * k);
        }
        w.Row(QString::number(p).rightJustified(2) + bus1 + bus2 + TComponentFields::Blanks(12), elements,
              w.Wide() ? 1 : 3);
    }
}

// Rows 1-3 of one transposed circuit from node a to node b: self element s,
// mutual element m, each row led by `before` (the elements to the other
// circuit) and numbered from `first`.
void transposedRows(TLineWriter& w, int first, int a, int b, const QStringList& before, const QString& s,
                    const QString& m)
{
    for (int i = 1; i <= 3; ++i) {
        QStringList elements = before;
        for (int j = 1; j < i; ++j)
            elements << m;
        elements << s;
        w.Row(QString::number(first + i - 1) + u' ' + w.Node(a, i) + w.Node(b, i) + TComponentFields::Blanks(12),
              elements, w.Wide() ? 1 : 3);
    }
}

// Three phases from zero- and positive-sequence values.
void sequencePi3(TLineWriter& w)
{
    const double l = w.d(7);
    const double r0 = w.d(1), l0 = w.d(2), c0 = w.d(3), r1 = w.d(4), l1 = w.d(5), c1 = w.d(6);
    const QString s = piElement(w, TLineWriter::Self(l, r0, r1), TLineWriter::Self(l, l0, l1),
                                TLineWriter::Self(l, c0, c1), QStringLiteral("(1,1)"));
    const QString m = piElement(w, TLineWriter::Mutual(l, r0, r1), TLineWriter::Mutual(l, l0, l1),
                                TLineWriter::Mutual(l, c0, c1), QStringLiteral("(2,1)"));
    transposedRows(w, 1, 1, 2, {}, s, m);
}

// Two coupled three-phase circuits from sequence values. The values between
// the circuits are the matrix entries themselves (a third of the
// zero-sequence mutual values), the capacitance one as negative as any
// off-diagonal entry; each circuit's sequence capacitances already hold the
// charge drawn by the other circuit, so nothing is added to its self entry.
void sequencePi6(TLineWriter& w)
{
    const double l = w.d(16);
    const double r0m = w.d(13), l0m = w.d(14), c0m = w.d(15);
    const QString x = piElement(w, l * r0m, l * l0m, l * c0m, QStringLiteral("(4,1)"));
    for (int c = 0; c < 2; ++c) {
        const double r0 = w.d(1 + 3 * c), l0 = w.d(2 + 3 * c), c0 = w.d(3 + 3 * c);
        const double r1 = w.d(7 + 3 * c), l1 = w.d(8 + 3 * c), c1 = w.d(9 + 3 * c);
        const QString s = piElement(w, TLineWriter::Self(l, r0, r1), TLineWriter::Self(l, l0, l1),
                                    TLineWriter::Self(l, c0, c1), QStringLiteral("(%1,%1)").arg(1 + 3 * c));
        const QString m = piElement(w, TLineWriter::Mutual(l, r0, r1), TLineWriter::Mutual(l, l0, l1),
                                    TLineWriter::Mutual(l, c0, c1), QStringLiteral("(%1,%2)").arg(2 + 3 * c).arg(1 + 3 * c));
        transposedRows(w, 1 + 3 * c, 1 + 2 * c, 2 + 2 * c, c == 0 ? QStringList() : QStringList{x, x, x}, s, m);
    }
}

// Three uncoupled cable phases; a reactance becomes mH at the power
// frequency unless the case gives reactances.
void cablePhases(TLineWriter& w)
{
    constexpr double kTwoPi = 6.283185307179586;
    const double l = w.d(4);
    const double xopt = w.Zod().Header.Xopt;
    const double f = w.Zod().Header.SysFreq;
    double ind = l * w.d(2);
    if (xopt == 0) {
        if (f == 0)
            w.Fail(QStringLiteral("the power frequency is 0, so the reactance cannot be turned into an inductance"));
        ind = ind * 1000 / (kTwoPi * f);
    }
    const int width = w.W();
    for (int p = 1; p <= 3; ++p)
        w.Line(w.WithOut(TLineWriter::Head(QStringLiteral(" 1"), w.Node(1, p), w.Node(2, p)) +
                         w.Value(l * w.d(1), width, QStringLiteral("R of phase %1").arg(p)) +
                         w.Value(ind, width, QStringLiteral("L of phase %1").arg(p)) +
                         w.Value(l * w.d(3), width, QStringLiteral("C of phase %1").arg(p))));
}

} // namespace

bool IsPiKey(const QString& key)
{
    return KeyIs(key, {"LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5", "LINEPI_N", "LINEPI3S", "LINEPI6S"});
}

void WritePiCards(TLineWriter& w, const QString& key)
{
    if (key == QLatin1String("LINEPI_N"))
        nPhasePi(w);
    else if (key == QLatin1String("LINEPI3S"))
        sequencePi3(w);
    else if (key == QLatin1String("LINEPI6S"))
        sequencePi6(w);
    else if (key == QLatin1String("PI_CAB3S"))
        cablePhases(w);
    else
        fixedPi(w, key.right(1).toInt());
}

void WriteLineCards(TZodFile& z, TCardStream& branch)
{
    TLineWriter w(z, branch);
    const TRorazodComp& c = w.Comp();
    const bool isProtected = c.IsProtected();
    if (isProtected)
        branch.WriteLine(QStringLiteral("$LISTOFF"));
    const QString key = w.Key();
    if (!z.Header.SortByCard)
        branch.WriteLine(QStringLiteral("/BRANCH"));
    // The first match wins: a three-phase line drawn with a pi key is that
    // pi model.
    if (IsPiKey(key))
        WritePiCards(w, key);
    else if (c.Kind == ckLine3)
        WriteLine3Cards(w);
    else if (key == QLatin1String("PI_CAB3S"))
        WritePiCards(w, key);
    else if (IsRLKey(key))
        WriteRLCards(w, key);
    else if (IsDistributedKey(key))
        WriteDistributedCards(w, key);
    else
        w.UnknownName("line");
    if (isProtected)
        branch.WriteLine(QStringLiteral("$LISTON"));
}

} // namespace rz
