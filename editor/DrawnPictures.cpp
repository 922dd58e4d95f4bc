#include "editor/DrawnPictures.h"

#include "editor/Grafix.h"
#include "model/decorations/Pict.h"
#include "services/StreamHelpers.h"

namespace rz {

namespace {

class DrawnPictures final : public PictureTurning {
public:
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
