/*
 * Holds a recorder's settings and channel lists, stores them in stream and XML form, and turns
 * captured sample text into record files. WriteFiles parses the text into rows, then builds either
 * one .mat file or a .dat and .cfg pair, and hands the finished bytes to RecordFiles, which puts
 * them in place together. For the pair it first computes a scale for each analog channel and keeps
 * it in that channel, since both the samples and the configuration lines depend on it. Channel
 * numbers are 1-based in the public methods but the vectors are 0-based.
 */
#include "model/components/COMTRADE.h"
#include "services/StreamReader.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/ExprHelpers.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "services/CardFields.h"
#include "services/StreamHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace rz {

namespace comtrade_detail {

// Smallest bytes of an analog channel and a digital channel in the stream.
constexpr qint64 kAnalogMinBytes = 4 * 3 + 2 + 8 * 5 + 1;
// Strings are counted at four bytes each even when empty. That makes 12 + 2 + 40 + 1 = 55 bytes
// for an analog channel and 8 + 2 + 1 = 11 for a digital one.
constexpr qint64 kDigitalMinBytes = 4 * 2 + 2 + 1;

// Rejects a count before anything is allocated for it. Dividing the remaining bytes avoids a
// product: with 100 bytes left and 55 per channel, a count of 1 passes and 2 throws. Negative
// counts throw too.
int32_t readCount(TStreamReader& s, qint64 minBytes, const char* what)
{
    const int32_t n = s.Int32(what);
    if (n < 0 || qint64(n) > s.Left() / minBytes)
        throw EStreamError(std::string("The ") + what + " " + std::to_string(n) + " does not fit the stream");
    return n;
}

void writeChar(QIODevice& s, QChar c) { WriteUInt16(s, c.unicode()); }
QChar readChar(TStreamReader& s) { return QChar(s.UInt16("channel phase")); }

// A number of a sample line: a plain number, else an expression; anything
// that gives no finite number counts as 0.
double sampleValue(const QByteArray& field)
{
    const QByteArray t = field.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    double x = t.toDouble(&ok);
    if (!ok)
        x = EvaluateDefault(QString::fromLatin1(t), 0);
    return std::isfinite(x) ? x : 0;
}

// Texts of the configuration file: a comma would split a field.
QString cfgText(const QString& s)
{
    QString t = s;
    t.replace(QLatin1Char(','), QLatin1Char('_'));
    return t;
}

// The width limits the number's text; the padding is trimmed because the fields are separated by
// commas. NaN and infinity are written as 0.
QString cfgReal(int width, double x)
{
    if (!std::isfinite(x))
        x = 0;
    return FormatCardReal(uint8_t(width), false, false, x).trimmed();
}

// The time ends in six decimals, but QDateTime resolves only milliseconds, so the last three are
// fixed zeros: 25 ms becomes ".025000".
QString cfgDate(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    const auto two = [](int x) { return QStringLiteral("%1").arg(x, 2, 10, QLatin1Char('0')); };
    return two(d.day()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(", ") + two(c.hour()) +
           QLatin1Char(':') + two(c.minute()) + QLatin1Char(':') + two(c.second()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(c.msec(), 3, 10, QLatin1Char('0')) + QStringLiteral("000");
}

void putI32(std::string& out, int32_t v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// Writes the low byte first whatever the host's byte order.
void putU16(std::string& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void putF64(std::string& out, double v)
{
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
}

void putF32(std::string& out, float v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// One level-4 matrix header: type, rows, one column, real, then the name.
void putMatHeader(std::string& out, int32_t type, int32_t rows, const QString& name)
{
    // The stored name length includes the closing zero byte. The caller must append exactly as
    // many values as the row count says, in the size it pairs with the type: 8 bytes for 0, 4 for
    // 10 and 2 for 30.
    const QByteArray n = name.toLatin1();
    putI32(out, type);
    putI32(out, rows);
    putI32(out, 1);
    putI32(out, 0);
    putI32(out, int32_t(n.size() + 1));
    out.append(n.constData(), size_t(n.size()));
    out.push_back('\0');
}

long long roundClamped(double x, long long lo, long long hi)
{
    // NaN is unequal to itself and gives 0. The limits are compared as doubles before the
    // conversion, so an infinite or huge value cannot overflow it: 40000.2 with limits of ±32767
    // gives 32767.
    if (!(x == x))
        return 0;
    const double r = std::nearbyint(x);
    if (r <= double(lo))
        return lo;
    if (r >= double(hi))
        return hi;
    return (long long)r;
}

std::filesystem::path pathOf(const QString& s) { return std::filesystem::path(QFile::encodeName(s).toStdString()); }

// The files of one call: all written under temporary names first, then put
// in place; a failure takes back what this call put in place.
class RecordFiles {
public:
    void add(const QString& name, std::string bytes) { files_.push_back({name, std::move(bytes)}); }
    QStringList commit()
    {
        // Writers are kept in the same order as files_, and a failed write throws, so after this
        // loop index i means the same file in both vectors.
        std::vector<std::unique_ptr<common::AtomicFileWriter>> writers;
        for (const auto& f : files_) {
            try {
                auto w = std::make_unique<common::AtomicFileWriter>(pathOf(f.name));
                w->write(f.bytes);
                writers.push_back(std::move(w));
            } catch (const std::exception& e) {
                throw EComtradeWriteError(QStringLiteral("The file %1 could not be written: %2")
                                              .arg(f.name, QString::fromLocal8Bit(e.what())));
            }
        }
        QStringList done;
        for (std::size_t i = 0; i < writers.size(); ++i) {
            try {
                writers[i]->commit();
                done << files_[i].name;
            } catch (const std::exception& e) {
                // If the .dat is already in place when the .cfg fails, the .dat is deleted, so the
                // caller doesn't find half a pair.
                for (const QString& d : done)
                    QFile::remove(d);
                throw EComtradeWriteError(QStringLiteral("The file %1 could not be written: %2")
                                              .arg(files_[i].name, QString::fromLocal8Bit(e.what())));
            }
        }
        return done;
    }

private:
    struct File {
        QString name;
        std::string bytes;
    };
    std::vector<File> files_;
};

} // namespace comtrade_detail

using namespace comtrade_detail;

// Shrinking drops the last channels, growing appends default ones, and a negative count empties
// the list.
void TRorazodCOMTRADE::SetAnalogCount(int n) { analog_.resize(size_t(std::max(n, 0))); }
void TRorazodCOMTRADE::SetDigitalCount(int n) { digital_.resize(size_t(std::max(n, 0))); }

// Returns a copy, or a default channel when i is out of range; changes reach the recorder only
// through SetAnalogChannel.
TAChannel TRorazodCOMTRADE::GetAnalogChannel(int i) const
{
    return i >= 1 && i <= AnalogCount() ? analog_[size_t(i - 1)] : TAChannel{};
}

TDChannel TRorazodCOMTRADE::GetDigitalChannel(int i) const
{
    return i >= 1 && i <= DigitalCount() ? digital_[size_t(i - 1)] : TDChannel{};
}

// Writing past the end extends the list: setting channel 5 of a recorder with two also creates
// default channels 3 and 4. Numbers below 1 are ignored.
void TRorazodCOMTRADE::SetAnalogChannel(int i, const TAChannel& c)
{
    if (i <= 0)
        return;
    if (i > AnalogCount())
        SetAnalogCount(i);
    analog_[size_t(i - 1)] = c;
}

void TRorazodCOMTRADE::SetDigitalChannel(int i, const TDChannel& c)
{
    if (i <= 0)
        return;
    if (i > DigitalCount())
        SetDigitalCount(i);
    digital_[size_t(i - 1)] = c;
}

// Unknown values count as ASCII, in line with WriteFiles, which writes text lines for them.
// Formats 2 and 3 leave WriteFiles before the configuration is built, so their names don't get
// into a .cfg.
QString TRorazodCOMTRADE::DataFormatName() const
{
    switch (DataFormat) {
    case 1: return QStringLiteral("BINARY");
    case 2: return QStringLiteral("BINARY32");
    case 3: return QStringLiteral("FLOAT32");
    default: return QStringLiteral("ASCII");
    }
}

QString TRorazodCOMTRADE::ChannelPS(int i) const
{
    return GetAnalogChannel(i).PS ? QStringLiteral("S") : QStringLiteral("P");
}

// The channel lists are copied in full whatever deep says; that flag goes only to the base class.
// A source of another type supplies just the base part.
void TRorazodCOMTRADE::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodModel::Assign(source, deep);
    if (const auto* c = dynamic_cast<const TRorazodCOMTRADE*>(&source)) {
        StationName = c->StationName;
        FileName = c->FileName;
        DataFormat = c->DataFormat;
        MergeFiles = c->MergeFiles;
        TimeMultiplier = c->TimeMultiplier;
        analog_ = c->analog_;
        digital_ = c->digital_;
    }
}

void TRorazodCOMTRADE::SaveToStream(QIODevice& s) const
{
    TRorazodModel::SaveToStream(s);
    WriteWideStr(s, StationName);
    WriteWideStr(s, FileName);
    WriteInt32(s, DataFormat);
    WriteBool(s, MergeFiles);
    WriteDouble(s, TimeMultiplier);
    // Both counts come before the first channel so that the loader can check them together. A
    // channel's max, min and factor are not stored, as WriteFiles computes them again for the .dat
    // and .cfg pair.
    WriteInt32(s, int32_t(analog_.size()));
    WriteInt32(s, int32_t(digital_.size()));
    for (const TAChannel& c : analog_) {
        WriteWideStr(s, c.ch_id);
        WriteWideStr(s, c.ccbm);
        WriteWideStr(s, c.ch_unit);
        writeChar(s, c.ph);
        WriteDouble(s, c.a);
        WriteDouble(s, c.b);
        WriteDouble(s, c.skew);
        WriteDouble(s, c.prim);
        WriteDouble(s, c.sec);
        WriteBool(s, c.PS);
    }
    for (const TDChannel& c : digital_) {
        WriteWideStr(s, c.ch_id);
        WriteWideStr(s, c.ccbm);
        writeChar(s, c.ph);
        WriteBool(s, c.NC);
    }
}

void TRorazodCOMTRADE::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodModel::LoadFromStream(s, ctx, version, nodeNames);
    StationName = s.WideStr();
    FileName = s.WideStr();
    DataFormat = s.Int32("recorder data format");
    MergeFiles = s.Bool("recorder merge flag");
    // Files of 7.2 and older have no time multiplier.
    if (version > 0x0702)
        TimeMultiplier = s.Double("recorder time multiplier");
    const int32_t na = readCount(s, kAnalogMinBytes, "analog channel count");
    const int32_t nd = readCount(s, kDigitalMinBytes, "digital channel count");
    // Each count may fit alone while both together do not: with 110 bytes left, 2 analog and 10
    // digital channels each need 110. The sum is 64-bit and cannot overflow.
    if (qint64(na) * kAnalogMinBytes + qint64(nd) * kDigitalMinBytes > s.Left())
        throw EStreamError("The recorder's channels do not fit the stream");
    // The channels are read into local lists and moved in at the end, so a stream that fails
    // midway leaves the recorder's earlier lists as they were.
    std::vector<TAChannel> analog(static_cast<size_t>(na));
    std::vector<TDChannel> digital(static_cast<size_t>(nd));
    for (TAChannel& c : analog) {
        c.ch_id = s.WideStr();
        c.ccbm = s.WideStr();
        c.ch_unit = s.WideStr();
        c.ph = readChar(s);
        c.a = s.Double("channel factor");
        c.b = s.Double("channel offset");
        c.skew = s.Double("channel skew");
        c.prim = s.Double("channel primary");
        c.sec = s.Double("channel secondary");
        c.PS = s.Bool("channel secondary flag");
    }
    for (TDChannel& c : digital) {
        c.ch_id = s.WideStr();
        c.ccbm = s.WideStr();
        c.ph = readChar(s);
        c.NC = s.Bool("channel normal state");
    }
    analog_ = std::move(analog);
    digital_ = std::move(digital);
}

void TRorazodCOMTRADE::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodModel::WriteXML(w);
    w.writeStartElement(QStringLiteral("COMTRADE"));
    w.writeAttribute(QStringLiteral("FileName"), FileName);
    w.writeAttribute(QStringLiteral("StationName"), StationName);
    w.writeAttribute(QStringLiteral("AnalogDigital"), QString::number(DataFormat));
    w.writeAttribute(QStringLiteral("MergeFiles"), XmlBoolText(MergeFiles));
    w.writeAttribute(QStringLiteral("TimeMultiplier"), XmlDoubleText(TimeMultiplier));
    // ReadXML treats these two numbers as upper limits for the channel elements that follow, so
    // they must match the lists.
    w.writeAttribute(QStringLiteral("NumAnalog"), QString::number(AnalogCount()));
    w.writeAttribute(QStringLiteral("NumDigital"), QString::number(DigitalCount()));
    for (const TAChannel& c : analog_) {
        w.writeStartElement(QStringLiteral("CH_A"));
        w.writeAttribute(QStringLiteral("ch_id"), c.ch_id);
        w.writeAttribute(QStringLiteral("ccbm"), c.ccbm);
        w.writeAttribute(QStringLiteral("ch_unit"), c.ch_unit);
        w.writeAttribute(QStringLiteral("ph"), c.ph.isNull() ? QString() : QString(c.ph));
        w.writeAttribute(QStringLiteral("a"), XmlDoubleText(c.a));
        w.writeAttribute(QStringLiteral("b"), XmlDoubleText(c.b));
        w.writeAttribute(QStringLiteral("skew"), XmlDoubleText(c.skew));
        w.writeAttribute(QStringLiteral("prim"), XmlDoubleText(c.prim));
        w.writeAttribute(QStringLiteral("sec"), XmlDoubleText(c.sec));
        w.writeAttribute(QStringLiteral("PS"), XmlBoolText(c.PS));
        w.writeEndElement();
    }
    for (const TDChannel& c : digital_) {
        w.writeStartElement(QStringLiteral("CH_D"));
        w.writeAttribute(QStringLiteral("ch_id"), c.ch_id);
        w.writeAttribute(QStringLiteral("ccbm"), c.ccbm);
        w.writeAttribute(QStringLiteral("ph"), c.ph.isNull() ? QString() : QString(c.ph));
        w.writeAttribute(QStringLiteral("NC"), XmlBoolText(c.NC));
        w.writeEndElement();
    }
    // The record text closes the element: a reader meets the channels first.
    const std::u16string rec = common::cp1252ToUtf16(std::string_view(RecordText.constData(), size_t(RecordText.size())));
    w.writeCharacters(QString::fromUtf16(rec.data(), qsizetype(rec.size())));
    w.writeEndElement();
}

namespace comtrade_detail {

// A missing or blank phase becomes 'A'. WriteXML writes a null phase as empty text, so it comes
// back as 'A'.
QChar xmlPhase(const QXmlStreamAttributes& a)
{
    const QString t = a.value(QLatin1String("ph")).toString().trimmed();
    return t.isEmpty() ? QLatin1Char('A') : t.at(0);
}

QString xmlText(const QXmlStreamAttributes& a, const char* name) { return a.value(QLatin1String(name)).toString(); }

} // namespace comtrade_detail

void TRorazodCOMTRADE::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    // Everything is collected in locals and assigned after the last check, so an exception leaves
    // the fields assigned at the end untouched.
    QString useAs, record;
    bool model = false;
    QString station, file;
    int32_t format = 0;
    bool merge = false;
    double mult = 1e-6;
    std::vector<TAChannel> analog;
    std::vector<TDChannel> digital;
    ReadCompXml(*this, r, version, report, [&](QXmlStreamReader& e) {
        // Only the first Model element counts; a later one falls through to the skip below. Each
        // path has to consume its element, or the caller's walk over the siblings would lose its
        // place.
        if (!model && e.name() == QLatin1String("Model")) {
            model = true;
            useAs = e.attributes().value(QLatin1String("UseAs")).toString();
            record = e.readElementText(QXmlStreamReader::SkipChildElements);
            return;
        }
        if (e.name() != QLatin1String("COMTRADE")) {
            e.skipCurrentElement();
            return;
        }
        const QXmlStreamAttributes a = e.attributes();
        const QString where = XmlObjectPlace(*this, a) + QStringLiteral(" COMTRADE");
        const XmlIntReader in(a, where, report);
        station = xmlText(a, "StationName");
        file = xmlText(a, "FileName");
        format = in.get<int32_t>("AnalogDigital", 0);
        merge = XmlBool(a, "MergeFiles");
        mult = in.real("TimeMultiplier", 1e-6);
        const int na = in.get<int>("NumAnalog", 0);
        const int nd = in.get<int>("NumDigital", 0);
        if (na < 0 || nd < 0)
            throw EModelError(QStringLiteral("%1: negative channel count").arg(where));
        // Too many channels throw, too few are accepted: with NumAnalog=2 a third CH_A is an
        // error, while a single one just gives a one-channel list. Clearing the lists lets a
        // repeated COMTRADE element replace the earlier one.
        int readA = 0, readD = 0;
        analog.clear();
        digital.clear();
        while (e.readNextStartElement()) {
            const QXmlStreamAttributes c = e.attributes();
            if (e.name().compare(QLatin1String("CH_A"), Qt::CaseInsensitive) == 0) {
                if (++readA > na)
                    throw EModelError(QStringLiteral("%1: more analog channels than NumAnalog=%2").arg(where).arg(na));
                TAChannel ch;
                const XmlIntReader cin(c, where + QStringLiteral(" CH_A ") + QString::number(readA), report);
                ch.ch_id = xmlText(c, "ch_id");
                ch.ccbm = xmlText(c, "ccbm");
                ch.ch_unit = xmlText(c, "ch_unit");
                ch.ph = xmlPhase(c);
                ch.a = cin.real("a", 1);
                ch.b = cin.real("b", 0);
                ch.skew = cin.real("skew", 0);
                ch.prim = cin.real("prim", 1);
                ch.sec = cin.real("sec", 1);
                ch.PS = XmlBool(c, "PS");
                analog.push_back(ch);
            } else if (e.name().compare(QLatin1String("CH_D"), Qt::CaseInsensitive) == 0) {
                if (++readD > nd)
                    throw EModelError(QStringLiteral("%1: more digital channels than NumDigital=%2").arg(where).arg(nd));
                TDChannel ch;
                ch.ch_id = xmlText(c, "ch_id");
                ch.ccbm = xmlText(c, "ccbm");
                ch.ph = xmlPhase(c);
                ch.NC = XmlBool(c, "NC");
                digital.push_back(ch);
            }
            // Moves to the end of the channel element and also passes over unknown elements.
            // Without it the next readNextStartElement would meet this element's end and stop the
            // loop early.
            e.skipCurrentElement();
        }
    });
    if (!model)
        throw EModelError(QStringLiteral("Element \"Model\" not found"));
    QString rec = record;
    // Every kind of line break is first reduced to a single \n and then expanded to \r\n.
    // Expanding at once would turn an existing \r\n into \r\r\n. The text comes from the Model
    // element; the text inside COMTRADE is not used.
    rec.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    rec.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    rec.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const std::string ansi = common::utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(rec.utf16()), size_t(rec.size())));
    RecordText = QByteArray(ansi.data(), qsizetype(ansi.size()));
    UseAs.setText(useAs.left(12));
    StationName = station;
    FileName = file;
    DataFormat = format;
    MergeFiles = merge;
    TimeMultiplier = mult;
    analog_ = std::move(analog);
    digital_ = std::move(digital);
}

// Each line of text is one sample: field 0 is the time, fields 1 to na are the analog channels,
// and the next nd are the digital ones. Returns the names of the files put in place and throws
// EComtradeWriteError when the name or rate is unusable or a file fails. It isn't const, because
// it stores scales in the channels and may set TimeMultiplier.
QStringList TRorazodCOMTRADE::WriteFiles(const QString& folder, const QByteArray& text, int runNo,
                                         double lineFrequency, std::time_t now, int nowMilliseconds)
{
    // Only the stem of the file name is used: never a folder of its own.
    QString stem = FileName;
    // Without a separator cut is -1 and the whole name stays. Only the last extension is removed:
    // "out/run.5.cfg" becomes "run.5", while ".cfg" leaves nothing and is refused below.
    const qsizetype cut = std::max(stem.lastIndexOf(QLatin1Char('/')), stem.lastIndexOf(QLatin1Char('\\')));
    stem = stem.mid(cut + 1);
    if (const qsizetype dot = stem.lastIndexOf(QLatin1Char('.')); dot >= 0)
        stem = stem.left(dot);
    stem = stem.trimmed();
    const QString who = Id.isEmpty() ? QStringLiteral("COMTRADE") : Id;
    if (stem.isEmpty())
        throw EComtradeWriteError(QStringLiteral("The recorder %1 has no file name: no record written.").arg(who));
    // The rate is a divisor for the time stamps, so zero, negative, NaN and infinite values stop
    // the call before any file is created.
    const double rate = GetDataValue(1);
    if (!(rate > 0) || !std::isfinite(rate))
        throw EComtradeWriteError(
            QStringLiteral("The recorder %1 has no positive sampling rate: no record written.").arg(who));
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    base += stem;
    // Run 3 of stem "rec" gives "rec3"; run 0 adds no number.
    if (runNo != 0)
        base += QString::number(runNo);

    // The sample lines, each split into its fields.
    std::vector<std::vector<double>> rows;
    // Trimming also removes the \r of a Windows line end. Blank lines are dropped and so don't
    // count as samples.
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        std::vector<double> row;
        for (const QByteArray& f : line.split(','))
            row.push_back(sampleValue(f));
        rows.push_back(std::move(row));
    }
    // A line with too few fields yields 0 for the missing ones, so short rows need no special care
    // later.
    const auto column = [](const std::vector<double>& row, int c) { return c < int(row.size()) ? row[size_t(c)] : 0.0; };
    const int count = int(rows.size());
    const int na = AnalogCount();
    const int nd = DigitalCount();
    RecordFiles files;

    // Both formats give the same single .mat file, with one column matrix for the time and one for
    // each channel, all count rows long. The method returns from here without a .cfg.
    if (DataFormat == 2 || DataFormat == 3) {
        std::string out;
        putMatHeader(out, 0, count, QStringLiteral("time"));
        for (const auto& row : rows)
            putF64(out, column(row, 0));
        for (int v = 1; v <= na; ++v) {
            const TAChannel& c = analog_[size_t(v - 1)];
            putMatHeader(out, 10, count, c.ch_id);
            // Here the channel's factor and offset are applied to the samples themselves; in the
            // other formats they go into the .cfg for the reader to apply.
            for (const auto& row : rows)
                putF32(out, float(c.a * double(float(column(row, v))) + c.b));
        }
        for (int d = 1; d <= nd; ++d) {
            putMatHeader(out, 30, count, digital_[size_t(d - 1)].ch_id);
            for (const auto& row : rows) {
                const double x = column(row, na + d);
                // Whole numbers up to 32767 in magnitude pass unchanged; others are stored as 0,
                // so 1 stays 1 and 0.5 becomes 0.
                const bool whole = x == std::floor(x) && std::fabs(x) <= 32767;
                putU16(out, uint16_t(int16_t(whole ? int(x) : 0)));
            }
        }
        files.add(base + QStringLiteral(".mat"), std::move(out));
        return files.commit();
    }

    const bool binary = DataFormat == 1;
    const double limit = binary ? 32767 : 99998;
    for (int v = 1; v <= na; ++v) {
        double m = 0;
        for (const auto& row : rows)
            m = std::max(m, std::fabs(column(row, v)));
        double f = 1;
        // Finds the largest power of ten that keeps the peak within the limit. A binary peak of
        // 250 grows to 250000 and steps back once, so f is 100 and the stored peak 25000; a peak
        // of 1000000 shrinks to 10000 with f = 0.01. A peak of 0 must skip this, as the first loop
        // would never end.
        if (m != 0) {
            while (m * f < limit)
                f *= 10;
            while (m * f > limit)
                f /= 10;
        }
        // The range is symmetric around zero, built from the largest magnitude and not from the
        // channel's true minimum. The factor is needed again for the samples and the configuration
        // lines.
        TAChannel& c = analog_[size_t(v - 1)];
        c.max = m * f;
        c.min = -m * f;
        c.factor = f;
    }
    // Stamps count from the first sample in units of the multiplier times a
    // microsecond, coarser by tens while the last would not fit 32 bits.
    if (TimeMultiplier == 0)
        TimeMultiplier = 1;
    // A zero multiplier has just been replaced in the object itself; a negative or non-finite one
    // stays there and only this local value becomes 1.
    double mult = TimeMultiplier > 0 && std::isfinite(TimeMultiplier) ? TimeMultiplier : 1;
    const double span = count > 1 ? (count - 1) / rate : 0;
    // A span of 3600 s with mult 1 would end at 3600000000, too large for int32_t, so mult becomes
    // 10 and the last stamp 360000000.
    while (std::nearbyint(span / (mult * 1e-6)) > 2147483647.0)
        mult *= 10;
    // Sample numbers start at 1, so the first stamp is 0. At a rate of 2000 with mult 1, sample 3
    // gets 1000. The time field of the sample line is not used here.
    const auto stamp = [&](int n) { return int32_t(std::nearbyint((n - 1) / rate / (mult * 1e-6))); };

    std::string dat;
    for (int n = 1; n <= count; ++n) {
        const auto& row = rows[size_t(n - 1)];
        if (binary) {
            putI32(dat, n);
            putI32(dat, stamp(n));
            for (int v = 1; v <= na; ++v)
                putU16(dat, uint16_t(int16_t(roundClamped(analog_[size_t(v - 1)].factor * column(row, v), -32767, 32767))));
            // Digital channels are packed 16 to a word, the first in bit 0. A word is written when
            // full or after the last channel, so 18 channels take two words, the second using bits
            // 0 and 1, and no channels take none.
            uint16_t word = 0;
            for (int d = 1; d <= nd; ++d) {
                const int k = (d - 1) % 16;
                if (roundClamped(column(row, na + d), 0, 1))
                    word = uint16_t(word | (1u << k));
                if (k == 15 || d == nd) {
                    putU16(dat, word);
                    word = 0;
                }
            }
        } else {
            // The text form carries the same values as decimals, with each digital channel as its
            // own 0 or 1 field.
            std::string line = std::to_string(n) + "," + std::to_string(stamp(n));
            for (int v = 1; v <= na; ++v)
                line += "," + std::to_string(roundClamped(analog_[size_t(v - 1)].factor * column(row, v), -99999, 99998));
            for (int d = 1; d <= nd; ++d)
                line += "," + std::to_string(roundClamped(column(row, na + d), 0, 1));
            dat += line + "\r\n";
        }
    }

    QStringList cfg;
    cfg << cfgText(StationName) + QStringLiteral(",Rorazod,1999");
    // The total comes first, then both parts: three analog and two digital channels give
    // "5,3A,2D".
    cfg << QStringLiteral("%1,%2A,%3D").arg(na + nd).arg(na).arg(nd);
    for (int v = 1; v <= na; ++v) {
        const TAChannel& c = analog_[size_t(v - 1)];
        // Dividing by the factor undoes the scaling of the samples. With a = 2 and factor 100, a
        // sample of 250 is stored as 25000 and 25000 * 0.02 gives 500, the same as 2 * 250; b is
        // added unscaled.
        cfg << QStringList{QString::number(v),      cfgText(c.ch_id),   cfgText(c.ph.isNull() ? QString() : QString(c.ph)),
                           cfgText(c.ccbm),         cfgText(c.ch_unit), cfgReal(12, c.a / c.factor),
                           cfgReal(12, c.b),        cfgReal(12, c.skew), cfgReal(12, c.min),
                           cfgReal(12, c.max),      cfgReal(12, c.prim), cfgReal(12, c.sec),
                           ChannelPS(v)}
                   .join(QLatin1Char(','));
    }
    for (int d = 1; d <= nd; ++d) {
        const TDChannel& c = digital_[size_t(d - 1)];
        cfg << QStringList{QString::number(d), cfgText(c.ch_id), cfgText(c.ph.isNull() ? QString() : QString(c.ph)),
                           cfgText(c.ccbm), c.NC ? QStringLiteral("1") : QStringLiteral("0")}
                   .join(QLatin1Char(','));
    }
    cfg << cfgReal(12, lineFrequency);
    // There is one sampling rate, followed by its line with the rate and the number of the last
    // sample.
    cfg << QStringLiteral("1");
    cfg << cfgReal(12, rate) + QLatin1Char(',') + QString::number(count);
    // A zero time means the current clock, in which case nowMilliseconds is ignored.
    QDateTime start = now ? QDateTime::fromSecsSinceEpoch(qint64(now)).addMSecs(nowMilliseconds)
                          : QDateTime::currentDateTime();
    cfg << cfgDate(start);
    // Data value 4 is in seconds from the start: 0.05 puts the trigger 50 ms later. A non-finite
    // value makes it equal to the start.
    const double trigger = GetDataValue(4) * 1000;
    cfg << cfgDate(start.addMSecs(std::isfinite(trigger) ? qint64(std::nearbyint(trigger)) : 0));
    cfg << DataFormatName();
    // This must be the local mult and not TimeMultiplier, because the stamps may have been made
    // coarser.
    cfg << cfgReal(8, mult);
    const QByteArray cfgBytes = (cfg.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();

    // Files are put in place in the order they are added, so the .cfg appears only once its .dat
    // is there.
    files.add(base + QStringLiteral(".dat"), std::move(dat));
    files.add(base + QStringLiteral(".cfg"), cfgBytes.toStdString());
    return files.commit();
}

} // namespace rz
