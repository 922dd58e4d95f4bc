#pragma once
// The nonlinear diode's dialog: its kind (ideal, two segments, Shockley
// equation, point list) chooses the data shown; the boxes for snubbers,
// echo and exponential ZnO; and the view of the characteristic with a fit of
// ln I over U.
#include "dialogs/compdata/CompDataLogic.h"

#include <QStringList>

namespace rz {

class DiodeNDataFormLogic : public CompDataFormLogic {
public:
    enum Kind { dkIdeal = 0, dkTwoSegments = 1, dkShockley = 2, dkPointList = 3 };
    static const QStringList& KindItems();

    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void LoadData() override;
    // Chooses the data shown by the stored kind and snubber flag.
    void SelectDiodeData();

    void KindChange(int kind);
    void SnubClick(bool checked);
    void EchoClick(bool checked);
    // The curves of View; false (after an error naming the item) when a
    // divisor is 0.
    bool DiodeCurves(std::vector<ChartShape>& shapes);
    void ViewClick();

    int KindIndex = 0;
    int OutputIndex = 0;
    bool OutputVisible = false;
    bool SnubChecked = false;
    bool EchoChecked = false;
    bool ExpZnOChecked = false;
    bool ExpZnOVisible = false;

    // The most points the Shockley curve draws.
    static constexpr int kMaxCurvePoints = 100000;
};

} // namespace rz
