#pragma once
// The synchronous and universal machine dialogs without their widgets. The
// synchronous machine of the support file "SM" has its pages (steady state,
// saturation, masses, outputs); the universal machine is edited on its pages
// alone, in the 36-item layout of older files or the 42-item layout.
#include "dialogs/compdata/CompDataLogic.h"

#include <QStringList>
#include <array>
#include <vector>

namespace rz {

// The number that identifies a machine's outputs: the machines of the
// copy's circuit are numbered with its output sort settings, and the number
// of the component being edited is returned (0 without a circuit).
int NumberOpenedMachine(TRorazodComp& copy);

class SMDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void LoadSMPages();
    // False at the first value refused; an error box has said why.
    bool StoreSMPages();

    void SM_ParallelClick(bool checked);
    void SM_SaturationClick(bool checked);
    void SM_QSatknownClick(bool checked);
    void SM_NUMAS_UpDownClick(int n);
    // A click or key in the mass-output grid: toggles the flag of (col, row).
    void sgMassOutputClick(int col, int row);
    bool MassOutputFlag(int col, int row) const;

    static const QStringList& OutputNames();
    static const QStringList& UnitItems();
    static const QStringList& MassHeadings();

    bool PagesVisible = false;
    QString VoltText, AnglText;
    int TimeConstIndex = 0;  // 0 open, 1 short
    bool DeltaChecked = false, Type58Checked = false, ParallelChecked = false;
    QString PShareText, QShareText;
    bool ShareVisible = false;
    QString IfText;
    std::array<QString, 4> DSat;  // S1, S2, A1, A2 (items 29-32)
    std::array<QString, 4> QSat;  // items 34-37
    bool SaturationChecked = false, QKnownChecked = false;
    bool DSatVisible = false, QKnownVisible = false, QSatVisible = false;
    std::array<bool, 15> Outputs{};
    int UnitsIndex = 0;
    int TacsOut = 0;
    int NumMasses = 1, RotorAt = 1, ExciterAt = 0, MassMax = 1;
    // EXTRS, HICO, DSR, DSD, DSM, HSP of each mass; "-" for the last mass's
    // DSM and HSP.
    std::vector<std::array<QString, 6>> MassRows;
    QString MachineNumberText;

private:
    void fillMassRows(int from);
    void visibility();
};

class UMDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    void umCouplingChange(int index);
    // The text of "q:" (q true) or "d:" changed; false when it is refused
    // (the focus goes back to the edit).
    bool umRotorCoilsChange(bool q);
    void umSaturationClick(int index);
    // Fills the magnetising, stator and rotor rows from a pasted text; a
    // missing line or field gives an error naming it and changes nothing.
    bool PasteCoilDataBtnClick(const QString& clipboard);

    static const QStringList& CouplingItems();
    static const QStringList& SaturationItems();
    // The item of rotor value i (1-based, R and L of the coils in turn) and
    // of rotor current r.
    int RotorItem(int i) const;
    int RotorCurrentItem(int r) const;
    int RotorCoils() const { return int(RotorRows.size()); }

    bool Layout42 = true;
    bool RotorCoilsVisible = true, DEnabled = true, CouplingVisible = true;
    QString QText, DText;
    int CouplingIndex = 0;
    QString PolePairsText, FreqText, TolText;
    int SatIndex = 0;
    std::array<QString, 8> MagnetTexts;  // items 7-14
    bool DPanelVisible = false, QPanelVisible = false;
    std::array<std::array<QString, 2>, 3> StatorRows;  // "0", "d", "q": R, L
    std::vector<std::array<QString, 2>> RotorRows;
    QStringList RotorLabels;
    std::array<QString, 3> StatorCurrents;
    std::vector<QString> RotorCurrents;
    QString OmegmText, ThetamText, AmplumText, AnglumText;
    QString AmplumLabel;
    bool AnglumVisible = false;
    bool AutomaticChecked = false, PredictionChecked = false;
    bool AutoGroupVisible = true, ManualGroupVisible = false;
    int Tqout = 0, Omout = 0;
    bool Curr = false, Thout = false;
    QString MachineNumberText;

private:
    void resizeRotor(int coils);
    bool upgrade(int limit);
};

} // namespace rz
