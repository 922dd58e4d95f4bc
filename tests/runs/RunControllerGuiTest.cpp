// The engine run controller with the engine stand-in: where a run's files
// are, the progress estimate from the engine's console, stopping, a start
// that fails and a controller that goes while its runs are active.
#include "services/ScriptedUiServices.h"
#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "model/Objects.h"
#include "runs/RunZod.h"
#include "tests/support/StandinRecord.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace run_controller_gui_test {

using namespace rz;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Progress is time over end time in percent, taken from time step lines after the column headings:
// 2.0000E-04 of 1e-3 gives 20. Halves round to the even number, so 2.5 becomes 2 and 3.5 becomes
// 4. An end time of 0 or less leaves the progress at 0.
TEST(ProgressEstimate, TimeStepLinesAfterTheHeadingsOnly)
{
    // Starts with a line that looks like a time step at 1e-4. If it counted, the first case would
    // give 10 and not 0.
    const QByteArray head = "    1 1.0000E-04  before the headings\r\nColumn headings for the  2  output variables\r\n";
    struct {
        const char* what;
        QByteArray text;
        double end;
        int progress;
    } cases[] = {
        {"a line before the headings counts for nothing", head, 1e-3, 0},
        {"time over end time", head + "    20 2.0000E-04  1.0\r\n", 1e-3, 20},
        {"2.5 goes to the even neighbour", head + "    20 1.2500E-01\n", 5, 2},
        {"3.5 goes to the even neighbour", head + "    20 4.3750E-01\n", 12.5, 4},
        {"never falls", head + "    50 5.0000E-04\r\n    10 1.0000E-04\r\n", 1e-3, 50},
        {"block lines are the writer models'",
         head + "    10 1.0000E-04\r\nBEGIN WRITE @X 1\r\n    90 9.0000E-04\r\nEND WRITE @X 1\r\n    20 2.0000E-04\r\n",
         1e-3, 20},
        {"past the end stays 100", head + "    10 5.0000E-03\r\n", 1e-3, 100},
        {"shorter than 17 columns", head + "   10 5.00E-04\r\n", 1e-3, 0},
        {"both fields must be numbers", head + "    1a 5.0000E-04\r\n    10 5.000E-04x\r\n    10         nan\r\n", 1e-3, 0},
        {"no line end yet", head + "    50 5.0000E-04", 1e-3, 0},
        {"end time 0", head + "    50 5.0000E-04\r\n", 0, 0},
        {"end time below 0", head + "    50 5.0000E-04\r\n", -1e-3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TProgressEstimate whole(c.end);
        EXPECT_EQ(whole.Feed(c.text), c.progress);
        // Cut anywhere, even inside the headings: the same.
        TProgressEstimate bytes(c.end);
        // Fed byte by byte, the estimate has to keep an unfinished line, and whether it is inside
        // a block, from one call to the next.
        for (char ch : c.text)
            bytes.Feed(QByteArrayView(&ch, 1));
        EXPECT_EQ(bytes.Progress(), c.progress);
    }
}

// A minimal deck whose second line sets the end time, .001 s, which is the 1e-3 that most tests
// pass to Setup.
const char* kDeck = "BEGIN NEW DATA CASE\r\n  1.E-6   .001\r\nBLANK\r\n";

class RunController : public ::testing::Test {
protected:
    // The result folder has a blank in its name, so paths with blanks are tried by each run. It
    // ends with a slash because the tests append sub-folder and file names to it directly.
    void SetUp() override
    {
        result = QString::fromStdString((tmp.path() / "res dir").string()) + QLatin1Char('/');
        QDir().mkpath(result);
        record = QString::fromStdString((tmp / "record.json").string());
        standinEnv({});
        settings.Zebhidden = true;
    }

    void standinEnv(const QStringList& extra) { setStandinEnvironment(settings, record, extra); }

    // Makes a controller whose two callbacks write into progress and done. They hold a pointer to
    // the fixture, so the controller must not outlive it; the tests keep it as a local variable.
    std::unique_ptr<TZodThreadController> controller()
    {
        return std::make_unique<TZodThreadController>(
            [this](TZodThread& t) { progress.push_back(t.Progress); },
            [this](int n, const QString& deck, const QString& output, const QString& lis) {
                done.push_back({n, deck, output, lis});
            },
            settings, ui);
    }

    struct Done {
        int run;
        QString deck, output, listing;
    };

    // Reads the record afresh on each call, so it can be polled until a start appears.
    std::vector<StandinStart> starts() { return readStandinRecord(record); }

    TempDir tmp;
    ScriptedUiServices ui;
    TSettings settings{ui};
    QString result, record;
    std::vector<int> progress;
    std::vector<Done> done;
};

// The files of run 3 lie in sub-folder 3, where the deck has to be before the start, but the
// engine's working directory is the result folder itself.
TEST_F(RunController, RunNKeepsItsFilesInSubFolderNAndWorksInTheResultFolder)
{
    QDir().mkpath(result + QStringLiteral("3"));
    writeFile((result + QStringLiteral("3/line.zod")).toStdString(), kDeck);
    auto c = controller();
    c->Setup(standinPath(), QStringLiteral("line.zod"), 1e-3, 50, 4, result, QStringLiteral("line.zod"));
    c->StartRun(3);
    // The run counts as running as soon as StartRun returns; its end is reported later through the
    // callback, so the test has to wait for done.
    EXPECT_EQ(c->Running(), 1);
    EXPECT_EQ(c->LastStarted(), 3);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(c->Running(), 0);
    EXPECT_EQ(c->Finished(), 1);
    const QString deck = result + QStringLiteral("3/line.zod");
    EXPECT_EQ(done[0].run, 3);
    EXPECT_EQ(done[0].deck, deck);
    EXPECT_EQ(done[0].listing, deck);
    const auto s = starts();
    ASSERT_EQ(s.size(), 1u);
    // The third argument is the deck path without its extension but with the dot, which leads to
    // line.lis and line.pl4 beside the deck.
    EXPECT_EQ(s[0].argv, (QStringList{"DISK", deck, result + QStringLiteral("3/line."), "-r"}));
    EXPECT_EQ(QDir(s[0].cwd), QDir(result));
    EXPECT_TRUE(QFile::exists(result + QStringLiteral("3/line.lis")));
    EXPECT_TRUE(QFile::exists(result + QStringLiteral("3/line.pl4")));

    // Its listing is found there (runs after the first scan for no errors).
    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    QStringList lines;
    EXPECT_FALSE(c->ReadLisFile(top, lines, 3, 31, true, true));
    // Run 2 was not started and has no sub-folder, so there is no listing to read and ReadLisFile
    // throws instead of returning false.
    EXPECT_THROW(c->ReadLisFile(top, lines, 2, 31, true, true), ELisError);
}

TEST_F(RunController, ProgressFromTheConsoleNeverFallsAndSkipsWriterBlocks)
{
    // The deck ends at 1 ms, the case is said to end at 4 ms: the engine's
    // own lines reach 25 %; its writer block (a line at 2 ms) and a line at
    // 3.9 ms inside an extra block must not count, a line after them going
    // back to 0.1 ms must not pull the progress down.
    standinEnv({QStringLiteral("ZOD_STANDIN_EXTRA=BEGIN WRITE @WRITEMAXMIN 1\n"
                               "  999 3.9000E-03  1.0\nEND WRITE @WRITEMAXMIN 1\n"
                               "  100 1.0000E-04  2.0\n"
                               "KILL CODE stand-in")});
    settings.ProgressZod = true;
    settings.CaptureOutput = true;
    writeFile((result + QStringLiteral("p.zod")).toStdString(), kDeck);
    auto c = controller();
    // With 4 ms as the end, 1 ms gives 25. Counted by mistake, the line at 2 ms would give 50 and
    // the one at 3.9 ms 98 (97.5 rounded to even); the last line alone would give 2.
    c->Setup(standinPath(), QStringLiteral("p.zod"), 4e-3, 50, 1, result, QStringLiteral("p.zod"));
    c->StartRun(0);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    // Checked with ASSERT because back() below is not defined for an empty vector.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 25);
    EXPECT_TRUE(done[0].output.contains(QStringLiteral("Column headings for the ")));
    EXPECT_TRUE(done[0].output.contains(QStringLiteral("BEGIN WRITE @STANDIN 1")));
    // With progress and capture switched on the first argument is BOTH; the run with default
    // settings above has DISK.
    EXPECT_EQ(starts().at(0).argv.at(0), QStringLiteral("BOTH"));

    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    QStringList lines;
    // Run 0 has no sub-folder, so its listing is in the result folder. The extra text reaches the
    // listing as well, where the KILL CODE line is found and returned first.
    EXPECT_TRUE(c->ReadLisFile(top, lines, 0, lisKillCode, true, true));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("KILL CODE stand-in"));
}

TEST_F(RunController, StopAllEndsASilentEngineWithAndWithoutCapture)
{
    standinEnv({QStringLiteral("ZOD_STANDIN_DELAY=120")});
    writeFile((result + QStringLiteral("s.zod")).toStdString(), kDeck);
    for (const bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "with capture" : "without capture");
        // Without this the start recorded in the first pass would satisfy the wait below at once,
        // and the process number checked would be the old one.
        QFile::remove(record);
        done.clear();
        settings.CaptureOutput = capture;
        auto c = controller();
        c->Setup(standinPath(), QStringLiteral("s.zod"), 1e-3, 50, 1, result, QStringLiteral("s.zod"));
        c->StartRun(0);
        // Waits until the engine has really started, so that StopAll meets a live process; the
        // other case follows after the loop.
        ASSERT_TRUE(waitUntil([&] { return !starts().empty(); }));
        c->StopAll();
        ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }, 10000));
        EXPECT_FALSE(processExists(starts()[0].pid));
        EXPECT_EQ(c->Running(), 0);
        EXPECT_EQ(c->Finished(), 1);
    }

    // Stopped before it started: it ends without ever starting.
    QFile::remove(record);
    done.clear();
    auto c = controller();
    c->Setup(standinPath(), QStringLiteral("s.zod"), 1e-3, 50, 1, result, QStringLiteral("s.zod"));
    c->StartRun(0);
    // Called with no wait after StartRun, so the stop comes before the engine has started. The end
    // must be reported all the same, or a caller waiting for it would hang.
    c->StopAll();
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }, 10000));
    EXPECT_EQ(done[0].output, QString());
    // The condition is never true, so this is a plain pause of 300 ms in which a late start would
    // still show up in the record.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(starts().empty());
}

// A program that cannot be started must not leave the run counted as active: the end is reported
// with empty output, and the user gets one message naming the program.
TEST_F(RunController, AStartFailureIsToldAndTheRunStillEnds)
{
    auto c = controller();
    c->Setup(QStringLiteral("/no/such/zod"), QStringLiteral("f.zod"), 1e-3, 50, 1, result, QStringLiteral("f.zod"));
    c->StartRun(0);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(done[0].output, QString());
    EXPECT_EQ(c->Running(), 0);
    EXPECT_EQ(c->Finished(), 1);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Error when attempting to execute program /no/such/zod ")))
        << ui.messages()[0].toStdString();
}

// Destroying the controller has to end both engines and silence both callbacks, since the objects
// the callbacks write to may be gone by then.
TEST_F(RunController, DestroyedMidRunItKillsItsEnginesAndCallsNothing)
{
    standinEnv({QStringLiteral("ZOD_STANDIN_DELAY=120")});
    settings.ProgressZod = true;
    writeFile((result + QStringLiteral("d.zod")).toStdString(), kDeck);
    auto c = controller();
    c->Setup(standinPath(), QStringLiteral("d.zod"), 1e-3, 50, 2, result, QStringLiteral("d.zod"));
    QDir().mkpath(result + QStringLiteral("1"));
    // Run 1 reads its deck from sub-folder 1, so the same deck is needed there as well as in the
    // result folder for run 0.
    writeFile((result + QStringLiteral("1/d.zod")).toStdString(), kDeck);
    c->StartRun(0);
    c->StartRun(1);
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 2; }));
    // Progress may have been reported before the controller goes; the count taken here lets the
    // test tell those calls from later ones.
    const size_t progressSeen = progress.size();
    c.reset();
    // Checked with no wait after reset(), so the processes must be gone when the destructor
    // returns.
    for (const StandinStart& s : starts())
        EXPECT_FALSE(processExists(s.pid));
    // Gives a call that is still pending time to arrive before done and progress are checked.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(progress.size(), progressSeen);
}

} // namespace

}  // namespace run_controller_gui_test
