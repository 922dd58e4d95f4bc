// Pictures of a circuit window for the outside world: the SVG file of the
// selection or of the whole level, and printing at one millimetre a circuit
// unit, measured on the rendered page.
#include "editor/gui/CircuitWindow.h"
#include "model/decorations/Shape.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

// Owns a circuit window and what it needs. The window gets references to host, ui and settings, so
// the destructor deletes it in its body, before those members and the temporary folder go.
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
        // Points are numbered from 1; the two given here are opposite corners.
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
    // Captures the third and fourth numbers of the view box and skips the first two, its origin.
    // Fractions are cut off by the conversion to int. Without a match the size is invalid, -1 by
    // -1, so the lower bounds in the test fail instead of passing by chance.
    const auto m = QRegularExpression(QStringLiteral("viewBox=\"[-\\d.]+ [-\\d.]+ ([\\d.]+) ([\\d.]+)\"")).match(text);
    return m.hasMatch() ? QSize(int(m.captured(1).toDouble()), int(m.captured(2).toDouble())) : QSize();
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
    // From 100 to 1100 is 1000 units, a width reached only if both rectangles are in the picture.
    EXPECT_GE(all.width(), 1000);

    e.w->document().SelectList.Add(first);
    ASSERT_TRUE(e.w->SaveMetafile(e.path("one.svg")));
    EXPECT_EQ(e.w->document().SelectList.Count(), 0);
    const QSize one = svgSize(e.path("one.svg"));
    EXPECT_GE(one.width(), 100);
    // The first rectangle is 100 wide. The limit of 200 leaves room for a margin but not for the
    // second rectangle, 900 units further on.
    EXPECT_LT(one.width(), 200);
}

TEST(Circuit_export, APrintedRectangleMeasuresInMillimetres)
{
    ExportWindow e;
    QPrinter empty;
    empty.setOutputFormat(QPrinter::PdfFormat);
    empty.setOutputFileName(e.path("empty.pdf"));
    // With no object in the level there is nothing to print, and the call reports that by
    // returning false.
    EXPECT_FALSE(e.w->PrintCircuit(empty));

    e.rectangle({100, 100}, {200, 150});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(e.path("page.pdf"));
    ASSERT_TRUE(e.w->PrintCircuit(printer));
    // Unlike SaveMetafile, which leaves the list empty, printing leaves the rectangle selected.
    EXPECT_EQ(e.w->document().SelectList.Count(), 1);

    // 254 dots an inch: ten pixels a millimetre.
    ASSERT_EQ(runCommand({"pdftoppm", "-r", "254", "-gray", "-singlefile", (e.dir / "page.pdf").string(),
                          (e.dir / "page").string()}),
              0);
    const std::string pgm = readFile(e.dir / "page.pgm");
    int width = 0, height = 0, maxval = 0, used = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &used), 3);
    // In a binary PGM a single whitespace byte separates the maximum value from the pixels, hence
    // the extra 1 after the header.
    const unsigned char* px = reinterpret_cast<const unsigned char*>(pgm.data()) + used + 1;
    ASSERT_GE(pgm.size(), size_t(used + 1) + size_t(width) * size_t(height));
    // The limits start inside out, so the first dark pixel replaces them all. On a blank page
    // right stays -1 and the check after the loop stops the test.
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

} // namespace
