#pragma once
// What a circuit window does when an object is opened, and its commands on
// the whole circuit: every dialog runs under an Open entry of the undo
// history that is kept only when the dialog was confirmed and the object
// really changed; reloading icons and data properties from the library;
// sorting MODELS components; the commands on a plot's chart.
#include <QString>

namespace rz {

class CircuitDocument;
class ObjectDialogs;
class PlotChartPeer;
class TRorazodComp;
class TRorazodObject;
class TRorazodObjectList;
class TRorazodPlot;

// Orders the MODELS components of a list and of its groups' member lists so
// that a component feeding another (one of its nodes of node kind 8 has the
// stored name of a node of kind 0 of the other) comes after it. True when
// objects changed places.
bool SortModelList(TRorazodObjectList& list);

class ObjectCommands {
public:
    ObjectCommands(CircuitDocument& doc, ObjectDialogs& dialogs);

    // A component's data dialog (part < 1) or node dialog; any other
    // object's own dialog.
    void OpenObject(TRorazodObject* obj, int part);
    bool EditComponent(TRorazodComp* comp, int nodeNo);
    void EditSelectionData();

    TRorazodPlot* FindPlotObject(const PlotChartPeer* chart, bool activeLevelOnly) const;
    // 1 open, 2 edit chart, 3 select, 4 hide or show, 5 chart window shown
    // = value, 6 copy as picture, 7 copy as bitmap; only for a plot of the
    // active level.
    void PlotChartCommand(const PlotChartPeer* chart, bool value, int command);

    void ReloadIcons();
    void ReloadDataProperties();
    void SortModels();

    void EditSettings();
    void EditOutputs();
    void EditOptimization();
    // False, after its message, when a visible selected component is protected.
    bool LineCheck();
    // The line phasors of the selection from the listing the circuit's last
    // run wrote (the engine's or the built-in solver's); empty: there is
    // none (afterRun: the last run wrote none), which the user is told.
    void ShowLinePhasors(const QString& listingFile, bool afterRun = false);
    void EditDeckFile(const QString& deckName);

private:
    void changed();
    // While the circuit is locked: the dialog's changes taken back, the
    // refusal told; true then.
    bool refusedLocked();

    CircuitDocument& doc_;
    ObjectDialogs& dialogs_;
};

} // namespace rz
