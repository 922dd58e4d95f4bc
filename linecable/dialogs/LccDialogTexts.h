#pragma once
// What the line/cable data dialog shows and checks outside its Data page,
// without widgets: the object tree, the conductor labels and the conductor
// check of the Nodes page, the imported matrices as texts and the limits of
// browsing them.
#include "numerics/Complex.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodLCC;
struct TMatrixData;

// One node of the object tree; Image is the root's picture (-1 none).
struct TLccTreeItem {
    QString Text;
    int Image = -1;
    std::vector<TLccTreeItem> Children;
};

// The object tree as it stands at opening: "Overhead line", "Single core
// cables", "Enclosing pipe" and "Imported Z, Y" with their values.
std::vector<TLccTreeItem> LccObjectTree(const TRorazodLCC& lcc, const ComplexFormat& fmt);

// The labels of the conductor grid's rows 1 to n: the phases numbered through
// the sending-end nodes (the first half of the nodes) in node order, "3" for
// a single-phase node, "1A", "1B", ... for the phases of a multi-phase one.
// Phases beyond those nodes get no label.
QStringList ConductorLabels(const TRorazodComp& c, int n);

// The first of the numbers 1 to n that none of the first n cells holds (a
// cell that is no number counts as 0); 0 when all are there.
int MissingConductor(const QStringList& cells, int n);

// The number in an edit: the whole number its text holds, else `fallback`.
int EditNumber(const QString& text, int fallback);

// Whether frequency index v of `count` imported ones may be shown: 0 <= v <
// count and v <= 255.
bool MatrixBrowseAllowed(int v, int count);

// Matrix a of the imported data as cell texts, row by row, n x n (cells the
// matrix does not give are null). Capacitance shows the first capacitance
// matrix as real numbers whatever a is.
std::vector<QStringList> MatrixCellTexts(const TMatrixData& d, bool yMatrix, int a, int n, const ComplexFormat& fmt);

} // namespace rz
