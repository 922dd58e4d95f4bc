// Placeable Windows metafile in page units (0.1 mm, 254 to the inch), with one
// pen, brush and font at a time.
#include "postproc/plotkit/Writers.h"

#include "common/Cp1252.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plotkit {

namespace {

// Collects the metafile records and keeps the figures that the file header needs: the largest
// record and the number of handle slots. Since these are known at the end, encodeWmf fills the
// stream first and writes the headers afterwards.
class WmfStream {
public:
    void record(uint16_t function, const std::vector<int16_t>& params)
    {
        // Sizes count 16-bit words: two for the size itself, one for the function number, then the
        // parameters. A record with one parameter has size 4.
        const uint32_t size = 3 + uint32_t(params.size());
        put32(size);
        put16(function);
        for (int16_t p : params)
            put16(uint16_t(p));
        maxRecord_ = std::max(maxRecord_, size);
    }
    // Objects go into the lowest free slot of the handle table.
    int create(uint16_t function, const std::vector<int16_t>& params)
    {
        // A create record does not say which handle it makes. A player puts the object into its
        // lowest free slot, so the same search here has to arrive at the same number for later
        // select and delete records to hit the right object.
        record(function, params);
        size_t slot = 0;
        while (slot < slots_.size() && slots_[slot])
            ++slot;
        if (slot == slots_.size())
            slots_.push_back(false);
        slots_[slot] = true;
        return int(slot);
    }
    void remove(int slot)
    {
        record(0x01F0, {int16_t(slot)});  // META_DELETEOBJECT
        slots_[size_t(slot)] = false;
    }
    // Slots are reused but not dropped, so this is the largest number of objects that existed at
    // one time, as the header requires.
    size_t objectCount() const { return slots_.size(); }
    uint32_t maxRecord() const { return maxRecord_; }
    const std::string& bytes() const { return data_; }

private:
    void put16(uint16_t v)
    {
        data_ += char(v & 0xff);
        data_ += char(v >> 8);
    }
    void put32(uint32_t v)
    {
        put16(uint16_t(v & 0xffff));
        put16(uint16_t(v >> 16));
    }
    std::string data_;
    std::vector<bool> slots_;
    uint32_t maxRecord_ = 0;
};

// A colour takes two words, low word first, with red in the lowest byte: red 0x12, green 0x34,
// blue 0x56 become 0x3412 and 0x0056.
std::vector<int16_t> colorRef(Rgb c) { return {int16_t(c.r | c.g << 8), int16_t(c.b)}; }

// Coordinates are signed 16-bit; values outside the range stick to its ends instead of wrapping
// round to the other side.
int16_t clamp16(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }

} // namespace

std::string encodeWmf(const Page& page)
{
    WmfStream w;
    const int16_t W = clamp16(page.width), H = clamp16(page.height);
    w.record(0x0103, {8});                  // SETMAPMODE anisotropic
    w.record(0x020B, {0, 0});               // SETWINDOWORG (y, x)
    // Metafile parameters stand in the reverse order of the GDI call, so the height comes first: a
    // 2970 x 2100 page gives 2100, 2970.
    w.record(0x020C, {H, W});               // SETWINDOWEXT (y, x)
    w.record(0x0102, {1});                  // SETBKMODE transparent
    w.record(0x012E, {24});                 // SETTEXTALIGN baseline, left
    // background
    {
        auto bg = colorRef(page.background);
        int brush = w.create(0x02FC, {0, bg[0], bg[1], 0});
        w.record(0x012D, {int16_t(brush)});
        // Without the null pen the rectangle would get an outline in whatever pen is current.
        int pen = w.create(0x02FA, {5, 0, 0, 0, 0});  // PS_NULL
        w.record(0x012D, {int16_t(pen)});
        w.record(0x041B, {H, W, 0, 0});  // RECTANGLE (bottom, right, top, left)
        w.remove(pen);
        w.remove(brush);
    }
    // The handles start at -1, which makes the first stroke, fill or text create its object
    // whatever the remembered values are.
    int pen = -1, brush = -1, font = -1;
    Rgb penColour{1, 2, 3}, brushColour{1, 2, 3}, textColour{1, 2, 3};
    int penStyle = -1, penWidth = -1;
    double fontHeight = -1, fontAngle = 1e9;
    std::string fontFace;
    // Builds the parameters of POLYLINE and POLYGON: the point count, then x and y for each point.
    // With closeIt the first point is repeated at the end and counted, so pts must not be empty
    // then. At most 16000 input points are taken.
    auto points = [&](const std::vector<Point>& pts, bool closeIt) {
        std::vector<int16_t> v;
        const size_t n = std::min<size_t>(pts.size(), 16000);
        v.push_back(int16_t(n + (closeIt ? 1 : 0)));
        for (size_t i = 0; i < n; ++i) {
            v.push_back(clamp16(pts[i].x));
            v.push_back(clamp16(pts[i].y));
        }
        if (closeIt) {
            v.push_back(clamp16(pts[0].x));
            v.push_back(clamp16(pts[0].y));
        }
        return v;
    };
    // Follows the page's drawing order across strokes, fills and texts, because later items cover
    // earlier ones.
    for (const Item& it : page.order) {
        if (it.kind == Item::Kind::Stroke) {
            const Stroke& s = page.strokes[it.index];
            if (s.points.size() < 2)
                continue;
            // Maps line types 0, 1, 2 and the rest to the GDI pen styles solid, dot, dash and
            // dash-dot; types 1 and 2 change places on the way.
            const int style = s.lineType == 0 ? 0 : s.lineType == 1 ? 2 : s.lineType == 2 ? 1 : 3;
            const int width = std::max(1, int(std::lround(s.width)));
            if (pen < 0 || !(s.colour == penColour) || style != penStyle || width != penWidth) {
                auto c = colorRef(s.colour);
                // The new pen is created and selected before the old one is deleted, so the
                // deleted pen is no longer in use. Brushes and fonts below are changed in the same
                // order.
                int np = w.create(0x02FA, {int16_t(style), int16_t(width), 0, c[0], c[1]});
                w.record(0x012D, {int16_t(np)});
                if (pen >= 0)
                    w.remove(pen);
                pen = np;
                penColour = s.colour;
                penStyle = style;
                penWidth = width;
            }
            // long lines go out in pieces that a 16-bit point count can hold
            for (size_t start = 0; start + 1 < s.points.size(); start += 15999) {
                // Neighbouring pieces share one point so that no gap appears. With 20000 points
                // the first piece holds points 0 to 15999 and the second 15999 to 19999.
                const size_t end = std::min(s.points.size(), start + 16000);
                std::vector<Point> part(s.points.begin() + std::ptrdiff_t(start), s.points.begin() + std::ptrdiff_t(end));
                const bool last = end == s.points.size();
                w.record(0x0325, points(part, s.closed && last && start == 0));  // POLYLINE
            }
        } else if (it.kind == Item::Kind::Fill) {
            const Fill& f = page.fills[it.index];
            if (f.points.size() < 3)
                continue;
            if (brush < 0 || !(f.colour == brushColour)) {
                auto c = colorRef(f.colour);
                int nb = w.create(0x02FC, {0, c[0], c[1], 0});
                w.record(0x012D, {int16_t(nb)});
                if (brush >= 0)
                    w.remove(brush);
                brush = nb;
                brushColour = f.colour;
            }
            // outline in the fill colour, so that thin areas still show
            if (pen < 0 || !(f.colour == penColour) || penStyle != 0 || penWidth != 1) {
                auto c = colorRef(f.colour);
                int np = w.create(0x02FA, {0, 1, 0, c[0], c[1]});
                w.record(0x012D, {int16_t(np)});
                if (pen >= 0)
                    w.remove(pen);
                pen = np;
                // Strokes and fills share one pen, so the remembered values must change here too,
                // or the next stroke could take this outline pen for its own.
                penColour = f.colour;
                penStyle = 0;
                penWidth = 1;
            }
            w.record(0x0324, points(f.points, false));  // POLYGON
        } else {
            const Text& t = page.texts[it.index];
            // Cuts the family name at a colon; without one, find gives npos and the whole name
            // stays.
            const std::string face = t.fontIsFile ? "Arial" : t.family.substr(0, t.family.find(':'));
            if (font < 0 || t.height != fontHeight || t.angle != fontAngle || face != fontFace) {
                // A negative height asks GDI for the character height without internal leading. A
                // text height of 36 becomes -50, and an angle of 30 degrees is written as 300
                // tenths, for both the line and its characters.
                std::vector<int16_t> lf{clamp16(-t.height / 0.72), 0, clamp16(t.angle * 10), clamp16(t.angle * 10),
                                        400, 0, 0, 0, 0};
                // LOGFONT's byte fields (italic .. pitch and family) packed in pairs, then the face name
                lf.resize(5);
                lf.push_back(0);       // italic, underline
                lf.push_back(0);       // strike-out, charset ANSI
                lf.push_back(0);       // output and clip precision
                lf.push_back(0);       // quality, pitch and family
                // LOGFONT has room for 32 bytes, so 31 are left for the name before its
                // terminator. A second zero byte may follow to fill the last word: Arial takes 6
                // bytes, three words.
                std::string name = face.substr(0, 31);
                name.push_back('\0');
                if (name.size() % 2)
                    name.push_back('\0');
                for (size_t i = 0; i < name.size(); i += 2)
                    lf.push_back(int16_t(uint8_t(name[i]) | uint8_t(name[i + 1]) << 8));
                int nf = w.create(0x02FB, lf);
                w.record(0x012D, {int16_t(nf)});
                if (font >= 0)
                    w.remove(font);
                font = nf;
                fontHeight = t.height;
                fontAngle = t.angle;
                fontFace = face;
            }
            // Text colour is a setting of the player and not an object, so it takes no handle and
            // needs no deletion.
            if (!(t.colour == textColour)) {
                auto c = colorRef(t.colour);
                w.record(0x0209, {c[0], c[1]});  // SETTEXTCOLOR
                textColour = t.colour;
            }
            std::string s = common::utf8ToCp1252(t.text).substr(0, 4000);
            // The count leaves out the padding byte: abc is written as 3, followed by two words of
            // text.
            std::vector<int16_t> v{int16_t(s.size())};
            std::string padded = s;
            if (padded.size() % 2)
                padded.push_back('\0');
            for (size_t i = 0; i < padded.size(); i += 2)
                v.push_back(int16_t(uint8_t(padded[i]) | uint8_t(padded[i + 1]) << 8));
            v.push_back(clamp16(t.at.y));
            v.push_back(clamp16(t.at.x));
            w.record(0x0521, v);  // TEXTOUT
        }
    }
    // A handle still at -1 means that no such object was made, so there is nothing to delete.
    for (int slot : {pen, brush, font})
        if (slot >= 0)
            w.remove(slot);
    w.record(0x0000, {});  // EOF

    std::string out;
    auto put16 = [&](uint16_t v) {
        out += char(v & 0xff);
        out += char(v >> 8);
    };
    auto put32 = [&](uint32_t v) {
        put16(uint16_t(v & 0xffff));
        put16(uint16_t(v >> 16));
    };
    // placeable header
    const uint16_t head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(W), uint16_t(H), 254, 0, 0};
    // The checksum is the exclusive or of the ten header words before it.
    uint16_t sum = 0;
    for (uint16_t h : head)
        sum ^= h;
    for (uint16_t h : head)
        put16(h);
    put16(sum);
    // metafile header
    put16(1);
    put16(9);
    put16(0x0300);
    // The length is in words and covers this 9-word header and the records, but not the 22 bytes
    // of the placeable header.
    put32(uint32_t(9 + w.bytes().size() / 2));
    put16(uint16_t(w.objectCount()));
    put32(w.maxRecord());
    put16(0);
    out += w.bytes();
    return out;
}

} // namespace plotkit
