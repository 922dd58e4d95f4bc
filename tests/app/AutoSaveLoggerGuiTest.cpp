// The two safety nets: the auto-save timer's round writes the auto-save
// copies of modified circuits only, and an exception that no handler caught
// saves every modified circuit, writes the five-line log and tells the user.
#include "tests/app/MainWindowFixture.h"

#include "editor/CircuitDocument.h"
#include "model/decorations/Text.h"
#include "numerics/Complex.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using namespace rz;
using apptest::q;

QByteArray bytesOf(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two open projects, "dirty" modified and "clean" not.
struct TwoCircuits : apptest::MainWindowHarness {
    QString dirty = project("dirty.qcp"), clean = project("clean.qcp");
    QByteArray dirtyBytes, cleanBytes;
    TwoCircuits()
    {
        dirtyBytes = bytesOf(dirty);
        cleanBytes = bytesOf(clean);
        main->OpenCommandLineFiles({dirty, clean});
        EXPECT_EQ(main->circuitWindows().size(), 2);
        CircuitWindow* w = main->circuitWindows()[0];
        auto* t = new TRorazodText(w->document().ActiveList);
        t->Text = QStringLiteral("x");
        w->document().ActiveList->AddObject(t);
        w->SetModified(true);
    }
    QString copyOf(const QString& project) const { return project.left(project.size() - 4) + ".$qc"; }
};

TEST(AutoSave, TimerRoundCopiesOnlyModifiedCircuits)
{
    TwoCircuits f;
    // Off: nothing.
    f.settings->AutoSave = false;
    f.main->AutoSaveTimerTick();
    EXPECT_FALSE(QFileInfo::exists(f.copyOf(f.dirty)));

    f.settings->AutoSave = true;
    f.settings->AutoSaveTime = 1;
    f.main->ApplyAutoSaveTimer();
    EXPECT_TRUE(f.main->autoSaveTimer()->isActive());
    EXPECT_EQ(f.main->autoSaveTimer()->interval(), 60000);
    f.main->AutoSaveTimerTick();
    EXPECT_TRUE(QFileInfo::exists(f.copyOf(f.dirty)));
    EXPECT_FALSE(QFileInfo::exists(f.copyOf(f.clean)));
    EXPECT_EQ(bytesOf(f.dirty), f.dirtyBytes);
    EXPECT_EQ(bytesOf(f.clean), f.cleanBytes);
    EXPECT_TRUE(f.main->circuitWindows()[0]->document().IsModified);
    EXPECT_FALSE(f.main->circuitWindows()[1]->document().IsModified);
    EXPECT_TRUE(f.ui.questions().isEmpty());
    // No circuit open: the round does nothing.
    f.settings->AutoSave = false;
    f.main->ApplyAutoSaveTimer();
    EXPECT_FALSE(f.main->autoSaveTimer()->isActive());
}

TEST(ExceptionLogger, UnhandledDivisionByZeroSavesLogsAndTells)
{
    TwoCircuits f;
    TExceptionLogger& logger = f.main->exceptionLogger();
    const QString log = q(f.dir.path() / "Rorazod.log");
    logger.SetLogFileName(log);
    int ended = 0;
    logger.hooks().End = [&] { ++ended; };

    // A slot that divides by zero, reached through a signal.
    QObject thrower;
    QObject::connect(&thrower, &QObject::objectNameChanged, &thrower, [] { throw EZeroDivide(); });
    EXPECT_FALSE(logger.Guard([&] {
        thrower.setObjectName(QStringLiteral("fire"));
        return true;
    }));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(QFileInfo::exists(f.copyOf(f.dirty)));
    EXPECT_FALSE(QFileInfo::exists(f.copyOf(f.clean)));
    EXPECT_EQ(bytesOf(f.dirty), f.dirtyBytes);
    const QStringList lines = QString::fromUtf8(bytesOf(log)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "ErrorType : Unhandled exception");
    EXPECT_EQ(lines[1], "ErrorClass: EZeroDivide");
    EXPECT_EQ(lines[2], "ErrorText : Division by zero");
    EXPECT_EQ(lines[3], "ErrorAddr : 00000000");
    EXPECT_TRUE(lines[4].startsWith("ErrorDate : "));
    ASSERT_EQ(f.ui.messages().size(), 1);
    EXPECT_EQ(f.ui.messages()[0],
              "Run time error (EZeroDivide@00000000): Division by zero\n"
              "All open circuits have been automatically saved.\n"
              "Look for files that end with \".$qc\" in your Project folder.");

    // A later report replaces the log; out of memory shows no box.
    logger.Handle(std::make_exception_ptr(std::bad_alloc()));
    const QStringList again = QString::fromUtf8(bytesOf(log)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(again.size(), 5);
    EXPECT_EQ(again[1], "ErrorClass: bad_alloc");
    EXPECT_EQ(f.ui.messages().size(), 1);
    // A failed file operation is not logged, but still saved and told.
    QFile::remove(log);
    logger.Handle(std::make_exception_ptr(std::ios_base::failure("disk full")));
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(f.ui.messages().size(), 2);
    EXPECT_EQ(ended, 3);
}

} // namespace
