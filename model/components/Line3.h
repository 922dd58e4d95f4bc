#pragma once
// The three-phase line of the one-line view (kind 55): a thick line between
// two freely placed ends (nodes 1 and 2, kept in circuit coordinates), with
// breakers, a fault mark and a steady-state label at each end.
#include "model/components/CompClass.h"

#include <array>
#include <optional>

namespace rz {

class TRorazodLine3 : public TCompClass<TRorazodLine3, TRorazodComp, ObjClass::Line3> {
public:
    using TCompClass::TCompClass;

    // Per end: magnitudes, angles (degrees), active and reactive powers of phases 1-3.
    using EndValues = std::array<double, 12>;
    // Label flag bits.
    enum : uint8_t { lfCurrent = 1, lfPower = 2 };

    bool End1Selected = false;
    bool End2Selected = false;
    QString LeftText, RightText;
    // The texts are a previous run's, drawn grey while a new run goes;
    // never stored.
    bool PreviousRun = false;
    QPoint LeftOffset, RightOffset;
    EndValues End1Values{}, End2Values{};
    double ScaleI = 1;
    double ScaleS = 1;
    uint8_t LeftFlag = 0, RightFlag = 0;
    uint8_t LeftSeq = 1, RightSeq = 1;  // 0 zero, 1 positive, 2 negative sequence
    uint8_t Precision = 6;
    uint8_t Fontsize = 8;

    // End 1 or 2; other indexes give (0, 0) and change nothing.
    QPoint GetEndPoint(int i) const;
    void SetEndPoint(int i, QPoint p);
    void UpdateScreenTexts();
    void ClearSteadyState();

    bool EditData() override { return RunCompDialog(*this, CompDialog::Line3Data); }
    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    void MoveBy(QPoint delta, bool snap) override;
    void MoveHandle(QPoint newPt, QPoint oldPt, int handle) override;
    void SnapToGrid() override;
    Rect GetExtent() const override;
    Rect GetBounds() const override;
    int HandleCount() const override { return 2; }
    Rect GetHandleRect(int index) const override;
    QPoint GetPosition() const override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    void MoveLabel(QPoint delta, int index, bool snap) override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
    void SetSelected(bool value) override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
    void DrawNodes(ObjectCanvas& g, int which, int mode, int nodeSize) override;
    QPoint GetNodePos(int nodeNo) const override;

    // The breaker fill for closing time tc and opening time to in a case
    // ending at tMax; invalid when the breaker is open throughout.
    static std::optional<Rgba> BreakerFill(double tc, double to, double tMax);

private:
    void recentre();
    QString endLabel(uint8_t flag, uint8_t seq, const EndValues& v) const;
    void drawBreaker(ObjectCanvas& g, QPoint end, double angle, int sign, int dataNo, Rgba stepFill,
                     double tMax);
};

// The colour of a voltage (kV): the last band whose lower limit is not above
// it, black when none.
Rgba VoltageBandColor(double kv);

} // namespace rz
