/*
 * Reads binary plot files back into curves, and works out the names of the files and curves
 * involved. A read checks the header positions, matches the file's variables with the requested
 * curves, and only then sizes the curves and copies the rows. Listing curve names uses the same
 * header and name block but leaves the data alone. The functions that take a file name map the
 * file into memory, read it whole if mapping fails, and pass the bytes to their in-memory
 * counterparts.
 */
#include "runs/window/PlotFiles.h"

#include "common/Cp1252.h"
#include "common/FilePair.h"
#include "process/EngineCommand.h"
#include "runs/PL4FileData.h"
#include "services/CardFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace rz {

namespace {

constexpr qsizetype kHeaderSize = 80;
constexpr qsizetype kNameSize = 16;
constexpr int kMaxScaleSteps = 4;

// Assembles the value from its highest byte down, so the file's little-endian order is read alike
// on any host and at any alignment: bytes 01 02 00 00 give 513. The caller must have checked that
// four bytes lie at pos.
int32_t int32At(QByteArrayView b, qsizetype pos)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[pos + i]);
    return int32_t(v);
}

float floatAt(QByteArrayView b, qsizetype pos)
{
    const uint32_t bits = uint32_t(int32At(b, pos));
    float f;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Rounds halves to the even neighbour.
double roundEven(double v) { return std::nearbyint(v); }

} // namespace

double PlotTimeScale(float endValue, float spacing)
{
    double scale = 1;
    double v = endValue;
    if (spacing < 0 || !std::isfinite(v) || v <= 0)
        return scale;
    // An end value of 0.02 rounds to 0, becomes 20 and gives the factor 1000; 0.5 also rounds to 0
    // and becomes 500, while 0.6 rounds to 1 and stays. A value raised here ends at 500 or less,
    // so the next loop does not undo it.
    for (int i = 0; i < kMaxScaleSteps && roundEven(v) < 1; ++i) {
        scale *= 1000;
        v *= 1000;
    }
    // For example, 5000000 takes two steps down to 5 and gives a factor of one millionth.
    for (int i = 0; i < kMaxScaleSteps && roundEven(v) > 1000; ++i) {
        scale /= 1000;
        v /= 1000;
    }
    return scale;
}

bool ReadPL4Bytes(QByteArrayView b, TPL4FileData& data, double& timeScale, int& kind, QString* why,
                  std::vector<bool>* found)
{
    timeScale = 1;
    kind = 0;
    const qsizetype size = b.size();
    if (size == 0)
        return fail(why, QStringLiteral("Unexpected end of file"));
    if (size < kHeaderSize)
        return fail(why, QStringLiteral("The header is cut short"));
    // The header stores twice the number of variables, then the 1-based position of the first data
    // byte and the position just behind the last one.
    const int32_t twiceV = int32At(b, 48);
    const int32_t first = int32At(b, 52);
    const int32_t behind = int32At(b, 56);
    if (twiceV < 0)
        return fail(why, QStringLiteral("The variable count is negative"));
    const qsizetype v = twiceV / 2;
    // Dividing the file size instead of multiplying the count keeps a huge count from overflowing,
    // and bounds the vectors sized from v below.
    if (v > (size - kHeaderSize) / kNameSize)
        return fail(why, QStringLiteral("The file is shorter than its variable names"));
    const qsizetype namesEnd = kHeaderSize + kNameSize * v;
    // Positions are 1-based; comment records may lie between the names and
    // the data.
    if (qsizetype(first) - 1 < namesEnd || qsizetype(first) - 1 > size)
        return fail(why, QStringLiteral("The data do not start inside the file"));
    if (behind < first || qsizetype(behind) - 1 > size)
        return fail(why, QStringLiteral("The data do not end inside the file"));
    // A row is one float for the independent variable followed by one for each named variable.
    const qsizetype rowSize = 4 * (v + 1);
    // With 3 variables the names end at byte 128, so data may start at position 129; an end
    // position of 289 then leaves 160 bytes, 40 floats, 10 rows of 4. An incomplete last row is
    // dropped by the division.
    const qsizetype points = ((qsizetype(behind) - first) / 4) / (v + 1);
    const qsizetype dataStart = qsizetype(first) - 1;
    if (points > (size - dataStart) / rowSize)
        return fail(why, QStringLiteral("The file is shorter than its data"));

    timeScale = PlotTimeScale(floatAt(b, 36), floatAt(b, 40));
    kind = int32At(b, 60);

    // Variable j goes to curve map[j] (-1: to none).
    std::vector<int> map(static_cast<size_t>(v), -1);
    std::vector<QString> names;
    names.resize(static_cast<size_t>(v));
    for (qsizetype j = 0; j < v; ++j) {
        const std::string_view raw(b.data() + kHeaderSize + kNameSize * j, kNameSize);
        names[size_t(j)] = QString::fromStdU16String(common::cp1252ToUtf16(raw)).trimmed().toUpper();
    }
    for (int c = 0; c < data.CurveCount(); ++c) {
        const QString name = data.GetCurveName(c).trimmed().toUpper();
        // Counts down over the variables of equal name: with names A, B, A and code 2, the first A
        // leaves 1 and the third variable is taken. A code of 0 or less matches nothing.
        int left = data.GetCurveCode(c);
        for (qsizetype j = 0; j < v && left > 0; ++j) {
            if (names[size_t(j)] == name && --left == 0)
                map[size_t(j)] = c;
        }
    }

    // Filled from the matches, not from the points, so a curve counts as found even in a file
    // without rows. A refused file leaves the flags as they were.
    if (found) {
        found->assign(size_t(data.CurveCount()), false);
        for (const int c : map)
            if (c >= 0)
                (*found)[size_t(c)] = true;
    }
    // Nothing in data changes before this line, so a file refused above leaves the earlier curves
    // intact, although timeScale and kind have been reset by then.
    data.SetPointCount(int(points));
    const char* row = b.data() + dataStart;
    for (qsizetype i = 0; i < points; ++i, row += rowSize) {
        const QByteArrayView r(row, rowSize);
        // Index 0 holds the independent variable, the only one that is scaled; curve c therefore
        // lies at c + 1.
        data.SetValue(0, int(i), float(floatAt(r, 0) * timeScale));
        for (qsizetype j = 0; j < v; ++j)
            if (const int c = map[size_t(j)]; c >= 0)
                data.SetValue(c + 1, int(i), floatAt(r, 4 * (j + 1)));
    }
    return true;
}

bool ReadPL4File(const QString& fileName, TPL4FileData& data, double& timeScale, int& kind, QString* why,
                 std::vector<bool>* found)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    // A run stopped between the two files of its pair is completed first, or
    // its plot file is not read beside a listing of another run.
    if (std::string pairWhy; !common::SettlePair(QFile::encodeName(fileName).toStdString(), &pairWhy))
        return fail(why, QString::fromLocal8Bit(pairWhy.c_str()));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(why, QStringLiteral("Cannot open file \"") + shown + QStringLiteral("\": ") + f.errorString());
    // This return bypasses the prefix added at the end, so the message names the file itself.
    if (f.size() == 0)
        return fail(why, shown + QStringLiteral(": Unexpected end of file"));
    bool ok = false;
    // The mapping lasts as long as f is open, and the points are copied into data before that
    // ends.
    if (const uchar* mapped = f.map(0, f.size())) {
        ok = ReadPL4Bytes(QByteArrayView(reinterpret_cast<const char*>(mapped), f.size()), data, timeScale, kind, why,
                          found);
    } else {
        const QByteArray all = f.readAll();
        ok = ReadPL4Bytes(all, data, timeScale, kind, why, found);
    }
    // The reader's reason names the file it concerns.
    if (!ok && why)
        *why = shown + QStringLiteral(": ") + *why;
    return ok;
}

// The first character of a key tells its kind, and fixed columns hold the rest. "8N1", four blanks
// and "N2" gives "v:N1-N2"; "1MACH 1TQ" gives "s1:TQ", its number taken from columns 5 and 6
// counted from 0. A key whose longer prefix does not match falls through to its trimmed text.
QString CurveNameOfPlotKey(const QString& key)
{
    const QString k = key.trimmed();
    const auto after = [&k](qsizetype n) { return k.mid(n).trimmed(); };
    // A field of six columns, then what follows it.
    const auto pair = [&k](QChar prefix) {
        return QString(prefix) + QStringLiteral(":") + k.mid(1, 6).trimmed() + QLatin1Char('-') + k.mid(7).trimmed();
    };
    // Also keeps the switch from indexing into an empty key.
    if (k.size() < 2)
        return k;
    switch (k[0].unicode()) {
    case '4': return QStringLiteral("v:") + after(1);
    case '8': return pair(QLatin1Char('v'));
    case '9': return pair(QLatin1Char('i'));
    case '6': return pair(QLatin1Char('p'));
    case '7': return pair(QLatin1Char('e'));
    case '2':
        if (k.startsWith(QLatin1String("2TACS")))
            return QStringLiteral("t:") + after(7);
        break;
    case '3':
        if (k.startsWith(QLatin1String("3MODELS")))
            return QStringLiteral("m:") + after(7);
        break;
    case '1':
        if (k.startsWith(QLatin1String("1MACH")))
            return QLatin1Char('s') + k.mid(5, 2).trimmed() + QLatin1Char(':') + after(7);
        break;
    case '5':
        if (k.startsWith(QLatin1String("5UM-")))
            return QLatin1Char('u') + k.mid(4, 3).trimmed() + QLatin1Char(':') + after(7);
        break;
    default: break;
    }
    return k;
}

// Does not look at the data positions, so a file cut off behind its names still lists them.
QStringList PlotCurveNames(QByteArrayView b)
{
    if (b.size() < kHeaderSize)
        return {};
    const int32_t twiceV = int32At(b, 48);
    if (twiceV < 0)
        return {};
    const qsizetype v = twiceV / 2;
    if (v > (b.size() - kHeaderSize) / kNameSize)
        return {};
    QStringList names;
    names.reserve(v);
    for (qsizetype j = 0; j < v; ++j) {
        const std::string_view name(b.data() + kHeaderSize + kNameSize * j, kNameSize);
        names << CurveNameOfPlotKey(QString::fromStdU16String(common::cp1252ToUtf16(name)));
    }
    return names;
}

QStringList PlotFileCurveNames(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return {};
    // Mapping spares reading all the points just to get at the names near the start.
    if (const uchar* mapped = f.map(0, f.size()))
        return PlotCurveNames(QByteArrayView(reinterpret_cast<const char*>(mapped), f.size()));
    return PlotCurveNames(f.readAll());
}

QString ExistingCaseOf(const QString& base, const QString& ext)
{
    const QFileInfo info(base + ext);
    const QString wanted = info.fileName();
    if (info.exists())
        return base + ext;
    const QStringList any = QDir(info.absolutePath()).entryList(QDir::Files);
    // Only the extension may differ in letter case: for "Case" and ".pl4", "Case.PL4" is accepted
    // but "case.PL4" is not, since on a case-sensitive file system that may be another deck's
    // file.
    for (const QString& name : any)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0 &&
            name.left(name.size() - ext.size()) == wanted.left(wanted.size() - ext.size()))
            return ExtractFilePath(base + ext) + name;
    return base + ext;
}

// For the deck "a.zod" and p = 2, the parser's runs give "2/a.pl4" and the engine's repeated runs
// "a.003.PL4"; a single run without the parser gives "a.pl4". Run 0 of the parser lies in the
// result folder itself. The path returned need not exist.
QString PlotFileOf(const QString& resultDir, const QString& deckName, bool useParser, int numSim, int p)
{
    const QString deck = ChangeFileExt(deckName, QString());
    QString base;
    if (useParser)
        base = p > 0 ? resultDir + QString::number(p) + QLatin1Char('/') + deck : resultDir + deck;
    else if (numSim < 2)
        base = resultDir + deck;
    else
        base = resultDir + deck + RunNumberExtension(p + 1);
    // Not there in any case: named as it would be written, the engine's own
    // lower-case name, or the name the program gives the engine's repeated
    // runs' files.
    const bool repeated = !useParser && numSim >= 2;
    return ExistingCaseOf(base, repeated ? QStringLiteral(".PL4") : QStringLiteral(".pl4"));
}

QString RunNumberExtension(int n)
{
    // 7 becomes ".007", while 1000 and above are written in full.
    return QLatin1Char('.') + (n < 1000 ? IntToZeroPadded(n, 3) : QString::number(n));
}

// The title is written only when true is returned, so a caller can pass the present title and keep
// it for an unlisted kind. The factor must be the one the values were scaled with, or the unit
// will not fit them.
bool BottomAxisTitle(int kind, double timeScale, QString& title)
{
    const QString prefix = SIPrefix(timeScale);
    switch (kind) {
    case 0: title = QStringLiteral("Time [") + prefix + QStringLiteral("s]"); return true;
    case 2: title = QStringLiteral("Freq [") + prefix + QStringLiteral("Hz]"); return true;
    case 3: title = QStringLiteral("log (Freq) [") + prefix + QStringLiteral("Hz]"); return true;
    default: return false;
    }
}

} // namespace rz
