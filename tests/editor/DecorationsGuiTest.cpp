/*
 * Exercises texts, shapes, pictures and attached files as plain model objects, without a circuit
 * window. The tests put objects into the list of a TestCircuit of their own, then check bounds,
 * hits and handles; where a drawing context is needed, it is a TGrafix painting on an image in
 * memory. Round trips write the list to a stream or to XML, read it into the list of a second
 * circuit and compare the objects with SameAs. Stored reference streams are loaded and saved
 * again, and the result must match byte for byte.
 */
#include "services/gui/FileImages.h"
#include "services/gui/PictureImage.h"
#include "services/gui/QtDrawTypes.h"
#include "services/StreamHelpers.h"
#include "editor/Grafix.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/decorations/File.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "tests/model/ComponentFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace decorations_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

using test::gold;

// Loads a stream (version, count, records); false with the message on failure.
bool load(const QByteArray& bytes, TRorazodObjectList& list, QString* message = nullptr)
{
    // The loader hands back its error as text, and an empty text means success. The message is
    // stored in both cases, so a caller that reuses a string does not see an old one.
    const QString error = test::loadStream(bytes, list);
    if (message)
        *message = error;
    return error.isEmpty();
}

QByteArray save(const TRorazodCustomList& list)
{
    return test::saveStream(list);
}

QByteArray pngOf(int w, int h)
{
    // The tests that use this picture look at its size alone, so one flat colour is enough.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A drawing context over an image, zoom 1.
struct Canvas {
    // The order matters: members are destroyed from the last to the first, so the context goes
    // before the painter and the painter before the image it paints on.
    QImage img{400, 300, QImage::Format_RGB32};
    QPainter painter;
    std::unique_ptr<TGrafix> g;
    Canvas()
    {
        img.fill(Qt::white);
        painter.begin(&img);
        g = std::make_unique<TGrafix>(&painter, img.width(), img.height());
    }
};

} // namespace

TEST(Decorations, TextBoundsSnapStyleAndXml)
{
    test::TestCircuit c;
    const FontMetricsMeasurer metrics;
    // Text bounds need something that measures fonts. This one uses Qt's metrics, so the result
    // can be compared with QFontMetrics below.
    c.measurer = &metrics;
    auto* t = new TRorazodText(&c.list);
    c.list.AddObject(t);
    t->Position = {100, 200};
    t->Text = QStringLiteral("first line\r\nsecond");
    const Rect b = t->GetBounds();
    // Worked out from the font and not written as a number, as the height depends on the fonts
    // installed.
    const int h = QFontMetrics(QFont(QStringLiteral("Liberation Sans"), 10)).height();
    // Two lines: from one line height above the position to one below.
    EXPECT_EQ(b.Top, 200 - h);
    EXPECT_EQ(b.Bottom, 200 + h);
    EXPECT_EQ(b.Left, 100);
    int part = -1;
    Canvas cv;
    // The bounds begin at x = 100, so 101 hits the text as a whole, part 0, and 99 misses it.
    EXPECT_EQ(t->HitTest(*cv.g, QPoint(101, 200), part, 4), TRorazodObject::htObject);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(t->HitTest(*cv.g, QPoint(99, 200), part, 4), TRorazodObject::htMiss);
    // A text has no handles to drag, so the rectangle of one is empty.
    EXPECT_EQ(t->GetHandleRect(1), Rect{});

    t->Position = {103, 107};
    // Both coordinates go to the nearest multiple of 5: 103 up to 105 and 107 down to 105.
    t->SnapToGrid();
    EXPECT_EQ(t->Position, QPoint(105, 105));

    // Just the four low bits stand for styles; the others are dropped when they are set.
    t->SetFontStyleBits(0xFF);
    EXPECT_EQ(t->GetFontStyleBits(), 0x0F);
    t->SetFontStyleBits(2);
    EXPECT_TRUE(ToQFont(t->TextFont.ToFontSpec()).italic());
    EXPECT_FALSE(ToQFont(t->TextFont.ToFontSpec()).bold());

    // Gives the font, the background and the caption values of their own, so the comparison after
    // the round trip has something to lose.
    t->TextFont = {QStringLiteral("Calibri"), 12, 5, 0x0000FF, 900};
    t->BckCol = 0x00FFFF;
    t->Caption = QStringLiteral("c");
    t->CapPos = {4, 6};
    // XML keeps line feeds only.
    t->Text = QStringLiteral("first line\nsecond");
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        w.writeStartElement(QStringLiteral("circuit"));
        WriteObjectListXml(c.list, w);
        w.writeEndElement();
    }
    EXPECT_TRUE(xml.contains("<text")) << xml.constData();
    test::TestCircuit d;
    QXmlStreamReader r(xml);
    // Steps onto the enclosing circuit element first, since the list reader starts from inside it.
    ASSERT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    ReadObjectListXml(d.list, r, kObjectStreamVersion, nullptr, report);
    ASSERT_EQ(d.list.Count(), 1);
    auto* t2 = dynamic_cast<TRorazodText*>(d.list.GetItem(0));
    ASSERT_NE(t2, nullptr);
    EXPECT_TRUE(t2->SameAs(*t));
}

TEST(Decorations, ShapeHitsHandlesAndSquareCorner)
{
    test::TestCircuit c;
    auto* s = new TRorazodShape(&c.list);
    c.list.AddObject(s);
    s->ShapeKind = TRorazodShape::skRectangle;
    s->SetPoint(1, {100, 100});
    s->SetPoint(2, {200, 160});
    Canvas cv;
    int part = -1;
    struct Hit {
        uint8_t brush;
        QPoint at;
        int expect;
    };
    const Hit hits[] = {
        {1, {150, 130}, TRorazodObject::htMiss},    // clear brush: inside is no hit
        {1, {101, 130}, TRorazodObject::htObject},  // near the outline
        {0, {150, 130}, TRorazodObject::htObject},  // solid brush: inside hits
        {0, {250, 130}, TRorazodObject::htMiss},
    };
    for (const Hit& h : hits) {
        s->BrushStyle = h.brush;
        EXPECT_EQ(s->HitTest(*cv.g, h.at, part, 4), h.expect) << h.at.x() << " brush " << int(h.brush);
    }
    s->ShapeKind = TRorazodShape::skEllipse;
    s->BrushStyle = 1;
    EXPECT_EQ(s->HitTest(*cv.g, {150, 130}, part, 4), TRorazodObject::htMiss);
    // The top of the ellipse is at (150, 100), so one unit below it is near enough to the outline,
    // while the centre above is not.
    EXPECT_EQ(s->HitTest(*cv.g, {150, 101}, part, 4), TRorazodObject::htObject);

    // Handle 3 is the top-right corner: point 1's Y and point 2's X move.
    s->ShapeKind = TRorazodShape::skRectangle;
    EXPECT_EQ(s->HandleCount(), 4);
    s->MoveHandle({210, 90}, {200, 100}, 3);
    EXPECT_EQ(s->GetPoint(1), QPoint(100, 90));
    EXPECT_EQ(s->GetPoint(2), QPoint(210, 160));
    // Handle 4 is the bottom-left corner: point 1's X and point 2's Y move, each by the way from
    // the second argument to the first, here -5 and 5.
    s->MoveHandle({95, 165}, {100, 160}, 4);
    EXPECT_EQ(s->GetPoint(1), QPoint(95, 90));
    EXPECT_EQ(s->GetPoint(2), QPoint(210, 165));
    QPoint sq;
    // Moves the second corner so that the width equals the height. From 90 to 165 is 75, so x
    // becomes 95 + 75 = 170 and y stays at 165.
    s->SquareCorner(2, sq);
    EXPECT_EQ(sq, QPoint(95 + (165 - 90), 165));
    // A number that belongs to no point gives a null point and does not read past the points.
    EXPECT_EQ(s->GetPoint(7), QPoint());

    // Lines: two handles, 8 by 8 around each end, hit within 5 of the segment.
    s->ShapeKind = TRorazodShape::skArrow;
    s->SetPoint(1, {0, 0});
    s->SetPoint(2, {100, 0});
    EXPECT_EQ(s->HandleCount(), 2);
    EXPECT_EQ(s->GetHandleRect(2), (Rect{96, -4, 104, 4}));
    EXPECT_EQ(s->HitTest(*cv.g, {50, 4}, part, 4), TRorazodObject::htObject);
    EXPECT_EQ(s->HitTest(*cv.g, {50, 6}, part, 4), TRorazodObject::htMiss);
    // Once the line is selected its handles come first: (98, 1) is also near the line itself, but
    // the hit is reported as special, with the handle's number as the part.
    s->Selected = true;
    EXPECT_EQ(s->HitTest(*cv.g, {98, 1}, part, 4), TRorazodObject::htSpecial);
    EXPECT_EQ(part, 2);
    // With true as the second argument the points stay where they are.
    s->MoveBy({3, 4}, true);
    EXPECT_EQ(s->GetPoint(2), QPoint(100, 0));
}

TEST(Decorations, PictureBoundsFollowTheAspect)
{
    test::TestCircuit c;
    auto* p = new TRorazodPict(&c.list);
    c.list.AddObject(p);
    p->Picture = std::make_unique<Picture>();
    p->Picture->kind = PictureKind::Png;
    // Twice as wide as high, so a width of 200 gives a height of 100. Position is the centre: 300
    // plus and minus 100 across, 200 plus and minus 50 down.
    p->Picture->data = pngOf(100, 50);
    p->PictKind = 3;
    p->Position = {300, 200};
    p->Width = 200;
    EXPECT_EQ(p->GetBounds(), (Rect{200, 150, 400, 250}));
    EXPECT_EQ(p->GetPosition(), QPoint(300, 200));
    // Dragging the bottom-right corner: the centre follows, the width changes.
    p->MoveHandle({420, 260}, {400, 250}, 2);
    EXPECT_EQ(p->Width, 220);
    EXPECT_EQ(p->Position, QPoint(310, 205));
    Canvas cv;
    int part = -1;
    p->Selected = true;
    const Rect b = p->GetBounds();
    EXPECT_EQ(p->HitTest(*cv.g, {b.Left + 2, b.Top + 1}, part, 4), TRorazodObject::htSpecial);
    EXPECT_EQ(part, 1);

    // Metafiles keep their bytes: the aspect comes from a placeable
    // header, else the placeholder is square; width 0 divides by nothing.
    struct Meta {
        QByteArray bytes;
        int height;
    };
    QByteArray wmf(22, '\0');
    const uint8_t head[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x90, 0x01, 0x64, 0x00};  // 400 by 100
    std::memcpy(wmf.data(), head, sizeof head);
    // Width 200 at 400 by 100 makes a height of 50. The other two have no such header and come out
    // square, 200 high.
    const Meta metas[] = {{wmf, 50}, {QByteArray("not a metafile"), 200}, {QByteArray(), 200}};
    for (const Meta& m : metas) {
        p->Picture->kind = PictureKind::Metafile;
        p->Picture->data = m.bytes;
        p->PictKind = 1;
        p->Width = 200;
        EXPECT_EQ(p->GetBounds().Height(), m.height);
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        p->SaveToStream(buf);
        // The bytes are kept even when they cannot be read as a metafile, so the record must be
        // longer than they are.
        EXPECT_GT(buf.size(), m.bytes.size());
        // There is no check on the result; the row passes when drawing such data comes back
        // without an error.
        p->Draw(*cv.g, 100, pmCopy);
    }
    p->Width = 0;
    EXPECT_EQ(p->GetBounds().Width(), 0);
}

TEST(Decorations, AttachedFileImportExportAndIcon)
{
    TempDir dir;
    test::TestCircuit c;
    auto* f = new TRorazodFile(&c.list);
    c.list.AddObject(f);
    // One byte short of two kilobytes: SizeKB counts whole ones, so 2047 / 1024 gives 1.
    std::string bytes(2047, '\0');
    // Since 7 is odd, its multiples cut to a byte run through all 256 values, so zeros and control
    // characters are in the file too.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    writeFile(dir.path() / "data.txt", bytes);
    f->ImportFile(QString::fromStdString((dir.path() / "data.txt").string()), FileIconPicture);
    EXPECT_EQ(f->SizeKB, 1);
    EXPECT_EQ(f->Width, 28);
    EXPECT_TRUE(f->Transparent);
    EXPECT_EQ(f->HandleCount(), 0);
    f->ExportFile(QString::fromStdString((dir.path() / "out.txt").string()));
    EXPECT_EQ(readFile(dir.path() / "out.txt"), bytes);
    EXPECT_EQ(f->GetContent().size(), 2047);
    // The Variables' @FILEA finds it by its name without folder, in any case.
    QString content;
    EXPECT_TRUE(FindAttachedFileContent(c.list, QStringLiteral("DATA.TXT"), content));
    EXPECT_EQ(content, f->GetContent());
    EXPECT_FALSE(FindAttachedFileContent(c.list, QStringLiteral("other.txt"), content));

    // The icon follows the extension; the same extension keeps the icon.
    EXPECT_EQ(FileImageIndexOfExtension(TRorazodFile::ExtensionOf("C:\\a.b\\name")), 0);
    EXPECT_EQ(FileImageIndexOfExtension(TRorazodFile::ExtensionOf("x.Pl4")), 3);
    EXPECT_EQ(FileImageIndexOfExtension(TRorazodFile::ExtensionOf("x.docx")), 5);
    EXPECT_EQ(FileImageIndexOfExtension(TRorazodFile::ExtensionOf("x.xyz")), 9);
    const QByteArray iconBefore = f->Picture->data;
    f->SetFileName(QStringLiteral("other.TXT"), FileIconPicture);
    // Compares the addresses and not the contents. The two byte arrays share one buffer as long as
    // nobody writes a new icon, so equal addresses show that the picture was left alone.
    EXPECT_EQ(f->Picture->data.constData(), iconBefore.constData());
    f->SetFileName(QStringLiteral("noext"), FileIconPicture);
    EXPECT_NE(f->Picture->data, iconBefore);
    EXPECT_EQ(f->Picture->data, FileIconPicture(QString()).data);
    auto* fresh = new TRorazodFile(&c.list);
    c.list.AddObject(fresh);
    fresh->ImportFile(QString::fromStdString((dir.path() / "out.txt").string()), FileIconPicture);
    // A first import chooses the icon by the same rule as a new name does: no extension gives the
    // icon of the empty name.
    auto* noExt = new TRorazodFile(&c.list);
    c.list.AddObject(noExt);
    writeFile(dir.path() / "plain", "x");
    noExt->ImportFile(QString::fromStdString((dir.path() / "plain").string()), FileIconPicture);
    EXPECT_EQ(noExt->Picture->data, FileIconPicture(QString()).data);

    // Damaged content and unreadable files give a clear error.
    f->Content = QStringLiteral("xyz");
    EXPECT_THROW(f->GetBytes(), EModelError);
    EXPECT_THROW(f->ExportFile(QString::fromStdString((dir.path() / "bad.txt").string())), EModelError);
    // The content is decoded before the target is opened, so a failed export leaves no empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.txt"));
    EXPECT_THROW(f->ImportFile(QString::fromStdString((dir.path() / "missing").string()), FileIconPicture), EModelError);
    // A failed import must leave the former content in place, even though it was damaged.
    EXPECT_EQ(f->Content, QStringLiteral("xyz"));
}

TEST(Decorations, AttachedFileOfEveryByteSurvivesSaveAndLoad)
{
    TempDir dir;
    // Each byte value occurs once, so a value that the stored text form cannot carry would show up
    // here.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = char(i);
    const auto original = dir.path() / "all.bin";
    writeFile(original, all);
    test::TestCircuit c;
    auto* f = new TRorazodFile(&c.list);
    c.list.AddObject(f);
    f->ImportFile(QString::fromStdString(original.string()), FileIconPicture);
    const QByteArray stream = save(c.list);
    // Kept on disk for the script below, which reads the same stream without using this program's
    // own loader.
    writeFile(dir.path() / "stream.bin", stream.toStdString());

    test::TestCircuit d;
    ASSERT_TRUE(load(stream, d.list));
    auto* g = dynamic_cast<TRorazodFile*>(d.list.GetItem(0));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->SameAs(*f));
    g->ExportFile(QString::fromStdString((dir.path() / "back.bin").string()));
    EXPECT_EQ(readFile(dir.path() / "back.bin"), all);

    // An outside reader maps the stored units back to bytes and inflates them.
    std::string out;
    EXPECT_EQ(runCommand({python(), (sourceDir() / "tests/tools/check_attached_file.py").string(),
                          (dir.path() / "stream.bin").string(), original.string()},
                         &out),
              0)
        << out;
}

TEST(Decorations, StreamsOfEveryVersionLoad)
{
    // The encoder's records of a text, two shapes, a picture and a file:
    // read and written back byte for byte; those of 7.4 (no lengths, 9-byte
    // values) come back in the current layout.
    for (const char* name : {"decorations.bin", "decorations74.bin"}) {
        test::TestCircuit c;
        QString message;
        ASSERT_TRUE(load(gold(name), c.list, &message)) << name << ": " << message.toStdString();
        ASSERT_EQ(c.list.Count(), 5);
        auto* t = dynamic_cast<TRorazodText*>(c.list.GetItem(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Text, "note");
        EXPECT_EQ(t->TextFont.Name, "Arial");
        EXPECT_EQ(t->Caption.get(), "note");
        auto* s = dynamic_cast<TRorazodShape*>(c.list.GetItem(1));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetPoint(2), QPoint(110, 70));
        EXPECT_EQ(s->Transparency, 255);
        auto* p = dynamic_cast<TRorazodPict*>(c.list.GetItem(3));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetBounds(), (Rect{300, 250, 500, 350}));
        auto* f = dynamic_cast<TRorazodFile*>(c.list.GetItem(4));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetBytes().size(), 256);
        // Both inputs are compared with the current file, so the older one must come out
        // converted. Hex text makes a difference readable in the failure message.
        EXPECT_EQ(save(c.list).toHex().toStdString(), gold("decorations.bin").toHex().toStdString()) << name;
    }
    // Damaged: a shape claiming more points than the stream holds.
    QByteArray bad = gold("decorations.bin");
    // The four bytes after the first hold the number of points, 2, low byte first. Setting the
    // lowest and the highest to 0x7f claims 0x7f00007f points, more than two thousand million. The
    // check for a match comes first, as -1 would put the writes in the wrong place.
    const qsizetype at = bad.indexOf(QByteArray::fromHex("02020000000a000000"));
    ASSERT_GT(at, 0);
    bad[at + 1] = '\x7f';
    bad[at + 4] = '\x7f';
    test::TestCircuit d;
    QString message;
    EXPECT_FALSE(load(bad, d.list, &message));
    // The message must name the record at fault; records count from 1, so the first shape, at
    // index 1, is number 2.
    EXPECT_TRUE(message.contains("TRorazodShape # 2")) << message.toStdString();
}

}  // namespace decorations_gui_test
