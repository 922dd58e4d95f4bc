/*
 * Turns the text of a line-parameter file into a square matrix, and a matrix into decimal texts.
 * ImportLines cuts the text, ImportPIMatrix takes its order from ImportOrder, splits each line it
 * reads with ImportFields and converts the wanted fields, and LowerTriangleTexts writes the result
 * out. The functions share no mutable state: the choices arrive in PIImportSettings, and a field
 * that cannot be read leaves as an EPIImportError.
 */
#include "dialogs/network/LinePIImport.h"
#include "model/RoundEven.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace rz {

namespace {

QChar delimiterChar(PIImportSettings::Delimiter d)
{
    switch (d) {
    case PIImportSettings::Delimiter::Tab: return QChar(9);
    case PIImportSettings::Delimiter::Semicolon: return u';';
    case PIImportSettings::Delimiter::Comma: return u',';
    default: return u' ';
    }
}

double fieldValue(const QStringList& fields, int field, int line)
{
    // Field numbers are 1-based: a line with three fields accepts 1 to 3.
    if (field < 1 || field > fields.size())
        throw EPIImportError(QStringLiteral("Line %1 has no field %2.").arg(line).arg(field), line, field);
    bool ok = false;
    const QString text = fields[field - 1].trimmed();
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EPIImportError(QStringLiteral("Line %1, field %2: \"%3\" is not a number.").arg(line).arg(field).arg(text),
                             line, field);
    return v;
}

} // namespace

const QStringList& PIImportSettings::LayoutItems()
{
    static const QStringList items = {QStringLiteral("Single column full"), QStringLiteral("Single column half"),
                                      QStringLiteral("Row and col based")};
    return items;
}

const QStringList& PIImportSettings::DelimiterItems()
{
    static const QStringList items = {QStringLiteral("Tab"), QStringLiteral("Semicolon"), QStringLiteral("Comma"),
                                      QStringLiteral("Space"), QStringLiteral("Fixed width")};
    return items;
}

QStringList ImportLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The two-character break stands first in the pattern; otherwise a CR LF pair would split
    // twice and put an empty line between every two lines.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ImportFields(const QString& line, const PIImportSettings& s)
{
    const int gutter = std::clamp(s.gutter, 0, 1000);
    if (s.delimiter != PIImportSettings::Delimiter::FixedWidth)
        return SplitDelimited(line.mid(gutter), delimiterChar(s.delimiter));
    bool ok = false;
    int width = s.widthText.trimmed().toInt(&ok);
    if (!ok)
        width = 16;
    // A width below 1 would keep the loop from advancing. With gutter 2 and width 4, a line of 10
    // characters is cut at 2 and 6.
    width = std::max(width, 1);
    QStringList fields;
    for (qsizetype at = gutter; at < line.size(); at += width)
        fields << line.mid(at, width);
    return fields;
}

int ImportOrder(int lineCount, const PIImportSettings& s)
{
    const int l = std::max(lineCount - std::clamp(s.header, 0, 1000), 0);
    // Nine lines of a full column give sqrt(9) = 3, and six lines of a half column give (sqrt(49)
    // - 1) / 2 = 3, the inverse of n(n + 1) / 2. The row layout counts one line per row. The phase
    // setting can lower this order but not raise it.
    int derived = l;
    if (s.layout == PIImportSettings::Layout::SingleColumnFull)
        derived = roundEven(std::sqrt(double(l)));
    else if (s.layout == PIImportSettings::Layout::SingleColumnHalf)
        derived = roundEven((std::sqrt(8.0 * l + 1) - 1) / 2);
    return std::max(std::min(s.phases, derived), 0);
}

Matrix ImportPIMatrix(const QStringList& lines, const PIImportSettings& s)
{
    const int n = ImportOrder(int(lines.size()), s);
    Matrix m;
    m.SetSize(n, n, false);
    const int c = std::max(s.fromCol, 1);
    int i = 1, j = 1;
    // The header clamp has to match the one in ImportOrder, or the order would be computed from
    // other lines than those read here.
    for (int k = std::clamp(s.header, 0, 1000); k < lines.size() && i <= n; ++k) {
        const int lineNo = k + 1;
        const QStringList fields = ImportFields(lines[k], s);
        switch (s.layout) {
        case PIImportSettings::Layout::SingleColumnFull:
            m.Put(i - 1, j - 1, fieldValue(fields, c, lineNo));
            if (++j > n) {
                ++i;
                j = 1;
            }
            break;
        case PIImportSettings::Layout::SingleColumnHalf:
            m.Put(i - 1, j - 1, fieldValue(fields, c, lineNo));
            if (j == i) {
                ++i;
                j = 1;
            } else {
                ++j;
            }
            break;
        case PIImportSettings::Layout::RowAndCol:
            // A line that ends early ends its row without an error, unlike the column layouts,
            // where a missing field throws.
            for (int col = 0; col < n && c + col <= fields.size(); ++col)
                m.Put(i - 1, col, fieldValue(fields, c + col, lineNo));
            ++i;
            break;
        }
    }
    // Only the lower half receives the mean of the two mirrored elements; the upper half stays as
    // read, which is enough for LowerTriangleTexts.
    if (s.layout != PIImportSettings::Layout::SingleColumnHalf)
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < r; ++col)
                m.Put(r, col, (m.Get(r, col) + m.Get(col, r)) / 2);
    bool ok = false;
    double factor = s.multiply.trimmed().toDouble(&ok);
    // A factor that is not a number counts as 1, while a readable 0 is applied.
    if (!ok)
        factor = 1;
    if (factor != 1)
        m.Scale(factor);
    return m;
}

QString ShortestText(double x) { return QString::number(x, 'g', QLocale::FloatingPointShortest); }

QStringList LowerTriangleTexts(const Matrix& m)
{
    // An order of 3 gives six texts: (1,1), (2,1), (2,2), (3,1), (3,2), (3,3), the same walk the
    // half-column layout reads.
    QStringList out;
    for (int i = 0; i < m.Rows; ++i)
        for (int j = 0; j <= i; ++j)
            out << ShortestText(m.Get(i, j));
    return out;
}

} // namespace rz
