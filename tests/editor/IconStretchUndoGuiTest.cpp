// Undo and redo of a vector icon stretched with the mouse: the selection
// frame, which the hit test and the drawing of the selection use, follows
// the icon back and forth.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "model/Components.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace icon_stretch_undo_gui_test {

using namespace rz;

namespace {

// A canvas at 100 % scrolled to the circuit's top-left corner, so that
// viewport pixels are virtual units.
struct Window {
    ScriptedUiServices ui;
    CircuitCanvas canvas{std::make_unique<CircuitDocument>(ui)};
    CircuitDocument& doc = canvas.document();
    QWidget& viewport = *canvas.viewport();
    EditingCalls calls;
    CircuitMouse* mouse = new CircuitMouse(canvas, calls);

    Window()
    {
        canvas.resize(640, 480);
        canvas.show();
        canvas.scrollTo({0, 0});
    }
    ~Window() { delete mouse; }

    void hover(QPoint pos)
    {
        QMouseEvent e(QEvent::MouseMove, pos, viewport.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&viewport, &e);
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&viewport, Qt::LeftButton, {}, from);
        QMouseEvent e(QEvent::MouseMove, to, viewport.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&viewport, &e);
        QTest::mouseRelease(&viewport, Qt::LeftButton, {}, to);
    }
};

QPoint centreOf(const Rect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

} // namespace

TEST(IconStretchUndo, UndoAndRedoGiveTheFrameOfTheIconAsItIsThen)
{
    Window w;
    auto* c = new TRorazodComp(w.doc.ActiveList);
    c->Pos = {300, 300};
    c->Image.EditIcon().IsVector = true;
    c->Image.EditIcon().BRect = {-20, -10, 20, 10};
    w.doc.ActiveList->AddObject(c);
    w.doc.SelectComponent(c, false);
    const TRorazodSelectList& sel = w.doc.SelectList;
    const Rect plain = c->GetBounds();
    ASSERT_EQ(sel.FrameRect, plain);

    const QPoint corner = centreOf(c->GetHandleRect(2));
    w.hover(corner);
    w.drag(corner, {340, 330});
    ASSERT_EQ(w.doc.UndoRedo->UndoHead()->Kind, ukResizeComponent);
    const Rect stretched = c->GetBounds();
    ASSERT_NE(stretched, plain);
    EXPECT_EQ(sel.FrameRect, stretched);

    w.doc.Undo();
    EXPECT_EQ(c->Image.ScaleIconX, 1);
    EXPECT_EQ(sel.FrameRect, plain);
    // The polygon is what the hit test asks: a click where only the
    // stretched icon reached is no longer on the selection.
    EXPECT_FALSE(TGrafix::PtInPoly(QPoint(335, 325), sel.FramePoly));
    EXPECT_TRUE(TGrafix::PtInPoly(QPoint(315, 305), sel.FramePoly));

    w.doc.Redo();
    EXPECT_EQ(sel.FrameRect, stretched);
    EXPECT_TRUE(TGrafix::PtInPoly(QPoint(335, 325), sel.FramePoly));
}

} // namespace icon_stretch_undo_gui_test
