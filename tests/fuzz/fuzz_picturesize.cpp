// The header-only size read of stored pictures: any bytes, as each kind of
// picture a stream may hold, give an empty size or one of a drawable area.
#include "services/PictureSize.h"

#include <cstdint>
#include <cstdlib>

namespace fuzz_picturesize {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rz::Picture p;
    p.data = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    for (rz::PictureKind kind : {rz::PictureKind::Bitmap, rz::PictureKind::Metafile, rz::PictureKind::Icon,
                                 rz::PictureKind::Png}) {
        p.kind = kind;
        const QSize s = rz::PictureSize(p);
        if (!s.isEmpty() && (s.width() <= 0 || s.height() <= 0))
            std::abort();
    }
    return 0;
}

} // namespace fuzz_picturesize
