// Wiring by clicks in a circuit window of the shown main window: from every
// kind of terminal to every other (nodes of one, two and three phases, a
// node whose phases are joined, the end and the body of a wire, an empty
// place), each wire is made with the phase count its ends allow, and the
// question of a wire whose ends disagree comes once the click is over, in a
// dialog that OK, Cancel and Escape close. Every terminal is made as a user
// makes it: library members placed from the selection menu (a right click
// where they are to stand), their phases set in their dialog, a node's
// phases joined in the node dialog, wires drawn by clicks. The library's
// "AC 3-ph." source is placed with three phases and wires to a three-phase
// switch without a question.
#include "app/gui/MainWindow.h"
#include "app/gui/SelectionMenu.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace wiring_walk_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

enum class What { Node, End, Body, Empty };

struct Terminal {
    const char* name;
    What what;
    int phases;
    bool joined;
};

const Terminal kTerminals[] = {
    {"1-phase node", What::Node, 1, false},     {"2-phase node", What::Node, 2, false},
    {"3-phase node", What::Node, 3, false},     {"joined 3-phase node", What::Node, 3, true},
    {"1-phase wire end", What::End, 1, false},  {"3-phase wire end", What::End, 3, false},
    {"3-phase wire body", What::Body, 3, false}, {"empty place", What::Empty, 0, false},
};

// The count a terminal gives a wire touching it: a node whose phases are
// joined counts as one.
int phasesAt(const Terminal& t) { return t.joined ? 1 : t.phases; }

// What the dialog saw and how it was closed.
struct Question {
    bool asked = false;
    QString title;
    bool canvasHeldInput = false;
    bool stillDrawing = false;
    bool closed = false;
};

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

// Closes the question the way `how` says (0 OK, 1 Cancel, 2 Escape) once it
// shows, noting what stood meanwhile.
void answerWhenAsked(CircuitWindow& w, Question& q, int how)
{
    auto* timer = new QTimer(&w);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&w, &q, how, timer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        q.asked = true;
        q.title = dialog->windowTitle();
        q.canvasHeldInput = QWidget::mouseGrabber() != nullptr || QWidget::keyboardGrabber() != nullptr;
        q.stillDrawing = w.mouse().Editor().Tracking();
        if (how == 2) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == (how == 0 ? QStringLiteral("&OK") : QStringLiteral("&Cancel"))) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    break;
                }
        }
        q.closed = !dialog->isVisible();
        // A dialog a button did not close would hang the walk.
        if (!q.closed)
            dialog->reject();
    });
    timer->start();
}

// Runs `drive` in the first modal dialog that shows while `open` runs.
void inModal(const std::function<void()>& open, const std::function<void(QWidget&)>& drive)
{
    bool done = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || done)
            return;
        done = true;
        timer.stop();
        drive(*dlg);
        if (dlg->isVisible())
            dlg->close();
    });
    timer.start();
    open();
    (void)QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, 5000);
    timer.stop();
}

QPushButton* buttonOf(QWidget& dlg, const QString& text)
{
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

struct Fixture : apptest::MainWindowHarness {
    QString before;
    Fixture()
    {
        show(1000, 760);
        before = ComponentLibrary().IsOpen() ? ComponentLibrary().FileName() : QString();
        EXPECT_TRUE(OpenComponentLibrary(apptest::q(binaryDir() / "library" / "Rorazod.scl")));
    }
    ~Fixture()
    {
        CloseComponentLibrary();
        if (!before.isEmpty())
            OpenComponentLibrary(before);
    }

    // A member from the selection menu, opened by a right click where it
    // is to stand; left unselected.
    TRorazodComp* fromMenu(CircuitWindow& w, const char* item, QPoint at)
    {
        CircuitDocument& doc = w.document();
        click(w, at, Qt::RightButton);
        SelectionMenu* menu = main->selectionMenu();
        QAction* a = menu->Item(QString::fromLatin1(item));
        EXPECT_NE(a, nullptr) << item;
        menu->hide();
        if (a)
            a->trigger();
        QApplication::processEvents();
        // The menu gone, the window is the active one again.
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        auto* c = dynamic_cast<TRorazodComp*>(doc.ActiveList->GetItem(doc.ActiveList->Count() - 1));
        EXPECT_NE(c, nullptr) << item;
        doc.UnselectAll();
        return c;
    }

    // Makes what stands for `t` with its terminal at `p` (virtual units);
    // `left` when it is the start, so that its body lies away from the wire
    // drawn between the two.
    void place(CircuitWindow& w, const Terminal& t, QPoint p, bool left)
    {
        QWidget* vp = w.canvas().viewport();
        switch (t.what) {
        case What::Node: {
            // The member's terminal on the wire's side stands at p: its To
            // node for the start, its From node for the end.
            const int node = left ? 2 : 1;
            TRorazodComp* c = fromMenu(w, t.phases == 3 ? "popC_RLC3" : "popC_RLC", p + QPoint(left ? -20 : 20, 0));
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(c->GetNodePos(node), p);
            if (t.phases == 2)
                // Its dialog's phase count, typed.
                inModal([&] { QTest::mouseDClick(vp, Qt::LeftButton, {}, w.canvas().virtualToViewport(c->Pos)); },
                        [](QWidget& dlg) {
                            auto* phases = dlg.findChild<QSpinBox*>(QStringLiteral("udNumPhases"));
                            ASSERT_NE(phases, nullptr);
                            ASSERT_TRUE(phases->isVisibleTo(&dlg));
                            phases->setFocus();
                            QTest::keyClick(phases, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(phases, QStringLiteral("2"));
                            QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
                        });
            if (t.joined)
                // The node dialog of that terminal: its phases joined.
                inModal([&] { QTest::mouseDClick(vp, Qt::LeftButton, {}, w.canvas().virtualToViewport(p)); },
                        [](QWidget& dlg) {
                            auto* joined = dlg.findChild<QCheckBox*>();
                            for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
                                if (b->text() == QStringLiteral("&Short circuit"))
                                    joined = b;
                            ASSERT_NE(joined, nullptr);
                            // Its box ticked from the keyboard, as its access key does.
                            joined->setFocus();
                            QTest::keyClick(joined, Qt::Key_Space);
                            ASSERT_TRUE(joined->isChecked());
                            QTest::mouseClick(buttonOf(dlg, QStringLiteral("OK")), Qt::LeftButton);
                        });
            settle(w);
            EXPECT_EQ(c->GetNodeNumPhases(node), t.phases);
            EXPECT_EQ(c->GetNode(node)->ShortCir, t.joined);
            break;
        }
        case What::End:
        case What::Body: {
            // Vertical, so the drawn wire meets it only at its terminal:
            // drawn by two clicks from a member standing above.
            const QPoint top = p + QPoint(0, -60);
            TRorazodComp* c = fromMenu(w, t.phases == 3 ? "popC_RLC3" : "popC_RLC", top + QPoint(-20, 0));
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(c->GetNodePos(2), top);
            click(w, top);
            ASSERT_TRUE(w.mouse().Editor().Tracking());
            click(w, t.what == What::End ? p : p + QPoint(0, 60));
            QTest::qWait(30);
            w.document().UnselectAll();
            break;
        }
        case What::Empty: break;
        }
    }
};

} // namespace

TEST(WiringWalk, EveryPairOfTerminalsGivesAWireOrAQuestionThatCloses)
{
    Fixture f;
    int answer = 0;
    for (const Terminal& from : kTerminals) {
        if (from.what == What::Empty)
            continue; // a wire starts only at a terminal
        for (const Terminal& to : kTerminals) {
            const std::string pair = std::string(from.name) + " -> " + to.name;
            SCOPED_TRACE(pair);
            CircuitWindow* w = f.main->NewCircuit();
            ASSERT_NE(w, nullptr);
            w->mouse().SetDoubleClickInterval(30);
            CircuitDocument& doc = w->document();
            const QPoint centre =
                TGrafix::SnapPt(w->canvas().viewportToVirtual(w->canvas().viewport()->rect().center()), 10);
            const QPoint a = centre + QPoint(-100, 0), b = centre + QPoint(100, 0);
            const auto failures = [] {
                return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            };
            const int failedBefore = failures();
            f.place(*w, from, a, true);
            f.place(*w, to, b, false);
            ASSERT_EQ(failures(), failedBefore) << "the terminals were not made";
            const int before = doc.ActiveList->Count();
            w->canvas().viewport()->update();
            QApplication::processEvents();

            const int steps = doc.UndoRedo->UndoCount();
            Question q;
            const int how = answer;
            answerWhenAsked(*w, q, how);
            click(*w, a);
            ASSERT_TRUE(w->mouse().Editor().Tracking()) << "no drawing started";
            click(*w, b);
            QTest::qWait(30);
            ASSERT_FALSE(w->mouse().Editor().Tracking());

            // The oracle: each end counts what it touches, a free end what
            // the wire was drawn with; equal counts make that wire, a single
            // phase against more is asked about, two different counts above
            // one take the smaller.
            const int drawn = phasesAt(from);
            const int p1 = drawn;
            const int p2 = to.what == What::Empty ? drawn : phasesAt(to);
            const bool ask = p1 != p2 && std::min(p1, p2) == 1;
            ASSERT_EQ(doc.ActiveList->Count(), before + 1);
            auto* wire = dynamic_cast<TRorazodConn*>(doc.ActiveList->GetItem(doc.ActiveList->Count() - 1));
            ASSERT_NE(wire, nullptr);
            EXPECT_EQ(wire->End1, a);
            EXPECT_EQ(wire->End2, b);
            EXPECT_EQ(q.asked, ask);
            if (ask) {
                EXPECT_EQ(q.title, QStringLiteral("Edit connection"));
                EXPECT_FALSE(q.canvasHeldInput) << "the canvas held the mouse or keyboard under the question";
                EXPECT_FALSE(q.stillDrawing);
                EXPECT_TRUE(q.closed) << "answer " << how;
                // Cancel keeps the wire as drawn; OK and Escape as the
                // dialog left it: one phase either way.
                EXPECT_EQ(wire->NumPhases, 1);
                answer = (answer + 1) % 3;
            } else {
                EXPECT_EQ(wire->NumPhases, std::min(p1, p2));
            }
            EXPECT_EQ(doc.UndoRedo->UndoCount(), steps + 1);
            // The window goes on: undo takes the wire away.
            doc.Undo();
            EXPECT_EQ(doc.ActiveList->Count(), before);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            doc.SetModified(false);
            w->close();
            QApplication::processEvents();
        }
    }
}

TEST(WiringWalk, TheThreePhaseSourceOfTheMenuWiresToAThreePhaseSwitchWithoutAQuestion)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    w->mouse().SetDoubleClickInterval(30);
    CircuitDocument& doc = w->document();
    const QPoint centre = TGrafix::SnapPt(w->canvas().viewportToVirtual(w->canvas().viewport()->rect().center()), 10);
    TRorazodComp* source = f.fromMenu(*w, "popC_ACSOURCE", centre + QPoint(-100, 0));
    TRorazodComp* sw = f.fromMenu(*w, "popC_SWIT_3XT", centre + QPoint(100, 0));
    ASSERT_EQ(doc.ActiveList->Count(), 2);
    ASSERT_TRUE(source && sw);
    // "AC 3-ph." is three phases: its node and its "Num phases" choice.
    EXPECT_EQ(source->GetNodeNumPhases(1), 3);
    EXPECT_EQ(source->GetDataValue(18), 1);
    doc.UnselectAll();

    Question q;
    answerWhenAsked(*w, q, 1);
    click(*w, source->GetNodePos(1));
    ASSERT_TRUE(w->mouse().Editor().Tracking());
    click(*w, sw->GetNodePos(1));
    QTest::qWait(30);
    EXPECT_FALSE(q.asked);
    ASSERT_EQ(doc.ActiveList->Count(), 3);
    auto* wire = dynamic_cast<TRorazodConn*>(doc.ActiveList->GetItem(2));
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->NumPhases, 3);
    doc.SetModified(false);
    w->close();
}

TEST(WiringWalk, AJustWiredPartTurnedWithCtrlRLetsGoOfItsSelection)
{
    // Wired, clicked, turned by Ctrl+R: the wire follows its node; then a
    // click beside everything and Escape leave nothing selected, and a drag
    // from empty space selects by a rubber band and moves nothing.
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    w->mouse().SetDoubleClickInterval(30);
    CircuitDocument& doc = w->document();
    const QPoint centre = TGrafix::SnapPt(w->canvas().viewportToVirtual(w->canvas().viewport()->rect().center()), 10);
    Terminal node{"1-phase node", What::Node, 1, false};
    f.place(*w, node, centre, true);
    auto* part = dynamic_cast<TRorazodComp*>(doc.ActiveList->GetItem(0));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->GetNodePos(2), centre);
    click(*w, centre);
    click(*w, centre + QPoint(0, 120));
    QTest::qWait(30);
    ASSERT_EQ(doc.ActiveList->Count(), 2);
    auto* wire = dynamic_cast<TRorazodConn*>(doc.ActiveList->GetItem(1));
    ASSERT_NE(wire, nullptr);
    click(*w, part->Pos + QPoint(0, 2));
    ASSERT_EQ(doc.SelectList.Count(), 1);
    f.main->UpdateActions();  // the enabling round that follows a click
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    QTest::keyClick(w->canvas().viewport(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(part->Angle, 270);
    EXPECT_EQ(wire->End1, part->GetNodePos(2));
    click(*w, centre + QPoint(-200, 160));
    EXPECT_EQ(doc.SelectList.Count(), 0);
    QTest::keyClick(w->canvas().viewport(), Qt::Key_Escape);
    EXPECT_EQ(doc.SelectList.Count(), 0);
    const QPoint end1 = wire->End1, end2 = wire->End2, pos = part->Pos;
    QWidget* vp = w->canvas().viewport();
    const QPoint from = w->canvas().virtualToViewport(centre + QPoint(-220, -160));
    const QPoint to = w->canvas().virtualToViewport(centre + QPoint(-100, -60));
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    settle(*w);
    EXPECT_EQ(wire->End1, end1);
    EXPECT_EQ(wire->End2, end2);
    EXPECT_EQ(part->Pos, pos);
    doc.SetModified(false);
    w->close();
}

} // namespace wiring_walk_gui_test
