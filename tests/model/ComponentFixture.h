/*
 * Runs a Python generator on first use and hands out the files it leaves in a temporary folder as
 * byte arrays. loadStream and saveStream share one frame, a 16-bit version and a 32-bit count
 * ahead of the records, while record gives the bytes of a single object without it.
 * RecordingCanvas stands in for a drawing surface: its setters keep the current pen, fill, font
 * and position, and the recording draw calls copy coordinates, with the state that matters to
 * them, into public vectors a test reads back.
 */
#pragma once
// What the component-class tests share: the golden object streams of the
// independent encoder, stream load and save, and a canvas that records what
// is drawn.
#include "CircuitFixture.h"
#include "services/StreamReader.h"

#include "model/ObjectStream.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <vector>

namespace rz::test {

inline const std::filesystem::path& goldDir()
{
    static testsupport::TempDir dir;
    // The static initialiser runs the generator on the first call, and later calls go straight to
    // the path. A failed run still sets the flag, so it is not repeated: only the test that asked
    // first reports the generator's output.
    static const bool made = [] {
        std::string out;
        const int rc = testsupport::runCommand(
            {testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_objstream.py").string(),
             dir.path().string()},
            &out);
        EXPECT_EQ(rc, 0) << out;
        return true;
    }();
    (void)made;
    return dir.path();
}

inline QByteArray gold(const char* name)
{
    // The length is passed explicitly because a stream may hold zero bytes, which would end a C
    // string early.
    const std::string b = testsupport::readFile(goldDir() / name);
    return QByteArray(b.data(), qsizetype(b.size()));
}

// Loads a stream file (version, count, records); the error text, empty on success.
inline QString loadStream(const QByteArray& bytes, TRorazodObjectList& list)
{
    TStreamReader b(bytes);
    const uint16_t version = b.UInt16();
    const int32_t count = b.Int32();
    TNodeNameList names;
    // Names are resolved as for a circuit of its own; a merge sets NewCir to false.
    names.NewCir = true;
    try {
        LoadObjectList(b, list, count, nullptr, &names, version);
    } catch (const EObjectStreamError& e) {
        // An empty result means success, so an error without text must still return something.
        // Other exception types are not caught and reach the test.
        return e.message().isEmpty() ? QStringLiteral("failed") : e.message();
    }
    return {};
}

inline QByteArray saveStream(const TRorazodCustomList& list)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // The header must be written in the order loadStream reads it, and the count must match the
    // records that follow.
    WriteUInt16(b, kObjectStreamVersion);
    WriteInt32(b, list.Count());
    SaveObjectList(b, list);
    return b.data();
}

inline QByteArray record(const TRorazodObject& obj)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    obj.SaveToStream(b);
    return b.data();
}

// Setter state carries over from one draw call to the next, as on a real canvas, so a recorded
// item shows what was in force when it was drawn.
class RecordingCanvas : public ObjectCanvas {
public:
    struct Stroke {
        QPoint from, to;
        Rgba pen;
        int width;
        PenStyle style;
    };
    struct Polygon {
        std::vector<QPoint> pts;
        int scale;
        Rgba fill;
    };
    struct Text {
        QPoint at;
        QString text;
        Rgba pen;
        int size;
    };
    std::vector<Stroke> strokes;
    std::vector<std::vector<QPoint>> polylines;
    std::vector<Polygon> polygons;
    std::vector<std::array<QPoint, 2>> arrows;
    std::vector<Text> texts;
    double zoom = 1;

    void PenColor(Rgba c) override { pen_ = c; }
    void BackColor(Rgba c) override { back_ = c; }
    void PenWidth(int w) override { width_ = w; }
    void SetPenStyle(PenStyle s) override { style_ = s; }
    void SetBrushStyle(BrushStyle) override {}
    void SetPenMode(int m) override { mode_ = m; }
    int GetPenMode() const override { return mode_; }
    double ZoomFactor() const override { return zoom; }
    void MoveTo(int x, int y) override { at_ = {x, y}; }
    void LineTo(int x, int y) override
    {
        // A stroke starts where the last move or line ended. MoveTo(0,0), LineTo(10,0),
        // LineTo(10,5) records (0,0)-(10,0) and then (10,0)-(10,5).
        strokes.push_back({at_, {x, y}, pen_, width_, style_});
        at_ = {x, y};
    }
    void DrawPolyLine(std::span<const QPoint> pts) override { polylines.emplace_back(pts.begin(), pts.end()); }
    void DrawPolygonScale(std::span<const QPoint> pts, int scale) override
    {
        // The fill is the colour last given to BackColor, not the pen colour.
        polygons.push_back({{pts.begin(), pts.end()}, scale, back_});
    }
    void DrawArrow(std::span<const QPoint, 2> p, std::span<const uint8_t, 2>, std::span<const int, 2>) override
    {
        arrows.push_back({p[0], p[1]});
    }
    Rgba Background() const override { return {255, 255, 255}; }
    void DrawEllipse(const Rect&, double) override {}
    void PaintNodeDot(QPoint, int) override {}
    void SetFont(const FontSpec& f) override { font_ = f; }
    FontSpec Font() const override { return font_; }
    void TextAlign(HAlign, VAlign) override {}
    void DrawText(int x, int y, const QString& t) override { texts.push_back({{x, y}, t, pen_, font_.PointSize}); }
    void DrawRotatedText(QPoint p, const QString& t, int) override { texts.push_back({p, t, pen_, font_.PointSize}); }
    void XORText(QPoint p, const QString& t, int) override { texts.push_back({p, t, pen_, font_.PointSize}); }
    // Six units a character and the font's point size a line.
    Rect TextRect(QPoint p, const QString& txt, int) override
    {
        // The point is the bottom left of the first line, and further lines extend downwards. With
        // no point size set, "AB\nC" at (0,0) is 12 wide and runs from y -10 to 10.
        const int h = font_.PointSize > 0 ? font_.PointSize : 10;
        const QStringList lines = QString(txt).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        int w = 0;
        for (const QString& l : lines)
            w = std::max(w, 6 * int(l.size()));
        return {p.x(), p.y() - h, p.x() + w, p.y() - h + h * int(lines.size())};
    }

private:
    Rgba pen_, back_;
    int width_ = 1;
    int mode_ = pmCopy;
    PenStyle style_ = PenStyle::Solid;
    QPoint at_;
    FontSpec font_;
};

} // namespace rz::test
