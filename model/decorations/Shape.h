#pragma once
// A drawn line, relation line, rectangle, ellipse or arrow between two points.
#include "model/Objects.h"

#include <cstdint>
#include <vector>

namespace rz {

class TRorazodShape : public TRorazodObject {
public:
    enum : uint8_t { skLine = 0, skRelation = 1, skRectangle = 2, skEllipse = 3, skArrow = 4 };

    explicit TRorazodShape(TRorazodCustomList* ownerList);

    uint8_t ShapeKind = skLine;
    std::vector<QPoint> Points;
    uint32_t PenColor = 0;
    uint32_t FillColor = 0xFFFFFF;
    uint32_t FillColor2 = 0xFFFFFF;
    uint8_t PenStyle = 0;
    uint8_t BrushStyle = 1;  // clear
    uint8_t Transparency = 0;
    uint8_t ArrowStyle1 = 0, ArrowStyle2 = 0;
    uint8_t ArrowSize1 = 0, ArrowSize2 = 0;

    int PointCount() const { return int(Points.size()); }
    void SetPointCount(int n);
    void SetPoint(int i, QPoint p);  // 1-based; grows the points
    QPoint GetPoint(int i) const;    // (0, 0) beyond the count
    // The corner being dragged with Shift held, moved so that the shape
    // becomes square against the other corner.
    void SquareCorner(int corner, QPoint& p) const;
    bool IsLineLike() const { return ShapeKind == skLine || ShapeKind == skRelation || ShapeKind == skArrow; }

    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void MoveBy(QPoint delta, bool snap) override;
    void MoveHandle(QPoint newPt, QPoint oldPt, int handle) override;
    void SnapToGrid() override;
    Rect GetBounds() const override;
    int HandleCount() const override { return IsLineLike() ? 2 : 4; }
    Rect GetHandleRect(int index) const override;
    QPoint GetPosition() const override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
};

// Handles are drawn while the object is the window's one selected object.
void DrawSelectionHandles(const TRorazodObject& obj, ObjectCanvas& g);
// The caption rectangle at `anchor` + CapPos, turned by CapAngl.
Rect CaptionRect(const TRorazodObject& obj, ObjectCanvas& g, QPoint anchor);
// A caption that is not blank and whose rectangle (GetLabelRect) holds p.
bool HitCaptionLabel(TRorazodObject& obj, ObjectCanvas& g, QPoint p, int& index);

} // namespace rz
