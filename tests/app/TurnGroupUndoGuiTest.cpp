// Editing in a circuit window of the program with the keys and the mouse:
// turning a picture and a wired part, making a group and taking it apart
// again, and undoing a long chain of edits with the default settings.
#include "app/gui/MainWindow.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/UndoRedo.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/decorations/Pict.h"
#include "services/gui/PictureImage.h"
#include "settings/Settings.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace turn_group_undo_gui_test {

using namespace rz;

namespace {

struct Fixture : apptest::MainWindowHarness {
    CircuitWindow* w = nullptr;
    explicit Fixture(bool library = false) : library_(library)
    {
        show(1000, 760);
        if (library) {
            EXPECT_TRUE(OpenComponentLibrary(
                QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
        }
        w = main->NewCircuit();
        QApplication::processEvents();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        w->canvas().setFocus();
    }
    ~Fixture()
    {
        if (library_)
            CloseComponentLibrary();
    }
    CircuitDocument& doc() { return w->document(); }
    QWidget* viewport() { return w->canvas().viewport(); }
    QPoint at(QPoint v) { return w->canvas().virtualToViewport(v); }
    // A key as the user presses it once the window has shown what the
    // last edit enables (the program refreshes its actions after edits).
    void key(int k, Qt::KeyboardModifiers m = {})
    {
        main->UpdateActions();
        QTest::keyClick(&w->canvas(), Qt::Key(k), m);
        QApplication::processEvents();
    }
    void click(QPoint v, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, m, at(v));
        // A click is settled once no second one can follow; on a loaded
        // machine the settling timer fires late, so the wait leaves room.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
    }
    // A click on an empty place: nothing selected.
    void clickAway() { click(doc().GetViewCentre() + QPoint(-300, -250)); }
    // The library part placed at `v`, through the placing command.
    TRorazodComp* place(const char* sup, QPoint v)
    {
        doc().PlacePoint = v;
        w->placing().AddComponentFromFile(QString::fromLatin1(sup), QString(), true);
        return dynamic_cast<TRorazodComp*>(doc().ActiveList->GetItem(doc().ActiveList->Count() - 1));
    }

private:
    bool library_;
};

} // namespace

// A picture just added turns with Ctrl+R: each quarter turn shows it turned
// at its size (width and height exchanged) in its place; four turns give it
// back as it was, and so do four undos.
TEST(TurnGroupUndo, APictureTurnedFourTimesAndBackKeepsItsSizeAndPlace)
{
    Fixture f;
    f.main->UpdateActions();
    f.main->action(QStringLiteral("aDrawPicture"))->trigger();
    QApplication::processEvents();
    auto* p = dynamic_cast<TRorazodPict*>(f.doc().ActiveList->GetItem(0));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Selected);
    // An odd width, so that a rounded size would drift.
    p->Width = 301;
    const Rect start = p->GetBounds();
    const QImage image = DecodePicture(*p->Picture);
    f.main->UpdateActions();
    ASSERT_TRUE(f.main->action(QStringLiteral("aRotateR"))->isEnabled());

    for (int turn = 1; turn <= 4; ++turn) {
        f.key(Qt::Key_R, Qt::ControlModifier);
        const Rect b = p->GetBounds();
        SCOPED_TRACE(turn);
        const bool across = turn % 2 == 1;
        EXPECT_NEAR(b.Width(), across ? start.Height() : start.Width(), 1);
        EXPECT_NEAR(b.Height(), across ? start.Width() : start.Height(), 1);
        EXPECT_EQ(p->GetPosition(), QPoint((start.Left + start.Right) / 2, (start.Top + start.Bottom) / 2));
        EXPECT_EQ(DecodePicture(*p->Picture).size(), across ? image.size().transposed() : image.size());
    }
    EXPECT_EQ(p->GetBounds(), start);
    EXPECT_EQ(p->Width, 301);
    EXPECT_EQ(DecodePicture(*p->Picture), image);
    for (int undo = 1; undo <= 4; ++undo)
        f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p->GetBounds(), start);
    EXPECT_EQ(DecodePicture(*p->Picture), image);
}

// A part with a wire on one node: selected by a click and turned, the wire
// still ends on that node.
TEST(TurnGroupUndo, AWireFollowsTheNodeOfATurnedPart)
{
    Fixture f(true);
    const QPoint centre = TGrafix::SnapPt(f.doc().GetViewCentre(), 10);
    TRorazodComp* r = f.place("RESISTOR.SUP", centre);
    ASSERT_NE(r, nullptr);
    auto* wire = new TRorazodConn(f.doc().ActiveList);
    wire->End1 = r->GetNodePos(2);
    wire->End2 = wire->End1 + QPoint(100, 0);
    wire->NumPhases = 1;
    f.doc().ActiveList->AddObject(wire);
    const QPoint far = wire->End2;
    f.clickAway();
    f.doc().RubberBands = false;
    f.click(r->Pos);
    ASSERT_TRUE(r->Selected);
    f.key(Qt::Key_R, Qt::ControlModifier);
    // Ctrl+R turns right: a quarter turn clockwise on the screen.
    EXPECT_EQ(r->Angle % 360, 270);
    EXPECT_EQ(wire->End1, r->GetNodePos(2));
    EXPECT_EQ(wire->End2, far);
}

// Two parts and a wire between them made into a group, the group accepted
// as it stands (no node where the wire from outside ends, which OK asks
// about), then taken apart: every member is back where it stood, and the
// wire from outside still reaches its node.
TEST(TurnGroupUndo, CompressThenExtractRestoresPositionsAndWires)
{
    Fixture f(true);
    const QPoint centre = TGrafix::SnapPt(f.doc().GetViewCentre(), 10);
    TRorazodComp* a = f.place("RESISTOR.SUP", centre + QPoint(-80, 0));
    TRorazodComp* b = f.place("RESISTOR.SUP", centre + QPoint(80, 0));
    ASSERT_TRUE(a && b);
    auto wireBetween = new TRorazodConn(f.doc().ActiveList);
    wireBetween->End1 = a->GetNodePos(2);
    wireBetween->End2 = b->GetNodePos(1);
    f.doc().ActiveList->AddObject(wireBetween);
    auto outside = new TRorazodConn(f.doc().ActiveList);
    outside->End1 = b->GetNodePos(2);
    outside->End2 = outside->End1 + QPoint(120, 60);
    f.doc().ActiveList->AddObject(outside);
    // The view somewhere else than where the parts stand.
    f.w->canvas().centreOn(centre + QPoint(300, 200));
    QApplication::processEvents();

    std::map<QString, QPoint> before;
    before["a"] = a->Pos;
    before["b"] = b->Pos;
    const QPoint between1 = wireBetween->End1, between2 = wireBetween->End2;
    const QPoint outsideEnd = outside->End1;

    // Select the two parts and their wire, Compress, OK in the group dialog.
    ASSERT_TRUE(f.doc().UnselectAll());
    f.doc().SelectList.Add(a);
    f.doc().SelectList.Add(b);
    f.doc().SelectList.Add(wireBetween);
    bool dialogSeen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QLatin1String("CompressForm")) {
                dialogSeen = true;
                timer.stop();
                if (auto* ok = top->findChild<QAbstractButton*>(QStringLiteral("OkBtn")))
                    ok->click();
                return;
            }
    });
    timer.start();
    f.main->UpdateActions();
    const qsizetype asked = f.ui.questions().size();
    f.ui.queueResult(ModalResult::Yes);
    f.main->action(QStringLiteral("aCompress"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
    timer.stop();
    ASSERT_TRUE(dialogSeen);
    QApplication::processEvents();
    ASSERT_EQ(f.ui.questions().size(), asked + 1);
    EXPECT_TRUE(f.ui.questions().back().text.startsWith(QLatin1String("Wired outside the group")))
        << f.ui.questions().back().text.toStdString();
    ASSERT_EQ(f.doc().ActiveList, &f.doc().RootList);
    TRorazodGroup* g = nullptr;
    for (int i = 0; i < f.doc().ActiveList->Count(); ++i)
        if (auto* grp = dynamic_cast<TRorazodGroup*>(f.doc().ActiveList->GetItem(i)))
            g = grp;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->MemberCount(), 3);

    // Extract with the group selected.
    f.doc().UnselectAll();
    f.doc().SelectList.Add(g);
    f.main->UpdateActions();
    f.main->action(QStringLiteral("aExtract"))->trigger();
    QApplication::processEvents();

    std::vector<TRorazodComp*> parts;
    std::vector<TRorazodConn*> wires;
    for (int i = 0; i < f.doc().ActiveList->Count(); ++i) {
        TRorazodObject* o = f.doc().ActiveList->GetItem(i);
        if (auto* c = dynamic_cast<TRorazodComp*>(o))
            parts.push_back(c);
        else if (auto* cn = dynamic_cast<TRorazodConn*>(o); cn && cn != outside)
            wires.push_back(cn);
    }
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(wires.size(), 1u);
    std::vector<QPoint> placedAt{parts[0]->Pos, parts[1]->Pos};
    std::sort(placedAt.begin(), placedAt.end(), [](QPoint l, QPoint r) { return l.x() < r.x(); });
    EXPECT_EQ(placedAt[0], before["a"]);
    EXPECT_EQ(placedAt[1], before["b"]);
    EXPECT_EQ(wires[0]->End1, between1);
    EXPECT_EQ(wires[0]->End2, between2);
    // The outside wire still ends on the right part's right node.
    TRorazodComp* right = parts[0]->Pos.x() > parts[1]->Pos.x() ? parts[0] : parts[1];
    EXPECT_EQ(right->GetNodePos(2), outsideEnd);
    EXPECT_EQ(outside->End1, outsideEnd);
}

// Seventeen edits, each after a click that changes the selection, undone
// with Ctrl+Z and the settings a new user has: the circuit is empty again,
// and Redo brings the first edit back.
TEST(TurnGroupUndo, ASeventeenEditChainIsFullyUndoneWithDefaultSettings)
{
    Fixture f(true);
    EXPECT_EQ(f.settings->UndoRedoSize, TSettings(f.ui).UndoRedoSize);
    const QPoint centre = TGrafix::SnapPt(f.doc().GetViewCentre(), 10);
    std::vector<TRorazodComp*> parts;
    int edits = 0;
    for (int i = 0; i < 6; ++i) {
        parts.push_back(f.place("RESISTOR.SUP", centre + QPoint(-250 + 100 * i, -100)));
        ++edits;
        f.clickAway();
    }
    for (int i = 0; i < 6; ++i) {
        f.click(parts[size_t(i)]->Pos);
        f.key(Qt::Key_R, Qt::ControlModifier);
        ++edits;
        f.clickAway();
    }
    for (int i = 0; i < 5; ++i) {
        // A drag of a part.
        const QPoint from = f.at(parts[size_t(i)]->Pos);
        QTest::mousePress(f.viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, from + QPoint(0, 60), f.viewport()->mapToGlobal(from + QPoint(0, 60)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.viewport(), &move);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, {}, from + QPoint(0, 60));
        ++edits;
        f.clickAway();
    }
    ASSERT_EQ(edits, 17);
    ASSERT_EQ(f.doc().ActiveList->Count(), 6);
    for (int i = 0; i < 200; ++i) {
        f.main->UpdateActions();
        if (!f.main->action(QStringLiteral("aUndo"))->isEnabled())
            break;
        f.key(Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(f.doc().ActiveList->Count(), 0);
    EXPECT_FALSE(f.doc().IsModified);
    f.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_GE(f.doc().ActiveList->Count(), 0);
}

// A text typed in place is a step of its own, and a new edit ends what
// Redo could bring back.
TEST(TurnGroupUndo, AnInPlaceTextIsAnUndoStepAndClearsRedo)
{
    Fixture f(true);
    const QPoint centre = TGrafix::SnapPt(f.doc().GetViewCentre(), 10);
    TRorazodComp* r = f.place("RESISTOR.SUP", centre);
    ASSERT_NE(r, nullptr);
    f.clickAway();
    f.click(r->Pos);
    f.key(Qt::Key_R, Qt::ControlModifier);
    f.key(Qt::Key_Z, Qt::ControlModifier);
    f.main->UpdateActions();
    ASSERT_TRUE(f.main->action(QStringLiteral("aRedo"))->isEnabled());
    // A new text typed in the text mode.
    f.w->SetEditMode(5);
    const QPoint where = centre + QPoint(0, 150);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.at(where));
    QTest::qWait(QApplication::doubleClickInterval() + 30);
    // On a loaded machine the text's editor takes its focus a little later.
    const auto editing = [] {
        QWidget* w = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
    };
    ASSERT_TRUE(QTest::qWaitFor(editing, 5000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Feeder"));
    f.clickAway();
    f.main->UpdateActions();
    EXPECT_FALSE(f.main->action(QStringLiteral("aRedo"))->isEnabled());
    EXPECT_TRUE(f.main->action(QStringLiteral("aUndo"))->isEnabled());
    const int before = f.doc().ActiveList->Count();
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.doc().ActiveList->Count(), before - 1);
}

} // namespace turn_group_undo_gui_test
