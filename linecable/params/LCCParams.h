#pragma once
// Per-unit-length series impedance and shunt admittance of a line/cable
// section over frequency. TLCCParams lives for one calculation: a fit creates
// it, calls GetLCCParams once and drops it. Inside, the models exchange
// normalized matrices (Z = j·f·μ0·Z′, Y = j·ω·2π·ε0·Y′); GetLCCParams scales
// them to the units the caller asks for.
//
// Notices of the inner loops (crossing MoM circles, failing Hankel
// evaluations, a reduced MoM order) go in order to the message sink the
// caller gives, so the component can show them once the calculation is over.
// Input that makes the calculation impossible (CheckSection: coincident
// conductors among it) ends it with an ELCCParamsError and nothing appended.
#include "linecable/params/SectionData.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace rz {

class ELCCParamsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Collects the notices of one calculation in the order they arise.
class TLCCMessages {
public:
    void Show(std::string text) { lines_.push_back(std::move(text)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// The fitting frequencies of a fitted model: Points/Dec a decade, log-spaced,
// ending at F·10^Decades. They start at F, or lower by whole decades (on
// the same grid) until the steady-state frequency lies at least a decade
// above the first of them: a fit is free below its band, and the steady
// state it serves would otherwise sit at the band's edge.
struct TFitSweep {
    double First = 0.0;
    double Last = 0.0;
    int32_t Decades = 0;      // the section's Decades and those added below F
    int32_t DecadesBelow = 0; // added below F
    int64_t Count = 0;        // Decades·Points/Dec + 1; 0 when either is negative
};
// The most fitting frequencies a fit takes, and the most per field.
inline constexpr int32_t kMaxFitDecades = 20;
inline constexpr int32_t kMaxFitPointsPerDecade = 1000;
inline constexpr int64_t kMaxFitFrequencies = 5001;
TFitSweep FitSweep(const TSectionData& s);
// The refusal of a sweep beyond those bounds (naming Decades or
// Points/Dec), empty when it stays within them.
std::string FitSweepBoundFault(const TSectionData& s);

// One physical overhead conductor in SI units.
struct TLineCondData {
    int32_t PhNo = 0;   // 0: ground wire
    double rin = 0.0;   // m, 0 for a solid conductor
    double rout = 0.0;  // m
    double sigma = 0.0; // S/m
    double x = 0.0;     // m
    double y = 0.0;     // m above ground (mean height over the span)
    double resis = 0.0; // ohm/m, used with react only
    double react = 0.0; // given internal reactance ÷ (F·μ0) per metre; 0: skin effect
    int32_t Row = 0;    // the section's conductor row it comes from, 1-based
};

struct TLineData {
    int32_t numL = 0;
    double rho = 0.0;
    std::vector<TLineCondData> Line;
};

// The physical conductors of an overhead section's rows that take part (a
// phase number not above the phase count), bundles expanded, in row order.
std::vector<TLineCondData> LineConductors(const TSectionData& s);

// One circular conductor of the MoM-SO model.
struct TMoMConductor {
    double r[2] = {0.0, 0.0}; // inner, outer radius; equal for a solid conductor
    double sigma = 0.0;
    double mur = 1.0;
    double x = 0.0;
    double y = 0.0;
    bool hollow = false;
    // Low-frequency series: row n, column i the coefficient of (κ·ro)^(2i).
    Matrix BC1, BC2, BC3;
};
using TMomConductors = std::vector<TMoMConductor>;
using Tnchoosek = std::vector<std::vector<long double>>;

class TLCCParams {
public:
    explicit TLCCParams(TLCCMessages& messages) : messages_(messages) {}

    Matrix Pmom;
    TMatrixArray Zmom;
    TSectionData* FLCCData = nullptr;
    TLineData LineData;
    bool UsePollaczek = false;
    bool UseGroundCap = false;
    // Cable systems: conductor order (cores, sheaths, armours) and the loop
    // transformation T with its transpose T2, for the cable model.
    TIndexList CableOrder;
    Matrix T, T2;

    // Z3 and Y3 receive one matrix per frequency (for model types 2 and above
    // two more, at fmtx and fss). Throws ELCCParamsError for a frequency <= 0,
    // a section type it cannot compute, a line it cannot transpose, data
    // CheckSection refuses, or a conductor whose internal impedance cannot be
    // computed (naming its row or cable).
    void GetLCCParams(TSectionData& section, Vector& f, double& fmtx, double& fss, double& TRLength,
                      TMatrixList& Z3, TMatrixList& Y3, int32_t& NG, bool& SystemBalanced, uint8_t ScaleOpt);

    // The preparations of GetLCCParams, callable on their own.
    void PrepareLine(const TSectionData& section);
    void PrepareCables(TSectionData& section);

    // Overhead line at one frequency, normalized, reduced to the phases.
    void CalcLineZY(bool SegmGrnd, TMatrix& Y, double f, TMatrix& Z, bool& SystemBalanced);
    // Normalized internal impedance of one conductor.
    static TComplex InternalImpedance(const TLineCondData& c, double omega);

    // Cable system at one frequency, normalized, reduced to Phases
    // conductors (cores, sheaths, armours in that order).
    void CalcCableZY(const Matrix& T, const Matrix& T2, const TIndexList& Order, uint8_t Phases, int32_t FreqIndex,
                     double Rho, double f, TMatrix& Y, TMatrix& Z, bool& SystemBalanced);

    void ReduceConductors(TMatrix& M, int32_t NG0, bool DropOnly);
    static bool BalanceMatrix(TMatrix& M, int32_t BlockSize, bool SetDiagonal);

    void MoMImpedanceCorrection(TMatrixArray& zmom, const Vector& f);
    void MoMPotentialCoefficients(Matrix& P);
    void MoMGreenBlock(const TMomConductors& conductors, const Tnchoosek& binomial, int32_t p, int32_t q,
                       int32_t N, Matrix& Block);
    static void BinomialTable(int32_t M, Tnchoosek& table);

    void MoMSurfaceAdmittance(const TMoMConductor& C, int32_t Order, Matrix& M, double Omega);
    static void MoMSolidSeries(TMoMConductor& C, int32_t N);
    static void MoMTubeSeries(TMoMConductor& C, int32_t N);

private:
    // The pipe's share of a pipe-type system at one frequency: the cables'
    // loops through the pipe, the potentials inside it and, for a pipe of
    // finite thickness, the pipe as the last conductor.
    void AddPipeTerms(TMatrix& Z, TMatrix& P, int32_t FreqIndex, double Rho, double omega);

    TLCCMessages& messages_;
};

} // namespace rz
