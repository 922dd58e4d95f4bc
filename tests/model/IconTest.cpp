// Component icons: the packed 1681-byte record (continuation slots, counts at
// the limits, icons that do not fit), the stream and XML forms, and the small
// icon operations that components rely on.
#include "model/Icon.h"
#include "services/StreamReader.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <optional>
#include <vector>

namespace icon_test {

using namespace rz;

namespace {

// Point i is (i - 10, 10 - i), so 20 points run from (-9, 9) to (10, -10). No two points are
// equal, which exposes a reader that drops, repeats or reorders them.
std::unique_ptr<TIconShape> polygon(int points, uint8_t tag = 0)
{
    auto s = std::make_unique<TIconShape>();
    s->Kind = 4;
    s->Tag = tag;
    s->Color = 0x0000FF;
    s->BrushColor = 0xFFFFFF;
    for (int i = 1; i <= points; ++i)
        s->SetPoint(i, QPoint(i - 10, 10 - i));
    return s;
}

std::unique_ptr<TIconText> text(const QString& s, uint8_t tag = 0)
{
    auto t = std::make_unique<TIconText>();
    t->Text = s;
    t->Tag = tag;
    t->PosX = -3;
    t->PosY = 4;
    t->FontSize = 6;
    t->Color = 0x800000;
    t->SetRotate(true);
    t->SetAngle(90);
    return t;
}

TRorazodIcon vectorIcon()
{
    TRorazodIcon icon(true);
    icon.SetVectorMode(true);
    icon.BRect = IconRect{-20, -15, 20, 15};
    icon.ExtPX = 5;
    icon.ExtPY = -6;
    return icon;
}

// Slots count from 1 and follow a 7-byte header at 18 bytes each, with the marker in byte 3: slot
// 4 starts at byte 61 and its marker is byte 64. The last slot, 93, ends at 7 + 93 * 18 = 1681,
// the record size. The result has meaning only for a main slot, since a continuation slot holds
// data in all 18 bytes.
int slotMarker(const IconRecord& rec, int k) { return rec[size_t(7 + 18 * (k - 1) + 3)]; }

TEST(IconRecordTest, LongPolygonAndTextUseContinuationSlots)
{
    TRorazodIcon icon = vectorIcon();
    icon.Elements.Add(polygon(20, 3));
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012\u00e9");
    icon.Elements.Add(text(thirty, 4));
    IconRecord rec;
    int written = 0;
    ASSERT_TRUE(icon.ToIconRecord(rec, &written));
    EXPECT_EQ(written, 2);
    // 20 points: main slot (4) and two continuation slots (9 + 7); 30 characters: 8 + 18 + 4.
    EXPECT_EQ(slotMarker(rec, 1), 1);
    // The shape takes slots 1 to 3, so the text starts in slot 4. Its own three slots leave slot 7
    // as the first free one, marked 0.
    EXPECT_EQ(slotMarker(rec, 4), 2);
    EXPECT_EQ(slotMarker(rec, 7), 0);
    EXPECT_EQ(rec[7 + 18 * 3 + 2], 30);
    EXPECT_EQ(rec[7 + 18 * 5 + 0], '0');   // slot 6 holds characters 27 to 30
    EXPECT_EQ(rec[7 + 18 * 5 + 3], 0xE9);

    TRorazodIcon back(false);
    back.FromIconRecord(rec, true);
    EXPECT_EQ(back.BRect, icon.BRect);
    EXPECT_EQ(back.ExtPX, 5);
    EXPECT_EQ(back.ExtPY, -6);
    ASSERT_EQ(back.Elements.Count(), 2);
    const auto* sh = dynamic_cast<const TIconShape*>(back.Elements.GetItem(0));
    ASSERT_TRUE(sh);
    ASSERT_EQ(sh->PointCount(), 20);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(sh->GetPoint(i), QPoint(i - 10, 10 - i));
    EXPECT_EQ(sh->Color, 0x0000FF);
    EXPECT_EQ(sh->BrushColor, 0xFFFFFF);
    EXPECT_EQ(sh->Tag, 3);
    const auto* tx = dynamic_cast<const TIconText*>(back.Elements.GetItem(1));
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->Text, thirty);
    EXPECT_EQ(tx->GetAngle(), 90);
    EXPECT_TRUE(tx->GetRotate());
    EXPECT_EQ(tx->Color, 0x800000);
    EXPECT_EQ(QPoint(tx->PosX, tx->PosY), QPoint(-3, 4));
}

TEST(IconRecordTest, CountsAtTheLimits)
{
    // A 255-point shape needs 29 slots: 4 points go in the main slot and the other 251, at 9 a
    // slot, in 28 more. Three of them and six small shapes therefore take 87 + 6 = 93 slots. With
    // four of them only 6 slots are left for the last: it is not counted in written, yet the
    // reader still finds an element for it, hence 3 and 4. A count of 256 is refused for points
    // and characters alike.
    struct Case {
        const char* what;
        std::function<void(TRorazodIcon&)> build;
        bool fits;
        int written;
        int readBack;
    } cases[] = {
        {"93 one-slot elements", [](TRorazodIcon& i) { for (int k = 0; k < 93; ++k) i.Elements.Add(polygon(4, uint8_t(k))); }, true, 93, 93},
        {"94 one-slot elements", [](TRorazodIcon& i) { for (int k = 0; k < 94; ++k) i.Elements.Add(polygon(2)); }, false, 93, 93},
        {"slots filled exactly", [](TRorazodIcon& i) { for (int k = 0; k < 3; ++k) i.Elements.Add(polygon(255)); for (int k = 0; k < 6; ++k) i.Elements.Add(polygon(3)); }, true, 9, 9},
        {"256 points", [](TRorazodIcon& i) { i.Elements.Add(polygon(256)); }, false, 0, 0},
        {"one point too many", [](TRorazodIcon& i) { i.Elements.Add(polygon(255)); i.Elements.Add(polygon(255)); i.Elements.Add(polygon(255)); i.Elements.Add(polygon(255)); }, false, 3, 4},
        {"text of 255 characters", [](TRorazodIcon& i) { i.Elements.Add(text(QString(255, 'x'))); }, true, 1, 1},
        {"text of 256 characters", [](TRorazodIcon& i) { i.Elements.Add(text(QString(256, 'x'))); }, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRorazodIcon icon = vectorIcon();
        c.build(icon);
        IconRecord rec;
        // Starts at -1 so that a call which fails without reporting a count cannot pass for one
        // that wrote no elements.
        int written = -1;
        EXPECT_EQ(icon.ToIconRecord(rec, &written), c.fits);
        EXPECT_EQ(written, c.written);
        TRorazodIcon back(true);
        back.FromIconRecord(rec, true);
        EXPECT_EQ(back.Elements.Count(), c.readBack);
    }
    // The last slot's element keeps its fields.
    TRorazodIcon icon = vectorIcon();
    for (int k = 0; k < 93; ++k)
        icon.Elements.Add(polygon(4, uint8_t(k)));
    IconRecord rec;
    icon.ToIconRecord(rec);
    TRorazodIcon back(true);
    back.FromIconRecord(rec, true);
    EXPECT_EQ(back.Elements.GetItem(92)->Tag, 92);
}

TEST(IconRecordTest, ReaderFillsInMissingCountsAndDropsBlankTexts)
{
    IconRecord rec{};
    rec[0] = 7;
    // Gives the first byte of slot k, counted from 1. In a text slot byte 2 is the length and the
    // characters start at byte 10; in a shape slot byte 4 is the kind.
    auto slot = [&](int k) { return rec.data() + 7 + 18 * (k - 1); };
    slot(1)[3] = 1;            // line with no stored count: 2 points
    slot(1)[4] = 0;
    slot(2)[3] = 1;            // polyline with no stored count: 4 points
    slot(2)[4] = 3;
    slot(3)[3] = 2;            // text without length: leading non-zero bytes
    // The zero sits in the middle of the 7 bytes, so XYZ lies in the slot behind it. With no
    // stored length the reader stops at that zero and gives ABC.
    std::memcpy(slot(3) + 10, "ABC\0XYZ", 7);
    slot(4)[3] = 2;            // blank text: dropped
    std::memcpy(slot(4) + 10, "   ", 3);
    slot(5)[3] = 7;            // unknown marker: skipped
    slot(6)[3] = 2;
    slot(6)[2] = 1;
    slot(6)[10] = 0x80;        // the euro sign in the 8-bit table
    TRorazodIcon icon(false);
    icon.FromIconRecord(rec, true);
    ASSERT_EQ(icon.Elements.Count(), 4);
    EXPECT_EQ(static_cast<TIconShape*>(icon.Elements.GetItem(0))->PointCount(), 2);
    EXPECT_EQ(static_cast<TIconShape*>(icon.Elements.GetItem(1))->PointCount(), 4);
    EXPECT_EQ(static_cast<TIconText*>(icon.Elements.GetItem(2))->Text, "ABC");
    EXPECT_EQ(static_cast<TIconText*>(icon.Elements.GetItem(3))->Text, QString(QChar(0x20AC)));

    IconRecord cells;
    // The value wraps, so cell 256 holds 0 again. In this form all 1681 bytes are cells, with no
    // header and no slots, which is why the written record must match byte for byte.
    for (int i = 0; i < kIconCells; ++i)
        cells[size_t(i)] = uint8_t(i);
    // The icon still holds the four elements read above, so reading a bitmap has to remove them
    // and leave vector mode.
    icon.FromIconRecord(cells, false);
    EXPECT_FALSE(icon.IsVector);
    EXPECT_EQ(icon.Elements.Count(), 0);
    IconRecord out;
    EXPECT_TRUE(icon.ToIconRecord(out));
    EXPECT_EQ(out, cells);
}

TEST(IconStreamTest, VectorAndBitmapIconsRoundTrip)
{
    TRorazodImage img;
    img.SetIcon(vectorIcon());
    img.EditIcon().Elements.Add(polygon(6, 1));
    img.EditIcon().Elements.Add(text(QStringLiteral("Zo\u00f1a \u20ac"), 2));
    img.ScaleIconX = 2;
    img.PictureOffset = QPoint(-4, 9);
    img.PictureWidth = 300;
    img.PictureKind = 3;
    img.Picture = std::make_unique<Picture>();
    img.Picture->data = QByteArray("\x89PNG not decoded here", 20);
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.SaveToStream(b);
    }
    TRorazodImage back;
    TStreamReader in(bytes);
    back.LoadFromStream(in, 0x0700);
    EXPECT_TRUE(in.AtEnd());
    QByteArray again;
    {
        QBuffer b(&again);
        b.open(QIODevice::WriteOnly);
        back.SaveToStream(b);
    }
    // Comparing a second save with the first covers the stored fields without a check for each.
    // Something lost by the first save would be missing from both, so the text is also checked by
    // value.
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(back.Icon().GetTextElement(2), QStringLiteral("Zo\u00f1a \u20ac"));

    // A bitmap icon keeps its cells; its stored rectangle is replaced.
    TRorazodIcon bmp(false);
    IconBitmap cells{};
    cells[5] = 9;
    bmp.SetBitmap(cells);
    bmp.BRect = IconRect{1, 2, 3, 4};
    QByteArray b2;
    {
        QBuffer b(&b2);
        b.open(QIODevice::WriteOnly);
        bmp.SaveToStream(b);
    }
    // Starts as a vector icon with an element and a rectangle, so the checks after loading fail if
    // any of that state remains.
    TRorazodIcon bmpBack = vectorIcon();
    bmpBack.Elements.Add(polygon(2));
    TStreamReader in2(b2);
    bmpBack.LoadFromStream(in2, 0x0700);
    EXPECT_FALSE(bmpBack.IsVector);
    EXPECT_EQ(bmpBack.GetBitmap(), cells);
    EXPECT_EQ(bmpBack.BRect, IconRect{});
    EXPECT_EQ(bmpBack.Elements.Count(), 0);

    // A stream cut short raises the stream error; a huge point count is not allocated.
    QByteArray cut = bytes.left(40);
    TStreamReader in3(cut);
    TRorazodImage partial;
    EXPECT_THROW(partial.LoadFromStream(in3, 0x0700), EStreamError);
}

// Writes the holders back to back with nothing between them, so a reader finds the next one only
// by taking exactly the bytes of the one before. The pointers are borrowed, and the same one may
// be given more than once.
QByteArray saved(const std::vector<const TRorazodImage*>& images)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    for (const TRorazodImage* img : images)
        img->SaveToStream(b);
    return bytes;
}

// The shape is element 1 with tag 1 and the text is element 2 with tag 2. Later tests rely on this
// match, because SetTagColor goes by tag and SetTextElement by position counted from 1.
TRorazodImage imageWith(int points, const QString& label)
{
    TRorazodImage img;
    img.SetIcon(vectorIcon());
    img.EditIcon().Elements.Add(polygon(points, 1));
    img.EditIcon().Elements.Add(text(label, 2));
    return img;
}

TEST(IconStreamTest, EqualIconsReadFromOneStreamAreOneIcon)
{
    IconBitmap cells{};
    cells[7] = 3;
    TRorazodImage bitmap;
    bitmap.EditIcon().SetBitmap(cells);
    const TRorazodImage a = imageWith(4, QStringLiteral("R")), b = imageWith(4, QStringLiteral("L")),
                        c = imageWith(5, QStringLiteral("R"));
    // a stands at 0, 2 and 6 and bitmap at 3 and 5, so four of the 21 pairs are equal: (0, 2), (0,
    // 6), (2, 6) and (3, 5). b differs from a only in the label, c only in the number of points.
    // That is why comparing pointers below is enough to tell equal content.
    const std::vector<const TRorazodImage*> written{&a, &b, &a, &bitmap, &c, &bitmap, &a};
    const QByteArray bytes = saved(written);

    for (const bool sharing : {true, false}) {
        TStreamReader in(bytes);
        // Each pass gets a new table, so nothing is carried from one to the other. The null
        // pointer passed when sharing is off makes each holder keep an icon of its own.
        TIconSharing table;
        std::vector<TRorazodImage> back(written.size());
        for (TRorazodImage& img : back)
            img.LoadFromStream(in, 0x0700, sharing ? &table : nullptr);
        EXPECT_TRUE(in.AtEnd());
        std::vector<const TRorazodImage*> again;
        for (const TRorazodImage& img : back)
            again.push_back(&img);
        EXPECT_EQ(saved(again), bytes) << sharing;
        // Equal stored forms are one icon; texts or points that differ are not.
        for (size_t i = 0; i < back.size(); ++i)
            for (size_t j = i + 1; j < back.size(); ++j)
                EXPECT_EQ(back[i].SharesIcon(back[j]), sharing && written[i] == written[j]) << i << " " << j;
    }

    // A holder passed over leaves the stream where reading it would.
    TStreamReader skipped(bytes);
    for (size_t i = 0; i < written.size(); ++i)
        TRorazodImage::SkipStream(skipped);
    EXPECT_TRUE(skipped.AtEnd());
    // The missing byte belongs to the seventh holder. Skipping has to notice it by itself, since
    // nothing is read afterwards that would fail instead.
    TStreamReader cut(bytes.left(bytes.size() - 1));
    auto skipAll = [&] {
        for (size_t i = 0; i < written.size(); ++i)
            TRorazodImage::SkipStream(cut);
    };
    EXPECT_THROW(skipAll(), EStreamError);


    // A cut holder is refused naming the field it ends in, as read from one
    // block or from pieces.
    const QByteArray one = saved({&a});
    // A piece of 0 stands for one block. With 7, a cut at 10 gives blocks of 7 and 3 bytes, so a
    // field may lie across two blocks and the error must still name it.
    for (qsizetype cutAt : {qsizetype(10), qsizetype(31), one.size() - 20}) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(7)}) {
            std::vector<QByteArray> pieces;
            // A step of 0 would never end the loop, so the whole length is the step when piece is
            // 0. The min shortens the last block to the bytes left before the cut.
            for (qsizetype at = 0; at < cutAt; at += piece ? piece : cutAt)
                pieces.push_back(one.mid(at, std::min(piece ? piece : cutAt, cutAt - at)));
            TStreamReader part(std::move(pieces));
            TRorazodImage img;
            try {
                img.LoadFromStream(part, 0x0700);
                ADD_FAILURE() << "read " << cutAt;
            } catch (const EStreamError& e) {
                const std::string why = e.what();
                EXPECT_EQ(why.rfind("Stream ends inside the ", 0), 0u) << why;
                EXPECT_EQ(why.find("icon header") != std::string::npos, cutAt < 26) << why;
            }
        }
    }
}

// Icons equal in content are shared without going through their stored
// form; one that differs in a field keeps its own.
TEST(IconSharingTest, EqualContentIsOneIcon)
{
    // a and same are built apart, so they hold equal content in two separate icons until ShareIcon
    // runs. The local named text hides the helper function of that name for the rest of this test.
    TRorazodImage a = imageWith(4, QStringLiteral("R")), same = imageWith(4, QStringLiteral("R")),
                  text = imageWith(4, QStringLiteral("L")), colour = imageWith(4, QStringLiteral("R"));
    colour.SetTagColor(1, 0x123456);
    ASSERT_FALSE(a.SharesIcon(same));
    TIconSharing table;
    for (TRorazodImage* img : {&a, &same, &text, &colour})
        img->ShareIcon(table);
    EXPECT_TRUE(a.SharesIcon(same));
    EXPECT_FALSE(a.SharesIcon(text));
    EXPECT_FALSE(a.SharesIcon(colour));
    // The shared icon is still copied before a change.
    same.SetTextElement(2, QStringLiteral("X"));
    EXPECT_EQ(a.Icon().GetTextElement(2), QStringLiteral("R"));
}

// Every change through the holder copies a shared icon first; the changes
// that drawing and data updates repeat copy it only when they change it.
TEST(IconSharingTest, ChangingOneHolderLeavesItsCopiesAlone)
{
    TRorazodImage original = imageWith(3, QStringLiteral("A"));
    // Hides the shape with tag 1 while the text with tag 2 stays visible, which gives the show and
    // hide cases below one element in each state.
    original.EditIcon().Elements.GetItem(0)->Visible = false;
    const QByteArray before = saved({&original});
    struct Case {
        const char* name;
        std::function<void(TRorazodImage&)> change;
        // True when the change alters the content: the loop then expects a separate icon and
        // different bytes. When false, the copy must still share the icon of original.
        bool changes;
    };
    std::bitset<256> tag1, tag2;
    tag1.set(1);
    tag2.set(2);
    const std::vector<Case> cases{
        {"edit", [](TRorazodImage& i) { i.EditIcon().ExtPX = 9; }, true},
        {"show hidden", [&](TRorazodImage& i) { i.ShowHideTags(tag1, {}); }, true},
        {"hide shown", [&](TRorazodImage& i) { i.ShowHideTags({}, tag2); }, true},
        {"show shown", [&](TRorazodImage& i) { i.ShowHideTags(tag2, {}); }, false},
        {"hide hidden", [&](TRorazodImage& i) { i.ShowHideTags({}, tag1); }, false},
        {"colour", [](TRorazodImage& i) { i.SetTagColor(1, 0x00FF00); }, true},
        {"same colour", [](TRorazodImage& i) { i.SetTagColor(1, 0x0000FF); }, false},
        {"text", [](TRorazodImage& i) { i.SetTextElement(2, QStringLiteral("B")); }, true},
        {"same text", [](TRorazodImage& i) { i.SetTextElement(2, QStringLiteral("A")); }, false},
        {"text of a shape", [](TRorazodImage& i) { i.SetTextElement(1, QStringLiteral("B")); }, false},
    };
    for (const Case& k : cases) {
        TRorazodImage copy(original);
        ASSERT_TRUE(copy.SharesIcon(original));
        k.change(copy);
        EXPECT_EQ(copy.SharesIcon(original), !k.changes) << k.name;
        EXPECT_EQ(saved({&copy}) != before, k.changes) << k.name;
        EXPECT_EQ(saved({&original}), before) << k.name;
    }

    // A bitmap icon is shared too, and flipping or painting a copy leaves it.
    TRorazodImage bmp;
    bmp.EditIcon().SetBitmap(IconBitmap{});
    TRorazodImage flipped;
    flipped = bmp;
    ASSERT_TRUE(flipped.SharesIcon(bmp));
    const uint8_t table[] = {1, 1, 200};
    // The second argument is the index of the last triple, so 0 means one triple, and it sets cell
    // 0 to 200. That cell is in column 1, and flipping moves it to column 41, index 40 * 41 =
    // 1640.
    flipped.PutPixels(table, 0);
    flipped.FlipBitmap();
    EXPECT_EQ(flipped.Icon().GetBitmap()[40 * 41], 200);
    EXPECT_EQ(bmp.Icon().GetBitmap(), IconBitmap{});

    // An icon whose form byte is not the one assignment gives is copied, as
    // assigning it would.
    TRorazodImage odd = imageWith(3, QStringLiteral("A"));
    // Assignment gives version 7, so an icon with version 5 cannot be shared: either taken would
    // show 5 or odd would be turned into 7.
    odd.EditIcon().IconVersion = 5;
    TRorazodImage taken;
    taken = odd;
    EXPECT_FALSE(taken.SharesIcon(odd));
    EXPECT_EQ(taken.Icon().IconVersion, 7);
    EXPECT_EQ(odd.Icon().IconVersion, 5);
}

TEST(IconXmlTest, ElementsRoundTripAndMissingAttributesTakeDefaults)
{
    TIconElementList list;
    list.Add(polygon(3, 7));
    list.Add(text(QStringLiteral("A & <b>"), 8));
    QString xml;
    {
        QXmlStreamWriter w(&xml);
        // ReadXML takes the children of the element the reader stands on, so the list needs an
        // enclosing element, which readNextStartElement enters first.
        w.writeStartElement("comp");
        list.WriteXML(w);
        w.writeEndElement();
    }
    QXmlStreamReader r(xml);
    ASSERT_TRUE(r.readNextStartElement());
    TIconElementList back;
    back.ReadXML(r);
    ASSERT_EQ(back.Count(), 2);
    const auto* sh = static_cast<TIconShape*>(back.GetItem(0));
    EXPECT_EQ(sh->PointCount(), 3);
    EXPECT_EQ(sh->GetPoint(3), QPoint(-7, 7));
    EXPECT_EQ(sh->Tag, 7);
    EXPECT_EQ(sh->Color, 0x0000FF);
    const auto* tx = static_cast<TIconText*>(back.GetItem(1));
    EXPECT_EQ(tx->Text, "A & <b>");
    EXPECT_EQ(tx->GetAngle(), 90);
    EXPECT_EQ(tx->Color, 0x800000);

    // Element names match in any case, and the unknown element adds nothing to the list. PosX='x'
    // is not a number and gives 0, while absent attributes keep defaults such as a pen width of 1.
    QXmlStreamReader r2(QStringLiteral(
        "<comp><ICON_TEXT PosX='x'>hi</ICON_TEXT><other/><Icon_Shape Kind='3'><point X='1' Y='2'/><p/></Icon_Shape></comp>"));
    ASSERT_TRUE(r2.readNextStartElement());
    TIconElementList d;
    d.ReadXML(r2);
    ASSERT_EQ(d.Count(), 2);
    const auto* t2 = static_cast<TIconText*>(d.GetItem(0));
    EXPECT_TRUE(t2->GetRotate());
    EXPECT_TRUE(t2->Visible);
    EXPECT_EQ(t2->PosX, 0);
    const auto* s2 = static_cast<TIconShape*>(d.GetItem(1));
    EXPECT_EQ(s2->PenWidth, 1);
    ASSERT_EQ(s2->PointCount(), 2);  // every child is a point, whatever its name
    EXPECT_EQ(s2->GetPoint(2), QPoint(0, 0));
}

TEST(IconTest, SmallOperations)
{
    TRorazodIcon icon = vectorIcon();
    icon.Elements.Add(polygon(2, 5));
    icon.Elements.Add(text("t", 6));
    std::bitset<256> show, hide;
    // Tag 5 is in both sets, and hiding wins: the shape starts visible and ends hidden.
    show.set(5);
    hide.set(5);
    icon.Elements.GetItem(0)->Visible = true;
    icon.ShowHideTags(show, hide);
    EXPECT_FALSE(icon.Elements.GetItem(0)->Visible);
    icon.SetTagColor(6, 0x123456);
    EXPECT_EQ(icon.Elements.GetItem(1)->Color, 0x123456);
    EXPECT_EQ(icon.GetTextElement(1), QString());
    icon.SetTextElement(2, "new");
    EXPECT_EQ(icon.GetTextElement(2), "new");

    TIconText t;
    t.SetFontName("arial");
    EXPECT_EQ(t.FontIdx, 0);
    t.SetFontName("Courier");
    EXPECT_EQ(t.FontIdx, 6);
    // An index beyond the known fonts falls back to 8. The getter also writes the corrected index
    // into the field, so reading the name can change the element.
    t.FontIdx = 40;
    EXPECT_EQ(t.GetFontName(), "Symbol");
    EXPECT_EQ(t.FontIdx, 8);
    t.Flags = 0x40;
    // The attributes take the low four bits and the angle bits 4 and 5: 270 is three quarter
    // turns, and 3 << 4 = 0x30. Bit 0x40 was set beforehand and neither setter may clear it, so
    // the result is 0x7F.
    t.SetFontAttrib(0xFF);
    t.SetAngle(270);
    EXPECT_EQ(t.Flags, 0x40 | 0x30 | 0x0F);

    TIconShape s;
    // Writing point 3 of a new shape extends it to 3 points. A negative count changes nothing, and
    // reading past the end gives (0, 0).
    s.SetPoint(3, QPoint(1, 1));
    EXPECT_EQ(s.PointCount(), 3);
    s.SetPointCount(-1);
    EXPECT_EQ(s.PointCount(), 3);
    EXPECT_EQ(s.GetPoint(4), QPoint());

    TRorazodImage img;
    IconBitmap cells;
    // Cells lie column by column, 41 to a column. The factor 13 makes the outer columns differ:
    // cell 0 is 0 and cell 1640 is 21320 mod 256 = 72, so an icon left unflipped is noticed.
    for (int i = 0; i < kIconCells; ++i)
        cells[size_t(i)] = uint8_t(i * 13);
    img.EditIcon().SetBitmap(cells);
    img.FlipBitmap();
    EXPECT_EQ(img.Icon().GetBitmap()[0], cells[40 * 41]);        // column 1 <- column 41
    EXPECT_EQ(img.Icon().GetBitmap()[20 * 41 + 7], cells[20 * 41 + 7]);  // column 21 stays
    img.FlipBitmap();
    EXPECT_EQ(img.Icon().GetBitmap(), cells);

    // Four triples, so the last index passed is 3. Coordinates run from 1 to 41, and the triples
    // with 0 and 42 name no cell of the grid.
    const uint8_t table[] = {1, 1, 200, 41, 41, 201, 0, 5, 202, 42, 1, 203};
    img.PutPixels(table, 3);
    EXPECT_EQ(img.Icon().GetBitmap()[0], 200);
    EXPECT_EQ(img.Icon().GetBitmap()[kIconCells - 1], 201);

    const QString hex = img.Icon().BitmapToHex();
    EXPECT_EQ(hex.size(), 2 * kIconCells);
    EXPECT_EQ(hex.left(2), "C8");
    TRorazodIcon fromHex(false);
    fromHex.HexToBitmap(hex.toLower());
    EXPECT_EQ(fromHex.GetBitmap(), img.Icon().GetBitmap());
    // 01 and 02 are taken, then come two characters that are not hexadecimal, and cell 2 keeps the
    // value from the conversion before.
    fromHex.HexToBitmap("0102zz03");
    EXPECT_EQ(fromHex.GetBitmap()[0], 1);
    EXPECT_EQ(fromHex.GetBitmap()[1], 2);
    EXPECT_EQ(fromHex.GetBitmap()[2], img.Icon().GetBitmap()[2]);

    TRorazodImage copy;
    copy.Assign(img);
    EXPECT_EQ(copy.Icon().GetBitmap(), img.Icon().GetBitmap());
    EXPECT_FALSE(copy.Picture);
}

} // namespace

}  // namespace icon_test
