#pragma once
// The kit's fonts mapped onto fontconfig fonts, and text measurement for the
// layout. Faces are looked up once per kit instance and shared by the cairo
// devices.
#include <map>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace plotkit {

// Size of a cairo font whose capitals are `height` units tall.
inline double fontSizeForHeight(double height) { return height / 0.72; }

class FontBook {
public:
    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // `family` is a fontconfig pattern ("DejaVu Sans:bold") or, with isFile,
    // the path of a TrueType file; a file that cannot be loaded falls back to
    // the default sans face.
    cairo_font_face_t* face(const std::string& family, bool isFile);
    bool fileUsable(const std::string& path);
    double textWidth(const std::string& text, const std::string& family, bool isFile, double height,
                     double widthScale);

private:
    std::map<std::string, cairo_font_face_t*> faces_;
    cairo_surface_t* scratch_ = nullptr;
    cairo_t* measure_ = nullptr;
};

} // namespace plotkit
