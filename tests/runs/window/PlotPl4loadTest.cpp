// Plot files of a case read back into the plot objects of a circuit: the
// time factor and the axis title, the occurrence codes, the runs of a study
// and of the engine's repeated runs, the transformation of the points,
// comment records before the data, and headers that lie about the file.
#include "model/Plot.h"
#include "model/ProjectHeader.h"
#include "runs/PL4FileData.h"
#include "runs/window/PlotFiles.h"
#include "runs/window/PlotResults.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace rz;
using namespace testsupport;

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class Plot_pl4load : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        const auto script = sourceDir() / "tests" / "runs" / "window" / "plot_fixtures.py";
        ASSERT_EQ(runCommand({python(), script.string(), dir_->path().string()}), 0);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString file(const char* name) { return q(dir_->path() / name); }
    static QString folder(const char* name) { return q(dir_->path() / name) + u'/'; }

    // A plot with one subscription per entry (name, code, run).
    TRorazodPlot* plot(std::initializer_list<TPL4Subscription> subs)
    {
        auto* p = new TRorazodPlot(&root);
        root.AddObject(p);
        int i = 1;
        for (const TPL4Subscription& s : subs)
            p->SetSubscription(i++, s);
        return p;
    }
    static TPL4Subscription sub(const char* key, int code = 1, int run = 1)
    {
        TPL4Subscription s;
        s.PlotKey = QString::fromLatin1(key);
        s.Number = uint8_t(code);
        s.Run = run;
        return s;
    }
    void load(const QString& dir, const QString& deck, bool parser, int numSim, std::vector<bool> flags = {})
    {
        LoadPlotResults(root, TPlotCase{dir, deck, parser, numSim, 1.0}, flags, ModalResult::Yes, ui,
                        [this](const QString& s) { status = s; });
    }

    static TempDir* dir_;
    TRorazodObjectList root{nullptr, true, nullptr, nullptr};
    ScriptedUiServices ui;
    QString status;
};

TempDir* Plot_pl4load::dir_ = nullptr;

TEST_F(Plot_pl4load, TheEndTimeGivesTheFactorAndTheAxisTitle)
{
    const struct {
        const char* file;
        double scale;
        const char* title;
    } cases[] = {
        {"t5e5", 1e6, "Time [\u00b5s]"},
        {"t1e3", 1000, "Time [ms]"},
        {"zero36", 1, "Time [s]"},
        {"freq", 1, "Freq [Hz]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        root.Clear();
        TRorazodPlot* p = plot({sub("4BUSB")});
        load(q(dir_->path()) + u'/', QString::fromLatin1(c.file) + ".zod", false, 1);
        EXPECT_EQ(p->ChartSettings().Bottom.Title, QString::fromUtf8(c.title));
        EXPECT_EQ(status, "Loading plot.");
        ASSERT_FALSE(p->Series()[0].X.isEmpty());
        TPL4FileData d(0, 1, 0);
        double scale = 0;
        int kind = -1;
        ASSERT_TRUE(ReadPL4File(file(c.file) + ".pl4", d, scale, kind));
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
    EXPECT_TRUE(ui.questions().isEmpty());
}

TEST(Plot_pl4load_scale, FourStepsAtMostAndNothingForBadValues)
{
    EXPECT_DOUBLE_EQ(PlotTimeScale(5e-5f, 1e-5f), 1e6);
    EXPECT_DOUBLE_EQ(PlotTimeScale(1e-3f, 1e-5f), 1e3);
    EXPECT_DOUBLE_EQ(PlotTimeScale(2.5e6f, 1.f), 1e-6);
    EXPECT_DOUBLE_EQ(PlotTimeScale(1e-30f, 1.f), 1e12);
    EXPECT_DOUBLE_EQ(PlotTimeScale(1e30f, 1.f), 1e-12);
    EXPECT_DOUBLE_EQ(PlotTimeScale(1e-3f, -1.1f), 1);
    for (float bad : {0.f, -1e-3f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_DOUBLE_EQ(PlotTimeScale(bad, 1.f), 1) << bad;
}

TEST_F(Plot_pl4load, CodesTakeTheFirstAndSecondVariableOfAName)
{
    TRorazodPlot* p = plot({sub("4BUSA", 1), sub("4busa", 2), sub("4BUSA", 3)});
    load(q(dir_->path()) + u'/', "t1e3.zod", false, 1);
    ASSERT_EQ(p->Series()[0].Y.size(), 6);
    EXPECT_EQ(p->Series()[0].Y[2], 12.0);   // variable 1, point 2
    EXPECT_EQ(p->Series()[1].Y[2], 32.0);   // variable 3
    EXPECT_TRUE(p->Series()[2].Y.isEmpty());  // no third BUSA: no line of zeros
    EXPECT_FLOAT_EQ(float(p->Series()[0].X[5]), 1.0f);  // 1 ms in ms
}

TEST_F(Plot_pl4load, RunThreeOfFiveComesFromTheThirdRunsFile)
{
    TRorazodPlot* p = plot({sub("4BUSB", 1, 3), sub("4BUSB", 1, 1)});
    load(folder("study"), "D.zod", true, 5);
    ASSERT_EQ(p->Series()[0].Y.size(), 3);
    EXPECT_EQ(p->Series()[0].Y[0], 220.0);
    EXPECT_EQ(p->Series()[1].Y[0], 20.0);
}

TEST_F(Plot_pl4load, RepeatedRunsReadTheNumberedFiles)
{
    TRorazodPlot* p = plot({sub("4BUSA", 1, 1), sub("4BUSA", 1, 2), sub("4BUSA", 1, 3)});
    load(folder("repeat"), "D.zod", false, 3);
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(p->Series()[size_t(s)].Y.size(), 3) << s;
        EXPECT_EQ(p->Series()[size_t(s)].Y[0], 1000.0 * (s + 1) + 10) << s;
    }
}

// The curves a series held are an earlier run's: a run whose listing
// showed errors shows none rather than those.
TEST_F(Plot_pl4load, ARunWithListingErrorsShowsNoCurve)
{
    TRorazodPlot* p = plot({sub("4BUSA", 1, 2), sub("4BUSA", 1, 3)});
    p->SetSeriesPoints(0, {1, 2}, {5, 6});
    load(folder("study"), "D.zod", true, 5, {false, true, false, false, false});
    EXPECT_TRUE(p->Series()[0].Y.isEmpty());
    EXPECT_EQ(p->Series()[1].Y[0], 210.0);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
}

// Every way a plot file cannot be read is told with the reader's reason and
// the file; the run's series lose the last run's curves; a single run (or
// the last one) is told, not asked whether to go on.
TEST_F(Plot_pl4load, AnUnreadableFileIsToldWithItsReason)
{
    QFile f(file("t5e5") + ".pl4");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    const struct {
        const char* what;
        const char* bytes;  // null: no file
        qsizetype size;
        const char* reason;
        bool damagedNote = false; // of a run stopped between the two files of its pair
    } cases[] = {
        {"absent", nullptr, 0, "Cannot open file"},
        {"empty", "", 0, "Unexpected end of file"},
        {"header only", good.constData(), 80, "The file is shorter than its variable names"},
        {"cut inside the data", good.constData(), good.size() - 6, "The data do not end inside the file"},
        {"a pair that cannot be completed", good.constData(), good.size(), "stopped while it replaced them", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        if (c.bytes)
            writeFile(tmp / "cut.pl4", std::string(c.bytes, size_t(c.size)));
        if (c.damagedNote)
            writeFile(tmp / ".cut.pair", "not a note\n");
        root.Clear();
        TRorazodPlot* p = plot({sub("4BUSA")});
        p->SetSeriesPoints(0, {1, 2}, {5, 6});
        ui.clear();
        load(q(tmp.path()) + u'/', "cut.zod", false, 1);
        ASSERT_EQ(ui.messages().size(), 1);
        const QString m = ui.messages()[0];
        EXPECT_TRUE(m.startsWith("Error in PL4-file, simulation 1\n")) << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromLatin1(c.reason))) << m.toStdString();
        EXPECT_TRUE(m.contains(q(tmp / "cut."))) << m.toStdString();
        EXPECT_FALSE(m.contains("Continue to show errors?")) << m.toStdString();
        EXPECT_TRUE(p->Series()[0].Y.isEmpty());
    }

    // Before a later run the question keeps its three lines, the reason in
    // the middle; Abort empties the runs not read.
    root.Clear();
    TRorazodPlot* p = plot({sub("4BUSA", 1, 1), sub("4BUSA", 1, 2)});
    p->SetSeriesPoints(1, {1, 2}, {5, 6});
    TempDir tmp;
    QDir().mkpath(q(tmp / "1"));
    writeFile(tmp / "D.pl4", good.left(90).toStdString());
    writeFile(tmp / "1" / "D.pl4", good.toStdString());
    ui.clear();
    ui.queueResult(ModalResult::Abort);
    LoadPlotResults(root, TPlotCase{q(tmp.path()) + u'/', "D.zod", true, 2, 1.0}, {}, ModalResult::Yes, ui, {});
    ASSERT_EQ(ui.messages().size(), 1);
    const QStringList lines = ui.messages()[0].split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Error in PL4-file, simulation 1");
    EXPECT_TRUE(lines[1].endsWith("The file is shorter than its variable names")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Continue to show errors?");
    EXPECT_TRUE(p->Series()[0].Y.isEmpty());
    EXPECT_TRUE(p->Series()[1].Y.isEmpty());
}

// A curve a plot asks for that the file does not hold is named as the
// legend names it (else by the name its key stands for, never by the key),
// and its series is empty, not the last run's.
TEST_F(Plot_pl4load, AMissingCurveIsNamedAsTheLegendNamesIt)
{
    TRorazodPlot* p = plot({sub("4BUSA"), sub("4NOSUCH"), sub("4BUSA", 3), sub("4N3")});
    p->SetSeriesTitle(3, "v:N3");
    p->SetSeriesPoints(1, {1, 2}, {5, 6});
    load(q(dir_->path()) + u'/', "t5e5.zod", false, 1);
    EXPECT_FALSE(p->Series()[0].Y.isEmpty());
    EXPECT_TRUE(p->Series()[1].Y.isEmpty());
    EXPECT_TRUE(p->Series()[2].Y.isEmpty());
    ASSERT_EQ(ui.messages().size(), 1);
    const QString m = ui.messages()[0];
    EXPECT_TRUE(m.contains("\"v:NOSUCH\" in ")) << m.toStdString();
    EXPECT_TRUE(m.contains("\"v:BUSA\" (occurrence 3) in ")) << m.toStdString();
    EXPECT_TRUE(m.contains("\"v:N3\" in ")) << m.toStdString();
    EXPECT_FALSE(m.contains("4N3")) << m.toStdString();
    EXPECT_TRUE(m.contains(file("t5e5") + ".pl4")) << m.toStdString();
}

TEST_F(Plot_pl4load, ScaleOffsetAndSkewTransformThePoints)
{
    TPL4Subscription s = sub("4BUSA");
    s.Scale = 2;
    s.Offset = 1;
    s.Skew = 0.5;
    TRorazodPlot* p = plot({s});
    load(q(dir_->path()) + u'/', "skew.zod", false, 1);
    ASSERT_EQ(p->Series()[0].X.size(), 2);
    EXPECT_NEAR(p->Series()[0].X[1], 0.6, 1e-7);
    EXPECT_DOUBLE_EQ(p->Series()[0].Y[1], 7.0);
}

TEST_F(Plot_pl4load, CommentRecordsBeforeTheDataAreSkipped)
{
    TRorazodPlot* p = plot({sub("4BUSB")});
    load(q(dir_->path()) + u'/', "comments.zod", false, 1);
    ASSERT_EQ(p->Series()[0].Y.size(), 4);
    EXPECT_EQ(p->Series()[0].Y[3], 23.0);
}

// Every prefix of a good file and every lying count is refused, never read
// past the file.
TEST_F(Plot_pl4load, PrefixesAndLyingCountsAreRefused)
{
    QFile f(file("t5e5") + ".pl4");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    const auto read = [](const QByteArray& b) {
        TPL4FileData d(0, 1, 0);
        d.AddCurve("4BUSA", 1);
        double scale = 0;
        int kind = 0;
        QString why;
        return ReadPL4Bytes(b, d, scale, kind, &why);
    };
    ASSERT_TRUE(read(good));
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(read(good.left(n))) << n;
    const auto with = [&](int offset, int32_t v) {
        QByteArray b = good;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    const struct {
        const char* what;
        int offset;
        int32_t value;
    } lies[] = {
        {"more names than the file holds", 48, 2000000000}, {"negative variable count", 48, -6},
        {"data before the names end", 52, 81},              {"data start past the end", 52, 100000},
        {"data end past the file", 56, 100000},             {"data end before they start", 56, 100},
        {"largest start", 52, INT32_MAX},                   {"smallest start", 52, INT32_MIN},
    };
    for (const auto& l : lies)
        EXPECT_FALSE(read(with(l.offset, l.value))) << l.what;

    // A lying file in a case is told with its reason, and nothing loads.
    TempDir tmp;
    writeFile(tmp / "lie.pl4", with(56, 100000).toStdString());
    TRorazodPlot* p = plot({sub("4BUSA")});
    load(q(tmp.path()) + u'/', "lie.zod", false, 1);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0],
              "Error in PL4-file, simulation 1\n" + q(tmp / "lie.pl4") + ": The data do not end inside the file");
    EXPECT_TRUE(p->Series()[0].Y.isEmpty());
}

TEST_F(Plot_pl4load, TheExtensionIsTakenInAnyCase)
{
    TempDir tmp;
    writeFile(tmp / "Mixed.Pl4", readFile(dir_->path() / "t1e3.pl4"));
    EXPECT_EQ(PlotFileOf(q(tmp.path()) + u'/', "Mixed.zod", false, 1, 0), q(tmp / "Mixed.Pl4"));
    EXPECT_EQ(PlotFileOf("/r/", "D.zod", false, 1200, 1099), "/r/D.1100.PL4");
    EXPECT_EQ(PlotFileOf("/r/", "D.zod", true, 3, 2), "/r/2/D.pl4");
}

} // namespace

// The names the plot dialog offers from a plot file are those whose keys
// the file holds: each name's key is the variable's own.
TEST(Plot_pl4load_names, EachVariableKeyGivesTheNameThatMakesIt)
{
    const struct {
        const char* key;
        const char* name;
    } cases[] = {
        {"4BUSA", "v:BUSA"},
        {"8BUSA  BUSB", "v:BUSA-BUSB"},
        {"9BUSA  BUSB", "i:BUSA-BUSB"},
        {"6BUSA  BUSB", "p:BUSA-BUSB"},
        {"7BUSA  BUSB", "e:BUSA-BUSB"},
        {"2TACS  CTRL", "t:CTRL"},
        {"3MODELSOUT", "m:OUT"},
        {"1MACH 1OMEGA", "s1:OMEGA"},
        {"5UM-1  TQ", "u1:TQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString name = CurveNameOfPlotKey(QString::fromLatin1(c.key));
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_EQ(QString::fromStdString(CurveNameToPlotKey(name.toUpper().toStdString())).trimmed(),
                  QString::fromLatin1(c.key));
    }
    // A name of no known form stays as the file has it; a file cut short in
    // its names gives none.
    EXPECT_EQ(CurveNameOfPlotKey(QStringLiteral(" XYZ ")), QStringLiteral("XYZ"));
    QByteArray header(80, '\0');
    header[48] = 4;  // two variables, but no names follow
    EXPECT_TRUE(PlotCurveNames(header).isEmpty());
    header.append("4BUSA           9BUSA  BUSB     ");
    EXPECT_EQ(PlotCurveNames(header), (QStringList{"v:BUSA", "i:BUSA-BUSB"}));
}
