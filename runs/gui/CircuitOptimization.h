#pragma once
// A circuit window's document and runs as an optimisation sees them: its
// Variables and result folder, its run command and running flag, and the
// writer components ("WRITEMAXMIN", "EXTRACT1") whose collected lines hold
// the objective. Escape is watched on the whole application while waiting.
#include "runs/studies/Optimizations.h"

#include <QObject>

#include <vector>

namespace rz {

class CircuitDocument;
class TCircuitRuns;
class TRorazodModel;

class TCircuitOptimization : public QObject, public TOptimizationCase {
public:
    TCircuitOptimization(CircuitDocument& doc, TCircuitRuns& runs);
    ~TCircuitOptimization() override;

    TVariables& Vars() override;
    QString ResultDir() const override;
    void Run() override;
    bool Running() const override;
    bool Started() const override { return started_; }
    bool ProcessMessagesEscape() override;
    bool HasObjective() const override { return chosen_ != nullptr; }
    QByteArray ObjectiveText() const override;
    QStringList ObjectiveNames() const override;
    void SelectObjective(int index) override;
    void ClearObjective() override;
    QString RunFault(int knt) const override;
    void VariablesOptimised() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CircuitDocument& doc_;
    TCircuitRuns& runs_;
    std::vector<TRorazodModel*> objectives_;
    TRorazodModel* chosen_ = nullptr;
    bool escape_ = false;
    bool started_ = false;
};

} // namespace rz
