#pragma once
// The pixel size of a stored picture read from its file header alone, so that
// bounds and layouts follow a picture without decoding it (and without a
// graphics library). The bytes name their own format, whatever kind their
// record gives, as the drawing side's decoder also goes by the bytes.
#include "services/StreamHelpers.h"

#include <QByteArray>
#include <QSize>

namespace rz {

// Width and height of a PNG, BMP, ICO (its first image), JPEG or GIF; empty
// for other bytes and for a header that is cut short or gives no area.
QSize EncodedImageSize(const QByteArray& data);

// The size whose aspect ratio a picture is drawn at: the image's own, or
// for a metafile the frame its header gives; empty when neither is known.
QSize PictureSize(const Picture& picture);

// The size a metafile's header gives (a placeable WMF's bounding box or an
// EMF's frame); empty when the bytes carry neither.
QSize MetafileHeaderSize(const QByteArray& data);

} // namespace rz
