/*
 * Holds a shape's settings as list indexes and colours while they are edited. The constructor
 * reads the shape and Accept writes back the group that fits its kind, arrows or brush;
 * TurnCaption alone changes the shape directly.
 */
#include "dialogs/objects/ShapeFormLogic.h"

#include <algorithm>

namespace rz {

namespace {

// Stored sizes 3 to 8 become items 0 to 5, so 5 gives item 2; sizes outside that range take the
// nearest item.
int sizeItem(uint8_t size) { return std::clamp(int(size) - 3, 0, ShapeFormLogic::kArrowSizeItems - 1); }

} // namespace

ShapeFormLogic::ShapeFormLogic(TRorazodShape& shape) : shape_(shape)
{
    ArrowStyleLeft = std::clamp(int(shape.ArrowStyle1), 0, kArrowStyleItems - 1);
    ArrowStyleRight = std::clamp(int(shape.ArrowStyle2), 0, kArrowStyleItems - 1);
    ArrowSizeLeft = sizeItem(shape.ArrowSize1);
    ArrowSizeRight = sizeItem(shape.ArrowSize2);
    BrushStyle = std::clamp(int(shape.BrushStyle), 0, kBrushStyleItems - 1);
    PenStyle = std::clamp(int(shape.PenStyle), 0, kPenStyleItems - 1);
    Label = shape.Caption;
    PenColor = shape.PenColor;
    Brush1 = shape.FillColor;
    Brush2 = shape.FillColor2;
    Transparency = shape.Transparency;
}

// The second remainder keeps negative angles in 0..359: 270 turns to 0, and -180 to 270.
void ShapeFormLogic::TurnCaption() { shape_.CapAngl = int16_t(((shape_.CapAngl + 90) % 360 + 360) % 360); }

void ShapeFormLogic::Accept()
{
    // An arrow keeps its stored brush settings, and any other shape its arrow settings.
    if (ArrowsShown()) {
        shape_.ArrowStyle1 = uint8_t(ArrowStyleLeft);
        shape_.ArrowStyle2 = uint8_t(ArrowStyleRight);
        shape_.ArrowSize1 = uint8_t(std::clamp(ArrowSizeLeft, 0, kArrowSizeItems - 1) + 3);
        shape_.ArrowSize2 = uint8_t(std::clamp(ArrowSizeRight, 0, kArrowSizeItems - 1) + 3);
    } else {
        shape_.BrushStyle = uint8_t(BrushStyle);
        shape_.FillColor = Brush1;
        shape_.FillColor2 = Brush2;
        shape_.Transparency = uint8_t(std::clamp(Transparency, 0, 255));
    }
    shape_.Caption = Label;
    shape_.PenColor = PenColor;
    shape_.PenStyle = uint8_t(PenStyle);
}

} // namespace rz
