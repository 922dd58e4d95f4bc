// A library MODELS member edited as a user edits it: two copies placed from
// the selection menu and wired by clicks, the text of one changed in the
// model editor (opened by the component dialog's Edit, typed with the keys,
// left with Ctrl+S), the dialog's OK asks whether the other copy takes the
// new text: No keeps the dialog open, Yes gives both the text. The window's
// own run (Ctrl+F2) then runs the edited text in both.
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/SelectionMenu.h"
#include "app/gui/WindowRuns.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/components/Model.h"
#include "solver/SolverController.h"
#include "solver/elements/models/ModelElements.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace model_edit_walk_gui_test {

using namespace rz;
using apptest::q;

namespace {

void settle(CircuitWindow& w)
{
    QElapsedTimer t;
    t.start();
    while (w.mouse().Editor().ClickPending() && t.elapsed() < 2000)
        QTest::qWait(5);
}

void click(CircuitWindow& w, QPoint v, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* vp = w.canvas().viewport();
    const QPoint p = w.canvas().virtualToViewport(v);
    QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, w.mouse().Editor().Buttons(), {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseClick(vp, button, {}, p);
    settle(w);
}

// A user's steps through modal dialogs: each waits until its dialog is the
// active one, then acts (an act may open the next dialog and wait in it).
struct Step {
    const char* dialog;  // the object name of the dialog it acts in
    std::function<void(QWidget&)> act;
};

// Runs the steps while `open` runs; true when every step ran.
bool runSteps(const std::vector<Step>& steps, const std::function<void()>& open)
{
    size_t next = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (next >= steps.size() || !dlg || dlg->objectName() != QLatin1String(steps[next].dialog))
            return;
        // Acted on outside the timer's call: an act that opens the next
        // dialog waits in it, and the timer must go on meanwhile.
        const Step* s = &steps[next++];
        QTimer::singleShot(0, dlg, [s, dlg] { s->act(*dlg); });
    });
    timer.start();
    open();
    (void)QTest::qWaitFor([&] { return next >= steps.size() && !QApplication::activeModalWidget(); }, 15000);
    timer.stop();
    // A dialog the steps left open would hang what follows.
    while (QWidget* dlg = QApplication::activeModalWidget())
        dlg->close();
    return next >= steps.size();
}

struct Fixture : apptest::MainWindowHarness {
    std::unique_ptr<SingletonWindows> windows;
    CircuitWindow* w = nullptr;
    QString before;

    Fixture()
    {
        // As the program starts: its MODELS elements in the solver.
        solver::InstallModelElements();
        show(1100, 800);
        windows = std::make_unique<SingletonWindows>(*main);
        before = ComponentLibrary().IsOpen() ? ComponentLibrary().FileName() : QString();
        EXPECT_TRUE(OpenComponentLibrary(q(testsupport::binaryDir() / "library" / "Rorazod.scl")));
        action("aNew")->trigger();
        w = main->ActiveCircuit();
        w->mouse().SetDoubleClickInterval(30);
        settings->SolverSettings.ShowDebugWindow = false;
        w->document().Settings.ResultDir = q(dir.path()) + "/res/";
        QDir().mkpath(w->document().Settings.ResultDir);
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    ~Fixture()
    {
        if (w)
            w->document().SetModified(false);
        windows.reset();
        CloseComponentLibrary();
        if (!before.isEmpty())
            OpenComponentLibrary(before);
    }

    CircuitDocument& doc() { return w->document(); }

    // A right click where the member is to stand opens the selection menu;
    // its item places the member there.
    TRorazodComp* place(const char* item, QPoint at)
    {
        const int count = doc().ActiveList->Count();
        click(*w, at, Qt::RightButton);
        SelectionMenu* menu = main->selectionMenu();
        QAction* a = menu->Item(QString::fromLatin1(item));
        EXPECT_NE(a, nullptr) << item;
        menu->hide();
        if (a)
            a->trigger();
        QApplication::processEvents();
        EXPECT_EQ(doc().ActiveList->Count(), count + 1) << item;
        auto* c = dynamic_cast<TRorazodComp*>(doc().ActiveList->GetItem(doc().ActiveList->Count() - 1));
        doc().UnselectAll();
        return c;
    }
};

// The line of the model text that begins a section ("INIT"), counted from 0.
int lineOf(const QString& text, const QString& keyword)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().compare(keyword, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

TEST(ModelEditWalk, EditingOneOfTwoCopiesAsksAndTheRunRunsTheEditedText)
{
    Fixture f;
    const QPoint centre =
        TGrafix::SnapPt(f.w->canvas().viewportToVirtual(f.w->canvas().viewport()->rect().center()), 10);
    TRorazodComp* source = f.place("popC_AC1PH", centre + QPoint(-120, 0));
    TRorazodComp* a = f.place("popM_Extract1", centre + QPoint(60, -60));
    TRorazodComp* b = f.place("popM_Extract1", centre + QPoint(60, 60));
    ASSERT_TRUE(source && a && b);
    ASSERT_EQ(a->SupportName, b->SupportName);
    // Each copy's input wired to the source by two clicks.
    for (TRorazodComp* m : {a, b}) {
        click(*f.w, source->GetNodePos(1));
        ASSERT_TRUE(f.w->mouse().Editor().Tracking());
        click(*f.w, m->GetNodePos(1));
        QTest::qWait(30);
    }
    const QByteArray original = a->DataString;
    ASSERT_EQ(original, b->DataString);
    const QString marker = QStringLiteral("EDITED COPY RUNS");

    // The dialog of copy a, its Edit, the editor typed into and left with
    // Ctrl+S; OK asks about the other copy: No keeps the dialog open, Yes
    // gives it the new text.
    const auto button = [](QWidget& dlg, const char* name) {
        auto* b = dlg.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
    };
    bool openAfterNo = false;
    const bool walked = runSteps(
        {{"ModelDataForm", [&](QWidget& dlg) { button(dlg, "EditModel"); }},
         {"ModelEditorForm",
          [&](QWidget& dlg) {
              auto* memo = dlg.findChild<QsciScintilla*>(QStringLiteral("ModelsMemo"));
              ASSERT_NE(memo, nullptr);
              const int init = lineOf(memo->text(), QStringLiteral("INIT"));
              ASSERT_GE(init, 0);
              memo->setFocus();
              QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
              for (int k = 0; k <= init; ++k)
                  QTest::keyClick(memo, Qt::Key_Down);
              QTest::keyClick(memo, Qt::Key_Home);
              QTest::keyClicks(memo, QStringLiteral("  write('") + marker + QStringLiteral("')"));
              QTest::keyClick(memo, Qt::Key_Return);
              QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
          }},
         {"ModelDataForm",
          [&](QWidget& dlg) {
              f.ui.queueResult(ModalResult::No);
              button(dlg, "OkBtn");
              openAfterNo = dlg.isVisible();
          }},
         {"ModelDataForm",
          [&](QWidget& dlg) {
              f.ui.queueResult(ModalResult::Yes);
              button(dlg, "OkBtn");
          }}},
        [&] { QTest::mouseDClick(f.w->canvas().viewport(), Qt::LeftButton, {}, f.w->canvas().virtualToViewport(a->Pos)); });
    ASSERT_TRUE(walked);
    EXPECT_TRUE(openAfterNo);
    const QStringList asked = f.ui.messages();
    ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
    for (const QString& m : asked)
        EXPECT_EQ(m, QStringLiteral("Replace all other occurrences (1) of the model EXTRACT1?\n"
                                    "Different models with the same name are not allowed."));
    EXPECT_NE(a->DataString, original);
    EXPECT_TRUE(a->DataString.contains(marker.toLatin1()));
    EXPECT_EQ(b->DataString, a->DataString);

    // The window's own run: both copies run the text they now hold.
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    f.main->UpdateActions();
    QTest::keyClick(f.w->canvas().viewport(), Qt::Key_F2, Qt::ControlModifier);
    const solver::TSolverController& c = f.main->runs().of(*f.w).SolverController();
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }))
        << f.ui.messages().join(QLatin1Char('|')).toStdString();
    QString listing;
    for (const auto& path : c.Written)
        if (path.extension() == ".lis")
            listing = QString::fromStdString(path.string());
    ASSERT_FALSE(listing.isEmpty());
    QFile lis(listing);
    ASSERT_TRUE(lis.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(lis.readAll()).count(marker), 2);
}

} // namespace model_edit_walk_gui_test
