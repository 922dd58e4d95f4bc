#pragma once
// The probe dialog: the monitored phases, hiding, and for current and
// voltage probes the steady-state phasors with their on-screen text. It
// works on the copy the component editors hand over.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace rz {

class TRorazodProbe;
class UiServices;

class ProbeFormLogic {
public:
    explicit ProbeFormLogic(UiServices& ui) : ui_(ui) {}

    // Loads the controls, runs `runModal` (true: OK) and stores on OK.
    bool InputProbe(TRorazodProbe& probe, const std::function<bool()>& runModal);

    // OK: stores the steady-state texts; false keeps the dialog open.
    bool OkButtonClick();
    // The phase count edit or the Lag box changed.
    void NumPhasesChange();
    // Rebuilds the phase list as n items, keeping the marks by position.
    void SetPhaseSelect(int n, bool lag);
    void SSIClick(bool checked);
    void SSVClick(bool checked);
    void VoltOnScreenClick(bool checked);
    void CurrOnScreenClick(int index);
    void HideClick(bool checked) { HideChecked = checked; }
    // Leaving a scale edit: stores it into data 1 and refills the grids.
    void ScaleExit(bool current);
    void TimeIChange(const QString& text);
    // Fills the steady-state grids.
    void LoadSteadyState(bool current, bool voltage);
    // "Copy row to clipboard" (row >= 0) or "Copy all" (row < 0) of grid
    // 0 voltage, 1 current, 2 power.
    QString CopyText(int grid, int row);

    static QString Caption(int kind);
    static const QStringList& VoltFormats();
    static const QStringList& CurrFormats();
    static const QStringList& PowFormats();
    static const QStringList& CurrOnScreenItems();
    static QString PhaseLetter(int i);  // 0: "A"

    TRorazodProbe* Probe = nullptr;
    bool Setting = false;

    QString Title;
    int Width = 156;
    QStringList PhaseItems;  // "A-1" ...
    std::vector<bool> PhaseChecked;
    std::vector<bool> PhaseEnabled;
    QString NumPhasesText = QStringLiteral("1");
    int NumPhasesUpDown = 1;
    bool LagVisible = false;
    bool LagChecked = false;
    QString NodeLabel = QStringLiteral("Node");
    QString NodeFrom, NodeTo;
    bool ToVisible = false;
    bool HideChecked = false;
    QString HideName;
    bool CurrentNodeVisible = false;
    bool CurrentNodeChecked = false;
    bool CurrentNodeEnabled = true;
    bool SSIVisible = false, SSVVisible = false;
    bool SSIChecked = false, SSVChecked = false;
    QString ScaleText, FreqText, TimeText;
    bool EditsVisible = false;
    bool VoltOnScreen = false;
    bool VoltListsVisible = false;
    int CurrOnScreen = 0;
    bool CurrListsVisible = false, PowListsVisible = false;
    int VoltFormat = 0, CurrFormat = 0, PowFormat = 0;
    QStringList VoltShowItems, CurrShowItems, PowShowItems;
    int VoltShow = 0, CurrShow = 0, PowShow = 0;
    bool TimeInfoV = false, TimeInfoI = false;
    int FontSize = 10;
    int Precision = 6;
    int ValueColumnWidth = 105;
    std::array<std::vector<QString>, 3> Grids;  // voltage, current, power values by phase

    static constexpr int kMaxPhases = 26;

private:
    int phasesOfEdit() const;
    void store();
    int showFromList(int index) const;
    double scale();

    UiServices& ui_;
    QStringList savedItems_;
};

} // namespace rz
