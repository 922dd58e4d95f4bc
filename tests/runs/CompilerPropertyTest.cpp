// Random axis-parallel wiring with two-terminal components: two terminals
// share a deck name exactly when the stdlib oracle written from the contact
// rules puts them in one node. Terminals never sit where two crossing wires
// pass without either ending there, the one spot where list order decides.
#include "CompilerFixture.h"

#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

namespace compiler_property_test {

using namespace rz;
using rz::test::CompileCircuit;

namespace {

struct Wire {
    QPoint a, b;
};

// The position in terms is the terminal's number throughout the test: component c owns entries 2c
// and 2c + 1. The reference script answers by the same positions, so their order must survive the
// trip through JSON.
struct Layout {
    std::vector<Wire> wires;
    std::vector<QPoint> terms;  // two per component
};

// The ends are left out on purpose. A terminal on a wire's end, or where one wire ends on another,
// is a settled contact and stays in the random layouts.
bool interior(QPoint p, const Wire& w)
{
    return p != w.a && p != w.b && PointOnSegment(p, w.a, w.b);
}

// On two crossing wires, inside both.
bool onBareCrossing(QPoint p, const std::vector<Wire>& wires)
{
    for (size_t i = 0; i < wires.size(); ++i)
        for (size_t j = i + 1; j < wires.size(); ++j) {
            // No wire has zero length, so equal x means vertical and anything else horizontal.
            // Parallel wires that overlap are not a crossing, and terminals may lie on both.
            const bool iVertical = wires[i].a.x() == wires[i].b.x();
            const bool jVertical = wires[j].a.x() == wires[j].b.x();
            if (iVertical != jVertical && interior(p, wires[i]) && interior(p, wires[j]))
                return true;
        }
    return false;
}

Layout randomLayout(std::mt19937& rng)
{
    // Starts and terminals fall on 7 by 7 spots, 0 to 60 in steps of 10. The grid is kept this
    // small so that contacts are frequent; a sparse layout would hardly test joining.
    constexpr int kGrid = 6;
    const auto coord = [&] { return int(rng() % (kGrid + 1)) * 10; };
    Layout l;
    const int wires = 3 + int(rng() % 12);
    for (int i = 0; i < wires; ++i) {
        const QPoint a(coord(), coord());
        // A length of 10 to 40 in either direction, so the far end may leave the grid, from -40 up
        // to 100. Swapping the ends afterwards varies which one is End1.
        const int len = (1 + int(rng() % 4)) * 10 * (rng() % 2 ? 1 : -1);
        const QPoint b = rng() % 2 ? QPoint(a.x() + len, a.y()) : QPoint(a.x(), a.y() + len);
        l.wires.push_back(rng() % 2 ? Wire{a, b} : Wire{b, a});
    }
    const int comps = 2 + int(rng() % 7);
    for (int c = 0; c < comps; ++c) {
        // Spots are redrawn until they suit. The two terminals of one component must differ, but
        // terminals of different components may coincide, which is a contact of its own.
        QPoint p[2];
        for (int t = 0; t < 2; ++t)
            do
                p[t] = QPoint(coord(), coord());
            while (onBareCrossing(p[t], l.wires) || (t == 1 && p[1] == p[0]));
        l.terms.push_back(p[0]);
        l.terms.push_back(p[1]);
    }
    return l;
}

QJsonArray toJson(const std::vector<Layout>& layouts)
{
    QJsonArray all;
    for (const Layout& l : layouts) {
        QJsonArray wires, terms;
        for (const Wire& w : l.wires)
            wires.append(QJsonArray{w.a.x(), w.a.y(), w.b.x(), w.b.y()});
        for (QPoint t : l.terms)
            terms.append(QJsonArray{t.x(), t.y()});
        all.append(QJsonObject{{"conns", wires}, {"terms", terms}});
    }
    return all;
}

} // namespace

TEST(CompilerProperty, DeckNamesMatchTheContactRules)
{
    // The fixed seed makes a failing layout come back under the same number on the next run.
    std::mt19937 rng(2412);
    std::vector<Layout> layouts;
    for (int i = 0; i < 400; ++i)
        layouts.push_back(randomLayout(rng));

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "layouts.json", QJsonDocument(toJson(layouts)).toJson().toStdString());
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools/compile_nodes_ref.py").string(),
         (dir / "layouts.json").string()},
        &out, false);
    ASSERT_EQ(rc, 0) << out;
    const QJsonArray expected = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    // Output that is not JSON parses to an empty array, so it fails here with size 0 instead of
    // being indexed below.
    ASSERT_EQ(expected.size(), qsizetype(layouts.size()));

    for (size_t li = 0; li < layouts.size(); ++li) {
        const Layout& l = layouts[li];
        CompileCircuit cc;
        std::vector<TRorazodComp*> comps;
        for (size_t t = 0; t < l.terms.size(); t += 2)
            comps.push_back(cc.comp(0, {{l.terms[t]}, {l.terms[t + 1]}}));
        for (const Wire& w : l.wires)
            cc.wire(w.a, w.b);
        ASSERT_TRUE(cc.compile()) << "layout " << li;
        ASSERT_TRUE(cc.ui.questions().isEmpty()) << "layout " << li;

        const QJsonArray nodeOf = expected[qsizetype(li)].toArray();
        // Terminal 5, for example, is the second terminal of comps[2], as terminals count from 1.
        const auto deck = [&](size_t t) { return CompileCircuit::deck(comps[t / 2], int(t % 2) + 1); };
        for (size_t s = 0; s < l.terms.size(); ++s)
            for (size_t t = s + 1; t < l.terms.size(); ++t) {
                // The oracle's node numbers and the deck names have nothing in common but their
                // grouping, so pairs are compared. This catches both missing joins and false ones.
                const bool oneNode = nodeOf[qsizetype(s)].toInt() == nodeOf[qsizetype(t)].toInt();
                ASSERT_EQ(deck(s) == deck(t), oneNode)
                    << "layout " << li << ": terminals " << s << " and " << t << " (" << deck(s).toStdString()
                    << ", " << deck(t).toStdString() << ")";
            }
    }
}

}  // namespace compiler_property_test
