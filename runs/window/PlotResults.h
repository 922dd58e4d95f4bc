#pragma once
// The curves the plot objects of a circuit subscribe to, loaded from the
// plot files of the runs of a case when the runs have ended.
#include "services/UiServices.h"

#include <QString>
#include <QStringList>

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

// What a loading of plot files met: one line per run whose file could not
// be read ("Error in PL4-file, simulation 2. <reason>"), and the curves
// asked for that a file read did not hold.
struct TPlotLoad {
    QStringList Failures;
    // The runs (0-based) whose file could not be read.
    std::vector<int> FailedRuns;
    QStringList MissingCurves;
};

// Fills every plot object of the circuit (all levels) from the runs that
// some subscription wants and whose listing showed no errors (with the
// parser off the flag of run 0 counts). The series of a run that is not
// loaded (listing errors, a file that cannot be read, an abort) are
// emptied: they held an earlier run's curves. A file that cannot be read is
// told with the reader's reason while answer is Yes, as a question (Yes, No,
// Abort; Abort loads no further run) while more runs follow, else as an
// error; a curve a file lacks is named in one warning unless answer is No
// or Abort. Afterwards each plot keeps its X series and a time axis gets its
// title from the last file read.
TPlotLoad LoadPlotResults(TRorazodObjectList& root, const TPlotCase& c, const std::vector<bool>& errorFlags,
                          ModalResult answer, UiServices& ui, const std::function<void(const QString&)>& status);

// Every series of every plot object of the circuit emptied: a case whose
// runs were stopped or abandoned has no curves to show.
void EmptyPlotSeries(TRorazodObjectList& root);

// Marks what the plots, capturing probes and monitored three-phase lines of
// the circuit (all levels) show as a previous run's (on, when a run starts)
// or as the last run's own (off, once its results are in or emptied).
void MarkPreviousResults(TRorazodObjectList& root, bool on);

} // namespace rz
