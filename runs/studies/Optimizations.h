#pragma once
// Optimisation by repeated simulation, without widgets: chosen Variables of
// a circuit are tuned so that the first number of each output line of a
// writer component is minimised or maximised, by the genetic optimiser, a
// bounded quasi-Newton method with central differences, or the annealing
// simplex. Whole sets of trial points reach the engine through "GA.txt" in
// the result folder: each optimised variable's expression becomes
// "@FILE GA.txt k" (k its column), so simulation KNT uses line KNT.
#include "runs/studies/Genetic.h"
#include "services/UiServices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace rz {

class TVariables;

// The circuit an optimisation runs: its Variables and result folder, its
// run command and running flag, and the text its objective component
// collected from the listings of the last run.
class TOptimizationCase {
public:
    virtual ~TOptimizationCase() = default;
    virtual TVariables& Vars() = 0;
    // Ends with a path delimiter.
    virtual QString ResultDir() const = 0;
    // The circuit's run command: compiles, writes the deck(s), starts the engine.
    virtual void Run() = 0;
    virtual bool Running() const = 0;
    // Whether the last Run started a run at all (no engine set up, a deck
    // that cannot be written: it did not, and said why).
    virtual bool Started() const { return true; }
    // Lets the user interface run once; true while Escape is held down.
    virtual bool ProcessMessagesEscape() = 0;
    virtual bool HasObjective() const = 0;
    // The components that can hold the objective (their use-as names), and the choice among them.
    virtual QStringList ObjectiveNames() const { return {}; }
    virtual void SelectObjective(int index) {}
    // One line per simulation, its first field the objective value. A line
    // that carries "KNT" and a number belongs to that simulation; any other
    // line to the simulation of its place (an empty line holds the place of
    // a simulation that gave none).
    virtual QByteArray ObjectiveText() const = 0;
    // Empties the objective text before a run, so that a run that gives
    // none never shows the last one's.
    virtual void ClearObjective() {}
    // Why simulation knt (from 1) of the last run has no result, in a few
    // words; empty when the run knows nothing against it.
    virtual QString RunFault(int knt) const { return {}; }
    // The finish step has written new values into the Variables.
    virtual void VariablesOptimised() {}
};

enum class TSolutionMethod { Genetic, Gradient, SimplexAnnealing };

// A row of the variables grid (the grid's row 1 is element 0).
struct TOptRow {
    QString Name, Minimum, Maximum, BestFit;
};

// The window's settings as typed; texts that are not numbers take defaults.
struct TOptSettings {
    TSolutionMethod Method = TSolutionMethod::Genetic;
    bool Maximize = false;
    QString MaxIter = QStringLiteral("100");
    // Genetic algorithm.
    QString Population = QStringLiteral("100");
    QString Crossover_P = QStringLiteral("0.98"), Inversion_P = QStringLiteral("0.1"),
            Mutation_P = QStringLiteral("0.1");
    int GeneDegree = 0;  // 0 8-bit, 1 16-bit, 2 32-bit, -1 none chosen
    bool PreserveFittest = false;
    int Selection = 0;   // TSelectionMethod in order
    QString RivalElite = QStringLiteral("5");
    bool Continue = false;
    // Gradient method.
    QString EpsX = QStringLiteral("1e-4"), DeltaX = QStringLiteral("0.001");
    // Annealing simplex.
    QString SAM = QStringLiteral("4"), SAFtol = QStringLiteral("0.001"), SAratio = QStringLiteral("0.5"),
            SAbeta = QStringLiteral("0.5"), SAPmut = QStringLiteral("0.01"), SAMaxClimbs = QStringLiteral("2");
};

// An evaluation that gave no objective value: the method took the worst
// value for it, and nothing of it reaches the Variables.
struct TFailedEvaluation {
    int Number = 0;             // evaluation, from 1, over the whole run
    QString Where;              // "generation 2, chromosome 5", "iteration 1, X1 - dX", "evaluation 7"
    std::vector<double> Point;  // the values of the rows, in grid order
    QString Why;
};

class TOptimizationRun {
public:
    TOptimizationRun(UiServices& ui, TRandomGenerator& rng);

    // Runs the optimisation over rows (their best fits are read as start
    // points and written as the search goes); variableNames are the
    // Variables' names in order. True when the finish step wrote the best
    // evaluated values into the Variables; on every other exit (a setting
    // refused, Escape in the genetic algorithm, no evaluation that gave a
    // value) their expressions are those from before the run.
    bool Run(TOptimizationCase& circuit, std::vector<TOptRow>& rows, const QStringList& variableNames,
             const TOptSettings& settings);

    // Why the settings cannot run, naming the field; empty when they can.
    // rows and variableNames as for Run.
    static QString CheckSettings(const std::vector<TOptRow>& rows, const TOptSettings& settings);

    TGeneticAlgorithm& GA() { return ga_; }
    // The evaluations of the last run that gave no value, and how many did.
    const std::vector<TFailedEvaluation>& FailedEvaluations() const { return failed_; }
    int Evaluated() const { return evaluated_; }

    // The window's parts: a best fit cell changed (row index), the
    // "Extrema" text, the progress bar (range, position, hidden), the
    // "Continue" box shown, the busy cursor.
    std::function<void(int row)> BestFitChanged;
    std::function<void(const QString&)> ShowExtrema;
    std::function<void(int max)> StartProgress;
    std::function<void(int position)> SetProgress;
    std::function<void()> EndProgress;
    std::function<void()> ShowContinue;
    std::function<void(bool busy)> SetBusy;
    // The seed the annealing simplex's draws start from; the clock by default.
    std::function<uint32_t()> ClockSeed;

    // The batch limit of a circuit: at most this many numbers in "GA.txt".
    static int BatchLimit(TOptimizationCase& circuit);
    // A number as "GA.txt" carries it: 17 significant digits, right-aligned in 20, and a blank.
    static QString FileNumber(double v);

private:
    struct XOpt {
        int VarNo = 0, Row = 0;
        double Min = 0, Max = 0;
    };
    // The objective value of one simulation, or why there is none.
    struct Objective {
        bool Ok = false;
        double Value = 0;
        QString Why;
    };
    bool prepare(std::vector<TOptRow>& rows, const QStringList& names, const TOptSettings& s);
    bool runGenetic(const TOptSettings& s, int maxIter);
    void runGradient(const TOptSettings& s, int maxIter);
    void runSimplex(const TOptSettings& s, int maxIter);
    void finish();
    // Writes "GA.txt"; false (after the message) when it cannot be written.
    bool writeGaFile(const std::vector<std::vector<double>>& points);
    // Sets the simulation count, runs and waits; false when Escape ended the
    // wait or the study has stopped (then nothing runs).
    bool runAndWait(int simulations);
    // Runs the points as one multiple run and takes their objective values
    // by simulation number; where[k] names point k for the report. Values
    // that are not there are the worst for the direction. False when the
    // wait was ended (Escape, the study stopped).
    bool evaluate(const std::vector<std::vector<double>>& points, const QStringList& where,
                  std::vector<Objective>& values);
    std::vector<Objective> readObjectives(int count) const;
    void noteEvaluated(const std::vector<double>& point, double value);
    // The one message of the evaluations that gave nothing, and of a stop.
    void report(bool finished);
    double worst() const { return maximize_ ? -9e99 : 9e99; }
    bool better(double a, double b) const { return maximize_ ? a > b : a < b; }
    double bestFitOr(const XOpt& x, double fallback) const;
    void setBestFit(const XOpt& x, double v);
    void setBestFits(const std::vector<double>& point, bool evaluated);
    QString pointText(const std::vector<double>& point) const;

    TOptimizationCase* case_ = nullptr;
    UiServices& ui_;
    TRandomGenerator& rng_;
    TGeneticAlgorithm ga_;
    std::vector<TOptRow>* rows_ = nullptr;
    QStringList names_;
    std::vector<XOpt> xOpt_;
    std::vector<double> objFuncArr_;
    // Per chromosome of the generation being evaluated: its value came from a simulation.
    std::vector<bool> gaEvaluated_;
    int objFuncIndex_ = 1;
    bool maximize_ = false;
    bool escaped_ = false;
    // No further run is made: nothing was evaluated by a run, or a run did not start.
    bool stopped_ = false;
    QString stopReason_;
    int evaluations_ = 0;
    int evaluated_ = 0;
    std::vector<TFailedEvaluation> failed_;
    // The best evaluated point so far and its value.
    std::vector<double> best_;
    double bestValue_ = 0;
    // The best fit cells hold a point that was evaluated.
    bool cellsEvaluated_ = false;
};

} // namespace rz
