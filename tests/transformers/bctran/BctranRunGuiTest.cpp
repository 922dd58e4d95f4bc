// A BCTRAN model made by the engine stand-in: runs only when a node changed
// or there is no model, failures that leave the model text and run again
// next time, a stale punch file, and Escape ending a slow run.
#include "transformers/bctran/BctranRun.h"

#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "tests/support/StandinRecord.h"
#include "tests/transformers/bctran/BctranFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <functional>
#include <optional>

using namespace rz;
using namespace testsupport;

namespace {

class Host : public TProgramStartHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString&) override {}
    bool CancelRequested() override
    {
        return (cancelAfter && std::chrono::steady_clock::now() > *cancelAfter) ||
               std::chrono::steady_clock::now() > deadline;
    }
    std::optional<std::chrono::steady_clock::time_point> cancelAfter;
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
};

class bctran_run : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QString::fromStdString(dir.path().string()) + QLatin1Char('/');
        record = folder + QStringLiteral("record.json");
        settings.Zod_Cmd = standinPath();
        punch({});
        test::TwoWindingYd(b.comp->Data);
        run.RunEngine = [this](const QString& file, const QString& where) {
            return starter.RunEngineProcess(settings.Zod_Cmd, file, where, true, true, true);
        };
    }

    // The stand-in's punch mode (NONE, EMPTY or a normal punch) and delay.
    void punch(const QString& mode, int delay = 0)
    {
        setStandinEnvironment(settings, record,
                              {QStringLiteral("ZOD_STANDIN_PUNCH=") + mode,
                               QStringLiteral("ZOD_STANDIN_DELAY=%1").arg(delay)});
    }

    size_t starts() { return readStandinRecord(record).size(); }
    QString model() const { return QString::fromLatin1(b.comp->DataString); }

    TempDir dir;
    QString folder, record;
    test::BctranCircuit b;
    ScriptedUiServices ui;
    TSettings settings{ui};
    Host host;
    TOutsideProgram starter{settings, host};
    TBctranRun run{&ui};
};

TEST_F(bctran_run, TheEngineRunsOnlyWhenANodeChangedOrThereIsNoModel)
{
    ASSERT_TRUE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_EQ(starts(), 1u);
    EXPECT_TRUE(model().contains("HVA   ")) << model().toStdString();
    EXPECT_TRUE(QFile::exists(folder + "T1.dat"));
    EXPECT_TRUE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_EQ(starts(), 1u);

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* inModel;
    };
    const Step steps[] = {
        {"node 2 renamed", [&] { b.comp->GetNode(2)->DeckName = QStringLiteral("LX"); }, "LXA   "},
        {"a phase index changed", [&] { b.comp->GetNode(1)->PhaseIndex = 2; }, "HVB   "},
        {"the model text cleared", [&] { b.comp->DataString.clear(); }, "LXA   "},
    };
    size_t want = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        ASSERT_TRUE(run.RunBCTRAN(*b.comp, folder));
        EXPECT_EQ(starts(), ++want);
        EXPECT_TRUE(model().contains(QLatin1String(s.inModel))) << model().toStdString();
        EXPECT_TRUE(run.RunBCTRAN(*b.comp, folder));
        EXPECT_EQ(starts(), want);
    }
    // The folder and base name of the data case, in the result folder.
    const auto last = readStandinRecord(record).back();
    EXPECT_EQ(QDir(last.cwd), QDir(folder));
    EXPECT_EQ(last.argv.value(1), folder + "T1.dat");
}

TEST_F(bctran_run, AFailureKeepsTheModelTextAndTheNextCallRunsAgain)
{
    struct Case {
        const char* what;
        const char* mode;
        bool badCommand;
    };
    const Case cases[] = {
        {"no punch", "NONE", false},
        {"an empty punch", "EMPTY", false},
        {"the engine does not start", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b.comp->DataString = "OLD MODEL";
        b.comp->GetNode(2)->DeckName = QString::fromLatin1(c.what).left(6);
        punch(QString::fromLatin1(c.mode));
        settings.Zod_Cmd = c.badCommand ? folder + QStringLiteral("no-such-engine") : standinPath();
        const size_t before = starts();
        EXPECT_FALSE(run.RunBCTRAN(*b.comp, folder));
        EXPECT_EQ(model(), QStringLiteral("OLD MODEL"));
        EXPECT_EQ(starts(), before + (c.badCommand ? 0 : 1));
        EXPECT_FALSE(QFile::exists(folder + "T1.pch") && QFileInfo(folder + "T1.pch").size() == 0);
        // The names were not taken as current: the next call runs again.
        punch({});
        settings.Zod_Cmd = standinPath();
        EXPECT_TRUE(run.RunBCTRAN(*b.comp, folder));
        EXPECT_EQ(starts(), before + (c.badCommand ? 1 : 2));
        EXPECT_NE(model(), QStringLiteral("OLD MODEL"));
    }
}

// A punch from the engine passes the gate of a model made here: one of
// comment lines only (a failed run), one with a self value that is no
// number or is negative, one a conductor short and one made for other
// nodes are each refused naming the component, and the model text stays.
// A model text kept in the project that fails the gate is made again.
TEST_F(bctran_run, DamagedPunchesAreRefusedNamingTheComponent)
{
    struct Case {
        const char* mode;
        const char* says;
    };
    const Case cases[] = {
        {"COMMENTS", "the punch file holds no branch card: the engine made no model"},
        {"NAN", "the punch file's inductance [L] at row 1, column 1 is not a number"},
        {"NEGATIVE", "the punch file's inductance [L] of conductor 1 is -"},
        {"SHORT", "the punch file's branch has 5 conductors; the transformer has 6 winding phases"},
        {"FOREIGN", "conductor 1 of the punch file runs from \"OTHER\""},
    };
    int renamed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        b.comp->DataString = "OLD MODEL";
        b.comp->GetNode(2)->DeckName = QStringLiteral("L%1").arg(++renamed);
        punch(QString::fromLatin1(c.mode));
        EXPECT_FALSE(run.RunBCTRAN(*b.comp, folder));
        EXPECT_EQ(model(), QStringLiteral("OLD MODEL"));
        EXPECT_EQ(b.comp->PunchFault.rfind("Component T1: ", 0), 0u) << b.comp->PunchFault;
        EXPECT_NE(b.comp->PunchFault.find(c.says), std::string::npos) << b.comp->PunchFault;
        EXPECT_EQ(b.comp->ModelFault(), b.comp->PunchFault);
    }
    punch({});
    const size_t before = starts();
    ASSERT_TRUE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_TRUE(b.comp->PunchFault.empty());
    EXPECT_EQ(starts(), before + 1);
    // A damaged model text with the names unchanged is made again.
    b.comp->DataString = "C comments only\r\n";
    ASSERT_TRUE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_EQ(starts(), before + 2);
    EXPECT_TRUE(model().contains(QLatin1String("$VINTAGE, 1,"))) << model().toStdString();
    EXPECT_TRUE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_EQ(starts(), before + 2);
}

TEST_F(bctran_run, AStalePunchIsDeletedBeforeTheRun)
{
    for (const char* ext : {".pch", ".lis", ".dbg", ".lib"})
        writeFile((folder + "T1" + ext).toStdString(), "STALE");
    punch(QStringLiteral("NONE"));
    EXPECT_FALSE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_TRUE(b.comp->DataString.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "T1.pch"));
    EXPECT_FALSE(QFile::exists(folder + "T1.dbg"));
    EXPECT_FALSE(QFile::exists(folder + "T1.lib"));
}

TEST_F(bctran_run, EscapeEndsASlowRun)
{
    punch({}, 60);
    host.cancelAfter = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run.RunBCTRAN(*b.comp, folder));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(b.comp->DataString.isEmpty());
}

TEST_F(bctran_run, ANameOutsideTheResultFolderIsRefused)
{
    for (const char* name : {"..", "", "sub/.."}) {
        b.comp->Id = QString::fromLatin1(name);
        EXPECT_FALSE(run.RunBCTRAN(*b.comp, folder)) << name;
    }
    EXPECT_EQ(starts(), 0u);
}

} // namespace
