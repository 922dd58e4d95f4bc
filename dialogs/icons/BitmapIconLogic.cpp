/*
 * Turns pointer events, given in cells, into edits of a square bitmap of palette bytes, with one
 * step of undo and redo. press copies the bitmap before changing it and fixes the stroke's colour;
 * move and finishStroke then work on the live bitmap. Lines, rectangles and circles are previewed
 * by inverting their cells, and inverting the same cells again takes the preview away, so lc_ and
 * lr_ must hold the last previewed end point until it is erased.
 */
#include "dialogs/icons/BitmapIconLogic.h"

#include "services/IconPalette.h"

#include <cmath>
#include <cstdlib>

namespace rz {

namespace bitmap_icon_logic {

// Nearest integer, halves to even (the default rounding mode).
int roundEven(double v) { return int(std::lrint(v)); }

} // namespace bitmap_icon_logic

std::vector<QPoint> IconLineCells(QPoint s, QPoint e)
{
    using bitmap_icon_logic::roundEven;
    std::vector<QPoint> out;
    if (s == e)
        return out;
    // Stepping along the longer axis leaves no gaps and keeps the divisor from being zero, since
    // equal points have already returned. From (0, 0) to (4, 2) the slope is 0.5 and the rows are
    // 0, 0, 1, 2, 2.
    if (std::abs(e.y() - s.y()) < std::abs(e.x() - s.x())) {
        const double slope = double(s.y() - e.y()) / double(s.x() - e.x());
        for (int x = std::min(s.x(), e.x()); x <= std::max(s.x(), e.x()); ++x)
            out.emplace_back(x, roundEven(slope * (x - s.x()) + s.y()));
    } else {
        const double slope = double(s.x() - e.x()) / double(s.y() - e.y());
        for (int y = std::min(s.y(), e.y()); y <= std::max(s.y(), e.y()); ++y)
            out.emplace_back(roundEven(slope * (y - s.y()) + s.x()), y);
    }
    return out;
}

std::vector<QPoint> IconRectCells(QPoint s, QPoint e)
{
    std::vector<QPoint> out;
    const QPoint corners[5] = {s, QPoint(e.x(), s.y()), e, QPoint(s.x(), e.y()), s};
    for (int i = 0; i < 4; ++i) {
        auto part = IconLineCells(corners[i], corners[i + 1]);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::vector<QPoint> IconCircleCells(QPoint c, QPoint e)
{
    using bitmap_icon_logic::roundEven;
    std::vector<QPoint> out;
    const double dx = c.x() - e.x(), dy = c.y() - e.y();
    const double rho = std::sqrt(dx * dx + dy * dy);
    // The circle is walked by columns at the top and bottom and by rows at the sides, the two
    // meeting at 45 degrees, so steep parts get no gaps. With centre (20, 20) through (23, 24) rho
    // is 5, the columns run from 16 to 24, and column 16 gets rows 17 and 23.
    const double reach = rho / std::sqrt(2.0);
    auto add = [&out](int x, int y) {
        if (BitmapIconEditor::inside(QPoint(x, y)))
            out.emplace_back(x, y);
    };
    for (int x = roundEven(c.x() - reach); x <= roundEven(c.x() + reach); ++x) {
        const int d = roundEven(std::sqrt(std::max(0.0, rho * rho - double(x - c.x()) * (x - c.x()))));
        add(x, c.y() - d);
        add(x, c.y() + d);
    }
    for (int y = roundEven(c.y() - reach); y <= roundEven(c.y() + reach); ++y) {
        const int d = roundEven(std::sqrt(std::max(0.0, rho * rho - double(y - c.y()) * (y - c.y()))));
        add(c.x() - d, y);
        add(c.x() + d, y);
    }
    return out;
}

BitmapIconEditor::BitmapIconEditor() { bitmap_.fill(kTransparentIndex); }

void BitmapIconEditor::load(const IconBitmap& b)
{
    bitmap_ = b;
    canU_ = canR_ = false;
    im_ = false;
    him_ = true;
    tm_ = false;
}

void BitmapIconEditor::pickColor(int c, int r, bool rightButton)
{
    const auto index = uint8_t(240 + 8 * r + c);
    if (rightButton)
        bc_ = index;
    else
        fc_ = index;
}

// Has to run before the edit and before im_ is set, since undo restores both the cells and the
// modified flag from here. A new edit drops the redo step.
void BitmapIconEditor::saveUndo()
{
    undo_ = bitmap_;
    canU_ = true;
    canR_ = false;
    him_ = im_;
}

void BitmapIconEditor::press(QPoint p, bool rightButton)
{
    if (!inside(p))
        return;
    lc_ = p.x();
    lr_ = p.y();
    tm_ = false;
    cc_ = rightButton ? bc_ : fc_;
    if (tool_ == IconTool::None)
        return;
    // A pen or fill that would change nothing returns before saveUndo, so the existing undo step
    // survives; with the pen no stroke starts either.
    if ((tool_ == IconTool::Pen || tool_ == IconTool::Fill) && cell(p.x(), p.y()) == cc_)
        return;
    saveUndo();
    switch (tool_) {
    case IconTool::Pen:
        setCell(p.x(), p.y(), cc_);
        tm_ = true;
        break;
    case IconTool::Fill:
        floodFill(p.x(), p.y(), cell(p.x(), p.y()), cc_);
        break;
    default:
        sp_ = p;
        tm_ = true;
        break;
    }
    im_ = true;
}

std::vector<QPoint> BitmapIconEditor::shapeCells(QPoint e) const
{
    switch (tool_) {
    case IconTool::Line: return IconLineCells(sp_, e);
    case IconTool::Rect: return IconRectCells(sp_, e);
    case IconTool::Circ: return IconCircleCells(sp_, e);
    default: return {};
    }
}

void BitmapIconEditor::drawShape(QPoint e, bool invert)
{
    for (const QPoint& q : shapeCells(e)) {
        if (!inside(q))
            continue;
        // 255 - (255 - v) is v, so 240 turns into 15 and back. A cell listed twice ends unchanged
        // when inverted.
        setCell(q.x(), q.y(), invert ? uint8_t(255 - cell(q.x(), q.y())) : cc_);
    }
}

void BitmapIconEditor::move(QPoint p)
{
    if (!tm_ || !inside(p) || (p.x() == lc_ && p.y() == lr_))
        return;
    if (tool_ == IconTool::Pen) {
        setCell(p.x(), p.y(), cc_);
    } else {
        drawShape(QPoint(lc_, lr_), true);
        drawShape(p, true);
    }
    lc_ = p.x();
    lr_ = p.y();
}

void BitmapIconEditor::release(QPoint p)
{
    if (!tm_)
        return;
    // A release outside the cells ends the stroke at the last cell reached.
    finishStroke(inside(p) ? p : QPoint(lc_, lr_));
}

void BitmapIconEditor::finishStroke(QPoint e)
{
    if (!tm_)
        return;
    if (tool_ == IconTool::Line || tool_ == IconTool::Rect || tool_ == IconTool::Circ) {
        // The preview at the last cell comes off first, then the shape is drawn in cc_ up to e,
        // which may be a cell that move has not seen.
        drawShape(QPoint(lc_, lr_), true);
        drawShape(e, false);
    }
    tm_ = false;
}

void BitmapIconEditor::floodFill(int c, int r, uint8_t from, uint8_t to)
{
    // With equal colours a filled cell would still match and the loop would not end.
    if (from == to)
        return;
    // An explicit stack visiting the neighbours in the order left, right,
    // up, down, as a recursive fill would.
    std::vector<QPoint> todo{QPoint(c, r)};
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        if (!inside(p) || cell(p.x(), p.y()) != from)
            continue;
        setCell(p.x(), p.y(), to);
        todo.emplace_back(p.x(), p.y() + 1);
        todo.emplace_back(p.x(), p.y() - 1);
        todo.emplace_back(p.x() + 1, p.y());
        todo.emplace_back(p.x() - 1, p.y());
    }
}

void BitmapIconEditor::undo()
{
    if (!canU_)
        return;
    redo_ = bitmap_;
    bitmap_ = undo_;
    canU_ = false;
    canR_ = true;
    im_ = him_;
}

void BitmapIconEditor::redo()
{
    if (!canR_)
        return;
    undo_ = bitmap_;
    bitmap_ = redo_;
    canU_ = true;
    canR_ = false;
    // The state after a redo counts as modified; its undo step gets the flag as it was before.
    him_ = im_;
    im_ = true;
}

void BitmapIconEditor::markSaved()
{
    canU_ = false;
    im_ = false;
    him_ = true;
}

void BitmapIconEditor::deleteAll()
{
    saveUndo();
    im_ = true;
    bitmap_.fill(kTransparentIndex);
}

void BitmapIconEditor::pasteColors(int width, int height, const std::vector<uint32_t>& pixels)
{
    deleteAll();
    if (width < 0 || height < 0 || pixels.size() < size_t(width) * size_t(height))
        return;
    // Pixels run row by row and cells column by column: at width 3, column 2 of row 1 reads pixel
    // 5 and writes byte 83.
    for (int c = 0; c < std::min(width, kSide); ++c)
        for (int r = 0; r < std::min(height, kSide); ++r)
            setCell(c, r, ColorToIconIndex(pixels[size_t(r) * size_t(width) + size_t(c)]));
}

void BitmapIconEditor::importBitmap(const IconBitmap& b)
{
    saveUndo();
    bitmap_ = b;
    im_ = true;
}

void BitmapIconEditor::mergeBitmap(const IconBitmap& b)
{
    saveUndo();
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] != kTransparentIndex)
            bitmap_[i] = b[i];
    im_ = true;
}

} // namespace rz
