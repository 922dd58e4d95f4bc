/*
 * Reads an XML file of series (Z) and shunt (Y) matrices, scales them to values per kilometre and
 * hands them to a line/cable component. ImportMatrixFile loads the bytes, ReadMatrixImport refuses
 * overfull elements, and a reader object used once walks the document. The root's attributes are
 * settled first, because phase count, length and number format govern how each matrix is read.
 * Each matrix is then read, reduced to the model's phases if that was chosen, and checked for
 * range before it is stored. Faults travel as exceptions up to ImportMatrixFile, which changes the
 * component only after the whole file has read.
 */
#include "linecable/model/MatrixImport.h"
#include "services/BoundedFile.h"

#include "common/XmlTagBound.h"

#include "linecable/model/LCCComponent.h"
#include "model/Variables.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace rz {

namespace {

// Bounds the phase count the file declares and also the count finally used, which may come from
// the model instead.
constexpr int32_t kMaxPhases = 99;

// The block of `count` rows and columns from `first` cannot be inverted:
// elimination with partial pivoting meets a pivot that is lost in the
// rounding of the block's largest element.
bool SingularBlock(const TMatrix& m, int32_t first, int32_t count)
{
    // Elimination runs on a copy, since the caller still needs the matrix as it was for the
    // reduction.
    const auto n = static_cast<size_t>(count);
    std::vector<std::vector<std::complex<double>>> a(n, std::vector<std::complex<double>>(n));
    double largest = 0;
    for (int32_t r = 0; r < count; ++r)
        for (int32_t c = 0; c < count; ++c) {
            const std::complex<double> v(m.GetValue(first + r, first + c), m.GetImag(first + r, first + c));
            a[size_t(r)][size_t(c)] = v;
            largest = std::max(largest, std::abs(v));
        }
    // A block of zeros cannot be inverted, but an empty one counts as regular. That case arises
    // when the file has just as many phases as the model and nothing is to be removed.
    if (!(largest > 0))
        return count > 0;
    for (int32_t c = 0; c < count; ++c) {
        int32_t p = c;
        for (int32_t r = c + 1; r < count; ++r)
            if (std::abs(a[size_t(r)][size_t(c)]) > std::abs(a[size_t(p)][size_t(c)]))
                p = r;
        // The limit scales with the block: with a largest element of 0.5, a pivot must exceed
        // 5e-13. Rows (1, 1) and (1, 1) pass the first column and leave 1 - 1 = 0 in the second,
        // so they are singular. The negated comparison also catches a pivot that is not a number.
        if (!(std::abs(a[size_t(p)][size_t(c)]) > 1e-12 * largest))
            return true;
        std::swap(a[size_t(p)], a[size_t(c)]);
        for (int32_t r = c + 1; r < count; ++r) {
            const std::complex<double> f = a[size_t(r)][size_t(c)] / a[size_t(c)][size_t(c)];
            for (int32_t k = c; k < count; ++k)
                a[size_t(r)][size_t(k)] -= f * a[size_t(c)][size_t(k)];
        }
    }
    return false;
}

// "conductor 4", "conductors 4 and 5" or "conductors 4 to 6".
QString conductorList(int32_t from, int32_t to)
{
    if (from == to)
        return QStringLiteral("conductor %1").arg(from);
    return QStringLiteral("conductors %1 %2 %3")
        .arg(from)
        .arg(to == from + 1 ? QStringLiteral("and") : QStringLiteral("to"))
        .arg(to);
}

// Reads one file and is then spent, because Read moves the result out. readRoot sets the sizes,
// the factor and the formats that readMatrix relies on, so no matrix may be read before them.
class MatrixFileReader {
public:
    MatrixFileReader(const QByteArray& xml, const QString& fileName, const TMatrixImportInput& in)
        : r_(xml), fileName_(fileName), in_(in)
    {
        // The file's bytes are kept unchanged beside the matrices; ImportMatrixFile stores them as
        // the component's DataString.
        result_.ModelText = xml;
    }

    // The loop goes on to the end of the document after the root has been read, so that malformed
    // text behind the root is reported too.
    TMatrixImportResult Read()
    {
        bool rootSeen = false;
        while (!r_.atEnd()) {
            const auto token = r_.readNext();
            // Refused as soon as the token appears, which is ahead of the root element, so no
            // matrix has been read by then.
            if (token == QXmlStreamReader::DTD)
                fail(QStringLiteral("a document type declaration is not accepted"));
            if (token == QXmlStreamReader::StartElement && !rootSeen) {
                if (r_.name() != QLatin1String("ZY"))
                    fail(QStringLiteral("Illegal xml format. <ZY - tag required."));
                rootSeen = true;
                readRoot();
            }
        }
        // Asked before the test for the root: a file broken before its first element then gets the
        // parser's message with line and column, not the one about a missing tag.
        if (r_.hasError())
            failXml();
        if (!rootSeen)
            fail(QStringLiteral("Illegal xml format. <ZY - tag required."));
        return std::move(result_);
    }

private:
    // Never returns, and callers count on it: the code after a failed check goes on as if the
    // check had passed.
    [[noreturn]] void fail(const QString& fault) const
    {
        throw EMatrixImportError(fileName_ + QStringLiteral(": ") + fault);
    }

    [[noreturn]] void failXml() const
    {
        fail(QStringLiteral("%1 (line %2, column %3)")
                 .arg(r_.errorString())
                 .arg(r_.lineNumber())
                 .arg(r_.columnNumber()));
    }

    double number(const QString& text, const QString& what) const
    {
        double v = 0;
        if (!ReadDecimalText(text, v))
            fail(QStringLiteral("%1 \"%2\" is not a number").arg(what, text));
        return v;
    }

    void readRoot()
    {
        const QXmlStreamAttributes a = r_.attributes();
        const QString phasesText = a.value(QLatin1String("NumPhases")).toString();
        // A file that does not state its phases is taken to have the model's.
        int32_t filePhases = in_.ModelPhases;
        if (!phasesText.trimmed().isEmpty()) {
            bool ok = false;
            filePhases = phasesText.trimmed().toInt(&ok);
            if (!ok || filePhases < 1 || filePhases > kMaxPhases)
                fail(QStringLiteral("NumPhases \"%1\" is not a whole number from 1 to %2").arg(phasesText).arg(kMaxPhases));
        }
        model_ = in_.ModelPhases;
        reduce_ = in_.Choice == TMatrixPhaseChoice::ModelReduce;
        // With a model of 3 phases and a file of 5, "ignore" reads the top left 3 by 3 corner,
        // while the other choices read all 5; "reduce" then brings them down to 3.
        n_ = in_.Choice == TMatrixPhaseChoice::ModelIgnore ? model_ : filePhases;
        // Rows and columns beyond the file's phases belong to no conductor
        // of it: cut off, they would leave a matrix of another line. Only
        // "From model - ignore" leaves out what lies beyond the model's.
        const bool declared = !phasesText.trimmed().isEmpty();
        // In the same example the limit is 5, so a sixth row is refused even under "ignore". With
        // no phase count in the file, "ignore" accepts any size and the other choices demand
        // exactly the model's.
        limit_ = declared ? filePhases
                          : in_.Choice == TMatrixPhaseChoice::ModelIgnore ? std::numeric_limits<int32_t>::max() : n_;
        // The file's count was checked above, but the model's was not, and it may be the one in
        // use.
        if (n_ < 1 || n_ > kMaxPhases)
            fail(QStringLiteral("%1 phases cannot be imported").arg(n_));
        // Equal counts are allowed; the reduction then removes no conductor.
        if (reduce_ && n_ < model_)
            fail(QStringLiteral("the file holds %1 phases, fewer than the model's %2").arg(n_).arg(model_));

        const QString lengthText = a.value(QLatin1String("Length")).toString();
        // The file's own length wins over the one passed in, which is looked at only if the file
        // gives none.
        const double length = lengthText.trimmed().isEmpty() ? number(in_.LengthText, QStringLiteral("The length"))
                                                             : number(lengthText, QStringLiteral("Length"));
        // Written as a negation so that a length that is not a number fails as well. Zero must not
        // reach the division below.
        if (!(length > 0))
            fail(QStringLiteral("the length must be above 0"));
        // The elements are totals over the length in metres: for 500 m the factor is 2, which
        // turns them into values per kilometre.
        factor_ = 1000.0 / length;

        // Format and Y kind must be known before the loop, since readMatrix parses complex
        // elements by the first and the second decides whether Y is complex at all.
        result_.Format = ComplexFormatFromSample(a.value(QLatin1String("ZFmt")).toString());
        result_.Data.YIsCapacitance = a.value(QLatin1String("YFmt")) == QLatin1String("C") ? 1 : 0;

        int32_t zCount = 0;
        int32_t yCount = 0;
        while (r_.readNextStartElement()) {
            // Matrix elements match in upper or lower case, unlike the root, whose name must be
            // exactly ZY.
            const QString name = r_.name().toString().toUpper();
            if (name == QLatin1String("Z")) {
                const QString freqText = r_.attributes().value(QLatin1String("Freq")).toString();
                // A Z matrix without a frequency is taken at 50.
                const double f =
                    freqText.trimmed().isEmpty() ? 50.0 : number(freqText, QStringLiteral("Freq of Z matrix %1").arg(zCount + 1));
                auto m = readMatrix(QStringLiteral("Z matrix %1").arg(zCount + 1), true);
                if (reduce_) {
                    // Tests the rows and columns to be removed, those from index model_ on. The
                    // reduction has to invert this block, so a singular one is reported by
                    // conductor number instead of giving meaningless values.
                    if (SingularBlock(*m, model_, n_ - model_))
                        fail(QStringLiteral("Z matrix %1: the impedances of %2, which \"From model - reduce\" "
                                            "removes, form a singular matrix: they cannot be eliminated")
                                 .arg(zCount + 1)
                                 .arg(conductorList(model_ + 1, n_)));
                    m->KronReduce(model_, n_ - model_, false);
                }
                // Done after the reduction, so that the values tested are the ones stored,
                // including any that the reduction itself made too large.
                checkFinite(*m, QStringLiteral("Z matrix %1").arg(zCount + 1));
                // The frequency list and the Z matrices grow by one entry together, so the same
                // index in both belongs to the same matrix.
                result_.Data.Frequencies.SetSize(zCount + 1, false);
                result_.Data.Frequencies.Put(zCount, f);
                result_.Data.ZMatrices.Add(std::move(m));
                ++zCount;
            } else if (name == QLatin1String("Y")) {
                // A capacitance matrix is read as real numbers; the complex format does not apply
                // to it.
                auto m = readMatrix(QStringLiteral("Y matrix %1").arg(yCount + 1), !result_.Data.YIsCapacitance);
                if (reduce_)
                    m->KronReduce(model_, n_ - model_, true);
                checkFinite(*m, QStringLiteral("Y matrix %1").arg(yCount + 1));
                result_.Data.YMatrices.Add(std::move(m));
                ++yCount;
            } else {
                r_.skipCurrentElement();
            }
        }
        if (r_.hasError())
            failXml();
        // Capacitance does not depend on frequency, so one Y matrix can serve several Z matrices.
        // An admittance does, and each Z matrix then needs its own Y.
        if (result_.Data.YIsCapacitance) {
            if (zCount > 0 && yCount == 0)
                fail(QStringLiteral("a capacitance matrix (Y) is required"));
        } else if (yCount != zCount) {
            fail(QStringLiteral("%1 Z matrices but %2 Y matrices").arg(zCount).arg(yCount));
        }
        result_.NumPhases = reduce_ ? model_ : n_;
    }

    std::unique_ptr<TMatrix> readMatrix(const QString& what, bool isComplex)
    {
        // Takes the text and moves to the end tag, which lets the loop in readRoot go on with the
        // next sibling.
        const QString text = r_.readElementText(QXmlStreamReader::SkipChildElements);
        if (r_.hasError())
            failXml();
        auto m = std::make_unique<TMatrix>(n_, isComplex);
        // Trimming first keeps blank lines at the start and end of the element from counting as
        // rows.
        const QStringList lines = SplitTextLines(text.trimmed());
        // A matrix smaller than the phases it is read for would be taken
        // with zeros for the conductors it does not give: another line.
        if (lines.size() < n_)
            fail(QStringLiteral("%1 has %2 row(s), fewer than the %3 phases it is read for").arg(what).arg(lines.size()).arg(n_));
        if (lines.size() > limit_)
            fail(QStringLiteral("%1 has %2 rows, more than the %3 phases of the file").arg(what).arg(lines.size()).arg(limit_));
        // Only the first n_ rows and columns are taken. The size checks above have seen to it that
        // they exist; what lies beyond them, up to limit_, is passed over.
        for (int32_t row = 0; row < n_ && row < lines.size(); ++row) {
            QStringList items;
            try {
                items = CommaTextItems(lines[row].trimmed());
            } catch (const std::runtime_error& e) {
                fail(QStringLiteral("%1, row %2: %3").arg(what).arg(row + 1).arg(QString::fromStdString(e.what())));
            }
            if (items.size() < n_)
                fail(QStringLiteral("%1, row %2 has %3 element(s), fewer than the %4 phases it is read for")
                         .arg(what)
                         .arg(row + 1)
                         .arg(items.size())
                         .arg(n_));
            if (items.size() > limit_)
                fail(QStringLiteral("%1, row %2 has %3 elements, more than the %4 phases of the file")
                         .arg(what)
                         .arg(row + 1)
                         .arg(items.size())
                         .arg(limit_));
            // Counts in messages start at 1, indices into the matrix at 0.
            for (int32_t col = 0; col < n_ && col < items.size(); ++col) {
                const QString& item = items[col];
                const QString where = QStringLiteral("%1, row %2, column %3").arg(what).arg(row + 1).arg(col + 1);
                if (isComplex) {
                    TComplex v;
                    try {
                        v = TComplex::Parse(item.toStdString(), result_.Format);
                    } catch (const EConvertError& e) {
                        fail(QStringLiteral("%1: %2").arg(where, QString::fromStdString(e.what())));
                    }
                    m->SetComplex(row, col, v);
                } else {
                    m->SetValue(row, col, number(item, where));
                }
            }
        }
        // Applied to each matrix, Z and Y alike, capacitances included, before readRoot reduces or
        // checks it.
        m->Scale(factor_);
        return m;
    }

    // Per kilometre, as stored. No impedance or admittance of a line comes
    // near 1E+100, and the model making and the deck carry none beyond it.
    void checkFinite(const TMatrix& m, const QString& what) const
    {
        constexpr double kLargestCarried = 1e100;
        for (int32_t row = 0; row < m.Rows; ++row)
            for (int32_t col = 0; col < m.Cols; ++col) {
                const double re = m.GetValue(row, col), im = m.GetImag(row, col);
                // Has to come before the size test: a value that is not a number compares false
                // with the limit and would pass it.
                if (!std::isfinite(re) || !std::isfinite(im))
                    fail(QStringLiteral("%1, row %2, column %3: the value is out of range").arg(what).arg(row + 1).arg(col + 1));
                if (std::fabs(re) >= kLargestCarried || std::fabs(im) >= kLargestCarried)
                    fail(QStringLiteral("%1, row %2, column %3: %4 per km lies beyond 1E+100, no value of a line")
                             .arg(what)
                             .arg(row + 1)
                             .arg(col + 1)
                             .arg(QString::number(std::fabs(re) >= std::fabs(im) ? re : im, 'g', 7)));
            }
    }

    QXmlStreamReader r_;
    QString fileName_;
    TMatrixImportInput in_;
    TMatrixImportResult result_;
    // Rows and columns read from each matrix, before any reduction.
    int32_t n_ = 0;
    // The most rows or columns a matrix may have before it is refused; never below n_ once
    // readRoot has passed its checks with a declared count under "reduce".
    int32_t limit_ = 0;
    int32_t model_ = 0;
    bool reduce_ = false;
    double factor_ = 1.0;
};

} // namespace

// Derives the format from where the imaginary letter stands. In "R+jX" the j is not the last
// character, so the symbol goes before the number; in "G+Bi" the i is last, so it follows. An
// empty sample gives i after the number.
ComplexFormat ComplexFormatFromSample(const QString& sample)
{
    ComplexFormat f;
    const bool hasJ = sample.contains(u'j');
    f.ImaginarySymbol.assign(1, hasJ ? 'j' : 'i');
    const qsizetype at = sample.indexOf(hasJ ? u'j' : u'i');
    f.ImaginarySymbolFirst = !sample.isEmpty() && at != sample.size() - 1;
    return f;
}

QStringList MatrixMemoLines(const TMatrixData& d)
{
    QStringList freqs;
    // Adding 0.0 turns a negative zero from the rounding into plain zero, which would otherwise
    // print as "-0". Frequencies of 49.6 and 60 give "[50,60]".
    for (int32_t i = 0; i < d.Frequencies.Count; ++i)
        freqs << QString::number(std::nearbyint(d.Frequencies.Get(i)) + 0.0, 'f', 0);
    // With no frequencies the list reads "[0]" rather than an empty pair of brackets.
    if (freqs.isEmpty())
        freqs << QStringLiteral("0");
    const QString list = QLatin1Char('[') + freqs.join(QLatin1Char(',')) + QLatin1Char(']');
    return {QStringLiteral("Z @ ") + list,
            d.YIsCapacitance ? QStringLiteral("Y as Capacitance") : QStringLiteral("Y @ ") + list};
}

TMatrixImportResult ReadMatrixImport(const QByteArray& xml, const QString& fileName, const TMatrixImportInput& in)
{
    // The XML reader's check of repeated attribute names is quadratic in an
    // element's attributes: more than any element of the form holds is
    // refused before it reads.
    if (const auto crowded = common::FindCrowdedXmlTag(std::string_view(xml.constData(), size_t(xml.size())),
                                                       common::kMostXmlAttributes))
        throw EMatrixImportError(fileName + QStringLiteral(": an element has more than %1 attributes (line %2); no "
                                                           "element of a matrix file holds so many")
                                                .arg(common::kMostXmlAttributes)
                                                .arg(crowded->line));
    return MatrixFileReader(xml, fileName, in).Read();
}

// Returns false with a text in error if the file cannot be loaded or its content is refused; the
// component, the format and the phase count are then as before. Exceptions of other kinds pass on
// to the caller.
bool ImportMatrixFile(TRorazodLCC& lcc, const QString& path, const TMatrixImportInput& in,
                      ComplexFormat& programFormat, int32_t& numPhases, QString& error)
{
    QByteArray bytes;
    try {
        bytes = ReadBoundedFile(path, kMaxDataFileBytes, "matrix file");
    } catch (const common::FileReadError& e) {
        error = QString::fromStdString(e.what());
        return false;
    }
    try {
        // The whole file is read into a separate result first, so a fault in the last matrix
        // cannot leave the component half changed.
        TMatrixImportResult res = ReadMatrixImport(bytes, path, in);
        // The component's former matrices move into the local result and go away with it.
        std::swap(lcc.MatrixData, res.Data);
        lcc.DataString = std::move(res.ModelText);
        programFormat = res.Format;
        numPhases = res.NumPhases;
        return true;
    } catch (const EMatrixImportError& e) {
        error = e.Message();
        return false;
    }
}

} // namespace rz
