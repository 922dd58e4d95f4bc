#pragma once
// The vector icon editor's property lists and fields without widgets: the
// rows shown for a shape or a text and the rules that store typed values
// back, the node, frame and picture fields, and the plain-text exchange
// format of vector icons.
#include "model/Template.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace rz {

struct VectorPropRow {
    QString key;
    QString value;
    QStringList picks;  // empty: a typed value
};

// Rows 1-6 and the kind's rows; a shape without points first gets four.
std::vector<VectorPropRow> VectorShapeRows(TIconShape& s);
// The points grid: one (x, y) row per point.
std::vector<std::pair<QString, QString>> VectorPointRows(const TIconShape& s);
// Stores the typed values of the rows (values[0] is row 1) and the points.
void VectorStoreShape(TIconShape& s, const QStringList& values, int32_t pen, int32_t brush,
                      const std::vector<std::pair<QString, QString>>& points);

std::vector<VectorPropRow> VectorTextRows(const TIconText& t);
// Nothing at all is stored when row 1, trimmed, is empty.
void VectorStoreText(TIconText& t, const QStringList& values, int32_t pen);

// The node, frame and picture fields as texts.
struct VectorGridFields {
    std::vector<std::array<QString, 3>> nodes;  // name, x, y
    std::array<std::array<QString, 2>, 3> frame;  // TopLeft, BottomRight, External
    std::array<QString, 3> picture;  // x, y, width
};
VectorGridFields VectorLoadGrids(const TTemplate& t);
void VectorStoreGrids(TTemplate& t, const VectorGridFields& f);
// Alt+F1..F12: the standard node position k (1..12).
QPoint VectorStandardNodePosition(int k);

// Coordinates that icons from outside (texts, the clipboard) may carry:
// far beyond any drawing area, yet small enough that frames, handles and
// rotations computed from them stay within int.
inline constexpr long long kVectorCoordinateLimit = 32767;
inline bool VectorCoordinateFits(long long v) { return v >= -kVectorCoordinateLimit && v <= kVectorCoordinateLimit; }
// True when every point of every shape and every text position fits.
bool VectorElementsFit(const TIconElementList& list);

// The text exchange format: CR LF lines, fixed-width numbers (a number
// wider than its field after one blank).
QByteArray VectorIconToText(const TRorazodIcon& icon);
// Clears the icon's elements and reads the text; false on a damaged file,
// the elements read so far kept.
bool VectorIconFromText(const QByteArray& text, TRorazodIcon& icon);

} // namespace rz
