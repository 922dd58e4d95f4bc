#pragma once
// A connection: a straight wire between two points. The compiler joins the
// component nodes on its ends; the wire carries its phase count, a phase
// index, a colour or a system voltage that picks the colour of its band, and
// an optional label.
#include "model/ProjectHeader.h"
#include "model/Objects.h"

#include <array>
#include <cstdint>

namespace rz {

class TRorazodConn : public TRorazodObject {
public:
    explicit TRorazodConn(TRorazodCustomList* ownerList) : TRorazodObject(ObjClass::Conn, ownerList) {}

    bool End1Selected = false;  // not stored
    bool End2Selected = false;  // not stored
    uint8_t NumPhases = 1;
    uint8_t PhaseOffs = 0;      // 0 none, 1 phase A, 2 B, ...
    QPoint End1;
    QPoint End2;
    uint32_t Color = 0;         // 0x00BBGGRR
    bool ShowLabel = false;
    bool End1Dot = false;
    bool End2Dot = false;
    float kV = 0;               // system voltage, 0 none
    std::array<uint8_t, 12> ConnReserved{};
    // What the last compile left on the wire (not stored): its node name,
    // empty for an automatically named node, and its index in the compile's
    // node list, -1 when the wire lay inside another and was dropped.
    QString NodeName;
    int32_t CompiledNode = -1;

    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void MoveBy(QPoint delta, bool snap) override;
    void MoveHandle(QPoint newPt, QPoint oldPt, int handle) override;
    void SnapToGrid() override;
    Rect GetExtent() const override;
    Rect GetBounds() const override;
    int HandleCount() const override { return 2; }
    Rect GetHandleRect(int index) const override;
    QPoint GetPosition() const override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
    bool SameAs(const TRorazodObject& other) const override;
    void SetSelected(bool value) override;

    // The colour the wire is drawn in, from the given voltage bands.
    Rgba WireColor(const TPSColors& bands) const;
};

// The voltage bands of the settings that colour wires by system voltage;
// the settings module replaces the defaults when it loads.
const TPSColors& ConnectionVoltageBands();
void SetConnectionVoltageBands(const TPSColors& bands);

// True when p lies within `size` of the segment p1-p2.
bool PointOnSegment(QPoint p, QPoint p1, QPoint p2, int size);

// Makes CreateObject build connections (done when the object stream module loads).
void RegisterConnClass();

} // namespace rz
