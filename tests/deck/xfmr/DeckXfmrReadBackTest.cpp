// Decks of seeded random hybrid transformers read back by card_read.py:
// the [A] and [C] cards hold the records' lower triangles and no internal
// node serves two transformers. Known values: the fitted arrester segments
// against numpy, the diode's leakage crossings against scipy, the
// hysteresis loop's rising flux.
#include "tests/deck/xfmr/XfmrFixture.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace deck_xfmr_read_back_test {

using namespace rz;
using namespace rz::test;

namespace {

// A random shape: 1 or 3 phases, 2 to 4 windings of Y, D or zigzag (an
// auto first winding now and then), within the matrices' 21 rows.
XfmrShape randomShape(std::mt19937& rng)
{
    // Whole shapes are drawn until one fits, and the seed still fixes the result. Three phases
    // with four windings, two of them zigzag, need (4 + 2 + 1) * 3 = 21 rows and pass; a third
    // zigzag makes 24 and is drawn again.
    XfmrShape s;
    for (;;) {
        s.phases = rng() % 2 ? 3 : 1;
        const int windings = 2 + int(rng() % 3);
        s.coupl.clear();
        s.shift.clear();
        int zigzags = 0;
        for (int k = 0; k < windings; ++k) {
            int c = int(rng() % 3);
            // The draw gives 0, 1 or 2, and 2 is moved on to 3, so auto (2) comes only from the
            // separate draw for the first winding.
            if (c == 2)
                c = 3;
            if (k == 0 && rng() % 5 == 0)
                c = 2;
            zigzags += c == 3;
            s.coupl.push_back(c);
            s.shift.push_back(c == 1 ? 30.0f : c == 3 ? (rng() % 2 ? 30.0f : -30.0f) : 0.0f);
        }
        // An auto connection takes two windings, so the second becomes auto whatever was drawn for
        // it.
        if (s.coupl[0] == 2)
            s.coupl[1] = 2;
        s.core = int(rng() % 5);
        s.inductance = int(rng() % 3);
        s.withR = rng() % 2;
        s.foster = rng() % 2;
        if ((windings + zigzags + 1) * s.phases <= 21)
            return s;
    }
}

// A missing key gives 0 in Qt's JSON classes, so an absent field cannot be told from a written
// zero.
double field(const QJsonObject& card, const char* name)
{
    return card.value(QStringLiteral("fields")).toObject().value(QLatin1String(name)).toDouble();
}

// Serves as the tolerance for the field of the same name; a missing step gives 0 and leaves only
// the caller's own margin.
double step(const QJsonObject& card, const char* name)
{
    return card.value(QStringLiteral("steps")).toObject().value(QLatin1String(name)).toDouble();
}

// The check is non-fatal because gtest's ASSERT macros need a function returning void. After a
// failed run the caller still gets whatever the tool printed.
std::string runRef(const std::vector<std::string>& args)
{
    std::string out;
    EXPECT_EQ(RunPythonTool("xfmr_deck_ref.py", args, &out), 0) << out;
    return out;
}

// Seventeen significant digits carry a double through text unchanged, so the Python reference
// works on the same numbers as the test.
std::string text(double x)
{
    std::ostringstream s;
    s.precision(17);
    s << x;
    return s.str();
}

} // namespace

// All decks are written first, then linted and read back as a batch, then compared. The comparison
// walks a deck's cards in order: `current` is the transformer named by the last marker comment,
// `block` the matrix being collected, and check() compares the collected cards once a block
// closes.
TEST(DeckXfmrReadBack, RandomRecordsMatricesAndInternalNodes)
{
    // The benches are kept to the end because comps holds plain pointers to the components added
    // to them.
    std::vector<std::unique_ptr<CardBench>> benches;
    std::vector<std::filesystem::path> decks;
    std::vector<std::vector<XfmrComp*>> comps;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed * 7919);
        auto b = std::make_unique<CardBench>();
        b->zod.Writers.WriteTacsSection = [](TZodFile&, TCardStream& f, bool) { f.WriteLine(QStringLiteral("TACS HYBRID")); };
        std::vector<XfmrComp*> list;
        for (int t = 0; t < 4; ++t) {
            // Record seeds run 10 to 13, 20 to 23 and so on, so no two transformers of the test
            // share one.
            XfmrComp* c = AddXfmr(*b, randomShape(rng), seed * 10 + unsigned(t), QStringLiteral("R%1").arg(t));
            // This comes back as the card "C XFMR n", which tells the scan below whose cards
            // follow.
            c->Comment = QStringLiteral("XFMR %1").arg(t);
            c->Record.Core.FluxOutput = uint8_t(rng() % 3);
            list.push_back(c);
        }
        ASSERT_TRUE(b->WriteDeck()) << seed << ": " << LastError(*b);
        decks.push_back(b->DeckPath());
        comps.push_back(list);
        benches.push_back(std::move(b));
    }
    EXPECT_EQ(LintDecks(decks), "");
    const std::vector<QJsonArray> read = ReadDecksBack(decks);
    ASSERT_EQ(read.size(), decks.size());
    static const QRegularExpression internalName(QStringLiteral("^T\\d{4}[A-Z]$"));
    for (size_t d = 0; d < read.size(); ++d) {
        std::map<QString, std::set<int>> owners;
        int current = -1;
        QString block; // "A", "C1", "C2" or empty
        std::vector<QJsonObject> cards;
        // Expects one card per entry of the lower triangle, row by row. [A] has a slot for each
        // winding, one more, and another for each zigzag winding, all times the phases; [C] has
        // the windings alone. Three phases with a Y and a zigzag winding give 12 rows and 78 cards
        // for [A], 6 rows and 21 cards for [C]. A failed count leaves only this lambda, and the
        // scan goes on.
        auto check = [&] {
            if (block.isEmpty() || current < 0)
                return;
            const XfmrComp& c = *comps[d][size_t(current)];
            const auto& r = c.Record;
            int slotCount = r.NumWindings + 1;
            for (int k = 0; k < r.NumWindings; ++k)
                slotCount += r.Coupl[size_t(k)] == 3;
            const int rows = block == QLatin1String("A") ? r.NumPhases * slotCount : r.NumPhases * r.NumWindings;
            ASSERT_EQ(int(cards.size()), rows * (rows + 1) / 2) << "deck " << d << " XFMR " << current << " [" << block.toStdString() << "]";
            size_t at = 0;
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j <= i; ++j, ++at) {
                    const QJsonObject& card = cards[at];
                    const QString form = card.value(QStringLiteral("form")).toString();
                    const QString text = card.value(QStringLiteral("text")).toString();
                    // The coupled pi-branch forms of the line tables read
                    // some of the rows; the fields are named alike.
                    if (j == 0) {
                        EXPECT_TRUE(form == QLatin1String("matrix_first") || form.startsWith(QLatin1String("pin_row")))
                            << form.toStdString();
                        // The first card of a row carries the row number, counted from 1, in its
                        // first two columns.
                        EXPECT_EQ(text.left(2).toInt(), i + 1);
                    } else {
                        EXPECT_TRUE(form == QLatin1String("matrix_next") || form == QLatin1String("pi_cont_hp"))
                            << form.toStdString();
                    }
                    const bool a = block == QLatin1String("A");
                    const double want = a ? r.A[size_t(i)][size_t(j)] : r.C[size_t(i)][size_t(j)];
                    const char* name = a ? "R1" : "C1";
                    // The card's text has limited digits, so the record's value is matched within
                    // the step reported for that field.
                    EXPECT_NEAR(field(card, name), want, step(card, name) + 1e-15)
                        << "deck " << d << " XFMR " << current << " [" << block.toStdString() << "] " << i + 1 << "," << j + 1;
                    // The [C] cards fill R1 too: 1e8 on the diagonal and 0 off it.
                    if (!a) {
                        EXPECT_EQ(field(card, "R1"), i == j ? 1e8 : 0.0);
                    }
                }
            cards.clear();
        };
        for (const auto& v : read[d]) {
            const QJsonObject card = v.toObject();
            const QString t = card.value(QStringLiteral("text")).toString();
            if (t.startsWith(QLatin1String("C XFMR "))) {
                current = t.mid(7).toInt();
                continue;
            }
            if (t == QLatin1String("  USE AR")) {
                block = QStringLiteral("A");
                continue;
            }
            if (t == QLatin1String("C First half at the start of the windings")) {
                block = QStringLiteral("C1");
                continue;
            }
            // Each half holds the full triangle of C, so the first is compared and its cards
            // cleared before the second is collected.
            if (t == QLatin1String("C Second half at the end of the windings")) {
                check();
                block = QStringLiteral("C2");
                continue;
            }
            // Either line closes [A] or the second half of [C]. In the first half it closes
            // nothing, and cards go on being collected until the second half starts. With no block
            // open, check() returns at once.
            if (t == QLatin1String("  USE RL") || t == QLatin1String("$UNITS, -1, -1")) {
                if (block != QLatin1String("C1"))
                    check();
                if (block != QLatin1String("C1"))
                    block.clear();
                continue;
            }
            if (!block.isEmpty() && !t.startsWith(QLatin1String("C ")))
                cards.push_back(card);
            // Node names sit in columns 3 to 8 and 9 to 14. The drawn bus names all start with R
            // here, so they cannot match the pattern for internal names such as T0001A.
            if (current >= 0 && card.value(QStringLiteral("section")).toString() == QLatin1String("BRANCH") &&
                !t.startsWith(u'C') && !t.startsWith(u'$'))
                for (const QString& name : {t.mid(2, 6).trimmed(), t.mid(8, 6).trimmed()})
                    if (internalName.match(name).hasMatch())
                        owners[name].insert(current);
        }
        // Without this, a deck in which no internal name was recognised would pass the loop below.
        EXPECT_FALSE(owners.empty());
        for (const auto& [name, who] : owners)
            EXPECT_EQ(who.size(), 1u) << "deck " << d << ": " << name.toStdString() << " serves two transformers";
    }
}

TEST(DeckXfmrKnownValues, HysteresisLoopFluxRises)
{
    for (const bool finalSeg : {false, true}) {
        CardBench b;
        XfmrShape s;
        s.core = 0;
        s.inductance = 2;
        XfmrComp* c = AddXfmr(b, s, 11, QStringLiteral("A"));
        c->Record.Core.FinalSeg = finalSeg;
        const QStringList lines = RunTransformerWriter(b, c).Lines(0);
        // indexOf matches the whole line, hence the trailing .* in the pattern. ACA is the prefix
        // A, the core node C and the phase A.
        const qsizetype head = lines.indexOf(QRegularExpression(QStringLiteral("^96ACA   T0001A.*")));
        ASSERT_GE(head, 0);
        EXPECT_EQ(lines[head].mid(26, 6), QStringLiteral(" 8888."));
        const int m = c->Record.Core.Saturation[0].Count;
        // Seed 11 gives the first curve 3 + 11 % 3 = 5 points, so 10 cards are expected, or 12
        // with the final segment.
        const int points = 2 * m + (finalSeg ? 2 : 0);
        double last = -1e300;
        for (int k = 1; k <= points; ++k) {
            const double flux = lines[head + k].mid(16, 16).trimmed().toDouble();
            EXPECT_GT(flux, last) << k;
            last = flux;
        }
        // The end card must follow directly, so a surplus point fails here.
        EXPECT_EQ(lines[head + points + 1].trimmed(), QStringLiteral("9999."));
    }
}

// The points come from exact power laws i = p * (v / vref)^q, and numpy fits the same samples. In
// the second case both laws give 0.5 at v = 1000, where v / vref is 1, so the segments meet there
// whatever their exponents.
TEST(DeckXfmrKnownValues, ArresterSegmentsAgainstPolyfit)
{
    const double vref = 1000;
    struct Law {
        double p, q, from, to;
    };
    const std::vector<std::vector<Law>> cases = {
        {{2.0, 25.0, 700, 1300}},
        {{0.5, 30.0, 700, 1000}, {0.5, 8.0, 1000, 1400}},
    };
    for (const auto& laws : cases) {
        std::vector<double> pts;
        std::vector<std::vector<double>> groups(laws.size());
        for (size_t l = 0; l < laws.size(); ++l)
            for (int k = 0; k <= 4; ++k) {
                const double v = laws[l].from + (laws[l].to - laws[l].from) * k / 4;
                const double i = laws[l].p * std::pow(v / vref, laws[l].q);
                // The joint belongs to both fits but enters the characteristic once: two laws of
                // five samples give nine points.
                if (l == 0 || k > 0)
                    pts.insert(pts.end(), {i, v});
                // The reference takes voltage before current, the reverse of the order in pts.
                groups[l].insert(groups[l].end(), {v, i});
            }
        CardBench b;
        TRorazodComp* c = b.Add(2, "MOV", {{"MA"}, {"MB"}}, {vref, 0, 1, 1, 1, 1e-6});
        SetPoints(*c, pts);
        const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
        // Two lines come before the segments and one after, so this also demands exactly one
        // segment per law.
        ASSERT_EQ(lines.size(), 3 + int(laws.size())) << lines.join(u'\n').toStdString();
        for (size_t l = 0; l < laws.size(); ++l) {
            std::vector<std::string> args = {"polyfit", text(vref)};
            for (double x : groups[l])
                args.push_back(text(x));
            std::istringstream ref(runRef(args));
            double p = 0, q = 0;
            ref >> p >> q;
            const QString& card = lines[2 + int(l)];
            EXPECT_NEAR(card.mid(0, 25).trimmed().toDouble(), p, 1e-9 * p) << l;
            EXPECT_NEAR(card.mid(25, 25).trimmed().toDouble(), q, 1e-9 * q) << l;
        }
    }
}

TEST(DeckXfmrKnownValues, DiodeLeakageCrossingsAgainstBrentq)
{
    CardBench b;
    const double rrev = 1e3;
    TRorazodComp* c = b.Add(47, "DIODEN", {{"DA"}, {"DB"}, {"DM"}}, {3, 0.7, 0, 0, 0, 0, rrev, 0, 0, 0, 0, 0, 1, 0});
    SetPoints(*c, {-1, -1e-3, 0.001, 0.6, 0.01, 0.7, 0.1, 0.8, 1, 0.9, 10, 1.2, 100, 2.0});
    const QStringList lines = RunNonlinearWriter(b, c).Lines(0);
    // Six lines are the least that hold a segment: four ahead of it, the segment at index 4 and
    // the end card.
    ASSERT_GE(lines.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("92DA    DB    "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2].toStdString(), "  Diode model allows reverse leakage");
    double last = 0;
    int segments = 0;
    for (qsizetype k = 4; k < lines.size() - 1; ++k, ++segments) {
        const double p = lines[k].mid(0, 25).trimmed().toDouble();
        const double q = lines[k].mid(25, 25).trimmed().toDouble();
        const double v = lines[k].mid(50, 25).trimmed().toDouble();
        // The root is computed from the p and q printed on this same card, so the test ties v to
        // its own segment and does not judge the fit. stod throws if the tool prints no number.
        const double root = std::stod(runRef({"crossing", text(p), text(q), text(rrev), "1e-9", "1e3"}));
        EXPECT_NEAR(v, root, 1e-6 * root) << lines[k].toStdString();
        // Starting from 0, this demands positive voltages in strictly rising order.
        EXPECT_GT(v, last);
        last = v;
    }
    EXPECT_GE(segments, 1);
    EXPECT_EQ(lines.back(), QString(21, u' ') + "9999");
}

} // namespace deck_xfmr_read_back_test
