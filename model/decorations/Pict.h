#pragma once
// A picture on the circuit, centred on a point and drawn at a given width;
// its height follows the picture's aspect ratio.
#include "services/StreamHelpers.h"
#include "model/Objects.h"

#include <QSize>

#include <cstdint>
#include <memory>

namespace rz {

class TRorazodPict : public TRorazodObject {
public:
    explicit TRorazodPict(TRorazodCustomList* ownerList) : TRorazodPict(ObjClass::Pict, ownerList) {}

    QPoint Position;  // the centre
    uint16_t Width = 0;
    uint8_t PictFlag = 0;
    bool Transparent = false;
    uint8_t PictKind = 0;  // 0 bitmap, 1 metafile, 2 icon, 3 PNG
    std::unique_ptr<rz::Picture> Picture;

    // The size whose aspect ratio the bounds follow: the image's own, or for
    // a metafile the frame its header gives; empty when neither is known
    // (the picture is then drawn as a square placeholder).
    QSize GraphicSize() const;
    // Takes the encoded picture (a bitmap or PNG the drawing side made).
    void SetPicture(rz::Picture picture);
    // A bitmap or PNG with a graphic: the kinds a turn can turn.
    bool CanTurn() const;
    // The scale the picture is drawn at, for a picture `pictureWidth` wide.
    // Kept across turns while Width stays as the last turn left it, so that
    // four turns give back the width exactly (Width alone is rounded).
    double DrawScale(int pictureWidth) const;
    // Sets Width and remembers the scale it stands for.
    void KeepDrawScale(double scale, long width);

    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void MoveBy(QPoint delta, bool snap) override;
    void MoveHandle(QPoint newPt, QPoint oldPt, int handle) override;
    void SnapToGrid() override;
    Rect GetBounds() const override;
    QPoint GetPosition() const override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;

protected:
    TRorazodPict(ObjClass cls, TRorazodCustomList* ownerList) : TRorazodObject(cls, ownerList) {}

private:
    // Not stored: valid while Width equals drawScaleWidth_.
    double drawScale_ = 0;
    int drawScaleWidth_ = -1;
};

} // namespace rz
