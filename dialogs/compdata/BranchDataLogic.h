#pragma once
// The dialog of linear and nonlinear branches and switches: the output
// request, the flux output of kind 40, the DHM96 hysteresis model's outputs
// and material, and the phase count of SELECTN.
#include "dialogs/compdata/CompDataLogic.h"

#include <QStringList>
#include <array>

namespace rz {

class BranchDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // The material list; 0 asks for a file.
    void MaterialChange(int index);
    // Reads the material file into the edited component; false with the
    // file's error message, the component unchanged.
    bool MaterialFileChosen(const QString& path);
    // Asks for the material file and reads it.
    void MaterialFileClick(const QString& programDir);

    static const QStringList& OutputItems();
    static const QStringList& DHM96Items();
    static const QStringList& MaterialItems();

    int OutputIndex = 0;
    bool OutputFluxVisible = false;
    bool OutputFluxChecked = false;
    bool DHM96Visible = false;
    std::array<bool, 6> DHM96Checked{};
    int MaterialIndex = 0;
    bool MaterialFileVisible = false;
    QString MaterialFile;
};

// Rounding to the nearest integer with halves to even.
int RoundEven(double x);

} // namespace rz
