// The user's commands and the plot program, started on the circuit's files:
// the argument vector of each parameter kind as the stand-in records it, the
// engine's own batch file, a protected circuit and a start that fails.
#include "process/OutsideProgram.h"
#include "runs/window/CircuitRuns.h"
#include "runs/window/UserCommands.h"
#include "settings/Settings.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/StandinRecord.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

// Stands in for the run window: it drops what the runs report to it and answers every cancel query
// with no, so no test here ends through a cancel.
class CommandHost : public TRunWindowHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
};

// The doc, ui and comp used below come from the CompileCircuit base, which is built before the
// members, so settings{ui} gets a finished object.
class User_commands_window_runs : public ::testing::Test, protected rz::test::CompileCircuit {
protected:
    void SetUp() override
    {
        dir = QString::fromStdString(tmp.path().string()) + u'/';
        record = dir + "record.json";
        setStandinEnvironment(settings, record, {});
        // The stand-in under the names of two batch files.
        engine = dir + "engine.sh";
        other = dir + "other.sh";
        for (const QString& f : {engine, other}) {
            // The quoted "$@" hands each argument on whole; unquoted, the shell would split a path
            // such as "res dir/case.zod" at its blank.
            writeFile(f.toStdString(), "#!/bin/sh\nexec '" + standinPath().toStdString() + "' \"$@\"\n");
            // The owner's execute bit is added to the permissions the file has; without it the
            // system refuses to start the script by its path.
            QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::ExeOwner);
        }
        // Both scripts hold the same text. Only this one is set as Zod_Cmd, and only for it do the
        // tests expect the DISK or BOTH vector.
        settings.Zod_Cmd = engine;
        settings.Plot_Cmd = standinPath();
        // The blank in the name shows whether a path stays one argument. The closing slash is
        // needed because file names are appended directly.
        doc.Settings.ResultDir = dir + "res dir/";
        QDir().mkpath(doc.Settings.ResultDir);
        names = QStringList{"case.zod"};
        auto* r = comp(0, {{QPoint(0, 0), 1, "A"}, {QPoint(100, 0), 1, nullptr, true}});
        r->SupportName = "RLC.sup";
        r->SetDataCount(3);
        r->SetDataValue(1, 1);
        // No item left empty: the deck would say so.
        r->SetDataValue(2, 0);
        r->SetDataValue(3, 0);
        resistor = r;
    }
    // Fills slot i and only ever raises the job count: slot 1 makes it 2, and refilling slot 0
    // later leaves it at 2.
    void job(int i, const QString& file, int kind)
    {
        settings.BatchJobs[size_t(i)] = TBatchJob{"job", file, uint8_t(kind)};
        settings.BatchJobCount = std::max(settings.BatchJobCount, i + 1);
    }
    // The arguments of the next start the stand-in records.
    QStringList started(const std::function<void()>& start)
    {
        // The record keeps earlier starts too, so a new one is known by the growing count, and its
        // entry is the last.
        const size_t before = readStandinRecord(record).size();
        start();
        // An empty argument list is a valid result (kind 0), so a start that does not come within
        // 10 seconds returns a marker text instead.
        if (!waitUntil([&] { return readStandinRecord(record).size() > before; }, 10000))
            return {"(nothing started)"};
        return readStandinRecord(record).back().argv;
    }

    TempDir tmp;
    TSettings settings{ui};
    CommandHost host;
    QString dir, record, engine, other;
    QStringList names;
    TRorazodComp* resistor = nullptr;
    std::unique_ptr<TCircuitRuns> runs;
    // Declared after settings and host because members are built in this order and it takes both.
    TOutsideProgram programs{settings, host};

    // Each call replaces runs, which the returned object was built on, so a test calls this once
    // and keeps the fixture alive meanwhile.
    TUserCommands commands()
    {
        runs = std::make_unique<TCircuitRuns>(doc, names, settings, ui, host);
        return TUserCommands(*runs, settings, ui, programs);
    }
};

TEST_F(User_commands_window_runs, EachParameterKindGivesItsArgumentVector)
{
    const QString deck = doc.Settings.ResultDir + "case.zod";
    const QString chosen = dir + "picked case.zod";
    // The third engine argument is the file's path up to and including its last dot: "case.zod"
    // gives "case.".
    const struct {
        const char* what;
        QString program;
        int kind;
        QStringList argv;
    } cases[] = {
        {"the engine's batch file on the deck", engine, 2, {"DISK", deck, doc.Settings.ResultDir + "case.", "-r"}},
        {"the engine's batch file on a chosen file", engine, 1, {"DISK", chosen, dir + "picked case.", "-r"}},
        {"another batch file on the deck", other, 2, {deck}},
        {"the plot file", other, 3, {doc.Settings.ResultDir + "case.pl4"}},
        {"the deck written first", other, 4, {deck}},
        {"no parameter", other, 0, {}},
    };
    TUserCommands c = commands();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Slot 0 is refilled after the commands object was made, so RunCommand has to read the
        // settings at the time of the call.
        job(0, k.program, k.kind);
        if (k.kind == 1)
            ui.queueFileName(chosen);
        EXPECT_EQ(started([&] { c.RunCommand(0); }), k.argv);
    }
    // The test itself writes no deck, so the file can only come from a command.
    EXPECT_TRUE(QFileInfo::exists(deck));
    settings.Lis2Screen = true;
    job(0, engine, 2);
    EXPECT_EQ(started([&] { c.RunCommand(0); }).value(0), "BOTH");
    // The plot program takes the plot file a run left.
    writeFile((doc.Settings.ResultDir + "case.pl4").toStdString(), "");
    EXPECT_EQ(started([&] { c.RunPlotProgram(); }), QStringList{doc.Settings.ResultDir + "case.pl4"});
    // Covers the whole test, the writing of the deck included, which is why SetUp fills every data
    // item.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
}

TEST_F(User_commands_window_runs, NothingStartsForAProtectedCircuitOrACancelledChoice)
{
    TUserCommands c = commands();
    resistor->Protected = true;
    job(0, other, 4);
    c.RunCommand(0);
    // No file name is queued for this kind 1 job, so its file choice comes back empty-handed.
    job(1, other, 1);
    c.RunCommand(1);  // the file choice is cancelled
    QCoreApplication::processEvents();
    // That nothing starts cannot be waited for as an event, so a wrongly started program gets 300
    // ms to leave its record.
    QThread::msleep(300);
    EXPECT_TRUE(readStandinRecord(record).empty());
    // The list is compared whole: the protected circuit gives one message and the cancelled choice
    // adds none.
    EXPECT_EQ(ui.messages(), QStringList{"Not allowed command. Protected component in circit!"});
}

TEST_F(User_commands_window_runs, AFailedStartNamesTheProgram)
{
    TUserCommands c = commands();
    job(0, dir + "missing program", 2);
    c.RunCommand(0);
    settings.Plot_Cmd = dir + "no plotter";
    // With the plot file in place, the program is the one thing lacking.
    writeFile((doc.Settings.ResultDir + "case.pl4").toStdString(), "");
    c.RunPlotProgram();
    // ASSERT, because the lines below index both messages.
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages()[0], "An error occurred when attempting to execute program\n" + dir +
                                    "missing program\nPlease verify that the file specified in the <Zod|Edit "
                                    "Commands> menu exists.");
    EXPECT_TRUE(ui.messages()[1].contains("<Tool|Options/Preferences>"));
}

} // namespace
