#pragma once
// A frequency-dependent line or cable in modal components with a real,
// constant transformation: per mode the characteristic impedance Zc(s), a
// constant plus real-pole terms, and the propagation A(s), a delay times
// real-pole terms. Forward voltage waves v + Zc*i travel between the ends;
// both convolutions are recursive by the trapezoidal rule.
#include "linecable/fitting/JMartiText.h"
#include "solver/elements/lines/SolverLineFitted.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz::solver {

class TLineCableComp;

// The fixed transformation of a section balanced by transposition (mode its
// Transposed setting), with orthonormal columns.
std::vector<double> FixedTransformation(int phases, uint8_t mode);

class TSolverLineJMarti : public TSolverLineFitted {
public:
    // The component's model text; without a transformation block the fixed
    // one of the section's Transposed setting, with a run-log line. Refusals
    // name the component.
    TSolverLineJMarti(TRunContext& run, TCompName kind, const TLineCableComp& lcc);

    const char* ClassName() const override { return "TSolverLineJMarti"; }

    void ParseModel(const std::string& text, uint8_t transposed);

    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;

    TJMartiModel Model;
    std::vector<double> ModalInjSend, ModalInjRecv, OldModalInjSend, OldModalInjRecv;
    std::vector<double> VSend, VRecv, ModalCurSend, ModalCurRecv;
    // One per pole over all modes, modes in order.
    std::vector<double> ZcStateSend, ZcStateRecv, AStateSend, AStateRecv;
    std::vector<double> OldZcStateSend, OldZcStateRecv, OldAStateSend, OldAStateRecv;
    std::vector<double> ZcAlpha, AAlpha, ZcBeta, ABeta;
    std::vector<double> ModeG, ModeTau;
    TLineMatrix TiMatrix;
    std::vector<double> GMatrix;
    // Per mode at the latest StampPhasor.
    std::vector<TCplx> ModeZc, ModeH;

protected:
    double SendCurrent(int i) const override;
    double RecvCurrent(int i) const override;

private:
    void Inject();
    // First pole of each mode in the per-pole arrays.
    std::vector<int> zcFirst_, aFirst_;
};

} // namespace rz::solver
