#pragma once
// Component icons: a 41 x 41 bitmap of palette bytes, or a vector drawing of
// shapes and texts in icon pixels relative to the icon centre. The icon sits in
// an icon holder (`TRorazodImage`) with its scale and an optional background
// picture. Both have a binary stream form, the element list an XML form, and
// the icon a packed 1681-byte record used by older files.
#include "services/DrawTypes.h"
#include "services/StreamHelpers.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <experimental/propagate_const>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace rz {

class TStreamReader;
class TIconSharing;

class ObjectCanvas;
class TRorazodComp;

constexpr int kIconCells = 1681;  // 41 x 41, column after column
using IconBitmap = std::array<uint8_t, kIconCells>;
// The packed icon record: bitmap cells or the packed vector form.
using IconRecord = std::array<uint8_t, kIconCells>;

constexpr uint8_t kTransparentIndex = 248;
constexpr int kIconRecordSlots = 93;
constexpr int kIconRecordSlotSize = 18;

extern const char* const IconFontNames[9];
extern const char* const OutputMarkerTexts[5];
extern const char* const OldRequestLabels[13];

// 1-based point lists of shapes: reading past the end gives (0, 0), writing
// past it grows the list; indices below 1 are ignored.
QPoint PointAt(const std::vector<QPoint>& pts, int i);
void SetPointAt(std::vector<QPoint>& pts, int i, QPoint p);

class TIconElement {
public:
    enum class Type : uint8_t { Shape = 1, Text = 2 };
    virtual ~TIconElement() = default;
    virtual Type type() const = 0;
    virtual std::unique_ptr<TIconElement> clone() const = 0;

    bool Visible = true;
    uint8_t Tag = 0;
    int32_t Color = 0;  // pen colour of a shape, font colour of a text
};

class TIconShape : public TIconElement {
public:
    Type type() const override { return Type::Shape; }
    std::unique_ptr<TIconElement> clone() const override { return std::make_unique<TIconShape>(*this); }

    int PointCount() const { return int(Points.size()); }
    void SetPointCount(int n);
    QPoint GetPoint(int i) const;          // 1-based; (0, 0) outside the points
    void SetPoint(int i, QPoint p);        // grows the points to i; i < 1 ignored
    uint8_t GetPenStyle() const { return PenStyle; }
    void SetPenStyle(uint8_t s) { PenStyle = s; }
    uint8_t GetBrushStyle() const { return BrushStyle; }
    void SetBrushStyle(uint8_t s) { BrushStyle = s; }

    uint8_t Kind = 0;
    std::vector<QPoint> Points;
    uint8_t PenStyle = 0;
    uint8_t PenWidth = 1;
    uint8_t BrushStyle = 0;
    int32_t BrushColor = 0;
};

class TIconText : public TIconElement {
public:
    Type type() const override { return Type::Text; }
    std::unique_ptr<TIconElement> clone() const override { return std::make_unique<TIconText>(*this); }

    uint8_t GetFontStyle() const { return Flags & 0x0F; }
    uint8_t GetFontAttrib() const { return Flags & 0x0F; }
    void SetFontAttrib(uint8_t a) { Flags = uint8_t((Flags & 0xF0) | (a & 0x0F)); }
    int GetAngle() const { return ((Flags >> 4) & 3) * 90; }
    void SetAngle(int a) { Flags = uint8_t((Flags & ~0x30) | (((a / 90) & 3) << 4)); }
    bool GetRotate() const { return (Flags & 0x80) != 0; }
    void SetRotate(bool r) { Flags = uint8_t(r ? (Flags | 0x80) : (Flags & ~0x80)); }
    QString GetFontName();                 // repairs an index above 8
    QString FontName() const;              // the name GetFontName gives
    void SetFontName(const QString& name); // exact match, else index 0

    int32_t PosX = 0;
    int32_t PosY = 0;
    uint8_t FontIdx = 0;
    uint8_t FontSize = 0;
    uint8_t Flags = 0;
    QString Text;
};

class TIconElementList {
public:
    TIconElementList() = default;
    TIconElementList(const TIconElementList& o) { Assign(o); }
    TIconElementList& operator=(const TIconElementList& o) { Assign(o); return *this; }

    int Count() const { return int(items_.size()); }
    const TIconElement* GetItem(int i) const { return items_.at(size_t(i)).get(); }
    TIconElement* GetItem(int i) { return items_.at(size_t(i)).get(); }
    void Add(std::unique_ptr<TIconElement> e) { items_.push_back(std::move(e)); }
    // Before the 0-based position; past the end appends.
    void Insert(int i, std::unique_ptr<TIconElement> e)
    {
        items_.insert(items_.begin() + std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(items_.size())), std::move(e));
    }
    void Clear() { items_.clear(); }
    void Assign(const TIconElementList& source);

    void SaveToStream(QIODevice& s) const;
    // Throws EStreamError when the stream ends early; elements read so far stay.
    void LoadFromStream(TStreamReader& s, uint16_t version, bool append);
    void WriteXML(QXmlStreamWriter& w) const;
    // Reads the children of the element the reader is positioned on, up to
    // and including its end tag.
    // Integer attributes their fields cannot hold take their defaults and
    // are noted in `outOfRange` (when given) as `element n: Name="value"`.
    // Numbers beyond their fields are named in `outOfRange`, texts that are
    // no numbers in `unconvertible`; both take their defaults.
    void ReadXML(QXmlStreamReader& r, QStringList* outOfRange = nullptr, QStringList* unconvertible = nullptr);

private:
    std::vector<std::unique_ptr<TIconElement>> items_;
};

struct IconRect {
    int32_t Left = -20, Top = -20, Right = 20, Bottom = 20;
    bool operator==(const IconRect&) const = default;
};

class TRorazodIcon {
public:
    explicit TRorazodIcon(bool asVector = false);
    TRorazodIcon(const TRorazodIcon& o) : TRorazodIcon(true) { Assign(o); }
    TRorazodIcon& operator=(const TRorazodIcon& o) { Assign(o); return *this; }

    bool IsVector = false;
    // Present in bitmap form. The cells are as const as the icon: a shared
    // icon is read through a const reference and must not change.
    std::experimental::propagate_const<std::unique_ptr<IconBitmap>> Pixels;
    uint8_t IconVersion = 7;
    IconRect BRect;
    int32_t ExtPX = 0;
    int32_t ExtPY = 0;
    TIconElementList Elements;

    void SetVectorMode(bool v);
    IconBitmap GetBitmap() const;
    void SetBitmap(const IconBitmap& cells);
    QString BitmapToHex() const;
    void HexToBitmap(const QString& hex);
    QString GetTextElement(int i) const;
    void SetTextElement(int i, const QString& s);
    void ShowHideTags(const std::bitset<256>& showSet, const std::bitset<256>& hideSet);
    void SetTagColor(uint8_t tag, int32_t color);
    void Assign(const TRorazodIcon& source);

    void SaveToStream(QIODevice& s) const;
    // A short stream throws EStreamError naming the field.
    void LoadFromStream(TStreamReader& s, uint16_t version);
    // Takes apart the stored form of one icon, as SaveToStream writes it,
    // from the start of `bytes`; one that runs past them throws EStreamError.
    void LoadFromStored(std::span<const uint8_t> bytes);
    // Equal icons, as their stored forms would be: the form byte counts.
    bool SameContent(const TRorazodIcon& o) const;
    size_t ContentHash() const;
    // An exact copy, the form byte included.
    std::shared_ptr<TRorazodIcon> Clone() const;

    // Packs the icon into the 1681-byte record. Returns false when the icon
    // does not fit: elements past the 93 slots, or a text or point list longer
    // than the record's one-byte length can say. The record then holds what fit.
    bool ToIconRecord(IconRecord& rec, int* elementsWritten = nullptr) const;
    void FromIconRecord(const IconRecord& rec, bool isVector);
};

// Equal icons are one shared icon: a large circuit repeats a few icons on
// thousands of components. One table serves one object stream read (the
// read's context holds it) or one pass over a circuit's icons.
class TIconSharing {
public:
    // The shared icon whose stored form is `bytes`, made from them once.
    std::shared_ptr<TRorazodIcon> Stored(std::span<const uint8_t> bytes);
    // Replaces `icon` (not null) by the table's icon of the same content,
    // or enters it as that icon.
    void Share(std::shared_ptr<TRorazodIcon>& icon);
    // Room for a stored form that a stream holds across pieces.
    std::vector<uint8_t>& Spill() { return spill_; }

private:
    struct StoredEntry {
        std::vector<uint8_t> bytes;
        std::shared_ptr<TRorazodIcon> icon;
    };
    std::unordered_multimap<size_t, StoredEntry> stored_;
    std::unordered_multimap<size_t, std::shared_ptr<TRorazodIcon>> held_;
    std::vector<uint8_t> spill_;
};

// The icon is shared between copies of the holder and between equal icons
// read from one stream; it is copied the first time one holder changes it.
class TRorazodImage {
public:
    explicit TRorazodImage(void* owner = nullptr);
    TRorazodImage(const TRorazodImage& o) : TRorazodImage(o.Owner) { Assign(o); }
    TRorazodImage& operator=(const TRorazodImage& o) { Assign(o); return *this; }

    void* Owner = nullptr;
    std::unique_ptr<rz::Picture> Picture;
    QPoint PictureOffset;
    uint16_t PictureWidth = 0;
    bool PictureRotate = false;
    bool PictureTransparent = false;
    uint8_t PictureKind = 0;
    uint8_t ScaleIconX = 1;
    uint8_t ScaleIconY = 1;

    const TRorazodIcon& Icon() const { return icon_ ? *icon_ : EmptyIcon(); }
    // The holder's own icon to change; a shared one is copied first. The
    // reference is good until the holder is next copied or assigned.
    TRorazodIcon& EditIcon();
    // Takes the icon as TRorazodIcon::Assign would.
    void SetIcon(const TRorazodIcon& icon);
    // Both hold one icon.
    bool SharesIcon(const TRorazodImage& o) const { return icon_ && icon_ == o.icon_; }
    // The icon edits that drawing and data updates make on every pass; a
    // shared icon is copied only when they change something.
    void ShowHideTags(const std::bitset<256>& showSet, const std::bitset<256>& hideSet);
    void SetTagColor(uint8_t tag, int32_t color);
    void SetTextElement(int i, const QString& s);
    static const TRorazodIcon& EmptyIcon();

    void Assign(const TRorazodImage& source);
    void SaveToStream(QIODevice& s) const;
    // With `sharing`, an icon equal to one read before through the table
    // becomes that icon.
    void LoadFromStream(TStreamReader& s, uint16_t version, TIconSharing* sharing = nullptr);
    // Passes over a stored holder as LoadFromStream reads it, keeping nothing.
    static void SkipStream(TStreamReader& s);
    // Makes the icon the table's one of the same content.
    void ShareIcon(TIconSharing& sharing);
    void FlipBitmap();

    // Draws the picture and the icon of the owning component (Owner, a
    // TRorazodComp) at `position`; mode 4 draws, mode 15 draws the rubber
    // band while dragging. Without an owning component nothing is drawn.
    void Draw(ObjectCanvas& g, QPoint position, bool showOutput, bool showStatistics, int mode);
    // The parts of Draw; `state` is the colour that replaces the icon's own
    // (invalid: the icon's own colours).
    void DrawBitmap(ObjectCanvas& g, const TRorazodComp& comp, QPoint position, bool showOutput,
                    bool showStatistics, int mode, std::optional<Rgba> state) const;
    void DrawVector(ObjectCanvas& g, TRorazodComp& comp, QPoint position, bool showOutput, bool showStatistics,
                    int mode, std::optional<Rgba> state);
    static void DrawShape(ObjectCanvas& g, QPoint position, int phaseWidth, bool setBrush, bool setPen,
                          const TIconShape& shape, int scaleY, int scaleX, bool flip, int angle);
    static void DrawText(ObjectCanvas& g, QPoint position, bool setPen, const TIconText& text, const QString& shown,
                         int scaleY, int scaleX, bool flip, int angle);
    // A point of a vector icon on the circuit: flipped, scaled, turned by
    // the component angle and moved to `position`.
    static QPoint MapIconPoint(QPoint p, QPoint position, int scaleX, int scaleY, bool flip, int angle);
    // The colour that replaces the icon's own, in precedence order: drag
    // mode lime, hidden silver, selected lime, unopened red; else invalid.
    static std::optional<Rgba> StateColor(const TRorazodComp& comp, int mode);
    // "#@n" in an icon text: the Id (n = 0 or not a number) or data item n.
    static QString ExpandText(const QString& text, const TRorazodComp& comp);

    // (column, row, palette index) triples 0..last into the icon's cells.
    void PutPixels(const uint8_t* table, int last);
    static void PutPixelsInto(const uint8_t* table, int last, IconBitmap& buffer);

private:
    void repairFontIndices();

    std::shared_ptr<TRorazodIcon> icon_;  // none: the empty vector icon
};

} // namespace rz
