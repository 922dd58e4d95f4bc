#pragma once
// The two modal line models fitted inside the program. Both decouple the
// phases by one constant transformation and fit each mode on its own, with
// real poles: JMarti its characteristic impedance Zc(s) and its propagation
// function without delay (poles relocated, counts grown to a goal); Semlyen
// its characteristic admittance Yc(s) and propagation function on fixed
// log-spaced poles. The result records hold what the model texts and the
// summaries need.
#include "linecable/fitting/FitData.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/params/SectionData.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

// One mode: the rational function of its characteristic quantity (Zc for
// JMarti, Yc for Semlyen), F(s) = Σ r/(s − p) + d, and of its propagation
// function without delay, H0(s) = Σ r/(s − p); H(s) = H0(s)·e^(−s·Tau).
struct TModeFit {
    Vector CharPoles;      // complex form of the real poles (rad/s)
    Vector CharResidues;   // complex, row 0 of the final fit's residues
    double CharConstant = 0.0;
    double CharRms = 0.0;  // RmsErr of the model's characteristic function (made exact at the steady state)
    double CharRmsFitted = 0.0; // what vector fitting reported of its final characteristic fit
    std::vector<int32_t> CharCounts; // pole counts in the order tried
    Vector HPoles;
    Vector HResidues;
    double HRms = 0.0;        // RmsErr of the model's H0 (made exact at the steady state)
    double HRmsFitted = 0.0;  // what vector fitting reported of its final H0 fit
    // The highest starting pole (Hz) and the error goal of each final fit:
    // those of the ordinary fit, or tighter where the gate made it again.
    double CharPoleTop = 0.0, HPoleTop = 0.0;
    double CharGoal = 0.0, HGoal = 0.0;
    bool CharRetried = false, HRetried = false; // made again by the gate
    std::vector<int32_t> HCounts;
    double Tau = 0.0;      // s
    int32_t DelayIndex = 0; // frequency index the delay was taken at

    int32_t CharPoleCount() const { return CharPoles.Count; }
    int32_t HPolesCount() const { return HPoles.Count; }
};

struct TModalModel {
    int32_t NumPhases = 0;
    std::vector<TModeFit> Modes;
    // The transformation the text writes: JMarti the current-side modal
    // vectors (complex for an overhead line without RealMtrx), Semlyen the
    // voltage-side ones.
    TMatrix N;
    // Whether the text carries the matrix (JMarti: untransposed or a pipe;
    // Semlyen: untransposed).
    bool U = false;
    // Semlyen: modal series impedance and shunt admittance (per km) at FreqSS.
    TVector zSS, ySS;
    Vector Frequencies; // the fitting frequencies (Hz)
    double FreqMatrix = 0.0;
    double FreqSS = 0.0;
    double LengthKm = 0.0;
    // Per mode and fitting frequency, what the two fits of the mode were
    // given: the characteristic quantity and the delay-free propagation.
    Matrix CharData, HData;
    // Phase-domain rms errors of Yc and H rebuilt from the modal fits;
    // computed when the fit is shown (the summary reports them).
    double AccuracyY = 0.0;
    double AccuracyH = 0.0;
};

// Fits the JMarti model of `section` (its imported matrices in `imported` for
// a "Matrix Import" section). On success `model` is replaced and true
// returned; otherwise `failure` says why and `model` is untouched. With
// `show` the curves and the summary go to the services.
bool FitJMarti(TSectionData& section, const TMatrixData& imported, bool show, FitServices& services,
               TModalModel& model, std::string& failure);

// The same for the Semlyen model, which needs computed matrices: a "Matrix
// Import" section is refused.
bool FitSemlyen(TSectionData& section, bool show, FitServices& services, TModalModel& model, std::string& failure);

// Weights of a Semlyen Yc fit (one row): 1/|Yc|, with |Yc| taken as at
// least 1e-8.
Matrix SemlyenYcWeights(const Matrix& yc);

// The two lines of the summary box of either fit.
std::string ModalSummaryText(const TModalModel& model);

} // namespace rz
