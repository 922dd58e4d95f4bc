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
    // Lets the user interface run once; true while Escape is held down.
    virtual bool ProcessMessagesEscape() = 0;
    virtual bool HasObjective() const = 0;
    // The components that can hold the objective (their use-as names), and the choice among them.
    virtual QStringList ObjectiveNames() const { return {}; }
    virtual void SelectObjective(int index) {}
    // One line per simulation, its first field the objective value.
    virtual QByteArray ObjectiveText() const = 0;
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

class TOptimizationRun {
public:
    TOptimizationRun(UiServices& ui, TRandomGenerator& rng);

    // Runs the optimisation over rows (their best fits are read as start
    // points and written as the search goes); variableNames are the
    // Variables' names in order. True when the finish step wrote the best
    // values into the Variables; on every other exit their expressions are
    // those from before the run.
    bool Run(TOptimizationCase& circuit, std::vector<TOptRow>& rows, const QStringList& variableNames,
             const TOptSettings& settings);

    TGeneticAlgorithm& GA() { return ga_; }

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

    // The batch limit of a circuit: at most this many numbers in "GA.txt".
    static int BatchLimit(TOptimizationCase& circuit);
    // A number as "GA.txt" carries it: 17 significant digits, right-aligned in 20, and a blank.
    static QString FileNumber(double v);

private:
    struct XOpt {
        int VarNo = 0, Row = 0;
        double Min = 0, Max = 0;
    };
    bool prepare(std::vector<TOptRow>& rows, const QStringList& names, const TOptSettings& s);
    bool runGenetic(const TOptSettings& s, int maxIter);
    void runGradient(const TOptSettings& s, int maxIter);
    void runSimplex(const TOptSettings& s, int maxIter);
    void finish();
    // Writes "GA.txt"; false (after the message) when it cannot be written.
    bool writeGaFile(const std::vector<std::vector<double>>& points);
    // Sets the simulation count, runs and waits; false when Escape ended the wait.
    bool runAndWait(int simulations);
    // The objective values of the last run into values[first ..]; entries
    // without a line get the worst value.
    void readCosts(std::vector<double>& values, size_t first, size_t count) const;
    double worst() const { return maximize_ ? -9e99 : 9e99; }
    double bestFitOr(const XOpt& x, double fallback) const;
    void setBestFit(const XOpt& x, double v);

    TOptimizationCase* case_ = nullptr;
    UiServices& ui_;
    TRandomGenerator& rng_;
    TGeneticAlgorithm ga_;
    std::vector<TOptRow>* rows_ = nullptr;
    std::vector<XOpt> xOpt_;
    std::vector<double> objFuncArr_;
    int objFuncIndex_ = 1;
    bool maximize_ = false;
    bool escaped_ = false;
};

} // namespace rz
