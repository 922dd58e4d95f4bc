/*
 * Finds cairo font faces through fontconfig, by family name or font file, and measures text with
 * them. Faces are made on first request and kept in faces_ until the book is destroyed. textWidth
 * uses the same face lookup and size conversion as paintPage, so layout and drawing agree on the
 * font.
 */
#include "postproc/plotkit/Fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <filesystem>

namespace plotkit {

FontBook::FontBook()
{
    // Measuring needs a context with a target, but nothing is drawn, so one pixel is enough.
    scratch_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measure_ = cairo_create(scratch_);
}

FontBook::~FontBook()
{
    // The book owns these references; callers of face must not destroy what they receive.
    for (auto& [key, f] : faces_)
        cairo_font_face_destroy(f);
    cairo_destroy(measure_);
    cairo_surface_destroy(scratch_);
}

bool FontBook::fileUsable(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    int count = 0;
    FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (!p)
        return false;
    FcPatternDestroy(p);
    return true;
}

cairo_font_face_t* FontBook::face(const std::string& family, bool isFile)
{
    // The prefix keeps a file and a family of the same name apart.
    std::string key = (isFile ? "file:" : "fc:") + family;
    if (auto it = faces_.find(key); it != faces_.end())
        return it->second;

    FcPattern* pattern = nullptr;
    if (isFile && fileUsable(family)) {
        pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, 0);
    } else {
        // An unusable file falls back to this family, and the result is cached under the file's
        // key.
        const std::string name = isFile ? std::string("DejaVu Sans") : family;
        FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
        // Fontconfig expects both substitutions before matching.
        FcConfigSubstitute(nullptr, query, FcMatchPattern);
        FcDefaultSubstitute(query);
        FcResult result;
        pattern = FcFontMatch(nullptr, query, &result);
        FcPatternDestroy(query);
        if (!pattern)
            pattern = FcPatternCreate();  // cairo then picks its own default
    }
    cairo_font_face_t* f = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    faces_[key] = f;
    return f;
}

double FontBook::textWidth(const std::string& text, const std::string& family, bool isFile, double height,
                           double widthScale)
{
    if (text.empty())
        return 0;
    cairo_set_font_face(measure_, face(family, isFile));
    cairo_set_font_size(measure_, fontSizeForHeight(height));
    cairo_text_extents_t ext;
    cairo_text_extents(measure_, text.c_str(), &ext);
    // The advance counts trailing blanks, which the ink extent would miss. An advance of 100 at
    // widthScale 0.8 gives 80.
    return ext.x_advance * widthScale;
}

} // namespace plotkit
