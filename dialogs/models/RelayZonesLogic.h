#pragma once
// Two small dialogs of the MODELS components without their widgets: the
// choice of the recorded variables ("Model Record"), and the three polygon
// zones of the distance relay W1RELAY21P in terms of reach, direction and
// angles ("Set Zones").
#include "dialogs/models/CapturedViewer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodModel;
class UiServices;

class ModelRecordFormLogic {
public:
    static constexpr int kHelpContext = 2040413;

    // The variables of the model text and the record list as grid rows.
    void Load(const TRorazodModel& model);
    // Adds the variable of list row `index` (from 0) as "x[2] AS x2"; a row
    // outside the list adds nothing.
    void AddVariable(int index);
    // Removes the current row (from 0); the last one empties and hides the
    // grid.
    void DelBtnClick();
    // The record list the grid gives: its rows trimmed as one text.
    QByteArray Result() const;
    // Stores Result into the model.
    void Store(TRorazodModel& model) const;

    QStringList Variables;
    std::vector<QString> Rows;
    bool GridVisible = false;
    int CurrentRow = 0;
};

class RelayZonesFormLogic {
public:
    enum Direction { Forward = 0, Backward = 1, NonDirectional = 2 };
    struct Zone {
        int Dir = Forward;
        QString X, R, Th0, D4, D5;
        QString D4Label, D5Label;
    };

    explicit RelayZonesFormLogic(UiServices& ui);
    ~RelayZonesFormLogic();

    static const QStringList& DirectionItems();

    // Takes a clone of `comp` and shows its zones (FormShow).
    void Open(const TRorazodComp& comp);
    void FormShow();
    // The edits into the clone's corner data; throws the data item's range
    // error, or a refusal when the angles give a corner that is no number.
    void StoreZones();
    void SetDefaultBtnClick();
    // The direction box of zone z (1 to 3) changed.
    void cbDirChange(int zone);
    // Stores the zones into the clone and gives the plot of "View".
    ViewerPlot ViewPlot();
    // OK: the zones into the clone and the clone into `comp`. An error box
    // tells a refused value; `comp` then keeps its data and the result is
    // false.
    bool Confirm(TRorazodComp& comp);

    std::array<Zone, 3> Zones;
    QString DefaultReach;
    TRorazodComp* Comp() const { return comp_.get(); }

private:
    UiServices& ui_;
    std::unique_ptr<TRorazodComp> comp_;
};

// The corners P1 to P4 of a zone as x1, y1 .. x4, y4 from its direction, reach
// X and R, and the values theta0 (degrees) and the fourth and fifth ones
// (degrees for a directional zone, reaches for a non-directional one).
std::array<double, 8> ZoneCorners(int direction, double x, double r, double th0, double d4, double d5);

} // namespace rz
