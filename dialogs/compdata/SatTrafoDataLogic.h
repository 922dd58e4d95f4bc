#pragma once
// The saturable-transformer dialog: for SATTRAFO, TRAFO_S and SATTRAFO1 a
// panel of its own replaces the data grid (initial current and flux,
// magnetising and zero-sequence resistance, the winding table, couplings
// and phase shifts, the number of windings); the other support files keep
// the grid of the branch dialog.
#include "dialogs/compdata/BranchDataLogic.h"

#include <QStringList>
#include <array>

namespace rz {

enum Coupling { cpY = 0, cpD = 1, cpA = 2, cpZ = 3 };

// The coupling code of a winding: sign(phi) (c + 1) 1000 + phi.
double CouplingCode(int coupling, double phi);
// Coupling index (0 Y, 1 D, 2 A, 3 Z) and phase shift of a code; a code
// that names no coupling gives Y.
void DecodeCoupling(double code, int& coupling, double& phi);
// The phase shifts a winding may take against the primary.
QStringList PhaseShiftItems(int primary, int other);

class SatTrafoDataFormLogic : public BranchDataFormLogic {
public:
    enum Winding { wP = 0, wS = 1, wT = 2 };
    static const QStringList& CouplingItems();

    using BranchDataFormLogic::BranchDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void LoadData() override;
    void BuildNodeList() override;

    // Fills a phase-shift list by the primary and that winding's coupling and
    // selects its first item.
    void FillPhaseShifts(int winding, int primary, int other);

    // --- handlers ---
    void CouplingChange(int winding, int coupling);
    // Leaving a phase-shift edit: false (after the message) when the value is
    // not a legal phase shift; the text stays.
    bool PhaseShiftEditExit(int winding);
    void Leg3Click(bool checked);
    void Wind3Click(bool checked);
    void NumWindingsChange(int windings);
    // Before the page changes: the headers of the points grid.
    void PageChanging();

    bool PanelVisible = false;
    QString I0, F0, Rm, R0;
    bool Leg3Visible = false, Leg3Checked = false, R0Visible = false;
    bool RmsChecked = false;
    bool Wind3Visible = false, Wind3Checked = true;
    bool CouplingVisible = false;
    bool WindingsVisible = false;
    int NumWindings = 2;
    std::array<int, 3> CouplingIndex{};
    std::array<QString, 3> PhaseEdit;
    std::array<bool, 3> PhaseEditVisible{};
    std::array<QStringList, 3> PhaseList;  // the primary's stays empty
    std::array<QString, 3> PhaseListText;
    std::array<bool, 3> PhaseListVisible{};
    bool SecListEnabled = true;
    bool TertiaryCouplingVisible = false;
    // Row 0 and column 0 hold the headers.
    std::array<std::array<QString, 4>, 7> Grid;
    int GridRows = 4;
    int GridCols = 4;

private:
    bool isSat() const { return KindKey == QLatin1String("SATTRAFO"); }
    bool isTrafoS() const { return KindKey == QLatin1String("TRAFO_S"); }
    bool isSat1() const { return KindKey == QLatin1String("SATTRAFO1"); }
    void showPhaseControls();
    void enableSatNodes();
    // Stores a text into item n while everything before it was stored.
    bool put(bool& ok, const QString& text, int n);
    bool putValue(bool& ok, double x, int n);
    double phaseOf(int winding) const;
    bool panelLoaded_ = false;
};

} // namespace rz
