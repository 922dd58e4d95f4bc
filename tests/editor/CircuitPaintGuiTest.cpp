// Painting a circuit window without a screen: a small circuit against its
// reviewed picture, the selection frame's rule, the picture cut at the
// circuit area's edge as well-formed SVG, and the clipboard picture.
#include "services/ScriptedUiServices.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Icon.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

namespace circuit_paint_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

// Members are built in this order: the services, then the canvas with a document made on them,
// then a reference to that same document. Reordering them would use one of them before it exists.
struct Window {
    ScriptedUiServices ui;
    CircuitCanvas canvas{std::make_unique<CircuitDocument>(ui)};
    CircuitDocument& doc = canvas.document();
    explicit Window(QSize viewport = {240, 160})
    {
        canvas.resize(viewport);
        canvas.show();
    }
    QImage render()
    {
        // QImage leaves its pixels unset, so paintViewport has to fill the whole rectangle; a spot
        // it missed would hold arbitrary colours and upset both the golden comparison and the lime
        // count.
        QImage img(canvas.viewport()->size(), QImage::Format_RGB32);
        QPainter p(&img);
        canvas.paintViewport(p, img.rect());
        return img;
    }
    // A resistor-like vector icon: a framed body between two leads.
    TRorazodComp* comp(QPoint pos, ObjClass cls = ObjClass::Comp, bool vector = true)
    {
        auto* c = new TRorazodComp(cls, doc.ActiveList);
        c->Pos = pos;
        c->SetNodeCount(2);
        // Nodes are numbered from 1 and placed relative to Pos: with Pos at 5000, 5040 the ends
        // lie at x = 4980 and 5020, which is where a wire has to meet them.
        c->GetNode(1)->Position = {-20, 0};
        c->GetNode(2)->Position = {20, 0};
        if (vector) {
            c->Image.EditIcon().SetVectorMode(true);
            auto shape = [&](uint8_t kind, std::vector<QPoint> pts, int32_t colour, int32_t brush) {
                auto s = std::make_unique<TIconShape>();
                s->Kind = kind;
                s->Points = std::move(pts);
                s->Color = colour;
                s->BrushColor = brush;
                c->Image.EditIcon().Elements.Add(std::move(s));
            };
            shape(0, {{-20, 0}, {-10, 0}}, 0x000000, 0);
            shape(1, {{-10, -5}, {10, 5}, {0, 0}, {4, 0}}, 0x800000, 0x00FFFF);
            shape(0, {{10, 0}, {20, 0}}, 0x000000, 0);
        }
        doc.ActiveList->AddObject(c);
        return c;
    }
    TRorazodConn* wire(QPoint a, QPoint b)
    {
        auto* w = new TRorazodConn(doc.ActiveList);
        w->End1 = a;
        w->End2 = b;
        doc.ActiveList->AddObject(w);
        return w;
    }
};

int countColour(const QImage& img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += QColor(img.pixel(x, y)) == c;
    return n;
}

} // namespace

TEST(CircuitPaint, SmallCircuitMatchesItsPicture)
{
    Window w;
    w.canvas.setGridOn(true);
    w.comp({5000, 5040});
    TRorazodComp* selected = w.comp({5100, 5040});
    // Runs from the right node of the first component, 5000 + 20, to the left node of the second,
    // 5100 - 20.
    w.wire({5020, 5040}, {5080, 5040});
    w.wire({5120, 5040}, {5120, 5100});
    w.doc.SelectList.Add(selected);
    w.canvas.scrollTo({4940, 4980});
    compareWithGolden(w.render(), "circuit.png");
}

TEST(CircuitPaint, FrameAroundASelectedComponentButNotAThreePhaseLine)
{
    const QColor lime(0, 255, 0);
    for (ObjClass cls : {ObjClass::Comp, ObjClass::Line3}) {
        Window w;
        w.canvas.scrollTo({4900, 4900});
        // No vector icon is built, so the two rounds differ in the class alone and a difference in
        // lime pixels comes from the frame rule.
        TRorazodComp* c = w.comp({5000, 5000}, cls, false);
        w.doc.SelectList.Add(c);
        const int frame = countColour(w.render(), lime);
        if (cls == ObjClass::Comp)
            EXPECT_GT(frame, 100);
        else
            EXPECT_EQ(frame, 0);
    }
}

// The picture is the frame asked for, also where it reaches past the
// circuit area's edge: what is drawn there (a sign of a node on the edge)
// belongs to it.
TEST(CircuitPaint, MetafileTakesItsWholeFrameAndIsWellFormed)
{
    Window w;
    // The left node lands at 10 - 20 = -10, just past the edge at 0, and the wire crosses the edge
    // as well, so both reach outside the area.
    w.comp({10, 40});
    w.wire({-200, 40}, {200, 40});
    // The frame is 300 - (-300) = 600 wide and 100 - (-100) = 200 high, which gives the viewBox
    // below. The name carries <, & and > because unescaped they could break the XML.
    const QByteArray svg =
        w.canvas.makeMetafile(*w.doc.ActiveList, Rect{-300, -100, 300, 100}, QStringLiteral("net.qcp <a&b>"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 600 200\"")) << svg.left(400).constData();
    EXPECT_TRUE(svg.contains("net.qcp &lt;a&amp;b&gt;"));
    TempDir dir;
    writeFile(dir / "cut.svg", svg.toStdString());
    std::string out;
    // Needs xmllint on the machine; its output is shown when the exit code is not 0.
    EXPECT_EQ(runCommand({"xmllint", "--noout", (dir / "cut.svg").string()}, &out), 0) << out;
}

TEST(CircuitPaint, CopyGraphicsPutsSvgAndPngOnlyForASelection)
{
    Window w;
    // The clipboard is shared by the whole application, so a picture left by another test has to
    // go before the empty selection is tried.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(w.canvas.copyGraphics(QStringLiteral("c")));
    const QMimeData* before = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!before || !before->hasImage());

    w.doc.SelectList.Add(w.comp({5000, 5000}));
    ASSERT_TRUE(w.canvas.copyGraphics(QStringLiteral("c")));
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->data(QStringLiteral("image/svg+xml")).startsWith("<?xml"));
    // The cast gives a null image when the clipboard holds none, and its size of 0 x 0 then fails
    // the comparison with the frame, which expects one pixel per unit.
    const QImage png = qvariant_cast<QImage>(mime->imageData());
    const Rect frame = w.canvas.drawnFrame(w.doc.SelectList);
    EXPECT_EQ(png.size(), QSize(frame.Width(), frame.Height()));
    // The frame holds the selection's own.
    const Rect own = w.doc.SelectList.FrameRect;
    EXPECT_LE(frame.Left, own.Left);
    EXPECT_GE(frame.Right, own.Right);
}

}  // namespace circuit_paint_gui_test
