#pragma once
// What the built-in solver reads of the drawn BCTRAN and hybrid
// transformers: their test data and records as plain values, and the two
// small interfaces a drawn component implements to hand them over. The node
// name of a BCTRAN winding and the rated excitation are worked out here,
// once, from the tables; the components only answer for their own nodes.
#include "transformers/XfmrUtility.h"

#include <array>
#include <cstdint>
#include <string>

namespace rz::transformers {

// One short-circuit test of a winding pair: impedance in %, test power in
// MVA, losses in kW.
struct TBctranShortCircuit {
    double Zpc = 0;
    double MVA = 0;
    double kW = 0;
};

// One open-circuit test: voltage in %, current in %, losses in kW. A row
// whose voltage is 0 ends its table.
struct TBctranOpenCircuit {
    double Vpc = 0;
    double Ipc = 0;
    double kW = 0;
};

struct TBctranWinding {
    double kV = 0;     // line-to-line voltage
    double MVA = 0;    // power
    uint8_t Coupl = 1; // 0 autotransformer, 1 wye, 2 delta
    double Shift = 0;  // phase shift in degrees
};

struct TBctranData {
    uint8_t NumPhases = 0;   // stored 0 or 1: 2·value + 1 phases
    uint8_t NumWindings = 0; // stored 0 or 1: value + 2 windings
    double Freq = 50;        // test frequency, Hz
    bool OutputAR = false;
    bool AutoAdd = false;
    std::array<TBctranWinding, 3> Windings{};
    uint8_t CoreType = 0;     // 0 triplex, 1 other
    uint8_t CoreOutside = 0;  // 0 linear inside, 1 Lm outside, 2 Lm and Rm outside
    uint8_t ExcitationAt = 0; // 0-based winding of the open-circuit tests
    uint8_t ConnectAt = 0;    // 0-based winding the core lies across
    // Pairs 1-2, 1-3, 2-3.
    std::array<TBctranShortCircuit, 3> Short1{};
    std::array<TBctranShortCircuit, 3> Short0{};
    bool HasZeroShort = false;
    std::array<TBctranOpenCircuit, 6> Open1{};
    std::array<TBctranOpenCircuit, 6> Open0{};
    bool HasZeroOpen = false;
    bool ResistancesGiven = false;
    std::array<double, 3> Resistances{};
    // The stored curves share one point count: core loss (x, y) and
    // magnetising (peak current, peak flux).
    int CurvePointCount = 0;
    tOpenPoints CoreLoss;
    tOpenPoints Magnetizing;

    int Phases() const { return NumPhases != 0 ? 3 : 1; }
    int WindingCount() const { return NumWindings != 0 ? 3 : 2; }
    // Excitation current (%) and losses (kW) at 100 % voltage from the
    // positive- or the zero-sequence table; 0 and 0 for an empty table.
    void GetRatedExcitation(bool positive, double& i, double& p) const;
    // Point i (1-based) of a stored curve; a zero point past the count.
    PointRec GetCoreLossPoint(int i) const;
    PointRec GetMagnetizingPoint(int i) const;
};

// A drawn BCTRAN transformer.
class TBctranComponent {
public:
    virtual ~TBctranComponent() = default;
    virtual const TBctranData& BctranData() const = 0;
    // The deck name of drawn node `node` (1-based) for phase 1..3, padded
    // to six characters.
    virtual std::string DeckNodeName(int node, int phase) const = 0;
    // Set by a run that finds the leakage matrix to be kept in its [A] form.
    virtual void SetOutputAR(bool value) = 0;

    // The deck name (six characters) of the node at which the start or the
    // end of winding 1..3 of phase 1..3 lies.
    std::string GetWindingNodeName(int phase, int winding, bool atStart) const;
    void GetRatedExcitation(bool positive, double& i, double& p) const {
        BctranData().GetRatedExcitation(positive, i, p);
    }
};

// The hybrid transformer's record.
enum class tBasedOn : uint8_t { tbOmit, tbDesign, tbTestReport, tbTypical };

// A curve of up to ten points: X flux linkage (saturation) or voltage
// (losses), Y current.
struct tCurve {
    uint8_t Count = 0;
    std::array<double, 10> X{};
    std::array<double, 10> Y{};
};

struct tCore {
    // One per leg or yoke, index 0..3 for curves 1..4.
    std::array<tCurve, 4> Saturation{};
    std::array<tCurve, 4> Losses{};
    uint8_t TypeInductance = 0; // 0 pseudo-nonlinear, 1 true-nonlinear, 2 hysteresis
    float ZeroInductance = 0;   // mH
    float DampingResistance = 0;
    float FinalSlopeInductance = 0; // mH
    bool FinalSeg = false;
    float HystLoss = 0; // %
};

inline constexpr int kXfmrMatrixOrder = 21;
using tXFMRMatrix3 = std::array<std::array<double, kXfmrMatrixOrder>, kXfmrMatrixOrder>;

struct tXFMR {
    uint8_t NumPhases = 3;
    uint8_t NumWindings = 2;
    uint8_t TypeOfCore = 0; // 0 triplex, 1 three-leg, 2 five-leg, 3 shell A, 4 shell B
    tBasedOn RBasedOn = tBasedOn::tbOmit;
    tBasedOn CBasedOn = tBasedOn::tbOmit;
    tBasedOn CoreBasedOn = tBasedOn::tbOmit;
    // Per winding, index 0..5 for windings 1..6.
    std::array<uint8_t, 6> Coupl{}; // 0 wye, 1 delta, 2 autotransformer, 3 zigzag
    std::array<float, 6> PhaseShift{};
    double Freq = 50;
    tCore Core;
    tXFMRMatrix3 A{}; // inverse inductances, 1/H
    tXFMRMatrix3 C{}; // capacitances
    uint8_t RFReqDep = 0;
    // r1 series Ω; ladder r2, r3 Ω and r4, r5, r6 mH.
    std::array<std::array<double, 6>, 6> R{};

    // Windings plus the zigzag windings' second halves.
    int WindingPositions() const;
};

// A drawn hybrid transformer.
class TXfmrComponent {
public:
    virtual ~TXfmrComponent() = default;
    virtual const tXFMR& XfmrRecord() const = 0;
};

} // namespace rz::transformers
