#pragma once
// Painting a page with cairo, shared by the cairo file devices and the screen.
#include "postproc/plotkit/Page.h"

typedef struct _cairo cairo_t;

namespace plotkit {

class FontBook;

// Paints the page into a cairo context whose user space is `scale` device
// units per page unit (the page's rotation is the caller's business).
void paintPage(cairo_t* cr, const Page& page, FontBook& fonts, double scale, bool antialias = true);

} // namespace plotkit
