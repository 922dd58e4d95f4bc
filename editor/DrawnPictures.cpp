#include "editor/DrawnPictures.h"

#include "editor/Grafix.h"
#include "model/decorations/Pict.h"
#include "services/StreamHelpers.h"

#include <QImage>
#include <QSize>

namespace rz {

namespace {

class DrawnPictures final : public PictureTurning {
public:
    QSize Size(const Picture& p) const override
    {
        if (!p.hasGraphic())
            return {};
        if (p.kind == PictureKind::Metafile)
            return MetafileHeaderSize(p.data);
        return p.toImage().size();
    }
    void Turn(Picture& p, int angle) const override { TGrafix::RotatePicture(&p, angle); }
};

} // namespace

const PictureTurning& DrawnPictureTurning()
{
    // Stateless: every window's document shares the one.
    static const DrawnPictures turning;
    return turning;
}

} // namespace rz
