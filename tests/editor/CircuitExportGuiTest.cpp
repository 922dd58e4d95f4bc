// Pictures of a circuit window for the outside world: the SVG file of the
// selection or of the whole level, and printing at one millimetre a circuit
// unit, measured on the rendered page.
#include "editor/gui/CircuitWindow.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/decorations/Shape.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rz;
using namespace testsupport;

struct ExportWindow {
    TempDir dir;
    ScriptedUiServices ui;
    TSettings settings{ui};
    CircuitWindowHost host;
    CircuitWindow* w;
    ExportWindow() : w(new CircuitWindow(host, ui, settings)) {}
    ~ExportWindow() { delete w; }

    TRorazodShape* rectangle(QPoint a, QPoint b)
    {
        auto* s = new TRorazodShape(w->document().ActiveList);
        w->document().ActiveList->AddObject(s);
        s->ShapeKind = TRorazodShape::skRectangle;
        s->SetPoint(1, a);
        s->SetPoint(2, b);
        return s;
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

// The width and height of the picture's view box.
QSize svgSize(const QString& file)
{
    const QString text = QString::fromStdString(readFile(file.toStdString()));
    const auto m = QRegularExpression(QStringLiteral("viewBox=\"[-\\d.]+ [-\\d.]+ ([\\d.]+) ([\\d.]+)\"")).match(text);
    return m.hasMatch() ? QSize(int(m.captured(1).toDouble()), int(m.captured(2).toDouble())) : QSize();
}

// Dark pixels of an SVG picture rendered at one unit a pixel.
int darkPixels(const QByteArray& svg)
{
    QSvgRenderer r(svg);
    const QRectF box = r.viewBoxF();
    QImage img(std::max(1, int(std::ceil(box.width()))), std::max(1, int(std::ceil(box.height()))),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r.render(&p);
    p.end();
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 160;
    return dark;
}

// What is drawn past the objects' own frame (node signs past an icon's
// edge, a caption beside it) is in the saved picture: framed by everything
// drawn it holds what the same objects give in a far wider frame.
TEST(Circuit_export, TheSavedPictureHoldsEverythingDrawn)
{
    ExportWindow e;
    auto* c = new TRorazodComp(e.w->document().ActiveList);
    e.w->document().ActiveList->AddObject(c);
    c->Pos = {300, 300};
    c->SetNodeCount(2);
    for (int n = 1; n <= 2; ++n) {
        TNode* node = c->GetNode(n);
        node->Enabled = true;
        node->NumPhases = 1;
        node->Position = {n == 1 ? -20 : 20, 0};
        node->Ground = uint8_t(n == 1 ? 3 : 4);  // signs pointing left and right
    }
    c->Caption = QStringLiteral("a caption that runs far past the icon");
    c->CapPos = {-10, -40};
    // A turned caption below, drawn through the painter's rotation.
    auto* d = new TRorazodComp(e.w->document().ActiveList);
    e.w->document().ActiveList->AddObject(d);
    d->Pos = {300, 500};
    d->Caption = QStringLiteral("turned far down the page");
    d->CapAngl = 270;
    d->CapPos = {0, 30};
    TRorazodShape* box = e.rectangle({200, 380}, {320, 420});
    box->ArrowStyle2 = 1;

    const QByteArray wide = e.w->MakeMetafile(*e.w->document().ActiveList, Rect{0, 0, 800, 800});
    ASSERT_TRUE(e.w->SaveMetafile(e.path("drawn.svg")));
    const QByteArray saved = QByteArray::fromStdString(readFile(e.dir / "drawn.svg"));
    const int all = darkPixels(wide);
    ASSERT_GT(all, 200);
    EXPECT_NEAR(darkPixels(saved), all, all / 100);
    // And no wider than what is drawn: a few units of margin.
    const QSize size = svgSize(e.path("drawn.svg"));
    EXPECT_LT(size.width(), 400);
    EXPECT_LT(size.height(), 500);
}

// A picture named by a loop of links has no file to go to.
TEST(Circuit_export, APictureOntoALoopOfLinksIsRefused)
{
    ExportWindow e;
    e.rectangle({100, 100}, {200, 150});
    std::filesystem::create_symlink("loop.svg", e.dir / "loop.svg");
    EXPECT_FALSE(e.w->SaveMetafile(e.path("loop.svg")));
    EXPECT_TRUE(std::filesystem::is_symlink(e.dir / "loop.svg"));
}

TEST(Circuit_export, NothingSelectedSavesTheLevelASelectionOnlyItself)
{
    ExportWindow e;
    TRorazodShape* first = e.rectangle({100, 100}, {200, 150});
    e.rectangle({1000, 1000}, {1100, 1050});
    ASSERT_TRUE(e.w->SaveMetafile(e.path("all.svg")));
    EXPECT_EQ(e.w->document().SelectList.Count(), 0);
    EXPECT_EQ(runCommand({"xmllint", "--noout", (e.dir / "all.svg").string()}), 0);
    const QSize all = svgSize(e.path("all.svg"));
    EXPECT_GE(all.width(), 1000);

    e.w->document().SelectList.Add(first);
    ASSERT_TRUE(e.w->SaveMetafile(e.path("one.svg")));
    EXPECT_EQ(e.w->document().SelectList.Count(), 0);
    const QSize one = svgSize(e.path("one.svg"));
    EXPECT_GE(one.width(), 100);
    EXPECT_LT(one.width(), 200);
}

TEST(Circuit_export, APrintedRectangleMeasuresInMillimetres)
{
    ExportWindow e;
    QPrinter empty;
    empty.setOutputFormat(QPrinter::PdfFormat);
    empty.setOutputFileName(e.path("empty.pdf"));
    EXPECT_FALSE(e.w->PrintCircuit(empty));

    e.rectangle({100, 100}, {200, 150});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(e.path("page.pdf"));
    ASSERT_TRUE(e.w->PrintCircuit(printer));
    EXPECT_EQ(e.w->document().SelectList.Count(), 1);

    // 254 dots an inch: ten pixels a millimetre.
    ASSERT_EQ(runCommand({"pdftoppm", "-r", "254", "-gray", "-singlefile", (e.dir / "page.pdf").string(),
                          (e.dir / "page").string()}),
              0);
    const std::string pgm = readFile(e.dir / "page.pgm");
    int width = 0, height = 0, maxval = 0, used = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &used), 3);
    const unsigned char* px = reinterpret_cast<const unsigned char*>(pgm.data()) + used + 1;
    ASSERT_GE(pgm.size(), size_t(used + 1) + size_t(width) * size_t(height));
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (px[size_t(y) * size_t(width) + size_t(x)] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    EXPECT_NEAR((right - left) / 10.0, 100, 1.0);
    EXPECT_NEAR((bottom - top) / 10.0, 50, 1.0);
}

// A drawing wider than the page is printed whole: scaled down until it fits,
// its proportions kept, every part of it on the page.
TEST(Circuit_export, AWideDrawingIsFittedToThePage)
{
    ExportWindow e;
    e.rectangle({100, 100}, {600, 150});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setOutputFileName(e.path("wide.pdf"));
    ASSERT_TRUE(e.w->PrintCircuit(printer));
    ASSERT_EQ(runCommand({"pdftoppm", "-r", "100", "-gray", "-singlefile", (e.dir / "wide.pdf").string(),
                          (e.dir / "wide").string()}),
              0);
    const std::string pgm = readFile(e.dir / "wide.pgm");
    int width = 0, height = 0, maxval = 0, used = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &used), 3);
    const unsigned char* px = reinterpret_cast<const unsigned char*>(pgm.data()) + used + 1;
    ASSERT_GE(pgm.size(), size_t(used + 1) + size_t(width) * size_t(height));
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (px[size_t(y) * size_t(width) + size_t(x)] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    // 500 by 50 mm: ten to one, and both long sides on the page.
    EXPECT_NEAR(double(right - left) / (bottom - top), 10.0, 0.3);
    EXPECT_LT(right, width - 1);
    EXPECT_GT(right - left, width / 2);
    // A drawing that fits keeps its millimetres.
    EXPECT_EQ(PrintPlacement(QSizeF(100, 50), QSizeF(2000, 3000), 10), QRectF(0, 0, 1000, 500));
    EXPECT_EQ(PrintPlacement(QSizeF(400, 50), QSizeF(2000, 3000), 10), QRectF(0, 0, 2000, 250));
    EXPECT_EQ(PrintPlacement(QSizeF(100, 600), QSizeF(2000, 3000), 10), QRectF(0, 0, 500, 3000));
}

TEST(Circuit_export, SelectedObjectsArePrintedAndSavedAsDrawn)
{
    ExportWindow e;
    TRorazodShape* box = e.rectangle({100, 100}, {200, 150});
    auto* wire = new TRorazodConn(e.w->document().ActiveList);
    e.w->document().ActiveList->AddObject(wire);
    wire->End1 = {100, 200};
    wire->End2 = {300, 200};
    const auto select = [&] {
        e.w->document().SelectList.Add(box);
        e.w->document().SelectList.Add(wire);
    };

    // The picture file: no selection colour, no dashed wire.
    select();
    ASSERT_TRUE(e.w->SaveMetafile(e.path("sel.svg")));
    const QString svg = QString::fromStdString(readFile(e.dir / "sel.svg")).toLower();
    EXPECT_FALSE(svg.contains(QStringLiteral("#00ff00")));
    EXPECT_FALSE(svg.contains(QStringLiteral("dasharray")));

    // The printed page: not one green pixel; the selection stays.
    select();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(e.path("sel.pdf"));
    ASSERT_TRUE(e.w->PrintCircuit(printer));
    EXPECT_TRUE(box->Selected);
    EXPECT_TRUE(wire->End1Selected);
    ASSERT_EQ(runCommand({"pdftoppm", "-r", "100", "-singlefile", (e.dir / "sel.pdf").string(),
                          (e.dir / "sel").string()}),
              0);
    const std::string ppm = readFile(e.dir / "sel.ppm");
    int width = 0, height = 0, maxval = 0, used = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used), 3);
    const auto* px = reinterpret_cast<const unsigned char*>(ppm.data()) + used + 1;
    ASSERT_GE(ppm.size(), size_t(used + 1) + size_t(width) * size_t(height) * 3);
    int green = 0, dark = 0;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const int r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
        green += g > 160 && r < 100 && b < 100;
        dark += r < 128 && g < 128 && b < 128;
    }
    EXPECT_EQ(green, 0);
    EXPECT_GT(dark, 0);
}

} // namespace
