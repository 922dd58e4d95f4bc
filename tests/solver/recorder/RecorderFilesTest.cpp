// The recorder component: its record files read back by the independent
// Python reader, the configuration file against a golden text, MAT files
// read by scipy and octave, refusals that leave no file, and the stream and
// XML forms.
#include "tests/solver/recorder/RecorderFixture.h"
#include "services/StreamReader.h"

#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "services/StreamHelpers.h"
#include "tests/model/ComponentFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace recorder_files_test {

using namespace recordertest;
namespace fs = std::filesystem;

// `count` samples at `rate`: a sine of amplitude `amp` on every analog
// channel (shifted by the channel), digital channel d on when sample n has
// bit d set.
QByteArray Samples(int count, double rate, int analog, int digital, double amp = 1.5)
{
    QByteArray t;
    // Samples count from 1 as they do in the record, so sample 1 is at time 0. Fifteen significant
    // digits keep the text far finer than the codes the values are later rounded to.
    for (int n = 1; n <= count; ++n) {
        const double time = (n - 1) / rate;
        t += QByteArray::number(time, 'g', 15);
        for (int v = 1; v <= analog; ++v)
            t += ',' + QByteArray::number(amp * std::sin(2 * M_PI * 50 * time + v), 'g', 15);
        // Digital channel d follows bit (d - 1) % 8 of the sample number, so the pattern repeats
        // every eight channels. For n = 5, binary 101, channels 1 and 3 are on and channel 2 is
        // off; channels 9 and 17 match channel 1.
        for (int d = 1; d <= digital; ++d)
            t += ((n >> ((d - 1) % 8)) & 1) ? ",1" : ",0";
        t += "\r\n";
    }
    return t;
}

double SampleValue(const QByteArray& text, int n, int column)
{
    // Here n counts from 1 and column from 0, where column 0 is the time. Analog channel v is
    // therefore column v, and digital channel d comes after the analog ones. Trimming takes off
    // the carriage return left by the split, and both indices must exist in the text.
    return text.split('\n').at(n - 1).trimmed().split(',').at(column).toDouble();
}

struct StampCase {
    double mult, rate;
    int count, format;
    // This differs from mult where the stamps would grow too large. 50 samples at 1000 a second
    // end at 0.049 s; with 1e-4 the unit is 1e-10 s and the last stamp 490,000,000, while 1e-5
    // would give 4,900,000,000, more than a four-byte stamp holds.
    double written; // the multiplier the file gives
};

class RecorderStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(RecorderStamps, PythonReaderGetsValuesAndTimes)
{
    const StampCase k = GetParam();
    testsupport::TempDir dir;
    auto rec = MakeRecorder(k.rate, k.format, 2, 3);
    rec->TimeMultiplier = k.mult;
    const QByteArray text = Samples(k.count, k.rate, 2, 3);
    // Run number 0 gives the plain file name. The two names returned are the configuration file
    // and the data file.
    const QStringList files = rec->WriteFiles(QString::fromStdString(dir.path().string()), text, 0, 50);
    ASSERT_EQ(files.size(), 2);
    const PyRecord r = ReadWithPython(dir / "rec.cfg");
    EXPECT_DOUBLE_EQ(std::stod(r.head.at("timemult")), k.written);
    EXPECT_EQ(r.head.at("ft"), k.format == 1 ? "BINARY" : "ASCII");
    // The component keeps the multiplier it was given even when the file needed a coarser one.
    // Only 0 is changed, to 1.
    EXPECT_EQ(rec->TimeMultiplier, k.mult == 0 ? 1 : k.mult);
    ASSERT_EQ(int(r.samples.size()), k.count);
    // Stamps are whole numbers of microseconds times the written multiplier, so this is the length
    // of one stamp unit in seconds.
    const double unit = k.written * 1e-6;
    for (const auto& s : r.samples) {
        const double t = (s.n - 1) / k.rate;
        // The reader gives two times for a sample, one worked out from the rate and one from its
        // stamp. The first must be exact up to rounding noise, the second may be off by half a
        // stamp unit because the stamp is a whole number.
        EXPECT_NEAR(s.tRate, t, 1e-9) << s.n;
        EXPECT_LE(std::fabs(s.tStamp - t), unit / 2 * (1 + 1e-9)) << s.n;
        ASSERT_EQ(s.values.size(), 5u);
        for (int v = 1; v <= 2; ++v) {
            // The factor says how many codes go to one unit of the sample, so a / factor is the
            // value of one code and the bound for the rounding. With a = 1 and a factor of 10000
            // that is 0.0001. The factor is set by the writing, so it is read only afterwards.
            const double code = rec->GetAnalogChannel(v).a / rec->GetAnalogChannel(v).factor;
            EXPECT_LE(std::fabs(s.values[v - 1] - SampleValue(text, int(s.n), v)), code * (1 + 1e-9)) << s.n;
        }
        // The text has the time in column 0 and two analog columns, so digital channel d is column
        // 2 + d. The reader's values leave the time out, which puts it at index 1 + d.
        for (int d = 1; d <= 3; ++d)
            EXPECT_EQ(s.values[1 + d], SampleValue(text, int(s.n), 2 + d)) << s.n;
    }
}

// A multiplier of 1, one of 1e-6 that fits, one whose stamps need tens more,
// and 0, which the file and the component show as 1.
INSTANTIATE_TEST_SUITE_P(Stamps, RecorderStamps,
                         ::testing::Values(StampCase{1, 1000, 50, 1, 1}, StampCase{1, 1000, 50, 0, 1},
                                           StampCase{1e-6, 1e6, 100, 1, 1e-6}, StampCase{1e-6, 1e6, 100, 0, 1e-6},
                                           StampCase{1e-6, 1000, 50, 1, 1e-4}, StampCase{1e-6, 1000, 400, 0, 1e-3},
                                           StampCase{0, 1000, 20, 1, 1}));

TEST(RecorderFiles, RunThreeWritesItsPairInTheCaseFolder)
{
    testsupport::TempDir dir;
    // Only the last part of the name counts, with either kind of separator: the files go to the
    // folder passed in, not to the one in the name. The run number goes before the extension.
    for (const QString& name : {QStringLiteral("/elsewhere/rec.cfg"), QStringLiteral("C:\\data\\rec.cfg")}) {
        auto rec = MakeRecorder(1000, 1, 1, 0, name);
        rec->WriteFiles(QString::fromStdString(dir.path().string()), Samples(5, 1000, 1, 0), 3, 50);
        EXPECT_TRUE(fs::exists(dir / "rec3.cfg"));
        EXPECT_TRUE(fs::exists(dir / "rec3.dat"));
        EXPECT_EQ(ReadWithPython(dir / "rec3.cfg").samples.size(), 5u);
        // Removing the pair makes the second name produce its own files, and lets the final check
        // prove that nothing else was left in the folder.
        fs::remove(dir / "rec3.cfg");
        fs::remove(dir / "rec3.dat");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RecorderFiles, FactorsOfALargestValueAndOfAZeroChannel)
{
    for (int format : {0, 1}) {
        testsupport::TempDir dir;
        auto rec = MakeRecorder(1000, format, 2, 0);
        // The first channel's largest magnitude is 1.5 and the second is zero throughout.
        rec->WriteFiles(QString::fromStdString(dir.path().string()), "0,1.5,0\r\n0.001,-0.75,0\r\n", 0, 50);
        const TAChannel a = rec->GetAnalogChannel(1), z = rec->GetAnalogChannel(2);
        // The factor is the power of ten that makes the codes as large as 16 bits allow: 1.5 *
        // 10000 = 15000 fits below 32767, and 100000 would give 150000. The limits are symmetric
        // about zero, so min is -15000 although the lowest sample is only -0.75, code -7500.
        EXPECT_EQ(a.factor, 10000) << format;
        EXPECT_EQ(a.max, 15000);
        EXPECT_EQ(a.min, -15000);
        // A channel that is zero throughout has no magnitude to scale by, so it takes factor 1 and
        // limits of 0.
        EXPECT_EQ(z.factor, 1);
        EXPECT_EQ(z.max, 0);
        EXPECT_EQ(z.min, 0);
        const PyRecord r = ReadWithPython(dir / "rec.cfg");
        ASSERT_EQ(r.analog.size(), 2u);
        // A n a b skew min max unit ccbm name
        EXPECT_DOUBLE_EQ(std::stod(r.analog[0][2]), 1e-4);
        EXPECT_DOUBLE_EQ(std::stod(r.analog[0][5]), -15000);
        EXPECT_DOUBLE_EQ(std::stod(r.analog[0][6]), 15000);
        ASSERT_EQ(r.samples.size(), 2u);
        // Both samples are whole numbers of codes, 15000 and -7500, so they come back without
        // rounding loss.
        EXPECT_DOUBLE_EQ(r.samples[0].values[0], 1.5);
        EXPECT_DOUBLE_EQ(r.samples[1].values[0], -0.75);
        EXPECT_EQ(r.samples[1].values[1], 0);
    }
}

TEST(RecorderFiles, SeventeenDigitalChannelsTakeTwoWords)
{
    testsupport::TempDir dir;
    auto rec = MakeRecorder(1000, 1, 1, 17);
    const QByteArray text = Samples(12, 1000, 1, 17);
    // A status word holds sixteen channels, so the seventeenth needs a second one. That channel is
    // on in the odd samples, which makes the second word change from sample to sample and shows a
    // lost or misplaced word.
    rec->WriteFiles(QString::fromStdString(dir.path().string()), text, 0, 50);
    // n, stamp, one analog code, two status words.
    EXPECT_EQ(fs::file_size(dir / "rec.dat"), 12u * (4 + 4 + 2 + 2 * 2));
    const PyRecord r = ReadWithPython(dir / "rec.cfg");
    ASSERT_EQ(r.samples.size(), 12u);
    for (const auto& s : r.samples)
        for (int d = 1; d <= 17; ++d)
            EXPECT_EQ(s.values[size_t(d)], SampleValue(text, int(s.n), 1 + d)) << s.n << " " << d;
}

TEST(RecorderFiles, ConfigurationMatchesItsGoldenText)
{
    testsupport::TempDir dir;
    auto rec = MakeRecorder(4000, 1, 2, 1);
    // This value is the distance from the first sample to the second time in the file: 0.1 s
    // separates 09.250000 from 09.350000.
    rec->SetDataValue(4, 0.1);
    // A multiplier of 0 must appear as 1 on the last line.
    rec->TimeMultiplier = 0;
    // The channel is handed out by value, so a changed copy has to be set back. The other fields
    // of channel 2 keep what the fixture gave them.
    rec->SetAnalogChannel(2, [&] {
        TAChannel c = rec->GetAnalogChannel(2);
        c.PS = true;
        c.b = 0.5;
        // A comma separates fields in the configuration file, so the one inside this text has to
        // come out as an underscore, or every later field on the line would shift.
        c.ccbm = QStringLiteral("BAY,2");
        return c;
    }());
    // The time is built from local date and clock, and the file shows local time too, so the text
    // is the same in any time zone. The date is 5 March, and 05/03 shows that the day comes first.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The last argument adds 250 milliseconds to the whole seconds of the start time, which the
    // file shows as .250000.
    rec->WriteFiles(QString::fromStdString(dir.path().string()), "0,1.5,-2,1\r\n0.00025,0.5,0,0\r\n", 0, 60,
                    std::time_t(at.toSecsSinceEpoch()), 250);
    EXPECT_EQ(testsupport::readFile(dir / "rec.cfg"),
              "Station_ north,Rorazod,1999\r\n"
              "3,2A,1D\r\n"
              "1,I1,A,LINE,A,1.E-4,0.0,0.0,-1.5E4,1.5E4,1.,1.,P\r\n"
              "2,I2,B,BAY_2,A,1.E-4,0.5,0.0,-2.E4,2.E4,1.,1.,S\r\n"
              "1,D1,A,BRK,0\r\n"
              "60.\r\n"
              "1\r\n"
              "4.E3,2\r\n"
              "05/03/2024, 14:07:09.250000\r\n"
              "05/03/2024, 14:07:09.350000\r\n"
              "BINARY\r\n"
              "1.\r\n");
}

// A Python one-liner's or octave's printed numbers.
std::vector<double> Printed(const std::vector<std::string>& argv)
{
    // A failed command reports its output with the exit status. The rows are joined into one list,
    // so it doesn't matter where the program breaks its lines.
    std::string out;
    EXPECT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
    std::vector<double> v;
    for (const auto& row : testsupport::numberRows(out))
        v.insert(v.end(), row.begin(), row.end());
    return v;
}

TEST(RecorderFiles, MatFilesReadByScipyAndOctave)
{
    for (int format : {2, 3}) {
        testsupport::TempDir dir;
        auto rec = MakeRecorder(1000, format, 2, 1);
        // The second channel gets a gain of 2 and an offset of -1, so a MAT file holding the raw
        // samples would be told from one holding the scaled values.
        TAChannel c = rec->GetAnalogChannel(2);
        c.a = 2;
        c.b = -1;
        rec->SetAnalogChannel(2, c);
        // The last row has a value that is no number and a digital value of 2.5, to fix what such
        // samples turn into.
        rec->WriteFiles(QString::fromStdString(dir.path().string()), "0,1.5,0.25,1\r\n0.001,-0.5,3,0\r\n0.002,x,1,2.5\r\n",
                        0, 50);
        // These two formats write a single MAT file, and the pair of the other formats must not
        // appear beside it.
        EXPECT_FALSE(fs::exists(dir / "rec.cfg"));
        EXPECT_FALSE(fs::exists(dir / "rec.dat"));
        const std::string mat = (dir / "rec.mat").string();
        // Variable by variable: three times, I1, I2, D1. I2 is 2 * x - 1, so 0.25, 3 and 1 become
        // -0.5, 5 and 1. The unreadable sample counts as 0, and the digital 2.5 is written as 0.
        const std::vector<double> expected = {0, 0.001, 0.002, 1.5, -0.5, 0, -0.5, 5, 1, 1, 0, 0};
        const std::vector<double> py = Printed(
            {"/usr/bin/python3", "-c",
             "import sys, scipy.io as s; m = s.loadmat(sys.argv[1]);"
             "print(*[float(x) for k in ('time', 'I1', 'I2', 'D1') for x in m[k].ravel()])",
             mat});
        ASSERT_EQ(py.size(), expected.size()) << format;
        for (std::size_t i = 0; i < py.size(); ++i)
            EXPECT_NEAR(py[i], expected[i], 1e-6) << format << " " << i;
        // Each variable is flattened before printing, here and in Python, so the comparison holds
        // for row and column vectors alike.
        const std::vector<double> oct = Printed(
            {"octave-cli", "--no-gui", "--quiet", "--eval",
             "load('" + mat + "'); printf('%.9g ', double([time(:); I1(:); I2(:); D1(:)])); printf('\\n');"});
        ASSERT_EQ(oct.size(), expected.size()) << format;
        for (std::size_t i = 0; i < oct.size(); ++i)
            EXPECT_NEAR(oct[i], expected[i], 1e-6) << format << " " << i;
    }
}

TEST(RecorderFiles, RefusalsLeaveNoFile)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // The second name has a folder but nothing after the last separator, so it counts as empty.
    // The three rates are refused before any file is made, NaN included.
    const struct {
        QString name;
        double rate;
        const char* says;
    } cases[] = {
        {QStringLiteral(""), 1000, "no file name"},
        {QStringLiteral("C:\\data\\"), 1000, "no file name"},
        {QStringLiteral("rec.cfg"), 0, "sampling rate"},
        {QStringLiteral("rec.cfg"), -5, "sampling rate"},
        {QStringLiteral("rec.cfg"), std::nan(""), "sampling rate"},
    };
    for (const auto& k : cases) {
        auto rec = MakeRecorder(k.rate, 1, 1, 0, k.name);
        try {
            rec->WriteFiles(folder, "0,1\r\n", 0, 50);
            // Reached only when WriteFiles returns normally, so a refusal that goes missing fails
            // the test.
            ADD_FAILURE() << k.name.toStdString();
        } catch (const EComtradeWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("REC1"), std::string::npos) << e.what();
        }
    }
    // A folder that is not there: the file is named and nothing is left.
    auto rec = MakeRecorder(1000, 0, 1, 0);
    try {
        // The missing folder must not be created on the way. The message names the data file, so
        // the user can see which path could not be written.
        rec->WriteFiles(folder + QStringLiteral("/missing"), "0,1\r\n", 0, 50);
        ADD_FAILURE();
    } catch (const EComtradeWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("rec.dat"), std::string::npos) << e.what();
    }
    // Every case above used this folder, so one check at the end covers them all.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// ---------------------------------------------------------------- stream and XML

TEST(RecorderStream, FieldsTravelAndOldFilesKeepTheConstructedMultiplier)
{
    auto rec = MakeRecorder(1000, 1, 2, 1);
    rec->MergeFiles = true;
    rec->TimeMultiplier = 1e-3;
    rec->WriteText = "kept";
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    rec->SaveToStream(b);
    TStreamReader in(b.data());
    TRorazodCOMTRADE back(nullptr);
    LoadObjectRecord(in, back, kObjectStreamVersion, nullptr);
    // The reader must stop exactly where the writer did. A field left out or read at the wrong
    // width would leave bytes over.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.StationName, rec->StationName);
    EXPECT_EQ(back.FileName, QStringLiteral("rec.cfg"));
    EXPECT_EQ(back.DataFormat, 1);
    EXPECT_TRUE(back.MergeFiles);
    EXPECT_EQ(back.TimeMultiplier, 1e-3);
    ASSERT_EQ(back.AnalogCount(), 2);
    ASSERT_EQ(back.DigitalCount(), 1);
    EXPECT_EQ(back.GetAnalogChannel(2).ph, QLatin1Char('B'));
    EXPECT_EQ(back.GetDigitalChannel(1).ch_id, QStringLiteral("D1"));
    // A copy takes every field.
    const auto copy = rec->Clone();
    // Comparing the written bytes covers every field the stream carries, without listing them
    // here.
    EXPECT_EQ(test::record(*copy), test::record(*rec));

    // The 7.2 layout has no multiplier: the constructed one stays.
    TRorazodObjectList list(nullptr, true, nullptr, nullptr);
    ASSERT_EQ(test::loadStream(test::gold("comtrade72.bin"), list), QString());
    const auto* old = dynamic_cast<const TRorazodCOMTRADE*>(list.GetItem(0));
    ASSERT_NE(old, nullptr);
    // A freshly constructed recorder has multiplier 0, and the old layout leaves it at that. The
    // XML form differs: there an absent multiplier is read as 1e-6.
    EXPECT_EQ(old->TimeMultiplier, 0);
    EXPECT_EQ(old->StationName, QStringLiteral("Station 1"));
    ASSERT_EQ(old->AnalogCount(), 2);
    EXPECT_EQ(old->GetAnalogChannel(2).ch_id, QStringLiteral("I1"));
    EXPECT_TRUE(old->GetAnalogChannel(2).PS);
    EXPECT_EQ(old->GetDigitalChannel(1).ph, QLatin1Char('C'));
    EXPECT_TRUE(old->GetDigitalChannel(1).NC);

    // Counts the stream cannot hold are refused.
    QByteArray bytes = test::record(*rec);
    // The two channel counts lie next to each other as 32-bit numbers, low byte first: 2 analog
    // and 1 digital. The explicit length is needed because the bytes contain zeros, which would
    // end an ordinary string.
    const QByteArray counts = QByteArray::fromRawData("\x02\x00\x00\x00\x01\x00\x00\x00", 8);
    // The search goes from the end because the same bytes could also turn up in the fields before
    // the counts. The assertion that follows stops the test before a wrong place is overwritten.
    const qsizetype at = bytes.lastIndexOf(counts);
    ASSERT_GT(at, 0);
    // The first is -1 as a signed number and the second is 268,435,456, far more channels than the
    // remaining bytes could describe. Only the analog count is replaced, so the rest of the record
    // stays well formed and the count alone has to cause the refusal.
    for (const QByteArray& bad : {QByteArray("\xff\xff\xff\xff", 4), QByteArray("\x00\x00\x00\x10", 4)}) {
        QByteArray damaged = bytes;
        damaged.replace(at, 4, bad);
        TStreamReader d(damaged);
        TRorazodCOMTRADE x(nullptr);
        EXPECT_THROW(LoadObjectRecord(d, x, kObjectStreamVersion, nullptr), EStreamError);
    }
}

QByteArray ToXml(const TRorazodComp& c)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    // WriteXML writes into an element that is already open, so a caller has to provide one.
    w.writeStartElement(QStringLiteral("comp"));
    c.WriteXML(w);
    w.writeEndElement();
    return xml;
}

void FromXml(TRorazodComp& c, const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    // ReadXML expects the reader to stand on the component's start element. A failed assertion
    // leaves only this helper, and the calling test goes on with a component that was not read.
    ASSERT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    c.ReadXML(r, kObjectStreamVersion, report);
}

TEST(RecorderXml, RoundTripDefaultsExtraChildrenAndDamagedCounts)
{
    auto rec = MakeRecorder(1000, 1, 2, 1);
    rec->MergeFiles = true;
    rec->TimeMultiplier = 1e-3;
    // The line end in this text has to survive, although an XML parser turns an unescaped carriage
    // return and line feed into a single line feed.
    rec->RecordText = "x AS y\r\n";
    rec->WriteText = "not in XML";
    TRorazodCOMTRADE back(nullptr);
    FromXml(back, ToXml(*rec));
    EXPECT_EQ(back.StationName, rec->StationName);
    EXPECT_EQ(back.FileName, rec->FileName);
    EXPECT_EQ(back.DataFormat, 1);
    EXPECT_TRUE(back.MergeFiles);
    EXPECT_EQ(back.TimeMultiplier, 1e-3);
    ASSERT_EQ(back.AnalogCount(), 2);
    ASSERT_EQ(back.DigitalCount(), 1);
    for (int i = 1; i <= 2; ++i) {
        const TAChannel x = back.GetAnalogChannel(i), y = rec->GetAnalogChannel(i);
        EXPECT_EQ(x.ch_id, y.ch_id);
        EXPECT_EQ(x.ccbm, y.ccbm);
        EXPECT_EQ(x.ch_unit, y.ch_unit);
        EXPECT_EQ(x.ph, y.ph);
        EXPECT_EQ(x.a, y.a);
        EXPECT_EQ(x.b, y.b);
        EXPECT_EQ(x.skew, y.skew);
        EXPECT_EQ(x.prim, y.prim);
        EXPECT_EQ(x.sec, y.sec);
        EXPECT_EQ(x.PS, y.PS);
    }
    EXPECT_EQ(back.GetDigitalChannel(1).ch_id, QStringLiteral("D1"));
    EXPECT_EQ(back.GetDigitalChannel(1).ccbm, QStringLiteral("BRK"));
    EXPECT_EQ(back.RecordText, rec->RecordText);
    // This text is a result of a run, not part of the drawing, so it stays out of the XML and the
    // component read back has none.
    EXPECT_TRUE(back.WriteText.isEmpty());

    // Defaults of what is absent; children of other names are skipped.
    const QByteArray sparse = "<comp Name=\"COMTRADE\" Id=\"R\"><Model UseAs=\"u\">r</Model><junk/>"
                              "<COMTRADE NumAnalog=\"2\" NumDigital=\"1\"><other a=\"1\"><CH_A/></other>"
                              "<ch_a ch_id=\"V\" ph=\"  \"/><CH_D ch_id=\"T\"/></COMTRADE></comp>";
    TRorazodCOMTRADE s(nullptr);
    FromXml(s, sparse);
    EXPECT_FALSE(s.MergeFiles);
    EXPECT_EQ(s.TimeMultiplier, 1e-6);
    // The channels found decide the count, not the number announced, which acts as an upper limit
    // only.
    ASSERT_EQ(s.AnalogCount(), 1);
    ASSERT_EQ(s.DigitalCount(), 1);
    const TAChannel a = s.GetAnalogChannel(1);
    EXPECT_EQ(a.ch_id, QStringLiteral("V"));
    // A blank phase is read as A, the same as the absent one of the digital channel below.
    EXPECT_EQ(a.ph, QLatin1Char('A'));
    EXPECT_EQ(a.a, 1);
    EXPECT_EQ(a.prim, 1);
    EXPECT_EQ(a.sec, 1);
    EXPECT_EQ(a.b, 0);
    EXPECT_FALSE(a.PS);
    EXPECT_EQ(s.GetDigitalChannel(1).ph, QLatin1Char('A'));
    EXPECT_FALSE(s.GetDigitalChannel(1).NC);

    // Two channels where one is announced, one where none is, and a negative count. Fewer than
    // announced is accepted above, but more is refused.
    for (const char* damaged :
         {"<comp Name=\"COMTRADE\"><Model>r</Model><COMTRADE NumAnalog=\"1\"><CH_A/><CH_A/></COMTRADE></comp>",
          "<comp Name=\"COMTRADE\"><Model>r</Model><COMTRADE NumDigital=\"0\"><CH_D/></COMTRADE></comp>",
          "<comp Name=\"COMTRADE\"><Model>r</Model><COMTRADE NumAnalog=\"-1\"/></comp>"}) {
        TRorazodCOMTRADE x(nullptr);
        // The braces matter: with round brackets this line would declare a function taking a
        // QByteArray, not a reader.
        QXmlStreamReader r{QByteArray(damaged)};
        ASSERT_TRUE(r.readNextStartElement());
        XmlLoadReport report;
        EXPECT_THROW(x.ReadXML(r, kObjectStreamVersion, report), EModelError) << damaged;
    }
}

} // namespace recorder_files_test
