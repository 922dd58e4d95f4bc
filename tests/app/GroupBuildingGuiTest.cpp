// Group building in a circuit window of the shown main window, as a user
// does it: Compress, pick a member in the circuit, offer its data and node,
// OK; cancelling; undo and redo; a member deleted while the dialog is open;
// Select > Properties; and the node-conflict dialog of Paste Keep Names and
// of an import that keeps names.
#include "app/gui/HelpDesk.h"
#include "app/gui/MainWindow.h"
#include "app/help/gui/HelpBookWindow.h"
#include "dialogs/groups/gui/CompressForm.h"
#include "dialogs/groups/gui/NodeForms.h"
#include "dialogs/groups/gui/SmallForms.h"
#include "editor/CircuitDocument.h"
#include "editor/Clipboard.h"
#include "editor/Grafix.h"
#include "runs/Compile.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "editor/gui/CircuitMouse.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

namespace group_building_gui_test {

using namespace rz;

namespace {

// A harness with a shown main window, one new circuit and two resistors, R1 and R2, set 120 units
// apart and neither selected. r1 and r2 are plain pointers to objects handed to the document's
// list, so a test that deletes or extracts a member must not rely on them afterwards.
struct Fixture : apptest::MainWindowHarness {
    CircuitWindow* window = nullptr;
    TRorazodComp* r1 = nullptr;
    TRorazodComp* r2 = nullptr;

    // The order matters: the window is shown before the viewport's centre is read, and the library
    // is opened before a resistor template is loaded. Checks here are EXPECT, since gtest's ASSERT
    // macros return from the function and cannot be used in a constructor.
    Fixture()
    {
        show(1000, 760);
        EXPECT_TRUE(OpenComponentLibrary(
            QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
        window = main->NewCircuit();
        QApplication::processEvents();
        // The centre is snapped to the grid of 10, and the offsets of 60 are multiples of 10, so
        // both parts stand on grid points.
        const QPoint mid = TGrafix::SnapPt(canvas().viewportToVirtual(canvas().viewport()->rect().center()), 10);
        r1 = resistor(QStringLiteral("R1"), mid + QPoint(-60, 0));
        r2 = resistor(QStringLiteral("R2"), mid + QPoint(60, 0));
        canvas().repaintAll();
    }
    // Runs before the harness's own destructor, so the library is closed while the main window
    // still exists. The file name is cleared as well, so that the next fixture starts without it.
    ~Fixture()
    {
        CloseComponentLibrary();
        ComponentLibrary().ClearFileName();
    }
    // Builds a resistor the way a library part is made: the template is read, its Kind picks the
    // class to create, and the template then fills the object. Position and caption are set before
    // the object joins the active list. A template that cannot be read is recorded as a failure,
    // but the method goes on.
    TRorazodComp* resistor(const QString& caption, QPoint pos)
    {
        bool read = false;
        auto t = TTemplate::CreateFromFile(ui, QStringLiteral("RESISTOR.SUP"), true, read);
        EXPECT_TRUE(read);
        auto made = CreateObject(ClassOfSupportKind(t->Kind), doc().ActiveList);
        // release() gives up the smart pointer's ownership, so nothing holds the object until
        // AddObject below takes the pointer. The cast is unchecked and relies on the template's
        // kind naming a component class.
        auto* c = static_cast<TRorazodComp*>(made.release());
        c->SupportName = QStringLiteral("RESISTOR.sup");
        c->ApplyTemplate(*t, true, true, true, false);
        c->Pos = pos;
        c->Caption = caption;
        doc().ActiveList->AddObject(c);
        return c;
    }
    CircuitDocument& doc() { return window->document(); }
    CircuitCanvas& canvas() { return window->canvas(); }
    QWidget* viewport() { return canvas().viewport(); }
    // Looks the dialog up by object name on each call and gives null when there is none. The cast
    // is unchecked, so the name alone vouches for the type. Hidden children are found too, so a
    // result does not mean that the dialog is showing.
    TCompressForm* form() { return static_cast<TCompressForm*>(window->findChild<QDialog*>("CompressForm")); }
    void selectBoth()
    {
        doc().UnselectAll();
        doc().SelectComponent(r1, false);
        doc().SelectComponent(r2, false);
    }
    // Picks a member for the open Compress dialog. It waits for Highlighted, not Selected, so it
    // works only while that dialog is open; without it a click selects the part and the wait would
    // run out after 3 seconds.
    void click(TRorazodComp* c)
    {
        QApplication::processEvents();
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, canvas().virtualToViewport(c->Pos));
        // A single click is told from a double click once the interval passed.
        EXPECT_TRUE(QTest::qWaitFor([c] { return c->Highlighted; }, 3000));
    }
    // The first group at the top level of the circuit, or null. Groups nested in other groups are
    // not searched.
    TRorazodGroup* group()
    {
        for (int i = 0; i < doc().RootList.Count(); ++i)
            if (auto* g = dynamic_cast<TRorazodGroup*>(doc().RootList.GetItem(i)))
                return g;
        return nullptr;
    }
    // The project written to memory, so that two states of the document can be compared byte for
    // byte.
    QByteArray stream()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        doc().WriteProjectStream(b, false);
        return b.data();
    }
};

// Runs `fn` on the next modal dialog of the given name once it shows.
void onModal(const char* name, std::function<void(QDialog&)> fn)
{
    // Must be called before the action that opens the dialog: the timer fires once an event loop
    // runs, which is the dialog's own loop while the caller is blocked in it. Callers' lambdas
    // capture locals by reference, so the dialog has to open before those go out of scope. An
    // ASSERT in here leaves only this lambda, not the test.
    QTimer::singleShot(0, [name, fn] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QLatin1String(name));
        fn(*d);
    });
}

} // namespace

// The Compress dialog's Help asks for the compress topic, and the book
// opens at its description, not at the top of the page of nodes and groups.
TEST(GroupBuilding, CompressHelpOpensTheCompressDescription)
{
    Fixture f;
    // QFile::copy makes no directories, so the target folder has to exist first.
    QDir().mkpath(apptest::q(f.dir.path() / "prog"));
    ASSERT_TRUE(QFile::copy(apptest::q(testsupport::binaryDir() / "app" / "Rorazod.qch"),
                            apptest::q(f.dir.path() / "prog" / "Rorazod.qch")));
    f.selectBoth();
    f.main->UpdateActions();
    f.action("aCompress")->trigger();
    TCompressForm* form = f.form();
    ASSERT_NE(form, nullptr);
    // Cleared so that the list checked below holds only what this click asks for. The button's
    // request is merely recorded; the test passes the topic number on to ShowHelp itself.
    f.ui.clear();
    QTest::mouseClick(form->HelpBtn, Qt::LeftButton);
    ASSERT_EQ(f.ui.helpContexts(), QList<int>{21101});
    f.main->ShowHelp(f.ui.helpContexts().first());
    HelpBookWindow* book = f.main->helpDesk().window();
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->page()->source().toString().endsWith(QStringLiteral("nodes-groups.html#compress")))
        << book->page()->source().toString().toStdString();
    // The description's heading stands at the top of the page shown (or the
    // page is at its end).
    QTextDocument* page = book->page()->document();
    // -1 stands for not found and also ends the loop at the first match. The check for more than 0
    // further rejects a heading at the very top, where an unscrolled page would pass as well.
    int top = -1;
    for (QTextBlock b = page->begin(); b.isValid() && top < 0; b = b.next())
        if (b.text().startsWith(QStringLiteral("Compress: making a group")))
            top = int(page->documentLayout()->blockBoundingRect(b).top());
    ASSERT_GT(top, 0);
    QScrollBar* bar = book->page()->verticalScrollBar();
    // A scroll bar cannot go past its maximum: with the heading at 900 and a maximum of 700, the
    // page is expected at 700. The wait gives the page time to scroll, and 4 pixels of difference
    // are allowed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(bar->value() - std::min(top, bar->maximum())) <= 4; }, 2000))
        << "shown from " << bar->value() << ", the description at " << top;
    book->close();
    form->close();
}

TEST(GroupBuilding, PickAMemberOfferItsDataAndNodeAndAccept)
{
    Fixture f;
    f.selectBoth();
    // Refreshes the enabled states at once, instead of waiting for the main window's periodic
    // round.
    f.main->UpdateActions();
    ASSERT_TRUE(f.action("aCompress")->isEnabled());
    f.action("aCompress")->trigger();
    TCompressForm* form = f.form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    // The dialog must not be modal, or the circuit behind it would take no clicks and no member
    // could be picked.
    EXPECT_FALSE(form->isModal());
    EXPECT_FALSE(form->DataDelBtn->isEnabled());
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: COMPRESS"));

    f.click(f.r1);
    EXPECT_TRUE(f.r1->Highlighted);
    EXPECT_EQ(f.doc().SelectList.Count(), 0) << "a click picks for the dialog, it selects nothing";
    ASSERT_GT(form->CmpDataBox->count(), 0);
    // No row is chosen first: the two add buttons act on what the pick left current, which the
    // checks on data 1 and node 1 below show to be the first entries.
    form->DataAddBtn->click();
    form->Pages->setCurrentIndex(1);
    form->NodeAddBtn->click();
    form->leName->setText(QStringLiteral("LOAD"));
    // Lets the new name and lists be painted before the pictures are taken. The pictures go to the
    // build directory for viewing; no check depends on them.
    QApplication::processEvents();
    QImage shot = f.main->grab().toImage();
    shot.save(QString::fromStdString((testsupport::binaryDir() / "group_building.png").string()));
    form->grab().save(QString::fromStdString((testsupport::binaryDir() / "compress_form.png").string()));
    form->OkBtn->click();
    EXPECT_FALSE(form->isVisible());

    TRorazodGroup* g = f.group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Id, QStringLiteral("LOAD"));
    ASSERT_EQ(g->DataCount(), 1);
    ASSERT_EQ(g->NodeCount(), 1);
    // Inherited is 1 on a member's data or node that the group offers and 0 on the rest. R1's
    // pointers still serve here because the group holds the same objects. Data and nodes count
    // from 1, unlike the rows of the list boxes.
    EXPECT_EQ(f.r1->GetData(1)->Inherited, 1);
    EXPECT_EQ(f.r1->GetNode(1)->Inherited, 1);
    EXPECT_EQ(f.r2->GetData(1)->Inherited, 0);
    // Accepting ends at the top level of the circuit, with one object selected in place of the two
    // members.
    EXPECT_EQ(f.doc().ActiveList, &f.doc().RootList);
    EXPECT_EQ(f.doc().SelectList.Count(), 1);
    f.canvas().repaintAll();
    QApplication::processEvents();
    f.main->grab().toImage().save(QString::fromStdString((testsupport::binaryDir() / "group_built.png").string()));
}

TEST(GroupBuilding, TheDialogLeavesTheMembersInViewAndTheGroupTakesTheirPlace)
{
    // Two parts away from the middle of the view, picked with the mouse,
    // compressed through the Edit menu, named and accepted with the keyboard
    // and the mouse.
    Fixture f;
    // The larger window changes the viewport, so the centre is worked out anew instead of reusing
    // the fixture's.
    f.show(1400, 900);
    const QPoint mid = TGrafix::SnapPt(f.canvas().viewportToVirtual(f.viewport()->rect().center()), 10);
    f.r1->Pos = mid + QPoint(-260, -150);
    f.r2->Pos = mid + QPoint(-140, -150);
    f.canvas().repaintAll();
    // The expected place of the group is taken now, while the members still stand at the top
    // level: the middle of their joint extent, snapped to 10. If both parts reach equally far
    // around their positions, this is 200 left of and 150 above the view's centre.
    const Rect around = f.r1->GetExtent().United(f.r2->GetExtent());
    const QPoint centre = TGrafix::SnapPt(QPoint((around.Left + around.Right) / 2, (around.Top + around.Bottom) / 2), 10);

    QApplication::processEvents();
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.canvas().virtualToViewport(f.r1->Pos));
    // The wait keeps the clicks apart, so that the second is not taken as part of a double click.
    // Shift then adds R2, and R1 must still be selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.r1->Selected; }, 3000));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.canvas().virtualToViewport(f.r2->Pos));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.r2->Selected && f.r1->Selected; }, 3000));
    f.main->UpdateActions();

    QMenuBar* bar = f.main->menuBar();
    QAction* edit = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QLatin1String("&Edit"))
            edit = a;
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
    QMenu* menu = edit->menu();
    // The popup must be showing before its item is clicked, since the click goes to the item's
    // place in the laid-out menu.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.action("aCompress")).center());
    TCompressForm* form = f.form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([form] { return form->isVisible(); }, 2000));
    QApplication::processEvents();

    // The members as the view shows them while the dialog is open.
    const Rect inside = f.r1->GetExtent().United(f.r2->GetExtent());
    // Both rectangles must be in screen coordinates to be compared: the corners go from circuit
    // units to viewport pixels to the screen, and frameGeometry of a window is already there,
    // title bar included.
    const QRect onScreen(f.viewport()->mapToGlobal(f.canvas().virtualToViewport(QPoint(inside.Left, inside.Top))),
                         f.viewport()->mapToGlobal(f.canvas().virtualToViewport(QPoint(inside.Right, inside.Bottom))));
    EXPECT_FALSE(form->frameGeometry().intersects(onScreen.normalized()))
        << "dialog " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
        << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    f.main->grab().save(QString::fromStdString((testsupport::binaryDir() / "compress_open.png").string()));

    // A member picked in the circuit beside the open dialog.
    f.click(f.r1);
    QTest::keyClicks(form->leName, QStringLiteral("PAIR"));
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    TRorazodGroup* g = f.group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Pos, centre) << "at " << g->Pos.x() << "," << g->Pos.y();
}

// A drawing wired outside its group: a free wire at R1's left, R2's right
// wired to R3. Selected by a rubber band with the wire between them,
// compressed, R1's left and R2's right offered: the group's nodes stand where
// those terminals stood, so both wires still meet them. Dragged with Rubber
// Bands on, the wires follow; extracted, the members stand where the group's
// nodes were and meet the wires again.
TEST(GroupBuilding, ACompressedGroupKeepsItsWiringAndExtractGivesItBack)
{
    Fixture f;
    // With the interval at 30 ms, the 60 ms pause after each click below makes it count as a
    // single one.
    f.window->mouse().SetDoubleClickInterval(30);
    const QPoint mid = TGrafix::SnapPt(f.canvas().viewportToVirtual(f.viewport()->rect().center()), 10);
    TRorazodComp* r3 = f.resistor(QStringLiteral("R3"), mid + QPoint(220, 0));
    f.canvas().repaintAll();
    // Unlike the fixture's click, this takes any point and waits a fixed time, since no member
    // gets highlighted while wires are drawn.
    const auto click = [&f](QPoint v) {
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.canvas().virtualToViewport(v));
        QTest::qWait(60);
    };
    // Relies on a new object being appended: the last one in the root list is taken as the wire
    // just drawn. If no wire came of the clicks, the cast gives null, which the ASSERT below
    // catches.
    const auto wire = [&](QPoint from, QPoint to) {
        click(from);
        click(to);
        QTest::qWait(30);
        return dynamic_cast<TRorazodConn*>(f.doc().RootList.GetItem(f.doc().RootList.Count() - 1));
    };
    // Kept as values before anything moves; the group's nodes are compared with them later.
    const QPoint outLeft = f.r1->GetNodePos(1), outRight = f.r2->GetNodePos(2);
    TRorazodConn* left = wire(outLeft, outLeft + QPoint(-80, 0));
    TRorazodConn* inner = wire(f.r1->GetNodePos(2), f.r2->GetNodePos(1));
    TRorazodConn* right = wire(outRight, r3->GetNodePos(1));
    ASSERT_TRUE(left && inner && right);
    // Three resistors and three wires.
    ASSERT_EQ(f.doc().RootList.Count(), 6);
    f.doc().UnselectAll();

    // A rubber band around R1, R2 and the wire between them.
    QWidget* vp = f.viewport();
    // The band runs from 90 left of the middle to 90 right of it. R1, R2 and the inner wire lie
    // inside; the left wire runs on beyond the band and R3 stands at 220, so three objects are
    // expected.
    const QPoint from = f.canvas().virtualToViewport(f.r1->Pos + QPoint(-30, -40));
    const QPoint to = f.canvas().virtualToViewport(f.r2->Pos + QPoint(30, 40));
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // Built by hand so that the event carries the held left button, which makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.doc().SelectList.Count() == 3; }, 3000))
        << f.doc().SelectList.Count() << " selected";
    f.main->UpdateActions();
    f.action("aCompress")->trigger();
    TCompressForm* form = f.form();
    ASSERT_TRUE(form && form->isVisible());
    form->Pages->setCurrentIndex(1);
    // R1's first terminal and R2's second, each chosen in the list and offered.
    for (const auto& [member, row] : {std::pair{f.r1, 0}, std::pair{f.r2, 1}}) {
        f.click(member);
        // Rows count from 0 and nodes from 1, so row 1 is R2's node 2. The list shows the nodes of
        // the member picked just before, so the pick must come first.
        QTest::mouseClick(form->CmpNodeBox->viewport(), Qt::LeftButton, {},
                          form->CmpNodeBox->visualItemRect(form->CmpNodeBox->item(row)).center());
        ASSERT_EQ(form->CmpNodeBox->currentRow(), row);
        QTest::mouseClick(form->NodeAddBtn, Qt::LeftButton);
    }
    ASSERT_EQ(form->GrpNodeBox->count(), 2);
    form->leName->setText(QStringLiteral("PAIR"));
    f.ui.clear();
    form->OkBtn->click();
    EXPECT_TRUE(f.ui.messages().isEmpty()) << f.ui.messages().join(QLatin1Char('|')).toStdString();
    TRorazodGroup* g = f.group();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->NodeCount(), 2);
    // The group numbers its nodes in the order they were offered: R1's left terminal becomes node
    // 1 and R2's right terminal node 2.
    EXPECT_EQ(g->GetNodePos(1), outLeft);
    EXPECT_EQ(g->GetNodePos(2), outRight);
    // End1 is the end clicked first, and both outer wires were begun at the terminals that are now
    // the group's nodes.
    EXPECT_EQ(left->End1, g->GetNodePos(1));
    EXPECT_EQ(right->End1, g->GetNodePos(2));

    // Dragged with Rubber Bands on: the wires' ends go with its nodes.
    f.main->activateWindow();
    // Ctrl+B toggles the setting, so it is checked afterwards, and the same key turns it off again
    // before the extract. The window is activated first so that the shortcut reaches it.
    QTest::keyClick(vp, Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(f.doc().RubberBands);
    f.doc().UnselectAll();
    const QPoint at = f.canvas().virtualToViewport(g->Pos);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->Selected; }, 3000));
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    for (int k = 1; k <= 4; ++k) {
        // The distance is in circuit units and the zoom turns it into pixels: four steps of 20
        // units make 80, which is 160 pixels at zoom 2. The release below is at the place of the
        // last step.
        const QPoint p = at + QPoint(0, 20 * k) * f.canvas().view().ZoomFactor();
        QMouseEvent drag(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &drag);
        QTest::qWait(20);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(0, 80) * f.canvas().view().ZoomFactor());
    QTest::qWait(60);
    // Without this check the two comparisons below would also hold for a group that never moved.
    ASSERT_NE(g->GetNodePos(1), outLeft) << "the group did not move";
    EXPECT_EQ(left->End1, g->GetNodePos(1));
    EXPECT_EQ(right->End1, g->GetNodePos(2));

    // Extract: the members meet the wires where the group's nodes were.
    QTest::keyClick(vp, Qt::Key_B, Qt::ControlModifier);
    // Taken before the extract, after which g is no longer used.
    const QPoint node1 = g->GetNodePos(1), node2 = g->GetNodePos(2);
    f.doc().UnselectAll();
    f.doc().SelectComponent(g, false);
    f.main->UpdateActions();
    f.action("aExtract")->trigger();
    // The members are found again by caption, so the test does not depend on the extract giving
    // back the same objects.
    TRorazodComp *back1 = nullptr, *back2 = nullptr;
    for (int i = 0; i < f.doc().RootList.Count(); ++i)
        if (auto* c = dynamic_cast<TRorazodComp*>(f.doc().RootList.GetItem(i))) {
            if (c->Caption == QStringLiteral("R1"))
                back1 = c;
            else if (c->Caption == QStringLiteral("R2"))
                back2 = c;
        }
    ASSERT_TRUE(back1 && back2);
    EXPECT_EQ(back1->GetNodePos(1), node1);
    EXPECT_EQ(back2->GetNodePos(2), node2);
    f.doc().SetModified(false);
}

TEST(GroupBuilding, CancellingPutsTheMembersBackSelected)
{
    Fixture f;
    f.selectBoth();
    f.main->UpdateActions();
    f.action("aCompress")->trigger();
    f.click(f.r2);
    // Something is offered first, so that the cancel has a started group to drop and not just an
    // untouched dialog to close.
    f.form()->DataAddBtn->click();
    f.form()->CancelBtn->click();
    EXPECT_EQ(f.group(), nullptr);
    EXPECT_EQ(f.doc().RootList.Count(), 2);
    EXPECT_EQ(f.doc().SelectList.Count(), 2);
    EXPECT_FALSE(f.r2->Highlighted);
    EXPECT_EQ(f.doc().ActiveList, &f.doc().RootList);
}

TEST(GroupBuilding, CompressUndoRedoGiveIdenticalStreams)
{
    Fixture f;
    f.selectBoth();
    // Compressing compiles first; the automatic node names it gives are in
    // the stream from then on.
    {
        TCompiler compiler(f.doc());
        int counter = 0;
        ASSERT_TRUE(compiler.CompileCircuit(f.doc().RootList, counter, true, counter));
    }
    // This must follow the compile above: taken earlier, it would lack the automatic names and
    // differ from the stream after undo.
    const QByteArray before = f.stream();
    f.main->UpdateActions();
    f.action("aCompress")->trigger();
    f.click(f.r1);
    f.form()->DataAddBtn->click();
    f.form()->OkBtn->click();
    const QByteArray after = f.stream();
    ASSERT_NE(f.group(), nullptr);
    // The undo has only just become possible, so the action's state is refreshed before it is
    // triggered.
    f.main->UpdateActions();
    f.action("aUndo")->trigger();
    EXPECT_EQ(f.stream(), before);
    f.action("aRedo")->trigger();
    EXPECT_EQ(f.stream(), after);
}

TEST(GroupBuilding, AMemberDeletedWhileTheDialogIsOpen)
{
    Fixture f;
    f.selectBoth();
    f.main->UpdateActions();
    f.action("aCompress")->trigger();
    f.click(f.r1);
    f.form()->DataAddBtn->click();
    f.form()->NodeAddBtn->click();
    // R1 is put into the selection list directly, because a click would only highlight it while
    // the dialog is open, and the delete action works on the selection.
    f.doc().SelectList.Add(f.r1);
    f.main->UpdateActions();
    f.action("aDelete")->trigger();
    QApplication::processEvents();
    f.form()->OkBtn->click();
    TRorazodGroup* g = f.group();
    ASSERT_NE(g, nullptr);
    // Only R2 is left as a member, yet the group still has one data row, although the row was
    // offered from the deleted R1.
    EXPECT_EQ(g->MemberCount(), 1);
    EXPECT_EQ(g->DataCount(), 1);
}

TEST(GroupBuilding, SelectByPropertiesSelectsByTheAnswer)
{
    Fixture f;
    f.r2->Order = 3;
    f.main->UpdateActions();
    // Starts false, so the test also fails if the dialog never opens.
    bool stayed = false;
    onModal("SelectForm", [&](QDialog& d) {
        auto& s = static_cast<TSelectForm&>(d);
        // The first OK has to be refused with a message and leave the dialog open; the same dialog
        // is then given a valid number. Only R2 was given order 3, so one part is expected in the
        // selection.
        s.coGroupNo->setEditText(QStringLiteral("x"));
        s.OkBtn->click();
        stayed = s.isVisible();
        s.cbGroupNo->setChecked(true);
        s.coGroupNo->setEditText(QStringLiteral("3"));
        s.OkBtn->click();
    });
    // Returns only once the dialog has closed, so the values set by the handler can be checked
    // right after it.
    f.action("aSelectProperties")->trigger();
    EXPECT_TRUE(stayed) << "the order text must be a number";
    EXPECT_EQ(f.ui.messages(), QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_EQ(f.doc().SelectList.Count(), 1);
    EXPECT_TRUE(f.r2->Selected);
}

TEST(GroupBuilding, OpeningANodeShowsTheNodeDialog)
{
    Fixture f;
    onModal("NodeDataForm", [](QDialog& d) {
        auto& n = static_cast<TNodeDataForm&>(d);
        EXPECT_EQ(n.windowTitle(), QStringLiteral("Node data"));
        n.NameEdit->setText(QStringLiteral("FEED"));
        n.OkClick();
    });
    // The last argument is the node's number, counted from 1: the checks below find the typed name
    // on R1's node 1.
    f.main->OpenObject(*f.window, f.r1, 1);
    EXPECT_EQ(f.r1->GetNode(1)->DeckName, QStringLiteral("FEED"));
    EXPECT_TRUE(f.r1->GetNode(1)->UserNamed);
    EXPECT_TRUE(f.doc().IsModified);
}

TEST(GroupBuilding, PasteKeepNamesShowsTheConflictDialog)
{
    Fixture f;
    // Name and flag are set on the node directly, before the copy, so that the pasted part brings
    // the same name and clashes with the original.
    f.r1->GetNode(1)->DeckName = QStringLiteral("BUS");
    f.r1->GetNode(1)->UserNamed = true;
    f.doc().UnselectAll();
    f.doc().SelectComponent(f.r1, false);
    ASSERT_TRUE(f.doc().CopySelection());
    QStringList original, imported;
    onModal("NodeConflictForm", [&](QDialog& d) {
        auto& c = static_cast<TNodeConflictForm&>(d);
        // A cell without an item gives a null pointer and is noted as an empty string, so each
        // entry keeps its row. The second row is expected empty in both grids, as only one name is
        // in play.
        for (int r = 0; r < c.sgOriginal->rowCount(); ++r)
            original << (c.sgOriginal->item(r, 0) ? c.sgOriginal->item(r, 0)->text() : QString());
        for (int r = 0; r < c.sgImported->rowCount(); ++r)
            imported << (c.sgImported->item(r, 0) ? c.sgImported->item(r, 0)->text() : QString());
        c.rbIdentifier->setChecked(true);
        // The identifier is appended to the imported name: BUS with 2 gives BUS2, while the
        // original keeps BUS.
        c.leIdentifier->setText(QStringLiteral("2"));
        c.OKBtn->click();
    });
    f.main->UpdateActions();
    f.action("aPasteKeepNames")->trigger();
    EXPECT_EQ(original, (QStringList{QStringLiteral("BUS"), QString()}));
    EXPECT_EQ(imported, (QStringList{QStringLiteral("BUS"), QString()}));
    ASSERT_EQ(f.doc().RootList.Count(), 3);
    // The pasted part comes after R1 and R2, so it is at index 2; the count of 3 checked above
    // makes the index valid.
    auto* pasted = static_cast<TRorazodComp*>(f.doc().RootList.GetItem(2));
    EXPECT_EQ(pasted->GetNode(1)->DeckName, QStringLiteral("BUS2"));

    // An import that keeps names asks as well, here with nothing clashing.
    const QString empty = f.project("empty.qcp");
    // The answers are queued beforehand, because ImportProject asks for the file and for the
    // decision while it runs.
    f.ui.queueFileName(empty);
    f.ui.queueResult(ModalResult::Yes);
    bool shown = false;
    onModal("NodeConflictForm", [&](QDialog& d) {
        shown = true;
        // Cancel closes the dialog so that ImportProject can return; here it only matters that the
        // dialog was shown.
        static_cast<TNodeConflictForm&>(d).CancelBtn->click();
    });
    f.window->ImportProject();
    EXPECT_TRUE(shown);
}

} // namespace group_building_gui_test
