/*
 * Paints a page through cairo and encodes it as PDF, SVG, EPS, PNG or a plain pixel array. Every
 * output goes through paintPage, which replays the page's items in their stored order; the callers
 * differ in the surface they create, the scale they pass and how they collect the result. Encoded
 * bytes gather in a string through a cairo write callback, and check turns a cairo failure into a
 * PlotError.
 */
#include "postproc/plotkit/CairoDevices.h"

#include "postproc/plotkit/Fonts.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/plotkit/Writers.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plotkit {

namespace {

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Cairo may call this many times for one output, so each block is appended. The length is passed
// on because binary data can contain zero bytes.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t st, const char* what)
{
    if (st != CAIRO_STATUS_SUCCESS)
        throw PlotError(std::string("disfin: ") + what + ": " + cairo_status_to_string(st));
}

// Paper size in points for the vector devices: the page's long side on A4's long side.
void paperSize(const Page& p, double& scale, double& w, double& h)
{
    // Scaling by the longer side serves both orientations: a page of 2970 by 2100 units gets scale
    // 0.2835 and becomes 841.89 by 595.28 points.
    const double longSide = 841.89;
    scale = longSide / std::max(p.width, p.height);
    w = p.width * scale;
    h = p.height * scale;
}

// Kind 0 gives PDF, 1 gives SVG and any other value EPS.
std::string vectorDevice(const Page& page, FontBook& fonts, int kind)
{
    double scale, w, h;
    paperSize(page, scale, w, h);
    const bool rot = page.rotate;
    // Only the paper's sides are swapped for a rotated page; w and h stay those of the unrotated
    // page.
    const double sw = rot ? h : w, sh = rot ? w : h;
    std::string out;
    cairo_surface_t* surf = nullptr;
    if (kind == 0)
        surf = cairo_pdf_surface_create_for_stream(appendToString, &out, sw, sh);
    else if (kind == 1)
        surf = cairo_svg_surface_create_for_stream(appendToString, &out, sw, sh);
    else {
        surf = cairo_ps_surface_create_for_stream(appendToString, &out, sw, sh);
        // Cairo wants the EPS setting before anything is drawn on the page.
        cairo_ps_surface_set_eps(surf, 1);
    }
    check(cairo_surface_status(surf), "cannot start the output");
    cairo_t* cr = cairo_create(surf);
    if (rot) {
        // the landscape page turned onto portrait paper
        cairo_translate(cr, sw, 0);
        // Together with the shift this sends a point (x, y) to (sw - y, x), so the page's top left
        // corner lands at the paper's top right. Without the shift the drawing would fall at
        // negative x, off the paper.
        cairo_rotate(cr, std::numbers::pi / 2);
    }
    paintPage(cr, page, fonts, scale);
    // The context's status must be read before it is destroyed. Finishing the surface writes the
    // remaining bytes into out and can itself fail, so the surface is asked afterwards. The check
    // comes last, when both objects are released and a throw leaks neither.
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surf);
    if (st == CAIRO_STATUS_SUCCESS)
        st = cairo_surface_status(surf);
    cairo_surface_destroy(surf);
    check(st, "drawing failed");
    return out;
}

} // namespace

// Later items cover earlier ones, so page.order decides what stays visible. The outer save and
// restore give the caller its context back with its former transformation and settings.
void paintPage(cairo_t* cr, const Page& page, FontBook& fonts, double scale, bool antialias)
{
    cairo_save(cr);
    // From here on coordinates, line widths and dashes are in page units, and 1 / scale is one
    // device unit.
    cairo_scale(cr, scale, scale);
    setColour(cr, page.background);
    cairo_rectangle(cr, 0, 0, page.width, page.height);
    cairo_fill(cr);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Metric hinting would round glyph advances to whole device units, making text lengths depend
    // on the output's resolution.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    for (const Item& it : page.order) {
        switch (it.kind) {
        case Item::Kind::Stroke: {
            const Stroke& s = page.strokes[it.index];
            // This break leaves only the switch; the loop goes on with the next item.
            if (s.points.size() < 2)
                break;
            setColour(cr, s.colour);
            // never thinner than one device pixel, so that hairlines stay visible
            cairo_set_line_width(cr, std::max(s.width, 1.0 / scale));
            // The dash is set for every stroke because the context keeps the previous one. Cairo
            // draws a solid line for an empty pattern.
            auto dash = dashPattern(s.lineType);
            cairo_set_dash(cr, dash.data(), int(dash.size()), 0);
            cairo_move_to(cr, s.points[0].x, s.points[0].y);
            for (size_t i = 1; i < s.points.size(); ++i)
                cairo_line_to(cr, s.points[i].x, s.points[i].y);
            if (s.closed)
                cairo_close_path(cr);
            cairo_stroke(cr);
            break;
        }
        case Item::Kind::Fill: {
            const Fill& f = page.fills[it.index];
            if (f.points.size() < 3)
                break;
            setColour(cr, f.colour);
            cairo_move_to(cr, f.points[0].x, f.points[0].y);
            for (size_t i = 1; i < f.points.size(); ++i)
                cairo_line_to(cr, f.points[i].x, f.points[i].y);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        }
        case Item::Kind::Text: {
            const Text& t = page.texts[it.index];
            // The inner save confines this text's position, rotation, stretch and dash to the one
            // item.
            cairo_save(cr);
            setColour(cr, t.colour);
            cairo_set_font_face(cr, fonts.face(t.family, t.fontIsFile));
            cairo_set_font_size(cr, fontSizeForHeight(t.height));
            cairo_translate(cr, t.at.x, t.at.y);
            // Cairo turns clockwise for positive angles with y pointing down, so the minus makes
            // t.angle count anticlockwise: 90 reads upwards. The stretch follows the rotation and
            // therefore acts along the baseline.
            cairo_rotate(cr, -t.angle * std::numbers::pi / 180.0);
            cairo_scale(cr, t.widthScale, 1);
            cairo_move_to(cr, 0, 0);
            if (t.outlineOnly) {
                cairo_text_path(cr, t.text.c_str());
                // The outline pen grows with the letters, 2 units at height 60, but keeps at least
                // one device unit.
                cairo_set_line_width(cr, std::max(t.height / 30.0, 1.0 / scale));
                // An earlier stroke may have left its dash pattern in the context, which would
                // break up the outlines.
                cairo_set_dash(cr, nullptr, 0, 0);
                cairo_stroke(cr);
            } else {
                cairo_show_text(cr, t.text.c_str());
            }
            cairo_restore(cr);
            break;
        }
        }
    }
    cairo_restore(cr);
}

void rasterSize(const Page& page, int& width, int& height)
{
    // The longer side becomes 1200 pixels: 2970 by 2100 gives 1200 by 848. The lower limit of one
    // keeps a very narrow page from rounding to an empty picture.
    const double s = 1200.0 / std::max(page.width, page.height);
    width = std::max(1, int(std::lround(page.width * s)));
    height = std::max(1, int(std::lround(page.height * s)));
}

// The scale comes from the width alone, so the height should follow the page's proportions;
// otherwise the bottom is cut off or left unpainted.
Raster renderRaster(const Page& page, FontBook& fonts, int width, int height, bool antialias)
{
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    check(cairo_surface_status(surf), "cannot make the picture");
    cairo_t* cr = cairo_create(surf);
    paintPage(cr, page, fonts, width / page.width, antialias);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, since drawing may still be
    // pending.
    cairo_surface_flush(surf);
    Raster r;
    r.width = width;
    r.height = height;
    r.argb.resize(size_t(width) * size_t(height));
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    // Rows are copied singly because the stride is in bytes and may include padding after the last
    // pixel. The top byte of each pixel carries no alpha in this format.
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        std::copy(row, row + width, r.argb.begin() + ptrdiff_t(y) * width);
    }
    cairo_surface_destroy(surf);
    return r;
}

std::string encodePng(const Page& page, FontBook& fonts)
{
    int w, h;
    rasterSize(page, w, h);
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    check(cairo_surface_status(surf), "cannot make the picture");
    cairo_t* cr = cairo_create(surf);
    paintPage(cr, page, fonts, w / page.width);
    cairo_destroy(cr);
    std::string out;
    // The status is kept until the surface is released, so a failed encoding throws without
    // leaking it.
    cairo_status_t st = cairo_surface_write_to_png_stream(surf, appendToString, &out);
    cairo_surface_destroy(surf);
    check(st, "cannot encode the PNG picture");
    return out;
}

std::string encodePdf(const Page& page, FontBook& fonts) { return vectorDevice(page, fonts, 0); }
std::string encodeSvg(const Page& page, FontBook& fonts) { return vectorDevice(page, fonts, 1); }
std::string encodeEps(const Page& page, FontBook& fonts) { return vectorDevice(page, fonts, 2); }

} // namespace plotkit
