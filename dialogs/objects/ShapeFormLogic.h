#pragma once
// What the shape dialog shows and stores. Arrow sizes are stored as the
// size list's item index + 3; the caption turn goes to the shape at once, so
// it stays when the dialog is cancelled.
#include "model/decorations/Shape.h"

namespace rz {

class ShapeFormLogic {
public:
    static constexpr int kArrowSizeItems = 6;
    static constexpr int kArrowStyleItems = 8;
    static constexpr int kBrushStyleItems = 10;
    static constexpr int kPenStyleItems = 5;

    explicit ShapeFormLogic(TRorazodShape& shape);

    int ArrowStyleLeft = 0, ArrowStyleRight = 0;
    int ArrowSizeLeft = 0, ArrowSizeRight = 0;  // list items
    int BrushStyle = 0;
    int PenStyle = 0;
    QString Label;
    uint32_t PenColor = 0;
    uint32_t Brush1 = 0;
    uint32_t Brush2 = 0;
    int Transparency = 0;

    bool ArrowsShown() const { return shape_.ShapeKind == TRorazodShape::skArrow; }
    // The second brush colour serves the two gradient styles.
    bool Brush2Shown() const { return BrushStyle > 7; }
    int CaptionAngle() const { return shape_.CapAngl; }
    void TurnCaption();

    void Accept();

private:
    TRorazodShape& shape_;
};

} // namespace rz
