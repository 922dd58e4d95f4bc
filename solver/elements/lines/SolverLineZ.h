#pragma once
// A multi-phase line of constant distributed parameters: travelling waves in
// modal components, each mode with its surge impedance, travel time and
// series resistance (lumped at the ends and the middle, or as an
// exponential attenuation). Each end of each phase is a conductance to
// ground with a history current read from the mode's ring buffer.
#include "solver/elements/lines/SolverLine.h"

#include <memory>
#include <vector>

namespace rz::solver {

class TLineCableComp;

class TSolverLineZ : public TSolverLine, public TLineHistory {
public:
    TSolverLineZ(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    // The Bergeron model of a line/cable element: the component's
    // transformation and per mode R, Zc and travel time; the resistance is
    // always lumped. The owner appends the 2n references.
    TSolverLineZ(TRunContext& run, TCompName kind, const TLineCableComp& lcc);

    const char* ClassName() const override { return "TSolverLineZ"; }

    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    // The waves its buffers hold and the ends read at t = 0.
    bool SteadyStateValues(std::vector<std::span<double>>& values) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    void ReportPhasors(const TCVector& v, double freq) override;
    // Pushes the next history values from the solution of a solved step.
    void UpdateHistory(const TVector& v) override;
    // Passive by its construction while every mode has a surge impedance
    // and a travel time above zero and a resistance not below.
    TEnergyRole EnergyRole() const override;
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    // One buffer per mode: what the sending and the receiving end inject.
    TRingBuffers SendBuffers, RecvBuffers;
    // Conductance of one end, [Ti] diag(1/Z) [Ti]^T, row by row.
    TStateValues GMatrix;
    TLineMatrix TiMatrix;
    TLineMatrix TiTransposed;
    // Per mode, the series and end-shunt admittances of the steady-state
    // equivalent, and their phase forms.
    std::vector<TComplex> ModeSeriesY, ModeShuntY;
    TLineCMatrix SeriesYMatrix, ShuntYMatrix;
    // Modal history currents of this step and of the previous one.
    TStateValues HistSend, HistRecv, OldHistSend, OldHistRecv;
    // Per mode: Zc (after Prepare Z = Zc + R/4), travel time, resistance.
    TStateValues ModeZ, ModeTau, ModeR;
    TStateValues VSend, VRecv;
    // The parameter form and the loss model, as read from the data.
    int ParameterForm = 0;
    bool Exponential = false;

private:
    void SetupZ();
    // The modal current of `mode` in the direct-current solution v.
    TComplex ModeDcCurrent(const TCVector& v, int mode) const;
    // The modal parameters of the drawing kinds, checked before use.
    void ReadModes();
    void Transformation();
    // y1, y2, [Y1], [Y2] at angular frequency w.
    void Equivalent(double w);
    // [Ti] diag(d) [Ti]^T.
    void PhaseForm(const std::vector<TComplex>& d, TLineCMatrix& out) const;

    std::vector<std::unique_ptr<TRingBuffer>> buffers_;
    // The complex [Ti] of a user-given transformation or of a line/cable
    // component.
    TLineCMatrix userTi_;
    // The modes were taken from a line/cable component.
    bool fromLineCable_ = false;
    std::vector<double> lineCableZc_;
    // What the current modal injection is of each end, in phases.
    std::vector<double> work_;
};

} // namespace rz::solver
