// What the line/cable data dialog shows outside its Data page, without a
// window: the object tree, the conductor labels and check, the matrix texts
// and the browsing limit.
#include "linecable/dialogs/LccDialogTexts.h"
#include "linecable/model/LCCComponent.h"
#include "tests/model/CircuitFixture.h"

#include <gtest/gtest.h>

namespace lcc_dialog_texts_test {

namespace {

using namespace rz;

// Takes the texts of one level only and does not go down into Children, so a branch can be
// compared with a plain list.
QStringList Texts(const std::vector<TLccTreeItem>& items)
{
    QStringList out;
    for (const TLccTreeItem& i : items)
        out << i.Text;
    return out;
}

// Fills a real 2x2 matrix row by row: a and b make the first row, c and d the second. The caller
// owns the result and moves it into a matrix list.
std::unique_ptr<TMatrix> Real2(double a, double b, double c, double d)
{
    auto m = std::make_unique<TMatrix>(2, false);
    m->SetValue(0, 0, a);
    m->SetValue(0, 1, b);
    m->SetValue(1, 0, c);
    m->SetValue(1, 1, d);
    return m;
}

} // namespace

TEST(lcc_dialog_texts, ObjectTreeBranches)
{
    // The component is handed the circuit's list, so the circuit is declared first: locals are
    // destroyed in reverse order and it outlives the component.
    test::TestCircuit c;
    TRorazodLCC l(&c.list);
    TLCCData& d = l.LCCData;
    // The 2 is the line's phase number and comes back below as "PhNo=2".
    d.Lines.emplace_back(2);
    d.Lines[0].Rout.SetText(QStringLiteral("1.5"), true, nullptr);
    d.Lines[0].Vmid.SetText(QStringLiteral("12"), true, nullptr);
    d.Cables.emplace_back();
    d.Cables[0].NumCond = 2;
    // Index 1 is the second conductor, which the tree counts from one as "Conductor2".
    d.Cables[0].Conductors[1].Grounded = true;
    // Two frequencies but only one Z matrix: the tree must still list f[1], with no matrix row
    // after it. The values also show the rounding, 49.6 to 50 and 1000.4 to 1000.
    l.MatrixData.Frequencies.SetSize(2, false);
    l.MatrixData.Frequencies.Put(0, 49.6);
    l.MatrixData.Frequencies.Put(1, 1000.4);
    auto z = std::make_unique<TMatrix>(1, true);
    z->SetComplex(0, 0, {1, 2});
    l.MatrixData.ZMatrices.Add(std::move(z));
    // With this flag the Y branch is headed as a capacitance in F/km and lists matrix rows without
    // any frequency rows.
    l.MatrixData.YIsCapacitance = 1;
    l.MatrixData.YMatrices.Add(Real2(1e-8, 2e-9, 2e-9, 1e-8));

    ComplexFormat jFirst;
    jFirst.ImaginarySymbol = "j";
    jFirst.ImaginarySymbolFirst = true;
    const std::vector<TLccTreeItem> tree = LccObjectTree(l, jFirst);
    // The test sets no system type, yet the line, cable and pipe branches are all expected,
    // followed by the imported matrices.
    EXPECT_EQ(Texts(tree), (QStringList{"Overhead line", "Single core cables", "Enclosing pipe", "Imported Z, Y"}));
    EXPECT_EQ(tree[0].Image, 29);
    const TLccTreeItem& row = tree[0].Children.at(0);
    EXPECT_EQ(row.Text, QStringLiteral("Conductor 1"));
    // Rin was not set above, so its expected text is read from the field and its default is not
    // fixed here.
    EXPECT_EQ(Texts(row.Children).mid(0, 3), (QStringList{"PhNo=2", "Rin=" + d.Lines[0].Rin.GetText(), "Rout=1.5"}));
    EXPECT_EQ(row.Children.at(6).Text, QStringLiteral("Vmin=12"));
    const TLccTreeItem& cable = tree[1].Children.at(0);
    EXPECT_EQ(cable.Children.at(0).Text, QStringLiteral("CSA=2"));
    // The values take indexes 0 to 3 and the conductors 4 and 5, so at(5) below is the second
    // conductor.
    ASSERT_EQ(cable.Children.size(), 6u); // four values and two conductors
    EXPECT_EQ(cable.Children.at(5).Text, QStringLiteral("Conductor2"));
    EXPECT_EQ(cable.Children.at(5).Children.back().Text, QStringLiteral("Grounded=True"));
    EXPECT_EQ(tree[2].Children.size(), 11u);
    const TLccTreeItem& imported = tree[3];
    ASSERT_EQ(imported.Children.size(), 2u);
    EXPECT_EQ(imported.Children[0].Text, QStringLiteral("Z [ohm/km]"));
    EXPECT_EQ(Texts(imported.Children[0].Children),
              (QStringList{"f[0]=50", "[" + QString::fromStdString(TComplex(1, 2).ToString(jFirst)) + "]", "f[1]=1000"}));
    EXPECT_EQ(imported.Children[1].Text, QStringLiteral("Capacitance [F/km]"));
    EXPECT_EQ(Texts(imported.Children[1].Children), (QStringList{"[1E-8,2E-9]", "[2E-9,1E-8]"}));
}

TEST(lcc_dialog_texts, ConductorLabelsAndMissingNumbers)
{
    test::TestCircuit c;
    TRorazodLCC l(&c.list);
    l.SetNodeCount(4);
    // Nodes 1 and 2 carry 1 + 2 = 3 conductors, labelled "1", "2A" and "2B". Nodes 3 and 4 repeat
    // these counts but add no labels, so the fourth text is empty.
    const int phases[] = {1, 2, 1, 2};
    for (int k = 1; k <= 4; ++k)
        l.GetNode(k)->NumPhases = uint8_t(phases[k - 1]);
    EXPECT_EQ(ConductorLabels(l, 4), (QStringList{"1", "2A", "2B", ""}));

    // The result is the number from 1 to n that no cell holds, or 0 when all are there.
    // Duplicates, text, numbers above n and too few cells each leave such a gap; blanks around a
    // number do not matter.
    const struct {
        QStringList cells;
        int n;
        int missing;
    } cases[] = {
        {{"1", "2", "3"}, 3, 0}, {{"3", "3", "1"}, 3, 2}, {{"1", "1", "2"}, 3, 3}, {{"a", "2", "3"}, 3, 1},
        {{"4", "2", "3"}, 3, 1}, {{"1", "2"}, 3, 3},      {{" 2 ", "1"}, 2, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(MissingConductor(k.cells, k.n), k.missing) << k.cells.join(',').toStdString();
}

TEST(lcc_dialog_texts, MatrixCellsAndBrowsing)
{
    TMatrixData d;
    d.Frequencies.SetSize(2, false);
    auto z = std::make_unique<TMatrix>(1, true);
    z->SetComplex(0, 0, {3, -4});
    d.ZMatrices.Add(std::move(z));
    d.YIsCapacitance = 1;
    d.YMatrices.Add(Real2(5e-9, 0, 0, 5e-9));
    const ComplexFormat& plain = ComplexFormat::Default();
    // A 1x1 Z matrix in a 2x2 grid: the other cells are left alone (null).
    const std::vector<QStringList> zc = MatrixCellTexts(d, false, 0, 2, plain);
    EXPECT_EQ(zc[0][0].toStdString(), TComplex(3, -4).ToString(plain));
    // Null is stricter than empty: isNull() is false for a cell that was set to "", so this tells
    // an untouched cell from a blanked one.
    EXPECT_TRUE(zc[1][1].isNull());
    // Index 1 has a frequency but no Z matrix, so even the first cell stays null.
    EXPECT_TRUE(MatrixCellTexts(d, false, 1, 2, plain)[0][0].isNull());
    // Capacitance: the first matrix for every index.
    EXPECT_EQ(MatrixCellTexts(d, true, 1, 2, plain)[1][1], QStringLiteral("5E-9"));

    // An index must be at least 0, below the count and no more than 255: with 300 matrices 255 is
    // still reachable and 256 is not.
    const struct {
        int v, count;
        bool allowed;
    } cases[] = {{0, 0, false}, {0, 1, true}, {1, 1, false}, {-1, 5, false}, {255, 300, true}, {256, 300, false}};
    for (const auto& k : cases)
        EXPECT_EQ(MatrixBrowseAllowed(k.v, k.count), k.allowed) << k.v << " of " << k.count;
}

} // namespace lcc_dialog_texts_test
