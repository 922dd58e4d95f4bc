#pragma once
// The matrix of a PI-line data file: one of the resistance, inductance and
// capacitance matrices read from text lines by a layout, split by a
// delimiter or into fixed-width fields, mirrored, scaled, and written as the
// lower triangle, row by row.
#include "dialogs/compdata/CompDataLogic.h"
#include "numerics/VectorMatrix.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace rz {

// A field that is not a number, or a field a line does not have; the
// message names the line (1-based, of the whole text) and the field.
class EPIImportError : public std::runtime_error {
public:
    EPIImportError(const QString& message, int line, int field)
        : std::runtime_error(message.toStdString()), Line(line), Field(field)
    {
    }
    int Line;
    int Field;
};

struct PIImportSettings {
    enum class Layout { SingleColumnFull, SingleColumnHalf, RowAndCol };
    enum class Delimiter { Tab, Semicolon, Comma, Space, FixedWidth };
    Layout layout = Layout::SingleColumnFull;
    Delimiter delimiter = Delimiter::Space;
    QString widthText = QStringLiteral("16");  // the field width of "Fixed width"
    int gutter = 0;                            // characters dropped at each line's start
    int header = 0;                            // lines skipped at the top
    int phases = 3;                            // "#Phases:"
    int fromCol = 1;                           // 1-based field number
    QString multiply = QStringLiteral("1");    // "Multiply with"

    static const QStringList& LayoutItems();
    static const QStringList& DelimiterItems();
};

// The memo text as lines; a line break after the last line adds none.
QStringList ImportLines(const QString& text);
// The fields of one line by the settings.
QStringList ImportFields(const QString& line, const PIImportSettings& s);
// The order of the matrix the settings and the line count give.
int ImportOrder(int lineCount, const PIImportSettings& s);
// Reads the n x n matrix; throws EPIImportError.
Matrix ImportPIMatrix(const QStringList& lines, const PIImportSettings& s);
// The lower triangle of m, row by row, as shortest decimal texts.
QStringList LowerTriangleTexts(const Matrix& m);
// The shortest decimal text that reads back as x.
QString ShortestText(double x);

} // namespace rz
