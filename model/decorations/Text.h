#pragma once
// A free text on the circuit: one or more lines at a point, in its own font,
// with an optional background and frame.
#include "model/Objects.h"


#include <cstdint>

namespace rz {

// The font of a text as stored: the family name stays as written, whatever
// font stands in for it when drawing.
struct TTextFont {
    QString Name = QStringLiteral("Arial");
    int32_t Size = 10;         // points; a negative size is a pixel height
    uint8_t Style = 0;         // 1 bold, 2 italic, 4 underline, 8 strike-out
    uint32_t Color = 0;        // red in the low byte
    int32_t Orientation = 0;   // tenths of a degree
    FontSpec ToFontSpec() const;
    bool operator==(const TTextFont&) const = default;
};

class TRorazodText : public TRorazodObject {
public:
    static constexpr uint32_t kNoColor = 0xFFFFFF;

    explicit TRorazodText(TRorazodCustomList* ownerList) : TRorazodObject(ObjClass::Text, ownerList) {}

    QPoint Position;  // bottom-left corner of the first line
    TTextFont TextFont;
    uint32_t BckCol = kNoColor;
    uint32_t FrmCol = kNoColor;
    QString Text;
    // The text dialog's "PL4 comment": the deck copies the text into the
    // plot file's comments. No project form stores it yet.
    bool PL4Comment = false;

    uint8_t GetFontStyleBits() const { return TextFont.Style & 0x0F; }
    void SetFontStyleBits(uint8_t bits) { TextFont.Style = bits & 0x0F; }

    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void MoveBy(QPoint delta, bool snap) override;
    void SnapToGrid() override;
    Rect GetBounds() const override;
    int HandleCount() const override { return 0; }
    Rect GetHandleRect(int) const override { return {}; }
    QPoint GetPosition() const override;
    Rect GetLabelRect(ObjectCanvas&, int) const override { return GetBounds(); }
    void MoveLabel(QPoint delta, int index, bool snap) override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
};

} // namespace rz
