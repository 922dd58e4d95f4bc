// Rubber-band drawing needs fonts for its texts, so these run with a
// (headless) application.
#include "editor/Grafix.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace grafix_gui_test {

using namespace rz;

namespace {

// A background with stripes and a block of colour, so that a drawing that
// does not cancel out shows on some pixel.
QImage background()
{
    QImage img(240, 160, QImage::Format_RGB32);
    img.fill(QColor(230, 230, 215));
    QPainter p(&img);
    for (int x = 0; x < 240; x += 7)
        p.fillRect(x, 0, 3, 160, QColor(40, 120, 200));
    p.fillRect(60, 40, 90, 60, QColor(200, 40, 60));
    return img;
}

// Draws once on a fresh painter (as each paint of a drag loop does), checks
// the canvas changed, draws again and checks it is back.
void expectDrawnTwiceRestores(const char* name, const std::function<void(TGrafix&)>& draw)
{
    SCOPED_TRACE(name);
    QImage img = background();
    const QImage before = img.copy();
    for (int pass = 0; pass < 2; ++pass) {
        QPainter p(&img);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        TGrafix g(&p, 240, 160);
        g.SetVirtualRect(Rect{0, 0, 480, 320});
        g.SetBackground(QColor(230, 230, 215));
        g.SetPenMode(pmNotXor);
        g.PenColor(Qt::black);
        draw(g);
        p.end();
        if (pass == 0) {
            EXPECT_NE(img, before);
        }
    }
    EXPECT_EQ(img, before);
}

} // namespace

TEST(GrafixGui, XorTextDrawnTwiceRestoresTheCanvas)
{
    for (int angle : {0, 90, 180, 270, 30}) {
        const std::string name = "angle " + std::to_string(angle);
        expectDrawnTwiceRestores(name.c_str(), [angle](TGrafix& g) {
            g.PenColor(QColor(0, 128, 0));
            g.XORText({240, 160}, QStringLiteral("Rubber band 123"), angle);
        });
    }
    // The canvas font comes back unscaled.
    QImage img = background();
    QPainter p(&img);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    TGrafix g(&p, 240, 160);
    g.SetVirtualRect(Rect{0, 0, 120, 80});
    g.XORText({60, 40}, QStringLiteral("x"), 0);
    EXPECT_EQ(g.FontSize(), 12);
}

TEST(GrafixGui, NotXorFiguresDrawnTwiceRestoreTheCanvas)
{
    expectDrawnTwiceRestores("frame", [](TGrafix& g) { g.FrameRect(Rect{20, 20, 300, 200}); });
    expectDrawnTwiceRestores("filled rectangle", [](TGrafix& g) {
        g.BackColor(Qt::yellow);
        g.DrawRect(Rect{20, 20, 300, 200});
    });
    expectDrawnTwiceRestores("turned ellipse", [](TGrafix& g) {
        g.SetBrushStyle(BrushStyle::Clear);
        g.DrawEllipse(Rect{60, 60, 400, 240}, 35);
    });
    expectDrawnTwiceRestores("turned rounded rectangle", [](TGrafix& g) {
        g.DrawRotRoundRect(Rect{60, 60, 400, 240}, 20, 30);
    });
    expectDrawnTwiceRestores("node connection", [](TGrafix& g) { g.DrawNodeConn({10, 300}, {460, 30}); });
    expectDrawnTwiceRestores("arrow", [](TGrafix& g) {
        const std::array<QPoint, 2> ends{QPoint(30, 30), QPoint(400, 250)};
        const std::array<uint8_t, 2> styles{3, 6};
        const std::array<int, 2> sizes{20, 8};
        g.DrawArrow(ends, styles, sizes);
    });
    expectDrawnTwiceRestores("wide dashed polyline", [](TGrafix& g) {
        g.PenWidth(3);
        g.SetPenStyle(PenStyle::Dash);
        const std::array<QPoint, 4> pts{QPoint(10, 10), QPoint(470, 20), QPoint(240, 310), QPoint(10, 10)};
        g.DrawPolyLine(pts);
    });
    expectDrawnTwiceRestores("picture", [](TGrafix& g) {
        QImage pic(16, 8, QImage::Format_RGB32);
        pic.fill(QColor(10, 200, 90));
        pic.setPixel(3, 3, qRgb(255, 255, 0));
        g.DrawPicture({240, 160}, 120, pic);
    });
}

}  // namespace grafix_gui_test
