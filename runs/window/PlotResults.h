#pragma once
// The curves the plot objects of a circuit subscribe to, loaded from the
// plot files of the runs of a case when the runs have ended.
#include "services/UiServices.h"

#include <QString>

#include <functional>
#include <vector>

namespace rz {

class TRorazodObjectList;
struct TPL4Subscription;

// Where the plot files of a case lie (see PlotFileOf).
struct TPlotCase {
    QString ResultDir;   // with its delimiter
    QString DeckName;    // the deck the files are named after
    bool UseParser = false;
    int NumSim = 1;
    double Tmax = 0;     // nothing is loaded for a negative end time
};

// The variable name a subscription asks the plot file for: its plot-file
// key, else its curve name.
QString SubscriptionCurve(const TPL4Subscription& s);

// Fills every plot object of the circuit (all levels) from the runs that
// some subscription wants and whose listing showed no errors (with the
// parser off the flag of run 0 counts). A file that cannot be read is told
// per run while answer is Yes (Yes, No, Abort; Abort loads no further run).
// Afterwards each plot keeps its X series and a time axis gets its title
// from the last file read.
void LoadPlotResults(TRorazodObjectList& root, const TPlotCase& c, const std::vector<bool>& errorFlags,
                     ModalResult answer, UiServices& ui, const std::function<void(const QString&)>& status);

} // namespace rz
