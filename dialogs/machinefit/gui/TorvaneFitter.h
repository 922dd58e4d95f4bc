#pragma once
// The induction-machine fitting window: the machine component's catalogue
// figures with their weights, the fitted circuit's figures and values, a
// refit with changed figures, weights or cage factor, the torque-speed
// curve; OK writes the circuit into the component's data items 24-33.
#include "transformers/machine/InductionFit.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rz {

class ChartWindow;
class TRorazodComp;
class UiServices;

class TTorvaneIMForm : public QDialog {
public:
    explicit TTorvaneIMForm(UiServices& ui, QWidget* parent = nullptr);

    // The shared chart window for Plot (Plot is disabled without it) and the help.
    ChartWindow* Chart = nullptr;
    std::function<void(int)> ShowHelp;
    // Called once the window is up (tests drive it from here).
    std::function<void(TTorvaneIMForm&)> OnShown;

    // Fits the circuit to op's figures and shows the window; true on OK,
    // with items 24-33 of op written.
    bool OptInductionMachine(TRorazodComp& op);

    // Handlers.
    bool FitBtnClick();
    void PlotBtnClick();
    void HlpBtnClick();
    // Checks every value against its item's limits, then writes them all;
    // false (after the message, nothing written) when one is refused, or
    // when the window holds no converged fit of its present figures.
    bool OKBtnClick();
    // The last fit converged to a circuit that can be written.
    bool HasFit() const { return fitted_; }

    const machines::TInductionFit& Fit() const { return fit_; }

    QTableWidget *sgFittingParams, *sgFittingOutput;
    QLineEdit *leCageFactor, *leRatedTorque;
    QPushButton *OKBtn, *CancelBtn, *PlotBtn, *HlpBtn, *FitBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool runFit();
    void showResults();
    void clearResults();
    void readWeights();
    QString cell(QTableWidget* grid, int row, int column) const;
    void setCell(QTableWidget* grid, int row, int column, const QString& text);

    UiServices& ui_;
    TRorazodComp* op_ = nullptr;
    machines::TInductionFit fit_;
    double tr_ = 0;
    bool escape_ = false;
    bool fitted_ = false;
};

} // namespace rz
