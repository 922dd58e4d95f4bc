// HP-GL: plotter units of 0.025 mm, origin at the lower-left corner, one pen
// per colour of an eight-pen carousel; areas filled solid through polygon mode.
#include "postproc/plotkit/Writers.h"

#include <cmath>
#include <cstdio>

namespace plotkit {

namespace {

constexpr double kUnitsPerPageUnit = 4;  // page units are 0.1 mm

bool isPaper(Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; }

int penFor(Rgb c)
{
    static const Rgb pens[8] = {{0, 0, 0}, {255, 0, 0}, {0, 170, 0}, {0, 0, 255},
                                {230, 200, 0}, {200, 0, 200}, {0, 190, 190}, {255, 140, 0}};
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < 8; ++i) {
        long d = long(c.r - pens[i].r) * (c.r - pens[i].r) + long(c.g - pens[i].g) * (c.g - pens[i].g) +
                 long(c.b - pens[i].b) * (c.b - pens[i].b);
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    // white drawn on white paper would vanish; the pen is black then
    return isPaper(c) ? 1 : best + 1;
}

} // namespace

std::string encodeHpgl(const Page& page)
{
    std::string out = "IN;SP1;FT1;";
    int pen = 1, lineType = 0;
    char buf[96];
    auto X = [&](double x) { return long(std::lround(x * kUnitsPerPageUnit)); };
    auto Y = [&](double y) { return long(std::lround((page.height - y) * kUnitsPerPageUnit)); };
    auto selectPen = [&](Rgb c) {
        int p = penFor(c);
        if (p != pen) {
            out += "SP" + std::to_string(p) + ";";
            pen = p;
        }
    };
    // An area goes through polygon mode: its outline fills the buffer instead of the paper and FP
    // fills it solid (fill type 1, set after IN); the kit draws any visible outline as a line of its own.
    auto path = [&](const std::vector<Point>& pts, bool closed, bool area) {
        std::snprintf(buf, sizeof buf, area ? "PU%ld,%ld;PM0;PD" : "PU%ld,%ld;PD", X(pts[0].x), Y(pts[0].y));
        out += buf;
        for (size_t i = 1; i < pts.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%s%ld,%ld", i > 1 ? "," : "", X(pts[i].x), Y(pts[i].y));
            out += buf;
        }
        if (closed) {
            std::snprintf(buf, sizeof buf, ",%ld,%ld", X(pts[0].x), Y(pts[0].y));
            out += buf;
        }
        out += area ? ";PM2;FP;PU;\n" : ";PU;\n";
    };
    for (const Item& it : page.order) {
        if (it.kind == Item::Kind::Stroke) {
            const Stroke& s = page.strokes[it.index];
            if (s.points.size() < 2)
                continue;
            selectPen(s.colour);
            if (s.lineType != lineType) {
                out += s.lineType == 0 ? std::string("LT;") : "LT" + std::to_string(s.lineType) + ";";
                lineType = s.lineType;
            }
            path(s.points, s.closed, false);
        } else if (it.kind == Item::Kind::Fill) {
            const Fill& f = page.fills[it.index];
            if (f.points.size() < 3)
                continue;
            // the paper already is white, and no pen can paint it over what lies beneath
            if (isPaper(f.colour))
                continue;
            selectPen(f.colour);
            // fill strokes follow the line type: a dashed one would leave gaps
            if (lineType != 0) {
                out += "LT;";
                lineType = 0;
            }
            path(f.points, false, true);
        } else {
            const Text& t = page.texts[it.index];
            selectPen(t.colour);
            const double hcm = t.height * kUnitsPerPageUnit * 0.0025;  // capital height in cm
            const double a = t.angle * 3.14159265358979 / 180.0;
            std::snprintf(buf, sizeof buf, "SI%.3f,%.3f;DI%.4f,%.4f;PU%ld,%ld;", hcm * 0.7 * t.widthScale, hcm,
                          std::cos(a), std::sin(a), X(t.at.x), Y(t.at.y));
            out += buf;
            out += "LB";
            for (char c : t.text)
                if (c != '\x03' && c != '\n' && c != '\r')
                    out += c;
            out += "\x03;\n";
        }
    }
    out += "PU;SP0;\n";
    return out;
}

} // namespace plotkit
