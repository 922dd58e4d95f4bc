// Renders without a screen compared with reviewed pictures. Text is drawn in
// the installed stand-in fonts, so small differences of glyph smoothing are
// allowed; a wrong colour, place or shape is not. RZ_UPDATE_GOLDEN=1 writes
// new pictures into the source tree for review.
#include "editor/Grafix.h"
#include "services/gui/PictureImage.h"
#include "editor/gui/PlotChartView.h"
#include "model/Icon.h"
#include "model/decorations/File.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "tests/support/GoldenFixture.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace golden_render_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

// An image with a TGrafix painting on it. Members are declared in the order they depend on each
// other, so destruction runs backwards: the TGrafix goes before its painter, and the painter
// before the image it paints on. Keep that order when adding members.
struct Surface {
    QImage img;
    QPainter painter;
    std::unique_ptr<TGrafix> g;
    Surface(int w, int h) : img(w, h, QImage::Format_RGB32)
    {
        // QImage leaves new pixels uninitialised, so without this fill the untouched parts of a
        // picture would differ from run to run.
        img.fill(Qt::white);
        painter.begin(&img);
        g = std::make_unique<TGrafix>(&painter, w, h);
    }
    QImage done()
    {
        // The TGrafix was built on the painter's address, so it goes first; the painter then ends
        // and lets go of the image before it is returned. After this call g is null, so a Surface
        // can be finished only once.
        g.reset();
        painter.end();
        return img;
    }
};

void vectorIcon(TRorazodComp& c)
{
    c.Image.EditIcon().SetVectorMode(true);
    auto shape = [&](uint8_t kind, std::vector<QPoint> pts, int32_t color, int32_t brush, uint8_t width = 1) {
        auto s = std::make_unique<TIconShape>();
        s->Kind = kind;
        s->Points = std::move(pts);
        s->Color = color;
        s->BrushColor = brush;
        s->PenWidth = width;
        c.Image.EditIcon().Elements.Add(std::move(s));
    };
    // The pieces meet end to end: this one runs from x = -20 to -10, the next spans -10 to 10, and
    // the third runs from 10 to 20.
    shape(8, {{-20, 0}, {-10, 0}}, 0x000000, 0, 1);
    shape(1, {{-10, -5}, {10, 5}, {0, 0}, {4, 0}}, 0x800000, 0x00FFFF, 1);
    shape(0, {{10, 0}, {20, 0}}, 0x000000, 0, 2);
    shape(2, {{12, -14}, {18, -8}, {0, 0}}, 0x0000FF, 0xFF00FF, 1);
    shape(4, {{-18, 8}, {-12, 8}, {-15, 14}}, 0x008000, 0x00FF00, 1);
    auto t = std::make_unique<TIconText>();
    t->Text = QStringLiteral("R=#@1");
    t->PosY = -12;
    t->FontSize = 7;
    t->Color = 0x000080;
    t->SetRotate(true);
    c.Image.EditIcon().Elements.Add(std::move(t));
    c.Image.EditIcon().ExtPX = 0;
    c.Image.EditIcon().ExtPY = 10;
    c.Id = QStringLiteral("R1");
    // The count comes first because slot 1 must exist before GetData(1) is dereferenced; these
    // slots are numbered from 1.
    c.SetDataCount(1);
    c.GetData(1)->Value.Text = QStringLiteral("50");
}

// Fills a 41 by 41 cell icon with a framed box between two leads. Row 21 is the middle row, and
// the box (columns 13 to 29, rows 15 to 27) is centred on it. Inside the frame, columns 14 to 20
// get 251 and columns 21 to 28 get 252, so a left-right flip shows in the picture.
void bitmapIcon(TRorazodComp& c)
{
    IconBitmap cells;
    cells.fill(kTransparentIndex);
    for (int col = 1; col <= 41; ++col)
        for (int row = 1; row <= 41; ++row) {
            uint8_t v = kTransparentIndex;
            if (row == 21 && (col <= 12 || col >= 30))
                v = 240;  // leads
            else if (col >= 13 && col <= 29 && row >= 15 && row <= 27)
                v = (col == 13 || col == 29 || row == 15 || row == 27) ? 240 : (col < 21 ? 251 : 252);
            // Cells are stored column by column, while col and row count from 1. Column 13, row 15
            // lands at 12 * 41 + 14 = 506, and the last cell, 41/41, at 1680.
            cells[size_t((col - 1) * 41 + (row - 1))] = v;
        }
    c.Image.EditIcon().SetBitmap(cells);
}

} // namespace

// Draws a grid of 56 cells into one picture: the row picks angle and flip, the column picks icon
// type and state. Adding a row or column changes the picture size and needs a new golden image.
TEST(GoldenRender, ComponentIconsInEveryAngleFlipAndState)
{
    constexpr int cell = 64;
    Surface s(7 * cell, 8 * cell);
    for (int row = 0; row < 8; ++row) {
        // Integer division pairs the rows: 0 and 1 give 0 degrees, 2 and 3 give 90, up to 270 for
        // 6 and 7. The odd row of each pair is flipped, so row 5 is 180 degrees, flipped.
        const int angle = (row / 2) * 90;
        const bool flip = row % 2 == 1;
        for (int col = 0; col < 7; ++col) {
            // A new circuit for each cell keeps states such as Selected or Unopened from carrying
            // over into the next one.
            test::TestCircuit c;
            TRorazodComp* comp = c.addComp();
            comp->Angle = uint16_t(angle);
            comp->FlipLR = flip;
            int mode = pmCopy;
            if (col <= 4) {
                vectorIcon(*comp);
                comp->OutputEnable = col == 0;
                comp->Output = 3;
            } else {
                bitmapIcon(*comp);
                // Comes after bitmapIcon, which would otherwise put the unflipped cells back.
                // Vector icons get only FlipLR.
                if (flip)
                    comp->Image.FlipBitmap();
                comp->OutputEnable = col == 6;
                comp->Output = 1;
                comp->Nonlinear = col == 6;
                // Set in both bitmap columns while Nonlinear is on only in column 6, so column 5
                // pictures the flag with Nonlinear off.
                comp->Nonlin.Flag = 1;
            }
            switch (col) {
            case 1: comp->Selected = true; break;
            case 2: comp->SetHidden(true); break;
            case 3: comp->Unopened = true; break;
            // This column changes the drawing mode and leaves the component's state alone.
            case 4: mode = pmNotXor; break;
            default: break;
            }
            // The position is the middle of the cell: column 6, row 7 gives (416, 480) on the 448
            // by 512 surface.
            comp->Image.Draw(*s.g, QPoint(col * cell + cell / 2, row * cell + cell / 2), true, false, mode);
        }
    }
    compareWithGolden(s.done(), "icons.png");
}

TEST(GoldenRender, TextsShapesPicturesAndFiles)
{
    test::TestCircuit c;
    auto text = [&](QPoint at, const QString& t, const char* font, int size, uint32_t back, uint32_t frame) {
        auto* x = new TRorazodText(&c.list);
        x->Position = at;
        x->Text = t;
        x->TextFont = {QString::fromLatin1(font), size, 0, 0x000000, 0};
        x->BckCol = back;
        x->FrmCol = frame;
        c.list.AddObject(x);
    };
    text({10, 25}, QStringLiteral("Text in Arial\r\nsecond line"), "Arial", 10, 0xC0FFFF, 0x800000);
    text({10, 75}, QStringLiteral("W = 5 mF, a + b"), "Symbol", 12, 0xFFFFFF, 0xFFFFFF);
    text({10, 100}, QStringLiteral("Calibri stands in"), "Calibri", 11, 0xFFFFFF, 0x0000FF);
    text({10, 125}, QStringLiteral("Times New Roman"), "Times New Roman", 11, 0xFFFFFF, 0xFFFFFF);
    text({10, 150}, QStringLiteral("Courier"), "Courier", 11, 0xFFFFFF, 0xFFFFFF);

    auto shape = [&](uint8_t kind, QPoint a, QPoint b, uint32_t pen, uint32_t fill, uint8_t brush, uint8_t penStyle) {
        auto* x = new TRorazodShape(&c.list);
        x->ShapeKind = kind;
        x->SetPoint(1, a);
        x->SetPoint(2, b);
        x->PenColor = pen;
        x->FillColor = fill;
        x->FillColor2 = 0xFF0000;
        x->BrushStyle = brush;
        x->PenStyle = penStyle;
        x->ArrowStyle2 = 3;
        x->ArrowSize2 = 6;
        c.list.AddObject(x);
        // Returned so that a caller can still set what the parameters don't cover, such as the
        // Caption of the "box" rectangle.
        return x;
    };
    shape(TRorazodShape::skRectangle, {200, 10}, {290, 60}, 0x000000, 0x00FFFF, 8, 0);
    shape(TRorazodShape::skEllipse, {300, 10}, {390, 60}, 0x008000, 0x80FF80, 0, 0);
    shape(TRorazodShape::skRectangle, {200, 70}, {290, 100}, 0xFF0000, 0xFFFFFF, 1, 2)->Caption = QStringLiteral("box");
    shape(TRorazodShape::skArrow, {300, 80}, {390, 110}, 0x0000FF, 0, 0, 0);
    shape(TRorazodShape::skRelation, {200, 120}, {290, 140}, 0x000000, 0, 0, 0);
    shape(TRorazodShape::skLine, {300, 130}, {390, 130}, 0x000000, 0, 0, 2);

    auto* pict = new TRorazodPict(&c.list);
    QImage bands(40, 20, QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            bands.setPixel(x, y, qRgb(x * 6, y * 12, 200));
    // The colours change along both axes, so a mirrored or turned picture would not match. The
    // largest values, 39 * 6 = 234 and 19 * 12 = 228, stay within a colour byte.
    pict->SetPicture(EncodePicture(bands, PictureKind::Png));
    pict->Position = {60, 220};
    pict->Width = 80;
    c.list.AddObject(pict);
    auto* meta = new TRorazodPict(&c.list);
    meta->Picture = std::make_unique<Picture>();
    meta->Picture->kind = PictureKind::Metafile;
    // The length is given because the data contains zero bytes; without it QByteArray would stop
    // at the first one.
    meta->Picture->data = QByteArray("\x01\x00\x09\x00", 4);
    meta->PictKind = 1;
    meta->Position = {160, 220};
    meta->Width = 40;
    c.list.AddObject(meta);
    int x = 220;
    for (const char* name : {"notes.zip", "notes.txt", "run.pl4", "README", "sheet.xls", "page.html"}) {
        auto* f = new TRorazodFile(&c.list);
        f->SetFileName(QString::fromLatin1(name), FileIconPicture);
        f->Position = {x, 220};
        f->CapPos = {-14, 30};
        c.list.AddObject(f);
        x += 34;
    }
    // Six files were added last, so Count() - 6 is the first of them, "notes.zip". The cast is
    // unchecked: changing the number of names, or adding objects after the loop, means changing
    // the 6 too.
    static_cast<TRorazodFile*>(c.list.GetItem(c.list.Count() - 6))->Caption = QStringLiteral("notes");

    Surface s(420, 280);
    // Objects are drawn in the order they were added, so where two overlap the later one is on
    // top.
    for (int i = 0; i < c.list.Count(); ++i)
        c.list.GetItem(i)->Draw(*s.g, 100, pmCopy);
    compareWithGolden(s.done(), "decorations.png");
}

TEST(GoldenRender, PlotObjectPaintedIntoAnotherContext)
{
    // The window the chart views belong to; the page is another context, so
    // the chart is painted into it.
    struct WindowCircuit : test::TestCircuit {
        // Members are initialised in declaration order, and each needs earlier ones: area its
        // parent window, painter the screen, canvas the painter, and host the canvas and both
        // widgets. The window deletes area as its child, so no delete is needed.
        QWidget mainWindow;
        QWidget* area = new QWidget(&mainWindow);
        QImage screen{320, 220, QImage::Format_RGB32};
        QPainter painter{&screen};
        TGrafix canvas{&painter, 320, 220};
        PlotChartWidgets host{&canvas, area, &mainWindow};
        PlotChartHost* PlotCharts() override { return &host; }
    } c;
    auto* p = new TRorazodPlot(&c.list);
    c.list.AddObject(p);
    p->SetPosition({10, 10});
    p->Width = 296;
    p->Height = 196;
    // Makes room for two series before they are filled; unlike component data, series are numbered
    // from 0.
    p->SetSubscriptionCount(2);
    p->SetSeriesTitle(0, "v:BUSA");
    p->SetSeriesTitle(1, "i:BUSA-LOAD");
    QList<double> t, v, i;
    // 101 points 0.0002 s apart cover 0 to 0.02 s, one full period at 50 Hz. The first curve peaks
    // at 1 for k = 25 (t = 0.005); the second starts at its peak of 0.5, a quarter period ahead.
    for (int k = 0; k <= 100; ++k) {
        t.push_back(k * 2e-4);
        v.push_back(std::sin(2 * M_PI * 50 * t.back()));
        i.push_back(0.5 * std::cos(2 * M_PI * 50 * t.back()));
    }
    p->SetSeriesPoints(0, t, v);
    p->SetSeriesPoints(1, t, i);
    Surface s(320, 220);
    // Drawn through the Surface's TGrafix and not through c.canvas, which the chart host was
    // given; only the Surface's image is compared.
    p->Draw(*s.g, 100, pmCopy);
    compareWithGolden(s.done(), "plot.png");
}

}  // namespace golden_render_gui_test
