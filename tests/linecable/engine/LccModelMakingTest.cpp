// Models made through the engine and the fitter, with the stand-ins in their
// place: what each is started with, what a failed run reports and leaves,
// and the engine road's model text against the one made inside the program.
#include "linecable/engine/ConsoleModelMaking.h"
#include "linecable/engine/LccModelMaking.h"
#include "linecable/engine/Punch.h"
#include "linecable/engine/PunchGate.h"

#include "linecable/fitting/FitServices.h"
#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>

#include "linecable/engine/VerifyCases.h"
#include "linecable/engine/VerifyResults.h"

#include <gtest/gtest.h>

using namespace rz;
using lcctest::LccCase;
using lcctest::Num;

// Named, as the folder's tests share one unit.
namespace lcc_making {

class QuietHost : public TProgramStartHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString& text) override { shown << text; }
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return cancel; }
    QStringList shown;
    bool cancel = false;
};

QString str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The starts the fitter stand-in recorded: arguments and working folder.
std::vector<std::pair<QStringList, QString>> fitterStarts(const QString& record)
{
    std::vector<std::pair<QStringList, QString>> out;
    for (const QByteArray& line : bytesOf(record).split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        QStringList argv;
        for (const QJsonValue& a : o.value(QLatin1String("argv")).toArray())
            argv << a.toString();
        out.emplace_back(argv, o.value(QLatin1String("cwd")).toString());
    }
    return out;
}

// A result folder P, the fitter's folder K (its command a link to the
// stand-in) and the settings that start both stand-ins.
struct Road {
    testsupport::TempDir tmp;
    QString p, k, record, fitterRecord;
    ScriptedUiServices ui;
    TSettings settings{ui};
    QuietHost host;
    TOutsideProgram programs{settings, host};
    TLccErrorState error;

    explicit Road(const QString& fitterName = QStringLiteral("kelsmor.exe"))
    {
        p = str(tmp.path() / "res") + "/";
        k = str(tmp.path() / "fitter") + "/";
        QDir().mkpath(p);
        QDir().mkpath(k);
        record = str(tmp.path() / "zod.json");
        fitterRecord = str(tmp.path() / "fitter.json");
        settings.Zod_Cmd = testsupport::standinPath();
        settings.DelTempDumFile = false;
        settings.CaptureOutput = false;
        setFitter(fitterName);
        use({});
    }
    void setFitter(const QString& name)
    {
        settings.Kelsmor_Cmd = k + name;
        QFile::remove(settings.Kelsmor_Cmd);
        QFile::link(str(testsupport::sourceDir() / "tests" / "standins" / "fitter-standin"), settings.Kelsmor_Cmd);
    }
    // Every switch of both stand-ins set again, `extra` after them.
    void use(const QStringList& extra)
    {
        testsupport::setStandinEnvironment(
            settings, record,
            QStringList{QStringLiteral("ZOD_STANDIN_TOOLS=") + str(testsupport::binaryDir() / "tools"),
                        QStringLiteral("ZOD_STANDIN_PUNCH="), QStringLiteral("ZOD_STANDIN_LEAVE="),
                        QStringLiteral("FITTER_STANDIN_RECORD=") + fitterRecord,
                        QStringLiteral("FITTER_STANDIN_RESULT=")} +
                extra);
    }
    TLccRunContext run() { return TLccRunContext{settings, programs, host}; }
    bool engine(TRorazodLCC& lcc, int runNo = 0)
    {
        return MakeLccDataCase(lcc, p, runNo, ui, error, 0) && RunZodForPunch(lcc, p, runNo, run(), error);
    }
    size_t engineStarts() const { return testsupport::readStandinRecord(record).size(); }
};

void overhead3(LccCase& c)
{
    c.addRow(1, 0, 1.5, 0.05, -5, 20, 12);
    c.addRow(2, 0, 1.5, 0.05, 0, 20, 12);
    c.addRow(3, 0, 1.5, 0.05, 5, 20, 12);
}

void noda(LccCase& c)
{
    overhead3(c);
    TLCCData& d = c.d();
    d.ModelType = 3;
    d.FreqMatrix = Num(1000);
    d.IDEC = 7;
    d.IPNT = 12;
    for (int i = 1; i <= 9; ++i)
        d.FittingData[size_t(i)] = i;
}

TEST(lcc_engine, EngineRoadFailuresAndWhatTheyLeave)
{
    // A missing case starts nothing.
    {
        Road r;
        LccCase c(3);
        overhead3(c);
        c.lcc->DataString = "old";
        EXPECT_FALSE(RunZodForPunch(*c.lcc, r.p, 0, r.run(), r.error));
        EXPECT_EQ(r.error.Message(), "DAT file is missing.");
        EXPECT_EQ(r.engineStarts(), 0u);
        EXPECT_TRUE(c.lcc->DataString.isEmpty());
    }
    // An engine that cannot be started: the command and its setting named.
    {
        Road r;
        r.settings.Zod_Cmd = str(r.tmp.path() / "no-such-engine");
        LccCase c(3);
        overhead3(c);
        EXPECT_FALSE(r.engine(*c.lcc));
        EXPECT_EQ(r.error.Message(), "Zod could not be started with the command \"" + r.settings.Zod_Cmd + "\".");
        EXPECT_EQ(r.error.Detail(), "The command is the setting \"Zod\" of Tools/Options, Preferences (ZodCommand).");
        EXPECT_EQ(r.engineStarts(), 0u);
    }
    // No punch file, or an empty one: the engine's failure, with the punch
    // file's path; the empty file is gone.
    for (const char* punch : {"NONE", "EMPTY"}) {
        Road r;
        r.use({QStringLiteral("ZOD_STANDIN_PUNCH=") + punch});
        LccCase c(3);
        overhead3(c);
        QStringList log;
        r.error.SetRunLog(&log);
        EXPECT_FALSE(r.engine(*c.lcc, 3)) << punch;
        EXPECT_EQ(r.error.Message(), "Error occurred during Zod simulation.");
        EXPECT_EQ(r.error.Detail(), r.p + "3/LCC1.pch was not created.");
        EXPECT_FALSE(QFileInfo::exists(r.p + "3/LCC1.pch")) << punch;
        EXPECT_TRUE(c.lcc->DataString.isEmpty());
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0], r.error.Message() + r.error.Detail());
        const auto starts = testsupport::readStandinRecord(r.record);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(QFileInfo(starts[0].cwd).canonicalFilePath(), QFileInfo(r.p + "3").canonicalFilePath());
    }
    // A run's own scratch goes, whatever the result; what was there before,
    // and a user's files, stay.
    for (const char* punch : {"", "NONE"}) {
        Road r;
        r.use({QStringLiteral("ZOD_STANDIN_PUNCH=") + punch, QStringLiteral("ZOD_STANDIN_LEAVE=dbg bin tmp")});
        touch(r.p + "x.tmp");
        touch(r.p + "old.BIN");
        touch(r.p + "xVerify notes.txt");
        LccCase c(3);
        overhead3(c);
        const bool ok = r.engine(*c.lcc);
        EXPECT_EQ(ok, *punch == 0) << r.error.Message().toStdString();
        EXPECT_FALSE(QFileInfo::exists(r.p + "dum1.bin")) << punch;
        EXPECT_FALSE(QFileInfo::exists(r.p + "zod1.tmp")) << punch;
        EXPECT_TRUE(QFileInfo::exists(r.p + "x.tmp")) << punch;
        EXPECT_TRUE(QFileInfo::exists(r.p + "old.BIN")) << punch;
        EXPECT_TRUE(QFileInfo::exists(r.p + "xVerify notes.txt")) << punch;
        // The debug output goes only with a made model.
        EXPECT_EQ(QFileInfo::exists(r.p + "LCC1.dbg"), !ok) << punch;
        EXPECT_TRUE(QFileInfo::exists(r.p + "LCC1.lis")) << punch;
        if (ok) {
            EXPECT_EQ(c.lcc->DataString, bytesOf(r.p + "LCC1.pch"));
        }
    }
}

TEST(lcc_engine, EngineFilesFoundWithTheirExtensionInAnyCase)
{
    testsupport::TempDir t;
    const QString p = str(t.path()) + "/";
    touch(p + "b.AFT");
    touch(p + "B.pch");
    EXPECT_EQ(FindCaseFile(p, "b.aft"), p + "b.AFT");
    // The name part is not another file's.
    EXPECT_EQ(FindCaseFile(p, "b.pch"), p + "b.pch");
    EXPECT_EQ(FindCaseFile(p, "c.dat"), p + "c.dat");
}

TEST(lcc_engine, KelsmorArgumentsFolderAndCleanUp)
{
    struct Row {
        const char* command;
        const char* result;
        bool ok;
        const char* message;
    };
    const Row rows[] = {
        {"kelsmor.exe", "", true, ""},
        {"kelsmor.EXE", "", true, ""},
        {"kelsmor.exe", "FAILED", false, "Kelsmor was not able to fit the response correctly."},
        {"kelsmor.exe", "NONE", false, "Error occurred during Kelsmor execution."},
    };
    for (const Row& row : rows) {
        for (const char* name : {"LCC1", "../x", "a/b", "my line"}) {
            const std::string what = std::string(row.command) + " " + row.result + " " + name;
            Road r(QString::fromLatin1(row.command));
            r.use({QStringLiteral("FITTER_STANDIN_RESULT=") + row.result});
            LccCase c(3);
            noda(c);
            c.lcc->Id = QString::fromLatin1(name);
            const QString b = LccModelBaseName(c.lcc->Id);
            EXPECT_EQ(r.engine(*c.lcc), row.ok) << what << " " << r.error.Message().toStdString() << r.error.Detail().toStdString();
            EXPECT_EQ(r.error.Message(), QString::fromLatin1(row.message)) << what;
            const auto starts = fitterStarts(r.fitterRecord);
            ASSERT_EQ(starts.size(), 1u) << what;
            const QStringList expected = QString::fromLatin1(row.command).endsWith(".exe")
                                             ? QStringList{b + ".aft", "-p" + b + ".pch", "-s100e-6"}
                                             : QStringList{b, "100e-6"};
            EXPECT_EQ(starts[0].first, expected) << what;
            EXPECT_EQ(QFileInfo(starts[0].second).canonicalFilePath(), QFileInfo(r.k).canonicalFilePath()) << what;
            // The fitter's copies are gone on every path.
            EXPECT_FALSE(QFileInfo::exists(r.k + b + ".aft")) << what;
            EXPECT_FALSE(QFileInfo::exists(r.k + b + ".agf")) << what;
            if (row.ok) {
                EXPECT_EQ(c.lcc->DataString, bytesOf(r.k + b + ".pch")) << what;
                EXPECT_TRUE(c.lcc->DataString.startsWith("C Stand-in Noda model of " + b.toUtf8())) << what;
                EXPECT_TRUE(QFileInfo::exists(r.p + b + ".agf")) << what;
            } else if (QLatin1String(row.result) == QLatin1String("FAILED")) {
                EXPECT_EQ(r.error.Detail(), r.p + b + ".pch was created.");
                ASSERT_EQ(r.host.shown.size(), 1) << what;
                EXPECT_TRUE(r.host.shown[0].contains("FAILED")) << what;
            } else {
                EXPECT_EQ(r.error.Detail(), r.p + b + ".pch was not created.");
            }
            // Nothing of the case outside the result folder.
            const QStringList beside = QDir(str(r.tmp.path())).entryList(QDir::Files);
            EXPECT_EQ(beside.filter(b).size(), 0) << what << beside.join(",").toStdString();
        }
    }
    // Without fitting data the fitter is not started and nothing is said.
    Road r;
    TLccErrorState quiet;
    EXPECT_FALSE(RunKelsmor(r.p + "none.pch", r.run(), quiet));
    EXPECT_TRUE(quiet.Message().isEmpty());
    EXPECT_TRUE(fitterStarts(r.fitterRecord).empty());
}

TEST(lcc_engine, NodaInsideFailsAndEachFitGivesItsResult)
{
    LccCase c(3);
    noda(c);
    RecordingFitServices services;
    TLccErrorState error;
    EXPECT_FALSE(MakeInternalModel(*c.lcc, false, false, services, error));
    EXPECT_EQ(error.Message(), "The Noda model can only be made by the engine.");
    // A Bergeron model the cards cannot name: the refusal is the result.
    LccCase zero(3, 10, 0);
    overhead3(zero);
    EXPECT_FALSE(MakeInternalModel(*zero.lcc, false, false, services, error));
    EXPECT_FALSE(error.Message().isEmpty());
    EXPECT_TRUE(zero.lcc->DataString.isEmpty());
}

// ------------------------------------------------------------ round trip

struct RoundTrip {
    const char* name;
    int phases;
    std::function<void(LccCase&)> build;
    // Models left out of the table (bit per model type).
    unsigned skip = 0;
};

void jmarti(LccCase& c, int model)
{
    TLCCData& d = c.d();
    d.ModelType = uint8_t(model);
    if (model != 2 && model != 4)
        return;
    d.FreqMatrix = Num(5000);
    d.FreqSS = Num(50);
    d.IDEC = 6;
    d.IPNT = 10;
    d.DefFitting = true;
    // A transposed line's case carries no transformation frequency; the
    // stand-in fixes the transformation at the steady-state frequency, and
    // the fits made inside still use the component's one.
    if (d.Transposed)
        d.FreqMatrix = d.FreqSS;
}

TEST(lcc_engine, EngineRoadTextEqualsTheInsideModel)
{
    auto bundles = [](LccCase& c) {
        overhead3(c);
        c.addRow(0, 0, 0.5, 2.5, 0, 28, 20);
        TLCCData& d = c.d();
        d.AutoBundle = true;
        d.SkinEffect = true;
        for (TLine& l : d.Lines) {
            l.NB = l.PhNo ? 2 : 1;
            l.Separ = Num(40);
            l.Alpha = Num(45);
        }
    };
    const RoundTrip cases[] = {
        {"overhead, ground wire", 3,
         [](LccCase& c) {
             overhead3(c);
             c.addRow(0, 0, 0.5, 2.5, 0, 28, 20);
         }},
        {"bundles", 3, bundles},
        // The PI model of a transposed line: see TransposedPiThroughTheEngine.
        {"transposed", 3,
         [](LccCase& c) {
             overhead3(c);
             c.d().Transposed = 1;
         },
         1u << 1},
        {"single-core cables", 3,
         [](LccCase& c) {
             for (int k = 0; k < 3; ++k)
                 c.addCable(2, {0, 0.02, 0.03, 0.032}, 0.04, 0.25 * k, 1);
         }},
        {"single-phase cable", 1, [](LccCase& c) { c.addCable(1, {0, 0.02}, 0.03, 0, 1); }},
        // Two cores in a finite steel pipe, the pipe an extra conductor.
        {"pipe-type cables", 2,
         [](LccCase& c) {
             TLCCData& d = c.d();
             d.LineCablePipe = 3;
             c.addCable(1, {0, 0.01}, 0.02, 0, 0.05);
             c.addCable(1, {0, 0.01}, 0.02, 120, 0.05);
             d.Pipe.RP1 = Num(0.1);
             d.Pipe.RP2 = Num(0.11);
             d.Pipe.RP3 = Num(0.12);
             d.Pipe.rho = Num(2e-7);
             d.Pipe.mu = Num(200);
             d.Pipe.eps1 = Num(2.5);
             d.Pipe.Depth = Num(1.5);
         }},
        // Cable constants: three single-core cables, nothing grounded.
        {"cable constants", 3,
         [](LccCase& c) {
             for (int k = 0; k < 3; ++k)
                 c.addCable(1, {0, 0.02}, 0.03, 0.25 * k, 1);
             TLCCData& d = c.d();
             d.CableConstant = true;
             d.NPAIS = 1;
         }},
    };
    for (const RoundTrip& rt : cases) {
        for (int model : {0, 1, 2, 4}) {
            const std::string transposed = rt.name;
            if (rt.skip & (1u << model))
                continue;
            // The JMarti and Semlyen fits for the overhead lines only (the
            // fits are slow).
            if (model >= 2 && (rt.phases == 1 || transposed.find("cable") != std::string::npos))
                continue;
            const char* kinds[] = {" Bergeron", " PI", " JMarti", "", " Semlyen"};
            const std::string what = std::string(rt.name) + kinds[model];
            Road r;
            LccCase engine(rt.phases, 10, 50, 100);
            rt.build(engine);
            jmarti(engine, model);
            ASSERT_TRUE(r.engine(*engine.lcc)) << what << " " << r.error.Message().toStdString() << " "
                                               << bytesOf(r.p + "LCC1.lis").toStdString();
            LccCase inside(rt.phases, 10, 50, 100);
            rt.build(inside);
            jmarti(inside, model);
            RecordingFitServices services;
            TLccErrorState error;
            ASSERT_TRUE(MakeInternalModel(*inside.lcc, false, false, services, error))
                << what << " " << error.Message().toStdString();
            EXPECT_EQ(engine.lcc->DataString.toStdString(),
                      PunchTextForModel(*inside.lcc, inside.lcc->DataString).toStdString())
                << what;
        }
    }
}

// The engine makes a transposed line's PI model as the untransposed one,
// and the program then averages its matrices. The model made inside
// balances the potential coefficients before it inverts them, so its
// capacitances are not the averaged ones (the series values agree): the
// engine road is compared with the averaged untransposed model made inside.
TEST(lcc_engine, TransposedPiThroughTheEngine)
{
    auto six = [](LccCase& c) {
        c.addRow(1, 0, 1.5, 0.05, -5, 20, 12);
        c.addRow(2, 0, 1.5, 0.05, 0, 20, 12);
        c.addRow(3, 0, 1.5, 0.05, 5, 20, 12);
        c.addRow(4, 0, 1.5, 0.05, -5, 30, 22);
        c.addRow(5, 0, 1.5, 0.05, 0, 30, 22);
        c.addRow(6, 0, 1.5, 0.05, 5, 30, 22);
    };
    const struct {
        const char* name;
        int phases;
        int transposed;
        std::function<void(LccCase&)> build;
    } cases[] = {
        {"three phases", 3, 1, overhead3},
        {"ground wire", 3, 1,
         [](LccCase& c) {
             overhead3(c);
             c.addRow(0, 0, 0.5, 2.5, 0, 28, 20);
         }},
        {"double circuit, all phases", 6, 1, six},
        {"double circuit, each circuit", 6, 2, six},
    };
    for (const auto& tc : cases) {
        Road r;
        LccCase engine(tc.phases, 10, 50, 100);
        tc.build(engine);
        engine.d().ModelType = 1;
        engine.d().Transposed = uint8_t(tc.transposed);
        ASSERT_TRUE(r.engine(*engine.lcc)) << tc.name << " " << r.error.Message().toStdString();

        LccCase inside(tc.phases, 10, 50, 100);
        tc.build(inside);
        inside.d().ModelType = 1;
        RecordingFitServices services;
        TLccErrorState error;
        ASSERT_TRUE(MakeInternalModel(*inside.lcc, false, false, services, error)) << tc.name;
        QByteArray averaged;
        ReblockPiPunch(PunchTextForModel(*inside.lcc, inside.lcc->DataString), tc.transposed > 1, tc.phases,
                       averaged);
        EXPECT_EQ(engine.lcc->DataString.toStdString(), averaged.toStdString()) << tc.name;
        EXPECT_NE(averaged, inside.lcc->DataString) << tc.name;
    }
}

// The models the engine makes pass the gate the models made here pass:
// every punch file damaged in one way is refused, naming the section, the
// component keeps no model text, and nothing of it reaches a deck.
TEST(lcc_engine, DamagedPunchFilesAreRefusedNamingTheSection)
{
    const auto lines = [](const QByteArray& t) {
        QList<QByteArray> l = t.split('\n');
        for (QByteArray& x : l)
            if (x.endsWith('\r'))
                x.chop(1);
        return l;
    };
    const auto join = [](const QList<QByteArray>& l) {
        QByteArray t;
        for (const QByteArray& x : l)
            t += x + "\r\n";
        return t;
    };
    // Columns [from, from + width) of data line `at` (counted in the text)
    // replaced by `value`, right-justified.
    const auto field = [&](const QByteArray& t, int at, int from, int width, const QByteArray& value) {
        QList<QByteArray> l = lines(t);
        l[at] = l[at].leftJustified(from + width, ' ');
        l[at].replace(from, width, value.rightJustified(width, ' '));
        return join(l);
    };
    // The line of `t` that starts with `head`.
    const auto lineOf = [&](const QByteArray& t, const QByteArray& head) {
        const QList<QByteArray> l = lines(t);
        for (int i = 0; i < l.size(); ++i)
            if (l[i].startsWith(head))
                return i;
        return -1;
    };
    struct Damage {
        const char* what;
        std::function<QByteArray(const QByteArray&)> damage;
        const char* fragment;
    };
    const auto plain = [](const char* fragment) {
        return Damage{"plain text",
                      [](const QByteArray&) { return QByteArray("Zod could not make this model, sorry.\r\n"); },
                      fragment};
    };
    const std::vector<Damage> common = {
        {"binary", [](const QByteArray& t) { return t.left(60) + QByteArray("\0\x01\x02\x03", 4) + t.mid(60); },
         "is no text: the file is binary or damaged"},
        {"nothing but blanks", [](const QByteArray&) { return QByteArray("   \r\n\r\n"); }, "it is empty"},
    };
    struct Model {
        int type;
        const char* name;
        std::vector<Damage> damages;
    };
    const std::vector<Model> models = {
        {0,
         "Bergeron",
         {{"NaN resistance", [&](const QByteArray& t) { return field(t, lineOf(t, "-1"), 27, 11, "NaN"); },
           "is not a number"},
          {"negative resistance", [&](const QByteArray& t) { return field(t, lineOf(t, "-2"), 27, 11, "-0.05"); },
           "the resistance R' of phase 2 is -0.05: a line dissipates"},
          {"negative surge impedance", [&](const QByteArray& t) { return field(t, lineOf(t, "-1"), 39, 11, "-300"); },
           "the surge impedance of phase 1 is -300"},
          {"a phase missing",
           [&](const QByteArray& t) {
               QList<QByteArray> l = lines(t);
               l.removeAt(lineOf(t, "-3"));
               return join(l);
           },
           "the card of phase 3 is missing"},
          {"another length", [&](const QByteArray& t) { return field(t, lineOf(t, "-1"), 63, 11, "-20."); },
           "the length of phase 1 is 20, not the section's 10"},
          {"cut", [](const QByteArray& t) { return t.left(t.indexOf("-2IN_") + 20); },
           "the model has 2 of the section's 3 phases"},
          plain("is no branch card of the model")}},
        {1,
         "PI",
         {{"negative resistance", [&](const QByteArray& t) { return field(t, lineOf(t, "01"), 26, 16, "-0.5"); },
           "the resistance matrix has the eigenvalue"},
          {"NaN capacitance", [&](const QByteArray& t) { return field(t, lineOf(t, "02"), 58, 16, "nan"); },
           "is not a number"},
          {"cut", [](const QByteArray& t) { return t.left(t.indexOf("03IN_") + 5); }, "row 3 of the matrices"},
          plain("the cards are no PI model")}},
        {2,
         "JMarti",
         {{"an unstable pole",
           [&](const QByteArray& t) {
               const QList<QByteArray> l = lines(t);
               const int card = lineOf(t, "-1");
               const int count = l[card + 1].left(8).trimmed().toInt();
               return field(t, card + 2 + (count + 2) / 3, 0, 26, "-5");
           },
           "lies outside the left half plane"},
          {"NaN residue",
           [&](const QByteArray& t) { return field(t, lineOf(t, "-1") + 2, 0, 26, "NaN"); }, "is not a number"},
          {"a phase missing", [](const QByteArray& t) { return t.left(t.indexOf("-3IN_")); },
           "do not read as a JMarti model of 3 phases"},
          plain("do not read as a JMarti model of 3 phases")}},
        {4,
         "Semlyen",
         {{"characteristic admittance 0", [&](const QByteArray& t) { return field(t, lineOf(t, "-1"), 27, 11, "0."); },
           "the constant of the characteristic admittance of mode 1 is 0"},
          plain("the model has 0 of the section's 3 phases")}},
    };
    for (const Model& m : models) {
        // The engine's own model of the section passes.
        Road r;
        LccCase good(3);
        overhead3(good);
        jmarti(good, m.type);
        ASSERT_TRUE(r.engine(*good.lcc)) << m.name << " " << r.error.Message().toStdString();
        const QByteArray punch = good.lcc->DataString;
        std::vector<Damage> all = common;
        all.insert(all.end(), m.damages.begin(), m.damages.end());
        for (const Damage& d : all) {
            SCOPED_TRACE(std::string(m.name) + ": " + d.what);
            const QString path = str(r.tmp.path() / "damaged.pch");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(d.damage(punch));
            f.close();
            r.use({QStringLiteral("ZOD_STANDIN_PUNCH=FILE:") + path});
            LccCase c(3);
            overhead3(c);
            jmarti(c, m.type);
            c.lcc->DataString = "old";
            EXPECT_FALSE(r.engine(*c.lcc));
            const std::string message = r.error.Message().toStdString();
            EXPECT_EQ(message.rfind("The model Zod made of section LCC1 is refused: ", 0), 0u) << message;
            EXPECT_NE(message.find(d.fragment), std::string::npos) << message;
            EXPECT_TRUE(c.lcc->DataString.isEmpty());
        }
    }
    // A Noda model as the fitter gives it: its text and numbers.
    for (const Damage& d : std::vector<Damage>{
             common[0],
             {"NaN", [](const QByteArray&) { return QByteArray("C A model\r\n-1IN_001OUT001   1.5  nan   2.\r\n"); },
              "is not a number"}}) {
        SCOPED_TRACE(std::string("Noda: ") + d.what);
        Road r;
        const QString path = str(r.tmp.path() / "damaged.pch");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(d.damage(QByteArray("C A Noda model\r\n-1IN_001OUT001   1.5\r\n")));
        f.close();
        r.use({QStringLiteral("FITTER_STANDIN_RESULT=FILE:") + path});
        LccCase c(3);
        noda(c);
        EXPECT_FALSE(r.engine(*c.lcc));
        EXPECT_NE(r.error.Message().toStdString().find(d.fragment), std::string::npos)
            << r.error.Message().toStdString();
    }
}

// The punch gate's fault by its kind, with the punch file's line where one
// card holds it.
TEST(lcc_engine, APunchFaultIsGivenByItsKindAndLine)
{
    Road r;
    LccCase good(3);
    overhead3(good);
    jmarti(good, 0);
    ASSERT_TRUE(r.engine(*good.lcc)) << r.error.Message().toStdString();
    const QByteArray punch = good.lcc->DataString;
    const TSectionData section = good.lcc->LCCData.ToSectionRecord();
    QList<QByteArray> lines = punch.split('\n');
    int card2 = -1;
    for (int i = 0; i < lines.size() && card2 < 0; ++i)
        if (lines[i].startsWith("-2"))
            card2 = i;
    ASSERT_GE(card2, 0);
    // Phase 2's resistance R' (columns 28..38) made negative.
    QByteArray& line = lines[card2];
    line = line.leftJustified(38, ' ');
    line.replace(27, 11, QByteArray("-0.05").rightJustified(11, ' '));
    const struct {
        const char* what;
        QByteArray text;
        EDataFault code;
        int row;
    } cases[] = {
        {"the engine's model", punch, EDataFault::None, 0},
        {"nothing but blanks", "   \r\n\r\n", EDataFault::NoModel, 0},
        {"binary", punch.left(60) + QByteArray("\0\x01", 2) + punch.mid(60), EDataFault::Unreadable, 0},
        {"a negative resistance", lines.join('\n'), EDataFault::Below, card2 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDataFault f = CheckEnginePunch(section, c.text);
        EXPECT_EQ(f.Code, c.code) << f.Message;
        if (c.row > 0) {
            EXPECT_EQ(f.Row, c.row);
        }
    }
}

// A line whose model was not made stops the deck, on the console road as
// in the window (one deck writer): a Noda fit the fitter marks FAILED, and a
// punch file the gate refuses. The message names the component and why; no
// deck is written.
TEST(lcc_engine, ADeckStopsWhereALineModelWasNotMade)
{
    testsupport::TempDir tmp;
    namespace fs = std::filesystem;
    // The example line as XML, once as it is (Bergeron) and once as a Noda
    // model.
    const fs::path library = testsupport::binaryDir() / "library" / "Rorazod.scl";
    const std::string tool = (testsupport::binaryDir() / "tools" / "rz-proj" / "rz-proj").string();
    std::string log;
    ASSERT_EQ(testsupport::runCommand({tool, "convert", (testsupport::sourceDir() / "examples" / "line.qcp").string(),
                                       (tmp / "bergeron.xml").string(), "--library", library.string()},
                                      &log),
              0)
        << log;
    std::string xml = testsupport::readFile(tmp / "bergeron.xml");
    const std::string from = "<LCC NumPhases=\"3\" LineCablePipe=\"1\" ModelType=\"0\">";
    ASSERT_NE(xml.find(from), std::string::npos);
    testsupport::writeFile(tmp / "noda.xml", std::string(xml).replace(xml.find(from), from.size(),
                                                                      "<LCC NumPhases=\"3\" LineCablePipe=\"1\" "
                                                                      "ModelType=\"3\" FreqMatrix=\"1000\" "
                                                                      "FreqSS=\"50\" IDEC=\"7\" IPNT=\"12\">"));
    fs::create_directories(tmp / "fitter");
    const fs::path fitter = tmp / "fitter" / "kelsmor.exe";
    fs::create_symlink(testsupport::sourceDir() / "tests" / "standins" / "fitter-standin", fitter);
    testsupport::writeFile(tmp / "damaged.pch", "Zod could not make this model.\r\n");
    struct Row {
        const char* project;
        std::string env;
        const char* why;
    } rows[] = {
        {"noda.xml", "FITTER_STANDIN_RESULT=FAILED", "Kelsmor was not able to fit the response correctly."},
        {"noda.xml", "FITTER_STANDIN_RESULT=NONE", "Error occurred during Kelsmor execution."},
        {"bergeron.xml", "ZOD_STANDIN_PUNCH=FILE:" + (tmp / "damaged.pch").string(),
         "The model Zod made of section LCC3 is refused: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.env);
        const fs::path config = tmp / "config";
        fs::create_directories(config / "rorazod");
        testsupport::writeFile(config / "rorazod" / "Rorazod.ini",
                               "[Preferences]\nZodCommand=" + testsupport::standinPath().toStdString() +
                                   "\nKelsmorCommand=" + fitter.string() + "\nenvVarZod=1\n[EnvVar]\nZOD_STANDIN_TOOLS=" +
                                   (testsupport::binaryDir() / "tools").string() + "\nZOD_STANDIN_DELAY=0\n" + row.env +
                                   "\n");
        const fs::path deck = tmp / "out.zod";
        fs::remove(deck);
        EXPECT_EQ(testsupport::runCommand({"/usr/bin/env", "-u", "APPDATA", "XDG_CONFIG_HOME=" + config.string(),
                                           (testsupport::binaryDir() / "tools" / "rz-deck" / "rz-deck").string(),
                                           (tmp / row.project).string(), "-o", deck.string(), "--library",
                                           library.string()},
                                          &log),
                  1)
            << log;
        EXPECT_NE(log.find("Component LCC3 (LCC): the line/cable model was not made (" + std::string(row.why)),
                  std::string::npos)
            << log;
        EXPECT_FALSE(fs::exists(deck));
    }
}

} // namespace lcc_making

namespace lcc_making {

// A circuit with a run log and the program's model maker.
class MakingCircuit : public LccCase {
public:
    using LccCase::LccCase;
    QStringList log;
    TLCCModelMaker* maker = nullptr;
    QStringList* RunLog() override { return &log; }
    TLCCModelMaker* LccModelMaker() override { return maker; }
};

TEST(lcc_engine, ComponentsMakeTheirModelsThroughTheCircuitsMaker)
{
    Road r;
    RecordingFitServices fit;
    TLccModelMaking making(r.settings, r.programs, r.host, r.ui, fit);
    making.PauseMs = 0;

    // Through the engine: the punch text becomes the model.
    MakingCircuit engine(3);
    overhead3(engine);
    engine.maker = &making;
    ASSERT_TRUE(engine.lcc->PrepareRun(r.p, 0, true, false)) << making.GetLccError().Message.toStdString();
    EXPECT_EQ(engine.lcc->DataString, bytesOf(r.p + "LCC1.pch"));
    EXPECT_EQ(r.engineStarts(), 1u);

    // Inside: the same text, no engine run.
    MakingCircuit inside(3);
    overhead3(inside);
    inside.maker = &making;
    inside.lcc->InternalLCC = true;
    ASSERT_TRUE(inside.lcc->PrepareRun(r.p, 0, true, false));
    EXPECT_EQ(inside.lcc->DataString, engine.lcc->DataString);
    EXPECT_EQ(r.engineStarts(), 1u);

    // A Noda model inside fails, stays to be made, and its circuit's run
    // log says why.
    MakingCircuit nodaInside(3);
    noda(nodaInside);
    nodaInside.maker = &making;
    nodaInside.lcc->InternalLCC = true;
    EXPECT_FALSE(nodaInside.lcc->PrepareRun(r.p, 0, true, false));
    EXPECT_TRUE(nodaInside.lcc->NeedsUpdate);
    EXPECT_TRUE(nodaInside.log.contains("The Noda model can only be made by the engine."))
        << nodaInside.log.join("|").toStdString();
    EXPECT_FALSE(inside.log.contains("The Noda model can only be made by the engine."));

    // An engine failure goes into the log of the failing component's circuit.
    r.use({QStringLiteral("ZOD_STANDIN_PUNCH=NONE")});
    MakingCircuit failing(3);
    overhead3(failing);
    failing.maker = &making;
    EXPECT_FALSE(failing.lcc->PrepareRun(r.p, 0, true, false));
    EXPECT_EQ(making.GetLccError().Message, "Error occurred during Zod simulation.");
    EXPECT_TRUE(failing.log.contains("Error occurred during Zod simulation." + r.p + "LCC1.pch was not created."))
        << failing.log.join("|").toStdString();
}

// The program's default engine command names no program here: the model
// making names the command and its setting and, for a Bergeron or PI model,
// the internal calculation; the verification says the engine is missing,
// not that its case files are wrong.
TEST(lcc_engine, AnEngineCommandThatNamesNoProgramIsNamed)
{
    Road r;
    r.settings.Zod_Cmd = r.p + "runZod.bat";
    RecordingFitServices fit;
    TLccModelMaking making(r.settings, r.programs, r.host, r.ui, fit);
    making.PauseMs = 0;
    struct Model {
        int type;
        bool internalHint;
    } models[] = {{0, true}, {1, true}, {3, false}};
    for (const Model& m : models) {
        MakingCircuit c(3);
        // The Noda section holds the same three rows.
        if (m.type == 3)
            noda(c);
        else
            overhead3(c);
        c.d().ModelType = uint8_t(m.type);
        c.maker = &making;
        EXPECT_FALSE(c.lcc->PrepareRun(r.p, 0, true, false));
        ASSERT_EQ(c.ui.messages().size(), 1) << m.type;
        const QString box = c.ui.messages()[0];
        EXPECT_TRUE(box.startsWith("Failed to generate PCH file for LCC model LCC1\nCAUSE: Zod could not be started "
                                   "with the command \"" +
                                   r.settings.Zod_Cmd + "\".\nThe command is the setting \"Zod\" of Tools/Options"))
            << box.toStdString();
        EXPECT_EQ(box.contains("\"Internal calculation\""), m.internalHint) << box.toStdString();
    }
    EXPECT_EQ(r.engineStarts(), 0u);

    class Dialog : public TVerifyDataView {
    public:
        bool Execute() override { return true; }
        TVerifyDataInput Input() const override
        {
            TVerifyDataInput in;
            in.Kind = 1;
            return in;
        }
        bool Embed() const override { return false; }
    } dialog;
    LccCase c(3);
    overhead3(c);
    c.lcc->DataString = "C a model\r\n";
    TVerify v(3);
    for (int i = 1; i <= 3; ++i)
        v.SetCircuit(i, 1);
    v.CountCircuits();
    v.Kind = 1;
    v.PowFreq = 50;
    EXPECT_FALSE(VerifyLccModel(dialog, *c.lcc, v, r.p + "LCC1.lib", c.ui, EngineRunOf(r.programs, r.settings)));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_EQ(c.ui.messages()[0], "Comparison failed: Zod could not be started with the command \"" +
                                      r.settings.Zod_Cmd +
                                      "\".\nThe command is the setting \"Zod\" of Tools/Options, Preferences "
                                      "(ZodCommand).\nThe verification runs the model in Zod, also a model made by "
                                      "\"Internal calculation\".");
    EXPECT_TRUE(QFileInfo::exists(r.p + "xVerifyf.dat"));
}

// One model made through the engine and then checked at power frequency:
// the result folder holds the model's case, listing and punch file once,
// and the check's case and listing. The check's copies of the model served
// its run and are gone; files of other lines named like them stay as they
// were (the punch file of a line LCC10, the deck's include file LCC11.pch of
// its first line LCC1).
TEST(lcc_engine, AModelAndItsCheckLeaveOnePunchFileAndOthersAlone)
{
    Road r;
    LccCase c(3, 80.0);
    overhead3(c);
    const QByteArray other = "C punch file of the line LCC10\r\n", include = "C the deck's include file of LCC1\r\n";
    touch(r.p + "LCC10.pch", other);
    touch(r.p + "LCC11.pch", include);
    const auto files = [&r] {
        QStringList f = QDir(r.p).entryList(QDir::Files);
        f.sort();
        return f;
    };
    ASSERT_TRUE(r.engine(*c.lcc)) << r.error.Message().toStdString();
    EXPECT_EQ(files(), QStringList({"LCC1.dat", "LCC1.lis", "LCC1.pch", "LCC10.pch", "LCC11.pch"}));
    const QByteArray punch = bytesOf(r.p + "LCC1.pch");
    EXPECT_FALSE(punch.isEmpty());
    EXPECT_EQ(c.lcc->DataString, punch);

    class Dialog : public TVerifyDataView {
    public:
        bool Execute() override { return true; }
        TVerifyDataInput Input() const override
        {
            TVerifyDataInput in;
            in.Kind = 1;
            return in;
        }
        bool Embed() const override { return false; }
    } dialog;
    TVerify v(3);
    for (int i = 1; i <= 3; ++i)
        v.SetCircuit(i, 1);
    v.CountCircuits();
    v.Kind = 1;
    v.PowFreq = 50;
    v.Voltage = 400;
    ASSERT_TRUE(VerifyLccModel(dialog, *c.lcc, v, r.p + "LCC1.lib", c.ui, EngineRunOf(r.programs, r.settings)))
        << c.ui.messages().join('|').toStdString();
    EXPECT_EQ(files(), QStringList({"LCC1.dat", "LCC1.lis", "LCC1.pch", "LCC10.pch", "LCC11.pch", "xVerifyf.dat",
                                    "xVerifyf.lis"}));
    EXPECT_EQ(bytesOf(r.p + "LCC1.pch"), punch);
    EXPECT_EQ(bytesOf(r.p + "LCC10.pch"), other);
    EXPECT_EQ(bytesOf(r.p + "LCC11.pch"), include);
    // The engine read the four copies: the listing holds the line's values.
    TPowerFreqResults results(v, r.p + "xVerifyf.lis");
    QStringList box;
    ASSERT_TRUE(results.ReadText(bytesOf(r.p + "xVerifyf.lis"), box)) << box.join('|').toStdString();
    EXPECT_GT(results.Xp[1], 0);
    EXPECT_GT(results.X0[1], results.Xp[1]);
}

// A check whose engine run ends badly says how it ended, with the engine's
// last lines; one the user stopped says so and asks for no check of the
// case.
TEST(lcc_engine, AFailedCheckSaysHowTheEngineEnded)
{
    Road r;
    LccCase c(3, 80.0);
    overhead3(c);
    ASSERT_TRUE(r.engine(*c.lcc)) << r.error.Message().toStdString();
    class Dialog : public TVerifyDataView {
    public:
        bool Execute() override { return true; }
        TVerifyDataInput Input() const override
        {
            TVerifyDataInput in;
            in.Kind = 1;
            return in;
        }
        bool Embed() const override { return false; }
    } dialog;
    TVerify v(3);
    for (int i = 1; i <= 3; ++i)
        v.SetCircuit(i, 1);
    v.CountCircuits();
    v.Kind = 1;
    v.PowFreq = 50;
    v.Voltage = 400;
    const QString caseLine = "\n(" + r.p + "xVerifyf.dat)";
    const struct {
        const char* what;
        QStringList controls;
        bool stop;
        QString first, last;
    } cases[] = {
        {"status 1", {"ZOD_STANDIN_ENDING=fail"}, false, "Comparison failed: Zod ended with status 1.",
         "  zod-standin: KILL CODE 23, the case ends here"},
        {"status 3 with its listing", {"ZOD_STANDIN_STATUS=3"}, false, "Comparison failed: Zod ended with status 3.",
         ""},
        {"crashed", {"ZOD_STANDIN_ENDING=crash"}, false,
         "Comparison failed: Zod crashed: signal 11 (SIGSEGV, segmentation fault).", "  zod-standin: step"},
        {"no listing", {"ZOD_STANDIN_ENDING=nolis"}, false,
         "Comparison failed: Zod ended well, but wrote no listing " + r.p + "xVerifyf.lis.", ""},
        {"stopped", {}, true, "The comparison was stopped before Zod ended; it has no results.", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        r.use(k.controls);
        r.host.cancel = k.stop;
        c.ui.clear();
        EXPECT_FALSE(VerifyLccModel(dialog, *c.lcc, v, r.p + "LCC1.lib", c.ui, EngineRunOf(r.programs, r.settings)));
        ASSERT_EQ(c.ui.messages().size(), 1);
        const QString box = c.ui.messages()[0];
        EXPECT_TRUE(box.startsWith(k.first + caseLine)) << box.toStdString();
        if (!k.last.isEmpty()) {
            EXPECT_TRUE(box.section('\n', -1).startsWith(k.last)) << box.toStdString();
        }
    }
}

// A console run's line fit keeps stderr quiet: its progress is shown only
// once the fitting has gone on for a while, its summary and the line
// constants' notices always.
TEST(lcc_making, ConsoleFitProgressShowsOnlyOnLongWork)
{
    struct Case {
        std::chrono::milliseconds quiet;
        std::string progress;
    };
    const Case cases[] = {
        {TStderrFitServices::QuietSpan, ""},
        {std::chrono::milliseconds(0), "Fitting Yc (10 %)\nFitting H (60 %)\nFinished (100 %)\n"},
    };
    for (const Case& c : cases) {
        ScriptedUiServices ui;
        TStderrFitServices fit(ui, c.quiet);
        std::ostringstream seen;
        std::streambuf* const old = std::cerr.rdbuf(seen.rdbuf());
        fit.Status("Fitting Yc", 10);
        fit.Status("Fitting Yc", 20);
        fit.Status("Fitting H", 60);
        fit.Status("Finished", 100);
        const std::string progress = seen.str();
        fit.InfoMessage("Line constants: a notice");
        std::cerr.rdbuf(old);
        EXPECT_EQ(progress, c.progress) << c.quiet.count();
        EXPECT_EQ(seen.str(), c.progress + "Line constants: a notice\n");
    }
}

} // namespace lcc_making
