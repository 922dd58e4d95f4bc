#pragma once
// The dialog of the rated-data machine (kind 51) without its widgets: an
// induction ("UMIND") or synchronous ("UMSYN") machine described by its
// rated data, with start-up, output, exciter and governor pages, the fit of
// the induction machine's circuit, the estimate of the initial field and the
// coil data the universal machine dialog pastes.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/machines/MachineServices.h"

#include <QStringList>
#include <array>

namespace rz {

class TorvaneIDataFormLogic : public CompDataFormLogic {
public:
    TorvaneIDataFormLogic(UiServices& ui, CompDataServices services = {}, MachineServices machines = {});

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void LoadData() override;
    void LoadFitPages(bool automatic);
    bool StoreFitPages(bool automatic);

    // "Copy coil data": the text for the clipboard.
    QString CopyCoilBtnClick();
    // "Calc": false (the field keeps its text) when the store fails or the
    // power factor lies outside -1..1.
    bool bUMFitInitFClick();
    void bUMFitViewExciterClick();
    void bUMFitViewGovernorClick();
    void cbIMFitRotorChange(int index);
    void cbSMFitRotorChange(int index);
    bool IMFitEnabled() const { return machines_.Fitter != nullptr; }
    bool IMFitBtnClick();
    void rgExciterGovernorClick();
    void UMFitPageControlChange();

    // Governor and exciter codes: 0 for "No", else 2k - 1 + c.
    static int ControlCode(int index, int reference);
    static void ControlFromCode(int code, int& index, int& reference);

    static const QStringList& InductionRotorItems();
    static const QStringList& SyncRotorItems();
    static const QStringList& InertiaUnitItems();
    static const QStringList& OutputNames();

    bool Synchronous() const { return syn_; }
    int Offset() const { return syn_ ? 9 : 0; }

    bool InductionRotorVisible = false, SyncRotorVisible = false, FitVisible = false;
    bool ExciterGroupVisible = false, ExciterTabVisible = false, GovernorTabVisible = false;
    int InductionRotor = 0, SyncRotor = 0, InertiaUnit = 0;
    int Governor = 0, GovernorRef = 0, Exciter = 0, ExciterRef = 0;
    bool GPanelVisible = false, HPanelVisible = false, DC1PanelVisible = false;
    // Start-up: Extra load, Applied at, Ramp time, Damping, M. breaker.
    std::array<QString, 5> StartTexts;
    QString InertiaText, SlipText, TorqueText, VoltageText, AngleText, FieldText, BrkwyText, FBreakerText;
    bool SlipVisible = false, TorqueVisible = false, VoltageVisible = false, AngleVisible = false,
         FieldVisible = false, CalcVisible = false, BrkwyVisible = false, FBreakerVisible = false;
    // Governor items 35-48 of the "G" and "H" panels (index item - 35).
    std::array<QString, 14> GTexts, HTexts;
    // Exciter items 50-64 (index item - 50).
    std::array<QString, 15> ExciterTexts;
    bool StartRated = false, ShortTimes = false, ShortTimesVisible = false;
    std::array<bool, 8> Outputs{};
    QString MachineNumberText;

private:
    std::set<int> shownData() const;
    bool automatic() const;
    QString card(double v, int width) const;

    MachineServices machines_;
    bool syn_ = false;
    std::set<int> shown_;
};

} // namespace rz
