#pragma once
// The selection of a circuit window: a non-owning list of objects of the
// active level and the frame drawn around them. Adding marks an object
// selected; removing snaps it to the grid and unmarks it, so whatever was
// dragged while selected lands on the grid when it is let go.
#include "model/Objects.h"

#include <QPoint>

#include <span>
#include <vector>

namespace rz {

class CircuitDocument;

// A list's objects as they stand, for walks that change the list.
std::vector<TRorazodObject*> ListItems(const TRorazodCustomList& list);
// The union of the bounds of a list's objects; (0, 0, 0, 0) for none.
Rect GetListBounds(const TRorazodCustomList& list);
// One counter-clockwise quarter turn on the screen (y grows downwards)
// about the centre of `about`, in integer arithmetic.
QPoint QuarterTurn(QPoint p, const Rect& about);

class TRorazodSelectList : public TRorazodCustomList {
public:
    explicit TRorazodSelectList(CircuitDocument& owner);
    ~TRorazodSelectList() override;

    CircuitDocument* Owner;
    std::vector<QPoint> FramePoly;
    Rect FrameRect;
    // Set while SelectInPolygon fills the list: the frame stays the polygon.
    bool Building = false;
    // Polygon selection takes components by their centre and 3-phase lines
    // by their ends, else by bounds.
    bool ByCentre = false;
    // Polygon selection takes connections by their ends, else by bounds.
    bool ByEnds = false;

    void Add(TRorazodObject* obj) { AddObject(obj); }
    void UpdateFrame();
    void OffsetFrame(QPoint d);
    void RotateFrame(const Rect& r);
    void SelectInRect(const Rect& r);
    void SelectInPolygon(std::span<const QPoint> points);

protected:
    void Notify(TRorazodObject* obj, bool added) override;
};

} // namespace rz
