/*
 * Checks how a component's icon is drawn, both as vector elements and as a grid of coloured cells.
 * Each test takes a component from a test circuit, fills its icon through EditIcon, sets the state
 * that matters and calls Image.Draw. Vector icons go to a recording canvas, whose strokes, texts
 * and arrows are then examined; bitmap icons go through a real TGrafix onto a white image, where
 * pixels are read and counted. Drawing can also write to the icon, setting the visibility of
 * elements or mending a font index, so the tests look at the elements afterwards and at whether
 * two components still share one icon.
 */
#include "services/IconPalette.h"
#include "editor/Grafix.h"
#include "model/Icon.h"
#include "tests/model/ComponentFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace icon_draw_gui_test {

using namespace rz;

namespace {

// Also keeps the angle of every rotated text.
class AngleCanvas : public test::RecordingCanvas {
public:
    // One entry for each text drawn, in drawing order. The call is passed on to the base class, so
    // the texts are recorded there as usual.
    std::vector<int> angles;
    void DrawRotatedText(QPoint p, const QString& t, int angle) override
    {
        angles.push_back(angle);
        RecordingCanvas::DrawRotatedText(p, t, angle);
    }
};

TIconShape* addShape(TRorazodComp& c, uint8_t kind, std::vector<QPoint> pts, uint8_t tag = 0)
{
    c.Image.EditIcon().IsVector = true;
    auto s = std::make_unique<TIconShape>();
    s->Kind = kind;
    s->Points = std::move(pts);
    s->Tag = tag;
    // The icon takes over the element, so the plain pointer is fetched before the move. It is good
    // only while the icon keeps that element.
    TIconShape* raw = s.get();
    c.Image.EditIcon().Elements.Add(std::move(s));
    return raw;
}

TIconText* addText(TRorazodComp& c, const QString& text, QPoint at, int angle, bool rotate)
{
    c.Image.EditIcon().IsVector = true;
    auto t = std::make_unique<TIconText>();
    t->Text = text;
    t->PosX = at.x();
    t->PosY = at.y();
    t->FontSize = 7;
    t->SetAngle(angle);
    // Decides whether the component's angle is added to the text's own when drawn.
    t->SetRotate(rotate);
    TIconText* raw = t.get();
    c.Image.EditIcon().Elements.Add(std::move(t));
    return raw;
}

QColor cellColor(uint8_t index)
{
    const IconColor c = IconIndexToColor(index);
    // The lowest byte is red and the third is blue, so 0x0000FF is pure red. Reading it in the
    // usual QRgb order would swap the two.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A bitmap icon drawn at (50, 50) on a white 100 by 100 image at zoom 1.
QImage renderBitmap(TRorazodComp& comp, int mode, bool showOutput, bool showStatistics)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TGrafix g(&p, 100, 100);
    comp.Image.Draw(g, QPoint(50, 50), showOutput, showStatistics, mode);
    p.end();
    return img;
}

int countNonWhite(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    // The comparison counts as 1 or 0. At zoom 1 one icon cell is one pixel, so the sum is the
    // number of cells drawn in a colour other than white.
    return n;
}

// Columns and rows count from 1 and cells are stored column by column, 41 to a column. The middle
// cell (21, 21) is at 20 * 41 + 20 = 840. The icon must have its bitmap already, as the pointer is
// used unchecked.
void setCell(TRorazodComp& c, int col, int row, uint8_t index)
{
    (*c.Image.EditIcon().Pixels)[size_t((col - 1) * 41 + (row - 1))] = index;
}

} // namespace

TEST(IconDraw, VectorPointsAreFlippedScaledAndTurned)
{
    struct Case {
        int angle;
        bool flip;
        QPoint expect;  // of (3, 4) with scales 2 x 1
    };
    // Scaling comes first, then the flip, then the turn. (3, 4) scales to (6, 4), flips to (-6,
    // 4), and a quarter turn, (x, y) to (y, -x), gives (4, 6). Flipping after the turn would give
    // (-4, -6) instead.
    const Case cases[] = {
        {0, false, {6, 4}}, {90, false, {4, -6}}, {180, false, {-6, -4}}, {270, false, {-4, 6}},
        {0, true, {-6, 4}}, {90, true, {4, 6}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TRorazodImage::MapIconPoint({3, 4}, {100, 200}, 2, 1, k.flip, k.angle), k.expect + QPoint(100, 200))
            << k.angle << (k.flip ? " flipped" : "");

    // Through the whole drawing: a line to (3, 4) on a component at 90 degrees.
    test::TestCircuit c;
    TRorazodComp* comp = c.addComp();
    comp->Angle = 90;
    comp->Image.ScaleIconX = 2;
    comp->Image.ScaleIconY = 1;
    addShape(*comp, 0, {{0, 0}, {3, 4}});
    test::RecordingCanvas g;
    comp->Image.Draw(g, QPoint(100, 100), false, false, pmCopy);
    ASSERT_EQ(g.strokes.size(), 1u);
    // (3, 4) scales to (6, 4) and turns to (4, -6), which is added to the component's position
    // (100, 100).
    EXPECT_EQ(g.strokes[0].to, QPoint(104, 94));
}

TEST(IconDraw, TextAnglesAddUpAndTextsAreCentred)
{
    struct Case {
        int own;
        bool rotate;
        int compAngle;
        int drawn;
    };
    // The sum wraps at a full turn: 270 + 180 = 450 is drawn at 90, and 90 + 270 at 0. The last
    // text does not turn with its component and keeps its own 90.
    const Case cases[] = {{270, true, 180, 90}, {90, true, 270, 0}, {0, true, 90, 90}, {90, false, 180, 90}};
    for (const Case& k : cases) {
        test::TestCircuit c;
        TRorazodComp* comp = c.addComp();
        comp->Angle = uint16_t(k.compAngle);
        addText(*comp, QStringLiteral("ABCD"), {0, 0}, k.own, k.rotate);
        AngleCanvas g;
        comp->Image.Draw(g, QPoint(0, 0), false, false, pmCopy);
        ASSERT_EQ(g.angles.size(), 1u);
        EXPECT_EQ(g.angles[0], k.drawn) << k.own << " on " << k.compAngle;
    }
    // Centring: the recording canvas measures 6 units a character and 7 a
    // line, so "ABCD" at angle 0 starts at (-12, 3) from its point.
    test::TestCircuit c;
    TRorazodComp* comp = c.addComp();
    addText(*comp, QStringLiteral("ABCD"), {10, 20}, 0, false);
    AngleCanvas g;
    comp->Image.Draw(g, QPoint(100, 100), false, false, pmCopy);
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_EQ(g.texts[0].at, QPoint(100 + 10 - 12, 100 + 20 + 3));
}

TEST(IconDraw, TextTokensTakeTheIdOrADataItem)
{
    test::TestCircuit c;
    TRorazodComp* comp = c.addComp();
    comp->Id = QStringLiteral("R_Load");
    // Five items, so #@1 and #@2 find a value while #@7 points past the end.
    comp->SetDataCount(5);
    comp->GetData(1)->Value.Text = QStringLiteral("10");
    comp->GetData(2)->Value.Text = QStringLiteral("VAR2");
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A token runs up to the next blank. A number within the data count gives that item's text,
    // and one beyond it leaves the token as it stands. Zero, no number or other letters give the
    // component's Id in lower case. Only the first token of a text is replaced, so "#@1 #@2" keeps
    // its second one.
    const Case cases[] = {
        {"R=#@1 ohm", "R=10 ohm"}, {"#@2", "VAR2"},     {"#@7 x", "#@7 x"}, {"#@0 id", "r_load id"},
        {"#@ x", "r_load x"},      {"a#@b c", "ar_load c"}, {"plain", "plain"}, {"#@1 #@2", "10 #@2"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TRorazodImage::ExpandText(QString::fromLatin1(k.stored), *comp), QString::fromLatin1(k.shown))
            << k.stored;
    // Drawing shows the expansion; the element keeps the token.
    TIconText* t = addText(*comp, QStringLiteral("R=#@1 ohm"), {0, 0}, 0, false);
    test::RecordingCanvas g;
    comp->Image.Draw(g, QPoint(0, 0), false, false, pmCopy);
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_EQ(g.texts[0].text, "R=10 ohm");
    EXPECT_EQ(t->Text, "R=#@1 ohm");
}

TEST(IconDraw, VectorMarkersAndFluxTags)
{
    test::TestCircuit c;
    TRorazodComp* comp = c.addComp();
    comp->Image.EditIcon().SetVectorMode(true);
    comp->Image.EditIcon().ExtPX = 5;
    comp->Image.EditIcon().ExtPY = 10;
    comp->Image.ScaleIconY = 2;
    comp->Angle = 90;
    comp->OutputEnable = true;
    struct Case {
        int output;
        bool stats;
        const char* text;  // empty: no marker
    };
    // The last case has output 2 as well as statistics, and the single "S" expected shows that
    // statistics take precedence.
    const Case cases[] = {{3, false, "UI"}, {4, false, "PE"}, {1, false, "I"}, {5, false, ""}, {2, true, "S"}};
    for (const Case& k : cases) {
        comp->Output = uint8_t(k.output);
        // The component is reused, so a count of 0 removes the table an earlier case may have set.
        comp->SetStatTabCount(k.stats ? 1 : 0);
        if (k.stats)
            comp->SetStatTab(0, TStatTab{{1, 0, 0, 0}});
        test::RecordingCanvas g;
        comp->Image.Draw(g, QPoint(100, 100), true, k.stats, pmCopy);
        if (*k.text == '\0') {
            EXPECT_TRUE(g.arrows.empty()) << k.output;
            continue;
        }
        ASSERT_EQ(g.arrows.size(), 1u) << k.output;
        // The anchor (5, 20) turned by 90 degrees.
        EXPECT_EQ(g.arrows[0][0], QPoint(100 + 20, 100 - 5));
        ASSERT_EQ(g.texts.size(), 1u);
        EXPECT_EQ(g.texts[0].text, k.text);
        EXPECT_EQ(g.texts[0].pen, Rgba(128, 0, 0));
    }

    // Kind 40 shows the flux-output elements (tag 1) only with the flag.
    comp->Kind = 40;
    comp->Output = 0;
    TIconShape* plain = addShape(*comp, 0, {{0, 0}, {1, 1}}, 0);
    TIconShape* flux = addShape(*comp, 0, {{0, 0}, {2, 2}}, 1);
    test::RecordingCanvas g;
    comp->Image.Draw(g, QPoint(), false, false, pmCopy);
    // Visible is written by drawing, so it tells what the last Draw decided. This icon belongs to
    // one component, and the pointers kept above still refer to its elements.
    EXPECT_TRUE(plain->Visible);
    EXPECT_FALSE(flux->Visible);
    comp->Nonlin.Flag = 1;
    comp->Image.Draw(g, QPoint(), false, false, pmCopy);
    EXPECT_TRUE(flux->Visible);
}

// Drawing keeps its few icon repairs to the drawn component: components
// holding one icon keep holding it while drawing changes nothing.
TEST(IconDraw, DrawingChangesOnlyTheDrawnComponentsIcon)
{
    test::TestCircuit c;
    TRorazodComp* a = c.addComp();
    TRorazodComp* b = c.addComp();
    a->Kind = b->Kind = 40;
    addShape(*a, 0, {{0, 0}, {1, 1}}, 0);
    // Hidden beforehand, as drawing without the flag would leave it. The first draws then have
    // nothing to change and the icon can stay shared.
    addShape(*a, 0, {{0, 0}, {2, 2}}, 1)->Visible = false;
    addText(*a, QStringLiteral("T"), {0, 0}, 0, false);
    // Copying the image shares the icon instead of duplicating its elements, which is the state
    // the checks below start from.
    b->Image = a->Image;
    auto visible = [](const TRorazodComp* x, int i) { return x->Image.Icon().Elements.GetItem(i)->Visible; };
    auto fontIdx = [](const TRorazodComp* x) {
        return static_cast<const TIconText*>(x->Image.Icon().Elements.GetItem(2))->FontIdx;
    };
    test::RecordingCanvas g;
    a->Image.Draw(g, QPoint(), true, false, pmCopy);
    b->Image.Draw(g, QPoint(), true, false, pmCopy);
    EXPECT_TRUE(a->Image.SharesIcon(b->Image));

    // The flux output shows tag 1 on the drawn component only.
    a->Nonlin.Flag = 1;
    a->Image.Draw(g, QPoint(), false, false, pmCopy);
    EXPECT_TRUE(visible(a, 1));
    EXPECT_FALSE(visible(b, 1));

    // A font index past the table is mended on the drawn component only.
    static_cast<TIconText*>(a->Image.EditIcon().Elements.GetItem(2))->FontIdx = 9;
    b->Image = a->Image;
    b->Image.Draw(g, QPoint(), false, false, pmCopy);
    // The index 9 is brought down to 8 on b alone. That write is what has to end the sharing, or a
    // would change along with it.
    EXPECT_EQ(fontIdx(b), 8);
    EXPECT_EQ(fontIdx(a), 9);
    EXPECT_FALSE(a->Image.SharesIcon(b->Image));
}

TEST(IconDraw, BitmapCellsStatesAndMarkers)
{
    test::TestCircuit c;
    TRorazodComp* comp = c.addComp();
    IconBitmap cells;
    cells.fill(kTransparentIndex);
    // The cells must be in place before setCell writes into them. All start out transparent, so
    // just the two set below can be seen.
    comp->Image.EditIcon().SetBitmap(cells);
    setCell(*comp, 21, 21, 250);
    setCell(*comp, 31, 21, 244);  // offset (10, 0)

    // Index 248 is never drawn, whatever the state.
    struct State {
        const char* name;
        std::function<void(TRorazodComp&)> set;
        int mode;
        QColor centre;  // expected colour of the centre cell; invalid: changed at all
    };
    const State states[] = {
        {"own", [](TRorazodComp&) {}, pmCopy, cellColor(250)},
        {"selected", [](TRorazodComp& x) { x.Selected = true; }, pmCopy, QColor(0, 255, 0)},
        {"hidden", [](TRorazodComp& x) { x.SetHidden(true); }, pmCopy, QColor(192, 192, 192)},
        {"unopened", [](TRorazodComp& x) { x.Unopened = true; }, pmCopy, QColor(255, 0, 0)},
        {"drag", [](TRorazodComp&) {}, pmNotXor, QColor()},
    };
    for (const State& s : states) {
        // The states are set on one component and would pile up, so each round starts from a plain
        // one.
        comp->Selected = false;
        comp->SetHidden(false);
        comp->Unopened = false;
        s.set(*comp);
        const QImage img = renderBitmap(*comp, s.mode, false, false);
        // Whatever the state, the same two cells are drawn; it changes their colour, not their
        // number.
        EXPECT_EQ(countNonWhite(img), 2) << s.name;
        if (s.centre.isValid())
            EXPECT_EQ(img.pixelColor(50, 50), s.centre) << s.name;
        else
            EXPECT_NE(img.pixel(50, 50), qRgb(255, 255, 255)) << s.name;
    }
    comp->Selected = false;
    comp->SetHidden(false);
    comp->Unopened = false;

    // Turning: cell offset (10, 0) at 90 degrees lands at (0, -10).
    comp->Angle = 90;
    EXPECT_EQ(renderBitmap(*comp, pmCopy, false, false).pixelColor(50, 40), cellColor(244));
    comp->Angle = 45;
    // Cells are drawn at quarter turns only; at 45 degrees the bitmap icon leaves the image
    // untouched.
    EXPECT_EQ(countNonWhite(renderBitmap(*comp, pmCopy, false, false)), 0);
    comp->Angle = 0;

    // Markers: column 1 row 1 is offset (-20, -20). The statistics marker
    // wins over the output marker; a selected component is lime throughout.
    comp->OutputEnable = true;
    comp->Output = 2;
    const QImage out2 = renderBitmap(*comp, pmCopy, true, false);
    EXPECT_EQ(out2.pixelColor(50 - 20 + 11, 50 - 20 + 1), cellColor(242));  // (12, 2): output 2 only
    comp->SetStatTabCount(1);
    comp->SetStatTab(0, TStatTab{{1, 0, 0, 0}});
    const QImage stats = renderBitmap(*comp, pmCopy, true, true);
    // The cell of the output marker is white again, so the statistics marker replaces it and is
    // not drawn on top.
    EXPECT_EQ(stats.pixel(50 - 20 + 11, 50 - 20 + 1), qRgb(255, 255, 255));
    EXPECT_EQ(stats.pixelColor(50 - 20 + 7, 50 - 20 + 4), cellColor(242));  // (8, 5): statistics only
    comp->Selected = true;
    const QImage lime = renderBitmap(*comp, pmCopy, true, true);
    EXPECT_EQ(lime.pixelColor(50 - 20 + 7, 50 - 20 + 4), QColor(0, 255, 0));
    // The two icon cells plus the 21 cells of the statistics marker, all in lime.
    EXPECT_EQ(countNonWhite(lime), 2 + 21);
    comp->Selected = false;
    // The flux marker: column 21 from row 1, and the second part.
    comp->SetStatTabCount(0);
    // With the output off and no statistics table, the flux marker is the only one that can
    // appear.
    comp->OutputEnable = false;
    comp->Nonlinear = true;
    comp->Nonlin.Flag = 1;
    const QImage fluxImg = renderBitmap(*comp, pmCopy, true, false);
    // Column 21, row 1 has the offset (0, -20) from the middle, which is pixel (50, 30).
    EXPECT_EQ(fluxImg.pixelColor(50, 50 - 20), cellColor(240));
    // The two icon cells and 28 marker cells make 30. A marker cell falling on an icon cell would
    // lower the count.
    EXPECT_EQ(countNonWhite(fluxImg), 2 + 10 + 18);
}

}  // namespace icon_draw_gui_test
