#pragma once
// The bitmap icon editor without widgets: the 41 x 41 cells of palette bytes,
// the painting tools fed by pointer events, one step of undo and redo, the
// clipboard and file operations on whole bitmaps.
#include "model/Icon.h"

#include <QPoint>

#include <vector>

namespace rz {

// The cells a line, a rectangle or a circle reaches, in drawing order; a cell
// may appear more than once (the corners of a rectangle). Circle cells
// outside the bitmap are left out.
std::vector<QPoint> IconLineCells(QPoint s, QPoint e);
std::vector<QPoint> IconRectCells(QPoint s, QPoint e);
std::vector<QPoint> IconCircleCells(QPoint centre, QPoint through);

enum class IconTool : int { Pen = 0, Fill = 1, None = 2, Line = 3, Rect = 4, Circ = 5 };

class BitmapIconEditor {
public:
    static constexpr int kSide = 41;
    static constexpr uint8_t kBlack = 240;

    BitmapIconEditor();

    // Cell in column c, row r (0..40); byte 41c + r of the bitmap.
    uint8_t cell(int c, int r) const { return bitmap_[size_t(kSide * c + r)]; }
    static bool inside(QPoint p) { return p.x() >= 0 && p.y() >= 0 && p.x() < kSide && p.y() < kSide; }
    const IconBitmap& bitmap() const { return bitmap_; }
    // Replaces the bitmap as opened: no undo step, unmodified.
    void load(const IconBitmap& b);
    void clear(uint8_t index = kTransparentIndex) { bitmap_.fill(index); }

    IconTool tool() const { return tool_; }
    void setTool(IconTool t) { tool_ = t; }
    uint8_t penColor() const { return fc_; }
    uint8_t backColor() const { return bc_; }
    void setPenColor(uint8_t i) { fc_ = i; }
    void setBackColor(uint8_t i) { bc_ = i; }
    // A press on the colour grid's cell (c, r): 240 + 8r + c.
    void pickColor(int c, int r, bool rightButton);

    // Pointer events in cells; a cell outside the bitmap is outside.
    void press(QPoint p, bool rightButton);
    void move(QPoint p);
    void release(QPoint p);
    // Escape: the stroke ends where it stands, with its changes kept.
    void cancelStroke() { finishStroke(QPoint(lc_, lr_)); }
    bool tracking() const { return tm_; }

    // Fills the 4-connected area of `from` cells around (c, r) with `to`.
    void floodFill(int c, int r, uint8_t from, uint8_t to);

    bool canUndo() const { return canU_; }
    bool canRedo() const { return canR_; }
    bool modified() const { return im_; }
    void setModified(bool m) { im_ = m; }
    void undo();
    void redo();
    // After a save: nothing to undo, unmodified.
    void markSaved();

    // Whole-bitmap edits, each one undo step.
    void deleteAll();
    // The top-left cells from a picture's colours (palette colours, red low).
    void pasteColors(int width, int height, const std::vector<uint32_t>& pixels);
    void importBitmap(const IconBitmap& b);
    // Only the cells that are not white replace the bitmap's cells.
    void mergeBitmap(const IconBitmap& b);

private:
    void setCell(int c, int r, uint8_t v) { bitmap_[size_t(kSide * c + r)] = v; }
    void saveUndo();
    std::vector<QPoint> shapeCells(QPoint e) const;
    void drawShape(QPoint e, bool invert);
    void finishStroke(QPoint e);

    IconBitmap bitmap_{};
    IconBitmap undo_{};
    IconBitmap redo_{};
    bool canU_ = false, canR_ = false;
    bool im_ = false, him_ = false;
    uint8_t fc_ = kBlack, bc_ = kTransparentIndex, cc_ = kBlack;
    IconTool tool_ = IconTool::Pen;
    bool tm_ = false;
    int lc_ = 0, lr_ = 0;
    QPoint sp_;
};

} // namespace rz
