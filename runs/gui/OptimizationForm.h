#pragma once
// The optimisation window: the variables to tune with their ranges, the
// objective component, the method and its settings; Run hands them to the
// optimisation run for the active circuit.
#include "runs/studies/Optimizations.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace rz {

class TOptimizationForm : public QWidget {
public:
    TOptimizationForm(UiServices& ui, TRandomGenerator& rng, QWidget* parent = nullptr);
    ~TOptimizationForm() override;

    // The active circuit as the optimisation sees it; null without one.
    std::function<std::unique_ptr<TOptimizationCase>()> ActiveCase;
    std::function<void(int)> ShowHelp;

    // Shows the window (non-modal).
    void EditOptimization();
    // Refreshes the variable names and objective components; false (after
    // the message) when the circuit has no objective component.
    bool FormShow();
    // Runs the optimisation as set up; true when it finished.
    bool RunBtnClick();
    void cbSolutionMethodChange();
    void cbSelectionChange();

    TOptimizationRun& Optimizer() { return *run_; }

    QTableWidget* sgVariables;
    QComboBox* cbVar;
    QComboBox* cbObjFunc;
    QRadioButton *rbMinimize, *rbMaximize;
    QComboBox* cbSolutionMethod;
    QLineEdit *leMaxIterations, *leSuitability;
    QGroupBox *gbGenetic, *gbGradient, *gbSimplex;
    QLineEdit *leChromosomeCount, *leCrossover_P, *leInversion_P, *leMutation_P, *leRivalElite;
    QComboBox *cbGeneDegree, *cbSelection;
    QCheckBox* cbElitism;
    QLineEdit *leepsX, *leDeltaX;
    QLineEdit *leSAM, *leSAFtol, *leSAratio, *leSAbeta, *leSAPmut, *leSAMaxClimbs;
    QProgressBar* ProgressBar;
    QCheckBox* cbContinue;
    QPushButton *RunBtn, *ExitBtn, *Button1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void placeVarCombo(int row, int column);
    TOptSettings settings() const;

    UiServices& ui_;
    std::unique_ptr<TOptimizationRun> run_;
    std::unique_ptr<TOptimizationCase> case_;
};

} // namespace rz
