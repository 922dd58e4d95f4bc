/*
 * Turns line/cable data into texts and small checks that a window can show without further work.
 * One part walks the section's lines, cables, pipe and imported matrices and builds a tree of
 * nodes held by value. The other serves grids: it labels conductor rows, finds a conductor number
 * that was not entered, and lays a chosen matrix out as cells. The functions keep no state between
 * calls. The tree and the grid format matrix entries through the same helpers, so given the same
 * complex format a value reads alike in both.
 */
#include "linecable/dialogs/LccDialogTexts.h"

#include "linecable/model/LCCComponent.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

TLccTreeItem Leaf(const QString& text)
{
    return TLccTreeItem{text, -1, {}};
}

TLccTreeItem ValueLeaf(const char* name, const TValue& v)
{
    return Leaf(QString::fromLatin1(name) + v.GetText());
}

QString Rounded(double f)
{
    return QString::number(std::nearbyint(f) + 0.0, 'f', 0);
}

QString ComplexText(const TComplex& z, const ComplexFormat& fmt)
{
    return QString::fromStdString(z.ToString(fmt));
}

// One tree node per row of an n x n matrix: "[a,b,c]".
void MatrixRows(TLccTreeItem& parent, const TMatrix& m, bool complex, const ComplexFormat& fmt)
{
    for (int32_t r = 0; r < m.Rows; ++r) {
        QStringList items;
        for (int32_t c = 0; c < m.Cols; ++c)
            items << (complex ? ComplexText(m.GetComplex(r, c), fmt) : FormatValueNumber(m.GetValue(r, c)));
        parent.Children.push_back(Leaf(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')));
    }
}

} // namespace

// Each root is filled completely before it is moved into the result, so the order of the roots
// here is the order shown. The texts count conductors and cables from 1, while the vectors are
// indexed from 0.
std::vector<TLccTreeItem> LccObjectTree(const TRorazodLCC& lcc, const ComplexFormat& fmt)
{
    const TLCCData& d = lcc.LCCData;
    std::vector<TLccTreeItem> roots;

    TLccTreeItem lines{QStringLiteral("Overhead line"), 29, {}};
    for (int32_t i = 0; i < d.LineCount(); ++i) {
        const TLine& l = d.Lines[size_t(i)];
        TLccTreeItem row{QStringLiteral("Conductor ") + QString::number(i + 1), -1, {}};
        row.Children.push_back(Leaf(QStringLiteral("PhNo=") + QString::number(l.PhNo)));
        row.Children.push_back(ValueLeaf("Rin=", l.Rin));
        row.Children.push_back(ValueLeaf("Rout=", l.Rout));
        row.Children.push_back(ValueLeaf("Resis=", l.Resis));
        row.Children.push_back(ValueLeaf("React=", l.React));
        row.Children.push_back(ValueLeaf("Horiz=", l.Horiz));
        row.Children.push_back(ValueLeaf("Vmin=", l.Vmid));
        row.Children.push_back(Leaf(QStringLiteral("NB=") + QString::number(l.NB)));
        row.Children.push_back(ValueLeaf("Separ=", l.Separ));
        row.Children.push_back(ValueLeaf("Alpha=", l.Alpha));
        lines.Children.push_back(std::move(row));
    }
    roots.push_back(std::move(lines));

    TLccTreeItem cables{QStringLiteral("Single core cables"), 30, {}};
    for (int32_t i = 0; i < d.CableCount(); ++i) {
        const TCable& c = d.Cables[size_t(i)];
        TLccTreeItem cable{QStringLiteral("Cable ") + QString::number(i + 1), -1, {}};
        cable.Children.push_back(Leaf(QStringLiteral("CSA=") + QString::number(c.NumCond)));
        cable.Children.push_back(ValueLeaf("Rout=", c.Rout));
        cable.Children.push_back(ValueLeaf("PosX=", c.PosX));
        cable.Children.push_back(ValueLeaf("PosY=", c.PosY));
        // NumCond says how many conductors are in use, and the vector may hold more or fewer. Both
        // limits are needed: the first hides unused entries, the second keeps the index inside the
        // vector.
        for (int b = 0; b < c.NumCond && b < int(c.Conductors.size()); ++b) {
            const TConductor& k = c.Conductors[size_t(b)];
            TLccTreeItem cond{QStringLiteral("Conductor") + QString::number(b + 1), -1, {}};
            cond.Children.push_back(ValueLeaf("Rin=", k.Rin));
            cond.Children.push_back(ValueLeaf("Rout=", k.Rout));
            cond.Children.push_back(ValueLeaf("Rho=", k.rho));
            cond.Children.push_back(ValueLeaf("muC=", k.muC));
            cond.Children.push_back(ValueLeaf("muI=", k.muI));
            cond.Children.push_back(ValueLeaf("t1=", k.semicon1));
            cond.Children.push_back(ValueLeaf("t2=", k.semicon2));
            cond.Children.push_back(ValueLeaf("Cext=", k.Cext));
            cond.Children.push_back(ValueLeaf("Gext=", k.Gext));
            cond.Children.push_back(Leaf(QStringLiteral("Grounded=") +
                                         (k.Grounded ? QStringLiteral("True") : QStringLiteral("False"))));
            cable.Children.push_back(std::move(cond));
        }
        cables.Children.push_back(std::move(cable));
    }
    roots.push_back(std::move(cables));

    const PipeData& p = d.Pipe;
    TLccTreeItem pipe{QStringLiteral("Enclosing pipe"), 31, {}};
    pipe.Children = {ValueLeaf("R1=", p.RP1),  ValueLeaf("R2=", p.RP2),     ValueLeaf("R3=", p.RP3),
                     ValueLeaf("Rho=", p.rho), ValueLeaf("mu=", p.mu),      ValueLeaf("eps1=", p.eps1),
                     ValueLeaf("eps2=", p.eps2), ValueLeaf("Cext=", p.C_P), ValueLeaf("Gext=", p.G_P),
                     Leaf(QStringLiteral("Infinite=") + (p.Infinite ? QStringLiteral("True") : QStringLiteral("False"))),
                     Leaf(QStringLiteral("Grounded=") + (p.Grounded ? QStringLiteral("True") : QStringLiteral("False")))};
    roots.push_back(std::move(pipe));

    const TMatrixData& m = lcc.MatrixData;
    TLccTreeItem imported{QStringLiteral("Imported Z, Y"), -1, {}};
    TLccTreeItem z{QStringLiteral("Z [ohm/km]"), -1, {}};
    for (int32_t i = 0; i < m.Frequencies.Count; ++i) {
        z.Children.push_back(Leaf(QStringLiteral("f[") + QString::number(i) + QStringLiteral("]=") +
                                  Rounded(m.Frequencies.Get(i))));
        // A frequency without a matrix still gets its own line, just with no rows after it.
        if (i < m.ZMatrices.Count())
            MatrixRows(z, m.ZMatrices.GetItem(i), true, fmt);
    }
    imported.Children.push_back(std::move(z));
    // Capacitance is one real matrix without a frequency, so only item 0 is shown and no f[i] line
    // is written. Y is complex and is listed per frequency like Z.
    if (m.YIsCapacitance) {
        TLccTreeItem c{QStringLiteral("Capacitance [F/km]"), -1, {}};
        if (m.YMatrices.Count() > 0)
            MatrixRows(c, m.YMatrices.GetItem(0), false, fmt);
        imported.Children.push_back(std::move(c));
    } else {
        TLccTreeItem y{QStringLiteral("Y [S/km]"), -1, {}};
        for (int32_t i = 0; i < m.Frequencies.Count; ++i) {
            y.Children.push_back(Leaf(QStringLiteral("f[") + QString::number(i) + QStringLiteral("]=") +
                                      Rounded(m.Frequencies.Get(i))));
            if (i < m.YMatrices.Count())
                MatrixRows(y, m.YMatrices.GetItem(i), true, fmt);
        }
        imported.Children.push_back(std::move(y));
    }
    roots.push_back(std::move(imported));
    return roots;
}

// With four nodes, the first three-phase and the second single-phase, n = 5 gives "1A", "1B",
// "1C", "2" and an empty label. The result has n entries for any n from 0 up, so it can be indexed
// by grid row.
QStringList ConductorLabels(const TRorazodComp& c, int n)
{
    QStringList labels;
    const int sending = c.NodeCount() / 2;
    // Both loops also stop at n labels, so a multi-phase node may be cut off part way: n = 2 on a
    // three-phase first node gives "1A" and "1B".
    for (int k = 1; k <= sending && labels.size() < n; ++k) {
        const int phases = c.GetNodeNumPhases(k);
        if (phases <= 1) {
            labels << QString::number(k);
            continue;
        }
        for (int j = 0; j < phases && labels.size() < n; ++j)
            labels << QString::number(k) + QChar(u'A' + j);
    }
    while (labels.size() < n)
        labels << QString();
    return labels;
}

// Cells "1", "3", "3" with n = 3 mark 1 and 3 and return 2. Duplicates need no test of their own:
// when a number fills two of the n cells, some other number has to be missing.
int MissingConductor(const QStringList& cells, int n)
{
    // One element more than n lets a conductor number be the index directly, with element 0
    // unused. A negative n is taken as 0 and then returns 0.
    std::vector<bool> present(size_t(std::max(n, 0)) + 1, false);
    for (int r = 0; r < n && r < cells.size(); ++r) {
        const int v = EditNumber(cells[r], 0);
        if (v >= 1 && v <= n)
            present[size_t(v)] = true;
    }
    for (int i = 1; i <= n; ++i)
        if (!present[size_t(i)])
            return i;
    return 0;
}

// Surrounding blanks are ignored. Empty text, "2.5" and a number too large for int all fail the
// conversion and give the fallback.
int EditNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// With count 0 the upper limit is -1, so no index passes.
bool MatrixBrowseAllowed(int v, int count)
{
    return v >= 0 && v <= count - 1 && v <= 255;
}

// The full n x n grid of null strings is built first and only then overwritten, so each return
// path hands back the same shape, whether or not there is a matrix to show.
std::vector<QStringList> MatrixCellTexts(const TMatrixData& d, bool yMatrix, int a, int n, const ComplexFormat& fmt)
{
    std::vector<QStringList> cells(size_t(std::max(n, 0)), QStringList());
    for (QStringList& row : cells)
        for (int c = 0; c < n; ++c)
            row << QString();
    // Stays null when index a has no matrix, or when no capacitance matrix is stored; the blank
    // grid is then returned.
    const TMatrix* m = nullptr;
    bool complex = true;
    if (!yMatrix) {
        if (a >= 0 && a < d.ZMatrices.Count())
            m = &d.ZMatrices.GetItem(a);
    } else if (d.YIsCapacitance) {
        complex = false;
        if (d.YMatrices.Count() > 0)
            m = &d.YMatrices.GetItem(0);
    } else if (a >= 0 && a < d.YMatrices.Count()) {
        m = &d.YMatrices.GetItem(a);
    }
    if (!m)
        return cells;
    // Copies only the part that the grid and the matrix have in common. A 2 x 2 matrix in a 3 x 3
    // grid leaves the third row and column null, and a larger matrix is cut at n.
    for (int r = 0; r < n && r < m->Rows; ++r)
        for (int c = 0; c < n && c < m->Cols; ++c)
            cells[size_t(r)][c] = complex ? ComplexText(m->GetComplex(r, c), fmt) : FormatValueNumber(m->GetValue(r, c));
    return cells;
}

} // namespace rz
