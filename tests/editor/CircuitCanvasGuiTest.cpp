// The circuit window's drawing surface without a screen: scroll ranges that
// span the drawing area, the view following the scroll bars and the
// document, the pixel and virtual mapping, and the overlay.
#include "services/ScriptedUiServices.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace circuit_canvas_gui_test {

using namespace rz;

namespace {

// Shows a canvas of a given size and paints its viewport into an image, so that the tests can
// check scroll bars, coordinate mapping and drawn pixels without a screen. The drawing area is
// 10000 units a side; scroll positions are in pixels and the view in units, so the two agree at
// 100 % zoom alone. The services object comes before the canvas because the document inside the
// canvas is built on it.
struct Canvas {
    ScriptedUiServices ui;
    CircuitCanvas canvas{std::make_unique<CircuitDocument>(ui)};
    explicit Canvas(QSize viewport = {400, 300})
    {
        canvas.resize(viewport);
        canvas.show();
    }
    QImage render()
    {
        QImage img(canvas.viewport()->size(), QImage::Format_RGB32);
        QPainter p(&img);
        canvas.paintViewport(p, img.rect());
        return img;
    }
};

} // namespace

TEST(CircuitCanvas, ScrollRangesSpanTheDrawingAreaAndTheViewFollows)
{
    Canvas c;
    CircuitCanvas& cv = c.canvas;
    const QSize vp = cv.viewport()->size();
    // A scroll bar ends where the viewport's far edge meets the area's edge, hence the area less
    // the viewport.
    EXPECT_EQ(cv.horizontalScrollBar()->maximum(), 10000 - vp.width());
    EXPECT_EQ(cv.verticalScrollBar()->maximum(), 10000 - vp.height());

    cv.scrollTo({1000, 2000});
    EXPECT_EQ(cv.scrollPos(), QPoint(1000, 2000));
    EXPECT_EQ(cv.view().ViewRect().Left, 1000);
    EXPECT_EQ(cv.view().ViewRect().Top, 2000);
    EXPECT_EQ(cv.document().ViewTopLeft, QPoint(1000, 2000));
    EXPECT_EQ(cv.viewportToVirtual({10, 20}), QPoint(1010, 2020));
    EXPECT_EQ(cv.virtualToViewport({1010, 2020}), QPoint(10, 20));

    // Past the end the scroll bar stops and the view ends at the area's edge.
    cv.scrollTo({20000, 0});
    EXPECT_EQ(cv.view().ViewRect().Right, 10000);

    // The part outside the area is held at 0 while the other coordinate is followed.
    cv.scrollToVirtual({-50, 700});
    EXPECT_EQ(cv.scrollPos(), QPoint(0, 700));
    EXPECT_EQ(cv.view().ViewRect().Left, 0);

    // At 200 % two pixels make one unit.
    cv.setZoomPercent(200);
    EXPECT_EQ(cv.horizontalScrollBar()->maximum(), 20000 - vp.width());
    cv.scrollTo({4000, 4000});
    // (4000 + 10) / 2 = 2005.
    EXPECT_EQ(cv.viewportToVirtual({10, 10}), QPoint(2005, 2005));
    EXPECT_EQ(cv.view().ViewRect().Left, 2000);
}

TEST(CircuitCanvas, DocumentMovesTheViewAndZoom)
{
    Canvas c;
    CircuitCanvas& cv = c.canvas;
    CircuitDocument& doc = cv.document();
    // The document is moved first, and the scroll bars are compared after its Repaint.
    doc.ScrollToView({3000, 4000});
    doc.Repaint();
    EXPECT_EQ(cv.scrollPos(), QPoint(3000, 4000));
    doc.ZoomFactor = 0.5;
    doc.Repaint();
    // 10000 units at half size take 5000 pixels.
    EXPECT_EQ(cv.view().DrawAreaSide(), 5000);
    EXPECT_EQ(cv.horizontalScrollBar()->maximum(), 5000 - cv.viewport()->width());
}

TEST(CircuitCanvas, OverlayIsPaintedAndClearedInVirtualUnits)
{
    Canvas c;
    CircuitCanvas& cv = c.canvas;
    cv.scrollTo({500, 500});
    cv.setOverlay([](TGrafix& g) {
        g.PenColor(Qt::red);
        g.BackColor(Qt::red);
        g.SetBrushStyle(BrushStyle::Solid);
        g.DrawRect(Rect{600, 600, 640, 640});
    });
    EXPECT_TRUE(cv.hasOverlay());
    QImage img = c.render();
    // Scrolled to 500, the square from 600 to 640 covers pixels 100 to 140, so 120 lies inside it
    // and 50 outside.
    EXPECT_EQ(QColor(img.pixel(120, 120)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(50, 50)), QColor(Qt::white));
    cv.clearOverlay();
    img = c.render();
    EXPECT_EQ(QColor(img.pixel(120, 120)), QColor(Qt::white));
}

}  // namespace circuit_canvas_gui_test
