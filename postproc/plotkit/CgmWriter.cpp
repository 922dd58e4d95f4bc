// Binary CGM with the elements of the standard's first version: one picture,
// integer VDCs in page units (y up), direct colours, areas as solid polygons.
#include "postproc/plotkit/Writers.h"

#include "common/Cp1252.h"

#include <algorithm>
#include <cmath>

namespace plotkit {

namespace {

class CgmStream {
public:
    void element(int cls, int id, const std::string& params)
    {
        const size_t len = params.size();
        if (len < 31) {
            word(unsigned(cls << 12 | id << 5 | int(len)));
            data_ += params;
        } else {
            word(unsigned(cls << 12 | id << 5 | 31));
            // long form, split into partitions of at most 32766 bytes (even, so points stay whole)
            size_t pos = 0;
            do {
                const size_t n = std::min<size_t>(32764, len - pos);
                const bool more = pos + n < len;
                word(unsigned((more ? 0x8000 : 0) | n));
                data_.append(params, pos, n);
                pos += n;
            } while (pos < len);
        }
        if (len % 2)
            data_ += '\0';
    }
    std::string take() { return std::move(data_); }

private:
    void word(unsigned w)
    {
        data_ += char((w >> 8) & 0xff);
        data_ += char(w & 0xff);
    }
    std::string data_;
};

void i16(std::string& s, long v)
{
    v = std::clamp(v, -32768L, 32767L);
    const unsigned u = unsigned(v) & 0xffff;
    s += char(u >> 8);
    s += char(u & 0xff);
}

std::string str(const std::string& text)
{
    std::string t = text.substr(0, 254);
    std::string s(1, char(t.size()));
    return s + t;
}

std::string colour(Rgb c) { return std::string{char(c.r), char(c.g), char(c.b)}; }

} // namespace

std::string encodeCgm(const Page& page, const std::string& description)
{
    CgmStream m;
    const long H = long(std::lround(page.height));
    auto pt = [&](std::string& s, Point p) {
        i16(s, std::lround(p.x));
        i16(s, H - std::lround(p.y));
    };
    m.element(0, 1, str(description.empty() ? "plot" : description));  // BEGIN METAFILE
    {
        std::string v;
        i16(v, 1);
        m.element(1, 1, v);  // METAFILE VERSION
    }
    {
        std::string v;
        i16(v, 1);
        i16(v, -1);
        i16(v, 0);  // the drawing set
        m.element(1, 11, v);  // METAFILE ELEMENT LIST
    }
    m.element(1, 13, str("SANS"));  // FONT LIST
    m.element(0, 3, str("page"));    // BEGIN PICTURE
    {
        std::string v;
        i16(v, 1);
        m.element(2, 2, v);  // COLOUR SELECTION MODE: direct
    }
    {
        std::string v;
        i16(v, 0);
        i16(v, 0);
        i16(v, std::lround(page.width));
        i16(v, H);
        m.element(2, 6, v);  // VDC EXTENT
    }
    m.element(2, 7, colour(page.background));  // BACKGROUND COLOUR
    m.element(0, 4, "");                        // BEGIN PICTURE BODY
    Rgb line{1, 2, 3}, fill{1, 2, 3}, text{1, 2, 3};
    int lineType = -1;
    double charHeight = -1;
    // Areas are solid polygons without edges: the kit draws every visible outline as a line of
    // its own, and an edge in another colour would fatten small symbols. Edges are switched off
    // although that is the default, since readers differ in what they assume.
    {
        std::string v;
        i16(v, 1);
        m.element(5, 22, v);  // INTERIOR STYLE: solid
    }
    {
        std::string v;
        i16(v, 0);
        m.element(5, 30, v);  // EDGE VISIBILITY: off
    }
    for (const Item& it : page.order) {
        if (it.kind == Item::Kind::Stroke) {
            const Stroke& s = page.strokes[it.index];
            if (s.points.size() < 2)
                continue;
            if (!(s.colour == line)) {
                line = s.colour;
                m.element(5, 4, colour(line));  // LINE COLOUR
            }
            const int lt = s.lineType == 0 ? 1 : s.lineType == 1 ? 3 : s.lineType == 2 ? 2 : 4;
            if (lt != lineType) {
                lineType = lt;
                std::string v;
                i16(v, lt);
                m.element(5, 2, v);  // LINE TYPE
            }
            std::string v;
            for (const Point& p : s.points)
                pt(v, p);
            if (s.closed)
                pt(v, s.points[0]);
            m.element(4, 1, v);  // POLYLINE
        } else if (it.kind == Item::Kind::Fill) {
            const Fill& f = page.fills[it.index];
            if (f.points.size() < 3)
                continue;
            if (!(f.colour == fill)) {
                fill = f.colour;
                m.element(5, 23, colour(fill));  // FILL COLOUR
            }
            std::string v;
            for (const Point& p : f.points)
                pt(v, p);
            m.element(4, 7, v);  // POLYGON
        } else {
            const Text& t = page.texts[it.index];
            if (!(t.colour == text)) {
                text = t.colour;
                m.element(5, 14, colour(text));  // TEXT COLOUR
            }
            if (t.height != charHeight) {
                charHeight = t.height;
                std::string v;
                i16(v, std::lround(t.height));
                m.element(5, 15, v);  // CHARACTER HEIGHT
            }
            // Texts stay horizontal here: CHARACTER ORIENTATION, although a first-version element,
            // makes common CGM readers refuse the whole picture.
            std::string v;
            pt(v, t.at);
            i16(v, 1);  // final
            v += str(common::utf8ToCp1252(t.text));
            m.element(4, 4, v);  // TEXT
        }
    }
    m.element(0, 5, "");  // END PICTURE
    m.element(0, 2, "");  // END METAFILE
    return m.take();
}

} // namespace plotkit
