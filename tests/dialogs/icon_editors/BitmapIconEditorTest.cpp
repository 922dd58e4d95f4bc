// The bitmap icon editor's logic: shape cells against an independent script
// of the same formulas, the fill, the strokes and undo.
#include "dialogs/icons/BitmapIconLogic.h"
#include "services/IconPalette.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace rz;

namespace {

struct ShapeCase {
    const char* kind;
    int sx, sy, ex, ey;
};

// Writes the cells in the order they are drawn, as in "1,2 3,4". Since whole lines are compared, a
// different order or a repeated cell fails the test as much as a wrong position does.
std::string cellsText(const std::vector<QPoint>& cells)
{
    std::string s;
    for (const QPoint& p : cells) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(p.x()) + ',' + std::to_string(p.y());
    }
    return s;
}

// Any kind other than line and rect is drawn as a circle, so a new kind needs its own branch here.
std::vector<QPoint> shapeOf(const ShapeCase& c)
{
    const QPoint s(c.sx, c.sy), e(c.ex, c.ey);
    const std::string k = c.kind;
    if (k == "line")
        return IconLineCells(s, e);
    if (k == "rect")
        return IconRectCells(s, e);
    return IconCircleCells(s, e);
}

constexpr uint8_t kRedIndex = 241;

} // namespace

TEST(BitmapShapes, CellsMatchTheScriptOfTheFormulas)
{
    // Slopes with halves (rounded to even), steep and flat lines both ways,
    // degenerate rectangles, circles cut by the edges and a click circle.
    const std::vector<ShapeCase> cases = {
        {"line", 0, 0, 5, 2},    {"line", 5, 2, 0, 0},   {"line", 0, 0, 4, 2},     {"line", 3, 1, 3, 9},
        {"line", 10, 10, 2, 13}, {"line", 0, 40, 40, 0}, {"line", 7, 7, 7, 7},     {"line", 1, 0, 2, 5},
        {"rect", 1, 1, 3, 3},    {"rect", 5, 5, 5, 9},   {"rect", 30, 2, 4, 20},   {"circle", 20, 20, 23, 21},
        {"circle", 2, 3, 9, 9},  {"circle", 40, 0, 35, 4}, {"circle", 20, 20, 20, 20}, {"circle", 10, 10, 11, 11},
    };
    // One run of the script serves all cases. Each case adds five arguments, its kind and four
    // coordinates, and the script must print one line per case in the same order.
    std::vector<std::string> argv = {testsupport::python(),
                                     (testsupport::sourceDir() / "tests/dialogs/icon_editors/icon_cells.py").string()};
    for (const auto& c : cases)
        for (const std::string& a : {std::string(c.kind), std::to_string(c.sx), std::to_string(c.sy),
                                     std::to_string(c.ex), std::to_string(c.ey)})
            argv.push_back(a);
    std::string out;
    ASSERT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
    std::istringstream in(out);
    for (const auto& c : cases) {
        std::string expected;
        // If the script prints too few lines, expected stays empty and the comparison fails for
        // any shape that has cells.
        std::getline(in, expected);
        EXPECT_EQ(cellsText(shapeOf(c)), expected) << c.kind << ' ' << c.sx << ' ' << c.sy << ' ' << c.ex << ' '
                                                  << c.ey;
    }
}

TEST(BitmapEditor, FillStopsAtADiagonalGap)
{
    BitmapIconEditor ed;
    ed.setTool(IconTool::Line);
    // A diagonal wall of black cells from (0, 10) to (10, 0): 4-connected
    // fill does not pass between its cells.
    ed.press(QPoint(0, 10), false);
    ed.release(QPoint(10, 0));
    ed.setTool(IconTool::Fill);
    // The colour changes after the wall is drawn, so the wall stays black and the red cells
    // counted below come from the fill alone.
    ed.setPenColor(kRedIndex);
    ed.press(QPoint(0, 0), false);
    int red = 0;
    for (int c = 0; c < 41; ++c)
        for (int r = 0; r < 41; ++r)
            if (ed.cell(c, r) == kRedIndex) {
                ++red;
                EXPECT_LT(c + r, 10) << c << ',' << r;
            }
    // Column 0 has ten cells above the wall, column 1 has nine, and so on down to one: 10 + 9 +
    // ... + 1 = 55.
    EXPECT_EQ(red, 55);  // the triangle c + r < 10
    EXPECT_EQ(ed.cell(20, 20), kTransparentIndex);
}

TEST(BitmapEditor, PenOnItsOwnColourMakesNoUndoStep)
{
    BitmapIconEditor ed;
    // A new icon is filled with kTransparentIndex, so this pen would change nothing at the pressed
    // cell. The press must not even start a stroke, or a later move would paint.
    ed.setPenColor(kTransparentIndex);
    ed.press(QPoint(3, 3), false);
    EXPECT_FALSE(ed.canUndo());
    EXPECT_FALSE(ed.modified());
    EXPECT_FALSE(ed.tracking());
}

TEST(BitmapEditor, UndoAndRedoFlags)
{
    BitmapIconEditor ed;
    // Without any setup the editor draws with the black pen.
    ed.press(QPoint(1, 1), false);
    ed.move(QPoint(2, 1));
    ed.move(QPoint(5, 1));  // a skipped cell stays
    ed.release(QPoint(5, 1));
    EXPECT_EQ(ed.cell(1, 1), BitmapIconEditor::kBlack);
    EXPECT_EQ(ed.cell(2, 1), BitmapIconEditor::kBlack);
    EXPECT_EQ(ed.cell(3, 1), kTransparentIndex);
    EXPECT_EQ(ed.cell(5, 1), BitmapIconEditor::kBlack);
    EXPECT_TRUE(ed.canUndo());
    EXPECT_FALSE(ed.canRedo());
    EXPECT_TRUE(ed.modified());

    // One undo takes back the whole stroke from press to release, not just its last cell.
    ed.undo();
    EXPECT_EQ(ed.cell(1, 1), kTransparentIndex);
    EXPECT_FALSE(ed.canUndo());
    EXPECT_TRUE(ed.canRedo());
    EXPECT_FALSE(ed.modified());  // back to the state before the stroke

    ed.redo();
    EXPECT_EQ(ed.cell(5, 1), BitmapIconEditor::kBlack);
    EXPECT_TRUE(ed.canUndo());
    EXPECT_FALSE(ed.canRedo());
    EXPECT_TRUE(ed.modified());
}

TEST(BitmapEditor, ClickWithLineOrRectanglePaintsNothingButCounts)
{
    for (IconTool t : {IconTool::Line, IconTool::Rect}) {
        BitmapIconEditor ed;
        ed.setTool(t);
        ed.press(QPoint(8, 8), false);
        ed.release(QPoint(8, 8));
        EXPECT_EQ(ed.cell(8, 8), kTransparentIndex);
        // An undo step exists although no cell changed, so canUndo and modified do not prove that
        // the picture differs. The pen on its own colour, tested above, behaves differently.
        EXPECT_TRUE(ed.canUndo());
        EXPECT_TRUE(ed.modified());
    }
}

TEST(BitmapEditor, PreviewIsRemovedAndTheShapeDrawnOnRelease)
{
    BitmapIconEditor ed;
    ed.setTool(IconTool::Rect);
    ed.press(QPoint(2, 2), false);
    ed.move(QPoint(6, 6));
    // The inverted preview: corners reached twice come back white.
    EXPECT_EQ(ed.cell(4, 2), uint8_t(255 - kTransparentIndex));
    // The corner lies on two sides and is inverted twice: 255 - (255 - v) gives v again.
    EXPECT_EQ(ed.cell(6, 6), kTransparentIndex);
    ed.move(QPoint(4, 5));
    // This cell was on the right side of the first preview, x = 6, and is outside the smaller
    // rectangle, so it shows whether the old inversion was undone.
    EXPECT_EQ(ed.cell(6, 4), kTransparentIndex);  // the old preview is gone
    ed.release(QPoint(4, 5));
    for (const QPoint& p : IconRectCells(QPoint(2, 2), QPoint(4, 5)))
        EXPECT_EQ(ed.cell(p.x(), p.y()), BitmapIconEditor::kBlack);
    int black = 0;
    for (uint8_t b : ed.bitmap())
        black += b == BitmapIconEditor::kBlack;
    // The rectangle is 3 cells wide and 4 high, so its outline has 2 * (3 + 4) - 4 = 10 cells.
    EXPECT_EQ(black, 10);
    // A leftover of the preview would show up as an inverted value, neither black nor the blank
    // index.
    for (uint8_t b : ed.bitmap())
        EXPECT_TRUE(b == BitmapIconEditor::kBlack || b == kTransparentIndex);
}

TEST(BitmapEditor, ReleaseOutsideOrEscapeEndsTheStrokeAtTheLastCell)
{
    for (bool escape : {false, true}) {
        BitmapIconEditor ed;
        ed.setTool(IconTool::Line);
        ed.press(QPoint(0, 0), false);
        ed.move(QPoint(4, 0));
        ed.move(QPoint(50, 0));  // outside: ignored
        // Escape finishes the line instead of discarding it, the same as a release off the 41 by
        // 41 grid. Either way the line runs to (4, 0), the last cell reached inside.
        if (escape)
            ed.cancelStroke();
        else
            ed.release(QPoint(60, 3));
        EXPECT_FALSE(ed.tracking());
        for (int x = 0; x <= 4; ++x)
            EXPECT_EQ(ed.cell(x, 0), BitmapIconEditor::kBlack) << x;
        EXPECT_EQ(ed.cell(5, 0), kTransparentIndex);
    }
}

TEST(BitmapEditor, RightButtonPaintsTheBackgroundColour)
{
    BitmapIconEditor ed;
    // The last argument chooses which colour is set: true the background, false the pen.
    ed.pickColor(1, 0, true);  // index 241
    EXPECT_EQ(ed.backColor(), 241);
    ed.pickColor(2, 1, false);
    EXPECT_EQ(ed.penColor(), 250);
    // Pen and background differ, 250 against 241, so the painted value shows which of them the
    // right button used.
    ed.press(QPoint(9, 9), true);
    ed.release(QPoint(9, 9));
    EXPECT_EQ(ed.cell(9, 9), 241);
}

TEST(BitmapEditor, MergeKeepsWhiteAndImportReplaces)
{
    BitmapIconEditor ed;
    IconBitmap base;
    base.fill(250);
    ed.load(base);
    // Loading a picture sets a new starting state and does not count as a change.
    EXPECT_FALSE(ed.modified());
    IconBitmap other;
    other.fill(kTransparentIndex);
    other[41 * 7 + 3] = kRedIndex;
    // Blank cells of the merged picture let the 250 below show through, so just cell 41 * 7 + 3 =
    // 290 turns red. The import further down copies the blank cells too.
    ed.mergeBitmap(other);
    for (int i = 0; i < kIconCells; ++i)
        EXPECT_EQ(ed.bitmap()[size_t(i)], i == 41 * 7 + 3 ? kRedIndex : 250);
    EXPECT_TRUE(ed.canUndo());
    EXPECT_TRUE(ed.modified());
    ed.importBitmap(other);
    EXPECT_EQ(ed.bitmap(), other);
}

TEST(BitmapEditor, PasteFillsTheTopLeftAndWhitensTheRest)
{
    BitmapIconEditor ed;
    IconBitmap base;
    base.fill(BitmapIconEditor::kBlack);
    ed.load(base);
    // The colour is made from a palette index, so pasting has to find its way back to that same
    // index.
    const uint32_t red = IconIndexToColor(kRedIndex);
    // 16 * 16 = 256 pixels fill the picture exactly. All cells beyond it lose the black of the
    // loaded base.
    ed.pasteColors(16, 16, std::vector<uint32_t>(256, red));
    for (int c = 0; c < 41; ++c)
        for (int r = 0; r < 41; ++r)
            EXPECT_EQ(ed.cell(c, r), c < 16 && r < 16 ? kRedIndex : kTransparentIndex) << c << ',' << r;
    // A picture whose pixels fall short pastes nothing but still clears.
    ed.pasteColors(50, 50, std::vector<uint32_t>(10, red));
    // 50 * 50 needs 2500 pixels and 10 are given. Even the corner, which those ten could have
    // covered, stays blank, so a short picture is dropped as a whole.
    EXPECT_EQ(ed.cell(0, 0), kTransparentIndex);
}
