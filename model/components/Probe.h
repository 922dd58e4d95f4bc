#pragma once
// A probe (kinds 8, 9, 10, 30, 43, 52): the phases it asks the engine to
// output and, for current and voltage probes, the steady-state values a run
// delivers with the settings of the green text that shows them.
#include "model/components/CompClass.h"

#include <vector>

namespace rz {

class TRorazodProbe : public TCompClass<TRorazodProbe, TRorazodComp, ObjClass::Probe> {
public:
    using TCompClass::TCompClass;

    // What the text shows, and how.
    enum : uint8_t { osNothing = 0, osPhasor = 1, osPower = 2 };
    enum : uint8_t { sfPolar = 0, sfRectangular = 1, sfMagnitude = 2, sfReal = 3, sfImaginary = 4 };
    enum : uint8_t { ssPositive = 128, ssNegative = 129, ssZero = 130 };
    // A component keeps its phase count in one byte.
    static constexpr int kMaxPhases = 255;

    bool CaptureSteadyState = false;
    // The text is a previous run's, drawn grey while a new run goes; never
    // stored.
    bool PreviousRun = false;
    uint8_t OnScreen = osNothing;
    uint8_t ScreenFormat = sfPolar;
    uint8_t ScreenShow = 0;  // below 128 the 0-based phase
    bool CurrNode = false;
    bool TimeOnScreen = false;
    uint8_t FontSize = 8;
    uint8_t Precision = 6;

    // Phases are numbered from 1; outside the probe they read 0 or false.
    int PhaseCount() const { return int(monitor_.size()); }
    // Also sets the phase count of the component and of every node.
    void SetPhaseCount(int n);
    double GetMagnitude(int i) const;
    double GetAngle(int i) const;
    double GetActivePower(int i) const;
    double GetReactivePower(int i) const;
    bool GetMonitor(int i) const;
    // Nothing below phase 1; above the phase count the probe grows first.
    void SetMagnitude(int i, double v);
    void SetAngle(int i, double v);
    void SetActivePower(int i, double v);
    void SetReactivePower(int i, double v);
    void SetMonitor(int i, bool v);
    void ClearSteadyState();
    // The caption from the values and settings.
    void UpdateScreenText();

    bool EditData() override { return RunCompDialog(*this, CompDialog::Probe); }
    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    bool SameAs(const TRorazodObject& other) const override;
    void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching) override;
    void UpdateIcon() override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;

private:
    // Grows the probe to phase i; false for a phase no probe can have.
    bool reach(int i);

    std::vector<uint8_t> monitor_;
    std::vector<double> magnitude_, angle_, active_, reactive_;
};

} // namespace rz
