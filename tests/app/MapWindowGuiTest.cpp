// The map window of the program, offscreen: blank without a circuit, only
// the frame for a circuit of texts and shapes, a frame dragged past the
// lower right stopping at the corner with the circuit view following,
// Escape, and the check mark of "Map Window".
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/MapForm.h"
#include "model/Components.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace map_window_gui_test {

using namespace rz;

namespace {

// The windows object is built on the main window and must not outlive it. It is made once the main
// window is shown and released in the destructor, before the harness takes the main window down.
struct Fixture : apptest::MainWindowHarness {
    std::unique_ptr<SingletonWindows> windows;
    Fixture()
    {
        show(1000, 760);
        windows = std::make_unique<SingletonWindows>(*main);
    }
    ~Fixture() { windows.reset(); }
    // Dereferences without a check, so it may only be used while `windows` exists. The first test
    // asserts that the pointer is set.
    TMapForm& map() { return *Singletons().Map; }
    // Pending events are handled first, so the picture shows the current state. RGB32 has no
    // transparency, which lets the pixels be compared with plain colours. The picture is also kept
    // as a file among the test's output for looking at.
    QImage image(const char* name)
    {
        QApplication::processEvents();
        QImage im = map().grab().toImage().convertToFormat(QImage::Format_RGB32);
        im.save(QString::fromStdString((testsupport::binaryDir() / name).string()));
        return im;
    }
};

int count(const QImage& im, QColor c)
{
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            n += QColor(im.pixel(x, y)) == c;
    return n;
}

// Builds the move by hand with the left button held, as in a drag: no button changes in the event
// itself, but one is down. It is sent straight to the widget, so positions far outside it arrive
// too.
void move(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &e);
}

const QColor kLime(0, 255, 0);

} // namespace

TEST(MapWindow, BlankWithoutACircuitAndTheCheckMarkFollowsIt)
{
    Fixture f;
    ASSERT_NE(Singletons().Map, nullptr);
    EXPECT_FALSE(f.main->missingActions().contains(QStringLiteral("aMapWindow")));
    f.main->UpdateActions();
    EXPECT_FALSE(f.action("aMapWindow")->isEnabled()) << "no circuit";
    // Shown directly, because its action is disabled without a circuit. The check mark must follow
    // the window's visibility, however it was opened or closed.
    f.map().show();
    ASSERT_TRUE(f.map().isVisible());
    EXPECT_TRUE(f.action("aMapWindow")->isChecked());
    const QImage blank = f.image("map_blank.png");
    EXPECT_EQ(count(blank, kLime), 0);
    EXPECT_EQ(count(blank, Qt::black), 0);
    QTest::mousePress(&f.map(), Qt::LeftButton, {}, f.map().rect().center());
    EXPECT_FALSE(f.map().Dragging()) << "no circuit: the mouse is ignored";
    QTest::mouseRelease(&f.map(), Qt::LeftButton, {}, f.map().rect().center());
    f.map().close();
    EXPECT_FALSE(f.map().isVisible());
    EXPECT_FALSE(f.action("aMapWindow")->isChecked());
}

TEST(MapWindow, TextsAndShapesLeaveOnlyTheFrame)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    f.main->UpdateActions();
    CircuitDocument& doc = w->document();
    // The text is placed at the middle of what the circuit window shows, converted from viewport
    // pixels to circuit coordinates.
    const QPoint mid = w->canvas().viewportToVirtual(w->canvas().viewport()->rect().center());
    auto* t = new TRorazodText(doc.ActiveList);
    t->Position = mid;
    doc.ActiveList->AddObject(t);
    auto* s = new TRorazodShape(doc.ActiveList);
    doc.ActiveList->AddObject(s);
    f.action("aMapWindow")->trigger();
    // Objects put straight into the list are followed by an explicit refresh, so the picture is
    // sure to include them.
    f.map().RefreshMap();
    const QImage frameOnly = f.image("map_frame_only.png");
    EXPECT_GT(count(frameOnly, kLime), 4);
    EXPECT_EQ(count(frameOnly, Qt::black), 0);

    // A component and a wire are drawn in black.
    auto* c = new TRorazodComp(doc.ActiveList);
    c->Pos = QPoint(2000, 2000);
    doc.ActiveList->AddObject(c);
    f.map().RefreshMap();
    // Black appearing now also shows that the zero above came from leaving texts and shapes out,
    // not from a map that draws no black at all.
    EXPECT_GT(count(f.image("map_component.png"), Qt::black), 0);
}

TEST(MapWindow, DraggingPastTheCornerStopsThereAndEscapeRestores)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    f.main->UpdateActions();
    f.action("aMapWindow")->trigger();
    TMapForm& m = f.map();
    m.RefreshMap();
    const Rect start = m.MapRect();
    ASSERT_FALSE(start.IsEmpty());
    // The centre of the frame in circuit coordinates, converted to a pixel of the map, so that the
    // press lands inside the frame and starts a drag.
    const QPoint inside = m.ToMap(QPoint((start.Left + start.Right) / 2, (start.Top + start.Bottom) / 2));
    QTest::mousePress(&m, Qt::LeftButton, {}, inside);
    ASSERT_TRUE(m.Dragging());
    // Both targets lie far past the corner, so the second move also checks that a frame already
    // stopped there stays.
    move(&m, inside + QPoint(2000, 2000));
    move(&m, inside + QPoint(4000, 4000));
    // One size serves both directions, since the width is used for the bottom edge as well.
    const int size = m.MapWorld().Width();
    EXPECT_EQ(m.MapRect().Right, size);
    EXPECT_EQ(m.MapRect().Bottom, size);
    QTest::mouseRelease(&m, Qt::LeftButton, {}, inside + QPoint(4000, 4000));
    EXPECT_FALSE(m.Dragging());
    const Rect view = w->canvas().view().ViewRect();
    // The frame must meet the corner exactly, while the circuit's view may differ by up to 10
    // units.
    EXPECT_NEAR(view.Right, size, 10) << "the circuit view followed to the corner";
    EXPECT_NEAR(view.Bottom, size, 10);
    f.image("map_corner.png");

    const Rect before = m.MapRect();
    const QPoint at = m.ToMap(QPoint((before.Left + before.Right) / 2, (before.Top + before.Bottom) / 2));
    QTest::mousePress(&m, Qt::LeftButton, {}, at);
    // The frame sits in the lower right corner, so only a move up and to the left can shift it.
    move(&m, at - QPoint(30, 30));
    // Had the frame not moved, the check after Escape would pass without proving anything.
    ASSERT_NE(m.MapRect(), before);
    QTest::keyClick(&m, Qt::Key_Escape);
    EXPECT_FALSE(m.Dragging());
    EXPECT_EQ(m.MapRect(), w->canvas().view().ViewRect()) << "the frame is the circuit's view again";
}

TEST(MapWindow, HiddenWithTheLastCircuitWindow)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    f.main->UpdateActions();
    f.action("aMapWindow")->trigger();
    ASSERT_TRUE(f.map().isVisible());
    w->close();
    // Lets whatever the closing has posted run before the map is looked at.
    QApplication::processEvents();
    EXPECT_FALSE(f.map().isVisible());
    EXPECT_FALSE(f.action("aMapWindow")->isChecked());
}

TEST(MapWindow, PinchZoomsAndPanScrollsTheCircuit)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    QApplication::processEvents();
    CircuitCanvas& canvas = w->canvas();
    QWidget* vp = canvas.viewport();
    // The event holds only pointers to its gestures, so the gesture objects must live until
    // sendEvent() has returned. That call delivers at once, which makes local variables enough.
    QPinchGesture pinch;
    // The flag tells the receiver that the scale is what changed. A factor of 1.5 on a new window
    // at 100 percent gives 150.
    pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    pinch.setScaleFactor(1.5);
    // A pinch gives its centre in screen coordinates, hence the mapping from the viewport.
    pinch.setCenterPoint(QPointF(vp->mapToGlobal(vp->rect().center())));
    QGestureEvent zoom(QList<QGesture*>{&pinch});
    QApplication::sendEvent(vp, &zoom);
    EXPECT_EQ(canvas.view().RoundedZoomPercent(), 150);
    const Rect before = canvas.view().ViewRect();
    QPanGesture pan;
    // The step of a pan is its offset less the last one, here (-40, -30). The content moves left
    // and up, so the left and top edges of the visible part grow.
    pan.setLastOffset(QPointF(0, 0));
    pan.setOffset(QPointF(-40, -30));
    QGestureEvent move(QList<QGesture*>{&pan});
    QApplication::sendEvent(vp, &move);
    const Rect after = canvas.view().ViewRect();
    EXPECT_GT(after.Left, before.Left) << "dragging the content left shows more to the right";
    EXPECT_GT(after.Top, before.Top);
}

TEST(MapWindow, FrameIsPushedBackInside)
{
    struct Case {
        Rect in, out;
    };
    // The frame is shifted and keeps its size. The first is 5 too far left and moves right by 5.
    // The second is 50 past the right and 3 above the top, so it moves by -50 and +3. The third is
    // 1150 wide, more than the 1000 there is: the right and bottom edges are kept at 1000, and the
    // left and top become 1000 - 1150 = -150.
    for (const Case k : {Case{{-5, 10, 95, 60}, {0, 10, 100, 60}}, Case{{950, -3, 1050, 97}, {900, 0, 1000, 100}},
                         Case{{-50, -50, 1100, 1100}, {-150, -150, 1000, 1000}}})
        EXPECT_EQ(ClampFrame(k.in, 1000), k.out);
}

} // namespace map_window_gui_test
