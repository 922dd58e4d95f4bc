#pragma once
// A picture on the circuit, centred on a point and drawn at a given width;
// its height follows the picture's aspect ratio.
#include "services/StreamHelpers.h"
#include "model/Objects.h"

#include <QByteArray>
#include <QImage>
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

    // The picture as it is drawn; a null image when it cannot be decoded.
    QImage Image() const;
    // The size whose aspect ratio the bounds follow: the image's own, or for
    // a metafile the frame its header gives; empty when neither is known
    // (the picture is then drawn as a square placeholder).
    QSize GraphicSize() const;
    void SetImage(const QImage& image, PictureKind kind);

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
    void LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList* nodeNames) override;

protected:
    TRorazodPict(ObjClass cls, TRorazodCustomList* ownerList) : TRorazodObject(cls, ownerList) {}

private:
    // Decoding is repeated only when the picture's bytes change.
    mutable QByteArray decodedFrom_;
    mutable QImage decoded_;
    mutable bool decodedValid_ = false;
};

// A transparent picture leaves out every pixel of its bottom-left pixel's
// colour; an image with its own alpha channel stays as it is.
QImage WithTransparentKey(const QImage& img);

// The size a metafile's header gives (a placeable WMF's bounding box or an
// EMF's frame); empty when the bytes carry neither.
QSize MetafileHeaderSize(const QByteArray& data);

} // namespace rz
