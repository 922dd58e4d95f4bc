// Constant-parameter distributed lines, transposed ("LINEZT_…") or with a
// modal transformation matrix ("LINEZU_…"): one card per phase, "-1" to "-9".
#include "deck/lines/LineWriter.h"

#include <array>
#include <cmath>
#include <vector>

namespace rz {

namespace {

// One model: R', A and B items of the data cards in their order (a card
// beyond them is head only), the length and option items, the nodes. With a
// transformation matrix on the cards, card -p carries the mode of column p:
// the ground mode first, as in every other model.
struct Distributed {
    const char* key;
    int phases;
    std::vector<std::array<int, 3>> modes;
    int length, iline, ipunch;
    bool untransposed;
};

const Distributed kModels[] = {
    {"LINEZT_1", 1, {{1, 2, 3}}, 4, 5, 6, false},
    {"LINEZT_2", 2, {{2, 4, 6}, {1, 3, 5}}, 7, 8, 9, false},
    {"LINEZT_3", 3, {{2, 4, 6}, {1, 3, 5}}, 7, 8, 9, false},
    {"LINEZT6N", 6, {{2, 4, 6}, {1, 3, 5}}, 7, 8, 9, false},
    {"LINEZT_9", 9, {{2, 4, 6}, {1, 3, 5}}, 7, 8, 9, false},
    {"LINEZT_6", 6, {{2, 5, 8}, {1, 4, 7}, {3, 6, 9}}, 10, 11, 12, false},
    {"LINEZU_2", 2, {{2, 4, 6}, {1, 3, 5}}, 7, 8, 9, true},
    {"LINEZU_3", 3, {{2, 5, 8}, {3, 6, 9}, {1, 4, 7}}, 10, 11, 12, true},
};

const Distributed* modelOf(const QString& key)
{
    for (const Distributed& m : kModels)
        if (key == QLatin1String(m.key))
            return &m;
    return nullptr;
}

// The nodes of card -p: two single-phase nodes per phase for two phases,
// otherwise one three-phase node pair per circuit.
std::pair<QString, QString> busesOf(const TLineWriter& w, const Distributed& m, int p)
{
    if (m.phases == 1)
        return {w.Node(1), w.Node(2)};
    if (m.phases == 2)
        return {w.Node(p), w.Node(p + 2)};
    const int circuit = (p - 1) / 3;
    const int phase = (p - 1) % 3 + 1;
    return {w.Node(1 + 2 * circuit, phase), w.Node(2 + 2 * circuit, phase)};
}

// ILINE and IPUNCH each have one column: a wider number would shift the
// rest of the card, and the engine would read other numbers.
QString option(const TLineWriter& w, int item, const char* name)
{
    const int v = w.R(item);
    if (v < 0 || v > 9)
        w.Fail(QStringLiteral("the option %1 (item %2) must be 0 to 9, not %3")
                   .arg(QLatin1String(name))
                   .arg(item)
                   .arg(v));
    return QString::number(v);
}

void writeModel(TLineWriter& w, const Distributed& m)
{
    const bool wide = w.Wide();
    const int fw = wide ? 12 : 6;
    const QString options = u' ' + option(w, m.iline, "ILINE") + u' ' + option(w, m.ipunch, "IPUNCH");
    QString length;
    if (m.untransposed) {
        const double l = std::fabs(w.d(m.length));
        length = w.Value(wide ? -l : l, fw, QStringLiteral("length"));
    } else {
        length = w.Field(m.length, fw);
    }
    QString tail;
    if (m.untransposed)
        tail = wide ? QString::number(m.phases) : u' ' + QString::number(m.phases);
    for (int p = 1; p <= m.phases; ++p) {
        const auto [bus1, bus2] = busesOf(w, m, p);
        QString card = TLineWriter::Head(u'-' + QString::number(p), bus1, bus2);
        if (p <= int(m.modes.size())) {
            for (int item : m.modes[size_t(p - 1)])
                card += w.Field(item, fw);
            card += length + options + tail;
        }
        w.Line(w.WithOut(card));
    }
    if (!m.untransposed)
        return;
    // The transformation matrix is read in the normal layout.
    w.Stream().SwitchVintage(false);
    const int first = m.length + 3;
    for (int row = 0; row < m.phases; ++row)
        for (int part = 0; part < 2; ++part) {
            QString card;
            for (int col = 0; col < m.phases; ++col)
                card += w.FieldZero(first + 2 * (row * m.phases + col) + part, 12);
            w.Line(card);
        }
}

} // namespace

bool IsDistributedKey(const QString& key) { return modelOf(key) != nullptr; }

void WriteDistributedCards(TLineWriter& w, const QString& key)
{
    if (const Distributed* m = modelOf(key))
        writeModel(w, *m);
}

} // namespace rz
