#pragma once
// Drawing the vector icon editor's picture through a drawing context: the
// background picture, guides, elements of the shown layer, selection and
// point handles, nodes and frame; and the pictures made from it (the
// 41 x 41 bitmap of a support file's icon, a copy over a rectangle).
#include "dialogs/icons/VectorIconEditor.h"

#include <QImage>

namespace rz {

class TGrafix;

struct VectorDrawOptions {
    bool picture = true;
    bool nodeGrid = false;
    bool symmetry = true;
    bool nodes = true;
    bool frame = true;
};

// Options as the editor shows them.
VectorDrawOptions VectorShownOptions(const VectorIconEditor& ed);
// The extent of a text at 100 % in the context's current mapping.
QSize VectorTextExtent(TGrafix& g, const TIconText& t);
// Draws `list` (the editor's elements when null) onto g.
void VectorDrawElements(TGrafix& g, VectorIconEditor& ed, const VectorDrawOptions& o,
                        TIconElementList* list = nullptr);
// Draws the editor's icon over the icon-unit rectangle r onto `p`, sized
// r's width x height, zoom 1 (the editor's zoom is restored afterwards).
void VectorDrawToCanvas(QPainter& p, VectorIconEditor& ed, const Rect& r, const VectorDrawOptions& o,
                        TIconElementList* list = nullptr);
// The template's icon elements as a bitmap of r's size; the selection is
// cleared and the shown layer applies. The background is white.
QImage VectorExternalBitmap(VectorIconEditor& ed, TTemplate& t, const Rect& r);
// The editor's icon over r as an SVG document with `description`.
QByteArray VectorSvg(VectorIconEditor& ed, const Rect& r, const QString& description);

} // namespace rz
