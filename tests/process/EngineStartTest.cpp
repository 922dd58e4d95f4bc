// Starting outside programs: every command form as the child really sees it
// (the engine stand-in records its arguments, folder and environment), the
// captured output, cancellation, the children's environment and the clean-up
// of the engine's scratch files.
#include "services/ScriptedUiServices.h"
#include "process/EngineCommand.h"
#include "process/EngineEnding.h"
#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "runs/RunZod.h"
#include "tests/support/StandinRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace engine_start_test {

using namespace rz;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

class TestHost : public TProgramStartHost {
public:
    std::vector<bool> runStates;
    QStringList shown, edited;
    std::function<bool()> cancel;

    void SetRunState(bool running) override { runStates.push_back(running); }
    void ShowTextModal(const QString& text) override { shown.append(text); }
    void TextEdit(const QString& fileName) override { edited.append(fileName); }
    // A child that never ends is cancelled after five minutes: the test then
    // fails instead of hanging.
    bool CancelRequested() override
    {
        return (cancel && cancel()) || std::chrono::steady_clock::now() > deadline;
    }
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
};

const char* kDeck = "BEGIN NEW DATA CASE\r\n  1.E-6   .001\r\nBLANK\r\n";

// A scratch tree with folders and names that need care: "my runs" (a
// blank), "zod bin" holding shell wrappers of the stand-in.
class EngineStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.path() / "my runs");
        fs::create_directories(tmp.path() / "zod bin");
        record = Q(tmp / "record.json");
        engine = Q(tmp.path() / "zod bin" / "engine");
        batch = Q(tmp.path() / "zod bin" / "zod run.SH");
        for (const QString& w : {engine, batch})
            wrapper(w, QString());
        runs = Q(tmp.path() / "my runs");
        standinEnv({});
    }

    // A shell script that may do something first, then becomes the stand-in.
    void wrapper(const QString& path, const QString& before)
    {
        writeFile(path.toStdString(), "#!/bin/sh\n" + before.toStdString() + "exec '" +
                                          standinPath().toStdString() + "' \"$@\"\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }

    void standinEnv(const QStringList& extra) { setStandinEnvironment(settings, record, extra); }

    QString deck(const QString& name)
    {
        const QString path = runs + QLatin1Char('/') + name;
        writeFile(path.toStdString(), kDeck);
        return path;
    }

    std::vector<StandinStart> starts() { return readStandinRecord(record); }

    TempDir tmp;
    ScriptedUiServices ui;
    TSettings settings{ui};
    TestHost host;
    TOutsideProgram starter{settings, host};
    QString record, engine, batch, runs;
};

TEST_F(EngineStart, EveryCommandFormReachesTheChildAsItsArguments)
{
    const QString blanked = deck(QStringLiteral("case 1.zod"));
    const QString quoted = deck(QStringLiteral("q\"uote.zod"));
    const QString dot = runs + QStringLiteral("/case 1.");
    struct Case {
        const char* what;
        QString command, file, folder;
        bool engineRun, lis2Screen;
        QStringList argv;
        // The stand-in refuses a command line it does not know (status 2).
        bool accepted = true;
    } cases[] = {
        // The deck moves into the folder; with "ZodLIS2Screen" on and no
        // capture the engine lists to the screen as well.
        {"engine form", engine, QStringLiteral("D:\\x\\case 1.zod"), runs, true, true,
         {"BOTH", blanked, dot, "-r"}},
        {"engine form, a quote in the name", engine, quoted, QString(), true, false,
         {"DISK", quoted, runs + QStringLiteral("/q\"uote."), "-r"}},
        {"batch form in any letter case", batch, blanked, QString(), true, true, {blanked}},
        {"template: the head is one element", engine + QStringLiteral(" Both $$ s -R"), blanked, runs, true, false,
         {"Both", blanked, "s", "-R"}},
        {"template without a mode word: only the first $$", QLatin1Char('"') + engine + QStringLiteral("\" $$ $$"),
         blanked, QString(), true, false, {blanked, "$$"}, false},
        // A path with blanks left unquoted: the program is found before "$$".
        {"template: an unquoted program path with blanks", engine + QStringLiteral(" $$"), blanked, QString(), true,
         false, {blanked}},
        {"template: an unquoted path with blanks, then an option", engine + QStringLiteral(" -x $$"), blanked,
         QString(), false, false, {"-x", blanked}, false},
        {"template: -disk is no mode word", QLatin1Char('"') + engine + QStringLiteral("\" -disk $$"), blanked,
         QString(), false, false, {"-disk", blanked}, false},
        {"plain form", QLatin1Char('"') + engine + QStringLiteral("\" -n"), blanked, QString(), false, false,
         {"-n", blanked}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(record);
        settings.Lis2Screen = c.lis2Screen;
        EXPECT_EQ(starter.RunEngineProcess(c.command, c.file, c.folder, true, true, c.engineRun), c.accepted || !c.engineRun);
        EXPECT_EQ(starter.LastEnding().ExitCode, c.accepted ? 0 : 2);
        const auto s = starts();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].argv, c.argv);
        EXPECT_EQ(QDir(s[0].cwd), QDir(c.folder.isEmpty() ? QDir::currentPath() : c.folder));
    }
    settings.Lis2Screen = false;

    // The run controller's forms: with the progress estimate on the engine
    // lists to the screen; every run works in the result folder.
    settings.ProgressZod = true;
    struct RunCase {
        const char* what;
        QString command, deckName;
        QStringList argv;
    } runCases[] = {
        {"engine form", engine, QStringLiteral("case 1.zod"), {"BOTH", blanked, dot, "-r"}},
        {"batch form", batch, QStringLiteral("case 1.zod"), {blanked}},
        {"template", engine + QStringLiteral(" both $$ s -R"), QStringLiteral("q\"uote.zod"),
         {"both", quoted, "s", "-R"}},
    };
    for (const RunCase& c : runCases) {
        SCOPED_TRACE(c.what);
        QFile::remove(record);
        int done = 0;
        TZodThreadController runs0([](TZodThread&) {}, [&](int, const QString&, const QString&, const QString&) { ++done; },
                                   settings, ui);
        runs0.Setup(c.command, c.deckName, 1e-3, 50, 1, runs + QLatin1Char('/'), c.deckName);
        runs0.StartRun(0);
        ASSERT_TRUE(waitUntil([&] { return done == 1; }));
        const auto s = starts();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].argv, c.argv);
        EXPECT_EQ(QDir(s[0].cwd), QDir(runs));
    }
}

// A waited engine run is trusted only when it ends by itself with status 0;
// any other end gives false, and LastEnding says what happened with the
// engine's own last lines.
TEST_F(EngineStart, AnEngineThatEndsBadlyGivesFalseAndSaysHow)
{
    const QString file = deck(QStringLiteral("case.zod"));
    const struct {
        const char* what;
        QStringList controls;
        bool ok;
        const char* says;
        const char* lastLine;
    } cases[] = {
        {"status 0", {}, true, "", ""},
        {"status 1 before any file", {"ZOD_STANDIN_ENDING=fail"}, false, "Zod ended with status 1.",
         "  zod-standin: KILL CODE 23, the case ends here"},
        {"status 3 with all files", {"ZOD_STANDIN_STATUS=3"}, false, "Zod ended with status 3.", ""},
        {"killed", {"ZOD_STANDIN_ENDING=killed"}, false, "Zod was killed by signal 9 (SIGKILL) before it ended.",
         "  zod-standin: time step loop at"},
        {"crashed", {"ZOD_STANDIN_ENDING=crash"}, false, "Zod crashed: signal 11 (SIGSEGV, segmentation fault).",
         "  zod-standin: step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standinEnv(c.controls);
        EXPECT_EQ(starter.RunEngineProcess(engine, file, QString(), true, true, true), c.ok);
        const TEngineEnding& e = starter.LastEnding();
        EXPECT_TRUE(e.Started);
        EXPECT_EQ(e.Failed(), !c.ok);
        EXPECT_EQ(e.What(), QString::fromLatin1(c.says));
        const QStringList report = e.Report();
        if (*c.lastLine) {
            EXPECT_TRUE(report.back().startsWith(QString::fromLatin1(c.lastLine))) << report.join('\n').toStdString();
        }
    }
    // One that never started says so as well.
    EXPECT_FALSE(starter.RunEngineProcess(QStringLiteral("/no/such/zod"), file, QString(), true, true, true));
    EXPECT_FALSE(starter.LastEnding().Started);
    EXPECT_TRUE(starter.LastEnding().What().startsWith("Error when attempting to execute program /no/such/zod "));
}

// Captured output is read as UTF-8 when it is valid UTF-8, else as 8-bit
// text of the ANSI code page: "ü" either way, never "Ã¼".
TEST_F(EngineStart, CapturedOutputIsUtf8WhenValidElse8Bit)
{
    EXPECT_EQ(ConsoleText(QByteArray("Gr\xc3\xbc\xc3\x9f""e")), QStringLiteral("Grüße"));
    EXPECT_EQ(ConsoleText(QByteArray("Gr\xfc\xdf""e")), QStringLiteral("Grüße"));
    EXPECT_EQ(ConsoleText(QByteArray("plain ASCII\r\n")), QStringLiteral("plain ASCII\r\n"));
    EXPECT_EQ(ConsoleText(QByteArray("\x80 euro")), QStringLiteral("€ euro"));
    const QString file = deck(QStringLiteral("case.zod"));
    settings.CaptureOutput = true;
    for (const char* code : {"", "cp1252"}) {
        SCOPED_TRACE(code);
        host.shown.clear();
        standinEnv({QStringLiteral("ZOD_STANDIN_SAY=Grüße aus München"), QStringLiteral("ZOD_STANDIN_SAYCODE=") + code});
        EXPECT_TRUE(starter.RunEngineProcess(engine, file, QString(), true, true, true));
        ASSERT_EQ(host.shown.size(), 1);
        EXPECT_TRUE(host.shown[0].startsWith(QStringLiteral("Grüße aus München\r\n"))) << host.shown[0].toStdString();
    }
}

TEST_F(EngineStart, ModeWordsFollowEachCallersRule)
{
    struct {
        bool lis2Screen, capture, progress;
        const char *waited, *caseRun, *userCommand;
    } cases[] = {
        {false, false, false, "DISK", "DISK", "DISK"}, {true, false, false, "BOTH", "BOTH", "BOTH"},
        {true, true, false, "DISK", "BOTH", "BOTH"},   {false, false, true, "DISK", "BOTH", "DISK"},
        {false, true, true, "DISK", "BOTH", "DISK"},
    };
    for (const auto& c : cases) {
        settings.Lis2Screen = c.lis2Screen;
        settings.CaptureOutput = c.capture;
        settings.ProgressZod = c.progress;
        EXPECT_EQ(EngineModeWord(EngineModeRule::WaitedStart, settings), QLatin1String(c.waited));
        EXPECT_EQ(EngineModeWord(EngineModeRule::CaseRun, settings), QLatin1String(c.caseRun));
        EXPECT_EQ(EngineModeWord(EngineModeRule::UserCommand, settings), QLatin1String(c.userCommand));
    }
    // The examples of paths with blanks on the original platform.
    const TCommandLine line = BuildCommandLine(QStringLiteral("C:\\Zod Files\\engine.exe both $$ s -R"),
                                               QStringLiteral("C:\\work\\case 1.zod"), true, QStringLiteral("DISK"));
    EXPECT_EQ(line.Program, QStringLiteral("C:\\Zod Files\\engine.exe"));
    EXPECT_EQ(line.Arguments, (QStringList{"both", "C:\\work\\case 1.zod", "s", "-R"}));
    EXPECT_FALSE(line.EngineForm);
    EXPECT_EQ(BuildCommandLine(QStringLiteral("C:\\Program Files\\Zod\\run.exe"), QStringLiteral("D:\\my runs\\a.zod"),
                               true, QStringLiteral("DISK")),
              (TCommandLine{"C:\\Program Files\\Zod\\run.exe", {"DISK", "D:\\my runs\\a.zod", "D:\\my runs\\a.", "-r"},
                            true}));
    EXPECT_EQ(SplitCommandWords(uR"(a "b c" "say ""hi""" d"e f"g)"),
              (QStringList{"a", "b c", "say \"hi\"", "de fg"}));
}

TEST_F(EngineStart, CapturedOutputIsReadWhileTheChildRunsAndShownOnce)
{
    // Far more than a pipe holds: a reader that waits for the end would hang.
    standinEnv({QStringLiteral("ZOD_STANDIN_FLOOD=204800")});
    settings.CaptureOutput = true;
    const QString d = deck(QStringLiteral("flood.zod"));
    EXPECT_TRUE(starter.RunEngineProcess(engine, d, QString(), true, true, true));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_GE(host.shown[0].size(), 204800);
    EXPECT_TRUE(host.shown[0].startsWith(QStringLiteral("00000000 Flood")));
    EXPECT_EQ(starts().at(0).argv.at(0), QStringLiteral("DISK"));
    EXPECT_EQ(host.runStates, (std::vector<bool>{true, false}));

    // No capture for any other form.
    host.shown.clear();
    EXPECT_TRUE(starter.RunEngineProcess(batch, d, QString(), true, true, true));
    EXPECT_TRUE(host.shown.isEmpty());
}

// An engine that floods its console costs the head and the tail of what it
// printed, however much that is: the window shows both, with a line saying
// how much lies between, every line whole.
TEST_F(EngineStart, AFloodOfCapturedOutputIsShownAsItsHeadAndTail)
{
    // 70000 lines of 120 bytes, numbered from 0.
    standinEnv({QStringLiteral("ZOD_STANDIN_FLOOD=8400000")});
    settings.CaptureOutput = true;
    const QString d = deck(QStringLiteral("flood.zod"));
    EXPECT_TRUE(starter.RunEngineProcess(engine, d, QString(), true, true, true));
    ASSERT_EQ(host.shown.size(), 1);
    const QString& text = host.shown[0];
    EXPECT_LT(text.size(), TCapturedOutput::kHeadCap + TCapturedOutput::kTailCap + 200);
    EXPECT_TRUE(text.startsWith(QStringLiteral("00000000 Flood")));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("00069999 Flood"))) << lines.back().toStdString();
    qint64 shownBytes = 0;
    int gaps = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("[... "))) {
            ++gaps;
            continue;
        }
        EXPECT_EQ(line.size(), 118) << line.toStdString();
        shownBytes += line.size() + 2;
    }
    ASSERT_EQ(gaps, 1);
    const qsizetype gap = text.indexOf(QStringLiteral("[... "));
    const qint64 leftOut = text.mid(gap + 5).section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_EQ(leftOut + shownBytes, 8400000);
}

// What is kept of an output does not hang on how it came in pieces: the
// tail is its last bytes; the head and the tail are shown as whole lines of
// the output, in order, with the count of what lies between.
TEST(CapturedOutput, HeadAndTailAreWholeLinesWhateverThePieces)
{
    QByteArray all;
    QStringList want;
    for (int k = 0; k < 50; ++k) {
        const QByteArray line = QByteArray("line ") + QByteArray::number(k).rightJustified(3, '0') + " of text";
        all += line + "\n";
        want << QString::fromLatin1(line);
    }
    QString first;
    for (const qsizetype piece : {1, 7, 64, 1000}) {
        SCOPED_TRACE(piece);
        TOutputTail tail(64);
        TCapturedOutput out(100, 300);
        for (qsizetype at = 0; at < all.size(); at += piece) {
            tail.Append(QByteArrayView(all).sliced(at, std::min(piece, all.size() - at)));
            out.Append(QByteArrayView(all).sliced(at, std::min(piece, all.size() - at)));
        }
        EXPECT_EQ(tail.Bytes(), all.right(64));
        EXPECT_EQ(out.Total(), all.size());
        const QString text = out.Text();
        if (first.isEmpty())
            first = text;
        EXPECT_EQ(text, first);
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const qsizetype gap = lines.indexOf(QRegularExpression(QStringLiteral("^\\[\\.\\.\\. \\d+ bytes .*")));
        ASSERT_GT(gap, 0) << text.toStdString();
        const QStringList head = lines.mid(0, gap), rest = lines.mid(gap + 1);
        ASSERT_FALSE(rest.isEmpty());
        EXPECT_EQ(head, want.mid(0, head.size()));
        EXPECT_EQ(rest, want.mid(want.size() - rest.size()));
        const qint64 leftOut = lines[gap].mid(5).section(QLatin1Char(' '), 0, 0).toLongLong();
        EXPECT_EQ(leftOut + (head.join('\n').size() + 1) + (rest.join('\n').size() + 1), all.size());
    }
    // Output within the caps is shown whole.
    TCapturedOutput small(100, 300);
    small.Append(QByteArrayView(all).first(380));
    EXPECT_EQ(small.LeftOut(), 0);
    EXPECT_EQ(small.Text(), QString::fromLatin1(all.first(380)));
}

TEST_F(EngineStart, CancellingKillsTheChildAndGivesFalse)
{
    standinEnv({QStringLiteral("ZOD_STANDIN_DELAY=120")});
    const QString d = deck(QStringLiteral("slow.zod"));
    // Cancelled once the child is surely running (it has recorded itself).
    host.cancel = [&] { return !starts().empty(); };
    EXPECT_FALSE(starter.RunEngineProcess(engine, d, QString(), true, true, true));
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_FALSE(processExists(starts()[0].pid));
    EXPECT_EQ(host.runStates, (std::vector<bool>{true, false}));

    QFile::remove(record);
    EXPECT_FALSE(starter.RunProgramWait(engine, QLatin1Char('"') + d + QLatin1Char('"')));
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_FALSE(processExists(starts()[0].pid));

    // A start failure gives false and leaves the running state off.
    host.runStates.clear();
    EXPECT_FALSE(starter.RunEngineProcess(QStringLiteral("/no/such/engine"), d, QString(), true, true, true));
    EXPECT_EQ(host.runStates, (std::vector<bool>{true, false}));
}

TEST_F(EngineStart, EngineFolderAndExtraVariablesReachTheChild)
{
    settings.ZodDir = QStringLiteral("/opt/zod files/");
    standinEnv({QStringLiteral("ZOD_TEST_PAIR=a=b"), QStringLiteral("ZOD_TEST_EMPTY="), QStringLiteral("=nameless"),
                QStringLiteral("ZOD_TEST_NO_EQUALS")});
    EXPECT_TRUE(starter.RunEngineProcess(engine, deck(QStringLiteral("env.zod")), QString(), true, true, true));
    const QJsonObject env = starts().at(0).env;
    for (const char* name : {"ZEBDIR", "GNUDIR", "WATDIR"})
        EXPECT_EQ(env.value(QLatin1String(name)).toString(), QStringLiteral("/opt/zod files/")) << name;
    EXPECT_EQ(env.value(QLatin1String("ZOD_TEST_PAIR")).toString(), QStringLiteral("a=b"));
    EXPECT_TRUE(env.contains(QLatin1String("ZOD_TEST_EMPTY")));
    EXPECT_FALSE(env.contains(QLatin1String("ZOD_TEST_NO_EQUALS")));
    EXPECT_FALSE(env.contains(QString()));
}

TEST_F(EngineStart, OnlyScratchFilesOfTheRunAreRemovedFromTheEngineFolder)
{
    const QString bin = Q(tmp.path() / "zod bin");
    wrapper(engine, QStringLiteral("here=$(dirname \"$0\"); : > \"$here/run.TMP\"; : > \"$here/dum01.bin\"\n"));
    for (const char* name : {"old.tmp", "dum00.bin", "keep.txt"})
        writeFile((tmp.path() / "zod bin" / name).string(), "x");
    settings.Zod_Cmd = engine;
    EXPECT_TRUE(starter.RunEngineProcess(engine, deck(QStringLiteral("tmp.zod")), QString(), true, true, true));
    QStringList left = QDir(bin).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"dum00.bin", "engine", "keep.txt", "old.tmp", "zod run.SH"}));

    settings.DelTempDumFile = false;
    EXPECT_TRUE(starter.RunEngineProcess(engine, deck(QStringLiteral("tmp.zod")), QString(), true, true, true));
    EXPECT_TRUE(QFile::exists(bin + QStringLiteral("/run.TMP")));
}

TEST_F(EngineStart, ProgramWaitAndEditorStarts)
{
    const QString d = deck(QStringLiteral("a.zod"));
    // The program is one element, its argument splits into words; it works
    // in its own folder.
    EXPECT_TRUE(starter.RunProgramWait(batch, QStringLiteral("-a \"two words\" \"") + d + QLatin1Char('"')));
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_EQ(starts()[0].argv, (QStringList{"-a", "two words", d}));
    EXPECT_EQ(QDir(starts()[0].cwd), QDir(Q(tmp.path() / "zod bin")));
    EXPECT_FALSE(starter.RunProgramWait(QStringLiteral("/no/such/program"), QString()));
    // Given one by one, every argument arrives whole: blanks, quotes, a
    // leading minus and "..".
    const QStringList whole{QStringLiteral("my line.aft"), QStringLiteral("-pmy \"line\".pch"),
                            QStringLiteral("../x"), QString()};
    EXPECT_TRUE(starter.RunProgramWait(batch, whole));
    ASSERT_EQ(starts().size(), 2u);
    EXPECT_EQ(starts()[1].argv, whole);
    EXPECT_EQ(QDir(starts()[1].cwd), QDir(Q(tmp.path() / "zod bin")));

    // Without an outside editor the built-in one opens the file; with one,
    // it is started on its own.
    starter.EditTextFile(d);
    EXPECT_EQ(host.edited, QStringList{d});
    QFile::remove(record);
    settings.EditorProg = QLatin1Char('"') + engine + QLatin1Char('"');
    starter.EditTextFile(d);
    ASSERT_TRUE(waitUntil([&] { return !starts().empty(); }));
    EXPECT_EQ(starts()[0].argv, QStringList{d});
    // It writes its plot file last: then it leaves the scratch folder alone.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(runs + QStringLiteral("/a.pl4")); }));
    EXPECT_EQ(host.edited.size(), 1);
    EXPECT_TRUE(host.runStates.empty());
}

} // namespace

}  // namespace engine_start_test
